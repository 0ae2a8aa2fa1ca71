#include "UpdaterFixture.h"

#include <UpdateServer.h>

#include <QCryptographicHash>
#include <QProcess>
#include <QtTest>

#include <csignal>

using updatertest::description;
using updatertest::Install;

namespace {

// The updater copied into a temporary install, as the client finds it beside itself.
bool installUpdater(const Install &install)
{
    const QString target = install.path("halvaneKalUpdater2.0");
    return QFile::copy(QStringLiteral(VEX_UPDATER_PROGRAM), target)
        && QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void startUpdater(QProcess &process, const Install &install, const QStringList &arguments = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HALVANE_UPDATER_UNATTENDED"), QStringLiteral("1"));
    process.setProcessEnvironment(env);
    // Started from another folder: the updater works in its own.
    process.setWorkingDirectory(install.elsewhere.path());
    process.start(install.path("halvaneKalUpdater2.0"), arguments);
}

} // namespace

// The updater program itself: one per install, its log, its exit codes.
class TestUpdaterProgram : public QObject
{
    Q_OBJECT

private slots:
    // A second start is refused while the first runs and leaves the first's log alone; once the first is killed,
    // the next start runs.
    void oneUpdaterPerInstall()
    {
        Install install;
        QVERIFY(installUpdater(install));
        QVERIFY(install.serve(description("2.0", {})));
        vextest::UpdateServer updates({ install.served.path(), "pfx", true });
        QVERIFY(updates.start());
        updates.setStall(updates.descriptionPath());
        install.writeSettings(updates.port(), "http");

        QProcess first;
        startUpdater(first, install);
        QVERIFY(first.waitForStarted(10000));
        QVERIFY(updates.waitForRequests(1, 30000));
        const QByteArray firstLog = Install::read(install.path("halvaneupdate.log"));
        QVERIFY2(firstLog.contains("HalvaneKal Update application is runing"), firstLog.constData());
        QVERIFY(firstLog.contains("download url:"));

        QProcess second;
        startUpdater(second, install, { "HalvaneKal;/HalvaneKal.zip" });
        QVERIFY(second.waitForFinished(30000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 2);
        QVERIFY(Install::read(install.path("halvaneupdate.log")).startsWith(firstLog));
        QCOMPARE(first.state(), QProcess::Running);

        ::kill(pid_t(first.processId()), SIGKILL);
        QVERIFY(first.waitForFinished(10000));
        // Within the same second the next run writes the very lines the killed one wrote: a last line of the
        // killed run tells its log from the next run's.
        const QByteArray killedLast = "(killed run) its last line\r\n";
        QVERIFY(Install::write(
            install.path("halvaneupdate.log"), Install::read(install.path("halvaneupdate.log")) + killedLast));
        QProcess third;
        startUpdater(third, install);
        QVERIFY(third.waitForStarted(10000));
        QVERIFY(updates.waitForRequests(2, 30000));
        QCOMPARE(third.state(), QProcess::Running);
        const QByteArray thirdLog = Install::read(install.path("halvaneupdate.log"));
        QVERIFY2(!thirdLog.contains(killedLast), thirdLog.constData());
        QCOMPARE(thirdLog.count("HalvaneKal Update application is runing"), 1);
        QVERIFY(thirdLog.contains("download url:"));
        third.kill();
        QVERIFY(third.waitForFinished(10000));
    }

    // Exit codes as a caller reads them: a failed run is not 0; a chosen package list reaches the download step.
    void exitCodes_data()
    {
        QTest::addColumn<QString>("misbehaviour");
        QTest::addColumn<QByteArray>("served");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("logged");
        QTest::newRow("description 404: failed")
            << "404" << description("2.0", {}) << 1 << QByteArray("message box: 文件下载失败，请稍后重试！！");
        QTest::newRow("not available: nothing to do")
            << "" << description("2.0", {}, false) << 0 << QByteArray("message box: 当前更新不可用！");
        QTest::newRow("newer, verified, not a zip: failed before anything is installed")
            << "" << description("2.0", {}) << 1 << QByteArray("压缩包解压失败！");
        QTest::newRow("newer, wrong digest: failed") << "wrong digest" << description("2.0", {}) << 1
                                                     << QByteArray("message box: 升级包halvaneKal校验失败，已取消升级");
    }
    void exitCodes()
    {
        QFETCH(QString, misbehaviour);
        QFETCH(QByteArray, served);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, logged);
        Install install;
        QVERIFY(installUpdater(install));
        QVERIFY(install.installDescription(description("1.0", {})));
        // The whole application as the description names it, with its digest.
        const QByteArray archive("the whole application");
        QVERIFY(Install::write(install.served.filePath("halvaneKal.zip"), archive));
        if (misbehaviour != "wrong digest")
            served.replace("APPMD5", QCryptographicHash::hash(archive, QCryptographicHash::Md5).toHex());
        QVERIFY(install.serve(served));
        vextest::UpdateServer updates({ install.served.path(), "pfx", true });
        QVERIFY(updates.start());
        if (misbehaviour == "404")
            updates.setNotFound(updates.descriptionPath());
        install.writeSettings(updates.port(), "http");

        QProcess updater;
        startUpdater(updater, install);
        QVERIFY(updater.waitForFinished(60000));
        QCOMPARE(updater.exitStatus(), QProcess::NormalExit);
        const QByteArray log = Install::read(install.path("halvaneupdate.log"));
        QVERIFY2(log.contains(logged), log.constData());
        QCOMPARE(updater.exitCode(), exitCode);
        QCOMPARE(Install::read(install.path("updateConfig.json")), description("1.0", {}));
    }
};

QTEST_GUILESS_MAIN(TestUpdaterProgram)
#include "tst_updaterprogram.moc"
