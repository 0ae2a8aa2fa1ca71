// Algo task replies and pushes, and the strategy catalogue.

#include "KalDataInit.h"
#include "VexBizLogic.h"
#include "VexReplyChecks.h"

#include "AnswerFieldsQt.h"
#include "MessageIdentifiers.h"
#include "VexBusinessData.h"

using vexbase::effectiveErrorCode;
using vexbase::effectiveErrorText;
using vexbase::hasNoBody;

namespace {

QString accountsText(const TSCommonResponseParamsField &header)
{
    return QStringLiteral("custId: ") + vexbase::fieldText(header.custId) + " fundAccount: "
        + vexbase::fieldText(header.fundAccount) + " tradeAccount: " + vexbase::fieldText(header.tradeAccount)
        + " traderName: " + vexbase::fieldText(header.traderName)
        + " assetProp: " + vexbase::fieldText(header.assetProp);
}

} // namespace

void VexBizLogic::onAlgoTaskReply(const TSAlgoTaskReplyFiled &reply)
{
    const TSCommonResponseParamsField &header = reply.responseParams;
    const int replyTaskNo = reply.algoTaskNo;
    const int rejectCode = reply.rejectReasonCode;
    const int marketCode = static_cast<int>(reply.marketCode);
    const int errorCode = effectiveErrorCode(header);
    const QString seqId = AnswerFields::trimmedText(header.clientSeqId); // a gateway may pad it
    forgetInFlight(InFlightKind::AlgoTask, seqId);
    qCDebug(vexBase).noquote() << "recv create algo task reply. " + accountsText(header)
            + " errorCode: " + QString::number(errorCode) + " errorMessage: " + effectiveErrorText(header)
            + " algoTaskNo: " + QString::number(replyTaskNo) + " securityCode: " + text(reply.securityCode)
            + " marketCode: " + QString::number(marketCode) + " taskStatus: "
            + QString::number(static_cast<int>(reply.taskStatus)) + " strategyName: " + text(reply.strategyName)
            + " rejectReasonCode: " + QString::number(rejectCode) + " ordRejReason: " + text(reply.ordRejReason)
            + " kalOrderNo: " + text(reply.kalOrderNo) + " algoTaskName: " + text(reply.algoTaskName);

    // A rejected creation is kept as a task so that the task lists show its reject reason; a reply without a
    // body names no task and no account, so there is nothing to keep.
    if (!hasNoBody(header)) {
        TSAlgoTaskEntityField task {};
        task.tradeDate = reply.tradeDate;
        task.marketCode = reply.marketCode;
        fillText(task.securityCode, text(reply.securityCode));
        task.entrustPrice = reply.entrustPrice;
        task.entrustQuantity = reply.entrustQuantity;
        task.orderType = reply.orderType;
        task.side = reply.side;
        task.algoTaskNo = replyTaskNo != 0 ? replyTaskNo : static_cast<int32_t>(getUnsuccessEntrustNo());
        fillText(task.entrustTime, text(reply.entrustTime));
        task.transactTime = reply.transactTime;
        task.taskStatus = reply.taskStatus;
        fillText(task.strategyAgentID, text(reply.strategyAgentID));
        fillText(task.strategyName, text(reply.strategyName));
        task.timeStart = reply.timeStart;
        task.timeEnd = reply.timeEnd;
        fillText(task.strategyParam, text(reply.strategyParam));
        task.leftQty = reply.leftQty;
        task.cumQty = reply.cumQty;
        task.rejectReasonCode = rejectCode;
        fillText(task.ordRejReason, text(reply.ordRejReason));
        fillText(task.kalOrderNo, text(reply.kalOrderNo));
        fillText(task.algoTaskName, text(reply.algoTaskName));
        task.batchNo = reply.batchNo;
        fillText(task.remark, text(reply.ordRejReason));
        fillText(task.custId, text(header.custId));
        fillText(task.fundAccount, text(header.fundAccount));
        VexBusinessData::GetInstance()->AddKalAlgTask(task);
    }

    QVariantMap payload;
    payload.insert(KEY_CLIENT_SEQ_ID, seqId);
    payload.insert(KEY_ERROR_CODE, errorCode);
    payload.insert(KEY_ERROR_MESSAGE, effectiveErrorText(header));
    payload.insert(KEY_REJECT_REASON_CODE, rejectCode);
    payload.insert(KEY_REJECT_REASON, text(reply.ordRejReason));
    payload.insert(KEY_CUST_ID, text(header.custId));
    payload.insert(KEY_FUND_ACCOUNT, text(header.fundAccount));
    payload.insert(KEY_ALGO_TASK_NO, QString::number(replyTaskNo));
    payload.insert(KEY_ALGO_TASK_NAME, text(reply.algoTaskName));
    payload.insert(KEY_ORDER_NO, text(reply.kalOrderNo));
    payload.insert(KEY_SECURITY_CODE, text(reply.securityCode));
    payload.insert(KEY_MARKET_CODE, marketCode);
    postMsg(QString(), MSG_ALGO_TASK_REPLY, std::move(payload));
}

void VexBizLogic::onAlgoOperateReply(const TSAlgoOperateReplyField &reply)
{
    const TSCommonResponseParamsField &header = reply.responseParams;
    const int taskNo = reply.algoTaskNo;
    const int rejectCode = reply.rejectReasonCode;
    const int errorCode = effectiveErrorCode(header);
    const QString seqId = AnswerFields::trimmedText(header.clientSeqId); // a gateway may pad it
    forgetInFlight(InFlightKind::AlgoOperation, seqId);
    qCDebug(vexBase).noquote() << "recv kal algo operate task reply. " + accountsText(header)
            + " errorCode: " + QString::number(errorCode) + " errorMessage: " + effectiveErrorText(header)
            + " uniqSeqId: " + text(reply.uniqSeqId) + " algoTaskNo: " + QString::number(taskNo) + " operateType: "
            + QString::number(static_cast<int>(reply.operateType)) + " kalOrderNo: " + text(reply.kalOrderNo)
            + " rejectReasonCode: " + QString::number(rejectCode) + " ordRejReason: " + text(reply.ordRejReason);

    QVariantMap payload;
    payload.insert(KEY_CLIENT_SEQ_ID, seqId);
    payload.insert(KEY_ERROR_CODE, errorCode);
    payload.insert(KEY_ERROR_MESSAGE, effectiveErrorText(header));
    payload.insert(KEY_REJECT_REASON_CODE, rejectCode);
    payload.insert(KEY_REJECT_REASON, text(reply.ordRejReason));
    payload.insert(KEY_ALGO_TASK_NO, taskNo);
    payload.insert(KEY_ORDER_NO, text(reply.kalOrderNo));
    payload.insert(KEY_CUST_ID, text(header.custId));
    payload.insert(KEY_FUND_ACCOUNT, text(header.fundAccount));
    payload.insert(KEY_ALGO_RECORD, QVariant::fromValue(reply));
    postMsg(QString(), MSG_ALGO_OPERATE_REPLY, std::move(payload));
}

void VexBizLogic::onAlgoTaskEntityPush(const TSAlgoTaskEntityField &task)
{
    const QString fundAccount = text(task.fundAccount);
    const int taskNo = task.algoTaskNo;
    const double cumQty = task.cumQty;
    qCDebug(vexBase).noquote() << "recv algo task push. " + QStringLiteral(". custId: ") + text(task.custId)
            + ". fundAccount: " + fundAccount + ". algoTaskNo: " + QString::number(taskNo)
            + ". taskStatus: " + QString::number(static_cast<int>(task.taskStatus))
            + ". cumQty: " + QString::number(cumQty) + ". remark: " + text(task.remark)
            + ". algoTaskName: " + text(task.algoTaskName) + ". instanceStopTime: " + text(task.instanceStopTime);
    if (fundAccount.isEmpty())
        return; // a task that names no account cannot be filed
    if (VexBusinessData::GetInstance()->AddKalAlgTask(task) != 1)
        return;
    QVariantMap payload;
    payload.insert(KEY_FUND_ACCOUNT, fundAccount);
    payload.insert(KEY_STOCK_ACCOUNT, text(task.stockAcc));
    payload.insert(KEY_ALGO_TASK_NO, taskNo);
    payload.insert(KEY_ORDER_NO, text(task.kalOrderNo));
    payload.insert(KEY_ALGO_TASK_NAME, text(task.algoTaskName));
    payload.insert(KEY_MSG_TYPE, EVT_ALGO_TASK_UPDATED);
    postEvent(fundAccount, EVT_ALGO_TASK_UPDATED, std::move(payload));
}

void VexBizLogic::onQueryAlgoTaskReply(const TSQueryAlgoTaskReplyField &reply)
{
    const TSCommonResponseParamsField &header = reply.responseParams;
    const QString tradeAccount = text(header.tradeAccount);
    // Matched with the login's query as the live path matches an answer: a gateway may pad them.
    const QString fundAccount = AnswerFields::trimmedText(header.fundAccount);
    const QString seqId = AnswerFields::trimmedText(header.clientSeqId);
    const int recordNum = reply.recordNum;
    const qint64 lastIndex = reply.lastIndex;
    qCDebug(vexBase).noquote() << "[oms]recv kal algo task query reply. tradeAccount: " + tradeAccount
            + ". fundAccount: " + fundAccount + ". algoTaskNum: " + QString::number(recordNum);

    VexBusinessData *store = VexBusinessData::GetInstance();
    QList<TSAlgoTaskEntityField> held;
    for (int i = 0; reply.innerAlgoTaskResponse && i < recordNum; ++i) {
        const TSAlgoTaskEntityField task = reply.innerAlgoTaskResponse[i];
        held.append(task);
        const int taskNo = task.algoTaskNo;
        if (store->AddKalAlgTask(task) == 1) {
            QVariantMap payload;
            payload.insert(KEY_ERROR_CODE, 1);
            payload.insert(KEY_FUND_ACCOUNT, fundAccount);
            payload.insert(KEY_ALGO_TASK_NO, taskNo);
            payload.insert(KEY_ORDER_NO, text(task.kalOrderNo));
            payload.insert(KEY_ALGO_TASK_NAME, text(task.algoTaskName));
            postEvent(fundAccount, EVT_ALGO_TASK_UPDATED, std::move(payload));
        }
        const double cumQty = task.cumQty;
        qCDebug(vexBase).noquote() << "recv algo task query reply. tradeAccount: " + tradeAccount
                + ". fundAccount: " + fundAccount + ". algoTaskNo: " + QString::number(taskNo) + ". taskStatus: "
                + QString::number(static_cast<int>(task.taskStatus)) + ". cumQty: " + QString::number(cumQty);
    }

    QVariantMap payload;
    payload.insert(KEY_CLIENT_SEQ_ID, seqId);
    payload.insert(KEY_ALGO_RECORD_NUM, recordNum);
    payload.insert(KEY_LAST_INDEX, lastIndex);
    postMsg(QString(), MSG_ALGO_TASK_QUERY_REPLY, std::move(payload));

    // The login's query lists every task of the account: what the drop left unanswered is settled against it.
    if (effectiveErrorCode(header) == 0 && KalDataInit::GetInstance()->takeLoginAlgoTaskQuery(fundAccount, seqId))
        settleAlgoInFlight(fundAccount, held);
}

void VexBizLogic::onQueryAlgoStrategyTypeReply(const TSQueryAlgoStrategyTypeReplyField &reply)
{
    const qint64 retCode = reply.RetCode;
    const int count = reply.count;
    if (retCode != 0)
        qCDebug(vexBase).noquote() << text(reply.RetErrorInfo);

    QList<TSAlgoStrategyTypeField> strategies;
    for (int i = 0; reply.AlgoStrategyType && i < count; ++i)
        strategies.append(reply.AlgoStrategyType[i]);
    // The catalogue is replaced whole, so only a successful answer may replace it.
    if (retCode == 0)
        VexBusinessData::GetInstance()->AddAlgoInfo(strategies);

    QVariantMap payload;
    payload.insert(KEY_ERROR_CODE, retCode);
    payload.insert(KEY_ERROR_MESSAGE, text(reply.RetErrorInfo));
    payload.insert(KEY_ALGO_RECORD_NUM, count);
    payload.insert(KEY_ALGO_RECORD, QVariant::fromValue(strategies));
    postMsg(QString(), MSG_ALGO_STRATEGY_TYPE_REPLY, std::move(payload));
}
