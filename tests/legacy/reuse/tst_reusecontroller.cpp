// The controllers of both namespaces on today's bus, with the Kal side's tick driven by hand, and the
// translating step between today's payloads and the library's.

#include "LegacyFakes.h"

#include <LegacyIdentifiers.h>
#include <MessageIdentifiers.h>
#include <MsgCenter.h>
#include <oms/TransationControllor.h>
#include <oms/TransationSourceData.h>
#include <oms/TransationUpdateRunnable.h>
#include <preoms/TransationControllor.h>
#include <preoms/TransationSourceData.h>
#include <preoms/TransationUpdateRunnable.h>

#include <QtTest>

using namespace reusetest;
namespace oms = TransationMoudle_OMS;
namespace pre = TransationMoudle_PRE_OMS;

namespace {

// The order number is the entrust number with a "K" in front, so the two can be told apart in a
// result: entrust "58" goes in with order number "K58", and the tests expect "58" under
// LEGACY_KEY_ORDER_ID.
QVariantMap orderEvent(const QString &account, const QString &entrustNo)
{
    return { { KEY_FUND_ACCOUNT, account }, { KEY_ENTRUST_NO, entrustNo }, { KEY_ORDER_NO, "K" + entrustNo } };
}

// Takes the batch out of the map that emission number at carried as its first argument. The
// emission must exist, so callers compare the spy's count first; a missing key gives an empty
// list.
QList<QVariantMap> batchOf(const QSignalSpy &spy, int at, const char *key)
{
    return spy.at(at).at(0).toMap().value(QLatin1String(key)).value<QList<QVariantMap>>();
}

// Keeps the order of the batch, which is what the arrival order test compares. A payload without
// an order id adds an empty string rather than being left out.
QStringList orderIds(const QList<QVariantMap> &batch)
{
    QStringList ids;
    for (const QVariantMap &payload : batch)
        ids << payload.value(LEGACY_KEY_ORDER_ID).toString();
    return ids;
}

// Calls the tick directly, without an event loop or a timer. One tick stands for 100 ms of the
// controller's clock: three of them bring elapsed() to 300.
void ticks(oms::TransationControllor &controller, int count)
{
    for (int i = 0; i < count; ++i)
        controller.tick();
}

} // namespace

// The tests share one fake store and the two source data endpoints, but each makes its own
// controllers under a name of its own. A test that changes the store has to put it back, because
// the next one reads the same store.
class tst_ReuseController : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void kalBatchesInArrivalOrder();
    void kalRefusedReplyIsDropped();
    void kalBatchLimit_data();
    void kalBatchLimit();
    void kalWorkerSkipsWhatARereadBehindCovers();
    void kalPositionsWaitForTheWholeSecond();
    void kalRereadClearsTheQueues();
    void translatingStepUsesTheLibrarysKeys();
    void plainEntrustUpdated_data();
    void plainEntrustUpdated();
    void workerEmitsOnceForAnEmptyBatch();
    void removalRereadsInsteadOfPatching();

private:
    // Made in initTestCase and deleted last in cleanupTestCase, so it outlives the endpoints that
    // read from it.
    FakeStore *store = nullptr;
};

// The store needs its account before the first controller is made, because making one already
// queues a full read to its workers.
void tst_ReuseController::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("vexreuse.*.debug=false"));
    store = new FakeStore;
    store->accounts = QStringList { "10880001" };
    // The bus is started once for the whole run. What PubEvent and PubMsg deliver is there when
    // they return, while deliveries of AddEvent have to be waited for.
    MsgCenter::GetInstance()->Start();
}

void tst_ReuseController::cleanupTestCase()
{
    // A worker that read the cache first made the shared endpoint on its own thread and moved it here; its timer
    // follows by a call queued to this thread, which a short run has not turned its loop for yet. Deliver it
    // before the endpoint goes, or it is dropped undelivered.
    QCoreApplication::sendPostedEvents();
    // Both endpoints go before the store, so that neither can read from a store already deleted.
    oms::TransationSourceData::shutdown();
    pre::TransationSourceData::shutdown();
    delete store;
}

// Entrust events and entrust replies share one queue until the tick. The reply is published
// between two events to prove it: with a queue for each kind the ids would come out as 1, 2, 4, 3.
void tst_ReuseController::kalBatchesInArrivalOrder()
{
    oms::TransationControllor controller(QStringLiteral("tstOmsBatch"));
    // With the timer stopped, nothing but the tick calls of the test flushes the queues, so the
    // counts don't depend on how fast the machine is.
    controller.stopTimer();
    QSignalSpy entrusts(&controller, &oms::TransationControllor::updateEntrust);
    QVariant first = orderEvent("10880001", "1"), second = orderEvent("10880001", "2");
    QVariant reply = orderEvent("10880001", "3"), third = orderEvent("10880001", "4");
    IMsgProcInterface::PubEvent("bus", EVT_OMS_ENTRUST_UPDATED, first);
    IMsgProcInterface::PubEvent("bus", EVT_OMS_ENTRUST_UPDATED, second);
    IMsgProcInterface::PubMsg("bus", MSG_OMS_ENTRUST_REPLY, reply);
    IMsgProcInterface::PubEvent("bus", EVT_OMS_ENTRUST_UPDATED, third);
    QCOMPARE(entrusts.count(), 0);
    controller.tick();
    QCOMPARE(entrusts.count(), 1);
    QCOMPARE(orderIds(batchOf(entrusts, 0, "entrusts")), (QStringList { "1", "2", "3", "4" }));
    // An empty queue emits nothing, so the count stays at one.
    controller.tick();
    QCOMPARE(entrusts.count(), 1);
}

// A reply with a result code other than 0 never gets into the batch. Order 5 (code 28) comes over
// the bus, orders 6 and 7 go straight into handleMessage with payloads already translated.
void tst_ReuseController::kalRefusedReplyIsDropped()
{
    oms::TransationControllor controller(QStringLiteral("tstOmsRefused"));
    controller.stopTimer();
    QSignalSpy entrusts(&controller, &oms::TransationControllor::updateEntrust);
    QSignalSpy cancels(&controller, &oms::TransationControllor::repealEntrustResult);
    QVariantMap refused = orderEvent("10880001", "5");
    refused.insert(KEY_ERROR_CODE, 28);
    QVariant refusedReply = refused;
    IMsgProcInterface::PubMsg("bus", MSG_OMS_ENTRUST_REPLY, refusedReply);
    controller.tick();
    QCOMPARE(entrusts.count(), 0);
    // Without any code the reply counts as accepted.
    controller.handleMessage(LEGACY_MSG_OMS_ENTRUST_REPLY, { { LEGACY_KEY_ORDER_ID, "6" } });
    // A negative code refuses the order just as a positive one does, so the tick below finds order
    // 6 alone in the queue.
    controller.handleMessage(
        LEGACY_MSG_OMS_ENTRUST_REPLY, { { LEGACY_KEY_ORDER_ID, "7" }, { LEGACY_KEY_RESULT_CODE, -1 } });
    controller.tick();
    QCOMPARE(entrusts.count(), 1);
    QCOMPARE(orderIds(batchOf(entrusts, 0, "entrusts")), QStringList { "6" });
    // Cancel replies reach the host at once.
    QVariantMap cancel = orderEvent("10880001", "5");
    cancel.insert(KEY_ERROR_CODE, 0);
    QVariant cancelReply = cancel;
    IMsgProcInterface::PubMsg("bus", MSG_OMS_CANCEL_REPLY, cancelReply);
    // No tick comes between the publication and this check: a cancel reply does not wait in a
    // queue.
    QCOMPARE(cancels.count(), 1);
    QCOMPARE(cancels.at(0).at(0).toMap().value(LEGACY_KEY_RESULT_CODE).toInt(), 0);
    QCOMPARE(cancels.at(0).at(0).toMap().value(LEGACY_KEY_ORDER_ID).toString(), QStringLiteral("5"));
}

// The two rows sit on both sides of the limit: 200 queued records are still patched one by one,
// 201 make the controller ask for a full reread.
void tst_ReuseController::kalBatchLimit_data()
{
    QTest::addColumn<int>("queued");
    QTest::addColumn<bool>("batch");
    QTest::newRow("200 travel as a batch") << 200 << true;
    QTest::newRow("201 become a reread") << 201 << false;
}

// Each payload gets an execution id of its own, so the number queued is the number of distinct
// records. The reread takes the place of the batch, so exactly one of the two signals comes.
void tst_ReuseController::kalBatchLimit()
{
    QFETCH(int, queued);
    QFETCH(bool, batch);
    oms::TransationControllor controller(QStringLiteral("tstOmsLimit"));
    controller.stopTimer();
    QSignalSpy deals(&controller, &oms::TransationControllor::updateDeal);
    QSignalSpy rereads(&controller, &oms::TransationControllor::readDealFromCache);
    for (int i = 0; i < queued; ++i)
        controller.handleEvent(LEGACY_EVT_OMS_DEAL_UPDATED, { { LEGACY_KEY_EXECUTION_ID, QString::number(i) } });
    controller.tick();
    QCOMPARE(deals.count(), batch ? 1 : 0);
    QCOMPARE(rereads.count(), batch ? 0 : 1);
    if (batch)
        QCOMPARE(batchOf(deals, 0, "deals").size(), queued);
    // Nothing may be left over from the first tick, neither the rest of an oversized queue nor a
    // second reread, so the sum of both counts stays at one.
    controller.tick();
    QCOMPARE(deals.count() + rereads.count(), 1);
}

// A worker that fell behind (held here) skips a reread and a batch with a later reread queued behind them: it does
// the newest reread once instead of working off the whole queue.
void tst_ReuseController::kalWorkerSkipsWhatARereadBehindCovers()
{
    // Making the controller queues a first full read to the worker. The blocking call further down
    // returns after that read is done, so its change is not counted in this test.
    oms::TransationControllor controller(QStringLiteral("tstOmsSkips"));
    controller.stopTimer();
    oms::TransationUpdateRunnable *worker = controller.dealThreadRunnable();
    QMetaObject::invokeMethod(
        worker, [] {}, Qt::BlockingQueuedConnection);
    int changes = 0;
    // The connection ends with this object. As it lives on the test's thread, changes announced by
    // the worker are queued to this thread, and the counter is touched by one thread alone.
    QObject context;
    connect(worker, &oms::TransationUpdateRunnable::sourceDataChanged, &context, [&] { ++changes; });
    // The worker blocks on this semaphore inside a queued call, so everything the controller sends
    // afterwards piles up behind it in the worker's event queue.
    QSemaphore held;
    QMetaObject::invokeMethod(
        worker, [&held] { held.acquire(); }, Qt::QueuedConnection);
    // One call makes one piece of work for the worker: 201 records go over the limit and become a
    // reread, a single record becomes a batch.
    const auto queue = [&](int count) {
        for (int i = 0; i < count; ++i)
            controller.handleEvent(LEGACY_EVT_OMS_DEAL_UPDATED, { { LEGACY_KEY_EXECUTION_ID, QString::number(i) } });
        controller.tick();
    };
    // The worker's queue now holds reread, batch, reread, batch. The second reread covers the two
    // before it, while the last batch is newer than that reread and must still be applied.
    queue(201);
    queue(1);
    queue(201);
    queue(1);
    // The release has to come before the blocking call below, which would otherwise wait for a
    // worker that is itself waiting.
    held.release();
    QMetaObject::invokeMethod(
        worker, [] {}, Qt::BlockingQueuedConnection);
    // The blocking call proves that the worker is through its queue, but the changes it announced
    // still wait in this thread's event queue. They are delivered here, before the count is read.
    QCoreApplication::processEvents();
    // The last reread and the batch after it.
    QCOMPARE(changes, 2);
}

// Positions are flushed on the controller's own whole seconds and not a second after they arrive.
// The event comes at 300 ms, nine ticks in total reach 900 ms without a flush, and the tenth
// flushes at 1000 ms.
void tst_ReuseController::kalPositionsWaitForTheWholeSecond()
{
    oms::TransationControllor controller(QStringLiteral("tstOmsPositions"));
    controller.stopTimer();
    QSignalSpy positions(&controller, &oms::TransationControllor::updatePosition);
    ticks(controller, 3);
    QCOMPARE(controller.elapsed(), 300);
    controller.handleEvent(LEGACY_EVT_OMS_POSITION_UPDATED, { { LEGACY_KEY_SECURITY, "600000.101" } });
    ticks(controller, 6);
    QCOMPARE(positions.count(), 0);
    controller.tick();
    QCOMPARE(controller.elapsed(), 1000);
    QCOMPARE(positions.count(), 1);
    QCOMPARE(batchOf(positions, 0, "positions").size(), 1);
}

// The 600th tick, at 60,000 ms, rereads all three kinds and sets the clock back to 0. What was
// queued just before is dropped, because the reread covers it.
void tst_ReuseController::kalRereadClearsTheQueues()
{
    oms::TransationControllor controller(QStringLiteral("tstOmsReread"));
    controller.stopTimer();
    QSignalSpy updates(&controller, &oms::TransationControllor::updateDeal);
    QSignalSpy positions(&controller, &oms::TransationControllor::updatePosition);
    QSignalSpy rereadPositions(&controller, &oms::TransationControllor::readPositionFromCache);
    QSignalSpy rereadEntrusts(&controller, &oms::TransationControllor::readEntrustFromCache);
    QSignalSpy rereadDeals(&controller, &oms::TransationControllor::readDealFromCache);
    // Stops at 59,900 ms, one tick before the reread, so that the two events below are still
    // queued when it happens.
    ticks(controller, 599);
    controller.handleEvent(LEGACY_EVT_OMS_DEAL_UPDATED, { { LEGACY_KEY_EXECUTION_ID, "D1" } });
    controller.handleEvent(LEGACY_EVT_OMS_POSITION_UPDATED, { { LEGACY_KEY_SECURITY, "600000.101" } });
    controller.tick();
    QCOMPARE(controller.elapsed(), 0);
    QCOMPARE(rereadPositions.count(), 1);
    QCOMPARE(rereadEntrusts.count(), 1);
    QCOMPARE(rereadDeals.count(), 1);
    // Ten ticks reach the next whole second, so a deal or a position that had survived the reread
    // would have been flushed by now.
    ticks(controller, 10);
    QCOMPARE(updates.count(), 0);
    QCOMPARE(positions.count(), 0);
    // The next position flush comes a whole second after the reread.
    controller.handleEvent(LEGACY_EVT_OMS_POSITION_UPDATED, { { LEGACY_KEY_SECURITY, "600000.101" } });
    ticks(controller, 9);
    QCOMPARE(positions.count(), 0);
    controller.tick();
    QCOMPARE(positions.count(), 1);
}

// One order and one position reach both controllers from the same bus events. The Kal side
// collects the order until a tick, the plain side hands it on by itself, and both must end with
// the same payload.
void tst_ReuseController::translatingStepUsesTheLibrarysKeys()
{
    oms::TransationControllor kal(QStringLiteral("tstOmsTranslate"));
    kal.stopTimer();
    pre::TransationControllor plain(QStringLiteral("tstPreTranslate"));
    plain.stopTimer();
    QSignalSpy kalEntrusts(&kal, &oms::TransationControllor::updateEntrust);
    QSignalSpy plainEntrusts(&plain, &pre::TransationControllor::updateEntrust);
    QSignalSpy plainPositions(&plain, &pre::TransationControllor::updatePosition);

    // Through the bus's queue: the bus writes its own "10001"-"10003" into what it delivers.
    MsgCenter::GetInstance()->AddEvent(
        QStringLiteral("busTarget"), EVT_OMS_ENTRUST_UPDATED, orderEvent(QStringLiteral("10880001"), "58"));
    // Code and market travel as two fields here; the translated payload joins them into
    // "600000.101".
    QVariantMap position { { KEY_FUND_ACCOUNT, "10880001" }, { KEY_SECURITY, "600000" }, { KEY_MARKET_CODE, "101" } };
    MsgCenter::GetInstance()->AddEvent(QStringLiteral("busTarget"), EVT_OMS_POSITION_UPDATED, position);
    // The position was added after the order. Waiting for it on the plain side turns the event
    // loop, so the bus can deliver.
    QTRY_COMPARE(plainPositions.count(), 1);
    // The comma expression ticks on every try before it looks at the count. Ticks with an empty
    // queue emit nothing, so repeated tries can't add emissions.
    QTRY_VERIFY((kal.tick(), kalEntrusts.count() == 1));

    const QVariantMap payload = batchOf(kalEntrusts, 0, "entrusts").value(0);
    QCOMPARE(payload.value(LEGACY_KEY_FUND_ACCOUNT).toString(), QStringLiteral("10880001"));
    // The event holds no trade account, so this value shows that it is added on the way.
    QCOMPARE(payload.value(LEGACY_KEY_TRADE_ACCOUNT).toString(), QStringLiteral("T10880001"));
    QCOMPARE(payload.value(LEGACY_KEY_ORDER_ID).toString(), QStringLiteral("58"));
    // The bus's own entries must not get through to the host's payload.
    QVERIFY(!payload.contains(QStringLiteral("10002")));
    QCOMPARE(plainEntrusts.count(), 1);
    QCOMPARE(plainEntrusts.at(0).at(0).toMap(), payload);
    QCOMPARE(plainPositions.at(0).at(0).toMap().value(LEGACY_KEY_SECURITY).toString(), QStringLiteral("600000.101"));
}

void tst_ReuseController::plainEntrustUpdated_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<double>("cumQty");
    QTest::addColumn<int>("reason");
    QTest::addColumn<QString>("orderId");
    QTest::addColumn<int>("quantity");
    QTest::addColumn<bool>("adequate");
    // A filled order (status 2) reports its full order quantity of 1000, although 300 is given as
    // executed.
    QTest::newRow("filled reports the order quantity") << 2 << 300.0 << 0 << "41" << 1000 << true;
    // The executed quantity is cut off and not rounded: 12.9 gives 12, where rounding would give
    // 13.
    QTest::newRow("12.9 executed reports 12") << 1 << 12.9 << 0 << "41" << 12 << true;
    QTest::newRow("short of shares") << 8 << 0.0 << 28 << "41" << 0 << false;
    QTest::newRow("short of funds") << 8 << 0.0 << 27 << "41" << 0 << false;
    QTest::newRow("market closed") << 8 << 0.0 << 56 << "41" << 0 << false;
    // Not each reject reason counts as a shortage: 27, 28 and 56 clear the flag, 11 leaves it set.
    QTest::newRow("reason 11 is no shortage") << 8 << 0.0 << 11 << "41" << 0 << true;
    // The store holds order 41 with reason 28, but the event names 999. The result is quantity 0
    // and adequate, so nothing is borrowed from another order.
    QTest::newRow("unknown order") << 2 << 0.0 << 28 << "999" << 0 << true;
}

// The plain controller answers an entrust event at once with the key "account.order", a quantity
// and a flag, for example "10880001.41", 12 and true.
void tst_ReuseController::plainEntrustUpdated()
{
    QFETCH(int, status);
    QFETCH(double, cumQty);
    QFETCH(int, reason);
    QFETCH(QString, orderId);
    QFETCH(int, quantity);
    QFETCH(bool, adequate);
    VexOrder order = plainOrder("10880001", 41, status);
    order.cumQty = cumQty;
    order.rejectReasonCode = reason;
    // The event carries nothing but numbers, so status, quantity and reason have to be in the
    // store before it is published.
    store->change([&] { store->orders = { order }; });

    pre::TransationControllor controller(QStringLiteral("tstPreEntrust"));
    controller.stopTimer();
    QSignalSpy updated(&controller, &pre::TransationControllor::entrustUpdated);
    QVariant event = orderEvent("10880001", orderId);
    IMsgProcInterface::PubEvent("bus", EVT_OMS_ENTRUST_UPDATED, event);
    QCOMPARE(updated.count(), 1);
    QCOMPARE(updated.at(0).at(0).toString(), QStringLiteral("10880001.") + orderId);
    QCOMPARE(updated.at(0).at(1).toInt(), quantity);
    QCOMPARE(updated.at(0).at(2).toBool(), adequate);
    // The store is shared with the other tests, so order 41 is taken out again.
    store->change([&] { store->orders.clear(); });
}

// A record the gateway no longer reports has left the store: a patch by its key would keep its row, so both
// controllers reread that kind instead.
void tst_ReuseController::removalRereadsInsteadOfPatching()
{
    oms::TransationControllor kal(QStringLiteral("tstOmsRemoval"));
    kal.stopTimer();
    pre::TransationControllor plain(QStringLiteral("tstPreRemoval"));
    plain.stopTimer();
    QSignalSpy kalEntrustReads(&kal, &oms::TransationControllor::readEntrustFromCache);
    QSignalSpy kalPositionReads(&kal, &oms::TransationControllor::readPositionFromCache);
    QSignalSpy kalEntrusts(&kal, &oms::TransationControllor::updateEntrust);
    QSignalSpy kalPositions(&kal, &oms::TransationControllor::updatePosition);
    QSignalSpy plainEntrustReads(&plain, &pre::TransationControllor::readEntrustFromCache);
    QSignalSpy plainPositionReads(&plain, &pre::TransationControllor::readPositionFromCache);
    QSignalSpy plainEntrusts(&plain, &pre::TransationControllor::updateEntrust);
    QSignalSpy plainUpdated(&plain, &pre::TransationControllor::entrustUpdated);

    // The same two payloads as for an update, with KEY_REMOVED added; that flag alone makes the
    // controllers reread.
    QVariantMap order = orderEvent("10880001", "61");
    order.insert(KEY_REMOVED, true);
    QVariant orderRemoval = order;
    QVariant positionRemoval = QVariantMap { { KEY_FUND_ACCOUNT, "10880001" }, { KEY_SECURITY, "600036" },
        { KEY_MARKET_CODE, "101" }, { KEY_REMOVED, true } };
    IMsgProcInterface::PubEvent("bus", EVT_OMS_ENTRUST_UPDATED, orderRemoval);
    IMsgProcInterface::PubEvent("bus", EVT_OMS_POSITION_UPDATED, positionRemoval);
    // Ten ticks reach the whole second at which positions are looked at, and stay far below the
    // 600 that bring the regular reread, so the single reread of each kind comes from the removal.
    ticks(kal, 10);
    QCOMPARE(kalEntrustReads.count(), 1);
    QCOMPARE(kalPositionReads.count(), 1);
    QCOMPARE(kalEntrusts.count(), 0);
    QCOMPARE(kalPositions.count(), 0);
    QCOMPARE(plainEntrustReads.count(), 1);
    QCOMPARE(plainPositionReads.count(), 1);
    QCOMPARE(plainEntrusts.count(), 0);
    // The host is told nothing about the quantity of an order that has gone.
    QCOMPARE(plainUpdated.count(), 0);
}

// Views wait for the worker's announcement, so an update without records must still be announced,
// and exactly once.
void tst_ReuseController::workerEmitsOnceForAnEmptyBatch()
{
    oms::TransationControllor controller(QStringLiteral("tstOmsEmpty"));
    controller.stopTimer();
    oms::TransationUpdateRunnable *worker = controller.dealThreadRunnable();
    int changes = 0;
    QObject context;
    connect(worker, &oms::TransationUpdateRunnable::sourceDataChanged, &context, [&] { ++changes; });
    // The first full read was queued to the worker when the controller was made and may have announced itself
    // before the connection above: once a call queued behind it has run, what it announced has been delivered.
    QMetaObject::invokeMethod(
        worker, [] {}, Qt::BlockingQueuedConnection);
    QCoreApplication::processEvents();
    // The first read is counted or not, depending on whether it ran before the connection was
    // made. Later checks therefore compare with this number and not with a fixed one.
    const int afterFirstRead = changes;
    QVERIFY(afterFirstRead <= 1);
    // The map is empty, so there is not even a "deals" list for the worker to find.
    emit controller.updateDeal(QVariantMap());
    QTRY_COMPARE(changes, afterFirstRead + 1);
    // The check above passes at the first announcement; the short wait leaves time for a second
    // one to show up.
    QTest::qWait(20);
    QCOMPARE(changes, afterFirstRead + 1);
}

// Queued signals and the QTRY checks need an event loop, which the QCoreApplication made here
// provides; no GUI is needed.
QTEST_GUILESS_MAIN(tst_ReuseController)
#include "tst_reusecontroller.moc"
