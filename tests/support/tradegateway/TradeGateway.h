#pragma once

// A trade gateway stand-in on 127.0.0.1 (ephemeral port, plain or TLS with a test CA) that speaks the
// transport frame with a KalMessage body. It records every envelope it receives, answers from a script
// (by default the gateway's own default reply: the reply type of the request with an empty body whose common
// part echoes the request's clientSeqId), pushes orders, executions and heartbeats on demand, and can delay
// replies, send malformed frames, drop connections or refuse them. As the gateway does, an answer goes back on the
// connection its request came on, and an order or execution push goes to every open connection (every session of
// the user: the stand-in serves one).
//
// Threads: answers are built on the peer's I/O thread (or the delay thread); every public function may
// be called from any thread.

#include "TestPeer.h"
#include "TradeBaskets.h"
#include "trade.pb.h"

#include <QList>

#include "../WaitBound.h"
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace vextest {

using KalMessage = com::halvanesec::trellon::plenwise::model::KalMessage;

struct ReceivedMessage
{
    KalMessage envelope;
    qint32 frameType = 0;
    quint16 flags = 0;
    int connection = 0; // the connection it came on
};

class TradeGateway
{
public:
    struct Options
    {
        bool tls = false;
        bool autoReply = true;
    };

    TradeGateway();
    explicit TradeGateway(const Options &options);
    ~TradeGateway();

    quint16 port() const;
    QString caFile() const;
    TestPeer &peer();

    // The reply type the gateway answers a request type with (0: none); see vexgateway::tradeReplyTypeFor.
    static int replyTypeFor(int requestType);
    // Default answer: reply type, empty body, common part echoing clientSeqId; see vexgateway::defaultTradeReply.
    static std::optional<KalMessage> defaultReply(const KalMessage &request);
    // An order request's answer as a counter that took it gives it (status 2): the request's id, account, client
    // order number, security and market, under the entrust number given.
    static KalMessage takenOrderReply(const KalMessage &request, const std::string &entrustNo);

    // A script for one request type; return nullopt to stay silent.
    using Script = std::function<std::optional<KalMessage>(const KalMessage &request)>;
    void setScript(int requestType, Script script);
    void setAutoReply(bool on);
    // Keeps baskets per user and answers the basket requests from them (a script set later for one of those
    // types takes its place). Returns the book, to seed or inspect.
    vexgateway::TradeBaskets &serveBaskets();
    void setReplyDelay(std::chrono::milliseconds delay);

    // Unasked messages and hostile input; to the newest connection unless one is given.
    void send(const KalMessage &envelope, quint16 flags = 2, int connection = 0);
    // A push: to every open connection.
    void sendToEverySession(const KalMessage &envelope);
    void pushEntrust(const com::halvanesec::trellon::plenwise::model::EntrustEntity &order);
    void pushExecution(const com::halvanesec::trellon::plenwise::model::ExecutionEntity &execution);
    void pushHeartbeat(const std::string &siteNo);
    void sendMalformed(qint32 frameType, const QByteArray &body);
    void dropConnections();
    void refuseConnections(bool refuse);

    // What arrived.
    QList<ReceivedMessage> received() const;
    int receivedCount(int messageType) const;
    // Waits for the n-th (1-based) envelope of the type; returns it, or nullopt on time-out.
    std::optional<ReceivedMessage> waitForMessage(
        int messageType, int nth = 1, int timeoutMs = vextest::waitBound()) const;
    bool waitForConnections(int count, int timeoutMs = vextest::waitBound()) const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace vextest
