#pragma once

#include "NewPurchaseRecords.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>

class HVCommonDelegate;
class HVHorizontalHeaderView;
class HVTableView;
class QComboBox;
class QPushButton;

namespace multiacctdesk {

class StockInfoDelegate;
class StockInfoHeaderView;
class StockInfoModel;

// The quota table of the new-stock page: one row per subscription account with its Shanghai, Shenzhen and STAR
// quotas as the backstage last published them (0 before any quota reply).
class StockFundAccountModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit StockFundAccountModel(QObject *parent = nullptr);

    void setFundAccounts(const QStringList &fundAccounts);
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

public slots:
    void slotUpdateFundAccount(QMap<QString, StockFundAccountInfo> info);

private:
    QStringList m_headers;
    QStringList m_fundAccounts;
    QMap<QString, StockFundAccountInfo> m_mapInfo;
};

// The new-stock subscription page: the quota table over the offers of every subscription account, a fund
// account filter, quota refresh and subscribe (after a confirmation). The data comes from the backstage
// through SignalCenter; the page keeps none of its own.
class NewStock : public QWidget
{
    Q_OBJECT

public:
    explicit NewStock(QWidget *parent = nullptr);
    ~NewStock() override;

    StockInfoModel *stockModel() const { return m_stockModel; }
    StockFundAccountModel *fundAccountModel() const { return m_fundAccountModel; }

public slots:
    void slotCursorChanged(int type);

private slots:
    void on_comboBox_fund_currentIndexChanged(const QString &text);
    void on_pushButton_updateAmount_NS_clicked();
    void on_pushButton_purchase_NS_clicked();
    void slotFundAccountLogin(QVariantMap data);

private:
    void connectCombo();

    QComboBox *m_combo = nullptr;
    QPushButton *m_refresh = nullptr;
    QPushButton *m_purchase = nullptr;
    HVTableView *m_fundTable = nullptr;
    HVTableView *m_stockTable = nullptr;
    StockFundAccountModel *m_fundAccountModel = nullptr;
    HVHorizontalHeaderView *m_fundHeader = nullptr;
    HVCommonDelegate *m_fundDelegate = nullptr;
    StockInfoModel *m_stockModel = nullptr;
    StockInfoDelegate *m_stockDelegate = nullptr;
    StockInfoHeaderView *m_stockHeader = nullptr;
};

// The page's cursor for the tables' cursor types: 0 arrow, 1 pointing hand, 2 forbidden, other arrow.
Qt::CursorShape issueCursorShape(int type);

// Refills a new-issue page's account box with "全部" and the subscription accounts, keeping the chosen account when
// it is still there. The caller keeps the box's signals apart while it is refilled.
void refillIssueAccounts(QComboBox *combo, const QStringList &accounts);

} // namespace multiacctdesk
