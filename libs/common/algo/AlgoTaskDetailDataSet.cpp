/*
 * Turns one algo task record into what a table shows for it: text, alignment, colours and the raw
 * values behind the row buttons and the progress bar. The static data method picks by role, takes
 * texts from displayText and state colours from statusColor, and keeps nothing between calls;
 * names, account kinds and colours are asked from the business data store and the skin each time.
 * The shared instance holds just the header texts, whose order, like that of the widths, has to
 * follow the Column enum.
 */
#include "AlgoTaskDetailDataSet.h"

#include <RecordTextQt.h>
#include <SkinChangeInterface.h>
#include <TradeApiConvert.h>
#include <VexBusinessData.h>

#include <QColor>
#include <QDateTime>
#include <QMutexLocker>

#include <atomic>
#include <cmath>

namespace {

// Stored with release order once the object is built, so that the lock-free read in Instance sees
// it complete.
std::atomic<AlgoTaskDetailDataSet *> g_instance { nullptr };
QMutex g_instanceMutex;

// Qt alignment flags: 0x80 is Qt::AlignVCenter, joined with 0x04 (horizontal centre), 0x02 (right)
// or 0x01 (left).
constexpr int kCentre = 0x84;
constexpr int kRight = 0x82;
constexpr int kLeft = 0x81;

// Pixels per column, indexed by Column: entry 13, the progress bar, is 160. A new column needs an
// entry at the same position here and in m_headers, or the later ones shift.
const int kWidths[] = { 50, 80, 120, 120, 110, 95, 85, 80, 100, 85, 85, 90, 90, 160, 120, 65, 150, 120, 160 };

QColor skinColor(const char *key)
{
    return QColor(SkinChangeInterface::getInstance()->getSkinValue(QLatin1String(key)));
}

// Decides between red and green cells. A side other than 1, 14 and 16 is coloured as a sell,
// unknown values included.
bool isBuySide(TSSideEnum side)
{
    const int value = int(side);
    return value == 1 || value == 14 || value == 16;
}

// The store finds a security by code, dot and market number: code 600000 on market 101 gives
// "600000.101".
QString securityKey(const TSAlgoTaskEntityField &record)
{
    return RecordText::toQString(record.securityCode) + QStringLiteral(".%1").arg(int(record.marketCode));
}

QString clockText(qint64 seconds)
{
    // Zero means that no time is set; without this test it would show as the local clock time of
    // the epoch.
    if (seconds == 0)
        return QString();
    return QDateTime::fromSecsSinceEpoch(seconds).toLocalTime().toString(QStringLiteral("hh:mm:ss"));
}

QString filledAmount(const TSAlgoTaskEntityField &record)
{
    const double avgPrice = record.avgPrice;
    const double cumQty = record.cumQty;
    // The product with a NaN price would print as "nan"; the cell shows "0.000" instead.
    if (std::isnan(avgPrice))
        return QString::asprintf("%.3f", 0.0);
    double amount = cumQty * avgPrice;
    // When the lookup fails the plain product stays. A quantity of 20 at 101.5 gives "2030.000",
    // and "20300.000" for a security of type 4 on this market.
    if (int(record.marketCode) == 101) {
        TSMdcSecurityInfoField info {};
        // Shanghai bonds are quoted per ten units.
        if (VexBusinessData::GetInstance()->GetSecurityInfoByID(securityKey(record), info) == 1
            && info.SecurityType == 4)
            amount = cumQty * avgPrice * 10.0;
    }
    return QString::asprintf("%.3f", amount);
}

// The index, operate and progress columns fall to the default and yield an empty variant: the
// model numbers the rows itself, and the delegate paints the other two from the user roles.
QVariant displayText(const TSAlgoTaskEntityField &record, int column)
{
    using DS = AlgoTaskDetailDataSet;
    switch (column) {
    case DS::ColBatchNo:
        return QString::number(int(record.batchNo));
    case DS::ColTaskNo:
        return QString::number(int(record.algoTaskNo));
    case DS::ColStrategy:
        return RecordText::toQString(record.strategyName);
    case DS::ColFundAccount:
        return RecordText::toQString(record.fundAccount);
    case DS::ColAccountKind: {
        const int kind
            = int(VexBusinessData::GetInstance()->GetFundAccountType(RecordText::toLatin1String(record.fundAccount)));
        return kind == 0 ? QStringLiteral("现货账户") : kind == 7 ? QStringLiteral("信用账户") : QStringLiteral("未知");
    }
    case DS::ColSecurityCode:
        return RecordText::toQString(record.securityCode);
    case DS::ColSecurityName: {
        TSMdcSecurityInfoField info {};
        if (VexBusinessData::GetInstance()->GetSecurityInfoByID(securityKey(record), info) != 1)
            return QVariant();
        return RecordText::toQString(info.StockName);
    }
    case DS::ColMarket:
        return TradeApiConvert::convertTSMarketCodeEnumToString(record.marketCode);
    case DS::ColSide:
        return TradeApiConvert::convertTSSideEnumToString(record.side);
    case DS::ColEntrustQty:
        // The two trailing blanks hold the right-aligned digits off the cell edge.
        return QString::number(double(record.entrustQuantity), 'f', 0) + QStringLiteral("  ");
    case DS::ColCumQty:
        return QString::number(double(record.cumQty), 'f', 0) + QStringLiteral("  ");
    case DS::ColAmount:
        return filledAmount(record);
    case DS::ColStatus:
        return TradeApiConvert::convertTSAlgoTaskStatusEnumToString(record.taskStatus);
    case DS::ColTimes:
        // Either side may be blank: a start of 09:30:00 without an end gives "09:30:00  -  ".
        return QStringLiteral("%1  -  %2").arg(clockText(record.timeStart), clockText(record.timeEnd));
    case DS::ColParams:
        return RecordText::toQString(record.strategyParam);
    case DS::ColRemark:
        return RecordText::toQString(record.remark);
    default:
        return QVariant();
    }
}

// States 8, 9, 14 and 18, coloured here as finished or stopped, are the same ones the filter's
// isFinal treats as over. States 0, 1 and unknown ones take the initial colour.
QVariant statusColor(TSAlgoTaskStatusEnum status)
{
    switch (int(status)) {
    case 2:
        return skinColor("stateRunning");
    case 4:
        return skinColor("OrderConfirmModel_pt_fa");
    case 8:
        return skinColor("stateFinished");
    case 9:
    case 14:
    case 18:
        return skinColor("stateStop");
    case 19:
    case 20:
        return skinColor("statePause");
    default:
        return skinColor("stateInit");
    }
}

} // namespace

// Double-checked creation: once the object exists a call costs one atomic load. The second load,
// under the mutex, catches a thread that waited while another one built the object, so only one is
// made.
AlgoTaskDetailDataSet *AlgoTaskDetailDataSet::Instance()
{
    AlgoTaskDetailDataSet *existing = g_instance.load(std::memory_order_acquire);
    if (existing)
        return existing;
    QMutexLocker locker(&g_instanceMutex);
    existing = g_instance.load(std::memory_order_relaxed);
    if (!existing) {
        existing = new AlgoTaskDetailDataSet();
        g_instance.store(existing, std::memory_order_release);
    }
    return existing;
}

AlgoTaskDetailDataSet::AlgoTaskDetailDataSet()
    : m_headers { QStringLiteral("序号"), QStringLiteral("操作"), QStringLiteral("批号"), QStringLiteral("母单编号"),
        QStringLiteral("算法名称"), QStringLiteral("资金账户"), QStringLiteral("资产属性"), QStringLiteral("证券代码"),
        QStringLiteral("证券名称"), QStringLiteral("市场类别"), QStringLiteral("委托方向"), QStringLiteral("委托总量"),
        QStringLiteral("成交总量"), QStringLiteral("委托进度"), QStringLiteral("成交金额"), QStringLiteral("状态"),
        QStringLiteral("起止时间"), QStringLiteral("其他参数"), QStringLiteral("备注") }
{
}

AlgoTaskDetailDataSet::AlgoTaskDetailDataSet(const AlgoTaskDetailDataSet &other)
    : m_headers(other.m_headers)
{
}

AlgoTaskDetailDataSet &AlgoTaskDetailDataSet::operator=(const AlgoTaskDetailDataSet &other)
{
    m_headers = other.m_headers;
    return *this;
}

int AlgoTaskDetailDataSet::columnCount() const
{
    return m_headers.size();
}

QString AlgoTaskDetailDataSet::headerAt(int column) const
{
    if (column < 0 || column >= m_headers.size())
        return QString();
    return m_headers.at(column);
}

QStringList AlgoTaskDetailDataSet::headers()
{
    return m_headers;
}

// These two columns match the two key layouts of the model's worker: the task number column orders
// by entrust time, the fund account column by account.
bool AlgoTaskDetailDataSet::isSortableColumn(int column)
{
    return column == ColTaskNo || column == ColFundAccount;
}

// Gives -1 outside the table, and needs no instance since the widths are constants.
int AlgoTaskDetailDataSet::columnWidth(int column)
{
    if (column < 0 || column >= int(sizeof kWidths / sizeof kWidths[0]))
        return -1;
    return kWidths[column];
}

QVariant AlgoTaskDetailDataSet::data(const TSAlgoTaskEntityField &record, int column, int role)
{
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return displayText(record, column);
    case Qt::TextAlignmentRole:
        if (column == ColIndex)
            return kCentre;
        if (column == ColEntrustQty || column == ColCumQty || column == ColAmount)
            return kRight;
        return kLeft;
    case Qt::BackgroundRole:
        // The delegate fills a cell only when this variant is valid, so the other columns keep the
        // background of the view.
        if (column != ColSide)
            return QVariant();
        return isBuySide(record.side) ? skinColor("tableCellBackgroundRed") : skinColor("tableCellBackgroundGreen");
    case Qt::ForegroundRole:
        if (column == ColFundAccount)
            return skinColor("OrderConfirmModel_pt_fa");
        if (column == ColSide)
            return isBuySide(record.side) ? skinColor("tableTextRed") : skinColor("tableTextGreen");
        if (column == ColStatus)
            return statusColor(record.taskStatus);
        return skinColor("basicFontColor");
    // One role with two shapes: an int state behind the buttons of column 1, a map of min, max and
    // value behind the bar of column 13. The delegate asks for it as Qt::UserRole and has to
    // convert it according to the column.
    case StateRole:
        if (column == ColOperate)
            return int(record.taskStatus);
        if (column == ColProgress)
            return QVariantMap { { QStringLiteral("min"), 0 },
                { QStringLiteral("max"), double(record.entrustQuantity) },
                { QStringLiteral("value"), double(record.cumQty) } };
        return QVariant();
    case FundAccountRole:
        if (column == ColOperate)
            return RecordText::toQString(record.fundAccount);
        return QVariant();
    case TaskNoRole:
        if (column == ColOperate)
            return int(record.algoTaskNo);
        return QVariant();
    default:
        return QVariant();
    }
}
