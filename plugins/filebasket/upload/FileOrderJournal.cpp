/*
 * Keeps a day's requests in an append-only text file of tab-separated records, one per line, and
 * rebuilds their state from it. The writing methods format whole lines and pass them to append(),
 * which opens the day's file through openFor() and writes under m_mutex; answer records go to a
 * second file beside it. read() replays both files, the journal first, into a Day. Replay depends
 * on order: a file's C record has to precede its A records, and a request's A record its T and S
 * records, or the later ones are passed over. The recorders handed out reach the journal through a
 * shared Link, which the destructor clears.
 */
#include "FileOrderJournal.h"

#include "FileOrderVocabulary.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace filebasket {

namespace {

// pathFor() and openFor() both build on this name, and read() looks for the answers file in the
// directory of the path it is given, so the two files have to stay side by side.
const QString kJournalName = QStringLiteral("filejournal.log");
// The answers' times, beside the journal: never synced, and kept out of the journal's own syncs, which wait in front
// of the sends.
const QString kAnswersName = QStringLiteral("fileanswers.log");

// The last field of a W record of this format: its row is on disk. Older builds wrote none (their W records meant
// "answered", the row perhaps held in memory only) and read the first six fields alone, so they pass over it.
const QByteArray kRowOnDisk = QByteArrayLiteral("2");

// A record torn by a crash or a full disk (a last line without its line feed) is ended with this byte and a line
// feed before the next record is appended, so that the new record starts a line of its own; the reader passes the
// ended one over. No record holds a raw control byte: fields are percent-encoded.
constexpr char kTornEnd = '\x18';

// Makes a text fit for one field of a line: "a\tb" becomes "a%09b", so it can neither split a
// field nor end a record. A percent sign also forces the encoding, because the reader decodes each
// text field: "x%41" left as it is would come back as "xA".
QByteArray field(const QString &text)
{
    QByteArray bytes = text.toUtf8();
    for (const char c : qAsConst(bytes)) {
        if (c == '%' || c == '\t' || c == '\n' || c == '\r' || uchar(c) < 0x20 || uchar(c) >= 0x7f)
            return bytes.toPercentEncoding();
    }
    return bytes; // ids and plain names, as they are
}

// The width bounds the scan, so a field filled to its last byte without a terminating zero is
// still read correctly.
QString textOf(const char *text, std::size_t width)
{
    return QString::fromUtf8(text, int(strnlen(text, width)));
}

// field() of a record's text, straight from its bytes when they are plain printable ASCII (ids always are): a
// batch writes one per request, on the road of every send.
template <std::size_t N> void appendField(QByteArray &out, const char (&text)[N])
{
    const std::size_t length = strnlen(text, N);
    for (std::size_t i = 0; i < length; ++i) {
        const uchar c = uchar(text[i]);
        if (c < 0x20 || c >= 0x7f || c == '%') {
            // Nothing has been appended yet at this point, so the whole text goes through field()
            // and no half-copied prefix is left in front of it.
            out += field(QString::fromUtf8(text, int(length)));
            return;
        }
    }
    out.append(text, int(length));
}

// Has to yield the same key as keyOf(), since A, T and S records of a request are matched by this
// text alone. Algo requests go through keyOf() because their key is built from a number; the
// others are copied straight from the record.
void appendKey(QByteArray &out, const FileRequestRecord &record, FileOrderJournal::Side side)
{
    if (side == FileOrderJournal::CancelSide)
        appendField(out, record.payload.cancel.requestParams.clientSeqId);
    else if (record.kind == FileKindAlgoCreate || record.kind == FileKindAlgoCmd)
        out += field(FileOrderJournal::keyOf(record, side));
    else
        appendField(out, record.payload.entrust.requestParams.clientSeqId);
}

// The counterpart of clientOrderNoOf(), with the same split: a number formatted for algo requests,
// the record's own characters for the rest.
void appendClientOrderNo(QByteArray &out, const FileRequestRecord &record, FileOrderJournal::Side side)
{
    if (side == FileOrderJournal::CancelSide)
        appendField(out, record.payload.cancel.kalOrderNo);
    else if (record.kind == FileKindAlgoCreate || record.kind == FileKindAlgoCmd)
        out += field(FileOrderJournal::clientOrderNoOf(record, side));
    else
        appendField(out, record.payload.entrust.kalOrderNo);
}

} // namespace

// An empty function falls back on the system's local date or clock, so m_today and m_clock can be
// called without a check.
FileOrderJournal::FileOrderJournal(Today today, Clock clock)
    : m_today(today ? std::move(today) : Today([] { return QDate::currentDate(); }))
    , m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentMSecsSinceEpoch(); }))
{
}

FileOrderJournal::~FileOrderJournal()
{
    // Recorders may outlive the journal. Taking the link's mutex waits for one that is in the
    // middle of a write; once the pointer is null, later calls return without touching the
    // journal. This has to come before the descriptors are closed.
    if (m_link) {
        std::lock_guard<std::mutex> lock(m_link->mutex);
        m_link->journal = nullptr;
    }
    for (Sink *sink : { &m_records, &m_answers }) {
        if (sink->fd >= 0)
            ::close(sink->fd);
    }
}

void FileOrderJournal::setRequestDir(const QString &dir)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (dir == m_requestDir)
        return;
    m_requestDir = dir;
    // Closing both sinks makes the next append open its file under the new directory. A sync still
    // running on a duplicated descriptor is not disturbed by this.
    for (Sink *sink : { &m_records, &m_answers }) {
        if (sink->fd >= 0)
            ::close(sink->fd);
        sink->fd = -1;
        sink->day = QDate();
    }
}

// Names the journal of a day without creating anything. The layout has to match the one openFor()
// builds, or a reader would look in the wrong place.
QString FileOrderJournal::pathFor(const QDate &day) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requestDir + QStringLiteral("/sourcefiles/") + day.toString(FMT_DATE) + QLatin1Char('/') + kJournalName;
}

// Neither this nor point() takes the lock, so the hook has to be in place before other threads
// record.
void FileOrderJournal::setPointHook(PointHook hook)
{
    m_hook = std::move(hook);
}

void FileOrderJournal::point(const char *name) const
{
    if (m_hook)
        m_hook(name);
}

// The key that ties a request's records together. For algo requests the prefix keeps two number
// ranges apart: sequence number 42 gives "a42", while a record without one and with task client
// number 42 gives "t42".
QString FileOrderJournal::keyOf(const FileRequestRecord &record, Side side)
{
    if (side == CancelSide) {
        const auto &params = record.payload.cancel.requestParams;
        return textOf(params.clientSeqId, sizeof params.clientSeqId);
    }
    if (record.kind == FileKindAlgoCreate || record.kind == FileKindAlgoCmd) {
        // Each line by its own sequence number: a task client number may repeat another request's (a command names
        // its task's). Journals of before keyed them by the number, and their lines come back without one.
        const FileAlgoRequest &algo = record.payload.algo;
        return algo.clientSeqNo != 0 ? QStringLiteral("a") + QString::number(algo.clientSeqNo)
                                     : QStringLiteral("t") + QString::number(algo.taskClientNo);
    }
    const auto &params = record.payload.entrust.requestParams;
    return textOf(params.clientSeqId, sizeof params.clientSeqId);
}

QString FileOrderJournal::clientOrderNoOf(const FileRequestRecord &record, Side side)
{
    if (side == CancelSide)
        return textOf(record.payload.cancel.kalOrderNo, sizeof record.payload.cancel.kalOrderNo);
    if (record.kind == FileKindAlgoCreate || record.kind == FileKindAlgoCmd)
        return QString::number(record.payload.algo.taskClientNo);
    return textOf(record.payload.entrust.kalOrderNo, sizeof record.payload.entrust.kalOrderNo);
}

// Makes the sink ready for the given day; append() calls it with m_mutex held. An open file of the
// same day is reused, another day's is closed first. On failure fd stays -1, so the next record
// tries again.
bool FileOrderJournal::openFor(Sink &sink, const QDate &day)
{
    if (sink.fd >= 0 && day == sink.day)
        return true;
    if (sink.fd >= 0)
        ::close(sink.fd);
    sink.fd = -1;
    if (m_requestDir.isEmpty())
        return false;
    const QString root = m_requestDir + QStringLiteral("/sourcefiles");
    // Owner-only, as the archive it sits in.
    if (::mkdir(QFile::encodeName(root).constData(), S_IRWXU) != 0 && errno != EEXIST)
        qWarning().noquote() << root << "创建失败";
    const QString dir = root + QLatin1Char('/') + day.toString(FMT_DATE);
    // The result is not looked at here: if the directory is missing, the open below fails and
    // reports it.
    QDir().mkpath(dir);
    const QByteArray path
        = QFile::encodeName(dir + QLatin1Char('/') + (&sink == &m_answers ? kAnswersName : kJournalName));
    // O_APPEND puts each write at the current end of the file. Read access is needed because
    // endTornTail() looks at the last byte. O_NOFOLLOW refuses a symbolic link as the file itself,
    // as read() does.
    sink.fd = ::open(path.constData(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
    if (sink.fd < 0) {
        qCritical().noquote() << "文件委托日志打开失败：" << QString::fromLocal8Bit(path) << std::strerror(errno);
        return false;
    }
    // Comes before the sink counts as open, so that no record can be joined to an unfinished line.
    if (!endTornTail(sink.fd)) {
        qCritical().noquote() << "文件委托日志末尾不完整的记录无法结束：" << QString::fromLocal8Bit(path)
                              << std::strerror(errno);
        ::close(sink.fd);
        sink.fd = -1;
        return false;
    }
    sink.day = day;
    return true;
}

// Looks at the last byte and closes an unfinished line. A file ending in "S\tx" gets the end byte
// and a line feed, and read() then skips that line.
bool FileOrderJournal::endTornTail(int fd)
{
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0)
        return false;
    // Starting from a line feed makes an empty file count as properly ended.
    char last = '\n';
    if (info.st_size > 0 && ::pread(fd, &last, 1, info.st_size - 1) != 1)
        return false;
    if (last == '\n')
        return true;
    const char end[2] = { kTornEnd, '\n' };
    for (;;) {
        const ssize_t n = ::write(fd, end, sizeof end);
        // Both bytes have to go out together to count as done. If just the end byte was written,
        // the next opening finds no line feed and adds the pair again; the line still ends with
        // the end byte and is skipped.
        if (n == ssize_t(sizeof end))
            return true;
        if (n >= 0 || errno != EINTR)
            return false;
    }
}

// Returns true once all bytes are written and, if asked for, synced. False does not mean that
// nothing was written: after a failed sync, or a write that broke off midway, whole records may
// already stand in the file and be read back.
bool FileOrderJournal::append(const QByteArray &bytes, bool sync, bool answers)
{
    // Asked before the lock is taken, so the supplied function does not run under m_mutex.
    const QDate day = m_today();
    int syncFd = -1;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Sink &sink = answers ? m_answers : m_records;
        if (!openFor(sink, day))
            return false;
        const int fd = sink.fd;
        const char *at = bytes.constData();
        qint64 left = bytes.size();
        // A write may take fewer bytes than offered, so the loop goes on from where it stopped.
        // The lock is held throughout, which keeps another thread's records from landing inside
        // this block.
        while (left > 0) {
            const ssize_t n = ::write(fd, at, std::size_t(left));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                qCritical().noquote() << "文件委托日志写入失败：" << std::strerror(errno);
                // Opened again at the next record, which ends what this write may have left torn.
                ::close(sink.fd);
                sink.fd = -1;
                sink.day = QDate();
                return false;
            }
            at += n;
            left -= n;
        }
        if (!sync)
            return true;
        // The sync waits for the disk: it runs outside the lock, on a descriptor of its own, so that the sends'
        // marks and the other side's records are not held up behind it.
        syncFd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        // Without a spare descriptor the sync is done here, under the lock, because the shared one
        // could be closed by another thread once the lock is released.
        if (syncFd < 0 && ::fdatasync(fd) != 0) {
            qCritical().noquote() << "文件委托日志同步失败：" << std::strerror(errno);
            return false;
        }
    }
    // No duplicate at this point means the sync under the lock has already succeeded.
    if (syncFd < 0)
        return true;
    // The duplicate refers to the same open file, so the sync reaches the right file even if the
    // sink has meanwhile moved on to another day or directory.
    const bool synced = ::fdatasync(syncFd) == 0;
    if (!synced)
        qCritical().noquote() << "文件委托日志同步失败：" << std::strerror(errno);
    ::close(syncFd);
    return synced;
}

// Has to come before the file's other records, which read() drops for a name it has not seen
// claimed. It is not synced itself; a later synced append to the same file carries it to disk as
// well.
bool FileOrderJournal::claimed(Side side, const QString &fileName)
{
    const bool ok = append(
        QByteArray("C\t") + char(side) + '\t' + field(fileName) + '\t' + QByteArray::number(m_clock()) + '\n', false);
    // The hook is called whether or not the append succeeded; the result goes to the caller alone.
    point("claimed");
    return ok;
}

// Records a part's requests in one block with one sync, so the cost of waiting for the disk is
// shared by the whole part. True means they are on disk.
bool FileOrderJournal::accepted(
    Side side, const QString &fileName, const QVector<Accepted> &requests, qint64 registeredAt)
{
    if (requests.isEmpty())
        return true;
    const QByteArray name = field(fileName);
    const QByteArray prefix = QByteArray("A\t") + char(side) + '\t' + name + '\t';
    QByteArray bytes;
    // An estimate that saves reallocations; longer keys or numbers just make the array grow.
    bytes.reserve(requests.size() * (prefix.size() + 48) + name.size() + 24);
    // One time for the whole part, ahead of its requests: what a line costs the journal stays as it was.
    if (registeredAt != kUnknownTime)
        bytes += QByteArray("P\t") + char(side) + '\t' + name + '\t' + QByteArray::number(registeredAt) + '\n';
    // Seven fields: type, side, file name, line, key, client order number, kind. read() takes them
    // by position and rejects an A record with fewer. The record pointers have to stay valid
    // during the call.
    for (const Accepted &request : requests) {
        bytes += prefix;
        bytes += QByteArray::number(request.line);
        bytes += '\t';
        appendKey(bytes, *request.record, side);
        bytes += '\t';
        appendClientOrderNo(bytes, *request.record, side);
        bytes += '\t';
        bytes += QByteArray::number(request.record->kind);
        bytes += '\n';
    }
    const bool ok = append(bytes, true);
    point("journalled");
    return ok;
}

// Sets the time for the A records that follow it for this file; earlier requests keep theirs.
bool FileOrderJournal::registered(Side side, const QString &fileName, qint64 registeredAt)
{
    return append(
        QByteArray("P\t") + char(side) + '\t' + field(fileName) + '\t' + QByteArray::number(registeredAt) + '\n',
        false);
}

// Gives all the keys one time. Repeating a key does no harm, as read() keeps the latest time for
// each.
bool FileOrderJournal::answered(Side side, const QVector<QString> &keys, qint64 answeredAt)
{
    if (keys.isEmpty())
        return true;
    const QByteArray prefix = QByteArray("D\t") + char(side) + '\t';
    const QByteArray at = '\t' + QByteArray::number(answeredAt) + '\n';
    QByteArray bytes;
    bytes.reserve(keys.size() * (prefix.size() + at.size() + 12));
    for (const QString &key : keys) {
        bytes += prefix;
        bytes += field(key);
        bytes += at;
    }
    return append(bytes, false, true);
}

// Made on first use and then shared by all recorders. Recorders lock the link's mutex first and
// m_mutex inside append(), so the link's mutex must not be taken while m_mutex is held.
std::shared_ptr<FileOrderJournal::Link> FileOrderJournal::link()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_link) {
        m_link = std::make_shared<Link>();
        m_link->journal = this;
    }
    return m_link;
}

FileOrderJournal::AnswerRecorder FileOrderJournal::answerRecorder()
{
    // The closure holds the Link, not the journal, and keeps its mutex for the whole write, so the
    // journal cannot be destroyed halfway through.
    return [link = link()](bool cancelSide, bool algo, const QVector<QString> &ids, qint64 msecs) {
        std::lock_guard<std::mutex> lock(link->mutex);
        if (!link->journal)
            return;
        // Algo answers go to the order side even when flagged as cancels, since algo commands are
        // journalled there.
        link->journal->answered(cancelSide && !algo ? CancelSide : OrderSide, ids, msecs);
    };
}

bool FileOrderJournal::answerRows(Side side, const QVector<AnswerRow> &rows)
{
    if (rows.isEmpty())
        return true;
    const QByteArray prefix = QByteArray("W\t") + char(side) + '\t';
    QByteArray bytes;
    for (const AnswerRow &row : rows) {
        bytes += prefix;
        bytes += field(row.key);
        bytes += '\t' + QByteArray::number(row.file) + '\t' + QByteArray::number(row.errorCode) + '\t';
        // The listed characters stay readable, while tabs and line feeds are still encoded: "a,b
        // c" is written as it is, a line feed as "%0A". The row is handled as bytes, so its text
        // encoding does not matter.
        bytes += row.row.toPercentEncoding(" ,:;()[]/+=*#@!?&$~'\"");
        bytes += '\t';
        // Without this seventh field read() ignores the record. It vouches for the row, so the
        // call belongs after the row has reached the disk.
        bytes += kRowOnDisk;
        bytes += '\n';
    }
    return append(bytes, false, true);
}

FileOrderJournal::AnswerRowRecorder FileOrderJournal::answerRowRecorder(Side side)
{
    return [link = link(), side](const QVector<AnswerRow> &rows) {
        std::lock_guard<std::mutex> lock(link->mutex);
        if (link->journal)
            link->journal->answerRows(side, rows);
    };
}

// The flag picks the set read() fills: a pair of 12 and true is written as "12\t1" and lands in
// grownRests, with false it lands in grownRows.
bool FileOrderJournal::grownRows(Side side, const QString &fileName, const QVector<QPair<int, bool>> &lines)
{
    if (lines.isEmpty())
        return true;
    const QByteArray prefix = QByteArray("G\t") + char(side) + '\t' + field(fileName) + '\t';
    QByteArray bytes;
    for (const auto &line : lines)
        bytes += prefix + QByteArray::number(line.first) + '\t' + (line.second ? '1' : '0') + '\n';
    return append(bytes, false, true);
}

bool FileOrderJournal::fileRead(Side side, const QString &fileName, qint64 bytes)
{
    QByteArray record = QByteArray("R\t") + char(side) + '\t' + field(fileName);
    // A negative count is left out; the record then marks the file as read and leaves any count
    // from an earlier record standing.
    if (bytes >= 0)
        record += '\t' + QByteArray::number(bytes);
    return append(record + '\n', false);
}

// Unlike fileRead(), moves the byte count without marking the file as read. The last valid count
// wins on replay.
bool FileOrderJournal::readUpTo(Side side, const QString &fileName, qint64 bytes)
{
    return append(
        QByteArray("L\t") + char(side) + '\t' + field(fileName) + '\t' + QByteArray::number(bytes) + '\n', false);
}

void FileOrderJournal::setTaskStateLookup(TaskStateLookup lookup)
{
    m_taskState = std::move(lookup);
}

// Has to return true before the batch's first send: the caller withholds the batch on false. One
// block and one sync serve the whole batch.
bool FileOrderJournal::taking(Side side, const QVector<FileRequestRecord> &batch)
{
    if (batch.isEmpty())
        return true;
    const QByteArray prefix = QByteArray("T\t") + char(side) + '\t';
    QByteArray bytes;
    bytes.reserve(batch.size() * (prefix.size() + 24));
    for (const FileRequestRecord &record : batch) {
        bytes += prefix;
        appendKey(bytes, record, side);
        // An algo command also notes its task's state just before the command goes out, with the
        // time, the account and the task number. That makes seven fields, the number read()
        // requires before it uses them.
        if (side == OrderSide && record.kind == FileKindAlgoCmd) {
            const FileAlgoRequest &algo = record.payload.algo;
            const QString account = textOf(algo.fundAccount, sizeof algo.fundAccount);
            // The lookup runs before append() takes m_mutex. Without a lookup the state is -1, the
            // value read() also uses for one it cannot parse.
            const int state = m_taskState ? m_taskState(account, algo.origTaskNo) : -1;
            bytes += '\t' + QByteArray::number(state) + '\t' + QByteArray::number(m_clock()) + '\t' + field(account)
                + '\t' + QByteArray::number(qlonglong(algo.origTaskNo));
        }
        bytes += '\n';
    }
    const bool ok = append(bytes, true);
    point("batch");
    return ok;
}

// The range has to lie within the batch. For 600 records the sender passes 0 to 255, 256 to 511
// and then the remaining 88. The marks are not synced.
bool FileOrderJournal::sent(Side side, const QVector<FileRequestRecord> &batch, int first, int count)
{
    const QByteArray prefix = QByteArray("S\t") + char(side) + '\t';
    QByteArray bytes;
    bytes.reserve(count * (prefix.size() + 24));
    for (int i = first; i < first + count; ++i) {
        bytes += prefix;
        appendKey(bytes, batch.at(i), side);
        bytes += '\n';
    }
    const bool ok = append(bytes, false);
    point("marked");
    return ok;
}

// Replays a day's two files. A journal that is a symbolic link or cannot be opened gives a Day
// whose exists is not set here; damaged or unknown lines are passed over rather than failing the
// whole read.
FileOrderJournal::Day FileOrderJournal::read(const QString &path)
{
    Day day;
    QFile file(path);
    if (QFileInfo(path).isSymLink() || !file.open(QIODevice::ReadOnly))
        return day;
    day.exists = true;
    QByteArray bytes = file.readAll();
    // Just past the last line feed, so an unfinished last line is cut off and counted as torn.
    // With no line feed at all this is 0, and the whole content is torn.
    int end = bytes.lastIndexOf('\n') + 1;
    day.tornBytes = bytes.size() - end;
    // The answers' records follow the journal's: they name requests the journal holds.
    bytes.truncate(end);
    const QString answersPath = QFileInfo(path).path() + QLatin1Char('/') + kAnswersName;
    QFile answers(answersPath);
    if (!QFileInfo(answersPath).isSymLink() && answers.open(QIODevice::ReadOnly)) {
        const QByteArray more = answers.readAll();
        // The answers' unfinished tail is cut off as well, but is not added to tornBytes.
        const int whole = more.lastIndexOf('\n') + 1;
        bytes += more.left(whole);
        end = bytes.size();
    }
    // One map for each side, order side first. They hold positions rather than pointers, because
    // the vectors move their elements as they grow.
    QHash<QString, int> fileIndex[2];
    QHash<QString, int> requestIndex[2];
    // The registration time of each file's current part.
    QHash<QString, qint64> partAt[2];
    // Runs across both sides, so the sequence numbers give the order of claims over the whole day.
    int claims = 0;
    const auto timeOf = [](const QByteArray &text) {
        bool ok = false;
        const qint64 at = text.toLongLong(&ok);
        return ok && at >= 0 ? at : kUnknownTime;
    };
    // Older journals wrote an algo line's task client number signed.
    const auto unsignedNumber = [](const QString &text) {
        // Reads the negative number as the unsigned one with the same bits: "-1" becomes
        // "18446744073709551615", so old records match keys written unsigned.
        return text.startsWith(QLatin1Char('-')) ? QString::number(quint64(text.toLongLong())) : text;
    };
    const auto keyOfText = [&unsignedNumber](const QByteArray &text) {
        const QString key = QString::fromUtf8(QByteArray::fromPercentEncoding(text));
        return key.startsWith(QLatin1String("t-")) ? QLatin1Char('t') + unsignedNumber(key.mid(1)) : key;
    };
    int from = 0;
    while (from < end) {
        // Always finds a line feed, because end lies directly behind one.
        const int to = bytes.indexOf('\n', from);
        const QByteArray line = bytes.mid(from, to - from);
        from = to + 1;
        if (line.endsWith(kTornEnd)) {
            // The end byte was added later and is not part of what was torn, hence one less.
            day.tornBytes += line.size() - 1;
            continue;
        }
        const QList<QByteArray> parts = line.split('\t');
        if (parts.size() < 3 || parts.at(0).size() != 1 || parts.at(1).size() != 1)
            continue;
        const char type = parts.at(0).at(0);
        const char side = parts.at(1).at(0);
        if (side != OrderSide && side != CancelSide)
            continue;
        const int s = side == OrderSide ? 0 : 1;
        QVector<File> &files = day.files[side];
        QVector<Request> &requests = day.requests[side];
        const QString name = QString::fromUtf8(QByteArray::fromPercentEncoding(parts.at(2)));
        switch (type) {
        case 'C':
            // The first claim of a name wins; a repeated one changes neither its sequence nor its
            // time.
            if (!fileIndex[s].contains(name)) {
                fileIndex[s].insert(name, files.size());
                File claimed;
                claimed.name = name;
                claimed.sequence = ++claims;
                claimed.claimedAt = parts.size() > 3 ? timeOf(parts.at(3)) : kUnknownTime;
                files.append(claimed);
            }
            break;
        case 'P':
            if (parts.size() > 3 && fileIndex[s].contains(name)) {
                const qint64 at = timeOf(parts.at(3));
                // Kept until the file's next P record and copied into each A record read in
                // between, so requests of different parts carry their own times.
                partAt[s].insert(name, at);
                files[fileIndex[s].value(name)].lastPartAt = at;
            }
            break;
        case 'D':
            if (parts.size() > 3) {
                const qint64 at = timeOf(parts.at(3));
                QHash<QString, qint64> &answers = day.answeredAt[side];
                const QString key = keyOfText(parts.at(2));
                if (at != kUnknownTime && at > answers.value(key, kUnknownTime))
                    answers.insert(key, at);
            }
            break;
        case 'W':
            // An older build's (no mark): its line is judged by the rows on disk.
            if (parts.size() > 6 && parts.at(6) == kRowOnDisk) {
                // The third field is a request key here, although it was decoded into name. A
                // later record of the same key replaces the earlier one.
                AnswerRow row;
                row.key = name;
                row.file = parts.at(3).toInt();
                row.errorCode = parts.at(4).toInt();
                row.row = QByteArray::fromPercentEncoding(parts.at(5));
                day.answerRows[side].insert(name, row);
            }
            break;
        case 'G':
            if (parts.size() > 4 && fileIndex[s].contains(name)) {
                File &grown = files[fileIndex[s].value(name)];
                bool ok = false;
                const int at = parts.at(3).toInt(&ok);
                if (ok)
                    (parts.at(4) == "1" ? grown.grownRests : grown.grownRows).insert(at);
            }
            break;
        case 'R':
        case 'L':
            if (fileIndex[s].contains(name)) {
                File &read = files[fileIndex[s].value(name)];
                if (type == 'R')
                    read.read = true;
                bool ok = false;
                const qint64 bytes = parts.size() > 3 ? parts.at(3).toLongLong(&ok) : -1;
                // An absent or unreadable count leaves the previous one untouched.
                if (ok && bytes >= 0)
                    read.readBytes = bytes;
            }
            break;
        case 'A': {
            if (parts.size() < 7 || !fileIndex[s].contains(name))
                break;
            Request request;
            request.file = name;
            request.line = parts.at(3).toInt();
            request.key = keyOfText(parts.at(4));
            request.clientOrderNo = QString::fromUtf8(QByteArray::fromPercentEncoding(parts.at(5)));
            request.kind = parts.at(6).toInt();
            if (request.kind == FileKindAlgoCreate || request.kind == FileKindAlgoCmd)
                request.clientOrderNo = unsignedNumber(request.clientOrderNo);
            request.registeredAt = partAt[s].value(name, kUnknownTime);
            // The first record of a key wins across all files of its side; a repeat is not listed
            // under its own file either.
            if (requestIndex[s].contains(request.key))
                break;
            // The size before the append is the position the request is about to get, so the index
            // and the file's list have to be filled first.
            requestIndex[s].insert(request.key, requests.size());
            files[fileIndex[s].value(name)].requests.append(requests.size());
            requests.append(request);
            break;
        }
        case 'T':
        case 'S': {
            const auto found = requestIndex[s].constFind(keyOfText(parts.at(2)));
            if (found == requestIndex[s].constEnd())
                break;
            Request &request = requests[*found];
            // Just the first taking supplies these details, so a repeated T record cannot
            // overwrite the state seen before the command first went out.
            if (type == 'T' && !request.taken && parts.size() > 6) {
                bool ok = false;
                const int state = parts.at(3).toInt(&ok);
                request.stateBefore = ok ? state : -1;
                request.takenAt = timeOf(parts.at(4));
                request.task = QString::fromUtf8(QByteArray::fromPercentEncoding(parts.at(5))) + QLatin1Char('/')
                    + QString::fromUtf8(parts.at(6));
            }
            // An S record implies the taking too, so a sent request always counts as taken, even
            // without a T record.
            request.taken = true;
            if (type == 'S')
                request.sent = true;
            break;
        }
        default:
            break;
        }
    }
    return day;
}

} // namespace filebasket
