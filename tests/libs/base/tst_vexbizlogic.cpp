/*
 * The tests drive the process-wide trade session, first unconnected and then against a local
 * gateway that records what arrives. Qt runs the slots in the order they are declared, and that
 * order matters: the first and third slots need a session that is not connected, while
 * forwarders() connects it for the rest of the run. The forwarder rows send a request, then a
 * heartbeat, and look at the messages the gateway received in between.
 */
#include "SessionFixture.h"

#include <QtTest>

#include <cstring>

// Lifecycle and small services of the trade session.
class TestVexBizLogic : public QObject
{
    Q_OBJECT

private slots:
    // Also expects the session to be unconnected, so it has to run before forwarders() starts the
    // gateway.
    void instanceIsProcessWide()
    {
        QVERIFY(VexBizLogic::GetInstance() != nullptr);
        QCOMPARE(VexBizLogic::GetInstance(), VexBizLogic::GetInstance());
        QVERIFY(!VexBizLogic::GetInstance()->GetConnectStatus());
    }

    // The same parameters are stored twice, as user and as login parameters. The user copy must
    // keep the password; the login copy must come back without it but with the name intact.
    void loginParamLosesItsPassword()
    {
        TSLoginParamField param {};
        std::strcpy(param.UserName, "trader01");
        std::strcpy(param.PassWord, "secret");
        VexBizLogic *session = VexBizLogic::GetInstance();
        session->setUserParam(param);
        session->setLoginParam(param);

        TSLoginParamField user {};
        TSLoginParamField login {};
        session->getUserParam(user);
        session->getLoginParam(login);
        QCOMPARE(QByteArray(user.PassWord), QByteArray("secret"));
        QCOMPARE(QByteArray(login.UserName), QByteArray("trader01"));
        const TSLoginParamField zero {};
        // Compares the whole field, not just its first byte, so a password hidden behind an early
        // terminator would be found.
        QVERIFY(std::memcmp(login.PassWord, zero.PassWord, sizeof zero.PassWord) == 0);
    }

    void requestBeforeInitFails()
    {
        TSQueryFundAssetsField request {};
        // Called directly, the request throws. Through guarded() the same exception is caught, its
        // text goes to the failure reporter and the call returns false.
        QVERIFY_EXCEPTION_THROWN(VexBizLogic::GetInstance()->sendFundAssetsQryReq(request), std::domain_error);
        // The failure reaches the caller and whoever reports it; it does not end the client.
        QString reported;
        VexBizLogic::GetInstance()->setFailureReporter([&](const QString &, const QString &what) { reported = what; });
        QVERIFY(!VexBizLogic::GetInstance()->guarded(
            "test", [&] { VexBizLogic::GetInstance()->sendFundAssetsQryReq(request); }));
        QCOMPARE(reported, QStringLiteral("netHandle is nullptr"));
        // The reporter captures a local string by reference, so it is taken out again before that
        // string goes out of scope.
        VexBizLogic::GetInstance()->setFailureReporter(nullptr);
    }

    // What the forwarders do before the hand-over: complete the account kind, drop new-issue requests of
    // counters that take none, choose the wire type of a portfolio operation.
    void forwarders_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<int>("wireType");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<QString>("assetProp");
        // The request names an account but no kind. The session fills in "7" from the account
        // stored in forwarders(), whereas the credit query in the next row leaves the field empty.
        QTest::newRow("balance query of a credit account gets its kind") << "balance" << 3015 << true << "7";
        QTest::newRow("credit balance query is left as it is") << "creditbalance" << 3017 << true << "";
        QTest::newRow("new-issue query of counter type 2 is dropped") << "ipo2" << 2519 << false << "";
        QTest::newRow("new-issue query of counter type 5 goes out") << "ipo5" << 2519 << true << "";
        QTest::newRow("portfolio delete") << "pfdelete" << 3206 << true << "";
        QTest::newRow("portfolio instance query") << "pfinstance" << 3224 << true << "";
    }

    void forwarders()
    {
        QFETCH(QString, request);
        QFETCH(int, wireType);
        QFETCH(bool, sent);
        QFETCH(QString, assetProp);
        VexBizLogic *session = VexBizLogic::GetInstance();
        // The first row fills the store and connects; later rows find the session connected and
        // reuse both. The accounts are added before the start, and they have to be there before
        // the rows that depend on their kind or counter type.
        if (!session->GetConnectStatus()) {
            VexBusinessData *store = VexBusinessData::GetInstance();
            store->AddFundAccount(fundAccount("988000000009", "7"));
            store->AddFundAccount(fundAccount("200000000002", "0"));
            store->AddFundAccount(fundAccount("200000000005", "0"));
            store->setFundAccountInfo("200000000002", "0", static_cast<TSCounterTypeEnum>(2));
            store->setFundAccountInfo("200000000005", "0", static_cast<TSCounterTypeEnum>(5));
            QVERIFY(m_net.start(session));
        }
        // The gateway's counts run on across rows, so each row measures its own increase.
        const int before = m_net.gateway.receivedCount(wireType);
        if (request == QLatin1String("balance") || request == QLatin1String("creditbalance")) {
            TSQueryBalanceField query {};
            setText(query.requestParams.fundAccount, "988000000009");
            if (request == QLatin1String("balance"))
                session->sendBalanceQryReq(query);
            else
                session->sendQueryCreditBalanceReq(query);
        } else if (request.startsWith(QLatin1String("ipo"))) {
            TSQueryNewSharesInfoField query {};
            setText(
                query.requestParams.fundAccount, request == QLatin1String("ipo2") ? "200000000002" : "200000000005");
            session->sendNewSharesInfoReq(query);
        } else if (request == QLatin1String("pfdelete")) {
            // The operation value picks the message number: 2 goes out here as 3206, and 3 in the
            // instance call below as 3224.
            session->sendPortfolioInfoManagerReq(TSPortfolioInfoParamField {}, static_cast<TSProtfolioOperaterEnum>(2));
        } else {
            session->sendPortfolioInstanceManagerReq(
                TSPortfolioInstanceParamField {}, static_cast<TSProtfolioOperaterEnum>(3));
        }
        // A heartbeat sent afterwards arrives after anything the request produced.
        const int beats = m_net.gateway.receivedCount(101);
        // This makes the negative case testable without a fixed wait: once the heartbeat is in, a
        // dropped new-issue query would already have been counted if it had been sent.
        session->sendBizHeartBeatReq(TSBizHeartbeatField {});
        QVERIFY(m_net.gateway.waitForMessage(101, beats + 1));
        QCOMPARE(m_net.gateway.receivedCount(wireType), before + (sent ? 1 : 0));
        // There is nothing to inspect when the request was dropped, and the two portfolio
        // messages, numbered above 3100, are checked by their arrival alone.
        if (!sent || wireType > 3100)
            return;
        const vextest::KalMessage message = m_net.gateway.waitForMessage(wireType, before + 1)->envelope;
        const pb::CommonRequestParams &common = wireType == 3015 ? message.querybalancerequest().requestparams()
            : wireType == 3017                                   ? message.querycreditbalance().requestparams()
                                                                 : message.newsharesinfoquery().requestparams();
        QCOMPARE(QString::fromStdString(common.assetprop()), assetProp);
    }

    // Stops the session while the gateway member still exists, since the members go only when the
    // test object is destroyed.
    void cleanupTestCase() { VexBizLogic::GetInstance()->shutdown(); }

private:
    GatewaySession m_net;
};

QTEST_GUILESS_MAIN(TestVexBizLogic)
#include "tst_vexbizlogic.moc"
