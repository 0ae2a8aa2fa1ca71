// Order events of ordinary accounts, published on today's bus at a steady rate, into the older views' Kal-side
// controller: the delay from the publication to the worker's sourceDataChanged (the signal the models reload
// on), and the CPU the three update workers spend. At 10,000 events a second a 100 ms tick gathers about 1,000
// payloads, more than a batch may carry, so every tick rereads the orders from the store; at 1,000 a second the
// ticks send batches.

#include <BenchLatency.h>
#include <LegacyIdentifiers.h>
#include <MessageIdentifiers.h>
#include <MsgCenter.h>
#include <VexBusinessData.h>
#include <oms/TransationControllor.h>
#include <oms/TransationSourceData.h>
#include <oms/TransationUpdateRunnable.h>

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QMutex>
#include <QTimerEvent>

#include <pthread.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <thread>
#include <vector>

namespace {

namespace oms = TransationMoudle_OMS;

constexpr int kOrders = 1000;
const QString kAccount = QStringLiteral("10880001");

void storeOrders()
{
    VexBusinessData *store = VexBusinessData::GetInstance();
    TSFundAccountField account;
    std::memset(&account, 0, sizeof account);
    std::strcpy(account.FundAccount, "10880001");
    std::strcpy(account.AssetProp, "0");
    store->AddFundAccount(account);
    for (int i = 0; i < kOrders; ++i) {
        TSEntrustEntityField order;
        std::memset(&order, 0, sizeof order);
        std::strcpy(order.custId, "10880001");
        std::snprintf(order.entrustNo, sizeof order.entrustNo, "%d", i);
        std::strcpy(order.securityCode, "600000");
        order.marketCode = TSMarketCode_XSHG;
        order.ordStatus = TSOrderStatus_NEW;
        order.entrustQuantity = 1000;
        store->AddKalOrder(order);
    }
}

double threadCpuSeconds(pthread_t thread)
{
    clockid_t clock;
    timespec spent {};
    if (pthread_getcpuclockid(thread, &clock) != 0 || clock_gettime(clock, &spent) != 0)
        return 0;
    return double(spent.tv_sec) + double(spent.tv_nsec) / 1e9;
}

pthread_t threadOf(QObject *worker)
{
    pthread_t id {};
    QMetaObject::invokeMethod(
        worker, [&id] { id = pthread_self(); }, Qt::BlockingQueuedConnection);
    return id;
}

// The Kal-side controller, counting which published events each tick takes, so that every sourceDataChanged
// can be matched to the events it covers.
class MeasuredController : public oms::TransationControllor
{
public:
    explicit MeasuredController(const QString &id)
        : oms::TransationControllor(id, nullptr)
    {
    }
    void ProcEvent(const QString &source, const QVariant &type, QVariant &data) override
    {
        QMutexLocker lock(&gate);
        oms::TransationControllor::ProcEvent(source, type, data);
        ++arrived;
    }
    // Ranges [from, to) of event numbers, one per change signal still to come, in order.
    std::deque<std::pair<long, long>> pending;
    QMutex rangesMutex;

protected:
    void timerEvent(QTimerEvent *event) override
    {
        // Every event taken here ends in the entrust queue, which this tick hands over; the range is noted
        // before the worker can answer.
        QMutexLocker lock(&gate);
        const long before = taken;
        taken = arrived;
        if (taken > before) {
            QMutexLocker ranges(&rangesMutex);
            pending.emplace_back(before, taken);
        }
        oms::TransationControllor::timerEvent(event);
    }

private:
    QMutex gate;
    long arrived = 0;
    long taken = 0;
};

void BM_OrderEventsToSourceDataChanged(benchmark::State &state)
{
    const int rate = int(state.range(0));
    const int seconds = int(state.range(1));
    const long events = long(rate) * seconds;

    for (auto _ : state) {
        MeasuredController controller(QStringLiteral("benchReuse%1").arg(rate));
        std::vector<qint64> published(size_t(events), 0);
        std::vector<double> delays;
        delays.reserve(size_t(events));
        std::atomic<long> covered { 0 };
        // Reaching each worker's thread waits behind its full read at start, so no change signal is left over.
        const pthread_t workers[3] = { threadOf(controller.positionThreadRunnable()),
            threadOf(controller.entrustThreadRunnable()), threadOf(controller.dealThreadRunnable()) };
        QElapsedTimer clock;
        clock.start();

        QObject context;
        QObject::connect(
            controller.entrustThreadRunnable(), &oms::TransationUpdateRunnable::sourceDataChanged, &context,
            [&] {
                std::pair<long, long> range;
                {
                    QMutexLocker lock(&controller.rangesMutex);
                    if (controller.pending.empty())
                        return;
                    range = controller.pending.front();
                    controller.pending.pop_front();
                }
                const qint64 now = clock.nsecsElapsed();
                for (long i = range.first; i < range.second; ++i)
                    delays.push_back(double(now - published[size_t(i)]) / 1000.0);
                covered = range.second;
            },
            Qt::DirectConnection);

        double cpuBefore = 0;
        for (pthread_t worker : workers)
            cpuBefore += threadCpuSeconds(worker);

        const qint64 start = clock.nsecsElapsed();
        std::thread publisher([&] {
            const qint64 step = 1000000000LL / rate;
            for (long i = 0; i < events; ++i) {
                const qint64 due = start + i * step;
                while (clock.nsecsElapsed() < due)
                    std::this_thread::sleep_for(std::chrono::microseconds(50));
                const QVariantMap payload { { KEY_FUND_ACCOUNT, kAccount },
                    { KEY_ENTRUST_NO, QString::number(i % kOrders) } };
                published[size_t(i)] = clock.nsecsElapsed();
                MsgCenter::GetInstance()->AddEvent(QStringLiteral("bench"), EVT_OMS_ENTRUST_UPDATED, payload);
            }
        });
        while (covered.load() < events && clock.nsecsElapsed() - start < qint64(seconds + 10) * 1000000000LL)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        publisher.join();
        const double wall = double(clock.nsecsElapsed() - start) / 1e9;
        double cpu = -cpuBefore;
        for (pthread_t worker : workers)
            cpu += threadCpuSeconds(worker);

        vexbench::setLatencyCounters(state, delays);
        state.counters["events"] = double(delays.size());
        state.counters["worker_cpu_pct"] = 100.0 * cpu / wall;
        QObject::disconnect(&context, nullptr, nullptr, nullptr);
    }
}
BENCHMARK(BM_OrderEventsToSourceDataChanged)
    ->ArgNames({ "events_per_s", "seconds" })
    ->Args({ 10000, 5 })
    ->Args({ 1000, 5 })
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\ndefault.info=false"));
    storeOrders();
    MsgCenter::GetInstance()->Start();
    // The namespace's cache, without its own endpoint: the measured controller takes the bus alone.
    oms::TransationSourceData::GetInstance();
    oms::TransationSourceData::shutdown();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
