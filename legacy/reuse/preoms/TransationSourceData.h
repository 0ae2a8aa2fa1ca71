#pragma once

#include "SourceData.h"
#include "VexReuseGlobal.h"
#include "preoms/DetailFilters.h"

class SecurityTools;

namespace TransationMoudle_PRE_OMS {

class TransationControllor;

// What the shared cache needs to know of this namespace's older plain-family records (VexOrder, VexDeal, VexPosition).
struct Family
{
    using Order = VexOrder;
    using Deal = VexDeal;
    using Position = VexPosition;
    using AbstractEntrustFilter = TransationMoudle_PRE_OMS::AbstractEntrustFilter;
    using AbstractDealFilter = TransationMoudle_PRE_OMS::AbstractDealFilter;
    using AbstractPositionFilter = TransationMoudle_PRE_OMS::AbstractPositionFilter;
    using EntrustDetailFilter = TransationMoudle_PRE_OMS::EntrustDetailFilter;
    using DealDetailFilter = TransationMoudle_PRE_OMS::DealDetailFilter;
    using PositionDetailFilter = TransationMoudle_PRE_OMS::PositionDetailFilter;

    static void readOrders(
        LegacyBusinessData *store, const QString &tradeAccount, const QString &fundAccount, QList<Order> &out)
    {
        store->GetOrderByAccount(tradeAccount, fundAccount, out);
    }
    template <class Visit>
    static void visitOrders(
        LegacyBusinessData *store, const QString &tradeAccount, const QString &fundAccount, const Visit &visit)
    {
        store->VisitOrdersByAccount(tradeAccount, fundAccount, visit);
    }
    static void readDeals(
        LegacyBusinessData *store, const QString &tradeAccount, const QString &fundAccount, QList<Deal> &out)
    {
        store->GetDealsByTradeAccount(tradeAccount, fundAccount, out);
    }
    static void readPositions(
        LegacyBusinessData *store, const QString &tradeAccount, const QString &fundAccount, QList<Position> &out)
    {
        store->GetPositionByAccount(tradeAccount, fundAccount, out);
    }
    static int readOrder(LegacyBusinessData *store, const QString &tradeAccount, const QString &fundAccount,
        const QString &id, Order &out)
    {
        return store->GetOrderByOrderID(tradeAccount, fundAccount, id, out);
    }
    static int readDeal(LegacyBusinessData *store, const QString &tradeAccount, const QString &fundAccount,
        const QString &id, Deal &out)
    {
        return store->GetDealsByExcuteID(tradeAccount, fundAccount, id, out);
    }
    static int readPosition(LegacyBusinessData *store, const QString &tradeAccount, const QString &fundAccount,
        const QString &id, Position &out)
    {
        return store->GetPositionBySymbol(tradeAccount, fundAccount, id, out);
    }
    static QString dealNo(const Deal &deal) { return legacy::text(deal.dealNo); }
    static bool dealIsNewer(const Deal &a, const Deal &b)
    {
        const uint64_t left = a.dealTime;
        const uint64_t right = b.dealTime;
        return left > right;
    }
    static bool isCancellable(int status) { return EntrustDetailFilter::isCancellable(status); }
    static bool isFilled(int status) { return status == 2; }
};

// The namespace's cache of orders, executions and positions (see SourceData.h), one per process. The first
// GetInstance creates it with the namespace's bus endpoint (module id "TransationMoudle_PRE_OMS") and its security
// look-up. When the application is about to quit, the look-up's loader is stopped and joined (bounded), the
// workers are stopped and the endpoint leaves the bus; the cached data stays readable until the process ends.
class VEXREUSE_EXPORT TransationSourceData : public legacy::SourceData<Family>
{
public:
    static TransationSourceData *GetInstance();
    // The cache if GetInstance has made it, without making it.
    static TransationSourceData *existing();

    // Null once the namespace has been torn down.
    TransationControllor *controllor() const;
    SecurityTools *securityTools() const;

    // What aboutToQuit does; for a host without an application object, or one that ends the views earlier.
    // Idempotent; nothing is created again afterwards.
    static void shutdown();

private:
    TransationSourceData() = default;
    ~TransationSourceData() override = default;
    friend struct SourceDataOwner;
};

} // namespace TransationMoudle_PRE_OMS
