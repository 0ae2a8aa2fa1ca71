#include "preoms/DetailFilters.h"

namespace TransationMoudle_PRE_OMS {

AbstractDealFilter::AbstractDealFilter(QObject *parent)
    : QObject(parent)
{
}

AbstractDealFilter::~AbstractDealFilter() = default;

AbstractEntrustFilter::AbstractEntrustFilter(QObject *parent)
    : QObject(parent)
{
}

AbstractEntrustFilter::~AbstractEntrustFilter() = default;

AbstractPositionFilter::AbstractPositionFilter(QObject *parent)
    : QObject(parent)
{
}

AbstractPositionFilter::~AbstractPositionFilter() = default;

DealDetailFilter::DealDetailFilter(QObject *parent)
    : AbstractDealFilter(parent)
{
}

DealDetailFilter::~DealDetailFilter()
{
    acceptConditions.clear();
}

bool DealDetailFilter::filterAcceptRow(const VexDeal &record) const
{
    return accepts(acceptConditions.get(), record);
}

bool DealDetailFilter::accepts(const legacy::FilterConditions &conditions, const VexDeal &record)
{
    return legacy::acceptsAccountAndCode(conditions, record);
}

EntrustDetailFilter::EntrustDetailFilter(QObject *parent)
    : AbstractEntrustFilter(parent)
{
}

EntrustDetailFilter::~EntrustDetailFilter()
{
    acceptConditions.clear();
}

bool EntrustDetailFilter::filterAcceptRow(const VexOrder &record) const
{
    return accepts(acceptConditions.get(), record);
}

bool EntrustDetailFilter::isCancellable(int status)
{
    return status == 0 || status == 1;
}

bool EntrustDetailFilter::accepts(const legacy::FilterConditions &conditions, const VexOrder &record)
{
    // An order that refers to another one (origEntrustNo) is never listed.
    const uint64_t origEntrustNo = record.origEntrustNo;
    if (origEntrustNo != 0)
        return false;
    if (!legacy::acceptsAccountAndCode(conditions, record))
        return false;
    const int status = record.ordStatus;
    return !conditions.revocable || isCancellable(status);
}

PositionDetailFilter::PositionDetailFilter(QObject *parent)
    : AbstractPositionFilter(parent)
{
}

PositionDetailFilter::~PositionDetailFilter()
{
    acceptConditions.clear();
}

bool PositionDetailFilter::filterAcceptRow(const VexPosition &record) const
{
    return accepts(acceptConditions.get(), record);
}

bool PositionDetailFilter::accepts(const legacy::FilterConditions &conditions, const VexPosition &record)
{
    return legacy::acceptsAccountAndCode(conditions, record);
}

} // namespace TransationMoudle_PRE_OMS
