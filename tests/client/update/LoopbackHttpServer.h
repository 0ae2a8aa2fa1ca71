#pragma once

// A one-answer-per-request HTTP(S) server on 127.0.0.1 for the update check: every GET gets the same body.

#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>

class LoopbackHttpServer : public QTcpServer
{
public:
    // Plain HTTP when certPem is empty.
    LoopbackHttpServer(const QByteArray &certPem, const QByteArray &keyPem)
        : m_cert(certPem)
        , m_key(keyPem, QSsl::Rsa)
        , m_tls(!certPem.isEmpty())
    {
        listen(QHostAddress::LocalHost);
    }

    QByteArray body;
    QList<QByteArray> requestLines;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QSslSocket(this);
        socket->setSocketDescriptor(descriptor);
        auto *buffer = new QByteArray;
        connect(socket, &QObject::destroyed, [buffer] { delete buffer; });
        connect(socket, &QSslSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            if (!buffer->contains("\r\n\r\n"))
                return;
            requestLines << buffer->left(buffer->indexOf("\r\n"));
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
            socket->disconnectFromHost();
        });
        connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        if (m_tls) {
            socket->setLocalCertificate(m_cert);
            socket->setPrivateKey(m_key);
            socket->startServerEncryption();
        }
    }

private:
    QSslCertificate m_cert;
    QSslKey m_key;
    bool m_tls;
};
