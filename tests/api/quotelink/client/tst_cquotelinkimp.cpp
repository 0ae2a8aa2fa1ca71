#include "CQuotelinkImp.h"
#include "FakeSystemInfo.h"
#include "HeapPeak.h"
#include "HostileBodies.h"
#include "HvComModuleImp.h"
#include "IHvComModule.h"
#include "QtLogCapture.h"
#include "QuoteDecoders.h"
#include "QuoteGateway.h"
#include "QuoteProtocol.h"
#include "RecordingQuoteSpi.h"
#include "SlowCallbacks.h"

#include <QScopeGuard>
#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace model = com::halvanesec::trellon::kal::model;
namespace mdc = com::halvanesec::mdc::model;
using vextest::MDMessage;
using vextest::QuoteGateway;

namespace {

std::shared_ptr<vex::FakeSystemInfo> fakeMachine()
{
    auto info = std::make_shared<vex::FakeSystemInfo>();
    info->cpu = QStringLiteral("BFEBFBFF000906EA");
    info->diskSerial = QStringLiteral("S3Z9NB0K123456");
    info->rootPath = QStringLiteral("C:/");
    info->fileSystemType = QStringLiteral("NTFS");
    info->totalBytes = qint64(256) * 1024 * 1024 * 1024;
    info->label = QStringLiteral("SYS");
    info->serial = 0xabcd1234u;
    return info;
}

// One client wired to the loopback gateway. The callback object outlives the client.
struct Session
{
    RecordingQuoteSpi spi;
    std::unique_ptr<CQuotelinkImp> link;

    Session(QuoteGateway &gateway, bool tls, bool connectNow = true)
        : link(std::make_unique<CQuotelinkImp>())
    {
        link->setSystemInfo(fakeMachine());
        if (tls) {
            tagHvComSettings settings;
            std::memset(&settings, 0, sizeof settings);
            const QByteArray ca = gateway.caFile().toLocal8Bit();
            std::strncpy(settings.caFile, ca.constData(), sizeof settings.caFile - 1);
            settings.retryIntervalMs = 50;
            link->setTransportSettings(settings);
        } else {
            link->setUseTls(false);
        }
        link->registerSpi(&spi);
        link->init(QStringLiteral("127.0.0.1"), QString::number(gateway.port()), QString());
        if (connectNow)
            link->connect();
    }

    int noticesOf(int type) const
    {
        const std::vector<int> types = spi.noticeTypes();
        return int(std::count(types.begin(), types.end(), type));
    }
};

SMDSecurityItem makeItem(const QString &text)
{
    // "id.source.filter"
    const QStringList parts = text.split(QLatin1Char('.'));
    SMDSecurityItem it {};
    const QByteArray id = parts.value(0).toLatin1();
    std::strncpy(it.security_id, id.constData(), sizeof it.security_id - 1);
    it.security_source = parts.value(1).toInt();
    it.dataFilter = parts.value(2).toInt();
    return it;
}

QString wireItems(const model::MDSubscribeReq &sub)
{
    QStringList items;
    for (const model::SecurityInfo &info : sub.security_info())
        items << QStringLiteral("%1.%2.%3")
                     .arg(QString::fromStdString(info.security_id()))
                     .arg(int(info.security_source()))
                     .arg(int(info.datafilter()));
    return QStringLiteral("%1:%2").arg(sub.subscribetype()).arg(items.join(QLatin1Char(',')));
}

// Every 203 the gateway received on the link's connection, in order, up to a heartbeat sent as a
// marker: frames of one connection arrive in order, so once the marker is in nothing sent before it is
// still under way. Frames of other connections (a link of an earlier test still draining) are not ours.
QStringList sentSubscriptions(QuoteGateway &gateway, CQuotelinkImp &link, int marker)
{
    link.sendBizHeartBeatReq(SMDHeartbeat {});
    const auto marked = gateway.waitForMessage(model::MDHeartbeatMsg, marker);
    if (!marked)
        return { QStringLiteral("marker lost") };
    QStringList sent;
    for (const vextest::ReceivedQuoteMessage &m : gateway.received()) {
        if (m.connection == marked->connection && m.envelope.messagetype() == model::MDSubscribeReqMsg)
            sent << wireItems(m.envelope.mdsubscribereq());
    }
    return sent;
}

mdc::SecurityRecord stockSnapshot(const char *id, int source, double bidQty, const char *mdTime = "093000000")
{
    mdc::SecurityRecord r;
    r.set_recordtype(mdc::Snapshot);
    r.set_datalevel(mdc::LevelTwo);
    r.set_securitytype(mdc::Stock);
    r.set_securityidsource(static_cast<mdc::ESecurityIDSource>(source));
    r.set_securityid(id);
    r.set_mdtime(mdTime);
    auto *bid = r.mutable_stockrecord()->add_buyentry();
    bid->set_price(10.5);
    bid->set_orderqty(bidQty);
    return r;
}

// Calls one operation of the client with a one-item request built on item (0 connect, 1 login,
// 2 subscribe, 3 records query, 4 heartbeat, 5 issue constant, 6 issue constants, 7 QZT subscription).
void callOperation(CQuotelinkImp &link, int operation, SMDSecurityItem &item)
{
    SMDSubscribeReq sub {};
    sub.count = 1;
    sub.items = &item;
    sub.subscribeType = 1;
    SMDRecordsQueryReq query {};
    query.count = 1;
    query.items = &item;
    QCQueryIssueConstantReq one {};
    std::strcpy(one.KPMRSecurityID, "600000.SH");
    QCQueryIssueConstantsReq many {};
    many.content = "600000";
    QCQZTSecurityItem qzt { 101, "600000" };
    QCMDQZTSubscribeReq qztSub {};
    qztSub.count = 1;
    qztSub.items = &qzt;
    qztSub.QZTSubscribeOpType = 1;
    switch (operation) {
    case 0:
        link.connect();
        break;
    case 1:
        link.sendLoginReq(SMDLoginReq {});
        break;
    case 2:
        link.sendSubReq(sub);
        break;
    case 3:
        link.sendRecordsQryReq(query);
        break;
    case 4:
        link.sendBizHeartBeatReq(SMDHeartbeat {});
        break;
    case 5:
        link.sendIssueContantQryReq(one);
        break;
    case 6:
        link.sendIssueContantsQryReq(many);
        break;
    default:
        link.sendSubQztReq(qztSub);
        break;
    }
}

// Callbacks that take a millisecond each, as a busy page's may, keeping only the order of what came.
class SlowQuoteSpi : public CQuotesCenterSpi
{
public:
    vextest::Arrivals arrivals;
    std::function<void()> afterSnapshot; // runs inside each snapshot callback
    std::function<void()> beforeReply; // runs first in each records reply callback
    std::atomic<int> issueReplies { 0 }, ups { 0 }, drops { 0 };

    int onSnapshotRecord(const SSnapshotRecord &r) override
    {
        arrivals.take(std::atoi(r.header.SecurityID));
        if (afterSnapshot)
            afterSnapshot();
        return 0;
    }
    int onRecordsQryReply(const SMDRecordsQueryReply &r) override
    {
        if (beforeReply)
            beforeReply();
        arrivals.take(std::atoi(r.user_id));
        return 0;
    }
    void onIssueContantQryReply(const QCQueryIssueConstantReply &) override { ++issueReplies; }
    void onMessageNotify(const QCMessageNotify &n) override { ++(n.msgType == 0 ? ups : drops); }
    int onLoginReply(const SMDLoginReply &) override { return 0; }
    int onSubReply(const SMDSubscribeReply &) override { return 0; }
    int onOnebyoneRecord(const SOnebyoneRecord &) override { return 0; }
    void onIssueContantsQryReply(const QCQueryIssueConstantsReply &) override { }
    void onSubQztReply(const QCMDQZTSubscribeReply &) override { }
    void onQztRecordPush(const QCQZTSubscribeDataReply &) override { }
};

// Callbacks that wait until they are let go: what the client parses meanwhile stays in its queue.
class HeldQuoteSpi : public CQuotesCenterSpi
{
public:
    std::atomic<int> snapshots { 0 }, ups { 0 }, drops { 0 };

    void letGo()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_held = false;
        m_wake.notify_all();
    }
    int onSnapshotRecord(const SSnapshotRecord &) override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_wake.wait(lock, [this] { return !m_held; });
        ++snapshots;
        return 0;
    }
    void onMessageNotify(const QCMessageNotify &n) override { ++(n.msgType == 0 ? ups : drops); }
    int onLoginReply(const SMDLoginReply &) override { return 0; }
    int onSubReply(const SMDSubscribeReply &) override { return 0; }
    int onRecordsQryReply(const SMDRecordsQueryReply &) override { return 0; }
    int onOnebyoneRecord(const SOnebyoneRecord &) override { return 0; }
    void onIssueContantQryReply(const QCQueryIssueConstantReply &) override { }
    void onIssueContantsQryReply(const QCQueryIssueConstantsReply &) override { }
    void onSubQztReply(const QCMDQZTSubscribeReply &) override { }
    void onQztRecordPush(const QCQZTSubscribeDataReply &) override { }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_held = true;
};

} // namespace

#if defined(__SANITIZE_ADDRESS__)
// The peak-memory checks measure what the client keeps; memory the sanitizer holds back in quarantine after it was
// freed would bury that, so the quarantine is kept small in this program.
extern "C" const char *__asan_default_options()
{
    return "quarantine_size_mb=16";
}
#endif

class tst_CQuotelinkImp : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void registerSpiRefusesNull();
    void initWithEmptyAddressOrPortThrows_data();
    void initWithEmptyAddressOrPortThrows();
    void requestsWithoutTransportThrow_data();
    void requestsWithoutTransportThrow();
    void requestsCarryTheirParam_data();
    void requestsCarryTheirParam();
    void terminalInformation();
    void loginCarriesNoPassword();
    void subscriptionCounts_data();
    void subscriptionCounts();
    void subscriptionLogLinesReportTheCounts();
    void concurrentSubscribersAreCountedExactly();
    void recordsQueryAppliesTheItemRule();
    void otherRequests();
    void receivedFrames_data();
    void receivedFrames();
    void noticeBeforeRegisterSpiIsDropped();
    void endToEnd_data();
    void endToEnd();
    void reconnectWithoutLoginResubscribesAtOnce();
    void resubscriptionBelongsToOneConnection();
    void recordsRepliesPastTheLimitsAreRefused();
    void aListPastTheLimitIsRefusedBeforeItIsParsed_data();
    void aListPastTheLimitIsRefusedBeforeItIsParsed();
    void listsInsideRecordsAreCountedRecordByRecord();
    void releaseStopsEverything();
    void deletedClientsLeaveNothing();
    void releaseLetsASenderHeldByADeafGatewayGo();
    void deletingAnUninitialisedClientKeepsTheOthersCallbacks();
    void unansweredHeartbeatsDropTheLink_data();
    void unansweredHeartbeatsDropTheLink();
    void aFloodIsHeldBackWhileRequestsGoOut_data();
    void aFloodIsHeldBackWhileRequestsGoOut();
    void releasedWhileHeldBackTheClientCountsHeartbeatsAgain();
    void aFloodOfLongTextsIsHeldBackAtTheBound_data();
    void aFloodOfLongTextsIsHeldBackAtTheBound();
    void aDroppedSubscriptionSaysNotSentAndCountsNothing();

private:
    std::unique_ptr<QuoteGateway> m_gateway;
};

void tst_CQuotelinkImp::initTestCase()
{
    // A write on a connection the gateway has just reset raises SIGPIPE; the program that hosts the
    // client ignores it, and so does this one.
    std::signal(SIGPIPE, SIG_IGN);
    m_gateway = std::make_unique<QuoteGateway>();
}

void tst_CQuotelinkImp::init()
{
    m_gateway->clearReceived();
}

void tst_CQuotelinkImp::registerSpiRefusesNull()
{
    RecordingQuoteSpi first;
    CQuotelinkImp link;
    link.registerSpi(&first);
    try {
        link.registerSpi(nullptr);
        QFAIL("no exception");
    } catch (const std::invalid_argument &e) {
        QCOMPARE(QByteArray(e.what()), QByteArray("invalid of argument : spi"));
    }
    QCOMPARE(CQuotelinkImp::registeredSpi(), &first);
    link.release();
    QCOMPARE(CQuotelinkImp::registeredSpi(), nullptr);
}

void tst_CQuotelinkImp::initWithEmptyAddressOrPortThrows_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("port");
    QTest::newRow("empty port") << QStringLiteral("127.0.0.1") << QString();
    QTest::newRow("empty address") << QString() << QStringLiteral("9000");
}

void tst_CQuotelinkImp::initWithEmptyAddressOrPortThrows()
{
    QFETCH(QString, address);
    QFETCH(QString, port);
    RecordingQuoteSpi spi;
    CQuotelinkImp link;
    link.setSystemInfo(fakeMachine());
    link.setUseTls(false);
    link.registerSpi(&spi);
    try {
        link.init(address, port, QString());
        QFAIL("no exception");
    } catch (const std::invalid_argument &e) {
        QCOMPARE(QByteArray(e.what()), QByteArray("invalid of argument : address or port"));
    }
    // The transport made by the failed call stays and serves the second one.
    link.sendBizHeartBeatReq(SMDHeartbeat {});
    link.init(QStringLiteral("127.0.0.1"), QString::number(m_gateway->port()), QString());
    link.connect();
    QTRY_VERIFY(!spi.noticeTypes().empty() && spi.noticeTypes().front() == 0);
    link.sendBizHeartBeatReq(SMDHeartbeat {});
    QVERIFY(m_gateway->waitForMessage(model::MDHeartbeatMsg));
}

void tst_CQuotelinkImp::requestsWithoutTransportThrow_data()
{
    QTest::addColumn<int>("operation");
    QTest::newRow("connect") << 0;
    QTest::newRow("login") << 1;
    QTest::newRow("subscribe") << 2;
    QTest::newRow("records query") << 3;
    QTest::newRow("heartbeat") << 4;
    QTest::newRow("issue constant") << 5;
    QTest::newRow("issue constants") << 6;
    QTest::newRow("QZT subscription") << 7;
}

void tst_CQuotelinkImp::requestsWithoutTransportThrow()
{
    QFETCH(int, operation);
    CQuotelinkImp link;
    SMDSecurityItem item = makeItem(QStringLiteral("600000.101.0"));
    try {
        callOperation(link, operation, item);
        QFAIL("no exception");
    } catch (const std::domain_error &e) {
        QCOMPARE(QByteArray(e.what()), QByteArray("netHandle is nullptr"));
    }
    // Nothing was counted or rewritten.
    QVERIFY(link.heldKeys().isEmpty());
    QCOMPARE(+item.dataFilter, 0);
}

void tst_CQuotelinkImp::requestsCarryTheirParam_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<int>("wireType");
    QTest::addColumn<bool>("withAddress");
    QTest::newRow("login carries the terminal information") << 1 << int(model::MDLoginReqMsg) << true;
    QTest::newRow("subscribe carries the terminal information") << 2 << int(model::MDSubscribeReqMsg) << true;
    QTest::newRow("records query carries the terminal information") << 3 << int(model::MDRecordsQueryReqMsg) << true;
    QTest::newRow("heartbeat carries the user id only") << 4 << int(model::MDHeartbeatMsg) << false;
    QTest::newRow("issue constant carries the user id only") << 5 << int(model::QueryIssueConstantReqMsg) << false;
    QTest::newRow("issue constants carry the user id only") << 6 << int(model::QueryIssueConstantsReqMsg) << false;
    QTest::newRow("QZT subscription carries the terminal information") << 7 << int(model::MDQZTSubscribeReqMsg) << true;
}

void tst_CQuotelinkImp::requestsCarryTheirParam()
{
    QFETCH(int, operation);
    QFETCH(int, wireType);
    QFETCH(bool, withAddress);
    Session s(*m_gateway, false);
    QTRY_COMPARE(s.noticesOf(0), 1);
    s.link->sendLoginReq(SMDLoginReq {});
    SMDSecurityItem item = makeItem(QStringLiteral("600000.101.1"));
    callOperation(*s.link, operation, item);
    // A second login makes a new id; every request carries the latest.
    const QString userId = s.link->userId();
    QVERIFY(!userId.isEmpty() && !s.link->terminalInfo().isEmpty());

    const auto sent = m_gateway->waitForMessage(wireType, wireType == model::MDLoginReqMsg ? 2 : 1);
    QVERIFY(sent);
    QCOMPARE(sent->frameType, wireType);
    const MDMessage &m = sent->envelope;
    // The type and the one request field of that type, nothing else.
    std::vector<const google::protobuf::FieldDescriptor *> fields;
    m.GetReflection()->ListFields(m, &fields);
    QCOMPARE(int(fields.size()), 2);
    const model::CommonParam *param = nullptr;
    switch (wireType) {
    case model::MDLoginReqMsg:
        param = &m.mdloginrequest().param();
        break;
    case model::MDSubscribeReqMsg:
        param = &m.mdsubscribereq().param();
        QCOMPARE(m.mdsubscribereq().subscribetype(), 1u);
        QCOMPARE(m.mdsubscribereq().pushlastsecurityrecord(), 0u);
        QCOMPARE(m.mdsubscribereq().security_info(0).subscribetype(), 0u);
        break;
    case model::MDRecordsQueryReqMsg:
        param = &m.mdrecordsqueryreq().param();
        QCOMPARE(m.mdrecordsqueryreq().security_info(0).subscribetype(), 0u);
        break;
    case model::MDHeartbeatMsg:
        param = &m.mdheartbeat().param();
        break;
    case model::QueryIssueConstantReqMsg:
        param = &m.queryissueconstantrequest().param();
        break;
    case model::QueryIssueConstantsReqMsg:
        param = &m.queryissueconstantsrequest().param();
        break;
    default:
        param = &m.mdqztsubscribereq().param();
        break;
    }
    QCOMPARE(QString::fromStdString(param->user_id()), userId);
    QCOMPARE(QString::fromStdString(param->req_address()), withAddress ? s.link->terminalInfo() : QString());
    QVERIFY(param->cl_seq_id().empty());
}

void tst_CQuotelinkImp::terminalInformation()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    QFile config(dir.filePath(QStringLiteral("updateConfig.json")));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write(R"({"all": {"latest_version": "2.0.15-beta.build7"}})");
    config.close();

    Session s(*m_gateway, false, false);
    s.link->release();
    CQuotelinkImp link;
    link.setSystemInfo(fakeMachine());
    link.setIpLookup([](const QString &url) {
        return url == QLatin1String("http://ip.test/") ? QStringLiteral("203.0.113.250") : QString();
    });
    link.init(QStringLiteral("127.0.0.1"), QStringLiteral("9"), QStringLiteral("http://ip.test/"));
    QDir::setCurrent(previous);

    // Built before connecting: no MAC list, no local address, port 0.
    QCOMPARE(link.terminalInfo(),
        QStringLiteral("#HKb0PC;IIP=203.0.113.250;IPORT=0;MAC=;LIP=;HD=S3Z9NB0K123456;PCN=testhost;"
                       "CPU=BFEBFBFF000906EA;PI=C^NTFS^256G;VOL=YSABCD1234@HalvaneKal;ETA.BUILD7"));
    link.release();
}

void tst_CQuotelinkImp::loginCarriesNoPassword()
{
    Session s(*m_gateway, false);
    QTRY_COMPARE(s.noticesOf(0), 1);
    s.link->setClock([] { return QDateTime(QDate(2026, 1, 5), QTime(9, 15, 0, 123)); });
    SMDLoginReq login {};
    std::strcpy(login.password, "S3cret!pw");
    std::strcpy(login.userName, "trader01");

    QCOMPARE(s.link->sendLoginReq(login), 0);
    const QString first = s.link->userId();
    QCOMPARE(first.size(), 40);
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{40}$")).match(first).hasMatch());
    // Same millisecond, same directory, same terminal: the same id.
    s.link->sendLoginReq(login);
    QCOMPARE(s.link->userId(), first);
    s.link->setClock([] { return QDateTime(QDate(2026, 1, 5), QTime(9, 15, 0, 124)); });
    s.link->sendLoginReq(login);
    QVERIFY(s.link->userId() != first);

    const auto sent = m_gateway->waitForMessage(model::MDLoginReqMsg, 1);
    QVERIFY(sent);
    QCOMPARE(sent->frameType, int(model::MDLoginReqMsg));
    QCOMPARE(sent->envelope.mdloginrequest().password(), std::string());
    QCOMPARE(QString::fromStdString(sent->envelope.mdloginrequest().param().user_id()), first);
    QCOMPARE(QString::fromStdString(sent->envelope.mdloginrequest().param().req_address()), s.link->terminalInfo());
    QVERIFY(!m_gateway->peer().receivedBytes().contains("S3cret!pw"));
    QVERIFY(!m_gateway->peer().receivedBytes().contains("trader01"));

    // Later requests carry the id; the heartbeat carries nothing else.
    s.link->sendBizHeartBeatReq(SMDHeartbeat {});
    const auto hb = m_gateway->waitForMessage(model::MDHeartbeatMsg);
    QVERIFY(hb);
    QCOMPARE(QString::fromStdString(hb->envelope.mdheartbeat().param().user_id()), s.link->userId());
    QVERIFY(hb->envelope.mdheartbeat().param().req_address().empty());
    QTRY_COMPARE(s.spi.count(s.spi.logins), std::size_t(3));
}

void tst_CQuotelinkImp::subscriptionCounts_data()
{
    QTest::addColumn<QStringList>("calls"); // "type:item,item" with items "id.source.filter"
    QTest::addColumn<QStringList>("sent"); // each 203 as the gateway saw it
    QTest::addColumn<QStringList>("held"); // "sub:key=n" or "plus:key=n"

    const QString a = QStringLiteral("000001.102.1");
    QTest::newRow("three subscribes then three unsubscribes: first and last reach the gateway")
        << QStringList { "1:" + a, "1:" + a, "1:" + a, "2:" + a, "2:" + a, "2:" + a }
        << QStringList { "1:" + a, "2:" + a } << QStringList {};
    QTest::newRow("counts after the subscribes and the first unsubscribe") << QStringList { "1:" + a, "1:" + a,
        "1:" + a, "2:" + a } << QStringList { "1:" + a } << QStringList { "sub:" + a + "=2" };
    QTest::newRow("unsubscribe of an unknown key is sent, a later subscribe still works")
        << QStringList { "2:600000.101.1", "1:600000.101.1" } << QStringList { "2:600000.101.1", "1:600000.101.1" }
        << QStringList { "sub:600000.101.1=1" };
    QTest::newRow("the same item twice in one request is sent once")
        << QStringList { "1:" + a + "," + a } << QStringList { "1:" + a } << QStringList { "sub:" + a + "=2" };
    QTest::newRow("filter 0 counts and is sent as filter 1")
        << QStringList { "1:600000.101.0", "1:600000.101.1" } << QStringList { "1:600000.101.1" }
        << QStringList { "sub:600000.101.1=2" };
    QTest::newRow("filters 8 and 1 are counted apart")
        << QStringList { "1:600000.101.8", "1:600000.101.1", "1:600000.101.8" }
        << QStringList { "1:600000.101.8", "1:600000.101.1" }
        << QStringList { "plus:600000.101.8=2", "sub:600000.101.1=1" };
    QTest::newRow("a mixed request sends only the first-time items")
        << QStringList { "1:600000.101.1", "1:600000.101.1,600036.101.1" }
        << QStringList { "1:600000.101.1", "1:600036.101.1" }
        << QStringList { "sub:600000.101.1=2", "sub:600036.101.1=1" };
    QTest::newRow("a mixed unsubscribe sends only the last holders")
        << QStringList { "1:600000.101.1,600036.101.1", "1:600000.101.1", "2:600000.101.1,600036.101.1" }
        << QStringList { "1:600000.101.1,600036.101.1", "2:600036.101.1" } << QStringList { "sub:600000.101.1=1" };
    QTest::newRow("type 3 sends nothing and counts nothing")
        << QStringList { "3:" + a } << QStringList {} << QStringList {};
    QTest::newRow("count 0 sends nothing") << QStringList { "1:" } << QStringList {} << QStringList {};
    QTest::newRow("filter 5 is kept in the key and sent as 0")
        << QStringList { "1:600000.101.5" } << QStringList { "1:600000.101.0" } << QStringList { "sub:600000.101.5=1" };
    QTest::newRow("source 104 is kept in the key and sent as 0")
        << QStringList { "1:600000.104.1" } << QStringList { "1:600000.0.1" } << QStringList { "sub:600000.104.1=1" };
}

void tst_CQuotelinkImp::subscriptionCounts()
{
    QFETCH(QStringList, calls);
    QFETCH(QStringList, sent);
    QFETCH(QStringList, held);

    Session s(*m_gateway, false);
    QTRY_COMPARE(s.noticesOf(0), 1);
    for (const QString &call : calls) {
        const int colon = call.indexOf(QLatin1Char(':'));
        std::vector<SMDSecurityItem> items;
        for (const QString &text : call.mid(colon + 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
            items.push_back(makeItem(text));
        SMDSubscribeReq req {};
        req.count = int(items.size());
        req.items = items.empty() ? nullptr : items.data();
        req.subscribeType = call.left(colon).toInt();
        QCOMPARE(s.link->sendSubReq(req), 0);
        for (const SMDSecurityItem &it : items)
            QVERIFY(it.dataFilter != 0);
    }
    QCOMPARE(sentSubscriptions(*m_gateway, *s.link, 1), sent);

    QStringList actual;
    for (const QString &key : s.link->heldKeys()) {
        if (s.link->subscriptionCount(key) > 0)
            actual << QStringLiteral("sub:%1=%2").arg(key).arg(s.link->subscriptionCount(key));
        if (s.link->levelTwoPlusCount(key) > 0)
            actual << QStringLiteral("plus:%1=%2").arg(key).arg(s.link->levelTwoPlusCount(key));
    }
    actual.sort();
    held.sort();
    QCOMPARE(actual, held);
}

void tst_CQuotelinkImp::subscriptionLogLinesReportTheCounts()
{
    // The callback thread logs the replies meanwhile: the lines are caught by a handler that takes any thread.
    vextest::QtLogCapture log;
    Session s(*m_gateway, false);
    QTRY_COMPARE(s.noticesOf(0), 1);
    const auto call = [&](int type, const char *text) {
        SMDSecurityItem item = makeItem(QString::fromLatin1(text));
        SMDSubscribeReq req {};
        req.count = 1;
        req.items = &item;
        req.subscribeType = type;
        s.link->sendSubReq(req);
    };
    const QString key = QStringLiteral("000001\\.102\\.1");
    const auto stillUsed = [&](int left) {
        return QStringLiteral("\\[quotelink\\] sendSubReq, security_id: %1 +is be used!! +count: +%2")
            .arg(key)
            .arg(left);
    };
    // The level-two-plus map names itself.
    const QString plusHeld
        = QStringLiteral("\\[quotelink\\] sendSubReq plus, security_id: 000001\\.102\\.8 +is subscribed!!");
    for (int left = 2; left >= 1; --left)
        log.expect(QtDebugMsg, stillUsed(left));
    log.expect(QtDebugMsg, plusHeld);
    for (int page = 0; page < 3; ++page)
        call(1, "000001.102.1");
    for (int left = 2; left >= 1; --left) {
        call(2, "000001.102.1");
        QCOMPARE(log.count(QtDebugMsg, stillUsed(left)), 1);
    }
    call(1, "000001.102.8");
    QCOMPARE(log.count(QtDebugMsg, plusHeld), 0);
    call(1, "000001.102.8");
    QCOMPARE(log.count(QtDebugMsg, plusHeld), 1);
    s.link->release();
}

void tst_CQuotelinkImp::concurrentSubscribersAreCountedExactly()
{
    Session s(*m_gateway, false);
    QTRY_COMPARE(s.noticesOf(0), 1);
    const auto run = [&](int type) {
        std::vector<std::thread> pages;
        for (int t = 0; t < 4; ++t) {
            pages.emplace_back([&, type] {
                for (int i = 0; i < 100; ++i) {
                    // Filter 1 and filter 0 share the key; filter 8 is counted apart.
                    SMDSecurityItem items[2]
                        = { makeItem(i % 2 ? "000001.102.1" : "000001.102.0"), makeItem("000001.102.8") };
                    SMDSubscribeReq req {};
                    req.count = 2;
                    req.items = items;
                    req.subscribeType = type;
                    s.link->sendSubReq(req);
                }
            });
        }
        for (std::thread &page : pages)
            page.join();
    };
    run(1);
    QCOMPARE(s.link->subscriptionCount(QStringLiteral("000001.102.1")), 400);
    QCOMPARE(s.link->levelTwoPlusCount(QStringLiteral("000001.102.8")), 400);
    run(2);
    QVERIFY(s.link->heldKeys().isEmpty());
    // Only the first subscriber and the last unsubscriber of each key reached the gateway (the two keys
    // may share a message or not, depending on which page came first).
    QStringList items;
    for (const QString &message : sentSubscriptions(*m_gateway, *s.link, 1)) {
        const QString type = message.section(QLatin1Char(':'), 0, 0);
        for (const QString &item : message.section(QLatin1Char(':'), 1).split(QLatin1Char(',')))
            items << type + QLatin1Char(':') + item;
    }
    items.sort();
    QCOMPARE(items, (QStringList { "1:000001.102.1", "1:000001.102.8", "2:000001.102.1", "2:000001.102.8" }));
}

void tst_CQuotelinkImp::recordsQueryAppliesTheItemRule()
{
    Session s(*m_gateway, false);
    QTRY_COMPARE(s.noticesOf(0), 1);
    SMDSecurityItem items[3] = { makeItem("600000.101.0"), makeItem("600001.104.1"), makeItem("600002.101.5") };
    SMDRecordsQueryReq req {};
    req.count = 3;
    req.items = items;
    QCOMPARE(s.link->sendRecordsQryReq(req), 0);
    const auto sent = m_gateway->waitForMessage(model::MDRecordsQueryReqMsg);
    QVERIFY(sent);
    const auto &q = sent->envelope.mdrecordsqueryreq();
    QCOMPARE(q.security_info_size(), 3);
    QCOMPARE(int(q.security_info(0).datafilter()), 1);
    QCOMPARE(int(q.security_info(1).security_source()), 0);
    QCOMPARE(int(q.security_info(2).datafilter()), 0);
    QCOMPARE(q.param().req_address(), s.link->terminalInfo().toStdString());
    QCOMPARE(+items[0].dataFilter, 1);
    QCOMPARE(+items[2].dataFilter, 5);
    // Query records are not counted.
    QVERIFY(s.link->heldKeys().isEmpty());
    // The gateway's empty answer reaches the callback with no records.
    QTRY_COMPARE(s.spi.count(s.spi.queryReplies), std::size_t(1));
    QCOMPARE(+s.spi.at(s.spi.queryReplies, 0).records.count, 0);
}

void tst_CQuotelinkImp::otherRequests()
{
    Session s(*m_gateway, false);
    QTRY_COMPARE(s.noticesOf(0), 1);
    QCQueryIssueConstantReq one {};
    std::strcpy(one.KPMRSecurityID, "600000.SH");
    std::strcpy(one.MDDate, "20260105");
    s.link->sendIssueContantQryReq(one);
    QCQueryIssueConstantsReq many {};
    many.content = "600000,000001";
    s.link->sendIssueContantsQryReq(many);
    QCQZTSecurityItem qzt[2] = { { 102, "300750" }, { 101, "600519" } };
    QCMDQZTSubscribeReq sub {};
    sub.count = 2;
    sub.items = qzt;
    sub.QZTSubscribeOpType = 2;
    s.link->sendSubQztReq(sub);

    const auto q1 = m_gateway->waitForMessage(model::QueryIssueConstantReqMsg);
    QVERIFY(q1);
    QCOMPARE(q1->envelope.queryissueconstantrequest().issueparam().kpmrsecurityid(), std::string("600000.SH"));
    QCOMPARE(q1->envelope.queryissueconstantrequest().issueparam().mddate(), std::string("20260105"));
    QVERIFY(q1->envelope.queryissueconstantrequest().param().req_address().empty());
    const auto q2 = m_gateway->waitForMessage(model::QueryIssueConstantsReqMsg);
    QVERIFY(q2);
    QCOMPARE(q2->envelope.queryissueconstantsrequest().issueconstantsparam().content(), std::string("600000,000001"));
    const auto q3 = m_gateway->waitForMessage(model::MDQZTSubscribeReqMsg);
    QVERIFY(q3);
    const auto &r = q3->envelope.mdqztsubscribereq().qztsubscriberequest();
    QCOMPARE(int(r.qztsubscribeoptype()), 2);
    QCOMPARE(r.qztsecurity_size(), 2);
    QCOMPARE(r.qztsecurity(0).securitycode(), std::string("300750"));
    QCOMPARE(int(r.qztsecurity(0).marketcode()), 102);
    QCOMPARE(int(r.qztsecurity(1).marketcode()), 101);
    QVERIFY(!q3->envelope.mdqztsubscribereq().param().req_address().empty());
    QTRY_COMPARE(s.spi.count(s.spi.issueReplies), std::size_t(1));
    QTRY_COMPARE(s.spi.count(s.spi.issuesReplies), std::size_t(1));
    QTRY_COMPARE(s.spi.count(s.spi.qztReplies), std::size_t(1));
}

void tst_CQuotelinkImp::receivedFrames_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("accepted");

    MDMessage request;
    request.set_messagetype(model::MDSubscribeReqMsg);
    MDMessage unknown;
    unknown.set_messagetype(static_cast<model::MDGatewayMessageType>(999));
    MDMessage task;
    task.set_messagetype(model::MDQueryTaskReplyMsg);
    MDMessage none;
    none.mutable_mdheartbeat()->mutable_param()->set_user_id("u"); // a type-0 message with a body
    const auto bytes = [](const MDMessage &m) { return QByteArray::fromStdString(m.SerializeAsString()); };

    QTest::newRow("empty frame is refused") << QByteArray() << false;
    QTest::newRow("message without any field is an empty frame")
        << QByteArray::fromStdString(MDMessage().SerializeAsString()) << false;
    QTest::newRow("bytes that are no message are refused") << QByteArray("\xff\xff\xff\xff\x0f", 5) << false;
    QTest::newRow("truncated message is refused") << bytes(request).append("\x12\x05\x0a", 3) << false;
    QTest::newRow("type 999 is refused") << bytes(unknown) << false;
    MDMessage notUtf8;
    notUtf8.set_messagetype(model::MDLoginReplyMsg);
    notUtf8.mutable_mdloginreply()->set_sys_date("\xd6\xd0\xce\xc4"); // GBK bytes
    QTest::newRow("text that is not UTF-8 is refused") << bytes(notUtf8) << false;
    QTest::newRow("type 0 is accepted and dropped") << bytes(none) << true;
    QTest::newRow("request type 203 is accepted and dropped") << bytes(request) << true;
    QTest::newRow("undecoded type 216 is accepted and dropped") << bytes(task) << true;
}

void tst_CQuotelinkImp::receivedFrames()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, accepted);
    Session s(*m_gateway, false, false);
    tagRecDataMessage frame;
    std::memset(&frame, 0, sizeof frame);
    frame.data = body.data();
    frame.length = body.size();
    QCOMPARE(s.link->onRecData(frame), accepted);

    // A login reply behind it is the only callback: nothing was queued for the frame under test.
    MDMessage login;
    login.set_messagetype(model::MDLoginReplyMsg);
    QByteArray reply = QByteArray::fromStdString(login.SerializeAsString());
    frame.data = reply.data();
    frame.length = reply.size();
    QVERIFY(s.link->onRecData(frame));
    QTRY_COMPARE(s.spi.count(s.spi.logins), std::size_t(1));
    QCOMPARE(
        s.spi.count(s.spi.subReplies) + s.spi.count(s.spi.snapshots) + s.spi.count(s.spi.queryReplies), std::size_t(0));
}

void tst_CQuotelinkImp::noticeBeforeRegisterSpiIsDropped()
{
    CQuotelinkImp link;
    QCOMPARE(CQuotelinkImp::registeredSpi(), nullptr);
    tagNotifyMessage notice;
    std::memset(&notice, 0, sizeof notice);
    notice.type = 0;
    std::memset(notice.ip, 'a', sizeof notice.ip); // no terminating zero: read within the field only
    std::memset(notice.text, 'b', sizeof notice.text);
    notice.port = 9000;
    QVERIFY(!link.onNotify(notice));

    struct Spi : RecordingQuoteSpi
    {
        QCMessageNotify last {};
        void onMessageNotify(const QCMessageNotify &n) override { last = n; }
    } spi;
    link.registerSpi(&spi);
    QVERIFY(link.onNotify(notice));
    QCOMPARE(+spi.last.msgType, 0);
    QCOMPARE(+spi.last.port, 9000);
    QCOMPARE(int(std::strlen(spi.last.ip)), 1023);
    QCOMPARE(int(std::strlen(spi.last.text)), 1023);
    link.release();
}

void tst_CQuotelinkImp::endToEnd_data()
{
    QTest::addColumn<bool>("tls");
    QTest::newRow("plain") << false;
    QTest::newRow("TLS") << true;
}

void tst_CQuotelinkImp::endToEnd()
{
    QFETCH(bool, tls);
    QuoteGateway gateway(QuoteGateway::Options { tls, true });
    Session s(gateway, tls);
    QTRY_COMPARE(s.noticesOf(0), 1);

    // Login.
    s.link->sendLoginReq(SMDLoginReq {});
    QTRY_COMPARE(s.spi.count(s.spi.logins), std::size_t(1));
    QCOMPARE(QString::fromLatin1(s.spi.at(s.spi.logins, 0).user_id), s.link->userId());
    QCOMPARE(+s.spi.at(s.spi.logins, 0).ret_value, 1u);

    // A snapshot subscription, a level-two-plus one, and the pushes.
    SMDSecurityItem items[2] = { makeItem("600000.101.1"), makeItem("000001.102.8") };
    SMDSubscribeReq sub {};
    sub.count = 2;
    sub.items = items;
    sub.subscribeType = 1;
    s.link->sendSubReq(sub);
    QVERIFY(gateway.waitForMessage(model::MDSubscribeReqMsg));
    QTRY_COMPARE(s.spi.count(s.spi.subReplies), std::size_t(1));
    for (int i = 1; i <= 3; ++i)
        gateway.pushRecord(stockSnapshot("600000", 101, 100.0 * i));
    gateway.pushRecord(stockSnapshot("600000", 101, 100.0, "083000000")); // before the gate: dropped
    gateway.pushRecord(stockSnapshot("000001", 102, 1200.0));
    QTRY_COMPARE(s.spi.count(s.spi.snapshots), std::size_t(4));
    for (int i = 0; i < 3; ++i)
        QCOMPARE(+s.spi.at(s.spi.snapshots, std::size_t(i)).stock.BuyEntry[0].OrderQty, double(i + 1));
    QCOMPARE(QByteArray(s.spi.at(s.spi.snapshots, 3).header.SecurityID), QByteArray("000001"));
    QCOMPARE(+s.spi.at(s.spi.snapshots, 3).stock.BuyEntry[0].OrderQty, 12.0);

    // The connection drops; the business logic asks for it again, as its status slot does.
    gateway.clearReceived();
    gateway.dropConnections();
    QTRY_VERIFY(s.noticesOf(1) + s.noticesOf(14) >= 1);
    s.link->connect();
    QTRY_COMPARE(s.noticesOf(0), 2);

    // Logged in again, then one subscription per key still held.
    QVERIFY(gateway.waitForMessage(model::MDLoginReqMsg));
    const auto first = gateway.waitForMessage(model::MDSubscribeReqMsg, 1);
    const auto second = gateway.waitForMessage(model::MDSubscribeReqMsg, 2);
    QVERIFY(first && second);
    QStringList again { wireItems(first->envelope.mdsubscribereq()), wireItems(second->envelope.mdsubscribereq()) };
    again.sort();
    QCOMPARE(again, (QStringList { "1:000001.102.8", "1:600000.101.1" }));
    QCOMPARE(first->envelope.mdsubscribereq().param().user_id(), s.link->userId().toStdString());
    // The resubscription came after the login on the wire.
    const QList<vextest::ReceivedQuoteMessage> wire = gateway.received();
    QCOMPARE(int(wire.first().envelope.messagetype()), int(model::MDLoginReqMsg));
    // Counts are unchanged, and quotes flow again.
    QCOMPARE(s.link->subscriptionCount(QStringLiteral("600000.101.1")), 1);
    QCOMPARE(s.link->levelTwoPlusCount(QStringLiteral("000001.102.8")), 1);
    gateway.pushRecord(stockSnapshot("600000", 101, 700.0));
    QTRY_COMPARE(s.spi.count(s.spi.snapshots), std::size_t(5));
    QCOMPARE(+s.spi.at(s.spi.snapshots, 4).stock.BuyEntry[0].OrderQty, 7.0);

    // A second drop with nothing held any more sends no subscription after the login.
    SMDSubscribeReq unsub = sub;
    unsub.subscribeType = 2;
    s.link->sendSubReq(unsub);
    QVERIFY(s.link->heldKeys().isEmpty());
    s.link->release();
}

void tst_CQuotelinkImp::reconnectWithoutLoginResubscribesAtOnce()
{
    QuoteGateway gateway;
    Session s(gateway, false);
    QTRY_COMPARE(s.noticesOf(0), 1);
    SMDSecurityItem items[2] = { makeItem("600000.101.1"), makeItem("600000.101.1") };
    SMDSubscribeReq sub {};
    sub.count = 2;
    sub.items = items;
    sub.subscribeType = 1;
    s.link->sendSubReq(sub);
    QVERIFY(gateway.waitForMessage(model::MDSubscribeReqMsg));

    gateway.clearReceived();
    gateway.dropConnections();
    QTRY_VERIFY(s.noticesOf(1) + s.noticesOf(14) >= 1);
    s.link->connect();
    // Never logged in: the held key (count 2) goes out once, without a login.
    const auto again = gateway.waitForMessage(model::MDSubscribeReqMsg);
    QVERIFY(again);
    QCOMPARE(wireItems(again->envelope.mdsubscribereq()), QStringLiteral("1:600000.101.1"));
    QCOMPARE(sentSubscriptions(gateway, *s.link, 1), QStringList { QStringLiteral("1:600000.101.1") });
    QCOMPARE(gateway.receivedCount(model::MDLoginReqMsg), 0);
    QCOMPARE(s.link->subscriptionCount(QStringLiteral("600000.101.1")), 2);
}

void tst_CQuotelinkImp::resubscriptionBelongsToOneConnection()
{
    // The link drops again while the held keys are being sent after the first reconnect. The rest of
    // that round must not reach the next connection, and that connection gets every key once, after
    // its own login.
    constexpr int kKeys = 2000;
    QuoteGateway gateway;
    Session s(gateway, false, false);
    CQuotelinkImp *link = s.link.get();
    // Heartbeats serve as markers here, sent faster than the gateway, busy with 2000 keys, answers them.
    link->setHeartbeatMissLimit(1000000);
    s.spi.onNotice = [link](int type) {
        try {
            if (type == 1 || type == 14)
                link->connect(); // as the business logic does on a lost link
        } catch (const std::domain_error &) {
            // released
        }
    };
    s.link->connect();
    QTRY_COMPARE(s.noticesOf(0), 1);
    std::vector<SMDSecurityItem> items;
    QStringList keys;
    for (int i = 0; i < kKeys; ++i) {
        const QString key = QStringLiteral("%1.101.1").arg(600000 + i);
        items.push_back(makeItem(key));
        keys << QStringLiteral("1:") + key;
    }
    keys.sort();
    SMDSubscribeReq sub {};
    sub.count = kKeys;
    sub.items = items.data();
    sub.subscribeType = 1;
    s.link->sendSubReq(sub);
    s.link->sendLoginReq(SMDLoginReq {});
    QTRY_COMPARE(s.spi.count(s.spi.logins), std::size_t(1));

    // Second connection: cut after its 50th resubscription.
    std::atomic<int> resent { 0 };
    gateway.setScript(model::MDSubscribeReqMsg, [&](const MDMessage &request) -> std::optional<MDMessage> {
        if (++resent == 50)
            gateway.dropConnections();
        return QuoteGateway::defaultReply(request);
    });
    gateway.clearReceived();
    gateway.dropConnections();
    QTRY_COMPARE(s.noticesOf(0), 3);
    QTRY_COMPARE(s.spi.count(s.spi.logins), std::size_t(3));
    gateway.setScript(
        model::MDSubscribeReqMsg, [](const MDMessage &request) { return QuoteGateway::defaultReply(request); });

    const auto marked = gateway.waitForMessage(model::MDLoginReqMsg, 2);
    QVERIFY(marked);
    const int third = marked->connection;
    QStringList onThird;
    QTRY_COMPARE((onThird = sentSubscriptions(gateway, *s.link, 1)).size(), kKeys);
    onThird.sort();
    QCOMPARE(onThird, keys);
    // Nothing went out on the third connection before its login.
    for (const vextest::ReceivedQuoteMessage &m : gateway.received()) {
        if (m.connection == third) {
            QCOMPARE(int(m.envelope.messagetype()), int(model::MDLoginReqMsg));
            break;
        }
    }
    // The interrupted round sent no key twice.
    QHash<QString, int> perKey;
    for (const vextest::ReceivedQuoteMessage &m : gateway.received()) {
        if (m.connection != third && m.envelope.messagetype() == model::MDSubscribeReqMsg)
            QVERIFY(++perKey[wireItems(m.envelope.mdsubscribereq())] == 1);
    }
    s.link->release();
}

void tst_CQuotelinkImp::recordsRepliesPastTheLimitsAreRefused()
{
    // The gateway answers records queries with empty records, 2 bytes each on the wire: 600 kB of them
    // are refused under the default limits, and a client's own limits hold as set.
    vextest::QtLogCapture log; // the refusals are logged on the client's own threads
    QuoteGateway gateway;
    std::atomic<int> records { 0 };
    gateway.setScript(model::MDRecordsQueryReqMsg, [&records](const MDMessage &request) {
        std::optional<MDMessage> reply = QuoteGateway::defaultReply(request);
        for (int i = 0; i < records; ++i)
            reply->mutable_mdrecordsqueryreply()->add_record();
        return reply;
    });
    Session s(gateway, false);
    QTRY_COMPARE(s.noticesOf(0), 1);
    SMDSecurityItem item = makeItem("600000.101.1");
    SMDRecordsQueryReq query {};
    query.count = 1;
    query.items = &item;

    records = 300000;
    const QString refused300000
        = QStringLiteral("\\[quotelink\\] reply 207 refused: a list of 300000 items, above the limit of 200000");
    log.expect(QtWarningMsg, refused300000);
    s.link->sendRecordsQryReq(query);
    QTRY_COMPARE(s.spi.count(s.spi.queryReplies), std::size_t(1));
    QTRY_COMPARE(log.count(QtWarningMsg, refused300000), 1);
    QVERIFY(s.spi.at(s.spi.queryReplies, 0).records.isEmpty());
    QCOMPARE(+s.spi.at(s.spi.queryReplies, 0).ret_value, 0u);
    QCOMPARE(QByteArray(s.spi.at(s.spi.queryReplies, 0).err_message), QByteArray(vex::kReplyRefusedText));

    vex::ReplyLimits limits;
    limits.maxListItems = 3;
    s.link->setReplyLimits(limits);
    records = 3;
    s.link->sendRecordsQryReq(query);
    QTRY_COMPARE(s.spi.count(s.spi.queryReplies), std::size_t(2));
    QCOMPARE(s.spi.at(s.spi.queryReplies, 1).records.size(), 3);
    records = 4;
    const QString refused4
        = QStringLiteral("\\[quotelink\\] reply 207 refused: a list of 4 items, above the limit of 3");
    log.expect(QtWarningMsg, refused4);
    s.link->sendRecordsQryReq(query);
    QTRY_COMPARE(s.spi.count(s.spi.queryReplies), std::size_t(3));
    QTRY_COMPARE(log.count(QtWarningMsg, refused4), 1);
    QVERIFY(s.spi.at(s.spi.queryReplies, 2).records.isEmpty());
    s.link->release();
}

void tst_CQuotelinkImp::aListPastTheLimitIsRefusedBeforeItIsParsed_data()
{
    QTest::addColumn<int>("mebibytes");
    QTest::newRow("10 MiB of empty records") << 10;
    QTest::newRow("60 MiB of empty records, near the frame cap") << 60;
}

// One frame of empty records in a records reply, written byte by byte (nothing on the sending side builds them):
// parsed, each record would be a whole message, some hundred bytes of memory for every byte of the frame. The
// reply is refused as its list limit refuses it, log line and echo as ever, and the process grows by the
// frame's own copies (the gateway's and the client's), not by the records.
void tst_CQuotelinkImp::aListPastTheLimitIsRefusedBeforeItIsParsed()
{
    QFETCH(int, mebibytes);
    const int replyField = MDMessage::descriptor()->FindFieldByName("MDRecordsQueryReply")->number();
    const int listField = model::MDRecordsQueryReply::descriptor()->FindFieldByName("record")->number();
    QVERIFY(replyField < 16 && listField < 16); // one byte of tag each
    MDMessage head;
    head.set_messagetype(model::MDRecordsQueryReplyMsg);
    head.mutable_mdrecordsqueryreply()->mutable_result()->set_user_id("u-1");
    head.mutable_mdrecordsqueryreply()->mutable_result()->set_ret_value(1);
    QByteArray body = QByteArray::fromStdString(head.SerializeAsString());
    // A second occurrence of the reply, merged into the first by the parser, holds the records.
    const int entries = mebibytes << 19;
    vextest::wire::putVarint(body, quint64(replyField) << 3 | 2);
    vextest::wire::putVarint(body, quint64(entries) * 2);
    body += QByteArray(vextest::wire::tag(listField, 2) + QByteArray(1, '\0')).repeated(entries);

    vextest::QtLogCapture log; // the refusal is logged on the client's own threads
    QuoteGateway gateway;
    Session s(gateway, false);
    QTRY_COMPARE(s.noticesOf(0), 1);
    const QString refused
        = QStringLiteral("\\[quotelink\\] reply 207 refused: a list of %1 items, above the limit of 200000")
              .arg(entries);
    log.expect(QtWarningMsg, refused);
    vextest::resetPeakResident();
    const long before = vextest::peakResidentMiB();
    gateway.sendBody(model::MDRecordsQueryReplyMsg, body);
    body.clear();
    QTRY_COMPARE(s.spi.count(s.spi.queryReplies), std::size_t(1));
    const long peak = vextest::peakResidentMiB();
    const SMDRecordsQueryReply reply = s.spi.at(s.spi.queryReplies, 0);
    QVERIFY(reply.records.isEmpty());
    QCOMPARE(+reply.ret_value, 0u);
    QCOMPARE(QByteArray(reply.err_message), QByteArray(vex::kReplyRefusedText));
    QCOMPARE(QByteArray(reply.user_id), QByteArray("u-1"));
    QTRY_COMPARE(log.count(QtWarningMsg, refused), 1);
    // The frame's copies come to a few times its size; the records parsed would be gigabytes.
    QVERIFY2(peak - before < 8 * mebibytes + 100,
        qPrintable(QStringLiteral("peak %1 MiB, %2 MiB before").arg(peak).arg(before)));
    // The session goes on.
    SMDSecurityItem item = makeItem("600000.101.1");
    SMDRecordsQueryReq query {};
    query.count = 1;
    query.items = &item;
    s.link->sendRecordsQryReq(query);
    QTRY_COMPARE(s.spi.count(s.spi.queryReplies), std::size_t(2));
    QCOMPARE(+s.spi.at(s.spi.queryReplies, 1).ret_value, 1u);
    s.link->release();
}

// The limit holds each list as it is built: the levels of many records together may pass it while the levels of
// each record are few, and such a reply (large enough to be read on the wire first) is handed on whole.
void tst_CQuotelinkImp::listsInsideRecordsAreCountedRecordByRecord()
{
    QuoteGateway gateway;
    gateway.setScript(model::MDRecordsQueryReqMsg, [](const MDMessage &request) {
        std::optional<MDMessage> reply = QuoteGateway::defaultReply(request);
        for (int i = 0; i < 2000; ++i) {
            auto *stock = reply->mutable_mdrecordsqueryreply()->add_record()->mutable_stockrecord();
            for (int level = 0; level < 120; ++level)
                stock->add_buyentry()->set_price(1000 + level);
        }
        return reply;
    });
    Session s(gateway, false);
    QTRY_COMPARE(s.noticesOf(0), 1);
    SMDSecurityItem item = makeItem("600000.101.1");
    SMDRecordsQueryReq query {};
    query.count = 1;
    query.items = &item;
    s.link->sendRecordsQryReq(query); // 240,000 levels in all, 120 in each record
    QTRY_COMPARE(s.spi.count(s.spi.queryReplies), std::size_t(1));
    QCOMPARE(s.spi.at(s.spi.queryReplies, 0).records.size(), 2000);
    QCOMPARE(+s.spi.at(s.spi.queryReplies, 0).ret_value, 1u);
    s.link->release();
}

void tst_CQuotelinkImp::releaseStopsEverything()
{
    Session s(*m_gateway, false);
    QTRY_COMPARE(s.noticesOf(0), 1);
    s.link->release();
    QCOMPARE(CQuotelinkImp::registeredSpi(), nullptr);
    QVERIFY_EXCEPTION_THROWN(s.link->sendBizHeartBeatReq(SMDHeartbeat {}), std::domain_error);
    // A frame that still comes in finds no dispatcher and reaches nobody.
    MDMessage login;
    login.set_messagetype(model::MDLoginReplyMsg);
    QByteArray reply = QByteArray::fromStdString(login.SerializeAsString());
    tagRecDataMessage frame;
    std::memset(&frame, 0, sizeof frame);
    frame.data = reply.data();
    frame.length = reply.size();
    QVERIFY(s.link->onRecData(frame));
    QVERIFY(m_gateway->peer().waitForNoOpenConnections());
    QCOMPARE(s.spi.count(s.spi.logins), std::size_t(0));
    s.link->release(); // twice is harmless
}

// Clients are freed through the interface, released first or not: their transports and connections go with them,
// and LeakSanitizer finds nothing of them at exit.
void tst_CQuotelinkImp::deletedClientsLeaveNothing()
{
    const int transportsBefore = HvComModuleImp::liveObjects();
    RecordingQuoteSpi spi;
    const auto connects = [&spi] {
        const std::vector<int> types = spi.noticeTypes();
        return int(std::count(types.begin(), types.end(), 0));
    };
    for (int i = 0; i < 500; ++i) {
        std::unique_ptr<CQuotelink> link(CQuotelink::createQuotelink());
        auto *imp = static_cast<CQuotelinkImp *>(link.get());
        imp->setSystemInfo(fakeMachine());
        imp->setUseTls(false);
        link->registerSpi(&spi);
        link->init(QStringLiteral("127.0.0.1"), QString::number(m_gateway->port()), QString());
        if (i % 50 == 0) {
            link->connect();
            QTRY_COMPARE(connects(), i / 50 + 1);
        }
        if (i % 2 == 0)
            link->release();
    }
    QCOMPARE(HvComModuleImp::liveObjects(), transportsBefore);
    QVERIFY(m_gateway->peer().waitForNoOpenConnections());
    QCOMPARE(CQuotelinkImp::registeredSpi(), nullptr);
}

// A gateway that keeps its socket open and reads nothing holds a sender inside the transport, with the transport
// lock held shared. release() lets it go at once instead of waiting, behind it, for as long as the peer stays.
void tst_CQuotelinkImp::releaseLetsASenderHeldByADeafGatewayGo()
{
    QuoteGateway gateway;
    RecordingQuoteSpi spi;
    auto link = std::make_unique<CQuotelinkImp>();
    link->setSystemInfo(fakeMachine());
    link->setUseTls(false);
    tagHvComSettings settings;
    std::memset(&settings, 0, sizeof settings);
    settings.maxSendBytes = 64 * 1024;
    settings.sendWaitMs = 600000; // only release can end the wait
    link->setTransportSettings(settings);
    link->registerSpi(&spi);
    link->init(QStringLiteral("127.0.0.1"), QString::number(gateway.port()), QString());
    link->connect();
    QTRY_VERIFY(!spi.noticeTypes().empty() && spi.noticeTypes().front() == 0);
    gateway.peer().setReading(false);

    std::vector<SMDSecurityItem> items(2000, makeItem("600000.101.1"));
    SMDRecordsQueryReq query {};
    query.count = int(items.size());
    query.items = items.data();
    std::atomic<int> sent { 0 };
    std::atomic<bool> done { false };
    std::thread flood([&] {
        for (int i = 0; i < 100000; ++i) {
            try {
                link->sendRecordsQryReq(query);
            } catch (const std::domain_error &) {
                break; // released
            }
            ++sent;
        }
        done = true;
    });
    // a failing check lets the sender go before it returns
    auto joinFlood = qScopeGuard([&] {
        link->release();
        flood.join();
    });
    // Held once the count stays put for a while.
    int last = -1;
    QElapsedTimer still;
    still.start();
    QVERIFY(QTest::qWaitFor(
        [&] {
            if (sent != last) {
                last = sent;
                still.restart();
            }
            return still.elapsed() >= 300;
        },
        vextest::waitBound()));
    QVERIFY(!done);

    // The sender would wait ten minutes: less than the tests' wait bound shows that release ended the wait.
    QElapsedTimer took;
    took.start();
    link->release();
    QVERIFY2(took.elapsed() < vextest::waitBound(), qPrintable(QString::number(took.elapsed())));
    QTRY_VERIFY(done);
    joinFlood.dismiss();
    flood.join();
    link.reset();
    gateway.peer().setReading(true); // a peer that reads nothing doesn't see the close either
    QVERIFY(gateway.peer().waitForNoOpenConnections());
}

// The dispatcher is shared by every quote client: deleting one that never started must not stop it under another.
void tst_CQuotelinkImp::deletingAnUninitialisedClientKeepsTheOthersCallbacks()
{
    Session s(*m_gateway, false);
    QTRY_COMPARE(s.noticesOf(0), 1);
    delete CQuotelink::createQuotelink();
    QCOMPARE(CQuotelinkImp::registeredSpi(), &s.spi);
    s.link->sendLoginReq(SMDLoginReq {});
    QTRY_COMPARE(s.spi.count(s.spi.logins), std::size_t(1));
    std::unique_ptr<CQuotelink> second(CQuotelink::createQuotelink());
    second.reset();
    s.link->sendLoginReq(SMDLoginReq {});
    QTRY_COMPARE(s.spi.count(s.spi.logins), std::size_t(2));
    s.link->release();
}

void tst_CQuotelinkImp::unansweredHeartbeatsDropTheLink_data()
{
    QTest::addColumn<bool>("tls");
    QTest::addColumn<bool>("trickle");
    QTest::newRow("gateway stops answering") << false << false;
    QTest::newRow("gateway trickles bytes that never make a frame") << true << true;
}

// A link that is up but whose gateway no longer answers heartbeats goes down the lost-link road after the set
// number of misses in a row: code 1, a new connection as the business logic asks for it, the login again and the
// heartbeats answered again.
void tst_CQuotelinkImp::unansweredHeartbeatsDropTheLink()
{
    QFETCH(bool, tls);
    QFETCH(bool, trickle);
    QuoteGateway gateway(QuoteGateway::Options { tls, true });
    gateway.setScript(model::MDHeartbeatMsg, [](const MDMessage &) { return std::optional<MDMessage>(); });
    Session s(gateway, tls, false);
    CQuotelinkImp *link = s.link.get();
    link->setHeartbeatMissLimit(2, 0); // sent back to back here
    s.spi.onNotice = [link](int type) {
        if (type == 1 || type == 14)
            link->connect(); // as the business logic does on a lost link
    };
    link->connect();
    QTRY_COMPARE(s.noticesOf(0), 1);
    SMDLoginReq login {};
    std::strncpy(login.userId, "u1", sizeof login.userId - 1);
    link->sendLoginReq(login);
    QTRY_COMPARE(s.spi.count(s.spi.logins), std::size_t(1));
    if (trickle) {
        // a frame far longer than any run of the test takes to trickle: the link is busy, yet no frame completes
        gateway.peer().trickle(vextest::encodeFrame(model::MDHeartbeatMsg, QByteArray(64 * 1024, 'x')), 20);
        QTRY_VERIFY(gateway.peer().trickledBytes() >= 3);
    }

    for (int i = 1; i <= 2; ++i) {
        link->sendBizHeartBeatReq(SMDHeartbeat {});
        QVERIFY(gateway.waitForMessage(model::MDHeartbeatMsg, i));
    }
    QCOMPARE(link->unansweredHeartbeats(), 2);
    QCOMPARE(s.noticesOf(1), 0);
    gateway.peer().trickle(QByteArray(), 0);
    gateway.setScript(
        model::MDHeartbeatMsg, [](const MDMessage &request) { return QuoteGateway::defaultReply(request); });

    // The third finds two unanswered: the link is treated as dropped instead of sending it.
    link->sendBizHeartBeatReq(SMDHeartbeat {});
    QTRY_COMPARE(s.noticesOf(1), 1);
    QTRY_COMPARE(s.noticesOf(0), 2);
    QTRY_COMPARE(s.spi.count(s.spi.logins), std::size_t(2));
    QCOMPARE(gateway.receivedCount(model::MDHeartbeatMsg), 2);
    QCOMPARE(gateway.receivedCount(model::MDLoginReqMsg), 2);

    // Answered heartbeats keep the link up for as long as they come.
    for (int i = 0; i < 5; ++i) {
        link->sendBizHeartBeatReq(SMDHeartbeat {});
        QTRY_COMPARE(link->unansweredHeartbeats(), 0);
    }
    QCOMPARE(s.noticesOf(1), 1);
    link->release();
}

// A gateway that sends faster than callbacks of a millisecond take: past its bound the client stops reading, so
// memory stays near the bound instead of growing with the flood; meanwhile requests and heartbeats, sent from
// another thread and from inside the callbacks, still go out at once, and the heartbeats whose answers wait behind
// the flood drop no link. Afterwards every push or reply arrives, in order.
void tst_CQuotelinkImp::aFloodIsHeldBackWhileRequestsGoOut_data()
{
    QTest::addColumn<bool>("pushes");
    QTest::addColumn<int>("frames");
    QTest::addColumn<int>("bound");
    QTest::addColumn<int>("peakMiB"); // growth allowed; without the bound the flood takes several times more
    QTest::newRow("snapshot pushes") << true << 100000 << (1 << 20) << 40;
    QTest::newRow("records replies of 20,000 records") << false << 60 << (8 << 20) << 150;
}

void tst_CQuotelinkImp::aFloodIsHeldBackWhileRequestsGoOut()
{
    QFETCH(bool, pushes);
    QFETCH(int, frames);
    QFETCH(int, bound);
    QFETCH(int, peakMiB);
    QuoteGateway gateway(QuoteGateway::Options { false, true });
    SlowQuoteSpi spi;
    // The callbacks stop here until the requests went out: however fast they are, the flood is still held back.
    vextest::Gate held;
    constexpr int kFromCallbacks = 30, kFromThread = 100, kHeartbeats = 10;
    std::atomic<int> fromCallbacks { 0 };
    QCQueryIssueConstantReq issue {};
    std::strcpy(issue.KPMRSecurityID, "600000.SH");
    CQuotelinkImp link;
    const auto restore = qScopeGuard([&] {
        held.open();
        link.release();
    });
    link.setSystemInfo(fakeMachine());
    link.setUseTls(false);
    link.setCallbackQueueBound(std::size_t(bound));
    link.setHeartbeatMissLimit(2, 0); // the third heartbeat unanswered in a row would drop the link
    link.registerSpi(&spi);
    link.init(QStringLiteral("127.0.0.1"), QString::number(gateway.port()), QString());
    link.connect();
    QTRY_COMPARE(spi.ups.load(), 1);

    QByteArray wire;
    for (int i = 0; i < frames; ++i) {
        MDMessage message;
        if (pushes) {
            message.set_messagetype(model::MDRecordPushMsg);
            *message.mutable_mdrecordpush()->mutable_record() = stockSnapshot(std::to_string(i).c_str(), 101, 100);
        } else {
            message.set_messagetype(model::MDRecordsQueryReplyMsg);
            model::MDRecordsQueryReply *reply = message.mutable_mdrecordsqueryreply();
            reply->mutable_result()->set_user_id(std::to_string(i));
            for (int k = 0; k < 20000; ++k)
                reply->add_record();
        }
        wire += vexgateway::quoteFrame(message);
    }
    // Snapshots send from their callbacks while reading is held back, and stop after the last of those; replies
    // stop at the first.
    spi.afterSnapshot = [&] {
        if (fromCallbacks < kFromCallbacks && CQuotelinkImp::readingHeldBack()) {
            link.sendIssueContantQryReq(issue);
            if (++fromCallbacks == kFromCallbacks)
                held.wait();
        }
    };
    auto first = std::make_shared<std::atomic<bool>>(true);
    spi.beforeReply = [first, &held] {
        if (first->exchange(false))
            held.wait();
    };
    vextest::resetPeakResident();
    const long before = vextest::peakResidentMiB();
    gateway.peer().sendRaw(wire);
    wire.clear();
    QTRY_VERIFY(CQuotelinkImp::readingHeldBack());
    std::thread other([&] {
        for (int i = 0; i < kFromThread; ++i) {
            SMDSecurityItem item = makeItem(QStringLiteral("%1.101.1").arg(600000 + i));
            SMDSubscribeReq sub {};
            sub.count = 1;
            sub.items = &item;
            sub.subscribeType = 1;
            QCOMPARE(link.sendSubReq(sub), 0);
            if (i % (kFromThread / kHeartbeats) == 0)
                link.sendBizHeartBeatReq(SMDHeartbeat {});
        }
    });
    other.join();
    QVERIFY(gateway.waitForMessage(model::MDSubscribeReqMsg, kFromThread));
    QVERIFY(gateway.waitForMessage(model::MDHeartbeatMsg, kHeartbeats));
    if (pushes)
        QVERIFY(gateway.waitForMessage(model::QueryIssueConstantReqMsg, kFromCallbacks));
    QTRY_VERIFY2(held.holding(), "the callbacks never reached the gate");
    QVERIFY2(CQuotelinkImp::readingHeldBack() && spi.arrivals.count() < frames,
        "the requests went out after the flood was no longer held back");
    const long peak = vextest::peakResidentMiB();
    QVERIFY2(peak - before < peakMiB, qPrintable(QStringLiteral("peak %1 MiB, %2 MiB before").arg(peak).arg(before)));

    held.open();
    spi.arrivals.delayUs = 0;
    QTRY_COMPARE(spi.arrivals.count(), frames);
    QVERIFY(spi.arrivals.inOrder(frames));
    QTRY_COMPARE(spi.issueReplies.load(), pushes ? kFromCallbacks : 0);
    QTRY_COMPARE(link.unansweredHeartbeats(), 0);
    QCOMPARE(spi.drops.load(), 0);
    QTRY_VERIFY(!CQuotelinkImp::readingHeldBack()); // once the last task has let go of its bytes
    link.release();
}

// Released while its reading is held back, the client inited again counts unanswered heartbeats as before: the
// hold it no longer hears does not stay on its heartbeat watch.
void tst_CQuotelinkImp::releasedWhileHeldBackTheClientCountsHeartbeatsAgain()
{
    QuoteGateway gateway(QuoteGateway::Options { false, true });
    gateway.setScript(model::MDHeartbeatMsg, [](const MDMessage &) { return std::optional<MDMessage>(); });
    struct StuckSpi : SlowQuoteSpi
    {
        vextest::Gate stuck;
        std::atomic<bool> first { true };
        int onRecordsQryReply(const SMDRecordsQueryReply &r) override
        {
            if (first.exchange(false))
                stuck.wait();
            return SlowQuoteSpi::onRecordsQryReply(r);
        }
    } spi;
    spi.arrivals.delayUs = 0;
    CQuotelinkImp link;
    link.setSystemInfo(fakeMachine());
    link.setUseTls(false);
    link.setCallbackQueueBound(std::size_t(64) << 10);
    link.setHeartbeatMissLimit(3, 0); // sent back to back here
    std::thread releasing;
    const auto restore = qScopeGuard([&] {
        spi.stuck.open();
        if (releasing.joinable())
            releasing.join();
        link.release();
    });
    link.registerSpi(&spi);
    link.init(QStringLiteral("127.0.0.1"), QString::number(gateway.port()), QString());
    link.connect();
    QTRY_COMPARE(spi.ups.load(), 1);
    QByteArray wire;
    for (int i = 0; i < 40; ++i) {
        MDMessage message;
        message.set_messagetype(model::MDRecordsQueryReplyMsg);
        model::MDRecordsQueryReply *reply = message.mutable_mdrecordsqueryreply();
        reply->mutable_result()->set_user_id(std::to_string(i));
        for (int k = 0; k < 800; ++k)
            reply->add_record();
        wire += vexgateway::quoteFrame(message);
    }
    gateway.peer().sendRaw(wire);
    QTRY_VERIFY(CQuotelinkImp::readingHeldBack());
    // The release waits for the callback that holds the queue; by then it has let go of the queue's hold.
    releasing = std::thread([&] { link.release(); });
    QTRY_VERIFY(!CQuotelinkImp::readingHeldBack());
    spi.stuck.open();
    releasing.join();

    link.registerSpi(&spi);
    link.init(QStringLiteral("127.0.0.1"), QString::number(gateway.port()), QString());
    link.connect();
    QTRY_COMPARE(spi.ups.load(), 2);
    for (int i = 1; i <= 3; ++i) {
        link.sendBizHeartBeatReq(SMDHeartbeat {});
        QVERIFY(gateway.waitForMessage(model::MDHeartbeatMsg, i));
    }
    QCOMPARE(link.unansweredHeartbeats(), 3);
}

// Pushes that hold most of what they take outside the arena they are parsed into (a long text, undeclared fields)
// against callbacks that do not run meanwhile: the queue counts each at what it holds, so reading is held back
// once the pushes parsed hold about the bound, not several times it.
void tst_CQuotelinkImp::aFloodOfLongTextsIsHeldBackAtTheBound_data()
{
    QTest::addColumn<QByteArray>("push");
    const auto push = [](int text, int undeclaredTexts, bool overlongTagFirst = false) {
        MDMessage message;
        message.set_messagetype(model::MDRecordPushMsg);
        mdc::SecurityRecord *record = message.mutable_mdrecordpush()->mutable_record();
        *record = stockSnapshot("600000", 101, 100);
        record->set_symbol(std::string(std::size_t(text), 'a'));
        std::string body = message.SerializeAsString();
        // The same field in a tag of five bytes whose last carries bits past 32, which the parser takes.
        if (overlongTagFirst)
            body += std::string("\xfa\x87\x80\x80\x70\x00", 6);
        for (int i = 0; i < undeclaredTexts; ++i)
            body += std::string("\xfa\x07\x00", 3); // field 127, which the schema does not declare: an empty text
        return QByteArray(body.data(), int(body.size()));
    };
    // Large enough to be read against the reply limits before its parse.
    QTest::newRow("a text of 1 MB") << push(1 << 20, 0);
    // Small enough to be parsed at once.
    QTest::newRow("60000 undeclared empty texts") << push(0, 60000);
    QTest::newRow("60000 undeclared empty texts behind an over-long tag") << push(0, 60000, true);
}

void tst_CQuotelinkImp::aFloodOfLongTextsIsHeldBackAtTheBound()
{
    QFETCH(QByteArray, push);
    constexpr std::int64_t kBound = 8 << 20;
    QuoteGateway gateway(QuoteGateway::Options { false, true });
    HeldQuoteSpi spi;
    CQuotelinkImp link;
    link.setSystemInfo(fakeMachine());
    link.setUseTls(false);
    link.setCallbackQueueBound(std::size_t(kBound));
    link.registerSpi(&spi);
    link.init(QStringLiteral("127.0.0.1"), QString::number(gateway.port()), QString());
    // Let go before the client is released, whatever fails.
    struct LetGo
    {
        HeldQuoteSpi &spi;
        ~LetGo() { spi.letGo(); }
    } letGo { spi };
    link.connect();
    QTRY_COMPARE(spi.ups.load(), 1);

    const int connection = gateway.peer().connectionCount(); // the id of the first and only one
    vextest::HeapPeak heap;
    // A push at a time, each once the one before has left the gateway, until the client stops reading and its
    // socket fills or the pushes would take many times the bound without it. A push that left the gateway may
    // still lie in the loopback socket's buffers, which take tens of megabytes: all of them can be sent before
    // the client has read the first, so the hold is waited for once they are out.
    int sent = 0;
    for (; sent < 40; ++sent) {
        QTRY_VERIFY(gateway.peer().queuedBytes(connection) == 0 || CQuotelinkImp::readingHeldBack());
        if (CQuotelinkImp::readingHeldBack() && gateway.peer().queuedBytes(connection) > 0)
            break;
        gateway.sendBody(model::MDRecordPushMsg, push);
    }
    QTRY_VERIFY2(CQuotelinkImp::readingHeldBack(), "the flood was never held back");
    // Long enough for the loop thread to parse what it read before it was held back.
    QTest::qWait(500);
    const std::int64_t grown = heap.growth();
    QVERIFY2(grown < 2 * kBound,
        qPrintable(QStringLiteral("the client took %1 MiB for a bound of %2 MiB (%3 pushes of %4 bytes sent)")
                       .arg(double(grown) / (1 << 20), 0, 'f', 1)
                       .arg(kBound >> 20)
                       .arg(sent)
                       .arg(push.size())));

    spi.letGo();
    QTRY_COMPARE(spi.snapshots.load(), sent);
    QCOMPARE(spi.drops.load(), 0);
    link.release();
}

// A subscription the transport drops on a live link (the gateway took nothing for the whole send wait) returns
// kNotSent, and its key is not counted: the caller's next try goes out instead of being taken for a second
// subscriber.
void tst_CQuotelinkImp::aDroppedSubscriptionSaysNotSentAndCountsNothing()
{
    QuoteGateway deaf(QuoteGateway::Options { false, true });
    RecordingQuoteSpi spi;
    CQuotelinkImp link;
    link.setSystemInfo(fakeMachine());
    link.setUseTls(false);
    tagHvComSettings settings;
    std::memset(&settings, 0, sizeof settings);
    settings.maxSendBytes = 64 * 1024;
    settings.sendWaitMs = 100;
    link.setTransportSettings(settings);
    link.registerSpi(&spi);
    link.init(QStringLiteral("127.0.0.1"), QString::number(deaf.port()), QString());
    link.connect();
    QTRY_VERIFY(!spi.noticeTypes().empty() && spi.noticeTypes().front() == 0);
    deaf.peer().setReading(false);
    QString droppedKey;
    int sent = 0;
    for (int i = 0; i < 1000000 && droppedKey.isEmpty(); ++i) {
        SMDSecurityItem item
            = makeItem(QStringLiteral("%1.101.1").arg(QString(60, QLatin1Char('9')).left(50) + QString::number(i)));
        SMDSubscribeReq sub {};
        sub.count = 1;
        sub.items = &item;
        sub.subscribeType = 1;
        if (link.sendSubReq(sub) == CQuotelink::kNotSent)
            droppedKey = quotelink::subscriptionKey(item);
        else
            ++sent;
    }
    QVERIFY(!droppedKey.isEmpty());
    QCOMPARE(link.subscriptionCount(droppedKey), 0);
    QCOMPARE(link.heldKeys().size(), sent);
    deaf.peer().setReading(true);
    link.release();
}

QTEST_GUILESS_MAIN(tst_CQuotelinkImp)
#include "tst_cquotelinkimp.moc"
