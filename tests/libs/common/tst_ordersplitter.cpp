// The allocation of one order over several accounts: the cases of the margin desk's rules, faults of the
// floating-point form, weights at the ends of their range, and a property check over random orders.

#include <OrderSplitter.h>

#include <QRandomGenerator>
#include <QTest>

#include <limits>

using namespace vexsplit;

// Lets the vector travel through QVariant, which the data columns and QFETCH rely on.
Q_DECLARE_METATYPE(std::vector<qint64>)

namespace {

// One split order in short form. The defaults describe an even split of an ordinary code at a
// valid price, so each data row sets only what it is about.
struct Case
{
    QString securityId = QStringLiteral("600000.101");
    int securityType = 2;
    int market = 101;
    double price = 10;
    int splitType = 0;
    double total = 0;
    std::vector<qint64> maxima;
    std::vector<qint64> weights; // empty: 1 each
    std::vector<qint64> available; // empty: 0 each
    std::vector<bool> ticked; // empty: all
    bool ratioMode = false;
    double ratio = 1;
};

// The optional lists must be empty or as long as maxima, since they are indexed by the same row
// number.
std::vector<SplitRow> rowsOf(const Case &c)
{
    std::vector<SplitRow> rows;
    for (std::size_t i = 0; i < c.maxima.size(); ++i) {
        SplitRow row;
        row.maxQty = c.maxima[i];
        row.weight = c.weights.empty() ? 1 : c.weights[i];
        row.available = c.available.empty() ? 0 : c.available[i];
        row.ticked = c.ticked.empty() ? true : bool(c.ticked[i]);
        // 777 is in no expected result, so a row that allocate leaves unwritten fails the
        // comparison, even where 0 is expected.
        row.allocated = 777; // stale value from an earlier split
        rows.push_back(row);
    }
    return rows;
}

SplitOrder orderOf(const Case &c)
{
    SplitOrder order;
    order.security = { c.securityId, c.securityType, c.market };
    order.price = c.price;
    order.splitType = c.splitType;
    order.totalQty = c.total;
    order.ratioMode = c.ratioMode;
    order.ratio = c.ratio;
    return order;
}

std::vector<qint64> allocated(const std::vector<SplitRow> &rows)
{
    std::vector<qint64> out;
    for (const SplitRow &row : rows)
        out.push_back(row.allocated);
    return out;
}

// Turns quantities into a line that QCOMPARE can print, such as "400 300 300 ". The blank at the
// end does no harm, as both sides get it.
QByteArray text(const std::vector<qint64> &values)
{
    QByteArray out;
    for (qint64 v : values)
        out += QByteArray::number(v) + ' ';
    return out;
}

// A maximum far above each share expected below, for accounts that are not to be capped.
const qint64 kBig = 1000000;

} // namespace

// Has to stand outside the unnamed namespace and after the complete type, because it specialises a
// Qt template.
Q_DECLARE_METATYPE(Case)

class tst_OrderSplitter : public QObject
{
    Q_OBJECT

private slots:
    void allocation_data();
    void allocation();
    void noPriceClearsMaxima();
    void tradingUnits_data();
    void tradingUnits();
    void extremeWeights_data();
    void extremeWeights();
    void randomOrdersKeepTheRules();
};

void tst_OrderSplitter::allocation_data()
{
    QTest::addColumn<Case>("input");
    QTest::addColumn<std::vector<qint64>>("expected");

    // One Case is changed from row to row and copied into the table each time. Values not set
    // again carry over, so moving a row changes what it tests.
    Case c;
    // 1000 / 3 is 333, cut to units of 100 gives 300 each. That places 900, and the missing 100
    // goes to the first account.
    c.total = 1000;
    c.maxima = { kBig, kBig, kBig };
    QTest::newRow("even 1000 over three: 300 each, the rest to the first")
        << c << std::vector<qint64> { 400, 300, 300 };

    // An even share of 83 is below one unit. The first account takes the two whole units, and the
    // last 50 stay unallocated.
    c.total = 250;
    QTest::newRow("even 250 over three: the first takes the whole units") << c << std::vector<qint64> { 200, 0, 0 };

    // A maximum of 50 cannot hold a unit of 100, so that account drops out and 600 is shared by
    // two.
    c.total = 600;
    c.maxima = { 50, kBig, kBig };
    QTest::newRow("a maximum below one unit leaves the split") << c << std::vector<qint64> { 0, 300, 300 };

    c.total = 1000;
    // The even share of 333 exceeds 250, so the first account is settled at 200. The other two
    // then share 800.
    c.maxima = { 250, kBig, kBig };
    QTest::newRow("a capped account gets its whole units, the others share the rest")
        << c << std::vector<qint64> { 200, 400, 400 };

    // With 500 each, both accounts are capped, at 100 and 200. The remaining 700 find no taker,
    // and the split has to end there.
    c.maxima = { 150, 250 };
    QTest::newRow("a sweep of caps alone ends the split") << c << std::vector<qint64> { 100, 200 };

    c.maxima = { kBig, kBig, kBig };
    c.ticked = { true, false, true };
    QTest::newRow("an unticked account keeps 0") << c << std::vector<qint64> { 500, 0, 500 };
    c.ticked = {};

    // The weights 1 and 3 give 250 and 750, cut to 200 and 700. The 100 still missing goes to the
    // first account, which then has 300.
    Case w;
    w.splitType = 1;
    w.total = 1000;
    w.maxima = { kBig, kBig };
    w.weights = { 1, 3 };
    QTest::newRow("weights 1 and 3: catch-up gives the last unit to the first")
        << w << std::vector<qint64> { 300, 700 };

    Case star;
    star.securityId = QStringLiteral("688981.101");
    // 500 / 3 is 166, below the minimum of 200 for these codes, so the first account takes the
    // whole 500 instead of sharing it.
    star.total = 500;
    star.maxima = { kBig, kBig, kBig };
    QTest::newRow("STAR even 500 over three: the first takes all") << star << std::vector<qint64> { 500, 0, 0 };

    star.total = 150;
    QTest::newRow("STAR total below 200 allocates nothing") << star << std::vector<qint64> { 0, 0, 0 };

    Case ratio;
    // Ratio mode works from each account's maximum and ignores the total, which is 0 here: 0.5 *
    // 1050 = 525, cut to 500.
    ratio.ratioMode = true;
    ratio.ratio = 0.5;
    ratio.maxima = { 1050, 1050 };
    ratio.ticked = { true, false };
    QTest::newRow("ratio 0.5 of 1050 gives 500") << ratio << std::vector<qint64> { 500, 0 };
    // 2.5 times each maximum goes past it, so the maximum decides and is cut to units: 1050
    // becomes 1000, and 50 becomes 0.
    ratio.ratio = 2.5;
    ratio.maxima = { 1000, 1050, 50 };
    ratio.ticked = { true, true, true };
    QTest::newRow("ratio 2.5 gives no more than the maximum (gave 2500)")
        << ratio << std::vector<qint64> { 1000, 1000, 0 };

    Case single;
    // With one ticked account there is nothing to split: it gets 1234 although its maximum is 100
    // and 1234 is no multiple of the unit. randomOrdersKeepTheRules leaves such orders out for
    // this reason.
    single.total = 1234;
    single.maxima = { 100, kBig };
    single.ticked = { true, false };
    QTest::newRow("one ticked account takes the whole total") << single << std::vector<qint64> { 1234, 0 };

    Case bad;
    bad.splitType = 7;
    bad.total = 1000;
    bad.maxima = { kBig, kBig };
    QTest::newRow("an unknown split type allocates nothing") << bad << std::vector<qint64> { 0, 0 };

    // Faults of the floating-point form.
    Case neg;
    neg.splitType = 2;
    neg.total = 1000;
    neg.maxima = { kBig, kBig };
    // Split type 2 weighs by available. The negative value counts as 0 and must not shrink the sum
    // of weights to 50000, which would double the first share.
    neg.available = { 100000, -50000 };
    QTest::newRow("negative available weighs nothing (gave 2000)") << neg << std::vector<qint64> { 1000, 0 };

    neg.securityId = QStringLiteral("688001.101");
    QTest::newRow("STAR: negative available weighs nothing") << neg << std::vector<qint64> { 1000, 0 };

    Case exact;
    exact.splitType = 2;
    exact.total = 400;
    exact.maxima = { kBig, kBig };
    // 290000 of 580000 is exactly one half, so 400 has to give 200 each. A share rounded just
    // below 200 would lose a whole unit.
    exact.available = { 290000, 290000 };
    QTest::newRow("equal large weights split exactly (gave 300/100)") << exact << std::vector<qint64> { 200, 200 };

    Case starCap;
    starCap.securityId = QStringLiteral("689009.101");
    starCap.total = 450;
    // The even share of 150 is below 200, so the accounts are served in turn. The first takes its
    // maximum of 300, and the 150 left over are too few for the next.
    starCap.maxima = { 300, kBig, kBig };
    QTest::newRow("STAR even: a fallback below 200 skips the account (gave 150)")
        << starCap << std::vector<qint64> { 300, 0, 0 };
}

void tst_OrderSplitter::allocation()
{
    QFETCH(Case, input);
    QFETCH(std::vector<qint64>, expected);
    std::vector<SplitRow> rows = rowsOf(input);
    allocate(rows, orderOf(input), SplitPolicy::marginDesk());
    QCOMPARE(text(allocated(rows)), text(expected));
    // Apart from the allocation the rows must come back as they went in: with a valid price,
    // allocate may change neither maxima nor ticks.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        QCOMPARE(rows[i].maxQty, input.maxima[i]);
        QCOMPARE(rows[i].ticked, input.ticked.empty() ? true : bool(input.ticked[i]));
    }
}

void tst_OrderSplitter::noPriceClearsMaxima()
{
    Case c;
    // Just above 0, yet treated as no price. The maxima then have no basis and are set to 0 with
    // the allocation.
    c.price = 0.00009;
    c.total = 1000;
    c.maxima = { 500, 500 };
    std::vector<SplitRow> rows = rowsOf(c);
    allocate(rows, orderOf(c), SplitPolicy::marginDesk());
    QCOMPARE(text(allocated(rows)), text({ 0, 0 }));
    QCOMPARE(rows[0].maxQty, 0);
    QCOMPARE(rows[1].maxQty, 0);

    // A desk whose maxima do not come from a priced query keeps them.
    rows = rowsOf(c);
    SplitPolicy local = SplitPolicy::marginDesk();
    // The same price again; this switch alone decides whether the maxima survive it.
    local.maximaFollowPrice = false;
    allocate(rows, orderOf(c), local);
    QCOMPARE(rows[0].maxQty, 500);
}

void tst_OrderSplitter::tradingUnits_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("market");
    QTest::addColumn<std::vector<qint64>>("expected");
    // 1000 over three accounts shows the unit in each row: 333 and 1 left over with unit 1, 330
    // and 10 left over with unit 10, 300 and 100 left over with unit 100. The last row shows that
    // the market lowers the unit for type 4 only.
    QTest::newRow("Shanghai bond: unit 1") << 4 << 101 << std::vector<qint64> { 334, 333, 333 };
    QTest::newRow("Shenzhen bond: unit 10") << 4 << 102 << std::vector<qint64> { 340, 330, 330 };
    QTest::newRow("bond of another market: unit 100") << 4 << 103 << std::vector<qint64> { 400, 300, 300 };
    QTest::newRow("Shenzhen stock: unit 100") << 2 << 102 << std::vector<qint64> { 400, 300, 300 };
}

void tst_OrderSplitter::tradingUnits()
{
    QFETCH(int, type);
    QFETCH(int, market);
    QFETCH(std::vector<qint64>, expected);
    Case c;
    c.securityType = type;
    c.market = market;
    c.total = 1000;
    c.maxima = { kBig, kBig, kBig };
    std::vector<SplitRow> rows = rowsOf(c);
    allocate(rows, orderOf(c), SplitPolicy::marginDesk());
    QCOMPARE(text(allocated(rows)), text(expected));
}

void tst_OrderSplitter::extremeWeights_data()
{
    // Weights whose sum passes 64 bits: the shares follow the weights as if they were small.
    QTest::addColumn<QString>("securityId");
    QTest::addColumn<int>("splitType");
    QTest::addColumn<int>("accounts");
    QTest::addColumn<qint64>("weight");
    QTest::addColumn<double>("total");
    QTest::addColumn<qint64>("each");
    const qint64 top = std::numeric_limits<qint64>::max();
    // Two weights of 2^62 already add up to 2^63, one more than a signed 64-bit number holds.
    const qint64 w62 = qint64(1) << 62;
    // 1000000 over 10000 accounts is 100 each, exactly one unit. The STAR row uses 2000000 to
    // reach its minimum of 200 each.
    QTest::newRow("10,000 accounts of weight 2^62 (got 0)") << "600000.101" << 1 << 10000 << w62 << 1e6 << qint64(100);
    QTest::newRow("two of the largest weight (got 0)") << "600000.101" << 1 << 2 << top << 1000.0 << qint64(500);
    QTest::newRow("two of the largest available (got 0)") << "600000.101" << 2 << 2 << top << 1000.0 << qint64(500);
    QTest::newRow("STAR: 10,000 accounts of weight 2^62 (got 0)")
        << "688001.101" << 1 << 10000 << w62 << 2e6 << qint64(200);
    QTest::newRow("STAR: two of the largest available (got 0)")
        << "688001.101" << 2 << 2 << top << 1000.0 << qint64(500);
}

void tst_OrderSplitter::extremeWeights()
{
    QFETCH(QString, securityId);
    QFETCH(int, splitType);
    QFETCH(int, accounts);
    QFETCH(qint64, weight);
    QFETCH(double, total);
    QFETCH(qint64, each);
    Case c;
    c.securityId = securityId;
    c.splitType = splitType;
    c.total = total;
    c.maxima.assign(std::size_t(accounts), kBig);
    c.weights.assign(std::size_t(accounts), weight);
    // Weight and available get the same value, so the row's split type alone chooses which of the
    // two is read.
    c.available.assign(std::size_t(accounts), weight);
    std::vector<SplitRow> rows = rowsOf(c);
    allocate(rows, orderOf(c), SplitPolicy::marginDesk());
    for (const SplitRow &row : rows)
        QCOMPARE(row.allocated, each);
}

void tst_OrderSplitter::randomOrdersKeepTheRules()
{
    // The fixed seed gives the same orders on each run, so the round number in a failure message
    // is enough to find the order again.
    QRandomGenerator random(20261218);
    const SplitPolicy policy = SplitPolicy::marginDesk();
    const struct
    {
        const char *id;
        int type;
        int market;
    } securities[] = { { "600000.101", 2, 101 }, { "688981.101", 2, 101 }, { "785001.101", 2, 101 },
        { "019666.101", 4, 101 }, { "112233.102", 4, 102 } };
    // Gives a number from 0 to bound - 1, and 0 for a bound of 0 or less, where the modulo would
    // divide by zero.
    auto pick = [&](qint64 bound) { return bound <= 0 ? 0 : qint64(random.generate64() % quint64(bound)); };
    // Now and then a weight at the top of the range, where sums of two pass 64 bits.
    const qint64 top = std::numeric_limits<qint64>::max();
    // One call in eight gives a value within 2 of the largest, one in eight a value just above
    // 2^62, and the rest the usual one. The argument is drawn beforehand in any case.
    auto extreme = [&](qint64 usual) {
        switch (pick(8)) {
        case 0:
            return top - pick(3);
        case 1:
            return (qint64(1) << 62) + pick(1000);
        default:
            return usual;
        }
    };
    for (int round = 0; round < 20000; ++round) {
        const auto &sec = securities[random.bounded(5)];
        SplitOrder order;
        order.security = { QString::fromLatin1(sec.id), sec.type, sec.market };
        order.price = 10;
        order.splitType = int(random.bounded(3));
        // About one order in three stays below 1000, so totals under one unit or under the STAR
        // minimum come up often.
        order.totalQty = double(pick(3) == 0 ? pick(1000) : pick(2000000));
        // One order in eight in ratio mode, with ratios up to 4.
        order.ratioMode = pick(8) == 0;
        order.ratio = double(pick(4001)) / 1000;
        // 2 to 10 accounts, each ticked four times out of five, so orders with fewer than two
        // ticked accounts also occur.
        const int count = 2 + int(random.bounded(9));
        std::vector<SplitRow> rows(count);
        for (SplitRow &row : rows) {
            row.ticked = random.bounded(5) != 0;
            row.weight = extreme(1 + pick(pick(2) ? 10 : 1000000));
            // A quarter of the values is 0 or negative before extreme has its say, so accounts
            // that weigh nothing mix with ordinary ones.
            row.available = extreme(pick(4) == 0 ? -pick(10000000) : pick(pick(2) ? 1000 : 4000000000LL));
            // A quarter of the maxima lies below 400, which brings in capped accounts and ones
            // that cannot take a single unit.
            row.maxQty = pick(4) == 0 ? pick(400) : pick(3000000);
        }
        allocate(rows, order, policy);

        if (order.ratioMode) {
            // Ratio mode cuts to this unit for STAR codes too, unlike the split below, which uses
            // unit 1 for them.
            const qint64 unit = marginTradingUnit(order.security);
            for (const SplitRow &row : rows) {
                const QByteArray where = QByteArray("round ") + QByteArray::number(round) + " ratio "
                    + QByteArray::number(order.ratio) + " alloc " + QByteArray::number(row.allocated) + " max "
                    + QByteArray::number(row.maxQty);
                QVERIFY2(row.allocated >= 0 && row.allocated <= row.maxQty, where);
                QVERIFY2(row.allocated % unit == 0, where);
                QVERIFY2(row.ticked || row.allocated == 0, where);
            }
            continue;
        }
        int ticked = 0;
        for (const SplitRow &row : rows)
            ticked += row.ticked ? 1 : 0;
        // A single ticked account takes the whole total past its maximum and unit, so the rules
        // below do not apply to it.
        if (ticked < 2)
            continue;
        const bool star = isStarCode(order.security.securityId, policy.starPrefixes);
        // STAR codes go in single shares once the minimum is reached, so their unit check is idle
        // and the minimum is checked instead.
        const qint64 unit = star ? 1 : marginTradingUnit(order.security);
        qint64 sum = 0;
        for (const SplitRow &row : rows) {
            const QByteArray where = QByteArray("round ") + QByteArray::number(round) + " total "
                + QByteArray::number(order.totalQty, 'f', 0) + " type " + QByteArray::number(order.splitType) + " "
                + sec.id + " alloc " + QByteArray::number(row.allocated) + " max " + QByteArray::number(row.maxQty);
            QVERIFY2(row.allocated >= 0, where);
            QVERIFY2(row.ticked || row.allocated == 0, where);
            QVERIFY2(row.allocated <= row.maxQty, where);
            QVERIFY2(row.allocated % unit == 0, where);
            if (star)
                QVERIFY2(row.allocated == 0 || row.allocated >= policy.starMinimum, where);
            sum += row.allocated;
        }
        // Less than the total is allowed, since caps and units can leave a rest; more would place
        // shares nobody ordered.
        QVERIFY2(sum <= qint64(order.totalQty), QByteArray::number(round));
        // A weighted split of an ordinary code among accounts that could each take the whole order leaves only
        // what is below one unit: weights never cancel each other out.
        bool ample = order.splitType != 0 && !star;
        bool weighs = false;
        for (const SplitRow &row : rows) {
            if (!row.ticked)
                continue;
            // Strictly greater, so no cap can hold back a share even if one account takes
            // everything. Unticked rows are passed over because they take no part.
            ample = ample && row.maxQty > qint64(order.totalQty);
            const qint64 w = order.splitType == 1 ? row.weight : row.available;
            ample = ample && w >= 0;
            // At least one weight has to be positive; with zeros alone nothing needs to be
            // allocated.
            weighs = weighs || w > 0;
        }
        // For a total of 1234 and unit 100 the sum has to be exactly 1200. A lower one means that
        // a unit was lost between the weights.
        if (ample && weighs)
            QVERIFY2(sum == qint64(order.totalQty) / unit * unit,
                QByteArray("round ") + QByteArray::number(round) + " sum " + QByteArray::number(sum));
    }
}

// No widgets are used here, so the main function without a GUI is enough.
QTEST_GUILESS_MAIN(tst_OrderSplitter)
#include "tst_ordersplitter.moc"
