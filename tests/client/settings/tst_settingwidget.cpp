/*
 * Drives the settings dialog, its switch control and the version page through their widgets and
 * slots, with settings in a temporary config file and the time taken from a clock set by hand. A
 * typical test stores keys, sets the clock or the login data, builds a dialog, which picks them up
 * while it is constructed, and then compares widgets, signals and the file. Restart polls are
 * direct calls of the monitor's slot, so nothing waits for real minutes. The config path and the
 * clock are static hooks, and the business data sits in singletons that outlive a single test.
 */
#include "settings/SettingWidget.h"
#include "settings/SwitchButton.h"
#include "settings/VersionWidget.h"
#include "startup/PluginListMgr.h"

#include <ClientConfig.h>
#include <VexBizLogic.h>
#include <VexBusinessData.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTimeEdit>
#include <QTimer>
#include <QtTest>

namespace {

// Fixed base for the day offsets, so the once-a-day rule can be checked by moving to the next
// date.
const QDate kDay(2026, 12, 18);

// The text must match the format with its three millisecond digits: at("14:59:59.500", 1) is half
// a second before 15:00 on 19 December 2026. Text that does not parse would end up as midnight.
QDateTime at(const QString &time, int days = 0)
{
    return QDateTime(kDay.addDays(days), QTime::fromString(time, QStringLiteral("HH:mm:ss.zzz")));
}

// One poll of the restart monitor at a wall-clock time: the expected delay until the next poll, or 0 when it
// fires.
struct Poll
{
    QString time;
    // In milliseconds; 0 is not a delay but marks a poll at which the restart signal must come.
    int expected;
    int days = 0;
};

} // namespace

// The data table carries these types in QVariant, which needs the declarations, and the macro has
// to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Poll)
Q_DECLARE_METATYPE(QList<Poll>)

class tst_SettingWidget : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    // The installed lambda reads this at the time of the call, so assigning it moves the time for
    // a dialog that already exists.
    QDateTime clock;

    // Opens a new object on the same file per call; a temporary hands its changes over when it
    // dies at the end of the statement.
    QSettings settings() const { return QSettings(ClientConfig::filePath(), QSettings::IniFormat); }

private slots:
    void initTestCase()
    {
        ClientConfig::setFilePath(dir.filePath("config.ini"));
        SettingWidget::setClock([this] { return clock; });
        TSMdcSecurityInfoField security {};
        security.SecurityType = 2;
        VexBusinessData::GetInstance()->AddSecurityInfo({ security });
    }
    void cleanupTestCase()
    {
        // The hook holds a lambda that captured this, so it is dropped before the test object goes
        // away.
        SettingWidget::setClock(nullptr);
        ClientConfig::setFilePath(QString());
    }
    // Qt Test runs this before each data row too, so a value saved by one row does not reach the
    // next through the file.
    void init()
    {
        QFile::remove(ClientConfig::filePath());
        clock = at("10:00:00.000");
    }

    void firstStartWritesOnlyTheQuoteDefaults()
    {
        SettingWidget dialog(nullptr);
        QSettings file(ClientConfig::filePath(), QSettings::IniFormat);
        QCOMPARE(file.value("Login/quoteSetting").toString(), QStringLiteral("0"));
        QCOMPARE(file.value("Login/quoteSettingBuyPric").toString(), QStringLiteral("1"));
        QCOMPARE(file.value("Login/quoteSettingSellPric").toString(), QStringLiteral("1"));
        QCOMPARE(file.value("Login/defaultModule").toInt(), 0);
        // Through toString() a missing key and an empty value look the same, so contains() is what
        // proves that nothing was written.
        for (const char *key : { "Login/autoLogin", "Login/autoRestart", "Login/restartTime" })
            QVERIFY2(!file.contains(key), key);
        // isHidden() tells whether the box itself was hidden. isVisible() would prove nothing,
        // being false for children of a dialog that is not shown.
        QVERIFY(dialog.findChild<QComboBox *>("comboBox_quoteBuy")->isHidden());
        auto *time = dialog.findChild<QTimeEdit *>("timeEdit_autoRestart");
        QCOMPARE(time->time(), QTime(8, 55));
        QVERIFY(!time->isEnabled());
        QVERIFY(!dialog.restartTimer()->isActive());
    }

    void storedPriceLevelsAreShown()
    {
        {
            // The inner scope ends this object, which hands the values over before the dialog
            // reads them.
            QSettings file(ClientConfig::filePath(), QSettings::IniFormat);
            file.setValue("Login/quoteSetting", "1");
            file.setValue("Login/quoteSettingBuyPric", "3");
            file.setValue("Login/quoteSettingSellPric", "0");
        }
        SettingWidget dialog(nullptr);
        auto *buy = dialog.findChild<QComboBox *>("comboBox_quoteBuy");
        QVERIFY(!buy->isHidden());
        // The stored value picks the entry: "3" comes up as 卖三价 and "0" as 最新价.
        QCOMPARE(buy->currentText(), QStringLiteral("卖三价"));
        QCOMPARE(dialog.findChild<QComboBox *>("comboBox_quoteSell")->currentText(), QStringLiteral("最新价"));
    }

    void passwordButtonFollowsTheLoginType_data()
    {
        QTest::addColumn<int>("loginType");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("login type 1 may change the password") << 1 << true;
        QTest::newRow("login type 0 may not") << 0 << false;
        QTest::newRow("login type 2 may not") << 2 << false;
    }
    void passwordButtonFollowsTheLoginType()
    {
        QFETCH(int, loginType);
        QFETCH(bool, enabled);
        TSLoginParamField param {};
        param.LoginType = loginType;
        // Set before the dialog is built, because the button is checked straight after
        // construction.
        VexBizLogic::GetInstance()->setLoginParam(param);
        SettingWidget dialog(nullptr);
        QCOMPARE(dialog.findChild<QPushButton *>("btnPasswordSetting")->isEnabled(), enabled);
    }

    void aDefaultModuleNotOfferedIsReplacedByTheFirst()
    {
        QVERIFY(PluginListMgr::GetInstance()->FillContentByJsonString(QStringLiteral(
                    R"({ "MenuList": [ { "FuncID": 100, "Name": "T", "Caption": "交易", "SubMenu": [
                    { "FuncID": 101, "Name": "A", "Caption": "快手" }, { "FuncID": 103, "Name": "B", "Caption": "多账户" } ] } ] })"))
            == QStringLiteral("1"));
        QList<TSFuncField> funcs;
        // Pairs of function id and order number. 999 has the lowest order but is not in the menu,
        // so it is not offered; 103 with order 1 then comes before 101, although the menu lists
        // 101 first.
        for (auto f : { qMakePair(103, 1), qMakePair(101, 2), qMakePair(999, 0) }) {
            TSFuncField field {};
            field.FuncId = f.first;
            field.Order_No = f.second;
            funcs << field;
        }
        VexBusinessData::GetInstance()->AddUserFuncs(funcs);
        settings().setValue("Login/defaultModule", 555);
        SettingWidget dialog(nullptr);
        auto *modules = dialog.findChild<QComboBox *>("comboBox_defaultModule");
        QCOMPARE(modules->count(), 2);
        QCOMPARE(modules->itemText(0), QStringLiteral("103 多账户"));
        // The stored 555 matches neither entry, so building the dialog has already written the
        // first one, 103, to the file.
        QCOMPARE(settings().value("Login/defaultModule").toInt(), 103);
        modules->setCurrentIndex(1);
        QCOMPARE(settings().value("Login/defaultModule").toInt(), 101);
        VexBusinessData::GetInstance()->AddUserFuncs({});
    }

    // The monitor restarts at the restart time, once a day: a poll up to a second late still restarts, a later one
    // skips that day, a client started by the restart does not restart again, and the time used is the one the
    // editor shows.
    void restartMonitor_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("builtAt");
        QTest::addColumn<QList<Poll>>("polls");

        // The delays for 180, 90, 60, 30 and 0.8 seconds left are 120, 60, 1, 1 and 0.8 seconds:
        // no delay reaches past the restart time.
        QTest::newRow("polls closer as the time nears, fires at the time")
            << "15:00:00.000"
            << "14:00:00.000"
            << QList<Poll> { { "14:57:00.000", 120000 }, { "14:58:30.000", 60000 }, { "14:59:00.000", 1000 },
                   { "14:59:30.000", 1000 }, { "14:59:59.200", 800 }, { "15:00:00.000", 0 } };
        // Exactly 1000 ms late is still in time; the next row shows that 1001 ms is not.
        QTest::newRow("a poll a second late still fires, and only once")
            << "15:00:00.000"
            << "14:00:00.000"
            << QList<Poll> { { "15:00:01.000", 0 }, { "15:00:02.000", 120000 }, { "23:59:00.000", 120000 } };
        QTest::newRow("a poll later than a second skips that day")
            << "15:00:00.000"
            << "14:00:00.000"
            << QList<Poll> { { "15:00:01.001", 120000 }, { "15:20:00.000", 120000 }, { "14:59:59.500", 500, 1 },
                   { "15:00:00.000", 0, 1 } };
        QTest::newRow("a machine waking in the session does not restart for a morning time")
            << "08:55:00.000"
            << "08:00:00.000"
            << QList<Poll> { { "09:30:00.000", 120000 }, { "14:00:00.000", 120000 }, { "08:53:30.000", 60000, 1 },
                   { "08:55:00.000", 0, 1 } };
        // The first poll is only a second late and would fire, but the dialog was built after the
        // restart time had passed.
        QTest::newRow("a client rebuilt just after the restart waits for the next day")
            << "15:00:00.000"
            << "15:00:00.500"
            << QList<Poll> { { "15:00:01.000", 120000 }, { "15:02:00.000", 120000 }, { "14:59:59.500", 500, 1 },
                   { "15:00:00.000", 0, 1 } };
        QTest::newRow("a stored time outside the range is used as the editor shows it")
            << "03:00:00.000"
            << "02:00:00.000"
            << QList<Poll> { { "03:00:00.000", 120000 }, { "08:53:30.000", 60000 }, { "08:55:00.000", 0 } };
    }
    void restartMonitor()
    {
        QFETCH(QString, stored);
        QFETCH(QString, builtAt);
        QFETCH(QList<Poll>, polls);
        {
            QSettings file(ClientConfig::filePath(), QSettings::IniFormat);
            file.setValue("Login/autoRestart", "1");
            // Stored as milliseconds since midnight, so 15:00 is 54000000.
            file.setValue("Login/restartTime", QTime::fromString(stored, "HH:mm:ss.zzz").msecsSinceStartOfDay());
        }
        // Has to precede construction, since the time at which the dialog is built decides whether
        // today's restart is still due.
        clock = at(builtAt);
        SettingWidget dialog(nullptr);
        QSignalSpy restarts(&dialog, &SettingWidget::sig_restartApp);
        QVERIFY(dialog.restartTimer()->isActive());
        int fired = 0;
        // No event loop runs inside this loop, so the real timer adds no polls of its own.
        for (const Poll &poll : polls) {
            clock = at(poll.time, poll.days);
            dialog.slotMonitorRestartTimeout();
            if (poll.expected == 0) {
                ++fired;
                QVERIFY2(!dialog.restartTimer()->isActive(), qPrintable(poll.time));
            } else {
                QCOMPARE(dialog.restartCheckInterval(), poll.expected);
                // The timer stops when the restart fires, yet a row may go on polling; then only
                // the computed interval can be compared.
                if (dialog.restartTimer()->isActive())
                    QCOMPARE(dialog.restartTimer()->interval(), poll.expected);
            }
            QCOMPARE(restarts.size(), fired);
        }
    }

    void turningAutoRestartOffStopsTheMonitor()
    {
        clock = at("14:00:00.000");
        SettingWidget dialog(nullptr);
        QSignalSpy restarts(&dialog, &SettingWidget::sig_restartApp);
        dialog.slotSwitchAutoRestartClicked(true);
        QVERIFY(dialog.restartTimer()->isActive());
        QCOMPARE(settings().value("Login/autoRestart").toString(), QStringLiteral("1"));
        dialog.slotSwitchAutoRestartClicked(false);
        QVERIFY(!dialog.restartTimer()->isActive());
        // While the switch is off, a changed time is saved but must not start the monitor: 08:55
        // is stored as 32100000.
        dialog.slotRestartTimeChanged();
        QVERIFY(!dialog.restartTimer()->isActive());
        QCOMPARE(settings().value("Login/restartTime").toInt(), QTime(8, 55).msecsSinceStartOfDay());
        QCOMPARE(restarts.size(), 0);
    }

    void switchReportsOnlyItsFinalState()
    {
        SwitchButton button(false);
        QSignalSpy clicked(&button, &SwitchButton::clicked);
        QTest::mouseRelease(&button, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QVERIFY(!button.isChecked());
        // The state and the track colour change on release, while the knob is still at 14, its
        // place when off.
        QTest::mouseRelease(&button, Qt::LeftButton, Qt::NoModifier, QPoint(35, 25));
        QVERIFY(button.isChecked());
        QCOMPARE(button.trackColor(), QColor("#5C6899"));
        QCOMPARE(button.knobPosition(), 14);
        button.slotTimeout();
        QTest::mouseRelease(&button, Qt::LeftButton, Qt::NoModifier, QPoint(35, 25));
        // Two toggles, on and then off, give one signal with the final state. The macro runs the
        // event loop until it arrives.
        QTRY_COMPARE(clicked.size(), 1);
        QCOMPARE(clicked.at(0).at(0).toBool(), false);
        QCOMPARE(button.knobPosition(), 14);
        // Setting the state from code puts the knob at 34 at once and emits no clicked.
        button.setChecked(true);
        QCOMPARE(button.knobPosition(), 34);
        QCOMPARE(clicked.size(), 1);
    }

    void versionNotesAreShownAsText()
    {
        VersionWidget page;
        // The source holds a backslash and an n, which the page turns into a line break, while the
        // tags stay literal text.
        page.addVersionInfo("v3.4.4", "修复<b>问题</b>\\n<img src=x>");
        // A version already listed keeps its row and its first note.
        page.addVersionInfo("v3.4.4", "second note");
        QCOMPARE(page.rowCount(), 1);
        QLabel *note = page.noteLabel("v3.4.4");
        QCOMPARE(note->textFormat(), Qt::PlainText);
        QCOMPARE(note->text(), QStringLiteral("修复<b>问题</b>\n<img src=x>"));
        // The build line names the Qt the program runs with.
        auto *notice = page.findChild<QLabel *>(QStringLiteral("labelVersionNotice"));
        QVERIFY(notice);
        // The space after %1 makes the whole version number match, not just the start of a longer
        // one.
        QVERIFY2(notice->text().contains(QStringLiteral("Qt %1 ").arg(QLatin1String(qVersion()))),
            qPrintable(notice->text()));
    }
};

QTEST_MAIN(tst_SettingWidget)
#include "tst_settingwidget.moc"
