#include "NewShareDriver.h"

#include "RunOutcome.h"

#include <VexBizLogic.h>
#include <VexBusinessData.h>

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTableView>
#include <QTimer>
#include <QTreeWidget>

namespace {

// Columns of the new stock table: the tick, the account, the code, the quantity and 已经申购.
constexpr int kTickColumn = 0;
constexpr int kAccountColumn = 2;
constexpr int kCodeColumn = 3;
constexpr int kQuantityColumn = 5;
constexpr int kBoughtColumn = 9;
// The tick of a row (2 ticked) as the table gives it.
constexpr int kTickRole = Qt::UserRole;
// How long the summary may take after the confirmation: the page waits 30 s for answers that do not come.
constexpr int kSummaryWaitMs = 45000;

QWidget *openBox(const QString &title)
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || modal->objectName() != QLatin1String("HVMessageBox"))
        return nullptr;
    auto *shown = modal->findChild<QLabel *>(QStringLiteral("titleLable"));
    return shown && shown->text() == title ? modal : nullptr;
}

QString boxText(QWidget *box)
{
    auto *text = box->findChild<QLabel *>(QStringLiteral("contentLabel"));
    return text ? text->text() : QString();
}

} // namespace

std::optional<NewShareDriver::Plan> NewShareDriver::planFrom(const QStringList &arguments)
{
    Plan plan;
    const int triggered = arguments.indexOf(QStringLiteral("--subscribe-new-shares"));
    const int look = arguments.indexOf(QStringLiteral("--look-at-new-shares"));
    if (arguments.contains(QStringLiteral("--subscribe-while-down"))) {
        plan.mode = Plan::WhileDown;
    } else if (triggered >= 0 && triggered + 1 < arguments.size()) {
        plan.mode = Plan::WhenTriggered;
        plan.trigger = arguments.at(triggered + 1);
    } else if (look >= 0) {
        plan.mode = Plan::Look;
        plan.endOnOrders = arguments.value(look + 1) == QLatin1String("orders");
    } else {
        return std::nullopt;
    }
    return plan;
}

NewShareDriver::NewShareDriver(QWidget *window, const Plan &plan, Report report, QObject *parent)
    : QObject(parent)
    , window(window)
    , plan(plan)
    , report(std::move(report))
{
}

void NewShareDriver::start(int poll, int wait, int linkWait)
{
    pollMs = poll;
    waitMs = wait;
    linkWaitMs = linkWait;
    auto *timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &NewShareDriver::step);
    timer->start(pollMs);
}

QAbstractItemModel *NewShareDriver::offers() const
{
    auto *table = page ? page->findChild<QAbstractItemView *>(QStringLiteral("tableView_stock")) : nullptr;
    return table ? table->model() : nullptr;
}

// The desk's order view while 现货申购委托 shows it.
QAbstractItemModel *NewShareDriver::subscriptionOrders() const
{
    if (!desk)
        return nullptr;
    for (QWidget *candidate : desk->findChildren<QWidget *>()) {
        if (!candidate->inherits("EntrustDetailWidget") || !candidate->isVisible())
            continue;
        auto *table = candidate->findChild<QTableView *>(QStringLiteral("tableViewTransation"));
        return table ? table->model() : nullptr;
    }
    return nullptr;
}

// Clicks the item of the desk's guide as a trader does.
bool NewShareDriver::openGuideItem(const QString &text)
{
    auto *guide = desk ? desk->findChild<QTreeWidget *>(QStringLiteral("treeWidget_trade")) : nullptr;
    const QList<QTreeWidgetItem *> items
        = guide ? guide->findItems(text, Qt::MatchExactly | Qt::MatchRecursive) : QList<QTreeWidgetItem *>();
    if (items.isEmpty())
        return false;
    guide->setCurrentItem(items.first());
    emit guide->itemClicked(items.first(), 0);
    return true;
}

void NewShareDriver::press()
{
    waited = 0;
    stage = Stage::WaitQuestion;
    // The click opens the page's question, which waits in an event loop of its own: not from inside this step.
    const QList<QPushButton *> buttons = page->findChildren<QPushButton *>();
    for (QPushButton *button : buttons) {
        if (button->text() == QStringLiteral("申购")) {
            QTimer::singleShot(0, button, &QPushButton::click);
            return;
        }
    }
    fail("newshare-not-confirmed");
}

void NewShareDriver::reportRows()
{
    QAbstractItemModel *model = offers();
    QStringList rows;
    for (int row = 0; model && row < model->rowCount(); ++row) {
        rows << QStringLiteral("%1/%2/%3/%4")
                    .arg(model->index(row, kAccountColumn).data().toString(),
                        model->index(row, kCodeColumn).data().toString())
                    .arg(model->index(row, kTickColumn).data(kTickRole).toInt() == 2 ? 1 : 0)
                    .arg(model->index(row, kBoughtColumn).data().toString());
    }
    const QString text = rows.join(QLatin1Char(','));
    if (text == lastRows)
        return;
    lastRows = text;
    report("newshare-rows", text);
}

void NewShareDriver::fail(const char *milestone)
{
    RunOutcome::report(report, milestone);
    finish();
}

void NewShareDriver::settle()
{
    if (settledOnce)
        return;
    settledOnce = true;
    emit settled();
}

void NewShareDriver::finish()
{
    if (stage == Stage::Done)
        return;
    stage = Stage::Done;
    settle();
}

void NewShareDriver::step()
{
    if (stage == Stage::Done || !window)
        return;
    waited += pollMs;
    switch (stage) {
    case Stage::FindDesk: {
        desk = window->findChild<QWidget *>(QStringLiteral("MulAccountTransWidget"));
        if (!desk || !desk->isVisible() || !openGuideItem(QStringLiteral("新股申购"))) {
            if (waited > waitMs)
                fail("newshare-desk-not-found");
            return;
        }
        page = desk->findChild<QWidget *>(QStringLiteral("NewStock"));
        if (!page) {
            if (waited > waitMs)
                fail("newshare-desk-not-found");
            return;
        }
        waited = 0;
        stage = Stage::WaitOffer;
        return;
    }
    case Stage::WaitOffer: {
        QAbstractItemModel *model = offers();
        bool withQuantity = false;
        QSet<QString> listed;
        for (int row = 0; model && row < model->rowCount(); ++row) {
            withQuantity = withQuantity || model->index(row, kQuantityColumn).data().toInt() > 0;
            listed << model->index(row, kAccountColumn).data().toString();
        }
        if (!withQuantity) {
            if (waited > waitMs)
                fail("newshare-no-offer");
            return;
        }
        // The page adds each account's rows as its day's issues come in: the offer is whole once every account
        // that may subscribe is listed (one with nothing offered never is, so the wait is bounded).
        const QStringList accounts = VexBusinessData::GetInstance()->GetIPOFundAccounts();
        if (!listed.contains(QSet<QString>(accounts.cbegin(), accounts.cend())) && waited <= waitMs)
            return;
        report("newshare-offered", QString::number(model->rowCount()));
        reportRows();
        waited = 0;
        stage = plan.mode == Plan::WhileDown   ? Stage::WaitLinkDown
            : plan.mode == Plan::WhenTriggered ? Stage::WaitTrigger
                                               : Stage::WaitBought;
        return;
    }
    case Stage::WaitLinkDown: {
        if (VexBizLogic::GetInstance()->GetConnectStatus()) {
            if (waited > linkWaitMs)
                fail("newshare-link-stayed-up");
            return;
        }
        report("newshare-link-down", QString());
        press();
        return;
    }
    case Stage::WaitTrigger: {
        reportRows();
        if (!QFile::exists(plan.trigger))
            return;
        report("newshare-triggered", QString());
        press();
        return;
    }
    case Stage::WaitQuestion: {
        QWidget *question = openBox(QStringLiteral("提示"));
        if (!question) {
            if (waited > waitMs)
                fail("newshare-not-confirmed");
            return;
        }
        auto *yes = question->findChild<QPushButton *>(QStringLiteral("btnLeft"));
        if (boxText(question) != QStringLiteral("是否确认申购？") || !yes) {
            fail("newshare-not-confirmed");
            return;
        }
        sinceConfirmed.start();
        waited = 0;
        stage = Stage::WaitSummary;
        QTimer::singleShot(0, yes, &QPushButton::click);
        return;
    }
    case Stage::WaitSummary: {
        QWidget *summary = openBox(QStringLiteral("申购结果"));
        if (!summary) {
            // With the link down the page answers at once: a summary that only came from its own wait is late.
            if (waited > (plan.mode == Plan::WhileDown ? waitMs : kSummaryWaitMs))
                fail("newshare-no-summary");
            return;
        }
        report("newshare-summary",
            QString::number(sinceConfirmed.elapsed()) + QLatin1Char(' ')
                + boxText(summary).replace(QLatin1Char('\n'), QLatin1Char(' ')));
        if (plan.mode == Plan::WhileDown) {
            finish();
            return;
        }
        // The box is dismissed as a trader does, so the page can be watched.
        if (auto *ok = summary->findChild<QPushButton *>(QStringLiteral("btnLeft")))
            QTimer::singleShot(0, ok, &QPushButton::click);
        waited = 0;
        stage = Stage::WaitBought;
        return;
    }
    case Stage::WaitBought: {
        reportRows();
        // A row whose last field, 已经申购, is above 0.
        static const QRegularExpression boughtRow(QStringLiteral("/[1-9][0-9]*(,|$)"));
        const bool bought = lastRows.contains(boughtRow);
        if (!bought && waited <= (plan.mode == Plan::Look ? waitMs : linkWaitMs))
            return;
        waited = 0;
        stage = Stage::ShowOrders;
        openGuideItem(QStringLiteral("现货申购委托"));
        return;
    }
    case Stage::ShowOrders:
    case Stage::Watch: {
        QAbstractItemModel *orders = subscriptionOrders();
        if (orders && orders->rowCount() != lastOrders) {
            lastOrders = orders->rowCount();
            report("newshare-subscription-orders", QString::number(lastOrders));
        }
        reportRows();
        if (stage == Stage::ShowOrders && (lastOrders > 0 || waited > waitMs)) {
            stage = Stage::Watch;
            if (!plan.endOnOrders)
                openGuideItem(QStringLiteral("新股申购"));
            // The view just opened paints first.
            QTimer::singleShot(500, this, &NewShareDriver::settle);
        }
        return;
    }
    case Stage::Done:
        return;
    }
}
