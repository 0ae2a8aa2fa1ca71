// The order entry's checks and the records it builds for one account: the checks in order with their messages,
// the order fields per offer type and market, the repo sides, the algo task with its times, and the list of algo
// tasks still waiting for their creation result.

#include <entry/OrderBuilder.h>

#include <QDateTime>
#include <QtTest>

using namespace multiacctdesk;

// Lets an OrderInput be a test data column. The macro belongs at global scope, hence the qualified
// name, and must come before the first addColumn or QFETCH of the type.
Q_DECLARE_METATYPE(multiacctdesk::OrderInput)

class tst_MultiOrderBuilder : public QObject
{
    Q_OBJECT
private slots:
    void commonChecks_data();
    void commonChecks();
    void algoChecks_data();
    void algoChecks();
    void entrustByOfferType_data();
    void entrustByOfferType();
    void entrustCommonFieldsAndBoundedTexts();
    void repoSides_data();
    void repoSides();
    void algoTask();
    void pendingAlgoOrders();
};

namespace {

// An input that passes both validateOrder and validateAlgoOrder. Each row starts from a fresh copy
// and changes only what it is about, so no change leaks into the next row. The security is written
// as code.market: 600000.101 is 600000 in Shanghai.
OrderInput goodInput()
{
    OrderInput in;
    in.securityId = QStringLiteral("600000.101");
    in.securityKnown = true;
    in.quantityText = QStringLiteral("300");
    in.priceText = QStringLiteral("10.50");
    in.offerType = 2;
    in.allocatedAccounts = 3;
    in.algoStartTime = QStringLiteral("09:30:00");
    in.algoEndTime = QStringLiteral("14:57:00");
    return in;
}

} // namespace

void tst_MultiOrderBuilder::commonChecks_data()
{
    QTest::addColumn<OrderInput>("input");
    // An int column, so the rows cast the check codes: Qt Test wants each value to have exactly
    // its column's type.
    QTest::addColumn<int>("code");
    OrderInput in = goodInput();
    QTest::newRow("passes") << in << int(CheckPassed);
    in = goodInput();
    // Three faults at once. The security's code comes back, which fixes that check as the first;
    // the other rows have one fault each.
    in.securityKnown = false;
    in.quantityText.clear();
    in.allocatedAccounts = 0;
    QTest::newRow("unknown security wins over the rest") << in << int(CheckSecurity);
    in = goodInput();
    in.quantityText.clear();
    QTest::newRow("quantity empty") << in << int(CheckQuantity);
    in = goodInput();
    // Spaces alone count as no quantity, while the spaces inside "1 000" further down are
    // accepted.
    in.quantityText = QStringLiteral("   ");
    QTest::newRow("quantity only spaces") << in << int(CheckQuantity);
    in = goodInput();
    in.quantityText = QStringLiteral("0");
    QTest::newRow("quantity zero") << in << int(CheckQuantity);
    in = goodInput();
    in.quantityText = QStringLiteral("abc");
    QTest::newRow("quantity not a number") << in << int(CheckQuantity);
    in = goodInput();
    in.quantityText = QStringLiteral("1 000");
    QTest::newRow("quantity with inner spaces") << in << int(CheckPassed);
    in = goodInput();
    in.priceText.clear();
    QTest::newRow("limit, price empty") << in << int(CheckPrice);
    in = goodInput();
    in.priceText.clear();
    // Offer type 25 needs a price just as the limit offer does, and gives the same code.
    in.offerType = 25;
    QTest::newRow("previous close, price empty") << in << int(CheckPrice);
    in = goodInput();
    in.priceText = QStringLiteral("0");
    QTest::newRow("limit, price zero") << in << int(CheckPrice);
    in = goodInput();
    in.priceText.clear();
    // A market offer in Shanghai needs a protective price and has a code of its own for the lack
    // of it, so the user gets a different message than for a limit price.
    in.offerType = 3;
    QTest::newRow("market offer, Shanghai, price empty") << in << int(CheckProtectivePrice);
    in = goodInput();
    in.securityId = QStringLiteral("000001.102");
    in.priceText.clear();
    // The Shanghai row's counterpart: in Shenzhen an empty price field is fine for a market offer.
    in.offerType = 5;
    QTest::newRow("market offer, Shenzhen, price empty") << in << int(CheckPassed);
    in = goodInput();
    in.securityId = QStringLiteral("000001.102");
    // Empty and zero are not the same here: the empty field passed in the row above, but a zero
    // that was filled in is refused, and with the plain price code.
    in.priceText = QStringLiteral("0.000");
    in.offerType = 5;
    QTest::newRow("market offer, Shenzhen, zero price (no quote)") << in << int(CheckPrice);
    in = goodInput();
    in.allocatedAccounts = 0;
    QTest::newRow("nothing allocated") << in << int(CheckAllocation);
}

void tst_MultiOrderBuilder::commonChecks()
{
    QFETCH(OrderInput, input);
    QFETCH(int, code);
    QCOMPARE(validateOrder(input), code);
}

void tst_MultiOrderBuilder::algoChecks_data()
{
    QTest::addColumn<OrderInput>("input");
    // This check returns the message itself and not a code; an empty string means that the input
    // passed.
    QTest::addColumn<QString>("message");
    OrderInput in = goodInput();
    // validateOrder refuses this input, while the algo check does not ask whether the security is
    // known.
    in.securityKnown = false;
    QTest::newRow("passes without the store knowing the security") << in << QString();
    in = goodInput();
    // What it does ask for is the market part: 600000 without ".101" is refused.
    in.securityId = QStringLiteral("600000");
    QTest::newRow("security without market") << in << QStringLiteral("请输入需要交易的证券标的！");
    in = goodInput();
    in.quantityText = QStringLiteral("  ");
    QTest::newRow("quantity only spaces") << in << QStringLiteral("委托总数量应大于0，请确认并重新输入！");
    in = goodInput();
    // An algo task is built without a price (see algoTask), so an empty field does not matter.
    in.priceText.clear();
    QTest::newRow("price is not checked") << in << QString();
    in = goodInput();
    in.allocatedAccounts = 0;
    QTest::newRow("nothing allocated") << in << QStringLiteral("请选择分配量大于0的资金账户！");
    in = goodInput();
    in.algoStartTime = QStringLiteral("9点半");
    QTest::newRow("start is no time") << in << algoTimeMessage();
    in = goodInput();
    // Has the shape of a time, but hour 25 does not exist. It gets the same message as text that
    // is no time and as an empty field.
    in.algoEndTime = QStringLiteral("25:00:00");
    QTest::newRow("end out of range") << in << algoTimeMessage();
    in = goodInput();
    in.algoEndTime.clear();
    QTest::newRow("end empty") << in << algoTimeMessage();
}

void tst_MultiOrderBuilder::algoChecks()
{
    QFETCH(OrderInput, input);
    QFETCH(QString, message);
    QCOMPARE(validateAlgoOrder(input), message);
}

void tst_MultiOrderBuilder::entrustByOfferType_data()
{
    QTest::addColumn<QString>("securityId");
    QTest::addColumn<int>("offerType");
    QTest::addColumn<int>("orderType");
    QTest::addColumn<QByteArray>("timeInForce");
    QTest::addColumn<int>("levels");
    QTest::addColumn<double>("minQty");
    QTest::addColumn<double>("price");
    // One security per market, as several offer types treat the price differently in Shanghai and
    // Shenzhen.
    const QString sh = QStringLiteral("600000.101"), sz = QStringLiteral("000001.102");
    // The price field holds 10.5 and the quantity is 200 in every row.
    QTest::newRow("limit") << sh << 2 << 2 << QByteArray("0") << 0 << 0.0 << 10.5;
    // Offer types 2, 12 and 25 all become order type 2 and keep the price from the field.
    QTest::newRow("last price") << sz << 12 << 2 << QByteArray("0") << 0 << 0.0 << 10.5;
    QTest::newRow("previous close") << sz << 25 << 2 << QByteArray("0") << 0 << 0.0 << 10.5;
    QTest::newRow("3 Shanghai keeps the protective price") << sh << 3 << 3 << QByteArray("0") << 1 << 0.0 << 10.5;
    // The same order type and level count as offer type 3 in Shanghai, but the price of 10.5 is
    // dropped and 0 is sent.
    QTest::newRow("11 Shenzhen") << sz << 11 << 3 << QByteArray("0") << 1 << 0.0 << 0.0;
    QTest::newRow("4 Shanghai") << sh << 4 << 9 << QByteArray("0") << 0 << 0.0 << 10.5;
    QTest::newRow("10 Shenzhen") << sz << 10 << 9 << QByteArray("0") << 0 << 0.0 << 0.0;
    QTest::newRow("5 ignores the price field") << sz << 5 << 5 << QByteArray("3") << 0 << 0.0 << 0.0;
    // Offer types 6 and 8 build the same order with five price levels; only the Shanghai one keeps
    // 10.5 as its protective price.
    QTest::newRow("6 Shanghai") << sh << 6 << 6 << QByteArray("3") << 5 << 0.0 << 10.5;
    QTest::newRow("8 Shenzhen") << sz << 8 << 6 << QByteArray("3") << 5 << 0.0 << 0.0;
    // The minimum quantity equals the order's own 200, so this row would change with the quantity
    // used in the test.
    QTest::newRow("7 asks the whole quantity") << sz << 7 << 7 << QByteArray("3") << 0 << 200.0 << 0.0;
    // Five levels like offer type 6, but with order type 8 and time in force "0" instead of "3".
    QTest::newRow("9 Shanghai") << sh << 9 << 8 << QByteArray("0") << 5 << 0.0 << 10.5;
    // Offer types without a mapping leave the order type at 0, the time in force empty and the
    // price at 0, although the field holds 10.5.
    QTest::newRow("13 has no order type") << sh << 13 << 0 << QByteArray() << 0 << 0.0 << 0.0;
    QTest::newRow("outside the range") << sh << 40 << 0 << QByteArray() << 0 << 0.0 << 0.0;
}

void tst_MultiOrderBuilder::entrustByOfferType()
{
    QFETCH(QString, securityId);
    QFETCH(int, offerType);
    OrderContext ctx;
    ctx.securityId = securityId;
    ctx.offerType = offerType;
    ctx.price = 10.5;
    // The last two arguments are the quantity, 200, and the order number, 7. The shareholder
    // account is empty, as it plays no part in the mapping.
    const TSSingleEntrustField r = makeEntrustRecord(ctx, QStringLiteral("10880001"), QString(), 200, 7);
    QTEST(int(r.orderType), "orderType");
    QTEST(QByteArray(r.timeInForce), "timeInForce");
    QTEST(int(r.maxPriceLevels), "levels");
    // The records are packed: read the doubles into locals before comparing.
    const double minQty = r.minQty, price = r.entrustPrice, quantity = r.entrustQuantity;
    // The comparison macros take references, and a reference to a packed, possibly unaligned
    // double is not allowed; the locals are aligned copies.
    QTEST(minQty, "minQty");
    QTEST(price, "price");
    QCOMPARE(quantity, 200.0);
    // The id is split at the dot: "000001.102" gives market 102 and code "000001".
    QCOMPARE(int(r.marketCode), securityId.section('.', 1).toInt());
    QCOMPARE(QByteArray(r.securityCode), securityId.section('.', 0, 0).toUtf8());
}

void tst_MultiOrderBuilder::entrustCommonFieldsAndBoundedTexts()
{
    OrderContext ctx;
    ctx.securityId = QStringLiteral("600036.101");
    ctx.price = 35.2;
    ctx.clientFeatureCode = QStringLiteral("PC;IIP=127.0.0.1");
    ctx.traderName = QStringLiteral("演示交易员");
    // 40 characters: too many for the customer id, few enough for the fund account. Both fields
    // are filled from this one argument.
    const QString longAccount(40, QLatin1Char('9'));
    const TSSingleEntrustField r
        = makeEntrustRecord(ctx, longAccount, QStringLiteral("A123456789"), 100, 1234567890123ULL);
    // The 16-byte customer id is cut and stays terminated; the wider fund account holds it whole.
    QCOMPARE(QByteArray(r.requestParams.custId), QByteArray(15, '9'));
    QCOMPARE(QByteArray(r.requestParams.fundAccount), longAccount.toUtf8());
    // The name is stored as UTF-8: five Chinese characters take 15 bytes, so field widths have to
    // be counted in bytes, not characters.
    QCOMPARE(QString::fromUtf8(r.requestParams.traderName), ctx.traderName);
    QCOMPARE(QByteArray(r.requestParams.stockAcc), QByteArray("A123456789"));
    // Not taken from the context, which has set no asset property: the builder writes "0" itself.
    QCOMPARE(QByteArray(r.requestParams.assetProp), QByteArray("0"));
    QCOMPARE(QByteArray(r.requestParams.clientFeatureCode), ctx.clientFeatureCode.toUtf8());
    QCOMPARE(QByteArray(r.requestParams.clientSeqId), QByteArray());
    // The number is sent as text. At 13 digits it is beyond 32 bits, so a narrowing on the way
    // would show here.
    QCOMPARE(QByteArray(r.kalOrderNo), QByteArray("1234567890123"));
    // The context sets neither a panel side nor a repo flag: its defaults give a buy.
    QCOMPARE(int(r.side), 1);
    QCOMPARE(int(r.businessType), 1);
    QCOMPARE(int(r.orderSource), 1);
    // Fields the builder does not fill must be zero, not leftover memory. Plain == reads the
    // packed values without taking a reference to them.
    QVERIFY(r.initDate == 0 && r.stopPrice == 0.0 && r.algoTaskNo == 0);
}

void tst_MultiOrderBuilder::repoSides_data()
{
    QTest::addColumn<bool>("repo");
    QTest::addColumn<int>("panelSide");
    QTest::addColumn<int>("side");
    QTest::newRow("stock buy") << false << 1 << 1;
    QTest::newRow("stock sell") << false << 2 << 2;
    // For a repo the side is the panel's plus 2: buy 1 becomes 3 and sell 2 becomes 4.
    QTest::newRow("repo on the buy panel") << true << 1 << 3;
    QTest::newRow("repo on the sell panel") << true << 2 << 4;
}

void tst_MultiOrderBuilder::repoSides()
{
    QFETCH(bool, repo);
    QFETCH(int, panelSide);
    OrderContext ctx;
    ctx.securityId = QStringLiteral("204001.101");
    ctx.repo = repo;
    ctx.panelSide = panelSide;
    ctx.price = 2.1;
    ctx.algoStartTime = QStringLiteral("09:30:00");
    ctx.algoEndTime = QStringLiteral("10:00:00");
    // A fixed day, so the task's start and end do not depend on when the test runs.
    ctx.today = QDate(2026, 12, 18);
    // Orders and algo tasks must agree on the side, so both records are held against the same
    // column.
    QTEST(int(makeEntrustRecord(ctx, QStringLiteral("10880003"), QString(), 1000, 1).side), "side");
    QTEST(int(makeAlgoTaskRecord(ctx, QStringLiteral("10880003"), QString(), 1000, 5, 2).side), "side");
}

void tst_MultiOrderBuilder::algoTask()
{
    OrderContext ctx;
    ctx.securityId = QStringLiteral("000001.102");
    // Set on purpose: the record's price must still be 0, because the limit travels only inside
    // the parameter text.
    ctx.price = 12.3;
    ctx.traderName = QStringLiteral("trader1");
    ctx.algoAgentCode = QStringLiteral("AG01");
    ctx.algoCode = QStringLiteral("TWAP");
    ctx.algoStartTime = QStringLiteral("09:30:00");
    ctx.algoEndTime = QStringLiteral("14:57:00");
    ctx.algoParamText = QStringLiteral("limitPrice=12.3");
    ctx.today = QDate(2026, 12, 18);
    // After the quantity, 400, come the batch number, 77, and the order number, 42. The different
    // values would reveal swapped arguments.
    const TSAlgoTaskField t = makeAlgoTaskRecord(ctx, QStringLiteral("10880002"), QStringLiteral("0001"), 400, 77, 42);
    QCOMPARE(int(t.marketCode), 102);
    QCOMPARE(QByteArray(t.securityCode), QByteArray("000001"));
    QVERIFY(t.entrustQuantity == 400.0 && t.entrustPrice == 0.0);
    QCOMPARE(int(t.orderType), 1);
    QCOMPARE(QByteArray(t.strategyAgentID), QByteArray("AG01"));
    QCOMPARE(QByteArray(t.strategyName), QByteArray("TWAP"));
    QCOMPARE(QByteArray(t.strategyParam), QByteArray("limitPrice=12.3"));
    // The task's name is the algo code and the full security id joined by an underscore, market
    // included.
    QCOMPARE(QByteArray(t.algoTaskName), QByteArray("TWAP_000001.102"));
    QCOMPARE(QByteArray(t.kalOrderNo), QByteArray("42"));
    QCOMPARE(int(t.batchNo), 77);
    QCOMPARE(QByteArray(t.requestParams.stockAcc), QByteArray("0001"));
    // The texts are taken as local time on the context's day and sent as seconds since the epoch.
    // The expected value is built in local time as well, so the test holds in any time zone.
    QCOMPARE(qint64(t.timeStart), QDateTime(ctx.today, QTime(9, 30)).toSecsSinceEpoch());
    QCOMPARE(qint64(t.timeEnd), QDateTime(ctx.today, QTime(14, 57)).toSecsSinceEpoch());

    // A market other than 101 is sent as Shenzhen.
    ctx.securityId = QStringLiteral("600000.101.x");
    // Only the part between the first two dots is the market, so the trailing ".x" changes
    // nothing.
    QCOMPARE(int(makeAlgoTaskRecord(ctx, QStringLiteral("1"), QString(), 1, 1, 1).marketCode), 101);
    ctx.securityId = QStringLiteral("430001.105");
    QCOMPARE(int(makeAlgoTaskRecord(ctx, QStringLiteral("1"), QString(), 1, 1, 1).marketCode), 102);
}

void tst_MultiOrderBuilder::pendingAlgoOrders()
{
    PendingAlgoOrders pending;
    for (const char *n : { "11", "12", "21", "22" })
        pending.add(QString::fromLatin1(n));
    // Created: removed, nothing shown.
    QVERIFY(!pending.takeResult(QStringLiteral("11"), 0));
    // Failed and waiting: shown once.
    QVERIFY(pending.takeResult(QStringLiteral("12"), 10073));
    // The first call removed the number, so a repeated failure reply for the same task is not
    // shown again.
    QVERIFY(!pending.takeResult(QStringLiteral("12"), 10073));
    // Another panel's task: not ours.
    QVERIFY(!pending.takeResult(QStringLiteral("99"), 1));
    // Cancelling the second confirmation drops only its tasks; a failure of an earlier one still shows.
    pending.add(QStringLiteral("31"));
    // Takes the list of the cancelled confirmation's numbers; a late failure for 31 then counts as
    // unknown.
    pending.dropCancelled({ QStringLiteral("31") });
    QVERIFY(!pending.takeResult(QStringLiteral("31"), 1));
    // 11 and 12 went with their results and 31 with the cancel. What is left keeps the order in
    // which it was added.
    QCOMPARE(pending.numbers(), QStringList({ QStringLiteral("21"), QStringLiteral("22") }));
    QVERIFY(pending.takeResult(QStringLiteral("22"), 1));
}

// No windows are involved, so a core application is enough and the test needs no display.
QTEST_GUILESS_MAIN(tst_MultiOrderBuilder)
#include "tst_multiorderbuilder.moc"
