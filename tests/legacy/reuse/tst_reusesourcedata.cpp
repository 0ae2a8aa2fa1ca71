// The source data of both namespaces on a fake store: reads, keys, sorting, single-record updates, index reads,
// quote subscriptions, order progress, and readers racing a writer.

#include "LegacyFakes.h"

#include <RecordText.h>
#include <VexBusinessData.h>
#include <oms/TransationSourceData.h>
#include <preoms/TransationSourceData.h>

#include <QtTest>

#include <atomic>
#include <cstring>
#include <thread>

using namespace reusetest;
using KalData = legacy::SourceData<TransationMoudle_OMS::Family>;
using PlainData = legacy::SourceData<TransationMoudle_PRE_OMS::Family>;

namespace {

// Works in two steps, as does each reader below: the store is copied into local lists first, then
// the finished lists are handed over in one update call. Being a template, it serves both
// namespaces, whose record types differ.
template <class Data> void readOrders(Data &data)
{
    QList<typename Data::Order> records;
    QVector<int> indexes;
    QMap<QString, int> keys;
    data.getEntrustDataFromCache(records, indexes, keys);
    data.updateEntrust(records, indexes, keys);
}

template <class Data> void readDeals(Data &data)
{
    QList<typename Data::Deal> records;
    QVector<int> indexes;
    QMap<QString, int> keys;
    data.getDealDataFromCache(records, indexes, keys);
    data.updateDeal(records, indexes, keys);
}

// Also subscribes quotes for the records just read, so a test that calls this sends a quote
// request as a side effect.
template <class Data> void readPositions(Data &data)
{
    QList<typename Data::Position> records;
    QVector<int> indexes;
    QMap<QString, int> keys;
    data.getPositionDataFromCache(records, indexes, keys);
    data.updatePosition(records, indexes, keys);
    data.subPositionQuotes(records);
}

} // namespace

// The tests share no members: each one builds its own store and data objects on the stack. The
// exception is the last test, which works on the process-wide VexBusinessData and therefore clears
// it before and after.
class tst_ReuseSourceData : public QObject
{
    Q_OBJECT

private slots:
    // Switches off only debug output of the matching categories; their warnings still reach the
    // test log.
    void init() { QLoggingCategory::setFilterRules(QStringLiteral("vexreuse.*.debug=false")); }
    void accountsSortInTheStoresOrder();
    void timesSortNewestFirst();
    void duplicateKeysKeepBothRecords();
    void singleRecordUpdates();
    void indexReadsCheckBounds();
    void modelRowsFilterAndCancelStates();
    void quoteSubscriptions();
    void orderProgress_data();
    void orderProgress();
    void readersRaceAWriter();
    void patchesAcrossChunksAndManyNewKeys();
    void rereadsAndRefreshesMatchAWholeRead_data();
    void rereadsAndRefreshesMatchAWholeRead();
    void rereadsOfTodaysStoreMatchAWholeRead_data();
    void rereadsOfTodaysStoreMatchAWholeRead();
};

void tst_ReuseSourceData::accountsSortInTheStoresOrder()
{
    FakeStore store;
    // The account index is the position in this list, so B is 0 and A is 1. Reversing the alphabet
    // here tells store order apart from sorting by name.
    store.accounts = QStringList { "B", "A" };
    store.kalDeals = { kalDeal("A", "D1"), kalDeal("B", "D2"), kalDeal("Z", "D9"), kalDeal("A", "D3") };
    KalData data;
    readDeals(data);
    QCOMPARE(data.dealCount(), 3); // B's, then A's two; Z is no account of the user
    // Updates append what the read did not hold: Z's execution has no account index.
    data.updateDealAfterSignal("TZ", "Z", "D9");
    QCOMPARE(data.dealCount(), 4);

    QVector<int> rows;
    // Column 1 sorts by account index. Z's -1 comes before B's 0 and A's 1, so the record appended
    // last becomes the first row.
    data.updateDealModel(rows, nullptr, 1);
    QCOMPARE(rows.size(), 4);
    VexKalDeal deal {};
    int account = 0;
    QVERIFY(data.getDealDataByIndex(rows.at(0), deal, account));
    QCOMPARE(account, -1);
    QVERIFY(data.getDealDataByIndex(rows.at(1), deal, account));
    QCOMPARE(legacy::text(deal.fundAccount), QStringLiteral("B"));
    QCOMPARE(account, 0);
    QVERIFY(data.getDealDataByIndex(rows.at(2), deal, account));
    QCOMPARE(account, 1);
    QVERIFY(data.getDealDataByIndex(rows.at(3), deal, account));
    QCOMPARE(account, 1);
    // Any other column keeps the list's order.
    data.updateDealModel(rows, nullptr, 4);
    QCOMPARE(rows, (QVector<int> { 0, 1, 2, 3 }));
}

void tst_ReuseSourceData::timesSortNewestFirst()
{
    FakeStore store;
    store.accounts = QStringList { "A" };
    store.kalOrders = { kalOrder("A", 1, 2, 20261218093000000ull), kalOrder("A", 2, 2, 20261218100000000ull) };
    // The Kal executions carry their time as text, the orders above and the plain executions below
    // as numbers. All three forms have to sort the same way.
    store.kalDeals = { kalDeal("A", "D1", "20261218093000000"), kalDeal("A", "D2", "20261218100000000") };
    VexDeal early {}, late {};
    legacy::setText(early.fundAccount, QByteArray("A"));
    legacy::setText(early.dealNo, QByteArray("P1"));
    early.dealTime = 20261218093000000ull;
    late = early;
    legacy::setText(late.dealNo, QByteArray("P2"));
    late.dealTime = 20261218100000000ull;
    store.deals = { early, late };

    KalData kal;
    readOrders(kal);
    readDeals(kal);
    // The sort works in place on a list of record indexes, so the list is put back to 0, 1 before
    // each call; otherwise an earlier result could pass for a new one.
    QVector<int> rows { 0, 1 };
    kal.sortEntrustModelData(rows, 11);
    QCOMPARE(rows, (QVector<int> { 1, 0 }));
    rows = { 0, 1 };
    kal.sortDealModelData(rows, 9);
    QCOMPARE(rows, (QVector<int> { 1, 0 }));

    PlainData plain;
    readDeals(plain);
    rows = { 0, 1 };
    plain.sortDealModelData(rows, 9);
    QCOMPARE(rows, (QVector<int> { 1, 0 }));
}

void tst_ReuseSourceData::duplicateKeysKeepBothRecords()
{
    FakeStore store;
    store.accounts = QStringList { "A" };
    VexKalOrder first = kalOrder("A", 58);
    first.entrustPrice = 1;
    // The copy keeps account A and number 58, so both records have the key A.58 and differ only in
    // price, which tells them apart below.
    VexKalOrder second = first;
    second.entrustPrice = 2;
    store.kalOrders = { first, second };
    KalData data;
    readOrders(data);
    QCOMPARE(data.entrustCount(), 2);

    store.change([&] { store.kalOrders[1].entrustPrice = 3; });
    // The shared key leads to the later record: index 1 takes the new price 3, index 0 keeps 1,
    // and the count stays at 2 because the key was found.
    data.updateEntrustAfterSignal("TA", "A", "58");
    QCOMPARE(data.entrustCount(), 2);
    VexKalOrder out {};
    int account = 0;
    QVERIFY(data.getEntrustDataByIndex(0, out, account));
    QCOMPARE(out.entrustPrice, 1.0);
    QVERIFY(data.getEntrustDataByIndex(1, out, account));
    QCOMPARE(out.entrustPrice, 3.0);
}

void tst_ReuseSourceData::singleRecordUpdates()
{
    FakeStore store;
    store.accounts = QStringList { "A" };
    PlainData data;
    readOrders(data);
    QCOMPARE(data.entrustCount(), 0);
    // The store does not hold order 999: nothing is added (not a zero record).
    data.updateEntrustAfterSignal("TA", "A", "999");
    data.updateDealAfterSignal("TA", "A", "X");
    data.updatePositionAfterSignal("TA", "A", "600000.101");
    QCOMPARE(data.entrustCount(), 0);
    QCOMPARE(data.dealCount(), 0);
    QCOMPARE(data.positionCount(), 0);

    store.change([&] { store.orders << plainOrder("A", 7, 1); });
    // Order 7 is named twice and order 8 is not in the store. The batch must add 7 once and skip
    // 8, which leaves one record.
    data.updateEntrustsAfterSignals({ { "TA", "A", "7" }, { "TA", "A", "8" }, { "TA", "A", "7" } });
    QCOMPARE(data.entrustCount(), 1);
    VexOrder out {};
    // An index the data would not give, so the check for 0 shows that the call wrote it.
    int account = -5;
    QVERIFY(data.getEntrustDataByIndex(0, out, account));
    QCOMPARE(account, 0);
    const int status = out.ordStatus;
    QCOMPARE(status, 1);
}

void tst_ReuseSourceData::indexReadsCheckBounds()
{
    FakeStore store;
    store.accounts = QStringList { "A" };
    store.kalOrders = { kalOrder("A", 1), kalOrder("A", 2) };
    KalData data;
    readOrders(data);
    // Recognisable values go in, so the test can see that a refused read returns false and also
    // leaves both output arguments as they were. With two records, -1 and 2 are the nearest
    // indexes outside the range.
    VexKalOrder out = kalOrder("untouched", 77);
    int account = 42;
    QVERIFY(!data.getEntrustDataByIndex(-1, out, account));
    QVERIFY(!data.getEntrustDataByIndex(2, out, account));
    QCOMPARE(out.entrustNo, 77ull);
    QCOMPARE(account, 42);
    QVERIFY(data.getEntrustDataByIndex(1, out, account));
    QCOMPARE(out.entrustNo, 2ull);
}

void tst_ReuseSourceData::modelRowsFilterAndCancelStates()
{
    FakeStore store;
    store.accounts = QStringList { "A", "B" };
    store.kalOrders = { kalOrder("A", 1, 2), kalOrder("A", 2, 8), kalOrder("B", 3, 7) };
    KalData data;
    readOrders(data);
    TransationMoudle_OMS::EntrustDetailFilter filter;
    filter.setAcceptFundAccounts({ "A" });
    QVector<int> rows;
    QMap<QString, int> states;
    data.updateEntrustModel(rows, states, &filter, 0);
    QCOMPARE(rows, (QVector<int> { 0, 1 }));
    // The state tells whether an order can still be cancelled: 0 for A.1 with status 2, -1 for A.2
    // with status 8. B.3 gets no entry because the account filter dropped it first.
    QCOMPARE(states.value("A.1"), 0);
    QCOMPARE(states.value("A.2"), -1);
    QVERIFY(!states.contains("B.3"));
    // Adds a condition to the account filter, which still applies: A.2 now goes because of its
    // state, B.3 still because of its account.
    filter.setAcceptRevocable(true);
    data.updateEntrustModel(rows, states, &filter, 0);
    QCOMPARE(rows, (QVector<int> { 0 }));
}

void tst_ReuseSourceData::quoteSubscriptions()
{
    FakeStore store;
    // Each request is kept as one list of ids, so the size of taken() counts requests, not
    // securities.
    QuoteRecorder quotes;
    store.accounts = QStringList { "A" };
    store.kalShares = { kalShare("A", "600000", 101), kalShare("A", "000001", 102) };
    KalData data;
    readPositions(data);
    readPositions(data);
    // Two reads of the same positions gave a single request, since the second found both
    // securities subscribed already.
    QCOMPARE(quotes.taken(), (QList<QStringList> { { "600000.101", "000001.102" } }));
    QCOMPARE(quotes.users, QStringList { "trader01" });

    // A code over ten characters is skipped alone; the others before and after it are subscribed.
    QList<VexKalShare> withLongCode { kalShare("A", "600036"), kalShare("A", "12345678901"), kalShare("A", "600519") };
    data.subPositionQuotes(withLongCode);
    data.subPositionQuotes(withLongCode);
    QCOMPARE(quotes.taken().size(), 2);
    QCOMPARE(quotes.taken().at(1), (QStringList { "600036.101", "600519.101" }));

    // One security, then a read holding it: one request.
    data.subPositionQuotes(QStringLiteral("300750.102"));
    data.subPositionQuotes(QList<VexKalShare> { kalShare("A", "300750", 102) });
    QCOMPARE(quotes.taken().size(), 3);
    QCOMPARE(quotes.taken().at(2), QStringList { "300750.102" });

    // A refused request leaves the security unsubscribed, so the next call asks again.
    quotes.accept = false;
    data.subPositionQuotes(QStringLiteral("688981.101"));
    QVERIFY(!data.subscribedSymbols().contains("688981.101"));
    quotes.accept = true;
    data.subPositionQuotes(QStringLiteral("688981.101"));
    QCOMPARE(quotes.taken().size(), 5);
    QVERIFY(data.subscribedSymbols().contains("688981.101"));
    // An id without a market subscribes an item left zero.
    data.subPositionQuotes(QStringLiteral("nodot"));
    QCOMPARE(quotes.taken().last(), QStringList { ".0" });
}

void tst_ReuseSourceData::orderProgress_data()
{
    QTest::addColumn<bool>("plain");
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<int>("reason");
    QTest::addColumn<int>("progress");
    QTest::addColumn<bool>("adequate");
    // Only A.58 and A.59 exist in the store. The id without a dot and the unknown A.404 must add
    // nothing and must not spoil the result for the others.
    const QStringList ids { "A.58", "no dot here", "A.59", "A.404" };
    for (const bool plain : { false, true }) {
        const QString ns = plain ? QStringLiteral("plain: ") : QStringLiteral("kal: ");
        // The partly executed order brings 300 of its 300.7 shares, as the fraction is dropped, so
        // the filled order accounts for the other 1000 of the 1300.
        QTest::newRow(qPrintable(ns + "filled and partly executed")) << plain << ids << 0 << 1300 << true;
        // Reason 28 turns the result to false but leaves the sum alone, so a caller still gets the
        // progress made.
        QTest::newRow(qPrintable(ns + "short of shares")) << plain << ids << 28 << 1300 << false;
        QTest::newRow(qPrintable(ns + "reason 11 is no shortage")) << plain << ids << 11 << 1300 << true;
        // The store still holds an order with reason 28 in this row, but nobody asks about it: the
        // sum is 0 and the result stays true.
        QTest::newRow(qPrintable(ns + "no ids")) << plain << QStringList() << 28 << 0 << true;
    }
}

void tst_ReuseSourceData::orderProgress()
{
    QFETCH(bool, plain);
    QFETCH(QStringList, ids);
    QFETCH(int, reason);
    QFETCH(int, progress);
    QFETCH(bool, adequate);
    FakeStore store;
    store.accounts = QStringList { "A" };
    // The two namespaces number their states differently: a filled order is 8 here and 2 in the
    // plain records, a partly executed one 7 and 1.
    VexKalOrder filled = kalOrder("A", 58, 8);
    VexKalOrder partly = kalOrder("A", 59, 7);
    partly.cumQty = 300.7;
    partly.rejectReasonCode = reason;
    store.kalOrders = { filled, partly };
    VexOrder plainFilled = plainOrder("A", 58, 2);
    VexOrder plainPartly = plainOrder("A", 59, 1);
    plainPartly.cumQty = 300.7;
    plainPartly.rejectReasonCode = reason;
    store.orders = { plainFilled, plainPartly };
    // Starts at -1 so that the expected 0 of the row without ids shows that the call wrote the
    // value.
    int got = -1;
    bool ok = false;
    if (plain) {
        PlainData data;
        // Nothing was read into the data object beforehand, so the progress has to come from the
        // store and not from records it already holds.
        ok = data.getEntrustProgressByEntrustIds(ids, got);
    } else {
        KalData data;
        ok = data.getEntrustProgressByEntrustIds(ids, got);
    }
    QCOMPARE(got, progress);
    QCOMPARE(ok, adequate);
}

// One thread replaces the whole set over and over while two others read single records. A reader
// may see an old set or a new one, but never a mix of two within one call.
void tst_ReuseSourceData::readersRaceAWriter()
{
    FakeStore store;
    KalData data;
    std::atomic<bool> done { false };
    std::atomic<int> torn { 0 };
    std::atomic<long> reads { 0 };
    const auto reader = [&] {
        while (!done) {
            for (int i = 0; i < 3; ++i) {
                VexKalOrder out {};
                int account = 0;
                // The sets hold one to three records, so index 1 or 2 may be out of range at that
                // moment. That is a normal miss, not an error.
                if (!data.getEntrustDataByIndex(i, out, account))
                    continue;
                // Every record of one set carries the set's number three times over.
                if (out.entrustNo != uint64_t(out.entrustPrice) || out.entrustQuantity != out.entrustPrice
                    || account != int(out.entrustNo % 7))
                    ++torn;
                ++reads;
            }
        }
    };
    std::thread first(reader);
    std::thread second(reader);
    // For k = 8 the set has 1 + 8 % 3 = 3 records, each with number, price and quantity 8 and
    // account index 8 % 7 = 1. Varying the length makes readers meet sets that grow and shrink.
    for (int k = 1; k <= 100000; ++k) {
        QList<VexKalOrder> records;
        QVector<int> indexes;
        QMap<QString, int> keys;
        for (int i = 0; i < 1 + k % 3; ++i) {
            VexKalOrder order = kalOrder("A", uint64_t(k));
            order.entrustPrice = k;
            order.entrustQuantity = k;
            records << order;
            indexes << k % 7;
        }
        data.updateEntrust(records, indexes, keys);
    }
    // The readers loop until this flag is set, so it has to come before the joins; and they use
    // locals by reference, so both must be joined before the function returns.
    done = true;
    first.join();
    second.join();
    QCOMPARE(torn.load(), 0);
    // Without this check the test would pass even if the readers had never got hold of a record.
    QVERIFY(reads.load() > 0);
}

// Patches share the unchanged records with the snapshot before them and append past the keys they have met: after
// more new orders than the side map of added keys holds, every order still sits at its index, only the patched rows
// count as changed, and a reread of the same store changes nothing.
void tst_ReuseSourceData::patchesAcrossChunksAndManyNewKeys()
{
    FakeStore store;
    store.accounts = QStringList { "A" };
    for (uint64_t no = 1; no <= 300; ++no)
        store.kalOrders << kalOrder("A", no);
    KalData data;
    readOrders(data);
    QVector<legacy::RecordRef> added;
    store.change([&] {
        for (uint64_t no = 301; no <= 1400; ++no) {
            store.kalOrders << kalOrder("A", no);
            added.append({ "TA", "A", QString::number(no) });
        }
    });
    // The 1100 new orders go in as four batches of 275, which with the 300 read at first makes
    // 1400.
    for (int from = 0; from < added.size(); from += 275)
        data.updateEntrustsAfterSignals(added.mid(from, 275));
    QCOMPARE(data.entrustCount(), 1400);

    QVector<int> rows;
    QMap<QString, int> cancel;
    legacy::RowChanges changes;
    // This first walk is made for changes.version, the point from which the later calls count what
    // changed.
    data.updateEntrustModel(rows, cancel, nullptr, 0, &changes);
    // Picks the first and last record, both sides of 256 and of 1024, and the seam at 299 and 300
    // between the records read at first and the first one appended.
    const QVector<int> patched { 0, 255, 256, 299, 300, 1023, 1024, 1399 };
    store.change([&] {
        for (int at : patched)
            store.kalOrders[at].entrustPrice = 7;
    });
    QVector<legacy::RecordRef> refs;
    for (int at : patched)
        refs.append({ "TA", "A", QString::number(at + 1) });
    data.updateEntrustsAfterSignals(refs);

    for (int at = 0; at < 1400; ++at) {
        VexKalOrder out {};
        int account = -5;
        QVERIFY(data.getEntrustDataByIndex(at, out, account));
        QCOMPARE(out.entrustNo, uint64_t(at + 1));
        QCOMPARE(account, 0);
        // Records that were not patched must keep the helper's default price, which shows that a
        // patch did not spill over to a neighbour.
        QCOMPARE(out.entrustPrice, patched.contains(at) ? 7.0 : kalOrder("A", 1).entrustPrice);
    }
    // Moving since up to the last version makes the next walk report only what came after it, here
    // the eight patched rows and none of the 1100 added earlier.
    changes.since = changes.version;
    data.updateEntrustModel(rows, cancel, nullptr, 0, &changes);
    QCOMPARE(rows.size(), 1400);
    QCOMPARE(changes.changed, patched);

    changes.since = changes.version;
    readOrders(data);
    data.updateEntrustModel(rows, cancel, nullptr, 0, &changes);
    // The reread does publish a new version, yet the list of changed rows stays empty: records are
    // compared by content, so an equal record does not count as changed.
    QVERIFY(changes.version > changes.since);
    QCOMPARE(changes.changed, QVector<int>());
}

void tst_ReuseSourceData::rereadsAndRefreshesMatchAWholeRead_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("column");
    // Says whether the refresh may be worked out from the previous rows. That holds while the
    // surviving records keep their indexes; an insert or removal ahead of others, or a new account
    // order, shifts them and forces a whole walk.
    QTest::addColumn<bool>("derived");
    // Sorting by time can move a changed row, while sorting by account leaves these orders in
    // place unless the accounts change, so each change runs under both.
    for (int column : { 11, 2 }) {
        const QByteArray by = column == 11 ? " (by time)" : " (by account)";
        QTest::newRow("nothing changed" + by) << "none" << column << true;
        QTest::newRow("a newer time moves one order" + by) << "time" << column << true;
        QTest::newRow("new times move orders across the list" + by) << "times" << column << true;
        QTest::newRow("new orders of the last account" + by) << "append" << column << true;
        QTest::newRow("an order leaves the filter" + by) << "code" << column << true;
        QTest::newRow("a new order of the first account shifts the others" + by) << "insert" << column << false;
        QTest::newRow("an order went from the store" + by) << "remove" << column << false;
        QTest::newRow("the last order went from the store" + by) << "remove last" << column << true;
        QTest::newRow("the accounts changed their order" + by) << "accounts" << column << false;
    }
}

// The worker's reread and a refresh made from the last rows give what a whole read and walk give.
void tst_ReuseSourceData::rereadsAndRefreshesMatchAWholeRead()
{
    QFETCH(QString, change);
    QFETCH(int, column);
    QFETCH(bool, derived);
    FakeStore store;
    store.accounts = QStringList { "A", "B", "C" };
    const char *funds[] = { "A", "B", "C" };
    // no % 3 picks the account: order 1 belongs to B, 2 to C and 3 to A. The times repeat every 50
    // orders, so each one is shared by 14 orders, and a refresh must put ties in the same order as
    // a whole walk.
    for (uint64_t no = 1; no <= 700; ++no)
        store.kalOrders << kalOrder(funds[no % 3], no, 2, 20261218093000000ull + (no % 50) * 1000);
    TransationMoudle_OMS::EntrustDetailFilter filter;
    filter.setAcceptFundAccounts({ "A", "B", "C" });
    filter.setAcceptSecurityCode("600000");
    KalData data;
    QList<VexKalOrder> read;
    // The first reread has no earlier records to compare with, so it has to deliver all 700.
    data.rereadEntrusts(read);
    QCOMPARE(read.size(), 700);
    QVector<int> rows;
    QMap<QString, int> states;
    legacy::RowChanges first;
    data.updateEntrustModel(rows, states, &filter, column, &first);
    QVERIFY(first.hasConditions);

    store.change([&] {
        if (change == "time") {
            // Position 300 is order 301. Its new time is later than any other in the store, so it
            // has to move to the top when sorting by time.
            store.kalOrders[300].transactTime = 20261218150000000ull;
        } else if (change == "times") {
            // Newer, older and equal times: each moved order lands among the unchanged ones, before and after.
            for (int at = 3; at < 700; at += 37)
                store.kalOrders[at].transactTime = 20261218093000000ull + ((at * 7) % 60) * 1000;
        } else if (change == "append") {
            // C is the last account, so both orders land behind all existing records and no index
            // shifts. That is why this case can still be derived.
            store.kalOrders << kalOrder("C", 900, 2, 20261218093000000ull) << kalOrder("C", 901, 8);
        } else if (change == "code") {
            // The filter accepts only 600000, so this order stays in the data but has to vanish
            // from the rows.
            legacy::setText(store.kalOrders[10].securityCode, QByteArray("000001"));
        } else if (change == "insert") {
            // A is the first account, so the new order takes index 0 and pushes every other record
            // one place on.
            store.kalOrders.prepend(kalOrder("A", 999, 2, 20261218093000000ull));
        } else if (change == "remove") {
            // Position 5 is order 6, an early one of account A, so the records behind it all move
            // up by one.
            store.kalOrders.removeAt(5);
        } else if (change == "remove last") {
            // The last account's last order, the last row read: the rows before it keep their places.
            for (int at = store.kalOrders.size() - 1; at >= 0; --at) {
                if (legacy::text(store.kalOrders.at(at).fundAccount) == QLatin1String("C")) {
                    store.kalOrders.removeAt(at);
                    break;
                }
            }
        } else if (change == "accounts") {
            // The orders themselves do not change, but C's records now come first and each account
            // gets a new index.
            store.accounts = QStringList { "C", "A", "B" };
        }
    });
    read.clear();
    data.rereadEntrusts(read);
    legacy::RowChanges next;
    // These five fields belong together: the old rows can be reused only if the refresh knows the
    // version, sort column and filter conditions they were made with. Rows paired with another
    // walk's version would miss changes.
    next.since = first.version;
    next.base = rows;
    next.baseColumn = column;
    next.baseConditions = first.conditions;
    next.hasBase = true;
    QMap<QString, int> changedStates;
    QVector<int> refreshed;
    data.updateEntrustModel(refreshed, changedStates, &filter, column, &next);
    QCOMPARE(next.derived, derived);

    // A fresh object with no earlier records serves as the reference, since it has nothing to
    // reuse and has to read everything.
    KalData whole;
    readOrders(whole);
    QCOMPARE(data.entrustCount(), whole.entrustCount());
    for (int at = 0; at < whole.entrustCount(); ++at) {
        VexKalOrder mine {}, theirs {};
        // The two start values differ, so if neither call wrote its account index the comparison
        // would fail instead of passing by chance.
        int myAccount = -5, theirAccount = -6;
        QVERIFY(data.getEntrustDataByIndex(at, mine, myAccount));
        QVERIFY(whole.getEntrustDataByIndex(at, theirs, theirAccount));
        // Compares whole records byte by byte, so a difference in a field that no other check
        // names is caught as well.
        QVERIFY(std::memcmp(&mine, &theirs, sizeof mine) == 0);
        QCOMPARE(myAccount, theirAccount);
    }
    QVector<int> wholeRows;
    QMap<QString, int> wholeStates;
    whole.updateEntrustModel(wholeRows, wholeStates, &filter, column);
    QCOMPARE(refreshed, wholeRows);
    // A refresh lists the states of the orders that changed and are shown; a whole walk lists all it shows.
    for (auto it = changedStates.constBegin(); it != changedStates.constEnd(); ++it)
        QCOMPARE(wholeStates.value(it.key(), -9), it.value());
    if (!derived)
        QCOMPARE(changedStates, wholeStates);

    // The keys still name the right records: a patch of order 300 changes the record that holds it.
    store.change([&] {
        for (auto &order : store.kalOrders) {
            if (order.entrustNo == 300)
                order.entrustPrice = 42;
        }
    });
    data.updateEntrustAfterSignal("TA", "A", "300");
    QCOMPARE(data.entrustCount(), whole.entrustCount());
    int found = 0;
    for (int at = 0; at < data.entrustCount(); ++at) {
        VexKalOrder out {};
        int account = 0;
        QVERIFY(data.getEntrustDataByIndex(at, out, account));
        found += out.entrustNo == 300 ? 1 : 0;
        QCOMPARE(out.entrustPrice == 42.0, out.entrustNo == 300);
    }
    QCOMPARE(found, 1);
    // A new order joins at the end.
    store.change([&] { store.kalOrders << kalOrder("C", 5000); });
    data.updateEntrustAfterSignal("TC", "C", "5000");
    VexKalOrder last {};
    int account = -1;
    // The old count is the index of the appended record. Its account index follows the current
    // store order: 2 normally, 0 once the accounts were changed to C, A, B.
    QVERIFY(data.getEntrustDataByIndex(whole.entrustCount(), last, account));
    QCOMPARE(last.entrustNo, uint64_t(5000));
    QCOMPARE(account, store.accounts.indexOf("C"));
}

void tst_ReuseSourceData::rereadsOfTodaysStoreMatchAWholeRead_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("changed"); // how many rows a refresh lists as changed, -1 when rows moved
    QTest::newRow("nothing changed") << "none" << 0;
    QTest::newRow("orders filled, one in each group") << "fill" << 4;
    QTest::newRow("a new order joins an account") << "new" << -1;
    QTest::newRow("an order went from the store") << "remove" << -1;
    QTest::newRow("an account's open group closes") << "close" << -1;
}

// A reread that compares today's store in place gives what a whole read through the getters gives, and keeps the
// version of every record that did not change.
void tst_ReuseSourceData::rereadsOfTodaysStoreMatchAWholeRead()
{
    QFETCH(QString, change);
    QFETCH(int, changed);
    // This store is a single object for the whole process, so it is emptied first; records from an
    // earlier data row would upset the counts.
    VexBusinessData *today = VexBusinessData::GetInstance();
    today->ClearAll();
    const QByteArray funds[] = { "F1", "F2", "F3" };
    for (const QByteArray &fund : funds) {
        TSFundAccountField account {};
        RecordText::fill(account.FundAccount, fund.constData());
        RecordText::fill(account.AssetProp, "0");
        today->AddFundAccount(account);
    }
    // Order `no` belongs to account (no - 10000) % 3 unless given another.
    const auto order = [&](int no, int fund = -1) {
        TSEntrustEntityField o {};
        RecordText::fill(o.custId, funds[fund < 0 ? (no - 10000) % 3 : fund].constData());
        RecordText::fill(o.entrustNo, QByteArray::number(no).constData());
        RecordText::fill(o.securityCode, "600000");
        o.marketCode = TSMarketCode_XSHG;
        o.ordStatus = TSOrderStatus_NEW;
        o.entrustQuantity = 1000;
        o.TradingDay = 20261218;
        o.InsertTime = 93000000 + no;
        return o;
    };
    // 300 orders an account: one closed group of 256 and an open one.
    for (int no = 0; no < 900; ++no)
        today->AddKalOrder(order(10000 + no));
    KalData kal;
    PlainData plain;
    // One store feeds both namespaces, so both must count 900 orders on their first reread.
    QCOMPARE(kal.rereadEntrusts(), 900);
    QCOMPARE(plain.rereadEntrusts(), 900);
    QVector<int> rows;
    QMap<QString, int> states;
    legacy::RowChanges first;
    kal.updateEntrustModel(rows, states, nullptr, 0, &first);

    if (change == "fill") {
        // These numbers are in the store already, so adding them again updates the orders where
        // they stand. No row moves, and the refresh lists exactly four changed rows.
        for (int no : { 10000, 10300, 10598, 10899 }) {
            TSEntrustEntityField o = order(no);
            o.ordStatus = TSOrderStatus_PARTIAL_FILLED;
            o.cumQty = 100;
            today->AddKalOrder(o);
        }
    } else if (change == "new") {
        // The order joins F1, the first account, so all rows of F2 and F3 shift by one.
        today->AddKalOrder(order(20000, 0));
    } else if (change == "remove") {
        // Order 10001 is the first one of F2, so the rest of that account and all of F3 move up.
        // The return value confirms that one order was removed.
        QCOMPARE(today->RemoveKalOrder("F2", "10001"), 1);
    } else if (change == "close") {
        // F2's open group holds 300 - 256 = 44 orders; 212 more bring it to 256, which closes it
        // exactly.
        for (int no = 0; no < 212; ++no)
            today->AddKalOrder(order(30000 + no, 1));
    }
    const int count = kal.rereadEntrusts();
    plain.rereadEntrusts();
    // New objects read through the getters have no earlier state, so they show what the rereads
    // above should have arrived at.
    KalData wholeKal;
    PlainData wholePlain;
    readOrders(wholeKal);
    readOrders(wholePlain);
    QCOMPARE(count, wholeKal.entrustCount());
    QCOMPARE(kal.entrustCount(), wholeKal.entrustCount());
    QCOMPARE(plain.entrustCount(), wholePlain.entrustCount());
    for (int at = 0; at < wholeKal.entrustCount(); ++at) {
        VexKalOrder mine {}, theirs {};
        VexOrder myPlain {}, theirPlain {};
        int a = -5, b = -6, c = -7, d = -8;
        QVERIFY(kal.getEntrustDataByIndex(at, mine, a));
        QVERIFY(wholeKal.getEntrustDataByIndex(at, theirs, b));
        QVERIFY(plain.getEntrustDataByIndex(at, myPlain, c));
        QVERIFY(wholePlain.getEntrustDataByIndex(at, theirPlain, d));
        QVERIFY(std::memcmp(&mine, &theirs, sizeof mine) == 0);
        QVERIFY(std::memcmp(&myPlain, &theirPlain, sizeof myPlain) == 0);
        QCOMPARE(a, b);
        QCOMPARE(c, d);
    }
    legacy::RowChanges next;
    // Only the version is passed on, without the old rows, so this walk tests the list of changed
    // rows and not a refresh derived from earlier ones.
    next.since = first.version;
    kal.updateEntrustModel(rows, states, nullptr, 0, &next);
    if (changed >= 0)
        QCOMPARE(next.changed.size(), changed);
    else
        QVERIFY(!next.changed.isEmpty());
    // The keys still name the right records.
    TSEntrustEntityField o = order(10898);
    o.cumQty = 5;
    today->AddKalOrder(o);
    // The data object keeps its own records, so the new quantity shows up only after this call. It
    // needs the trade account as well, which is looked up from the fund account.
    kal.updateEntrustAfterSignal(LegacyBusinessData::GetInstance()->GetTradeAccountByFundAccount("F2"), "F2", "10898");
    int found = 0;
    for (int at = 0; at < kal.entrustCount(); ++at) {
        VexKalOrder out {};
        int account = 0;
        QVERIFY(kal.getEntrustDataByIndex(at, out, account));
        found += out.entrustNo == 10898 ? 1 : 0;
        // Holds in both directions: the patched order must have the quantity 5 and no other order
        // may have it.
        QCOMPARE(out.cumQty == 5.0, out.entrustNo == 10898);
    }
    QCOMPARE(found, 1);
    // Leaves the shared store empty for whatever runs next in this process.
    today->ClearAll();
}

// These tests create no widgets, so a QCoreApplication is enough and no display is needed.
QTEST_GUILESS_MAIN(tst_ReuseSourceData)
#include "tst_reusesourcedata.moc"
