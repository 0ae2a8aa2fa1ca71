// The statistics store with an injected clock: registration of order, cancel and algo command files, rejected
// lines, answers and re-answers, progress, the five-minute window, details and the newest-first listing.

#include "FilebasketFixture.h"

#include <TradeApiConvert.h>
#include <upload/FileStatisticStore.h>

#include <QtTest>

#include <iterator>
#include <memory>

using namespace filebasket;
using namespace fbtest;

namespace {

// Builds the raw pointer list that the store's registration calls take, while `owned` keeps each
// record alive. Both grow together in add(), so list order is the line order of the simulated
// file. The object must live at least until the registration call returns; some tests let it die
// right after and query the store later.
struct Records
{
    std::vector<std::unique_ptr<FileRequestRecord>> owned;
    QList<FileRequestRecord *> list;

    // The reference stays valid when more records are added, because a growing vector moves the
    // unique_ptrs and not the records they point to.
    FileRequestRecord &add(int kind)
    {
        owned.push_back(std::make_unique<FileRequestRecord>());
        // Fields that a builder below does not set read as zero, so a test sees only the values it
        // wrote.
        std::memset(owned.back().get(), 0, sizeof(FileRequestRecord));
        owned.back()->kind = kind;
        list.append(owned.back().get());
        return *owned.back();
    }
    // An empty `error` makes an accepted line that waits for an answer; any other text makes a
    // rejected line, which the store counts as failed at registration.
    void order(const char *account, const char *seq, const char *error = "")
    {
        FileRequestRecord &r = add(FileKindOrder);
        setText(r.payload.entrust.requestParams.fundAccount, account);
        setText(r.payload.entrust.requestParams.clientSeqId, seq);
        // The order number is the sequence id with a 9 appended, so "4002" becomes "40029". The
        // two stay distinct, and a detail showing 40029 proves that the number came from this
        // field and not from the id.
        setText(r.payload.entrust.kalOrderNo, QByteArray(seq) + "9");
        setText(r.payload.entrust.securityCode, "600000");
        r.payload.entrust.marketCode = TSMarketCode_XSHG;
        r.payload.entrust.orderType = TSOrderType_LIMIT;
        r.payload.entrust.entrustQuantity = 100;
        r.payload.entrust.entrustPrice = 10.5;
        r.payload.entrust.side = TSSide_BUY;
        setText(r.errorText, error);
    }
    void cancel(const char *account, const char *seq, const char *error = "")
    {
        FileRequestRecord &r = add(CancelFileKindCancel);
        setText(r.payload.cancel.requestParams.fundAccount, account);
        setText(r.payload.cancel.requestParams.clientSeqId, seq);
        // Every cancel line carries the same order number and original entrust number. The detail
        // checks read them back as 42 and "E77", so changing either here means changing those
        // checks.
        setText(r.payload.cancel.kalOrderNo, "42");
        setText(r.payload.cancel.origEntrustNo, "E77");
        setText(r.errorText, error);
    }
    void algoCmd(const char *account, qint64 clientNo, const char *error = "")
    {
        FileRequestRecord &r = add(FileKindAlgoCmd);
        setText(r.payload.algo.fundAccount, account);
        r.payload.algo.taskClientNo = quint64(clientNo);
        // The two numbers differ on purpose: replies find the line by the task client number
        // (7003), while the answer recorder is told a key built from the sequence number (70030).
        r.payload.algo.clientSeqNo = quint64(clientNo) * 10;
        setText(r.errorText, error);
    }
};

} // namespace

// Each private slot except init() is one test with its own store. The status numbers compared
// throughout are 2 while counted answers and total differ, 1 once they match, and 3 for a file
// marked as changed after it was taken. The file types are 1 for orders, 2 for cancels and 4 for
// algo commands.
class tst_FileStatisticStore : public QObject
{
    Q_OBJECT

    QDateTime m_now;
    // The store asks a callback for the time, and that callback reads m_now. Setting m_now
    // therefore moves the clock of a live store, with no waiting and no rebuild.
    std::unique_ptr<FileStatisticStore> m_store;

    FileStatisticStore &store() { return *m_store; }
    // The date is fixed and only the time of day changes. The clock may also be set backwards,
    // which fiveMinuteWindow relies on.
    void at(const char *time) { m_now = QDateTime(QDate(2026, 12, 18), QTime::fromString(time, "hh:mm:ss")); }
    // Looks a file up by the id of one of its lines, not by file name. A miss only logs a warning
    // and returns `stat` as the store left it, so the comparisons in the calling test have to
    // catch it.
    FileStatistic fileOf(const QString &seq)
    {
        FileStatistic stat;
        if (!store().GetFileStatistic(seq, stat))
            qWarning() << "no statistic for" << seq;
        return stat;
    }
    AccountStatisticRow accountOf(const QString &account)
    {
        AccountStatisticRow row;
        if (!store().GetAccountStatistic(account, row))
            qWarning() << "no account row for" << account;
        return row;
    }

private slots:
    // Qt Test runs this before every test function, so each starts at 10:00:10 with an empty store
    // and ids or file names can be reused between tests.
    void init()
    {
        at("10:00:10");
        m_store = std::make_unique<FileStatisticStore>([this] { return m_now; });
    }

    void orderFileWithRejectedLine()
    {
        Records records;
        records.order(kSpot, "1001");
        records.order(kSpot, "1002");
        records.order(kSpot, "1003", "第3行 price为空");
        QVERIFY(!store().HasFile("order_a_1"));
        store().AddOrderFile("order_a_1", records.list);
        QVERIFY(store().HasFile("order_a_1"));
        QCOMPARE(store().FileNameOf("1002"), QStringLiteral("order_a_1"));
        // An unknown id gives an empty name, not an error.
        QCOMPARE(store().FileNameOf("9999"), QString());

        FileStatistic stat = fileOf("1001");
        QCOMPARE(stat.fileType, 1);
        QCOMPARE(stat.totalCount, 3);
        QCOMPARE(stat.failCount, 1);
        QCOMPARE(stat.status, 2);
        // Only the rejected line counts as processed so far: 1 of 3 is 33.3 percent, cut to 33.
        QCOMPARE(stat.progress, 33);
        QCOMPARE(stat.startTime, QStringLiteral("2026-12-18 10:00:10.000"));
        AccountStatisticRow row = accountOf(kSpot);
        QCOMPARE(row.orderTotal, 3);
        QCOMPARE(row.orderProcessed, 1);

        // The clock moves before the answers so that the end and update times can be told apart
        // from the start time of 10:00:10.
        at("10:00:12");
        store().OrderProcessed(0, kSpot, "1001", 1);
        QCOMPARE(fileOf("1001").progress, 66);
        store().OrderProcessed(0, kSpot, "1002", 1);
        stat = fileOf("1001");
        QCOMPARE(stat.status, 1);
        QCOMPARE(stat.progress, 100);
        QCOMPARE(stat.successCount, 2);
        QCOMPARE(stat.endTime, QStringLiteral("2026-12-18 10:00:12.000"));
        QCOMPARE(accountOf(kSpot).orderProcessed, 3);
        QCOMPARE(accountOf(kSpot).updateTime, QStringLiteral("2026-12-18 10:00:12.000"));

        // A second answer of a row counts again: the file runs once more, past 100 %.
        store().OrderProcessed(-1, kSpot, "1002", 1);
        stat = fileOf("1001");
        QCOMPARE(stat.status, 2);
        QCOMPARE(stat.failCount, 2);
        // Two successes and two failures make 4 answers for 3 lines, and 400 / 3 is cut to 133.
        // The value is not capped at 100, and status 1 no longer holds because 4 differs from 3.
        QCOMPARE(stat.progress, 133);
    }

    void progressIsWholePercent()
    {
        Records records;
        for (int i = 0; i < 100; ++i)
            records.order(kSpot, QByteArray::number(5000 + i).constData());
        store().AddOrderFile("order_b_1", records.list);
        // 29 of 100 is a value where floating point goes wrong: 29 / 100.0 * 100 gives
        // 28.999999999999996, which truncates to 28. The percentage has to come out as exactly 29.
        for (int i = 0; i < 29; ++i)
            store().OrderProcessed(0, kSpot, QString::number(5000 + i), 1);
        QCOMPARE(fileOf("5000").progress, 29);
    }

    void failedAnswerIsNoSuccess()
    {
        Records records;
        records.order(kCredit, "2001");
        store().AddOrderFile("marginorder_a_1", records.list);
        store().OrderProcessed(-1, kCredit, "2001", 1);
        const FileStatistic stat = fileOf("2001");
        QCOMPARE(stat.successCount, 0);
        QCOMPARE(stat.failCount, 1);
        // Status 1 means that every line has its answer, not that the lines succeeded: this file
        // is finished with no success at all.
        QCOMPARE(stat.status, 1);
    }

    // The result writer counts a batch of replies at once: the same figures as answering them one by one,
    // including a second answer of a row, an unknown id and two accounts.
    void batchOfAnswersCountsAsOneByOne()
    {
        // The reference store reads the same m_now, so time stamps of both stores can be compared
        // for equality.
        FileStatisticStore single([this] { return m_now; });
        // Counted by hand for the three-line file: 4001 succeeds twice, 4003 succeeds once and
        // 4002 fails, while 9999 belongs to no file. That is 3 successes and 1 failure, so 4 of 3
        // lines or 133 percent.
        QVector<FileStatisticStore::Answer> answers {
            { 0, kSpot, "4001", FileKindOrder },
            { -1, kSpot, "4002", FileKindOrder },
            { 0, kCredit, "4003", FileKindOrder },
            { 0, kSpot, "4001", FileKindOrder },
            { 0, kSpot, "9999", FileKindOrder },
        };
        for (FileStatisticStore *s : { &store(), &single }) {
            Records records;
            records.order(kSpot, "4001");
            records.order(kSpot, "4002");
            records.order(kCredit, "4003");
            s->AddOrderFile("order_d_1", records.list);
        }
        // Answers arrive twenty seconds after registration, so a batch path that did not stamp its
        // own time would differ in endTime or updateTime.
        at("10:00:30");
        store().OrderAnswers(answers);
        for (const FileStatisticStore::Answer &answer : qAsConst(answers))
            single.OrderProcessed(answer.errorCode, answer.fundAccount, answer.clientSeqId, answer.kind);
        QList<FileStatistic> batched;
        QList<FileStatistic> oneByOne;
        store().AllFileStatistics(batched);
        single.AllFileStatistics(oneByOne);
        // A failed QCOMPARE leaves the test function, so the loop below never indexes past the
        // shorter list.
        QCOMPARE(batched.size(), oneByOne.size());
        for (int i = 0; i < batched.size(); ++i) {
            QCOMPARE(batched.at(i).fileName, oneByOne.at(i).fileName);
            QCOMPARE(batched.at(i).successCount, oneByOne.at(i).successCount);
            QCOMPARE(batched.at(i).failCount, oneByOne.at(i).failCount);
            QCOMPARE(batched.at(i).status, oneByOne.at(i).status);
            QCOMPARE(batched.at(i).progress, oneByOne.at(i).progress);
            QCOMPARE(batched.at(i).endTime, oneByOne.at(i).endTime);
        }
        QCOMPARE(fileOf("4001").successCount, 3);
        QCOMPARE(fileOf("4001").progress, 133);
        for (const char *account : { kSpot, kCredit }) {
            AccountStatisticRow a;
            AccountStatisticRow b;
            QVERIFY(store().GetAccountStatistic(account, a));
            QVERIFY(single.GetAccountStatistic(account, b));
            QCOMPARE(a.orderProcessed, b.orderProcessed);
            QCOMPARE(a.updateTime, b.updateTime);
        }
        // The result has one entry per requested id, in request order, with an empty name for the
        // unknown one, so callers can match names to ids by position.
        QCOMPARE(store().FileNamesOf({ "4002", "9999", "4003" }),
            (QVector<QString> { "order_d_1", QString(), "order_d_1" }));
    }

    // Lines written into the archived copy after the read join the file as refused lines: the file keeps its
    // changed state through every later answer, while its counts still add up and it reaches its end time.
    void changedAfterTakenStaysWhileCountsAddUp()
    {
        Records records;
        records.order(kSpot, "3001");
        records.order(kSpot, "3002");
        store().AddOrderFile("order_c_1", records.list);
        store().OrderProcessed(0, kSpot, "3001", 1);
        Records late;
        late.order(kSpot, "3003", "第3行 文件被取走后仍在写入，该行未读取，未发送");
        // The third argument makes the store add these lines to the file it already has, raising
        // the total from 2 to 3. Without it a repeated name leaves the first statistic as it was,
        // as listings() checks.
        store().AddOrderFile("order_c_1", late.list, true);
        store().MarkChangedAfterTaken("order_c_1");
        FileStatistic stat = fileOf("3001");
        QCOMPARE(stat.status, 3);
        QCOMPARE(stat.totalCount, 3);
        QCOMPARE(stat.successCount + stat.failCount, 2);
        QCOMPARE(stat.progress, 66);
        QVERIFY(stat.endTime.isEmpty());
        at("10:00:20");
        store().OrderProcessed(0, kSpot, "3002", 1);
        stat = fileOf("3001");
        // All three lines are now counted, which would give status 1 in an unmarked file; the
        // changed mark takes precedence, and progress and end time are still completed.
        QCOMPARE(stat.status, 3);
        QCOMPARE(stat.successCount, 2);
        QCOMPARE(stat.failCount, 1);
        QCOMPARE(stat.progress, 100);
        QCOMPARE(stat.endTime, QStringLiteral("2026-12-18 10:00:20.000"));
        QCOMPARE(accountOf(kSpot).orderTotal, 3);
        QCOMPARE(accountOf(kSpot).orderProcessed, 3);
        // A name the store does not know gets no statistic of its own.
        store().MarkChangedAfterTaken("order_unknown_1");
        QVERIFY(!store().HasFile("order_unknown_1"));
    }

    void algoCommandFileCountsAsCancels()
    {
        Records records;
        records.algoCmd(kSpot, 7001);
        records.algoCmd(kSpot, 7002, "operate_type取值不在规定范围内7");
        // Algo commands are registered through the order call, yet the account checks below expect
        // them in the cancel columns and nothing in the order columns.
        store().AddOrderFile("algocmd_a_1", records.list);
        FileStatistic stat = fileOf("7001");
        QCOMPARE(stat.fileType, 4);
        QCOMPARE(stat.totalCount, 2);
        QCOMPARE(stat.failCount, 1); // a rejected command line fails at once, as a rejected order line does
        QCOMPARE(stat.status, 2);
        QCOMPARE(stat.progress, 50);
        QCOMPARE(accountOf(kSpot).cancelTotal, 2);
        QCOMPARE(accountOf(kSpot).cancelProcessed, 1);
        QCOMPARE(accountOf(kSpot).orderTotal, 0);
        // The kind passed last decides which account column the answer raises: with 4 it is
        // cancelProcessed, and orderProcessed stays 0.
        store().OrderProcessed(0, kSpot, "7001", 4);
        stat = fileOf("7001");
        QCOMPARE(stat.status, 1);
        QCOMPARE(stat.progress, 100);
        QCOMPARE(accountOf(kSpot).cancelProcessed, 2);
        QCOMPARE(accountOf(kSpot).orderProcessed, 0);
    }

    // Files registered again at start count each line as its journal and rows say, under the ids the replies carry
    // (an algo line's task client number), with the times kept; only an answer written now is told on, at now.
    void restoredFilesCountLikeTheirAnswers()
    {
        // Converts a time on the test's date to epoch milliseconds, the form in which RestoreFile
        // takes its times and the recorder reports them.
        const auto ms = [](const char *time) {
            return QDateTime(QDate(2026, 12, 18), QTime::fromString(time, "hh:mm:ss")).toMSecsSinceEpoch();
        };
        QVector<QString> told;
        // Installed before the files are restored, because the store calls it during RestoreFile.
        // A failed check in here leaves only the lambda; the ids are then not collected, and the
        // comparison of `told` fails as well.
        store().setAnswerRecorder([&](bool cancelSide, bool algo, const QVector<QString> &ids, qint64 at) {
            QVERIFY(!cancelSide);
            QVERIFY(algo);
            QCOMPARE(at, ms("10:20:00"));
            told += ids;
        });
        at("10:20:00");
        Records commands;
        commands.algoCmd(kSpot, 7001);
        commands.algoCmd(kSpot, 7002, "operate_type取值不在规定范围内7");
        commands.algoCmd(kSpot, 7003);
        // One entry per line, in line order: registration time, whether it was answered, error
        // code and answer time. 7001 keeps its old answer time, 7002 has only a registration time
        // because its error text already makes it failed, and 7003 is answered with kNow, which
        // the store replaces by its clock, 10:20:00.
        store().RestoreFile("algocmd_r_1", false, commands.list,
            { { ms("10:00:10"), true, 0, ms("10:02:00") }, { ms("10:00:10") },
                { ms("10:00:10"), true, 0, FileStatisticStore::kNow } },
            1);
        Records cancels;
        cancels.cancel(kSpot, "3001", "委托编号不存在");
        cancels.cancel(kSpot, "3002");
        store().RestoreFile(
            "cancel_r_2", true, cancels.list, { { ms("10:18:30") }, { ms("10:18:30"), true, 0, ms("10:19:00") } }, 2);
        // Only 7003 was answered with kNow, so only its key is told: 7003 * 10 with an "a" in
        // front. The answers with kept times stay silent, in both files.
        QCOMPARE(told, QVector<QString> { "a70030" }); // the line's journal key

        QList<FileStatistic> files;
        store().AllFileStatistics(files);
        QCOMPARE(files.size(), 2);
        QCOMPARE(files.at(0).fileName, QStringLiteral("cancel_r_2"));
        QCOMPARE(files.at(0).fileType, 2);
        QCOMPARE(files.at(0).status, 1);
        QCOMPARE(files.at(0).failCount, 1);
        QCOMPARE(files.at(0).successCount, 1);
        QCOMPARE(files.at(0).startTime, QStringLiteral("2026-12-18 10:18:30.000"));
        // The end time is that of the answer at 10:19:00, not the 10:20:00 at which the file was
        // restored.
        QCOMPARE(files.at(0).endTime, QStringLiteral("2026-12-18 10:19:00.000"));
        const FileStatistic &commandFile = files.at(1);
        QCOMPARE(commandFile.fileName, QStringLiteral("algocmd_r_1"));
        QCOMPARE(commandFile.fileType, 4);
        QCOMPARE(commandFile.successCount, 2);
        QCOMPARE(commandFile.failCount, 1); // a rejected command line failed at its registration
        QCOMPARE(commandFile.status, 1);
        QCOMPARE(commandFile.progress, 100);
        QCOMPARE(commandFile.endTime, QStringLiteral("2026-12-18 10:20:00.000"));
        QCOMPARE(fileOf("7003").fileName, QStringLiteral("algocmd_r_1"));
        const AccountStatisticRow account = accountOf(kSpot);
        QCOMPARE(account.orderTotal, 0);
        QCOMPARE(account.orderProcessed, 0);
        // Three commands and two cancels share the cancel columns, rejected lines included.
        QCOMPARE(account.cancelTotal, 5);
        QCOMPARE(account.cancelProcessed, 5);
        QCOMPARE(account.updateTime, QStringLiteral("2026-12-18 10:20:00.000"));
        QCOMPARE(account.cancelsInFiveMinutes, 2); // the cancels of 10:18; the commands of 10:00 are old
        QList<DetailInfo> details;
        // The details list the rejected line and the answered one, as they finished.
        store().DetailsOf("cancel_r_2", details);
        QCOMPARE(details.size(), 2);
        QCOMPARE(details.first().errorText, QStringLiteral("委托编号不存在"));
        QCOMPARE(details.first().errorCode, -1);
        QCOMPARE(details.last().errorCode, 0);
        QCOMPARE(details.last().origEntrustNo, QStringLiteral("E77"));
    }

    void cancelFile()
    {
        Records records;
        records.cancel(kSpot, "3001");
        records.cancel(kSpot, "3002", "bad line");
        store().AddCancelFile("cancel_a_1", records.list);
        FileStatistic stat = fileOf("3001");
        QCOMPARE(stat.fileType, 2);
        QCOMPARE(stat.failCount, 1);
        AccountStatisticRow row = accountOf(kSpot);
        QCOMPARE(row.cancelTotal, 2);
        QCOMPARE(row.cancelProcessed, 1);
        // The rejected cancel counts in the five-minute figure too, not just the one that was
        // accepted.
        QCOMPARE(row.cancelsInFiveMinutes, 2);
        store().CancelProcessed(0, kSpot, "3001");
        QCOMPARE(fileOf("3001").status, 1);
        // A second answer of the line (its order's cancelled push, then its reply) counts it no more, but its
        // outcome is the latest answer's; the rejected line was never sent, and no answer is its.
        store().CancelProcessed(0, kSpot, "3001");
        store().CancelProcessed(0, kSpot, "3002");
        stat = fileOf("3001");
        QCOMPARE(stat.successCount, 1);
        QCOMPARE(stat.failCount, 1);
        QCOMPARE(stat.progress, 100);
        // A later answer with an error moves the line from success to failure instead of adding to
        // the counts: 1 + 1 becomes 0 + 2, still 2 of 2. Order lines behave differently, since
        // there each further answer is counted again.
        store().CancelProcessed(2001, kSpot, "3001");
        stat = fileOf("3001");
        QCOMPARE(stat.successCount, 0);
        QCOMPARE(stat.failCount, 2);
        QCOMPARE(stat.status, 1);
        QCOMPARE(accountOf(kSpot).cancelProcessed, 2);

        QList<DetailInfo> details;
        store().DetailsOf("cancel_a_1", details);
        // Only the rejected line is listed. CancelProcessed changes the counts but finishes no
        // detail, so 3001 stays out although it was answered.
        QCOMPARE(details.size(), 1);
        QCOMPARE(details.at(0).errorText, QStringLiteral("bad line"));
        QCOMPARE(details.at(0).origEntrustNo, QStringLiteral("E77"));
        QCOMPARE(details.at(0).clientOrderNo, quint64(42));
    }

    void details()
    {
        Records records;
        records.order(kSpot, "4001");
        records.order(kSpot, "4002", "rejected");
        store().AddOrderFile("order_c_1", records.list);
        QList<DetailInfo> details;
        store().DetailsOf("order_c_1", details);
        QCOMPARE(details.size(), 1);
        QCOMPARE(details.at(0).remark, QStringLiteral("rejected"));
        QCOMPARE(details.at(0).errorCode, -1); // as the line's row says
        QCOMPARE(details.at(0).marketText, QStringLiteral("上交所"));
        QCOMPARE(details.at(0).priceTypeText, QStringLiteral("限价"));
        QCOMPARE(details.at(0).clientOrderNo, quint64(40029));

        DetailInfo reply;
        reply.entrustNo = "E1";
        reply.statusText = "已成";
        reply.errorText = "ok";
        const QString key = FileStatisticStore::detailKey(kSpot, "4001");
        // Account and sequence id joined by an underscore; a reply has to be filed under this same
        // key to reach its line.
        QCOMPARE(key, QStringLiteral("10880001_4001"));
        // Finishing joins two sources: entrust number and remark come from the reply, whose
        // errorText becomes the remark, while the quantity of 100 comes from the registered line.
        store().FinishDetail(key, reply);
        store().FinishDetail(key, reply); // no longer pending: nothing added
        store().FinishDetail("unknown_1", reply);
        store().DetailsOf("order_c_1", details);
        QCOMPARE(details.size(), 2);
        QCOMPARE(details.at(1).entrustNo, QStringLiteral("E1"));
        QCOMPARE(details.at(1).remark, QStringLiteral("ok"));
        QCOMPARE(details.at(1).orderQty, 100.0);
        // The list still holds two entries from the call before, so this also checks that an
        // unknown file name empties the caller's list.
        store().DetailsOf("order_none", details);
        QVERIFY(details.isEmpty());
    }

    // The lines of one part with accounts and sides that change from line to line, and client order numbers the
    // details read as a number or, when they are none, as 0: each detail carries its own line's texts.
    void detailsOfMixedLines()
    {
        // The numbers sit at the edges of the conversion: 18446744073709551615 is the largest
        // quint64, and one more overflows and reads as 0, as do "12a" and an empty text. "0012"
        // reads as decimal 12. The account "1088000" is a prefix of the others, so matching
        // accounts by their beginning alone would mix up lines.
        const struct
        {
            const char *account;
            TSSideEnum side;
            const char *number;
            quint64 read;
        } lines[] = {
            { kSpot, TSSide_BUY, "40029", 40029 },
            { "10880002", TSSide_SELL, "0012", 12 },
            { kSpot, TSSide_SELL, "18446744073709551615", 18446744073709551615ull },
            { kSpot, TSSide_BUY, "18446744073709551616", 0 },
            { "1088000", TSSide_BUY, "12a", 0 },
            { "10880002", TSSide_BUY, "", 0 },
        };
        Records records;
        int seq = 5000;
        for (const auto &line : lines) {
            // Every line is rejected so that its detail is available right after registration,
            // without replies.
            records.order(line.account, QByteArray::number(++seq).constData(), "rejected");
            TSSingleEntrustField &entrust = records.owned.back()->payload.entrust;
            entrust.side = line.side;
            // Replaces the number that order() derived from the sequence id.
            setText(entrust.kalOrderNo, line.number);
        }
        store().AddOrderFile("order_m_1", records.list);
        QList<DetailInfo> details;
        store().DetailsOf("order_m_1", details);
        QCOMPARE(details.size(), int(std::size(lines)));
        for (int i = 0; i < details.size(); ++i) {
            QCOMPARE(details.at(i).fundAccount, QString::fromLatin1(lines[i].account));
            QCOMPARE(details.at(i).sideText, TradeApiConvert::convertTSSideEnumToString(lines[i].side));
            QCOMPARE(details.at(i).clientOrderNo, lines[i].read);
        }
        QCOMPARE(accountOf(kSpot).orderTotal, 3);
        QCOMPARE(accountOf("10880002").orderTotal, 2);
        QCOMPARE(accountOf("1088000").orderTotal, 1);
    }

    // A line rejected before its account was read counts for the account with an empty text.
    void emptyAccountHasItsOwnRow()
    {
        Records records;
        records.order("", "", "第1行内容数量有误，应有14，实际为3");
        store().AddOrderFile("order_d_1", records.list);
        QList<AccountStatisticRow> rows;
        store().AllAccountStatistics(rows);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.at(0).fundAccount, QString());
        // A rejected line counts as processed at once, for the empty account as for others.
        QCOMPARE(rows.at(0).orderProcessed, 1);
    }

    void fiveMinuteWindow()
    {
        Records records;
        for (int i = 0; i < 10; ++i)
            records.order(kSpot, QByteArray::number(6000 + i).constData());
        store().AddOrderFile("order_e_1", records.list);
        // Registration was at 10:00:10, and the orders still count at 10:05:59, more than five
        // minutes later. They are grouped by whole minute: the 10:00 group counts through 10:05
        // and drops out when 10:06 begins.
        at("10:05:59");
        QCOMPARE(accountOf(kSpot).ordersInFiveMinutes, 10);
        at("10:06:00");
        QCOMPARE(accountOf(kSpot).ordersInFiveMinutes, 0);
        QCOMPARE(accountOf(kSpot).orderTotal, 10);

        Records later;
        later.order(kSpot, "6100");
        later.order(kSpot, "6101");
        store().AddOrderFile("order_e_2", later.list);
        QCOMPARE(accountOf(kSpot).ordersInFiveMinutes, 2);
        // Going back to 10:05:30 would bring the 10:00 group into range again and give 12 if it
        // had merely been skipped when reading. Getting 2 shows that registering at 10:06 removed
        // it.
        at("10:05:30");
        QCOMPARE(accountOf(kSpot).ordersInFiveMinutes, 2); // the old bucket went with the registration
    }

    void listings()
    {
        const char *names[] = { "order_f_1", "cancel_f_2", "order_f_3" };
        int seq = 8000;
        for (const char *name : names) {
            // These records are destroyed at the end of each pass, before the store is queried.
            Records records;
            if (QByteArray(name).startsWith("cancel"))
                records.cancel(kCredit, QByteArray::number(seq++).constData());
            else
                records.order(QByteArray(name) == "order_f_1" ? kSpot : kCredit, QByteArray::number(seq++).constData());
            if (QByteArray(name) == "cancel_f_2")
                store().AddCancelFile(name, records.list);
            else
                store().AddOrderFile(name, records.list);
            if (QByteArray(name) != "cancel_f_2")
                m_now = m_now.addMSecs(1); // one file at the same millisecond as the one before
        }
        QList<FileStatistic> files;
        store().AllFileStatistics(files);
        QStringList order;
        for (const FileStatistic &f : files)
            order << f.fileName;
        // The last two files start at the same millisecond, one after the first. Between equal
        // start times the file registered later is listed first.
        QCOMPARE(order, QStringList({ "order_f_3", "cancel_f_2", "order_f_1" }));

        QList<AccountStatisticRow> rows;
        store().AllAccountStatistics(rows);
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).fundAccount, QString::fromLatin1(kSpot));
        QCOMPARE(rows.at(1).fundAccount, QString::fromLatin1(kCredit));
        // The cancel file and the order file of this account end up in a single row, each in its
        // own column.
        QCOMPARE(rows.at(1).orderTotal, 1);
        QCOMPARE(rows.at(1).cancelTotal, 1);

        // A second registration of a name keeps the first statistic.
        Records again;
        again.order(kSpot, "8100");
        again.order(kSpot, "8101");
        store().AddOrderFile("order_f_1", again.list);
        // The ids of the repeated registration do lead to the file, but its total stays at 1
        // instead of rising to 3.
        QCOMPARE(fileOf("8100").totalCount, 1);
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The moc include that follows
// is required because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(tst_FileStatisticStore)
#include "tst_filestatisticstore.moc"
