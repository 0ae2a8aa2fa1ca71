/*
 * Presents a list of orders as read-only table text for a confirmation. Rows come from the order
 * list and columns from the header titles, and both are replaced as a whole inside a model reset
 * so that views drop their old indexes. data() turns the fields of an order into text on request,
 * looks the security name up in the store, and leaves colours to the entry kit.
 */
#include "OrderConfirmModel.h"

#include "OrderEntryKit.h"

#include <RecordText.h>
#include <RecordTextQt.h>
#include <TradeApiConvert.h>
#include <VexBusinessData.h>

#include <cstring>

namespace {

template <std::size_t N> QString memberText(const char (&member)[N])
{
    return RecordText::toQString(member);
}

// The store is asked by code and market joined with a dot, in the form "600000.101". A security it
// does not find gives an empty name, not an error.
QString securityName(const TSSingleEntrustField &order)
{
    TSMdcSecurityInfoField info;
    std::memset(&info, 0, sizeof info);
    const QString key = memberText(order.securityCode) + QLatin1Char('.') + QString::number(int(order.marketCode));
    if (VexBusinessData::GetInstance()->GetSecurityInfoByID(key, info) == 0)
        return QString();
    return memberText(info.StockName);
}

} // namespace

OrderConfirmModel::OrderConfirmModel(QObject *parent)
    : QAbstractTableModel(parent)
    , m_headers(defaultHeaders())
{
}

// The positions are fixed: data() and confirmCellColor address columns by number, so titles may
// change but not their order. The blank tenth column has no text.
QStringList OrderConfirmModel::defaultHeaders()
{
    return { QStringLiteral("序号"), QStringLiteral("资金账户"), QStringLiteral("证券代码"), QStringLiteral("证券名称"),
        QStringLiteral("市场类别"), QStringLiteral("委托方向"), QStringLiteral("委托数量"), QStringLiteral("委托价格"),
        QStringLiteral("报价类型"), QString() };
}

void OrderConfirmModel::setEntrustList(const QList<TSSingleEntrustField> &orders)
{
    beginResetModel();
    m_orders = orders;
    endResetModel();
}

void OrderConfirmModel::setHeaders(const QStringList &titles)
{
    beginResetModel();
    m_headers = titles;
    endResetModel();
}

int OrderConfirmModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: cells have no children.
    return parent.isValid() ? 0 : m_orders.size();
}

int OrderConfirmModel::columnCount(const QModelIndex &parent) const
{
    // The number of titles decides how many columns are shown; a shorter list hides the last ones.
    return parent.isValid() ? 0 : m_headers.size();
}

QVariant OrderConfirmModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_orders.size())
        return QVariant();
    const TSSingleEntrustField &order = m_orders.at(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case 0:
            return index.row() + 1;
        case 1:
            return memberText(order.requestParams.fundAccount);
        case 2:
            return memberText(order.securityCode);
        case 3:
            return securityName(order);
        case 4:
            return TradeApiConvert::convertTSMarketCodeEnumToString(order.marketCode);
        case 5:
            return TradeApiConvert::convertTSSideEnumToString(order.side);
        case 6:
            // Side 21 repays cash: the quantity is an amount in yuan.
            return QString::number(order.entrustQuantity, 'f', int(order.side) == 21 ? 2 : 0);
        case 7:
            // Three decimals whatever the security, so 10.5 appears as 10.500.
            return QString::asprintf("%.3f", order.entrustPrice);
        case 8:
            // Offer type 2 is the limit order; any other value is shown as a market order.
            return int(order.orderType) == 2 ? QStringLiteral("限价委托") : QStringLiteral("市价委托");
        default:
            return QVariant();
        }
    case Qt::TextAlignmentRole:
        if (column == 0)
            return int(Qt::AlignCenter);
        if (column == 6 || column == 7)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::BackgroundRole:
    case Qt::ForegroundRole:
        // The side picks between the buy and sell colours of the direction cell.
        return vexentry::confirmCellColor(role, column, vexentry::isBuyLike(int(order.side)));
    default:
        return QVariant();
    }
}

QVariant OrderConfirmModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Rows have no header text, and a section beyond the titles gives nothing.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_headers.size())
        return m_headers.at(section);
    return QVariant();
}
