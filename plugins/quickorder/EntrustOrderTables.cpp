/*
 * Shows the newest open and finished orders in two tables and answers which open orders are
 * selected or locked. takeNewest copies rows out of the engine under its mutex, and fill then
 * rebuilds both tables from the copies without holding the lock. setUp has to run before the first
 * fill, as it creates the columns. The lock state is shown as a mark in front of the order number,
 * so code that reads the number back must allow for that mark.
 */
#include "EntrustOrderTables.h"

#include "SwiftdeskCustomTableWidgetItem.h"

#include <HVCommonDelegate.h>
#include <HVHorizontalHeaderView.h>
#include <SkinChangeInterface.h>

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableWidget>

#include <mutex>

namespace {

// Rows of each order table: the desk shows the newest orders only.
constexpr size_t kTableRows = 10;

// Aligns the header over the columns firstRight to lastRight, both included, to the right. The
// cells get their own alignment in put, so the two must be kept in step.
void setupDeskTable(QTableWidget *t, const QStringList &headers, int firstRight, int lastRight, bool showSelection)
{
    auto *header = new HVHorizontalHeaderView(-1, nullptr);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setColumnAlignment(0, Qt::AlignCenter);
    for (int c = firstRight; c <= lastRight; ++c)
        header->setColumnAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    // Installed before the stretch, label and width settings below, because those act on the
    // header in place at the time. The table takes over the header.
    t->setHorizontalHeader(header);
    auto *delegate = new HVCommonDelegate(-1, t);
    delegate->setShowSelectItemColor(showSelection);
    t->setItemDelegate(delegate);
    // Labels are applied only to columns that already exist, so the count comes first.
    t->setColumnCount(headers.size());
    t->verticalHeader()->hide();
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The last header text is empty: that column carries no data and just takes the spare width.
    t->horizontalHeader()->setStretchLastSection(true);
    t->setShowGrid(false);
    t->setHorizontalHeaderLabels(headers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setColumnWidth(0, 50);
}

// The table owns the item from setItem on. The returned pointer is for further styling and is
// valid until the row is removed or the cell replaced.
QTableWidgetItem *put(QTableWidget *t, int r, int c, const QString &text, Qt::Alignment horizontal)
{
    auto *item = new SwiftdeskCustomTableWidgetItem(text, horizontal, Qt::AlignVCenter);
    t->setItem(r, c, item);
    return item;
}

void colourSide(QTableWidgetItem *item, const QString &side)
{
    // Decides by the exact display text, not by a side code. A text outside these four, an empty
    // one included, is coloured as a sell.
    const bool buy = side == QStringLiteral("买入") || side == QStringLiteral("正回购")
        || side == QStringLiteral("融资买入") || side == QStringLiteral("买券还券");
    SkinChangeInterface *skin = SkinChangeInterface::getInstance();
    item->setForeground(
        QColor(skin->getSkinValue(buy ? QStringLiteral("tableTextRed") : QStringLiteral("tableTextGreen"))));
    item->setBackground(QColor(skin->getSkinValue(
        buy ? QStringLiteral("tableCellBackgroundRed") : QStringLiteral("tableCellBackgroundGreen"))));
}

} // namespace

QString EntrustOrderTables::lockMark()
{
    return QStringLiteral("【锁】");
}

EntrustOrderTables::EntrustOrderTables(QTableWidget *open, QTableWidget *done)
    : open(open)
    , done(done)
{
}

void EntrustOrderTables::setUp()
{
    // The column order is a contract with fill, which writes by number: 1 is the order number, 4
    // to 7 are quantities and prices, 11 is the market.
    setupDeskTable(open,
        { QStringLiteral("序号"), QStringLiteral("委托编号"), QStringLiteral("证券名称"), QStringLiteral("委托方向"),
            QStringLiteral("委托数量"), QStringLiteral("委托价格"), QStringLiteral("成交数量"),
            QStringLiteral("成交价格"), QStringLiteral("委托状态"), QStringLiteral("交易账号"),
            QStringLiteral("证券代码"), QStringLiteral("市场类别"), QString() },
        4, 7, true);
    // Several open orders can be selected at once, which selectedOpenOrders then sorts into locked
    // and unlocked.
    open->setSelectionMode(QAbstractItemView::ExtendedSelection);
    open->setColumnWidth(1, 150);

    setupDeskTable(done,
        { QStringLiteral("序号"), QStringLiteral("证券名称"), QStringLiteral("委托方向"), QStringLiteral("委托数量"),
            QStringLiteral("委托价格"), QStringLiteral("成交数量"), QStringLiteral("成交价格"),
            QStringLiteral("撤单数量"), QStringLiteral("成交状态"), QStringLiteral("委托编号"), QString() },
        3, 7, false);
}

void EntrustOrderTables::takeNewest(
    const AgwEntrust &engine, std::vector<AgwOrderRow> &openRows, std::vector<AgwOrderRow> &doneRows)
{
    // Held over both books, so the two lists come from the same moment. The lock ends on return,
    // and the slow table work runs on copies.
    std::lock_guard<std::mutex> lock(agwOrderMutex);
    // Latest insert time first, then the greatest client order number.
    const auto newest = [](const AgwOrderBook &book, std::vector<AgwOrderRow> &rows) {
        // Both loops test the limit, so copying stops in the middle of a time group if need be:
        // with 7 orders at the latest time and 6 at the one before, it takes the 7 and then 3.
        // Rows already in the vector count towards the ten, so callers should pass empty ones.
        for (auto t = book.rbegin(); t != book.rend() && rows.size() < kTableRows; ++t)
            for (auto e = t->second.rbegin(); e != t->second.rend() && rows.size() < kTableRows; ++e)
                rows.push_back(e->second);
    };
    newest(engine.unfinishedOrders, openRows);
    newest(engine.finishedOrders, doneRows);
}

void EntrustOrderTables::fill(const std::vector<AgwOrderRow> &openRows, const std::vector<AgwOrderRow> &doneRows,
    const QSet<QString> &locked, const QuantityText &quantityText)
{
    QTableWidget *t = open;
    // Row and number are read before the table is emptied, because setRowCount(0) destroys the
    // items. The remembered text includes the lock mark, if there is one.
    const int currentRow = t->currentRow();
    const QString currentNumber
        = currentRow >= 0 && t->item(currentRow, 1) ? t->item(currentRow, 1)->text() : QString();
    const QString mark = lockMark();
    t->setUpdatesEnabled(false);
    // Going through zero discards the old items with their colours, so no red background is left
    // from an order that stood in the row before.
    t->setRowCount(0);
    t->setRowCount(int(openRows.size()));
    int reselect = -1;
    for (int r = 0; r < int(openRows.size()); ++r) {
        const AgwOrderRow &row = openRows[size_t(r)];
        put(t, r, 0, QString::number(r + 1), Qt::AlignHCenter);
        const bool isLocked = locked.contains(row.entrustNo);
        // The locked set is searched by the bare number; the mark is added for display only.
        QTableWidgetItem *number = put(t, r, 1, isLocked ? mark + row.entrustNo : row.entrustNo, Qt::AlignLeft);
        put(t, r, 2, row.securityName.simplified(), Qt::AlignLeft);
        colourSide(put(t, r, 3, row.sideText, Qt::AlignLeft), row.sideText);
        put(t, r, 4, quantityText(row, row.entrustQuantity), Qt::AlignRight);
        put(t, r, 5, QString::number(row.entrustPrice, 'f', 3), Qt::AlignRight);
        put(t, r, 6, quantityText(row, row.cumQty), Qt::AlignRight);
        put(t, r, 7, QString::number(row.dealPrice, 'f', 3), Qt::AlignRight);
        put(t, r, 8, row.statusText, Qt::AlignLeft);
        put(t, r, 9, row.stockAcc, Qt::AlignLeft);
        put(t, r, 10, row.securityCode, Qt::AlignLeft);
        put(t, r, 11, row.marketText, Qt::AlignLeft);
        if (isLocked)
            number->setBackground(Qt::red);
        // Compares the text as shown, so an order is found again as long as its number and its
        // mark are unchanged.
        if (!currentNumber.isEmpty() && number->text() == currentNumber)
            reselect = r;
    }
    // Selects the same order again wherever it has moved. If it is gone, the row above its old
    // place is taken: old row 3 with 4 rows left selects row 2. If the old row was 0 or now lies
    // past the end, nothing is selected.
    if (reselect >= 0)
        t->selectRow(reselect);
    else if (t->rowCount() > 0 && currentRow > 0 && currentRow <= t->rowCount() - 1)
        t->selectRow(currentRow - 1);
    t->setUpdatesEnabled(true);

    // The finished orders are rebuilt the same way, but without lock marks and without restoring a
    // selection.
    t = done;
    t->setUpdatesEnabled(false);
    t->setRowCount(0);
    t->setRowCount(int(doneRows.size()));
    for (int r = 0; r < int(doneRows.size()); ++r) {
        const AgwOrderRow &row = doneRows[size_t(r)];
        put(t, r, 0, QString::number(r + 1), Qt::AlignHCenter);
        put(t, r, 1, row.securityName.simplified(), Qt::AlignLeft);
        colourSide(put(t, r, 2, row.sideText, Qt::AlignLeft), row.sideText);
        put(t, r, 3, quantityText(row, row.entrustQuantity), Qt::AlignRight);
        put(t, r, 4, QString::number(row.entrustPrice, 'f', 3), Qt::AlignRight);
        put(t, r, 5, quantityText(row, row.cumQty), Qt::AlignRight);
        put(t, r, 6, QString::number(row.dealPrice, 'f', 3), Qt::AlignRight);
        put(t, r, 7, quantityText(row, row.cancelQuantity), Qt::AlignRight);
        put(t, r, 8, row.statusText, Qt::AlignLeft);
        put(t, r, 9, row.entrustNo, Qt::AlignLeft);
    }
    t->setUpdatesEnabled(true);
}

QStringList EntrustOrderTables::numbersAt(const QList<int> &rows) const
{
    QStringList numbers;
    // Rows without a number item are skipped, so the result can be shorter than the input and
    // positions need not correspond. The numbers come back without the mark.
    for (int row : rows) {
        if (const QTableWidgetItem *item = open->item(row, OpenNumber))
            numbers << QString(item->text()).remove(lockMark());
    }
    return numbers;
}

void EntrustOrderTables::markLocked(const QStringList &numbers, bool lock)
{
    const QString mark = lockMark();
    for (int row = 0; row < open->rowCount(); ++row) {
        QTableWidgetItem *item = open->item(row, OpenNumber);
        if (!item)
            continue;
        // The mark is stripped before comparing and before writing, so the given numbers must be
        // bare, and locking a locked row does not add a second mark.
        const QString number = QString(item->text()).remove(mark);
        if (!numbers.contains(number))
            continue;
        item->setText(lock ? mark + number : number);
        // Changes the present cells only. The next fill draws the marks from the set it is given,
        // so the caller's set has to follow.
        item->setBackground(lock ? QColor(Qt::red) : QColor(Qt::transparent));
    }
}

EntrustOrderTables::Selection EntrustOrderTables::selectedOpenOrders() const
{
    Selection selection;
    const QString mark = lockMark();
    for (const QModelIndex &selected : open->selectionModel()->selectedRows(OpenNumber)) {
        const QTableWidgetItem *number = open->item(selected.row(), OpenNumber);
        const QTableWidgetItem *market = open->item(selected.row(), OpenMarket);
        // The number is required, while a missing market item is tolerated and handled below.
        if (!number)
            continue;
        // The text for Shanghai gives 101; another text or a missing item gives 102. The
        // comparison depends on the exact market text that fill writes.
        const int marketId = market && market->text() == QStringLiteral("上海") ? 101 : 102;
        (number->text().contains(mark) ? selection.locked : selection.unlocked).emplace(marketId, number->text());
        // numbers lists locked and unlocked orders alike in bare form, whereas the entries in
        // locked keep the mark as part of their text.
        selection.numbers << QString(number->text()).remove(mark);
    }
    return selection;
}
