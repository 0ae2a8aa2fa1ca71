#include "oms/TransationUpdateRunnable.h"

#include "UpdateWork.h"
#include "oms/TransationSourceData.h"

namespace TransationMoudle_OMS {

TransationUpdateRunnable::TransationUpdateRunnable(QObject *parent)
    : QObject(parent)
{
}

TransationUpdateRunnable::~TransationUpdateRunnable() = default;

void TransationUpdateRunnable::slotReadPositionFromCache()
{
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
    if (!workGate.batchDue())
        return;
    legacy::applyPayloads(TransationSourceData::GetInstance(), legacy::RecordKind::Position,
        data.value(QStringLiteral("positions")).value<QList<QVariantMap>>(), [this] { emit sourceDataChanged(); });
}

void TransationUpdateRunnable::slotUpdateEntrust(QVariantMap data)
{
    if (!workGate.batchDue())
        return;
    qCDebug(lcReuseWorker) << "TransationUpdateRunnable::slotUpdateEntrust start";
    legacy::applyPayloads(TransationSourceData::GetInstance(), legacy::RecordKind::Entrust,
        data.value(QStringLiteral("entrusts")).value<QList<QVariantMap>>(), [this] { emit sourceDataChanged(); });
}

void TransationUpdateRunnable::slotUpdateDeal(QVariantMap data)
{
    if (!workGate.batchDue())
        return;
    legacy::applyPayloads(TransationSourceData::GetInstance(), legacy::RecordKind::Deal,
        data.value(QStringLiteral("deals")).value<QList<QVariantMap>>(), [this] { emit sourceDataChanged(); });
}

} // namespace TransationMoudle_OMS
