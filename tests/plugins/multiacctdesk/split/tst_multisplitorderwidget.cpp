// The desk's order split table: the desk's split rules (worked results and the engine's faults under them), local
// maxima from the funds, maxima queried from the loopback gateway and the matching of their replies, the price
// threshold, ticking and its signals, the weight editor.

#include "FrozenTradeLink.h"
#include "MultiacctdeskFixture.h"

#include <CheckBoxWidget.h>
#include <HVTableWidget.h>
#include <KalDataInit.h>
#include <MessageIdentifiers.h>
#include <MsgCenter.h>
#include <MulAccountTradeControllor.h>
#include <MulAccountTradeSignalCenter.h>
#include <VexComUtils.h>
#include <split/SplitOrderWidget.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace multiacctdesk;
namespace pb = com::halvanesec::trellon::plenwise::model;

namespace {

// One row of a split case: funds (of the security's exchange), weight, maximum buy, available to sell, ticked.
struct RowSpec
{
    // Ample by default: at price 10 this buys 1,000,000 shares, far above the totals split here,
    // so the funds cap nothing unless a case lowers them.
    double funds = 1.0e7;
    int weight = 1;
    qint64 maxBuy = 0;
    qint64 available = 0;
    bool ticked = true;
};

// The inputs of one split. The defaults are an even split (splitType 0) of a 1000 buy in a
// Shanghai share at price 10, with maxima worked out from the funds, so a case sets only what it
// is about. The cases use splitType 1 for weights and 2 for funds, and side 2 for the sell page.
struct SplitCase
{
    QString securityId = QStringLiteral("600000.101");
    int type = 2;
    int market = 101;
    int side = 1;
    double price = 10;
    int splitType = 0;
    double total = 1000;
    bool local = true;
    bool ratioMode = false;
    double ratio = 1;
    QList<RowSpec> rows;
};

// Runs allocateRows on rows built from the case and joins the allocated quantities with slashes,
// e.g. "400/300/300". The funds go only into the field of the case's market.
QString allocations(const SplitCase &c)
{
    std::map<QString, SplitAccountRow> rows;
    for (int i = 0; i < c.rows.size(); ++i) {
        const RowSpec &spec = c.rows.at(i);
        SplitAccountRow row;
        (c.market == 101 ? row.fund.shAvailable : row.fund.szAvailable) = spec.funds;
        row.weight = spec.weight;
        row.maxBuyQty = spec.maxBuy;
        row.availableQty = spec.available;
        row.ticked = spec.ticked;
        // The split has to overwrite each row, including those that get nothing: a row it skipped
        // would show up as 777 in the result.
        row.allocatedQty = 777; // stale from an earlier split
        // The map sorts by key, so A0, A1, A2 keep the order of the case's rows, both for the
        // split and for the joined text.
        rows[QStringLiteral("A%1").arg(i)] = row;
    }
    SplitInputs in;
    in.securityId = c.securityId;
    in.securityType = c.type;
    in.marketCode = c.market;
    in.side = c.side;
    in.price = c.price;
    in.splitType = c.splitType;
    in.totalQty = c.total;
    in.localMaxima = c.local;
    in.ratioMode = c.ratioMode;
    in.ratio = c.ratio;
    allocateRows(rows, in);
    QStringList out;
    for (const auto &entry : rows)
        out << QString::number(entry.second.allocatedQty);
    return out.join(QLatin1Char('/'));
}

// Builds the map that sigMaxOrderUpdate carries. The id travels as text, the maximum stays a
// QVariant so that a case can send a number or a string, and the error keys are present only when
// the error is not 0.
QVariantMap reply(quint64 seq, const QString &account, QVariant max, int error = 0, const QString &text = {})
{
    QVariantMap data { { KEY_CLIENT_SEQ_ID, QString::number(seq) }, { KEY_FUND_ACCOUNT, account },
        { KEY_MAX_ORDER_QTY, max } };
    if (error) {
        data.insert(KEY_ERROR_CODE, error);
        data.insert(KEY_ERROR_MESSAGE, text);
    }
    return data;
}

} // namespace

// Needed to carry a SplitCase in a QTest data column. The macro has to stand at global scope,
// after the complete type, hence outside the unnamed namespace.
Q_DECLARE_METATYPE(SplitCase)

class tst_MultiSplitOrderWidget : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    matest::TradeLink m_link;
    // Built anew by init() and dropped by cleanup() around each data row, so no pending query or
    // tick carries over from one case to the next.
    std::unique_ptr<SplitOrderWidget> m_widget;

    SplitOrderWidget &split() { return *m_widget; }
    QTableWidgetItem *item(int row, int column) { return split().table()->item(row, column); }
    qint64 allocated(const QString &account) { return split().rows().at(account).allocatedQty; }
    // The pending queries per side, e.g. "1:3 2:3".
    QString pendingSides()
    {
        // A QMap keeps the sides in ascending order, which makes the text comparable. With nothing
        // pending the result is an empty string.
        QMap<int, int> count;
        for (const auto &entry : split().pendingQueries())
            ++count[entry.second.querySide];
        QStringList out;
        for (auto it = count.begin(); it != count.end(); ++it)
            out << QStringLiteral("%1:%2").arg(it.key()).arg(it.value());
        return out.join(QLatin1Char(' '));
    }
    // Returns the id of the first pending query found for the side, or 0 if there is none. Callers
    // check for 0 before they build a reply from it.
    quint64 pendingOf(int side)
    {
        for (const auto &entry : split().pendingQueries())
            if (entry.second.querySide == side)
                return entry.first;
        return 0;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Points the settings at the temporary directory before a widget is built, so that the
        // tests read and write settings there and not in the user's own file.
        ClientConfig::setFilePath(m_dir.filePath("config.ini"));
        QVERIFY(m_link.start());
        MsgCenter::GetInstance()->Start();
    }
    // The store is a singleton that outlives each test, so it is emptied and filled again here.
    // The widget comes last because rowsAndSettings() expects its three rows straight after
    // construction.
    void init()
    {
        VexBusinessData *store = VexBusinessData::GetInstance();
        store->ClearAll();
        matest::setUser("trader1");
        // The accounts go in out of order (0002, 0001, 0003) so that the tests can tell account
        // order from insertion order. The two amounts are the Shanghai and the Shenzhen funds.
        matest::addSpotAccount("10880002", "产品乙", 200000, 50000);
        matest::addSpotAccount("10880001", "产品甲", 100000, 50000);
        matest::addSpotAccount("10880003", "产品丙", 300000, 50000);
        matest::addPosition("10880001", "600000", 101, 1500);
        matest::addSecurities();
        m_widget = std::make_unique<SplitOrderWidget>();
    }
    // Destroys the widget before the next init() clears the store, so that no old widget is left
    // reacting to the next test's data and signals.
    void cleanup() { m_widget.reset(); }

    void deskRules_data();
    void deskRules();
    void localMaxima_data();
    void localMaxima();
    void rowsAndSettings();
    void equalSplitFollowsAccountOrderNotRows();
    void queriedSides_data();
    void queriedSides();
    void queriesOnADownLinkAreNotAwaited();
    void replyMatching_data();
    void replyMatching();
    void repliesThroughTheGateway();
    void priceThreshold();
    void tickingSignals();
    void weightEditor();
    void vanishedPositionLeavesNothingToSell();
};

// The expected text lists the rows' quantities in order. Case objects are reused from row to row,
// so a field set for one row still holds for the rows after it unless it is set again.
void tst_MultiSplitOrderWidget::deskRules_data()
{
    QTest::addColumn<SplitCase>("c");
    QTest::addColumn<QString>("expected");
    const RowSpec ample;

    SplitCase c;
    // 1000 / 3 is 333, cut to lots of 100 gives 300 each, and the lot left over goes to the first
    // account: 400/300/300.
    c.rows = { ample, ample, ample };
    QTest::newRow("even 1000 over three: 400/300/300") << c << "400/300/300";

    c.splitType = 1;
    // The shares are 333 and 666, cut to 300 and 600. The remaining 100 goes to the first account.
    c.rows = { ample, RowSpec { 1.0e7, 2 } };
    QTest::newRow("weights 1 and 2: 400/600") << c << "400/600";

    c.splitType = 2;
    // The funds are in the ratio 1 to 3, so the shares are 250 and 750, cut to 200 and 700. The
    // remaining lot makes the first 300.
    c.rows = { RowSpec { 100000 }, RowSpec { 300000 } };
    QTest::newRow("funds 100000 and 300000: 300/700") << c << "300/700";

    // These codes split in single shares but with a minimum of 200 per account. 1000 over three
    // gives 333 each and the odd share to the first.
    SplitCase star;
    star.securityId = QStringLiteral("688981.101");
    star.rows = { ample, ample, ample };
    QTest::newRow("STAR even 1000: 334/333/333") << star << "334/333/333";
    // An even part would be 166, below the minimum of 200, so the total is not spread.
    star.total = 500;
    QTest::newRow("STAR even 500: all to the first") << star << "500/0/0";
    star.total = 150;
    star.rows = { ample, ample };
    QTest::newRow("STAR total below 200: nothing") << star << "0/0";
    star.total = 1000;
    star.side = 3;
    // Both maxima are ample at 5000 and local is off, so the zeros come from the side alone and
    // not from a cap.
    star.rows = { RowSpec { 1.0e7, 1, 5000, 5000 }, RowSpec { 1.0e7, 1, 5000, 5000 } };
    star.local = false;
    QTest::newRow("STAR on a side other than buy or sell: nothing") << star << "0/0";

    SplitCase one;
    // Funds of 1000 at price 10 buy only 100 shares, and 1234 is no multiple of 100. With a single
    // ticked account neither limit is applied and the total passes through unchanged.
    one.rows = { RowSpec { 1000 }, RowSpec { 1.0e7, 1, 0, 0, false } };
    one.total = 1234;
    QTest::newRow("one ticked account takes all, beyond its maximum and unit") << one << "1234/0";

    SplitCase ratio;
    ratio.side = 2;
    ratio.local = false;
    ratio.ratioMode = true;
    ratio.ratio = 0.5;
    // 0.5 of 1150 is 575, cut to 500. Here the lot does apply although only one account is ticked.
    // The second row has the same quantity but is not ticked, so it stays at 0.
    ratio.rows = { RowSpec { 0, 1, 0, 1150 }, RowSpec { 0, 1, 0, 1150, false } };
    QTest::newRow("ratio 0.5 of 1150 on the sell page: 500") << ratio << "500/0";

    SplitCase sell;
    sell.side = 2;
    // Each account is due 300. The first is then at its cap, the second holds 50, less than a lot,
    // and gets nothing, so the third takes the remaining 700. The ample funds play no part on side
    // 2.
    sell.rows = { RowSpec { 1.0e7, 1, 0, 300 }, RowSpec { 1.0e7, 1, 0, 50 }, RowSpec { 1.0e7, 1, 0, 100000 } };
    QTest::newRow("sell page caps by the available quantity") << sell << "300/0/700";

    // The engine's sound forms under this desk's rules.
    SplitCase negative;
    negative.side = 2;
    negative.splitType = 2;
    // If the negative amount counted, the sum would be 50000 and the second account's share 100000
    // / 50000 of 1000, which is 2000. Counted as 0, it leaves the whole 1000 to the second
    // account.
    negative.rows = { RowSpec { -50000, 1, 0, 100000 }, RowSpec { 100000, 1, 0, 100000 } };
    QTest::newRow("negative funds weigh nothing (over-allocated 2000)") << negative << "0/1000";

    SplitCase exact;
    exact.splitType = 2;
    exact.total = 400;
    // Each share is exactly 200, right on a lot boundary. A floating-point result a hair below it
    // would be cut to 100, and the lot set free would go to the other account.
    exact.rows = { RowSpec { 290000 }, RowSpec { 290000 } };
    QTest::newRow("equal large funds split exactly (lost a lot: 300/100)") << exact << "200/200";

    SplitCase starCap;
    starCap.securityId = QStringLiteral("689009.101");
    starCap.total = 450;
    // An even part of 450 is 150, below the minimum, so the first account is served first. Its
    // funds cap it at 300, and the 150 left is too small for another account, so it stays
    // unallocated.
    starCap.rows = { RowSpec { 3000 }, ample, ample };
    QTest::newRow("STAR: no account left with 1 to 199 (gave 150)") << starCap << "300/0/0";

    SplitCase cheap;
    // This is the threshold itself, not a value below it, so the limit is inclusive. With these
    // funds only the price can be the reason for the zeros.
    cheap.price = 0.0001;
    cheap.rows = { ample, ample };
    QTest::newRow("price 0.0001 allocates nothing") << cheap << "0/0";
}

void tst_MultiSplitOrderWidget::deskRules()
{
    QFETCH(SplitCase, c);
    QFETCH(QString, expected);
    QCOMPARE(allocations(c), expected);
}

void tst_MultiSplitOrderWidget::localMaxima_data()
{
    QTest::addColumn<double>("funds");
    QTest::addColumn<double>("price");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("market");
    QTest::addColumn<qint64>("expected");

    // 1.07 has no exact double, so a plain division can land just under 1000 and be cut to 900.
    // This row and the next pin both sides of the boundary: 1069.99 / 1.07 is 999.99 and must give
    // 900.
    QTest::newRow("funds that exactly cover 1000 at 1.07 (gave 900)") << 1070.0 << 1.07 << 2 << 101 << qint64(1000);
    QTest::newRow("a cent short of the lot") << 1069.99 << 1.07 << 2 << 101 << qint64(900);
    QTest::newRow("fund at a three-decimal price") << 10000.0 << 2.5 << 3 << 102 << qint64(4000);
    // One unit costs 100 * 10 = 1000, so 10250 covers 10.25 units, cut to 10.
    QTest::newRow("Shanghai bond: face of 10, unit 1") << 10250.0 << 100.0 << 4 << 101 << qint64(10);
    // No factor of 10 applies here: 10250 / 100 is 102.5, cut to a multiple of 10 gives 100.
    QTest::newRow("Shenzhen bond: unit 10") << 10250.0 << 100.0 << 4 << 102 << qint64(100);
    QTest::newRow("negative funds buy nothing") << -500.0 << 10.0 << 2 << 101 << qint64(0);
    QTest::newRow("price at the threshold buys nothing") << 1.0e6 << 0.0001 << 2 << 101 << qint64(0);
}

void tst_MultiSplitOrderWidget::localMaxima()
{
    QFETCH(double, funds);
    QFETCH(double, price);
    QFETCH(int, type);
    QFETCH(int, market);
    QFETCH(qint64, expected);
    QCOMPARE(localMaxBuyQty(funds, price, type, market), expected);
}

void tst_MultiSplitOrderWidget::rowsAndSettings()
{
    QCOMPARE(split().table()->rowCount(), 3);
    QCOMPARE(split().table()->columnCount(), 7);
    // 10880001 was added to the store second, yet it is row 0: the table goes by account number.
    QCOMPARE(item(0, SplitOrderWidget::ColProduct)->text(), QStringLiteral("产品甲"));
    QCOMPARE(item(0, SplitOrderWidget::ColIndex)->text(), QStringLiteral("1"));
    QCOMPARE(split().table()->horizontalHeaderItem(5)->text(), QStringLiteral("可用量"));
    // Funds of the security's exchange: Shenzhen before a security (market 0), Shanghai after 600000.
    QCOMPARE(item(0, SplitOrderWidget::ColFunds)->text(), VexComUtils::addSpaceToDoubleStr("50000.00", 4));
    split().setSecurityId("600000.101");
    QCOMPARE(item(0, SplitOrderWidget::ColFunds)->text(), VexComUtils::addSpaceToDoubleStr("100000.00", 4));
    QCOMPARE(split().rows().at("10880001").availableQty, 1500);
    // QSettings objects on the same file within one process share their state, so values stored
    // earlier can be read here without a sync.
    QSettings settings(ClientConfig::filePath(), QSettings::IniFormat);
    QCOMPARE(settings.value("Login/splitUnit").toInt(), 4);
    QVERIFY(settings.contains("t0para/nhgdm"));
}

// The odd lot shows which order the split uses: it goes to 10880001, the lowest account number,
// although 10880002 was the first one added to the store.
void tst_MultiSplitOrderWidget::equalSplitFollowsAccountOrderNotRows()
{
    split().setSecurityId("600000.101");
    split().setPrice(10);
    split().setTotalQty(1000);
    QCOMPARE(allocated("10880001"), 400);
    QCOMPARE(allocated("10880002"), 300);
    QCOMPARE(allocated("10880003"), 300);
    QCOMPARE(item(0, SplitOrderWidget::ColAllocated)->text(), QStringLiteral("400"));
    // On the buy page this column shows the maximum buy, 100000 / 10 = 10000, and not the 1500
    // held.
    QCOMPARE(item(0, SplitOrderWidget::ColAvailable)->text(), VexComUtils::addSpaceToIntStr("10000", 4));
    QCOMPARE(split().totalAllocatedQty(), 1000);
    QCOMPARE(split().allocatedAccountCount(), 3);
    const QList<SplitAccountRow> rows = split().allocationRows();
    QCOMPARE(QString::fromUtf8(rows.first().fundAccount.FundAccount), QStringLiteral("10880001"));
    double funds = 0, assets = 0, value = 0;
    qint64 maxBuy = 0, available = 0;
    split().checkedTotals(funds, assets, value, maxBuy, available);
    // Shanghai funds of 100000, 200000 and 300000. At price 10 they buy 10000 + 20000 + 30000 =
    // 60000, while only 10880001 holds a position to sell.
    QCOMPARE(funds, 600000.0);
    QCOMPARE(maxBuy, 60000);
    QCOMPARE(available, 1500);
    QVERIFY(split().pendingQueries().empty());
}

// The expected text has the form of pendingSides(). Three accounts give three queries per side,
// and an empty text means that nothing was queried.
void tst_MultiSplitOrderWidget::queriedSides_data()
{
    QTest::addColumn<QString>("security");
    QTest::addColumn<QString>("sides");
    QTest::newRow("stock: maxima from the funds, no query") << "600000.101"
                                                            << "";
    QTest::newRow("bond: from the funds") << "019666.101"
                                          << "";
    QTest::newRow("repo code: side 4 only") << "204001.101"
                                            << "4:3";
    QTest::newRow("index: sides 1 and 2") << "000300.101"
                                          << "1:3 2:3";
    QTest::newRow("unknown security: sides 1 and 2") << "999999.101"
                                                     << "1:3 2:3";
}

void tst_MultiSplitOrderWidget::queriedSides()
{
    QFETCH(QString, security);
    QFETCH(QString, sides);
    split().setSecurityId(security);
    // Setting the security and then the price must lead to a single round of queries: a second
    // round would double the counts.
    split().setPrice(1.5);
    QCOMPARE(pendingSides(), sides);
}

// The transport drops the queries on a down link without a word: no answer will come, so none is waited for.
void tst_MultiSplitOrderWidget::queriesOnADownLinkAreNotAwaited()
{
    VexBizLogic *session = VexBizLogic::GetInstance();
    const auto relink = vextest::takeTradeLinkDown(m_link.gateway);
    // The session has to notice the loss first. Queries made while it still reports a connection
    // would be entered as pending.
    QTRY_VERIFY(!session->GetConnectStatus());
    // With the link up, this same code leaves "1:3 2:3" pending, so an empty result here is due to
    // the link.
    split().setSecurityId("000300.101");
    split().setPrice(1.5);
    QCOMPARE(pendingSides(), QString());
}

void tst_MultiSplitOrderWidget::replyMatching_data()
{
    QTest::addColumn<QString>("change"); // what happens between query and reply
    QTest::addColumn<int>("side"); // the page
    QTest::addColumn<int>("querySide"); // the reply answers this side's query
    QTest::addColumn<QString>("account");
    QTest::addColumn<QVariant>("max");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("shown"); // 可用量 of 10880001 (row 0)
    QTest::addColumn<int>("signalCount");

    QTest::newRow("buy reply on the buy page") << "" << 1 << 1 << "10880001" << QVariant(5000.0) << 0 << "5000" << 1;
    // A direct QVariant conversion from double to integer rounds, which would give 1235, more than
    // the gateway allows.
    QTest::newRow("fraction cut, not rounded") << "" << 1 << 1 << "10880001" << QVariant(1234.9) << 0 << "1234" << 1;
    // Converting "900.99" straight to an integer fails and yields 0, so the text has to be read as
    // a number with decimals first.
    QTest::newRow("text reply cut too") << "" << 1 << 1 << "10880001" << QVariant("900.99") << 0 << "900" << 1;
    QTest::newRow("sell reply on the buy page: signal only")
        << "" << 1 << 2 << "10880001" << QVariant(700.0) << 0 << "0" << 1;
    QTest::newRow("sell reply on the sell page") << "" << 2 << 2 << "10880001" << QVariant(700.0) << 0 << "700" << 1;
    QTest::newRow("unticked row: shown, no signal")
        << "untick" << 1 << 1 << "10880001" << QVariant(5000.0) << 0 << "5000" << 0;
    QTest::newRow("earlier security: dropped")
        << "security" << 1 << 1 << "10880001" << QVariant(5000.0) << 0 << "0" << 0;
    QTest::newRow("account without a row: dropped") << "" << 1 << 1 << "X999" << QVariant(5000.0) << 0 << "0" << 0;
    // The reply carries 5000 as well, to show that the error outweighs the quantity. The text ends
    // up in the cell's tool tip.
    QTest::newRow("error reply: 0 with the gateway's text")
        << "" << 1 << 1 << "10880001" << QVariant(5000.0) << 1001 << "0" << 1;
    QTest::newRow("unknown id: ignored") << "unknown" << 1 << 1 << "10880001" << QVariant(5000.0) << 0 << "0" << 0;
}

void tst_MultiSplitOrderWidget::replyMatching()
{
    QFETCH(QString, change);
    QFETCH(int, side);
    QFETCH(int, querySide);
    QFETCH(QString, account);
    QFETCH(QVariant, max);
    QFETCH(int, error);
    QFETCH(QString, shown);
    QFETCH(int, signalCount);

    split().setSide(side);
    split().setSecurityId("000300.101");
    split().setTotalQty(1000);
    split().setPrice(10);
    // Taken before the change below, so that in the "security" case the id belongs to a query for
    // the earlier security.
    quint64 seq = pendingOf(querySide);
    QVERIFY(seq);
    if (change == "untick")
        split().slotCheckBoxStageChanged(0, 0);
    else if (change == "security")
        split().setSecurityId("000301.101");
    else if (change == "unknown")
        seq += 100000;
    const auto pendingBefore = split().pendingQueries().size();
    // Created after the change, so that signals sent by unticking or by switching the security are
    // not counted as the reply's.
    QSignalSpy changed(&split(), &SplitOrderWidget::sigMaxOrderQtyChanged);
    // Besides keeping the log quiet, this makes the test fail if the message is not logged.
    if (error)
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("maximum quantity query .* failed"));
    emit MulAccountTradeSignalCenter::GetInstance()->sigMaxOrderUpdate(
        reply(seq, account, max, error, QStringLiteral("资金账户状态异常")));
    QCOMPARE(item(0, SplitOrderWidget::ColAvailable)->text(), shown);
    QCOMPARE(changed.size(), signalCount);
    QCOMPARE(
        item(0, SplitOrderWidget::ColAvailable)->toolTip(), error ? QStringLiteral("资金账户状态异常") : QString());
    // A known id is used up by its reply even when the quantity is dropped, as for an earlier
    // security or an account without a row. An unknown id must leave the pending list as it was.
    if (change == "unknown")
        QCOMPARE(split().pendingQueries().size(), pendingBefore);
    else
        QVERIFY(!split().pendingQueries().count(seq));
    // The same reply again changes nothing: its entry is gone.
    emit MulAccountTradeSignalCenter::GetInstance()->sigMaxOrderUpdate(reply(seq, account, 7.0));
    QCOMPARE(item(0, SplitOrderWidget::ColAvailable)->text(), shown);
}

void tst_MultiSplitOrderWidget::repliesThroughTheGateway()
{
    // The reply has to repeat the request's sequence id and account, as the widget matches by
    // both. The quantities differ so that exactly one account, 10880002, is capped below its
    // share.
    m_link.gateway.setScript(pb::MaxOrderQtyQueryRequestMsg, [](const vextest::KalMessage &request) {
        std::optional<vextest::KalMessage> answer = vextest::TradeGateway::defaultReply(request);
        const auto &query = request.maxorderqtyqueryreq();
        auto *body = answer->mutable_maxorderqtyqueryreply();
        body->mutable_responseparams()->set_clientseqid(query.requestparams().clientseqid());
        body->mutable_responseparams()->set_fundaccount(query.requestparams().fundaccount());
        body->set_maxorderqty(query.requestparams().fundaccount() == "10880002" ? 300 : 100000);
        return answer;
    });
    QObject page;
    // Owned by page, so it goes at the end of the test. It is created before the price is set
    // because setting the price starts the queries.
    new MulAccountTradeControllor(QStringLiteral("Multiacctdesk"), &page);
    split().setSecurityId("204001.101");
    split().setSide(2);
    split().setTotalQty(1000);
    split().setPrice(1.5);
    QTRY_VERIFY(split().pendingQueries().empty());
    // The gateway is shared by all tests of the class, so the script is replaced by an empty one
    // once the replies are in.
    m_link.gateway.setScript(pb::MaxOrderQtyQueryRequestMsg, {});
    // Repo codes: side 4 on the wire, the answers fill the available quantities.
    const auto sent = m_link.gateway.waitForMessage(pb::MaxOrderQtyQueryRequestMsg);
    QVERIFY(sent);
    QCOMPARE(int(sent->envelope.maxorderqtyqueryreq().side()), 4);
    QCOMPARE(
        QString::fromStdString(sent->envelope.maxorderqtyqueryreq().requestparams().assetprop()), QStringLiteral("0"));
    QCOMPARE(split().rows().at("10880002").availableQty, 300);
    QCOMPARE(item(1, SplitOrderWidget::ColAvailable)->text(), QStringLiteral("300"));
    QCOMPARE(allocated("10880001") + allocated("10880002") + allocated("10880003"), 1000);
    // GC001 is a Shanghai bond code: unit 1; 333 each, the capped account 300, the 34 left shared by the others.
    QCOMPARE(allocated("10880002"), 300);
    // The 34 left over are halved: 333 + 17 = 350.
    QCOMPARE(allocated("10880001"), 350);
    QCOMPARE(allocated("10880003"), 350);
}

void tst_MultiSplitOrderWidget::priceThreshold()
{
    split().setSecurityId("000300.101");
    split().setPrice(10);
    const auto queried = split().pendingQueries().size();
    // Three accounts times two sides.
    QCOMPARE(int(queried), 6);
    split().setPrice(10.0001);
    // The comparison is with the price last queried, 10, not with the price last set. 9.99995 is
    // 0.00015 away from 10.0001 and would start a new round if 10.0001 had become the reference.
    split().setPrice(9.99995);
    QCOMPARE(split().pendingQueries().size(), queried);
    split().setPrice(10.0002);
    // The new round adds six queries, and the first six, still unanswered, stay in the list.
    QCOMPARE(int(split().pendingQueries().size()), 12);

    // Locally: a price at the threshold clears the maxima and allocates nothing.
    split().setSecurityId("600000.101");
    split().setTotalQty(1000);
    split().setPrice(10);
    QCOMPARE(split().totalAllocatedQty(), 1000);
    // The price now crosses the threshold after a valid split, so the maxima and quantities from
    // price 10 have to be cleared and not merely left alone.
    split().setPrice(0.0001);
    QCOMPARE(split().totalAllocatedQty(), 0);
    QCOMPARE(split().rows().at("10880001").maxBuyQty, 0);
}

void tst_MultiSplitOrderWidget::tickingSignals()
{
    split().setSecurityId("600000.101");
    split().setPrice(10);
    split().setTotalQty(1000);
    QSignalSpy fund(&split(), &SplitOrderWidget::sigFundChanged);
    QSignalSpy max(&split(), &SplitOrderWidget::sigMaxOrderQtyChanged);
    QSignalSpy checked(&split(), &SplitOrderWidget::sigCheckedFundAccountChanged);
    // The counts add up over the whole test, in the order fund, maximum, checked accounts. Each
    // action must add exactly one to each of them, however many rows it changes.
    const auto counts = [&] { return QList<int> { fund.size(), max.size(), checked.size() }; };

    auto *box = qobject_cast<CheckBoxWidget *>(split().table()->cellWidget(0, SplitOrderWidget::ColCheck));
    QVERIFY(box);
    QTest::mouseClick(box->findChild<QCheckBox *>(), Qt::LeftButton);
    QCOMPARE(counts(), (QList<int> { 1, 1, 1 }));
    QCOMPARE(split().checkedFundAccounts(), (QStringList { "10880002", "10880003" }));
    QCOMPARE(allocated("10880001"), 0);
    QCOMPARE(allocated("10880002"), 500);

    // Unticks the two remaining accounts at once, but the signals go out once and not per row.
    QTest::mouseClick(split().findChild<QPushButton *>("pushButton_unselectAll"), Qt::LeftButton);
    QCOMPARE(counts(), (QList<int> { 2, 2, 2 }));
    QVERIFY(split().checkedFundAccounts().isEmpty());
    QCOMPARE(split().totalAllocatedQty(), 0);
    QTest::mouseClick(split().findChild<QPushButton *>("pushButton_selectAll"), Qt::LeftButton);
    QCOMPARE(counts(), (QList<int> { 3, 3, 3 }));
    QVERIFY(box->isChecked());
    QCOMPARE(split().totalAllocatedQty(), 1000);

    // Single-account mode ticks one account without touching the boxes.
    split().setSingleFundAccount("10880003");
    QCOMPARE(counts(), (QList<int> { 4, 4, 4 }));
    QCOMPARE(split().checkedFundAccounts(), QStringList { "10880003" });
    QVERIFY(box->isChecked());
    QCOMPARE(allocated("10880003"), 1000);
    // In contrast to the single-account call, this one does move the boxes: row 0 ends up checked
    // and row 1 unchecked.
    split().selectFundAccount("10880001");
    QCOMPARE(counts(), (QList<int> { 5, 5, 5 }));
    QVERIFY(box->isChecked());
    QVERIFY(!qobject_cast<CheckBoxWidget *>(split().table()->cellWidget(1, 0))->isChecked());
    QCOMPARE(item(0, SplitOrderWidget::ColAllocated)->text(), QStringLiteral("1000"));

    // Out-of-range rows are ignored.
    split().slotCheckBoxStageChanged(7, 0);
    split().slotCheckBoxStageChanged(-1, 0);
    QCOMPARE(counts(), (QList<int> { 5, 5, 5 }));
}

void tst_MultiSplitOrderWidget::weightEditor()
{
    split().setSecurityId("600000.101");
    split().setPrice(10);
    split().setTotalQty(900);
    // Index 1 is the split by weight. Under an even split the quantities would not react to the
    // edited weight.
    split().findChild<QComboBox *>("comboBox_splitOrderType")->setCurrentIndex(1);
    // The order matters: "2" comes first, so the following "0" and the empty text must bring the
    // weight back to 1 and not merely keep the value before.
    for (const QString &typed : { QStringLiteral("2"), QStringLiteral("0"), QString() }) {
        split().slotTableItemDoubleClicked(0, SplitOrderWidget::ColWeight);
        auto *editor = qobject_cast<QLineEdit *>(split().table()->cellWidget(0, SplitOrderWidget::ColWeight));
        QVERIFY(editor);
        editor->clear();
        // The trailing letter must be refused by the editor, so that the text holds only what was
        // typed before it.
        QTest::keyClicks(editor, typed + "x");
        QCOMPARE(editor->text(), typed);
        // Emitted by hand, so the test does not depend on the focus or on the Enter key. The
        // editor leaves the cell as a result and is not used afterwards.
        emit editor->editingFinished();
        QVERIFY(!split().table()->cellWidget(0, SplitOrderWidget::ColWeight));
        const int weight = typed == "2" ? 2 : 1;
        QCOMPARE(split().rows().at("10880001").weight, weight);
        QCOMPARE(item(0, SplitOrderWidget::ColWeight)->text(), QString::number(weight));
        // Weights 2, 1, 1 over 900: 400, 200, 200, then the last lot to the first account.
        QCOMPARE(allocated("10880001"), weight == 2 ? 500 : 300);
    }
}

// After a re-login the gateway's position list no longer names a position: the store takes it out, the removal
// goes out on the position event, and the split table's row has nothing left to sell.
void tst_MultiSplitOrderWidget::vanishedPositionLeavesNothingToSell()
{
    QObject page;
    new MulAccountTradeControllor(QStringLiteral("Multiacctdesk"), &page);
    split().setSecurityId("600000.101");
    QCOMPARE(split().rows().at("10880001").availableQty, 1500);
    VexBusinessData::GetInstance()->setFundAccountLoginStatus(QStringLiteral("10880001"), true, QStringLiteral("ok"));
    // The login's position query is answered with an empty list.
    m_link.gateway.setScript(3021, [](const vextest::KalMessage &request) {
        std::optional<vextest::KalMessage> answer = vextest::TradeGateway::defaultReply(request);
        // An empty list has no entries that could name an account, so the reply itself must say
        // whose positions it describes.
        answer->mutable_querystockresponse()->mutable_responseparams()->set_fundaccount(
            request.querystockrequest().requestparams().fundaccount());
        return answer;
    });
    KalDataInit::GetInstance()->reInitFundAccount(QStringLiteral("10880001"));
    // The reply arrives through the event loop, so the value is polled until the 1500 set up by
    // init() has gone.
    QTRY_COMPARE(split().rows().at("10880001").availableQty, 0);
    m_link.gateway.setScript(3021, {});
}

// The Q_OBJECT class is defined in this source file, so its generated moc code has to be included
// here, after the class.
QTEST_MAIN(tst_MultiSplitOrderWidget)
#include "tst_multisplitorderwidget.moc"
