/*
 * Accepts connections, collects each request until the blank line that ends its header, notes the
 * first line and then answers from the public fields. Those fields are read when a request
 * arrives, so a test sets them before its client asks. Whole sends one complete reply and closes;
 * the other modes go through serveHostile, which keeps writing while the socket lives. Everything
 * runs on the event loop of the test's thread, so the test must keep that loop turning while it
 * waits.
 */
#pragma once

// A one-answer-per-request HTTP(S) server on 127.0.0.1 for the update check: every GET gets the same body.

#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTimer>

#include <functional>

class LoopbackHttpServer : public QTcpServer
{
public:
    // Plain HTTP when certPem is empty.
    LoopbackHttpServer(const QByteArray &certPem, const QByteArray &keyPem)
        : m_cert(certPem)
        , m_key(keyPem, QSsl::Rsa)
        , m_tls(!certPem.isEmpty())
    {
        // No port is given, so the system picks a free one; tests read it from serverPort().
        listen(QHostAddress::LocalHost);
    }

    // How the body is served: whole, without end (no length), announced as 2 GiB and sent without end, or a
    // byte at a time every 100 ms.
    enum class Mode { Whole, Endless, Huge, Trickle };

    QByteArray body;
    Mode mode = Mode::Whole;
    // Gains an entry once a header is complete, so a failed TLS handshake leaves it empty.
    QList<QByteArray> requestLines;
    // Runs when a request has arrived, before it is answered: what changes on the client's side meanwhile.
    std::function<void()> beforeAnswer;
    // Body bytes queued by the modes other than Whole; headers are not counted.
    qint64 bytesServed = 0;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QSslSocket(this);
        socket->setSocketDescriptor(descriptor);
        auto *buffer = new QByteArray;
        // The buffer lives as long as the socket, because the lambda below may run several times
        // for one request.
        connect(socket, &QObject::destroyed, [buffer] { delete buffer; });
        connect(socket, &QSslSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            if (!buffer->contains("\r\n\r\n"))
                return;
            requestLines << buffer->left(buffer->indexOf("\r\n"));
            buffer->clear();
            if (beforeAnswer)
                beforeAnswer();
            if (mode != Mode::Whole) {
                serveHostile(socket);
                return;
            }
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
            socket->disconnectFromHost();
        });
        connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        if (m_tls) {
            // Certificate and key must be in place before the handshake starts.
            socket->setLocalCertificate(m_cert);
            socket->setPrivateKey(m_key);
            socket->startServerEncryption();
        }
    }

private:
    void serveHostile(QSslSocket *socket)
    {
        if (mode == Mode::Endless)
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n");
        else if (mode == Mode::Huge)
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2147483648\r\n\r\n");
        else
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100\r\n\r\n");
        if (mode == Mode::Trickle) {
            // Child of the socket, so the bytes stop when the connection goes. The 100 announced
            // bytes would take 10 s.
            auto *timer = new QTimer(socket);
            connect(timer, &QTimer::timeout, socket, [this, socket] {
                socket->write("{");
                ++bytesServed;
            });
            timer->start(100);
            return;
        }
        const QByteArray chunk(64 * 1024, ' ');
        auto more = [this, socket, chunk] {
            // Keeps at most about 4 x 64 KiB = 256 KiB waiting, plain and encrypted together, so a
            // client that stops reading does not make this process grow.
            if (socket->bytesToWrite() + socket->encryptedBytesToWrite() < 4 * chunk.size()) {
                socket->write(chunk);
                bytesServed += chunk.size();
            }
        };
        connect(socket, &QSslSocket::bytesWritten, socket, more);
        // Under TLS the backlog can be encrypted data alone; this signal then resumes the stream.
        connect(socket, &QSslSocket::encryptedBytesWritten, socket, more);
        more();
    }

    QSslCertificate m_cert;
    QSslKey m_key;
    bool m_tls;
};
