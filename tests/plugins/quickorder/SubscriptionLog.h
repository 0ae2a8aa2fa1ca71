#pragma once

// What the quote gateway was asked to subscribe since the last look, read up to a heartbeat sent behind it.

#include <QuoteGateway.h>
#include <VexQuoteLogic.h>

#include <QStringList>

namespace qotest {

// The subscriptions since the last call as "code.market.filter:type", in the order they were sent; "marker lost"
// when the heartbeat sent behind them never arrives.
inline QStringList takeSubscriptions(vextest::QuoteGateway &quotes)
{
    namespace md = com::halvanesec::trellon::kal::model;
    // The session also sends heartbeats of its own; ours is the first one after those already seen. Everything
    // sent before this call went out on the same connection ahead of it.
    const int seen = quotes.receivedCount(md::MDHeartbeatMsg);
    VexQuoteLogic::GetInstance()->sendBizHeartBeatReq(SMDHeartbeat {});
    // Generous but bounded: on a machine busy with parallel suites the round trip can take seconds.
    if (!quotes.waitForMessage(md::MDHeartbeatMsg, seen + 1))
        return { "marker lost" };
    QStringList sent;
    for (const vextest::ReceivedQuoteMessage &m : quotes.received()) {
        if (m.envelope.messagetype() != md::MDSubscribeReqMsg)
            continue;
        const auto &request = m.envelope.mdsubscribereq();
        for (const auto &info : request.security_info())
            sent << QStringLiteral("%1.%2.%3:%4")
                        .arg(QString::fromStdString(info.security_id()))
                        .arg(int(info.security_source()))
                        .arg(int(info.datafilter()))
                        .arg(request.subscribetype());
    }
    quotes.clearReceived();
    return sent;
}

} // namespace qotest
