#include "VexBizLogic.h"

// Order entry and cancel, their replies, order and execution pushes.

void VexBizLogic::sendEntrustReq(const TSSingleEntrustField &) { }

void VexBizLogic::sendSingleCancellationReq(const TSSingleCancellationField &) { }

void VexBizLogic::onSingleEntrustReply(const TSSingleEntrustReplyField &) { }

void VexBizLogic::onSingleCancellationReply(const TSSingleCancellationReplyField &) { }

void VexBizLogic::onEntrustPush(const TSEntrustEntityField &) { }

void VexBizLogic::onExecutionPush(const TSExecutionEntityField &) { }
