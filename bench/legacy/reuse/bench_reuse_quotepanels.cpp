// The older views' quote panel at 2,000 snapshots a second: three panels with trades, each following one of three
// securities, while a thread stores ten-level snapshots and announces them on today's bus; the GUI thread's busy
// share and its longest stall. Named so that `scripts/bench quotepanels` runs it beside bench_quotepanels.

#include "BenchGui.h"

#include <CommonQuotes.h>
#include <LegacyIdentifiers.h>
#include <QuotesControllor.h>

#include <MessageIdentifiers.h>
#include <MsgCenter.h>
#include <VexBusinessData.h>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLoggingCategory>
#include <QTableView>

#include <cstdio>
#include <cstring>
#include <memory>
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

void storeQuote(const QString &key, int n)
{
    VexStockQuote quote;
    quote.DataLevel = 2;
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
    for (const QString &key : kKeys) {
        hosts.push_back(std::make_unique<QWidget>());
        panels.push_back(std::make_unique<CommonQuotes>(hosts.back().get(), SnapshotAndTicks));
        panels.back()->securityCodeChanged(key);
        hosts.back()->resize(460, 560);
        hosts.back()->show();
        QObject::connect(hosts.back()->findChild<QTableView *>(QStringLiteral("quotesSellTable"))->model(),
            &QAbstractItemModel::modelReset, [&refreshes] { ++refreshes; });
    }
    vexbench::runLoop(300);
    for (auto _ : state) {
        refreshes = 0;
        vexbench::measurePaced(state, messages, perSecond, 0, 200, [](int n) {
            const QString &key = kKeys.at(n % kKeys.size());
            storeQuote(key, n);
            MsgCenter::GetInstance()->AddQuoteMsg(key, QUOTE_SNAPSHOT_UPDATED, QVariantMap { { KEY_SECURITY, key } });
        });
        // The ask tables' resets: the snapshot refreshes the screen got (several snapshots within a frame make one).
        state.counters["panel_refreshes"] = refreshes;
    }
    panels.clear();
    hosts.clear();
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
