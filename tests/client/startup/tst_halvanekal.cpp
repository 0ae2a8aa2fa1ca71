#include <SingleInstanceLock.h>

#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

// Starts the real client from a copy of its folder: the program, its plug-in list and one plug-in.
class tst_HalvaneKal : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void startsAndEndsCleanly();
    void secondClientFromTheSameFolderStops();

private:
    int run(const QString &workingDirectory, QByteArray *log);

    QTemporaryDir m_dir;
    QString m_program;
};

void tst_HalvaneKal::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_program = m_dir.filePath(QStringLiteral("HalvaneKal"));
    QVERIFY(QFile::copy(QStringLiteral(HALVANEKAL_PROGRAM), m_program));
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("plugins")));
    QVERIFY(QFile::copy(QStringLiteral(HALVANEKAL_TEST_PLUGIN), m_dir.filePath(QStringLiteral("plugins/libalpha.so"))));
    QFile list(m_dir.filePath(QStringLiteral("pluginlist.json")));
    QVERIFY(list.open(QIODevice::WriteOnly));
    list.write(R"({"MenuList":[{"FuncID":1,"Caption":"a","SubMenu":[{"FuncID":101,"Name":"Alpha","Caption":"A"}]}]})");
}

int tst_HalvaneKal::run(const QString &workingDirectory, QByteArray *log)
{
    QFile::remove(m_dir.filePath(QStringLiteral("log/HalvaneKal.log")));
    QProcess client;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("HVLOG_DIR"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    client.setProcessEnvironment(env);
    client.setWorkingDirectory(workingDirectory);
    client.start(m_program, { QStringLiteral("--quit-after-startup") });
    if (!client.waitForFinished(60000))
        return -1;
    QFile file(m_dir.filePath(QStringLiteral("log/HalvaneKal.log")));
    *log = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    if (client.exitStatus() != QProcess::NormalExit)
        return -2;
    return client.exitCode();
}

void tst_HalvaneKal::startsAndEndsCleanly()
{
    // Started from another folder: relative paths still mean the program's folder.
    QTemporaryDir elsewhere;
    QByteArray log;
    QCOMPARE(run(elsewhere.path(), &log), 0);

    QVERIFY2(log.contains("STYLESHEET FILE: :/resource/style/darkblue/skin.qss"), log);
    QVERIFY2(log.contains("plug-in Alpha 1.0.0 loaded"), log);
    QVERIFY2(log.contains("HalvaneKal start-up finished"), log);
    QVERIFY2(log.endsWith("close hvlog handle\n"), log);
    QVERIFY(!log.contains("error in loading plugin's config files."));
    // No gateway runs here: the transport reports its failed connection attempts and the closing of its loops;
    // anything else logged as an error is a fault.
    for (const QByteArray &line : log.split('\n')) {
        if (line.contains("[error]"))
            QVERIFY2(line.contains("[commoduleuv]") || line.contains("[on_thread]"), line.constData());
    }

    // The defaults went beside the program, not into the folder it was started from.
    QVERIFY(QFile::exists(m_dir.filePath(QStringLiteral("config/config.ini"))));
    QVERIFY(!QFile::exists(elsewhere.filePath(QStringLiteral("config/config.ini"))));
    // The twelve defaults, and what the login window adds: its missing flags and the auto-login choice.
    QStringList keys = QSettings(m_dir.filePath(QStringLiteral("config/config.ini")), QSettings::IniFormat).allKeys();
    keys.sort();
    QCOMPARE(keys,
        QStringList({ "Login/autoLogin", "Login/ip", "Login/lockScreen", "Login/lynxe", "Login/port", "Login/prf",
            "Login/quote", "Login/skin", "Login/url", "Login/version", "Quote/ip", "Quote/port", "Update/ip",
            "Update/port", "Update/proto" }));
    QVERIFY(QDir(elsewhere.path()).isEmpty());

    // A second start keeps the file and picks the light skin from it.
    QSettings(m_dir.filePath(QStringLiteral("config/config.ini")), QSettings::IniFormat)
        .setValue(QStringLiteral("Login/skin"), QStringLiteral(":/resource/qss/skin_white.qss"));
    QCOMPARE(run(m_dir.path(), &log), 0);
    QVERIFY2(log.contains("STYLESHEET FILE: :/resource/style/lightblue/skin.qss"), log);
}

void tst_HalvaneKal::secondClientFromTheSameFolderStops()
{
    vex::SingleInstanceLock first(m_dir.filePath(QStringLiteral("HalvaneKal.lock")));
    QCOMPARE(first.tryLock(), vex::SingleInstanceLock::Acquired);
    QByteArray log;
    QCOMPARE(run(m_dir.path(), &log), 0);
    QVERIFY2(log.contains("another client runs from this folder"), log);
    QVERIFY(!log.contains("start-up finished"));
}

QTEST_GUILESS_MAIN(tst_HalvaneKal)
#include "tst_halvanekal.moc"
