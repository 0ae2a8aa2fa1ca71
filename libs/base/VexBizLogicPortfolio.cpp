#include "VexBizLogic.h"

// Portfolio replies: the query and maintenance replies answer the blocking requests through storeReply.

void VexBizLogic::onPortfolioInfoReplyAdd(const TSPMReply &reply)
{
    storeReply(3202, reply);
}

void VexBizLogic::onPortfolioInfoReplyUpdate(const TSPMReply &reply)
{
    storeReply(3204, reply);
}

void VexBizLogic::onPortfolioInfoReplyDel(const TSPMReply &reply)
{
    storeReply(3206, reply);
}

void VexBizLogic::onPortfolioInfoReplyQuery(const TSPortfolioInfoReplyField &reply)
{
    storeReply(3208, reply);
}

void VexBizLogic::onPortfolioDetailReplyAdd(const TSPMReply &reply)
{
    storeReply(3212, reply);
}

void VexBizLogic::onPortfolioDetailReplyUpdate(const TSPMReply &reply)
{
    storeReply(3214, reply);
}

void VexBizLogic::onPortfolioDetailReplyDel(const TSPMReply &reply)
{
    storeReply(3216, reply);
}

void VexBizLogic::onPortfolioDetailReplyQuery(const TSPortfolioDetailReplyField &reply)
{
    storeReply(3218, reply);
}

void VexBizLogic::onPortfolioInstanceReplyAdd(const TSPortfolioInstanceReplyField &) { }

void VexBizLogic::onPortfolioInstanceReplyUpdate(const TSPMReply &) { }

void VexBizLogic::onPortfolioInstanceReplyQuery(const TSPortfolioInstanceReplyField &reply)
{
    storeReply(3224, reply);
}
