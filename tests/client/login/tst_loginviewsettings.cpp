#include "GatewayTrust.h"
#include "login/CodeArea.h"
#include "login/RememberedPassword.h"
#include "login/SecurityInfoCachingService.h"
#include "login/UserLoginView.h"
#include "update/HalvaneUpdateService.h"
#include "update/UpdaterStart.h"

#include <HVMessageBox.h>
#include <QuoteGateway.h>
#include <SingleInstanceLock.h>
#include <SqliteInterface.h>
#include <TradeGateway.h>
#include <VexBizLogic.h>
#include <VexQuoteLogic.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>
#include <optional>

namespace pb = com::halvanesec::trellon::plenwise::model;
using vextest::KalMessage;

using Settings = QMap<QString, QString>;

// The login window as the settings file makes it: editions, remembered passwords, automatic login, the built-in
// gateway host and the login kind a fund-account name gives. One window per case, each with its own program
// folder; the trade session they share is connected to the loopback gateway once.
class TestLoginViewSettings : public QObject
{
    Q_OBJECT

    vextest::TradeGateway m_trade { vextest::TradeGateway::Options { true, true } };
    vextest::QuoteGateway m_quote { vextest::QuoteGateway::Options { true, true } };
    QTemporaryDir m_shared;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<UserLoginView> m_view;

    template <typename T> T *child(const char *name) { return m_view->findChild<T *>(QString::fromLatin1(name)); }
    QSettings config() { return QSettings(m_dir->filePath("config/config.ini"), QSettings::IniFormat); }

    // A new program folder with these settings (on top of the gateway addresses) and a window over it.
    void open(const Settings &values, const QString &builtInHost = QStringLiteral("trade.gateway.invalid"),
        const QByteArray &creditPrefix = QByteArray())
    {
        m_view.reset();
        m_dir = std::make_unique<QTemporaryDir>();
        {
            QSettings settings = config();
            clienttest::pointAtGateways(settings, m_trade.port(), m_quote.port());
            for (auto it = values.cbegin(); it != values.cend(); ++it)
                settings.setValue(it.key(), it.value());
        }
        if (!creditPrefix.isNull()) {
            QSettings prefixes(m_dir->filePath("settings"), QSettings::IniFormat);
            prefixes.setValue("creditprefix", QString::fromUtf8(creditPrefix));
        }
        m_view = std::make_unique<UserLoginView>(nullptr, m_dir->path(), builtInHost);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
    }

    static QString enciphered(const QString &password) { return RememberedPassword(QString()).encipher(password); }

    // A stand-in updater beside the program that writes its arguments, one a line, to `out`.
    bool placeUpdater(const QString &out)
    {
        QFile script(UpdaterStart::programPath(m_dir->path()));
        if (!script.open(QIODevice::WriteOnly))
            return false;
        script.write(
            QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1.tmp' && mv '%1.tmp' '%1'\n").arg(out).toUtf8());
        script.close();
        return script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    // Whether the stand-in was started, and then with exactly these arguments.
    static bool startedWith(const QString &out, bool started, const QStringList &arguments)
    {
        if (!started)
            return !QFile::exists(out);
        if (!QTest::qWaitFor([&] { return QFile::exists(out); }, vextest::waitBound()))
            return false;
        QFile args(out);
        return args.open(QIODevice::ReadOnly)
            && QString::fromUtf8(args.readAll()).split('\n', Qt::SkipEmptyParts) == arguments;
    }

    QStringList m_texts;

    // Runs `action` while answering each update box that opens, in turn (3 confirms, 0 dismisses with Escape);
    // returns the boxes' texts. `ends`: whether the client asked its event loop to end.
    QStringList answering(const QList<int> &answers, const std::function<void()> &action, bool *ends)
    {
        m_texts.clear();
        QTimer answer;
        answer.setInterval(5);
        connect(&answer, &QTimer::timeout, [&] {
            auto *box = qobject_cast<HVMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || m_texts.size() >= answers.size())
                return;
            m_texts << box->findChild<QLabel *>("contentLabel")->text();
            if (answers.at(m_texts.size() - 1) == 3)
                QTest::mouseClick(box->findChild<QPushButton *>("btnLeft"), Qt::LeftButton);
            else
                QTest::keyClick(box, Qt::Key_Escape);
        });
        answer.start();
        action();
        answer.stop();
        // An event loop started now returns at once if the client asked to end.
        QEventLoop probe;
        QTimer::singleShot(50, &probe, [&probe] { probe.exit(1); });
        *ends = probe.exec() == -1;
        if (*ends) {
            // A main loop clears the request when it ends, so that the next dialog of this test can run.
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
            QCoreApplication::exec();
        }
        return m_texts;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(clienttest::trustTestCas(m_shared.filePath("ca.pem"), { m_trade.caFile(), m_quote.caFile() }));
        SqliteInterface::GetInstance()->setDatabasePath(m_shared.filePath("HalvaneKal.db"));
        m_trade.setScript(pb::LoginMsg, [](const KalMessage &) {
            KalMessage reply;
            reply.set_messagetype(pb::LoginReplyMsg);
            reply.mutable_loginreply()->set_retcode(1005);
            reply.mutable_loginreply()->set_reterrorinfo("密码错误");
            return std::optional<KalMessage>(reply);
        });
        open({});
        QVERIFY(!QTest::currentTestFailed());
        QTRY_VERIFY(VexBizLogic::GetInstance()->GetConnectStatus());
    }

    void cleanupTestCase()
    {
        m_view.reset();
        VexQuoteLogic::GetInstance()->destroy();
        VexBizLogic::GetInstance()->shutdown();
    }

    void tradePort_data()
    {
        QTest::addColumn<QString>("builtInHost");
        QTest::addColumn<QString>("port");
        QTest::newRow("built-in host always uses 18092") << "127.0.0.1"
                                                         << "18092";
        QTest::newRow("another host keeps its port") << "trade.gateway.invalid"
                                                     << "7777";
    }
    void tradePort()
    {
        QFETCH(QString, builtInHost);
        QFETCH(QString, port);
        open({ { "Login/port", "7777" } }, builtInHost);
        QCOMPARE(config().value("Login/port").toString(), port);
    }

    void editions()
    {
        // Professional edition: a remembered password is shown hidden behind the echo.
        open({ { "Login/rememberPassword", "1" }, { "Login/password", enciphered("secret1") },
            { "Login/userName", "trader01" } });
        QCOMPARE(child<QLabel>("labelVersionType")->text(), QStringLiteral("专业版"));
        QCOMPARE(child<QLineEdit>("lineEdit_userName")->text(), QStringLiteral("trader01"));
        QCOMPARE(child<QLineEdit>("lineEdit_password")->text(), QStringLiteral("secret1"));
        QCOMPARE(child<QLineEdit>("lineEdit_password")->echoMode(), QLineEdit::Password);
        QVERIFY(child<QCheckBox>("checkBox_rememberPassword")->isChecked());
        QVERIFY(child<QWidget>("widget_identifyCode")->isHidden());
        QVERIFY(child<QWidget>("widget_loginWay")->isHidden());

        // Fund-account edition: no remembering at all, the login way fixed, the code always asked for.
        open({ { "Login/prf", "1" }, { "Login/rememberPassword", "1" }, { "Login/password", enciphered("secret1") } });
        QCOMPARE(child<QLabel>("labelVersionType")->text(), QStringLiteral("普通版"));
        QCOMPARE(child<QLineEdit>("lineEdit_password")->text(), QStringLiteral("密码:"));
        QVERIFY(child<QWidget>("widget_loginSetting")->isHidden());
        QVERIFY(!child<QWidget>("widget_identifyCode")->isHidden());
        QComboBox *way = child<QComboBox>("comboBoxLoginWay");
        QCOMPARE(way->currentText(), QStringLiteral("资金账号登录"));
        QVERIFY(!way->isEnabled());

        // A stored password that cannot be deciphered simply is not offered.
        open({ { "Login/rememberPassword", "1" }, { "Login/password", "not a cipher text" } });
        QCOMPARE(child<QLineEdit>("lineEdit_password")->text(), QStringLiteral("密码:"));
    }

    void automaticLogin()
    {
        // Auto-login without remembering: remembering is turned on, and the attempt stops at the empty password.
        const int logins = m_trade.receivedCount(pb::LoginMsg);
        open({ { "Login/autoLogin", "1" }, { "Login/rememberPassword", "0" }, { "Login/userName", "trader01" } });
        QCOMPARE(config().value("Login/rememberPassword").toString(), QStringLiteral("1"));
        QVERIFY(!child<QCheckBox>("checkBox_rememberPassword")->isEnabled());
        QCOMPARE(child<QLabel>("label_loginTip")->text(), QStringLiteral("密码为空"));

        // With a remembered password the attempt starts from the constructor, no code asked for.
        open({ { "Login/autoLogin", "1" }, { "Login/rememberPassword", "1" }, { "Login/userName", "trader01" },
            { "Login/password", enciphered("secret1") } });
        QTRY_VERIFY(m_trade.receivedCount(pb::LoginMsg) > logins);
        QTRY_COMPARE(child<QLabel>("label_loginTip")->text(), QStringLiteral("登录失败:1005 密码错误"));
        // A failed attempt keeps what the file held.
        QCOMPARE(config().value("Login/password").toString(), enciphered("secret1"));
    }

    void fundAccountLoginKind_data()
    {
        QTest::addColumn<QByteArray>("prefixes"); // null: no "settings" file (988)
        QTest::addColumn<QString>("account");
        QTest::addColumn<int>("loginType");
        QTest::newRow("credit prefix 988") << QByteArray() << "98812345" << 3;
        QTest::newRow("8 characters, no prefix") << QByteArray() << "12345678" << 2;
        QTest::newRow("12 characters starting with 8") << QByteArray() << "812345678901" << 3;
        QTest::newRow("12 characters otherwise") << QByteArray() << "123456789012" << 2;
        QTest::newRow("other length") << QByteArray() << "9881234" << 2;
        QTest::newRow("trailing bar matches every 8 characters") << QByteArray("977|") << "12345678" << 3;
        QTest::newRow("second prefix") << QByteArray("977|966") << "96612345" << 3;
    }
    void fundAccountLoginKind()
    {
        QFETCH(QByteArray, prefixes);
        QFETCH(QString, account);
        QFETCH(int, loginType);
        open({ { "Login/prf", "1" } }, QStringLiteral("trade.gateway.invalid"), prefixes);
        const int logins = m_trade.receivedCount(pb::LoginMsg);
        for (const auto &[name, text] : { std::pair<const char *, QString>("lineEdit_userName", account),
                 { "lineEdit_password", QStringLiteral("secret1") },
                 { "lineEdit_identifyCode", child<CodeArea>("widget_codeArea")->currentCode() } }) {
            QLineEdit *edit = child<QLineEdit>(name);
            QTest::mouseClick(edit, Qt::LeftButton);
            QTest::keyClicks(edit, text);
        }
        QTest::mouseClick(child<QPushButton>("pushButton_sure"), Qt::LeftButton);
        // The window's part of the attempt runs on this thread: keep its events flowing while waiting.
        QTRY_VERIFY(m_trade.receivedCount(pb::LoginMsg) > logins);
        const auto login = m_trade.waitForMessage(pb::LoginMsg, logins + 1);
        QVERIFY(login.has_value());
        QCOMPARE(QString::fromStdString(login->envelope.loginrequest().username()), account);
        QCOMPARE(login->envelope.loginrequest().logintype(), loginType);
        QTRY_VERIFY(child<QPushButton>("pushButton_sure")->isEnabled());
    }

    // The update question: declining goes on; confirming starts the updater beside the program (or, when it is
    // missing, says so) and ends the client either way once confirmed.
    void updaterStart_data()
    {
        QTest::addColumn<QStringList>("packages");
        QTest::addColumn<bool>("updaterPresent");
        QTest::addColumn<QList<int>>("answers"); // per box: 3 confirms, 0 dismisses with Escape
        QTest::addColumn<int>("boxes");
        QTest::addColumn<bool>("ends");
        const QStringList two { "a.zip;https://upd.example/a.zip", "b.zip;https://upd.example/b.zip" };
        QTest::newRow("declined: the client goes on") << two << true << QList<int> { 0 } << 1 << false;
        QTest::newRow("confirmed: updater started with one argument per package")
            << two << true << QList<int> { 3 } << 1 << true;
        QTest::newRow("empty list still asks and starts the updater")
            << QStringList() << true << QList<int> { 3 } << 1 << true;
        QTest::newRow("updater missing, second box confirmed: ends")
            << two << false << QList<int> { 3, 3 } << 2 << true;
        QTest::newRow("updater missing, second box dismissed: goes on")
            << two << false << QList<int> { 3, 0 } << 2 << false;
        QTest::newRow("hostile package name: nothing started")
            << QStringList { "../x;https://upd.example/x" } << true << QList<int> { 3, 3 } << 2 << true;
    }
    void updaterStart()
    {
        QFETCH(QStringList, packages);
        QFETCH(bool, updaterPresent);
        QFETCH(QList<int>, answers);
        QFETCH(int, boxes);
        QFETCH(bool, ends);
        open({});
        const QString out = m_dir->filePath("args.txt");
        if (updaterPresent)
            QVERIFY(placeUpdater(out));
        if (!packages.isEmpty() && packages.first().startsWith(".."))
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("unsafe package name"));
        bool ended = false;
        const QStringList texts = answering(
            answers, [&] { m_view->terminateHalvaneKal(packages); }, &ended);
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(ended, ends);

        QCOMPARE(texts.size(), boxes);
        QCOMPARE(texts.first(), QStringLiteral("检查到新版本，点击将启动升级服务"));
        if (boxes == 2)
            QCOMPARE(texts.at(1), QStringLiteral("打开更新程序失败，请尝试手动运行halvaneKalUpdater2.0更新"));
        QCOMPARE(m_view->isVisible(), !ends);
        const bool started = updaterPresent && boxes == 1 && ends;
        QVERIFY(startedWith(out, started, packages));
    }

    // An update cut short (its journal in download/): the update check's question starts the updater without
    // arguments, which finishes that installation first; one that runs already is never started twice.
    void finishInterruptedUpdate_data()
    {
        QTest::addColumn<bool>("updaterPresent");
        QTest::addColumn<bool>("updaterRuns"); // another updater of this install holds its guard
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<int>("boxes");
        QTest::addColumn<bool>("ends");
        QTest::addColumn<bool>("started");
        QTest::newRow("declined: the client goes on") << true << false << QList<int> { 0 } << 1 << false << false;
        QTest::newRow("confirmed: the updater started without arguments")
            << true << false << QList<int> { 3 } << 1 << true << true;
        QTest::newRow("an updater runs already: none started, the client ends for it")
            << true << true << QList<int> { 3 } << 1 << true << false;
        QTest::newRow("updater missing, second box confirmed: ends")
            << false << false << QList<int> { 3, 3 } << 2 << true << false;
    }
    void finishInterruptedUpdate()
    {
        QFETCH(bool, updaterPresent);
        QFETCH(bool, updaterRuns);
        QFETCH(QList<int>, answers);
        QFETCH(int, boxes);
        QFETCH(bool, ends);
        QFETCH(bool, started);
        open({});
        const QString out = m_dir->filePath("args.txt");
        if (updaterPresent)
            QVERIFY(placeUpdater(out));
        vex::SingleInstanceLock running(UpdaterStart::lockPath(m_dir->path()));
        if (updaterRuns)
            QCOMPARE(running.tryLock(), vex::SingleInstanceLock::Acquired);
        bool ended = false;
        // Through the update check's signal, as the check reports it from its thread.
        const QStringList texts = answering(
            answers,
            [&] {
                emit m_view->updateService()->sigFinishInterruptedUpdate();
                QTRY_COMPARE(m_texts.size(), answers.size());
            },
            &ended);
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(ended, ends);
        QCOMPARE(texts.size(), boxes);
        QCOMPARE(texts.first(), QStringLiteral("上次升级未完成，点击将启动升级服务完成安装"));
        if (boxes == 2)
            QCOMPARE(texts.at(1), QStringLiteral("打开更新程序失败，请尝试手动运行halvaneKalUpdater2.0更新"));
        QCOMPARE(m_view->isVisible(), !ends);
        QVERIFY(startedWith(out, started, {}));
    }

    // The frameless window moves with a press on the picture or the panel's outer band, not among the fields.
    void dragging_data()
    {
        QTest::addColumn<QPoint>("press");
        QTest::addColumn<bool>("moves");
        QTest::newRow("left picture") << QPoint(100, 200) << true;
        QTest::newRow("band at the panel's top edge") << QPoint(600, 20) << true;
        QTest::newRow("among the fields") << QPoint(600, 150) << false;
    }
    void dragging()
    {
        QFETCH(QPoint, press);
        QFETCH(bool, moves);
        open({});
        const QPoint start = m_view->pos();
        const QPoint global = m_view->mapToGlobal(press);
        const auto send = [this](QEvent::Type type, const QPoint &at, Qt::MouseButtons buttons) {
            QMouseEvent event(type, m_view->mapFromGlobal(at), at, Qt::LeftButton, buttons, Qt::NoModifier);
            QApplication::sendEvent(m_view.get(), &event);
        };
        send(QEvent::MouseButtonPress, global, Qt::LeftButton);
        QCursor::setPos(global + QPoint(30, 20));
        send(QEvent::MouseMove, global + QPoint(30, 20), Qt::LeftButton);
        send(QEvent::MouseButtonRelease, global + QPoint(30, 20), Qt::NoButton);
        QTRY_COMPARE(m_view->pos(), moves ? start + QPoint(30, 20) : start);
    }

    void securityListCache_data()
    {
        QTest::addColumn<int>("dayOffset"); // from today; 99: a text that is no date
        QTest::addColumn<int>("file"); // -1: none, 0: empty, 1: whole, 2: damaged
        QTest::addColumn<bool>("current");
        QTest::newRow("today with a file") << 0 << 1 << true;
        QTest::newRow("today with an empty file") << 0 << 0 << false;
        QTest::newRow("today without a file") << 0 << -1 << false;
        QTest::newRow("today with a damaged file") << 0 << 2 << false;
        QTest::newRow("yesterday") << -1 << 1 << false;
        QTest::newRow("tomorrow") << 1 << 1 << false;
        QTest::newRow("not a date") << 99 << 1 << false;
    }
    void securityListCache()
    {
        QFETCH(int, dayOffset);
        QFETCH(int, file);
        QFETCH(bool, current);
        QFile cache(m_dir->filePath("config/security_info.csv"));
        cache.remove();
        if (file >= 0) {
            QVERIFY(cache.open(QIODevice::WriteOnly));
            if (file == 1)
                cache.write(
                    SecurityInfoCachingService::header().toUtf8() + "\n2,A股,101,600519,,贵州茅台,1,1,,,GZMT\n");
            else if (file == 2)
                cache.write(QByteArray(10, 'x'));
            cache.close();
        }
        const QString day = dayOffset == 99 ? QStringLiteral("2024-13-45")
                                            : QDate::currentDate().addDays(dayOffset).toString("yyyyMMdd");
        if (dayOffset > 0 && dayOffset != 99)
            QTest::ignoreMessage(QtWarningMsg, "SecurityUpdateTime should not be after today!");
        if (file == 2 && dayOffset == 0)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^security cache .* cannot be read whole"));
        QCOMPARE(m_view->checkSecurityInfoUpdated(day), current);
    }
};

QTEST_MAIN(TestLoginViewSettings)
#include "tst_loginviewsettings.moc"
