#include "MessageIdentifiers.h"
#include "VexBizLogic.h"
#include "VexBusinessData.h"

// Executed-amount reconciliation: an order's filled quantity, average price, executed amount, remaining
// quantity and status follow the running totals of the executions the store holds, whichever arrived first.
// Both operations run on the gateway client's dispatcher thread only.

bool VexBizLogic::updateEntrustAmount(TSEntrustEntityField &order)
{
    TSEntrustAmountByDealField totals {};
    if (!VexBusinessData::GetInstance()->getEntrustAmountByDeal(text(order.custId), text(order.entrustNo), totals))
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
    QVariantMap payload;
    payload.insert(KEY_FUND_ACCOUNT, text(order.custId));
    payload.insert(KEY_STOCK_ACCOUNT, text(order.stockAcc));
    payload.insert(KEY_ORDER_NO, text(order.kalOrderNo));
    payload.insert(KEY_ENTRUST_NO, text(order.entrustNo));
    payload.insert(KEY_MSG_TYPE, identifier);
    payload.insert(KEY_ORDER_STATUS, static_cast<int>(order.ordStatus));
    payload.insert(KEY_ALGO_TASK_NO, static_cast<qulonglong>(order.algoTaskNo));
    payload.insert(KEY_ASSET_PROP, credit ? QStringLiteral("7") : QStringLiteral("0"));
    if (withSecurity) {
        payload.insert(KEY_MARKET_CODE, static_cast<int>(order.marketCode));
        payload.insert(KEY_SECURITY_CODE, text(order.securityCode));
    }
    postEvent(text(order.stockAcc) + QLatin1Char('.') + text(order.custId), identifier, std::move(payload));
}
