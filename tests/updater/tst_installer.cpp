/*
 * Runs updater::Installer in process on temporary program folders and checks the files it leaves
 * behind. Folder::prepare() writes an installed version and a staged one; a test then alters that
 * state, calls install() or resume(), and compares contents. Covered are a successful install with
 * backups, refusals that must leave the folder as it was, and the rollback of an interrupted run
 * described by a handwritten journal.
 */
#include "Installer.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Creates missing parent folders, so tests can write into subfolders directly; an existing file is
// replaced.
bool write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The marker makes a missing file differ from an empty one in comparisons.
QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A program folder with two files, and one package staged in download/ as the unpacking leaves it.
struct Folder
{
    QTemporaryDir dir;
    QString path(const QString &relative) const { return dir.filePath(relative); }
    // plugins/a.so exists in both versions and plugins/b.so in the staged one alone, so one
    // install covers both a replaced and an added file.
    bool prepare() const
    {
        return write(path("HalvaneKal"), "old client") && write(path("plugins/a.so"), "old a")
            && write(path("updateConfig.json"), "old description")
            && write(path("download/HalvaneKal/HalvaneKal"), "new client")
            && write(path("download/HalvaneKal/plugins/a.so"), "new a")
            && write(path("download/HalvaneKal/plugins/b.so"), "new b")
            && write(path("download/updateConfig.json"), "new description");
    }
};

} // namespace

// The placing of staged files over a program folder, in process; the kills are in tst_updaterinstall.
class TestInstaller : public QObject
{
    Q_OBJECT

private slots:
    void placesFilesWithBackups()
    {
        Folder folder;
        QVERIFY(folder.prepare());
        // A fixed time makes the backup suffix predictable: 2021-11-05 08:52:58 becomes
        // 20211105085258.
        const QDateTime at(QDate(2021, 11, 5), QTime(8, 52, 58));
        const updater::Installer::Result result = updater::Installer(folder.dir.path()).install(at);
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(result.stamp, QStringLiteral("20211105085258"));
        // The client, the two plugins and updateConfig.json, which is staged directly in
        // download/.
        QCOMPARE(result.files, 4);
        QCOMPARE(read(folder.path("HalvaneKal")), QByteArray("new client"));
        QCOMPARE(read(folder.path("plugins/b.so")), QByteArray("new b"));
        QCOMPARE(read(folder.path("updateConfig.json")), QByteArray("new description"));
        QCOMPARE(read(folder.path("HalvaneKal_20211105085258")), QByteArray("old client"));
        QCOMPARE(read(folder.path("plugins/a.so_20211105085258")), QByteArray("old a"));
        QCOMPARE(read(folder.path("updateConfig.json_20211105085258")), QByteArray("old description"));
        // Nothing was replaced here, so there is nothing to back up.
        QVERIFY(!QFileInfo::exists(folder.path("plugins/b.so_20211105085258")));
        // A successful install removes download/, which is why the next step has to stage its file
        // anew.
        QVERIFY(!QFileInfo::exists(folder.path("download")));

        // A second install within the same second keeps the first backups and takes the next stamp.
        QVERIFY(write(folder.path("download/HalvaneKal/HalvaneKal"), "newer client"));
        const updater::Installer::Result second = updater::Installer(folder.dir.path()).install(at);
        QVERIFY2(second.ok, qPrintable(second.error));
        QCOMPARE(second.stamp, QStringLiteral("20211105085259"));
        QCOMPARE(read(folder.path("HalvaneKal_20211105085258")), QByteArray("old client"));
        // The second backup holds what the first install placed, not the original client.
        QCOMPARE(read(folder.path("HalvaneKal_20211105085259")), QByteArray("new client"));
        QCOMPARE(read(folder.path("HalvaneKal")), QByteArray("newer client"));
    }

    // Refused before the program folder changes: nothing staged, or a target that is not a plain file.
    void refusedUntouched_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no archive unpacked") << "empty" << QStringLiteral("没有下载到更新用的压缩包！");
        QTest::newRow("target is a folder") << "folder" << QStringLiteral("not a plain file");
        QTest::newRow("target is a link") << "link" << QStringLiteral("not a plain file");
        QTest::newRow("folder of a target is a link") << "parent link" << QStringLiteral("not a folder");
    }
    // Compares a listing of the whole tree, names and contents, from before and after the refused
    // install.
    void refusedUntouched()
    {
        QFETCH(QString, setup);
        QFETCH(QString, reason);
        Folder folder;
        QVERIFY(folder.prepare());
        QTemporaryDir elsewhere;
        if (setup == "empty") {
            // The staged description stays in place, so this also shows that a description without
            // packages is not enough to install.
            QVERIFY(QDir(folder.path("download/HalvaneKal")).removeRecursively());
        } else if (setup == "folder") {
            QVERIFY(QDir().mkpath(folder.path("plugins/b.so")));
        } else if (setup == "link") {
            // The link dangles, as "victim" is never created. A check that followed it would find
            // no file there, and a write through it would create one in elsewhere.
            QVERIFY(QFile::link(elsewhere.filePath("victim"), folder.path("plugins/b.so")));
        } else {
            QVERIFY(QDir(folder.path("plugins")).removeRecursively());
            // Here the link sits one level up: placing plugins/a.so would write into elsewhere.
            QVERIFY(QFile::link(elsewhere.path(), folder.path("plugins")));
        }
        // Folders cannot be read as files and are listed with the "<missing>" marker. QDir::System
        // is needed for the dangling link to be listed at all.
        QStringList before;
        for (QDirIterator it(folder.dir.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System,
                 QDirIterator::Subdirectories);
             it.hasNext();)
            before << it.next() + ":" + read(it.filePath());
        const updater::Installer::Result result
            = updater::Installer(folder.dir.path()).install(QDateTime::currentDateTime());
        QVERIFY(!result.ok);
        QVERIFY2(result.error.contains(reason), qPrintable(result.error));
        QStringList after;
        for (QDirIterator it(folder.dir.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System,
                 QDirIterator::Subdirectories);
             it.hasNext();)
            after << it.next() + ":" + read(it.filePath());
        // The iteration order is not specified, so both lists are sorted before they are compared.
        before.sort();
        after.sort();
        QCOMPARE(after, before);
        // Catches writes that went through a link and would not show in the program folder's own
        // files.
        QCOMPARE(QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }

    // A run killed in either phase, whose staged files are gone, is rolled back without leaving the temporary
    // copies it was writing beside the targets or beside their backups.
    void rollBackLeavesNoTemporary_data()
    {
        QTest::addColumn<QString>("phase");
        QTest::newRow("killed while backing up") << "backup";
        QTest::newRow("killed while replacing") << "replace";
    }
    // Builds by hand the state a killed run leaves: a journal with stamp, phase and files, plus
    // the half-finished copies that belong to the phase.
    void rollBackLeavesNoTemporary()
    {
        QFETCH(QString, phase);
        Folder folder;
        QVERIFY(folder.prepare());
        const QString stamp = QStringLiteral("20211105085258");
        QJsonArray files;
        // b.so is recorded as not having existed, so the rollback has to end without it rather
        // than look for a backup.
        for (const auto &[path, existed] :
            { std::pair<QString, bool> { "HalvaneKal", true }, { "plugins/a.so", true }, { "plugins/b.so", false } })
            files.append(QJsonObject {
                { "path", path }, { "staged", "download/HalvaneKal/" + path }, { "size", 5 }, { "existed", existed } });
        QVERIFY(write(folder.path("download/install.journal"),
            QJsonDocument(QJsonObject { { "stamp", stamp }, { "phase", phase }, { "files", files } }).toJson()));
        // In this phase the targets are still the old files and the temporaries belong to the
        // backups, hence the stamp in their names. The copy for a.so is cut short: "old" instead
        // of "old a".
        if (phase == "backup") {
            QVERIFY(write(folder.path(".HalvaneKal_" + stamp + ".halvane-new"), "old client"));
            QVERIFY(write(folder.path("plugins/.a.so_" + stamp + ".halvane-new"), "old"));
        } else {
            // Both backups are complete here. a.so is already replaced, while the client and b.so
            // still wait in their temporaries, so a.so has to be restored from its backup.
            QVERIFY(write(folder.path("HalvaneKal_" + stamp), "old client"));
            QVERIFY(write(folder.path("plugins/a.so_" + stamp), "old a"));
            QVERIFY(write(folder.path(".HalvaneKal.halvane-new"), "new client"));
            QVERIFY(write(folder.path("plugins/.b.so.halvane-new"), "new b"));
            QVERIFY(write(folder.path("plugins/a.so"), "new a"));
        }
        // Without the staged files the run cannot be completed, which leaves going back as the way
        // out.
        QVERIFY(QDir(folder.path("download/HalvaneKal")).removeRecursively());

        const updater::Installer::Result result = updater::Installer(folder.dir.path()).resume();
        // A rollback counts as a failed install: ok is false and rolledBack tells that the old
        // state was restored.
        QVERIFY(!result.ok);
        QVERIFY2(result.rolledBack, qPrintable(result.error));
        QStringList left;
        // The temporaries start with a dot, so without QDir::Hidden the search would miss them and
        // the check would pass for nothing.
        for (QDirIterator it(
                 folder.dir.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
             it.hasNext();) {
            const QString path = it.next();
            if (path.endsWith(QLatin1String(".halvane-new")))
                left << path;
        }
        QCOMPARE(left, QStringList());
        QCOMPARE(read(folder.path("HalvaneKal")), QByteArray("old client"));
        QCOMPARE(read(folder.path("plugins/a.so")), QByteArray("old a"));
        QVERIFY(!QFileInfo::exists(folder.path("plugins/b.so")));
        QVERIFY(!QFileInfo::exists(folder.path("download/install.journal")));
    }
};

// The moc file has to be included below because the class with Q_OBJECT is defined in this source
// file, not in a header.
QTEST_GUILESS_MAIN(TestInstaller)
#include "tst_installer.moc"
