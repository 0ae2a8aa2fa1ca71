/*
 * Lets an order page hand over security, side, price and quantity and get back a split over
 * several credit accounts. The page calls the setters, listens to the sig signals and then reads
 * the totals, which cover ticked rows only. Hub updates and table input enter through the private
 * slots and change the same rows.
 */
#pragma once

#include "SplitAccountInfo.h"

#include <QStringList>
#include <QWidget>

#include <map>
#include <vector>

class CheckBoxWidget;
class HVTableWidget;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

// Declared outside the namespace because the friend declaration below names it with a leading
// "::".
class tst_SplitOrderWidget;

namespace margindesk {

// The account table of the margin order pages: one row per credit account, the split of the page's order
// quantity over the ticked accounts, and each account's maximum order quantity from the gateway.
class SplitOrderWidget : public QWidget
{
    Q_OBJECT

public:
    explicit SplitOrderWidget(QWidget *parent = nullptr);
    ~SplitOrderWidget() override;

    void setSecurityId(const QString &securityId);
    void setSide(int side);
    void setPrice(double price);
    void setStockCreditType(int type);
    void setOrderQty(qint64 qty);
    void setRatioMode(bool on);
    void setMaxQtyRatio(double ratio);
    void refresh();
    void selectFundAccount(const QString &account);
    void setSingleFundAccount(const QString &account);

    qint64 getAllocatedQty() const;
    qint64 getTotalMaxOrderQty() const;
    double getTotalNonLiquidAvailable() const;
    double getTotalStockAvailableQuota() const;
    int getAllocatedAccountCount() const;
    void getAllocatedAccounts(std::vector<SplitAccountInfo> &out) const;
    QStringList getCheckedFundAccounts() const;

    // Read by the order pages.
    bool ratioMode = false;

    // For the pages' tests and pictures.
    const std::map<QString, SplitAccountInfo> &accounts() const { return m_accounts; }
    const std::map<quint64, PendingMaxQtyQuery> &pendingQueries() const { return m_pending; }
    HVTableWidget *table() const { return m_table; }

    // The order is relied upon: header labels and widths follow it, and loops treat ColTotalAssets
    // to ColWeight as the number columns and ColFundAccount as the last one.
    enum Column {
        ColCheck = 0,
        ColIndex,
        ColProduct,
        ColTotalAssets,
        ColNonLiquid,
        ColCreditAvailable,
        ColAllocated,
        ColMaxQty,
        ColWeight,
        ColFundAccount,
        ColumnCount
    };

signals:
    void sigFundChanged();
    void sigMarginFundChanged();
    void sigMaxOrderQtyChanged();
    void sigCheckedFundAccountChanged();

public slots:
    void slotSelectAllBtnClicked();
    void slotUnselectAllBtnClicked();

private slots:
    void slotUpdateFund(QVariantMap data);
    void slotUpdateMarginFund(QVariantMap data);
    void slotMaxOrderUpdate(QVariantMap data);
    void slotComboSplitTypeChanged(int index);
    void slotCheckBoxStageChanged(int index, int state);
    void slotTableItemDoubleClicked(int row, int column);
    void slotWeightLineEditFinished();

private:
    friend class ::tst_SplitOrderWidget;

    void initWidget();
    void initSplitTypeCombo();
    void initTable();
    void initWidgetData();
    void fillTable();
    void updateTable();
    void refreshMaxOrderQty();
    void queryMaxOrderQty(const QString &account, int side);
    void calculateAllocateQty();
    void emitTickedSetChanged(bool fundSignals);
    void setAllTicked(bool ticked);

    // Sorted by fund account, which fixes the order of the getters' results.
    std::map<QString, SplitAccountInfo> m_accounts;
    // Fund account of each table row; the same index finds the row's box in m_checkBoxes.
    std::vector<QString> m_rowOrder;
    QString m_securityId;
    // All zero while no known security is set.
    TSMdcSecurityInfoField m_security;
    int m_side = 1;
    double m_price = 0;
    double m_ratio = 1.0;
    double m_totalQty = 0;
    int m_rowCount = 0;
    // Keyed by sequence number. An entry is added only once its query was handed over, and it
    // leaves with the first reply or a change of security.
    std::map<quint64, PendingMaxQtyQuery> m_pending;
    int m_splitUnit = 4;
    // Stock codes for which no maximum is requested.
    QStringList m_noQueryCodes;
    // Sent only with queries for side 13.
    int m_stockCreditType = 2;

    QComboBox *m_splitType = nullptr;
    QPushButton *m_selectAll = nullptr;
    QPushButton *m_unselectAll = nullptr;
    HVTableWidget *m_table = nullptr;
    // Not owned: the table owns the boxes as its cell widgets.
    std::vector<CheckBoxWidget *> m_checkBoxes;
};

} // namespace margindesk
