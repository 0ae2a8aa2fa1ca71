#pragma once

// The trade gateway of the page benchmarks: the loopback test gateway over TLS with the business logic connected
// to it, and the wait for the requests it has received.

#include <TradeGateway.h>
#include <VexBizLogic.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace vexbench {

// Null when the business logic did not connect in time.
inline std::unique_ptr<vextest::TradeGateway> connectTradeGateway()
{
    auto gateway = std::make_unique<vextest::TradeGateway>(vextest::TradeGateway::Options { true, false });
    qputenv("SSL_CERT_FILE", gateway->caFile().toLocal8Bit());
    VexBizLogic::GetInstance()->init(QStringLiteral("127.0.0.1"), QString::number(gateway->port()), QString());
    VexBizLogic::GetInstance()->connect();
    if (!gateway->waitForConnections(1, 10000))
        return nullptr;
    return gateway;
}

struct GatewayWait
{
    double ms = 0;
    double maxStallMs = 0;
    bool ok = false;
};

// Runs the event loop until the gateway holds `target` requests of the type; the wall time from `start` and the
// longest gap between two turns of the loop (a 1 ms timer) from the call on.
inline GatewayWait waitAtGateway(
    const vextest::TradeGateway &gateway, int messageType, int target, const QElapsedTimer &start)
{
    GatewayWait result;
    QEventLoop loop;
    QElapsedTimer gap;
    gap.start();
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        result.maxStallMs = std::max(result.maxStallMs, double(gap.nsecsElapsed()) / 1e6);
        gap.restart();
        if (gateway.receivedCount(messageType) >= target) {
            result.ok = true;
            loop.quit();
        }
    });
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    tick.start();
    loop.exec();
    result.ms = double(start.nsecsElapsed()) / 1e6;
    return result;
}

} // namespace vexbench
