#pragma once

// Where and how a demo server listens: on 127.0.0.1, at `port` (0: any free port), with TLS from the PEM pair.

#include "FrameServer.h"

#include <QByteArray>
#include <QtGlobal>

namespace demo {

struct ListenOptions
{
    quint16 port = 0;
    bool tls = true;
    QByteArray certPem;
    QByteArray keyPem;
};

// The options of the framed server a demo server listens with.
inline vexgateway::FrameServer::Options serverOptionsOf(const ListenOptions &listen)
{
    vexgateway::FrameServer::Options server;
    server.tls = listen.tls;
    server.port = listen.port;
    server.certPem = listen.certPem;
    server.keyPem = listen.keyPem;
    return server;
}

} // namespace demo
