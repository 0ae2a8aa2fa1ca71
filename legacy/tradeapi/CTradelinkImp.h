#pragma once

#include "CRingDispatch.h"
#include "CTradelink.h"
#include "EverySecond.h"
#include "IHvComModule.h"
#include "KalApiGateway.pb.h"
#include "ReadGate.h"
#include "ReplyLimits.h"
#include "StringCipher.h"
#include "trellon.transaction.push.pb.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <vector>

namespace hvtradeapi {

using hvlegacy::StringCipher;

namespace kal = com::halvanesec::trellon::kal::model;
namespace am = com::halvanesec::trellon::accountmgr::protobuf;

// One awaited reply of the login (or the transfer). Renewed before its request goes out; a reply fulfils it only
// while it is open and empty, and only when its echo (the account or user it answers, where the reply names one)
// matches the request's. A late or duplicate reply is ignored. While a wait lasts the connection is read, whatever
// the callback queues hold: the reply may be behind what they hold.
template <typename T> class PendingReply
{
public:
    explicit PendingReply(hvlegacy::ReadGate *gate)
        : m_gate(gate)
    {
    }
    void renew(const std::string &key)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_value.reset();
        m_key = key;
        m_open = true;
    }
    bool fulfil(T value, const std::string &echo)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_open || m_value || (!m_key.empty() && !echo.empty() && echo != m_key))
                return false;
            m_value = std::move(value);
        }
        m_ready.notify_all();
        return true;
    }
    std::optional<T> wait(std::chrono::milliseconds timeout)
    {
        hvlegacy::ReadGate::Waiting waiting(m_gate);
        std::unique_lock<std::mutex> lock(m_mutex);
        m_ready.wait_for(lock, timeout, [this] { return m_value.has_value(); });
        std::optional<T> out;
        out.swap(m_value);
        if (out)
            m_open = false;
        return out;
    }
    std::string key() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_key;
    }

private:
    hvlegacy::ReadGate *const m_gate;
    mutable std::mutex m_mutex;
    std::condition_variable m_ready;
    std::optional<T> m_value;
    std::string m_key;
    bool m_open = false;
};

// What the login reads of the account-manager replies; passwords are never copied.
struct ResultHead
{
    std::int64_t retCode = 0;
    std::string retErrorInfo; // converted to the local code page, cut at 511 bytes
};
struct LoginReplyRecord : ResultHead
{
    std::string userName;
    std::string roleIds;
    std::int32_t pkTraderUserinfo = 0;
};
struct RoleReplyRecord : ResultHead
{
    std::vector<std::int32_t> roleTypes;
};
struct BindingReplyRecord : ResultHead
{
    std::vector<std::string> tradingAccounts;
};
struct TradingAccountItem
{
    std::string account;
    std::string fundAccount;
    std::string assetProp;
    bool enableStatus = false;
    bool isDeleted = false;
};
struct TradingAccountReplyRecord : ResultHead
{
    std::vector<TradingAccountItem> items;
};
struct FundAccountItem
{
    std::string account;
    std::string clientId;
    std::int32_t enableStatus = 0;
    bool isDelete = false;
};
struct FundAccountReplyRecord : ResultHead
{
    std::vector<FundAccountItem> items;
};
struct StockAccountItem
{
    std::string stockAccount;
    std::string fundAccount;
    std::int32_t exchangeType = 0;
    std::string currency;
};
struct StockAccountReplyRecord : ResultHead
{
    std::vector<StockAccountItem> items;
};

class CTradelinkImp final : public CTradelink
{
public:
    CTradelinkImp();
    ~CTradelinkImp();

    void init(const char *address, int32_t port) override;
    void registerSpi(CTradelinkSpi *spi) override;
    void connect(bool reconnect, bool ssl) override;
    void destroy() override;
    const char *getErrorMsg(int32_t code) override;
    int32_t login(const TCLoginReq &req, TCLoginAccountInfo *out) override;
    int32_t sendLogoutReq(const TCLoginReq &req) override;
    int32_t sendBizHeartBeatReq(const char *userName) override;
    int32_t sendMDCSecurityInfo(const TCUserReq &req) override;
    int32_t sendKalEntrustReq(const TCEntrustReq &req) override;
    int32_t sendKalSingleCancellationReq(const TCSingleCancellationReq &req) override;
    int32_t sendKalQueryFundReq(const TCQueryFundReq &req) override;
    int32_t sendKalQueryStockReq(const TCQueryStockReq &req) override;
    int32_t sendKalQueryEntrustReq(const TCQueryEntrustReq &req) override;
    int32_t sendKalQueryExecutionReq(const TCQueryExecutionReq &req) override;
    int32_t sendKalCreditEntrustReq(const TCCreditEntrustReq &req) override;
    int32_t sendKalQueryCreditContractInfoReq(const TCQueryCreditContractInfoReq &req) override;
    int32_t transfer(const TCTransferReq &req, TCTransferReply *out) override;
    int32_t sendTransferQueryReq(const TCTransferQueryReq &req) override;
    int32_t sendAllFundReq(const TCAllFundReq &req) override;

    void applySettings(const TCTradeApiSettings &settings);
    void setReplyWait(int32_t milliseconds);
    void setQueueBound(std::uint64_t bytes);
    TCQueueState queueState() const;

    // The receive path: parse, choose by message type, and post to the dispatcher the type belongs to.
    void OnMsgDataReceived(const tagRecDataMessage &message);
    void OnMsgNotify(const tagNotifyMessage &notice);

    // The receive path with every task run at once on the calling thread (what the fuzz target drives).
    void setInlineDispatch(bool on) { m_inline = on; }

private:
    enum class Lane { Sync, Async };

    // One frame body: parse, choose by message type, and post to the dispatcher the type belongs to.
    void handleFrame(const char *data, int length);
    // While the reading is held back: the frame goes into the async queue as it came, and is handled when its turn
    // comes there, its async tasks run there and then, so that it keeps its place.
    void keepFrame(const char *data, int length);

    // `bytes`: what the task holds of the received frame once parsed. Never waits: over the lane's bound the
    // reading is held back instead (see CRingDispatch).
    CRingDispatch::Posted post(Lane lane, CRingDispatch::Task task, std::uint64_t bytes = 0, bool deliver = false);
    // A reply that found no room while a request waits for its reply: handed on without its lists, parsed anew from
    // `body` (what `envelope` was parsed from) so that the parsed lists are freed, and refused to its caller.
    void postRefused(Lane lane, int type, void (CTradelinkImp::*decoder)(const kal::KalMessage &),
        std::shared_ptr<kal::KalMessage> envelope, const char *body, int length);
    void postPushPart(CRingDispatch::Task task, std::uint64_t bytes);
    // Tests of the send step: transport (-10), connected (-1), logged in where asked (-2). The caller holds
    // m_transportLock shared.
    int32_t ready(bool needsLogin) const;
    // Serialises the envelope into a buffer of its size and hands it to the transport; the buffer is wiped after
    // the send when it held a secret. TC_OK, or TC_NOT_CONNECTED when the transport dropped the request.
    int32_t send(const kal::KalMessage &envelope, bool secret);
    void fillTerminal(am::TerminalParam *terminal);
    void buildTerminalInfo();
    CTradelinkSpi *spiOrDrop(const char *what) const;
    vex::ReplyLimits limits() const;
    std::chrono::milliseconds replyWait() const { return std::chrono::milliseconds(m_replyWaitMs.load()); }
    void setLastError(const std::string &text);
    int32_t failedCode(std::int64_t retCode) const;

    int32_t sendLoginReq(const TCLoginReq &req);
    int32_t sendRoleReq(const std::string &user, int32_t roleType);
    int32_t sendUserTradingAccountBindingReq(const std::string &user, int32_t roleType);
    int32_t sendTradingAccountReq(const std::string &user, int32_t roleType, const std::string &account);
    int32_t sendFundAccountReq(const std::string &user, int32_t roleType, const std::string &account);
    int32_t sendStockAccountQryReq(const std::string &user, int32_t roleType, const std::string &fundAccount);
    void fetchAccount(const std::string &user, int32_t roleType, const std::string &account, TCTradeAccountInfo &t);

    void decodeLoginReplyMsg(const kal::KalMessage &message);
    void decodeLogoutReply(const kal::KalMessage &message);
    void decodeRoleInfoReplyMsg(const kal::KalMessage &message);
    void decodeTradingAccBindingReplyMsg(const kal::KalMessage &message);
    void decodeTradingAccountReplyMsg(const kal::KalMessage &message);
    void decodeFundAccountQueryMsg(const kal::KalMessage &message);
    void decodeBizHeartbeatReplyMsg(const kal::KalMessage &message);
    void decodeStockAccountReplyMsg(const kal::KalMessage &message);
    void decodeMdcSecurityInfoReplyMsg(const kal::KalMessage &message);
    void decodeNoLoginMsg();

    // Orders, queries, pushes and counter transfers (CTradelinkOrders.cpp).
    void fillRequestParams(kal::CommonRequestParams *params, const TCCommonRequestField &head);
    std::string terminalText() const;
    int32_t sendTransferReq(const TCTransferReq &req);
    void decodeKalEntrustReplyMsg(const kal::KalMessage &message);
    void decodeKalCreditEntrustReplyMsg(const kal::KalMessage &message);
    void decodeKalSingleCancelReplyMsg(const kal::KalMessage &message);
    void decodeKalQueryFundReplyMsg(const kal::KalMessage &message);
    void decodeKalQueryStockReplyMsg(const kal::KalMessage &message);
    void decodeKalQueryEntrustReplyMsg(const kal::KalMessage &message);
    void decodeKalQueryExecutionReplyMsg(const kal::KalMessage &message);
    void decodeKalQueryCreditContractInfoReplyMsg(const kal::KalMessage &message);
    // On the loop thread: one task per part, in the order of the push's type.
    void splitPush(kal::KalMessage &envelope);
    void decodeKalPushEntrust(const com::halvanesec::trellon::transaction::push::EntrustPush &part);
    void decodeKalPushExecution(const com::halvanesec::trellon::transaction::push::ExecutionPush &part);
    void decodeKalPushFund(const com::halvanesec::trellon::transaction::push::FundPush &part);
    void decodeKalPushShare(const com::halvanesec::trellon::transaction::push::SharePush &part);
    void decodeKalPushCreditContractInfo(
        const com::halvanesec::trellon::transaction::push::CreditContractInfoPush &part);
    void decodeTransferReplyMsg(const kal::KalMessage &message);
    void decodeTransferQueryReplyMsg(const kal::KalMessage &message);
    void decodeAllFundReplyMsg(const kal::KalMessage &message);

    // Whether the connection is read: the queues below and the replies awaited decide. Outlives both.
    hvlegacy::ReadGate m_readGate;

    std::mutex m_loginLock;
    PendingReply<LoginReplyRecord> m_loginReply { &m_readGate };
    PendingReply<RoleReplyRecord> m_roleReply { &m_readGate };
    PendingReply<BindingReplyRecord> m_bindingReply { &m_readGate };
    PendingReply<TradingAccountReplyRecord> m_tradingAccountReply { &m_readGate };
    PendingReply<FundAccountReplyRecord> m_fundAccountReply { &m_readGate };
    PendingReply<StockAccountReplyRecord> m_stockAccountReply { &m_readGate };
    std::mutex m_transferLock; // one transfer at a time
    PendingReply<TCTransferReply> m_transferReply { &m_readGate }; // keyed by the client sequence id

    mutable std::mutex m_textLock; // guards the texts below
    std::string m_address;
    int32_t m_port = 0;
    std::string m_terminalInfo;
    std::string m_localAddress;
    std::string m_lastError;

    std::atomic<bool> m_loggedIn { false };
    std::atomic<bool> m_connected { false };
    std::atomic<bool> m_tls { false };
    std::atomic<bool> m_reconnect { false };
    std::atomic<CTradelinkSpi *> m_spi { nullptr };
    std::atomic<int32_t> m_replyWaitMs { 5000 };
    std::atomic<std::uint64_t> m_maxRecordBytes { vex::ReplyLimits().maxRecordBytes };
    std::atomic<std::int64_t> m_maxListItems { vex::ReplyLimits().maxListItems };
    std::atomic<std::uint64_t> m_queueReport { 100000 };
    std::atomic<std::uint64_t> m_queueBound { CRingDispatch::kDefaultMaxQueuedBytes };
    std::atomic<std::uint64_t> m_refusedReplies { 0 };
    std::atomic<std::uint64_t> m_droppedPushes { 0 };
    hvlegacy::EverySecond m_pushDropReport;
    bool m_inline = false;

    // Requests hold it shared while they use the transport; init and destroy hold it alone.
    mutable std::shared_mutex m_transportLock;
    IHvComModule *m_transport = nullptr;
    tagHvComSettings m_transportSettings {};

    mutable std::mutex m_dispatchLock; // guards the two pointers, not the queues
    std::shared_ptr<CRingDispatch> m_async;
    std::shared_ptr<CRingDispatch> m_sync;

    StringCipher m_cipher;
};

} // namespace hvtradeapi
