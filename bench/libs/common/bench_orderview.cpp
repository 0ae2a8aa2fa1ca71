// The order view over 100,000 orders: a reload from the store to the shown rows, the view following 10,000 order
// updates a second stored and announced on the bus (GUI-thread busy share and longest stall, the delay from an
// update of an order on the screen to the paint of its row that shows it, and the threads behind the view: their
// busy share and how long after the last update they go quiet), and the memory of the process with the view.

#include "BenchGui.h"
#include "BenchLatency.h"
#include "BenchRows.h"

#include <EntrustDetailFilter.h>
#include <EntrustDetailModel.h>
#include <EntrustDetailWidget.h>
#include <MessageIdentifiers.h>
#include <MsgCenter.h>
#include <VexBusinessData.h>

#include <benchmark/benchmark.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <functional>
#include <thread>

#include <pthread.h>

namespace {

const int kOrders = 100000;
const int kAccounts = 10;

// The limit is in bytes, not characters, and one byte is kept for the terminator. The Chinese
// names take several bytes per character, so they fill a field sooner than their length suggests.
template <std::size_t N> void put(char (&field)[N], const QByteArray &text)
{
    std::memset(field, 0, N);
    std::memcpy(field, text.constData(), std::min(N - 1, std::size_t(text.size())));
}

// Spreads the orders evenly over ten accounts: i = 23 gives "8800003", the same account as i = 3
// and i = 13.
QString account(int i)
{
    return QStringLiteral("88000%1").arg(i % kAccounts, 2, 10, QLatin1Char('0'));
}

// Everything except the status and the filled quantity follows from i, so calling it again with
// the same i yields a newer state of the same order. For i = 7 that is account 8800007, order
// number 1000007, code 600000 in market 101 and price 10.07.
TSEntrustEntityField order(int i, int status, double cumQty)
{
    TSEntrustEntityField record {};
    put(record.custId, account(i).toLatin1());
    put(record.entrustNo, QByteArray::number(1000000 + i));
    put(record.kalOrderNo, "K" + QByteArray::number(i));
    put(record.securityCode, i % 2 ? "600000" : "000001");
    record.marketCode = TSMarketCodeEnum(i % 2 ? 101 : 102);
    record.side = TSSideEnum(i % 3 ? 1 : 2);
    record.orderType = TSOrderTypeEnum(2);
    record.ordStatus = TSOrderStatusEnum(status);
    record.entrustQuantity = 1000;
    record.entrustPrice = 10 + (i % 100) * 0.01;
    record.cumQty = cumQty;
    record.InsertTime = 93000000 + (i % 5400) * 1000;
    return record;
}

// The store is one instance for the whole process, so the flag lets the first benchmark fill it
// and the later ones reuse it. The flag has no lock of its own; the benchmarks call this before
// they start a publisher thread.
void fillStore()
{
    static bool filled = false;
    if (filled)
        return;
    filled = true;
    VexBusinessData *store = VexBusinessData::GetInstance();
    for (int i = 0; i < kAccounts; ++i) {
        TSFundAccountField field {};
        put(field.FundAccount, account(i).toLatin1());
        put(field.AssetProp, "0");
        put(field.ProductName, "产品" + QByteArray::number(i));
        store->AddFundAccount(field);
    }
    TSMdcSecurityInfoField a {};
    put(a.StockCode, "600000");
    put(a.StockName, "浦发银行");
    a.MarketCode = TSMarketCodeEnum(101);
    a.SecurityType = 2;
    TSMdcSecurityInfoField b {};
    put(b.StockCode, "000001");
    put(b.StockName, "平安银行");
    b.MarketCode = TSMarketCodeEnum(102);
    b.SecurityType = 2;
    store->AddSecurityInfo({ a, b });
    for (int i = 0; i < kOrders; ++i)
        store->AddKalOrder(order(i, 2, 0));
}

// Reads the resident size from Linux's /proc, where it is given in kB: "VmRSS: 204800 kB" returns
// 200. Returns 0 if the file cannot be opened or has no such line.
double rssMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

// The GUI thread's CPU time (waiting for events costs none).
qint64 threadCpuNs()
{
    // This clock counts the calling thread only, so both readings of a difference must be taken on
    // the GUI thread.
    timespec ts {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

using vexbench::StallProbe;

// Runs the GUI event loop (which sleeps while there is nothing to do) until `done` or the time-out.
void waitFor(const std::function<bool()> &done, int timeoutMs)
{
    // The condition is polled from a timer inside a nested loop, so queued signals and paints are
    // still handled while waiting. A time-out returns just as success does; the caller has to
    // check the condition itself if it matters.
    QEventLoop loop;
    QTimer poll;
    QElapsedTimer timer;
    timer.start();
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || timer.elapsed() >= timeoutMs)
            loop.quit();
    });
    // A condition is noticed up to about 2 ms late, and the times measured around this wait
    // include that delay.
    poll.start(2);
    if (!done())
        loop.exec();
}

void BM_ReloadOrders(benchmark::State &state)
{
    fillStore();
    EntrustDetailFilter filter(1);
    filter.setFilterConditions({ { QStringLiteral("tradeSide"), 99 } });
    EntrustDetailModel model(&filter);
    model.workerThread()->setPaceInterval(0);
    int loads = 0;
    QObject::connect(&model, &EntrustDetailModel::endLoad, [&loads] { ++loads; });
    for (auto _ : state) {
        // The count before the request tells this reload's end from those of earlier loads.
        const int before = loads;
        QElapsedTimer timer;
        timer.start();
        model.slotUpdateData(0);
        waitFor([&] { return loads > before; }, 60000);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    state.counters["rows"] = model.rowCount();
}
BENCHMARK(BM_ReloadOrders)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same reload through the order page the user sees: from the reload request to the page's repainted table.
void BM_ReloadOrdersOnPage(benchmark::State &state)
{
    fillStore();
    EntrustDetailWidget page(QStringLiteral("现货交易"), 1, static_cast<QWidget *>(nullptr));
    page.resize(1600, 1000);
    page.show();
    auto *table = page.findChild<QAbstractItemView *>();
    int loads = 0;
    QObject::connect(&page, &EntrustDetailWidget::entrustUpdated, [&loads] { ++loads; });
    // The page's first load must end before the loop starts, or its signal would be taken for the
    // end of the first timed reload.
    waitFor([&] { return loads > 0; }, 60000);
    // Relies on the table holding the EntrustDetailModel directly; with a proxy model in between,
    // the cast would give null.
    auto *model = qobject_cast<EntrustDetailModel *>(table->model());
    model->workerThread()->setPaceInterval(0);
    for (auto _ : state) {
        const int before = loads;
        QElapsedTimer timer;
        timer.start();
        model->slotUpdateData(0);
        waitFor([&] { return loads > before; }, 60000);
        // repaint() paints before it returns, so the drawing falls within the measured time;
        // update() would only queue it.
        table->viewport()->repaint();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    state.counters["rows"] = model->rowCount();
}
BENCHMARK(BM_ReloadOrdersOnPage)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_OrderViewAt10000UpdatesPerSecond(benchmark::State &state)
{
    // The step from this reading to the next shows the store's size only if no earlier benchmark
    // or argument set in the process has filled it already.
    const double rssBefore = rssMb();
    fillStore();
    const double rssStore = rssMb();
    MsgCenter::GetInstance()->Start();
    EntrustDetailWidget page(QStringLiteral("现货交易"), 1, static_cast<QWidget *>(nullptr));
    page.resize(1600, 1000);
    page.show();
    int shown = 0;
    QObject::connect(&page, &EntrustDetailWidget::entrustUpdated, [&shown] { ++shown; });
    waitFor([&] { return shown > 0; }, 60000);
    const double rssView = rssMb();
    StallProbe probe;
    const int seconds = int(state.range(0));
    const int perSecond = int(state.range(1));
    auto *table = page.findChild<QAbstractItemView *>();
    vexbench::RowPaintDelays rows(table, QStringLiteral("委托编号"), QStringLiteral("成交数量"));
    if (!rows.found()) {
        state.SkipWithError("no order number or filled quantity column");
        return;
    }
    // 1000000 is the base that order() and the published event add to the index for the order
    // number; all three have to stay equal.
    vexbench::OnScreenOrderUpdates updates(rows, kOrders, 1000000);
    if (updates.empty()) {
        state.SkipWithError("no order on the screen");
        return;
    }
    vexbench::WorkerWatch workers;
    for (auto _ : state) {
        rows.clear();
        probe.start();
        const qint64 cpuStart = threadCpuNs();
        const int shownBefore = shown;
        std::atomic<bool> done { false };
        // Starts at the current time so that the run without updates also has a point from which
        // to measure how long the workers take to go quiet.
        std::atomic<qint64> lastUpdateNs { vexbench::steadyNs() };
        const qint64 startNs = vexbench::steadyNs();
        QElapsedTimer wall;
        wall.start();
        std::thread publisher([&] {
            pthread_setname_np(pthread_self(), "bench-pusher");
            VexBusinessData *store = VexBusinessData::GetInstance();
            auto next = std::chrono::steady_clock::now();
            // 10,000 updates a second give a step of 100 microseconds. The lower bound of 1 avoids
            // a division by zero in the run without updates.
            const auto step = std::chrono::microseconds(1000000 / std::max(perSecond, 1));
            // At rate 0 the loop below does nothing, so the thread sleeps instead and the idle run
            // covers the same span.
            if (perSecond == 0)
                std::this_thread::sleep_for(std::chrono::seconds(seconds));
            for (int n = 0; n < perSecond * seconds; ++n) {
                const auto update = updates.next(n);
                const int i = update.index;
                const TSEntrustEntityField updated = order(i, update.status, update.filled);
                // Stored before it is announced, so a receiver that reads the store on the event
                // finds this state or a newer one.
                store->AddKalOrder(updated);
                MsgCenter::GetInstance()->AddEvent(account(i), EVT_OMS_ENTRUST_UPDATED,
                    QVariantMap { { KEY_FUND_ACCOUNT, account(i) }, { KEY_ENTRUST_NO, QString::number(1000000 + i) },
                        { KEY_ORDER_STATUS, int(updated.ordStatus) } });
                lastUpdateNs = vexbench::steadyNs();
                // The due time advances from the previous due time, not from now. After a delay
                // the following sleeps return at once until the publisher has caught up, which
                // keeps the average rate.
                next += step;
                std::this_thread::sleep_until(next);
            }
            done = true;
        });
        waitFor([&] { return done.load(); }, 3600000);
        // The thread uses locals of this iteration by reference, so it must have ended before they
        // go out of scope.
        publisher.join();
        const qint64 endNs = vexbench::steadyNs();
        probe.stop();
        // Read before the wait for the workers, so the GUI thread's busy share covers only the
        // publishing period.
        const qint64 busyNs = threadCpuNs() - cpuStart;
        const double elapsedS = double(wall.nsecsElapsed()) / 1e9;
        // The last updates reach the screen, and the threads behind the view work off what they hold.
        const qint64 idleNs = workers.idleAfterNs(lastUpdateNs.load(), 120000, vexbench::runLoop);
        // Taken before the wait for the last paints, so that wait does not extend the span of the
        // workers' backlog.
        const qint64 watchEndNs = vexbench::steadyNs();
        rows.waitPainted(5000, vexbench::runLoop);
        state.SetIterationTime(elapsedS);
        // 2.5 s of CPU time over 5 s gives 50 percent here and 500 ms per second in the next
        // counter.
        state.counters["busy_pct"] = 100.0 * double(busyNs) / 1e9 / elapsedS;
        state.counters["busy_ms_per_s"] = double(busyNs) / 1e6 / elapsedS;
        state.counters["longest_stall_ms"] = double(probe.longestNs) / 1e6;
        state.counters["stalls_over_16ms"] = probe.over16;
        state.counters["views_shown"] = shown - shownBefore;
        state.counters["workers_busy_pct"]
            = 100.0 * double(workers.cpuBetween(startNs, endNs)) / double(endNs - startNs);
        // -1: still busy two minutes after the last update.
        state.counters["workers_idle_after_ms"] = idleNs < 0 ? -1.0 : double(idleNs) / 1e6;
        // What they still did after the last update, up to the end of the watch: the backlog.
        state.counters["workers_cpu_after_s"] = double(workers.cpuBetween(lastUpdateNs.load(), watchEndNs)) / 1e9;
    }
    const std::vector<double> delays = rows.delaysUs();
    vexbench::setLatencyCounters(state, delays);
    state.counters["row_updates_painted"] = double(delays.size());
    state.counters["row_updates_unpainted"] = double(rows.unpainted());
    state.counters["rows"] = page.findChild<QAbstractItemView *>()->model()->rowCount();
    state.counters["rss_before_mb"] = rssBefore;
    state.counters["rss_store_mb"] = rssStore;
    state.counters["rss_with_view_mb"] = rssView;
    state.counters["rss_end_mb"] = rssMb();
}
// The second argument is the update rate; the run without updates shows what the machine itself costs.
BENCHMARK(BM_OrderViewAt10000UpdatesPerSecond)
    ->Args({ 5, 0 })
    ->Args({ 5, 10000 })
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // QApplication picks its platform when it is constructed, so this has to come first.
    vexbench::offscreenUnlessNamed();
    QApplication app(argc, argv);
    // Keeps these log messages from adding their own cost to the measured times.
    QLoggingCategory::setFilterRules(QStringLiteral("default.info=false\nvex.*.debug=false"));
    return vexbench::runSpecified(argc, argv);
}
