// The demo gateway pushing 50,000 level-two snapshots a second (50 securities, 1,000 steps a second) over TLS
// on 127.0.0.1 to a quote client in this process: the quote client decodes them, the quote session stores them
// and posts them on the bus's quote queue, and a subscriber receives them on the quote dispatcher thread.
// The gateway is the demogateway program beside the client programs, started for the run, so that this
// process holds the client road alone.
// Counters: snapshots_per_s (delivered to the subscriber), client_cpu_pct (CPU time of this process over the
// window, in per cent of one core), p50_us / p99_us (from the gateway's sending of a snapshot, stamped with the
// monotonic clock the two processes share, to its delivery on the bus) and stale_pct (deliveries that found in
// the store a snapshot whose delivery had already been counted: the bus ran behind the store). The bus message
// names only the security, so a delivery is timed by the snapshot the store holds when it arrives; while the bus
// runs behind, that is a newer one, and the delays are then lower bounds.

#include "BenchLatency.h"
#include "CQuotelinkImp.h"
#include "DemoSecurities.h"
#include "IHvComModule.h"
#include "IMsgProcInterface.h"
#include "MessageIdentifiers.h"
#include "MsgCenter.h"
#include "StringCipher.h"
#include "TradeProtocol.h"
#include "VexBusinessData.h"
#include "VexQuoteLogic.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtEndian>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/resource.h>

namespace {

using Clock = std::chrono::steady_clock;

qint64 monotonicNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

double cpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Receives the quote postings and takes, for each, the send stamp of the snapshot the store holds.
class TimingEndpoint : public IMsgProcInterface
{
public:
    TimingEndpoint()
    {
        for (const demo::SecurityDef &s : demo::demoSecurities())
            kinds.insert(s.code + QLatin1Char('.') + QString::number(s.market), int(s.kind));
    }
    void ProcMsg(const QString &, const QVariant &, QVariant &) override { }
    void ProcEvent(const QString &, const QVariant &, QVariant &) override { }
    void ProcQuote(const QString &source, const QVariant &, QVariant &) override
    {
        const qint64 now = monotonicNs();
        VexBusinessData *store = VexBusinessData::GetInstance();
        qint64 sent = 0;
        switch (kinds.value(source)) {
        case 2: {
            VexStockQuote q;
            if (store->GetStockQuote(source, q))
                sent = q.ReceiveDateTime;
            break;
        }
        case 3: {
            VexFundQuote q;
            if (store->GetFundQuote(source, q))
                sent = q.ReceiveDateTime;
            break;
        }
        default: {
            VexBondQuote q;
            if (store->GetBondQuote(source, q))
                sent = q.ReceiveDateTime;
            break;
        }
        }
        std::lock_guard<std::mutex> lock(mutex);
        ++delivered;
        if (!measuring)
            return;
        ++measured;
        if (sent == 0)
            return;
        qint64 &last = lastStamp[source];
        if (sent == last)
            ++stale;
        last = sent;
        delaysUs.push_back(double(now - sent) / 1000.0);
    }

    std::mutex mutex;
    QHash<QString, int> kinds;
    QHash<QString, qint64> lastStamp;
    bool measuring = false;
    qint64 delivered = 0;
    qint64 measured = 0;
    qint64 stale = 0;
    std::vector<double> delaysUs;
};

void BM_DemoGatewaySnapshotsToQuoteBus(benchmark::State &state)
{
    const int stepsPerSecond = int(state.range(0));
    const QString program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../bin/demogateway"));
    if (!QFile::exists(program)) {
        state.SkipWithError("demogateway not built");
        return;
    }
    QTemporaryDir dir;
    const QString ready = dir.filePath(QStringLiteral("ready"));
    QProcess gateway;
    gateway.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    gateway.start(program,
        { QStringLiteral("--data-dir"), dir.filePath(QStringLiteral("data")), QStringLiteral("--trade-port"),
            QStringLiteral("0"), QStringLiteral("--quote-port"), QStringLiteral("0"), QStringLiteral("--rate"),
            QString::number(stepsPerSecond), QStringLiteral("--ready-file"), ready,
            QStringLiteral("--stamp-send-clock") });
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!QFile::exists(ready) && Clock::now() < deadline && gateway.state() != QProcess::NotRunning)
        gateway.waitForReadyRead(50);
    QFile readyFile(ready);
    if (!readyFile.open(QIODevice::ReadOnly)) {
        state.SkipWithError("demogateway did not start");
        return;
    }
    QHash<QString, QString> values;
    for (const QByteArray &line : readyFile.readAll().split('\n')) {
        const int eq = line.indexOf('=');
        if (eq > 0)
            values.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
    }

    MsgCenter *hub = MsgCenter::GetInstance();
    hub->Start();
    TimingEndpoint endpoint;
    hub->Reg(QStringLiteral("bench.demo"), &endpoint);
    hub->SubQuoteMsg(QStringLiteral("bench.demo"), QUOTE_SNAPSHOT_UPDATED, 1);

    CQuotelinkImp link;
    link.setIpLookup([](const QString &) { return QStringLiteral("127.0.0.1"); });
    tagHvComSettings settings;
    std::memset(&settings, 0, sizeof settings);
    const QByteArray ca = values.value(QStringLiteral("ca_file")).toLocal8Bit();
    std::memcpy(
        settings.caFile, ca.constData(), std::min<std::size_t>(std::size_t(ca.size()), sizeof settings.caFile - 1));
    link.setTransportSettings(settings);
    VexQuoteLogic session(&link);
    session.init(QStringLiteral("127.0.0.1"), values.value(QStringLiteral("quote_port")), QString());
    session.connect();
    const auto connectDeadline = Clock::now() + std::chrono::seconds(10);
    while (!session.GetConnectStatus() && Clock::now() < connectDeadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!session.GetConnectStatus()) {
        state.SkipWithError("no connection to the demo gateway");
        gateway.kill();
        gateway.waitForFinished();
        return;
    }
    SMDLoginReq login {};
    std::strcpy(login.userId, "bench");
    session.sendLoginReq(login);
    std::vector<SMDSecurityItem> items;
    for (const demo::SecurityDef &s : demo::demoSecurities()) {
        SMDSecurityItem item {};
        const QByteArray code = s.code.toLatin1();
        std::strncpy(item.security_id, code.constData(), sizeof item.security_id - 1);
        item.security_source = s.market;
        item.dataFilter = 1;
        items.push_back(item);
    }
    SMDSubscribeReq sub {};
    sub.items = items.data();
    sub.count = int32_t(items.size());
    sub.subscribeType = 1;
    session.sendSubReq(sub);
    // Warm-up: the subscription takes effect and the first records are through.
    std::this_thread::sleep_for(std::chrono::seconds(1));

    const auto window = std::chrono::seconds(5);
    for (auto _ : state) {
        {
            std::lock_guard<std::mutex> lock(endpoint.mutex);
            endpoint.measuring = true;
            endpoint.measured = endpoint.stale = 0;
            endpoint.delaysUs.clear();
        }
        const double cpuBefore = cpuSeconds();
        const auto begin = Clock::now();
        std::this_thread::sleep_for(window);
        const double wall = std::chrono::duration<double>(Clock::now() - begin).count();
        const double cpu = cpuSeconds() - cpuBefore;
        std::lock_guard<std::mutex> lock(endpoint.mutex);
        endpoint.measuring = false;
        state.counters["snapshots_per_s"] = double(endpoint.measured) / wall;
        state.counters["client_cpu_pct"] = 100.0 * cpu / wall;
        state.counters["stale_pct"]
            = endpoint.measured ? 100.0 * double(endpoint.stale) / double(endpoint.measured) : 0;
        vexbench::setLatencyCounters(state, endpoint.delaysUs);
    }
    session.destroy();
    hub->UnReg(QStringLiteral("bench.demo"), &endpoint);
    gateway.terminate();
    gateway.waitForFinished(5000);
}
// 1,000 steps a second of 50 securities: 50,000 snapshots a second; 3 a second: the demo's default pace.
BENCHMARK(BM_DemoGatewaySnapshotsToQuoteBus)->Arg(1000)->Arg(3)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

namespace pb = com::halvanesec::trellon::plenwise::model;

// The demogateway program beside this one, started plain for the run in a data folder of its own (its state file
// on, as a user runs it); false when it did not come up.
bool startGateway(QProcess &gateway, const QTemporaryDir &dir, const QStringList &extra, QHash<QString, QString> *ports)
{
    const QString program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../bin/demogateway"));
    if (!QFile::exists(program))
        return false;
    const QString ready = dir.filePath(QStringLiteral("ready"));
    gateway.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    gateway.start(program,
        QStringList { QStringLiteral("--data-dir"), dir.filePath(QStringLiteral("data")),
            QStringLiteral("--trade-port"), QStringLiteral("0"), QStringLiteral("--quote-port"), QStringLiteral("0"),
            QStringLiteral("--ready-file"), ready }
            + extra);
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!QFile::exists(ready) && Clock::now() < deadline && gateway.state() != QProcess::NotRunning)
        gateway.waitForReadyRead(50);
    QFile readyFile(ready);
    if (!readyFile.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : readyFile.readAll().split('\n')) {
        const int eq = line.indexOf('=');
        if (eq > 0)
            ports->insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
    }
    return true;
}

// Reads whole frames off a plain trade connection.
struct FrameReader
{
    QTcpSocket &socket;
    QByteArray in;
    int at = 0;

    // The next envelope; false when none came within the time.
    bool next(pb::KalMessage *out, int timeoutMs = 10000)
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            if (in.size() - at >= 8) {
                const int total = int(qFromBigEndian<quint32>(in.constData() + at + 4)) + 16;
                if (in.size() - at >= total) {
                    const quint16 ext = qFromBigEndian<quint16>(in.constData() + at + 18);
                    const bool ok = out->ParseFromArray(in.constData() + at + 20 + ext, total - 24 - ext);
                    at += total;
                    if (at > (1 << 20)) {
                        in.remove(0, at);
                        at = 0;
                    }
                    return ok;
                }
            }
            if (Clock::now() > deadline)
                return false;
            socket.waitForReadyRead(20);
            in += socket.readAll();
        }
    }
};

// A burst of 10,000 limit orders, as a file-order run sends them, written at once to the demo gateway's trade port;
// the answer of each (the order's number) read back off the same connection with the pushes between them. The
// orders rest on the book below the last price, on three accounts whose cash covers them.
// Counters: burst_ms (from the write of the first request to the answer of the last), answers_per_s, p50_ms /
// p99_ms (of the answers' times from the start of the burst), first_ms (the first answer).
void BM_DemoGatewayAnswersOrderBurst(benchmark::State &state)
{
    const int count = int(state.range(0));
    QTemporaryDir dir;
    QProcess gateway;
    QHash<QString, QString> ports;
    if (!startGateway(gateway, dir, { QStringLiteral("--plain"), QStringLiteral("--fresh") }, &ports)) {
        state.SkipWithError("demogateway did not start");
        return;
    }
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(ports.value(QStringLiteral("trade_port")).toUInt()));
    if (!socket.waitForConnected(5000)) {
        state.SkipWithError("no connection to the demo gateway");
        return;
    }
    FrameReader reader { socket, {}, 0 };
    pb::KalMessage login;
    login.set_messagetype(pb::LoginMsg);
    login.mutable_loginrequest()->set_username("demo");
    login.mutable_loginrequest()->set_password(StringCipher().encryptText("demo123").toStdString());
    socket.write(vexgateway::tradeFrame(login));
    pb::KalMessage answer;
    while (reader.next(&answer) && answer.messagetype() != pb::LoginReplyMsg) { }
    if (answer.messagetype() != pb::LoginReplyMsg || answer.loginreply().retcode() != 0) {
        state.SkipWithError("login refused");
        return;
    }
    // 159915 closed at 1.920: 100 shares at 1.750 rest below the book and freeze 175 yuan each.
    const char *const accounts[] = { "10880001", "98800003", "98800004" };
    const int shares[] = { 50, 30, 20 };
    for (auto _ : state) {
        QByteArray burst;
        for (int i = 0; i < count; ++i) {
            const int slot = i % 100;
            const char *account = slot < shares[0] ? accounts[0]
                : slot < shares[0] + shares[1]     ? accounts[1]
                                                   : accounts[2];
            pb::KalMessage m;
            m.set_messagetype(pb::EntrustRequestMsg);
            pb::EntrustRequest *r = m.mutable_entrustrequest();
            r->mutable_requestparams()->set_fundaccount(account);
            r->mutable_requestparams()->set_clientseqid(std::to_string(i));
            r->set_securitycode("159915");
            r->set_marketcode(pb::XSHE);
            r->set_side(pb::BUY);
            r->set_ordertype(pb::LIMIT);
            r->set_entrustprice(1.75);
            r->set_entrustquantity(100);
            r->set_kalorderno("B" + std::to_string(i));
            burst += vexgateway::tradeFrame(m);
        }
        std::vector<double> answeredMs;
        answeredMs.reserve(std::size_t(count));
        int refused = 0;
        const auto begin = Clock::now();
        socket.write(burst);
        while (int(answeredMs.size()) < count && reader.next(&answer)) {
            if (answer.messagetype() != pb::EntrustResponseMsg)
                continue;
            answeredMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
            if (answer.entrustresponse().responseparams().errorcode() != 0)
                ++refused;
        }
        if (int(answeredMs.size()) < count || refused > 0) {
            state.SkipWithError("not every order was answered and accepted");
            break;
        }
        std::vector<double> sorted = answeredMs;
        std::sort(sorted.begin(), sorted.end());
        const double total = sorted.back();
        state.counters["burst_ms"] = total;
        state.counters["answers_per_s"] = 1000.0 * count / total;
        state.counters["first_ms"] = sorted.front();
        state.counters["p50_ms"] = sorted[sorted.size() / 2];
        state.counters["p99_ms"] = sorted[sorted.size() * 99 / 100];
    }
    gateway.terminate();
    gateway.waitForFinished(10000);
}
BENCHMARK(BM_DemoGatewayAnswersOrderBurst)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
