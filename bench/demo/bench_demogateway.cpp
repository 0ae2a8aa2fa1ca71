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
#include "VexBusinessData.h"
#include "VexQuoteLogic.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>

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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
