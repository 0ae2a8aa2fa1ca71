/*
 * Supplies and paints the bid, ask and trade tables of the quote panel. Both depth models map a
 * row to a pointer to its level, null when there is none, and leave the cell to the shared
 * depthCell, so they keep ten rows however few levels arrive. Their first column is drawn by the
 * two delegates through paintTag, which take only the row number from the index. The trade model
 * has a row per trade and sorts its copy when it is set. Each setter works inside a model reset,
 * so views drop what they held before.
 */
#include "QuoteModels.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <RecordTextQt.h>

#include <algorithm>

namespace legacy {

QColor quotePriceColour(double price, double preClosePrice)
{
    // The comparison is exact, without a tolerance. A NaN on either side fails both tests and ends
    // in the neutral colour.
    if (price > preClosePrice)
        return QColor(QStringLiteral("#F95966"));
    if (price < preClosePrice)
        return QColor(QStringLiteral("#15EEC3"));
    return QColor(QStringLiteral("#C6C6E0"));
}

QString quotePriceText(double price, int securityType)
{
    // A price of 1.2346 reads "1.235" for type 3 or 4 and "1.23" for any other type, 0 included.
    const int decimals = securityType == 3 || securityType == 4 ? 3 : 2;
    return QString::asprintf(decimals == 3 ? "%.3f" : "%.2f", price);
}

} // namespace legacy

namespace {

const QColor &neutral()
{
    static const QColor colour(QStringLiteral("#C6C6E0"));
    return colour;
}

// One cell of a depth table; `level` is null when the row has no level.
template <class Level>
QVariant depthCell(const Level *level, int column, int role, double preClose, int type, uint count)
{
    switch (role) {
    case Qt::DisplayRole:
        // A zero price counts as no quote and shows the same placeholder as a missing level.
        if (column == 1)
            return level && level->Price != 0 ? legacy::quotePriceText(level->Price, type) : QStringLiteral("--:--");
        // Column 0 also gets the quantity text here, but the delegate set on that column paints
        // its tag without asking for it.
        return level && level->OrderQty != 0 ? QString::asprintf("%.0f", level->OrderQty) : QStringLiteral("--");
    case Qt::ForegroundRole:
        if (column == 0)
            return QVariant();
        // The zero test must come first: compared with a positive previous close, an empty price
        // would otherwise take the colour of a fall.
        if (column == 1 && level)
            return level->Price == 0 ? neutral() : legacy::quotePriceColour(level->Price, preClose);
        return neutral();
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    case Qt::UserRole:
        // The number of levels is the same for every cell, so it can be read from any of them.
        return count;
    default:
        return QVariant();
    }
}

// The level tag of a depth table's first column.
void paintTag(QPainter *painter, const QRect &cell, const QString &side, int number, const QColor &fill)
{
    // The hint and the pen set below would otherwise carry over to the cells painted next with
    // this painter.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    // Both boxes are 18 px high and centred in the cell. In a 24 px high cell at 0,0 the text box
    // covers x 15 to 29 and y 3 to 20. QRect::right() is the last pixel inside, 29, so the tag
    // starts at x 31.
    const QRect text(cell.x() + 15, cell.y() + (cell.height() - 18) / 2, 15, 18);
    const QRect tag(text.right() + 2, text.top(), 28, 18);
    QPainterPath path;
    path.addRoundedRect(tag, 2, 2);
    painter->fillPath(path, fill);
    // The outline uses the pen the painter arrived with; the neutral pen is set afterwards, for
    // the two texts.
    painter->drawPath(path);
    painter->setPen(neutral());
    painter->drawText(text, Qt::AlignCenter, side);
    painter->drawText(tag, Qt::AlignCenter, QString::number(number));
    painter->restore();
}

} // namespace

CommonPurchaseModel::CommonPurchaseModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

CommonPurchaseModel::~CommonPurchaseModel() = default;

void CommonPurchaseModel::setLevels(const StructArray<SBuyEntry> &given, double close, int type)
{
    beginResetModel();
    levels = given;
    preClosePrice = close;
    securityType = type;
    endResetModel();
}

int CommonPurchaseModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 10;
}

int CommonPurchaseModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant CommonPurchaseModel::data(const QModelIndex &index, int role) const
{
    // The limit of 9 goes with the fixed ten rows of rowCount; changing one means changing the
    // other.
    if (!index.isValid() || index.row() > 9)
        return QVariant();
    const int row = index.row();
    // Testing the count first means items is not touched for an empty array or for rows past the
    // last level.
    const SBuyEntry *level = levels.count > row ? &levels.items[row] : nullptr;
    // A negative count is raised to 0 before the cast; as an unsigned value, -1 would become
    // 4294967295.
    return depthCell(level, index.column(), role, preClosePrice, securityType, uint(std::max(levels.count, 0)));
}

CommonSellModel::CommonSellModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

CommonSellModel::~CommonSellModel() = default;

void CommonSellModel::setLevels(const StructArray<SSellEntry> &given, double close, int type)
{
    beginResetModel();
    levels = given;
    preClosePrice = close;
    securityType = type;
    endResetModel();
}

int CommonSellModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 10;
}

int CommonSellModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant CommonSellModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() > 9)
        return QVariant();
    // Row 0 is the tenth level, row 9 the best ask.
    const int at = 9 - index.row();
    // With five levels, rows 0 to 4 look for items 9 to 5 and get null, so they show placeholders.
    // Row 5 shows items[4] and row 9 shows items[0], which keeps the best ask at the bottom next
    // to the bids.
    const SSellEntry *level = levels.count > at ? &levels.items[at] : nullptr;
    return depthCell(level, index.column(), role, preClosePrice, securityType, uint(std::max(levels.count, 0)));
}

CommonBargainModel::CommonBargainModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

CommonBargainModel::~CommonBargainModel() = default;

void CommonBargainModel::setTicks(double close, const QList<VexSecurityTransaction> &given, int type)
{
    beginResetModel();
    preClosePrice = close;
    ticks = given;
    securityType = type;
    // Sorting inside the reset keeps views from seeing the unsorted list, and the caller's list is
    // left as it was. std::sort is not stable, so trades with equal ReceiveDateTime may come out
    // in either order.
    std::sort(ticks.begin(), ticks.end(), [](const VexSecurityTransaction &a, const VexSecurityTransaction &b) {
        return a.ReceiveDateTime > b.ReceiveDateTime;
    });
    endResetModel();
}

int CommonBargainModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ticks.size();
}

int CommonBargainModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant CommonBargainModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= ticks.size())
        return QVariant();
    const VexSecurityTransaction &tick = ticks.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        if (index.column() == 0) {
            const QString time = RecordText::toLatin1String(tick.MDTime);
            // The first six characters are cut into pairs: "093015000" gives "09:30:15". The
            // colons are added regardless, so an empty time shows as "::".
            return time.mid(0, 2) + QLatin1Char(':') + time.mid(2, 2) + QLatin1Char(':') + time.mid(4, 2);
        }
        if (index.column() == 1)
            return legacy::quotePriceText(tick.TradePrice, securityType);
        if (index.column() == 2)
            return QString::asprintf("%.0f", tick.TradeQty);
        return QVariant();
    case Qt::ForegroundRole:
        if (index.column() == 1)
            return legacy::quotePriceColour(tick.TradePrice, preClosePrice);
        return index.column() == 0 || index.column() == 2 ? QVariant(neutral()) : QVariant();
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    default:
        return QVariant();
    }
}

QVariant CommonBargainModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // MarketTableView hides its header, and buildQuotePanel shows the same three captions in a
    // label row instead. A change of wording therefore has to be made in quoteCaptions too.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case 0:
        return QStringLiteral("时间");
    case 1:
        return QStringLiteral("价格");
    case 2:
        return QStringLiteral("数量");
    default:
        return QVariant();
    }
}

CommonPurchaseDelegate::CommonPurchaseDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

CommonPurchaseDelegate::~CommonPurchaseDelegate() = default;

void CommonPurchaseDelegate::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (index.isValid())
        paintTag(painter, option.rect, QStringLiteral("买"), index.row() + 1, QColor(QStringLiteral("#D73A46")));
}

CommonSellDelegate::CommonSellDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

CommonSellDelegate::~CommonSellDelegate() = default;

void CommonSellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (index.isValid()) {
        // Asks are numbered from the bottom: of ten rows, row 0 gets 10 and row 9 gets 1. This
        // matches the reversed lookup in CommonSellModel::data.
        paintTag(painter, option.rect, QStringLiteral("卖"), index.model()->rowCount() - index.row(),
            QColor(QStringLiteral("#3B7FFF")));
    }
}
