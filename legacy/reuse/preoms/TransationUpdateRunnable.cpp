/*
 * Does the controller's queued work on a worker thread. Each slot first asks the gate whether its
 * work is still due, then has the shared cache either reread one kind of record from the store or
 * apply one payload, and passes along a callback that emits sourceDataChanged.
 */
#include "preoms/TransationUpdateRunnable.h"

#include "UpdateWork.h"
#include "preoms/TransationSourceData.h"

namespace TransationMoudle_PRE_OMS {

TransationUpdateRunnable::TransationUpdateRunnable(QObject *parent)
    : QObject(parent)
{
}

TransationUpdateRunnable::~TransationUpdateRunnable() = default;

void TransationUpdateRunnable::slotReadPositionFromCache()
{
    // The controller announces each reread through rereadQueued() before it emits the signal; the
    // gate can turn the reread down here, as it does once stopped.
    if (!workGate.rereadDue())
        return;
    legacy::readFromCache(
        TransationSourceData::GetInstance(), legacy::RecordKind::Position, [this] { emit sourceDataChanged(); });
}

void TransationUpdateRunnable::slotReadEntrustFromCache()
{
    if (!workGate.rereadDue())
        return;
    legacy::readFromCache(
        TransationSourceData::GetInstance(), legacy::RecordKind::Entrust, [this] { emit sourceDataChanged(); });
}

void TransationUpdateRunnable::slotReadDealFromCache()
{
    if (!workGate.rereadDue())
        return;
    legacy::readFromCache(
        TransationSourceData::GetInstance(), legacy::RecordKind::Deal, [this] { emit sourceDataChanged(); });
}

void TransationUpdateRunnable::slotUpdatePosition(QVariantMap data)
{
    // Updates ask batchDue() and not rereadDue(), since the controller announces only rereads to
    // the gate.
    if (!workGate.batchDue())
        return;
    // The payload goes in as a list of one.
    legacy::applyPayloads(TransationSourceData::GetInstance(), legacy::RecordKind::Position, { data },
        [this] { emit sourceDataChanged(); });
}

void TransationUpdateRunnable::slotUpdateEntrust(QVariantMap data)
{
    if (!workGate.batchDue())
        return;
    legacy::applyPayloads(TransationSourceData::GetInstance(), legacy::RecordKind::Entrust, { data },
        [this] { emit sourceDataChanged(); });
}

void TransationUpdateRunnable::slotUpdateDeal(QVariantMap data)
{
    if (!workGate.batchDue())
        return;
    legacy::applyPayloads(
        TransationSourceData::GetInstance(), legacy::RecordKind::Deal, { data }, [this] { emit sourceDataChanged(); });
}

} // namespace TransationMoudle_PRE_OMS
