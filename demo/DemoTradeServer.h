#pragma once

// The trade side of the demo gateway: a framed listener on 127.0.0.1 that speaks the trade protocol for
// the demo user. It answers the login, fund-account logins, the security list and the queries the client
// sends after login from the demo market, takes orders and cancels, and pushes order, execution, fund and
// position changes to every connection logged in as the user. Requests for other users' accounts, or
// before a login on the connection, are refused. Anything else gets the protocol's empty answer. Algo tasks are
// worked by the demo's algo service (DemoAlgoTasks) on a thread of their own, one tick every slice interval.

#include "DemoAlgoTasks.h"
#include "DemoListen.h"
#include "DemoMarket.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>

namespace demo {

class DemoTradeServer
{
public:
    struct Options : ListenOptions
    {
        QString user;
        QString password;
        DemoAlgoTasks::Options algo;
    };

    DemoTradeServer(DemoMarket &market, const Options &options);
    ~DemoTradeServer();
    DemoTradeServer(const DemoTradeServer &) = delete;
    DemoTradeServer &operator=(const DemoTradeServer &) = delete;

    bool isListening() const;
    quint16 port() const;

    // Runs a market operation outside a request (a step of the walk) and sends the pushes of what it changed.
    // Operations and their pushes are serialised with the requests', so that the client sees every order's
    // changes in the order the market made them.
    void apply(const std::function<Changes()> &operation);
    // Runs `work` while no request, market operation or algo tick is half done (a save of the market's state, so
    // that it never holds a child order without the slice of its task that sent it).
    void exclusive(const std::function<void()> &work);
    // Pushes every account's market value and total assets at the walk's present prices.
    void publishAssets();
    // Drops every open connection (the client then reconnects).
    void dropConnections();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace demo
