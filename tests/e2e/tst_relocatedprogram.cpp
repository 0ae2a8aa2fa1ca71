// The program folder as the update packages ship it, unpacked into a folder of its own: every binary in it finds our
// libraries relative to itself, and the client started there with the build folder hidden (an empty folder bound
// over it in a private mount namespace) loads every plug-in and logs in to the demo gateway. The namespace needs
// root; elsewhere that case is skipped.

#include "ClientProgramFolder.h"

#include <PackageArchive.h>

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {

struct DynamicSection
{
    QStringList needed;
    QStringList runpath; // DT_RUNPATH and DT_RPATH entries
};

bool isElf(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly)
        && f.read(4)
        == QByteArray("\x7f"
                      "ELF",
            4);
}

DynamicSection dynamicSection(const QString &file, QString *error)
{
    DynamicSection section;
    QProcess readelf;
    readelf.start(QStringLiteral("readelf"), { QStringLiteral("-d"), QStringLiteral("-W"), file });
    if (!readelf.waitForFinished(vextest::waitBound()) || readelf.exitCode() != 0) {
        *error = QStringLiteral("readelf failed on %1").arg(file);
        return section;
    }
    static const QRegularExpression entry(QStringLiteral(R"(\((NEEDED|RUNPATH|RPATH)\)\s+[^\[]*\[(.*)\]\s*$)"));
    for (const QString &line : QString::fromLocal8Bit(readelf.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = entry.match(line);
        if (!m.hasMatch())
            continue;
        if (m.captured(1) == QLatin1String("NEEDED"))
            section.needed << m.captured(2);
        else
            section.runpath << m.captured(2).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    }
    return section;
}

} // namespace

class tst_RelocatedProgram : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    DemoGatewayProcess m_gateway { m_dir.path() };
    QProcess m_client;

    QString path(const QString &name) const { return m_dir.filePath(name); }
    QString install() const { return path(QStringLiteral("install")); }
    QString clientLog() const
    {
        QFile log(install() + QStringLiteral("/log/HalvaneKalDriven.log"));
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    }

    // Runs `script` under sh in a private mount namespace, the build folder hidden under an empty one first.
    void startHidden(QProcess &process, const QString &script, const QStringList &arguments = {})
    {
        const QString hide = QStringLiteral("mount --bind \"$0\" \"$1\" && [ ! -e \"$1/bin\" ] || exit 97; ");
        process.start(QStringLiteral("unshare"),
            QStringList { QStringLiteral("-m"), QStringLiteral("--propagation"), QStringLiteral("private"),
                QStringLiteral("sh"), QStringLiteral("-c"), hide + script, path(QStringLiteral("empty")),
                QStringLiteral(VEX_BUILD_DIR) }
                + arguments);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("empty")));
        // Packaged as the update server gets it, and unpacked as the updater unpacks.
        QProcess package;
        package.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        package.start(QStringLiteral(VEX_CMAKE),
            { QStringLiteral("-DBIN_DIR=" HALVANEKAL_BIN),
                QStringLiteral("-DOUT_DIR=") + path(QStringLiteral("packages")), QStringLiteral("-DVERSION=2.0"),
                QStringLiteral("-DINFO=relocated"), QStringLiteral("-DZIP_TOOL=" VEX_ZIP_TOOL),
                QStringLiteral("-DFILE_LISTS=" VEX_PACKAGED_FILES), QStringLiteral("-P"),
                QStringLiteral(VEX_PACKAGE_SCRIPT) });
        QVERIFY(package.waitForFinished(vextest::waitBound()));
        QCOMPARE(package.exitCode(), 0);
        const QString archive = path(QStringLiteral("packages/halvaneKal.zip"));
        const QString error = updater::unpackArchive(archive, install());
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QDir(path(QStringLiteral("packages"))).removeRecursively(); // hundreds of megabytes of the build's binaries
    }

    void cleanupTestCase()
    {
        endClient(m_client, path(QStringLiteral("report")));
        m_gateway.stop();
    }

    // Each of our libraries a packaged binary needs is found through its own RUNPATH inside the install, and no
    // entry names a place outside it.
    void everyPackagedBinaryFindsOurLibrariesBesideItself()
    {
        const QDir built(QStringLiteral(HALVANEKAL_BIN));
        int binaries = 0;
        QDirIterator it(install(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            if (!isElf(file))
                continue;
            ++binaries;
            QString error;
            const DynamicSection section = dynamicSection(file, &error);
            QVERIFY2(error.isEmpty(), qPrintable(error));
            const QString origin = QFileInfo(file).absolutePath();
            QStringList places;
            for (const QString &entry : section.runpath) {
                QVERIFY2(entry.startsWith(QLatin1String("$ORIGIN")), qPrintable(file + QLatin1String(": ") + entry));
                places << QDir::cleanPath(origin + entry.mid(int(qstrlen("$ORIGIN"))));
            }
            for (const QString &library : section.needed) {
                if (!built.exists(library))
                    continue; // a system library
                const bool found = std::any_of(places.cbegin(), places.cend(),
                    [&](const QString &place) { return QFile::exists(place + QLatin1Char('/') + library); });
                QVERIFY2(found, qPrintable(file + QLatin1String(" does not find ") + library));
            }
        }
        QVERIFY(QFile::exists(install() + QStringLiteral("/HalvaneKal")));
        QVERIFY2(binaries > 3, qPrintable(QString::number(binaries)));
    }

    // The program's own files of config/ come with the install (the algo desk's sample basket and the template
    // its 样例下载 copies, from where the desk reads it); the user's settings do not.
    void programFilesOfConfigComeWithTheInstall_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("sample basket") << QStringLiteral("config/portfolioInfo.csv");
        QTest::newRow("instance order template") << QStringLiteral("config/portfolioTrade.csv");
    }
    void programFilesOfConfigComeWithTheInstall()
    {
        QFETCH(QString, file);
        QFile built(QStringLiteral(HALVANEKAL_BIN "/") + file);
        QFile installed(install() + QLatin1Char('/') + file);
        QVERIFY2(built.open(QIODevice::ReadOnly), qPrintable(built.fileName()));
        QVERIFY2(installed.open(QIODevice::ReadOnly), qPrintable(installed.fileName() + " is not in the install"));
        QCOMPARE(installed.readAll(), built.readAll());
        QVERIFY(!QFile::exists(install() + QStringLiteral("/config/config.ini")));
    }

    void startsLogsInAndLoadsEveryPlugInWithTheBuildHidden()
    {
        if (geteuid() != 0)
            QSKIP("a private mount namespace needs root");
        QProcess probe;
        startHidden(probe, QStringLiteral("exit 0"));
        if (!probe.waitForFinished(vextest::waitBound()) || probe.exitStatus() != QProcess::NormalExit
            || probe.exitCode() != 0)
            QSKIP("this machine gives no private mount namespace");

        QVERIFY(m_gateway.start());
        QVERIFY(writeClientSettings(install(), m_gateway));
        // The unattended login is the driven program's: it is put beside the shipped one, and finds the install's
        // libraries as the shipped one does.
        QVERIFY(QFile::copy(QStringLiteral(HALVANEKAL_BIN "/HalvaneKalDriven"), install() + "/HalvaneKalDriven"));
        const QString login = path(QStringLiteral("autologin"));
        QVERIFY(writeOwnerOnly(login, "user=demo\npassword=demo123\n"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("HVLOG_DIR"));
        env.remove(QStringLiteral("LD_LIBRARY_PATH"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("SSL_CERT_FILE"), m_gateway.caFile);
        env.insert(QStringLiteral("HALVANEKAL_AUTOLOGIN_FILE"), login);
        env.insert(QStringLiteral("HALVANEKAL_STARTUP_REPORT"), path(QStringLiteral("report")));
        m_client.setProcessEnvironment(env);
        m_client.setProcessChannelMode(QProcess::ForwardedChannels);
        startHidden(m_client, QStringLiteral("exec \"$2/HalvaneKalDriven\""), { install() });
        QVERIFY(m_client.waitForStarted(vextest::waitBound()));

        const QString report = path(QStringLiteral("report"));
        QTRY_VERIFY2(
            !firstMilestone(report, QStringLiteral("logged-in")).isNull() || m_client.state() == QProcess::NotRunning,
            qPrintable(clientLog().right(4000)));
        QVERIFY2(m_client.state() == QProcess::Running,
            qPrintable(QStringLiteral("ended with %1: %2").arg(m_client.exitCode()).arg(clientLog().right(4000))));
        const int plugins = QDir(install() + QStringLiteral("/plugins")).entryList(QDir::Files).size();
        QVERIFY(plugins > 0);
        // The log is written out each second.
        QTRY_COMPARE(clientLog().count(QRegularExpression(QStringLiteral("plug-in \\S+ \\S+ loaded"))), plugins);
        QVERIFY2(!clientLog().contains(QLatin1String("not loaded")), qPrintable(clientLog().right(4000)));
    }
};

QTEST_GUILESS_MAIN(tst_RelocatedProgram)
#include "tst_relocatedprogram.moc"
