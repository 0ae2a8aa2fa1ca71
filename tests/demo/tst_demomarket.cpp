/*
 * Exercises the demo market in the test's own process: order requests go in, and the results,
 * pushes, accounts, orders and books are compared with figures worked out by hand. Prices and cash
 * are whole thousandths of a yuan, and books of fixed depth make each fill predictable. The
 * persistence tests take a market's saved text, or its journal laid over an older text, into a
 * fresh market and compare the two. There a journal must be attached before the changes and
 * committed before it is read back. Tests do not share a market; those that need one build their
 * own, so they can run in any order.
 */
#include "DemoAlgoTasks.h"
#include "DemoGateway.h"
#include "DemoJournal.h"
#include "DemoMarket.h"
#include "StateJsonEdit.h"

#include <QDate>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using namespace demo;

// What a row of the record table does to a market.
using MarketScript = std::function<void(DemoMarket &)>;
// Qt Test keeps table values in QVariants, which hold a std::function only once the type is
// declared. The declaration has to stand before the first column or fetch that uses MarketScript.
Q_DECLARE_METATYPE(MarketScript)

namespace {

// Every book level holds 1,000 shares, so that what an order can take is known.
DemoMarket::Options fixedBook()
{
    DemoMarket::Options o;
    // A book has ten levels a side, so a whole side offers 10,000 shares: a market order for
    // 12,000 fills 10,000 and leaves 2,000.
    o.levelQty = 1000;
    return o;
}

// Fills in what a plain order needs and leaves the other fields at their defaults. Price is in
// thousandths, so 35210 means 35.21 yuan. Callers that have the code or account as a QString pass
// "" and set the field afterwards.
OrderRequest request(const char *account, const char *code, int market, int side, int type, qint64 price, qint64 qty)
{
    OrderRequest r;
    r.fundAccount = QString::fromLatin1(account);
    r.code = QString::fromLatin1(code);
    r.market = market;
    r.side = side;
    r.orderType = type;
    r.price = price;
    r.qty = qty;
    return r;
}

// Cash frozen by the orders still working must be exactly what the account holds frozen.
qint64 frozenByOrders(const DemoMarket &m, const QString &account)
{
    // Adds up what the working orders hold. An order in a final state counts as 0 whatever its
    // field says, so an account that kept cash frozen for a finished order shows up as a
    // difference.
    qint64 total = 0;
    for (const Order &o : m.orders(account))
        total += o.isFinal() ? 0 : o.frozen;
    return total;
}

// The first line where two texts differ, for a readable failure.
QByteArray firstDifference(const QByteArray &a, const QByteArray &b)
{
    const QList<QByteArray> x = a.split('\n');
    const QList<QByteArray> y = b.split('\n');
    for (int i = 0; i < std::max(x.size(), y.size()); ++i) {
        const QByteArray l = x.value(i), r = y.value(i);
        if (l != r)
            return "line " + QByteArray::number(i + 1) + ": " + l.trimmed() + " <> " + r.trimmed();
    }
    return QByteArray();
}

// What a gateway started now would load: the state file with the journal lines after it.
bool readKept(const QString &stateFile, DemoMarket &market)
{
    QFile file(stateFile);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray state = file.readAll();
    // The state names the last change it contains, and only journal lines after that one are read;
    // laying older ones over it would apply them twice. The number is kept as text because a JSON
    // number is a double, exact only up to 2^53. A state without it counts as 0, which reads the
    // whole journal.
    const quint64 after
        = QJsonDocument::fromJson(state).object().value(QStringLiteral("journalLsn")).toString().toULongLong();
    QString stopped, error;
    const QVector<QJsonObject> lines = DemoJournal::read(stateFile, after, &stopped);
    // True only if the journal was read to its end without a stop and the market took state and
    // lines together.
    return stopped.isEmpty() && market.restoreState(state, lines, &error);
}

PlaceResult place(
    DemoMarket &m, const char *account, const char *code, int market, int side, int type, qint64 price, qint64 qty)
{
    return m.placeOrder(request(account, code, market, side, type, price, qty));
}

// The best bid at this moment: a limit sell at this price meets the book at once, up to the 1,000
// shares of the first level. The security must exist, since the index is used unchecked.
qint64 bidOf(DemoMarket &m, const char *code, int market)
{
    return m.quote(m.indexOf(QString::fromLatin1(code), market)).bids[0].price;
}

qint64 askOf(DemoMarket &m, const char *code, int market)
{
    return m.quote(m.indexOf(QString::fromLatin1(code), market)).asks[0].price;
}

// 98800003 buys 200 of 600519 at 1,650.01 and 3,000 of 600036 up to 35.23 on margin: its ratio is then 315.7%.
void marginBoughtNearTheRatio(DemoMarket &m)
{
    // The debt can be followed by hand. 200 x 1,650.01 is 330,002,000 with 99,001 commission;
    // 1,000 each at 35.21, 35.22 and 35.23 is 105,660,000 with 10,563 + 10,566 + 10,569. Together
    // that is the 435,792,699 which the collateral tests expect.
    QVERIFY(place(m, "98800003", "600519", 101, wire::MarginBuy, wire::Limit, 1650010, 200).accepted);
    QVERIFY(place(m, "98800003", "600036", 101, wire::MarginBuy, wire::Limit, 35230, 3000).accepted);
}

// A purchase of 1,200 shares as an algorithmic task. Only order type and price vary between
// callers; the row with odd values changes further fields on the returned request.
AlgoTaskRequest algoRequest(int orderType, qint64 price)
{
    AlgoTaskRequest r;
    r.fundAccount = QStringLiteral("10880001");
    r.code = QStringLiteral("600036");
    r.market = 101;
    r.side = wire::Buy;
    r.orderType = orderType;
    r.price = price;
    r.qty = 1200;
    r.strategy = QStringLiteral("TWAP");
    r.agent = QStringLiteral("agent");
    r.params = QStringLiteral("[]");
    r.kalOrderNo = QStringLiteral("A1");
    r.name = QStringLiteral("task");
    return r;
}

} // namespace

// Qt Test runs each private slot as a test; a slot ending in _data fills the table for the slot of
// the same name, which then runs once per row. Rows often give sides, order types and states as
// bare numbers, and the names of the rows say what these mean.
class tst_DemoMarket : public QObject
{
    Q_OBJECT

private slots:
    void securityList();
    void matching_data();
    void matching();
    void rejections_data();
    void rejections();
    void fillsMoveCashAndPositions();
    void restingOrdersFillWhenReachedAndOnlyOnce();
    void cancelsEndOrdersAndReleaseWhatTheyHeld();
    void walkStaysInsideLimits();
    void certificatesMadeOnceAndRemadeWhenDamaged();
    void assetsFollowTheWalk();
    void stateSurvivesARestart();
    void creditDebtsSurviveARestart();
    void stateOfAnEarlierDayKeepsHoldingsOnly();
    void everyRecordReadsBack_data();
    void everyRecordReadsBack();
    void damagedStateIsRefusedWhole_data();
    void damagedStateIsRefusedWhole();
    void gatewayKeepsItsStateFile();
    void compactionLosesNoChange();
    void damagedJournalKeepsWhatComesBeforeTheDamage_data();
    void damagedJournalKeepsWhatComesBeforeTheDamage();
    void bankTransfers_data();
    void bankTransfers();
    void allocations_data();
    void allocations();
    void fillsPayFromTheExchangePart();
    void newIssuesOnOffer();
    void subscriptions_data();
    void subscriptions();
    void allotmentsAndWinningLotsByDate();
    void marginBuysOpenFinancingThatRepaymentsReduce();
    void shortSalesOpenLendingThatReturnsReduce();
    void collateralMovesBetweenRelatedAccounts_data();
    void collateralMovesBetweenRelatedAccounts();
    void quantitiesAreCountedAsTheCounterCounts_data();
    void quantitiesAreCountedAsTheCounterCounts();
    void maximumQuantities_data();
    void maximumQuantities();
    void shortSalesStayWithinTheLendingLimitAndKeepTheirProceeds();
    void collateralMovesOutOnlyWhileTheRatioHolds();
    void restingBuysLowerTheirExchangePart_data();
    void restingBuysLowerTheirExchangePart();
    void statesCountingPiecesReadInHands();
};

void tst_DemoMarket::securityList()
{
    const QVector<SecurityDef> &list = demoSecurities();
    QVERIFY(list.size() >= 45 && list.size() <= 55);
    QSet<QString> boards, keys;
    int etfs = 0, bonds = 0, repos = 0, shanghai = 0, shenzhen = 0;
    for (const SecurityDef &s : list) {
        // A code is unique only together with its exchange, so the key joins both.
        QVERIFY2(!keys.contains(s.code + s.market), qPrintable(s.code));
        keys.insert(s.code + s.market);
        QVERIFY2(!s.name.isEmpty() && !s.pinyin.isEmpty(), qPrintable(s.code));
        // Limits and book levels are built from the last close in whole steps. A close off the
        // grid would put every price derived from it off the grid, and no valid order could meet
        // it.
        QVERIFY2(s.prevClose % s.step == 0, qPrintable(s.code));
        QVERIFY2(s.downLimit() < s.prevClose && s.prevClose < s.upLimit(), qPrintable(s.code));
        QCOMPARE(s.upLimit() % s.step, 0);
        boards.insert(s.subType);
        // A comparison counts as 1 or 0 in the sum, so these lines count the securities of each
        // kind.
        etfs += s.kind == SecurityKind::Fund;
        bonds += s.kind == SecurityKind::Bond;
        repos += s.kind == SecurityKind::Repo;
        (s.market == 101 ? shanghai : shenzhen) += 1;
    }
    QVERIFY(boards.contains(QStringLiteral("科创板")) && boards.contains(QStringLiteral("创业板")));
    QCOMPARE(etfs, 2);
    QCOMPARE(bonds, 1);
    QCOMPARE(repos, 1);
    QVERIFY(shanghai > 10 && shenzhen > 10);
    // Limits on the step grid, half up: 10.80 -> 11.88 / 9.72; STAR 20%: 52.30 -> 62.76 / 41.84.
    DemoMarket m;
    // The index comes from the market and is used on the list: this holds only while the market
    // keeps the securities in the order of demoSecurities().
    QCOMPARE(list[m.indexOf(QStringLiteral("000001"), 102)].upLimit(), 11880);
    QCOMPARE(list[m.indexOf(QStringLiteral("000001"), 102)].downLimit(), 9720);
    QCOMPARE(list[m.indexOf(QStringLiteral("688981"), 101)].upLimit(), 62760);
    QCOMPARE(list[m.indexOf(QStringLiteral("688981"), 101)].downLimit(), 41840);
}

void tst_DemoMarket::matching_data()
{
    // In these rows side 1 buys, 2 sells. The expected state is 2 for resting untouched, 7 for
    // partly filled and resting, 8 for filled, 17 for cancelled after a partial fill and 18 for
    // cancelled with nothing filled. Amounts are price times quantity in thousandths of a yuan.
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("market");
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("type");
    QTest::addColumn<qint64>("price");
    QTest::addColumn<qint64>("qty");
    QTest::addColumn<int>("status");
    QTest::addColumn<qint64>("filled");
    QTest::addColumn<qint64>("amount");
    QTest::addColumn<qint64>("restingPrice"); // 0: not resting

    // 600036 closed at 35.20: bids 35.20, 35.19, ...; asks 35.21, 35.22, ...; 1,000 shares a level.
    const QString cmb = QStringLiteral("600036");
    QTest::newRow("limit buy at the ask fills at once")
        << cmb << 101 << 1 << 2 << qint64(35210) << qint64(500) << 8 << qint64(500) << qint64(35210 * 500) << qint64(0);
    QTest::newRow("limit buy takes each level at its own price")
        << cmb << 101 << 1 << 2 << qint64(35230) << qint64(2500) << 8 << qint64(2500)
        << qint64(35210 * 1000 + 35220 * 1000 + 35230 * 500) << qint64(0);
    // The limit reaches two levels, so 2,000 of the 3,000 are bought and the other 1,000 stay in
    // the book at 35.22.
    QTest::newRow("thin book: limit buy fills partly and rests")
        << cmb << 101 << 1 << 2 << qint64(35220) << qint64(3000) << 7 << qint64(2000)
        << qint64(35210 * 1000 + 35220 * 1000) << qint64(35220);
    QTest::newRow("limit buy under the ask rests untouched")
        << cmb << 101 << 1 << 2 << qint64(35200) << qint64(1000) << 2 << qint64(0) << qint64(0) << qint64(35200);
    QTest::newRow("limit sell at the bid fills") << cmb << 101 << 2 << 2 << qint64(35200) << qint64(1000) << 8
                                                 << qint64(1000) << qint64(35200 * 1000) << qint64(0);
    // The ten asks run evenly from 35.21 to 35.30, so their sum is (first + last) x 5. With 1,000
    // shares a level 10,000 are filled, and the 2,000 left over do not rest.
    QTest::newRow("market order: the rest past the book is cancelled")
        << cmb << 101 << 1 << 1 << qint64(0) << qint64(12000) << 17 << qint64(10000)
        << qint64((35210 + 35300) * 5 * 1000) << qint64(0);
    // Five levels from 35.21 to 35.25 sum to (first + last) x 5 / 2, that is 176,150 thousandths,
    // times 1,000 shares. The sixth thousand is cancelled although the book goes deeper.
    QTest::newRow("best five then cancel takes five levels")
        << cmb << 101 << 1 << 6 << qint64(0) << qint64(6000) << 17 << qint64(5000)
        << qint64((35210 + 35250) * 5 / 2 * 1000) << qint64(0);
    // Takes the same five levels as the row before, but the 1,000 left over turn into a limit
    // order at 35.25, the price of the last fill.
    QTest::newRow("Shanghai best five then limit rests at its last price")
        << cmb << 101 << 1 << 8 << qint64(0) << qint64(6000) << 7 << qint64(5000)
        << qint64((35210 + 35250) * 5 / 2 * 1000) << qint64(35250);
    // Priced from its own side of the book: a buy takes the best bid of 35.20 as its limit, which
    // no ask reaches.
    QTest::newRow("own best rests at the bid")
        << cmb << 101 << 1 << 3 << qint64(0) << qint64(1000) << 2 << qint64(0) << qint64(0) << qint64(35200);
    // Priced from the other side: its limit is the best ask of 35.21, where only 1,000 shares
    // stand, so 500 stay behind at that price.
    QTest::newRow("counter best takes the ask only and rests there")
        << cmb << 101 << 1 << 9 << qint64(0) << qint64(1500) << 7 << qint64(1000) << qint64(35210 * 1000)
        << qint64(35210);
    // Shanghai's market types carry a protective limit: never a buy above it nor a sell below it.
    QTest::newRow("market buy stops at its protective limit, the rest is cancelled")
        << cmb << 101 << 1 << 1 << qint64(35230) << qint64(5000) << 17 << qint64(3000)
        << qint64((35210 + 35220 + 35230) * 1000) << qint64(0);
    // A limit of 35.40 lies above the tenth ask of 35.30 and so holds nothing back; the result
    // equals that of the market order without a limit.
    QTest::newRow("market buy with a protective limit past the book takes the whole book")
        << cmb << 101 << 1 << 1 << qint64(35400) << qint64(12000) << 17 << qint64(10000)
        << qint64((35210 + 35300) * 5 * 1000) << qint64(0);
    QTest::newRow("market buy with a protective limit under the ask fills nothing")
        << cmb << 101 << 1 << 1 << qint64(35200) << qint64(1000) << 18 << qint64(0) << qint64(0) << qint64(0);
    // 35.225 lies between two steps and counts as 35.22 for a buy. Rounding it up would buy at
    // 35.23, above what the client allowed.
    QTest::newRow("market buy's protective limit between two steps is taken down to a step")
        << cmb << 101 << 1 << 1 << qint64(35225) << qint64(5000) << 17 << qint64(2000) << qint64((35210 + 35220) * 1000)
        << qint64(0);
    // For a sell the limit is a floor: the bids at 35.20 and 35.19 are taken, and the one at 35.18
    // lies below it.
    QTest::newRow("market sell stops at its protective limit, the rest is cancelled")
        << cmb << 101 << 2 << 1 << qint64(35190) << qint64(3000) << 17 << qint64(2000) << qint64((35200 + 35190) * 1000)
        << qint64(0);
    QTest::newRow("market sell with a protective limit past the book takes the bids")
        << cmb << 101 << 2 << 6 << qint64(34000) << qint64(3000) << 8 << qint64(3000)
        << qint64((35200 + 35190 + 35180) * 1000) << qint64(0);
    QTest::newRow("best five then limit rests at its last fill inside the protective limit")
        << cmb << 101 << 1 << 8 << qint64(35220) << qint64(6000) << 7 << qint64(2000) << qint64((35210 + 35220) * 1000)
        << qint64(35220);
    // The order would take the ask of 35.21 as its price, but the client's limit is lower. It
    // rests at 35.20 instead of being refused or filled above the limit.
    QTest::newRow("counter best buy with a protective limit under the ask rests at the limit")
        << cmb << 101 << 1 << 9 << qint64(35200) << qint64(1000) << 2 << qint64(0) << qint64(0) << qint64(35200);
    // A sell priced from its own side would rest at the ask of 35.21; the client wants no less
    // than 35.25, so that is where it rests.
    QTest::newRow("own best sell with a protective limit over the ask rests at the limit")
        << cmb << 101 << 2 << 3 << qint64(35250) << qint64(1000) << 2 << qint64(0) << qint64(0) << qint64(35250);
    // 000001 closed at 10.80.
    QTest::newRow("fill or kill that the book cannot fill is cancelled whole")
        << QStringLiteral("000001") << 102 << 1 << 7 << qint64(0) << qint64(20000) << 18 << qint64(0) << qint64(0)
        << qint64(0);
    // 2,000 shares need two levels, 1,000 at 10.81 and 1,000 at 10.82; both are there, so the
    // order is filled whole.
    QTest::newRow("fill or kill that the book can fill is filled")
        << QStringLiteral("000001") << 102 << 1 << 7 << qint64(0) << qint64(2000) << 8 << qint64(2000)
        << qint64((10810 + 10820) * 1000) << qint64(0);
    // The amount does not come from the price: 100 units lend 1,000 yuan each, 100,000,000
    // thousandths in all, and 1.850 is only the rate.
    QTest::newRow("reverse repo lends at the best bid rate")
        << QStringLiteral("204001") << 101 << 2 << 2 << qint64(1850) << qint64(100) << 8 << qint64(100)
        << qint64(100 * 1000000) << qint64(0);
}

void tst_DemoMarket::matching()
{
    QFETCH(QString, code);
    QFETCH(int, market);
    QFETCH(int, side);
    QFETCH(int, type);
    QFETCH(qint64, price);
    QFETCH(qint64, qty);
    QFETCH(int, status);
    QFETCH(qint64, filled);
    QFETCH(qint64, amount);
    QFETCH(qint64, restingPrice);

    DemoMarket m(fixedBook());
    // The second account holds 3,000 shares of 600036 to sell.
    const char *account = side == 2 && code == QLatin1String("600036") ? "10880002" : "10880001";
    OrderRequest r = request(account, "", market, side, type, price, qty);
    r.code = code;
    // A copy taken before the order; the cash check at the end needs the balance as it was.
    const Account before = *m.account(r.fundAccount);
    const PlaceResult placed = m.placeOrder(r);
    QVERIFY2(placed.accepted, qPrintable(placed.errorText));
    QCOMPARE(placed.order.status, 2); // the answer always says NEW; the pushes tell the rest

    // Reads the order again from the market. The answer in `placed` still shows it as accepted,
    // while this one shows what the matching made of it.
    const Order o = *m.order(r.fundAccount, placed.order.entrustNo);
    QCOMPARE(o.status, status);
    QCOMPARE(o.cumQty, filled);
    QCOMPARE(o.cumAmount, amount);
    // Only a working order has a resting price; for finished ones the table says 0, so their price
    // field is not looked at.
    QCOMPARE(o.isFinal() ? 0 : o.price, restingPrice);
    // The single executions must add up to the order's own count, so that a fill cannot be counted
    // in one place and not in the other.
    qint64 executed = 0;
    for (const Execution &e : m.executions(r.fundAccount))
        executed += e.qty;
    QCOMPARE(executed, filled);

    // The pushes: the order as accepted comes first; the last order push carries the final state.
    QVERIFY(!placed.changes.isEmpty());
    QCOMPARE(placed.changes.first().kind, Change::OrderChanged);
    QCOMPARE(placed.changes.first().order.status, 2);
    // Finds the index of the last push about the order; pushes about cash and positions may follow
    // it. Clients end up showing this one, so it must carry the final state.
    int lastOrder = -1;
    for (int i = 0; i < placed.changes.size(); ++i)
        lastOrder = placed.changes[i].kind == Change::OrderChanged ? i : lastOrder;
    QCOMPARE(placed.changes[lastOrder].order.status, status);

    const Account after = *m.account(r.fundAccount);
    QCOMPARE(after.frozen, frozenByOrders(m, r.fundAccount));
    // Buys and repo lending both pay cash out. Commission is rounded per fill, yet these rows
    // agree with the commission on the whole amount: for 2,500 shares 10,563 + 10,566 + 5,285 =
    // 26,414, which is also 3 in 10,000 of 88,045,000, rounded.
    if (side == 1 || code == QLatin1String("204001")) {
        const SecurityDef &def = m.securities()[m.indexOf(code, market)];
        QCOMPARE(before.balance - after.balance, amount + DemoMarket::commission(def, amount));
    }
}

void tst_DemoMarket::rejections_data()
{
    // The expected text is compared as a beginning only, since some refusals add figures after it.
    // Each row is meant to break one rule, so that the text also shows which check answered.
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("market");
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("type");
    QTest::addColumn<qint64>("price");
    QTest::addColumn<qint64>("qty");
    QTest::addColumn<QString>("text");

    const QString a = QStringLiteral("10880001");
    QTest::newRow("unknown code") << a << "999999" << 101 << 1 << 2 << qint64(10000) << qint64(100)
                                  << QStringLiteral("证券代码不存在");
    QTest::newRow("code on the other exchange")
        << a << "600036" << 102 << 1 << 2 << qint64(35200) << qint64(100) << QStringLiteral("证券代码不存在");
    // 35.205 yuan lies between two steps of 0.01.
    QTest::newRow("price off the step grid") << a << "600036" << 101 << 1 << 2 << qint64(35205) << qint64(100)
                                             << QStringLiteral("委托价格不是最小价格变动单位的整数倍");
    // The upper limit is 35.20 x 1.1 = 38.72, so 38.73 is the first step outside; the lower limit
    // of 31.68 is tested the same way in the next row.
    QTest::newRow("price above the up limit")
        << a << "600036" << 101 << 1 << 2 << qint64(38730) << qint64(100) << QStringLiteral("委托价格超出涨跌停范围");
    QTest::newRow("price below the down limit")
        << a << "600036" << 101 << 1 << 2 << qint64(31670) << qint64(100) << QStringLiteral("委托价格超出涨跌停范围");
    // Zero would divide evenly by the step, yet a limit order needs a price, and it is refused
    // with the text of the step rule.
    QTest::newRow("zero price") << a << "600036" << 101 << 1 << 2 << qint64(0) << qint64(100)
                                << QStringLiteral("委托价格不是最小价格变动单位的整数倍");
    QTest::newRow("odd lot buy") << a << "600036" << 101 << 1 << 2 << qint64(35200) << qint64(150)
                                 << QStringLiteral("委托数量必须为100的整数倍");
    QTest::newRow("zero quantity") << a << "600036" << 101 << 1 << 2 << qint64(35200) << qint64(0)
                                   << QStringLiteral("委托数量必须大于零");
    QTest::newRow("negative quantity") << a << "600036" << 101 << 1 << 2 << qint64(35200) << qint64(-100)
                                       << QStringLiteral("委托数量必须大于零");
    QTest::newRow("huge quantity") << a << "600036" << 101 << 1 << 2 << qint64(35200) << qint64(1) * 1000000000000
                                   << QStringLiteral("单笔委托数量超过上限");
    QTest::newRow("cash does not cover the buy")
        << a << "600519" << 101 << 1 << 2 << qint64(1650000) << qint64(1000) << QStringLiteral("可用资金不足");
    // A market buy has no price of its own, so the cash has to cover the worst one. 600 shares
    // cost about 990,000 yuan at the asks but 1,089,000 at the upper limit of 1,815, and the
    // second figure decides.
    QTest::newRow("market buy is covered at the up limit")
        << a << "600519" << 101 << 1 << 1 << qint64(0) << qint64(600) << QStringLiteral("可用资金不足");
    // The account holds 100 shares of 600519, so 200 are too many.
    QTest::newRow("selling more than held")
        << a << "600519" << 101 << 2 << 2 << qint64(1650000) << qint64(200) << QStringLiteral("可用股份不足");
    QTest::newRow("selling what is not held")
        << a << "600036" << 101 << 2 << 2 << qint64(35200) << qint64(100) << QStringLiteral("可用股份不足");
    // Type 7, fill or kill, passes for 000001 in the matching table; the exchange makes the
    // difference here, not the type alone.
    QTest::newRow("Shenzhen order type in Shanghai")
        << a << "600036" << 101 << 1 << 7 << qint64(0) << qint64(100) << QStringLiteral("该市场不支持此委托类型");
    QTest::newRow("unknown order type") << a << "600036" << 101 << 1 << 4 << qint64(35200) << qint64(100)
                                        << QStringLiteral("不支持的委托类型");
    QTest::newRow("unknown side") << a << "600036" << 101 << 17 << 2 << qint64(35200) << qint64(100)
                                  << QStringLiteral("演示柜台不支持该交易方向");
    QTest::newRow("margin buy on an ordinary account") << a << "600036" << 101 << 14 << 2 << qint64(35200)
                                                       << qint64(100) << QStringLiteral("普通账户不能进行信用交易");
    const QString c = QStringLiteral("98800003");
    QTest::newRow("margin buy of a fund that is no subject")
        << c << "510300" << 101 << 14 << 2 << qint64(3800) << qint64(100) << QStringLiteral("510300不是融资融券标的");
    // 1,300 x 1,650 is 2,145,000 yuan on credit. The cash is not what is asked for: a margin buy
    // is measured against the financing limit.
    QTest::newRow("margin buy beyond the financing limit")
        << c << "600519" << 101 << 14 << 2 << qint64(1650000) << qint64(1300) << QStringLiteral("融资额度不足");
    QTest::newRow("short sale beyond the lending limit")
        << c << "600036" << 101 << 13 << 2 << qint64(35200) << qint64(200100) << QStringLiteral("融券可用数量不足");
    QTest::newRow("sell to repay what is not held")
        << c << "600036" << 101 << 15 << 2 << qint64(35200) << qint64(100) << QStringLiteral("可用股份不足");
    // Collateral comes out of the related ordinary account 10880002, which holds 3,000 shares, so
    // 3,100 fail although the request names the credit account.
    QTest::newRow("collateral in beyond the related holding")
        << c << "600036" << 101 << 22 << 1 << qint64(0) << qint64(3100) << QStringLiteral("可划转数量不足");
    QTest::newRow("collateral out of what is not held")
        << c << "600519" << 101 << 19 << 1 << qint64(0) << qint64(100) << QStringLiteral("可划转数量不足");
    QTest::newRow("returning shares never sold short") << c << "601318" << 101 << 20 << 2 << qint64(0) << qint64(100)
                                                       << QStringLiteral("601318没有需要归还的融券负债");
    // A cash repayment names no security; the quantity field is the amount, here 1,000 yuan.
    QTest::newRow("repaying cash with no debt")
        << c << "" << 101 << 21 << 2 << qint64(0) << qint64(1000000) << QStringLiteral("没有需要偿还的融资负债");
    // Buying in the repo means borrowing, which is refused to these accounts; lending, a sell, is
    // in the matching table.
    QTest::newRow("borrowing in the repo")
        << a << "204001" << 101 << 1 << 2 << qint64(1850) << qint64(100) << QStringLiteral("个人投资者只能融券回购");
    // With no account there is no list to keep the refusal in; the test takes its own path for
    // this row.
    QTest::newRow("unknown fund account") << QStringLiteral("12345678") << "600036" << 101 << 1 << 2 << qint64(35200)
                                          << qint64(100) << QStringLiteral("资金账号不存在");
}

void tst_DemoMarket::rejections()
{
    QFETCH(QString, account);
    QFETCH(QString, code);
    QFETCH(int, market);
    QFETCH(int, side);
    QFETCH(int, type);
    QFETCH(qint64, price);
    QFETCH(qint64, qty);
    QFETCH(QString, text);

    DemoMarket m(fixedBook());
    OrderRequest r = request("", "", market, side, type, price, qty);
    r.fundAccount = account;
    r.code = code;
    // Empty for the row with the unknown account, which is why it stays an optional and is tested
    // before use.
    const std::optional<Account> before = m.account(account);
    const PlaceResult placed = m.placeOrder(r);
    QVERIFY(!placed.accepted);
    QVERIFY2(placed.errorText.startsWith(text), qPrintable(placed.errorText));
    QCOMPARE(placed.order.status, 14);
    // A refused order uses up an entrust number like an accepted one, so the client has something
    // to refer to.
    QVERIFY(!placed.order.entrustNo.isEmpty());
    QVERIFY(placed.changes.isEmpty());
    if (!before) {
        QVERIFY(m.orders(account).isEmpty());
        return;
    }
    // The refusal stays in the account's day list with its reason, as a counter keeps it, also across a restart.
    QCOMPARE(m.orders(account).size(), 1);
    QCOMPARE(m.orders(account).first().entrustNo, placed.order.entrustNo);
    QCOMPARE(m.orders(account).first().status, 14);
    QCOMPARE(m.orders(account).first().rejectText, placed.errorText);
    DemoMarket restarted(fixedBook());
    QString error;
    QVERIFY2(restarted.restoreState(m.saveState(), &error), qPrintable(error));
    QCOMPARE(restarted.orders(account).size(), 1);
    QCOMPARE(restarted.orders(account).first().rejectText, placed.errorText);
    // A refusal is a final state, and this must still be known after the restart.
    QVERIFY(!restarted.cancelOrder(account, placed.order.entrustNo).accepted);
    {
        // A refusal must leave no trace in the money and the shares: the balance as before,
        // nothing frozen, and as many sellable shares of each security as before. Positions are
        // looked up by code and market, such as "600036.101".
        const Account after = *m.account(account);
        QCOMPARE(after.balance, before->balance);
        QCOMPARE(after.frozen, 0);
        for (const Position &p : after.positions)
            QCOMPARE(
                p.available, before->positions.value(p.code + QLatin1Char('.') + QString::number(p.market)).available);
    }
}

void tst_DemoMarket::fillsMoveCashAndPositions()
{
    DemoMarket m(fixedBook());
    const QString a = QStringLiteral("10880001");
    const qint64 cash = m.account(a)->balance;

    // A buy: cash less amount and commission; shares held but not sellable before the next day.
    const PlaceResult buy = m.placeOrder(request("10880001", "600036", 101, 1, 2, 35210, 1000));
    QVERIFY(buy.accepted);
    Account acc = *m.account(a);
    const qint64 amount = 35210 * 1000;
    // 3 in 10,000 of 35,210,000 is 10,563.
    QCOMPARE(DemoMarket::commission(m.securities()[m.indexOf(QStringLiteral("600036"), 101)], amount), 10563);
    QCOMPARE(acc.balance, cash - amount - 10563);
    QCOMPARE(acc.frozen, 0);
    Position p = acc.positions.value(QStringLiteral("600036.101"));
    // The shares count as held at once but cannot be sold on the day they were bought; the sale
    // further down is refused for this reason. The cost of the position includes the commission.
    QCOMPARE(p.total, 1000);
    QCOMPARE(p.available, 0);
    QCOMPARE(p.cost, amount + 10563);
    QCOMPARE(p.stockAcc, acc.shanghaiAccount);
    const PlaceResult early = m.placeOrder(request("10880001", "600036", 101, 2, 2, 35200, 1000));
    QVERIFY(early.errorText.startsWith(QStringLiteral("可用股份不足")));

    // A sale of a held position: cash plus amount less commission and stamp duty.
    const qint64 beforeSale = acc.balance;
    // A limit of 10.76 reaches five bids of 1,000 shares: 10.80, 10.79, 10.78, 10.77 and 10.76,
    // together 53,900,000 thousandths. Each fill pays 3 in 10,000 commission and 5 in 10,000 stamp
    // duty, for the first one 3,240 and 5,400.
    const PlaceResult sale = m.placeOrder(request("10880001", "000001", 102, 2, 2, 10760, 5000));
    QVERIFY(sale.accepted);
    acc = *m.account(a);
    // Five levels of 1,000 from 10.80 down to 10.76; the fees of each fill rounded on their own.
    QCOMPARE(
        acc.balance, beforeSale + 53900000 - (3240 + 3237 + 3234 + 3231 + 3228) - (5400 + 5395 + 5390 + 5385 + 5380));
    p = acc.positions.value(QStringLiteral("000001.102"));
    QCOMPARE(p.total, 0);
    QCOMPARE(p.available, 0);

    // A bond bought today can be sold today.
    QVERIFY(m.placeOrder(request("10880001", "019740", 101, 1, 2, 101260, 50)).accepted);
    // 200 held before and 50 bought a moment ago: bonds skip the wait until the next day that
    // shares have.
    QCOMPARE(m.account(a)->positions.value(QStringLiteral("019740.101")).available, 250);

    // Pushes of a fill: the execution, the order, the cash, the position.
    QVector<Change::Kind> kinds;
    for (const Change &c : buy.changes)
        kinds << c.kind;
    // Clients apply the pushes in this order. The first two belong to the acceptance, before
    // anything is filled; then the fill comes before the order, the cash and the position it
    // changed.
    QCOMPARE(kinds,
        (QVector<Change::Kind> { Change::OrderChanged, Change::FundChanged, Change::Filled, Change::OrderChanged,
            Change::FundChanged, Change::PositionChanged }));
}

void tst_DemoMarket::restingOrdersFillWhenReachedAndOnlyOnce()
{
    DemoMarket m(fixedBook());
    const int cmb = m.indexOf(QStringLiteral("600036"), 101);
    // The buy at 35.10 lies under the asks and the sell at 1,660.00 above the bids, so both rest
    // until moveTo() sets the last price near them. The best ask stands one step above that price,
    // the best bid at it.
    const PlaceResult buy = m.placeOrder(request("10880001", "600036", 101, 1, 2, 35100, 1500));
    const PlaceResult sell = m.placeOrder(request("10880001", "600519", 101, 2, 2, 1660000, 100));
    QVERIFY(buy.accepted && sell.accepted);
    QVERIFY(m.moveTo(cmb, 35150).isEmpty()); // asks from 35.16: not yet

    // Asks from 35.10: the buy takes the 1,000 shown there; its limit reaches no further level.
    Changes changes = m.moveTo(cmb, 35090);
    // At 35.09 the asks are 35.10, 35.11 and so on. Only the first is within the limit, so 1,000
    // of the 1,500 are filled and the order is left partly filled.
    Order o = *m.order(QStringLiteral("10880001"), buy.order.entrustNo);
    QCOMPARE(o.status, 7);
    QCOMPARE(o.cumQty, 1000);
    QVERIFY(!changes.isEmpty());
    // The next book fills the rest; later books find nothing left to fill.
    m.moveTo(cmb, 35080);
    o = *m.order(QStringLiteral("10880001"), buy.order.entrustNo);
    QCOMPARE(o.status, 8);
    QCOMPARE(o.cumQty, 1500);
    // An empty result means that the move changed no order: a filled order no longer takes part in
    // matching, however far the price falls.
    QVERIFY(m.moveTo(cmb, 35000).isEmpty());
    QCOMPARE(m.order(QStringLiteral("10880001"), buy.order.entrustNo)->cumQty, 1500);
    // Two fills, 1,000 and 500 shares; the sell of the other security has not traded yet.
    QCOMPARE(m.executions(QStringLiteral("10880001")).size(), 2);

    // The sell rests until the bids reach 1,660.00.
    const int moutai = m.indexOf(QStringLiteral("600519"), 101);
    // One step short: the best bid is 1,659.99 and the sell stays untouched. The next move puts it
    // at the limit exactly, which is enough.
    m.moveTo(moutai, 1659990);
    QCOMPARE(m.order(QStringLiteral("10880001"), sell.order.entrustNo)->status, 2);
    m.moveTo(moutai, 1660000);
    QCOMPARE(m.order(QStringLiteral("10880001"), sell.order.entrustNo)->status, 8);
    QCOMPARE(m.account(QStringLiteral("10880001"))->frozen, 0);

    // Steps of the walk fill what they reach, never more than ordered.
    for (int i = 0; i < 200; ++i)
        m.placeOrder(request("10880002", "688981", 101, 1, 2, 52300 - (i % 5) * 10, 100));
    // 200 small buys on five neighbouring prices meet a random walk, so which of them fill is not
    // known beforehand. The checks after it therefore state rules that hold for each outcome.
    for (int i = 0; i < 300; ++i)
        m.step();
    for (const Order &order : m.orders(QStringLiteral("10880002"))) {
        QVERIFY(order.cumQty <= order.qty);
        // Filled and full quantity must go together both ways: no order is called filled with
        // shares open, and none stays open with all shares bought.
        QCOMPARE(order.status == 8, order.cumQty == order.qty);
    }
    QCOMPARE(m.account(QStringLiteral("10880002"))->frozen, frozenByOrders(m, QStringLiteral("10880002")));
}

void tst_DemoMarket::cancelsEndOrdersAndReleaseWhatTheyHeld()
{
    DemoMarket m(fixedBook());
    const QString a = QStringLiteral("10880001");
    const Account start = *m.account(a);
    const PlaceResult resting = m.placeOrder(request("10880001", "600036", 101, 1, 2, 35000, 1000));
    // 1,000 shares are bought at 35.21 at once and 500 rest, so the cancel below meets an order
    // that has already traded.
    const PlaceResult partial = m.placeOrder(request("10880001", "600036", 101, 1, 2, 35210, 1500));
    const PlaceResult selling = m.placeOrder(request("10880001", "600519", 101, 2, 2, 1700000, 100));
    QVERIFY(resting.accepted && partial.accepted && selling.accepted);
    QVERIFY(m.account(a)->frozen > 0);
    // A working sell holds shares instead of cash: the 100 owned are no longer available to a
    // second sell.
    QCOMPARE(m.account(a)->positions.value(QStringLiteral("600519.101")).available, 0);

    const CancelResult c1 = m.cancelOrder(a, resting.order.entrustNo);
    QVERIFY(c1.accepted);
    // The cancel gets a number of its own besides that of the order it ends.
    QVERIFY(!c1.cancelNo.isEmpty());
    QCOMPARE(c1.order.status, 18);
    const CancelResult c2 = m.cancelOrder(a, partial.order.entrustNo);
    // 17 and not 18, because a part was traded; the cancel ends the open 500 and leaves the 1,000
    // bought as they are.
    QCOMPARE(c2.order.status, 17);
    QCOMPARE(c2.order.cumQty, 1000);
    QCOMPARE(m.cancelOrder(a, selling.order.entrustNo).order.status, 18);

    const Account end = *m.account(a);
    QCOMPARE(end.frozen, 0);
    // After all three cancels only the 1,000 shares bought have cost anything: 35,210,000 and
    // 10,563 commission.
    QCOMPARE(end.balance, start.balance - 35210 * 1000 - 10563);
    QCOMPARE(end.positions.value(QStringLiteral("600519.101")).available, 100);

    // A final order stays as it is; unknown and other accounts' orders are not found.
    const CancelResult again = m.cancelOrder(a, resting.order.entrustNo);
    QVERIFY(!again.accepted);
    QCOMPARE(again.errorText, QStringLiteral("委托已是最终状态，不能撤单"));
    QVERIFY(again.changes.isEmpty());
    QVERIFY(!m.cancelOrder(a, QStringLiteral("1")).accepted);
    // The number exists but belongs to another account, so it must be answered as unknown and the
    // order left alone.
    QVERIFY(!m.cancelOrder(QStringLiteral("10880002"), partial.order.entrustNo).accepted);
    for (const Order &o : m.orders(a))
        QVERIFY(o.isFinal());
}

void tst_DemoMarket::walkStaysInsideLimits()
{
    DemoMarket::Options options;
    options.volatility = 0.01; // wild, to reach the limits often
    DemoMarket m(options);
    QSet<int> reachedLimit;
    // After each step all quotes are checked, since a book may break a rule for one step and be
    // right again in the next.
    for (int n = 0; n < 2000; ++n) {
        m.step();
        const QVector<Quote> quotes = m.quotes();
        for (int i = 0; i < quotes.size(); ++i) {
            const SecurityDef &def = m.securities()[i];
            const Quote &q = quotes[i];
            QVERIFY(q.last >= def.downLimit() && q.last <= def.upLimit());
            QCOMPARE(q.last % def.step, 0);
            if (q.last == def.upLimit() || q.last == def.downLimit())
                reachedLimit.insert(i);
            // Near a limit the book runs out of valid prices, and a level without one has price 0.
            // A level that has a price must lie inside the limits and offer something.
            for (int l = 0; l < 10; ++l) {
                QVERIFY(q.bids[l].price == 0 || (q.bids[l].price >= def.downLimit() && q.bids[l].qty > 0));
                QVERIFY(q.asks[l].price == 0 || (q.asks[l].price <= def.upLimit() && q.asks[l].qty > 0));
                // Bids fall strictly from level to level. As an empty level counts as 0, this also
                // fails for a price that follows an empty level, so the bids have no gaps.
                if (l > 0 && q.bids[l].price)
                    QVERIFY(q.bids[l].price < q.bids[l - 1].price);
                if (l > 0 && q.asks[l].price)
                    QVERIFY(q.asks[l].price > q.asks[l - 1].price);
            }
            // The two sides may not meet, but the comparison makes sense only when both have a
            // first level.
            QVERIFY(!q.asks[0].price || !q.bids[0].price || q.bids[0].price < q.asks[0].price);
        }
    }
    QVERIFY(!reachedLimit.isEmpty()); // the clamp was exercised
}

void tst_DemoMarket::certificatesMadeOnceAndRemadeWhenDamaged()
{
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("data"));
    QByteArray cert, key;
    QString error;
    // The directory does not exist yet; the call has to create it along with the CA, the
    // certificate and the key.
    QVERIFY(DemoGateway::ensureCertificates(data, &cert, &key, &error));
    QVERIFY(cert.startsWith("-----BEGIN CERTIFICATE-----"));
    QFile keyFile(data + QStringLiteral("/demo-server.key"));
    // The bits for group and others are picked out and must all be off: the private key is for its
    // owner only.
    QCOMPARE(keyFile.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
        QFile::Permissions());
    QVERIFY(QFile::exists(data + QStringLiteral("/demo-ca.pem")));

    QByteArray cert2, key2;
    // A second call must return the same bytes. New ones at each start would make clients that
    // took over the earlier CA file refuse the gateway.
    QVERIFY(DemoGateway::ensureCertificates(data, &cert2, &key2, &error));
    QCOMPARE(cert2, cert);
    QCOMPARE(key2, key);

    QFile damaged(data + QStringLiteral("/demo-server.pem"));
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    // The header line is right and the rest is not, so looking at how the file begins is not
    // enough to notice the damage.
    damaged.write("-----BEGIN CERTIFICATE-----\nnot one\n");
    damaged.close();
    QByteArray cert3, key3;
    QVERIFY(DemoGateway::ensureCertificates(data, &cert3, &key3, &error));
    // The key is replaced as well, because a certificate fits only the key it was made for.
    QVERIFY(cert3 != cert && key3 != key);

    // A plain file stands where the data directory's parent should be, so creating the directory
    // fails whoever runs the test. The failure has to come back with a reason.
    QFile blocker(dir.filePath(QStringLiteral("file")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QVERIFY(!DemoGateway::ensureCertificates(dir.filePath(QStringLiteral("file/data")), &cert3, &key3, &error));
    QVERIFY(!error.isEmpty());
}

void tst_DemoMarket::bankTransfers_data()
{
    // Category 1 moves cash from the bank into the centralised counter and asks for the bank
    // password; category 2 moves it back and asks for the fund password. The account starts with
    // 200,000,000 thousandths there, 200,000 yuan.
    QTest::addColumn<int>("category");
    QTest::addColumn<QString>("bank");
    QTest::addColumn<qint64>("amount");
    QTest::addColumn<QString>("bankPassword");
    QTest::addColumn<QString>("fundPassword");
    QTest::addColumn<QString>("error");
    QTest::addColumn<qint64>("centralChange");
    QTest::addColumn<bool>("unanswered");
    // Taken from the default options, so the rows follow if these passwords change.
    const QString bankPw = DemoMarket::Options().bankPassword;
    const QString fundPw = DemoMarket::Options().fundPassword;
    QTest::newRow("into securities") << 1 << "0102" << qint64(10000000) << bankPw << ""
                                     << "" << qint64(10000000) << false;
    QTest::newRow("out to the bank") << 2 << "0105" << qint64(5000000) << "" << fundPw << "" << qint64(-5000000)
                                     << false;
    QTest::newRow("wrong bank password") << 1 << "0102" << qint64(1000) << "654321"
                                         << ""
                                         << "银行密码错误" << qint64(0) << false;
    QTest::newRow("wrong fund password") << 2 << "0102" << qint64(1000) << bankPw << "123"
                                         << "资金密码错误" << qint64(0) << false;
    QTest::newRow("bank not the account's") << 1 << "0999" << qint64(1000) << bankPw << ""
                                            << "银行账户不存在" << qint64(0) << false;
    // One thousandth of a yuan more than the 200,000,000 the counter holds.
    QTest::newRow("more out than the counter holds")
        << 2 << "0102" << qint64(200000001) << "" << fundPw << "可取资金不足" << qint64(0) << false;
    QTest::newRow("nothing") << 1 << "0102" << qint64(0) << bankPw << ""
                             << "转账金额必须大于0" << qint64(0) << false;
    // This amount is booked like any other, but the result is marked unanswered, so a client can
    // be tested against a transfer whose answer stays away though the cash has moved.
    QTest::newRow("the unanswered amount is carried out")
        << 1 << "0102" << DemoMarket::kUnansweredAmount << bankPw << ""
        << "" << DemoMarket::kUnansweredAmount << true;
}

void tst_DemoMarket::bankTransfers()
{
    QFETCH(int, category);
    QFETCH(QString, bank);
    QFETCH(qint64, amount);
    QFETCH(QString, bankPassword);
    QFETCH(QString, fundPassword);
    QFETCH(QString, error);
    QFETCH(qint64, centralChange);
    QFETCH(bool, unanswered);
    DemoMarket m(fixedBook());
    const QString a = QStringLiteral("10880001");
    const Account before = *m.account(a);
    // The rows' amounts and banks are chosen for this starting cash and these two banks; the check
    // fails here, not later, if the set-up changes.
    QCOMPARE(before.central, 200000000);
    QCOMPARE(before.banks.size(), 2);
    const TransferResult result = m.bankTransfer({ a, category, bank, amount, bankPassword, fundPassword });
    QCOMPARE(result.errorText, error);
    QCOMPARE(result.accepted, error.isEmpty());
    // The mark goes with success: the row that sets it also expects an empty error and the cash
    // moved.
    QCOMPARE(result.unanswered, unanswered);
    const Account after = *m.account(a);
    QCOMPARE(after.central - before.central, centralChange);
    QCOMPARE(after.balance, before.balance); // the fast counter is not touched
    // Every transfer is listed, refused ones with their reason.
    const QVector<TransferRecord> history = m.bankTransfers(a);
    QCOMPARE(history.size(), 1);
    // 2 stands for a transfer carried out and 3 for a refused one; both are in the history.
    QCOMPARE(history.first().status, error.isEmpty() ? 2 : 3);
    QCOMPARE(history.first().category, category);
    QCOMPARE(history.first().amount, amount);
    QCOMPARE(history.first().date, QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));
    QVERIFY(m.bankTransfers(QStringLiteral("10880002")).isEmpty());
}

void tst_DemoMarket::allocations_data()
{
    // Category 3 brings cash from the centralised to the fast counter, 4 takes it back, and 5
    // moves it between the two exchange parts of the fast counter, out of the part of the market
    // named.
    QTest::addColumn<QString>("account");
    QTest::addColumn<int>("category");
    QTest::addColumn<int>("market");
    QTest::addColumn<qint64>("amount");
    QTest::addColumn<QString>("error");
    QTest::addColumn<qint64>("fastChange");
    QTest::addColumn<qint64>("shanghaiChange");
    // 10880001: partition type 1, 200,000 centralised. 10880002: partition type 2, 500,000 fast of which 300,000
    // in Shanghai, 100,000 centralised.
    QTest::newRow("centralised to fast") << "10880001" << 3 << 102 << qint64(1000000) << "" << qint64(1000000)
                                         << qint64(0);
    QTest::newRow("fast to centralised") << "10880001" << 4 << 101 << qint64(2000000) << "" << qint64(-2000000)
                                         << qint64(0);
    // One thousandth more than the 200,000,000 on the centralised counter.
    QTest::newRow("more than the centralised counter holds")
        << "10880001" << 3 << 102 << qint64(200000001) << "可调拨资金不足" << qint64(0) << qint64(0);
    // This account's fast cash is not divided by exchange, so there are no parts to move between.
    QTest::newRow("between fast parts needs partition type 2")
        << "10880001" << 5 << 101 << qint64(1000) << "调拨方向错误" << qint64(0) << qint64(0);
    // The total on the fast counter stays the same; only its Shanghai share gets smaller, and the
    // Shenzhen share is the rest.
    QTest::newRow("Shanghai to Shenzhen")
        << "10880002" << 5 << 101 << qint64(1000000) << "" << qint64(0) << qint64(-1000000);
    QTest::newRow("Shenzhen to Shanghai")
        << "10880002" << 5 << 102 << qint64(1000000) << "" << qint64(0) << qint64(1000000);
    QTest::newRow("centralised into Shanghai")
        << "10880002" << 3 << 101 << qint64(1000000) << "" << qint64(1000000) << qint64(1000000);
    // The fast counter holds 500,000 yuan in all, more than enough, but its Shanghai part is
    // 300,000. The part decides, not the total.
    QTest::newRow("Shanghai part overdrawn")
        << "10880002" << 4 << 101 << qint64(300000001) << "可调拨资金不足" << qint64(0) << qint64(0);
    // 500,000 less the 300,000 in Shanghai leaves 200,000 for Shenzhen, and exactly that may go.
    QTest::newRow("Shenzhen part to centralised")
        << "10880002" << 4 << 102 << qint64(200000000) << "" << qint64(-200000000) << qint64(0);
}

void tst_DemoMarket::allocations()
{
    QFETCH(QString, account);
    QFETCH(int, category);
    QFETCH(int, market);
    QFETCH(qint64, amount);
    QFETCH(QString, error);
    QFETCH(qint64, fastChange);
    QFETCH(qint64, shanghaiChange);
    DemoMarket m(fixedBook());
    const Account before = *m.account(account);
    const TransferResult result = m.allocate(account, category, market, amount);
    QCOMPARE(result.errorText, error);
    const Account after = *m.account(account);
    QCOMPARE(after.balance - before.balance, fastChange);
    QCOMPARE(after.shanghaiPart - before.shanghaiPart, shanghaiChange);
    // Cash is moved, never made: the two counters together hold what they held.
    QCOMPARE(after.balance + after.central, before.balance + before.central);
    const QVector<TransferRecord> records = m.allocations(account);
    // A refused allocation is recorded as well, with state 3; its cash changes in the table are 0.
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.first().status, error.isEmpty() ? 2 : 3);
    QCOMPARE(records.first().market, market);

    // The counters survive a restart of the gateway.
    DemoMarket restarted(fixedBook());
    QString why;
    QVERIFY2(restarted.restoreState(m.saveState(), &why), qPrintable(why));
    QCOMPARE(restarted.account(account)->central, after.central);
    QCOMPARE(restarted.account(account)->shanghaiPart, after.shanghaiPart);
}

// 10880002 keeps a Shanghai and a Shenzhen part on its fast counter: a fill moves the cash of its exchange's part.
void tst_DemoMarket::fillsPayFromTheExchangePart()
{
    DemoMarket m(fixedBook());
    const QString a = QStringLiteral("10880002");
    Account before = *m.account(a);
    QVERIFY(m.placeOrder(request("10880002", "600036", 101, 1, 2, 35210, 1000)).accepted);
    Account after = *m.account(a);
    QVERIFY(after.balance < before.balance);
    // Both differences are negative and must be equal: amount and commission came wholly out of
    // the Shanghai part.
    QCOMPARE(after.shanghaiPart - before.shanghaiPart, after.balance - before.balance);

    before = after;
    // A Shenzhen buy lowers the total and leaves the Shanghai part alone, so the Shenzhen part,
    // being the rest, has paid for it.
    QVERIFY(m.placeOrder(request("10880002", "000001", 102, 1, 2, 10850, 100)).accepted);
    after = *m.account(a);
    QVERIFY(after.balance < before.balance);
    QCOMPARE(after.shanghaiPart, before.shanghaiPart);

    before = after;
    // 31.68 is the lower limit, so the sale meets the best bid at once. It sells from the shares
    // held since before today; those bought a moment ago are not yet free.
    const PlaceResult sale = m.placeOrder(request("10880002", "600036", 101, 2, 2, 31680, 100));
    QVERIFY2(sale.accepted, qPrintable(sale.errorText));
    after = *m.account(a);
    QVERIFY(after.balance > before.balance);
    QCOMPARE(after.shanghaiPart - before.shanghaiPart, after.balance - before.balance);
}

void tst_DemoMarket::newIssuesOnOffer()
{
    DemoMarket m(fixedBook());
    const int today = QDate::currentDate().toString("yyyyMMdd").toInt();
    // Type 2 asks for new shares and 4 for new bonds; nothing is on offer under 3, and the answer
    // there is an empty list, not an error.
    const QVector<NewIssue> shares = m.newIssues(2);
    const QVector<NewIssue> bonds = m.newIssues(4);
    QVERIFY(shares.size() >= 3);
    QVERIFY(!bonds.isEmpty());
    QVERIFY(m.newIssues(3).isEmpty());
    bool star = false;
    bool shenzhen = false;
    for (const NewIssue &i : shares) {
        QCOMPARE(i.issueDate, today);
        QVERIFY(i.minVolume > 0 && i.minVolume <= i.maxVolume);
        star |= i.star();
        shenzhen |= i.market == 102;
    }
    QVERIFY(star && shenzhen);
    for (const NewIssue &i : bonds)
        QCOMPARE(i.securityType, 4);
    // Every account of the demo user has a quota on both exchanges, with its own shareholder accounts.
    for (const QString &account : m.accountIds()) {
        const QVector<IpoQuota> quotas = m.ipoQuotas(account);
        // The Shanghai quota comes first and the Shenzhen one second. Only the Shanghai entry is
        // asked for a STAR quota as well.
        QCOMPARE(quotas.size(), 2);
        QCOMPARE(quotas.at(0).stockAccount, m.account(account)->shanghaiAccount);
        QVERIFY(quotas.at(0).quota > 0 && quotas.at(0).starQuota > 0 && quotas.at(1).quota > 0);
    }
    QVERIFY(m.ipoQuotas("99999999").isEmpty());
}

void tst_DemoMarket::subscriptions_data()
{
    // 10880001's quotas: Shanghai 5,000, STAR 1,500, Shenzhen 3,000.
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("market");
    QTest::addColumn<qint64>("qty");
    QTest::addColumn<QString>("error");
    // Exactly the quota is still allowed; the row after it goes beyond.
    QTest::newRow("Shanghai within the quota") << "732168" << 101 << qint64(5000) << "";
    QTest::newRow("Shanghai beyond the quota") << "732168" << 101 << qint64(6000) << "申购数量超过可申购额度5000";
    // STAR shares are counted against 1,500 of their own, though the general Shanghai quota would
    // allow 5,000.
    QTest::newRow("STAR within its own quota") << "787518" << 101 << qint64(1500) << "";
    QTest::newRow("STAR beyond its own quota") << "787518" << 101 << qint64(2000) << "申购数量超过可申购额度1500";
    QTest::newRow("Shenzhen beyond the quota") << "301589" << 102 << qint64(3500) << "申购数量超过可申购额度3000";
    QTest::newRow("below the minimum volume") << "732168" << 101 << qint64(500) << "申购数量低于申购下限1000";
    QTest::newRow("quantity 0") << "001389" << 102 << qint64(0) << "申购数量低于申购下限500";
    // 15,000 breaks both the maximum of 14,000 and the quota of 5,000. The expected text names the
    // maximum, so that check has to come first.
    QTest::newRow("beyond the maximum volume") << "732168" << 101 << qint64(15000) << "申购数量超过申购上限14000";
    // 10,000 is more than the Shenzhen quota of 3,000 and still accepted: bonds are bounded by the
    // issue's own maximum only.
    QTest::newRow("a bond up to its maximum, quotas aside") << "370789" << 102 << qint64(10000) << "";
    QTest::newRow("a bond beyond its maximum") << "783456" << 101 << qint64(1001) << "申购数量超过申购上限1000";
    QTest::newRow("unknown code") << "600000" << 101 << qint64(1000) << "无此新股新债发行信息";
    // An issue is found by code and exchange together, so the right code under the other exchange
    // counts as unknown.
    QTest::newRow("right code, wrong exchange") << "732168" << 102 << qint64(1000) << "无此新股新债发行信息";
}

void tst_DemoMarket::subscriptions()
{
    QFETCH(QString, code);
    QFETCH(int, market);
    QFETCH(qint64, qty);
    QFETCH(QString, error);
    DemoMarket m(fixedBook());
    const SubscribeResult result = m.subscribe("10880001", code, market, qty, QStringLiteral("kal-7"));
    QCOMPARE(result.errorText, error);
    QCOMPARE(result.accepted, error.isEmpty());
    QCOMPARE(result.entrustNo.isEmpty(), !result.accepted);
    // A refused subscription is not added to the day's orders, unlike a refused order from
    // placeOrder().
    if (!result.accepted) {
        QVERIFY(m.orders("10880001").isEmpty());
        return;
    }
    QCOMPARE(result.stockAccount, market == 101 ? QStringLiteral("A100000001") : QStringLiteral("0100000001"));
    // One of the day's orders, so that the order queries bring it back: side 9 at the issue price, working, never
    // in the book and not to be cancelled.
    const QVector<Order> listed = m.orders("10880001");
    QCOMPARE(listed.size(), 1);
    const Order &o = listed.first();
    // The table does not give the price, so it is looked up among the shares and the bonds on
    // offer.
    qint64 issuePrice = 0;
    for (int type : { 2, 4 }) {
        for (const NewIssue &i : m.newIssues(type)) {
            if (i.code == code && i.market == market)
                issuePrice = i.price;
        }
    }
    QCOMPARE(o.entrustNo, result.entrustNo);
    QCOMPARE(o.kalOrderNo, QStringLiteral("kal-7"));
    QCOMPARE(o.side, int(wire::Subscribe));
    QCOMPARE(o.status, int(wire::New));
    QCOMPARE(o.code, code);
    QCOMPARE(o.market, market);
    QCOMPARE(o.qty, qty);
    QCOMPARE(o.price, issuePrice);
    QCOMPARE(o.stockAcc, result.stockAccount);
    // The sequence must be set like that of other orders, not left at 0.
    QVERIFY(o.sequence > 0);
    QCOMPARE(m.cancelOrder("10880001", o.entrustNo).errorText, QStringLiteral("申购委托不能撤单"));
    // A step of the market runs the matching. The subscription has to come through it untouched
    // and without an execution.
    m.step();
    QCOMPARE(m.order("10880001", o.entrustNo)->status, int(wire::New));
    QCOMPARE(m.executions("10880001").size(), 0);
    // Once a day per code and account; another account may.
    QCOMPARE(m.subscribe("10880001", code, market, qty).errorText, QStringLiteral("该证券今日已申购，不可重复申购"));
    QVERIFY(m.subscribe("10880002", code, market, qty).accepted);
    // Cash is not touched by a subscription.
    QCOMPARE(m.account("10880001")->frozen, qint64(0));
}

void tst_DemoMarket::allotmentsAndWinningLotsByDate()
{
    DemoMarket m(fixedBook());
    const QDate today = QDate::currentDate();
    // Dates are written as year, month and day without separators, so comparing them as text also
    // orders them in time.
    const auto day = [&](int offset) { return today.addDays(offset).toString("yyyyMMdd"); };
    const QVector<Allotment> week = m.allotments("10880001", day(-7), day(0));
    QCOMPARE(week.size(), 3);
    for (const Allotment &a : week)
        QVERIFY(a.date >= day(-7) && a.date <= day(0) && a.count > 0 && !a.startNumber.isEmpty());
    // The range is what separates the two results: the fourth allotment is older than seven days
    // and appears only in the longer one.
    QCOMPARE(m.allotments("10880001", day(-30), day(0)).size(), 4);
    QVERIFY(m.allotments("10880001", day(0), day(0)).isEmpty());
    QCOMPARE(m.winningLots("10880001", day(-7), day(0)).size(), 1);
    QCOMPARE(m.winningLots("10880002", day(-7), day(0)).size(), 2);
    // 23450 thousandths are 23.45 yuan.
    QCOMPARE(m.winningLots("10880001", day(-7), day(0)).first().price, qint64(23450));
    QVERIFY(m.winningLots("10880001", day(0), day(0)).isEmpty());
    QVERIFY(m.allotments("99999999", day(-7), day(0)).isEmpty());
}

// Definitions may follow main and the moc include: both need only the class, which is declared in
// full above.
QTEST_GUILESS_MAIN(tst_DemoMarket)
#include "tst_demomarket.moc"

void tst_DemoMarket::assetsFollowTheWalk()
{
    DemoMarket m(fixedBook());
    const QString a = QStringLiteral("10880002");
    const int cmb = m.indexOf(QStringLiteral("600036"), 101);
    const DemoMarket::Assets before = *m.assets(a);
    // With no order working, the cash among the assets equals the balance, and the total is that
    // cash plus the holdings at their last prices.
    QCOMPARE(before.cash, m.account(a)->balance);
    QCOMPARE(before.total, before.cash + before.marketValue);
    // Moves the last price up by 100 thousandths, 0.10 yuan. The 3,000 shares held then gain
    // 300,000 thousandths, 300 yuan, in the market value and in the total alike, without any
    // trade.
    m.moveTo(cmb, m.quote(cmb).last + 100);
    const DemoMarket::Assets after = *m.assets(a);
    // 3,000 shares of 600036, 0.10 yuan higher.
    QCOMPARE(after.marketValue - before.marketValue, 3000 * 100);
    QCOMPARE(after.total - before.total, 3000 * 100);
    QVERIFY(!m.assets(QStringLiteral("nobody")));
}

void tst_DemoMarket::stateSurvivesARestart()
{
    DemoMarket first(fixedBook());
    const QString a = QStringLiteral("10880001");
    // The four orders cover different cases for the state: one resting untouched, one partly
    // filled, one sale filled whole and one loan in the repo.
    const PlaceResult resting = first.placeOrder(request("10880001", "600036", 101, 1, 2, 35000, 1000));
    const PlaceResult partial = first.placeOrder(request("10880001", "600036", 101, 1, 2, 35210, 1500));
    const qint64 bid = first.quote(first.indexOf(QStringLiteral("000001"), 102)).bids[0].price;
    const PlaceResult sold = first.placeOrder(request("10880001", "000001", 102, 2, 2, bid, 1000));
    // Lending in the repo: its amount is the nominal 100 a piece, its fill price the rate.
    const qint64 rate = first.quote(first.indexOf(QStringLiteral("204001"), 101)).bids[0].price;
    const PlaceResult lent = first.placeOrder(request("10880001", "204001", 101, 2, 2, rate, 10));
    QVERIFY(resting.accepted && partial.accepted && sold.accepted && lent.accepted);
    // cumPriceQty adds price times quantity for each fill, 1850 x 10 = 18,500 at a rate of 1.850,
    // while the amount counts the face value. It has to be kept apart for the repo because the
    // rate cannot be found from the amount.
    QCOMPARE(first.order(a, lent.order.entrustNo)->cumPriceQty, rate * 10);
    // The revision tells that something has changed since the last save. If saving raised it, the
    // gateway would find a new change to save each time.
    const quint64 revision = first.revision();

    DemoMarket second(fixedBook());
    QString error;
    QVERIFY2(second.restoreState(first.saveState(), &error), qPrintable(error));
    QCOMPARE(first.revision(), revision); // saving changes nothing
    const Account was = *first.account(a);
    const Account is = *second.account(a);
    QCOMPARE(is.balance, was.balance);
    QCOMPARE(is.frozen, was.frozen);
    QCOMPARE(is.positions.keys(), was.positions.keys());
    for (const QString &k : was.positions.keys()) {
        QCOMPARE(is.positions[k].total, was.positions[k].total);
        // The available quantity is compared besides the total, as the shares bought today and
        // those held by working sells are what make them differ.
        QCOMPARE(is.positions[k].available, was.positions[k].available);
        QCOMPARE(is.positions[k].cost, was.positions[k].cost);
    }
    QCOMPARE(second.orders(a).size(), 4);
    QCOMPARE(second.executions(a).size(), first.executions(a).size());
    QCOMPARE(second.order(a, partial.order.entrustNo)->cumQty, 1000);
    // The fills' prices come back with the executions: the repo's average fill price is still its rate.
    for (const Order &o : first.orders(a))
        QCOMPARE(second.order(a, o.entrustNo)->cumPriceQty, o.cumPriceQty);
    QCOMPARE(second.order(a, lent.order.entrustNo)->cumPriceQty, rate * 10);
    QCOMPARE(second.executions(a).first().code, QStringLiteral("600036"));

    // The open orders can be cancelled after the restart and give back what they held.
    QVERIFY(second.cancelOrder(a, resting.order.entrustNo).accepted);
    QVERIFY(second.cancelOrder(a, partial.order.entrustNo).accepted);
    // Zero here shows that the restored orders still knew how much they had frozen, down to the
    // last thousandth.
    QCOMPARE(second.account(a)->frozen, 0);
    QCOMPARE(frozenByOrders(second, a), 0);
    // Restored, they rest on their book again: a move that reaches them fills them.
    DemoMarket third(fixedBook());
    // Starts again from the first market, in which both buys are still open; the second one has
    // cancelled them by now.
    QVERIFY(third.restoreState(first.saveState(), &error));
    const int cmb = third.indexOf(QStringLiteral("600036"), 101);
    // At 34.99 the asks begin at 35.00, which both the resting buy at 35.00 and the open 500 at
    // 35.21 accept.
    third.moveTo(cmb, 34990);
    QCOMPARE(third.order(a, resting.order.entrustNo)->status, int(wire::Filled));
    QCOMPARE(third.order(a, partial.order.entrustNo)->status, int(wire::Filled));
    // Numbers go on from where they were.
    const PlaceResult next = second.placeOrder(request("10880001", "600036", 101, 1, 2, 35000, 100));
    // Numbers given before the restart must not come back, or a client could take a new order for
    // an old one.
    QVERIFY(next.order.entrustNo.toLongLong() > sold.order.entrustNo.toLongLong());
}

// A restarted market still knows what its credit accounts owe, and what their working margin buys hold.
void tst_DemoMarket::creditDebtsSurviveARestart()
{
    DemoMarket first(fixedBook());
    const QString a = QStringLiteral("98800003");
    // Side 14 buys on margin and side 13 sells short. The filled margin buy opens the first
    // contract and the short sale the second; the resting margin buy has opened none and only
    // holds financing quota.
    QVERIFY(first.placeOrder(request("98800003", "600036", 101, 14, 2, 35210, 1000)).accepted);
    const PlaceResult resting = first.placeOrder(request("98800003", "600036", 101, 14, 2, 35000, 1000));
    QVERIFY(resting.accepted);
    const qint64 bid = first.quote(first.indexOf(QStringLiteral("601318"), 101)).bids[0].price;
    QVERIFY(first.placeOrder(request("98800003", "601318", 101, 13, 2, bid, 500)).accepted);
    const Account was = *first.account(a);
    QCOMPARE(was.contracts.size(), 2);
    QVERIFY(was.creditFrozen > 0);

    DemoMarket second(fixedBook());
    QString error;
    QVERIFY2(second.restoreState(first.saveState(), &error), qPrintable(error));
    const Account is = *second.account(a);
    QCOMPARE(is.contracts.size(), 2);
    // Contracts must also come back in the same order, since they are compared by index. The
    // serial is the number that ties one to the order that opened it.
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(is.contracts[i].serial, was.contracts[i].serial);
        QCOMPARE(is.contracts[i].kind, was.contracts[i].kind);
        QCOMPARE(is.contracts[i].amountLeft(), was.contracts[i].amountLeft());
        QCOMPARE(is.contracts[i].qtyLeft(), was.contracts[i].qtyLeft());
        QCOMPARE(is.contracts[i].commission, was.contracts[i].commission);
    }
    QCOMPARE(is.financingDebt(), was.financingDebt());
    QCOMPARE(is.creditFrozen, was.creditFrozen);
    // The resting margin buy, cancelled after the restart, gives its quota back exactly.
    QVERIFY(second.cancelOrder(a, resting.order.entrustNo).accepted);
    // The quota held by a working margin buy includes its commission, so a remainder here would
    // mean that the restored order had lost a part of that sum.
    QCOMPARE(second.account(a)->creditFrozen, 0);

    // A state of an earlier day keeps the debts; no order works any more.
    QJsonObject root = QJsonDocument::fromJson(first.saveState()).object();
    // Setting the day back in the saved text makes the restored market treat the state as
    // yesterday's, without waiting for midnight.
    root.insert(QStringLiteral("day"), QDate::currentDate().addDays(-1).toString(Qt::ISODate));
    DemoMarket third(fixedBook());
    QVERIFY2(third.restoreState(QJsonDocument(root).toJson(), &error), qPrintable(error));
    QCOMPARE(third.account(a)->financingDebt(), was.financingDebt());
    // The resting margin buy ended with its day, so the quota it held is free again while the debt
    // of the filled one stays.
    QCOMPARE(third.account(a)->creditFrozen, 0);
}

void tst_DemoMarket::stateOfAnEarlierDayKeepsHoldingsOnly()
{
    DemoMarket first(fixedBook());
    const QString a = QStringLiteral("10880001");
    // One buy is filled and one keeps resting, so the state has both shares bought that day and
    // cash frozen for an open order.
    QVERIFY(first.placeOrder(request("10880001", "600036", 101, 1, 2, 35210, 1000)).accepted);
    QVERIFY(first.placeOrder(request("10880001", "600036", 101, 1, 2, 35000, 1000)).accepted);
    const Account was = *first.account(a);
    QJsonObject root = QJsonDocument::fromJson(first.saveState()).object();
    root.insert(QStringLiteral("day"), QDate::currentDate().addDays(-1).toString(Qt::ISODate));

    DemoMarket second(fixedBook());
    QString error;
    QVERIFY2(second.restoreState(QJsonDocument(root).toJson(), &error), qPrintable(error));
    const Account is = *second.account(a);
    QCOMPARE(is.balance, was.balance);
    // The balance is the same, but yesterday's open buy has lapsed and freezes nothing.
    QCOMPARE(is.frozen, 0);
    QCOMPARE(is.positions.value(QStringLiteral("600036.101")).total, 1000);
    // Shares that could not be sold on the day of purchase are free once a new day begins.
    QCOMPARE(is.positions.value(QStringLiteral("600036.101")).available, 1000);
    QVERIFY(second.orders(a).isEmpty());
    QVERIFY(second.executions(a).isEmpty());
}

void tst_DemoMarket::everyRecordReadsBack_data()
{
    // Each row is a piece of trading run on a fresh market. Together they are meant to touch the
    // kinds of records the state and the journal hold, so a new kind of record needs a row here.
    QTest::addColumn<MarketScript>("script");
    QTest::newRow("buys and sells of shares, bonds and funds") << MarketScript([](DemoMarket &m) {
        QVERIFY(place(m, "10880001", "600036", 101, wire::Buy, wire::Limit, 35000, 1000).accepted);
        // 1,500 shares against a first bid of 1,000 with a limit at that bid: the order fills in
        // part and the rest stays open, so it leaves both an execution and a working sell.
        QVERIFY(place(m, "10880001", "000001", 102, wire::Sell, wire::Limit, bidOf(m, "000001", 102), 1500).accepted);
        QVERIFY(place(m, "10880001", "019740", 101, wire::Sell, wire::Limit, bidOf(m, "019740", 101), 10).accepted);
        QVERIFY(place(m, "10880001", "510300", 101, wire::Buy, wire::Limit, askOf(m, "510300", 101), 1000).accepted);
        // A sale of the whole odd rest.
        QVERIFY(place(m, "10880004", "000001", 102, wire::Sell, wire::Limit, bidOf(m, "000001", 102), 2000).accepted);
    });
    QTest::newRow("repo lending either way") << MarketScript([](DemoMarket &m) {
        // Lending is sent under two different sides, an ordinary sell and AntiRepo; both are
        // accepted, and the stored order must give back the one that was used.
        QVERIFY(place(m, "10880003", "204001", 101, wire::Sell, wire::Limit, bidOf(m, "204001", 101), 10).accepted);
        QVERIFY(place(m, "10880003", "204001", 101, wire::AntiRepo, wire::Limit, bidOf(m, "204001", 101), 10).accepted);
    });
    QTest::newRow("every order type") << MarketScript([](DemoMarket &m) {
        // 35.20 is one step under the best ask. For the market types it works as a protective
        // limit, so the types that do not rest end without a fill and the others stay in the book.
        for (int type : { wire::Market, wire::Limit, wire::OwnBest, wire::Best5Cancel, wire::ShBest5ThenLimit,
                 wire::CounterBest, wire::MarketThenLimit })
            QVERIFY2(place(m, "10880001", "600036", 101, wire::Buy, type, 35200, 500).accepted,
                qPrintable(QString::number(type)));
        // Price 0 means no protective limit; 500 shares are within the first level, so both types
        // fill.
        for (int type : { wire::SzRestCancel, wire::SzFillOrKill })
            QVERIFY2(place(m, "10880001", "000001", 102, wire::Buy, type, 0, 500).accepted,
                qPrintable(QString::number(type)));
        // Fill or kill beyond the book: killed whole.
        QVERIFY(place(m, "10880001", "000001", 102, wire::Buy, wire::SzFillOrKill, 0, 20000).accepted);
    });
    QTest::newRow("refusals keep their numbers and reasons") << MarketScript([](DemoMarket &m) {
        // One refusal each for the side, the security, the order type and the account. The last
        // has no account to be listed under, while the others stay in the day's list with their
        // reasons.
        QVERIFY(!place(m, "10880001", "600036", 101, wire::SellRepo, wire::Limit, 35000, 100).accepted);
        QVERIFY(!place(m, "10880001", "999999", 101, wire::Buy, wire::Limit, 35000, 100).accepted);
        QVERIFY(!place(m, "10880001", "600036", 101, wire::Buy, 99, 35000, 100).accepted);
        QVERIFY(!place(m, "nobody", "600036", 101, wire::Buy, wire::Limit, 35000, 100).accepted);
    });
    QTest::newRow("requests carrying odd values") << MarketScript([](DemoMarket &m) {
        // A market order accepts a price below zero, and source and business type are not checked
        // either. Such values are stored as sent, so reading back must not treat a minus sign as
        // damage.
        OrderRequest r = request("10880001", "600036", 101, wire::Buy, wire::Market, -5000, 100);
        r.orderSource = -3;
        r.businessType = -1;
        r.remark = QString(256, QLatin1Char('r'));
        QVERIFY(m.placeOrder(r).accepted);
        // 256 characters are accepted and 257 are refused; the bound applies to each text of a
        // request.
        r.remark = QString(257, QLatin1Char('r'));
        QCOMPARE(m.placeOrder(r).errorText, QStringLiteral("委托信息过长（每项至多256个字符）"));
    });
    QTest::newRow("cancels and fills of resting orders") << MarketScript([](DemoMarket &m) {
        // The three orders go different ways: the first is cancelled untouched, the second is
        // cancelled after 1,000 of its 3,000 were bought, and the third rests at 35.40 until the
        // bids reach 35.50.
        const PlaceResult a = place(m, "10880001", "600036", 101, wire::Buy, wire::Limit, 35000, 1000);
        const PlaceResult b = place(m, "10880001", "600036", 101, wire::Buy, wire::Limit, 35000, 3000);
        const PlaceResult c = place(m, "10880002", "600036", 101, wire::Sell, wire::Limit, 35400, 1000);
        QVERIFY(m.cancelOrder(QStringLiteral("10880001"), a.order.entrustNo).accepted);
        m.moveTo(m.indexOf(QStringLiteral("600036"), 101), 34990); // fills 1,000 of b
        QVERIFY(m.cancelOrder(QStringLiteral("10880001"), b.order.entrustNo).accepted);
        m.moveTo(m.indexOf(QStringLiteral("600036"), 101), 35500);
        QCOMPARE(m.order(QStringLiteral("10880002"), c.order.entrustNo)->status, int(wire::Filled));
        m.step();
    });
    QTest::newRow("credit sides and their contracts") << MarketScript([](DemoMarket &m) {
        // At the upper limit this margin buy fills and opens a contract, while the next one at
        // 35.00 rests and only holds quota. The later sides work on contracts: selling to repay
        // reduces the debt, and buying to return gives back 200 of the 500 shares sold short.
        QVERIFY(place(m, "98800003", "600036", 101, wire::MarginBuy, wire::Limit, 38720, 1000).accepted);
        QVERIFY(place(m, "98800003", "600036", 101, wire::MarginBuy, wire::Limit, 35000, 1000).accepted);
        QVERIFY(
            place(m, "98800003", "601318", 101, wire::ShortSell, wire::Limit, bidOf(m, "601318", 101), 500).accepted);
        QVERIFY(
            place(m, "98800003", "002594", 102, wire::SellToRepay, wire::Limit, bidOf(m, "002594", 102), 100).accepted);
        QVERIFY(
            place(m, "98800003", "601318", 101, wire::BuyToReturn, wire::Limit, askOf(m, "601318", 101), 200).accepted);
    });
    QTest::newRow("direct moves and repayments") << MarketScript([](DemoMarket &m) {
        // A financing debt and a lending debt must exist first: the share return and the cash
        // repayments below would be refused without them.
        QVERIFY(place(m, "98800003", "600036", 101, wire::MarginBuy, wire::Limit, 38720, 1000).accepted);
        QVERIFY(
            place(m, "98800003", "601318", 101, wire::ShortSell, wire::Limit, bidOf(m, "601318", 101), 500).accepted);
        QVERIFY(place(m, "98800003", "600036", 101, wire::CollateralIn, wire::Limit, 0, 100).accepted);
        QVERIFY(place(m, "98800003", "601318", 101, wire::CollateralOut, wire::Limit, 0, 100).accepted);
        QVERIFY(place(m, "98800003", "601318", 101, wire::ReturnShares, wire::Limit, 0, 200).accepted);
        // A cash repayment names no security and no price; its quantity is the amount.
        const PlaceResult repaid = place(m, "98800003", "", 0, wire::RepayCash, wire::Limit, 0, 10000000);
        QVERIFY2(repaid.accepted, qPrintable(repaid.errorText));
        // With no security involved, the market, order type and price of a repayment play no part,
        // and even negative ones are accepted. They still have to survive the state.
        OrderRequest odd = request("98800003", "", -1, wire::RepayCash, -9, -1, 5000000);
        QVERIFY(m.placeOrder(odd).accepted);
    });
    QTest::newRow("transfers and allocations, refused ones too") << MarketScript([](DemoMarket &m) {
        // The fields stand in the order account, category, bank, amount, bank password, fund
        // password. A transfer in names the first password only, a transfer out the second.
        BankTransferRequest in { QStringLiteral("10880001"), 1, QStringLiteral("0102"), 500000, m.bankPassword(), {} };
        QVERIFY(m.bankTransfer(in).accepted);
        BankTransferRequest out { QStringLiteral("10880001"), 2, QStringLiteral("0105"), 100000, {},
            QStringLiteral("x") };
        QVERIFY(!m.bankTransfer(out).accepted);
        in.amount = DemoMarket::kUnansweredAmount;
        QVERIFY(m.bankTransfer(in).unanswered);
        // Refused transfers are recorded with what was asked for, so an unknown category, a bank
        // name of 300 characters and a negative amount have to come back unchanged.
        BankTransferRequest odd { QStringLiteral("10880001"), -4, QString(300, QLatin1Char('9')), -7, {}, {} };
        QVERIFY(!m.bankTransfer(odd).accepted);
        QVERIFY(m.allocate(QStringLiteral("10880002"), 3, 101, 1000000).accepted);
        QVERIFY(m.allocate(QStringLiteral("10880002"), 4, 102, 1000000).accepted);
        QVERIFY(m.allocate(QStringLiteral("10880002"), 5, 101, 1000000).accepted);
        // An unknown category, an unknown market and a negative amount at once; like other refused
        // allocations it still leaves a record.
        QVERIFY(!m.allocate(QStringLiteral("10880001"), 7, -3, -1).accepted);
    });
    QTest::newRow("subscriptions") << MarketScript([](DemoMarket &m) {
        QVERIFY(m.subscribe(QStringLiteral("10880001"), QStringLiteral("732168"), 101, 1000).accepted);
        QVERIFY(m.subscribe(QStringLiteral("10880001"), QStringLiteral("370789"), 102, 10).accepted);
        // The same account and code for the second time on one day, which is refused.
        QVERIFY(!m.subscribe(QStringLiteral("10880001"), QStringLiteral("732168"), 101, 1000).accepted);
    });
    QTest::newRow("algo tasks in every state") << MarketScript([](DemoMarket &m) {
        // The task engine works on the market passed in and places its slices there as orders.
        // Numbers start at 500, so a restored next number can be told from a default one.
        DemoAlgoTasks::Options options;
        options.firstTaskNo = 500;
        options.slices = 3;
        DemoAlgoTasks tasks(m, options);
        // A fixed time in milliseconds; the ticks are given relative to it, so the result does not
        // depend on the clock.
        const qint64 now = 1700000000000;
        const int limit = tasks.create(algoRequest(wire::Limit, 35000), now).task.taskNo;
        const int market = tasks.create(algoRequest(wire::Market, -100), now).task.taskNo;
        AlgoTaskRequest odd = algoRequest(0, 0);
        odd.side = -2;
        odd.timeStart = -10;
        odd.batchNo = -1;
        const int paused = tasks.create(odd, now).task.taskNo;
        const int stopped = tasks.create(algoRequest(wire::Limit, 35000), now).task.taskNo;
        tasks.tick(now + 1000);
        // Suspend and cancel come after the first tick and before the second, so the second one
        // meets a paused and a stopped task beside the two that go on.
        QVERIFY(tasks.operate(QStringLiteral("10880001"), paused, algo::Suspend, now).accepted);
        QVERIFY(tasks.operate(QStringLiteral("10880001"), stopped, algo::Cancel, now).accepted);
        tasks.tick(now + 2000);
        // Makes sure the tasks got going at all: tasks without slices or fills would read back
        // without showing much.
        QVERIFY(tasks.tasks(QStringLiteral("10880001"), limit).first().slicesSent > 0);
        QVERIFY(tasks.tasks(QStringLiteral("10880001"), market).first().cumQty > 0);
        AlgoTaskRequest long_ = algoRequest(wire::Limit, 35000);
        long_.name = QString(257, QLatin1Char('n'));
        // The task's name has the bound of 256 characters that order texts have, with a message of
        // its own.
        QCOMPARE(tasks.create(long_, now).errorText, QStringLiteral("算法任务信息过长"));
    });
}

// Every kind of record the market keeps reads back as it was written: from a whole state, and from the journal laid
// over the state before the changes.
void tst_DemoMarket::everyRecordReadsBack()
{
    QFETCH(MarketScript, script);
    QTemporaryDir dir;
    const QString stateFile = dir.filePath(QStringLiteral("state.json"));
    DemoJournal journal(stateFile);
    QString error;
    QVERIFY2(journal.open(&error), qPrintable(error));
    DemoMarket first(fixedBook());
    // The state before the changes is saved first and the journal attached only then: the journal
    // lines must fit exactly on this text when they are replayed.
    const QByteArray before = first.saveState();
    first.setJournal(&journal);
    script(first);
    // A QVERIFY that fails inside the script returns from the script alone, so the failure has to
    // be looked up here to stop this test too.
    if (QTest::currentTestFailed())
        return;
    // appended() is the number of the last line handed over, and commit() makes all lines up to it
    // durable. Without this the reading below could miss the last ones.
    QVERIFY(journal.commit(journal.appended()));
    // Detached before the last save, because the two markets compared with it have no journal
    // either.
    first.setJournal(nullptr);
    const QByteArray after = first.saveState();

    DemoMarket whole(fixedBook());
    QVERIFY2(whole.restoreState(after, &error), qPrintable(error));
    // Comparing the saved texts covers all that the state contains, without listing the fields;
    // firstDifference() turns a failure into one readable line.
    QVERIFY2(whole.saveState() == after, firstDifference(whole.saveState(), after).constData());

    QString stopped;
    const QVector<QJsonObject> lines = DemoJournal::read(stateFile, 0, &stopped);
    QVERIFY2(stopped.isEmpty(), qPrintable(stopped));
    // Each script changes something, so an empty journal would mean that changes went by
    // unrecorded.
    QVERIFY(!lines.isEmpty());
    DemoMarket replayed(fixedBook());
    // The old state with the journal on top must lead to the same text as the state saved after
    // the changes. A change that reaches only one of the two ways of keeping it shows up here.
    QVERIFY2(replayed.restoreState(before, lines, &error), qPrintable(error));
    QVERIFY2(replayed.saveState() == after, firstDifference(replayed.saveState(), after).constData());
}

void tst_DemoMarket::damagedStateIsRefusedWhole_data()
{
    // A row either changes one value in an otherwise good state or replaces the whole text. The
    // null value stands for a field that is not there.
    QTest::addColumn<QString>("path"); // "array/index/field", or empty for the whole text
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("not JSON") << QString() << QJsonValue() << QByteArray("{\"version\": 1, ");
    QTest::newRow("a JSON array") << QString() << QJsonValue() << QByteArray("[1, 2]");
    QTest::newRow("another version") << QStringLiteral("version") << QJsonValue(3) << QByteArray();
    QTest::newRow("unknown account") << QStringLiteral("accounts/0/fundAccount") << QJsonValue(QStringLiteral("x"))
                                     << QByteArray();
    QTest::newRow("balance not a number")
        << QStringLiteral("accounts/0/balance") << QJsonValue(QStringLiteral("lots")) << QByteArray();
    QTest::newRow("unknown security held")
        << QStringLiteral("accounts/0/positions/0/code") << QJsonValue(QStringLiteral("999999")) << QByteArray();
    QTest::newRow("more available than held")
        << QStringLiteral("accounts/0/positions/0/available") << QJsonValue(QStringLiteral("99999999")) << QByteArray();
    QTest::newRow("negative quantity") << QStringLiteral("orders/0/qty") << QJsonValue(QStringLiteral("-5"))
                                       << QByteArray();
    // orders/0 is the filled buy of 1,000 shares, so 5,000 filled is more than was ordered.
    QTest::newRow("filled beyond the quantity")
        << QStringLiteral("orders/0/cumQty") << QJsonValue(QStringLiteral("5000")) << QByteArray();
    QTest::newRow("order of an unknown security")
        << QStringLiteral("orders/0/code") << QJsonValue(QStringLiteral("999999")) << QByteArray();
    // Number 1 belongs to no order in the state, and an execution without its order cannot be
    // assigned.
    QTest::newRow("execution of no order")
        << QStringLiteral("executions/0/entrustNo") << QJsonValue(QStringLiteral("1")) << QByteArray();
    QTest::newRow("next number missing") << QStringLiteral("nextEntrust") << QJsonValue() << QByteArray();
    // accounts/4 is the credit account 98800003, with the financing contract of its margin buy.
    QTest::newRow("contract repaid beyond its opening")
        << QStringLiteral("accounts/4/contracts/0/repaidQty") << QJsonValue(QStringLiteral("5000")) << QByteArray();
    QTest::newRow("contract of an unknown kind")
        << QStringLiteral("accounts/4/contracts/0/kind") << QJsonValue(QStringLiteral("3")) << QByteArray();
    QTest::newRow("contract without an amount")
        << QStringLiteral("accounts/4/contracts/0/openingAmount") << QJsonValue() << QByteArray();
}

void tst_DemoMarket::damagedStateIsRefusedWhole()
{
    QFETCH(QString, path);
    QFETCH(QJsonValue, value);
    QFETCH(QByteArray, text);
    DemoMarket first(fixedBook());
    QVERIFY(first.placeOrder(request("10880001", "600036", 101, 1, 2, 35210, 1000)).accepted);
    // At the upper limit: it fills whatever the first order took of the book, and opens a contract.
    QVERIFY(first.placeOrder(request("98800003", "600036", 101, 14, 2, 38720, 1000)).accepted);
    // The contract rows edit contracts/0 of this account, which has to exist for their change to
    // mean anything.
    QCOMPARE(first.account(QStringLiteral("98800003"))->contracts.size(), 1);
    if (!path.isEmpty())
        text = demotest::edited(first.saveState(), path, value);
    DemoMarket second(fixedBook());
    // The state of the untouched market, to compare with after the refusal: a restore that fails
    // halfway must not leave a part of the damaged text behind.
    const QByteArray before = second.saveState();
    QString error;
    QVERIFY(!second.restoreState(text, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(second.saveState(), before);
}

void tst_DemoMarket::gatewayKeepsItsStateFile()
{
    QTemporaryDir dir;
    DemoGateway::Options options;
    options.tls = false;
    // Without steps the price stays where it is, so the buy at 35.00 cannot fill by chance and
    // must be found as new.
    options.stepsPerSecond = 0;
    options.market.levelQty = 1000;
    options.stateFile = dir.filePath(QStringLiteral("data/demo-state.json"));
    // A short delay before the gateway writes, so the test sees the save that follows a change and
    // not just the one at the stop.
    options.stateSaveDelayMs = 10;
    const QString a = QStringLiteral("10880001");
    QString entrustNo;
    {
        // The gateway lives in this block only; its destruction at the end ends the first run
        // before the next one opens the same files.
        DemoGateway gateway(options);
        QString error;
        QVERIFY2(gateway.start(&error), qPrintable(error));
        const PlaceResult placed = gateway.market().placeOrder(request("10880001", "600036", 101, 1, 2, 35000, 1000));
        QVERIFY(placed.accepted);
        entrustNo = placed.order.entrustNo;
        // On the disk shortly after the change, before any stop: the state and its journal hold it.
        const auto saved = [&] {
            // A market of its own reads the files while the gateway is still running, which is
            // what a start after a sudden end would find.
            DemoMarket kept;
            return readKept(options.stateFile, kept) && kept.order(a, entrustNo).has_value();
        };
        // Repeats the check while the event loop runs; the gateway's delayed save needs that loop
        // to be carried out.
        QTRY_VERIFY(saved());
    }
    {
        DemoGateway gateway(options);
        QString error;
        QVERIFY2(gateway.start(&error), qPrintable(error));
        // The second run has the order back and cancels it. The third then shows that a change
        // made to a restored order is kept as well.
        QCOMPARE(gateway.market().order(a, entrustNo)->status, int(wire::New));
        QVERIFY(gateway.market().cancelOrder(a, entrustNo).accepted);
    }
    {
        DemoGateway gateway(options);
        QString error;
        QVERIFY(gateway.start(&error));
        QCOMPARE(gateway.market().order(a, entrustNo)->status, int(wire::Canceled));
    }
    // A damaged file is set aside and the market starts from its set-up.
    QFile damaged(options.stateFile);
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    // Half a JSON text, written while no gateway is running. The start must still succeed, with
    // empty order lists, and the damaged text is kept under the name with ".bad".
    damaged.write("{ half");
    damaged.close();
    DemoGateway gateway(options);
    QString error;
    QVERIFY(gateway.start(&error));
    QVERIFY(gateway.market().orders(a).isEmpty());
    QVERIFY(QFile::exists(options.stateFile + QStringLiteral(".bad")));
}

// Snapshots taken between orders, some while lines wait for their sync: what is on the disk holds every order synced,
// and the journal files the snapshots cover go.
void tst_DemoMarket::compactionLosesNoChange()
{
    QTemporaryDir dir;
    DemoGateway::Options options;
    options.tls = false;
    options.stepsPerSecond = 0;
    options.market.levelQty = 1000;
    options.stateFile = dir.filePath(QStringLiteral("demo-state.json"));
    // Ten minutes, longer than the test takes, so no save of the gateway's own comes between the
    // steps counted here.
    options.stateSaveDelayMs = 600000; // the test takes the snapshots itself
    DemoGateway gateway(options);
    QString error;
    QVERIFY2(gateway.start(&error), qPrintable(error));
    const QString a = QStringLiteral("10880001");
    // The number of orders a start would find now, or -1 when the files cannot be read. As -1 is
    // below each value of `synced`, unreadable files fail the comparison too.
    const auto onDisk = [&] {
        DemoMarket kept;
        return readKept(options.stateFile, kept) ? kept.orders(a).size() : -1;
    };
    DemoJournal *journal = gateway.market().journal();
    QVERIFY(journal);
    int synced = 0;
    for (int i = 1; i <= 30; ++i) {
        QVERIFY(gateway.market().placeOrder(request("10880001", "600036", 101, 1, 2, 35000, 100)).accepted);
        if (i % 3 == 0)
            QVERIFY(gateway.saveState());
        if (i % 2 == 0) {
            QVERIFY(journal->commit(journal->appended()));
            synced = i;
        }
        const int held = onDisk();
        // At least the synced orders must be there. More is fine, since a snapshot also contains
        // orders whose lines had not been synced.
        QVERIFY2(held >= synced, qPrintable(QStringLiteral("%1 of %2").arg(held).arg(synced)));
        // Old journal files have to go once a snapshot covers them; otherwise their number would
        // grow with each of the ten snapshots.
        QVERIFY(DemoJournal::files(options.stateFile).size() <= 2);
    }
}

void tst_DemoMarket::damagedJournalKeepsWhatComesBeforeTheDamage_data()
{
    // `from` is a regular expression applied to the journal's whole text. The three orders give
    // one line each, so `kept` says how many lines were taken before the reading stopped.
    QTest::addColumn<QByteArray>("from"); // replaced in the journal by `to`
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<bool>("withState");
    QTest::addColumn<int>("kept"); // of the three orders
    QTest::addColumn<QString>("warning");
    QTest::newRow("intact") << QByteArray() << QByteArray() << true << 3 << QString();
    // A kill in the middle of a write: that line was never synced, so never answered.
    QTest::newRow("last line cut short") << QByteArray("}\n$") << QByteArray() << true << 2 << QString();
    // The leading line break in the pattern spares the first line, which has none before it.
    // Reading stops at the second, so order 1 stays and whatever follows the damage is dropped.
    QTest::newRow("a line damaged") << QByteArray("\n{\"accounts\"") << QByteArray("\n{\"accounts\"!!") << true << 1
                                    << QStringLiteral("line 2 is damaged");
    // The match takes in the line break at its end, so the third line has none left before it and
    // stays: only the second line goes. Change 3 then follows change 1, and nothing is taken after
    // the gap.
    QTest::newRow("a line missing") << QByteArray("\n{\"accounts\"[^\n]*\n") << QByteArray("\n") << true << 1
                                    << QStringLiteral("follows change 1 with 3");
    // Journal lines are changes and no whole state. With the state file gone there is nothing to
    // apply them to, so the market starts with no orders.
    QTest::newRow("no state to lay it over")
        << QByteArray() << QByteArray() << false << 0 << QStringLiteral("without the state file set aside");
}

void tst_DemoMarket::damagedJournalKeepsWhatComesBeforeTheDamage()
{
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    QFETCH(bool, withState);
    QFETCH(int, kept);
    QFETCH(QString, warning);
    QTemporaryDir dir;
    DemoGateway::Options options;
    options.tls = false;
    options.stepsPerSecond = 0;
    options.market.levelQty = 1000;
    options.stateFile = dir.filePath(QStringLiteral("demo-state.json"));
    {
        DemoMarket market(fixedBook());
        QFile state(options.stateFile);
        // The state is written before the orders are placed, so the journal alone knows them and
        // damage to it cannot be hidden by the state.
        QVERIFY(state.open(QIODevice::WriteOnly) && state.write(market.saveState()) > 0);
        state.close();
        DemoJournal journal(options.stateFile);
        QString error;
        QVERIFY(journal.open(&error));
        market.setJournal(&journal);
        for (int i = 0; i < 3; ++i)
            QVERIFY(market.placeOrder(request("10880001", "600036", 101, 1, 2, 35000, 100)).accepted);
        QVERIFY(journal.commit(journal.appended()));
        // The journal is declared after the market and so destroyed before it; the market must not
        // be left pointing at it.
        market.setJournal(nullptr);
    }
    const QString journalFile = DemoJournal::files(options.stateFile).value(0);
    QFile file(journalFile);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QString text = QString::fromUtf8(file.readAll());
    if (!from.isEmpty())
        text.replace(QRegularExpression(QString::fromUtf8(from)), QString::fromUtf8(to));
    // Emptied before writing, since the changed text can be shorter and the end of the old one
    // would stay behind it.
    file.resize(0);
    file.write(text.toUtf8());
    file.close();
    if (!withState)
        QFile::remove(options.stateFile);
    // Has to be set up before the start that prints the warning. Qt Test also fails when an
    // announced message does not come, so this checks the warning as well as silencing it.
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(warning)));

    // Starting on the damaged files must succeed: a gateway that refused would also withhold what
    // lies before the damage.
    DemoGateway gateway(options);
    QString error;
    QVERIFY2(gateway.start(&error), qPrintable(error));
    QCOMPARE(gateway.market().orders(QStringLiteral("10880001")).size(), kept);
    // A damaged journal is kept as it was beside the state.
    if (!warning.isEmpty())
        QVERIFY(QFile::exists(journalFile + QStringLiteral(".bad")));
    // What the start wrote holds what was taken: the old journal has nothing left to add.
    gateway.stop();
    DemoMarket again(fixedBook());
    QFile saved(options.stateFile);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    // Restored from the state file alone, without journal lines. The orders must all be in it,
    // because the stop leaves no journal file behind.
    QVERIFY(again.restoreState(saved.readAll(), &error));
    QCOMPARE(again.orders(QStringLiteral("10880001")).size(), kept);
    QVERIFY(DemoJournal::files(options.stateFile).isEmpty());
}

void tst_DemoMarket::marginBuysOpenFinancingThatRepaymentsReduce()
{
    DemoMarket m(fixedBook());
    const QString a = QStringLiteral("98800003");
    const qint64 cash = m.account(a)->balance;

    // Bought on credit: the cash stays, the shares come in, one financing contract owes amount and commission.
    const PlaceResult buy = m.placeOrder(request("98800003", "600036", 101, 14, 2, 35210, 1000));
    QVERIFY2(buy.accepted, qPrintable(buy.errorText));
    Account acc = *m.account(a);
    QCOMPARE(acc.balance, cash);
    QCOMPARE(acc.frozen, 0);
    // No quota is held any more: the order is filled, and what it used has become the debt of the
    // contract.
    QCOMPARE(acc.creditFrozen, 0);
    QCOMPARE(acc.positions.value(QStringLiteral("600036.101")).total, 1000);
    QCOMPARE(acc.contracts.size(), 1);
    QCOMPARE(acc.contracts[0].kind, 1);
    // The contract takes the number of the order that opened it as its serial.
    QCOMPARE(acc.contracts[0].serial, buy.order.entrustNo);
    QCOMPARE(acc.contracts[0].openingQty, 1000);
    // 35,210,000 for the shares and 10,563 commission make a debt of 35,220,563; the commission is
    // borrowed too.
    QCOMPARE(acc.financingDebt(), 35210000 + 10563);

    // A resting margin buy holds financing quota, not cash; its cancel gives the quota back.
    const PlaceResult resting = m.placeOrder(request("98800003", "600036", 101, 14, 2, 35000, 1000));
    QVERIFY(resting.accepted);
    // 1,000 x 35.00 and 3 in 10,000 of it: 35,000,000 + 10,500. This is held against the financing
    // limit, while the cash stays free.
    QCOMPARE(m.account(a)->creditFrozen, 35000000 + 10500);
    QCOMPARE(m.account(a)->frozen, 0);
    QVERIFY(m.cancelOrder(a, resting.order.entrustNo).accepted);
    QCOMPARE(m.account(a)->creditFrozen, 0);

    // Nothing of it repaid today.
    const int today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd")).toInt();
    QCOMPARE(acc.contracts[0].repaidBySale(today), 0);
    QCOMPARE(acc.contracts[0].repaidInCash(today), 0);

    // Part of the debt repaid in cash, the rest by selling another holding; what is left over is cash.
    const PlaceResult repay = m.placeOrder(request("98800003", "", 101, 21, 2, 0, 10000000));
    QVERIFY2(repay.accepted, qPrintable(repay.errorText));
    acc = *m.account(a);
    QCOMPARE(acc.balance, cash - 10000000);
    QCOMPARE(acc.financingDebt(), 35210000 + 10563 - 10000000);
    QCOMPARE(m.order(a, repay.order.entrustNo)->status, 8);
    QCOMPARE(acc.contracts[0].repaidInCash(today), 10000000);
    QCOMPARE(acc.contracts[0].repaidBySale(today), 0);

    const qint64 bid = m.quote(m.indexOf(QStringLiteral("601318"), 101)).bids[0].price;
    // Side 15 sells a holding to repay. At a bid of 45.60 the 1,000 shares bring 45,600,000, less
    // 13,680 commission and 22,800 stamp duty. 25,220,563 of that settles the debt and 20,342,957
    // is left as cash.
    const PlaceResult sale = m.placeOrder(request("98800003", "601318", 101, 15, 2, bid, 1000));
    QVERIFY2(sale.accepted, qPrintable(sale.errorText));
    acc = *m.account(a);
    const qint64 amount = bid * 1000;
    // Adding 5000 before dividing by 10000 rounds each fee half up in whole numbers, commission at
    // 3 and stamp duty at 5 in 10,000.
    const qint64 proceeds = amount - (amount * 3 + 5000) / 10000 - (amount * 5 + 5000) / 10000;
    QCOMPARE(acc.financingDebt(), 0);
    QCOMPARE(acc.balance, cash - 10000000 + proceeds - (35210000 + 10563 - 10000000));
    QCOMPARE(acc.positions.value(QStringLiteral("601318.101")).total, 1000);
    // The contract counts repayments by sale and in cash separately, each for a given day. Only
    // what the debt still needed counts as repaid, not the whole proceeds.
    QCOMPARE(acc.contracts[0].repaidBySale(today), 35210000 + 10563 - 10000000);
    QCOMPARE(acc.contracts[0].repaidInCash(today), 10000000);
    // Another day's figures are not today's; the state keeps the day's.
    QCOMPARE(acc.contracts[0].repaidBySale(today + 1), 0);
    QCOMPARE(acc.contracts[0].repaidInCash(today + 1), 0);
    DemoMarket again(fixedBook());
    QString error;
    QVERIFY2(again.restoreState(m.saveState(), &error), qPrintable(error));
    // The two figures are compared again after a restart on the same day, as they are separate
    // from the amount left.
    QCOMPARE(again.account(a)->contracts[0].repaidBySale(today), 35210000 + 10563 - 10000000);
    QCOMPARE(again.account(a)->contracts[0].repaidInCash(today), 10000000);
}

void tst_DemoMarket::shortSalesOpenLendingThatReturnsReduce()
{
    DemoMarket m(fixedBook());
    const QString a = QStringLiteral("98800004");
    const qint64 cash = m.account(a)->balance;
    const int index = m.indexOf(QStringLiteral("600036"), 101);

    // Sold without holding: the proceeds come in, the held shares stay, a lending contract owes the shares.
    const qint64 bid = m.quote(index).bids[0].price;
    // Side 13 sells borrowed shares. The account also owns 1,000 of the same security, and the
    // sale must not touch them: the holding is checked below.
    const PlaceResult shortSale = m.placeOrder(request("98800004", "600036", 101, 13, 2, bid, 1000));
    QVERIFY2(shortSale.accepted, qPrintable(shortSale.errorText));
    Account acc = *m.account(a);
    const qint64 amount = bid * 1000;
    QCOMPARE(acc.balance, cash + amount - (amount * 3 + 5000) / 10000 - (amount * 5 + 5000) / 10000);
    QCOMPARE(acc.positions.value(QStringLiteral("600036.101")).total, 1000);
    QCOMPARE(acc.contracts.size(), 1);
    QCOMPARE(acc.contracts[0].kind, 2);
    QCOMPARE(acc.contracts[0].qtyLeft(), 1000);
    // What is owed is a number of shares, so its value follows the last price and not the price of
    // the sale.
    QCOMPARE(m.shortDebtValue(a), 1000 * m.quote(index).last);

    // Shares bought to return go to the contract, not the holding.
    const qint64 ask = m.quote(index).asks[0].price;
    // Side 16 buys shares to give back: 600 of the 1,000 owed are settled and none enter the
    // holding.
    QVERIFY(m.placeOrder(request("98800004", "600036", 101, 16, 2, ask, 600)).accepted);
    acc = *m.account(a);
    QCOMPARE(acc.contracts[0].qtyLeft(), 400);
    QCOMPARE(acc.positions.value(QStringLiteral("600036.101")).total, 1000);

    // Returning held shares directly takes only what is owed.
    const PlaceResult back = m.placeOrder(request("98800004", "600036", 101, 20, 2, 0, 1000));
    QVERIFY2(back.accepted, qPrintable(back.errorText));
    acc = *m.account(a);
    QCOMPARE(acc.contracts[0].qtyLeft(), 0);
    QCOMPARE(acc.positions.value(QStringLiteral("600036.101")).total, 600);
    const Order done = *m.order(a, back.order.entrustNo);
    QCOMPARE(done.cumQty, 400);
    QCOMPARE(done.status, 17);
}

void tst_DemoMarket::collateralMovesBetweenRelatedAccounts_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<int>("side");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");

    // Side 22 moves shares from the ordinary account to its related credit account and side 19
    // moves them back. `from` and `to` are the accounts whose holdings change, whichever of the
    // two the request names.
    QTest::newRow("in, sent on the credit account")
        << QStringLiteral("98800003") << 22 << QStringLiteral("600036.101") << "10880002"
        << "98800003";
    QTest::newRow("in, sent on the ordinary account")
        << QStringLiteral("10880002") << 22 << QStringLiteral("600036.101") << "10880002"
        << "98800003";
    QTest::newRow("out of the credit account")
        << QStringLiteral("98800003") << 19 << QStringLiteral("601318.101") << "98800003"
        << "10880002";
    // The pairs are fixed: 98800004 belongs with 10880001, and 98800003 with 10880002. This row
    // would fail if all credit accounts drew on the same ordinary one.
    QTest::newRow("in to the second credit account")
        << QStringLiteral("98800004") << 22 << QStringLiteral("000001.102") << "10880001"
        << "98800004";
}

void tst_DemoMarket::collateralMovesBetweenRelatedAccounts()
{
    QFETCH(QString, account);
    QFETCH(int, side);
    QFETCH(QString, code);
    QFETCH(QString, from);
    QFETCH(QString, to);

    DemoMarket m(fixedBook());
    // The copies are taken before the move. A position that does not exist yet reads as an empty
    // one with zeros, so the sums also hold when the target has none.
    const Position source = m.account(from)->positions.value(code);
    const qint64 before = m.account(to)->positions.value(code).total;
    const qint64 beforeCost = m.account(to)->positions.value(code).cost;
    // "600036.101" is cut at the dot: the second section gives the market here and the first one
    // the code below.
    OrderRequest r = request("", "", code.section(QLatin1Char('.'), 1).toInt(), side, 1, 0, 100);
    r.fundAccount = account;
    r.code = code.section(QLatin1Char('.'), 0, 0);
    const PlaceResult moved = m.placeOrder(r);
    QVERIFY2(moved.accepted, qPrintable(moved.errorText));
    QCOMPARE(m.account(from)->positions.value(code).total, source.total - 100);
    QCOMPARE(m.account(from)->positions.value(code).available, source.available - 100);
    const Position arrived = m.account(to)->positions.value(code);
    QCOMPARE(arrived.total, before + 100);
    // All shares at the target can be sold at once: a move is no purchase and starts no wait until
    // the next day.
    QCOMPARE(arrived.available, arrived.total);
    // The position must carry the target's shareholder account for that exchange, not the
    // source's.
    QCOMPARE(arrived.stockAcc,
        code.endsWith(QLatin1String(".101")) ? m.account(to)->shanghaiAccount : m.account(to)->shenzhenAccount);
    // The cost goes along in proportion; nothing is bought or sold.
    QCOMPARE(m.account(from)->positions.value(code).cost + arrived.cost, source.cost + beforeCost);
    QVERIFY(arrived.cost > beforeCost);
    QVERIFY(m.executions(account).isEmpty());
    QCOMPARE(m.order(account, moved.order.entrustNo)->status, 8);
    // Pushes: the order accepted and done, both accounts' cash, both positions.
    int positions = 0;
    for (const Change &c : moved.changes)
        positions += c.kind == Change::PositionChanged;
    // Two holdings in two accounts have changed, and a client showing either of them needs its own
    // push.
    QCOMPARE(positions, 2);
}

void tst_DemoMarket::quantitiesAreCountedAsTheCounterCounts_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("side");
    QTest::addColumn<qint64>("price");
    QTest::addColumn<qint64>("qty");
    QTest::addColumn<qint64>("amount"); // what the fill moves, before fees
    QTest::addColumn<qint64>("held"); // change of the holding, in counted units
    QTest::addColumn<qint64>("value"); // change of the holdings' value at the last prices

    // Last prices: 600036 35.20, 510300 3.850, 019740 101.250, the repo rate 1.850.
    QTest::newRow("share: a yuan price a share")
        << "10880001"
        << "600036" << 1 << qint64(35210) << qint64(100) << qint64(3521000) << qint64(100) << qint64(3520000);
    // Funds move in steps of 0.001: bought at the ask of 3.851 and valued at the last price of
    // 3.850, 1,000 units show a loss of 1 yuan at once.
    QTest::newRow("fund: a yuan price a unit")
        << "10880001"
        << "510300" << 1 << qint64(3851) << qint64(1000) << qint64(3851000) << qint64(1000) << qint64(3850000);
    // 20 hands are 200 pieces: 200 x 101.251 = 20,250.2 yuan. The holding grows by 20, not 200, as
    // it is counted in hands.
    QTest::newRow("Shanghai bond bought in hands of ten pieces")
        << "10880001"
        << "019740" << 1 << qint64(101251) << qint64(20) << qint64(20250200) << qint64(20) << qint64(20250000);
    QTest::newRow("Shanghai bond sold in hands")
        << "10880001"
        << "019740" << 2 << qint64(101250) << qint64(20) << qint64(20250000) << qint64(-20) << qint64(-20250000);
    // 30 hands lend 30,000 yuan. The loan enters no position, so holding and market value both
    // stay as they are.
    QTest::newRow("repo: a hand lends 1,000 yuan whatever the rate")
        << "10880003"
        << "204001" << 4 << qint64(1850) << qint64(30) << qint64(30000000) << qint64(0) << qint64(0);
}

// What the desks show is priced from these figures: quantity times price, ten pieces a hand of Shanghai bonds, the
// repo at its face value.
void tst_DemoMarket::quantitiesAreCountedAsTheCounterCounts()
{
    QFETCH(QString, account);
    QFETCH(QString, code);
    QFETCH(int, side);
    QFETCH(qint64, price);
    QFETCH(qint64, qty);
    QFETCH(qint64, amount);
    QFETCH(qint64, held);
    QFETCH(qint64, value);

    DemoMarket m(fixedBook());
    const int index = m.indexOf(code, 101);
    const SecurityDef &def = m.securities()[index];
    const QString key = code + QStringLiteral(".101");
    const Account before = *m.account(account);
    const qint64 valueBefore = m.assets(account)->marketValue;
    OrderRequest r = request("", "", 101, side, wire::Limit, price, qty);
    r.fundAccount = account;
    r.code = code;
    const PlaceResult placed = m.placeOrder(r);
    QVERIFY2(placed.accepted, qPrintable(placed.errorText));
    const Order o = *m.order(account, placed.order.entrustNo);
    QCOMPARE(o.status, int(wire::Filled));
    QCOMPARE(o.cumQty, qty);
    QCOMPARE(o.cumAmount, amount);
    const Account after = *m.account(account);
    // Commission and stamp duty are asked from the market's own functions, which know for which
    // kinds of security and which sides they fall due.
    const qint64 fees = DemoMarket::commission(def, amount) + DemoMarket::stampDuty(def, side, amount);
    // Repo lending is sent on a selling side but pays cash out, so it is counted with the buys
    // here.
    const bool spends = side == wire::Buy || def.kind == SecurityKind::Repo;
    QCOMPARE(after.balance - before.balance, spends ? -(amount + fees) : amount - fees);
    QCOMPARE(after.positions.value(key).total - before.positions.value(key).total, held);
    // The change is valued at the last price, not the price paid, which is why the table gives
    // value and amount separately.
    QCOMPARE(m.assets(account)->marketValue - valueBefore, value);
}

void tst_DemoMarket::maximumQuantities_data()
{
    // `before` brings the market into the state the row needs, and `most` is the answer expected
    // there. Most rows are also tried out as real orders afterwards.
    QTest::addColumn<MarketScript>("before");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("market");
    QTest::addColumn<int>("side");
    QTest::addColumn<qint64>("price");
    QTest::addColumn<qint64>("most");

    const MarketScript nothing = [](DemoMarket &) {};
    // 10880004: 150,000 yuan. 600036 at 35.20 costs 3,521,056 thousandths a lot with its commission.
    QTest::newRow("share buy: whole lots the cash covers") << nothing << "10880004"
                                                           << "600036" << 101 << 1 << qint64(35200) << qint64(4200);
    // One hand costs 1,012,500 and 304 commission. 150,000,000 / 1,012,804 gives 148 whole hands.
    QTest::newRow("Shanghai bond buy: whole hands, 1,012,804 thousandths each")
        << nothing << "10880004"
        << "019740" << 101 << 1 << qint64(101250) << qint64(148);
    // 150 hands use up the 150,000 yuan to the last one, so the answer leaves no room for a
    // commission on top.
    QTest::newRow("repo lending: 1,000 yuan a hand, whatever the rate")
        << nothing << "10880004"
        << "204001" << 101 << 4 << qint64(1850) << qint64(150);
    QTest::newRow("repo borrowing: none") << nothing << "10880004"
                                          << "204001" << 101 << 1 << qint64(0) << qint64(0);
    QTest::newRow("bond sale: the hands held") << nothing << "10880001"
                                               << "019740" << 101 << 2 << qint64(101250) << qint64(200);
    // 10880002 keeps 300,000 of its 500,000 yuan in its Shanghai part.
    QTest::newRow("two parts: a Shanghai buy from the Shanghai part")
        << nothing << "10880002"
        << "600036" << 101 << 1 << qint64(35200) << qint64(8500);
    // The Shenzhen part is the 200,000 yuan left beside Shanghai's 300,000. A lot costs 1,080,000
    // + 324, which goes into it 185 times.
    QTest::newRow("two parts: a Shenzhen buy from the Shenzhen part")
        << nothing << "10880002"
        << "000001" << 102 << 1 << qint64(10800) << qint64(18500);
    // 98800003: 800,000 yuan, a lending limit of 1,000,000 yuan.
    QTest::newRow("short sale: within the lending limit") << nothing << "98800003"
                                                          << "600519" << 101 << 13 << qint64(1485000) << qint64(600);
    // 300 shares sold short count at 1,650 as 495,000 yuan, leaving 505,000 of the limit. At
    // 148,500 yuan a lot that makes three lots.
    QTest::newRow("short sale: the limit less the short debt") << MarketScript([](DemoMarket &m) {
        QVERIFY(place(m, "98800003", "600519", 101, wire::ShortSell, wire::Limit, 1650000, 300).accepted);
    }) << "98800003"
                                                               << "600519" << 101 << 13 << qint64(1485000)
                                                               << qint64(300);
    QTest::newRow("short sale on an ordinary account: none") << nothing << "10880001"
                                                             << "600519" << 101 << 13 << qint64(1485000) << qint64(0);
    QTest::newRow("direct repayment: the debt") << MarketScript([](DemoMarket &m) {
        QVERIFY(place(m, "98800003", "600036", 101, wire::MarginBuy, wire::Limit, 35210, 1000).accepted);
    }) << "98800003"
                                                << "" << 0 << 21 << qint64(0) << qint64(35210000 + 10563);
    // 1,000 shares at 1,650.01 and 100 at 1,650.02 cost about 1,815,012 yuan, far more than the
    // 800,000 in cash; a repayment can go no further than the cash.
    QTest::newRow("direct repayment: the debt as far as the cash goes") << MarketScript([](DemoMarket &m) {
        QVERIFY(place(m, "98800003", "600519", 101, wire::MarginBuy, wire::Limit, 1650020, 1100).accepted);
    }) << "98800003"
                                                                        << "" << 101 << 21 << qint64(0)
                                                                        << qint64(800000000);
    QTest::newRow("direct repayment without debt") << nothing << "98800003"
                                                   << "" << 101 << 21 << qint64(0) << qint64(0);
    // Owed are 500 shares while the account holds 1,000 of them; the debt sets the bound, not the
    // holding.
    QTest::newRow("return of shares: what is owed") << MarketScript([](DemoMarket &m) {
        QVERIFY(place(m, "98800004", "600036", 101, wire::ShortSell, wire::Limit, 35200, 500).accepted);
    }) << "98800004"
                                                    << "600036" << 101 << 20 << qint64(0) << qint64(500);
    QTest::newRow("collateral in: what the related account holds")
        << nothing << "98800003"
        << "600036" << 101 << 22 << qint64(0) << qint64(3000);
    QTest::newRow("collateral out without debt: what is held") << nothing << "98800003"
                                                               << "601318" << 101 << 19 << qint64(0) << qint64(2000);
    // Total 1,375,800,000 against a debt of 435,792,699: 68,421,903 may go, 1,500 shares at 45.60.
    QTest::newRow("collateral out: as far as the ratio stays 300%")
        << MarketScript(marginBoughtNearTheRatio) << "98800003"
        << "601318" << 101 << 19 << qint64(0) << qint64(1500);
}

void tst_DemoMarket::maximumQuantities()
{
    QFETCH(MarketScript, before);
    QFETCH(QString, account);
    QFETCH(QString, code);
    QFETCH(int, market);
    QFETCH(int, side);
    QFETCH(qint64, price);
    QFETCH(qint64, most);

    DemoMarket m(fixedBook());
    before(m);
    // A check that fails in `before` ends only that function, and the answer below would then be
    // compared in the wrong state.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(m.maxOrderQty(account, code, market, side, price), most);
    // A return of shares takes what is owed of a larger quantity, and a repayment is an amount.
    if (most == 0 || side == wire::RepayCash || side == wire::ReturnShares)
        return;
    // The answer is what the counter takes: one lot or hand more is refused.
    const int lot = int(m.securities()[m.indexOf(code, market)].lot);
    const bool direct = side == wire::CollateralIn || side == wire::CollateralOut || side == wire::ReturnShares;
    // First one lot too many, which must be refused. Direct moves carry price 0 and are sent as
    // market orders, the others as limit orders at the price that was asked about.
    OrderRequest r = request("", "", market, side, direct ? wire::Market : wire::Limit, price, most + lot);
    r.fundAccount = account;
    r.code = code;
    QVERIFY(!m.placeOrder(r).accepted);
    // The refused order has changed neither cash nor shares, so the same market can now be sent
    // exactly the maximum, which it has to accept.
    r.qty = most;
    const PlaceResult placed = m.placeOrder(r);
    QVERIFY2(placed.accepted, qPrintable(placed.errorText));
}

void tst_DemoMarket::shortSalesStayWithinTheLendingLimitAndKeepTheirProceeds()
{
    DemoMarket m(fixedBook());
    const QString a = QStringLiteral("98800003");
    const Account start = *m.account(a);

    // 1,500 x 1,485 is past the 1,000,000 yuan the account may sell short.
    const PlaceResult tooMuch = m.placeOrder(request("98800003", "600519", 101, 13, 2, 1485000, 1500));
    // 1,500 x 1,485 is 2,227,500 yuan, more than twice the limit.
    QVERIFY(!tooMuch.accepted);
    QVERIFY2(tooMuch.errorText.startsWith(QStringLiteral("融券额度不足")), qPrintable(tooMuch.errorText));

    // A sale of 500 at 1,650: the proceeds come in, yet stay kept for buying back; only the fees leave the cash.
    const PlaceResult sold = m.placeOrder(request("98800003", "600519", 101, 13, 2, 1650000, 500));
    QVERIFY2(sold.accepted, qPrintable(sold.errorText));
    const qint64 amount = qint64(1650000) * 500;
    // On 825,000,000 these are 247,500 commission and 412,500 stamp duty, 660,000 together.
    const qint64 fees = (amount * 3 + 5000) / 10000 + (amount * 5 + 5000) / 10000;
    Account acc = *m.account(a);
    QCOMPARE(acc.balance, start.balance + amount - fees);
    // The balance contains the proceeds and the available cash does not: it falls by the fees
    // alone. The 825,000,000 are kept for buying the shares back.
    QCOMPARE(acc.available(), start.available() - fees);
    QCOMPARE(acc.keptProceeds(), amount);
    // One thousandth more than what is available must not leave the counter, although the balance
    // would cover it many times over.
    QVERIFY(!m.allocate(a, 4, 101, acc.available() + 1).accepted);
    DemoMarket::CreditFigures figures = *m.creditFigures(a);
    QCOMPARE(figures.shortProceeds, amount);
    QCOMPARE(figures.lendingQuota, 1000000000 - amount);

    // 175,000 yuan of the limit are left: 300 x 1,650 is too much; a resting short sale holds its share until it ends.
    QVERIFY(m.placeOrder(request("98800003", "600519", 101, 13, 2, 1650000, 300))
                .errorText.startsWith(QStringLiteral("融券额度不足")));
    const PlaceResult resting = m.placeOrder(request("98800003", "600519", 101, 13, 2, 1700000, 100));
    QVERIFY2(resting.accepted, qPrintable(resting.errorText));
    // 175,000,000 less the 170,000,000 of the resting sale leaves 5,000,000, so the next 100
    // shares at 1,650 no longer fit. The cancel brings the 170,000,000 back.
    QCOMPARE(m.creditFigures(a)->lendingQuota, 1000000000 - amount - 1700000 * 100);
    QVERIFY(!m.placeOrder(request("98800003", "600519", 101, 13, 2, 1650000, 100)).accepted);
    QVERIFY(m.cancelOrder(a, resting.order.entrustNo).accepted);
    QCOMPARE(m.creditFigures(a)->lendingQuota, 1000000000 - amount);

    // A buy to return spends the kept proceeds first; other cash stays as it was while it works and after.
    const qint64 availableBefore = m.account(a)->available();
    const PlaceResult back = m.placeOrder(request("98800003", "600519", 101, 16, 2, 1600000, 100));
    QVERIFY2(back.accepted, qPrintable(back.errorText));
    // The buy at 1,600 rests and holds its cash, but that is taken from the kept proceeds, so the
    // cash available for other things does not move.
    QCOMPARE(m.account(a)->available(), availableBefore);
    m.moveTo(m.indexOf(QStringLiteral("600519"), 101), 1599000);
    acc = *m.account(a);
    QCOMPARE(m.order(a, back.order.entrustNo)->status, int(wire::Filled));
    QCOMPARE(acc.contracts.first().qtyLeft(), 400);
    // 100 of the 500 shares are returned, so a fifth of the proceeds is released and 660,000,000
    // stay kept.
    QCOMPARE(acc.keptProceeds(), amount * 4 / 5);
    // Bought back at 1,599.01 what was sold at 1,650: the difference is free cash now.
    const qint64 paid = qint64(1599010) * 100;
    // 165,000,000 released, less 159,901,000 for the shares and 47,970 commission: 5,051,030
    // thousandths become available.
    QCOMPARE(acc.available(), availableBefore + amount / 5 - paid - (paid * 3 + 5000) / 10000);

    // The kept proceeds survive a restart, as the contracts do.
    DemoMarket restarted(fixedBook());
    QString error;
    QVERIFY2(restarted.restoreState(m.saveState(), &error), qPrintable(error));
    QCOMPARE(restarted.account(a)->available(), acc.available());
}

void tst_DemoMarket::collateralMovesOutOnlyWhileTheRatioHolds()
{
    DemoMarket m(fixedBook());
    const QString a = QStringLiteral("98800003");
    marginBoughtNearTheRatio(m);
    const DemoMarket::CreditFigures f = *m.creditFigures(a);
    QCOMPARE(f.total, 1375800000);
    QCOMPARE(f.debt(), 435792699);
    // The collateral may shrink to three times the debt, 1,307,378,097, so 68,421,903 may leave.
    // 1,600 shares at 45.60 are 72,960,000 and too much, while 1,500 are 68,400,000 and just fit.
    const PlaceResult refused = place(m, "98800003", "601318", 101, wire::CollateralOut, wire::Market, 0, 1600);
    QVERIFY(!refused.accepted);
    QVERIFY2(
        refused.errorText.startsWith(QStringLiteral("划出后维持担保比例将低于300%")), qPrintable(refused.errorText));
    QVERIFY(place(m, "98800003", "601318", 101, wire::CollateralOut, wire::Market, 0, 1500).accepted);
    // 1,307,400,000 left against 435,792,699 owed: hardly above 3, so an error of a single lot
    // would show here.
    QVERIFY(m.creditFigures(a)->ratio() >= 3.0);
    // Moving in is never held back by the ratio.
    QVERIFY(place(m, "98800003", "600036", 101, wire::CollateralIn, wire::Market, 0, 100).accepted);
}

void tst_DemoMarket::restingBuysLowerTheirExchangePart_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("market");
    QTest::addColumn<int>("side");
    QTest::addColumn<qint64>("price");
    QTest::addColumn<qint64>("qty");
    // The four rows cover both parts of the account and the three ways of counting an amount. Each
    // price is chosen to stay off the other side of the book, so the order rests and freezes cash.
    QTest::newRow("Shanghai share") << "600036" << 101 << 1 << qint64(35000) << qint64(1000);
    QTest::newRow("Shenzhen share") << "000001" << 102 << 1 << qint64(10700) << qint64(1000);
    QTest::newRow("Shanghai bond") << "019740" << 101 << 1 << qint64(101000) << qint64(50);
    // A lender asks for a rate and waits for a bid that pays it. 1.900 is above the best bid of
    // 1.850, so the 20,000 yuan stay frozen.
    QTest::newRow("Shanghai repo lent above the bids") << "204001" << 101 << 4 << qint64(1900) << qint64(20);
}

// 10880002 keeps its fast cash in a Shanghai and a Shenzhen part: what a working buy freezes comes off its own part.
void tst_DemoMarket::restingBuysLowerTheirExchangePart()
{
    QFETCH(QString, code);
    QFETCH(int, market);
    QFETCH(int, side);
    QFETCH(qint64, price);
    QFETCH(qint64, qty);

    DemoMarket m(fixedBook());
    const QString a = QStringLiteral("10880002");
    const Account before = *m.account(a);
    OrderRequest r = request("10880002", "", market, side, wire::Limit, price, qty);
    r.code = code;
    const PlaceResult placed = m.placeOrder(r);
    QVERIFY2(placed.accepted, qPrintable(placed.errorText));
    const Order o = *m.order(a, placed.order.entrustNo);
    // The order has to be working and hold cash; if it had filled, the comparisons below would
    // measure a payment and not a freeze.
    QCOMPARE(o.status, int(wire::New));
    QVERIFY(o.frozen > 0);
    // The same figures must hold right after the order and again after a restart. The frozen sum
    // comes off the part of the order's exchange only, the other part stays as it was, and both
    // still add up to the available cash.
    const auto check = [&](const Account &now) {
        QCOMPARE(now.available(), before.available() - o.frozen);
        QCOMPARE(now.shanghaiAvailable(), before.shanghaiAvailable() - (market == 101 ? o.frozen : 0));
        QCOMPARE(now.shenzhenAvailable(), before.shenzhenAvailable() - (market == 102 ? o.frozen : 0));
        QCOMPARE(now.shanghaiAvailable() + now.shenzhenAvailable(), now.available());
    };
    check(*m.account(a));
    // The checks inside the lambda return only from it, so a failure has to be noticed here.
    if (QTest::currentTestFailed())
        return;
    // The parts follow from the working orders again after a restart.
    DemoMarket restarted(fixedBook());
    QString error;
    QVERIFY2(restarted.restoreState(m.saveState(), &error), qPrintable(error));
    check(*restarted.account(a));
    if (QTest::currentTestFailed())
        return;
    // The cancel gives the part back whole.
    QVERIFY(restarted.cancelOrder(a, o.entrustNo).accepted);
    QCOMPARE(restarted.account(a)->shanghaiAvailable(), before.shanghaiAvailable());
    QCOMPARE(restarted.account(a)->shenzhenAvailable(), before.shenzhenAvailable());
}

namespace {

// A state as the market wrote it while it counted Shanghai bonds and the repo in pieces (version 1): their
// quantities ten times what they are in hands, `extra` pieces more on the first bond holding.
QByteArray inPieces(const QByteArray &state, qint64 extra)
{
    QJsonObject root = QJsonDocument::fromJson(state).object();
    // Only the Shanghai bond and the Shanghai repo were counted in pieces. The exchange is
    // compared too, because a code alone does not name a security.
    const auto counted = [](const QJsonObject &o) {
        return o.value(QStringLiteral("market")).toString() == QLatin1String("101")
            && (o.value(QStringLiteral("code")).toString() == QLatin1String("019740")
                || o.value(QStringLiteral("code")).toString() == QLatin1String("204001"));
    };
    // The state holds its numbers as text, so each is read, changed and written back as text:
    // "200" becomes "2000", or "2005" with 5 extra pieces.
    const auto times = [](QJsonObject &o, std::initializer_list<const char *> names, qint64 add) {
        for (const char *name : names)
            o.insert(
                QLatin1String(name), QString::number(o.value(QLatin1String(name)).toString().toLongLong() * 10 + add));
    };
    QJsonArray accounts;
    bool first = true;
    for (const QJsonValue &v : root.value(QStringLiteral("accounts")).toArray()) {
        QJsonObject a = v.toObject();
        QJsonArray positions;
        for (const QJsonValue &pv : a.value(QStringLiteral("positions")).toArray()) {
            QJsonObject p = pv.toObject();
            if (counted(p)) {
                // The extra pieces go to a single holding, in all three of its counts alike, so
                // that its figures still agree with each other and only the odd hand is left to
                // object to.
                times(p, { "total", "available", "initial" }, first ? extra : 0);
                first = false;
            }
            positions.append(p);
        }
        // QJson arrays and objects are values: the loop changes copies, and these have to be put
        // back into the account and then into the root.
        a.insert(QStringLiteral("positions"), positions);
        accounts.append(a);
    }
    root.insert(QStringLiteral("accounts"), accounts);
    QSet<QString> bondOrders;
    QJsonArray orders;
    for (const QJsonValue &v : root.value(QStringLiteral("orders")).toArray()) {
        QJsonObject o = v.toObject();
        if (counted(o)) {
            times(o, { "qty", "cumQty" }, 0);
            // An execution is recognised through its order, so the orders must be gone through
            // before the executions.
            bondOrders.insert(o.value(QStringLiteral("entrustNo")).toString());
        }
        orders.append(o);
    }
    root.insert(QStringLiteral("orders"), orders);
    QJsonArray executions;
    for (const QJsonValue &v : root.value(QStringLiteral("executions")).toArray()) {
        QJsonObject e = v.toObject();
        if (bondOrders.contains(e.value(QStringLiteral("entrustNo")).toString()))
            times(e, { "qty" }, 0);
        executions.append(e);
    }
    root.insert(QStringLiteral("executions"), executions);
    // Tells the reading market that these quantities still have to be divided by ten.
    root.insert(QStringLiteral("version"), 1);
    return QJsonDocument(root).toJson();
}

} // namespace

// A state kept before the bonds were counted in hands holds the same bonds, cash and orders after the restart.
void tst_DemoMarket::statesCountingPiecesReadInHands()
{
    DemoMarket first(fixedBook());
    // A filled bond buy, a bond buy resting at 100.000, a repo loan and a share purchase. The
    // shares are there to show that quantities in other securities are left as they are.
    QVERIFY(place(first, "10880001", "019740", 101, wire::Buy, wire::Limit, askOf(first, "019740", 101), 20).accepted);
    QVERIFY(place(first, "10880001", "019740", 101, wire::Buy, wire::Limit, 100000, 5).accepted);
    QVERIFY(place(first, "10880003", "204001", 101, wire::AntiRepo, wire::Limit, 1850, 30).accepted);
    QVERIFY(place(first, "10880001", "600036", 101, wire::Buy, wire::Limit, 35210, 100).accepted);
    const QByteArray now = first.saveState();

    DemoMarket second(fixedBook());
    QString error;
    QVERIFY2(second.restoreState(inPieces(now, 0), &error), qPrintable(error));
    // Converting the old state must give exactly the text of the present one, which covers
    // positions, orders and executions in one comparison.
    QVERIFY2(second.saveState() == now, firstDifference(second.saveState(), now).constData());
    // 200 hands from the set-up and 20 bought; the resting buy of 5 adds nothing yet.
    QCOMPARE(second.account(QStringLiteral("10880001"))->positions.value(QStringLiteral("019740.101")).total, 220);

    // Pieces that make no whole hand cannot be counted: the state is refused, nothing changed.
    DemoMarket third(fixedBook());
    QVERIFY(!third.restoreState(inPieces(now, 5), &error));
    // Still the 200 hands the fresh market began with, so nothing of the refused state was taken
    // over.
    QCOMPARE(third.account(QStringLiteral("10880001"))->positions.value(QStringLiteral("019740.101")).total, 200);
}
