/*
 * Drives one margin order or collateral move through the desk's pages as a polled state machine:
 * open the page, type the security until its figure appears, enter the order, compare the
 * confirmation with what was typed, and follow what was sent. step() runs the stages that look at
 * widgets; onOrderReply() and onOrderUpdate() work on `orders`, filled from the confirmation and
 * keyed by fund account. A margin order waits for its split over the accounts, a collateral move
 * for the holding to change at the end. `waited` starts again with each working stage, so time
 * limits apply per stage.
 */
#include "MargindeskDriver.h"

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
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>

namespace {

const QString kEndpointId = QStringLiteral("margindeskDriver");
constexpr int kRetypeMs = 2000;
constexpr int kReclickMs = 2000;
// How long the holding may take to follow a finished move; after that it is reported unchanged,
// which is not a failure.
constexpr int kPositionWaitMs = 5000;

struct PageName
{
    const char *leaf;
    const char *english;
};
// The order matters: the first row is the default page and the only one priced as a buy.
const PageName kPages[] = {
    { "融资买入", "margin-buy" },
    { "融券卖出", "short-sell" },
    { "担保品划入", "transfer-in" },
    { "担保品划出", "transfer-out" },
};

// A whole number as the desk shows it (digits grouped with blanks); -1 for anything else.
qint64 shownQuantity(QString text)
{
    bool ok = false;
    // The grouping blanks go first: "12 300" gives 12300, while an empty cell fails to convert and
    // gives -1. The text is a copy, so the caller's string stays as it was.
    const qint64 value = text.remove(QLatin1Char(' ')).toLongLong(&ok);
    return ok ? value : -1;
}

// A price without trailing zeros: the page's validator takes only the decimals of the security.
QString priceText(double value)
{
    // Three decimals guarantee a point, where the loop stops: "12.340" becomes "12.34", and
    // "10.000" becomes "10." and then "10", never "1".
    QString text = QString::number(value, 'f', 3);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

// Finds a column by its header text, so the checks on the tables do not depend on the order of the
// columns. Callers must test for -1, which means no such title.
int columnTitled(const QAbstractItemModel *model, const QString &title)
{
    for (int column = 0; column < model->columnCount(); ++column)
        if (model->headerData(column, Qt::Horizontal).toString() == title)
            return column;
    return -1;
}

} // namespace

std::optional<MargindeskDriver::Plan> MargindeskDriver::planFrom(const QStringList &arguments, QString *error)
{
    const int at = arguments.indexOf(QStringLiteral("--margin-page"));
    const bool hasPage = at >= 0;
    // An option without a value leaves this empty, which matches no page name and is refused
    // below.
    const QString page = hasPage && at + 1 < arguments.size() ? arguments.at(at + 1) : QString();
    QString orderError;
    // Security, price and quantity follow the rules of DeskAutomation. A refusal there is passed
    // on before the page name is looked at.
    const std::optional<DeskAutomation::Plan> order = DeskAutomation::planFrom(arguments, &orderError);
    error->clear();
    if (!orderError.isEmpty()) {
        *error = orderError;
        return std::nullopt;
    }
    // No order and no error means nothing was asked, unless a page was named: a page cannot be
    // opened without a security.
    if (!order) {
        if (hasPage)
            *error = QStringLiteral("a page needs a security code of six digits");
        return std::nullopt;
    }
    Plan plan;
    plan.order = *order;
    plan.page = QString::fromUtf8(kPages[0].leaf);
    if (!hasPage)
        return plan;
    for (const PageName &name : kPages) {
        // Either name is accepted, but the plan keeps the leaf text, which clickGuide(),
        // transferPage() and the choice of the limit price compare with.
        if (page == QString::fromUtf8(name.leaf) || page == QLatin1String(name.english)) {
            plan.page = QString::fromUtf8(name.leaf);
            return plan;
        }
    }
    *error = QStringLiteral("the page must be margin-buy, short-sell, transfer-in or transfer-out");
    return std::nullopt;
}

MargindeskDriver::MargindeskDriver(QWidget *window, const Plan &plan, Report report, QObject *parent)
    : QObject(parent)
    , window(window)
    , plan(plan)
    , report(std::move(report))
    , endpoint(std::make_unique<DriverEndpoint>(
          kEndpointId, QStringList { MSG_CREDIT_ENTRUST_REPLY }, QStringList { EVT_CREDIT_ENTRUST_UPDATED }))
    , timer(new QTimer(this))
{
    connect(timer, &QTimer::timeout, this, &MargindeskDriver::step);
    // Queued, as deliveries come on the bus's threads while the handlers change `orders` and reach
    // widgets.
    connect(
        endpoint.get(), &DriverEndpoint::messageArrived, this,
        [this](const QString &, const QVariantMap &reply) { onOrderReply(reply); }, Qt::QueuedConnection);
    connect(
        endpoint.get(), &DriverEndpoint::eventArrived, this,
        [this](const QString &, const QVariantMap &update) { onOrderUpdate(update); }, Qt::QueuedConnection);
}

MargindeskDriver::~MargindeskDriver() = default;

void MargindeskDriver::start(int pollMs, int longestWaitMs)
{
    waitMs = longestWaitMs;
    timer->start(pollMs);
}

bool MargindeskDriver::transferPage() const
{
    // Both collateral leaves begin with these characters and the two margin leaves do not.
    return plan.page.startsWith(QStringLiteral("担保品"));
}

QWidget *MargindeskDriver::page() const
{
    // Looked up at each call, not kept, and null without a desk. Each of the two widgets serves
    // two leaves, so a visible page does not tell the direction.
    return desk ? desk->findChild<QWidget *>(
               transferPage() ? QStringLiteral("SingleCollateralWidget") : QStringLiteral("MarginTradeWidget"))
                : nullptr;
}

QString MargindeskDriver::securityKey() const
{
    // The plan has only the bare code, so both suffixes are tried: "600000" as "600000.101", then
    // as "600000.102". The first key the business data knows wins; an empty result means neither
    // is known.
    for (const char *market : { "101", "102" }) {
        const QString key = plan.order.security + QLatin1Char('.') + QLatin1String(market);
        TSMdcSecurityInfoField info {};
        if (VexBusinessData::GetInstance()->GetSecurityInfoByID(key, info) == 1)
            return key;
    }
    return QString();
}

double MargindeskDriver::creditHolding() const
{
    TSShareEntityField share {};
    const QString key = securityKey();
    // An unknown security or no holding counts as 0, so a first move into an account still shows
    // as a change. Depends on `creditAccount`, which stepOrder() sets.
    if (key.isEmpty() || VexBusinessData::GetInstance()->GetKalShareBySymbol(creditAccount, key, share) != 1)
        return 0;
    return double(share.totalQuantity);
}

// A trader's click on the guide's leaf: its group opened, the leaf scrolled into sight and clicked.
bool MargindeskDriver::clickGuide(const QString &text)
{
    auto *tree = desk->findChild<QTreeWidget *>(QStringLiteral("treeWidget_trade"));
    if (tree == nullptr)
        return false;
    const QList<QTreeWidgetItem *> items = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    if (items.isEmpty())
        return false;
    QTreeWidgetItem *leaf = items.first();
    // The groups are opened first, because a leaf inside a closed one has no rectangle to click.
    for (QTreeWidgetItem *group = leaf->parent(); group != nullptr; group = group->parent())
        group->setExpanded(true);
    tree->scrollToItem(leaf);
    // The rectangle is in viewport coordinates, so the events go to the viewport and not to the
    // tree itself.
    const QPoint at = tree->visualItemRect(leaf).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tree->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tree->viewport(), &release);
    return true;
}

void MargindeskDriver::fail(const char *milestone, const QString &detail)
{
    RunOutcome::report(report, milestone, detail);
    finish();
}

void MargindeskDriver::finish()
{
    timer->stop();
    if (stage == Stage::Done)
        return;
    // `orders` is kept after the end: onOrderUpdate() still needs it to report the final state of
    // an order told resting.
    stage = Stage::Done;
    emit settled();
}

void MargindeskDriver::step()
{
    // Counted in timer ticks, so time spent in a blocked event loop does not use up a limit.
    waited += timer->interval();
    // With the window gone no stage can get further, so the run settles instead of polling on.
    if (!window) {
        finish();
        return;
    }
    switch (stage) {
    case Stage::FindDesk:
        desk = window->findChild<QWidget *>(QStringLiteral("MargindeskWidget"));
        // Existing is not enough: a desk that is built but hidden could not be clicked as a trader
        // would.
        if (!desk || !desk->isVisible()) {
            if (waited >= waitMs)
                fail("margin-desk-not-found");
            return;
        }
        // Keys and clicks reach the desk through an active window, as a trader's do.
        window->activateWindow();
        QApplication::setActiveWindow(window);
        // The result may be ignored, since the next stage repeats the click until the page is
        // visible.
        clickGuide(plan.page);
        stage = Stage::OpenPage;
        waited = 0;
        return;
    case Stage::OpenPage: {
        QWidget *shown = page();
        // With a tick of 100 ms the guide is clicked again at 2000, 4000 and so on. A tick that
        // does not divide 2000 makes it rarer: 300 ms first meets the test at 6000.
        if (shown == nullptr || !shown->isVisible()) {
            if (waited >= waitMs)
                fail("margin-page-not-shown", plan.page);
            else if (waited % kReclickMs == 0)
                clickGuide(plan.page);
            return;
        }
        stage = Stage::TypeSecurity;
        waited = 0;
        return;
    }
    case Stage::TypeSecurity:
    case Stage::WaitSecurity:
        stepSecurity();
        return;
    case Stage::TypeOrder:
    case Stage::WaitSplit:
        stepOrder();
        return;
    case Stage::WaitConfirmation:
        stepConfirmation();
        return;
    case Stage::WaitOrders:
        // Replies and updates take the run out of this stage; a step here only deals with the time
        // running out.
        if (waited >= waitMs) {
            // Which orders the gateway never answered, or which never ended.
            QStringList silent;
            QStringList open;
            for (const auto &entry : orders) {
                if (entry.second.entrustNo.isEmpty() && !entry.second.ended)
                    silent << entry.first;
                else if (!entry.second.ended && !entry.second.resting)
                    open << entry.second.entrustNo;
            }
            // Unanswered orders are named by account, as they have no number yet, and open ones by
            // number. If there are both, the unanswered ones are reported.
            if (!silent.isEmpty())
                fail("order-no-reply", silent.join(QLatin1Char(' ')));
            else
                fail("order-not-final", open.join(QLatin1Char(' ')));
        }
        return;
    case Stage::WaitPosition: {
        const double now = creditHolding();
        // Reports before and after: a move of 200 out of 1000 gives "1000 800". With no change in
        // time it gives "1000 1000", and the run ends without a failure.
        if (now != holdingBefore || waited >= kPositionWaitMs) {
            report("transfer-position",
                QStringLiteral("%1 %2").arg(QString::number(holdingBefore, 'f', 0), QString::number(now, 'f', 0)));
            finish();
        }
        return;
    }
    case Stage::Done:
        return;
    }
}

void MargindeskDriver::stepSecurity()
{
    QWidget *shown = page();
    auto *code = shown ? shown->findChild<QLineEdit *>(
                     transferPage() ? QStringLiteral("lineEdit_securityCode") : QStringLiteral("lineEdit_securityId"))
                       : nullptr;
    auto *figure = shown ? shown->findChild<QLineEdit *>(
                       transferPage() ? QStringLiteral("lineEdit_availableQty") : QStringLiteral("lineEdit_price"))
                         : nullptr;
    if (code == nullptr || figure == nullptr) {
        fail("margin-page-not-shown", plan.page);
        return;
    }
    if (stage == Stage::TypeSecurity) {
        DeskAutomation::typeInto(code, plan.order.security, true);
        stage = Stage::WaitSecurity;
        waited = 0;
        typed = 0;
        return;
    }
    // `typed` counts from the last typing and `waited` from the start of the stage, so typing
    // again does not extend the limit.
    typed += timer->interval();
    // The margin page fills its price from the first quote of the security; the transfer page shows what can be
    // moved once the holding is known. Until then the look-up may still be loading: the code is typed again.
    const bool known = transferPage() ? shownQuantity(figure->text()) > 0 : figure->text().toDouble() > 0;
    if (!known) {
        if (waited >= waitMs) {
            if (!transferPage()) {
                fail("desk-no-quote");
                return;
            }
            // Which accounts the page looked at: the credit account and its related ordinary account.
            QStringList accounts;
            for (const char *name : { "comboBox_creditFundAccount", "comboBox_fundAccount" })
                if (auto *box = shown->findChild<QComboBox *>(QString::fromLatin1(name)))
                    accounts << box->currentText();
            fail("transfer-nothing-available", accounts.join(QLatin1Char(' ')));
        } else if (typed >= kRetypeMs) {
            DeskAutomation::typeInto(code, plan.order.security, true);
            typed = 0;
        }
        return;
    }
    report("desk-security", plan.order.security);
    if (transferPage())
        report("transfer-available", QString::number(shownQuantity(figure->text())));
    else
        report("desk-quote", figure->text());
    // Without a quantity only the security was to be shown, and it now is.
    if (plan.order.quantity <= 0) {
        finish();
        return;
    }
    stage = Stage::TypeOrder;
    waited = 0;
}

void MargindeskDriver::stepOrder()
{
    QWidget *shown = page();
    if (shown == nullptr) {
        fail("margin-page-not-shown", plan.page);
        return;
    }
    const QString quantity = QString::number(plan.order.quantity);
    if (transferPage()) {
        auto *qty = shown->findChild<QLineEdit *>(QStringLiteral("lineEdit_transferQty"));
        auto *account = shown->findChild<QComboBox *>(QStringLiteral("comboBox_creditFundAccount"));
        auto *transfer = shown->findChild<QPushButton *>(QStringLiteral("pushButton_transfer"));
        if (qty == nullptr || account == nullptr || transfer == nullptr) {
            fail("margin-page-not-shown", plan.page);
            return;
        }
        // Return ends the edit, which the page takes as the quantity.
        DeskAutomation::typeInto(qty, quantity, true);
        // The account comes first because creditHolding() reads it. Both are taken before the
        // click: one is what the confirmation must name, the other what the later holding is
        // compared with.
        creditAccount = account->currentText();
        holdingBefore = creditHolding();
        stage = Stage::WaitConfirmation;
        waited = 0;
        // The click opens the confirmation: not from inside this step.
        QTimer::singleShot(0, transfer, &QPushButton::click);
        return;
    }
    auto *priceEdit = shown->findChild<QLineEdit *>(QStringLiteral("lineEdit_price"));
    auto *qty = shown->findChild<QLineEdit *>(QStringLiteral("lineEdit_orderQty"));
    if (priceEdit == nullptr || qty == nullptr) {
        fail("margin-page-not-shown", plan.page);
        return;
    }
    if (stage == Stage::TypeOrder) {
        price = plan.order.price;
        if (price.isEmpty()) {
            // A buy at the day's upper limit (a sell at the lower) fills at the book's prices whatever the walk did.
            VexStockQuote quote;
            // If the quote is not found the price stays empty, which the test below treats like a
            // price of zero.
            if (VexBusinessData::GetInstance()->GetStockQuote(securityKey(), quote) == 1)
                price = priceText(plan.page == QString::fromUtf8(kPages[0].leaf) ? quote.StockRecord.UpperLimit
                                                                                 : quote.StockRecord.LowerLimit);
        }
        // Text that is empty or no number converts to 0, so one test covers a missing quote, a
        // limit of zero and an unusable price.
        if (!(price.toDouble() > 0)) {
            fail("desk-no-quote");
            return;
        }
        // Return in the price field moves on to the quantity; leaving the field makes the page take the price.
        DeskAutomation::typeInto(priceEdit, price, true);
        // No Return here: it asks for the order and is sent only once the split adds up to the
        // whole quantity.
        DeskAutomation::typeInto(qty, quantity, false);
        stage = Stage::WaitSplit;
        waited = 0;
        return;
    }
    QString split;
    // The page fills in the split over several ticks. On a timeout the rows seen last go into the
    // report.
    if (!splitDone(&split)) {
        if (waited >= waitMs)
            fail("order-not-split", split);
        return;
    }
    // Set before the key is sent: sendEvent() returns only when the page has handled it, and a
    // step running meanwhile must already look for the confirmation.
    stage = Stage::WaitConfirmation;
    waited = 0;
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(qty, &enter);
}

// Whether the split table allocated the whole quantity over its accounts (each maximum answered by then).
bool MargindeskDriver::splitDone(QString *shown) const
{
    // Relies on the page being there, which stepOrder() has checked just before the call.
    auto *table = page()->findChild<QTableWidget *>(QStringLiteral("tableWidget_splitOrder"));
    if (table == nullptr)
        return false;
    const int allocated = columnTitled(table->model(), QStringLiteral("分配量"));
    const int account = columnTitled(table->model(), QStringLiteral("资金账户"));
    if (allocated < 0 || account < 0)
        return false;
    qint64 sum = 0;
    QStringList rows;
    for (int row = 0; row < table->rowCount(); ++row) {
        const QTableWidgetItem *qty = table->item(row, allocated);
        const QTableWidgetItem *name = table->item(row, account);
        const qint64 value = qty ? shownQuantity(qty->text()) : 0;
        // An unreadable cell is listed as -1 but adds nothing, so it cannot offset another
        // account's share.
        sum += qMax<qint64>(value, 0);
        rows << QStringLiteral("%1:%2").arg(name ? name->text() : QString()).arg(value);
    }
    *shown = rows.join(QLatin1Char(','));
    // For a planned 500, rows of 300 and 200 are done; 300 and a blank cell make 300, and the wait
    // goes on. More than was planned is not done either.
    return sum == plan.order.quantity;
}

void MargindeskDriver::stepConfirmation()
{
    // A check of the page that refused the order asks in a box of its own: it is answered and the run ends.
    QWidget *modal = QApplication::activeModalWidget();
    // Looked for before the confirmation, which does not come once the page has refused the order;
    // waiting for it would only end in a timeout that hides the reason.
    if (modal && modal->objectName() == QLatin1String("HVMessageBox")) {
        auto *text = modal->findChild<QLabel *>(QStringLiteral("contentLabel"));
        RunOutcome::report(report, "order-check-refused", text ? text->text() : QString());
        QTimer::singleShot(0, modal, &QWidget::close);
        finish();
        return;
    }
    QWidget *shown = page();
    QWidget *content = shown ? shown->findChild<QWidget *>(QStringLiteral("OrderMessageWidget")) : nullptr;
    auto *table = content ? content->findChild<QTableView *>(QStringLiteral("confirmTableView")) : nullptr;
    // The widget can exist while hidden, so it must also be visible before its rows are taken as
    // this order's.
    if (table == nullptr || !content->isVisible()) {
        if (waited >= waitMs)
            fail("order-no-confirmation");
        return;
    }
    const QAbstractItemModel *model = table->model();
    const int account = columnTitled(model, QStringLiteral("资金账户"));
    const int code = columnTitled(model, QStringLiteral("证券代码"));
    const int qty = columnTitled(model, QStringLiteral("委托数量"));
    // This local is a column number and hides the member of the same name, hence `this->price` in
    // the comparison below.
    const int price = columnTitled(model, QStringLiteral("委托价格"));
    // Only what was typed is confirmed: the security, the whole quantity, the price on the margin page and the
    // page's credit account for a move.
    bool ours = model->rowCount() > 0 && account >= 0 && code >= 0 && qty >= 0 && price >= 0;
    qint64 sum = 0;
    QStringList rows;
    QStringList placed; // the rows with a quantity: those the confirmation sends
    std::map<QString, Order> listed;
    // The loop stops at the first row that does not fit, so a refusal lists the rows up to and
    // including that one.
    for (int row = 0; ours && row < model->rowCount(); ++row) {
        const QString fundAccount = model->index(row, account).data().toString();
        const qint64 quantity = shownQuantity(model->index(row, qty).data().toString());
        const QString shownPrice = model->index(row, price).data().toString();
        rows << QStringLiteral("%1 %2@%3").arg(fundAccount).arg(quantity).arg(shownPrice);
        // An unreadable quantity is -1 and fails. So does an account already listed with a
        // quantity, as `orders` has one entry per account. qFuzzyCompare() does not work near 0,
        // so 1.0 is added on both sides; "12.50" and "12.5" agree.
        ours = model->index(row, code).data().toString() == plan.order.security && quantity >= 0
            && !listed.count(fundAccount)
            && (transferPage() ? fundAccount == creditAccount
                               : qFuzzyCompare(1.0 + shownPrice.toDouble(), 1.0 + this->price.toDouble()));
        sum += quantity;
        // An account with nothing allocated gets no entry, otherwise WaitOrders would wait for a
        // reply to an order that is not sent.
        if (quantity > 0) {
            listed[fundAccount].quantity = QString::number(quantity);
            placed << rows.last();
        }
    }
    // Rows that each fit can still leave out an account or hold other amounts; only the total
    // shows that.
    ours = ours && sum == plan.order.quantity;
    // The buttons belong to the dialog around the content, so they are searched from its window:
    // btnCommon1 accepts, btnCommon declines.
    QWidget *dialog = content->window();
    auto *button = dialog->findChild<QPushButton *>(ours ? QStringLiteral("btnCommon1") : QStringLiteral("btnCommon"));
    if (!ours) {
        RunOutcome::report(report, "order-confirmation-refused", rows.join(QLatin1Char(',')));
        if (button)
            QTimer::singleShot(0, button, &QPushButton::click);
        finish();
        return;
    }
    for (const QString &row : qAsConst(placed))
        report("order-confirmed", row);
    // The table and the stage are in place before the click is queued, so that even a very quick
    // reply finds its order.
    orders = std::move(listed);
    stage = Stage::WaitOrders;
    waited = 0;
    if (button)
        QTimer::singleShot(0, button, &QPushButton::click);
}

void MargindeskDriver::onOrderReply(const QVariantMap &reply)
{
    const auto order = orders.find(reply.value(KEY_FUND_ACCOUNT).toString());
    // Only the first reply for a confirmed account and this security counts. Once an order has a
    // number or has ended, another reply changes nothing.
    if (stage != Stage::WaitOrders || order == orders.end() || order->second.ended || !order->second.entrustNo.isEmpty()
        || reply.value(KEY_SECURITY_CODE).toString() != plan.order.security)
        return;
    const int code = reply.value(KEY_ERROR_CODE).toInt();
    if (code != 0) {
        RunOutcome::report(report, "order-refused",
            QStringLiteral("%1 %2 %3").arg(order->first).arg(code).arg(reply.value(KEY_ERROR_MESSAGE).toString()));
        // A refusal ends this account's order only; the others are still followed, and the run
        // settles when none is open.
        order->second.ended = true;
    } else {
        // Stored before the reply is handed to onOrderUpdate() below, which compares the numbers.
        order->second.entrustNo = reply.value(KEY_ENTRUST_NO).toString();
        report("order-sent",
            QStringLiteral("%1 %2 %3").arg(order->second.entrustNo, order->first, order->second.quantity));
        // An order of a margin page may rest at the market; a collateral move does not.
        if (!transferPage())
            QTimer::singleShot(DeskAutomation::kRestingMs, this,
                [this, account = order->first, no = order->second.entrustNo] { tellResting(account, no); });
    }
    // Each accepted or refused order gives the remaining ones the full waiting time again.
    waited = 0;
    // A fill may have been announced before the reply came through.
    onOrderUpdate(reply);
}

void MargindeskDriver::tellResting(const QString &fundAccount, const QString &entrustNo)
{
    // Called a fixed time after the order was taken, when it may have ended or the run may be
    // over. The number makes sure it is still the same order.
    const auto order = orders.find(fundAccount);
    if (stage != Stage::WaitOrders || order == orders.end() || order->second.ended || order->second.resting
        || order->second.entrustNo != entrustNo)
        return;
    // On false the order is not counted as resting: it still has to reach a final state, or the
    // stage runs out of time.
    if (!DeskAutomation::reportResting(report, fundAccount, entrustNo, true))
        return;
    order->second.resting = true;
    settleOnceAnswered();
}

void MargindeskDriver::onOrderUpdate(const QVariantMap &update)
{
    const auto order = orders.find(update.value(KEY_FUND_ACCOUNT).toString());
    if (order == orders.end())
        return;
    Order &placed = order->second;
    // One told resting is still followed once the run settled: a final state after it is reported too.
    if (stage != Stage::WaitOrders && !placed.resting)
        return;
    // The account alone is not enough, as it may have other orders: only an update with this
    // order's number can end it, and only once.
    if (!placed.ended && !placed.entrustNo.isEmpty() && update.value(KEY_ENTRUST_NO).toString() == placed.entrustNo) {
        const int status = update.value(KEY_ORDER_STATUS).toInt();
        if (DeskAutomation::isFinalStatus(status)) {
            DeskAutomation::reportFinal(report, order->first, placed.entrustNo, status, true);
            placed.ended = true;
        }
    }
    // Also reached when onOrderReply() passes its reply on, so a refusal that ended the last open
    // order settles the run.
    if (stage == Stage::WaitOrders)
        settleOnceAnswered();
}

void MargindeskDriver::settleOnceAnswered()
{
    bool working = false;
    for (const auto &entry : orders) {
        // One order that has neither ended nor been told resting keeps the run waiting. With one
        // filled and one resting the loop completes and `working` is true.
        if (!entry.second.ended && !entry.second.resting)
            return;
        working = working || !entry.second.ended;
    }
    // Taken and working at the market: what was asked is done, and the picture shows the desk as it is.
    if (working) {
        finish();
        return;
    }
    // All orders have ended by now, refused ones included. A collateral move does not get here as
    // resting, since no resting check is started for it.
    if (transferPage()) {
        stage = Stage::WaitPosition;
        waited = 0;
        return;
    }
    // The executions tab shows what the split did, one fill per account.
    clickGuide(QStringLiteral("成交"));
    finish();
}
