// The quick order desk's two roads: Return in the quantity field to the order arriving at the trade gateway on
// loopback (the panel's check, the queued hand-over to the engine thread, the request record, the session and
// the transport), and order pushes from the gateway at 500 a second to the painted rows of the desk's open-order
// table (session, store, bus, endpoint, engine book, the 200 ms coalescing, the table refill and the paint of its
// viewport that shows the pushed filled quantity).

#include "BenchLatency.h"
#include "BenchQuotes.h"
#include "BenchSession.h"
#include "BenchTradeGateway.h"

#include <AgwEntrust.h>
#include <EntrustWidget.h>
#include <MessageIdentifiers.h>
#include <QuickorderController.h>
#include <VexBusinessData.h>

#include <QKeyEvent>
#include <QLineEdit>
#include <QSettings>
#include <QTableWidget>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>
#include <time.h>

namespace pb = com::halvanesec::trellon::plenwise::model;

// Reaches the panel's fields the way the desk's tests do.
class EntrustWidgetProbe
{
public:
    static QLineEdit *price(EntrustWidget &w) { return w.ui.lineEdit_wtjg; }
    static QLineEdit *quantity(EntrustWidget &w) { return w.ui.lineEdit_wtsl; }
    static QTableWidget *openOrders(EntrustWidget &w) { return w.ui.tableWidget_entrust; }
    static AgwEntrust *engine(EntrustWidget &w) { return w.worker; }
    static void choose(EntrustWidget &w, const QString &key) { w.SlotSecurityIdBuyChanged(key); }
};

namespace {

using Clock = std::chrono::steady_clock;

vextest::TradeGateway *g_gateway = nullptr;

using vexbench::pump;
using vexbench::setText;

void fillStore()
{
    VexBusinessData *store = VexBusinessData::GetInstance();
    TSTradingUserInfoField user {};
    setText(user.UserName, "trader1");
    store->SetLoginAccount(user);
    TSFundAccountField account {};
    setText(account.FundAccount, "F100");
    setText(account.AssetProp, "0");
    store->AddFundAccount(account);
    TSMdcSecurityInfoField info {};
    setText(info.StockCode, "600000");
    info.MarketCode = TSMarketCodeEnum(101);
    info.SecurityType = 2;
    setText(info.StockName, "浦发银行");
    store->AddSecurityInfo({ info });
}

void BM_ReturnToSocket(benchmark::State &state)
{
    const int orders = int(state.range(0));
    std::mutex mutex;
    std::vector<Clock::time_point> arrivals;
    g_gateway->setScript(pb::EntrustRequestMsg, [&](const pb::KalMessage &) -> std::optional<pb::KalMessage> {
        const auto now = Clock::now();
        std::lock_guard<std::mutex> lock(mutex);
        arrivals.push_back(now);
        return std::nullopt;
    });
    auto arrived = [&] {
        std::lock_guard<std::mutex> lock(mutex);
        return arrivals.size();
    };

    EntrustWidget panel;
    pump(500); // the engine's account change, which empties the panel, comes first
    EntrustWidgetProbe::choose(panel, QStringLiteral("600000.101"));
    pump(100);
    std::vector<double> delaysUs;
    for (auto _ : state) {
        for (int n = 0; n < orders; ++n) {
            EntrustWidgetProbe::price(panel)->setText(QStringLiteral("10.50"));
            EntrustWidgetProbe::quantity(panel)->setText(QStringLiteral("100"));
            const size_t before = arrived();
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            const auto start = Clock::now();
            QApplication::sendEvent(EntrustWidgetProbe::quantity(panel), &press);
            const auto deadline = start + std::chrono::seconds(5);
            while (arrived() == before && Clock::now() < deadline)
                std::this_thread::yield();
            std::lock_guard<std::mutex> lock(mutex);
            if (arrivals.size() == before) {
                state.SkipWithError("an order did not reach the gateway");
                break;
            }
            delaysUs.push_back(std::chrono::duration<double, std::micro>(arrivals.back() - start).count());
            QApplication::processEvents();
        }
    }
    vexbench::setLatencyCounters(state, delaysUs);
    state.counters["orders"] = double(delaysUs.size());
    g_gateway->setScript(pb::EntrustRequestMsg, nullptr);
}
BENCHMARK(BM_ReturnToSocket)->Arg(2000)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_PushToOrderTable(benchmark::State &state)
{
    const int perSecond = 500;
    const int pushes = int(state.range(0));
    const int orders = 10; // the open orders the table shows, filled a share at a time
    QuickorderController controller(QStringLiteral("Quickorder"), nullptr);
    EntrustWidget panel;
    panel.resize(1200, 700);
    panel.show();
    QTableWidget *table = EntrustWidgetProbe::openOrders(panel);
    pump(500);

    std::mutex mutex;
    // Per order, the send time of each filled quantity pushed; a paint of the table that shows a filled quantity
    // accounts for every push of that order up to it (the ones in between were merged into the same refresh).
    std::vector<std::map<int, qint64>> sentAt { size_t(orders) };
    std::vector<double> delaysUs;
    const auto nowNs = [] {
        return qint64(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count());
    };
    vexbench::PaintWatch watch([&](QObject *) {
        const qint64 now = nowNs();
        std::lock_guard<std::mutex> lock(mutex);
        for (int r = 0; r < table->rowCount(); ++r) {
            const QTableWidgetItem *number = table->item(r, 1); // the order number
            const QTableWidgetItem *filled = table->item(r, 6);
            if (!number || !filled || !number->text().startsWith(QLatin1Char('P')))
                continue;
            auto &sent = sentAt[size_t(number->text().mid(1).toInt())];
            const int shown = filled->text().toInt();
            for (auto it = sent.begin(); it != sent.end() && it->first <= shown;) {
                delaysUs.push_back(double(now - it->second) / 1000.0);
                it = sent.erase(it);
            }
        }
    });
    table->viewport()->installEventFilter(&watch);
    const auto orderPush = [](int n, int filled) {
        pb::EntrustEntity order;
        order.set_custid("F100");
        order.set_entrustno("P" + std::to_string(n));
        order.set_kalorderno("K" + std::to_string(n));
        order.set_ordstatus(pb::OrderStatus(filled > 0 ? 7 : 2));
        order.set_entrustquantity(1000000);
        order.set_cumqty(filled);
        order.set_entrustprice(10.5);
        order.set_marketcode(pb::XSHG);
        order.set_securitycode("600000");
        order.set_stockacc("A123");
        order.set_side(pb::Side(1));
        order.set_ordersource(pb::OrderSource(14));
        order.set_inserttime(93000000 + n);
        return order;
    };
    for (int n = 0; n < orders; ++n)
        g_gateway->pushEntrust(orderPush(n, 0));
    pump(500);
    for (auto _ : state) {
        vexbench::pacedPushes(state, pushes, perSecond, [&](int n) {
            const int order = n % orders;
            const int filled = n / orders + 1;
            {
                std::lock_guard<std::mutex> lock(mutex);
                sentAt[size_t(order)][filled] = nowNs();
            }
            g_gateway->pushEntrust(orderPush(order, filled));
        });
    }
    table->viewport()->removeEventFilter(&watch);
    std::size_t unpainted = 0;
    for (const auto &sent : sentAt)
        unpainted += sent.size();
    vexbench::setLatencyCounters(state, delaysUs);
    state.counters["pushes_painted"] = double(delaysUs.size());
    state.counters["pushes_unpainted"] = double(unpainted);
}
BENCHMARK(BM_PushToOrderTable)->Arg(5000)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    vexbench::Session session(argc, argv);
    {
        QSettings settings(ClientConfig::filePath(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("t0para/tradeTip"), 0); // no confirmation in the way
        settings.setValue(QStringLiteral("t0para/zdsxkwtsl"), 0);
    }
    fillStore();
    session.startBus();
    const auto gateway = vexbench::connectTradeGateway();
    const auto quotes = vexbench::connectQuoteGateway();
    if (!gateway || !quotes)
        return 1;
    g_gateway = gateway.get();
    pump(500);
    return vexbench::runSpecified(argc, argv);
}
