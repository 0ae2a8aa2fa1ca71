#include <SingleInstanceLock.h>

#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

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
    // A port of 127.0.0.1 bound but never listened on: connections to it are refused for as long as the test runs.
    int m_closedSocket = -1;
    quint16 m_closedPort = 0;

public:
    ~tst_HalvaneKal() override
    {
        if (m_closedSocket >= 0)
            ::close(m_closedSocket);
    }
};

void tst_HalvaneKal::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_closedSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    QVERIFY(m_closedSocket >= 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    QCOMPARE(::bind(m_closedSocket, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    QCOMPARE(::getsockname(m_closedSocket, reinterpret_cast<sockaddr *>(&address), &length), 0);
    m_closedPort = ntohs(address.sin_port);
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
    env.insert(QStringLiteral("HVLOG_LEVEL"), QStringLiteral("debug")); // the skin's line
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    client.setProcessEnvironment(env);
    client.setWorkingDirectory(workingDirectory);
    client.start(m_program, { QStringLiteral("--quit-after-startup") });
    if (!client.waitForFinished(vextest::waitBound()))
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

    // A second start keeps the file and picks the light skin from it. Its gateways are at a port that refuses
    // connections, whatever else listens on the default ports of this machine (a demo gateway, say); the host
    // is named, as the client pins the port of its built-in address.
    {
        QSettings settings(m_dir.filePath(QStringLiteral("config/config.ini")), QSettings::IniFormat);
        settings.setValue(QStringLiteral("Login/skin"), QStringLiteral(":/resource/qss/skin_white.qss"));
        for (const char *group : { "Login", "Quote" }) {
            settings.setValue(QStringLiteral("%1/ip").arg(QLatin1String(group)), QStringLiteral("localhost"));
            settings.setValue(QStringLiteral("%1/port").arg(QLatin1String(group)), QString::number(m_closedPort));
        }
    }
    QCOMPARE(run(m_dir.path(), &log), 0);
    QVERIFY2(log.contains("STYLESHEET FILE: :/resource/style/lightblue/skin.qss"), log);
    QVERIFY2(log.contains("HalvaneKal start-up finished"), log);
    QVERIFY2(log.endsWith("close hvlog handle\n"), log);
    // No gateway answers: the transport reports its failed connection attempts and the closing of its loops;
    // anything else logged as an error is a fault.
    for (const QByteArray &line : log.split('\n')) {
        if (line.contains("[error]"))
            QVERIFY2(line.contains("[commoduleuv]") || line.contains("[on_thread]"), line.constData());
    }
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
