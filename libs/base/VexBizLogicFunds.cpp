#include "VexBizLogic.h"

// Fund replies and pushes. Offer fund time stamps through acceptFundTimestamp; write fund data
// through the store's field-group operations (UpdateKalFundBalance, UpdateKalFundBalanceFromPush,
// UpdateKalFundAssets).

void VexBizLogic::onQueryBalanceReply(const TSQueryBalanceReplyField &) { }

void VexBizLogic::onQueryFundAssetsReply(const TSQueryFundAssetsReplyField &) { }

void VexBizLogic::onFundPush(const TSFundEntityField &) { }

void VexBizLogic::onCashFundAssetPush(const TSCashFundAssetField &) { }
