#pragma once

#include "TradeRecords.h"

// Callback interface of the trade gateway client. onMessageNotify runs on the transport's notice
// thread; every other operation on the client's one dispatcher thread, one at a time, in arrival
// order. A record lives only for the call: copy what you keep.
class CTradeCenterSpi
{
public:
    virtual void onMessageNotify(const TSMessageNotifyField &) { }
    virtual void onLoginReply(const TSLoginReplyField &) { }
    virtual void onLogoutReply(const TSLogoutReplyField &) { }
    virtual void onNoLoginReply(const TSNoLoginReplyField &) { }
    virtual void onBizHeartbeatReply(const TSBizHeartbeatField &) { }
    virtual void onQueryFuncListReply(const TSQueryFuncListReplyField &) { }
    virtual void onTradingUserInfoUpdateReply(const TSTradingUserInfoUpdateReplyField &) { }
    virtual void onValidateFundAccPwdReply(const TSValidateFundAccPwdReplyField &) { }
    virtual void onFundAccLoginReply(const TSFundAccLoginReplyField &) { }
    virtual void onNewSharesPurchaseReply(const TSNewSharesPurchaseReplyField &) { }
    virtual void onQueryNewSharesMatchingNoReply(const TSQueryNewSharesMatchingNoReplyField &) { }
    virtual void onQueryNewSharesWinningLotReply(const TSQueryNewSharesWinningLotReplyField &) { }
    virtual void onQueryNewSharesInfoReply(const TSQueryNewSharesInfoReplyField &) { }
    virtual void onQueryNewSharesPurchaseQuotaReply(const TSQueryNewSharesPurchaseQuotaReplyField &) { }
    virtual void onSingleEntrustReply(const TSSingleEntrustReplyField &) { }
    virtual void onSingleCancellationReply(const TSSingleCancellationReplyField &) { }
    virtual void onQueryMDCSecurityInfoReply(const TSQueryMdcSecurityInfoReplyField &) { }
    virtual void onQueryStrategyApiConfigReply(const TSQueryStrategyApiConfigReplyField &) { }
    virtual void onQueryMaxOrderQtyReply(const TSQueryMaxOrderQtyReplyField &) { }
    virtual void onQueryBalanceReply(const TSQueryBalanceReplyField &) { }
    virtual void onQueryFundAssetsReply(const TSQueryFundAssetsReplyField &) { }
    virtual void onQueryCreditBalanceReply(const TSQueryCreditBalanceReplyField &) { }
    virtual void onQueryStockReply(const TSQueryStockReplyField &) { }
    virtual void onQueryEntrustReply(const TSQueryEntrustReplyField &) { }
    virtual void onQueryExecutionReply(const TSQueryExecutionReplyField &) { }
    virtual void onQueryCounterEntrustReply(const TSQueryEntrustReplyField &) { }
    virtual void onQueryCreditCashStockReply(const TSQueryStockReplyField &) { }
    virtual void onQueryCreditSubjectsReply(const TSQueryCreditSubjectsReplyField &) { }
    virtual void onQueryCustCreditInfoReply(const TSQueryCustCreditInfoReplyField &) { }
    virtual void onQueryCreditContractInfoReply(const TSQueryCreditContractInfoReplyField &) { }
    virtual void onQueryMarginSecuritiesLendingMinLimitInfoReply(
        const TSQueryMarginSecuritiesLendingMinLimitReplyField &)
    {
    }
    virtual void onQueryFundAccRelationReply(const TSQueryFundAccRelationReplyField &) { }
    virtual void onEntrustPush(const TSEntrustEntityField &) { }
    virtual void onExecutionPush(const TSExecutionEntityField &) { }
    virtual void onFundPush(const TSFundEntityField &) { }
    virtual void onSharePush(const TSShareEntityField &) { }
    virtual void onCashFundAssetPush(const TSCashFundAssetField &) { }
    virtual void onCreditBalanceInfoPush(const TSCreditBalanceInfoField &) { }
    virtual void onAlgoTaskEntityPush(const TSAlgoTaskEntityField &) { }
    virtual void onAlgoTaskReply(const TSAlgoTaskReplyFiled &) { }
    virtual void onAlgoOperateReply(const TSAlgoOperateReplyField &) { }
    virtual void onQueryAlgoTaskReply(const TSQueryAlgoTaskReplyField &) { }
    virtual void onQueryAlgoStrategyTypeReply(const TSQueryAlgoStrategyTypeReplyField &) { }
    virtual void onPortfolioInfoReplyAdd(const TSPMReply &) { }
    virtual void onPortfolioInfoReplyUpdate(const TSPMReply &) { }
    virtual void onPortfolioInfoReplyDel(const TSPMReply &) { }
    virtual void onPortfolioInfoReplyQuery(const TSPortfolioInfoReplyField &) { }
    virtual void onPortfolioDetailReplyAdd(const TSPMReply &) { }
    virtual void onPortfolioDetailReplyUpdate(const TSPMReply &) { }
    virtual void onPortfolioDetailReplyDel(const TSPMReply &) { }
    virtual void onPortfolioDetailReplyQuery(const TSPortfolioDetailReplyField &) { }
    virtual void onPortfolioInstanceReplyAdd(const TSPortfolioInstanceReplyField &) { }
    virtual void onPortfolioInstanceReplyUpdate(const TSPMReply &) { }
    virtual void onPortfolioInstanceReplyQuery(const TSPortfolioInstanceReplyField &) { }
    virtual void onBankSecTransferReply(const TSBankSecTransferReplyField &) { }
    virtual void onBankSecTransferCustBankQueryReply(const TSBankSecTransferCustBankQueryReplyField &) { }
    virtual void onBankSecTransferQueryReply(const TSBankSecTransferQueryReplyField &) { }
    virtual void onTransferReply(const TSTransferReplyField &) { }
    virtual void onTransferQueryReply(const TSTransferQueryReplyField &) { }
    // On the dispatcher thread, after one or more callbacks, when no further one is queued (and once more when
    // the client stops after running callbacks): what the callbacks gathered to hand on together goes now.
    virtual void onCallbacksIdle() { }

protected:
    // The library never deletes the callback object.
    ~CTradeCenterSpi() = default;
};
