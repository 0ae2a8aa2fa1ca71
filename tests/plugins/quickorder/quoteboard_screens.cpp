// Shows the quote board as a trader sees it and saves pictures of it: 20 cards on 20 securities fed by the quote
// gateway over loopback, one card with its queue panel and trade list open, one card floating. Not a test: run it
// under Xvfb and look.
//
//   xvfb-run -a -s "-screen 0 1600x1000x24" quoteboard_screens <folder> [dark|light]

#include "QuickorderFixture.h"

#include <CQuotelinkImp.h>
#include <ClientConfig.h>
#include <MsgCenter.h>
#include <MultiMarketShowWidget.h>
#include <QuickorderController.h>
#include <QuoteGateway.h>
#include <SingleStockShow.h>
#include <SkinChangeInterface.h>
#include <VexQuoteLogic.h>

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

// Works the board through its own buttons, so the click handlers run as they do for a user. Only
// the code is set directly, by calling the card's slot with a "code.market" key instead of typing.
class QuoteBoardProbe
{
public:
    static void add(MultiMarketShowWidget &board) { board.ui.pushButton_addLineOne->click(); }
    static void choose(SingleStockShow *card, const QString &key) { card->SlotSecurityIdChangeed(key); }
    static void toggleQueues(SingleStockShow *card) { card->ui.toolButton_showEntrustInfo->click(); }
    static void toggleTrades(SingleStockShow *card) { card->ui.toolButton_showZhuBi->click(); }
    static QScrollArea *row(MultiMarketShowWidget &board) { return board.ui.scrollArea; }
};

namespace {

namespace mdc = com::halvanesec::mdc::model;

// Pads n + 1 to five digits behind a 6: 0 gives 600001 and 19 gives 600020. Securities, cards and
// pushed records all take their code from here, which is what makes them match.
QString code(int n)
{
    return QStringLiteral("6%1").arg(n + 1, 5, 10, QLatin1Char('0'));
}

// Computes the book from the security's index and the step alone, so repeated runs push the same
// figures.
mdc::SecurityRecord snapshot(int n, int step)
{
    mdc::SecurityRecord r;
    r.set_recordtype(mdc::Snapshot);
    r.set_datalevel(mdc::EDataLevel(2));
    r.set_securitytype(mdc::Stock);
    r.set_securityidsource(mdc::ESecurityIDSource(101));
    r.set_securityid(code(n).toStdString());
    r.set_mdtime("101502000");
    r.set_tradingphasecode("T1");
    auto *stock = r.mutable_stockrecord();
    const double preClose = 8 + n * 0.73;
    // Spreads the cards over five changes from -2.6% to +2.6%, and each step adds 0.01. For n = 0
    // at step 0, 8 becomes 7.792; for n = 2 the price stays at its previous close of 9.46.
    const double last = preClose * (1 + ((n % 5) - 2) * 0.013) + 0.01 * step;
    stock->set_lastpx(last);
    stock->set_preclosepx(preClose);
    stock->set_openpx(preClose + 0.03);
    stock->set_highpx(last + 0.12);
    stock->set_lowpx(preClose - 0.09);
    stock->set_upperlimit(preClose * 1.1);
    stock->set_lowerlimit(preClose * 0.9);
    for (int level = 1; level <= 10; ++level) {
        auto *bid = stock->add_buyentry();
        bid->set_seqnum(level);
        bid->set_price(last - 0.01 * level);
        // Bids shrink with depth, from 10300 at level 1 to 1300 at level 10 in step 0. Later steps
        // change only levels not divisible by 3, while the asks below change only at odd levels.
        bid->set_orderqty(1000 * (11 - level) + 300 + 100 * step * (level % 3));
        bid->set_numberoforders(12 + level);
        auto *ask = stock->add_sellentry();
        ask->set_seqnum(level);
        ask->set_price(last + 0.01 * level);
        ask->set_orderqty(800 * level + 500 + 100 * step * (level % 2));
        ask->set_numberoforders(9 + level);
        // Only the best level on each side carries a queue of single orders.
        if (level == 1) {
            for (int q = 0; q < 44; ++q) {
                // The remainder scatters the sizes without random numbers: q = 0 gives 100 and q =
                // 1 gives 3800. Entry 3 is made far larger than the others, at 1211200.
                bid->add_buy1orderdetail(100.0 * ((q * 37) % 120 + 1) + (q == 3 ? 1200000 : 0));
                ask->add_sell1orderdetail(100.0 * ((q * 53) % 90 + 1));
            }
        }
    }
    return r;
}

// One trade whose second is k, so 7 gives 101507000; k must stay below 60 to form a valid time.
// The price cycles through five values within 0.8% of the previous close, and every third trade,
// starting with k = 0, has flag 2 instead of 1.
mdc::SecurityRecord transaction(int n, int k)
{
    mdc::SecurityRecord r;
    r.set_recordtype(mdc::Transaction);
    r.set_securitytype(mdc::Stock);
    r.set_securityidsource(mdc::ESecurityIDSource(101));
    r.set_securityid(code(n).toStdString());
    r.set_mdtime(QStringLiteral("1015%1").arg(k, 2, 10, QLatin1Char('0')).toStdString() + "000");
    auto *t = r.mutable_transactionrecord();
    const double preClose = 8 + n * 0.73;
    t->set_tradeprice(preClose * (1 + ((k % 5) - 2) * 0.004));
    t->set_tradeqty(100 * (k % 7 + 1));
    t->set_tradebsflag(k % 3 == 0 ? 2 : 1);
    return r;
}

void pump(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Only the exact word "light" selects the light skin; any other or absent argument gives the
    // dark one.
    const bool light = argc > 2 && QByteArray(argv[2]) == "light";
    // Set together with the style sheet and before any widget exists, so both name the same skin
    // when the board is built.
    SkinChangeInterface::getInstance()->skinKind = light ? 1 : 0;
    app.setStyleSheet(SkinChangeInterface::styleSheet(light ? 1 : 0));
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    const QString skin = light ? QStringLiteral("light") : QStringLiteral("dark");
    QDir().mkpath(out);
    QTemporaryDir dir;
    ClientConfig::setFilePath(dir.filePath(QStringLiteral("config/config.ini")));
    qotest::fillStore();
    QList<TSMdcSecurityInfoField> securities;
    const char *names[] = { "浦发银行", "白云机场", "东风汽车", "中国国贸", "首创环保", "上海机场", "包钢股份",
        "华能国际", "皖通高速", "华夏银行", "民生银行", "日照港", "上港集团", "宝钢股份", "中原高速", "上海电力",
        "山东钢铁", "浙能电力", "华电国际", "中国石化" };
    // The loop bound must not exceed the number of names, since each name is taken by index.
    for (int n = 0; n < 20; ++n)
        securities << qotest::security(code(n).toLatin1(), 101, 2, names[n]);
    VexBusinessData::GetInstance()->AddSecurityInfo(securities);
    MsgCenter::GetInstance()->Start();

    vextest::QuoteGateway quotes;
    auto *link = dynamic_cast<CQuotelinkImp *>(VexQuoteLogic::GetInstance()->quoteApi());
    // TLS is switched off before the link is initialised and connected to the loopback gateway.
    link->setUseTls(false);
    VexQuoteLogic::GetInstance()->init(QStringLiteral("127.0.0.1"), QString::number(quotes.port()), QString());
    VexQuoteLogic::GetInstance()->connect();
    if (!quotes.waitForConnections(1))
        return 1;

    QuickorderController controller(QStringLiteral("Quickorder"), nullptr);
    MultiMarketShowWidget board;
    board.resize(1580, 940);
    board.show();
    pump(300);
    for (int n = 0; n < 20; ++n) {
        QuoteBoardProbe::add(board);
        // Takes the last id as the card just added, so it relies on the board having appended it
        // by the time the click returns.
        QuoteBoardProbe::choose(board.card(board.cardIds().last()), code(n) + QStringLiteral(".101"));
    }
    SingleStockShow *first = board.card(board.cardIds().first());
    QuoteBoardProbe::toggleQueues(first);
    QuoteBoardProbe::toggleTrades(first);
    // Pushes three rounds with a pause after each, so the cards receive changes to a book they
    // already hold and not just a first snapshot.
    for (int step = 0; step < 3; ++step) {
        for (int n = 0; n < 20; ++n)
            quotes.pushRecord(snapshot(n, step));
        pump(300);
    }
    // All trades go to security 0, the one on the first card, whose trade list was opened above.
    for (int k = 0; k < 25; ++k)
        quotes.pushRecord(transaction(0, k));
    pump(600);
    // Brings the row back to its left end, so that the first card with its open panels is in the
    // picture.
    QuoteBoardProbe::row(board)->horizontalScrollBar()->setValue(0);
    pump(300);
    board.grab().save(out + QStringLiteral("/quoteboard-%1.png").arg(skin));

    // The last card dragged off the row as its own window, beside a scrolled row.
    SingleStockShow *last = board.card(board.cardIds().last());
    // Press and move are sent straight to the card. They lie 50 and 25 pixels apart, well beyond
    // Qt's default drag distance of 10. No release follows, so the picture is taken with the drag
    // still in progress.
    QMouseEvent press(QEvent::MouseButtonPress, QPoint(150, 15), last->mapToGlobal(QPoint(150, 15)), Qt::LeftButton,
        Qt::LeftButton, {});
    QApplication::sendEvent(last, &press);
    QMouseEvent move(
        QEvent::MouseMove, QPoint(200, 40), last->mapToGlobal(QPoint(200, 40)), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(last, &move);
    pump(500);
    last->grab().save(out + QStringLiteral("/quoteboard-floating-%1.png").arg(skin));
    MsgCenter::GetInstance()->Stop();
    return 0;
}
