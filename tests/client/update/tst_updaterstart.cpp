/*
 * Checks what UpdaterStart accepts before it launches the updater, and how the launch itself goes.
 * Three tables cover the complete argument of the form "name;address", the bare package name and
 * the download path, each with its own function, since a text allowed in one place may be refused
 * in another. The last two tests call start() with a temporary folder as the program folder: once
 * with a shell script in the updater's place that records its arguments, and once without any
 * updater.
 */
#include "update/UpdaterStart.h"

#include <QtTest>

// Starting the updater: hostile package names are refused, the updater is found only in the program's folder.
class TestUpdaterStart : public QObject
{
    Q_OBJECT

private slots:
    void packageNames_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<bool>("safe");
        QTest::newRow("plain name with address") << "client-2.1.0.zip;https://upd.example/client-2.1.0.zip" << true;
        // The address may be left out; the name alone is then the whole argument.
        QTest::newRow("plain name without address") << "plugins_1.0+build2.zip" << true;
        QTest::newRow("Chinese name") << "行情插件.zip;https://upd.example/a.zip" << true;
        QTest::newRow("empty name") << ";https://upd.example/a.zip" << false;
        QTest::newRow("parent folder") << "../evil.zip;https://upd.example/a.zip" << false;
        // Two dots in a row are refused anywhere in a name, not only as a path segment.
        QTest::newRow("two dots inside") << "a..zip;https://upd.example/a.zip" << false;
        QTest::newRow("absolute path") << "/etc/passwd;https://upd.example/a.zip" << false;
        QTest::newRow("backslash") << "..\\..\\evil.zip;https://upd.example/a.zip" << false;
        QTest::newRow("shell substitution") << "$(reboot).zip;https://upd.example/a.zip" << false;
        QTest::newRow("command separator") << "a.zip&&rm;https://upd.example/a.zip" << false;
        QTest::newRow("blank") << "a b.zip;https://upd.example/a.zip" << false;
        QTest::newRow("line break") << "a\nb.zip;https://upd.example/a.zip" << false;
        // The updater gets the name at the start of an argument, where a dash would look like an
        // option. Further in, as in client-2.zip, it is allowed.
        QTest::newRow("leading dash reads as an option") << "--help;https://upd.example/a.zip" << false;
        QTest::newRow("dash inside") << "client-2.zip;https://upd.example/a.zip" << true;
        QTest::newRow("quote") << "a\".zip;https://upd.example/a.zip" << false;
        // Names that would stage over the updater's own entries of download/.
        QTest::newRow("the new description") << "updateConfig.json;/a.zip" << false;
        // Reserved names are compared without regard to case, because some file systems treat both
        // spellings as one file.
        QTest::newRow("the description in other case") << "UPDATECONFIG.JSON;/a.zip" << false;
        QTest::newRow("the journal") << "install.journal;/a.zip" << false;
        QTest::newRow("the journal's temporary") << "install.journal.Ab12Cd;/a.zip" << false;
        // A reserved name followed by a dot and more text is refused as well, while "updateConfig"
        // and "my-install.journal" below only resemble one and pass.
        QTest::newRow("the description's temporary") << "updateConfig.json.x;/a.zip" << false;
        QTest::newRow("a download in progress") << "client.part;/a.zip" << false;
        QTest::newRow("a hidden temporary") << ".client.halvane-new;/a.zip" << false;
        QTest::newRow("a name that only begins alike") << "updateConfig;/a.zip" << true;
        QTest::newRow("the journal's name inside") << "my-install.journal;/a.zip" << true;
        // The updater splits at every ";": a second one would make it read another name or address.
        QTest::newRow("name with a parent after a semicolon") << "x;..;/a.zip" << false;
        QTest::newRow("the description after a semicolon") << "x;updateConfig.json;/a.zip" << false;
        QTest::newRow("two addresses") << "x;/a.zip;/b.zip" << false;
        // The last semicolon adds an empty third piece, so this is more than a name and an
        // address.
        QTest::newRow("trailing semicolon") << "x;/a.zip;" << false;
    }
    void packageNames()
    {
        QFETCH(QString, argument);
        QFETCH(bool, safe);
        QCOMPARE(UpdaterStart::isSafePackageArgument(argument), safe);
    }

    // Here the text is a name only, so any semicolon is refused, even where "name;address" would
    // be fine as an argument.
    void wholePackageNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("safe");
        QTest::newRow("plain name") << "Quickorder" << true;
        QTest::newRow("name and a parent") << "x;.." << false;
        QTest::newRow("name and the description") << "x;updateConfig.json" << false;
        QTest::newRow("name and the journal") << "x;install.journal" << false;
        QTest::newRow("name and an address") << "x;/a.zip" << false;
        QTest::newRow("semicolon alone") << ";" << false;
        QTest::newRow("comma") << "x,y" << false;
        QTest::newRow("colon") << "x:y" << false;
        QTest::newRow("tab") << "x\ty" << false;
        // The length 3 keeps the zero character in the string; without it the text would end after
        // "x" and the row would test a harmless name.
        QTest::newRow("nul") << QString::fromUtf8("x\0y", 3) << false;
        QTest::newRow("slash") << "x/y" << false;
        QTest::newRow("backslash") << "x\\y" << false;
        // A pattern anchored with "$" also matches before a last line feed: the name must match whole.
        QTest::newRow("plain name and a line feed") << "Quickorder\n" << false;
        QTest::newRow("the description and a line feed") << "updateConfig.json\n" << false;
        QTest::newRow("the journal and a line feed") << "install.journal\n" << false;
        QTest::newRow("plain name and a carriage return") << "Quickorder\r" << false;
    }
    void wholePackageNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, safe);
        QCOMPARE(UpdaterStart::isSafePackageName(name), safe);
    }

    // A path has to begin with a single slash and consist of plain segments, so that it can only
    // name something on the update server itself.
    void downloadPaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("safe");
        QTest::newRow("path on the server") << "/2.0.1/HalvaneKal.zip" << true;
        QTest::newRow("Chinese name, dots and dashes") << "/包/client-2.0+b.zip" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("relative") << "x.zip" << false;
        QTest::newRow("parent segment") << "../x" << false;
        QTest::newRow("parent inside") << "/a/../b" << false;
        QTest::newRow("dot segment") << "/a/./b" << false;
        QTest::newRow("another host") << "http://other/x" << false;
        // Two leading slashes make a URL parser read "other" as the host.
        QTest::newRow("scheme-relative host") << "//other/x" << false;
        QTest::newRow("doubled slash inside") << "/a//b" << false;
        QTest::newRow("trailing slash") << "/a/" << false;
        QTest::newRow("backslash") << "/a\\b" << false;
        // %2e is an escaped dot, so "a%2e%2e" would become "a.." once decoded. Refusing the
        // percent sign avoids judging a text that changes later.
        QTest::newRow("percent escape") << "/a%2e%2e/b" << false;
        QTest::newRow("query") << "/a?x=1" << false;
        QTest::newRow("fragment") << "/a#b" << false;
        QTest::newRow("blank") << "/a b" << false;
        QTest::newRow("line break") << "/a\nb" << false;
        QTest::newRow("line feed at the end") << "/2.0.1/HalvaneKal.zip\n" << false;
        // In an address, what stands before an @ reads as credentials and what follows it as the
        // host.
        QTest::newRow("credentials") << "/@other:80/x" << false;
    }
    void downloadPaths()
    {
        QFETCH(QString, path);
        QFETCH(bool, safe);
        QCOMPARE(UpdaterStart::isSafeDownloadPath(path), safe);
    }

    // A shell script takes the updater's place and name. It writes each argument on a line of its
    // own, so the file shows whether the packages arrive unchanged, in order and without being
    // split at the semicolon.
    void startsTheUpdaterBesideTheProgram()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString out = dir.filePath("args.txt");
        QFile script(UpdaterStart::programPath(dir.path()));
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The output goes to a temporary name and is moved when complete, so once args.txt exists
        // it can be read whole.
        script.write(
            QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1.tmp' && mv '%1.tmp' '%1'\n").arg(out).toUtf8());
        // Must be closed before the launch: the content has to be on disk, and Linux refuses to
        // execute a file that is still open for writing.
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

        const QStringList packages { "a.zip;https://upd.example/a.zip", "b.zip;https://upd.example/b.zip" };
        QString error;
        QVERIFY2(UpdaterStart::start(packages, dir.path(), &error), qPrintable(error));
        // The script runs on its own after start() returns, so its output has to be waited for.
        QTRY_VERIFY(QFile::exists(out));
        QFile args(out);
        QVERIFY(args.open(QIODevice::ReadOnly));
        // The last line break would otherwise leave an empty entry at the end of the list.
        QCOMPARE(QString::fromUtf8(args.readAll()).split('\n', Qt::SkipEmptyParts), packages);
    }

    // Both calls use an empty folder, so no updater could be started in either. The error text is
    // what tells the two refusals apart.
    void refusesUnsafeOrMissing()
    {
        QTemporaryDir dir;
        QString error;
        // Missing updater: not looked up anywhere else.
        QVERIFY(!UpdaterStart::start({ "a.zip;https://upd.example/a.zip" }, dir.path(), &error));
        // The message has to name the program that was not found.
        QVERIFY(error.contains(UpdaterStart::programName()));
        // One unsafe name stops the whole update before anything starts.
        QVERIFY(!UpdaterStart::start({ "a.zip;https://x/a.zip", "../b.zip;https://x/b.zip" }, dir.path(), &error));
        // The first package is fine and the updater is missing too, yet the error must speak of
        // the unsafe name.
        QVERIFY(error.contains(QLatin1String("unsafe")));
    }
};

// No test here needs a window, so a core application is enough.
QTEST_GUILESS_MAIN(TestUpdaterStart)
#include "tst_updaterstart.moc"
