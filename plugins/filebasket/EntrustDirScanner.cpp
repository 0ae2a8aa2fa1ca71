/*
 * Turns request files dropped into a directory into send requests, result rows and statistics. A
 * scan thread queues today's files once they have stopped changing; worker threads take them in
 * turn, move each into the day's archive and check its content. One object serves either the order
 * or the cancel side, fixed at construction. Settings, queue and file states share one
 * non-recursive mutex, so a method that locks it must not be called with it held. The constructor
 * starts the workers but not the scan thread.
 */
#include "EntrustDirScanner.h"

#include "AlgoFileValidator.h"
#include "CancelFileValidator.h"
#include "CancelResult.h"
#include "EntrustOrderManager.h"
#include "FileOrderVocabulary.h"
#include "FileStatisticStore.h"
#include "OrderFileValidator.h"
#include "OrderResult.h"

#include <VexBusinessData.h>

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QTextStream>

#include <sys/stat.h>

namespace filebasket {

namespace {

constexpr int kAlgoFunction = 260;

// Linux allows tabs and line breaks in file names, but they would garble log lines and result rows
// carrying the name.
bool hasControlCharacter(const QString &name)
{
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}

// A positive number is taken as it is; otherwise the machine decides: 8 processors give 4 workers,
// 12 give 12 / 2 + 2 = 8.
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

// Each true from takeFile needs one fileDone, also when dealFile returns early, or filesInWork
// would never fall back to zero.
void FileDealThread::run()
{
    qDebug() << "open thread start!!!";
    QFileInfo file;
    while (m_scanner->takeFile(&file, this)) {
        m_scanner->dealFile(file);
        m_scanner->fileDone();
    }
}

// Gaps in the targets are filled before the pool starts, because a worker may use them at once.
// Targets passed in are not owned and must outlive this object.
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
    // A function rather than a stored date, so a process running past midnight moves to the new
    // day with its next pass.
    if (!m_targets.today)
        m_targets.today = [] { return QDate::currentDate(); };
    const int count = workerCount(m_targets.workers);
    for (int i = 0; i < count; ++i) {
        m_workers.push_back(std::make_unique<FileDealThread>(this));
        m_workers.back()->start(QThread::InheritPriority);
    }
}

// Stops along the data flow: first the scan thread, so nothing more is queued, then the workers,
// which still empty the queue before they leave.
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
}

void EntrustDirScanner::setRequestDir(const QString &dir)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_requestDir = dir;
}

// Clamps to 10 up to 300000 ms, so 0 becomes 10. A rest already begun keeps its old length.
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
    }
    m_wake.notify_all();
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
}

// The flag comes before the wait, since run() has no other way out.
void EntrustDirScanner::stopScanning()
{
    setStopped(true);
    wait();
}

// takeFile moves a file from queue to in-work count under one lock, so none is missed between the
// two.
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

// A badly named file is met again on each pass; the set limits it to one log line. Locks the mutex
// itself, so the caller must not hold it.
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
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopped || !m_paused; });
            if (m_stopped)
                return;
        }
        const qint64 started = QDateTime::currentMSecsSinceEpoch();
        scanOnce();
        std::unique_lock<std::mutex> lock(m_mutex);
        // Pausing itself sends the loop back to the first wait, so another pass needs a new
        // setPaused(false).
        if (m_mode == 2) {
            m_paused = true;
            continue;
        }
        // The interval runs from start to start: with 1000 ms, a pass of 300 ms is followed by a
        // rest of 700, one of 1200 by no rest. Only a stop cuts the rest short.
        const qint64 left = m_interval - (QDateTime::currentMSecsSinceEpoch() - started);
        if (left > 0)
            m_wake.wait_for(lock, std::chrono::milliseconds(left), [this] { return m_stopped; });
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
    QDir dir(dirPath);
    // Regular files only: a link in the request directory could make the terminal read and archive anything.
    const QFileInfoList listed
        = dir.entryInfoList(patterns, QDir::Files | QDir::NoSymLinks | QDir::Readable | QDir::Hidden, QDir::Name);
    const QString today = m_targets.today().toString(QStringLiteral("yyyyMMdd"));
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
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
        // Exactly two underscores are allowed, and the last part is 8 characters of date plus 9 of
        // time, as in order_x_yyyyMMdd093000123.
        const QStringList parts = base.split(QLatin1Char('_'));
        if (parts.size() != 3 || parts.at(2).size() != 17) {
            logOnce(base, base + QStringLiteral("文件名字不正确！"));
            continue;
        }
        if (parts.at(2).left(8) != today)
            continue;
        const QString timeKey = parts.at(2).mid(8);
        std::lock_guard<std::mutex> lock(m_mutex);
        // The state outlives the handling, so a name once taken is ignored from then on; only a
        // failed rename clears it.
        if (m_fileStates.contains(base))
            continue;
        // A file still being written waits: it is taken once a scan finds it as the previous one did, or when it
        // has not changed for two seconds.
        const QPair<qint64, qint64> seen(file.size(), file.lastModified().toMSecsSinceEpoch());
        // The default pair of -1 matches no real file, so a first sighting passes only by age. A
        // file changed 500 ms ago is noted, then taken if the next pass finds the same size and
        // time.
        const bool settled
            = m_lastSeen.value(base, qMakePair(qint64(-1), qint64(-1))) == seen || now - seen.second >= 2000;
        if (!settled) {
            m_lastSeen.insert(base, seen);
            continue;
        }
        m_lastSeen.remove(base);
        m_fileStates.insert(base, 1);
        qDebug().noquote() << "添加到处理队列：" << base;
        // Orders by the time part as text, 093000000 before 101500000. Among equal keys the one
        // listed later lands in front, as the search stops at the first key not smaller.
        int at = 0;
        while (at < batch.size() && batch.at(at).first < timeKey)
            ++at;
        batch.insert(at, qMakePair(timeKey, file));
    }
    if (batch.isEmpty())
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto &entry : batch)
            m_queue.append(entry.second);
    }
    m_queueWake.notify_all();
}

// Blocks until there is a file or the pool stops. The queue, not the stop flag, decides the
// result, so queued files are still handed out during shutdown.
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
    std::lock_guard<std::mutex> lock(m_mutex);
    --m_inWork;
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

// An early return leaves the file state set, so the file is not offered again; after a failed
// rename it is cleared for a retry.
void EntrustDirScanner::dealFile(const QFileInfo &file)
{
    qDebug().noquote() << "OpenThread::dealFile filename: " << file.fileName();
    const QString base = file.completeBaseName();
    const QString sourceRoot = file.absolutePath() + QStringLiteral("/sourcefiles");
    const QString archiveDir = sourceRoot + QLatin1Char('/') + m_targets.today().toString(FMT_DATE);
    // Two workers can both find the directory missing; the one whose mkdir fails looks again and
    // stays quiet if the other has made it.
    if (!QFileInfo::exists(sourceRoot)) {
        // Owner-only: archived requests are the trader's orders.
        if (::mkdir(QFile::encodeName(sourceRoot).constData(), S_IRWXU) != 0 && !QFileInfo::exists(sourceRoot))
            qWarning().noquote() << QFileInfo(sourceRoot).absoluteFilePath() << "创建失败";
    }
    if (!QDir().mkpath(archiveDir))
        qWarning().noquote() << QFileInfo(archiveDir).absoluteFilePath() << "创建失败";
    const QString archived = archiveDir + QLatin1Char('/') + file.fileName();
    // exists() follows links and is false for a dangling one, so the link test is needed to see
    // that the name is occupied.
    if (QFileInfo::exists(archived) || QFileInfo(archived).isSymLink()) {
        logOnce(QStringLiteral("archived:") + base, file.fileName() + QStringLiteral(" sourccefiles is exist"));
        return;
    }
    if (m_targets.store->HasFile(base)) {
        logOnce(QStringLiteral("known:") + base, file.fileName() + QStringLiteral(" FileStatistics is exist"));
        return;
    }
    // Claim first: the file is renamed into the archive before it is read, so lines appended later can never be
    // archived unread, and a second worker or scan cannot take it again.
    if (!QFile::rename(file.absoluteFilePath(), archived)) {
        qWarning().noquote() << file.fileName() << "拷贝失败";
        std::lock_guard<std::mutex> lock(m_mutex);
        m_fileStates.remove(base);
        return;
    }
    const int kind = fileKindOf(file.fileName());
    QFile input(archived);
    if (!input.open(QIODevice::ReadOnly)) {
        // Claimed, so never taken again: one row says that it could not be read.
        writeUnreadable(base, kind);
        qWarning().noquote() << "读取文件内容失败,文件无法正常打开," << base;
        return;
    }
    if (m_cancelSide)
        readCancelFile(input, QFileInfo(archived), kind);
    else
        readOrderFile(input, QFileInfo(archived), kind);
    qDebug().noquote() << "OpenThread::dealFile filename: " << file.fileName() << " end.";
}

void EntrustDirScanner::writeUnreadable(const QString &base, int kind)
{
    const QString message = QStringLiteral("文件无法正常打开");
    if (m_cancelSide) {
        CancelResultRecord result;
        result.fileName = base;
        result.type = kind == CancelFileKindMarginCancel ? ResultTypeMarginOrder : ResultTypeOrder;
        result.errorInfo = message;
        m_targets.cancelResults->Write(result);
        return;
    }
    OrderResultRecord result;
    result.fileName = base;
    result.type = kind == FileKindMarginOrder ? ResultTypeMarginOrder
        : kind == FileKindAlgoCreate          ? ResultTypeAlgoCreate
        : kind == FileKindAlgoCmd             ? ResultTypeAlgoCmd
                                              : ResultTypeOrder;
    result.errorInfo = message;
    m_targets.results->Write(result);
}

// Except in algo create files, the first line carries no request: accepted it is skipped, rejected
// it ends the file with one result row and nothing registered or sent. Later lines are counted
// even when rejected: two accepted and one rejected give three records for the store, two for the
// sender and one result row.
void EntrustDirScanner::readOrderFile(QFile &input, const QFileInfo &archivedInfo, int kind)
{
    const QString base = archivedInfo.completeBaseName();
    QVector<FileRequestRecord> toSend;
    std::vector<FileRequestRecord> counted;
    // About 60 bytes a line: room for every line of the file at once.
    const int expected = int(qMin<qint64>(input.size() / 40 + 1, 1000000));
    toSend.reserve(expected);
    counted.reserve(std::size_t(expected));
    auto keep = [&](const FileRequestRecord &record) { counted.push_back(record); };
    // An algo create file is a single request, checked as a whole. When refused it gets a result
    // row but is not registered.
    if (kind == FileKindAlgoCreate) {
        const QByteArray bytes = input.readAll();
        FileRequestRecord record {};
        OrderResultRecord result;
        if (checkAlgoCreateFile(bytes, archivedInfo, result, record, kind)) {
            toSend << record;
            keep(record);
        } else {
            m_targets.results->Write(result);
            qInfo().noquote() << archivedInfo.fileName() << ": " << result.errorInfo;
        }
    } else {
        QTextStream stream(&input);
        stream.setCodec("UTF-8");
        int index = 0;
        while (!stream.atEnd()) {
            const QString line = stream.readLine();
            FileRequestRecord record {};
            OrderResultRecord result;
            bool accepted = false;
            if (kind == FileKindOrder)
                accepted = checkOrderLine(line, index, archivedInfo, result, record, kind);
            else if (kind == FileKindMarginOrder)
                accepted = checkMarginOrderLine(line, index, archivedInfo, result, record, kind);
            else
                accepted = checkAlgoCmdLine(line, index, archivedInfo, result, record, kind);
            if (accepted) {
                if (index > 0) {
                    toSend << record;
                    keep(record);
                }
            } else {
                m_targets.results->Write(result);
                qInfo().noquote() << archivedInfo.fileName() << " line: " << index << " [" << line
                                  << "]:" << result.errorInfo;
                if (index == 0)
                    break;
                keep(record);
            }
            ++index;
        }
    }
    // Pointers are taken only now that counted has stopped growing; a later push_back could move
    // the records and leave them dangling.
    QList<FileRequestRecord *> statistics;
    for (FileRequestRecord &record : counted)
        statistics << &record;
    if (!statistics.isEmpty())
        m_targets.store->AddOrderFile(base, statistics);
    // Sent last, so the file's lines are with the store before the sender gets hold of any of
    // them.
    if (!toSend.isEmpty())
        m_targets.sender->enqueue(toSend);
}

// Treats first, accepted and rejected lines as readOrderFile does, but has no whole-file format,
// and its rejections go to the cancel result writer.
void EntrustDirScanner::readCancelFile(QFile &input, const QFileInfo &archivedInfo, int kind)
{
    const QString base = archivedInfo.completeBaseName();
    QVector<FileRequestRecord> toSend;
    std::vector<FileRequestRecord> counted;
    QTextStream stream(&input);
    stream.setCodec("UTF-8");
    int index = 0;
    while (!stream.atEnd()) {
        const QString line = stream.readLine();
        FileRequestRecord record {};
        CancelResultRecord result;
        const bool accepted = kind == CancelFileKindMarginCancel
            ? checkMarginCancelLine(line, index, archivedInfo, result, record, kind)
            : checkCancelLine(line, index, archivedInfo, result, record, kind);
        if (accepted) {
            if (index > 0) {
                toSend << record;
                counted.push_back(record);
            }
        } else {
            m_targets.cancelResults->Write(result);
            qInfo().noquote() << archivedInfo.fileName() << ": " << result.errorInfo;
            if (index == 0)
                break;
            counted.push_back(record);
        }
        ++index;
    }
    QList<FileRequestRecord *> statistics;
    for (FileRequestRecord &record : counted)
        statistics << &record;
    if (!statistics.isEmpty())
        m_targets.store->AddCancelFile(base, statistics);
    if (!toSend.isEmpty())
        m_targets.sender->enqueue(toSend);
}

} // namespace filebasket
