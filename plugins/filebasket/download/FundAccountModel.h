#pragma once

// The update-time table of the download page: per fund account the time each of its files was last written.

#include <QAbstractTableModel>
#include <QStringList>
#include <QTime>
#include <QVector>

namespace filebasket {

struct AccountTimeRow
{
    QString fundAccount;
    QTime fundTime;
    QTime positionTime;
    QTime orderTime;
    QTime executionTime;
    QTime contractTime;
    QTime quotaTime;
};

class FundAccountModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit FundAccountModel(QObject *parent = nullptr);
    ~FundAccountModel() override;

    void setAccountTimeRows(const QVector<AccountTimeRow> &rows);
    const QVector<AccountTimeRow> &rows() const { return m_rows; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QVector<AccountTimeRow> m_rows;
    QStringList m_headers;
};

} // namespace filebasket
