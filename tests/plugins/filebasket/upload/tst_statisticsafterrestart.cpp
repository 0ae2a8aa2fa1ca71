// The file upload page's statistics after a restart, from a real journal and real result files: every file with its
// start and end, in the order it was taken, and every account with its last update, as they were before the
// restart; the five-minute rate counts a line by the time it was taken in, never as sent at the restart. A journal
// written before times were kept shows the times as unknown. Each file's details show every answered and refused
// line as before, field by field. The page and a file's details are looked at after the restart.

#include "FilebasketFixture.h"

#include <ClientConfig.h>
#include <MessageIdentifiers.h>
#include <SkinChangeInterface.h>
#include <upload/CancelResult.h>
#include <upload/DetailDataModel.h>
#include <upload/DetailInfoDialog.h>
#include <upload/EntrustDirScanner.h>
#include <upload/EntrustOrderManager.h>
#include <upload/FileOrderJournal.h>
#include <upload/FileOrderPipeline.h>
#include <upload/FileProcessForm.h>
#include <upload/FileStatisticStore.h>
#include <upload/OrderFileValidator.h>
#include <upload/OrderResult.h>
#include <upload/StatisticsModels.h>

#include <QDir>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>

using namespace filebasket;
using namespace fbtest;

namespace {

const QDate kToday(2026, 12, 18);

QDateTime at(int secondsAfterTen, int ms = 0)
{
    return QDateTime(kToday, QTime(10, 0)).addSecs(secondsAfterTen).addMSecs(ms);
}

QString stampAt(int secondsAfterTen, int ms)
{
    return at(secondsAfterTen, ms).toString("yyyy-MM-dd hh:mm:ss.zzz");
}

QString orderLine(const QString &qty = "100")
{
    return QStringLiteral("C001,%1,%2,600000,101,1,2,10.5,%3,,,,,").arg(kSpot, kSpotShanghai, qty);
}

// One intake of the order side with its own store, result writer and sender, all on the given clock.
struct Desk
{
    FileStatisticStore store;
    OrderResult results;
    EntrustOrderManager sender;
    std::unique_ptr<EntrustDirScanner> scanner;

    Desk(const QDateTime *now, const QString &requests, const QString &replies, FileOrderJournal *journal)
        : store([now] { return *now; })
        , results(&store)
    {
        results.open(replies);
        IntakeTargets targets;
        targets.store = &store;
        targets.results = &results;
        targets.sender = &sender;
        targets.today = [] { return kToday; };
        targets.workers = 1;
        scanner = std::make_unique<EntrustDirScanner>(targets);
        scanner->setRequestDir(requests);
        scanner->setJournal(journal);
    }
    ~Desk() { scanner->setJournal(nullptr); }
};

} // namespace

class tst_StatisticsAfterRestart : public QObject
{
    Q_OBJECT

    QTemporaryDir m_config;
    std::unique_ptr<QTemporaryDir> m_requests;
    std::unique_ptr<QTemporaryDir> m_replies;
    QDateTime m_now;
    std::unique_ptr<FileOrderJournal> m_journal;
    QVector<FileRequestRecord> m_sent;
    QList<FileStatistic> m_filesBefore;
    QList<AccountStatisticRow> m_accountsBefore;
    QMap<QString, QList<QStringList>> m_detailsBefore;

    void drop(const QString &name, const QStringList &lines)
    {
        QFile file(m_requests->path() + '/' + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write((lines.join('\n') + '\n').toUtf8());
        file.flush();
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
    }
    void scan(Desk &desk)
    {
        desk.scanner->scanOnce();
        QTRY_COMPARE(desk.scanner->filesInWork(), 0);
    }
    // What the sender takes, journalled as taken and handed to the session.
    QVector<FileRequestRecord> send(Desk &desk)
    {
        QVector<FileRequestRecord> all;
        QVector<FileRequestRecord> batch;
        QString account;
        while (desk.sender.takeBatch(batch, &account)) {
            m_journal->taking(FileOrderJournal::OrderSide, batch);
            m_journal->sent(FileOrderJournal::OrderSide, batch, 0, batch.size());
            all += batch;
            batch.clear();
            desk.sender.finishBatch(account);
        }
        return all;
    }
    // The gateway's answers to these requests, written by the result writer as the bus hands them over.
    // The second of a file's answers is refused by the gateway. The desk's form finishes each line's detail from
    // the same reply.
    static void answer(Desk &desk, const QVector<FileRequestRecord> &requests)
    {
        for (const FileRequestRecord &request : requests) {
            const auto &entrust = request.payload.entrust;
            const bool refused = &request != &requests.first();
            const QVariantMap reply { { KEY_CLIENT_SEQ_ID, textOf(entrust.requestParams.clientSeqId) },
                { KEY_FUND_ACCOUNT, kSpot }, { KEY_ORDER_NO, textOf(entrust.kalOrderNo).toULongLong() },
                { KEY_ENTRUST_NO, "E" + textOf(entrust.requestParams.clientSeqId) }, { KEY_CUST_ID, "C001" },
                { KEY_ERROR_CODE, refused ? 20010 : 0 }, { KEY_ERROR_MESSAGE, refused ? "可用资金不足" : "" },
                { KEY_ORDER_STATUS, refused ? 8 : 2 }, { KEY_MARKET_CODE, 101 }, { KEY_SECURITY_CODE, "600000" } };
            desk.results.addOrderReply(reply);
            desk.store.FinishDetail(FileStatisticStore::detailKey(kSpot, textOf(entrust.requestParams.clientSeqId)),
                FileStatisticStore::replyDetail(reply, false));
        }
        QVERIFY(desk.results.dealOrderResult());
    }
    static QStringList fieldsOf(const DetailInfo &d)
    {
        return { d.fileName, QString::number(d.rowKind), d.fundAccount, QString::number(d.clientOrderNo), d.entrustNo,
            d.origEntrustNo, QString::number(d.errorCode), d.errorText, d.securityCode, d.marketText,
            QString::number(d.orderQty), QString::number(d.orderPrice), d.sideText, QString::number(d.entrustTime),
            QString::number(d.dealQty), QString::number(d.dealPrice), d.statusText, d.priceTypeText, d.remark };
    }
    // Each file's details, each line's fields; in the order they were answered, or sorted where that is unknown.
    static QMap<QString, QList<QStringList>> detailsOf(FileStatisticStore &store, bool sorted)
    {
        QList<FileStatistic> files;
        store.AllFileStatistics(files);
        QMap<QString, QList<QStringList>> all;
        for (const FileStatistic &file : qAsConst(files)) {
            QList<DetailInfo> details;
            store.DetailsOf(file.fileName, details);
            QList<QStringList> &lines = all[file.fileName];
            for (const DetailInfo &detail : qAsConst(details))
                lines << fieldsOf(detail);
            if (sorted)
                std::sort(lines.begin(), lines.end());
        }
        return all;
    }
    // Rewrites the day's journal as the client wrote it before times were kept: no part or answer records, claims
    // without a time.
    void makeJournalOlder()
    {
        QFile file(m_journal->pathFor(kToday));
        QVERIFY(QFile::exists(QFileInfo(file).path() + "/fileanswers.log"));
        QVERIFY(QFile::remove(QFileInfo(file).path() + "/fileanswers.log"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray older;
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (line.isEmpty() || line.startsWith("P\t") || line.startsWith("D\t"))
                continue;
            QList<QByteArray> fields = line.split('\t');
            if (line.startsWith("C\t"))
                fields = fields.mid(0, 3);
            older += fields.join('\t') + '\n';
        }
        file.close();
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(older);
    }
    // A restart at the given time: a desk of its own that recovers from the journal and the result files.
    std::unique_ptr<Desk> restart(const QDateTime &when)
    {
        m_now = when;
        auto desk = std::make_unique<Desk>(&m_now, m_requests->path(), m_replies->path(), m_journal.get());
        desk->scanner->recover(FileOrderJournal::read(m_journal->pathFor(kToday)),
            FileOrderPipeline::rowsOf({ desk->results.filePath(OrderResult::OrderFile) }),
            [](bool, int, const QString &, const QString &) { return QVector<GatewayHolding>(); });
        return desk;
    }

private slots:
    void initTestCase()
    {
        ClientConfig::setFilePath(m_config.filePath("config.ini"));
        seedStore();
    }

    // Before the restart, on the clock: file 1 (two orders and a rejected line) taken in at 10:00:00.100, file 2
    // (two orders) at 10:01:30.200; file 2 answered at 10:01:50.300, file 1 at 10:02:00.400, so that the account's
    // last answer is of the file the recovery restores first.
    void init()
    {
        m_requests = std::make_unique<QTemporaryDir>();
        m_replies = std::make_unique<QTemporaryDir>();
        m_journal
            = std::make_unique<FileOrderJournal>([] { return kToday; }, [this] { return m_now.toMSecsSinceEpoch(); });
        m_journal->setRequestDir(m_requests->path());
        Desk desk(&m_now, m_requests->path(), m_replies->path(), m_journal.get());
        m_now = at(0, 100);
        drop("order_first_20261218100000001.csv",
            { orderFileColumns().join(','), orderLine(), orderLine(""), orderLine() });
        scan(desk);
        const QVector<FileRequestRecord> first = send(desk);
        m_now = at(90, 200);
        drop("order_second_20261218100130001.csv", { orderFileColumns().join(','), orderLine(), orderLine() });
        scan(desk);
        const QVector<FileRequestRecord> second = send(desk);
        QCOMPARE(first.size(), 2);
        QCOMPARE(second.size(), 2);
        m_now = at(110, 300);
        answer(desk, second);
        m_now = at(120, 400);
        answer(desk, first);
        m_sent = first + second;

        m_filesBefore.clear();
        m_accountsBefore.clear();
        m_detailsBefore = detailsOf(desk.store, false);
        // The refused line shows what its row shows: the row's error code, its code and market.
        QCOMPARE(m_detailsBefore.value("order_first_20261218100000001").size(), 3);
        const QStringList refused = m_detailsBefore.value("order_first_20261218100000001").first();
        QCOMPARE(refused.mid(6, 4),
            QStringList({ "-1", QStringLiteral("第2行 order_qty为空"), "600000", QStringLiteral("上交所") }));
        desk.store.AllFileStatistics(m_filesBefore);
        desk.store.AllAccountStatistics(m_accountsBefore);
        QCOMPARE(m_filesBefore.size(), 2);
        QCOMPARE(m_filesBefore.at(0).fileName, QStringLiteral("order_second_20261218100130001"));
        QCOMPARE(m_filesBefore.at(0).startTime, stampAt(90, 200));
        QCOMPARE(m_filesBefore.at(0).endTime, stampAt(110, 300));
        QCOMPARE(m_filesBefore.at(1).startTime, stampAt(0, 100));
        QCOMPARE(m_filesBefore.at(1).endTime, stampAt(120, 400));
        QCOMPARE(m_accountsBefore.size(), 1);
        QCOMPARE(m_accountsBefore.first().updateTime, stampAt(120, 400));
        QCOMPARE(m_accountsBefore.first().ordersInFiveMinutes, 5);
    }

    void restartShowsWhatWasShown_data()
    {
        QTest::addColumn<int>("restartAfter"); // seconds after 10:00
        QTest::addColumn<bool>("olderJournal");
        QTest::addColumn<int>("ordersInFiveMinutes");
        QTest::newRow("3 minutes later: both files' lines in the five minutes") << 180 << false << 5;
        QTest::newRow("6 minutes later: only the lines of 10:01") << 370 << false << 2;
        QTest::newRow("10 minutes later: none of them") << 600 << false << 0;
        QTest::newRow("older journal: times unknown, no line counted as sent now") << 180 << true << 0;
    }
    void restartShowsWhatWasShown()
    {
        QFETCH(int, restartAfter);
        QFETCH(bool, olderJournal);
        QFETCH(int, ordersInFiveMinutes);
        if (olderJournal)
            makeJournalOlder();
        const auto desk = restart(at(restartAfter));
        const QString unknown = FileStatisticStore::unknownTimeText();
        QList<FileStatistic> files;
        desk->store.AllFileStatistics(files);
        QCOMPARE(files.size(), m_filesBefore.size());
        for (int i = 0; i < files.size(); ++i) {
            const FileStatistic &after = files.at(i);
            const FileStatistic &before = m_filesBefore.at(i);
            QCOMPARE(after.fileName, before.fileName);
            QCOMPARE(after.fileType, before.fileType);
            QCOMPARE(after.totalCount, before.totalCount);
            QCOMPARE(after.successCount, before.successCount);
            QCOMPARE(after.failCount, before.failCount);
            QCOMPARE(after.status, before.status);
            QCOMPARE(after.progress, before.progress);
            QCOMPARE(after.startTime, olderJournal ? unknown : before.startTime);
            QCOMPARE(after.endTime, olderJournal ? unknown : before.endTime);
        }
        QList<AccountStatisticRow> accounts;
        desk->store.AllAccountStatistics(accounts);
        QCOMPARE(accounts.size(), m_accountsBefore.size());
        for (int i = 0; i < accounts.size(); ++i) {
            const AccountStatisticRow &after = accounts.at(i);
            const AccountStatisticRow &before = m_accountsBefore.at(i);
            QCOMPARE(after.fundAccount, before.fundAccount);
            QCOMPARE(after.orderTotal, before.orderTotal);
            QCOMPARE(after.orderProcessed, before.orderProcessed);
            QCOMPARE(after.cancelTotal, before.cancelTotal);
            QCOMPARE(after.cancelProcessed, before.cancelProcessed);
            QCOMPARE(after.updateTime, olderJournal ? unknown : before.updateTime);
            QCOMPARE(after.ordersInFiveMinutes, ordersInFiveMinutes);
            QCOMPARE(after.cancelsInFiveMinutes, 0);
        }
        // The details as they were: the times of an older journal do not give the order the lines were answered in.
        QMap<QString, QList<QStringList>> before = m_detailsBefore;
        if (olderJournal) {
            for (QList<QStringList> &lines : before)
                std::sort(lines.begin(), lines.end());
        }
        const QMap<QString, QList<QStringList>> after = detailsOf(desk->store, olderJournal);
        QCOMPARE(after.keys(), before.keys());
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            QCOMPARE(after.value(it.key()).size(), it->size());
            for (int i = 0; i < it->size(); ++i)
                QCOMPARE(after.value(it.key()).at(i), it->at(i));
        }
        // The next answer after the restart is stamped with its own time, as before.
        m_now = at(restartAfter + 5);
        desk->store.OrderProcessed(
            0, kSpot, textOf(m_sent.first().payload.entrust.requestParams.clientSeqId), FileKindOrder);
        AccountStatisticRow row;
        QVERIFY(desk->store.GetAccountStatistic(kSpot, row));
        QCOMPARE(row.updateTime, stampAt(restartAfter + 5, 0));
    }

    // A line the recovery answers (taken, never answered before the stop) is answered at the restart, and that
    // time is journalled: the next restart shows the same.
    void lineAnsweredAtRestartKeepsThatTime()
    {
        m_now = at(150);
        {
            Desk desk(&m_now, m_requests->path(), m_replies->path(), m_journal.get());
            drop("order_third_20261218100230001.csv", { orderFileColumns().join(','), orderLine() });
            scan(desk);
            QCOMPARE(send(desk).size(), 1);
        }
        QString endTime;
        for (int start = 0; start < 2; ++start) {
            const auto desk = restart(at(400 + start * 60));
            QList<FileStatistic> files;
            desk->store.AllFileStatistics(files);
            QCOMPARE(files.size(), 3);
            const FileStatistic &third = files.first();
            QCOMPARE(third.fileName, QStringLiteral("order_third_20261218100230001"));
            QCOMPARE(third.startTime, stampAt(150, 0));
            QCOMPARE(third.status, 1);
            if (start == 0)
                endTime = third.endTime;
            QCOMPARE(third.endTime, stampAt(400, 0));
            AccountStatisticRow row;
            QVERIFY(desk->store.GetAccountStatistic(kSpot, row));
            QCOMPARE(row.updateTime, stampAt(400, 0));
            QCOMPARE(row.ordersInFiveMinutes, start == 0 ? 3 : 1); // 10:01 and 10:02, then 10:02 alone
        }
    }

    // The page after a restart, looked at (FB_SCREENSHOTS names a folder for its pictures): the times as they were,
    // or, from an older journal, readable as unknown.
    void pageAfterRestart_data()
    {
        QTest::addColumn<bool>("olderJournal");
        QTest::newRow("journal with times") << false;
        QTest::newRow("older journal") << true;
    }
    void pageAfterRestart()
    {
        QFETCH(bool, olderJournal);
        if (olderJournal)
            makeJournalOlder();
        const auto desk = restart(at(180));
        CancelResult cancels(&desk->store);
        EntrustCancelOrderManager cancelSender;
        IntakeTargets cancelSide;
        cancelSide.store = &desk->store;
        cancelSide.cancelResults = &cancels;
        cancelSide.sender = &cancelSender;
        cancelSide.today = [] { return kToday; };
        cancelSide.workers = 1;
        EntrustCancelOrderDirScanner cancelScanner(cancelSide);
        FileOrderPipeline pipeline(FileOrderPipeline::Parts {
            desk->scanner.get(), &desk->sender, &desk->results, &cancelScanner, &cancelSender, &cancels });
        const QString shots = qEnvironmentVariable("FB_SCREENSHOTS");
        if (!shots.isEmpty())
            qApp->setStyleSheet(SkinChangeInterface::styleSheet(SkinChangeInterface::getInstance()->skinKind));
        FileProcessForm form(nullptr, FileProcessForm::Parts { &pipeline, &desk->store, &desk->results, &cancels });
        form.resize(1600, 700);
        form.onRefreshDir();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form, vextest::waitBound()));
        ProcessResultModel *files = form.fileModel();
        QCOMPARE(files->rowCount(), 2);
        const QString unknown = FileStatisticStore::unknownTimeText();
        QCOMPARE(files->data(files->index(0, 5)).toString(), olderJournal ? unknown : stampAt(90, 200));
        QCOMPARE(files->data(files->index(0, 6)).toString(), olderJournal ? unknown : stampAt(110, 300));
        BillStatisticsModel *accounts = form.accountModel();
        QCOMPARE(accounts->data(accounts->index(0, 7)).toString(), olderJournal ? unknown : stampAt(120, 400));
        QCOMPARE(accounts->data(accounts->index(0, 8)).toInt(), olderJournal ? 0 : 5);
        if (!shots.isEmpty()) {
            QVERIFY(form.grab().save(
                QStringLiteral("%1/statistics_after_restart%2.png").arg(shots, olderJournal ? "_older_journal" : "")));
        }
        // The first file's details: named, counted and listed as before the restart.
        form.slotOnItemClicked("order_first_20261218100000001");
        DetailInfoDialog *dialog = form.detailDialog();
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowExposed(dialog, vextest::waitBound()));
        QVERIFY2(dialog->titleText().contains(QStringLiteral("文件名：order_first_20261218100000001  总计：3条")),
            qPrintable(dialog->titleText()));
        const DetailDataModel *details = dialog->model();
        QCOMPARE(details->rowCount(), 3);
        QStringList errorCodes;
        for (int row = 0; row < details->rowCount(); ++row)
            errorCodes << details->index(row, 4).data().toString();
        errorCodes.sort();
        QCOMPARE(errorCodes, QStringList({ "-1", "0", "20010" }));
        if (!shots.isEmpty()) {
            QVERIFY(dialog->grab().save(
                QStringLiteral("%1/details_after_restart%2.png").arg(shots, olderJournal ? "_older_journal" : "")));
        }
    }
};

QTEST_MAIN(tst_StatisticsAfterRestart)
#include "tst_statisticsafterrestart.moc"
