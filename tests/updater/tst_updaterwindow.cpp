/*
 * Drives the updater's window inside the test process and watches where a run ends. Message boxes
 * are caught by a hook, and downloads are switched off in the UpdateManager singleton, so a
 * successful check shows as packagesSet and a finished or failed one as runEnded. Most tests
 * prepare an install and its settings, attach the signal spies, start the window, and then compare
 * signals, box texts, chosen packages and, where a server is used, the requests it received. The
 * singleton, the message hooks and the default TLS configuration are shared by the whole process,
 * so each test sets what it depends on.
 */
#include "UpdateManager.h"
#include "UpdaterFixture.h"
#include "UpdaterMessages.h"
#include "Window.h"

#include <UpdateServer.h>

#include <QPushButton>
#include <QSslConfiguration>
#include <QTextBrowser>
#include <QtTest>

using updatertest::description;
using updatertest::Install;
using updatertest::Part;

namespace {

// Gives one "name url" line per package, in the manager's order, so a comparison checks the order
// too. The manager outlives the single test, so its list says something about this run only once
// packagesSet has been seen.
QStringList packageLines()
{
    QStringList lines;
    for (const updater::UpdatePackage &p : UpdateManager::instance()->packages())
        lines << p.name + QLatin1Char(' ') + p.url.toString();
    return lines;
}

// Replaces the process-wide list of CAs, the system's included, for connections configured from
// then on. It is not restored afterwards, so a test that uses TLS has to call it itself.
void trustOnly(const QByteArray &caPem)
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates(QSslCertificate::fromData(caPem));
    QSslConfiguration::setDefaultConfiguration(tls);
}

// The installed state most tests start from. A part is its name, its digest and its path: serving
// "C2" for HalvaneKal marks that package as changed, while "Q1" leaves Quickorder as it is.
const QByteArray kInstalled
    = description("1.0", { { "HalvaneKal", "C1", "/HalvaneKal.zip" }, { "Quickorder", "Q1", "/Quickorder.zip" } });

} // namespace

// The window's check against the local update server and its result window, in temporary installs.
class TestUpdaterWindow : public QObject
{
    Q_OBJECT

    QList<updater::MessageBoxRecord> m_boxes;

    // Texts in the order the boxes came up. Comparing the whole list also shows that no further
    // box appeared.
    QStringList boxTexts() const
    {
        QStringList texts;
        for (const auto &box : m_boxes)
            texts << box.text;
        return texts;
    }

private slots:
    // The choice is what these tests look at: the engine keeps the packages and requests nothing.
    void initTestCase() { UpdateManager::instance()->setDownloadsEnabled(false); }
    // Destroyed here, the manager goes while the application object still exists, not during
    // static destruction.
    void cleanupTestCase() { UpdateManager::destroyInstance(); }

    // Runs before each data row, not just before each test function, so boxes of one row cannot
    // count in the next. The hook records the box and returns, so nothing waits for a click.
    void init()
    {
        m_boxes.clear();
        updater::setMessageHook([this](const updater::MessageBoxRecord &box) { m_boxes << box; });
    }
    // The hook holds a pointer to this object and must not stay installed beyond the test that
    // needs it.
    void cleanup() { updater::setMessageHook(nullptr); }

    // Whole-package mode: the description fetched from the server; any failure ends the run with its box, the
    // installed description untouched.
    void fetch_data()
    {
        QTest::addColumn<QString>("proto"); // Update/proto; "-" leaves it out
        QTest::addColumn<QString>("server"); // "tls", "plain", "stranger" (TLS, a CA nobody trusts)
        QTest::addColumn<QString>("misbehaviour"); // "", "404", "cut", "redirect"
        QTest::addColumn<bool>("fetched");

        QTest::newRow("trusted CA") << "-"
                                    << "tls"
                                    << "" << true;
        QTest::newRow("proto https in capitals") << "HTTPS"
                                                 << "tls"
                                                 << "" << true;
        // Together with the rows for "http" and "HTTP" this fixes the rule: only http, in either
        // case, opens a plain connection; a missing or unknown word means https.
        QTest::newRow("unknown proto stays on https") << "ftp"
                                                      << "tls"
                                                      << "" << true;
        QTest::newRow("untrusted CA refused") << "-"
                                              << "stranger"
                                              << "" << false;
        QTest::newRow("plain server refused by default") << "-"
                                                         << "plain"
                                                         << "" << false;
        QTest::newRow("plain server refused when https is written") << "https"
                                                                    << "plain"
                                                                    << "" << false;
        QTest::newRow("http written") << "http"
                                      << "plain"
                                      << "" << true;
        QTest::newRow("HTTP in capitals") << "HTTP"
                                          << "plain"
                                          << "" << true;
        QTest::newRow("404") << "-"
                             << "tls"
                             << "404" << false;
        QTest::newRow("body cut short") << "-"
                                        << "tls"
                                        << "cut" << false;
        QTest::newRow("redirect not followed") << "-"
                                               << "tls"
                                               << "redirect" << false;
    }
    // The outcome is read from two signals that exclude each other: packagesSet when the
    // description was accepted, runEnded with Failed when it was not.
    void fetch()
    {
        QFETCH(QString, proto);
        QFETCH(QString, server);
        QFETCH(QString, misbehaviour);
        QFETCH(bool, fetched);

        Install install;
        QVERIFY(install.installDescription(kInstalled));
        QVERIFY(install.serve(description("2.0", { { "HalvaneKal", "C2", "/HalvaneKal.zip" } })));
        vextest::UpdateServer updates({ install.served.path(), "pfx", server == "plain" });
        QVERIFY(updates.start());
        // The second server is started just for its CA certificate; its port is never written to
        // the settings. Trusting that CA alone makes the certificate of the real server an
        // untrusted one.
        vextest::UpdateServer stranger({ install.served.path(), "pfx", false });
        QVERIFY(stranger.start());
        trustOnly(server == "stranger" ? stranger.caPem() : updates.caPem());
        // The misbehaviour is set before the window starts, since the description is requested
        // only once in the ordinary case.
        if (misbehaviour == "404")
            updates.setNotFound(updates.descriptionPath());
        else if (misbehaviour == "cut")
            updates.setCutAfter(updates.descriptionPath(), 40);
        else if (misbehaviour == "redirect")
            updates.setRedirect(updates.descriptionPath(), "/pfx/other/download?filename=updateConfig.json");
        // The port is known only after the server has started, so the settings are written last.
        // The window is made after them.
        install.writeSettings(updates.port(), proto);

        Window window({}, nullptr, install.path());
        QSignalSpy ended(&window, &Window::runEnded);
        QSignalSpy handed(UpdateManager::instance(), &UpdateManager::packagesSet);
        window.start();
        if (fetched) {
            // The fetch needs the event loop, so the first check waits for the signal; the checks
            // after it can look at once.
            QTRY_COMPARE(handed.count(), 1);
            QCOMPARE(ended.count(), 0);
            QCOMPARE(boxTexts(), QStringList());
            // The description served lists a HalvaneKal package with a new digest, yet the manager
            // gets one entry, the whole application's archive. Its address takes the scheme that
            // was really used, for example http for the plain server.
            QCOMPARE(packageLines(),
                QStringList { QStringLiteral("halvaneKal %1://127.0.0.1:%2/pfx/halvaneKal.zip")
                                  .arg(server == "plain" ? "http" : "https")
                                  .arg(updates.port()) });
            // This is the installed version; the one fetched is 2.0.
            QCOMPARE(window.currentVersion(), QStringLiteral("1.0"));
        } else {
            QTRY_COMPARE(ended.count(), 1);
            QCOMPARE(ended.at(0).at(0).toInt(), int(Window::Failed));
            QCOMPARE(handed.count(), 0);
            // A refused certificate, a 404, a short body and a redirect all end in the same single
            // box.
            QCOMPARE(boxTexts(), QStringList { QStringLiteral("文件下载失败，请稍后重试！！") });
        }
        QCOMPARE(Install::read(install.path("updateConfig.json")), kInstalled);
        // A body cut short may be asked for again on a new connection; a refused peer never got to ask.
        const int requests = updates.requestLines().size();
        // A row such as "plain server refused by default" has the plain server and fetched false,
        // so no request line may have arrived. "http written" uses the same server but falls to
        // the last branch with exactly one. The redirect row expects one as well: following it
        // would have made a second.
        if (server == "stranger" || (server == "plain" && !fetched))
            QCOMPARE(requests, 0);
        else if (misbehaviour == "cut")
            QVERIFY(requests >= 1);
        else
            QCOMPARE(requests, 1);
    }

    // One hostile entry in the fetched description cancels the run before any package is asked for.
    void hostileEntries_data()
    {
        QTest::addColumn<QByteArray>("served");
        QTest::newRow("name ../x") << description("2.0", { { "../x", "M", "/x.zip" } });
        QTest::newRow("path http://other/x") << description("2.0", { { "x", "M", "http://other/x" } });
        QTest::newRow("path /a/../b") << description("2.0", { { "x", "M", "/a/../b" } });
        // The arguments after the parts are available, update_all, the notes and the application's
        // address; the other rows leave them at their defaults and put the bad value into a
        // package entry.
        QTest::newRow("application_url of another host")
            << description("2.0", {}, true, false, "notes", "https://other/halvaneKal.zip");
    }
    // The window is made without packages, so only the whole archive would be downloaded. A bad
    // package entry still cancels the run, which shows that the description is judged as a whole
    // and not just by the part about to be used.
    void hostileEntries()
    {
        QFETCH(QByteArray, served);
        Install install;
        QVERIFY(install.serve(served));
        vextest::UpdateServer updates({ install.served.path(), "pfx", false });
        QVERIFY(updates.start());
        trustOnly(updates.caPem());
        install.writeSettings(updates.port(), "-");

        Window window({}, nullptr, install.path());
        QSignalSpy ended(&window, &Window::runEnded);
        QSignalSpy handed(UpdateManager::instance(), &UpdateManager::packagesSet);
        window.start();
        QTRY_COMPARE(ended.count(), 1);
        QCOMPARE(ended.at(0).at(0).toInt(), int(Window::Failed));
        QCOMPARE(handed.count(), 0);
        QCOMPARE(
            boxTexts(), QStringList { QStringLiteral("最新版本的updateConfig文件中有不安全的条目，已取消升级！") });
        // The one request is for the description itself; none for a package or an archive followed
        // it.
        QCOMPARE(updates.requestLines(),
            QStringList { QStringLiteral("GET /pfx/download?filename=updateConfig.json HTTP/1.1") });
    }

    // Package mode: the description the client left in download/, against the installed one.
    void packageMode_data()
    {
        QTest::addColumn<QByteArray>("installed"); // empty: none installed
        QTest::addColumn<QByteArray>("left"); // empty: none left
        QTest::addColumn<QStringList>("packages");
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("exitCode"); // -1: the run goes on to the download

        // HalvaneKal goes from C1 to C2 and is chosen. Quickorder has a new path but still Q1, so
        // it is left out: the digest decides, not the path.
        QTest::newRow("one digest differs")
            << kInstalled
            << description("2.0", { { "HalvaneKal", "C2", "/2.0/HalvaneKal.zip" }, { "Quickorder", "Q1", "/q.zip" } })
            << QStringList { "HalvaneKal https://127.0.0.1:9/pfx/2.0/HalvaneKal.zip" } << "" << -1;
        // The description lists B before A, and the result is sorted by name.
        QTest::newRow("nothing installed: every package")
            << QByteArray() << description("2.0", { { "B", "2", "/b.zip" }, { "A", "1", "/a.zip" } })
            << QStringList { "A https://127.0.0.1:9/pfx/a.zip", "B https://127.0.0.1:9/pfx/b.zip" } << "" << -1;
        // With update_all set, the single changed package is not fetched by itself; the whole
        // application's archive takes its place.
        QTest::newRow("update_all") << kInstalled
                                    << description("2.0", { { "HalvaneKal", "C2", "/c.zip" } }, true, true)
                                    << QStringList { "halvaneKal https://127.0.0.1:9/pfx/halvaneKal.zip" } << "" << -1;
        // The digest differs, but 1.0 against 1.0 is no newer version, and that ends the run
        // before digests matter. Having nothing to do counts as success, hence 0.
        QTest::newRow("not newer") << kInstalled << description("1.0", { { "HalvaneKal", "C2", "/c.zip" } })
                                   << QStringList() << "当前版本已经是最新" << 0;
        QTest::newRow("not available") << kInstalled << description("2.0", { { "HalvaneKal", "C2", "/c.zip" } }, false)
                                       << QStringList() << "当前更新不可用！" << 0;
        QTest::newRow("no description left")
            << kInstalled << QByteArray() << QStringList() << "打不开最新版本的updateConfig.json文件！" << 1;
        QTest::newRow("description left is not JSON")
            << kInstalled << QByteArray("{\"all\":") << QStringList() << "解析最新版本的updateConfig文件失败！" << 1;
    }
    void packageMode()
    {
        QFETCH(QByteArray, installed);
        QFETCH(QByteArray, left);
        QFETCH(QStringList, packages);
        QFETCH(QString, box);
        QFETCH(int, exitCode);
        Install install;
        // An empty value means that the file is not there at all, which is a different case from
        // an empty file.
        if (!installed.isEmpty())
            QVERIFY(install.installDescription(installed));
        if (!left.isEmpty())
            QVERIFY(install.leaveNewDescription(left));
        // No server is started here. The port only has to turn up in the expected addresses, since
        // nothing is requested.
        install.writeSettings(9, "-");

        // A list that is not empty selects package mode. Its path appears in no expected address:
        // what is fetched comes from the description left in download/.
        Window window({ { "HalvaneKal", "/ignored.zip" } }, nullptr, install.path());
        QSignalSpy ended(&window, &Window::runEnded);
        QSignalSpy handed(UpdateManager::instance(), &UpdateManager::packagesSet);
        window.start();
        if (exitCode < 0) {
            // Nothing is waited for: without a fetch, start() has handed over the packages or
            // ended the run by the time it returns. The spies therefore have to be attached before
            // it.
            QCOMPARE(handed.count(), 1);
            QCOMPARE(packageLines(), packages);
            QCOMPARE(ended.count(), 0);
        } else {
            QCOMPARE(handed.count(), 0);
            QCOMPARE(ended.count(), 1);
            QCOMPARE(ended.at(0).at(0).toInt(), exitCode);
        }
        QCOMPARE(boxTexts(), box.isEmpty() ? QStringList() : QStringList { box });
    }

    // The result window: the version change, the notes as plain text with "\n" as line breaks; "启动" starts this
    // install's client by its absolute path in its folder; a client that cannot start keeps the window open.
    void resultWindow()
    {
        Install install;
        QVERIFY(install.installDescription(kInstalled));
        // The doubled backslashes put a backslash and an n into the notes, not a real line break.
        // The img tag is there to be shown as text.
        QVERIFY(install.leaveNewDescription(description(
            "2.0", { { "HalvaneKal", "C2", "/HalvaneKal.zip" } }, true, false, "第一行\\n第二行 <img src=\"x.png\">")));
        install.writeSettings(9, "-");

        Window window({ { "HalvaneKal", "/HalvaneKal.zip" } }, nullptr, install.path());
        QSignalSpy ended(&window, &Window::runEnded);
        window.start();
        QVERIFY(!window.isVisible());
        // With downloads off the engine never finishes by itself, so the test emits its signal.
        // The window is visible as soon as emit returns, so no waiting is needed.
        emit UpdateManager::instance()->sigUpdateFinished();
        QVERIFY(window.isVisible());
        auto *notes = window.findChild<QTextBrowser *>("changelogText");
        QVERIFY(notes);
        QCOMPARE(notes->toPlainText(),
            QStringLiteral("已从 1.0  更新至 2.0\n\n更新功能:\n第一行\n第二行 <img src=\"x.png\">"));
        // Shown as text, the tag's opening bracket is escaped in the HTML. A literal "<img" there
        // would mean that the notes had been read as markup.
        QVERIFY(!notes->toHtml().contains("<img"));

        // No client yet: the failure box, the window stays.
        auto *start = window.findChild<QPushButton *>("pushButton");
        QVERIFY(start);
        QTest::mouseClick(start, Qt::LeftButton);
        QCOMPARE(boxTexts(),
            QStringList {
                QStringLiteral("启动客户端失败，请手动打开运行HalvaneKal或手动运行halvaneKalUpdater2.0重新升级") });
        // The failed start does not use up the run: the same button is pressed again below and
        // then succeeds.
        QCOMPARE(ended.count(), 0);
        QVERIFY(window.isVisible());

        // A client of the same name on the search path is never the one started.
        QTemporaryDir elsewhere;
        // The decoy writes to a record of its own, so the two files tell which of the two programs
        // ran.
        const QString decoyRecord = elsewhere.filePath("decoy.txt");
        QVERIFY(writeStandIn(elsewhere.filePath("HalvaneKal"), decoyRecord));
        const QByteArray path = qgetenv("PATH");
        // The decoy's folder goes first in PATH, so a lookup by bare name would find it. PATH is
        // put back straight after the click, before a check that fails can leave the function.
        qputenv("PATH", QFile::encodeName(elsewhere.path()) + ":" + path);
        const QString record = install.path("client-started.txt");
        QVERIFY(writeStandIn(install.path("HalvaneKal"), record));
        QTest::mouseClick(start, Qt::LeftButton);
        qputenv("PATH", path);
        QCOMPARE(ended.count(), 1);
        QCOMPARE(ended.at(0).at(0).toInt(), int(Window::Success));
        // The run ends as soon as the client is started, but the client is a process of its own
        // and needs time to write its record.
        QTRY_VERIFY(QFile::exists(record));
        const QStringList lines = QString::fromUtf8(Install::read(record)).split('\n', Qt::SkipEmptyParts);
        // Exactly two lines: the path it was started by and its working folder. An argument passed
        // to the client would add a line between them. The folder is compared in canonical form
        // because the script prints it with symbolic links resolved.
        QCOMPARE(lines,
            (QStringList {
                QDir(install.path()).absoluteFilePath("HalvaneKal"), QDir(install.path()).canonicalPath() }));
        QVERIFY(!QFile::exists(decoyRecord));
    }

    // A run that finished an interrupted installation ends in the result window: what became of it, and "启动"
    // starts the client that is there now, ending the run as that installation ended. Old files that could not be
    // put back leave no version to start: a box and the failed end.
    void resumedInstall_data()
    {
        // An empty backedUp means that no backup of the description is written, and an empty text
        // means that a box is expected in place of the window.
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("rolledBack");
        QTest::addColumn<QString>("installed");
        QTest::addColumn<QString>("backedUp");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("finished, the old description in its backup")
            << true << false << "2.0"
            << "1.0" << QStringLiteral("上次中断的升级已完成安装\n\n已从 1.0  更新至 2.0\n\n更新功能:\n第一行\n第二行")
            << int(Window::Success);
        QTest::newRow("finished, no old description")
            << true << false << "2.0"
            << "" << QStringLiteral("上次中断的升级已完成安装\n\n已更新至 2.0\n\n更新功能:\n第一行\n第二行")
            << int(Window::Success);
        // The client can still be started, but the exit code tells the caller that the update did
        // not happen.
        QTest::newRow("old version put back: still started, the run failed")
            << false << true << "1.0"
            << ""
            << QStringLiteral("上次中断的升级无法完成，程序文件已恢复为升级前的版本 1.0。\n\n"
                              "点击“启动”运行该版本，或稍后重新运行升级。")
            << int(Window::Failed);
        QTest::newRow("old files not put back: a box, no window") << false << false << "2.0"
                                                                  << "1.0" << QString() << int(Window::Failed);
    }
    // No installer runs here: the result is put together by hand and passed to the window, which
    // finds the versions and the notes in the files of the install.
    void resumedInstall()
    {
        QFETCH(bool, ok);
        QFETCH(bool, rolledBack);
        QFETCH(QString, installed);
        QFETCH(QString, backedUp);
        QFETCH(QString, text);
        QFETCH(int, exitCode);
        Install install;
        const QString stamp = QStringLiteral("20261219080000");
        QVERIFY(install.installDescription(description(installed, {}, true, false, "第一行\\n第二行")));
        // The stamp joins the result to its backup: the old description is the file with the stamp
        // after its name, and the "from" version is read there. Without that file the text just
        // says what was updated to.
        if (!backedUp.isEmpty())
            QVERIFY(Install::write(install.path("updateConfig.json_" + stamp), description(backedUp, {})));
        const QString record = install.path("client-started.txt");
        QVERIFY(writeStandIn(install.path("HalvaneKal"), record));
        updater::Installer::Result result;
        result.ok = ok;
        result.rolledBack = rolledBack;
        result.stamp = stamp;
        // The error is set in each row, even the finished ones, but may be seen only where the old
        // files were not put back.
        result.error = QStringLiteral("cannot rename plugins/data.txt");

        Window window({}, nullptr, install.path());
        QSignalSpy ended(&window, &Window::runEnded);
        QSignalSpy shown(&window, &Window::resultShown);
        window.showResumedInstall(result);
        if (text.isEmpty()) {
            QCOMPARE(
                boxTexts(), QStringList { QStringLiteral("上次中断的升级无法完成：cannot rename plugins/data.txt") });
            QVERIFY(!window.isVisible());
            QCOMPARE(shown.count(), 0);
            QCOMPARE(ended.count(), 1);
            QCOMPARE(ended.at(0).at(0).toInt(), exitCode);
            return;
        }
        QVERIFY(window.isVisible());
        QCOMPARE(shown.count(), 1);
        QCOMPARE(window.findChild<QTextBrowser *>("changelogText")->toPlainText(), text);
        QCOMPARE(boxTexts(), QStringList());
        QCOMPARE(ended.count(), 0);
        QTest::mouseClick(window.findChild<QPushButton *>("pushButton"), Qt::LeftButton);
        QCOMPARE(ended.count(), 1);
        // The code comes from the resumed installation, not from the click: after a rollback the
        // client starts, and the run still ends as Failed.
        QCOMPARE(ended.at(0).at(0).toInt(), exitCode);
        QTRY_VERIFY(QFile::exists(record));
        // Only the first line, the path the client was started by, is looked at. value(0) gives an
        // empty string for an empty record, so that fails the comparison instead of reading past
        // the end.
        QCOMPARE(QString::fromUtf8(Install::read(record)).split('\n', Qt::SkipEmptyParts).value(0),
            QDir(install.path()).absoluteFilePath("HalvaneKal"));
    }

    // The manual whole-package update asks first: Cancel ends the run at once with 0, OK fetches the description
    // in whole-package mode even when the window was made for packages.
    void manualUpdateAsksFirst_data()
    {
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("cancelled") << false;
        QTest::newRow("confirmed") << true;
    }
    // The window is made with a package list on purpose, so that whole-package mode after OK can
    // only come from the manual update.
    void manualUpdateAsksFirst()
    {
        QFETCH(bool, confirmed);
        Install install;
        QVERIFY(install.installDescription(kInstalled));
        QVERIFY(install.serve(description("2.0", { { "HalvaneKal", "C2", "/HalvaneKal.zip" } })));
        vextest::UpdateServer updates({ install.served.path(), "pfx", true });
        QVERIFY(updates.start());
        install.writeSettings(updates.port(), "http");
        QStringList asked;
        // The hook answers in place of the user and keeps the question. It refers to local
        // variables, so it is taken out right after startManualUpdate(), before a check that fails
        // can return. That is soon enough because the question is asked inside that call.
        updater::setQuestionHook([&](const updater::MessageBoxRecord &box) {
            asked << box.text;
            return confirmed;
        });
        Window window({ { "HalvaneKal", "/HalvaneKal.zip" } }, nullptr, install.path());
        QSignalSpy ended(&window, &Window::runEnded);
        QSignalSpy handed(UpdateManager::instance(), &UpdateManager::packagesSet);
        window.startManualUpdate();
        updater::setQuestionHook(nullptr);
        QCOMPARE(asked, QStringList { QStringLiteral("确认进行整包更新？") });
        if (confirmed) {
            QTRY_COMPARE(handed.count(), 1);
            QVERIFY(window.wholePackageMode());
            // One entry for the whole archive, although both the window's list and the served
            // description name the HalvaneKal package.
            QCOMPARE(packageLines(),
                QStringList {
                    QStringLiteral("halvaneKal http://127.0.0.1:%1/pfx/halvaneKal.zip").arg(updates.port()) });
            QCOMPARE(ended.count(), 0);
        } else {
            // Cancelling is the user's choice and not a failure, so the code is that of success.
            // The run ends within the call, and the server has not been asked for anything.
            QCOMPARE(ended.count(), 1);
            QCOMPARE(ended.at(0).at(0).toInt(), int(Window::Success));
            QCOMPARE(updates.requestLines().size(), 0);
        }
    }

    // Shows the result window directly, with no run before it and neither settings nor a
    // description in the install. The quit button has to end the run with success and hide the
    // window even then.
    void quitButtonEndsTheRun()
    {
        Install install;
        Window window({ { "a", "" } }, nullptr, install.path());
        QSignalSpy ended(&window, &Window::runEnded);
        window.showUpdateInfo();
        QTest::mouseClick(window.findChild<QPushButton *>("pushButton_2"), Qt::LeftButton);
        QCOMPARE(ended.count(), 1);
        QCOMPARE(ended.at(0).at(0).toInt(), int(Window::Success));
        QVERIFY(!window.isVisible());
    }

private:
    // A client stand-in: records its own path, its arguments and its working folder.
    static bool writeStandIn(const QString &file, const QString &record)
    {
        // arg() fills in all three %1, while %s is left for printf, which prints one line for each
        // argument. The script writes to a .tmp file and renames it when done, so a test that sees
        // the record can read it whole at once. The path stands in single quotes, so it may
        // contain spaces but no single quote.
        const QByteArray script
            = QStringLiteral("#!/bin/sh\n{ printf '%s\\n' \"$0\" \"$@\"; pwd -P; } > '%1.tmp' && mv "
                             "'%1.tmp' '%1'\n")
                  .arg(record)
                  .toUtf8();
        if (!Install::write(file, script))
            return false;
        // Without the execute permission the file could not be started, and the window would
        // report a failed start.
        return QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
};

// The window and the simulated clicks need a full application object, so this is not the guiless
// variant used for the program test.
QTEST_MAIN(TestUpdaterWindow)
#include "tst_updaterwindow.moc"
