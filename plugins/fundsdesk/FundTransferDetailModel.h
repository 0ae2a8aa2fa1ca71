#pragma once

#include <VexBizLogic.h>

#include <QAbstractTableModel>
#include <QList>
#include <QMetaType>
#include <QStringList>

// The allocation records of one fund account, newest first, in eight read-only columns.
class FundTransferDetailModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit FundTransferDetailModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void setRecords(QList<TSTransferRecordField> list);
    void clearRecords();

    // True when `a` is later than `b` (date "yyyyMMdd" and time "hhmmsszzz" as stored).
    static bool isLater(const TSTransferRecordField &a, const TSTransferRecordField &b);

private:
    QList<TSTransferRecordField> records;
    QStringList headers;
};
