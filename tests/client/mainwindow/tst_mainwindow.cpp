/*
 * Drives real main windows, plus the two password views, against the fixture's gateways and checks
 * what a user or the session layer would notice. The singletons, the config path and the link are
 * set up once; each test then builds its own window or view, so widgets start fresh while
 * singleton state carries over from test to test. Calls that open a modal dialog block, so a
 * polling timer armed beforehand answers from inside the dialog's event loop. Qt Test runs slots
 * in declaration order, and the lamp test relies on that, because it takes the gateways down and
 * does not bring them back.
 */
#include "LinkFixture.h"

#include "lock/PasswordService.h"
#include "lock/ScreenLockService.h"
#include "mainwindow/FundAccountCheckingView.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/PasswordChangingView.h"
#include "mainwindow/SliderWindow.h"
#include "session/KickedOffDialog.h"
#include "session/QCReconnectService.h"
#include "session/StatusLabel.h"
#include "session/TCReconnectService.h"
#include "settings/SettingWidget.h"

#include <ClientConfig.h>
#include <HVMessageBox.h>
#include <MessageIdentifiers.h>

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QToolButton>
#include <QtTest>

#include <functional>

namespace {

using StampMap = QMap<qlonglong, QString>;

// Acts on the first modal dialog of the given kind as soon as it shows.
template <typename Dialog> void whenShown(std::function<void(Dialog *)> action)
{
    // Arm this before the call that opens the dialog, since that call does not return until the
    // dialog is answered. The timer is on the heap because it outlives this function, and it lives
    // until it has found its dialog, so arm one per expected dialog.
    auto *timer = new QTimer;
    timer->setInterval(2);
    // The action is captured by value: the parameter is gone by the time the timer fires. What the
    // action itself captures by reference must still be alive then, which holds while the test is
    // blocked in the dialog.
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        // With no modal widget, or one of another kind, the cast gives null and the poll simply
        // goes on.
        auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible())
            return;
        // Stopped before the action runs: an action that spins the event loop would otherwise be
        // entered again for the same dialog. Deletion is deferred because the timer is still
        // emitting the signal that runs this lambda.
        timer->stop();
        timer->deleteLater();
        action(dialog);
    });
    timer->start();
}

// Builds the reply map that the monitoring slots take. A QMap is sorted by key, so the messages
// are ordered by stamp whatever order a test lists them in. Without a list argument the list entry
// is an invalid QVariant.
QVariantMap reply(int code, int flag, const StampMap &messages, const QVariant &list = {})
{
    return { { KEY_RESULT_CODE, code }, { KEY_MONITOR_FLAG, flag },
        { KEY_MONITOR_VALUE_A, QVariant::fromValue(messages) }, { KEY_MONITOR_LIST, list } };
}

} // namespace

// The main window against the loopback trade and quote gateways, as it stands after a login.
class tst_MainWindow : public QObject
{
    Q_OBJECT

    LinkFixture link;

private slots:
    void initTestCase()
    {
        // StampMap is an alias of this type, so the registration covers it too.
        qRegisterMetaType<QMap<qlonglong, QString>>();
        ClientConfig::setFilePath(link.dir.filePath("config.ini"));
        TSMdcSecurityInfoField security {};
        security.SecurityType = 2;
        VexBusinessData::GetInstance()->AddSecurityInfo({ security });
        TCReconnectService::GetInstance()->setPolling(10, 2, 1);
        QCReconnectService::GetInstance()->setPolling(10, 2, 1);
        PasswordService::GetInstance()->setIterations(1000);
        // A failure here makes Qt Test skip the test functions, so none of them has to check the
        // link itself.
        QVERIFY(link.start());
    }
    void cleanupTestCase()
    {
        link.stop();
        ClientConfig::setFilePath(QString());
    }

    // A notice closed with 0 leaves the window open and silent; closed with 1 it hides the window
    // and emits the shutdown signal once.
    void kickOffNoticeShowsOnce()
    {
        MainWindow window;
        window.show();
        QSignalSpy shutDown(&window, &MainWindow::sigT0WorkShutDown);
        // Stays -1 if the callback never runs, so a notice that failed to show cannot pass as a
        // count. The callback sets it to 0 and adds one per visible notice: 1 means that the first
        // notice stood alone.
        int nested = -1;
        // The second kick-off arrives while the first notice is open: no second notice.
        whenShown<KickedOffDialog>([&](KickedOffDialog *notice) {
            QCOMPARE(notice->tipText(), QStringLiteral("交易用户连接信息异常，请重新登录终端！"));
            // This call has to return while the first notice is open. A second modal notice would
            // hold it here, with no timer left to close it, as the helper stops after its first
            // dialog.
            window.on_kickedOff({ { KEY_RESULT_CODE, -1 } });
            nested = 0;
            for (KickedOffDialog *dialog : window.findChildren<KickedOffDialog *>())
                nested += dialog->isVisible() ? 1 : 0;
            notice->done(0);
        });
        window.on_kickedOff({ { KEY_RESULT_CODE, -99 } });
        // Reading the count right after the call works because on_kickedOff returns only once the
        // notice has been closed.
        QCOMPARE(nested, 1);
        QVERIFY(window.isVisible());
        QVERIFY(!window.isKickOffShowing());
        QCOMPARE(shutDown.size(), 0);

        // The first timer is used up, so the second notice needs its own. That it shows at all
        // proves that closing the first one cleared the showing state.
        whenShown<KickedOffDialog>([](KickedOffDialog *notice) { notice->done(1); });
        window.on_kickedOff({ { KEY_RESULT_CODE, -1 } });
        QVERIFY(!window.isVisible());
        QCOMPARE(shutDown.size(), 1);
    }

    // The answer is the code the box is closed with. Only 1 lets the window close; 2 and 0, the
    // code a dismissed dialog gives, both keep it open.
    void quittingAsksFirst_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closed");
        QTest::newRow("confirmed") << 1 << true;
        QTest::newRow("cancelled") << 2 << false;
        QTest::newRow("box closed") << 0 << false;
    }
    void quittingAsksFirst()
    {
        QFETCH(int, answer);
        QFETCH(bool, closed);
        MainWindow window;
        window.show();
        QSignalSpy shutDown(&window, &MainWindow::sigT0WorkShutDown);
        QSignalSpy pagesShutDown(window.sliderWindow(), &SliderWindow::sigT0WorkShutDown);
        whenShown<HVMessageBox>([answer](HVMessageBox *box) { box->done(answer); });
        // close() comes back after the box has been answered, so the results can be compared
        // without waiting.
        window.close();
        QCOMPARE(window.isVisible(), !closed);
        QCOMPARE(shutDown.size(), closed ? 1 : 0);
        // The shutdown has to reach the slider window too, which passes it on to its pages: both
        // counts are 1 after a confirmed close and both 0 otherwise.
        QCOMPARE(pagesShutDown.size(), shutDown.size());
    }

    // Each row feeds a sequence of replies to one window and gives the text expected at the end. A
    // reply counts when its code is 0, its flag is 1 and its map has entries; the first three rows
    // break one of these conditions each.
    void monitoringSticker_data()
    {
        QTest::addColumn<QList<QVariantMap>>("replies");
        QTest::addColumn<QString>("sticker");
        // The separator follows each entry, the last one included. With stamps 1 to 4, "a" at
        // stamp 1 drops out and the text is d, c, b, each with the separator behind it.
        const QString sep = QStringLiteral("        ");
        QTest::newRow("a failed reply changes nothing")
            << QList<QVariantMap> { reply(1, 1, { { 1, "a" } }) } << QString();
        QTest::newRow("flag 0 changes nothing") << QList<QVariantMap> { reply(0, 0, { { 1, "a" } }) } << QString();
        QTest::newRow("an empty map changes nothing") << QList<QVariantMap> { reply(0, 1, {}) } << QString();
        QTest::newRow("the three newest remain, newest first")
            << QList<QVariantMap> { reply(0, 1, { { 1, "a" }, { 2, "b" }, { 3, "c" }, { 4, "d" } }) }
            << "d" + sep + "c" + sep + "b" + sep;
        // Entries outlive the reply that brought them and are placed by stamp, not by arrival: "A"
        // replaces "a" at stamp 1 and still stands behind "b" at stamp 2.
        QTest::newRow("a known stamp gets the new text")
            << QList<QVariantMap> { reply(0, 1, { { 1, "a" }, { 2, "b" } }), reply(0, 1, { { 1, "A" } }) }
            << "b" + sep + "A" + sep;
    }
    void monitoringSticker()
    {
        QFETCH(QList<QVariantMap>, replies);
        QFETCH(QString, sticker);
        MainWindow window;
        for (const QVariantMap &data : replies)
            window.slotRecvLynxoAiOnline(data);
        QCOMPARE(window.stickerText(), sticker);
    }

    void diagnosisToastsShowNewItemsOnly()
    {
        // This switch lives in a singleton and outlasts the window. The end of the test turns it
        // off again, which is also the last case checked.
        ScreenLockService::GetInstance()->setLynxe(true);
        MainWindow window;
        QSignalSpy toasts(&window, &MainWindow::monitorToastShown);
        const qlonglong now = QDateTime::currentDateTime().toMSecsSinceEpoch();
        // The stamp goes in twice, as the key of the message and as value B; the test reads the
        // remembered stamp back under the fund account.
        auto diagnosis = [&](qlonglong stamp, const StampMap &items) {
            QVariantMap data = reply(0, 1, { { stamp, "m" } }, QVariant::fromValue(items));
            data.insert(KEY_MONITOR_VALUE_B, qulonglong(stamp));
            data.insert(KEY_FUND_ACCOUNT, "100200300");
            window.slotRecvLynxoRaiseCutPrice(data);
        };
        // The first reply of an account shows only items later than its arrival.
        diagnosis(now, { { now - 60000, "old" }, { now + 60000, "new" } });
        // The items lie a minute before and a minute after now, so a slow run cannot move either
        // across the arrival time.
        QCOMPARE(toasts.size(), 1);
        QCOMPARE(toasts.at(0).at(1).toStringList(), QStringList { "new" });
        // The next reply compares with the stamp the first one carried; all items older: no toast, stamp kept.
        diagnosis(now + 120000, { { now - 1, "older" } });
        QCOMPARE(toasts.size(), 1);
        QCOMPARE(window.lastDiagnosisStamps().value("100200300"), now + 120000);
        // 125000 is later than the remembered 120000 but earlier than this reply's own 130000. The
        // toast therefore shows that items are measured against the previous stamp, not against
        // the one that comes with them.
        diagnosis(now + 130000, { { now + 125000, "later" } });
        QCOMPARE(toasts.size(), 2);
        // The toast carries the list gathered so far, not just the new line; "older" never entered
        // it.
        QCOMPARE(toasts.at(1).at(1).toStringList(), (QStringList { "new", "later" }));

        // The list keeps the newest lines only.
        StampMap many;
        // The stamps run from now + 200000 to now + 200249, all later than the remembered now +
        // 130000, so all 250 count as new and the limit has to trim them from the old end.
        for (int i = 0; i < 250; ++i)
            many.insert(now + 200000 + i, QString::number(i));
        diagnosis(now + 500000, many);
        QCOMPARE(window.diagnosisLines().size(), MainWindow::MaxDiagnosisLines);
        QCOMPARE(window.diagnosisLines().last(), QStringLiteral("249"));

        ScreenLockService::GetInstance()->setLynxe(false);
        diagnosis(now + 600000, { { now + 550000, "quiet" } });
        // Three toasts in all: "new", "later" and a single one for the whole batch of 250. With
        // the switch off "quiet" raises none, yet the stamp still moves on to now + 600000.
        QCOMPARE(toasts.size(), 3);
        QCOMPARE(window.lastDiagnosisStamps().value("100200300"), now + 600000);
    }

    void settingsButtonTogglesTheDialog()
    {
        MainWindow window;
        window.show();
        // Children are looked up by object name here and in the other tests, so renaming a widget
        // turns the result into a null pointer at run time instead of a compile error.
        auto *button = window.findChild<QToolButton *>("toolButton_changingPassword");
        QVERIFY(window.settingWidget()->isHidden());
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(window.settingWidget()->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(window.settingWidget()->isHidden());
    }

    void functionKeysReachThePages()
    {
        MainWindow window;
        window.show();
        // A widget gets keyboard focus only in the active window, and activation may take a while,
        // hence the retrying check below.
        QApplication::setActiveWindow(&window);
        QSignalSpy keys(window.sliderWindow(), &SliderWindow::sigFilebasket);
        QWidget *target = window.findChild<QWidget *>("comboBox_UserName");
        target->setFocus();
        QTRY_VERIFY(target->hasFocus());
        // The key goes to a child widget, not to the window, so the window has to pick it up on
        // its way and pass it on by name. The letter A must not be passed on, which keeps the
        // count at 1.
        QTest::keyClick(target, Qt::Key_F7);
        QTest::keyClick(target, Qt::Key_A);
        QCOMPARE(keys.size(), 1);
        QCOMPARE(keys.at(0).at(0).toString(), QStringLiteral("F7"));
    }

    void titleBarDoubleClickMaximises()
    {
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QWidget *title = window.findChild<QWidget *>("widget_TitleBar");
        QWidget *status = window.findChild<QWidget *>("widget_statusBar");
        // The same double click on the status bar comes first and must change nothing, which ties
        // the behaviour to the title bar instead of the whole window.
        QTest::mouseDClick(status, Qt::LeftButton, Qt::NoModifier, QPoint(300, 10));
        QVERIFY(!window.isMaximized());
        QTest::mouseDClick(title, Qt::LeftButton, Qt::NoModifier, QPoint(300, 10));
        // The window system may apply a state change later, so the state is polled. The next
        // double click has to wait for it, as it is meant to undo the maximising.
        QTRY_VERIFY(window.isMaximized());
        QTest::mouseDClick(title, Qt::LeftButton, Qt::NoModifier, QPoint(300, 10));
        QTRY_VERIFY(!window.isMaximized());
    }

    void choosingTheCheckedSkinStillAsks()
    {
        MainWindow window;
        QMenu *menu = window.findChild<QMenu *>();
        QVERIFY(menu != nullptr);
        QAction *dark = menu->actions().first();
        QVERIFY(dark->isChecked());
        QString question;
        // The text is gathered from all labels of the box, so the test does not depend on which
        // label holds the question.
        whenShown<HVMessageBox>([&](HVMessageBox *box) {
            for (QLabel *label : box->findChildren<QLabel *>())
                question += label->text();
            box->done(2);
        });
        // Emitting the signal by hand stands in for choosing the entry that is already checked.
        // The emission returns after the box has been answered.
        emit menu->triggered(dark);
        QVERIFY2(question.contains(QStringLiteral("“深蓝风格”皮肤已经更换")), qPrintable(question));
        QSettings settings(ClientConfig::filePath(), QSettings::IniFormat);
        // The skin is stored although the box was closed with 2, so the answer does not decide
        // whether the choice is saved.
        QCOMPARE(settings.value("Login/skin").toString(), QStringLiteral(":/resource/qss/client.qss"));
    }

    // Negative coordinates count from the right and bottom edges.
    void resizeBands_data()
    {
        // The rows pin the edge of the band on both sides. From the left, 2 is in and 4 is out;
        // from the right, -4 is in and -5 is out. In a frame 400 wide that makes 396 a resize
        // position and 395 an ordinary one.
        QTest::addColumn<QPoint>("pos");
        QTest::addColumn<int>("edges");
        QTest::newRow("top-left corner") << QPoint(2, 3) << int(Qt::TopEdge | Qt::LeftEdge);
        QTest::newRow("bottom-right corner") << QPoint(-3, -3) << int(Qt::BottomEdge | Qt::RightEdge);
        QTest::newRow("left edge") << QPoint(0, 150) << int(Qt::LeftEdge);
        QTest::newRow("top edge") << QPoint(200, 3) << int(Qt::TopEdge);
        QTest::newRow("just inside") << QPoint(4, 150) << 0;
        QTest::newRow("right edge") << QPoint(-4, 150) << int(Qt::RightEdge);
        QTest::newRow("just inside the right edge") << QPoint(-5, 150) << 0;
    }
    void resizeBands()
    {
        QFETCH(QPoint, pos);
        QFETCH(int, edges);
        MainWindow window;
        // The window's own minimum size could keep it larger than 400 by 300, so it is lifted
        // first.
        window.setMinimumSize(0, 0);
        window.resize(400, 300);
        window.show();
        // Measured on the frame after show(), so the rows hold even if the window did not get
        // exactly the size asked for.
        const QPoint at(pos.x() < 0 ? window.frameGeometry().width() + pos.x() : pos.x(),
            pos.y() < 0 ? window.frameGeometry().height() + pos.y() : pos.y());
        QCOMPARE(int(window.resizeEdgesAt(at)), edges);
        // A window that fills the work area has no resize band.
        window.setGeometry(window.screen()->availableGeometry());
        // The window system may not grant the full work area; the check then has nothing to say
        // and is left out.
        if (window.frameGeometry().size() == window.screen()->availableGeometry().size())
            QCOMPARE(int(window.resizeEdgesAt(QPoint(0, 0))), 0);
    }

    void passwordPolicy_data()
    {
        // The rows ask for 8 to 15 characters with at least three of upper case, lower case, digit
        // and special character. Both length failures mix all four kinds, so length alone rejects
        // them. "Abc def1" and "Abcdef1+" have enough kinds and a valid length, so one character
        // outside the set is enough to refuse a password.
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("7 characters") << "Ab1#Ab1" << false;
        QTest::newRow("16 characters") << "Ab1#Ab1#Ab1#Ab1#" << false;
        QTest::newRow("upper, lower and digit") << "Abcdefg1" << true;
        QTest::newRow("lower and digits only") << "abcdefg123" << false;
        QTest::newRow("lower, digits and a special") << "abcdef1!" << true;
        QTest::newRow("upper and special and digit") << "ABCDEF1&" << true;
        QTest::newRow("letters only") << "AbcdEfgh" << false;
        QTest::newRow("a space") << "Abc def1" << false;
        QTest::newRow("a character outside the set") << "Abcdef1+" << false;
        QTest::newRow("15 characters") << "Abcdefghijklm1#" << true;
    }
    void passwordPolicy()
    {
        QFETCH(QString, password);
        QFETCH(bool, accepted);
        QCOMPARE(PasswordChangingView::meetsPolicy(password), accepted);
    }

    void passwordChangeRoad()
    {
        PasswordService::GetInstance()->setPassword("Old#pass1");
        PasswordChangingView view;
        view.show();
        auto *origin = view.findChild<QLineEdit *>("lineEdit_originPassword");
        auto *fresh = view.findChild<QLineEdit *>("lineEdit_newPassword");
        auto *repeat = view.findChild<QLineEdit *>("lineEdit_resetPassword");
        // The hint is real text in the field, so text() returns it. Saving with the fields
        // untouched must still ask for the original password instead of taking the hint for one.
        QCOMPARE(fresh->text(), QStringLiteral("新密码"));
        view.on_pushButton_save_clicked();
        QCOMPARE(view.tipText(), QStringLiteral("请输入原始密码"));

        // Other traffic of the session may arrive meanwhile: only a change of the user's record counts.
        const int before = link.trade.receivedCount(pb::TradingUserInfoUpdateMsg);
        // The new password is valid and repeated correctly, so the wrong original is the one thing
        // that can stop this attempt.
        for (auto pair : { qMakePair(origin, QStringLiteral("Wrong#pass1")),
                 qMakePair(fresh, QStringLiteral("New#pass22")), qMakePair(repeat, QStringLiteral("New#pass22")) }) {
            pair.first->clear();
            pair.first->setText(pair.second);
        }
        view.on_pushButton_save_clicked();
        QCOMPARE(view.tipText(), QStringLiteral("原始密码输入错误"));
        // A refused change must not reach the gateway: the count stays where it was.
        QCOMPARE(link.trade.receivedCount(pb::TradingUserInfoUpdateMsg), before);

        origin->setText("Old#pass1");
        repeat->setText("New#pass2x");
        view.on_pushButton_save_clicked();
        QCOMPARE(view.tipText(), QStringLiteral("两次输入的密码不相符"));

        repeat->setText("New#pass22");
        view.on_pushButton_save_clicked();
        // The tip, the gateway's count and the stored password are read straight after the click,
        // so the save has to be complete when the slot returns.
        QCOMPARE(view.tipText(), QStringLiteral("保存成功"));
        QCOMPARE(link.trade.receivedCount(pb::TradingUserInfoUpdateMsg), before + 1);
        QVERIFY(PasswordService::GetInstance()->checkPassword("New#pass22"));
        QVERIFY(!PasswordService::GetInstance()->checkPassword("Old#pass1"));
    }

    void fundAccountCheck()
    {
        FundAccountCheckingView view;
        view.show();
        auto *password = view.findChild<QLineEdit *>("lineEdit_checkingPwd");
        QCOMPARE(password->text(), FundAccountCheckingView::Placeholder);
        // The placeholder only looks like a password: the gateway gets an empty one.
        auto sentPassword = [this](int nth) {
            const auto message = link.trade.waitForMessage(pb::FundAccLoginReqMsg, nth);
            return message ? VexBizLogic::GetInstance()->getDecryt(
                       QString::fromStdString(message->envelope.fundaccloginrequest().password()))
                           : QStringLiteral("<none>");
        };
        const int before = link.trade.receivedCount(pb::FundAccLoginReqMsg);
        view.on_pushButton_check_clicked();
        QCOMPARE(sentPassword(before + 1), QString());
        password->clear();
        // A field that was emptied is refused on the spot and nothing is sent. That is why the
        // next request to arrive is number before + 2, not before + 3.
        view.on_pushButton_check_clicked();
        QCOMPARE(view.tipText(), QStringLiteral("密码为空"));
        password->setText("123456");
        // Escape closes an ordinary QDialog. Here the view must stay open and keep the typed text,
        // which the next check sends.
        QTest::keyClick(password, Qt::Key_Escape);
        QVERIFY(view.isVisible());
        view.on_pushButton_check_clicked();
        QCOMPARE(view.tipText(), QStringLiteral("校验成功"));
        QCOMPARE(sentPassword(before + 2), QStringLiteral("123456"));
        QVERIFY(view.isVisible());
    }

    // Last: it takes the gateways down.
    void lampsFollowTheLinks()
    {
        MainWindow window;
        // Reconnect failures would end the test run with a restart.
        QObject::disconnect(TCReconnectService::GetInstance(), nullptr, &window, nullptr);
        QObject::disconnect(QCReconnectService::GetInstance(), nullptr, &window, nullptr);
        // Both lamps must be on at the start: the signals checked below mark a change from on to
        // off.
        QVERIFY(window.tradeLamp()->isConnected());
        QVERIFY(window.quoteLamp()->isConnected());
        QSignalSpy tradeDown(&window, &MainWindow::sigTradeGateDisconnected);
        QSignalSpy quoteDown(&window, &MainWindow::sigQuoteGateDisconnected);

        link.quote.reset();
        // The comma expression refreshes the status on each try before reading the lamp; the extra
        // parentheses keep the macro from seeing two arguments.
        QTRY_VERIFY((window.upDateConnectStatus(), !window.quoteLamp()->isConnected()));
        // One more refresh with the link still down must not signal again, so the count of 1 holds
        // for the whole outage.
        window.upDateConnectStatus();
        QCOMPARE(quoteDown.size(), 1);
        QCOMPARE(tradeDown.size(), 0);

        // Refusing comes before dropping; the other way round, a reconnect could slip in between
        // and the lamp might never go off.
        link.trade.refuseConnections(true);
        link.trade.dropConnections();
        QTRY_VERIFY((window.upDateConnectStatus(), !window.tradeLamp()->isConnected()));
        QCOMPARE(tradeDown.size(), 1);

        // A window built while a link is down shows it off and raises nothing until it was up again.
        MainWindow late;
        QObject::disconnect(TCReconnectService::GetInstance(), nullptr, &late, nullptr);
        QObject::disconnect(QCReconnectService::GetInstance(), nullptr, &late, nullptr);
        QSignalSpy lateDown(&late, &MainWindow::sigQuoteGateDisconnected);
        // The lamp of a new window starts off, so the refresh finds no change from on to off and
        // stays silent.
        QVERIFY(!late.quoteLamp()->isConnected());
        late.upDateConnectStatus();
        QCOMPARE(lateDown.size(), 0);
    }
};

// The macro creates the application object before the test object. The moc output is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(tst_MainWindow)
#include "tst_mainwindow.moc"
