#pragma once

// A gateway stand-in for transport and gateway-client tests: the gateway's framed server (FrameServer, on
// 127.0.0.1, ephemeral port, plain or TLS with a throw-away CA) with what tests need on top: it records what it
// receives, waits for it, echoes, and misbehaves on request (one byte at a time, held handshakes, renegotiation).
//
// Threads: the peer runs its own I/O thread. Every public function may be called from any thread. The frame
// handler runs on the I/O thread and may call the send functions; it must not call the wait functions.
// Sends and closes go to the newest open connection unless a connection id is given.
//
// Typical use:
//     vextest::TestPeer::Options options;
//     options.tls = true;
//     vextest::TestPeer peer(options);
//     ... the client connects to "127.0.0.1", peer.port(), trusting the CA in peer.caFile() ...
//     QVERIFY(peer.waitForFrames(1));
//     QCOMPARE(peer.frames().at(0).type, 3005);
//     peer.sendFrame(3006, reply);
//
// A gateway stand-in answers from a handler, on the connection the request came on:
//     peer.setFrameHandler([](vextest::TestPeer &p, const vextest::PeerFrame &f) {
//         p.sendFrame(f.type, answerFor(f.body), 0, QByteArray(), f.connection);
//     });

#include "FrameServer.h"
#include "ServerCertificates.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "../WaitBound.h"
#include <functional>
#include <memory>

namespace vextest {

// One frame as the peer received it. Frames with a wrong magic are recorded too (magicOk false).
using PeerFrame = vexgateway::ReceivedFrame;

// Encodes a frame exactly as the transport does. extLengthField overrides the extension length written
// (for example 0xFFFF) while the extension bytes stay as given.
QByteArray encodeFrame(qint32 type, const QByteArray &body, quint16 flags = 0,
    const QByteArray &extension = QByteArray(), int extLengthField = -1);

// A throw-away certificate authority and one server certificate it signed, made at run time.
struct TestCertificates : vexgateway::ServerCertificates
{
    using KeyKind = vexgateway::ServerCertificates::KeyKind;

    // The server certificate names the given DNS names and IPv4 addresses in its subjectAltName; both
    // certificates are valid from an hour ago for `validDays` days. Peers whose clients insist on RSA cipher
    // suites ask for an RSA server key.
    static TestCertificates make(const QStringList &dnsNames, const QStringList &ipAddresses,
        KeyKind serverKey = KeyKind::EcP256, int validDays = 7);
};

class TestPeer
{
public:
    struct Options
    {
        bool tls = false;
        QStringList certDnsNames { QStringLiteral("localhost") };
        QStringList certIpAddresses { QStringLiteral("127.0.0.1") };
        bool tls12Only = false; // offer TLS 1.2 only (the handshake then ends on the server's flight)
        bool echo = false; // answer every valid frame with the same type, flags and body
        quint16 port = 0; // 0: any free port
        // TLS with this server certificate and key (PEM) instead of a throw-away pair; caFile() is then empty.
        QByteArray certPem {};
        QByteArray keyPem {};
        // Keep every received frame and byte for frames() and receivedBytes(); a long-running peer turns it off.
        bool keepRecord = true;
    };

    TestPeer();
    explicit TestPeer(const Options &options);
    ~TestPeer();
    TestPeer(const TestPeer &) = delete;
    TestPeer &operator=(const TestPeer &) = delete;

    bool isListening() const;
    quint16 port() const;
    // PEM file of the CA that signed the server certificate (TLS only; empty otherwise).
    QString caFile() const;

    // Refuse new connections (the port is closed) or take them again on the same port.
    void stopListening();
    bool resumeListening();

    // Behaviour switches, effective at once.
    void setEcho(bool on);
    // Send every outgoing byte (TLS handshake included) in its own write, one byte per millisecond.
    void setDribble(bool on);
    // TLS: accept TCP connections but hold the handshake until released.
    void setHoldHandshake(bool on);
    // Stop reading from the connections (the client's writes back up) or read again; waitTaken: return only once
    // the peer's I/O thread took it in, so that nothing the client sends after an off is read.
    void setReading(bool on, bool waitTaken = false);
    using FrameHandler = std::function<void(TestPeer &peer, const PeerFrame &frame)>;
    // The handler setters return once no call of a handler they replace is under way (unless called on the I/O
    // thread, from a handler): after setFrameHandler(nullptr) the owner may free what the old handler used.
    void setFrameHandler(FrameHandler handler);
    // Called on the I/O thread with the id of each connection that closed (either side).
    using CloseHandler = std::function<void(int connection)>;
    void setCloseHandler(CloseHandler handler);
    // Called on the I/O thread when a connection whose socket was full has taken every byte queued for it.
    using DrainHandler = std::function<void(int connection)>;
    void setDrainHandler(DrainHandler handler);

    // Sending. Under TLS, bytes sent before the handshake completes wait for it.
    void sendFrame(qint32 type, const QByteArray &body, quint16 flags = 0, const QByteArray &extension = QByteArray(),
        int connection = 0);
    void sendRaw(const QByteArray &bytes, int connection = 0);
    // Sends the bytes one at a time, one every intervalMs, to the newest connection, from a thread of the peer's
    // own: a gateway that is alive on the wire but never completes a frame. A new call (an empty array: none)
    // ends the one before.
    void trickle(const QByteArray &bytes, int intervalMs);
    // Bytes the current trickle has handed to the connection so far.
    int trickledBytes() const;
    // TLS 1.2 (see Options::tls12Only): ask the client for a new handshake by sending a HelloRequest; with
    // requireClientCertificate a full one that refuses a client without a certificate by a fatal alert.
    void renegotiate(int connection = 0, bool requireClientCertificate = false);
    // Close after the bytes already queued have gone out; abort resets at once (RST).
    void closeConnections(bool abort = false);
    void closeConnection(int connection, bool abort = false);
    // Bytes sent to a connection (by its id) that its socket has not taken yet.
    qint64 queuedBytes(int connection) const;

    // What happened so far.
    int connectionCount() const; // accepted since start
    int openConnections() const;
    QList<int> openConnectionIds() const; // in accept order
    int handshakeCount() const; // completed TLS handshakes
    int renegotiationCount() const; // completed later handshakes (see renegotiate)
    int closeNotifyCount() const; // TLS connections on which the client sent its close notification
    QList<PeerFrame> frames() const;
    QByteArray receivedBytes() const; // every plaintext byte received, all connections
    void clearReceived();

    // Waits (blocking the caller, never the peer) until the condition holds or the time runs out.
    bool waitForConnections(int count, int timeoutMs = vextest::waitBound()) const;
    bool waitForHandshakes(int count, int timeoutMs = vextest::waitBound()) const;
    bool waitForFrames(int count, int timeoutMs = vextest::waitBound()) const;
    // Waits for a received frame that matches (searching all frames so far) and hands it out.
    bool waitForFrame(const std::function<bool(const PeerFrame &)> &match, PeerFrame *found = nullptr,
        int timeoutMs = vextest::waitBound()) const;
    bool waitForReceivedBytes(int count, int timeoutMs = vextest::waitBound()) const;
    bool waitForNoOpenConnections(int timeoutMs = vextest::waitBound()) const;

    // A port on 127.0.0.1 that nothing listens on (bound and closed at once).
    static quint16 unusedPort();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace vextest
