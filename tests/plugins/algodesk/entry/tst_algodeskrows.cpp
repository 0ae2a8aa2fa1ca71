// The algo desk's side texts and basket rows: quantities from a percentage or an amount, weights, totals, check
// states, limit exclusions, quote refreshes and cell edits, over the real store.

#include "AlgodeskFixture.h"

#include <CQuotelinkImp.h>
#include <CommonInfo.h>
#include <QuoteGateway.h>
#include <SubscriptionLog.h>
#include <VexQuoteLogic.h>
#include <entry/OperatorDetailModel.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

#include <limits>
#include <memory>

using algodesk::CommonInfo;
using algodesk::OperatorDetailModel;
using algodesk::SubjectInfoTrade;

// Each test that needs prices puts its own quotes first and builds its own model, because the
// store keeps quotes from one test to the next. The order of the slots matters in one place:
// sideTextsBeforeInit() has to run before any test that calls CommonInfo::init().
class tst_AlgodeskRows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sideTextsBeforeInit();
    void sideTexts_data();
    void sideTexts();
    void tradeValue_data();
    void tradeValue();
    void amountSplitAndTotalCountBondFactor();
    void weights_data();
    void weights();
    void limitExclusionHidesAndReappends();
    void checkCountsAndHeaderState();
    void quoteRefreshSignalsItsCellsOnly();
    void lateQuotesEnterTheTotal();
    void cellEdits_data();
    void cellEdits();
    void handAddedDuplicateInOtherMarketRefused();

private:
    // The local quote server, alive for the full run. The last test asks it which subscriptions
    // have arrived.
    std::unique_ptr<vextest::QuoteGateway> m_quotes;
    // Gives -1 when nothing was signalled. No total expected here is negative, so a missing signal
    // fails the comparison instead of passing for a total of 0.
    static double lastTotal(const QSignalSpy &spy) { return spy.isEmpty() ? -1 : spy.last().at(0).toDouble(); }
};

// CommonInfo::init() is deliberately absent here, as the first test needs the dictionary still
// empty. Tests that show side texts call it themselves.
void tst_AlgodeskRows::initTestCase()
{
    qRegisterMetaType<SubjectInfoTrade>("SubjectInfoTrade");
    adtest::addSecurities();
    m_quotes = std::make_unique<vextest::QuoteGateway>();
    // quoteApi() is cast down to the concrete link to reach setUseTls(). The cast gives null for
    // another implementation, which stops the setup at the next line.
    auto *link = dynamic_cast<CQuotelinkImp *>(VexQuoteLogic::GetInstance()->quoteApi());
    QVERIFY(link);
    // Has to come before connect(), since it decides how the connection is opened.
    link->setUseTls(false);
    // The port is asked from the running gateway instead of being fixed.
    VexQuoteLogic::GetInstance()->init(QStringLiteral("127.0.0.1"), QString::number(m_quotes->port()), QString());
    VexQuoteLogic::GetInstance()->connect();
    QVERIFY(m_quotes->waitForConnections(1));
    // The gateway took the connection before the session heard it is up: what it sends until then is dropped.
    QTRY_VERIFY(VexQuoteLogic::GetInstance()->GetConnectStatus());
}

// Runs first: the dictionary is empty until init().
void tst_AlgodeskRows::sideTextsBeforeInit()
{
    // Side 1 is a known code later on, so an empty text here comes from the empty dictionary. The
    // list is read after this lookup, so a lookup that inserted its key would show there.
    QVERIFY(CommonInfo::GetInstance()->getSideText(1).isEmpty());
    QVERIFY(CommonInfo::GetInstance()->sides().isEmpty());
}

// The codes without a text include 12, right below the known 13, and 3, right above the known 2,
// so a range test in place of an exact lookup would fail.
void tst_AlgodeskRows::sideTexts_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<QString>("text");
    QTest::newRow("buy") << 1 << QStringLiteral("买入");
    QTest::newRow("sell") << 2 << QStringLiteral("卖出");
    QTest::newRow("short sell") << 13 << QStringLiteral("融券卖出");
    QTest::newRow("margin buy") << 14 << QStringLiteral("融资买入");
    QTest::newRow("sell to repay") << 15 << QStringLiteral("卖券还款");
    QTest::newRow("buy to return") << 16 << QStringLiteral("买券还券");
    QTest::newRow("return from holdings") << 20 << QStringLiteral("直接还券");
    QTest::newRow("zero") << 0 << QString();
    QTest::newRow("repo") << 3 << QString();
    QTest::newRow("twelve") << 12 << QString();
    QTest::newRow("ninety-nine") << 99 << QString();
    QTest::newRow("negative") << -1 << QString();
}

void tst_AlgodeskRows::sideTexts()
{
    QFETCH(int, side);
    QFETCH(QString, text);
    // Called twice on purpose, and again for each data row: filling the dictionary must be
    // repeatable without adding or losing entries.
    CommonInfo::GetInstance()->init();
    CommonInfo::GetInstance()->init();
    QCOMPARE(CommonInfo::GetInstance()->getSideText(side), text);
    // Asking never adds a key, and a second init leaves the same seven.
    QCOMPARE(CommonInfo::GetInstance()->sides(), (QList<int> { 1, 2, 13, 14, 15, 16, 20 }));
}

// The value is the text as typed, and the mode says how to read it: 0 as a percentage of the
// basket quantity, 1 as an amount split by market value, 2 as an amount split by weight. The last
// column is the order quantity expected.
void tst_AlgodeskRows::tradeValue_data()
{
    QTest::addColumn<QByteArray>("code");
    QTest::addColumn<int>("market");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("basketQuantity");
    QTest::addColumn<int>("weight");
    QTest::addColumn<double>("last");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("side");
    QTest::addColumn<qulonglong>("quantity");

    // 50% of 1250 is 625, cut down to 600, the next lower multiple of 100.
    QTest::newRow("half of a basket, whole lots")
        << QByteArray("600000") << 101 << 2 << 1250 << 0 << 10.0 << "50" << 0 << 1 << 600ULL;
    // Even the full basket is cut on the buy side: 1250 becomes 1200.
    QTest::newRow("all on the buy side, whole lots")
        << QByteArray("600000") << 101 << 2 << 1250 << 0 << 10.0 << "100" << 0 << 1 << 1200ULL;
    // Selling everything must leave nothing behind, so 1250 is not cut to lots. The two rows below
    // expect the same of sides 13 and 15.
    QTest::newRow("all on the sell side keeps odd lots")
        << QByteArray("600000") << 101 << 2 << 1250 << 0 << 10.0 << "100" << 0 << 2 << 1250ULL;
    QTest::newRow("all short sold keeps odd lots")
        << QByteArray("600000") << 101 << 2 << 1250 << 0 << 10.0 << "100" << 0 << 13 << 1250ULL;
    QTest::newRow("all sold to repay keeps odd lots")
        << QByteArray("600000") << 101 << 2 << 1250 << 0 << 10.0 << "100" << 0 << 15 << 1250ULL;
    // In doubles 0.29 × 50000 comes out slightly under 14500. Cutting that straight to lots would
    // give 14400, a whole lot short.
    QTest::newRow("29 percent of 50,000 is 14,500")
        << QByteArray("600000") << 101 << 2 << 50000 << 0 << 10.0 << "29" << 0 << 1 << 14500ULL;
    // 57 units do not fill one lot of 100, so the result is 0 and is not rounded up.
    QTest::newRow("57 percent of 100 is less than a lot")
        << QByteArray("600000") << 101 << 2 << 100 << 0 << 10.0 << "57" << 0 << 1 << 0ULL;
    // Half of 7 is 3.5, cut to 3: this bond goes in single units and just the fraction is lost.
    QTest::newRow("Shanghai bond keeps odd units")
        << QByteArray("019666") << 101 << 4 << 7 << 0 << 100.0 << "50" << 0 << 1 << 3ULL;
    // Half of 75 is 37.5, cut to 30, because bonds in market 102 go in steps of ten.
    QTest::newRow("Shenzhen bond in tens")
        << QByteArray("112233") << 102 << 4 << 75 << 0 << 100.0 << "50" << 0 << 1 << 30ULL;
    // Text that is no number gives 0 instead of leaving an old quantity standing.
    QTest::newRow("percentage not a number")
        << QByteArray("600000") << 101 << 2 << 1250 << 0 << 10.0 << "abc" << 0 << 1 << 0ULL;
    QTest::newRow("negative percentage") << QByteArray("600000") << 101 << 2 << 1250 << 0 << 10.0 << "-50" << 0 << 1
                                         << 0ULL;
    // With one row in the table the whole amount falls to it: 100000 / 10 = 10000.
    QTest::newRow("amount on a stock") << QByteArray("600000") << 101 << 2 << 1000 << 0 << 10.0 << "100000" << 1 << 1
                                       << 10000ULL;
    // One unit of this bond is worth ten times its price, so 100000 / (100 × 10) = 100. Without
    // the factor it would be 1000.
    QTest::newRow("amount on a Shanghai bond counts its factor")
        << QByteArray("019666") << 101 << 4 << 1000 << 0 << 100.0 << "100000" << 1 << 1 << 100ULL;
    // A price of 0 must not be divided by; the row gets 0.
    QTest::newRow("amount without a price")
        << QByteArray("600036") << 101 << 2 << 1000 << 0 << 0.0 << "100000" << 1 << 1 << 0ULL;
    // The row's weight of 5 is also the sum of the weights, so its share is the full amount: 50000
    // / 10 = 5000.
    QTest::newRow("amount by weight") << QByteArray("600000") << 101 << 2 << 1000 << 5 << 10.0 << "50000" << 2 << 1
                                      << 5000ULL;
    // The bond factor holds in this mode too: 50000 / (100 × 10) = 50.
    QTest::newRow("amount by weight on a Shanghai bond")
        << QByteArray("019666") << 101 << 4 << 1000 << 5 << 100.0 << "50000" << 2 << 1 << 50ULL;
    // The weights add up to 0, so there is no share to work out and the quantity is 0.
    QTest::newRow("amount by weight, no weights")
        << QByteArray("600000") << 101 << 2 << 1000 << 0 << 10.0 << "50000" << 2 << 1 << 0ULL;
    QTest::newRow("amount not a number") << QByteArray("600000") << 101 << 2 << 1000 << 5 << 10.0 << "1O.5" << 2 << 1
                                         << 0ULL;
}

void tst_AlgodeskRows::tradeValue()
{
    QFETCH(QByteArray, code);
    QFETCH(int, market);
    QFETCH(int, type);
    QFETCH(int, basketQuantity);
    QFETCH(int, weight);
    QFETCH(double, last);
    QFETCH(QString, value);
    QFETCH(int, mode);
    QFETCH(int, side);
    QFETCH(qulonglong, quantity);

    const QString key = QStringLiteral("%1.%2").arg(QString::fromLatin1(code)).arg(market);
    // The quote goes in before the rows are loaded, so the row has its price from the start. The
    // last price doubles as the previous close, which plays no part here.
    adtest::putQuote(key, type, last, last);
    OperatorDetailModel model;
    // Watches the model for the length of the test and fails it when signals, indexes and row
    // counts do not fit together.
    QAbstractItemModelTester tester(&model);
    model.loadSubjects({ adtest::row(code, market, basketQuantity, weight) }, side, QStringLiteral("TWAP"));
    // Attached after loading, so that just the signals of setTradeValue() are counted.
    QSignalSpy totals(&model, &OperatorDetailModel::signalTotalAmount);
    model.setTradeValue(value, mode, side);
    // QCOMPARE wants the same type on both sides, and uint64_t is not the same type as qulonglong
    // on every platform.
    QCOMPARE(qulonglong(model.record(key).orderQuantity), quantity);
    // One total is announced per change, also when the input was refused and the quantity is 0.
    QCOMPARE(totals.size(), 1);
}

// Two rows share an amount by market value; a Shanghai bond unit is worth ten times its price, in the split and
// in the total.
void tst_AlgodeskRows::amountSplitAndTotalCountBondFactor()
{
    // The singleton may not be filled when this test is run by itself.
    CommonInfo::GetInstance()->init(); // the side column's texts
    adtest::putQuote(QStringLiteral("600000.101"), 2, 10.0, 10.0);
    adtest::putQuote(QStringLiteral("019666.101"), 4, 100.0, 100.0);
    OperatorDetailModel model;
    model.loadSubjects({ adtest::row("600000", 101, 1000), adtest::row("019666", 101, 10) }, 1, QString());
    QSignalSpy totals(&model, &OperatorDetailModel::signalTotalAmount);
    // Market values: 10,000 and 10 × 100 × 10 = 10,000, so each row gets half of 20,000.
    model.setTradeValue(QStringLiteral("20000"), 1, 1);
    // 10,000 at a price of 10 gives 1000 units; the bond's 10,000 at 100 × 10 a unit gives 10.
    QCOMPARE(model.record(QStringLiteral("600000.101")).orderQuantity, uint64_t(1000));
    QCOMPARE(model.record(QStringLiteral("019666.101")).orderQuantity, uint64_t(10));
    QCOMPARE(lastTotal(totals), 20000.0);
    QCOMPARE(model.index(0, OperatorDetailModel::ColSide).data().toString(), QStringLiteral("买入"));
    // The decimals follow the type in the quote: three for the bond of type 4, two for the stock
    // of type 2.
    QCOMPARE(model.index(1, OperatorDetailModel::ColLast).data().toString(), QStringLiteral("100.000"));
    QCOMPARE(model.index(0, OperatorDetailModel::ColLast).data().toString(), QStringLiteral("10.00"));
}

// The weight is quantity times price, cut to a whole number and held between 0 and the largest
// int. For example 3 × 1.3 = 3.9 gives 3, and a negative quantity gives 0.
void tst_AlgodeskRows::weights_data()
{
    QTest::addColumn<double>("quantity");
    QTest::addColumn<double>("price");
    QTest::addColumn<int>("weight");
    QTest::newRow("ordinary") << 1000.0 << 10.5 << 10500;
    QTest::newRow("truncated") << 3.0 << 1.3 << 3;
    QTest::newRow("zero quantity") << 0.0 << 10.0 << 0;
    QTest::newRow("negative quantity") << -100.0 << 10.0 << 0;
    QTest::newRow("no price") << 100.0 << 0.0 << 0;
    // 2.0e9 × 10 is 2.0e10, about nine times what an int can hold.
    QTest::newRow("beyond 32 bits is capped") << 2.0e9 << 10.0 << std::numeric_limits<int>::max();
    // 1.0e25 does not fit a 64-bit integer either. Converting such a double is undefined in C++,
    // so the cap has to be applied while the value is still a double.
    QTest::newRow("beyond 64 bits is capped") << 1.0e19 << 1.0e6 << std::numeric_limits<int>::max();
}

void tst_AlgodeskRows::weights()
{
    QFETCH(double, quantity);
    QFETCH(double, price);
    QFETCH(int, weight);
    QCOMPARE(OperatorDetailModel::weightOf(quantity, price), weight);
}

// Rows at their limit price leave the table and come back at its end; position weights by market value are
// capped, never negative.
void tst_AlgodeskRows::limitExclusionHidesAndReappends()
{
    // The four quotes cover the cases: 600000 stands at its limit-up price, 000001 between its
    // limits, 600036 has no last price, and 600519 stands at its limit-down price.
    adtest::putQuote(QStringLiteral("600000.101"), 2, 11.0, 10.0, 11.0, 9.0);
    adtest::putQuote(QStringLiteral("000001.102"), 2, 10.0, 10.0, 11.0, 9.0);
    adtest::putQuote(QStringLiteral("600036.101"), 2, 0.0, 0.0, 11.0, 9.0);
    adtest::putQuote(QStringLiteral("600519.101"), 2, 9.0, 10.0, 11.0, 9.0);
    OperatorDetailModel model;
    QAbstractItemModelTester tester(&model);
    model.loadSubjects({ adtest::row("600000", 101, 2000000000), adtest::row("000001", 102, 100),
                           adtest::row("600036", 101, 100), adtest::row("600519", 101, 100) },
        1, QString());
    // Recalculates the weights by market value: 2,000,000,000 × 11 goes past the int range and is
    // capped, while 100 × 10 gives 1000.
    model.setPositionVolumeMode(1);
    QCOMPARE(model.record(QStringLiteral("600000.101")).weight, std::numeric_limits<int>::max());
    QCOMPARE(model.record(QStringLiteral("000001.102")).weight, 1000);

    // Hides 600000, so 000001 moves up to the first place.
    model.excludeLimitUp(true);
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.index(0, OperatorDetailModel::ColCode).data().toString(), QStringLiteral("000001"));
    // The two exclusions add up. With 600519 hidden as well, 000001 and 600036 remain.
    model.excludeLimitDown(true);
    QCOMPARE(model.rowCount(), 2);
    // Hidden rows are not in the total.
    QSignalSpy totals(&model, &OperatorDetailModel::signalTotalAmount);
    // 000001 brings 100 × 10 = 1000, and 600036 adds nothing because it has no price.
    model.setTradeValue(QStringLiteral("100"), 0, 1);
    QCOMPARE(lastTotal(totals), 1000.0);
    // Lifting one exclusion brings back just the rows it had hidden; 600519 stays out.
    model.excludeLimitUp(false);
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.index(2, OperatorDetailModel::ColCode).data().toString(), QStringLiteral("600000"));
    // The number column counts places in the table, so 600000, first when loaded, is now number 3.
    QCOMPARE(model.index(2, OperatorDetailModel::ColNo).data().toInt(), 3);
    model.excludeLimitDown(false);
    QCOMPARE(model.index(3, OperatorDetailModel::ColCode).data().toString(), QStringLiteral("600519"));
    // A row without a last price never matches a limit.
    model.excludeLimitUp(true);
    model.excludeLimitDown(true);
    // The two left are 000001, which is off its limits, and 600036, whose last price is missing.
    QCOMPARE(model.rowCount(), 2);
}

void tst_AlgodeskRows::checkCountsAndHeaderState()
{
    adtest::putQuote(QStringLiteral("600000.101"), 2, 10.0, 10.0);
    adtest::putQuote(QStringLiteral("000001.102"), 2, 20.0, 20.0);
    adtest::putQuote(QStringLiteral("600036.101"), 2, 30.0, 30.0);
    OperatorDetailModel model;
    QAbstractItemModelTester tester(&model);
    // Connected before loading, because the load itself must announce the header state.
    QSignalSpy states(&model, &OperatorDetailModel::globalCheckstateChanged);
    model.loadSubjects(
        { adtest::row("600000", 101, 100), adtest::row("000001", 102, 100), adtest::row("600036", 101, 100) }, 1,
        QString());
    QCOMPARE(states.last().at(0).toInt(), 2);
    // Sets the order quantities to 100 each. The totals below are sums of 100 × 10, 100 × 20 and
    // 100 × 30.
    model.setTradeValue(QStringLiteral("100"), 0, 1);
    QSignalSpy totals(&model, &OperatorDetailModel::signalTotalAmount);

    // Taking out the middle row leaves 1000 + 3000 = 4000 and puts the header at partial.
    QVERIFY(model.setData(model.index(1, 0), false, OperatorDetailModel::CheckedRole));
    QCOMPARE(states.last().at(0).toInt(), 1);
    QCOMPARE(lastTotal(totals), 4000.0);
    QCOMPARE(model.checkedRows().size(), 2);
    model.setData(model.index(0, 0), false, OperatorDetailModel::CheckedRole);
    model.setData(model.index(2, 0), false, OperatorDetailModel::CheckedRole);
    QCOMPARE(states.last().at(0).toInt(), 0);
    QCOMPARE(lastTotal(totals), 0.0);

    // When the header sets the rows, the model must not announce the state back to the header. The
    // number of signals therefore stays the same, while the total is still announced.
    const int before = states.size();
    model.slotGlobalCheckstateChanged(2);
    QCOMPARE(states.size(), before);
    QCOMPARE(model.checkedCountValue(), 3);
    QCOMPARE(lastTotal(totals), 6000.0);
    QVERIFY(model.index(2, 0).data(OperatorDetailModel::CheckedRole).toBool());

    // Leaves 600000 unchecked, so removing the checked rows takes away the other two and this one
    // stays, with a checked count of 0.
    model.setData(model.index(0, 0), false, OperatorDetailModel::CheckedRole);
    model.removeCheckedRows();
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.checkedCountValue(), 0);
    QCOMPARE(model.index(0, OperatorDetailModel::ColCode).data().toString(), QStringLiteral("600000"));
    model.clearRows();
    QCOMPARE(model.rowCount(), 0);
}

void tst_AlgodeskRows::quoteRefreshSignalsItsCellsOnly()
{
    adtest::putQuote(QStringLiteral("600000.101"), 2, 10.0, 10.0, 11.0, 9.0);
    adtest::putQuote(QStringLiteral("000001.102"), 2, 20.0, 20.0, 22.0, 18.0);
    OperatorDetailModel model;
    QAbstractItemModelTester tester(&model);
    model.loadSubjects({ adtest::row("600000", 101, 100), adtest::row("000001", 102, 100) }, 1, QString());
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

    // A new last price and no limit-up price any more.
    adtest::putQuote(QStringLiteral("000001.102"), 2, 20.5, 20.0, 0.0, 18.0);
    // The update carries just the security's key under "10004". The prices themselves are read
    // from the store, which is why the quote is put there first.
    model.stockQuoteUpdate({ { QStringLiteral("10004"), QStringLiteral("000001.102") } });
    // The last price and the change percentage are signalled as separate single cells, in that
    // order. The limit price that went away brings no signal of its own.
    QCOMPARE(changes.size(), 2);
    QCOMPARE(changes.at(0).at(0).toModelIndex(), model.index(1, OperatorDetailModel::ColLast));
    QCOMPARE(changes.at(0).at(1).toModelIndex(), model.index(1, OperatorDetailModel::ColLast));
    QCOMPARE(changes.at(1).at(0).toModelIndex(), model.index(1, OperatorDetailModel::ColChange));
    // A reset would cost a view its selection and scroll position, so a quote must not cause one.
    QCOMPARE(resets.size(), 0);
    // (20.5 - 20.0) / 20.0 is 2.50%.
    QCOMPARE(model.index(1, OperatorDetailModel::ColChange).data().toString(), QStringLiteral("2.50%"));
    // A limit that is 0 in the new quote replaces the old 22.0, so a stale limit cannot go on
    // matching an exclusion.
    QCOMPARE(model.record(QStringLiteral("000001.102")).upperLimitPrice, 0.0);

    // An unchanged quote, a security outside the table and a hidden row signal nothing.
    changes.clear();
    model.stockQuoteUpdate({ { QStringLiteral("10004"), QStringLiteral("000001.102") } });
    model.stockQuoteUpdate({ { QStringLiteral("10004"), QStringLiteral("600036.101") } });
    // Takes 600000 down to its limit-down price of 9.0, so that the exclusion below hides it.
    adtest::putQuote(QStringLiteral("600000.101"), 2, 9.0, 10.0, 11.0, 9.0);
    model.stockQuoteUpdate({ { QStringLiteral("10004"), QStringLiteral("600000.101") } });
    model.excludeLimitDown(true);
    QCOMPARE(model.rowCount(), 1);
    // The quote that moved 600000 to its limit was signalled while the row was still visible.
    // Emptying the spy leaves just what comes after the row is hidden.
    changes.clear();
    // The price moves off the limit again, yet the row is hidden and has no cell in the table to
    // signal.
    adtest::putQuote(QStringLiteral("600000.101"), 2, 9.5, 10.0, 11.0, 9.0);
    model.stockQuoteUpdate({ { QStringLiteral("10004"), QStringLiteral("600000.101") } });
    QCOMPARE(changes.size(), 0);
}

// Rows built before their quotes: the prices that come later enter the amount of the checked rows, summed once for
// the quotes in hand; a price of an unchecked row and a quote that changes nothing sum nothing.
void tst_AlgodeskRows::lateQuotesEnterTheTotal()
{
    const QStringList keys { QStringLiteral("600036.101"), QStringLiteral("600519.101"), QStringLiteral("000001.102") };
    // Earlier tests left prices for these keys in the store. Zeroing them makes the rows start
    // without one.
    for (const QString &key : keys)
        adtest::putQuote(key, 2, 0.0, 0.0);
    OperatorDetailModel model;
    model.loadSubjects(
        { adtest::row("600036", 101, 1000), adtest::row("600519", 101, 200), adtest::row("000001", 102, 500) }, 1,
        QString());
    // Sets the order quantities to the full baskets of 1000, 200 and 500, whole lots already.
    // Prices are not needed for a percentage.
    model.setTradeValue(QStringLiteral("100"), 0, 1);
    // Leaves 000001 out of the total, so its later price must change nothing there.
    model.setData(model.index(2, 0), false, OperatorDetailModel::CheckedRole);
    QSignalSpy totals(&model, &OperatorDetailModel::signalTotalAmount);

    // The three quotes are stored first and announced afterwards, the way a burst would arrive.
    adtest::putQuote(keys.at(0), 2, 35.5, 34.0);
    adtest::putQuote(keys.at(1), 2, 1500.0, 1490.0);
    adtest::putQuote(keys.at(2), 2, 10.0, 10.0);
    for (const QString &key : keys)
        model.stockQuoteUpdate({ { QStringLiteral("10004"), key } });
    // The sum is put off to an event posted to the model. Delivering it here gives one total for
    // three updates, with no waiting on the event loop.
    QCoreApplication::sendPostedEvents(&model);
    QCOMPARE(totals.size(), 1);
    // 35,500 + 300,000 = 335,500; the 500 units of 000001 are not in it.
    QCOMPARE(lastTotal(totals), 1000 * 35.5 + 200 * 1500.0);

    // The one price that differs belongs to the unchecked row, and the other two keys are
    // announced with unchanged quotes. No new sum is due, so the count stays at 1.
    adtest::putQuote(keys.at(2), 2, 10.5, 10.0);
    for (const QString &key : keys)
        model.stockQuoteUpdate({ { QStringLiteral("10004"), key } });
    QCoreApplication::sendPostedEvents(&model);
    QCOMPARE(totals.size(), 1);

    adtest::putQuote(keys.at(0), 2, 36.0, 34.0);
    model.stockQuoteUpdate({ { QStringLiteral("10004"), keys.at(0) } });
    QCoreApplication::sendPostedEvents(&model);
    // One checked row has a new price, and the sum covers both checked rows again: 36,000 +
    // 300,000.
    QCOMPARE(lastTotal(totals), 1000 * 36.0 + 200 * 1500.0);
    QCOMPARE(totals.size(), 2);
}

// The entry is the text typed into the cell, followed by what the cell then displays and what an
// editor opened on it would hold. cellEdits() starts from a quantity of 500 and a price of 9.5, so
// a refused entry is recognised by those values standing unchanged.
void tst_AlgodeskRows::cellEdits_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("editText");
    QTest::newRow("quantity") << int(OperatorDetailModel::ColQuantity) << "300"
                              << "300"
                              << "300";
    // Zero is accepted. It displays as dashes, but the editor still gets a number to start from.
    QTest::newRow("quantity zero") << int(OperatorDetailModel::ColQuantity) << "0"
                                   << "--"
                                   << "0";
    // The low 32 bits would be 100, a valid quantity. The old 500 has to stay instead.
    QTest::newRow("quantity beyond 32 bits refused") << int(OperatorDetailModel::ColQuantity) << "4294967396"
                                                     << "500"
                                                     << "500";
    QTest::newRow("quantity negative refused") << int(OperatorDetailModel::ColQuantity) << "-100"
                                               << "500"
                                               << "500";
    QTest::newRow("quantity not whole refused") << int(OperatorDetailModel::ColQuantity) << "1.5"
                                                << "500"
                                                << "500";
    // The decimals come from the quote's type, two for type 2, so 10.234 becomes 10.23.
    QTest::newRow("price rounded to the stock's decimals") << int(OperatorDetailModel::ColLimitPrice) << "10.234"
                                                           << "10.23"
                                                           << "10.23";
    // The display shows a placeholder for no price, while the editor gets 0 with the stock's two
    // decimals.
    QTest::newRow("price zero") << int(OperatorDetailModel::ColLimitPrice) << "0"
                                << "-.-"
                                << "0.00";
    QTest::newRow("price negative refused") << int(OperatorDetailModel::ColLimitPrice) << "-1"
                                            << "9.5"
                                            << "9.5";
    QTest::newRow("price not a number refused") << int(OperatorDetailModel::ColLimitPrice) << "1O.5"
                                                << "9.5"
                                                << "9.5";
}

void tst_AlgodeskRows::cellEdits()
{
    QFETCH(int, column);
    QFETCH(QString, entry);
    QFETCH(QString, shown);
    QFETCH(QString, editText);
    adtest::putQuote(QStringLiteral("600000.101"), 2, 10.0, 10.0);
    OperatorDetailModel model;
    // The order quantity and limit price are filled in before loading, and loading keeps them as
    // they are.
    SubjectInfoTrade r = adtest::row("600000", 101, 1000);
    r.orderQuantity = 500;
    r.limitPrice = 9.5;
    model.loadSubjects({ r }, 1, QString());
    const QModelIndex cell = model.index(0, column);
    QVERIFY(model.flags(cell) & Qt::ItemIsEditable);
    model.setData(cell, entry, Qt::EditRole);
    QCOMPARE(cell.data().toString(), shown);
    QCOMPARE(cell.data(Qt::EditRole).toString(), editText);
    // The display alone could hide a stored 10.234 behind rounding, so the record is checked as
    // well: the value itself has to be rounded.
    if (column == OperatorDetailModel::ColLimitPrice && shown == QLatin1String("10.23"))
        QCOMPARE(model.record(QStringLiteral("600000.101")).limitPrice, 10.23);
}

void tst_AlgodeskRows::handAddedDuplicateInOtherMarketRefused()
{
    CommonInfo::GetInstance()->init(); // the side column's texts
    adtest::putQuote(QStringLiteral("601398.101"), 2, 10.0, 10.0);
    OperatorDetailModel model;
    QSignalSpy states(&model, &OperatorDetailModel::globalCheckstateChanged);
    SubjectInfoTrade r = adtest::row("601398", 101, 0);
    // The check state and side are set on the row itself, since there is no page here to supply
    // them.
    r.checked = true;
    r.side = 2;
    // Takes away subscriptions left from earlier tests, so the next call returns just those of
    // this row.
    qotest::takeSubscriptions(*m_quotes);
    QVERIFY(model.addRow(r));
    // The row's quote is subscribed as a snapshot; a refused duplicate subscribes nothing.
    QCOMPARE(qotest::takeSubscriptions(*m_quotes), QStringList { QStringLiteral("601398.101.1:1") });
    // The price is there as soon as the row is added, taken from the quote already in the store.
    QCOMPARE(model.index(0, OperatorDetailModel::ColLast).data().toString(), QStringLiteral("10.00"));
    QCOMPARE(states.last().at(0).toInt(), 2);
    // The key differs in its market, 102 instead of 101, but the code alone decides for a row
    // added by hand.
    QVERIFY(!model.addRow(adtest::row("601398", 102, 0)));
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(qotest::takeSubscriptions(*m_quotes), QStringList());
    // A row added by hand with a basket quantity of 0 shows the placeholder in that column, not a
    // zero.
    QCOMPARE(model.index(0, OperatorDetailModel::ColBasketQuantity).data().toString(), QStringLiteral("-.-"));
    QCOMPARE(model.index(0, OperatorDetailModel::ColSide).data().toString(), QStringLiteral("卖出"));
}

// QtTest runs the slots in the order they are declared, which is what puts sideTextsBeforeInit()
// ahead of the tests that fill the dictionary.
QTEST_MAIN(tst_AlgodeskRows)
#include "tst_algodeskrows.moc"
