#pragma once

#include "CTradelink.h"
#include "HeartbeatWatch.h"
#include "ReplyLimits.h"
#include "StringCipher.h"
#include "TaskDispatcher.h"

#include <QMutex>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

class IHvComModule;
struct tagRecDataMessage;
struct tagNotifyMessage;
struct tagSendDataMessage;
struct tagHvComSettings;
class CRingDispatch;

namespace vex {
class ISystemInfo;
class TerminalInfo;
}
namespace com::halvanesec::trellon::plenwise::model {
class KalMessage;
class CommonRequestParams;
} // namespace com::halvanesec::trellon::plenwise::model

namespace tradelink::detail {
// Test hook: called on the reading thread with each reply's type and number, once the reply is numbered and before it
// is looked for among the replies callers wait for. Null (the default): nothing is called.
using ReplyNumberedHook = void (*)(int replyType, std::uint64_t mark);
void setReplyNumberedHook(ReplyNumberedHook hook);
} // namespace tradelink::detail

// The one implementation of CTradelink. Its strings are guarded by one mutex, so a request on one
// thread and a heartbeat answer on the dispatcher thread never see a half-written value.
class CTradelinkImp : public CTradelink
{
public:
    using KalMessage = com::halvanesec::trellon::plenwise::model::KalMessage;
    using CommonRequestParams = com::halvanesec::trellon::plenwise::model::CommonRequestParams;

    static constexpr std::size_t kDefaultCallbackQueueBytes = std::size_t(64) << 20;

    CTradelinkImp();
    ~CTradelinkImp() override;

    void getUserCfgInfo(QString &userName, QString &mac, QString &internetIp) override;
    QString getClientFeatureCode() override;
    QString getEncryt(QString text) override;
    QString getDecryt(QString text) override;
    void initWithTerminalInfo(
        const char *address, int port, const char *ipLookupUrl, const char *terminalInfo, bool headerFlag) override;
    void init(const char *address, int port, const char *ipLookupUrl) override;
    void registerSpi(CTradeCenterSpi *spi) override;
    void connect(bool reconnect, bool ssl) override;
    void release() override;
    void sendLoginReq(const TSLoginParamField &) override;
    void sendLogoutReq(const TSLogoutParamField &) override;
    void sendBizHeartBeatReq(const TSBizHeartbeatField &) override;
    void sendFuncListReq(const TSQueryFuncListField &) override;
    void sendTradingUserInfoUpdateReq(const TSTradingUserInfoUpdateField &) override;
    void sendValidateFundAccPwdReq(const TSValidateFundAccPwdField &) override;
    void sendFundAccLoginReq(const TSFundAccLoginField &) override;
    QString getInternetIpAddress() override;
    bool isLinkUp() override;
    void sendNewSharesPurchaseReq(const TSNewSharesPurchaseField &) override;
    void sendNewSharesMatchingNoReq(const TSQueryNewSharesMatchingNoField &) override;
    void sendNewSharesWinningLotReq(const TSQueryNewSharesWinningLotField &) override;
    void sendNewSharesInfoReq(const TSQueryNewSharesInfoField &) override;
    void sendNewSharesPurchaseQuotaReq(const TSQueryNewSharesPurchaseQuotaField &) override;
    void sendEntrustReq(const TSSingleEntrustField &) override;
    void sendSingleCancellationReq(const TSSingleCancellationField &) override;
    void sendMDCSecurityInfo(const TSQueryMdcSecurityInfoField &) override;
    void sendQueryStrategyApiConfigReq(const TSQueryStrategyApiConfigField &) override;
    void sendQueryMaxOrderQtyReq(const TSQueryMaxOrderQtyField &) override;
    void sendBalanceQryReq(const TSQueryBalanceField &) override;
    void sendFundAssetsQryReq(const TSQueryFundAssetsField &) override;
    void sendQueryCreditBalanceReq(const TSQueryBalanceField &) override;
    void sendQueryStockReq(const TSQueryStockField &) override;
    void sendQueryEntrustReq(const TSQueryEntrustField &) override;
    void sendQueryExecutionReq(const TSQueryExecutionField &) override;
    void sendQueryCounterEntrustReq(const TSQueryEntrustField &) override;
    void sendQueryCreditCashStockReq(const TSQueryStockField &) override;
    void sendQueryCreditSubjectsReq(const TSQueryCreditSubjectsField &) override;
    void sendQueryCustCreditInfoReq(const TSQueryCustCreditInfoField &) override;
    void sendQueryCreditContractInfoReq(const TSQueryCreditContractInfoField &) override;
    void sendQueryMarginSecuritiesLendingMinLimitInfoReq(const TSQueryMarginSecuritiesLendingMinLimitField &) override;
    void sendQueryFundAccRelationReq(const TSQueryFundAccRelationField &) override;
    void sendAlgoTaskReq(const TSAlgoTaskField &) override;
    void sendAlgoOperateReq(const TSAlgoOperateFiled &) override;
    void sendQueryAlgoTaskReq(const TSQueryAlgoTaskField &) override;
    void sendQueryAlgoStrategyTypeReq(const TSQueryAlgoStrategyTypeField &) override;
    void sendPortfolioInfoManagerReq(const TSPortfolioInfoParamField &, TSProtfolioOperaterEnum) override;
    void sendPortfolioDetailManagerReq(const TSPortfolioDetailParamField &, TSProtfolioOperaterEnum) override;
    void sendPortfolioInstanceManagerReq(const TSPortfolioInstanceParamField &, TSProtfolioOperaterEnum) override;
    void sendBankSecTransferReq(const TSBankSecTransferReqField &) override;
    void sendBankSecTransferCustBankQueryReq(const TSBankSecTransferCustBankQueryReqField &) override;
    void sendBankSecTransferQueryReq(const TSBankSecTransferQueryReqField &) override;
    void sendTransferReq(const TSTransferReqField &) override;
    void sendTransferQueryReq(const TSTransferQueryReqField &) override;

    // Terminal identification.
    QString getReqAddress();
    QString getClientVersion();
    QString httpGet(const QString &url);
    QString getCpuId();
    QString getDiskSerialNumber();
    QString getSystemDiskInfo();

    // The machine's values; by default the platform's. Takes effect for the next build.
    void setSystemInfo(std::shared_ptr<vex::ISystemInfo> info);
    // How long a failed internet-address look-up is remembered before the service is asked again.
    void setIpLookupRetryInterval(std::chrono::milliseconds interval);

    // Send path, shared by every request operation.
    void fillCommonRequestParams(CommonRequestParams &params, const TSCommonRequestParamsField &record);
    void packSendRecord(const KalMessage &envelope, tagSendDataMessage &record);
    static void releaseSendRecord(tagSendDataMessage &record);

    // How far one reply may expand into records; a reply past them is refused whole. Takes effect for
    // the transport that the next init creates, so set it before init.
    void setReplyLimits(const vex::ReplyLimits &limits);
    // Transport settings (trusted CA file, send budget and wait, ...), applied when init creates the transport. By
    // default the transport's own, but for the send wait the setting "tradelink/sendWaitMs" gives, when above 0.
    void setTransportSettings(const tagHvComSettings &settings);
    // Heartbeats that may go unanswered in a row before the next one treats the link as dropped (it disconnects,
    // and the client hears code 1 as for any lost link). By default the setting "tradelink/heartbeatMissLimit",
    // else 3; 0 or less: the default. Heartbeats sent less than minGapMs apart count as one.
    void setHeartbeatMissLimit(int limit, int minGapMs = vex::HeartbeatWatch::kDefaultMinGapMs);
    int unansweredHeartbeats() const;
    // Bytes the callback queue may hold, once parsed, before reading the link is held back (it goes on at half of
    // it). By default the setting "tradelink/callbackQueueBytes", else 64 MiB; 0: no bound. Takes effect at init.
    void setCallbackQueueBound(std::size_t bytes);
    using CTradelink::keepReadingForReply;
    std::shared_ptr<CTradelinkReplyWait> keepReadingForReply(int replyType, const std::string &clientSeqId) override;
    // Whether the callback queue is full now, and so reading the links of the process held back.
    static bool readingHeldBack();
    // The bytes the callback queue holds now, as it counts them against its bound.
    static std::size_t callbackQueueBytes();
    // How many replies have been read off the links of the process (pushes not counted).
    static std::uint64_t repliesRead();

    // Transport callbacks. A watch given is told of heartbeat answers and of new connections.
    static bool onRecData(const tagRecDataMessage &message, const vex::ReplyLimits &limits = vex::ReplyLimits(),
        vex::HeartbeatWatch *watch = nullptr);
    static bool onNotify(const tagNotifyMessage &notice, vex::HeartbeatWatch *watch = nullptr);
    // The receive path of one frame body on the caller's thread, with the refusals of onRecData: its handler
    // builds the records and calls the registered callback object before this returns.
    static bool handleFrame(const tagRecDataMessage &message, const vex::ReplyLimits &limits = vex::ReplyLimits());

    // Process-wide site code, read under its mutex.
    static QString currentSiteCode();
    // Called by the heartbeat answer on the dispatcher thread.
    static void updateSiteCode(const QString &code);

private:
    std::shared_ptr<IHvComModule> transport() const;
    std::shared_ptr<IHvComModule> requireTransport() const;
    void send(const KalMessage &envelope);
    QString featureCodeForRequest();
    // Holds reading this client's link back while the dispatcher's queue is full (until m_readingHold stops).
    void holdReadingWith(const std::shared_ptr<CRingDispatch> &dispatcher);

    // Machine values, internet address and version behind the string; locks on its own.
    const std::unique_ptr<vex::TerminalInfo> m_terminal;
    // Shared with the transport's callbacks, which may run on after the client is gone.
    const std::shared_ptr<vex::HeartbeatWatch> m_heartbeats;
    mutable QMutex m_mutex; // guards every member below
    std::shared_ptr<IHvComModule> m_netHandle;
    QString m_address;
    QString m_port;
    QString m_reqAddress;
    QString m_clientId;
    bool m_terminalInfoPreset = false;
    bool m_headerFlag = true;
    bool m_tls = false;
    vex::ReplyLimits m_replyLimits;
    std::shared_ptr<const tagHvComSettings> m_transportSettings;
    std::size_t m_queueBound;
    StringCipher m_cipher;
    // Holds this client's link back while the dispatcher of its latest init is full.
    vex::HoldListening m_readingHold;
};
