#pragma once

#include "VexCommonGlobal.h"

#include <TradeRecords.h>

#include <QAbstractTableModel>
#include <QList>

// The algo tasks of one confirmation, one row each (account, security, side, quantity, algorithm, time window,
// parameters). Shared by the desks that confirm algo tasks; read-only.
class VEXCOMMON_EXPORT AlgoOrderConfirmModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit AlgoOrderConfirmModel(QObject *parent = nullptr);

    void setAlgoTaskList(const QList<TSAlgoTaskField> &tasks);
    QList<TSAlgoTaskField> algoTaskList() const { return m_tasks; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // "name&&value" parts joined by "||" as a compact JSON object (keys sorted, a later key wins, parts
    // without "&&" dropped); "{}" when nothing is left.
    static QString paramsAsJson(const QString &paramText);

private:
    QList<TSAlgoTaskField> m_tasks;
};
