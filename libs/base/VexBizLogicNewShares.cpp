#include "VexBizLogic.h"

// New share and bond subscription replies.

void VexBizLogic::onNewSharesPurchaseReply(const TSNewSharesPurchaseReplyField &) { }

void VexBizLogic::onQueryNewSharesMatchingNoReply(const TSQueryNewSharesMatchingNoReplyField &) { }

void VexBizLogic::onQueryNewSharesWinningLotReply(const TSQueryNewSharesWinningLotReplyField &) { }

void VexBizLogic::onQueryNewSharesInfoReply(const TSQueryNewSharesInfoReplyField &) { }

void VexBizLogic::onQueryNewSharesPurchaseQuotaReply(const TSQueryNewSharesPurchaseQuotaReplyField &) { }
