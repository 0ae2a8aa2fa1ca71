// Algo tasks, algo commands and transfers on their way when the trade link drops: the replies that stand for a
// refusal, and their settlement once the account is logged in again. Orders and cancels settle in
// VexBizLogicOrders.cpp.

#include "AnswerFieldsQt.h"
#include "VexBizLogic.h"
#include "VexReplyChecks.h"

#include <QMutexLocker>
#include <RecordTextQt.h>

#include <vector>

namespace {

template <typename Request, typename Map>
std::vector<std::pair<QString, Request>> takeDropped(Map &map, const QString &fundAccount, quint64 current)
{
    std::vector<std::pair<QString, Request>> out;
    for (auto it = map.begin(); it != map.end();) {
        if (it->second.link < current
            && RecordText::toQString(it->second.request.requestParams.fundAccount) == fundAccount) {
            out.emplace_back(it->first, it->second.request);
            it = map.erase(it);
        } else {
            ++it;
        }
    }
    return out;
}

} // namespace

TSAlgoTaskReplyFiled VexBizLogic::refusedAlgoTask(const TSAlgoTaskField &request, const QString &why, int code)
{
    TSAlgoTaskReplyFiled reply {};
    reply.responseParams = refusalHeader(request.requestParams, why);
    reply.responseParams.errorCode = code;
    reply.marketCode = request.marketCode;
    RecordText::fill(reply.securityCode, request.securityCode, sizeof request.securityCode);
    reply.entrustPrice = request.entrustPrice;
    reply.entrustQuantity = request.entrustQuantity;
    reply.orderType = request.orderType;
    reply.side = request.side;
    reply.taskStatus = TSAlgoTaskStatus_TASK_REJECTED;
    RecordText::fill(reply.strategyAgentID, request.strategyAgentID, sizeof request.strategyAgentID);
    RecordText::fill(reply.strategyName, request.strategyName, sizeof request.strategyName);
    reply.timeStart = request.timeStart;
    reply.timeEnd = request.timeEnd;
    RecordText::fill(reply.strategyParam, request.strategyParam, sizeof request.strategyParam);
    reply.rejectReasonCode = code;
    fillText(reply.ordRejReason, why);
    RecordText::fill(reply.kalOrderNo, request.kalOrderNo, sizeof request.kalOrderNo);
    RecordText::fill(reply.algoTaskName, request.algoTaskName, sizeof request.algoTaskName);
    reply.batchNo = request.batchNo;
    return reply;
}

TSAlgoOperateReplyField VexBizLogic::refusedAlgoOperation(
    const TSAlgoOperateFiled &request, const QString &why, int code)
{
    TSAlgoOperateReplyField reply {};
    reply.responseParams = refusalHeader(request.requestParams, why);
    reply.responseParams.errorCode = code;
    reply.algoTaskNo = request.algoTaskNo;
    reply.operateType = request.operateType;
    reply.entrustPrice = request.entrustPrice;
    reply.entrustQuantity = request.entrustQuantity;
    reply.timeStart = request.timeStart;
    reply.timeEnd = request.timeEnd;
    RecordText::fill(reply.strategyParam, request.strategyParam, sizeof request.strategyParam);
    RecordText::fill(reply.kalOrderNo, request.kalOrderNo, sizeof request.kalOrderNo);
    reply.rejectReasonCode = code;
    fillText(reply.ordRejReason, why);
    return reply;
}

TSBankSecTransferReplyField VexBizLogic::refusedBankTransfer(
    const TSBankSecTransferReqField &request, const QString &why, int code)
{
    TSBankSecTransferReplyField reply {};
    reply.responseParams = refusalHeader(request.requestParams, why);
    reply.responseParams.errorCode = code;
    RecordText::fill(reply.kalOrderNo, request.kalOrderNo, sizeof request.kalOrderNo);
    return reply;
}

TSTransferReplyField VexBizLogic::refusedTransfer(const TSTransferReqField &request, const QString &why, int code)
{
    TSTransferReplyField reply {};
    reply.responseParams = refusalHeader(request.requestParams, why);
    reply.responseParams.errorCode = code;
    RecordText::fill(reply.kalOrderNo, request.kalOrderNo, sizeof request.kalOrderNo);
    reply.marketCode = request.marketCode;
    reply.transferAmount = request.transferAmount;
    return reply;
}

TSNewSharesPurchaseReplyField VexBizLogic::refusedNewSharesPurchase(
    const TSNewSharesPurchaseField &request, const QString &why)
{
    TSNewSharesPurchaseReplyField reply {};
    reply.responseParams = refusalHeader(request.requestParams, why);
    fillAssetProp(reply.responseParams.assetProp, request.requestParams.fundAccount);
    if (reply.responseParams.custId[0] == '\0')
        RecordText::fill(reply.responseParams.custId, request.requestParams.fundAccount,
            sizeof request.requestParams.fundAccount, 15);
    reply.marketCode = request.marketCode;
    RecordText::fill(reply.securityCode, request.securityCode, sizeof request.securityCode, 15);
    reply.entrustPrice = request.entrustPrice;
    reply.entrustQuantity = static_cast<double>(request.entrustQuantity);
    RecordText::fill(reply.kalOrderNo, request.kalOrderNo, sizeof request.kalOrderNo);
    return reply;
}

void VexBizLogic::forgetInFlight(InFlightKind kind, const QString &seqId)
{
    if (seqId.isEmpty())
        return;
    QMutexLocker lock(&pendingMutex);
    switch (kind) {
    case InFlightKind::AlgoTask:
        inFlightAlgoTasks.erase(seqId);
        break;
    case InFlightKind::AlgoOperation:
        inFlightAlgoOperations.erase(seqId);
        break;
    case InFlightKind::BankTransfer:
        inFlightBankTransfers.erase(seqId);
        break;
    case InFlightKind::Transfer:
        inFlightTransfers.erase(seqId);
        break;
    }
}

void VexBizLogic::settleAlgoInFlight(const QString &fundAccount, const QList<TSAlgoTaskEntityField> &held)
{
    guarded("settleAlgoInFlight", [&] {
        const quint64 current = linkGeneration.load();
        std::vector<std::pair<QString, TSAlgoTaskField>> tasks;
        std::vector<std::pair<QString, TSAlgoOperateFiled>> operations;
        {
            QMutexLocker lock(&pendingMutex);
            tasks = takeDropped<TSAlgoTaskField>(inFlightAlgoTasks, fundAccount, current);
            operations = takeDropped<TSAlgoOperateFiled>(inFlightAlgoOperations, fundAccount, current);
        }
        if (tasks.empty() && operations.empty())
            return;
        qCInfo(vexBase).noquote() << "settling algo requests after the link was lost. fundAccount:" << fundAccount
                                  << "tasks:" << tasks.size() << "commands:" << operations.size()
                                  << "held:" << held.size();

        for (const auto &entry : tasks) {
            const TSAlgoTaskField &request = entry.second;
            // Compared as the numbers mean: a gateway may pad the one it lists.
            const QString orderNo = AnswerFields::trimmedText(request.kalOrderNo);
            if (orderNo.isEmpty()) {
                // Without its own number the task cannot be looked for; it may well run.
                onAlgoTaskReply(refusedAlgoTask(
                    request, vexbase::linkLostUnknownText(QStringLiteral("算法任务")), vexbase::kLinkLostUnknownCode));
                continue;
            }
            const TSAlgoTaskEntityField *found = nullptr;
            for (const TSAlgoTaskEntityField &task : held) {
                if (AnswerFields::trimmedText(task.kalOrderNo) == orderNo) {
                    found = &task;
                    break;
                }
            }
            if (!found) {
                onAlgoTaskReply(refusedAlgoTask(request, vexbase::linkLostAlgoTaskText()));
                continue;
            }
            // The gateway has the task: its creation is answered as the gateway would have, with the task's state.
            TSAlgoTaskReplyFiled reply {};
            reply.responseParams = refusalHeader(request.requestParams, QString());
            reply.responseParams.errorCode = 0;
            fillText(reply.responseParams.fundAccount, fundAccount);
            if (reply.responseParams.custId[0] == '\0')
                RecordText::fill(reply.responseParams.custId, found->custId, sizeof found->custId);
            reply.tradeDate = found->tradeDate;
            reply.marketCode = found->marketCode;
            RecordText::fill(reply.securityCode, found->securityCode, sizeof found->securityCode);
            reply.entrustPrice = found->entrustPrice;
            reply.entrustQuantity = found->entrustQuantity;
            reply.orderType = found->orderType;
            reply.side = found->side;
            reply.algoTaskNo = found->algoTaskNo;
            reply.transactTime = found->transactTime;
            reply.taskStatus = found->taskStatus;
            RecordText::fill(reply.strategyAgentID, found->strategyAgentID, sizeof found->strategyAgentID);
            RecordText::fill(reply.strategyName, found->strategyName, sizeof found->strategyName);
            reply.timeStart = found->timeStart;
            reply.timeEnd = found->timeEnd;
            RecordText::fill(reply.strategyParam, found->strategyParam, sizeof found->strategyParam);
            reply.leftQty = found->leftQty;
            reply.cumQty = found->cumQty;
            reply.rejectReasonCode = found->rejectReasonCode;
            RecordText::fill(reply.ordRejReason, found->ordRejReason, sizeof found->ordRejReason);
            RecordText::fill(reply.kalOrderNo, found->kalOrderNo, sizeof found->kalOrderNo);
            RecordText::fill(reply.algoTaskName, found->algoTaskName, sizeof found->algoTaskName);
            RecordText::fill(reply.entrustTime, found->entrustTime, sizeof found->entrustTime);
            reply.batchNo = found->batchNo;
            onAlgoTaskReply(reply);
        }

        for (const auto &entry : operations)
            onAlgoOperateReply(refusedAlgoOperation(
                entry.second, vexbase::linkLostUnknownText(QStringLiteral("算法指令")), vexbase::kLinkLostUnknownCode));
    });
}

void VexBizLogic::settleTransfersInFlight(const QString &fundAccount, quint64 current)
{
    std::vector<std::pair<QString, TSBankSecTransferReqField>> bank;
    std::vector<std::pair<QString, TSTransferReqField>> allocations;
    {
        QMutexLocker lock(&pendingMutex);
        bank = takeDropped<TSBankSecTransferReqField>(inFlightBankTransfers, fundAccount, current);
        allocations = takeDropped<TSTransferReqField>(inFlightTransfers, fundAccount, current);
    }
    if (bank.empty() && allocations.empty())
        return;
    qCWarning(vexBase).noquote() << "transfers in flight when the link was lost, outcome unknown. fundAccount:"
                                 << fundAccount << "bank:" << bank.size() << "allocations:" << allocations.size();
    for (const auto &entry : bank)
        onBankSecTransferReply(refusedBankTransfer(
            entry.second, vexbase::linkLostUnknownText(QStringLiteral("银证转账")), vexbase::kLinkLostUnknownCode));
    for (const auto &entry : allocations)
        onTransferReply(refusedTransfer(
            entry.second, vexbase::linkLostUnknownText(QStringLiteral("资金调拨")), vexbase::kLinkLostUnknownCode));
}
