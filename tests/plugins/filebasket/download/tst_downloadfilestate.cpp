// The memory of what the day's download journals already hold: the compare rules, the read-back of the files and
// the filters that guard every line.

#include "FilebasketFixture.h"

#include <VexBusinessData.h>
#include <download/DownloadFileState.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace filebasket;
using namespace fbtest;

namespace {

void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

TSEntrustEntityField order(const QByteArray &entrustNo, int status, double cumQty)
{
    TSEntrustEntityField o {};
    setText(o.custId, "someone-else");
    setText(o.entrustNo, entrustNo);
    o.ordStatus = TSOrderStatusEnum(status);
    o.cumQty = cumQty;
    return o;
}

TSAlgoTaskEntityField task(int taskNo, int status, double cumQty)
{
    TSAlgoTaskEntityField t {};
    setText(t.fundAccount, kSpot);
    t.algoTaskNo = taskNo;
    t.taskStatus = TSAlgoTaskStatusEnum(status);
    t.cumQty = cumQty;
    return t;
}

const QByteArray kOrderHeader = "cust_id,fund_account_id,account_id,security_id,market_id,order_type,order_qty,side,"
                                "order_time,order_status,leaves_qty,cum_qty,order_price,exec_price,order_id,"
                                "orig_order_id,exec_type, business_type\n";

// An 18-field order line: account, order id, status code, cum_qty.
QByteArray orderLine(const QByteArray &account, const QByteArray &id, int code, int cum)
{
    return "c," + account + ",A1,600000,101,2,100,1,93000," + QByteArray::number(code) + ",0," + QByteArray::number(cum)
        + ",10.5,0," + id + ",,0,1\n";
}

} // namespace

class tst_DownloadFileState : public QObject
{
    Q_OBJECT

    QString day() const { return QDate::currentDate().toString("yyyyMMdd"); }

private slots:
    void initTestCase() { seedStore(); }

    void entrustCompare_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("storedQty");
        QTest::addColumn<int>("candidate");
        QTest::addColumn<int>("candidateQty");
        QTest::addColumn<int>("result");
        QTest::newRow("same new code stays") << 0 << 0 << 0 << 0 << 0;
        QTest::newRow("partial fill that grew supersedes") << 1 << 100 << 1 << 200 << 1;
        QTest::newRow("partial fill that did not grow stays") << 1 << 100 << 1 << 100 << -1;
        QTest::newRow("code 5 compares quantities") << 5 << 100 << 5 << 50 << -1;
        QTest::newRow("not reported gives way") << 9 << 0 << 0 << 0 << 1;
        QTest::newRow("pending bidding gives way") << 10 << 0 << 12 << 0 << 1;
        QTest::newRow("candidate not reported stays") << 0 << 0 << 9 << 0 << 0;
        QTest::newRow("filled is final") << 2 << 100 << 1 << 200 << 0;
        QTest::newRow("cancelled is final") << 4 << 0 << 2 << 100 << 0;
        QTest::newRow("expired is final") << 8 << 0 << 0 << 0 << 0;
        QTest::newRow("final candidate supersedes") << 1 << 100 << 3 << 100 << 1;
        QTest::newRow("code 5 supersedes a code that is not final") << 12 << 0 << 5 << 0 << 1;
        QTest::newRow("higher code wins") << 0 << 0 << 1 << 100 << 1;
        QTest::newRow("stored 12 against 1 stays") << 12 << 0 << 1 << 100 << 0;
    }
    void entrustCompare()
    {
        QFETCH(int, stored);
        QFETCH(int, storedQty);
        QFETCH(int, candidate);
        QFETCH(int, candidateQty);
        QFETCH(int, result);
        QCOMPARE(DownloadFileState::compareEntrustStatus(
                     { "a", "1", stored, storedQty }, { "a", "1", candidate, candidateQty }),
            result);
    }

    void algoCompare_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("storedQty");
        QTest::addColumn<int>("candidate");
        QTest::addColumn<int>("candidateQty");
        QTest::addColumn<int>("result");
        QTest::newRow("running unchanged") << 2 << 100 << 2 << 100 << 0;
        QTest::newRow("running grew") << 2 << 100 << 2 << 150 << 1;
        QTest::newRow("running shrank") << 2 << 100 << 2 << 50 << -1;
        QTest::newRow("filled twice") << 8 << 100 << 8 << 200 << 0;
        QTest::newRow("quantity grew on another status") << 8 << 100 << 1 << 150 << 1;
        QTest::newRow("rejected is final") << 2 << 100 << 14 << 100 << 1;
        QTest::newRow("suspended") << 2 << 150 << 19 << 150 << 1;
        QTest::newRow("resumed") << 19 << 150 << 2 << 150 << 1;
        QTest::newRow("suspended with the child orders cancelled") << 2 << 150 << 20 << 150 << 1;
        QTest::newRow("resumed after a suspension with the child orders cancelled") << 20 << 150 << 2 << 150 << 1;
        QTest::newRow("from invalid") << 0 << 0 << 1 << 0 << 1;
        QTest::newRow("pending bidding to invalid") << 1 << 0 << 0 << 0 << 0;
        QTest::newRow("running back to pending bidding") << 2 << 0 << 1 << 0 << 0;
        QTest::newRow("pending cancel back to running") << 4 << 0 << 2 << 0 << 0;
        QTest::newRow("pending cancel to suspended") << 4 << 0 << 19 << 0 << 1;
        QTest::newRow("filled back to running") << 8 << 100 << 2 << 100 << 0;
    }
    void algoCompare()
    {
        QFETCH(int, stored);
        QFETCH(int, storedQty);
        QFETCH(int, candidate);
        QFETCH(int, candidateQty);
        QFETCH(int, result);
        QCOMPARE(DownloadFileState::compareAlgoStatus(
                     { "a", "1", stored, storedQty }, { "a", "1", candidate, candidateQty }),
            result);
    }

    // Read-back of each journal: which lines count, and the state they leave.
    void readBack_data()
    {
        QTest::addColumn<QByteArray>("orderBody");
        QTest::addColumn<QByteArray>("dealBody");
        QTest::addColumn<QByteArray>("algoBody");
        QTest::addColumn<int>("orderStatus"); // -100: no state
        QTest::addColumn<bool>("dealKnown");
        QTest::addColumn<int>("algoQty"); // -100: no state
        const QByteArray deal19 = "c,10880001,A1,600000,101,E1,2,F,10.500,100,0,100,93000,D1,10.500,100.000,"
                                  "1050.000,1,1\n";
        const QByteArray deal16 = "c,10880001,A1,600000,101,E1,2,F,10.500,100,0,100,93000,D1,10.500,100.000\n";
        QTest::newRow("filled then partly filled keeps filled")
            << orderLine(kSpot, "E1", 2, 100) + orderLine(kSpot, "E1", 1, 50) << deal19
            << QByteArray("7,,10880001,VWAP,t,2,600000,101,1,2,1000.000,100.000,900.000,,,10.100,0\n") << 2 << true
            << 100;
        QTest::newRow("later line that supersedes wins")
            << orderLine(kSpot, "E1", 0, 0) + orderLine(kSpot, "E1", 1, 50) << QByteArray()
            << QByteArray("7,,10880001,VWAP,t,2,600000,101,1,2,1000.000,150.000,850.000,10.100,0\n") << 1 << false
            << 150;
        QTest::newRow("too short lines are skipped")
            << QByteArray(orderLine(kSpot, "E1", 2, 100)).replace(",1\n", "\n") << deal16
            << QByteArray("7,,10880001,V\n") << -100 << false << -100;
        QTest::newRow("algo line with fewer than 12 fields is skipped")
            << QByteArray() << QByteArray() << QByteArray("7,,10880001,VWAP,task,2,600000,101,1,2,1000\n") << -100
            << false << -100;
        QTest::newRow("numbers that are not numbers read as 0")
            << orderLine(kSpot, "E1", 2, 100).replace(",2,0,100,", ",x,0,y,") << QByteArray()
            << QByteArray("7,,10880001,VWAP,t,2,600000,101,1,2,1000.000,abc,900.000,,,10.100,0\n") << 0 << false << 0;
    }
    void readBack()
    {
        QFETCH(QByteArray, orderBody);
        QFETCH(QByteArray, dealBody);
        QFETCH(QByteArray, algoBody);
        QFETCH(int, orderStatus);
        QFETCH(bool, dealKnown);
        QFETCH(int, algoQty);
        QTemporaryDir dir;
        writeFile(dir.filePath("order_" + QString(kSpot) + "_" + day() + ".csv"), kOrderHeader + orderBody);
        writeFile(dir.filePath("execution_" + QString(kSpot) + "_" + day() + ".csv"), "header\n" + dealBody);
        writeFile(dir.filePath("algo_status" + day() + ".csv"), "header\n" + algoBody);
        DownloadFileState state;
        QCOMPARE(state.init(dir.path(), { kSpot }), 1);
        const auto entrust = state.entrustState(kSpot, "E1");
        QCOMPARE(entrust ? entrust->status : -100, orderStatus);
        QCOMPARE(state.hasDeal(kSpot, "D1"), dealKnown);
        const auto algo = state.algoState(kSpot, "7");
        QCOMPARE(algo ? algo->cumQty : -100, algoQty);
    }

    void firstStartLogsEveryMissingFile()
    {
        QTemporaryDir dir;
        DownloadFileState state;
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^init entrust failed. filename:  .*/order_10880001_"));
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^init deal failed. filename:  .*/execution_10880001_"));
        QTest::ignoreMessage(
            QtDebugMsg, QRegularExpression("^init entrust failed. filename:  .*/margin_order_98800003_"));
        QTest::ignoreMessage(
            QtDebugMsg, QRegularExpression("^init deal failed. filename:  .*/margin_execution_98800003_"));
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^init algo status failed. filename:  .*/algo_status"));
        QCOMPARE(state.init(dir.path(), { kSpot, kCredit }), 1);
        QList<TSEntrustEntityField> passed;
        QCOMPARE(state.filterEntrusts(kSpot, {}, passed), 0);
        QCOMPARE(state.filterEntrusts(kSpot, { order("E1", 2, 0), order("E2", 2, 0) }, passed), 1);
        QCOMPARE(passed.size(), 2);
    }

    // A restart on the same day writes only what moved on; the key is the fund account the lines are written for,
    // whatever the record's customer id says.
    void restartContinuesTheJournal()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath("order_" + QString(kSpot) + "_" + day() + ".csv"),
            kOrderHeader + orderLine(kSpot, "E1", 0, 0) + orderLine(kSpot, "E2", 1, 100));
        DownloadFileState state;
        state.init(dir.path(), { kSpot });
        QList<TSEntrustEntityField> passed;
        QVERIFY(!state.checkEntrust(kSpot, order("E1", 2, 0))); // status 2 (new) is code 0
        QVERIFY(state.checkEntrust(kSpot, order("E1", 7, 50))); // partly filled, code 1
        QVERIFY(!state.checkEntrust(kSpot, order("E2", 7, 100)));
        QVERIFY(state.checkEntrust(kSpot, order("E2", 7, 200)));
        QVERIFY(!state.checkEntrust(kSpot, order("E2", 7, 200)));
        QVERIFY(state.checkEntrust(kCredit, order("E1", 2, 0))); // another account, another key
    }

    void algoSequence()
    {
        DownloadFileState state;
        QList<TSAlgoTaskEntityField> passed;
        QCOMPARE(state.filterAlgoStatuses({ task(1, 2, 100) }, passed), 1);
        QCOMPARE(state.filterAlgoStatuses({ task(1, 2, 100) }, passed), 0);
        QCOMPARE(state.filterAlgoStatuses({ task(1, 2, 150) }, passed), 1);
        QCOMPARE(state.filterAlgoStatuses({ task(1, 19, 150) }, passed), 1);
        QCOMPARE(state.filterAlgoStatuses({ task(1, 14, 150) }, passed), 1);
        QCOMPARE(state.filterAlgoStatuses({ task(2, 8, 100), task(2, 2, 100) }, passed), 1);
        QCOMPARE(passed.size(), 5);
        QCOMPARE(passed.last().taskStatus, TSAlgoTaskStatusEnum(8));
    }

    void rollbackForgetsWhatWasNotWritten()
    {
        DownloadFileState state;
        QVERIFY(state.checkEntrust(kSpot, order("E1", 2, 0)));
        DownloadFileState::Undo undo;
        QList<TSEntrustEntityField> passed;
        QCOMPARE(state.filterEntrusts(kSpot, { order("E1", 7, 10), order("E9", 2, 0) }, passed, &undo), 1);
        TSExecutionEntityField deal {};
        setText(deal.dealNo, "D1");
        QVERIFY(state.checkDeal(kSpot, deal, &undo));
        QList<TSAlgoTaskEntityField> tasks;
        state.filterAlgoStatuses({ task(3, 2, 10) }, tasks, &undo);
        state.rollback(undo);
        QCOMPARE(state.entrustState(kSpot, "E1")->status, 0);
        QVERIFY(!state.entrustState(kSpot, "E9"));
        QVERIFY(!state.hasDeal(kSpot, "D1"));
        QVERIFY(!state.algoState(kSpot, "3"));
        QVERIFY(state.checkDeal(kSpot, deal));
    }

    void anotherDirectoryOrDayStartsAfresh()
    {
        QTemporaryDir first;
        QTemporaryDir second;
        writeFile(first.filePath("order_" + QString(kSpot) + "_" + day() + ".csv"),
            kOrderHeader + orderLine(kSpot, "E1", 2, 100));
        DownloadFileState state;
        state.init(first.path(), { kSpot });
        QVERIFY(state.entrustState(kSpot, "E1"));
        QVERIFY(state.isLoaded(first.path(), QDate::currentDate()));
        state.init(second.path(), { kSpot });
        QVERIFY(!state.entrustState(kSpot, "E1"));
        state.init(first.path(), { kSpot });
        QVERIFY(state.entrustState(kSpot, "E1"));
        state.init(first.path(), { kSpot }, QDate::currentDate().addDays(1));
        QVERIFY(!state.entrustState(kSpot, "E1"));
        QVERIFY(!state.isLoaded(first.path(), QDate::currentDate()));
    }

    void concurrentGetInstanceMakesOne()
    {
        DownloadFileState *seen[2] = {};
        std::thread a([&] { seen[0] = DownloadFileState::GetInstance(); });
        std::thread b([&] { seen[1] = DownloadFileState::GetInstance(); });
        a.join();
        b.join();
        QCOMPARE(seen[0], seen[1]);
    }
};

QTEST_GUILESS_MAIN(tst_DownloadFileState)
#include "tst_downloadfilestate.moc"
