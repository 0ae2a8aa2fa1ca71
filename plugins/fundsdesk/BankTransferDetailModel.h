#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QMap>
#include <QStringList>
#include <QVariantMap>

// The bank-securities transfer history: rows of display texts (column -> role key -> value; the page fills the
// display texts "0" of columns 1 to 9), numbered in column 0 and shown newest first.
class BankTransferDetailModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    using Row = QMap<int, QVariantMap>;

    explicit BankTransferDetailModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Replaces all rows in one reset and sorts them newest first by the date of column 2 and the time of column 3.
    void setRecords(QList<Row> rows);
    // The order setRecords gives, for a page that sorts on a worker; safe on any thread.
    static QList<Row> newestFirst(QList<Row> rows);
    // Replaces all rows in one reset with rows already in order. The rows replaced are freed on a pool thread.
    void setSortedRecords(QList<Row> rows);
    QList<Row> records() const { return rows; }
    QStringList headers() const { return headerTexts; }

private:
    QList<Row> rows;
    QStringList headerTexts;
};
