// Shows the desk page as a trader sees it and saves pictures of it: the process sessions on the loopback trade
// and quote gateways, snapshots pushed by the quote gateway, an order typed into the buy column and sent with
// Return, and the gateway's answer listed among the open orders. Not a test: run it under Xvfb and look.
//
//   xvfb-run -a -s "-screen 0 1600x1000x24" quickorder_screens <folder>

#include "QuickorderFixture.h"

#include <AgwEntrust.h>
#include <CQuotelinkImp.h>
#include <ClientConfig.h>
#include <EntrustWidget.h>
#include <MsgCenter.h>
#include <MultiMarketShowWidget.h>
#include <Quickorder.h>
#include <QuickorderWidget.h>
#include <QuoteGateway.h>
#include <SingleStockShow.h>
#include <SkinChangeInterface.h>
#include <VexBizLogic.h>
#include <VexQuoteLogic.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <atomic>

class EntrustWidgetProbe
{
public:
    static void choose(EntrustWidget &w, const QString &key) { w.SlotSecurityIdBuyChanged(key); }
    static QLineEdit *quantity(EntrustWidget &w) { return w.ui.lineEdit_wtsl; }
    static QLineEdit *price(EntrustWidget &w) { return w.ui.lineEdit_wtjg; }
    static QWidget *positions(EntrustWidget &w) { return w.positionPopup; }
    static QLineEdit *code(EntrustWidget &w) { return w.ui.lineEdit_zqdm; }
};

// The quote board's cards, as a trader adds them and types a code into each.
class QuoteBoardProbe
{
public:
    static void add(MultiMarketShowWidget &board) { board.ui.pushButton_addLineOne->click(); }
    static void choose(SingleStockShow *card, const QString &key) { card->SlotSecurityIdChangeed(key); }
};

namespace {

namespace mdc = com::halvanesec::mdc::model;

mdc::SecurityRecord snapshot(const char *id, int market, double last, double preClose)
{
    mdc::SecurityRecord r;
    r.set_recordtype(mdc::Snapshot);
    r.set_datalevel(mdc::EDataLevel(2));
    r.set_securitytype(mdc::Stock);
    r.set_securityidsource(mdc::ESecurityIDSource(market));
    r.set_securityid(id);
    r.set_mdtime("101502000");
    r.set_tradingphasecode("T1");
    auto *stock = r.mutable_stockrecord();
    stock->set_lastpx(last);
    stock->set_preclosepx(preClose);
    stock->set_openpx(preClose + 0.03);
    stock->set_highpx(last + 0.08);
    stock->set_lowpx(preClose - 0.05);
    stock->set_upperlimit(preClose * 1.1);
    stock->set_lowerlimit(preClose * 0.9);
    stock->set_totalvolumetrade(18234500);
    stock->set_totalvaluetrade(191234567);
    for (int level = 1; level <= 10; ++level) {
        auto *bid = stock->add_buyentry();
        bid->set_seqnum(level);
        bid->set_price(last - 0.01 * level);
        bid->set_orderqty(1000 * (11 - level) + 300);
        auto *ask = stock->add_sellentry();
        ask->set_seqnum(level);
        ask->set_price(last + 0.01 * (level - 1) + 0.01);
        ask->set_orderqty(800 * level + 500);
    }
    return r;
}

qotest::pb::KalMessage sharePush(const char *code, int market, double quantity, double cost, double value, double pl)
{
    qotest::pb::KalMessage m;
    m.set_messagetype(qotest::pb::TrellonTransactionPushMsg);
    m.mutable_trellontransactionpush()->set_messagetype(qotest::pb::SharePush);
    auto *s = m.mutable_trellontransactionpush()->mutable_shareentity();
    s->set_securitycode(code);
    s->set_stockacc("A123");
    s->set_marketcode(qotest::pb::MarketCode(market));
    s->set_totalquantity(quantity);
    s->set_availablequantity(quantity);
    s->set_marketvalue(value);
    s->set_floatpl(pl);
    s->set_costprice(cost);
    s->set_fundaccount(qotest::kSpot);
    s->set_timestamp(1);
    return m;
}

qotest::pb::KalMessage fundPush(const char *account, qint64 timestamp, double shAvailable, double szAvailable)
{
    qotest::pb::KalMessage m;
    m.set_messagetype(qotest::pb::TrellonTransactionPushMsg);
    m.mutable_trellontransactionpush()->set_messagetype(qotest::pb::FundPush);
    auto *f = m.mutable_trellontransactionpush()->mutable_fundentity();
    f->set_fundaccount(account);
    f->set_timestamp(timestamp);
    f->set_shavailable(shAvailable);
    f->set_szavailable(szAvailable);
    f->set_available(shAvailable + szAvailable);
    return m;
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
    app.setStyleSheet(SkinChangeInterface::styleSheet(0)); // the dark-blue skin, as the client applies it
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(out);
    QTemporaryDir dir;
    ClientConfig::setFilePath(dir.filePath(QStringLiteral("config/config.ini")));
    QSettings(ClientConfig::filePath(), QSettings::IniFormat).setValue(QStringLiteral("t0para/tradeTip"), 0);
    qotest::fillStore();
    VexKalFund fund {};
    qotest::setText(fund.fundAccount, qotest::kSpot);
    fund.shAvailable = 1250000.5;
    fund.szAvailable = 830410.25;
    fund.available = fund.shAvailable + fund.szAvailable;
    fund.MarketValue = 192630;
    fund.TotalAssets = fund.available + fund.MarketValue;
    VexBusinessData::GetInstance()->AddKalFund(fund);
    VexBusinessData::GetInstance()->setFundAccountProp(QString::fromLatin1(qotest::kSpot), 2);
    MsgCenter::GetInstance()->Start();

    qotest::TradeLink trade;
    if (!trade.start())
        return 1;
    vextest::QuoteGateway quotes;
    auto *link = dynamic_cast<CQuotelinkImp *>(VexQuoteLogic::GetInstance()->quoteApi());
    link->setUseTls(false);
    VexQuoteLogic::GetInstance()->init(QStringLiteral("127.0.0.1"), QString::number(quotes.port()), QString());
    VexQuoteLogic::GetInstance()->connect();
    quotes.waitForConnections(1);

    // The counter's answer to the maximum-quantity queries: what the account's cash and position allow.
    std::atomic<double> buyMaximum { 118800 };
    std::atomic<double> sellMaximum { 52300 };
    trade.gateway.setScript(qotest::pb::MaxOrderQtyQueryRequestMsg, [&](const qotest::pb::KalMessage &request) {
        qotest::pb::KalMessage reply;
        reply.set_messagetype(qotest::pb::MaxOrderQtyQueryResponseMsg);
        auto *answer = reply.mutable_maxorderqtyqueryreply();
        const auto &asked = request.maxorderqtyqueryreq();
        answer->mutable_responseparams()->set_clientseqid(asked.requestparams().clientseqid());
        answer->mutable_responseparams()->set_fundaccount(asked.requestparams().fundaccount());
        const double quantity = int(asked.side()) == 1 ? buyMaximum.load() : sellMaximum.load();
        answer->set_maxorderqty(quantity);
        answer->set_theoreticalorderqty(quantity);
        return std::optional<qotest::pb::KalMessage>(reply);
    });

    Quickorder page;
    page.Initialize();
    page.resize(1560, 900);
    page.show();
    pump(500);
    EntrustWidget &panel = *page.desk()->entrustWidget();

    // Earlier desk orders of the day, one filled.
    for (int n = 0; n < 3; ++n) {
        qotest::pb::EntrustEntity order;
        order.set_custid(qotest::kSpot);
        order.set_entrustno("10" + std::to_string(n + 1));
        order.set_kalorderno("K" + std::to_string(n + 1));
        order.set_ordstatus(qotest::pb::OrderStatus(n == 2 ? 8 : 2));
        order.set_entrustquantity(500 + 100 * n);
        order.set_cumqty(n == 2 ? 700 : 0);
        order.set_entrustprice(10.45 - 0.01 * n);
        order.set_marketcode(qotest::pb::XSHG);
        order.set_securitycode("600000");
        order.set_stockacc("A123");
        order.set_side(qotest::pb::Side(n == 1 ? 2 : 1));
        order.set_ordersource(qotest::pb::OrderSource(14));
        order.set_inserttime(93105000 + 1000 * n);
        trade.gateway.pushEntrust(order);
    }
    EntrustWidgetProbe::choose(panel, QStringLiteral("600000.101"));
    pump(300);
    quotes.pushRecord(snapshot("600000", 101, 10.52, 10.38));
    pump(800);
    page.grab().save(out + QStringLiteral("/quickorder-desk.png"));

    // The trader types a quantity and presses Return; the gateway takes the order and reports it.
    QLineEdit *quantity = EntrustWidgetProbe::quantity(panel);
    quantity->setFocus();
    quantity->selectAll();
    QTest::keyClicks(quantity, QStringLiteral("800"));
    pump(200);
    page.grab().save(out + QStringLiteral("/quickorder-typed.png"));
    QTest::keyClick(quantity, Qt::Key_Return);
    const auto sent = trade.gateway.waitForMessage(qotest::pb::EntrustRequestMsg, 1);
    if (!sent)
        return 2;
    const auto &request = sent->envelope.entrustrequest();
    qotest::pb::EntrustEntity order;
    order.set_custid(request.requestparams().fundaccount());
    order.set_entrustno("104");
    order.set_kalorderno(request.kalorderno());
    order.set_ordstatus(qotest::pb::OrderStatus(2));
    order.set_entrustquantity(request.entrustquantity());
    order.set_entrustprice(request.entrustprice());
    order.set_marketcode(request.marketcode());
    order.set_securitycode(request.securitycode());
    order.set_stockacc(request.requestparams().stockacc());
    order.set_side(request.side());
    order.set_ordersource(request.ordersource());
    order.set_inserttime(101503000);
    trade.gateway.pushEntrust(order);
    pump(1000);
    page.grab().save(out + QStringLiteral("/quickorder-sent.png"));

    // Another desk buys 3,000 of 600000 for the same account: no row here, but the cash it took is pushed and
    // the panel's 可买数量 follows the counter's new answer.
    buyMaximum = 115800;
    trade.gateway.send(fundPush(qotest::kSpot, 2, 1218940.5, 830410.25));
    pump(1000);
    page.grab().save(out + QStringLiteral("/quickorder-maxima-followed.png"));

    // The trader's holdings, then F8: the fund and position pop-up over the panel.
    trade.gateway.send(sharePush("600000", 101, 1500, 10.21, 15600, 450));
    trade.gateway.send(sharePush("000001", 102, 3000, 12.8, 37950, -450));
    trade.gateway.send(sharePush("510300", 101, 20000, 3.912, 78900, 660));
    trade.gateway.send(sharePush("019666", 101, 50, 99.5, 50100, 350));
    trade.gateway.send(sharePush("204001", 101, 10, 0, 10000, 12.5));
    pump(800);
    QTest::keyClick(EntrustWidgetProbe::quantity(panel), Qt::Key_F8);
    pump(800);
    if (QPointer<QWidget> popup = EntrustWidgetProbe::positions(panel)) {
        popup->grab().save(out + QStringLiteral("/quickorder-positions.png"));
        QTest::keyClick(popup, Qt::Key_Escape);
        pump(200);
        // Released by a deferred delete, which only an event loop runs: out of the pictures that follow now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (popup)
            popup->hide();
    }

    // The guide's second entry: the quote board, which opens without cards; the trader adds two and types a
    // stock's code into each. The board is at least 1500 wide: the page widens so that the guide keeps its width.
    QTreeWidget *guide = page.desk()->form().treeWidgetGuide;
    const auto clickGuide = [guide](int entry) {
        const QRect at = guide->visualItemRect(guide->topLevelItem(entry));
        QTest::mouseClick(guide->viewport(), Qt::LeftButton, Qt::NoModifier, at.center());
    };
    const QSize deskSize = page.size();
    page.resize(1740, 940);
    clickGuide(1);
    pump(300);
    auto *board = page.findChild<MultiMarketShowWidget *>();
    if (!board || !board->isVisible())
        return 3;
    const QList<QPair<QString, double>> cards { { QStringLiteral("600000.101"), 10.53 },
        { QStringLiteral("000001.102"), 12.66 } };
    for (const auto &card : cards) {
        QuoteBoardProbe::add(*board);
        QuoteBoardProbe::choose(board->card(board->cardIds().last()), card.first);
    }
    pump(300);
    for (const auto &card : cards) {
        const QByteArray code = card.first.section(QLatin1Char('.'), 0, 0).toLatin1();
        const int market = card.first.section(QLatin1Char('.'), 1).toInt();
        quotes.pushRecord(snapshot(code.constData(), market, card.second, card.second - 0.12));
    }
    pump(800);
    page.grab().save(out + QStringLiteral("/quickorder-board.png"));
    clickGuide(0);
    page.resize(deskSize);
    pump(300);

    // The trader erases the code, types a price and a quantity and presses Return: the panel names what is
    // missing (the toast is a window of its own, so the screen is grabbed).
    QLineEdit *code = EntrustWidgetProbe::code(panel);
    code->setFocus();
    code->selectAll();
    QTest::keyClick(code, Qt::Key_Backspace);
    QLineEdit *price = EntrustWidgetProbe::price(panel);
    price->setFocus();
    QTest::keyClicks(price, QStringLiteral("10.50"));
    quantity->setFocus();
    QTest::keyClicks(quantity, QStringLiteral("400"));
    QTest::keyClick(quantity, Qt::Key_Return);
    pump(600);
    QGuiApplication::primaryScreen()->grabWindow(0).save(out + QStringLiteral("/quickorder-erased-code.png"));
    pump(3500); // the toast leaves

    // The trade link goes down; Return in the price field sends at once, and the refused order is listed.
    EntrustWidgetProbe::choose(panel, QStringLiteral("600000.101"));
    quotes.pushRecord(snapshot("600000", 101, 10.54, 10.38));
    pump(600);
    trade.gateway.refuseConnections(true);
    trade.gateway.dropConnections();
    for (int i = 0; i < 50 && VexBizLogic::GetInstance()->GetConnectStatus(); ++i)
        pump(100);
    price->setFocus();
    price->selectAll();
    QTest::keyClicks(price, QStringLiteral("10.50"));
    QTest::keyClick(price, Qt::Key_Return);
    pump(1500);
    QGuiApplication::primaryScreen()->grabWindow(0).save(out + QStringLiteral("/quickorder-linkdown-price-return.png"));
    MsgCenter::GetInstance()->Stop();
    return 0;
}
