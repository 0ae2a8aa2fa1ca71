#pragma once

// A quote gateway stand-in on 127.0.0.1 (ephemeral port, plain or TLS with a test CA) that speaks the
// transport frame with an MDMessage body. It records every envelope it receives, answers requests
// (login 201 -> 202, subscribe 203 -> 204, records query 206 -> 207, heartbeat 208 -> 208, issue
// constants 209/211 -> 210/212, QZT 229 -> 230) unless told otherwise, pushes records on demand, sends
// bodies as they are and can drop connections.
//
// Threads: answers are built on the peer's I/O thread; every public function may be called from any
// thread.

#include "KalMDGateway.pb.h"
#include "TestPeer.h"

#include <QList>

#include "../WaitBound.h"
#include <functional>
#include <memory>
#include <optional>

namespace vextest {

using MDMessage = com::halvanesec::trellon::kal::model::MDMessage;
using SecurityRecord = com::halvanesec::mdc::model::SecurityRecord;

struct ReceivedQuoteMessage
{
    MDMessage envelope;
    qint32 frameType = 0;
    int connection = 0;
};

class QuoteGateway
{
public:
    struct Options
    {
        bool tls = false;
        bool autoReply = true;
    };

    QuoteGateway();
    explicit QuoteGateway(const Options &options);
    ~QuoteGateway();
    QuoteGateway(const QuoteGateway &) = delete;
    QuoteGateway &operator=(const QuoteGateway &) = delete;

    quint16 port() const;
    QString caFile() const;
    TestPeer &peer();

    // Default answer to a request: the reply type with a result of ret_value 1 and the request's user id; see
    // vexgateway::defaultQuoteReply.
    static std::optional<MDMessage> defaultReply(const MDMessage &request);
    // A script for one request type; return nullopt to stay silent.
    using Script = std::function<std::optional<MDMessage>(const MDMessage &request)>;
    void setScript(int requestType, Script script);
    void setAutoReply(bool on);

    // Unasked messages; the frame type is the message type.
    void send(const MDMessage &envelope);
    // A body as it is, for bodies that must not be built as a message (hostile ones).
    void sendBody(qint32 frameType, const QByteArray &body);
    void pushRecord(const SecurityRecord &record, quint32 retValue = 0);
    void dropConnections();

    QList<ReceivedQuoteMessage> received() const;
    int receivedCount(int messageType) const;
    void clearReceived();
    // Waits for the n-th (1-based) envelope of the type; returns it, or nullopt on time-out.
    std::optional<ReceivedQuoteMessage> waitForMessage(
        int messageType, int nth = 1, int timeoutMs = vextest::waitBound()) const;
    bool waitForConnections(int count, int timeoutMs = vextest::waitBound()) const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace vextest
