// The drawing side of the quote card: table set-up, the price panel, both books with their volume-change column,
// the best-level queues and the trade list, all filled from the card's snapshot.

#include "SingleStockShow.h"

#include "BookCellDelegate.h"

#include <SkinChangeInterface.h>

#include <QHeaderView>
#include <QLabel>
#include <QStyle>
#include <QTableWidget>

#include <cmath>

namespace {

// Rows of each book. The best-level queue tables use it too: their 10 rows of 4 columns make up
// the 40 cells of kQueueCells, so the two constants and that column count have to change together.
constexpr int kBookRows = 10;
constexpr int kQueueCells = 40;
// Independent of the skin, which is why applySkin() leaves column 0 of both books alone.
const QColor kLevelNameColour(QStringLiteral("#ACB0BF"));

// Every change of an item is a model signal and a repaint request: at thousands of snapshots a second only what
// really changed is written.
void setCell(QTableWidget *table, int row, int column, const QString &text, const QColor &colour)
{
    // The item is used without a null check, so the row and column must already have been filled
    // by initTables().
    QTableWidgetItem *item = table->item(row, column);
    if (item->text() != text)
        item->setText(text);
    if (item->foreground().color() != colour)
        item->setForeground(colour);
}

// Takes the item itself, for cells whose colour is decided apart from their text, as in the change
// column and the skin change.
void setColour(QTableWidgetItem *item, const QColor &colour)
{
    if (item->foreground().color() != colour)
        item->setForeground(colour);
}

void setCellText(QTableWidgetItem *item, const QString &text)
{
    if (item->text() != text)
        item->setText(text);
}

// Up to 9999 the quantity is written out in full; above that it is shown in units of ten thousand
// with three significant digits: 123456 becomes 12.3456 and shows as "12.3万".
QString queueText(qint32 quantity)
{
    if (quantity <= 9999)
        return QString::number(quantity);
    return QString::number(quantity / 10000.0, 'g', 3) + QStringLiteral("万");
}

} // namespace

void SingleStockShow::readColours()
{
    SkinChangeInterface *skin = SkinChangeInterface::getInstance();
    // Remembered so that applySkin() can tell whether the three colours are still current.
    colourSkin = skin->skinKind;
    neutral = skin->skinKind != 0 ? QColor(QStringLiteral("#4D4D4D")) : QColor(QStringLiteral("#F2F2F2"));
    rising = QColor(skin->getSkinValue(QStringLiteral("price_high")));
    falling = QColor(skin->getSkinValue(QStringLiteral("price_lower")));
}

void SingleStockShow::applySkin()
{
    if (SkinChangeInterface::getInstance()->skinKind == colourSkin)
        return;
    // readColours() overwrites the members, so the old colours are copied first: they are the only
    // record of what role a cell's present colour stands for.
    const QColor oldNeutral = neutral;
    const QColor oldRising = rising;
    const QColor oldFalling = falling;
    readColours();
    // A cell's role is recovered from its colour: one drawn in the old rising colour gets the new
    // rising colour. A cell in none of the three old colours is left as it is.
    const auto recolour = [&](QTableWidget *table, int fromColumn) {
        for (int row = 0; row < table->rowCount(); ++row) {
            for (int column = fromColumn; column < table->columnCount(); ++column) {
                QTableWidgetItem *item = table->item(row, column);
                if (!item)
                    continue;
                const QColor colour = item->foreground().color();
                if (colour == oldNeutral)
                    setColour(item, neutral);
                else if (colour == oldRising)
                    setColour(item, rising);
                else if (colour == oldFalling)
                    setColour(item, falling);
            }
        }
    };
    // The books start at column 1 to skip the fixed-colour level names. The two queue tables are
    // not listed because drawQueue() writes text and never sets a colour.
    recolour(ui.tableWidget_buy, 1);
    recolour(ui.tableWidget_sell, 1);
    recolour(ui.tableWidget_tick, 0);
}

void SingleStockShow::initTables()
{
    // Has to come before the books are filled, since fillBookLevels() gives the empty figures the
    // neutral colour read here.
    readColours();
    initBidTable();
    initAskTable();
    fillPlainItems(ui.tableWidget_buyOneList, kBookRows, 4);
    fillPlainItems(ui.tableWidget_sellOneList, kBookRows, 4);
    for (QTableWidget *queue : { ui.tableWidget_buyOneList, ui.tableWidget_sellOneList }) {
        // Must follow fillPlainItems(), whose setupBookTable() call sets the whole header to
        // Fixed.
        queue->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
        for (int row = 0; row < kBookRows; ++row) {
            // Replaces the alignment from fillPlainItems(), which puts column 2 on the right; in
            // the four-column queues it is the last column that is right-aligned.
            for (int column = 0; column < 4; ++column)
                queue->item(row, column)
                    ->setTextAlignment((column == 3 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        }
    }
    // The trade list keeps the standard painter: its skin pads ::item, and the style draws item text without that
    // padding while reporting the text rectangle with it.
    for (QTableWidget *table :
        { ui.tableWidget_buy, ui.tableWidget_sell, ui.tableWidget_buyOneList, ui.tableWidget_sellOneList })
        table->setItemDelegate(cells);
    // The 30 rows and 3 columns are the same numbers refreshTickTable() uses as its limits; more
    // rows there than here would reach items that don't exist.
    fillPlainItems(ui.tableWidget_tick, 30, 3);
    ui.tableWidget_tick->setColumnWidth(0, 80);
    ui.tableWidget_tick->setColumnWidth(1, 80);
    ui.tableWidget_tick->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
}

void SingleStockShow::setupBookTable(QTableWidget *table, int rows, int columns)
{
    // The row and column counts come first, because callers go on to place items and set widths
    // and modes for single columns, which need existing sections.
    table->setRowCount(rows);
    table->setColumnCount(columns);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->horizontalHeader()->hide();
    table->verticalHeader()->hide();
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Sets the mode for the whole header. A caller that wants one column to stretch has to say so
    // after this call, or its choice is overwritten.
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setShowGrid(false);
    table->setFrameShape(QFrame::NoFrame);
    table->verticalHeader()->setDefaultSectionSize(15);
}

// Gives each cell an item of its own, so that the refresh methods can write to the cells without
// checking for null.
void SingleStockShow::fillPlainItems(QTableWidget *table, int rows, int columns)
{
    setupBookTable(table, rows, columns);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            auto *item = new QTableWidgetItem();
            item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            item->setTextAlignment((column == 2 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
            // The table takes ownership of the item and deletes one already in that cell, so
            // filling a table again leaks nothing.
            table->setItem(row, column, item);
        }
    }
}

void SingleStockShow::initBidTable()
{
    fillBookLevels(ui.tableWidget_buy, QStringLiteral("买"), false);
}

void SingleStockShow::initAskTable()
{
    // The asks count down to the best one, which sits next to the bids.
    fillBookLevels(ui.tableWidget_sell, QStringLiteral("卖"), true);
}

void SingleStockShow::fillBookLevels(QTableWidget *table, const QString &side, bool bestLast)
{
    setupBookTable(table, kBookRows, 4);
    for (int row = 0; row < kBookRows; ++row) {
        // levelNumerals needs at least kBookRows entries, best level first. With bestLast, row 0
        // takes entry 9 and row 9 takes entry 0, the same mirroring refreshAskTable() uses for its
        // rows.
        auto *name = new QTableWidgetItem(side + levelNumerals.at(bestLast ? kBookRows - 1 - row : row));
        name->setForeground(kLevelNameColour);
        name->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        table->setItem(row, 0, name);
        for (int column = 1; column < 4; ++column) {
            auto *item = new QTableWidgetItem(QStringLiteral("--:--"));
            item->setForeground(neutral);
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table->setItem(row, column, item);
        }
    }
    table->setColumnWidth(0, 40);
    table->setColumnWidth(1, 65);
    table->setColumnWidth(2, 65);
    table->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
}

QString SingleStockShow::formatPrice(double value) const
{
    // Written as a negated comparison so that NaN, for which every ordering test is false, also
    // ends up as the placeholder, along with zero and negative values.
    if (!(value >= 0.0001))
        return QStringLiteral("--:--");
    return QString::number(value, 'f', priceDecimals);
}

double SingleStockShow::epsilon() const
{
    // A tenth of the last shown decimal: with priceDecimals at 3 it is 0.0001. Differences no
    // larger than this count as equal, which keeps floating-point noise from colouring an
    // unchanged price.
    return 1.0 / std::pow(10.0, priceDecimals + 1);
}

void SingleStockShow::setValueType(QWidget *label, double base, double value)
{
    const double eps = epsilon();
    const char *type = "normal";
    // A value below the tolerance means there is no price yet and stays "normal"; without this
    // test it would be compared with the base and show as "down". With a base of 10.000, 10.010
    // gives "up" and 9.990 gives "down".
    if (!(value < eps)) {
        if (value - base < -eps)
            type = "down";
        else if (value - base > eps)
            type = "up";
    }
    showValueType(label, type);
}

void SingleStockShow::showValueType(QWidget *label, const char *type)
{
    // The skin's rules key on the property. What was set is remembered here: reading a property back by name walks
    // the label's whole meta-object, a dozen times per card on every quote.
    const auto shown = valueTypes.constFind(label);
    if (shown != valueTypes.constEnd() && qstrcmp(*shown, type) == 0)
        return;
    // The map keeps the pointer, not a copy of the text, so type has to outlive the card, as a
    // string literal does.
    valueTypes.insert(label, type);
    label->setProperty("valueType", QString::fromLatin1(type));
    // A style sheet does not re-evaluate its property selectors when a dynamic property changes,
    // so the label is polished again for the new rule to take effect.
    repolish(label);
}

// Both upper bounds are exclusive. The text goes but the colour stays, so whoever fills the cell
// later has to set the colour as well.
void SingleStockShow::clearCells(QTableWidget *table, int rowFrom, int rowTo, int columnFrom, int columnTo)
{
    for (int row = rowFrom; row < rowTo; ++row) {
        for (int column = columnFrom; column < columnTo; ++column)
            setCellText(table->item(row, column), QString());
    }
}

void SingleStockShow::refreshPricePanel()
{
    const CardQuoteSnapshot &s = *snapshot;
    // Pairs each label with its figure. The percentage bands are worked out from the previous
    // close: at 10.000 the 10% pair reads 11.000 and 9.000. Each figure is then coloured by
    // comparing it with that same close.
    const struct
    {
        QLabel *label;
        double value;
    } bands[] = {
        { ui.label_limitUp, s.upperLimit },
        { ui.label_limitUp10, s.preClose * 1.1 },
        { ui.label_limitUp20, s.preClose * 1.2 },
        { ui.label_limitUp30, s.preClose * 1.3 },
        { ui.label_limitDown, s.lowerLimit },
        { ui.label_limitDown10, s.preClose * 0.9 },
        { ui.label_limitDown20, s.preClose * 0.8 },
        { ui.label_limitDown30, s.preClose * 0.7 },
        { ui.label_max, s.high },
        { ui.label_min, s.low },
        { ui.label_todayBegin, s.open },
    };
    for (const auto &band : bands) {
        band.label->setText(formatPrice(band.value));
        setValueType(band.label, s.preClose, band.value);
    }
    ui.label_lastDayEnd->setText(formatPrice(s.preClose));
    ui.label_newestData->setText(formatPrice(s.last));
    setValueType(ui.label_newestData, s.preClose, s.last);

    // Without a last price the change figures have no meaning, so both labels go back to the
    // placeholder and the neutral type instead of keeping what the previous quote left there.
    if (s.last < epsilon()) {
        for (QLabel *l : { ui.label_raiseMoney, ui.label_raisePercent }) {
            showValueType(l, "normal");
            l->setText(QStringLiteral("--:--"));
        }
        return;
    }
    // The type comes from the last price against the previous close, not from the sign of the
    // change, so these two labels agree in colour with the newest price.
    setValueType(ui.label_raiseMoney, s.preClose, s.last);
    ui.label_raiseMoney->setText(QString::number(s.change, 'f', priceDecimals));
    setValueType(ui.label_raisePercent, s.preClose, s.last);
    // changeRatio is a fraction: 0.0123 is shown as "1.23%".
    ui.label_raisePercent->setText(QString::number(s.changeRatio * 100, 'f', 2) + QLatin1Char('%'));
}

// Draws one level and works out its change mark by comparing the volume with the one stored for
// the same price in the previous refresh. Bids and asks pass their own marks and seen sets, so a
// price on one side never affects the other.
void SingleStockShow::drawBookLevel(QTableWidget *table, int row, const CardPriceLevel &level,
    QMap<QString, LevelChangeMark> &marks, QSet<QString> &seen)
{
    const double eps = epsilon();
    const QString price = formatPrice(level.price);
    QColor colour = neutral;
    // The placeholder stays neutral; its underlying value would otherwise lie below the previous
    // close and be drawn as falling.
    if (price != QLatin1String("--:--")) {
        if (level.price - snapshot->preClose < -eps)
            colour = falling;
        else if (level.price - snapshot->preClose > eps)
            colour = rising;
    }
    setCell(table, row, 1, price, colour);
    // Tells the pruning step after the loop that this price is still in the book.
    seen.insert(price);
    setCell(table, row, 2, QString::number(level.volume), neutral);

    const qint64 volume = level.volume;
    // A price without a stored mark keeps this start value: no text, because there is nothing to
    // compare with yet.
    LevelChangeMark mark { QString(), volume, 0, 3 };
    QTableWidgetItem *changeCell = table->item(row, 3);
    // Looked up by the price as shown, not by row, so a level keeps its mark when better prices
    // push it down the book.
    const auto old = marks.constFind(price);
    if (old != marks.constEnd()) {
        // A volume going from 500 to 300 shows "-200" in the falling colour, and from 300 to 450
        // "+150" in the rising one. Either change leaves the countdown at 3, so the new text gets
        // its full time.
        const qint64 delta = volume - old->volume;
        if (delta < 0) {
            mark.text = QString::number(delta);
            setColour(changeCell, falling);
        } else if (delta > 0) {
            mark.text = QStringLiteral("+") + QString::number(delta);
            mark.direction = 2;
            setColour(changeCell, rising);
        } else {
            // An unchanged volume carries the old mark on. After "+150" is drawn with countdown 3,
            // the next three unchanged refreshes still show it and store 2, 1 and 0; the one after
            // that finds 0 and leaves the cell empty.
            mark.direction = old->direction;
            if (old->countdown <= 0) {
                mark.countdown = 0;
            } else {
                mark.text = old->text;
                mark.countdown = old->countdown - 1;
                setColour(changeCell, old->direction == 0 ? falling : rising);
            }
        }
    }
    setCellText(changeCell, mark.text);
    // Replaces the entry that old points to, so it comes after the last read through old. Marks
    // with empty text are stored too, as their volume is the base for the next comparison.
    marks.insert(price, mark);
}

void SingleStockShow::refreshBidTable()
{
    QTableWidget *table = ui.tableWidget_buy;
    // Every row's volume and change cells are written below, by a level or as empty, so nothing is cleared first.
    const int count = int(qMin<std::size_t>(snapshot->bids.size(), kBookRows));
    for (int i = 0; i < count; ++i)
        drawBookLevel(table, i, snapshot->bids[std::size_t(i)], bidMarks, bidSeen);
    for (int row = count; row < kBookRows; ++row) {
        for (int column = 1; column < 4; ++column)
            setCell(table, row, column, QStringLiteral("--:--"), neutral);
    }
    // Has to run after the whole book is drawn: any level not yet drawn would be missing from
    // bidSeen and lose its mark.
    pruneBidMarks();
}

void SingleStockShow::refreshAskTable()
{
    QTableWidget *table = ui.tableWidget_sell;
    const int count = int(qMin<std::size_t>(snapshot->asks.size(), kBookRows));
    // The best ask goes to the bottom row and worse ones upwards: with three asks they fill rows
    // 9, 8 and 7, and the loop below empties rows 6 to 0. With ten, that loop starts at -1 and
    // does nothing.
    for (int i = 0; i < count; ++i)
        drawBookLevel(table, kBookRows - 1 - i, snapshot->asks[std::size_t(i)], askMarks, askSeen);
    for (int row = kBookRows - 1 - count; row >= 0; --row) {
        for (int column = 1; column < 4; ++column)
            setCell(table, row, column, QStringLiteral("--:--"), neutral);
    }
    pruneAskMarks();
}

// Drops the marks of prices that left the book since the last refresh. If 10.010 was seen before
// and is not now, its mark goes, and should it return it starts as a new price rather than being
// compared with an outdated volume.
void SingleStockShow::pruneBidMarks()
{
    for (const QString &price : qAsConst(bidSeenBefore)) {
        if (!bidSeen.contains(price))
            bidMarks.remove(price);
    }
    // The current set becomes the reference for the next refresh and is then emptied; without the
    // clear, prices that have left would go on counting as seen.
    bidSeenBefore = bidSeen;
    bidSeen.clear();
}

// The same step for the asks, with their own sets and marks.
void SingleStockShow::pruneAskMarks()
{
    for (const QString &price : qAsConst(askSeenBefore)) {
        if (!askSeen.contains(price))
            askMarks.remove(price);
    }
    askSeenBefore = askSeen;
    askSeen.clear();
}

void SingleStockShow::drawQueue(
    const CardBestLevel &best, QLabel *total, QLabel *count, QLabel *average, QTableWidget *table)
{
    total->setText(QString::number(best.totalVolume) + QStringLiteral("手"));
    count->setText(QString::number(best.orderCount) + QStringLiteral("笔"));
    average->setText(QString::number(best.averageVolume, 'f', 1) + QStringLiteral("手/笔"));
    const int shown = int(qMin<std::size_t>(best.queue.size(), kQueueCells));
    // Runs over all 40 cells, not just the filled ones, so a shorter queue leaves no old
    // quantities behind. Cells fill row by row: entry 5 lands in row 1, column 1.
    for (int i = 0; i < kQueueCells; ++i)
        setCellText(table->item(i / 4, i % 4), i < shown ? queueText(best.queue[std::size_t(i)]) : QString());
}

void SingleStockShow::refreshBidQueue()
{
    drawQueue(snapshot->bestBid, ui.label_mrydss, ui.label_mrydbs, ui.label_mrydmbss, ui.tableWidget_buyOneList);
}

void SingleStockShow::refreshAskQueue()
{
    drawQueue(snapshot->bestAsk, ui.label_mcydss, ui.label_mcydbs, ui.label_mcydmbss, ui.tableWidget_sellOneList);
}

void SingleStockShow::refreshTickTable()
{
    QTableWidget *table = ui.tableWidget_tick;
    const double eps = epsilon();
    const int count = int(qMin<std::size_t>(snapshot->ticks.size(), 30));
    // Empties just the rows below the last trade; the ones above are overwritten in the loop, and
    // clearing them first would cause needless repaints.
    clearCells(table, count, 30, 0, 3);
    for (int i = 0; i < count; ++i) {
        const CardTick &tick = snapshot->ticks[std::size_t(i)];
        setCell(table, i, 0, tick.time, neutral);
        QColor priceColour = neutral;
        if (tick.price - snapshot->preClose > eps)
            priceColour = rising;
        else if (tick.price - snapshot->preClose < -eps)
            priceColour = falling;
        setCell(table, i, 1, formatPrice(tick.price), priceColour);
        // Coloured by the trade's direction, independently of the price: a trade below the
        // previous close can have a falling price next to a rising volume. Directions other than 1
        // and 2 stay neutral.
        QColor volumeColour = neutral;
        if (tick.direction == 1)
            volumeColour = rising;
        else if (tick.direction == 2)
            volumeColour = falling;
        setCell(table, i, 2, QString::number(tick.volume), volumeColour);
    }
}
