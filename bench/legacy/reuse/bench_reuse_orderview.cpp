// The older views' order model over 100,000 orders of today's store: the time from a reload request (a new
// filter, the first load) to the model reset that shows the new rows, the GUI time of painting one screen of the
// table (each cell copies its record from the source data and asks the store for names), and the order view
// following 10,000 order updates a second stored and announced on today's bus, shown in place (GUI-thread busy
// share, longest stall and longest stretch of work, the delay from an update of an order on the screen to the paint
// of its row that shows it, and the threads behind the view, which copy the order lists: their busy share and how
// long after the last update they go quiet). Named so that `scripts/bench orderview` runs it beside bench_orderview.

#include "BenchGui.h"
#include "BenchLatency.h"
#include "BenchRows.h"

#include <MessageIdentifiers.h>
#include <MsgCenter.h>
#include <UpdateWork.h>
#include <VexBusinessData.h>
#include <oms/DealDetailModel.h>
#include <oms/EntrustDetailModel.h>
#include <oms/EntrustDetailWidget.h>
#include <oms/PositionDetailModel.h>
#include <oms/TransationControllor.h>
#include <oms/TransationSourceData.h>
#include <preoms/DealDetailModel.h>
#include <preoms/EntrustDetailModel.h>
#include <preoms/PositionDetailModel.h>
#include <preoms/TransationSourceData.h>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>

namespace {

namespace oms = TransationMoudle_OMS;
namespace pre = TransationMoudle_PRE_OMS;

const int kOrders = 100000;
const int kAccounts = 10;

template <std::size_t N> void put(char (&field)[N], const QByteArray &text)
{
    std::memset(field, 0, N);
    std::memcpy(field, text.constData(), std::min(N - 1, std::size_t(text.size())));
}

QString account(int i)
{
    return QStringLiteral("88000%1").arg(i % kAccounts, 2, 10, QLatin1Char('0'));
}

QStringList accounts()
{
    QStringList out;
    for (int i = 0; i < kAccounts; ++i)
        out << account(i);
    return out;
}

// Order i of the store: status and filled quantity as given.
TSEntrustEntityField orderRecord(int i, int status, double filled)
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
    record.cumQty = filled;
    record.entrustPrice = 10 + (i % 100) * 0.01;
    record.InsertTime = 93000000 + (i % 5400) * 1000;
    record.TradingDay = 20261218;
    return record;
}

// The store as bench_orderview fills it, and both namespaces' source data read from it once, as the update
// workers do on a full reread.
void fill()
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
        put(field.ProductId, "P" + QByteArray::number(i));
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
        store->AddKalOrder(orderRecord(i, 2, 0));
    const auto read = [](auto *data) {
        using Data = std::remove_pointer_t<decltype(data)>;
        QList<typename Data::Order> records;
        QVector<int> indexes;
        QMap<QString, int> keys;
        data->getEntrustDataFromCache(records, indexes, keys);
        data->updateEntrust(records, indexes, keys);
    };
    read(oms::TransationSourceData::GetInstance());
    read(pre::TransationSourceData::GetInstance());
}

qint64 processCpuNs()
{
    timespec ts {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

template <class Model, class Filter> void reloadOnRequest(benchmark::State &state)
{
    fill();
    auto *filter = new Filter;
    filter->setAcceptFundAccounts(accounts());
    Model model(filter);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    double cpuMs = 0;
    for (auto _ : state) {
        const int before = resets.count();
        const qint64 cpu = processCpuNs();
        QElapsedTimer timer;
        timer.start();
        model.updateModelData();
        while (resets.count() == before)
            resets.wait(60000);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        cpuMs += double(processCpuNs() - cpu) / 1e6;
    }
    // The CPU the reload costs, whatever else the machine runs meanwhile.
    state.counters["process_cpu_ms"] = cpuMs / double(state.iterations());
    state.counters["rows"] = model.rowCount();
}

void BM_ReuseOrderReloadKal(benchmark::State &state)
{
    reloadOnRequest<oms::EntrustDetailModel, oms::EntrustDetailFilter>(state);
}
BENCHMARK(BM_ReuseOrderReloadKal)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ReuseOrderReloadPlain(benchmark::State &state)
{
    reloadOnRequest<pre::EntrustDetailModel, pre::EntrustDetailFilter>(state);
}
BENCHMARK(BM_ReuseOrderReloadPlain)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

template <class Model, class Filter> void paintOneScreen(benchmark::State &state)
{
    fill();
    auto *filter = new Filter;
    filter->setAcceptFundAccounts(accounts());
    Model model(filter);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    model.updateModelData();
    resets.wait(60000);
    QTableView view;
    view.setModel(&model);
    view.verticalHeader()->setDefaultSectionSize(30);
    view.resize(1600, 1000);
    view.show();
    int cells = 0;
    for (auto _ : state) {
        const qint64 cpu = vexbench::threadCpuNs();
        QElapsedTimer timer;
        timer.start();
        const QPixmap picture = view.grab();
        benchmark::DoNotOptimize(picture);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        state.counters["gui_cpu_ms"] = double(vexbench::threadCpuNs() - cpu) / 1e6;
        cells = (view.rowAt(view.viewport()->height() - 1) - view.rowAt(0) + 1) * model.columnCount();
    }
    state.counters["rows"] = model.rowCount();
    state.counters["cells"] = cells;
}

void BM_ReuseOrderPaintScreenKal(benchmark::State &state)
{
    paintOneScreen<oms::EntrustDetailModel, oms::EntrustDetailFilter>(state);
}
BENCHMARK(BM_ReuseOrderPaintScreenKal)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ReuseOrderPaintScreenPlain(benchmark::State &state)
{
    paintOneScreen<pre::EntrustDetailModel, pre::EntrustDetailFilter>(state);
}
BENCHMARK(BM_ReuseOrderPaintScreenPlain)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

// Six models of both namespaces doing nothing: what their worker threads cost while the queues are empty.
void BM_ReuseSixIdleModels(benchmark::State &state)
{
    fill();
    const auto make = [](auto *filter) {
        filter->setAcceptFundAccounts(accounts());
        return filter;
    };
    oms::EntrustDetailModel a(make(new oms::EntrustDetailFilter));
    pre::EntrustDetailModel b(make(new pre::EntrustDetailFilter));
    oms::PositionDetailModel c(make(new oms::PositionDetailFilter));
    pre::PositionDetailModel d(make(new pre::PositionDetailFilter));
    oms::DealDetailModel e(make(new oms::DealDetailFilter));
    pre::DealDetailModel f(make(new pre::DealDetailFilter));
    vexbench::runLoop(200);
    for (auto _ : state) {
        const qint64 cpu = processCpuNs();
        QElapsedTimer timer;
        timer.start();
        vexbench::runLoop(2000);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        state.counters["process_cpu_ms_per_s"]
            = double(processCpuNs() - cpu) / 1e6 / (double(timer.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_ReuseSixIdleModels)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The Kal-side order view over 100,000 orders while a thread changes orders in the store and announces each on
// today's bus at the given rate (the bus endpoint batches them, or rereads when a batch would pass 200).
void BM_ReuseOrderViewAt10000UpdatesPerSecond(benchmark::State &state)
{
    fill();
    MsgCenter::GetInstance()->Start();
    oms::EntrustDetailWidget view(new oms::EntrustDetailFilter, nullptr);
    view.resize(1600, 1000);
    view.show();
    QAbstractItemModel *model = view.model();
    int shown = 0;
    QObject::connect(model, &QAbstractItemModel::modelReset, [&shown] { ++shown; });
    QObject::connect(model, &QAbstractItemModel::dataChanged, [&shown] { ++shown; });
    if (!QTest::qWaitFor([&] { return model->rowCount() == kOrders; }, 60000)) {
        state.SkipWithError("the view did not fill");
        return;
    }
    const int seconds = int(state.range(0));
    const int perSecond = int(state.range(1));
    vexbench::RowPaintDelays rows(
        view.findChild<QTableView *>(), QStringLiteral("委托编号"), QStringLiteral("成交数量"));
    if (!rows.found()) {
        state.SkipWithError("no order number or filled quantity column");
        return;
    }
    vexbench::OnScreenOrderUpdates updates(rows, kOrders, 1000000);
    if (updates.empty()) {
        state.SkipWithError("no order on the screen");
        return;
    }
    // The ticks of the bus endpoint that hand the queued order payloads on, as a batch or as a reread.
    std::mutex tickMutex;
    std::vector<qint64> ticksNs;
    oms::TransationControllor *controller = oms::TransationSourceData::GetInstance()->controllor();
    const auto tick = [&] {
        const qint64 now = vexbench::steadyNs();
        std::lock_guard<std::mutex> lock(tickMutex);
        ticksNs.push_back(now);
    };
    const QMetaObject::Connection rereads = QObject::connect(
        controller, &oms::TransationControllor::readEntrustFromCache, controller, tick, Qt::DirectConnection);
    const QMetaObject::Connection batches = QObject::connect(
        controller, &oms::TransationControllor::updateEntrust, controller, tick, Qt::DirectConnection);
    vexbench::WorkerWatch workers;
    for (auto _ : state) {
        rows.clear();
        const int shownBefore = shown;
        vexbench::WorkProbe work;
        std::atomic<qint64> lastUpdateNs { vexbench::steadyNs() };
        const qint64 startNs = vexbench::steadyNs();
        vexbench::measurePaced(state, perSecond * seconds, perSecond, seconds * 1000, 500, [&](int n) {
            const auto update = updates.next(n);
            const int i = update.index;
            const TSEntrustEntityField record = orderRecord(i, update.status, update.filled);
            VexBusinessData::GetInstance()->AddKalOrder(record);
            MsgCenter::GetInstance()->AddEvent(account(i), EVT_OMS_ENTRUST_UPDATED,
                QVariantMap { { KEY_FUND_ACCOUNT, account(i) }, { KEY_ENTRUST_NO, QString::number(1000000 + i) },
                    { KEY_ORDER_STATUS, int(record.ordStatus) } });
            lastUpdateNs = vexbench::steadyNs();
        });
        const qint64 endNs = vexbench::steadyNs();
        state.counters["view_changes"] = shown - shownBefore;
        state.counters["longest_work_ms"] = double(work.longestNs) / 1e6;
        // The threads behind the view work off what they hold; -1: still busy 30 s after the last update.
        const qint64 idleNs = workers.idleAfterNs(lastUpdateNs.load(), 30000, vexbench::runLoop);
        const qint64 watchEndNs = vexbench::steadyNs();
        rows.waitPainted(5000, vexbench::runLoop);
        state.counters["workers_busy_pct"]
            = 100.0 * double(workers.cpuBetween(startNs, endNs)) / double(endNs - startNs);
        state.counters["workers_idle_after_ms"] = idleNs < 0 ? -1.0 : double(idleNs) / 1e6;
        // What they still did after the last update, up to the end of the watch: the backlog.
        state.counters["workers_cpu_after_s"] = double(workers.cpuBetween(lastUpdateNs.load(), watchEndNs)) / 1e9;
    }
    const std::vector<double> delays = rows.delaysUs();
    vexbench::setLatencyCounters(state, delays);
    // Of each delay, the wait for the first tick after the update: a floor no faster worker lowers.
    {
        QObject::disconnect(rereads);
        QObject::disconnect(batches);
        std::lock_guard<std::mutex> lock(tickMutex);
        const std::vector<qint64> sent = rows.paintedSentNs();
        std::vector<double> waits;
        std::vector<double> afters;
        for (std::size_t i = 0; i < sent.size() && i < delays.size(); ++i) {
            const auto next = std::lower_bound(ticksNs.begin(), ticksNs.end(), sent[i]);
            if (next == ticksNs.end())
                continue;
            const double wait = double(*next - sent[i]) / 1000.0;
            waits.push_back(wait);
            afters.push_back(delays[i] - wait);
        }
        if (!waits.empty()) {
            state.counters["tick_wait_p50_us"] = vexbench::percentile(waits, 0.50);
            state.counters["tick_wait_p99_us"] = vexbench::percentile(waits, 0.99);
            state.counters["after_tick_p50_us"] = vexbench::percentile(afters, 0.50);
            state.counters["after_tick_p99_us"] = vexbench::percentile(afters, 0.99);
        }
    }
    state.counters["row_updates_painted"] = double(delays.size());
    state.counters["row_updates_unpainted"] = double(rows.unpainted());
    state.counters["rows"] = model->rowCount();
}
// The run without updates shows what the machine itself costs.
BENCHMARK(BM_ReuseOrderViewAt10000UpdatesPerSecond)
    ->Args({ 5, 0 })
    ->Args({ 5, 10000 })
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The order worker's full reread of the 100,000 orders of today's store into a source data of its own, as each
// tick of 10,000 updates a second does it: with none or 1,000 orders changed in the store since the last one.
// It changes the store for good (the store keeps no older state): it comes after the benchmarks that follow orders.
void BM_ReuseOrderReread(benchmark::State &state)
{
    fill();
    legacy::SourceData<oms::Family> data;
    VexBusinessData *store = VexBusinessData::GetInstance();
    legacy::readFromCache(&data, legacy::RecordKind::Entrust, [] {});
    const int changes = int(state.range(0));
    static int n = 0; // every change fills more than any before it, in every run
    for (auto _ : state) {
        for (int k = 0; k < changes; ++k, ++n)
            store->AddKalOrder(orderRecord((n * 7919) % kOrders, 7, 2000 + n)); // more filled: newer
        const qint64 cpu = vexbench::threadCpuNs();
        QElapsedTimer timer;
        timer.start();
        legacy::readFromCache(&data, legacy::RecordKind::Entrust, [] {});
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        state.counters["cpu_ms"] = double(vexbench::threadCpuNs() - cpu) / 1e6;
    }
    state.counters["rows"] = data.entrustCount();
}
BENCHMARK(BM_ReuseOrderReread)->Arg(0)->Arg(1000)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    vexbench::offscreenUnlessNamed();
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("default.info=false\nvex.*.debug=false\nvexreuse.*.debug=false"));
    const int status = vexbench::runSpecified(argc, argv);
    oms::TransationSourceData::shutdown();
    pre::TransationSourceData::shutdown();
    return status;
}
