/*
 * The tests save message rows through a SqliteInterface and check them twice over: through the
 * store's own queries, and by reading the SQLite file on a separate connection. Saving puts a row
 * in a queue that a writer empties later, so checks on a running store poll with QTRY macros,
 * while checks after close() or destruction read the file at once. Queries answer for the login
 * user held in the process-wide VexBusinessData, which setLoginUser() must set first. A message
 * handler installed for the run counts the store's warnings, so tests can demand one report per
 * outage rather than one per retry.
 */
#include "RecordText.h"
#include "SqliteInterface.h"
#include "VexBusinessData.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>

namespace {

// Queries return the rows of this user, so call it before queryMsgData() or queryMaxTimeDate().
// The account sits in a singleton and stays set for the tests that follow.
void setLoginUser(const QByteArray &name)
{
    TSTradingUserInfoField user {};
    // Copying one byte less than the field holds leaves the last zero of the zeroed struct in
    // place, so a long name is cut but still ends.
    std::strncpy(user.UserName, name.constData(), sizeof user.UserName - 1);
    VexBusinessData::GetInstance()->SetLoginAccount(user);
}

// Starts from a zeroed record, so fields not set here hold zeros. A remark too long for its field
// is cut by RecordText::fill between characters, which the long remark row of roundTrip() relies
// on.
MsgDBSaveStru makeRow(const QByteArray &user, int type, qint64 time, const QByteArray &remark)
{
    MsgDBSaveStru row {};
    RecordText::fill(row.username, user.toStdString());
    row.type = static_cast<unsigned short>(type);
    row.time = time;
    RecordText::fill(row.remark, remark.toStdString());
    return row;
}

// The rows of the file as the test reads them on a connection of its own: "user|type|time|remark" in insert order.
QStringList rowsInFile(const QString &path)
{
    QStringList rows;
    {
        // The inner block ends the query and the connection handle before removeDatabase() runs;
        // Qt warns and leaves queries invalid when a connection is removed while still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("test.reader"));
        db.setDatabaseName(path);
        // A file that does not open, or has no table yet, yields an empty list instead of a
        // failure, which lets tests poll this function while the writer is still busy.
        if (db.open()) {
            QSqlQuery q(db);
            q.exec(QStringLiteral("SELECT username, type, time, remark FROM msgcenter ORDER BY rowid"));
            while (q.next())
                rows << QStringLiteral("%1|%2|%3|%4")
                            .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                q.value(3).toString());
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("test.reader"));
    return rows;
}

QStringList times(const QList<MsgDBSaveStru> &rows)
{
    QStringList out;
    for (const MsgDBSaveStru &r : rows)
        out << QString::number(r.time);
    return out;
}

// Counts the store's "cannot be used" reports.
QAtomicInt unavailableReports;
// Atomic, because Qt calls the message handler on whichever thread logs, and the store may log
// from its writer as well as from the test's thread.
QAtomicInt cannotWriteReports;
// Guards droppedReports, a plain list that the handler may extend while a test reads or clears it.
QMutex droppedMutex;
QStringList droppedReports;
QtMessageHandler previousHandler = nullptr;
// Recognises the store's reports by a fragment of their text, so rewording those warnings in the
// store breaks the counts here. Each message then goes on to the handler that was installed
// before, which keeps the normal test log complete.
void countReports(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && message.contains(QLatin1String("cannot be used")))
        unavailableReports.ref();
    if (type == QtWarningMsg && message.contains(QLatin1String("cannot write")))
        cannotWriteReports.ref();
    if (type == QtWarningMsg && message.contains(QLatin1String("rows were dropped"))) {
        QMutexLocker lock(&droppedMutex);
        droppedReports << message;
    }
    previousHandler(type, context, message);
}

} // namespace

// The report counters outlive a single test, so tests compare against a value taken at their start
// or clear the list first.
class tst_SqliteInterface : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void roundTrip_data();
    void roundTrip();
    void pagingAndNewest();
    void burstKeepsOrder();
    void rowsQueuedBeforeInitAndAtExitAreWritten();
    void unopenableStoreIsReportedOnce();
    void damagedFileIsKeptAside();
    void outageKeepsRowsAndRecovers_data();
    void outageKeepsRowsAndRecovers();
    void closeWhileRowsArrive();

private:
    // The path has to be set before init() opens the file. A pointer is returned so that a test
    // can destroy or close the store at a moment of its choosing.
    std::unique_ptr<SqliteInterface> openStore(const QString &path)
    {
        auto store = std::make_unique<SqliteInterface>();
        store->setDatabasePath(path);
        store->init();
        return store;
    }
    // One folder for the whole run, removed with the test object. Tests sharing it use different
    // file names; those that inspect or block fixed names beside the database make a folder of
    // their own.
    QTemporaryDir m_dir;
};

void tst_SqliteInterface::initTestCase()
{
    QVERIFY(m_dir.isValid());
    previousHandler = qInstallMessageHandler(countReports);
}

void tst_SqliteInterface::cleanupTestCase()
{
    // Puts the former handler back, so messages logged after the tests no longer pass through
    // countReports().
    qInstallMessageHandler(previousHandler);
}

void tst_SqliteInterface::roundTrip_data()
{
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<QByteArray>("remark");
    QTest::addColumn<QByteArray>("expectedRemark");

    // The name holds both kinds of quotes and a complete SQL statement. It comes back unchanged
    // only if the store keeps values apart from the statement text.
    QTest::newRow("quotes in the user name") << QByteArray("O'Brien \"desk\"'; DROP TABLE msgcenter;--")
                                             << QByteArray("it's \"quoted\"") << QByteArray("it's \"quoted\"");
    QTest::newRow("chinese texts") << QByteArray("交易员张三") << QByteArray("行情连接断开，重连成功")
                                   << QByteArray("行情连接断开，重连成功");
    QTest::newRow("empty remark") << QByteArray("trader") << QByteArray() << QByteArray();
    // 200 three-byte characters: 170 of them (510 bytes) fit the record's 511, none is split.
    const QByteArray longText = QString(200, QChar(0x884C)).toUtf8();
    QTest::newRow("long remark cut on a character boundary")
        << QByteArray("trader") << longText << QString(170, QChar(0x884C)).toUtf8();
}

void tst_SqliteInterface::roundTrip()
{
    QFETCH(QByteArray, user);
    QFETCH(QByteArray, remark);
    QFETCH(QByteArray, expectedRemark);

    // The data tag gives each row a fresh file. The last two rows share the user "trader", so in a
    // common file the second of them would find two records where one is expected.
    const QString path = m_dir.filePath(QStringLiteral("roundtrip-%1.db").arg(QTest::currentDataTag()));
    auto store = openStore(path);
    QVERIFY(store->isAvailable());
    setLoginUser(user);

    MsgDBSaveStru row = makeRow(user, 5, 1700000000, remark);
    QVERIFY(store->saveMsgData(row));

    QList<MsgDBSaveStru> out;
    // The row is written some time after saveMsgData() returns, hence the polling. The comma
    // expression empties the list before each try, so results of an earlier try cannot add to the
    // count.
    QTRY_VERIFY((out.clear(), store->queryMsgData(0, out), out.size() == 1));
    QCOMPARE(QByteArray(out[0].username), user);
    QCOMPARE(int(out[0].type), 5);
    QCOMPARE(out[0].time, qint64(1700000000));
    QCOMPARE(QByteArray(out[0].remark), expectedRemark);
    // What lies in the file is UTF-8 text, not bytes read as Latin-1.
    QCOMPARE(rowsInFile(path).value(0).section(QLatin1Char('|'), 0, 0), QString::fromUtf8(user));
    // Another user's view holds nothing.
    setLoginUser("someone else");
    out.clear();
    QVERIFY(store->queryMsgData(0, out));
    QVERIFY(out.isEmpty());
}

void tst_SqliteInterface::pagingAndNewest()
{
    auto store = openStore(m_dir.filePath(QStringLiteral("paging.db")));
    setLoginUser("pager");
    QList<MsgDBSaveStru> rows;
    for (int i = 1; i <= 12; ++i)
        rows << makeRow("pager", 3, 1000 + i, "r" + QByteArray::number(i));
    // Of the 14 rows, 13 belong to "pager". The foreign row has the latest time of type 3, so it
    // would show up in the newest-time check below if the user were not part of the filter.
    rows << makeRow("other", 3, 5000, "not mine") << makeRow("pager", 4, 900, "old type 4");
    QVERIFY(store->saveMsgDatas(rows));

    QList<MsgDBSaveStru> all;
    QTRY_VERIFY((all.clear(), store->queryMsgData(0, all), all.size() == 13));

    QList<MsgDBSaveStru> page;
    // The arguments are earliest time, result, offset and page size. Twelve rows lie at or after
    // 1000, newest first; skipping ten leaves 1002 and 1001, a page shorter than the five asked
    // for. The row of time 900 falls below the bound.
    QVERIFY(store->queryMsgData(1000, page, 10, 5));
    QCOMPARE(times(page), QStringList({ "1002", "1001" }));
    page.clear();
    // The time bound is inclusive: 1011 itself is returned together with 1012.
    QVERIFY(store->queryMsgData(1011, page, 0, 5));
    QCOMPARE(times(page), QStringList({ "1012", "1011" }));

    QCOMPARE(store->queryMaxTimeDate(3), qint64(1012));
    QCOMPARE(store->queryMaxTimeDate(4), qint64(900));
    // A type without rows gives 0, not an error.
    QCOMPARE(store->queryMaxTimeDate(7), qint64(0));
}

void tst_SqliteInterface::burstKeepsOrder()
{
    const QString path = m_dir.filePath(QStringLiteral("burst.db"));
    auto store = openStore(path);
    QStringList expected;
    for (int i = 0; i < 100; ++i) {
        // The times repeat every seven rows (row 7 has time 2000 again), so sorting by time could
        // not restore the order; the rows must reach the file in the order they were saved.
        MsgDBSaveStru row = makeRow("burst", 6, 2000 + (i % 7), "n" + QByteArray::number(i));
        QVERIFY(store->saveMsgData(row));
        expected << QStringLiteral("burst|6|%1|n%2").arg(2000 + (i % 7)).arg(i);
    }
    // Waits for the full number first, then compares the contents once, so a half-written burst is
    // not mistaken for a wrong order.
    QTRY_COMPARE(rowsInFile(path).size(), 100);
    QCOMPARE(rowsInFile(path), expected);
}

void tst_SqliteInterface::rowsQueuedBeforeInitAndAtExitAreWritten()
{
    const QString path = m_dir.filePath(QStringLiteral("drain.db"));
    {
        SqliteInterface store;
        store.setDatabasePath(path);
        MsgDBSaveStru early = makeRow("drain", 8, 10, "before init");
        // Saved before the file is open: the row has to wait in the queue and come out ahead of
        // the 500 rows saved after init().
        store.saveMsgData(early);
        store.init();
        QList<MsgDBSaveStru> rows;
        for (int i = 0; i < 500; ++i)
            rows << makeRow("drain", 8, 11 + i, "queued at exit");
        store.saveMsgDatas(rows);
        // Destroyed at once: the writer finishes the queue before it ends.
    }
    // One early row and 500 later ones. No polling is needed, since the destructor has returned
    // and with it the writer has finished.
    QCOMPARE(rowsInFile(path).size(), 501);
    QCOMPARE(rowsInFile(path).first(), QStringLiteral("drain|8|10|before init"));

    // A second start on the same file works on the existing table; close() also writes what is queued.
    auto again = openStore(path);
    QVERIFY(again->isAvailable());
    MsgDBSaveStru late = makeRow("drain", 8, 9999, "closing");
    again->saveMsgData(late);
    again->close();
    QCOMPARE(rowsInFile(path).size(), 502);
    // After close() the store is unavailable but not used up: the next init() opens the same file
    // again, and the query below finds the row that close() wrote.
    QVERIFY(!again->isAvailable());
    again->init();
    setLoginUser("drain");
    QCOMPARE(again->queryMaxTimeDate(8), qint64(9999));
}

void tst_SqliteInterface::unopenableStoreIsReportedOnce()
{
    // A folder that cannot exist (its parent is a file) fails for every user, root included.
    QFile blocker(m_dir.filePath(QStringLiteral("not-a-folder")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Other tests may have raised the counter, so only the difference counts.
    const int before = unavailableReports.loadAcquire();

    SqliteInterface store;
    store.setDatabasePath(m_dir.filePath(QStringLiteral("not-a-folder/HalvaneKal.db")));
    // init() returns true although the file cannot be opened; the failure shows in isAvailable()
    // and lastError(). Callers must not take its result as proof of a working store.
    QVERIFY(store.init());
    QVERIFY(!store.isAvailable());
    QVERIFY(!store.lastError().isEmpty());
    store.init();
    MsgDBSaveStru row = makeRow("nobody", 3, 1, "dropped");
    // Saving still succeeds, as the row is merely accepted, whereas a query reports failure and
    // the newest time falls back to 0. Neither this nor the second init() may add another report.
    QVERIFY(store.saveMsgData(row));
    QList<MsgDBSaveStru> out;
    QVERIFY(!store.queryMsgData(0, out));
    QCOMPARE(store.queryMaxTimeDate(3), qint64(0));
    QCOMPARE(unavailableReports.loadAcquire() - before, 1);
}

void tst_SqliteInterface::damagedFileIsKeptAside()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("HalvaneKal.db"));
    // The text does not begin with SQLite's file header, so SQLite refuses the file as not being a
    // database.
    const QByteArray garbage = QByteArray("this is no database, but it holds somebody's history\n").repeated(200);
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(garbage);
    }
    auto store = openStore(path);
    QVERIFY(store->isAvailable());

    // The damaged file is renamed beside the original with a suffix, and its bytes must be
    // unchanged, so the user's history can still be examined. A new store then works under the old
    // name.
    const QStringList aside = QDir(dir.path()).entryList({ QStringLiteral("HalvaneKal.db.damaged-*") });
    QCOMPARE(aside.size(), 1);
    QFile kept(dir.filePath(aside.first()));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), garbage);

    setLoginUser("fresh");
    MsgDBSaveStru row = makeRow("fresh", 3, 77, "new store");
    store->saveMsgData(row);
    QTRY_COMPARE(store->queryMaxTimeDate(3), qint64(77));
}

void tst_SqliteInterface::outageKeepsRowsAndRecovers_data()
{
    QTest::addColumn<QString>("outage");
    QTest::addColumn<int>("queueLimit");
    QTest::addColumn<int>("saved");

    // Another program holds an exclusive lock on the file past the busy time-out, at start or later; or the
    // disk refuses writes (the rollback journal cannot be made, as on a full or read-only disk).
    QTest::newRow("locked at start") << "start" << 100 << 8;
    // With 8 rows saved and room for 5, the three oldest are dropped and r3 to r7 remain. A limit
    // of 100 drops nothing.
    QTest::newRow("locked at start, queue bound") << "start" << 5 << 8;
    QTest::newRow("locked while writing") << "write" << 100 << 8;
    QTest::newRow("locked while writing, queue bound") << "write" << 5 << 8;
    QTest::newRow("disk refuses writes") << "disk" << 100 << 8;
    QTest::newRow("disk refuses writes, queue bound") << "disk" << 5 << 8;
}

void tst_SqliteInterface::outageKeepsRowsAndRecovers()
{
    QFETCH(QString, outage);
    QFETCH(int, queueLimit);
    QFETCH(int, saved);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("HalvaneKal.db"));
    openStore(path)->close(); // the file and its table exist

    const QString blockerName = QStringLiteral("test.blocker");
    {
        // The handle lives in this block only; the lambdas look the connection up by name. No copy
        // is left over when removeDatabase() is called later.
        QSqlDatabase blocker = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), blockerName);
        blocker.setDatabaseName(path);
        QVERIFY(blocker.open());
    }
    // BEGIN EXCLUSIVE holds the lock on the connection until COMMIT, beyond the life of the query
    // object. Passing false to database() fetches the connection without trying to open it.
    const auto lockFile = [&] {
        QSqlQuery q(QSqlDatabase::database(blockerName, false));
        return q.exec(QStringLiteral("BEGIN EXCLUSIVE"));
    };
    const auto unlockFile = [&] {
        QSqlQuery q(QSqlDatabase::database(blockerName, false));
        return q.exec(QStringLiteral("COMMIT"));
    };
    const int reportsBefore = cannotWriteReports.loadAcquire();
    {
        QMutexLocker lock(&droppedMutex);
        droppedReports.clear();
    }

    SqliteInterface store;
    store.setDatabasePath(path);
    // Small time-outs and pauses let several failed tries and the recovery fit into the waiting
    // time of the QTRY macros. They are set before init(), like the queue limit.
    store.setBusyTimeout(20);
    store.setRetryPauses(10, 80);
    store.setQueueLimit(queueLimit);
    // The moment decides the case: a lock taken before init() makes the store start unavailable,
    // one taken after it hits a store that opened normally.
    if (outage == QLatin1String("start"))
        QVERIFY(lockFile());
    QVERIFY(store.init());
    QCOMPARE(store.isAvailable(), outage != QLatin1String("start"));
    // For the disk case a folder takes the name of SQLite's rollback journal. SQLite cannot create
    // the journal there, so write transactions fail although the database file itself is
    // untouched.
    if (outage == QLatin1String("write"))
        QVERIFY(lockFile());
    else if (outage == QLatin1String("disk"))
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("HalvaneKal.db-journal")));

    QStringList expected;
    for (int i = 0; i < saved; ++i) {
        MsgDBSaveStru row = makeRow("outage", 4, 100 + i, "r" + QByteArray::number(i));
        QVERIFY(store.saveMsgData(row));
        expected << QStringLiteral("outage|4|%1|r%2").arg(100 + i).arg(i);
    }
    // For 8 saved and a limit of 5, kept is 5 and mid(3) leaves the five newest rows as the
    // expected contents.
    const int kept = qMin(saved, queueLimit);
    expected = expected.mid(saved - kept);
    QTRY_VERIFY(!store.isAvailable());
    // Kept while the outage lasts: only the bound drops, oldest first. One row may be in the writer's hands,
    // for each try takes it from the queue (on a loaded machine, most of the time); that it is not lost shows in
    // the file below.
    const auto keptOnly = [&] {
        // Read once, so both comparisons judge the same number while the writer keeps taking rows
        // out and putting them back.
        const int pending = store.pendingRows();
        return store.droppedRows() == qint64(saved - kept) && (pending == kept || pending == kept - 1);
    };
    QTRY_VERIFY2(keptOnly(),
        qPrintable(QStringLiteral("%1 pending, %2 dropped").arg(store.pendingRows()).arg(store.droppedRows())));
    // A store that failed at start gives no "cannot write" warning; one that failed later gives
    // exactly one, however many retries follow.
    QCOMPARE(cannotWriteReports.loadAcquire() - reportsBefore, outage == QLatin1String("start") ? 0 : 1);

    if (outage == QLatin1String("disk"))
        QVERIFY(QDir(dir.filePath(QStringLiteral("HalvaneKal.db-journal"))).removeRecursively());
    else
        QVERIFY(unlockFile());
    QSqlDatabase::removeDatabase(blockerName);

    // Comparing the whole list shows that retries neither doubled nor reordered rows. Only after
    // that must the store be available again, with its count of dropped rows back at 0.
    QTRY_COMPARE(rowsInFile(path), expected);
    QTRY_VERIFY(store.isAvailable());
    QCOMPARE(store.droppedRows(), qint64(0));
    QMutexLocker lock(&droppedMutex);
    // The loss is told once, after recovery, as a total such as "3 rows were dropped", not row by
    // row.
    if (saved > kept) {
        QCOMPARE(droppedReports.size(), 1);
        QVERIFY2(droppedReports.first().contains(QStringLiteral("%1 rows were dropped").arg(saved - kept)),
            qPrintable(droppedReports.first()));
    } else {
        QCOMPARE(droppedReports.size(), 0);
    }
}

// Closing, opening again and ending while another thread keeps saving rows: nothing may touch a connection that
// is closed or gone, and what is written stays in order without doubles.
void tst_SqliteInterface::closeWhileRowsArrive()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("HalvaneKal.db"));
    for (int round = 0; round < 20; ++round) {
        auto store = std::make_unique<SqliteInterface>();
        store->setDatabasePath(path);
        store->init();
        std::atomic<bool> feeding { true };
        std::atomic<int> fed { 0 };
        std::thread feeder([&] {
            for (int i = 0; feeding && i < 60; i += 10) {
                QList<MsgDBSaveStru> rows;
                // Times rise across batches and rounds: round 1 ends at 1000059 at the latest and
                // round 2 starts at 2000000. The final check depends on this.
                for (int k = 0; k < 10; ++k)
                    rows << makeRow("exit", 5, round * 1000000 + i + k, "row");
                store->saveMsgDatas(rows);
                fed += 10;
            }
        });
        // At least two batches have been handed over before close() runs, so it has rows to deal
        // with while the feeder may still be adding more.
        QTRY_VERIFY(fed.load() >= 20);
        store->close();
        store->init();
        // Odd rounds end with shutdown(), even ones with a second close(), so both ways of ending
        // meet arriving rows.
        if (round % 2)
            store->shutdown();
        else
            store->close();
        // The feeder uses the store and the two atomics by reference, so it must be joined before
        // the store is destroyed and the round's locals go.
        feeding = false;
        feeder.join();
        store.reset();
    }
    const QStringList rows = rowsInFile(path);
    QVERIFY(!rows.isEmpty());
    // Starting at -1 lets the first time, 0, pass. The strict comparison finds doubles and swapped
    // rows but allows gaps, because rows saved around a close need not reach the file.
    qint64 previous = -1;
    for (const QString &row : rows) {
        const qint64 time = row.section(QLatin1Char('|'), 2, 2).toLongLong();
        QVERIFY2(time > previous, qPrintable(row));
        previous = time;
    }
}

QTEST_GUILESS_MAIN(tst_SqliteInterface)
#include "tst_sqliteinterface.moc"
