// Trade gateway client throughput over loopback:
//   BM_PushToCallback   order and execution pushes per second in bursts of 1000, frame sent -> callback
//                       returned, with the 99th-percentile delay (counter p99_us, queueing in the burst included);
//   BM_PushOneByOne      the same for one push at a time (p50_us, p99_us);
//   BM_SecurityListParse one security-list reply of 1,000 or 20,000 items, received body -> callback returned;
//   BM_SecurityListScan  the reading of the 20,000-item body against the reply limits that comes before its parse;
//   BM_OrderQueryParse   one order-query reply of 0 (a reply of a few bytes), 1, 100, 1,000 or 10,000 orders,
//                        received body -> callback returned;
//   BM_SingleOrderReplyParse the reply to one order, received body -> callback returned;
//                        these four count with loop_us the part of the path on the thread that reads the link (the
//                        parse and the count before the reply is queued);
//   BM_SendEntrust       orders per second through sendEntrustReq into a connected transport;
//   BM_OrderRoundTrip    one order at a time, sendEntrustReq -> the gateway's reply in onSingleEntrustReply (p50_us,
//                        p99_us), as bench_legacytradeapi measures the standalone client.

#include "BenchLatency.h"
#include "CTradelinkImp.h"
#include "FakeSystemInfo.h"
#include "IHvComModule.h"
#include "RecordText.h"
#include "ReplyScan.h"
#include "TradeGateway.h"
#include "trade.pb.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

using namespace com::halvanesec::trellon::plenwise::model;
using Clock = std::chrono::steady_clock;

namespace {

// Converts the recorded nanoseconds for the latency counters, keeping fractions: 1,500 ns becomes
// 1.5.
std::vector<double> microseconds(const std::vector<qint64> &nanoseconds)
{
    std::vector<double> out;
    out.reserve(nanoseconds.size());
    for (qint64 ns : nanoseconds)
        out.push_back(double(ns) / 1000.0);
    return out;
}

// Steady-clock time as a plain integer, so that it fits into an order reference. Only differences
// between two readings mean anything, and both ends run in this process, so they share the clock.
qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// Turns the client's callbacks into one running count that the benchmarks wait on. A push brings
// its send time back in `OrderRef`, from which the delay follows; replies pass 0 and are only
// counted.
class CountingSpi : public CTradeCenterSpi
{
public:
    void onMessageNotify(const TSMessageNotifyField &r) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        connected = r.msgType == 0;
        cond.notify_all();
    }
    // The order reference is no real reference here but the `nowNs` value the benchmark wrote just
    // before sending, so the sender needs no table of start times.
    void onEntrustPush(const TSEntrustEntityField &r) override { arrived(r.OrderRef); }
    void onExecutionPush(const TSExecutionEntityField &r) override { arrived(r.OrderRef); }
    void onQueryMDCSecurityInfoReply(const TSQueryMdcSecurityInfoReplyField &) override { arrived(0); }
    void onSingleEntrustReply(const TSSingleEntrustReplyField &) override { arrived(0); }
    void onQueryEntrustReply(const TSQueryEntrustReplyField &) override { arrived(0); }

    void arrived(qint64 sentNs)
    {
        // Read before the lock is taken, so contention on the mutex stays out of the delay.
        const qint64 now = nowNs();
        std::lock_guard<std::mutex> lock(mutex);
        // Zero means that no send time came along. The arrival still counts, but adds no delay.
        if (sentNs)
            delays.push_back(now - sentNs);
        ++count;
        cond.notify_all();
    }
    // `target` is an absolute count, not a number of further arrivals. Arrivals that came before
    // the call are included, so it returns at once if the target has been reached already.
    void waitFor(long target)
    {
        std::unique_lock<std::mutex> lock(mutex);
        cond.wait(lock, [&] { return count >= target; });
    }
    // The same wait with an upper bound; returns false when the count is still short of the target
    // at the limit.
    bool waitFor(long target, std::chrono::milliseconds limit)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return cond.wait_for(lock, limit, [&] { return count >= target; });
    }
    // Returns as soon as the link is reported connected, even if that happened before the call,
    // and false after five seconds without it.
    bool waitConnected()
    {
        std::unique_lock<std::mutex> lock(mutex);
        return cond.wait_for(lock, std::chrono::seconds(5), [&] { return connected; });
    }

    std::mutex mutex;
    std::condition_variable cond;
    // Never reset, because all benchmarks share one session. Each reads it as a base and adds what
    // it expects: with 3000 on entry, a burst of 1000 waits for 4000.
    long count = 0;
    bool connected = false;
    // Guarded by `mutex`, and filled only by arrivals with a send time. The push benchmarks clear
    // it first and swap it out at the end.
    std::vector<qint64> delays;
};

// A gateway and a client connected to it. The members are destroyed in reverse order, so the
// client goes first, while the callback object and the gateway it uses still exist.
struct Session
{
    vextest::TradeGateway gateway { vextest::TradeGateway::Options { false, false } };
    CountingSpi spi;
    // The cast to the implementation class holds only as long as `createTradeApi` really makes a
    // `CTradelinkImp`.
    std::unique_ptr<CTradelinkImp> api { static_cast<CTradelinkImp *>(CTradelink::createTradeApi()) };

    Session()
    {
        api->setSystemInfo(std::make_shared<vex::FakeSystemInfo>());
        // Registered before `connect`, so that the notice of the connection reaches `spi`, which
        // `waitConnected` depends on.
        api->registerSpi(&spi);
        api->init("127.0.0.1", gateway.port(), "");
        api->connect(false, false);
        spi.waitConnected();
    }
    // The destructor body runs before any member is destroyed, so the client is released while all
    // three still exist.
    ~Session() { api->release(); }
};

// One connection for all benchmarks, made at the first call, which comes after `main` has created
// the application object. It is never deleted, so no release runs during static destruction at
// exit.
Session &session()
{
    static Session *s = new Session;
    return *s;
}

// Sends bursts of 500 order and 500 execution pushes in turn. Each burst has to arrive in full
// before the next one starts, so the queue is never longer than one burst.
void BM_PushToCallback(benchmark::State &state)
{
    Session &s = session();
    const int batch = 1000;
    // Both messages are built once and reused for every push; only the order reference changes in
    // the loop.
    KalMessage order, fill;
    order.set_messagetype(TrellonTransactionPushMsg);
    order.mutable_trellontransactionpush()->set_messagetype(Entrust);
    // Points into `order`, so setting the reference through it changes the message that is sent.
    EntrustEntity *o = order.mutable_trellontransactionpush()->mutable_entrustentity();
    o->set_entrustno("E000001");
    o->set_securitycode("600000");
    o->set_ordstatus(PARTIAL_FILLED);
    o->set_entrustquantity(1000);
    o->set_entrustprice(10.25);
    fill.set_messagetype(TrellonTransactionPushMsg);
    fill.mutable_trellontransactionpush()->set_messagetype(Execution);
    ExecutionEntity *f = fill.mutable_trellontransactionpush()->mutable_executionentity();
    f->set_entrustno("E000001");
    f->set_dealno("D000001");
    f->set_dealquantity(100);
    f->set_dealprice(10.25);
    {
        std::lock_guard<std::mutex> lock(s.spi.mutex);
        s.spi.delays.clear();
    }
    long target;
    {
        std::lock_guard<std::mutex> lock(s.spi.mutex);
        // Arrivals of earlier benchmarks are already in the count, so the target starts from its
        // present value and not from zero.
        target = s.spi.count;
    }
    for (auto _ : state) {
        for (int i = 0; i < batch; ++i) {
            KalMessage &m = (i % 2) ? fill : order;
            // The stamp is written into the message just before it is sent, so serialising and
            // sending are part of the delay.
            if (i % 2)
                f->set_orderref(nowNs());
            else
                o->set_orderref(nowNs());
            s.gateway.send(m);
        }
        target += batch;
        s.spi.waitFor(target);
    }
    std::vector<qint64> delays;
    {
        // Swapping under the lock takes only a moment; the conversion and the percentiles then
        // work on a local copy without holding up callbacks.
        std::lock_guard<std::mutex> lock(s.spi.mutex);
        delays.swap(s.spi.delays);
    }
    vexbench::setLatencyCounters(state, microseconds(delays));
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_PushToCallback)->Unit(benchmark::kMillisecond)->UseRealTime();

// One push at a time: the delay of a push that finds the client idle.
void BM_PushOneByOne(benchmark::State &state)
{
    Session &s = session();
    KalMessage fill;
    fill.set_messagetype(TrellonTransactionPushMsg);
    fill.mutable_trellontransactionpush()->set_messagetype(Execution);
    ExecutionEntity *f = fill.mutable_trellontransactionpush()->mutable_executionentity();
    f->set_entrustno("E000001");
    f->set_dealquantity(100);
    long target;
    {
        std::lock_guard<std::mutex> lock(s.spi.mutex);
        target = s.spi.count;
        s.spi.delays.clear();
    }
    for (auto _ : state) {
        f->set_orderref(nowNs());
        s.gateway.send(fill);
        // Waiting for this push before sending the next keeps one in flight at a time, so no delay
        // contains queueing behind another push.
        s.spi.waitFor(++target);
    }
    std::vector<qint64> delays;
    {
        std::lock_guard<std::mutex> lock(s.spi.mutex);
        delays.swap(s.spi.delays);
    }
    vexbench::setLatencyCounters(state, microseconds(delays));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PushOneByOne)->UseRealTime();

// The security-list reply of BM_SecurityListParse.
std::string securityListBody(int items)
{
    KalMessage reply;
    reply.set_messagetype(MdcSecurityInfoReplyMsg);
    for (int i = 0; i < items; ++i) {
        MdcSecurityInfo *item = reply.mutable_mdcsecurityinforeply()->add_mdcsecurityinfo();
        item->set_securitytype(2);
        item->set_marketcode(i % 2 ? XSHG : XSHE);
        // With 20,000 items the codes run from 600000 to 619999, so each is distinct and has six
        // digits.
        item->set_stockcode(std::to_string(600000 + i));
        item->set_stockname("证券名称" + std::to_string(i));
        item->set_pinyinsymbol("ZQMC");
    }
    return reply.SerializeAsString();
}

// Hands one reply body to the client's receive path per iteration and waits until its callback has run.
void parseRepeatedly(benchmark::State &state, const std::string &body)
{
    Session &s = session();
    tagRecDataMessage frame;
    std::memset(&frame, 0, sizeof frame);
    // The frame's pointer is not const, hence the cast away from the const body.
    frame.data = const_cast<char *>(body.data());
    frame.length = int(body.size());
    long target;
    {
        std::lock_guard<std::mutex> lock(s.spi.mutex);
        target = s.spi.count;
    }
    Clock::duration onLoop {};
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        // Called on the class and not through `s.api`, bypassing the socket. The reply still ends
        // in a callback on `s.spi`, which is what the wait below counts.
        CTradelinkImp::onRecData(frame);
        // Adds up only the time inside `onRecData`. The wait for the callback belongs to the
        // iteration time but not to `loop_us`.
        onLoop += Clock::now() - start;
        s.spi.waitFor(++target);
    }
    state.SetBytesProcessed(state.iterations() * int64_t(body.size()));
    // `kAvgIterations` divides the sum by the number of iterations: 500 microseconds over 10
    // iterations are shown as 50.
    state.counters["loop_us"] = benchmark::Counter(
        std::chrono::duration<double, std::micro>(onLoop).count(), benchmark::Counter::kAvgIterations);
}

void BM_SecurityListParse(benchmark::State &state)
{
    parseRepeatedly(state, securityListBody(int(state.range(0))));
}
BENCHMARK(BM_SecurityListParse)->Arg(1000)->Arg(20000)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The part of BM_SecurityListParse that reads the body against the reply limits before it is parsed.
void BM_SecurityListScan(benchmark::State &state)
{
    const std::string body = securityListBody(20000);
    static const vex::ReplySchema schema(KalMessage::descriptor());
    const vex::ReplyLimits limits;
    // If a body of this size needed no scan under the default limits, the receive path would not
    // do this work, and the benchmark reports an error instead of a figure.
    if (!schema.needsScan(int(body.size()), limits))
        state.SkipWithError("the body is not read before it is parsed");
    for (auto _ : state) {
        // A new scan per iteration, so nothing counted in one reading carries over to the next;
        // the schema is only read and can be shared.
        vex::ReplyScan scan(schema, limits);
        benchmark::DoNotOptimize(scan.read(body.data(), int(body.size())));
    }
    state.SetBytesProcessed(state.iterations() * int64_t(body.size()));
}
BENCHMARK(BM_SecurityListScan)->Unit(benchmark::kMicrosecond);

// An order-query reply of `orders` orders, each with the fields a gateway fills.
std::string orderQueryBody(int orders)
{
    KalMessage reply;
    reply.set_messagetype(QueryEntrustResponseMsg);
    // Fetching the mutable page creates it even when `orders` is 0, so the empty reply still
    // carries a page, only without entries.
    QueryEntrustResponse *page = reply.mutable_queryentrustresponse();
    for (int i = 0; i < orders; ++i) {
        EntrustEntity *o = page->add_innerentrustresponse();
        o->set_custid("100200300");
        o->set_marketcode(i % 2 ? XSHG : XSHE);
        // Codes repeat after 1,000 orders, so order 1000 has 600000 again, while the order numbers
        // below stay distinct.
        o->set_securitycode(std::to_string(600000 + i % 1000));
        o->set_entrustquantity(1000 + i);
        o->set_entrustprice(10.25);
        o->set_timeinforce("DAY");
        // The large base keeps the number at eight digits for every size used here, from E10000000
        // to E10009999, so each order adds a similar number of bytes.
        o->set_entrustno("E" + std::to_string(10000000 + i));
        o->set_stockacc("A123456789");
        o->set_ordstatus(PARTIAL_FILLED);
        o->set_leftqty(500);
        o->set_cumqty(500 + i);
        o->set_sequenceno("S" + std::to_string(20000000 + i));
        o->set_dealprice(10.24);
        o->set_dealamount(5120.0 + i);
        o->set_kalorderno("K" + std::to_string(30000000 + i));
        o->set_remark("批量委托");
        o->set_ordersysid("O" + std::to_string(40000000 + i));
        o->set_orderref(i + 1);
        o->set_tradingday(20261230);
        o->set_inserttime(93000000 + i);
        o->set_assetprop("0");
        o->set_clientseqid("C" + std::to_string(50000000 + i));
    }
    return reply.SerializeAsString();
}

void BM_OrderQueryParse(benchmark::State &state)
{
    parseRepeatedly(state, orderQueryBody(int(state.range(0))));
}
BENCHMARK(BM_OrderQueryParse)
    ->Arg(0)
    ->Arg(1)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// The reply to one order, as a gateway fills it.
void BM_SingleOrderReplyParse(benchmark::State &state)
{
    KalMessage reply;
    reply.set_messagetype(EntrustResponseMsg);
    EntrustResponse *r = reply.mutable_entrustresponse();
    CommonResponseParams *params = r->mutable_responseparams();
    params->set_successflag("true");
    params->set_clientseqid("C50000001");
    params->set_custid("100200300");
    params->set_tradeaccount("100200300");
    params->set_fundaccount("100200300");
    params->set_stockacc("A123456789");
    params->set_assetprop("0");
    r->set_initdate(20261230);
    r->set_marketcode(XSHG);
    r->set_securitycode("600000");
    r->set_entrustno("E10000001");
    r->set_transacttime(93000000);
    r->set_timeinforce("DAY");
    r->set_ordstatus(PARTIAL_FILLED);
    r->set_entrustprice(10.25);
    r->set_entrustquantity(1000);
    r->set_leftqty(1000);
    r->set_kalorderno("K30000001");
    r->set_remark("单笔委托");
    r->set_sequenceno("S20000001");
    r->set_orderref(1);
    // The serialised text is a temporary, but it lives until `parseRepeatedly` returns, which
    // covers all iterations.
    parseRepeatedly(state, reply.SerializeAsString());
}
BENCHMARK(BM_SingleOrderReplyParse)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_OrderRoundTrip(benchmark::State &state)
{
    Session &s = session();
    TSSingleEntrustField order;
    // Zeroes the whole record first, so the fields that are not set below go out as zero and not
    // as leftover stack bytes.
    std::memset(&order, 0, sizeof order);
    RecordText::fill(order.requestParams.fundAccount, "100200300");
    RecordText::fill(order.requestParams.clientSeqId, "seq-000001");
    RecordText::fill(order.securityCode, "600000");
    order.marketCode = TSMarketCodeEnum(101);
    order.side = TSSideEnum(1);
    order.orderType = TSOrderTypeEnum(2);
    order.entrustPrice = 10.25;
    order.entrustQuantity = 1000;
    s.gateway.setAutoReply(true); // the gateway's default order reply; off again for the other benchmarks
    long target;
    {
        std::lock_guard<std::mutex> lock(s.spi.mutex);
        target = s.spi.count;
    }
    std::vector<double> micros;
    for (auto _ : state) {
        const qint64 sent = nowNs();
        s.api->sendEntrustReq(order);
        // Unlike the push benchmarks, this wait is bounded. On a timeout the loop is left by
        // `break`, so the automatic reply is still switched off below.
        if (!s.spi.waitFor(++target, std::chrono::seconds(5))) {
            state.SkipWithError("no order reply from the loopback gateway");
            break;
        }
        // Measured on the benchmark thread after it wakes, so the time includes the wake-up after
        // the callback. The reply itself brings no send time.
        micros.push_back(double(nowNs() - sent) / 1000.0);
    }
    s.gateway.setAutoReply(false);
    vexbench::setLatencyCounters(state, micros);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OrderRoundTrip)->UseRealTime();

// Times the call alone: nothing here waits for the gateway to receive an order. Automatic replies
// are off at this point, so the orders sent do not raise the shared count.
void BM_SendEntrust(benchmark::State &state)
{
    Session &s = session();
    TSSingleEntrustField order;
    std::memset(&order, 0, sizeof order);
    RecordText::fill(order.requestParams.fundAccount, "100200300");
    RecordText::fill(order.requestParams.clientSeqId, "seq-000001");
    RecordText::fill(order.securityCode, "600000");
    order.marketCode = TSMarketCodeEnum(101);
    order.side = TSSideEnum(1);
    order.orderType = TSOrderTypeEnum(2);
    order.entrustPrice = 10.25;
    order.entrustQuantity = 1000;
    for (auto _ : state)
        s.api->sendEntrustReq(order);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SendEntrust)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    // Has to exist before the first benchmark calls `session()`, and it outlives the whole run.
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("vex.tradelink.debug=false"));
    // Takes the benchmark library's own flags out of the arguments, after the application object
    // has seen them.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
