#pragma once

#include "CTradeCenterSpi.h"
#include "TradeRecords.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

// Raised by a request that the transport dropped on a live link (the gateway took no data for the transport's whole
// send wait, the client is being released, or its write found the connection reset and ended the link): it never
// reached the gateway. While the link is down requests are dropped without it, as the link's notices have told the
// caller.
class CTradelinkNotSent : public std::runtime_error
{
public:
    explicit CTradelinkNotSent(int messageType)
        : std::runtime_error("request " + std::to_string(messageType) + " not sent")
        , m_type(messageType)
    {
    }
    int messageType() const { return m_type; }

private:
    int m_type;
};

// What a caller waiting for one reply holds (CTradelink::keepReadingForReply); letting it go ends the wait's hold.
class CTradelinkReplyWait
{
public:
    CTradelinkReplyWait() = default;
    CTradelinkReplyWait(const CTradelinkReplyWait &) = delete;
    CTradelinkReplyWait &operator=(const CTradelinkReplyWait &) = delete;
    virtual ~CTradelinkReplyWait() = default;
    // Whether the awaited reply has been read off the link; its callback may still be queued behind others.
    virtual bool replyRead() const = 0;
    // How many replies had been read off the link when the wait began (CTradelink::calledBackReadMark): a reply of a
    // mark at or below it was read before the request went out, and is never its answer. 0: nothing told.
    virtual std::uint64_t readMark() const { return 0; }
    // How many replies of the awaited type (and of its client sequence id, where the reply carries one) have been read
    // off the link since the wait began: more than one when the late answers of earlier requests came first.
    virtual int repliesReadSince() const { return replyRead() ? 1 : 0; }
};

// Request interface of the trade gateway client. Calling order: createTradeApi, registerSpi, init (or
// initWithTerminalInfo), connect, requests, release. Misuse raises std::invalid_argument; a request
// without a transport (before init, after release) raises std::domain_error "netHandle is nullptr", and one the
// transport dropped raises CTradelinkNotSent. Requests are fire-and-forget: answers come through CTradeCenterSpi.
class CTradelink
{
public:
    // A new client, owned by the caller: release, then delete (deleting alone also releases it).
    static CTradelink *createTradeApi();
    // Replies are numbered as they are read off the link, 1 on; this is the number of the reply whose callback runs
    // on the calling thread, 0 outside such a callback (or for a reply handed on without being read off a link).
    static std::uint64_t calledBackReadMark();

    virtual void getUserCfgInfo(QString &userName, QString &mac, QString &internetIp) = 0;
    virtual QString getClientFeatureCode() = 0;
    virtual QString getEncryt(QString text) = 0;
    virtual QString getDecryt(QString text) = 0;
    virtual void initWithTerminalInfo(
        const char *address, int port, const char *ipLookupUrl, const char *terminalInfo, bool headerFlag)
        = 0;
    virtual void init(const char *address, int port, const char *ipLookupUrl) = 0;
    virtual void registerSpi(CTradeCenterSpi *spi) = 0;
    virtual void connect(bool reconnect, bool ssl) = 0;
    virtual void release() = 0;
    virtual void sendLoginReq(const TSLoginParamField &) = 0;
    virtual void sendLogoutReq(const TSLogoutParamField &) = 0;
    virtual void sendBizHeartBeatReq(const TSBizHeartbeatField &) = 0;
    virtual void sendFuncListReq(const TSQueryFuncListField &) = 0;
    virtual void sendTradingUserInfoUpdateReq(const TSTradingUserInfoUpdateField &) = 0;
    virtual void sendValidateFundAccPwdReq(const TSValidateFundAccPwdField &) = 0;
    virtual void sendFundAccLoginReq(const TSFundAccLoginField &) = 0;
    virtual QString getInternetIpAddress() = 0;
    virtual void sendNewSharesPurchaseReq(const TSNewSharesPurchaseField &) = 0;
    virtual void sendNewSharesMatchingNoReq(const TSQueryNewSharesMatchingNoField &) = 0;
    virtual void sendNewSharesWinningLotReq(const TSQueryNewSharesWinningLotField &) = 0;
    virtual void sendNewSharesInfoReq(const TSQueryNewSharesInfoField &) = 0;
    virtual void sendNewSharesPurchaseQuotaReq(const TSQueryNewSharesPurchaseQuotaField &) = 0;
    virtual void sendEntrustReq(const TSSingleEntrustField &) = 0;
    virtual void sendSingleCancellationReq(const TSSingleCancellationField &) = 0;
    virtual void sendMDCSecurityInfo(const TSQueryMdcSecurityInfoField &) = 0;
    virtual void sendQueryStrategyApiConfigReq(const TSQueryStrategyApiConfigField &) = 0;
    virtual void sendQueryMaxOrderQtyReq(const TSQueryMaxOrderQtyField &) = 0;
    virtual void sendBalanceQryReq(const TSQueryBalanceField &) = 0;
    virtual void sendFundAssetsQryReq(const TSQueryFundAssetsField &) = 0;
    virtual void sendQueryCreditBalanceReq(const TSQueryBalanceField &) = 0;
    virtual void sendQueryStockReq(const TSQueryStockField &) = 0;
    virtual void sendQueryEntrustReq(const TSQueryEntrustField &) = 0;
    virtual void sendQueryExecutionReq(const TSQueryExecutionField &) = 0;
    virtual void sendQueryCounterEntrustReq(const TSQueryEntrustField &) = 0;
    virtual void sendQueryCreditCashStockReq(const TSQueryStockField &) = 0;
    virtual void sendQueryCreditSubjectsReq(const TSQueryCreditSubjectsField &) = 0;
    virtual void sendQueryCustCreditInfoReq(const TSQueryCustCreditInfoField &) = 0;
    virtual void sendQueryCreditContractInfoReq(const TSQueryCreditContractInfoField &) = 0;
    virtual void sendQueryMarginSecuritiesLendingMinLimitInfoReq(const TSQueryMarginSecuritiesLendingMinLimitField &)
        = 0;
    virtual void sendQueryFundAccRelationReq(const TSQueryFundAccRelationField &) = 0;
    virtual void sendAlgoTaskReq(const TSAlgoTaskField &) = 0;
    virtual void sendAlgoOperateReq(const TSAlgoOperateFiled &) = 0;
    virtual void sendQueryAlgoTaskReq(const TSQueryAlgoTaskField &) = 0;
    virtual void sendQueryAlgoStrategyTypeReq(const TSQueryAlgoStrategyTypeField &) = 0;
    virtual void sendPortfolioInfoManagerReq(const TSPortfolioInfoParamField &, TSProtfolioOperaterEnum) = 0;
    virtual void sendPortfolioDetailManagerReq(const TSPortfolioDetailParamField &, TSProtfolioOperaterEnum) = 0;
    virtual void sendPortfolioInstanceManagerReq(const TSPortfolioInstanceParamField &, TSProtfolioOperaterEnum) = 0;
    virtual void sendBankSecTransferReq(const TSBankSecTransferReqField &) = 0;
    virtual void sendBankSecTransferCustBankQueryReq(const TSBankSecTransferCustBankQueryReqField &) = 0;
    virtual void sendBankSecTransferQueryReq(const TSBankSecTransferQueryReqField &) = 0;
    virtual void sendTransferReq(const TSTransferReqField &) = 0;
    virtual void sendTransferQueryReq(const TSTransferQueryReqField &) = 0;
    // Whether a request handed over now would reach a live link; the transport drops frames while it is down.
    // Without a transport it raises like a request. A client that cannot tell says true.
    virtual bool isLinkUp() { return true; }
    // For a caller about to wait for a reply: while the result is held, reading the link goes on past the callback
    // queue's bound (up to twice it), so that the reply is read behind what is queued. Null: nothing to keep open.
    std::shared_ptr<void> keepReadingForReply() { return keepReadingForReply(0, std::string()); }
    // The same, awaiting a reply of the given message type (0: none in particular): the first one read while the
    // result is held is queued for its callback whatever the queue holds, never refused for room, and the result
    // tells once it has been read. Take it just before the request goes out: a reply read before it was taken (the
    // late answer to an earlier request of the kind, read and still queued) is not the awaited one. With a client
    // sequence id, and for a reply type that carries one (the fund-account login and password check results), only the
    // reply echoing that id is the awaited one; one of another id (the late answer to an earlier request) is treated as
    // any other reply.
    std::shared_ptr<CTradelinkReplyWait> keepReadingForReply(int replyType)
    {
        return keepReadingForReply(replyType, std::string());
    }
    virtual std::shared_ptr<CTradelinkReplyWait> keepReadingForReply(int replyType, const std::string &clientSeqId)
    {
        static_cast<void>(replyType);
        static_cast<void>(clientSeqId);
        return nullptr;
    }

    CTradelink() = default;
    CTradelink(const CTradelink &) = default;
    CTradelink(CTradelink &&) = default;
    CTradelink &operator=(const CTradelink &) = default;
    CTradelink &operator=(CTradelink &&) = default;
    virtual ~CTradelink() = default;
};
