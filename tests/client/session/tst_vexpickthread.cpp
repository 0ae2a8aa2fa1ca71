#include "LinkFixture.h"

#include "session/VexPickThread.h"

#include <QtTest>

// The heartbeat and background-query thread against the loopback gateways, with cycles of milliseconds.
class TestVexPickThread : public QObject
{
    Q_OBJECT

    LinkFixture m_net;

    static PickTaskItem task(int kind, const QString &fundAccount = QString())
    {
        PickTaskItem item;
        item.kind = kind;
        item.fundAccount = fundAccount;
        return item;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_net.start());
        TSFundAccountField credit {};
        qstrncpy(credit.FundAccount, "988000000001", sizeof credit.FundAccount);
        qstrncpy(credit.AssetProp, "7", sizeof credit.AssetProp);
        VexBusinessData::GetInstance()->AddFundAccount(credit);
    }
    void cleanupTestCase() { m_net.stop(); }

    void periodFallsBackToThirtySeconds_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<int>("ms");
        QTest::newRow("given") << 4 << 4000;
        QTest::newRow("zero") << 0 << 30000;
        QTest::newRow("negative") << -2 << 30000;
    }
    void periodFallsBackToThirtySeconds()
    {
        QFETCH(int, seconds);
        QFETCH(int, ms);
        QCOMPARE(VexPickThread(seconds).cycleMilliseconds(), ms);
    }

    // Heartbeats to both gateways every cycle; kind 1 runs never, kind 3 every cycle; credit accounts get the
    // credit balance query too.
    void cyclesRepeatTheKeptTasks()
    {
        VexPickThread thread(4);
        thread.setCycleMilliseconds(20);
        thread.addTask(task(5));
        thread.addTask(task(1));
        thread.addTask(task(3, QStringLiteral("988000000001")));
        thread.addTask(task(3, QStringLiteral("100200300401")));
        const int tradeBeats = m_net.trade.receivedCount(pb::BizHeartbeatMsg);
        const int quoteBeats = m_net.quote->receivedCount(com::halvanesec::trellon::kal::model::MDHeartbeatMsg);
        thread.setRunning(true);
        thread.start();

        QVERIFY(m_net.trade.waitForMessage(pb::BizHeartbeatMsg, tradeBeats + 3).has_value());
        QVERIFY(m_net.quote->waitForMessage(com::halvanesec::trellon::kal::model::MDHeartbeatMsg, quoteBeats + 3)
                    .has_value());
        const auto heartbeat = m_net.trade.waitForMessage(pb::BizHeartbeatMsg, tradeBeats + 1, 100);
        QCOMPARE(heartbeat->envelope.bizheartbeat().username(), std::string("trader01"));
        thread.setRunning(false);
        QVERIFY(thread.wait(vextest::waitBound()));

        // Per cycle one trade heartbeat and five queries: balance and positions of the spot account, balance,
        // credit balance and positions of the credit one (the session may route a credit account's queries to
        // the credit messages).
        const auto queries = [this] {
            int total = 0;
            for (int type : { int(pb::QueryBalanceRequestMsg), int(pb::QueryCreditBalanceMsg),
                     int(pb::QueryStockRequestMsg), int(pb::QueryCreditCashStockRequestMessage) })
                total += m_net.trade.receivedCount(type);
            return total;
        };
        QTRY_VERIFY(queries() == 5 * (m_net.trade.receivedCount(pb::BizHeartbeatMsg) - tradeBeats) && queries() >= 15);
        QVERIFY(m_net.trade.receivedCount(pb::QueryCreditBalanceMsg) >= 3);
    }

    // Stopping cuts the wait of the current cycle short, and adding a task never waits for a cycle.
    void stopAndAddDoNotWaitForTheCycle()
    {
        VexPickThread thread(4);
        thread.setCycleMilliseconds(60000);
        thread.setStartDelayMilliseconds(60000);
        thread.addTask(task(4));
        thread.setRunning(true);
        thread.start();
        QElapsedTimer clock;
        clock.start();
        thread.addTask(task(4));
        thread.setRunning(false);
        QVERIFY(thread.wait(vextest::waitBound()));
        // Well short of the minute a cycle or the start delay would take, however loaded the machine.
        QVERIFY(clock.elapsed() < 30000);
    }

    void taskOwnsOneThread()
    {
        PickIntervals intervals;
        intervals.heartbeat = 4;
        VexPickTask *pick = VexPickTask::GetInstance();
        const int tradeBeats = m_net.trade.receivedCount(pb::BizHeartbeatMsg);
        pick->startPick(intervals);
        QVERIFY(pick->thread());
        QCOMPARE(pick->thread()->cycleMilliseconds(), 4000);
        QVERIFY(m_net.trade.waitForMessage(pb::BizHeartbeatMsg, tradeBeats + 1).has_value());
        pick->stopPick();
        QVERIFY(pick->thread()->isFinished());
    }
};

QTEST_GUILESS_MAIN(TestVexPickThread)
#include "tst_vexpickthread.moc"
