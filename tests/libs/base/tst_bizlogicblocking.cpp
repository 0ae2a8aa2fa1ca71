#include "CTradelinkImp.h"
#include "SessionFixture.h"
#include "TradeProtocol.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

// Blocking requests whose reply comes behind callbacks that are slow to run, against the loopback trade gateway,
// with a callback queue bound small enough for a few replies to fill it.

namespace {

constexpr int kQueueBound = 16 << 10;

// The session with one callback that can be made to hold the callback thread: once armed, the next order page or
// order push waits until the session is let go. Neither reaches the store (nothing here is about them).
class GatedSession : public VexBizLogic
{
public:
    std::atomic<int> held { 0 };

    void arm()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closed = true;
        m_armed = true;
    }
    void letGo()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closed = false;
        m_armed = false;
        m_opened.notify_all();
    }

    void onQueryEntrustReply(const TSQueryEntrustReplyField &) override { holdHere(); }
    void onEntrustPush(const TSEntrustEntityField &) override { holdHere(); }

private:
    void holdHere()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_armed)
            return;
        m_armed = false;
        ++held;
        m_opened.wait(lock, [this] { return !m_closed; });
    }

    std::mutex m_mutex;
    std::condition_variable m_opened;
    bool m_armed = false;
    bool m_closed = false;
};

GatedSession *gated()
{
    // Never freed, like the process-wide session.
    static GatedSession *session = new GatedSession();
    return session;
}

vextest::KalMessage orderPage(const char *seqId, int orders)
{
    vextest::KalMessage page;
    page.set_messagetype(pb::QueryEntrustResponseMsg);
    pb::QueryEntrustResponse *body = page.mutable_queryentrustresponse();
    body->mutable_responseparams()->set_clientseqid(seqId);
    for (int i = 0; i < orders; ++i)
        body->add_innerentrustresponse()->set_entrustno(std::to_string(i));
    return page;
}

vextest::KalMessage orderPush(int n)
{
    vextest::KalMessage push;
    push.set_messagetype(pb::TrellonTransactionPushMsg);
    push.mutable_trellontransactionpush()->set_messagetype(pb::Entrust);
    push.mutable_trellontransactionpush()->mutable_entrustentity()->set_entrustno(std::to_string(n));
    return push;
}

vextest::KalMessage loginReply()
{
    vextest::KalMessage reply;
    reply.set_messagetype(pb::LoginReplyMsg);
    pb::LoginReply *body = reply.mutable_loginreply();
    body->mutable_userinfo()->set_username("trader01");
    pb::FundAccountInfo *account = body->add_fundaccounts();
    account->set_fundaccount("100200300400");
    account->set_assetprop("0");
    return reply;
}

vextest::KalMessage securityInfoReply()
{
    vextest::KalMessage reply;
    reply.set_messagetype(pb::MdcSecurityInfoReplyMsg);
    pb::MdcSecurityInfoReply *body = reply.mutable_mdcsecurityinforeply();
    for (int i = 0; i < 3; ++i) {
        pb::MdcSecurityInfo *item = body->add_mdcsecurityinfo();
        item->set_stockcode(std::to_string(600000 + i));
        item->set_securitytype(2);
    }
    return reply;
}

// The fund-account login and the password check: their results echo the request's client sequence id.
bool echoesSeqId(const QString &kind)
{
    return kind == QLatin1String("fund account") || kind == QLatin1String("password check");
}

int requestType(const QString &kind)
{
    if (kind == QLatin1String("login") || kind == QLatin1String("re-login on link"))
        return pb::LoginMsg;
    if (kind == QLatin1String("fund account"))
        return pb::FundAccLoginReqMsg;
    if (kind == QLatin1String("password check"))
        return pb::ValidateFundAccPwdMsg;
    return pb::MdcSecurityInfoQueryMsg;
}

std::string seqIdOf(const vextest::KalMessage &request)
{
    if (request.messagetype() == pb::FundAccLoginReqMsg)
        return request.fundaccloginrequest().clientseqid();
    return request.validatefundaccpwdrequest().clientseqid();
}

// A result of the fund-account login or the password check for the request of client sequence id seqId: the
// caller's own (code 0; the login with two stock accounts) or, `stale`, one meant for another request.
vextest::KalMessage resultFor(const QString &kind, const std::string &seqId, bool stale)
{
    vextest::KalMessage reply;
    if (kind == QLatin1String("fund account")) {
        reply.set_messagetype(pb::FundAccLoginResultMsg);
        pb::FundAccLoginResult *body = reply.mutable_fundaccloginresult();
        body->set_fundaccount("100200300400");
        body->set_clientseqid(seqId);
        body->set_retcode(stale ? 9 : 0);
        body->set_reterrorinfo(stale ? "stale" : "");
        body->add_stockaccount();
        if (!stale)
            body->add_stockaccount();
    } else {
        reply.set_messagetype(pb::ValidateFundAccPwdResultMsg);
        pb::ValidateFundAccPwdReply *body = reply.mutable_validatefundaccpwdreply();
        body->set_fundaccount("100200300400");
        body->set_clientseqid(seqId);
        body->set_retcode(stale ? 9 : 0);
        body->set_reterrorinfo(stale ? "stale" : "");
    }
    return reply;
}

// The caller's own reply to `request`.
vextest::KalMessage replyTo(const QString &kind, const vextest::KalMessage &request)
{
    if (echoesSeqId(kind))
        return resultFor(kind, seqIdOf(request), false);
    return kind == QLatin1String("query") ? securityInfoReply() : loginReply();
}

// What a caller's own reply holds in the answer's items: the accounts of a login, the items of a query, the stock
// accounts of a fund-account login.
int ownItems(const QString &kind)
{
    if (kind == QLatin1String("password check"))
        return -1;
    return kind == QLatin1String("query") ? 3 : kind == QLatin1String("fund account") ? 2 : 1;
}

// The answer to a blocking request, as the caller gets it.
struct Answer
{
    qint64 code = -7;
    QByteArray text;
    int items = -1;
};

// The request of `kind` as a caller sends it; seqId empty: the session numbers it.
Answer ask(const QString &kind, const char *seqId = "")
{
    Answer answer;
    if (kind == QLatin1String("fund account")) {
        TSFundAccLoginField request {};
        setText(request.UserName, "trader01");
        setText(request.FundAccount, "100200300400");
        setText(request.clientSeqId, seqId);
        TSFundAccLoginReplyField reply {};
        gated()->FunAccReq(request, reply);
        answer = Answer { reply.RetCode, reply.RetErrorInfo, reply.count };
    } else if (kind == QLatin1String("password check")) {
        TSValidateFundAccPwdField request {};
        setText(request.userName, "trader01");
        setText(request.fundAccount, "100200300400");
        setText(request.clientSeqId, seqId);
        TSValidateFundAccPwdReplyField reply {};
        gated()->FundAccValidatePwdReq(request, reply);
        answer = Answer { reply.RetCode, reply.RetErrorInfo, -1 };
    } else if (kind == QLatin1String("re-login on link")) {
        TSLoginParamField param {};
        setText(param.UserName, "trader01");
        TSLoginReplyField reply {};
        gated()->LoginReqOnLink(param, reply);
        answer = Answer { reply.RetCode, reply.RetErrorInfo, reply.fundAccountCount };
        VexBizLogic::releaseLists(reply);
    } else if (kind == QLatin1String("login")) {
        TSLoginParamField param {};
        setText(param.UserName, "trader01");
        TSLoginReplyField reply {};
        gated()->LoginReq(param, reply);
        answer = Answer { reply.RetCode, reply.RetErrorInfo, reply.fundAccountCount };
        VexBizLogic::releaseLists(reply);
    } else {
        TSQueryMdcSecurityInfoField request {};
        TSQueryMdcSecurityInfoReplyField reply {};
        gated()->SecurityInfoReq(request, reply);
        answer = Answer { reply.RetCode, reply.RetErrorInfo, reply.count };
        VexBizLogic::releaseLists(reply);
    }
    return answer;
}

// The waits the log told of going on past their bound, since the test began watching.
std::atomic<int> extendedWaits { 0 };
QtMessageHandler previousHandler = nullptr;

void watchLog(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (text.contains(QLatin1String("read its reply in time; waiting on")))
        ++extendedWaits;
    previousHandler(type, context, text);
}

} // namespace

class TestBizLogicBlocking : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    GatewaySession m_net;

    // Sends the request of `kind` on a thread of its own, the gateway answering it with `ahead` and the reply in
    // one write; the callback thread is held at the first of `ahead` until `openWhen` holds, or the caller has its
    // answer.
    Answer askBehind(const QString &kind, const QByteArray &ahead, const std::function<bool()> &openWhen)
    {
        return askBehind(
            kind,
            [kind, ahead](
                const vextest::KalMessage &request) { return ahead + vexgateway::tradeFrame(replyTo(kind, request)); },
            openWhen);
    }

    // The same, the gateway answering the request with what `wireFor` makes of it.
    Answer askBehind(const QString &kind, const std::function<QByteArray(const vextest::KalMessage &)> &wireFor,
        const std::function<bool()> &openWhen, const char *seqId = "")
    {
        vextest::TradeGateway &gateway = m_net.gateway;
        gateway.setScript(requestType(kind), [&gateway, wireFor](const vextest::KalMessage &request) {
            gateway.peer().sendRaw(wireFor(request));
            return std::optional<vextest::KalMessage>();
        });
        GatedSession *session = gated();
        session->arm();
        const auto restore = qScopeGuard([&] {
            session->letGo();
            gateway.setScript(requestType(kind), nullptr);
        });
        std::atomic<bool> done { false };
        Answer answer;
        std::thread caller([&] {
            answer = ask(kind, seqId);
            done = true;
        });
        const bool opened = QTest::qWaitFor([&] { return done || openWhen(); }, 30000);
        session->letGo();
        caller.join();
        if (!opened)
            qWarning("the condition to let the callbacks run never held");
        return answer;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
        QSettings settings;
        settings.setValue(QStringLiteral("tradelink/callbackQueueBytes"), kQueueBound);
        settings.sync();
        QVERIFY(m_net.start(gated()));
    }

    void init()
    {
        gated()->SetTimeoutMilliseconds(20000);
        gated()->SetReadReplyGraceMilliseconds(0);
        extendedWaits = 0;
    }

    void cleanupTestCase() { gated()->shutdown(); }

    void theAwaitedReplyIsNeverRefusedForRoom_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("re-login") << "login";
        QTest::newRow("blocking query") << "query";
    }

    // The reply comes in the same read as an order page many times the queue's bound once parsed, behind a callback
    // that holds the callback thread: the page takes the queue past twice the bound, where even a waiting caller's
    // reading stops. The reply, read once the callbacks go on, comes whole: never refused for room.
    void theAwaitedReplyIsNeverRefusedForRoom()
    {
        QFETCH(QString, kind);
        const QByteArray ahead
            = vexgateway::tradeFrame(orderPage("held", 0)) + vexgateway::tradeFrame(orderPage("large", 2000));
        const Answer answer = askBehind(kind, ahead, [] { return CTradelinkImp::readingHeldBack(); });
        QVERIFY(gated()->held.load() > 0);
        QCOMPARE(QString::fromUtf8(answer.text), QString());
        QCOMPARE(answer.code, qint64(0));
        QCOMPARE(answer.items, kind == QLatin1String("login") ? 1 : 3);
        QTRY_VERIFY_WITH_TIMEOUT(!CTradelinkImp::readingHeldBack(), 10000);
    }

    // A short bound on the wait: the reply is read in time, but its callback comes behind pushes that hold the
    // callback thread past the bound. The wait goes on for it.
    void aReplyReadInTimeIsWaitedFor_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("re-login") << "login";
        QTest::newRow("blocking query") << "query";
    }

    void aReplyReadInTimeIsWaitedFor()
    {
        QFETCH(QString, kind);
        gated()->SetTimeoutMilliseconds(2000); // short, yet ample for the reply to be read on a loaded machine
        gated()->SetReadReplyGraceMilliseconds(60000);
        QByteArray ahead;
        for (int i = 0; i < 3; ++i) // few, so that reading is not held back before the reply
            ahead += vexgateway::tradeFrame(orderPush(i));
        previousHandler = qInstallMessageHandler(watchLog);
        const auto restore = qScopeGuard([] { qInstallMessageHandler(previousHandler); });
        const Answer answer = askBehind(kind, ahead, [] { return extendedWaits.load() > 0; });
        QCOMPARE(answer.code, qint64(0));
        QCOMPARE(extendedWaits.load(), 1);
        QCOMPARE(answer.items, kind == QLatin1String("login") ? 1 : 3);
    }

    // A result echoing another request's client sequence id comes first, behind a page that takes the queue past
    // twice the bound: it is not the caller's answer; the caller's own result, behind it, is, and whole.
    void aResultOfAnotherRequestIsNotTheAnswer_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("ahead");
        QTest::newRow("fund-account login, result of another request") << "fund account"
                                                                       << "other";
        QTest::newRow("fund-account login retried, late result of the first") << "fund account"
                                                                              << "timed out";
        QTest::newRow("password check, result of another request") << "password check"
                                                                   << "other";
        QTest::newRow("fund-account login, result echoing no id") << "fund account"
                                                                  << "no id";
    }

    void aResultOfAnotherRequestIsNotTheAnswer()
    {
        QFETCH(QString, kind);
        QFETCH(QString, ahead);
        std::string earlier = "999999999";
        const char *seqId = "";
        if (ahead == QLatin1String("timed out")) {
            // The first request goes unanswered until after its wait; the retry, numbered anew, gets both results.
            gated()->SetTimeoutMilliseconds(500);
            const Answer first = ask(kind, "71001");
            QCOMPARE(first.code, qint64(2));
            gated()->SetTimeoutMilliseconds(20000);
            earlier = "71001";
            seqId = "71002";
        }
        const bool echo = ahead != QLatin1String("no id");
        const Answer answer = askBehind(
            kind,
            [kind, earlier, echo](const vextest::KalMessage &request) {
                QByteArray wire
                    = vexgateway::tradeFrame(orderPage("held", 0)) + vexgateway::tradeFrame(orderPage("large", 2000));
                if (echo)
                    wire += vexgateway::tradeFrame(resultFor(kind, earlier, true));
                return wire + vexgateway::tradeFrame(resultFor(kind, echo ? seqIdOf(request) : std::string(), false));
            },
            [] { return CTradelinkImp::readingHeldBack(); }, seqId);
        QVERIFY(gated()->held.load() > 0);
        QCOMPARE(QString::fromUtf8(answer.text), QString());
        QCOMPARE(answer.code, qint64(0));
        QCOMPARE(answer.items, ownItems(kind));
        QTRY_VERIFY_WITH_TIMEOUT(!CTradelinkImp::readingHeldBack(), 10000);
    }

    // The same on the GUI thread (the test's main thread), whose wait freezes the screen: it keeps its bound and
    // ends in a time-out, the reply read but not yet called back counting as not come. Should the wait go on, the
    // callbacks are let go at once, so that a fault shows quickly.
    void aGuiThreadWaitEndsAtItsBound_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("re-login") << "login";
        QTest::newRow("blocking query") << "query";
        QTest::newRow("fund-account login") << "fund account";
    }

    void aGuiThreadWaitEndsAtItsBound()
    {
        QFETCH(QString, kind);
        QCOMPARE(QThread::currentThread(), QCoreApplication::instance()->thread());
        gated()->SetTimeoutMilliseconds(2000); // short, yet ample for the reply to be read on a loaded machine
        gated()->SetReadReplyGraceMilliseconds(60000);
        vextest::TradeGateway &gateway = m_net.gateway;
        std::atomic<int> answered { 0 };
        gateway.setScript(requestType(kind), [&gateway, kind, &answered](const vextest::KalMessage &request) {
            QByteArray wire;
            for (int i = 0; i < 3; ++i)
                wire += vexgateway::tradeFrame(orderPush(i));
            gateway.peer().sendRaw(wire + vexgateway::tradeFrame(replyTo(kind, request)));
            ++answered;
            return std::optional<vextest::KalMessage>();
        });
        previousHandler = qInstallMessageHandler(watchLog);
        GatedSession *session = gated();
        const int heldBefore = session->held.load();
        session->arm();
        std::atomic<bool> done { false };
        std::thread opener([&] {
            static_cast<void>(QTest::qWaitFor([&] { return extendedWaits.load() > 0 || done; }, 30000));
            session->letGo();
        });
        const auto restore = qScopeGuard([&] {
            done = true;
            opener.join();
            session->letGo();
            qInstallMessageHandler(previousHandler);
            gateway.setScript(requestType(kind), nullptr);
        });
        const Answer answer = ask(kind);
        QCOMPARE(answered.load(), 1);
        QCOMPARE(session->held.load(), heldBefore + 1); // the callbacks were held at the first push
        QCOMPARE(extendedWaits.load(), 0);
        QCOMPARE(answer.code, qint64(2));
    }

    // The reply is read in time, its callback held behind pushes, and the link drops while the wait goes on for
    // it: the wait ends at once with the drop, whichever request it is, and gives no answer from the gone link.
    void aDropEndsTheWaitForAReplyRead_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("login") << "login";
        QTest::newRow("re-login on link") << "re-login on link";
        QTest::newRow("blocking query") << "query";
        QTest::newRow("fund-account login") << "fund account";
    }

    void aDropEndsTheWaitForAReplyRead()
    {
        QFETCH(QString, kind);
        gated()->SetTimeoutMilliseconds(2000); // short, yet ample for the reply to be read on a loaded machine
        gated()->SetReadReplyGraceMilliseconds(120000);
        vextest::TradeGateway &gateway = m_net.gateway;
        gateway.setScript(requestType(kind), [&gateway, kind](const vextest::KalMessage &request) {
            QByteArray wire;
            for (int i = 0; i < 3; ++i)
                wire += vexgateway::tradeFrame(orderPush(i));
            gateway.peer().sendRaw(wire + vexgateway::tradeFrame(replyTo(kind, request)));
            return std::optional<vextest::KalMessage>();
        });
        previousHandler = qInstallMessageHandler(watchLog);
        GatedSession *session = gated();
        session->arm();
        std::atomic<bool> done { false };
        Answer answer;
        std::thread caller([&] {
            answer = ask(kind);
            done = true;
        });
        const auto restore = qScopeGuard([&] {
            session->letGo();
            caller.join();
            qInstallMessageHandler(previousHandler);
            gateway.setScript(requestType(kind), nullptr);
            // Up again for what follows, whatever this case came to.
            static_cast<void>(QTest::qWaitFor([&] { return !session->GetConnectStatus(); }, 10000));
            session->connect();
            static_cast<void>(QTest::qWaitFor([&] { return session->GetConnectStatus(); }, 15000));
        });
        QVERIFY(QTest::qWaitFor([&] { return extendedWaits.load() > 0 || done; }, 30000));
        QVERIFY(!done);
        gateway.dropConnections();
        // Ended while the callbacks are still held: the grace is far longer than this.
        QVERIFY(QTest::qWaitFor([&] { return done.load(); }, 30000));
        QCOMPARE(answer.code, qint64(2));
        QCOMPARE(QString::fromUtf8(answer.text), QStringLiteral("交易网关断链，未收到应答！"));
    }
};

QTEST_GUILESS_MAIN(TestBizLogicBlocking)
#include "tst_bizlogicblocking.moc"
