// The quote board under a busy market: 20 cards open on 20 securities and the quote gateway pushing 2,000
// snapshots a second over loopback (socket, session, store, bus, the desk's endpoint and signal hub, the board's
// fan-out, each card's repaint tick, copy of the record and redraw). Measured: the GUI thread's busy share and
// the delay from the gateway's send of a snapshot to the first paint of its card's book that shows it or a newer
// snapshot of the same security (a card redraws once per tick from the newest data, so a snapshot overtaken
// within a tick is on the screen as soon as the newer one is).

#include "BenchLatency.h"
#include "BenchQuotes.h"
#include "BenchSession.h"

#include <MultiMarketShowWidget.h>
#include <QuickorderController.h>
#include <QuickorderSignalCenter.h>
#include <SingleStockShow.h>
#include <VexBusinessData.h>

#include <QPushButton>
#include <QTableWidget>

#include <atomic>
#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <time.h>

namespace mdc = com::halvanesec::mdc::model;

// Reaches the board's widgets the way the board's tests do.
class QuoteBoardProbe
{
public:
    static void add(MultiMarketShowWidget &board) { board.ui.pushButton_addLineOne->click(); }
    static void choose(SingleStockShow *card, const QString &key) { card->SlotSecurityIdChangeed(key); }
    static QWidget *bookViewport(SingleStockShow *card) { return card->ui.tableWidget_buy->viewport(); }
    // The send stamp of the snapshot the card drew last.
    static qint64 shownStamp(SingleStockShow *card) { return card->stockQuote.ReceiveDateTime; }
};

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kCards = 20;

vextest::QuoteGateway *g_quotes = nullptr;

qint64 nowNs()
{
    return qint64(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count());
}

QString code(int n)
{
    return QStringLiteral("6%1").arg(n + 1, 5, 10, QLatin1Char('0'));
}

void fillStore()
{
    VexBusinessData *store = VexBusinessData::GetInstance();
    TSTradingUserInfoField user {};
    RecordText::fill(user.UserName, "trader1");
    store->SetLoginAccount(user);
    QList<TSMdcSecurityInfoField> securities;
    for (int n = 0; n < kCards; ++n) {
        TSMdcSecurityInfoField info {};
        RecordText::fill(info.StockCode, code(n).toLatin1().constData());
        info.MarketCode = TSMarketCodeEnum(101);
        info.SecurityType = 2;
        RecordText::fill(info.StockName, QStringLiteral("股票%1").arg(n + 1).toUtf8().constData());
        securities << info;
    }
    store->AddSecurityInfo(securities);
}

// The snapshot with the send stamp, order counts and the first level's order queues the cards show.
mdc::SecurityRecord snapshot(int n, int step, qint64 sentAt)
{
    mdc::SecurityRecord r = vexbench::stockSnapshot(code(n).toStdString(), step);
    r.set_receivedatetime(sentAt);
    auto *stock = r.mutable_stockrecord();
    for (int level = 1; level <= 10; ++level) {
        auto *bid = stock->mutable_buyentry(level - 1);
        bid->set_numberoforders(20 + level);
        auto *ask = stock->mutable_sellentry(level - 1);
        ask->set_numberoforders(10 + level);
        if (level == 1) {
            for (int q = 0; q < 50; ++q) {
                bid->add_buy1orderdetail(100.0 * (q + 1));
                ask->add_sell1orderdetail(200.0 * (q + 1));
            }
        }
    }
    return r;
}

// Watches the cards' books: each snapshot's send time waits, per security, until a paint of its card's book
// shows it or a newer one.
class PaintWatch : public QObject
{
public:
    std::mutex mutex;
    std::map<QString, std::deque<qint64>> sent; // per security, send stamps not yet painted, oldest first
    std::map<QObject *, std::pair<QString, SingleStockShow *>> cardOf; // book viewport -> security and card
    std::vector<double> delaysUs;

    void sending(const QString &key, qint64 at)
    {
        std::lock_guard<std::mutex> lock(mutex);
        sent[key].push_back(at);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        const auto card = cardOf.find(watched);
        if (card == cardOf.end())
            return false;
        const qint64 now = nowNs();
        const qint64 shown = QuoteBoardProbe::shownStamp(card->second.second);
        std::lock_guard<std::mutex> lock(mutex);
        auto &pending = sent[card->second.first];
        while (!pending.empty() && pending.front() <= shown) {
            delaysUs.push_back(double(now - pending.front()) / 1000.0);
            pending.pop_front();
        }
        return false;
    }
};

void BM_TwentyCardsAt2000PerSecond(benchmark::State &state)
{
    const int perSecond = 2000;
    const int snapshots = int(state.range(0));
    QuickorderController controller(QStringLiteral("Quickorder"), nullptr);
    MultiMarketShowWidget board;
    // Wide enough that every card is on screen and really paints (a trader's spread of monitors).
    board.resize(kCards * 330 + 60, 900);
    board.show();
    PaintWatch watch;
    for (int n = 0; n < kCards; ++n) {
        QuoteBoardProbe::add(board);
        SingleStockShow *card = board.card(board.cardIds().last());
        const QString key = code(n) + QStringLiteral(".101");
        QuoteBoardProbe::choose(card, key);
        QWidget *viewport = QuoteBoardProbe::bookViewport(card);
        viewport->installEventFilter(&watch);
        watch.cardOf[viewport] = { key, card };
    }
    vexbench::runLoop(1000);
    {
        std::lock_guard<std::mutex> lock(watch.mutex);
        watch.delaysUs.clear();
        watch.sent.clear();
    }

    for (auto _ : state) {
        vexbench::pacedPushes(state, snapshots, perSecond, [&](int n) {
            const int security = n % kCards;
            const qint64 at = nowNs();
            watch.sending(code(security) + QStringLiteral(".101"), at);
            g_quotes->pushRecord(snapshot(security, n / kCards, at));
        });
    }
    std::size_t unpainted = 0;
    for (const auto &pending : watch.sent)
        unpainted += pending.second.size();
    vexbench::setLatencyCounters(state, watch.delaysUs);
    state.counters["snapshots_painted"] = double(watch.delaysUs.size());
    state.counters["snapshots_unpainted"] = double(unpainted);
    for (int id : board.cardIds())
        QuoteBoardProbe::bookViewport(board.card(id))->removeEventFilter(&watch);
}
BENCHMARK(BM_TwentyCardsAt2000PerSecond)->Arg(20000)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    vexbench::Session session(argc, argv);
    fillStore();
    session.startBus();
    const auto quotes = vexbench::connectQuoteGateway();
    if (!quotes)
        return 1;
    g_quotes = quotes.get();
    vexbench::runLoop(500);
    return vexbench::runSpecified(argc, argv);
}
