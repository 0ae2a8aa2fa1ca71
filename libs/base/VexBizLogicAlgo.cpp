#include "VexBizLogic.h"

// Algo task replies and pushes.

void VexBizLogic::onAlgoTaskEntityPush(const TSAlgoTaskEntityField &) { }

void VexBizLogic::onAlgoTaskReply(const TSAlgoTaskReplyFiled &) { }

void VexBizLogic::onAlgoOperateReply(const TSAlgoOperateReplyField &) { }

void VexBizLogic::onQueryAlgoTaskReply(const TSQueryAlgoTaskReplyField &) { }

void VexBizLogic::onQueryAlgoStrategyTypeReply(const TSQueryAlgoStrategyTypeReplyField &) { }
