/*
 * Drives the trading session against a loopback gateway and checks what a bus subscriber receives
 * and what the store keeps. A test sends requests through the session singleton, lets the gateway
 * answer with replies or pushes built from an Order, and mostly ends with settledPosts(), whose
 * marker push proves that everything sent earlier has been handled. render() turns a publication
 * into a line, so that a row can state a whole sequence. Session, store and recorder live through
 * the whole run: init() drains and clears the recorder between rows, while stored orders stay and
 * are kept apart by their entrust numbers.
 */
#include "SessionFixture.h"

#include <QtTest>

// The order road against the loopback trade gateway: an order goes out through the session, then the gateway
// answers with replies and pushes in the order a row gives; the test checks what the bus subscriber received
// and what the store holds.
namespace {

// Spot and credit accounts are registered with the asset properties "0" and "7". The session
// completes a request with that property, and it decides which family of bus messages an order is
// announced in.
const char kSpot[] = "100200300400";
const char kCredit[] = "988000000001";
// A spot account whose counter takes new-issue subscriptions.
const char kIpo[] = "100200300455";

// One order under both its names: the gateway knows it by entrustNo, the session's pending request
// by seqId. The builders below copy the texts as they stand, so a test can pad a field to play a
// gateway that pads.
struct Order
{
    // Goes into the customer id as well as the fund account of a reply. It may carry padding,
    // which stored() trims before it looks the order up.
    QString account;
    QString kind; // "0" or "7"
    QString entrustNo;
    // Left empty for an order no request of this session asked for, so that its push has no
    // pending id to match and is announced as an order event alone.
    QString seqId;
};

// seqId is passed apart from the order because a cancel reply carries the cancel's own id while
// the rest of its header describes the order. The params stay owned by the message they came from;
// they are returned so that the caller can add an error to the same header.
pb::CommonResponseParams *header(pb::CommonResponseParams *params, const Order &order, const std::string &seqId)
{
    params->set_clientseqid(seqId);
    params->set_custid(order.account.toStdString());
    params->set_fundaccount(order.account.toStdString());
    params->set_stockacc("A100000001");
    params->set_assetprop(order.kind.toStdString());
    return params;
}

// With headerError 0 the error fields stay unset and the reply reads as accepted; any other value
// adds the code and a reason. Status and error are independent, so a refusal passes both, as in
// entrustReply(order, 14, 30005). Quantity, price and security match what the order tests send;
// the client order number is K1 unless the caller overwrites it.
vextest::KalMessage entrustReply(const Order &order, int status, int headerError)
{
    vextest::KalMessage reply;
    reply.set_messagetype(pb::EntrustResponseMsg);
    pb::EntrustResponse *body = reply.mutable_entrustresponse();
    pb::CommonResponseParams *params = header(body->mutable_responseparams(), order, order.seqId.toStdString());
    if (headerError != 0) {
        params->set_errorcode(headerError);
        params->set_errormessage("资金不足");
    }
    body->set_entrustno(order.entrustNo.toStdString());
    body->set_ordstatus(static_cast<pb::OrderStatus>(status));
    body->set_marketcode(pb::XSHG);
    body->set_securitycode("600000");
    body->set_entrustquantity(1000);
    body->set_entrustprice(10);
    body->set_kalorderno("K1");
    return reply;
}

// The left quantity is derived from an order size of 1000, so cumQty 400 gives 600 left. A test
// that uses another order size has to change both figures here.
pb::EntrustEntity entrustPush(const Order &order, int status, double cumQty)
{
    pb::EntrustEntity push;
    // A push names its account through this one field, so padding put into order.account reaches
    // the session here.
    push.set_custid(order.account.toStdString());
    push.set_entrustno(order.entrustNo.toStdString());
    push.set_clientseqid(order.seqId.toStdString());
    push.set_ordstatus(static_cast<pb::OrderStatus>(status));
    push.set_cumqty(cumQty);
    push.set_leftqty(1000 - cumQty);
    push.set_entrustquantity(1000);
    push.set_entrustprice(10);
    push.set_marketcode(pb::XSHG);
    push.set_securitycode("600000");
    push.set_stockacc("A100000001");
    push.set_kalorderno("K1");
    return push;
}

// Takes account and entrust number as texts instead of an Order, so that a fill may be padded when
// its order is not, or may name an order the store does not hold. The amount follows from the
// fixed price of 10: a quantity of 300 gives 3000.
pb::ExecutionEntity execution(const QString &account, const QString &entrustNo, const QString &dealNo, double qty)
{
    pb::ExecutionEntity deal;
    deal.set_custid(account.toStdString());
    deal.set_entrustno(entrustNo.toStdString());
    deal.set_dealno(dealNo.toStdString());
    deal.set_dealquantity(qty);
    deal.set_dealprice(10);
    deal.set_dealamount(qty * 10);
    deal.set_kalorderno("K1");
    return deal;
}

// One line per publication, so that a row can state the whole sequence.
QString render(const BusPost &post)
{
    const QVariantMap &d = post.data;
    const QString status = QString::number(d.value(KEY_ORDER_STATUS).toInt());
    if (post.type == MSG_OMS_ENTRUST_REPLY || post.type == MSG_CREDIT_ENTRUST_REPLY) {
        // push=1 marks an announcement that a push brought before the gateway's reply, push=0 one
        // that the reply brought. This is how a row tells which of the two was taken as the
        // answer.
        QString line = QStringLiteral("reply push=%1 status=%2 err=%3")
                           .arg(d.value(KEY_FROM_PUSH).toInt())
                           .arg(status)
                           .arg(d.value(KEY_ERROR_CODE).toInt());
        // The reason is added only to a refusal, which then reads err=30005:资金不足, while an
        // accepted order ends in err=0.
        if (d.value(KEY_ERROR_CODE).toInt() != 0)
            line += QLatin1Char(':') + d.value(KEY_ERROR_MESSAGE).toString();
        return line;
    }
    // The status is the order's and not the cancel's: "cancel C3 status=7" tells of a cancel
    // answered while its order was still partly filled.
    if (post.type == MSG_OMS_CANCEL_REPLY || post.type == MSG_CREDIT_CANCEL_REPLY)
        return QStringLiteral("cancel %1 status=%2").arg(d.value(KEY_CLIENT_SEQ_ID).toString(), status);
    if (post.type == EVT_OMS_ENTRUST_UPDATED || post.type == EVT_CREDIT_ENTRUST_UPDATED)
        return QStringLiteral("order status=%1").arg(status);
    // orderRoad() makes an execution number unique by adding the entrust number, as in D1-E4. Only
    // the part before the first dash is kept, so that the rows can say D1; a number without a dash
    // comes through whole.
    if (post.type == EVT_OMS_DEAL_UPDATED || post.type == EVT_CREDIT_DEAL_UPDATED)
        return QStringLiteral("deal %1").arg(d.value(KEY_DEAL_NO).toString().section(QLatin1Char('-'), 0, 0));
    // A type not handled above appears under its own name, so an unexpected publication shows up
    // in the comparison instead of being lost.
    return post.type;
}

// Types outside these four count as not credit, so the tests can compare the result directly with
// the kind of the account in both directions.
bool isCreditType(const QString &type)
{
    return type == MSG_CREDIT_ENTRUST_REPLY || type == MSG_CREDIT_CANCEL_REPLY || type == EVT_CREDIT_ENTRUST_UPDATED
        || type == EVT_CREDIT_DEAL_UPDATED;
}

} // namespace

// Qt Test runs the slots in the order they are declared, and some lean on it: orderRoad() counts
// on being the first to send orders, and refusedOrderLeavesNothingPending() takes up an order the
// link-down rows had refused and brings the link back. A new slot that sends orders or changes the
// link has to be placed with that in mind.
class TestBizLogicOrders : public QObject
{
    Q_OBJECT

    GatewaySession m_net;
    // The first list holds the replies, the second the events. Only listed types can be expected
    // in posts(), so a test that waits for another reply, or checks that one stays away, needs its
    // type added here.
    BusRecorder m_bus { { MSG_OMS_ENTRUST_REPLY, MSG_CREDIT_ENTRUST_REPLY, MSG_OMS_CANCEL_REPLY,
                            MSG_CREDIT_CANCEL_REPLY, MSG_ALGO_TASK_REPLY, MSG_ALGO_OPERATE_REPLY, MSG_TRANSFER_REPLY,
                            MSG_BANK_TRANSFER_REPLY, MSG_BANK_TRANSFER_QUERY_REPLY, MSG_NEW_SHARES_PURCHASE_REPLY,
                            MSG_NEW_SHARES_INFO_REPLY, MSG_NEW_SHARES_QUOTA_REPLY },
        { EVT_OMS_ENTRUST_UPDATED, EVT_CREDIT_ENTRUST_UPDATED, EVT_OMS_DEAL_UPDATED, EVT_CREDIT_DEAL_UPDATED } };
    // Never reset, so every marker of the run has a number of its own (M1, M2 and so on) and one
    // left in the recorder from an earlier call cannot end a later wait.
    int m_sentinels = 0;
    // The link-down rows add LD1 for the spot order and LD2 for the credit order.
    // refusedOrderLeavesNothingPending() reads the first one, and makes an entry itself when it
    // finds the list empty.
    QStringList m_refusedSeqIds; // orders refused while the link was down

    VexBizLogic *session() { return VexBizLogic::GetInstance(); }

    // Everything the gateway sent before has been handled once the session announces a marker order pushed
    // after it: one connection, one dispatcher thread, one bus queue, all in order.
    QList<BusPost> settledPosts()
    {
        const QString marker = QStringLiteral("M%1").arg(++m_sentinels);
        pb::EntrustEntity push;
        // This account is never added to the store. An order of such an account is still
        // announced, as a spot order event, which the recorder listens for; the marker also has no
        // client sequence id, so it cannot answer a pending request.
        push.set_custid("sentinel");
        push.set_entrustno(marker.toStdString());
        push.set_ordstatus(pb::NEW);
        m_net.gateway.pushEntrust(push);
        const auto isMarker = [&](const BusPost &post) {
            return post.data.value(KEY_FUND_ACCOUNT).toString() == QLatin1String("sentinel")
                && post.data.value(KEY_ENTRUST_NO).toString() == marker;
        };
        // The wait keeps the event loop running and looks through the recorder again at each turn,
        // up to the fixture's bound. It does not fail the test itself, which leaves the method
        // free to return a value.
        const bool seen = QTest::qWaitFor(
            [&] {
                for (const BusPost &post : m_bus.posts()) {
                    if (isMarker(post))
                        return true;
                }
                return false;
            },
            vextest::waitBound());
        // An empty list would look like a session that posted nothing, so a wait that runs out
        // returns one post that names the cause and makes the caller's comparison fail.
        if (!seen)
            return { BusPost { QString(), QStringLiteral("marker never arrived"), {}, false } };
        QList<BusPost> posts;
        // Markers of earlier calls are dropped as well, since they are told by account and not by
        // number. The recorder is not cleared here: a second call returns the same posts again
        // unless m_bus.clear() comes between.
        for (const BusPost &post : m_bus.posts()) {
            if (post.data.value(KEY_FUND_ACCOUNT).toString() != QLatin1String("sentinel"))
                posts.append(post);
        }
        return posts;
    }

    // Takes the link down and keeps it down until the gateway takes connections again.
    void takeLinkDown()
    {
        // Each link-down test calls this first, so a link that is already down has to be left as
        // it is.
        if (!session()->GetConnectStatus())
            return;
        // Refusing comes before dropping. The other way round, a client that reconnects quickly
        // could be let in again between the two calls.
        m_net.gateway.refuseConnections(true);
        m_net.gateway.dropConnections();
        // A failed QTRY_VERIFY returns from this helper only, not from the test that called it.
        // Callers therefore ask QTest::currentTestFailed() before they go on.
        QTRY_VERIFY(!session()->GetConnectStatus());
    }

    // The order as the store holds it: under its account without a gateway's padding.
    TSEntrustEntityField stored(const Order &order)
    {
        // Only the record is handed back, not whether the lookup found one. It starts from zeroes
        // so that it holds no leftovers, and callers compare fields such as entrustNo or ordStatus
        // to see that it is the order they mean.
        TSEntrustEntityField record {};
        const QString account = order.account.trimmed();
        if (order.kind == QLatin1String("7"))
            VexBusinessData::GetInstance()->GetKalCreditOrderByOrderID(account, account, order.entrustNo, record);
        else
            VexBusinessData::GetInstance()->GetKalOrderByOrderID(account, account, order.entrustNo, record);
        return record;
    }

    // Sends a spot order of 1,000 600000 under the client order number: the request's id once the gateway has it,
    // else a null text.
    QString sendSpotOrder(const char *orderNo)
    {
        // The gateway's count runs on through the whole run, so the wait is for one more than now:
        // with 8 orders received before, it ends at the ninth.
        const int before = m_net.gateway.receivedCount(pb::EntrustRequestMsg);
        TSSingleEntrustField request {};
        setText(request.requestParams.fundAccount, kSpot);
        setText(request.securityCode, "600000");
        setText(request.kalOrderNo, orderNo);
        request.marketCode = TSMarketCode_XSHG;
        request.entrustQuantity = 1000;
        // The request goes in without an id. The session draws one and writes it into this same
        // record, so it can be read only after the call.
        session()->sendEntrustReq(request);
        // The caller's next step is to answer, which makes sense only once the gateway has the
        // request. The null text is different from an empty one, and callers test for it with
        // isNull().
        if (!m_net.gateway.waitForMessage(pb::EntrustRequestMsg, before + 1))
            return QString();
        return QString::fromLatin1(request.requestParams.clientSeqId);
    }

private slots:
    // The accounts are added before the session starts, so that the store can classify them from
    // the first push on. An account it does not know has its orders treated as spot and its
    // executions dropped, as pushesOutsideTheRoad() shows.
    void initTestCase()
    {
        VexBusinessData::GetInstance()->AddFundAccount(fundAccount(kSpot, "0"));
        VexBusinessData::GetInstance()->AddFundAccount(fundAccount(kCredit, "7"));
        TSFundAccountField ipo = fundAccount(kIpo, "0");
        // Apart from its number this account differs from kSpot by the counter type alone, and the
        // subscription tests need an account that may subscribe.
        ipo.counterType = static_cast<TSCounterTypeEnum>(5);
        VexBusinessData::GetInstance()->AddFundAccount(ipo);
        QVERIFY(m_net.start(session()));
    }

    // Runs before every data row. Posts still on their way from the previous row would otherwise
    // land in this row's list, so they are waited for and then cleared. With the link down no
    // marker could come back, and the wait would just use up its whole bound.
    void init()
    {
        if (session()->GetConnectStatus())
            settledPosts();
        m_bus.clear();
    }

    // A step is a word with its arguments after colons: reply:status, push:status:filled,
    // exec:number:quantity, cancel:id, cancelreply:id, and rejectheader alone. The posts column
    // lists every publication in the form of render(); status and cumQty are what the store holds
    // at the end.
    void orderRoad_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("posts");
        QTest::addColumn<int>("status");
        QTest::addColumn<double>("cumQty");

        // A stored reply posts the order event after its announcement; a push that changes nothing posts none.
        QTest::newRow("reply before push")
            << "0" << QStringList { "reply:2", "push:8:1000" }
            << QStringList { "reply push=0 status=2 err=0", "order status=2", "order status=8" } << 8 << 1000.0;
        // The push is taken as the answer and announced with push=1. The reply that follows finds
        // the request answered and the stored order unchanged, so it adds no line.
        QTest::newRow("push before reply announces once")
            << "0" << QStringList { "push:2:0", "reply:2" }
            << QStringList { "reply push=1 status=2 err=0", "order status=2" } << 2 << 0.0;
        QTest::newRow("credit push before reply")
            << "7" << QStringList { "push:2:0", "reply:2" }
            << QStringList { "reply push=1 status=2 err=0", "order status=2" } << 2 << 0.0;
        // The fill is kept until its order comes. The event carries the pushed status 2, but the
        // stored order has the fill worked in: it ends at status 7 with 300 filled and 700 left.
        QTest::newRow("execution before its order")
            << "0" << QStringList { "exec:D1:300", "push:2:0" }
            << QStringList { "deal D1", "reply push=1 status=2 err=0", "order status=2" } << 7 << 300.0;
        // 300 filled moves the order to status 7, and 700 more fill all 1000 and move it to 8,
        // each time with the order event before the deal. Counting D2 twice would give 1700; its
        // repetition posts nothing and leaves the stored 1000.
        QTest::newRow("partial fills after the reply, repeated execution ignored")
            << "0" << QStringList { "reply:2", "exec:D1:300", "exec:D2:700", "exec:D2:700" }
            << QStringList { "reply push=0 status=2 err=0", "order status=2", "order status=7", "deal D1",
                   "order status=8", "deal D2" }
            << 8 << 1000.0;
        // One push settles both cancels: C1 and C2 are each announced with the new status before
        // the order event. The gateway's own reply to C1 comes later and is announced once more.
        QTest::newRow("cancelled while two cancels are pending")
            << "0" << QStringList { "reply:2", "cancel:C1", "cancel:C2", "push:18:0", "cancelreply:C1" }
            << QStringList { "reply push=0 status=2 err=0", "order status=2", "cancel C1 status=18",
                   "cancel C2 status=18", "order status=18", "cancel C1 status=18" }
            << 18 << 0.0;
        // The cancel reply arrives while 400 of 1000 are filled, so it is told with status 7 and
        // settles C3. The push that follows has no pending cancel left to announce and posts only
        // the order event with status 17.
        QTest::newRow("cancel reply before the push")
            << "7" << QStringList { "reply:2", "exec:D1:400", "cancel:C3", "cancelreply:C3", "push:17:400" }
            << QStringList { "reply push=0 status=2 err=0", "order status=2", "order status=7", "deal D1",
                   "cancel C3 status=7", "order status=17" }
            << 17 << 400.0;
        // The code and text of the reply's header reach the announcement, and the refused order is
        // stored and posts its event like an accepted one.
        QTest::newRow("rejection told only in the header")
            << "0" << QStringList { "rejectheader" }
            << QStringList { "reply push=0 status=14 err=30005:资金不足", "order status=14" } << 14 << 0.0;
    }

    // Sends one order, plays the row's steps and compares the whole list of publications, so that
    // an extra one fails the row just as an absent or misplaced one does.
    void orderRoad()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, posts);
        QFETCH(int, status);
        QFETCH(double, cumQty);

        static int rows = 0;
        Order order;
        order.kind = kind;
        order.account = QString::fromLatin1(kind == QLatin1String("7") ? kCredit : kSpot);
        // The store is not emptied between rows, so each row needs an entrust number no other test
        // uses: E1, E2 and so on here, other prefixes elsewhere.
        order.entrustNo = QStringLiteral("E%1").arg(++rows);

        TSSingleEntrustField request {};
        setText(request.requestParams.fundAccount, order.account.toLatin1().constData());
        setText(request.securityCode, "600000");
        request.entrustQuantity = 1000;
        session()->sendEntrustReq(request);
        // The session has drawn an id and written it back. The answers built from this order
        // repeat it, since it is what ties them to the pending request.
        order.seqId = QString::fromLatin1(request.requestParams.clientSeqId);
        QVERIFY(isDecimal(order.seqId));
        QCOMPARE(QByteArray(request.requestParams.assetProp), kind.toLatin1()); // completed in place
        // rows doubles as the number of entrust requests the gateway has had so far, because this
        // is the first test to send orders and each row sends one: the third row waits for the
        // third request. An order sent by an earlier test would end this wait too early.
        QVERIFY(m_net.gateway.waitForMessage(pb::EntrustRequestMsg, rows));

        for (const QString &step : steps) {
            // "push:8:1000" splits into push, 8 and 1000. The parts are read by index without a
            // check, so a row has to give every argument its step uses.
            const QStringList part = step.split(QLatin1Char(':'));
            if (part[0] == QLatin1String("reply")) {
                m_net.gateway.send(entrustReply(order, part[1].toInt(), 0));
            } else if (part[0] == QLatin1String("rejectheader")) {
                m_net.gateway.send(entrustReply(order, 14, 30005));
            } else if (part[0] == QLatin1String("push")) {
                m_net.gateway.pushEntrust(entrustPush(order, part[1].toInt(), part[2].toDouble()));
            } else if (part[0] == QLatin1String("exec")) {
                // Execution numbers are unique per account: each row gets its own.
                const QString dealNo = part[1] + QLatin1Char('-') + order.entrustNo;
                m_net.gateway.pushExecution(execution(order.account, order.entrustNo, dealNo, part[2].toDouble()));
            } else if (part[0] == QLatin1String("cancel")) {
                // This step goes the other way, from the session to the gateway. The id comes from
                // the row so that the expected lines can name it, and the call is made before the
                // next gateway message is written, so the cancel has been asked for by the time
                // that message arrives.
                TSSingleCancellationField cancel {};
                setText(cancel.requestParams.fundAccount, order.account.toLatin1().constData());
                setText(cancel.requestParams.clientSeqId, part[1].toLatin1().constData());
                setText(cancel.origEntrustNo, order.entrustNo.toLatin1().constData());
                setText(cancel.kalOrderNo, "K1");
                session()->sendSingleCancellationReq(cancel);
            } else if (part[0] == QLatin1String("cancelreply")) {
                vextest::KalMessage reply;
                reply.set_messagetype(pb::SingleCancellationResponseMsg);
                pb::SingleCancellationResponse *body = reply.mutable_singlecancellationresponse();
                // The header takes the cancel's id, while origentrustno names the order to be
                // cancelled. The reply sets no order status, yet its announcement shows one: the
                // status of the order at that moment.
                header(body->mutable_responseparams(), order, part[1].toStdString());
                body->set_origentrustno(order.entrustNo.toStdString());
                body->set_entrustno("X1");
                body->set_kalorderno("K1");
                m_net.gateway.send(reply);
            }
        }

        const QList<BusPost> received = settledPosts();
        QStringList lines;
        for (const BusPost &post : received) {
            lines << render(post);
            // Each publication has to belong to the family of the account's kind, events as well
            // as replies. The rendered lines do not show the family, so a credit order announced
            // as spot would pass the comparison below.
            QCOMPARE(isCreditType(post.type), kind == QLatin1String("7"));
            if (post.type.contains(QLatin1String("ENTRUST_REPLY")) || post.type == MSG_OMS_ENTRUST_REPLY
                || post.type == MSG_CREDIT_ENTRUST_REPLY)
                QCOMPARE(post.data.value(KEY_CLIENT_SEQ_ID).toString(), order.seqId);
        }
        QCOMPARE(lines, posts);

        const TSEntrustEntityField record = stored(order);
        QCOMPARE(int(record.ordStatus), status);
        const double storedCum = record.cumQty; // the records are packed: compare copies
        const double storedLeft = record.leftQty;
        QCOMPARE(storedCum, cumQty);
        // 300 filled must leave 700. Rows with nothing filled are not checked, as the replies
        // built here set no left quantity.
        if (cumQty > 0)
            QCOMPARE(storedLeft, 1000 - cumQty);
    }

    // Another terminal of the account draws the same client sequence ids at the same moment, and the gateway pushes
    // its orders here too: an answer under this terminal's pending id that names another order (client order
    // number, account, security) is stored but not announced, and the pending order waits for its own answer.
    // An answer that leaves those fields out (an older gateway) is taken by the id alone; one that pads them with
    // blanks or writes the security with its market's suffix is the order's own.
    void answerOfAnotherTerminal_data()
    {
        QTest::addColumn<QString>("road"); // of the other answer; the own answer comes by the other road
        QTest::addColumn<QString>("orderNo");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("security");
        QTest::addColumn<QStringList>("posts");
        QTest::addColumn<QString>("announced"); // the entrust number the announcement carries

        // The first event is the other terminal's order, stored but not announced as an answer.
        // The two lines after it belong to the own order, whose reply still finds its request
        // pending.
        const QStringList ownReply { "order status=2", "reply push=0 status=2 err=0", "order status=2" };
        const QStringList ownPush { "order status=2", "reply push=1 status=2 err=0", "order status=2" };
        // Each of the refused rows changes one thing against the order sent (A7, kSpot, 600000),
        // so a failure points to the field that was not compared. The other account is a spot
        // account too, which keeps all posts in one family.
        QTest::newRow("push of another client order number") << "push"
                                                             << "B7" << kSpot << "600000" << ownReply << "own";
        QTest::newRow("push of another security") << "push"
                                                  << "A7" << kSpot << "000001" << ownReply << "own";
        QTest::newRow("push of another account") << "push"
                                                 << "A7" << kIpo << "600000" << ownReply << "own";
        QTest::newRow("reply of another client order number") << "reply"
                                                              << "B7" << kSpot << "600000" << ownPush << "own";
        QTest::newRow("reply of another security") << "reply"
                                                   << "A7" << kSpot << "000001" << ownPush << "own";
        // An empty field says nothing against the order, so the answer is taken by the id. The own
        // reply then comes too late to be announced and posts just the event of a second stored
        // order.
        QTest::newRow("push without order number or security is taken by the id")
            << "push"
            << "" << kSpot << "" << QStringList { "reply push=1 status=2 err=0", "order status=2", "order status=2" }
            << "other";
        QTest::newRow("reply without order number or account is taken by the id")
            << "reply"
            << ""
            << ""
            << "600000" << QStringList { "reply push=0 status=2 err=0", "order status=2", "order status=2" } << "other";

        // In these lists the announcement comes first, as the other answer is taken for the
        // request's own. The last event is the answer that follows under another entrust number,
        // with nothing pending any more.
        const QStringList pushTaken { "reply push=1 status=2 err=0", "order status=2", "order status=2" };
        const QStringList replyTaken { "reply push=0 status=2 err=0", "order status=2", "order status=2" };
        QTest::newRow("push with the security padded") << "push"
                                                       << "A7" << kSpot << "600000 " << pushTaken << "other";
        // The suffix has to fit the market of the order. sendSpotOrder() sends it with
        // TSMarketCode_XSHG, which .SH matches, in capitals or not.
        QTest::newRow("push with the market's suffix") << "push"
                                                       << "A7" << kSpot << "600000.SH" << pushTaken << "other";
        QTest::newRow("push with a padded number and a lower-case suffix")
            << "push"
            << "\tA7 " << kSpot << "600000.sh" << pushTaken << "other";
        QTest::newRow("reply with the client order number padded")
            << "reply"
            << "A7 " << kSpot << "600000" << replyTaken << "other";
        QTest::newRow("reply with the account padded") << "reply"
                                                       << "A7" << QString(kSpot) + " "
                                                       << " 600000.SH" << replyTaken << "other";
        QTest::newRow("reply with a line end after the security") << "reply"
                                                                  << "A7" << kSpot << "600000\r\n"
                                                                  << replyTaken << "other";
        // Same digits, but .SZ names another market than the order's, so this counts as another
        // security and the order waits for its own push.
        QTest::newRow("reply with another market's suffix") << "reply"
                                                            << "A7" << kSpot << "600000.SZ" << ownPush << "own";
    }

    void answerOfAnotherTerminal()
    {
        QFETCH(QString, road);
        QFETCH(QString, orderNo);
        QFETCH(QString, account);
        QFETCH(QString, security);
        QFETCH(QStringList, posts);
        QFETCH(QString, announced);

        static int rows = 0;
        ++rows;
        const QString seqId = sendSpotOrder("A7");
        QVERIFY(!seqId.isNull());

        // Both orders carry the id the session drew, which stages the clash: only the remaining
        // fields can tell whose answer it is.
        const Order own { QLatin1String(kSpot), QStringLiteral("0"), QStringLiteral("OWN%1").arg(rows), seqId };
        // For a row without an account the order is still built under kSpot, so the customer id of
        // the reply's header stays filled. Only the fund account is emptied below, and stored()
        // can find the order.
        const Order other { account.isEmpty() ? QLatin1String(kSpot) : account, QStringLiteral("0"),
            QStringLiteral("OTHER%1").arg(rows), seqId };
        vextest::KalMessage otherReply = entrustReply(other, 2, 0);
        pb::EntrustEntity otherPush = entrustPush(other, 2, 0);
        otherReply.mutable_entrustresponse()->set_kalorderno(orderNo.toStdString());
        otherReply.mutable_entrustresponse()->set_securitycode(security.toStdString());
        otherReply.mutable_entrustresponse()->mutable_responseparams()->set_fundaccount(account.toStdString());
        otherPush.set_kalorderno(orderNo.toStdString());
        otherPush.set_securitycode(security.toStdString());
        vextest::KalMessage ownReply = entrustReply(own, 2, 0);
        ownReply.mutable_entrustresponse()->set_kalorderno("A7");
        pb::EntrustEntity ownPush = entrustPush(own, 2, 0);
        ownPush.set_kalorderno("A7");
        // Both answers exist as reply and as push, and the own one goes by the road the other did
        // not take. The push flag of the announcement therefore shows which answer was used.
        if (road == QLatin1String("push")) {
            m_net.gateway.pushEntrust(otherPush);
            m_net.gateway.send(ownReply);
        } else {
            m_net.gateway.send(otherReply);
            m_net.gateway.pushEntrust(ownPush);
        }

        QStringList lines;
        // Both answers have status 2 and the same id, so the entrust number is what proves whose
        // data the announcement carries.
        QStringList entrustNos;
        for (const BusPost &post : settledPosts()) {
            lines << render(post);
            if (post.type == MSG_OMS_ENTRUST_REPLY) {
                QCOMPARE(post.data.value(KEY_CLIENT_SEQ_ID).toString(), seqId);
                entrustNos << post.data.value(KEY_ENTRUST_NO).toString();
            }
        }
        QCOMPARE(lines, posts);
        // A list with a single entry, so that a second announcement for the same request fails as
        // well.
        QCOMPARE(entrustNos, QStringList { announced == QLatin1String("own") ? own.entrustNo : other.entrustNo });
        // Both orders are held, the other terminal's too.
        QCOMPARE(QByteArray(stored(own).entrustNo), own.entrustNo.toLatin1());
        QCOMPARE(QByteArray(stored(other).entrustNo), other.entrustNo.toLatin1());
    }

    // The rows pad the id before or after, with blanks or a tab, on each of the ways an answer can
    // come. The announcement has to read just as it would for a bare id.
    void paddedIdIsTheRequestsOwn_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("id"); // %1: the request's id
        QTest::addColumn<QString>("announced");

        QTest::newRow("reply, blanks after the id") << "reply"
                                                    << "%1  "
                                                    << "reply push=0 status=2 err=0";
        QTest::newRow("reply, a blank before the id") << "reply"
                                                      << " %1"
                                                      << "reply push=0 status=2 err=0";
        QTest::newRow("push, blanks after the id") << "push"
                                                   << "%1  "
                                                   << "reply push=1 status=2 err=0";
        QTest::newRow("refusal, a tab after the id") << "refusal"
                                                     << "%1\t"
                                                     << "reply push=0 status=14 err=30005:资金不足";
    }

    // A gateway that pads the client sequence id as it pads other texts still answers the request: the answer is
    // announced under the request's id, and nothing of the order stays pending.
    void paddedIdIsTheRequestsOwn()
    {
        QFETCH(QString, road);
        QFETCH(QString, id);
        QFETCH(QString, announced);

        static int rows = 0;
        ++rows;
        // Has to be K1, the client order number that entrustReply() and entrustPush() write. With
        // any other the answer would count as another terminal's, and the test would no longer be
        // about the id.
        const QString seqId = sendSpotOrder("K1");
        QVERIFY(!seqId.isNull());

        // arg() puts the drawn id into the row's padding: "%1  " and an id of 123 give "123"
        // followed by two blanks.
        const Order answer { QLatin1String(kSpot), QStringLiteral("0"), QStringLiteral("PAD%1").arg(rows),
            id.arg(seqId) };
        if (road == QLatin1String("push"))
            m_net.gateway.pushEntrust(entrustPush(answer, 2, 0));
        else if (road == QLatin1String("refusal"))
            m_net.gateway.send(entrustReply(answer, 14, 30005));
        else
            m_net.gateway.send(entrustReply(answer, 2, 0));

        QStringList replies;
        for (const BusPost &post : settledPosts()) {
            if (post.type != MSG_OMS_ENTRUST_REPLY)
                continue;
            // seqId is the bare id, so this also shows that the padding does not reach the
            // subscriber, who has only the id of the request to go by.
            QCOMPARE(post.data.value(KEY_CLIENT_SEQ_ID).toString(), seqId);
            replies << render(post);
        }
        QCOMPARE(replies, QStringList { announced });
    }

    void pushWithTheAccountPaddedAnswersItsOrder_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("cancel"); // the push confirms a pending cancel instead of answering the order
        QTest::addColumn<QStringList>("posts");

        // The reply finds the order the push filed, unchanged.
        const QStringList answered { "reply push=1 status=2 err=0", "order status=2" };
        QTest::newRow("spot order, the push before its reply") << "0" << false << answered;
        QTest::newRow("credit order, the push before its reply") << "7" << false << answered;
        // %1 stands for the number of the row and is filled in by the test: run as the third row,
        // it expects "cancel PC3 status=18".
        const QStringList cancelled { "reply push=0 status=2 err=0", "order status=2", "cancel PC%1 status=18",
            "order status=18" };
        QTest::newRow("spot cancel confirmed by the push") << "0" << true << cancelled;
        QTest::newRow("credit cancel confirmed by the push") << "7" << true << cancelled;
    }

    // A gateway that pads the account of a push: the push is still its order's answer (or its pending cancel's),
    // announced as the account's kind, and nothing of the order is left pending unannounced.
    void pushWithTheAccountPaddedAnswersItsOrder()
    {
        QFETCH(QString, kind);
        QFETCH(bool, cancel);
        QFETCH(QStringList, posts);

        static int rows = 0;
        ++rows;
        Order order;
        order.kind = kind;
        order.account = QString::fromLatin1(kind == QLatin1String("7") ? kCredit : kSpot);
        order.entrustNo = QStringLiteral("PA%1").arg(rows);
        const int before = m_net.gateway.receivedCount(pb::EntrustRequestMsg);
        TSSingleEntrustField request {};
        setText(request.requestParams.fundAccount, order.account.toLatin1().constData());
        setText(request.securityCode, "600000");
        setText(request.kalOrderNo, "K1");
        request.entrustQuantity = 1000;
        session()->sendEntrustReq(request);
        order.seqId = QString::fromLatin1(request.requestParams.clientSeqId);
        QVERIFY(m_net.gateway.waitForMessage(pb::EntrustRequestMsg, before + 1));

        // Only the pushes use the padded copy. The request and the replies keep the bare account,
        // so a match is possible only if the session drops the padding of the push.
        Order padded = order;
        padded.account += QLatin1Char(' ');
        const QString cancelId = QStringLiteral("PC%1").arg(rows);
        if (cancel) {
            // The reply settles the order itself first, which leaves the cancel as the one thing
            // the padded push can confirm.
            m_net.gateway.send(entrustReply(order, 2, 0));
            TSSingleCancellationField cancellation {};
            setText(cancellation.requestParams.fundAccount, order.account.toLatin1().constData());
            setText(cancellation.requestParams.clientSeqId, cancelId.toLatin1().constData());
            setText(cancellation.origEntrustNo, order.entrustNo.toLatin1().constData());
            setText(cancellation.kalOrderNo, "K1");
            session()->sendSingleCancellationReq(cancellation);
            m_net.gateway.pushEntrust(entrustPush(padded, 18, 0));
        } else {
            m_net.gateway.pushEntrust(entrustPush(padded, 2, 0));
            m_net.gateway.send(entrustReply(order, 2, 0));
        }

        QStringList lines;
        for (const BusPost &post : settledPosts()) {
            lines << render(post);
            QCOMPARE(isCreditType(post.type), kind == QLatin1String("7"));
            if (post.type == MSG_OMS_ENTRUST_REPLY || post.type == MSG_CREDIT_ENTRUST_REPLY)
                QCOMPARE(post.data.value(KEY_CLIENT_SEQ_ID).toString(), order.seqId);
        }
        // Only lines with a placeholder go through arg(), which prints a warning when the text has
        // no place for its argument.
        for (QString &post : posts)
            post = post.contains(QLatin1String("%1")) ? post.arg(rows) : post;
        QCOMPARE(lines, posts);
    }

    // The fill is padded in every row; orderPadded tells whether its order was padded as well. The
    // mixed rows show that a fill finds its order even when the two name the account differently.
    void executionWithTheAccountPaddedIsStoredAndAnnounced_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("orderPadded");
        QTest::newRow("spot fill") << "0" << true;
        QTest::newRow("credit fill") << "7" << true;
        QTest::newRow("spot fill padded, its order bare") << "0" << false;
        QTest::newRow("credit fill padded, its order bare") << "7" << false;
    }

    // A gateway that pads the account of its execution pushes, and of its order pushes or not: the fill is stored
    // and announced as the account's kind while the terminal runs, under the account without the padding, and it
    // fills the order it names at once, as the order event tells.
    void executionWithTheAccountPaddedIsStoredAndAnnounced()
    {
        QFETCH(QString, kind);
        QFETCH(bool, orderPadded);
        const bool credit = kind == QLatin1String("7");
        const QString meant = QString::fromLatin1(credit ? kCredit : kSpot);
        const QString padded = meant + QLatin1Char(' ');
        // Kind and flag make the numbers unique over the four rows: PD01, PD71, PD00 and PD70, and
        // the entrust numbers likewise. They hold no dash, so render() leaves them whole.
        const QString dealNo = QStringLiteral("PD%1%2").arg(kind).arg(int(orderPadded));
        const Order order { orderPadded ? padded : meant, kind,
            QStringLiteral("PX%1%2").arg(kind).arg(int(orderPadded)), QString() };
        // No request went out for this order, so the push brings an event and no announcement. It
        // is sent first, so that the fill finds an order to work on.
        m_net.gateway.pushEntrust(entrustPush(order, 2, 0));
        m_net.gateway.pushExecution(execution(padded, order.entrustNo, dealNo, 300));

        QStringList lines;
        for (const BusPost &post : settledPosts()) {
            lines << render(post);
            QCOMPARE(isCreditType(post.type), credit);
            QCOMPARE(post.data.value(KEY_FUND_ACCOUNT).toString(), meant);
            if (post.type == EVT_OMS_DEAL_UPDATED || post.type == EVT_CREDIT_DEAL_UPDATED) {
                QCOMPARE(post.data.value(KEY_ASSET_PROP).toString(), kind);
                // The execution names no stock account, and its source has the account in both
                // places. An order event has the stock account of its push in front instead.
                QCOMPARE(post.source, meant + QLatin1Char('.') + meant);
            } else {
                QCOMPARE(post.source, QStringLiteral("A100000001.") + meant);
            }
        }
        QCOMPARE(lines, (QStringList { "order status=2", "order status=7", "deal " + dealNo }));

        VexBusinessData *store = VexBusinessData::GetInstance();
        TSExecutionEntityField deal {};
        // 1 means that the deal was found under the account without its padding, in the store of
        // its own kind.
        QCOMPARE(credit ? store->GetKalCreditDealsByExcuteID(QString(), meant, dealNo, deal)
                        : store->GetKalDealsByExcuteID(QString(), meant, dealNo, deal),
            1);
        const double filled = stored(order).cumQty; // the records are packed: compare a copy
        QCOMPARE(filled, 300.0);
    }

    // Pushes of two accounts, stock accounts and securities in turn: each order event carries its own push's
    // texts, however often the same ones came before.
    void orderEventsCarryTheirOwnPushsTexts()
    {
        struct Case
        {
            const char *account;
            const char *stockAcc;
            const char *security;
            const char *kind;
        };
        // The cases overlap on purpose: 0 and 2 differ only in the stock account, 1 and 3 only in
        // the security, and neighbours differ in the kind. A text carried over from an earlier
        // push would show in at least one of the fields checked.
        const Case cases[] = { { kSpot, "A100000001", "600000", "0" }, { kCredit, "E900000002", "000001", "7" },
            { kSpot, "B200000003", "600000", "0" }, { kCredit, "E900000002", "300750", "7" } };
        for (int i = 0; i < 12; ++i) {
            const Case &c = cases[i % 4];
            pb::EntrustEntity push;
            push.set_custid(c.account);
            // Entrust and client order number are new for each push, while the four cases come
            // round three times. Thus repeated texts stand beside texts that change every time.
            push.set_entrustno("T" + std::to_string(i));
            push.set_ordstatus(pb::NEW);
            push.set_securitycode(c.security);
            push.set_stockacc(c.stockAcc);
            push.set_kalorderno("K" + std::to_string(i));
            m_net.gateway.pushEntrust(push);
        }
        const QList<BusPost> received = settledPosts();
        // One event for each push, in the order of sending, so that received[i] can be checked
        // against push i below.
        QCOMPARE(received.size(), 12);
        for (int i = 0; i < 12; ++i) {
            const Case &c = cases[i % 4];
            const QVariantMap &d = received[i].data;
            QCOMPARE(received[i].type, c.kind[0] == '7' ? EVT_CREDIT_ENTRUST_UPDATED : EVT_OMS_ENTRUST_UPDATED);
            QCOMPARE(received[i].source, QLatin1String(c.stockAcc) + QLatin1Char('.') + QLatin1String(c.account));
            QCOMPARE(d.value(KEY_FUND_ACCOUNT).toString(), QLatin1String(c.account));
            QCOMPARE(d.value(KEY_STOCK_ACCOUNT).toString(), QLatin1String(c.stockAcc));
            QCOMPARE(d.value(KEY_SECURITY_CODE).toString(), QLatin1String(c.security));
            QCOMPARE(d.value(KEY_ASSET_PROP).toString(), QLatin1String(c.kind));
            QCOMPARE(d.value(KEY_ENTRUST_NO).toString(), QStringLiteral("T%1").arg(i));
            QCOMPARE(d.value(KEY_ORDER_NO).toString(), QStringLiteral("K%1").arg(i));
        }
    }

    // An order event as subscribers receive it, every key with its value and its type: a push names its
    // security, the reconciliation an execution causes does not.
    void orderEventRecords_data()
    {
        QTest::addColumn<bool>("credit");
        QTest::addColumn<bool>("byExecution");
        QTest::newRow("spot push") << false << false;
        QTest::newRow("credit push") << true << false;
        QTest::newRow("spot reconciliation") << false << true;
    }

    // Compares the complete record, so a key that is added, dropped or changed in type fails here.
    // Such a change has to be made in the expected map too, and with the subscribers in mind.
    void orderEventRecords()
    {
        QFETCH(bool, credit);
        QFETCH(bool, byExecution);
        const QString account = QLatin1String(credit ? kCredit : kSpot);
        const QString entrustNo = QStringLiteral("R%1%2").arg(int(credit)).arg(int(byExecution));
        const Order order { account, credit ? QStringLiteral("7") : QStringLiteral("0"), entrustNo, QString() };
        pb::EntrustEntity push = entrustPush(order, pb::NEW, 0);
        // Above 2147483647, the largest signed 32-bit value, so the number survives only if every
        // step on its way to the event holds it in a wider or unsigned type.
        push.set_algotaskno(4100000001ull);
        m_net.gateway.pushEntrust(push);
        // The push has an event of its own. It is waited for and cleared, so that the first post
        // left is the order event the execution causes, which comes before the deal.
        if (byExecution) {
            settledPosts();
            m_bus.clear();
            m_net.gateway.pushExecution(execution(account, entrustNo, QStringLiteral("RD1"), 300));
        }
        const QList<BusPost> posts = settledPosts();
        QVERIFY(!posts.isEmpty());
        const BusPost &event = posts.first();
        const QString type = credit ? EVT_CREDIT_ENTRUST_UPDATED : EVT_OMS_ENTRUST_UPDATED;
        QCOMPARE(event.type, type);
        QCOMPARE(event.source, QStringLiteral("A100000001.") + account);
        const TSEntrustEntityField held = stored(order);
        // For a reconciliation the status is written out: 300 of 1000 filled must give a partly
        // filled order. For a push it is taken from the stored record.
        QVariantMap expected { { KEY_TARGET, event.source }, { KEY_MSG_TYPE, type }, { KEY_IS_EVENT, 1 },
            { KEY_FUND_ACCOUNT, account }, { KEY_ORDER_NO, QStringLiteral("K1") }, { KEY_ENTRUST_NO, entrustNo },
            { KEY_ORDER_STATUS, static_cast<int>(byExecution ? TSOrderStatus_PARTIAL_FILLED : held.ordStatus) },
            { KEY_STOCK_ACCOUNT, QStringLiteral("A100000001") }, { KEY_ASSET_PROP, order.kind },
            { KEY_ALGO_TASK_NO, QVariant::fromValue<qulonglong>(4100000001ull) } };
        if (!byExecution) {
            expected.insert(KEY_MARKET_CODE, static_cast<int>(held.marketCode));
            expected.insert(KEY_SECURITY_CODE, QStringLiteral("600000"));
        }
        // Comparing QVariants directly may convert between number types and hide a change from one
        // to another. Each entry becomes "key type value" instead; the map is sorted by key, so
        // the lines of both sides meet in the same order.
        const auto typed = [](const QVariantMap &map) {
            QStringList lines;
            for (auto it = map.cbegin(); it != map.cend(); ++it)
                lines << it.key() + QLatin1Char(' ') + QLatin1String(it.value().typeName()) + QLatin1Char(' ')
                        + it.value().toString();
            return lines;
        };
        QCOMPARE(typed(event.data), typed(expected));
    }

    // A stream of order and execution pushes in one write, longer than the runs in which the session hands its
    // posts to the bus: every push is announced once, in the order the gateway sent them, across both families.
    void aStreamInOneWriteIsAnnouncedInOrder()
    {
        QByteArray stream;
        QStringList expected;
        // Of the 150 pushes every fifth (4, 9, 14 and so on) is an execution, which makes 30.
        // Among the others those divisible by 3 are credit orders: 0 credit, 1 and 2 spot, 3
        // credit, 4 an execution.
        for (int i = 0; i < 150; ++i) {
            vextest::KalMessage envelope;
            envelope.set_messagetype(pb::TrellonTransactionPushMsg);
            const std::string n = std::to_string(i);
            if (i % 5 == 4) {
                // An execution of an order the store does not hold: the execution alone is announced.
                envelope.mutable_trellontransactionpush()->set_messagetype(pb::Execution);
                pb::ExecutionEntity *deal = envelope.mutable_trellontransactionpush()->mutable_executionentity();
                *deal
                    = execution(QLatin1String(kSpot), QStringLiteral("SX%1").arg(i), QStringLiteral("SD%1").arg(i), 1);
                expected << QStringLiteral("deal SD%1").arg(i);
            } else {
                // Spot and credit events alternate irregularly, so a session that handed over one
                // family before the other would break the expected order.
                const bool credit = i % 3 == 0;
                envelope.mutable_trellontransactionpush()->set_messagetype(pb::Entrust);
                pb::EntrustEntity *order = envelope.mutable_trellontransactionpush()->mutable_entrustentity();
                order->set_custid(credit ? kCredit : kSpot);
                order->set_entrustno("S" + n);
                order->set_ordstatus(pb::NEW);
                order->set_kalorderno("SK" + n);
                expected
                    << QStringLiteral("%1 S%2").arg(credit ? QStringLiteral("credit") : QStringLiteral("spot")).arg(i);
            }
            const std::string bytes = envelope.SerializeAsString();
            // The size is given explicitly because serialized bytes may contain zeros, at which a
            // plain text conversion would stop.
            stream += vextest::encodeFrame(envelope.messagetype(), QByteArray(bytes.data(), int(bytes.size())), 2);
        }
        // The frames go out as one block rather than message by message, so the session can find
        // many of them waiting at once.
        m_net.gateway.peer().sendRaw(stream);
        QStringList received;
        for (const BusPost &post : settledPosts()) {
            if (post.type == EVT_OMS_DEAL_UPDATED)
                received << QStringLiteral("deal ")
                        + post.data.value(KEY_DEAL_NO).toString().section(QLatin1Char('-'), 0, 0);
            else
                received << QStringLiteral("%1 %2").arg(
                    isCreditType(post.type) ? QStringLiteral("credit") : QStringLiteral("spot"),
                    post.data.value(KEY_ENTRUST_NO).toString());
        }
        QCOMPARE(received, expected);
    }

    // Seven pushes that the normal road does not cover, sent one after another; the checks follow
    // together at the end. Just two of them may be announced: the order of the unknown account and
    // the order without a number.
    void pushesOutsideTheRoad()
    {
        // An account the store cannot classify: the order is kept as a spot order, its execution is dropped.
        pb::EntrustEntity unknown;
        unknown.set_custid("555000000001");
        unknown.set_entrustno("U1");
        unknown.set_ordstatus(pb::NEW);
        m_net.gateway.pushEntrust(unknown);
        m_net.gateway.pushExecution(execution(QStringLiteral("555000000001"), QStringLiteral("U1"), "UD1", 100));
        // No account or no execution number: nothing to file the record under.
        pb::EntrustEntity blank;
        blank.set_entrustno("B1");
        m_net.gateway.pushEntrust(blank);
        m_net.gateway.pushExecution(execution(QString::fromLatin1(kSpot), QStringLiteral("B2"), "", 100));
        // An account of blanks only says none either.
        blank.set_custid(" \t ");
        blank.set_entrustno("B3");
        m_net.gateway.pushEntrust(blank);
        m_net.gateway.pushExecution(execution(QStringLiteral("  "), QStringLiteral("B3"), "BD3", 100));
        // No entrust number yet: filed under a placeholder.
        pb::EntrustEntity unnumbered;
        unnumbered.set_custid(kSpot);
        unnumbered.set_ordstatus(pb::PENDING_BIDDING);
        m_net.gateway.pushEntrust(unnumbered);

        const QList<BusPost> received = settledPosts();
        QCOMPARE(received.size(), 2);
        QCOMPARE(received[0].type, EVT_OMS_ENTRUST_UPDATED);
        QCOMPARE(received[0].data.value(KEY_ASSET_PROP).toString(), QStringLiteral("0"));
        // The push named no stock account, so the part before the dot stays empty.
        QCOMPARE(received[0].source, QStringLiteral(".555000000001"));
        const QString placeholder = received[1].data.value(KEY_ENTRUST_NO).toString();
        // The placeholder is a dash and a positive number, such as -1. toInt() gives 0 for
        // anything that is not a number, so other text after the dash fails here too.
        QVERIFY2(placeholder.startsWith(QLatin1Char('-')) && placeholder.mid(1).toInt() > 0, qPrintable(placeholder));

        VexBusinessData *store = VexBusinessData::GetInstance();
        // Silence on the bus is not enough: records that cannot be filed must not sit in the store
        // under an empty account either, and the dropped execution must not be kept under the
        // unknown one.
        QCOMPARE(store->GetKalOrderCountByAccount(QString(), QString()), 0);
        QCOMPARE(store->GetKalDealCountByAccount(QString(), QString()), 0);
        QCOMPARE(store->GetKalDealCountByAccount(QString(), QStringLiteral("555000000001")), 0);
        TSEntrustEntityField record {};
        // The order is held under the very placeholder its event announced, so a subscriber can
        // look it up by that number.
        QCOMPARE(store->GetKalOrderByOrderID(QString(), QString::fromLatin1(kSpot), placeholder, record), 1);
    }

    // Sending on a destroyed session throws, unlike on a link that is merely down, where the
    // request is answered with a refusal. The test then starts the session again, which the tests
    // after it rely on.
    void failedHandOverLeavesNothingPending()
    {
        session()->destroy();
        TSSingleEntrustField request {};
        setText(request.requestParams.fundAccount, kSpot);
        QVERIFY_EXCEPTION_THROWN(session()->sendEntrustReq(request), std::domain_error);
        QVERIFY(m_net.start(session()));

        // A push carrying the id of the order that never went out is not taken for its answer.
        Order order { QString::fromLatin1(kSpot), QStringLiteral("0"), QStringLiteral("F1"),
            QString::fromLatin1(request.requestParams.clientSeqId) };
        m_net.gateway.pushEntrust(entrustPush(order, 2, 0));
        const QList<BusPost> received = settledPosts();
        // One event and no reply: had the failed order stayed pending, the push would have been
        // announced as its answer first.
        QCOMPARE(received.size(), 1);
        QCOMPARE(received[0].type, EVT_OMS_ENTRUST_UPDATED);
    }

    // While the link is down nothing would reach the gateway: each request is answered at once on its usual reply
    // as a refusal, so the desk that sent it shows it refused instead of waiting for the rest of the session.
    void requestWhileLinkDownIsRefused_data()
    {
        // The columns give the word that picks the request, the reply it is answered on, and the
        // noun put into the message, which for 委托 reads 未发送：交易网关未连接，委托未发送.
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("replyType");
        QTest::addColumn<QString>("what");

        QTest::newRow("spot order") << "order:0" << MSG_OMS_ENTRUST_REPLY << "委托";
        QTest::newRow("credit order") << "order:7" << MSG_CREDIT_ENTRUST_REPLY << "委托";
        QTest::newRow("cancel") << "cancel" << MSG_OMS_CANCEL_REPLY << "撤单";
        QTest::newRow("algo task") << "algotask" << MSG_ALGO_TASK_REPLY << "算法任务";
        QTest::newRow("algo operation") << "algooperate" << MSG_ALGO_OPERATE_REPLY << "算法指令";
        QTest::newRow("fund transfer") << "transfer" << MSG_TRANSFER_REPLY << "资金调拨";
        QTest::newRow("bank transfer") << "banktransfer" << MSG_BANK_TRANSFER_REPLY << "银证转账";
        QTest::newRow("bank transfer history") << "bankhistory" << MSG_BANK_TRANSFER_QUERY_REPLY << "转账流水查询";
        // A failed subscription at once, listed as an expired subscription order with the reason.
        QTest::newRow("new share subscription") << "subscribe" << MSG_NEW_SHARES_PURCHASE_REPLY << "申购";
    }

    // The first row takes the link down and the others find it so. Each row then sends one request
    // and expects one refusal on the bus, and nothing at the gateway.
    void requestWhileLinkDownIsRefused()
    {
        QFETCH(QString, request);
        QFETCH(QString, replyType);
        QFETCH(QString, what);

        takeLinkDown();
        if (QTest::currentTestFailed())
            return;
        // Compared again at the end, after the refusal has come, to show that the request was not
        // sent as well as refused.
        const int before = m_net.gateway.received().size();
        static int rows = 0;
        const QByteArray seqId = QByteArray("LD") + QByteArray::number(++rows);
        const QString account = QString::fromLatin1(request == QLatin1String("order:7") ? kCredit
                : request == QLatin1String("subscribe")                                 ? kIpo
                                                                                        : kSpot);
        // All the request records share this header, so one helper fills account and id. The id is
        // the test's own, LD1 for the first row, and the refusal has to name it.
        const auto common = [&](TSCommonRequestParamsField &params) {
            setText(params.fundAccount, account.toLatin1().constData());
            setText(params.clientSeqId, seqId.constData());
        };
        if (request.startsWith(QLatin1String("order"))) {
            TSSingleEntrustField order {};
            common(order.requestParams);
            setText(order.securityCode, "600000");
            setText(order.kalOrderNo, "K9");
            order.entrustQuantity = 100;
            session()->sendEntrustReq(order);
            // Kept for refusedOrderLeavesNothingPending(), which pushes an order under the first
            // of these ids once the link is back.
            m_refusedSeqIds << QString::fromLatin1(seqId);
        } else if (request == QLatin1String("cancel")) {
            TSSingleCancellationField cancel {};
            common(cancel.requestParams);
            setText(cancel.origEntrustNo, "E1");
            session()->sendSingleCancellationReq(cancel);
        } else if (request == QLatin1String("algotask")) {
            TSAlgoTaskField task {};
            common(task.requestParams);
            setText(task.securityCode, "600000");
            setText(task.kalOrderNo, "A9");
            session()->sendAlgoTaskReq(task);
        } else if (request == QLatin1String("algooperate")) {
            TSAlgoOperateFiled operation {};
            common(operation.requestParams);
            operation.algoTaskNo = 7;
            session()->sendAlgoOperateReq(operation);
        } else if (request == QLatin1String("transfer")) {
            TSTransferReqField transfer {};
            common(transfer.requestParams);
            transfer.transferAmount = 1000;
            session()->sendTransferReq(transfer);
        } else if (request == QLatin1String("bankhistory")) {
            TSBankSecTransferQueryReqField query {};
            common(query.requestParams);
            session()->sendBankSecTransferQueryReq(query);
        } else if (request == QLatin1String("subscribe")) {
            TSNewSharesPurchaseField purchase {};
            common(purchase.requestParams);
            purchase.marketCode = TSMarketCodeEnum(101);
            setText(purchase.securityCode, "732009");
            setText(purchase.kalOrderNo, seqId.constData());
            purchase.entrustQuantity = 1000;
            purchase.entrustPrice = 9.5;
            session()->sendNewSharesPurchaseReq(purchase);
        } else {
            TSBankSecTransferReqField transfer {};
            common(transfer.requestParams);
            transfer.transferAmount = 1000;
            session()->sendBankSecTransferReq(transfer);
        }

        QList<BusPost> replies;
        // settledPosts() is of no use here, as no marker comes through a link that is down. The
        // lambda is called afresh at each poll and collects the replies again from the start.
        QTRY_VERIFY(
            [&] {
                replies.clear();
                for (const BusPost &post : m_bus.posts())
                    if (post.type == replyType)
                        replies << post;
                return !replies.isEmpty();
            }());
        QCOMPARE(replies.size(), 1);
        const QVariantMap &reply = replies.first().data;
        // The bank transfer reply names its request by the message's source.
        QCOMPARE(reply.value(KEY_CLIENT_SEQ_ID, replies.first().source).toString(), QString::fromLatin1(seqId));
        QCOMPARE(reply.value(KEY_ERROR_CODE).toInt(), -1);
        QCOMPARE(
            reply.value(KEY_ERROR_MESSAGE).toString(), QStringLiteral("未发送：交易网关未连接，%1未发送").arg(what));
        if (request.startsWith(QLatin1String("order"))) {
            QCOMPARE(reply.value(KEY_ORDER_STATUS).toInt(), int(TSOrderStatus_REJECTED));
            // Listed as a refused order, under a placeholder number, like any refusal the gateway gives.
            TSEntrustEntityField record {};
            // The gateway never numbered this order, so the reply carries the placeholder, and the
            // store must hold the order under it for the desk to find.
            const QString entrustNo = reply.value(KEY_ENTRUST_NO).toString();
            QVERIFY(entrustNo.startsWith(QLatin1Char('-')));
            QCOMPARE(request == QLatin1String("order:7")
                    ? VexBusinessData::GetInstance()->GetKalCreditOrderByOrderID(account, account, entrustNo, record)
                    : VexBusinessData::GetInstance()->GetKalOrderByOrderID(account, account, entrustNo, record),
                1);
            QCOMPARE(int(record.ordStatus), int(TSOrderStatus_REJECTED));
        }
        // A refused subscription differs from a refused order: it is stored as expired instead of
        // rejected, and it keeps its quantity and the reason, with the same text the reply gives.
        if (request == QLatin1String("subscribe")) {
            QCOMPARE(reply.value(KEY_SECURITY_CODE).toString(), QStringLiteral("732009"));
            QList<TSEntrustEntityField> orders;
            VexBusinessData::GetInstance()->GetKalOrdersBySecurityCode(
                account, TSMarketCodeEnum(101), QStringLiteral("732009"), orders);
            QCOMPARE(orders.size(), 1);
            QCOMPARE(int(orders[0].side), int(TSSide_SUBSCRIBE));
            QCOMPARE(int(orders[0].ordStatus), int(TSOrderStatus_EXPIRED));
            const double quantity = orders[0].entrustQuantity; // packed record
            QCOMPARE(quantity, 1000.0);
            QCOMPARE(QString::fromUtf8(orders[0].ordRejReason), reply.value(KEY_ERROR_MESSAGE).toString());
        }
        QCOMPARE(m_net.gateway.received().size(), before);
    }

    // The new-issue look-ups are not refused: they stay silent while the link is down, as for an account that
    // cannot subscribe. A refused subscription sent behind them marks the point by which they would have posted.
    void lookUpsWhileLinkDownStaySilent()
    {
        takeLinkDown();
        if (QTest::currentTestFailed())
            return;
        // Leaves out whatever came in while the link went down, so that the only posts counted are
        // those of the three requests below.
        m_bus.clear();
        TSQueryNewSharesInfoField info {};
        setText(info.requestParams.fundAccount, kIpo);
        session()->sendNewSharesInfoReq(info);
        TSQueryNewSharesPurchaseQuotaField quota {};
        setText(quota.requestParams.fundAccount, kIpo);
        session()->sendNewSharesPurchaseQuotaReq(quota);
        // Known to be refused with a reply, and sent last. When that reply is there, a post of
        // either look-up would have to be there before it.
        TSNewSharesPurchaseField marker {};
        setText(marker.requestParams.fundAccount, kIpo);
        setText(marker.requestParams.clientSeqId, "LDMARK");
        session()->sendNewSharesPurchaseReq(marker);
        QTRY_VERIFY(!m_bus.posts().isEmpty());
        const QList<BusPost> posts = m_bus.posts();
        // The recorder listens for the replies of both look-ups, so a single post means that
        // neither of them was answered.
        QCOMPARE(posts.size(), 1);
        QCOMPARE(posts[0].type, MSG_NEW_SHARES_PURCHASE_REPLY);
    }

    void refusedOrderLeavesNothingPending()
    {
        if (m_refusedSeqIds.isEmpty()) {
            // Run alone: an order refused while the link is down, as the refusals above leave them.
            takeLinkDown();
            if (QTest::currentTestFailed())
                return;
            TSSingleEntrustField refused {};
            setText(refused.requestParams.fundAccount, kSpot);
            setText(refused.requestParams.clientSeqId, "LDALONE");
            setText(refused.securityCode, "600000");
            refused.entrustQuantity = 100;
            session()->sendEntrustReq(refused);
            // Looks for the reply to this one id, since the recorder may hold other posts from the
            // time the link went down.
            const auto answered = [&] {
                for (const BusPost &post : m_bus.posts()) {
                    if (post.type == MSG_OMS_ENTRUST_REPLY
                        && post.data.value(KEY_CLIENT_SEQ_ID).toString() == QLatin1String("LDALONE"))
                        return true;
                }
                return false;
            };
            QTRY_VERIFY(answered());
            m_refusedSeqIds << QStringLiteral("LDALONE");
        }
        // The gateway has to take connections again before the session asks for one, or that
        // attempt would be turned away.
        m_net.gateway.refuseConnections(false);
        session()->connect(); // the client's reconnect service would ask for it
        QTRY_VERIFY(session()->GetConnectStatus());
        // What the refusal posted is behind the marker: only the push's posts count.
        settledPosts();
        // Without this the refusal's own reply could still be in the list when this test has made
        // the refused order itself, and it would be counted against the push.
        m_bus.clear();
        // A later push with a refused order's id is an order update, never a second answer to it.
        Order order { QString::fromLatin1(kSpot), QStringLiteral("0"), QStringLiteral("R1"), m_refusedSeqIds.first() };
        m_net.gateway.pushEntrust(entrustPush(order, 2, 0));
        const QList<BusPost> received = settledPosts();
        // An order event alone. A reply beside it would tell the desk that an order it already
        // shows as refused had been accepted.
        QCOMPARE(received.size(), 1);
        QCOMPARE(received[0].type, EVT_OMS_ENTRUST_UPDATED);
    }

    // The gateway is a member of this object and still exists here, so the session closes its link
    // while the other end is alive.
    void cleanupTestCase() { session()->shutdown(); }
};

// Makes a main() with an event loop but no GUI, which the timed waits need. The moc file is
// included below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestBizLogicOrders)
#include "tst_bizlogicorders.moc"
