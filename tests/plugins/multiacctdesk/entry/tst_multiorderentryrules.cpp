// The order entry's widget-free rules: units and price patterns per security type and market, the price per mode
// and offer with the sell-side floor, the estimate, the total's cap, repo labels, the price row per market and the
// splitter per screen height.

#include <entry/OrderEntryRules.h>

#include <QRegularExpression>
#include <QtTest>

using namespace multiacctdesk;

// Each test is a pair: Qt Test calls the slot ending in _data first to fill a table, then the
// plain slot once per row. QFETCH and QTEST find columns by name, so a renamed column has to
// change in both halves. The rules are plain functions without shared state, so rows may be added
// or reordered freely.
class tst_MultiOrderEntryRules : public QObject
{
    Q_OBJECT
private slots:
    void units_data();
    void units();
    void pricePatterns_data();
    void pricePatterns();
    void priceFromQuote_data();
    void priceFromQuote();
    void estimate_data();
    void estimate();
    void totalCapAndRepo();
    void priceRow_data();
    void priceRow();
    void splitter_data();
    void splitter();
};

void tst_MultiOrderEntryRules::units_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("market");
    QTest::addColumn<bool>("applies");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("unitText");
    // The narrow literal lands in a QString column because QTestData converts const char * from
    // UTF-8.
    QTest::newRow("stock") << 2 << "101" << true << 2 << 100 << "股";
    QTest::newRow("fund") << 3 << "102" << true << 3 << 100 << "份";
    QTest::newRow("Shanghai bond") << 4 << "101" << true << 3 << 1 << "手";
    QTest::newRow("Shenzhen bond") << 4 << "102" << true << 3 << 10 << "张";
    // With applies false the remaining fields are still checked, so 3 decimals, a unit of 100 and
    // an empty text are fixed as the defaults for a type without rules.
    QTest::newRow("other type keeps the panel's") << 9 << "101" << false << 3 << 100 << "";
}

void tst_MultiOrderEntryRules::units()
{
    QFETCH(int, type);
    QFETCH(QString, market);
    const SecurityUnits u = unitsFor(type, market);
    QTEST(u.applies, "applies");
    QTEST(u.decimals, "decimals");
    QTEST(u.tradeUnit, "unit");
    QTEST(u.unitText, "unitText");
}

void tst_MultiOrderEntryRules::pricePatterns_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("stock, two decimals") << 2 << "9.99" << true;
    QTest::newRow("stock, three decimals") << 2 << "9.999" << false;
    QTest::newRow("fund, three decimals") << 3 << "1.234" << true;
    QTest::newRow("fund, four decimals") << 3 << "1.2345" << false;
    QTest::newRow("negative") << 2 << "-1" << false;
    // hasMatch() also succeeds on a part of the text, so this row and the negative one need a
    // pattern that covers the whole string: a loose one would find the 1 in "1e3" or in "-1".
    QTest::newRow("letters") << 2 << "1e3" << false;
    QTest::newRow("eleven digits") << 2 << "12345678901" << true;
    // Twelve digits before the point is the longest number accepted; the next row is one digit
    // over.
    QTest::newRow("twelve digits") << 2 << "123456789123" << true;
    QTest::newRow("thirteen digits") << 2 << "1234567890123" << false;
}

void tst_MultiOrderEntryRules::pricePatterns()
{
    QFETCH(int, type);
    QFETCH(QString, text);
    const QRegularExpression re(unitsFor(type, QStringLiteral("101")).pricePattern);
    // An invalid expression never matches, which would let the rows that expect a rejection pass
    // for the wrong reason.
    QVERIFY(re.isValid());
    QTEST(re.match(text).hasMatch(), "accepted");
}

void tst_MultiOrderEntryRules::priceFromQuote_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("offer");
    QTest::addColumn<int>("side");
    QTest::addColumn<double>("last");
    QTest::addColumn<double>("over");
    QTest::addColumn<double>("price");
    // Limit-up 11, limit-down 9, previous close 10 in every row.
    QTest::newRow("limit buy") << 1 << 2 << 1 << 10.2 << 0.0 << 10.2;
    QTest::newRow("limit sell") << 1 << 2 << 2 << 10.2 << 0.0 << 10.2;
    // A market offer ignores the last price: side 1 takes the limit-up of 11, and side 2 in the
    // next row takes the limit-down of 9.
    QTest::newRow("market buy") << 1 << 3 << 1 << 10.2 << 0.0 << 11.0;
    QTest::newRow("market sell") << 1 << 11 << 2 << 10.2 << 0.0 << 9.0;
    QTest::newRow("last plus over") << 1 << 12 << 1 << 10.2 << 0.3 << 10.5;
    QTest::newRow("last minus over") << 1 << 12 << 2 << 10.2 << 0.3 << 9.9;
    // 0.5 - 1.0 would be -0.5, and the sell side returns 0 instead of a negative price.
    QTest::newRow("last minus over floors at 0") << 1 << 12 << 2 << 0.5 << 1.0 << 0.0;
    // Offer 25 starts from the previous close, not from the last price: 10 + 0.5 = 10.5, although
    // last is 10.2.
    QTest::newRow("close plus over") << 1 << 25 << 1 << 10.2 << 0.5 << 10.5;
    QTest::newRow("close minus over") << 1 << 25 << 2 << 10.2 << 0.5 << 9.5;
    QTest::newRow("close minus over floors at 0") << 1 << 25 << 2 << 10.2 << 10.0 << 0.0;
    // An offer code without a rule gives 0, not the last price.
    QTest::newRow("unknown offer") << 1 << 13 << 1 << 10.2 << 0.0 << 0.0;
    // Mode 2 overrides the offer. Offer 2 returns 10.2 in mode 1, but here it returns the price
    // limit of the side, 11 to buy and 9 to sell.
    QTest::newRow("algo buy") << 2 << 2 << 1 << 10.2 << 0.0 << 11.0;
    QTest::newRow("algo sell") << 2 << 2 << 2 << 10.2 << 0.0 << 9.0;
}

void tst_MultiOrderEntryRules::priceFromQuote()
{
    QFETCH(int, mode);
    QFETCH(int, offer);
    QFETCH(int, side);
    QFETCH(double, last);
    QFETCH(double, over);
    QFETCH(double, price);
    QuotePrices q;
    q.last = last;
    q.limitUp = 11;
    q.limitDown = 9;
    q.previousClose = 10;
    // The namespace has to be spelled out, because inside this class the bare name finds the test
    // slot and hides the free function. The tolerance absorbs binary rounding in sums such as 10.2
    // + 0.3.
    QVERIFY2(qAbs(multiacctdesk::priceFromQuote(mode, offer, side, q, over) - price) < 1e-9,
        qPrintable(QString::number(multiacctdesk::priceFromQuote(mode, offer, side, q, over))));
}

void tst_MultiOrderEntryRules::estimate_data()
{
    QTest::addColumn<bool>("repo");
    // The cell type must be exactly the column type, hence the LL suffix on the quantities below;
    // a plain 300 would be an int and stop the test.
    QTest::addColumn<qlonglong>("allocated");
    QTest::addColumn<double>("price");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("market");
    QTest::addColumn<double>("amount");
    QTest::newRow("stock") << false << 300LL << 35.2 << 2 << 101 << 10560.0;
    // A repo counts 100 per unit whatever the price: 1000 * 100 = 100000, with 2.1 left out.
    QTest::newRow("repo ignores the price") << true << 1000LL << 2.1 << 4 << 101 << 100000.0;
    // One unit of a Shanghai bond counts ten times: 5 * 100.5 * 10 = 5025. In Shenzhen the factor
    // is 1, so 10 * 100.5 = 1005.
    QTest::newRow("Shanghai bond x10") << false << 5LL << 100.5 << 4 << 101 << 5025.0;
    QTest::newRow("Shenzhen bond x1") << false << 10LL << 100.5 << 4 << 102 << 1005.0;
    QTest::newRow("nothing allocated") << false << 0LL << 35.2 << 2 << 101 << 0.0;
}

void tst_MultiOrderEntryRules::estimate()
{
    QFETCH(bool, repo);
    QFETCH(qlonglong, allocated);
    QFETCH(double, price);
    QFETCH(int, type);
    QFETCH(int, market);
    QFETCH(double, amount);
    QVERIFY(qAbs(estimateAmount(repo, allocated, price, type, market) - amount) < 1e-6);
}

void tst_MultiOrderEntryRules::totalCapAndRepo()
{
    QCOMPARE(clampTotalQty(999999999999LL), kMaxTotalQty);
    // The cap itself is still a legal total; only larger values are cut down to it.
    QCOMPARE(clampTotalQty(kMaxTotalQty), kMaxTotalQty);
    // QCOMPARE wants the same type on both sides, so the literal is widened to qint64.
    QCOMPARE(clampTotalQty(123456), qint64(123456));

    // The list holds bare codes, while the ids looked up below carry a market suffix such as
    // ".101". The leading space in the second entry is deliberate and makes that entry miss.
    const QStringList repo = { QStringLiteral("204001"), QStringLiteral(" 131810") };
    QVERIFY(isRepoSecurity(repo, QStringLiteral("204001.101")));
    QVERIFY(!isRepoSecurity(repo, QStringLiteral("131810.102"))); // entries are not trimmed
    QVERIFY(!isRepoSecurity(repo, QStringLiteral("600000.101")));
    // Only the caption depends on the repo flag; the side codes stay 1 and 2.
    QCOMPARE(entrustButtonText(1, true), QStringLiteral("正回购"));
    QCOMPARE(entrustButtonText(2, true), QStringLiteral("逆回购"));
    QCOMPARE(entrustButtonText(1, false), QStringLiteral("买入"));
    QCOMPARE(entrustButtonText(2, false), QStringLiteral("卖出"));
}

void tst_MultiOrderEntryRules::priceRow_data()
{
    QTest::addColumn<int>("market");
    QTest::addColumn<int>("offer");
    QTest::addColumn<bool>("applies");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("Shanghai limit") << 101 << 2 << true << "委托价格" << true;
    QTest::newRow("Shanghai last price") << 101 << 12 << true << "委托价格" << false;
    QTest::newRow("Shanghai previous close") << 101 << 25 << true << "委托价格" << false;
    // A Shanghai market offer keeps the field editable and relabels it as a protective limit,
    // whereas the Shenzhen market offer below locks the field under its usual label.
    QTest::newRow("Shanghai market offer") << 101 << 3 << true << "保护限价" << true;
    QTest::newRow("Shenzhen limit") << 102 << 2 << true << "委托价格" << true;
    QTest::newRow("Shenzhen market offer") << 102 << 5 << true << "委托价格" << false;
    // When applies is false the label is empty and enabled stays true, so a caller has to look at
    // applies before it uses the other two.
    QTest::newRow("other market") << 105 << 2 << false << "" << true;
}

void tst_MultiOrderEntryRules::priceRow()
{
    QFETCH(int, market);
    QFETCH(int, offer);
    const PriceRow row = priceRowFor(market, offer);
    QTEST(row.applies, "applies");
    QTEST(row.label, "label");
    QTEST(row.enabled, "enabled");
}

void tst_MultiOrderEntryRules::splitter_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<QList<int>>("sizes");
    QTest::newRow("tall") << 1040 << QList<int> { 600, 368 };
    // The boundary belongs to the tall case: 900 already gives the full sizes.
    QTest::newRow("exactly 900") << 900 << QList<int> { 600, 368 };
    QTest::newRow("800") << 800 << QList<int> { 550, 170 };
    // A height of 0 is treated as a tall screen, not as a very short one.
    QTest::newRow("unknown height") << 0 << QList<int> { 600, 368 };
    QTest::newRow("short screen keeps the table at 150") << 700 << QList<int> { 550, 150 };
}

void tst_MultiOrderEntryRules::splitter()
{
    QFETCH(int, height);
    QTEST(vexentry::entrySplitterSizes(height), "sizes");
}

QTEST_GUILESS_MAIN(tst_MultiOrderEntryRules)
#include "tst_multiorderentryrules.moc"
