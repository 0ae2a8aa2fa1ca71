/*
 * Stores event rows in a local SQLite file and reads them back. Saving appends to a queue that the
 * writer thread empties one row at a time, while a query runs on its caller's thread with a
 * connection of its own. Rows saved before init wait in the queue: init checks the file, makes the
 * table and then lets the writer start. Three locks divide the shared state: m_mutex guards the
 * queue and writer state, m_stateMutex the path, flags and error text, and m_lock keeps inserts
 * and opening apart from queries. Closing drains the queue, shutdown also ends the thread, and a
 * later init starts it again.
 */
#include "SqliteInterface.h"

#include "RecordText.h"
#include "VexBusinessData.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMutexLocker>
#include <QReadLocker>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <QWriteLocker>
#include <RecordTextQt.h>

#include <atomic>

namespace {

Q_LOGGING_CATEGORY(lcMsgStore, "vex.base.msgstore")

const char *const kDriver = "QSQLITE";

// SQLite result codes of a file that is not, or no longer, a database.
bool isDamagedFile(const QSqlError &error)
{
    // 26 is SQLITE_NOTADB and 11 is SQLITE_CORRUPT. The text is compared whole, so an extended
    // code such as 267 (11 + 256) does not count as damage here, whereas isLocked reduces its code
    // first.
    const QString code = error.nativeErrorCode();
    return code == QLatin1String("26") || code == QLatin1String("11");
}

// Another connection holds the file's lock past the busy time-out.
bool isLocked(const QSqlError &error)
{
    // The low byte of an extended result code is its primary code: 261 & 0xFF gives 5, which is
    // BUSY. A code that is not a number becomes 0 and so is not taken for a lock.
    const int code = error.nativeErrorCode().toInt() & 0xFF;
    return code == 5 /* BUSY */ || code == 6 /* LOCKED */;
}

QString loginUserName()
{
    // Going through c_str() ends the name at its first NUL. The queries compare this text with the
    // username column, so it must match the text the rows were saved with.
    return QString::fromUtf8(
        RecordText::toStdString(VexBusinessData::GetInstance()->GetLoginAccount().UserName).c_str());
}

// Taking the array by reference keeps its size in the type; a plain char pointer does not compile
// here.
template <std::size_t N> QString memberText(const char (&member)[N])
{
    return RecordText::toQString(member);
}

// Removes a connection of the calling thread when the scope ends; every QSqlDatabase handle of it must be gone by
// then.
struct ConnectionGuard
{
    // An empty name means there is nothing to remove; the writer's loop clears it after removing
    // its connection by hand.
    QString name;
    ~ConnectionGuard()
    {
        if (!name.isEmpty() && QSqlDatabase::contains(name)) {
            // Passing false keeps the lookup from opening a closed connection. The temporary
            // handle dies with this statement, before removeDatabase runs, which needs all handles
            // gone.
            QSqlDatabase::database(name, false).close();
            QSqlDatabase::removeDatabase(name);
        }
    }
};

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Writer

SqliteInterfaceRunnable::SqliteInterfaceRunnable(SqliteInterface *store)
    : m_store(store)
{
}

SqliteInterfaceRunnable::~SqliteInterfaceRunnable()
{
    // A QThread must not be destroyed while it runs, and stop returns only after the thread has
    // ended.
    stop();
}

void SqliteInterfaceRunnable::enqueue(const QList<MsgDBSaveStru> &rows)
{
    // The state decides what becomes of the rows: a disabled store discards them uncounted, a
    // stopped writer counts them as dropped, and otherwise they are queued, even before the store
    // is open.
    QMutexLocker lock(&m_mutex);
    if (m_state == State::Disabled)
        return;
    if (!m_running) {
        m_dropped += rows.size();
        return;
    }
    m_queue.append(rows);
    trimQueueLocked();
    m_wake.wakeOne();
}

void SqliteInterfaceRunnable::trimQueueLocked()
{
    // With a limit of 10000 and 10003 queued rows the excess is 3, and the three rows at the
    // front, the oldest, go.
    const int excess = m_queue.size() - m_queueLimit;
    if (excess <= 0)
        return;
    m_queue.erase(m_queue.begin(), m_queue.begin() + excess);
    m_dropped += excess;
    // A full queue trims on nearly each save, so the warning is given once and armed again when
    // run reports the count.
    if (!m_dropReported) {
        m_dropReported = true;
        qCWarning(lcMsgStore).noquote()
            << QStringLiteral("Message store queue is full (%1 rows): the oldest rows are dropped.").arg(m_queueLimit);
    }
}

void SqliteInterfaceRunnable::scheduleRetryLocked()
{
    // With the default pauses, repeated failures wait 250, 500, 1000, 2000, 4000 and then 5000 ms
    // each time. A value above 0 also marks the writer as failing, which run relies on. The caller
    // holds m_mutex.
    m_pauseMs = m_pauseMs == 0 ? m_firstPauseMs : qMin(m_pauseMs * 2, m_longestPauseMs);
    m_retryAt = QDateTime::currentMSecsSinceEpoch() + m_pauseMs;
}

void SqliteInterfaceRunnable::openStore()
{
    QMutexLocker lock(&m_mutex);
    m_state = State::Open;
    // Clearing the pause lets the queued rows go out at once instead of waiting for an earlier
    // retry time.
    m_pauseMs = 0;
    m_wake.wakeOne();
}

void SqliteInterfaceRunnable::openLater()
{
    QMutexLocker lock(&m_mutex);
    m_state = State::Pending;
    scheduleRetryLocked();
    m_wake.wakeOne();
}

void SqliteInterfaceRunnable::disableStore()
{
    QMutexLocker lock(&m_mutex);
    if (!m_queue.isEmpty())
        qCWarning(lcMsgStore) << "Message store unavailable:" << m_queue.size() << "queued rows are not recorded.";
    // These rows appear only in the warning above; they are not added to m_dropped. The thread
    // itself goes on waiting, so a later openStore can still revive the store.
    m_queue.clear();
    m_state = State::Disabled;
    m_pauseMs = 0;
    m_wake.wakeOne();
}

void SqliteInterfaceRunnable::closeStore()
{
    // A store that is still waiting for a lock only has its retry cancelled and keeps its queue.
    // Just an open store has something to drain, and then the call blocks until the writer has
    // finished.
    QMutexLocker lock(&m_mutex);
    if (m_state == State::Pending)
        m_state = State::Waiting;
    if (m_state != State::Open)
        return;
    m_state = State::Closing;
    m_wake.wakeOne();
    // Waiting releases m_mutex, which the writer needs to drain the queue. The 100 ms limit makes
    // the loop look at isRunning again, so a thread that ended without a signal does not hold the
    // caller forever.
    while (m_state == State::Closing && isRunning())
        m_closed.wait(&m_mutex, 100);
    if (m_state == State::Closing)
        m_state = State::Waiting;
}

void SqliteInterfaceRunnable::stop()
{
    {
        // The lock is released before wait(): the writer must take m_mutex to see the flag, so
        // waiting with it held would deadlock.
        QMutexLocker lock(&m_mutex);
        m_running = false;
        m_wake.wakeOne();
    }
    // The writer thread cannot wait for its own end.
    if (QThread::currentThread() != this)
        wait();
}

void SqliteInterfaceRunnable::restart()
{
    // The old run has to be over before m_running becomes true again, or its loop would miss the
    // stop and go on. Call this only after stop: with m_running still true the thread does not end
    // and this wait does not return.
    wait();
    {
        QMutexLocker lock(&m_mutex);
        m_running = true;
    }
    start();
}

int SqliteInterfaceRunnable::pendingRows() const
{
    // A row the writer has already taken out for inserting is not in this count.
    QMutexLocker lock(&m_mutex);
    return m_queue.size();
}

qint64 SqliteInterfaceRunnable::droppedRows() const
{
    QMutexLocker lock(&m_mutex);
    return m_dropped;
}

void SqliteInterfaceRunnable::setQueueLimit(int rows)
{
    QMutexLocker lock(&m_mutex);
    // The bound is at least 1, and lowering it drops surplus rows at once rather than at the next
    // save.
    m_queueLimit = qMax(1, rows);
    trimQueueLocked();
}

void SqliteInterfaceRunnable::setRetryPauses(int firstMs, int longestMs)
{
    QMutexLocker lock(&m_mutex);
    m_firstPauseMs = qMax(1, firstMs);
    // The longest pause is never below the first: 500 and 100 become 500 and 500, so doubling
    // cannot shorten the wait.
    m_longestPauseMs = qMax(m_firstPauseMs, longestMs);
}

void SqliteInterfaceRunnable::run()
{
    // Connection names are shared by the whole process, so the static counter gives each writer,
    // and each restart of one, a name of its own.
    static std::atomic<int> writers { 0 };
    const QString connection = QStringLiteral("vexmsgstore.writer.%1").arg(++writers);
    ConnectionGuard guard;
    bool opened = false;
    // Clearing the guard's name keeps it from removing the same connection again. This must run on
    // the writer's thread, with no query on the connection left alive.
    const auto closeConnection = [&] {
        if (opened) {
            QSqlDatabase::database(connection, false).close();
            QSqlDatabase::removeDatabase(connection);
            guard.name.clear();
            opened = false;
        }
    };
    // Needs m_mutex held. It resets the count, so droppedRows starts again from 0 after each
    // report.
    const auto reportDropped = [this] {
        if (m_dropped > 0)
            qCWarning(lcMsgStore).noquote()
                << QStringLiteral("Message store: %1 rows were dropped and are not recorded.").arg(m_dropped);
        m_dropped = 0;
        m_dropReported = false;
    };

    forever
    {
        enum class Step { Write, Open } step = Step::Write;
        MsgDBSaveStru row;
        bool lastTry = false; // closing or stopping while writes fail: one more try, then what is left goes
        {
            QMutexLocker lock(&m_mutex);
            forever
            {
                const qint64 now = QDateTime::currentMSecsSinceEpoch();
                const bool due = m_pauseMs == 0 || now >= m_retryAt;
                const bool ending = m_state == State::Closing || !m_running;
                if (m_state == State::Pending && m_running && due) {
                    // Opening is chosen only while the writer is running; a stop gives up a
                    // pending open instead of waiting for the lock to go.
                    step = Step::Open;
                    break;
                }
                const bool writable = m_state == State::Open || m_state == State::Closing;
                if (writable && !m_queue.isEmpty() && (due || ending)) {
                    // Closing or stopping ignores the rest of the pause. If the previous write
                    // failed, this row decides: success clears the pause and the remaining rows
                    // follow normally, failure gives up the whole queue.
                    lastTry = ending && m_pauseMs > 0;
                    // The row is taken out so that the insert can run without m_mutex, and savers
                    // do not wait for the disk. A failure that may pass puts it back at the front.
                    row = m_queue.takeFirst();
                    break;
                }
                if (ending) {
                    // Everything queued is written (or cannot be): let the connection go.
                    closeConnection();
                    // The connection is already closed here, so closeStore returns only when the
                    // writer has let go of the file.
                    if (m_state == State::Closing) {
                        m_state = State::Waiting;
                        m_closed.wakeAll();
                    }
                    if (!m_running) {
                        // Rows can be left only if the state was neither Open nor Closing, since
                        // in those two the branch above takes them first.
                        if (!m_queue.isEmpty()) {
                            qCWarning(lcMsgStore) << "Message store was never opened:" << m_queue.size()
                                                  << "queued rows are not recorded.";
                            m_queue.clear();
                        }
                        // A restarted writer must not resume the old retry by itself; init decides
                        // anew what to do with the store.
                        if (m_state == State::Pending)
                            m_state = State::Waiting;
                        m_pauseMs = 0;
                        reportDropped();
                        return;
                    }
                    // The state is now Waiting, so the next round finds nothing to end and sleeps
                    // until it is woken.
                    continue;
                }
                if (m_pauseMs > 0 && (m_state == State::Pending || (writable && !m_queue.isEmpty())))
                    m_wake.wait(&m_mutex, ulong(qMax<qint64>(1, m_retryAt - now)));
                else
                    m_wake.wait(&m_mutex);
            }
        }
        if (step == Step::Open) {
            // Called without m_mutex, because a lasting failure in there ends in disableStore,
            // which locks that mutex itself.
            const int result = m_store->openForWriter();
            QMutexLocker lock(&m_mutex);
            // While the file was being opened, a close, another init or disableStore may have
            // changed the state; their decision stands. This also covers the result -1, for which
            // disableStore has already set Disabled.
            if (m_state != State::Pending)
                continue;
            if (result > 0) {
                m_state = State::Open;
                m_pauseMs = 0;
                qCInfo(lcMsgStore) << "Message store opened after a locked start.";
            } else if (result == 0) {
                scheduleRetryLocked();
            }
            continue;
        }
        QString error;
        WriteResult result = WriteResult::Retry;
        if (!opened) {
            // A connection may be used only by the thread that made it, so it is opened here, at
            // the first write, and then kept for the rows that follow.
            opened = m_store->openConnection(connection, &error);
            if (opened)
                guard.name = connection;
        }
        if (opened)
            result = insertRow(row, connection, &error);
        if (result == WriteResult::Written) {
            bool recovered = false;
            {
                QMutexLocker lock(&m_mutex);
                // A pause still set at a successful write means the writes before it failed. It is
                // read before being cleared, because the store's availability is restored only
                // after such a failure.
                recovered = m_pauseMs > 0;
                m_pauseMs = 0;
                if (recovered || m_dropped > 0)
                    reportDropped();
            }
            // Done after m_mutex is released: setWritable takes m_stateMutex, and init holds that
            // one while restart takes m_mutex. Nesting them the other way round here could
            // deadlock.
            if (recovered)
                m_store->setWritable(true, QString());
            continue;
        }
        // A connection that failed is opened afresh for the next try: a disk remounted writable, a file whose
        // mode changed, a lock gone.
        closeConnection();
        bool first = false;
        {
            QMutexLocker lock(&m_mutex);
            if (result == WriteResult::Drop || lastTry) {
                // If the last try fails with 9 more rows queued, this row and those 9 make 10
                // dropped.
                ++m_dropped;
                if (lastTry) {
                    m_dropped += m_queue.size();
                    m_queue.clear();
                }
            } else {
                // Going back to the front keeps the order oldest first. Savers may have refilled
                // the queue meanwhile: with a limit of 3 and 3 rows queued, this one makes 4 and
                // is itself the oldest, so the trim drops it.
                m_queue.prepend(row);
                trimQueueLocked();
            }
            first = m_pauseMs == 0;
            if (!lastTry)
                scheduleRetryLocked();
        }
        if (first)
            m_store->setWritable(false, error);
    }
}

SqliteInterfaceRunnable::WriteResult SqliteInterfaceRunnable::insertRow(
    const MsgDBSaveStru &row, const QString &connection, QString *error)
{
    // The write lock waits for running queries of this process to finish and holds back new ones
    // during the insert.
    QWriteLocker lock(&m_store->m_lock);
    // The query and its handle end with this method, so the caller is free to remove the
    // connection afterwards.
    QSqlQuery insert(QSqlDatabase::database(connection, false));
    if (!insert.prepare(QStringLiteral("INSERT INTO msgcenter (username, type, time, remark) VALUES (?, ?, ?, ?)"))) {
        *error = insert.lastError().text();
        return WriteResult::Retry;
    }
    // The values are bound by position and must follow the column order of the statement.
    insert.addBindValue(memberText(row.username));
    insert.addBindValue(int(row.type));
    insert.addBindValue(qlonglong(row.time));
    insert.addBindValue(memberText(row.remark));
    // No transaction is opened, so SQLite commits each insert by itself and a row reported as
    // Written does not depend on later ones.
    if (insert.exec())
        return WriteResult::Written;
    const QSqlError failure = insert.lastError();
    *error = failure.text();
    // What is wrong with the row itself will not pass with time; everything else (locks, disk) may.
    const int code = failure.nativeErrorCode().toInt() & 0xFF;
    // Extended codes are reduced to their primary code first: 1299, a NOT NULL violation, is 5 *
    // 256 + 19 and so counts as CONSTRAINT.
    if (code == 18 /* TOOBIG */ || code == 19 /* CONSTRAINT */ || code == 20 /* MISMATCH */) {
        qCWarning(lcMsgStore) << "Error: Fail to insert row." << failure.text();
        return WriteResult::Drop;
    }
    return WriteResult::Retry;
}

// ---------------------------------------------------------------------------------------------------------------
// Store

SqliteInterface *SqliteInterface::GetInstance()
{
    static SqliteInterface instance;
    // A static initialiser runs once, so the exit routine is registered once however often
    // GetInstance is called.
    static const bool drainAtExit = [] {
        // Rows still queued when the application object goes are written while Qt is still complete, and the
        // writer ends then: later, static destruction takes the database connections down.
        qAddPostRoutine([] { SqliteInterface::GetInstance()->shutdown(); });
        return true;
    }();
    Q_UNUSED(drainAtExit);
    return &instance;
}

SqliteInterface::SqliteInterface(QObject *parent)
    : QObject(parent)
    , m_path(QStringLiteral("HalvaneKal.db"))
    , m_writer(new SqliteInterfaceRunnable(this))
{
    // Qt's table of database connections and its driver loader are made before this store, so that they outlive
    // it when static objects are destroyed: the writer always ends before they go.
    QSqlDatabase::contains(QString());
    QSqlDatabase::isDriverAvailable(QLatin1String(kDriver));
    // The thread starts in state Waiting and does not touch the file until init has prepared it.
    m_writer->start();
}

SqliteInterface::~SqliteInterface()
{
    // The writer uses this object's locks and settings, so it must end before they are destroyed.
    // It has no QObject parent and is deleted here.
    m_writer->stop();
    delete m_writer;
}

void SqliteInterface::shutdown()
{
    // Draining comes first, while the thread still runs; the flag set next tells init that it must
    // start the thread again.
    close();
    {
        QMutexLocker lock(&m_stateMutex);
        m_shutDown = true;
    }
    m_writer->stop();
}

void SqliteInterface::setBusyTimeout(int milliseconds)
{
    QMutexLocker lock(&m_stateMutex);
    // Read when a connection is opened, so a connection the writer already holds keeps its earlier
    // time-out.
    m_busyTimeoutMs = qMax(0, milliseconds);
}

void SqliteInterface::setQueueLimit(int rows)
{
    m_writer->setQueueLimit(rows);
}

void SqliteInterface::setRetryPauses(int firstMs, int longestMs)
{
    m_writer->setRetryPauses(firstMs, longestMs);
}

int SqliteInterface::pendingRows() const
{
    return m_writer->pendingRows();
}

qint64 SqliteInterface::droppedRows() const
{
    return m_writer->droppedRows();
}

void SqliteInterface::setWritable(bool writable, const QString &reason)
{
    // Called on the writer's thread. While the flag is false queryRows refuses to run, so a store
    // that cannot write is not read either.
    QMutexLocker lock(&m_stateMutex);
    m_available = writable;
    m_error = reason;
    if (writable)
        qCWarning(lcMsgStore).noquote() << QStringLiteral("Message store %1 writes again.").arg(m_path);
    else
        qCWarning(lcMsgStore).noquote() << QStringLiteral(
            "Message store %1 cannot write (%2); rows are kept and tried again, the oldest dropped past the "
            "queue's bound.")
                                               .arg(m_path, reason);
}

int SqliteInterface::openForWriter()
{
    QWriteLocker lock(&m_lock);
    {
        QMutexLocker state(&m_stateMutex);
        // Cleared before each attempt so that the flag read at the end tells of this attempt and
        // not of an earlier lock.
        m_busy = false;
    }
    if (createDB() && createTable())
        return 1;
    QMutexLocker state(&m_stateMutex);
    return m_busy ? 0 : -1;
}

void SqliteInterface::setDatabasePath(const QString &path)
{
    QMutexLocker lock(&m_stateMutex);
    m_path = path;
}

QString SqliteInterface::databasePath() const
{
    QMutexLocker lock(&m_stateMutex);
    return m_path;
}

bool SqliteInterface::isAvailable() const
{
    QMutexLocker lock(&m_stateMutex);
    return m_available;
}

QString SqliteInterface::lastError() const
{
    QMutexLocker lock(&m_stateMutex);
    return m_error;
}

QString SqliteInterface::uniqueConnectionName(const char *purpose) const
{
    // Shared by all instances and safe across threads; names come out like vexmsgstore.query.7.
    static std::atomic<quint64> counter { 0 };
    return QStringLiteral("vexmsgstore.%1.%2").arg(QLatin1String(purpose)).arg(++counter);
}

bool SqliteInterface::openConnection(const QString &name, QString *error) const
{
    // The name is registered before opening is tried, so a failed open leaves an entry too.
    // createDB, createTable and queryRows therefore set up their guard before calling this.
    QSqlDatabase db = QSqlDatabase::addDatabase(QLatin1String(kDriver), name);
    // databasePath locks m_stateMutex, which is not recursive, so this method must not be called
    // with that mutex held.
    db.setDatabaseName(databasePath());
    // Readers and the writer use separate connections; let one wait briefly for the other's file lock.
    int busyTimeout;
    {
        QMutexLocker lock(&m_stateMutex);
        busyTimeout = m_busyTimeoutMs;
    }
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeout));
    if (db.open())
        return true;
    if (error)
        *error = db.lastError().text();
    return false;
}

bool SqliteInterface::init()
{
    // Held throughout, so that two threads cannot prepare the file at once; the second then finds
    // the store available and returns.
    QWriteLocker lock(&m_lock);
    if (isAvailable())
        return true;
    {
        QMutexLocker state(&m_stateMutex);
        if (m_shutDown) {
            m_shutDown = false;
            // The thread must run again before openStore or openLater gives it work.
            m_writer->restart();
        }
        m_busy = false;
    }
    if (createDB() && createTable()) {
        // Only now may the writer insert: the table exists, and rows queued before init go out
        // first.
        m_writer->openStore();
        return true;
    }
    bool busy;
    {
        QMutexLocker state(&m_stateMutex);
        busy = m_busy;
    }
    if (busy) {
        // Another program holds the file: rows are kept and the store is opened once the lock is gone.
        qCWarning(lcMsgStore).noquote() << QStringLiteral(
            "Message store %1 is locked by another program (%2); it is opened again shortly.")
                                               .arg(databasePath(), lastError());
        m_writer->openLater();
    }
    // True is also returned when the store could not be opened; isAvailable tells the cases apart.
    // For a failure other than a lock, reportUnavailable has already disabled the writer.
    return true;
}

void SqliteInterface::noteLocked(const QString &reason)
{
    QMutexLocker lock(&m_stateMutex);
    // Unlike reportUnavailable this leaves the writer's queue alone, so rows saved so far survive
    // until the lock is gone.
    m_busy = true;
    m_available = false;
    m_error = reason;
}

void SqliteInterface::reportUnavailable(const QString &reason)
{
    {
        QMutexLocker lock(&m_stateMutex);
        m_available = false;
        m_error = reason;
        // Reported once per store; a later failure only keeps its reason.
        if (!m_reported)
            qCWarning(lcMsgStore).noquote()
                << QStringLiteral("Message store %1 cannot be used (%2); events are not recorded.").arg(m_path, reason);
        m_reported = true;
    }
    // Called after m_stateMutex is released, so that the writer's mutex is not taken inside it.
    m_writer->disableStore();
}

bool SqliteInterface::createDB()
{
    const QString path = databasePath();
    // The first attempt may move a damaged file aside, and the second then checks the new one. The
    // second returns on each of its paths, so a file is moved at most once per call.
    for (int attempt = 0; attempt < 2; ++attempt) {
        ConnectionGuard guard { uniqueConnectionName("init") };
        QString error;
        if (!openConnection(guard.name, &error)) {
            qCWarning(lcMsgStore) << "Error: Failed to connect database." << error;
            reportUnavailable(error);
            return false;
        }
        QSqlError checkError;
        {
            // Opening is lazy: the first read tells whether the file is a database at all.
            QSqlQuery check(QSqlDatabase::database(guard.name, false));
            if (check.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
                qCInfo(lcMsgStore) << "Succeed to connect database.";
                return true;
            }
            checkError = check.lastError();
        }
        // A lock is tested first because it says nothing about the contents: the file must stay
        // where it is for the program using it.
        if (isLocked(checkError)) {
            noteLocked(checkError.text());
            return false;
        }
        if (attempt > 0 || !isDamagedFile(checkError)) {
            qCWarning(lcMsgStore) << "Error: Failed to connect database." << checkError.text();
            reportUnavailable(checkError.text());
            return false;
        }
        // A damaged file is moved aside, never deleted, and a fresh store takes its place.
        QSqlDatabase::database(guard.name, false).close();
        const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss"));
        QString aside = QStringLiteral("%1.damaged-%2").arg(path, stamp);
        // If a file with the same stamp exists already, -1, -2 and so on are appended until the
        // name is free.
        for (int n = 1; QFileInfo::exists(aside); ++n)
            aside = QStringLiteral("%1.damaged-%2-%3").arg(path, stamp).arg(n);
        // This needs the connection closed above, since Windows refuses to rename a database file
        // that SQLite holds open.
        if (!QFile::rename(path, aside)) {
            reportUnavailable(QStringLiteral("damaged file could not be moved aside: %1").arg(checkError.text()));
            return false;
        }
        qCWarning(lcMsgStore).noquote() << QStringLiteral(
            "Message store %1 was damaged (%2); kept as %3, a new store is created.")
                                               .arg(path, checkError.text(), aside);
    }
    return false;
}

bool SqliteInterface::createTable()
{
    ConnectionGuard guard { uniqueConnectionName("init") };
    QString error;
    if (!openConnection(guard.name, &error)) {
        reportUnavailable(error);
        return false;
    }
    QSqlDatabase db = QSqlDatabase::database(guard.name, false);
    {
        QSqlQuery create(db);
        // Detects a lock before the table is created, because a failed CREATE below is not a sign
        // of trouble in itself.
        if (!create.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) && isLocked(create.lastError())) {
            noteLocked(create.lastError().text());
            return false;
        }
        // On later starts this fails because the table exists already; the failure is only logged
        // and the probe decides.
        if (create.exec(QStringLiteral("CREATE TABLE msgcenter (username TEXT NOT NULL, type INTEGER NOT NULL, "
                                       "time INTEGER NOT NULL, remark TEXT)")))
            qCInfo(lcMsgStore) << "Table created!";
        else
            qCWarning(lcMsgStore) << "Error: Fail to create table." << create.lastError().text();
        // Whether created now or on an earlier start, the table must be there and writable.
        QSqlQuery probe(db);
        // WHERE 0 selects no rows, so the statement fails if the table is missing without counting
        // a large one.
        if (!probe.exec(QStringLiteral("SELECT count(*) FROM msgcenter WHERE 0"))) {
            if (isLocked(probe.lastError())) {
                noteLocked(probe.lastError().text());
                return false;
            }
            reportUnavailable(probe.lastError().text());
            return false;
        }
    }
    // removeDatabase needs all handles gone: the queries ended with the block, and this drops the
    // last one. On the early returns db is destroyed before the guard because it was declared
    // after it.
    db = QSqlDatabase();
    QMutexLocker lock(&m_stateMutex);
    m_available = true;
    m_error.clear();
    return true;
}

bool SqliteInterface::saveMsgData(MsgDBSaveStru &row)
{
    qCInfo(lcMsgStore).noquote() << "SqlLiteInterface::saveMsgData exec sql: " << memberText(row.username) << row.type
                                 << row.time << memberText(row.remark);
    m_writer->enqueue({ row });
    // True means that the row was handed over, not that it was written; it may still be dropped
    // later.
    return true;
}

bool SqliteInterface::saveMsgDatas(QList<MsgDBSaveStru> &rows)
{
    m_writer->enqueue(rows);
    return true;
}

qint64 SqliteInterface::queryMaxTimeDate(int type)
{
    QList<MsgDBSaveStru> rows;
    const QString user = loginUserName();
    // Several rows may share the highest time, and any of them gives the same answer. The name and
    // type are bound twice, once for each SELECT. The result 0 stands both for no rows and for a
    // failed query.
    if (!queryRows(QStringLiteral("SELECT username, type, time, remark FROM msgcenter WHERE username = ? AND type = ? "
                                  "AND time = (SELECT MAX(time) FROM msgcenter WHERE username = ? AND type = ?)"),
            { user, type, user, type }, rows)
        || rows.isEmpty())
        return 0;
    return rows.first().time;
}

bool SqliteInterface::queryMsgData(int time, QList<MsgDBSaveStru> &out)
{
    // The bound is inclusive. Rows of the same second are ordered by rowid, so the one inserted
    // later comes first.
    return queryRows(QStringLiteral("SELECT username, type, time, remark FROM msgcenter WHERE username = ? "
                                    "AND time >= ? ORDER BY time DESC, rowid DESC"),
        { loginUserName(), time }, out);
}

bool SqliteInterface::queryMsgData(int time, QList<MsgDBSaveStru> &out, int offset, int count)
{
    // LIMIT comes before OFFSET, so count is bound before offset, the reverse of the parameter
    // order. An offset of 20 and a count of 10 give rows 21 to 30. The rowid order keeps rows of
    // equal time from changing places between pages.
    return queryRows(QStringLiteral("SELECT username, type, time, remark FROM msgcenter WHERE username = ? "
                                    "AND time >= ? ORDER BY time DESC, rowid DESC LIMIT ? OFFSET ?"),
        { loginUserName(), time, count, offset }, out);
}

bool SqliteInterface::queryRows(const QString &sql, const QList<QVariant> &values, QList<MsgDBSaveStru> &out)
{
    if (!isAvailable()) {
        qCWarning(lcMsgStore) << "Error: message store is not open.";
        return false;
    }
    // Queries share this lock and can run side by side; only inserts and opening exclude them.
    QReadLocker lock(&m_lock);
    // A connection belongs to the thread that made it, and queries come from any thread: each gets its own.
    ConnectionGuard guard { uniqueConnectionName("query") };
    QString error;
    if (!openConnection(guard.name, &error)) {
        qCWarning(lcMsgStore) << "Error: query failed." << error;
        return false;
    }
    // Rows are collected here first, so out stays untouched if the query cannot run. On success
    // they are appended to what it already holds.
    QList<MsgDBSaveStru> rows;
    {
        QSqlQuery query(QSqlDatabase::database(guard.name, false));
        query.prepare(sql);
        for (const QVariant &value : values)
            query.addBindValue(value);
        if (!query.exec()) {
            qCWarning(lcMsgStore) << "Error: query failed." << query.lastError().text();
            return false;
        }
        while (query.next()) {
            const QString user = query.value(0).toString();
            const int type = query.value(1).toInt();
            const qint64 time = query.value(2).toLongLong();
            const QString remark = query.value(3).toString();
            qCDebug(lcMsgStore).noquote() << QStringLiteral("username:%1    type:%2    time:%3    remark:%4")
                                                 .arg(user)
                                                 .arg(type)
                                                 .arg(time)
                                                 .arg(remark);
            // Starting from zeros leaves no uninitialised bytes in the fixed-size text members.
            MsgDBSaveStru row {};
            RecordText::fill(row.username, user.toUtf8().toStdString());
            row.type = static_cast<unsigned short>(type);
            row.time = time;
            RecordText::fill(row.remark, remark.toUtf8().toStdString());
            rows.append(row);
        }
    }
    out.append(rows);
    return true;
}

void SqliteInterface::close()
{
    // Blocks until the queue is drained; queries are still answered meanwhile.
    m_writer->closeStore();
    QMutexLocker lock(&m_stateMutex);
    // Cleared after the drain, because a write that recovers during it calls setWritable(true) and
    // would undo an earlier change.
    m_available = false;
}
