#pragma once

// What the order-side and cancel-side result writers share: the day files of the reply directory, kept open,
// appended one flushed row at a time, never opened through a symbolic link, recreated with their header when
// deleted, moved or renamed away (a file emptied in place gets no header: only a file made here has one), and moved
// to the new day's names at local midnight; the thread that turns queued replies into rows.

#include <QDate>
#include <QMutex>
#include <QString>
#include <QThread>
#include <QVariantMap>

#include <sys/types.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace filebasket {

// The end of the last line feed within the first size bytes of the open file fd (read where they lie, the file's
// offset untouched); 0 when there is none or they cannot be read.
qint64 endOfLastLine(int fd, qint64 size);

// A text field of a result row: "," CR and LF become blanks, so no text can add columns or rows.
QString resultField(QString text);

// One result file: a name template ("%1" the day) and its header line.
class ResultFile
{
public:
    ResultFile(QString nameTemplate, QString header);
    ~ResultFile();
    ResultFile(const ResultFile &) = delete;
    ResultFile &operator=(const ResultFile &) = delete;

    // The write of the file's bytes, as write(2) (tests fill the disk with it); empty: write(2).
    using Writer = std::function<ssize_t(int fd, const char *data, std::size_t size)>;
    // The taking and letting go of the file's lock, as flock(2) (tests hold the lock from outside at a chosen moment,
    // or act as a file system without such locks); empty: flock(2).
    using Locker = std::function<int(int fd, int operation)>;
    // Milliseconds of a monotonic clock.
    using Ticks = std::function<qint64()>;
    // How long a last line without its line feed stays as it is before it counts as left by a writer that died.
    static constexpr int kTornTailSettleMs = 2000;

    // False only when the file cannot be opened as a regular file and made writable; a header that cannot go in yet
    // (a full disk, the lock held by another) goes in at a later write.
    bool open(const QString &dir, const QDate &day);
    // Appends whole rows (each with its line feed); false when not all were written, at once when another holds
    // the file's lock or its last line is still being written (busy). Quiet: a failure to open is not logged. whole:
    // the bytes of the leading rows that are in the file, whole, once the call returns; a part of a row never stays
    // after them.
    bool append(const QByteArray &rows, bool quiet = false, int *whole = nullptr);
    void setWriter(Writer writer) { m_write = std::move(writer); }
    void setLocker(Locker locker) { m_lock = std::move(locker); }
    // settleMs: see kTornTailSettleMs; ticks: the clock that times it, empty: the steady clock.
    void setTornTailTiming(int settleMs, Ticks ticks);
    void close();
    bool isOpen() const { return m_fd >= 0; }
    QString path() const { return m_path; }
    QByteArray header() const { return m_header; }
    // Whether the last write wrote nothing without a failure: the file's lock held by another (another terminal in its
    // write, or one stopped inside it), or its last line without its line feed, which another may still be writing.
    // The rows are to be written at a later try.
    bool busy() const { return m_busy; }
    // When busy: the milliseconds after which a try is worth making; 0 when not busy.
    int retryInMs() const;

private:
    enum class Tail { Whole, Unfinished, Failed };
    bool openPath(bool quiet = false);
    bool stillOurs(const char **gone) const;
    Tail tidyTail(qint64 *size, bool *headerAgain, bool *lineBreak);
    bool writeLocked(const QByteArray &bytes, int *whole, bool *closeAfter);
    bool writeAll(const QByteArray &bytes, int *whole = nullptr);
    void noteBusy(bool busy);
    qint64 ticks() const;

    QString m_template;
    QByteArray m_header;
    QString m_path;
    QByteArray m_nativePath;
    int m_fd = -1;
    unsigned long long m_device = 0;
    unsigned long long m_inode = 0;
    Writer m_write;
    Locker m_lock;
    Ticks m_ticks;
    int m_settleMs = kTornTailSettleMs;
    bool m_busy = false;
    int m_backoffMs = 0; // the wait before the next try while busy, doubled at each busy try
    bool m_stalled = false; // the lock was found held, and has not been taken since
    bool m_stallLogged = false;
    qint64 m_stalledSince = 0;
    bool m_headerOwed = false; // made here while another held its lock: the header goes in at the first write
    // A last line without its line feed, as last seen: its file's size and modification time, and since when it
    // has stayed so.
    bool m_tornSeen = false;
    qint64 m_tornSize = 0;
    qint64 m_tornMtimeNs = 0;
    qint64 m_tornSince = 0;
};

// The files of one side, opened together for one day. Thread-safe: one row at a time.
class ResultFileSet
{
public:
    // Milliseconds since the epoch; the files are named after the local day of this clock.
    using Clock = std::function<qint64()>;
    // Withheld rows kept in memory per file, where a spill file keeps them all.
    static constexpr int kWithheldInMemory = 4096;

    ResultFileSet(std::vector<std::pair<QString, QString>> files, Clock clock);
    ~ResultFileSet();
    ResultFileSet(const ResultFileSet &) = delete;
    ResultFileSet &operator=(const ResultFileSet &) = delete;

    // (Re)opens every file in dir for today; true when all could be opened. A file that failed is tried again at
    // its next row.
    bool open(const QString &dir);
    // Appends one row to file index; false (and a warning) when it is not on disk yet or nothing was opened. A row
    // that cannot be written (the file replaced by a link, say) is withheld, as appendRows withholds. kept: whether
    // the row is on disk, in its file or in the spill (a kill cannot lose it).
    bool append(int index, const QByteArray &row, const char *what, bool *kept = nullptr);
    // Appends several whole rows with one write (a batch of replies): each is on disk when the call returns. Rows
    // that cannot be written (the file replaced by a link, say) are withheld, not dropped: they go into the file,
    // in their order and before any later row, once it can be written again.
    bool appendRows(int index, const QByteArray &rows, const char *what, bool *kept = nullptr);
    // Writes the withheld rows of every file that can be written now; true when none is left. retryInMs: when some
    // are left, the milliseconds after which the next try is worth making (sooner while a file is only busy).
    bool writeWithheld(int *retryInMs = nullptr);
    // Where withheld rows are kept while they wait, so that a stop or a crash does not lose them: appended as they
    // are withheld, read back at the next open (rows already in their file skipped) and written then, removed
    // once none waits. Its directory must exist; empty: the rows wait in memory only, all of them.
    void setSpillPath(const QString &path);
    // Rows kept in memory per file while a spill holds the rest (tests make it small).
    void setWithheldInMemory(int rows);
    // The write of every file of the set (tests fill the disk with it).
    void setWriter(const ResultFile::Writer &writer);
    // The lock of every file of the set (see ResultFile::Locker).
    void setLocker(const ResultFile::Locker &locker);
    // How long a last line without its line feed must stay as it is before it is cut (see ResultFile), and the clock
    // that times it; tests shorten it or move the clock.
    void setTornTailTiming(int settleMs, const ResultFile::Ticks &ticks = {});
    bool opened() const;
    int count() const { return int(m_files.size()); }
    QString path(int index) const;
    // The header line of file index, with its line feed.
    QByteArray header(int index) const;
    // The rows of file index that wait to be written, after its header line; empty when none waits.
    QByteArray withheldRows(int index) const;

private:
    // One file's withheld rows, oldest first: those in memory, then those only in the spill (from spillFrom on),
    // then those the spill could not take (in memory again, after all the spill's).
    struct Withheld
    {
        QByteArray rows;
        int inMemory = 0;
        qint64 spillOnly = 0;
        qint64 spillFrom = 0; // offset in the spill of the first row not in memory nor written
        QByteArray unspilled;
        bool empty() const { return inMemory == 0 && spillOnly == 0 && unspilled.isEmpty(); }
    };
    bool openAll();
    bool writeWithheld(int index, bool quiet);
    bool writeOrWithhold(int index, const QByteArray &rows, const char *what, bool *kept);
    // Keeps rows of file index back; true when the spill holds them.
    bool withhold(int index, const QByteArray &rows);
    bool appendToSpill(int index, const QByteArray &rows, qint64 *end);
    bool loadFromSpill(int index);
    void dropSpillIfDone();
    void loadWithheld();
    bool openSpill();

    mutable QMutex m_mutex;
    std::vector<std::unique_ptr<ResultFile>> m_files;
    std::vector<Withheld> m_withheld;
    int m_inMemory = kWithheldInMemory;
    Clock m_clock;
    QString m_spillPath;
    int m_spillFd = -1;
    QString m_dir;
    QDate m_day;
    qint64 m_nextDayAt = 0;
    bool m_opened = false;
};

// The thread that writes queued replies: it sleeps on a condition until replies arrive, hands each batch to the
// writer function in arrival order, and at stop writes what is still queued before it ends. While the retry
// function says rows are left over (the milliseconds to the next try, 0: none left), it calls it again after each
// batch and after those milliseconds, at most retryMs.
class WriteThread : public QThread
{
public:
    using BatchWriter = std::function<void(const QList<QVariantMap> &)>;
    using Retry = std::function<int()>;

    explicit WriteThread(BatchWriter writer, Retry retry = {}, int retryMs = 1000);
    ~WriteThread() override;

    void add(const QVariantMap &reply);
    // Rows were kept back outside a batch (a row written on another thread): the retry function is called soon, and
    // again every retryMs while it says rows are left over.
    void retrySoon();
    void startWriting();
    void stopWriting();
    // Writes what is queued now, on the caller's thread (for tests and for a writer that is not running).
    bool writePending();

protected:
    void run() override;

private:
    BatchWriter m_writer;
    Retry m_retry;
    int m_retryMs;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    QList<QVariantMap> m_pending;
    bool m_stopped = true;
    bool m_retryAsked = false;
    std::mutex m_batchMutex;
};

} // namespace filebasket
