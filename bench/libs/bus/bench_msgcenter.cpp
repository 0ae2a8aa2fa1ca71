#include <IMsgProcInterface.h>
#include <MsgCenter.h>

#include <QLoggingCategory>

#include <benchmark/benchmark.h>

#include "BenchLatency.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <time.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

class BenchHub : public MsgCenter
{
public:
    BenchHub() = default;
    ~BenchHub() = default;
};

const QString kType = QStringLiteral("VEX_COMMON_EVENTTYPE_KAL_INFO_UPDATE_207");
const QString kStamp = QStringLiteral("stamp");

// Counts deliveries and wakes the benchmark thread when the expected number is reached; optionally records
// the delay from the post (stamped in the payload) to the handler.
class Counter : public IMsgProcInterface
{
public:
    std::atomic<long> *delivered = nullptr;
    long *target = nullptr;
    std::mutex *mutex = nullptr;
    std::condition_variable *done = nullptr;
    std::vector<double> delays; // microseconds, written on the dispatcher thread only
    bool recordDelay = false;

    void ProcMsg(const QString &, const QVariant &, QVariant &record) override
    {
        if (recordDelay) {
            const auto posted = record.toMap().value(kStamp).toLongLong();
            const auto now = Clock::now().time_since_epoch().count();
            delays.push_back((now - posted) / 1000.0);
        }
        if (delivered->fetch_add(1) + 1 == *target) {
            std::lock_guard<std::mutex> lock(*mutex);
            done->notify_one();
        }
    }
    void ProcEvent(const QString &, const QVariant &, QVariant &) override { }
    void ProcQuote(const QString &, const QVariant &, QVariant &) override { }
};

QVariantMap payload()
{
    return QVariantMap { { QStringLiteral("10005"), QStringLiteral("100200300") },
        { QStringLiteral("10008"), QStringLiteral("K202612170000123") },
        { QStringLiteral("10009"), QStringLiteral("88001") }, { QStringLiteral("10041"), 2 },
        { QStringLiteral("10104"), QStringLiteral("0") } };
}

// The Python yardstick of the same run (see bus_yardstick.py), started once; zeros when python3 is missing.
struct Yardstick
{
    double rate = 0;
    double p50 = 0;
    double p99 = 0;
    double gapP50 = 0; // with a 1 ms pause before each post
    double gapP99 = 0;

    static const Yardstick &get()
    {
        static const Yardstick measured = run();
        return measured;
    }

private:
    static Yardstick run()
    {
        Yardstick y;
        FILE *pipe = popen("python3 " VEX_BUS_YARDSTICK " 200000", "r");
        if (!pipe)
            return y;
        char line[256] = {};
        if (!std::fgets(line, sizeof(line), pipe)
            || std::sscanf(line, "rate=%lf p50_us=%lf p99_us=%lf gap_p50_us=%lf gap_p99_us=%lf", &y.rate, &y.p50,
                   &y.p99, &y.gapP50, &y.gapP99)
                != 5)
            y = Yardstick();
        pclose(pipe);
        return y;
    }
};

// Figures of this run that later rows compare against, by row.
std::map<std::string, double> g_figures;

struct Rig
{
    explicit Rig(int subscribers, bool recordDelay)
    {
        for (int i = 0; i < subscribers; ++i) {
            auto counter = std::make_unique<Counter>();
            counter->delivered = &delivered;
            counter->target = &target;
            counter->mutex = &mutex;
            counter->done = &done;
            counter->recordDelay = recordDelay;
            const QString id = QStringLiteral("desk-%1").arg(i);
            hub.Reg(id, counter.get());
            hub.SubMsg(id, kType, 1);
            counters.push_back(std::move(counter));
        }
        hub.Start();
    }
    ~Rig()
    {
        for (int i = 0; i < int(counters.size()); ++i)
            hub.UnReg(QStringLiteral("desk-%1").arg(i), counters[i].get());
    }

    // Waits until `target` deliveries happened in all.
    void waitFor(long expected)
    {
        std::unique_lock<std::mutex> lock(mutex);
        done.wait(lock, [&] { return delivered.load() >= expected; });
    }

    BenchHub hub;
    std::atomic<long> delivered { 0 };
    long target = 0;
    std::mutex mutex;
    std::condition_variable done;
    std::vector<std::unique_ptr<Counter>> counters;
};

// Messages per second from AddMsg on one thread to every subscriber's ProcMsg.
void BM_BusThroughput(benchmark::State &state)
{
    const int subscribers = int(state.range(0));
    const int batch = 10000;
    Rig rig(subscribers, false);
    const QVariantMap data = payload();
    const auto start = Clock::now();
    for (auto _ : state) {
        rig.target = rig.delivered.load() + long(batch) * subscribers;
        for (int i = 0; i < batch; ++i)
            rig.hub.AddMsg(QStringLiteral("tradelink"), kType, data);
        rig.waitFor(rig.target);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double rate = double(state.iterations()) * batch / seconds;
    state.SetItemsProcessed(state.iterations() * batch);
    state.counters["msgs_per_s"] = rate;
    state.counters["deliveries_per_s"] = rate * subscribers;
    g_figures["rate" + std::to_string(subscribers)] = rate;
    if (subscribers == 1) {
        const Yardstick &python = Yardstick::get();
        state.counters["python_msgs_per_s"] = python.rate;
        if (python.rate > 0)
            state.counters["vs_python"] = rate / python.rate;
    } else if (g_figures.count("rate1")) {
        state.counters["vs_1_sub"] = rate / g_figures["rate1"];
    }
}
BENCHMARK(BM_BusThroughput)->Arg(1)->Arg(10)->MinTime(1.0)->UseRealTime()->Unit(benchmark::kMillisecond);

// The same with a payload built for each post and handed over (AddMsg's QVariantMap&& road), as the business logic
// posts; the yardstick builds a record for each post too.
void BM_BusThroughputHandedOver(benchmark::State &state)
{
    const int subscribers = int(state.range(0));
    const int batch = 10000;
    Rig rig(subscribers, false);
    const QVariantMap data = payload();
    const auto start = Clock::now();
    for (auto _ : state) {
        rig.target = rig.delivered.load() + long(batch) * subscribers;
        for (int i = 0; i < batch; ++i) {
            QVariantMap fresh = data;
            fresh.detach();
            rig.hub.AddMsg(QStringLiteral("tradelink"), kType, std::move(fresh));
        }
        rig.waitFor(rig.target);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double rate = double(state.iterations()) * batch / seconds;
    state.SetItemsProcessed(state.iterations() * batch);
    state.counters["msgs_per_s"] = rate;
    state.counters["deliveries_per_s"] = rate * subscribers;
    if (subscribers == 1) {
        const Yardstick &python = Yardstick::get();
        state.counters["python_msgs_per_s"] = python.rate;
        if (python.rate > 0)
            state.counters["vs_python"] = rate / python.rate;
    }
}
BENCHMARK(BM_BusThroughputHandedOver)->Arg(1)->Arg(10)->MinTime(1.0)->UseRealTime()->Unit(benchmark::kMillisecond);

// CPU time of the process, all threads.
double processCpuSeconds()
{
    timespec ts {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// An idle bus (both dispatchers running, nothing posted) beside the floor the dispatchers' 1 ms passes set: one
// thread that only sleeps 1 ms at a time, in the same process and the same run. Both in per cent of one core.
void BM_IdleBusCpu(benchmark::State &state)
{
    Rig rig(1, false);
    double busPct = 0;
    double floorPct = 0;
    for (auto _ : state) {
        const auto measure = [](const std::function<void()> &during) {
            const double cpu = processCpuSeconds();
            const auto start = Clock::now();
            during();
            const double wall = std::chrono::duration<double>(Clock::now() - start).count();
            return 100.0 * (processCpuSeconds() - cpu) / wall;
        };
        busPct = measure([] { std::this_thread::sleep_for(std::chrono::seconds(2)); });
        rig.hub.Stop();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        floorPct = measure([] {
            std::atomic<bool> stop { false };
            std::thread poller([&stop] {
                while (!stop.load())
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            });
            std::this_thread::sleep_for(std::chrono::seconds(2));
            stop = true;
            poller.join();
        });
        rig.hub.Start();
    }
    state.counters["idle_bus_cpu_pct"] = busPct;
    state.counters["one_1ms_loop_cpu_pct"] = floorPct;
}
BENCHMARK(BM_IdleBusCpu)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// Delay from AddMsg to ProcMsg, one message in flight at a time; the second argument is the pause before each
// post in microseconds (1000: the dispatcher has gone idle and waits when the post comes, as in a quiet market).
void BM_BusDelay(benchmark::State &state)
{
    const int subscribers = int(state.range(0));
    const auto gap = std::chrono::microseconds(state.range(1));
    Rig rig(subscribers, true);
    QVariantMap data = payload();
    for (auto _ : state) {
        if (gap.count() > 0) {
            state.PauseTiming();
            std::this_thread::sleep_for(gap);
            state.ResumeTiming();
        }
        rig.target = rig.delivered.load() + subscribers;
        data.insert(kStamp, qint64(Clock::now().time_since_epoch().count()));
        rig.hub.AddMsg(QStringLiteral("tradelink"), kType, data);
        rig.waitFor(rig.target);
    }
    std::vector<double> all;
    for (const auto &counter : rig.counters)
        all.insert(all.end(), counter->delays.begin(), counter->delays.end());
    vexbench::setLatencyCounters(state, all);
    if (subscribers == 1) {
        // The yardstick's delays with the same pause before each post.
        const Yardstick &python = Yardstick::get();
        const double p50 = gap.count() == 0 ? python.p50 : python.gapP50;
        const double p99 = gap.count() == 0 ? python.p99 : python.gapP99;
        state.counters["python_p50_us"] = p50;
        state.counters["python_p99_us"] = p99;
        if (p50 > 0 && p99 > 0 && !all.empty()) {
            state.counters["p50_vs_python"] = vexbench::percentile(all, 0.50) / p50;
            state.counters["p99_vs_python"] = vexbench::percentile(all, 0.99) / p99;
        }
    }
}
BENCHMARK(BM_BusDelay)
    ->ArgNames({ "subs", "gap_us" })
    ->Args({ 1, 0 })
    ->Args({ 10, 0 })
    ->Args({ 1, 1000 })
    ->Args({ 10, 1000 })
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // Each hub start logs its dispatchers; keep the figures readable.
    QLoggingCategory::setFilterRules(QStringLiteral("default.info=false"));
    // Before any row: the yardstick's start forks this process, and pages it shares then cost a fault each.
    Yardstick::get();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
