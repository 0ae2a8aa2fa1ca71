// The margin order page's requests: order fields per offer type and side, the cash repayment, algo tasks and
// their batches, and the page's own maximum-quantity query with the matching of its replies.

#include "FrozenTradeLink.h"
#include "MargindeskFixture.h"

#include <MessageIdentifiers.h>
#include <VexComUtils.h>
#include <entry/MarginOrderRequests.h>

#include <QDateTime>
#include <QTemporaryDir>
#include <QtTest>

using namespace margindesk;
namespace pb = com::halvanesec::trellon::plenwise::model;

namespace {

// Reads a fixed-size character member of a record. qstrnlen stops at the first NUL or after N
// bytes, so a member filled to its last byte without a terminator is still read within bounds. N
// is deduced from the array type, so a plain pointer does not compile here.
template <std::size_t N> QString text(const char (&member)[N])
{
    return QString::fromUtf8(member, int(qstrnlen(member, N)));
}

// The baseline input: tests vary the side, the security and the offer type, and the rest stays
// fixed. Order and algo fields are both filled, so the same inputs serve buildEntrustField and
// buildAlgoTaskField. securityId joins code and market with a dot: "600000.101" is code 600000 in
// market 101.
MarginOrderInputs inputs(int side, const QString &securityId, int offerType = 2)
{
    MarginOrderInputs in;
    in.tradeSide = side;
    in.securityId = securityId;
    in.offerType = offerType;
    // The price is text, as it would come from an edit. It reappears as entrustPrice 10.5 where
    // the offer type carries a price and as 0 where it does not.
    in.priceText = QStringLiteral("10.5");
    in.lendingKind = 1;
    in.algoCode = QStringLiteral("TWAP");
    in.algoAgentCode = QStringLiteral("AG1");
    // Times of day without a date; the algo builder joins them to the date in requests.today.
    in.algoStartTime = QStringLiteral("09:30:00");
    in.algoEndTime = QStringLiteral("14:57:00");
    in.paramText = QStringLiteral("a&&1||b&&2");
    return in;
}

// A split row with just the account and its allocated quantity set, which is what the split
// builders are checked on below.
SplitAccountInfo row(const QByteArray &account, qint64 allocated)
{
    SplitAccountInfo info;
    mdtest::setText(info.fundAccount.FundAccount, account);
    info.allocatedQty = allocated;
    return info;
}

} // namespace

// The tests share the process-wide store and login filled once in initTestCase, and nothing resets
// them between tests, so a test that changes accounts or users would change the expectations of
// the later ones. Order numbers and pending lists do start afresh, because each test makes its own
// MarginOrderRequests or MaxQtyQueryBook.
class tst_MarginOrderRequests : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // One connection for the whole run. Its message counts keep growing from test to test, so they
    // are compared against a count taken beforehand.
    mdtest::TradeLink m_link;

private slots:
    // The order matters: the configuration path points into the temporary directory before the
    // link starts, and ClearAll runs before the records are added, since a later call would drop
    // them again.
    void initTestCase()
    {
        ClientConfig::setFilePath(m_dir.filePath("config.ini"));
        QVERIFY(m_link.start());
        VexBusinessData::GetInstance()->ClearAll();
        mdtest::setUser("trader1");
        mdtest::addCreditAccount("C701", "one");
        mdtest::addCreditAccount("C702", "two");
        // C701 has one stock account per market, E701 in 101 and 0701 in 102, so a wrong pick by
        // market shows up. C702 gets none, which commonPart uses for the empty case.
        mdtest::addStockAccount("C701", "E701", 101);
        mdtest::addStockAccount("C701", "0701", 102);
        mdtest::addSecurities();
        // The login name differs from the store's user "trader1" on purpose of comparison:
        // ordinary orders are expected to carry "trader1", algo tasks "algouser".
        TSLoginParamField user {};
        mdtest::setText(user.UserName, "algouser");
        mdtest::setText(user.PassWord, "secret");
        VexBizLogic::GetInstance()->setUserParam(user);
    }

    void orderFieldsByOfferType_data();
    void orderFieldsByOfferType();
    void orderFieldsBySide_data();
    void orderFieldsBySide();
    void commonPart();
    void repayOrder();
    void algoTask_data();
    void algoTask();
    void splitSubmissions();
    void maxQtyQueryFields();
    void maxQtyQueryOnADownLinkIsNotAwaited();
    void maxQtyReplies_data();
    void maxQtyReplies();
};

// The number opening each row name is the offer type. The pairs 11 and 3, 10 and 4, 8 and 6 agree
// in order type, time in force and levels and differ in the price: the Shanghai row keeps 10.5,
// the Shenzhen row sends 0.
void tst_MarginOrderRequests::orderFieldsByOfferType_data()
{
    QTest::addColumn<QString>("security");
    QTest::addColumn<int>("offerType");
    QTest::addColumn<int>("orderType");
    QTest::addColumn<QString>("timeInForce");
    QTest::addColumn<int>("levels");
    QTest::addColumn<double>("minQty");
    QTest::addColumn<double>("price");

    const QString sh = "600000.101";
    const QString sz = "000001.102";
    QTest::newRow("2 limit") << sh << 2 << 2 << "0" << 0 << 0.0 << 10.5;
    QTest::newRow("12 latest price") << sz << 12 << 2 << "0" << 0 << 0.0 << 10.5;
    QTest::newRow("11 Shanghai counterparty best carries the price") << sh << 11 << 3 << "0" << 1 << 0.0 << 10.5;
    QTest::newRow("3 Shenzhen counterparty best carries none") << sz << 3 << 3 << "0" << 1 << 0.0 << 0.0;
    QTest::newRow("10 Shanghai own best") << sh << 10 << 9 << "0" << 0 << 0.0 << 10.5;
    QTest::newRow("4 Shenzhen own best") << sz << 4 << 9 << "0" << 0 << 0.0 << 0.0;
    QTest::newRow("5 Shenzhen immediate or cancel") << sz << 5 << 5 << "3" << 0 << 0.0 << 0.0;
    QTest::newRow("6 Shenzhen best five, rest cancelled") << sz << 6 << 6 << "3" << 5 << 0.0 << 0.0;
    QTest::newRow("8 Shanghai best five, rest cancelled") << sh << 8 << 6 << "3" << 5 << 0.0 << 10.5;
    // The one row with a minimum quantity: it equals the 300 the test orders, so a partial fill is
    // ruled out.
    QTest::newRow("7 fill or kill: minQty is the quantity") << sz << 7 << 7 << "3" << 0 << 300.0 << 0.0;
    // Reaches five levels like type 8, but time in force is "0" instead of "3" because the rest
    // stays as a limit order.
    QTest::newRow("9 Shanghai best five, rest limit") << sh << 9 << 8 << "0" << 5 << 0.0 << 10.5;
}

// Every row goes in as a margin buy of 300 with the price text "10.5". An expected price of 0
// therefore means the builder left the given price out, not that none was given.
void tst_MarginOrderRequests::orderFieldsByOfferType()
{
    QFETCH(QString, security);
    QFETCH(int, offerType);
    QFETCH(int, orderType);
    QFETCH(QString, timeInForce);
    QFETCH(int, levels);
    QFETCH(double, minQty);
    QFETCH(double, price);
    MarginOrderRequests requests;
    const TSSingleEntrustField o = requests.buildEntrustField(inputs(14, security, offerType), "C701", 300);
    QCOMPARE(int(o.orderType), orderType);
    QCOMPARE(text(o.timeInForce), timeInForce);
    QCOMPARE(int(o.maxPriceLevels), levels);
    QCOMPARE(double(o.minQty), minQty);
    QCOMPARE(double(o.entrustPrice), price);
    QCOMPARE(double(o.entrustQuantity), 300.0);
    // The combined id is split at the dot: "000001.102" must give the code "000001", leading zeros
    // kept, and the market number 102.
    QCOMPARE(text(o.securityCode), security.section('.', 0, 0));
    QCOMPARE(int(o.marketCode), security.section('.', 1).toInt());
}

void tst_MarginOrderRequests::orderFieldsBySide_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("stockCreditType");
    QTest::addColumn<int>("orderType");
    QTest::addColumn<QString>("timeInForce");
    QTest::addColumn<double>("price");
    QTest::newRow("short sell carries the lending kind") << 13 << 1 << 2 << "0" << 10.5;
    QTest::newRow("margin buy carries none") << 14 << 0 << 2 << "0" << 10.5;
    QTest::newRow("side 20: a limit order and nothing more") << 20 << 0 << 2 << "" << 0.0;
}

// The inputs carry offer type 11 and lending kind 1 for every side, so the differences in the
// result come from the side alone.
void tst_MarginOrderRequests::orderFieldsBySide()
{
    QFETCH(int, side);
    QFETCH(int, stockCreditType);
    QFETCH(int, orderType);
    QFETCH(QString, timeInForce);
    QFETCH(double, price);
    MarginOrderRequests requests;
    const TSSingleEntrustField o = requests.buildEntrustField(inputs(side, "600000.101", 11), "C701", 100);
    QCOMPARE(int(o.side), side);
    QCOMPARE(int(o.stockCreditType), stockCreditType);
    // Sides 13 and 14 follow the offer type, and type 11 gives order type 3. Side 20 ignores the
    // offer type and stays at 2.
    QCOMPARE(int(o.orderType), side == 20 ? orderType : 3);
    // For side 20 the time in force stays empty and the price 0, although the inputs offer 10.5.
    if (side == 20) {
        QCOMPARE(text(o.timeInForce), timeInForce);
        QCOMPARE(double(o.entrustPrice), price);
    }
}

// Checks the fields that do not depend on side or offer type. The security is in market 102, so
// the stock account has to be 0701 and not E701.
void tst_MarginOrderRequests::commonPart()
{
    MarginOrderRequests requests;
    const TSSingleEntrustField o = requests.buildEntrustField(inputs(14, "000001.102"), "C701", 100);
    QCOMPARE(text(o.requestParams.custId), QStringLiteral("C701"));
    QCOMPARE(text(o.requestParams.fundAccount), QStringLiteral("C701"));
    QCOMPARE(text(o.requestParams.traderName), QStringLiteral("trader1"));
    QCOMPARE(text(o.requestParams.stockAcc), QStringLiteral("0701"));
    QCOMPARE(text(o.requestParams.assetProp), QStringLiteral("7"));
    // The expected code is cut to 255 characters, so a longer feature code still matches a field
    // that keeps just its front.
    QCOMPARE(text(o.requestParams.clientFeatureCode), VexBizLogic::GetInstance()->getClientFeatureCode().left(255));
    // The business logic numbers the order; the client order number is ours.
    QVERIFY(text(o.requestParams.clientSeqId).isEmpty());
    // toULongLong clears ok for an empty string as well as for one with a non-digit, so this one
    // check covers both a missing and a malformed number.
    bool ok = false;
    text(o.kalOrderNo).toULongLong(&ok);
    QVERIFY(ok);
    QCOMPARE(int(o.businessType), 99);
    QCOMPARE(int(o.orderSource), 1);

    // An account without stock accounts leaves stockAcc empty.
    const TSSingleEntrustField other = requests.buildEntrustField(inputs(14, "000001.102"), "C702", 100);
    QVERIFY(text(other.requestParams.stockAcc).isEmpty());
}

// Cash is repaid without reference to a security: the inputs name 000001.102, yet both builders
// must give market 101 and an empty code. The first half goes through the general builder with
// side 21, the second through the repay builder.
void tst_MarginOrderRequests::repayOrder()
{
    MarginOrderRequests requests;
    const TSSingleEntrustField direct = requests.buildEntrustField(inputs(21, "000001.102"), "C701", 1234.5);
    QCOMPARE(int(direct.marketCode), 101);
    QVERIFY(text(direct.securityCode).isEmpty());
    QCOMPARE(int(direct.orderType), 2);

    const TSSingleEntrustField repay = requests.buildRepayEntrustField(inputs(21, "000001.102"), "C701", 1234.5);
    QCOMPARE(int(repay.marketCode), 101);
    QVERIFY(text(repay.securityCode).isEmpty());
    QCOMPARE(int(repay.side), 21);
    // The stock account follows the market put into the request, 101, and not the 102 of the
    // input; otherwise it would be 0701.
    QCOMPARE(text(repay.requestParams.stockAcc), QStringLiteral("E701"));
    // The amount of money travels as the quantity, so its fraction must survive: 1234.5 may not
    // become 1234.
    QCOMPARE(double(repay.entrustQuantity), 1234.5);
    QCOMPARE(int(repay.businessType), 99);
    QCOMPARE(int(repay.orderType), 2);
    QCOMPARE(int(repay.orderSource), 1);
    QCOMPARE(double(repay.entrustPrice), 0.0);
    QVERIFY(text(repay.timeInForce).isEmpty());
}

void tst_MarginOrderRequests::algoTask_data()
{
    QTest::addColumn<QString>("security");
    QTest::addColumn<int>("market");
    QTest::addColumn<QString>("name");
    QTest::newRow("Shanghai") << "600000.101" << 101 << "TWAP_600000.101";
    QTest::newRow("Shenzhen") << "000001.102" << 102 << "TWAP_000001.102";
    // The name is built from the mapped market, not from the input text: "430001.103" ends in
    // ".102" in the task name.
    QTest::newRow("any other market counts as 102") << "430001.103" << 102 << "TWAP_430001.102";
}

void tst_MarginOrderRequests::algoTask()
{
    QFETCH(QString, security);
    QFETCH(int, market);
    QFETCH(QString, name);
    MarginOrderRequests requests;
    // The date is fixed, so the expected start and end do not depend on the day the test runs.
    requests.today = QDate(2026, 12, 18);
    const TSAlgoTaskField t = requests.buildAlgoTaskField(inputs(14, security), "C701", 500, 77);
    QCOMPARE(int(t.marketCode), market);
    QCOMPARE(text(t.algoTaskName), name);
    // Taken from the login parameters set in initTestCase, where ordinary orders use the store's
    // user.
    QCOMPARE(text(t.requestParams.traderName), QStringLiteral("algouser"));
    QCOMPARE(int(t.orderType), 1);
    // An algo task carries no price, although the inputs hold "10.5" and offer type 2.
    QCOMPARE(double(t.entrustPrice), 0.0);
    QCOMPARE(double(t.entrustQuantity), 500.0);
    QCOMPARE(int(t.side), 14);
    QCOMPARE(text(t.strategyName), QStringLiteral("TWAP"));
    QCOMPARE(text(t.strategyAgentID), QStringLiteral("AG1"));
    QCOMPARE(text(t.strategyParam), QStringLiteral("a&&1||b&&2"));
    // The field holds seconds since the epoch. QDateTime without a zone means local time, so the
    // expectation moves with the machine's time zone just as the trading hours do.
    QCOMPARE(qint64(t.timeStart), QDateTime(QDate(2026, 12, 18), QTime(9, 30)).toSecsSinceEpoch());
    QCOMPARE(qint64(t.timeEnd), QDateTime(QDate(2026, 12, 18), QTime(14, 57)).toSecsSinceEpoch());
    QCOMPARE(int(t.batchNo), 77);
    // Building a task is enough to put its number on the pending list; nothing has been sent here.
    QCOMPARE(requests.pendingAlgoOrderNos, QStringList { text(t.kalOrderNo) });
}

void tst_MarginOrderRequests::splitSubmissions()
{
    MarginOrderRequests requests;
    // C703 was never added to the store. It still gets an order and a task, because the builders
    // work from the rows they are given.
    const std::vector<SplitAccountInfo> rows { row("C701", 300), row("C702", 200), row("C703", 100) };
    QList<TSSingleEntrustField> orders;
    requests.buildSplitEntrustFields(inputs(14, "600000.101"), rows, orders);
    QCOMPARE(orders.size(), 3);
    // A set drops duplicates, so three entries for three orders prove that the numbers differ.
    QSet<QString> numbers;
    for (const TSSingleEntrustField &o : orders)
        numbers << text(o.kalOrderNo);
    QCOMPARE(numbers.size(), 3);
    QCOMPARE(text(orders.at(1).requestParams.fundAccount), QStringLiteral("C702"));
    QCOMPARE(double(orders.at(2).entrustQuantity), 100.0);

    // The same requests object built three ordinary orders above. A pending list of exactly three
    // therefore shows that algo tasks enter it and ordinary orders do not.
    QList<TSAlgoTaskField> tasks;
    requests.buildSplitAlgoTaskFields(inputs(14, "600000.101"), rows, tasks);
    QCOMPARE(tasks.size(), 3);
    QCOMPARE(int(tasks.at(0).batchNo), int(tasks.at(2).batchNo));
    QCOMPARE(requests.pendingAlgoOrderNos.size(), 3);
}

void tst_MarginOrderRequests::maxQtyQueryFields()
{
    MaxQtyQueryBook book;
    // Counted before the query, so that waiting for message seen + 1 cannot be satisfied by one
    // from an earlier test.
    const int seen = m_link.gateway.receivedCount(pb::MaxOrderQtyQueryRequestMsg);
    const quint64 seq = book.queryMaxOrderQty("C701", 15, "600000.101", 9.87);
    const auto received = m_link.gateway.waitForMessage(pb::MaxOrderQtyQueryRequestMsg, seen + 1);
    QVERIFY(received);
    const pb::MaxOrderQtyQueryRequest &r = received->envelope.maxorderqtyqueryreq();
    // The returned number is the client sequence id in decimal text and also the key in pending();
    // a reply is matched through it.
    QCOMPARE(QString::fromStdString(r.requestparams().clientseqid()), QString::number(seq));
    QCOMPARE(QString::fromStdString(r.requestparams().stockacc()), QStringLiteral("E701"));
    QCOMPARE(QString::fromStdString(r.securitycode()), QStringLiteral("600000"));
    QCOMPARE(int(r.businesstype()), 99);
    QCOMPARE(int(r.side()), 15);
    QCOMPARE(r.price(), 9.87);
    QCOMPARE(int(r.ordertype()), 2);
    QCOMPARE(int(r.stockcredittype()), 0);
    // The book keeps the full id with its market, while the message carries the bare code, because
    // takeReply compares against the security shown on the page.
    QCOMPARE(book.pending().at(seq).securityId, QStringLiteral("600000.101"));
}

// The transport drops a query on a down link without a word: no answer will come, so none is waited for.
void tst_MarginOrderRequests::maxQtyQueryOnADownLinkIsNotAwaited()
{
    VexBizLogic *session = VexBizLogic::GetInstance();
    // Held in a local until the test ends, so the link stays down while the query is made.
    const auto relink = vextest::takeTradeLinkDown(m_link.gateway);
    // The session notices the lost connection some time later, hence polling instead of a single
    // check.
    QTRY_VERIFY(!session->GetConnectStatus());
    MaxQtyQueryBook book;
    const quint64 seq = book.queryMaxOrderQty("C701", 15, "600000.101", 9.87);
    // A number is still handed out, but no entry is kept under it.
    QCOMPARE(book.pending().count(seq), std::size_t(0));
}

void tst_MarginOrderRequests::maxQtyReplies_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<QString>("change"); // security or side moved on, or another query's id
    QTest::addColumn<QVariant>("max");
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("target");
    QTest::addColumn<QString>("shown");

    // The targets are turned into int so that they fit a plain test column.
    const int none = int(MaxQtyQueryBook::Target::None);
    const int qty = int(MaxQtyQueryBook::Target::MaxOrderQty);
    const int repay = int(MaxQtyQueryBook::Target::DirectNeedReturn);
    // 12345.9 becomes 12345, then the digits are grouped in fours from the right: "1 2345".
    QTest::newRow("fraction is cut, not rounded") << 15 << "" << QVariant(12345.9) << 0 << qty << "1 2345";
    // Here the value is rounded to three decimals, 12345.6789 to 12345.679, and just the whole
    // part is grouped.
    QTest::newRow("repay side shows three decimals") << 21 << "" << QVariant(12345.6789) << 0 << repay << "1 2345.679";
    QTest::newRow("error reply shows 0") << 15 << "" << QVariant(900.0) << 1001 << qty << "0";
    // An invalid QVariant makes the test leave the key out of the reply altogether.
    QTest::newRow("absent value shows 0") << 15 << "" << QVariant() << 0 << qty << "0";
    QTest::newRow("stale security") << 15 << "security" << QVariant(900.0) << 0 << none << "";
    QTest::newRow("stale side") << 15 << "side" << QVariant(900.0) << 0 << none << "";
    QTest::newRow("another query's reply") << 15 << "id" << QVariant(900.0) << 0 << none << "";
}

// Sends a query, lets the page move on or the id differ as the row says, then hands the book a
// reply. The side and security passed to takeReply are those current at reply time, not those of
// the query.
void tst_MarginOrderRequests::maxQtyReplies()
{
    QFETCH(int, side);
    QFETCH(QString, change);
    QFETCH(QVariant, max);
    QFETCH(int, error);
    QFETCH(int, target);
    QFETCH(QString, shown);
    MaxQtyQueryBook book;
    quint64 seq = book.queryMaxOrderQty("C701", side, "600000.101", 10);
    QString security = "600000.101";
    int currentSide = side;
    if (change == "security")
        security = "000001.102";
    else if (change == "side")
        currentSide = 16;
    else if (change == "id")
        seq += 100000;
    QVariantMap data { { KEY_CLIENT_SEQ_ID, QString::number(seq) }, { KEY_FUND_ACCOUNT, "C701" } };
    if (max.isValid())
        data.insert(KEY_MAX_ORDER_QTY, max);
    if (error) {
        // ignoreMessage has to be registered before takeReply logs. It also makes the test fail if
        // the message never comes, so the error rows check the logging too.
        data.insert(KEY_ERROR_CODE, error);
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("maximum quantity query .* failed"));
    }
    const MaxQtyQueryBook::Shown result = book.takeReply(data, currentSide, security, 4);
    QCOMPARE(int(result.target), target);
    QCOMPARE(result.text, shown);
    // The entry goes with its reply, matched or not; another query's reply leaves it.
    QCOMPARE(book.pending().size(), change == "id" ? std::size_t(1) : std::size_t(0));
}

// The class with Q_OBJECT is declared in a source file, so the moc output has to be included below
// it.
QTEST_MAIN(tst_MarginOrderRequests)
#include "tst_marginorderrequests.moc"
