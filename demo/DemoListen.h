#pragma once

// Where and how a demo server listens: on 127.0.0.1, at `port` (0: any free port), with TLS from the PEM pair.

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

// The options of the framed peer a server listens with; it keeps no record of the frames.
template <typename PeerOptions> PeerOptions peerOptionsOf(const ListenOptions &listen)
{
    PeerOptions peer;
    peer.tls = listen.tls;
    peer.port = listen.port;
    peer.certPem = listen.certPem;
    peer.keyPem = listen.keyPem;
    peer.keepRecord = false;
    return peer;
}

} // namespace demo
