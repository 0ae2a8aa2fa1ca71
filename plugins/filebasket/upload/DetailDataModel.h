#pragma once

// The table of the file detail dialog: one row per order or cancel line of a file, a snapshot taken when the
// dialog opened.

#include "FileStatisticStore.h"

#include <QAbstractTableModel>
#include <QStringList>

namespace filebasket {

class DetailDataModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    DetailDataModel(const QList<DetailInfo> &records, QObject *parent = nullptr);
    ~DetailDataModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // "hh:mm:ss" of an order time of HHmmsszzz or HHmmss; empty when it is no valid time.
    static QString timeText(qint64 entrustTime);

private:
    QStringList m_headers;
    QList<DetailInfo> m_records;
};

} // namespace filebasket
