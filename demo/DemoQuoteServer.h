#pragma once

// The quote side of the demo gateway: a framed listener on 127.0.0.1 that speaks the quote protocol. It
// answers logins, subscriptions, record queries and heartbeats, and publishes the demo market's ten-level
// snapshots and ticks to the connections that subscribed to them.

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

    // Market time of the records ("hhmmsszzz"): the session runs from 09:30 while the gateway runs, so that
    // the client, which ignores records stamped before the market opens, shows them at any hour.
    static QByteArray marketTime(qint64 elapsedMs);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace demo
