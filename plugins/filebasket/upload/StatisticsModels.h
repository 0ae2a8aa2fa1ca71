#pragma once

// The two read-only tables of the file upload page: one row per request file and one row per fund account. They hold
// copies of the statistics store's records and never call the store.

#include "FileStatisticStore.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <QVector>

namespace filebasket {

class ProcessResultModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit ProcessResultModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The full reload: the same files in the same order change in place; other files or another order reset the
    // model.
    void setRows(const QList<FileStatistic> &rows);
    // Rows matched by file name are overwritten, unknown files appended, the others kept.
    void updateRows(const QList<FileStatistic> &rows);

private:
    QStringList m_headers;
    QList<FileStatistic> m_rows;
};

class BillStatisticsModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit BillStatisticsModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The full reload, as for the file table; an account kind that changed in the data store since the last reload
    // is announced too.
    void setRows(const QList<AccountStatisticRow> &rows);
    // Rows matched by fund account are overwritten, unknown accounts appended, the others kept.
    void updateRows(const QList<AccountStatisticRow> &rows);

private:
    QStringList m_headers;
    QList<AccountStatisticRow> m_rows;
    QVector<int> m_kinds; // of the rows at the last reload
};

} // namespace filebasket
