#include "EntrustDirScanner.h"

#include "AlgoFileValidator.h"
#include "CancelFileValidator.h"
#include "CancelResult.h"
#include "EntrustOrderManager.h"
#include "FileCodes.h"
#include "FileOrderPipeline.h"
#include "FileOrderVocabulary.h"
#include "FileStatisticStore.h"
#include "OrderFileValidator.h"
#include "OrderResult.h"
#include "ResultFiles.h"

#include <AnswerFieldsQt.h>
#include <RecordText.h>
#include <RecordTextQt.h>
#include <TradeApiConvert.h>
#include <VexBusinessData.h>

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTextStream>

#include <cerrno>
#include <deque>
#include <fcntl.h>
#include <future>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace filebasket {

namespace {

constexpr int kAlgoFunction = 260;
// task_client_id, in the rows of both algo result files.
constexpr int kAlgoIdColumn = 4;
// A file not modified for this long is no longer being written: its lines up to the last line feed are whole.
constexpr qint64 kQuietMs = 2000;
// A last line without its line feed counts as whole only after this long: a writer that pauses inside a line (or
// before its line feed) for a few seconds must not have the line read cut and sent with a cut price or id.
constexpr qint64 kCutLineQuietMs = 10000;

// Opens path for reading where it is a regular file, and only then. A named pipe put in a request file's place after
// the listing (while the file waits in the queue) would hold the reader in its open for good, and with it the stop
// and the exit, and every start's recovery that opens the archived file again; a link would have it read what it
// points to.
bool openRegular(QFile &file, const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat status = {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)
        || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

// Whether the file's first size bytes end with a line feed: only then can no line of them be cut.
bool endsWithLineFeed(const QString &path, qint64 size)
{
    QFile file;
    if (size <= 0 || !openRegular(file, path) || !file.seek(size - 1))
        return false;
    char last = 0;
    return file.getChar(&last) && last == '\n';
}

// A file read only up to a length fixed beforehand: what its writer adds meanwhile is left for later.
class BoundedReader : public QIODevice
{
public:
    BoundedReader(QFile &file, qint64 limit)
        : m_file(file)
        , m_left(limit)
    {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return QIODevice::bytesAvailable() + m_left; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (m_left <= 0)
            return 0;
        const qint64 n = m_file.read(data, qMin(maxSize, m_left));
        // A file cut shorter than it was ends here.
        m_left = n > 0 ? m_left - n : 0;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QFile &m_file;
    qint64 m_left;
};

QString recordText(const char *text, std::size_t width)
{
    return QString::fromUtf8(text, int(strnlen(text, width)));
}

bool hasControlCharacter(const QString &name)
{
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}

// A cancel line's own columns in its growth row, where its field count puts each where it belongs (the validator
// leaves them out of a refusal's row).
void fillCancelColumns(CancelResultRecord &row, const QString &line, int kind)
{
    const QStringList &columns = kind == CancelFileKindMarginCancel ? marginCancelFileColumns() : cancelFileColumns();
    const QStringList fields = line.split(QLatin1Char(','));
    if (fields.size() != columns.size())
        return;
    row.custId = fields.at(0);
    row.fundAccount = fields.at(1);
    row.origOrderId = fields.at(3);
    row.clientOrderId = fields.at(4).toULongLong();
}

// The rows of lines written into a taken file after its reading. The rest of a line read without its end gets no
// row (the line has its one row, of what was read of it): the log says so, and the desk marks the file. Runs
// before wrote it a row of this form.
const QString kGrowthRow = QStringLiteral("第%1行 文件被取走后仍在写入，该行未读取，未发送");
const QString kGrowthRestRow
    = QStringLiteral("第%1行 读取时该行尚未写完，已按读取时的内容处理，其后续写的部分未读取，未发送");

// The line number of a row of the form (its error_info), or -1.
int lineOfRow(const QString &errorInfo, const QString &form)
{
    const int at = form.indexOf(QLatin1String("%1"));
    const QStringRef head = form.leftRef(at);
    const QStringRef tail = form.midRef(at + 2);
    if (errorInfo.size() <= head.size() + tail.size() || !errorInfo.startsWith(head) || !errorInfo.endsWith(tail))
        return -1;
    const QStringRef number = errorInfo.midRef(head.size(), errorInfo.size() - head.size() - tail.size());
    bool ok = false;
    const int line = number.toInt(&ok);
    return ok && line > 0 && number.at(0).isDigit() ? line : -1;
}

int workerCount(int asked)
{
    if (asked > 0)
        return asked;
    const int processors = QThread::idealThreadCount();
    return processors <= 8 ? 4 : processors / 2 + 2;
}

} // namespace

FileDealThread::FileDealThread(EntrustDirScanner *scanner)
    : m_scanner(scanner)
{
}

void FileDealThread::run()
{
    qDebug() << "open thread start!!!";
    QFileInfo file;
    while (m_scanner->takeFile(&file, this)) {
        m_scanner->dealFile(file);
        m_scanner->fileDone();
    }
}

EntrustDirScanner::EntrustDirScanner(IntakeTargets targets, bool cancelSide)
    : m_cancelSide(cancelSide)
    , m_targets(std::move(targets))
{
    if (!m_targets.store)
        m_targets.store = FileStatisticStore::GetInstance();
    if (!m_cancelSide && !m_targets.results)
        m_targets.results = OrderResult::getInstance();
    if (m_cancelSide && !m_targets.cancelResults)
        m_targets.cancelResults = CancelResult::getInstance();
    if (!m_targets.sender) {
        m_targets.sender = m_cancelSide ? static_cast<EntrustOrderManager *>(EntrustCancelOrderManager::instance())
                                        : EntrustOrderManager::instance();
    }
    if (!m_targets.today)
        m_targets.today = [] { return QDate::currentDate(); };
    if (!m_targets.clock)
        m_targets.clock = [] { return QDateTime::currentMSecsSinceEpoch(); };
    if (m_targets.quietMs <= 0)
        m_targets.quietMs = kQuietMs;
    if (m_targets.cutLineQuietMs <= 0)
        m_targets.cutLineQuietMs = kCutLineQuietMs;
    // Without them the scans alone settle each file, as they always can.
    m_notifyFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    m_wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    const int count = workerCount(m_targets.workers);
    for (int i = 0; i < count; ++i) {
        m_workers.push_back(std::make_unique<FileDealThread>(this));
        m_workers.back()->start(QThread::InheritPriority);
    }
}

EntrustDirScanner::~EntrustDirScanner()
{
    stopScanning();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_workersStopping = true;
    }
    m_queueWake.notify_all();
    for (auto &worker : m_workers)
        worker->wait();
    if (m_notifyFd >= 0)
        ::close(m_notifyFd);
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

void EntrustDirScanner::setRequestDir(const QString &dir)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_requestDir = dir;
}

void EntrustDirScanner::setInterval(int ms)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_interval = qBound(10, ms, 300000);
}

void EntrustDirScanner::setPaused(bool paused)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_paused = paused;
        if (!paused)
            ++m_triggers;
    }
    m_wake.notify_all();
    wakeWaiter();
}

void EntrustDirScanner::setMode(int mode)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_mode = mode == 2 ? 2 : 1;
}

void EntrustDirScanner::setStopped(bool stopped)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopped = stopped;
    }
    m_wake.notify_all();
    wakeWaiter();
}

void EntrustDirScanner::wakeWaiter()
{
    if (m_wakeFd < 0)
        return;
    const uint64_t one = 1;
    while (::write(m_wakeFd, &one, sizeof one) < 0 && errno == EINTR) { }
}

bool EntrustDirScanner::readDirEvents(const QString &dirPath)
{
    std::lock_guard<std::mutex> notifyLock(m_notifyMutex);
    if (m_notifyFd < 0)
        return false;
    // A directory that is not there yet, or was removed and made again, is watched from the scan that finds it.
    if (dirPath != m_notifyDir || m_notifyWatch < 0) {
        if (m_notifyWatch >= 0)
            ::inotify_rm_watch(m_notifyFd, m_notifyWatch);
        m_notifyDir = dirPath;
        m_notifyWatch = ::inotify_add_watch(m_notifyFd, QFile::encodeName(dirPath).constData(),
            IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_DELETE | IN_ONLYDIR);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_renamedIn.clear();
    }
    bool arrived = false;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(m_notifyFd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        std::lock_guard<std::mutex> lock(m_mutex);
        for (ssize_t at = 0; at < n;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            at += ssize_t(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) {
                // Events were lost: no file counts as whole until it is renamed in again.
                m_renamedIn.clear();
                continue;
            }
            if (event->wd != m_notifyWatch)
                continue;
            if (event->mask & IN_IGNORED) {
                m_notifyWatch = -1;
                m_renamedIn.clear();
                continue;
            }
            if (event->len == 0)
                continue;
            const QString name = QFile::decodeName(event->name);
            if (event->mask & IN_MOVED_TO) {
                m_renamedIn.insert(name);
                arrived = true;
            } else {
                m_renamedIn.remove(name);
            }
        }
    }
    return arrived;
}

void EntrustDirScanner::waitForNextScan(qint64 ms)
{
    const qint64 until = QDateTime::currentMSecsSinceEpoch() + ms;
    for (;;) {
        QString dirPath;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stopped || m_paused)
                return;
            dirPath = m_requestDir;
        }
        const qint64 left = until - QDateTime::currentMSecsSinceEpoch();
        if (left <= 0)
            return;
        pollfd fds[2] = { { m_notifyFd, POLLIN, 0 }, { m_wakeFd, POLLIN, 0 } };
        if (::poll(fds, 2, int(left)) < 0 && errno != EINTR)
            return;
        if (fds[1].revents & POLLIN) {
            uint64_t count = 0;
            while (::read(m_wakeFd, &count, sizeof count) < 0 && errno == EINTR) { }
        }
        // Writes in the directory only note their files; a file renamed in is scanned for at once.
        if ((fds[0].revents & POLLIN) && readDirEvents(dirPath))
            return;
    }
}

void EntrustDirScanner::stopScanning()
{
    setStopped(true);
    wait();
}

int EntrustDirScanner::filesInWork() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_queue.size() + m_inWork;
}

bool EntrustDirScanner::algoAllowed() const
{
    QList<TSFuncField> funcs;
    VexBusinessData::GetInstance()->GetUserFuncs(funcs);
    for (const TSFuncField &func : funcs) {
        if (func.FuncId == kAlgoFunction)
            return true;
    }
    return false;
}

void EntrustDirScanner::logOnce(const QString &name, const QString &line)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_logged.contains(name))
        return;
    m_logged.insert(name);
    qWarning().noquote() << line;
}

void EntrustDirScanner::run()
{
    for (;;) {
        quint64 served = 0;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopped || !m_paused; });
            if (m_stopped)
                return;
            served = m_triggers;
        }
        const qint64 started = QDateTime::currentMSecsSinceEpoch();
        scanOnce();
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_mode == 2) {
            // A press that came while this pass ran may have come after its listing, for a file the listing did not
            // see: it gets a pass of its own (the presses of one pass share the next).
            if (m_triggers == served)
                m_paused = true;
            continue;
        }
        const qint64 left = m_interval - (QDateTime::currentMSecsSinceEpoch() - started);
        if (left <= 0)
            continue;
        if (m_notifyFd >= 0 && m_wakeFd >= 0) {
            lock.unlock();
            waitForNextScan(left);
        } else {
            m_wake.wait_for(lock, std::chrono::milliseconds(left), [this] { return m_stopped; });
        }
    }
}

void EntrustDirScanner::scanOnce()
{
    QString dirPath;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        dirPath = m_requestDir;
    }
    if (dirPath.isEmpty())
        return;
    QStringList patterns;
    if (m_cancelSide) {
        patterns << QStringLiteral("cancel_*_*.csv") << QStringLiteral("margincancel_*_*.csv");
    } else {
        patterns << QStringLiteral("order_*_*.csv") << QStringLiteral("marginorder_*_*.csv");
        if (algoAllowed())
            patterns << PATTERN_ALGO_CREATE << PATTERN_ALGO_CMD;
    }
    // The events up to now, before the listing: a file renamed in after it is noted at the next scan.
    readDirEvents(dirPath);
    QDir dir(dirPath);
    // Regular files only: a link in the request directory could make the terminal read and archive anything.
    const QFileInfoList listed
        = dir.entryInfoList(patterns, QDir::Files | QDir::NoSymLinks | QDir::Readable | QDir::Hidden, QDir::Name);
    const QString today = m_targets.today().toString(QStringLiteral("yyyyMMdd"));
    const qint64 now = m_targets.clock();
    QList<QPair<QString, QFileInfo>> batch;
    for (const QFileInfo &file : listed) {
        if (file.isSymLink() || !file.isFile())
            continue;
        const QString base = file.completeBaseName();
        if (hasControlCharacter(file.fileName())) {
            logOnce(file.fileName(),
                QStringLiteral("文件名含有控制字符，不处理：") + file.fileName().toUtf8().toPercentEncoding());
            continue;
        }
        const QStringList parts = base.split(QLatin1Char('_'));
        if (parts.size() != 3 || parts.at(2).size() != 17) {
            logOnce(base, base + QStringLiteral("文件名字不正确！"));
            continue;
        }
        if (parts.at(2).left(8) != today)
            continue;
        const QString timeKey = parts.at(2).mid(8);
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_fileStates.contains(base))
            continue;
        // A file still being written waits: it is taken once a scan finds it as the previous one did, or when it
        // has not changed for the quiet time. A file a scan saw change is being written in place: only the quiet
        // time takes it, since its writer may merely pause. So is one whose last line has no line feed yet (or that
        // is still empty): a writer's first pause may well be longer than a scan, and the line would be cut; such
        // a line waits for the longer quiet time (an algo create file is one document, judged whole by its parse).
        const QPair<qint64, qint64> seen(file.size(), file.lastModified().toMSecsSinceEpoch());
        const auto previous = m_lastSeen.constFind(base);
        if (previous != m_lastSeen.cend() && *previous != seen)
            m_changing.insert(base);
        // A file renamed in and not written since arrived whole: taken at first sight.
        const bool renamedIn = m_renamedIn.contains(file.fileName()) && !m_changing.contains(base)
            && (previous == m_lastSeen.cend() || *previous == seen);
        const bool lines = m_cancelSide || fileKindOf(file.fileName()) != FileKindAlgoCreate;
        const qint64 quietFor = now - seen.second;
        const bool quiet = quietFor >= m_targets.quietMs
            && (!lines || quietFor >= m_targets.cutLineQuietMs || endsWithLineFeed(file.filePath(), seen.first));
        const bool settled = renamedIn || quiet
            || (previous != m_lastSeen.cend() && *previous == seen && !m_changing.contains(base)
                && endsWithLineFeed(file.filePath(), seen.first));
        if (!settled) {
            m_lastSeen.insert(base, seen);
            continue;
        }
        m_lastSeen.remove(base);
        m_changing.remove(base);
        m_renamedIn.remove(file.fileName());
        m_fileStates.insert(base, 1);
        qDebug().noquote() << "添加到处理队列：" << base;
        int at = 0;
        while (at < batch.size() && batch.at(at).first < timeKey)
            ++at;
        batch.insert(at, qMakePair(timeKey, file));
    }
    if (!batch.isEmpty()) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (const auto &entry : batch)
                m_queue.append(entry.second);
        }
        m_queueWake.notify_all();
    }
    // After the hand-over: the taken files' look for growth stats each of them, and a new file need not wait.
    rowsOfGrowth(now);
}

bool EntrustDirScanner::takeFile(QFileInfo *file, FileDealThread *)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_queueWake.wait(lock, [this] { return m_workersStopping || !m_queue.isEmpty(); });
    if (m_queue.isEmpty())
        return false;
    *file = m_queue.takeFirst();
    ++m_inWork;
    return true;
}

void EntrustDirScanner::fileDone()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        --m_inWork;
    }
    m_idleWake.notify_all();
}

void EntrustDirScanner::waitForWorkers()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_idleWake.wait(lock, [this] { return m_queue.isEmpty() && m_inWork == 0; });
}

int EntrustDirScanner::fileKindOf(const QString &fileName) const
{
    if (m_cancelSide)
        return fileName.startsWith(PREFIX_MARGIN) ? CancelFileKindMarginCancel : CancelFileKindCancel;
    if (fileName.startsWith(PREFIX_MARGIN))
        return FileKindMarginOrder;
    if (fileName.startsWith(PREFIX_ALGO_CREATE))
        return FileKindAlgoCreate;
    if (fileName.startsWith(PREFIX_ALGO_CMD))
        return FileKindAlgoCmd;
    return FileKindOrder;
}

void EntrustDirScanner::dealFile(const QFileInfo &file)
{
    qDebug().noquote() << "OpenThread::dealFile filename: " << file.fileName();
    const QString base = file.completeBaseName();
    const QString sourceRoot = file.absolutePath() + QStringLiteral("/sourcefiles");
    const QString archiveDir = sourceRoot + QLatin1Char('/') + m_targets.today().toString(FMT_DATE);
    if (!QFileInfo::exists(sourceRoot)) {
        // Owner-only: archived requests are the trader's orders.
        if (::mkdir(QFile::encodeName(sourceRoot).constData(), S_IRWXU) != 0 && !QFileInfo::exists(sourceRoot))
            qWarning().noquote() << QFileInfo(sourceRoot).absoluteFilePath() << "创建失败";
    }
    if (!QDir().mkpath(archiveDir))
        qWarning().noquote() << QFileInfo(archiveDir).absoluteFilePath() << "创建失败";
    const QString archived = archiveDir + QLatin1Char('/') + file.fileName();
    if (QFileInfo::exists(archived) || QFileInfo(archived).isSymLink()) {
        logOnce(QStringLiteral("archived:") + base, file.fileName() + QStringLiteral(" sourccefiles is exist"));
        return;
    }
    if (m_targets.store->HasFile(base)) {
        logOnce(QStringLiteral("known:") + base, file.fileName() + QStringLiteral(" FileStatistics is exist"));
        return;
    }
    // Claim first: the file is renamed into the archive before it is read, so lines appended later can never be
    // archived unread, and a second worker or scan cannot take it again. The claim is journalled before the
    // rename: a crash between the two leaves a claim whose file is still here (recovery leaves it to the scan),
    // never a file in the archive that no record names and that no start would ever answer.
    if (m_journal)
        m_journal->claimed(side(), file.fileName());
    if (!QFile::rename(file.absoluteFilePath(), archived)) {
        qWarning().noquote() << file.fileName() << "拷贝失败";
        std::lock_guard<std::mutex> lock(m_mutex);
        m_fileStates.remove(base);
        return;
    }
    if (m_journal)
        m_journal->point("moved");
    const int kind = fileKindOf(file.fileName());
    QFile input;
    if (!openRegular(input, archived)) {
        // Claimed, so never taken again: one row says that it could not be read (or the start-up writes it).
        if (writeUnreadable(base, kind) && m_journal)
            m_journal->fileRead(side(), file.fileName());
        qWarning().noquote() << "读取文件内容失败,文件无法正常打开," << base;
        return;
    }
    // The file is read whole where the scan found it whole (renamed in, quiet, or ending in a line feed; the
    // listing's cached size and time are what it judged) and it has not changed since, or where it is quiet now
    // (for the longer time where its last line has no line feed). Otherwise its writer may be inside its last
    // line: that line is left to the watch on its growth, which takes it once its line feed is there or the writer
    // is quiet, so no line is read cut, and each keeps its number.
    const QFileInfo current(archived);
    const qint64 modified = current.lastModified().toMSecsSinceEpoch();
    const bool unchanged = current.size() == file.size() && modified == file.lastModified().toMSecsSinceEpoch();
    const bool lineFile = m_cancelSide || kind != FileKindAlgoCreate;
    qint64 limit = input.size();
    if (!unchanged && lineFile) {
        const qint64 quietFor = m_targets.clock() - modified;
        if (quietFor < m_targets.quietMs
            || (quietFor < m_targets.cutLineQuietMs && !endsWithLineFeed(archived, limit))) {
            limit = endOfLastLine(input.handle(), limit);
        }
    }
    // Where what is read ends inside its last line, the start of that line: the growth that follows continues it.
    const qint64 lastLineStart
        = lineFile && limit > 0 && !endsWithLineFeed(archived, limit) ? endOfLastLine(input.handle(), limit) : -1;
    input.seek(0);
    bool readThrough = false;
    const int lines = readFile(input, current, kind, limit, &readThrough);
    if (lineFile && readThrough) {
        Watched watched;
        watched.path = archived;
        watched.base = base;
        watched.kind = kind;
        watched.offset = limit;
        watched.nextLine = lines;
        watched.nativePath = QFile::encodeName(archived);
        watched.day = m_targets.today();
        watched.cutLineStart = lastLineStart;
        watched.cutLineWasRead = true;
        watchGrowth(std::move(watched));
    }
    qDebug().noquote() << "OpenThread::dealFile filename: " << file.fileName() << " end.";
}

bool EntrustDirScanner::writeUnreadable(const QString &base, int kind)
{
    const QString message = QStringLiteral("文件无法正常打开");
    if (m_cancelSide) {
        CancelResultRecord result;
        result.fileName = base;
        result.type = kind == CancelFileKindMarginCancel ? ResultTypeMarginOrder : ResultTypeOrder;
        result.errorInfo = message;
        return m_targets.cancelResults->Write(result);
    }
    OrderResultRecord result;
    result.fileName = base;
    result.type = resultTypeOf(kind);
    result.errorInfo = message;
    return m_targets.results->Write(result);
}

QString EntrustDirScanner::queueKey(const FileRequestRecord &record) const
{
    return m_targets.sender->queueKey(record);
}

int EntrustDirScanner::resultTypeOf(int kind)
{
    return kind == FileKindMarginOrder ? ResultTypeMarginOrder
        : kind == FileKindAlgoCreate   ? ResultTypeAlgoCreate
        : kind == FileKindAlgoCmd      ? ResultTypeAlgoCmd
                                       : ResultTypeOrder;
}

void EntrustDirScanner::setJournal(FileOrderJournal *journal)
{
    m_journal = journal;
    if (m_targets.store)
        m_targets.store->setAnswerRecorder(journal ? journal->answerRecorder() : FileOrderJournal::AnswerRecorder());
}

FileOrderJournal::Side EntrustDirScanner::side() const
{
    return m_cancelSide ? FileOrderJournal::CancelSide : FileOrderJournal::OrderSide;
}

// The one reading of a request file, for the intake and for the recovery: every line validated in file order, the
// header first (a rejected header ends the file); an algo create file is one request as a whole.
void EntrustDirScanner::validateLines(QFile &input, const QFileInfo &info, int kind, const LineVisitor &visit) const
{
    validateLines(input, info, kind, -1, visit);
}

void EntrustDirScanner::validateLine(const QString &line, int index, const QFileInfo &info, int kind,
    LineOutcome &outcome, OrderFileContext *context) const
{
    outcome.index = index;
    outcome.request = index > 0;
    outcome.record = FileRequestRecord {};
    if (m_cancelSide) {
        outcome.cancelRow = CancelResultRecord();
        outcome.accepted = kind == CancelFileKindMarginCancel
            ? checkMarginCancelLine(line, index, info, outcome.cancelRow, outcome.record, kind)
            : checkCancelLine(line, index, info, outcome.cancelRow, outcome.record, kind);
        return;
    }
    outcome.orderRow = OrderResultRecord();
    if (kind == FileKindOrder)
        outcome.accepted = checkOrderLine(line, index, info, outcome.orderRow, outcome.record, kind, context);
    else if (kind == FileKindMarginOrder)
        outcome.accepted = checkMarginOrderLine(line, index, info, outcome.orderRow, outcome.record, kind, context);
    else
        outcome.accepted = checkAlgoCmdLine(line, index, info, outcome.orderRow, outcome.record, kind);
}

bool EntrustDirScanner::validateLines(
    QFile &input, const QFileInfo &info, int kind, qint64 limit, const LineVisitor &visit) const
{
    LineOutcome outcome;
    if (!m_cancelSide && kind == FileKindAlgoCreate) {
        const QByteArray bytes = input.readAll();
        outcome.index = 0;
        outcome.request = true;
        outcome.record = FileRequestRecord {};
        outcome.orderRow = OrderResultRecord();
        outcome.accepted = checkAlgoCreateFile(bytes, info, outcome.orderRow, outcome.record, kind);
        visit(outcome);
        return true;
    }
    BoundedReader bounded(input, limit);
    QTextStream stream(limit >= 0 ? static_cast<QIODevice *>(&bounded) : &input);
    stream.setCodec("UTF-8");
    OrderFileContext context;
    int index = 0;
    while (!stream.atEnd()) {
        const QString line = stream.readLine();
        validateLine(line, index, info, kind, outcome, &context);
        outcome.text = line;
        if (!outcome.accepted && index > 0) {
            qInfo().noquote() << info.fileName() << " line: " << index << " [" << line
                              << "]:" << (m_cancelSide ? outcome.cancelRow.errorInfo : outcome.orderRow.errorInfo);
        }
        visit(outcome);
        if (!outcome.accepted && index == 0)
            return false;
        ++index;
    }
    return true;
}

// The file goes to the send queue in parts, so that sending starts while the rest is still being read: the first
// part is small, the later ones larger (fewer syncs). Each part's accepted requests are journalled and synced,
// then registered with the statistics, then queued; the rows of rejected lines follow the last part, then the
// mark that the file was read through. A crash anywhere leaves a journal from which the start-up writes exactly
// the rows still missing, and no request is queued that the journal does not hold.
//
// From the second part on, the journalling (with its sync), the registration and the queueing run on a thread of
// their own, a part at a time in file order, while this one reads the next part: the sync and the registration
// cost about as much per line as the reading, and they no longer add up in front of the sends.
int EntrustDirScanner::readFile(QFile &input, const QFileInfo &archivedInfo, int kind, qint64 limit, bool *readThrough)
{
    int linesRead = 0;
    constexpr int kFirstPart = 128;
    constexpr int kLargestPart = 2048;
    const QString base = archivedInfo.completeBaseName();
    // Records are large (an algo request holds its whole parameter text): each is copied once, into the part that
    // goes to the send queue; the statistics read them there by pointer. Parts stay small enough for the
    // allocator to reuse their memory from file to file.
    int partLimit = kFirstPart;
    struct Part
    {
        QVector<FileRequestRecord> toSend;
        std::vector<FileRequestRecord> rejected;
        QVector<int> lines; // of each request in toSend
        QVector<int> lineOrder; // >= 0: index into toSend, < 0: -1 - index into rejected
        bool continuing = false;
    };
    Part part;
    QVector<OrderResultRecord> orderRows;
    QVector<CancelResultRecord> cancelRows;
    bool registered = false;
    const auto journalRegisterAndQueue = [&, this](Part &taken) {
        // The statistics read the records by pointer, so the part keeps them even when they may not be sent.
        bool send = !taken.toSend.isEmpty();
        // One time for the part, in the journal and in the statistics alike, so that a restart shows it again.
        const qint64 registeredAt = m_targets.store->currentMSecs();
        // The journal's sync waits for the disk while the part is registered on this thread: both only read the
        // part, and it is queued once both are done. Without a thread to spare the journalling runs at get().
        std::future<bool> journalled;
        if (m_journal && send) {
            journalled = std::async(std::launch::async | std::launch::deferred, [&] {
                QVector<FileOrderJournal::Accepted> accepted;
                accepted.reserve(taken.toSend.size());
                for (int i = 0; i < taken.toSend.size(); ++i)
                    accepted.append({ taken.lines.at(i), &taken.toSend.at(i) });
                return m_journal->accepted(side(), archivedInfo.fileName(), accepted, registeredAt);
            });
        } else if (m_journal && !taken.lineOrder.isEmpty()) {
            m_journal->registered(side(), archivedInfo.fileName(), registeredAt);
        }
        if (!taken.lineOrder.isEmpty()) {
            QList<FileRequestRecord *> statistics;
            statistics.reserve(taken.lineOrder.size());
            FileRequestRecord *accepted = taken.toSend.data();
            for (int at : qAsConst(taken.lineOrder))
                statistics << (at >= 0 ? accepted + at : &taken.rejected[std::size_t(-1 - at)]);
            if (m_cancelSide)
                m_targets.store->AddCancelFile(base, statistics, taken.continuing, registeredAt);
            else
                m_targets.store->AddOrderFile(base, statistics, taken.continuing, registeredAt);
        }
        if (journalled.valid() && !journalled.get()) {
            // Unjournalled requests are never sent: each gets its row now.
            for (const FileRequestRecord &record : qAsConst(taken.toSend))
                writeNotSent(record, archivedInfo, kind, QStringLiteral("未发送：文件委托日志写入失败"));
            send = false;
        }
        if (send)
            m_targets.sender->enqueue(std::move(taken.toSend));
    };
    std::mutex stageMutex;
    std::condition_variable stageWake;
    std::deque<Part> staged;
    bool stageDone = false;
    std::thread stage;
    const auto handOver = [&] {
        if (!part.lineOrder.isEmpty()) {
            part.continuing = registered;
            registered = true;
        }
        if (!stage.joinable() && part.continuing) {
            // The first part goes at once; the rest through the stage thread.
            stage = std::thread([&] {
                std::unique_lock<std::mutex> lock(stageMutex);
                for (;;) {
                    stageWake.wait(lock, [&] { return stageDone || !staged.empty(); });
                    if (staged.empty())
                        return;
                    Part next = std::move(staged.front());
                    staged.pop_front();
                    lock.unlock();
                    journalRegisterAndQueue(next);
                    lock.lock();
                }
            });
        }
        if (stage.joinable()) {
            {
                std::lock_guard<std::mutex> lock(stageMutex);
                staged.push_back(std::move(part));
            }
            stageWake.notify_one();
        } else {
            journalRegisterAndQueue(part);
        }
        part = Part();
        partLimit = qMin(partLimit * 2, kLargestPart);
        part.toSend = m_targets.sender->spareBuffer(partLimit);
    };
    const auto finishStage = [&] {
        if (!stage.joinable())
            return;
        {
            std::lock_guard<std::mutex> lock(stageMutex);
            stageDone = true;
        }
        stageWake.notify_one();
        stage.join();
    };
    part.toSend = m_targets.sender->spareBuffer(partLimit);
    *readThrough = validateLines(input, archivedInfo, kind, limit, [&](const LineOutcome &outcome) {
        linesRead = outcome.index + 1;
        if (outcome.accepted) {
            if (outcome.request) {
                part.lineOrder << part.toSend.size();
                part.toSend << outcome.record;
                part.lines << outcome.index;
                if (part.toSend.size() >= partLimit)
                    handOver();
            }
            return;
        }
        if (m_cancelSide)
            cancelRows << outcome.cancelRow;
        else
            orderRows << outcome.orderRow;
        if (outcome.index > 0) {
            part.lineOrder << -1 - int(part.rejected.size());
            part.rejected.push_back(outcome.record);
        }
    });
    handOver();
    // Every part registered before the rows and the read mark, as when the file was read in one go.
    finishStage();
    // The file is read through only once the rows of its rejected lines are on disk. They go in line order; a row
    // that cannot be written now is kept back and written later, in its order, and the start-up counts the rows
    // still kept as written.
    bool written = true;
    for (const OrderResultRecord &row : qAsConst(orderRows))
        written = m_targets.results->Write(row) && written;
    for (const CancelResultRecord &row : qAsConst(cancelRows))
        written = m_targets.cancelResults->Write(row) && written;
    // Where the reading ended, so that a start watches the file again from there: what follows was written later.
    if (m_journal && written) {
        m_journal->point("rows");
        m_journal->fileRead(side(), archivedInfo.fileName(), limit);
    } else if (m_journal) {
        m_journal->readUpTo(side(), archivedInfo.fileName(), limit);
    }
    return linesRead;
}

void EntrustDirScanner::watchGrowth(Watched watched)
{
    std::lock_guard<std::mutex> lock(m_watchMutex);
    m_watched.push_back(std::move(watched));
}

void EntrustDirScanner::watchAgain(const QFileInfo &archived, int kind, qint64 readTo, int linesRead,
    const FileRows &rows, const FileOrderJournal::File &journalled, bool countRowedBefore)
{
    Watched watched;
    watched.path = archived.filePath();
    watched.nativePath = QFile::encodeName(watched.path);
    watched.base = archived.completeBaseName();
    watched.day = m_targets.today();
    watched.kind = kind;
    watched.offset = readTo;
    watched.nextLine = linesRead;
    // A reading that ended inside a line took that line as it was: what follows up to its line feed is its rest.
    if (readTo > 0 && !endsWithLineFeed(watched.path, readTo)) {
        QFile file;
        if (openRegular(file, watched.path))
            watched.cutLineStart = endOfLastLine(file.handle(), readTo);
        watched.cutLineWasRead = true;
    }
    for (const QList<FileRows::Row> &ofNumber : rows.byId) {
        for (const FileRows::Row &row : ofNumber) {
            const int line = lineOfRow(row.errorInfo, kGrowthRow);
            if (line >= 0)
                watched.rowedBefore.insert(line);
        }
    }
    // Rows the journal records as written are the lines' whatever the result file holds now (moved away, say).
    watched.rowedBefore += journalled.grownRows;
    watched.countRowedBefore = countRowedBefore;
    std::lock_guard<std::mutex> lock(m_watchMutex);
    // Read in this run: watched since.
    for (const Watched &known : m_watched) {
        if (known.path == watched.path)
            return;
    }
    m_watched.push_back(std::move(watched));
}

// The claim by rename does not stop a writer that holds the file open: what it writes into the archived copy after
// the file was read is never sent, and each such line says so in its own row (with the columns it lets us read).
// A line the intake read without its end (taken after the longer quiet time) keeps its number: what follows it up
// to its line feed is its own rest, which gets a row saying so where there is any; a bare line feed after the
// pause only ends it.
void EntrustDirScanner::rowsOfGrowth(qint64 now)
{
    const QString &message = kGrowthRow;
    const QString &restMessage = kGrowthRestRow;
    const QDate today = m_targets.today();
    std::lock_guard<std::mutex> lock(m_watchMutex);
    for (auto it = m_watched.begin(); it != m_watched.end();) {
        Watched &watched = *it;
        // A writer may pause for any time: the file is watched until the day is over, one stat per scan.
        if (watched.day != today) {
            it = m_watched.erase(it);
            continue;
        }
        struct stat info
        {
        };
        if (::stat(watched.nativePath.constData(), &info) != 0 || qint64(info.st_size) <= watched.offset) {
            ++it;
            continue;
        }
        const qint64 size = info.st_size;
        const qint64 modified = qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
        const qint64 quietFor = now - modified;
        // A tail without its line feed, as the last read found it: nothing to read until the file changes or the
        // writer has been quiet for the longer time.
        if (size == watched.tailSize && modified == watched.tailModified && quietFor < m_targets.cutLineQuietMs) {
            ++it;
            continue;
        }
        QFile file;
        QByteArray grown;
        if (openRegular(file, watched.path) && file.seek(watched.offset))
            grown = file.read(size - watched.offset);
        // Only lines that are there whole: up to the last line feed, or all once the writer has been quiet for the
        // longer time (a last line without its line feed is whole then). A tail still being written waits.
        const int end = quietFor >= m_targets.cutLineQuietMs ? grown.size() : grown.lastIndexOf('\n') + 1;
        watched.tailSize = end < grown.size() ? size : -1;
        watched.tailModified = modified;
        if (end > 0) {
            const QList<QByteArray> lines = grown.left(end).split('\n');
            std::vector<FileRequestRecord> records;
            // The lines whose rows went on disk now: recorded, so that no start writes them again.
            QVector<QPair<int, bool>> rowed;
            int rowsNow = 0;
            const QFileInfo archived(watched.path);
            for (int i = 0; i < lines.size(); ++i) {
                if (i == lines.size() - 1 && lines.at(i).isEmpty())
                    break; // after the last line feed
                QByteArray bytes = lines.at(i);
                if (i == 0 && watched.cutLineStart >= 0) {
                    // The rest of the line offset is inside. A bare line feed (or CR LF) ends the line as it was
                    // read; a growth row refused it already. Otherwise the line has its row already, of what was
                    // read of it: its rest is no line of its own and gets none, so that each line keeps one row.
                    if (watched.cutLineWasRead && !bytes.isEmpty() && bytes != "\r")
                        qWarning().noquote() << watched.base << restMessage.arg(watched.nextLine - 1);
                    continue;
                }
                if (bytes.endsWith('\r'))
                    bytes.chop(1);
                const int index = watched.nextLine++;
                const QString why = message.arg(index);
                // A row a run before this start wrote stays the line's one row.
                const bool rowedBefore = watched.rowedBefore.remove(index);
                LineOutcome outcome;
                validateLine(QString::fromUtf8(bytes), index, archived, watched.kind, outcome, nullptr);
                bool written = false;
                if (!rowedBefore && m_cancelSide) {
                    CancelResultRecord &row = outcome.cancelRow;
                    fillCancelColumns(row, QString::fromUtf8(bytes), watched.kind);
                    row.errorCode = QStringLiteral("-1");
                    row.errorInfo = why;
                    row.orderId = 0;
                    written = m_targets.cancelResults->Write(row);
                } else if (!rowedBefore) {
                    OrderResultRecord &row = outcome.orderRow;
                    row.errorCode = -1;
                    row.errorInfo = why;
                    written = m_targets.results->Write(row);
                }
                if (written)
                    rowed.append({ index, false });
                if (rowedBefore && !watched.countRowedBefore)
                    continue;
                rowsNow += rowedBefore ? 0 : 1;
                FileRequestRecord &record = outcome.record;
                record.kind = watched.kind;
                OrderResultRecord unused;
                rejectWith(unused, record, why);
                records.push_back(record);
            }
            // Taken up to inside a line: what follows is that line's rest.
            const int lastFeed = grown.lastIndexOf('\n', end - 1);
            if (lastFeed == end - 1)
                watched.cutLineStart = -1;
            else if (lastFeed >= 0)
                watched.cutLineStart = watched.offset + lastFeed + 1;
            else if (watched.cutLineStart < 0)
                watched.cutLineStart = watched.offset;
            watched.cutLineWasRead = false;
            watched.offset += end;
            if (rowsNow > 0)
                qWarning().noquote() << watched.base << "被取走后仍在写入，新增" << rowsNow << "行未发送";
            QList<FileRequestRecord *> statistics;
            for (FileRequestRecord &record : records)
                statistics << &record;
            if (!statistics.isEmpty()) {
                if (m_cancelSide)
                    m_targets.store->AddCancelFile(watched.base, statistics, true);
                else
                    m_targets.store->AddOrderFile(watched.base, statistics, true);
            }
            if (m_journal)
                m_journal->grownRows(side(), archived.fileName(), rowed);
            m_targets.store->MarkChangedAfterTaken(watched.base);
        }
        ++it;
    }
}

void EntrustDirScanner::noteWrittenNow(
    const FileRequestRecord &record, int errorCode, const QString &errorInfo, const GatewayHolding *holding)
{
    if (!m_rowsWrittenNow)
        return;
    DetailInfo answer;
    answer.errorCode = errorCode;
    answer.errorText = errorInfo;
    // A cancel's detail takes the order it names from the data store when it is shown, as with a reply.
    if (holding && !m_cancelSide) {
        answer.entrustNo = holding->entrustNo;
        answer.statusText = QString::number(holding->orderStatus);
    }
    m_rowsWrittenNow->insert(FileOrderJournal::keyOf(record, side()), answer);
}

bool EntrustDirScanner::writeRow(const FileRequestRecord &record, const QString &base, int kind, int errorCode,
    const QString &errorInfo, const GatewayHolding *holding, bool journalled)
{
    // Recorded once on disk, so that no later start writes the line a row again.
    const QString key = journalled ? FileOrderJournal::keyOf(record, side()) : QString();
    if (m_cancelSide) {
        const TSSingleCancellationField &cancel = record.payload.cancel;
        CancelResultRecord row;
        row.fileName = base;
        row.custId = recordText(cancel.requestParams.custId, sizeof cancel.requestParams.custId);
        row.fundAccount = recordText(cancel.requestParams.fundAccount, sizeof cancel.requestParams.fundAccount);
        row.clientOrderId = recordText(cancel.kalOrderNo, sizeof cancel.kalOrderNo).toULongLong();
        row.origOrderId = recordText(cancel.origEntrustNo, sizeof cancel.origEntrustNo);
        row.type = kind == CancelFileKindMarginCancel ? ResultTypeMarginOrder : ResultTypeOrder;
        row.errorCode = QString::number(errorCode);
        row.errorInfo = errorInfo;
        if (holding) {
            row.orderId = holding->entrustNo.toULongLong();
            row.status = orderStatusToFileCode(holding->orderStatus);
            row.execType = QString(QLatin1Char(orderStatusToExecType(holding->orderStatus)));
        }
        noteWrittenNow(record, errorCode, errorInfo, holding);
        return m_targets.cancelResults->Write(row, key);
    }
    OrderResultRecord row;
    row.fileName = base;
    row.type = resultTypeOf(kind);
    row.errorCode = errorCode;
    row.errorInfo = errorInfo;
    if (kind == FileKindAlgoCreate || kind == FileKindAlgoCmd) {
        const FileAlgoRequest &algo = record.payload.algo;
        row.custId = recordText(algo.custId, sizeof algo.custId);
        row.fundAccount = recordText(algo.fundAccount, sizeof algo.fundAccount);
        row.clientOrderId = quint64(algo.taskClientNo);
        row.algoName = recordText(algo.algoName, sizeof algo.algoName);
        row.taskName = recordText(algo.taskName, sizeof algo.taskName);
        row.assetProp = recordText(algo.assetProp, sizeof algo.assetProp);
        row.origTaskNo = quint64(algo.origTaskNo);
        if (holding) {
            row.orderId = holding->entrustNo;
            row.status = holding->orderStatus;
        }
    } else {
        const TSSingleEntrustField &entrust = record.payload.entrust;
        row.custId = recordText(entrust.requestParams.custId, sizeof entrust.requestParams.custId);
        row.fundAccount = recordText(entrust.requestParams.fundAccount, sizeof entrust.requestParams.fundAccount);
        row.clientOrderId = recordText(entrust.kalOrderNo, sizeof entrust.kalOrderNo).toULongLong();
        row.securityCode = recordText(entrust.securityCode, sizeof entrust.securityCode);
        row.marketId = entrust.marketCode;
        if (holding) {
            row.orderId = holding->entrustNo;
            row.status = orderStatusToFileCode(holding->orderStatus);
            row.execType = QString(QLatin1Char(orderStatusToExecType(holding->orderStatus)));
        }
        noteWrittenNow(record, errorCode, errorInfo, holding);
    }
    return m_targets.results->Write(row, key);
}

bool EntrustDirScanner::writeNotSent(
    const FileRequestRecord &record, const QFileInfo &info, int kind, const QString &why, bool journalled)
{
    return writeRow(record, info.completeBaseName(), kind, -1, why, nullptr, journalled);
}

void EntrustDirScanner::writeUnsent(const QVector<FileRequestRecord> &records, const QString &why)
{
    for (const FileRequestRecord &record : records) {
        const bool algo = !m_cancelSide && (record.kind == FileKindAlgoCreate || record.kind == FileKindAlgoCmd);
        if (algo) {
            // The line itself, by its own sequence number: another file's line may share its task client number.
            QString base;
            const QString key
                = m_targets.store->TakeAlgoLine(record.kind, FileOrderJournal::clientOrderNoOf(record, side()),
                    QString::number(record.payload.algo.clientSeqNo), &base);
            writeRow(record, base, record.kind, -1, why, nullptr);
            m_targets.store->AlgoProcessed(-1, queueKey(record), key, base, record.kind);
            continue;
        }
        const QString key = FileOrderJournal::keyOf(record, side());
        const QString base = m_targets.store->FileNameOf(key);
        writeRow(record, base, record.kind, -1, why, nullptr);
        if (m_cancelSide)
            m_targets.store->CancelProcessed(-1, queueKey(record), key);
        else
            m_targets.store->OrderProcessed(-1, queueKey(record), key, FileKindOrder);
    }
}

namespace {

// The task states a command leaves its task in when the market applies it; 0 where its outcome does not show in
// the task's state.
int stateAfter(int operateType)
{
    switch (operateType) {
    case TSAlgoOperateType_ALGO_CANCEL:
        return TSAlgoTaskStatus_TASK_CANCELED;
    case TSAlgoOperateType_ALGO_RESUME:
        return TSAlgoTaskStatus_TASK_RUNNING;
    case TSAlgoOperateType_ALGO_SUSPEND:
        return TSAlgoTaskStatus_TASK_SUSPEND;
    case TSAlgoOperateType_ALGO_SUSPEND_WITH_CHILD:
        return TSAlgoTaskStatus_TASK_SUSPEND_WITH_CHILD;
    default:
        return 0;
    }
}

} // namespace

int EntrustDirScanner::writeCommandOutcome(
    const FileRequestRecord &record, const QString &base, int stateBefore, const HoldingLookup &lookup, Recovery &done)
{
    // A command is no order at the market: it leaves no record of its own to look up, only its task's state. That
    // state shows the command applied only where it differs from the one the task was in before: a stop of a task
    // already ended, or a resume of one that runs, leaves the task as it was, and the market refuses both.
    const FileAlgoRequest &algo = record.payload.algo;
    const int wanted = stateAfter(algo.opType);
    GatewayHolding task;
    if (wanted != 0 && lookup) {
        for (const GatewayHolding &held :
            lookup(false, FileKindAlgoCmd, queueKey(record), QString::number(quint64(algo.origTaskNo)))) {
            if (held.found) {
                task = held;
                break;
            }
        }
    }
    const auto leftAsCommanded = [wanted](int state) {
        return state == wanted
            || (wanted == TSAlgoTaskStatus_TASK_CANCELED && state == TSAlgoTaskStatus_TASK_PENDING_CANCEL);
    };
    const auto stateText
        = [](int state) { return TradeApiConvert::convertTSAlgoTaskStatusEnumToString(TSAlgoTaskStatusEnum(state)); };
    const QString checkByHand = QStringLiteral("，请人工核对，不会自动重发");
    int code = -1;
    QString text;
    if (wanted == 0) {
        text = QStringLiteral("状态未知：程序在发送时退出，此类指令的结果无法从母单状态判断，请人工核对，不会自动重发");
    } else if (!task.found) {
        text = QStringLiteral("状态未知：程序在发送时退出，当日数据中无此母单，请人工核对，不会自动重发");
    } else if (!leftAsCommanded(task.orderStatus)) {
        text = QStringLiteral("状态未知：程序在发送时退出，母单现为%1，本指令未见生效，请人工核对，不会自动重发")
                   .arg(stateText(task.orderStatus));
    } else if (stateBefore < 0) {
        text = QStringLiteral("状态未知：程序在发送时退出，母单现为%1，发送前状态不明，无法判断本指令是否生效")
                   .arg(stateText(task.orderStatus))
            + checkByHand;
    } else if (leftAsCommanded(stateBefore)) {
        text = QStringLiteral("状态未知：程序在发送时退出，母单现为%1，发送前已是%2，无法判断本指令是否生效")
                   .arg(stateText(task.orderStatus), stateText(stateBefore))
            + checkByHand;
    } else {
        code = 0;
        text = QStringLiteral("程序在发送时退出，母单由%1变为%2，与本指令相符，视为已生效，不会自动重发")
                   .arg(stateText(stateBefore), stateText(task.orderStatus));
    }
    writeRow(record, base, FileKindAlgoCmd, code, text, nullptr);
    ++(code == 0 ? done.fromGateway : done.unknown);
    return code;
}

namespace {

// The state an algo command's task was in before the command, where the journal tells it and no other command of
// today's journal may have moved the task meanwhile or since: each other command of the task was taken, and
// answered, before this one was taken. -1: unknown.
int stateBeforeCommand(
    const QVector<FileOrderJournal::Request> &requests, int at, const QHash<QString, qint64> &answeredAt)
{
    const FileOrderJournal::Request &command = requests.at(at);
    if (command.stateBefore < 0 || command.takenAt == FileOrderJournal::kUnknownTime || command.task.isEmpty())
        return -1;
    for (int i = 0; i < requests.size(); ++i) {
        const FileOrderJournal::Request &other = requests.at(i);
        if (i == at || other.kind != FileKindAlgoCmd || !other.taken)
            continue;
        // A command of an older journal may be of any task.
        if (!other.task.isEmpty() && other.task != command.task)
            continue;
        const qint64 answered = answeredAt.value(other.key, FileOrderJournal::kUnknownTime);
        if (other.takenAt == FileOrderJournal::kUnknownTime || other.takenAt >= command.takenAt
            || answered == FileOrderJournal::kUnknownTime || answered >= command.takenAt)
            return -1;
    }
    return command.stateBefore;
}

} // namespace

namespace {

const QString kNotSent = QStringLiteral("未发送：程序在发送前退出，请求未发出，不会自动重发");
const QString kUnknown = QStringLiteral("状态未知：程序在发送时退出，柜台未查到该请求，请人工核对，不会自动重发");
const QString kUnmatched = QStringLiteral(
    "状态未知：程序在发送时退出，client_order_id在多行重复，本行未能向柜台核对，请人工核对，不会自动重发");
// A line whose id the gateway holds an order under that carries no client sequence number, and may be another
// request's (another terminal's, say).
const QString kUnproven = QStringLiteral(
    "状态未知：程序在发送时退出，柜台有相同client_order_id的委托，未能确认为本行所发，请人工核对，不会自动重发");
// A cancel whose answer was lost is judged by the order it names, as the gateway holds it now.
const QString kCancelDone = QStringLiteral("已撤销：程序在发送时退出，柜台查得原委托已撤销，请人工核对");
const QString kCancelOpen
    = QStringLiteral("撤单未生效：程序在发送时退出，柜台查得原委托仍未撤销，请人工核对，不会自动重发");
const QString kCancelPending
    = QStringLiteral("状态未知：程序在发送时退出，柜台查得原委托正在撤单，请人工核对，不会自动重发");
const QString kCancelFinal
    = QStringLiteral("撤单未生效：程序在发送时退出，柜台查得原委托已是最终状态，未被撤销，请人工核对，不会自动重发");
const QString kCancelNoOrder = QStringLiteral("状态未知：程序在发送时退出，柜台未查到原委托，请人工核对，不会自动重发");
const QString kNoOrder = QStringLiteral("0");

// The error code and text of a cancel's row from the state of the order it names.
QPair<int, QString> cancelOutcome(const GatewayHolding &order)
{
    if (!order.found)
        return { -1, kCancelNoOrder };
    switch (order.orderStatus) {
    case TSOrderStatus_CANCELED:
    case TSOrderStatus_PARTFILLED_PARTCANCELED:
        return { 0, kCancelDone };
    case TSOrderStatus_BID_PENDING_CANCEL:
    case TSOrderStatus_PENDING_CANCEL:
    case TSOrderStatus_FIELD_CANCELING:
    case TSOrderStatus_FLOOR_CANCELING:
    case TSOrderStatus_PARTIAL_CANCELING:
    case TSOrderStatus_PARTIAL_PENDING_CANCEL:
        return { -1, kCancelPending };
    case TSOrderStatus_FILLED:
    case TSOrderStatus_EXPIRED:
    case TSOrderStatus_REJECTED:
        return { -1, kCancelFinal };
    default:
        return { -1, kCancelOpen };
    }
}

// What a line's request names of its order, against which the gateway's orders under its number are told apart,
// compared as the live path compares an answer with its request.
struct LineNames
{
    QString key; // the request's client sequence id
    QString securityCode; // empty: not compared
    int market = 0;
};

LineNames lineNamesOf(const FileRequestRecord &record, const QString &key)
{
    LineNames names;
    names.key = key;
    if (record.kind == FileKindOrder || record.kind == FileKindMarginOrder) {
        names.securityCode = RecordText::toQString(record.payload.entrust.securityCode);
        names.market = int(record.payload.entrust.marketCode);
    } else if (record.kind == FileKindAlgoCreate) {
        names.securityCode = RecordText::toQString(record.payload.algo.securityId);
        names.market = record.payload.algo.marketId;
    }
    return names;
}

// Which of the gateway's orders under a line's client order number is the line's own: the one that carries the
// line's request's client sequence number. One that carries no sequence number is taken only where it is the one
// order under an id no other journalled line has; one that carries another is never the line's, nor is one of
// another security (another market's suffix, say). uncertain tells whether an order without a sequence number, one
// of another security that carries the line's, or a second order that carries the line's (another terminal of the
// account draws sequence numbers of its own), leaves the line's own unknown; twice, the latter.
const GatewayHolding *ownOrderOf(
    const QVector<GatewayHolding> &held, const LineNames &line, bool repeated, bool *uncertain, bool *twice = nullptr)
{
    *uncertain = false;
    if (twice)
        *twice = false;
    const std::u16string_view key = AnswerFields::trimmed(AnswerFields::viewOf(line.key));
    const auto idOf = [](const GatewayHolding &holding) {
        return AnswerFields::trimmed(AnswerFields::viewOf(holding.clientSeqId));
    };
    const auto sameSecurity = [&line](const GatewayHolding &holding) {
        return AnswerFields::sameSecurityOrUnsaid(
            AnswerFields::viewOf(line.securityCode), AnswerFields::viewOf(holding.securityCode), line.market);
    };
    const GatewayHolding *carrying = nullptr;
    bool carriedElsewhere = false; // the line's id on an order of another security
    for (const GatewayHolding &holding : held) {
        if (!holding.found || key.empty() || idOf(holding) != key)
            continue;
        if (!sameSecurity(holding)) {
            carriedElsewhere = true;
            continue;
        }
        if (carrying) {
            *uncertain = true;
            if (twice)
                *twice = true;
            return nullptr;
        }
        carrying = &holding;
    }
    if (carrying)
        return carrying;
    *uncertain = carriedElsewhere;
    for (const GatewayHolding &holding : held)
        *uncertain = *uncertain || (holding.found && idOf(holding).empty());
    if (*uncertain && !carriedElsewhere && !repeated && held.size() == 1 && sameSecurity(held.first())) {
        *uncertain = false;
        return &held.first();
    }
    return nullptr;
}

// Puts the journalled ids back into a request validated again, so rows and replies carry what was sent.
void restoreIds(FileRequestRecord &record, bool cancelSide, const FileOrderJournal::Request &request)
{
    const QByteArray key = request.key.toUtf8();
    const QByteArray number = request.clientOrderNo.toUtf8();
    if (cancelSide) {
        RecordText::fill(record.payload.cancel.requestParams.clientSeqId, key.constData(), std::size_t(key.size()));
        RecordText::fill(record.payload.cancel.kalOrderNo, number.constData(), std::size_t(number.size()));
    } else if (record.kind == FileKindAlgoCreate || record.kind == FileKindAlgoCmd) {
        record.payload.algo.taskClientNo = request.clientOrderNo.toULongLong();
        // A key of an older journal ("t" and the number) is given again by the number alone.
        record.payload.algo.clientSeqNo
            = request.key.startsWith(QLatin1Char('a')) ? request.key.mid(1).toULongLong() : 0;
    } else {
        RecordText::fill(record.payload.entrust.requestParams.clientSeqId, key.constData(), std::size_t(key.size()));
        RecordText::fill(record.payload.entrust.kalOrderNo, number.constData(), std::size_t(number.size()));
    }
}

struct RecoveredAnswer
{
    int errorCode = 0;
    bool onDisk = false; // its row was on disk already; otherwise the recovery wrote it now
    DetailInfo reply; // as its row gives it
};

// Takes one row equal to row out of rows, where there is one.
void takeSameRow(QList<FileRows::Row> &rows, const FileRows::Row &row)
{
    for (int i = 0; i < rows.size(); ++i) {
        const FileRows::Row &at = rows.at(i);
        if (at.errorCode == row.errorCode && at.orderId == row.orderId && at.status == row.status
            && at.errorInfo == row.errorInfo) {
            rows.removeAt(i);
            return;
        }
    }
}

// The order status a row's status code stands for, as a reply gives it; empty for a row that names no order.
QString statusTextOf(const FileRows::Row &row)
{
    if (row.orderId.isEmpty() || row.orderId == QLatin1String("0"))
        return QString();
    for (int status = 0; status < 32; ++status) {
        if (orderStatusToFileCode(status) == row.status)
            return QString::number(status);
    }
    return QString();
}

// What the statistics get of each line of a file at start, in line order: a journalled line the registration of its
// part; a line the journal does not hold (rejected) that of the next journalled line, whose part it was registered
// with, else that of the file's last part, else the claim. An answer whose row was on disk took place at the time
// the journal gives its key; one written now is answered now.
QVector<FileStatisticStore::RestoredLine> restoredLines(const FileOrderJournal::File &file,
    const QVector<FileOrderJournal::Request> &requests, const QHash<QString, qint64> &answeredAt,
    const QList<FileRequestRecord *> &records, FileOrderJournal::Side side,
    const QHash<QString, RecoveredAnswer> &answers)
{
    QHash<QString, qint64> registeredAt;
    for (int at : file.requests)
        registeredAt.insert(requests.at(at).key, requests.at(at).registeredAt);
    QVector<FileStatisticStore::RestoredLine> lines(records.size());
    qint64 next = file.lastPartAt != FileOrderJournal::kUnknownTime ? file.lastPartAt : file.claimedAt;
    for (int i = records.size() - 1; i >= 0; --i) {
        const QString key = FileOrderJournal::keyOf(*records.at(i), side);
        FileStatisticStore::RestoredLine &line = lines[i];
        const auto journalled = registeredAt.constFind(key);
        if (journalled != registeredAt.constEnd() && *journalled != FileOrderJournal::kUnknownTime)
            next = *journalled;
        line.registeredAt = journalled != registeredAt.constEnd() ? *journalled : next;
        const auto answer = answers.constFind(key);
        if (answer == answers.constEnd())
            continue;
        line.answered = true;
        line.errorCode = answer->errorCode;
        line.entrustNo = answer->reply.entrustNo;
        line.statusText = answer->reply.statusText;
        line.errorText = answer->reply.errorText;
        line.answeredAt
            = answer->onDisk ? answeredAt.value(key, FileStatisticStore::kUnknownTime) : FileStatisticStore::kNow;
    }
    return lines;
}

} // namespace

EntrustDirScanner::Recovery EntrustDirScanner::recover(
    const FileOrderJournal::Day &day, const RowsOnDisk &rowsOnDisk, const HoldingLookup &lookup)
{
    Recovery done;
    QString requestDir;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        requestDir = m_requestDir;
    }
    const QString archiveDir
        = requestDir + QStringLiteral("/sourcefiles/") + m_targets.today().toString(FMT_DATE) + QLatin1Char('/');
    const auto files = day.files.value(side());
    const auto requests = day.requests.value(side());
    const auto answerRows = day.answerRows.value(side());
    // The answers of the rows written here, for the lines' details.
    QHash<QString, DetailInfo> writtenNow;
    struct Noting
    {
        QHash<QString, DetailInfo> *&target;
        ~Noting() { target = nullptr; }
    } noting { m_rowsWrittenNow };
    m_rowsWrittenNow = &writtenNow;
    // A client order number journalled twice today names two orders at the gateway: a line's own is the one that
    // carries its request's client sequence number, and one that carries another request's is that line's.
    QHash<QString, int> journalledTimes;
    for (const FileOrderJournal::Request &request : requests) {
        // An algo command is no task at the gateway: the number it carries (often its task's own) names none.
        if (request.kind != FileKindAlgoCmd)
            ++journalledTimes[request.clientOrderNo];
    }
    const auto rowTextOf = [this](const LineOutcome &outcome) {
        const OrderResultRecord &order = outcome.orderRow;
        // The command file's row carries the account's type, as it was written.
        const int accountType = order.type == ResultTypeAlgoCmd
            ? VexBusinessData::GetInstance()->GetFundAccountType(order.fundAccount)
            : 0;
        QByteArray row = m_cancelSide ? CancelResult::rowOf(outcome.cancelRow) : OrderResult::rowOf(order, accountType);
        row.chop(1);
        return row;
    };
    const auto idOf = [this](const LineOutcome &outcome) {
        return QString::number(m_cancelSide ? outcome.cancelRow.clientOrderId : outcome.orderRow.clientOrderId);
    };
    // A line whose row the answers log records as written has that row, whatever became of it since: the line is
    // answered, and nothing is written for it again, whether the row is still in the file at the path or was deleted,
    // moved away with the file or emptied out of it by someone else. Found on disk, whatever file and number it names
    // (an answer routed by a number two lines share, say), the row is that line's and no other line's. Lines without
    // such a record (a journal of before the rows were recorded, or a kill between the answer and its row) are
    // judged by the rows on disk.
    RowsOnDisk remaining = rowsOnDisk;
    QHash<QString, FileRows::Row> recordedRows; // by the line's key
    for (const FileOrderJournal::Request &request : requests) {
        const auto recorded = answerRows.constFind(request.key);
        if (recorded == answerRows.constEnd())
            continue;
        const QByteArray &text = recorded->row;
        const QByteArray header = m_cancelSide ? m_targets.cancelResults->header(recorded->file)
                                               : m_targets.results->header(recorded->file);
        const RowsOnDisk parsed = FileOrderPipeline::rowsOf({ QString() }, { header + text + '\n' });
        const auto rows = remaining.find(QString::fromUtf8(text.left(text.indexOf(','))));
        bool onDisk = false;
        if (rows != remaining.end()) {
            const auto count = rows->byText.find(text);
            onDisk = count != rows->byText.end() && *count > 0;
            if (onDisk)
                --*count;
        }
        for (const FileRows &row : parsed) {
            for (auto id = row.byId.cbegin(); id != row.byId.cend(); ++id) {
                for (const FileRows::Row &one : id.value()) {
                    if (onDisk)
                        takeSameRow(rows->byId[id.key()], one);
                    recordedRows.insert(request.key, one);
                }
            }
        }
    }
    for (const FileOrderJournal::File &file : files) {
        const QFileInfo info(archiveDir + file.name);
        // Claimed, but the crash came before the rename: nothing of it was read, and the scan takes it as new.
        if (!info.exists() && !info.isSymLink() && QFileInfo(requestDir + QLatin1Char('/') + file.name).isFile())
            continue;
        const QString base = info.completeBaseName();
        const int kind = fileKindOf(file.name);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_fileStates.insert(base, 1);
        }
        ++done.files;
        QHash<int, int> byLine;
        for (int at : file.requests)
            byLine.insert(requests.at(at).line, at);
        // Each row on disk answers one line: taken away as a line claims it.
        FileRows fileRows = remaining.value(base);
        QFile input;
        if (!openRegular(input, info.filePath())) {
            if (!file.read && fileRows.byText.isEmpty() && writeUnreadable(base, kind)) {
                ++done.rows;
                if (m_journal)
                    m_journal->fileRead(side(), file.name);
            }
            continue;
        }
        // Read as far as the intake read it: what its writer added later is the growth watch's, line by line. A
        // journal that does not say (older, or a crash inside the reading) has it read whole, as it is now.
        const qint64 readTo = file.readBytes >= 0 ? file.readBytes : input.size();
        const bool lineFile = m_cancelSide || kind != FileKindAlgoCreate;
        // An algo line without a number of its own draws one at each reading: its refusal's row is found by the
        // rest of its text. Whether it did: a second validation draws another.
        const auto numberDrawn = [&](const LineOutcome &outcome) {
            if (m_cancelSide || (kind != FileKindAlgoCreate && kind != FileKindAlgoCmd))
                return false;
            LineOutcome again;
            if (kind == FileKindAlgoCreate) {
                QFile whole;
                if (!openRegular(whole, info.filePath()))
                    return false;
                checkAlgoCreateFile(whole.readAll(), info, again.orderRow, again.record, kind);
            } else {
                validateLine(outcome.text, outcome.index, info, kind, again, nullptr);
            }
            return again.orderRow.clientOrderId != outcome.orderRow.clientOrderId;
        };
        // First the refused lines claim their own rows, found by their text (which the same validation gives
        // again), so that a reply's row of the same client order number is left to the line it answers.
        QSet<int> refusedOnDisk;
        QHash<int, QString> accountOf; // of each journalled line of a repeated number
        QHash<int, LineNames> namesOf; // the same
        validateLines(input, info, kind, readTo, [&](const LineOutcome &outcome) {
            const auto journalled = byLine.constFind(outcome.index);
            if (journalled != byLine.constEnd()) {
                const FileOrderJournal::Request &entry = requests.at(*journalled);
                if (journalledTimes.value(entry.clientOrderNo) > 1) {
                    FileRequestRecord record = outcome.record;
                    record.kind = kind;
                    accountOf.insert(outcome.index, queueKey(record));
                    namesOf.insert(outcome.index, lineNamesOf(record, entry.key));
                }
                return;
            }
            if (outcome.accepted)
                return;
            const QByteArray text = rowTextOf(outcome);
            int *left = nullptr;
            const auto found = fileRows.byText.find(text);
            if (found != fileRows.byText.end() && *found > 0) {
                left = &*found;
                // Nor is it another line's by the rest of its text.
                if (!fileRows.byTextWithoutId.isEmpty()) {
                    const auto masked = fileRows.byTextWithoutId.find(FileRows::withoutId(text, kAlgoIdColumn));
                    if (masked != fileRows.byTextWithoutId.end() && *masked > 0)
                        --*masked;
                }
            } else if (numberDrawn(outcome)) {
                const auto masked = fileRows.byTextWithoutId.find(FileRows::withoutId(text, kAlgoIdColumn));
                if (masked != fileRows.byTextWithoutId.end() && *masked > 0)
                    left = &*masked;
            }
            if (!left)
                return;
            --*left;
            int unusedCode = 0;
            const QString orderId
                = m_cancelSide ? QString::number(outcome.cancelRow.orderId) : outcome.orderRow.orderId;
            if (!fileRows.takeRow(idOf(outcome), &unusedCode, &orderId))
                fileRows.takeRow(idOf(outcome), &unusedCode);
            refusedOnDisk.insert(outcome.index);
        });
        input.seek(0);
        // Then each taken line of a repeated number finds its own order at the gateway, and takes the row that
        // names it, before another line of the number could take that row in line order.
        QHash<int, QVector<GatewayHolding>> heldFor; // by line: the gateway's orders under its number
        QHash<int, GatewayHolding> ownOrder; // by line
        QHash<int, int> ownRow; // by line: the error code of its own order's row on disk
        QHash<QString, QVector<GatewayHolding>> looked; // by account and number: lines of one number ask once
        // (A cancel is judged by the order it names, not by its own number.)
        for (int at : file.requests) {
            const FileOrderJournal::Request &entry = requests.at(at);
            if (m_cancelSide || !lookup || !entry.taken || journalledTimes.value(entry.clientOrderNo) < 2
                || recordedRows.contains(entry.key))
                continue;
            const QString account = accountOf.value(entry.line);
            const QString asked = account + QLatin1Char('\n') + entry.clientOrderNo;
            auto cached = looked.constFind(asked);
            if (cached == looked.constEnd())
                cached = looked.insert(asked, lookup(m_cancelSide, kind, account, entry.clientOrderNo));
            const QVector<GatewayHolding> &held = *cached;
            heldFor.insert(entry.line, held);
            bool uncertain = false;
            const GatewayHolding *holding = ownOrderOf(held, namesOf.value(entry.line), true, &uncertain);
            if (!holding)
                continue;
            ownOrder.insert(entry.line, *holding);
            int code = 0;
            if (!holding->entrustNo.isEmpty() && holding->entrustNo != kNoOrder
                && fileRows.takeRow(entry.clientOrderNo, &code, &holding->entrustNo))
                ownRow.insert(entry.line, code);
        }
        std::vector<FileRequestRecord> counted;
        struct Answer
        {
            int errorCode;
            QString fundAccount;
            QString key;
            bool onDisk = false;
        };
        QVector<Answer> answered;
        // What the read mark stands for (the rows of rejected and unjournalled lines) must be on disk before it is
        // set. A row that cannot go in now (its file busy, or a kill's torn row not yet cut) is kept back and goes
        // in later, in its order: the rows after it are written all the same, and the next start finds them there
        // or among the kept ones.
        bool written = true;
        int linesRead = 0;
        const bool readThrough = validateLines(input, info, kind, readTo, [&](const LineOutcome &outcome) {
            linesRead = outcome.index + 1;
            const auto journalled = byLine.constFind(outcome.index);
            const bool request = outcome.request || journalled != byLine.constEnd();
            if (!outcome.accepted && journalled == byLine.constEnd()) {
                // Rejected then as now: its row was written before the file's read mark, or is written now.
                if (!file.read && !refusedOnDisk.contains(outcome.index)) {
                    written = (m_cancelSide ? m_targets.cancelResults->Write(outcome.cancelRow)
                                            : m_targets.results->Write(outcome.orderRow))
                        && written;
                    ++done.rows;
                }
                if (request)
                    counted.push_back(outcome.record);
                return;
            }
            if (!request)
                return;
            FileRequestRecord record = outcome.record;
            record.kind = kind;
            if (journalled == byLine.constEnd()) {
                // A file read through journalled every line it accepted: this one was rejected then, and has its
                // row.
                if (file.read) {
                    OrderResultRecord unused;
                    rejectWith(unused, record, QStringLiteral("读取时已拒绝"));
                    counted.push_back(record);
                    return;
                }
                counted.push_back(record);
                const QString key = FileOrderJournal::keyOf(record, side());
                // Accepted but not journalled: the crash came before this part of the file could be queued. An
                // earlier start may have written its row already.
                int code = 0;
                if (fileRows.takeRow(FileOrderJournal::clientOrderNoOf(record, side()), &code)) {
                    ++done.answered;
                    answered.append({ code, queueKey(record), key, true });
                    return;
                }
                // Its number was drawn afresh by this reading: no record of the journal can name it.
                written = writeNotSent(record, info, kind, kNotSent, false) && written;
                ++done.rows;
                ++done.notSent;
                answered.append({ -1, queueKey(record), key });
                return;
            }
            const FileOrderJournal::Request &entry = requests.at(*journalled);
            restoreIds(record, m_cancelSide, entry);
            counted.push_back(record);
            const QString account = queueKey(record);
            const bool repeated = journalledTimes.value(entry.clientOrderNo) > 1;
            const auto own = ownOrder.constFind(outcome.index);
            // The desk counts the line by what its row says. A line whose own order is known takes no row that
            // names another order.
            int code = 0;
            bool onDisk = false;
            const auto recorded = recordedRows.constFind(entry.key);
            if (recorded != recordedRows.constEnd()) {
                code = recorded->errorCode;
                onDisk = true;
            } else if (ownRow.contains(outcome.index)) {
                code = ownRow.value(outcome.index);
                onDisk = true;
            } else if (own != ownOrder.constEnd()) {
                const QString noNumber;
                onDisk = fileRows.takeRow(entry.clientOrderNo, &code, &kNoOrder)
                    || fileRows.takeRow(entry.clientOrderNo, &code, &noNumber);
            } else {
                onDisk = fileRows.takeRow(entry.clientOrderNo, &code);
            }
            if (onDisk) {
                ++done.answered;
                answered.append({ code, account, entry.key, true });
                return;
            }
            code = -1;
            if (!entry.taken) {
                writeNotSent(record, info, kind, kNotSent);
                ++done.notSent;
            } else if (m_cancelSide) {
                // Sent or only taken, the cancel's outcome is the state of the order it names.
                const TSSingleCancellationField &cancel = record.payload.cancel;
                GatewayHolding order;
                if (lookup) {
                    const QString fundAccount
                        = recordText(cancel.requestParams.fundAccount, sizeof cancel.requestParams.fundAccount);
                    const QString orderNo = recordText(cancel.origEntrustNo, sizeof cancel.origEntrustNo);
                    for (const GatewayHolding &held : lookup(m_cancelSide, kind, fundAccount, orderNo)) {
                        if (held.found) {
                            order = held;
                            break;
                        }
                    }
                }
                const QPair<int, QString> outcome = cancelOutcome(order);
                code = outcome.first;
                if (order.found) {
                    // The cancel's own number at the gateway is not known: the row names none.
                    order.entrustNo.clear();
                    ++done.fromGateway;
                } else {
                    ++done.unknown;
                }
                writeRow(record, base, kind, code, outcome.second, order.found ? &order : nullptr);
            } else if (kind == FileKindAlgoCmd) {
                code = writeCommandOutcome(record, base,
                    stateBeforeCommand(requests, *journalled, day.answeredAt.value(side())), lookup, done);
            } else {
                GatewayHolding holding;
                // Whether the gateway's orders under the number leave it uncertain which is this line's, and whether
                // two of them carry the line's sequence number.
                bool uncertain = false;
                bool twice = false;
                if (own != ownOrder.constEnd()) {
                    holding = *own;
                } else if (repeated) {
                    ownOrderOf(heldFor.value(outcome.index), lineNamesOf(record, entry.key), true, &uncertain, &twice);
                    uncertain = uncertain || !lookup;
                } else if (lookup) {
                    const QVector<GatewayHolding> held = lookup(m_cancelSide, kind, account, entry.clientOrderNo);
                    if (const GatewayHolding *found
                        = ownOrderOf(held, lineNamesOf(record, entry.key), false, &uncertain))
                        holding = *found;
                }
                if (holding.found) {
                    writeRow(record, base, kind, holding.errorCode, holding.errorInfo, &holding);
                    code = holding.errorCode;
                    ++done.fromGateway;
                } else {
                    const QString &why = !uncertain ? kUnknown : repeated && !twice ? kUnmatched : kUnproven;
                    writeRow(record, base, kind, -1, why, nullptr);
                    ++done.unknown;
                    if (uncertain)
                        ++done.unmatched;
                }
            }
            ++done.rows;
            answered.append({ code, account, entry.key });
        });
        if (!file.read && m_journal && written)
            m_journal->fileRead(side(), file.name, readTo);
        const bool countedBefore = m_targets.store->HasFile(base);
        // The reply index: late replies under these ids find their file again. The desk shows the file as it was,
        // with the times the journal kept.
        QList<FileRequestRecord *> statistics;
        for (FileRequestRecord &record : counted)
            statistics << &record;
        if (!statistics.isEmpty() && !m_targets.store->HasFile(base)) {
            // Each answer's row gives the line's detail: one written now as it was written, one on disk found
            // among the file's rows of the line's number with its error code.
            QHash<QString, QString> numberOf;
            for (const FileRequestRecord &record : counted)
                numberOf.insert(
                    FileOrderJournal::keyOf(record, side()), FileOrderJournal::clientOrderNoOf(record, side()));
            QHash<QString, QList<FileRows::Row>> rowsOfNumber = rowsOnDisk.value(base).byId;
            QHash<QString, RecoveredAnswer> answers;
            for (const Answer &answer : answered) {
                RecoveredAnswer recovered { answer.errorCode, answer.onDisk, writtenNow.value(answer.key) };
                const auto recorded = recordedRows.constFind(answer.key);
                if (recorded != recordedRows.constEnd()) {
                    recovered.reply = DetailInfo();
                    recovered.reply.errorCode = recorded->errorCode;
                    if (!m_cancelSide) {
                        recovered.reply.entrustNo = recorded->orderId;
                        recovered.reply.statusText = statusTextOf(*recorded);
                    }
                    recovered.reply.errorText = recorded->errorInfo;
                    takeSameRow(rowsOfNumber[numberOf.value(answer.key)], *recorded);
                } else if (answer.onDisk) {
                    recovered.reply = DetailInfo();
                    recovered.reply.errorCode = answer.errorCode;
                    QList<FileRows::Row> &rows = rowsOfNumber[numberOf.value(answer.key)];
                    for (int i = 0; i < rows.size(); ++i) {
                        if (rows.at(i).errorCode != answer.errorCode)
                            continue;
                        if (!m_cancelSide) {
                            recovered.reply.entrustNo = rows.at(i).orderId;
                            recovered.reply.statusText = statusTextOf(rows.at(i));
                        }
                        recovered.reply.errorText = rows.at(i).errorInfo;
                        rows.removeAt(i);
                        break;
                    }
                }
                answers.insert(answer.key, recovered);
            }
            m_targets.store->RestoreFile(base, m_cancelSide, statistics,
                restoredLines(file, requests, day.answeredAt.value(side()), statistics, side(), answers),
                file.sequence);
        }
        // Watched for growth all day, across starts: lines written after the reading, before the stop or since,
        // each get their row once.
        if (lineFile && readThrough)
            watchAgain(info, kind, readTo, linesRead, rowsOnDisk.value(base), file, !countedBefore);
    }
    return done;
}

} // namespace filebasket
