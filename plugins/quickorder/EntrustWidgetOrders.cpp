// The order panel's tables at work: refilled on the engine's pushes, a row cancelled by Return or a hot key, all
// cancelled sparing the locked ones, and the right-click menu that cancels, locks or unlocks the selection.

#include "EntrustWidget.h"

#include "AgwEntrust.h"

#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QTableWidget>

#include <algorithm>
#include <mutex>
#include <vector>

// A trade push can change what may still be bought or sold, so the maxima are asked again as well.
// SlotAllOrderUpdate, the answer to an order query, only refills the tables.
void EntrustWidget::SlotTradePush()
{
    refillTables();
    refreshMaxQuantities();
}

void EntrustWidget::refreshMaxQuantities()
{
    if (zdsxkwtsl != 1)
        return;
    size_t pending = 0;
    {
        // The lock must end with this block: requestMaxQuantity takes the same std::mutex, and
        // locking it twice on one thread would deadlock.
        std::lock_guard<std::mutex> lock(agwOrderMutex);
        // Adds the queries registered with the engine to those announced but not yet registered.
        // The clamp keeps a negative counter from turning into a huge unsigned number.
        pending = worker->maxQtyRequests.size() + size_t(std::max(0, worker->queriesOnTheWay));
    }
    // Unanswered queries pile up when the counter is slow; stop adding to them.
    if (pending <= 10) {
        // The limit is tested once for both columns, so with 10 pending the total can reach 12.
        // labelsOnly is true, which leaves the typed quantities and a waiting Return alone.
        requestMaxQuantity(0, false, true);
        requestMaxQuantity(1, false, true);
    }
}

void EntrustWidget::SlotAllOrderUpdate()
{
    refillTables();
}

void EntrustWidget::refillTables()
{
    std::vector<AgwOrderRow> open;
    std::vector<AgwOrderRow> done;
    EntrustOrderTables::takeNewest(*worker, open, done);
    // For an account without locks, value() returns an empty set and adds no entry to
    // lockedOrders.
    tables.fill(open, done, lockedOrders.value(ui.comboBox_fundAccountId->currentText()),
        [this](const AgwOrderRow &row, int64_t quantity) {
            // Quantities are converted by the row's own security, which need not be the one chosen
            // in the panel.
            return QString::number(
                toDisplayQuantity(row.securityCode + QLatin1Char('.') + QString::number(row.marketCode), quantity));
        });
}

void EntrustWidget::focusPriceForSide(const QString &sideText)
{
    // The match is on the displayed text, so these strings must equal what the table shows.
    // Whatever is not listed leads to the sell price.
    const bool buy = sideText == QStringLiteral("买入") || sideText == QStringLiteral("融资买入")
        || sideText == QStringLiteral("买券还券");
    (buy ? ui.lineEdit_wtjg : ui.lineEdit_wtjg2)->setFocus(Qt::OtherFocusReason);
}

void EntrustWidget::cancelOrderAtRow(int row)
{
    using Tables = EntrustOrderTables;
    QTableWidget *t = ui.tableWidget_entrust;
    if (row < 0 || row >= t->rowCount() || !t->item(row, Tables::OpenNumber))
        return;
    const QString number = t->item(row, Tables::OpenNumber)->text();
    // The market is read back from the cell's text: Shanghai gives 101, any other text 102.
    const int market = t->item(row, Tables::OpenMarket)->text() == QStringLiteral("上海") ? 101 : 102;
    // Comes before the lock test, so the focus moves to the price field even when the cancel is
    // refused.
    focusPriceForSide(t->item(row, Tables::OpenSide)->text());
    // A locked row carries the mark inside its number cell, so this test also keeps a marked text
    // from going out as an order number.
    if (number.contains(Tables::lockMark()))
        return refuse(QStringLiteral("最新委托已锁定，不支持撤单！"));
    emit sig_cancelOrder(market, number);
}

void EntrustWidget::cancelAllOrders()
{
    const QSet<QString> locked = lockedOrders.value(ui.comboBox_fundAccountId->currentText());
    emit sig_cancelAllOrder(QVariant::fromValue(locked), cancelLock);
    // After the request the focus follows the side of the last row; with an empty table it stays
    // where it is.
    QTableWidget *t = ui.tableWidget_entrust;
    if (t->rowCount() > 0 && t->item(t->rowCount() - 1, EntrustOrderTables::OpenSide))
        focusPriceForSide(t->item(t->rowCount() - 1, EntrustOrderTables::OpenSide)->text());
}

void EntrustWidget::setRowsLocked(const QList<int> &rows, bool lock)
{
    setOrdersLocked(tables.numbersAt(rows), lock);
}

void EntrustWidget::setOrdersLocked(const QStringList &numbers, bool lock)
{
    // Locks are kept per fund account. Here operator[] creates the set on first use, unlike the
    // value() calls that only read.
    QSet<QString> &locked = lockedOrders[ui.comboBox_fundAccountId->currentText()];
    for (const QString &number : numbers) {
        if (lock)
            locked.insert(number);
        else
            locked.remove(number);
    }
    // Marks the rows already on screen; the set above is what keeps the lock through the next
    // refillTables.
    tables.markLocked(numbers, lock);
}

void EntrustWidget::openOrderTableMenu(const QPoint &viewportPos)
{
    QTableWidget *t = ui.tableWidget_entrust;
    const QModelIndex index = t->indexAt(viewportPos);
    if (!index.isValid())
        return;
    // A right click inside the selection keeps it, so several orders can be handled at once; a
    // click outside moves to the clicked row first.
    if (!t->selectionModel()->isSelected(index))
        t->setCurrentIndex(index);

    // What the menu acts on is read now: a rebuild while it is open must not move the action to other orders.
    const EntrustOrderTables::Selection selection = tables.selectedOpenOrders();
    // A selection that mixes locked and unlocked orders gets no menu.
    if (selection.numbers.isEmpty() || (!selection.locked.empty() && !selection.unlocked.empty()))
        return;

    tableMenu->clear();
    tableMenu->setObjectName(QStringLiteral("T0CancelAction"));
    QAction *cancel = tableMenu->addAction(QStringLiteral("   撤单"));
    QAction *lock = tableMenu->addAction(QStringLiteral("   锁定"));
    QAction *unlock = tableMenu->addAction(QStringLiteral("   解锁"));
    const bool lockedSelection = !selection.locked.empty();
    cancel->setEnabled(!lockedSelection);
    lock->setEnabled(!lockedSelection);
    unlock->setEnabled(lockedSelection);

    // exec runs an event loop of its own, in which refills and focus changes go on. The flag tells
    // trackFocus to leave the table's current cell alone meanwhile.
    menuClosed = false;
    QAction *chosen = tableMenu->exec(t->viewport()->mapToGlobal(viewportPos));
    menuClosed = true;
    // Closing the menu without a choice gives null, which matches none of the three actions.
    if (chosen == cancel) {
        for (const auto &order : selection.unlocked)
            emit sig_cancelOrder(order.first, order.second);
        ui.lineEdit_zqdm->setFocus(Qt::OtherFocusReason);
    } else if (chosen == lock) {
        setOrdersLocked(selection.numbers, true);
    } else if (chosen == unlock) {
        setOrdersLocked(selection.numbers, false);
    }
}
