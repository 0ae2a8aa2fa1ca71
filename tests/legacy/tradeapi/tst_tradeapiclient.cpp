// hvtradeapi against its loopback gateway over real TCP on 127.0.0.1: the lifecycle and its misuse, the result
// codes of every operation, the receive routing and its threads, connection notices and reconnection, the login
// conversation with its time-outs and failures, the requests on the wire, TLS, and what the log never holds.

#include "CTradelink.h"
#include "HvLogModule.h"
#include "LegacyTradeGateway.h"
#include "LogCapture.h"
#include "RecordingTradeSpi.h"

#include <spdlog/sinks/base_sink.h>

#include <QtTest>

#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>

using vextest::LegacyTradeGateway;

namespace {

struct ApiDeleter
{
    void operator()(CTradelink *api) const { destroyTradeApi(api); }
};
using Api = std::unique_ptr<CTradelink, ApiDeleter>;

using vextest::capture;

TCLoginReq loginReq(const char *user = "trader1", const char *password = "123456")
{
    TCLoginReq req;
    std::memset(&req, 0, sizeof req);
    std::strncpy(req.userName, user, sizeof req.userName - 1);
    std::strncpy(req.password, password, sizeof req.password - 1);
    return req;
}

std::unique_ptr<google::protobuf::Message> request(const LegacyTradeGateway &gw, int kind, int index = 0)
{
    const QList<QByteArray> bodies = gw.received(kind);
    return index < bodies.size() ? LegacyTradeGateway::parse(bodies.at(index)) : nullptr;
}

QString at(const LegacyTradeGateway &gw, int kind, const QString &path, int index = 0)
{
    std::unique_ptr<google::protobuf::Message> m = request(gw, kind, index);
    return m ? LegacyTradeGateway::field(*m, path) : QStringLiteral("<none>");
}

QByteArray sentinel()
{
    return LegacyTradeGateway::envelope(
        QStringLiteral("MessageType: BizHeartbeatMsg bizHeartbeat { UserName: \"end\" }"));
}

LegacyTradeGateway::Account account(const QString &trading, const QString &fund, const QStringList &stocks)
{
    LegacyTradeGateway::Account a;
    a.tradingAccount = trading;
    a.fundAccount = fund;
    a.clientId = "C-" + fund;
    a.stockAccounts = stocks;
    return a;
}

} // namespace

class tst_tradeapiclient : public QObject
{
    Q_OBJECT

private:
    Api connected(LegacyTradeGateway &gw, RecordingTradeSpi &spi, bool tls = false, bool reconnect = false)
    {
        Api api(CTradelink::createTradeApi());
        if (tls) {
            TCTradeApiSettings settings {};
            std::strncpy(settings.caFile, gw.caFile().toLocal8Bit().constData(), sizeof settings.caFile - 1);
            setTradeApiSettings(api.get(), &settings);
        }
        api->init("127.0.0.1", gw.port());
        api->registerSpi(&spi);
        api->connect(reconnect, tls);
        if (!QTest::qWaitFor([&] { return spi.count("notify:0") >= 1; }, vextest::waitBound()))
            return nullptr;
        return api;
    }

    // Sends `body` (when given) and then a heartbeat reply, and waits for that: whatever `body` caused has happened.
    bool deliver(LegacyTradeGateway &gw, RecordingTradeSpi &spi, const QByteArray &body, int frameType = -1)
    {
        const int before = spi.count("heartbeat:end");
        if (!body.isNull())
            gw.send(body, frameType);
        gw.send(sentinel());
        return QTest::qWaitFor([&] { return spi.count("heartbeat:end") == before + 1; }, vextest::waitBound());
    }

private slots:
    void initTestCase();
    void lifecycle();
    void resultCodes_data();
    void resultCodes();
    void errorTexts();
    void routing_data();
    void routing();
    void loginNotHeldByCallbacks();
    void notices();
    void reconnect();
    void login_data();
    void login();
    void loginWithoutResult();
    void loginTree();
    void loginTimeouts_data();
    void loginTimeouts();
    void lateAccountReply();
    void loginFailures_data();
    void loginFailures();
    void requestsOnTheWire();
    void logoutPassword();
    void tls();
    void untrustedCertificate();
    void noSecretsLogged();
};

void tst_tradeapiclient::initTestCase()
{
    capture();
}

void tst_tradeapiclient::lifecycle()
{
    LegacyTradeGateway gw;
    RecordingTradeSpi spi;
    Api api(CTradelink::createTradeApi());

    // connect before init does nothing and reports nothing
    api->connect(false, false);
    QCOMPARE(api->sendBizHeartBeatReq("u"), int32_t(TC_NOT_INITIALISED));

    QVERIFY_EXCEPTION_THROWN(api->registerSpi(nullptr), std::invalid_argument);
    QVERIFY_EXCEPTION_THROWN(api->init(nullptr, gw.port()), std::invalid_argument);
    QVERIFY_EXCEPTION_THROWN(api->init("", gw.port()), std::invalid_argument);
    QVERIFY_EXCEPTION_THROWN(api->init("127.0.0.1", 0), std::invalid_argument);
    // the transport is there although init raised: requests see "not connected", not "not initialised"
    QCOMPARE(api->sendBizHeartBeatReq("u"), int32_t(TC_NOT_CONNECTED));

    api->registerSpi(&spi);
    QVERIFY_EXCEPTION_THROWN(api->registerSpi(nullptr), std::invalid_argument); // keeps &spi
    api->init("127.0.0.1", gw.port());
    api->init("127.0.0.1", gw.port()); // a second init only replaces the address
    api->connect(false, false);
    QTRY_COMPARE(spi.count("notify:0"), 1);
    QCOMPARE(api->sendBizHeartBeatReq("u"), int32_t(TC_OK));
    QTRY_COMPARE(spi.count("heartbeat:u"), 1);

    // destroy with queued tasks: the callback thread is held, more replies queue behind it
    spi.closeGate();
    QCOMPARE(api->sendBizHeartBeatReq("u"), int32_t(TC_OK));
    QTRY_VERIFY(spi.holding());
    gw.send(sentinel());
    gw.send(sentinel());
    QVERIFY(gw.peer().waitForFrames(2));
    capture()->clear();
    // The held callback lets go once the callback thread has been told to stop.
    std::thread opener([&spi] {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(vextest::waitBound());
        auto told = [] {
            for (const QString &line : capture()->lines())
                if (line.startsWith("[hv_asyn_thd]stopping:"))
                    return true;
            return false;
        };
        while (!told() && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::yield();
        spi.open();
    });
    api->destroy();
    opener.join();
    QCOMPARE(spi.count("heartbeat:end"), 0); // queued tasks were dropped
    QCOMPARE(api->sendBizHeartBeatReq("u"), int32_t(TC_NOT_INITIALISED));
    // the logging module still writes after destroy
    capture()->clear();
    HvLogModule::getInstance()->loginfo("after destroy");
    QVERIFY(capture()->lines().contains("after destroy"));

    // init again after destroy: a new transport and new threads
    api->init("127.0.0.1", gw.port());
    api->connect(false, false);
    QTRY_COMPARE(spi.count("notify:0"), 2);
    QVERIFY(deliver(gw, spi, QByteArray()));
}

void tst_tradeapiclient::resultCodes_data()
{
    QTest::addColumn<int>("slot");
    for (int slot = 6; slot <= 19; ++slot)
        QTest::newRow(qPrintable(QString("slot %1").arg(slot))) << slot;
}

void tst_tradeapiclient::resultCodes()
{
    QFETCH(int, slot);
    const std::function<int32_t(CTradelink &)> call = [slot](CTradelink &api) -> int32_t {
        const TCLoginReq login = loginReq();
        TCTransferReply transferOut {};
        switch (slot) {
        case 6:
            return api.sendLogoutReq(login);
        case 7:
            return api.sendBizHeartBeatReq("trader1");
        case 8:
            return api.sendMDCSecurityInfo(TCUserReq {});
        case 9:
            return api.sendKalEntrustReq(TCEntrustReq {});
        case 10:
            return api.sendKalSingleCancellationReq(TCSingleCancellationReq {});
        case 11:
            return api.sendKalQueryFundReq(TCQueryFundReq {});
        case 12:
            return api.sendKalQueryStockReq(TCQueryStockReq {});
        case 13:
            return api.sendKalQueryEntrustReq(TCQueryEntrustReq {});
        case 14:
            return api.sendKalQueryExecutionReq(TCQueryExecutionReq {});
        case 15:
            return api.sendKalCreditEntrustReq(TCCreditEntrustReq {});
        case 16:
            return api.sendKalQueryCreditContractInfoReq(TCQueryCreditContractInfoReq {});
        case 17:
            return api.transfer(TCTransferReq {}, &transferOut);
        case 18:
            return api.sendTransferQueryReq(TCTransferQueryReq {});
        default:
            return api.sendAllFundReq(TCAllFundReq {});
        }
    };
    const bool needsLogin = slot >= 8;

    Api fresh(CTradelink::createTradeApi());
    if (slot == 15 || slot == 16) {
        try {
            call(*fresh);
            QFAIL("no exception without a transport");
        } catch (const std::domain_error &e) {
            QCOMPARE(QString(e.what()), QString("netHandle is nullptr"));
        }
    } else {
        QCOMPARE(call(*fresh), int32_t(TC_NOT_INITIALISED));
    }

    LegacyTradeGateway gw;
    RecordingTradeSpi spi;
    Api idle(CTradelink::createTradeApi());
    idle->init("127.0.0.1", gw.port());
    QCOMPARE(call(*idle), int32_t(TC_NOT_CONNECTED));

    Api api = connected(gw, spi);
    QVERIFY(api);
    QCOMPARE(call(*api), needsLogin ? int32_t(TC_NOT_LOGGED_IN) : int32_t(TC_OK));
    QVERIFY(deliver(gw, spi, QByteArray()));
    if (needsLogin) {
        // nothing but the login conversation's kinds may have reached the gateway
        for (int kind : { 3005, 3013, 3019, 3021, 3023, 3027, 3132, 3138, 2503, 2505, 2507, 2025 })
            QVERIFY2(gw.received(kind).isEmpty(), qPrintable(QString("kind %1 sent").arg(kind)));
    }
}

void tst_tradeapiclient::errorTexts()
{
    Api api(CTradelink::createTradeApi());
    auto gbk = [](const char *text) { return QByteArray(text); };
    QCOMPARE(gbk(api->getErrorMsg(-10)), QByteArray("\xbd\xbb\xd2\xd7\x41\x50\x49\xce\xb4\xb3\xf5\xca\xbc\xbb\xaf"));
    QCOMPARE(gbk(api->getErrorMsg(-8)),
        QByteArray("\xbb\xf1\xc8\xa1\xbd\xbb\xd2\xd7\xd5\xcb\xbb\xa7\xcf\xec\xd3\xa6\xb3\xac\xca\xb1\xa3\xac\xc7\xeb"
                   "\xd6\xd8\xca\xd4"));
    QCOMPARE(
        gbk(api->getErrorMsg(-99)), QByteArray("\xbd\xbb\xd2\xd7\xcd\xf8\xb9\xd8\xb7\xb5\xbb\xd8\xb3\xf6\xb4\xed"));
    QCOMPARE(gbk(api->getErrorMsg(12345)), QByteArray());
    QCOMPARE(gbk(api->getErrorMsg(0)), QByteArray());
}

void tst_tradeapiclient::routing_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("frameType");
    QTest::addColumn<QString>("event"); // empty: nothing reaches the callback object

    QTest::newRow("empty body dropped") << QByteArray("") << 2022 << QString();
    QTest::newRow("garbage dropped") << QByteArray("\xff\xff\xff\xff\x0f garbage", 14) << 2022 << QString();
    QTest::newRow("2510 dropped") << LegacyTradeGateway::envelope(
        "MessageType: AllPartitionReplyMsg AllPartitionReply { }")
                                  << 2510 << QString();
    QTest::newRow("9999 dropped") << LegacyTradeGateway::envelope("MessageType: 9999") << 9999 << QString();
    QTest::newRow("login reply unasked: nobody waits")
        << LegacyTradeGateway::envelope("MessageType: LoginReplyMsg LoginReply { RetCode: 1 }") << 2003 << QString();
    QTest::newRow("heartbeat reply") << LegacyTradeGateway::envelope(
        "MessageType: BizHeartbeatMsg bizHeartbeat { UserName: \"hb\" RetCode: -1 kpmrSiteNo: \"123456\" }")
                                     << 2022 << "heartbeat:hb";
    QTest::newRow("security information")
        << LegacyTradeGateway::envelope("MessageType: MdcSecurityInfoReplyMsg MdcSecurityInfoReply { RetCode: 1"
                                        " mdcSecurityInfo { StockCode: \"600000\" } mdcSecurityInfo { } }")
        << 2027 << "mdc:2";
    QTest::newRow("logout reply") << LegacyTradeGateway::envelope("MessageType: LogoutReplyMsg Reply { RetCode: 0 }")
                                  << 2005 << "logout:0";
    QTest::newRow("no-login notice without a body")
        << LegacyTradeGateway::envelope("MessageType: NoLoginMsg") << 3004 << "nologin";
}

void tst_tradeapiclient::routing()
{
    QFETCH(QByteArray, body);
    QFETCH(int, frameType);
    QFETCH(QString, event);
    LegacyTradeGateway gw;
    RecordingTradeSpi spi;
    Api api = connected(gw, spi);
    QVERIFY(api);
    const QStringList before = spi.events();
    QVERIFY(deliver(gw, spi, body, frameType));
    QStringList after = spi.events().mid(before.size());
    QCOMPARE(after.takeLast(), QString("heartbeat:end"));
    QCOMPARE(after, event.isEmpty() ? QStringList() : QStringList { event });
    if (!event.isEmpty()) {
        // every reply callback runs on the one callback thread, neither the test's nor the notify thread
        const std::thread::id thread = spi.threadOf(event);
        QVERIFY(thread != std::this_thread::get_id());
        QVERIFY(thread != spi.threadOf("notify:0"));
        QVERIFY(thread == spi.threadOf("heartbeat:end"));
    }
    if (event == "heartbeat:hb") {
        QCOMPARE(int64_t(spi.lastHeartbeat.retCode), int64_t(-1));
        QCOMPARE(QByteArray(spi.lastHeartbeat.kpmrSiteNo), QByteArray("1234"));
    }
    if (event == "mdc:2")
        QCOMPARE(QByteArray(spi.firstMdcItem.stockCode), QByteArray("600000"));
}

void tst_tradeapiclient::loginNotHeldByCallbacks()
{
    LegacyTradeGateway gw;
    RecordingTradeSpi spi;
    Api api = connected(gw, spi);
    QVERIFY(api);
    spi.closeGate();
    gw.send(sentinel());
    QTRY_VERIFY(spi.holding());
    TCLoginAccountInfo out {};
    QCOMPARE(api->login(loginReq(), &out), int32_t(TC_OK)); // the callback thread is still held
    QVERIFY(spi.holding());
    spi.open();
    QCOMPARE(out.tradeAccountCount, 1);
    freeLoginAccountInfo(&out);
    // logged in: requests that need it leave
    QCOMPARE(api->sendMDCSecurityInfo(TCUserReq {}), int32_t(TC_OK));
    QTRY_COMPARE(spi.count("mdc:1"), 1);
    // a no-login notice clears the flag
    QVERIFY(deliver(gw, spi, LegacyTradeGateway::envelope("MessageType: NoLoginMsg NoLogin { userName: \"x\" }")));
    QCOMPARE(api->sendMDCSecurityInfo(TCUserReq {}), int32_t(TC_NOT_LOGGED_IN));
}

void tst_tradeapiclient::notices()
{
    // 10: nothing listens and no retry
    {
        RecordingTradeSpi spi;
        Api api(CTradelink::createTradeApi());
        api->init("127.0.0.1", vextest::TestPeer::unusedPort());
        api->registerSpi(&spi);
        api->connect(false, false);
        QTRY_COMPARE(spi.count("notify:10"), 1);
        QCOMPARE(api->sendBizHeartBeatReq("u"), int32_t(TC_NOT_CONNECTED));
    }
    // 0 then 14 when the gateway drops the link; no retry without reconnect
    LegacyTradeGateway gw;
    RecordingTradeSpi spi;
    Api api = connected(gw, spi);
    QVERIFY(api);
    QCOMPARE(api->sendBizHeartBeatReq("u"), int32_t(TC_OK));
    gw.drop();
    QTRY_COMPARE(spi.count("notify:14"), 1);
    QCOMPARE(api->sendBizHeartBeatReq("u"), int32_t(TC_NOT_CONNECTED));
    QCOMPARE(gw.peer().connectionCount(), 1);
    // 1: the link closed in order; it clears the flag too, so requests say so instead of vanishing
    api->connect(false, false);
    QTRY_COMPARE(spi.count("notify:0"), 2);
    QCOMPARE(api->sendBizHeartBeatReq("u"), int32_t(TC_OK));
    gw.peer().closeConnections(false);
    QTRY_COMPARE(spi.count("notify:1") + spi.count("notify:14"), 2);
    QCOMPARE(api->sendBizHeartBeatReq("u"), int32_t(TC_NOT_CONNECTED));
    QCOMPARE(gw.peer().connectionCount(), 2);
}

void tst_tradeapiclient::reconnect()
{
    LegacyTradeGateway gw;
    RecordingTradeSpi spi;
    Api api = connected(gw, spi, false, true);
    QVERIFY(api);
    TCLoginAccountInfo out {};
    QCOMPARE(api->login(loginReq(), &out), int32_t(TC_OK));
    freeLoginAccountInfo(&out);
    gw.peer().stopListening();
    gw.drop();
    QTRY_COMPARE(spi.count("notify:14"), 1);
    QCOMPARE(api->sendMDCSecurityInfo(TCUserReq {}), int32_t(TC_NOT_CONNECTED));
    QVERIFY(gw.peer().resumeListening());
    QTRY_COMPARE(spi.count("notify:0"), 2);
    // still logged in: requests flow without a new login
    QCOMPARE(api->sendMDCSecurityInfo(TCUserReq {}), int32_t(TC_OK));
    QTRY_COMPARE(spi.count("mdc:1"), 1);
}

void tst_tradeapiclient::login_data()
{
    QTest::addColumn<QString>("roleIds");
    QTest::addColumn<QList<int>>("roleTypes");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("roleType"); // sent in the role request

    QTest::newRow("13;7 gives 13") << "13;7" << QList<int> { 13 } << 0 << 13;
    QTest::newRow("empty gives 0") << "" << QList<int> { 13 } << 0 << 0;
    QTest::newRow("letters give 0") << "abc" << QList<int> { 13 } << 0 << 0;
    QTest::newRow("7 gives 7") << "7" << QList<int> { 13 } << 0 << 7;
    QTest::newRow("roles 13 then 2 pass") << "13" << QList<int> { 13, 2 } << 0 << 13;
    QTest::newRow("roles 2 then 13 refused") << "13" << QList<int> { 2, 13 } << int(TC_WRONG_ROLE) << 13;
    QTest::newRow("no roles pass") << "13" << QList<int> {} << 0 << 13;
}

void tst_tradeapiclient::login()
{
    QFETCH(QString, roleIds);
    QFETCH(QList<int>, roleTypes);
    QFETCH(int, result);
    QFETCH(int, roleType);
    LegacyTradeGateway gw;
    gw.setRoleIds(roleIds);
    gw.setRoleTypes(roleTypes);
    RecordingTradeSpi spi;
    Api api = connected(gw, spi);
    QVERIFY(api);
    TCLoginAccountInfo out {};
    QCOMPARE(api->login(loginReq(), &out), int32_t(result));
    QCOMPARE(at(gw, 2006, "RoleParam.userParam.RoleType"), QString::number(roleType));
    QCOMPARE(at(gw, 2006, "RoleParam.roleId"), QString::number(roleType));
    if (result == 0) {
        QCOMPARE(out.roleType, roleType);
        QCOMPARE(out.pkTraderUserinfo, 4242);
        QCOMPARE(QByteArray(out.userName), QByteArray("trader1"));
    } else {
        QVERIFY(out.tradeAccounts == nullptr);
        QCOMPARE(api->sendMDCSecurityInfo(TCUserReq {}), int32_t(TC_NOT_LOGGED_IN));
    }
    freeLoginAccountInfo(&out);
}

void tst_tradeapiclient::loginWithoutResult()
{
    LegacyTradeGateway gw;
    RecordingTradeSpi spi;
    Api api = connected(gw, spi);
    QVERIFY(api);
    // refused before the first request (it crashed once the conversation had ended)
    QVERIFY_EXCEPTION_THROWN(api->login(loginReq(), nullptr), std::invalid_argument);
    QVERIFY(gw.received(2002).isEmpty());
    QCOMPARE(api->sendMDCSecurityInfo(TCUserReq {}), int32_t(TC_NOT_LOGGED_IN));
    TCLoginAccountInfo out {};
    QCOMPARE(api->login(loginReq(), &out), int32_t(TC_OK));
    QCOMPARE(gw.received(2002).size(), 1);
    freeLoginAccountInfo(&out);
}

void tst_tradeapiclient::loginTree()
{
    LegacyTradeGateway gw;
    LegacyTradeGateway::Account second = account("T002", "F002", { "A1", "A2", QString(70, 'S') });
    second.assetProp = "7";
    LegacyTradeGateway::Account third = account("T003", "F003", { "X" });
    third.assetProp = "07";
    LegacyTradeGateway::Account fourth = account("T004", "F004", { "Y" });
    fourth.assetProp = "";
    fourth.fundEnableStatus = 2;
    LegacyTradeGateway::Account fifth = account("T005", "F005", { "Z" });
    fifth.enabled = false;
    gw.setAccounts({ account("T001", "F001", { "A001", "B001" }), second, third, fourth, fifth });
    RecordingTradeSpi spi;
    Api api = connected(gw, spi);
    QVERIFY(api);
    TCLoginAccountInfo out {};
    QCOMPARE(api->login(loginReq(), &out), int32_t(TC_OK));
    QCOMPARE(out.tradeAccountCount, 5);
    const TCTradeAccountInfo *t = out.tradeAccounts;
    QCOMPARE(QByteArray(t[0].tradeAccount), QByteArray("T001"));
    QCOMPARE(QByteArray(t[0].fundAccount), QByteArray("F001"));
    QCOMPARE(QByteArray(t[0].clientId), QByteArray("C-F001"));
    QCOMPARE(t[0].fundAccountType, 0);
    QCOMPARE(t[0].stockAccountCount, 2);
    QCOMPARE(QByteArray(t[0].stockAccounts[1].stockAccount), QByteArray("B001"));
    QCOMPARE(t[0].stockAccounts[1].exchangeType, 2);
    QCOMPARE(QByteArray(t[0].stockAccounts[1].currency), QByteArray("CNY"));
    // assetProp "7", three stock accounts in reply order, the long one cut at 63 bytes
    QCOMPARE(t[1].fundAccountType, 7);
    QCOMPARE(t[1].stockAccountCount, 3);
    QCOMPARE(QByteArray(t[1].stockAccounts[0].stockAccount), QByteArray("A1"));
    QCOMPARE(QByteArray(t[1].stockAccounts[2].stockAccount), QByteArray(63, 'S'));
    QCOMPARE(t[2].fundAccountType, 999); // "07"
    // fund account with enableStatus 2: the item keeps its trading account and type, nothing more
    QCOMPARE(t[3].fundAccountType, 999); // ""
    QCOMPARE(QByteArray(t[3].tradeAccount), QByteArray("T004"));
    QCOMPARE(QByteArray(t[3].fundAccount), QByteArray());
    QCOMPARE(QByteArray(t[3].clientId), QByteArray());
    QCOMPARE(t[3].stockAccountCount, 0);
    QVERIFY(t[3].stockAccounts == nullptr);
    // a disabled trading account ends after its trading-account reply
    QCOMPARE(QByteArray(t[4].tradeAccount), QByteArray("T005"));
    QCOMPARE(t[4].fundAccountType, 0);
    QCOMPARE(gw.received(2012).size(), 4);
    freeLoginAccountInfo(&out);
    QVERIFY(out.tradeAccounts == nullptr);
}

void tst_tradeapiclient::loginTimeouts_data()
{
    QTest::addColumn<int>("silentKind");
    QTest::addColumn<int>("result");
    // The reply wait is one setting, taken by each step once its request is out: nothing the test can see falls
    // between an answered step taking it and the silent step taking it. So only a silent first step waits a short
    // time; a later one waits the interface's 5 s, as do the answered steps before it, which a loaded machine may
    // answer late.
    QTest::addColumn<bool>("shortWait");

    QTest::newRow("no login reply: -3") << 2002 << int(TC_LOGIN_TIMEOUT) << true;
    QTest::newRow("no role reply: -4") << 2006 << int(TC_ROLE_TIMEOUT) << false;
    QTest::newRow("no binding reply: -6") << 2008 << int(TC_BINDING_TIMEOUT) << false;
    QTest::newRow("no trading-account reply: logged in, item bare") << 2010 << 0 << false;
    QTest::newRow("no fund-account reply: logged in") << 2012 << 0 << false;
    QTest::newRow("no stock-account reply: logged in") << 2023 << 0 << false;
}

void tst_tradeapiclient::loginTimeouts()
{
    QFETCH(int, silentKind);
    QFETCH(int, result);
    QFETCH(bool, shortWait);
    LegacyTradeGateway gw;
    gw.setScript(silentKind, [](const google::protobuf::Message &) { return QByteArray(); });
    RecordingTradeSpi spi;
    Api api = connected(gw, spi);
    QVERIFY(api);
    if (shortWait)
        setTradeApiReplyWait(api.get(), 300); // the silent step's wait, and no step comes before it
    TCLoginAccountInfo out {};
    QCOMPARE(api->login(loginReq(), &out), int32_t(result));
    setTradeApiReplyWait(api.get(), 0); // back to 5 s
    if (result == 0) {
        QCOMPARE(QByteArray(out.tradeAccounts[0].tradeAccount), QByteArray("T001"));
        QCOMPARE(out.tradeAccounts[0].stockAccountCount, 0);
        QCOMPARE(api->sendMDCSecurityInfo(TCUserReq {}), int32_t(TC_OK));
    } else {
        QVERIFY(out.tradeAccounts == nullptr);
    }
    freeLoginAccountInfo(&out);
    // the login lock is free again: a second login runs (and finds the same silence)
    gw.setScript(silentKind, nullptr);
    QCOMPARE(api->login(loginReq(), &out), int32_t(TC_OK));
    freeLoginAccountInfo(&out);
}

void tst_tradeapiclient::lateAccountReply()
{
    // The first account's trading-account reply comes after its wait; it must not answer the second's.
    LegacyTradeGateway gw;
    gw.setAccounts({ account("T001", "F001", { "A" }), account("T002", "F002", { "B" }) });
    gw.setScript(2010, [&gw](const google::protobuf::Message &req) {
        if (LegacyTradeGateway::field(req, "TradingAccountParam.account") == "T001") {
            const QByteArray late = gw.defaultReply(req);
            gw.setScript(2010, nullptr);
            gw.setDelay(2010, 0);
            // sent when the second request arrives, before its own answer
            gw.setScript(2010, [&gw, late](const google::protobuf::Message &second) {
                gw.send(late);
                return gw.defaultReply(second);
            });
            return QByteArray();
        }
        return gw.defaultReply(req);
    });
    RecordingTradeSpi spi;
    Api api = connected(gw, spi);
    QVERIFY(api);
    // the first account's wait runs out; the others' replies come within theirs (the interface's 5 s, not a short
    // wait of the test's that a loaded machine could outlast)
    TCLoginAccountInfo out {};
    QCOMPARE(api->login(loginReq(), &out), int32_t(TC_OK));
    QCOMPARE(QByteArray(out.tradeAccounts[0].fundAccount), QByteArray());
    QCOMPARE(QByteArray(out.tradeAccounts[1].tradeAccount), QByteArray("T002"));
    QCOMPARE(QByteArray(out.tradeAccounts[1].fundAccount), QByteArray("F002"));
    QCOMPARE(QByteArray(out.tradeAccounts[1].stockAccounts[0].stockAccount), QByteArray("B"));
    freeLoginAccountInfo(&out);
}

void tst_tradeapiclient::loginFailures_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<int>("result");
    QTest::addColumn<QByteArray>("text"); // getErrorMsg(result) afterwards

    const QByteArray gatewayError("\xbd\xbb\xd2\xd7\xcd\xf8\xb9\xd8\xb7\xb5\xbb\xd8\xb3\xf6\xb4\xed");
    QTest::newRow("login code 0: -99") << 2002 << "MessageType: LoginReplyMsg LoginReply { RetCode: 0 }" << -99
                                       << gatewayError;
    QTest::newRow("login -20001 with its text")
        << 2002 << "MessageType: LoginReplyMsg LoginReply { RetCode: -20001 RetErrorInfo: \"bad password\" }" << -20001
        << QByteArray("bad password");
    QTest::newRow("login 2^32: low bits 0 read as -99")
        << 2002 << "MessageType: LoginReplyMsg LoginReply { RetCode: 4294967296 }" << -99 << gatewayError;
    QTest::newRow("login text cut at 511")
        << 2002
        << QString("MessageType: LoginReplyMsg LoginReply { RetCode: 7 RetErrorInfo: \"%1\" }").arg(QString(600, 'e'))
        << 7 << QByteArray(511, 'e');
    QTest::newRow("role failed") << 2006 << "MessageType: RoleInfoReplyMsg RoleReply { RetCode: 5 RetErrorInfo: \"r\" }"
                                 << 5 << QByteArray("r");
    QTest::newRow("binding failed")
        << 2008
        << "MessageType: TradingAccBindingReplyMsg UserTradingAccountBindingReply { RetCode: 0 RetErrorInfo: \"b\" }"
        << -99 << gatewayError;
    QTest::newRow("empty binding: -7")
        << 2008 << "MessageType: TradingAccBindingReplyMsg UserTradingAccountBindingReply { RetCode: 1 }"
        << int(TC_NO_TRADE_ACCOUNT)
        << QByteArray("\xb0\xf3\xb6\xa8\xb5\xc4\xbd\xbb\xd2\xd7\xd5\xcb\xbb\xa7\xce\xaa\x30\xa3\xac\xc7\xeb\xc1\xaa\xcf"
                      "\xb5\xd2\xb5\xce\xf1\xb9\xdc\xc0\xed\xd4\xb1");
    QTest::newRow("reply without its body reads code 0")
        << 2006 << "MessageType: RoleInfoReplyMsg" << -99 << gatewayError;
}

void tst_tradeapiclient::loginFailures()
{
    QFETCH(int, kind);
    QFETCH(QString, reply);
    QFETCH(int, result);
    QFETCH(QByteArray, text);
    LegacyTradeGateway gw;
    const QByteArray body = LegacyTradeGateway::envelope(reply);
    QVERIFY(!body.isEmpty());
    gw.setScript(kind, [body](const google::protobuf::Message &) { return body; });
    RecordingTradeSpi spi;
    Api api = connected(gw, spi);
    QVERIFY(api);
    TCLoginAccountInfo out {};
    out.roleType = 77; // untouched on failure
    QCOMPARE(api->login(loginReq(), &out), int32_t(result));
    QCOMPARE(out.roleType, 77);
    QVERIFY(out.tradeAccounts == nullptr);
    QCOMPARE(QByteArray(api->getErrorMsg(result)), text);
    QCOMPARE(api->sendMDCSecurityInfo(TCUserReq {}), int32_t(TC_NOT_LOGGED_IN));
}

void tst_tradeapiclient::requestsOnTheWire()
{
    LegacyTradeGateway gw;
    RecordingTradeSpi spi;
    Api api = connected(gw, spi);
    QVERIFY(api);
    // before the first login the heartbeat carries no address
    QCOMPARE(api->sendBizHeartBeatReq("hb"), int32_t(TC_OK));
    QVERIFY(gw.waitForRequest(2022));
    QCOMPARE(gw.received(2022).at(0).toHex(), QByteArray("08e60f12040a026862"));

    TCLoginAccountInfo out {};
    QCOMPARE(api->login(loginReq("trader1", "123456"), &out), int32_t(TC_OK));
    freeLoginAccountInfo(&out);
    QCOMPARE(at(gw, 2002, "LoginParam.UserName"), QString("trader1"));
    QCOMPARE(at(gw, 2002, "LoginParam.PassWord"), QString("8Wk4+00z3T3rauBFptErpQ=="));
    QCOMPARE(at(gw, 2002, "LoginParam.TermiParam.ClientVersion"), QString("1.0.12"));
    QCOMPARE(at(gw, 2002, "LoginParam.TermiParam.ClientType"), QString("3"));
    QCOMPARE(at(gw, 2002, "LoginParam.TermiParam.IpAddress"), QString("127.0.0.1"));
    QCOMPARE(at(gw, 2008, "UserTradingAccountBindingsParam.userTradingAccountBinding.UserName"), QString("trader1"));
    QCOMPARE(at(gw, 2010, "TradingAccountParam.account"), QString("T001"));
    QCOMPARE(at(gw, 2010, "TradingAccountParam.tradingAccount.RegistDate"), QString("{}"));
    QCOMPARE(at(gw, 2010, "TradingAccountParam.tradingAccount.CancelDate"), QString("{}"));
    QCOMPARE(at(gw, 2012, "FundAccountParam.account"), QString("F001"));
    QCOMPARE(at(gw, 2023, "StockAccountParam.StockAccount.FundAccount"), QString("F001"));
    QCOMPARE(at(gw, 2023, "StockAccountParam.userParam.TermiParam.ClientVersion"), QString("1.0.12"));
    QCOMPARE(at(gw, 2023, "StockAccountParam.userParam.TermiParam.IpAddress"), QString("127.0.0.1"));
    // the role request's bytes as a whole
    QCOMPARE(gw.received(2006).at(0).toHex(), QByteArray("08d60f4a110a0b0a0774726164657231100d1200180d"));

    // after it the heartbeat carries the local address, and the security query its requester
    QCOMPARE(api->sendBizHeartBeatReq("hb"), int32_t(TC_OK));
    QVERIFY(gw.waitForRequest(2022, 2));
    QCOMPARE(at(gw, 2022, "bizHeartbeat.IpAddress", 1), QString("127.0.0.1"));
    TCUserReq user {};
    std::strcpy(user.userName, "trader1");
    user.roleType = 13;
    QCOMPARE(api->sendMDCSecurityInfo(user), int32_t(TC_OK));
    QVERIFY(gw.waitForRequest(2025));
    QCOMPARE(at(gw, 2025, "MdcSecurityInfoRequest.RoleType"), QString("13"));
    QCOMPARE(at(gw, 2025, "MdcSecurityInfoRequest.TermiParam.ClientType"), QString("3"));
    QCOMPARE(at(gw, 2025, "MdcSecurityInfoRequest.TermiParam.IpAddress"), QString(""));
    QTRY_COMPARE(spi.count("mdc:1"), 1);
    QCOMPARE(QString::fromUtf8(spi.firstMdcItem.stockName), QString("浦发银行"));

    // a logout reply with code 1 clears the logged-in flag
    QVERIFY(deliver(gw, spi, LegacyTradeGateway::envelope("MessageType: LogoutReplyMsg Reply { RetCode: 1 }")));
    QCOMPARE(api->sendMDCSecurityInfo(user), int32_t(TC_NOT_LOGGED_IN));
}

void tst_tradeapiclient::logoutPassword()
{
    // Over a plain link the logout goes without its password.
    LegacyTradeGateway gw;
    RecordingTradeSpi spi;
    Api api = connected(gw, spi);
    QVERIFY(api);
    capture()->clear();
    QCOMPARE(api->sendLogoutReq(loginReq("trader1", "plainsecret")), int32_t(TC_OK));
    QVERIFY(gw.waitForRequest(2004));
    QCOMPARE(at(gw, 2004, "LoginParam.UserName"), QString("trader1"));
    QCOMPARE(at(gw, 2004, "LoginParam.PassWord"), QString(""));
    QVERIFY(!gw.received(2004).at(0).contains("plainsecret"));
    bool said = false;
    for (const QString &line : capture()->lines())
        said = said || line.contains("without its password");
    QVERIFY(said);
    QTRY_COMPARE(spi.count("logout:1"), 1);
}

void tst_tradeapiclient::tls()
{
    LegacyTradeGateway::Options options;
    options.tls = true;
    LegacyTradeGateway gw(options);
    RecordingTradeSpi spi;
    Api api = connected(gw, spi, true);
    QVERIFY(api);
    TCLoginAccountInfo out {};
    QCOMPARE(api->login(loginReq("trader1", "123456"), &out), int32_t(TC_OK));
    QCOMPARE(out.tradeAccountCount, 1);
    QCOMPARE(out.tradeAccounts[0].stockAccountCount, 2);
    freeLoginAccountInfo(&out);
    QCOMPARE(at(gw, 2002, "LoginParam.PassWord"), QString("8Wk4+00z3T3rauBFptErpQ=="));
    // over verified TLS the logout carries the password as the gateway reads it
    QCOMPARE(api->sendLogoutReq(loginReq("trader1", "123456")), int32_t(TC_OK));
    QVERIFY(gw.waitForRequest(2004));
    QCOMPARE(at(gw, 2004, "LoginParam.PassWord"), QString("123456"));
}

void tst_tradeapiclient::untrustedCertificate()
{
    LegacyTradeGateway::Options options;
    options.tls = true;
    LegacyTradeGateway gw(options);
    LegacyTradeGateway other(options); // its CA signed nothing the gateway shows
    RecordingTradeSpi spi;
    Api api(CTradelink::createTradeApi());
    TCTradeApiSettings settings {};
    std::strncpy(settings.caFile, other.caFile().toLocal8Bit().constData(), sizeof settings.caFile - 1);
    QCOMPARE(setTradeApiSettings(api.get(), &settings), 1);
    api->init("127.0.0.1", gw.port());
    api->registerSpi(&spi);
    api->connect(false, true);
    QTRY_VERIFY(spi.count("notify:14") + spi.count("notify:10") >= 1);
    QCOMPARE(spi.count("notify:0"), 0);
    TCLoginAccountInfo out {};
    QCOMPARE(api->login(loginReq(), &out), int32_t(TC_NOT_CONNECTED));
    QCOMPARE(gw.peer().handshakeCount(), 0);
    QVERIFY(gw.peer().frames().isEmpty());
}

void tst_tradeapiclient::noSecretsLogged()
{
    LegacyTradeGateway::Options options;
    options.tls = true;
    LegacyTradeGateway gw(options);
    RecordingTradeSpi spi;
    Api api = connected(gw, spi, true);
    QVERIFY(api);
    capture()->clear();
    TCLoginAccountInfo out {};
    QCOMPARE(api->login(loginReq("trader1", "123456"), &out), int32_t(TC_OK));
    freeLoginAccountInfo(&out);
    QCOMPARE(api->sendLogoutReq(loginReq("trader1", "123456")), int32_t(TC_OK));
    QTRY_COMPARE(spi.count("logout:1"), 1);
    const QStringList lines = capture()->lines();
    QVERIFY(lines.size() > 5);
    for (const QString &line : lines) {
        QVERIFY2(!line.contains("123456"), qPrintable(line));
        QVERIFY2(!line.contains("8Wk4+00z3T3rauBFptErpQ=="), qPrintable(line));
        QVERIFY2(!line.contains("fundpw"), qPrintable(line));
    }
}

QTEST_GUILESS_MAIN(tst_tradeapiclient)
#include "tst_tradeapiclient.moc"
