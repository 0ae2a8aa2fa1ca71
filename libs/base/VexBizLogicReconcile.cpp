#include "MessageIdentifiers.h"
#include "RecentTexts.h"
#include "VexBizLogic.h"
#include "VexBusinessData.h"

// Executed-amount reconciliation: an order's filled quantity, average price, executed amount, remaining
// quantity and status follow the running totals of the executions the store holds, whichever arrived first.
// Both operations run on the gateway client's dispatcher thread only.

bool VexBizLogic::updateEntrustAmount(TSEntrustEntityField &order)
{
    TSEntrustAmountByDealField totals {};
    if (!VexBusinessData::GetInstance()->getEntrustAmountByDeal(
            RecentTexts::of(order.custId), text(order.entrustNo), totals))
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
    const bool credit = static_cast<int>(type) == 7;
    const QString identifier = credit ? EVT_CREDIT_ENTRUST_UPDATED : EVT_OMS_ENTRUST_UPDATED;
    // Every order push passes here: the keys go in in ascending order, each appended at the end, which spares the
    // walk down the map's tree and its string comparisons (an out-of-order key would still land right). The
    // account texts repeat from push to push and are shared rather than made again.
    QVariantMap payload;
    const auto append
        = [&payload](const QString &key, const QVariant &value) { payload.insert(payload.constEnd(), key, value); };
    append(KEY_MSG_TYPE, identifier); // 10002
    append(KEY_FUND_ACCOUNT, RecentTexts::of(order.custId)); // 10005
    append(KEY_ORDER_NO, text(order.kalOrderNo)); // 10008
    append(KEY_ENTRUST_NO, text(order.entrustNo)); // 10009
    if (withSecurity)
        append(KEY_MARKET_CODE, static_cast<int>(order.marketCode)); // 10015
    append(KEY_ORDER_STATUS, static_cast<int>(order.ordStatus)); // 10041
    if (withSecurity)
        append(KEY_SECURITY_CODE, RecentTexts::of(order.securityCode)); // 10046
    append(KEY_STOCK_ACCOUNT, RecentTexts::of(order.stockAcc)); // 10052
    append(KEY_ASSET_PROP, credit ? QStringLiteral("7") : QStringLiteral("0")); // 10104
    append(KEY_ALGO_TASK_NO, static_cast<qulonglong>(order.algoTaskNo)); // 10112
    postEvent(RecentTexts::joined(order.stockAcc, '.', order.custId), identifier, std::move(payload));
}
