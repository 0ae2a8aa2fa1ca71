// The day's journal: what is written reads back per side, a torn last record and damaged lines are skipped, the
// file is the owner's only and never written through a link, and a new day starts a new file.

#include "FilebasketFixture.h"

#include <upload/FileOrderJournal.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

using namespace filebasket;
using namespace fbtest;

namespace {

FileRequestRecord entrust(const QByteArray &seqId, const QByteArray &orderNo)
{
    FileRequestRecord record {};
    record.kind = FileKindOrder;
    setText(record.payload.entrust.requestParams.clientSeqId, seqId);
    setText(record.payload.entrust.kalOrderNo, orderNo);
    return record;
}

FileRequestRecord cancel(const QByteArray &seqId, const QByteArray &orderNo)
{
    FileRequestRecord record {};
    record.kind = CancelFileKindCancel;
    setText(record.payload.cancel.requestParams.clientSeqId, seqId);
    setText(record.payload.cancel.kalOrderNo, orderNo);
    return record;
}

FileRequestRecord algo(int kind, quint64 taskClientNo, quint64 seqNo)
{
    FileRequestRecord record {};
    record.kind = kind;
    record.payload.algo.taskClientNo = taskClientNo;
    record.payload.algo.clientSeqNo = seqNo;
    return record;
}

} // namespace

class tst_FileOrderJournal : public QObject
{
    Q_OBJECT

private slots:
    void readsBackWhatWasWritten()
    {
        QTemporaryDir dir;
        QDate day(2026, 3, 2);
        FileOrderJournal journal([&] { return day; });
        journal.setRequestDir(dir.path());
        QStringList points;
        journal.setPointHook([&](const char *point) { points << point; });

        const QString name = QStringLiteral("order_批量\t1_20260302093000001.csv");
        QVERIFY(journal.claimed(FileOrderJournal::OrderSide, name));
        const QVector<FileRequestRecord> orders { entrust("11", "901"), entrust("12", "902"), entrust("13", "903") };
        QVERIFY(journal.accepted(
            FileOrderJournal::OrderSide, name, { { 1, &orders[0] }, { 2, &orders[1] }, { 4, &orders[2] } }));
        QVERIFY(journal.fileRead(FileOrderJournal::OrderSide, name));
        QVERIFY(journal.taking(FileOrderJournal::OrderSide, orders.mid(0, 2)));
        QVERIFY(journal.sent(FileOrderJournal::OrderSide, orders, 0, 1));
        const QVector<FileRequestRecord> cancels { cancel("21", "951") };
        QVERIFY(journal.claimed(FileOrderJournal::CancelSide, "cancel_a_20260302093000002.csv"));
        QVERIFY(
            journal.accepted(FileOrderJournal::CancelSide, "cancel_a_20260302093000002.csv", { { 1, &cancels[0] } }));
        // Read through its first 57 bytes, its rows not yet all written.
        QVERIFY(journal.readUpTo(FileOrderJournal::CancelSide, "cancel_a_20260302093000002.csv", 57));
        QCOMPARE(points, QStringList({ "claimed", "journalled", "batch", "marked", "claimed", "journalled" }));

        const QString path = journal.pathFor(day);
        QCOMPARE(path, dir.path() + "/sourcefiles/2026-03-02/filejournal.log");
        QCOMPARE(QFileInfo(path).permissions()
                & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
            QFileDevice::Permissions());
        // A record torn by a crash, and lines no writer makes, are passed over.
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::Append));
            file.write("A\to\tunknown_file.csv\t1\t99\t999\t1\nX\tq\n\n");
            file.write("S\to\t12");
        }
        const FileOrderJournal::Day read = FileOrderJournal::read(path);
        QVERIFY(read.exists);
        QCOMPARE(read.tornBytes, 6);
        const auto files = read.files.value(FileOrderJournal::OrderSide);
        QCOMPARE(files.size(), 1);
        QCOMPARE(files.first().name, name);
        QVERIFY(files.first().read);
        QCOMPARE(files.first().readBytes, qint64(-1)); // a read mark that does not say how far
        const auto requests = read.requests.value(FileOrderJournal::OrderSide);
        QCOMPARE(requests.size(), 3);
        QCOMPARE(requests.at(2).line, 4);
        QCOMPARE(requests.at(2).key, QStringLiteral("13"));
        QCOMPARE(requests.at(2).clientOrderNo, QStringLiteral("903"));
        QCOMPARE(requests.at(0).taken, true);
        QCOMPARE(requests.at(0).sent, true);
        QCOMPARE(requests.at(1).taken, true);
        QCOMPARE(requests.at(1).sent, false); // its mark was the torn record
        QCOMPARE(requests.at(2).taken, false);
        const auto cancelFiles = read.files.value(FileOrderJournal::CancelSide);
        QCOMPARE(cancelFiles.size(), 1);
        QVERIFY(!cancelFiles.first().read);
        QCOMPARE(cancelFiles.first().readBytes, qint64(57));
        QCOMPARE(read.requests.value(FileOrderJournal::CancelSide).first().clientOrderNo, QStringLiteral("951"));

        // The next day writes a file of its own.
        day = day.addDays(1);
        QVERIFY(journal.claimed(FileOrderJournal::OrderSide, "order_a_20260303093000001.csv"));
        QCOMPARE(FileOrderJournal::read(journal.pathFor(day)).files.value(FileOrderJournal::OrderSide).size(), 1);
    }

    // The times a restart shows again: the claim's, each part's registration (its requests and, for a part of
    // rejected lines only, the file's last part) and each answer's, the latest when a key is answered twice; algo
    // answers under the task's key. A journal of the earlier format (no times at all) reads with every time unknown.
    void timesReadBack_data()
    {
        QTest::addColumn<bool>("olderFormat");
        QTest::newRow("journal with times") << false;
        QTest::newRow("older journal without times") << true;
    }
    void timesReadBack()
    {
        QFETCH(bool, olderFormat);
        QTemporaryDir dir;
        const QDate day(2026, 3, 2);
        qint64 now = 1772415000000;
        FileOrderJournal journal([&] { return day; }, [&] { return now; });
        journal.setRequestDir(dir.path());
        const QString name = "order_t_20260302093000001.csv";
        const QVector<FileRequestRecord> orders { entrust("11", "901"), entrust("12", "902"), entrust("13", "903") };
        const QString path = journal.pathFor(day);
        if (olderFormat) {
            QVERIFY(QDir().mkpath(QFileInfo(path).path()));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("C\to\torder_t_20260302093000001.csv\n"
                       "A\to\torder_t_20260302093000001.csv\t1\t11\t901\t1\n"
                       "A\to\torder_t_20260302093000001.csv\t2\t12\t902\t1\n"
                       "A\to\torder_t_20260302093000001.csv\t4\t13\t903\t1\n"
                       "R\to\torder_t_20260302093000001.csv\n"
                       "T\to\t11\nS\to\t11\n");
        } else {
            QVERIFY(journal.claimed(FileOrderJournal::OrderSide, name));
            now += 5;
            QVERIFY(journal.accepted(FileOrderJournal::OrderSide, name, { { 1, &orders[0] }, { 2, &orders[1] } }, now));
            QVERIFY(journal.accepted(FileOrderJournal::OrderSide, name, { { 4, &orders[2] } }, now + 7));
            QVERIFY(journal.registered(FileOrderJournal::OrderSide, name, now + 9));
            QVERIFY(journal.fileRead(FileOrderJournal::OrderSide, name));
            const FileOrderJournal::AnswerRecorder recorder = journal.answerRecorder();
            recorder(false, false, { "11", "12" }, now + 1000);
            recorder(false, false, { "11" }, now + 2000);
            recorder(false, true, { "a77" }, now + 3000);
            recorder(true, false, { "21" }, now + 4000);
        }
        const FileOrderJournal::Day read = FileOrderJournal::read(path);
        const auto files = read.files.value(FileOrderJournal::OrderSide);
        QCOMPARE(files.size(), 1);
        QCOMPARE(files.first().sequence, 1);
        const auto requests = read.requests.value(FileOrderJournal::OrderSide);
        QCOMPARE(requests.size(), 3);
        const auto orderAnswers = read.answeredAt.value(FileOrderJournal::OrderSide);
        const qint64 unknown = FileOrderJournal::kUnknownTime;
        if (olderFormat) {
            QCOMPARE(files.first().claimedAt, unknown);
            QCOMPARE(files.first().lastPartAt, unknown);
            for (const FileOrderJournal::Request &request : requests)
                QCOMPARE(request.registeredAt, unknown);
            QVERIFY(read.answeredAt.isEmpty());
            QVERIFY(requests.first().sent);
            return;
        }
        const qint64 claimed = 1772415000000;
        QCOMPARE(files.first().claimedAt, claimed);
        QCOMPARE(files.first().lastPartAt, claimed + 14);
        QCOMPARE(requests.at(0).registeredAt, claimed + 5);
        QCOMPARE(requests.at(1).registeredAt, claimed + 5);
        QCOMPARE(requests.at(2).registeredAt, claimed + 12);
        QCOMPARE(orderAnswers.value("11"), claimed + 2005);
        QCOMPARE(orderAnswers.value("12"), claimed + 1005);
        QVERIFY(!orderAnswers.contains("13"));
        QCOMPARE(orderAnswers.value("a77"), claimed + 3005);
        QCOMPARE(read.answeredAt.value(FileOrderJournal::CancelSide).value("21"), claimed + 4005);
        // The answers stay out of the journal itself, whose syncs wait in front of the sends.
        QFile records(path);
        QVERIFY(records.open(QIODevice::ReadOnly));
        QVERIFY(!records.readAll().contains("D\t"));
        // The journal gone, its recorder records nothing and stays safe to call.
        auto gone = std::make_unique<FileOrderJournal>([&] { return day; });
        gone->setRequestDir(dir.path());
        const FileOrderJournal::AnswerRecorder late = gone->answerRecorder();
        gone.reset();
        late(false, false, { "12" }, claimed + 9000);
        QCOMPARE(
            FileOrderJournal::read(path).answeredAt.value(FileOrderJournal::OrderSide).value("12"), claimed + 1005);
    }

    // A run killed inside a record (or stopped by a full disk) leaves its last line torn; the next run's first
    // record, in the journal and in the answers' file alike, starts a line of its own, and the torn one counts for
    // nothing: here a mark torn from "12" to "1" would otherwise name request 1, or eat request 12's mark.
    void tornTailIsEndedBeforeTheNextRecord()
    {
        QTemporaryDir dir;
        const QDate day(2026, 3, 2);
        const QString name = QStringLiteral("order_a_20260302093000001.csv");
        const QVector<FileRequestRecord> orders { entrust("1", "901"), entrust("12", "902") };
        const auto run = [&](const std::function<void(FileOrderJournal &)> &work) {
            FileOrderJournal journal([&] { return day; }, [] { return qint64(1000); });
            journal.setRequestDir(dir.path());
            work(journal);
        };
        const auto tear = [](const QString &path, const QByteArray &bytes) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::Append));
            QCOMPARE(file.write(bytes), qint64(bytes.size()));
        };
        QString path;
        run([&](FileOrderJournal &journal) {
            QVERIFY(journal.claimed(FileOrderJournal::OrderSide, name));
            QVERIFY(journal.accepted(FileOrderJournal::OrderSide, name, { { 1, &orders[0] }, { 2, &orders[1] } }));
            QVERIFY(journal.answered(FileOrderJournal::OrderSide, { "1" }, 5000));
            path = journal.pathFor(day);
        });
        const QString answers = QFileInfo(path).path() + "/fileanswers.log";
        tear(path, "T\to\t1");
        tear(answers, "D\to\t1\t70");
        run([&](FileOrderJournal &journal) {
            QVERIFY(journal.taking(FileOrderJournal::OrderSide, orders.mid(1)));
            QVERIFY(journal.answered(FileOrderJournal::OrderSide, { "12" }, 6000));
        });
        tear(path, "S\to\t1"); // killed again, inside its next mark
        run([&](FileOrderJournal &journal) { QVERIFY(journal.sent(FileOrderJournal::OrderSide, orders, 1, 1)); });

        const FileOrderJournal::Day read = FileOrderJournal::read(path);
        QCOMPARE(read.tornBytes, 5 + 5 + 8); // the two torn marks and the torn answer
        const auto requests = read.requests.value(FileOrderJournal::OrderSide);
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests.at(0).taken, false);
        QCOMPARE(requests.at(1).taken, true);
        QCOMPARE(requests.at(1).sent, true);
        const auto answeredAt = read.answeredAt.value(FileOrderJournal::OrderSide);
        QCOMPARE(answeredAt.value("1"), qint64(5000));
        QCOMPARE(answeredAt.value("12"), qint64(6000));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().endsWith("\x18\nS\to\t12\n"));
    }

    // Algo lines are journalled by their own sequence number, so that a command carrying its task's number (above
    // 2^63, as generated numbers are) keeps an entry of its own, and a command taken keeps its task's state; a
    // journal of before, keyed by the number written signed and without the states, reads back unsigned.
    void algoLinesKeepEntriesOfTheirOwn()
    {
        QTemporaryDir dir;
        const QDate day(2026, 3, 2);
        FileOrderJournal journal([&] { return day; });
        journal.setRequestDir(dir.path());
        const quint64 number = 18446744073709551000ull;
        const QVector<FileRequestRecord> create { algo(FileKindAlgoCreate, number, 501) };
        const QVector<FileRequestRecord> commands { algo(FileKindAlgoCmd, number, 502), algo(FileKindAlgoCmd, 9, 503) };
        QVERIFY(journal.claimed(FileOrderJournal::OrderSide, "algocreate_a_1.json"));
        QVERIFY(journal.accepted(FileOrderJournal::OrderSide, "algocreate_a_1.json", { { 0, &create[0] } }));
        QVERIFY(journal.claimed(FileOrderJournal::OrderSide, "algocmd_a_2.csv"));
        QVERIFY(journal.accepted(
            FileOrderJournal::OrderSide, "algocmd_a_2.csv", { { 1, &commands[0] }, { 2, &commands[1] } }));
        // A command keeps its task's state as the day's data held it when the command was taken.
        QVector<FileRequestRecord> taken = commands.mid(0, 1);
        taken[0].payload.algo.origTaskNo = 77;
        setText(taken[0].payload.algo.fundAccount, "10880001");
        journal.setTaskStateLookup(
            [](const QString &account, qint64 task) { return account == "10880001" && task == 77 ? 19 : -1; });
        QVERIFY(journal.taking(FileOrderJournal::OrderSide, taken));
        FileOrderJournal::Day read = FileOrderJournal::read(journal.pathFor(day));
        auto requests = read.requests.value(FileOrderJournal::OrderSide);
        QCOMPARE(requests.size(), 3);
        QCOMPARE(requests.at(0).key, QStringLiteral("a501"));
        QCOMPARE(requests.at(1).key, QStringLiteral("a502"));
        QCOMPARE(requests.at(0).clientOrderNo, QString::number(number));
        QCOMPARE(requests.at(1).clientOrderNo, QString::number(number));
        QVERIFY(!requests.at(0).taken);
        QVERIFY(requests.at(1).taken);
        QCOMPARE(requests.at(1).stateBefore, 19);
        QVERIFY(requests.at(1).takenAt > 0);
        QCOMPARE(requests.at(1).task, QStringLiteral("10880001/77"));

        QFile older(journal.pathFor(day));
        QVERIFY(older.open(QIODevice::WriteOnly | QIODevice::Truncate));
        older.write("C\to\talgocmd_o_3.csv\t1\n"
                    "A\to\talgocmd_o_3.csv\t1\tt-616\t-616\t4\n"
                    "T\to\tt-616\n");
        older.close();
        read = FileOrderJournal::read(journal.pathFor(day));
        requests = read.requests.value(FileOrderJournal::OrderSide);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().clientOrderNo, QString::number(number));
        QCOMPARE(requests.first().key, "t" + QString::number(number));
        QVERIFY(requests.first().taken);
        QCOMPARE(requests.first().stateBefore, -1); // its task's state then is unknown
        QVERIFY(requests.first().task.isEmpty());
        // The line validated again has no sequence number of its own: it is keyed as that journal keyed it.
        QCOMPARE(FileOrderJournal::keyOf(algo(FileKindAlgoCmd, number, 0), FileOrderJournal::OrderSide),
            requests.first().key);
    }

    // A row recorded as on disk carries the mark of this format as its last field, after the six fields older
    // builds read; an older build's record (no mark) meant only that the line was answered, and reads as no row.
    void answerRowsOnDiskAreMarked()
    {
        QTemporaryDir dir;
        const QDate day(2026, 3, 2);
        FileOrderJournal journal([&] { return day; });
        journal.setRequestDir(dir.path());
        QVERIFY(journal.claimed(FileOrderJournal::OrderSide, "order_a_1.csv"));
        QVERIFY(journal.answerRows(FileOrderJournal::OrderSide, { { "11", 1, 0, "order_a_1,C001,10880001,901" } }));
        const QString answers = dir.path() + "/sourcefiles/2026-03-02/fileanswers.log";
        QFile file(answers);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> fields = file.readAll().trimmed().split('\t');
        file.close();
        QCOMPARE(fields.size(), 7);
        QCOMPARE(fields.mid(0, 5), QList<QByteArray>({ "W", "o", "11", "1", "0" }));
        QCOMPARE(QByteArray::fromPercentEncoding(fields.at(5)), QByteArray("order_a_1,C001,10880001,901"));
        FileOrderJournal::Day read = FileOrderJournal::read(journal.pathFor(day));
        QCOMPARE(read.answerRows.value(FileOrderJournal::OrderSide).value("11").row,
            QByteArray("order_a_1,C001,10880001,901"));

        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("W\to\t11\t1\t0\torder_a_1,C001,10880001,901\n"
                   "W\tc\t21\t0\t2001\tcancel_a_2,C001,10880001,951\n");
        file.close();
        read = FileOrderJournal::read(journal.pathFor(day));
        QVERIFY(read.answerRows.value(FileOrderJournal::OrderSide).isEmpty());
        QVERIFY(read.answerRows.value(FileOrderJournal::CancelSide).isEmpty());
    }

    void neverWritesThroughALink()
    {
        QTemporaryDir dir;
        const QDate day(2026, 3, 2);
        QVERIFY(QDir().mkpath(dir.path() + "/sourcefiles/2026-03-02"));
        const QString elsewhere = dir.path() + "/elsewhere.txt";
        QVERIFY(QFile::link(elsewhere, dir.path() + "/sourcefiles/2026-03-02/filejournal.log"));
        FileOrderJournal journal([&] { return day; });
        journal.setRequestDir(dir.path());
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("文件委托日志打开失败"));
        QVERIFY(!journal.claimed(FileOrderJournal::OrderSide, "order_a_20260302093000001.csv"));
        QVERIFY(!QFileInfo::exists(elsewhere));
        QVERIFY(!FileOrderJournal::read(journal.pathFor(day)).exists);
    }
};

QTEST_GUILESS_MAIN(tst_FileOrderJournal)
#include "tst_fileorderjournal.moc"
