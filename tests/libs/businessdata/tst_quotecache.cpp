/*
 * Tests a cache of quotes and tick records. Quotes are kept by key in separate stores, and both
 * update and get have to copy deeply, because a quote owns nested arrays: price levels that each
 * own a list of order quantities. Ticks go per key into a ring of 30 and are read newest first
 * into the caller's buffer. The helpers build quotes and ticks with computable values, so a bad
 * copy shows as a wrong number, and the last test runs a writer thread against a reader on one
 * cache.
 */
#include "internal/QuoteCache.h"

#include "StoreRecords.h"

#include <QtTest>

#include <atomic>
#include <thread>

namespace {

// A stock quote with `levels` bid and ask levels, each holding `details` order quantities.
VexStockQuote makeQuote(const QByteArray &code, int levels, int details = 3, double base = 10.0)
{
    VexStockQuote quote;
    setText(quote.SecurityID, code);
    quote.DataLevel = 2;
    SStockRecord &part = quote.StockRecord;
    part.LastPx = base;
    // The level arrays must have their size before the loop takes references into them, and each
    // quantity array before its values are written. With levels = 0 the loop does nothing and the
    // quote has no levels.
    part.BuyEntry.reset(levels);
    part.SellEntry.reset(levels);
    for (int i = 0; i < levels; ++i) {
        SBuyEntry &bid = part.BuyEntry[i];
        bid.SeqNum = i + 1;
        // Prices move away from base by 0.01 per level: with base 10.0 the bids are 9.99, 9.98 and
        // so on, the asks 10.01, 10.02.
        bid.Price = base - 0.01 * (i + 1);
        bid.Buy1OrderDetail.reset(details);
        SSellEntry &ask = part.SellEntry[i];
        ask.SeqNum = i + 1;
        ask.Price = base + 0.01 * (i + 1);
        ask.Sell1OrderDetail.reset(details);
        for (int d = 0; d < details; ++d) {
            // Bid quantities are 100, 200, 300 and ask quantities 200, 400, 600, so an array
            // copied to the wrong side is noticed.
            bid.Buy1OrderDetail[d] = 100.0 * (d + 1);
            ask.Sell1OrderDetail[d] = 200.0 * (d + 1);
        }
    }
    return quote;
}

// The sequence number is the only difference between two ticks, so it shows which ones the ring
// kept and in what order.
VexSecurityTransaction tick(int sequence)
{
    VexSecurityTransaction transaction {};
    transaction.RecordType = 2;
    transaction.ApplSeqNum = sequence;
    return transaction;
}

} // namespace

class tst_QuoteCache : public QObject
{
    Q_OBJECT

private slots:
    void defaultQuoteIsEmpty();
    void storedQuoteSharesNoArrayWithTheCaller();
    void updateReplacesWithoutMerging();
    void getIntoARecordThatOwnsArrays();
    void getOfAnUnknownKeyLeavesTheRecord();
    void plainAndPlusAreSeparate();
    void tickRing_data();
    void tickRing();
    void tickReadGuards_data();
    void tickReadGuards();
    void concurrentUpdatesAndReads();
};

void tst_QuoteCache::defaultQuoteIsEmpty()
{
    VexStockQuote quote;
    // The unary plus passes QCOMPARE a temporary copy of the value. QCOMPARE takes its arguments
    // by reference, which a packed or bit-field member does not allow.
    QCOMPARE(+quote.StockRecord.BuyEntry.count, 0);
    QVERIFY(quote.StockRecord.BuyEntry.items == nullptr);
    QCOMPARE(+quote.StockRecord.LastPx, 0.0);
    VexStockQuote copy(quote);
    QVERIFY(copy.StockRecord.SellEntry.items == nullptr);
}

void tst_QuoteCache::storedQuoteSharesNoArrayWithTheCaller()
{
    QuoteCache cache;
    {
        VexStockQuote original = makeQuote("600000", 10);
        cache.stocks.update(QStringLiteral("600000.101"), original);
        // Changing the arrays after the update and then destroying their owner exposes a shallow
        // copy: the reads below would meet -1 or freed memory in place of 9.99 and 100.
        original.StockRecord.BuyEntry.items[0].Price = -1;
        original.StockRecord.BuyEntry.items[0].Buy1OrderDetail.items[0] = -1;
    } // the caller's record and its arrays are gone here

    VexStockQuote first;
    QCOMPARE(cache.stocks.get(QStringLiteral("600000.101"), first), 1);
    VexStockQuote second;
    QCOMPARE(cache.stocks.get(QStringLiteral("600000.101"), second), 1);
    QCOMPARE(+first.StockRecord.BuyEntry.count, 10);
    QCOMPARE(+first.StockRecord.BuyEntry.items[0].Price, 9.99);
    QCOMPARE(first.StockRecord.BuyEntry.items[0].Buy1OrderDetail.items[0], 100.0);
    QVERIFY(first.StockRecord.BuyEntry.items != second.StockRecord.BuyEntry.items);
    // The inner arrays need their own check, since a copy that duplicated the levels but kept
    // their pointers would pass the comparison above.
    QVERIFY(first.StockRecord.SellEntry.items[9].Sell1OrderDetail.items
        != second.StockRecord.SellEntry.items[9].Sell1OrderDetail.items);
    // Third ask quantity: 200 * (2 + 1) = 600.
    QCOMPARE(second.StockRecord.SellEntry.items[9].Sell1OrderDetail.items[2], 600.0);
}

void tst_QuoteCache::updateReplacesWithoutMerging()
{
    QuoteCache cache;
    cache.stocks.update(QStringLiteral("K"), makeQuote("K", 10));
    // Fewer levels, fewer quantities and another base than the quote it replaces, so anything left
    // over from the first one would show in a count or a price.
    cache.stocks.update(QStringLiteral("K"), makeQuote("K", 5, 1, 20.0));
    VexStockQuote out;
    QCOMPARE(cache.stocks.get(QStringLiteral("K"), out), 1);
    QCOMPARE(+out.StockRecord.BuyEntry.count, 5);
    QCOMPARE(+out.StockRecord.SellEntry.count, 5);
    QCOMPARE(+out.StockRecord.LastPx, 20.0);
    QCOMPARE(+out.StockRecord.BuyEntry.items[4].Buy1OrderDetail.count, 1);

    // out still owns five levels from the previous read. Fetching a quote without levels has to
    // bring it back to count 0 and a null pointer.
    cache.stocks.update(QStringLiteral("K"), makeQuote("K", 0));
    QCOMPARE(cache.stocks.get(QStringLiteral("K"), out), 1);
    QCOMPARE(+out.StockRecord.BuyEntry.count, 0);
    QVERIFY(out.StockRecord.BuyEntry.items == nullptr);
}

void tst_QuoteCache::getIntoARecordThatOwnsArrays()
{
    // The target's old arrays are released (LeakSanitizer) and never read again (AddressSanitizer).
    QuoteCache cache;
    cache.stocks.update(QStringLiteral("K"), makeQuote("K", 2));
    VexStockQuote out = makeQuote("mine", 10);
    QCOMPARE(cache.stocks.get(QStringLiteral("K"), out), 1);
    QCOMPARE(+out.StockRecord.BuyEntry.count, 2);
    // The reference makes this a self-assignment that compilers do not warn about. An assignment
    // that released its own arrays before copying would lose the 300 read below, which is 100 * (2
    // + 1).
    VexStockQuote &alias = out;
    out = alias; // self-assignment keeps the arrays
    QCOMPARE(out.StockRecord.BuyEntry.items[1].Buy1OrderDetail.items[2], 300.0);
    VexStockQuote moved(std::move(out));
    QCOMPARE(+moved.StockRecord.BuyEntry.count, 2);
    // The source must have given up its arrays, or both destructors would release them.
    QVERIFY(out.StockRecord.BuyEntry.items == nullptr);
}

// get returns 1 for a stored key and 0 otherwise. On 0 the record passed in keeps its contents, so
// callers have to look at the result before using it.
void tst_QuoteCache::getOfAnUnknownKeyLeavesTheRecord()
{
    QuoteCache cache;
    VexBondQuote bond;
    bond.DataLevel = 7;
    QCOMPARE(cache.bonds.get(QStringLiteral("nothing"), bond), 0);
    QCOMPARE(bond.DataLevel, 7);
    QVERIFY(!cache.bonds.contains(QStringLiteral("nothing")));
}

// One key is used in the stocks, stocksPlus and funds stores: an update in one must not appear in,
// or overwrite, another.
void tst_QuoteCache::plainAndPlusAreSeparate()
{
    QuoteCache cache;
    cache.stocksPlus.update(QStringLiteral("K"), makeQuote("K", 3, 1, 30.0));
    QVERIFY(!cache.stocks.contains(QStringLiteral("K")));
    cache.stocks.update(QStringLiteral("K"), makeQuote("K", 1, 1, 10.0));
    VexStockQuote plain, plus;
    QCOMPARE(cache.stocks.get(QStringLiteral("K"), plain), 1);
    QCOMPARE(cache.stocksPlus.get(QStringLiteral("K"), plus), 1);
    QCOMPARE(+plain.StockRecord.LastPx, 10.0);
    QCOMPARE(+plus.StockRecord.LastPx, 30.0);
    VexFundQuote fund;
    QCOMPARE(cache.funds.get(QStringLiteral("K"), fund), 0);
}

void tst_QuoteCache::tickRing_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("copied");
    QTest::addColumn<int>("newest");

    QTest::newRow("31 ticks keep the newest 30") << 31 << 30 << 30 << 31;
    QTest::newRow("the 5 newest") << 31 << 5 << 5 << 31;
    QTest::newRow("asking for 100 gives at most 30") << 100 << 100 << 30 << 100;
    QTest::newRow("fewer than asked") << 3 << 10 << 3 << 3;
}

void tst_QuoteCache::tickRing()
{
    QFETCH(int, stored);
    QFETCH(int, asked);
    QFETCH(int, copied);
    QFETCH(int, newest);

    QuoteCache cache;
    QVERIFY(!cache.containsTransactions(QStringLiteral("K")));
    for (int i = 1; i <= stored; ++i)
        cache.updateTransaction(QStringLiteral("K"), tick(i));
    QVERIFY(cache.containsTransactions(QStringLiteral("K")));

    // One slot more than asked for, so that the marker at index copied exists even when copied
    // equals asked.
    QVector<VexSecurityTransaction> out(asked + 1);
    out[copied].ApplSeqNum = -7; // the slot past the copied ones stays as it was
    QCOMPARE(cache.transactions(QStringLiteral("K"), out.data(), asked), copied);
    // Newest first: with 31 stored and 30 copied the numbers run from 31 down to 2, tick 1 having
    // dropped out of the ring.
    for (int i = 0; i < copied; ++i)
        QCOMPARE(out.at(i).ApplSeqNum, qint64(newest - i));
    QCOMPARE(out.at(copied).ApplSeqNum, qint64(-7));
}

// Each row spoils one argument and leaves the others valid. A tick is stored under K, so the
// result 0 does not come from an empty cache.
void tst_QuoteCache::tickReadGuards_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("n");
    QTest::addColumn<bool>("nullBuffer");
    QTest::newRow("n 0") << QStringLiteral("K") << 0 << false;
    QTest::newRow("negative n") << QStringLiteral("K") << -3 << false;
    QTest::newRow("null buffer") << QStringLiteral("K") << 5 << true;
    QTest::newRow("key without ticks") << QStringLiteral("other") << 5 << false;
}

void tst_QuoteCache::tickReadGuards()
{
    QFETCH(QString, key);
    QFETCH(int, n);
    QFETCH(bool, nullBuffer);
    QuoteCache cache;
    cache.updateTransaction(QStringLiteral("K"), tick(1));
    VexSecurityTransaction buffer[5] {};
    QCOMPARE(cache.transactions(key, nullBuffer ? nullptr : buffer, n), 0);
}

void tst_QuoteCache::concurrentUpdatesAndReads()
{
    QuoteCache cache;
    std::atomic<bool> done { false };
    std::thread writer([&] {
        // 400 rounds over 8 keys rewrite each key 50 times, with 1 to 10 levels and 1 to 4
        // quantities. Neither is ever 0, which lets the reader index the last level and its first
        // quantity.
        for (int i = 0; i < 400; ++i) {
            const QString key = QStringLiteral("K%1").arg(i % 8);
            cache.stocks.update(key, makeQuote("K", 1 + i % 10, 1 + i % 4));
            cache.updateTransaction(key, tick(i));
        }
        done = true;
    });
    VexStockQuote quote;
    VexSecurityTransaction ticks[30];
    int reads = 0;
    // The second condition guarantees one full pass over the keys even if the writer finishes
    // before the loop starts.
    while (!done || reads == 0) {
        for (int k = 0; k < 8; ++k) {
            const QString key = QStringLiteral("K%1").arg(k);
            if (cache.stocks.get(key, quote)) {
                const auto &bids = quote.StockRecord.BuyEntry;
                QVERIFY(bids.count >= 1 && bids.count <= 10);
                // The count and the array have to come from the same update: a count of 10 paired
                // with a shorter array would read past its end. The first bid quantity is 100 in
                // each quote, whichever update was seen.
                QCOMPARE(bids.items[bids.count - 1].Buy1OrderDetail.items[0], 100.0);
            }
            cache.transactions(key, ticks, 30);
        }
        ++reads;
    }
    // The thread uses cache and done by reference, so it has to end before they go out of scope.
    writer.join();
}

QTEST_GUILESS_MAIN(tst_QuoteCache)
#include "tst_quotecache.moc"
