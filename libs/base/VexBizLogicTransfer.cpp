#include "VexBizLogic.h"

// Bank and fund transfer replies.

void VexBizLogic::onBankSecTransferReply(const TSBankSecTransferReplyField &) { }

void VexBizLogic::onBankSecTransferCustBankQueryReply(const TSBankSecTransferCustBankQueryReplyField &) { }

void VexBizLogic::onBankSecTransferQueryReply(const TSBankSecTransferQueryReplyField &) { }

void VexBizLogic::onTransferReply(const TSTransferReplyField &) { }

void VexBizLogic::onTransferQueryReply(const TSTransferQueryReplyField &) { }
