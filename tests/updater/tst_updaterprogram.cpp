/*
 * Runs the built updater programs as separate processes in temporary installs and judges them from
 * outside: by exit code, by the log in the install, by stderr and by the requests a local server
 * counted. Each test copies the program in, prepares the installed and the served descriptions,
 * starts the server and writes its port to the settings before the updater starts. The archives
 * served are not zips, so even a run that passes the digest check stops at unpacking. The
 * install's lock and log are what successive runs share.
 */
#include "UpdaterFixture.h"

#include <UpdateServer.h>

#include <SingleInstanceLock.h>

#include <QCryptographicHash>
#include <QProcess>
#include <QtTest>

#include <csignal>

using updatertest::description;
using updatertest::Install;

namespace {

// The updater copied into a temporary install, as the client finds it beside itself.
bool installUpdater(const Install &install, const QString &program = QStringLiteral(VEX_UPDATER_PROGRAM))
{
    // The copy keeps the program's own file name, and startUpdater() must be given that same name.
    // QFile::copy() does not overwrite, so a second call for the same install and program returns
    // false.
    const QString target = install.path(QFileInfo(program).fileName());
    return QFile::copy(program, target)
        && QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Only starts the process: the caller waits for it and reads the outcome. The default name is a
// literal, so it has to match the file name installUpdater() took from VEX_UPDATER_PROGRAM; the
// older program needs its name passed in.
void startUpdater(QProcess &process, const Install &install, const QStringList &arguments = {},
    const QString &program = QStringLiteral("halvaneKalUpdater2.0"))
{
    // setProcessEnvironment() replaces the whole environment, so the additions go on top of the
    // system's; starting from an empty one would lose PATH and the library settings.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets a program with windows start on a machine without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HALVANE_UPDATER_UNATTENDED"), QStringLiteral("1"));
    process.setProcessEnvironment(env);
    // Started from another folder: the updater works in its own.
    process.setWorkingDirectory(install.elsewhere.path());
    process.start(install.path(program), arguments);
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
        // The stalled description holds the first updater in the middle of its check. Without the
        // stall it could end by itself, and the second start would then meet nobody.
        updates.setStall(updates.descriptionPath());
        install.writeSettings(updates.port(), "http");

        QProcess first;
        startUpdater(first, install);
        QVERIFY(first.waitForStarted(vextest::waitBound()));
        // A request at the server shows that the first run is past its start-up, so the log read
        // next already has its opening lines.
        QVERIFY(updates.waitForRequests(1, vextest::waitBound()));
        const QByteArray firstLog = Install::read(install.path("halvaneupdate.log"));
        QVERIFY2(firstLog.contains("HalvaneKal Update application is runing"), firstLog.constData());
        QVERIFY(firstLog.contains("download url:"));

        QProcess second;
        // This start carries a package list while the first had none: the refusal does not depend
        // on the two asking for the same thing.
        startUpdater(second, install, { "HalvaneKal;/HalvaneKal.zip" });
        QVERIFY(second.waitForFinished(vextest::waitBound()));
        // QProcess::exitCode() means something only after a normal exit, so the status is checked
        // first, here and in the tests below.
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 2);
        // A prefix is compared, not the whole file, because the first run is still alive and may
        // add lines. What must not happen is that the second start empties or rewrites the log.
        QVERIFY(Install::read(install.path("halvaneupdate.log")).startsWith(firstLog));
        QCOMPARE(first.state(), QProcess::Running);

        ::kill(pid_t(first.processId()), SIGKILL);
        // SIGKILL gives the updater no chance to tidy up, so whatever marks the install as taken
        // must not outlive its process. Waiting makes sure the process is gone before its log is
        // changed and the next one starts.
        QVERIFY(first.waitForFinished(vextest::waitBound()));
        // Within the same second the next run writes the very lines the killed one wrote: a last line of the
        // killed run tells its log from the next run's.
        const QByteArray killedLast = "(killed run) its last line\r\n";
        QVERIFY(Install::write(
            install.path("halvaneupdate.log"), Install::read(install.path("halvaneupdate.log")) + killedLast));
        QProcess third;
        startUpdater(third, install);
        QVERIFY(third.waitForStarted(vextest::waitBound()));
        // The 2 counts the killed run's request as well: the new one is the third run's, which is
        // stalled in the same place and so is still running at the next check.
        QVERIFY(updates.waitForRequests(2, vextest::waitBound()));
        QCOMPARE(third.state(), QProcess::Running);
        const QByteArray thirdLog = Install::read(install.path("halvaneupdate.log"));
        QVERIFY2(!thirdLog.contains(killedLast), thirdLog.constData());
        // Exactly one opening line, and no trace of the marker, means the log was begun anew.
        // Appending would give two.
        QCOMPARE(thirdLog.count("HalvaneKal Update application is runing"), 1);
        QVERIFY(thirdLog.contains("download url:"));
        third.kill();
        QVERIFY(third.waitForFinished(vextest::waitBound()));
    }

    // Exit codes as a caller reads them: a failed run is not 0; a chosen package list reaches the download step.
    void exitCodes_data()
    {
        // Only "404" and "wrong digest" change how the run is set up; rows with an empty
        // misbehaviour differ just in the description served.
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
        // The description holds APPMD5 where the digest belongs. Normally it becomes the MD5 of
        // the archive in hex; for "wrong digest" the word stays, so no archive can match it. The
        // replacement has to come before serve(), which is given the finished text.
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
        QVERIFY(updater.waitForFinished(vextest::waitBound()));
        QCOMPARE(updater.exitStatus(), QProcess::NormalExit);
        const QByteArray log = Install::read(install.path("halvaneupdate.log"));
        // The log is checked before the exit code, so that a run that went wrong shows its log in
        // the test output instead of just two numbers.
        QVERIFY2(log.contains(logged), log.constData());
        QCOMPARE(updater.exitCode(), exitCode);
        // In each row the installed description is still 1.0, even where 2.0 was fetched: a run
        // that does not get through the installation must not pass for the new version.
        QCOMPARE(Install::read(install.path("updateConfig.json")), description("1.0", {}));
    }

    // The two programs built from the same parts, where they differ: the older one does not run beside this
    // install's client, and without packages it installs only a newer version.
    void variants_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("situation");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("told");
        const QString current = QStringLiteral(VEX_UPDATER_PROGRAM);
        const QString older = QStringLiteral(VEX_UPDATER_OLDER_PROGRAM);
        QTest::newRow("2.0 beside a running client: goes on to the check")
            << current << "client runs" << 1 << QByteArray("压缩包解压失败！");
        QTest::newRow("older beside a running client: refuses to start")
            << older << "client runs" << 2 << QByteArray("message box: halvaneKalUpdater软件已运行");
        QTest::newRow("2.0, whole application of the installed version: installs it again")
            << current << "same version" << 1 << QByteArray("压缩包解压失败！");
        QTest::newRow("older, whole application of the installed version: nothing to do")
            << older << "same version" << 0 << QByteArray("message box: 当前版本已经是最新");
        QTest::newRow("older, whole application of a newer version: installs it")
            << older << "newer" << 1 << QByteArray("压缩包解压失败！");
    }
    // Each row ends in one of three ways: refused with 2, nothing to do with 0, or 1 when the run
    // got as far as unpacking the archive. Code 1 with the unpacking message therefore proves that
    // the program decided to install.
    void variants()
    {
        QFETCH(QString, program);
        QFETCH(QString, situation);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, told);
        Install install;
        QVERIFY(installUpdater(install, program));
        QVERIFY(install.installDescription(description("2.0", {})));
        const QByteArray archive("the whole application, not a zip");
        QVERIFY(Install::write(install.served.filePath("halvaneKal.zip"), archive));
        // The installed version is 2.0, so "newer" serves 3.0 and the other situations serve 2.0
        // again. "client runs" thus also has equal versions, and the current program still goes on
        // to unpacking.
        QByteArray served = description(situation == "newer" ? "3.0" : "2.0", {});
        served.replace("APPMD5", QCryptographicHash::hash(archive, QCryptographicHash::Md5).toHex());
        QVERIFY(install.serve(served));
        vextest::UpdateServer updates({ install.served.path(), "pfx", true });
        QVERIFY(updates.start());
        install.writeSettings(updates.port(), "http");
        // The test process plays the client by holding its lock. The object exists in each row but
        // takes the lock only for "client runs", and it has to live until the updater has
        // finished.
        vex::SingleInstanceLock client(install.path("HalvaneKal.lock"));
        if (situation == "client runs")
            QCOMPARE(client.tryLock(), vex::SingleInstanceLock::Acquired);

        QProcess updater;
        startUpdater(updater, install, {}, QFileInfo(program).fileName());
        QVERIFY(updater.waitForFinished(vextest::waitBound()));
        QCOMPARE(updater.exitStatus(), QProcess::NormalExit);
        // Log and stderr are joined, so the expected text is found whichever of the two the
        // program used.
        const QByteArray said = Install::read(install.path("halvaneupdate.log")) + updater.readAllStandardError();
        QVERIFY2(said.contains(told), said.constData());
        QCOMPARE(updater.exitCode(), exitCode);
        QCOMPARE(Install::read(install.path("updateConfig.json")), description("2.0", {}));
    }
};

// This process makes no windows itself, so an application object without a GUI is enough; the
// updaters bring their own. The moc file is included because the Q_OBJECT class is defined in this
// source file.
QTEST_GUILESS_MAIN(TestUpdaterProgram)
#include "tst_updaterprogram.moc"
