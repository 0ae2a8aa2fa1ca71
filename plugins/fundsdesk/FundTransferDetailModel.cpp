/*
 * Feeds the allocation history table: takes a batch of records, puts them newest first and turns
 * each field into the text, alignment or colour a view asks for. setRecords sorts by the number
 * momentOf makes of a record's date and time, and isLater compares by the same number, so both
 * agree on what "newest" means. Rows change only inside a model reset, so views drop their old
 * indexes. Cell texts are built on demand in data() and nothing formatted is stored.
 */
#include "FundTransferDetailModel.h"

#include "FundsdeskRequests.h"

#include <SkinChangeInterface.h>
#include <TradeApiConvert.h>

#include <QDate>
#include <QTime>

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace {

QString latin(const char *member, std::size_t size)
{
    // The length is bounded by the field size because a field filled to its last byte has no
    // terminator to stop at.
    return QString::fromLatin1(member, int(strnlen(member, size)));
}

// The record's date and time as one number that orders like the wall clock; a date that does not read goes
// before every other, so such records come last, and a time that does not read counts as midnight.
qint64 momentOf(const TSTransferRecordField &record)
{
    const QDate date = FundsdeskRequests::dateOf(latin(record.TransferDate, sizeof record.TransferDate));
    if (!date.isValid())
        return std::numeric_limits<qint64>::min();
    const QTime time = FundsdeskRequests::millisTimeOf(latin(record.TransferTime, sizeof record.TransferTime));
    // Day number times the 86400000 milliseconds of a day, plus the milliseconds since midnight:
    // 00:00:01.500 adds 1500. The sum is 64-bit, as the Julian day already is; in 32 bits it would
    // overflow.
    return date.toJulianDay() * 86400000 + (time.isValid() ? time.msecsSinceStartOfDay() : 0);
}

// Names the giving side of a category; inSystem names the receiving side, and the two switches
// must change together. Category 3 reads 集中柜台 here and 极速柜台 there, 4 is the reverse, and 5 is 极速柜台
// on both sides. These three are the values transferCategoryOf produces.
QString outSystem(int category)
{
    switch (category) {
    case 1:
        return QStringLiteral("银行");
    case 2:
        return QStringLiteral("证券");
    case 3:
        return QStringLiteral("集中柜台");
    case 4:
    case 5:
        return QStringLiteral("极速柜台");
    default:
        return QStringLiteral("未知");
    }
}

QString inSystem(int category)
{
    switch (category) {
    case 1:
        return QStringLiteral("证券");
    case 2:
        return QStringLiteral("银行");
    case 3:
    case 5:
        return QStringLiteral("极速柜台");
    case 4:
        return QStringLiteral("集中柜台");
    default:
        return QStringLiteral("未知");
    }
}

} // namespace

FundTransferDetailModel::FundTransferDetailModel(QObject *parent)
    : QAbstractTableModel(parent)
    , headers { QStringLiteral("序号"), QStringLiteral("发生日期"), QStringLiteral("发生时间"),
        QStringLiteral("调拨金额"), QStringLiteral("流水号"), QStringLiteral("调出系统"), QStringLiteral("调入系统"),
        QStringLiteral("调拨状态") }
{
    // Registered by name so that a record can travel in a QVariant or as the argument of a queued
    // signal.
    qRegisterMetaType<TSTransferRecordField>("TSTransferRecordField");
}

int FundTransferDetailModel::rowCount(const QModelIndex &parent) const
{
    // A table has no child rows, so a valid parent must report 0.
    return parent.isValid() ? 0 : records.size();
}

int FundTransferDetailModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : headers.size();
}

QVariant FundTransferDetailModel::data(const QModelIndex &index, int role) const
{
    // The row is checked against the current list, since records.at() must not be given an index
    // past the end.
    if (!index.isValid() || index.row() >= records.size())
        return QVariant();
    const int column = index.column();
    const TSTransferRecordField &record = records.at(index.row());
    if (role == Qt::TextAlignmentRole) {
        if (column == 0)
            return int(Qt::AlignCenter);
        if (column == 2 || column == 3)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    }
    if (role == Qt::ForegroundRole) {
        // Only the status column is coloured: a status other than 1 or 2 is drawn in the skin's
        // red, and other cells return an empty value so that the view keeps its own colour.
        if (column == 7 && record.transferStatus != 1 && record.transferStatus != 2)
            return SkinChangeInterface::getInstance()->getSkinValue(QStringLiteral("tableTextRed"));
        return QVariant();
    }
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (column) {
    case 0:
        // The running number follows the sorted position, not the record, so the newest record is
        // 1.
        return index.row() + 1;
    case 1:
        return latin(record.TransferDate, sizeof record.TransferDate);
    case 2:
        return FundsdeskRequests::timeText(latin(record.TransferTime, sizeof record.TransferTime));
    case 3:
        return QString::number(record.transferAmount, 'f', 2);
    case 4:
        return latin(record.serialNo, sizeof record.serialNo);
    case 5:
        return outSystem(record.TransferCategory);
    case 6:
        return inSystem(record.TransferCategory);
    case 7:
        return TradeApiConvert::convertTSTransferStatusEnumToString(record.transferStatus);
    default:
        return QVariant();
    }
}

QVariant FundTransferDetailModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < headers.size())
        return headers.at(section);
    // Row headers, other roles and sections out of range fall through to Qt's default.
    return QAbstractTableModel::headerData(section, orientation, role);
}

void FundTransferDetailModel::setRecords(QList<TSTransferRecordField> list)
{
    // Each record's moment is read once, not twice per comparison: a long history sorts in milliseconds.
    std::vector<std::pair<qint64, int>> moments;
    moments.reserve(std::size_t(list.size()));
    for (int i = 0; i < list.size(); ++i)
        moments.emplace_back(momentOf(list.at(i)), i);
    // Descending by moment. The sort is stable, so records with equal moments, including those
    // with unreadable dates, stay in the order they were delivered.
    std::stable_sort(moments.begin(), moments.end(),
        [](const std::pair<qint64, int> &a, const std::pair<qint64, int> &b) { return b.first < a.first; });
    // The list is put in that order in place: swapping items moves no record.
    std::vector<int> placeOf(moments.size());
    // Inverts the sort result: placeOf[old index] is the new index.
    for (std::size_t i = 0; i < moments.size(); ++i)
        placeOf[std::size_t(moments[i].second)] = int(i);
    for (int i = 0; i < list.size(); ++i) {
        // Follows each cycle of the permutation until the right item sits at i. Moments 10, 30, 20
        // give placeOf 2, 0, 1; swapping places 0 and 2 gives 20, 30, 10, then 0 and 1 gives 30,
        // 20, 10. Each swap settles one item for good, and placeOf must be swapped along with the
        // list or the loop loses track.
        while (placeOf[std::size_t(i)] != i) {
            const int target = placeOf[std::size_t(i)];
            list.swapItemsAt(i, target);
            std::swap(placeOf[std::size_t(i)], placeOf[std::size_t(target)]);
        }
    }
    // Sorting is finished before the reset begins, so views never see a half-ordered list.
    beginResetModel();
    records = std::move(list);
    endResetModel();
}

void FundTransferDetailModel::clearRecords()
{
    beginResetModel();
    records.clear();
    endResetModel();
}

bool FundTransferDetailModel::isLater(const TSTransferRecordField &a, const TSTransferRecordField &b)
{
    // Strict: two records with the same moment are not later than each other.
    return momentOf(b) < momentOf(a);
}
