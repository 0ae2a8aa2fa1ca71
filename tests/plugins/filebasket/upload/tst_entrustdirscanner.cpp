// The order side's request directory: which files are taken (today, well named, regular, settled), the claim by
// rename into the owner-only archive, validation with result rows and statistics, the hand-over of accepted lines
// to the send queues, and a name seen again left alone.

#include "FilebasketFixture.h"

#include <FileOrderVocabulary.h>
#include <WaitBound.h>
#include <upload/EntrustDirScanner.h>
#include <upload/EntrustOrderManager.h>
#include <upload/FileOrderJournal.h>
#include <upload/FileOrderPipeline.h>
#include <upload/FileStatisticStore.h>
#include <upload/OrderFileValidator.h>
#include <upload/OrderResult.h>

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

using namespace filebasket;
using namespace fbtest;

namespace {

const QDate kToday(2026, 12, 18);

QString header()
{
    return orderFileColumns().join(',');
}

QString orderLine(const QString &qty = "100")
{
    return QStringLiteral("C001,%1,%2,600000,101,1,2,10.5,%3,,,,,").arg(kSpot, kSpotShanghai, qty);
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The warnings logged while it lives, from any thread; the others go on to the test's own handler.
class WarningLog
{
public:
    WarningLog()
    {
        s_lines.clear();
        s_previous = qInstallMessageHandler(&WarningLog::handle);
    }
    ~WarningLog() { qInstallMessageHandler(s_previous); }
    QStringList lines() const
    {
        QMutexLocker lock(&s_mutex);
        return s_lines;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (type == QtWarningMsg) {
            QMutexLocker lock(&s_mutex);
            s_lines << text;
            return;
        }
        if (s_previous)
            s_previous(type, context, text);
    }
    static QMutex s_mutex;
    static QStringList s_lines;
    static QtMessageHandler s_previous;
};
QMutex WarningLog::s_mutex;
QStringList WarningLog::s_lines;
QtMessageHandler WarningLog::s_previous = nullptr;

} // namespace

class tst_EntrustDirScanner : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_requests;
    std::unique_ptr<QTemporaryDir> m_replies;
    std::unique_ptr<FileStatisticStore> m_store;
    std::unique_ptr<OrderResult> m_results;
    std::unique_ptr<EntrustOrderManager> m_sender;
    std::unique_ptr<FileStatisticStore> m_startStore; // the desk's statistics after a start
    std::unique_ptr<EntrustDirScanner> m_scanner;
    std::atomic<qint64> m_fakeNow { 0 }; // 0: the scanner reads the wall clock

    // Holds the scan thread inside one pass, once it has listed the directory (a pass reads the clock just after
    // its listing): armed for one pass, opened by the test.
    std::mutex m_passMutex;
    std::condition_variable m_passWake;
    std::atomic<QThread *> m_passThread { nullptr }; // the scan thread, once a test holds its passes
    bool m_holdPass = false;
    bool m_passHeld = false;
    quint64 m_passGeneration = 0;
    void holdIfArmed()
    {
        if (QThread::currentThread() != m_passThread.load())
            return;
        std::unique_lock<std::mutex> lock(m_passMutex);
        if (!m_holdPass)
            return;
        m_holdPass = false;
        m_passHeld = true;
        const quint64 entered = m_passGeneration;
        m_passWake.notify_all();
        m_passWake.wait(lock, [&] { return m_passGeneration != entered; });
    }
    bool waitForHeldPass()
    {
        std::unique_lock<std::mutex> lock(m_passMutex);
        return m_passWake.wait_for(
            lock, std::chrono::milliseconds(vextest::waitBound()), [this] { return m_passHeld; });
    }
    void letPassGo()
    {
        std::lock_guard<std::mutex> lock(m_passMutex);
        m_holdPass = false;
        m_passHeld = false;
        ++m_passGeneration;
        m_passWake.notify_all();
    }

    std::unique_ptr<EntrustDirScanner> makeScanner(FileStatisticStore *store)
    {
        IntakeTargets targets;
        targets.store = store;
        targets.results = m_results.get();
        targets.sender = m_sender.get();
        targets.today = [] { return kToday; };
        targets.workers = 2;
        targets.clock = [this] {
            holdIfArmed();
            const qint64 fake = m_fakeNow;
            return fake != 0 ? fake : QDateTime::currentMSecsSinceEpoch();
        };
        auto scanner = std::make_unique<EntrustDirScanner>(targets);
        scanner->setRequestDir(m_requests->path());
        return scanner;
    }

    QString requestPath(const QString &name) const { return m_requests->path() + '/' + name; }
    QString archivePath(const QString &name) const { return m_requests->path() + "/sourcefiles/2026-12-18/" + name; }
    // Writes a request file that has not changed for a minute.
    void drop(const QString &name, const QStringList &lines, bool settled = true)
    {
        QFile file(requestPath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write((lines.join('\n') + '\n').toUtf8());
        file.flush();
        if (settled)
            QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
        file.close();
    }
    void scanAndSettle()
    {
        m_scanner->scanOnce();
        QTRY_COMPARE(m_scanner->filesInWork(), 0);
    }
    QVector<FileRequestRecord> queued()
    {
        QVector<FileRequestRecord> all;
        QVector<FileRequestRecord> batch;
        QString account;
        while (m_sender->takeBatch(batch, &account)) {
            all += batch;
            batch.clear();
            m_sender->finishBatch(account);
        }
        return all;
    }
    QByteArray resultRows()
    {
        QFile file(m_results->filePath(OrderResult::OrderFile));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        file.readLine();
        return file.readAll();
    }
    // A start after a stop: a scanner of its own, with the desk's statistics in store, recovers from the journal
    // and the result file.
    void recoverAtStart(FileOrderJournal &journal, FileStatisticStore &store, const HoldingLookup &lookup)
    {
        IntakeTargets targets;
        targets.store = &store;
        targets.results = m_results.get();
        targets.sender = m_sender.get();
        targets.today = [] { return kToday; };
        targets.workers = 1;
        EntrustDirScanner restarted(targets);
        restarted.setRequestDir(m_requests->path());
        restarted.setJournal(&journal);
        // The rows the writer still keeps back count as written, as the pipeline's start counts them.
        restarted.recover(FileOrderJournal::read(journal.pathFor(kToday)),
            FileOrderPipeline::rowsOf(
                { m_results->filePath(OrderResult::OrderFile) }, { m_results->withheldRows(OrderResult::OrderFile) }),
            lookup);
    }

private slots:
    void initTestCase() { seedStore(); }
    void init()
    {
        m_requests = std::make_unique<QTemporaryDir>();
        m_replies = std::make_unique<QTemporaryDir>();
        m_store = std::make_unique<FileStatisticStore>();
        m_results = std::make_unique<OrderResult>(m_store.get());
        QVERIFY(m_results->open(m_replies->path()));
        m_sender = std::make_unique<EntrustOrderManager>();
        m_fakeNow = 0;
        m_scanner = makeScanner(m_store.get());
    }
    void cleanup()
    {
        letPassGo();
        m_scanner.reset();
        m_passThread = nullptr;
        m_startStore.reset();
        m_sender.reset();
        m_results.reset();
    }

    void takesOnlyTodaysWellNamedRegularFiles()
    {
        const QStringList good { header(), orderLine() };
        drop("order_acc_20261218093015123.csv", good);
        drop("order_acc_20261217093015123.csv", good); // another day
        drop("order_a_b_20261218093015123.csv", good); // four parts
        drop("order_acc_2026121809301512.csv", good); // 16 characters
        drop(QString("order_a\x01") + "c_20261218093015124.csv", good); // control character
        drop("ORDER_caps_20261218093015125.csv", good); // patterns ignore case
        drop("order_中文账户_20261218093015126.csv", good); // any other text in the middle
        QFile outside(m_requests->path() + "/elsewhere.csv");
        QVERIFY(outside.open(QIODevice::WriteOnly));
        outside.write((header() + '\n' + orderLine() + '\n').toUtf8());
        outside.close();
        QVERIFY(QFile::link(outside.fileName(), requestPath("order_link_20261218093015127.csv")));
        QVERIFY(QDir(m_requests->path()).mkdir("order_dir_20261218093015128.csv"));

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("order_a_b_20261218093015123文件名字不正确"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("order_acc_2026121809301512文件名字不正确"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("控制字符"));
        scanAndSettle();
        scanAndSettle(); // wrong names are not logged again

        QVERIFY(QFileInfo::exists(archivePath("order_acc_20261218093015123.csv")));
        QVERIFY(QFileInfo::exists(archivePath("ORDER_caps_20261218093015125.csv")));
        QVERIFY(QFileInfo::exists(archivePath("order_中文账户_20261218093015126.csv")));
        QVERIFY(!QFileInfo::exists(requestPath("order_acc_20261218093015123.csv")));
        for (const char *left : { "order_acc_20261217093015123.csv", "order_a_b_20261218093015123.csv",
                 "order_acc_2026121809301512.csv", "order_link_20261218093015127.csv" })
            QVERIFY2(QFileInfo::exists(requestPath(left)) || QFileInfo(requestPath(left)).isSymLink(), left);
        QVERIFY(QFileInfo(requestPath("order_link_20261218093015127.csv")).isSymLink());
        QCOMPARE(queued().size(), 3);
        QCOMPARE(QFile::permissions(m_requests->path() + "/sourcefiles") & 0x0777,
            QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
    }

    void growingFileWaits()
    {
        drop("order_grow_20261218100000001.csv", { header(), orderLine() }, false);
        scanAndSettle();
        QVERIFY(QFileInfo::exists(requestPath("order_grow_20261218100000001.csv")));
        QFile file(requestPath("order_grow_20261218100000001.csv"));
        QVERIFY(file.open(QIODevice::Append));
        file.write((orderLine("200") + '\n').toUtf8());
        file.close();
        scanAndSettle();
        QVERIFY(QFileInfo::exists(requestPath("order_grow_20261218100000001.csv")));
        scanAndSettle(); // unchanged since the last scan, but seen changing: its writer may only pause
        QVERIFY(QFileInfo::exists(requestPath("order_grow_20261218100000001.csv")));
        QVERIFY(file.open(QIODevice::Append));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-3), QFileDevice::FileModificationTime));
        file.close();
        scanAndSettle(); // quiet for two seconds: taken
        QVERIFY(QFileInfo::exists(archivePath("order_grow_20261218100000001.csv")));
        QCOMPARE(queued().size(), 2);
    }

    // A file renamed in arrived whole: the first scan that finds it takes it, and a timed scan wakes for it at once.
    // One written to after its rename goes back to the settle rule.
    void renamedInFileIsTakenAtFirstSight()
    {
        scanAndSettle(); // the directory is watched from the first scan on
        const QString whole = "order_whole_20261218100000020.csv";
        const QString rewritten = "order_rewritten_20261218100000021.csv";
        for (const QString &name : { whole, rewritten }) {
            QFile file(requestPath(".writing"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write((header() + '\n' + orderLine() + '\n').toUtf8());
            file.close();
            QVERIFY(QFile::rename(requestPath(".writing"), requestPath(name)));
        }
        QFile file(requestPath(rewritten));
        QVERIFY(file.open(QIODevice::Append));
        file.write((orderLine("300") + '\n').toUtf8());
        file.close();
        scanAndSettle();
        QVERIFY(QFileInfo::exists(archivePath(whole)));
        QVERIFY(QFileInfo::exists(requestPath(rewritten)));
        QCOMPARE(queued().size(), 1);
        scanAndSettle(); // unchanged since the last scan
        QVERIFY(QFileInfo::exists(archivePath(rewritten)));
        QCOMPARE(queued().size(), 2);

        // The timed scan of a minute finds a renamed-in file without waiting for its next turn: the first file is
        // taken by the scan at the start, the second only by a wake.
        m_scanner->setInterval(60000);
        m_scanner->setMode(1);
        m_scanner->start();
        m_scanner->setPaused(false);
        for (const QString &name : { QStringLiteral("order_first_20261218100000022.csv"),
                 QStringLiteral("order_woken_20261218100000023.csv") }) {
            QFile dropped(requestPath(".writing"));
            QVERIFY(dropped.open(QIODevice::WriteOnly));
            dropped.write((header() + '\n' + orderLine() + '\n').toUtf8());
            dropped.close();
            QVERIFY(QFile::rename(requestPath(".writing"), requestPath(name)));
            QTRY_VERIFY(QFileInfo::exists(archivePath(name)));
        }
        m_scanner->stopScanning();
    }

    // A file renamed in arrived whole, its last line too where that line has no line feed: read at once, the last
    // line sent as written.
    void renamedInFileWithoutLastLineFeedIsReadWhole()
    {
        scanAndSettle(); // the directory is watched from the first scan on
        const QString name = "order_nofeed_20261218100000024.csv";
        QFile file(requestPath(".writing"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write((header() + '\n' + orderLine() + '\n' + orderLine("250")).toUtf8());
        file.close();
        QVERIFY(QFile::rename(requestPath(".writing"), requestPath(name)));
        scanAndSettle();
        const QVector<FileRequestRecord> sent = queued();
        QCOMPARE(sent.size(), 2);
        QCOMPARE(double(sent.at(1).payload.entrust.entrustQuantity), 250.0);
        scanAndSettle();
        QVERIFY(resultRows().isEmpty());
    }

    // A writer that kept the file open writes on into the archived copy: every line beyond what was read gets its
    // own row, a cut last line once the writer has been quiet for the longer time, and the desk counts them.
    void linesWrittenAfterTheReadGetRows()
    {
        const QString name = "order_late_20261218100000010.csv";
        drop(name, { header(), orderLine() });
        scanAndSettle();
        QCOMPARE(queued().size(), 1);
        QFile file(archivePath(name));
        QVERIFY(file.open(QIODevice::Append));
        file.write((orderLine("200") + '\n' + orderLine("300") + "\nC001," + kSpot).toUtf8());
        file.flush();
        scanAndSettle();
        QByteArray rows = resultRows();
        QCOMPARE(rows.count("文件被取走后仍在写入，该行未读取，未发送"), 2);
        QVERIFY2(rows.contains(",C001,10880001,0,600000,101,,0,,-1,第2行 文件被取走后仍在写入"), rows.constData());
        QVERIFY(rows.contains("第3行 文件被取走后仍在写入"));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-3), QFileDevice::FileModificationTime));
        scanAndSettle(); // quiet, but its last line may still be growing
        QCOMPARE(resultRows(), rows);
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-11), QFileDevice::FileModificationTime));
        file.close();
        scanAndSettle();
        rows = resultRows();
        QCOMPARE(rows.count("文件被取走后仍在写入，该行未读取，未发送"), 3);
        // Two fields: no column's position is certain.
        QVERIFY(rows.contains("order_late_20261218100000010,,,0,,0,,0,,-1,第4行 文件被取走后仍在写入"));
        scanAndSettle();
        QCOMPARE(resultRows(), rows);
        QVERIFY(queued().isEmpty());
        QList<FileStatistic> files;
        m_store->AllFileStatistics(files);
        QCOMPARE(files.size(), 1);
        QCOMPARE(files.first().totalCount, 4);
        QCOMPARE(files.first().failCount, 3);
        QCOMPARE(files.first().status, 3);
    }

    // The desk stops (or is killed) and starts again: a taken file stays watched for growth. Every line its writer
    // adds to the archived copy, before the stop, while the desk is down or after the start, gets its row once,
    // at every later start too, and each start's desk counts it; nothing of it is sent. The file is taken with its
    // header, a line and readTail; then each stage appends to it (a line half written stays unread until it is
    // whole). A row is its fund account and its text; the taken line, never journalled as sent, is not sent. Where
    // the result file is moved away before each start, the rows are those of all its files together.
    void growthAfterARestartGetsItsRows_data()
    {
        QTest::addColumn<bool>("moved");
        QTest::addColumn<QByteArray>("readTail");
        QTest::addColumn<QByteArray>("beforeStop");
        QTest::addColumn<QByteArray>("whileDown");
        QTest::addColumn<QByteArray>("afterStart");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("failed"); // of the file's lines, the header not counted
        const auto line = [](const char *qty) { return (orderLine(qty) + '\n').toUtf8(); };
        const QByteArray cut = orderLine("200").toUtf8().left(9); // "C001,1088"
        const QByteArray rest = (orderLine("200") + '\n').toUtf8().mid(9);
        const auto late = [](int line) {
            return QStringLiteral("%1 第%2行 文件被取走后仍在写入，该行未读取，未发送").arg(kSpot).arg(line);
        };
        const QString cutRead = QStringLiteral(" 第2行内容数量有误，应有14，实际为2");
        QTest::newRow("a line written after the start")
            << false << QByteArray() << QByteArray() << QByteArray() << line("200") << QStringList { late(2) } << 1;
        QTest::newRow("lines written while the desk was down")
            << false << QByteArray() << QByteArray() << line("200") + line("300") << QByteArray()
            << QStringList { late(2), late(3) } << 2;
        QTest::newRow("a row written before the stop is not written again")
            << false << QByteArray() << line("200") << line("300") << line("400")
            << QStringList { late(2), late(3), late(4) } << 3;
        QTest::newRow("a line half written at the stop: one row, of the whole line")
            << false << QByteArray() << cut << QByteArray() << rest << QStringList { late(2) } << 1;
        QTest::newRow("a line read without its end, its rest written while down")
            << false << cut << QByteArray() << rest + line("300") << QByteArray() << QStringList { cutRead, late(3) }
            << 2;
        QTest::newRow("a line read without its end, its rest written before the stop")
            << false << cut << rest << line("300") << QByteArray() << QStringList { cutRead, late(3) } << 2;
        QTest::newRow("a row written before the stop, the result file moved away before each start")
            << true << QByteArray() << line("200") << line("300") << line("400")
            << QStringList { late(2), late(3), late(4) } << 3;
        QTest::newRow("a line read without its end, the result file moved away before each start")
            << true << cut << rest << line("300") << QByteArray() << QStringList { cutRead, late(3) } << 2;
    }
    void growthAfterARestartGetsItsRows()
    {
        QFETCH(bool, moved);
        QFETCH(QByteArray, readTail);
        QFETCH(QByteArray, beforeStop);
        QFETCH(QByteArray, whileDown);
        QFETCH(QByteArray, afterStart);
        QFETCH(QStringList, rows);
        QFETCH(int, failed);
        FileOrderJournal journal([] { return kToday; });
        journal.setRequestDir(m_requests->path());
        m_scanner->setJournal(&journal);
        // As the pipeline wires it: the rows on disk are recorded.
        m_results->setAnswerRowRecorder(journal.answerRowRecorder(FileOrderJournal::OrderSide));
        const QString name = "order_restart_20261218100000012.csv";
        {
            QFile file(requestPath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write((header() + '\n' + orderLine() + '\n').toUtf8() + readTail);
            QVERIFY(file.flush());
            QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
        }
        scanAndSettle();
        QCOMPARE(queued().size(), 1);
        // Every write from now on is recent: a line without its line feed waits for it.
        const QDateTime written = QDateTime::currentDateTime();
        m_fakeNow = written.toMSecsSinceEpoch() + 1000;
        const auto append = [&](const QByteArray &bytes) {
            QFile file(archivePath(name));
            QVERIFY(file.open(QIODevice::Append));
            file.write(bytes);
            QVERIFY(file.flush());
            QVERIFY(file.setFileTime(written, QFileDevice::FileModificationTime));
        };
        append(beforeStop);
        scanAndSettle();
        const QString resultFile = m_results->filePath(OrderResult::OrderFile);
        QStringList movedTo;
        for (int start = 0; start < 2; ++start) {
            m_scanner->setJournal(nullptr);
            m_scanner.reset(); // a stop, or a kill: the next run knows only the journal and the result file
            if (start == 0)
                append(whileDown);
            if (moved) {
                movedTo << m_replies->path() + "/taken" + QString::number(start) + ".csv";
                QVERIFY(QFile::rename(resultFile, movedTo.last()));
            }
            m_startStore = std::make_unique<FileStatisticStore>();
            m_scanner = makeScanner(m_startStore.get());
            m_scanner->setJournal(&journal);
            m_scanner->recover(FileOrderJournal::read(journal.pathFor(kToday)),
                FileOrderPipeline::rowsOf({ m_results->filePath(OrderResult::OrderFile) },
                    { m_results->withheldRows(OrderResult::OrderFile) }),
                [](bool, int, const QString &, const QString &) { return QVector<GatewayHolding>(); });
            scanAndSettle();
            if (start == 0)
                append(afterStart);
            scanAndSettle();
            scanAndSettle();
            QStringList found;
            QByteArray all;
            for (const QString &path : movedTo + QStringList { resultFile })
                all += contentOf(path);
            for (const QByteArray &row : all.split('\n')) {
                const QList<QByteArray> fields = row.split(',');
                if (fields.size() == 11 && fields.first() != "file_name")
                    found << QString::fromUtf8(fields.at(2) + ' ' + fields.at(10));
            }
            // The line taken before the stop and never journalled as sent has its row from the first start on.
            QStringList expected = rows;
            expected << QStringLiteral("%1 未发送：程序在发送前退出，请求未发出，不会自动重发").arg(kSpot);
            std::sort(found.begin(), found.end());
            std::sort(expected.begin(), expected.end());
            QCOMPARE(found, expected);
            QVERIFY(queued().isEmpty());
            QList<FileStatistic> files;
            m_startStore->AllFileStatistics(files);
            QCOMPARE(files.size(), 1);
            QCOMPARE(files.first().totalCount, 1 + failed);
            QCOMPARE(files.first().failCount, 1 + failed);
        }
        m_scanner->setJournal(nullptr);
    }

    // A writer that writes its file in place, in steps with pauses longer than a scan and cuts inside lines: no
    // line is read cut. Every line is sent once, with what it says, or refused once, in a row with its own
    // client_order_id and number; the log and the account table show no fragments. The steps are "time:extent"
    // on a clock of the test's: extent 3 is the header and lines 1 and 2 whole, 3.5 adds half of line 3, 3.9 all
    // of it but its last character, 3p line 3 up to inside its price, 3i up to inside its client_order_id, 3f
    // line 3 without its line feed, 13~ is every line with the last one lacking its line feed. Time "moved" is the
    // moment the file is renamed into the archive, between the scan that took it and its reading. A line read
    // without its end (restOf) is refused at the read, and what was written to it later gets a row of its own
    // under its number.
    void fileWrittenInPlace_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<int>("sent");
        QTest::addColumn<int>("restOf");
        QTest::newRow("pauses of 0.2 s, cuts inside lines: taken whole once quiet")
            << "0:1.5 200:3.9 400:6.5 600:9.9 800:13" << 12 << 0;
        QTest::newRow("six steps 1 s apart") << "0:2.5 1000:4.9 2000:6.5 3000:8.9 4000:10.5 5000:13" << 12 << 0;
        QTest::newRow("one pause of 1.5 s before business_type's last character") << "0:3.9 1500:13" << 12 << 0;
        QTest::newRow("whole lines 1 s apart: the first step taken, the rest refused line by line")
            << "0:3 1000:7 2000:13" << 2 << 0;
        QTest::newRow("taken, then a line cut by a pause of 1.5 s") << "0:3 1000:5.5 2500:13" << 2 << 0;
        QTest::newRow("a line begun between the scan and the read") << "0:3 moved:3.5 1000:13" << 2 << 0;
        QTest::newRow("last line without a line feed: taken whole once quiet") << "0:13~" << 12 << 0;
        QTest::newRow("written after the take, last line without a line feed: refused whole once quiet")
            << "0:3 1000:13~" << 2 << 0;
        QTest::newRow("a pause of 2.2 s inside a price: held until the line is whole") << "0:3p 2200:13" << 12 << 0;
        QTest::newRow("a pause of 3 s inside client_order_id") << "0:3i 3000:13" << 12 << 0;
        QTest::newRow("a pause of 3.5 s before a line feed") << "0:3f 3500:13" << 12 << 0;
        QTest::newRow("a pause of 3.5 s before business_type's last character") << "0:3.9 3500:13" << 12 << 0;
        QTest::newRow("a pause past the longer quiet time before a line feed: the line feed is no line of its own")
            << "0:3f 11000:13" << 3 << 0;
        QTest::newRow("a pause past the longer quiet time inside a price: the rest is that line's")
            << "0:3p 11000:13" << 2 << 3;
        QTest::newRow("whole lines, then a pause of 22 s: every later line refused in its row")
            << "0:3 22000:13" << 2 << 0;
        QTest::newRow("a pause of 22 s inside a price: the rest is that line's, every later line refused")
            << "0:3p 22000:13" << 2 << 3;
        QTest::newRow("lines after pauses of 12 s and 25 s: each refused in its row")
            << "0:3 12000:5 37000:13" << 2 << 0;
    }
    void fileWrittenInPlace()
    {
        QFETCH(QString, steps);
        QFETCH(int, sent);
        QFETCH(int, restOf);
        constexpr int kLines = 12;
        const QString name = "order_inplace_20261218100000030.csv";
        const QString base = QFileInfo(name).completeBaseName();
        QStringList lines { header() };
        for (int k = 1; k <= kLines; ++k)
            lines << QStringLiteral("C001,%1,%2,600000,101,1,2,10.5,%3,,,,%4,1")
                         .arg(kSpot, kSpotShanghai)
                         .arg(k * 100)
                         .arg(90000 + k);
        const auto extentBytes = [&lines](const QString &extent) {
            const bool noLastFeed = extent.endsWith('~');
            const QString number = noLastFeed ? extent.chopped(1) : extent;
            const int whole = int(QString(number).remove(QRegularExpression("[pif]$")).toDouble());
            QByteArray bytes;
            for (int i = 0; i < whole; ++i)
                bytes += lines.at(i).toUtf8() + '\n';
            if (noLastFeed)
                bytes.chop(1);
            const QByteArray next = whole < lines.size() ? lines.at(whole).toUtf8() : QByteArray();
            if (number.endsWith(".5"))
                bytes += next.left(next.size() / 2);
            else if (number.endsWith(".9"))
                bytes += next.left(next.size() - 1);
            else if (number.endsWith('p'))
                bytes += next.left(next.indexOf(",10.5,") + 4);
            else if (number.endsWith('i'))
                bytes += next.left(next.lastIndexOf(",9000") + 5);
            else if (number.endsWith('f'))
                bytes += next;
            return bytes;
        };
        struct Step
        {
            qint64 at = -1; // -1: when the file is moved
            QByteArray extent;
        };
        QList<Step> pending;
        qint64 lastWrite = 0;
        for (const QString &step : steps.split(' ')) {
            const QStringList parts = step.split(':');
            Step next;
            next.at = parts.at(0) == "moved" ? -1 : parts.at(0).toLongLong();
            next.extent = extentBytes(parts.at(1));
            lastWrite = qMax(lastWrite, next.at);
            pending << next;
        }

        const qint64 epoch = QDateTime::currentMSecsSinceEpoch();
        m_fakeNow = epoch;
        QFile writer(requestPath(name));
        QVERIFY(writer.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        qint64 written = 0;
        // The writer keeps its file open: after the rename it writes on into the archived copy.
        const auto writeUpTo = [&](const QByteArray &extent) {
            writer.write(extent.mid(int(written)));
            written = extent.size();
            writer.setFileTime(QDateTime::fromMSecsSinceEpoch(m_fakeNow), QFileDevice::FileModificationTime);
        };
        FileOrderJournal journal([] { return kToday; });
        journal.setRequestDir(m_requests->path());
        journal.setPointHook([&](const char *point) {
            if (qstrcmp(point, "moved") != 0)
                return;
            for (int i = 0; i < pending.size(); ++i) {
                if (pending.at(i).at == -1)
                    writeUpTo(pending.takeAt(i--).extent);
            }
        });
        m_scanner->setJournal(&journal);

        WarningLog log;
        QVector<FileRequestRecord> sentRecords;
        // A scan every 100 ms, until 13 s after the last write: longer than the longer quiet time.
        for (qint64 t = 0; t <= lastWrite + 13000; t += 50) {
            m_fakeNow = epoch + t;
            while (!pending.isEmpty() && pending.first().at >= 0 && pending.first().at <= t)
                writeUpTo(pending.takeFirst().extent);
            if (t % 100 == 50)
                scanAndSettle();
            sentRecords += queued();
        }
        m_scanner->setJournal(nullptr);
        QVERIFY(pending.isEmpty());
        QVERIFY(QFileInfo::exists(archivePath(name)));

        // Sent: the first lines, each with its own id and quantity.
        QCOMPARE(sentRecords.size(), sent);
        for (int i = 0; i < sentRecords.size(); ++i) {
            const TSSingleEntrustField &entrust = sentRecords.at(i).payload.entrust;
            QCOMPARE(textOf(entrust.kalOrderNo), QString::number(90001 + i));
            QCOMPARE(double(entrust.entrustQuantity), (i + 1) * 100.0);
            QCOMPARE(int(entrust.businessType), 1);
        }
        // Refused: every other line, once, by its number and with its id.
        QStringList refused;
        for (const QByteArray &row : resultRows().split('\n')) {
            if (row.isEmpty())
                continue;
            const QList<QByteArray> fields = row.split(',');
            QVERIFY2(fields.size() == 11, row.constData());
            refused << QString::fromUtf8(fields.at(3) + ' ' + fields.at(10));
        }
        QStringList expected;
        for (int k = sent + 1; k <= kLines; ++k) {
            if (k != restOf) {
                expected << QStringLiteral("%1 第%2行 文件被取走后仍在写入，该行未读取，未发送").arg(90000 + k).arg(k);
                continue;
            }
            // Cut inside its price: too few fields for any column. Its rest gets no row of its own.
            expected << QStringLiteral("0 第%1行内容数量有误，应有14，实际为8").arg(k);
        }
        QCOMPARE(refused, expected);

        for (const QString &line : log.lines())
            QVERIFY2(!line.contains(QStringLiteral("新增 0 行")), qPrintable(line));
        // The rest of a line read cut is told in the log, by its line.
        if (restOf)
            QCOMPARE(log.lines().filter(QStringLiteral("第%1行 读取时该行尚未写完").arg(restOf)).size(), 1);
        QList<AccountStatisticRow> accounts;
        m_store->AllAccountStatistics(accounts);
        // A line cut before its columns counts under no account.
        QCOMPARE(accounts.size(), restOf ? 2 : 1);
        const auto spot = std::find_if(accounts.cbegin(), accounts.cend(),
            [](const AccountStatisticRow &row) { return row.fundAccount == QLatin1String(kSpot); });
        QVERIFY(spot != accounts.cend());
        QCOMPARE(spot->orderTotal, restOf ? kLines - 1 : kLines);
        QList<FileStatistic> files;
        m_store->AllFileStatistics(files);
        QCOMPARE(files.size(), 1);
        QCOMPARE(files.first().fileName, base);
        QCOMPARE(files.first().totalCount, kLines);
        QCOMPARE(files.first().failCount, kLines - sent);
    }

    void linesValidatedRowsAndStatistics()
    {
        drop("order_mix_20261218100000002.csv", { header(), orderLine(), orderLine("1O0"), "", orderLine("300") });
        scanAndSettle();
        const QVector<FileRequestRecord> sent = queued();
        QCOMPARE(sent.size(), 2);
        QCOMPARE(double(sent.at(0).payload.entrust.entrustQuantity), 100.0);
        QCOMPARE(double(sent.at(1).payload.entrust.entrustQuantity), 300.0);
        const QByteArray rows = resultRows();
        QCOMPARE(rows.count('\n'), 2);
        QVERIFY(rows.contains(
            "order_mix_20261218100000002,C001,10880001,0,600000,101,,0,,-1,order_qty取值不在规定范围内1O0\n"));
        QVERIFY(rows.contains("order_mix_20261218100000002,,,0,,0,,0,,-1,第3行内容数量有误，应有14，实际为1\n"));
        FileStatistic stat;
        QVERIFY(m_store->GetFileStatistic(textOf(sent.at(0).payload.entrust.requestParams.clientSeqId), stat));
        QCOMPARE(stat.totalCount, 4);
        QCOMPARE(stat.failCount, 2);
    }

    // A file long enough to be handed over in several parts, with accounts looked up once per file: every
    // accepted line is journalled and queued in file order, each refused line keeps its own verdict (a stock
    // account of another market, an account of another user, a credit account), and the desk counts every line.
    void longFileInPartsKeepsLineOrderAndVerdicts()
    {
        FileOrderJournal journal([] { return kToday; });
        journal.setRequestDir(m_requests->path());
        m_scanner->setJournal(&journal);
        QStringList lines { header() };
        QByteArray expectedRows;
        const QString name = "order_parts_20261218100000010";
        QVector<int> acceptedLines;
        for (int i = 1; i <= 1000; ++i) {
            const QString qty = QString::number(i);
            if (i % 97 == 0) {
                lines << QStringLiteral("C001,%1,%2,600000,101,1,2,10.5,%3,,,,,").arg(kSpot, "A999999999", qty);
                // The row's text has its comma blanked, as every row text.
                expectedRows
                    += QStringLiteral("%1,C001,%2,0,600000,101,,0,,-1,股东账户: A999999999 与资金账户: %2 不匹配\n")
                           .arg(name, kSpot)
                           .toUtf8();
            } else if (i % 101 == 0) {
                lines << QStringLiteral("C001,%1,%2,600000,101,1,2,10.5,%3,,,,,").arg("77770001", kSpotShanghai, qty);
                expectedRows
                    += QStringLiteral("%1,C001,77770001,0,600000,101,,0,,-1,资金账户与用户登录不符，账号为77770001\n")
                           .arg(name)
                           .toUtf8();
            } else if (i % 103 == 0) {
                lines << QStringLiteral("C001,%1,%2,600000,101,1,2,10.5,%3,,,,,").arg(kCredit, kCreditShanghai, qty);
                expectedRows += QStringLiteral("%1,C001,%2,0,600000,101,,0,,-1,资金账户不是现货账户，账号为%2\n")
                                    .arg(name, kCredit)
                                    .toUtf8();
            } else {
                lines << orderLine(qty);
                acceptedLines << i;
            }
        }
        drop(name + ".csv", lines);
        scanAndSettle();
        const QVector<FileRequestRecord> sent = queued();
        QCOMPARE(sent.size(), acceptedLines.size());
        for (int i = 0; i < sent.size(); ++i)
            QCOMPARE(int(sent.at(i).payload.entrust.entrustQuantity), acceptedLines.at(i));
        const QByteArray rows = resultRows();
        QCOMPARE(rows, expectedRows);
        const FileOrderJournal::Day day = FileOrderJournal::read(journal.pathFor(kToday));
        const QVector<FileOrderJournal::Request> journalled = day.requests.value(FileOrderJournal::OrderSide);
        QCOMPARE(journalled.size(), acceptedLines.size());
        for (int i = 0; i < journalled.size(); ++i) {
            QCOMPARE(journalled.at(i).line, acceptedLines.at(i));
            QCOMPARE(journalled.at(i).key, textOf(sent.at(i).payload.entrust.requestParams.clientSeqId));
            QCOMPARE(journalled.at(i).clientOrderNo, textOf(sent.at(i).payload.entrust.kalOrderNo));
        }
        QVERIFY(day.files.value(FileOrderJournal::OrderSide).first().read);
        FileStatistic stat;
        QVERIFY(m_store->GetFileStatistic(textOf(sent.at(0).payload.entrust.requestParams.clientSeqId), stat));
        QCOMPARE(stat.totalCount, 1000);
        QCOMPARE(stat.failCount, 1000 - acceptedLines.size());
    }

    // Rows of rejected lines that the reply folder refuses leave the file unread in the journal, and the start-up
    // writes exactly those rows, once.
    void refusedRowsAreWrittenAtStart()
    {
        FileOrderJournal journal([] { return kToday; });
        journal.setRequestDir(m_requests->path());
        m_scanner->setJournal(&journal);
        const QString name = "order_ro_20261218100000009.csv";
        drop(name, { header(), orderLine(), orderLine("1O0"), orderLine(), orderLine("2O0") });
        const QString rowsPath = m_results->filePath(OrderResult::OrderFile);
        QVERIFY(QFile::remove(rowsPath));
        QVERIFY(QDir().mkdir(rowsPath)); // the result file cannot be opened again
        scanAndSettle();
        QCOMPARE(queued().size(), 2);
        FileOrderJournal::Day day = FileOrderJournal::read(journal.pathFor(kToday));
        QCOMPARE(day.files.value(FileOrderJournal::OrderSide).size(), 1);
        QVERIFY(!day.files.value(FileOrderJournal::OrderSide).first().read);

        QVERIFY(QDir().rmdir(rowsPath));
        for (int start = 0; start < 2; ++start) {
            FileStatisticStore store;
            recoverAtStart(
                journal, store, [](bool, int, const QString &, const QString &) { return QVector<GatewayHolding>(); });
        }
        const QByteArray rows = resultRows();
        QCOMPARE(rows.count("order_qty取值不在规定范围内1O0"), 1);
        QCOMPARE(rows.count("order_qty取值不在规定范围内2O0"), 1);
        day = FileOrderJournal::read(journal.pathFor(kToday));
        QVERIFY(day.files.value(FileOrderJournal::OrderSide).first().read);
        m_scanner->setJournal(nullptr);
    }

    // A client_order_id on several lines, of one file or of two, the stop between their answers: each line is
    // answered by a row of its own. A taken line's order is the one that carries its request's client sequence
    // number; where the gateway's orders carry none, a repeated id's line is told that it could not be matched,
    // never that the gateway lacks its order.
    void repeatedClientOrderIdsRecoverLineByLine_data()
    {
        QTest::addColumn<bool>("gatewayKeepsSequence");
        QTest::addColumn<QStringList>("answered"); // requests answered before the stop: "file#line"
        QTest::addColumn<QStringList>("atGateway"); // requests the gateway holds an order of
        QTest::addColumn<QStringList>("expected"); // "file#id=rows", each row its order's request or a text
        QTest::addColumn<QStringList>("counts"); // "file=lines success/fail"
        const QStringList all { "11#1", "11#3", "11#4", "12#1", "13#1" };
        QTest::newRow("earlier lines answered: the later ones find their own orders")
            << true << QStringList { "11#1", "12#1" } << all
            << QStringList { "11#55=refused,11#1,11#3", "11#77=11#4", "12#88=12#1", "13#88=13#1" }
            << QStringList { "11=4 3/1", "12=1 1/0", "13=1 1/0" };
        QTest::newRow("later lines answered: the earlier ones leave them their rows")
            << true << QStringList { "11#3", "13#1" } << all
            << QStringList { "11#55=refused,11#3,11#1", "11#77=11#4", "12#88=12#1", "13#88=13#1" }
            << QStringList { "11=4 3/1", "12=1 1/0", "13=1 1/0" };
        QTest::newRow("the gateway holds only the other line's order: not at the gateway")
            << true << QStringList { "11#1", "12#1" } << QStringList { "11#1", "11#4", "12#1" }
            << QStringList { "11#55=refused,11#1,unknown", "11#77=11#4", "12#88=12#1", "13#88=unknown" }
            << QStringList { "11=4 2/2", "12=1 1/0", "13=1 0/1" };
        QTest::newRow("orders without sequence numbers: a repeated id is not matched")
            << false << QStringList { "11#1", "12#1" } << all
            << QStringList { "11#55=refused,11#1,unmatched", "11#77=11#4", "12#88=12#1", "13#88=unmatched" }
            << QStringList { "11=4 2/2", "12=1 1/0", "13=1 0/1" };
    }
    void repeatedClientOrderIdsRecoverLineByLine()
    {
        QFETCH(bool, gatewayKeepsSequence);
        QFETCH(QStringList, answered);
        QFETCH(QStringList, atGateway);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, counts);
        FileOrderJournal journal([] { return kToday; });
        journal.setRequestDir(m_requests->path());
        m_scanner->setJournal(&journal);
        const auto line = [](const QString &price, const QString &id) {
            return QStringLiteral("C001,%1,%2,600000,101,1,2,%3,100,,,,%4,").arg(kSpot, kSpotShanghai, price, id);
        };
        const QString prefix = "order_rep_202612181000000";
        drop(prefix + "11.csv",
            { header(), line("10.5", "55"), line("1O.5", "55"), line("10.5", "55"), line("10.5", "77") });
        drop(prefix + "12.csv", { header(), line("10.5", "88") });
        drop(prefix + "13.csv", { header(), line("10.5", "88") });
        scanAndSettle();
        const QVector<FileRequestRecord> sent = queued();
        QCOMPARE(sent.size(), 5);
        QVERIFY(journal.taking(FileOrderJournal::OrderSide, sent));
        m_scanner->setJournal(nullptr);
        // Each request by "file#line", and each request's order at the gateway: "G" and its client sequence id.
        QHash<QString, QString> requestOf; // client sequence id -> "file#line"
        for (const FileOrderJournal::Request &request :
            FileOrderJournal::read(journal.pathFor(kToday)).requests.value(FileOrderJournal::OrderSide))
            requestOf.insert(request.key, request.file.mid(prefix.size(), 2) + '#' + QString::number(request.line));
        QHash<QString, QString> seqOf;
        for (auto it = requestOf.cbegin(); it != requestOf.cend(); ++it)
            seqOf.insert(it.value(), it.key());
        QMap<QString, QVector<GatewayHolding>> gateway; // by client order number, in sending order
        for (const FileRequestRecord &record : sent) {
            const QString seq = FileOrderJournal::keyOf(record, FileOrderJournal::OrderSide);
            if (!atGateway.contains(requestOf.value(seq)))
                continue;
            GatewayHolding holding;
            holding.found = true;
            holding.entrustNo = "G" + seq;
            holding.orderStatus = 2;
            if (gatewayKeepsSequence)
                holding.clientSeqId = seq;
            gateway[FileOrderJournal::clientOrderNoOf(record, FileOrderJournal::OrderSide)].append(holding);
        }
        for (const QString &request : answered) {
            OrderResultRecord row;
            row.fileName = prefix + request.left(2);
            row.clientOrderId = request == "11#4" ? 77 : request.startsWith("11") ? 55 : 88;
            row.fundAccount = kSpot;
            row.orderId = "G" + seqOf.value(request);
            row.errorCode = 0;
            QVERIFY(m_results->Write(row));
        }

        for (int start = 0; start < 2; ++start) {
            FileStatisticStore store;
            recoverAtStart(
                journal, store, [&](bool, int, const QString &, const QString &no) { return gateway.value(no); });
            // The desk's counts are those of the rows, at every start.
            QList<FileStatistic> files;
            store.AllFileStatistics(files);
            QStringList stats;
            for (const FileStatistic &stat : qAsConst(files))
                stats << QStringLiteral("%1=%2 %3/%4")
                             .arg(stat.fileName.mid(prefix.size()))
                             .arg(stat.totalCount)
                             .arg(stat.successCount)
                             .arg(stat.failCount);
            stats.sort();
            QCOMPARE(stats, counts);
        }
        QMap<QString, QStringList> rows; // "file#id": each row's request (by its order) or text, in row order
        for (const QByteArray &row : resultRows().split('\n')) {
            const QList<QByteArray> fields = row.split(',');
            if (fields.size() != 11)
                continue;
            const QString text = QString::fromUtf8(fields.at(10));
            QString what = text;
            if (!fields.at(6).isEmpty())
                what = requestOf.value(QString::fromUtf8(fields.at(6).mid(1)), "?" + QString::fromUtf8(fields.at(6)));
            else if (text.startsWith(QStringLiteral("price")))
                what = QStringLiteral("refused");
            else if (text == QStringLiteral("状态未知：程序在发送时退出，柜台未查到该请求，请人工核对，不会自动重发"))
                what = QStringLiteral("unknown");
            else if (text
                == QStringLiteral("状态未知：程序在发送时退出，client_order_id在多行重复，本行未能向柜台核对，"
                                  "请人工核对，不会自动重发"))
                what = QStringLiteral("unmatched");
            rows[QString::fromUtf8(fields.at(0)).mid(prefix.size()) + '#' + QString::fromUtf8(fields.at(3))] << what;
        }
        QStringList got;
        for (auto it = rows.cbegin(); it != rows.cend(); ++it)
            got << it.key() + '=' + it.value().join(',');
        QCOMPARE(got, expected);
    }

    // A line whose client_order_id is journalled once, taken and never answered: at the start its row names the
    // gateway's order under that id only where the order is the line's own, by its request's client sequence
    // number, or the one order there and without a sequence number; an order that carries another request's
    // number is never the line's.
    void singleIdRecoversOnlyItsOwnOrder_data()
    {
        QTest::addColumn<QStringList>("held"); // the gateway's orders under the id, by sequence: "own", "other", ""
        QTest::addColumn<QString>("named"); // the order the row names, empty for none
        QTest::addColumn<QString>("text");
        const QString unknown
            = QStringLiteral("状态未知：程序在发送时退出，柜台未查到该请求，请人工核对，不会自动重发");
        const QString unproven = QStringLiteral("状态未知：程序在发送时退出，柜台有相同client_order_id的委托，"
                                                "未能确认为本行所发，请人工核对，不会自动重发");
        QTest::newRow("its own order") << QStringList { "own" } << "G0" << QString();
        QTest::newRow("its own among others") << QStringList { "other", "", "own" } << "G2" << QString();
        QTest::newRow("nothing under the id") << QStringList {} << QString() << unknown;
        QTest::newRow("another request's order only") << QStringList { "other" } << QString() << unknown;
        QTest::newRow("one order without a sequence number") << QStringList { "" } << "G0" << QString();
        QTest::newRow("two orders without a sequence number") << QStringList { "", "" } << QString() << unproven;
        QTest::newRow("another request's and one without") << QStringList { "other", "" } << QString() << unproven;
        // Another terminal of the account may draw the same sequence number: neither order is proved the line's.
        QTest::newRow("two orders that carry its sequence number")
            << QStringList { "own", "own" } << QString() << unproven;
        QTest::newRow("two that carry it among others")
            << QStringList { "other", "own", "", "own" } << QString() << unproven;
    }
    void singleIdRecoversOnlyItsOwnOrder()
    {
        QFETCH(QStringList, held);
        QFETCH(QString, named);
        QFETCH(QString, text);
        FileOrderJournal journal([] { return kToday; });
        journal.setRequestDir(m_requests->path());
        m_scanner->setJournal(&journal);
        drop("order_one_20261218100000010.csv",
            { header(), QStringLiteral("C001,%1,%2,600000,101,1,2,10.5,100,,,,77,").arg(kSpot, kSpotShanghai) });
        scanAndSettle();
        const QVector<FileRequestRecord> sent = queued();
        QCOMPARE(sent.size(), 1);
        QVERIFY(journal.taking(FileOrderJournal::OrderSide, sent));
        m_scanner->setJournal(nullptr);
        const QString own = FileOrderJournal::keyOf(sent.first(), FileOrderJournal::OrderSide);
        QVector<GatewayHolding> gateway;
        for (const QString &seq : held) {
            GatewayHolding holding;
            holding.found = true;
            holding.entrustNo = "G" + QString::number(gateway.size());
            holding.orderStatus = 2;
            holding.clientSeqId = seq == "own" ? own : seq == "other" ? QStringLiteral("4242") : QString();
            gateway.append(holding);
        }
        FileStatisticStore store;
        recoverAtStart(journal, store, [&](bool, int, const QString &, const QString &no) {
            return no == "77" ? gateway : QVector<GatewayHolding>();
        });
        const QList<QByteArray> row = resultRows().trimmed().split(',');
        QCOMPARE(row.size(), 11);
        QCOMPARE(QString::fromUtf8(row.at(6)), named);
        QCOMPARE(row.at(9), named.isEmpty() ? QByteArray("-1") : QByteArray("0"));
        QCOMPARE(QString::fromUtf8(row.at(10)), text);
    }

    // A journal of before the rows were recorded (answered lines without a row in the answers log): the rows of a
    // result file whose header line was taken out are still read as rows of the file's kind, so that no start
    // writes them again.
    void answeredRowsOfAFileWithoutHeaderAreFound()
    {
        FileOrderJournal journal([] { return kToday; });
        journal.setRequestDir(m_requests->path());
        m_scanner->setJournal(&journal);
        const QString name = "order_nohead_20261218100000011.csv";
        const auto line = [](const QString &id) {
            return QStringLiteral("C001,%1,%2,600000,101,1,2,10.5,100,,,,%3,").arg(kSpot, kSpotShanghai, id);
        };
        drop(name, { header(), line("61"), line("62") });
        scanAndSettle();
        const QVector<FileRequestRecord> sent = queued();
        QCOMPARE(sent.size(), 2);
        QVERIFY(journal.taking(FileOrderJournal::OrderSide, sent));
        QVERIFY(journal.sent(FileOrderJournal::OrderSide, sent, 0, 2));
        m_scanner->setJournal(nullptr);
        for (const char *id : { "61", "62" }) {
            OrderResultRecord row;
            row.fileName = QFileInfo(name).completeBaseName();
            row.clientOrderId = QByteArray(id).toULongLong();
            row.fundAccount = kSpot;
            row.orderId = QStringLiteral("G") + id;
            row.errorCode = 0;
            QVERIFY(m_results->Write(row));
        }
        const QString resultFile = m_results->filePath(OrderResult::OrderFile);
        const QByteArray rows = resultRows();
        {
            QFile file(resultFile);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.resize(0));
            QCOMPARE(file.write(rows), qint64(rows.size()));
        }
        for (int start = 0; start < 3; ++start) {
            FileStatisticStore store;
            recoverAtStart(
                journal, store, [](bool, int, const QString &, const QString &) { return QVector<GatewayHolding>(); });
            QCOMPARE(contentOf(resultFile), rows);
            QList<FileStatistic> files;
            store.AllFileStatistics(files);
            QCOMPARE(files.size(), 1);
            QCOMPARE(files.first().successCount, 2);
        }
    }

    void rejectedHeaderSendsNothing()
    {
        drop("order_bad_20261218100000003.csv", { "cust_id,fund_account_id", orderLine() });
        drop("order_empty_20261218100000004.csv", { header() });
        scanAndSettle();
        QVERIFY(queued().isEmpty());
        QVERIFY(QFileInfo::exists(archivePath("order_bad_20261218100000003.csv")));
        QVERIFY(QFileInfo::exists(archivePath("order_empty_20261218100000004.csv")));
        QCOMPARE(resultRows(), QByteArray("order_bad_20261218100000003,,,0,,0,,0,,-1,标题数量有误，应有14，实际为2\n"));
        QVERIFY(!m_store->HasFile("order_empty_20261218100000004"));
    }

    // A name already archived today is never taken again, whatever the new file holds.
    void nameSeenAgainIsLeftAlone()
    {
        drop("order_twice_20261218100000005.csv", { header(), orderLine() });
        scanAndSettle();
        QCOMPARE(queued().size(), 1);
        drop("order_twice_20261218100000005.csv", { header(), orderLine(), orderLine() });
        scanAndSettle();
        QVERIFY(queued().isEmpty());
        QVERIFY(QFileInfo::exists(requestPath("order_twice_20261218100000005.csv")));

        // Also through a new scanner (a restart): the archive still guards the name.
        IntakeTargets targets;
        targets.store = m_store.get();
        targets.results = m_results.get();
        targets.sender = m_sender.get();
        targets.today = [] { return kToday; };
        targets.workers = 1;
        m_scanner = std::make_unique<EntrustDirScanner>(targets);
        m_scanner->setRequestDir(m_requests->path());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("sourccefiles is exist"));
        scanAndSettle();
        scanAndSettle();
        QVERIFY(queued().isEmpty());
    }

    void algoFilesNeedTheAlgoFunction()
    {
        const QString cmd = "algocmd_a_20261218100000006.csv";
        drop(cmd, { "cust_id,fund_account_id,orig_task_no,op_type,task_client_no" });
        scanAndSettle();
        QVERIFY(QFileInfo::exists(requestPath(cmd)));
        TSFuncField algo {};
        algo.FuncId = 260;
        VexBusinessData::GetInstance()->AddUserFuncs({ algo });
        scanAndSettle();
        QVERIFY(QFileInfo::exists(archivePath(cmd)));
        VexBusinessData::GetInstance()->AddUserFuncs({});
    }

    // Mode 2 scans once per trigger; the thread is stopped and joined.
    void scanThreadPerTrigger()
    {
        m_scanner->setMode(2);
        m_scanner->setInterval(10);
        m_scanner->start();
        drop("order_key_20261218100000007.csv", { header(), orderLine() });
        m_scanner->setPaused(false);
        QTRY_VERIFY(QFileInfo::exists(archivePath("order_key_20261218100000007.csv")));
        QTRY_COMPARE(m_scanner->filesInWork(), 0);
        m_scanner->stopScanning();
        QVERIFY(m_scanner->isFinished());
        QCOMPARE(queued().size(), 1);
    }

    // A press that comes while the pass of the one before is under way, after its listing, is not folded into that
    // pass: the file dropped before the press is taken by a pass of its own.
    void triggerDuringPassGetsItsOwnPass()
    {
        m_scanner->setMode(2);
        m_passThread = m_scanner.get();
        m_scanner->start();
        {
            std::lock_guard<std::mutex> lock(m_passMutex);
            m_holdPass = true;
        }
        m_scanner->setPaused(false);
        QVERIFY(waitForHeldPass());
        const QString name = "order_late_20261218100000008.csv";
        drop(name, { header(), orderLine() });
        m_scanner->setPaused(false);
        letPassGo();
        QTRY_VERIFY(QFileInfo::exists(archivePath(name)));
        QTRY_COMPARE(m_scanner->filesInWork(), 0);
        m_scanner->stopScanning();
        QCOMPARE(queued().size(), 1);
    }
};

QTEST_GUILESS_MAIN(tst_EntrustDirScanner)
#include "tst_entrustdirscanner.moc"
