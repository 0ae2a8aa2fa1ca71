#include "CTradelinkImp.h"
#include "FakeSystemInfo.h"
#include "HostileBodies.h"
#include "HvComModuleImp.h"
#include "QtLogCapture.h"
#include "RecordText.h"
#include "RecordingSpi.h"
#include "SlowCallbacks.h"
#include "StringCipher.h"
#include "TradeGateway.h"
#include "TradeProtocol.h"
#include "algo.pb.h"
#include "mgr/PortfolioManager.pb.h"
#include "trade.pb.h"

#include <QScopeGuard>

#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

using namespace com::halvanesec::trellon::plenwise::model;
namespace pm = com::halvanesec::trellon::PortfolioManager::protobuf;
using vextest::TradeGateway;

using Sender = std::function<void(CTradelink &)>;
using EnvelopeCheck = std::function<void(const KalMessage &)>;
Q_DECLARE_METATYPE(Sender)
Q_DECLARE_METATYPE(EnvelopeCheck)

namespace {

template <typename T> T zero()
{
    T r;
    std::memset(&r, 0, sizeof r);
    return r;
}

// One canned HTTP answer per connection, counting the requests: the internet-address service.
class FakeHttpServer : public QObject
{
public:
    explicit FakeHttpServer(QByteArray body)
        : m_body(std::move(body))
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    if (!socket->readAll().contains("\r\n\r\n"))
                        return;
                    ++requests;
                    socket->write(
                        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: "
                        + QByteArray::number(m_body.size()) + "\r\n\r\n" + m_body);
                    socket->disconnectFromHost();
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QByteArray url() const { return "http://127.0.0.1:" + QByteArray::number(m_server.serverPort()) + "/ip"; }
    int requests = 0;

private:
    QTcpServer m_server;
    QByteArray m_body;
};

std::shared_ptr<vex::FakeSystemInfo> fakeMachine()
{
    auto info = std::make_shared<vex::FakeSystemInfo>();
    info->cpu = QStringLiteral("BFEBFBFF000906EA BFEBFBFF000906EA");
    info->diskSerial = QStringLiteral("WD-WCC4E1234567");
    info->rootPath = QStringLiteral("C:/");
    info->fileSystemType = QStringLiteral("NTFS");
    info->totalBytes = qint64(237) * 1024 * 1024 * 1024 + 5;
    info->label = QStringLiteral("Data");
    info->serial = 0x5A3C91E7;
    info->host = QStringLiteral("DESKTOP-4F2K9QX");
    return info;
}

// Callbacks that take a millisecond each, as a busy desk's may, keeping only the order of what came.
class SlowSpi : public CTradeCenterSpi
{
public:
    vextest::Arrivals arrivals;
    std::function<void()> afterPush; // runs inside each push callback
    std::function<void()> beforeReply; // runs first in each reply callback
    std::atomic<int> entrustReplies { 0 }, heartbeatReplies { 0 }, drops { 0 }, refused { 0 };

    void onEntrustPush(const TSEntrustEntityField &r) override
    {
        arrivals.take(std::atoi(r.entrustNo));
        if (afterPush)
            afterPush();
    }
    void onQueryEntrustReply(const TSQueryEntrustReplyField &r) override
    {
        if (beforeReply)
            beforeReply();
        if (r.responseParams.errorCode == vex::kReplyRefusedCode && r.count == 0)
            ++refused;
        arrivals.take(std::atoi(r.responseParams.clientSeqId));
    }
    void onSingleEntrustReply(const TSSingleEntrustReplyField &) override { ++entrustReplies; }
    void onBizHeartbeatReply(const TSBizHeartbeatField &) override { ++heartbeatReplies; }
    void onMessageNotify(const TSMessageNotifyField &n) override
    {
        if (n.msgType != 0)
            ++drops;
    }
};

// Frames numbered from 0: order pushes (the number as the order's entrustNo), or order query replies of `orders`
// empty orders each (the number as the reply's clientSeqId), each with `undeclared` empty texts of a field the schema
// does not declare; numbered from `first`.
QByteArray numberedFrames(int frames, bool pushes, int orders = 0, int undeclared = 0, int first = 0)
{
    QByteArray wire;
    for (int i = first; i < first + frames; ++i) {
        KalMessage envelope;
        if (pushes) {
            envelope.set_messagetype(TrellonTransactionPushMsg);
            envelope.mutable_trellontransactionpush()->set_messagetype(Entrust);
            envelope.mutable_trellontransactionpush()->mutable_entrustentity()->set_entrustno(std::to_string(i));
        } else {
            envelope.set_messagetype(QueryEntrustResponseMsg);
            QueryEntrustResponse *reply = envelope.mutable_queryentrustresponse();
            reply->mutable_responseparams()->set_clientseqid(std::to_string(i));
            for (int k = 0; k < orders; ++k)
                reply->add_innerentrustresponse();
        }
        for (int k = 0; k < undeclared; ++k)
            envelope.GetReflection()->MutableUnknownFields(&envelope)->AddLengthDelimited(127, std::string());
        wire += vexgateway::tradeFrame(envelope);
    }
    return wire;
}

// Holds the reading thread at the first order query reply it numbers once armed, keeping that reply's number.
std::atomic<vextest::Gate *> g_numberedGate { nullptr };
std::atomic<std::uint64_t> g_numberedMark { 0 };

void holdNumberedOrderReply(int replyType, std::uint64_t mark)
{
    if (replyType != QueryEntrustResponseMsg)
        return;
    if (vextest::Gate *gate = g_numberedGate.exchange(nullptr)) {
        g_numberedMark = mark;
        gate->wait();
    }
}

} // namespace

#if defined(__SANITIZE_ADDRESS__)
// The peak-memory checks measure what the client keeps; memory the sanitizer holds back in quarantine after it was
// freed would bury that, so the quarantine is kept small in this program.
extern "C" const char *__asan_default_options()
{
    return "quarantine_size_mb=16";
}
#endif

class tst_CTradelinkImp : public QObject
{
    Q_OBJECT

    RecordingSpi m_spi;
    std::unique_ptr<TradeGateway> m_gateway;
    std::unique_ptr<CTradelinkImp> m_api;

    static std::unique_ptr<CTradelinkImp> newClient()
    {
        return std::unique_ptr<CTradelinkImp>(static_cast<CTradelinkImp *>(CTradelink::createTradeApi()));
    }

    // Points a client of the test's own, with its callbacks, at `own` and connects it. The guard returned first runs
    // `before` (a gate opened, a thread joined), then releases that client and points the suite's client back at the
    // suite's gateway: the dispatcher is process-wide, and a release stops it.
    template <typename Before = void (*)()>
    auto connectAside(
        CTradelinkImp &api, CTradeCenterSpi &spi, TradeGateway &own, Before before = [] {})
    {
        api.registerSpi(&spi);
        auto restore = qScopeGuard([this, &api, before] {
            before();
            api.release();
            m_api->registerSpi(&m_spi);
            m_api->init("127.0.0.1", m_gateway->port(), "");
        });
        api.init("127.0.0.1", own.port(), "");
        api.connect(false, false);
        return restore;
    }

    // The first reply's callback waits at `gate` until it opens; the later ones go straight on.
    static void holdFirstReply(SlowSpi &spi, vextest::Gate &gate)
    {
        auto first = std::make_shared<std::atomic<bool>>(true);
        spi.beforeReply = [first, &gate] {
            if (first->exchange(false))
                gate.wait();
        };
    }

    // Waits for the next envelope the gateway receives after `before` of them.
    std::optional<vextest::ReceivedMessage> next(int before)
    {
        (void)QTest::qWaitFor([&] { return m_gateway->received().size() > before; }, vextest::waitBound());
        const auto all = m_gateway->received();
        if (all.size() <= before)
            return std::nullopt;
        return all.at(before);
    }

    bool connectClient(CTradelinkImp *api, TradeGateway &gateway, bool tls = false)
    {
        const int connected = m_spi.count(QStringLiteral("onMessageNotify"));
        api->init("127.0.0.1", gateway.port(), "");
        api->connect(false, tls);
        return QTest::qWaitFor(
                   [&] { return m_spi.count(QStringLiteral("onMessageNotify")) > connected; }, vextest::waitBound())
            && m_spi.last(QStringLiteral("onMessageNotify")).as<TSMessageNotifyField>().msgType == 0;
    }

    // A client connected to a gateway that then reads nothing, with room for 64 KiB unwritten and the given wait for
    // more; null when it does not connect.
    std::unique_ptr<CTradelinkImp> deafClient(TradeGateway &deaf, int sendWaitMs)
    {
        std::unique_ptr<CTradelinkImp> api = newClient();
        api->setSystemInfo(fakeMachine());
        tagHvComSettings settings;
        std::memset(&settings, 0, sizeof settings);
        settings.maxSendBytes = 64 * 1024;
        settings.sendWaitMs = sendWaitMs;
        api->setTransportSettings(settings);
        if (!connectClient(api.get(), deaf))
            return nullptr;
        deaf.peer().setReading(false);
        return api;
    }

    // Waits until the client has handled every reply to what it sent so far: the gateway answers in order on one
    // connection, so once the answer to a marked function-list query is handed over, the earlier ones were too.
    // Replies to the earlier tests that come late would otherwise land in a later one (a login counted twice, a
    // heartbeat's site code taken after the test reset it).
    bool settle()
    {
        static int round = 0;
        const std::string marker = "settled " + std::to_string(++round);
        m_gateway->setScript(FuncListQueryMsg, [marker](const KalMessage &request) {
            std::optional<KalMessage> reply = TradeGateway::defaultReply(request);
            if (reply)
                reply->mutable_funclistqryreply()->set_reterrorinfo(marker);
            return reply;
        });
        m_api->sendFuncListReq(zero<TSQueryFuncListField>());
        const bool settled = QTest::qWaitFor(
            [&] {
                for (const SpiEvent &e : m_spi.events()) {
                    if (e.name == QLatin1String("onQueryFuncListReply")
                        && marker == e.as<TSQueryFuncListReplyField>().RetErrorInfo)
                        return true;
                }
                return false;
            },
            vextest::waitBound());
        m_gateway->setScript(FuncListQueryMsg, {});
        return settled;
    }

private slots:
    void initTestCase()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("vex.tradelink.debug=false"));
        m_gateway = std::make_unique<TradeGateway>();
        m_api = newClient();
        m_api->setSystemInfo(fakeMachine());
        m_api->registerSpi(&m_spi);
        QVERIFY(connectClient(m_api.get(), *m_gateway));
    }
    void cleanupTestCase()
    {
        m_api->release();
        m_api.reset();
        m_gateway.reset();
    }

    void requestsWithoutTransportRaise()
    {
        const std::unique_ptr<CTradelink> api(CTradelink::createTradeApi());
        auto expectNoHandle = [](const std::function<void()> &call) {
            try {
                call();
                QFAIL("no error");
            } catch (const std::domain_error &e) {
                QCOMPARE(QByteArray(e.what()), QByteArray("netHandle is nullptr"));
            }
        };
        expectNoHandle([&] { api->sendEntrustReq(zero<TSSingleEntrustField>()); });
        expectNoHandle([&] { api->sendLoginReq(zero<TSLoginParamField>()); });
        expectNoHandle([&] { api->connect(true, false); });
        expectNoHandle([&] {
            api->sendPortfolioInstanceManagerReq(zero<TSPortfolioInstanceParamField>(), TSProtfolioOperaterEnum(7));
        });
        api->init("127.0.0.1", 1, "");
        api->release();
        expectNoHandle([&] { api->sendQueryEntrustReq(zero<TSQueryEntrustField>()); });
        expectNoHandle([&] { api->sendBizHeartBeatReq(zero<TSBizHeartbeatField>()); });
        api->release(); // twice is harmless
        m_api->init("127.0.0.1", m_gateway->port(),
            ""); // the dispatcher is process-wide: bring it back // the shared dispatcher is back for the others
    }

    void argumentErrors()
    {
        const std::unique_ptr<CTradelink> api(CTradelink::createTradeApi());
        QVERIFY_EXCEPTION_THROWN(api->registerSpi(nullptr), std::invalid_argument);
        try {
            api->init(nullptr, 8000, "");
            QFAIL("no error");
        } catch (const std::invalid_argument &e) {
            QCOMPARE(QByteArray(e.what()), QByteArray("invalid of argument : address or port"));
        }
        api->init("127.0.0.1", 0, ""); // port 0 is accepted
    }

    void requests_data()
    {
        QTest::addColumn<Sender>("send");
        QTest::addColumn<int>("type"); // 0: nothing is sent
        QTest::addColumn<EnvelopeCheck>("check");

        QTest::newRow("order: enums converted, caller's terminal fields ignored") << Sender([](CTradelink &api) {
            auto r = zero<TSSingleEntrustField>();
            RecordText::fill(r.requestParams.reqAddress, "mine");
            RecordText::fill(r.requestParams.clientFeatureCode, "mine too");
            RecordText::fill(r.requestParams.clientSeqId, "seq-1");
            r.requestParams.counterType = TSCounterTypeEnum(6);
            RecordText::fill(r.securityCode, "600000");
            r.marketCode = TSMarketCodeEnum(101);
            r.side = TSSideEnum(99);
            r.orderSource = TSOrderSourceEnum(11);
            r.stockCreditType = TSStockCreditTypeEnum(3);
            r.entrustPrice = 10.5;
            r.entrustQuantity = 300;
            api.sendEntrustReq(r);
        }) << 3005 << EnvelopeCheck([](const KalMessage &e) {
            const EntrustRequest &r = e.entrustrequest();
            QCOMPARE(r.requestparams().clientfeaturecode(), r.requestparams().reqaddress());
            QVERIFY(r.requestparams().reqaddress() != "mine");
            QCOMPARE(r.requestparams().clientseqid(), std::string("seq-1"));
            QCOMPARE(int(r.requestparams().countertype()), 7);
            QCOMPARE(r.securitycode(), std::string("600000"));
            QCOMPARE(int(r.marketcode()), 101);
            QCOMPARE(int(r.side()), 99);
            QCOMPARE(int(r.ordersource()), 12);
            QCOMPARE(int(r.stockcredittype()), 0);
            QCOMPARE(r.entrustprice(), 10.5);
        });
        QTest::newRow("cancel: every field to its own wire field, unknown side 0") << Sender([](CTradelink &api) {
            auto r = zero<TSSingleCancellationField>();
            RecordText::fill(r.requestParams.fundAccount, "F-1");
            r.marketCode = TSMarketCodeEnum(102);
            RecordText::fill(r.origEntrustNo, "E-77");
            RecordText::fill(r.remark, "why");
            RecordText::fill(r.kalOrderNo, "K-5");
            r.businessType = TSBusinessTypeEnum(13);
            r.side = TSSideEnum(26);
            api.sendSingleCancellationReq(r);
        }) << 3013 << EnvelopeCheck([](const KalMessage &e) {
            const SingleCancellationRequest &r = e.singlecancellationrequest();
            QCOMPARE(r.requestparams().fundaccount(), std::string("F-1"));
            QCOMPARE(int(r.marketcode()), 102);
            QCOMPARE(r.origentrustno(), std::string("E-77"));
            QCOMPARE(r.remark(), std::string("why"));
            QCOMPARE(r.kalorderno(), std::string("K-5"));
            QCOMPARE(int(r.businesstype()), 13);
            QCOMPARE(int(r.side()), 0);
        });
        auto entrustQuery = [] {
            auto r = zero<TSQueryEntrustField>();
            r.side = TSSideEnum(2);
            r.number = 50;
            RecordText::fill(r.index, "7");
            return r;
        };
        QTest::newRow("order query never sends the side")
            << Sender([=](CTradelink &api) { api.sendQueryEntrustReq(entrustQuery()); }) << 3023
            << EnvelopeCheck([](const KalMessage &e) {
                   QCOMPARE(int(e.queryentrustrequest().side()), 0);
                   QCOMPARE(e.queryentrustrequest().pageparams().number(), 50);
               });
        QTest::newRow("counter-order query sends it")
            << Sender([=](CTradelink &api) { api.sendQueryCounterEntrustReq(entrustQuery()); }) << 3029
            << EnvelopeCheck([](const KalMessage &e) { QCOMPARE(int(e.queryentrustrequest().side()), 2); });
        QTest::newRow("execution query always pages and never names an order")
            << Sender([](CTradelink &api) { api.sendQueryExecutionReq(zero<TSQueryExecutionField>()); }) << 3027
            << EnvelopeCheck([](const KalMessage &e) {
                   QVERIFY(e.queryexecutionrequest().has_pageparams());
                   QVERIFY(e.queryexecutionrequest().entrustno().empty());
               });
        auto balance = [] {
            auto r = zero<TSQueryBalanceField>();
            r.SystemType = 5;
            return r;
        };
        QTest::newRow("balance query sends SystemType")
            << Sender([=](CTradelink &api) { api.sendBalanceQryReq(balance()); }) << 3015
            << EnvelopeCheck([](const KalMessage &e) { QCOMPARE(e.querybalancerequest().systemtype(), 5); });
        QTest::newRow("credit balance query sends only the common part")
            << Sender([=](CTradelink &api) { api.sendQueryCreditBalanceReq(balance()); }) << 3017
            << EnvelopeCheck([](const KalMessage &e) { QVERIFY(e.querycreditbalance().has_requestparams()); });
        QTest::newRow("credit cash-and-stock query reuses the position message") << Sender([](CTradelink &api) {
            auto r = zero<TSQueryStockField>();
            RecordText::fill(r.securityCode, "000001");
            api.sendQueryCreditCashStockReq(r);
        }) << 3031 << EnvelopeCheck([](const KalMessage &e) {
            QCOMPARE(e.querystockrequest().securitycode(), std::string("000001"));
        });
        QTest::newRow("algo operate type 1 goes out as 0") << Sender([](CTradelink &api) {
            auto r = zero<TSAlgoOperateFiled>();
            r.operateType = TSAlgoOperateTypeEnum(1);
            r.algoTaskNo = 9;
            api.sendAlgoOperateReq(r);
        }) << 3403 << EnvelopeCheck([](const KalMessage &e) {
            QCOMPARE(int(e.algooperaterequest().operatetype()), 0);
            QCOMPARE(e.algooperaterequest().algotaskno(), 9);
        });
        QTest::newRow("new-share quantity becomes a double") << Sender([](CTradelink &api) {
            auto r = zero<TSNewSharesPurchaseField>();
            r.entrustQuantity = 1000;
            api.sendNewSharesPurchaseReq(r);
        }) << 2515 << EnvelopeCheck([](const KalMessage &e) {
            QCOMPARE(e.newsharespurchaserequest().entrustquantity(), 1000.0);
        });
        QTest::newRow("portfolio delete takes the outer module id") << Sender([](CTradelink &api) {
            auto r = zero<TSPortfolioInfoParamField>();
            r.portfolioInfo.moduleId = 3;
            r.moduleId = 5;
            RecordText::fill(r.userParam.TermiParam.ClFeatureCode, "should not travel");
            api.sendPortfolioInfoManagerReq(r, TSProtfolioOperaterEnum(2));
        }) << 3206 << EnvelopeCheck([](const KalMessage &e) {
            QCOMPARE(e.portfolioinfoparam().portfolioinfo().moduleid(), 5);
            QCOMPARE(e.portfolioinfoparam().moduleid(), 5);
            QVERIFY(e.SerializeAsString().find("should not travel") == std::string::npos);
        });
        QTest::newRow("portfolio detail items in order, no ids") << Sender([](CTradelink &api) {
            auto r = zero<TSPortfolioDetailParamField>();
            TSPortfolioDetailField items[2];
            std::memset(items, 0, sizeof items);
            RecordText::fill(items[0].SecurityId, "A");
            RecordText::fill(items[1].SecurityId, "B");
            r.portfolioDetailCount = 2;
            r.portfolioDetail = items;
            api.sendPortfolioDetailManagerReq(r, TSProtfolioOperaterEnum(0));
        }) << 3212 << EnvelopeCheck([](const KalMessage &e) {
            QCOMPARE(e.portfoliodetailparam().portfoliodetail_size(), 2);
            QCOMPARE(e.portfoliodetailparam().portfoliodetail(1).securityid(), std::string("B"));
            QCOMPARE(e.portfoliodetailparam().portfoliodetailid_size(), 0);
        });
        QTest::newRow("portfolio instances cannot be deleted") << Sender([](CTradelink &api) {
            api.sendPortfolioInstanceManagerReq(zero<TSPortfolioInstanceParamField>(), TSProtfolioOperaterEnum(2));
        }) << 0 << EnvelopeCheck();
        QTest::newRow("portfolio operation 7 sends nothing") << Sender([](CTradelink &api) {
            api.sendPortfolioInfoManagerReq(zero<TSPortfolioInfoParamField>(), TSProtfolioOperaterEnum(7));
        }) << 0 << EnvelopeCheck();
        QTest::newRow("logout always says client type 1") << Sender([](CTradelink &api) {
            auto r = zero<TSLogoutParamField>();
            r.TermiParam.ClientType = 5;
            api.sendLogoutReq(r);
        }) << 2004 << EnvelopeCheck([](const KalMessage &e) {
            QCOMPARE(e.logoutrequest().termiparam().clienttype(), 1);
        });
        QTest::newRow("heartbeat without a site code sends the current one")
            << Sender([](CTradelink &api) { api.sendBizHeartBeatReq(zero<TSBizHeartbeatField>()); }) << 101
            << EnvelopeCheck([](const KalMessage &e) { QCOMPARE(e.bizheartbeat().kpmrsiteno(), std::string("HKb0")); });
        QTest::newRow("heartbeat with its own site code sends that") << Sender([](CTradelink &api) {
            auto r = zero<TSBizHeartbeatField>();
            RecordText::fill(r.kpmrSiteNo, "ZZ9");
            api.sendBizHeartBeatReq(r);
        }) << 101 << EnvelopeCheck([](const KalMessage &e) {
            QCOMPARE(e.bizheartbeat().kpmrsiteno(), std::string("ZZ9"));
        });
        QTest::newRow("user update: seconds-only dates, enciphered password") << Sender([](CTradelink &api) {
            auto r = zero<TSTradingUserInfoUpdateField>();
            r.tradingUserInfo.LockDate = 1700000000;
            RecordText::fill(r.tradingUserInfo.Password, "123456");
            api.sendTradingUserInfoUpdateReq(r);
        }) << 2028 << EnvelopeCheck([](const KalMessage &e) {
            QCOMPARE(e.tradinguserinfoupdate().tradinguserinfo().lockdate().seconds(), qint64(1700000000));
            QCOMPARE(e.tradinguserinfoupdate().tradinguserinfo().lockdate().nanos(), 0);
            QCOMPARE(e.tradinguserinfoupdate().tradinguserinfo().password(), std::string("8Wk4+00z3T3rauBFptErpQ=="));
        });
        QTest::newRow("fund-account login: empty password stays empty, counter swapped") << Sender([](CTradelink &api) {
            auto r = zero<TSFundAccLoginField>();
            r.counterType = TSCounterTypeEnum(6);
            RecordText::fill(r.TermiParam.ClFeatureCode, "mine");
            api.sendFundAccLoginReq(r);
        }) << 2034 << EnvelopeCheck([](const KalMessage &e) {
            QVERIFY(e.fundaccloginrequest().password().empty());
            QCOMPARE(int(e.fundaccloginrequest().countertype()), 7);
            QVERIFY(e.fundaccloginrequest().termiparam().clfeaturecode() != "mine");
        });
        QTest::newRow("fund password check is enciphered") << Sender([](CTradelink &api) {
            auto r = zero<TSValidateFundAccPwdField>();
            RecordText::fill(r.password, "a");
            api.sendValidateFundAccPwdReq(r);
        }) << 2032 << EnvelopeCheck([](const KalMessage &e) {
            QCOMPARE(e.validatefundaccpwdrequest().password(), std::string("T2oSgkrSixBLxjdHvYU8Qg=="));
        });
        QTest::newRow("login: enciphered empty password, library's terminal, client id") << Sender([](CTradelink &api) {
            auto r = zero<TSLoginParamField>();
            RecordText::fill(r.UserName, "trader");
            RecordText::fill(r.TermiParam.MacAddress, "record mac");
            RecordText::fill(r.TermiParam.ClFeatureCode, "record code");
            RecordText::fill(r.TermiParam.ServerId, "HalvaneKal");
            api.sendLoginReq(r);
        }) << 2002 << EnvelopeCheck([](const KalMessage &e) {
            const LoginRequest &r = e.loginrequest();
            QCOMPARE(r.password(), std::string("tBz1qPxJdOIoECo+vSp23A=="));
            QVERIFY(r.termiparam().macaddress() != "record mac");
            QVERIFY(QString::fromStdString(r.termiparam().clfeaturecode()).contains(QLatin1String("PC;IIP=")));
            QCOMPARE(r.termiparam().serverid(), std::string("HalvaneKal"));
            QCOMPARE(r.termiparam().ipaddress(), std::string("127.0.0.1"));
            QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{40}$"))
                        .match(QString::fromStdString(r.clientid()))
                        .hasMatch());
        });
    }
    void requests()
    {
        QFETCH(Sender, send);
        QFETCH(int, type);
        QFETCH(EnvelopeCheck, check);
        const int before = m_gateway->received().size();
        send(*m_api);
        m_api->sendFuncListReq(zero<TSQueryFuncListField>()); // sentinel: frames keep their order
        const auto first = next(before);
        QVERIFY(first);
        QVERIFY(type == 0 || next(before + 1)); // the sentinel too, so the next row starts clean
        if (type == 0) {
            QCOMPARE(int(first->envelope.messagetype()), 2020);
            return;
        }
        QCOMPARE(int(first->envelope.messagetype()), type);
        QCOMPARE(first->frameType, type);
        QCOMPARE(int(first->flags), 2);
        if (check)
            check(first->envelope);
    }

    void passwordTransfersNeedTls()
    {
        auto r = zero<TSBankSecTransferReqField>();
        RecordText::fill(r.fundPwd, "secret");
        QVERIFY_EXCEPTION_THROWN(m_api->sendBankSecTransferReq(r), std::domain_error);
        std::memset(r.fundPwd, 0, sizeof r.fundPwd);
        const int before = m_gateway->received().size();
        m_api->sendBankSecTransferReq(r); // no password: allowed
        const auto sent = next(before);
        QVERIFY(sent);
        QCOMPARE(int(sent->envelope.messagetype()), 3466);
    }

    void loginClientIdFeedsTheHeartbeat()
    {
        const int before = m_gateway->received().size();
        m_api->sendLoginReq(zero<TSLoginParamField>());
        const auto login = next(before);
        QVERIFY(login);
        auto beat = zero<TSBizHeartbeatField>();
        RecordText::fill(beat.clientId, "ignored");
        m_api->sendBizHeartBeatReq(beat);
        const auto sent = next(before + 1);
        QVERIFY(sent);
        QCOMPARE(sent->envelope.bizheartbeat().clientid(), login->envelope.loginrequest().clientid());
    }

    void endToEnd()
    {
        QVERIFY(settle());
        m_spi.clear();
        // Login and fund-account login, answered by the gateway's default script.
        m_api->sendLoginReq(zero<TSLoginParamField>());
        QTRY_COMPARE(m_spi.count(QStringLiteral("onLoginReply")), 1);
        auto fundLogin = zero<TSFundAccLoginField>();
        RecordText::fill(fundLogin.clientSeqId, "fa-1");
        m_api->sendFundAccLoginReq(fundLogin);
        QTRY_COMPARE(m_spi.count(QStringLiteral("onFundAccLoginReply")), 1);

        // An order answered and followed by pushes, in order, on one thread.
        m_gateway->setScript(3005, [this](const KalMessage &request) {
            std::optional<KalMessage> reply = TradeGateway::defaultReply(request);
            reply->mutable_entrustresponse()->set_entrustno("E-1");
            EntrustEntity order;
            order.set_entrustno("E-1");
            order.set_ordstatus(NEW);
            ExecutionEntity fill;
            fill.set_entrustno("E-1");
            fill.set_dealquantity(100);
            m_gateway->send(*reply);
            m_gateway->pushEntrust(order);
            m_gateway->pushExecution(fill);
            return std::nullopt;
        });
        auto order = zero<TSSingleEntrustField>();
        RecordText::fill(order.requestParams.clientSeqId, "ord-1");
        m_api->sendEntrustReq(order);
        QTRY_COMPARE(m_spi.count(QStringLiteral("onExecutionPush")), 1);
        QStringList names;
        for (const SpiEvent &e : m_spi.events()) {
            if (e.name.contains(QLatin1String("Entrust")) || e.name.contains(QLatin1String("Execution")))
                names << e.name;
        }
        QCOMPARE(names, QStringList({ "onSingleEntrustReply", "onEntrustPush", "onExecutionPush" }));
        QCOMPARE(QByteArray(m_spi.last(QStringLiteral("onSingleEntrustReply"))
                                .as<TSSingleEntrustReplyField>()
                                .responseParams.clientSeqId),
            QByteArray("ord-1"));
        m_gateway->setScript(3005, nullptr);

        // A site-code change shows in the next request.
        m_gateway->pushHeartbeat("AB12");
        QTRY_COMPARE(CTradelinkImp::currentSiteCode(), QStringLiteral("AB12"));
        int before = m_gateway->received().size();
        m_api->sendQueryStockReq(zero<TSQueryStockField>());
        auto query = next(before);
        QVERIFY(query);
        QVERIFY(query->envelope.querystockrequest().requestparams().reqaddress().rfind("#AB12PC;", 0) == 0);
        CTradelinkImp::updateSiteCode(QStringLiteral("HKb0"));

        // Malformed frames lose nothing that follows.
        m_gateway->sendMalformed(3006, QByteArray("\xff\xff\xff", 3));
        m_gateway->send(*TradeGateway::defaultReply(query->envelope));
        QTRY_COMPARE(m_spi.count(QStringLiteral("onQueryStockReply")), 2);

        // A dropped connection is reported.
        const int notices = m_spi.count(QStringLiteral("onMessageNotify"));
        m_gateway->dropConnections();
        QTRY_VERIFY(m_spi.count(QStringLiteral("onMessageNotify")) > notices);
        QCOMPARE(int(m_spi.last(QStringLiteral("onMessageNotify")).as<TSMessageNotifyField>().msgType), 14);
        QVERIFY(connectClient(m_api.get(), *m_gateway));
    }

    // A reply whose records would expand far past its size is refused whole over the real link: with
    // the default limits 1 MiB of empty orders (2 bytes each on the wire), and with a client's own
    // limits anything past them.
    void repliesPastTheLimitsAreRefused()
    {
        auto orders = [](int n) {
            KalMessage reply;
            reply.set_messagetype(QueryEntrustResponseMsg);
            auto *r = reply.mutable_queryentrustresponse();
            r->mutable_responseparams()->set_clientseqid("q-1");
            for (int i = 0; i < n; ++i)
                r->add_innerentrustresponse();
            return reply;
        };
        auto lastOrders = [this] { return m_spi.last(QStringLiteral("onQueryEntrustReply")); };

        m_spi.clear();
        vextest::QtLogCapture log; // the refusals are logged on the client's own threads
        const QString refusedAtTheDefault
            = QStringLiteral("reply 3024 refused: a list of 524288 items, above the limit of 200000");
        log.expect(QtWarningMsg, refusedAtTheDefault);
        m_gateway->send(orders(512 * 1024));
        QTRY_COMPARE(m_spi.count(QStringLiteral("onQueryEntrustReply")), 1);
        QTRY_COMPARE(log.count(QtWarningMsg, refusedAtTheDefault), 1);
        QVERIFY(lastOrders().items.isEmpty());
        QCOMPARE(int(lastOrders().as<TSQueryEntrustReplyField>().responseParams.errorCode), vex::kReplyRefusedCode);
        QCOMPARE(QByteArray(lastOrders().as<TSQueryEntrustReplyField>().responseParams.clientSeqId), QByteArray("q-1"));

        TradeGateway own;
        const std::unique_ptr<CTradelinkImp> api = newClient();
        api->setSystemInfo(fakeMachine());
        vex::ReplyLimits limits;
        limits.maxListItems = 10;
        api->setReplyLimits(limits);
        QVERIFY(connectClient(api.get(), own));
        own.send(orders(10));
        QTRY_COMPARE(m_spi.count(QStringLiteral("onQueryEntrustReply")), 2);
        QCOMPARE(lastOrders().items.size(), 10);
        const QString refusedAtTheOwn = QStringLiteral("reply 3024 refused: a list of 11 items, above the limit of 10");
        log.expect(QtWarningMsg, refusedAtTheOwn);
        own.send(orders(11));
        QTRY_COMPARE(m_spi.count(QStringLiteral("onQueryEntrustReply")), 3);
        QTRY_COMPARE(log.count(QtWarningMsg, refusedAtTheOwn), 1);
        QVERIFY(lastOrders().items.isEmpty());
        QCOMPARE(int(lastOrders().as<TSQueryEntrustReplyField>().responseParams.errorCode), vex::kReplyRefusedCode);
        api->release();
        m_api->init("127.0.0.1", m_gateway->port(), ""); // the dispatcher is process-wide: bring it back
    }

    // One frame of empty entries in the list of a reply, written byte by byte (nothing on the sending side builds
    // the list): parsed, each entry would be a whole message, about a hundred bytes of memory for every byte of the
    // frame. The reply is refused as its list limit refuses it, echo and log line as ever, and the process grows by the
    // frame's own copies (the gateway's and the client's), not by the list.
    void aListPastTheLimitIsRefusedBeforeItIsParsed_data()
    {
        QTest::addColumn<int>("mebibytes");
        QTest::newRow("10 MiB of empty entries") << 10;
        QTest::newRow("60 MiB of empty entries, near the frame cap") << 60;
    }
    void aListPastTheLimitIsRefusedBeforeItIsParsed()
    {
        QFETCH(int, mebibytes);
        const int replyField = KalMessage::descriptor()->FindFieldByName("QueryEntrustResponse")->number();
        const int listField = QueryEntrustResponse::descriptor()->FindFieldByName("innerEntrustResponse")->number();
        QVERIFY(listField < 16); // one byte of tag
        KalMessage head;
        head.set_messagetype(QueryEntrustResponseMsg);
        head.mutable_queryentrustresponse()->mutable_responseparams()->set_clientseqid("q-2");
        QByteArray body = QByteArray::fromStdString(head.SerializeAsString());
        // A second occurrence of the reply, merged into the first by the parser, holds the list.
        const int entries = mebibytes << 19;
        vextest::wire::putVarint(body, quint64(replyField) << 3 | 2);
        vextest::wire::putVarint(body, quint64(entries) * 2);
        body += QByteArray(vextest::wire::tag(listField, 2) + QByteArray(1, '\0')).repeated(entries);

        m_spi.clear();
        vextest::QtLogCapture log; // the refusal is logged on the client's own threads
        const QString refused
            = QStringLiteral("reply 3024 refused: a list of %1 items, above the limit of 200000").arg(entries);
        log.expect(QtWarningMsg, refused);
        vextest::resetPeakResident();
        const long before = vextest::peakResidentMiB();
        m_gateway->sendMalformed(QueryEntrustResponseMsg, body);
        body.clear();
        QTRY_COMPARE(m_spi.count(QStringLiteral("onQueryEntrustReply")), 1);
        const long peak = vextest::peakResidentMiB();
        const SpiEvent reply = m_spi.last(QStringLiteral("onQueryEntrustReply"));
        QVERIFY(reply.items.isEmpty());
        const auto &record = reply.as<TSQueryEntrustReplyField>();
        QCOMPARE(int(record.responseParams.errorCode), vex::kReplyRefusedCode);
        QCOMPARE(QByteArray(record.responseParams.errorMessage), QByteArray(vex::kReplyRefusedText));
        QCOMPARE(QByteArray(record.responseParams.clientSeqId), QByteArray("q-2"));
        QTRY_COMPARE(log.count(QtWarningMsg, refused), 1);
        // The frame's copies come to a few times its size; the list parsed would be gigabytes.
        QVERIFY2(peak - before < 8 * mebibytes + 100,
            qPrintable(QStringLiteral("peak %1 MiB, %2 MiB before").arg(peak).arg(before)));
        // The session goes on.
        QVERIFY(settle());
    }

    void refusedConnectionIsReported()
    {
        TradeGateway closed;
        closed.refuseConnections(true);
        const std::unique_ptr<CTradelinkImp> api = newClient();
        api->setSystemInfo(fakeMachine());
        QVERIFY(!connectClient(api.get(), closed));
        QCOMPARE(int(m_spi.last(QStringLiteral("onMessageNotify")).as<TSMessageNotifyField>().msgType), 10);
        api->release();
        m_api->init("127.0.0.1", m_gateway->port(), ""); // the dispatcher is process-wide: bring it back
    }

    void delayedReplyStillArrives()
    {
        m_spi.clear();
        m_gateway->setReplyDelay(std::chrono::milliseconds(50));
        m_api->sendFundAssetsQryReq(zero<TSQueryFundAssetsField>());
        m_api->sendQueryCustCreditInfoReq(zero<TSQueryCustCreditInfoField>());
        QTRY_COMPARE(m_spi.count(QStringLiteral("onQueryCustCreditInfoReply")), 1);
        m_gateway->setReplyDelay(std::chrono::milliseconds(0));
        QStringList names;
        for (const SpiEvent &e : m_spi.events())
            names << e.name;
        QCOMPARE(names, QStringList({ "onQueryFundAssetsReply", "onQueryCustCreditInfoReply" }));
    }

    void tlsConnection()
    {
        TradeGateway secure(TradeGateway::Options { true, true });
        // The trust file of the environment comes back whatever happens below, and so does the dispatcher,
        // which is process-wide.
        const bool hadTrust = qEnvironmentVariableIsSet("SSL_CERT_FILE");
        const QByteArray trust = qgetenv("SSL_CERT_FILE");
        std::unique_ptr<CTradelinkImp> api;
        const auto restore = qScopeGuard([&] {
            if (api)
                api->release();
            if (hadTrust)
                qputenv("SSL_CERT_FILE", trust);
            else
                qunsetenv("SSL_CERT_FILE");
            m_api->init("127.0.0.1", m_gateway->port(), "");
        });
        qputenv("SSL_CERT_FILE", secure.caFile().toLocal8Bit());
        api = newClient();
        api->setSystemInfo(fakeMachine());
        // A TLS link that does not come up is a failure, not a skip: it is the road every real gateway takes.
        QVERIFY2(connectClient(api.get(), secure, true), "the TLS client did not connect to the test gateway");
        auto r = zero<TSBankSecTransferReqField>();
        RecordText::fill(r.bankPwd, "secret");
        api->sendBankSecTransferReq(r);
        QVERIFY(secure.waitForMessage(3466));
    }

    void terminalString_data()
    {
        QTest::addColumn<QByteArray>("ipBody");
        QTest::addColumn<QByteArray>("versionFile"); // empty: no file
        QTest::addColumn<QString>("expected"); // IPORT/MAC/LIP of an unconnected client
        const QString machine = QStringLiteral("IPORT=0;MAC=;LIP=;HD=WD-WCC4E1234567;PCN=DESKTOP-4F2K9QX;CPU="
                                               "BFEBFBFF000906EA BFE;PI=C^NTFS^237G;VOL=Data5A3C91@HalvaneKal");
        QTest::newRow("plain address, no version file")
            << QByteArray(R"({"ip":"203.0.113.7"})") << QByteArray() << "#HKb0PC;IIP=203.0.113.7;" + machine;
        QTest::newRow("long address cut to 15") << QByteArray(R"({"ip":"2001:db8:85a3:0:0:8a2e:370:7334"})")
                                                << QByteArray() << "#HKb0PC;IIP=2001:db8:85a3:0;" + machine;
        QTest::newRow("a number is no address")
            << QByteArray(R"({"ip":12345})") << QByteArray() << "#HKb0PC;IIP=;" + machine;
        QTest::newRow("not JSON") << QByteArray("<html>") << QByteArray() << "#HKb0PC;IIP=;" + machine;
        QTest::newRow("version upper-cased and cut to 10")
            << QByteArray("{}") << QByteArray(R"({"all":{"latest_version":"1.2.3-beta.45"}})")
            << "#HKb0PC;IIP=;" + machine + ";V1.2.3-BET";
        QTest::newRow("version file without all")
            << QByteArray("{}") << QByteArray(R"({"other":1})") << "#HKb0PC;IIP=;" + machine + ";V";
    }
    void terminalString()
    {
        QFETCH(QByteArray, ipBody);
        QFETCH(QByteArray, versionFile);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
        if (!versionFile.isEmpty()) {
            QFile file(QStringLiteral("updateConfig.json"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(versionFile);
        }
        FakeHttpServer http(ipBody);
        const std::unique_ptr<CTradelinkImp> api = newClient();
        api->setSystemInfo(fakeMachine());
        api->init("127.0.0.1", 1, http.url().constData());
        const QString text = api->getReqAddress();
        QDir::setCurrent(previous);
        api->release();
        QCOMPARE(text, expected);
        QCOMPARE(http.requests, 1);
        if (!versionFile.isEmpty())
            QCOMPARE(
                api->getClientVersion().left(2), QStringLiteral("v1").left(versionFile.contains("latest") ? 2 : 1));
    }

    void machineValuesAreCut_data()
    {
        QTest::addColumn<QString>("disk");
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("volumeFound");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty disk serial reads NA")
            << QString() << QStringLiteral("pc") << true << QStringLiteral("HD=NA;PCN=pc;");
        QTest::newRow("40-character serial and 25-character host are cut")
            << QString(40, QLatin1Char('S')) << QString(25, QLatin1Char('h')) << true
            << "HD=" + QString(32, QLatin1Char('S')) + ";PCN=" + QString(20, QLatin1Char('h')) + ";";
        QTest::newRow("no system volume") << QStringLiteral("D1") << QStringLiteral("pc") << false
                                          << QStringLiteral("PI=未找到系统盘信息;VOL=@HalvaneKal");
    }
    void machineValuesAreCut()
    {
        QFETCH(QString, disk);
        QFETCH(QString, host);
        QFETCH(bool, volumeFound);
        QFETCH(QString, expected);
        auto machine = fakeMachine();
        machine->diskSerial = disk;
        machine->host = host;
        machine->volumeValid = volumeFound;
        machine->volumeQueryOk = volumeFound;
        const std::unique_ptr<CTradelinkImp> api = newClient();
        api->setSystemInfo(machine);
        api->init("127.0.0.1", 1, "");
        const QString text = api->getReqAddress();
        api->release();
        QVERIFY2(text.contains(expected), qPrintable(text));
    }

    void failedLookupIsRememberedForAWhile()
    {
        FakeHttpServer http(R"({"nothing":1})");
        const std::unique_ptr<CTradelinkImp> api = newClient();
        api->setSystemInfo(fakeMachine());
        api->init("127.0.0.1", 1, http.url().constData());
        QVERIFY(api->getInternetIpAddress().isEmpty());
        QVERIFY(api->getInternetIpAddress().isEmpty());
        QCOMPARE(http.requests, 1); // the second call did not ask
        api->setIpLookupRetryInterval(std::chrono::milliseconds(0));
        QVERIFY(api->getInternetIpAddress().isEmpty());
        QCOMPARE(http.requests, 2);
        api->release();
    }

    void slowValuesAreReadOnce()
    {
        auto machine = fakeMachine();
        const std::unique_ptr<CTradelinkImp> api = newClient();
        api->setSystemInfo(machine);
        api->init("127.0.0.1", 1, "");
        const QString first = api->getReqAddress();
        const int reads = machine->reads.load();
        CTradelinkImp::updateSiteCode(QStringLiteral("XY99"));
        const QString second = api->getClientFeatureCode(); // rebuilt for the new code
        CTradelinkImp::updateSiteCode(QStringLiteral("HKb0"));
        api->release();
        QVERIFY(second.startsWith(QLatin1String("#XY99PC;")));
        QCOMPARE(machine->reads.load(), reads);
        QCOMPARE(first.mid(8), second.mid(8));
    }

    void nonAsciiMachineNamesTravelAsQuestionMarks()
    {
        auto machine = fakeMachine();
        machine->host = QStringLiteral("交易电脑é");
        const std::unique_ptr<CTradelinkImp> api = newClient();
        api->setSystemInfo(machine);
        api->init("127.0.0.1", 1, "");
        QVERIFY(api->getReqAddress().contains(QStringLiteral("PCN=交易电脑é;")));
        CommonRequestParams params;
        api->fillCommonRequestParams(params, zero<TSCommonRequestParamsField>());
        api->release();
        QVERIFY(params.reqaddress().find("PCN=?????;") != std::string::npos);
        QCOMPARE(params.clientfeaturecode(), params.reqaddress());
        QVERIFY(params.IsInitialized());
        std::string bytes;
        QVERIFY(params.SerializeToString(&bytes));
        CommonRequestParams back;
        QVERIFY(back.ParseFromString(bytes)); // proto3 refuses strings that are not UTF-8
    }

    void presetTerminalStringWins()
    {
        const std::unique_ptr<CTradelinkImp> api = newClient();
        api->initWithTerminalInfo("127.0.0.1", m_gateway->port(), "", "#PRESET", false);
        QCOMPARE(api->getClientFeatureCode(), QStringLiteral("#PRESET"));
        CTradelinkImp::updateSiteCode(QStringLiteral("QQ11"));
        QCOMPARE(api->getClientFeatureCode(), QStringLiteral("#PRESET"));
        CTradelinkImp::updateSiteCode(QStringLiteral("HKb0"));
        api->init("127.0.0.1", m_gateway->port(), "");
        api->release();
        m_api->init("127.0.0.1", m_gateway->port(), ""); // the dispatcher is process-wide: bring it back
    }

    void userConfigBeforeConnecting()
    {
        const std::unique_ptr<CTradelinkImp> api = newClient();
        QString user, mac, ip;
        api->getUserCfgInfo(user, mac, ip);
        QVERIFY(mac.isEmpty());
        QVERIFY(ip.isEmpty());
        QVERIFY(!user.contains(QLatin1Char('/')));
    }

    // Clients are freed through the interface, released first or not: their transports and connections go with
    // them, and LeakSanitizer finds nothing of them at exit.
    void deletedClientsLeaveNothing()
    {
        const int transportsBefore = HvComModuleImp::liveObjects();
        TradeGateway own;
        for (int i = 0; i < 500; ++i) {
            std::unique_ptr<CTradelink> api(CTradelink::createTradeApi());
            api->init("127.0.0.1", own.port(), "");
            if (i % 50 == 0) {
                api->connect(false, false);
                QVERIFY(own.waitForConnections(i / 50 + 1));
            }
            if (i % 2 == 0)
                api->release();
        }
        QCOMPARE(HvComModuleImp::liveObjects(), transportsBefore);
        QVERIFY(own.peer().waitForNoOpenConnections());

        m_api->init("127.0.0.1", m_gateway->port(), ""); // release stops the process-wide dispatcher: bring it back
        {
            std::unique_ptr<CTradelink> unreleased(CTradelink::createTradeApi());
            unreleased->init("127.0.0.1", own.port(), "");
        }
        // Deleting a client leaves the shared dispatcher to the clients that still live.
        m_spi.clear();
        m_api->sendFundAssetsQryReq(zero<TSQueryFundAssetsField>());
        QTRY_COMPARE(m_spi.count(QStringLiteral("onQueryFundAssetsReply")), 1);
    }

    // A gateway that keeps its socket open and reads nothing holds a sender in the transport: release() lets it go
    // at once, and the transport goes with it instead of living on behind the held request.
    void releaseLetsASenderHeldByADeafGatewayGo()
    {
        const int transportsBefore = HvComModuleImp::liveObjects();
        TradeGateway deaf;
        // Longer than the tests' bound: only release can end the wait within the waits below.
        constexpr int kSendWaitMs = 600000;
        static_assert(vextest::waitBound() < kSendWaitMs, "the send wait must outlast the tests' bound");
        const std::unique_ptr<CTradelinkImp> api = deafClient(deaf, kSendWaitMs);
        QVERIFY(api);

        auto query = zero<TSQueryStockField>();
        RecordText::fill(query.requestParams.fundAccount, QByteArray(60, 'f').constData());
        std::atomic<int> sent { 0 };
        std::atomic<bool> done { false };
        std::thread flood([&] {
            for (int i = 0; i < 1000000; ++i) {
                try {
                    api->sendQueryStockReq(query);
                } catch (const std::exception &) {
                    break; // released: the held request is told it was not sent, later ones find no transport
                }
                ++sent;
            }
            done = true;
        });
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

        // The held sender would wait out the send wait; a release that waited for it would too.
        QElapsedTimer took;
        took.start();
        api->release();
        QVERIFY2(took.elapsed() < kSendWaitMs, qPrintable(QString::number(took.elapsed())));
        QTRY_VERIFY(done);
        flood.join();
        QTRY_COMPARE(HvComModuleImp::liveObjects(), transportsBefore);
        deaf.peer().setReading(true); // a peer that reads nothing doesn't see the close either
        QVERIFY(deaf.peer().waitForNoOpenConnections());
        m_api->init("127.0.0.1", m_gateway->port(), ""); // release stops the process-wide dispatcher: bring it back
    }

    // A request the transport drops on a live link (the gateway took nothing for the whole send wait) is not passed
    // off as sent: the caller is told, and the link stays up.
    void aRequestDroppedOnALiveLinkIsToldToTheCaller()
    {
        TradeGateway deaf;
        const std::unique_ptr<CTradelinkImp> api = deafClient(deaf, 100);
        QVERIFY(api);
        auto query = zero<TSQueryStockField>();
        RecordText::fill(query.requestParams.fundAccount, QByteArray(60, 'f').constData());
        int dropped = 0;
        for (int i = 0; i < 1000000 && dropped == 0; ++i) {
            try {
                api->sendQueryStockReq(query);
            } catch (const CTradelinkNotSent &e) {
                dropped = e.messageType();
            }
        }
        QCOMPARE(dropped, int(QueryStockRequestMsg));
        QVERIFY(api->isLinkUp());
        deaf.peer().setReading(true);
        api->release();
        m_api->init("127.0.0.1", m_gateway->port(), ""); // release stops the process-wide dispatcher: bring it back
    }

    // Connected, but heartbeats go unanswered: after the set number of misses in a row the next heartbeat treats
    // the link as dropped (code 1, the lost-link road); on the next connection answered heartbeats count again.
    void unansweredHeartbeatsDropTheLink()
    {
        TradeGateway silent;
        silent.setScript(BizHeartbeatMsg, [](const KalMessage &) { return std::optional<KalMessage>(); });
        const std::unique_ptr<CTradelinkImp> api = newClient();
        api->setSystemInfo(fakeMachine());
        api->setHeartbeatMissLimit(3, 0); // sent back to back here
        QVERIFY(connectClient(api.get(), silent));
        const int notices = m_spi.count(QStringLiteral("onMessageNotify"));
        for (int i = 1; i <= 3; ++i) {
            api->sendBizHeartBeatReq(zero<TSBizHeartbeatField>());
            QVERIFY(silent.waitForMessage(BizHeartbeatMsg, i));
        }
        QCOMPARE(api->unansweredHeartbeats(), 3);
        QCOMPARE(m_spi.count(QStringLiteral("onMessageNotify")), notices);

        api->sendBizHeartBeatReq(zero<TSBizHeartbeatField>());
        QTRY_COMPARE(m_spi.count(QStringLiteral("onMessageNotify")), notices + 1);
        QCOMPARE(int(m_spi.last(QStringLiteral("onMessageNotify")).as<TSMessageNotifyField>().msgType), 1);
        QCOMPARE(silent.receivedCount(BizHeartbeatMsg), 3); // the fourth was not sent
        // While the link is down the transport drops heartbeats unsent: they owe no answer.
        for (int i = 0; i < 5; ++i)
            api->sendBizHeartBeatReq(zero<TSBizHeartbeatField>());
        QCOMPARE(api->unansweredHeartbeats(), 0);

        silent.setScript(BizHeartbeatMsg, nullptr);
        QVERIFY(connectClient(api.get(), silent));
        QCOMPARE(api->unansweredHeartbeats(), 0);
        m_spi.clear();
        for (int i = 0; i < 5; ++i) {
            api->sendBizHeartBeatReq(zero<TSBizHeartbeatField>());
            QTRY_COMPARE(api->unansweredHeartbeats(), 0);
        }
        // The count drops as each answer is read; the callback follows on the dispatcher thread.
        QTRY_COMPARE(m_spi.count(QStringLiteral("onBizHeartbeatReply")), 5);
        QCOMPARE(m_spi.count(QStringLiteral("onMessageNotify")), 0);
        api->release();
        m_api->init("127.0.0.1", m_gateway->port(), ""); // release stops the process-wide dispatcher: bring it back
    }

    // A gateway that sends faster than the callbacks take (a millisecond each, or more): past its bound the client
    // stops reading, so memory stays near the bound instead of growing with the flood; meanwhile requests and
    // heartbeats, sent from another thread and from inside the callbacks, still go out at once, and the heartbeats
    // whose answers wait behind the flood drop no link. Afterwards every push or reply arrives, in order.
    void aFloodIsHeldBackWhileRequestsGoOut_data()
    {
        QTest::addColumn<bool>("pushes");
        QTest::addColumn<int>("frames");
        QTest::addColumn<int>("orders"); // of each reply
        QTest::addColumn<int>("undeclared"); // empty texts of an undeclared field, in each frame
        QTest::addColumn<int>("callbackUs");
        QTest::addColumn<int>("bound");
        QTest::addColumn<int>("peakMiB"); // growth allowed; without the bound the flood takes several times more
        QTest::newRow("order pushes") << true << 100000 << 0 << 0 << 1000 << (1 << 20) << 40;
        QTest::newRow("order query replies of 30,000 orders") << false << 60 << 30000 << 0 << 1000 << (8 << 20) << 150;
        // Small enough to be parsed at once, and holding most of what they take outside the arena they are parsed
        // into: the queue still counts each at what it holds. Their callbacks are slower than their parse.
        QTest::newRow("order query replies of 60,000 undeclared empty texts")
            << false << 60 << 0 << 60000 << 200000 << (8 << 20) << 40;
    }
    void aFloodIsHeldBackWhileRequestsGoOut()
    {
        QFETCH(bool, pushes);
        QFETCH(int, frames);
        QFETCH(int, orders);
        QFETCH(int, undeclared);
        QFETCH(int, callbackUs);
        QFETCH(int, bound);
        QFETCH(int, peakMiB);
        TradeGateway own;
        const std::unique_ptr<CTradelinkImp> api = newClient();
        api->setSystemInfo(fakeMachine());
        api->setCallbackQueueBound(std::size_t(bound));
        api->setHeartbeatMissLimit(2, 0); // the third heartbeat unanswered in a row would drop the link
        SlowSpi spi;
        spi.arrivals.delayUs = callbackUs;
        // The callbacks stop here until the requests went out: however fast they are, the flood is still held back.
        vextest::Gate held;
        constexpr int kFromCallbacks = 30, kFromThread = 100, kHeartbeats = 10;
        std::atomic<int> fromCallbacks { 0 };
        const auto order = zero<TSSingleEntrustField>();
        const auto restore = connectAside(*api, spi, own, [&] { held.open(); });
        QTRY_VERIFY(api->isLinkUp());

        QByteArray wire = numberedFrames(frames, pushes, orders, undeclared);
        // Pushes send from their callbacks while reading is held back, and stop after the last of those; replies
        // stop at the first.
        spi.afterPush = [&] {
            if (fromCallbacks < kFromCallbacks && CTradelinkImp::readingHeldBack()) {
                api->sendEntrustReq(order);
                if (++fromCallbacks == kFromCallbacks)
                    held.wait();
            }
        };
        if (!pushes)
            holdFirstReply(spi, held);
        vextest::resetPeakResident();
        const long before = vextest::peakResidentMiB();
        own.peer().sendRaw(wire);
        wire.clear();
        QTRY_VERIFY(CTradelinkImp::readingHeldBack());
        std::thread other([&] {
            for (int i = 0; i < kFromThread; ++i) {
                api->sendEntrustReq(order);
                if (i % (kFromThread / kHeartbeats) == 0)
                    api->sendBizHeartBeatReq(zero<TSBizHeartbeatField>());
            }
        });
        other.join();
        const int expected = kFromThread + (pushes ? kFromCallbacks : 0);
        QVERIFY(own.waitForMessage(EntrustRequestMsg, expected));
        QVERIFY(own.waitForMessage(BizHeartbeatMsg, kHeartbeats));
        QTRY_VERIFY2(held.holding(), "the callbacks never reached the gate");
        QVERIFY2(CTradelinkImp::readingHeldBack() && spi.arrivals.count() < frames,
            "the requests went out after the flood was no longer held back");
        const long peak = vextest::peakResidentMiB();
        QVERIFY2(
            peak - before < peakMiB, qPrintable(QStringLiteral("peak %1 MiB, %2 MiB before").arg(peak).arg(before)));

        held.open();
        spi.arrivals.delayUs = 0;
        QTRY_COMPARE(spi.arrivals.count(), frames);
        QVERIFY(spi.arrivals.inOrder(frames));
        QTRY_COMPARE(spi.entrustReplies.load(), expected);
        QTRY_COMPARE(spi.heartbeatReplies.load(), kHeartbeats);
        QCOMPARE(own.receivedCount(EntrustRequestMsg), expected);
        QCOMPARE(spi.drops.load(), 0);
        QTRY_VERIFY(!CTradelinkImp::readingHeldBack()); // once the last task has let go of its bytes
    }

    // A caller waiting for a reply keeps reading going past the bound while the callbacks are stuck, up to twice it:
    // the reading stops at the frame after the one that passes the mark, so the queue stays near it and nothing read
    // needs refusing for room. Nothing is lost or reordered.
    void aWaitingCallerKeepsReadingUpToTwiceTheBound()
    {
        TradeGateway own;
        const std::unique_ptr<CTradelinkImp> api = newClient();
        api->setSystemInfo(fakeMachine());
        api->setCallbackQueueBound(std::size_t(256) << 10);
        SlowSpi spi;
        spi.arrivals.delayUs = 0;
        vextest::Gate stuck;
        holdFirstReply(spi, stuck);
        const auto restore = connectAside(*api, spi, own, [&] { stuck.open(); });
        QTRY_VERIFY(api->isLinkUp());
        constexpr int kReplies = 40;
        // Small frames, so that the read that takes the queue past twice the bound also brings replies beyond it
        // (they wait for the reading to go on), however the reads are cut on a loaded machine.
        QByteArray wire = numberedFrames(kReplies, false, 800);
        std::shared_ptr<void> waiting = api->keepReadingForReply();
        QVERIFY(waiting);
        vextest::resetPeakResident();
        const long before = vextest::peakResidentMiB();
        own.peer().sendRaw(wire);
        wire.clear();
        QTRY_VERIFY(CTradelinkImp::readingHeldBack());
        const long peak = vextest::peakResidentMiB();
        QVERIFY2(peak - before < 100, qPrintable(QStringLiteral("peak %1 MiB, %2 MiB before").arg(peak).arg(before)));
        waiting.reset();
        QVERIFY(CTradelinkImp::readingHeldBack());
        stuck.open();
        QTRY_COMPARE(spi.arrivals.count(), kReplies);
        QVERIFY(spi.arrivals.inOrder(kReplies));
        QCOMPARE(spi.refused.load(), 0);
    }

    // A caller begins waiting for an order query reply while the reading thread has just read one (an earlier query's
    // late answer) and not yet looked for a waiting caller: that reply was read before the caller's query went out, so
    // the wait does not take it; the caller's own answer, read after, is what it takes.
    void aReplyReadBeforeTheWaitBeganIsNotItsAnswer()
    {
        TradeGateway own;
        own.setScript(QueryEntrustRequestMsg, [](const KalMessage &) { return std::optional<KalMessage>(); });
        const std::unique_ptr<CTradelinkImp> api = newClient();
        api->setSystemInfo(fakeMachine());
        SlowSpi spi;
        spi.arrivals.delayUs = 0;
        vextest::Gate numbered;
        const auto restore = connectAside(*api, spi, own, [&] {
            tradelink::detail::setReplyNumberedHook(nullptr);
            g_numberedGate = nullptr;
            numbered.open();
        });
        QTRY_VERIFY(api->isLinkUp());
        g_numberedGate = &numbered;
        tradelink::detail::setReplyNumberedHook(holdNumberedOrderReply);

        own.peer().sendRaw(numberedFrames(1, false));
        QTRY_VERIFY2(numbered.holding(), "the reading thread never came to the earlier reply");
        const std::shared_ptr<CTradelinkReplyWait> wait = api->keepReadingForReply(QueryEntrustResponseMsg);
        QVERIFY(wait);
        QCOMPARE(wait->readMark(), g_numberedMark.load());
        api->sendQueryEntrustReq(zero<TSQueryEntrustField>());
        numbered.open();
        QVERIFY(own.waitForMessage(QueryEntrustRequestMsg));
        QTRY_COMPARE(spi.arrivals.count(), 1);
        QVERIFY2(!wait->replyRead(), "the wait took the reply read before it began");

        own.peer().sendRaw(numberedFrames(1, false, 0, 0, 1));
        QTRY_VERIFY(wait->replyRead());
        QTRY_COMPARE(spi.arrivals.count(), 2);
        QVERIFY(spi.arrivals.inOrder(2));
    }

    // 4 KiB order-query replies of 2,000 empty orders each (about a MiB each once parsed) flood the client behind
    // callbacks of a few milliseconds, while a caller waits for a reply: reading goes on up to twice the bound. Five
    // times the wait ends on the caller's thread while the loop thread reads on past the bound: until reading goes
    // on again the queue holds no more than it did then, or the bound, and one reply, however long the loop thread's
    // run of reads. Every reply arrives, in order.
    void aWaitEndingDuringAFloodKeepsTheBound()
    {
        TradeGateway own;
        const std::unique_ptr<CTradelinkImp> api = newClient();
        api->setSystemInfo(fakeMachine());
        constexpr std::size_t kBound = std::size_t(4) << 20;
        api->setCallbackQueueBound(kBound);
        SlowSpi spi;
        spi.arrivals.delayUs = 3000;
        // Reading going on again is told by the line the client logs as it lets its transport read: logged on the
        // thread that drained the queue, before anything more is read and before the next callback starts. A
        // callback that looks whether reading is held back may miss a short run of reads between two holds.
        vextest::QtLogCapture log;
        const QString goesOn = QStringLiteral(".*callback queue drained, reading goes on");
        log.expect(QtInfoMsg, goesOn);
        log.expect(QtInfoMsg, QStringLiteral(".*callback queue full, reading held back"));
        // Shut while the test brings the queue past the bound: then it only grows, and only while reading goes on.
        vextest::Valve callbacks;
        std::atomic<std::size_t> oneReply { 0 }, peak { 0 };
        // From the end of a wait until reading goes on again: the lines told when the wait ended.
        std::atomic<int> watchedFrom { -1 };
        spi.beforeReply = [&] {
            callbacks.wait();
            // Held only grows between two callbacks: the count as one starts is the most since the last one ended.
            const std::size_t now = CTradelinkImp::callbackQueueBytes();
            if (oneReply == 0)
                oneReply = now;
            const int from = watchedFrom;
            if (from >= 0 && log.count(QtInfoMsg, goesOn) == from)
                peak = std::max(peak.load(), now);
        };
        const auto restore = connectAside(*api, spi, own, [&] { callbacks.open(); });
        QTRY_VERIFY(api->isLinkUp());
        constexpr int kOrders = 2000, kFlood = 600, kWaits = 5;
        // One reply alone in the queue first: what one counts.
        own.peer().sendRaw(numberedFrames(1, false, kOrders));
        QTRY_COMPARE(spi.arrivals.count(), 1);
        QVERIFY(oneReply.load() > (std::size_t(256) << 10));
        own.peer().sendRaw(numberedFrames(kFlood, false, kOrders, 0, 1));

        for (int i = 0; i < kWaits; ++i) {
            std::shared_ptr<void> waiting = api->keepReadingForReply();
            QVERIFY(waiting);
            // The wait is to end while the loop thread reads on past the bound. Below it the callbacks are held,
            // so that reading takes the queue past it; once reading stops at twice the bound they drain the queue
            // to where reading goes on, one and a half times the bound: past it either way, whichever thread is
            // the faster.
            QElapsedTimer timer;
            timer.start();
            bool past = false;
            while (!past && timer.elapsed() < vextest::waitBound()) {
                const std::size_t bytes = CTradelinkImp::callbackQueueBytes();
                const bool held = CTradelinkImp::readingHeldBack();
                past = bytes > kBound && !held;
                if (held)
                    callbacks.open();
                else if (bytes <= kBound)
                    callbacks.shut();
                std::this_thread::yield();
            }
            QVERIFY2(past,
                qPrintable(QStringLiteral("wait %1: the queue never went past the bound (%2 of %3 replies called back)")
                               .arg(i)
                               .arg(spi.arrivals.count())
                               .arg(kFlood + 1)));
            waiting.reset();
            const std::size_t limit = std::max(CTradelinkImp::callbackQueueBytes(), kBound) + 2 * oneReply;
            peak = 0;
            watchedFrom = log.count(QtInfoMsg, goesOn);
            callbacks.open();
            QTRY_VERIFY(log.count(QtInfoMsg, goesOn) > watchedFrom);
            watchedFrom = -1;
            QVERIFY2(peak <= limit,
                qPrintable(QStringLiteral("wait %1: %2 bytes held, %3 at most (one reply: %4)")
                               .arg(i)
                               .arg(peak.load())
                               .arg(limit)
                               .arg(oneReply.load())));
        }
        spi.arrivals.delayUs = 0;
        QTRY_COMPARE(spi.arrivals.count(), kFlood + 1);
        QVERIFY(spi.arrivals.inOrder(kFlood + 1));
    }

    // A reply of a few bytes is counted at what it holds, and holds little: a desk's flood of small replies behind
    // slow callbacks takes the queue's bound in replies, not in pages kept for each.
    void aSmallReplyIsCountedAtLittleMoreThanItsMessage_data()
    {
        QTest::addColumn<int>("orders");
        QTest::addColumn<int>("bytes"); // counted at most
        QTest::newRow("an empty order query reply") << 0 << 1536;
    }
    void aSmallReplyIsCountedAtLittleMoreThanItsMessage()
    {
        QFETCH(int, orders);
        QFETCH(int, bytes);
        TradeGateway own;
        const std::unique_ptr<CTradelinkImp> api = newClient();
        api->setSystemInfo(fakeMachine());
        SlowSpi spi;
        spi.arrivals.delayUs = 0;
        // The reply is counted until its callback returns; nothing else is queued meanwhile.
        std::atomic<std::size_t> counted { 0 };
        spi.beforeReply = [&] { counted = CTradelinkImp::callbackQueueBytes(); };
        const auto restore = connectAside(*api, spi, own);
        QTRY_VERIFY(api->isLinkUp());
        own.peer().sendRaw(numberedFrames(1, false, orders));
        QTRY_COMPARE(spi.arrivals.count(), 1);
        QVERIFY2(counted > 0 && counted <= std::size_t(bytes),
            qPrintable(QStringLiteral("counted at %1 bytes").arg(counted.load())));
    }

    // Released while its reading is held back, the client inited again counts unanswered heartbeats as before: the
    // hold it no longer hears does not stay on its heartbeat watch.
    void releasedWhileHeldBackTheClientCountsHeartbeatsAgain()
    {
        TradeGateway own;
        own.setScript(BizHeartbeatMsg, [](const KalMessage &) { return std::optional<KalMessage>(); });
        const std::unique_ptr<CTradelinkImp> api = newClient();
        api->setSystemInfo(fakeMachine());
        api->setCallbackQueueBound(std::size_t(64) << 10);
        api->setHeartbeatMissLimit(3, 0); // sent back to back here
        SlowSpi spi;
        spi.arrivals.delayUs = 0;
        vextest::Gate stuck;
        holdFirstReply(spi, stuck);
        std::thread releasing;
        const auto restore = connectAside(*api, spi, own, [&] {
            stuck.open();
            if (releasing.joinable())
                releasing.join();
        });
        QTRY_VERIFY(api->isLinkUp());
        own.peer().sendRaw(numberedFrames(40, false, 800));
        QTRY_VERIFY(CTradelinkImp::readingHeldBack());
        // The release waits for the callback that holds the queue; by then it has let go of the queue's hold.
        releasing = std::thread([&] { api->release(); });
        QTRY_VERIFY(!CTradelinkImp::readingHeldBack());
        stuck.open();
        releasing.join();

        api->init("127.0.0.1", own.port(), "");
        api->connect(false, false);
        QTRY_VERIFY(api->isLinkUp());
        for (int i = 1; i <= 3; ++i) {
            api->sendBizHeartBeatReq(zero<TSBizHeartbeatField>());
            QVERIFY(own.waitForMessage(BizHeartbeatMsg, i));
        }
        QCOMPARE(api->unansweredHeartbeats(), 3);
    }

    // The gateway resets the connection while the client, its reading held back behind stuck callbacks, has not
    // read the reset yet: a bare client that asks isLinkUp() before each order finds the link up, and the order
    // whose own write meets the reset raises CTradelinkNotSent instead of passing for sent, with the link down
    // right after it. Nothing after it goes out.
    void anOrderThatMeetsAResetIsToldToTheCaller()
    {
        TradeGateway own;
        const std::unique_ptr<CTradelinkImp> api = newClient();
        api->setSystemInfo(fakeMachine());
        api->setCallbackQueueBound(std::size_t(64) << 10);
        SlowSpi spi;
        spi.arrivals.delayUs = 0;
        vextest::Gate stuck;
        holdFirstReply(spi, stuck);
        const auto restore = connectAside(*api, spi, own, [&] { stuck.open(); });
        QTRY_VERIFY(api->isLinkUp());
        own.peer().sendRaw(numberedFrames(40, false, 800));
        QTRY_VERIFY(CTradelinkImp::readingHeldBack());
        const auto order = zero<TSSingleEntrustField>();
        api->sendEntrustReq(order);
        QVERIFY(own.waitForMessage(EntrustRequestMsg, 1));

        own.dropConnections();
        QVERIFY(own.peer().waitForNoOpenConnections());
        bool refused = false; // the macro below evaluates its condition once more after it held
        const auto orderUntilRefused = [&] {
            if (refused || !api->isLinkUp())
                return refused;
            try {
                api->sendEntrustReq(order); // before the kernel had the reset: lost on the way
            } catch (const CTradelinkNotSent &) {
                refused = true;
            }
            return refused;
        };
        QTRY_VERIFY(orderUntilRefused());
        QVERIFY(!api->isLinkUp());
        stuck.open();
        QTRY_VERIFY(spi.drops.load() > 0);
        QCOMPARE(own.receivedCount(EntrustRequestMsg), 1);
    }

    void cipherRoundTripThroughTheInterface()
    {
        QCOMPARE(m_api->getEncryt(QStringLiteral("123456")), QStringLiteral("8Wk4+00z3T3rauBFptErpQ=="));
        QCOMPARE(m_api->getDecryt(QStringLiteral("8Wk4+00z3T3rauBFptErpQ==")), QStringLiteral("123456"));
        QCOMPARE(m_api->getDecryt(QStringLiteral("short")), QString()); // a damaged stored text reads as empty
    }

    // Last: a preset terminal string stays for the life of the client.
    void headerFlagFollowsTheLastInit()
    {
        m_api->initWithTerminalInfo("127.0.0.1", m_gateway->port(), "", "#PRESET", false);
        int before = m_gateway->received().size();
        m_api->sendQueryFundAccRelationReq(zero<TSQueryFundAccRelationField>());
        auto sent = next(before);
        QVERIFY(sent);
        QCOMPARE(int(sent->flags), 0x8002);
        QCOMPARE(sent->envelope.queryfundaccrelationrequest().requestparams().reqaddress(), std::string("#PRESET"));
        m_api->init("127.0.0.1", m_gateway->port(), "");
        before = m_gateway->received().size();
        m_api->sendQueryFundAccRelationReq(zero<TSQueryFundAccRelationField>());
        sent = next(before);
        QVERIFY(sent);
        QCOMPARE(int(sent->flags), 2);
    }
};

QTEST_GUILESS_MAIN(tst_CTradelinkImp)
#include "tst_ctradelinkimp.moc"
