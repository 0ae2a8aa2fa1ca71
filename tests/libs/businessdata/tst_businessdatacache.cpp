/*
 * Checks how BusinessDataCache stores gateway records per account and decides whether an incoming
 * record is new, wins over the stored one, is merged into it or is dropped. A test builds records
 * with the StoreRecords helpers, passes them to an add or update call, checks its return value,
 * and reads the result back through a look-up. For orders and algo tasks, 1 means the cache took
 * the record and 0 that the stored state stood. Data derived from the records, such as unfinished
 * lists and deal totals, has its own look-ups and is checked separately. Each test makes its own
 * cache, so tests share no state.
 */
#include "internal/BusinessDataCache.h"

#include "StoreRecords.h"

#include <QtTest>

#include <cmath>
#include <memory>
#include <thread>

namespace {

const QString kAccount = QStringLiteral("100001");

// Reads up to the terminator that setText leaves in the field. An empty field gives an empty
// string, which compares equal to QString().
QString text(const char *field)
{
    return QString::fromUtf8(field);
}

} // namespace

class tst_BusinessDataCache : public QObject
{
    Q_OBJECT

private slots:
    void orderPrecedence_data();
    void orderPrecedence();
    void orderMergeRules();
    void orderMergeInClosedGroup();
    void unfinishedOrderAdmission_data();
    void unfinishedOrderAdmission();
    void unfinishedOrderLeavesOnFinalState();
    void unfinishedOrderPaging_data();
    void unfinishedOrderPaging();
    void unfinishedIndexFollowsLastStoredState();
    void ordersBySecurityCode();

    void algoPrecedence_data();
    void algoPrecedence();
    void algoMergeKeepsEmptyTexts();
    void unfinishedAlgoTasks();

    void dealDeduplicationAndTotals();
    void averagePrice_data();
    void averagePrice();

    void fundTimestampGate_data();
    void fundTimestampGate();
    void fundGroupsDoNotOverwriteEachOther();
    void creditFundChangeTest_data();
    void creditFundChangeTest();

    void contractsAndMarginLists();
    void newShares();
    void referenceLists();
    void clearDropsOnlyPagedFamilies();
    void algoBatchNumbersFollowEachOther();
};

// ---------------------------------------------------------------------------------------------------------------
// Orders

void tst_BusinessDataCache::orderPrecedence_data()
{
    // Taken together, the rows rank the filled quantity first: more wins and less loses, whatever
    // the statuses. The status decides only when the quantities are equal, and there a final
    // status beats an unfinished one.
    QTest::addColumn<int>("storedStatus");
    QTest::addColumn<double>("storedCum");
    QTest::addColumn<int>("incomingStatus");
    QTest::addColumn<double>("incomingCum");
    QTest::addColumn<bool>("newer");

    QTest::newRow("larger filled quantity wins over a final state") << 8 << 100.0 << 7 << 200.0 << true;
    QTest::newRow("same status, same quantity: not newer") << 2 << 0.0 << 2 << 0.0 << false;
    QTest::newRow("stored unreported gives way") << 0 << 0.0 << 2 << 0.0 << true;
    QTest::newRow("stored pending bidding gives way") << 1 << 0.0 << 4 << 0.0 << true;
    QTest::newRow("incoming unreported loses") << 2 << 0.0 << 0 << 0.0 << false;
    QTest::newRow("stored filled keeps against a smaller partial fill") << 8 << 100.0 << 7 << 50.0 << false;
    QTest::newRow("stored cancelled keeps against new") << 18 << 0.0 << 2 << 0.0 << false;
    QTest::newRow("new then filled with the same quantity") << 2 << 100.0 << 8 << 100.0 << true;
    QTest::newRow("partly filled and partly cancelled is final") << 7 << 10.0 << 17 << 10.0 << true;
    QTest::newRow("rejected wins over pending cancel") << 4 << 0.0 << 14 << 0.0 << true;
    // Statuses 4 and 6 are ranked in one direction only: 6 replaces 4, but 4 arriving after 6 is
    // dropped, as the next row shows.
    QTest::newRow("pending cancel then field cancelling") << 4 << 0.0 << 6 << 0.0 << true;
    QTest::newRow("field cancelling then pending cancel") << 6 << 0.0 << 4 << 0.0 << false;
    // Even the final status 18 gives way here, because 10 filled is more than the stored 0.
    QTest::newRow("cancelled then partial fill with more quantity") << 18 << 0.0 << 7 << 10.0 << true;
}

void tst_BusinessDataCache::orderPrecedence()
{
    QFETCH(int, storedStatus);
    QFETCH(double, storedCum);
    QFETCH(int, incomingStatus);
    QFETCH(double, incomingCum);
    QFETCH(bool, newer);

    BusinessDataCache cache;
    QCOMPARE(cache.addOrder(makeOrder("A", "E1", storedStatus, storedCum), false), 1);
    // The second record has the same account and entrust number, so it competes with the first
    // instead of being added beside it. The stored status and quantity must then both come from
    // the winner.
    QCOMPARE(cache.addOrder(makeOrder("A", "E1", incomingStatus, incomingCum), false), newer ? 1 : 0);

    TSEntrustEntityField stored {};
    QVERIFY(cache.orders(false).record(QStringLiteral("A"), QStringLiteral("E1"), stored));
    QCOMPARE(int(stored.ordStatus), newer ? incomingStatus : storedStatus);
    // The unary plus passes QCOMPARE a temporary value instead of a reference to the field. That
    // matters for fields a reference cannot bind to, such as members of a packed struct.
    QCOMPARE(+stored.cumQty, newer ? incomingCum : storedCum);
}

// A winning order is merged field by field, not copied whole. The stored order is given values
// first, so the checks can tell which fields keep them and which take the new ones.
void tst_BusinessDataCache::orderMergeRules()
{
    BusinessDataCache cache;
    TSEntrustEntityField first = makeOrder("A", "E1", 2);
    first.dealPrice = 10.5;
    first.rejectReasonCode = 77;
    first.orderType = static_cast<TSOrderTypeEnum>(0);
    setText(first.stockAcc, "SH001");
    setText(first.ordRejReason, "old reason");
    cache.addOrder(first, false);

    TSEntrustEntityField next = makeOrder("A", "E1", 7, 100);
    // A deal price or reject code of 0 in the newer order carries no information, so the stored
    // 10.5 and 77 must survive the merge.
    next.dealPrice = 0;
    next.rejectReasonCode = 0;
    next.leftQty = 900;
    next.dealAmount = 1050;
    next.algoTaskNo = 5;
    next.orderType = static_cast<TSOrderTypeEnum>(3);
    setText(next.stockAcc, "SH002");
    setText(next.ordRejReason, "");
    // Status 7 with 100 filled beats status 2 with 0 filled, so this order goes through the merge.
    QCOMPARE(cache.addOrder(next, false), 1);

    TSEntrustEntityField stored {};
    QVERIFY(cache.orders(false).record(QStringLiteral("A"), QStringLiteral("E1"), stored));
    QCOMPARE(+stored.dealPrice, 10.5);
    QCOMPARE(+stored.rejectReasonCode, 77);
    // The stock account keeps its first value even though the newer order brings a different,
    // non-empty one.
    QCOMPARE(text(stored.stockAcc), QStringLiteral("SH001"));
    // The reject text follows the newer order even when that text is empty, unlike the reject
    // code, which was kept.
    QCOMPARE(text(stored.ordRejReason), QString());
    QCOMPARE(+stored.leftQty, 900.0);
    QCOMPARE(+stored.dealAmount, 1050.0);
    QCOMPARE(+stored.algoTaskNo, qint64(5));
    QCOMPARE(int(stored.orderType), 3);

    // An older state is not merged, but a stored order type of 0 still takes the incoming one.
    TSEntrustEntityField typed = makeOrder("A", "E2", 8, 100);
    typed.orderType = static_cast<TSOrderTypeEnum>(0);
    cache.addOrder(typed, false);
    TSEntrustEntityField late = makeOrder("A", "E2", 7, 50);
    late.orderType = static_cast<TSOrderTypeEnum>(2);
    // With 50 filled against 100 this order loses, and the result is 0 although the order type is
    // filled in from it. The return value does not report that change.
    QCOMPARE(cache.addOrder(late, false), 0);
    QVERIFY(cache.orders(false).record(QStringLiteral("A"), QStringLiteral("E2"), stored));
    QCOMPARE(int(stored.ordStatus), 8);
    QCOMPARE(int(stored.orderType), 2);

    // The same order twice changes nothing.
    QCOMPARE(cache.addOrder(late, false), 0);
}

// An order that is not in the newest part of the list must be updated where it stands. E0003 is at
// position 3 of group 0, and the count of 300 shows that the update did not append a second copy.
void tst_BusinessDataCache::orderMergeInClosedGroup()
{
    BusinessDataCache cache;
    for (int i = 0; i < 300; ++i)
        cache.addOrder(makeOrder("A", numberedId("E", i), 2), true);
    TSEntrustEntityField update = makeOrder("A", numberedId("E", 3), 14);
    update.rejectReasonCode = 9;
    QCOMPARE(cache.addOrder(update, true), 1);

    QList<TSEntrustEntityField> group0;
    QVERIFY(cache.orders(true).groupData(QStringLiteral("A"), 0, group0));
    QCOMPARE(int(group0.at(3).ordStatus), 14);
    QCOMPARE(+group0.at(3).rejectReasonCode, 9);
    QCOMPARE(cache.orders(true).count(QStringLiteral("A")), 300);
}

// Being stored and being listed as unfinished are separate decisions. Each row after the first
// changes the source, the flag, the number or the status to show which of them the listing depends
// on.
void tst_BusinessDataCache::unfinishedOrderAdmission_data()
{
    QTest::addColumn<bool>("credit");
    QTest::addColumn<int>("orderSource");
    QTest::addColumn<int>("externFlag");
    QTest::addColumn<QByteArray>("entrustNo");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("listed");

    QTest::newRow("ordinary unfinished order is listed") << false << 1 << 1 << QByteArray("E1") << 2 << true;
    QTest::newRow("ordinary order of source 11 is not") << false << 11 << 1 << QByteArray("E1") << 2 << false;
    QTest::newRow("credit order of source 11 is") << true << 11 << 1 << QByteArray("E1") << 2 << true;
    // A flag of 2 has bit 0 clear and keeps the order out; the 3 in the next row has bit 0 set and
    // lets it in.
    QTest::newRow("flag bit 0 clear is not") << false << 1 << 2 << QByteArray("E1") << 2 << false;
    QTest::newRow("other flag bits do not matter") << false << 1 << 3 << QByteArray("E1") << 7 << true;
    QTest::newRow("empty entrust number is not") << false << 1 << 1 << QByteArray() << 2 << false;
    QTest::newRow("first seen final is never listed") << false << 1 << 1 << QByteArray("E1") << 8 << false;
}

void tst_BusinessDataCache::unfinishedOrderAdmission()
{
    QFETCH(bool, credit);
    QFETCH(int, orderSource);
    QFETCH(int, externFlag);
    QFETCH(QByteArray, entrustNo);
    QFETCH(int, status);
    QFETCH(bool, listed);

    BusinessDataCache cache;
    TSEntrustEntityField order = makeOrder("A", entrustNo, status, 0, externFlag);
    order.orderSource = static_cast<TSOrderSourceEnum>(orderSource);
    // The add returns 1 in every row, also for an empty entrust number: an order that is not
    // listed is still stored.
    QCOMPARE(cache.addOrder(order, credit), 1);

    QList<QString> unfinished;
    cache.unfinishedOrders(QStringLiteral("A"), unfinished);
    QCOMPARE(unfinished.contains(QString::fromUtf8(entrustNo)), listed);
}

void tst_BusinessDataCache::unfinishedOrderLeavesOnFinalState()
{
    BusinessDataCache cache;
    cache.addOrder(makeOrder("A", "E1", 2), false);
    cache.addOrder(makeOrder("A", "E2", 2), false);
    QList<QString> unfinished;
    // The result says that the account is known, not how many orders it has: two are listed and
    // the call returns 1. The unknown account B further down gives 0.
    QCOMPARE(cache.unfinishedOrders(QStringLiteral("A"), unfinished), 1);
    QCOMPARE(unfinished, (QList<QString> { QStringLiteral("E1"), QStringLiteral("E2") }));

    // Status 8 is final, so E1 leaves the list while E2 keeps its place.
    cache.addOrder(makeOrder("A", "E1", 8), false);
    unfinished.clear();
    cache.unfinishedOrders(QStringLiteral("A"), unfinished);
    QCOMPARE(unfinished, (QList<QString> { QStringLiteral("E2") }));

    QList<QString> none;
    QCOMPARE(cache.unfinishedOrders(QStringLiteral("B"), none), 0);
}

void tst_BusinessDataCache::unfinishedOrderPaging_data()
{
    // Page numbers wrap around. 45 orders by 20 make three pages, the last with 5 entries, so page
    // 3 is page 0 again.
    QTest::addColumn<int>("orders");
    QTest::addColumn<uint>("pageNo");
    QTest::addColumn<uint>("pageSize");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("count");

    QTest::newRow("page 0 of 45 by 20") << 45 << 0u << 20u << 1 << 0 << 20;
    QTest::newRow("page 1") << 45 << 1u << 20u << 1 << 20 << 20;
    QTest::newRow("page 2 is the short tail") << 45 << 2u << 20u << 1 << 40 << 5;
    QTest::newRow("page 3 starts over") << 45 << 3u << 20u << 1 << 0 << 20;
    // 4000000001 modulo 3 is 2, which gives the tail starting at 40. The number does not fit a
    // signed int, and multiplying it by 20 would overflow 32 bits, so it has to be reduced to a
    // page index first.
    QTest::newRow("huge page numbers cycle too") << 45 << 4000000001u << 20u << 1 << 40 << 5;
    QTest::newRow("page larger than the list") << 3 << 7u << 20u << 1 << 0 << 3;
    // A page size of 0 must be caught before the number of pages is worked out, since that would
    // divide by zero.
    QTest::newRow("page size 0 gives nothing") << 45 << 0u << 0u << 0 << 0 << 0;
    QTest::newRow("empty list gives nothing") << 0 << 0u << 20u << 0 << 0 << 0;
}

void tst_BusinessDataCache::unfinishedOrderPaging()
{
    QFETCH(int, orders);
    QFETCH(uint, pageNo);
    QFETCH(uint, pageSize);
    QFETCH(int, result);
    QFETCH(int, first);
    QFETCH(int, count);

    BusinessDataCache cache;
    cache.addOrder(makeOrder("A", "X", 8), false); // the account exists with an empty list
    for (int i = 0; i < orders; ++i)
        cache.addOrder(makeOrder("A", numberedId("E", i), 2), false);

    // The page is appended to what the caller already holds. The extra entry makes that visible
    // and shifts the expected ids by one.
    QList<QString> page { QStringLiteral("caller's") };
    QCOMPARE(cache.unfinishedOrdersPage(QStringLiteral("A"), pageNo, pageSize, page), result);
    QCOMPARE(page.size(), 1 + count);
    for (int i = 0; i < count; ++i)
        QCOMPARE(page.at(1 + i), QString::fromLatin1(numberedId("E", first + i)));
}

void tst_BusinessDataCache::unfinishedIndexFollowsLastStoredState()
{
    // Two writers push the states of the same orders in opposite orders; whatever interleaving wins, an order is
    // listed exactly when its stored state is unfinished.
    BusinessDataCache cache;
    constexpr int kOrders = 300;
    const auto writer = [&cache](bool forward) {
        for (int round = 0; round < 4; ++round) {
            for (int i = 0; i < kOrders; ++i) {
                // The second writer starts at 299 and counts down, so the two meet on the same
                // orders from opposite sides.
                const int n = forward ? i : kOrders - 1 - i;
                cache.addOrder(makeOrder("A", numberedId("E", n), 2, 0), false);
                // Odd orders are pushed on to the final status 8 and even ones to 4. From the
                // second round on, the push of status 2 above tries to bring finished orders back.
                cache.addOrder(makeOrder("A", numberedId("E", n), n % 2 ? 8 : 4, 0), false);
            }
        }
    };
    std::thread a(writer, true);
    std::thread b(writer, false);
    QList<QString> seen;
    // Reads pages while both writers are active. The content is not checked, as it depends on
    // timing; the loop puts reads in competition with the writes.
    for (int i = 0; i < 50; ++i) {
        seen.clear();
        cache.unfinishedOrdersPage(QStringLiteral("A"), unsigned(i), 20, seen);
    }
    // Both writers must be done before the comparison. The list and the records are read by two
    // separate calls, and a write between them could make them differ.
    a.join();
    b.join();

    QList<QString> unfinished;
    cache.unfinishedOrders(QStringLiteral("A"), unfinished);
    QList<TSEntrustEntityField> all;
    cache.orders(false).allRecords(QStringLiteral("A"), all);
    QCOMPARE(all.size(), kOrders);
    for (const TSEntrustEntityField &order : all) {
        const QString id = text(order.entrustNo);
        // The expected answer comes from the stored status and not from the order number, so the
        // check holds whichever push was stored last.
        QCOMPARE(unfinished.contains(id), !BusinessDataCache::isFinishStatus(int(order.ordStatus)));
        // An order that is pushed many times must not be entered twice.
        QVERIFY(unfinished.count(id) <= 1);
    }
}

// Two orders share the security code and differ in market, so a look-up that ignored the market
// would return both.
void tst_BusinessDataCache::ordersBySecurityCode()
{
    BusinessDataCache cache;
    TSEntrustEntityField sz = makeOrder("A", "E2", 2);
    sz.marketCode = static_cast<TSMarketCodeEnum>(102);
    cache.addOrder(makeOrder("A", "E1", 2), false);
    cache.addOrder(sz, false);

    QList<TSEntrustEntityField> out;
    QCOMPARE(cache.ordersBySecurityCode(false, QStringLiteral("A"), 101, QStringLiteral("600000"), out), 1);
    QCOMPARE(out.size(), 1);
    QCOMPARE(text(out.first().entrustNo), QStringLiteral("E1"));
    out.clear();
    // The first call asks for a code without orders; the second asks the credit side, which is
    // kept apart from the ordinary orders stored here.
    cache.ordersBySecurityCode(false, QStringLiteral("A"), 101, QStringLiteral("600001"), out);
    cache.ordersBySecurityCode(true, QStringLiteral("A"), 101, QStringLiteral("600000"), out);
    QVERIFY(out.isEmpty());
}

// ---------------------------------------------------------------------------------------------------------------
// Algo tasks

void tst_BusinessDataCache::algoPrecedence_data()
{
    // Algo tasks are ranked differently from orders: the transact time counts as well, and a task
    // may go back from suspended to running.
    QTest::addColumn<int>("storedStatus");
    QTest::addColumn<double>("storedCum");
    QTest::addColumn<qint64>("storedTime");
    QTest::addColumn<int>("incomingStatus");
    QTest::addColumn<double>("incomingCum");
    QTest::addColumn<qint64>("incomingTime");
    QTest::addColumn<QByteArray>("incomingRemark");
    QTest::addColumn<bool>("wins");

    QTest::newRow("running with more filled") << 2 << 10.0 << 5ll << 2 << 20.0 << 5ll << QByteArray() << true;
    QTest::newRow("running, same everything") << 2 << 10.0 << 5ll << 2 << 10.0 << 5ll << QByteArray() << false;
    // While a task is running, a changed remark alone is enough for the incoming state to be
    // taken.
    QTest::newRow("running, only the remark differs")
        << 2 << 10.0 << 5ll << 2 << 10.0 << 5ll << QByteArray("r") << true;
    // Once both states have the same final status nothing updates the task, neither more filled
    // nor a later time.
    QTest::newRow("same final status never updates") << 8 << 10.0 << 5ll << 8 << 20.0 << 9ll << QByteArray() << false;
    QTest::newRow("filled kept against older running")
        << 8 << 100.0 << 9ll << 2 << 50.0 << 5ll << QByteArray() << false;
    // Time 9 beats time 5 although the incoming task has less filled and is not final.
    QTest::newRow("later transact time wins") << 8 << 100.0 << 5ll << 2 << 50.0 << 9ll << QByteArray() << true;
    // A qint64 of -1 has all bits set, so as an unsigned time it is the largest value and later
    // than 5. A signed comparison would take it for older and drop the task.
    QTest::newRow("top-bit time compares unsigned")
        << 4 << 0.0 << 5ll << 2 << 0.0 << qint64(-1) << QByteArray() << true;
    // Statuses 19 and 20 change places with 2 in both directions at the same time and quantity,
    // because a paused task can be resumed.
    QTest::newRow("running to suspended") << 2 << 0.0 << 5ll << 19 << 0.0 << 5ll << QByteArray() << true;
    QTest::newRow("suspended to running") << 19 << 0.0 << 5ll << 2 << 0.0 << 5ll << QByteArray() << true;
    QTest::newRow("running to suspended with child orders")
        << 2 << 0.0 << 5ll << 20 << 0.0 << 5ll << QByteArray() << true;
    QTest::newRow("suspended with child orders to running")
        << 20 << 0.0 << 5ll << 2 << 0.0 << 5ll << QByteArray() << true;
    QTest::newRow("cancelled wins") << 2 << 0.0 << 5ll << 18 << 0.0 << 5ll << QByteArray() << true;
    QTest::newRow("stored pending bidding gives way to running")
        << 1 << 0.0 << 5ll << 2 << 0.0 << 5ll << QByteArray() << true;
    QTest::newRow("invalid never beats pending bidding") << 1 << 0.0 << 5ll << 0 << 0.0 << 5ll << QByteArray() << false;
    QTest::newRow("pending cancel after running") << 2 << 0.0 << 5ll << 4 << 0.0 << 5ll << QByteArray() << true;
    QTest::newRow("running does not undo pending cancel")
        << 4 << 0.0 << 5ll << 2 << 0.0 << 5ll << QByteArray() << false;
    // A stored 4 refuses a return to 2 but lets 20 through, so the ranking between these statuses
    // is not the same for all of them.
    QTest::newRow("suspended with child orders after pending cancel")
        << 4 << 0.0 << 5ll << 20 << 0.0 << 5ll << QByteArray() << true;
}

void tst_BusinessDataCache::algoPrecedence()
{
    QFETCH(int, storedStatus);
    QFETCH(double, storedCum);
    QFETCH(qint64, storedTime);
    QFETCH(int, incomingStatus);
    QFETCH(double, incomingCum);
    QFETCH(qint64, incomingTime);
    QFETCH(QByteArray, incomingRemark);
    QFETCH(bool, wins);

    BusinessDataCache cache;
    QCOMPARE(cache.addAlgoTask(makeAlgoTask("A", 7, storedStatus, storedCum, storedTime)), 1);
    TSAlgoTaskEntityField incoming = makeAlgoTask("A", 7, incomingStatus, incomingCum, incomingTime);
    setText(incoming.remark, incomingRemark);
    QCOMPARE(cache.addAlgoTask(incoming), wins ? 1 : 0);

    TSAlgoTaskEntityField stored {};
    // The task number is an int in the record, but the look-up key is its decimal text.
    QVERIFY(cache.algoTasks().record(QStringLiteral("A"), QStringLiteral("7"), stored));
    QCOMPARE(int(stored.taskStatus), wins ? incomingStatus : storedStatus);
}

// The second task wins because 20 is more than 10, and its empty texts must not erase the stored
// times.
void tst_BusinessDataCache::algoMergeKeepsEmptyTexts()
{
    BusinessDataCache cache;
    TSAlgoTaskEntityField first = makeAlgoTask("A", 7, 2, 10);
    setText(first.entrustTime, "09:30:00");
    setText(first.instanceStopTime, "15:00:00");
    setText(first.strategyName, "TWAP");
    cache.addAlgoTask(first);

    TSAlgoTaskEntityField next = makeAlgoTask("A", 7, 2, 20);
    next.avgPrice = 9.5;
    // The strategy name behaves differently from an empty text: the new name is not empty, and the
    // stored "TWAP" is still kept.
    setText(next.strategyName, "VWAP");
    QCOMPARE(cache.addAlgoTask(next), 1);

    TSAlgoTaskEntityField stored {};
    QVERIFY(cache.algoTasks().record(QStringLiteral("A"), QStringLiteral("7"), stored));
    QCOMPARE(text(stored.entrustTime), QStringLiteral("09:30:00"));
    QCOMPARE(text(stored.instanceStopTime), QStringLiteral("15:00:00"));
    QCOMPARE(text(stored.strategyName), QStringLiteral("TWAP"));
    QCOMPARE(+stored.cumQty, 20.0);
    QCOMPARE(+stored.avgPrice, 9.5);
    QCOMPARE(cache.algoTaskCountByName(QStringLiteral("A"), QStringLiteral("TWAP")), 1);
    // The name is matched with its case, so "twap" finds nothing.
    QCOMPARE(cache.algoTaskCountByName(QStringLiteral("A"), QStringLiteral("twap")), 0);
}

void tst_BusinessDataCache::unfinishedAlgoTasks()
{
    BusinessDataCache cache;
    cache.addAlgoTask(makeAlgoTask("A", 1, 2));
    cache.addAlgoTask(makeAlgoTask("A", 2, 20));
    cache.addAlgoTask(makeAlgoTask("A", 0, 2)); // task number 0 is stored but never listed
    cache.addAlgoTask(makeAlgoTask("A", 3, 19));
    QList<int> out;
    // As with orders, the result of 1 means that the account is known. Three tasks are listed.
    QCOMPARE(cache.unfinishedAlgoTasks(QStringLiteral("A"), out), 1);
    // Paused (19) or paused with its child orders cancelled (20), a task may still be resumed.
    QCOMPARE(out, (QList<int> { 1, 2, 3 }));

    cache.addAlgoTask(makeAlgoTask("A", 1, 8));
    out.clear();
    cache.unfinishedAlgoTasks(QStringLiteral("A"), out);
    QCOMPARE(out, (QList<int> { 2, 3 }));
    // Finishing a task takes it off the list but not out of the store: task 1 and the unlisted
    // task 0 are both among the 4.
    QCOMPARE(cache.algoTasks().count(QStringLiteral("A")), 4);
    QCOMPARE(cache.unfinishedAlgoTasks(QStringLiteral("B"), out), 0);
}

// ---------------------------------------------------------------------------------------------------------------
// Executions

void tst_BusinessDataCache::dealDeduplicationAndTotals()
{
    BusinessDataCache cache;
    TSEntrustAmountByDealField totals {};
    // The -1 is a marker: a look-up that finds nothing must return false and leave the caller's
    // struct as it was.
    totals.totalDealQty = -1;
    QVERIFY(!cache.entrustAmountByDeal(QStringLiteral("A"), QStringLiteral("E1"), totals));
    QCOMPARE(+totals.totalDealQty, -1.0);

    QCOMPARE(cache.addDeal(makeDeal("A", "D1", "E1", 10.00, 100, 1000), false), 1);
    QCOMPARE(cache.addDeal(makeDeal("A", "D2", "E1", 10.40, 300, 3120), false), 1);
    // The same execution again, as a query reply repeats a push: replaced, not counted.
    TSExecutionEntityField again = makeDeal("A", "D2", "E1", 10.40, 300, 3120);
    setText(again.stockAcc, "SH001");
    QCOMPARE(cache.addDeal(again, false), 0);
    // Another account with the same order number keeps its own totals.
    QCOMPARE(cache.addDeal(makeDeal("B", "D1", "E1", 5.00, 10, 50), true), 1);

    QVERIFY(cache.entrustAmountByDeal(QStringLiteral("A"), QStringLiteral("E1"), totals));
    // 100 at 10.00 and 300 at 10.40 give 400 for 4120, an average of 10.30. Counting the repeated
    // D2 again would have given 700.
    QCOMPARE(+totals.totalDealQty, 400.0);
    QVERIFY(qAbs(totals.avgDealPrice - 10.30) < 1e-9);
    QCOMPARE(+totals.totalDealAmount, 4120.0);
    QVERIFY(cache.entrustAmountByDeal(QStringLiteral("B"), QStringLiteral("E1"), totals));
    QCOMPARE(+totals.totalDealQty, 10.0);

    TSExecutionEntityField stored {};
    QVERIFY(cache.deals(false).record(QStringLiteral("A"), QStringLiteral("D2"), stored));
    // The repeated deal was not counted, but its content replaced the stored one, so the stock
    // account is now filled in.
    QCOMPARE(text(stored.stockAcc), QStringLiteral("SH001"));
    QCOMPARE(cache.deals(false).count(QStringLiteral("A")), 2);
}

void tst_BusinessDataCache::averagePrice_data()
{
    QTest::addColumn<double>("firstQty");
    QTest::addColumn<double>("firstPrice");
    QTest::addColumn<double>("secondQty");
    QTest::addColumn<double>("secondPrice");
    QTest::addColumn<double>("average");

    // With a total quantity of 0 the weighted average would be 0 divided by 0, so the previous
    // price has to be kept instead; for a first deal that is 0.
    QTest::newRow("both quantities 0 keep the old price") << 0.0 << 0.0 << 0.0 << 12.0 << 0.0;
    QTest::newRow("a 0-quantity execution after a fill keeps it") << 100.0 << 10.0 << 0.0 << 99.0 << 10.0;
    // The price of 99 carries no weight: 0 times 99 plus 100 times 10, divided by 100, is 10.
    QTest::newRow("a fill after a 0-quantity execution") << 0.0 << 99.0 << 100.0 << 10.0 << 10.0;
}

void tst_BusinessDataCache::averagePrice()
{
    QFETCH(double, firstQty);
    QFETCH(double, firstPrice);
    QFETCH(double, secondQty);
    QFETCH(double, secondPrice);
    QFETCH(double, average);

    BusinessDataCache cache;
    cache.addDeal(makeDeal("A", "D1", "E1", firstPrice, firstQty, firstPrice * firstQty), false);
    cache.addDeal(makeDeal("A", "D2", "E1", secondPrice, secondQty, secondPrice * secondQty), false);
    TSEntrustAmountByDealField totals {};
    QVERIFY(cache.entrustAmountByDeal(QStringLiteral("A"), QStringLiteral("E1"), totals));
    QVERIFY2(!std::isnan(totals.avgDealPrice), "average must never become NaN");
    QCOMPARE(+totals.avgDealPrice, average);
    QCOMPARE(+totals.totalDealQty, firstQty + secondQty);
}

// ---------------------------------------------------------------------------------------------------------------
// Funds

void tst_BusinessDataCache::fundTimestampGate_data()
{
    QTest::addColumn<QList<quint64>>("stamps");
    QTest::addColumn<QList<bool>>("accepted");

    // An equal stamp passes, an older one does not. The refused 99 must leave the gate at 100, so
    // that a further 100 is still accepted.
    QTest::newRow("first, equal, older, previous again")
        << QList<quint64> { 100, 100, 99, 100 } << QList<bool> { true, true, false, true };
    QTest::newRow("newer replaces") << QList<quint64> { 100, 200, 150 } << QList<bool> { true, true, false };
    // Read as a signed number the first stamp would be negative, and the 5 after it would wrongly
    // count as newer.
    QTest::newRow("top bit set is a large number")
        << QList<quint64> { 0x8000000000000000ull, 5 } << QList<bool> { true, false };
}

void tst_BusinessDataCache::fundTimestampGate()
{
    QFETCH(QList<quint64>, stamps);
    QFETCH(QList<bool>, accepted);

    BusinessDataCache cache;
    for (int i = 0; i < stamps.size(); ++i)
        QCOMPARE(cache.updateFundTimestamp(kAccount, 0, stamps.at(i)), accepted.at(i));
    // Another system type of the same account has its own gate.
    QVERIFY(cache.updateFundTimestamp(kAccount, 1, 1));
}

// Balance, push, valuation and asset updates write different fields of one fund record. Each step
// changes its own fields and then checks that those written by the earlier steps are still there.
void tst_BusinessDataCache::fundGroupsDoNotOverwriteEachOther()
{
    BusinessDataCache cache;
    VexKalFund balance = makeFund("A");
    setText(balance.tradeAccount, "T");
    balance.fundBalance = 1000;
    // The push below brings 99 for this quota, so finding 7 afterwards proves that the push did
    // not touch it.
    balance.shwithdrawQuota = 7;
    QCOMPARE(cache.updateFundBalance(balance, nullptr), 1);

    // The valuation read the record before a newer balance arrived; its write must keep that balance.
    VexKalFund newer = makeFund("A");
    newer.fundBalance = 2000;
    newer.shwithdrawQuota = 99;
    QCOMPARE(cache.updateFundBalanceFromPush(newer, nullptr), 1);
    VexKalFund stored {};
    // The three values add up to a market value of 600, and with the newer balance of 2000 the
    // total assets are 2600. With the older balance they would have been 1600. The last argument
    // receives the record as it is after the update.
    QCOMPARE(cache.updateFundMarketValues(QStringLiteral("A"), 0, 300, 200, 100, true, &stored), 1);
    QCOMPARE(stored.fundBalance, 2000.0);
    QCOMPARE(stored.shwithdrawQuota, 7.0); // pushes leave the per-exchange quotas alone
    QCOMPARE(stored.MarketValue, 600.0);
    QCOMPARE(stored.TotalAssets, 2600.0);
    QCOMPARE(stored.StockMarketValue, 300.0);

    VexKalFund assets = makeFund("A");
    assets.MarketValue = 1;
    assets.TotalAssets = 2;
    assets.CashAssets = 3;
    // The false forbids creating a missing record, but account A already has one, so the update is
    // accepted.
    QCOMPARE(cache.updateFundAssets(assets, false, nullptr), 1);
    QCOMPARE(cache.fund(QStringLiteral("A"), 0, stored), 1);
    QCOMPARE(stored.fundBalance, 2000.0);
    QCOMPARE(stored.StockMarketValue, 300.0);
    QCOMPARE(stored.CashAssets, 3.0);
    QCOMPARE(text(stored.tradeAccount), QStringLiteral("T"));

    // Pushes and valuations never create a record; an asset reply may.
    QCOMPARE(cache.updateFundBalanceFromPush(makeFund("B"), nullptr), 0);
    QCOMPARE(cache.updateFundMarketValues(QStringLiteral("B"), 0, 1, 1, 1, false, nullptr), 0);
    // For the missing account B the same false gives 0 and stores nothing; the call with true
    // creates the record.
    QCOMPARE(cache.updateFundAssets(makeFund("B"), false, nullptr), 0);
    QCOMPARE(cache.fund(QStringLiteral("B"), 0, stored), 0);
    QCOMPARE(cache.updateFundAssets(makeFund("B"), true, nullptr), 1);
    QCOMPARE(cache.fund(QStringLiteral("B"), 0, stored), 1);
    // The system type is part of the key, so account B under type 1 is not found.
    QCOMPARE(cache.fund(QStringLiteral("B"), 1, stored), 0);

    // The whole-record store stays available and replaces everything.
    cache.addFund(makeFund("A"));
    QCOMPARE(cache.fund(QStringLiteral("A"), 0, stored), 1);
    QCOMPARE(stored.fundBalance, 0.0);
    QList<VexKalFund> all;
    // The result tells that there are funds, and the list holds the two records: A and B, each
    // with system type 0.
    QCOMPARE(cache.funds(all), 1);
    QCOMPARE(all.size(), 2);
}

void tst_BusinessDataCache::creditFundChangeTest_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<double>("delta");
    QTest::addColumn<int>("changed");

    QTest::newRow("identical record") << QString() << 0.0 << 0;
    // Amounts are compared with a tolerance: a difference of 0.00005 counts as equal and 0.0002 as
    // a change.
    QTest::newRow("available by 0.00005") << QStringLiteral("Available") << 0.00005 << 0;
    QTest::newRow("available by 0.0002") << QStringLiteral("Available") << 0.0002 << 1;
    QTest::newRow("guarantee rate, the last amount") << QStringLiteral("GuaranteeRate") << 1.0 << 1;
    // This amount is left out of the comparison, so the add returns 0 even for a difference of 50.
    QTest::newRow("credit total value alone is not a change") << QStringLiteral("CreditTotalValue") << 50.0 << 0;
}

void tst_BusinessDataCache::creditFundChangeTest()
{
    QFETCH(QString, field);
    QFETCH(double, delta);
    QFETCH(int, changed);

    BusinessDataCache cache;
    TSCreditBalanceInfoField info {};
    setText(info.fundAccount, "C");
    info.Available = 100;
    info.GuaranteeRate = 1.5;
    QCOMPARE(cache.addCreditFund(info), 1);

    // An empty field name matches none of the branches, so the first row adds the identical record
    // again.
    if (field == QLatin1String("Available"))
        info.Available += delta;
    else if (field == QLatin1String("GuaranteeRate"))
        info.GuaranteeRate += delta;
    else if (field == QLatin1String("CreditTotalValue"))
        info.CreditTotalValue += delta;
    QCOMPARE(cache.addCreditFund(info), changed);

    TSCreditBalanceInfoField stored {};
    QCOMPARE(cache.creditFund(QStringLiteral("C"), stored), 1);
    QCOMPARE(+stored.CreditTotalValue, +info.CreditTotalValue); // stored even when not a change
}

// ---------------------------------------------------------------------------------------------------------------
// Credit lists, new shares and reference lists

void tst_BusinessDataCache::contractsAndMarginLists()
{
    BusinessDataCache cache;
    for (int i = 0; i < 257; ++i) {
        TSContractInfoField contract {};
        setText(contract.openingSerialNum, numberedId("C", i));
        contract.creditIdentification = static_cast<TSCreditIdentificationEnum>(2);
        QCOMPARE(cache.addContract(true, QStringLiteral("A"), contract), 1);
    }
    // The first 256 contracts fill one group, and the 257th opens the second.
    QCOMPARE(cache.contracts(true).groupCount(QStringLiteral("A")), 2);
    const QStringList ids = cache.contracts(true).ids(QStringLiteral("A"));
    // Ids come out newest group first and in insertion order within a group, so number 256 stands
    // ahead of number 0.
    QCOMPARE(ids.first(), QString::fromLatin1(numberedId("C", 256)));
    QCOMPARE(ids.at(1), QString::fromLatin1(numberedId("C", 0)));
    // Which list a contract belongs to is set by the bool argument, and the two lists are kept
    // apart.
    QCOMPARE(cache.contracts(false).count(QStringLiteral("A")), 0);

    for (int i = 0; i < 300; ++i) {
        TSMarginSecuritiesLendingMinLimitInfoField limit {};
        setText(limit.securityCode, numberedId("", i));
        limit.marketCode = static_cast<TSMarketCodeEnum>(101);
        cache.addMarginLimitAmount(QStringLiteral("A"), limit);
    }
    // Margin limits are not split at 256: all 300 stay in a single group.
    QCOMPARE(cache.marginLimits().groupCount(QStringLiteral("A")), 1);
    QCOMPARE(cache.marginLimits().count(QStringLiteral("A")), 300);
    cache.marginLimits().clearOpenGroup(QStringLiteral("A"));
    // That single group is still open, so clearing the open group removes all 300 entries while
    // the account stays known.
    QCOMPARE(cache.marginLimits().count(QStringLiteral("A")), 0);
    QVERIFY(cache.marginLimits().hasAccount(QStringLiteral("A")));

    // Cash positions key by the account argument, not by the record's own account.
    cache.addCreditCashPosition(QStringLiteral("A"), makeShare("other", "600000"));
    TSShareEntityField share {};
    // Shares are looked up by security code and market number joined with a dot.
    QVERIFY(cache.creditCashPositions().record(QStringLiteral("A"), QStringLiteral("600000.101"), share));
    QCOMPARE(cache.creditCashPositions().count(QStringLiteral("other")), 0);
}

void tst_BusinessDataCache::newShares()
{
    BusinessDataCache cache;
    TSNewSharesInfoField stock {};
    stock.marketCode = static_cast<TSMarketCodeEnum>(101);
    stock.securityType = static_cast<TSSecurityTypeEnum>(2);
    setText(stock.securityCode, "732001");
    setText(stock.securityName, "first name");
    stock.Price = 10;
    // Copied from the stock and then given its own market, type and code, so each look-up below
    // can match one of the two but not the other.
    TSNewSharesInfoField bond = stock;
    bond.marketCode = static_cast<TSMarketCodeEnum>(102);
    bond.securityType = static_cast<TSSecurityTypeEnum>(4);
    setText(bond.securityCode, "370001");
    cache.updateNewSharesInfo(QStringLiteral("A"), stock);
    cache.updateNewSharesInfo(QStringLiteral("A"), bond);

    TSNewSharesInfoField again = stock;
    again.Price = 12;
    setText(again.securityName, "second name");
    cache.updateNewSharesInfo(QStringLiteral("A"), again);

    QList<TSNewSharesInfoField> out;
    QCOMPARE(cache.newSharesInfoBySecurityType(QStringLiteral("A"), 2, out), 1);
    QCOMPARE(out.size(), 1);
    QCOMPARE(+out.first().Price, 12.0);
    // A repeated new share updates the stored entry: the price moves to 12, but the first name
    // stays.
    QCOMPARE(text(out.first().securityName), QStringLiteral("first name"));

    // The market look-up selects by market, not by security type.
    out.clear();
    QCOMPARE(cache.newSharesInfoByMarket(QStringLiteral("A"), 102, out), 1);
    QCOMPARE(out.size(), 1);
    QCOMPARE(text(out.first().securityCode), QStringLiteral("370001"));
    out.clear();
    // 2 is the security type of the stock and not the market of either record, so a look-up that
    // filtered by type would wrongly return the stock.
    cache.newSharesInfoByMarket(QStringLiteral("A"), 2, out);
    QVERIFY(out.isEmpty());
    QCOMPARE(cache.newSharesInfoByMarket(QStringLiteral("B"), 101, out), 0);

    TSNewSharesInfoField one {};
    QCOMPARE(cache.newShareInfo(QStringLiteral("A"), 101, QStringLiteral("732001"), one), 1);
    // The code exists in market 101 only; code and market must both match.
    QCOMPARE(cache.newShareInfo(QStringLiteral("A"), 102, QStringLiteral("732001"), one), 0);

    TSNewSharesMatchingNoInfoField number {};
    cache.addNewSharesMatchingNo(QStringLiteral("A"), number);
    // Matching numbers are not checked for duplicates, so adding the same record twice gives two
    // entries.
    cache.addNewSharesMatchingNo(QStringLiteral("A"), number);
    QList<TSNewSharesMatchingNoInfoField> numbers;
    QCOMPARE(cache.newSharesMatchingNo(QStringLiteral("A"), numbers), 1);
    QCOMPARE(numbers.size(), 2);
    cache.clearNewSharesMatchingNo();
    numbers.clear();
    cache.newSharesMatchingNo(QStringLiteral("A"), numbers);
    QVERIFY(numbers.isEmpty());
}

void tst_BusinessDataCache::referenceLists()
{
    BusinessDataCache cache;

    QList<QCIssue> issues;
    // Before a list has been added the result is 0.
    QCOMPARE(cache.issueConstants(issues), 0);
    QCIssue first {};
    setText(first.SecurityID, "600000");
    setText(first.SecurityIDSource, "101");
    setText(first.Symbol, "first");
    QCIssue second = first;
    setText(second.Symbol, "second");
    // Both records have the same security id and source. The first one is kept for the look-up,
    // and the later duplicate does not replace it.
    QCOMPARE(cache.addIssueConstants({ first, second }), 1);
    QCIssue found {};
    // The key is made of the security id and its source, not of the Symbol field.
    QCOMPARE(cache.issueConstantBySymbol(QStringLiteral("600000.101"), found), 1);
    QCOMPARE(text(found.Symbol), QStringLiteral("first"));
    QCOMPARE(cache.issueConstants(issues), 1);

    QCOMPARE(cache.etfBuyAndSellCode(QStringLiteral("510050")), QString());
    cache.addEtfSecurityInfo(QStringLiteral("510051"), QStringLiteral("510050"));
    // The first pairing of a code stands, and this second one for the same code is ignored.
    cache.addEtfSecurityInfo(QStringLiteral("510051"), QStringLiteral("999999"));
    QCOMPARE(cache.etfBuyAndSellCode(QStringLiteral("510051")), QStringLiteral("510050"));
    // The look-up accepts either code of the pair: 510050 finds itself once the pair is known,
    // after giving an empty string before.
    QCOMPARE(cache.etfBuyAndSellCode(QStringLiteral("510050")), QStringLiteral("510050"));
    QCOMPARE(cache.etfPurchaseAndRedemptionCode(QStringLiteral("510050")), QStringLiteral("510051"));

    TSFundAccRelationField relation {};
    setText(relation.FundAccount, "A");
    setText(relation.StockAccount, "S1");
    setText(relation.RelativeFundAccount, "R1");
    TSFundAccRelationField changed = relation;
    setText(changed.RelativeFundAccount, "R2");
    cache.addFundAccRelation({ relation });
    // Same fund and stock account as before, so the relation is replaced and R2 takes the place of
    // R1.
    cache.addFundAccRelation({ changed });
    // Filled with two entries beforehand to show that this look-up replaces the caller's list,
    // where the order paging appends to it.
    QList<TSFundAccRelationField> relations { relation, relation };
    cache.fundAccRelations(QStringLiteral("A"), relations);
    QCOMPARE(relations.size(), 1);
    QCOMPARE(text(relations.first().RelativeFundAccount), QStringLiteral("R2"));
    cache.fundAccRelations(QStringLiteral("a"), relations);
    // Accounts are matched with their case, and a look-up that finds nothing still empties the
    // list.
    QVERIFY(relations.isEmpty());

    TSAlgoStrategyTypeField twap {};
    setText(twap.Code, "TWAP");
    TSAlgoStrategyTypeField vwap {};
    setText(vwap.Code, "VWAP");
    cache.addAlgoInfo({ vwap, twap, twap });
    // An empty list is ignored, so the three entries added before remain.
    cache.addAlgoInfo({});
    QList<TSAlgoStrategyTypeField> infos;
    cache.algoInfos(infos, false);
    // With false the entries come without duplicates and sorted by code, so TWAP is first although
    // VWAP was added first. With true all three are returned.
    QCOMPARE(infos.size(), 2);
    QCOMPARE(text(infos.first().Code), QStringLiteral("TWAP"));
    infos.clear();
    cache.algoInfos(infos, true);
    QCOMPARE(infos.size(), 3);
    cache.addAlgoInfo({ vwap });
    // A non-empty list replaces the previous one as a whole, so TWAP can no longer be found.
    QCOMPARE(cache.algoInfoByName(QStringLiteral("TWAP"), twap), 0);

    TSQueryStrategyApiConfigReplyField config {};
    config.RetCode = 5;
    QCOMPARE(cache.strategyApiConfig(config), 0);
    // With no configuration stored the call returns 0 and also resets the caller's struct, so the
    // 5 set above is gone.
    QCOMPARE(+config.RetCode, 0);
    config.isExists = true;
    cache.addStrategyApiConfig(config);
    QCOMPARE(cache.strategyApiConfig(config), 1);
}

void tst_BusinessDataCache::clearDropsOnlyPagedFamilies()
{
    BusinessDataCache cache;
    cache.addOrder(makeOrder("A", "E1", 2), false);
    cache.addDeal(makeDeal("A", "D1", "E1", 1, 1, 1), false);
    cache.addShare(makeShare("A", "600000"));
    cache.addAlgoTask(makeAlgoTask("A", 1, 2));
    cache.addFund(makeFund("A"));
    cache.clearPagedFamilies();

    // The accounts themselves are dropped here, not just their records, unlike clearing an open
    // group.
    QCOMPARE(cache.orders(false).accountCount(), 0);
    QCOMPARE(cache.deals(false).accountCount(), 0);
    QCOMPARE(cache.shares().accountCount(), 0);
    QCOMPARE(cache.algoTasks().accountCount(), 0);
    VexKalFund fund {};
    QCOMPARE(cache.fund(QStringLiteral("A"), 0, fund), 1);
    QList<QString> unfinished;
    // The unfinished list and the deal totals are kept outside the paged families, so clearing
    // those leaves both in place.
    QCOMPARE(cache.unfinishedOrders(QStringLiteral("A"), unfinished), 1);
    TSEntrustAmountByDealField totals {};
    QVERIFY(cache.entrustAmountByDeal(QStringLiteral("A"), QStringLiteral("E1"), totals));
}

void tst_BusinessDataCache::algoBatchNumbersFollowEachOther()
{
    const QDateTime now = QDateTime::currentDateTime();
    // Read before the cache is made, so the first batch number, which starts from the time of day,
    // must be larger than this value.
    const quint64 secondsSinceMidnight = quint64(QTime(0, 0).secsTo(now.time()));
    BusinessDataCache cache;
    const quint64 first = cache.nextAlgoBatchNo();
    QCOMPARE(cache.nextAlgoBatchNo(), first + 1);
    // The second condition accepts any result when the clock was read after 86000 seconds, about
    // 23:53:20. Midnight may then fall between the two reads and restart the count of seconds.
    QVERIFY(first > secondsSinceMidnight || secondsSinceMidnight > 86000); // a day change between the two reads
}

// Builds a main function with a core application and no GUI. The moc include after it is needed
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_BusinessDataCache)
#include "tst_businessdatacache.moc"
