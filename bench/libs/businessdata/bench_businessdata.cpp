/*
 * Measures three in-memory caches with Google Benchmark: orders, stock quotes and security
 * records. Each benchmark builds its input records before its timed loop, drives one cache with
 * them inside it, and reports the work as items processed. The keys used for reading are built
 * from the same index as the stored records, so both sides have to change together.
 */
#include "internal/BusinessDataCache.h"
#include "internal/QuoteCache.h"
#include "internal/SecurityInfoCache.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVector>

#include <cstring>
#include <memory>

namespace {

constexpr int kOrders = 50000;
constexpr int kSecurities = 5000;
constexpr int kLevels = 10;
constexpr int kSecurityRecords = 30000;

// Zero-fills the field, then copies at most N - 1 bytes, so the text stays terminated and longer
// text is cut: "600000" in a char[4] becomes "600".
template <std::size_t N> void setText(char (&field)[N], const QByteArray &text)
{
    std::memset(field, 0, N);
    std::memcpy(field, text.constData(), qMin<std::size_t>(N - 1, std::size_t(text.size())));
}

// The order number depends on i alone, so numbers are unique within one batch and repeat in the
// next. Two calls with different states therefore describe the same 50,000 orders, which the merge
// benchmark relies on.
QVector<TSEntrustEntityField> makeOrders(int status, double cumQty)
{
    QVector<TSEntrustEntityField> orders(kOrders);
    for (int i = 0; i < kOrders; ++i) {
        TSEntrustEntityField &order = orders[i];
        order = TSEntrustEntityField {};
        setText(order.custId, "100001");
        setText(order.entrustNo, QByteArray::number(1000000 + i));
        setText(order.securityCode, "600000");
        order.ordStatus = static_cast<TSOrderStatusEnum>(status);
        order.cumQty = cumQty;
        order.externFlag = 1;
    }
    return orders;
}

// 50,000 new orders of one account, then one newer state of each merged in.
void BM_OrderPushStoreAndMerge(benchmark::State &state)
{
    const QVector<TSEntrustEntityField> fresh = makeOrders(2, 0);
    const QVector<TSEntrustEntityField> filled = makeOrders(8, 100);
    for (auto _ : state) {
        // Each iteration needs an empty cache, or the first pass would merge into orders left from
        // the previous one. Building it is kept out of the time.
        state.PauseTiming();
        auto cache = std::make_unique<BusinessDataCache>();
        state.ResumeTiming();
        for (const TSEntrustEntityField &order : fresh)
            benchmark::DoNotOptimize(cache->addOrder(order, false));
        for (const TSEntrustEntityField &order : filled)
            benchmark::DoNotOptimize(cache->addOrder(order, false));
        state.PauseTiming();
        // Destroyed while the timer is paused, so that freeing 50,000 orders is not measured.
        cache.reset();
        state.ResumeTiming();
    }
    // Two passes over the orders: 100,000 items per iteration.
    state.SetItemsProcessed(state.iterations() * kOrders * 2);
}
BENCHMARK(BM_OrderPushStoreAndMerge)->Unit(benchmark::kMillisecond);

// A view loading the whole book of one account group by group.
void BM_ReadAllGroupsOfOneAccount(benchmark::State &state)
{
    BusinessDataCache cache;
    for (const TSEntrustEntityField &order : makeOrders(2, 0))
        cache.addOrder(order, false);
    const QString account = QStringLiteral("100001");
    for (auto _ : state) {
        const int groups = cache.orders(false).groupCount(account);
        int records = 0;
        for (int g = 0; g < groups; ++g) {
            // A new list for each group keeps out.size() to the records of that group.
            QList<TSEntrustEntityField> out;
            cache.orders(false).groupData(account, unsigned(g), out);
            records += out.size();
        }
        benchmark::DoNotOptimize(records);
    }
    state.SetItemsProcessed(state.iterations() * kOrders);
}
BENCHMARK(BM_ReadAllGroupsOfOneAccount)->Unit(benchmark::kMillisecond);

// Snapshots of 5,000 securities with 10 levels each side (5 order quantities per level): one update and one
// read of every security per iteration.
void BM_QuoteUpdateAndRead(benchmark::State &state)
{
    QVector<QString> keys;
    QVector<VexStockQuote> quotes(kSecurities);
    for (int i = 0; i < kSecurities; ++i) {
        keys << QStringLiteral("%1.101").arg(600000 + i);
        SStockRecord &part = quotes[i].StockRecord;
        // Security 100 gets 11.00, with its first buy level at 10.99 and its first sell level at
        // 11.01.
        part.LastPx = 10 + i * 0.01;
        part.BuyEntry.reset(kLevels);
        part.SellEntry.reset(kLevels);
        for (int l = 0; l < kLevels; ++l) {
            part.BuyEntry[l].Price = part.LastPx - 0.01 * (l + 1);
            part.BuyEntry[l].Buy1OrderDetail.reset(5);
            part.SellEntry[l].Price = part.LastPx + 0.01 * (l + 1);
            part.SellEntry[l].Sell1OrderDetail.reset(5);
        }
    }
    QuoteCache cache;
    VexStockQuote out;
    for (auto _ : state) {
        for (int i = 0; i < kSecurities; ++i) {
            cache.stocks.update(keys.at(i), quotes.at(i));
            benchmark::DoNotOptimize(cache.stocks.get(keys.at(i), out));
        }
    }
    // One item is an update together with the read that follows it.
    state.SetItemsProcessed(state.iterations() * kSecurities);
}
BENCHMARK(BM_QuoteUpdateAndRead)->Unit(benchmark::kMillisecond);

// The start-up load of 30,000 securities, one full read and a look-up of each.
void BM_SecurityInfoLoadAndRead(benchmark::State &state)
{
    QList<TSMdcSecurityInfoField> list;
    QVector<QString> keys;
    for (int i = 0; i < kSecurityRecords; ++i) {
        TSMdcSecurityInfoField info {};
        info.SecurityType = 2 + i % 3;
        // The key below repeats this choice and must agree with it: i = 1 gives code 100001 in
        // market 101 and the key "100001.101".
        info.MarketCode = static_cast<TSMarketCodeEnum>(i % 2 ? 101 : 102);
        setText(info.StockCode, QByteArray::number(100000 + i));
        list << info;
        keys << QStringLiteral("%1.%2").arg(100000 + i).arg(i % 2 ? 101 : 102);
    }
    for (auto _ : state) {
        // Built inside the loop, so its construction and destruction count as part of the load.
        SecurityInfoCache cache;
        cache.addSecurityInfo(list);
        QList<TSMdcSecurityInfoField> all;
        cache.securityInfo(all);
        TSMdcSecurityInfoField one {};
        int found = 0;
        for (const QString &key : keys)
            found += cache.securityInfoById(key, one);
        benchmark::DoNotOptimize(found);
        benchmark::DoNotOptimize(all.size());
    }
    state.SetItemsProcessed(state.iterations() * kSecurityRecords);
}
BENCHMARK(BM_SecurityInfoLoadAndRead)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
