// The older views' quote panel at 2,000 snapshots a second: three panels with trades, each following one of three
// securities, while a thread stores ten-level snapshots and announces them on today's bus (where the older views'
// endpoint takes them: the figure starts there on purpose, as their own quote session is not used); the GUI
// thread's busy share, its longest stall, and the delay from a snapshot's store to the first paint of its panel's
// ask table after the table was refreshed from it or from a newer snapshot (p50_us, p99_us). Named so that
// `scripts/bench quotepanels` runs it beside bench_quotepanels.

#include "BenchGui.h"
#include "BenchLatency.h"

#include <CommonQuotes.h>
#include <LegacyIdentifiers.h>
#include <QuotesControllor.h>

#include <MessageIdentifiers.h>
#include <MsgCenter.h>
#include <VexBusinessData.h>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTableView>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace {

const QStringList kKeys { QStringLiteral("600000.101"), QStringLiteral("000001.102"), QStringLiteral("600519.101") };

void storeSecurities()
{
    QList<TSMdcSecurityInfoField> list;
    for (const QString &key : kKeys) {
        TSMdcSecurityInfoField info {};
        const QByteArray code = key.section(QLatin1Char('.'), 0, 0).toLatin1();
        std::memcpy(info.StockCode, code.constData(), size_t(code.size()));
        std::memcpy(info.StockName, "样本", sizeof "样本");
        info.MarketCode = TSMarketCodeEnum(key.section(QLatin1Char('.'), 1).toInt());
        info.SecurityType = 2;
        list.append(info);
    }
    VexBusinessData::GetInstance()->AddSecurityInfo(list);
}

qint64 nowNs()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.nsecsElapsed();
}

// Stamped with the time of its store, which a refresh from the store carries on to the screen.
void storeQuote(const QString &key, int n)
{
    VexStockQuote quote;
    quote.DataLevel = 2;
    quote.ReceiveDateTime = nowNs();
    SStockRecord &r = quote.StockRecord;
    const double last = 10 + (n % 50) * 0.01;
    r.LastPx = last;
    r.PreClosePx = 10.2;
    r.OpenPx = 10.1;
    r.HighPx = 10.6;
    r.LowPx = 9.9;
    r.UpperLimit = 11.22;
    r.LowerLimit = 9.18;
    r.SellEntry.reset(10);
    r.BuyEntry.reset(10);
    for (int i = 0; i < 10; ++i) {
        r.SellEntry[i].SeqNum = i + 1;
        r.SellEntry[i].Price = last + 0.01 * (i + 1);
        r.SellEntry[i].OrderQty = 100 * (1 + (n + i) % 17);
        r.BuyEntry[i].SeqNum = i + 1;
        r.BuyEntry[i].Price = last - 0.01 * (i + 1);
        r.BuyEntry[i].OrderQty = 100 * (1 + (n + 2 * i) % 13);
    }
    VexBusinessData::GetInstance()->UpdateStockQuote(key, quote);
}

void storeTrades(const QString &key)
{
    for (int n = 0; n < 30; ++n) {
        VexSecurityTransaction t {};
        std::snprintf(t.MDTime, sizeof t.MDTime, "1030%02d000", n);
        t.ReceiveDateTime = n;
        t.TradePrice = 10 + n * 0.01;
        t.TradeQty = 100;
        VexBusinessData::GetInstance()->UpdateSecurityTransaction(key, t);
    }
}

// One panel's snapshots: stored (stamp), drawn into the ask table by a refresh that read it or a newer one, then
// painted.
struct PanelDelays
{
    QString key;
    qint64 drawnUpTo = 0; // the newest stamp a refresh read
    qint64 paintedUpTo = 0;
    std::vector<qint64> stored; // every stamp, in order; the pushing thread appends under the mutex
    std::size_t next = 0; // the first stamp not painted yet
    std::mutex mutex;
    std::vector<double> delaysUs;

    void refreshed()
    {
        VexStockQuote quote;
        VexBusinessData::GetInstance()->GetStockQuote(key, quote);
        drawnUpTo = std::max(drawnUpTo, qint64(quote.ReceiveDateTime));
    }
    void painted()
    {
        const qint64 now = nowNs();
        std::lock_guard<std::mutex> lock(mutex);
        while (next < stored.size() && stored[next] <= drawnUpTo)
            delaysUs.push_back(double(now - stored[next++]) / 1000.0);
    }
};

void BM_ReuseThreePanelsAt2000PerSecond(benchmark::State &state)
{
    const int perSecond = 2000;
    const int messages = int(state.range(0));
    storeSecurities();
    for (const QString &key : kKeys) {
        storeQuote(key, 0);
        storeTrades(key);
    }
    MsgCenter::GetInstance()->Start();

    std::vector<std::unique_ptr<QWidget>> hosts;
    std::vector<std::unique_ptr<CommonQuotes>> panels;
    int refreshes = 0;
    std::vector<std::unique_ptr<PanelDelays>> delays;
    std::vector<std::unique_ptr<vexbench::PaintWatch>> watches;
    for (const QString &key : kKeys) {
        delays.push_back(std::make_unique<PanelDelays>());
        PanelDelays *panel = delays.back().get();
        panel->key = key;
        hosts.push_back(std::make_unique<QWidget>());
        panels.push_back(std::make_unique<CommonQuotes>(hosts.back().get(), SnapshotAndTicks));
        panels.back()->securityCodeChanged(key);
        hosts.back()->resize(460, 560);
        hosts.back()->show();
        auto *asks = hosts.back()->findChild<QTableView *>(QStringLiteral("quotesSellTable"));
        QObject::connect(asks->model(), &QAbstractItemModel::modelReset, [&refreshes, panel] {
            ++refreshes;
            panel->refreshed();
        });
        watches.push_back(std::make_unique<vexbench::PaintWatch>([panel](QObject *) { panel->painted(); }));
        asks->viewport()->installEventFilter(watches.back().get());
    }
    vexbench::runLoop(300);
    for (auto _ : state) {
        refreshes = 0;
        vexbench::measurePaced(state, messages, perSecond, 0, 200, [&delays](int n) {
            const QString &key = kKeys.at(n % kKeys.size());
            PanelDelays &panel = *delays[size_t(n % kKeys.size())];
            {
                // Under the lock, so that a paint never sees a refresh of a stamp it does not know yet.
                std::lock_guard<std::mutex> lock(panel.mutex);
                storeQuote(key, n);
                VexStockQuote quote;
                VexBusinessData::GetInstance()->GetStockQuote(key, quote);
                panel.stored.push_back(quote.ReceiveDateTime);
            }
            MsgCenter::GetInstance()->AddQuoteMsg(key, QUOTE_SNAPSHOT_UPDATED, QVariantMap { { KEY_SECURITY, key } });
        });
        // The ask tables' resets: the snapshot refreshes the screen got (several snapshots within a frame make one).
        state.counters["panel_refreshes"] = refreshes;
    }
    std::vector<double> all;
    std::size_t unpainted = 0;
    for (auto &panel : delays) {
        std::lock_guard<std::mutex> lock(panel->mutex);
        all.insert(all.end(), panel->delaysUs.begin(), panel->delaysUs.end());
        unpainted += panel->stored.size() - panel->next;
    }
    vexbench::setLatencyCounters(state, all);
    state.counters["painted_snapshots"] = double(all.size());
    state.counters["unpainted_snapshots"] = double(unpainted);
    panels.clear();
    hosts.clear();
    watches.clear();
}
BENCHMARK(BM_ReuseThreePanelsAt2000PerSecond)
    ->Arg(10000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    vexbench::offscreenUnlessNamed();
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("default.info=false\nvex.*.debug=false\nvexreuse.*.debug=false"));
    const int status = vexbench::runSpecified(argc, argv);
    // What a quitting application does: the quote endpoint leaves the bus.
    QMetaObject::invokeMethod(&app, "aboutToQuit");
    return status;
}
