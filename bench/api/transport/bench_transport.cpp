// Loopback echo through the transport against the test peer: throughput of 200-byte and 64 KiB bodies and
// the round trip of one 200-byte frame, plain and TLS.

#include <HvLogModule.h>
#include <IHvComModule.h>
#include <transport/TestPeer.h>

#include <benchmark/benchmark.h>

#include "BenchLatency.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A connected transport whose echoes are counted.
class EchoClient
{
public:
    explicit EchoClient(bool tls)
    {
        vextest::TestPeer::Options options;
        options.tls = tls;
        options.echo = true;
        m_peer = std::make_unique<vextest::TestPeer>(options);
        m_module = NewHvComObj();
        tagHvComSettings settings {};
        std::strncpy(settings.caFile, qPrintable(m_peer->caFile()), sizeof(settings.caFile) - 1);
        HvComSetSettings(m_module, &settings);
        m_module->Init(
            [this](const tagRecDataMessage &) {
                std::lock_guard<std::mutex> lock(m_mutex);
                ++m_received;
                m_changed.notify_all();
            },
            [this](const tagNotifyMessage &n) {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_connected = n.type == HVCOM_NOTIFY_CONNECTED;
                m_changed.notify_all();
            });
        tagServerAddress address {};
        std::strcpy(address.host, "127.0.0.1");
        address.port = m_peer->port();
        m_module->Connect(&address, false, tls);
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_connected; });
    }
    ~EchoClient() { FreeHvComObj(m_module); }

    bool connected()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_connected;
    }
    void send(std::vector<char> &body)
    {
        tagSendDataMessage record {};
        record.type = 3005;
        record.flags = 2;
        record.body = body.data();
        record.bodyLength = static_cast<int32_t>(body.size());
        m_module->SendData(&record, 0);
    }
    bool waitFor(std::uint64_t count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(30), [&] { return m_received >= count; });
    }
    std::uint64_t received()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_received;
    }

private:
    std::unique_ptr<vextest::TestPeer> m_peer;
    IHvComModule *m_module = nullptr;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_connected = false;
    std::uint64_t m_received = 0;
};

// Pipelined echo: each iteration sends a batch and waits for all of it to come back.
void BM_EchoThroughput(benchmark::State &state)
{
    const auto bodySize = static_cast<std::size_t>(state.range(0));
    const bool tls = state.range(1) != 0;
    constexpr int kBatch = 64;
    EchoClient client(tls);
    if (!client.connected()) {
        state.SkipWithError("not connected");
        return;
    }
    std::vector<char> body(bodySize, 'x');
    std::uint64_t expected = client.received();
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i)
            client.send(body);
        expected += kBatch;
        if (!client.waitFor(expected)) {
            state.SkipWithError("echo lost");
            return;
        }
    }
    const double frames = double(state.iterations()) * kBatch;
    state.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["MB"] = benchmark::Counter(frames * double(bodySize) / 1e6, benchmark::Counter::kIsRate);
    state.SetLabel(tls ? "tls" : "plain");
}

// One frame at a time: the time from SendData to the echo's receive callback.
void BM_RoundTrip200(benchmark::State &state)
{
    const bool tls = state.range(0) != 0;
    EchoClient client(tls);
    if (!client.connected()) {
        state.SkipWithError("not connected");
        return;
    }
    std::vector<char> body(200, 'r');
    std::vector<double> micros;
    std::uint64_t expected = client.received();
    for (auto _ : state) {
        const auto start = Clock::now();
        client.send(body);
        if (!client.waitFor(++expected)) {
            state.SkipWithError("echo lost");
            return;
        }
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    vexbench::setLatencyCounters(state, micros);
    state.SetLabel(tls ? "tls" : "plain");
}

} // namespace

BENCHMARK(BM_EchoThroughput)
    ->ArgNames({ "body", "tls" })
    ->Args({ 200, 0 })
    ->Args({ 200, 1 })
    ->Args({ 64 * 1024, 0 })
    ->Args({ 64 * 1024, 1 })
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoundTrip200)->ArgNames({ "tls" })->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    if (!std::getenv("HVLOG_DIR"))
        setenv("HVLOG_DIR", "/tmp/vex-bench-log", 0);
    // Per-frame trace and info lines would measure the log file, not the transport.
    HvLogModule::getInstance()->logger->set_level(spdlog::level::warn);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
