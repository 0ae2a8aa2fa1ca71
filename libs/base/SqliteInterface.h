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
class SqliteInterfaceRunnable : public QThread
{
    Q_OBJECT
public:
    explicit SqliteInterfaceRunnable(SqliteInterface *store);
    ~SqliteInterfaceRunnable() override;

    void enqueue(const QList<MsgDBSaveStru> &rows);
    // The database is ready: queued rows are written from now on.
    void openStore();
    // The store cannot be used: queued rows are dropped, later ones are not kept.
    void disableStore();
    // Writes every row queued so far, then closes the writer's connection; later rows wait for openStore.
    void closeStore();
    // Writes every row queued so far when the store is open, then ends the thread.
    void stop();
    int pendingRows() const;

protected:
    void run() override;

private:
    enum class State { Waiting, Open, Closing, Disabled };

    bool insertRow(const MsgDBSaveStru &row, const QString &connection);

    QList<MsgDBSaveStru> m_queue;
    mutable QMutex m_mutex;
    QWaitCondition m_wake;
    QWaitCondition m_closed;
    SqliteInterface *m_store;
    bool m_running = true;
    State m_state = State::Waiting;
};

// The local SQLite message store (table msgcenter of "HalvaneKal.db"): the reconnect services and the desks
// record events of the logged-in user here, the pages read them back. Saving only queues the row, so callers
// never wait for the disk. A store that cannot be opened is reported once; the client then goes on without it.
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

    // True once init opened the store; false before and when it could not be opened.
    bool isAvailable() const;
    // Why the store could not be opened (empty when it could).
    QString lastError() const;

private:
    friend class SqliteInterfaceRunnable;

    bool createDB();
    bool createTable();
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
    QString m_error;
};
