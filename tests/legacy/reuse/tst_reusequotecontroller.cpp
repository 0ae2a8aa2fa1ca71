// The quote panel on today's services: a security chosen in the panel is subscribed through the quote session on
// the loopback quote gateway, the gateway's snapshots reach the store and the bus, and the panel shows them; the
// labels' rules are checked on quotes put into the store.

#include "LegacyFakes.h"

#include <CommonQuotes.h>
#include <LegacyIdentifiers.h>
#include <QuotePanelWidgets.h>
#include <QuotesControllor.h>

#include <CQuotelinkImp.h>
#include <MessageIdentifiers.h>
#include <MsgCenter.h>
#include <QuoteGateway.h>
#include <VexBusinessData.h>
#include <VexQuoteLogic.h>

#include <QLabel>
#include <QPixmap>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <memory>

namespace md = com::halvanesec::trellon::kal::model;
namespace mdc = com::halvanesec::mdc::model;

namespace {

// Clears the whole field, then copies at most N - 1 bytes, so the field stays terminated and
// carries nothing over from a former value. N is taken from the array itself, so it takes real
// arrays and not pointers. The limit counts bytes, not characters: a Chinese name in UTF-8 uses
// three bytes for each character.
template <std::size_t N> void put(char (&field)[N], const QByteArray &text)
{
    std::memset(field, 0, N);
    std::memcpy(field, text.constData(), std::min(N - 1, std::size_t(text.size())));
}

// The store takes its security list whole, so each addition hands it every security so far.
void addSecurity(const QByteArray &code, int market, int type, const QByteArray &name, int fin = 1, int slo = 1)
{
    // Being static, the list outlives a single test function: the securities registered in
    // initTestCase are still in it when labels() adds its own, so a later call does not drop them
    // from the store.
    static QList<TSMdcSecurityInfoField> known;
    TSMdcSecurityInfoField info {};
    put(info.StockCode, code);
    info.MarketCode = TSMarketCodeEnum(market);
    info.SecurityType = type;
    put(info.StockName, name);
    info.FinStatus = fin;
    info.SloStatus = slo;
    known.append(info);
    VexBusinessData::GetInstance()->AddSecurityInfo(known);
}

struct Quote
{
    // Tests fill this by position, so the order of the members matters: { 36.0, 35.0 } means last
    // 36 and previous close 35, with the rest left at zero. The panel treats a zero price as
    // missing and shows a placeholder for it.
    double last = 0, preClose = 0, open = 0, upper = 0, lower = 0, high = 0, low = 0;
};

// Writes straight into the store and sends no bus message, so a panel that already shows the
// security is not told. Tests therefore store the quote first and choose the security afterwards.
// A dataLevel of 1 keeps the quote out of the labels, as the last row of labels_data() shows.
void storeQuote(const QString &key, const Quote &q, int dataLevel = 2)
{
    VexStockQuote quote;
    quote.DataLevel = dataLevel;
    SStockRecord &r = quote.StockRecord;
    r.LastPx = q.last;
    r.PreClosePx = q.preClose;
    r.OpenPx = q.open;
    r.UpperLimit = q.upper;
    r.LowerLimit = q.lower;
    r.HighPx = q.high;
    r.LowPx = q.low;
    VexBusinessData::GetInstance()->UpdateStockQuote(key, quote);
}

// Builds the record as the gateway sends it, with the code and the market in separate fields. Open
// price and limits are derived from the previous close: 10.0 gives an open of 10.00, an upper
// limit of 11.00 and a lower limit of 9.00, the figures followsTheLoopbackGateway() expects.
mdc::SecurityRecord wireSnapshot(const char *id, int market, double last, double preClose)
{
    mdc::SecurityRecord r;
    r.set_recordtype(mdc::Snapshot);
    r.set_datalevel(mdc::EDataLevel(2));
    r.set_securitytype(mdc::Stock);
    r.set_securityidsource(mdc::ESecurityIDSource(market));
    r.set_securityid(id);
    r.set_mdtime("093000000");
    auto *stock = r.mutable_stockrecord();
    stock->set_lastpx(last);
    stock->set_preclosepx(preClose);
    stock->set_openpx(preClose);
    stock->set_upperlimit(preClose * 1.1);
    stock->set_lowerlimit(preClose * 0.9);
    // Levels arrive worst first; the panel shows the best ask in the last row of its table.
    for (int level = 10; level >= 1; --level) {
        // With a last price of 10.5, level 1 asks 10.51 for 100 and level 10 asks 10.60 for 1000,
        // while the bids run from 10.49 for 200 down to 10.40 for 2000. The level travels in
        // seqnum, as the place in the list does not give it.
        auto *ask = stock->add_sellentry();
        ask->set_seqnum(level);
        ask->set_price(last + 0.01 * level);
        ask->set_orderqty(100 * level);
        auto *bid = stock->add_buyentry();
        bid->set_seqnum(level);
        bid->set_price(last - 0.01 * level);
        bid->set_orderqty(200 * level);
    }
    return r;
}

// Time, receive time and price all grow with n, so the newest trade can be told by any of them.
// For n = 35 the number 93035000 is padded to "093035000", shown as 09:30:35, and the price is
// 10.35. Keep n below 60, or the seconds run over. A non-zero execType makes the record a
// cancellation instead of a trade.
VexSecurityTransaction trade(const char *code, int n, int execType = 0)
{
    VexSecurityTransaction t {};
    put(t.SecurityID, code);
    put(t.MDTime, QByteArray::number(93000000 + n * 1000).rightJustified(9, '0'));
    t.ReceiveDateTime = 1000 + n;
    t.ExecType = execType;
    t.TradePrice = 10 + n * 0.01;
    t.TradeQty = 100;
    return t;
}

// A host and the panel on it, shown so that the style sheet applies.
struct Panel
{
    explicit Panel(QuotesSubType kind = SnapshotAndTicks)
        : quotes(new CommonQuotes(&host, kind))
    {
        host.resize(460, 520);
        host.show();
    }
    // The panel is deleted before the host member goes. A QObject that is deleted takes itself off
    // its parent's child list, so the host does not delete it a second time.
    ~Panel() { delete quotes; }

    QuotesTitle *title() const { return host.findChild<QuotesTitle *>(); }
    QuotesOneByoneTitle *side() const { return host.findChild<QuotesOneByoneTitle *>(); }
    // Keys 0 to 6 belong to the title and higher ones to the side title beside the trades. A
    // SnapshotOnly panel has no side title, so side() is null there and only keys below 7 may be
    // asked of it.
    QString text(int key) const { return key < 7 ? title()->labelText(key) : side()->labelText(key); }
    QTableView *table(const char *name) const { return host.findChild<QTableView *>(QLatin1String(name)); }
    // The style of the label showing `shown` in the title.
    QString styleOf(const QString &shown) const
    {
        // Labels are found by their text, and the first match wins. When nothing matches, the
        // returned sentence makes the failing comparison say which text was missing.
        for (QLabel *label : title()->findChildren<QLabel *>()) {
            if (label->text() == shown)
                return label->styleSheet();
        }
        return QStringLiteral("(no label shows %1)").arg(shown);
    }

    // The host has to stay declared before the pointer: members are constructed in this order, and
    // the constructor passes &host to the new panel.
    QWidget host;
    CommonQuotes *quotes;
};

} // namespace

// The tests share the process-wide store, bus and quote logic, and Qt Test runs the slots in the
// order they are declared. quitTearsTheEndpointDown() has to stay last, because the endpoint is
// gone after it and instance() returns null from then on.
class tst_ReuseQuoteController : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void followsTheLoopbackGateway();
    void switching();
    void labels_data();
    void labels();
    void tradesNewestFirstAndCapped();
    void endpointPassesOnSnapshotsOnly_data();
    void endpointPassesOnSnapshotsOnly();
    void quitTearsTheEndpointDown();

private:
    // Created in initTestCase() and kept for the whole run, since the quote logic stays connected
    // to its port.
    std::unique_ptr<vextest::QuoteGateway> gateway;

    // The subscriptions the gateway took since the last call, as "code.market/data kind".
    QStringList takeSubscriptions();
};

void tst_ReuseQuoteController::initTestCase()
{
    QLoggingCategory::setFilterRules(
        QStringLiteral("vexreuse.*.debug=false\nvexbase.*.debug=false\nquotelink.*.debug=false"));
    MsgCenter::GetInstance()->Start();
    // This one has both status values at 0, while the others take the default of 1. That is why
    // label 3 shows "R" for 600000 and stays empty for 000001.
    addSecurity("600000", 101, 2, "浦发银行", 0, 0);
    addSecurity("000001", 102, 2, "平安银行");
    addSecurity("600036", 101, 2, "招商银行");
    addSecurity("600016", 101, 2, "民生银行");
    gateway = std::make_unique<vextest::QuoteGateway>();
    // The TLS switch belongs to the concrete class, hence the cast. It has to be set before
    // connect() below, so that the connection to the loopback gateway is opened without TLS.
    auto *link = dynamic_cast<CQuotelinkImp *>(VexQuoteLogic::GetInstance()->quoteApi());
    QVERIFY(link);
    link->setUseTls(false);
    VexQuoteLogic::GetInstance()->init(QStringLiteral("127.0.0.1"), QString::number(gateway->port()), QString());
    VexQuoteLogic::GetInstance()->connect();
    QVERIFY(gateway->waitForConnections(1));
    // The gateway seeing a connection does not mean that the client has noticed it too. The login
    // waits for both sides, and the macro keeps the event loop running meanwhile.
    QTRY_VERIFY(VexQuoteLogic::GetInstance()->GetConnectStatus());
    SMDLoginReq login {};
    std::strcpy(login.userId, "u1");
    QCOMPARE(VexQuoteLogic::GetInstance()->sendLoginReq(login), 1);
    QVERIFY(gateway->waitForMessage(md::MDLoginReqMsg, 1).has_value());
}

// A heartbeat serves as a fence. It follows the subscriptions on the same connection, so once the
// gateway has it, the requests sent earlier have arrived as well. This lets a test prove that
// nothing more was sent without sleeping for a fixed time.
QStringList tst_ReuseQuoteController::takeSubscriptions()
{
    // The number of heartbeats to wait for since the gateway's list was last cleared. It is put
    // back to 0 together with clearReceived() below; if just one of the two were reset, the next
    // call would wait for the wrong number.
    static int marker = 0;
    VexQuoteLogic::GetInstance()->sendBizHeartBeatReq(SMDHeartbeat {});
    if (!gateway->waitForMessage(md::MDHeartbeatMsg, ++marker))
        return { QStringLiteral("heartbeat lost") };
    QStringList sent;
    for (const vextest::ReceivedQuoteMessage &m : gateway->received()) {
        if (m.envelope.messagetype() != md::MDSubscribeReqMsg)
            continue;
        // One request may carry several securities, and each gives its own entry. Code 600000 on
        // market 101 with data filter 3 reads "600000.101/3".
        for (const auto &info : m.envelope.mdsubscribereq().security_info())
            sent << QStringLiteral("%1.%2/%3")
                        .arg(QString::fromStdString(info.security_id()))
                        .arg(int(info.security_source()))
                        .arg(int(info.datafilter()));
    }
    marker = 0;
    gateway->clearReceived();
    return sent;
}

void tst_ReuseQuoteController::followsTheLoopbackGateway()
{
    // Throws away whatever was sent before, so that the comparison further down sees the requests
    // of these two panels alone.
    takeSubscriptions();
    Panel ticks(SnapshotAndTicks);
    Panel snapshot(SnapshotOnly);
    ticks.quotes->securityCodeChanged(QStringLiteral("600000.101"));
    snapshot.quotes->securityCodeChanged(QStringLiteral("000001.102"));
    // The panel with trades asks with filter 3 and the snapshot-only panel with filter 1, in the
    // order in which the securities were chosen.
    QCOMPARE(takeSubscriptions(), (QStringList { QStringLiteral("600000.101/3"), QStringLiteral("000001.102/1") }));
    QCOMPARE(ticks.text(1), QStringLiteral("浦发银行"));
    QCOMPARE(ticks.text(3), QStringLiteral("R"));
    QCOMPARE(snapshot.text(3), QString());

    gateway->pushRecord(wireSnapshot("600000", 101, 10.5, 10.0));
    // The push crosses the socket and the bus, so the first label is waited for. The ones after it
    // are compared at once, which requires the panel to fill its labels in a single pass. From
    // 10.5 against 10.0 come a change of +0.50 and 0.5 / 10 = +5.00%.
    QTRY_COMPARE(ticks.text(4), QStringLiteral("10.50"));
    QCOMPARE(ticks.text(5), QStringLiteral("+0.50"));
    QCOMPARE(ticks.text(6), QStringLiteral("+5.00%"));
    QCOMPARE(ticks.text(11), QStringLiteral("10.00"));
    QCOMPARE(ticks.text(15), QStringLiteral("11.00"));
    QCOMPARE(ticks.quotes->getUpPriceText(), QStringLiteral("11.00"));
    QCOMPARE(ticks.quotes->getDownPriceText(), QStringLiteral("9.00"));
    const QAbstractItemModel *asks = ticks.table("quotesSellTable")->model();
    const QAbstractItemModel *bids = ticks.table("quotesPurchaseTable")->model();
    QCOMPARE(asks->index(9, 1).data().toString(), QStringLiteral("10.51")); // best ask in the last row
    QCOMPARE(asks->index(0, 1).data().toString(), QStringLiteral("10.60"));
    QCOMPARE(bids->index(0, 1).data().toString(), QStringLiteral("10.49"));
    VexStockQuote stored;
    QCOMPARE(VexBusinessData::GetInstance()->GetStockQuote(QStringLiteral("600000.101"), stored), 1);
    // The expected quantity is read from the store instead of being written as a number, so the
    // check holds whatever the store makes of the wire quantity. Stored entry 0 belongs in row 9,
    // because the worst level arrived first, while row 0 holds the best bid.
    QCOMPARE(bids->index(9, 2).data().toString(), QString::asprintf("%.0f", stored.StockRecord.BuyEntry[0].OrderQty));
    // The other panel follows only its own security.
    QCOMPARE(snapshot.text(4), QStringLiteral("-.--"));
    QVERIFY(!snapshot.side());

    gateway->pushRecord(wireSnapshot("000001", 102, 9.0, 10.0));
    QTRY_COMPARE(snapshot.text(4), QStringLiteral("9.00"));
    QCOMPARE(snapshot.text(6), QStringLiteral("-10.00%"));
    QCOMPARE(ticks.text(4), QStringLiteral("10.50"));

    QVERIFY(QTest::qWaitForWindowExposed(&ticks.host, vextest::waitBound()));
    // The panel paints whole: a picture of it is taken and written, into this run's own folder.
    QTemporaryDir pictures;
    QVERIFY(pictures.isValid());
    const QPixmap picture = ticks.host.grab();
    QVERIFY(!picture.isNull());
    QVERIFY(picture.save(pictures.filePath(QStringLiteral("quotes.png"))));
}

void tst_ReuseQuoteController::switching()
{
    reusetest::QuoteRecorder sent;
    storeQuote(QStringLiteral("600036.101"), { 36.0, 35.0 });
    Panel panel;
    panel.quotes->securityCodeChanged(QStringLiteral("600036")); // no market: ignored
    QCOMPARE(panel.text(2), QStringLiteral("--"));
    QCOMPARE(panel.text(4), QStringLiteral("-.--"));
    QCOMPARE(panel.text(5), QStringLiteral("--:--"));
    QCOMPARE(panel.table("quotesPurchaseTable")->model()->index(0, 1).data().toString(), QStringLiteral("--:--"));

    panel.quotes->securityCodeChanged(QStringLiteral("600036.101"));
    // No waiting here: choosing a security reads the quote already in the store within the call
    // itself.
    QCOMPARE(panel.text(4), QStringLiteral("36.00"));
    panel.quotes->securityCodeChanged(QStringLiteral("600036.101"));
    // taken() keeps its entries when read, so the sizes are running totals. Choosing the same
    // security again leaves the total at 1.
    QCOMPARE(sent.taken().size(), 1);

    // A security the store knows but holds no quote of: its code and name, the tables and tick title cleared,
    // the last price of the one before kept until its first quote.
    panel.quotes->securityCodeChanged(QStringLiteral("600016.101"));
    QCOMPARE(sent.taken().size(), 2);
    QCOMPARE(panel.text(2), QStringLiteral("600016"));
    QCOMPARE(panel.text(1), QStringLiteral("民生银行"));
    QCOMPARE(panel.text(4), QStringLiteral("36.00"));
    QCOMPARE(panel.text(11), QStringLiteral("--:--"));
    QCOMPARE(panel.table("bargainTableView")->model()->rowCount(), 0);
    QCOMPARE(panel.table("quotesSellTable")->model()->index(9, 1).data().toString(), QStringLiteral("--:--"));

    // One the store does not know shows its code only, and subscribes nothing.
    panel.quotes->securityCodeChanged(QStringLiteral("999999.101"));
    QCOMPARE(panel.text(2), QStringLiteral("999999"));
    // The name label is left alone for an unknown code and still reads as it did for 600016.
    QCOMPARE(panel.text(1), QStringLiteral("民生银行"));
    QCOMPARE(sent.taken().size(), 2);
}

void tst_ReuseQuoteController::labels_data()
{
    QTest::addColumn<double>("last");
    QTest::addColumn<double>("preClose");
    QTest::addColumn<double>("upper");
    QTest::addColumn<double>("lower");
    QTest::addColumn<int>("dataLevel");
    QTest::addColumn<QStringList>("shown"); // labels 4, 5, 6, 15, 17
    // An empty colour means that the row shows placeholders and labels() skips the style checks.
    QTest::addColumn<QString>("colour");

    QTest::newRow("above the close: +, %, red")
        << 10.5 << 10.0 << 11.0 << 9.0 << 2 << QStringList { "10.50", "+0.50", "+5.00%", "11.00", "9.00" } << "#F95966";
    QTest::newRow("below the close: own minus, green")
        << 9.5 << 10.0 << 11.0 << 9.0 << 2 << QStringList { "9.50", "-0.50", "-5.00%", "11.00", "9.00" } << "#15EEC3";
    QTest::newRow("at the close: 0.00 without sign, neutral")
        << 10.0 << 10.0 << 11.0 << 9.0 << 2 << QStringList { "10.00", "0.00", "0.00%", "11.00", "9.00" } << "#C6C6E0";
    // The price itself is still coloured red, since 10.5 is above a close of 0, but change and
    // percentage have no base to be worked out from.
    QTest::newRow("no previous close: no change, no percentage")
        << 10.5 << 0.0 << 11.0 << 9.0 << 2 << QStringList { "10.50", "--:--", "-.--%", "11.00", "9.00" } << "#F95966";
    QTest::newRow("no last price: placeholders")
        << 0.0 << 10.0 << 11.0 << 9.0 << 2 << QStringList { "-.--", "--:--", "-.--%", "11.00", "9.00" } << "";
    QTest::newRow("limits of 999999999 and 0.001 hidden")
        << 10.5 << 10.0 << 999999999.0 << 0.001 << 2 << QStringList { "10.50", "+0.50", "+5.00%", "--:--", "--:--" }
        << "#F95966";
    QTest::newRow("a quote below level two is not shown")
        << 10.5 << 10.0 << 11.0 << 9.0 << 1 << QStringList { "-.--", "--:--", "-.--%", "--:--", "--:--" } << "";
}

void tst_ReuseQuoteController::labels()
{
    QFETCH(double, last);
    QFETCH(double, preClose);
    QFETCH(double, upper);
    QFETCH(double, lower);
    QFETCH(int, dataLevel);
    QFETCH(QStringList, shown);
    QFETCH(QString, colour);

    // Gives every data row a code of its own, 601001 for the first and 601007 for the seventh, so
    // a quote stored by one row cannot show up in the next.
    static int rows = 0;
    const QByteArray code = QByteArray::number(601000 + ++rows);
    addSecurity(code, 101, 2, "样本");
    const QString key = QString::fromLatin1(code) + QStringLiteral(".101");
    storeQuote(key, { last, preClose, 10.4, upper, lower, 0, 0 }, dataLevel);
    reusetest::QuoteRecorder sent;
    Panel panel;
    panel.quotes->securityCodeChanged(key);
    const QStringList actual { panel.text(4), panel.text(5), panel.text(6), panel.text(15), panel.text(17) };
    QCOMPARE(actual, shown);
    if (!colour.isEmpty()) {
        QCOMPARE(panel.styleOf(shown.at(0)), QStringLiteral("color:%1;").arg(colour));
        // Without a previous close the change and percentage are placeholders, and just the colour
        // of the price is checked.
        if (preClose != 0) {
            QCOMPARE(panel.styleOf(shown.at(1)), QStringLiteral("color:%1;").arg(colour));
            QCOMPARE(panel.styleOf(shown.at(2)), QStringLiteral("color:%1;").arg(colour));
        }
    }
}

void tst_ReuseQuoteController::tradesNewestFirstAndCapped()
{
    reusetest::QuoteRecorder sent;
    addSecurity("601100", 101, 2, "成交");
    const QString key = QStringLiteral("601100.101");
    storeQuote(key, { 10.2, 10.0, 10.0 });
    for (int n = 1; n <= 35; ++n)
        VexBusinessData::GetInstance()->UpdateSecurityTransaction(key, trade("601100", n));
    Panel panel;
    panel.quotes->securityCodeChanged(key);
    const QAbstractItemModel *trades = panel.table("bargainTableView")->model();
    // Of the 35 trades the newest 30 are shown, so row 0 holds n = 35 and the last row n = 6.
    QCOMPARE(trades->rowCount(), 30);
    QCOMPARE(trades->index(0, 0).data().toString(), QStringLiteral("09:30:35"));
    QCOMPARE(trades->index(0, 1).data().toString(), QStringLiteral("10.35"));
    QCOMPARE(trades->index(0, 1).data(Qt::ForegroundRole).value<QColor>().name().toUpper(), QStringLiteral("#F95966"));
    QVERIFY(panel.quotes->tickTimerForTest()->isActive());
    QCOMPARE(panel.quotes->tickTimerForTest()->interval(), 100);

    // A cancellation record in the store is not a trade; the timer's reread drops it.
    VexBusinessData::GetInstance()->UpdateSecurityTransaction(key, trade("601100", 36, 1));
    // The count falls to 29 instead of staying at 30 because the limit is applied before
    // cancellations are dropped: the newest 30 records are n = 7 to 36, and 36 is then left out.
    // No bus message is sent, so the change can come from the timer alone.
    QTRY_COMPARE(trades->rowCount(), 29);
    QCOMPARE(trades->index(0, 0).data().toString(), QStringLiteral("09:30:35"));

    // The snapshot-only panel reads the store but has no trade table.
    Panel snapshot(SnapshotOnly);
    snapshot.quotes->securityCodeChanged(key);
    // Called directly, as the timer would do it, to check that a reread copes with a missing trade
    // table.
    snapshot.quotes->tickUpdate();
    QVERIFY(!snapshot.table("bargainTableView"));
    QCOMPARE(snapshot.quotes->getUpPriceText(), QString());
}

void tst_ReuseQuoteController::endpointPassesOnSnapshotsOnly_data()
{
    QTest::addColumn<QString>("busType");
    QTest::addColumn<QVariantMap>("payload");
    QTest::addColumn<QString>("passedOn"); // the security under "10009"; empty: nothing passed on

    QTest::newRow("snapshot") << QUOTE_SNAPSHOT_UPDATED << QVariantMap { { KEY_SECURITY, "600000.101" } }
                              << "600000.101";
    QTest::newRow("plus snapshot is not ours")
        << QUOTE_SNAPSHOT_PLUS_UPDATED << QVariantMap { { KEY_SECURITY, "600000.101" } } << "";
    QTest::newRow("tick is not ours") << QUOTE_TICK_UPDATED << QVariantMap { { KEY_SECURITY, "600000.101" } } << "";
    QTest::newRow("snapshot without a security") << QUOTE_SNAPSHOT_UPDATED << QVariantMap {} << "";
    QTest::newRow("the library's own number is not today's type")
        << LEGACY_QUOTE_SNAPSHOT_UPDATED << QVariantMap { { KEY_SECURITY, "600000.101" } } << "";
}

void tst_ReuseQuoteController::endpointPassesOnSnapshotsOnly()
{
    QFETCH(QString, busType);
    QFETCH(QVariantMap, payload);
    QFETCH(QString, passedOn);

    QuotesControllor *endpoint = QuotesControllor::instance();
    QVERIFY(endpoint);
    QCOMPARE(QuotesControllor::instance(), endpoint);
    QSignalSpy spy(endpoint, &QuotesControllor::signalQuoteUpdated);
    QVariant data(payload);
    // The security is passed as an argument in every row, yet the row with an empty payload
    // expects no signal: the endpoint takes the security from the payload. The call is direct, so
    // the spy can be read right after it.
    endpoint->ProcQuote(QStringLiteral("600000.101"), busType, data);
    if (passedOn.isEmpty()) {
        QCOMPARE(spy.size(), 0);
    } else {
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.first().first().toMap(), (QVariantMap { { LEGACY_KEY_SECURITY, passedOn } }));
    }
}

void tst_ReuseQuoteController::quitTearsTheEndpointDown()
{
    reusetest::QuoteRecorder sent;
    storeQuote(QStringLiteral("600036.101"), { 36.0, 35.0 });
    Panel panel;
    panel.quotes->securityCodeChanged(QStringLiteral("600036.101"));
    // A QPointer turns null when its object is deleted, which is how the test sees that the
    // endpoint is really gone and not merely disconnected.
    QPointer<QuotesControllor> endpoint = QuotesControllor::instance();
    QVERIFY(endpoint);
    // The signal is private to Qt and cannot be emitted from outside, so it is invoked by name.
    // This runs the connected clean-up without ending the application, and the test can go on.
    QVERIFY(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit"));
    QVERIFY(!endpoint);
    QVERIFY(!QuotesControllor::instance());
    // The panel outlives its endpoint: quotes no longer come, and nothing breaks.
    storeQuote(QStringLiteral("600036.101"), { 37.0, 35.0 });
    MsgCenter::GetInstance()->AddQuoteMsg(QStringLiteral("600036.101"), QUOTE_SNAPSHOT_UPDATED,
        QVariantMap { { KEY_SECURITY, QStringLiteral("600036.101") } });
    Panel late;
    late.quotes->securityCodeChanged(QStringLiteral("600036.101"));
    // A panel made after the teardown still reads the store when a security is chosen, so it shows
    // the new 37.00. The older panel learns of changes through the endpoint and keeps 36.00.
    QCOMPARE(late.text(4), QStringLiteral("37.00"));
    QCOMPARE(panel.text(4), QStringLiteral("36.00"));
}

QTEST_MAIN(tst_ReuseQuoteController)
#include "tst_reusequotecontroller.moc"
