#pragma once

#include <TradeRecords.h>
#include <VexBusinessRecords.h>

#include <QAbstractTableModel>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QVariantMap>

#include <map>

namespace margindesk {

// One row of the fund overview: the account, its cash record, its credit balance and its two stock accounts.
struct FundAccountItem
{
    TSFundAccountField fundAccount {};
    VexKalFund fund {};
    TSCreditBalanceInfoField creditBalance {};
    QString shStockAccount;
    QString szStockAccount;
};

// The credit fund accounts of the user with their login state and balances, one row each, kept in step with
// the backstage's cash, credit balance and login reports.
class FundAccountModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum { ButtonColumn = 3 };

    explicit FundAccountModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

protected slots:
    void slotUpdateModel(QVariantMap data);
    void slotUpdateCreditFund(QVariantMap data);
    void slotFundAccountLogin(QVariantMap data);

private:
    void loadModelData();
    static void readFund(const QString &account, VexKalFund &fund);
    static void readStockAccounts(const QString &account, FundAccountItem &item);
    void rowChanged(const QString &account);

    QStringList m_headers;
    QStringList m_accounts;
    std::map<QString, FundAccountItem> m_rows;
};

// Paints the overview's cells; the button column shows "重登录" and "刷新", whose clicks ask the backstage for a
// new login or a refresh of the row's account.
class FundAccountDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit FundAccountDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
        const QModelIndex &index) override;

    // The left half of a button cell, which asks for the new login.
    static QRect loginHalf(const QRect &cell);
};

} // namespace margindesk
