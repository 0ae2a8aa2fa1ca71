#include "MessageIdentifiers.h"
#include "RecentTexts.h"
#include "VexBizLogic.h"
#include "VexBusinessData.h"

namespace {

// The keys of an order event, with empty values.
QVariantMap orderEventShape(bool withSecurity)
{
    QVariantMap shape;
    for (const QString &key : { KEY_MSG_TYPE, KEY_FUND_ACCOUNT, KEY_ORDER_NO, KEY_ENTRUST_NO, KEY_ORDER_STATUS,
             KEY_STOCK_ACCOUNT, KEY_ASSET_PROP, KEY_ALGO_TASK_NO })
        shape.insert(key, QVariant());
    if (withSecurity) {
        shape.insert(KEY_MARKET_CODE, QVariant());
        shape.insert(KEY_SECURITY_CODE, QVariant());
    }
    return shape;
}

} // namespace

// Executed-amount reconciliation: an order's filled quantity, average price, executed amount, remaining
// quantity and status follow the running totals of the executions the store holds, whichever arrived first.
// Both operations run on the gateway client's dispatcher thread only.

bool VexBizLogic::updateEntrustAmount(TSEntrustEntityField &order)
{
    return updateEntrustAmount(order, RecentTexts::of(order.custId), text(order.entrustNo));
}

bool VexBizLogic::updateEntrustAmount(TSEntrustEntityField &order, const QString &account, const QString &entrustNo)
{
    TSEntrustAmountByDealField totals {};
    if (!VexBusinessData::GetInstance()->getEntrustAmountByDeal(account, entrustNo, totals))
        return false;
    if (totals.totalDealQty <= order.cumQty)
        return false;
    order.cumQty = totals.totalDealQty;
    order.dealPrice = totals.avgDealPrice;
    order.dealAmount = totals.totalDealAmount;
    order.leftQty = order.entrustQuantity - totals.totalDealQty;
    if (totals.totalDealQty >= order.entrustQuantity) {
        order.ordStatus = TSOrderStatus_FILLED;
    } else {
        switch (static_cast<int>(order.ordStatus)) {
        case 0:
        case 1:
        case 2:
            order.ordStatus = TSOrderStatus_PARTIAL_FILLED;
            break;
        default:
            break; // cancels and rejections keep their status
        }
    }
    return true;
}

void VexBizLogic::updateEntrustAmountByDeal(const TSExecutionEntityField &deal, TSFundAccountType type)
{
    const bool credit = static_cast<int>(type) == 7;
    VexBusinessData *store = VexBusinessData::GetInstance();
    const QString account = text(deal.custId);
    TSEntrustEntityField order {};
    const int found = credit ? store->GetKalCreditOrderByOrderID(account, account, text(deal.entrustNo), order)
                             : store->GetKalOrderByOrderID(account, account, text(deal.entrustNo), order);
    if (found < 1)
        return;
    if (!updateEntrustAmount(order))
        return;
    const int stored = credit ? store->AddKalCreditOrder(order) : store->AddKalOrder(order);
    if (stored < 1)
        return;
    postOrderEvent(order, type, false);
}

// The order event of a push, a reconciliation or a stored order reply.
void VexBizLogic::postOrderEvent(const TSEntrustEntityField &order, TSFundAccountType type, bool withSecurity)
{
    postOrderEvent(order, type, withSecurity, RecentTexts::of(order.custId), text(order.entrustNo));
}

void VexBizLogic::postOrderEvent(const TSEntrustEntityField &order, TSFundAccountType type, bool withSecurity,
    const QString &account, const QString &entrustNo)
{
    Q_ASSERT(account == text(order.custId) && entrustNo == text(order.entrustNo));
    const bool credit = static_cast<int>(type) == 7;
    const QString identifier = credit ? EVT_CREDIT_ENTRUST_UPDATED : EVT_OMS_ENTRUST_UPDATED;
    // Every order push passes here. The map is copied node for node from one of the same keys, which spares the
    // ten inserts' walks, comparisons and rebalancing, and the values are then written in the keys' order. The
    // account texts repeat from push to push and are shared rather than made again.
    thread_local const QVariantMap withSecurityShape = orderEventShape(true);
    thread_local const QVariantMap plainShape = orderEventShape(false);
    QVariantMap payload = withSecurity ? withSecurityShape : plainShape;
    payload.detach();
    auto at = payload.begin();
    const auto put = [&at](const QString &key, QVariant value) {
        Q_ASSERT(at.key() == key);
        Q_UNUSED(key)
        at.value() = std::move(value);
        ++at;
    };
    put(KEY_MSG_TYPE, identifier);
    put(KEY_FUND_ACCOUNT, account);
    put(KEY_ORDER_NO, text(order.kalOrderNo));
    put(KEY_ENTRUST_NO, entrustNo);
    if (withSecurity)
        put(KEY_MARKET_CODE, static_cast<int>(order.marketCode));
    put(KEY_ORDER_STATUS, static_cast<int>(order.ordStatus));
    if (withSecurity)
        put(KEY_SECURITY_CODE, RecentTexts::of(order.securityCode));
    put(KEY_STOCK_ACCOUNT, RecentTexts::of(order.stockAcc));
    put(KEY_ASSET_PROP, credit ? QStringLiteral("7") : QStringLiteral("0"));
    put(KEY_ALGO_TASK_NO, static_cast<qulonglong>(order.algoTaskNo));
    Q_ASSERT(at == payload.end());
    postEvent(RecentTexts::joined(order.stockAcc, '.', order.custId), identifier, std::move(payload));
}
