/*
 * Checks a stock quote card through its widgets, its signals and the subscriptions it sends to a
 * local quote gateway. Some tests fill the card's snapshot themselves and call its refresh steps.
 * Others put a record into VexBusinessData and let the card load it by SlotSecurityIdChangeed or
 * updateQuote. The store, the settings file and the gateway connection are set up once in
 * initTestCase and shared by the whole run. A test that compares subscriptions therefore needs the
 * log drained before it starts, and a quote mode stays in force until it is written again.
 */
#include "CellPictures.h"
#include "QuickorderFixture.h"
#include "QuoteBoardFixture.h"
#include "SubscriptionLog.h"

#include <BookCellDelegate.h>
#include <CQuotelinkImp.h>
#include <CardBorderZone.h>
#include <ClientConfig.h>
#include <MsgCenter.h>
#include <QuoteGateway.h>
#include <SingleStockShow.h>
#include <SkinChangeInterface.h>
#include <VexQuoteLogic.h>

#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSettings>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace qbtest;
namespace md = com::halvanesec::trellon::kal::model;

// Qt Test runs the private slots in the order of their declaration on a single object, once per
// row where a _data partner exists. State left in the members or the singletons is therefore still
// there for the next slot.
class tst_QuoteCard : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    qotest::TradeLink m_link;
    // Null until initTestCase creates it. takeSubscriptions() dereferences it, so that helper can
    // be used only after this point.
    std::unique_ptr<vextest::QuoteGateway> m_quotes;

    // Read from the skin on each call, so the expected colours follow the skin in force at the
    // time of the comparison.
    static QColor rising() { return QColor(SkinChangeInterface::getInstance()->getSkinValue("price_high")); }
    static QColor falling() { return QColor(SkinChangeInterface::getInstance()->getSkinValue("price_lower")); }
    // A fixed value, unlike the two colours above: it is expected for level prices as well as for
    // blank ones.
    static QColor neutral() { return QColor(QStringLiteral("#F2F2F2")); }

    // Mode 0 makes the card use the plain record and mode 1 the plus record. The tests call this
    // before they build the card. sync() writes the file at once, so a reader that opens it afresh
    // finds the new mode.
    void setQuoteMode(int mode)
    {
        QSettings settings(ClientConfig::filePath(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("Login/quote"), mode);
        settings.sync();
    }

    // Hands over the entries logged since the last call and leaves the log empty. An entry reads
    // code.market.kind:action, where action 1 subscribes and 2 cancels: "600519.101.8:2" cancels
    // kind 8 for 600519 on market 101.
    QStringList takeSubscriptions() { return qotest::takeSubscriptions(*m_quotes); }

    // A card on a stock with 2 decimals (type 2) or a bond with 3 (type 4), drawn straight from its snapshot.
    static void drawOnly(SingleStockShow &card, int type)
    {
        // Goes round SlotSecurityIdChangeed, so the test needs no record in the store for this
        // card. Any type other than 2 gets 3 decimals.
        card.securityType = type;
        card.priceDecimals = type == 2 ? 2 : 3;
    }
    static void redraw(SingleStockShow &card, const VexStockQuote &quote)
    {
        // The snapshot must be filled before the refresh steps, which are given no quote of their
        // own. One call counts as one redraw in the life of a change mark, so tests that count
        // redraws call this once per quote.
        card.snapshot->fillFromStockQuote(quote);
        card.refreshPricePanel();
        card.refreshBidTable();
        card.refreshAskTable();
        card.refreshBidQueue();
        card.refreshAskQueue();
    }
    // Row 0 is the best bid, column 1 the price and column 3 the change mark. The ask table runs
    // the other way, with its best price in row 9.
    static QTableWidgetItem *bid(SingleStockShow &card, int row, int column)
    {
        return card.ui.tableWidget_buy->item(row, column);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Comes before the store and the connection are touched, so settings are read from and
        // written to the temporary directory.
        ClientConfig::setFilePath(m_dir.filePath(QStringLiteral("config/config.ini")));
        qotest::fillStore();
        QList<TSMdcSecurityInfoField> securities;
        // The list is read back and extended, so the call below passes the records already in the
        // store together with the four new ones.
        VexBusinessData::GetInstance()->GetSecurityInfo(securities);
        securities << qotest::security("600036", 101, 2, "招商银行") << qotest::security("600519", 101, 2, "贵州茅台")
                   << qotest::security("000002", 102, 2, "万科Ａ") << qotest::security("000858", 102, 2, "五粮液");
        VexBusinessData::GetInstance()->AddSecurityInfo(securities);
        MsgCenter::GetInstance()->Start();
        QVERIFY(m_link.start());
        m_quotes = std::make_unique<vextest::QuoteGateway>();
        // setUseTls is called on the concrete class, hence the cast. It has to happen before
        // connect(), because the connection to the local gateway is to be made without TLS.
        auto *link = dynamic_cast<CQuotelinkImp *>(VexQuoteLogic::GetInstance()->quoteApi());
        QVERIFY(link);
        link->setUseTls(false);
        // The port is taken from the running gateway, so the gateway has to be created before this
        // line.
        VexQuoteLogic::GetInstance()->init(QStringLiteral("127.0.0.1"), QString::number(m_quotes->port()), QString());
        VexQuoteLogic::GetInstance()->connect();
        QVERIFY(m_quotes->waitForConnections(1));
        // The gateway took the connection before the session heard it is up: what it sends until then is dropped.
        QTRY_VERIFY(VexQuoteLogic::GetInstance()->GetConnectStatus());
        // Also empties the log of anything sent while connecting, so the first test starts from an
        // empty one.
        QVERIFY(!takeSubscriptions().contains(QStringLiteral("marker lost")));
    }
    // The link and the gateway are members and go later, together with the test object.
    void cleanupTestCase() { MsgCenter::GetInstance()->Stop(); }

    void changeMarks_data();
    void changeMarks();
    void markFollowsItsPriceAndLeavesWithIt();
    void priceColourThresholds_data();
    void priceColourThresholds();
    void emptyBookRowsAndNoLastPrice();
    void queuesAndBands();
    void closedQueuesAreDrawnWhenTheyOpen();
    void tradeList();
    void cellsPaintAsTheStyleDoes_data();
    void cellsPaintAsTheStyleDoes();
    void choosingSecuritiesSubscribes_data();
    void choosingSecuritiesSubscribes();
    void sameOrUnknownSecurityChangesNothing();
    void readsOnlyTheRecordOfItsMode_data();
    void readsOnlyTheRecordOfItsMode();
    void codeFieldTakesDigitsOnly();
    void borderZones_data();
    void borderZones();
};

// Each volume is one redraw, and the text at the same index is what column 3 must show after it.
// In the first row 500 is new and has no mark, 800 gives 800 - 500 = +300, three unchanged redraws
// keep it and the fourth blanks it.
void tst_QuoteCard::changeMarks_data()
{
    QTest::addColumn<QList<qint64>>("volumes");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<int>("lastColour"); // 1 rising, 2 falling
    QTest::newRow("a rise shows for three more unchanged redraws, then blanks") << QList<qint64> { 500, 800, 800, 800,
        800, 800 } << QStringList { "", "+300", "+300", "+300", "+300", "" } << 1;
    QTest::newRow("a fall shows with its sign") << QList<qint64> { 800, 500 } << QStringList { "", "-300" } << 2;
    // The fall to 700 arrives after two unchanged redraws. If the count ran on, -100 would be
    // blank at the second unchanged redraw instead of the fourth.
    QTest::newRow("a further change restarts the count")
        << QList<qint64> { 500, 800, 800, 800, 700, 700, 700, 700, 700 }
        << QStringList { "", "+300", "+300", "+300", "-100", "-100", "-100", "-100", "" } << 2;
    QTest::newRow("a blanked mark stays blank while unchanged")
        << QList<qint64> { 1, 2, 2, 2, 2, 2, 2 } << QStringList { "", "+1", "+1", "+1", "+1", "", "" } << 1;
    // 2147483748 no longer fits a signed 32-bit integer. The last step is 6442450944 - 2147483748
    // = 4294967196, which is 2^32 - 100 and would turn into -100 if cut to 32 bits.
    QTest::newRow("volumes across 2^31 mark their real change")
        << QList<qint64> { 2147483548, 2147483748, 6442450944 } << QStringList { "", "+200", "+4294967196" } << 1;
}

void tst_QuoteCard::changeMarks()
{
    QFETCH(QList<qint64>, volumes);
    QFETCH(QStringList, shown);
    QFETCH(int, lastColour);
    SingleStockShow card(1, nullptr);
    drawOnly(card, 2);
    Prices p;
    p.preClose = 10;
    p.last = 10;
    for (int i = 0; i < volumes.size(); ++i) {
        // Both sides get the same volume, so one list of expected texts serves the best bid in row
        // 0 and the best ask in row 9.
        redraw(card, stock(p, { { 9.99, double(volumes[i]), 1, {} } }, { { 10.01, double(volumes[i]), 1, {} } }));
        QCOMPARE(bid(card, 0, 3)->text(), shown[i]);
        QCOMPARE(card.ui.tableWidget_sell->item(9, 3)->text(), shown[i]);
    }
    // The colour is checked even where the text has gone blank: the cell keeps the colour of the
    // last change.
    QCOMPARE(bid(card, 0, 3)->foreground().color(), lastColour == 1 ? rising() : falling());
}

// The history belongs to the price text, not to the row. Kept by row, the second quote would show
// 100 - 500 = -400 in row 0, where a price that has just arrived must show nothing.
void tst_QuoteCard::markFollowsItsPriceAndLeavesWithIt()
{
    SingleStockShow card(1, nullptr);
    drawOnly(card, 2);
    Prices p;
    p.preClose = 10;
    redraw(card, stock(p, { { 10.00, 500, 1, {} } }, {}));
    // A better bid comes in: 10.00 moves to row 1 and keeps its history.
    redraw(card, stock(p, { { 10.01, 100, 1, {} }, { 10.00, 800, 1, {} } }, {}));
    QCOMPARE(bid(card, 0, 1)->text(), QStringLiteral("10.01"));
    QCOMPARE(bid(card, 0, 3)->text(), QString());
    QCOMPARE(bid(card, 1, 3)->text(), QStringLiteral("+300"));
    // 10.00 leaves the book; when it comes back it starts as a new price without a change.
    redraw(card, stock(p, { { 10.01, 100, 1, {} } }, {}));
    // The entry has to go with the price. Were it kept with its volume of 800, the return of 10.00
    // with 900 would show +100 instead of a blank.
    QVERIFY(!card.bidMarks.contains(QStringLiteral("10.00")));
    redraw(card, stock(p, { { 10.01, 100, 1, {} }, { 10.00, 900, 1, {} } }, {}));
    QCOMPARE(bid(card, 1, 3)->text(), QString());
    QCOMPARE(card.bidMarks.value(QStringLiteral("10.00")).volume, 900);
}

// The colour comes from the unrounded price with a tolerance that depends on the decimals. With 2
// decimals the limit lies between 0.0005 and 0.002, with 3 between 0.00005 and 0.0002. That is why
// 10.002 reads "10.00" and still counts as rising.
void tst_QuoteCard::priceColourThresholds_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("price");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("colour"); // 0 neutral, 1 rising, 2 falling
    QTest::newRow("2 decimals, 0.0005 above is level") << 2 << 10.0005 << "10.00" << 0;
    QTest::newRow("2 decimals, 0.002 above rises") << 2 << 10.002 << "10.00" << 1;
    QTest::newRow("2 decimals, 0.002 below falls") << 2 << 9.998 << "10.00" << 2;
    QTest::newRow("3 decimals, 0.00005 above is level") << 4 << 10.00005 << "10.000" << 0;
    QTest::newRow("3 decimals, 0.0002 above rises") << 4 << 10.0002 << "10.000" << 1;
    // Zero and negative prices lie below the previous close of 10, so they would come out as
    // falling if they were not treated as no price first.
    QTest::newRow("a price of 0 is blank and neutral") << 2 << 0.0 << "--:--" << 0;
    QTest::newRow("a negative price is blank and neutral") << 4 << -3.0 << "--:--" << 0;
}

void tst_QuoteCard::priceColourThresholds()
{
    QFETCH(int, type);
    QFETCH(double, price);
    QFETCH(int, colour);
    SingleStockShow card(1, nullptr);
    drawOnly(card, type);
    Prices p;
    p.preClose = 10;
    p.last = 10;
    redraw(card, stock(p, { { price, 100, 1, {} } }, {}));
    QTEST(bid(card, 0, 1)->text(), "text");
    const QColor expected = colour == 0 ? neutral() : colour == 1 ? rising() : falling();
    QCOMPARE(bid(card, 0, 1)->foreground().color(), expected);
}

void tst_QuoteCard::emptyBookRowsAndNoLastPrice()
{
    SingleStockShow card(1, nullptr);
    drawOnly(card, 2);
    Prices p;
    p.preClose = 10;
    p.last = 10.5;
    QList<Level> five;
    // Five levels from 10.00 to 10.04 serve as bids and as asks. The card shows them in the order
    // given, so the first entry is the best level on either side.
    for (int i = 0; i < 5; ++i)
        five << Level { 10.0 + 0.01 * i, 100, 1, {} };
    redraw(card, stock(p, five, five));
    // 10.5 - 10 = 0.50, and 0.50 / 10 = 5.00%.
    QCOMPARE(card.ui.label_raiseMoney->text(), QStringLiteral("0.50"));
    QCOMPARE(card.ui.label_raisePercent->text(), QStringLiteral("5.00%"));
    QCOMPARE(card.ui.label_raisePercent->property("valueType").toString(), QStringLiteral("up"));
    for (int row = 0; row < 10; ++row) {
        // Bids fill their table from the top and asks from the bottom, so five levels leave bid
        // rows 5 to 9 and ask rows 0 to 4 empty.
        const bool bidEmpty = row >= 5;
        const bool askEmpty = row < 5;
        // Column 0 is left out because it holds the name of the level, which stays on an empty
        // row: ask row 0 below still reads "卖十".
        for (int column = 1; column < 4; ++column) {
            if (bidEmpty)
                QCOMPARE(bid(card, row, column)->text(), QStringLiteral("--:--"));
            if (askEmpty)
                QCOMPARE(card.ui.tableWidget_sell->item(row, column)->text(), QStringLiteral("--:--"));
        }
    }
    QCOMPARE(card.ui.tableWidget_sell->item(9, 1)->text(), QStringLiteral("10.00")); // best ask at the bottom
    QCOMPARE(card.ui.tableWidget_sell->item(9, 0)->text(), QStringLiteral("卖一"));
    QCOMPARE(card.ui.tableWidget_sell->item(0, 0)->text(), QStringLiteral("卖十"));

    // With no last price the change must be blank and "normal". Worked out from 0 it would read
    // -10.00 and -100.00% and count as a fall.
    p.last = 0;
    redraw(card, stock(p, five, {}));
    QCOMPARE(card.ui.label_newestData->text(), QStringLiteral("--:--"));
    QCOMPARE(card.ui.label_raiseMoney->text(), QStringLiteral("--:--"));
    QCOMPARE(card.ui.label_raisePercent->text(), QStringLiteral("--:--"));
    QCOMPARE(card.ui.label_raisePercent->property("valueType").toString(), QStringLiteral("normal"));
}

void tst_QuoteCard::queuesAndBands()
{
    SingleStockShow card(1, nullptr);
    drawOnly(card, 2);
    Prices p;
    p.preClose = 10;
    p.last = 9.5;
    p.upper = 11;
    p.lower = 9;
    QList<double> orders;
    // Five orders more than the queue table shows. Its 10 rows of 4 columns hold 40, and item(9,
    // 3) has index 9 * 4 + 3 = 39, an order of 4000 shares or 40 lots.
    for (int i = 0; i < 45; ++i)
        orders << 100.0 * (i + 1);
    orders[0] = 1000000; // 10000 lots
    orders[1] = 999900; // 9999 lots
    orders[2] = 1234500; // 12345 lots
    // A level's volume is shown as lots, while its single orders are in shares at 100 to the lot.
    // The ask has a volume and a count but no orders, which is enough for its average.
    redraw(card, stock(p, { { 9.99, 10, 3, orders } }, { { 10.01, 1000, 3, {} } }));
    QTableWidget *queue = card.ui.tableWidget_buyOneList;
    QCOMPARE(queue->item(0, 0)->text(), QStringLiteral("1万"));
    QCOMPARE(queue->item(0, 1)->text(), QStringLiteral("9999"));
    QCOMPARE(queue->item(0, 2)->text(), QStringLiteral("1.23万"));
    QCOMPARE(queue->item(9, 3)->text(), QStringLiteral("40")); // the 40th order, the last shown
    QCOMPARE(card.ui.label_mrydbs->text(), QStringLiteral("3笔"));
    QCOMPARE(card.ui.label_mrydss->text(), QStringLiteral("10手"));
    // 10 lots over 3 orders is 3.3, and on the ask side 1000 over 3 is 333.3.
    QCOMPARE(card.ui.label_mrydmbss->text(), QStringLiteral("3.3手/笔"));
    QCOMPARE(card.ui.label_mcydmbss->text(), QStringLiteral("333.3手/笔"));

    // Steps of 10, 20 and 30 percent from the previous close of 10 give 11, 12 and 13 upwards and
    // 9, 8 and 7 downwards. The last price of 9.5 is a change of -0.50, or -5.00%.
    const struct
    {
        QLabel *label;
        const char *text;
        const char *type;
    } bands[] = { { card.ui.label_limitUp, "11.00", "up" }, { card.ui.label_limitUp10, "11.00", "up" },
        { card.ui.label_limitUp20, "12.00", "up" }, { card.ui.label_limitUp30, "13.00", "up" },
        { card.ui.label_limitDown, "9.00", "down" }, { card.ui.label_limitDown10, "9.00", "down" },
        { card.ui.label_limitDown20, "8.00", "down" }, { card.ui.label_limitDown30, "7.00", "down" },
        { card.ui.label_lastDayEnd, "10.00", "normal" }, { card.ui.label_newestData, "9.50", "down" },
        { card.ui.label_raiseMoney, "-0.50", "down" }, { card.ui.label_raisePercent, "-5.00%", "down" } };
    for (const auto &band : bands) {
        QCOMPARE(band.label->text(), QString::fromUtf8(band.text));
        QCOMPARE(band.label->property("valueType").toString(), QString::fromLatin1(band.type));
        // The labels share one object name, so a search by name cannot tell them apart. The table
        // above holds pointers for that reason.
        QCOMPARE(band.label->objectName(), QStringLiteral("HvQuoteLabel"));
    }
}

// A closed queue panel is not drawn on each quote; opening it shows the newest queue at once.
void tst_QuoteCard::closedQueuesAreDrawnWhenTheyOpen()
{
    const QString key = QStringLiteral("000001.102");
    Prices p;
    p.preClose = 10;
    p.last = 10;
    // Only the plain record is filled and no mode is set here, so the test needs a settings file
    // that does not select the plus mode.
    VexBusinessData::GetInstance()->UpdateStockQuote(key, stock(p, { { 9.99, 10, 1, { 300 } } }, {}));
    SingleStockShow card(1, nullptr);
    card.SlotSecurityIdChangeed(key);
    // This quote arrives while the panel is still closed. After the click the cells must read 5
    // and 7 lots; a 3 would be the queue from the time the security was chosen.
    VexBusinessData::GetInstance()->UpdateStockQuote(key, stock(p, { { 9.99, 10, 2, { 500, 700 } } }, {}));
    card.updateQuote(key);
    card.ui.toolButton_showEntrustInfo->click();
    QCOMPARE(card.ui.tableWidget_buyOneList->item(0, 0)->text(), QStringLiteral("5"));
    QCOMPARE(card.ui.tableWidget_buyOneList->item(0, 1)->text(), QStringLiteral("7"));
    QCOMPARE(card.ui.label_mrydbs->text(), QStringLiteral("2笔"));
    // Open, it follows every quote.
    VexBusinessData::GetInstance()->UpdateStockQuote(key, stock(p, { { 9.99, 10, 1, { 900 } } }, {}));
    card.updateQuote(key);
    QCOMPARE(card.ui.tableWidget_buyOneList->item(0, 0)->text(), QStringLiteral("9"));
    // The queue has shrunk from two orders to one, so the second cell must be cleared and not keep
    // its 7.
    QCOMPARE(card.ui.tableWidget_buyOneList->item(0, 1)->text(), QString());
    QMetaObject::invokeMethod(&card, "on_pushButton_close_clicked");
    // Choosing the security subscribed to it. The log is emptied so that
    // choosingSecuritiesSubscribes finds only its own entries.
    takeSubscriptions();
}

void tst_QuoteCard::tradeList()
{
    SingleStockShow card(1, nullptr);
    drawOnly(card, 2);
    card.snapshot->preClose = 10;
    // The third trade has a time too short to format, which must leave the time cell blank. In
    // each trade the price against the previous close and the last argument point the same way, so
    // columns 1 and 2 share a colour.
    const VexSecurityTransaction trades[]
        = { trade("101502000", 10.5, 300, 1), trade("101501500", 9.9, 200, 2), trade("10150", 10, 100, 0) };
    card.snapshot->setTicks(trades, 3);
    card.refreshTickTable();
    QTableWidget *t = card.ui.tableWidget_tick;
    QCOMPARE(t->item(0, 0)->text(), QStringLiteral("10:15:02"));
    QCOMPARE(t->item(0, 1)->foreground().color(), rising());
    QCOMPARE(t->item(0, 2)->foreground().color(), rising());
    QCOMPARE(t->item(1, 1)->foreground().color(), falling());
    QCOMPARE(t->item(1, 2)->foreground().color(), falling());
    QCOMPARE(t->item(2, 0)->text(), QString());
    QCOMPARE(t->item(2, 1)->foreground().color(), neutral());
    QCOMPARE(t->item(2, 2)->foreground().color(), neutral());
    // Rows past the last trade still have items, with empty text.
    QCOMPARE(t->item(3, 1)->text(), QString());
}

void tst_QuoteCard::cellsPaintAsTheStyleDoes_data()
{
    QTest::addColumn<int>("skin");
    QTest::newRow("dark skin") << 0;
    QTest::newRow("light skin") << 1;
}

// The books and the queues are painted by the card's own cell painter: the card must look exactly as with the
// style's standard item painting, with rising, falling and level prices, change marks, empty levels, figures too
// wide for their column and a cell the trader clicked.
void tst_QuoteCard::cellsPaintAsTheStyleDoes()
{
    QFETCH(int, skin);
    SkinChangeInterface *skins = SkinChangeInterface::getInstance();
    const int skinBefore = skins->skinKind;
    skins->skinKind = skin;
    qApp->setStyleSheet(SkinChangeInterface::styleSheet(skin));
    // A failing QVERIFY or QCOMPARE returns from the function at once, so the skin is put back by
    // a guard. The card is declared later and is destroyed first, before the style sheet is reset.
    const auto restore = qScopeGuard([&] {
        qApp->setStyleSheet(QString());
        skins->skinKind = skinBefore;
    });

    SingleStockShow card(1, nullptr);
    drawOnly(card, 2);
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card, vextest::waitBound()));
    // The queues are not drawn while their panel is closed, so it is opened before the quotes
    // arrive.
    card.ui.toolButton_showEntrustInfo->click();
    Prices p;
    p.preClose = 10;
    p.last = 10.12;
    p.upper = 11;
    p.lower = 9;
    QList<double> orders;
    for (int i = 0; i < 45; ++i)
        orders << 100.0 * ((i * 37) % 120 + 1);
    orders[1] = 999900; // 9999 lots
    orders[2] = 1234500; // 1.23万
    orders[3] = 123456789000; // far too wide for its column
    // Only the third bid's volume differs between the two redraws below. The second therefore
    // gives that row the mark 123456789012 - 4000 = +123456785012, too wide for its column, and
    // leaves the others without one.
    const auto book = [&](double wide) {
        return stock(p,
            { { 10.12, 1200, 3, orders }, { 10.00, 800, 2, {} }, { 9.99, wide, 1, {} }, { 9.5, 300, 1, {} },
                { 9.01, 100, 1, {} } },
            { { 10.13, 500, 2, orders }, { 10.2, 123456, 4, {} } });
    };
    redraw(card, book(4000));
    redraw(card, book(123456789012.0));
    card.ui.tableWidget_buy->setFocus();
    card.ui.tableWidget_buy->setCurrentCell(1, 2);

    const QList<QTableWidget *> tables { card.ui.tableWidget_buy, card.ui.tableWidget_sell,
        card.ui.tableWidget_buyOneList, card.ui.tableWidget_sellOneList };
    // Both pictures come from the same card in the same state, so a differing pixel can only stem
    // from the delegate.
    const QImage ours = card.grab().toImage();
    QStyledItemDelegate standard;
    for (QTableWidget *table : tables)
        table->setItemDelegate(&standard);
    const QImage theirs = card.grab().toImage();
    // A view does not own its delegate, and `standard` is destroyed before the card. The card's
    // own painter goes back in before QCOMPARE, which may leave the function.
    for (QTableWidget *table : tables)
        table->setItemDelegate(card.cells);
    QCOMPARE(differingPixels(theirs, ours, QStringLiteral("card ") + QString::fromLatin1(QTest::currentDataTag())), 0);
}

// The lists are compared in order. On a change in plus mode the old kind 8 is cancelled before the
// new security's kinds 8 and 2 are requested, and the old kind 2 is left running.
void tst_QuoteCard::choosingSecuritiesSubscribes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QStringList>("onFirst");
    QTest::addColumn<QStringList>("onSecond");
    QTest::addColumn<QStringList>("onClose");
    QTest::newRow("plain: all base data, never cancelled")
        << 0 << "600036.101"
        << "000002.102" << QStringList { "600036.101.3:1" } << QStringList { "000002.102.3:1" } << QStringList {};
    QTest::newRow("plus: level-two plus and trades; leaving cancels the plus part only")
        << 1 << "600519.101"
        << "000858.102" << QStringList { "600519.101.8:1", "600519.101.2:1" }
        << QStringList { "600519.101.8:2", "000858.102.8:1", "000858.102.2:1" } << QStringList { "000858.102.8:2" };
}

void tst_QuoteCard::choosingSecuritiesSubscribes()
{
    QFETCH(int, mode);
    QFETCH(QString, first);
    QFETCH(QString, second);
    setQuoteMode(mode);
    auto card = std::make_unique<SingleStockShow>(7, nullptr);
    QSignalSpy changed(card.get(), &SingleStockShow::sig_securityIdChanged);
    card->SlotSecurityIdChangeed(first);
    QTEST(takeSubscriptions(), "onFirst");
    QCOMPARE(card->security(), first);
    card->SlotSecurityIdChangeed(second);
    QTEST(takeSubscriptions(), "onSecond");
    QCOMPARE(changed.count(), 2);
    // The arguments are the card's number, the old key and the new key; the old key is empty on
    // the first choice. sig_closeUi below has them the other way round, key first and number last.
    QCOMPARE(changed.at(0), (QVariantList { 7, QString(), first }));
    QCOMPARE(changed.at(1), (QVariantList { 7, first, second }));
    QSignalSpy closed(card.get(), &SingleStockShow::sig_closeUi);
    QMetaObject::invokeMethod(card.get(), "on_pushButton_close_clicked");
    QCOMPARE(closed.count(), 1);
    QCOMPARE(closed.at(0), (QVariantList { second, 7 }));
    QTEST(takeSubscriptions(), "onClose");
    // The settings file outlives the card, so the plain mode is written back for the slots that
    // follow.
    setQuoteMode(0);
}

void tst_QuoteCard::sameOrUnknownSecurityChangesNothing()
{
    setQuoteMode(0);
    SingleStockShow card(1, nullptr);
    QSignalSpy changed(&card, &SingleStockShow::sig_securityIdChanged);
    // A code without a market part is no key: the card keeps its initial title and has no
    // security.
    card.SlotSecurityIdChangeed(QStringLiteral("600000"));
    QCOMPARE(card.ui.label_title->text(), QStringLiteral("多股同列"));
    QVERIFY(card.security().isEmpty());
    card.SlotSecurityIdChangeed(QStringLiteral("600000.101"));
    QCOMPARE(card.ui.label_title->text(), QStringLiteral("浦发银行"));
    QCOMPARE(card.priceDecimals, 2);
    takeSubscriptions();
    // Stands for a half-typed code. Choosing the current security again must complete the field,
    // yet send no subscription and no signal.
    card.ui.lineEdit_zqdm->setText(QStringLiteral("6000"));
    card.SlotSecurityIdChangeed(QStringLiteral("600000.101"));
    QCOMPARE(card.ui.lineEdit_zqdm->text(), QStringLiteral("600000"));
    // A security the store does not know: the field shows the code, nothing else moves.
    card.SlotSecurityIdChangeed(QStringLiteral("688999.101"));
    QCOMPARE(card.ui.lineEdit_zqdm->text(), QStringLiteral("688999"));
    QCOMPARE(card.ui.label_title->text(), QStringLiteral("浦发银行"));
    QCOMPARE(card.security(), QStringLiteral("600000.101"));
    // Four calls so far, and only the first choice of 600000.101 counted as a change.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(takeSubscriptions(), QStringList {});
    card.SlotSecurityIdChangeed(QStringLiteral("019666.101"));
    QCOMPARE(card.priceDecimals, 3);
    QCOMPARE(card.market, 101);
}

// The two records carry different last prices, 10.10 and 10.20, so the text shows which was read.
// In the refusing rows the record of the other mode has its proper level, and the card must still
// stay blank rather than fall back on it.
void tst_QuoteCard::readsOnlyTheRecordOfItsMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("plainLevel");
    QTest::addColumn<int>("plusLevel");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain mode reads the plain record") << 0 << 2 << 3 << "10.10";
    QTest::newRow("plus mode reads the plus record") << 1 << 2 << 3 << "10.20";
    QTest::newRow("plain mode refuses a plain record of level 3") << 0 << 3 << 3 << "--:--";
    QTest::newRow("plus mode refuses a plus record of level 2") << 1 << 2 << 2 << "--:--";
}

void tst_QuoteCard::readsOnlyTheRecordOfItsMode()
{
    QFETCH(int, mode);
    QFETCH(int, plainLevel);
    QFETCH(int, plusLevel);
    setQuoteMode(mode);
    const QString key = QStringLiteral("000001.102");
    Prices p;
    p.preClose = 10;
    p.last = 10.1;
    // Both records must be in the store before the security is chosen, since the card draws from
    // it at that moment.
    VexBusinessData::GetInstance()->UpdateStockQuote(key, stock(p, {}, {}, plainLevel));
    p.last = 10.2;
    VexBusinessData::GetInstance()->UpdateStockQuotePlus(key, stock(p, {}, {}, plusLevel));
    SingleStockShow card(1, nullptr);
    card.SlotSecurityIdChangeed(key);
    QTEST(card.ui.label_newestData->text(), "shown");
    QMetaObject::invokeMethod(&card, "on_pushButton_close_clicked");
    setQuoteMode(0);
    takeSubscriptions();
}

void tst_QuoteCard::codeFieldTakesDigitsOnly()
{
    SingleStockShow card(1, nullptr);
    // Sent as key presses because setText bypasses a line edit's validator.
    QTest::keyClicks(card.ui.lineEdit_zqdm, QStringLiteral("1a2X3"));
    QCOMPARE(card.ui.lineEdit_zqdm->text(), QStringLiteral("123"));
}

// For a card of 310 by 500 the band is 4 pixels wide: x from 0 to 3 and from 306 to 309, y from 0
// to 3 and from 496 to 499. Where two bands meet both edges are set, and 0 means no edge.
void tst_QuoteCard::borderZones_data()
{
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<int>("edges");
    const int l = Qt::LeftEdge, r = Qt::RightEdge, t = Qt::TopEdge, b = Qt::BottomEdge;
    QTest::newRow("top-left corner") << QPoint(3, 3) << (l | t);
    QTest::newRow("top-right corner") << QPoint(306, 0) << (r | t);
    QTest::newRow("bottom-left corner") << QPoint(0, 496) << (l | b);
    QTest::newRow("bottom-right corner") << QPoint(309, 499) << (r | b);
    QTest::newRow("left side") << QPoint(0, 200) << l;
    QTest::newRow("right side, first pixel of the band") << QPoint(306, 200) << r;
    QTest::newRow("top side") << QPoint(150, 3) << t;
    QTest::newRow("bottom side") << QPoint(150, 496) << b;
    QTest::newRow("just inside the left band") << QPoint(4, 200) << 0;
    QTest::newRow("just inside the right band") << QPoint(305, 200) << 0;
    QTest::newRow("just inside the bottom band") << QPoint(150, 495) << 0;
    QTest::newRow("middle") << QPoint(150, 250) << 0;
}

void tst_QuoteCard::borderZones()
{
    QFETCH(QPoint, pos);
    QFETCH(int, edges);
    QCOMPARE(int(cardBorderEdges(pos, QSize(310, 500))), edges);
}

// The moc output is included below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(tst_QuoteCard)
#include "tst_quotecard.moc"
