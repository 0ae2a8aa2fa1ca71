/*
 * Vets a zip archive by its listing alone, then writes it out. checkArchive() ends after scan();
 * unpackArchive() runs scan() on the archive it has open, creates the target, has extract() walk
 * the same archive again and syncs the result. extract() pairs its walk with the scanned entries
 * by index, so both walks must see the same order. Reasons for failure travel as text, an empty
 * string meaning success.
 */
#include "PackageArchive.h"

#include "UpdateCheck.h"

#include <quazip.h>
#include <quazipfile.h>
#include <quazipfileinfo.h>

#include <QDir>
#include <QSet>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace updater {

namespace {

// The Unix mode in the upper half of the external attributes; 0 when the archive keeps none. Read whatever
// system the archive says it was made on, so that a link never passes for a file.
quint32 unixMode(const QuaZipFileInfo64 &info)
{
    // External attributes of 0x81A40000 give 0x81A4, octal 100644: a regular file with mode 0644.
    return info.externalAttr >> 16;
}

// Either sign is enough, a trailing slash or a folder mode. scan() and extract() both ask here, so
// they agree on what is a folder; data stored under such an entry is not written.
bool isDirectoryEntry(const QuaZipFileInfo64 &info)
{
    const quint32 mode = unixMode(info);
    return info.name.endsWith(QLatin1Char('/')) || (mode != 0 && S_ISDIR(mode));
}

// Why an entry's name may not be written below the target, or empty.
QString badName(const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("an entry without a name");
    // The reasons quote at most 200 characters, since the length of the name is up to the archive.
    if (name.startsWith(QLatin1Char('/')))
        return QStringLiteral("absolute path %1").arg(name.left(200));
    if (name.contains(QLatin1Char('\\')))
        return QStringLiteral("backslash in %1").arg(name.left(200));
    if (name.size() >= 2 && name.at(1) == QLatin1Char(':'))
        return QStringLiteral("drive prefix in %1").arg(name.left(200));
    // The C calls that create the file would end the name at the NUL, so the name checked and the
    // name written would differ.
    if (name.contains(QChar(0)))
        return QStringLiteral("NUL in an entry name");
    // One trailing slash marks a folder and is dropped: "lib/" is checked as "lib". "lib//" still
    // ends in a slash after that and is refused for its empty last part.
    QString path = name;
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    // split() keeps empty parts, so "a//b" is refused. So is "a/../b", although it would stay
    // inside the target.
    for (const QString &part : path.split(QLatin1Char('/'))) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return QStringLiteral("path leaving its folder or not plain: %1").arg(name.left(200));
    }
    return QString();
}

// Makes "lib" and "lib/" the same name for the duplicate test and for the path on disk. One slash
// is enough, as badName() has refused names ending in more.
QString normalised(QString name)
{
    if (name.endsWith(QLatin1Char('/')))
        name.chop(1);
    return name;
}

// The entries count only while error is empty; a refused archive may leave some of them behind.
struct Scan
{
    QList<QuaZipFileInfo64> entries;
    QString error;
};

// Reads the listing and no packed data, so damaged contents show only in extract().
Scan scan(QuaZip &zip, const ArchiveLimits &limits)
{
    Scan result;
    const int count = zip.getEntriesCount();
    if (count < 0) {
        result.error = QStringLiteral("not a readable zip archive");
        return result;
    }
    if (count > limits.maxEntries) {
        result.error = QStringLiteral("%1 entries, more than %2").arg(count).arg(limits.maxEntries);
        return result;
    }
    qint64 total = 0;
    QSet<QString> names;
    QSet<QString> directories;
    // The walk stops with false at the end and on an error alike; the zip error tested after the
    // loop tells them apart.
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFileInfo64 info;
        if (!zip.getCurrentFileInfo(&info)) {
            result.error = QStringLiteral("unreadable entry");
            return result;
        }
        const QString why = badName(info.name);
        if (!why.isEmpty()) {
            result.error = why;
            return result;
        }
        const quint32 mode = unixMode(info);
        // Mode 0 passes as "none recorded". Any other mode must carry the file or folder type:
        // 0120777 is a link and is refused.
        if (mode != 0 && !S_ISREG(mode) && !S_ISDIR(mode)) {
            result.error = (S_ISLNK(mode) ? QStringLiteral("link %1") : QStringLiteral("special file %1"))
                               .arg(info.name.left(200));
            return result;
        }
        const QString name = normalised(info.name);
        // The names are normalised, so a file "a" and a folder "a/" collide here as well.
        if (names.contains(name)) {
            result.error = QStringLiteral("%1 is in the archive twice").arg(name.left(200));
            return result;
        }
        names.insert(name);
        if (isDirectoryEntry(info))
            directories.insert(name);
        total += qint64(info.uncompressedSize);
        // With a limit of 100, entries of 60 and 50 each pass alone, but the sum of 110 is
        // refused. The single size is compared unsigned, because a huge one would turn negative as
        // qint64.
        if (info.uncompressedSize > quint64(limits.maxBytes) || total > limits.maxBytes) {
            result.error = QStringLiteral("more than %1 bytes unpacked").arg(limits.maxBytes);
            return result;
        }
        result.entries << info;
    }
    if (zip.getZipError() != UNZ_OK) {
        result.error = QStringLiteral("not a readable zip archive (error %1)").arg(zip.getZipError());
        return result;
    }
    // extract() indexes this list, so a walk that yields more or fewer entries than announced is
    // refused.
    if (result.entries.size() != count) {
        result.error
            = QStringLiteral("the archive lists %1 entries but holds %2").arg(count).arg(result.entries.size());
        return result;
    }
    // A file may not stand where another entry needs a folder.
    for (const QString &name : qAsConst(names)) {
        // Visits each parent, for "a/b/c" first "a", then "a/b". A parent the archive doesn't list
        // is fine, as extract() creates it. This waits for the full set of names because a file
        // may be listed after the entries below it.
        for (int slash = name.indexOf(QLatin1Char('/')); slash > 0; slash = name.indexOf(QLatin1Char('/'), slash + 1)) {
            const QString parent = name.left(slash);
            if (names.contains(parent) && !directories.contains(parent)) {
                result.error = QStringLiteral("%1 is a file and a folder").arg(parent.left(200));
                return result;
            }
        }
    }
    return result;
}

// Call it right after the failed call, before another one changes errno.
QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// write() may take less than asked: if 100000 of 262144 bytes go out, the next round offers the
// remaining 162144. An interrupted call is repeated; a return of 0 counts as failure, or the loop
// might never end.
bool writeAll(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

// Needs the entries scan() accepted from this same archive. It returns at the first failure and
// leaves what it wrote; unpackArchive() removes that.
QString extract(QuaZip &zip, const QList<QuaZipFileInfo64> &entries, const QString &target, const ArchiveLimits &limits)
{
    qint64 total = 0;
    QByteArray buffer(256 * 1024, Qt::Uninitialized);
    int index = 0;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile(), ++index) {
        const QuaZipFileInfo64 &info = entries.at(index);
        const QString name = normalised(info.name);
        const QString path = target + QLatin1Char('/') + name;
        if (isDirectoryEntry(info)) {
            // mkpath() also succeeds on a folder that exists, so a folder may be listed before or
            // after its files.
            if (!QDir().mkpath(path))
                return QStringLiteral("cannot create %1").arg(path);
            continue;
        }
        const int slash = name.lastIndexOf(QLatin1Char('/'));
        if (slash > 0 && !QDir().mkpath(target + QLatin1Char('/') + name.left(slash)))
            return QStringLiteral("cannot create the folder of %1").arg(path);
        QuaZipFile in(&zip);
        if (!in.open(QIODevice::ReadOnly))
            return QStringLiteral("cannot read %1 in the archive (error %2)").arg(name).arg(in.getZipError());
        const quint32 mode = unixMode(info);
        // Any execute bit becomes execute for all: 0744 gives 0755, while 0640 or no mode gives
        // 0644.
        const mode_t permissions = S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH
            | ((mode & (S_IXUSR | S_IXGRP | S_IXOTH)) ? (S_IXUSR | S_IXGRP | S_IXOTH) : 0);
        const QByteArray local = QFile::encodeName(path);
        // O_EXCL makes an existing name an error, even where it is a link.
        const int fd = ::open(local.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, permissions);
        if (fd < 0)
            return QStringLiteral("cannot create %1: %2").arg(path, errnoText());
        QString error;
        qint64 written = 0;
        // Errors leave the loop instead of the function, so that the entry and the descriptor are
        // closed below.
        for (;;) {
            const qint64 got = in.read(buffer.data(), buffer.size());
            if (got < 0) {
                error = QStringLiteral("cannot unpack %1: %2").arg(name, in.errorString());
                break;
            }
            if (got == 0)
                break;
            written += got;
            total += got;
            // Tested before the write, so the bytes of a block that breaks the limit never reach
            // the file.
            if (written > qint64(info.uncompressedSize) || total > limits.maxBytes) {
                error = QStringLiteral("%1 unpacks to more bytes than the archive declares or allows").arg(name);
                break;
            }
            if (!writeAll(fd, buffer.constData(), got)) {
                error = QStringLiteral("cannot write %1: %2").arg(path, errnoText());
                break;
            }
        }
        // The checksum is compared when the entry closes, so the zip error is read after that.
        in.close();
        if (error.isEmpty() && in.getZipError() != UNZ_OK)
            error = QStringLiteral("%1 is damaged (error %2)").arg(name).arg(in.getZipError());
        if (error.isEmpty() && written != qint64(info.uncompressedSize))
            error = QStringLiteral("%1 is shorter than the archive declares").arg(name);
        // open() applied the umask, which could have cut 0755 to 0700; fchmod() sets the exact
        // bits.
        if (error.isEmpty() && ::fchmod(fd, permissions) != 0)
            error = QStringLiteral("cannot set the mode of %1: %2").arg(path, errnoText());
        // close() stands first in the condition so that it runs even after an error; the earlier
        // reason is kept.
        if (::close(fd) != 0 && error.isEmpty())
            error = QStringLiteral("cannot write %1: %2").arg(path, errnoText());
        if (!error.isEmpty())
            return error;
    }
    if (zip.getZipError() != UNZ_OK)
        return QStringLiteral("the archive is damaged (error %1)").arg(zip.getZipError());
    return QString();
}

} // namespace

// `files` is left untouched when the archive is refused, and receives no folder entries.
QString checkArchive(const QString &archive, const ArchiveLimits &limits, QStringList *files)
{
    QuaZip zip(archive);
    zip.setFileNameCodec("UTF-8");
    if (!zip.open(QuaZip::mdUnzip))
        return QStringLiteral("not a readable zip archive (error %1)").arg(zip.getZipError());
    const Scan result = scan(zip, limits);
    if (result.error.isEmpty() && files) {
        files->clear();
        for (const QuaZipFileInfo64 &info : result.entries) {
            if (!isDirectoryEntry(info))
                files->append(info.name);
        }
    }
    return result.error;
}

QString unpackArchive(const QString &archive, const QString &target, const ArchiveLimits &limits)
{
    // exists() follows links and is false for a dangling one, hence the second test. Returning
    // here keeps removeTree() below away from anything that was there before.
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
        return QStringLiteral("%1 exists already").arg(target);
    QuaZip zip(archive);
    zip.setFileNameCodec("UTF-8");
    if (!zip.open(QuaZip::mdUnzip))
        return QStringLiteral("not a readable zip archive (error %1)").arg(zip.getZipError());
    const Scan result = scan(zip, limits);
    if (!result.error.isEmpty())
        return result.error;
    // mkdir() fails if the name has appeared since the test above, and it does not create missing
    // parents. From here on the folder is this call's own and may be removed on failure.
    if (::mkdir(QFile::encodeName(target).constData(), 0755) != 0)
        return QStringLiteral("cannot create %1: %2").arg(target, errnoText());
    QString error = extract(zip, result.entries, target, limits);
    // One sync of the file system for all entries: thousands of small files cost one wait, not thousands.
    if (error.isEmpty()) {
        // syncfs() takes any descriptor on the file system, here the target folder's. The error
        // text is built before close() can change errno.
        const int fd = ::open(QFile::encodeName(target).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0 || ::syncfs(fd) != 0)
            error = QStringLiteral("cannot sync %1: %2").arg(target, errnoText());
        if (fd >= 0)
            ::close(fd);
    }
    if (!error.isEmpty())
        removeTree(target);
    return error;
}

} // namespace updater
