/*
 * Runs HalvaneUpdateService against local servers, with a temporary folder playing the program's
 * installation. A test writes config/config.ini and the installed description there, starts the
 * check, and waits until exactly one of the service's signals has come: packages handed over, an
 * interrupted update to finish, or the check ended with a reason. It then looks at the requests
 * the server saw and at the files left in download/, since what the check must not touch matters
 * as much as what it reports. Other tests hold the updater's lock, or run the real updater, to
 * show that the check keeps away from its files. Version comparison and folder removal are tested
 * directly, without a server.
 */
#include "LoopbackHttpServer.h"
#include "update/HalvaneUpdateService.h"
#include "update/UpdaterStart.h"

#include <SingleInstanceLock.h>
#include <TestPeer.h>
#include <UpdateServer.h>

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

namespace {

// {"all": {...}, "part": {name: {"MD5": md5, "download-url": address}}}
QByteArray description(const QString &version, bool available, bool all, const QString &appMd5,
    const QList<QStringList> &parts, const QString &appUrl = QStringLiteral("/full.zip"))
{
    // Keys of a QJsonObject are kept sorted, so the order of `parts` does not survive into the
    // text.
    QJsonObject part;
    // Each entry is name, digest and optionally an address; value(2) gives an empty string where
    // the third is left out, as in kInstalled.
    for (const QStringList &p : parts)
        part.insert(p.at(0), QJsonObject { { "MD5", p.at(1) }, { "download-url", p.value(2) } });
    const QJsonObject root { { "all",
                                 QJsonObject { { "latest_version", version }, { "update_available", available },
                                     { "update_all", all }, { "application_url", appUrl },
                                     { "application_MD5", appMd5 }, { "update_info", "修复若干问题" } } },
        { "part", part } };
    return QJsonDocument(root).toJson();
}

// config/config.ini of the program folder, group Update, aimed at the local server.
void pointAt(const QTemporaryDir &program, quint16 port, const QString &proto = QString())
{
    // The settings reach the disk when this object is destroyed at the end of the function, so a
    // service created afterwards reads them.
    QSettings settings(program.filePath("config/config.ini"), QSettings::IniFormat);
    settings.setValue("Update/ip", "127.0.0.1");
    settings.setValue("Update/port", QString::number(port));
    settings.setValue("Update/relativePath", "upd");
    if (!proto.isEmpty())
        settings.setValue("Update/proto", proto);
}

// Relative path -> content.
bool writeFiles(const QTemporaryDir &dir, const QMap<QString, QByteArray> &files)
{
    // Stops at the first failure and leaves the files already written. An existing file is
    // overwritten.
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        QDir().mkpath(QFileInfo(dir.filePath(it.key())).path());
        QFile file(dir.filePath(it.key()));
        if (!file.open(QIODevice::WriteOnly) || file.write(it.value()) != it.value().size())
            return false;
    }
    return true;
}

// The marker keeps a missing file apart from an empty one, so a comparison with expected content
// fails for a file that is gone.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Looks at the listed files only; additional files in the folder go unnoticed. Where those matter,
// compare the keys of filesUnder.
bool sameFiles(const QTemporaryDir &dir, const QMap<QString, QByteArray> &files)
{
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        if (readFile(dir.filePath(it.key())) != it.value()) {
            qWarning().noquote() << it.key() << "changed";
            return false;
        }
    }
    return true;
}

// Every file under `folder` of the dir, relative path -> content.
QMap<QString, QByteArray> filesUnder(const QTemporaryDir &dir, const QString &folder)
{
    // The map sorts by path, so its keys can be compared directly with a written list.
    QMap<QString, QByteArray> files;
    QDirIterator it(dir.filePath(folder), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(dir.path()).relativeFilePath(path), readFile(path));
    }
    return files;
}

// The usual starting point of the rows: version 3.4.4, application digest APP1, market.zip with
// AAA and trade.zip with BBB. Changing a value here changes which packages the rows below count as
// changed.
const QByteArray kInstalled = description(
    QStringLiteral("3.4.4"), false, false, QStringLiteral("APP1"), { { "market.zip", "AAA" }, { "trade.zip", "BBB" } });

} // namespace

// The update check against a loopback HTTPS server whose certificate a throw-away CA signed.
class TestHalvaneUpdateService : public QObject
{
    Q_OBJECT

    vextest::TestCertificates m_trusted;
    // Made for the same names and address as m_trusted, but its CA is not put into the default
    // configuration. Trust in the CA is then what tells the two apart, not a wrong host name.
    vextest::TestCertificates m_stranger;

private slots:
    void initTestCase()
    {
        m_trusted = vextest::TestCertificates::make({ QStringLiteral("localhost") }, { QStringLiteral("127.0.0.1") },
            vextest::TestCertificates::KeyKind::Rsa2048);
        m_stranger = vextest::TestCertificates::make({ QStringLiteral("localhost") }, { QStringLiteral("127.0.0.1") },
            vextest::TestCertificates::KeyKind::Rsa2048);
        // Replaces the default CA list for the whole process, so connections made later with the
        // default configuration accept only the test CA. It has to happen before a test starts a
        // request, which initTestCase guarantees.
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setCaCertificates(QSslCertificate::fromData(m_trusted.caPem));
        QSslConfiguration::setDefaultConfiguration(tls);
        QVERIFY(QSslSocket::supportsSsl());
    }

    void check_data()
    {
        QTest::addColumn<QString>("proto"); // the Update/proto setting; "-" leaves it out
        QTest::addColumn<QString>("server"); // "tls", "plain" or "stranger" (TLS with an untrusted CA)
        QTest::addColumn<QByteArray>("installed"); // empty: no installed description
        QTest::addColumn<QByteArray>("served");
        QTest::addColumn<QStringList>("packages"); // handed to the updater
        QTest::addColumn<QString>("ended"); // or the check's last log line

        // Against kInstalled, trade.zip went from BBB to BBC, market.zip still has AAA, and
        // algo.zip is not installed. Only trade.zip is therefore expected. The application digest
        // differs too, but update_all is false. The version 3.4.10 is above 3.4.4 by number,
        // though not in text order.
        const QByteArray newer = description("3.4.10", true, false, "APP2",
            { { "trade.zip", "BBC", "/trade.zip" }, { "market.zip", "AAA", "/m.zip" },
                { "algo.zip", "CCC", "/algo.zip" } });
        QTest::newRow("newer: only the changed installed package")
            << "-"
            << "tls" << kInstalled << newer << QStringList { "trade.zip;/trade.zip" } << "";
        QTest::newRow("https in capitals")
            << "HTTPS"
            << "tls" << kInstalled << newer << QStringList { "trade.zip;/trade.zip" } << "";
        // The version decides first: 3.4.4 against 3.4.4 ends the check, although XXX differs from
        // the installed BBB.
        QTest::newRow("same version ends even with changed digests")
            << "-"
            << "tls" << kInstalled << description("3.4.4", true, false, "APP2", { { "trade.zip", "XXX", "/t.zip" } })
            << QStringList() << "当前版本已经是最新";
        // The shorter version is not newer even with update_all set and another application
        // digest. The reverse, 3.4.0 after 3.4, does count as newer; see newerVersion_data.
        QTest::newRow("3.4 after 3.4.0 installed is not newer")
            << "-"
            << "tls" << description("3.4.0", false, false, "APP1", {}) << description("3.4", true, true, "APP2", {})
            << QStringList() << "当前版本已经是最新";
        // The text breaks off before its closing braces, so the 9.9 in it must not be taken for a
        // newer version.
        QTest::newRow("broken JSON installs nothing")
            << "-"
            << "tls" << kInstalled << QByteArray("{\"all\": {\"latest_version\": \"9.9\"") << QStringList()
            << "当前版本已经是最新";
        QTest::newRow("JSON array instead of an object")
            << "-"
            << "tls" << kInstalled << QByteArray("[1, 2]") << QStringList() << "当前版本已经是最新";
        // An empty body has a message of its own, distinct from a failed request. The server was
        // still reached, and check() relies on that difference.
        QTest::newRow("empty reply") << "-"
                                     << "tls" << kInstalled << QByteArray() << QStringList()
                                     << "onUpdateConfigReply 升级服务器返回文件为空，下次重启后更新检查...";
        // 3.5 is newer and the digest differs, but update_available is false and ends the check.
        QTest::newRow("update not available")
            << "-"
            << "tls" << kInstalled << description("3.5", false, false, "APP2", { { "trade.zip", "X", "x" } })
            << QStringList() << "当前更新不可用";
        // With nothing to compare against, the whole application is handed over from
        // application_url, here the default /full.zip, although update_all is false and no part is
        // listed.
        QTest::newRow("no installed description: whole application")
            << "-"
            << "tls" << QByteArray() << description("3.5", true, false, "APP2", {})
            << QStringList { "halvaneKal;/full.zip" } << "";
        // update_all is set, but APP1 equals the installed digest, so there is nothing to fetch.
        QTest::newRow("whole application already installed")
            << "-"
            << "tls" << kInstalled << description("3.5", true, true, "APP1", {}) << QStringList()
            << "比较各包的MD5码，皆为最新";
        // Digests are compared as exact text: aaa differs from AAA and is fetched again, while BBB
        // matches and is left out.
        QTest::newRow("digest differing in letter case counts as changed")
            << "-"
            << "tls" << kInstalled
            << description(
                   "3.5", true, false, "APP1", { { "market.zip", "aaa", "/m.zip" }, { "trade.zip", "BBB", "/t.zip" } })
            << QStringList { "market.zip;/m.zip" } << "";
        // An installed description without parts differs from one that lists some: there a package
        // that is not installed is skipped, here all of them are taken. They go in as z.zip, b.zip
        // and are expected as b.zip, z.zip.
        QTest::newRow("installed lists no package: every package, sorted")
            << "-"
            << "tls" << description("3.4.4", false, false, "APP1", {})
            << description("3.5", true, false, "APP1", { { "z.zip", "1", "/z.zip" }, { "b.zip", "2", "/b.zip" } })
            << QStringList { "b.zip;/b.zip", "z.zip;/z.zip" } << "";
        // One bad name stops everything: ok.zip is not handed over either.
        QTest::newRow("hostile package name cancels the update")
            << "-"
            << "tls" << description("3.4.4", false, false, "APP1", {})
            << description("3.5", true, false, "APP1", { { "ok.zip", "1", "/ok.zip" }, { "../../bin/sh", "2", "/x" } })
            << QStringList() << "update refused: unsafe package name ../../bin/sh";
        // The description gives paths on the update server; anything naming another place cancels the update.
        for (const char *hostile : { "http://127.0.0.1/trade.zip", "https://other/trade.zip", "//other/trade.zip",
                 "/a/../trade.zip", "trade.zip", "/a%2f..%2ftrade.zip", "/a\\b.zip", "" }) {
            // NEW differs from the installed BBB, so trade.zip counts as changed and its address
            // matters. The empty string covers a package without an address.
            QTest::addRow("download path %s refused", hostile)
                << "-"
                << "tls" << kInstalled << description("3.5", true, false, "APP1", { { "trade.zip", "NEW", hostile } })
                << QStringList() << "update refused: download path not allowed for trade.zip";
        }
        // The client starts a TLS handshake that this server cannot answer, so no request header
        // arrives and the check ends as failed.
        QTest::newRow("plain HTTP server refused by default")
            << "-"
            << "plain" << kInstalled << newer << QStringList()
            << "onUpdateConfigReply 升级服务器返回失败，下次重启后更新检查...";
        // Had "ftp" fallen back to plain HTTP, this server would have answered and trade.zip would
        // have been handed over.
        QTest::newRow("unknown proto stays on HTTPS")
            << "ftp"
            << "plain" << kInstalled << newer << QStringList()
            << "onUpdateConfigReply 升级服务器返回失败，下次重启后更新检查...";
        // The server speaks TLS properly; the handshake fails because the client does not know the
        // CA.
        QTest::newRow("certificate of an untrusted CA refused")
            << "-"
            << "stranger" << kInstalled << newer << QStringList()
            << "onUpdateConfigReply 升级服务器返回失败，下次重启后更新检查...";
        // The counterpart to the two refusals of a plain server above: here the setting asks for
        // HTTP, and the package is handed over.
        QTest::newRow("plain HTTP when the settings ask for it")
            << "http"
            << "plain" << kInstalled
            << description("3.5", true, false, "APP1", { { "trade.zip", "NEW", "/trade.zip" } })
            << QStringList { "trade.zip;/trade.zip" } << "";
    }

    // One run of the check per row. A row expects either packages handed over or a last message,
    // and the request count and the files are judged from the same row.
    void check()
    {
        QFETCH(QString, proto);
        QFETCH(QString, server);
        QFETCH(QByteArray, installed);
        QFETCH(QByteArray, served);
        QFETCH(QStringList, packages);
        QFETCH(QString, ended);

        QTemporaryDir program;
        QVERIFY(program.isValid());
        // A plain server gets an empty certificate, which switches TLS off; the key passed along
        // is then not used.
        const vextest::TestCertificates *certs = server == "stranger" ? &m_stranger : &m_trusted;
        LoopbackHttpServer http(server == "plain" ? QByteArray() : certs->certPem, certs->keyPem);
        QVERIFY(http.isListening());
        http.body = served;
        // "-" becomes an empty string, for which pointAt leaves the proto setting out, so the row
        // tests the default.
        pointAt(program, http.serverPort(), proto == "-" ? QString() : proto);
        if (!installed.isEmpty()) {
            QFile file(program.filePath("updateConfig.json"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(installed);
        }
        // A stale download from an earlier start.
        QVERIFY(QDir(program.path()).mkpath("download/old"));
        QFile stale(program.filePath("download/old/part.zip"));
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.close();

        HalvaneUpdateService service(nullptr, program.path());
        service.setTransferTimeout(5000);
        // The spies must exist before startDownload, or a signal sent at once would be missed.
        QSignalSpy handed(&service, &HalvaneUpdateService::sigTerminateHalvaneKal);
        QSignalSpy end(&service, &HalvaneUpdateService::sigCheckEnded);
        service.startDownload();
        // Adding both counts ends the wait at whichever signal comes first, and fails if both have
        // come by then.
        QTRY_COMPARE(handed.count() + end.count(), 1);

        // An empty package list means the row expects the check to end by itself, with its message
        // as the signal's first argument.
        if (packages.isEmpty()) {
            QCOMPARE(handed.count(), 0);
            QCOMPARE(end.at(0).at(0).toString(), ended);
        } else {
            QCOMPARE(end.count(), 0);
            QCOMPARE(handed.at(0).at(0).toStringList(), packages);
        }
        // The row's message tells whether a request got through: only the "返回失败" text stands for a
        // failed connection. The empty-reply message begins differently and so counts as reached,
        // as does an empty `ended`.
        const bool reached = !ended.startsWith("onUpdateConfigReply 升级服务器返回失败");
        QCOMPARE(http.requestLines.size(), reached ? 1 : 0);
        if (reached) {
            QCOMPARE(http.requestLines.at(0), QByteArray("GET /upd/download?filename=updateConfig.json HTTP/1.1"));
            // Every answer replaces the download folder; a failed request leaves it alone.
            QVERIFY(!QFile::exists(stale.fileName()));
            QFile saved(program.filePath("download/updateConfig.json"));
            // Any reply with content is saved, even broken JSON or a refused description; an empty
            // one leaves no file.
            QCOMPARE(saved.exists(), !served.isEmpty());
        } else {
            QVERIFY(QFile::exists(stale.fileName()));
        }
        // The check gives the updater's guard up whatever its end, so that the updater it hands over to can run.
        QVERIFY(!UpdaterStart::isUpdaterRunning(program.path()));
        // The check never writes the installed description.
        if (!installed.isEmpty()) {
            QFile file(program.filePath("updateConfig.json"));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), installed);
        }
    }

    // A hostile or broken server cannot hold the check or fill the memory: each ends the check once.
    void boundedReplies_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<QString>("reasonStart");
        QTest::newRow("endless body") << int(LoopbackHttpServer::Mode::Endless) << 60000
                                      << "onUpdateConfigReply 升级描述文件过大";
        QTest::newRow("2 GiB announced") << int(LoopbackHttpServer::Mode::Huge) << 60000
                                         << "onUpdateConfigReply 升级描述文件过大";
        QTest::newRow("a byte every 100 ms")
            << int(LoopbackHttpServer::Mode::Trickle) << 700 << "onUpdateConfigReply 升级服务器返回失败";
    }

    // The test covers size and time separately. The 60 s timeout of the two large modes is longer
    // than QTRY_COMPARE waits by default (5 s), so they must end through the size limit. In the
    // slow mode a byte comes every 100 ms, so a timeout of 700 ms that began again with each byte
    // would not fire; the limit must hold for the whole transfer. The bound of 32 MiB below equals
    // 512 of the server's 64 KiB chunks.
    void boundedReplies()
    {
        QFETCH(int, mode);
        QFETCH(int, timeoutMs);
        QFETCH(QString, reasonStart);

        QTemporaryDir program;
        QVERIFY(program.isValid());
        LoopbackHttpServer http(m_trusted.certPem, m_trusted.keyPem);
        QVERIFY(http.isListening());
        // The data table carries the mode as an int. It is set before the client connects, because
        // the server looks at it when the request arrives.
        http.mode = LoopbackHttpServer::Mode(mode);
        pointAt(program, http.serverPort());
        HalvaneUpdateService service(nullptr, program.path());
        service.setTransferTimeout(timeoutMs);
        QSignalSpy handed(&service, &HalvaneUpdateService::sigTerminateHalvaneKal);
        QSignalSpy end(&service, &HalvaneUpdateService::sigCheckEnded);
        service.startDownload();
        QTRY_COMPARE(end.count(), 1);
        QVERIFY2(end.at(0).at(0).toString().startsWith(reasonStart), qPrintable(end.at(0).at(0).toString()));
        QCOMPARE(handed.count(), 0);
        // Aborted near the cap, not after the server's whole stream.
        QVERIFY2(http.bytesServed < 32 * 1024 * 1024, qPrintable(QString::number(http.bytesServed)));
        QCOMPARE(end.count(), 1);
        // A reply that was cut off must not be left behind as a description.
        QVERIFY(!QFile::exists(program.filePath("download/updateConfig.json")));
    }

    // An installation the updater left unfinished keeps its journal and staged files: the check empties nothing,
    // even with a newer version on the server, and asks for the updater to finish it unless one runs already.
    void leavesAnInterruptedInstallation_data()
    {
        QTest::addColumn<QString>("when"); // the journal is there "at the start", or comes "during the request"
        QTest::addColumn<bool>("updaterRuns");
        QTest::addColumn<int>("requests");
        QTest::newRow("no updater runs: asks to finish it") << "at the start" << false << 0;
        QTest::newRow("an updater runs: left to it") << "at the start" << true << 0;
        QTest::newRow("journal written while the check was asked: asks to finish it")
            << "during the request" << false << 1;
    }
    // The journal is there either before the check starts, when no request may be sent at all, or
    // appears between the request and its answer. The second case shows that looking once at the
    // start is not enough. In all rows the files in `left` must come out byte for byte the same.
    void leavesAnInterruptedInstallation()
    {
        QFETCH(QString, when);
        QFETCH(bool, updaterRuns);
        QFETCH(int, requests);
        QTemporaryDir program;
        QVERIFY(program.isValid());
        LoopbackHttpServer http(m_trusted.certPem, m_trusted.keyPem);
        QVERIFY(http.isListening());
        // 3.5 with a changed package would normally replace the download folder and hand trade.zip
        // over, so untouched files are due to the journal or the lock.
        http.body = description("3.5", true, false, "APP1", { { "trade.zip", "NEW", "/trade.zip" } });
        pointAt(program, http.serverPort());
        const QMap<QString, QByteArray> left { { "download/install.journal", "{\"phase\": \"replace\"}" },
            { "download/updateConfig.json", kInstalled }, { "download/trade/trade.dll", "staged" } };
        // Set by the direct call or from inside the server's callback. Checking it after the wait
        // shows that the files really were written, so the later comparison means something.
        bool written = false;
        if (when == "at the start")
            QVERIFY(written = writeFiles(program, left));
        else
            http.beforeAnswer = [&] { written = writeFiles(program, left); };
        // The test holds the updater's lock itself instead of running the program. The object
        // exists in every row but takes the lock only where an updater is meant to run.
        vex::SingleInstanceLock updater(UpdaterStart::lockPath(program.path()));
        if (updaterRuns)
            QCOMPARE(updater.tryLock(), vex::SingleInstanceLock::Acquired);

        HalvaneUpdateService service(nullptr, program.path());
        service.setTransferTimeout(5000);
        QSignalSpy handed(&service, &HalvaneUpdateService::sigTerminateHalvaneKal);
        QSignalSpy finish(&service, &HalvaneUpdateService::sigFinishInterruptedUpdate);
        QSignalSpy end(&service, &HalvaneUpdateService::sigCheckEnded);
        service.startDownload();
        // Three outcomes are possible here, and exactly one of them may be reported.
        QTRY_COMPARE(handed.count() + finish.count() + end.count(), 1);
        QVERIFY(written);
        QCOMPARE(handed.count(), 0);
        // With an updater running, the check must not ask for another one; it ends with a reason
        // instead.
        QCOMPARE(finish.count(), updaterRuns ? 0 : 1);
        if (updaterRuns)
            QVERIFY2(end.at(0).at(0).toString().contains("an updater of this install runs"),
                qPrintable(end.at(0).at(0).toString()));
        QCOMPARE(http.requestLines.size(), requests);
        QVERIFY(sameFiles(program, left));
        // The updater asked for finds its guard free.
        updater.release();
        // The service still exists at this point, so the guard has to be given up by the check
        // itself and not merely by the service's destructor.
        QVERIFY(!UpdaterStart::isUpdaterRunning(program.path()));
    }

    // An updater that started after the check was asked downloads into download/: the answer empties nothing.
    void leavesAnUpdaterStartedDuringTheRequest()
    {
        QTemporaryDir program;
        QVERIFY(program.isValid());
        LoopbackHttpServer http(m_trusted.certPem, m_trusted.keyPem);
        QVERIFY(http.isListening());
        http.body = description("3.5", true, false, "APP1", { { "trade.zip", "NEW", "/trade.zip" } });
        pointAt(program, http.serverPort());
        QVERIFY(writeFiles(program, { { "updateConfig.json", kInstalled } }));
        // There is no journal among these files, so the lock alone tells the check that the folder
        // is in use. The description equals the served body, which makes trade.zip.part the file
        // that would show an emptied folder.
        const QMap<QString, QByteArray> downloading { { "download/updateConfig.json", http.body },
            { "download/trade.zip.part", "half a package" } };
        vex::SingleInstanceLock updater(UpdaterStart::lockPath(program.path()));
        // Runs while the client waits for its answer. The lock must be obtainable then, so the
        // check may not keep the guard during the request.
        http.beforeAnswer = [&] {
            if (updater.tryLock() == vex::SingleInstanceLock::Acquired)
                writeFiles(program, downloading);
        };

        HalvaneUpdateService service(nullptr, program.path());
        service.setTransferTimeout(5000);
        QSignalSpy handed(&service, &HalvaneUpdateService::sigTerminateHalvaneKal);
        QSignalSpy finish(&service, &HalvaneUpdateService::sigFinishInterruptedUpdate);
        QSignalSpy end(&service, &HalvaneUpdateService::sigCheckEnded);
        service.startDownload();
        QTRY_COMPARE(handed.count() + finish.count() + end.count(), 1);
        // Confirms that the callback got the lock. Without this, a check that blocked the updater
        // could look like one that stepped aside.
        QVERIFY(updater.isLocked());
        QCOMPARE(end.count(), 1);
        QVERIFY2(end.at(0).at(0).toString().contains("an updater of this install runs"),
            qPrintable(end.at(0).at(0).toString()));
        QCOMPARE(http.requestLines.size(), 1);
        QVERIFY(sameFiles(program, downloading));
    }

    // The updater program itself, downloading a package of this install (no journal yet), holds the guard: the
    // check's answer leaves its download folder alone and the updater runs on.
    void leavesARunningUpdatersDownload()
    {
        QTemporaryDir program;
        QTemporaryDir served;
        QVERIFY(program.isValid() && served.isValid());
        const QString updaterPath = UpdaterStart::programPath(program.path());
        // The updater is looked for beside the program, so it is copied into the temporary
        // installation and made executable for its owner.
        QVERIFY(QFile::copy(QStringLiteral(VEX_UPDATER_PROGRAM), updaterPath));
        QVERIFY(QFile::setPermissions(
            updaterPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        // Both the updater and the check fetch from this server; the check gets this same
        // description as its answer.
        const QByteArray newer
            = description("3.5", true, false, "APP1", { { "HalvaneKal", "NEW", "/HalvaneKal.zip" } });
        QVERIFY(writeFiles(served, { { "updateConfig.json", newer }, { "HalvaneKal.zip", QByteArray(4096, 'z') } }));
        vextest::UpdateServer updates({ served.path(), "upd", true });
        QVERIFY(updates.start());
        // A byte now and then: the updater keeps downloading, never timed out by a silence, as long as the test runs.
        updates.setTrickle(updates.pathFor("/HalvaneKal.zip"), 2000);
        pointAt(program, updates.port(), "http");
        // Version 3.4.4 installed, and what the client left for the updater in package mode.
        QVERIFY(writeFiles(program,
            { { "updateConfig.json", description("3.4.4", false, false, "APP1", { { "HalvaneKal", "OLD" } }) },
                { "download/updateConfig.json", newer } }));

        QProcess running;
        // The offscreen platform lets the updater run where there is no display.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HALVANE_UPDATER_UNATTENDED"), QStringLiteral("1"));
        running.setProcessEnvironment(env);
        running.start(updaterPath, { "HalvaneKal;/HalvaneKal.zip" });
        QVERIFY(running.waitForStarted(vextest::waitBound()));
        // First the updater's request must arrive and then its partial file appear; starting the
        // check earlier could let it reach the folder before the updater does.
        QVERIFY(updates.waitForRequests(1, vextest::waitBound()));
        QTRY_VERIFY(QFileInfo::exists(program.filePath("download/HalvaneKal.part")));
        // Only names are compared, because the partial file keeps growing. The exact list also
        // shows that no journal exists yet.
        const QStringList downloading = filesUnder(program, "download").keys();
        QCOMPARE(downloading, (QStringList { "download/HalvaneKal.part", "download/updateConfig.json" }));

        HalvaneUpdateService service(nullptr, program.path());
        service.setTransferTimeout(10000);
        QSignalSpy handed(&service, &HalvaneUpdateService::sigTerminateHalvaneKal);
        QSignalSpy end(&service, &HalvaneUpdateService::sigCheckEnded);
        // Must come before startDownload. QtTest also fails the test if the announced warning does
        // not appear, so this checks that the use of plain HTTP is reported.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("plain HTTP"));
        service.startDownload();
        QTRY_COMPARE(handed.count() + end.count(), 1);
        // On failure the service's own log is printed, which tells which way the check went.
        QVERIFY2(end.count() == 1 && end.at(0).at(0).toString().contains("an updater of this install runs"),
            readFile(program.filePath("halvaneupdate.log")).constData());
        // One request came from the updater and one from the check, so the check did ask the
        // server before it stepped aside.
        QCOMPARE(updates.requestLines().size(), 2);
        QCOMPARE(filesUnder(program, "download").keys(), downloading);
        QCOMPARE(readFile(program.filePath("download/updateConfig.json")), newer);
        QCOMPARE(running.state(), QProcess::Running);
        // The trickled download would go on for a long time. Waiting for the end keeps the process
        // from using the temporary folders while they are removed.
        running.kill();
        QVERIFY(running.waitForFinished(vextest::waitBound()));
    }

    void newerVersion_data()
    {
        QTest::addColumn<QString>("latest");
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("newer");
        // Components compare as numbers: 10 is above 9, whereas text order would put "3.4.10"
        // before "3.4.9".
        QTest::newRow("10 after 9, not text order") << "3.4.10"
                                                    << "3.4.9" << true;
        QTest::newRow("9 before 10") << "3.4.9"
                                     << "3.4.10" << false;
        // When all shared components are equal, the longer version is newer, even if what it adds
        // is 0.
        QTest::newRow("more components") << "3.4.0"
                                         << "3.4" << true;
        QTest::newRow("equal") << "3.4"
                               << "3.4" << false;
        // x is read as 0, so both are 3.4.0 and neither is newer.
        QTest::newRow("letters count as 0") << "3.4.x"
                                            << "3.4.0" << false;
        // The second components are 5 and 0, so 3.5 is newer.
        QTest::newRow("letters against a number") << "3.5"
                                                  << "3.x" << true;
        QTest::newRow("anything above 0.0") << "0.1"
                                            << "0.0" << true;
        // A missing version must not start an update.
        QTest::newRow("empty latest") << ""
                                      << "3.4.4" << false;
    }
    void newerVersion()
    {
        QFETCH(QString, latest);
        QFETCH(QString, current);
        QFETCH(bool, newer);
        QCOMPARE(HalvaneUpdateService::isNewerVersion(latest, current), newer);
    }

    // Emptying the download folder removes links, never what they point at.
    void removeDirectoryDoesNotFollowLinks()
    {
        QTemporaryDir root;
        QDir dir(root.path());
        QVERIFY(dir.mkpath("outside/inner") && dir.mkpath("download/sub"));
        // Creates a one-byte file and reports whether that worked; the folder must already exist.
        const auto touch = [&](const QString &name) {
            QFile file(root.filePath(name));
            return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
        };
        QVERIFY(touch("outside/keep.txt") && touch("outside/inner/keep2.txt"));
        // The hidden file matters because a plain directory listing leaves it out, and a folder
        // that still holds it cannot be removed.
        QVERIFY(touch("download/a.txt") && touch("download/.hidden") && touch("download/sub/b.txt"));
        // A removal that walked into this link would delete keep.txt and inner/keep2.txt outside
        // the folder.
        QVERIFY(QFile::link(root.filePath("outside"), root.filePath("download/dirlink")));
        QVERIFY(QFile::link(root.filePath("outside/keep.txt"), root.filePath("download/filelink")));
        // exists() is false for a link whose target is missing, so a removal relying on it would
        // leave this entry and fail on the folder.
        QVERIFY(QFile::link(root.filePath("nowhere"), root.filePath("download/broken")));

        QVERIFY(HalvaneUpdateService::removeDirectory(root.filePath("download")));
        QVERIFY(!QFileInfo(root.filePath("download")).exists());
        QVERIFY(QFile::exists(root.filePath("outside/keep.txt")));
        QVERIFY(QFile::exists(root.filePath("outside/inner/keep2.txt")));

        // A link in place of the folder itself.
        QVERIFY(QFile::link(root.filePath("outside"), root.filePath("download")));
        QVERIFY(HalvaneUpdateService::removeDirectory(root.filePath("download")));
        // Asks about the link itself, since exists() would look at the target.
        QVERIFY(!QFileInfo(root.filePath("download")).isSymLink());
        QVERIFY(QFile::exists(root.filePath("outside/keep.txt")));

        // QDir takes an empty path for the current directory, so an empty argument has to be
        // refused. A folder that is already absent counts as removed.
        QVERIFY(!HalvaneUpdateService::removeDirectory(QString()));
        QVERIFY(HalvaneUpdateService::removeDirectory(root.filePath("absent")));
    }
};

// Runs with a core application, so no display is needed but the event loop for sockets and timers
// exists. The moc file is included below because the Q_OBJECT class is declared in this source
// file.
QTEST_GUILESS_MAIN(TestHalvaneUpdateService)
#include "tst_halvaneupdateservice.moc"
