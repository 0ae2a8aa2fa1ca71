// Committing a confirmation of 500 orders (one per account of a large split): the time from the commit to the
// last order at the gateway, as a ratio to 500 orders sent straight through the business logic in the same run
// (goal: under 1.5), and the longest stall of the GUI thread meanwhile (goal: under 50 ms). The gateway is the
// loopback test gateway over TLS; the commit registers every order with the transaction hub (its toast) first.

#include "BenchSession.h"
#include "BenchTradeGateway.h"

#include <TransationBackstage.h>
#include <VexBusinessData.h>
#include <VexComUtils.h>
#include <confirm/OrderMessageWidget.h>

#include <QElapsedTimer>
#include <QWidget>

#include <algorithm>

namespace {

namespace pb = com::halvanesec::trellon::plenwise::model;

constexpr int kOrders = 500;
vextest::TradeGateway *g_gateway = nullptr;

using vexbench::setText;

QList<TSSingleEntrustField> orders()
{
    QList<TSSingleEntrustField> list;
    for (int i = 0; i < kOrders; ++i) {
        TSSingleEntrustField o {};
        setText(o.requestParams.fundAccount, "1088" + QByteArray::number(10000 + i));
        setText(o.requestParams.custId, "1088" + QByteArray::number(10000 + i));
        setText(o.requestParams.clientSeqId, QByteArray::number(VexComUtils::GetInstance()->GetClientSeqID()));
        setText(o.kalOrderNo, QByteArray::number(VexComUtils::GetInstance()->GetClientSeqID()));
        setText(o.securityCode, "600000");
        o.marketCode = TSMarketCodeEnum(101);
        o.side = TSSideEnum(1);
        o.entrustQuantity = 100;
        o.entrustPrice = 10.5;
        o.orderType = TSOrderTypeEnum(2);
        o.businessType = TSBusinessTypeEnum(1);
        list << o;
    }
    return list;
}

vexbench::GatewayWait waitAtGateway(int target, const QElapsedTimer &start)
{
    return vexbench::waitAtGateway(*g_gateway, pb::EntrustRequestMsg, target, start);
}

void BM_CommitConfirmation500(benchmark::State &state)
{
    QWidget page;
    page.resize(1200, 800);
    page.show();
    vexbench::runLoop(50);
    double direct = 0, commit = 0, stall = 0, directStall = 0, loop = 0;
    int rounds = 0;
    for (auto _ : state) {
        const QList<TSSingleEntrustField> batch = orders();
        // Straight through the business logic.
        int base = g_gateway->receivedCount(pb::EntrustRequestMsg);
        QElapsedTimer clock;
        clock.start();
        for (const TSSingleEntrustField &o : batch)
            VexBizLogic::GetInstance()->sendEntrustReq(o);
        const double sendLoop = double(clock.nsecsElapsed()) / 1e6;
        const vexbench::GatewayWait straight = waitAtGateway(base + kOrders, clock);
        if (!straight.ok) {
            state.SkipWithError("the direct orders did not all arrive");
            return;
        }
        // Through the confirmation: the dialog on the screen, the commit clicked.
        auto *dialog = new multiacctdesk::OrderMessageWidget(orders(), &page);
        dialog->show();
        // The direct orders' replies settle first, so that both halves start from a quiet process.
        vexbench::runLoop(300);
        base = g_gateway->receivedCount(pb::EntrustRequestMsg);
        QElapsedTimer gap;
        clock.restart();
        gap.start();
        dialog->slotBtnCommitClicked();
        const double commitLoop = double(gap.nsecsElapsed()) / 1e6;
        dialog->close();
        dialog->deleteLater();
        const vexbench::GatewayWait committed = waitAtGateway(base + kOrders, clock);
        if (!committed.ok) {
            state.SkipWithError("the committed orders did not all arrive");
            return;
        }
        direct += straight.ms;
        commit += committed.ms;
        stall = std::max({ stall, commitLoop, committed.maxStallMs });
        loop = std::max(loop, commitLoop);
        directStall = std::max({ directStall, sendLoop, straight.maxStallMs });
        ++rounds;
        // Let the replies and toasts of this round settle before the next.
        vexbench::runLoop(300);
    }
    state.counters["direct_ms"] = direct / rounds;
    state.counters["commit_ms"] = commit / rounds;
    state.counters["ratio"] = commit / direct;
    state.counters["max_gui_stall_ms"] = stall;
    state.counters["direct_gui_stall_ms"] = directStall;
    state.counters["commit_loop_ms"] = loop;
}
BENCHMARK(BM_CommitConfirmation500)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    vexbench::Session session(argc, argv);
    TSTradingUserInfoField user {};
    setText(user.UserName, "trader1");
    VexBusinessData::GetInstance()->SetLoginAccount(user);
    session.startBus();
    TransationBackstage::GetInstance();
    const auto gateway = vexbench::connectTradeGateway();
    if (!gateway)
        return 1;
    g_gateway = gateway.get();
    vexbench::runLoop(300);
    return vexbench::runSpecified(argc, argv);
}
