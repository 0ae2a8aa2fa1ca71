#pragma once

#include "SourceData.h"
#include "VexReuseGlobal.h"
#include "oms/DetailFilters.h"

class SecurityTools;

namespace TransationMoudle_OMS {

class TransationControllor;

// What the shared cache needs to know of this namespace's Kal-family records (VexKalOrder, VexKalDeal, VexKalShare).
struct Family
{
    using Order = VexKalOrder;
    using Deal = VexKalDeal;
    using Position = VexKalShare;
    using AbstractEntrustFilter = TransationMoudle_OMS::AbstractEntrustFilter;
    using AbstractDealFilter = TransationMoudle_OMS::AbstractDealFilter;
    using AbstractPositionFilter = TransationMoudle_OMS::AbstractPositionFilter;
    using EntrustDetailFilter = TransationMoudle_OMS::EntrustDetailFilter;
    using DealDetailFilter = TransationMoudle_OMS::DealDetailFilter;
    using PositionDetailFilter = TransationMoudle_OMS::PositionDetailFilter;

    static void readOrders(
        LegacyBusinessData *store, const QString &tradeAccount, const QString &fundAccount, QList<Order> &out)
    {
        store->GetKalOrdersByAccount(tradeAccount, fundAccount, out);
    }
    template <class Visit>
    static void visitOrders(
        LegacyBusinessData *store, const QString &tradeAccount, const QString &fundAccount, const Visit &visit)
    {
        store->VisitKalOrdersByAccount(tradeAccount, fundAccount, visit);
    }
    static void readDeals(
        LegacyBusinessData *store, const QString &tradeAccount, const QString &fundAccount, QList<Deal> &out)
    {
        store->GetKalDealsByAccount(tradeAccount, fundAccount, out);
    }
    static void readPositions(
        LegacyBusinessData *store, const QString &tradeAccount, const QString &fundAccount, QList<Position> &out)
    {
        Q_UNUSED(tradeAccount);
        store->GetKalShareByAccount(fundAccount, out);
    }
    static int readOrder(LegacyBusinessData *store, const QString &tradeAccount, const QString &fundAccount,
        const QString &id, Order &out)
    {
        return store->GetKalOrderByOrderID(tradeAccount, fundAccount, id, out);
    }
    static int readDeal(LegacyBusinessData *store, const QString &tradeAccount, const QString &fundAccount,
        const QString &id, Deal &out)
    {
        return store->GetKalDealsByExcuteID(tradeAccount, fundAccount, id, out);
    }
    static int readPosition(LegacyBusinessData *store, const QString &tradeAccount, const QString &fundAccount,
        const QString &id, Position &out)
    {
        Q_UNUSED(tradeAccount);
        return store->GetKalShareBySymbol(fundAccount, id, out);
    }
    static QString dealNo(const Deal &deal) { return legacy::latin1Text(deal.dealNo); }
    static bool dealIsNewer(const Deal &a, const Deal &b)
    {
        // The execution times are digit texts of one width: compared as texts.
        return legacy::latin1Text(a.dealTime) > legacy::latin1Text(b.dealTime);
    }
    static bool isCancellable(int status) { return EntrustDetailFilter::isCancellable(status); }
    static bool isFilled(int status) { return status == VexKal::FILLED; }
};

// The namespace's cache of orders, executions and positions (see SourceData.h), one per process. The first
// GetInstance creates it with the namespace's bus endpoint (module id "TransationMoudle_OMS") and its security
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

} // namespace TransationMoudle_OMS
