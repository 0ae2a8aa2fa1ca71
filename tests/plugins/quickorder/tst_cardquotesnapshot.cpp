#include "QuoteBoardFixture.h"

#include <CardQuoteSnapshot.h>

#include <QtTest>

#include <cmath>

using namespace qbtest;

class tst_CardQuoteSnapshot : public QObject
{
    Q_OBJECT

private slots:
    void limitsAreSanitised_data();
    void limitsAreSanitised();
    void queueUnitsByTypeAndMarket_data();
    void queueUnitsByTypeAndMarket();
    void levelsAndBestLevelFigures();
    void emptySideShowsEmpty();
    void missingPreviousCloseGivesNoRatio();
    void tickTimes_data();
    void tickTimes();
    void ticksReplaceAndResetEmpties();
};

void tst_CardQuoteSnapshot::limitsAreSanitised_data()
{
    QTest::addColumn<double>("upper");
    QTest::addColumn<double>("lower");
    QTest::addColumn<double>("expectedUpper");
    QTest::addColumn<double>("expectedLower");
    QTest::newRow("ordinary limits stay") << 11.0 << 9.0 << 11.0 << 9.0;
    QTest::newRow("upper at the no-limit mark is dropped") << 999999999.0 << 9.0 << 0.0 << 9.0;
    QTest::newRow("upper above the mark is dropped") << 1e12 << 9.0 << 0.0 << 9.0;
    QTest::newRow("upper of 0 stays 0") << 0.0 << 9.0 << 0.0 << 9.0;
    QTest::newRow("negative upper is dropped") << -1.0 << 9.0 << 0.0 << 9.0;
    QTest::newRow("lower of 0.001 is dropped") << 11.0 << 0.001 << 11.0 << 0.0;
    QTest::newRow("lower of 0.002 stays") << 11.0 << 0.002 << 11.0 << 0.002;
    QTest::newRow("negative lower is dropped") << 11.0 << -5.0 << 11.0 << 0.0;
}

void tst_CardQuoteSnapshot::limitsAreSanitised()
{
    QFETCH(double, upper);
    QFETCH(double, lower);
    Prices p;
    p.upper = upper;
    p.lower = lower;
    p.preClose = 10;
    p.last = 10.5;
    CardQuoteSnapshot s;
    s.fillFromStockQuote(stock(p, {}, {}));
    QTEST(s.upperLimit, "expectedUpper");
    QTEST(s.lowerLimit, "expectedLower");
    QCOMPARE(s.change, 0.5);
    QCOMPARE(s.changeRatio, 0.05);
}

void tst_CardQuoteSnapshot::queueUnitsByTypeAndMarket_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("market");
    QTest::addColumn<QList<double>>("orders");
    QTest::addColumn<QList<int>>("expected");
    const QList<double> orders { 149, 150, 25, 1000000 };
    QTest::newRow("stock: hundreds, rounded") << "stock" << 101 << orders << QList<int> { 1, 2, 0, 10000 };
    QTest::newRow("fund: hundreds, rounded") << "fund" << 102 << orders << QList<int> { 1, 2, 0, 10000 };
    QTest::newRow("bond on 101: as is") << "bond" << 101 << orders << QList<int> { 149, 150, 25, 1000000 };
    QTest::newRow("bond on 102: tens, rounded") << "bond" << 102 << orders << QList<int> { 15, 15, 3, 100000 };
    QTest::newRow("bond elsewhere: no queue") << "bond" << 103 << orders << QList<int> {};
}

void tst_CardQuoteSnapshot::queueUnitsByTypeAndMarket()
{
    QFETCH(QString, kind);
    QFETCH(int, market);
    QFETCH(QList<double>, orders);
    QFETCH(QList<int>, expected);
    Prices p;
    p.preClose = 10;
    const QList<Level> bids { { 10.0, 12.5, 4, orders } };
    const QList<Level> asks { { 10.1, 7.4, 4, orders } };
    CardQuoteSnapshot s;
    if (kind == QLatin1String("stock"))
        s.fillFromStockQuote(stock(p, bids, asks));
    else if (kind == QLatin1String("fund"))
        s.fillFromFundQuote(fund(p, bids, asks));
    else
        s.fillFromBondQuote(bond(p, bids, asks), market);
    const std::vector<qint32> want(expected.begin(), expected.end());
    QCOMPARE(s.bestBid.queue, want);
    QCOMPARE(s.bestAsk.queue, want);
    // Level volumes are only rounded, whatever the type.
    QCOMPARE(s.bids.at(0).volume, qint64(13));
    QCOMPARE(s.asks.at(0).volume, qint64(7));
}

void tst_CardQuoteSnapshot::levelsAndBestLevelFigures()
{
    Prices p;
    p.preClose = 10;
    p.last = 10.2;
    CardQuoteSnapshot s;
    s.fillFromStockQuote(stock(p, { { 10.19, 1000, 3, { 300, 700 } }, { 10.18, 50, 1, { 5000 } } },
        { { 10.2, 800, 0, {} }, { 10.21, 0.4, 2, {} } }));
    QCOMPARE(int(s.bids.size()), 2);
    QCOMPARE(s.bids[1].price, 10.18);
    QCOMPARE(s.bids[1].volume, qint64(50));
    QCOMPARE(s.bestBid.totalVolume, qint64(1000));
    QCOMPARE(s.bestBid.orderCount, quint64(3));
    QVERIFY(std::fabs(s.bestBid.averageVolume - 1000.0 / 3) < 1e-9);
    QCOMPARE(s.bestBid.queue, (std::vector<qint32> { 3, 7 })); // only the best level's queue
    QCOMPARE(s.bestAsk.averageVolume, 0.0); // no orders counted: no division
    QCOMPARE(s.asks[1].volume, qint64(0));
}

// A stock at its upper limit has no asks: that side shows empty, not the previous snapshot's best level.
void tst_CardQuoteSnapshot::emptySideShowsEmpty()
{
    Prices p;
    p.preClose = 10;
    CardQuoteSnapshot s;
    s.fillFromStockQuote(stock(p, { { 9.9, 500, 5, { 100 } } }, { { 10.1, 600, 2, { 200, 400 } } }));
    s.fillFromStockQuote(stock(p, { { 9.9, 700, 7, { 100 } } }, {}));
    QVERIFY(s.asks.empty());
    QVERIFY(s.bestAsk.queue.empty());
    QCOMPARE(s.bestAsk.totalVolume, qint64(0));
    QCOMPARE(s.bestAsk.orderCount, quint64(0));
    QCOMPARE(s.bestAsk.averageVolume, 0.0);
    QCOMPARE(s.bestBid.totalVolume, qint64(700));
    QCOMPARE(s.bestBid.orderCount, quint64(7));
}

void tst_CardQuoteSnapshot::missingPreviousCloseGivesNoRatio()
{
    Prices p;
    p.last = 10;
    CardQuoteSnapshot s;
    s.fillFromBondQuote(bond(p, {}, {}), 101);
    QCOMPARE(s.change, 10.0);
    QCOMPARE(s.changeRatio, 0.0);
}

void tst_CardQuoteSnapshot::tickTimes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("nine characters") << "093015250"
                                     << "09:30:15";
    QTest::newRow("afternoon") << "145959999"
                               << "14:59:59";
    QTest::newRow("eight characters") << "93015250"
                                      << "";
    QTest::newRow("ten characters") << "0930152500"
                                    << "";
    QTest::newRow("empty") << ""
                           << "";
}

void tst_CardQuoteSnapshot::tickTimes()
{
    QFETCH(QString, text);
    QTEST(formatTickTime(text), "expected");
}

void tst_CardQuoteSnapshot::ticksReplaceAndResetEmpties()
{
    CardQuoteSnapshot s;
    const VexSecurityTransaction first[] = { trade("101502000", 10.5, 12.5, 1), trade("1015", 10.4, 3, 2) };
    s.setTicks(first, 2);
    QCOMPARE(int(s.ticks.size()), 2);
    QCOMPARE(s.ticks[0].time, QStringLiteral("10:15:02"));
    QCOMPARE(s.ticks[0].volume, qint64(13));
    QCOMPARE(s.ticks[0].direction, 1);
    QCOMPARE(s.ticks[1].time, QString());
    s.setTicks(first + 1, 1);
    QCOMPARE(int(s.ticks.size()), 1);
    QCOMPARE(s.ticks[0].price, 10.4);
    s.setTicks(first, 0);
    QVERIFY(s.ticks.empty());

    Prices p;
    p.preClose = 10;
    p.last = 11;
    s.setTicks(first, 2);
    s.fillFromStockQuote(stock(p, { { 9.9, 500, 5, { 100 } } }, {}));
    QCOMPARE(int(s.ticks.size()), 2); // a quote never touches the trades
    s.reset();
    QVERIFY(s.ticks.empty() && s.bids.empty());
    QCOMPARE(s.bestBid.totalVolume, qint64(0));
    QCOMPARE(s.last, 0.0);
}

QTEST_GUILESS_MAIN(tst_CardQuoteSnapshot)
#include "tst_cardquotesnapshot.moc"
