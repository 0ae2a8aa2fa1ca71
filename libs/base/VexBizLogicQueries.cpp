#include "VexBizLogic.h"

// Order and execution query replies.

void VexBizLogic::onQueryEntrustReply(const TSQueryEntrustReplyField &) { }

void VexBizLogic::onQueryExecutionReply(const TSQueryExecutionReplyField &) { }

void VexBizLogic::onQueryCounterEntrustReply(const TSQueryEntrustReplyField &) { }
