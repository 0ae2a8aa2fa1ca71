#include "login/UserLoginService.h"

#include "login/LoginInputRules.h"

#include <SqliteInterface.h>
#include <TradeGateway.h>
#include <VexBizLogic.h>
#include <VexBusinessData.h>
#include <VexComUtils.h>

#include <QScopeGuard>
#include <QtTest>

#include <optional>

namespace pb = com::halvanesec::trellon::plenwise::model;
using vextest::KalMessage;

namespace {

const QStringList kAccounts { "100200300401", "100200300402", "100200300403" };

KalMessage loginReply(int retCode, int roleType, int accounts)
{
    KalMessage reply;
    reply.set_messagetype(pb::LoginReplyMsg);
    pb::LoginReply *body = reply.mutable_loginreply();
    body->set_retcode(retCode);
    body->set_reterrorinfo(retCode == 0 ? "" : "密码错误");
    body->mutable_userinfo()->set_username("trader01");
    body->mutable_userinfo()->set_roletype(roleType);
    for (int i = 0; i < accounts; ++i) {
        pb::FundAccountInfo *account = body->add_fundaccounts();
        account->set_fundaccount(kAccounts.at(i).toStdString());
        account->set_assetprop("0");
    }
    return reply;
}

} // namespace

// The trade half of the login against the loopback trade gateway, the service on its own thread.
class TestUserLoginService : public QObject
{
    Q_OBJECT

    vextest::TradeGateway m_gateway { vextest::TradeGateway::Options { true, true } };
    QTemporaryDir m_dir;
    QThread m_thread;
    UserLoginService *m_service = nullptr;

    // What the service emitted, in order, recorded on its own thread.
    QMutex m_mutex;
    QStringList m_events;
    int m_securities = -1;

    QStringList events()
    {
        QMutexLocker lock(&m_mutex);
        return m_events;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        qputenv("SSL_CERT_FILE", m_gateway.caFile().toLocal8Bit());
        SqliteInterface::GetInstance()->setDatabasePath(m_dir.filePath("HalvaneKal.db"));

        m_service = new UserLoginService;
        QSignalSpy link(m_service, &UserLoginService::sigUnderlyingLinkConnectSucceed);
        // Nothing set up yet: the link never comes up and the wait gives up at its bound.
        m_service->setLinkWait(5, 60);
        m_service->on_UnderLinkConnectStatus();
        QTRY_COMPARE(link.count(), 1);
        QCOMPARE(link.at(0).at(0).toBool(), false);

        // As the window does: set up and connect on this thread, then hand the service to its worker.
        m_service->initLogin(QStringLiteral("127.0.0.1"), QString::number(m_gateway.port()), QString());
        m_service->connect();
        // The gateway answers: the requests and the link wait take the tests' bound, the silent row sets its own.
        VexBizLogic::GetInstance()->SetTimeoutMilliseconds(vextest::waitBound());
        m_service->setLinkWait(5, vextest::waitBound());
        m_service->setLinkStatusInterval(20);
        QSignalSpy status(m_service, &UserLoginService::sigConnectLinkStatus);
        m_service->moveToThread(&m_thread);
        QObject::connect(&m_thread, &QThread::finished, m_service, &QObject::deleteLater);
        m_thread.start();

        QMetaObject::invokeMethod(m_service, "on_UnderLinkConnectStatus", Qt::QueuedConnection);
        QTRY_COMPARE(link.count(), 2);
        QCOMPARE(link.at(1).at(0).toBool(), true);
        QTRY_VERIFY(!status.isEmpty() && status.last().at(0).toBool());

        QObject::connect(
            m_service, &UserLoginService::sigReplyLogin, this,
            [this](bool ok, int module, const QString &text, const QStringList &) {
                QMutexLocker lock(&m_mutex);
                m_events << QStringLiteral("reply %1 %2 %3").arg(ok).arg(module).arg(text);
            },
            Qt::DirectConnection);
        QObject::connect(
            m_service, &UserLoginService::sigReadSecurityInfo, this,
            [this] {
                QMutexLocker lock(&m_mutex);
                m_events << QStringLiteral("read cache");
            },
            Qt::DirectConnection);
        QObject::connect(
            m_service, &UserLoginService::sigCachingSecurityInfo, this,
            [this](TSQueryMdcSecurityInfoReplyField info) {
                QMutexLocker lock(&m_mutex);
                m_events << QStringLiteral("cache list");
                m_securities = info.count;
                VexBizLogic::releaseLists(info); // the receiver owns the list
            },
            Qt::DirectConnection);
    }

    void cleanupTestCase()
    {
        m_thread.quit();
        m_thread.wait();
        VexBizLogic::GetInstance()->shutdown();
    }

    void login_data()
    {
        QTest::addColumn<int>("loginType");
        QTest::addColumn<int>("retCode"); // -1: the gateway stays silent
        QTest::addColumn<int>("roleType");
        QTest::addColumn<int>("accounts");
        QTest::addColumn<int>("securityRetCode");
        QTest::addColumn<bool>("cacheCurrent");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("fundAccRequests");
        QTest::addColumn<int>("securityRequests");
        QTest::addColumn<int>("logouts");

        QTest::newRow("wrong password") << 1 << 1005 << 0 << 1 << 0 << false
                                        << QStringList { "reply 0 1 登录失败:1005 密码错误" } << 0 << 0 << 0;
        QTest::newRow("no login reply in time")
            << 1 << -1 << 0 << 1 << 0 << false << QStringList { "reply 0 1 登录失败:2 超时，未获取到登录响应！" } << 0
            << 0 << 0;
        QTest::newRow("fund-account login without fund accounts")
            << 2 << 0 << 0 << 0 << 0 << false << QStringList { "reply 0 2 登录失败:未获取到资金账号信息" } << 0 << 0
            << 0;
        QTest::newRow("broker administrator refused and logged out")
            << 1 << 0 << 2 << 1 << 0 << false << QStringList { "reply 0 1 登录角色不能是券商管理员" } << 0 << 0 << 1;
        QTest::newRow("administrator role allowed for a fund-account login")
            << 2 << 0 << 1 << 1 << 0 << false << QStringList { "cache list", "reply 1 2 登录成功！" } << 1 << 1 << 0;
        QTest::newRow("security list refused fails the login")
            << 1 << 0 << 0 << 1 << 7 << false
            << QStringList { "reply 0 1 查询证券信息出错。错误代码：7；错误信息：无权限。" } << 1 << 1 << 0;
        QTest::newRow("cache current: read before success, no query")
            << 1 << 0 << 0 << 2 << 0 << true << QStringList { "read cache", "reply 1 1 登录成功！" } << 2 << 0 << 0;
        QTest::newRow("three accounts, the second failing, still succeeds")
            << 1 << 0 << 0 << 3 << 0 << false << QStringList { "cache list", "reply 1 1 登录成功！" } << 3 << 1 << 0;
    }

    void login()
    {
        QFETCH(int, loginType);
        QFETCH(int, retCode);
        QFETCH(int, roleType);
        QFETCH(int, accounts);
        QFETCH(int, securityRetCode);
        QFETCH(bool, cacheCurrent);
        QFETCH(QStringList, expected);
        QFETCH(int, fundAccRequests);
        QFETCH(int, securityRequests);
        QFETCH(int, logouts);

        VexBusinessData::GetInstance()->ClearAll();
        {
            QMutexLocker lock(&m_mutex);
            m_events.clear();
            m_securities = -1;
        }
        m_gateway.setScript(pb::LoginMsg, [=](const KalMessage &) -> std::optional<KalMessage> {
            if (retCode < 0)
                return std::nullopt;
            return loginReply(retCode, roleType, accounts);
        });
        m_gateway.setScript(pb::FundAccLoginReqMsg, [](const KalMessage &request) {
            KalMessage reply;
            reply.set_messagetype(pb::FundAccLoginResultMsg);
            pb::FundAccLoginResult *body = reply.mutable_fundaccloginresult();
            const bool fails = request.fundaccloginrequest().fundaccount() == "100200300402";
            body->set_retcode(fails ? 31 : 0);
            body->set_reterrorinfo(fails ? "资金账户已冻结" : "");
            body->set_fundaccount(request.fundaccloginrequest().fundaccount());
            body->set_clientseqid(request.fundaccloginrequest().clientseqid());
            return std::optional<KalMessage>(reply);
        });
        m_gateway.setScript(pb::MdcSecurityInfoQueryMsg, [=](const KalMessage &) {
            KalMessage reply;
            reply.set_messagetype(pb::MdcSecurityInfoReplyMsg);
            pb::MdcSecurityInfoReply *body = reply.mutable_mdcsecurityinforeply();
            body->set_retcode(securityRetCode);
            body->set_reterrorinfo(securityRetCode == 0 ? "" : "无权限");
            if (securityRetCode == 0) {
                body->add_mdcsecurityinfo()->set_stockcode("600000");
                body->add_mdcsecurityinfo()->set_stockcode("000001");
            }
            return std::optional<KalMessage>(reply);
        });
        const int fundAccBefore = m_gateway.receivedCount(pb::FundAccLoginReqMsg);
        const int securityBefore = m_gateway.receivedCount(pb::MdcSecurityInfoQueryMsg);
        const int logoutBefore = m_gateway.receivedCount(pb::LogoutMsg);

        // The silent gateway's row means the login's time-out; the others wait for answers that come.
        VexBizLogic::GetInstance()->SetTimeoutMilliseconds(retCode < 0 ? 1500 : vextest::waitBound());
        const auto restoreBound
            = qScopeGuard([] { VexBizLogic::GetInstance()->SetTimeoutMilliseconds(vextest::waitBound()); });
        QMetaObject::invokeMethod(m_service, "onSecurityInfoUpdated", Qt::QueuedConnection, Q_ARG(bool, cacheCurrent));
        TSLoginParamField param = LoginInputRules::loginParam(
            QStringLiteral("trader01"), QStringLiteral("secret1"), loginType, QDateTime::currentSecsSinceEpoch());
        QMetaObject::invokeMethod(m_service, "requestLogin", Qt::QueuedConnection, Q_ARG(TSLoginParamField, param),
            Q_ARG(TSLoginReplyField, TSLoginReplyField {}));

        QTRY_COMPARE(events().size(), expected.size());
        QCOMPARE(events(), expected);
        if (retCode < 0) {
            // The gateway answers late: the answer is the timed-out login's, and none is owed to the next row's.
            QCOMPARE(VexBizLogic::GetInstance()->answersOwed(2003), 1);
            m_gateway.send(loginReply(1005, 0, 0));
            QTRY_COMPARE(VexBizLogic::GetInstance()->answersOwed(2003), 0);
        }
        if (logouts > 0)
            QVERIFY(m_gateway.waitForMessage(pb::LogoutMsg, logoutBefore + 1).has_value());
        QCOMPARE(m_gateway.receivedCount(pb::LogoutMsg) - logoutBefore, logouts);
        QCOMPARE(m_gateway.receivedCount(pb::FundAccLoginReqMsg) - fundAccBefore, fundAccRequests);
        QCOMPARE(m_gateway.receivedCount(pb::MdcSecurityInfoQueryMsg) - securityBefore, securityRequests);
        if (expected.contains(QStringLiteral("cache list")))
            QCOMPARE(m_securities, 2);

        if (expected.last().startsWith(QLatin1String("reply 1"))) {
            // Client sequence ids are seeded from the last fund account of the reply.
            const qint64 last = kAccounts.at(accounts - 1).toLongLong();
            QCOMPARE(VexComUtils::GetInstance()->GetSeed(), quint64(last & VexComUtils::kSeedMask));
            // The kept user parameters carry the gateway's user name and never the password.
            TSLoginParamField user {};
            VexBizLogic::GetInstance()->getUserParam(user);
            QCOMPARE(QByteArray(user.UserName), QByteArray("trader01"));
            QCOMPARE(QByteArray(user.PassWord), QByteArray());
            QCOMPARE(user.LoginType, loginType == 1 ? 0 : loginType);
        }
    }
};

QTEST_GUILESS_MAIN(TestUserLoginService)
#include "tst_userloginservice.moc"
