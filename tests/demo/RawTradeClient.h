#pragma once

// Shared by the tests that drive the demo gateway over the wire without the client libraries.

#include "TestPeer.h"
#include "WaitBound.h"
#include "trade.pb.h"

#include <QDeadlineTimer>
#include <QTcpSocket>
#include <QVector>
#include <QtEndian>

namespace demotest {

namespace pb = com::halvanesec::trellon::plenwise::model;

// A raw plain-TCP client of the trade port that speaks frames by hand.
struct RawClient
{
    QTcpSocket socket;
    QByteArray in;

    bool open(quint16 port)
    {
        socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        return socket.waitForConnected(vextest::waitBound());
    }
    void send(const pb::KalMessage &m)
    {
        const std::string body = m.SerializeAsString();
        socket.write(vextest::encodeFrame(m.messagetype(), QByteArray(body.data(), int(body.size())), 2));
    }
    // The next frame's envelope; false when none came within the tests' wait bound.
    bool next(pb::KalMessage *out)
    {
        QDeadlineTimer deadline(vextest::waitBound());
        while (!deadline.hasExpired()) {
            if (in.size() >= 8) {
                const int total = int(qFromBigEndian<quint32>(in.constData() + 4)) + 16;
                if (in.size() >= total) {
                    const quint16 ext = qFromBigEndian<quint16>(in.constData() + 18);
                    const QByteArray body = in.mid(20 + ext, total - 24 - ext);
                    in.remove(0, total);
                    return out->ParseFromArray(body.constData(), body.size());
                }
            }
            socket.waitForReadyRead(50);
            in += socket.readAll();
        }
        return false;
    }
    // The next frame of `type`, passing over the pushes before it (each kept in `skipped` when given).
    bool nextOf(int type, pb::KalMessage *out, QVector<pb::KalMessage> *skipped = nullptr)
    {
        while (next(out)) {
            if (out->messagetype() == type)
                return true;
            if (skipped)
                skipped->append(*out);
        }
        return false;
    }
};

} // namespace demotest
