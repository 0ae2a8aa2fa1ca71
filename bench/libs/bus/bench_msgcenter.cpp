#include <IMsgProcInterface.h>
#include <MsgCenter.h>

#include <QLoggingCategory>

#include <benchmark/benchmark.h>

#include "BenchLatency.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <time.h>
#include <unistd.h>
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

// The Python yardstick (bus_yardstick.py --serve): one process for the whole run, asked for one round at a time, so
// that its rounds and the bus's alternate and each pair meets the same load. Inactive when python3 is missing.
class Yardstick
{
public:
    static Yardstick &get()
    {
        static Yardstick yardstick;
        return yardstick;
    }

    bool active() const { return m_toChild && m_fromChild; }

    // Events a second through the engine for `count` events; 0 when inactive.
    double rate(int count)
    {
        double rate = 0;
        const std::string answer = ask("rate " + std::to_string(count));
        if (std::sscanf(answer.c_str(), "rate=%lf", &rate) != 1)
            return 0;
        return rate;
    }

    // Delays in microseconds from put to handler, one event in flight, with a pause before each put.
    std::vector<double> delays(int count, long pauseUs)
    {
        std::vector<double> samples;
        std::istringstream words(ask("delays " + std::to_string(count) + " " + std::to_string(pauseUs)));
        for (double sample = 0; words >> sample;)
            samples.push_back(sample);
        return samples;
    }

    Yardstick(const Yardstick &) = delete;
    Yardstick &operator=(const Yardstick &) = delete;

private:
    Yardstick()
    {
        int toChild[2] = { -1, -1 };
        int fromChild[2] = { -1, -1 };
        if (pipe(toChild) != 0 || pipe(fromChild) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
        for (int fd : { toChild[0], toChild[1], fromChild[0], fromChild[1] })
            posix_spawn_file_actions_addclose(&actions, fd);
        char python[] = "python3";
        char script[] = VEX_BUS_YARDSTICK;
        char serve[] = "--serve";
        char *argv[] = { python, script, serve, nullptr };
        // posix_spawn does not copy this process's pages the way fork would.
        const bool spawned = posix_spawnp(&m_pid, python, &actions, nullptr, argv, environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        close(toChild[0]);
        close(fromChild[1]);
        if (!spawned) {
            close(toChild[1]);
            close(fromChild[0]);
            return;
        }
        m_toChild = fdopen(toChild[1], "w");
        m_fromChild = fdopen(fromChild[0], "r");
    }
    ~Yardstick()
    {
        if (m_toChild)
            std::fclose(m_toChild); // end of input ends the server
        if (m_fromChild)
            std::fclose(m_fromChild);
        if (m_pid > 0)
            waitpid(m_pid, nullptr, 0);
    }

    std::string ask(const std::string &line)
    {
        if (!active() || std::fprintf(m_toChild, "%s\n", line.c_str()) < 0 || std::fflush(m_toChild) != 0)
            return {};
        char *answer = nullptr;
        std::size_t size = 0;
        const ssize_t read = getline(&answer, &size, m_fromChild);
        std::string result = read > 0 ? std::string(answer, std::size_t(read)) : std::string();
        std::free(answer);
        return result;
    }

    FILE *m_toChild = nullptr;
    FILE *m_fromChild = nullptr;
    pid_t m_pid = -1;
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

// Records of one round of a throughput row, for the bus and for the yardstick alike.
constexpr int kRoundRecords = 100000;
// Rounds of a row beside the yardstick: each bus round follows a yardstick round of the same count.
constexpr int kPairedRounds = 5;
// Before the rounds, for both: the dispatcher's first batch, the engine's first thread.
constexpr int kWarmUpRecords = 10000;

// Posts `count` records with `post(i)` on this thread and waits until every subscriber had each; records a second.
template <typename Post> double busRound(Rig &rig, int count, Post &post)
{
    rig.target = rig.delivered.load() + long(count) * long(rig.counters.size());
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i)
        post(rig.hub, i);
    rig.waitFor(rig.target);
    return count / std::chrono::duration<double>(Clock::now() - start).count();
}

// Records a second from a post on one thread to every subscriber's ProcMsg. With one subscriber each round is paired
// with a round of the yardstick just before it, the same count, and the ratio of each pair is reported beside the
// ratio of the totals; with more the rate is compared with the one-subscriber row of the same road.
template <typename Post> void throughputRow(benchmark::State &state, const std::string &road, Post post)
{
    const int subscribers = int(state.range(0));
    Rig rig(subscribers, false);
    Yardstick &python = Yardstick::get();
    const bool paired = subscribers == 1 && python.active();
    busRound(rig, kWarmUpRecords, post);
    if (paired)
        python.rate(kWarmUpRecords);
    double busSeconds = 0;
    double pythonSeconds = 0;
    std::vector<double> ratios;
    for (auto _ : state) {
        double pythonRate = 0;
        if (paired) {
            state.PauseTiming();
            pythonRate = python.rate(kRoundRecords);
            state.ResumeTiming();
        }
        const double rate = busRound(rig, kRoundRecords, post);
        busSeconds += kRoundRecords / rate;
        if (pythonRate > 0) {
            pythonSeconds += kRoundRecords / pythonRate;
            ratios.push_back(rate / pythonRate);
        }
    }
    const double records = double(state.iterations()) * kRoundRecords;
    const double rate = records / busSeconds;
    state.SetItemsProcessed(int64_t(records));
    state.counters["msgs_per_s"] = rate;
    state.counters["deliveries_per_s"] = rate * subscribers;
    if (subscribers == 1)
        g_figures[road] = rate;
    else if (g_figures.count(road))
        state.counters["vs_1_sub"] = rate / g_figures[road];
    if (!ratios.empty()) {
        std::sort(ratios.begin(), ratios.end());
        state.counters["python_msgs_per_s"] = double(ratios.size()) * kRoundRecords / pythonSeconds;
        state.counters["vs_python"] = (double(ratios.size()) * kRoundRecords / busSeconds)
            / (double(ratios.size()) * kRoundRecords / pythonSeconds);
        state.counters["vs_python_min"] = ratios.front();
        state.counters["vs_python_median"] = ratios[ratios.size() / 2];
        state.counters["vs_python_max"] = ratios.back();
    }
}

const QString kSource = QStringLiteral("tradelink");

// The publisher keeps its map and posts it unchanged (AddMsg's const QVariant& road).
void BM_BusThroughput(benchmark::State &state)
{
    const QVariantMap data = payload();
    throughputRow(state, "kept", [&data](MsgCenter &hub, int) { hub.AddMsg(kSource, kType, data); });
}
BENCHMARK(BM_BusThroughput)->Arg(1)->Iterations(kPairedRounds)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BusThroughput)->Arg(10)->MinTime(1.0)->UseRealTime()->Unit(benchmark::kMillisecond);

// The publisher keeps its map and changes a value before each post: its change copies the map the bus still shares,
// and the bus copies it again to write its keys.
void BM_BusThroughputKeptChanged(benchmark::State &state)
{
    QVariantMap data = payload();
    const QString changed = QStringLiteral("10041");
    throughputRow(state, "changed", [&](MsgCenter &hub, int i) {
        data.insert(changed, i);
        hub.AddMsg(kSource, kType, data);
    });
}
BENCHMARK(BM_BusThroughputKeptChanged)->Arg(1)->Iterations(kPairedRounds)->UseRealTime()->Unit(benchmark::kMillisecond);

// A payload built for each post and handed over (AddMsg's QVariantMap&& road), as the business logic posts; the
// yardstick builds a record for each post too.
void BM_BusThroughputHandedOver(benchmark::State &state)
{
    const QVariantMap data = payload();
    throughputRow(state, "handed", [&data](MsgCenter &hub, int) {
        QVariantMap fresh = data;
        fresh.detach();
        hub.AddMsg(kSource, kType, std::move(fresh));
    });
}
BENCHMARK(BM_BusThroughputHandedOver)->Arg(1)->Iterations(kPairedRounds)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BusThroughputHandedOver)->Arg(10)->MinTime(1.0)->UseRealTime()->Unit(benchmark::kMillisecond);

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

// Delays of one subscriber's rows, and of the yardstick beside them.
constexpr int kDelaySamples = 4000;
// The yardstick's delays are taken in rounds of this many between the bus's, so that both meet the same load.
constexpr int kDelayRound = 250;

// Delay from AddMsg to ProcMsg, one message in flight at a time; the second argument is the pause before each
// post in microseconds (1000: the dispatcher has gone idle and waits when the post comes, as in a quiet market).
void BM_BusDelay(benchmark::State &state)
{
    const int subscribers = int(state.range(0));
    const auto gap = std::chrono::microseconds(state.range(1));
    Rig rig(subscribers, true);
    Yardstick &python = Yardstick::get();
    const bool paired = subscribers == 1 && python.active();
    std::vector<double> pythonDelays;
    QVariantMap data = payload();
    long done = 0;
    for (auto _ : state) {
        if (paired && done++ % kDelayRound == 0) {
            state.PauseTiming();
            const std::vector<double> round = python.delays(kDelayRound, long(gap.count()));
            pythonDelays.insert(pythonDelays.end(), round.begin(), round.end());
            state.ResumeTiming();
        }
        if (gap.count() > 0) {
            state.PauseTiming();
            std::this_thread::sleep_for(gap);
            state.ResumeTiming();
        }
        rig.target = rig.delivered.load() + subscribers;
        data.insert(kStamp, qint64(Clock::now().time_since_epoch().count()));
        rig.hub.AddMsg(kSource, kType, data);
        rig.waitFor(rig.target);
    }
    std::vector<double> all;
    for (const auto &counter : rig.counters)
        all.insert(all.end(), counter->delays.begin(), counter->delays.end());
    vexbench::setLatencyCounters(state, all);
    if (!pythonDelays.empty() && !all.empty()) {
        const double p50 = vexbench::percentile(pythonDelays, 0.50);
        const double p99 = vexbench::percentile(pythonDelays, 0.99);
        state.counters["python_p50_us"] = p50;
        state.counters["python_p99_us"] = p99;
        if (p50 > 0 && p99 > 0) {
            state.counters["p50_vs_python"] = vexbench::percentile(all, 0.50) / p50;
            state.counters["p99_vs_python"] = vexbench::percentile(all, 0.99) / p99;
        }
    }
}
BENCHMARK(BM_BusDelay)
    ->ArgNames({ "subs", "gap_us" })
    ->Args({ 1, 0 })
    ->Args({ 1, 1000 })
    ->Iterations(kDelaySamples)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BusDelay)
    ->ArgNames({ "subs", "gap_us" })
    ->Args({ 10, 0 })
    ->Args({ 10, 1000 })
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // Each hub start logs its dispatchers; keep the figures readable.
    QLoggingCategory::setFilterRules(QStringLiteral("default.info=false"));
    // A yardstick that ends early must not end the benchmark with it.
    std::signal(SIGPIPE, SIG_IGN);
    Yardstick::get();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
