#include "QuoteRecords.h"

#include <QtTest>

#include <utility>

// Quote records own their level and order-detail arrays; the sanitizers catch every leak, double free or
// shared array in these tests.
class tst_QuoteRecords : public QObject
{
    Q_OBJECT

private slots:
    void copyIsDeepAndIndependent();
    void assignmentReleasesTheOldLevels();
    void selfAssignmentKeepsTheLevels();
    void moveLeavesTheSourceEmpty();
    void resize_data();
    void resize();
    void countWithoutArrayReadsAsEmpty();
    void memberOffsets_data();
    void memberOffsets();
};

namespace {

// Members of packed records may be misaligned: compare copies, never bind references to them.
template <typename T>
T value(T member)
{
    return member;
}

// A stock snapshot with `levels` bid levels, each with `details` queued quantities.
SSnapshotRecord snapshot(int levels, int details, double base)
{
    SSnapshotRecord r{};
    RecordText::fill(r.header.SecurityID, "600000");
    r.header.SecurityIDSource = 101;
    r.stock.LastPx = base;
    r.stock.BuyEntry.reset(levels);
    for (SBuyEntry &level : r.stock.BuyEntry) {
        level.Price = base;
        level.OrderQty = 12;
        level.Buy1OrderDetail.reset(details);
        for (double &q : level.Buy1OrderDetail)
            q = base;
    }
    r.stock.SellEntry.reset(1);
    r.stock.SellEntry[0].Sell1OrderDetail.reset(1);
    r.stock.SellEntry[0].Sell1OrderDetail[0] = base;
    r.header.SecuritySwitch.reset(2);
    r.header.SecuritySwitch[1].Value = true;
    r.header.SecuritySwitch[1].Key = 7;
    return r;
}

} // namespace

void tst_QuoteRecords::copyIsDeepAndIndependent()
{
    auto original = std::make_unique<SSnapshotRecord>(snapshot(10, 3, 10.5));
    SSnapshotRecord copy = *original;

    QCOMPARE(copy.stock.BuyEntry.size(), 10);
    QVERIFY(copy.stock.BuyEntry.items != original->stock.BuyEntry.items);
    QVERIFY(copy.stock.BuyEntry[4].Buy1OrderDetail.items != original->stock.BuyEntry[4].Buy1OrderDetail.items);
    QVERIFY(copy.header.SecuritySwitch.items != original->header.SecuritySwitch.items);

    copy.stock.BuyEntry[4].Buy1OrderDetail[2] = 99;
    QCOMPARE(original->stock.BuyEntry[4].Buy1OrderDetail[2], 10.5);

    original.reset(); // the copy must not depend on anything the original held
    QCOMPARE(copy.stock.BuyEntry[9].Buy1OrderDetail[2], 10.5);
    QCOMPARE(copy.stock.SellEntry[0].Sell1OrderDetail[0], 10.5);
    QCOMPARE(value(copy.header.SecuritySwitch[1].Key), 7);
    QCOMPARE(value(copy.header.SecuritySwitch[1].Value), true);
    QCOMPARE(QByteArray(copy.header.SecurityID), QByteArray("600000"));
}

void tst_QuoteRecords::assignmentReleasesTheOldLevels()
{
    SSnapshotRecord target = snapshot(10, 4, 1.0);
    target = snapshot(5, 1, 2.0);
    QCOMPARE(target.stock.BuyEntry.size(), 5);
    QCOMPARE(target.stock.BuyEntry[4].Buy1OrderDetail.size(), 1);
    QCOMPARE(value(target.stock.BuyEntry[4].Price), 2.0);

    const SSnapshotRecord empty{};
    target = empty;
    QCOMPARE(target.stock.BuyEntry.size(), 0);
    QVERIFY(target.stock.BuyEntry.items == nullptr);
}

void tst_QuoteRecords::selfAssignmentKeepsTheLevels()
{
    SSnapshotRecord r = snapshot(3, 2, 4.0);
    SSnapshotRecord &alias = r;
    r = alias;
    QCOMPARE(r.stock.BuyEntry.size(), 3);
    QCOMPARE(r.stock.BuyEntry[2].Buy1OrderDetail[1], 4.0);
}

void tst_QuoteRecords::moveLeavesTheSourceEmpty()
{
    SSnapshotRecord source = snapshot(3, 2, 4.0);
    SBuyEntry *levels = source.stock.BuyEntry.items;
    SSnapshotRecord target = std::move(source);
    QCOMPARE(value(target.stock.BuyEntry.items), levels);
    QCOMPARE(source.stock.BuyEntry.size(), 0);
    QVERIFY(source.stock.BuyEntry.items == nullptr);
}

void tst_QuoteRecords::resize_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("expected");
    QTest::newRow("ten levels") << 10 << 10;
    QTest::newRow("zero gives no array") << 0 << 0;
    QTest::newRow("a negative count gives no array") << -5 << 0;
}

void tst_QuoteRecords::resize()
{
    QFETCH(int, count);
    QFETCH(int, expected);
    StructArray<SSellEntry> levels(4);
    levels.reset(count);
    QCOMPARE(levels.size(), expected);
    QCOMPARE(value(levels.count), expected);
    QCOMPARE(levels.items == nullptr, expected == 0);
    for (const SSellEntry &level : levels) {
        QCOMPARE(value(level.Price), 0.0);
        QCOMPARE(level.Sell1OrderDetail.size(), 0);
    }
}

void tst_QuoteRecords::countWithoutArrayReadsAsEmpty()
{
    // A count set by hand without an array is not trusted: reading and copying see no elements.
    StructArray<double> broken;
    broken.count = 1000;
    QCOMPARE(broken.size(), 0);
    QVERIFY(broken.begin() == broken.end());
    const StructArray<double> copy = broken;
    QCOMPARE(value(copy.count), 0);
    QVERIFY(copy.items == nullptr);
}

#define ROW(name, record, member, expected)                                                                  \
    QTest::newRow(name) << int(offsetof(record, member)) << int(expected)

void tst_QuoteRecords::memberOffsets_data()
{
    QTest::addColumn<int>("actual");
    QTest::addColumn<int>("expected");
    ROW("issue: SecurityID is the first field", QCIssue, SecurityID, 0);
    ROW("issue: market text is the second field", QCIssue, SecurityIDSource, 64);
    ROW("issue: Symbol is the third field", QCIssue, Symbol, 128);
    ROW("switch: Key directly after the 1-byte Value", SecuritySwitchEntry, Key, 1);
    ROW("bid level: order details come first", SBuyEntry, Buy1OrderDetail, 0);
    ROW("offer level: order details after NumberOfOrders", SSellEntry, Sell1OrderDetail, 28);
    ROW("stock: bid levels after NumBidOrders", SStockRecord, BuyEntry, 132);
    ROW("tick: header after RecordType", SOnebyoneRecord, header, 4);
    ROW("snapshot: stock part after the header", SSnapshotRecord, stock, int(sizeof(SMDRecordHeader)));
}

void tst_QuoteRecords::memberOffsets()
{
    QFETCH(int, actual);
    QFETCH(int, expected);
    QCOMPARE(actual, expected);
}

QTEST_GUILESS_MAIN(tst_QuoteRecords)
#include "tst_QuoteRecords.moc"
