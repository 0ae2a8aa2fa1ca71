#pragma once

#include "VexCommonGlobal.h"

#include <TradeRecords.h>

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

// The orders of one confirmation, one row each (number, account, security, its name, market, side, quantity,
// price, offer type and a blank last column). Shared by the desks that confirm orders; read-only.
class VEXCOMMON_EXPORT OrderConfirmModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit OrderConfirmModel(QObject *parent = nullptr);

    void setEntrustList(const QList<TSSingleEntrustField> &orders);
    QList<TSSingleEntrustField> entrustList() const { return m_orders; }
    // A page may name a column for what it holds (the cash repayment's amount in column 6).
    void setHeaders(const QStringList &titles);
    static QStringList defaultHeaders();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<TSSingleEntrustField> m_orders;
    QStringList m_headers;
};
