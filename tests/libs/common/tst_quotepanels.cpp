/*
 * Drives two quote panels, CommonQuotes with ten levels and SingleQuoteShow with five, against the
 * process's own quote store, message bus and quote session, the last wired to a loopback gateway.
 * A test usually stores a quote, selects the security on a hosted panel and reads its texts. Later
 * updates come by quotesUpdate() as a direct redraw, quoteArrived() held to the repaint tick, or
 * publish() through the bus. The store outlives a single test, so several put the usual 600000.101
 * quote back. Price preferences pass through the ini file, which init() empties first.
 */
#include "ClientConfig.h"
#include "CommonQuotes.h"
#include "MarketDataLayout.h"
#include "MarketTableView.h"
#include "QuotePanelSupport.h"
#include "QuotesControllor.h"
#include "QuotesTitle.h"
#include "RepaintTick.h"
#include "SingleQuoteShow.h"
#include "ToolsUtils.h"

#include "CommonFixtures.h"

#include <CQuotelinkImp.h>
#include <MessageIdentifiers.h>
#include <MsgCenter.h>
#include <QuoteGateway.h>
#include <SkinChangeInterface.h>
#include <VexQuoteLogic.h>

#include <QAbstractItemModelTester>
#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using namespace QuotaCommon;
using fixtures::security;

namespace {

QString skin(const char *key)
{
    return SkinChangeInterface::getInstance()->getSkinValue(QLatin1String(key));
}

// Tests fill this by position, as in { 10.5, 10.0, 10.1, 10.6, 9.9, 11.0, 9.0, sells, buys }, so
// moving a member would shift prices between labels without a compile error.
struct QuoteSpec
{
    double last = 0;
    double preClose = 0;
    double open = 0;
    double high = 0;
    double low = 0;
    double upper = 0;
    double lower = 0;
    QList<QPair<int, double>> sells; // level number, price
    QList<QPair<int, double>> buys;
};

// Works for fund, bond and stock records alike because they share these member names. Levels are
// stored in list order while SeqNum carries the level number, so a test can hand over a shuffled
// book.
template <typename Part> void fill(Part &part, const QuoteSpec &spec)
{
    part.LastPx = spec.last;
    part.PreClosePx = spec.preClose;
    part.OpenPx = spec.open;
    part.HighPx = spec.high;
    part.LowPx = spec.low;
    part.UpperLimit = spec.upper;
    part.LowerLimit = spec.lower;
    part.SellEntry.reset(int32_t(spec.sells.size()));
    for (int i = 0; i < spec.sells.size(); ++i) {
        part.SellEntry[i].SeqNum = spec.sells.at(i).first;
        part.SellEntry[i].Price = spec.sells.at(i).second;
        part.SellEntry[i].OrderQty = 100;
    }
    part.BuyEntry.reset(int32_t(spec.buys.size()));
    for (int i = 0; i < spec.buys.size(); ++i) {
        part.BuyEntry[i].SeqNum = spec.buys.at(i).first;
        part.BuyEntry[i].Price = spec.buys.at(i).second;
        part.BuyEntry[i].OrderQty = 200;
    }
}

// The type picks the kind of record: 3 fund, 4 bond, anything else stock. Data level 2 is what the
// panels show; the quoteTexts row with level 3 expects placeholders.
void storeQuote(const QString &key, int type, const QuoteSpec &spec, int dataLevel = 2)
{
    VexBusinessData *store = VexBusinessData::GetInstance();
    if (type == 3) {
        VexFundQuote quote;
        quote.DataLevel = dataLevel;
        fill(quote.FundRecord, spec);
        store->UpdateFundQuote(key, quote);
    } else if (type == 4) {
        VexBondQuote quote;
        quote.DataLevel = dataLevel;
        fill(quote.BondRecord, spec);
        store->UpdateBondQuote(key, quote);
    } else {
        VexStockQuote quote;
        quote.DataLevel = dataLevel;
        fill(quote.StockRecord, spec);
        store->UpdateStockQuote(key, quote);
    }
}

// A panel's host widget and the panel built into it.
template <typename Panel> struct Hosted
{
    // Declared before the panel, so the widget exists when the constructor passes its address on.
    QWidget host;
    Panel *panel;
    template <typename... Args>
    explicit Hosted(Args &&...args)
        : panel(new Panel(&host, std::forward<Args>(args)...))
    {
    }
    // The destructor body runs before the members are destroyed, so the panel goes while its host
    // still exists.
    ~Hosted() { delete panel; }
};

// Delivery through the bus takes time, so callers wait with QTRY_COMPARE. The message carries just
// the key; the panel takes the prices from the store.
void publish(const QString &key)
{
    MsgCenter::GetInstance()->AddQuoteMsg(key, QUOTE_SNAPSHOT_UPDATED, QVariantMap { { KEY_SECURITY, key } });
}

// Counts the style re-polishes of a label.
struct StyleChanges : QObject
{
    int count = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::StyleChange)
            ++count;
        return false;
    }
};

// Unrelated to the real position page: the registry takes this class for its getQuoteSetting()
// method, and reads counts how often a change was announced to it.
struct PositionWidget : QObject
{
    int reads = 0;
    void getQuoteSetting() { ++reads; }
};

} // namespace

class tst_QuotePanels : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<vextest::QuoteGateway> m_gateway;

    // The subscriptions the gateway received since the last call, as "id.source.kind:type".
    QStringList takeSubscriptions()
    {
        // A heartbeat sent after the subscriptions marks that they all arrived.
        static int marker = 0;
        VexQuoteLogic::GetInstance()->sendBizHeartBeatReq(SMDHeartbeat {});
        // On a timeout the returned text matches no expected subscription, so the caller's
        // comparison fails instead of working on a partial list.
        if (!m_gateway->waitForMessage(com::halvanesec::trellon::kal::model::MDHeartbeatMsg, ++marker))
            return { "marker lost" };
        QStringList sent;
        for (const vextest::ReceivedQuoteMessage &m : m_gateway->received()) {
            if (m.envelope.messagetype() != com::halvanesec::trellon::kal::model::MDSubscribeReqMsg)
                continue;
            const auto &request = m.envelope.mdsubscribereq();
            // One request can name several securities, and each becomes an entry of its own:
            // 000002.102.3:1 is code, market, data kind 3 and subscribe type 1.
            for (const auto &info : request.security_info())
                sent << QString("%1.%2.%3:%4")
                            .arg(QString::fromStdString(info.security_id()))
                            .arg(int(info.security_source()))
                            .arg(int(info.datafilter()))
                            .arg(request.subscribetype());
        }
        const int heartbeats = m_gateway->receivedCount(com::halvanesec::trellon::kal::model::MDHeartbeatMsg);
        m_gateway->clearReceived();
        // The marker is the number of heartbeats to wait for since the record was last cleared.
        // With one heartbeat per call it goes from 0 to 1, and 1 - 1 brings it back to 0 to match
        // the emptied record.
        marker -= heartbeats;
        return sent;
    }

    // An invalid QVariant leaves its key absent, which the tests tell apart from 0. sync() puts
    // the values on disk before a panel reads them.
    void writeSetting(const QVariant &flag, const QVariant &buy, const QVariant &sell)
    {
        QSettings settings(ClientConfig::filePath(), QSettings::IniFormat);
        settings.clear();
        if (flag.isValid())
            settings.setValue("Login/quoteSetting", flag);
        if (buy.isValid())
            settings.setValue("Login/quoteSettingBuyPric", buy);
        if (sell.isValid())
            settings.setValue("Login/quoteSettingSellPric", sell);
        settings.sync();
    }

private slots:
    void initTestCase();
    void init();
    void stockQuoteWithThreeLevelsFillsLabelsAndTables();
    void quoteTexts_data();
    void quoteTexts();
    void switchingSecurities();
    void unknownCodeLeavesNoLevels();
    void followsTheBusAndIgnoresOtherSecurities();
    void stylesAreSetOnlyWhenTheColourChanges();
    void snapshotsWithinATickShowTheNewestOnce();
    void automaticPrices_data();
    void automaticPrices();
    void ticksLeaveOutExecutionTypeOne();
    void registryReachesOnlyLivingWidgets();
    void endpointIsSharedAndFiltersTypes();
    void singlePanelFiveLevelsAndNumbers();
    void subscriptionsCarryTheSecurityAndDataKind();
};

void tst_QuotePanels::initTestCase()
{
    QVERIFY(m_dir.isValid());
    ClientConfig::setFilePath(m_dir.filePath("config/config.ini"));
    fixtures::setLoginUser("tester");
    // The two trailing numbers decide the margin mark: 0, 0 on 600000 gives R with 融资融券标的, 0, 1 on
    // 510300 gives 融资标的, and 000001 without them gets none. 600001 is known but never gets a
    // quote; 688888 and 999999 are not registered.
    VexBusinessData::GetInstance()->AddSecurityInfo({ security("600000", 101, 2, "浦发银行", 0, 0),
        security("510300", 101, 3, "沪深300ETF", 0, 1), security("019666", 101, 4, "国债", 1, 0),
        security("000001", 102, 2, "平安银行"), security("600001", 101, 2, "无行情"),
        // Subscribed by one test only: the client sends a security's first subscription alone.
        security("000002", 102, 2, "万科A"), security("510500", 101, 3, "中证500ETF"),
        security("019667", 101, 4, "国债二") });
    MsgCenter::GetInstance()->Start();

    // The process quote session, wired to the loopback gateway.
    m_gateway = std::make_unique<vextest::QuoteGateway>();
    // The gateway must be listening and TLS switched off before the session connects. The wait at
    // the end makes sure the connection stands before a panel subscribes.
    auto *link = dynamic_cast<CQuotelinkImp *>(VexQuoteLogic::GetInstance()->quoteApi());
    QVERIFY(link);
    link->setUseTls(false);
    VexQuoteLogic::GetInstance()->init("127.0.0.1", QString::number(m_gateway->port()), QString());
    VexQuoteLogic::GetInstance()->connect();
    QVERIFY(m_gateway->waitForConnections(1));
}

// QtTest calls this before each test function and each data row, so a preference written by one
// does not reach the next. With the flag absent a panel sends no automatic prices.
void tst_QuotePanels::init()
{
    writeSetting(QVariant(), QVariant(), QVariant());
}

// Follows one quote through title, newest price bar, side column and level tables. Against a
// previous close of 10.0 the last price 10.5 gives +0.50 and 0.5 / 10 = +5.00%.
void tst_QuotePanels::stockQuoteWithThreeLevelsFillsLabelsAndTables()
{
    QuoteSpec spec;
    spec.last = 10.5;
    spec.preClose = 10.0;
    spec.open = 10.1;
    spec.high = 10.6;
    spec.low = 9.9;
    spec.upper = 11.0;
    spec.lower = 9.0;
    // Out of order on both sides: the panel has to place levels by SeqNum, not by their position
    // in the list.
    spec.sells = { { 3, 10.53 }, { 1, 10.51 }, { 2, 10.52 } };
    spec.buys = { { 2, 10.49 }, { 3, 10.48 }, { 1, 10.5 } };
    storeQuote("600000.101", 2, spec);

    Hosted<CommonQuotes> hosted(QString("ten"), QuotesAndOneByOne);
    CommonQuotes &panel = *hosted.panel;
    panel.securityCodeChanged("600000.101");

    QCOMPARE(panel.m_title->labelText(SecurityName), QString("浦发银行"));
    QCOMPARE(panel.m_title->labelText(SecurityCode), QString("600000"));
    QCOMPARE(panel.m_title->labelText(SecurityFusion), QString("R"));
    QCOMPARE(panel.m_title->label(SecurityFusion)->toolTip(), QString("融资融券标的"));
    QCOMPARE(panel.getLastPriceText(), QString("10.50"));
    QCOMPARE(panel.m_title->labelText(Increase), QString("+0.50"));
    QCOMPARE(panel.m_title->labelText(Ratio), QString("+5.00%"));
    // Style sheets are compared as exact text, and the labels differ in form: the title ends the
    // colour with a semicolon, the newest bar adds font:bold, and the side column has no
    // semicolon.
    QCOMPARE(panel.m_title->label(LastPrice)->styleSheet(), QString("color:%1;").arg(skin("price_high")));
    QCOMPARE(panel.m_newestLayout->labelText(NewestLastPrice), QString("10.50"));
    QCOMPARE(panel.m_newestLayout->label(NewestIncrease)->styleSheet(),
        QString("color:%1;font:bold;").arg(skin("price_high")));
    QCOMPARE(panel.m_sideTitle->labelText(YesterdayPrice), QString("10.00"));
    QCOMPARE(panel.getUpPriceText(), QString("11.00"));
    QCOMPARE(panel.getDownPriceText(), QString("9.00"));
    QCOMPARE(panel.m_sideTitle->label(DownPrice)->styleSheet(), QString("color:%1").arg(skin("price_lower")));

    // Levels in level order, sell level 1 in the bottom row next to the middle bar.
    QCOMPARE(panel.getBuySellPriceText(Level1, Sell), QString("10.51"));
    QCOMPARE(panel.getBuySellPriceText(Level3, Sell), QString("10.53"));
    QCOMPARE(panel.getBuySellPriceText(Level5, Sell), QString("0"));
    QCOMPARE(panel.getBuySellPriceText(Level1, Buy), QString("10.50"));
    QCOMPARE(panel.getBuySellPriceText(Level2, Buy), QString("10.49"));
    // Level 6 and side 2 are outside what this call answers and read as empty, unlike level 5,
    // which is valid but unfilled and reads 0.
    QCOMPARE(panel.getBuySellPriceText(PriceIndexEnum(6), Buy), QString());
    QCOMPARE(panel.getBuySellPriceText(Level1, PriceTypeEnum(2)), QString());
    QCOMPARE(panel.m_sellTable->model()->rowCount(), 10);

    QSignalSpy clicked(&panel, &CommonQuotes::signalOnItemClicked);
    // Row 1 of the buy table is level 2, since buys run downwards from level 1; the signal passes
    // the price text on.
    panel.m_buyTable->slotOnTableItemClicked(panel.m_buyTable->model()->index(1, 0));
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.at(0).at(0).toString(), QString("10.49"));

    // A quotes-only panel has no side column.
    Hosted<CommonQuotes> small(QString("small"), QuotesOnly);
    small.panel->securityCodeChanged("600000.101");
    QCOMPARE(small.panel->getLastPriceText(), QString("10.50"));
    // Without a side column there is no label to read, so callers must expect an empty text from a
    // quotes-only panel.
    QCOMPARE(small.panel->getUpPriceText(), QString());
    QVERIFY(!small.panel->m_tickTable);
}

void tst_QuotePanels::quoteTexts_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("last");
    QTest::addColumn<double>("preClose");
    QTest::addColumn<double>("open");
    QTest::addColumn<double>("upper");
    QTest::addColumn<double>("lower");
    QTest::addColumn<int>("dataLevel");
    QTest::addColumn<QStringList>("texts"); // labels 4, 5, 6, 11, 15, 17
    // Names the skin colour of the last price; an empty key stands for the neutral text colour.
    QTest::addColumn<QString>("colourKey");

    // 3.9 - 4.0 = -0.100, and -0.1 / 4.0 = -2.50%.
    QTest::newRow("fund falls: three decimals, percentage two, minus sign")
        << "510300.101" << 3 << 3.9 << 4.0 << 3.95 << 4.4 << 3.6 << 2
        << QStringList { "3.900", "-0.100", "-2.50%", "4.000", "4.400", "3.600" } << "price_lower";
    // An upper limit of 0 and a lower limit of 0.001 both count as no limit and show the
    // placeholder.
    QTest::newRow("bond unchanged: no sign, base colour")
        << "019666.101" << 4 << 100.0 << 100.0 << 100.0 << 0.0 << 0.001 << 2
        << QStringList { "100.000", "0.000", "0.00%", "100.000", "--:--", "--:--" } << "PurchaseModel_base";
    // An open of 0 suppresses the percentage but not the change, 10.5 - 10.0. The upper limit of
    // 999999999 is shown as no limit.
    QTest::newRow("open still 0: no percentage")
        << "600000.101" << 2 << 10.5 << 10.0 << 0.0 << 999999999.0 << 9.0 << 2
        << QStringList { "10.50", "+0.50", "-.--%", "10.00", "--:--", "9.00" } << "price_high";
    // Change and ratio have no base when the previous close is 0, yet the colour is price_high,
    // since 10.5 lies above 0.
    QTest::newRow("previous close 0: no change, no percentage")
        << "600000.101" << 2 << 10.5 << 0.0 << 10.1 << 11.0 << 9.0 << 2
        << QStringList { "10.50", "--:--", "-.--%", "--:--", "11.00", "9.00" } << "price_high";
    // The prices are complete here, but data level 3 makes the labels read as if no quote were
    // stored.
    QTest::newRow("plus record is not shown")
        << "600000.101" << 2 << 10.5 << 10.0 << 10.1 << 11.0 << 9.0 << 3
        << QStringList { "-.--", "--:--", "-.--%", "--:--", "--:--", "--:--" } << "";
    QTest::newRow("no quote stored") << "600001.101" << 0 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << 2
                                     << QStringList { "-.--", "--:--", "-.--%", "--:--", "--:--", "--:--" } << "";
}

void tst_QuotePanels::quoteTexts()
{
    QFETCH(QString, key);
    QFETCH(int, type);
    QFETCH(double, last);
    QFETCH(double, preClose);
    QFETCH(double, open);
    QFETCH(double, upper);
    QFETCH(double, lower);
    QFETCH(int, dataLevel);
    QFETCH(QStringList, texts);
    QFETCH(QString, colourKey);

    if (type != 0) {
        QuoteSpec spec;
        spec.last = last;
        spec.preClose = preClose;
        spec.open = open;
        spec.upper = upper;
        spec.lower = lower;
        storeQuote(key, type, spec, dataLevel);
    }
    Hosted<CommonQuotes> hosted(QString("texts"), QuotesAndOneByOne);
    CommonQuotes &panel = *hosted.panel;
    // The quote is stored beforehand, since selecting a security draws what the store holds at
    // that moment.
    panel.securityCodeChanged(key);
    QStringList shown;
    shown << panel.m_title->labelText(LastPrice) << panel.m_title->labelText(Increase)
          << panel.m_title->labelText(Ratio);
    for (int side : { YesterdayPrice, UpPrice, DownPrice })
        shown << panel.m_sideTitle->labelText(side);
    QCOMPARE(shown, texts);
    const QString colour = colourKey.isEmpty() ? skin("SecurityTools_word") : skin(colourKey.toLatin1());
    QCOMPARE(panel.m_title->label(LastPrice)->styleSheet(), QString("color:%1;").arg(colour));
    // Restore the stock quote the other tests read.
    if (key == "600000.101")
        storeQuote(key, 2, QuoteSpec { 10.5, 10.0, 10.1, 10.6, 9.9, 11.0, 9.0, { { 1, 10.51 } }, { { 1, 10.5 } } });
}

void tst_QuotePanels::switchingSecurities()
{
    Hosted<CommonQuotes> hosted(QString("switch"), QuotesAndOneByOne);
    CommonQuotes &panel = *hosted.panel;
    // A key without the market part is refused: the symbol stays empty and the labels keep their
    // placeholders.
    panel.securityCodeChanged("600000");
    QCOMPARE(panel.m_symbol, QString());
    QCOMPARE(panel.m_title->labelText(SecurityCode), QString("--"));

    panel.securityCodeChanged("600000.101");
    QVERIFY(panel.m_tickTimer.isActive());
    QCOMPARE(panel.m_tickTimer.interval(), 100);
    // The marker survives the second call, so selecting the security already shown redraws
    // nothing.
    panel.m_title->setLabelText(SecurityName, "marker");
    panel.securityCodeChanged("600000.101");
    QCOMPARE(panel.m_title->labelText(SecurityName), QString("marker"));

    // Without security information only the code and the key change.
    panel.securityCodeChanged("688888.101");
    // The new key is taken over although the old name stays, so the name label can belong to an
    // earlier selection.
    QCOMPARE(panel.m_title->labelText(SecurityCode), QString("688888"));
    QCOMPARE(panel.m_title->labelText(SecurityName), QString("marker"));
    QCOMPARE(panel.m_symbol, QString("688888.101"));

    // No margin subject: no mark, no tooltip.
    panel.securityCodeChanged("000001.102");
    QCOMPARE(panel.m_title->labelText(SecurityFusion), QString());
    QCOMPARE(panel.m_title->label(SecurityFusion)->toolTip(), QString());
    panel.securityCodeChanged("510300.101");
    QCOMPARE(panel.m_title->label(SecurityFusion)->toolTip(), QString("融资标的"));
}

// A code the look-up does not know keeps nothing of the book shown before it.
void tst_QuotePanels::unknownCodeLeavesNoLevels()
{
    QuoteSpec spec;
    spec.last = 10.5;
    spec.preClose = 10.0;
    spec.sells = { { 3, 10.53 }, { 1, 10.51 }, { 2, 10.52 } };
    spec.buys = { { 2, 10.49 }, { 3, 10.48 }, { 1, 10.5 } };
    storeQuote("600000.101", 2, spec);
    Hosted<CommonQuotes> hosted(QString("unknown"), QuotesAndOneByOne);
    CommonQuotes &panel = *hosted.panel;
    panel.securityCodeChanged("600000.101");
    QCOMPARE(panel.getBuySellPriceText(Level1, Sell), QString("10.51"));
    QCOMPARE(panel.getBuySellPriceText(Level1, Buy), QString("10.50"));

    // This key is neither registered nor quoted, so the levels drawn for 600000.101 must
    // disappear.
    panel.securityCodeChanged("999999.0");
    for (int level = Level1; level <= Level3; ++level) {
        // Prices are shown with a decimal point, while an unfilled level reads 0 or empty, so a
        // text without a dot is no leftover price.
        for (PriceTypeEnum side : { Buy, Sell })
            QVERIFY2(!panel.getBuySellPriceText(PriceIndexEnum(level), side).contains('.'),
                qPrintable(panel.getBuySellPriceText(PriceIndexEnum(level), side)));
    }
}

void tst_QuotePanels::followsTheBusAndIgnoresOtherSecurities()
{
    storeQuote(
        "600000.101", 2, QuoteSpec { 10.5, 10.0, 10.1, 10.6, 9.9, 11.0, 9.0, { { 1, 10.51 } }, { { 1, 10.5 } } });
    Hosted<CommonQuotes> hosted(QString("bus"), QuotesOnly);
    CommonQuotes &panel = *hosted.panel;
    panel.securityCodeChanged("600000.101");
    QCOMPARE(panel.getLastPriceText(), QString("10.50"));

    QuoteSpec other;
    other.last = 20;
    other.preClose = 19;
    storeQuote("000001.102", 2, other);
    QuoteSpec moved;
    moved.last = 10.7;
    moved.preClose = 10.0;
    storeQuote("600000.101", 2, moved);
    // Set after both quotes are stored, so 10.70 can appear only once a message has redrawn the
    // label.
    panel.m_title->setLabelText(LastPrice, "marker");
    publish("000001.102");
    publish("600000.101");
    QTRY_COMPARE(panel.getLastPriceText(), QString("10.70"));
    storeQuote(
        "600000.101", 2, QuoteSpec { 10.5, 10.0, 10.1, 10.6, 9.9, 11.0, 9.0, { { 1, 10.51 } }, { { 1, 10.5 } } });
}

// Setting a style sheet makes Qt polish the widget again, which is costly at the rate quotes
// arrive, so an unchanged colour must cause no StyleChange event.
void tst_QuotePanels::stylesAreSetOnlyWhenTheColourChanges()
{
    Hosted<CommonQuotes> hosted(QString("styles"), QuotesAndOneByOne);
    CommonQuotes &panel = *hosted.panel;
    hosted.host.show();
    // Showing the window can itself cause style events, so this and the first draw come before the
    // filters are installed.
    QVERIFY(QTest::qWaitForWindowExposed(&hosted.host));
    panel.securityCodeChanged("600000.101");

    StyleChanges changes;
    for (int key : { LastPrice, Increase, Ratio })
        panel.m_title->label(key)->installEventFilter(&changes);
    panel.m_newestLayout->label(NewestLastPrice)->installEventFilter(&changes);
    panel.m_sideTitle->label(UpPrice)->installEventFilter(&changes);
    // Three redraws with the same rising price must leave the count at 0; only 9.5 against a close
    // of 10.0 turns the colour to price_lower.
    for (int i = 0; i < 3; ++i)
        panel.quotesUpdate({ { KEY_SECURITY, "600000.101" } });
    QCOMPARE(changes.count, 0);

    storeQuote("600000.101", 2, QuoteSpec { 9.5, 10.0, 10.1, 10.6, 9.9, 11.0, 9.0, { { 1, 10.51 } }, { { 1, 10.5 } } });
    panel.quotesUpdate({ { KEY_SECURITY, "600000.101" } });
    QVERIFY(changes.count > 0);
    QCOMPARE(panel.m_title->label(LastPrice)->styleSheet(), QString("color:%1;").arg(skin("price_lower")));
    storeQuote(
        "600000.101", 2, QuoteSpec { 10.5, 10.0, 10.1, 10.6, 9.9, 11.0, 9.0, { { 1, 10.51 } }, { { 1, 10.5 } } });
}

// quoteArrived() is the throttled way in: the first snapshot draws at once, later ones within the
// tick mark the panel due, and the next redraw reads the newest quote from the store. Of 10.6,
// 10.7 and 10.8 the middle one is therefore skipped.
void tst_QuotePanels::snapshotsWithinATickShowTheNewestOnce()
{
    Hosted<CommonQuotes> ten(QString("tickTen"), QuotesAndOneByOne);
    Hosted<SingleQuoteShow> five(QString("tickFive"));
    ten.panel->securityCodeChanged("600000.101");
    five.panel->securityCodeChanged("600000.101");
    QAbstractItemModel *levels = ten.panel->m_buyTable->model();
    QAbstractItemModelTester tester(levels, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Prices must change in place; a model reset would make an attached view drop its selection.
    QSignalSpy resets(levels, &QAbstractItemModel::modelReset);
    // A minute is longer than these steps take, so the timer does not fire between them and
    // flush() ends the tick by hand.
    for (RepaintTick *tick : { ten.panel->repaintTick(), five.panel->repaintTick() })
        tick->setInterval(60000); // the test ends the tick itself
    // Stores first and notifies second, because the redraw reads the store. The calls go straight
    // to the panels, past the bus, so their effect can be checked at once.
    const auto snapshot = [&](double last) {
        storeQuote("600000.101", 2,
            QuoteSpec { last, 10.0, 10.1, 10.9, 9.9, 11.0, 9.0, { { 1, last + 0.01 } }, { { 1, last } } });
        const QVariantMap message { { KEY_SECURITY, "600000.101" } };
        ten.panel->quoteArrived(message);
        five.panel->quoteArrived(message);
    };

    // The first snapshot after a quiet spell shows at once; those within the tick only mark the panel due.
    snapshot(10.6);
    snapshot(10.7);
    snapshot(10.8);
    // The store already holds 10.8 here; 10.60 on the panels shows that the later snapshots were
    // held back.
    QCOMPARE(ten.panel->getLastPriceText(), QString("10.60"));
    QCOMPARE(five.panel->getLastPriceText(), QString("10.60"));
    QCOMPARE(ten.panel->getBuySellPriceText(Level1, Buy), QString("10.60"));
    // Another security's snapshot does not make it due.
    ten.panel->repaintTick()->flush();
    ten.panel->quoteArrived({ { KEY_SECURITY, "000001.102" } });
    QVERIFY(!ten.panel->repaintTick()->isDue());
    QCOMPARE(ten.panel->getLastPriceText(), QString("10.80"));
    QCOMPARE(ten.panel->getBuySellPriceText(Level1, Buy), QString("10.80"));
    QCOMPARE(ten.panel->getBuySellPriceText(Level1, Sell), QString("10.81"));
    // A real tick draws the newest without anyone flushing.
    five.panel->repaintTick()->setInterval(20);
    snapshot(10.9);
    QTRY_COMPARE(five.panel->getLastPriceText(), QString("10.90"));
    QCOMPARE(resets.size(), 0);
    storeQuote(
        "600000.101", 2, QuoteSpec { 10.5, 10.0, 10.1, 10.6, 9.9, 11.0, 9.0, { { 1, 10.51 } }, { { 1, 10.5 } } });
}

// The buy preference picks a sell level and the sell preference a buy level, since an order is
// priced against the other side. With 2 and 0 the buy price is sell level 2, 10.52, and the sell
// price the last price, 10.50.
void tst_QuotePanels::automaticPrices_data()
{
    QTest::addColumn<QVariant>("flag");
    QTest::addColumn<QVariant>("buyPref");
    QTest::addColumn<QVariant>("sellPref");
    QTest::addColumn<bool>("emptyLevels");
    QTest::addColumn<QStringList>("expected"); // buy, sell; empty: no signal

    QTest::newRow("sell level 2 and last price")
        << QVariant(1) << QVariant(2) << QVariant(0) << false << QStringList { "10.52", "10.50" };
    // Absent levels count as 1, whereas an absent flag switches automatic prices off.
    QTest::newRow("defaults: sell level 1 and buy level 1")
        << QVariant(1) << QVariant() << QVariant() << false << QStringList { "10.51", "10.49" };
    QTest::newRow("buy level 5 without a level falls back to the last price")
        << QVariant(1) << QVariant(1) << QVariant(5) << false << QStringList { "10.51", "10.50" };
    // 7 falls back to the last price here, while the position page's menu proposes 0 for a level
    // out of range.
    QTest::newRow("preference outside 0-5 falls back to the last price")
        << QVariant(1) << QVariant(7) << QVariant(1) << false << QStringList { "10.50", "10.49" };
    QTest::newRow("empty levels fall back to the last price")
        << QVariant(1) << QVariant(1) << QVariant(1) << true << QStringList { "10.50", "10.50" };
    QTest::newRow("flag 0") << QVariant(0) << QVariant(1) << QVariant(1) << false << QStringList();
    QTest::newRow("flag absent") << QVariant() << QVariant(1) << QVariant(1) << false << QStringList();
    QTest::newRow("flag not a number") << QVariant("yes") << QVariant(1) << QVariant(1) << false << QStringList();
}

void tst_QuotePanels::automaticPrices()
{
    QFETCH(QVariant, flag);
    QFETCH(QVariant, buyPref);
    QFETCH(QVariant, sellPref);
    QFETCH(bool, emptyLevels);
    QFETCH(QStringList, expected);

    // Two levels a side, so 5 is a valid preference that finds no price in this book.
    QuoteSpec spec { 10.5, 10.0, 10.1, 10.6, 9.9, 11.0, 9.0, { { 1, 10.51 }, { 2, 10.52 } },
        { { 1, 10.49 }, { 2, 10.48 } } };
    if (emptyLevels)
        spec.sells = spec.buys = {};
    storeQuote("000001.102", 2, spec);
    // Has to come before the panels are built, because they take the preference over at
    // construction.
    writeSetting(flag, buyPref, sellPref);

    Hosted<CommonQuotes> ten(QString("auto"), QuotesOnly);
    // Both panels are named auto, and the final check still expects a change to reach the first,
    // so a panel of another class does not displace it.
    Hosted<SingleQuoteShow> five(QString("auto"));
    // The two classes are handled alike through QObject, with signal and slot looked up by name at
    // run time. The spelling signalPirceUpdated must match the declaration; the compiler does not
    // check it.
    for (QObject *panel : { static_cast<QObject *>(ten.panel), static_cast<QObject *>(five.panel) }) {
        QSignalSpy prices(panel, SIGNAL(signalPirceUpdated(QString, QString)));
        QMetaObject::invokeMethod(panel, "securityCodeChanged", Q_ARG(QString, "000001.102"));
        if (expected.isEmpty()) {
            QCOMPARE(prices.count(), 0);
            continue;
        }
        QCOMPARE(prices.count(), 1);
        QCOMPARE(prices.at(0).at(0).toString(), expected.at(0));
        QCOMPARE(prices.at(0).at(1).toString(), expected.at(1));
    }

    // Switching the preference off reaches every registered panel.
    writeSetting(0, QVariant(), QVariant());
    ToolsUtils::getInstance()->QuoteSetingChange();
    // Created after the change is announced, so it counts just what the next update sends:
    // nothing, even in rows where this panel sent prices before.
    QSignalSpy after(ten.panel, &CommonQuotes::signalPirceUpdated);
    ten.panel->quotesUpdate({ { KEY_SECURITY, "000001.102" } });
    QCOMPARE(after.count(), 0);
}

// Four ticks from 09:30:00 to 09:30:03 alternate between execution types 2 and 1. Those of type 1
// are left out and the rest run newest first, so i = 2, written as 093002000, becomes row 0 with
// 09:30:02.
void tst_QuotePanels::ticksLeaveOutExecutionTypeOne()
{
    const QString key = "510300.101";
    for (int i = 0; i < 4; ++i) {
        VexSecurityTransaction tick {};
        std::snprintf(tick.MDTime, sizeof tick.MDTime, "09300%d000", i);
        tick.ReceiveDateTime = i + 1;
        tick.ExecType = i % 2 == 0 ? 2 : 1;
        tick.TradePrice = 4.1;
        tick.TradeQty = 10 * (i + 1);
        VexBusinessData::GetInstance()->UpdateSecurityTransaction(key, tick);
    }
    QuoteSpec spec;
    spec.last = 4.1;
    spec.preClose = 4.0;
    storeQuote(key, 3, spec);

    Hosted<CommonQuotes> hosted(QString("ticks"), QuotesAndOneByOne);
    CommonQuotes &panel = *hosted.panel;
    // Ticks and quote are already stored, so the tick table fills on selection without a message.
    panel.securityCodeChanged(key);
    QAbstractItemModel *ticks = panel.m_tickTable->model();
    QCOMPARE(ticks->rowCount(), 2);
    QCOMPARE(ticks->data(ticks->index(0, 0)).toString(), QString("09:30:02"));
    QCOMPARE(ticks->data(ticks->index(1, 0)).toString(), QString("09:30:00"));
    QCOMPARE(ticks->data(ticks->index(0, 1)).toString(), QString("4.100"));
    QCOMPARE(ticks->data(ticks->index(0, 1), Qt::ForegroundRole).value<QColor>(), QColor(skin("tableTextRed")));
}

// ToolsUtils passes preference changes on to registered widgets. Panels enter under their name
// when they are built, and a second CommonQuotes of the same name takes the place of the first;
// position widgets are added by call. Deleted widgets are skipped.
void tst_QuotePanels::registryReachesOnlyLivingWidgets()
{
    // The panels start with automatic prices on, so a panel still on after the change is one the
    // registry did not reach.
    writeSetting(1, 1, 1);
    auto *first = new Hosted<CommonQuotes>(QString("same"), QuotesOnly);
    Hosted<CommonQuotes> second(QString("same"), QuotesOnly);
    auto *gone = new Hosted<SingleQuoteShow>(QString("gone"));
    PositionWidget position;
    auto *goneWidget = new PositionWidget;
    ToolsUtils::getInstance()->AddPositionWidget(&position);
    // A repeated entry is kept, not merged, so one change calls the widget twice: reads goes to 2,
    // then to 4.
    ToolsUtils::getInstance()->AddPositionWidget(&position);
    ToolsUtils::getInstance()->AddPositionWidget(goneWidget);
    ToolsUtils::getInstance()->AddPositionWidget(static_cast<PositionWidget *>(nullptr));
    delete goneWidget;
    delete gone;

    writeSetting(QVariant(), QVariant(), QVariant());
    ToolsUtils::getInstance()->QuoteSetingChange();
    QCOMPARE(position.reads, 2);
    QVERIFY(!second.panel->m_autoPrice);
    // The first panel was replaced under its name and is no longer reached.
    QVERIFY(first->panel->m_autoPrice);
    // The replaced panel is deleted before the second round, which must run without it.
    delete first;
    ToolsUtils::getInstance()->QuoteSetingChange();
    QCOMPARE(position.reads, 4);
}

void tst_QuotePanels::endpointIsSharedAndFiltersTypes()
{
    storeQuote(
        "600000.101", 2, QuoteSpec { 10.5, 10.0, 10.1, 10.6, 9.9, 11.0, 9.0, { { 1, 10.51 } }, { { 1, 10.5 } } });
    QuotesControllor *endpoint = QuotesControllor::getInstance();
    QCOMPARE(QuotesControllor::getInstance(), endpoint);
    QCOMPARE(endpoint->GetPluginID(), QString("QuotesControllor"));
    QSignalSpy updates(endpoint, &QuotesControllor::signalQuoteUpdated);
    QVariant payload = QVariantMap { { KEY_SECURITY, "600000.101" } };
    // Neither another quote type nor the ProcMsg() and ProcEvent() ways in may raise the signal;
    // it takes ProcQuote() with QUOTE_SNAPSHOT_UPDATED.
    endpoint->ProcQuote("600000.101", QString("VEX_COMMON_QUOTETYPE_INFO_UPDATE_215"), payload);
    endpoint->ProcMsg("600000.101", QUOTE_SNAPSHOT_UPDATED, payload);
    endpoint->ProcEvent("600000.101", QUOTE_SNAPSHOT_UPDATED, payload);
    QCOMPARE(updates.count(), 0);
    endpoint->ProcQuote("600000.101", QUOTE_SNAPSHOT_UPDATED, payload);
    QCOMPARE(updates.count(), 1);

    // Two panels, one endpoint, one delivery each.
    Hosted<CommonQuotes> a(QString("a"), QuotesOnly);
    Hosted<SingleQuoteShow> b(QString("b"));
    a.panel->securityCodeChanged("600000.101");
    b.panel->securityCodeChanged("600000.101");
    // The markers show that one published message redraws both panels, while the endpoint signals
    // it once.
    a.panel->m_title->setLabelText(LastPrice, "a");
    b.panel->m_title->setLabelText(LastPrice, "b");
    // Forgets the direct ProcQuote() call, so the next count belongs to publish() alone.
    updates.clear();
    publish("600000.101");
    QTRY_COMPARE(updates.count(), 1);
    QTRY_COMPARE(a.panel->getLastPriceText(), QString("10.50"));
    QTRY_COMPARE(b.panel->getLastPriceText(), QString("10.50"));
}

void tst_QuotePanels::singlePanelFiveLevelsAndNumbers()
{
    QuoteSpec fund;
    fund.last = 4.1;
    fund.preClose = 4.0;
    storeQuote("510300.101", 3, fund);
    // An upper limit of 0.00005 is treated as zero: the number reads 0 and the text 0.00, not the
    // placeholder.
    QuoteSpec spec { 10.5, 10.0, 10.1, 10.6, 9.9, 0.00005, 9.0, {}, {} };
    // Ten levels, handed over from 10 down to 1, meet a table of five: sell level 1 is 10.51,
    // level 5 is 10.55, and 6 to 10 are not shown.
    for (int level = 10; level >= 1; --level) {
        spec.sells << qMakePair(level, 10.5 + 0.01 * level);
        spec.buys << qMakePair(level, 10.5 - 0.01 * level);
    }
    storeQuote("600000.101", 2, spec);
    Hosted<SingleQuoteShow> hosted(QString("single"));
    SingleQuoteShow &panel = *hosted.panel;
    QCOMPARE(hosted.host.objectName(), QString("singleQuoteShowWidget"));
    QCOMPARE(panel.getLastPrice(), 0.0); // no security yet
    panel.securityCodeChanged("600000.101");

    QCOMPARE(panel.m_sellTable->model()->rowCount(), 5);
    QCOMPARE(panel.getBuySellPriceText(Level1, Sell), QString("10.51"));
    QCOMPARE(panel.getBuySellPriceText(Level5, Sell), QString("10.55"));
    QCOMPARE(panel.getBuySellPriceText(Level1, Buy), QString("10.49"));
    QCOMPARE(panel.getBuySellPriceText(Level5, Buy), QString("10.45"));
    QCOMPARE(panel.getLastPrice(), 10.5);
    QCOMPARE(panel.getUpPrice(), 0.0);
    QCOMPARE(panel.getUpPriceText(), QString("0.00"));
    QCOMPARE(panel.getDownPrice(), 9.0);
    QCOMPARE(panel.m_sideTitle->label(DownPrice)->styleSheet(), QString("color:%1;").arg(skin("price_lower")));
    QCOMPARE(panel.m_sideTitle->label(HighPrice)->styleSheet(), QString("color:%1").arg(skin("price_high")));

    // clearUi shows placeholders but keeps the security: the numbers still come from the store.
    panel.clearUi();
    QCOMPARE(panel.getYesterdayPriceText(), QString("--:--"));
    QCOMPARE(panel.getYesterdayPrice(), 10.0);
    QCOMPARE(panel.m_title->labelText(SecurityName), QString("--"));
    // The key is still the same after clearUi(), so this call does nothing. The update that
    // follows brings the prices back but not the name.
    panel.securityCodeChanged("600000.101");
    QCOMPARE(panel.m_title->labelText(SecurityName), QString("--"));
    panel.quotesUpdate({ { KEY_SECURITY, "600000.101" } });
    QCOMPARE(panel.getLastPriceText(), QString("10.50"));
    QCOMPARE(panel.m_title->labelText(SecurityName), QString("--"));

    // A fund quote: three decimals for prices.
    panel.securityCodeChanged("510300.101");
    QCOMPARE(panel.getLastPriceText(), QString("4.100"));
    // Registered but without a quote, so the number drops to 0 instead of keeping the fund's 4.1.
    panel.securityCodeChanged("600001.101");
    QCOMPARE(panel.getLastPrice(), 0.0);
    storeQuote(
        "600000.101", 2, QuoteSpec { 10.5, 10.0, 10.1, 10.6, 9.9, 11.0, 9.0, { { 1, 10.51 } }, { { 1, 10.5 } } });
}

void tst_QuotePanels::subscriptionsCarryTheSecurityAndDataKind()
{
    // Discards what earlier tests subscribed, so the next call returns this test's requests alone.
    takeSubscriptions();
    Hosted<CommonQuotes> ticks(QString("subTicks"), QuotesAndOneByOne);
    ticks.panel->securityCodeChanged("000002.102");
    // A panel with the tick list asks for data kind 3; the quotes-only and five-level panels below
    // ask for kind 1.
    QCOMPARE(takeSubscriptions(), QStringList { "000002.102.3:1" });

    Hosted<CommonQuotes> quotes(QString("subQuotes"), QuotesOnly);
    Hosted<SingleQuoteShow> single(QString("subSingle"));
    quotes.panel->securityCodeChanged("510500.101");
    single.panel->securityCodeChanged("019667.101");
    // Without security information nothing is subscribed.
    single.panel->securityCodeChanged("688888.101");
    // A request for 688888.101 would have reached the gateway before the marker heartbeat and
    // would show up in this list.
    QCOMPARE(takeSubscriptions(), QStringList({ "510500.101.1:1", "019667.101.1:1" }));
}

QTEST_MAIN(tst_QuotePanels)
#include "tst_quotepanels.moc"
