/*
 * Keeps numbered change lines in generation files beside a state file. append() only adds to a
 * buffer in memory; commit() swaps the buffer out, writes and syncs it, and then raises the
 * durable number. The file mutex is taken first and the pending mutex inside it only for a moment,
 * so appending never waits for the disk. rotate() merely sets a flag for the next commit that has
 * bytes. Closed files are remembered with their last line number until dropCovered() removes them,
 * and read() checks the numbering across files.
 */
#include "DemoJournal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace demo {

namespace {

// The bare file name, for matching a folder listing. pathOf() writes the same middle part behind
// the full path, and the two must stay alike for files to be found again.
QString prefixOf(const QString &stateFile)
{
    return QFileInfo(stateFile).fileName() + QStringLiteral(".journal.");
}

QString pathOf(const QString &stateFile, int generation)
{
    return stateFile + QStringLiteral(".journal.") + QString::number(generation);
}

// The generation of each journal file beside `stateFile`, in order.
QVector<int> generations(const QString &stateFile)
{
    const QFileInfo info(stateFile);
    const QString prefix = prefixOf(stateFile);
    QVector<int> out;
    for (const QString &name : info.absoluteDir().entryList({ prefix + QLatin1Char('*') }, QDir::Files)) {
        bool ok = false;
        const int generation = name.mid(prefix.size()).toInt(&ok);
        // "state.journal.3.bad" leaves "3.bad", which is no number, so files set aside are passed
        // over.
        if (ok && generation > 0)
            out << generation;
    }
    // Sorted as numbers: by name, 10 would come before 2, and read() would meet a gap.
    std::sort(out.begin(), out.end());
    return out;
}

void syncFolder(const QString &file)
{
    const int fd = ::open(QFile::encodeName(QFileInfo(file).absolutePath()).constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

DemoJournal::DemoJournal(const QString &stateFile)
    : m_stateFile(stateFile)
{
}

DemoJournal::~DemoJournal()
{
    // Closes without committing: lines still pending are lost with the object, so the owner
    // commits first if it needs them.
    std::lock_guard<std::mutex> lock(m_fileMutex);
    closeFile();
}

bool DemoJournal::open(QString *error)
{
    std::lock_guard<std::mutex> lock(m_fileMutex);
    const QVector<int> present = generations(m_stateFile);
    // With generations 1, 2 and 5 present this opens 6. A new file is never put behind a line that
    // a kill cut short.
    if (!openGeneration(present.isEmpty() ? 1 : present.last() + 1)) {
        *error = QStringLiteral("journal %1 cannot be made").arg(pathOf(m_stateFile, m_generation + 1));
        return false;
    }
    return true;
}

// The caller holds m_fileMutex and has closed the file before. On failure m_fd stays -1, so the
// next commit tries the same generation again.
bool DemoJournal::openGeneration(int generation)
{
    const QString path = pathOf(m_stateFile, generation);
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    struct stat st
    {
    };
    ::fstat(fd, &st);
    m_fd = fd;
    m_generation = generation;
    // The length up to which the file is whole; commit() cuts back to it after a failed write.
    m_size = st.st_size;
    m_fileLast = 0;
    // The file's name must outlive a crash of the machine, not only its lines.
    syncFolder(path);
    return true;
}

void DemoJournal::closeFile()
{
    // Without this guard a second close would list the same file twice in m_closed.
    if (m_fd < 0)
        return;
    ::fdatasync(m_fd);
    ::close(m_fd);
    m_fd = -1;
    m_closed.append({ pathOf(m_stateFile, m_generation), m_fileLast });
}

void DemoJournal::append(quint64 lsn, const QByteArray &line)
{
    // The line and its number change under one lock, so commit() cannot take a line without its
    // number.
    std::lock_guard<std::mutex> lock(m_pendingMutex);
    m_pending += line;
    m_pending += '\n';
    m_appended.store(lsn);
}

bool DemoJournal::commit(quint64 upTo)
{
    if (m_durable.load() >= upTo)
        return true;
    std::lock_guard<std::mutex> file(m_fileMutex);
    if (m_durable.load() >= upTo)
        return true;
    QByteArray bytes;
    quint64 last = 0;
    bool rotate = false;
    {
        std::lock_guard<std::mutex> lock(m_pendingMutex);
        bytes.swap(m_pending);
        last = m_appended.load();
        // With nothing to write the flag stays set for a later commit, so no empty file is made.
        // Lines pending from before the snapshot may land in the new file; read() skips them by
        // number.
        rotate = m_rotate && !bytes.isEmpty();
        if (rotate)
            m_rotate = false;
    }
    // Nothing written, or the file not made: the lines go back in front of those taken since.
    const auto giveBack = [&] {
        // Put in front, as lines appended during the failed write have higher numbers and the file
        // must keep the order.
        std::lock_guard<std::mutex> lock(m_pendingMutex);
        m_pending.prepend(bytes);
        m_rotate = m_rotate || rotate;
    };
    if (bytes.isEmpty()) {
        m_durable.store(std::max(m_durable.load(), last));
        return true;
    }
    if (rotate || m_fd < 0) {
        const int next = m_generation + 1;
        closeFile();
        if (!openGeneration(next)) {
            giveBack();
            qWarning("demogateway: journal %s cannot be made", qUtf8Printable(pathOf(m_stateFile, next)));
            return false;
        }
    }
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    // A failed sync counts like a failed write: the whole batch is cut off and given back. Were it
    // left in the file, the next attempt would write the same lines twice. O_APPEND makes that
    // attempt start at the restored end.
    if (done < bytes.size() || ::fdatasync(m_fd) != 0) {
        // A line half written would stop every reading at it: the file goes back to where it was.
        if (::ftruncate(m_fd, m_size) != 0)
            qWarning("demogateway: journal %s cannot be set back", qUtf8Printable(pathOf(m_stateFile, m_generation)));
        giveBack();
        qWarning("demogateway: journal %s cannot be written", qUtf8Printable(pathOf(m_stateFile, m_generation)));
        return false;
    }
    m_size += done;
    m_sinceRotation += done;
    m_fileLast = last;
    // Raised only after the sync, since other threads read it without a lock and take it as leave
    // to answer.
    m_durable.store(last);
    return true;
}

void DemoJournal::rotate()
{
    // Only the pending mutex is taken, so a snapshot does not wait for a commit that is busy
    // syncing.
    std::lock_guard<std::mutex> lock(m_pendingMutex);
    m_rotate = true;
    m_sinceRotation.store(0);
}

void DemoJournal::dropCovered(quint64 lsn)
{
    std::lock_guard<std::mutex> lock(m_fileMutex);
    // Backwards, because removeAt() shifts the entries behind it. For a snapshot up to 40, a file
    // ending at 40 goes and one ending at 41 stays. A file that cannot be removed stays listed for
    // the next call.
    for (int i = m_closed.size() - 1; i >= 0; --i) {
        if (m_closed[i].last <= lsn && (QFile::remove(m_closed[i].path) || !QFile::exists(m_closed[i].path)))
            m_closed.removeAt(i);
    }
}

QStringList DemoJournal::files(const QString &stateFile)
{
    QStringList out;
    for (int generation : generations(stateFile))
        out << pathOf(stateFile, generation);
    return out;
}

QVector<QJsonObject> DemoJournal::read(const QString &stateFile, quint64 after, QString *stopped)
{
    QVector<QJsonObject> out;
    quint64 expected = after + 1;
    for (const QString &path : files(stateFile)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            *stopped = QStringLiteral("%1 cannot be read").arg(path);
            return out;
        }
        const QByteArray text = file.readAll();
        int at = 0;
        int lineNo = 0;
        while (at < text.size()) {
            // A last line without its newline ends this file only; reading goes on with the next
            // generation, where the number check still finds any gap.
            const int end = text.indexOf('\n', at);
            if (end < 0)
                break; // cut short by a kill: never committed
            ++lineNo;
            const QByteArray line = text.mid(at, end - at);
            at = end + 1;
            QJsonParseError error {};
            const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
            bool numbered = false;
            // The number is read as text; a line whose "n" is missing or not a string counts as
            // damaged.
            const quint64 n = doc.object().value(QStringLiteral("n")).toString().toULongLong(&numbered);
            if (error.error != QJsonParseError::NoError || !doc.isObject() || !numbered) {
                *stopped = QStringLiteral("%1 line %2 is damaged").arg(path).arg(lineNo);
                return out;
            }
            if (n < expected)
                continue; // held by the snapshot already
            if (n != expected) {
                *stopped = QStringLiteral("%1 line %2 follows change %3 with %4")
                               .arg(path)
                               .arg(lineNo)
                               .arg(expected - 1)
                               .arg(n);
                return out;
            }
            out << doc.object();
            ++expected;
        }
    }
    return out;
}

bool DemoJournal::removeAll(const QString &stateFile)
{
    bool all = true;
    // remove() stands first in the expression so that one failure does not keep the remaining
    // files from being tried.
    for (const QString &path : files(stateFile))
        all = QFile::remove(path) && all;
    return all;
}

} // namespace demo
