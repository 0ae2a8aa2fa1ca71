/*
 * Carries bus traffic to three workers, with one thread each for positions, orders and deals.
 * ProcEvent and ProcMsg translate what arrives and pass it to handleEvent and handleMessage, which
 * emit signals; updates and rereads reach the workers over queued connections, so that work runs
 * on their own threads. A reread is announced to the worker's gate before its signal is emitted,
 * whether at the start, on the timer or for a removed record. Teardown leaves the bus, stops the
 * timer and all gates, and then joins the threads.
 */
#include "preoms/TransationControllor.h"

#include "LegacyBusinessData.h"
#include "LegacyIdentifiers.h"
#include "LegacyPayload.h"
#include "SourceData.h"
#include "preoms/TransationUpdateRunnable.h"

#include <MessageIdentifiers.h>

#include <QTimerEvent>

namespace TransationMoudle_PRE_OMS {

namespace {

constexpr int kRereadMs = 60000;

// quit() lets the event loop end after the slot in progress, and wait() blocks without a time
// limit until the thread has finished.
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
    for (const QString &type : legacy::plainEventTypes())
        SubEvent(id, type, 1);
    for (const QString &type : legacy::plainMessageTypes())
        SubMsg(id, type, 1);

    // Created without a parent, because Qt does not move an object that has one to another thread.
    positionRunnable = new TransationUpdateRunnable(nullptr);
    positionRunnable->moveToThread(&positionThread);
    connect(this, &TransationControllor::readPositionFromCache, positionRunnable,
        &TransationUpdateRunnable::slotReadPositionFromCache, Qt::QueuedConnection);
    connect(this, &TransationControllor::updatePosition, positionRunnable,
        &TransationUpdateRunnable::slotUpdatePosition, Qt::QueuedConnection);
    // Frees the worker as its thread ends; the destructor does not delete it itself.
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

    timerId = startTimer(kRereadMs, Qt::CoarseTimer);
    // The gate hears of the reread before the signal is queued, as the slot may run at once and
    // asks rereadDue() first.
    positionRunnable->gate().rereadQueued();
    emit readPositionFromCache();
    entrustRunnable->gate().rereadQueued();
    emit readEntrustFromCache();
    dealRunnable->gate().rereadQueued();
    emit readDealFromCache();
}

TransationControllor::~TransationControllor()
{
    // Once UnReg returns the bus delivers nothing more here.
    UnReg(GetPluginID(), this);
    stopTimer();
    // What the workers still hold queued is skipped: each thread ends after the work at hand.
    for (TransationUpdateRunnable *worker : { positionRunnable, entrustRunnable, dealRunnable })
        worker->gate().stop();
    // Every gate is stopped by now, so the other two workers wind down while the first is joined.
    stopThread(positionThread);
    stopThread(entrustThread);
    stopThread(dealThread);
}

// The pointer is good only while the controller lives: the worker is deleted once its thread
// finishes.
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
    const legacy::Delivery delivery = legacy::translatePlainEvent(type.toString(), bus);
    if (!delivery.isValid())
        return;
    // A record the gateway no longer reports has left the store; a patch by its key would find nothing, a reread
    // drops its row.
    if (bus.value(KEY_REMOVED).toBool()) {
        // A removed deal matches neither branch, so nothing is queued for it here; the timed
        // reread covers deals.
        if (delivery.type == LEGACY_EVT_POSITION_UPDATED) {
            positionRunnable->gate().rereadQueued();
            emit readPositionFromCache();
        } else if (delivery.type == LEGACY_EVT_ENTRUST_UPDATED) {
            entrustRunnable->gate().rereadQueued();
            emit readEntrustFromCache();
        }
        return;
    }
    handleEvent(delivery.type, delivery.payload);
}

void TransationControllor::ProcMsg(const QString &, const QVariant &type, QVariant &data)
{
    const legacy::Delivery delivery = legacy::translatePlainMessage(type.toString(), data.toMap());
    if (delivery.isValid())
        handleMessage(delivery.type, delivery.payload);
}

// Quotes are dropped: the position model asks for the last price when it formats a cell.
void TransationControllor::ProcQuote(const QString &, const QVariant &, QVariant &) { }

void TransationControllor::handleEvent(const QString &type, const QVariantMap &payload)
{
    if (type == LEGACY_EVT_POSITION_UPDATED) {
        emit updatePosition(payload);
    } else if (type == LEGACY_EVT_DEAL_UPDATED) {
        emit updateDeal(payload);
    } else if (type == LEGACY_EVT_ENTRUST_UPDATED) {
        emit updateEntrust(payload);
        const QString tradeAccount = payload.value(LEGACY_KEY_TRADE_ACCOUNT).toString();
        const QString fundAccount = payload.value(LEGACY_KEY_FUND_ACCOUNT).toString();
        const QString orderId = payload.value(LEGACY_KEY_ORDER_ID).toString();
        // Starts at zero, so if the look-up fills nothing in, the host is told quantity 0 and
        // adequate true.
        VexOrder order {};
        LegacyBusinessData::GetInstance()->GetOrderByOrderID(tradeAccount, fundAccount, orderId, order);
        const int status = order.ordStatus;
        // Status 2 is filled, and the ordered quantity then counts as done whatever cumQty says:
        // 500 ordered with cumQty 300 reports 500, while another status reports 300.
        const double done = status == 2 ? double(order.entrustQuantity) : double(order.cumQty);
        const int reason = order.rejectReasonCode;
        // 27 funds, 28 shares, 56 market closed.
        const bool adequate = reason != 27 && reason != 28 && reason != 56;
        emit entrustUpdated(fundAccount + QLatin1Char('.') + orderId, legacy::truncatedQuantity(done), adequate);
    }
}

void TransationControllor::handleMessage(const QString &type, const QVariantMap &payload)
{
    if (type == LEGACY_MSG_CANCEL_REPLY)
        emit repealEntrustResult(payload);
}

void TransationControllor::timerEvent(QTimerEvent *event)
{
    // Timers started by the base class arrive in this handler too and are passed on.
    if (event->timerId() != timerId) {
        ModuleController::timerEvent(event);
        return;
    }
    positionRunnable->gate().rereadQueued();
    emit readPositionFromCache();
    entrustRunnable->gate().rereadQueued();
    emit readEntrustFromCache();
    dealRunnable->gate().rereadQueued();
    emit readDealFromCache();
}

void TransationControllor::stopTimer()
{
    // Zero means no timer is running, so a second call, such as the destructor's after the host's
    // own, does nothing.
    if (timerId != 0) {
        killTimer(timerId);
        timerId = 0;
    }
}

} // namespace TransationMoudle_PRE_OMS
