/*
 * Tests the update decision as plain function calls: parsing arguments, comparing versions,
 * choosing packages, refusing bad entries, building addresses and writing log lines. Nearly every
 * test is a table of rows with one body that turns the result into strings or numbers and compares
 * them with the row. The package rows start from one shared description and one shared set of
 * server settings, so a row states only what differs. No server is contacted; settings and log
 * files live in temporary folders.
 */
#include "UpdateCheck.h"
#include "UpdaterLog.h"

#include <QTemporaryDir>
#include <QtTest>

using updater::UpdateChoice;
using updater::UpdateDescription;

Q_DECLARE_METATYPE(UpdateDescription)

namespace {

// Gives every row the same three parts with digests C2, Q1 and A1. The whole application is
// "/halvaneKal.zip" with a small h, which keeps it apart from the part "HalvaneKal" in the
// expected lists.
UpdateDescription newDescription(const QString &version, bool available = true, bool all = false)
{
    UpdateDescription d;
    d.latestVersion = version;
    d.updateAvailable = available;
    d.updateAll = all;
    d.applicationPath = QStringLiteral("/halvaneKal.zip");
    d.applicationMd5 = QStringLiteral("APPMD5");
    d.applicationSha256 = QStringLiteral("appsha");
    d.parts.insert(QStringLiteral("HalvaneKal"), { "C2", "csha", "/HalvaneKal.zip" });
    d.parts.insert(QStringLiteral("Quickorder"), { "Q1", "qsha", "/Quickorder.zip" });
    d.parts.insert(QStringLiteral("Algodesk"), { "A1", "asha", "/Algodesk.zip" });
    return d;
}

updater::ServerSettings server()
{
    return { QStringLiteral("127.0.0.1"), QStringLiteral("8443"), QStringLiteral("upd"), true, QString() };
}

} // namespace

// The update decision without a window: command line, versions, package choice, addresses and log lines.
class TestUpdateCheck : public QObject
{
    Q_OBJECT

private slots:
    void arguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("packages"); // "name=path" in name order; empty: whole-package mode
        QTest::addColumn<int>("warnings");
        QTest::newRow("none: whole package") << QStringList() << QStringList() << 0;
        // One argument is a name and a path joined by exactly one semicolon. Other shapes are
        // dropped with a warning each, and the rest are still used.
        QTest::newRow("one valid") << QStringList { "HalvaneKal;/HalvaneKal.zip" }
                                   << QStringList { "HalvaneKal=/HalvaneKal.zip" } << 0;
        QTest::newRow("empty path is valid") << QStringList { "HalvaneKal;" } << QStringList { "HalvaneKal=" } << 0;
        QTest::newRow("two semicolons") << QStringList { "a;/a.zip;x" } << QStringList() << 1;
        QTest::newRow("no semicolon") << QStringList { "a.zip" } << QStringList() << 1;
        // With nothing valid left the map is empty, the same result as no arguments at all.
        QTest::newRow("all malformed: whole package") << QStringList { "a", "b;c;d" } << QStringList() << 2;
        QTest::newRow("repeated name keeps the last path")
            << QStringList { "b;/1.zip", "a;/a.zip", "b;/2.zip" } << QStringList { "a=/a.zip", "b=/2.zip" } << 0;
        QTest::newRow("malformed beside valid") << QStringList { "bad", "a;/a.zip" } << QStringList { "a=/a.zip" } << 1;
    }
    void arguments()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, packages);
        QFETCH(int, warnings);
        // Each call expects one message, and Qt Test fails the row if it never comes. An argument
        // dropped without its warning is therefore noticed.
        for (int i = 0; i < warnings; ++i)
            QTest::ignoreMessage(QtWarningMsg, "download info error!");
        const QMap<QString, QString> parsed = updater::parseArguments(arguments);
        QStringList got;
        // QMap runs in key order, not in the order of the arguments, so the expected lists are
        // written by name.
        for (auto it = parsed.cbegin(); it != parsed.cend(); ++it)
            got << it.key() + QLatin1Char('=') + it.value();
        QCOMPARE(got, packages);
    }

    void compareVersion_data()
    {
        QTest::addColumn<QString>("newVersion");
        QTest::addColumn<QString>("installed");
        QTest::addColumn<bool>("higher");
        // As text "1.10" would sort before "1.9", because '1' comes before '9'; as numbers 10 is
        // above 9.
        QTest::newRow("1.10 > 1.9, numbers not text") << "1.10"
                                                      << "1.9" << true;
        QTest::newRow("1.9 < 1.10") << "1.9"
                                    << "1.10" << false;
        // When all shared parts are equal the longer version wins, even if the extra part is 0. A
        // server that announces 1.2.0 thus updates an installed 1.2.
        QTest::newRow("1.2.0 > 1.2, more parts") << "1.2.0"
                                                 << "1.2" << true;
        QTest::newRow("1.2 not > 1.2.0") << "1.2"
                                         << "1.2.0" << false;
        QTest::newRow("equal") << "2.0.1"
                               << "2.0.1" << false;
        QTest::newRow("2.0 not > 10.0") << "2.0"
                                        << "10.0" << false;
        QTest::newRow("10.0 > 2.0") << "10.0"
                                    << "2.0" << true;
        // "x" reads as 0, which makes both versions equal, and equal is not higher.
        QTest::newRow("letters count as 0") << "1.x"
                                            << "1.0" << false;
        QTest::newRow("number beats letters") << "1.1"
                                              << "1.beta" << true;
        QTest::newRow("empty new version") << ""
                                           << "1.0" << false;
        QTest::newRow("anything above 0.0") << "0.1"
                                            << "0.0" << true;
        // Twenty nines do not fit into 64 bits. The row pins that such a part does not rank above
        // 5.
        QTest::newRow("huge part does not wrap") << "1.99999999999999999999"
                                                 << "1.5" << false;
    }
    void compareVersion()
    {
        QFETCH(QString, newVersion);
        QFETCH(QString, installed);
        QFETCH(bool, higher);
        // The result is a strict "higher", so false covers both equal and lower.
        QCOMPARE(updater::compareVersion(newVersion, installed), higher);
    }

    void choosePackages_data()
    {
        QTest::addColumn<UpdateDescription>("description");
        QTest::addColumn<QString>("installedVersion");
        QTest::addColumn<QStringList>("installed"); // "name=MD5"
        QTest::addColumn<bool>("wholePackage");
        // The outcome travels as an int, so the enumeration need not be registered as a meta type.
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QStringList>("packages"); // "name url md5 sha256"

        // Against the shared description only HalvaneKal differs, C1 to C2; Quickorder is Q1 on
        // both sides. Algodesk is not installed at all.
        const QStringList installed { "HalvaneKal=C1", "Quickorder=Q1" };
        QTest::newRow("one digest differs: exactly that package, new address")
            << newDescription("2.0") << "1.0" << installed << false << int(UpdateChoice::Packages)
            << QStringList { "HalvaneKal https://127.0.0.1:8443/upd/HalvaneKal.zip C2 csha" };
        // With no digests to compare, all three parts are taken, in name order.
        QTest::newRow("nothing installed: every new package, by name")
            << newDescription("2.0") << "0.0" << QStringList() << false << int(UpdateChoice::Packages)
            << QStringList { "Algodesk https://127.0.0.1:8443/upd/Algodesk.zip A1 asha",
                   "HalvaneKal https://127.0.0.1:8443/upd/HalvaneKal.zip C2 csha",
                   "Quickorder https://127.0.0.1:8443/upd/Quickorder.zip Q1 qsha" };
        // Both installed digests match, and Algodesk alone does not count as a change. The order
        // of the installed list plays no part.
        QTest::newRow("a new name is not taken while packages are installed")
            << newDescription("2.0") << "1.0" << QStringList { "Quickorder=Q1", "HalvaneKal=C2" } << false
            << int(UpdateChoice::NothingChanged) << QStringList();
        // "Old" has no entry in the description, hence no address to load from; it is skipped
        // without stopping the update of Quickorder.
        QTest::newRow("installed package missing from the new description is ignored")
            << newDescription("2.0") << "1.0" << QStringList { "Old=X", "Quickorder=Q0" } << false
            << int(UpdateChoice::Packages)
            << QStringList { "Quickorder https://127.0.0.1:8443/upd/Quickorder.zip Q1 qsha" };
        // The flag in the description overrides the comparison by digest: one package is chosen,
        // with the application's own path and digests.
        QTest::newRow("update_all: only the whole application")
            << newDescription("2.0", true, true) << "1.0" << installed << false << int(UpdateChoice::Packages)
            << QStringList { "halvaneKal https://127.0.0.1:8443/upd/halvaneKal.zip APPMD5 appsha" };
        // The same result as with update_all, but asked for by the caller. The parts are not
        // offered, although nothing is installed.
        QTest::newRow("whole-package mode: only the whole application")
            << newDescription("2.0") << "0.0" << QStringList() << true << int(UpdateChoice::Packages)
            << QStringList { "halvaneKal https://127.0.0.1:8443/upd/halvaneKal.zip APPMD5 appsha" };
        QTest::newRow("not available") << newDescription("2.0", false) << "1.0" << installed << false
                                       << int(UpdateChoice::NotAvailable) << QStringList();
        QTest::newRow("not newer") << newDescription("2.0") << "2.0" << installed << false
                                   << int(UpdateChoice::NotNewer) << QStringList();
        // Compared as text, "2.0" would be above "10.0" and the update would be a step back.
        QTest::newRow("2.0 against 10.0 installed")
            << newDescription("2.0") << "10.0" << installed << false << int(UpdateChoice::NotNewer) << QStringList();
        // An empty version does not block the update, so the digests decide as usual: C1 against
        // C2.
        QTest::newRow("empty installed version counts as older")
            << newDescription("2.0") << "" << installed << false << int(UpdateChoice::Packages)
            << QStringList { "HalvaneKal https://127.0.0.1:8443/upd/HalvaneKal.zip C2 csha" };
        // Digests are compared letter by letter: "q1" is not "Q1", so the package is loaded again.
        QTest::newRow("digest in other letter case counts as changed")
            << newDescription("2.0") << "1.0" << QStringList { "Quickorder=q1" } << false << int(UpdateChoice::Packages)
            << QStringList { "Quickorder https://127.0.0.1:8443/upd/Quickorder.zip Q1 qsha" };
    }
    void choosePackages()
    {
        QFETCH(UpdateDescription, description);
        QFETCH(QString, installedVersion);
        QFETCH(QStringList, installed);
        QFETCH(bool, wholePackage);
        QFETCH(int, outcome);
        QFETCH(QStringList, packages);
        QMap<QString, QString> digests;
        // "Quickorder=Q1" splits into the name before the first '=' and everything after it.
        for (const QString &entry : installed)
            digests.insert(entry.section('=', 0, 0), entry.section('=', 1));
        const UpdateChoice choice
            = updater::choosePackages(description, installedVersion, digests, wholePackage, server());
        QCOMPARE(int(choice.outcome), outcome);
        QStringList got;
        // One string for each package puts name, address and both digests into a single
        // comparison, and a failure prints them readably. The order of the packages counts too.
        for (const updater::UpdatePackage &p : choice.packages)
            got << QStringList { p.name, p.url.toString(), p.md5, p.sha256 }.join(' ');
        QCOMPARE(got, packages);
    }

    void hostileEntries_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("hostile");
        // The only row that must pass. Its name replaces the Quickorder part already in the
        // description.
        QTest::newRow("plain") << "Quickorder"
                               << "/2.0/Quickorder.zip" << false;
        QTest::newRow("name with a parent") << "../x"
                                            << "/x.zip" << true;
        // A name has to be a single component; even a folder inside the updater's own area is
        // refused.
        QTest::newRow("name with a folder") << "plugins/x"
                                            << "/x.zip" << true;
        QTest::newRow("relative path") << "x"
                                       << "../x" << true;
        // A path has to start at the server's root, so a full address cannot redirect the download
        // to another host.
        QTest::newRow("another host") << "x"
                                      << "http://other/x" << true;
        QTest::newRow("parent inside") << "x"
                                       << "/a/../b" << true;
        // Hostile for a part only; the test body expects an empty application path to be accepted.
        QTest::newRow("empty path") << "x"
                                    << "" << true;
        // This is the file name under which the description itself is requested, so a part may not
        // carry it.
        QTest::newRow("the new description as a package") << "updateConfig.json"
                                                          << "/x.zip" << true;
        QTest::newRow("the journal as a package") << "install.journal"
                                                  << "/x.zip" << true;
        // The whole name is checked, not what comes before a ";".
        QTest::newRow("name with a parent after a semicolon") << "x;.."
                                                              << "/x.zip" << true;
        QTest::newRow("the description after a semicolon") << "x;updateConfig.json"
                                                           << "/x.zip" << true;
        QTest::newRow("name with a comma") << "x,y"
                                           << "/x.zip" << true;
        // Read whole: a line feed after the name or the path is not dropped before the check.
        QTest::newRow("plain name and a line feed") << "Quickorder\n"
                                                    << "/x.zip" << true;
        QTest::newRow("the description and a line feed") << "updateConfig.json\n"
                                                         << "/x.zip" << true;
        QTest::newRow("the journal and a line feed") << "install.journal\n"
                                                     << "/x.zip" << true;
        QTest::newRow("path and a line feed") << "x"
                                              << "/x.zip\n" << true;
    }
    void hostileEntries()
    {
        QFETCH(QString, name);
        QFETCH(QString, path);
        QFETCH(bool, hostile);
        // A fresh description with one extra part, so that entry alone can cause the refusal. The
        // digests "M" and "S" are mere fillers.
        UpdateDescription d = newDescription("2.0");
        d.parts.insert(name, { "M", "S", path });
        // hostileEntry() gives an empty string when it finds nothing.
        QCOMPARE(!updater::hostileEntry(d).isEmpty(), hostile);
        d = newDescription("2.0");
        d.applicationPath = path;
        // Here only the path is taken from the row. Rows named "x" are those with a fault in the
        // path, so they must be refused again, except for the empty path. "../x" with "/x.zip"
        // must pass, because its bad name is not used.
        QCOMPARE(!updater::hostileEntry(d).isEmpty(), hostile && !path.isEmpty() && name == "x");
    }

    void addresses_data()
    {
        QTest::addColumn<QString>("proto"); // "-": not written
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("package");
        // Without a written proto the addresses use https, so plain http has to be asked for
        // explicitly.
        QTest::newRow("default is verified https") << "-"
                                                   << "upd"
                                                   << "8443"
                                                   << "https://127.0.0.1:8443/upd/download?filename=updateConfig.json"
                                                   << "https://127.0.0.1:8443/upd/2.0/a.zip";
        QTest::newRow("https in capitals") << "HTTPS"
                                           << "upd"
                                           << "8443"
                                           << "https://127.0.0.1:8443/upd/download?filename=updateConfig.json"
                                           << "https://127.0.0.1:8443/upd/2.0/a.zip";
        QTest::newRow("http written, any case") << "Http"
                                                << "upd"
                                                << "80"
                                                << "http://127.0.0.1:80/upd/download?filename=updateConfig.json"
                                                << "http://127.0.0.1:80/upd/2.0/a.zip";
        // An unknown value falls back to https, not to http. The empty prefix also shows that no
        // double slash appears between the port and the path.
        QTest::newRow("unknown proto stays on https") << "ftp"
                                                      << ""
                                                      << "8443"
                                                      << "https://127.0.0.1:8443/download?filename=updateConfig.json"
                                                      << "https://127.0.0.1:8443/2.0/a.zip";
        // An unusable port yields an invalid address, and its text is empty; that is what the two
        // empty columns stand for.
        QTest::newRow("port not a number") << "-"
                                           << "upd"
                                           << "x"
                                           << ""
                                           << "";
        // 70000 is a number but lies above 65535, the highest port.
        QTest::newRow("port out of range") << "-"
                                           << "upd"
                                           << "70000"
                                           << ""
                                           << "";
    }
    void addresses()
    {
        QFETCH(QString, proto);
        QFETCH(QString, prefix);
        QFETCH(QString, port);
        QFETCH(QString, description);
        QFETCH(QString, package);
        QTemporaryDir dir;
        const QString ini = dir.filePath("config.ini");
        {
            // Leaving this block destroys the object, which writes the values to disk before
            // readServerSettings() opens the same file.
            QSettings settings(ini, QSettings::IniFormat);
            settings.setValue("Update/ip", "127.0.0.1");
            settings.setValue("Update/port", port);
            settings.setValue("Update/relativePath", prefix);
            // Leaves the key out altogether for "-", which is not the same as writing an empty
            // value.
            if (proto != "-")
                settings.setValue("Update/proto", proto);
        }
        // The expected warning must be announced before the settings are read, since reading them
        // triggers it. "Http" is lowered first and so matches; "HTTPS" announces none.
        if (proto.toLower() == "http")
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("plain HTTP"));
        else if (proto == "ftp")
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("unknown Update/proto"));
        const updater::ServerSettings settings = updater::readServerSettings(ini);
        QCOMPARE(updater::descriptionUrl(settings).toString(), description);
        QCOMPARE(updater::packageUrl(settings, "/2.0/a.zip").toString(), package);
        // Checked in every row: a parent folder in the path makes the address invalid, even when
        // the server settings are good.
        QVERIFY(!updater::packageUrl(settings, "/a/../b").isValid());
    }

    void logLines_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("line");
        // The message contains "%1" on purpose: it has to come out unchanged, not be taken for a
        // placeholder while the line is put together.
        QTest::newRow("debug") << int(QtDebugMsg) << "(2026-12-18 09:05:03) Debug: File:() Line:(0) a %1 b";
        QTest::newRow("warning") << int(QtWarningMsg) << "(2026-12-18 09:05:03) Warning: File:() Line:(0) a %1 b";
        QTest::newRow("critical") << int(QtCriticalMsg) << "(2026-12-18 09:05:03) Critical: File:() Line:(0) a %1 b";
        // The empty severity leaves both of its surrounding spaces, so two stand before "File:".
        QTest::newRow("information has no severity")
            << int(QtInfoMsg) << "(2026-12-18 09:05:03)  File:() Line:(0) a %1 b";
    }
    void logLines()
    {
        QFETCH(int, type);
        QFETCH(QString, line);
        // One-digit hours, minutes and seconds show the padding: 9, 5, 3 becomes 09:05:03.
        const QDateTime at(QDate(2026, 12, 18), QTime(9, 5, 3));
        // A null file name must give "File:()", because Qt may pass a message without its source
        // position.
        QCOMPARE(updater::formatLogLine(at, QtMsgType(type), nullptr, 0, "a %1 b"), line);
    }

    void logFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("halvaneupdate.log");
        // The messages logged from here until removeLogHandler() are expected in the file, so no
        // other logging may happen in between or the line count is off.
        updater::installLogHandler(path);
        qDebug() << "HalvaneKal Update application is runing";
        qWarning().noquote() << "下载失败 %1";
        updater::removeLogHandler();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY(text.endsWith("\r\n"));
        const QList<QByteArray> lines = text.split('\n');
        // Two messages that each end in "\r\n" split at '\n' into three pieces: two lines that
        // keep their '\r' and an empty rest.
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines.at(0).endsWith('\r') && lines.at(1).endsWith('\r') && lines.at(2).isEmpty());
        // The real clock is used here, so the pattern checks only the form of the time; the exact
        // text is covered by logLines().
        const QRegularExpression own(R"(^\(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\) (Debug|Warning): File:\(\) Line:\(0\) )");
        QVERIFY2(own.match(QString::fromUtf8(lines.at(0))).hasMatch(), lines.at(0).constData());
        QVERIFY(lines.at(0).endsWith("HalvaneKal Update application is runing\r"));
        // Decoding as UTF-8 shows that the text is stored in that encoding, and the "%1" has to
        // survive on this way too.
        QVERIFY(QString::fromUtf8(lines.at(1)).endsWith(QStringLiteral("Warning: File:() Line:(0) 下载失败 %1\r")));
    }
};

// Runs on a core application without a GUI, so no display is needed.
QTEST_GUILESS_MAIN(TestUpdateCheck)
#include "tst_updatecheck.moc"
