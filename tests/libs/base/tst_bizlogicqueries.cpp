/*
 * Scripts the gateway's answers to order and execution queries and checks what the session makes
 * of them. A test installs a script for one request type, sends a request under a fresh sequence
 * id, and waits for the bus post whose source is that id. It then looks at the recorded posts and
 * at VexBusinessData, and takes the script back. The session and the store are process-wide, so
 * orders kept by one test are still there for the next, while the bus record is cleared before
 * each test.
 */
#include "SessionFixture.h"

#include <QtTest>

#include <memory>
#include <mutex>

// Order and execution query replies against the loopback trade gateway: paging driven by the reply messages,
// what the store keeps, and which events and replies reach a bus subscriber.
namespace {

// The two accounts stand for the two order stores: initTestCase registers kSpot with asset kind
// "0" and kCredit with "7", the same kinds the scripted replies carry.
const char kSpot[] = "110200300400";
const char kCredit[] = "988000000002";

// Derives the other identifiers from entrustNo, so a test can predict them: "P1" gives sequence
// "SEQ-P1" and order number "K-P1", which is what the update event is later compared with. The
// status is a raw number cast to the enum. The quantity is fixed at 1000, more than the deals
// below add up to.
pb::EntrustEntity orderRecord(const char *account, const std::string &entrustNo, int status)
{
    pb::EntrustEntity order;
    order.set_custid(account);
    order.set_entrustno(entrustNo);
    order.set_sequenceno("SEQ-" + entrustNo);
    order.set_ordstatus(static_cast<pb::OrderStatus>(status));
    order.set_entrustquantity(1000);
    order.set_kalorderno("K-" + entrustNo);
    return order;
}

// The sequence number comes from dealNo, not entrustNo, so two deals of one order stay distinct.
// Each deal is 300 at 10, amount 3000; two of them bring an order to 600.
pb::ExecutionEntity dealRecord(const char *account, const std::string &entrustNo, const std::string &dealNo)
{
    pb::ExecutionEntity deal;
    deal.set_custid(account);
    deal.set_entrustno(entrustNo);
    deal.set_dealno(dealNo);
    deal.set_dealquantity(300);
    deal.set_dealprice(10);
    deal.set_dealamount(3000);
    deal.set_sequenceno("SEQ-" + dealNo);
    return deal;
}

// Echoes the request's client sequence id, without which waitForReply would not find the post. The
// asset kind comes from the caller instead of the request, so a script can answer with a kind that
// differs from the account's.
void fillHeader(pb::CommonResponseParams *params, const pb::CommonRequestParams &request, const std::string &assetProp)
{
    params->set_clientseqid(request.clientseqid());
    params->set_fundaccount(request.fundaccount());
    params->set_tradeaccount(request.fundaccount());
    params->set_assetprop(assetProp);
}

} // namespace

class TestBizLogicQueries : public QObject
{
    Q_OBJECT

    GatewaySession m_net;
    // Spot and credit updates are both recorded, because pageKindDecidesWhereOrdersGo adds the two
    // counts to catch an order announced through the wrong or a second event.
    BusRecorder m_bus { { MSG_ENTRUST_QUERY_REPLY, MSG_ENTRUST_QUERY_PAGE_REPLY, MSG_EXECUTION_QUERY_REPLY,
                            MSG_EXECUTION_QUERY_PAGE_REPLY, MSG_COUNTER_ENTRUST_QUERY_REPLY },
        { EVT_OMS_ENTRUST_UPDATED, EVT_CREDIT_ENTRUST_UPDATED, EVT_OMS_DEAL_UPDATED, EVT_CREDIT_DEAL_UPDATED } };

    VexBizLogic *session() { return VexBizLogic::GetInstance(); }

    // The counter is static and raised before use, so the first id is "900001" and no id returns
    // within the run. A reply left over from an earlier request can therefore not satisfy a later
    // wait.
    static QString newSeqId()
    {
        static quint64 next = 900000;
        return QString::number(++next);
    }

    // A template because order and execution requests are different structs that share the
    // requestParams member. It leaves the asset kind empty; the paging test checks that the
    // session fills it in.
    template <typename Request> void prepare(Request &request, const char *account, const QString &seqId)
    {
        setText(request.requestParams.fundAccount, account);
        setText(request.requestParams.clientSeqId, seqId.toLatin1().constData());
    }

    // Waits for the reply message the requester keys on (its client sequence id is the source).
    bool waitForReply(const QString &type, const QString &seqId)
    {
        // Keeps the event loop running while it polls, and gives false once the bound has passed,
        // so callers wrap it in QVERIFY. Posts of the right type with another source are skipped.
        return QTest::qWaitFor(
            [&] {
                for (const BusPost &post : m_bus.posts(type)) {
                    if (post.source == seqId)
                        return true;
                }
                return false;
            },
            vextest::waitBound());
    }

    // Keeps the order in which the posts were recorded, so the first entry belongs to the first
    // order announced for the account.
    QList<BusPost> postsOf(const QString &type, const QString &account)
    {
        QList<BusPost> found;
        for (const BusPost &post : m_bus.posts(type)) {
            if (post.data.value(KEY_FUND_ACCOUNT).toString() == QLatin1String(account.toLatin1()))
                found.append(post);
        }
        return found;
    }

private slots:
    void initTestCase()
    {
        // Both accounts are put into the store before the session starts, so they are known when
        // the first query goes out.
        VexBusinessData::GetInstance()->AddFundAccount(fundAccount(kSpot, "0"));
        VexBusinessData::GetInstance()->AddFundAccount(fundAccount(kCredit, "7"));
        QVERIFY(m_net.start(session()));
    }

    // The tests compare exact post counts, which leftovers would raise. The store is not reset
    // here.
    void init() { m_bus.clear(); }

    // The requester asks for the next page from the index of the last one until a page comes back short.
    void orderPagesResumeFromTheLastIndex()
    {
        // The script holds shared copies of the list and its mutex. They stay valid even when a
        // failed check leaves this method early with the script still installed.
        auto asked = std::make_shared<QStringList>();
        auto mutex = std::make_shared<std::mutex>();
        m_net.gateway.setScript(pb::QueryEntrustRequestMsg, [=](const vextest::KalMessage &request) {
            const pb::QueryEntrustRequest &query = request.queryentrustrequest();
            const std::string index = query.pageparams().index();
            {
                std::lock_guard<std::mutex> lock(*mutex);
                asked->append(QString::fromStdString(index));
            }
            vextest::KalMessage reply;
            reply.set_messagetype(pb::QueryEntrustResponseMsg);
            pb::QueryEntrustResponse *body = reply.mutable_queryentrustresponse();
            fillHeader(body->mutable_responseparams(), query.requestparams(), "0");
            body->mutable_pageparams()->set_number(2);
            // An empty index asks for the first page: two orders out of a page size of 2, so it is
            // full. Any other index gets one order out of 2, which marks the end.
            if (index.empty()) {
                *body->add_innerentrustresponse() = orderRecord(kSpot, "P1", 2);
                *body->add_innerentrustresponse() = orderRecord(kSpot, "P2", 8);
                body->mutable_pageparams()->set_index("2");
                body->mutable_pageparams()->set_returnnum(2);
            } else {
                *body->add_innerentrustresponse() = orderRecord(kSpot, "P3", 18);
                body->mutable_pageparams()->set_index("3");
                body->mutable_pageparams()->set_returnnum(1);
            }
            return std::optional<vextest::KalMessage>(reply);
        });

        QString index;
        int pages = 0;
        for (;;) {
            // Each page is a request of its own with a new id, so the wait below cannot be met by
            // the previous page's reply.
            TSQueryEntrustField request {};
            const QString seqId = newSeqId();
            prepare(request, kSpot, seqId);
            setText(request.index, index.toLatin1().constData());
            request.number = 2;
            session()->sendQueryEntrustReq(request);
            QCOMPARE(QByteArray(request.requestParams.assetProp), QByteArray("0")); // completed in place
            QVERIFY(waitForReply(MSG_ENTRUST_QUERY_PAGE_REPLY, seqId));
            ++pages;
            BusPost page;
            for (const BusPost &post : m_bus.posts(MSG_ENTRUST_QUERY_PAGE_REPLY)) {
                if (post.source == seqId)
                    page = post;
            }
            QCOMPARE(page.data.value(KEY_MSG_TYPE).toString(), MSG_ENTRUST_QUERY_PAGE_REPLY);
            // A full page gives 2 < 2, so the loop goes on with index "2"; the next gives 1 < 2
            // and ends it.
            if (page.data.value(KEY_RECORD_NUM).toInt() < page.data.value(KEY_PAGE_NUMBER).toInt())
                break;
            index = page.data.value(KEY_PAGE_INDEX).toString();
            // Stops the test at the fifth full page; a paging index that never led to a short page
            // would otherwise loop without end.
            QVERIFY(pages < 5);
        }
        QCOMPARE(pages, 2);
        {
            std::lock_guard<std::mutex> lock(*mutex);
            // The first request carried no index and the second carried the one returned with the
            // first page.
            QCOMPARE(*asked, QStringList({ "", "2" }));
        }
        // The query reply precedes its page reply, and every order stored is announced once.
        QCOMPARE(m_bus.count(MSG_ENTRUST_QUERY_REPLY), 2);
        const QList<BusPost> events = postsOf(EVT_OMS_ENTRUST_UPDATED, QString::fromLatin1(kSpot));
        QCOMPARE(events.size(), 3);
        // arg() replaces both markers, so the expected source is the account twice with a dot
        // between: "110200300400.110200300400".
        QCOMPARE(events[0].source, QStringLiteral("%1.%1").arg(kSpot));
        QCOMPARE(events[0].data.value(KEY_ORDER_NO).toString(), QStringLiteral("K-P1"));
        QCOMPARE(VexBusinessData::GetInstance()->GetKalOrderCountByAccount(QString(), kSpot), 3);

        // Asking again from the start changes nothing in the store and announces no order.
        m_bus.clear();
        // With no index set, the script returns P1 and P2 exactly as before, so the store has
        // nothing to update.
        TSQueryEntrustField again {};
        const QString seqId = newSeqId();
        prepare(again, kSpot, seqId);
        session()->sendQueryEntrustReq(again);
        QVERIFY(waitForReply(MSG_ENTRUST_QUERY_PAGE_REPLY, seqId));
        QCOMPARE(m_bus.count(EVT_OMS_ENTRUST_UPDATED), 0);
        // The gateway serves the whole class, so the script is withdrawn before another test sends
        // this request type.
        m_net.gateway.setScript(pb::QueryEntrustRequestMsg, nullptr);
    }

    void executionPagesReconcileTheirOrders()
    {
        // The executions' order, as the order query stores it (run by itself, no query came before).
        TSEntrustEntityField known {};
        // The lookup returns the number of orders found, so zero means P1 has to be added. The
        // values match orderRecord, quantity 1000 and status 2, and the final checks hold whether
        // or not the paging test ran first.
        if (!VexBusinessData::GetInstance()->GetKalOrderByOrderID(QString(), kSpot, QStringLiteral("P1"), known)) {
            setText(known.custId, kSpot);
            setText(known.entrustNo, "P1");
            setText(known.kalOrderNo, "K-P1");
            known.entrustQuantity = 1000;
            known.ordStatus = TSOrderStatusEnum(2);
            VexBusinessData::GetInstance()->AddKalOrder(known);
        }
        m_net.gateway.setScript(pb::QueryExecutionRequestMsg, [](const vextest::KalMessage &request) {
            const pb::QueryExecutionRequest &query = request.queryexecutionrequest();
            vextest::KalMessage reply;
            reply.set_messagetype(pb::QueryExecutionResponseMsg);
            pb::QueryExecutionResponse *body = reply.mutable_queryexecutionresponse();
            fillHeader(body->mutable_responseparams(), query.requestparams(), "0");
            *body->add_innerexecutionresponse() = dealRecord(kSpot, "P1", "QD1");
            *body->add_innerexecutionresponse() = dealRecord(kSpot, "P1", "QD2");
            body->mutable_pagerepparams()->set_returnnum(2);
            body->mutable_pagerepparams()->set_number(50);
            return std::optional<vextest::KalMessage>(reply);
        });
        // The record is cleared in each round but the store is not, so the second round meets QD1
        // and QD2 as known deals.
        for (int round = 0; round < 2; ++round) {
            m_bus.clear();
            TSQueryExecutionField request {};
            const QString seqId = newSeqId();
            prepare(request, kSpot, seqId);
            session()->sendQueryExecutionReq(request);
            QVERIFY(waitForReply(MSG_EXECUTION_QUERY_PAGE_REPLY, seqId));
            QCOMPARE(m_bus.count(MSG_EXECUTION_QUERY_REPLY), 1);
            // The same page again: known executions add nothing and announce nothing.
            QCOMPARE(m_bus.count(EVT_OMS_DEAL_UPDATED), round == 0 ? 2 : 0);
            // Each new deal also changes P1, so the first round announces the order twice, once
            // per deal.
            QCOMPARE(m_bus.count(EVT_OMS_ENTRUST_UPDATED), round == 0 ? 2 : 0);
        }
        TSEntrustEntityField order {};
        VexBusinessData::GetInstance()->GetKalOrderByOrderID(QString(), kSpot, QStringLiteral("P1"), order);
        const double cumQty = order.cumQty;
        // Two deals of 300 out of 1000 move the order from status 2 to 7 with 600 filled. Counting
        // the second round again would give 1200.
        QCOMPARE(int(order.ordStatus), 7);
        QCOMPARE(cumQty, 600.0);
        m_net.gateway.setScript(pb::QueryExecutionRequestMsg, nullptr);
    }

    void pageKindDecidesWhereOrdersGo_data()
    {
        QTest::addColumn<QString>("assetProp");
        QTest::addColumn<QString>("account");
        // The last two columns are the expected lookup results in each store: 1 for found, 0 for
        // not found.
        QTest::addColumn<int>("spotStored");
        QTest::addColumn<int>("creditStored");
        QTest::newRow("empty kind counts as spot") << "" << kSpot << 1 << 0;
        QTest::newRow("credit") << "7" << kCredit << 0 << 1;
        // The account is the registered spot account, so it is the kind "5" in the reply that
        // keeps the order out.
        QTest::newRow("unknown kind stores nothing") << "5" << kSpot << 0 << 0;
    }

    void pageKindDecidesWhereOrdersGo()
    {
        QFETCH(QString, assetProp);
        QFETCH(QString, account);
        QFETCH(int, spotStored);
        QFETCH(int, creditStored);
        // The rows share one store, so each gets its own order number, K1 to K3. With a fixed
        // number, the order kept by the first row would be found again by the third, which uses
        // the same account.
        static int rows = 0;
        const std::string entrustNo = "K" + std::to_string(++rows);
        const std::string accountText = account.toStdString();
        m_net.gateway.setScript(pb::QueryEntrustRequestMsg, [=](const vextest::KalMessage &request) {
            vextest::KalMessage reply;
            reply.set_messagetype(pb::QueryEntrustResponseMsg);
            pb::QueryEntrustResponse *body = reply.mutable_queryentrustresponse();
            fillHeader(
                body->mutable_responseparams(), request.queryentrustrequest().requestparams(), assetProp.toStdString());
            *body->add_innerentrustresponse() = orderRecord(accountText.c_str(), entrustNo, 2);
            body->mutable_pageparams()->set_returnnum(1);
            body->mutable_pageparams()->set_number(50);
            return std::optional<vextest::KalMessage>(reply);
        });
        TSQueryEntrustField request {};
        const QString seqId = newSeqId();
        prepare(request, accountText.c_str(), seqId);
        session()->sendQueryEntrustReq(request);
        QVERIFY(waitForReply(MSG_ENTRUST_QUERY_PAGE_REPLY, seqId));
        // The replies are published in each row, even when the order is stored nowhere.
        QCOMPARE(m_bus.count(MSG_ENTRUST_QUERY_REPLY), 1);

        VexBusinessData *store = VexBusinessData::GetInstance();
        TSEntrustEntityField order {};
        const QString number = QString::fromStdString(entrustNo);
        QCOMPARE(store->GetKalOrderByOrderID(QString(), account, number, order), spotStored);
        // Both stores are searched for the same number, so an order that landed in the wrong one
        // is noticed.
        QCOMPARE(store->GetKalCreditOrderByOrderID(QString(), account, number, order), creditStored);
        QCOMPARE(
            m_bus.count(EVT_OMS_ENTRUST_UPDATED) + m_bus.count(EVT_CREDIT_ENTRUST_UPDATED), spotStored + creditStored);
        m_net.gateway.setScript(pb::QueryEntrustRequestMsg, nullptr);
    }

    // A reply with an error code posts nothing that could be awaited, so its effects are checked
    // as absences, after a second query of another type has come back.
    void failedQueryLeavesOnlyALogLine()
    {
        m_net.gateway.setScript(pb::QueryEntrustRequestMsg, [](const vextest::KalMessage &request) {
            vextest::KalMessage reply;
            reply.set_messagetype(pb::QueryEntrustResponseMsg);
            pb::QueryEntrustResponse *body = reply.mutable_queryentrustresponse();
            fillHeader(body->mutable_responseparams(), request.queryentrustrequest().requestparams(), "0");
            body->mutable_responseparams()->set_errorcode(1001);
            *body->add_innerentrustresponse() = orderRecord(kSpot, "BAD1", 2);
            return std::optional<vextest::KalMessage>(reply);
        });
        TSQueryEntrustField failed {};
        const QString failedSeq = newSeqId();
        prepare(failed, kSpot, failedSeq);
        session()->sendQueryEntrustReq(failed);
        m_net.gateway.setScript(pb::QueryEntrustRequestMsg, nullptr);
        // A counter query answered after it proves the failed reply was handled (one dispatcher, in order).
        m_net.gateway.setScript(pb::QueryCounterEntrustRequestMessage, [](const vextest::KalMessage &request) {
            vextest::KalMessage reply;
            reply.set_messagetype(pb::QueryCounterEntrustResponseMessage);
            // The counter query uses the same body type as the order query; the message type sets
            // the two apart.
            pb::QueryEntrustResponse *body = reply.mutable_queryentrustresponse();
            fillHeader(body->mutable_responseparams(), request.queryentrustrequest().requestparams(), "0");
            *body->add_innerentrustresponse() = orderRecord(kSpot, "C2", 2);
            *body->add_innerentrustresponse() = orderRecord(kSpot, "C1", 8);
            body->set_securitycode("600000");
            return std::optional<vextest::KalMessage>(reply);
        });
        TSQueryEntrustField counter {};
        const QString counterSeq = newSeqId();
        prepare(counter, kSpot, counterSeq);
        session()->sendQueryCounterEntrustReq(counter);
        QVERIFY(waitForReply(MSG_COUNTER_ENTRUST_QUERY_REPLY, counterSeq));

        // These zero counts mean something because they are read after the counter reply arrived.
        QCOMPARE(m_bus.count(MSG_ENTRUST_QUERY_REPLY), 0);
        QCOMPARE(m_bus.count(MSG_ENTRUST_QUERY_PAGE_REPLY), 0);
        TSEntrustEntityField order {};
        QCOMPARE(
            VexBusinessData::GetInstance()->GetKalOrderByOrderID(QString(), kSpot, QStringLiteral("BAD1"), order), 0);
        const QVariantMap data = m_bus.posts(MSG_COUNTER_ENTRUST_QUERY_REPLY).first().data;
        // The numbers keep the gateway's order, C2 before C1; a sorted list would fail here.
        QCOMPARE(data.value(KEY_ENTRUST_NO_LIST).toStringList(), QStringList({ "C2", "C1" }));
        QCOMPARE(data.value(KEY_ERROR_CODE).toInt(), 0);
        QCOMPARE(data.value(KEY_SECURITY_CODE).toString(), QStringLiteral("600000"));
        QCOMPARE(data.value(KEY_CLIENT_SEQ_ID).toString(), counterSeq);
        m_net.gateway.setScript(pb::QueryCounterEntrustRequestMessage, nullptr);
    }

    // Stops the process-wide session while the gateway fixture, a member of this object, still
    // exists.
    void cleanupTestCase() { session()->shutdown(); }
};

QTEST_GUILESS_MAIN(TestBizLogicQueries)
#include "tst_bizlogicqueries.moc"
