#include "BankTransferDetailModel.h"

#include "FundsdeskRequests.h"

#include <DetailViewSupport.h>
#include <SkinChangeInterface.h>

#include <QColor>

#include <algorithm>
#include <limits>

namespace {

// The moment of a row as seconds on one scale; a row whose date does not read goes after every row whose date
// does, a time that does not read counts as midnight.
qint64 momentOf(const BankTransferDetailModel::Row &row)
{
    const QDate date = FundsdeskRequests::dateOf(row.value(2).value(QStringLiteral("0")).toString());
    if (!date.isValid())
        return std::numeric_limits<qint64>::min();
    const QTime time = FundsdeskRequests::timeOf(row.value(3).value(QStringLiteral("0")).toString(), true);
    return date.toJulianDay() * 86400 + (time.isValid() ? time.msecsSinceStartOfDay() / 1000 : 0);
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
    setSortedRecords(newestFirst(std::move(given)));
}

QList<BankTransferDetailModel::Row> BankTransferDetailModel::newestFirst(QList<Row> given)
{
    QVector<qint64> moments;
    moments.reserve(given.size());
    QVector<int> order(given.size());
    for (int i = 0; i < given.size(); ++i) {
        moments.append(momentOf(given.at(i)));
        order[i] = i;
    }
    std::sort(order.begin(), order.end(), [&](int a, int b) { return moments[b] < moments[a]; });
    QList<Row> sorted;
    sorted.reserve(given.size());
    for (int i : qAsConst(order))
        sorted.append(given.at(i));
    return sorted;
}

void BankTransferDetailModel::setSortedRecords(QList<Row> given)
{
    beginResetModel();
    rows.swap(given);
    endResetModel();
    if (!given.isEmpty())
        DetailView::releaseElsewhere(std::move(given));
}
