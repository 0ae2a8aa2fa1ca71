/*
 * Declares the account table of an order page together with the state behind it. The page feeds in
 * side, security, price and total or ratio, then reads the totals and allocated rows back when a
 * signal reports a change. Account data lives in m_rows by fund account, while m_rowOrder and
 * m_checkBoxes are indexed by table row and must be rebuilt together with it.
 */
#pragma once

#include "SplitAccountRow.h"

#include <QStringList>
#include <QWidget>

#include <map>
#include <vector>

class CheckBoxWidget;
class HVTableWidget;
class QComboBox;
class QPushButton;

// Declared at global scope because the friend line names it with a leading ::, which requires an
// earlier declaration.
class tst_MultiSplitOrderWidget;

namespace multiacctdesk {

// The lower half of each buy and sell page: every spot fund account of the user in a table, the accounts
// ticked for the order, and the split of the page's total quantity over them (even, by weight, by available
// funds), capped by each account's maximum, computed from its funds or queried from the gateway.
class SplitOrderWidget : public QWidget
{
    Q_OBJECT

public:
    explicit SplitOrderWidget(QWidget *parent = nullptr);
    ~SplitOrderWidget() override;

    void setSide(int side);
    void setSecurityId(const QString &id);
    void setPrice(double price);
    void setTotalQty(qint64 qty);
    void setRatioMode(bool on);
    void setAvailableRatio(double ratio);
    bool isRatioMode() const { return m_ratioMode; }
    void setOfferType(int type) { m_offerType = type; }
    void refreshMaxOrderQty();
    void reloadFundAccounts();
    void setSingleFundAccount(const QString &fundAccount);
    void selectFundAccount(const QString &fundAccount);

    qint64 totalAllocatedQty() const;
    void checkedTotals(double &funds, double &totalAssets, double &marketValue, qint64 &maxBuy, qint64 &available) const;
    int allocatedAccountCount() const;
    QList<SplitAccountRow> allocationRows() const;
    QStringList checkedFundAccounts() const;

    // Read by tests and pictures.
    const std::map<QString, SplitAccountRow> &rows() const { return m_rows; }
    const std::map<quint64, PendingMaxQtyQuery> &pendingQueries() const { return m_pending; }
    HVTableWidget *table() const { return m_table; }
    bool computesMaxQtyLocally() const;

    // The values are the table's column numbers, so ColumnCount must stay last.
    enum Column { ColCheck = 0, ColIndex, ColProduct, ColFunds, ColAllocated, ColAvailable, ColWeight, ColumnCount };

signals:
    void sigFundChanged();
    void sigMaxOrderQtyChanged();
    void sigCheckedFundAccountChanged();

public slots:
    void slotUpdateFund(QVariantMap data);
    void slotUpdatePosition(QVariantMap data);
    void slotMaxOrderUpdate(QVariantMap data);
    void slotComboSplitTypeChanged(int index);
    void slotSelectAllBtnClicked();
    void slotUnselectAllBtnClicked();
    void slotCheckBoxStageChanged(int row, int state);
    void slotTableItemDoubleClicked(int row, int column);
    void slotWeightLineEditFinished();

private:
    friend class ::tst_MultiSplitOrderWidget;

    void readSettings();
    void initTable();
    void fillTable();
    void refreshTable();
    void calculateAllocateQty();
    void requestMaxOrderQty(const QString &fundAccount, int querySide);
    void requestAllMaxOrderQty();
    bool isReverseRepo() const;
    void setAllTicked(bool ticked);
    void emitTickSignals();
    qint64 positionQty(const QString &fundAccount) const;

    // Sorted by fund account, the order in which allocateRows works.
    std::map<QString, SplitAccountRow> m_rows;
    // Fund account of each table row, in the store's order; as long as m_rows.
    std::vector<QString> m_rowOrder;
    QString m_securityId;
    // Has no initializer; the constructor zeroes it.
    TSMdcSecurityInfoField m_security;
    // 1 for the buy page, 2 for the sell page.
    int m_side = 1;
    double m_price = 0;
    bool m_ratioMode = false;
    double m_ratio = 1.0;
    double m_totalQty = 0;
    int m_rowCount = 0;
    // Keyed by client sequence number. Entries leave on a reply, a failed send or a change of
    // security.
    std::map<quint64, PendingMaxQtyQuery> m_pending;
    int m_splitUnit = 4;
    QStringList m_reverseRepoCodes;
    int m_offerType = 2;

    QComboBox *m_splitType = nullptr;
    QPushButton *m_selectAll = nullptr;
    QPushButton *m_unselectAll = nullptr;
    HVTableWidget *m_table = nullptr;
    // The table owns the boxes as cell widgets, so these pointers last only as long as its rows.
    std::vector<CheckBoxWidget *> m_checkBoxes;
};

} // namespace multiacctdesk
