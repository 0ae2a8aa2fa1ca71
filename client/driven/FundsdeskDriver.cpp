/*
 * Moves money through the desk's own widgets as a polled state machine: a timer calls step(),
 * which finds the bank page, submits the transfer, waits for its reply and for the cash figure to
 * move, and then does the same for the allocation. Replies come through a DriverEndpoint and take
 * the run out of its waiting stages, so `stage` decides whether a reply still counts. `waited` is
 * the time spent in the current stage. finish() ends the run, clears the password and emits
 * settled() once.
 */
#include "FundsdeskDriver.h"

#include "DeskAutomation.h"
#include "DriverEndpoint.h"
#include "RunOutcome.h"

#include <MessageIdentifiers.h>
#include <VexBusinessData.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QTreeWidget>

namespace {

const QString kEndpointId = QStringLiteral("fundsdeskDriver");
// How long the cash figure may take to follow an accepted reply. Running out of it is no failure:
// the figures are reported as they stand.
constexpr int kCashWaitMs = 5000;

QString money(double value)
{
    return QString::number(value, 'f', 2);
}

} // namespace

std::optional<FundsdeskDriver::Plan> FundsdeskDriver::planFrom(const QStringList &arguments, QString *error)
{
    bool hasTransfer = false, hasAllocation = false, hasAccount = false;
    Plan plan;
    plan.transfer = DeskAutomation::optionValue(arguments, QStringLiteral("--bank-transfer"), &hasTransfer);
    plan.allocation = DeskAutomation::optionValue(arguments, QStringLiteral("--allocate-funds"), &hasAllocation);
    plan.account = DeskAutomation::optionValue(arguments, QStringLiteral("--funds-account"), &hasAccount);
    error->clear();
    // An account alone is no plan. The empty error tells "nothing asked" from a plan that was
    // refused.
    if (!hasTransfer && !hasAllocation)
        return std::nullopt;
    // Up to nine digits before the point and no leading zeros: "0.5" and "1500.25" match, "007",
    // "1." and "1.234" do not. "0" and "0.00" match too and are turned away by the test for more
    // than zero.
    const QRegularExpression amount(QStringLiteral("^(0|[1-9][0-9]{0,8})(\\.[0-9]{1,2})?$"));
    for (const auto &[present, text] :
        { std::pair { hasTransfer, plan.transfer }, { hasAllocation, plan.allocation } }) {
        if (present && (!amount.match(text).hasMatch() || !(text.toDouble() > 0))) {
            *error = QStringLiteral("an amount is a positive number of yuan with at most two decimals");
            return std::nullopt;
        }
    }
    // An account that was not given is not checked here; step() replaces an empty one with the
    // first the page offers.
    if (hasAccount && !QRegularExpression(QStringLiteral("^[0-9A-Za-z]{1,32}$")).match(plan.account).hasMatch()) {
        *error = QStringLiteral("a fund account is up to 32 letters and digits");
        return std::nullopt;
    }
    return plan;
}

FundsdeskDriver::FundsdeskDriver(
    QWidget *window, const Plan &plan, const QString &bankPassword, Report report, QObject *parent)
    : QObject(parent)
    , window(window)
    , plan(plan)
    , bankPassword(bankPassword)
    , report(std::move(report))
    , endpoint(std::make_unique<DriverEndpoint>(
          kEndpointId, QStringList { MSG_BANK_TRANSFER_REPLY, MSG_TRANSFER_REPLY }, QStringList {}))
{
    // Only two message types are subscribed, so what is not the bank's reply is the allocation's.
    // The queued connection runs both handlers on the driver's own thread, so `stage` needs no
    // lock.
    connect(
        endpoint.get(), &DriverEndpoint::messageArrived, this,
        [this](const QString &type, const QVariantMap &reply) {
            if (type == MSG_BANK_TRANSFER_REPLY)
                onTransferReply(reply);
            else
                onAllocationReply(reply);
        },
        Qt::QueuedConnection);
}

FundsdeskDriver::~FundsdeskDriver()
{
    bankPassword.fill(QLatin1Char('\0'));
}

void FundsdeskDriver::start(int poll, int wait)
{
    pollMs = poll;
    waitMs = wait;
    // The timer is not stopped at the end of the run; step() returns at once in Stage::Done. Time
    // is counted in ticks: with 100 and 20000 a stage gives up on tick 201, the first with
    // `waited` above the limit.
    auto *timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &FundsdeskDriver::step);
    timer->start(pollMs);
}

double FundsdeskDriver::counterCash(const QString &account, int system)
{
    // Zeroed first, so an account the look-up does not fill in reads as 0. System 1 is the
    // centralised counter, 0 the fast one.
    VexKalFund fund {};
    VexBusinessData::GetInstance()->GetKalFundByFundAccount(account, system, fund);
    return fund.available;
}

// Sends one press and release per character with key code 0, as a line edit inserts the text of
// the event. The events are delivered synchronously, so the field has handled the whole text on
// return. Nothing is cleared beforehand.
void FundsdeskDriver::typeInto(QWidget *field, const QString &text)
{
    field->setFocus();
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(field, &press);
        QCoreApplication::sendEvent(field, &release);
    }
}

void FundsdeskDriver::fail(const char *milestone)
{
    RunOutcome::report(report, milestone);
    finish();
}

void FundsdeskDriver::finish()
{
    // Steps and replies can both end the run. This test and setting the stage before the signal
    // keep settled() to one emission, even if a slot leads back here.
    if (stage == Stage::Done)
        return;
    stage = Stage::Done;
    bankPassword.fill(QLatin1Char('\0'));
    emit settled();
}

void FundsdeskDriver::step()
{
    if (stage == Stage::Done || !window)
        return;
    waited += pollMs;
    // A question of the page waits for its answer inside its own event loop; this timer still runs there.
    confirmQuestion();
    switch (stage) {
    case Stage::FindDesk: {
        bankPage = window->findChild<QWidget *>(QStringLiteral("BankTransferWidget"));
        if (!bankPage) {
            if (waited > waitMs)
                fail("funds-desk-not-found");
            return;
        }
        auto *accounts = bankPage->findChild<QComboBox *>(QStringLiteral("comboFundAccTrade"));
        auto *banks = bankPage->findChild<QComboBox *>(QStringLiteral("comboBank"));
        // Settled on the first look at a filled list: later ticks search for this account by name
        // even if the list changes.
        if (plan.account.isEmpty() && accounts->count() > 0)
            plan.account = accounts->itemText(0);
        const int index = accounts->findText(plan.account);
        if (index >= 0 && accounts->currentIndex() != index)
            accounts->setCurrentIndex(index);
        // The account must be listed and at least one bank offered. Until then the stage stays and
        // the next tick looks again.
        if (index < 0 || banks->count() == 0) {
            if (waited > waitMs)
                fail("funds-desk-not-ready");
            return;
        }
        report("funds-desk-ready", plan.account);
        waited = 0;
        // planFrom() lets no plan through without an amount, so an empty transfer means there is
        // an allocation to do.
        stage = plan.transfer.isEmpty() ? Stage::OpenAllocation : Stage::Transfer;
        return;
    }
    case Stage::Transfer:
        if (stepTransfer())
            waited = 0;
        return;
    // onTransferReply() takes the run out of this stage; the timer only watches the time.
    case Stage::WaitTransfer:
        if (waited > waitMs)
            fail("transfer-no-reply");
        return;
    case Stage::TransferCash:
        // Exact comparison works here because both figures are read from the same field, so an
        // untouched one is equal. After the time limit the report may show the same amount twice.
        if (counterCash(plan.account, 1) != cashBefore || waited > kCashWaitMs) {
            report("transfer-cash", money(cashBefore) + QLatin1Char(' ') + money(counterCash(plan.account, 1)));
            waited = 0;
            if (plan.allocation.isEmpty())
                finish();
            else
                stage = Stage::OpenAllocation;
        }
        return;
    // True from stepAllocation() means it got further, or that the page refused and the run is
    // over; false means the page is not ready and is tried again on the next tick.
    case Stage::OpenAllocation:
    case Stage::Allocate:
        if (stepAllocation())
            waited = 0;
        else if (waited > waitMs)
            fail("funds-desk-not-ready");
        return;
    case Stage::WaitAllocation:
        if (waited > waitMs)
            fail("allocation-no-reply");
        return;
    case Stage::AllocationCash:
        if (counterCash(plan.account, 0) != cashBefore || waited > kCashWaitMs) {
            report("allocation-cash", money(cashBefore) + QLatin1Char(' ') + money(counterCash(plan.account, 0)));
            finish();
        }
        return;
    case Stage::Done:
        return;
    }
}

bool FundsdeskDriver::stepTransfer()
{
    auto *directions = bankPage->findChild<QComboBox *>(QStringLiteral("comboDirection"));
    // The direction is chosen by its item data and not by its place in the list, so the order of
    // the entries does not matter.
    directions->setCurrentIndex(directions->findData(1));
    // Read before anything is sent, or TransferCash would have no earlier figure to compare with.
    cashBefore = counterCash(plan.account, 1);
    typeInto(bankPage->findChild<QLineEdit *>(QStringLiteral("lineEditPassword_bank")), bankPassword);
    typeInto(bankPage->findChild<QLineEdit *>(QStringLiteral("lineEditMoney")), plan.transfer);
    // Has to equal the page's text letter for letter, two decimals included: a planned "1500" is
    // asked for as 1500.00. A difference makes confirmQuestion() cancel.
    question = QStringLiteral("你确定要转入%1元资金吗？").arg(money(plan.transfer.toDouble()));
    answered = false;
    // Set before the click is queued, since confirmQuestion() says yes only in this stage.
    stage = Stage::WaitTransfer;
    // The click opens the page's question, which waits in an event loop of its own: not from inside this step.
    QTimer::singleShot(0, bankPage->findChild<QPushButton *>(QStringLiteral("btnCommon1")), &QPushButton::click);
    return true;
}

void FundsdeskDriver::confirmQuestion()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || modal->objectName() != QLatin1String("HVMessageBox"))
        return;
    auto *text = modal->findChild<QLabel *>(QStringLiteral("contentLabel"));
    // Yes is given at most once, in the right stage and to the exact question. Other boxes of this
    // kind, and a second question, get the right-hand button.
    const bool ours = stage == Stage::WaitTransfer && !answered && text && text->text() == question;
    auto *button = modal->findChild<QPushButton *>(ours ? QStringLiteral("btnLeft") : QStringLiteral("btnRight"));
    answered = answered || ours;
    // A plain milestone, not a failure: the stage stays as it is, and the run goes on to its reply
    // or its time limit.
    if (!ours)
        report("transfer-not-confirmed", text ? text->text() : QString());
    // Queued because this step may be running inside the box's own event loop, which the click
    // brings to an end.
    if (button)
        QTimer::singleShot(0, button, &QPushButton::click);
}

bool FundsdeskDriver::stepAllocation()
{
    QWidget *desk = window->findChild<QWidget *>(QStringLiteral("FundsdeskWidget"));
    if (!desk)
        return false;
    if (stage == Stage::OpenAllocation) {
        auto *tree = desk->findChild<QTreeWidget *>(QStringLiteral("treeWidget_left"));
        // The allocation page belongs to the second entry of the guide, so the tree has to be
        // filled that far.
        if (!tree || tree->topLevelItemCount() < 2)
            return false;
        tree->setCurrentItem(tree->topLevelItem(1));
        // Making an item current does not emit itemClicked, so the signal is raised by hand for
        // the desk to open the page.
        emit tree->itemClicked(tree->topLevelItem(1), 0);
        allocationPage = desk->findChild<QWidget *>(QStringLiteral("FundTransfer"));
        if (!allocationPage)
            return false;
        auto *accounts = allocationPage->findChild<QComboBox *>(QStringLiteral("comboBox_account"));
        const int index = accounts->findText(plan.account);
        // The account is not offered yet. The stage is unchanged, so the next tick starts again
        // with the click on the guide.
        if (index < 0)
            return false;
        accounts->setCurrentIndex(index);
        stage = Stage::Allocate;
        return true;
    }
    // The counters are offered and the balances painted once the replies are in.
    auto *out = allocationPage->findChild<QComboBox *>(QStringLiteral("comboBox_out"));
    auto *in = allocationPage->findChild<QComboBox *>(QStringLiteral("comboBox_in"));
    auto *balance = allocationPage->findChild<QLabel *>(QStringLiteral("label_data_2"));
    if (out->findText(QStringLiteral("集中柜台")) < 0 || in->findText(QStringLiteral("极速柜台")) < 0
        || balance->text().isEmpty())
        return false;
    out->setCurrentIndex(out->findText(QStringLiteral("集中柜台")));
    in->setCurrentIndex(in->findText(QStringLiteral("极速柜台")));
    cashBefore = counterCash(plan.account, 0);
    typeInto(allocationPage->findChild<QLineEdit *>(QStringLiteral("lineEdit_transAmount")), plan.allocation);
    // Set before the click, because onAllocationReply() ignores replies in other stages.
    stage = Stage::WaitAllocation;
    auto *button = allocationPage->findChild<QPushButton *>(QStringLiteral("btnCommon1"));
    button->click();
    // The page holds its button while an allocation is under way; one it would not send (more than the counter
    // can give, say) leaves it free, with the reason under the amount.
    if (stage == Stage::WaitAllocation && button->isEnabled()) {
        const auto *why = allocationPage->findChild<QLabel *>(QStringLiteral("label_chinShow"));
        const QString text = why != nullptr ? why->text() : QString();
        RunOutcome::report(report, "allocation-refused-by-desk", text.isEmpty() ? QStringLiteral("not sent") : text);
        finish();
    }
    return true;
}

void FundsdeskDriver::onTransferReply(const QVariantMap &reply)
{
    // Drops replies for other accounts, a second reply to the same transfer, and one that comes
    // after the time ran out, as the stage has moved on by then.
    if (stage != Stage::WaitTransfer || reply.value(KEY_FUND_ACCOUNT).toString() != plan.account)
        return;
    const int code = reply.value(KEY_ERROR_CODE).toInt();
    report("transfer-answered", QString::number(code));
    if (code != 0) {
        // Nothing moved: the allocation after it would not be what was asked either.
        RunOutcome::report(report, "transfer-refused",
            QStringLiteral("%1 %2").arg(code).arg(reply.value(KEY_ERROR_MESSAGE).toString()));
        finish();
        return;
    }
    waited = 0;
    stage = Stage::TransferCash;
}

void FundsdeskDriver::onAllocationReply(const QVariantMap &reply)
{
    if (stage != Stage::WaitAllocation || reply.value(KEY_FUND_ACCOUNT).toString() != plan.account)
        return;
    // A reply without an error code counts as accepted.
    const int code = reply.contains(KEY_ERROR_CODE) ? reply.value(KEY_ERROR_CODE).toInt() : 0;
    report("allocation-answered", QString::number(code));
    if (code != 0) {
        RunOutcome::report(report, "allocation-refused",
            QStringLiteral("%1 %2").arg(code).arg(reply.value(KEY_ERROR_MESSAGE).toString()));
        finish();
        return;
    }
    // The reply took part of the waiting time; the wait for the cash starts from zero.
    waited = 0;
    stage = Stage::AllocationCash;
}
