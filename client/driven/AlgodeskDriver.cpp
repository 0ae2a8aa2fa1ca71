/*
 * Places one algo basket order by working the desk's own widgets, then follows the resulting tasks
 * until they end. A timer drives a chain of stages: find the panel and account, choose the basket,
 * fill the form, type the times, check the confirmation, follow the tasks. Replies and pushes from
 * the endpoint matter in the last stage, where the task data itself is read from the business
 * store. The rows read before the order are kept and compared with the confirmation, and their
 * number tells how many replies to expect. Each way out goes through finish(), which emits settled
 * once.
 */
#include "AlgodeskDriver.h"

#include "DeskAutomation.h"
#include "DriverEndpoint.h"
#include "RunOutcome.h"

#include <MessageIdentifiers.h>
#include <VexBusinessData.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTimeEdit>
#include <QTimer>

namespace {

const QString kEndpointId = QStringLiteral("algodeskDriver");
const QString kTimeFormat = QStringLiteral("hh:mm:ss");
// Columns of the rows editor and of the confirmation, as the desk lays them out.
constexpr int kRowCode = 2;
constexpr int kRowQuantity = 4;
constexpr int kConfirmAccount = 1;
constexpr int kConfirmCode = 2;
constexpr int kConfirmQuantity = 6;
// The task table's column of the task number.
constexpr int kTaskNo = 3;

// Goes through the model's display text, so the checks below compare what the desk shows, not the
// records behind it.
QString cell(const QAbstractItemModel *model, int row, int column)
{
    return model->data(model->index(row, column)).toString().trimmed();
}

// For whole quantities: "1,200" becomes "1200", but a decimal point would vanish as well, turning
// "12.50" into "1250".
QString digits(const QString &text)
{
    QString out = text;
    return out.remove(QRegularExpression(QStringLiteral("[^0-9]")));
}

// With any other status a task stays open and keeps the run in Follow until its time limit.
bool isFinalTask(int status)
{
    return status == 8 || status == 9 || status == 14 || status == 18;
}

} // namespace

// Has three outcomes: a plan; nothing with an empty error, when no basket was asked for; nothing
// with a text in error, when a value is bad. The caller must pass a valid error pointer.
std::optional<AlgodeskDriver::Plan> AlgodeskDriver::planFrom(const QStringList &arguments, QString *error)
{
    bool hasPercent = false, hasMinutes = false, hasAccount = false;
    Plan plan;
    const QString percent = DeskAutomation::optionValue(arguments, QStringLiteral("--place-algo-basket"), &hasPercent);
    const QString minutes = DeskAutomation::optionValue(arguments, QStringLiteral("--algo-minutes"), &hasMinutes);
    plan.account = DeskAutomation::optionValue(arguments, QStringLiteral("--algo-account"), &hasAccount);
    error->clear();
    if (!hasPercent)
        return std::nullopt;
    // Rules out signs, blanks and leading zeros, and its three digits keep toInt far from
    // overflow. The upper limit is checked apart: "100" passes, "101" matches the pattern but is
    // over the limit, "007" does not match.
    const QRegularExpression whole(QStringLiteral("^[1-9][0-9]{0,2}$"));
    if (!whole.match(percent).hasMatch() || percent.toInt() > 100) {
        *error = QStringLiteral("the basket share is a whole percentage from 1 to 100");
        return std::nullopt;
    }
    plan.percent = percent.toInt();
    // Without the option the plan keeps its default number of minutes.
    if (hasMinutes) {
        if (!whole.match(minutes).hasMatch() || minutes.toInt() > 240) {
            *error = QStringLiteral("the algo window is a whole number of minutes from 1 to 240");
            return std::nullopt;
        }
        plan.minutes = minutes.toInt();
    }
    // An option given with an empty value is refused here; without the option the check is skipped
    // and stepDesk picks an account if the field is empty.
    if (hasAccount && !QRegularExpression(QStringLiteral("^[0-9A-Za-z]{1,32}$")).match(plan.account).hasMatch()) {
        *error = QStringLiteral("a fund account is up to 32 letters and digits");
        return std::nullopt;
    }
    return plan;
}

AlgodeskDriver::AlgodeskDriver(QWidget *window, const Plan &plan, Report report, QObject *parent)
    : QObject(parent)
    , window(window)
    , plan(plan)
    , report(std::move(report))
    , endpoint(std::make_unique<DriverEndpoint>(
          kEndpointId, QStringList { MSG_ALGO_TASK_REPLY }, QStringList { EVT_ALGO_TASK_UPDATED }))
{
    // Queued, so the handlers run from the event loop after the endpoint's emit has returned;
    // finish() and whatever settled sets off do not run in the middle of a delivery.
    connect(
        endpoint.get(), &DriverEndpoint::messageArrived, this,
        [this](const QString &, const QVariantMap &reply) { onTaskReply(reply); }, Qt::QueuedConnection);
    connect(
        endpoint.get(), &DriverEndpoint::eventArrived, this,
        [this](const QString &, const QVariantMap &update) { onTaskUpdate(update); }, Qt::QueuedConnection);
}

// Defined here because unique_ptr needs the complete DriverEndpoint to delete it.
AlgodeskDriver::~AlgodeskDriver() = default;

// Both values are milliseconds. To be called once, since each call adds a timer; the timer goes on
// after the run has ended, and step() then returns at once.
void AlgodeskDriver::start(int poll, int wait)
{
    pollMs = poll;
    waitMs = wait;
    auto *timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &AlgodeskDriver::step);
    timer->start(pollMs);
}

void AlgodeskDriver::fail(const char *milestone, const QString &detail)
{
    RunOutcome::report(report, milestone, detail);
    finish();
}

void AlgodeskDriver::finish()
{
    // Several paths can reach the end of the same run: checkTask may finish it while onTaskReply,
    // which called it, is about to test the same condition. The guard keeps settled to one
    // emission.
    if (stage == Stage::Done)
        return;
    // Set before the signal goes out, so that a call coming back in from a receiver stops at the
    // guard above.
    stage = Stage::Done;
    showOwnTasks();
    emit settled();
}

// A box of the desk (a warning, a question) waits in an event loop of its own; this timer still runs there. It is
// answered with its right-hand button ("cancel"), or its only one, so that nothing is done that was not planned.
void AlgodeskDriver::answerBoxes()
{
    QWidget *modal = QApplication::activeModalWidget();
    // Other modal windows are left alone, the order confirmation among them unless it bears this
    // name; that one is for stepConfirm to answer.
    if (!modal || modal->objectName() != QLatin1String("HVMessageBox"))
        return;
    auto *text = modal->findChild<QLabel *>(QStringLiteral("contentLabel"));
    report("algo-box", text ? text->text() : QString());
    QPushButton *button = modal->findChild<QPushButton *>(QStringLiteral("btnRight"));
    if (!button || !button->isVisible())
        button = modal->findChild<QPushButton *>(QStringLiteral("btnLeft"));
    // Posted rather than clicked here, so the box closes after this step has returned. With the
    // button as context the click is dropped if the button is destroyed first.
    if (button)
        QTimer::singleShot(0, button, &QPushButton::click);
}

void AlgodeskDriver::step()
{
    if (stage == Stage::Done || !window)
        return;
    // Counts ticks, not clock time, and goes back to 0 with each advance, so waitMs limits a
    // single step and not the whole run. With a poll of 500 and a wait of 10000, twenty idle ticks
    // reach 10000, which is not yet over; the twenty-first fails.
    waited += pollMs;
    answerBoxes();
    switch (stage) {
    case Stage::FindDesk:
    case Stage::ChooseBasket:
        if (stepDesk())
            waited = 0;
        else if (waited > waitMs)
            fail(stage == Stage::FindDesk ? "algo-desk-not-found" : "algo-desk-not-ready", missing);
        return;
    case Stage::WaitRows:
    case Stage::Order:
        if (stepRows())
            waited = 0;
        else if (waited > waitMs)
            fail("algo-desk-not-ready", missing);
        return;
    case Stage::Confirm:
        // Gives no result: when it leaves Confirm it sets the stage and resets waited itself, so
        // the check below concerns a confirmation that has not come up yet.
        stepConfirm();
        if (stage == Stage::Confirm && waited > waitMs)
            fail("algo-desk-not-ready", QStringLiteral("confirmation"));
        return;
    case Stage::Follow:
        // Reads the store on each tick as well as on pushes, so a task whose push was missed still
        // moves the run on.
        for (const QString &taskNo : qAsConst(tasks))
            checkTask(taskNo);
        showOwnTasks();
        // Each reply resets waited, so waitMs is the longest gap allowed between replies. After
        // the last one the count runs towards the window's end: for 5 minutes the limit is 300000
        // + 60000 = 360000 ms.
        if (answered < built.size() && waited > waitMs)
            fail("algo-no-reply");
        // The tasks end with their window at the latest; a minute more for the last pushes.
        else if (waited > plan.minutes * 60000 + 60000)
            fail("algo-tasks-not-final");
        return;
    case Stage::Done:
        return;
    }
}

// Returns true when a stage was completed, which restarts the wait. Account and basket are set on
// separate ticks, so the event loop runs between the two and the panel can react to the account.
bool AlgodeskDriver::stepDesk()
{
    if (!panel) {
        panel = window->findChild<QWidget *>(QStringLiteral("InstanceTradeWidget"));
        if (!panel || !panel->isVisible())
            return false;
    }
    auto *accounts = panel->findChild<QComboBox *>(QStringLiteral("comboBox_zijinzhanghao"));
    auto *baskets = panel->findChild<QComboBox *>(QStringLiteral("comboBox_xuanzezuhe"));
    if (!accounts || !baskets)
        return false;
    VexBusinessData *store = VexBusinessData::GetInstance();
    if (stage == Stage::FindDesk) {
        // Only an account that is logged in: the panel warns about any other.
        if (plan.account.isEmpty()) {
            // Takes the first listed account of type 0 and keeps it in the plan, because the
            // confirmation, the replies and the store queries are compared with it later. Further
            // ticks wait for this account's login instead of trying another.
            for (int i = 0; i < accounts->count() && plan.account.isEmpty(); ++i) {
                if (int(store->GetFundAccountType(accounts->itemText(i))) == 0)
                    plan.account = accounts->itemText(i);
            }
        }
        const int index = accounts->findText(plan.account);
        if (index < 0 || !store->GetFundAccountById(plan.account).loginStatus)
            return false;
        accounts->setCurrentIndex(index);
        report("algo-desk-ready", plan.account);
        stage = Stage::ChooseBasket;
        return true;
    }
    const int basket = baskets->findText(plan.basket);
    if (basket < 0) {
        // Remembered for the report in case the wait runs out.
        missing = QStringLiteral("basket ") + plan.basket;
        return false;
    }
    baskets->setCurrentIndex(basket);
    stage = Stage::WaitRows;
    return true;
}

// Serves two stages. WaitRows fills the form once; Order then takes a tick for each of four typing
// steps, reads the rows the panel built and posts the click on the order button. The table and the
// algorithms are looked for again on each tick, as either may still be empty.
bool AlgodeskDriver::stepRows()
{
    auto *table = window->findChild<QTableView *>(QStringLiteral("tableView_operator"));
    auto *algos = panel ? panel->findChild<QComboBox *>(QStringLiteral("comboBox_algoName")) : nullptr;
    if (!table || !table->model() || table->model()->rowCount() == 0) {
        missing = QStringLiteral("rows");
        return false;
    }
    if (!algos || algos->count() == 0) {
        missing = QStringLiteral("algorithms");
        return false;
    }
    const QAbstractItemModel *rows = table->model();
    if (stage == Stage::WaitRows) {
        auto *sides = panel->findChild<QComboBox *>(QStringLiteral("comboBox_weituofangxiang"));
        auto *volume = panel->findChild<QComboBox *>(QStringLiteral("comboBox_jiaoyizongliang"));
        auto *share = panel->findChild<QLineEdit *>(QStringLiteral("lineEdit_shuliang"));
        auto *begin = panel->findChild<QTimeEdit *>(QStringLiteral("timeEdit_beginTime"));
        auto *end = panel->findChild<QTimeEdit *>(QStringLiteral("timeEdit_endTime"));
        // All widgets are checked before one is changed, so a tick that fails here leaves the form
        // as it was and can be repeated. The side is found by its item data, not by its place or
        // text.
        if (!sides || sides->findData(1) < 0 || !volume || !share || !begin || !end) {
            missing = QStringLiteral("buy side");
            return false;
        }
        // An algorithm already selected on the panel is kept.
        if (algos->currentIndex() < 0)
            algos->setCurrentIndex(0);
        sides->setCurrentIndex(sides->findData(1));
        volume->setCurrentIndex(0);
        share->setFocus();
        share->clear();
        // Sent as key presses because setText does not emit textEdited, as typing does. 25 percent
        // arrives as the keys 2 and 5; the field was cleared first, or they would join the old
        // text.
        for (const QChar c : QString::number(plan.percent)) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_0 + c.digitValue(), Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(share, &press);
        }
        // The trip through text drops the milliseconds: 09:30:15.480 becomes 09:30:15. The edits
        // are typed in whole seconds, and the exact comparison after typing would fail without
        // this.
        const QTime now = QTime::fromString(QTime::currentTime().toString(kTimeFormat), kTimeFormat);
        typedBegin = now;
        // addSecs wraps at midnight, which would put the end before the start. At 23:50:00 with 30
        // minutes, 599 seconds are left and 1800 are needed, so the end becomes 23:59:59 and not
        // 00:20:00.
        typedEnd
            = now.secsTo(QTime(23, 59, 59)) > plan.minutes * 60 ? now.addSecs(plan.minutes * 60) : QTime(23, 59, 59);
        timeStep = 0;
        stage = Stage::Order;
        return true;
    }
    // The window typed as a trader types it: a click on the hours, then the six digits, start and end.
    if (timeStep < 4) {
        auto *begin = panel->findChild<QTimeEdit *>(QStringLiteral("timeEdit_beginTime"));
        auto *end = panel->findChild<QTimeEdit *>(QStringLiteral("timeEdit_endTime"));
        if (!begin || !end) {
            missing = QStringLiteral("time edits");
            return false;
        }
        // Steps 0 and 1 click and type the start, steps 2 and 3 the end. A click and its keys fall
        // on different ticks, so the focus has an event-loop turn to settle.
        QTimeEdit *edit = timeStep < 2 ? begin : end;
        const QTime time = timeStep < 2 ? typedBegin : typedEnd;
        if (timeStep % 2 == 0) {
            clickHours(edit);
        } else {
            // The keys go where the focus is: the clicked edit, or the run types nothing.
            if (!edit->hasFocus()) {
                QWidget *focus = QApplication::focusWidget();
                fail("algo-times-not-focused",
                    edit->objectName() + QStringLiteral(" (the focus: ")
                        + (focus ? focus->objectName() : QStringLiteral("none")) + QLatin1Char(')'));
                return false;
            }
            // The format has no separators: 09:30:15 is sent as 0, 9, 3, 0, 1, 5. This starts in
            // the hours section clicked before and relies on the edit moving on when a section is
            // full.
            for (const QChar c : time.toString(QStringLiteral("hhmmss"))) {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_0 + c.digitValue(), Qt::NoModifier, QString(c));
                QCoreApplication::sendEvent(edit, &press);
            }
        }
        // The first three steps end the tick here; the fourth goes on to the check. timeStep then
        // stays at 4, so later ticks that wait for quantities do not type again.
        if (++timeStep < 4)
            return true;
        const QString shown
            = begin->time().toString(kTimeFormat) + QLatin1Char(' ') + end->time().toString(kTimeFormat);
        // An edit may clamp or reject keys, so the times are read back before an order is built on
        // them.
        if (begin->time() != typedBegin || end->time() != typedEnd) {
            fail("algo-times-not-typed", shown);
            return false;
        }
        report("algo-times-typed", shown);
    }
    // What the panel built from the share: the rows with a quantity.
    built.clear();
    for (int row = 0; row < rows->rowCount(); ++row) {
        // Rows without a positive quantity are not expected in the confirmation. A row with code
        // 600001 and quantity "1,200" is kept as "600001 1200", the form stepConfirm builds too.
        const QString quantity = digits(cell(rows, row, kRowQuantity));
        if (!quantity.isEmpty() && quantity.toLongLong() > 0)
            built << cell(rows, row, kRowCode) + QLatin1Char(' ') + QString::number(quantity.toLongLong());
    }
    if (built.isEmpty()) {
        missing = QStringLiteral("quantities");
        return false;
    }
    report("algo-rows", QString::number(built.size()));
    // The button is searched inside the trade form because the confirmation dialog has a button of
    // the same name.
    auto *form = panel->findChild<QWidget *>(QStringLiteral("widget_tradeWidget"));
    auto *order = form ? form->findChild<QPushButton *>(QStringLiteral("btnCommon1")) : nullptr;
    if (!order)
        return false;
    // Set before the click is posted: if the click opens a dialog with its own event loop, the
    // ticks that come in there must already go to stepConfirm.
    stage = Stage::Confirm;
    // The click may open a box that waits in its own event loop: not from inside this step.
    QTimer::singleShot(0, order, &QPushButton::click);
    return true;
}

// A trader's click into the time's text, on its hours.
void AlgodeskDriver::clickHours(QTimeEdit *edit)
{
    auto *text = edit->findChild<QLineEdit *>();
    if (!text)
        return;
    // Aims just behind the first character, inside the hours: for "09:30:15" between the 0 and the
    // 9.
    const QPoint at(text->textMargins().left() + 1 + text->fontMetrics().horizontalAdvance(text->text().left(1)),
        text->height() / 2);
    // A trader's click makes its window the active one, by way of the window manager. On a display without one (a
    // bare X server, as xvfb-run gives) no window is ever activated, and a widget of an inactive window takes no
    // focus: the window is made active here, as the offscreen platform makes each window it shows.
    QWidget *top = edit->window();
    if (!top->isActiveWindow()) {
        top->activateWindow();
        QApplication::setActiveWindow(top);
    }
    // The focus a click gives (the application gives it for the window system's clicks only).
    edit->setFocus(Qt::MouseFocusReason);
    // Press and release go to the inner line edit, since that is what turns a position into a
    // cursor place. The release names no button as still held.
    QMouseEvent press(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(text, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(text, &release);
}

// Commits the order if the confirmation lists exactly the rows read before and the planned account
// in each of them; otherwise cancels. Until the dialog is complete it returns, and the next tick
// looks again.
void AlgodeskDriver::stepConfirm()
{
    QWidget *content = panel ? panel->findChild<QWidget *>(QStringLiteral("AlgoOrderMessageWidget")) : nullptr;
    if (!content || !content->isVisible())
        return;
    // The content widget is one part of the dialog; the table and both buttons are searched from
    // the window around it.
    QWidget *dialog = content->window();
    auto *table = dialog->findChild<QTableView *>(QStringLiteral("AlgoConfirmTableView"));
    auto *commit = dialog->findChild<QPushButton *>(QStringLiteral("btnCommon1"));
    auto *cancel = dialog->findChild<QPushButton *>(QStringLiteral("btnCommon"));
    if (!table || !table->model() || !commit || !cancel)
        return;
    QStringList listed;
    bool ownAccount = true;
    for (int row = 0; row < table->model()->rowCount(); ++row) {
        listed << cell(table->model(), row, kConfirmCode) + QLatin1Char(' ')
                + digits(cell(table->model(), row, kConfirmQuantity));
        // A single row with another account is enough to refuse the whole confirmation.
        ownAccount = ownAccount && cell(table->model(), row, kConfirmAccount) == plan.account;
    }
    // Sorted copies make the order of the rows irrelevant while missing, extra and doubled rows
    // still count. Built "600001 100" and "600002 200" against a dialog showing just the first is
    // refused.
    QStringList expected = built;
    expected.sort();
    QStringList shown = listed;
    shown.sort();
    // Follow must be set before the commit click is run, because onTaskReply drops replies that
    // come in any other stage. On a refusal finish() replaces it with Done.
    stage = Stage::Follow;
    waited = 0;
    if (shown != expected || !ownAccount) {
        RunOutcome::report(report, "algo-confirmation-refused", listed.join(QLatin1Char(',')));
        QTimer::singleShot(0, cancel, &QPushButton::click);
        finish();
        return;
    }
    report("algo-confirmed", QString::number(listed.size()));
    QTimer::singleShot(0, commit, &QPushButton::click);
}

void AlgodeskDriver::onTaskReply(const QVariantMap &reply)
{
    if (stage != Stage::Follow || reply.value(KEY_FUND_ACCOUNT).toString() != plan.account)
        return;
    // Refusals count as answers too; otherwise one refused row would leave the run waiting for a
    // reply that has already come.
    ++answered;
    const QString taskNo = reply.value(KEY_ALGO_TASK_NO).toString();
    const QString code = reply.value(KEY_SECURITY_CODE).toString();
    // A task counts as created when the error code is 0 and the reply carries a number other than
    // "0".
    if (reply.value(KEY_ERROR_CODE).toInt() != 0 || taskNo.isEmpty() || taskNo == QLatin1String("0")) {
        RunOutcome::report(
            report, "algo-task-refused", code + QLatin1Char(' ') + reply.value(KEY_REJECT_REASON).toString());
    } else {
        report("algo-task-created", taskNo + QLatin1Char(' ') + code);
        tasks.insert(taskNo);
        checkTask(taskNo); // its first pushes may have come before the reply
    }
    waited = 0;
    // Of three rows with one refused, the run ends when answered is 3 and both created tasks have
    // ended. If all are refused, 0 equals 0 and it ends with the last reply.
    if (answered >= built.size() && ended.size() == tasks.size())
        finish();
}

// The task table lists every task of the day oldest first: those of an earlier run fill its first rows. Its sort
// order stays; the view is scrolled so that the first row of this run's tasks is its top row, again whenever the
// table's rows change (the picture is taken a while after the last answer).
void AlgodeskDriver::showOwnTasks()
{
    // Does not look at the stage, so the table is still kept in place after the run is done.
    if (tasks.isEmpty() || !window)
        return;
    if (!taskTable) {
        taskTable = window->findChild<QTableView *>(QStringLiteral("tableView_algoTask"));
        if (!taskTable || !taskTable->model())
            return;
        const QAbstractItemModel *model = taskTable->model();
        // Queued, so the scrolling and measuring run after the model's change has been handled,
        // not from inside its signal.
        connect(model, &QAbstractItemModel::modelReset, this, &AlgodeskDriver::showOwnTasks, Qt::QueuedConnection);
        connect(model, &QAbstractItemModel::layoutChanged, this, &AlgodeskDriver::showOwnTasks, Qt::QueuedConnection);
        connect(model, &QAbstractItemModel::rowsInserted, this, &AlgodeskDriver::showOwnTasks, Qt::QueuedConnection);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &AlgodeskDriver::showOwnTasks, Qt::QueuedConnection);
    }
    const QAbstractItemModel *model = taskTable->model();
    int first = -1;
    // Remembers the owner of each row for the count after scrolling, which then need not read the
    // cells again.
    QVector<bool> own(model->rowCount());
    for (int row = 0; row < model->rowCount(); ++row) {
        own[row] = tasks.contains(cell(model, row, kTaskNo));
        if (own[row] && first < 0)
            first = row;
    }
    if (first < 0)
        return;
    taskTable->scrollTo(model->index(first, kTaskNo), QAbstractItemView::PositionAtTop);
    // What the table shows now: this run's rows in full view, all of this run's rows, the other rows in view.
    int shown = 0, all = 0, others = 0;
    const int height = taskTable->viewport()->height();
    for (int row = 0; row < model->rowCount(); ++row) {
        // Positions are relative to the viewport and negative above it. With a height of 100 and
        // rows of 30, the rows at 0, 30 and 60 are in full view; the one at 90 would end at 120
        // and is not counted.
        const int top = taskTable->rowViewportPosition(row);
        const bool inView = top >= 0 && top + taskTable->rowHeight(row) <= height;
        all += own[row] ? 1 : 0;
        shown += own[row] && inView ? 1 : 0;
        others += !own[row] && inView ? 1 : 0;
    }
    const QString seen = QStringLiteral("%1 %2 %3").arg(shown).arg(all).arg(others);
    // This runs on each tick of Follow, so the counts are reported when they differ from the last
    // ones.
    if (seen != lastShown) {
        lastShown = seen;
        report("algo-tasks-in-view", seen);
    }
}

void AlgodeskDriver::onTaskUpdate(const QVariantMap &update)
{
    // Pushes for tasks of other runs are dropped, and so are those that overtake the reply; the
    // check made at the reply picks up the latter from the store.
    const QString taskNo = update.value(KEY_ALGO_TASK_NO).toString();
    if (stage == Stage::Follow && tasks.contains(taskNo))
        checkTask(taskNo);
}

// Called from ticks, replies and pushes alike. It takes the task's state from the store and not
// from the message, and the ended set keeps each task to one final report.
void AlgodeskDriver::checkTask(const QString &taskNo)
{
    if (ended.contains(taskNo))
        return;
    TSAlgoTaskEntityField task {};
    // Any result but 1 means there is nothing to use yet; the next tick asks again.
    if (VexBusinessData::GetInstance()->GetKalAlgTaskByTaskNo(QString(), plan.account, taskNo, task) != 1)
        return;
    // Stays true once a task has a filled quantity. The running signal also waits for all replies,
    // so with three rows and two answers an early fill is remembered and announced after the
    // third.
    filling = filling || task.cumQty > 0;
    if (!runningSent && filling && answered >= built.size()) {
        runningSent = true;
        // Scrolled first, so that receivers of the signal find this run's tasks in view.
        showOwnTasks();
        report("algo-tasks-running", QString());
        emit running();
    }
    const int status = int(task.taskStatus);
    if (!isFinalTask(status))
        return;
    ended.insert(taskNo);
    report("algo-task-final",
        QStringLiteral("%1 %2 %3").arg(taskNo).arg(status).arg(QString::number(task.cumQty, 'f', 0)));
    // The same condition as in onTaskReply, needed in both places because either the last reply or
    // the last final status may come last.
    if (answered >= built.size() && ended.size() == tasks.size())
        finish();
}
