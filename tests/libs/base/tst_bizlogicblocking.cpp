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

// The answer to a blocking request, as the caller gets it.
struct Answer
{
    qint64 code = -7;
    QByteArray text;
    int items = -1;
};

Answer ask(const QString &kind)
{
    Answer answer;
    if (kind == QLatin1String("login")) {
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
        const int requestType = kind == QLatin1String("login") ? pb::LoginMsg : pb::MdcSecurityInfoQueryMsg;
        const vextest::KalMessage reply = kind == QLatin1String("login") ? loginReply() : securityInfoReply();
        vextest::TradeGateway &gateway = m_net.gateway;
        const QByteArray wire = ahead + vexgateway::tradeFrame(reply);
        gateway.setScript(requestType, [&gateway, wire](const vextest::KalMessage &) {
            gateway.peer().sendRaw(wire);
            return std::optional<vextest::KalMessage>();
        });
        GatedSession *session = gated();
        session->arm();
        const auto restore = qScopeGuard([&] {
            session->letGo();
            gateway.setScript(requestType, nullptr);
        });
        std::atomic<bool> done { false };
        Answer answer;
        std::thread caller([&] {
            answer = ask(kind);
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
    // that holds the callback thread: the page takes the queue past twice the bound, where a waiting caller's
    // reading refuses what comes after it for room, all but the reply the caller waits for.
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
};

QTEST_GUILESS_MAIN(TestBizLogicBlocking)
#include "tst_bizlogicblocking.moc"
