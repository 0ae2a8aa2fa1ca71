// The order engine: the requests it builds, its book of the desk's own orders, the maximum-quantity answers and
// the coalescing of order updates. The engine runs on the test thread here and talks to the real session on a
// loopback trade gateway.

#include "QuickorderFixture.h"

#include <AgwEntrust.h>
#include <QuickorderSignalCenter.h>

#include <QSet>
#include <QSignalSpy>
#include <QtTest>

using namespace qotest;

namespace {

// Keys of a book as "insertTime/kalOrderNo" texts.
QStringList keysOf(const AgwOrderBook &book)
{
    // The book is nested, insert time first and then client order number, so the texts come out in
    // the book's own iteration order. An order at 93000000 with client number KS1 gives
    // "93000000/KS1". Callers compare whole lists, so both the keys and their sequence count.
    QStringList keys;
    for (const auto &byTime : book)
        for (const auto &entry : byTime.second)
            keys << QStringLiteral("%1/%2").arg(byTime.first).arg(QString::fromStdString(entry.first));
    return keys;
}

} // namespace

// One link and gateway serve the whole class, while Qt Test runs init() and cleanup() around each
// data row. A row therefore starts with a new engine and a refilled store, but the gateway still
// holds the messages that earlier rows sent.
class tst_AgwEntrust : public QObject
{
    Q_OBJECT

    TradeLink m_link;
    // Rebuilt for each row, so the books, the row cache and the remembered queries start empty.
    std::unique_ptr<AgwEntrust> m_engine;
    // These three counters hold how many messages of a kind the tests have waited for so far. They
    // match the gateway's running totals and must not be reset in init(). A test that sends a
    // request without waiting for it would make the next test read that older message.
    int m_orders = 0;
    int m_cancels = 0;
    int m_queries = 0;

    AgwEntrust &engine() { return *m_engine; }
    std::optional<vextest::ReceivedMessage> nextOrder()
    {
        // The increment comes first because the position counts from 1: the first call waits for
        // order 1, the second for order 2. The counter moves on even when the wait yields nothing,
        // which is why callers check the optional before reading it.
        return m_link.gateway.waitForMessage(pb::EntrustRequestMsg, ++m_orders);
    }
    std::optional<vextest::ReceivedMessage> nextQuery()
    {
        return m_link.gateway.waitForMessage(pb::MaxOrderQtyQueryRequestMsg, ++m_queries);
    }

private slots:
    void initTestCase()
    {
        // QSignalSpy stores signal arguments as QVariant and finds their type by the name written
        // in the signal. The typedef has to be registered under that name before maxQuantityAnswer
        // can read the id back.
        qRegisterMetaType<int64_t>("int64_t");
        QVERIFY(m_link.start());
    }
    void init()
    {
        // The store is a singleton that outlives the engine, so orders and funds of the previous
        // row would still be there without this. It is refilled before the engine exists, and the
        // account is chosen last.
        VexBusinessData::GetInstance()->ClearAll();
        fillStore();
        m_engine = std::make_unique<AgwEntrust>();
        engine().SlotChangeFundAccountId(QString::fromLatin1(kSpot));
    }
    // Ends the engine before the next row clears the store, and with it the engine's signal
    // connections.
    void cleanup() { m_engine.reset(); }

    void orderRequestFields_data();
    void orderRequestFields();
    void cancelRequestFields_data();
    void cancelRequestFields();
    void cancelAllSparesLockedOrders_data();
    void cancelAllSparesLockedOrders();
    void maxQuantityQuery_data();
    void maxQuantityQuery();
    void maxQuantityAnswer_data();
    void maxQuantityAnswer();
    void linkDropForgetsTheQueries_data();
    void linkDropForgetsTheQueries();
    void statusRule_data();
    void statusRule();
    void foreignOrdersAndAccountsChangeNothing();
    void rowMovesWhenItsInsertTimeChanges();
    void orderTheGatewayNoLongerReportsLeavesBothTables();
    void refreshKeepsOnlyDeskOrders();
    void updatesAreCoalescedPerTick();
    void accountChangeEmptiesEverything();
    void fundFigures();
};

void tst_AgwEntrust::orderRequestFields_data()
{
    QTest::addColumn<int>("market");
    QTest::addColumn<int>("side");
    QTest::addColumn<QString>("code");
    // An expected value, not an input: SlotSingleEntrustReq gets no business type, so the engine
    // has to derive it. In these rows sides 1 and 2 give 1, side 4 gives 2, and sides 13, 14 and
    // 15 give 99.
    QTest::addColumn<int>("businessType");
    QTest::addColumn<QString>("stockAcc");

    QTest::newRow("buy Shanghai") << 101 << 1 << "600000" << 1 << "A123";
    QTest::newRow("sell Shenzhen") << 102 << 2 << "000001" << 1 << "0099";
    QTest::newRow("reverse repo") << 101 << 4 << "204001" << 2 << "A123";
    QTest::newRow("margin buy") << 101 << 14 << "600000" << 99 << "A123";
    QTest::newRow("short sell") << 101 << 13 << "600000" << 99 << "A123";
    QTest::newRow("repay by selling") << 101 << 15 << "600000" << 99 << "A123";
    QTest::newRow("credit account without stock account") << 101 << 14 << "600000" << 99 << "";
}

void tst_AgwEntrust::orderRequestFields()
{
    QFETCH(int, market);
    QFETCH(int, side);
    QFETCH(QString, code);
    QFETCH(int, businessType);
    QFETCH(QString, stockAcc);

    // An empty stock account doubles as the row's switch to the credit account. The expected
    // branch then becomes 9 instead of 8 and the asset property 7 instead of 0.
    const bool credit = stockAcc.isEmpty();
    const std::string account = credit ? kCredit : kSpot;
    engine().SlotChangeFundAccountId(QString::fromStdString(account));
    engine().SlotSingleEntrustReq(market, side, code, QStringLiteral("10.25"), QStringLiteral("300"));
    const auto received = nextOrder();
    QVERIFY(received);
    // The checks read the message as the gateway received it, so they cover the session's sending
    // as well as the fields the engine set.
    const pb::EntrustRequest &r = received->envelope.entrustrequest();
    const pb::CommonRequestParams &p = r.requestparams();
    QCOMPARE(int(r.marketcode()), market);
    QCOMPARE(QString::fromStdString(r.securitycode()), code);
    QCOMPARE(r.entrustprice(), 10.25);
    QCOMPARE(r.entrustquantity(), 300.0);
    QCOMPARE(int(r.ordertype()), 2);
    QCOMPARE(int(r.side()), side);
    QCOMPARE(int(r.businesstype()), businessType);
    QCOMPARE(r.timeinforce(), std::string("0"));
    QCOMPARE(int(r.ordersource()), 14);
    QVERIFY(isDecimal(r.kalorderno()));
    QCOMPARE(r.minqty(), 0.0);
    QCOMPARE(r.maxpricelevels(), 0);
    QCOMPARE(p.branchcode(), std::string(credit ? "9" : "8"));
    QCOMPARE(p.custid(), account);
    QCOMPARE(p.fundaccount(), account);
    QCOMPARE(p.tradername(), std::string("trader1"));
    QCOMPARE(QString::fromStdString(p.stockacc()), stockAcc);
    QCOMPARE(p.assetprop(), std::string(credit ? "7" : "0"));
    QVERIFY(p.clientfeaturecode().empty());
    // Filled by the session, and never the same as the order's own number.
    QVERIFY(isDecimal(p.clientseqid()));
    QVERIFY(p.clientseqid() != r.kalorderno());
}

void tst_AgwEntrust::cancelRequestFields_data()
{
    QTest::addColumn<QByteArray>("account");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<int>("market");
    QTest::addColumn<int>("side");
    QTest::addColumn<QString>("assetProp");

    QTest::newRow("stored spot order") << QByteArray(kSpot) << true << 102 << 2 << "0";
    QTest::newRow("unknown order goes out with zeros") << QByteArray(kSpot) << false << 0 << 0 << "0";
    QTest::newRow("stored credit order") << QByteArray(kCredit) << true << 102 << 2 << "7";
}

void tst_AgwEntrust::cancelRequestFields()
{
    QFETCH(QByteArray, account);
    QFETCH(bool, stored);
    QFETCH(int, market);
    QFETCH(int, side);
    QFETCH(QString, assetProp);

    // Static, so the count carries over from row to row and the numbers run C1, C2, C3. A cancel
    // request belonging to another row cannot pass for this one.
    static int rows = 0;
    const QByteArray entrustNo = "C" + QByteArray::number(++rows);
    if (stored) {
        OrderSpec spec;
        spec.account = account;
        spec.entrustNo = entrustNo;
        spec.market = 102;
        spec.side = 2;
        spec.code = "000001";
        // The order is only stored and never pushed, so the engine's book does not hold it. The
        // market and side expected below can therefore only come from a lookup in the store.
        storeOrder(spec);
    }
    engine().SlotChangeFundAccountId(QString::fromLatin1(account));
    // The stock account follows the market the panel names, not the order's.
    engine().SlotCancelOrder(101, QString::fromLatin1(entrustNo));
    const auto received = m_link.gateway.waitForMessage(pb::SingleCancellationRequestMsg, ++m_cancels);
    QVERIFY(received);
    const pb::SingleCancellationRequest &r = received->envelope.singlecancellationrequest();
    const pb::CommonRequestParams &p = r.requestparams();
    // The call names market 101, but the stored order lies on 102 and that is what must go out.
    // For an unknown order the field is 0, not the 101 from the call.
    QCOMPARE(int(r.marketcode()), market);
    QCOMPARE(int(r.side()), side);
    QCOMPARE(int(r.businesstype()), stored ? 1 : 0);
    QCOMPARE(QByteArray::fromStdString(r.origentrustno()), entrustNo);
    QVERIFY(isDecimal(r.kalorderno()));
    QVERIFY(r.remark().empty());
    QCOMPARE(QByteArray::fromStdString(p.custid()), account);
    QCOMPARE(QByteArray::fromStdString(p.fundaccount()), account);
    QCOMPARE(QString::fromStdString(p.assetprop()), assetProp);
    // Cancels and new orders fill the common parameters differently: a cancel carries the client
    // feature code and leaves the branch empty, while orderRequestFields expects the reverse.
    QCOMPARE(QString::fromStdString(p.clientfeaturecode()), VexBizLogic::GetInstance()->getClientFeatureCode());
    QVERIFY(isDecimal(p.clientseqid()));
    QVERIFY(p.clientseqid() != r.kalorderno());
    QCOMPARE(p.stockacc(), std::string(account == kSpot ? "A123" : ""));
    QVERIFY(p.branchcode().empty());
}

void tst_AgwEntrust::cancelAllSparesLockedOrders_data()
{
    QTest::addColumn<int>("cancelLock");
    QTest::addColumn<QStringList>("locked");
    QTest::addColumn<QStringList>("cancelled");

    QTest::newRow("locked order spared") << 0 << QStringList { "L2" } << QStringList { "L1", "L3" };
    QTest::newRow("nothing locked") << 0 << QStringList() << QStringList { "L1", "L2", "L3" };
    // With cancelLock set to 1 the locked set no longer matters, so L2 is cancelled although it is
    // in the set.
    QTest::newRow("cancel lock cancels the locked too")
        << 1 << QStringList { "L2" } << QStringList { "L1", "L2", "L3" };
}

void tst_AgwEntrust::cancelAllSparesLockedOrders()
{
    QFETCH(int, cancelLock);
    QFETCH(QStringList, locked);
    QFETCH(QStringList, cancelled);

    // Three open orders and a finished one, which is never cancelled.
    for (int i = 1; i <= 4; ++i) {
        OrderSpec spec;
        spec.entrustNo = "L" + QByteArray::number(i);
        // Distinct insert times, 93000001 to 93000004, fix the place of each order in the book.
        // The exact sequence of cancels can then be compared.
        spec.insertTime = 93000000 + i;
        spec.status = i == 4 ? 8 : 2;
        spec.cumQty = i == 4 ? 1000 : 0;
        storeOrder(spec);
        // The push is what brings the stored order into the engine's book, from which the
        // cancel-all below takes its orders.
        engine().SlotTradePush(push(kSpot, spec.entrustNo));
    }
    const QSet<QString> lockSet(locked.begin(), locked.end());
    engine().SlotCancelAllOrder(QVariant::fromValue(lockSet), cancelLock);

    QStringList sent;
    for (int i = 0; i < cancelled.size(); ++i) {
        // Each expected cancel moves the class-wide counter on by one. In a full run
        // cancelRequestFields has already used 3, so the first row here ends at 5, the second at 8
        // and the third at 11.
        const auto received = m_link.gateway.waitForMessage(pb::SingleCancellationRequestMsg, ++m_cancels);
        QVERIFY(received);
        sent << QString::fromStdString(received->envelope.singlecancellationrequest().origentrustno());
    }
    QCOMPARE(sent, cancelled); // in book order: insert time, then client order number
    // Nothing more: a marker order sent now is the next envelope after the cancels.
    engine().SlotSingleEntrustReq(101, 1, QStringLiteral("600000"), QStringLiteral("1"), QStringLiteral("1"));
    QVERIFY(nextOrder());
    // The marker travels on the same link after the cancels, so once it has arrived a surplus
    // cancel would have been counted too. Checking the total without the marker could pass simply
    // because a message was still on its way.
    QCOMPARE(m_link.gateway.receivedCount(pb::SingleCancellationRequestMsg), m_cancels);
    // The rows stay until the replies and pushes move them.
    QCOMPARE(keysOf(engine().unfinishedOrders).size(), 3);
}

void tst_AgwEntrust::maxQuantityQuery_data()
{
    QTest::addColumn<int>("market");
    QTest::addColumn<int>("side");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("businessType");
    QTest::addColumn<int>("sentSide");
    QTest::addColumn<int>("sentBusinessType");
    QTest::addColumn<double>("sentPrice");

    // Selling a reverse repo code is rewritten before sending: side 2 becomes 4, business type 1
    // becomes 2, and the typed price 3.5 gives way to 1000 here and to 100 in the Shenzhen row.
    QTest::newRow("reverse repo sell Shanghai") << 101 << 2 << "204001" << 1 << 4 << 2 << 1000.0;
    QTest::newRow("reverse repo sell Shenzhen") << 102 << 2 << "131810" << 1 << 4 << 2 << 100.0;
    // The rewriting needs both the repo code and the sell side. The same code with side 1 goes out
    // as it was asked.
    QTest::newRow("reverse repo code bought") << 101 << 1 << "204001" << 1 << 1 << 1 << 3.5;
    QTest::newRow("stock sell") << 101 << 2 << "600000" << 1 << 2 << 1 << 3.5;
    QTest::newRow("margin buy") << 101 << 14 << "600000" << 99 << 14 << 99 << 3.5;
    // A code that is not recognised as a repo is no reason to hold the query back: it is sent with
    // side, business type and price unchanged.
    QTest::newRow("unknown security") << 101 << 2 << "999999" << 1 << 2 << 1 << 3.5;
}

void tst_AgwEntrust::maxQuantityQuery()
{
    QFETCH(int, market);
    QFETCH(int, side);
    QFETCH(QString, code);
    QFETCH(int, businessType);
    QFETCH(int, sentSide);
    QFETCH(int, sentBusinessType);
    QFETCH(double, sentPrice);

    engine().SlotReqMaxEntrust(market, side, code, QStringLiteral("3.5"), businessType);
    const auto received = nextQuery();
    QVERIFY(received);
    const pb::MaxOrderQtyQueryRequest &r = received->envelope.maxorderqtyqueryreq();
    QCOMPARE(int(r.side()), sentSide);
    QCOMPARE(int(r.businesstype()), sentBusinessType);
    QCOMPARE(r.price(), sentPrice);
    QCOMPARE(int(r.marketcode()), market);
    QCOMPARE(int(r.ordertype()), 2);
    QCOMPARE(QString::fromStdString(r.securitycode()), code);
    // The customer id belongs in the common parameters only; the message's own field of that name
    // stays empty.
    QVERIFY(r.custid().empty());
    QCOMPARE(r.requestparams().custid(), std::string(kSpot));
    QCOMPARE(r.requestparams().assetprop(), std::string("0"));

    // Remembered under the id that went out, with the side actually sent.
    const uint64_t id = QString::fromStdString(r.requestparams().clientseqid()).toULongLong();
    // Locked only after the last slot call of the test. A std::mutex cannot be taken twice by one
    // thread, so calling a slot that locks it from inside this scope would hang the test. The same
    // order is kept in the other tests.
    std::lock_guard<std::mutex> lock(agwOrderMutex);
    QCOMPARE(int(engine().maxQtyRequests.size()), 1);
    QVERIFY(engine().maxQtyRequests.count(id));
    const MaxQtyRequest &entry = engine().maxQtyRequests.at(id);
    QCOMPARE(entry.side, sentSide);
    QCOMPARE(QString::fromStdString(entry.securityCode), code);
    QCOMPARE(entry.marketCode, market);
    // The quantity is 0 until an answer arrives, so 0 alone does not tell an open query from an
    // answer of 0.
    QCOMPARE(entry.quantity, int64_t(0));
}

void tst_AgwEntrust::maxQuantityAnswer_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<QString>("account");
    QTest::addColumn<bool>("knownId");
    QTest::addColumn<QVariant>("maximum");
    QTest::addColumn<qlonglong>("expected"); // -1: dropped

    // The maximum of 900 differs from the theoretical quantity of 700 sent with it, so the stored
    // number shows which of the two fields was used.
    const QVariant max(900.0);
    QTest::newRow("plain buy takes the theoretical quantity") << 1 << kSpot << true << max << 700LL;
    QTest::newRow("margin buy takes the maximum") << 14 << kSpot << true << max << 900LL;
    QTest::newRow("repay by selling takes the maximum") << 15 << kSpot << true << max << 900LL;
    QTest::newRow("another account is dropped") << 1 << "F999" << true << max << -1LL;
    QTest::newRow("unknown id is dropped") << 1 << kSpot << false << max << -1LL;
    // 1e300 does not fit into an int64_t, and converting such a double is undefined in C++. The
    // value has to be bounded before the conversion.
    QTest::newRow("huge answer is bounded") << 14 << kSpot << true << QVariant(1e300) << 99999999999999LL;
    // NaN compares false with every number, so range checks written as "too small" or "too large"
    // let it through. It has to be caught separately.
    QTest::newRow("not a number is 0") << 14 << kSpot << true << QVariant(qQNaN()) << 0LL;
    QTest::newRow("negative is 0") << 14 << kSpot << true << QVariant(-5.0) << 0LL;
    QTest::newRow("text is 0") << 14 << kSpot << true << QVariant(QStringLiteral("many")) << 0LL;
}

void tst_AgwEntrust::maxQuantityAnswer()
{
    QFETCH(int, side);
    QFETCH(QString, account);
    QFETCH(bool, knownId);
    QFETCH(QVariant, maximum);
    QFETCH(qlonglong, expected);

    engine().SlotReqMaxEntrust(101, side, QStringLiteral("600000"), QStringLiteral("10"), 1);
    const auto received = nextQuery();
    QVERIFY(received);
    // The answer must carry the id the session gave the query, as that is the key it is remembered
    // under. Adding 1000 gives an unknown id, since this new engine has sent just one query.
    uint64_t id
        = QString::fromStdString(received->envelope.maxorderqtyqueryreq().requestparams().clientseqid()).toULongLong();
    if (!knownId)
        id += 1000;
    QSignalSpy answered(&engine(), &AgwEntrust::sig_maxOrderUpdate);
    engine().SlotMaxOrderUpdated({ { KEY_FUND_ACCOUNT, account }, { KEY_CLIENT_SEQ_ID, QString::number(id) },
        { KEY_MAX_ORDER_QTY, maximum }, { KEY_THEORETICAL_ORDER_QTY, 700.0 } });
    std::lock_guard<std::mutex> lock(agwOrderMutex);
    // A dropped answer must leave no trace: no signal, and the remembered query still at 0.
    if (expected < 0) {
        QCOMPARE(answered.count(), 0);
        for (const auto &entry : engine().maxQtyRequests)
            QCOMPARE(entry.second.quantity, int64_t(0));
        return;
    }
    QCOMPARE(answered.count(), 1);
    // The signal names the query by its id, and the quantity is then read from maxQtyRequests
    // under that id.
    QCOMPARE(answered.at(0).at(0).value<int64_t>(), int64_t(id));
    QCOMPARE(engine().maxQtyRequests.at(id).quantity, int64_t(expected));
}

void tst_AgwEntrust::linkDropForgetsTheQueries_data()
{
    QTest::addColumn<bool>("connected");
    QTest::addColumn<int>("kept");
    QTest::newRow("the link dropped: no answer can come") << false << 0;
    QTest::newRow("the link came up") << true << 1;
}

void tst_AgwEntrust::linkDropForgetsTheQueries()
{
    QFETCH(bool, connected);
    QFETCH(int, kept);
    engine().SlotReqMaxEntrust(101, 1, QStringLiteral("600000"), QStringLiteral("10"), 1);
    QVERIFY(nextQuery());
    // Sent through the signal center instead of calling a slot, so the engine's own connection is
    // tested too. The check follows without running the event loop and relies on direct delivery
    // within the thread.
    emit QuickorderSignalCenter::GetInstance()->sig_tradeLinkStatus(
        { { KEY_CONNECTED, connected }, { KEY_MSG_TYPE, EVT_TRADE_CONNECTION_STATUS } });
    std::lock_guard<std::mutex> lock(agwOrderMutex);
    QCOMPARE(int(engine().maxQtyRequests.size()), kept);
}

void tst_AgwEntrust::statusRule_data()
{
    // Each step stores the order with that status and filled quantity and pushes it.
    QTest::addColumn<QString>("steps"); // "status:cumQty,..."
    QTest::addColumn<bool>("open"); // in unfinishedOrders at the end
    QTest::addColumn<bool>("finished"); // in finishedOrders at the end
    QTest::addColumn<int>("cancelQuantity");

    QTest::newRow("new") << "2:0" << true << false << 0;
    QTest::newRow("not yet reported") << "0:0" << true << false << 0;
    // The two books are not exclusive. A partly filled order still has an open rest and already
    // has a result, so it stands in both, and so does one that is pending cancel.
    QTest::newRow("partly filled") << "2:0,7:300" << true << true << 0;
    QTest::newRow("pending cancel") << "4:0" << true << true << 0;
    QTest::newRow("filled leaves nothing to cancel") << "2:0,7:300,8:1000" << false << true << 0;
    // The cancelled quantity is the order's 1000 less what was filled: 1000 - 300 = 700 here, and
    // 1000 - 400 = 600 in the next row.
    QTest::newRow("cancelled keeps the unfilled rest") << "2:0,7:300,18:300" << false << true << 700;
    QTest::newRow("part filled part cancelled") << "2:0,17:400" << false << true << 600;
    // A rejected order counts no cancelled quantity although all of it is unfilled, so the
    // subtraction applies to cancelled statuses only. The expired row expects the same.
    QTest::newRow("rejected") << "2:0,14:0" << false << true << 0;
    QTest::newRow("expired") << "9:0" << false << true << 0;
    QTest::newRow("undefined status 5 is neither") << "5:0" << false << false << 0;
    QTest::newRow("unknown status 30 is neither") << "30:0" << false << false << 0;
}

void tst_AgwEntrust::statusRule()
{
    QFETCH(QString, steps);
    QFETCH(bool, open);
    QFETCH(bool, finished);
    QFETCH(int, cancelQuantity);

    static int rows = 0;
    const QByteArray entrustNo = "S" + QByteArray::number(++rows);
    // "2:0,7:300" becomes two pushes of one order, first status 2 with nothing filled, then status
    // 7 with 300. The outcome depends on the whole path, since a later status has to clear what an
    // earlier one put into a book.
    for (const QString &step : steps.split(QLatin1Char(','))) {
        OrderSpec spec;
        spec.entrustNo = entrustNo;
        spec.status = step.section(QLatin1Char(':'), 0, 0).toInt();
        spec.cumQty = step.section(QLatin1Char(':'), 1, 1).toDouble();
        storeOrder(spec);
        engine().SlotTradePush(push(kSpot, entrustNo));
    }
    const QString key = QStringLiteral("93000000/K") + QString::fromLatin1(entrustNo);
    std::lock_guard<std::mutex> lock(agwOrderMutex);
    QCOMPARE(keysOf(engine().unfinishedOrders).contains(key), open);
    QCOMPARE(keysOf(engine().finishedOrders).contains(key), finished);
    // The size is checked besides the key, so a second row for the same order under another key
    // would be noticed.
    QCOMPARE(keysOf(engine().unfinishedOrders).size(), open ? 1 : 0);
    if (finished) {
        const AgwOrderRow &row = engine().finishedOrders.at(93000000).at("K" + entrustNo.toStdString());
        QCOMPARE(row.cancelQuantity, int64_t(cancelQuantity));
        QCOMPARE(row.entrustNo, QString::fromLatin1(entrustNo));
        QCOMPARE(row.securityName, QStringLiteral("浦发银行"));
        QCOMPARE(row.marketText, QStringLiteral("上海"));
        QCOMPARE(row.sideText, QStringLiteral("买入"));
    }
}

void tst_AgwEntrust::foreignOrdersAndAccountsChangeNothing()
{
    QSignalSpy updates(&engine(), &AgwEntrust::sig_orderUpdate);
    OrderSpec other;
    other.entrustNo = "X1";
    // Source 14 is what the engine sends in its own orders, and the book takes only orders that
    // carry it.
    other.source = 0; // another desk's order
    storeOrder(other);
    engine().SlotTradePush(push(kSpot, "X1"));
    OrderSpec mine;
    mine.entrustNo = "X2";
    storeOrder(mine);
    engine().SlotTradePush(push("F999", "X2")); // another account's push
    engine().SlotTradePush(push(kSpot, "")); // no entrust number
    engine().SlotTradePush(push(kSpot, "X9")); // not stored
    // The tick is run by hand to show that none of the four ignored pushes left an update waiting.
    engine().SlotOrderTimerTimeout();
    QCOMPARE(updates.count(), 0);
    std::lock_guard<std::mutex> lock(agwOrderMutex);
    QVERIFY(engine().unfinishedOrders.empty());
    QVERIFY(engine().finishedOrders.empty());
}

void tst_AgwEntrust::rowMovesWhenItsInsertTimeChanges()
{
    OrderSpec spec;
    spec.entrustNo = "M1";
    spec.insertTime = 93000000;
    storeOrder(spec);
    engine().SlotTradePush(push(kSpot, "M1"));

    // The store is filled anew (a new session) and the same order comes back filled, with another insert time.
    VexBusinessData::GetInstance()->ClearAll();
    fillStore();
    spec.insertTime = 93000500;
    spec.status = 8;
    spec.cumQty = 1000;
    storeOrder(spec);
    // The order's key changes from 93000000/KM1 to 93000500/KM1. Writing the row under its new key
    // alone would leave the old one among the unfinished orders, so the engine has to take it out
    // of its former place.
    engine().SlotTradePush(push(kSpot, "M1"));
    {
        std::lock_guard<std::mutex> lock(agwOrderMutex);
        QCOMPARE(keysOf(engine().unfinishedOrders), QStringList());
        QCOMPARE(keysOf(engine().finishedOrders), QStringList { "93000500/KM1" });
    }
    // So a cancel-all never asks for it again.
    engine().SlotCancelAllOrder(QVariant(), 1);
    engine().SlotSingleEntrustReq(101, 1, QStringLiteral("600000"), QStringLiteral("1"), QStringLiteral("1"));
    QVERIFY(nextOrder());
    QCOMPARE(m_link.gateway.receivedCount(pb::SingleCancellationRequestMsg), m_cancels);
}

// The removal event of an order the store dropped takes the row out wherever it stood, and a cancel-all then
// leaves it alone.
void tst_AgwEntrust::orderTheGatewayNoLongerReportsLeavesBothTables()
{
    OrderSpec open;
    open.entrustNo = "G1";
    storeOrder(open);
    OrderSpec done;
    done.entrustNo = "G2";
    done.status = 8;
    done.insertTime = 93000100;
    storeOrder(done);
    engine().SlotTradePush(push(kSpot, "G1"));
    engine().SlotTradePush(push(kSpot, "G2"));
    // Uses up the update left pending by the two pushes, so the spy created next counts only what
    // the removals cause.
    engine().SlotOrderTimerTimeout();
    QSignalSpy updates(&engine(), &AgwEntrust::sig_orderUpdate);
    // G9 was never stored or pushed; its removal must pass without effect.
    for (const char *entrustNo : { "G1", "G2", "G9" }) {
        // The store drops the order before the event is delivered, so the engine cannot look it up
        // any more. It has to find the row from the account and entrust number in the push and the
        // removed flag.
        VexBusinessData::GetInstance()->RemoveKalOrder(QString::fromLatin1(kSpot), QString::fromLatin1(entrustNo));
        QVariantMap removal = push(kSpot, entrustNo);
        removal.insert(KEY_REMOVED, true);
        engine().SlotTradePush(removal);
    }
    engine().SlotOrderTimerTimeout();
    QCOMPARE(updates.count(), 1);
    {
        std::lock_guard<std::mutex> lock(agwOrderMutex);
        QVERIFY(engine().unfinishedOrders.empty());
        QVERIFY(engine().finishedOrders.empty());
        QVERIFY(engine().orderRowCache.empty());
    }
    engine().SlotCancelAllOrder(QVariant(), 1);
    engine().SlotSingleEntrustReq(101, 1, QStringLiteral("600000"), QStringLiteral("1"), QStringLiteral("1"));
    QVERIFY(nextOrder());
    QCOMPARE(m_link.gateway.receivedCount(pb::SingleCancellationRequestMsg), m_cancels);
}

void tst_AgwEntrust::refreshKeepsOnlyDeskOrders()
{
    const QList<QPair<QByteArray, int>> orders { { "R1", 14 }, { "R2", 0 }, { "R3", 14 } };
    for (const auto &o : orders) {
        OrderSpec spec;
        spec.entrustNo = o.first;
        spec.source = o.second;
        spec.status = o.first == "R3" ? 8 : 2;
        spec.cumQty = o.first == "R3" ? 1000 : 0;
        // No pushes here: SlotQueryAllOrder has to build both books from the store by itself,
        // leaving out R2 because of its source, and report once for the whole rebuild.
        storeOrder(spec);
    }
    QSignalSpy rebuilt(&engine(), &AgwEntrust::sig_allOrderUpdate);
    engine().SlotQueryAllOrder();
    QCOMPARE(rebuilt.count(), 1);
    std::lock_guard<std::mutex> lock(agwOrderMutex);
    QCOMPARE(keysOf(engine().unfinishedOrders), QStringList { "93000000/KR1" });
    QCOMPARE(keysOf(engine().finishedOrders), QStringList { "93000000/KR3" });
    QCOMPARE(int(engine().orderRowCache.size()), 2);
}

void tst_AgwEntrust::updatesAreCoalescedPerTick()
{
    QSignalSpy updates(&engine(), &AgwEntrust::sig_orderUpdate);
    for (const QByteArray entrustNo : { "T1", "T2" }) {
        OrderSpec spec;
        spec.entrustNo = entrustNo;
        storeOrder(spec);
        engine().SlotTradePush(push(kSpot, entrustNo));
    }
    // The timer's tick, driven by hand: two pushes, one update; a quiet tick, none.
    engine().SlotOrderTimerTimeout();
    QCOMPARE(updates.count(), 1);
    engine().SlotOrderTimerTimeout();
    QCOMPARE(updates.count(), 1);

    // The same with the engine's own timer at a short period.
    engine().setOrderTimerInterval(20);
    // The period is set before the timer is requested. Both pushes below happen before control
    // returns to the event loop, so they fall into one tick.
    engine().SlotNewTimer();
    engine().SlotNewTimer(); // a second request keeps the one timer
    engine().SlotTradePush(push(kSpot, "T1"));
    engine().SlotTradePush(push(kSpot, "T2"));
    // Waits by running the event loop, without which the timer could not fire.
    QTRY_COMPARE(updates.count(), 2);
    // 60 ms spans about three periods of 20 ms, enough for quiet ticks to show that they send
    // nothing.
    QTest::qWait(60);
    QCOMPARE(updates.count(), 2);
}

void tst_AgwEntrust::accountChangeEmptiesEverything()
{
    OrderSpec spec;
    spec.entrustNo = "A1";
    storeOrder(spec);
    engine().SlotTradePush(push(kSpot, "A1"));
    // Gives the engine a remembered query besides the order row, so the check on maxQtyRequests
    // below has something to find if the account change does not clear it.
    engine().SlotReqMaxEntrust(101, 1, QStringLiteral("600000"), QStringLiteral("10"), 1);
    QVERIFY(nextQuery());

    QSignalSpy changed(&engine(), &AgwEntrust::sig_accountChanged);
    engine().SlotChangeFundAccountId(QString::fromLatin1(kCredit));
    QCOMPARE(changed.count(), 1);
    QVERIFY(engine().isCreditAccount());
    std::lock_guard<std::mutex> lock(agwOrderMutex);
    QVERIFY(engine().unfinishedOrders.empty());
    QVERIFY(engine().finishedOrders.empty());
    QVERIFY(engine().orderRowCache.empty());
    QVERIFY(engine().maxQtyRequests.empty());
}

void tst_AgwEntrust::fundFigures()
{
    QSignalSpy spot(&engine(), &AgwEntrust::sig_fundUpdate);
    QSignalSpy credit(&engine(), &AgwEntrust::sig_creditFundUpdate);
    engine().SlotFundUpdate(); // nothing stored yet
    VexKalFund fund {};
    setText(fund.fundAccount, kSpot);
    fund.shAvailable = 1234.5;
    fund.szAvailable = 678.25;
    VexBusinessData::GetInstance()->AddKalFund(fund);
    engine().SlotFundPush({ { KEY_FUND_ACCOUNT, QStringLiteral("F999") } }); // another account: nothing
    engine().SlotFundPush({ { KEY_FUND_ACCOUNT, QString::fromLatin1(kSpot) } });
    // Two signals from three calls: the direct request, which reports zeros while nothing is
    // stored, and the push for the current account.
    QCOMPARE(spot.count(), 2);
    QCOMPARE(spot.at(0), (QVariantList { 0.0, 0.0 }));
    QCOMPARE(spot.at(1), (QVariantList { 1234.5, 678.25 }));

    engine().SlotChangeFundAccountId(QString::fromLatin1(kCredit));
    // After the account change the same slot reports through the credit signal, with three figures
    // instead of two, and again starts from zeros until a balance is stored.
    engine().SlotFundUpdate();
    TSCreditBalanceInfoField balance {};
    setText(balance.fundAccount, kCredit);
    balance.Available = 10;
    balance.CreditAvailable = 20;
    balance.CreditStockFrozen = 30;
    VexBusinessData::GetInstance()->AddKalCreditFund(balance);
    engine().SlotFundUpdate();
    QCOMPARE(credit.count(), 2);
    QCOMPARE(credit.at(0), (QVariantList { 0.0, 0.0, 0.0 }));
    QCOMPARE(credit.at(1), (QVariantList { 10.0, 20.0, 30.0 }));
}

// The class with Q_OBJECT is defined in this .cpp and not in a header, so its generated moc code
// has to be included after it for the test to link.
QTEST_MAIN(tst_AgwEntrust)
#include "tst_agwentrust.moc"
