#pragma once

// The process trade session on a link its loopback gateway keeps open but takes no data on (a frozen gateway, a
// stalled path): the gateway stops reading, and one request larger than the transport's send budget (16 MiB) and
// than the sockets hold waits to go out, so that the transport drops every request after it once its send wait
// (3 s, for the first of them) has run out.

#include "WaitBound.h"

#include <TradeGateway.h>
#include <VexBizLogic.h>

#include <QScopeGuard>
#include <QTest>

#include <cstring>
#include <vector>

namespace vextest {

// The filling request: a portfolio detail deletion of some 26 MB.
constexpr int kFrozenFillType = 3216;

// Takes the process trade session's link down, the gateway refusing to be connected again, until the scope guard
// returned ends: then the gateway takes connections again and the session connects, so that the link is back for
// the tests after this one whatever happened in it.
inline auto takeTradeLinkDown(TradeGateway &gateway)
{
    gateway.refuseConnections(true);
    gateway.dropConnections();
    return qScopeGuard([&gateway] {
        gateway.refuseConnections(false);
        VexBizLogic *session = VexBizLogic::GetInstance();
        session->connect();
        if (!QTest::qWaitFor([session] { return session->GetConnectStatus(); }, vextest::waitBound()))
            qWarning("the trade link did not come back");
    });
}

// Returns the number of filling requests the gateway will have received once it has read this one. The filling
// request goes out through `session` (the process trade session when none is given).
inline int freezeTradeLink(TradeGateway &gateway, VexBizLogic *session = nullptr)
{
    const int fills = gateway.receivedCount(kFrozenFillType) + 1;
    gateway.peer().setReading(false);
    std::vector<TSInstanceIdSlot> ids(400000);
    for (TSInstanceIdSlot &id : ids) {
        std::memset(id, 'i', sizeof id - 1);
        id[sizeof id - 1] = '\0';
    }
    TSPortfolioDetailParamField fill {};
    fill.portfolioDetailId = ids.data();
    fill.portfolioDetailIdCount = int32_t(ids.size());
    (session ? session : VexBizLogic::GetInstance())->sendPortfolioDetailManagerReq(fill, TSProtfolioOperaterEnum(2));
    return fills;
}

// The gateway reads again; true once it has the filling request and the session's requests go out again.
inline bool thawTradeLink(TradeGateway &gateway, int fills)
{
    gateway.peer().setReading(true);
    if (!gateway.waitForMessage(kFrozenFillType, fills))
        return false;
    TSQueryStockField probe {};
    return QTest::qWaitFor(
        [&] { return VexBizLogic::handsOver([&] { VexBizLogic::GetInstance()->sendQueryStockReq(probe); }); },
        vextest::waitBound());
}

} // namespace vextest
