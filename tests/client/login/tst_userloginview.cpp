#include "GatewayTrust.h"
#include "lock/PasswordService.h"
#include "lock/ScreenLockService.h"
#include "login/CodeArea.h"
#include "login/RememberedPassword.h"
#include "login/UserLoginService.h"
#include "login/UserLoginView.h"
#include "session/LoginModuleControllor.h"
#include "session/QCReconnectService.h"
#include "session/TCReconnectService.h"

#include <MessageIdentifiers.h>
#include <QuoteGateway.h>
#include <SqliteInterface.h>
#include <TradeGateway.h>
#include <VexBizLogic.h>
#include <VexQuoteLogic.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QtTest>

#include <optional>

namespace pb = com::halvanesec::trellon::plenwise::model;
namespace md = com::halvanesec::trellon::kal::model;
using vextest::KalMessage;

namespace {

KalMessage loginReply(int retCode)
{
    KalMessage reply;
    reply.set_messagetype(pb::LoginReplyMsg);
    pb::LoginReply *body = reply.mutable_loginreply();
    body->set_retcode(retCode);
    body->set_reterrorinfo(retCode == 0 ? "" : "密码错误");
    body->mutable_userinfo()->set_username("trader01");
    pb::FundAccountInfo *account = body->add_fundaccounts();
    account->set_fundaccount("100200300401");
    account->set_assetprop("0");
    return reply;
}

} // namespace

// The login window driven as a user would, against the loopback trade and quote gateways (TLS, test CAs): an
// unreachable gateway, the field checks, a wrong password, a silent gateway, a successful login up to the hand-over
// to the main window, a kick-off from the gateway, and a lost link with the login done again.
class TestUserLoginView : public QObject
{
    Q_OBJECT

    vextest::TradeGateway m_trade { vextest::TradeGateway::Options { true, true } };
    vextest::QuoteGateway m_quote { vextest::QuoteGateway::Options { true, true } };
    QTemporaryDir m_dir;
    UserLoginView *m_view = nullptr;

    template <typename T> T *child(const char *name) { return m_view->findChild<T *>(QString::fromLatin1(name)); }
    QString tip()
    {
        return child<QLabel>("label_loginTip")->isVisible() ? child<QLabel>("label_loginTip")->text() : "";
    }
    QSettings config() { return QSettings(m_dir.filePath("config/config.ini"), QSettings::IniFormat); }

    // Clicks into a field (which empties a prompt) and types the text.
    void type(const char *field, const QString &text)
    {
        QLineEdit *edit = child<QLineEdit>(field);
        QTest::mouseClick(edit, Qt::LeftButton);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }

    void typeCredentials(const QString &user, const QString &password)
    {
        type("lineEdit_userName", user);
        type("lineEdit_password", password);
    }

    bool buttonsUsable()
    {
        return child<QPushButton>("pushButton_sure")->isEnabled()
            && child<QPushButton>("pushButton_reset")->isEnabled();
    }

    // The gateway accepts the login and answers the security list.
    void answerLogins()
    {
        m_trade.setScript(pb::LoginMsg, [](const KalMessage &) { return std::optional<KalMessage>(loginReply(0)); });
        m_trade.setScript(pb::MdcSecurityInfoQueryMsg, [](const KalMessage &) {
            KalMessage reply;
            reply.set_messagetype(pb::MdcSecurityInfoReplyMsg);
            reply.mutable_mdcsecurityinforeply()->add_mdcsecurityinfo()->set_stockcode("600000");
            return std::optional<KalMessage>(reply);
        });
    }

    void runOnLoginThread(const std::function<void(UserLoginService *)> &call)
    {
        UserLoginService *service = m_view->userLoginService();
        QMetaObject::invokeMethod(
            service, [=] { call(service); }, Qt::BlockingQueuedConnection);
    }

    // The wait of an attempt for the link, short for an attempt on a gateway that refuses connections (the wait
    // that gives up is what such a test means), the tests' bound again once the returned guard goes.
    static void setLinkLimit(UserLoginService *service, int limitMs) { service->setLinkWait(10, limitMs); }
    auto shortLinkWait()
    {
        runOnLoginThread([](UserLoginService *service) { setLinkLimit(service, 300); });
        return qScopeGuard([this] {
            runOnLoginThread([](UserLoginService *service) { setLinkLimit(service, vextest::waitBound()); });
        });
    }

    // The window as the unreachable-gateway test leaves it, for a function run by itself: the gateway refuses
    // connections from the start, so a first attempt fails to connect (from then on the code is asked for too),
    // and the link comes up once the gateway lets connections in. Nothing to do once an attempt has failed.
    void failFirstAttemptThenLetConnectionsIn()
    {
        if (child<QWidget>("widget_identifyCode")->isVisibleTo(m_view))
            return;
        const auto restore = shortLinkWait();
        QTest::mouseClick(child<QPushButton>("pushButton_reset"), Qt::LeftButton);
        typeCredentials("trader01", "secret1");
        QTest::mouseClick(child<QPushButton>("pushButton_sure"), Qt::LeftButton);
        QTRY_COMPARE(tip(), QStringLiteral("连接失败，请重试！"));
        QCOMPARE(m_trade.receivedCount(pb::LoginMsg), 0);
        m_trade.refuseConnections(false);
        QTRY_COMPARE(child<QLabel>("label_trade_LI")->text(), QStringLiteral("网关连接成功  "));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(clienttest::trustTestCas(m_dir.filePath("ca.pem"), { m_trade.caFile(), m_quote.caFile() }));
        SqliteInterface::GetInstance()->setDatabasePath(m_dir.filePath("HalvaneKal.db"));
        QVERIFY(SqliteInterface::GetInstance()->init());
        PasswordService::GetInstance()->setIterations(10);

        {
            QSettings settings = config();
            clienttest::pointAtGateways(settings, m_trade.port(), m_quote.port());
        }
        QFile installed(m_dir.filePath("updateConfig.json"));
        QVERIFY(installed.open(QIODevice::WriteOnly));
        installed.write(R"({"all": {"latest_version": "3.4.4", "update_info": "修复若干问题"}})");
        installed.close();

        // The gateway is down when the client starts.
        m_trade.refuseConnections(true);
        m_view = new UserLoginView(nullptr, m_dir.path(), QStringLiteral("trade.gateway.invalid"));
        // The gateway answers: a request and the link wait take the tests' bound; the tests of a silent or refusing
        // gateway set their own for the attempt they mean.
        VexBizLogic::GetInstance()->SetTimeoutMilliseconds(vextest::waitBound());
        runOnLoginThread([](UserLoginService *service) {
            setLinkLimit(service, vextest::waitBound());
            service->setLinkStatusInterval(20);
        });
        // The plug-ins wait for the window's first picture.
        QVERIFY(!m_view->arePluginsLoaded());
        m_view->show();
        QVERIFY(QTest::qWaitForWindowActive(m_view));
        QTRY_VERIFY(m_view->arePluginsLoaded());
    }

    void cleanupTestCase()
    {
        delete m_view;
        VexQuoteLogic::GetInstance()->destroy();
        VexBizLogic::GetInstance()->shutdown();
    }

    void startsWithTheSettings()
    {
        QSettings settings = config();
        // Missing flags are written with their defaults; a host other than the built-in one keeps its port.
        QCOMPARE(settings.value("Login/lockScreen").toString(), QStringLiteral("1"));
        QCOMPARE(settings.value("Login/lynxe").toString(), QStringLiteral("0"));
        QCOMPARE(settings.value("Login/quote").toString(), QStringLiteral("0"));
        QCOMPARE(settings.value("Login/prf").toString(), QStringLiteral("0"));
        QCOMPARE(settings.value("Login/port").toString(), QString::number(m_trade.port()));

        QCOMPARE(child<QLabel>("labelVersionType")->text(), QStringLiteral("专业版"));
        QCOMPARE(child<QLabel>("labelVersionID")->text(), QStringLiteral("v3.4.4"));
        QCOMPARE(ScreenLockService::GetInstance()->latestVersionKey(), QStringLiteral("v3.4.4"));
        QVERIFY(!child<QWidget>("widget_identifyCode")->isVisible());
        QVERIFY(!child<QWidget>("widget_loginWay")->isVisible());
        QVERIFY(child<QWidget>("widget_loginSetting")->isVisible());
        // The user-name field has the focus, which empties its prompt; the password field still shows its own.
        QCOMPARE(child<QLineEdit>("lineEdit_userName")->text(), QString());
        QCOMPARE(child<QLineEdit>("lineEdit_password")->text(), QStringLiteral("密码:"));
        QCOMPARE(child<QLineEdit>("lineEdit_password")->echoMode(), QLineEdit::Normal);
        QVERIFY(!m_view->isLoggedIn());

        // Clicking into a prompt empties it; the password field then hides what is typed.
        QTest::mouseClick(child<QLineEdit>("lineEdit_password"), Qt::LeftButton);
        QCOMPARE(child<QLineEdit>("lineEdit_password")->text(), QString());
        QCOMPARE(child<QLineEdit>("lineEdit_password")->echoMode(), QLineEdit::Password);
        QTest::keyClicks(child<QLineEdit>("lineEdit_password"), "abc");
        QTest::mouseClick(child<QLineEdit>("lineEdit_password"), Qt::LeftButton);
        QCOMPARE(child<QLineEdit>("lineEdit_password")->text(), QStringLiteral("abc"));
    }

    void fieldChecks_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("tipText");
        QTest::newRow("valid password") << "secret1"
                                        << "";
        QTest::newRow("comma and semicolon are inside the range") << "ab,;12x"
                                                                  << "";
        QTest::newRow("blank refused") << "sec ret1"
                                       << "密码不符合规范";
        QTest::newRow("brace refused") << "secret{1"
                                       << "密码不符合规范";
        QTest::newRow("five characters refused") << "abc12"
                                                 << "密码不符合规范";
        QTest::newRow("sixteen characters refused") << "abcdefghij123456"
                                                    << "密码不符合规范";
    }
    void fieldChecks()
    {
        QFETCH(QString, password);
        QFETCH(QString, tipText);
        QTest::mouseClick(child<QPushButton>("pushButton_reset"), Qt::LeftButton);
        typeCredentials("trader01", password);
        QCOMPARE(tip(), tipText);
        QCOMPARE(child<QPushButton>("pushButton_sure")->isEnabled(), tipText.isEmpty());
        // Enter in the password field never starts a login.
        QTest::keyClick(child<QLineEdit>("lineEdit_password"), Qt::Key_Return);
        QVERIFY(tip() != QStringLiteral("登录中..."));
        QCOMPARE(m_trade.receivedCount(pb::LoginMsg), 0);
    }

    void unreachableGateway()
    {
        const auto restore = shortLinkWait();
        QTest::mouseClick(child<QPushButton>("pushButton_reset"), Qt::LeftButton);
        typeCredentials("trader01", "secret1");
        QTest::mouseClick(child<QPushButton>("pushButton_sure"), Qt::LeftButton);
        QCOMPARE(tip(), QStringLiteral("登录中..."));
        QVERIFY(!buttonsUsable());
        QTRY_COMPARE(tip(), QStringLiteral("连接失败，请重试！"));
        QVERIFY(buttonsUsable());
        // From the first error on, the professional edition asks for the verification code too.
        QVERIFY(child<QWidget>("widget_identifyCode")->isVisible());

        m_trade.refuseConnections(false);
        QTRY_COMPARE(child<QLabel>("label_trade_LI")->text(), QStringLiteral("网关连接成功  "));
    }

    void emptyFieldsStopTheAttempt()
    {
        // A valid password lights the login button, as an attempt's result does; the reset keeps it lit.
        type("lineEdit_password", "secret1");
        QTest::mouseClick(child<QPushButton>("pushButton_reset"), Qt::LeftButton);
        QVERIFY(child<QPushButton>("pushButton_sure")->isEnabled());
        QTest::mouseClick(child<QPushButton>("pushButton_sure"), Qt::LeftButton);
        QCOMPARE(tip(), QStringLiteral("用户名为空"));
        type("lineEdit_userName", "trader01");
        QTest::mouseClick(child<QPushButton>("pushButton_sure"), Qt::LeftButton);
        QCOMPARE(tip(), QStringLiteral("密码为空"));
        type("lineEdit_password", "secret1");
        type("lineEdit_identifyCode", "####");
        QTest::mouseClick(child<QPushButton>("pushButton_sure"), Qt::LeftButton);
        QCOMPARE(tip(), QStringLiteral("验证码错误"));
        QCOMPARE(m_trade.receivedCount(pb::LoginMsg), 0);
    }

    void wrongPasswordThenWrongCode()
    {
        failFirstAttemptThenLetConnectionsIn();
        if (QTest::currentTestFailed())
            return;
        m_trade.setScript(pb::LoginMsg, [](const KalMessage &) { return std::optional<KalMessage>(loginReply(1005)); });
        typeCredentials("trader01", "wrong12");
        // Enter in the code field starts the attempt.
        type("lineEdit_identifyCode", child<CodeArea>("widget_codeArea")->currentCode().toLower());
        QTest::keyClick(child<QLineEdit>("lineEdit_identifyCode"), Qt::Key_Return);
        QTRY_COMPARE(tip(), QStringLiteral("登录失败:1005 密码错误"));
        QVERIFY(buttonsUsable());
        QCOMPARE(m_trade.receivedCount(pb::LoginMsg), 1);
        QVERIFY(!m_view->isLoggedIn());
        // A failed attempt leaves the settings file alone.
        QVERIFY(!config().contains("Login/userName"));

        // The code is compared without regard to letter case; a wrong one sends nothing.
        type("lineEdit_identifyCode", "####");
        QTest::mouseClick(child<QPushButton>("pushButton_sure"), Qt::LeftButton);
        QCOMPARE(tip(), QStringLiteral("验证码错误"));
        QCOMPARE(m_trade.receivedCount(pb::LoginMsg), 1);
    }

    // A link lost on the login page is not retried by the transport: the next attempt connects again, and the
    // one after it logs in.
    void lostLinkComesBackOnTheNextAttempt()
    {
        failFirstAttemptThenLetConnectionsIn();
        if (QTest::currentTestFailed())
            return;
        m_trade.setScript(pb::LoginMsg, [](const KalMessage &) { return std::optional<KalMessage>(loginReply(1005)); });
        m_trade.dropConnections();
        QTRY_COMPARE(child<QLabel>("label_trade_LI")->text(), QStringLiteral("网关连接中... "));
        typeCredentials("trader01", "wrong12");
        type("lineEdit_identifyCode", child<CodeArea>("widget_codeArea")->currentCode());
        QTest::mouseClick(child<QPushButton>("pushButton_sure"), Qt::LeftButton);
        QTRY_COMPARE(child<QLabel>("label_trade_LI")->text(), QStringLiteral("网关连接成功  "));
        QTRY_VERIFY(buttonsUsable());

        const int logins = m_trade.receivedCount(pb::LoginMsg);
        type("lineEdit_identifyCode", child<CodeArea>("widget_codeArea")->currentCode());
        QTest::mouseClick(child<QPushButton>("pushButton_sure"), Qt::LeftButton);
        QTRY_COMPARE(tip(), QStringLiteral("登录失败:1005 密码错误"));
        QCOMPARE(m_trade.receivedCount(pb::LoginMsg), logins + 1);
    }

    void silentGatewayTimesOut()
    {
        failFirstAttemptThenLetConnectionsIn();
        if (QTest::currentTestFailed())
            return;
        m_trade.setScript(pb::LoginMsg, [](const KalMessage &) { return std::optional<KalMessage>(); });
        VexBizLogic::GetInstance()->SetTimeoutMilliseconds(1500);
        const auto restore
            = qScopeGuard([] { VexBizLogic::GetInstance()->SetTimeoutMilliseconds(vextest::waitBound()); });
        typeCredentials("trader01", "secret1");
        type("lineEdit_identifyCode", child<CodeArea>("widget_codeArea")->currentCode());
        QTest::mouseClick(child<QPushButton>("pushButton_sure"), Qt::LeftButton);
        QTRY_COMPARE(tip(), QStringLiteral("登录失败:2 超时，未获取到登录响应！"));
        QVERIFY(buttonsUsable());
        QVERIFY(!m_view->isLoggedIn());
        // The gateway answers late: the answer is the timed-out login's, and none is owed to the next row's.
        QCOMPARE(VexBizLogic::GetInstance()->answersOwed(2003), 1);
        m_trade.send(loginReply(1005));
        QTRY_COMPARE(VexBizLogic::GetInstance()->answersOwed(2003), 0);
    }

    void loginReachesTheMainWindowHandOver()
    {
        failFirstAttemptThenLetConnectionsIn();
        if (QTest::currentTestFailed())
            return;
        answerLogins();
        QTest::mouseClick(child<QCheckBox>("checkBox_rememberPassword"), Qt::LeftButton);
        QCOMPARE(config().value("Login/rememberPassword").toString(), QStringLiteral("1"));

        QSignalSpy done(m_view, &UserLoginView::sigLoginDone);
        const int quoteLogins = m_quote.receivedCount(md::MDLoginReqMsg);
        typeCredentials("trader01", "secret1");
        type("lineEdit_identifyCode", child<CodeArea>("widget_codeArea")->currentCode());
        QTest::mouseClick(child<QPushButton>("pushButton_sure"), Qt::LeftButton);
        QTRY_COMPARE(done.count(), 1);
        QCOMPARE(done.at(0).at(0).toString(), QStringLiteral("trader01"));
        QVERIFY(m_view->isLoggedIn());
        QVERIFY(!m_view->isVisible());

        // The quote login follows on its own thread; the quote gateway takes no password, so none travels.
        const auto quoteLogin = m_quote.waitForMessage(md::MDLoginReqMsg, quoteLogins + 1);
        QVERIFY(quoteLogin.has_value());
        QCOMPARE(QString::fromStdString(quoteLogin->envelope.mdloginrequest().password()), QString());
        // The screen lock can check the password from now on; the window no longer holds it.
        QTRY_VERIFY(PasswordService::GetInstance()->checkPassword(QStringLiteral("secret1")));
        QCOMPARE(child<QLineEdit>("lineEdit_password")->text(), QString());

        QSettings settings = config();
        QCOMPARE(settings.value("Login/userName").toString(), QStringLiteral("trader01"));
        const RememberedPassword::Result stored = RememberedPassword(m_dir.filePath("config/config.ini"))
                                                      .decipher(settings.value("Login/password").toString());
        QVERIFY(stored.ok);
        QCOMPARE(stored.password, QStringLiteral("secret1"));
        QVERIFY(settings.value("Login/password").toString() != QStringLiteral("secret1"));
        // The security list was cached and the day noted.
        QTRY_COMPARE(
            config().value("Login/SecurityInfoUpdateTime").toString(), QDate::currentDate().toString("yyyyMMdd"));
        QVERIFY(QFileInfo(m_dir.filePath("config/security_info.csv")).size() > 0);
    }

    void kickedOffByTheGateway()
    {
        failFirstAttemptThenLetConnectionsIn();
        if (QTest::currentTestFailed())
            return;
        LoginModuleControllor *endpoint = LoginModuleControllor::GetInstance();
        endpoint->registerOnBus();
        QSignalSpy kicked(endpoint, &LoginModuleControllor::signalOnKickOff);
        KalMessage logout;
        logout.set_messagetype(pb::LogoutReplyMsg);
        logout.mutable_logoutreply()->set_retcode(-1);
        m_trade.send(logout);
        QTRY_COMPARE(kicked.count(), 1);
        QCOMPARE(kicked.at(0).at(0).toMap().value(KEY_RESULT_CODE).toInt(), -1);
        endpoint->unregisterFromBus();
    }

    void lostLinksLogInAgain()
    {
        // Logged in, as the hand-over test leaves the window: only then are there credentials to log in again with.
        if (!m_view->isLoggedIn()) {
            answerLogins();
            m_trade.refuseConnections(false);
            QTRY_COMPARE(child<QLabel>("label_trade_LI")->text(), QStringLiteral("网关连接成功  "));
            QSignalSpy done(m_view, &UserLoginView::sigLoginDone);
            typeCredentials("trader01", "secret1");
            QTest::mouseClick(child<QPushButton>("pushButton_sure"), Qt::LeftButton);
            QTRY_COMPARE(done.count(), 1);
        }
        TCReconnectService *trade = TCReconnectService::GetInstance();
        trade->setPolling(20, 500, 3);
        QSignalSpy failed(trade, &TCReconnectService::sigTradeGateReconnectedFailed);
        const int logins = m_trade.receivedCount(pb::LoginMsg);
        const int quoteLogins = m_quote.receivedCount(md::MDLoginReqMsg);

        m_trade.dropConnections();
        m_quote.dropConnections();
        QTRY_VERIFY(!VexBizLogic::GetInstance()->GetConnectStatus());
        trade->onTCConnectStatusUpdated(QVariantMap { { KEY_CONNECTED, false } });
        trade->reconnectTradeGate();
        QCOMPARE(failed.count(), 0);
        const auto login = m_trade.waitForMessage(pb::LoginMsg, logins + 1);
        QVERIFY(login.has_value());
        QCOMPARE(QString::fromStdString(login->envelope.loginrequest().username()), QStringLiteral("trader01"));
        QCOMPARE(
            VexBizLogic::GetInstance()->getDecryt(QString::fromStdString(login->envelope.loginrequest().password())),
            QStringLiteral("secret1"));
        // The quote client logs in again by itself once its link is back.
        QCReconnectService *quote = QCReconnectService::GetInstance();
        quote->setPolling(20, 500, 3);
        QTRY_VERIFY(!VexQuoteLogic::GetInstance()->GetConnectStatus());
        quote->onQCConnectStatusUpdated(QVariantMap { { KEY_CONNECTED, false } });
        quote->reconnectQuoteGate();
        QVERIFY(m_quote.waitForMessage(md::MDLoginReqMsg, quoteLogins + 1).has_value());
    }
};

QTEST_MAIN(TestUserLoginView)
#include "tst_userloginview.moc"
