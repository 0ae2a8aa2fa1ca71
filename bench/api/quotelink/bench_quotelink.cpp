// Level-two snapshots from frame to callback, for 5,000 securities at once:
//  - BM_SnapshotFrameToCallback: the receive path alone (parse, queue, decode, callback), frames handed
//    to the client's receive callback as the transport's loop thread does;
//  - BM_SnapshotFrameToCallbackPaced: the same, frames handed over at a steady 50,000 per second (a
//    full market pass every 100 ms), so that the delay is the path's own rather than a burst's queue;
//  - BM_SnapshotLoopbackToCallback: the same frames sent by the loopback gateway over TCP on 127.0.0.1,
//    through the transport, to the callback.
// Counters: items_per_second (snapshots per second) and p99_us, the 99th percentile of the delay from
// handing a frame over (or sending it) to the end of its callback, over every snapshot of the run.
//  - BM_SnapshotOutsideArena: the part of the receive path that counts what a snapshot's parse keeps outside its
//    arena, a walk over the body that builds nothing.

#include "BenchLatency.h"
#include "CQuotelinkImp.h"
#include "FakeSystemInfo.h"
#include "IHvComModule.h"
#include "QuoteGateway.h"
#include "ReplyScan.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

namespace model = com::halvanesec::trellon::kal::model;
namespace mdc = com::halvanesec::mdc::model;
using Clock = std::chrono::steady_clock;

// Size of one pass and of the `started` table. Indexes 0 to 4999 double as security ids, and
// `waitAll` waits for exactly this many callbacks, so each pass must send every index once.
constexpr int kSecurities = 5000;
constexpr int kLevels = 10;

// Builds one synthetic record whose content depends only on `index`: odd indexes go to XSHE and
// even ones to XSHG, and the last price rises by 0.01 per index, so index 250 gives 12.50.
mdc::SecurityRecord snapshot(int index)
{
    mdc::SecurityRecord r;
    r.set_recordtype(mdc::Snapshot);
    r.set_datalevel(mdc::LevelTwo);
    r.set_securitytype(mdc::Stock);
    r.set_securityidsource(index % 2 ? mdc::XSHE : mdc::XSHG);
    // The id is the key that ties a callback to its start stamp: `onSnapshotRecord` turns this
    // text back into the index, so it has to stay a plain decimal number below `kSecurities`.
    r.set_securityid(std::to_string(index));
    r.set_symbol("证券简称");
    r.set_mdtime("093000000");
    r.set_mddate("20260105");
    r.set_tradingphasecode("T11");
    auto *stock = r.mutable_stockrecord();
    stock->set_lastpx(10.0 + index * 0.01);
    stock->set_totalvolumetrade(1e6);
    for (int level = 0; level < kLevels; ++level) {
        auto *bid = stock->add_buyentry();
        // Bids step down and asks step up by 0.01 from the best level, so at level 9 the bid is
        // 9.91 and the ask 10.10.
        bid->set_price(10.0 - level * 0.01);
        bid->set_orderqty(1000 + level * 100);
        bid->set_numberoforders(5 + level);
        auto *ask = stock->add_sellentry();
        ask->set_price(10.01 + level * 0.01);
        ask->set_orderqty(900 + level * 100);
        ask->set_numberoforders(4 + level);
    }
    // The best levels carry their order queues (50 orders each).
    for (int i = 0; i < 50; ++i) {
        // Entry 0 exists only once the level loop has added it, so the queues have to be filled
        // after that loop.
        stock->mutable_buyentry(0)->add_buy1orderdetail(100 + i);
        stock->mutable_sellentry(0)->add_sell1orderdetail(200 + i);
    }
    return r;
}

// Wraps the record in the message envelope and serialises it, which gives the bytes that the
// benchmarks hand to the client or send through the gateway.
std::string pushBody(int index)
{
    model::MDMessage m;
    m.set_messagetype(model::MDRecordPushMsg);
    *m.mutable_mdrecordpush()->mutable_record() = snapshot(index);
    return m.SerializeAsString();
}

// Counts snapshots and records, per security, the delay from its start stamp to the end of its callback.
class TimingSpi : public CQuotesCenterSpi
{
public:
    // One slot per security, overwritten in each pass. The stamp must be written before its frame
    // is handed over, because the callback reads the slot without taking the mutex.
    std::vector<Clock::time_point> started = std::vector<Clock::time_point>(kSecurities);
    // `expect` leaves this alone, so the delays of all passes pile up and the percentile covers
    // the whole run.
    std::vector<double> delaysUs;
    std::mutex mutex;
    std::condition_variable done;
    int received = 0;
    // Sum of the best bid quantities, 1000 per snapshot. It gives the decoded record a use, and
    // the benchmarks pass it to `DoNotOptimize` at the end.
    double checksum = 0;

    // Has to run before the first frame of a pass. A callback counted before the reset would be
    // lost, and the count would then stop short of `kSecurities`.
    void expect()
    {
        std::lock_guard<std::mutex> lock(mutex);
        received = 0;
    }
    void waitAll()
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The count must land on `kSecurities` exactly and there is no time limit, so this returns
        // only when every frame of the pass has reached its callback.
        done.wait(lock, [this] { return received == kSecurities; });
    }

    int onSnapshotRecord(const SSnapshotRecord &r) override
    {
        const int index = std::atoi(r.header.SecurityID);
        const double qty = r.stock.BuyEntry[0].OrderQty;
        checksum += qty;
        // The clock is read before the mutex is taken, so waiting for the lock does not add to the
        // measured delay.
        const double us
            = std::chrono::duration<double, std::micro>(Clock::now() - started[static_cast<std::size_t>(index)])
                  .count();
        std::lock_guard<std::mutex> lock(mutex);
        delaysUs.push_back(us);
        // Only the last callback of a pass notifies, which spares the waiting thread a wake-up for
        // each of the other 4,999.
        if (++received == kSecurities)
            done.notify_all();
        return 1;
    }
    int onLoginReply(const SMDLoginReply &) override { return 1; }
    int onSubReply(const SMDSubscribeReply &) override { return 1; }
    int onOnebyoneRecord(const SOnebyoneRecord &) override { return 1; }
    int onRecordsQryReply(const SMDRecordsQueryReply &) override { return 1; }
    // A notice with `msgType` 0 marks the link as connected and any other value clears the mark.
    // It shares the condition variable with `waitAll`; each waiter's own predicate tells the two
    // events apart.
    void onMessageNotify(const QCMessageNotify &n) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        connected = n.msgType == 0;
        done.notify_all();
    }
    void onIssueContantQryReply(const QCQueryIssueConstantReply &) override { }
    void onIssueContantsQryReply(const QCQueryIssueConstantsReply &) override { }
    void onSubQztReply(const QCMDQZTSubscribeReply &) override { }
    void onQztRecordPush(const QCQZTSubscribeDataReply &) override { }

    bool connected = false;
};

void BM_SnapshotFrameToCallback(benchmark::State &state)
{
    std::vector<std::string> bodies;
    for (int i = 0; i < kSecurities; ++i)
        bodies.push_back(pushBody(i));
    // Declared before `link`, so it is destroyed after it and the registered pointer stays valid
    // for the client's whole life.
    TimingSpi spi;
    CQuotelinkImp link;
    link.setSystemInfo(std::make_shared<vex::FakeSystemInfo>());
    link.setUseTls(false);
    link.registerSpi(&spi);
    // `connect` is never called here, so the address and port only complete the set-up; the frames
    // enter through `onRecData` below.
    link.init(QStringLiteral("127.0.0.1"), QStringLiteral("1"), QString());

    for (auto _ : state) {
        spi.expect();
        for (int i = 0; i < kSecurities; ++i) {
            tagRecDataMessage frame;
            std::memset(&frame, 0, sizeof frame);
            // The frame points into `bodies`, which stays unchanged and alive until after
            // `release`.
            frame.data = &bodies[static_cast<std::size_t>(i)][0];
            frame.length = static_cast<int32_t>(bodies[static_cast<std::size_t>(i)].size());
            // Stamped right before the hand-over. Frames follow one another without a pause, so
            // the delay of a later one includes its time in the queue behind earlier ones.
            spi.started[static_cast<std::size_t>(i)] = Clock::now();
            link.onRecData(frame);
        }
        spi.waitAll();
    }
    state.SetItemsProcessed(state.iterations() * kSecurities);
    state.counters["p99_us"] = vexbench::percentile(spi.delaysUs, 0.99);
    // Size of the body for index 0. Ids have one to four digits, so other bodies can be a few
    // bytes longer.
    state.counters["frame_bytes"] = static_cast<double>(bodies[0].size());
    benchmark::DoNotOptimize(spi.checksum);
    link.release();
}
// Real time is used because the benchmark thread blocks in `waitAll`, and its CPU time would miss
// that part.
BENCHMARK(BM_SnapshotFrameToCallback)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SnapshotOutsideArena(benchmark::State &state)
{
    // Built once from the message descriptor and reused, so the loop times only the walk over the
    // body.
    static const vex::ReplySchema schema(model::MDMessage::descriptor());
    const std::string body = pushBody(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(vex::outsideArena(schema, body.data(), static_cast<int>(body.size())));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(body.size()));
}
BENCHMARK(BM_SnapshotOutsideArena);

void BM_SnapshotFrameToCallbackPaced(benchmark::State &state)
{
    constexpr auto kInterval = std::chrono::microseconds(20);
    std::vector<std::string> bodies;
    for (int i = 0; i < kSecurities; ++i)
        bodies.push_back(pushBody(i));
    TimingSpi spi;
    CQuotelinkImp link;
    link.setSystemInfo(std::make_shared<vex::FakeSystemInfo>());
    link.setUseTls(false);
    link.registerSpi(&spi);
    link.init(QStringLiteral("127.0.0.1"), QStringLiteral("1"), QString());

    for (auto _ : state) {
        spi.expect();
        // The schedule starts afresh in each pass, so the time spent in `waitAll` is not made up
        // by a burst.
        Clock::time_point next = Clock::now();
        for (int i = 0; i < kSecurities; ++i) {
            // Spins instead of sleeping, since a sleep can easily overshoot 20 microseconds.
            // `next` advances from its own value and not from the current time, so a late frame
            // does not shift the rest: frame 4999 is due 99.98 ms after the start.
            while (Clock::now() < next) { }
            next += kInterval;
            tagRecDataMessage frame;
            std::memset(&frame, 0, sizeof frame);
            frame.data = &bodies[static_cast<std::size_t>(i)][0];
            frame.length = static_cast<int32_t>(bodies[static_cast<std::size_t>(i)].size());
            spi.started[static_cast<std::size_t>(i)] = Clock::now();
            link.onRecData(frame);
        }
        spi.waitAll();
    }
    state.SetItemsProcessed(state.iterations() * kSecurities);
    vexbench::setLatencyCounters(state, spi.delaysUs);
    benchmark::DoNotOptimize(spi.checksum);
    link.release();
}
// Ten passes of about 100 ms each give 50,000 delays for the percentiles.
BENCHMARK(BM_SnapshotFrameToCallbackPaced)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_SnapshotLoopbackToCallback(benchmark::State &state)
{
    std::vector<QByteArray> bodies;
    for (int i = 0; i < kSecurities; ++i) {
        const std::string body = pushBody(i);
        // Copies the bytes, because `body` ends with this turn of the loop.
        bodies.push_back(QByteArray(body.data(), static_cast<int>(body.size())));
    }
    vextest::QuoteGateway gateway;
    TimingSpi spi;
    CQuotelinkImp link;
    link.setSystemInfo(std::make_shared<vex::FakeSystemInfo>());
    link.setUseTls(false);
    link.registerSpi(&spi);
    link.init(QStringLiteral("127.0.0.1"), QString::number(gateway.port()), QString());
    link.connect();
    {
        std::unique_lock<std::mutex> lock(spi.mutex);
        // The predicate is tested before the first wait, so a connection reported before this
        // point is not missed. Without one in ten seconds the benchmark is skipped, as `waitAll`
        // would have nothing to wait for.
        if (!spi.done.wait_for(lock, std::chrono::seconds(10), [&] { return spi.connected; })) {
            state.SkipWithError("no connection to the loopback gateway");
            return;
        }
    }
    for (auto _ : state) {
        spi.expect();
        for (int i = 0; i < kSecurities; ++i) {
            // Taken before the send, so the delay also holds the gateway's own work of writing the
            // frame.
            spi.started[static_cast<std::size_t>(i)] = Clock::now();
            gateway.peer().sendFrame(model::MDRecordPushMsg, bodies[i]);
        }
        spi.waitAll();
    }
    state.SetItemsProcessed(state.iterations() * kSecurities);
    state.counters["p99_us"] = vexbench::percentile(spi.delaysUs, 0.99);
    benchmark::DoNotOptimize(spi.checksum);
    link.release();
}
BENCHMARK(BM_SnapshotLoopbackToCallback)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
