#include "BankTransferDetailModel.h"

#include <SkinChangeInterface.h>

#include <QColor>
#include <QDateTime>

#include <algorithm>

namespace {

QDateTime momentOf(const BankTransferDetailModel::Row &row)
{
    const QDate date
        = QDate::fromString(row.value(2).value(QStringLiteral("0")).toString(), QStringLiteral("yyyyMMdd"));
    const QTime time
        = QTime::fromString(row.value(3).value(QStringLiteral("0")).toString(), QStringLiteral("hh:mm:ss"));
    // A row whose moment does not read goes after every row whose moment does.
    if (!date.isValid())
        return QDateTime();
    return QDateTime(date, time.isValid() ? time : QTime(0, 0));
}

} // namespace

BankTransferDetailModel::BankTransferDetailModel(QObject *parent)
    : QAbstractTableModel(parent)
    , headerTexts { QStringLiteral("序号"), QStringLiteral("资金账号"), QStringLiteral("发生日期"),
        QStringLiteral("发生时间"), QStringLiteral("银行名称"), QStringLiteral("银行账号"),
        QStringLiteral("银行流水号"), QStringLiteral("转账状态"), QStringLiteral("转账方向"),
        QStringLiteral("转账金额"), QString() }
{
}

int BankTransferDetailModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : rows.size();
}

int BankTransferDetailModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : headerTexts.size();
}

QVariant BankTransferDetailModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rows.size())
        return QVariant();
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        if (column == 0)
            return QString::number(index.row() + 1);
        return rows.at(index.row()).value(column).value(QStringLiteral("0"));
    case Qt::TextAlignmentRole:
        if (column == 0)
            return int(Qt::AlignCenter);
        if (column == 3 || column == 9)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::ForegroundRole:
        return QColor(SkinChangeInterface::getInstance()->getSkinValue(QStringLiteral("basicFontColor")));
    case Qt::UserRole:
        return rows.at(index.row()).value(column).value(QStringLiteral("256"));
    default:
        return QVariant();
    }
}

QVariant BankTransferDetailModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < headerTexts.size())
        return headerTexts.at(section);
    return QVariant();
}

void BankTransferDetailModel::setRecords(QList<Row> given)
{
    beginResetModel();
    rows = std::move(given);
    QVector<QDateTime> moments;
    moments.reserve(rows.size());
    QVector<int> order(rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        moments.append(momentOf(rows.at(i)));
        order[i] = i;
    }
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        if (moments[a].isValid() != moments[b].isValid())
            return moments[a].isValid();
        return moments[b] < moments[a];
    });
    QList<Row> sorted;
    sorted.reserve(rows.size());
    for (int i : qAsConst(order))
        sorted.append(rows.at(i));
    rows = std::move(sorted);
    endResetModel();
}
