/*
 * Places one planned buy over several accounts on a trading desk by working its widgets as a
 * trader would, and checks on the way that the desk shows what was typed. A timer calls step(),
 * which does at most one stage per tick and moves on only when the widgets show the stage's result
 * or its waiting time is up. From the confirmation on, gateway answers and order updates fill the
 * counters and maps that the waiting stage reads. Milestones of failed steps go through
 * RunOutcome::report, the others straight to report. Each way out passes through finish(), which
 * announces the end once.
 */
#include "MultiacctdeskDriver.h"

#include "DeskAutomation.h"
#include "DriverEndpoint.h"
#include "RunOutcome.h"

#include <MessageIdentifiers.h>
#include <VexBusinessData.h>

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>

namespace {

const QString kEndpointId = QStringLiteral("multiacctdeskDriver");
// Time between two typings of the code while the price field stays empty; with a poll of 100 ms
// that is every 20th tick.
constexpr int kRetypeMs = 2000;
// Added to the normal wait, for the overview to follow once the orders are answered: with a wait
// of 20000 ms, checkOverview() gives up 25000 ms after the confirmation.
constexpr int kOverviewWaitMs = 5000;
// Columns of the split table, the confirmation and the account overview, as a trader reads them.
constexpr int kSplitAccount = 2; // 产品名称: the product, with the account as its tool tip
constexpr int kSplitAllocated = 4;
constexpr int kConfirmAccount = 1;
constexpr int kConfirmCode = 2;
constexpr int kConfirmQty = 6;
constexpr int kConfirmPrice = 7;
constexpr int kOverviewAccount = 0;
constexpr int kOverviewAvailable = 5;

QString cell(const QAbstractItemModel *model, int row, int column)
{
    return model->index(row, column).data().toString().remove(QLatin1Char(' '));
}

} // namespace

MultiacctdeskDriver::MultiacctdeskDriver(QWidget *desk, const Plan &plan, Report report, QObject *parent)
    : QObject(parent)
    , desk(desk)
    , plan(plan)
    , report(std::move(report))
    , timer(new QTimer(this))
    , endpoint(std::make_unique<DriverEndpoint>(
          kEndpointId, QStringList { MSG_OMS_ENTRUST_REPLY }, QStringList { EVT_OMS_ENTRUST_UPDATED }))
{
    // The timer only gets its interval and starts in start(), so nothing is typed before that
    // call.
    connect(timer, &QTimer::timeout, this, &MultiacctdeskDriver::step);
    // Queued, so that an answer arriving while step() is still inside a click or key event is
    // handled later from the event loop and not in the middle of a stage.
    connect(
        endpoint.get(), &DriverEndpoint::messageArrived, this,
        [this](const QString &, const QVariantMap &reply) { onOrderReply(reply); }, Qt::QueuedConnection);
    connect(
        endpoint.get(), &DriverEndpoint::eventArrived, this,
        [this](const QString &, const QVariantMap &update) { onOrderUpdate(update); }, Qt::QueuedConnection);
}

// Defined in this file because deleting the endpoint needs the complete DriverEndpoint type, which
// is included here.
MultiacctdeskDriver::~MultiacctdeskDriver() = default;

void MultiacctdeskDriver::start(int pollMs, int longestWaitMs)
{
    waitMs = longestWaitMs;
    timer->start(pollMs);
}

// Looked up at each call and not kept, so a panel that does not exist yet gives null and the
// caller tries again on a later tick.
QWidget *MultiacctdeskDriver::buyPanel() const
{
    return desk ? desk->findChild<QWidget *>(QStringLiteral("page_buy")) : nullptr;
}

// Searches inside the buy panel only, so a field of the same name elsewhere on the desk is not
// typed into. Null when either the panel or the field is missing.
QLineEdit *MultiacctdeskDriver::field(const char *name) const
{
    QWidget *panel = buyPanel();
    return panel ? panel->findChild<QLineEdit *>(QString::fromLatin1(name)) : nullptr;
}

// "ACCOUNT:ALLOCATED" per row of the buy panel's split table, ticked rows only when asked.
QStringList MultiacctdeskDriver::splitRows(bool tickedOnly) const
{
    QStringList rows;
    QWidget *panel = buyPanel();
    auto *table = panel ? panel->findChild<QTableWidget *>(QStringLiteral("tableWidget_splitOrder")) : nullptr;
    if (!table)
        return rows;
    for (int row = 0; row < table->rowCount(); ++row) {
        QCheckBox *box = table->cellWidget(row, 0) ? table->cellWidget(row, 0)->findChild<QCheckBox *>() : nullptr;
        if (tickedOnly && !(box && box->isChecked()))
            continue;
        QTableWidgetItem *product = table->item(row, kSplitAccount);
        QTableWidgetItem *allocated = table->item(row, kSplitAllocated);
        const QString account = product ? product->toolTip() : QString();
        // The account comes from the tool tip, since the cell text is the product. With no
        // allocated item the part after the colon is empty, which toLongLong() later reads as 0.
        rows << account + QLatin1Char(':') + (allocated ? allocated->text().remove(QLatin1Char(' ')) : QString());
    }
    return rows;
}

// The available funds as displayed text, from the first row of that account. An empty result means
// the overview is not there or does not list the account yet, which the Tick stage takes as a
// reason to wait.
QString MultiacctdeskDriver::overviewFunds(const QString &account) const
{
    auto *view = desk ? desk->findChild<QAbstractItemView *>(QStringLiteral("mulTransactionTableView")) : nullptr;
    QAbstractItemModel *model = view ? view->model() : nullptr;
    if (!model)
        return QString();
    for (int row = 0; row < model->rowCount(); ++row)
        if (cell(model, row, kOverviewAccount) == account)
            return cell(model, row, kOverviewAvailable);
    return QString();
}

// Exactly the split of the typed total: one row per allocated account, the typed security, at the price on screen.
bool MultiacctdeskDriver::confirmationIsTyped(QWidget *confirmation, QString *shown) const
{
    auto *view = confirmation->findChild<QAbstractItemView *>(QStringLiteral("confirmTableView"));
    QAbstractItemModel *model = view ? view->model() : nullptr;
    if (!model)
        return false;
    QLineEdit *price = field("lineEdit_price");
    const double shownPrice = price ? price->text().toDouble() : 0;
    QStringList expected;
    // Ticked accounts that got nothing are left out, as the confirmation is expected to have no
    // row for them: "A:300", "B:200", "C:0" leaves the first two.
    for (const QString &row : splitRows(true))
        if (row.section(QLatin1Char(':'), 1).toLongLong() > 0)
            expected << row;
    QStringList listed;
    double total = 0;
    // Starts false for an empty list, so a confirmation without rows is never accepted.
    bool ours = model->rowCount() > 0;
    for (int row = 0; row < model->rowCount(); ++row) {
        const double qty = cell(model, row, kConfirmQty).toDouble();
        total += qty;
        // Written without decimals in the form splitRows() uses, because the two lists are
        // compared as text and in order: 300.00 becomes "A:300".
        listed << cell(model, row, kConfirmAccount) + QLatin1Char(':') + QString::number(qty, 'f', 0);
        ours = ours && cell(model, row, kConfirmCode) == plan.security
            && qFuzzyCompare(cell(model, row, kConfirmPrice).toDouble(), shownPrice)
            && (plan.price.isEmpty() || qFuzzyCompare(shownPrice, plan.price.toDouble()));
    }
    // Both checks are needed: the lists show that each account has its share, the total that the
    // shares add up to the planned quantity, e.g. 300 + 200 for 500.
    ours = ours && listed == expected && qFuzzyCompare(total, double(plan.quantity));
    *shown = QStringLiteral("%1 x %2@%3").arg(model->rowCount()).arg(listed.join(QLatin1Char(','))).arg(shownPrice);
    return ours;
}

// Stages that wait return without changing `stage` and are run again on the next tick, so whatever
// they do before returning must bear repeating.
void MultiacctdeskDriver::step()
{
    // Waiting is counted in timer intervals, not clock time. Each change of stage that starts a
    // new wait sets it back to 0, so every stage has the full waiting time.
    waitedMs += timer->interval();
    // Without the desk there is nothing left to drive: the run settles with no milestone.
    if (!desk) {
        finish();
        return;
    }
    switch (stage) {
    case Stage::TypeSecurity: {
        QLineEdit *code = field("lineEdit_securityId");
        // A field that exists but is hidden counts as not there yet, as a trader could not type
        // into it.
        if (!code || !code->isVisible()) {
            if (waitedMs >= waitMs) {
                RunOutcome::report(report, "multi-desk-not-found", QString());
                finish();
            }
            return;
        }
        desk->window()->activateWindow();
        // A widget has focus only in the active window, and activateWindow() is merely a request
        // to the window system, so Qt is told directly as well.
        QApplication::setActiveWindow(desk->window());
        typeInto(code, plan.security, true);
        stage = Stage::WaitQuote;
        waitedMs = typedMs = 0;
        return;
    }
    case Stage::WaitQuote: {
        QLineEdit *code = field("lineEdit_securityId");
        QLineEdit *price = field("lineEdit_price");
        if (!code || !price) {
            finish();
            return;
        }
        typedMs += timer->interval();
        // The panel shows a price (0 before the first snapshot) once it took the code; the look-up may still be
        // loading right after login, so the code is typed again, as a trader would.
        if (price->text().isEmpty()) {
            // Retyping stops at the time limit, and the next branch then reports the missing
            // quote.
            if (typedMs >= kRetypeMs && waitedMs < waitMs) {
                typeInto(code, plan.security, true);
                typedMs = 0;
            } else if (waitedMs >= waitMs) {
                RunOutcome::report(report, "multi-no-quote", QString());
                finish();
            }
            return;
        }
        // The code was taken but no price has come, so this only waits; typing the code again is
        // for an empty field.
        if (!(price->text().toDouble() > 0)) {
            if (waitedMs >= waitMs) {
                RunOutcome::report(report, "multi-no-quote", QString());
                finish();
            }
            return;
        }
        report("multi-security", plan.security);
        report("multi-quote", price->text());
        // A plan without a quantity only looks at the quote and ends here, before any account is
        // ticked.
        if (plan.quantity <= 0) {
            finish();
            return;
        }
        stage = Stage::Tick;
        waitedMs = 0;
        return;
    }
    case Stage::Tick: {
        QWidget *panel = buyPanel();
        auto *none = panel ? panel->findChild<QPushButton *>(QStringLiteral("pushButton_unselectAll")) : nullptr;
        auto *table = panel ? panel->findChild<QTableWidget *>(QStringLiteral("tableWidget_splitOrder")) : nullptr;
        // The split table fills after the code was taken; fewer rows than planned accounts means
        // it is not ready.
        if (!none || !table || table->rowCount() < plan.accounts) {
            if (waitedMs >= waitMs) {
                RunOutcome::report(
                    report, "multi-not-split", QStringLiteral("accounts %1").arg(table ? table->rowCount() : 0));
                finish();
            }
            return;
        }
        // click() toggles a box, so the ticks must be cleared first. It also makes the stage
        // repeatable: a tick that returns below to wait for the overview starts again from no
        // ticked accounts.
        none->click();
        for (int row = 0; row < plan.accounts; ++row) {
            QCheckBox *box = table->cellWidget(row, 0) ? table->cellWidget(row, 0)->findChild<QCheckBox *>() : nullptr;
            if (box)
                box->click();
        }
        // Read back from the table and not assumed from the plan: later stages compare their
        // counts with the accounts really ticked.
        accounts.clear();
        for (const QString &row : splitRows(true))
            accounts << row.section(QLatin1Char(':'), 0, 0);
        // The overview's figures before the order, once it shows them, to see them follow the fills.
        for (const QString &account : qAsConst(accounts)) {
            // Must be taken before the order is sent, as checkOverview() compares against it. Once
            // the waiting time is up the run goes on even if a figure is still empty.
            fundsBefore[account] = overviewFunds(account);
            if (fundsBefore[account].isEmpty() && waitedMs < waitMs)
                return;
        }
        stage = Stage::TypeQuantity;
        waitedMs = 0;
        return;
    }
    case Stage::TypeQuantity: {
        QLineEdit *price = field("lineEdit_price");
        QLineEdit *quantity = field("lineEdit_orderQty");
        if (!price || !quantity) {
            finish();
            return;
        }
        // Without a planned price the one the panel filled from the quote stays in the field.
        if (!plan.price.isEmpty()) {
            typeInto(price, plan.price, false);
            // Typed characters alone do not emit editingFinished, so it is raised here for the
            // panel to take the price before the quantity is typed.
            QMetaObject::invokeMethod(price, "editingFinished");
        }
        typeInto(quantity, QString::number(plan.quantity), false);
        stage = Stage::WaitSplit;
        waitedMs = 0;
        return;
    }
    case Stage::WaitSplit: {
        // The split of the typed total over the ticked accounts, each capped by its maximum: Return only once
        // every typed share found an account, so that nothing else is confirmed.
        QLineEdit *quantity = field("lineEdit_orderQty");
        const QStringList rows = splitRows(true);
        qint64 allocated = 0;
        for (const QString &row : rows)
            allocated += row.section(QLatin1Char(':'), 1).toLongLong();
        // For 500 over two accounts, "A:300" and "B:200" pass, while "A:300" and "B:100" keep
        // waiting. The row count also has to match, so that a tick changed since the Tick stage
        // stops the order.
        if (!quantity || quantity->text().remove(QLatin1Char(' ')) != QString::number(plan.quantity)
            || allocated != plan.quantity || rows.size() != accounts.size()) {
            if (waitedMs >= waitMs) {
                RunOutcome::report(report, "multi-not-split", rows.join(QLatin1Char(',')));
                finish();
            }
            return;
        }
        report("multi-split", rows.join(QLatin1Char(',')));
        // Return is meant for the quantity field, so focus is restored if it moved while the split
        // was computed.
        if (!quantity->hasFocus()) {
            desk->window()->activateWindow();
            QApplication::setActiveWindow(desk->window());
            quantity->setFocus(Qt::OtherFocusReason);
        }
        // Set before the key is sent, because sendEvent() returns only after the handlers ran. If
        // they open a dialog with its own event loop, the timer keeps calling step() inside it,
        // and that call must already look for the confirmation and not press Return again.
        stage = Stage::WaitConfirmation;
        waitedMs = 0;
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(quantity, &enter);
        return;
    }
    case Stage::WaitConfirmation: {
        QWidget *panel = buyPanel();
        QWidget *confirmation = panel ? panel->findChild<QWidget *>(QStringLiteral("OrderMessageWidget")) : nullptr;
        if (!confirmation || !confirmation->isVisible()) {
            if (waitedMs >= waitMs) {
                RunOutcome::report(report, "order-not-typed", QString());
                finish();
            }
            return;
        }
        QString shown;
        const bool ours = confirmationIsTyped(confirmation, &shown);
        if (ours)
            report("order-confirmed", shown);
        else
            RunOutcome::report(report, "order-confirmation-refused", shown);
        // Moved on first: whatever the answer starts, this step never confirms again.
        stage = ours ? Stage::WaitOrders : Stage::Done;
        // Reset before the click as well, so the wait for the orders starts from 0 even if the
        // click runs an event loop.
        waitedMs = 0;
        QWidget *dialog = confirmation->window();
        if (ours) {
            // If the button is not found nothing is sent, and the run ends in the next stage as
            // order-no-reply.
            if (auto *commit = dialog->findChild<QPushButton *>(QStringLiteral("btnCommon1")))
                commit->click();
        } else {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(dialog, &escape);
            finish();
        }
        return;
    }
    // An order is counted once: onOrderUpdate() takes it out of `resting` when it adds it to
    // `finals`. With three accounts, one refused, one filled and one resting give 2 + 1.
    case Stage::WaitOrders:
        // Every order ended, or taken and working at the market: what was asked is done.
        if (finals + resting.size() >= accounts.size()) {
            // The stage stays WaitOrders, so this is called on each tick until the overview
            // followed or the extra time is over.
            checkOverview();
            return;
        }
        if (waitedMs >= waitMs) {
            // Tells missing answers from orders that were answered but neither ended nor were told
            // resting; for the latter the entrust numbers still open are listed.
            if (replies < accounts.size())
                RunOutcome::report(
                    report, "order-no-reply", QStringLiteral("%1 of %2").arg(replies).arg(accounts.size()));
            else
                RunOutcome::report(report, "order-not-final", QStringList(entrustNos.keys()).join(QLatin1Char(' ')));
            finish();
        }
        return;
    case Stage::Done:
        return;
    }
}

// Counts accounts whose available funds differ, as text, from the figure before the order. An
// overview that follows only in part is no failure: with two of three accounts changed when time
// is up, it reports 2 and the run still settles.
void MultiacctdeskDriver::checkOverview()
{
    int moved = 0;
    for (const QString &account : qAsConst(accounts))
        if (overviewFunds(account) != fundsBefore.value(account))
            ++moved;
    if (moved < accounts.size() && waitedMs < waitMs + kOverviewWaitMs)
        return;
    report("overview-followed", QString::number(moved));
    // The fills on the screen, as a trader looks them up: the executions tab of the account information.
    if (auto *tabs = desk->findChild<QTabWidget *>(QStringLiteral("OptTabWidget"))) {
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == QStringLiteral("成交"))
                tabs->setCurrentIndex(i);
    }
    finish();
}

void MultiacctdeskDriver::onOrderReply(const QVariantMap &reply)
{
    // Other orders may pass through the same endpoint, so only answers for the planned security
    // and a ticked account count, and only after the confirmation.
    if (stage != Stage::WaitOrders || reply.value(KEY_SECURITY_CODE).toString() != plan.security
        || !accounts.contains(reply.value(KEY_FUND_ACCOUNT).toString()))
        return;
    const int code = reply.value(KEY_ERROR_CODE).toInt();
    if (code != 0) {
        ++replies;
        RunOutcome::report(
            report, "order-refused", QStringLiteral("%1 %2").arg(code).arg(reply.value(KEY_ERROR_MESSAGE).toString()));
        // A refused order gets no later update, so it counts as answered and as ended at once.
        ++finals;
        return;
    }
    const QString entrustNo = reply.value(KEY_ENTRUST_NO).toString();
    // A repeated answer for an order still open must not be counted twice, or the stage could end
    // before the other accounts answered.
    if (entrustNos.contains(entrustNo))
        return;
    ++replies;
    entrustNos.insert(entrustNo, reply.value(KEY_FUND_ACCOUNT).toString());
    report("order-sent", entrustNo);
    // A fill may have been announced before the reply came through.
    onOrderUpdate(reply);
    // The call above removes an order that is already final, and then no resting check is needed.
    // The timer is tied to this object, so it does not fire after the driver is destroyed.
    if (entrustNos.contains(entrustNo))
        QTimer::singleShot(DeskAutomation::kRestingMs, this, [this, entrustNo] { tellResting(entrustNo); });
}

// Runs once per order, a fixed time after its answer. An order that ended meanwhile is no longer
// in `entrustNos` and is skipped.
void MultiacctdeskDriver::tellResting(const QString &entrustNo)
{
    if (stage != Stage::WaitOrders || !entrustNos.contains(entrustNo) || resting.contains(entrustNo))
        return;
    // Counted as resting only when the helper confirms it; otherwise the order stays open and the
    // stage waits for a final state or the time limit.
    if (DeskAutomation::reportResting(report, entrustNos.value(entrustNo), entrustNo, false))
        resting.insert(entrustNo);
}

void MultiacctdeskDriver::onOrderUpdate(const QVariantMap &update)
{
    const QString entrustNo = update.value(KEY_ENTRUST_NO).toString();
    // One told resting is still followed once the run settled: a final state after it is reported too.
    if (!entrustNos.contains(entrustNo) || (stage != Stage::WaitOrders && !resting.contains(entrustNo)))
        return;
    const int status = update.value(KEY_ORDER_STATUS).toInt();
    // Intermediate states are passed over, and the order stays in the map for the next update.
    if (!DeskAutomation::isFinalStatus(status))
        return;
    // Taking the number out makes the final state count once: a second update for the same order
    // fails the check above.
    const QString fundAccount = entrustNos.take(entrustNo);
    resting.remove(entrustNo);
    ++finals;
    DeskAutomation::reportFinal(report, fundAccount, entrustNo, status, false);
}

// Sends real key events instead of setText(), so the field's validators and textEdited handlers
// run as for a person typing. The text must be digits and points only, since the key code is
// computed from the digit: "7.25" gives Key_7, Key_Period, Key_2, Key_5.
void MultiacctdeskDriver::typeInto(QLineEdit *target, const QString &text, bool thenReturn)
{
    target->setFocus(Qt::OtherFocusReason);
    // With the old content selected the first key replaces it, which also makes typing the same
    // code again work.
    target->selectAll();
    for (const QChar c : text) {
        const int key = c == QLatin1Char('.') ? Qt::Key_Period : Qt::Key_0 + c.digitValue();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(target, &release);
    }
    if (!thenReturn)
        return;
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
}

// May be called more than once, but settled() is emitted only the first time. The endpoint stays
// connected, so a resting order that ends later is still reported.
void MultiacctdeskDriver::finish()
{
    timer->stop();
    stage = Stage::Done;
    if (settledOnce)
        return;
    settledOnce = true;
    emit settled();
}
