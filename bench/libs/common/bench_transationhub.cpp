// Order updates through the transaction hub: from the bus through the hub's endpoint into its order workers,
// which fold them into the views' change signals. Throughput in updates per second, with the production flush
// window (600 ms) and a short one, for the plain family (which also works out each order's progress) and the
// ordinary accounts.

#include <MessageIdentifiers.h>
#include <MsgCenter.h>
#include <TransationBackstage.h>
#include <TransationControllor.h>
#include <TransationThread.h>
#include <VexBusinessData.h>
#include <VexCommonMetaTypes.h>

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

namespace {

const QString kSource = QStringLiteral("benchTrade");

void storeOrders(int count)
{
    VexBusinessData *store = VexBusinessData::GetInstance();
    TSFundAccountField account;
    std::memset(&account, 0, sizeof account);
    std::strcpy(account.FundAccount, "10001");
    std::strcpy(account.AssetProp, "0");
    store->AddFundAccount(account);
    for (int i = 0; i < count; ++i) {
        TSEntrustEntityField order;
        std::memset(&order, 0, sizeof order);
        std::strcpy(order.custId, "10001");
        std::snprintf(order.entrustNo, sizeof order.entrustNo, "%d", i);
        std::strcpy(order.securityCode, "600000");
        order.entrustQuantity = 1000;
        order.cumQty = 300;
        order.dealAmount = 3000;
        store->AddKalOrder(order);
    }
}

// ordinary 0: order events of the plain family (each also works out the order's progress), 1: of the ordinary
// accounts.
void BM_OrderUpdatesToViews(benchmark::State &state)
{
    const int kind = int(state.range(0));
    const int flushMs = int(state.range(1));
    const int updates = int(state.range(2));
    const int accountKind = kind == 0 ? 0 : 1;
    const QString type = kind == 0 ? EVT_ENTRUST_UPDATED : EVT_OMS_ENTRUST_UPDATED;

    TransationControllor endpoint(QStringLiteral("benchHub%1_%2").arg(kind).arg(flushMs), nullptr);
    TransationThread *worker = endpoint.worker(accountKind, 1);
    worker->setIntervals(flushMs, 3600000);
    endpoint.init();
    endpoint.startThreads();

    std::atomic<int> changes { 0 };
    TransationBackstage *hub = TransationBackstage::GetInstance();
    const auto changed = kind == 0 ? &TransationBackstage::entrustSourceDataChanged
                                   : &TransationBackstage::omsEntrustSourceDataChanged;
    QObject context;
    QObject::connect(
        hub, changed, &context, [&changes] { ++changes; }, Qt::DirectConnection);

    std::vector<QVariantMap> payloads;
    payloads.reserve(size_t(updates));
    for (int i = 0; i < updates; ++i)
        payloads.push_back({ { KEY_FUND_ACCOUNT, QStringLiteral("10001") },
            { KEY_ENTRUST_NO, QString::number(i % 1000) }, { KEY_SECURITY, QStringLiteral("600000") } });

    double seconds = 0;
    qint64 total = 0;
    for (auto _ : state) {
        const int before = changes.load();
        const qint64 base = worker->dealtTaskCount();
        QElapsedTimer timer;
        timer.start();
        for (const QVariantMap &payload : payloads)
            MsgCenter::GetInstance()->AddEvent(kSource, type, payload);
        while (worker->dealtTaskCount() - base < updates)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        seconds += double(timer.nsecsElapsed()) / 1e9;
        total += updates;
        state.counters["change_signals"] = double(changes.load() - before);
    }
    state.counters["updates_per_s"] = double(total) / seconds;
    QObject::disconnect(hub, changed, &context, nullptr);
}
BENCHMARK(BM_OrderUpdatesToViews)
    ->ArgNames({ "ordinary", "flush_ms", "updates" })
    ->Args({ 1, 600, 100000 })
    ->Args({ 1, 10, 100000 })
    ->Args({ 0, 600, 100000 })
    ->Args({ 0, 10, 100000 })
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\ndefault.info=false"));
    VexCommon::registerMetaTypes();
    storeOrders(1000);
    MsgCenter::GetInstance()->Start();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
