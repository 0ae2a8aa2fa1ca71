// Algo create and command files from the request directory to their rows, through the desk's reply slots and
// across stops: a line with or without its task_client_no (a generated number lies above 2^63) gets the row of its
// answer and no other, at every later start; a command carrying its create's number keeps a journal entry of its
// own; a command taken but never answered before a stop is judged by its task's state in the day read; a refused
// command's row names what its line names; an answer that is no line's of these files, or that comes again, writes
// no row.

#include "FilebasketFixture.h"

#include <ClientConfig.h>
#include <MessageIdentifiers.h>
#include <VexComUtils.h>
#include <upload/CancelResult.h>
#include <upload/EntrustDirScanner.h>
#include <upload/EntrustOrderManager.h>
#include <upload/FileOrderJournal.h>
#include <upload/FileOrderPipeline.h>
#include <upload/FileProcessForm.h>
#include <upload/FileStatisticStore.h>
#include <upload/OrderResult.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>

using namespace filebasket;
using namespace fbtest;

namespace {

constexpr int kTask = 501;

QString today()
{
    return QDate::currentDate().toString("yyyyMMdd");
}

QByteArray createFile(const QString &taskClientNo)
{
    const QJsonObject account { { "cust_id", "C001" }, { "fund_account_id", kSpot }, { "asset_prop", "0" } };
    const QJsonObject order { { "security_id", "600000" }, { "market_id", 101 }, { "side", "1" }, { "algo_qty", 1000 },
        { "order_type", 2 }, { "algo_price", 10.5 }, { "time_start", "09:30:00" }, { "time_end", "14:57:00" },
        { "part_rate", 0.1 }, { "min_amount", 0 }, { "algo_params", QJsonArray {} } };
    QJsonObject top { { "algo_name", "twap" }, { "accounts", QJsonArray { account } },
        { "orders", QJsonArray { order } }, { "task_name", "t1" }, { "create_and_run", true } };
    if (!taskClientNo.isEmpty())
        top.insert("task_client_no", taskClientNo);
    return QJsonDocument(top).toJson();
}

// One start of the order side with the desk's form, whose slots take the algo replies.
struct Desk
{
    FileStatisticStore store;
    OrderResult results;
    CancelResult cancels;
    EntrustOrderManager sender;
    EntrustCancelOrderManager cancelSender;
    std::unique_ptr<EntrustDirScanner> scanner;
    std::unique_ptr<EntrustCancelOrderDirScanner> cancelScanner;
    std::unique_ptr<FileOrderPipeline> pipeline;
    std::unique_ptr<FileProcessForm> form;

    Desk(const QString &requests, const QString &replies, FileOrderJournal *journal)
        : results(&store)
        , cancels(&store)
    {
        results.open(replies);
        if (journal) {
            results.setAnswerRowRecorder(journal->answerRowRecorder(FileOrderJournal::OrderSide));
            journal->setTaskStateLookup(&FileOrderPipeline::storedTaskState);
        }
        IntakeTargets order;
        order.store = &store;
        order.results = &results;
        order.sender = &sender;
        order.workers = 1;
        scanner = std::make_unique<EntrustDirScanner>(order);
        scanner->setRequestDir(requests);
        scanner->setJournal(journal);
        IntakeTargets cancel;
        cancel.store = &store;
        cancel.cancelResults = &cancels;
        cancel.sender = &cancelSender;
        cancel.workers = 1;
        cancelScanner = std::make_unique<EntrustCancelOrderDirScanner>(cancel);
        pipeline = std::make_unique<FileOrderPipeline>(FileOrderPipeline::Parts {
            scanner.get(), &sender, &results, cancelScanner.get(), &cancelSender, &cancels });
        form = std::make_unique<FileProcessForm>(
            nullptr, FileProcessForm::Parts { pipeline.get(), &store, &results, &cancels });
    }
    ~Desk()
    {
        form.reset();
        scanner->setJournal(nullptr);
    }
    // Every batch queued, each taken and finished as the sender's thread does; the lines as they were taken.
    QVector<FileRequestRecord> takeAll()
    {
        QVector<FileRequestRecord> taken;
        QVector<FileRequestRecord> batch;
        QString account;
        while (sender.takeBatch(batch, &account)) {
            taken += batch;
            batch.clear();
            sender.finishBatch(account);
        }
        return taken;
    }
    void recover(FileOrderJournal &journal)
    {
        scanner->recover(FileOrderJournal::read(journal.pathFor(QDate::currentDate())),
            FileOrderPipeline::rowsOf(
                { results.filePath(OrderResult::AlgoFile), results.filePath(OrderResult::AlgoCmdFile) }),
            FileOrderPipeline::storedHolding);
    }
};

// The lines journalled as a sender journals what it sends: taken, then sent, all of them.
bool journalSent(FileOrderJournal &journal, const QVector<FileRequestRecord> &sent)
{
    return journal.taking(FileOrderJournal::OrderSide, sent)
        && journal.sent(FileOrderJournal::OrderSide, sent, 0, sent.size());
}

} // namespace

class tst_AlgoFiles : public QObject
{
    Q_OBJECT

    QTemporaryDir m_config;

    void drop(const QString &dir, const QString &name, const QByteArray &bytes)
    {
        QFile file(dir + '/' + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.flush();
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
    }
    // account, security: as the answers that filled the store gave them.
    static void addTask(int status, const QByteArray &clientNo = QByteArray(), const QByteArray &account = kSpot,
        const QByteArray &security = "600000")
    {
        static qint64 time = 0;
        TSAlgoTaskEntityField task {};
        setText(task.kalOrderNo, clientNo);
        setText(task.fundAccount, account);
        task.algoTaskNo = kTask;
        setText(task.strategyName, "TWAP");
        setText(task.securityCode, security);
        task.marketCode = TSMarketCode_XSHG;
        task.taskStatus = TSAlgoTaskStatusEnum(status);
        task.transactTime = ++time; // each a later state of the task
        VexBusinessData::GetInstance()->AddKalAlgTask(task);
    }
    // Each row of a result file (heading left out) by its file's kind: its fields.
    static QList<QStringList> rowsOf(const QString &path)
    {
        QFile file(path);
        QList<QStringList> rows;
        if (!file.open(QIODevice::ReadOnly))
            return rows;
        file.readLine();
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (!line.isEmpty())
                rows << QString::fromUtf8(line).split(',');
        }
        return rows;
    }

private slots:
    void initTestCase() { ClientConfig::setFilePath(m_config.filePath("config.ini")); }
    // Each case's day read of its own.
    void init()
    {
        seedStore();
        TSFuncField algo {};
        algo.FuncId = 260;
        VexBusinessData::GetInstance()->AddUserFuncs({ algo });
        // Seeded from the fund account, as at login: generated numbers lie above 2^63.
        VexComUtils::GetInstance()->Init(10880001);
    }

    // The create file and a command file of five lines: a pause carrying the create's number, a resume without a
    // number, a pause of its own number, a change of parameters, and a command for a task the day does not know.
    // The create is answered (or only found in the day read, under its number) and the commands up to
    // answeredCommands, then the client stops (and someone may delete the answers' rows from the result files: they
    // are not written again, and the desk still counts the lines as their rows answered them); the task is paused
    // when it starts again, twice.
    void answeredOnceAcrossStarts_data()
    {
        QTest::addColumn<QString>("createNumber"); // empty: generated
        QTest::addColumn<bool>("createAnswered");
        QTest::addColumn<int>("answeredCommands");
        QTest::addColumn<QStringList>("commandRows"); // per command line "error code|text it starts with"
        QTest::addColumn<bool>("answersDeleted"); // the rows of the answers deleted from the result files
        const QString unknown = QStringLiteral("状态未知：程序在发送时退出，");
        const QString refused = "-1|" + QString::fromLatin1(kSpot) + QStringLiteral("资金账号下无此母单");
        QTest::newRow("numbers given, every command answered")
            << "12345" << true << 4 << QStringList { "0|", "0|", "0|", "0|", refused } << false;
        QTest::newRow("create's number generated, every command answered")
            << "" << true << 4 << QStringList { "0|", "0|", "0|", "0|", refused } << false;
        QTest::newRow("create's number generated, its answer lost in the stop")
            << "" << false << 4 << QStringList { "0|", "0|", "0|", "0|", refused } << false;
        QTest::newRow("stop inside the command answers: judged by the paused task")
            << "12345" << true << 1
            << QStringList { "0|", "-1|" + unknown + QStringLiteral("母单现为"),
                   "-1|" + unknown + QStringLiteral("母单现为"), "-1|" + unknown + QStringLiteral("此类指令"), refused }
            << false;
        QTest::newRow("generated numbers, every answer's row deleted: not written again")
            << "" << true << 4 << QStringList { "0|", "0|", "0|", "0|", refused } << true;
    }
    void answeredOnceAcrossStarts()
    {
        QFETCH(QString, createNumber);
        QFETCH(bool, createAnswered);
        QFETCH(int, answeredCommands);
        QFETCH(QStringList, commandRows);
        QFETCH(bool, answersDeleted);
        QTemporaryDir requests;
        QTemporaryDir replies;
        FileOrderJournal journal;
        journal.setRequestDir(requests.path());
        const QString create = "algocreate_a_" + today() + "100000001.json";
        const QString command = "algocmd_a_" + today() + "100000002.csv";
        QMap<int, QList<QByteArray>> keptRows; // by result file: its rows left after the deletion, sorted
        {
            Desk desk(requests.path(), replies.path(), &journal);
            drop(requests.path(), create, createFile(createNumber));
            desk.scanner->scanOnce();
            QTRY_COMPARE(desk.scanner->filesInWork(), 0);
            QVector<FileRequestRecord> sent = desk.takeAll();
            QCOMPARE(sent.size(), 1);
            QVERIFY(journalSent(journal, sent));
            const QString number = QString::number(sent.first().payload.algo.taskClientNo);
            if (!createNumber.isEmpty())
                QCOMPARE(number, createNumber);
            else
                QVERIFY(quint64(sent.first().payload.algo.taskClientNo) > quint64(1) << 63);
            // The task's number comes with the create's answer: a command file can name it only after.
            const QVariantMap base { { KEY_FUND_ACCOUNT, kSpot }, { KEY_CUST_ID, "C001" },
                { KEY_ALGO_TASK_NO, QString::number(kTask) } };
            addTask(TSAlgoTaskStatus_TASK_SUSPEND, number.toLatin1());
            QVariantMap reply = base;
            reply.insert(KEY_ORDER_NO, number);
            if (createAnswered)
                desk.form->slotAlgoTaskReply(reply);
            const QString line = QStringLiteral("C001,%1,%2,%3,%4").arg(kSpot);
            drop(requests.path(), command,
                QStringList { "cust_id,fund_account_id,orig_task_no,op_type,task_client_no",
                    line.arg(kTask).arg(5).arg(number), line.arg(kTask).arg(4).arg(QString()),
                    line.arg(kTask).arg(5).arg(777), line.arg(kTask).arg(3).arg(778), line.arg(999).arg(5).arg(779) }
                        .join('\n')
                        .toUtf8()
                    + '\n');
            desk.scanner->scanOnce();
            QTRY_COMPARE(desk.scanner->filesInWork(), 0);
            sent += desk.takeAll();
            QCOMPARE(sent.size(), 5);
            sent.removeFirst();
            QVERIFY(journalSent(journal, sent));
            for (int i = 1; i <= answeredCommands; ++i) {
                reply = base;
                reply.insert(KEY_ORDER_NO, QString::number(sent.at(i - 1).payload.algo.taskClientNo));
                desk.form->slotAlgoOperateReply(reply);
            }
            FileStatistic stat;
            QVERIFY(desk.store.GetFileStatistic(number, stat));
            if (answersDeleted) {
                // Only the refusal's row is left: the intake's own rows are not in the answers log.
                for (const int index : { int(OrderResult::AlgoFile), int(OrderResult::AlgoCmdFile) }) {
                    QFile file(desk.results.filePath(OrderResult::FileIndex(index)));
                    QVERIFY(file.open(QIODevice::ReadOnly));
                    QByteArray kept = file.readLine();
                    QList<QByteArray> &left = keptRows[index];
                    for (const QByteArray &row : file.readAll().split('\n')) {
                        if (row.contains(",779,"))
                            kept += row + '\n';
                    }
                    left = kept.mid(kept.indexOf('\n') + 1).split('\n');
                    std::sort(left.begin(), left.end());
                    file.close();
                    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
                    file.write(kept);
                }
            }
        }
        // The lines' client numbers, by line, as the journal keeps them.
        QStringList numbers;
        for (const FileOrderJournal::Request &request :
            FileOrderJournal::read(journal.pathFor(QDate::currentDate())).requests.value(FileOrderJournal::OrderSide))
            numbers << request.clientOrderNo;
        QCOMPARE(numbers.size(), 5);
        QCOMPARE(numbers.at(1), numbers.first()); // the command carrying its create's number has an entry too

        for (int start = 0; start < 2; ++start) {
            Desk desk(requests.path(), replies.path(), &journal);
            desk.recover(journal);
            for (auto left = keptRows.cbegin(); left != keptRows.cend(); ++left) {
                QFile file(desk.results.filePath(OrderResult::FileIndex(left.key())));
                QVERIFY(file.open(QIODevice::ReadOnly));
                file.readLine();
                QList<QByteArray> rows = file.readAll().split('\n');
                std::sort(rows.begin(), rows.end());
                QCOMPARE(rows, left.value());
            }
            if (answersDeleted) {
                FileStatistic stat;
                QVERIFY(desk.store.GetFileStatistic(numbers.at(2), stat));
                QCOMPARE(stat.totalCount, 5);
                QCOMPARE(stat.successCount, 4);
                continue;
            }
            const QList<QStringList> creates = rowsOf(desk.results.filePath(OrderResult::AlgoFile));
            QCOMPARE(creates.size(), 1);
            QCOMPARE(creates.first().at(4), numbers.first());
            QCOMPARE(creates.first().at(5), QString::number(kTask));
            QCOMPARE(creates.first().at(9), QStringLiteral("0"));
            const QList<QStringList> commands = rowsOf(desk.results.filePath(OrderResult::AlgoCmdFile));
            QStringList got;
            for (const QStringList &row : commands)
                got << row.at(4) + '@' + row.at(5);
            QStringList expectedIds { "779@999" };
            for (int i = 1; i < numbers.size(); ++i)
                expectedIds << numbers.at(i) + '@' + QString::number(kTask);
            got.sort();
            expectedIds.sort();
            QCOMPARE(got, expectedIds); // one row a line, naming its line's number and task
            for (int i = 0; i < commandRows.size(); ++i) {
                const QString id = i == 4 ? QStringLiteral("779") : numbers.at(i + 1);
                const auto row = std::find_if(
                    commands.cbegin(), commands.cend(), [&](const QStringList &r) { return r.at(4) == id; });
                QVERIFY(row != commands.cend());
                const QStringList want = commandRows.at(i).split('|');
                QVERIFY2(row->at(7) == want.at(0) && row->at(8).startsWith(want.at(1)), qPrintable(row->join(',')));
                QCOMPARE(row->at(3), QString::fromLatin1(kSpot));
                QCOMPARE(row->at(6), QStringLiteral("0")); // the ordinary account's type
            }
            FileStatistic stat;
            QVERIFY(desk.store.GetFileStatistic(numbers.at(2), stat));
            QCOMPARE(stat.totalCount, 5);
        }
    }

    // Commands taken and sent, and the client killed before their answers: each is judged by its task's state now
    // against the state it was in when the command was taken. A command the market refuses leaves the task as it
    // was (a second stop of an ended task, a resume of a running one) and is not taken for applied; nor is one whose
    // task's state before is not known, or may be another command's doing.
    void commandOutcomeAfterAKill_data()
    {
        QTest::addColumn<int>("before"); // the task's state when the commands are taken
        QTest::addColumn<int>("operation");
        QTest::addColumn<int>("lines"); // of the command, one after the other
        QTest::addColumn<bool>("stateKept"); // false: a journal of before, without the states
        QTest::addColumn<int>("after"); // the task's state at the next start
        QTest::addColumn<QString>("row"); // each line's: "error code|text it contains"
        const QString unknownBefore = QStringLiteral("-1|发送前状态不明");
        const QString already = QStringLiteral("-1|发送前已是");
        const QString applied = QStringLiteral("0|与本指令相符");
        QTest::newRow("resume of a running task") << 2 << 4 << 1 << true << 2 << already;
        QTest::newRow("second stop of an ended task") << 18 << 2 << 1 << true << 18 << already;
        QTest::newRow("pause of a paused task") << 19 << 5 << 1 << true << 19 << already;
        QTest::newRow("pause applied") << 2 << 5 << 1 << true << 19 << applied;
        QTest::newRow("pause with child orders applied") << 2 << 6 << 1 << true << 20 << applied;
        QTest::newRow("resume applied") << 19 << 4 << 1 << true << 2 << applied;
        QTest::newRow("stop on its way") << 2 << 2 << 1 << true << 4 << applied;
        QTest::newRow("pause, the state before not journalled") << 2 << 5 << 1 << false << 19 << unknownBefore;
        QTest::newRow("two pauses of one task in one batch") << 2 << 5 << 2 << true << 19 << unknownBefore;
        QTest::newRow("pause not applied") << 2 << 5 << 1 << true << 2 << QStringLiteral("-1|本指令未见生效");
    }
    void commandOutcomeAfterAKill()
    {
        QFETCH(int, before);
        QFETCH(int, operation);
        QFETCH(int, lines);
        QFETCH(bool, stateKept);
        QFETCH(int, after);
        QFETCH(QString, row);
        QTemporaryDir requests;
        QTemporaryDir replies;
        FileOrderJournal journal;
        journal.setRequestDir(requests.path());
        const QString command = "algocmd_k_" + today() + "100000005.csv";
        addTask(2);
        if (before != 2)
            addTask(before);
        {
            Desk desk(requests.path(), replies.path(), &journal);
            if (!stateKept)
                journal.setTaskStateLookup({});
            QByteArray text = "cust_id,fund_account_id,orig_task_no,op_type,task_client_no\n";
            for (int i = 0; i < lines; ++i)
                text += QStringLiteral("C001,%1,%2,%3,%4\n").arg(kSpot).arg(kTask).arg(operation).arg(880 + i).toUtf8();
            drop(requests.path(), command, text);
            desk.scanner->scanOnce();
            QTRY_COMPARE(desk.scanner->filesInWork(), 0);
            const QVector<FileRequestRecord> sent = desk.takeAll();
            QCOMPARE(sent.size(), lines);
            QVERIFY(journalSent(journal, sent));
        }
        if (after != before)
            addTask(after);
        Desk desk(requests.path(), replies.path(), &journal);
        desk.recover(journal);
        const QList<QStringList> rows = rowsOf(desk.results.filePath(OrderResult::AlgoCmdFile));
        QCOMPARE(rows.size(), lines);
        const QStringList want = row.split('|');
        for (const QStringList &got : rows)
            QVERIFY2(got.at(7) == want.at(0) && got.at(8).contains(want.at(1)), qPrintable(got.join(',')));
    }

    // The file's lines sent, the client killed before their answers, and the day read giving their task padded
    // as some gateways pad it: the create's row names the task, and the command is judged by the task's state, as
    // with the texts as sent. A task of the create's number whose security carries another market's suffix is not
    // taken for the create's: its row says unknown.
    void paddedTaskAtTheStart_data()
    {
        QTest::addColumn<QByteArray>("clientNo");
        QTest::addColumn<QByteArray>("account");
        QTest::addColumn<QByteArray>("security");
        QTest::addColumn<QString>("createRow"); // "error code|text it starts with"
        const QByteArray number = "12347";
        QTest::newRow("task client number padded")
            << " " + number + "\t" << QByteArray(kSpot) << QByteArray("600000") << "0|";
        QTest::newRow("account padded") << number << QByteArray(kSpot) + "  " << QByteArray("600000") << "0|";
        QTest::newRow("account padded in the day read, plain in a push")
            << number << QByteArray(kSpot) + "\t" << QByteArray("600000") << "0|";
        QTest::newRow("the security with a line end")
            << number << QByteArray(kSpot) << QByteArray("600000.SH\r\n") << "0|";
        QTest::newRow("the security with another market's suffix")
            << number << QByteArray(kSpot) << QByteArray("600000.SZ") << QStringLiteral("-1|状态未知");
    }
    void paddedTaskAtTheStart()
    {
        QFETCH(QByteArray, clientNo);
        QFETCH(QByteArray, account);
        QFETCH(QByteArray, security);
        QFETCH(QString, createRow);
        QTemporaryDir requests;
        QTemporaryDir replies;
        FileOrderJournal journal;
        journal.setRequestDir(requests.path());
        // The task as the intake read it, then the day read of the next start, padded.
        addTask(TSAlgoTaskStatus_TASK_RUNNING);
        {
            Desk desk(requests.path(), replies.path(), &journal);
            drop(requests.path(), "algocreate_p_" + today() + "100000010.json", createFile("12347"));
            drop(requests.path(), "algocmd_p_" + today() + "100000011.csv",
                QStringLiteral("cust_id,fund_account_id,orig_task_no,op_type,task_client_no\nC001,%1,%2,5,4713\n")
                    .arg(kSpot)
                    .arg(kTask)
                    .toUtf8());
            desk.scanner->scanOnce();
            QTRY_COMPARE(desk.scanner->filesInWork(), 0);
            const QVector<FileRequestRecord> sent = desk.takeAll();
            QCOMPARE(sent.size(), 2);
            QVERIFY(journalSent(journal, sent));
        }
        init();
        addTask(TSAlgoTaskStatus_TASK_SUSPEND, clientNo, account, security);
        // The same task filed under the account as sent too.
        if (account.endsWith('\t'))
            addTask(TSAlgoTaskStatus_TASK_SUSPEND, clientNo, kSpot, security);
        Desk desk(requests.path(), replies.path(), &journal);
        desk.recover(journal);
        const QList<QStringList> creates = rowsOf(desk.results.filePath(OrderResult::AlgoFile));
        QCOMPARE(creates.size(), 1);
        const QStringList want = createRow.split('|');
        QVERIFY2(creates.first().at(9) == want.at(0) && creates.first().at(10).startsWith(want.at(1)),
            qPrintable(creates.first().join(',')));
        if (want.at(0) == QLatin1String("0"))
            QCOMPARE(creates.first().at(5), QString::number(kTask));
        const QList<QStringList> commands = rowsOf(desk.results.filePath(OrderResult::AlgoCmdFile));
        QCOMPARE(commands.size(), 1);
        QVERIFY2(commands.first().at(7) == "0" && commands.first().at(8).contains(QStringLiteral("与本指令相符")),
            qPrintable(commands.first().join(',')));
    }

    // A create and a command answered while the desk runs, the answers' sequence ids and accounts padded as some
    // gateways pad them: each line gets its answer's row at once (the account as it means, of the ordinary
    // account's type), and a clean start after writes no other.
    void paddedAnswersWhileRunning_data()
    {
        QTest::addColumn<QString>("id"); // %1: the request's own
        QTest::addColumn<QString>("account");
        QTest::newRow("ids padded") << " %1  " << QString(kSpot);
        QTest::newRow("ids and account padded") << "%1\t" << QString(kSpot) + "   ";
        QTest::newRow("ids with a line end") << "%1\r\n" << QString(kSpot) + "\r";
    }
    void paddedAnswersWhileRunning()
    {
        QFETCH(QString, id);
        QFETCH(QString, account);
        QTemporaryDir requests;
        QTemporaryDir replies;
        FileOrderJournal journal;
        journal.setRequestDir(requests.path());
        const QString create = "algocreate_w_" + today() + "100000012.json";
        const QString command = "algocmd_w_" + today() + "100000013.csv";
        addTask(TSAlgoTaskStatus_TASK_RUNNING, "12348");
        const auto checkRows = [](Desk &desk) {
            const QList<QStringList> creates = rowsOf(desk.results.filePath(OrderResult::AlgoFile));
            QCOMPARE(creates.size(), 1);
            const QStringList &created = creates.first();
            QVERIFY2(created.at(3) == QLatin1String(kSpot) && created.at(5) == QString::number(kTask)
                    && created.at(8) == "0" && created.at(9) == "0",
                qPrintable(created.join(',')));
            const QList<QStringList> commands = rowsOf(desk.results.filePath(OrderResult::AlgoCmdFile));
            QCOMPARE(commands.size(), 1);
            const QStringList &commanded = commands.first();
            QVERIFY2(commanded.at(3) == QLatin1String(kSpot) && commanded.at(4) == "4714" && commanded.at(6) == "0"
                    && commanded.at(7) == "0",
                qPrintable(commanded.join(',')));
        };
        {
            Desk desk(requests.path(), replies.path(), &journal);
            const auto sendAll = [&desk, &journal](int lines) {
                const QVector<FileRequestRecord> sent = desk.takeAll();
                if (sent.size() != lines || !journalSent(journal, sent))
                    return QString();
                return QString::number(sent.first().payload.algo.clientSeqNo);
            };
            drop(requests.path(), create, createFile("12348"));
            desk.scanner->scanOnce();
            QTRY_COMPARE(desk.scanner->filesInWork(), 0);
            const QString createId = sendAll(1);
            QVERIFY(!createId.isEmpty());
            desk.form->slotAlgoTaskReply(
                { { KEY_ORDER_NO, "12348" }, { KEY_FUND_ACCOUNT, account }, { KEY_CUST_ID, "C001" },
                    { KEY_ALGO_TASK_NO, QString::number(kTask) }, { KEY_CLIENT_SEQ_ID, id.arg(createId) } });
            drop(requests.path(), command,
                QStringLiteral("cust_id,fund_account_id,orig_task_no,op_type,task_client_no\nC001,%1,%2,5,4714\n")
                    .arg(kSpot)
                    .arg(kTask)
                    .toUtf8());
            desk.scanner->scanOnce();
            QTRY_COMPARE(desk.scanner->filesInWork(), 0);
            const QString commandId = sendAll(1);
            QVERIFY(!commandId.isEmpty());
            desk.form->slotAlgoOperateReply(
                { { KEY_ORDER_NO, "4714" }, { KEY_FUND_ACCOUNT, account }, { KEY_CUST_ID, "C001" },
                    { KEY_ALGO_TASK_NO, QString::number(kTask) }, { KEY_CLIENT_SEQ_ID, id.arg(commandId) } });
            QList<FileStatistic> stats;
            desk.store.AllFileStatistics(stats);
            QCOMPARE(stats.size(), 2);
            for (const FileStatistic &stat : qAsConst(stats))
                QCOMPARE(qMakePair(stat.successCount, stat.progress), qMakePair(1, 100));
            checkRows(desk);
        }
        // A clean start: both lines are answered.
        Desk desk(requests.path(), replies.path(), &journal);
        desk.recover(journal);
        checkRows(desk);
    }

    // A command for a task the day's answers filed under its account padded, as some gateways pad it: the line is
    // taken and sent with what the task holds, as for a task filed under the account as the line names it.
    void commandForATaskFiledPadded_data()
    {
        QTest::addColumn<QByteArray>("account"); // as the answers that filled the store gave it
        QTest::newRow("filed as the line names it") << QByteArray(kSpot);
        QTest::newRow("filed padded") << QByteArray(kSpot) + "  ";
        QTest::newRow("filed padded on both ends, with a line end") << "\t" + QByteArray(kSpot) + "\r\n";
    }
    void commandForATaskFiledPadded()
    {
        QFETCH(QByteArray, account);
        QTemporaryDir requests;
        QTemporaryDir replies;
        addTask(TSAlgoTaskStatus_TASK_RUNNING, "12350", account);
        Desk desk(requests.path(), replies.path(), nullptr);
        drop(requests.path(), "algocmd_q_" + today() + "100000014.csv",
            QStringLiteral("cust_id,fund_account_id,orig_task_no,op_type,task_client_no\nC001,%1,%2,2,4715\n")
                .arg(kSpot)
                .arg(kTask)
                .toUtf8());
        desk.scanner->scanOnce();
        QTRY_COMPARE(desk.scanner->filesInWork(), 0);
        QVector<FileRequestRecord> sent;
        QVector<FileRequestRecord> batch;
        QString queue;
        while (desk.sender.takeBatch(batch, &queue)) {
            sent += batch;
            batch.clear();
            desk.sender.finishBatch(queue);
        }
        const QList<QStringList> refused = rowsOf(desk.results.filePath(OrderResult::AlgoCmdFile));
        QVERIFY2(refused.isEmpty(), qPrintable(refused.value(0).join(',')));
        QCOMPARE(sent.size(), 1);
        const FileAlgoRequest &algo = sent.first().payload.algo;
        QCOMPARE(algo.origTaskNo, int64_t(kTask));
        QCOMPARE(algo.opType, 2);
        QCOMPARE(QString::fromUtf8(algo.fundAccount), QString(kSpot)); // sent for the account as the line names it
        QCOMPARE(QString::fromUtf8(algo.securityId), QStringLiteral("600000"));
        QCOMPARE(algo.marketId, int(TSMarketCode_XSHG));
    }

    // Two create files with one task_client_no: each file gets the answer of its own request, by the request's
    // sequence id where the answer carries it, else by the number in the order the requests went; a later start
    // keeps one row a file.
    void createFilesSharingANumber_data()
    {
        QTest::addColumn<bool>("answersCarrySeqId");
        QTest::addColumn<bool>("answeredInReverse");
        QTest::newRow("answers carry the sequence id, in reverse order") << true << true;
        QTest::newRow("answers carry the sequence id") << true << false;
        QTest::newRow("answers without it") << false << false;
    }
    void createFilesSharingANumber()
    {
        QFETCH(bool, answersCarrySeqId);
        QFETCH(bool, answeredInReverse);
        QTemporaryDir requests;
        QTemporaryDir replies;
        FileOrderJournal journal;
        journal.setRequestDir(requests.path());
        const QStringList files { "algocreate_a_" + today() + "100000006.json",
            "algocreate_b_" + today() + "100000007.json" };
        QHash<QString, QString> taskOf; // by file
        {
            Desk desk(requests.path(), replies.path(), &journal);
            QVector<FileRequestRecord> sent;
            for (const QString &name : files) {
                drop(requests.path(), name, createFile("12345"));
                desk.scanner->scanOnce();
                QTRY_COMPARE(desk.scanner->filesInWork(), 0);
                sent += desk.takeAll();
            }
            QCOMPARE(sent.size(), 2);
            QVERIFY(journalSent(journal, sent));
            for (int i = 0; i < 2; ++i) {
                const int at = answeredInReverse ? 1 - i : i;
                const QString task = QString::number(kTask + at);
                taskOf.insert(QFileInfo(files.at(at)).completeBaseName(), task);
                QVariantMap reply { { KEY_ORDER_NO, "12345" }, { KEY_FUND_ACCOUNT, kSpot }, { KEY_CUST_ID, "C001" },
                    { KEY_ALGO_TASK_NO, task } };
                if (answersCarrySeqId)
                    reply.insert(KEY_CLIENT_SEQ_ID, QString::number(sent.at(at).payload.algo.clientSeqNo));
                desk.form->slotAlgoTaskReply(reply);
            }
        }
        for (int start = 0; start < 2; ++start) {
            if (start == 1) {
                Desk desk(requests.path(), replies.path(), &journal);
                desk.recover(journal);
            }
            QHash<QString, QString> rows; // task number by file
            for (const QStringList &row : rowsOf(replies.path() + "/algo_result" + today() + ".csv")) {
                QVERIFY2(!rows.contains(row.at(0)), qPrintable(row.join(',')));
                rows.insert(row.at(0), row.at(5));
            }
            QCOMPARE(rows, taskOf);
        }
    }

    // Two create files with one task_client_no, their answers carrying the requests' sequence ids: an answer under
    // that number whose sequence id is no line of these files (the hub's, another desk's or terminal's) and an
    // answer that comes again (at once, or at the next start) write no row and count nothing. After a restart the
    // lines are still known as the desk's own: the start settled them, and their late answers change nothing.
    void answersOfOthersAndRepeatsWriteNoRow_data()
    {
        QTest::addColumn<bool>("othersFirst");
        QTest::addColumn<bool>("repeated");
        QTest::addColumn<bool>("afterRestart");
        QTest::addColumn<bool>("againAtNextStart");
        QTest::newRow("another's answer under the number first") << true << false << false << false;
        QTest::newRow("each answer twice") << false << true << false << false;
        QTest::newRow("after a restart, another's first and each twice") << true << true << true << false;
        QTest::newRow("each answer again at the next start") << false << false << false << true;
    }
    void answersOfOthersAndRepeatsWriteNoRow()
    {
        QFETCH(bool, othersFirst);
        QFETCH(bool, repeated);
        QFETCH(bool, afterRestart);
        QFETCH(bool, againAtNextStart);
        QTemporaryDir requests;
        QTemporaryDir replies;
        FileOrderJournal journal;
        journal.setRequestDir(requests.path());
        const QString resultFile = replies.path() + "/algo_result" + today() + ".csv";
        const QStringList files { "algocreate_a_" + today() + "100000006.json",
            "algocreate_b_" + today() + "100000007.json" };
        QVector<FileRequestRecord> sent;
        auto desk = std::make_unique<Desk>(requests.path(), replies.path(), &journal);
        for (const QString &name : files) {
            drop(requests.path(), name, createFile("12345"));
            desk->scanner->scanOnce();
            QTRY_COMPARE(desk->scanner->filesInWork(), 0);
            sent += desk->takeAll();
        }
        QCOMPARE(sent.size(), 2);
        QVERIFY(journalSent(journal, sent));
        // What each file must end with: the row of its own answer, or the one its restart wrote.
        QHash<QString, QStringList> want;
        QMap<QString, QPair<int, int>> counts; // success and fail, by file
        if (afterRestart) {
            desk.reset();
            desk = std::make_unique<Desk>(requests.path(), replies.path(), &journal);
            desk->recover(journal);
            for (const QStringList &row : rowsOf(resultFile))
                want[row.at(0)] << row.join(',');
            QCOMPARE(want.size(), 2);
            QList<FileStatistic> stats;
            desk->store.AllFileStatistics(stats);
            for (const FileStatistic &stat : qAsConst(stats))
                counts.insert(stat.fileName, { stat.successCount, stat.failCount });
        }
        const QVariantMap base { { KEY_ORDER_NO, "12345" }, { KEY_FUND_ACCOUNT, kSpot }, { KEY_CUST_ID, "C001" } };
        if (othersFirst) {
            QVariantMap others = base;
            others.insert(KEY_ALGO_TASK_NO, QString::number(kTask + 50));
            others.insert(KEY_CLIENT_SEQ_ID, "999999999999");
            desk->form->slotAlgoTaskReply(others);
        }
        QVector<QVariantMap> answers;
        for (int at = 0; at < 2; ++at) {
            QVariantMap reply = base;
            reply.insert(KEY_ALGO_TASK_NO, QString::number(kTask + at));
            reply.insert(KEY_CLIENT_SEQ_ID, QString::number(sent.at(at).payload.algo.clientSeqNo));
            for (int times = repeated ? 2 : 1; times > 0; --times)
                desk->form->slotAlgoTaskReply(reply);
            answers.append(reply);
        }
        QList<FileStatistic> stats;
        desk->store.AllFileStatistics(stats);
        QCOMPARE(stats.size(), 2);
        for (const FileStatistic &stat : qAsConst(stats)) {
            QCOMPARE(qMakePair(stat.successCount, stat.failCount), counts.value(stat.fileName, { 1, 0 }));
            QCOMPARE(stat.progress, 100);
        }
        AccountStatisticRow account;
        QVERIFY(desk->store.GetAccountStatistic(kSpot, account));
        QCOMPARE(account.orderProcessed, 2);
        desk.reset();
        for (int start = 0; start < 2; ++start) {
            if (start == 1) {
                Desk again(requests.path(), replies.path(), &journal);
                again.recover(journal);
                if (againAtNextStart) {
                    for (const QVariantMap &reply : qAsConst(answers))
                        again.form->slotAlgoTaskReply(reply);
                }
            }
            QHash<QString, QStringList> rows; // by file
            for (const QStringList &row : rowsOf(resultFile))
                rows[row.at(0)] << row.join(',');
            for (int at = 0; !afterRestart && at < 2; ++at) {
                const QString file = QFileInfo(files.at(at)).completeBaseName();
                QCOMPARE(rows.value(file).size(), 1);
                QCOMPARE(rows.value(file).first().split(',').at(5), QString::number(kTask + at));
                want[file] = rows.value(file);
            }
            QCOMPARE(rows, want);
        }
    }

    // Refused algo files on the desk, in their session and after a start alike: a refused create file is not
    // listed (only an accepted one is registered), a command file's refused line counts as failed at once, and the
    // account table has no line left that is never processed.
    void refusedFilesAfterAStart_data()
    {
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        QTest::newRow("create_and_run false")
            << QByteArray("\"create_and_run\": true") << QByteArray("\"create_and_run\": false");
        QTest::newRow("part_rate missing") << QByteArray("\"part_rate\": 0.1,") << QByteArray();
        QTest::newRow("create_and_run not a boolean")
            << QByteArray("\"create_and_run\": true") << QByteArray("\"create_and_run\": \"yes\"");
    }
    void refusedFilesAfterAStart()
    {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QTemporaryDir requests;
        QTemporaryDir replies;
        FileOrderJournal journal;
        journal.setRequestDir(requests.path());
        const QString create = "algocreate_f_" + today() + "100000006.json";
        const QString command = "algocmd_f_" + today() + "100000007.csv";
        const auto shown = [](FileStatisticStore &store) {
            QStringList lines;
            QList<FileStatistic> files;
            store.AllFileStatistics(files);
            for (const FileStatistic &file : files)
                lines << QStringLiteral("%1 total %2 success %3 fail %4 status %5 progress %6")
                             .arg(file.fileName)
                             .arg(file.totalCount)
                             .arg(file.successCount)
                             .arg(file.failCount)
                             .arg(file.status)
                             .arg(file.progress);
            QList<AccountStatisticRow> accounts;
            store.AllAccountStatistics(accounts);
            for (const AccountStatisticRow &account : accounts)
                lines << QStringLiteral("%1 orders %2/%3 cancels %4/%5")
                             .arg(account.fundAccount)
                             .arg(account.orderProcessed)
                             .arg(account.orderTotal)
                             .arg(account.cancelProcessed)
                             .arg(account.cancelTotal);
            return lines;
        };
        const QStringList expected { "algocmd_f_" + today()
                + "100000007 total 1 success 0 fail 1 status 1 progress 100",
            QString::fromLatin1(kSpot) + " orders 0/0 cancels 1/1" };
        {
            Desk desk(requests.path(), replies.path(), &journal);
            QByteArray bad = createFile("4712");
            QVERIFY(bad.contains(from));
            bad.replace(from, to);
            drop(requests.path(), create, bad);
            drop(requests.path(), command,
                QByteArray("cust_id,fund_account_id,orig_task_no,op_type,task_client_no\nC001,") + kSpot
                    + ",999,5,4713\n");
            desk.scanner->scanOnce();
            QTRY_COMPARE(desk.scanner->filesInWork(), 0);
            QCOMPARE(rowsOf(desk.results.filePath(OrderResult::AlgoFile)).size(), 1); // the premise: refused
            QCOMPARE(desk.sender.queuedCount(), 0);
            QCOMPARE(shown(desk.store), expected);
        }
        Desk desk(requests.path(), replies.path(), &journal);
        desk.recover(journal);
        QCOMPARE(shown(desk.store), expected);
        QCOMPARE(rowsOf(desk.results.filePath(OrderResult::AlgoFile)).size(), 1);
        QCOMPARE(rowsOf(desk.results.filePath(OrderResult::AlgoCmdFile)).size(), 1);
    }

    // Refused lines that carry no task_client_no draw a number at each reading: a create file of an algorithm that
    // does not exist and a command for a task the day does not know (after a line that names its own number and is
    // refused alike), refused and their rows written, and the client killed before the files' read marks, maybe
    // before the last row. The next starts find each line's row by its file and line, and write none again; the row
    // the kill cut off is written once.
    void refusedLinesWithoutNumberKeepTheirRows_data()
    {
        QTest::addColumn<bool>("lastRowLost");
        QTest::newRow("killed after the rows") << false;
        QTest::newRow("killed before the last row") << true;
    }
    void refusedLinesWithoutNumberKeepTheirRows()
    {
        QFETCH(bool, lastRowLost);
        QTemporaryDir requests;
        QTemporaryDir replies;
        FileOrderJournal journal;
        journal.setRequestDir(requests.path());
        const QString create = "algocreate_r_" + today() + "100000003.json";
        const QString command = "algocmd_r_" + today() + "100000004.csv";
        {
            Desk desk(requests.path(), replies.path(), &journal);
            QByteArray bad = createFile(QString());
            bad.replace("\"twap\"", "\"nope\"");
            drop(requests.path(), create, bad);
            drop(requests.path(), command,
                QByteArray("cust_id,fund_account_id,orig_task_no,op_type,task_client_no\nC001,") + kSpot
                    + ",999,5,4711\nC001," + kSpot + ",999,5,\n");
            desk.scanner->scanOnce();
            QTRY_COMPARE(desk.scanner->filesInWork(), 0);
            if (lastRowLost) {
                QFile rows(desk.results.filePath(OrderResult::AlgoCmdFile));
                QVERIFY(rows.open(QIODevice::ReadOnly));
                QByteArray text = rows.readAll();
                text.chop(1);
                text.truncate(text.lastIndexOf('\n') + 1);
                rows.close();
                QVERIFY(rows.open(QIODevice::WriteOnly | QIODevice::Truncate));
                rows.write(text);
            }
        }
        // Killed after the rows, before the read marks.
        const QString path = journal.pathFor(QDate::currentDate());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray kept;
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (!line.isEmpty() && !line.startsWith("R\t"))
                kept += line + '\n';
        }
        file.close();
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(kept);
        file.close();

        for (int start = 0; start < 2; ++start) {
            Desk desk(requests.path(), replies.path(), &journal);
            desk.recover(journal);
            const QList<QStringList> creates = rowsOf(desk.results.filePath(OrderResult::AlgoFile));
            QCOMPARE(creates.size(), 1);
            QVERIFY2(
                creates.first().at(10).contains(QStringLiteral("算法类型")), qPrintable(creates.first().join(',')));
            const QList<QStringList> commands = rowsOf(desk.results.filePath(OrderResult::AlgoCmdFile));
            QCOMPARE(commands.size(), 2);
            QCOMPARE(commands.first().at(4), QStringLiteral("4711"));
            for (const QStringList &row : commands)
                QVERIFY2(row.at(8).contains(QStringLiteral("资金账号下无此母单")), qPrintable(row.join(',')));
        }
    }
};

QTEST_MAIN(tst_AlgoFiles)
#include "tst_algofiles.moc"
