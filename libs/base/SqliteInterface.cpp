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

#include <atomic>

namespace {

Q_LOGGING_CATEGORY(lcMsgStore, "vex.base.msgstore")

const char *const kDriver = "QSQLITE";

// SQLite result codes of a file that is not, or no longer, a database.
bool isDamagedFile(const QSqlError &error)
{
    const QString code = error.nativeErrorCode();
    return code == QLatin1String("26") || code == QLatin1String("11");
}

QString loginUserName()
{
    return QString::fromUtf8(
        RecordText::toStdString(VexBusinessData::GetInstance()->GetLoginAccount().UserName).c_str());
}

template <std::size_t N> QString memberText(const char (&member)[N])
{
    return QString::fromUtf8(member, int(RecordText::length(member)));
}

// Removes a connection of the calling thread when the scope ends; every QSqlDatabase handle of it must be gone by
// then.
struct ConnectionGuard
{
    QString name;
    ~ConnectionGuard()
    {
        if (!name.isEmpty() && QSqlDatabase::contains(name)) {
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
    stop();
    wait();
}

void SqliteInterfaceRunnable::enqueue(const QList<MsgDBSaveStru> &rows)
{
    QMutexLocker lock(&m_mutex);
    if (m_state == State::Disabled || !m_running)
        return;
    m_queue.append(rows);
    m_wake.wakeOne();
}

void SqliteInterfaceRunnable::openStore()
{
    QMutexLocker lock(&m_mutex);
    m_state = State::Open;
    m_wake.wakeOne();
}

void SqliteInterfaceRunnable::disableStore()
{
    QMutexLocker lock(&m_mutex);
    if (!m_queue.isEmpty())
        qCWarning(lcMsgStore) << "Message store unavailable:" << m_queue.size() << "queued rows are not recorded.";
    m_queue.clear();
    m_state = State::Disabled;
    m_wake.wakeOne();
}

void SqliteInterfaceRunnable::closeStore()
{
    QMutexLocker lock(&m_mutex);
    if (m_state != State::Open)
        return;
    m_state = State::Closing;
    m_wake.wakeOne();
    while (m_state == State::Closing && isRunning())
        m_closed.wait(&m_mutex, 100);
    if (m_state == State::Closing)
        m_state = State::Waiting;
}

void SqliteInterfaceRunnable::stop()
{
    QMutexLocker lock(&m_mutex);
    m_running = false;
    m_wake.wakeOne();
}

int SqliteInterfaceRunnable::pendingRows() const
{
    QMutexLocker lock(&m_mutex);
    return m_queue.size();
}

void SqliteInterfaceRunnable::run()
{
    static std::atomic<int> writers { 0 };
    const QString connection = QStringLiteral("vexmsgstore.writer.%1").arg(++writers);
    ConnectionGuard guard;
    bool opened = false;

    forever
    {
        MsgDBSaveStru row;
        {
            QMutexLocker lock(&m_mutex);
            forever
            {
                const bool writable = m_state == State::Open || m_state == State::Closing;
                if (writable && !m_queue.isEmpty())
                    break;
                if (m_state == State::Closing || (!m_running && opened)) {
                    // Everything queued is written: let the connection go.
                    if (opened) {
                        QSqlDatabase::database(connection, false).close();
                        QSqlDatabase::removeDatabase(connection);
                        guard.name.clear();
                        opened = false;
                    }
                    if (m_state == State::Closing) {
                        m_state = State::Waiting;
                        m_closed.wakeAll();
                    }
                    continue;
                }
                if (!m_running) {
                    if (!m_queue.isEmpty())
                        qCWarning(lcMsgStore)
                            << "Message store was never opened:" << m_queue.size() << "queued rows are not recorded.";
                    return;
                }
                m_wake.wait(&m_mutex);
            }
            // Taken off under the lock, written outside it: savers never wait for the disk.
            row = m_queue.takeFirst();
        }
        if (!opened) {
            QString error;
            opened = m_store->openConnection(connection, &error);
            if (opened) {
                guard.name = connection;
            } else {
                qCWarning(lcMsgStore) << "Error: Failed to connect database." << error;
                continue; // the row is dropped, as a failed insert would be
            }
        }
        insertRow(row, connection);
    }
}

bool SqliteInterfaceRunnable::insertRow(const MsgDBSaveStru &row, const QString &connection)
{
    QWriteLocker lock(&m_store->m_lock);
    QSqlQuery insert(QSqlDatabase::database(connection, false));
    insert.prepare(QStringLiteral("INSERT INTO msgcenter (username, type, time, remark) VALUES (?, ?, ?, ?)"));
    insert.addBindValue(memberText(row.username));
    insert.addBindValue(int(row.type));
    insert.addBindValue(qlonglong(row.time));
    insert.addBindValue(memberText(row.remark));
    if (!insert.exec()) {
        qCWarning(lcMsgStore) << "Error: Fail to insert row." << insert.lastError().text();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Store

SqliteInterface *SqliteInterface::GetInstance()
{
    static SqliteInterface instance;
    static const bool drainAtExit = [] {
        // Rows still queued when the application object goes are written while Qt is still complete.
        qAddPostRoutine([] { SqliteInterface::GetInstance()->close(); });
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
    m_writer->start();
}

SqliteInterface::~SqliteInterface()
{
    m_writer->stop();
    m_writer->wait();
    delete m_writer;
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
    static std::atomic<quint64> counter { 0 };
    return QStringLiteral("vexmsgstore.%1.%2").arg(QLatin1String(purpose)).arg(++counter);
}

bool SqliteInterface::openConnection(const QString &name, QString *error) const
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QLatin1String(kDriver), name);
    db.setDatabaseName(databasePath());
    // Readers and the writer use separate connections; let one wait briefly for the other's file lock.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000"));
    if (db.open())
        return true;
    if (error)
        *error = db.lastError().text();
    return false;
}

bool SqliteInterface::init()
{
    QWriteLocker lock(&m_lock);
    if (isAvailable())
        return true;
    if (createDB() && createTable())
        m_writer->openStore();
    return true;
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
    m_writer->disableStore();
}

bool SqliteInterface::createDB()
{
    const QString path = databasePath();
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
        if (attempt > 0 || !isDamagedFile(checkError)) {
            qCWarning(lcMsgStore) << "Error: Failed to connect database." << checkError.text();
            reportUnavailable(checkError.text());
            return false;
        }
        // A damaged file is moved aside, never deleted, and a fresh store takes its place.
        QSqlDatabase::database(guard.name, false).close();
        const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss"));
        QString aside = QStringLiteral("%1.damaged-%2").arg(path, stamp);
        for (int n = 1; QFileInfo::exists(aside); ++n)
            aside = QStringLiteral("%1.damaged-%2-%3").arg(path, stamp).arg(n);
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
        if (create.exec(QStringLiteral("CREATE TABLE msgcenter (username TEXT NOT NULL, type INTEGER NOT NULL, "
                                       "time INTEGER NOT NULL, remark TEXT)")))
            qCInfo(lcMsgStore) << "Table created!";
        else
            qCWarning(lcMsgStore) << "Error: Fail to create table." << create.lastError().text();
        // Whether created now or on an earlier start, the table must be there and writable.
        QSqlQuery probe(db);
        if (!probe.exec(QStringLiteral("SELECT count(*) FROM msgcenter WHERE 0"))) {
            reportUnavailable(probe.lastError().text());
            return false;
        }
    }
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
    if (!queryRows(QStringLiteral("SELECT username, type, time, remark FROM msgcenter WHERE username = ? AND type = ? "
                                  "AND time = (SELECT MAX(time) FROM msgcenter WHERE username = ? AND type = ?)"),
            { user, type, user, type }, rows)
        || rows.isEmpty())
        return 0;
    return rows.first().time;
}

bool SqliteInterface::queryMsgData(int time, QList<MsgDBSaveStru> &out)
{
    return queryRows(QStringLiteral("SELECT username, type, time, remark FROM msgcenter WHERE username = ? "
                                    "AND time >= ? ORDER BY time DESC, rowid DESC"),
        { loginUserName(), time }, out);
}

bool SqliteInterface::queryMsgData(int time, QList<MsgDBSaveStru> &out, int offset, int count)
{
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
    QReadLocker lock(&m_lock);
    // A connection belongs to the thread that made it, and queries come from any thread: each gets its own.
    ConnectionGuard guard { uniqueConnectionName("query") };
    QString error;
    if (!openConnection(guard.name, &error)) {
        qCWarning(lcMsgStore) << "Error: query failed." << error;
        return false;
    }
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
    m_writer->closeStore();
    QMutexLocker lock(&m_stateMutex);
    m_available = false;
}
