#include "UpdateManager.h"
#include "UpdaterFixture.h"
#include "UpdaterLog.h"
#include "UpdaterMessages.h"

#include <UpdateServer.h>

#include <QCryptographicHash>
#include <QLabel>
#include <QProgressBar>
#include <QSslConfiguration>
#include <QtTest>

using updatertest::Install;

namespace {

QByteArray content(const QString &name, int size)
{
    QByteArray bytes;
    bytes.reserve(size);
    for (int i = 0; i < size; ++i)
        bytes.append(char((i * 7 + name.size()) % 251));
    return bytes;
}

QString hex(const QByteArray &bytes, QCryptographicHash::Algorithm algorithm)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, algorithm).toHex());
}

const QString kDownloadFailed
    = QStringLiteral("HalvaneKalmora终文件下载失败，请检查网络后，尝试手动运行halvaneKalUpdater2.0更新");

} // namespace

// The package downloads against the local update server, into temporary installs.
class TestUpdateManager : public QObject
{
    Q_OBJECT

    QList<updater::MessageBoxRecord> m_boxes;

private slots:
    void init()
    {
        m_boxes.clear();
        updater::setMessageHook([this](const updater::MessageBoxRecord &box) { m_boxes << box; });
    }
    void cleanup() { updater::setMessageHook(nullptr); }

    void download_data()
    {
        QTest::addColumn<QStringList>("names"); // served as "<name>.zip", handed over in this order
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("misbehaviour"); // on the first package
        QTest::addColumn<QStringList>("downloaded"); // in order; empty: the run fails
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("requests"); // -1: not counted

        const QString wrong = QStringLiteral("升级包a校验失败，已取消升级");
        QTest::newRow("name order") << QStringList { "b", "a" } << 3000 << "" << QStringList { "a", "b" } << "" << 2;
        QTest::newRow("no length") << QStringList { "a" } << 5000 << "no length" << QStringList { "a" } << "" << 1;
        QTest::newRow("digests in capitals")
            << QStringList { "a" } << 100 << "capitals" << QStringList { "a" } << "" << 1;
        QTest::newRow("SHA-256 alone suffices")
            << QStringList { "a" } << 100 << "sha only" << QStringList { "a" } << "" << 1;
        QTest::newRow("stale zip and part of an earlier run replaced")
            << QStringList { "a" } << 100 << "stale" << QStringList { "a" } << "" << 1;
        QTest::newRow("0 bytes") << QStringList { "a", "b" } << 0 << "" << QStringList() << kDownloadFailed << 1;
        QTest::newRow("404") << QStringList { "a", "b" } << 100 << "404" << QStringList() << kDownloadFailed << 1;
        QTest::newRow("cut body") << QStringList { "a", "b" } << 200000 << "cut" << QStringList() << kDownloadFailed
                                  << -1;
        QTest::newRow("stall") << QStringList { "a", "b" } << 100 << "stall" << QStringList() << kDownloadFailed << 1;
        QTest::newRow("wrong SHA-256") << QStringList { "a", "b" } << 100 << "wrong sha" << QStringList() << wrong << 1;
        QTest::newRow("wrong MD5 beside a right SHA-256")
            << QStringList { "a", "b" } << 100 << "wrong md5" << QStringList() << wrong << 1;
        QTest::newRow("no digest") << QStringList { "a" } << 100 << "no digest" << QStringList() << wrong << 1;
        QTest::newRow("relative redirect followed")
            << QStringList { "a" } << 100 << "redirect relative" << QStringList { "a" } << "" << 2;
        QTest::newRow("redirect loop stops after 5")
            << QStringList { "a" } << 100 << "redirect loop" << QStringList() << kDownloadFailed << 6;
        QTest::newRow("redirect to plain HTTP refused")
            << QStringList { "a" } << 100 << "redirect http" << QStringList() << kDownloadFailed << 1;
        QTest::newRow("redirect to another host refused")
            << QStringList { "a" } << 100 << "redirect host" << QStringList() << kDownloadFailed << 1;
    }
    void download()
    {
        QFETCH(QStringList, names);
        QFETCH(int, size);
        QFETCH(QString, misbehaviour);
        QFETCH(QStringList, downloaded);
        QFETCH(QString, box);
        QFETCH(int, requests);

        Install install;
        vextest::UpdateServer updates({ install.served.path(), "pfx", false });
        QVERIFY(updates.start());
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setCaCertificates(QSslCertificate::fromData(updates.caPem()));
        QSslConfiguration::setDefaultConfiguration(tls);

        QList<updater::UpdatePackage> packages;
        for (const QString &name : names) {
            const QByteArray bytes = content(name, size);
            QVERIFY(Install::write(install.served.filePath(name + ".zip"), bytes));
            packages << updater::UpdatePackage { name,
                QUrl(QStringLiteral("https://127.0.0.1:%1/pfx/%2.zip").arg(updates.port()).arg(name)),
                hex(bytes, QCryptographicHash::Md5), hex(bytes, QCryptographicHash::Sha256) };
        }
        updater::UpdatePackage &first = packages.first();
        const QString firstPath = updates.pathFor("/" + first.name + ".zip");
        if (misbehaviour == "no length")
            updates.setNoLength(firstPath);
        else if (misbehaviour == "capitals") {
            first.md5 = first.md5.toUpper();
            first.sha256 = first.sha256.toUpper();
        } else if (misbehaviour == "sha only")
            first.md5.clear();
        else if (misbehaviour == "stale") {
            QVERIFY(Install::write(install.path("download/a.zip"), "stale archive"));
            QVERIFY(Install::write(install.path("download/a.part"), "stale part"));
        } else if (misbehaviour == "404")
            updates.setNotFound(firstPath);
        else if (misbehaviour == "cut")
            updates.setCutAfter(firstPath, 1000);
        else if (misbehaviour == "stall")
            updates.setStall(firstPath);
        else if (misbehaviour == "wrong sha")
            first.sha256 = QString(64, 'a');
        else if (misbehaviour == "wrong md5")
            first.md5 = QString(32, 'a');
        else if (misbehaviour == "no digest") {
            first.md5.clear();
            first.sha256.clear();
        } else if (misbehaviour == "redirect relative") {
            QVERIFY(Install::write(install.served.filePath("moved/a.zip"), content("a", size)));
            first.url.setPath("/pfx/old/a.zip");
            updates.setRedirect("/pfx/old/a.zip", "../moved/a.zip");
        } else if (misbehaviour == "redirect loop")
            updates.setRedirect(firstPath, "/pfx/a.zip");
        else if (misbehaviour == "redirect http")
            updates.setRedirect(
                firstPath, QStringLiteral("http://127.0.0.1:%1/pfx/a.zip").arg(updates.port()).toUtf8());
        else if (misbehaviour == "redirect host")
            updates.setRedirect(
                firstPath, QStringLiteral("https://localhost:%1/pfx/a.zip").arg(updates.port()).toUtf8());

        UpdateManager manager;
        manager.setProgramDir(install.path());
        // Long enough for a loaded machine, short enough for the stall row.
        manager.setTransferTimeout(misbehaviour == "stall" ? 1000 : 10000);
        // The download alone: the packages stay in download/ for the checks below.
        manager.setInstallEnabled(false);
        QSignalSpy done(&manager, &UpdateManager::sigAllDownloaded);
        QSignalSpy failed(&manager, &UpdateManager::sigUpdateFailed);
        manager.setPackages(packages);
        QTRY_COMPARE(done.count() + failed.count(), 1);
        if (!downloaded.isEmpty() && !m_boxes.isEmpty())
            qWarning().noquote() << "unexpected box:" << m_boxes.at(0).text;

        QStringList expectedFiles;
        for (const QString &name : downloaded)
            expectedFiles << name + ".zip";
        expectedFiles.sort();
        QCOMPARE(QDir(install.path("download")).entryList(QDir::Files, QDir::Name), expectedFiles);
        if (downloaded.isEmpty()) {
            QCOMPARE(failed.count(), 1);
            QCOMPARE(m_boxes.size(), 1);
            QCOMPARE(m_boxes.at(0).title, QStringLiteral("升级失败"));
            QCOMPARE(m_boxes.at(0).text, box);
            QVERIFY(!manager.isVisible());
        } else {
            QCOMPARE(done.count(), 1);
            QCOMPARE(m_boxes.size(), 0);
            QStringList order;
            for (const QString &archive : manager.downloadedArchives())
                order << QFileInfo(archive).completeBaseName();
            QCOMPARE(order, downloaded);
            for (const QString &name : downloaded)
                QCOMPARE(Install::read(install.path("download/" + name + ".zip")), content(name, size));
            QCOMPARE(manager.findChild<QLabel *>("downloadLabel")->text(), QStringLiteral("解压文件中"));
        }
        if (requests >= 0)
            QCOMPARE(updates.requestLines().size(), requests);
    }

    void closingCancels()
    {
        Install install;
        vextest::UpdateServer updates({ install.served.path(), "pfx", true });
        QVERIFY(updates.start());
        QVERIFY(Install::write(install.served.filePath("a.zip"), content("a", 100)));
        updates.setTrickle(updates.pathFor("/a.zip"), 50);
        UpdateManager manager;
        manager.setProgramDir(install.path());
        QSignalSpy failed(&manager, &UpdateManager::sigUpdateFailed);
        manager.setPackages({ { "a", QUrl(QStringLiteral("http://127.0.0.1:%1/pfx/a.zip").arg(updates.port())),
            hex(content("a", 100), QCryptographicHash::Md5), QString() } });
        QTRY_VERIFY(
            manager.findChild<QLabel *>("downloadLabel")->text().contains(QStringLiteral("bytes of 100 bytes")));
        QVERIFY(QFile::exists(install.path("download/a.part")));
        manager.close();
        QCOMPARE(failed.count(), 1);
        QCOMPARE(QDir(install.path("download")).entryList(QDir::Files), QStringList());
        QCOMPARE(m_boxes.size(), 0);
    }

    void hostileNamesStayInTheirLogLines_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("logged"); // how the name reads in the log
        const QString forged = QStringLiteral("(2026-01-01 00:00:00) Critical: File:() Line:(0) forged");
        QTest::newRow("line feed") << "a\n" + forged << "a\\n" + forged;
        QTest::newRow("carriage return") << "a\r" + forged << "a\\r" + forged;
        QTest::newRow("escape, NUL, DEL and tab") << QString("a\x1b[2Jb") + QChar(0) + "c\x7f" + "d\te"
                                                  << "a\\x1B[2Jb\\x00c\\x7Fd\\te";
        QTest::newRow("next line and line separator") << "a" + QString(QChar(0x85)) + "b" + QChar(0x2028) + "c"
                                                      << "a\\u0085b\\u2028c";
        QTest::newRow("refused name with a line feed") << "x/\n" + forged << "x/\\n" + forged;
        QTest::newRow("plain Chinese name stays as it is") << QStringLiteral("快速下单") << QStringLiteral("快速下单");
    }
    // The package list and then the refusal, the download or the failure to write it name the package in the log:
    // whatever the name holds, each message stays one line, the name read with its control characters written out.
    void hostileNamesStayInTheirLogLines()
    {
        QFETCH(QString, name);
        QFETCH(QString, logged);
        Install install;
        const QString path = install.path("halvaneupdate.log");
        updater::installLogHandler(path);
        auto restore = qScopeGuard([] { updater::removeLogHandler(); });
        {
            UpdateManager manager;
            manager.setProgramDir(install.path());
            QSignalSpy failed(&manager, &UpdateManager::sigUpdateFailed);
            // Nothing answers on port 9.
            manager.setPackages({ { name, QUrl("http://127.0.0.1:9/a.zip"), "m", "s" } });
            QTRY_COMPARE(failed.count(), 1);
        }
        restore.dismiss();
        updater::removeLogHandler();
        const QString text = QString::fromUtf8(Install::read(path));
        QVERIFY(text.endsWith("\r\n"));
        const QStringList all = text.left(text.size() - 2).split("\r\n");
        const QRegularExpression own(
            R"(^\(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\) (Debug:|Warning:|Critical:)? File:\(\) Line:\(0\) )");
        int carrying = 0;
        for (const QString &line : all) {
            QVERIFY2(own.match(line).hasMatch() && !line.contains('\n') && !line.contains('\r'), qPrintable(line));
            carrying += line.contains(logged) ? 1 : 0;
        }
        QVERIFY2(carrying >= 2, qPrintable(text));
    }

    void progress_data()
    {
        QTest::addColumn<qint64>("received");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("label");
        QTest::newRow("1,500 of 2,048") << 1500LL << 2048LL << 100 << 73 << "下载a (1 KB of 2 KB)";
        QTest::newRow("bytes") << 10LL << 1000LL << 100 << 1 << "下载a (10 bytes of 1000 bytes)";
        QTest::newRow("megabytes") << 3LL * 1048576 << 200LL * 1048576 << 100 << 1 << "下载a (3 MB of 200 MB)";
        QTest::newRow("no length: busy bar") << 5000LL << -1LL << 0 << -1 << "下载a";
        QTest::newRow("0 bytes of 0") << 0LL << 0LL << 0 << -1 << "下载a";
    }
    void progress()
    {
        QFETCH(qint64, received);
        QFETCH(qint64, total);
        QFETCH(int, maximum);
        QFETCH(int, value);
        QFETCH(QString, label);
        Install install;
        UpdateManager manager;
        manager.setProgramDir(install.path());
        // Nothing answers on port 9; the progress is shown before the request fails.
        manager.setPackages({ { "a", QUrl("http://127.0.0.1:9/a.zip"), "m", "s" } });
        manager.updateProgress(received, total);
        auto *bar = manager.findChild<QProgressBar *>("progressBar");
        QCOMPARE(bar->maximum(), maximum);
        if (value >= 0)
            QCOMPARE(bar->value(), value);
        QCOMPARE(manager.findChild<QLabel *>("downloadLabel")->text(), label);
    }
};

QTEST_MAIN(TestUpdateManager)
#include "tst_updatemanager.moc"
