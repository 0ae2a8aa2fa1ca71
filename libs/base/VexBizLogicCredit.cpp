#include "VexBizLogic.h"

// Credit account replies and pushes.

void VexBizLogic::onQueryCreditBalanceReply(const TSQueryCreditBalanceReplyField &) { }

void VexBizLogic::onQueryCreditCashStockReply(const TSQueryStockReplyField &) { }

void VexBizLogic::onQueryCreditSubjectsReply(const TSQueryCreditSubjectsReplyField &) { }

void VexBizLogic::onQueryCustCreditInfoReply(const TSQueryCustCreditInfoReplyField &) { }

void VexBizLogic::onQueryCreditContractInfoReply(const TSQueryCreditContractInfoReplyField &) { }

void VexBizLogic::onQueryMarginSecuritiesLendingMinLimitInfoReply(
    const TSQueryMarginSecuritiesLendingMinLimitReplyField &)
{
}

void VexBizLogic::onQueryFundAccRelationReply(const TSQueryFundAccRelationReplyField &) { }

void VexBizLogic::onCreditBalanceInfoPush(const TSCreditBalanceInfoField &) { }
