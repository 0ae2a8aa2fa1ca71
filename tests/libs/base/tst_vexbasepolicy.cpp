/*
 * The tests store a level-two order book in VexBusinessData and ask VexBasePolicy for the price
 * band of an order. The policy finds the snapshot by code and market, takes the best level of the
 * opposite side, sets a limit 2 % away from it and sums the levels inside that limit. Its orderQty
 * is a value, not a share count: lots times 100 times the order's own price. Refused requests
 * return 0, log a warning and leave the reply as it was, so a snapshot must be stored before a
 * request can succeed.
 */
#include "VexBasePolicy.h"
#include "VexBusinessData.h"

#include <QtTest>

#include <cstring>
#include <limits>

namespace {

// One line of the book. The policy treats the level with seqNum 1 as the best one, wherever it
// stands in the list.
struct Level
{
    int seqNum;
    double price;
    double lots;
};

using Levels = QVector<Level>;

// Stores a level-two snapshot of `code` on market 101 whose ask and bid sides hold the given levels.
void storeBook(const QByteArray &code, const Levels &asks, const Levels &bids)
{
    VexStockQuote quote;
    std::memcpy(quote.SecurityID, code.constData(), static_cast<size_t>(code.size()));
    quote.DataLevel = 2;
    // Each side must be sized before its entries are indexed. An empty list gives a side without
    // levels, which some rows of band_data() need.
    quote.StockRecord.SellEntry.reset(asks.size());
    for (int i = 0; i < asks.size(); ++i) {
        quote.StockRecord.SellEntry[i].SeqNum = asks[i].seqNum;
        quote.StockRecord.SellEntry[i].Price = asks[i].price;
        quote.StockRecord.SellEntry[i].OrderQty = asks[i].lots;
    }
    quote.StockRecord.BuyEntry.reset(bids.size());
    for (int i = 0; i < bids.size(); ++i) {
        quote.StockRecord.BuyEntry[i].SeqNum = bids[i].seqNum;
        quote.StockRecord.BuyEntry[i].Price = bids[i].price;
        quote.StockRecord.BuyEntry[i].OrderQty = bids[i].lots;
    }
    // The store key is code and market, as in "688001.101". Rows of band() reuse one code, so each
    // call has to replace the book of the row before.
    VexBusinessData::GetInstance()->UpdateStockQuote(QString::fromLatin1(code) + QStringLiteral(".101"), quote);
}

PolicyStarMarketReq request(const QByteArray &code, bool buy, double price, int market = 101)
{
    PolicyStarMarketReq req {};
    req.market = market;
    // At most 15 bytes go into the zeroed record, so a longer code is cut. An empty code leaves
    // the symbol empty, which refused() uses.
    std::memcpy(req.symbol, code.constData(), static_cast<size_t>(qMin(code.size(), 15)));
    req.isBuy = buy ? 1 : 0;
    req.price = price;
    return req;
}

} // namespace

// QFETCH and addColumn need the list type known to Qt's meta-type system, and the macro has to
// stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Levels)

class tst_VexBasePolicy : public QObject
{
    Q_OBJECT

private slots:
    void band_data();
    void band();
    void refused_data();
    void refused();
};

void tst_VexBasePolicy::band_data()
{
    QTest::addColumn<bool>("buy");
    QTest::addColumn<Levels>("asks");
    QTest::addColumn<Levels>("bids");
    QTest::addColumn<double>("orderPrice");
    QTest::addColumn<double>("limit");
    QTest::addColumn<int>("orderQty");

    const Levels none;
    // The limit is 10.00 * 1.02 = 10.2, so the level at 10.25 stays out. The remaining 5 + 3 lots
    // give 8 * 100 * 10.00 = 8000.
    QTest::newRow("buy sums the asks up to 2 % above the best ask")
        << true << Levels { { 1, 10.00, 5 }, { 2, 10.15, 3 }, { 3, 10.25, 4 } } << none << 10.00 << 10.2 << 8000;
    // Mirrored for a sell: 20.00 * 0.98 = 19.6 shuts out the bid at 19.50, leaving 2 * 100 * 20.00
    // = 4000.
    QTest::newRow("sell sums the bids down to 2 % below the best bid")
        << false << none << Levels { { 1, 20.00, 2 }, { 2, 19.50, 7 } } << 20.00 << 19.6 << 4000;
    QTest::newRow("a level exactly on the limit is inside")
        << true << Levels { { 1, 50.00, 1 }, { 2, 51.00, 2 }, { 3, 51.01, 4 } } << none << 50.00 << 51.0 << 15000;
    QTest::newRow("the best level is found by sequence, not by position")
        << true << Levels { { 2, 10.10, 3 }, { 1, 10.00, 5 } } << none << 10.00 << 10.2 << 8000;
    QTest::newRow("the value uses the order price, not the limit")
        << true << Levels { { 1, 10.00, 5 } } << none << 9.99 << 10.2 << 4995;
    // 0.3337 * 100 * 10.00 is 333.7, and the fraction is dropped rather than rounded.
    QTest::newRow("the value is cut toward zero")
        << true << Levels { { 1, 10.00, 0.3337 } } << none << 10.00 << 10.2 << 333;
    // Without sequence 1 the limit stays 0, so a level counts only if its price is not above 0.
    // The 4 lots at price 0 are still valued at the order price: 4 * 100 * 10.00 = 4000.
    QTest::newRow("asks without a best level give limit 0 and count only zero prices")
        << true << Levels { { 2, 10.10, 3 }, { 3, 0.0, 4 } } << none << 10.00 << 0.0 << 4000;
    QTest::newRow("an empty ask side gives 0 and 0") << true << none << Levels { { 1, 9.00, 9 } } << 10.00 << 0.0 << 0;
    QTest::newRow("a sell looks at the bids only") << false << Levels { { 1, 10.00, 5 } } << none << 10.00 << 0.0 << 0;
    // The value would be 1.0e9 * 100 * 1000 = 1.0e14, beyond what an int can hold.
    QTest::newRow("a value beyond the int range is clamped")
        << true << Levels { { 1, 1000.00, 1.0e9 } } << none << 1000.00 << 1020.0 << std::numeric_limits<int>::max();
}

void tst_VexBasePolicy::band()
{
    QFETCH(bool, buy);
    QFETCH(Levels, asks);
    QFETCH(Levels, bids);
    QFETCH(double, orderPrice);
    QFETCH(double, limit);
    QFETCH(int, orderQty);

    storeBook("688001", asks, bids);
    PolicyStarMarketResp resp {};
    QCOMPARE(VexBasePolicy::GetInstance()->getStarMarketPolicy(request("688001", buy, orderPrice), resp), 1);
    const double price = resp.price;
    const int qty = resp.orderQty;
    // qFuzzyCompare is of no use when one value is 0, which several rows expect, so both sides are
    // shifted by 1.
    QVERIFY2(qFuzzyCompare(price + 1.0, limit + 1.0), qPrintable(QString::number(price, 'g', 17)));
    QCOMPARE(qty, orderQty);
}

void tst_VexBasePolicy::refused_data()
{
    QTest::addColumn<QByteArray>("symbol");
    QTest::addColumn<double>("price");
    QTest::addColumn<int>("market");
    QTest::addColumn<QString>("warning");

    const QString input = QStringLiteral("[getStarMarketPolicy]input parameter error in function getStartMarketPolicy");
    const QString quote
        = QStringLiteral("[getStarMarketPolicy]stock quote not subscription or not receive quote snapshot msg!");
    QTest::newRow("empty symbol") << QByteArray() << 10.0 << 101 << input;
    QTest::newRow("order price 0") << QByteArray("688002") << 0.0 << 101 << input;
    QTest::newRow("no stored snapshot") << QByteArray("688999") << 10.0 << 101 << quote;
    // The book lies under market 101, so the same code asked for on 102 finds nothing.
    QTest::newRow("snapshot stored under another market") << QByteArray("688002") << 10.0 << 102 << quote;
}

void tst_VexBasePolicy::refused()
{
    QFETCH(QByteArray, symbol);
    QFETCH(double, price);
    QFETCH(int, market);
    QFETCH(QString, warning);

    storeBook("688002", Levels { { 1, 10.0, 1 } }, Levels { { 1, 9.9, 1 } });
    PolicyStarMarketResp resp {};
    // Recognisable values in the reply show afterwards that a refusal did not write to it.
    resp.price = 42.0;
    resp.orderQty = 42;
    // Must come before the call. The test also fails if the announced warning does not appear.
    QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
    QCOMPARE(VexBasePolicy::GetInstance()->getStarMarketPolicy(request(symbol, true, price, market), resp), 0);
    const double untouchedPrice = resp.price;
    const int untouchedQty = resp.orderQty;
    QCOMPARE(untouchedPrice, 42.0);
    QCOMPARE(untouchedQty, 42);
}

QTEST_GUILESS_MAIN(tst_VexBasePolicy)
#include "tst_vexbasepolicy.moc"
