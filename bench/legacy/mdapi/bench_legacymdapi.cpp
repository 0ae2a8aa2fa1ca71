// The standalone market-data client with level-two snapshots (ten levels, the best ones with 50 order details,
// the shape of bench_quotelink's snapshots)
// sent by its loopback gateway over TCP on 127.0.0.1 through the transport to onSnapshotPush, 5,000 securities
// a pass:
//  - BM_SnapshotLoopbackTls and BM_SnapshotLoopbackPlain: items_per_second (snapshots per second), p99_us (the
//    99th percentile of the delay from sending a frame to the end of its callback) and allocs_per_snapshot
//    (allocations on every thread but the sending one, per snapshot);
//  - BM_IdleCpu: the process's CPU share while a client sits connected over TLS with nothing to receive.
// Compare items_per_second with bench_quotelink's BM_SnapshotLoopbackToCallback (the terminal's quote client,
// ten levels, plain TCP); the two clients cannot share a process.

#include "BenchLatency.h"
#include "CQuotelink.h"
#include "LegacyMdGateway.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace {

std::atomic<std::uint64_t> g_allocations { 0 };
thread_local bool t_notCounted = false;

} // namespace

void *operator new(std::size_t size)
{
    if (!t_notCounted)
        g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void *p) noexcept
{
    std::free(p);
}

void operator delete(void *p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

using Clock = std::chrono::steady_clock;
using vextest::LegacyMdGateway;

constexpr int kSecurities = 5000;
constexpr int kLevels = 10;
constexpr int kDetails = 50;

const std::vector<QByteArray> &bodies()
{
    static const std::vector<QByteArray> all = [] {
        std::vector<QByteArray> out;
        const QByteArray first
            = LegacyMdGateway::snapshot(QStringLiteral("S%1").arg(0, 5, 10, QChar('0')), kLevels, kDetails, 0, true);
        for (int i = 0; i < kSecurities; ++i) {
            // The same book under another code: only the code's five digits differ.
            QByteArray body = first;
            const QByteArray code = QStringLiteral("S%1").arg(i, 5, 10, QChar('0')).toLatin1();
            body.replace(QByteArray("S00000"), code);
            out.push_back(body);
        }
        return out;
    }();
    return all;
}

class TimingSpi final : public CMarketDataSpi
{
public:
    void onConnected() override
    {
        std::lock_guard<std::mutex> lock(mutex);
        connected = true;
        done.notify_all();
    }
    void onDisconnected() override { }
    void onMDGwLoginReply(SMDGwLoginReply *) override { }
    void onMDGwLogoutReply(SMDGwReply *) override { }
    void onMDGwSubscribeReply(SMDGwReply *) override { }
    void onMDGwCancelSubscribeReply(SMDGwReply *) override { }
    void onSnapshotPush(SMDGwSnapshotRecord *record) override
    {
        const int index = std::atoi(record->SecurityID + 1);
        for (int i = 0; i < record->stock.bidCount; ++i)
            checksum += record->stock.bids[i].Price
                + (record->stock.bids[i].detailCount ? record->stock.bids[i].details[kDetails - 1] : 0);
        const auto now = Clock::now();
        delaysUs.push_back(std::chrono::duration<double, std::micro>(now - started[std::size_t(index)].load()).count());
        if (++received == kSecurities) {
            std::lock_guard<std::mutex> lock(mutex);
            done.notify_all();
        }
    }
    void onTickPush(SMDGwTickRecord *) override { }

    void expect() { received = 0; }
    void waitAll()
    {
        std::unique_lock<std::mutex> lock(mutex);
        done.wait(lock, [this] { return received.load() == kSecurities; });
    }

    std::mutex mutex;
    std::condition_variable done;
    bool connected = false;
    std::atomic<int> received { 0 };
    std::vector<std::atomic<Clock::time_point>> started = std::vector<std::atomic<Clock::time_point>>(kSecurities);
    std::vector<double> delaysUs;
    double checksum = 0;
};

struct ClientDeleter
{
    void operator()(CQuotelink *client) const { destroyQuotelink(client); }
};

std::unique_ptr<CQuotelink, ClientDeleter> connectedClient(LegacyMdGateway &gateway, TimingSpi &spi, bool tls)
{
    std::unique_ptr<CQuotelink, ClientDeleter> client(CQuotelink::createQuotelink());
    SMDGwSettings settings {};
    std::strncpy(settings.caFile, gateway.caFile().toLocal8Bit().constData(), sizeof settings.caFile - 1);
    setQuotelinkSettings(client.get(), &settings);
    client->registerSpi(&spi);
    client->init("127.0.0.1", gateway.port());
    client->connect(false, tls);
    std::unique_lock<std::mutex> lock(spi.mutex);
    if (!spi.done.wait_for(lock, std::chrono::seconds(10), [&] { return spi.connected; }))
        return nullptr;
    return client;
}

void snapshotLoopback(benchmark::State &state, bool tls)
{
    t_notCounted = true; // the sending thread's own copies are the gateway's, not the client's
    const std::vector<QByteArray> &frames = bodies();
    LegacyMdGateway::Options options;
    options.tls = tls;
    options.keepRecord = false;
    LegacyMdGateway gateway(options);
    TimingSpi spi;
    auto client = connectedClient(gateway, spi, tls);
    if (!client) {
        state.SkipWithError("no connection to the loopback gateway");
        return;
    }
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        spi.expect();
        const std::uint64_t before = g_allocations.load();
        for (int i = 0; i < kSecurities; ++i) {
            spi.started[std::size_t(i)] = Clock::now();
            gateway.peer().sendFrame(205, frames[std::size_t(i)]);
        }
        spi.waitAll();
        allocations += g_allocations.load() - before;
    }
    state.SetItemsProcessed(state.iterations() * kSecurities);
    state.counters["p99_us"] = vexbench::percentile(spi.delaysUs, 0.99);
    state.counters["allocs_per_snapshot"] = double(allocations) / double(state.iterations() * kSecurities);
    state.counters["frame_bytes"] = double(frames[0].size());
    benchmark::DoNotOptimize(spi.checksum);
    client.reset();
}

void BM_SnapshotLoopbackTls(benchmark::State &state)
{
    snapshotLoopback(state, true);
}
BENCHMARK(BM_SnapshotLoopbackTls)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SnapshotLoopbackPlain(benchmark::State &state)
{
    snapshotLoopback(state, false);
}
BENCHMARK(BM_SnapshotLoopbackPlain)->Unit(benchmark::kMillisecond)->UseRealTime();

double cpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void BM_IdleCpu(benchmark::State &state)
{
    LegacyMdGateway::Options options;
    options.tls = true;
    LegacyMdGateway gateway(options);
    TimingSpi spi;
    auto client = connectedClient(gateway, spi, true);
    if (!client) {
        state.SkipWithError("no connection to the loopback gateway");
        return;
    }
    double share = 0;
    for (auto _ : state) {
        const double cpuBefore = cpuSeconds();
        const auto wallBefore = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(2)); // the idle period being measured
        share = (cpuSeconds() - cpuBefore) / std::chrono::duration<double>(Clock::now() - wallBefore).count();
    }
    state.counters["cpu_percent"] = 100.0 * share;
    client.reset();
}
BENCHMARK(BM_IdleCpu)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

BENCHMARK_MAIN();
