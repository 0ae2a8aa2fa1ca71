#pragma once

#include <TradeRecords.h>
#include <VexBusinessRecords.h>

#include <QAbstractTableModel>
#include <QMap>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QVariantMap>

namespace multiacctdesk {

// The account overview: one row per spot fund account the store listed when the model was built, with its login
// state, its amounts from the fund record and its two shareholder accounts. Column 3 carries the re-login and
// refresh buttons that MulTransactionDelegate paints.
class MulTransactionModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    struct Row
    {
        TSFundAccountField account;
        VexKalFund fund;
        QString shanghaiAccount;
        QString shenzhenAccount;
    };

    explicit MulTransactionModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    void reloadRows();

public slots:
    void slotUpdateModel(QVariantMap data);
    void slotFundAccountLogin(QVariantMap data);

private:
    static VexKalFund readFund(const QString &fundAccount);
    static void readStockAccounts(const QString &fundAccount, Row &row);
    void rowChanged(const QString &fundAccount);

    QStringList m_headers;
    QStringList m_fundAccounts;
    QMap<QString, Row> m_rows;
};

// Paints the overview's cells and turns a click on column 3 into a re-login (left half) or a refresh (right
// half) of the row's account on the desk's hub.
class MulTransactionDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit MulTransactionDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
        const QModelIndex &index) override;
};

} // namespace multiacctdesk
