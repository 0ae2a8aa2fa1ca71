#include "ResultFiles.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutexLocker>
#include <QSaveFile>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FileOrderVocabulary.h"

namespace filebasket {

QString resultField(QString text)
{
    // Only a text that has such a character is copied.
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char(',') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            text[i] = QLatin1Char(' ');
    }
    return text;
}

ResultFile::ResultFile(QString nameTemplate, QString header)
    : m_template(std::move(nameTemplate))
    , m_header(header.toUtf8())
{
}

ResultFile::~ResultFile()
{
    close();
}

void ResultFile::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_tornSeen = false;
}

void ResultFile::setTornTailTiming(int settleMs, Ticks ticks)
{
    m_settleMs = qMax(0, settleMs);
    m_ticks = std::move(ticks);
}

qint64 ResultFile::ticks() const
{
    if (m_ticks)
        return m_ticks();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool ResultFile::open(const QString &dir, const QDate &day)
{
    close();
    const QString path = dir + QLatin1Char('/') + m_template.arg(day.toString(FMT_DAY));
    if (path != m_path)
        m_headerOwed = false;
    m_path = path;
    m_nativePath = QFile::encodeName(m_path);
    return openPath();
}

// Opened without following a symbolic link and only as a regular file: outside programs read these files, and a
// link planted in the reply directory must not make the terminal append to some other file.
bool ResultFile::openPath(bool quiet)
{
    close();
    // The header goes only into a file made here: one an outside program emptied in place (as log rotation's
    // copy-and-truncate does) or made empty itself is appended to as it is. O_APPEND puts every write at the file's
    // end as it is then, so rows after a truncation start at its beginning, with no hole before them.
    // Read too: a torn last row is found by its missing line feed.
    constexpr int flags = O_RDWR | O_APPEND | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
    int fd = -1;
    bool created = false;
    for (int attempt = 0; fd < 0 && attempt < 3; ++attempt) {
        fd = ::open(m_nativePath.constData(), flags | O_CREAT | O_EXCL, S_IRUSR | S_IWUSR);
        created = fd >= 0;
        // There already (or a link, which the open below refuses); gone again in between: made here after all.
        if (fd < 0 && errno == EEXIST)
            fd = ::open(m_nativePath.constData(), flags);
        if (fd < 0 && errno != ENOENT)
            break;
    }
    if (fd < 0) {
        if (!quiet)
            qWarning().noquote() << "打开文件失败" << m_path << std::strerror(errno);
        return false;
    }
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        if (!quiet)
            qWarning().noquote() << "打开文件失败" << m_path << "is not a regular file";
        ::close(fd);
        return false;
    }
    if (::fchmod(fd, S_IRUSR | S_IWUSR) != 0) {
        qWarning().noquote() << "设置文件权限失败," << m_path << std::strerror(errno);
        ::close(fd);
        return false;
    }
    // A header still owed to this very file, still empty, stays owed when it is opened again.
    const bool owed = m_headerOwed && info.st_size == 0 && info.st_dev == m_device && info.st_ino == m_inode;
    m_fd = fd;
    m_device = info.st_dev;
    m_inode = info.st_ino;
    m_headerOwed = created || owed;
    // A file made here gets its header now; one there already is brought to whole lines now (a torn header written
    // again) where its last line was left by a writer that died. Neither has to succeed now: while another holds the
    // lock, the disk is full or a last line may still be written on, the rows wait and the header goes in first.
    // A header that could not go in on a full disk leaves no file behind: it is made again at the next try.
    if (created || owed || info.st_size > 0)
        writeAll(QByteArray());
    return true;
}

// Outside programs read the file at its path: once that path names another file or none (the file deleted,
// moved into another folder, renamed in place, or replaced by a rename or a link), the rows go to a new file
// there. One stat of the path per write; where it no longer names the open file, why goes to gone.
bool ResultFile::stillOurs(const char **gone) const
{
    struct stat named
    {
    };
    const bool hasName = ::lstat(m_nativePath.constData(), &named) == 0;
    if (hasName && named.st_dev == m_device && named.st_ino == m_inode)
        return true;
    struct stat info
    {
    };
    const bool open = ::fstat(m_fd, &info) == 0;
    if (hasName && open && named.st_dev == info.st_dev && named.st_ino == info.st_ino)
        return true;
    *gone = !open || info.st_nlink == 0 ? "已被删除或替换" : "已被移走或改名";
    return false;
}

namespace {

// Held around each write of a result file and the look at its last line before it: another terminal writing the
// same file takes it too, so that while it is held no row of another is under way. Where the file system has no
// such locks, the writes go on without. Another terminal holds it only for its write; one that keeps it longer
// (stopped, or frozen on a slow disk) must hold no thread of this terminal, the GUI thread among them: the lock is
// tried once and never waited for (busy). The rows then wait as they wait for a full disk, and the writer thread
// tries again a little later.
class WriteLock
{
public:
    WriteLock(int fd, const ResultFile::Locker &locker)
        : m_fd(fd)
        , m_locker(locker)
    {
        for (;;) {
            if (take(LOCK_EX | LOCK_NB) == 0) {
                m_held = true;
                return;
            }
            if (errno == EINTR)
                continue;
            m_busy = errno == EWOULDBLOCK;
            return;
        }
    }
    ~WriteLock()
    {
        if (m_held)
            take(LOCK_UN);
    }
    WriteLock(const WriteLock &) = delete;
    WriteLock &operator=(const WriteLock &) = delete;
    bool busy() const { return m_busy; }

private:
    int take(int operation) const { return m_locker ? m_locker(m_fd, operation) : ::flock(m_fd, operation); }

    int m_fd;
    const ResultFile::Locker &m_locker;
    bool m_held = false;
    bool m_busy = false;
};

constexpr int kFirstRetryMs = 5;
constexpr int kLongestRetryMs = 1000;
// A stall shorter than this is another terminal's write that met ours, not worth a line of the log.
constexpr qint64 kStallWorthLoggingMs = 1000;

qint64 mtimeNs(const struct stat &info)
{
    return qint64(info.st_mtim.tv_sec) * 1000000000 + qint64(info.st_mtim.tv_nsec);
}

} // namespace

void ResultFile::noteBusy(bool busy)
{
    if (busy) {
        const qint64 now = ticks();
        if (!m_stalled) {
            m_stalled = true;
            m_stalledSince = now;
        } else if (!m_stallLogged && now - m_stalledSince >= kStallWorthLoggingMs) {
            qWarning().noquote() << "结果文件正由另一程序占用（文件锁未释放），结果暂时保留，稍后补写：" << m_path;
            m_stallLogged = true;
        }
        return;
    }
    if (m_stallLogged)
        qWarning().noquote() << "结果文件的文件锁已释放，继续写入：" << m_path;
    m_stalled = false;
    m_stallLogged = false;
}

int ResultFile::retryInMs() const
{
    if (!m_busy)
        return 0;
    int ms = qMax(m_backoffMs, kFirstRetryMs);
    // A last line that stays as it is is cut once it stayed so long: the try then is worth making.
    if (m_tornSeen && !m_stalled) {
        const qint64 left = m_tornSince + m_settleMs - ticks();
        ms = int(qBound<qint64>(1, left, ms));
    }
    return ms;
}

// A last line without its line feed is either still being written, by another terminal that takes no lock (an
// older build, each of whose writes of several rows grows the file a page at a time) or on a file system without
// locks, or a fragment: a row torn by a kill or by a write that failed part-way (a full disk), this terminal's or
// another's. A fragment stays as it is, and the rows wait until it has stayed so for the settle time; it is then cut
// off, as the spill cuts its own, so that the next row starts a line of its own and every line is one whole row.
// A line still being written changes meanwhile, and is never cut: the rows wait until it ends with its line feed.
// Outside programs read these lines; the fragment was never a row, and its line gets its whole row again (the writer
// whose write failed keeps the row back, and the answers log records a row only once its write returned). Only a
// torn header leaves nothing: it is written again (headerAgain). A longer last line is no torn row and stays, ended
// by a line feed of its own before the next row (lineBreak). size: the file's size once tidied. Called under the
// write lock; one fstat and one pread of a byte where the last line is whole.
ResultFile::Tail ResultFile::tidyTail(qint64 *size, bool *headerAgain, bool *lineBreak)
{
    struct stat info
    {
    };
    if (::fstat(m_fd, &info) != 0) {
        qWarning().noquote() << "读取文件失败" << m_path << std::strerror(errno);
        return Tail::Failed;
    }
    *size = qint64(info.st_size);
    char last = '\n';
    if (*size > 0 && ::pread(m_fd, &last, 1, *size - 1) != 1) {
        qWarning().noquote() << "读取文件失败" << m_path << std::strerror(errno);
        return Tail::Failed;
    }
    if (last == '\n') {
        m_tornSeen = false;
        return Tail::Whole;
    }
    const qint64 now = ticks();
    if (!m_tornSeen || m_tornSize != *size || m_tornMtimeNs != mtimeNs(info)) {
        m_tornSeen = true;
        m_tornSize = *size;
        m_tornMtimeNs = mtimeNs(info);
        m_tornSince = now;
        return Tail::Unfinished;
    }
    if (now - m_tornSince < m_settleMs)
        return Tail::Unfinished;
    m_tornSeen = false;
    const qint64 whole = endOfLastLine(m_fd, *size);
    // A row is far shorter: more is no torn row (or could not be read), and is left as it is.
    constexpr qint64 kLongestFragment = 64 * 1024;
    if (*size - whole > kLongestFragment) {
        qWarning().noquote() << "结果文件末尾缺少换行，未截去：" << m_path;
        *lineBreak = true;
        return Tail::Whole;
    }
    if (whole == 0 && *size < m_header.size()) {
        QByteArray start(int(*size), Qt::Uninitialized);
        *headerAgain = ::pread(m_fd, start.data(), std::size_t(*size), 0) == *size && m_header.startsWith(start);
    }
    if (::ftruncate(m_fd, whole) != 0) {
        qWarning().noquote() << "截去结果文件末尾不完整的一行失败" << m_path << std::strerror(errno);
        return Tail::Failed;
    }
    qWarning().noquote()
        << QStringLiteral("结果文件%1末尾有一行不完整（写入时中断），已截去%2字节").arg(m_path).arg(*size - whole);
    *size = whole;
    return Tail::Whole;
}

bool ResultFile::writeAll(const QByteArray &bytes, int *whole)
{
    if (whole)
        *whole = 0;
    m_busy = false;
    bool closeAfter = false;
    bool written = false;
    {
        const WriteLock lock(m_fd, m_lock);
        noteBusy(lock.busy());
        if (lock.busy())
            m_busy = true;
        else
            written = writeLocked(bytes, whole, &closeAfter);
    }
    m_backoffMs = !m_busy ? 0 : m_backoffMs == 0 ? kFirstRetryMs : qMin(m_backoffMs * 2, kLongestRetryMs);
    // Closed once the lock is let go: the lock goes with the last descriptor of the file.
    if (closeAfter)
        close();
    return written;
}

bool ResultFile::writeLocked(const QByteArray &bytes, int *whole, bool *closeAfter)
{
    qint64 size = 0;
    bool headerAgain = false;
    bool lineBreak = false;
    switch (tidyTail(&size, &headerAgain, &lineBreak)) {
    case Tail::Failed:
        return false;
    case Tail::Unfinished:
        m_busy = true;
        return false;
    case Tail::Whole:
        break;
    }
    // Rows another terminal wrote first are left as they are, without a header before them.
    headerAgain = headerAgain || (m_headerOwed && size == 0);
    m_headerOwed = false;
    if (bytes.isEmpty() && !headerAgain && !lineBreak)
        return true;
    QByteArray all;
    all.reserve(bytes.size() + m_header.size() + 1);
    if (lineBreak)
        all += '\n';
    if (headerAgain)
        all += m_header;
    const int skipped = all.size();
    all += bytes;
    const char *data = all.constData();
    std::size_t left = std::size_t(all.size());
    while (left > 0) {
        const ssize_t written = m_write ? m_write(m_fd, data, left) : ::write(m_fd, data, left);
        if (written >= 0) {
            data += written;
            left -= std::size_t(written);
            continue;
        }
        if (errno == EINTR)
            continue;
        qWarning().noquote() << "写入文件失败" << m_path << std::strerror(errno);
        // The rows that reached the file whole stay; the part of the next is cut off at once, while nothing
        // can come after it, and the caller keeps back only the rest. Where the file is not as this write left it
        // (a writer that takes no lock appended meanwhile), the part stays, and is judged as any last line.
        const int reached = int(data - all.constData());
        const int ended = reached > 0 ? all.lastIndexOf('\n', reached - 1) + 1 : 0;
        if (whole)
            *whole = qMax(0, ended - skipped);
        struct stat info
        {
        };
        const bool asLeft = ::fstat(m_fd, &info) == 0 && qint64(info.st_size) == size + reached;
        if (reached > ended && asLeft && ::ftruncate(m_fd, size + ended) != 0)
            qWarning().noquote() << "截去结果文件末尾不完整的一行失败" << m_path << std::strerror(errno);
        // A header that did not go in whole: the file, empty again, would never get it (a start takes an empty
        // file as emptied by an outside program). It goes, and the next try makes it again, header first.
        if (headerAgain && ended < skipped && asLeft && size == 0) {
            struct stat named
            {
            };
            if (::lstat(m_nativePath.constData(), &named) == 0 && named.st_dev == info.st_dev
                && named.st_ino == info.st_ino)
                ::unlink(m_nativePath.constData());
            *closeAfter = true;
        }
        return false;
    }
    if (whole)
        *whole = bytes.size();
    return true;
}

bool ResultFile::append(const QByteArray &row, bool quiet, int *whole)
{
    if (whole)
        *whole = 0;
    m_busy = false;
    if (m_path.isEmpty())
        return false;
    // A file deleted, moved away or replaced while the terminal runs is made again at its path, header first;
    // the rows written before stay where the file went.
    const char *gone = nullptr;
    if (m_fd >= 0 && !stillOurs(&gone))
        qWarning().noquote() << QStringLiteral("结果文件%1%2，此后的结果写入该路径上重新打开的文件")
                                    .arg(m_path, QString::fromUtf8(gone));
    if (m_fd < 0 || gone) {
        if (!openPath(quiet) || m_fd < 0 || m_busy)
            return false;
    }
    return writeAll(row, whole);
}

ResultFileSet::ResultFileSet(std::vector<std::pair<QString, QString>> files, Clock clock)
    : m_clock(std::move(clock))
{
    if (!m_clock)
        m_clock = [] { return QDateTime::currentMSecsSinceEpoch(); };
    for (auto &file : files)
        m_files.push_back(std::make_unique<ResultFile>(file.first, file.second));
    m_withheld.resize(m_files.size());
}

ResultFileSet::~ResultFileSet()
{
    if (m_spillFd >= 0)
        ::close(m_spillFd);
}

bool ResultFileSet::openAll()
{
    m_day = QDateTime::fromMSecsSinceEpoch(m_clock()).date();
    m_nextDayAt = QDateTime(m_day.addDays(1), QTime(0, 0)).toMSecsSinceEpoch();
    m_opened = true;
    bool all = true;
    for (auto &file : m_files)
        all = file->open(m_dir, m_day) && all;
    return all;
}

bool ResultFileSet::open(const QString &dir)
{
    QMutexLocker lock(&m_mutex);
    m_dir = dir;
    const bool all = openAll();
    // Rows that wait in this process are the spill's already: only a fresh start reads it back.
    bool waiting = false;
    for (const Withheld &withheld : m_withheld)
        waiting = waiting || !withheld.empty();
    if (!waiting)
        loadWithheld();
    for (int i = 0; i < int(m_files.size()); ++i)
        writeWithheld(i, false);
    return all;
}

void ResultFileSet::setSpillPath(const QString &path)
{
    QMutexLocker lock(&m_mutex);
    if (path == m_spillPath)
        return;
    for (const Withheld &withheld : m_withheld) {
        if (!withheld.empty()) {
            qWarning().noquote() << "保留的结果尚未补写，仍存放在" << m_spillPath;
            return;
        }
    }
    if (m_spillFd >= 0)
        ::close(m_spillFd);
    m_spillFd = -1;
    m_spillPath = path;
}

void ResultFileSet::setWithheldInMemory(int rows)
{
    QMutexLocker lock(&m_mutex);
    m_inMemory = qMax(1, rows);
}

void ResultFileSet::setWriter(const ResultFile::Writer &writer)
{
    QMutexLocker lock(&m_mutex);
    for (auto &file : m_files)
        file->setWriter(writer);
}

void ResultFileSet::setLocker(const ResultFile::Locker &locker)
{
    QMutexLocker lock(&m_mutex);
    for (auto &file : m_files)
        file->setLocker(locker);
}

void ResultFileSet::setTornTailTiming(int settleMs, const ResultFile::Ticks &ticks)
{
    QMutexLocker lock(&m_mutex);
    for (auto &file : m_files)
        file->setTornTailTiming(settleMs, ticks);
}

qint64 endOfLastLine(int fd, qint64 size)
{
    char chunk[4096];
    for (qint64 end = size; end > 0;) {
        const qint64 from = qMax<qint64>(0, end - qint64(sizeof chunk));
        const ssize_t n = ::pread(fd, chunk, std::size_t(end - from), from);
        if (n != end - from)
            return 0;
        for (qint64 i = n - 1; i >= 0; --i) {
            if (chunk[i] == '\n')
                return from + i + 1;
        }
        end = from;
    }
    return 0;
}

namespace {

// A spill line: the file's index, a tab, the row without its line feed.
bool parseSpillLine(const QByteArray &line, int files, int *index, QByteArray *row)
{
    const int tab = line.indexOf('\t');
    bool ok = false;
    *index = line.left(tab).toInt(&ok);
    if (tab < 0 || !ok || *index < 0 || *index >= files)
        return false;
    *row = line.mid(tab + 1);
    return true;
}

} // namespace

// Appended to, never rewritten while rows wait. A line torn by a crash is cut off before the next is appended.
bool ResultFileSet::openSpill()
{
    if (m_spillFd >= 0)
        return true;
    if (m_spillPath.isEmpty())
        return false;
    if (!QFileInfo(QFileInfo(m_spillPath).absolutePath()).isDir()) {
        qCritical().noquote() << "保留的结果无处存放：" << m_spillPath;
        return false;
    }
    const int fd = ::open(QFile::encodeName(m_spillPath).constData(),
        O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    struct stat info
    {
    };
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        qCritical().noquote() << "保留的结果写入失败：" << m_spillPath << std::strerror(errno);
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    const qint64 whole = endOfLastLine(fd, info.st_size);
    if (whole != info.st_size && ::ftruncate(fd, whole) != 0) {
        qCritical().noquote() << "保留的结果写入失败：" << m_spillPath << std::strerror(errno);
        ::close(fd);
        return false;
    }
    m_spillFd = fd;
    return true;
}

bool ResultFileSet::appendToSpill(int index, const QByteArray &rows, qint64 *end)
{
    if (!openSpill())
        return false;
    struct stat info
    {
    };
    if (::fstat(m_spillFd, &info) != 0)
        return false;
    QByteArray bytes;
    const QByteArray prefix = QByteArray::number(index) + '\t';
    for (int from = 0; from < rows.size();) {
        const int to = rows.indexOf('\n', from);
        const int next = to < 0 ? rows.size() : to + 1;
        bytes += prefix;
        bytes += rows.mid(from, next - from);
        if (to < 0)
            bytes += '\n';
        from = next;
    }
    const char *at = bytes.constData();
    std::size_t left = std::size_t(bytes.size());
    while (left > 0) {
        const ssize_t n = ::write(m_spillFd, at, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            qCritical().noquote() << "保留的结果写入失败：" << m_spillPath << std::strerror(errno);
            // No part of these rows stays: the next are appended to whole lines.
            if (::ftruncate(m_spillFd, info.st_size) != 0) {
                ::close(m_spillFd);
                m_spillFd = -1;
            }
            return false;
        }
        at += n;
        left -= std::size_t(n);
    }
    if (::fdatasync(m_spillFd) != 0)
        qCritical().noquote() << "保留的结果同步失败：" << m_spillPath << std::strerror(errno);
    *end = qint64(info.st_size) + bytes.size();
    return true;
}

bool ResultFileSet::withhold(int index, const QByteArray &rows)
{
    Withheld &withheld = m_withheld.at(std::size_t(index));
    qint64 end = 0;
    // Once the spill failed for a file, its later rows stay behind those, in memory, until all were written.
    if (!withheld.unspilled.isEmpty() || m_spillPath.isEmpty() || !appendToSpill(index, rows, &end)) {
        if (m_spillPath.isEmpty() && withheld.unspilled.isEmpty() && withheld.spillOnly == 0) {
            withheld.rows += rows;
            withheld.inMemory += rows.count('\n');
        } else {
            withheld.unspilled += rows;
        }
        return false;
    }
    const int count = rows.count('\n');
    if (withheld.spillOnly == 0 && withheld.inMemory + count <= m_inMemory) {
        withheld.rows += rows;
        withheld.inMemory += count;
        withheld.spillFrom = end;
    } else {
        withheld.spillOnly += count;
    }
    return true;
}

// The next rows of file index that only the spill holds, up to the rows kept in memory.
bool ResultFileSet::loadFromSpill(int index)
{
    Withheld &withheld = m_withheld.at(std::size_t(index));
    QFile spill(m_spillPath);
    if (!QFileInfo(m_spillPath).isSymLink() && spill.open(QIODevice::ReadOnly) && spill.seek(withheld.spillFrom)) {
        while (withheld.spillOnly > 0 && withheld.inMemory < m_inMemory && !spill.atEnd()) {
            const QByteArray line = spill.readLine();
            if (!line.endsWith('\n'))
                break;
            withheld.spillFrom += line.size();
            int of = 0;
            QByteArray row;
            if (!parseSpillLine(line.chopped(1), int(m_files.size()), &of, &row) || of != index)
                continue;
            withheld.rows += row + '\n';
            ++withheld.inMemory;
            --withheld.spillOnly;
        }
    }
    if (withheld.inMemory > 0)
        return true;
    qCritical().noquote() << withheld.spillOnly << "行保留的结果在" << m_spillPath << "中找不到，无法补写";
    withheld.spillOnly = 0;
    return false;
}

void ResultFileSet::dropSpillIfDone()
{
    for (const Withheld &withheld : m_withheld) {
        if (!withheld.empty())
            return;
    }
    if (m_spillFd < 0 && !QFileInfo::exists(m_spillPath))
        return;
    if (m_spillFd >= 0)
        ::close(m_spillFd);
    m_spillFd = -1;
    if (!m_spillPath.isEmpty())
        QFile::remove(m_spillPath);
    for (Withheld &withheld : m_withheld)
        withheld.spillFrom = 0;
}

// The spill of an earlier run: rows already in their files (written before a stop that came ahead of the spill's
// update) are skipped, each file's rows found through one index of it; the rest wait, in a spill of their own.
void ResultFileSet::loadWithheld()
{
    if (m_spillPath.isEmpty() || QFileInfo(m_spillPath).isSymLink())
        return;
    QFile spill(m_spillPath);
    if (!spill.open(QIODevice::ReadOnly))
        return;
    if (m_spillFd >= 0)
        ::close(m_spillFd);
    m_spillFd = -1;
    std::vector<std::unique_ptr<QHash<QByteArray, int>>> onDisk(m_files.size());
    std::vector<qint64> waiting(m_files.size(), 0);
    QSaveFile kept(m_spillPath);
    bool keeping = kept.open(QIODevice::WriteOnly);
    while (!spill.atEnd()) {
        QByteArray line = spill.readLine();
        if (!line.endsWith('\n'))
            break; // torn by a crash
        int index = 0;
        QByteArray row;
        if (!parseSpillLine(line.chopped(1), int(m_files.size()), &index, &row))
            continue;
        row += '\n';
        auto &rows = onDisk.at(std::size_t(index));
        if (!rows) {
            rows = std::make_unique<QHash<QByteArray, int>>();
            const QString path = m_files.at(std::size_t(index))->path();
            QFile file(path);
            if (!QFileInfo(path).isSymLink() && file.open(QIODevice::ReadOnly)) {
                while (!file.atEnd())
                    ++(*rows)[file.readLine()];
            }
        }
        const auto found = rows->find(row);
        if (found != rows->end() && *found > 0) {
            --*found;
            continue;
        }
        ++waiting.at(std::size_t(index));
        keeping = keeping && kept.write(line) == line.size();
    }
    spill.close();
    if (!keeping || !kept.commit()) {
        qCritical().noquote() << "保留的结果无法整理：" << m_spillPath << kept.errorString();
        // Every row of the old spill still waits: some may be written twice, none is lost.
        std::fill(waiting.begin(), waiting.end(), 0);
        if (spill.open(QIODevice::ReadOnly)) {
            while (!spill.atEnd()) {
                int index = 0;
                QByteArray row;
                const QByteArray line = spill.readLine();
                if (line.endsWith('\n') && parseSpillLine(line.chopped(1), int(m_files.size()), &index, &row))
                    ++waiting.at(std::size_t(index));
            }
        }
    }
    for (std::size_t i = 0; i < m_files.size(); ++i) {
        m_withheld.at(i) = Withheld();
        m_withheld.at(i).spillOnly = waiting.at(i);
    }
    dropSpillIfDone();
}

bool ResultFileSet::opened() const
{
    QMutexLocker lock(&m_mutex);
    return m_opened;
}

QString ResultFileSet::path(int index) const
{
    QMutexLocker lock(&m_mutex);
    return m_files.at(std::size_t(index))->path();
}

QByteArray ResultFileSet::header(int index) const
{
    QMutexLocker lock(&m_mutex);
    return m_files.at(std::size_t(index))->header();
}

QByteArray ResultFileSet::withheldRows(int index) const
{
    QMutexLocker lock(&m_mutex);
    const Withheld &withheld = m_withheld.at(std::size_t(index));
    if (withheld.empty())
        return {};
    QByteArray rows = m_files.at(std::size_t(index))->header() + withheld.rows;
    QFile spill(m_spillPath);
    qint64 left = withheld.spillOnly;
    if (left > 0 && !QFileInfo(m_spillPath).isSymLink() && spill.open(QIODevice::ReadOnly)
        && spill.seek(withheld.spillFrom)) {
        while (left > 0 && !spill.atEnd()) {
            const QByteArray line = spill.readLine();
            int of = 0;
            QByteArray row;
            if (line.endsWith('\n') && parseSpillLine(line.chopped(1), int(m_files.size()), &of, &row) && of == index) {
                rows += row + '\n';
                --left;
            }
        }
    }
    return rows + withheld.unspilled;
}

bool ResultFileSet::append(int index, const QByteArray &row, const char *what, bool *kept)
{
    QMutexLocker lock(&m_mutex);
    if (kept)
        *kept = false;
    if (!m_opened) {
        qWarning() << "mFile or mCreditFile is null in" << what;
        return false;
    }
    return writeOrWithhold(index, row, what, kept);
}

bool ResultFileSet::appendRows(int index, const QByteArray &rows, const char *what, bool *kept)
{
    QMutexLocker lock(&m_mutex);
    return writeOrWithhold(index, rows, what, kept);
}

bool ResultFileSet::writeOrWithhold(int index, const QByteArray &rows, const char *what, bool *kept)
{
    // Past local midnight the rows go to the new day's files.
    if (m_opened && m_clock() >= m_nextDayAt)
        openAll();
    ResultFile &file = *m_files.at(std::size_t(index));
    // Withheld rows come first, so that the file keeps the order the rows were made in.
    int whole = 0;
    if (m_opened && writeWithheld(index, false) && file.append(rows, false, &whole)) {
        if (kept)
            *kept = true;
        return true;
    }
    // Rows that reached the file before a write failed part-way are in it once: only the rest waits.
    const QByteArray left = rows.mid(whole);
    const bool spilled = withhold(index, left);
    if (kept)
        *kept = spilled;
    // While another terminal holds the file's lock, the file said so once for all the rows that wait for it.
    if (file.busy() && spilled)
        return false;
    qWarning().noquote() << what << left.count('\n') << "行结果未能写入" << file.path()
                         << (spilled ? "，已保留（存于保留文件），待该文件可写时按序补写："
                                     : "，已保留（仅在内存中），待该文件可写时按序补写：")
                         << left.left(400);
    return false;
}

bool ResultFileSet::writeWithheld(int index, bool quiet)
{
    Withheld &withheld = m_withheld.at(std::size_t(index));
    if (withheld.empty())
        return true;
    ResultFile &file = *m_files.at(std::size_t(index));
    if (!m_opened)
        return false;
    qint64 written = 0;
    while (!withheld.empty()) {
        if (withheld.inMemory == 0 && withheld.spillOnly > 0 && !loadFromSpill(index))
            continue;
        QByteArray &rows = withheld.inMemory > 0 ? withheld.rows : withheld.unspilled;
        int whole = 0;
        const bool all = file.append(rows, quiet, &whole);
        // What reached the file is no longer withheld, even where the write failed part-way.
        const int count = rows.left(whole).count('\n');
        written += count;
        rows.remove(0, whole);
        if (&rows == &withheld.rows)
            withheld.inMemory -= count;
        if (!all) {
            if (written > 0)
                qWarning().noquote() << written << "行保留的结果已补写到" << file.path() << "，其余仍保留";
            return false;
        }
    }
    qWarning().noquote() << written << "行保留的结果已补写到" << file.path();
    dropSpillIfDone();
    return true;
}

bool ResultFileSet::writeWithheld(int *retryInMs)
{
    QMutexLocker lock(&m_mutex);
    if (m_opened && m_clock() >= m_nextDayAt)
        openAll();
    bool none = true;
    int soonest = 0;
    for (int i = 0; i < int(m_files.size()); ++i) {
        if (writeWithheld(i, true))
            continue;
        none = false;
        const int ms = m_files.at(std::size_t(i))->retryInMs();
        if (ms > 0 && (soonest == 0 || ms < soonest))
            soonest = ms;
    }
    // A file that failed (a full disk, a link in its place) is tried again at the writer's own pace.
    if (retryInMs)
        *retryInMs = none ? 0 : soonest > 0 ? soonest : kLongestRetryMs;
    return none;
}

WriteThread::WriteThread(BatchWriter writer, Retry retry, int retryMs)
    : m_writer(std::move(writer))
    , m_retry(std::move(retry))
    , m_retryMs(retryMs)
{
}

WriteThread::~WriteThread()
{
    stopWriting();
}

void WriteThread::add(const QVariantMap &reply)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pending.append(reply);
    }
    m_wake.notify_one();
}

void WriteThread::retrySoon()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_retryAsked = true;
    }
    m_wake.notify_one();
}

void WriteThread::startWriting()
{
    if (isRunning())
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopped = false;
    }
    start(QThread::InheritPriority);
}

void WriteThread::stopWriting()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopped = true;
    }
    m_wake.notify_one();
    wait();
}

bool WriteThread::writePending()
{
    std::lock_guard<std::mutex> batchLock(m_batchMutex);
    QList<QVariantMap> batch;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        batch.swap(m_pending);
    }
    if (batch.isEmpty())
        return false;
    m_writer(batch);
    return true;
}

void WriteThread::run()
{
    // Rows kept back by an earlier run may wait from the start.
    int retryInMs = m_retry ? m_retryMs : 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            const auto ready = [this] { return m_stopped || !m_pending.isEmpty() || m_retryAsked; };
            if (retryInMs > 0)
                m_wake.wait_for(lock, std::chrono::milliseconds(qMin(retryInMs, m_retryMs)), ready);
            else
                m_wake.wait(lock, ready);
            m_retryAsked = false;
            if (m_stopped && m_pending.isEmpty()) {
                lock.unlock();
                if (m_retry && m_retry() != 0)
                    qCritical() << "停止时仍有结果未能写入结果文件";
                return;
            }
        }
        writePending();
        retryInMs = m_retry ? m_retry() : 0;
    }
}

} // namespace filebasket
