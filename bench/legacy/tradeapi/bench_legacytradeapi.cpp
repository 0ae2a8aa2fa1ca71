// The standalone trade client against its loopback gateway over TLS on 127.0.0.1:
//  - BM_Login50Accounts: one whole login (login, role, binding, and per bound account its trading, fund and stock
//    accounts: 153 round trips) with 50 bound accounts, from the call of login to its return.
//  - BM_IdleCpu: the process's CPU share while a client sits connected over TLS with nothing to receive.
//  - BM_OrderRoundTrip: one order at a time, sendKalEntrustReq -> the gateway's reply in onEntrustReply (p50_us,
//    p99_us), plain TCP as bench_tradelink's.
//  - BM_PushToCallback: order and execution pushes in bursts of 1000, frame sent -> callback returned, with the
//    99th-percentile delay (queueing in the burst included), plain TCP as bench_tradelink's.

#include "BenchLatency.h"
#include "CTradelink.h"
#include "LegacyTradeGateway.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using vextest::LegacyTradeGateway;

namespace {

using Clock = std::chrono::steady_clock;

// Both ends of each delay are read from this one monotonic clock in one process, so a change of
// the system time cannot distort them. Only differences between two readings mean anything.
qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// Turns the client's callbacks into something a benchmark can wait on. The mutex guards the
// connection flag, the count and the delays, so callbacks may come on another thread than the
// waiting one. The count only grows: a benchmark reads it first and then waits for a total above
// that.
class QuietSpi final : public CTradelinkSpi
{
public:
    // Counts order replies and pushes; a push carries its send time in `timestamp`.
    void arrived(qint64 sentNs)
    {
        // Read before the lock is taken, so that waiting for the mutex does not lengthen the
        // delay.
        const qint64 now = nowNs();
        std::lock_guard<std::mutex> lock(m_mutex);
        // Zero means no send time: order replies pass it, so they are counted but leave no delay
        // here.
        if (sentNs)
            delays.push_back(double(now - sentNs) / 1000.0);
        ++count;
        m_cv.notify_all();
    }
    // Waits for a total, not for the next arrival, so a callback that came before the wait began
    // still satisfies it. Gives false when ten seconds pass without reaching the target.
    bool waitFor(long target)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_cv.wait_for(lock, std::chrono::seconds(10), [&] { return count >= target; });
    }
    long current()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return count;
    }
    std::vector<double> takeDelays()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<double> out;
        // The swap leaves the member empty under the same lock, so no delay is handed out twice.
        out.swap(delays);
        return out;
    }

    bool waitConnected()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_cv.wait_for(lock, std::chrono::seconds(10), [this] { return m_connected; });
    }
    void onMessageNotify(TCMessageNotify *n) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Type 0 sets the flag and any other type clears it again, so waitConnected() reports the
        // latest notification, not that a connection once existed.
        m_connected = n->type == 0;
        m_cv.notify_all();
    }
    void onLogoutReply(TCLogoutReply *) override { }
    void onNoLoginReply() override { }
    void onQueryMDCSecurityInfoReply(TCMdcSecurityInfoReply *) override { }
    void onBizHeartbeatReply(TCBizHeartbeatReply *) override { }
    void onEntrustReply(TCEntrustReply *) override { arrived(0); }
    void onSingleCancellationReply(TCSingleCancellationReply *) override { }
    void onQueryFundReply(TCQueryFundReply *) override { }
    void onQueryStockReply(TCQueryStockReply *) override { }
    void onQueryEntrustReply(TCQueryEntrustReply *) override { }
    void onQueryExecutionReply(TCQueryExecutionReply *) override { }
    void onEntrustPush(TCEntrustPush *p) override { arrived(p->timestamp); }
    void onExecutionPush(TCExecutionPush *p) override { arrived(p->timestamp); }
    void onFundPush(TCFundPush *) override { }
    void onSharePush(TCSharePush *) override { }
    void onCreditEntrustReply(TCCreditEntrustReply *) override { }
    void onQueryCreditContractInfoReply(TCQueryCreditContractInfoReply *) override { }
    void onCreditContractInfoPush(TCCreditContractInfoPush *) override { }
    void onTransferQueryReply(TCTransferQueryReply *) override { }
    void onAllFundReply(TCAllFundReply *) override { }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_connected = false;
    long count = 0;
    std::vector<double> delays;
};

// The client comes from a factory function, so it is given back through destroyTradeApi instead of
// a plain delete.
struct ApiDeleter
{
    void operator()(CTradelink *api) const { destroyTradeApi(api); }
};
using Api = std::unique_ptr<CTradelink, ApiDeleter>;

// The settings, the address and the callback object are in place before connect, because the
// notification that waitConnected() needs arrives through spi. The client is given a pointer to
// spi, so the caller must keep spi alive as long as the client.
Api connectedClient(LegacyTradeGateway &gw, QuietSpi &spi, bool tls = true)
{
    Api api(CTradelink::createTradeApi());
    TCTradeApiSettings settings {};
    // Copying one byte less than the array holds leaves the last zero of the cleared struct in
    // place, so a long path is cut but still terminated.
    std::strncpy(settings.caFile, gw.caFile().toLocal8Bit().constData(), sizeof settings.caFile - 1);
    setTradeApiSettings(api.get(), &settings);
    api->init("127.0.0.1", gw.port());
    api->registerSpi(&spi);
    api->connect(false, tls);
    // The move has to be written out, as a conditional expression does not move a local by itself.
    // On a timeout the caller gets null and the client is destroyed here.
    return spi.waitConnected() ? std::move(api) : nullptr;
}

// A plain session logged in at its own gateway, shared by the order and push benchmarks.
struct Session
{
    LegacyTradeGateway gw;
    QuietSpi spi;
    Api api;
    bool ready = false;

    // A failed connection or login leaves ready false instead of throwing, so each benchmark that
    // uses the session has to check it.
    Session()
    {
        api = connectedClient(gw, spi, false);
        if (!api)
            return;
        TCLoginReq req {};
        std::strcpy(req.userName, "bench");
        std::strcpy(req.password, "123456");
        TCLoginAccountInfo out {};
        ready = api->login(req, &out) == 0;
        freeLoginAccountInfo(&out);
    }
};

// The first caller pays for connecting and logging in, before its timed loop. A failure is kept
// too: later calls get the same session and do not try again.
Session &session()
{
    static Session *s = new Session; // lives for the process: the benchmarks share it
    return *s;
}

void BM_OrderRoundTrip(benchmark::State &state)
{
    Session &s = session();
    if (!s.ready) {
        state.SkipWithError("no session at the loopback gateway");
        return;
    }
    TCEntrustReq order {};
    std::strcpy(order.head.fundAccount, "100200300");
    std::strcpy(order.securityCode, "600000");
    order.marketCode = 101;
    order.side = 1;
    order.orderType = 2;
    order.entrustPrice = 10.25;
    order.entrustQuantity = 1000;
    std::strcpy(order.kalOrderNo, "seq-000001");
    // The session is shared and the framework may run this function several times, so the count
    // need not start at zero. With 7 arrivals so far, the first order waits for the 8th.
    long target = s.spi.current();
    std::vector<double> micros;
    for (auto _ : state) {
        const qint64 sent = nowNs();
        s.api->sendKalEntrustReq(order);
        if (!s.spi.waitFor(++target)) {
            state.SkipWithError("no order reply from the loopback gateway");
            break;
        }
        // Read once the wait has returned, so waking this thread is part of the figure. The next
        // order goes out only after this reply.
        micros.push_back(double(nowNs() - sent) / 1000.0);
    }
    vexbench::setLatencyCounters(state, micros);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OrderRoundTrip)->UseRealTime();

// An order push (type 2) or an execution push (type 1) carrying `sentNs` in its timestamp.
QByteArray pushBody(bool execution, qint64 sentNs)
{
    // Both templates are parsed once and then changed in place on each call, so pushBody must not
    // run on two threads at once.
    static std::unique_ptr<google::protobuf::Message> orderPush = [] {
        return LegacyTradeGateway::parse(LegacyTradeGateway::envelope(
            "MessageType: TrellonTransactionPushMsg TrellonTransactionPush { messageType: 2 EntrustPush {"
            " entrustNo: 1 securityCode: \"600000\" ordStatus: PARTIAL_FILLED entrustQuantity: 1000"
            " entrustPrice: 10.25 fundAccount: \"100200300\" } }"));
    }();
    static std::unique_ptr<google::protobuf::Message> fillPush = [] {
        return LegacyTradeGateway::parse(LegacyTradeGateway::envelope(
            "MessageType: TrellonTransactionPushMsg TrellonTransactionPush { messageType: 1 ExecutionPush {"
            " entrustNo: 1 dealNo: \"D000001\" dealQuantity: 100 dealPrice: 10.25 fundAccount: \"100200300\" } }"));
    }();
    // The parts and their timestamp fields are looked up once: the sender should cost what the other benchmark's
    // sender costs, a field set and a serialisation.
    static const auto partOf = [](google::protobuf::Message &envelope, bool fill) {
        // The execution part is a single submessage, the order part a repeated field. Element 0
        // must already exist there, which the template's EntrustPush block sees to.
        google::protobuf::Message *push = envelope.GetReflection()->MutableMessage(
            &envelope, envelope.GetDescriptor()->FindFieldByName("TrellonTransactionPush"));
        const google::protobuf::FieldDescriptor *f
            = push->GetDescriptor()->FindFieldByName(fill ? "ExecutionPush" : "EntrustPush");
        return fill ? push->GetReflection()->MutableMessage(push, f)
                    : push->GetReflection()->MutableRepeatedMessage(push, f, 0);
    };
    static google::protobuf::Message *orderPart = partOf(*orderPush, false);
    static google::protobuf::Message *fillPart = partOf(*fillPush, true);
    static const google::protobuf::FieldDescriptor *orderStamp
        = orderPart->GetDescriptor()->FindFieldByName("timestamp");
    static const google::protobuf::FieldDescriptor *fillStamp = fillPart->GetDescriptor()->FindFieldByName("timestamp");
    google::protobuf::Message &m = execution ? *fillPush : *orderPush;
    google::protobuf::Message *part = execution ? fillPart : orderPart;
    part->GetReflection()->SetInt64(part, execution ? fillStamp : orderStamp, sentNs);
    // ByteSizeLong also stores the sizes that the serialisation below relies on, so the stamp must
    // be set before it and nothing changed in between. The buffer can start uninitialised because
    // exactly that many bytes are written.
    QByteArray bytes(int(m.ByteSizeLong()), Qt::Uninitialized);
    m.SerializeWithCachedSizesToArray(reinterpret_cast<google::protobuf::uint8 *>(bytes.data()));
    return bytes;
}

void BM_PushToCallback(benchmark::State &state)
{
    Session &s = session();
    if (!s.ready) {
        state.SkipWithError("no session at the loopback gateway");
        return;
    }
    const int batch = 1000;
    // Drops delays left in the shared callback object, so that this run reports its own pushes
    // only.
    s.spi.takeDelays();
    long target = s.spi.current();
    for (auto _ : state) {
        // Even i sends an order push, odd i an execution push, 500 of each. The stamp is taken
        // before the body is built, so serialising and sending count towards the delay.
        for (int i = 0; i < batch; ++i)
            s.gw.send(pushBody(i % 2 == 1, nowNs()), 3130);
        // The next burst starts only when this one has fully arrived, so queues do not build up
        // from one iteration to the next.
        target += batch;
        if (!s.spi.waitFor(target)) {
            state.SkipWithError("pushes lost");
            break;
        }
    }
    vexbench::setLatencyCounters(state, s.spi.takeDelays());
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_PushToCallback)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Login50Accounts(benchmark::State &state)
{
    LegacyTradeGateway::Options options;
    options.tls = true;
    LegacyTradeGateway gw(options);
    QList<LegacyTradeGateway::Account> accounts;
    for (int i = 0; i < 50; ++i) {
        LegacyTradeGateway::Account a;
        // Padded to three digits: i = 7 gives T007 and F007, with the stock accounts SHF007 and
        // SZF007.
        a.tradingAccount = QString("T%1").arg(i, 3, 10, QChar('0'));
        a.fundAccount = QString("F%1").arg(i, 3, 10, QChar('0'));
        a.clientId = "C";
        a.stockAccounts = QStringList { "SH" + a.fundAccount, "SZ" + a.fundAccount };
        accounts << a;
    }
    gw.setAccounts(accounts);
    QuietSpi spi;
    // Connected once, outside the timing; the loop repeats the login on this connection. Declared
    // after gw and spi, the client is destroyed before both.
    Api api = connectedClient(gw, spi);
    if (!api) {
        state.SkipWithError("no connection to the loopback gateway");
        return;
    }
    TCLoginReq req {};
    std::strcpy(req.userName, "bench");
    std::strcpy(req.password, "123456");
    for (auto _ : state) {
        TCLoginAccountInfo out {};
        const int32_t rc = api->login(req, &out);
        // The order of the tests matters: element 49 may be read only once the login has succeeded
        // and the count is known to be 50. A short answer would otherwise pass for a fast login.
        if (rc != 0 || out.tradeAccountCount != 50 || out.tradeAccounts[49].stockAccountCount != 2) {
            state.SkipWithError("login failed");
            freeLoginAccountInfo(&out);
            break;
        }
        freeLoginAccountInfo(&out);
    }
}
BENCHMARK(BM_Login50Accounts)->Unit(benchmark::kMillisecond)->UseRealTime();

// User plus system time of the whole process, so whatever the gateway spends in this process is
// included. The microsecond parts may add up to more than a second without a carry: 1 s and
// 1,300,000 us give 2.3.
double cpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void BM_IdleCpu(benchmark::State &state)
{
    LegacyTradeGateway::Options options;
    options.tls = true;
    LegacyTradeGateway gw(options);
    QuietSpi spi;
    Api api = connectedClient(gw, spi);
    if (!api) {
        state.SkipWithError("no connection to the loopback gateway");
        return;
    }
    // CPU time over wall time, so 0.05 s spent in 10 s is 0.005, reported as 0.5 percent.
    // Connecting is over before the first reading and stays out of it.
    double share = 0;
    for (auto _ : state) {
        const double cpuBefore = cpuSeconds();
        const auto wallBefore = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(10)); // the idle period being measured
        share = (cpuSeconds() - cpuBefore) / std::chrono::duration<double>(Clock::now() - wallBefore).count();
    }
    state.counters["cpu_percent"] = 100.0 * share;
}
// One iteration is fixed because each takes ten seconds and share keeps only the last result.
BENCHMARK(BM_IdleCpu)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

BENCHMARK_MAIN();
