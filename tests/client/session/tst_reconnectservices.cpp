#include "LinkFixture.h"

#include "session/LinkEvents.h"
#include "session/QCReconnectService.h"
#include "session/TCReconnectService.h"

#include <KalDataInit.h>
#include <MessageIdentifiers.h>
#include <TradeProtocol.h>

#include <QtTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

// The trade and quote reconnect runs against the loopback gateways, with polling shortened to milliseconds.
class TestReconnectServices : public QObject
{
    Q_OBJECT

    LinkFixture m_net;

    static TSLoginParamField loginParam()
    {
        TSLoginParamField param {};
        qstrncpy(param.UserName, "trader01", sizeof param.UserName);
        qstrncpy(param.PassWord, "secret1", sizeof param.PassWord);
        param.LoginType = 1;
        return param;
    }

    // The gateway accepts a login and names the user: the session's user, whose rows the message store reads,
    // stays the one logged in.
    static std::optional<vextest::KalMessage> loginAccepted(const vextest::KalMessage &)
    {
        vextest::KalMessage reply;
        reply.set_messagetype(pb::LoginReplyMsg);
        reply.mutable_loginreply()->mutable_userinfo()->set_username("trader01");
        return reply;
    }

    // The gateway's answer to a fund-account login names the account, as the gateway's does.
    static std::optional<vextest::KalMessage> fundLoginAccepted(const vextest::KalMessage &request)
    {
        vextest::KalMessage reply;
        reply.set_messagetype(pb::FundAccLoginResultMsg);
        auto *result = reply.mutable_fundaccloginresult();
        result->set_fundaccount(request.fundaccloginrequest().fundaccount());
        result->set_clientseqid(request.fundaccloginrequest().clientseqid());
        return reply;
    }

    // New rows of the message store once count of them are there.
    static QList<int> newRows(int before, int count)
    {
        if (!QTest::qWaitFor([&] { return LinkFixture::storedTypes().size() >= before + count; }, vextest::waitBound()))
            return LinkFixture::storedTypes().mid(before);
        return LinkFixture::storedTypes().mid(before);
    }

    // Once the post-login worker is idle, a position query of our own goes out behind what it sent; true when that
    // query is in at the gateway, and with it every query the worker sent before.
    bool positionQueryBehindTheWorker(const QString &seqId)
    {
        QMetaObject::invokeMethod(
            KalDataInit::GetInstance(), [] {}, Qt::BlockingQueuedConnection);
        const int from = m_net.trade.received().size();
        TSQueryStockField marker {};
        qstrncpy(marker.requestParams.fundAccount, "100200300401", sizeof marker.requestParams.fundAccount);
        qstrncpy(marker.requestParams.clientSeqId, qPrintable(seqId), sizeof marker.requestParams.clientSeqId);
        VexBizLogic::GetInstance()->sendQueryStockReq(marker);
        const std::string id = seqId.toStdString();
        return QTest::qWaitFor(
            [&] {
                const auto received = m_net.trade.received();
                return std::any_of(received.begin() + from, received.end(), [&id](const vextest::ReceivedMessage &m) {
                    return m.envelope.messagetype() == pb::QueryStockRequestMsg
                        && m.envelope.querystockrequest().requestparams().clientseqid() == id;
                });
            },
            vextest::waitBound());
    }

private slots:
    void initTestCase()
    {
        // Before the sessions exist: the heartbeats below go out back to back, each counting.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_net.dir.path());
        QSettings settings;
        settings.setValue(QStringLiteral("tradelink/heartbeatMinGapMs"), 0);
        settings.setValue(QStringLiteral("quotelink/heartbeatMinGapMs"), 0);
        // Small, so that a flood of a few thousand pushes fills the trade callback queue.
        settings.setValue(QStringLiteral("tradelink/callbackQueueBytes"), 1 << 16);
        settings.sync();
        QVERIFY(m_net.start());
        TSFundAccountField account {};
        qstrncpy(account.FundAccount, "100200300401", sizeof account.FundAccount);
        VexBusinessData::GetInstance()->AddFundAccount(account);
        VexBusinessData::GetInstance()->setFundAccountLoginStatus(QStringLiteral("100200300401"), true, QString());
        TCReconnectService::GetInstance()->setLoginParam(loginParam());
        m_net.trade.setScript(pb::FundAccLoginReqMsg, fundLoginAccepted);
    }
    void cleanupTestCase() { m_net.stop(); }

    void statusSlotReadsTheConnectedKey_data()
    {
        QTest::addColumn<QVariantMap>("data");
        QTest::addColumn<bool>("connected");
        QTest::newRow("connected") << QVariantMap { { KEY_CONNECTED, true } } << true;
        QTest::newRow("disconnected") << QVariantMap { { KEY_CONNECTED, false } } << false;
        QTest::newRow("key absent counts as disconnected") << QVariantMap {} << false;
    }
    void statusSlotReadsTheConnectedKey()
    {
        QFETCH(QVariantMap, data);
        QFETCH(bool, connected);
        TCReconnectService::GetInstance()->onTCConnectStatusUpdated(data);
        QCOMPARE(TCReconnectService::GetInstance()->isConnected(), connected);
        QCReconnectService::GetInstance()->onQCConnectStatusUpdated(data);
        QCOMPARE(QCReconnectService::GetInstance()->isConnected(), connected);
        // Asking an established link to connect again changes nothing.
        QVERIFY(VexBizLogic::GetInstance()->GetConnectStatus());
        QVERIFY(VexQuoteLogic::GetInstance()->GetConnectStatus());
    }

    void linkUpStoresNothing()
    {
        const int before = LinkFixture::storedTypes().size();
        QSignalSpy failed(TCReconnectService::GetInstance(), &TCReconnectService::sigTradeGateReconnectedFailed);
        QSignalSpy again(TCReconnectService::GetInstance(), &TCReconnectService::sigTradeGateLoggedInAgain);
        const int logins = m_net.trade.receivedCount(pb::LoginMsg);
        TCReconnectService::GetInstance()->reconnectTradeGate();
        QCReconnectService::GetInstance()->reconnectQuoteGate();
        QCOMPARE(failed.count(), 0);
        QCOMPARE(again.count(), 0);
        QCOMPARE(m_net.trade.receivedCount(pb::LoginMsg), logins);
        // A marker row written after the runs is the first new row.
        MsgDBSaveStru marker {};
        qstrncpy(marker.username, "trader01", sizeof marker.username);
        marker.type = 99;
        marker.time = QDateTime::currentSecsSinceEpoch();
        SqliteInterface::GetInstance()->saveMsgData(marker);
        QCOMPARE(newRows(before, 1), QList<int> { 99 });
    }

    // The trade link comes back by itself; the session is logged in again, user and fund accounts.
    void tradeLinkBackLogsInAgain()
    {
        TCReconnectService *service = TCReconnectService::GetInstance();
        service->setPolling(20, 500, 3);
        QSignalSpy failed(service, &TCReconnectService::sigTradeGateReconnectedFailed);
        QSignalSpy again(service, &TCReconnectService::sigTradeGateLoggedInAgain);
        const int before = LinkFixture::storedTypes().size();
        const int logins = m_net.trade.receivedCount(pb::LoginMsg);
        const int fundLogins = m_net.trade.receivedCount(pb::FundAccLoginReqMsg);
        const int balances = m_net.trade.receivedCount(pb::QueryBalanceRequestMsg);
        m_net.trade.setScript(pb::LoginMsg, loginAccepted);
        m_net.trade.dropConnections();
        QTRY_VERIFY(!VexBizLogic::GetInstance()->GetConnectStatus());
        // The disconnected notice from the bus asks the trade client to connect again.
        service->onTCConnectStatusUpdated(QVariantMap { { KEY_CONNECTED, false } });

        service->reconnectTradeGate();
        QCOMPARE(failed.count(), 0);
        QCOMPARE(again.count(), 1);
        QCOMPARE(newRows(before, 2), (QList<int> { 3, 7 }));
        const auto login = m_net.trade.waitForMessage(pb::LoginMsg, logins + 1);
        QVERIFY(login.has_value());
        // The wire carries the password enciphered by the gateway client.
        QCOMPARE(
            VexBizLogic::GetInstance()->getDecryt(QString::fromStdString(login->envelope.loginrequest().password())),
            QStringLiteral("secret1"));
        QCOMPARE(m_net.trade.receivedCount(pb::FundAccLoginReqMsg), fundLogins + 1);
        // The account's figures are asked for again at once, not at the next lost-message check.
        QTRY_VERIFY(m_net.trade.receivedCount(pb::QueryBalanceRequestMsg) >= balances + 2);
    }

    // Each re-login reads the account's day once, also when the day was read before the drop: the fund-account
    // login's answer starts the read, nothing else does.
    void eachReloginReadsTheDayOnce()
    {
        TCReconnectService *service = TCReconnectService::GetInstance();
        service->setPolling(20, 500, 3);
        VexBizLogic *session = VexBizLogic::GetInstance();
        m_net.trade.setScript(pb::LoginMsg, loginAccepted);
        // An earlier login's read may still be on its way (the test before waits for its balance queries, which go
        // out ahead of the position query): it is in before the counts are taken, or its position query passes for
        // the re-login's.
        QVERIFY(positionQueryBehindTheWorker(QStringLiteral("settled")));
        for (int round = 1; round <= 2; ++round) {
            const int positions = m_net.trade.receivedCount(pb::QueryStockRequestMsg);
            const int balances = m_net.trade.receivedCount(pb::QueryBalanceRequestMsg);
            QSignalSpy again(service, &TCReconnectService::sigTradeGateLoggedInAgain);
            m_net.trade.dropConnections();
            QTRY_VERIFY(!session->GetConnectStatus());
            service->onTCConnectStatusUpdated(QVariantMap { { KEY_CONNECTED, false } });
            service->reconnectTradeGate();
            QCOMPARE(again.count(), 1);

            // Once the read has begun and the worker is idle again, a query of our own goes out behind it: when it
            // is in, every query of the re-login is.
            QVERIFY(m_net.trade.waitForMessage(pb::QueryStockRequestMsg, positions + 1));
            QVERIFY2(positionQueryBehindTheWorker(QStringLiteral("marker")),
                qPrintable(QStringLiteral("round %1").arg(round)));
            const auto last = m_net.trade.waitForMessage(pb::QueryStockRequestMsg, positions + 2, 0);
            QVERIFY(last);
            QCOMPARE(QString::fromStdString(last->envelope.querystockrequest().requestparams().clientseqid()),
                QStringLiteral("marker"));
            QCOMPARE(m_net.trade.receivedCount(pb::QueryStockRequestMsg), positions + 2);
            QCOMPARE(m_net.trade.receivedCount(pb::QueryBalanceRequestMsg), balances + 2); // both counter systems
        }
    }

    // Connected, but the gateway no longer answers heartbeats: after three missed in a row the next heartbeat of
    // the heartbeat thread takes the link down, and the lost-link road logs the session in again.
    void deafTradeGatewayIsDroppedAndLoggedInAgain()
    {
        TCReconnectService *service = TCReconnectService::GetInstance();
        service->setPolling(20, 500, 3);
        QSignalSpy again(service, &TCReconnectService::sigTradeGateLoggedInAgain);
        m_net.trade.setScript(pb::LoginMsg, loginAccepted);
        const int before = LinkFixture::storedTypes().size();
        const int logins = m_net.trade.receivedCount(pb::LoginMsg);
        const int beats = m_net.trade.receivedCount(pb::BizHeartbeatMsg);
        m_net.trade.setScript(
            pb::BizHeartbeatMsg, [](const vextest::KalMessage &) { return std::optional<vextest::KalMessage>(); });
        for (int i = 1; i <= 3; ++i) {
            LinkEvents::sendTradeHeartbeat(false);
            QVERIFY(m_net.trade.waitForMessage(pb::BizHeartbeatMsg, beats + i));
        }
        QVERIFY(VexBizLogic::GetInstance()->GetConnectStatus()); // TCP alone says nothing is wrong
        LinkEvents::sendTradeHeartbeat(false);
        QTRY_VERIFY(!VexBizLogic::GetInstance()->GetConnectStatus());
        QCOMPARE(m_net.trade.receivedCount(pb::BizHeartbeatMsg), beats + 3);

        m_net.trade.setScript(pb::BizHeartbeatMsg, nullptr); // the gateway answers again
        service->onTCConnectStatusUpdated(QVariantMap { { KEY_CONNECTED, false } });
        service->reconnectTradeGate();
        QCOMPARE(again.count(), 1);
        QVERIFY(m_net.trade.waitForMessage(pb::LoginMsg, logins + 1));
        LinkEvents::sendTradeHeartbeat(false);
        QVERIFY(m_net.trade.waitForMessage(pb::BizHeartbeatMsg, beats + 4));
        QVERIFY(VexBizLogic::GetInstance()->GetConnectStatus());
        // The store writes on its own thread: the drop and the return are stored before the next test counts.
        QCOMPARE(newRows(before, 2), (QList<int> { 3, 7 }));
    }

    // The gateway goes away again right after the client reconnects, under the login or under the fund-account
    // check: the run does not wait out the requests' bound on the dead connection but logs in on the next one.
    void dropDuringTheLoginLogsInOnTheNextConnection_data()
    {
        QTest::addColumn<int>("droppedUnder");
        QTest::newRow("drop under the login") << int(pb::LoginMsg);
        QTest::newRow("drop under the fund-account check") << int(pb::FundAccLoginReqMsg);
    }
    void dropDuringTheLoginLogsInOnTheNextConnection()
    {
        QFETCH(int, droppedUnder);
        TCReconnectService *service = TCReconnectService::GetInstance();
        service->setPolling(20, 500, 3);
        VexBizLogic *session = VexBizLogic::GetInstance();
        // Longer than the tests' bound: a run that waited out a request's bound on the dead connection would not end
        // within the bound of a wait for an event; one whose waits the drops end does, however loaded the machine.
        constexpr int boundMs = 600000;
        static_assert(vextest::waitBound() < boundMs, "the requests' bound must outlast the tests' bound");
        session->SetTimeoutMilliseconds(boundMs);
        QSignalSpy failed(service, &TCReconnectService::sigTradeGateReconnectedFailed);
        QSignalSpy again(service, &TCReconnectService::sigTradeGateLoggedInAgain);
        const int before = LinkFixture::storedTypes().size();
        const int logins = m_net.trade.receivedCount(pb::LoginMsg);
        const int fundLogins = m_net.trade.receivedCount(pb::FundAccLoginReqMsg);
        const auto loginReply = [](const vextest::KalMessage &) {
            vextest::KalMessage reply;
            reply.set_messagetype(pb::LoginReplyMsg);
            reply.mutable_loginreply()->mutable_userinfo()->set_username("trader01");
            return std::optional<vextest::KalMessage>(reply);
        };
        m_net.trade.setScript(pb::LoginMsg, loginReply);
        auto drops = std::make_shared<std::atomic<int>>(0);
        vextest::TradeGateway &gateway = m_net.trade;
        m_net.trade.setScript(droppedUnder, [&gateway, drops, droppedUnder, loginReply](const vextest::KalMessage &r) {
            if (drops->fetch_add(1) == 0) {
                gateway.dropConnections(); // gone before it answers
                return std::optional<vextest::KalMessage>();
            }
            return droppedUnder == pb::LoginMsg ? loginReply(r) : fundLoginAccepted(r);
        });
        m_net.trade.dropConnections();
        QTRY_VERIFY(!session->GetConnectStatus());
        service->onTCConnectStatusUpdated(QVariantMap { { KEY_CONNECTED, false } });

        QElapsedTimer run;
        run.start();
        service->reconnectTradeGate();
        const qint64 took = run.elapsed();
        session->SetTimeoutMilliseconds(vextest::waitBound());
        m_net.trade.setScript(droppedUnder, droppedUnder == pb::LoginMsg ? nullptr : fundLoginAccepted);
        QCOMPARE(drops->load(), 2);
        QVERIFY2(took < vextest::waitBound(), qPrintable(QStringLiteral("the run took %1 ms").arg(took)));
        QCOMPARE(failed.count(), 0);
        QCOMPARE(again.count(), 1);
        QVERIFY(session->GetConnectStatus());
        QVERIFY(!session->needsLogin());
        QCOMPARE(m_net.trade.receivedCount(pb::LoginMsg), logins + 2);
        QCOMPARE(
            m_net.trade.receivedCount(pb::FundAccLoginReqMsg), fundLogins + (droppedUnder == pb::LoginMsg ? 1 : 2));
        QCOMPARE(newRows(before, 4), (QList<int> { 3, 7, 3, 7 }));
    }

    // The gateway answers the login after twenty thousand order pushes, many times the callback queue's bound once
    // parsed: reading the link is held back meanwhile, yet the login waiting for its reply keeps it going, and the
    // session is logged in again, its reply taken after every push before it.
    void reloginBehindAFloodGetsItsReply()
    {
        TCReconnectService *service = TCReconnectService::GetInstance();
        service->setPolling(20, 500, 3);
        VexBizLogic *session = VexBizLogic::GetInstance();
        session->SetTimeoutMilliseconds(vextest::waitBound());
        QSignalSpy failed(service, &TCReconnectService::sigTradeGateReconnectedFailed);
        QSignalSpy again(service, &TCReconnectService::sigTradeGateLoggedInAgain);
        QByteArray flood;
        for (int i = 0; i < 20000; ++i) {
            vextest::KalMessage push;
            push.set_messagetype(pb::TrellonTransactionPushMsg);
            push.mutable_trellontransactionpush()->set_messagetype(pb::Entrust);
            pb::EntrustEntity *order = push.mutable_trellontransactionpush()->mutable_entrustentity();
            order->set_custid("100200300401");
            order->set_entrustno(std::to_string(900000 + i));
            flood += vexgateway::tradeFrame(push);
        }
        vextest::TradeGateway &gateway = m_net.trade;
        m_net.trade.setScript(pb::LoginMsg, [&gateway, flood](const vextest::KalMessage &) {
            gateway.peer().sendRaw(flood);
            vextest::KalMessage reply;
            reply.set_messagetype(pb::LoginReplyMsg);
            reply.mutable_loginreply()->mutable_userinfo()->set_username("trader01");
            return std::optional<vextest::KalMessage>(reply);
        });
        // The callback thread is held at the first push until reading has been held back: however fast it would
        // take the pushes, the queue passes its bound. The push's log line is where the handling passes through.
        QVERIFY2(QLoggingCategory("vex.base").isDebugEnabled(), "the gate below needs the session's push lines");
        struct Gate
        {
            std::mutex mutex;
            std::condition_variable changed;
            int heldBack = 0;
            bool open = false;
        };
        // Static: the callback thread may still be on its way out of the handler when the test has ended.
        static Gate gate;
        {
            std::lock_guard<std::mutex> lock(gate.mutex);
            gate.heldBack = 0;
            gate.open = false;
        }
        static QtMessageHandler previous = nullptr;
        previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &text) {
            if (text.contains(QLatin1String("callback queue full, reading held back"))) {
                std::lock_guard<std::mutex> lock(gate.mutex);
                ++gate.heldBack;
                gate.changed.notify_all();
            } else if (text.startsWith(QLatin1String("entrust push."))) {
                // Bounded, so that a client that never holds back fails the check below rather than hanging.
                std::unique_lock<std::mutex> lock(gate.mutex);
                gate.changed.wait_for(lock, std::chrono::milliseconds(vextest::waitBound()),
                    [] { return gate.open || gate.heldBack > 0; });
            }
            previous(type, context, text);
        });
        const auto restore = qScopeGuard([] {
            {
                std::lock_guard<std::mutex> lock(gate.mutex);
                gate.open = true;
                gate.changed.notify_all();
            }
            qInstallMessageHandler(previous);
        });
        m_net.trade.dropConnections();
        QTRY_VERIFY(!session->GetConnectStatus());
        service->onTCConnectStatusUpdated(QVariantMap { { KEY_CONNECTED, false } });

        service->reconnectTradeGate();
        m_net.trade.setScript(pb::LoginMsg, nullptr);
        {
            std::lock_guard<std::mutex> lock(gate.mutex);
            QVERIFY(gate.heldBack > 0);
        }
        QCOMPARE(failed.count(), 0);
        QCOMPARE(again.count(), 1);
        QVERIFY(session->GetConnectStatus());
        QVERIFY(!session->needsLogin());
        // The pushes ahead of the reply were all taken, the last of them too.
        TSEntrustEntityField last {};
        QVERIFY(VexBusinessData::GetInstance()->GetKalOrderByOrderID(QStringLiteral("100200300401"),
                    QStringLiteral("100200300401"), QString::number(900000 + 19999), last)
            > 0);
    }

    void tradeLoginRefusedAfterReconnectGivesUp()
    {
        TCReconnectService *service = TCReconnectService::GetInstance();
        service->setPolling(20, 500, 3);
        QSignalSpy failed(service, &TCReconnectService::sigTradeGateReconnectedFailed);
        QSignalSpy again(service, &TCReconnectService::sigTradeGateLoggedInAgain);
        const int before = LinkFixture::storedTypes().size();
        m_net.trade.setScript(pb::LoginMsg, [](const vextest::KalMessage &) {
            vextest::KalMessage reply;
            reply.set_messagetype(pb::LoginReplyMsg);
            reply.mutable_loginreply()->set_retcode(1005);
            reply.mutable_loginreply()->set_reterrorinfo("密码错误");
            return std::optional<vextest::KalMessage>(reply);
        });
        m_net.trade.dropConnections();
        QTRY_VERIFY(!VexBizLogic::GetInstance()->GetConnectStatus());
        // The disconnected notice from the bus asks the trade client to connect again.
        service->onTCConnectStatusUpdated(QVariantMap { { KEY_CONNECTED, false } });

        service->reconnectTradeGate();
        QCOMPARE(failed.count(), 1);
        QCOMPARE(again.count(), 0);
        QCOMPARE(newRows(before, 3), (QList<int> { 3, 7, 5 }));
        m_net.trade.setScript(pb::LoginMsg, nullptr);
    }

    void tradeLinkNeverBack()
    {
        TCReconnectService *service = TCReconnectService::GetInstance();
        service->setPolling(5, 4, 3);
        QSignalSpy failed(service, &TCReconnectService::sigTradeGateReconnectedFailed);
        const int before = LinkFixture::storedTypes().size();
        m_net.trade.refuseConnections(true);
        m_net.trade.dropConnections();
        QTRY_VERIFY(!VexBizLogic::GetInstance()->GetConnectStatus());
        // The disconnected notice from the bus asks the trade client to connect again.
        service->onTCConnectStatusUpdated(QVariantMap { { KEY_CONNECTED, false } });

        service->reconnectTradeGate();
        QCOMPARE(failed.count(), 1);
        QCOMPARE(newRows(before, 5), (QList<int> { 3, 3, 3, 3, 5 }));
        m_net.trade.refuseConnections(false);
        service->onTCConnectStatusUpdated(QVariantMap { { KEY_CONNECTED, false } });
        QTRY_VERIFY(VexBizLogic::GetInstance()->GetConnectStatus());
    }

    // The quote client logs in again by itself; the run only waits for the link.
    void quoteLinkBack()
    {
        QCReconnectService *service = QCReconnectService::GetInstance();
        service->setPolling(20, 500, 3);
        QSignalSpy failed(service, &QCReconnectService::sigQuoteGateReconnectedFailed);
        const int before = LinkFixture::storedTypes().size();
        m_net.quote->dropConnections();
        QTRY_VERIFY(!VexQuoteLogic::GetInstance()->GetConnectStatus());
        // The disconnected notice from the bus asks the quote client to connect again.
        service->onQCConnectStatusUpdated(QVariantMap { { KEY_CONNECTED, false } });

        service->reconnectQuoteGate();
        QCOMPARE(failed.count(), 0);
        QCOMPARE(newRows(before, 2), (QList<int> { 4, 8 }));
    }

    void deafQuoteGatewayIsDroppedAndComesBack()
    {
        QCReconnectService *service = QCReconnectService::GetInstance();
        service->setPolling(20, 500, 3);
        QSignalSpy failed(service, &QCReconnectService::sigQuoteGateReconnectedFailed);
        const int before = LinkFixture::storedTypes().size();
        const int beats = m_net.quote->receivedCount(208);
        m_net.quote->setScript(208, [](const vextest::MDMessage &) { return std::optional<vextest::MDMessage>(); });
        for (int i = 1; i <= 3; ++i) {
            LinkEvents::sendQuoteHeartbeat();
            QVERIFY(m_net.quote->waitForMessage(208, beats + i));
        }
        QVERIFY(VexQuoteLogic::GetInstance()->GetConnectStatus());
        LinkEvents::sendQuoteHeartbeat();
        QTRY_VERIFY(!VexQuoteLogic::GetInstance()->GetConnectStatus());

        m_net.quote->setScript(
            208, [](const vextest::MDMessage &request) { return vextest::QuoteGateway::defaultReply(request); });
        service->onQCConnectStatusUpdated(QVariantMap { { KEY_CONNECTED, false } });
        service->reconnectQuoteGate();
        QCOMPARE(failed.count(), 0);
        QVERIFY(VexQuoteLogic::GetInstance()->GetConnectStatus());
        QCOMPARE(newRows(before, 2), (QList<int> { 4, 8 }));
    }

    void quoteLinkNeverBack()
    {
        QCReconnectService *service = QCReconnectService::GetInstance();
        service->setPolling(5, 4, 3);
        QSignalSpy failed(service, &QCReconnectService::sigQuoteGateReconnectedFailed);
        const int before = LinkFixture::storedTypes().size();
        m_net.quote.reset(); // the gateway is gone for good
        QTRY_VERIFY(!VexQuoteLogic::GetInstance()->GetConnectStatus());

        service->reconnectQuoteGate();
        QCOMPARE(failed.count(), 1);
        QCOMPARE(newRows(before, 5), (QList<int> { 4, 4, 4, 4, 6 }));
    }
};

QTEST_GUILESS_MAIN(TestReconnectServices)
#include "tst_reconnectservices.moc"
