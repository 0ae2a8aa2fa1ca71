#pragma once

#include <QList>
#include <QMutex>
#include <QObject>
#include <QReadWriteLock>
#include <QString>
#include <QThread>
#include <QWaitCondition>

// One event row of the logged-in user. Texts are NUL-terminated UTF-8.
struct MsgDBSaveStru
{
    char username[64];
    unsigned short type;
    qint64 time; // seconds since the epoch
    char remark[512];
};

class SqliteInterface;

// The writer of the message store: takes the queued rows one at a time, oldest first, and inserts each on a
// database connection of its own thread. It waits on a condition while there is nothing to write.
//
// A write that fails for a reason that may pass (the file locked by another program, a full or read-only disk)
// keeps its row and is tried again after a pause that grows to a few seconds; meanwhile the store reports itself
// unavailable, says so once, and the queue is bounded: past the bound the oldest rows are dropped and counted.
// The count is reported once, when writing works again or the writer stops.
class SqliteInterfaceRunnable : public QThread
{
    Q_OBJECT
public:
    explicit SqliteInterfaceRunnable(SqliteInterface *store);
    ~SqliteInterfaceRunnable() override;

    void enqueue(const QList<MsgDBSaveStru> &rows);
    // The database is ready: queued rows are written from now on.
    void openStore();
    // The file was locked at start: the writer opens it again after a pause, keeping what is queued.
    void openLater();
    // The store cannot be used: queued rows are dropped, later ones are not kept.
    void disableStore();
    // Writes every row queued so far, then closes the writer's connection; later rows wait for openStore.
    void closeStore();
    // Writes every row queued so far when the store is open, closes the connection and ends the thread; rows
    // queued after it are dropped. Returns once the thread has ended.
    void stop();
    // Takes rows again after stop (the thread starts anew).
    void restart();
    int pendingRows() const;
    // Rows dropped since the last report of a count (queue bound, rows that cannot be written at all).
    qint64 droppedRows() const;

    void setQueueLimit(int rows);
    // The first pause after a failed write or locked start, and the longest.
    void setRetryPauses(int firstMs, int longestMs);

protected:
    void run() override;

private:
    enum class State { Waiting, Pending, Open, Closing, Disabled };
    enum class WriteResult { Written, Retry, Drop };

    WriteResult insertRow(const MsgDBSaveStru &row, const QString &connection, QString *error);
    // Under m_mutex: keeps the queue within its bound, dropping the oldest rows.
    void trimQueueLocked();
    void scheduleRetryLocked();

    QList<MsgDBSaveStru> m_queue;
    mutable QMutex m_mutex;
    QWaitCondition m_wake;
    QWaitCondition m_closed;
    SqliteInterface *m_store;
    bool m_running = true;
    State m_state = State::Waiting;
    int m_queueLimit = 10000;
    int m_firstPauseMs = 250;
    int m_longestPauseMs = 5000;
    int m_pauseMs = 0; // > 0 while writing (or opening) fails
    qint64 m_retryAt = 0; // msecs since the epoch
    qint64 m_dropped = 0;
    bool m_dropReported = false;
};

// The local SQLite message store (table msgcenter of "HalvaneKal.db"): the reconnect services and the desks
// record events of the logged-in user here, the pages read them back. Saving only queues the row, so callers
// never wait for the disk. A store that cannot be opened is reported once; the client then goes on without it. A
// store locked by another program at start is opened again after a pause; one that cannot write for a while
// reports itself unavailable until it can (see SqliteInterfaceRunnable).
class SqliteInterface : public QObject
{
    Q_OBJECT
public:
    static SqliteInterface *GetInstance();

    // Instances other than the process one serve tests and tools; each has its own writer thread.
    explicit SqliteInterface(QObject *parent = nullptr);
    ~SqliteInterface() override;

    // The database file, "HalvaneKal.db" in the working directory unless set before init.
    void setDatabasePath(const QString &path);
    QString databasePath() const;

    bool init();
    bool saveMsgData(MsgDBSaveStru &row);
    bool saveMsgDatas(QList<MsgDBSaveStru> &rows);
    qint64 queryMaxTimeDate(int type);
    bool queryMsgData(int time, QList<MsgDBSaveStru> &out);
    bool queryMsgData(int time, QList<MsgDBSaveStru> &out, int offset, int count);
    // Writes what is still queued and closes the connections; init opens the store again.
    void close();
    // close(), then ends the writer: nothing touches the database afterwards and later rows are dropped. The
    // process store shuts down so when the application object goes, before the database connections do.
    void shutdown();

    // How long a statement waits for another program's lock on the file before it fails (default 2000 ms).
    void setBusyTimeout(int milliseconds);
    // Bounds and pauses of the writer (see SqliteInterfaceRunnable).
    void setQueueLimit(int rows);
    void setRetryPauses(int firstMs, int longestMs);
    int pendingRows() const;
    qint64 droppedRows() const;

    // True once init opened the store and while it can write; false before, when it could not be opened, and
    // while writes fail.
    bool isAvailable() const;
    // Why the store could not be opened (empty when it could).
    QString lastError() const;

private:
    friend class SqliteInterfaceRunnable;

    bool createDB();
    bool createTable();
    // Opens the store for the writer after a locked start: 1 opened, 0 still locked, -1 failed for good.
    int openForWriter();
    void setWritable(bool writable, const QString &reason);
    void noteLocked(const QString &reason);
    bool queryRows(const QString &sql, const QList<QVariant> &values, QList<MsgDBSaveStru> &out);
    void reportUnavailable(const QString &reason);
    // Opens a connection of the calling thread under a name of its own; the caller removes it.
    bool openConnection(const QString &name, QString *error) const;
    QString uniqueConnectionName(const char *purpose) const;

    QString m_path;
    mutable QReadWriteLock m_lock; // orders the writer's inserts against queries and init
    SqliteInterfaceRunnable *m_writer;
    mutable QMutex m_stateMutex;
    bool m_available = false;
    bool m_reported = false;
    bool m_busy = false; // the last attempt to open found the file locked
    bool m_shutDown = false;
    int m_busyTimeoutMs = 2000;
    QString m_error;
};
