#pragma once

// What the order-side and cancel-side result writers share: the day files of the reply directory, kept open,
// appended one flushed row at a time, never opened through a symbolic link, recreated with their header when
// deleted and moved to the new day's names at local midnight; the thread that turns queued replies into rows.

#include <QDate>
#include <QMutex>
#include <QString>
#include <QThread>
#include <QVariantMap>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

namespace filebasket {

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

    bool open(const QString &dir, const QDate &day);
    // Appends one row (with its line feed); false when it was not written. Quiet: a failure to open is not logged.
    bool append(const QByteArray &row, bool quiet = false);
    void close();
    bool isOpen() const { return m_fd >= 0; }
    QString path() const { return m_path; }

private:
    bool openPath(bool quiet = false);
    bool stillOurs() const;
    bool writeAll(const QByteArray &bytes);

    QString m_template;
    QByteArray m_header;
    QString m_path;
    int m_fd = -1;
    unsigned long long m_device = 0;
    unsigned long long m_inode = 0;
};

// The files of one side, opened together for one day. Thread-safe: one row at a time.
class ResultFileSet
{
public:
    // Milliseconds since the epoch; the files are named after the local day of this clock.
    using Clock = std::function<qint64()>;

    ResultFileSet(std::vector<std::pair<QString, QString>> files, Clock clock);

    // (Re)opens every file in dir for today; true when all could be opened. A file that failed is tried again at
    // its next row.
    bool open(const QString &dir);
    // Appends one row to file index; false (and a warning) when it was not written or nothing was opened.
    bool append(int index, const QByteArray &row, const char *what);
    // Appends several whole rows with one write (a batch of replies): each is on disk when the call returns. Rows
    // that cannot be written (the file replaced by a link, say) are withheld, not dropped: they go into the file,
    // in their order and before any later row, once it can be written again.
    bool appendRows(int index, const QByteArray &rows, const char *what);
    // Writes the withheld rows of every file that can be written now; true when none is left.
    bool writeWithheld();
    // Where withheld rows are kept while they wait, so that a stop or a crash does not lose them: rewritten at
    // each change, read back (rows already in their file skipped) and written at the next open. Its directory
    // must exist; empty: the rows wait in memory only.
    void setSpillPath(const QString &path);
    bool opened() const;
    QString path(int index) const;

private:
    bool openAll();
    bool writeWithheld(int index, bool quiet);
    void saveWithheld();
    void loadWithheld();

    mutable QMutex m_mutex;
    std::vector<std::unique_ptr<ResultFile>> m_files;
    std::vector<QByteArray> m_withheld; // per file: answers' rows not yet written, in their order
    Clock m_clock;
    QString m_spillPath;
    QString m_dir;
    QDate m_day;
    qint64 m_nextDayAt = 0;
    bool m_opened = false;
};

// The thread that writes queued replies: it sleeps on a condition until replies arrive, hands each batch to the
// writer function in arrival order, and at stop writes what is still queued before it ends. While the retry
// function says rows are left over (false), it calls it again after each batch and at least every retryMs.
class WriteThread : public QThread
{
public:
    using BatchWriter = std::function<void(const QList<QVariantMap> &)>;
    using Retry = std::function<bool()>;

    explicit WriteThread(BatchWriter writer, Retry retry = {}, int retryMs = 1000);
    ~WriteThread() override;

    void add(const QVariantMap &reply);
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
    std::mutex m_batchMutex;
};

} // namespace filebasket
