#pragma once

#include "CQuotelink.h"
#include "HeartbeatWatch.h"
#include "ReplyLimits.h"
#include "TaskDispatcher.h"

#include <QDateTime>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>

class IHvComModule;
class CDispatch;
struct tagRecDataMessage;
struct tagNotifyMessage;
struct tagHvComSettings;

namespace google::protobuf {
class Arena;
struct ArenaOptions;
} // namespace google::protobuf
namespace vex {
class ISystemInfo;
class TerminalInfo;
}
namespace com::halvanesec::trellon::kal::model {
class MDMessage;
class CommonParam;
} // namespace com::halvanesec::trellon::kal::model

// The one implementation of CQuotelink. Requests may come from any thread; the stored strings are
// guarded by one mutex and the two subscription count maps by one mutex each.
//
// After a lost connection comes back, the client logs in again with its user id and, once the
// gateway has answered that login, subscribes once more every key it still holds, so that quotes
// resume without the pages subscribing again. That round belongs to the connection it was started
// for: it stops as soon as that connection is lost, and a login reply from an earlier connection
// starts nothing.
class CQuotelinkImp : public CQuotelink
{
public:
    using MDMessage = com::halvanesec::trellon::kal::model::MDMessage;
    using IpLookup = std::function<QString(const QString &url)>; // url -> address
    using Clock = std::function<QDateTime()>;

    CQuotelinkImp();
    ~CQuotelinkImp() override;
    CQuotelinkImp(const CQuotelinkImp &) = delete;
    CQuotelinkImp &operator=(const CQuotelinkImp &) = delete;

    void init(const QString &address, const QString &port, QString ipLookupUrl) override;
    void registerSpi(CQuotesCenterSpi *spi) override;
    void connect() override;
    void release() override;
    int sendLoginReq(const SMDLoginReq &req) override;
    int sendSubReq(const SMDSubscribeReq &req) override;
    int sendRecordsQryReq(const SMDRecordsQueryReq &req) override;
    void sendBizHeartBeatReq(const SMDHeartbeat &req) override;
    void sendIssueContantQryReq(const QCQueryIssueConstantReq &req) override;
    void sendIssueContantsQryReq(const QCQueryIssueConstantsReq &req) override;
    void sendSubQztReq(const QCMDQZTSubscribeReq &req) override;

    // Transport callbacks (loop thread, notice thread).
    bool onRecData(const tagRecDataMessage &message);
    // The receive path of one frame body on the caller's thread, with the refusals of onRecData: its decoder
    // builds the records and calls `spi` (null: built and dropped) before this returns. The login reply's
    // resubscription belongs to a live client and is not part of it.
    static bool handleFrame(
        const tagRecDataMessage &frame, CQuotesCenterSpi *spi, const vex::ReplyLimits &limits = vex::ReplyLimits());
    bool onNotify(const tagNotifyMessage &notice);

    // Settings, each to be made before init.
    // Transport settings (trusted CA file, frame cap, retry pause), applied when init creates it.
    void setTransportSettings(const tagHvComSettings &settings);
    // Heartbeats that may go unanswered in a row before the next one treats the link as dropped (it disconnects,
    // and the client hears code 1 as for any lost link). By default the setting "quotelink/heartbeatMissLimit",
    // else 3; 0 or less: the default. Heartbeats sent less than minGapMs apart count as one. May be set at any time.
    void setHeartbeatMissLimit(int limit, int minGapMs = vex::HeartbeatWatch::kDefaultMinGapMs);
    int unansweredHeartbeats() const;
    // TLS is on unless a test peer without it is used.
    void setUseTls(bool on);
    // Machine values of the terminal information; by default the platform's.
    void setSystemInfo(std::shared_ptr<vex::ISystemInfo> info);
    // Internet-address look-up (url -> address); by default an HTTP GET reading the JSON key "ip".
    void setIpLookup(IpLookup lookup);
    // Local time of the login text; by default the system clock.
    void setClock(Clock clock);
    // How far one reply may expand into records; a reply past them is refused whole. May be set at any
    // time; frames received afterwards use it.
    void setReplyLimits(const vex::ReplyLimits &limits);
    // Bytes the callback queue may hold, once parsed, before reading the link is held back (it goes on at half of
    // it). By default the setting "quotelink/callbackQueueBytes", else 64 MiB; 0: no bound. Takes effect at init.
    void setCallbackQueueBound(std::size_t bytes);
    static constexpr std::size_t kDefaultCallbackQueueBytes = std::size_t(64) << 20;
    // Whether the callback queue is full now, and so reading the links of the process held back.
    static bool readingHeldBack();

    // What the session holds.
    QString terminalInfo() const;
    QString userId() const;
    int subscriptionCount(const QString &key) const;
    int levelTwoPlusCount(const QString &key) const;
    QStringList heldKeys() const;

    static CQuotesCenterSpi *registeredSpi();
    // A frame body as its message, in an arena of its own that the pointer shares; null when it is no message of a
    // known type. A body that could pass the reply limits is read on the wire first: one with a list past them is
    // parsed without that list and refused through `check`, as its decoder's budget would refuse it, so that no
    // body costs more than its limits before it is refused. `outsideArena`, when given, receives what the message
    // holds on the heap besides its arena (long texts' characters, undeclared fields), at most.
    static std::shared_ptr<MDMessage> parseFrame(const tagRecDataMessage &frame, const vex::ReplyLimits &limits,
        vex::ReplyCheck &check, std::uint64_t *outsideArena = nullptr);

private:
    // Holds reading this client's link back while the dispatcher's queue is full (until m_readingHold stops).
    void holdReadingWith(const std::shared_ptr<CDispatch> &dispatcher);
    // Call with m_transportLock held (shared): the transport, or std::domain_error.
    IHvComModule *requireTransport() const;
    // Stops and frees the transport; no transport callback runs once it returns.
    void releaseTransport();
    // False (and logged) when the transport dropped the request.
    static bool send(IHvComModule *module, int type, const MDMessage &message);
    void fillParam(com::halvanesec::trellon::kal::model::CommonParam &param, bool withAddress) const;
    QString buildTerminalInfo();
    bool sendLogin(IHvComModule *module);
    void linkUp(std::uint64_t link);
    void afterLoginReply(std::uint64_t link);
    void resubscribeAll(std::uint64_t link);

    // The transport: used under a shared lock by every sender, replaced under the exclusive lock, so
    // release frees it on its own thread once no sender (or callback) is inside it.
    mutable std::shared_mutex m_transportLock;
    IHvComModule *m_netHandle = nullptr;

    // Machine values, internet address and version behind the terminal information; locks on its own.
    const std::unique_ptr<vex::TerminalInfo> m_terminal;

    // Guards the strings and settings below.
    mutable QMutex m_mutex;
    QString m_address;
    QString m_port;
    QString m_reqAddress;
    QString m_userId;
    std::unique_ptr<tagHvComSettings> m_settings;
    bool m_tls = true;
    Clock m_clock;

    // Subscription counts, then level-two-plus counts; each map under its own mutex.
    QMap<QString, int> m_subCounts;
    QMap<QString, int> m_plusCounts;
    mutable QMutex m_subMutex;
    mutable QMutex m_plusMutex;

    // Reply limits, read for every received frame.
    std::atomic<std::uint64_t> m_maxRecordBytes { vex::ReplyLimits().maxRecordBytes };
    std::atomic<std::int64_t> m_maxListItems { vex::ReplyLimits().maxListItems };

    // Link state, written on the notice thread. m_link counts connection changes: a value names one
    // connection for as long as it lasts. m_resubscribeAfterLogin names the connection whose login
    // reply is awaited before its resubscription round (0: none).
    std::atomic<bool> m_connected { false };
    std::atomic<bool> m_linkLost { false };
    std::atomic<std::uint64_t> m_link { 0 };
    // Held while a resubscription checks m_link and sends one key, and while a loss moves m_link on:
    // once the loss is counted (and so before anyone can ask for the next connection), no key of the
    // old round is on its way to the transport.
    std::mutex m_roundMutex;
    std::atomic<std::uint64_t> m_resubscribeAfterLogin { 0 };
    // Heartbeats sent and not answered; answers come on the loop thread.
    vex::HeartbeatWatch m_heartbeats;
    std::atomic<std::size_t> m_queueBound;
    // Holds this client's link back while the dispatcher of its latest init is full.
    vex::HoldListening m_readingHold;
};
