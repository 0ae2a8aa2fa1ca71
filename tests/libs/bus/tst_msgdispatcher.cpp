/*
 * Runs MsgDispatcher threads against a TestHub and checks order, threading, stopping and teardown.
 * A test registers Recorder endpoints under a name, subscribes them to a type, posts records with
 * the Add calls, and then waits for the Recorder to count the deliveries, because handlers run on
 * dispatcher threads while the test runs on the main one. Messages and events are consumed by one
 * dispatcher, quotes by another. Some tests let the hub start its own dispatchers; others build a
 * single MsgDispatcher on the hub and leave the hub unstarted, so that exactly one consumer can be
 * stopped and restarted. A Recorder's hook runs inside the handler, which lets a test act in the
 * middle of a delivery.
 */
#include "BusFixture.h"

#include <MsgDispatcher.h>

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QSemaphore>
#include <QtTest>

#include <atomic>
#include <thread>

class tst_MsgDispatcher : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void messagesAndEventsKeepPostingOrder();
    void eachQueueHasItsOwnThread();
    void recordsPostedBeforeStartWait();
    void stopBeforeStartDoesNothing();
    void stopThenStartResumesQueuedRecords();
    void quickStopStartNeverLeavesADeadDispatcher_data();
    void quickStopStartNeverLeavesADeadDispatcher();
    void stopInsideAHandlerKeepsTheRestQueued();
    void unregisterInTheMiddleOfABurstEndsItsDeliveries();
    void unknownKindEndsAtOnce();
    void destroyingTheHubJoinsItsDispatchers();
};

// Every Start logs that its dispatcher runs; keep the test output readable.
void tst_MsgDispatcher::initTestCase()
{
    // The rule turns off just the info level of the default category. Critical messages still come
    // through, which unknownKindEndsAtOnce depends on.
    QLoggingCategory::setFilterRules(QStringLiteral("default.info=false"));
}

// Messages and events must come out as one sequence, not as two sequences that are each in order.
// The payload carries the posting index, so a record's place in the delivery list can be compared
// with it directly.
void tst_MsgDispatcher::messagesAndEventsKeepPostingOrder()
{
    TestHub hub;
    Recorder endpoint;
    hub.Reg(QStringLiteral("desk"), &endpoint);
    hub.SubMsg(QStringLiteral("desk"), QStringLiteral("T"), 1);
    hub.SubEvent(QStringLiteral("desk"), QStringLiteral("T"), 1);
    hub.Start();

    const int total = 2000;
    for (int i = 0; i < total; ++i) {
        const QVariantMap payload { { QStringLiteral("seq"), i } };
        // Odd numbers go out as events and even ones as messages: record 3 must come back at index
        // 3 with the handler "event", record 4 at index 4 with "msg".
        if (i % 2)
            hub.AddEvent(QStringLiteral("s"), QStringLiteral("T"), payload);
        else
            hub.AddMsg(QStringLiteral("s"), QStringLiteral("T"), payload);
    }
    QTRY_COMPARE(endpoint.count(), total);
    const QList<Delivery> got = endpoint.deliveries();
    for (int i = 0; i < total; ++i) {
        QCOMPARE(got[i].record.value(QStringLiteral("seq")).toInt(), i);
        QCOMPARE(got[i].handler, i % 2 ? QStringLiteral("event") : QStringLiteral("msg"));
    }
}

// One record of each kind is posted, and the threads noted in the deliveries are compared with
// each other.
void tst_MsgDispatcher::eachQueueHasItsOwnThread()
{
    TestHub hub;
    Recorder endpoint;
    hub.Reg(QStringLiteral("desk"), &endpoint);
    hub.SubMsg(QStringLiteral("desk"), QStringLiteral("T"), 1);
    hub.SubEvent(QStringLiteral("desk"), QStringLiteral("T"), 1);
    hub.SubQuoteMsg(QStringLiteral("desk"), QStringLiteral("T"), 1);
    hub.Start();
    hub.AddMsg(QStringLiteral("s"), QStringLiteral("T"), QVariant());
    hub.AddEvent(QStringLiteral("s"), QStringLiteral("T"), QVariant());
    hub.AddQuoteMsg(QStringLiteral("600000.101"), QStringLiteral("T"), QVariant());
    QTRY_COMPARE(endpoint.count(), 3);

    QThread *trade = nullptr;
    QThread *quote = nullptr;
    // The quote comes from another thread and may land anywhere among the three deliveries, so
    // they are told apart by handler name and not by index.
    for (const Delivery &d : endpoint.deliveries()) {
        QVERIFY(d.thread != QThread::currentThread());
        if (d.handler == QLatin1String("quote")) {
            quote = d.thread;
        } else {
            // The first message or event sets the trade thread, and the second one must have run
            // on the same thread.
            QVERIFY(!trade || trade == d.thread);
            trade = d.thread;
        }
    }
    // The null checks catch a missing kind: three deliveries without a quote would leave that
    // pointer null and still differ from the trade thread.
    QVERIFY(trade && quote && trade != quote);
}

void tst_MsgDispatcher::recordsPostedBeforeStartWait()
{
    TestHub hub;
    Recorder endpoint;
    hub.Reg(QStringLiteral("desk"), &endpoint);
    hub.SubQuoteMsg(QStringLiteral("desk"), QStringLiteral("Q"), 1);
    for (int i = 0; i < 3; ++i)
        hub.AddQuoteMsg(
            QStringLiteral("600000.101"), QStringLiteral("Q"), QVariantMap { { QStringLiteral("seq"), i } });
    // A plain compare is enough here, without retries: no dispatcher has been started, so nothing
    // can have taken the three records yet.
    QCOMPARE(endpoint.count(), 0);
    hub.Start();
    QTRY_COMPARE(endpoint.count(), 3);
    QCOMPARE(endpoint.deliveries().at(2).record.value(QStringLiteral("seq")).toInt(), 2);
}

void tst_MsgDispatcher::stopBeforeStartDoesNothing()
{
    TestHub hub;
    Recorder endpoint;
    hub.Reg(QStringLiteral("desk"), &endpoint);
    hub.SubMsg(QStringLiteral("desk"), QStringLiteral("T"), 1);
    // The stop request must not outlast this call. If it did, the run begun by Start below would
    // end at once and the message would stay in the queue.
    hub.Stop();
    hub.AddMsg(QStringLiteral("s"), QStringLiteral("T"), QVariant());
    hub.Start();
    QTRY_COMPARE(endpoint.count(), 1);
}

// The hub is never started here, so the dispatcher built by the test is the sole consumer and
// stopping it leaves the queue untouched.
void tst_MsgDispatcher::stopThenStartResumesQueuedRecords()
{
    TestHub hub;
    Recorder endpoint;
    hub.Reg(QStringLiteral("desk"), &endpoint);
    hub.SubMsg(QStringLiteral("desk"), QStringLiteral("T"), 1);
    MsgDispatcher dispatcher(MSG_TYPE_TRADE, &hub);
    dispatcher.Start();
    hub.AddMsg(QStringLiteral("s"), QStringLiteral("T"), QVariantMap { { QStringLiteral("seq"), 0 } });
    QTRY_COMPARE(endpoint.count(), 1);

    dispatcher.Stop();
    // Stop asks the run to end but does not wait for it. Without this wait the old run could still
    // take one of the next records, and the count of 1 below would fail now and then.
    QTRY_VERIFY(dispatcher.isFinished());
    for (int i = 1; i <= 3; ++i)
        hub.AddMsg(QStringLiteral("s"), QStringLiteral("T"), QVariantMap { { QStringLiteral("seq"), i } });
    QCOMPARE(endpoint.count(), 1); // nothing consumes while stopped

    dispatcher.Start();
    // Record 0 was delivered before the stop and records 1 to 3 were queued during it, which makes
    // 4 in posting order.
    QTRY_COMPARE(endpoint.count(), 4);
    const QList<Delivery> got = endpoint.deliveries();
    for (int i = 0; i < 4; ++i)
        QCOMPARE(got[i].record.value(QStringLiteral("seq")).toInt(), i);
}

void tst_MsgDispatcher::quickStopStartNeverLeavesADeadDispatcher_data()
{
    QTest::addColumn<bool>("throughHub");
    QTest::newRow("dispatcher Stop then Start") << false;
    QTest::newRow("hub Stop then Start") << true;
}

// Stop clears the running flag; a Start right after may find the old run still on its way out. The rounds vary
// the gap between the two, and each posts a record and waits for it, so a round that left no consumer fails.
void tst_MsgDispatcher::quickStopStartNeverLeavesADeadDispatcher()
{
    QFETCH(bool, throughHub);
    TestHub hub;
    Recorder endpoint;
    hub.Reg(QStringLiteral("desk"), &endpoint);
    hub.SubEvent(QStringLiteral("desk"), QStringLiteral("T"), 1);
    MsgDispatcher dispatcher(MSG_TYPE_TRADE, &hub);
    // Each row drives one of the two objects and leaves the other unstarted. With both running,
    // one consumer could hide that the other had died.
    auto start = [&] { throughHub ? hub.Start() : dispatcher.Start(); };
    auto stop = [&] { throughHub ? hub.Stop() : dispatcher.Stop(); };

    start();
    for (int round = 1; round <= 3000; ++round) {
        stop();
        QElapsedTimer gap;
        gap.start();
        // The gap grows by 500 ns a round: 500 ns in round 1, 49,500 ns in round 99, and none in
        // round 100, where the cycle begins again. A yielding loop is used because a sleep is too
        // coarse for such gaps.
        while (gap.nsecsElapsed() < (round % 100) * 500)
            QThread::yieldCurrentThread();
        start();
        hub.AddEvent(QStringLiteral("s"), QStringLiteral("T"), QVariant());
        // One record is posted per round and the Recorder is never reset, so round 7 waits for 7
        // deliveries in total.
        if (!endpoint.waitForCount(round))
            QFAIL(qPrintable(QStringLiteral("round %1 was never delivered").arg(round)));
    }
}

// Stop is called from the dispatcher's own thread, in the middle of a delivery. That delivery
// still completes, and the run ends before taking the next record.
void tst_MsgDispatcher::stopInsideAHandlerKeepsTheRestQueued()
{
    TestHub hub;
    Recorder endpoint;
    // Declared after the hub and the endpoint, so it is destroyed before both of them. It also has
    // to exist before the hook captures it by reference.
    MsgDispatcher dispatcher(MSG_TYPE_TRADE, &hub);
    endpoint.hook = [&](const QString &, const QString &, const QVariant &, QVariant &record) {
        if (record.toMap().value(QStringLiteral("seq")).toInt() == 1)
            dispatcher.Stop();
    };
    hub.Reg(QStringLiteral("desk"), &endpoint);
    hub.SubMsg(QStringLiteral("desk"), QStringLiteral("T"), 1);
    for (int i = 0; i < 5; ++i)
        hub.AddMsg(QStringLiteral("s"), QStringLiteral("T"), QVariantMap { { QStringLiteral("seq"), i } });
    // All five records are queued before the start, so the number delivered before the stop does
    // not depend on timing.
    dispatcher.Start();
    QTRY_VERIFY(dispatcher.isFinished());
    // Sequence numbers 0 and 1 were handed out; 2, 3 and 4 wait for the second start.
    QCOMPARE(endpoint.count(), 2);

    dispatcher.Start();
    QTRY_COMPARE(endpoint.count(), 5);
    QCOMPARE(endpoint.deliveries().at(4).record.value(QStringLiteral("seq")).toInt(), 4);
}

// A burst of one type is handed out under one look-up of its subscribers; an endpoint that unregisters meanwhile
// must still hear nothing once UnReg has returned, while the others get every record in order.
void tst_MsgDispatcher::unregisterInTheMiddleOfABurstEndsItsDeliveries()
{
    TestHub hub;
    Recorder leaving;
    Recorder staying;
    QSemaphore reached;
    QSemaphore release;
    leaving.hook = [&](const QString &, const QString &, const QVariant &, QVariant &record) {
        if (record.toMap().value(QStringLiteral("seq")).toInt() == 100) {
            // The dispatcher thread reports that it has reached record 100 and then blocks, so the
            // main thread knows the burst is under way with many records still to come.
            reached.release();
            release.acquire(); // hold the burst here until UnReg has been called
        }
    };
    hub.Reg(QStringLiteral("leaving"), &leaving);
    hub.Reg(QStringLiteral("staying"), &staying);
    hub.SubMsg(QStringLiteral("leaving"), QStringLiteral("T"), 1);
    hub.SubMsg(QStringLiteral("staying"), QStringLiteral("T"), 1);
    const int total = 2000;
    for (int i = 0; i < total; ++i)
        hub.AddMsg(QStringLiteral("s"), QStringLiteral("T"), QVariantMap { { QStringLiteral("seq"), i } });
    hub.Start();
    QVERIFY(reached.tryAcquire(1, vextest::waitBound()));

    std::thread unreg([&] {
        // The handler is let go before UnReg is called. An UnReg that waits for the delivery in
        // progress would otherwise never return, as that delivery would wait for this thread.
        release.release();
        hub.UnReg(QStringLiteral("leaving"), &leaving);
    });
    unreg.join();
    // How many records got through before UnReg returned varies from run to run, so the number is
    // noted here and compared with itself later instead of with a constant.
    const int heard = leaving.count();

    // Waiting until the other endpoint has all 2000 lets the burst run to its end first, which
    // gives a late delivery to the leaving endpoint time to show.
    QVERIFY(staying.waitForCount(total));
    QCOMPARE(leaving.count(), heard);
    const QList<Delivery> got = staying.deliveries();
    for (int i = 0; i < total; ++i)
        QCOMPARE(got[i].record.value(QStringLiteral("seq")).toInt(), i);
}

void tst_MsgDispatcher::unknownKindEndsAtOnce()
{
    TestHub hub;
    // The cast produces a kind the dispatcher does not know, so its run has no queue to serve and
    // must end by itself, without a Stop.
    MsgDispatcher dispatcher(static_cast<MsgType>(7), &hub);
    // The text has to match the logged message character for character and must be registered
    // before the start. The test fails if the message never arrives.
    QTest::ignoreMessage(QtCriticalMsg, "msg dispatcher type errro!!!");
    dispatcher.Start();
    QTRY_VERIFY(dispatcher.isFinished());
}

// The hub goes away while a handler is running: the dispatchers must be stopped and joined first, so that no
// handler runs on a freed hub (AddressSanitizer reports it otherwise) and nothing is delivered afterwards.
void tst_MsgDispatcher::destroyingTheHubJoinsItsDispatchers()
{
    Recorder endpoint;
    // The hook runs on both the trade and the quote dispatcher while the main thread reads and
    // sets these flags, hence the atomics.
    std::atomic<bool> inHandler { false };
    std::atomic<bool> heldUntilStop { false };
    std::atomic<bool> hubGone { false };
    std::atomic<int> lateDeliveries { 0 };
    endpoint.hook = [&](const QString &handler, const QString &, const QVariant &, QVariant &record) {
        if (hubGone)
            ++lateDeliveries;
        if (handler == QLatin1String("msg") && record.toMap().value(QStringLiteral("seq")).toInt() == 50) {
            // Held until the destructor has told this dispatcher to stop, however long the main thread takes to
            // get there: the delivery in progress is then the last one.
            const auto *self = static_cast<const MsgDispatcher *>(QThread::currentThread());
            inHandler = true;
            // The bound keeps the test from hanging if no stop request comes. The flag set after
            // the loop tells the two ways out apart.
            QDeadlineTimer bound(vextest::waitBound());
            while (!self->stopRequested() && !bound.hasExpired())
                QThread::yieldCurrentThread();
            heldUntilStop = self->stopRequested();
        }
        QVariantMap map = record.toMap();
        map.insert(QStringLiteral("touched"), true);
        record = map;
    };

    const int total = 5000;
    auto *hub = new TestHub;
    hub->Reg(QStringLiteral("desk"), &endpoint);
    hub->SubMsg(QStringLiteral("desk"), QStringLiteral("T"), 1);
    hub->SubQuoteMsg(QStringLiteral("desk"), QStringLiteral("Q"), 1);
    for (int i = 0; i < total; ++i) {
        hub->AddMsg(QStringLiteral("s"), QStringLiteral("T"), QVariantMap { { QStringLiteral("seq"), i } });
        hub->AddQuoteMsg(
            QStringLiteral("600000.101"), QStringLiteral("Q"), QVariantMap { { QStringLiteral("seq"), i } });
    }
    hub->Start();
    // Deleting the hub before this point could stop the dispatcher short of record 50, and the
    // count of 51 below would not hold.
    QTRY_VERIFY(inHandler);
    delete hub;
    // Set after the destructor has returned, so deliveries that finish during the destruction do
    // not count as late.
    hubGone = true;

    QCOMPARE(lateDeliveries.load(), 0);
    QVERIFY2(heldUntilStop, "the destructor never stopped the dispatcher while its handler ran");
    // Quote deliveries are left out: their dispatcher is not held at any record, so their number
    // depends on timing. The trade side delivered sequence numbers 0 to 50, which is 51.
    int trade = 0;
    for (const Delivery &d : endpoint.deliveries())
        trade += d.handler == QLatin1String("msg") ? 1 : 0;
    QCOMPARE(trade, 51); // the delivery in progress finished; the rest were never handed out
}

QTEST_GUILESS_MAIN(tst_MsgDispatcher)
#include "tst_msgdispatcher.moc"
