/*
 * Supplies the cells of the sell, buy and tick tables and announces changes cell by cell. A setter
 * first lets QuoteCellMemo record the text and colour of the cells, then replaces the data, then
 * has the memo compare and emit dataChanged where they differ. Data replaced before the recording
 * would compare equal, and no cell would be reported. The two level models share levelData and
 * differ in row order and in their test for a zero price. Colours come from the skin through
 * QuoteFormat::skinColor, and price decimals depend on the security type.
 */
#include "QuoteModels.h"

#include <RecordTextQt.h>
#include <SkinChangeInterface.h>

#include <QColor>
#include <QHash>

#include <algorithm>

namespace {

const QString kWord = QStringLiteral("SecurityTools_word");
const QString kRed = QStringLiteral("tableTextRed");
const QString kGreen = QStringLiteral("tableTextGreen");
// Must not read as a number: MarketTableView takes a text that fails the conversion as a row
// without a price.
const QString kNoPrice = QStringLiteral("--:--");
const QString kNoVolume = QStringLiteral("--");

constexpr int kAlignLeft = Qt::AlignLeft | Qt::AlignVCenter;
constexpr int kAlignRight = Qt::AlignRight | Qt::AlignVCenter;

// Keys run from 0, the level index, and rows must not exceed the ten entries of the caption
// arrays; rowsFor gives 10 or 5.
QMap<int, QString> captions(const char *const *texts, int rows)
{
    QMap<int, QString> map;
    for (int i = 0; i < rows; ++i)
        map.insert(i, QString::fromUtf8(texts[i]));
    return map;
}

const char *const kBuyCaptions[] = { "买一", "买二", "买三", "买四", "买五", "买六", "买七", "买八", "买九", "买十" };
const char *const kSellCaptions[] = { "卖一", "卖二", "卖三", "卖四", "卖五", "卖六", "卖七", "卖八", "卖九", "卖十" };

int rowsFor(int levelMode)
{
    return levelMode == 2 ? 10 : 5;
}

// Colours a level against the previous close: with a close of 10.00, 10.05 is red, 9.95 green and
// 10.00 plain. Zero or absent prices are caught first, as 0 would otherwise count as a fall and
// turn green.
QVariant levelPriceColor(bool present, double price, double preClose)
{
    if (!present || price == 0)
        return QuoteFormat::skinColor(kWord);
    if (price > preClose)
        return QuoteFormat::skinColor(kRed);
    if (price < preClose)
        return QuoteFormat::skinColor(kGreen);
    return QuoteFormat::skinColor(kWord);
}

// One cell of a level table; `entry` is null for an absent level.
template <typename Entry>
QVariant levelData(const Entry *entry, bool zeroPrice, const QString &caption, int column, int role, double preClose,
    int securityType, int heldLevels)
{
    switch (role) {
    case Qt::DisplayRole:
        // The caption shows for an absent level too, so the table keeps its row labels without
        // data.
        if (column == 0)
            return caption;
        if (column == 1)
            return !entry || zeroPrice ? kNoPrice : QuoteFormat::price(entry->Price, securityType);
        // A quantity of 0 is shown like a missing one; others are printed without decimals.
        if (column == 2)
            return !entry || entry->OrderQty == 0 ? kNoVolume : QString::asprintf("%.0f", entry->OrderQty);
        return QVariant();
    case Qt::TextAlignmentRole:
        return column == 0 ? kAlignLeft : kAlignRight;
    case Qt::ForegroundRole:
        if (column == 1)
            return levelPriceColor(entry != nullptr, entry ? double(entry->Price) : 0.0, preClose);
        if (column == 2)
            return QuoteFormat::skinColor(kWord);
        return QVariant();
    case Qt::UserRole:
        return static_cast<unsigned int>(heldLevels);
    default:
        return QVariant();
    }
}

} // namespace

namespace QuoteFormat {

QString priceFormat(int securityType)
{
    // arg replaces %1 and leaves the leading "%.", so type 3 gives "%.3f". The same types are
    // listed again in price, and the two must agree.
    if (securityType == 3 || securityType == 4)
        return QStringLiteral("%.%1f").arg(QStringLiteral("3"));
    return QStringLiteral("%.%1f").arg(QStringLiteral("2"));
}

QString price(double value, int securityType)
{
    return QString::asprintf(securityType == 3 || securityType == 4 ? "%.3f" : "%.2f", value);
}

QColor skinColor(const QString &key)
{
    // Per thread, so that no lock is needed; a model asks from the GUI thread only.
    thread_local int cachedSkin = -1;
    thread_local QHash<QString, QColor> cache;
    SkinChangeInterface *skin = SkinChangeInterface::getInstance();
    // A changed skin number empties the whole cache before the look-up, so no colour of the former
    // skin is returned.
    if (skin->skinKind != cachedSkin) {
        cache.clear();
        cachedSkin = skin->skinKind;
    }
    auto found = cache.constFind(key);
    if (found == cache.constEnd())
        found = cache.insert(key, QColor(skin->getSkinValue(key)));
    return *found;
}

} // namespace QuoteFormat

// ---- Changed cells ----------------------------------------------------------------------------------------------

void QuoteCellMemo::take(const QAbstractItemModel &model)
{
    // Cells are stored row by row: with 3 columns, row 2 column 1 is entry 2 * 3 + 1 = 7. The
    // reading goes through data(), so the memo holds what a view would show.
    m_rows = model.rowCount();
    m_columns = model.columnCount();
    m_texts.resize(m_rows * m_columns);
    m_colours.resize(m_rows * m_columns);
    for (int row = 0; row < m_rows; ++row) {
        for (int column = 0; column < m_columns; ++column) {
            const QModelIndex cell = model.index(row, column);
            m_texts[row * m_columns + column] = model.data(cell, Qt::DisplayRole);
            m_colours[row * m_columns + column] = model.data(cell, Qt::ForegroundRole);
        }
    }
}

void QuoteCellMemo::reportChanges(QAbstractItemModel &model)
{
    // Only cells present both before and after are compared; added or removed rows are announced
    // by the model itself.
    const int rows = qMin(m_rows, model.rowCount());
    const int columns = qMin(m_columns, model.columnCount());
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const QModelIndex cell = model.index(row, column);
            // One cell per signal: a view repaints a single cell for it, but the whole table for a range.
            if (model.data(cell, Qt::DisplayRole) != m_texts[row * m_columns + column]
                || model.data(cell, Qt::ForegroundRole) != m_colours[row * m_columns + column])
                emit model.dataChanged(cell, cell, { Qt::DisplayRole, Qt::ForegroundRole });
        }
    }
}

// ---- Sell levels ------------------------------------------------------------------------------------------------

CommonSellModel::CommonSellModel(int levelMode, QObject *parent)
    : QAbstractTableModel(parent)
    , m_captions(captions(kSellCaptions, rowsFor(levelMode)))
    , m_levelMode(levelMode)
    , m_rowCount(rowsFor(levelMode))
{
}

CommonSellModel::~CommonSellModel() = default;

int CommonSellModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rowCount;
}

int CommonSellModel::columnCount(const QModelIndex &) const
{
    return 3;
}

QVariant CommonSellModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rowCount || index.column() < 0 || index.column() >= 3)
        return QVariant();
    // Turns the table upside down: of ten rows, row 9 shows level 0, the best, and row 0 shows
    // level 9. The caption uses the same index, so it stays with its level.
    const int at = m_rowCount - 1 - index.row();
    const SSellEntry *entry = at < m_levels.size() ? &m_levels[at] : nullptr;
    // A price within a millionth of zero counts as no price.
    const bool zeroPrice = entry && entry->Price > -0.000001 && entry->Price < 0.000001;
    return levelData(
        entry, zeroPrice, m_captions.value(at), index.column(), role, m_preClose, m_securityType, m_levels.size());
}

void CommonSellModel::setLevels(const StructArray<SSellEntry> *levels, double preClose, int securityType)
{
    // Must run before m_levels, m_preClose or m_securityType change, since a new close or type
    // alters colours and decimals just as new levels do.
    QuoteCellMemo before;
    before.take(*this);
    const int heldBefore = m_levels.size();
    // Null empties the levels but keeps the rows, which then show captions and placeholders.
    if (levels)
        m_levels = *levels;
    else
        m_levels.clear();
    m_preClose = preClose;
    m_securityType = securityType;
    // The memo compares text and colour alone, so a change in the held count needs a signal of its
    // own.
    if (heldBefore != m_levels.size() && m_rowCount > 0) // every cell tells how many levels are held
        emit dataChanged(index(0, 0), index(m_rowCount - 1, 2), { Qt::UserRole });
    before.reportChanges(*this);
}

// ---- Buy levels -------------------------------------------------------------------------------------------------

CommonPurchaseModel::CommonPurchaseModel(int levelMode, QObject *parent)
    : QAbstractTableModel(parent)
    , m_captions(captions(kBuyCaptions, rowsFor(levelMode)))
    , m_levelMode(levelMode)
    , m_rowCount(rowsFor(levelMode))
{
}

CommonPurchaseModel::~CommonPurchaseModel() = default;

int CommonPurchaseModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rowCount;
}

int CommonPurchaseModel::columnCount(const QModelIndex &) const
{
    return 3;
}

QVariant CommonPurchaseModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rowCount || index.column() < 0 || index.column() >= 3)
        return QVariant();
    // No reversal here: level 0, the best, is row 0.
    const int at = index.row();
    const SBuyEntry *entry = at < m_levels.size() ? &m_levels[at] : nullptr;
    const bool zeroPrice = entry && entry->Price == 0;
    return levelData(
        entry, zeroPrice, m_captions.value(at), index.column(), role, m_preClose, m_securityType, m_levels.size());
}

void CommonPurchaseModel::setLevels(const StructArray<SBuyEntry> *levels, double preClose, int securityType)
{
    // Same order of steps as in the sell model: record, replace, announce the count, report the
    // cells.
    QuoteCellMemo before;
    before.take(*this);
    const int heldBefore = m_levels.size();
    if (levels)
        m_levels = *levels;
    else
        m_levels.clear();
    m_preClose = preClose;
    m_securityType = securityType;
    if (heldBefore != m_levels.size() && m_rowCount > 0)
        emit dataChanged(index(0, 0), index(m_rowCount - 1, 2), { Qt::UserRole });
    before.reportChanges(*this);
}

// ---- Ticks ------------------------------------------------------------------------------------------------------

CommonBargainModel::CommonBargainModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

CommonBargainModel::~CommonBargainModel() = default;

int CommonBargainModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_ticks.size();
}

int CommonBargainModel::columnCount(const QModelIndex &) const
{
    return 3;
}

QVariant CommonBargainModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_ticks.size() || index.column() < 0
        || index.column() >= 3)
        return QVariant();
    const VexSecurityTransaction &tick = m_ticks.at(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        if (column == 0) {
            const QString time = RecordText::toLatin1String(tick.MDTime);
            // Puts colons into the first six characters: "093015" becomes "09:30:15", and anything
            // after them is dropped.
            return time.mid(0, 2) + QLatin1Char(':') + time.mid(2, 2) + QLatin1Char(':') + time.mid(4, 2);
        }
        if (column == 1)
            return QuoteFormat::price(tick.TradePrice, m_securityType);
        return QString::asprintf("%.0f", double(tick.TradeQty));
    case Qt::TextAlignmentRole:
        return column == 0 ? kAlignLeft : kAlignRight;
    case Qt::ForegroundRole:
        if (column == 1) {
            const double price = tick.TradePrice;
            if (price > m_preClose)
                return QuoteFormat::skinColor(kRed);
            if (price < m_preClose)
                return QuoteFormat::skinColor(kGreen);
        }
        return QuoteFormat::skinColor(kWord);
    default:
        return QVariant();
    }
}

QVariant CommonBargainModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    static const QStringList titles { QStringLiteral("时间"), QStringLiteral("价格"), QStringLiteral("数量") };
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= titles.size())
        return QVariant();
    return titles.at(section);
}

void CommonBargainModel::setTicks(double preClose, QList<VexSecurityTransaction> ticks, int securityType)
{
    // Detach so that no record is shared with the caller's list.
    ticks.detach();
    // Newest first, so row 0 is the latest tick whatever order the caller's list had.
    std::sort(ticks.begin(), ticks.end(), [](const VexSecurityTransaction &a, const VexSecurityTransaction &b) {
        return quint64(a.ReceiveDateTime) > quint64(b.ReceiveDateTime);
    });
    QuoteCellMemo before;
    before.take(*this);
    const int oldRows = m_ticks.size();
    const int newRows = ticks.size();
    // Rows kept in place; only the tail grows or shrinks.
    if (newRows < oldRows) {
        // The tail goes first: from 50 ticks to 30, rows 30 to 49 are removed. The memo was taken
        // with 50 rows and later compares 30.
        beginRemoveRows(QModelIndex(), newRows, oldRows - 1);
        m_ticks.erase(m_ticks.begin() + newRows, m_ticks.end());
        endRemoveRows();
    }
    // Rows are matched by position, not by tick: a new tick at the top moves the others down one
    // row, and each cell that now reads differently is reported.
    const int kept = qMin(oldRows, newRows);
    for (int row = 0; row < kept; ++row)
        m_ticks[row] = ticks.at(row);
    m_preClose = preClose;
    m_securityType = securityType;
    // Reported before the insertion, while the model holds just the rows the memo knows; the new
    // rows are announced by the insertion itself.
    before.reportChanges(*this);
    if (newRows > oldRows) {
        beginInsertRows(QModelIndex(), oldRows, newRows - 1);
        for (int row = oldRows; row < newRows; ++row)
            m_ticks.append(ticks.at(row));
        endInsertRows();
    }
}
