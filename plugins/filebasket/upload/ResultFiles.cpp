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
}

bool ResultFile::open(const QString &dir, const QDate &day)
{
    close();
    m_path = dir + QLatin1Char('/') + m_template.arg(day.toString(FMT_DAY));
    return openPath();
}

// Opened without following a symbolic link and only as a regular file: outside programs read these files, and a
// link planted in the reply directory must not make the terminal append to some other file.
bool ResultFile::openPath(bool quiet)
{
    close();
    const QByteArray native = QFile::encodeName(m_path);
    const int fd = ::open(
        native.constData(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, S_IRUSR | S_IWUSR);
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
    m_fd = fd;
    m_device = info.st_dev;
    m_inode = info.st_ino;
    if (info.st_size == 0 && !writeAll(m_header)) {
        close();
        return false;
    }
    return true;
}

// Deleted, or replaced by a rename or a link: the open file has no name left. Asked of the open descriptor, so
// no path is walked per row.
bool ResultFile::stillOurs() const
{
    struct stat info
    {
    };
    return ::fstat(m_fd, &info) == 0 && info.st_nlink > 0;
}

bool ResultFile::writeAll(const QByteArray &bytes)
{
    const char *data = bytes.constData();
    std::size_t left = std::size_t(bytes.size());
    while (left > 0) {
        const ssize_t written = ::write(m_fd, data, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            qWarning().noquote() << "写入文件失败" << m_path << std::strerror(errno);
            return false;
        }
        data += written;
        left -= std::size_t(written);
    }
    return true;
}

bool ResultFile::append(const QByteArray &row, bool quiet)
{
    if (m_path.isEmpty())
        return false;
    // A file deleted or replaced while the terminal runs is made again, header first.
    if (m_fd < 0 || !stillOurs()) {
        if (!openPath(quiet))
            return false;
    }
    return writeAll(row);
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
    loadWithheld();
    return all;
}

void ResultFileSet::setSpillPath(const QString &path)
{
    QMutexLocker lock(&m_mutex);
    m_spillPath = path;
}

// One line a withheld row: the file's index, a tab, the row.
void ResultFileSet::saveWithheld()
{
    if (m_spillPath.isEmpty())
        return;
    QByteArray bytes;
    for (std::size_t i = 0; i < m_withheld.size(); ++i) {
        for (const QByteArray &row : m_withheld.at(i).split('\n')) {
            if (!row.isEmpty())
                bytes += QByteArray::number(qulonglong(i)) + '\t' + row + '\n';
        }
    }
    if (bytes.isEmpty()) {
        QFile::remove(m_spillPath);
        return;
    }
    if (!QFileInfo(QFileInfo(m_spillPath).absolutePath()).isDir()) {
        qCritical().noquote() << "保留的结果无处存放：" << m_spillPath;
        return;
    }
    QSaveFile file(m_spillPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        qCritical().noquote() << "保留的结果写入失败：" << m_spillPath << file.errorString();
}

void ResultFileSet::loadWithheld()
{
    if (m_spillPath.isEmpty() || QFileInfo(m_spillPath).isSymLink())
        return;
    QFile spill(m_spillPath);
    if (!spill.open(QIODevice::ReadOnly))
        return;
    const QList<QByteArray> lines = spill.readAll().split('\n');
    spill.close();
    QHash<int, QByteArray> written; // each file's text, read when a row of it is found
    for (const QByteArray &line : lines) {
        const int tab = line.indexOf('\t');
        bool ok = false;
        const int index = line.left(tab).toInt(&ok);
        if (tab < 0 || !ok || index < 0 || index >= int(m_files.size()))
            continue;
        if (!written.contains(index)) {
            QFile file(m_files.at(std::size_t(index))->path());
            written.insert(index, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
        }
        // Written before a stop that came ahead of the spill's update: not again.
        const QByteArray row = line.mid(tab + 1) + '\n';
        if (!written.value(index).contains('\n' + row) && !m_withheld.at(std::size_t(index)).contains(row))
            m_withheld.at(std::size_t(index)) += row;
    }
    for (int i = 0; i < int(m_files.size()); ++i)
        writeWithheld(i, false);
    saveWithheld();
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

bool ResultFileSet::append(int index, const QByteArray &row, const char *what)
{
    QMutexLocker lock(&m_mutex);
    if (!m_opened) {
        qWarning() << "mFile or mCreditFile is null in" << what;
        return false;
    }
    // Past local midnight the rows go to the new day's files.
    if (m_clock() >= m_nextDayAt)
        openAll();
    ResultFile &file = *m_files.at(std::size_t(index));
    // Withheld rows come first, so that the file keeps the order the rows were made in.
    if (!writeWithheld(index, false) || !file.append(row)) {
        qWarning().noquote() << what << "row not written to" << file.path() << ":" << row.left(200);
        return false;
    }
    return true;
}

bool ResultFileSet::appendRows(int index, const QByteArray &rows, const char *what)
{
    QMutexLocker lock(&m_mutex);
    if (m_opened && m_clock() >= m_nextDayAt)
        openAll();
    ResultFile &file = *m_files.at(std::size_t(index));
    QByteArray &withheld = m_withheld.at(std::size_t(index));
    if (m_opened && writeWithheld(index, false) && file.append(rows))
        return true;
    withheld += rows;
    qWarning().noquote() << what << rows.count('\n') << "行结果未能写入" << file.path()
                         << "，已保留，待该文件可写时按序补写：" << rows.left(400);
    saveWithheld();
    return false;
}

bool ResultFileSet::writeWithheld(int index, bool quiet)
{
    QByteArray &withheld = m_withheld.at(std::size_t(index));
    if (withheld.isEmpty())
        return true;
    ResultFile &file = *m_files.at(std::size_t(index));
    if (!m_opened || !file.append(withheld, quiet))
        return false;
    qWarning().noquote() << withheld.count('\n') << "行保留的结果已补写到" << file.path();
    withheld.clear();
    saveWithheld();
    return true;
}

bool ResultFileSet::writeWithheld()
{
    QMutexLocker lock(&m_mutex);
    if (m_opened && m_clock() >= m_nextDayAt)
        openAll();
    bool none = true;
    for (int i = 0; i < int(m_files.size()); ++i)
        none = writeWithheld(i, true) && none;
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
    bool retrying = false;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            const auto ready = [this] { return m_stopped || !m_pending.isEmpty(); };
            if (retrying)
                m_wake.wait_for(lock, std::chrono::milliseconds(m_retryMs), ready);
            else
                m_wake.wait(lock, ready);
            if (m_stopped && m_pending.isEmpty()) {
                lock.unlock();
                if (m_retry && !m_retry())
                    qCritical() << "停止时仍有结果未能写入结果文件";
                return;
            }
        }
        writePending();
        retrying = m_retry && !m_retry();
    }
}

} // namespace filebasket
