#pragma once

// A stand-in for the market-data gateway of the standalone client, on 127.0.0.1 (ephemeral port, plain or TLS
// with a test CA). Each frame body is one MDMessage of "MDGateway.proto". The gateway shares its process with
// hvmdapi, whose message classes are the only compiled copy of that schema there, so it reaches the messages
// by name through the protobuf runtime's generated pool: the process must have hvmdapi loaded.
//
// It records every envelope it receives, answers login 301, subscription 303, cancellation 305 and logout 307
// with 302, 304, 306 and 308 (user id echoed, result 0, sysDate "20260105") unless told otherwise, and sends
// pushes, heartbeats, malformed frames and drops on request, or a stream of pushes at a set rate.
//
// Threads: answers are built on the peer's I/O thread, the stream on a thread of its own; every public function
// may be called from any thread.

#include "TestPeer.h"

#include <google/protobuf/message.h>

#include <QByteArray>
#include <QList>

#include "../WaitBound.h"
#include <functional>
#include <memory>

namespace vextest {

class LegacyMdGateway
{
public:
    struct Options
    {
        bool tls = false;
        bool autoReply = true;
        bool keepRecord = true; // off for long streams: received frames are not kept
    };

    // Reached by full name ("com.halvanesec.mdc.model.gateway.MDMessage"); null when hvmdapi is not loaded.
    static std::unique_ptr<google::protobuf::Message> newMessage(const std::string &fullName);
    // An envelope from protobuf text format, for example
    //   "MessageType: MDGwLoginReplyMsg MDGwLoginReply { userId: \"u1\" retValue: 3 }"; empty on a syntax error.
    static QByteArray envelope(const QString &text);
    // Parses a body as MDMessage; null when it does not parse.
    static std::unique_ptr<google::protobuf::Message> parse(const QByteArray &body);
    // Reads a scalar along a dotted path of field names ("MDGwLoginReq.password"); empty when absent.
    static QString field(const google::protobuf::Message &message, const QString &path);

    // A snapshot push (kind 205) of a stock: `levels` bid and ask levels with `details` order details each, or on
    // the best levels only.
    static QByteArray snapshot(
        const QString &securityId, int levels, int details, quint32 retValue = 0, bool bestLevelsOnly = false);
    // A transaction (2) or commission (3) push.
    static QByteArray tick(const QString &securityId, int recordType, qint64 sequence);
    static QByteArray heartbeat();

    LegacyMdGateway();
    explicit LegacyMdGateway(const Options &options);
    ~LegacyMdGateway();
    LegacyMdGateway(const LegacyMdGateway &) = delete;
    LegacyMdGateway &operator=(const LegacyMdGateway &) = delete;

    quint16 port() const;
    QString caFile() const;
    TestPeer &peer();

    void setAutoReply(bool on);
    // Replaces the answer to one request kind: the body sent (with the frame type of its MessageType), or an
    // empty array for silence.
    using Script = std::function<QByteArray(const google::protobuf::Message &request)>;
    void setScript(int requestKind, Script script);

    // Envelopes received so far (bodies), and a wait for the n-th of one kind.
    QList<QByteArray> received(int kind) const;
    bool waitForRequest(int kind, int count = 1, int timeoutMs = vextest::waitBound()) const;

    // Unasked frames; the frame type is the envelope's MessageType unless given.
    void send(const QByteArray &body, int frameType = -1);
    void sendRaw(const QByteArray &bytes);
    void drop();

    // Sends `body` (frame type 205) `perSecond` times a second until stopped, in bursts every millisecond.
    void startStream(const QByteArray &body, double perSecond);
    void stopStream();
    qint64 streamed() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace vextest
