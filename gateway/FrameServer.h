#pragma once

// The server side of the transport frame ("KPMR", length, type, version, flags, extension length, extension,
// body, CRC-32, big-endian): a listener on 127.0.0.1 (a set port or any free one), plain or TLS, that cuts what
// its clients send into frames, hands each to a handler and sends what the handler (or any thread) asks for.
//
// Threads: the server runs its own I/O thread. Every public function may be called from any thread. The frame,
// close and drain handlers run on the I/O thread and may call the send functions. Sends and closes go to the
// newest open connection unless a connection id is given.
//
//     vexgateway::FrameServer::Options options;
//     options.tls = true;
//     options.certPem = ...; options.keyPem = ...;
//     vexgateway::FrameServer server(options);
//     server.setFrameHandler([](vexgateway::FrameServer &s, const vexgateway::ReceivedFrame &f) {
//         s.sendFrame(f.type, answerFor(f.body), 0, QByteArray(), f.connection);
//     });

#include <QByteArray>
#include <QtGlobal>

#include <functional>
#include <memory>

namespace vexgateway {

// One frame as the server cut it. Frames with a wrong magic are handed on too (magicOk false).
struct ReceivedFrame
{
    int connection = 0; // id of the connection it came on (1, 2, ... in accept order)
    bool magicOk = false;
    quint32 length = 0;
    qint32 type = 0;
    quint32 version = 0;
    quint16 flags = 0;
    quint16 extLength = 0;
    QByteArray extension;
    QByteArray body;
    bool checksumOk = false;
    QByteArray raw; // the whole frame as it arrived
};

// Encodes a frame exactly as the transport does.
QByteArray encodeFrame(
    qint32 type, const QByteArray &body, quint16 flags = 0, const QByteArray &extension = QByteArray());

class FrameServer
{
public:
    // What a peer built on the server sees of each connection, and how it steers the I/O, asked on the I/O
    // thread. The defaults see nothing and steer nothing.
    class Hooks
    {
    public:
        virtual ~Hooks() = default;
        virtual void accepted(int /*connection*/) { }
        virtual void handshakeCompleted(int /*connection*/) { }
        // A later handshake (see renegotiate) has completed.
        virtual void renegotiated(int /*connection*/) { }
        virtual void closeNotifyReceived(int /*connection*/) { }
        virtual void closed(int /*connection*/) { }
        // A connection refused for announcing a frame longer than Options::maxFrameSize.
        virtual void frameTooLong(int /*connection*/, quint64 /*announced*/) { }
        // accept() failed for want of descriptors or memory (errno given); the listener pauses before it tries
        // again, for `pauseMs`.
        virtual void acceptFailed(int /*error*/, int /*pauseMs*/) { }
        // Every plaintext byte received, before it is cut into frames.
        virtual void plainReceived(int /*connection*/, const char * /*data*/, int /*size*/) { }
        // Every frame cut, before the frame handler sees it (and even when its connection closed meanwhile).
        virtual void frameCut(const ReceivedFrame & /*frame*/) { }
        // Bytes per write to a socket, one write per turn of the I/O loop and a turn each millisecond while
        // bytes wait; 0: as many as the socket takes, when it takes them.
        virtual int writeChunk() const { return 0; }
        // TLS: keep the bytes of handshakes not yet complete until this turns false (see FrameServer::poke).
        virtual bool holdHandshakes() const { return false; }
    };

    struct Options
    {
        bool tls = false;
        // The server certificate and its key (PEM); required with TLS.
        QByteArray certPem {};
        QByteArray keyPem {};
        bool tls12Only = false; // offer TLS 1.2 only
        quint16 port = 0; // 0: any free port
        // Largest frame a client may send, header and checksum included (0: 64 MiB, as the client's transport
        // takes). A connection announcing a longer one is closed at once, before its body is buffered.
        quint64 maxFrameSize = 0;
        // Outlives the server; set before the I/O thread starts, so that it sees every connection.
        Hooks *hooks = nullptr;
    };

    explicit FrameServer(const Options &options);
    ~FrameServer();
    FrameServer(const FrameServer &) = delete;
    FrameServer &operator=(const FrameServer &) = delete;

    bool isListening() const;
    quint16 port() const;

    // Refuse new connections (the port is closed) or take them again on the same port.
    void stopListening();
    bool resumeListening();
    // Stop reading from the connections (their writes back up) or read again; waitTaken: return only once the I/O
    // thread took it in (never on the I/O thread itself).
    void setReading(bool on, bool waitTaken = false);
    // Makes the I/O thread ask the hooks again at once.
    void poke();

    // The handler setters return only once no call of a handler they replaced is under way, so that after
    // setFrameHandler(nullptr) (and the others) an owner may free what the old handler used. Called on the I/O
    // thread (from a handler or a hook), they return at once: the call under way is the caller's own. The
    // caller must not hold anything a running handler waits for.
    using FrameHandler = std::function<void(FrameServer &server, const ReceivedFrame &frame)>;
    void setFrameHandler(FrameHandler handler);
    // Called with the id of each connection that closed (either side).
    using CloseHandler = std::function<void(int connection)>;
    void setCloseHandler(CloseHandler handler);
    // Called when a connection whose socket was full has taken every byte queued for it.
    using DrainHandler = std::function<void(int connection)>;
    void setDrainHandler(DrainHandler handler);

    // Sending. Under TLS, bytes sent before the handshake completes wait for it.
    void sendFrame(qint32 type, const QByteArray &body, quint16 flags = 0, const QByteArray &extension = QByteArray(),
        int connection = 0);
    void sendRaw(const QByteArray &bytes, int connection = 0);
    // TLS 1.2 (see Options::tls12Only): ask the client for a new handshake by sending a HelloRequest. With
    // requireClientCertificate the new handshake is a full one that insists on the client's certificate: a client
    // without one is refused with a fatal alert.
    void renegotiate(int connection = 0, bool requireClientCertificate = false);
    // Close after the bytes already queued have gone out; abort resets at once (RST).
    void closeConnections(bool abort = false);
    void closeConnection(int connection, bool abort = false);
    // Bytes sent to a connection (by its id) that its socket has not taken yet.
    qint64 queuedBytes(int connection) const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace vexgateway
