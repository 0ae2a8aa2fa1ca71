#pragma once

// The quote side of the demo gateway: a framed listener on 127.0.0.1 that speaks the quote protocol. It
// answers logins, subscriptions, record queries and heartbeats, and publishes the demo market's ten-level
// snapshots and ticks to the connections that subscribed to them. A connection that stops reading is held back
// (see Options::maxQueuedBytes) so that it neither grows the gateway's memory nor slows the others.

#include "DemoListen.h"
#include "DemoMarket.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace demo {

class DemoQuoteServer
{
public:
    struct Options : ListenOptions
    {
        // Stamp each pushed record's ReceiveDateTime with the monotonic clock (nanoseconds) of its sending, for
        // measuring the delay to the client; otherwise it stays 0.
        bool stampSendClock = false;
        // A connection with more bytes than this waiting to be written gets no more pushes: it is owed the
        // newest snapshot of each security instead, sent when its socket drains (ticks meanwhile are dropped).
        qint64 maxQueuedBytes = 4 * 1024 * 1024;
        // A connection that stays over the bound this long is closed.
        int stallCloseMs = 30000;
    };

    DemoQuoteServer(DemoMarket &market, const Options &options);
    ~DemoQuoteServer();
    DemoQuoteServer(const DemoQuoteServer &) = delete;
    DemoQuoteServer &operator=(const DemoQuoteServer &) = delete;

    bool isListening() const;
    quint16 port() const;

    // Sends every subscriber the snapshots (and ticks) of the securities it asked for; one write per
    // connection. Returns the number of snapshots sent.
    qint64 publish(const QVector<Quote> &quotes);
    void dropConnections();

    // Connections currently held back for reading too slowly, and the most bytes waiting for any connection.
    int stalledConnections() const;
    qint64 mostQueuedBytes() const;

    // Market time of the records ("hhmmsszzz"): the session runs from 09:30 while the gateway runs, so that
    // the client, which ignores records stamped before the market opens, shows them at any hour.
    static QByteArray marketTime(qint64 elapsedMs);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace demo
