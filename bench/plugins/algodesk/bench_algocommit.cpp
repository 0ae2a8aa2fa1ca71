// Committing the confirmation of a basket of 1,000 rows as algo tasks: the time from the commit to the 1,000th task
// at the gateway, as a ratio to 1,000 tasks sent straight through the business logic in the same run (goal: under
// 1.5), and the longest stall of the GUI thread meanwhile (goal: under 50 ms). The tasks are built from basket rows as
// the order panel builds them; the gateway is the loopback test gateway over TLS.

#include "BenchSession.h"
#include "BenchTradeGateway.h"

#include <VexBusinessData.h>
#include <confirm/AlgoOrderMessageWidget.h>
#include <entry/BasketEntrustItem.h>
#include <entry/InstanceTradeWidget.h>

#include <QElapsedTimer>
#include <QWidget>

#include <algorithm>

namespace {

namespace pb = com::halvanesec::trellon::plenwise::model;

constexpr int kRows = 1000;
const QByteArray kAccount = "10880001";
vextest::TradeGateway *g_gateway = nullptr;

using vexbench::setText;

// One task per basket row, as the order panel builds them under one batch number.
QList<TSAlgoTaskField> tasks()
{
    algodesk::AlgoTaskInputs in;
    in.fundAccount = QString::fromLatin1(kAccount);
    in.algoCode = QStringLiteral("TWAP");
    in.agentCode = QStringLiteral("DEMO");
    in.startTime = QStringLiteral("09:30:00");
    in.endTime = QStringLiteral("14:57:00");
    QList<TSAlgoTaskField> list;
    for (int i = 0; i < kRows; ++i) {
        algodesk::BasketEntrustItem item {};
        setText(item.fundAccount, kAccount);
        setText(item.securityCode, QByteArray::number(600000 + i));
        item.market = 101;
        item.side = 1;
        item.orderQuantity = 100 * uint32_t(1 + i % 50);
        item.limitPrice = i % 2 == 0 ? 0.0 : 10.5;
        list << algodesk::AlgoTaskBuilder::build(in, item, 7);
    }
    return list;
}

vexbench::GatewayWait waitAtGateway(int target, const QElapsedTimer &start)
{
    return vexbench::waitAtGateway(*g_gateway, pb::AlgoTaskRequestMsg, target, start);
}

void BM_CommitBasket1000AlgoTasks(benchmark::State &state)
{
    QWidget page;
    page.resize(1200, 800);
    page.show();
    vexbench::runLoop(50);
    double direct = 0, commit = 0, stall = 0, directStall = 0;
    int rounds = 0;
    for (auto _ : state) {
        const QList<TSAlgoTaskField> batch = tasks();
        int base = g_gateway->receivedCount(pb::AlgoTaskRequestMsg);
        QElapsedTimer clock;
        clock.start();
        for (const TSAlgoTaskField &task : batch)
            VexBizLogic::GetInstance()->sendAlgoTaskReq(task);
        const double sendLoop = double(clock.nsecsElapsed()) / 1e6;
        const vexbench::GatewayWait straight = waitAtGateway(base + kRows, clock);
        if (!straight.ok) {
            state.SkipWithError("the direct tasks did not all arrive");
            return;
        }
        auto *dialog = new algodesk::AlgoOrderMessageWidget(tasks(), QString::fromLatin1(kAccount), &page);
        dialog->show();
        vexbench::runLoop(300);
        base = g_gateway->receivedCount(pb::AlgoTaskRequestMsg);
        clock.restart();
        dialog->slotBtnCommitClicked();
        const double commitLoop = double(clock.nsecsElapsed()) / 1e6;
        dialog->close();
        dialog->deleteLater();
        const vexbench::GatewayWait committed = waitAtGateway(base + kRows, clock);
        if (!committed.ok) {
            state.SkipWithError("the committed tasks did not all arrive");
            return;
        }
        direct += straight.ms;
        commit += committed.ms;
        stall = std::max({ stall, commitLoop, committed.maxStallMs });
        directStall = std::max({ directStall, sendLoop, straight.maxStallMs });
        ++rounds;
        vexbench::runLoop(300);
    }
    state.counters["direct_ms"] = direct / rounds;
    state.counters["commit_ms"] = commit / rounds;
    state.counters["ratio"] = commit / direct;
    state.counters["max_gui_stall_ms"] = stall;
    state.counters["direct_gui_stall_ms"] = directStall;
}
BENCHMARK(BM_CommitBasket1000AlgoTasks)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    vexbench::Session session(argc, argv);
    TSTradingUserInfoField user {};
    setText(user.UserName, "trader1");
    VexBusinessData::GetInstance()->SetLoginAccount(user);
    TSFundAccountField account {};
    setText(account.FundAccount, kAccount);
    setText(account.AssetProp, "0");
    VexBusinessData::GetInstance()->AddFundAccounts({ account });
    session.startBus();
    const auto gateway = vexbench::connectTradeGateway();
    if (!gateway)
        return 1;
    g_gateway = gateway.get();
    vexbench::runLoop(300);
    return vexbench::runSpecified(argc, argv);
}
