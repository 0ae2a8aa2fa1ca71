// Order pushes from the gateway socket, side by side in one run:
//   BM_ClientAlone/Burst, BM_ClientAlone/OneByOne   frame sent -> trade client callback returned;
//   BM_FullRoad/Burst, BM_FullRoad/OneByOne          frame sent -> client -> business logic -> store -> bus
//                                                    subscriber's ProcEvent.
// Burst sends 1000 pushes and waits for all (items/s; p50_us and p99_us include the queueing inside the burst);
// the loopback gateway writes each push on its own (a TLS record and a send call each), which caps the rate at
// what the gateway sends. BurstOneWrite hands the gateway the 1000 frames at once, as a busy gateway's stream
// arrives, so the figure is the client's own (the frames are encoded before the clock runs);
// OneByOne sends one push at a time (the delay of a push that finds everything idle). Both sessions use TLS on
// loopback, as the business logic always asks for it.

#include "BenchLatency.h"
#include "CTradelink.h"
#include "IMsgProcInterface.h"
#include "MessageIdentifiers.h"
#include "TestPeer.h"
#include "TradeGateway.h"
#include "VexBizLogic.h"
#include "VexBusinessData.h"
#include "trade.pb.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace com::halvanesec::trellon::plenwise::model;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kBurst = 1000;
constexpr int kOrders = 1000; // pushes cycle over this many orders, each push newer than the last
const char kAccount[] = "100200300400";

qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// Counts arrivals and keeps the delay of each, keyed by the push's sequence number.
class Arrivals
{
public:
    void sent(long sequence, qint64 at)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (sentAt.size() <= std::size_t(sequence))
            sentAt.resize(std::size_t(sequence) + 1, 0);
        sentAt[std::size_t(sequence)] = at;
    }
    void arrived(long sequence)
    {
        const qint64 now = nowNs();
        std::lock_guard<std::mutex> lock(mutex);
        if (sequence >= 0 && std::size_t(sequence) < sentAt.size() && sentAt[std::size_t(sequence)])
            delays.push_back(double(now - sentAt[std::size_t(sequence)]) / 1000.0);
        // Waking the waiter only once its target is reached keeps a futex call per push off the measured road.
        if (++count >= awaited)
            cond.notify_all();
    }
    void waitFor(long target)
    {
        std::unique_lock<std::mutex> lock(mutex);
        awaited = target;
        cond.wait(lock, [&] { return count >= target; });
        awaited = std::numeric_limits<long>::max();
    }
    long arrivedCount()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return count;
    }
    std::vector<double> takeDelays()
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<double> out;
        out.swap(delays);
        return out;
    }

private:
    std::mutex mutex;
    std::condition_variable cond;
    long count = 0;
    long awaited = std::numeric_limits<long>::max();
    std::vector<qint64> sentAt;
    std::vector<double> delays;
};

// The trade client alone: the callback is the end of the road.
class ClientSpi : public CTradeCenterSpi
{
public:
    Arrivals arrivals;
    std::mutex mutex;
    std::condition_variable cond;
    bool connected = false;

    void onMessageNotify(const TSMessageNotifyField &notice) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        connected = notice.msgType == 0;
        cond.notify_all();
    }
    void onEntrustPush(const TSEntrustEntityField &order) override { arrivals.arrived(std::atol(order.kalOrderNo)); }
};

// The bus subscriber at the end of the full road.
class Subscriber : public IMsgProcInterface
{
public:
    Arrivals arrivals;
    void ProcMsg(const QString &, const QVariant &, QVariant &) override { }
    void ProcEvent(const QString &, const QVariant &, QVariant &record) override
    {
        arrivals.arrived(record.toMap().value(KEY_ORDER_NO).toString().toLong());
    }
    void ProcQuote(const QString &, const QVariant &, QVariant &) override { }
};

struct Road
{
    vextest::TradeGateway gateway { vextest::TradeGateway::Options { true, false } };
    Arrivals *arrivals = nullptr;
    long sequence = 0;
    KalMessage push;
    QByteArray stream;
    std::vector<long> numbers;

    Road()
    {
        push.set_messagetype(TrellonTransactionPushMsg);
        push.mutable_trellontransactionpush()->set_messagetype(Entrust);
        EntrustEntity *order = push.mutable_trellontransactionpush()->mutable_entrustentity();
        order->set_custid(kAccount);
        order->set_securitycode("600000");
        order->set_marketcode(XSHG);
        order->set_ordstatus(PARTIAL_FILLED);
        order->set_entrustquantity(1e12);
        order->set_entrustprice(10.25);
        order->set_stockacc("A100000001");
    }

    // Each push names a fresh sequence number and raises its order's filled quantity, so the store always
    // takes it as newer and announces it.
    void sendOne()
    {
        const long n = ++sequence;
        EntrustEntity *order = push.mutable_trellontransactionpush()->mutable_entrustentity();
        order->set_entrustno("E" + std::to_string(n % kOrders));
        order->set_cumqty(double(n));
        order->set_kalorderno(std::to_string(n));
        arrivals->sent(n, nowNs());
        gateway.send(push);
    }

    // `count` pushes as one stream of frames, for one write of the gateway.
    void encodeBurst(int count)
    {
        stream.clear();
        numbers.clear();
        for (int i = 0; i < count; ++i) {
            const long n = ++sequence;
            EntrustEntity *order = push.mutable_trellontransactionpush()->mutable_entrustentity();
            order->set_entrustno("E" + std::to_string(n % kOrders));
            order->set_cumqty(double(n));
            order->set_kalorderno(std::to_string(n));
            const std::string bytes = push.SerializeAsString();
            stream += vextest::encodeFrame(push.messagetype(), QByteArray(bytes.data(), int(bytes.size())), 2);
            numbers.push_back(n);
        }
    }
    void sendBurstOneWrite()
    {
        const qint64 at = nowNs();
        for (long n : numbers)
            arrivals->sent(n, at);
        gateway.peer().sendRaw(stream);
    }
};

struct ClientAlone : Road
{
    ClientSpi spi;
    std::unique_ptr<CTradelink> api { CTradelink::createTradeApi() };

    ClientAlone()
    {
        arrivals = &spi.arrivals;
        qputenv("SSL_CERT_FILE", gateway.caFile().toLocal8Bit());
        api->registerSpi(&spi);
        api->init("127.0.0.1", gateway.port(), "");
        api->connect(false, true);
        std::unique_lock<std::mutex> lock(spi.mutex);
        spi.cond.wait_for(lock, std::chrono::seconds(10), [&] { return spi.connected; });
    }
};

struct FullRoad : Road
{
    Subscriber subscriber;

    FullRoad()
    {
        arrivals = &subscriber.arrivals;
        TSFundAccountField account {};
        RecordText::fill(account.FundAccount, kAccount);
        RecordText::fill(account.AssetProp, "0");
        VexBusinessData::GetInstance()->AddFundAccount(account);
        IMsgProcInterface::Reg(QStringLiteral("bench.subscriber"), &subscriber);
        IMsgProcInterface::SubEvent(QStringLiteral("bench.subscriber"), EVT_OMS_ENTRUST_UPDATED, 1);
        qputenv("SSL_CERT_FILE", gateway.caFile().toLocal8Bit());
        VexBizLogic *session = VexBizLogic::GetInstance();
        session->init(QStringLiteral("127.0.0.1"), QString::number(gateway.port()), QString());
        session->connect();
        const auto until = Clock::now() + std::chrono::seconds(10);
        while (!session->GetConnectStatus() && Clock::now() < until)
            std::this_thread::yield();
    }
};

template <typename R> R &road()
{
    // Never freed: the gateway clients' threads may outlive main. One burst warms up the connection, the
    // store's records and the bus before anything is measured.
    static R *r = [] {
        R *created = new R;
        for (int i = 0; i < kBurst; ++i)
            created->sendOne();
        created->arrivals->waitFor(kBurst);
        created->arrivals->takeDelays();
        return created;
    }();
    return *r;
}

template <typename R> void burst(benchmark::State &state)
{
    R &r = road<R>();
    long target = r.arrivals->arrivedCount();
    r.arrivals->takeDelays();
    for (auto _ : state) {
        for (int i = 0; i < kBurst; ++i)
            r.sendOne();
        target += kBurst;
        r.arrivals->waitFor(target);
    }
    vexbench::setLatencyCounters(state, r.arrivals->takeDelays());
    state.SetItemsProcessed(state.iterations() * kBurst);
}

template <typename R> void burstOneWrite(benchmark::State &state)
{
    R &r = road<R>();
    long target = r.arrivals->arrivedCount();
    r.arrivals->takeDelays();
    for (auto _ : state) {
        // Encoding the burst is the gateway's work before its send, where the road starts.
        state.PauseTiming();
        r.encodeBurst(kBurst);
        state.ResumeTiming();
        r.sendBurstOneWrite();
        target += kBurst;
        r.arrivals->waitFor(target);
    }
    vexbench::setLatencyCounters(state, r.arrivals->takeDelays());
    state.SetItemsProcessed(state.iterations() * kBurst);
}

template <typename R> void oneByOne(benchmark::State &state)
{
    R &r = road<R>();
    long target = r.arrivals->arrivedCount();
    r.arrivals->takeDelays();
    for (auto _ : state) {
        r.sendOne();
        r.arrivals->waitFor(++target);
    }
    vexbench::setLatencyCounters(state, r.arrivals->takeDelays());
    state.SetItemsProcessed(state.iterations());
}

void BM_ClientAlone_Burst(benchmark::State &state)
{
    burst<ClientAlone>(state);
}
void BM_FullRoad_Burst(benchmark::State &state)
{
    burst<FullRoad>(state);
}
void BM_ClientAlone_BurstOneWrite(benchmark::State &state)
{
    burstOneWrite<ClientAlone>(state);
}
void BM_FullRoad_BurstOneWrite(benchmark::State &state)
{
    burstOneWrite<FullRoad>(state);
}
void BM_ClientAlone_OneByOne(benchmark::State &state)
{
    oneByOne<ClientAlone>(state);
}
void BM_FullRoad_OneByOne(benchmark::State &state)
{
    oneByOne<FullRoad>(state);
}

// The client alone runs first: once the session's own client is up, a second client in the same process no
// longer hears its pushes (the gateway clients share one callback dispatcher).
BENCHMARK(BM_ClientAlone_Burst)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ClientAlone_BurstOneWrite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ClientAlone_OneByOne)->UseRealTime();
BENCHMARK(BM_FullRoad_Burst)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FullRoad_BurstOneWrite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FullRoad_OneByOne)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Per-push log lines would measure the logger, not the road.
    QLoggingCategory::setFilterRules(QStringLiteral("vex.*.debug=false\nvex.*.info=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    VexBizLogic::GetInstance()->shutdown();
    return 0;
}
