/*
 * Builds small zip archives with QuaZip in temporary folders, hands them to the updater's
 * unpacking code and compares the folder tree on disk with what was expected. The refused archives
 * share one data-driven test that asks for a matching error message and an unchanged tree. An
 * empty string returned by the updater stands for success, so a test checks either for that or for
 * a piece of the message. Each test has its own temporary folder, so their order does not matter.
 */
#include "PackageArchive.h"

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

#include <QDirIterator>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

// An aggregate, so a row may leave out trailing members: { "a", "x" } is a regular file with mode
// 0100644.
struct ZipEntry
{
    QString name;
    QByteArray data;
    quint32 mode = 0100644; // upper half of the external attributes
};

// Writes the entries in list order and does not look for duplicates or odd names, which the
// hostile rows depend on. Gives false at the first failure.
bool writeZip(const QString &path, const QList<ZipEntry> &entries)
{
    QuaZip zip(path);
    zip.setFileNameCodec("UTF-8");
    if (!zip.open(QuaZip::mdCreate))
        return false;
    for (const ZipEntry &entry : entries) {
        QuaZipNewInfo info(entry.name);
        // The upper 16 bits hold the Unix mode, file type included: a link, 0120777 or 0xA1FF,
        // becomes 0xA1FF0000.
        info.externalAttr = entry.mode << 16;
        QuaZipFile file(&zip);
        if (!file.open(QIODevice::WriteOnly, info))
            return false;
        if (file.write(entry.data) != entry.data.size())
            return false;
        file.close();
        // Closing the entry flushes its last compressed bytes, so a write error may show only now.
        if (file.getZipError() != 0)
            return false;
    }
    zip.close();
    return zip.getZipError() == 0;
}

// Every path below `root`, files and folders, relative.
QStringList tree(const QString &root)
{
    QStringList paths;
    // Hidden and System are needed to see dot files and dangling links; without them an escaped
    // link could go unnoticed. Links to folders are listed but not followed.
    QDirIterator it(
        root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        paths << it.next().mid(root.size() + 1);
    // The iterator promises no order, and the callers compare whole lists.
    paths.sort();
    return paths;
}

} // namespace

using Entries = QList<ZipEntry>;
Q_DECLARE_METATYPE(Entries)

// Update packages are unpacked only when the whole archive is safe, and only below their own folder.
class TestPackageArchive : public QObject
{
    Q_OBJECT

private slots:
    void hostileRefusedWhole_data()
    {
        QTest::addColumn<Entries>("entries");
        QTest::addColumn<qint64>("maxBytes"); // 0: the default limit
        QTest::addColumn<QString>("reason");

        // Comes first in most rows, so an unpacker that wrote entries while still checking would
        // leave this file behind and change the tree.
        const ZipEntry good { "HalvaneKal", "client" };
        QTest::newRow("../evil") << Entries { good, { "../evil", "x" } } << 0LL << "leaving";
        QTest::newRow("a/../../evil") << Entries { good, { "a/../../evil", "x" } } << 0LL << "leaving";
        // The root of the test's own folder is put before it: an escape lands where it can be seen.
        QTest::newRow("/abs") << Entries { good, { "/abs", "x" } } << 0LL << "absolute";
        QTest::newRow("a link") << Entries { good, { "lib", "/etc", 0120777 } } << 0LL << "link";
        // Neither name contains "..", yet with "l" pointing at the parent, "l/evil" would land in
        // install/download, outside the target p.
        QTest::newRow("a file through a link")
            << Entries { { "l", "..", 0120777 }, { "l/evil", "x" } } << 0LL << "link";
        QTest::newRow("a\\b") << Entries { good, { "a\\b", "x" } } << 0LL << "backslash";
        QTest::newRow("drive prefix") << Entries { good, { "C:/evil", "x" } } << 0LL << "drive";
        QTest::newRow("empty component") << Entries { good, { "a//b", "x" } } << 0LL << "leaving";
        QTest::newRow("device") << Entries { good, { "dev", "", 0020644 } } << 0LL << "special";
        QTest::newRow("name twice") << Entries { good, { "HalvaneKal", "other" } } << 0LL << "twice";
        QTest::newRow("a file and a folder")
            << Entries { { "a", "x" }, { "a/b", "y" } } << 0LL << "a file and a folder";
        // The 4096 bytes exceed the limit of 4000 on their own but compress to far less, so the
        // limit has to count unpacked bytes.
        QTest::newRow("more bytes than allowed")
            << Entries { good, { "big", QByteArray(4096, 'z') } } << 4000LL << "bytes";
    }
    void hostileRefusedWhole()
    {
        QFETCH(Entries, entries);
        QFETCH(qint64, maxBytes);
        QFETCH(QString, reason);
        QTemporaryDir root;
        for (ZipEntry &entry : entries) {
            if (entry.name.startsWith('/'))
                entry.name = root.path() + entry.name;
        }
        // The target lies two levels down, so that an escape would land inside `root` where it can be seen.
        QVERIFY(QDir(root.path()).mkpath("install/download"));
        const QString archive = root.filePath("install/download/p.zip");
        QVERIFY(writeZip(archive, entries));
        // Taken after the archive is written, so p.zip is in both lists and only the unpacking can
        // make a difference.
        const QStringList before = tree(root.path());
        updater::ArchiveLimits limits;
        if (maxBytes > 0)
            limits.maxBytes = maxBytes;

        const QString error = updater::unpackArchive(archive, root.filePath("install/download/p"), limits);
        QVERIFY2(error.contains(reason, Qt::CaseInsensitive), qPrintable(error));
        // Equal trees also mean that the target folder itself was not created.
        QCOMPARE(tree(root.path()), before);
        QCOMPARE(updater::checkArchive(archive, limits), error);
    }

    // The entry count is read from the archive's directory before a single entry is looked at.
    void tooManyEntries()
    {
        QTemporaryDir root;
        const QString archive = root.filePath("many.zip");
        Entries entries;
        // The names all differ and the data is empty, so neither a repeated name nor the size can
        // cause the refusal. 60000 still fits the 16-bit entry count of a plain zip directory.
        for (int i = 0; i < 60000; ++i)
            entries << ZipEntry { QString::number(i), QByteArray() };
        QVERIFY(writeZip(archive, entries));
        const QString error = updater::unpackArchive(archive, root.filePath("many"));
        QVERIFY2(error.contains("60000 entries"), qPrintable(error));
        QVERIFY(!QFileInfo::exists(root.filePath("many")));
    }

    void notAnArchive_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("text") << QByteArray("<html>404</html>");
    }
    void notAnArchive()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir root;
        QFile file(root.filePath("p.zip"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        QVERIFY(!updater::unpackArchive(file.fileName(), root.filePath("p")).isEmpty());
        QVERIFY(!QFileInfo::exists(root.filePath("p")));
    }

    // Folders and files as packed; the execute bit kept, set-user and set-group bits never.
    void unpacksPlainPackage()
    {
        QTemporaryDir root;
        const QString archive = root.filePath("p.zip");
        QVERIFY(writeZip(archive,
            { { "plugins/", "", 040755 }, { "HalvaneKal", "client", 0104755 }, { "plugins/libquickorder.so", "lib" },
                { "pluginlist.json", "{}", 0100600 } }));
        QStringList files;
        // The list holds files only, in archive order; the "plugins/" folder entry is left out.
        QCOMPARE(updater::checkArchive(archive, {}, &files), QString());
        QCOMPARE(files, (QStringList { "HalvaneKal", "plugins/libquickorder.so", "pluginlist.json" }));

        const QString target = root.filePath("p");
        QCOMPARE(updater::unpackArchive(archive, target), QString());
        QCOMPARE(
            tree(target), (QStringList { "HalvaneKal", "pluginlist.json", "plugins", "plugins/libquickorder.so" }));
        QFile client(target + "/HalvaneKal");
        QVERIFY(client.open(QIODevice::ReadOnly));
        QCOMPARE(client.readAll(), QByteArray("client"));
        struct stat status
        {
        };
        // Asks the system directly, because Qt's permission flags have no set-user or set-group
        // bit. The entry was packed as 0104755, so 04000 has to be gone while the owner's execute
        // bit stays.
        QCOMPARE(::stat(QFile::encodeName(client.fileName()).constData(), &status), 0);
        QVERIFY(status.st_mode & S_IXUSR);
        QCOMPARE(status.st_mode & (S_ISUID | S_ISGID), 0u);
        QVERIFY(!(QFileInfo(target + "/pluginlist.json").permissions() & QFileDevice::ExeOwner));
        // A second unpack never writes over what is there.
        QVERIFY(updater::unpackArchive(archive, target).contains("exists"));
    }
};

QTEST_GUILESS_MAIN(TestPackageArchive)
#include "tst_packagearchive.moc"
