// Three open quote panels following 2,000 snapshots a second and 1,000 trades a second from the quote gateway on
// loopback (frame, decoding, quote session, store, bus, the panels' endpoint and their repaint tick): how busy the
// GUI thread is and how long a snapshot takes from the gateway's send to the first paint of its panel after the
// panel redrew from it or from a newer snapshot (the panels redraw once per repaint tick from the newest data).

#include "BenchGui.h"
#include "BenchLatency.h"
#include "BenchQuotes.h"

#include <CQuotelinkImp.h>
#include <CommonQuotes.h>
#include <MessageIdentifiers.h>
#include <MsgCenter.h>
#include <QuoteGateway.h>
#include <QuotesControllor.h>
#include <RepaintTick.h>
#include <VexBusinessData.h>
#include <VexQuoteLogic.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

const QStringList kKeys { QStringLiteral("600000.101"), QStringLiteral("000001.102"), QStringLiteral("510300.101") };
vextest::QuoteGateway *g_gateway = nullptr;

QElapsedTimer &benchClock()
{
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return timer;
}

void storeSecurities()
{
    QList<TSMdcSecurityInfoField> list;
    for (const QString &key : kKeys) {
        TSMdcSecurityInfoField info {};
        const QByteArray code = key.section('.', 0, 0).toLatin1();
        std::memcpy(info.StockCode, code.constData(), size_t(code.size()));
        info.MarketCode = TSMarketCodeEnum(key.section('.', 1).toInt());
        info.SecurityType = key.startsWith("510") ? 3 : 2;
        info.FinStatus = 1;
        info.SloStatus = 1;
        list << info;
    }
    VexBusinessData::GetInstance()->AddSecurityInfo(list);
}

// A ten-level snapshot whose prices move with n, so that texts (and now and then colours) change.
void storeQuote(const QString &key, int n)
{
    VexBusinessData *store = VexBusinessData::GetInstance();
    const double last = 10.0 + 0.01 * (n % 50) - 0.2;
    auto fill = [&](auto &part) {
        part.LastPx = last;
        part.PreClosePx = 10.0;
        part.OpenPx = 10.05;
        part.HighPx = 10.5;
        part.LowPx = 9.6;
        part.UpperLimit = 11.0;
        part.LowerLimit = 9.0;
        part.SellEntry.reset(10);
        part.BuyEntry.reset(10);
        for (int i = 0; i < 10; ++i) {
            part.SellEntry[i].SeqNum = i + 1;
            part.SellEntry[i].Price = last + 0.01 * (i + 1);
            part.SellEntry[i].OrderQty = 100 * (i + 1 + n % 7);
            part.BuyEntry[i].SeqNum = i + 1;
            part.BuyEntry[i].Price = last - 0.01 * (i + 1);
            part.BuyEntry[i].OrderQty = 100 * (i + 2 + n % 5);
        }
    };
    if (key.startsWith("510")) {
        VexFundQuote quote;
        quote.DataLevel = 2;
        fill(quote.FundRecord);
        store->UpdateFundQuote(key, quote);
    } else {
        VexStockQuote quote;
        quote.DataLevel = 2;
        fill(quote.StockRecord);
        store->UpdateStockQuote(key, quote);
    }
}

namespace mdc = com::halvanesec::mdc::model;

// The gateway's ten-level snapshot of the security, sent at `sentAt` (its receive stamp, which the session keeps).
mdc::SecurityRecord snapshotRecord(const QString &key, int n, qint64 sentAt)
{
    mdc::SecurityRecord r = vexbench::stockSnapshot(key.section('.', 0, 0).toStdString(), n);
    r.set_securityidsource(mdc::ESecurityIDSource(key.section('.', 1).toInt()));
    r.set_receivedatetime(sentAt);
    if (key.startsWith("510")) {
        // A fund's record has the stock record's fields under the same numbers.
        r.set_securitytype(mdc::Fund);
        r.mutable_fundrecord()->ParseFromString(r.stockrecord().SerializeAsString());
        r.clear_stockrecord();
    }
    return r;
}

mdc::SecurityRecord tradeRecord(const QString &key, int n)
{
    mdc::SecurityRecord r;
    r.set_recordtype(mdc::Transaction);
    r.set_securitytype(key.startsWith("510") ? mdc::Fund : mdc::Stock);
    r.set_securityidsource(mdc::ESecurityIDSource(key.section('.', 1).toInt()));
    r.set_securityid(key.section('.', 0, 0).toStdString());
    r.set_mdtime("101502000");
    auto *t = r.mutable_transactionrecord();
    t->set_tradeprice(10.0 + 0.01 * (n % 50));
    t->set_tradeqty(100 * (n % 7 + 1));
    t->set_tradebsflag(n % 3 == 0 ? 2 : 1);
    t->set_applseqnum(n + 1);
    return r;
}

// The send stamp of the newest snapshot of the security in the store.
qint64 storedStamp(const QString &key)
{
    if (key.startsWith("510")) {
        VexFundQuote quote;
        VexBusinessData::GetInstance()->GetFundQuote(key, quote);
        return quote.ReceiveDateTime;
    }
    VexStockQuote quote;
    VexBusinessData::GetInstance()->GetStockQuote(key, quote);
    return quote.ReceiveDateTime;
}

// Follows each snapshot of one panel: sent by the gateway, arrived (its announcement reached the panels), drawn by the
// panel's next redraw, then delayed until the panel's next paint.
class PaintProbe : public QObject
{
public:
    std::mutex mutex;
    std::deque<qint64> sent; // oldest first; the gateway's thread adds to it
    std::vector<qint64> arrived;
    std::vector<qint64> drawn;
    std::vector<double> delaysUs;
    int paints = 0;

    // Every snapshot up to the one in the store has reached the panels.
    void announced(qint64 newest)
    {
        std::lock_guard<std::mutex> lock(mutex);
        while (!sent.empty() && sent.front() <= newest) {
            arrived.push_back(sent.front());
            sent.pop_front();
        }
    }
    void redrawn()
    {
        drawn.insert(drawn.end(), arrived.begin(), arrived.end());
        arrived.clear();
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            const qint64 now = benchClock().nsecsElapsed();
            for (qint64 stamp : drawn)
                delaysUs.push_back(double(now - stamp) / 1000.0);
            drawn.clear();
        }
        return false;
    }
};

void BM_ThreePanelsAt2000PerSecond(benchmark::State &state)
{
    const int perSecond = 2000;
    const int messages = int(state.range(0));
    storeSecurities();
    for (int i = 0; i < kKeys.size(); ++i)
        storeQuote(kKeys.at(i), 0);
    MsgCenter::GetInstance()->Start();

    std::vector<std::unique_ptr<QWidget>> hosts;
    std::vector<std::unique_ptr<CommonQuotes>> panels;
    std::vector<std::unique_ptr<PaintProbe>> probes;
    for (int i = 0; i < kKeys.size(); ++i)
        probes.push_back(std::make_unique<PaintProbe>());
    // Connected before the panels: a snapshot is noted before its panel may redraw from it at once.
    QObject::connect(
        QuotesControllor::getInstance(), &QuotesControllor::signalQuoteUpdated, qApp, [&](const QVariantMap &data) {
            const int at = kKeys.indexOf(data.value(KEY_SECURITY).toString());
            if (at >= 0)
                probes[size_t(at)]->announced(storedStamp(kKeys.at(at)));
        });
    for (int i = 0; i < kKeys.size(); ++i) {
        hosts.push_back(std::make_unique<QWidget>());
        panels.push_back(std::make_unique<CommonQuotes>(
            hosts.back().get(), QStringLiteral("bench%1").arg(i), QuotaCommon::QuotesAndOneByOne));
        panels.back()->securityCodeChanged(kKeys.at(i));
        hosts.back()->resize(530, 600);
        hosts.back()->show();
        PaintProbe *probe = probes[size_t(i)].get();
        QObject::connect(panels.back()->repaintTick(), &RepaintTick::refreshed, probe, [probe] { probe->redrawn(); });
        hosts.back()->findChild<QWidget *>(QStringLiteral("snapshotWidget"))->installEventFilter(probe);
    }

    // Busy time of the GUI thread: the CPU time it spends (waiting for events costs none).
    const auto threadCpuNs = [] {
        timespec ts {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
    };
    qint64 busyNs = 0;
    QApplication::processEvents();

    qint64 wallNs = 0;
    for (auto _ : state) {
        for (auto &probe : probes) {
            probe->delaysUs.clear();
            probe->arrived.clear();
            probe->drawn.clear();
            probe->sent.clear();
        }
        std::atomic<bool> done { false };
        const qint64 cpuStart = threadCpuNs();
        const qint64 start = benchClock().nsecsElapsed();
        std::thread publisher([&] {
            auto next = std::chrono::steady_clock::now();
            const auto step = std::chrono::nanoseconds(1000000000 / perSecond);
            for (int n = 0; n < messages; ++n) {
                const int at = n % kKeys.size();
                const QString &key = kKeys.at(at);
                const qint64 sentAt = benchClock().nsecsElapsed();
                {
                    PaintProbe &probe = *probes[size_t(at)];
                    std::lock_guard<std::mutex> lock(probe.mutex);
                    probe.sent.push_back(sentAt);
                }
                g_gateway->pushRecord(snapshotRecord(key, n, sentAt));
                // A trade for every second snapshot: the panels' tick-by-tick lists follow them.
                if (n % 2 == 1)
                    g_gateway->pushRecord(tradeRecord(key, n));
                next += step;
                std::this_thread::sleep_until(next);
            }
            done = true;
        });
        // A real event loop, which sleeps while nothing is due: processEvents with a time limit never waits, so
        // it would count its own polling as the panels' work.
        while (!done.load())
            vexbench::runLoop(20);
        publisher.join();
        // Let the last snapshots reach the screen.
        vexbench::runLoop(200);
        busyNs = threadCpuNs() - cpuStart;
        wallNs += benchClock().nsecsElapsed() - start;
        state.counters["busy_pct"]
            = benchmark::Counter(100.0 * double(busyNs) / double(benchClock().nsecsElapsed() - start));
        state.counters["busy_us_per_snapshot"] = double(busyNs) / 1000.0 / messages;
    }
    std::vector<double> all;
    int paints = 0;
    for (auto &probe : probes) {
        all.insert(all.end(), probe->delaysUs.begin(), probe->delaysUs.end());
        paints += probe->paints;
    }
    std::size_t unpainted = 0;
    for (auto &probe : probes)
        unpainted += probe->sent.size() + probe->arrived.size() + probe->drawn.size();
    vexbench::setLatencyCounters(state, all);
    state.counters["painted_snapshots"] = double(all.size());
    state.counters["unpainted_snapshots"] = double(unpainted);
    state.counters["trades_pushed"] = double(messages / 2);
    for (const QString &key : kKeys) {
        VexSecurityTransaction last {};
        if (VexBusinessData::GetInstance()->GetSecurityTransaction(key, &last, 1) < 1)
            state.SkipWithError("the trades did not reach the panels' store");
    }
    panels.clear();
    hosts.clear();
    (void)wallNs;
    (void)paints;
}
BENCHMARK(BM_ThreePanelsAt2000PerSecond)->Arg(4000)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    vexbench::offscreenUnlessNamed();
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("default.info=false"));
    benchClock();
    // The panels subscribe their securities through the quote session, whose gateway sends them their quotes.
    const auto gateway = vexbench::connectQuoteGateway();
    if (!gateway)
        return 1;
    g_gateway = gateway.get();
    return vexbench::runSpecified(argc, argv);
}
