/*
 * Installs unpacked update packages into a program folder in such a way that an interrupted run
 * can be finished or undone. stage() unpacks the archives below download/; install() turns what
 * lies there into a list of entries and hands it to run(), which backs up the old files, writes
 * the new ones beside their targets and renames them into place. A journal in download/ records
 * the entries and the phase, and is on the disk before the step it describes begins. resume()
 * reads it and either calls run() again or rollBack(). It is removed only once the files are in
 * place or put back.
 */
#include "Installer.h"

#include "UpdateCheck.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace updater {

namespace {
std::atomic<KillPointHook> g_killPointHook { nullptr };
} // namespace

void setKillPointHook(KillPointHook hook)
{
    g_killPointHook.store(hook);
}

void killPoint(const char *step)
{
    // Loaded once into a local, so a hook cleared by another thread between the test and the call
    // cannot turn into a null call.
    if (const KillPointHook hook = g_killPointHook.load())
        hook(step);
}

namespace {

const QString kJournal = QStringLiteral("install.journal");
const QString kDescription = QStringLiteral("updateConfig.json");
const QString kTemporarySuffix = QStringLiteral(".halvane-new");

QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Syncing a file does not guarantee that its name survives a power cut; a new or renamed entry
// needs a sync of its folder as well.
bool syncDirectory(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// For "/opt/app/lib.so" this gives "/opt/app/.lib.so.halvane-new". The same folder means the same
// file system, which rename() needs. The name is fixed, so a later run finds and removes what a
// killed one left.
QString temporaryFor(const QString &path)
{
    const QFileInfo info(path);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + kTemporarySuffix;
}

// One syncfs() covers all files written so far on the file system that holds `path`, in place of
// an fsync() for each. run() relies on it for the copies it writes with `sync` false.
bool syncFileSystem(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::syncfs(fd) == 0;
    ::close(fd);
    return ok;
}

// Copies `source` to the temporary file of `target` in the target's folder, synced when `sync` (else the caller
// syncs the file system before the rename). Never follows a link at the temporary name.
bool writeTemporary(const QString &source, const QString &target, bool sync, QString *error)
{
    const QString temporary = temporaryFor(target);
    // A leftover of a killed run is unlinked first, because O_EXCL below refuses a name that
    // exists.
    const QByteArray temporaryName = QFile::encodeName(temporary);
    ::unlink(temporaryName.constData());
    const int in = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0) {
        *error = QStringLiteral("cannot read %1: %2").arg(source, errnoText());
        return false;
    }
    struct stat status
    {
    };
    // Checked on the open descriptor, so the answer concerns the very file that is read, even if
    // its name is given to another one meanwhile.
    if (::fstat(in, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(in);
        *error = QStringLiteral("%1 is not a file").arg(source);
        return false;
    }
    // Only the permission bits are carried over: 04755 becomes 0755, without the set-user-ID bit.
    const mode_t mode = status.st_mode & (S_IRWXU | S_IRWXG | S_IRWXO);
    const int out = ::open(temporaryName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (out < 0) {
        ::close(in);
        *error = QStringLiteral("cannot create %1: %2").arg(temporary, errnoText());
        return false;
    }
    QByteArray buffer(1024 * 1024, Qt::Uninitialized);
    bool ok = true;
    for (;;) {
        const ssize_t got = ::read(in, buffer.data(), size_t(buffer.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            *error = QStringLiteral("cannot read %1: %2").arg(source, errnoText());
            ok = false;
            break;
        }
        if (got == 0)
            break;
        const char *data = buffer.constData();
        ssize_t left = got;
        while (left > 0) {
            // write() may take less than it was given: of 1,048,576 bytes it may accept 1,000,000,
            // and the loop goes round again with the remaining 48,576.
            const ssize_t written = ::write(out, data, size_t(left));
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0) {
                *error = QStringLiteral("cannot write %1: %2").arg(temporary, errnoText());
                ok = false;
                break;
            }
            data += written;
            left -= written;
        }
        if (!ok)
            break;
    }
    ::close(in);
    // open() reduces the mode by the umask, so 0775 under umask 022 is created as 0755; fchmod()
    // sets the full mode again.
    if (ok && (::fchmod(out, mode) != 0 || (sync && ::fsync(out) != 0))) {
        *error = QStringLiteral("cannot write %1: %2").arg(temporary, errnoText());
        ok = false;
    }
    // close() can report a write error that was delayed until then. `&& ok` keeps the message of
    // an earlier failure.
    if (::close(out) != 0 && ok) {
        *error = QStringLiteral("cannot write %1: %2").arg(temporary, errnoText());
        ok = false;
    }
    if (!ok)
        ::unlink(temporaryName.constData());
    return ok;
}

// The temporary file written for `target` takes its place in one rename.
bool commitTemporary(const QString &target, QString *error)
{
    const QString temporary = temporaryFor(target);
    if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) != 0) {
        *error = QStringLiteral("cannot rename %1 to %2: %3").arg(temporary, target, errnoText());
        ::unlink(QFile::encodeName(temporary).constData());
        return false;
    }
    return true;
}

// `target` becomes a copy of `source`, either its old self or the whole new file, never half-written.
bool placeFile(const QString &source, const QString &target, QString *error)
{
    // The form for a single file, synced by itself; rollBack() uses it. When the copy fails,
    // nothing is renamed and the target keeps its content.
    return writeTemporary(source, target, true, error) && commitTemporary(target, error);
}

} // namespace

// The backup lies beside its file, and its name follows from the path and the stamp alone, so
// rollBack() can find it with nothing but the journal.
QString Installer::backupName(const QString &path, const QString &stamp)
{
    return path + QLatin1Char('_') + stamp;
}

// Absolute and without a trailing slash: plan() cuts paths by the length of this string and ends
// its walk up the folders by comparing with it.
Installer::Installer(const QString &programDir)
    : m_programDir(QDir::cleanPath(QDir(programDir).absolutePath()))
{
}

QString Installer::downloadDir() const
{
    return m_programDir + QStringLiteral("/download");
}

QString Installer::journalPath() const
{
    return downloadDir() + QLatin1Char('/') + kJournal;
}

bool Installer::hasJournal() const
{
    return QFileInfo::exists(journalPath());
}

QString Installer::absolute(const QString &relative) const
{
    return m_programDir + QLatin1Char('/') + relative;
}

// An empty string means success, here and in plan(); otherwise it is the text of the first error.
// Archives unpacked before the error stay unpacked.
QString Installer::stage(const QStringList &archives) const
{
    int done = 0;
    for (const QString &archive : archives) {
        const QFileInfo info(archive);
        // suffix() is what follows the last dot and completeBaseName() what precedes it: "a.b.zip"
        // is unpacked into download/a.b. The archive has to lie directly in download/.
        if (info.suffix() != QLatin1String("zip") || info.absolutePath() != downloadDir())
            return QStringLiteral("%1 is not an archive of this run").arg(archive);
        const QString target = downloadDir() + QLatin1Char('/') + info.completeBaseName();
        // plan() takes the files it finds in the folders below download/, so a file left from an
        // earlier unpacking would be installed along with the new ones.
        if (!removeTree(target))
            return QStringLiteral("cannot remove the leftover %1").arg(target);
        const QString error = unpackArchive(archive, target, m_limits);
        if (!error.isEmpty())
            return QStringLiteral("%1 压缩包解压失败！ %2").arg(archive, error);
        qDebug().noquote() << QStringLiteral("%1解压完成！").arg(archive);
        if (++done == 1)
            killPoint("unpack");
    }
    return syncDirectory(downloadDir()) ? QString() : QStringLiteral("cannot sync %1").arg(downloadDir());
}

QString Installer::plan(QList<Entry> *entries) const
{
    // Later packages win over earlier ones for the same file, as their copies would.
    QMap<QString, QString> files;
    // The order is that of the folder names, not of the downloads: if A and B both hold lib/a.so,
    // the map ends with B's copy.
    const QFileInfoList packages
        = QDir(downloadDir()).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo &package : packages) {
        const QString root = package.absoluteFilePath();
        QDirIterator it(root, QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // The key is the path inside the package, the value the path inside the program
            // folder: /opt/app/download/Pkg/lib/a.so gives "lib/a.so" and "download/Pkg/lib/a.so".
            // The 1 skips the slash.
            files.insert(path.mid(root.size() + 1), path.mid(m_programDir.size() + 1));
        }
    }
    // The new description lies directly in download/ and not in a package folder, so it does not
    // count here: a description alone is an error.
    if (files.isEmpty())
        return QStringLiteral("没有下载到更新用的压缩包！");
    // Collected in a local list, so *entries stays as it was when an error is returned.
    QList<Entry> result;
    auto add = [&](const QString &relative, const QString &staged) -> QString {
        const QFileInfo target(absolute(relative));
        // exists() follows links and is false for a dangling one, so isSymLink() is asked
        // separately.
        if (target.isSymLink() || (target.exists() && !target.isFile()))
            return QStringLiteral("%1 is not a plain file in the program folder").arg(target.filePath());
        // For "lib/x/a.so" this looks at lib/x and then lib. A link there would lead the renames
        // of run() out of the program folder. Levels that do not exist yet pass; run() creates
        // them.
        for (QFileInfo parent(target.absolutePath()); parent.absoluteFilePath() != m_programDir;
             parent = QFileInfo(parent.absolutePath())) {
            if (parent.isSymLink() || (parent.exists() && !parent.isDir()))
                return QStringLiteral("%1 is not a folder of the program folder").arg(parent.filePath());
        }
        Entry entry;
        entry.path = relative;
        entry.staged = staged;
        entry.size = QFileInfo(absolute(staged)).size();
        // Decides the way back: a file that existed is backed up and restored, one that did not is
        // removed.
        entry.existed = target.exists();
        result << entry;
        return QString();
    };
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        // A description at the top of a package is ignored; only the one in download/ itself is
        // installed.
        if (it.key() == kDescription)
            continue;
        const QString error = add(it.key(), it.value());
        if (!error.isEmpty())
            return error;
    }
    // The new description last: the installed version changes only once every file is in place.
    const QString description = QStringLiteral("download/") + kDescription;
    if (QFileInfo(absolute(description)).isFile()) {
        const QString error = add(kDescription, description);
        if (!error.isEmpty())
            return error;
    }
    *entries = result;
    return QString();
}

bool Installer::writeJournal(const Journal &journal, QString *error) const
{
    QJsonArray files;
    // JSON numbers are doubles, which hold sizes exactly up to 2^53 bytes.
    for (const Entry &entry : journal.entries)
        files.append(QJsonObject { { "path", entry.path }, { "staged", entry.staged }, { "size", double(entry.size) },
            { "existed", entry.existed } });
    const QByteArray bytes = QJsonDocument(
        QJsonObject { { "stamp", journal.stamp }, { "phase", journal.phase },
            { "files", files } }).toJson(QJsonDocument::Compact);
    QSaveFile file(journalPath());
    // The order matters: the bytes reach the disk before commit() renames the file over the old
    // journal, and the folder is synced after that. A crash in between leaves either the old
    // journal or the whole new one.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush()
        || ::fsync(file.handle()) != 0 || !file.commit() || !syncDirectory(downloadDir())) {
        *error = QStringLiteral("cannot write %1: %2").arg(journalPath(), file.errorString());
        return false;
    }
    return true;
}

bool Installer::readJournal(Journal *journal, QString *error) const
{
    QFile file(journalPath());
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(journalPath(), file.errorString());
        return false;
    }
    // Text that is not valid JSON gives an empty object and thus an empty stamp, which the pattern
    // below rejects.
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    journal->stamp = root.value(QStringLiteral("stamp")).toString();
    journal->phase = root.value(QStringLiteral("phase")).toString();
    journal->entries.clear();
    // The stamp becomes part of file names, so the pattern also keeps slashes and dots out of
    // them.
    static const QRegularExpression stampPattern(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{14}")));
    if (!stampPattern.match(journal->stamp).hasMatch()) {
        *error = QStringLiteral("%1 is damaged").arg(journalPath());
        return false;
    }
    for (const QJsonValue &value : root.value(QStringLiteral("files")).toArray()) {
        const QJsonObject object = value.toObject();
        Entry entry;
        entry.path = object.value(QStringLiteral("path")).toString();
        entry.staged = object.value(QStringLiteral("staged")).toString();
        entry.size = qint64(object.value(QStringLiteral("size")).toDouble());
        entry.existed = object.value(QStringLiteral("existed")).toBool();
        // The journal lies in a folder of ours; still, it names files only inside the program folder.
        for (const QString &relative : { entry.path, entry.staged }) {
            // Comparing with cleanPath() rejects "a/../b" and "a//b". A leading "../" survives
            // cleanPath(), hence the separate test, which also turns away a file name that merely
            // begins with two dots.
            if (relative.isEmpty() || QDir::isAbsolutePath(relative) || QDir::cleanPath(relative) != relative
                || relative.startsWith(QLatin1String(".."))) {
                *error = QStringLiteral("%1 names a file outside the program folder").arg(journalPath());
                return false;
            }
        }
        journal->entries << entry;
    }
    return true;
}

bool Installer::stagingComplete(const Journal &journal) const
{
    // Staged files are copied and never moved, so they are all still there however many renames a
    // killed run had done. Only the size is compared, which catches a missing or shortened file.
    for (const Entry &entry : journal.entries) {
        const QFileInfo staged(absolute(entry.staged));
        if (!staged.isFile() || staged.isSymLink() || staged.size() != entry.size)
            return false;
    }
    return true;
}

Installer::Result Installer::install(const QDateTime &now) const
{
    Journal journal;
    journal.phase = QStringLiteral("backup");
    const QString error = plan(&journal.entries);
    if (!error.isEmpty()) {
        Result result;
        result.error = error;
        return result;
    }
    // One stamp per install; a second install within the same second takes the next free one.
    for (QDateTime at = now;; at = at.addSecs(1)) {
        journal.stamp = at.toString(QStringLiteral("yyyyMMddhhmmss"));
        bool free = true;
        // All entries share one stamp, so it is free only if none of them has a backup by that
        // name already.
        for (const Entry &entry : qAsConst(journal.entries))
            free = free && !QFileInfo(backupName(absolute(entry.path), journal.stamp)).exists();
        if (free)
            break;
    }
    return run(journal);
}

Installer::Result Installer::run(Journal journal) const
{
    Result result;
    result.stamp = journal.stamp;
    QSet<QString> folders;
    // A run resumed in the "replace" phase must skip this block: some targets may already be new,
    // and copying them would overwrite the backups of the old files. In the "backup" phase the
    // targets are still the old ones, so the copies can simply be made again.
    if (journal.phase == QLatin1String("backup")) {
        // Nothing has been changed at this point, so the error is returned without a roll back.
        if (!writeJournal(journal, &result.error))
            return result;
        // The old files are copied, never moved: until its rename each one stays where the client looks. All
        // copies are written first and put on the disk with one sync, then each takes its name.
        for (const Entry &entry : qAsConst(journal.entries)) {
            if (!entry.existed)
                continue;
            const QString target = absolute(entry.path);
            if (!writeTemporary(target, backupName(target, journal.stamp), false, &result.error)) {
                result.error = QStringLiteral("cannot back up %1: %2").arg(entry.path, result.error);
                return rollBack(journal, result.error);
            }
        }
        if (!syncFileSystem(m_programDir))
            return rollBack(journal, QStringLiteral("cannot sync the backups"));
        for (const Entry &entry : qAsConst(journal.entries)) {
            if (!entry.existed)
                continue;
            const QString target = absolute(entry.path);
            if (!commitTemporary(backupName(target, journal.stamp), &result.error))
                return rollBack(journal, QStringLiteral("cannot back up %1: %2").arg(entry.path, result.error));
            folders.insert(QFileInfo(target).absolutePath());
        }
        for (const QString &folder : qAsConst(folders))
            syncDirectory(folder);
        // Written once the backups carry their final names. From here on rollBack() restores
        // files, so it has to find a backup for each entry that existed.
        journal.phase = QStringLiteral("replace");
        if (!writeJournal(journal, &result.error))
            return rollBack(journal, result.error);
        killPoint("backup");
    }
    // Every new file is written beside its target and put on the disk first; the renames come after.
    for (const Entry &entry : qAsConst(journal.entries)) {
        const QString target = absolute(entry.path);
        const QString folder = QFileInfo(target).absolutePath();
        if (!QDir().mkpath(folder))
            return rollBack(journal, QStringLiteral("cannot create %1").arg(folder));
        QString error;
        if (!writeTemporary(absolute(entry.staged), target, false, &error))
            return rollBack(journal, error);
        folders.insert(folder);
    }
    if (!syncFileSystem(m_programDir))
        return rollBack(journal, QStringLiteral("cannot sync the new files"));
    // Integer division: of 5 entries the hook runs after the second; with a single entry `halfway`
    // is 0 and it does not run.
    const int halfway = journal.entries.size() / 2;
    for (int i = 0; i < journal.entries.size(); ++i) {
        QString error;
        if (!commitTemporary(absolute(journal.entries.at(i).path), &error))
            return rollBack(journal, error);
        ++result.files;
        if (i + 1 == halfway)
            killPoint("halfway");
    }
    for (const QString &folder : qAsConst(folders))
        syncDirectory(folder);
    killPoint("last-file");
    // The journal goes before the staged files, with a sync in between. In the other order, a stop
    // in the middle of removeTree() would leave a journal with incomplete staging, and resume()
    // would roll back a finished installation. Failures from here on are only logged, as the new
    // files are in place.
    if (!QFile::remove(journalPath()))
        qWarning().noquote() << "cannot remove" << journalPath();
    syncDirectory(downloadDir());
    if (!removeTree(downloadDir()))
        qWarning().noquote() << "cannot remove" << downloadDir();
    qDebug().noquote() << "installed" << result.files << "files; backups end in _" + journal.stamp;
    result.ok = true;
    return result;
}

Installer::Result Installer::rollBack(const Journal &journal, const QString &why) const
{
    Result result;
    result.stamp = journal.stamp;
    qCritical().noquote() << "installation failed:" << why << "- putting the backups _" + journal.stamp << "back";
    QStringList failures;
    QSet<QString> folders;
    // A run killed in either phase leaves temporary copies beside the targets and beside their backups.
    for (const Entry &entry : journal.entries) {
        // The temporaries may or may not exist, depending on how far the run came, so the results
        // of unlink() are ignored.
        const QString target = absolute(entry.path);
        ::unlink(QFile::encodeName(temporaryFor(target)).constData());
        ::unlink(QFile::encodeName(temporaryFor(backupName(target, journal.stamp))).constData());
        folders.insert(QFileInfo(target).absolutePath());
    }
    // Before the replacing begins no file of the program folder has changed.
    if (journal.phase == QLatin1String("replace")) {
        // Backwards, so that the description, installed last, is the first to return to the old
        // version.
        for (int i = journal.entries.size() - 1; i >= 0; --i) {
            const Entry &entry = journal.entries.at(i);
            const QString target = absolute(entry.path);
            QString error;
            // The backup is copied and not moved, so a roll back that is itself interrupted can be
            // repeated. An entry that did not exist before is deleted, or passed over if its
            // rename never happened. A failure is noted and the loop goes on, to restore as many
            // files as possible.
            if (entry.existed) {
                const QString backup = backupName(target, journal.stamp);
                if (!QFileInfo(backup).isFile() || !placeFile(backup, target, &error))
                    failures << entry.path;
            } else if (QFileInfo::exists(target) && !QFile::remove(target)) {
                failures << entry.path;
            }
        }
    }
    for (const QString &folder : qAsConst(folders))
        syncDirectory(folder);
    // Also true when the phase was still "backup" and there was nothing to restore.
    result.rolledBack = failures.isEmpty();
    if (failures.isEmpty()) {
        // Without the journal there is nothing left to resume; the unpacked packages in download/
        // are not removed here.
        QFile::remove(journalPath());
        syncDirectory(downloadDir());
        result.error = why;
    } else {
        // The journal stays, so that the next run tries again.
        result.error = QStringLiteral("%1; the old files of %2 could not be put back: they are kept as <file>_%3")
                           .arg(why, failures.join(QStringLiteral(", ")), journal.stamp);
    }
    return result;
}

Installer::Result Installer::resume() const
{
    Journal journal;
    Result result;
    if (!readJournal(&journal, &result.error))
        return result;
    qWarning().noquote() << "an installation was interrupted (" + journal.phase + ", backups _" + journal.stamp
            + "); finishing it";
    // Going forward needs the staged files, going back needs the backups. With the staging whole,
    // run() repeats the phase the journal names; if one staged file is missing or has another
    // size, the old state is restored.
    if (stagingComplete(journal))
        return run(journal);
    return rollBack(journal, QStringLiteral("the unpacked packages of the interrupted installation are gone"));
}

} // namespace updater
