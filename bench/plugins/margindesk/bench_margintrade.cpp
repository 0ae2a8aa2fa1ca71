// The margin order page's sending road, against the trade gateway on loopback:
// - Return in the quantity field of a margin buy split over 10 credit accounts, the confirmation painted with its
//   orders and then committed (the trader's reading time left out), to the tenth order at the gateway, beside one
//   unsplit margin order (single-account mode) measured in the same run; the ratio of their medians says what the split
//   costs beyond the orders themselves (goal under 10);
// - the commit of the confirmation of a margin buy split over 50 credit accounts to the fiftieth order at the
//   gateway, beside the same 50 requests sent straight through the business logic (goal under 1.5).

#include "BenchLatency.h"
#include "BenchSession.h"
#include "BenchTradeGateway.h"

#include <VexBusinessData.h>
#include <confirm/OrderMessageWidget.h>
#include <entry/MarginTradeWidget.h>
#include <split/SplitAccountInfo.h>
#include <split/SplitOrderWidget.h>

#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QSettings>
#include <QTableView>

#include <chrono>
#include <map>
#include <mutex>
#include <thread>

namespace pb = com::halvanesec::trellon::plenwise::model;

namespace {

using Clock = std::chrono::steady_clock;
using vexbench::pump;
using vexbench::setText;

std::mutex g_mutex;
std::vector<Clock::time_point> g_arrivals;

QByteArray accountName(int i)
{
    return "C" + QByteArray::number(700000 + i);
}

void fillStore(int accounts)
{
    VexBusinessData *store = VexBusinessData::GetInstance();
    store->ClearAll();
    TSTradingUserInfoField user {};
    setText(user.UserName, "trader1");
    store->SetLoginAccount(user);
    for (int i = 0; i < accounts; ++i) {
        TSFundAccountField record {};
        setText(record.FundAccount, accountName(i));
        setText(record.AssetProp, "7");
        setText(record.ProductName, "产品" + QByteArray::number(i));
        store->AddFundAccount(record);
        TSStockAccountField stock {};
        setText(stock.StockAccount, "E" + accountName(i));
        setText(stock.FundAccount, accountName(i));
        stock.ExchangeType = 101;
        store->AddStockAccounts(QString::fromLatin1(accountName(i)), &stock, 1);
    }
    TSMdcSecurityInfoField info {};
    setText(info.StockCode, "600036");
    info.MarketCode = TSMarketCodeEnum(101);
    info.SecurityType = 2;
    setText(info.StockName, "招商银行");
    store->AddSecurityInfo({ info });
}

size_t arrived()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_arrivals.size();
}

// Waits (off the event loop, as the user's Return leaves it) until the gateway has seen `count` more orders;
// returns the arrival of the last of them.
bool waitArrivals(size_t before, size_t count, Clock::time_point &last)
{
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (arrived() < before + count && Clock::now() < deadline)
        std::this_thread::yield();
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_arrivals.size() < before + count)
        return false;
    last = g_arrivals[before + count - 1];
    return true;
}

// A margin buy page on 600036 at 10.50 with every account's maximum known, split or in single-account mode.
struct MarginPage
{
    explicit MarginPage(int accounts, bool single)
        : filled((fillStore(accounts), true))
    {
        page.resize(678, 900);
        page.show();
        page.setSide(14);
        if (single)
            page.slotSingleModeStateChanged(1);
        page.slotSecurityIdChanged(QStringLiteral("600036.101"));
        auto &rows = const_cast<std::map<QString, margindesk::SplitAccountInfo> &>(page.splitTable()->accounts());
        for (auto &entry : rows)
            entry.second.maxOrderQty = 10000000;
        qty = page.findChild<QLineEdit *>(QStringLiteral("lineEdit_orderQty"));
        page.findChild<QLineEdit *>(QStringLiteral("lineEdit_price"))->setText(QStringLiteral("10.50"));
        page.slotPriceLineEditFinished();
        page.slotQtyLineEditTextChanged(QString::number(accounts * 100));
        pump(50);
    }
    bool filled; // the store holds the accounts before the page reads them
    margindesk::MarginTradeWidget page;
    QLineEdit *qty = nullptr;
};

// Return in the quantity field, the confirmation's orders painted and committed at once, to the last order at the
// gateway.
void returnToLastOrder(benchmark::State &state, int accounts, bool single, std::vector<double> &delaysUs)
{
    MarginPage margin(accounts, single);
    const size_t expected = single ? 1 : size_t(accounts);
    for (auto _ : state) {
        const size_t before = arrived();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        const auto start = Clock::now();
        QApplication::sendEvent(margin.qty, &press);
        QPointer<margindesk::OrderMessageWidget> dialog = margin.page.orderDialog();
        if (!dialog) {
            state.SkipWithError("no confirmation opened");
            break;
        }
        // The trader commits what the confirmation shows: its orders are on the screen first.
        auto *orders = dialog->findChild<QTableView *>();
        bool painted = false;
        vexbench::PaintWatch watch([&painted](QObject *) { painted = true; });
        if (orders)
            orders->viewport()->installEventFilter(&watch);
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        while (orders && !painted && Clock::now() < deadline)
            QApplication::processEvents();
        if (orders)
            orders->viewport()->removeEventFilter(&watch);
        if (!painted) {
            state.SkipWithError("the confirmation's orders were not painted");
            break;
        }
        dialog->slotBtnCommitClicked();
        Clock::time_point last;
        if (!waitArrivals(before, expected, last)) {
            state.SkipWithError("the orders did not all reach the gateway");
            break;
        }
        delaysUs.push_back(std::chrono::duration<double, std::micro>(last - start).count());
        state.PauseTiming();
        while (dialog)
            QApplication::processEvents();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}

std::vector<double> g_unsplitUs;

void unsplitMarginOrder(benchmark::State &state)
{
    g_unsplitUs.clear();
    returnToLastOrder(state, 10, true, g_unsplitUs);
    vexbench::setLatencyCounters(state, g_unsplitUs);
}

void splitOverTenAccounts(benchmark::State &state)
{
    std::vector<double> delaysUs;
    returnToLastOrder(state, 10, false, delaysUs);
    vexbench::setLatencyCounters(state, delaysUs);
    const double single = vexbench::percentile(g_unsplitUs, 0.5);
    if (single > 0) {
        state.counters["ratio_p50"] = vexbench::percentile(delaysUs, 0.5) / single;
        state.counters["ratio_p99"] = vexbench::percentile(delaysUs, 0.99) / vexbench::percentile(g_unsplitUs, 0.99);
    }
}

std::vector<double> g_straightUs;

// 50 requests as the confirmation holds them, sent straight through the business logic.
void fiftyStraight(benchmark::State &state)
{
    g_straightUs.clear();
    MarginPage margin(50, false);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(margin.qty, &press);
    QPointer<margindesk::OrderMessageWidget> dialog = margin.page.orderDialog();
    if (!dialog) {
        state.SkipWithError("no confirmation opened");
        return;
    }
    const QList<TSSingleEntrustField> requests = dialog->model()->entrustList();
    emit dialog->orderClose();
    for (auto _ : state) {
        const size_t before = arrived();
        const auto start = Clock::now();
        for (TSSingleEntrustField request : requests)
            VexBizLogic::GetInstance()->sendEntrustReq(request);
        Clock::time_point last;
        if (!waitArrivals(before, size_t(requests.size()), last)) {
            state.SkipWithError("the orders did not all reach the gateway");
            break;
        }
        g_straightUs.push_back(std::chrono::duration<double, std::micro>(last - start).count());
    }
    vexbench::setLatencyCounters(state, g_straightUs);
}

// The commit of the confirmation of a split over 50 accounts to the fiftieth order at the gateway.
void fiftyFromCommit(benchmark::State &state)
{
    MarginPage margin(50, false);
    std::vector<double> delaysUs;
    for (auto _ : state) {
        state.PauseTiming();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(margin.qty, &press);
        QPointer<margindesk::OrderMessageWidget> dialog = margin.page.orderDialog();
        state.ResumeTiming();
        if (!dialog) {
            state.SkipWithError("no confirmation opened");
            break;
        }
        const size_t before = arrived();
        const auto start = Clock::now();
        dialog->slotBtnCommitClicked();
        Clock::time_point last;
        if (!waitArrivals(before, 50, last)) {
            state.SkipWithError("the orders did not all reach the gateway");
            break;
        }
        delaysUs.push_back(std::chrono::duration<double, std::micro>(last - start).count());
        state.PauseTiming();
        while (dialog)
            QApplication::processEvents();
        state.ResumeTiming();
    }
    vexbench::setLatencyCounters(state, delaysUs);
    const double straight = vexbench::percentile(g_straightUs, 0.5);
    if (straight > 0)
        state.counters["ratio_p50"] = vexbench::percentile(delaysUs, 0.5) / straight;
}

} // namespace

int main(int argc, char **argv)
{
    vexbench::Session session(argc, argv);
    {
        // Maxima of this code are not asked: the benchmark sets them as the gateway would have answered.
        QSettings settings(ClientConfig::filePath(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("t0para/nhgdm"), QStringLiteral("600036"));
        settings.setValue(QStringLiteral("Margindesk/singleMode"), 0);
    }
    session.startBus();
    const auto gateway = vexbench::connectTradeGateway();
    if (!gateway)
        return 1;
    gateway->setScript(pb::EntrustRequestMsg, [](const pb::KalMessage &) -> std::optional<pb::KalMessage> {
        const auto now = Clock::now();
        std::lock_guard<std::mutex> lock(g_mutex);
        g_arrivals.push_back(now);
        return std::nullopt;
    });
    pump(300);

    // The baselines run first: the ratios read their medians.
    benchmark::RegisterBenchmark("marginReturnToOrder/unsplit", unsplitMarginOrder)
        ->Iterations(300)
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("marginReturnToOrder/split10", splitOverTenAccounts)
        ->Iterations(300)
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("fiftyOrders/straightThroughBizLogic", fiftyStraight)
        ->Iterations(200)
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("fiftyOrders/fromCommit", fiftyFromCommit)
        ->Iterations(200)
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond);
    const int status = vexbench::runSpecified(argc, argv);
    gateway->setScript(pb::EntrustRequestMsg, nullptr);
    return status;
}
