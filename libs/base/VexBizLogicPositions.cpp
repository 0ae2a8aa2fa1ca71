#include "VexBizLogic.h"

// Position replies and pushes, maximum order quantity.

void VexBizLogic::onQueryMaxOrderQtyReply(const TSQueryMaxOrderQtyReplyField &) { }

void VexBizLogic::onQueryStockReply(const TSQueryStockReplyField &) { }

void VexBizLogic::onSharePush(const TSShareEntityField &) { }
