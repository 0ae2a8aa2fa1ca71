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
    legacy::readFromCache(TransationSourceData::GetInstance(), legacy::RecordKind::Position,
        [this] { emit sourceDataChanged(); });
}

void TransationUpdateRunnable::slotReadEntrustFromCache()
{
    legacy::readFromCache(TransationSourceData::GetInstance(), legacy::RecordKind::Entrust,
        [this] { emit sourceDataChanged(); });
}

void TransationUpdateRunnable::slotReadDealFromCache()
{
    legacy::readFromCache(TransationSourceData::GetInstance(), legacy::RecordKind::Deal,
        [this] { emit sourceDataChanged(); });
}

void TransationUpdateRunnable::slotUpdatePosition(QVariantMap data)
{
    legacy::applyPayloads(TransationSourceData::GetInstance(), legacy::RecordKind::Position,
        data.value(QStringLiteral("positions")).value<QList<QVariantMap>>(), [this] { emit sourceDataChanged(); });
}

void TransationUpdateRunnable::slotUpdateEntrust(QVariantMap data)
{
    qCDebug(lcReuseWorker) << "TransationUpdateRunnable::slotUpdateEntrust start";
    legacy::applyPayloads(TransationSourceData::GetInstance(), legacy::RecordKind::Entrust,
        data.value(QStringLiteral("entrusts")).value<QList<QVariantMap>>(), [this] { emit sourceDataChanged(); });
}

void TransationUpdateRunnable::slotUpdateDeal(QVariantMap data)
{
    legacy::applyPayloads(TransationSourceData::GetInstance(), legacy::RecordKind::Deal,
        data.value(QStringLiteral("deals")).value<QList<QVariantMap>>(), [this] { emit sourceDataChanged(); });
}

} // namespace TransationMoudle_OMS
