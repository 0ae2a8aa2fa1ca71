/*
 * Turns bus events and messages into work for three update workers, each on its own thread:
 * positions, entrusts and deals. Record payloads are queued first, and a 100 ms timer hands them
 * over as a batch or, when too many have gathered, replaces them with a full reread. Every 60
 * seconds all three kinds are reread in any case. Each reread emitted here is first counted in the
 * worker's gate, which lets the worker skip work that a later reread covers. Each queue has its
 * own mutex.
 */
#include "oms/TransationControllor.h"

#include "LegacyIdentifiers.h"
#include "LegacyPayload.h"
#include "oms/TransationUpdateRunnable.h"

#include <MessageIdentifiers.h>

#include <QLoggingCategory>
#include <QTimerEvent>

Q_DECLARE_LOGGING_CATEGORY(lcReuseController)

namespace TransationMoudle_OMS {

namespace {

constexpr int kTickMs = 100;
constexpr int kPositionFlushMs = 1000;
constexpr int kRereadMs = 60000;
constexpr int kMaxBatch = 200;

void append(QMutex &mutex, QList<QVariantMap> &queue, const QVariantMap &payload)
{
    QMutexLocker lock(&mutex);
    queue.append(payload);
}

// quit() lets the slot in progress finish and then ends the event loop; wait() blocks until the
// thread is done, because a QThread must not be destroyed while it runs.
void stopThread(QThread &thread)
{
    thread.quit();
    thread.wait();
}

} // namespace

TransationControllor::TransationControllor(const QString &moduleId, QObject *parent)
    : ModuleController(moduleId, parent)
{
    const QString id = GetPluginID();
    Reg(id, this);
    SubEvent(id, EVT_OMS_POSITION_UPDATED, 1);
    SubEvent(id, EVT_OMS_ENTRUST_UPDATED, 1);
    SubMsg(id, MSG_OMS_ENTRUST_REPLY, 1);
    SubEvent(id, EVT_OMS_DEAL_UPDATED, 1);
    SubMsg(id, MSG_OMS_CANCEL_REPLY, 1);

    // Created without a parent, since Qt refuses to move an object that has one to another thread.
    positionRunnable = new TransationUpdateRunnable(nullptr);
    positionRunnable->moveToThread(&positionThread);
    // Queued, so the slot runs on the worker's thread and emitting returns at once. The
    // connections must stand before the first rereads are emitted below, or those would be lost.
    connect(this, &TransationControllor::readPositionFromCache, positionRunnable,
        &TransationUpdateRunnable::slotReadPositionFromCache, Qt::QueuedConnection);
    connect(this, &TransationControllor::updatePosition, positionRunnable,
        &TransationUpdateRunnable::slotUpdatePosition, Qt::QueuedConnection);
    // The worker is deleted as its thread finishes, which is why the destructor has no delete for
    // it.
    connect(&positionThread, &QThread::finished, positionRunnable, &QObject::deleteLater);
    positionThread.start(QThread::InheritPriority);

    entrustRunnable = new TransationUpdateRunnable(nullptr);
    entrustRunnable->moveToThread(&entrustThread);
    connect(this, &TransationControllor::readEntrustFromCache, entrustRunnable,
        &TransationUpdateRunnable::slotReadEntrustFromCache, Qt::QueuedConnection);
    connect(this, &TransationControllor::updateEntrust, entrustRunnable, &TransationUpdateRunnable::slotUpdateEntrust,
        Qt::QueuedConnection);
    connect(&entrustThread, &QThread::finished, entrustRunnable, &QObject::deleteLater);
    entrustThread.start(QThread::InheritPriority);

    dealRunnable = new TransationUpdateRunnable(nullptr);
    dealRunnable->moveToThread(&dealThread);
    connect(this, &TransationControllor::readDealFromCache, dealRunnable,
        &TransationUpdateRunnable::slotReadDealFromCache, Qt::QueuedConnection);
    connect(this, &TransationControllor::updateDeal, dealRunnable, &TransationUpdateRunnable::slotUpdateDeal,
        Qt::QueuedConnection);
    connect(&dealThread, &QThread::finished, dealRunnable, &QObject::deleteLater);
    dealThread.start(QThread::InheritPriority);

    // Counted before the signal goes out: the worker may take the reread at once. Counted
    // afterwards, the worker would find 0 to take off, and the 1 added later would stay and make
    // batchDue() turn batches away.
    positionRunnable->gate().rereadQueued();
    emit readPositionFromCache();
    entrustRunnable->gate().rereadQueued();
    emit readEntrustFromCache();
    dealRunnable->gate().rereadQueued();
    emit readDealFromCache();
    elapsedMs = 0;
    timerId = startTimer(kTickMs, Qt::CoarseTimer);
}

TransationControllor::~TransationControllor()
{
    // Once UnReg returns the bus delivers nothing more here.
    UnReg(GetPluginID(), this);
    stopTimer();
    // What the workers still hold queued is skipped: each thread ends after the work at hand.
    for (TransationUpdateRunnable *worker : { positionRunnable, entrustRunnable, dealRunnable })
        worker->gate().stop();
    // All three gates are closed before the first wait, so the other workers wind down while this
    // one is waited for.
    stopThread(positionThread);
    stopThread(entrustThread);
    stopThread(dealThread);
}

TransationUpdateRunnable *TransationControllor::positionThreadRunnable() const
{
    return positionRunnable;
}

TransationUpdateRunnable *TransationControllor::entrustThreadRunnable() const
{
    return entrustRunnable;
}

TransationUpdateRunnable *TransationControllor::dealThreadRunnable() const
{
    return dealRunnable;
}

void TransationControllor::ProcEvent(const QString &, const QVariant &type, QVariant &data)
{
    const QVariantMap bus = data.toMap();
    // Translates the bus type and fields to the library's own; an event that has no translation is
    // dropped.
    const legacy::Delivery delivery = legacy::translateOmsEvent(type.toString(), bus);
    if (!delivery.isValid())
        return;
    // A record the gateway no longer reports has left the store; a patch by its key would find nothing, a reread
    // drops its row.
    if (bus.value(KEY_REMOVED).toBool()) {
        // The removal flag is read from the bus data, not from the translated payload. The reread
        // is emitted at once instead of on the next tick, and payloads already queued stay in
        // their queue.
        if (delivery.type == LEGACY_EVT_OMS_POSITION_UPDATED) {
            positionRunnable->gate().rereadQueued();
            emit readPositionFromCache();
        } else if (delivery.type == LEGACY_EVT_OMS_ENTRUST_UPDATED) {
            entrustRunnable->gate().rereadQueued();
            emit readEntrustFromCache();
        }
        return;
    }
    handleEvent(delivery.type, delivery.payload);
}

void TransationControllor::ProcMsg(const QString &, const QVariant &type, QVariant &data)
{
    const legacy::Delivery delivery = legacy::translateOmsMessage(type.toString(), data.toMap());
    if (delivery.isValid())
        handleMessage(delivery.type, delivery.payload);
}

void TransationControllor::ProcQuote(const QString &, const QVariant &, QVariant &) { }

void TransationControllor::handleEvent(const QString &type, const QVariantMap &payload)
{
    if (type == LEGACY_EVT_OMS_POSITION_UPDATED)
        append(positionMutex, positionQueue, payload);
    else if (type == LEGACY_EVT_OMS_ENTRUST_UPDATED)
        append(entrustMutex, entrustQueue, payload);
    else if (type == LEGACY_EVT_OMS_DEAL_UPDATED)
        append(dealMutex, dealQueue, payload);
}

void TransationControllor::handleMessage(const QString &type, const QVariantMap &payload)
{
    // A cancel reply is passed on directly, as a result and not as a record change. An entrust
    // reply joins the same queue as entrust events; a missing result code reads as 0 and so counts
    // as accepted.
    if (type == LEGACY_MSG_OMS_CANCEL_REPLY) {
        emit repealEntrustResult(payload);
    } else if (type == LEGACY_MSG_OMS_ENTRUST_REPLY) {
        // A refused order has nothing to show.
        if (payload.value(LEGACY_KEY_RESULT_CODE).toInt() < 0)
            return;
        append(entrustMutex, entrustQueue, payload);
    }
}

void TransationControllor::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == timerId)
        tick();
    else
        ModuleController::timerEvent(event);
}

void TransationControllor::stopTimer()
{
    // Zero stands for no running timer, so a second call does nothing.
    if (timerId != 0) {
        killTimer(timerId);
        timerId = 0;
    }
}

void TransationControllor::tick()
{
    // Counts ticks, not measured time: 600 ticks make up the 60000 ms, and late ticks stretch the
    // interval.
    elapsedMs += kTickMs;
    if (elapsedMs >= kRereadMs) {
        // The reread covers whatever is still queued.
        const std::pair<QMutex *, QList<QVariantMap> *> queues[]
            = { { &positionMutex, &positionQueue }, { &entrustMutex, &entrustQueue }, { &dealMutex, &dealQueue } };
        // Each lock is held just for its own clear. The clearing comes before the rereads are
        // emitted, so a payload that arrives in between stays queued for a later tick.
        for (const auto &queue : queues) {
            QMutexLocker lock(queue.first);
            queue.second->clear();
        }
        positionRunnable->gate().rereadQueued();
        emit readPositionFromCache();
        entrustRunnable->gate().rereadQueued();
        emit readEntrustFromCache();
        dealRunnable->gate().rereadQueued();
        emit readDealFromCache();
        elapsedMs = 0;
        return;
    }

    // Takes the queue (at most 200 payloads travel as a batch; more are replaced by a full reread).
    const auto flush = [](QMutex &mutex, QList<QVariantMap> &queue, const char *key, auto emitBatch, auto emitReread,
                           bool logCount) {
        // Held while the signal is emitted as well. The workers' connections are queued, so that
        // is brief; a directly connected slot that appended to the same queue would block on this
        // mutex.
        QMutexLocker lock(&mutex);
        if (queue.isEmpty())
            return;
        if (queue.size() <= kMaxBatch) {
            if (logCount)
                qCDebug(lcReuseController).nospace()
                    << "TransationControllor::timerEvent: emit " << queue.size() << "signals";
            QVariantMap batch;
            // The batch takes its copy of the list before the queue is cleared. The key must be
            // the one the worker's slot looks up.
            batch.insert(QLatin1String(key), QVariant::fromValue(queue));
            queue.clear();
            emitBatch(batch);
        } else {
            queue.clear();
            emitReread();
        }
    };
    // Positions go out on every tenth tick, at 1000, 2000 and so on, while entrusts and deals go
    // out on each tick. The flush interval must be a multiple of the tick: with 250, the remainder
    // would be 0 only at 500, 1000 and so on.
    if (elapsedMs % kPositionFlushMs == 0) {
        flush(
            positionMutex, positionQueue, "positions", [this](const QVariantMap &b) { emit updatePosition(b); },
            [this] {
                positionRunnable->gate().rereadQueued();
                emit readPositionFromCache();
            },
            true);
    }
    flush(
        entrustMutex, entrustQueue, "entrusts", [this](const QVariantMap &b) { emit updateEntrust(b); },
        [this] {
            // The gate is counted inside the callback, so it goes up just when the queue was too
            // long and a reread really is emitted.
            entrustRunnable->gate().rereadQueued();
            emit readEntrustFromCache();
        },
        false);
    flush(
        dealMutex, dealQueue, "deals", [this](const QVariantMap &b) { emit updateDeal(b); },
        [this] {
            dealRunnable->gate().rereadQueued();
            emit readDealFromCache();
        },
        false);
}

} // namespace TransationMoudle_OMS
