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
    legacy::applyPayloads(TransationSourceData::GetInstance(), legacy::RecordKind::Position, { data },
        [this] { emit sourceDataChanged(); });
}

void TransationUpdateRunnable::slotUpdateEntrust(QVariantMap data)
{
    legacy::applyPayloads(TransationSourceData::GetInstance(), legacy::RecordKind::Entrust, { data },
        [this] { emit sourceDataChanged(); });
}

void TransationUpdateRunnable::slotUpdateDeal(QVariantMap data)
{
    legacy::applyPayloads(TransationSourceData::GetInstance(), legacy::RecordKind::Deal, { data },
        [this] { emit sourceDataChanged(); });
}

} // namespace TransationMoudle_PRE_OMS
