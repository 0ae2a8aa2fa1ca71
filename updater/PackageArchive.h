#pragma once

#include <QString>
#include <QStringList>

// The update packages are zip archives from the network: each one is checked whole before a single byte of it
// is written, and written only below its own folder.
namespace updater {

struct ArchiveLimits
{
    qint64 maxEntries = 50000;
    qint64 maxBytes = qint64(4) * 1024 * 1024 * 1024; // unpacked, all entries together
};

// Why the archive may not be unpacked, or empty when it may: unreadable, too many entries, too many bytes
// unpacked (as declared), or an entry that is a link or another special file, has an absolute path, a drive
// prefix, a backslash, an empty, "." or ".." component, or a name used twice. `files` receives the regular
// files' relative paths.
QString checkArchive(const QString &archive, const ArchiveLimits &limits, QStringList *files = nullptr);

// Checks the archive, then unpacks it into `target`, which must not exist yet. Files are created new (never
// through a link, never over an existing file), with the owner's read and write bits and the execute bit the
// archive gives, never set-user or set-group bits. The bytes actually written count against the limit as well,
// whatever the archive declares. The written files are on the disk when it returns. On any failure the target folder is
// removed again and the reason returned.
QString unpackArchive(const QString &archive, const QString &target, const ArchiveLimits &limits = {});

} // namespace updater
