#include "ClientStopper.h"
#include "UpdateCheck.h"
#include "UpdaterFixture.h"

#include <SingleInstanceLock.h>
#include <UpdateServer.h>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

#include <QCryptographicHash>
#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include <csignal>

using updatertest::Install;

namespace {

// The files of the package, old and new; the client program itself is the built client, the new one with a few
// bytes more at its end (which the loader ignores), so that every file tells its version.
struct Version
{
    QMap<QString, QByteArray> files;
};

QByteArray clientBytes()
{
    static const QByteArray bytes = Install::read(QStringLiteral(VEX_CLIENT_PROGRAM));
    return bytes;
}

Version oldVersion()
{
    return { { { "HalvaneKal", clientBytes() }, { "version.txt", "1.0" }, { "plugins/data.txt", "old plugin" },
        { "libshared.so.txt", "old library" } } };
}

Version newVersion()
{
    return { { { "HalvaneKal", clientBytes() + "\n#2.0\n" }, { "version.txt", "2.0" },
        { "plugins/data.txt", "new plugin" }, { "libshared.so.txt", "new library" }, { "added.txt", "added" } } };
}

bool writeZip(const QString &path, const QMap<QString, QByteArray> &files)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        QuaZipNewInfo info(it.key());
        info.externalAttr = (it.key() == "HalvaneKal" ? 0100755u : 0100644u) << 16;
        QuaZipFile file(&zip);
        // Stored: the client is large and the test is about the install, not about deflate.
        if (!file.open(QIODevice::WriteOnly, info, nullptr, 0, it.key() == "HalvaneKal" ? 0 : Z_DEFLATED)
            || file.write(it.value()) != it.value().size())
            return false;
        file.close();
    }
    zip.close();
    return zip.getZipError() == 0;
}

QString hex(const QByteArray &bytes, QCryptographicHash::Algorithm algorithm)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, algorithm).toHex());
}

// A client stand-in of the given version: records its path, its arguments, its folder and its version in
// client-started.txt of the folder it runs in.
Version standInVersion(const QString &version)
{
    const QByteArray script = "#!/bin/sh\n{ printf '%s\\n' \"$0\" \"$@\"; pwd -P; echo " + version.toUtf8()
        + "; } > client-started.tmp && mv client-started.tmp client-started.txt\n";
    return { { { "HalvaneKal", script }, { "version.txt", version.toUtf8() },
        { "plugins/data.txt", "plugin " + version.toUtf8() } } };
}

QByteArray descriptionOf(const QString &version, const QByteArray &archive)
{
    QJsonObject part { { "MD5", hex(archive, QCryptographicHash::Md5).toUpper() },
        { "SHA256", hex(archive, QCryptographicHash::Sha256) }, { "download-url", "/HalvaneKal.zip" } };
    return QJsonDocument(QJsonObject { { "all",
                                           QJsonObject { { "latest_version", version }, { "update_available", true },
                                               { "update_info", "修复若干问题" } } },
                             { "part", QJsonObject { { "HalvaneKal", part } } } })
        .toJson();
}

QString stateOf(const Install &install)
{
    int old = 0;
    int fresh = 0;
    const Version before = oldVersion();
    const Version after = newVersion();
    for (auto it = after.files.cbegin(); it != after.files.cend(); ++it) {
        const QByteArray now = Install::read(install.path(it.key()));
        if (now == it.value())
            ++fresh;
        else if (now == before.files.value(it.key(), "<missing>"))
            ++old;
    }
    if (old == after.files.size())
        return "old";
    if (fresh == after.files.size())
        return "new";
    return QStringLiteral("mixed (%1 old, %2 new)").arg(old).arg(fresh);
}

// Every replaced file's backup holds the whole old file.
bool backupsComplete(const Install &install)
{
    QStringList backups = QDir(install.path()).entryList({ "version.txt_*" });
    if (backups.size() != 1) {
        qWarning().noquote() << "backups of version.txt:" << backups.join(QLatin1Char(' '));
        return false;
    }
    const QString stamp = backups.first().mid(QStringLiteral("version.txt_").size());
    const Version before = oldVersion();
    for (auto it = before.files.cbegin(); it != before.files.cend(); ++it) {
        const QByteArray backup = Install::read(install.path(it.key() + "_" + stamp));
        if (backup != it.value()) {
            qWarning().noquote() << "the backup of" << it.key() << "holds" << backup.size() << "bytes, not"
                                 << it.value().size();
            return false;
        }
    }
    return true;
}

QProcessEnvironment environment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HALVANE_UPDATER_UNATTENDED"), QStringLiteral("1"));
    return env;
}

// The client with --quit-after-startup: 0 when it starts.
int startClient(const Install &install)
{
    QProcess client;
    client.setProcessEnvironment(environment());
    client.setWorkingDirectory(install.path());
    client.start(install.path("HalvaneKal"), { "--quit-after-startup" });
    if (!client.waitForFinished(vextest::waitBound()) || client.exitStatus() != QProcess::NormalExit)
        return -1;
    return client.exitCode();
}

struct Run
{
    QProcess::ExitStatus status = QProcess::CrashExit;
    int code = -1;
};

} // namespace

// Installing over a temporary install with the updater program, its client and the local update server.
class TestUpdaterInstall : public QObject
{
    Q_OBJECT

    QTemporaryDir m_packages;
    QString m_archive;
    QByteArray m_newDescription;

    // Version 1.0 with its client and updater, set to the update server over verified HTTPS with its CA.
    bool prepare(const Install &install, const vextest::UpdateServer &updates)
    {
        return prepare(install, updates, oldVersion(), m_archive, m_newDescription);
    }
    bool prepare(const Install &install, const vextest::UpdateServer &updates, const Version &old,
        const QString &archive, const QByteArray &newDescription)
    {
        const QString updater = install.path("halvaneKalUpdater2.0");
        if (!QFile::copy(QStringLiteral(VEX_UPDATER_PROGRAM), updater)
            || !QFile::setPermissions(
                updater, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
            return false;
        for (auto it = old.files.cbegin(); it != old.files.cend(); ++it) {
            if (!Install::write(install.path(it.key()), it.value()))
                return false;
        }
        QFile::setPermissions(
            install.path("HalvaneKal"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        install.writeSettings(updates.port(), "https");
        QSettings settings(install.path("config/config.ini"), QSettings::IniFormat);
        settings.setValue("Update/caFile", "config/updates-ca.pem");
        settings.sync();
        return Install::write(install.path("config/updates-ca.pem"), updates.caPem())
            && install.installDescription(descriptionOf("1.0", "old"))
            && QFile::copy(archive, install.served.filePath("HalvaneKal.zip")) && install.serve(newDescription);
    }

    // What the client leaves before it starts the updater in package mode.
    bool leaveUpdate(const Install &install) { return install.leaveNewDescription(m_newDescription); }

    Run runUpdater(const Install &install, const QString &killAt = QString(),
        const QStringList &arguments = { "HalvaneKal;/HalvaneKal.zip" }, bool startClient = false)
    {
        QProcess updater;
        QProcessEnvironment env = environment();
        if (!killAt.isEmpty())
            env.insert(QStringLiteral("HALVANE_UPDATER_KILL_AT"), killAt);
        if (startClient)
            env.insert(QStringLiteral("HALVANE_UPDATER_START_CLIENT"), QStringLiteral("1"));
        updater.setProcessEnvironment(env);
        updater.setWorkingDirectory(install.elsewhere.path());
        updater.start(install.path("halvaneKalUpdater2.0"), arguments);
        Run run;
        if (!updater.waitForFinished(vextest::waitBound()))
            return run;
        run.status = updater.exitStatus();
        run.code = updater.exitCode();
        return run;
    }

private slots:
    void initTestCase()
    {
        m_archive = m_packages.filePath("HalvaneKal.zip");
        QVERIFY(writeZip(m_archive, newVersion().files));
        m_newDescription = descriptionOf("2.0", Install::read(m_archive));
        QVERIFY(writeZip(m_packages.filePath("standin.zip"), standInVersion("2.0").files));
    }

    // The road of an update: downloaded, verified, unpacked, the client's files replaced with dated backups
    // beside them, the new description installed last, download/ gone, and the new client starts. A stale
    // archive of an earlier run lying in download/ is never unpacked.
    void installsOverTheProgramFolder()
    {
        Install install;
        vextest::UpdateServer updates({ install.served.path(), "pfx", false });
        QVERIFY(updates.start());
        QVERIFY(prepare(install, updates));
        QVERIFY(leaveUpdate(install));
        QVERIFY(writeZip(install.path("download/stale.zip"), { { "stale.txt", "stale" } }));

        const Run run = runUpdater(install);
        const QByteArray log = Install::read(install.path("halvaneupdate.log"));
        QCOMPARE(run.status, QProcess::NormalExit);
        QVERIFY2(run.code == 0, log.constData());
        QCOMPARE(stateOf(install), QStringLiteral("new"));
        QVERIFY(backupsComplete(install));
        QCOMPARE(Install::read(install.path("updateConfig.json")), m_newDescription);
        QVERIFY(!QFileInfo::exists(install.path("stale.txt")));
        QVERIFY(!QFileInfo::exists(install.path("download")));
        QVERIFY(!QFileInfo::exists(
            install.path("added.txt_") + QDir(install.path()).entryList({ "version.txt_*" }).value(0).mid(12)));
        QVERIFY(QFileInfo(install.path("HalvaneKal")).isExecutable());
        QVERIFY2(log.contains("updated from 1.0 to 2.0"), log.constData());
        QCOMPARE(startClient(install), 0);
    }

    // SIGKILL at each step: the folder is either wholly the old version, or the complete backup is there and a
    // rerun finishes the install. With the unpacked packages gone, the rerun puts the old version back. The client
    // starts the rerun of an interrupted installation without arguments.
    void killedAtEveryStep_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("dropStaging");
        QTest::addColumn<QString>("afterRerun");
        QTest::addColumn<QStringList>("rerunArguments");
        const QStringList package { "HalvaneKal;/HalvaneKal.zip" };
        QTest::newRow("download") << "download" << false << "new" << package;
        QTest::newRow("verify") << "verify" << false << "new" << package;
        QTest::newRow("unpack into staging") << "unpack" << false << "new" << package;
        QTest::newRow("backup written") << "backup" << false << "new" << package;
        QTest::newRow("halfway through the replacing") << "halfway" << false << "new" << package;
        QTest::newRow("after the last file") << "last-file" << false << "new" << package;
        QTest::newRow("halfway, the unpacked packages gone") << "halfway" << true << "old" << package;
        QTest::newRow("halfway, rerun without arguments as the client starts it")
            << "halfway" << false << "new" << QStringList();
    }
    void killedAtEveryStep()
    {
        QFETCH(QString, step);
        QFETCH(bool, dropStaging);
        QFETCH(QString, afterRerun);
        QFETCH(QStringList, rerunArguments);
        Install install;
        vextest::UpdateServer updates({ install.served.path(), "pfx", false });
        QVERIFY(updates.start());
        QVERIFY(prepare(install, updates));
        QVERIFY(leaveUpdate(install));

        const Run killed = runUpdater(install, step);
        QCOMPARE(killed.status, QProcess::CrashExit);
        const QString state = stateOf(install);
        const bool journal = QFileInfo::exists(install.path("download/install.journal"));
        if (journal)
            QVERIFY2(backupsComplete(install), qPrintable(state));
        else
            QCOMPARE(state, QStringLiteral("old"));
        if (state == "old")
            QCOMPARE(startClient(install), 0);
        if (dropStaging)
            QVERIFY(updater::removeTree(install.path("download/HalvaneKal")));

        const Run rerun = runUpdater(install, QString(), rerunArguments);
        const QByteArray log = Install::read(install.path("halvaneupdate.log"));
        QCOMPARE(rerun.status, QProcess::NormalExit);
        QCOMPARE(stateOf(install), afterRerun);
        QVERIFY2(rerun.code == (afterRerun == "new" ? 0 : 1), log.constData());
        QVERIFY(!QFileInfo::exists(install.path("download/install.journal")));
        if (journal)
            QVERIFY(backupsComplete(install));
        QCOMPARE(startClient(install), 0);
    }

    // The updater an install carries has no kill hook: the switch of the test variant does nothing to it.
    void shippedUpdaterIgnoresTheKillSwitch()
    {
        Install install;
        vextest::UpdateServer updates({ install.served.path(), "pfx", false });
        QVERIFY(updates.start());
        QVERIFY(prepare(install, updates));
        const QString updater = install.path("halvaneKalUpdater2.0");
        QVERIFY(QFile::remove(updater) && QFile::copy(QStringLiteral(VEX_SHIPPED_UPDATER_PROGRAM), updater));
        QVERIFY(
            QFile::setPermissions(updater, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        QVERIFY(leaveUpdate(install));

        const Run run = runUpdater(install, "halfway");
        const QByteArray log = Install::read(install.path("halvaneupdate.log"));
        QCOMPARE(run.status, QProcess::NormalExit);
        QVERIFY2(run.code == 0, log.constData());
        QCOMPARE(stateOf(install), QStringLiteral("new"));
    }

    // The rerun of a killed installation ends as an update does: "启动" (pressed by the unattended run) starts this
    // install's client by its absolute path, the new version when the install was finished, the old one when it
    // was put back because the unpacked packages were gone; that run still failed.
    void rerunStartsTheClient_data()
    {
        QTest::addColumn<bool>("dropStaging");
        QTest::addColumn<QString>("started");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("logged");
        QTest::newRow("finished: the new client")
            << false << "2.0" << 0 << QByteArray("finished the interrupted installation: updated from 1.0 to 2.0");
        QTest::newRow("put back: the old client, failed")
            << true << "1.0" << 1 << QByteArray("the old version 1.0 is back");
    }
    void rerunStartsTheClient()
    {
        QFETCH(bool, dropStaging);
        QFETCH(QString, started);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, logged);
        const QString archive = m_packages.filePath("standin.zip");
        const QByteArray newDescription = descriptionOf("2.0", Install::read(archive));
        Install install;
        vextest::UpdateServer updates({ install.served.path(), "pfx", false });
        QVERIFY(updates.start());
        QVERIFY(prepare(install, updates, standInVersion("1.0"), archive, newDescription));
        QVERIFY(install.leaveNewDescription(newDescription));

        QCOMPARE(runUpdater(install, "halfway").status, QProcess::CrashExit);
        QVERIFY(QFileInfo::exists(install.path("download/install.journal")));
        if (dropStaging)
            QVERIFY(updater::removeTree(install.path("download/HalvaneKal")));
        const QString record = install.path("client-started.txt");
        QVERIFY(!QFileInfo::exists(record));

        const Run rerun = runUpdater(install, QString(), {}, true);
        const QByteArray log = Install::read(install.path("halvaneupdate.log"));
        QCOMPARE(rerun.status, QProcess::NormalExit);
        QVERIFY2(rerun.code == exitCode, log.constData());
        QVERIFY2(log.contains(logged), log.constData());
        QVERIFY(!QFileInfo::exists(install.path("download/install.journal")));
        QTRY_VERIFY(QFileInfo::exists(record));
        const QStringList lines = QString::fromUtf8(Install::read(record)).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines,
            (QStringList {
                QDir(install.path()).absoluteFilePath("HalvaneKal"), QDir(install.path()).canonicalPath(), started }));
    }

    // The update stops its own install's client and no other; while it holds the client's lock a client started
    // meanwhile finds it taken.
    void stopsOnlyItsOwnClient()
    {
        Install mine;
        Install other;
        for (const Install *install : { &mine, &other }) {
            QVERIFY(QFile::copy(QStringLiteral(VEX_CLIENT_PROGRAM), install->path("HalvaneKal")));
            QVERIFY(QFile::setPermissions(
                install->path("HalvaneKal"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        }
        QProcess myClient;
        QProcess otherClient;
        for (auto [client, install] : { std::pair { &myClient, &mine }, std::pair { &otherClient, &other } }) {
            client->setProcessEnvironment(environment());
            client->setWorkingDirectory(install->path());
            client->start(install->path("HalvaneKal"), QStringList());
            QVERIFY(client->waitForStarted(vextest::waitBound()));
        }
        QTRY_COMPARE(ClientStopper::findClients(mine.path()), (QList<pid_t> { pid_t(myClient.processId()) }));
        QTRY_COMPARE(ClientStopper::findClients(other.path()), (QList<pid_t> { pid_t(otherClient.processId()) }));

        ClientStopper stopper(mine.path());
        stopper.setIntervals(20, 10000, 10000);
        QSignalSpy stopped(&stopper, &ClientStopper::stopped);
        QSignalSpy failed(&stopper, &ClientStopper::failed);
        stopper.start();
        QTRY_COMPARE(stopped.count(), 1);
        QCOMPARE(failed.count(), 0);
        QTRY_COMPARE(myClient.state(), QProcess::NotRunning);
        QCOMPARE(otherClient.state(), QProcess::Running);
        QVERIFY(stopper.holdsLock());
        vex::SingleInstanceLock late(mine.path("HalvaneKal.lock"));
        QCOMPARE(late.tryLock(), vex::SingleInstanceLock::HeldElsewhere);
        stopper.release();
        QCOMPARE(late.tryLock(), vex::SingleInstanceLock::Acquired);

        otherClient.kill();
        QVERIFY(otherClient.waitForFinished(vextest::waitBound()));
    }

    // A lock holder that is not this install's client is never signalled: the stop fails after its waits.
    void failsWhileTheLockStaysTaken()
    {
        Install install;
        vex::SingleInstanceLock holder(install.path("HalvaneKal.lock"));
        QCOMPARE(holder.tryLock(), vex::SingleInstanceLock::Acquired);
        ClientStopper stopper(install.path());
        stopper.setIntervals(5, 30, 30);
        QSignalSpy failed(&stopper, &ClientStopper::failed);
        stopper.start();
        QTRY_COMPARE(failed.count(), 1);
        QVERIFY(failed.at(0).at(0).toString().contains("still runs"));
        QVERIFY(!stopper.holdsLock());
    }
};

QTEST_GUILESS_MAIN(TestUpdaterInstall)
#include "tst_updaterinstall.moc"
