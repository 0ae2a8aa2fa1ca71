#pragma once

#include "CDispatch.h"
#include "CQuotelink.h"
#include "EverySecond.h"
#include "IHvComModule.h"
#include "MDGateway.pb.h"
#include "ReadGate.h"
#include "ReplyLimits.h"
#include "StringCipher.h"

#include <atomic>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace hvmdapi {

using hvlegacy::StringCipher;

namespace gateway = com::halvanesec::mdc::model::gateway;

class CQuotelinkImp final : public CQuotelink
{
public:
    CQuotelinkImp();
    ~CQuotelinkImp();

    void init(std::vector<std::string> &addresses) override;
    void init(const char *ip, int32_t port) override;
    void registerSpi(CMarketDataSpi *spi) override;
    void connect(bool reconnect, bool ssl) override;
    void release() override;
    int32_t login(const SMDGwLoginReq *req) override;
    int32_t logout(const char *userId) override;
    int32_t subscribe(const SMDGwSubscribeReq *req) override;
    int32_t cancelSubscribe(const char *userId) override;

    bool applySettings(const SMDGwSettings &settings);
    void setQueueBound(std::uint64_t bytes);
    SMDGwDropCounts dropCounts() const;
    SMDGwQueueState queueState() const;

    // The receive path on the calling thread: parse, choose the handler and run it at once against `spi`.
    // What the fuzz target drives; the client itself posts the handler to its callback thread.
    static void handleFrameNow(const tagRecDataMessage &frame, CMarketDataSpi *spi, const vex::ReplyLimits &limits);

private:
    // Who a handler calls: the client's registered object (counting a callback that finds none), or a fixed one.
    struct Target
    {
        CQuotelinkImp *self;
        CMarketDataSpi *spi;
        CMarketDataSpi *get() const { return self ? self->spiOrCount() : spi; }
    };
    using Handler = void (*)(const Target &target, const gateway::MDMessage &message);

    void ensureTransport();
    void ensureDispatcher();
    void onReceive(const tagRecDataMessage &frame);
    // Parse, choose the handler and post it; `inPlace` (a kept frame, on the callback thread): run it at once.
    void receive(const tagRecDataMessage &frame, bool inPlace);
    void onNotify(const tagNotifyMessage &notice);
    int32_t send(gateway::MDMessage &envelope, bool wipe);
    // The callback object, or null after counting a callback that had nobody to go to.
    CMarketDataSpi *spiOrCount();

    static Handler handlerFor(int kind);
    vex::ReplyLimits limits() const;
    static void onRecordPush(const Target &target, const gateway::MDMessage &message);
    static void onLoginReply(const Target &target, const gateway::MDMessage &message);
    static void onSubscribeReply(const Target &target, const gateway::MDMessage &message);
    static void onCancelReply(const Target &target, const gateway::MDMessage &message);
    static void onLogoutReply(const Target &target, const gateway::MDMessage &message);

    IHvComModule *m_transport = nullptr;
    // Whether the connection is read: the dispatcher's queue decides. Outlives the dispatcher.
    hvlegacy::ReadGate m_readGate;
    std::unique_ptr<CDispatch> m_dispatch;
    std::atomic<CMarketDataSpi *> m_spi { nullptr };
    std::vector<std::string> m_addresses;
    std::string m_address;
    std::string m_port;
    std::mt19937 m_random;

    tagHvComSettings m_transportSettings {};
    StringCipher m_cipher;
    std::atomic<std::uint64_t> m_queueBound { CDispatch::kDefaultMaxQueuedBytes };
    // Written on the caller's thread, read on the transport's loop thread.
    std::atomic<std::uint64_t> m_maxRecordBytes { vex::ReplyLimits().maxRecordBytes };
    std::atomic<std::int64_t> m_maxListItems { vex::ReplyLimits().maxListItems };

    std::atomic<std::uint64_t> m_droppedQueue { 0 };
    std::atomic<std::uint64_t> m_droppedOverLimit { 0 };
    std::atomic<std::uint64_t> m_droppedNoSpi { 0 };
    hvlegacy::EverySecond m_queueFullReport;
    hvlegacy::EverySecond m_overLimitReport;
    hvlegacy::EverySecond m_strippedReport;
};

} // namespace hvmdapi
