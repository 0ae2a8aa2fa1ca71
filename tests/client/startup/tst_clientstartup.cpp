/*
 * Exercises the client's start-up helpers one by one: the settings file and its defaults, the
 * choice of skin and high-DPI scaling, the log line format, owner-only file modes and the report
 * of user activity. Most tests pass plain values in and compare the results, while those that need
 * files build them in a QTemporaryDir of their own. The activity test works on the running
 * application object, which main creates before it hands the test object to Qt Test.
 */
#include "startup/Application.h"
#include "startup/ClientSettings.h"
#include "startup/ClientStartup.h"
#include "startup/LogMessageHandler.h"

#include <SkinChangeInterface.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

class tst_ClientStartup : public QObject
{
    Q_OBJECT

private slots:
    // Slots run in the order declared here. This one switches the whole process to owner-only new
    // files and nothing switches it back, so the later tests create their files under that
    // setting.
    void filesAreOwnerOnly();
    void defaultsWrittenToEmptyFolder();
    void existingFileIsNeverCompleted();
    // Qt Test calls a slot ending in _data first and then runs the slot of the same name once for
    // each row it added.
    void skinKind_data();
    void skinKind();
    void highDpi_data();
    void highDpi();
    void styleSheetsOfBothSkins();
    void logLine_data();
    void logLine();
    void activityReportedOncePerTick();
};

void tst_ClientStartup::defaultsWrittenToEmptyFolder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("config/config.ini")); // no "config" folder yet
    QCOMPARE(ClientStartup::readSkinSetting(path), QStringLiteral(":/resource/qss/client.qss"));
    QVERIFY(QFile::exists(path));

    QSettings settings(path, QSettings::IniFormat);
    // Kept in sorted order because the whole list is compared: a default that is missing and one
    // that was added without being listed here both fail.
    const QStringList expected { "Login/ip", "Login/lockScreen", "Login/port", "Login/prf", "Login/skin", "Login/url",
        "Login/version", "Quote/ip", "Quote/port", "Update/ip", "Update/port", "Update/proto" };
    QStringList keys = settings.allKeys();
    keys.sort();
    QCOMPARE(keys, expected);
    QCOMPARE(settings.value("Login/port").toString(), QStringLiteral("18092"));
    QCOMPARE(settings.value("Login/port").toInt(), 18092);
    QCOMPARE(settings.value("Quote/port").toString(), QStringLiteral("7092"));
    QCOMPARE(settings.value("Update/port").toString(), QStringLiteral("443"));
    QCOMPARE(settings.value("Update/proto").toString(), QStringLiteral("https"));
    QCOMPARE(settings.value("Login/version").toString(), QStringLiteral("1.0.0.0"));
    QCOMPARE(settings.value("Login/lockScreen").toString(), QStringLiteral("1"));
    QCOMPARE(settings.value("Login/prf").toString(), QStringLiteral("0"));
    QCOMPARE(settings.value("Login/ip").toString(), ClientSettings::defaultTradeHost());
    QCOMPARE(settings.value("Login/url").toString(),
        QStringLiteral("http://%1:5000/ip").arg(ClientSettings::defaultTradeHost()));
    // Written as text: the file holds no quoted or typed values.
    QFile file(path);
    // QSettings converts values while reading, so only the raw bytes can show how the defaults
    // were stored.
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QVERIFY(text.contains("port=18092\n"));
    QVERIFY(!text.contains("@Variant"));
}

void tst_ClientStartup::existingFileIsNeverCompleted()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("config.ini"));
    {
        // The inner block closes the file, so the text is on disk before readSkinSetting opens the
        // same path.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Login]\nip=gw.example\nuserName=trader01\n");
    }
    // The file has no Login/skin, so the default comes back as a return value only. The byte
    // comparison below shows that neither this key nor another default was written into it.
    QCOMPARE(ClientStartup::readSkinSetting(path), QStringLiteral(":/resource/qss/client.qss"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("[Login]\nip=gw.example\nuserName=trader01\n"));

    // The temporary QSettings is destroyed at the end of the statement, which writes the change
    // out before the next read.
    QSettings(path, QSettings::IniFormat).setValue("Login/skin", ":/resource/qss/skin_white.qss");
    QCOMPARE(ClientStartup::readSkinSetting(path), QStringLiteral(":/resource/qss/skin_white.qss"));
}

void tst_ClientStartup::skinKind_data()
{
    QTest::addColumn<QString>("skin");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("folder");
    QTest::newRow("default dark skin") << ":/resource/qss/client.qss" << 0 << ":/resource/style/darkblue";
    QTest::newRow("white skin") << ":/resource/qss/skin_white.qss" << 1 << ":/resource/style/lightblue";
    // Kind 0 needs the exact resource path. A capital C or a missing folder already gives kind 1,
    // the light style.
    QTest::newRow("case counts") << ":/resource/qss/Client.qss" << 1 << ":/resource/style/lightblue";
    QTest::newRow("name without folder") << "client.qss" << 1 << ":/resource/style/lightblue";
    QTest::newRow("empty") << "" << 1 << ":/resource/style/lightblue";
}

void tst_ClientStartup::skinKind()
{
    QFETCH(QString, skin);
    QFETCH(int, kind);
    QFETCH(QString, folder);
    QCOMPARE(ClientStartup::skinKindFor(skin), kind);
    // Takes the expected kind from the row, not the result of skinKindFor, so the folder mapping
    // is checked on its own.
    QCOMPARE(ClientStartup::styleFolderFor(kind), folder);
}

void tst_ClientStartup::highDpi_data()
{
    QTest::addColumn<bool>("known");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("variable");
    QTest::addColumn<bool>("attributes");
    // The one row where the two flags differ: without a known size the variable is set but the
    // attributes are not.
    QTest::newRow("screen unknown") << false << QSize() << true << false;
    QTest::newRow("1920 x 1080") << true << QSize(1920, 1080) << false << false;
    // Both sides must exceed 1920 x 1080. Exactly that size stays unscaled, 1921 x 1081 is scaled,
    // and 2560 x 1080 is not, because its height is not above 1080.
    QTest::newRow("1921 x 1081") << true << QSize(1921, 1081) << true << true;
    QTest::newRow("wider only") << true << QSize(2560, 1080) << false << false;
    QTest::newRow("3840 x 2160") << true << QSize(3840, 2160) << true << true;
}

void tst_ClientStartup::highDpi()
{
    QFETCH(bool, known);
    QFETCH(QSize, size);
    QFETCH(bool, variable);
    QFETCH(bool, attributes);
    const ClientStartup::HighDpi decision
        = ClientStartup::highDpiFor(known ? std::optional<QSize>(size) : std::nullopt);
    QCOMPARE(decision.setScaleFactorVariable, variable);
    QCOMPARE(decision.setAttributes, attributes);
}

void tst_ClientStartup::styleSheetsOfBothSkins()
{
    for (int kind : { 0, 1 }) {
        // The client applies exactly the sheets of the skin service.
        const QString sheet = ClientStartup::loadStyleSheets(ClientStartup::styleFolderFor(kind));
        // Guards the comparison below, which two empty sheets would also pass.
        QVERIFY(sheet.contains(QLatin1String("#frameCommon")));
        QCOMPARE(sheet, SkinChangeInterface::styleSheet(kind));
    }
    QVERIFY(ClientStartup::loadStyleSheets(QStringLiteral(":/no/such/folder")).isEmpty());
}

void tst_ClientStartup::logLine_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("line");
    QTest::addColumn<QByteArray>("function");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("level");
    QTest::newRow("warning with context") << QByteArray("login.cpp") << 12 << QByteArray("void f()")
                                          << int(QtWarningMsg) << "login.cpp(12).void f().gateway down" << 3;
    // A context without file and function still keeps its separators: "(0)." and an empty function
    // followed by "." give "(0)..gateway down".
    QTest::newRow("debug without context")
        << QByteArray() << 0 << QByteArray() << int(QtDebugMsg) << "(0)..gateway down" << 1;
    QTest::newRow("info") << QByteArray("a.cpp") << 1 << QByteArray("g") << int(QtInfoMsg) << "a.cpp(1).g.gateway down"
                          << 2;
    QTest::newRow("critical") << QByteArray("a.cpp") << 1 << QByteArray("g") << int(QtCriticalMsg)
                              << "a.cpp(1).g.gateway down" << 4;
    // Levels rise with severity from debug 1 through info 2, warning 3 and critical 4 to fatal 5.
    // The numeric values of QtMsgType do not follow that order (QtInfoMsg is the highest), so the
    // level cannot be computed from the type.
    QTest::newRow("fatal is kept") << QByteArray("a.cpp") << 1 << QByteArray("g") << int(QtFatalMsg)
                                   << "a.cpp(1).g.gateway down" << 5;
}

void tst_ClientStartup::logLine()
{
    QFETCH(QByteArray, file);
    QFETCH(int, line);
    QFETCH(QByteArray, function);
    QFETCH(int, type);
    QFETCH(QString, expected);
    QFETCH(int, level);
    // QMessageLogContext stores only the pointers, so the fetched byte arrays must outlive it. An
    // empty QByteArray would yield a pointer to "" instead of null, hence the explicit nullptr.
    const QMessageLogContext context(file.isEmpty() ? nullptr : file.constData(), line,
        function.isEmpty() ? nullptr : function.constData(), "default");
    QCOMPARE(formatLogLine(context, QStringLiteral("gateway down")), expected);
    QCOMPARE(logLevelFor(static_cast<QtMsgType>(type)), level);
}

// The screen lock restarts its countdown at most once per tick, and only after real input.
void tst_ClientStartup::activityReportedOncePerTick()
{
    // The cast gives null unless main created an Application, since a plain QApplication has no
    // userActivity signal.
    auto *app = qobject_cast<Application *>(qApp);
    QVERIFY(app);
    QSignalSpy spy(app, &Application::userActivity);
    QWidget widget;
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    // The result is ignored on purpose: showing the window may or may not cause a report, and
    // clear() drops it so that counting starts from zero.
    spy.wait(150); // one quiet tick
    spy.clear();
    QVERIFY(!spy.wait(150)); // no input, no report

    // Two keys in quick succession must merge into one report. The wait ends at the first signal,
    // so a further quiet wait is needed to show that no second one follows.
    QTest::keyClick(&widget, Qt::Key_A);
    QTest::keyClick(&widget, Qt::Key_B);
    QVERIFY(spy.wait(vextest::waitBound()));
    QCOMPARE(spy.count(), 1);
    QVERIFY(!spy.wait(150));
    QCOMPARE(spy.count(), 1);
}

// After a first start (umask) and after a start over files and folders left readable by all.
void tst_ClientStartup::filesAreOwnerOnly()
{
    QTemporaryDir program;
    QVERIFY(program.isValid());
    const QDir dir(program.path());
    // The mask drops Qt's separate owner digit and keeps user, group and other. Qt's flags are
    // hexadecimal digits that read like octal modes, so 0x0600 means read and write for the user
    // alone.
    const auto mode = [&](const QString &name) { return int(QFileInfo(dir.filePath(name)).permissions() & 0x0777); };
    const QFileDevice::Permissions open = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
        | QFileDevice::ReadOther | QFileDevice::ReadUser;
    const QStringList files { "config/config.ini", "config/security_info.csv", "HalvaneKal.db", "HalvaneKal.db-journal",
        "log/HalvaneKal.log", "log/HalvaneKal.1.log" };
    QVERIFY(dir.mkpath("config") && dir.mkpath("log") && dir.mkpath("plugins"));
    for (const QString &name : files) {
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        // Set explicitly, so that the files start readable by group and others whatever umask the
        // test was started with.
        QVERIFY(QFile::setPermissions(f.fileName(), open));
    }

    // The result counts the entries whose mode was changed: six files plus the folders config and
    // log give 8. The repeated call below finds nothing left to tighten and returns 0.
    QCOMPARE(ClientStartup::keepFilesOwnerOnly(dir.path(), dir.filePath("log")), files.size() + 2);
    for (const QString &name : files)
        QCOMPARE(mode(name), 0x0600);
    QCOMPARE(mode("config"), 0x0700);
    QCOMPARE(mode("log"), 0x0700);
    // This has to come before makeNewFilesOwnerOnly, and the folder has to be made before it too:
    // created afterwards, plugins would have mode 0x0700 from the start. It also relies on the
    // starting umask leaving group or others some access.
    QVERIFY(mode("plugins") != 0x0700); // what holds no secret is left alone
    QCOMPARE(ClientStartup::keepFilesOwnerOnly(dir.path(), dir.filePath("log")), 0);

    // New files of the process are owner-only from the start.
    ClientStartup::makeNewFilesOwnerOnly();
    {
        // The block matters: QSettings writes the file when it is destroyed at the latest, and the
        // mode can be read only once the file exists.
        QSettings settings(dir.filePath("config/new.ini"), QSettings::IniFormat);
        settings.setValue("a", 1);
    }
    QCOMPARE(mode("config/new.ini"), 0x0600);
    QVERIFY(dir.mkpath("log2"));
    QCOMPARE(mode("log2"), 0x0700);
}

int main(int argc, char *argv[])
{
    // Written out instead of using QTEST_MAIN, which would create a standard Qt application object
    // and make the cast in activityReportedOncePerTick fail.
    Application app(argc, argv, 50);
    tst_ClientStartup test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_clientstartup.moc"
