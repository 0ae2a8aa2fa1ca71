// Portfolio (basket) manager replies: nine are kept for the blocking request waiting for them, the instance add
// and update replies are posted to the algo desk.

#include "StoredReplies.h"
#include "VexBizLogic.h"
#include "VexReplyChecks.h"

#include "MessageIdentifiers.h"

void VexBizLogic::onPortfolioInfoReplyAdd(const TSPMReply &reply)
{
    qCDebug(vexBase) << "recv Operator Portfolio info, opt type: add";
    storeReply(3202, reply);
}

void VexBizLogic::onPortfolioInfoReplyUpdate(const TSPMReply &reply)
{
    qCDebug(vexBase) << "recv Operator Portfolio info, opt type: update";
    storeReply(3204, reply);
}

void VexBizLogic::onPortfolioInfoReplyDel(const TSPMReply &reply)
{
    qCDebug(vexBase) << "recv Operator Portfolio info, opt type: delete";
    storeReply(3206, reply);
}

void VexBizLogic::onPortfolioInfoReplyQuery(const TSPortfolioInfoReplyField &reply)
{
    qCDebug(vexBase) << "recv Operator Portfolio info, opt type: query";
    storeReply(3208, reply);
}

void VexBizLogic::onPortfolioDetailReplyAdd(const TSPMReply &reply)
{
    qCDebug(vexBase) << "recv Operator Portfolio Detail, opt type: add";
    storeReply(3212, reply);
}

void VexBizLogic::onPortfolioDetailReplyUpdate(const TSPMReply &reply)
{
    qCDebug(vexBase) << "recv  Operator Portfolio Detail, opt type: update";
    storeReply(3214, reply);
}

void VexBizLogic::onPortfolioDetailReplyDel(const TSPMReply &reply)
{
    qCDebug(vexBase) << "recv Operator Portfolio Detail, opt type: delete";
    storeReply(3216, reply);
}

void VexBizLogic::onPortfolioDetailReplyQuery(const TSPortfolioDetailReplyField &reply)
{
    qCDebug(vexBase) << "[oms]recv kal Operator Portfolio Detail, opt type: query";
    storeReply(3218, reply);
}

void VexBizLogic::onPortfolioInstanceReplyAdd(const TSPortfolioInstanceReplyField &reply)
{
    qCDebug(vexBase) << "recv Operator Portfolio Instance, opt type: add";
    const qint64 retCode = reply.RetCode;
    const int idCount = reply.instanceIdCount;
    const QString instanceId = idCount > 0 && reply.instanceId ? vexbase::fieldText(reply.instanceId[0]) : QString();
    // The instance exists only when the gateway names it: a reply that reports success without an id (an empty
    // body) is posted as a failure, so the desk never takes it for a created instance.
    const bool empty = retCode == 0 && instanceId.isEmpty();
    QVariantMap payload;
    payload.insert(KEY_ERROR_CODE,
        empty ? static_cast<quint64>(static_cast<qint64>(vexbase::kEmptyReplyCode)) : static_cast<quint64>(retCode));
    payload.insert(KEY_ERROR_MESSAGE, empty ? vexbase::emptyReplyText() : text(reply.RetErrorInfo));
    payload.insert(KEY_INSTANCE_ID, instanceId);
    postMsg(QString(), MSG_PORTFOLIO_INSTANCE_ADD_REPLY, std::move(payload));
}

void VexBizLogic::onPortfolioInstanceReplyUpdate(const TSPMReply &reply)
{
    qCDebug(vexBase) << "recv Operator Portfolio Instance, opt type: update";
    const qint64 retCode = reply.RetCode;
    QVariantMap payload;
    payload.insert(KEY_ERROR_CODE, static_cast<quint64>(retCode));
    payload.insert(KEY_ERROR_MESSAGE, text(reply.RetErrorInfo));
    postMsg(QString(), MSG_PORTFOLIO_INSTANCE_UPDATE_REPLY, std::move(payload));
}

void VexBizLogic::onPortfolioInstanceReplyQuery(const TSPortfolioInstanceReplyField &reply)
{
    qCDebug(vexBase) << "recv Operator Portfolio Instance, opt type: query";
    storeReply(3224, reply);
}
