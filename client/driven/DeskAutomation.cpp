#include "DeskAutomation.h"

#include "MultiacctdeskDriver.h"
#include "RunOutcome.h"

#include "session/LinkWatch.h"
#include "session/LoginModuleControllor.h"
#include "session/TCReconnectService.h"

#include <IMsgProcInterface.h>
#include <MessageIdentifiers.h>
#include <VexBusinessData.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTimer>

namespace {

const QString kEndpointId = QStringLiteral("deskAutomation");
constexpr int kRetypeMs = 2000;
constexpr int kProposalWaitMs = 3000;
// The quick desk keeps the text of its last refusal (a toast the trader reads) in this property of its panel.
const char *const kRefusalProperty = "lastRefusal";

// The order panel of the desk around one of its fields.
QWidget *orderPanel(QWidget *field)
{
    for (QWidget *w = field; w != nullptr; w = w->parentWidget())
        if (w->objectName() == QLatin1String("EntrustWidget"))
            return w;
    return nullptr;
}

} // namespace

QString DeskAutomation::optionValue(const QStringList &arguments, const QString &option, bool *present)
{
    const int at = arguments.indexOf(option);
    if (present)
        *present = at >= 0;
    return at >= 0 && at + 1 < arguments.size() ? arguments.at(at + 1) : QString();
}

// The automation's ears on the bus. Deliveries come on the bus's dispatcher threads and go on as queued signals;
// only the desk's security is passed on, so the quote stream costs nothing else.
class DeskAutomation::Endpoint : public IMsgProcInterface
{
    Q_OBJECT

public:
    explicit Endpoint(const QString &security)
        : prefix(security + QLatin1Char('.'))
    {
        Reg(kEndpointId, this);
        subscribe(1);
    }
    ~Endpoint() override
    {
        subscribe(2);
        UnReg(kEndpointId, this);
    }

    void ProcMsg(const QString &, const QVariant &type, QVariant &data) override
    {
        const QString kind = type.toString();
        if (kind == MSG_OMS_ENTRUST_REPLY || kind == MSG_CREDIT_ENTRUST_REPLY)
            emit orderReply(data.toMap());
    }
    void ProcEvent(const QString &, const QVariant &type, QVariant &data) override
    {
        const QString kind = type.toString();
        if (kind == EVT_OMS_ENTRUST_UPDATED || kind == EVT_CREDIT_ENTRUST_UPDATED)
            emit orderUpdate(data.toMap());
    }
    void ProcQuote(const QString &, const QVariant &, QVariant &data) override
    {
        const QString key = data.toMap().value(KEY_SECURITY).toString();
        if (key.startsWith(prefix))
            emit quote(key);
    }

signals:
    void orderReply(QVariantMap reply);
    void orderUpdate(QVariantMap update);
    void quote(QString key);

private:
    void subscribe(int flag)
    {
        for (const QString &type : { MSG_OMS_ENTRUST_REPLY, MSG_CREDIT_ENTRUST_REPLY })
            SubMsg(kEndpointId, QVariant(type), flag);
        for (const QString &type : { EVT_OMS_ENTRUST_UPDATED, EVT_CREDIT_ENTRUST_UPDATED })
            SubEvent(kEndpointId, QVariant(type), flag);
        for (const QString &type : { QUOTE_SNAPSHOT_UPDATED, QUOTE_SNAPSHOT_PLUS_UPDATED })
            SubQuoteMsg(kEndpointId, QVariant(type), flag);
    }

    const QString prefix;
};

bool DeskAutomation::isFinalStatus(int status)
{
    return status == 6 || status == 8 || status == 9 || status == 10 || status == 14 || status == 17 || status == 18;
}

std::optional<DeskAutomation::Plan> DeskAutomation::planFrom(const QStringList &arguments, QString *error)
{
    bool hasSecurity = false, hasPrice = false, hasQuantity = false;
    Plan plan;
    plan.security = optionValue(arguments, QStringLiteral("--desk-security"), &hasSecurity);
    plan.price = optionValue(arguments, QStringLiteral("--order-price"), &hasPrice);
    const QString quantity = optionValue(arguments, QStringLiteral("--place-order"), &hasQuantity);
    error->clear();
    if (!hasSecurity && !hasPrice && !hasQuantity)
        return std::nullopt;
    if (!hasSecurity || !QRegularExpression(QStringLiteral("^[0-9]{6}$")).match(plan.security).hasMatch()) {
        *error = QStringLiteral("a security code of six digits is needed");
        return std::nullopt;
    }
    if (hasPrice) {
        bool ok = false;
        const double price = plan.price.toDouble(&ok);
        if (!QRegularExpression(QStringLiteral("^[0-9]{1,6}(\\.[0-9]{1,3})?$")).match(plan.price).hasMatch() || !ok
            || !(price > 0)) {
            *error = QStringLiteral("the price must be a positive number with at most three decimals");
            return std::nullopt;
        }
    }
    if (hasQuantity) {
        if (!QRegularExpression(QStringLiteral("^[1-9][0-9]{0,6}$")).match(quantity).hasMatch()) {
            *error = QStringLiteral("the quantity must be a positive whole number below 10000000");
            return std::nullopt;
        }
        plan.quantity = quantity.toInt();
        optionValue(arguments, QStringLiteral("--place-order-while-down"), &plan.againWhileDown);
    } else if (hasPrice) {
        *error = QStringLiteral("a price needs a quantity to order");
        return std::nullopt;
    }
    return plan;
}

DeskAutomation::DeskAutomation(QWidget *window, const Plan &plan, Report report, QObject *parent)
    : QObject(parent)
    , window(window)
    , plan(plan)
    , report(std::move(report))
    , timer(new QTimer(this))
    , endpoint(std::make_unique<Endpoint>(plan.security))
{
    connect(timer, &QTimer::timeout, this, &DeskAutomation::step);
    connect(endpoint.get(), &Endpoint::orderReply, this, &DeskAutomation::onOrderReply, Qt::QueuedConnection);
    connect(endpoint.get(), &Endpoint::orderUpdate, this, &DeskAutomation::onOrderUpdate, Qt::QueuedConnection);
    connect(endpoint.get(), &Endpoint::quote, this, &DeskAutomation::onQuote, Qt::QueuedConnection);
    LoginModuleControllor *links = LoginModuleControllor::GetInstance();
    connect(links, &LoginModuleControllor::signalTCConnectionStatusUpdated, this, &DeskAutomation::onTradeLink,
        Qt::QueuedConnection);
    connect(links, &LoginModuleControllor::signalQCConnectionStatusUpdated, this, &DeskAutomation::onQuoteLink,
        Qt::QueuedConnection);
    connect(TCReconnectService::GetInstance(), &TCReconnectService::sigTradeGateLoggedInAgain, this,
        &DeskAutomation::onTradeLoggedInAgain, Qt::QueuedConnection);
}

DeskAutomation::~DeskAutomation() = default;

void DeskAutomation::start(int pollMs, int longestWaitMs)
{
    waitMs = longestWaitMs;
    timer->start(pollMs);
}

void DeskAutomation::step()
{
    waitedMs += timer->interval();
    if (!window) {
        finish();
        return;
    }
    if (stage == Stage::FindDesk) {
        // The multi-account desk has a driver of its own, which takes the plan over.
        auto *multi = window->findChild<QWidget *>(QStringLiteral("MulAccountTransWidget"));
        if (multi != nullptr && multi->isVisible()) {
            timer->stop();
            stage = Stage::Delegated;
            MultiacctdeskDriver::Plan multiPlan;
            multiPlan.security = plan.security;
            multiPlan.price = plan.price;
            multiPlan.quantity = plan.quantity;
            auto *driver = new MultiacctdeskDriver(multi, multiPlan, report, this);
            connect(driver, &MultiacctdeskDriver::settled, this, &DeskAutomation::finish);
            driver->start(timer->interval(), waitMs);
            return;
        }
        auto *code = window->findChild<QLineEdit *>(QStringLiteral("lineEdit_zqdm"));
        if (code == nullptr || !code->isVisible()) {
            if (waitedMs >= waitMs) {
                RunOutcome::report(report, "desk-not-found", QString());
                finish();
            }
            return;
        }
        // Keys reach the desk through the focus of an active window, as a trader's do.
        window->activateWindow();
        QApplication::setActiveWindow(window);
        typeInto(code, plan.security, true);
        stage = Stage::WaitQuote;
        waitedMs = 0;
        typedMs = 0;
        return;
    }
    if (stage == Stage::WaitQuote) {
        auto *code = window->findChild<QLineEdit *>(QStringLiteral("lineEdit_zqdm"));
        auto *price = window->findChild<QLineEdit *>(QStringLiteral("lineEdit_wtjg"));
        auto *quantity = window->findChild<QLineEdit *>(QStringLiteral("lineEdit_wtsl"));
        if (code == nullptr || price == nullptr || quantity == nullptr) {
            finish();
            return;
        }
        typedMs += timer->interval();
        // The desk shows a price (0 before the first snapshot) once it took the security. Its look-up may still
        // be loading the security list right after login: then the code is typed again, as a trader would.
        if (price->text().isEmpty() && typedMs >= kRetypeMs && waitedMs < waitMs) {
            typeInto(code, plan.security, true);
            typedMs = 0;
            return;
        }
        if (!price->text().isEmpty() && !securityTaken) {
            securityTaken = true;
            report("desk-security", plan.security);
        }
        // The buy price is filled from the first snapshot of the security.
        if (!(price->text().toDouble() > 0)) {
            if (waitedMs >= waitMs) {
                // A code the desk does not know is never taken; neither way is there a price to show or order at.
                const QString seconds = QString::number(waitMs / 1000);
                if (securityTaken)
                    RunOutcome::report(report, "desk-no-quote",
                        QStringLiteral("%1 (no quote filled its price in %2 s)").arg(plan.security, seconds));
                else
                    RunOutcome::report(report, "desk-security-not-taken",
                        QStringLiteral("%1 (not a security the desk knows, or its look-up not ready in %2 s)")
                            .arg(plan.security, seconds));
                finish();
            }
            return;
        }
        report("desk-quote", price->text());
        if (plan.quantity <= 0) {
            finish();
            return;
        }
        stage = Stage::WaitProposal;
        waitedMs = 0;
        return;
    }
    if (stage == Stage::WaitProposal) {
        // The answer to the desk's maximum-quantity query puts its proposal into the quantity field and would
        // replace a quantity typed before it; a trader types over the proposal. Without an answer (or with a
        // maximum of 0) the order is typed after a short while all the same.
        auto *price = window->findChild<QLineEdit *>(QStringLiteral("lineEdit_wtjg"));
        auto *quantity = window->findChild<QLineEdit *>(QStringLiteral("lineEdit_wtsl"));
        if (price == nullptr || quantity == nullptr) {
            finish();
            return;
        }
        const bool proposed = !quantity->text().isEmpty() && quantity->text() != QLatin1String("0");
        if (!proposed && waitedMs < kProposalWaitMs)
            return;
        if (!plan.price.isEmpty())
            price->setText(plan.price);
        typeInto(quantity, QString::number(plan.quantity), false);
        stage = Stage::PressReturn;
        waitedMs = 0;
        return;
    }
    if (stage == Stage::PressReturn) {
        // The desk acts on Return by the field it saw take the focus: from the price field it would send the
        // largest quantity it can. Return is pressed only once the quantity field really has the focus.
        auto *quantity = window->findChild<QLineEdit *>(QStringLiteral("lineEdit_wtsl"));
        if (quantity == nullptr || !quantity->hasFocus()) {
            if (quantity != nullptr && waitedMs < waitMs) {
                window->activateWindow();
                QApplication::setActiveWindow(window);
                quantity->setFocus(Qt::OtherFocusReason);
                return;
            }
            RunOutcome::report(report, "order-not-typed", QString());
            finish();
            return;
        }
        if (quantity->text() != QString::number(plan.quantity)) {
            // A late proposal replaced it: typed again, never sent with another quantity.
            if (waitedMs < waitMs) {
                typeInto(quantity, QString::number(plan.quantity), false);
                return;
            }
            RunOutcome::report(report, "order-not-typed", quantity->text());
            finish();
            return;
        }
        // Moved on before the key: whatever the Return starts, this step never sends the order again.
        stage = Stage::WaitReply;
        waitedMs = 0;
        // A refusal the desk tells from now on is this order's.
        panel = orderPanel(quantity);
        if (panel)
            panel->setProperty(kRefusalProperty, QVariant());
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(quantity, &enter);
        if (deskRefused())
            finish();
        return;
    }
    if (stage == Stage::WaitReply) {
        if (deskRefused()) {
            finish();
            return;
        }
        // With confirmations switched on the desk asks first; the answer is a trader's Return, given once. The
        // dialog's own "ask again" choice stays as it is.
        auto *confirmation = window->findChild<QWidget *>(QStringLiteral("TradeConfirmForm"));
        if (!confirmed && confirmation != nullptr && confirmation->isVisible()) {
            confirmed = true;
            // Only the typed order is confirmed; anything else is cancelled with Escape.
            // The desk's confirmation stands for the quantity and price on screen, which no answer changes
            // while it is open.
            auto *quantity = window->findChild<QLineEdit *>(QStringLiteral("lineEdit_wtsl"));
            auto *price = window->findChild<QLineEdit *>(QStringLiteral("lineEdit_wtjg"));
            const QString shownQuantity = quantity != nullptr ? quantity->text() : QString();
            const QString shownPrice = price != nullptr ? price->text() : QString();
            const bool ours = shownQuantity == QString::number(plan.quantity)
                && (plan.price.isEmpty() || qFuzzyCompare(shownPrice.toDouble(), plan.price.toDouble()));
            const QString shown = QStringLiteral("%1@%2").arg(shownQuantity, shownPrice);
            if (ours)
                report("order-confirmed", shown);
            else
                RunOutcome::report(report, "order-confirmation-refused", shown);
            QKeyEvent key(QEvent::KeyPress, ours ? Qt::Key_Return : Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(confirmation->window(), &key);
            if (!ours)
                finish();
            else if (deskRefused())
                finish();
            return;
        }
        if (waitedMs >= waitMs) {
            RunOutcome::report(report, "order-no-reply", QString());
            finish();
        }
    }
}

bool DeskAutomation::deskRefused()
{
    const QString refusal = panel ? panel->property(kRefusalProperty).toString() : QString();
    if (refusal.isEmpty())
        return false;
    RunOutcome::report(report, "order-refused-by-desk", refusal);
    return true;
}

void DeskAutomation::typeInto(QLineEdit *field, const QString &text, bool thenReturn)
{
    field->setFocus(Qt::OtherFocusReason);
    field->selectAll();
    for (const QChar c : text) {
        const int key = c == QLatin1Char('.') ? Qt::Key_Period : Qt::Key_0 + c.digitValue();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(field, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(field, &release);
    }
    if (!thenReturn)
        return;
    // To the field typed into, where a trader's Return lands: the desk may already have moved the focus on
    // (a code is taken while it is typed), and a Return in the price field asks for an order.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(field, &enter);
}

void DeskAutomation::finish()
{
    timer->stop();
    if (stage == Stage::Done)
        return;
    stage = Stage::Done;
    emit settled();
}

void DeskAutomation::onOrderReply(const QVariantMap &reply)
{
    if (stage != Stage::WaitReply || reply.value(KEY_SECURITY_CODE).toString() != plan.security)
        return;
    const int code = reply.value(KEY_ERROR_CODE).toInt();
    if (code != 0) {
        RunOutcome::report(
            report, "order-refused", QStringLiteral("%1 %2").arg(code).arg(reply.value(KEY_ERROR_MESSAGE).toString()));
        finish();
        return;
    }
    entrustNo = reply.value(KEY_ENTRUST_NO).toString();
    orderFundAccount = reply.value(KEY_FUND_ACCOUNT).toString();
    orderCredit = reply.value(KEY_ASSET_PROP).toString() == QLatin1String("7");
    restingTold = false;
    report("order-sent", entrustNo);
    stage = Stage::WaitFinal;
    // From here on the bus tells what happens; the link milestones need no polling.
    timer->stop();
    // A fill may have been announced before the reply came through.
    onOrderUpdate(reply);
    if (stage == Stage::WaitFinal)
        QTimer::singleShot(kRestingMs, this, [this, no = entrustNo] { tellResting(no); });
}

void DeskAutomation::tellResting(const QString &no)
{
    if (stage != Stage::WaitFinal || no != entrustNo || restingTold)
        return;
    // Taken by the market and working there (a limit away from the quotes): what was asked is done, and the
    // picture may show it in the desk's lists; a final state that follows is still reported.
    if (!reportResting(report, orderFundAccount, no, orderCredit))
        return;
    restingTold = true;
    emit settled();
}

DeskAutomation::StoredOrder DeskAutomation::storedOrder(const QString &fundAccount, const QString &no, bool credit)
{
    VexBusinessData *store = VexBusinessData::GetInstance();
    StoredOrder out;
    const QString tradeAccount = store->GetTradeAccountByFundAccount(fundAccount);
    TSEntrustEntityField order {};
    const int found = credit ? store->GetKalCreditOrderByOrderID(tradeAccount, fundAccount, no, order)
                             : store->GetKalOrderByOrderID(tradeAccount, fundAccount, no, order);
    out.found = found == 1;
    out.status = out.found ? int(order.ordStatus) : -1;
    out.filled = out.found ? QString::number(order.cumQty, 'f', 0) : QStringLiteral("?");
    return out;
}

void DeskAutomation::reportFinal(
    const Report &report, const QString &fundAccount, const QString &no, int status, bool credit)
{
    const StoredOrder order = storedOrder(fundAccount, no, credit);
    if (status == 8)
        report("order-filled", QStringLiteral("%1 %2").arg(no, order.filled));
    else if (status == 9) // refused at the market after the gateway took it
        RunOutcome::report(report, "order-ended", QStringLiteral("%1 %2 %3").arg(no).arg(status).arg(order.filled));
    else
        report("order-ended", QStringLiteral("%1 %2 %3").arg(no).arg(status).arg(order.filled));
}

bool DeskAutomation::reportResting(const Report &report, const QString &fundAccount, const QString &no, bool credit)
{
    const StoredOrder order = storedOrder(fundAccount, no, credit);
    if (order.found && isFinalStatus(order.status))
        return false;
    report("order-resting",
        QStringLiteral("%1 %2 %3")
            .arg(no, order.found ? QString::number(order.status) : QStringLiteral("?"), order.filled));
    return true;
}

void DeskAutomation::onOrderUpdate(const QVariantMap &update)
{
    if (stage != Stage::WaitFinal || update.value(KEY_ENTRUST_NO).toString() != entrustNo)
        return;
    const int status = update.value(KEY_ORDER_STATUS).toInt();
    if (!isFinalStatus(status))
        return;
    orderCredit = update.value(KEY_ASSET_PROP).toString() == QLatin1String("7");
    const QString fundAccount = update.value(KEY_FUND_ACCOUNT).toString();
    reportFinal(report, fundAccount.isEmpty() ? orderFundAccount : fundAccount, entrustNo, status, orderCredit);
    finish();
}

void DeskAutomation::onQuote(const QString &key)
{
    if (!quoteBack)
        return;
    quoteBack = false;
    report("quote-after-relogin", key);
}

void DeskAutomation::onTradeLink(const QVariantMap &state)
{
    const bool up = LinkWatch::connectedIn(state, KEY_CONNECTED);
    if (!up && !tradeDown)
        report("link-lost", QStringLiteral("trade"));
    tradeDown = !up;
    // Typed again from the quantity on, as a trader who did not notice the red lamps would.
    if (!up && plan.againWhileDown && !typedWhileDown && stage == Stage::Done) {
        typedWhileDown = true;
        confirmed = false;
        stage = Stage::WaitProposal;
        waitedMs = 0;
        timer->start();
    }
}

void DeskAutomation::onQuoteLink(const QVariantMap &state)
{
    const bool up = LinkWatch::connectedIn(state, KEY_CONNECTED);
    if (!up && !quoteDown)
        report("link-lost", QStringLiteral("quote"));
    if (up && quoteDown)
        quoteBack = true;
    quoteDown = !up;
}

void DeskAutomation::onTradeLoggedInAgain()
{
    report("relogin", QString());
}

#include "DeskAutomation.moc"
