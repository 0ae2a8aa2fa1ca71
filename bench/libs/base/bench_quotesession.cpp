// Level-two snapshots from the quote socket to the store and the quote bus, for 5,000 securities at once:
// the loopback gateway sends each snapshot over TCP on 127.0.0.1; the quote client decodes it, the quote session
// stores it in the business data store and posts it on the bus's quote queue, and a subscriber receives it on
// the quote dispatcher thread.
// BM_SnapshotSocketToStoreAndBus sends them as one burst (throughput), BM_SnapshotSocketToStoreAndBusPaced at
// 2,000 per second (the path's own delay).
// Counters: items_per_second (snapshots per second) and p50_us / p99_us, the delay from sending a snapshot to
// its delivery to the subscriber, over every snapshot of the run.

#include "BenchLatency.h"
#include "CQuotelinkImp.h"
#include "FakeSystemInfo.h"
#include "IMsgProcInterface.h"
#include "MessageIdentifiers.h"
#include "MsgCenter.h"
#include "QuoteGateway.h"
#include "VexBusinessData.h"
#include "VexQuoteLogic.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace model = com::halvanesec::trellon::kal::model;
namespace mdc = com::halvanesec::mdc::model;
using Clock = std::chrono::steady_clock;

constexpr int kSecurities = 5000;
constexpr int kLevels = 10;

std::string pushBody(int index)
{
    mdc::SecurityRecord r;
    r.set_recordtype(mdc::Snapshot);
    r.set_datalevel(mdc::LevelTwo);
    r.set_securitytype(mdc::Stock);
    r.set_securityidsource(mdc::XSHG);
    r.set_securityid(std::to_string(100000 + index));
    r.set_symbol("证券简称");
    r.set_mdtime("093000000");
    r.set_mddate("20260105");
    r.set_tradingphasecode("T11");
    auto *stock = r.mutable_stockrecord();
    stock->set_lastpx(10.0 + index * 0.01);
    stock->set_totalvolumetrade(1e6);
    for (int level = 0; level < kLevels; ++level) {
        auto *bid = stock->add_buyentry();
        bid->set_price(10.0 - level * 0.01);
        bid->set_orderqty(1000 + level * 100);
        auto *ask = stock->add_sellentry();
        ask->set_price(10.01 + level * 0.01);
        ask->set_orderqty(900 + level * 100);
    }
    for (int i = 0; i < 50; ++i) {
        stock->mutable_buyentry(0)->add_buy1orderdetail(100 + i);
        stock->mutable_sellentry(0)->add_sell1orderdetail(200 + i);
    }
    model::MDMessage m;
    m.set_messagetype(model::MDRecordPushMsg);
    *m.mutable_mdrecordpush()->mutable_record() = r;
    return m.SerializeAsString();
}

// Receives the session's quote postings and records, per security, the delay since its snapshot was sent.
class TimingEndpoint : public IMsgProcInterface
{
public:
    void ProcMsg(const QString &, const QVariant &, QVariant &) override { }
    void ProcEvent(const QString &, const QVariant &, QVariant &) override { }
    void ProcQuote(const QString &source, const QVariant &, QVariant &) override
    {
        const auto now = Clock::now();
        const int index = source.section(QLatin1Char('.'), 0, 0).toInt() - 100000;
        std::lock_guard<std::mutex> lock(mutex);
        if (index < 0 || index >= kSecurities)
            return;
        delaysUs.push_back(std::chrono::duration<double, std::micro>(now - started[std::size_t(index)]).count());
        if (--outstanding == 0)
            done.notify_all();
    }

    void expect()
    {
        std::lock_guard<std::mutex> lock(mutex);
        outstanding = kSecurities;
    }
    bool waitAll()
    {
        std::unique_lock<std::mutex> lock(mutex);
        return done.wait_for(lock, std::chrono::seconds(30), [&] { return outstanding == 0; });
    }

    std::mutex mutex;
    std::condition_variable done;
    std::vector<Clock::time_point> started = std::vector<Clock::time_point>(kSecurities);
    std::vector<double> delaysUs;
    int outstanding = 0;
};

// Sends the 5,000 snapshots as one burst (paceUs 0) or one every paceUs microseconds.
void runSnapshots(benchmark::State &state, int paceUs)
{
    std::vector<QByteArray> bodies;
    for (int i = 0; i < kSecurities; ++i) {
        const std::string body = pushBody(i);
        bodies.push_back(QByteArray(body.data(), static_cast<int>(body.size())));
    }
    MsgCenter *hub = MsgCenter::GetInstance();
    hub->Start();
    TimingEndpoint endpoint;
    hub->Reg(QStringLiteral("bench.quotes"), &endpoint);
    hub->SubQuoteMsg(QStringLiteral("bench.quotes"), QUOTE_SNAPSHOT_UPDATED, 1);

    vextest::QuoteGateway gateway;
    CQuotelinkImp link;
    link.setSystemInfo(std::make_shared<vex::FakeSystemInfo>());
    link.setUseTls(false);
    VexQuoteLogic session(&link);
    session.init(QStringLiteral("127.0.0.1"), QString::number(gateway.port()), QString());
    session.connect();
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!session.GetConnectStatus() && Clock::now() < deadline)
        std::this_thread::yield();
    if (!session.GetConnectStatus()) {
        state.SkipWithError("no connection to the loopback gateway");
        return;
    }
    for (auto _ : state) {
        endpoint.expect();
        const auto begin = Clock::now();
        for (int i = 0; i < kSecurities; ++i) {
            if (paceUs > 0)
                std::this_thread::sleep_until(begin + std::chrono::microseconds(std::int64_t(paceUs) * i));
            endpoint.started[static_cast<std::size_t>(i)] = Clock::now();
            gateway.peer().sendFrame(model::MDRecordPushMsg, bodies[std::size_t(i)]);
        }
        if (!endpoint.waitAll()) {
            state.SkipWithError("snapshots lost on the way");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kSecurities);
    vexbench::setLatencyCounters(state, endpoint.delaysUs);
    session.destroy();
    hub->UnReg(QStringLiteral("bench.quotes"), &endpoint);
}
void BM_SnapshotSocketToStoreAndBus(benchmark::State &state)
{
    runSnapshots(state, 0);
}
BENCHMARK(BM_SnapshotSocketToStoreAndBus)->Unit(benchmark::kMillisecond)->UseRealTime();

// 2,000 snapshots per second, below the path's capacity: the delay is the path's own, not a burst's queue.
void BM_SnapshotSocketToStoreAndBusPaced(benchmark::State &state)
{
    runSnapshots(state, 500);
}
BENCHMARK(BM_SnapshotSocketToStoreAndBusPaced)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

BENCHMARK_MAIN();
