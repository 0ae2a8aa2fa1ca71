/*
 * Tests the session's blocking requests: which reply a waiting caller gets, what happens when none
 * comes, and what a login leaves in the store. A call sends its request and then waits for a
 * callback to bring the reply or for the time-out to end it; the tests shape this with scripts,
 * reply delays and messages the gateway sends unasked. ProbeSession can hold a caller between
 * sending and waiting, and counts handled replies. One probe and one store last for the whole run,
 * so init restores the hook, time-out, delay and scripts, and the test that drops the connection
 * comes after those that need it.
 */
#include "SessionFixture.h"

#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>

using namespace std::chrono_literals;

namespace {

// The session with two probes: a hook that runs right after a login or fund-account login request went out,
// and counters of the replies the callbacks finished handling.
class ProbeSession : public VexBizLogic
{
public:
    // Runs on the caller's thread, inside the blocking call, after the request went out and before
    // the wait begins.
    std::function<void()> afterSend;
    // Atomic because the counters are raised where replies are handled and read by the test, which
    // may be on another thread.
    std::atomic<int> loginReplies { 0 };
    std::atomic<int> fundAccReplies { 0 };
    std::atomic<int> portfolioAddReplies { 0 };

    // The blocking login sends through this virtual method, so a hook that does not return puts
    // off the start of the wait.
    void sendLoginReq(const TSLoginParamField &request) override
    {
        VexBizLogic::sendLoginReq(request);
        if (afterSend)
            afterSend();
    }
    void sendFundAccLoginReq(const TSFundAccLoginField &request) override
    {
        VexBizLogic::sendFundAccLoginReq(request);
        if (afterSend)
            afterSend();
    }
    void onLoginReply(const TSLoginReplyField &reply) override
    {
        // The base handler runs first, so a test that sees the counter rise knows the reply was
        // fully dealt with. Counting first would let the test go on halfway through.
        VexBizLogic::onLoginReply(reply);
        ++loginReplies;
    }
    void onFundAccLoginReply(const TSFundAccLoginReplyField &reply) override
    {
        VexBizLogic::onFundAccLoginReply(reply);
        ++fundAccReplies;
    }
    void onPortfolioInfoReplyAdd(const TSPMReply &reply) override
    {
        VexBizLogic::onPortfolioInfoReplyAdd(reply);
        ++portfolioAddReplies;
    }
};

// The first account is 100200300400 of kind "0"; any further one is 988000000001 of kind "7", so
// more than two would repeat that number. A non-zero code adds an error text but leaves the lists
// as asked.
vextest::KalMessage loginReply(int retCode, const char *user, int accounts, int functions)
{
    vextest::KalMessage reply;
    reply.set_messagetype(pb::LoginReplyMsg);
    pb::LoginReply *body = reply.mutable_loginreply();
    body->set_retcode(retCode);
    body->set_reterrorinfo(retCode == 0 ? "" : "密码错误");
    body->mutable_userinfo()->set_username(user);
    for (int i = 0; i < accounts; ++i) {
        pb::FundAccountInfo *account = body->add_fundaccounts();
        account->set_fundaccount(i == 0 ? "100200300400" : "988000000001");
        account->set_assetprop(i == 0 ? "0" : "7");
    }
    for (int i = 0; i < functions; ++i) {
        pb::FuncList *function = body->add_funclist();
        // Ids count up from 100: three functions get 100, 101 and 102, hence the 102 expected at
        // index 2 in the login test.
        function->set_funcid(100 + i);
        function->set_funcname("功能");
    }
    return reply;
}

// Copies the account and the client sequence id from the request the gateway received, so the
// result can be matched with the caller that is waiting for it. The partition type 2 is looked up
// again in the store test.
vextest::KalMessage fundAccReply(const pb::FundAccLoginRequest &request, int retCode, int stockAccounts)
{
    vextest::KalMessage reply;
    reply.set_messagetype(pb::FundAccLoginResultMsg);
    pb::FundAccLoginResult *body = reply.mutable_fundaccloginresult();
    body->set_retcode(retCode);
    body->set_reterrorinfo(retCode == 0 ? "" : "资金账户已冻结");
    body->set_fundaccount(request.fundaccount());
    body->set_clientseqid(request.clientseqid());
    body->set_partitiontype(2);
    body->set_assetprop("0");
    for (int i = 0; i < stockAccounts; ++i) {
        pb::StockAccountInfo *stock = body->add_stockaccount();
        stock->set_stockaccount(i == 0 ? "A123456789" : "0123456789");
        stock->set_fundaccount(request.fundaccount());
        stock->set_exchangetype(i == 0 ? 101 : 102);
    }
    return reply;
}

// Each request built here has the same client id "7001", so in tests with several callers or
// repeated calls that id does not tell the requests apart.
TSFundAccLoginField fundAccRequest(const char *account)
{
    TSFundAccLoginField request {};
    setText(request.UserName, "trader01");
    setText(request.FundAccount, account);
    setText(request.PassWord, "123456");
    setText(request.clientSeqId, "7001");
    return request;
}

// Created on the first call, which initTestCase makes before the network starts; its check of a
// session without transport relies on that.
ProbeSession *probe()
{
    // Never freed, like the process-wide session.
    static ProbeSession *session = new ProbeSession();
    return session;
}

} // namespace

// Blocking requests and the session and account callbacks, against the loopback trade gateway.
class TestBizLogicSession : public QObject
{
    Q_OBJECT

    GatewaySession m_net;
    BusRecorder m_bus { { MSG_FUND_ACC_LOGIN_REPLY, MSG_STRATEGY_API_CONFIG_REPLY, MSG_VALIDATE_FUND_ACC_PWD_REPLY },
        { EVT_TRADE_CONNECTION_STATUS, EVT_KICKED_OFF } };

private slots:
    void initTestCase()
    {
        ProbeSession *session = probe();
        // Before init the gateway client has no transport: the caller gets a failed reply, not an exception.
        TSLoginParamField param {};
        TSLoginReplyField reply {};
        session->LoginReq(param, reply);
        // The session sets -1 itself for a request that could not be sent. A wait that ran out
        // gives 2, as silentGatewayTimesOut shows.
        QCOMPARE(reply.RetCode, -1);
        QVERIFY(QByteArray(reply.RetErrorInfo).contains("netHandle is nullptr"));

        QVERIFY(m_net.start(session));
        // The status is posted asynchronously, hence the retry. The last post is the one that
        // counts, since earlier ones may report another state.
        QTRY_VERIFY(m_bus.count(EVT_TRADE_CONNECTION_STATUS) >= 1);
        QCOMPARE(m_bus.posts(EVT_TRADE_CONNECTION_STATUS).last().data.value(KEY_CONNECTED).toBool(), true);
    }

    void init()
    {
        // The hook set in replyBeforeTheWaitIsTaken refers to locals of that method, so it must be
        // gone before another test sends a login.
        probe()->afterSend = nullptr;
        // The gateway answers: a wait for its reply takes the tests' bound. A row that means the time-out sets its own.
        probe()->SetTimeoutMilliseconds(vextest::waitBound());
        // Takes back the 100 ms delay of twoCallersOfOneKindGetTheirOwnReplies, which would slow
        // the later tests.
        m_net.gateway.setReplyDelay(0ms);
        m_net.gateway.setScript(pb::LoginMsg, nullptr);
        m_net.gateway.setScript(pb::FundAccLoginReqMsg, nullptr);
        m_bus.clear();
    }

    void loginFillsTheStoreAndHandsOutOwnLists()
    {
        m_net.gateway.setScript(pb::LoginMsg, [](const vextest::KalMessage &) {
            return std::optional<vextest::KalMessage>(loginReply(0, "trader01", 2, 3));
        });
        TSLoginParamField param {};
        setText(param.UserName, "trader01");
        setText(param.PassWord, "secret");
        TSLoginReplyField reply {};
        probe()->LoginReq(param, reply);

        QCOMPARE(reply.RetCode, qint64(0));
        QCOMPARE(reply.fundAccountCount, 2);
        QCOMPARE(reply.funcListCount, 3);
        QCOMPARE(QByteArray(reply.fundAccounts[1].FundAccount), QByteArray("988000000001"));
        QCOMPARE(reply.funcList[2].FuncId, 102);
        VexBusinessData *store = VexBusinessData::GetInstance();
        QCOMPARE(QByteArray(store->GetLoginAccount().UserName), QByteArray("trader01"));
        // The store lists the accounts in the order the gateway sent them.
        QCOMPARE(store->GetAllFundAccounts(), QStringList({ "100200300400", "988000000001" }));
        QCOMPARE(int(store->GetFundAccountType("988000000001")), 7);
        QList<TSFuncField> functions;
        store->GetUserFuncs(functions);
        QCOMPARE(functions.size(), 3);
        QString user, mac, ip;
        // The user name given out here was set by the login above.
        probe()->getUserCfgInfo(user, mac, ip);
        QCOMPARE(user, QStringLiteral("trader01"));

        // A second login replaces the stored copy; the lists handed out before stay the caller's.
        TSLoginReplyField again {};
        probe()->LoginReq(param, again);
        QCOMPARE(QByteArray(reply.fundAccounts[0].FundAccount), QByteArray("100200300400"));
        // Both replies own their lists, so each is released. The call also resets the pointers and
        // counts, which the next check confirms.
        VexBizLogic::releaseLists(reply);
        VexBizLogic::releaseLists(again);
        QVERIFY(reply.fundAccounts == nullptr && reply.funcListCount == 0);
    }

    void silentGatewayTimesOut_data()
    {
        QTest::addColumn<QString>("kind");
        // The message number under which the gateway counts the request; it serves to find the
        // request afterwards.
        QTest::addColumn<int>("wireType");
        QTest::addColumn<QString>("text");
        QTest::newRow("login") << "login" << 2002 << "超时，未获取到登录响应！";
        QTest::newRow("fund-account login") << "fundacc" << 2034 << "超时，未获取到中台响应！";
        QTest::newRow("portfolio add") << "portfolio" << 3202 << "超时，未收到请求响应！";
    }

    void silentGatewayTimesOut()
    {
        QFETCH(QString, kind);
        QFETCH(int, wireType);
        QFETCH(QString, text);
        // Short, because this test really waits until the time-out; init puts the long bound back
        // for the next row.
        probe()->SetTimeoutMilliseconds(100);
        // Taken before the request is sent, so that waiting for one more message finds this row's
        // request and not an earlier one of the same type.
        const int before = m_net.gateway.receivedCount(wireType);
        qint64 code = 0;
        QByteArray message;
        // Each kind has its own reply struct, so code and text are copied out of the branch and
        // checked together below. The byte array holds its own copy of the text, which outlives
        // the reply.
        if (kind == QLatin1String("login")) {
            TSLoginParamField param {};
            TSLoginReplyField reply {};
            probe()->LoginReq(param, reply);
            code = reply.RetCode;
            message = reply.RetErrorInfo;
            // A login that timed out hands out no account list, so nothing has to be released.
            QVERIFY(reply.fundAccounts == nullptr);
        } else if (kind == QLatin1String("fundacc")) {
            TSFundAccLoginReplyField reply {};
            probe()->FunAccReq(fundAccRequest("100200300400"), reply);
            code = reply.RetCode;
            message = reply.RetErrorInfo;
        } else {
            TSPortfolioInfoParamField param {};
            TSPMReply reply {};
            probe()->addPortfolioInfo(param, reply);
            code = reply.RetCode;
            message = reply.RetErrorInfo;
        }
        // All three kinds share the code 2 and differ in their text.
        QCOMPARE(code, qint64(2));
        QCOMPARE(QString::fromUtf8(message), text);
        const std::optional<vextest::ReceivedMessage> request = m_net.gateway.waitForMessage(wireType, before + 1);
        QVERIFY(request); // sent all the same
        // Unanswered when its wait ended, the request is owed the next reply of its kind on the link: the gateway
        // answers it late, so that no answer of the row is owed when the next begins. The fund-account login's
        // result echoes its id, and is owed nothing.
        if (kind == QLatin1String("login")) {
            // Read before the send, since the reply may already be handled by the time send
            // returns.
            const int replies = probe()->loginReplies;
            m_net.gateway.send(loginReply(0, "trader01", 0, 0));
            QTRY_VERIFY(probe()->loginReplies > replies);
        } else if (kind == QLatin1String("portfolio")) {
            const int replies = probe()->portfolioAddReplies;
            // The usual answer is built from the request the gateway recorded, so it fits what the
            // session actually sent.
            m_net.gateway.send(*vextest::TradeGateway::defaultReply(request->envelope));
            QTRY_VERIFY(probe()->portfolioAddReplies > replies);
        }
    }

    // The reply is fully handled before the caller starts waiting: it must still be taken.
    void replyBeforeTheWaitIsTaken_data()
    {
        QTest::addColumn<bool>("login");
        QTest::newRow("login") << true;
        QTest::newRow("fund-account login") << false;
    }

    void replyBeforeTheWaitIsTaken()
    {
        QFETCH(bool, login);
        m_net.gateway.setScript(pb::LoginMsg, [](const vextest::KalMessage &) {
            return std::optional<vextest::KalMessage>(loginReply(0, "trader01", 0, 0));
        });
        m_net.gateway.setScript(pb::FundAccLoginReqMsg, [](const vextest::KalMessage &request) {
            return std::optional<vextest::KalMessage>(fundAccReply(request.fundaccloginrequest(), 0, 0));
        });
        ProbeSession *session = probe();
        // Points to the counter of the kind under test, so one hook serves both rows.
        std::atomic<int> &handled = login ? session->loginReplies : session->fundAccReplies;
        const int before = handled;
        // Holds the caller until the callback has counted the reply, which puts the reply before
        // the wait. A failed check in here leaves the hook, not the test method.
        session->afterSend = [&] { QVERIFY(QTest::qWaitFor([&] { return handled > before; }, vextest::waitBound())); };
        // Longer than the tests' bound: only the reply kept before the wait began can end it in time.
        constexpr int kReplyWaitMs = 600000;
        static_assert(vextest::waitBound() < kReplyWaitMs, "the reply wait must outlast the tests' bound");
        session->SetTimeoutMilliseconds(kReplyWaitMs);

        // A start value that no reply in this test carries, so a code that was never copied fails
        // the comparison with 0.
        qint64 code = -7;
        if (login) {
            TSLoginParamField param {};
            TSLoginReplyField reply {};
            session->LoginReq(param, reply);
            code = reply.RetCode;
        } else {
            TSFundAccLoginReplyField reply {};
            session->FunAccReq(fundAccRequest("100200300400"), reply);
            code = reply.RetCode;
            QCOMPARE(QByteArray(reply.FundAccount), QByteArray("100200300400"));
        }
        QCOMPARE(code, qint64(0));
    }

    void lateReplyDoesNotAnswerTheNextRequest()
    {
        // The gateway keeps the first request's answer until its wait is over, then gives it.
        auto calls = std::make_shared<std::atomic<int>>(0);
        m_net.gateway.setScript(pb::FundAccLoginReqMsg, [calls](const vextest::KalMessage &request) {
            // The first request gets an empty optional, which means no answer; later ones are
            // answered with the text "second".
            if (++*calls == 1)
                return std::optional<vextest::KalMessage>();
            vextest::KalMessage reply = fundAccReply(request.fundaccloginrequest(), 0, 0);
            reply.mutable_fundaccloginresult()->set_reterrorinfo("second");
            return std::optional<vextest::KalMessage>(reply);
        });
        const int requests = m_net.gateway.receivedCount(pb::FundAccLoginReqMsg);
        // The first wait has to run out, so it is kept to 50 ms.
        probe()->SetTimeoutMilliseconds(50);
        const int handled = probe()->fundAccReplies;
        TSFundAccLoginReplyField first {};
        probe()->FunAccReq(fundAccRequest("100200300400"), first);
        QCOMPARE(first.RetCode, 2);
        const std::optional<vextest::ReceivedMessage> asked
            = m_net.gateway.waitForMessage(pb::FundAccLoginReqMsg, requests + 1);
        QVERIFY(asked);
        // Built from the recorded request, so the late reply carries the very ids the session sent
        // and is a true answer to the first request.
        vextest::KalMessage late = fundAccReply(asked->envelope.fundaccloginrequest(), 0, 0);
        late.mutable_fundaccloginresult()->set_reterrorinfo("first");
        m_net.gateway.send(late);
        QTRY_VERIFY(probe()->fundAccReplies > handled); // the late reply came and went

        // The second request is answered, so it gets the long bound back; 50 ms could end its wait
        // too early.
        probe()->SetTimeoutMilliseconds(vextest::waitBound());
        TSFundAccLoginReplyField second {};
        probe()->FunAccReq(fundAccRequest("100200300400"), second);
        QCOMPARE(second.RetCode, 0);
        // Both replies name the same account and carry code 0, so the text tells them apart:
        // "first" here would mean the late reply had been kept for the next caller.
        QCOMPARE(QByteArray(second.RetErrorInfo), QByteArray("second"));
    }

    void twoCallersOfOneKindGetTheirOwnReplies()
    {
        m_net.gateway.setScript(pb::FundAccLoginReqMsg, [](const vextest::KalMessage &request) {
            return std::optional<vextest::KalMessage>(fundAccReply(request.fundaccloginrequest(), 0, 0));
        });
        // The delay keeps the first request open long enough for the second to join it, so two
        // waits of one kind are pending together.
        m_net.gateway.setReplyDelay(100ms);
        TSFundAccLoginReplyField replyA {};
        TSFundAccLoginReplyField replyB {};
        std::thread a([&] { probe()->FunAccReq(fundAccRequest("100200300400"), replyA); });
        std::thread b([&] { probe()->FunAccReq(fundAccRequest("988000000001"), replyB); });
        // Joining both threads before reading makes the replies safe to compare without a lock.
        a.join();
        b.join();
        QCOMPARE(replyA.RetCode, 0);
        QCOMPARE(replyB.RetCode, 0);
        // Swapped replies would still have code 0 in both; the account numbers reveal the swap.
        QCOMPARE(QByteArray(replyA.FundAccount), QByteArray("100200300400"));
        QCOMPARE(QByteArray(replyB.FundAccount), QByteArray("988000000001"));
    }

    void fundAccountLoginUpdatesTheStore_data()
    {
        QTest::addColumn<int>("retCode");
        QTest::addColumn<int>("stockAccounts");
        QTest::newRow("accepted with two stock accounts") << 0 << 2;
        // The refusal also lists two stock accounts, so an empty store afterwards comes from the
        // code 5 and not from an empty reply.
        QTest::newRow("refused") << 5 << 2;
    }

    void fundAccountLoginUpdatesTheStore()
    {
        QFETCH(int, retCode);
        QFETCH(int, stockAccounts);
        // Each row has its own account, so what the accepted login stored cannot show up in the
        // refused row.
        const char *account = retCode == 0 ? "200300400500" : "300400500600";
        VexBusinessData::GetInstance()->AddFundAccount(fundAccount(account, "0"));
        m_net.gateway.setScript(pb::FundAccLoginReqMsg, [=](const vextest::KalMessage &request) {
            return std::optional<vextest::KalMessage>(
                fundAccReply(request.fundaccloginrequest(), retCode, stockAccounts));
        });
        TSFundAccLoginReplyField reply {};
        probe()->FunAccReq(fundAccRequest(account), reply);
        QCOMPARE(reply.RetCode, retCode);
        // The caller is given the gateway's count of 2 even when refused, while the store keeps 2
        // or 0 depending on the code.
        QCOMPARE(reply.count, stockAccounts);
        QVERIFY(reply.StockAccount == nullptr); // the caller gets the count only

        VexBusinessData *store = VexBusinessData::GetInstance();
        const TSFundAccountField stored = store->GetFundAccountById(account);
        QCOMPARE(stored.loginStatus, retCode == 0);
        QCOMPARE(store->GetStockAccounts(account, -1).size(), retCode == 0 ? stockAccounts : 0);
        int partition = 0;
        if (retCode == 0)
            QVERIFY(store->getFundAccountProp(account, &partition) && partition == 2);
        else
            QCOMPARE(QString::fromUtf8(stored.loginMessage), QStringLiteral("资金账户已冻结"));

        // Replies of earlier tests are announced after their callers return and may still arrive: count only this
        // account's announcements.
        const auto announced = [&] {
            QList<QVariantMap> mine;
            for (const BusPost &post : m_bus.posts(MSG_FUND_ACC_LOGIN_REPLY)) {
                if (post.data.value(KEY_FUND_ACCOUNT).toString() == QLatin1String(account))
                    mine.append(post.data);
            }
            return mine;
        };
        // The announcement may come after the blocking call has returned, hence the retry. A
        // refused login is announced as well, with its code in the data.
        QTRY_COMPARE(announced().size(), 1);
        const QVariantMap data = announced().first();
        QCOMPARE(data.value(KEY_ERROR_CODE).toInt(), retCode);
        QCOMPARE(data.value(KEY_FUND_ACCOUNT).toString(), QString::fromLatin1(account));
        // The announcement carries the id the caller put into its request.
        QCOMPARE(data.value(KEY_CLIENT_SEQ_ID).toString(), QStringLiteral("7001"));
    }

    void gatewayNoticesEndTheSession_data()
    {
        QTest::addColumn<int>("wireType");
        QTest::addColumn<int>("resultCode");
        // A no-login notice is reported as -99, whereas a logout reply passes on its own code, 0
        // here.
        QTest::newRow("no-login notice") << int(pb::NoLoginMsg) << -99;
        QTest::newRow("logout reply") << int(pb::LogoutReplyMsg) << 0;
    }

    void gatewayNoticesEndTheSession()
    {
        QFETCH(int, wireType);
        QFETCH(int, resultCode);
        vextest::KalMessage notice;
        notice.set_messagetype(static_cast<pb::KalMessageType>(wireType));
        if (wireType == pb::NoLoginMsg)
            notice.mutable_nologin()->set_username("trader01");
        else
            notice.mutable_logoutreply()->set_retcode(0);
        // No request precedes the notice; the gateway sends it unasked and the session has to
        // react to it.
        m_net.gateway.send(notice);
        QTRY_COMPARE(m_bus.count(EVT_KICKED_OFF), 1);
        const BusPost post = m_bus.posts(EVT_KICKED_OFF).first();
        QVERIFY(post.event);
        QCOMPARE(post.source, QStringLiteral("-1"));
        QCOMPARE(post.data.value(KEY_RESULT_CODE).toInt(), resultCode);
        QVERIFY(probe()->GetConnectStatus()); // the session itself stays up
    }

    void strategyConfigIsStoredOnlyWhenAccepted()
    {
        // The refused reply goes first. Once the accepted one has been announced, the refused one
        // has been handled too, so a count of 1 shows that it was passed over in silence.
        for (int retCode : { 1, 0 }) {
            vextest::KalMessage reply;
            reply.set_messagetype(pb::StrategyApiConfigReplyMsg);
            reply.mutable_strategyapiconfigqryreply()->set_retcode(retCode);
            reply.mutable_strategyapiconfigqryreply()->set_username(retCode == 0 ? "accepted" : "refused");
            m_net.gateway.send(reply);
        }
        QTRY_COMPARE(m_bus.count(MSG_STRATEGY_API_CONFIG_REPLY), 1);
        TSQueryStrategyApiConfigReplyField stored {};
        VexBusinessData::GetInstance()->GetStrategyApiConfig(stored);
        QCOMPARE(QByteArray(stored.userName), QByteArray("accepted"));
    }

    // Qt Test runs the slots in the order they are declared, so the link is cut after the tests
    // that use it.
    void droppedConnectionIsAnnounced()
    {
        m_net.gateway.dropConnections();
        QTRY_VERIFY(!probe()->GetConnectStatus());
        QTRY_VERIFY(m_bus.count(EVT_TRADE_CONNECTION_STATUS) >= 1);
        bool sawDown = false;
        // Looks through all the posts instead of the last, because a reconnect could add a
        // connected status after the one reporting the loss.
        for (const BusPost &post : m_bus.posts(EVT_TRADE_CONNECTION_STATUS))
            sawDown = sawDown || !post.data.value(KEY_CONNECTED).toBool();
        QVERIFY(sawDown);
    }

    // The probe is never destroyed, so no destructor would stop it; it is shut down here while the
    // gateway fixture still exists.
    void cleanupTestCase() { probe()->shutdown(); }
};

QTEST_GUILESS_MAIN(TestBizLogicSession)
#include "tst_bizlogicsession.moc"
