/*
 * Passes each request to the gateway client through one of two wrappers. Logins, look-ups and the
 * like go through deliver; subscriptions, algo work, transfers and the bank transfer history go
 * through sendOrRefuse, whose refusal lambda feeds a made-up reply to the same handler that takes
 * the real answer. Algo tasks, algo operations and both kinds of transfer are also kept in maps
 * guarded by pendingMutex, by client sequence id and with the link generation. For those the order
 * is fixed: the id is filled in, the entry is kept, and only then is the request sent.
 */
#include "VexBizLogic.h"
#include "VexReplyChecks.h"

#include "VexComUtils.h"

#include <QDebug>
#include <QMutexLocker>
#include <RecordTextQt.h>

#include <cstring>

// Asynchronous requests: at most one preparatory step, then the same record goes to the gateway client.
// Exceptions of the gateway client (no transport before init or after destroy) reach the caller; a request the
// transport drops on a live link is refused or dropped here (deliver, sendOrRefuse), never thrown.

namespace {

// The object behind the reference must not have been defined const, since writing to such an
// object through this cast is undefined behaviour.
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
    // An id that the caller has set stays, so the caller can still recognise the answer by it.
    if (common.clientSeqId[0] != '\0')
        return;
    const QByteArray id = QByteArray::number(qulonglong(VexComUtils::GetInstance()->GetClientSeqID()));
    // The capacity given is one less than the member's size, which leaves a byte for the
    // terminator.
    RecordText::fill(common.clientSeqId, id.constData(), std::size_t(id.size()), sizeof common.clientSeqId - 1);
}

// Keeps the request, by its client sequence id, as on its way over the link of the given generation.
template <typename Map, typename Request>
QString keepInFlight(QMutex &mutex, Map &map, quint64 link, const Request &request)
{
    // The id is written into the record before it is read as the map key. When the caller passes
    // the record it is about to send, the sent request therefore carries the very id under which
    // it is kept.
    ensureSeqId(commonPart(request));
    const QString seqId = memberText(request.requestParams.clientSeqId);
    // Held for the map access only and released on return, so the lock is not held while the
    // request is being sent.
    QMutexLocker lock(&mutex);
    // A second request with the same id reuses the entry and replaces the first one, link and
    // request together.
    auto &entry = map[seqId];
    // Ties the entry to one link: a request kept under generation 3 can still be told from newer
    // ones once the counter stands at 4.
    entry.link = link;
    entry.request = request;
    return seqId;
}

// Keeps `kept` as in flight, then sends; a send that throws leaves nothing in flight behind it.
template <typename Map, typename Request, typename Send, typename Forget>
void keepAndSend(QMutex &mutex, Map &map, quint64 link, const Request &kept, Send send, Forget forget)
{
    // Kept before the send because answers are handled on the gateway client's own thread; one
    // that came back quickly could otherwise find no entry.
    const QString seqId = keepInFlight(mutex, map, link, kept);
    try {
        send();
    } catch (...) {
        // The mutex is free again by now, as the locker ended with keepInFlight, so forget can
        // take it.
        forget(seqId);
        // Passes the same exception on, so the code around the send still learns that nothing went
        // out.
        throw;
    }
}

} // namespace

void VexBizLogic::sendLoginReq(const TSLoginParamField &request)
{
    // The lambda holds request by reference, here and in the other forwarders, so deliver has to
    // run it before returning; a deferred call would need a copy. api() is also evaluated inside
    // it, so an exception from there arises within deliver.
    deliver([&] { api().sendLoginReq(request); });
}

void VexBizLogic::sendLogoutReq(const TSLogoutParamField &request)
{
    deliver([&] { api().sendLogoutReq(request); });
}

void VexBizLogic::sendBizHeartBeatReq(const TSBizHeartbeatField &request)
{
    deliver([&] { api().sendBizHeartBeatReq(request); });
}

void VexBizLogic::sendFuncListReq(const TSQueryFuncListField &request)
{
    deliver([&] { api().sendFuncListReq(request); });
}

void VexBizLogic::sendTradingUserInfoUpdateReq(const TSTradingUserInfoUpdateField &request)
{
    deliver([&] { api().sendTradingUserInfoUpdateReq(request); });
}

void VexBizLogic::sendFundAccLoginReq(const TSFundAccLoginField &request)
{
    qCDebug(vexBase).noquote() << "send fund acc login. fundAccount:" << memberText(request.FundAccount);
    deliver([&] { api().sendFundAccLoginReq(request); });
}

void VexBizLogic::sendValidateFundAccPwdReq(const TSValidateFundAccPwdField &request)
{
    qCDebug(vexBase).noquote() << "sendValidateFundAccPwdReq. fundAccount:" << memberText(request.fundAccount);
    deliver([&] { api().sendValidateFundAccPwdReq(request); });
}

void VexBizLogic::sendQueryStrategyApiConfigReq(const TSQueryStrategyApiConfigField &request)
{
    qCDebug(vexBase).noquote() << "sendQueryStrategyApiConfigReq. fundAccount:"
                               << memberText(request.requestParams.fundAccount);
    deliver([&] { api().sendQueryStrategyApiConfigReq(request); });
}

// New-issue requests of an account whose counter does not take subscriptions are dropped silently.
void VexBizLogic::sendNewSharesMatchingNoReq(const TSQueryNewSharesMatchingNoField &request)
{
    if (isSupportIPO(memberText(request.requestParams.fundAccount)))
        deliver([&] { api().sendNewSharesMatchingNoReq(request); });
}

void VexBizLogic::sendNewSharesWinningLotReq(const TSQueryNewSharesWinningLotField &request)
{
    if (isSupportIPO(memberText(request.requestParams.fundAccount)))
        deliver([&] { api().sendNewSharesWinningLotReq(request); });
}

// A subscription that cannot go out (the link down, or dropped by the transport) is refused on its usual reply, like
// an order: the page would wait for an answer that never comes. The look-ups keep their silent drop.
void VexBizLogic::sendNewSharesPurchaseReq(const TSNewSharesPurchaseField &request)
{
    // Tested ahead of the refusal path: an account without subscriptions gets no reply at all,
    // while a supported one whose request cannot go out gets a refused reply.
    if (!isSupportIPO(memberText(request.requestParams.fundAccount)))
        return;
    // The second lambda gives the refusal to onNewSharesPurchaseReply, so the page needs no
    // separate path for a failed send. A subscription is not entered in any in-flight map here.
    sendOrRefuse(
        "new share subscription", request.requestParams, QStringLiteral("申购"),
        [&] { api().sendNewSharesPurchaseReq(request); },
        [&](const QString &why) { onNewSharesPurchaseReply(refusedNewSharesPurchase(request, why)); });
}

void VexBizLogic::sendNewSharesInfoReq(const TSQueryNewSharesInfoField &request)
{
    if (isSupportIPO(memberText(request.requestParams.fundAccount)))
        deliver([&] { api().sendNewSharesInfoReq(request); });
}

void VexBizLogic::sendNewSharesPurchaseQuotaReq(const TSQueryNewSharesPurchaseQuotaField &request)
{
    if (isSupportIPO(memberText(request.requestParams.fundAccount)))
        deliver([&] { api().sendNewSharesPurchaseQuotaReq(request); });
}

void VexBizLogic::sendMDCSecurityInfo(const TSQueryMdcSecurityInfoField &request)
{
    deliver([&] { api().sendMDCSecurityInfo(request); });
}

void VexBizLogic::sendQueryMaxOrderQtyReq(const TSQueryMaxOrderQtyField &request)
{
    deliver([&] { api().sendQueryMaxOrderQtyReq(request); });
}

void VexBizLogic::sendBalanceQryReq(const TSQueryBalanceField &request)
{
    logRequest("send query balance request ", memberText(request.requestParams.fundAccount));
    // common is a reference into request itself, so what is filled in through it is what the
    // lambda below sends.
    TSCommonRequestParamsField &common = commonPart(request);
    // Must come before deliver. It gets the account as well as the destination, so callers need
    // not set the asset property for this query themselves.
    fillAssetProp(common.assetProp, common.fundAccount);
    deliver([&] { api().sendBalanceQryReq(request); });
}

void VexBizLogic::sendFundAssetsQryReq(const TSQueryFundAssetsField &request)
{
    logRequest("send fund assets request ", memberText(request.requestParams.fundAccount));
    deliver([&] { api().sendFundAssetsQryReq(request); });
}

void VexBizLogic::sendQueryCreditBalanceReq(const TSQueryBalanceField &request)
{
    logRequest("send credit balance request ", memberText(request.requestParams.fundAccount));
    // Unlike sendBalanceQryReq, this leaves the asset property as the caller set it.
    deliver([&] { api().sendQueryCreditBalanceReq(request); });
}

void VexBizLogic::sendQueryStockReq(const TSQueryStockField &request)
{
    logRequest("send query stock request ", memberText(request.requestParams.fundAccount));
    TSCommonRequestParamsField &common = commonPart(request);
    fillAssetProp(common.assetProp, common.fundAccount);
    deliver([&] { api().sendQueryStockReq(request); });
}

void VexBizLogic::sendQueryEntrustReq(const TSQueryEntrustField &request)
{
    logRequest("send query entrust request ", memberText(request.requestParams.fundAccount));
    TSCommonRequestParamsField &common = commonPart(request);
    // Matters for the answer too: if the reply carries the property back, storeOrderPage picks the
    // store by it, and a blank one is taken as "0".
    fillAssetProp(common.assetProp, common.fundAccount);
    deliver([&] { api().sendQueryEntrustReq(request); });
}

void VexBizLogic::sendQueryExecutionReq(const TSQueryExecutionField &request)
{
    logRequest("send query execution request ", memberText(request.requestParams.fundAccount));
    TSCommonRequestParamsField &common = commonPart(request);
    // onQueryExecutionReply picks the store by account type, so a property carried back from here
    // would only label the event payload.
    fillAssetProp(common.assetProp, common.fundAccount);
    deliver([&] { api().sendQueryExecutionReq(request); });
}

void VexBizLogic::sendQueryCounterEntrustReq(const TSQueryEntrustField &request)
{
    logRequest("send query counter entrust request ", memberText(request.requestParams.fundAccount));
    TSCommonRequestParamsField &common = commonPart(request);
    fillAssetProp(common.assetProp, common.fundAccount);
    // Takes the same request type as sendQueryEntrustReq and is prepared the same way; only the
    // gateway call differs.
    deliver([&] { api().sendQueryCounterEntrustReq(request); });
}

void VexBizLogic::sendQueryCreditCashStockReq(const TSQueryStockField &request)
{
    logRequest("send query credit cash stock request ", memberText(request.requestParams.fundAccount));
    TSCommonRequestParamsField &common = commonPart(request);
    fillAssetProp(common.assetProp, common.fundAccount);
    deliver([&] { api().sendQueryCreditCashStockReq(request); });
}

void VexBizLogic::sendQueryCreditSubjectsReq(const TSQueryCreditSubjectsField &request)
{
    logRequest("send query credit subjects request ", memberText(request.requestParams.fundAccount));
    TSCommonRequestParamsField &common = commonPart(request);
    fillAssetProp(common.assetProp, common.fundAccount);
    deliver([&] { api().sendQueryCreditSubjectsReq(request); });
}

void VexBizLogic::sendQueryCustCreditInfoReq(const TSQueryCustCreditInfoField &request)
{
    logRequest("send query cust credit info request ", memberText(request.requestParams.fundAccount));
    // The record goes out exactly as the caller filled it, with no asset property added.
    deliver([&] { api().sendQueryCustCreditInfoReq(request); });
}

void VexBizLogic::sendQueryCreditContractInfoReq(const TSQueryCreditContractInfoField &request)
{
    logRequest("send query credit contract info request ", memberText(request.requestParams.fundAccount));
    deliver([&] { api().sendQueryCreditContractInfoReq(request); });
}

void VexBizLogic::sendQueryMarginSecuritiesLendingMinLimitInfoReq(
    const TSQueryMarginSecuritiesLendingMinLimitField &request)
{
    logRequest(
        "send query MarginSecuritiesLendingMinLimitInfo request ", memberText(request.requestParams.fundAccount));
    deliver([&] { api().sendQueryMarginSecuritiesLendingMinLimitInfoReq(request); });
}

void VexBizLogic::sendQueryFundAccRelationReq(const TSQueryFundAccRelationField &request)
{
    logRequest("send query fund acc relation request ", memberText(request.requestParams.fundAccount));
    deliver([&] { api().sendQueryFundAccRelationReq(request); });
}

// Algo tasks and transfers that cannot go out (the trade link down, or dropped by the transport) are answered at once
// with a refusal on their usual reply; nothing of them stays in flight.

void VexBizLogic::sendAlgoTaskReq(const TSAlgoTaskField &request)
{
    logRequest("send algo task request ", memberText(request.requestParams.fundAccount));
    // Keeping and sending both happen inside the first lambda, so if sendOrRefuse decides not to
    // run it, there is no entry to take back.
    sendOrRefuse(
        "algo task", request.requestParams, QStringLiteral("算法任务"),
        [&] {
            // linkGeneration is read as the lambda runs, just before the send, so the entry names
            // the link in use then rather than one from an earlier moment.
            keepAndSend(
                pendingMutex, inFlightAlgoTasks, linkGeneration.load(), request,
                [&] { api().sendAlgoTaskReq(request); },
                [this](const QString &seqId) { forgetInFlight(InFlightKind::AlgoTask, seqId); });
        },
        [&](const QString &why) { onAlgoTaskReply(refusedAlgoTask(request, why)); });
}

void VexBizLogic::sendAlgoOperateReq(const TSAlgoOperateFiled &request)
{
    logRequest("send algo operate request ", memberText(request.requestParams.fundAccount));
    sendOrRefuse(
        "algo operation", request.requestParams, QStringLiteral("算法指令"),
        [&] {
            // Each kind of request has its own map, so an operation and a task that happen to
            // share a sequence id do not overwrite each other. The InFlightKind given to
            // forgetInFlight must name the map used here, or a failed send would leave its entry
            // behind.
            keepAndSend(
                pendingMutex, inFlightAlgoOperations, linkGeneration.load(), request,
                [&] { api().sendAlgoOperateReq(request); },
                [this](const QString &seqId) { forgetInFlight(InFlightKind::AlgoOperation, seqId); });
        },
        [&](const QString &why) { onAlgoOperateReply(refusedAlgoOperation(request, why, vexbase::kLinkDownCode)); });
}

void VexBizLogic::sendQueryAlgoTaskReq(const TSQueryAlgoTaskField &request)
{
    logRequest("send query algo task request ", memberText(request.requestParams.fundAccount));
    // A look-up changes nothing at the other end, so it is neither kept in flight nor answered
    // with a refusal.
    deliver([&] { api().sendQueryAlgoTaskReq(request); });
}

void VexBizLogic::sendQueryAlgoStrategyTypeReq(const TSQueryAlgoStrategyTypeField &request)
{
    // This request is logged by user name, although logRequest prints it under the fundAccount
    // label.
    logRequest("send query algo startegy type request ", memberText(request.UserName));
    deliver([&] { api().sendQueryAlgoStrategyTypeReq(request); });
}

void VexBizLogic::sendPortfolioInfoManagerReq(
    const TSPortfolioInfoParamField &request, TSProtfolioOperaterEnum operation)
{
    // The value logged as fundAccount is the record's userParam.UserName; the same goes for the
    // two portfolio requests below.
    qCDebug(vexBase).noquote() << "send PortfolioInfoManager request "
                               << "fundAccount: " << memberText(request.userParam.UserName)
                               << " opt:" << static_cast<int>(operation);
    // The operation travels beside the record, not in it, so one request type serves all
    // operations.
    deliver([&] { api().sendPortfolioInfoManagerReq(request, operation); });
}

void VexBizLogic::sendPortfolioDetailManagerReq(
    const TSPortfolioDetailParamField &request, TSProtfolioOperaterEnum operation)
{
    qCDebug(vexBase).noquote() << "send PortfolioDetailManager request "
                               << "fundAccount: " << memberText(request.userParam.UserName)
                               << " opt:" << static_cast<int>(operation);
    deliver([&] { api().sendPortfolioDetailManagerReq(request, operation); });
}

void VexBizLogic::sendPortfolioInstanceManagerReq(
    const TSPortfolioInstanceParamField &request, TSProtfolioOperaterEnum operation)
{
    qCDebug(vexBase).noquote() << "send PortfolioInstanceManager request "
                               << "fundAccount: " << memberText(request.userParam.UserName)
                               << " opt:" << static_cast<int>(operation);
    deliver([&] { api().sendPortfolioInstanceManagerReq(request, operation); });
}

void VexBizLogic::sendBankSecTransferReq(const TSBankSecTransferReqField &request)
{
    sendOrRefuse(
        "bank transfer", request.requestParams, QStringLiteral("银证转账"),
        [&] {
            // A separate copy is kept because its passwords are blanked below, while request must
            // still hold them when it is sent.
            TSBankSecTransferReqField kept = request;
            ensureSeqId(commonPart(request));
            // Brings the id just ensured in request over to the copy. If request came with a blank
            // id and was given 57, kept now has 57 too; without this step keepInFlight would find
            // the copy's id blank and draw another, and the answer to 57 would match no entry.
            kept.requestParams = request.requestParams;
            // The passwords are not kept: the answer that may stand for the reply needs none.
            std::memset(kept.fundPwd, 0, sizeof kept.fundPwd);
            // sizeof covers the whole member, so no characters remain behind an early terminator.
            std::memset(kept.bankPwd, 0, sizeof kept.bankPwd);
            // The blanked copy is what the map receives, while the lambda sends the full request.
            // Swapping the two would put the passwords in the map and send empty ones.
            keepAndSend(
                pendingMutex, inFlightBankTransfers, linkGeneration.load(), kept,
                [&] { api().sendBankSecTransferReq(request); },
                [this](const QString &seqId) { forgetInFlight(InFlightKind::BankTransfer, seqId); });
        },
        [&](const QString &why) { onBankSecTransferReply(refusedBankTransfer(request, why, vexbase::kLinkDownCode)); });
}

void VexBizLogic::sendBankSecTransferCustBankQueryReq(const TSBankSecTransferCustBankQueryReqField &request)
{
    deliver([&] { api().sendBankSecTransferCustBankQueryReq(request); });
}

// The history is refused like the transfers when it cannot go out, so the page is told it was not sent.
void VexBizLogic::sendBankSecTransferQueryReq(const TSBankSecTransferQueryReqField &request)
{
    // Nothing is kept in flight for the history, so sendOrRefuse can only settle a failure to
    // send, not an answer lost after a drop.
    sendOrRefuse(
        "bank transfer history query", request.requestParams, QStringLiteral("转账流水查询"),
        [&] { api().sendBankSecTransferQueryReq(request); },
        [&](const QString &why) {
            // Value-initialised, so apart from the header set next the reply is all zeros and
            // carries no records.
            TSBankSecTransferQueryReplyField reply {};
            reply.responseParams = refusalHeader(request.requestParams, why);
            onBankSecTransferQueryReply(reply);
        });
}

void VexBizLogic::sendTransferReq(const TSTransferReqField &request)
{
    sendOrRefuse(
        "transfer", request.requestParams, QStringLiteral("资金调拨"),
        [&] {
            // The record is kept whole here; no member is blanked as for a bank transfer.
            // ensureSeqId completes request itself, so the entry and the sent record share one id.
            keepAndSend(
                pendingMutex, inFlightTransfers, linkGeneration.load(), request,
                [&] { api().sendTransferReq(request); },
                [this](const QString &seqId) { forgetInFlight(InFlightKind::Transfer, seqId); });
        },
        [&](const QString &why) { onTransferReply(refusedTransfer(request, why, vexbase::kLinkDownCode)); });
}

void VexBizLogic::sendTransferQueryReq(const TSTransferQueryReqField &request)
{
    // Goes through deliver, so unlike the bank transfer history a query that is dropped produces
    // no refused reply from here.
    deliver([&] { api().sendTransferQueryReq(request); });
}
