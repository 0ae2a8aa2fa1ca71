#include "StatisticsModels.h"

#include <SkinChangeInterface.h>
#include <VexBusinessData.h>

#include <QColor>
#include <QDebug>

#include <algorithm>
#include <functional>

namespace filebasket {

namespace {

constexpr int kLeft = Qt::AlignLeft | Qt::AlignVCenter;
constexpr int kRight = Qt::AlignRight | Qt::AlignVCenter;
constexpr int kCentre = Qt::AlignCenter;

QColor skinColour(const char *key)
{
    return QColor(SkinChangeInterface::getInstance()->getSkinValue(QLatin1String(key)));
}

bool sameFile(const FileStatistic &a, const FileStatistic &b)
{
    return a.fileName == b.fileName && a.fileType == b.fileType && a.totalCount == b.totalCount
        && a.startTime == b.startTime && a.endTime == b.endTime && a.successCount == b.successCount
        && a.failCount == b.failCount && a.status == b.status && a.progress == b.progress;
}

bool sameAccount(const AccountStatisticRow &a, const AccountStatisticRow &b)
{
    return a.fundAccount == b.fundAccount && a.orderTotal == b.orderTotal && a.orderProcessed == b.orderProcessed
        && a.cancelTotal == b.cancelTotal && a.cancelProcessed == b.cancelProcessed && a.updateTime == b.updateTime
        && a.ordersInFiveMinutes == b.ordersInFiveMinutes && a.cancelsInFiveMinutes == b.cancelsInFiveMinutes;
}

// How a full reload reaches a model. Between new files the reload finds the rows shown, changed in place: those
// are overwritten and announced, and the table repaints what changed instead of rebuilding itself (with thousands
// of rows a reset stalls the page for most of a frame). Other rows, or another order, reset the model; new files
// cannot be inserted in front, since that would renumber every row without a change of its data.
struct RowMerge
{
    std::function<void()> beginReset, endReset;
    std::function<void(int first, int last)> changed;
};

template <typename Row, typename Key, typename Same>
void mergeRows(QList<Row> &current, const QList<Row> &next, Key key, Same same, const RowMerge &merge)
{
    bool keep = next.size() == current.size();
    for (int i = 0; keep && i < current.size(); ++i)
        keep = key(current.at(i)) == key(next.at(i));
    if (!keep) {
        merge.beginReset();
        current = next;
        merge.endReset();
        return;
    }
    int first = -1;
    for (int i = 0; i <= next.size(); ++i) {
        const bool differs = i < next.size() && !same(current.at(i), next.at(i));
        if (differs) {
            current[i] = next.at(i);
            if (first < 0)
                first = i;
        } else if (first >= 0) {
            merge.changed(first, i - 1);
            first = -1;
        }
    }
}

} // namespace

ProcessResultModel::ProcessResultModel(QObject *parent)
    : QAbstractTableModel(parent)
    , m_headers { QStringLiteral("序号"), QStringLiteral("文件名"), QStringLiteral("类型"), QStringLiteral("处理进度"),
        QStringLiteral("状态"), QStringLiteral("开始时间"), QStringLiteral("结束时间"), QStringLiteral("总数"),
        QStringLiteral("成功"), QStringLiteral("失败"), QStringLiteral("详情") }
{
}

int ProcessResultModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

int ProcessResultModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_headers.size();
}

QVariant ProcessResultModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return QVariant();
    const FileStatistic &row = m_rows.at(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case 0:
            return index.row() + 1;
        case 1:
            return row.fileName;
        case 2:
            switch (row.fileType) {
            case 1:
                return QStringLiteral("报单");
            case 2:
                return QStringLiteral("撤单");
            case 3:
                return QStringLiteral("算法报单");
            case 4:
                return QStringLiteral("算法管控");
            default:
                qDebug() << Q_FUNC_INFO << "order_type type error!   order_type:" << row.fileType;
                return QVariant();
            }
        case 3:
            return QString::number(row.progress) + QLatin1Char('%');
        case 4:
            switch (row.status) {
            case 0:
                return QStringLiteral("未开始");
            case 1:
                return QStringLiteral("完成");
            case 2:
                return QStringLiteral("进行中");
            case 3:
                return QStringLiteral("取走后被改写");
            default:
                qDebug() << Q_FUNC_INFO << "order status error!   status:" << row.status;
                return QVariant();
            }
        case 5:
            return row.startTime;
        case 6:
            return row.endTime;
        case 7:
            return row.totalCount;
        case 8:
            return row.successCount;
        case 9:
            return row.failCount;
        default:
            return QVariant();
        }
    case Qt::TextAlignmentRole:
        if (column == 0)
            return kCentre;
        return column == 3 || (column >= 7 && column <= 9) ? kRight : kLeft;
    case Qt::ForegroundRole:
        if (column == 2)
            return skinColour(row.fileType == 2 ? "ProcessResultModel_chedan" : "ProcessResultModel_baodan");
        if (column == 4)
            return skinColour(row.status == 1 ? "stateFinished"
                    : row.status == 2         ? "stateRunning"
                    : row.status == 3         ? "stateStop"
                                              : "stateInit");
        return skinColour("basicFontColor");
    case Qt::UserRole:
        return column == 10 ? QVariant(row.fileName) : QVariant();
    case Qt::UserRole + 1:
        return column == 10 ? QVariant(row.fileType) : QVariant();
    default:
        return QVariant();
    }
}

QVariant ProcessResultModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal && section >= 0 && section < m_headers.size())
        return m_headers.at(section);
    if (role == Qt::ForegroundRole)
        return skinColour("basicFontColor");
    return QAbstractTableModel::headerData(section, orientation, role);
}

void ProcessResultModel::setRows(const QList<FileStatistic> &rows)
{
    RowMerge merge;
    merge.beginReset = [this] { beginResetModel(); };
    merge.endReset = [this] { endResetModel(); };
    merge.changed = [this](int first, int last) { emit dataChanged(index(first, 0), index(last, columnCount() - 1)); };
    mergeRows(
        m_rows, rows, [](const FileStatistic &f) { return f.fileName; }, sameFile, merge);
}

void ProcessResultModel::updateRows(const QList<FileStatistic> &rows)
{
    beginResetModel();
    for (const FileStatistic &row : rows) {
        auto found = std::find_if(
            m_rows.begin(), m_rows.end(), [&](const FileStatistic &r) { return r.fileName == row.fileName; });
        if (found != m_rows.end())
            *found = row;
        else
            m_rows.append(row);
    }
    endResetModel();
}

BillStatisticsModel::BillStatisticsModel(QObject *parent)
    : QAbstractTableModel(parent)
    , m_headers { QStringLiteral("序号"), QStringLiteral("资金账户"), QStringLiteral("账户属性"),
        QStringLiteral("报单总数"), QStringLiteral("已处理报单"), QStringLiteral("撤单及管控总数"),
        QStringLiteral("已处理撤单或管控"), QStringLiteral("最近更新时间"), QStringLiteral("五分钟报单数"),
        QStringLiteral("五分钟撤单或管控数") }
{
}

int BillStatisticsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

int BillStatisticsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_headers.size();
}

QVariant BillStatisticsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return QVariant();
    const AccountStatisticRow &row = m_rows.at(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case 0:
            return index.row() + 1;
        case 1:
            return row.fundAccount;
        case 2:
            switch (int(VexBusinessData::GetInstance()->GetFundAccountType(row.fundAccount))) {
            case 0:
                return QStringLiteral("现货账户");
            case 7:
                return QStringLiteral("信用账户");
            default:
                return QStringLiteral("未知账户类型");
            }
        case 3:
            return row.orderTotal;
        case 4:
            return row.orderProcessed;
        case 5:
            return row.cancelTotal;
        case 6:
            return row.cancelProcessed;
        case 7:
            return row.updateTime;
        case 8:
            return row.ordersInFiveMinutes;
        case 9:
            return row.cancelsInFiveMinutes;
        default:
            return QVariant();
        }
    case Qt::TextAlignmentRole:
        if (column == 0)
            return kCentre;
        return column == 1 || column == 2 || column == 7 ? kLeft : kRight;
    case Qt::ForegroundRole:
        switch (column) {
        case 1:
            return skinColour("OrderConfirmModel_pt_fa");
        case 4:
            return skinColour("BillStatisticsModel_FINISHED");
        case 8:
            return skinColour("BillStatisticsModel_REQUEST");
        default:
            return skinColour("basicFontColor");
        }
    default:
        return QVariant();
    }
}

QVariant BillStatisticsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal && section >= 0 && section < m_headers.size())
        return m_headers.at(section);
    if (role == Qt::ForegroundRole) {
        switch (section) {
        case 1:
            return skinColour("BillStatisticsModel_ACCOUNT");
        case 4:
            return skinColour("BillStatisticsModel_FINISHED");
        case 8:
            return skinColour("BillStatisticsModel_REQUEST");
        default:
            return QVariant();
        }
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

void BillStatisticsModel::setRows(const QList<AccountStatisticRow> &rows)
{
    RowMerge merge;
    merge.beginReset = [this] { beginResetModel(); };
    merge.endReset = [this] { endResetModel(); };
    merge.changed = [this](int first, int last) { emit dataChanged(index(first, 0), index(last, columnCount() - 1)); };
    const bool sameRows = m_rows.size() == rows.size();
    mergeRows(
        m_rows, rows, [](const AccountStatisticRow &a) { return a.fundAccount; }, sameAccount, merge);
    // The account kind follows the data store, not the statistics: a kind that changed since the last reload is
    // announced.
    VexBusinessData *store = VexBusinessData::GetInstance();
    QVector<int> kinds(m_rows.size());
    for (int i = 0; i < m_rows.size(); ++i)
        kinds[i] = int(store->GetFundAccountType(m_rows.at(i).fundAccount));
    for (int i = 0; sameRows && i < kinds.size() && i < m_kinds.size(); ++i) {
        if (kinds.at(i) != m_kinds.at(i))
            emit dataChanged(index(i, 2), index(i, 2));
    }
    m_kinds = kinds;
}

void BillStatisticsModel::updateRows(const QList<AccountStatisticRow> &rows)
{
    beginResetModel();
    for (const AccountStatisticRow &row : rows) {
        auto found = std::find_if(m_rows.begin(), m_rows.end(),
            [&](const AccountStatisticRow &r) { return r.fundAccount == row.fundAccount; });
        if (found != m_rows.end())
            *found = row;
        else
            m_rows.append(row);
    }
    endResetModel();
}

} // namespace filebasket
