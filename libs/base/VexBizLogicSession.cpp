#include "VexBizLogic.h"

// Session and account callbacks.

void VexBizLogic::onMessageNotify(const TSMessageNotifyField &) { }

void VexBizLogic::onLoginReply(const TSLoginReplyField &) { }

void VexBizLogic::onLogoutReply(const TSLogoutReplyField &) { }

void VexBizLogic::onNoLoginReply(const TSNoLoginReplyField &) { }

void VexBizLogic::onBizHeartbeatReply(const TSBizHeartbeatField &) { }

void VexBizLogic::onQueryFuncListReply(const TSQueryFuncListReplyField &) { }

void VexBizLogic::onTradingUserInfoUpdateReply(const TSTradingUserInfoUpdateReplyField &) { }

void VexBizLogic::onValidateFundAccPwdReply(const TSValidateFundAccPwdReplyField &) { }

void VexBizLogic::onFundAccLoginReply(const TSFundAccLoginReplyField &) { }

void VexBizLogic::onQueryMDCSecurityInfoReply(const TSQueryMdcSecurityInfoReplyField &) { }

void VexBizLogic::onQueryStrategyApiConfigReply(const TSQueryStrategyApiConfigReplyField &) { }
