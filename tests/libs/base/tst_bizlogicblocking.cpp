#include "CTradelinkImp.h"
#include "FrozenTradeLink.h"
#include "KalDataInit.h"
#include "SessionFixture.h"
#include "TradeProtocol.h"
#include "VexReplyChecks.h"

#include <QHash>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

// Blocking requests whose reply comes behind callbacks that are slow to run, against the loopback trade gateway,
// with a callback queue bound small enough for a few replies to fill it.

namespace {

constexpr int kQueueBound = 16 << 10;
// The bound of the rows whose waits end at it: short, yet ample for the reply to be read on a loaded machine.
constexpr int kShortBound = 2000;

// The session with callbacks that can hold the callback thread at the order page (by client sequence id) or order
// push (by entrust number) of a key armed with holdAt(), once each; neither reaches the store (nothing here is about
// them). The gate is edge-triggered: letGo() moves a generation on and the thread inside waits for it to move past the
// one it came in with, so a release is never lost to a key armed meanwhile, and arming never shuts in a thread that is
// already inside. It also counts the replies of the blocking requests called back.
class GatedSession : public VexBizLogic
{
public:
    void holdAt(const std::string &key)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_keys.insert(key);
    }
    // Lets the thread inside go on; the keys still armed stay so.
    void letGo()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_generation;
        m_changed.notify_all();
    }
    // Disarms every key and lets the thread inside go on.
    void openAll()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_keys.clear();
        ++m_generation;
        m_changed.notify_all();
    }
    // The key the callback thread is held at now; empty when it is not held.
    std::string heldAt() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_inside;
    }
    int timesHeld(const std::string &key) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_held.find(key);
        return it == m_held.end() ? 0 : it->second;
    }
    bool waitHeldAt(const std::string &key)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(
            lock, std::chrono::milliseconds(vextest::waitBound()), [&] { return m_inside == key; });
    }
    // Replies called back, by the kinds of ask().
    int calledBack(const QString &kind) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_replies.value(kind);
    }
    bool waitCalledBack(const QString &kind, int count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(
            lock, std::chrono::milliseconds(vextest::waitBound()), [&] { return m_replies.value(kind) >= count; });
    }
    // Runs on the caller's thread just before a security-info request is handed over; null: nothing.
    void setBeforeSecurityInfo(std::function<void()> hook)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_beforeSecurityInfo = std::move(hook);
    }

    void onQueryEntrustReply(const TSQueryEntrustReplyField &reply) override
    {
        holdHere(RecordText::toStdString(reply.responseParams.clientSeqId));
    }
    void onEntrustPush(const TSEntrustEntityField &order) override
    {
        holdHere(RecordText::toStdString(order.entrustNo));
    }
    void onLoginReply(const TSLoginReplyField &reply) override
    {
        VexBizLogic::onLoginReply(reply);
        count(QStringLiteral("login"));
    }
    void onQueryMDCSecurityInfoReply(const TSQueryMdcSecurityInfoReplyField &reply) override
    {
        VexBizLogic::onQueryMDCSecurityInfoReply(reply);
        count(QStringLiteral("query"));
    }
    void onFundAccLoginReply(const TSFundAccLoginReplyField &reply) override
    {
        VexBizLogic::onFundAccLoginReply(reply);
        count(QStringLiteral("fund account"));
    }
    void onValidateFundAccPwdReply(const TSValidateFundAccPwdReplyField &reply) override
    {
        VexBizLogic::onValidateFundAccPwdReply(reply);
        count(QStringLiteral("password check"));
    }
    void sendMDCSecurityInfo(const TSQueryMdcSecurityInfoField &request) override
    {
        std::function<void()> hook;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            hook = m_beforeSecurityInfo;
        }
        if (hook)
            hook();
        VexBizLogic::sendMDCSecurityInfo(request);
    }

private:
    void holdHere(const std::string &key)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_keys.erase(key) == 0)
            return;
        ++m_held[key];
        m_inside = key;
        const quint64 entered = m_generation;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_generation != entered; });
        m_inside.clear();
        m_changed.notify_all();
    }
    void count(const QString &kind)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_replies[kind];
        m_changed.notify_all();
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::set<std::string> m_keys;
    std::map<std::string, int> m_held;
    std::string m_inside;
    quint64 m_generation = 0;
    QHash<QString, int> m_replies;
    std::function<void()> m_beforeSecurityInfo;
};

GatedSession *gated()
{
    // Never freed, like the process-wide session.
    static GatedSession *session = new GatedSession();
    return session;
}

// A key of its own for each gate a row arms, so that nothing left of an earlier row is taken for it.
std::string freshKey()
{
    static int keys = 0;
    return "g" + std::to_string(++keys);
}

vextest::KalMessage orderPage(const std::string &seqId, int orders)
{
    vextest::KalMessage page;
    page.set_messagetype(pb::QueryEntrustResponseMsg);
    pb::QueryEntrustResponse *body = page.mutable_queryentrustresponse();
    body->mutable_responseparams()->set_clientseqid(seqId);
    for (int i = 0; i < orders; ++i)
        body->add_innerentrustresponse()->set_entrustno(std::to_string(i));
    return page;
}

vextest::KalMessage orderPush(const std::string &entrustNo)
{
    vextest::KalMessage push;
    push.set_messagetype(pb::TrellonTransactionPushMsg);
    push.mutable_trellontransactionpush()->set_messagetype(pb::Entrust);
    push.mutable_trellontransactionpush()->mutable_entrustentity()->set_entrustno(entrustNo);
    return push;
}

// Three order pushes, the first of them of entrust number `key`.
QByteArray pushesFrom(const std::string &key)
{
    QByteArray wire;
    for (const char *suffix : { "", "b", "c" })
        wire += vexgateway::tradeFrame(orderPush(key + suffix));
    return wire;
}

vextest::KalMessage loginReply(int accounts)
{
    vextest::KalMessage reply;
    reply.set_messagetype(pb::LoginReplyMsg);
    pb::LoginReply *body = reply.mutable_loginreply();
    body->mutable_userinfo()->set_username("trader01");
    for (int i = 0; i < accounts; ++i) {
        pb::FundAccountInfo *account = body->add_fundaccounts();
        account->set_fundaccount(std::to_string(100200300400LL + i));
        account->set_assetprop("0");
    }
    return reply;
}

vextest::KalMessage securityInfoReply(int items)
{
    vextest::KalMessage reply;
    reply.set_messagetype(pb::MdcSecurityInfoReplyMsg);
    pb::MdcSecurityInfoReply *body = reply.mutable_mdcsecurityinforeply();
    for (int i = 0; i < items; ++i) {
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

// The caller's own reply to `request`; `second`, for the kinds that echo no id, one that tells itself from the first
// by its items.
vextest::KalMessage replyTo(const QString &kind, const vextest::KalMessage &request, bool second = false)
{
    if (echoesSeqId(kind))
        return resultFor(kind, seqIdOf(request), false);
    return kind == QLatin1String("query") ? securityInfoReply(second ? 5 : 3) : loginReply(second ? 2 : 1);
}

// What a caller's own reply holds in the answer's items: the accounts of a login, the items of a query, the stock
// accounts of a fund-account login.
int ownItems(const QString &kind, bool second = false)
{
    if (kind == QLatin1String("password check"))
        return -1;
    if (kind == QLatin1String("fund account"))
        return 2;
    return kind == QLatin1String("query") ? (second ? 5 : 3) : (second ? 2 : 1);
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
// The replies the log told of kept as the late answer of a request that ended before they were read.
std::atomic<int> owedAnswersKept { 0 };
QtMessageHandler previousHandler = nullptr;

void watchLog(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (text.contains(QLatin1String("read its reply in time; waiting on")))
        ++extendedWaits;
    if (text.contains(QLatin1String("is the late answer of a request that timed out before it was read")))
        ++owedAnswersKept;
    previousHandler(type, context, text);
}

// Polls `condition` on a thread of the test's own until it holds or `stop` does; true when it held.
bool pollUntil(const std::function<bool()> &condition, const std::function<bool()> &stop)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(vextest::waitBound());
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition())
            return true;
        if (stop())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// Watches, on a thread of its own, for a reply read off the link after `before` replies while the blocking request
// started at `start` still had to wait within its bound: what makes a reply "read in time" whatever the machine's
// speed.
class ReadWatch
{
public:
    ReadWatch(std::uint64_t before, int boundMs)
        : m_deadline(std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs))
        , m_thread([this, before] {
            m_seen = pollUntil(
                [before] { return CTradelinkImp::repliesRead() > before; }, [this] { return m_stop.load(); });
            m_inBound = m_seen && std::chrono::steady_clock::now() < m_deadline;
        })
    {
    }
    ~ReadWatch() { stop(); }
    // Ends the watch; whether the reply was read within the bound.
    bool stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_inBound;
    }

private:
    const std::chrono::steady_clock::time_point m_deadline;
    std::atomic<bool> m_stop { false };
    bool m_seen = false;
    bool m_inBound = false;
    std::thread m_thread;
};

} // namespace

class TestBizLogicBlocking : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    GatewaySession m_net;

    // Sends the request of `kind` on a thread of its own, the gateway answering it with what `wireFor` makes of it;
    // the callback thread, held at `key`, is let go once it is held there and `openWhen` holds, or the caller has its
    // answer. Ends only once nothing of it is left for the callbacks.
    Answer askBehind(const QString &kind, const std::function<QByteArray(const vextest::KalMessage &)> &wireFor,
        const std::string &key, const std::function<bool()> &openWhen, const char *seqId = "")
    {
        vextest::TradeGateway &gateway = m_net.gateway;
        gateway.setScript(requestType(kind), [&gateway, wireFor](const vextest::KalMessage &request) {
            gateway.peer().sendRaw(wireFor(request));
            return std::optional<vextest::KalMessage>();
        });
        GatedSession *session = gated();
        session->holdAt(key);
        std::atomic<bool> done { false };
        Answer answer;
        std::thread caller([&] {
            answer = ask(kind, seqId);
            done = true;
        });
        const bool opened
            = QTest::qWaitFor([&] { return done || (session->heldAt() == key && openWhen()); }, vextest::waitBound());
        session->letGo();
        caller.join();
        if (!opened)
            qWarning("the condition to let the callbacks run never held");
        gateway.setScript(requestType(kind), nullptr);
        settle();
        return answer;
    }

    // Waits of kShortBound, and a grace past it that only a reply never called back would see end.
    static void shortWaits()
    {
        gated()->SetTimeoutMilliseconds(kShortBound);
        gated()->SetReadReplyGraceMilliseconds(vextest::waitBound());
    }

    // What a row leaves once it is done: nothing queued for the callbacks, no thread in the gate, and the work the
    // session's callbacks handed to the post-login worker done, so that none of it reaches the next row (nor logs
    // once the test has ended).
    static void settle()
    {
        GatedSession *session = gated();
        session->openAll();
        if (!QTest::qWaitFor([&] { return CTradelinkImp::callbackQueueBytes() == 0 && session->heldAt().empty(); },
                vextest::waitBound()))
            qWarning("the callbacks never drained");
        std::atomic<bool> fenced { false };
        QMetaObject::invokeMethod(
            KalDataInit::GetInstance(), [&] { fenced = true; }, Qt::QueuedConnection);
        if (!QTest::qWaitFor([&] { return fenced.load(); }, vextest::waitBound()))
            qWarning("the post-login worker never came round");
    }

    // Brings the link up again after a row that dropped it.
    void reconnect()
    {
        GatedSession *session = gated();
        m_net.gateway.peer().setReading(true);
        static_cast<void>(QTest::qWaitFor([&] { return !session->GetConnectStatus(); }, vextest::waitBound()));
        session->connect();
        if (!QTest::qWaitFor([&] { return session->GetConnectStatus(); }, vextest::waitBound()))
            qWarning("the trade link did not come back");
    }

    // The rows of a test whose first try goes unanswered: the kind of request and the code of its replies.
    static void unansweredTryRows()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("code");
        QTest::newRow("login") << "login" << 2003;
        QTest::newRow("security info") << "query" << 2027;
    }

    // A first try of `kind` that the gateway's script leaves unanswered: it ends at its short bound, once it has
    // reached the gateway, and the next reply of its kind read on the link is owed to it.
    void tryUnanswered(const QString &kind, int code, int requestsBefore)
    {
        GatedSession *session = gated();
        session->SetTimeoutMilliseconds(300);
        const Answer unanswered = ask(kind);
        QCOMPARE(unanswered.code, qint64(2));
        QVERIFY(m_net.gateway.waitForMessage(requestType(kind), requestsBefore + 1));
        QCOMPARE(session->answersOwed(code), 1);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
        QSettings settings;
        settings.setValue(QStringLiteral("tradelink/callbackQueueBytes"), kQueueBound);
        // Far longer than a loaded machine takes to notice a dropped connection: a request waiting for room to go
        // out is let go by the drop, not by the end of its wait.
        settings.setValue(QStringLiteral("tradelink/sendWaitMs"), vextest::waitBound());
        settings.sync();
        QVERIFY(m_net.start(gated()));
    }

    void init()
    {
        gated()->SetTimeoutMilliseconds(vextest::waitBound());
        gated()->SetReadReplyGraceMilliseconds(0);
        extendedWaits = 0;
        owedAnswersKept = 0;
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
        const std::string key = freshKey();
        const QByteArray ahead
            = vexgateway::tradeFrame(orderPage(key, 0)) + vexgateway::tradeFrame(orderPage("large", 2000));
        const Answer answer = askBehind(
            kind,
            [kind, ahead](
                const vextest::KalMessage &request) { return ahead + vexgateway::tradeFrame(replyTo(kind, request)); },
            key, [] { return CTradelinkImp::readingHeldBack(); });
        QCOMPARE(gated()->timesHeld(key), 1);
        QCOMPARE(QString::fromUtf8(answer.text), QString());
        QCOMPARE(answer.code, qint64(0));
        QCOMPARE(answer.items, ownItems(kind));
        QVERIFY(!CTradelinkImp::readingHeldBack());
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
        shortWaits();
        const std::string key = freshKey();
        const QByteArray ahead = pushesFrom(key); // few, so that reading is not held back before the reply
        previousHandler = qInstallMessageHandler(watchLog);
        const auto restore = qScopeGuard([] { qInstallMessageHandler(previousHandler); });
        const Answer answer = askBehind(
            kind,
            [kind, ahead](
                const vextest::KalMessage &request) { return ahead + vexgateway::tradeFrame(replyTo(kind, request)); },
            key, [] { return extendedWaits.load() > 0; });
        QCOMPARE(gated()->timesHeld(key), 1);
        QCOMPARE(answer.code, qint64(0));
        QCOMPARE(extendedWaits.load(), 1);
        QCOMPARE(answer.items, ownItems(kind));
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
            gated()->SetTimeoutMilliseconds(vextest::waitBound());
            earlier = "71001";
            seqId = "71002";
        }
        const bool echo = ahead != QLatin1String("no id");
        const std::string key = freshKey();
        const Answer answer = askBehind(
            kind,
            [kind, earlier, echo, key](const vextest::KalMessage &request) {
                QByteArray wire
                    = vexgateway::tradeFrame(orderPage(key, 0)) + vexgateway::tradeFrame(orderPage("large", 2000));
                if (echo)
                    wire += vexgateway::tradeFrame(resultFor(kind, earlier, true));
                return wire + vexgateway::tradeFrame(resultFor(kind, echo ? seqIdOf(request) : std::string(), false));
            },
            key, [] { return CTradelinkImp::readingHeldBack(); }, seqId);
        QCOMPARE(gated()->timesHeld(key), 1);
        QCOMPARE(QString::fromUtf8(answer.text), QString());
        QCOMPARE(answer.code, qint64(0));
        QCOMPARE(answer.items, ownItems(kind));
        QVERIFY(!CTradelinkImp::readingHeldBack());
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
        shortWaits();
        vextest::TradeGateway &gateway = m_net.gateway;
        const std::string key = freshKey();
        std::atomic<int> answered { 0 };
        gateway.setScript(requestType(kind), [&gateway, kind, key, &answered](const vextest::KalMessage &request) {
            gateway.peer().sendRaw(pushesFrom(key) + vexgateway::tradeFrame(replyTo(kind, request)));
            ++answered;
            return std::optional<vextest::KalMessage>();
        });
        previousHandler = qInstallMessageHandler(watchLog);
        GatedSession *session = gated();
        const int repliesBefore = session->calledBack(kind);
        session->holdAt(key);
        std::atomic<bool> done { false };
        std::thread opener([&] {
            static_cast<void>(pollUntil([] { return extendedWaits.load() > 0; }, [&] { return done.load(); }));
            session->letGo();
        });
        const auto restore = qScopeGuard([&] {
            done = true;
            opener.join();
            qInstallMessageHandler(previousHandler);
            gateway.setScript(requestType(kind), nullptr);
            // The late reply is called back (and for the fund-account login, hands the account to the post-login
            // worker) before the row ends.
            session->openAll();
            if (!session->waitCalledBack(kind, repliesBefore + 1))
                qWarning("the late reply was never called back");
            settle();
        });
        ReadWatch read(CTradelinkImp::repliesRead(), kShortBound);
        const Answer answer = ask(kind);
        QVERIFY2(read.stop(), "the premise failed: the reply was not read while the wait went on");
        QTRY_COMPARE(answered.load(), 1);
        QCOMPARE(session->timesHeld(key), 1); // the callbacks were held at the row's own first push
        QCOMPARE(extendedWaits.load(), 0);
        QCOMPARE(answer.code, qint64(2));
    }

    // On the GUI thread a request whose reply echoes no id times out, its reply R1 read and queued behind held
    // callbacks; the same request sent again at once is answered by its own reply R2, read after it went out, never
    // by R1, which its callback stores as the late answer of the first. R2 comes behind R1 and a second held push, so
    // that the retry is still waiting when R1 is called back.
    void aRetryOnTheGuiThreadGetsItsOwnAnswer_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("login") << "login";
        QTest::newRow("security info") << "query";
    }

    void aRetryOnTheGuiThreadGetsItsOwnAnswer()
    {
        QFETCH(QString, kind);
        QCOMPARE(QThread::currentThread(), QCoreApplication::instance()->thread());
        shortWaits();
        vextest::TradeGateway &gateway = m_net.gateway;
        const std::string first = freshKey();
        const std::string second = freshKey();
        std::atomic<int> requests { 0 };
        gateway.setScript(
            requestType(kind), [&gateway, kind, first, second, &requests](const vextest::KalMessage &request) {
                const bool retry = requests++ > 0;
                const QByteArray ahead = retry ? vexgateway::tradeFrame(orderPush(second)) : pushesFrom(first);
                gateway.peer().sendRaw(ahead + vexgateway::tradeFrame(replyTo(kind, request, retry)));
                return std::optional<vextest::KalMessage>();
            });
        GatedSession *session = gated();
        session->holdAt(first);
        session->holdAt(second);
        std::thread opener;
        std::atomic<bool> done { false };
        const auto restore = qScopeGuard([&] {
            done = true;
            if (opener.joinable())
                opener.join();
            gateway.setScript(requestType(kind), nullptr);
            settle();
        });

        ReadWatch read(CTradelinkImp::repliesRead(), kShortBound);
        const Answer timedOut = ask(kind);
        QVERIFY2(read.stop(), "the premise failed: the first reply was not read while its wait went on");
        QCOMPARE(timedOut.code, qint64(2));
        QVERIFY(session->waitHeldAt(first)); // R1 waits behind the held push

        // The retry: once R2 is read, the callbacks run up to the second held push, past R1, and then on to R2.
        gated()->SetTimeoutMilliseconds(vextest::waitBound());
        const std::uint64_t readBefore = CTradelinkImp::repliesRead();
        opener = std::thread([&] {
            if (!pollUntil([&] { return CTradelinkImp::repliesRead() > readBefore; }, [&] { return done.load(); }))
                return;
            session->letGo();
            if (session->waitHeldAt(second))
                session->letGo();
        });
        const Answer retried = ask(kind);
        QCOMPARE(requests.load(), 2);
        QCOMPARE(session->timesHeld(second), 1);
        QCOMPARE(QString::fromUtf8(retried.text), QString());
        QCOMPARE(retried.code, qint64(0));
        QCOMPARE(retried.items, ownItems(kind, true));
    }

    // A request whose reply echoes no id times out before its answer R1 is even read: the gateway holds R1 until the
    // same request, sent again, has reached it, and sends the retry's own R2 only once R1 was called back and either
    // kept as the first's late answer or taken by the retry (so that R2 can never overtake R1 in what the retry
    // takes). R1, read after the retry went out, is the first request's late answer (the gateway answers in order):
    // the retry is answered by R2.
    void aRetryIsNotAnsweredByTheFirstsUnreadAnswer_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("onGuiThread");
        QTest::newRow("login, GUI thread") << "login" << true;
        QTest::newRow("security info, GUI thread") << "query" << true;
        QTest::newRow("login, worker thread") << "login" << false;
        QTest::newRow("security info, worker thread") << "query" << false;
    }

    void aRetryIsNotAnsweredByTheFirstsUnreadAnswer()
    {
        QFETCH(QString, kind);
        QFETCH(bool, onGuiThread);
        QCOMPARE(QThread::currentThread(), QCoreApplication::instance()->thread());
        vextest::TradeGateway &gateway = m_net.gateway;
        GatedSession *session = gated();
        const int type = requestType(kind);
        const int requestsBefore = gateway.receivedCount(type);
        const int repliesBefore = session->calledBack(kind);
        gateway.setScript(type, [](const vextest::KalMessage &) { return std::optional<vextest::KalMessage>(); });
        previousHandler = qInstallMessageHandler(watchLog);
        std::thread answering;
        std::atomic<bool> retryDone { false };
        const auto restore = qScopeGuard([&] {
            retryDone = true;
            if (answering.joinable())
                answering.join();
            qInstallMessageHandler(previousHandler);
            gateway.setScript(type, nullptr);
            // Both replies are called back before the row ends.
            if (!session->waitCalledBack(kind, repliesBefore + 2))
                qWarning("the replies were never called back");
            settle();
        });
        const auto askOn = [&](bool guiThread) {
            if (guiThread)
                return ask(kind);
            Answer answer;
            std::thread caller([&] { answer = ask(kind); });
            caller.join();
            return answer;
        };

        gated()->SetTimeoutMilliseconds(300);
        const Answer timedOut = askOn(onGuiThread);
        QCOMPARE(timedOut.code, qint64(2));
        const std::optional<vextest::ReceivedMessage> first = gateway.waitForMessage(type, requestsBefore + 1);
        QVERIFY(first);
        QCOMPARE(session->calledBack(kind), repliesBefore);

        gated()->SetTimeoutMilliseconds(vextest::waitBound());
        answering = std::thread([&] {
            const std::optional<vextest::ReceivedMessage> retry = gateway.waitForMessage(type, requestsBefore + 2);
            if (!retry)
                return;
            gateway.peer().sendRaw(vexgateway::tradeFrame(replyTo(kind, first->envelope)));
            if (!session->waitCalledBack(kind, repliesBefore + 1))
                return;
            // The log line comes before the count, in R1's callback: once R1 is counted, either it was kept or it
            // woke the retry.
            if (owedAnswersKept.load() == 0)
                static_cast<void>(pollUntil([] { return false; }, [&] { return retryDone.load(); }));
            gateway.peer().sendRaw(vexgateway::tradeFrame(replyTo(kind, retry->envelope, true)));
        });
        const Answer retried = askOn(onGuiThread);
        retryDone = true;
        QCOMPARE(gateway.receivedCount(type), requestsBefore + 2);
        QCOMPARE(QString::fromUtf8(retried.text), QString());
        QCOMPARE(retried.code, qint64(0));
        QCOMPARE(retried.items, ownItems(kind, true));
        QCOMPARE(owedAnswersKept.load(), 1);
    }

    // A request whose reply echoes no id goes unanswered, so the next reply of its kind read on the link is owed to
    // it. The same request sent again on a worker thread is answered at once: that answer, read in time, pays what
    // the first was owed, and the retry ends at its bound as a time-out, given no grace for a reply that was not its.
    void aTryAfterAnUnansweredOneEndsAtItsBound_data() { unansweredTryRows(); }

    void aTryAfterAnUnansweredOneEndsAtItsBound()
    {
        QFETCH(QString, kind);
        QFETCH(int, code);
        // Longer than the tests' bound: a retry given the grace would not end within the waits below, and the log
        // tells that it was given (extendedWaits).
        constexpr int kGrace = 600000;
        static_assert(vextest::waitBound() < kGrace, "the grace must outlast the tests' bound");
        vextest::TradeGateway &gateway = m_net.gateway;
        GatedSession *session = gated();
        const int type = requestType(kind);
        const int requestsBefore = gateway.receivedCount(type);
        const int repliesBefore = session->calledBack(kind);
        std::atomic<bool> answering { false };
        // The first request is left unanswered and the retry answered at once, told apart by their order rather
        // than by a flag the test sets: the gateway wakes the test's wait for the first request before it runs the
        // script for it, which may then come after the test has moved on to the retry.
        auto requests = std::make_shared<std::atomic<int>>(0);
        gateway.setScript(type, [&gateway, kind, requests](const vextest::KalMessage &request) {
            if (requests->fetch_add(1) > 0)
                gateway.peer().sendRaw(vexgateway::tradeFrame(replyTo(kind, request)));
            return std::optional<vextest::KalMessage>();
        });
        previousHandler = qInstallMessageHandler(watchLog);
        const auto restore = qScopeGuard([&] {
            qInstallMessageHandler(previousHandler);
            gateway.setScript(type, nullptr);
            // The retry's answer is called back before the row ends.
            if (answering && !session->waitCalledBack(kind, repliesBefore + 1))
                qWarning("the retry's answer was never called back");
            settle();
        });

        tryUnanswered(kind, code, requestsBefore);
        if (QTest::currentTestFailed())
            return;

        answering = true;
        session->SetTimeoutMilliseconds(kShortBound);
        session->SetReadReplyGraceMilliseconds(kGrace);
        ReadWatch read(CTradelinkImp::repliesRead(), kShortBound);
        Answer retried;
        std::thread caller([&] { retried = ask(kind); });
        caller.join();
        QVERIFY2(read.stop(), "the premise failed: the retry's answer was not read while its wait went on");
        QTRY_COMPARE(owedAnswersKept.load(), 1);
        QCOMPARE(session->answersOwed(code), 0);
        QCOMPARE(gateway.receivedCount(type), requestsBefore + 2);
        QCOMPARE(retried.code, qint64(2));
        QCOMPARE(extendedWaits.load(), 0);
    }

    // The same unanswered first request; the retry, on a worker thread, is answered by the first's late answer and
    // then its own, both read in time behind a push that holds the callbacks until the retry waits past its bound.
    // More replies of the kind were read than were owed: its own answer is there, and the grace lets it through.
    void aTryAfterAnUnansweredOneGetsItsOwnAnswerReadInTime_data() { unansweredTryRows(); }

    void aTryAfterAnUnansweredOneGetsItsOwnAnswerReadInTime()
    {
        QFETCH(QString, kind);
        QFETCH(int, code);
        vextest::TradeGateway &gateway = m_net.gateway;
        GatedSession *session = gated();
        const int type = requestType(kind);
        const int requestsBefore = gateway.receivedCount(type);
        const int repliesBefore = session->calledBack(kind);
        const std::string key = freshKey();
        std::mutex firstMutex;
        std::optional<vextest::KalMessage> first;
        gateway.setScript(type, [&gateway, kind, key, &firstMutex, &first](const vextest::KalMessage &request) {
            std::lock_guard<std::mutex> lock(firstMutex);
            if (!first) {
                first = request;
                return std::optional<vextest::KalMessage>();
            }
            gateway.peer().sendRaw(vexgateway::tradeFrame(orderPush(key))
                + vexgateway::tradeFrame(replyTo(kind, *first)) + vexgateway::tradeFrame(replyTo(kind, request, true)));
            return std::optional<vextest::KalMessage>();
        });
        previousHandler = qInstallMessageHandler(watchLog);
        std::thread opener;
        std::atomic<bool> done { false };
        const auto restore = qScopeGuard([&] {
            done = true;
            if (opener.joinable())
                opener.join();
            qInstallMessageHandler(previousHandler);
            gateway.setScript(type, nullptr);
            session->openAll();
            // Both answers are called back before the row ends.
            if (gateway.receivedCount(type) > requestsBefore + 1 && !session->waitCalledBack(kind, repliesBefore + 2))
                qWarning("the answers were never called back");
            settle();
        });

        tryUnanswered(kind, code, requestsBefore);
        if (QTest::currentTestFailed())
            return;

        shortWaits();
        session->holdAt(key);
        opener = std::thread([&] {
            static_cast<void>(pollUntil([] { return extendedWaits.load() > 0; }, [&] { return done.load(); }));
            session->letGo();
        });
        // Both answers, not just the first, read within the retry's bound.
        ReadWatch read(CTradelinkImp::repliesRead() + 1, kShortBound);
        Answer retried;
        std::thread caller([&] { retried = ask(kind); });
        caller.join();
        QVERIFY2(read.stop(), "the premise failed: both answers were not read while the retry's wait went on");
        QCOMPARE(session->timesHeld(key), 1);
        QCOMPARE(gateway.receivedCount(type), requestsBefore + 2);
        QCOMPARE(QString::fromUtf8(retried.text), QString());
        QCOMPARE(retried.code, qint64(0));
        QCOMPARE(retried.items, ownItems(kind, true));
        QCOMPARE(extendedWaits.load(), 1);
        QCOMPARE(owedAnswersKept.load(), 1);
        QCOMPARE(session->answersOwed(code), 0);
    }

    // The connection drops as the gateway reads the request: its answer could come only on that connection, so the
    // wait ends at once with the drop, whether or not the request is one that ends with the link, rather than at its
    // long bound as a time-out.
    void aDropEndsAWaitWhoseRequestWentOut_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("login") << "login";
        QTest::newRow("security info") << "query";
        QTest::newRow("password check") << "password check";
    }

    void aDropEndsAWaitWhoseRequestWentOut()
    {
        QFETCH(QString, kind);
        vextest::TradeGateway &gateway = m_net.gateway;
        const int type = requestType(kind);
        const int requestsBefore = gateway.receivedCount(type);
        gateway.setScript(type, [](const vextest::KalMessage &) { return std::optional<vextest::KalMessage>(); });
        gated()->SetTimeoutMilliseconds(vextest::waitBound());
        std::thread dropper([&] {
            if (gateway.waitForMessage(type, requestsBefore + 1))
                gateway.dropConnections();
        });
        const auto restore = qScopeGuard([&] {
            dropper.join();
            gateway.setScript(type, nullptr);
            settle();
            reconnect();
        });
        const Answer answer = ask(kind);
        QCOMPARE(gateway.receivedCount(type), requestsBefore + 1);
        QCOMPARE(QString::fromUtf8(answer.text), QStringLiteral("交易网关断链，未收到应答！"));
        QCOMPARE(answer.code, qint64(2));
    }

    // A blocking request whose hand-over the link's failure cut short (its write met the connection's end): no reply
    // can come, and it is refused at once with what happened, not left to wait out its bound. The gateway reads
    // nothing, so that the request waits for room to go out; the connection drops meanwhile.
    void aRequestTheLinksFailureCutShortIsRefusedAtOnce()
    {
        GatedSession *session = gated();
        // Longer than the tests' bound: only the refusal can end the wait in time.
        constexpr int kBound = 600000;
        static_assert(vextest::waitBound() < kBound, "the request's wait must outlast the tests' bound");
        session->SetTimeoutMilliseconds(kBound);
        vextest::TradeGateway &gateway = m_net.gateway;
        const auto restore = qScopeGuard([&] {
            session->setBeforeSecurityInfo(nullptr);
            reconnect();
        });
        // The premise (the drop comes while the request waits to go out) fails only when the drop is noticed before
        // the request is handed over, or, past the long send wait, not at all: tried again the few times it fails.
        for (int attempt = 0; attempt < 5; ++attempt) {
            if (attempt > 0)
                reconnect();
            // The gateway reads nothing, and a request larger than the send budget waits to go out: the next
            // request waits for room.
            static_cast<void>(vextest::freezeTradeLink(gateway, session));
            std::atomic<bool> handingOver { false };
            session->setBeforeSecurityInfo([&] { handingOver = true; });
            Answer answer;
            bool handedOver = true;
            std::thread caller(
                [&] { handedOver = VexBizLogic::handsOver([&] { answer = ask(QStringLiteral("query")); }); });
            const bool dropping = QTest::qWaitFor([&] { return handingOver.load(); }, vextest::waitBound());
            gateway.dropConnections();
            caller.join();
            session->setBeforeSecurityInfo(nullptr);
            QVERIFY(dropping);
            if (handedOver)
                continue; // the drop came before the hand-over: the request went as on a down link
            if (QString::fromUtf8(answer.text) == vexbase::notSentText(QStringLiteral("请求")))
                continue; // the send wait ran out on the live link before the drop was noticed
            QCOMPARE(QString::fromUtf8(answer.text), vexbase::linkDownText(QStringLiteral("请求")));
            QCOMPARE(answer.code, qint64(-1));
            return;
        }
        QFAIL("the premise never held: the drop never came while the request waited to go out");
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
        gated()->SetTimeoutMilliseconds(kShortBound);
        gated()->SetReadReplyGraceMilliseconds(2 * vextest::waitBound());
        vextest::TradeGateway &gateway = m_net.gateway;
        const std::string key = freshKey();
        gateway.setScript(requestType(kind), [&gateway, kind, key](const vextest::KalMessage &request) {
            gateway.peer().sendRaw(pushesFrom(key) + vexgateway::tradeFrame(replyTo(kind, request)));
            return std::optional<vextest::KalMessage>();
        });
        previousHandler = qInstallMessageHandler(watchLog);
        GatedSession *session = gated();
        session->holdAt(key);
        std::atomic<bool> done { false };
        Answer answer;
        std::thread caller([&] {
            answer = ask(kind);
            done = true;
        });
        const auto restore = qScopeGuard([&] {
            session->openAll();
            caller.join();
            qInstallMessageHandler(previousHandler);
            gateway.setScript(requestType(kind), nullptr);
            settle();
            reconnect();
        });
        QVERIFY(QTest::qWaitFor([&] { return extendedWaits.load() > 0 || done; }, vextest::waitBound()));
        QVERIFY(!done);
        QCOMPARE(session->heldAt(), key);
        gateway.dropConnections();
        // Ended while the callbacks are still held: the grace is far longer than this.
        QVERIFY(QTest::qWaitFor([&] { return done.load(); }, vextest::waitBound()));
        QCOMPARE(session->heldAt(), key);
        QCOMPARE(answer.code, qint64(2));
        QCOMPARE(QString::fromUtf8(answer.text), QStringLiteral("交易网关断链，未收到应答！"));
    }
};

QTEST_GUILESS_MAIN(TestBizLogicBlocking)
#include "tst_bizlogicblocking.moc"
