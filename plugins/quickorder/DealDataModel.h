#pragma once

#include <TradeRecords.h>

#include <QAbstractTableModel>
#include <QString>
#include <QVector>

// One execution line of the deal pop-up.
struct DealRow
{
    QString fundAccount;
    QString securityCode;
    QString securityName;
    QString quantity;
    QString price;
    int side = 0;
    QString time; // HH:MM:SS
    int orderType = 0;
    QString dealNo;
    QString entrustNo;
    int orderStatus = -1;
};

// The executions of one fund account that came from orders of this desk, newest first, joined with their orders
// for the order type and status. Rebuilt whole on each refresh from the store.
class DealDataModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit DealDataModel(const QString &fundAccount = QString(), QObject *parent = nullptr);
    ~DealDataModel() override;

    void updateModelData(const QString &strFund);
    void clear();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // The quantity shown for an execution of the given market: bonds follow the bond-unit settings.
    static qint64 displayQuantity(double dealQuantity, int marketCode, bool isBond, int huBondUnit, int shenBondUnit);
    // "HH:MM:SS" of a time HHMMSSmmm.
    static QString timeText(int dealTime);

private:
    QString m_fundAccount;
    // Newest first: descending by the deal key (time to the second, then the deal number as text).
    QVector<DealRow> m_rows;
    int huBondUnit = 0;
    int shenBondUnit = 1;
};
