#include "VexBizLogic.h"
#include "VexReplyChecks.h"

#include "VexComUtils.h"

#include <QDebug>
#include <QMutexLocker>
#include <RecordTextQt.h>

#include <cstring>

// Asynchronous requests: at most one preparatory step, then the same record goes to the gateway client.
// Exceptions of the gateway client (no transport before init or after destroy) reach the caller.

namespace {

template <typename Request> TSCommonRequestParamsField &commonPart(const Request &request)
{
    // Several forwarders complete the caller's record in place, as the pages expect.
    return const_cast<TSCommonRequestParamsField &>(request.requestParams);
}

template <std::size_t N> QString memberText(const char (&member)[N])
{
    return RecordText::toQString(member);
}

void logRequest(const char *lead, const QString &account)
{
    qCDebug(vexBase).noquote() << lead << "fundAccount: " << account;
}

// A request that is to be settled after a drop needs an id the answer carries back.
void ensureSeqId(TSCommonRequestParamsField &common)
{
    if (common.clientSeqId[0] != '\0')
        return;
    const QByteArray id = QByteArray::number(qulonglong(VexComUtils::GetInstance()->GetClientSeqID()));
    RecordText::fill(common.clientSeqId, id.constData(), std::size_t(id.size()), sizeof common.clientSeqId - 1);
}

// Keeps the request, by its client sequence id, as on its way over the link of the given generation.
template <typename Map, typename Request>
QString keepInFlight(QMutex &mutex, Map &map, quint64 link, const Request &request)
{
    ensureSeqId(commonPart(request));
    const QString seqId = memberText(request.requestParams.clientSeqId);
    QMutexLocker lock(&mutex);
    auto &entry = map[seqId];
    entry.link = link;
    entry.request = request;
    return seqId;
}

// Keeps `kept` as in flight, then sends; a send that throws leaves nothing in flight behind it.
template <typename Map, typename Request, typename Send, typename Forget>
void keepAndSend(QMutex &mutex, Map &map, quint64 link, const Request &kept, Send send, Forget forget)
{
    const QString seqId = keepInFlight(mutex, map, link, kept);
    try {
        send();
    } catch (...) {
        forget(seqId);
        throw;
    }
}

} // namespace

void VexBizLogic::sendLoginReq(const TSLoginParamField &request)
{
    api().sendLoginReq(request);
}

void VexBizLogic::sendLogoutReq(const TSLogoutParamField &request)
{
    api().sendLogoutReq(request);
}

void VexBizLogic::sendBizHeartBeatReq(const TSBizHeartbeatField &request)
{
    api().sendBizHeartBeatReq(request);
}

void VexBizLogic::sendFuncListReq(const TSQueryFuncListField &request)
{
    api().sendFuncListReq(request);
}

void VexBizLogic::sendTradingUserInfoUpdateReq(const TSTradingUserInfoUpdateField &request)
{
    api().sendTradingUserInfoUpdateReq(request);
}

void VexBizLogic::sendFundAccLoginReq(const TSFundAccLoginField &request)
{
    qCDebug(vexBase).noquote() << "send fund acc login. fundAccount:" << memberText(request.FundAccount);
    api().sendFundAccLoginReq(request);
}

void VexBizLogic::sendValidateFundAccPwdReq(const TSValidateFundAccPwdField &request)
{
    qCDebug(vexBase).noquote() << "sendValidateFundAccPwdReq. fundAccount:" << memberText(request.fundAccount);
    api().sendValidateFundAccPwdReq(request);
}

void VexBizLogic::sendQueryStrategyApiConfigReq(const TSQueryStrategyApiConfigField &request)
{
    qCDebug(vexBase).noquote() << "sendQueryStrategyApiConfigReq. fundAccount:"
                               << memberText(request.requestParams.fundAccount);
    api().sendQueryStrategyApiConfigReq(request);
}

// New-issue requests of an account whose counter does not take subscriptions are dropped silently.
void VexBizLogic::sendNewSharesMatchingNoReq(const TSQueryNewSharesMatchingNoField &request)
{
    if (isSupportIPO(memberText(request.requestParams.fundAccount)))
        api().sendNewSharesMatchingNoReq(request);
}

void VexBizLogic::sendNewSharesWinningLotReq(const TSQueryNewSharesWinningLotField &request)
{
    if (isSupportIPO(memberText(request.requestParams.fundAccount)))
        api().sendNewSharesWinningLotReq(request);
}

// A subscription is refused while the trade link is down, on its usual reply, like an order: the transport would
// drop it and the page would wait for an answer that never comes. The look-ups keep their silent drop.
void VexBizLogic::sendNewSharesPurchaseReq(const TSNewSharesPurchaseField &request)
{
    if (!isSupportIPO(memberText(request.requestParams.fundAccount)))
        return;
    if (handOver()) {
        api().sendNewSharesPurchaseReq(request);
        return;
    }
    qCWarning(vexBase).noquote() << "trade link down, new share subscription not sent. clientSeqId:"
                                 << memberText(request.requestParams.clientSeqId);
    onNewSharesPurchaseReply(refusedNewSharesPurchase(request, vexbase::linkDownText(QStringLiteral("申购"))));
}

void VexBizLogic::sendNewSharesInfoReq(const TSQueryNewSharesInfoField &request)
{
    if (isSupportIPO(memberText(request.requestParams.fundAccount)))
        api().sendNewSharesInfoReq(request);
}

void VexBizLogic::sendNewSharesPurchaseQuotaReq(const TSQueryNewSharesPurchaseQuotaField &request)
{
    if (isSupportIPO(memberText(request.requestParams.fundAccount)))
        api().sendNewSharesPurchaseQuotaReq(request);
}

void VexBizLogic::sendMDCSecurityInfo(const TSQueryMdcSecurityInfoField &request)
{
    api().sendMDCSecurityInfo(request);
}

void VexBizLogic::sendQueryMaxOrderQtyReq(const TSQueryMaxOrderQtyField &request)
{
    api().sendQueryMaxOrderQtyReq(request);
}

void VexBizLogic::sendBalanceQryReq(const TSQueryBalanceField &request)
{
    logRequest("send query balance request ", memberText(request.requestParams.fundAccount));
    TSCommonRequestParamsField &common = commonPart(request);
    fillAssetProp(common.assetProp, common.fundAccount);
    api().sendBalanceQryReq(request);
}

void VexBizLogic::sendFundAssetsQryReq(const TSQueryFundAssetsField &request)
{
    logRequest("send fund assets request ", memberText(request.requestParams.fundAccount));
    api().sendFundAssetsQryReq(request);
}

void VexBizLogic::sendQueryCreditBalanceReq(const TSQueryBalanceField &request)
{
    logRequest("send credit balance request ", memberText(request.requestParams.fundAccount));
    api().sendQueryCreditBalanceReq(request);
}

void VexBizLogic::sendQueryStockReq(const TSQueryStockField &request)
{
    logRequest("send query stock request ", memberText(request.requestParams.fundAccount));
    TSCommonRequestParamsField &common = commonPart(request);
    fillAssetProp(common.assetProp, common.fundAccount);
    api().sendQueryStockReq(request);
}

void VexBizLogic::sendQueryEntrustReq(const TSQueryEntrustField &request)
{
    logRequest("send query entrust request ", memberText(request.requestParams.fundAccount));
    TSCommonRequestParamsField &common = commonPart(request);
    fillAssetProp(common.assetProp, common.fundAccount);
    api().sendQueryEntrustReq(request);
}

void VexBizLogic::sendQueryExecutionReq(const TSQueryExecutionField &request)
{
    logRequest("send query execution request ", memberText(request.requestParams.fundAccount));
    TSCommonRequestParamsField &common = commonPart(request);
    fillAssetProp(common.assetProp, common.fundAccount);
    api().sendQueryExecutionReq(request);
}

void VexBizLogic::sendQueryCounterEntrustReq(const TSQueryEntrustField &request)
{
    logRequest("send query counter entrust request ", memberText(request.requestParams.fundAccount));
    TSCommonRequestParamsField &common = commonPart(request);
    fillAssetProp(common.assetProp, common.fundAccount);
    api().sendQueryCounterEntrustReq(request);
}

void VexBizLogic::sendQueryCreditCashStockReq(const TSQueryStockField &request)
{
    logRequest("send query credit cash stock request ", memberText(request.requestParams.fundAccount));
    TSCommonRequestParamsField &common = commonPart(request);
    fillAssetProp(common.assetProp, common.fundAccount);
    api().sendQueryCreditCashStockReq(request);
}

void VexBizLogic::sendQueryCreditSubjectsReq(const TSQueryCreditSubjectsField &request)
{
    logRequest("send query credit subjects request ", memberText(request.requestParams.fundAccount));
    TSCommonRequestParamsField &common = commonPart(request);
    fillAssetProp(common.assetProp, common.fundAccount);
    api().sendQueryCreditSubjectsReq(request);
}

void VexBizLogic::sendQueryCustCreditInfoReq(const TSQueryCustCreditInfoField &request)
{
    logRequest("send query cust credit info request ", memberText(request.requestParams.fundAccount));
    api().sendQueryCustCreditInfoReq(request);
}

void VexBizLogic::sendQueryCreditContractInfoReq(const TSQueryCreditContractInfoField &request)
{
    logRequest("send query credit contract info request ", memberText(request.requestParams.fundAccount));
    api().sendQueryCreditContractInfoReq(request);
}

void VexBizLogic::sendQueryMarginSecuritiesLendingMinLimitInfoReq(
    const TSQueryMarginSecuritiesLendingMinLimitField &request)
{
    logRequest(
        "send query MarginSecuritiesLendingMinLimitInfo request ", memberText(request.requestParams.fundAccount));
    api().sendQueryMarginSecuritiesLendingMinLimitInfoReq(request);
}

void VexBizLogic::sendQueryFundAccRelationReq(const TSQueryFundAccRelationField &request)
{
    logRequest("send query fund acc relation request ", memberText(request.requestParams.fundAccount));
    api().sendQueryFundAccRelationReq(request);
}

// Algo tasks and transfers sent while the trade link is down are answered at once with a refusal on their usual
// reply, rather than handed to a transport that would drop them.

void VexBizLogic::sendAlgoTaskReq(const TSAlgoTaskField &request)
{
    logRequest("send algo task request ", memberText(request.requestParams.fundAccount));
    if (handOver()) {
        keepAndSend(
            pendingMutex, inFlightAlgoTasks, linkGeneration.load(), request, [&] { api().sendAlgoTaskReq(request); },
            [this](const QString &seqId) { forgetInFlight(InFlightKind::AlgoTask, seqId); });
        return;
    }
    qCWarning(vexBase).noquote() << "trade link down, algo task not sent. clientSeqId:"
                                 << memberText(request.requestParams.clientSeqId);
    onAlgoTaskReply(refusedAlgoTask(request, vexbase::linkDownText(QStringLiteral("算法任务"))));
}

void VexBizLogic::sendAlgoOperateReq(const TSAlgoOperateFiled &request)
{
    logRequest("send algo operate request ", memberText(request.requestParams.fundAccount));
    if (handOver()) {
        keepAndSend(
            pendingMutex, inFlightAlgoOperations, linkGeneration.load(), request,
            [&] { api().sendAlgoOperateReq(request); },
            [this](const QString &seqId) { forgetInFlight(InFlightKind::AlgoOperation, seqId); });
        return;
    }
    qCWarning(vexBase).noquote() << "trade link down, algo operation not sent. clientSeqId:"
                                 << memberText(request.requestParams.clientSeqId);
    onAlgoOperateReply(
        refusedAlgoOperation(request, vexbase::linkDownText(QStringLiteral("算法指令")), vexbase::kLinkDownCode));
}

void VexBizLogic::sendQueryAlgoTaskReq(const TSQueryAlgoTaskField &request)
{
    logRequest("send query algo task request ", memberText(request.requestParams.fundAccount));
    api().sendQueryAlgoTaskReq(request);
}

void VexBizLogic::sendQueryAlgoStrategyTypeReq(const TSQueryAlgoStrategyTypeField &request)
{
    logRequest("send query algo startegy type request ", memberText(request.UserName));
    api().sendQueryAlgoStrategyTypeReq(request);
}

void VexBizLogic::sendPortfolioInfoManagerReq(
    const TSPortfolioInfoParamField &request, TSProtfolioOperaterEnum operation)
{
    qCDebug(vexBase).noquote() << "send PortfolioInfoManager request "
                               << "fundAccount: " << memberText(request.userParam.UserName)
                               << " opt:" << static_cast<int>(operation);
    api().sendPortfolioInfoManagerReq(request, operation);
}

void VexBizLogic::sendPortfolioDetailManagerReq(
    const TSPortfolioDetailParamField &request, TSProtfolioOperaterEnum operation)
{
    qCDebug(vexBase).noquote() << "send PortfolioDetailManager request "
                               << "fundAccount: " << memberText(request.userParam.UserName)
                               << " opt:" << static_cast<int>(operation);
    api().sendPortfolioDetailManagerReq(request, operation);
}

void VexBizLogic::sendPortfolioInstanceManagerReq(
    const TSPortfolioInstanceParamField &request, TSProtfolioOperaterEnum operation)
{
    qCDebug(vexBase).noquote() << "send PortfolioInstanceManager request "
                               << "fundAccount: " << memberText(request.userParam.UserName)
                               << " opt:" << static_cast<int>(operation);
    api().sendPortfolioInstanceManagerReq(request, operation);
}

void VexBizLogic::sendBankSecTransferReq(const TSBankSecTransferReqField &request)
{
    if (handOver()) {
        TSBankSecTransferReqField kept = request;
        ensureSeqId(commonPart(request));
        kept.requestParams = request.requestParams;
        // The passwords are not kept: the answer that may stand for the reply needs none.
        std::memset(kept.fundPwd, 0, sizeof kept.fundPwd);
        std::memset(kept.bankPwd, 0, sizeof kept.bankPwd);
        keepAndSend(
            pendingMutex, inFlightBankTransfers, linkGeneration.load(), kept,
            [&] { api().sendBankSecTransferReq(request); },
            [this](const QString &seqId) { forgetInFlight(InFlightKind::BankTransfer, seqId); });
        return;
    }
    qCWarning(vexBase).noquote() << "trade link down, bank transfer not sent. clientSeqId:"
                                 << memberText(request.requestParams.clientSeqId);
    onBankSecTransferReply(
        refusedBankTransfer(request, vexbase::linkDownText(QStringLiteral("银证转账")), vexbase::kLinkDownCode));
}

void VexBizLogic::sendBankSecTransferCustBankQueryReq(const TSBankSecTransferCustBankQueryReqField &request)
{
    api().sendBankSecTransferCustBankQueryReq(request);
}

// The history is refused like the transfers while the link is down, so the page is told it was not sent.
void VexBizLogic::sendBankSecTransferQueryReq(const TSBankSecTransferQueryReqField &request)
{
    if (handOver()) {
        api().sendBankSecTransferQueryReq(request);
        return;
    }
    qCWarning(vexBase).noquote() << "trade link down, bank transfer history query not sent. clientSeqId:"
                                 << memberText(request.requestParams.clientSeqId);
    TSBankSecTransferQueryReplyField reply {};
    reply.responseParams = refusalHeader(request.requestParams, vexbase::linkDownText(QStringLiteral("转账流水查询")));
    onBankSecTransferQueryReply(reply);
}

void VexBizLogic::sendTransferReq(const TSTransferReqField &request)
{
    if (handOver()) {
        keepAndSend(
            pendingMutex, inFlightTransfers, linkGeneration.load(), request, [&] { api().sendTransferReq(request); },
            [this](const QString &seqId) { forgetInFlight(InFlightKind::Transfer, seqId); });
        return;
    }
    qCWarning(vexBase).noquote() << "trade link down, transfer not sent. clientSeqId:"
                                 << memberText(request.requestParams.clientSeqId);
    onTransferReply(
        refusedTransfer(request, vexbase::linkDownText(QStringLiteral("资金调拨")), vexbase::kLinkDownCode));
}

void VexBizLogic::sendTransferQueryReq(const TSTransferQueryReqField &request)
{
    api().sendTransferQueryReq(request);
}
