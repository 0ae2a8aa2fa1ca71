// Pictures of the older views for people to look at (not a test): reuseshots <folder>, under Xvfb. The business
// logic fills today's store from the loopback trade and quote gateways; the views of both namespaces, the account
// picker and the security look-up open, the busy overlay and the quote panel show what came in.

#include "TradeSessionFixture.h"
#include "WaitBound.h"

#include <CommonQuotes.h>
#include <GuiTestKit.h>
#include <SecurityTool.h>
#include <VexLoadingWidget.h>
#include <oms/DealDetailWidget.h>
#include <oms/EntrustDetailWidget.h>
#include <oms/PositionDetailWidget.h>
#include <preoms/DealDetailWidget.h>
#include <preoms/EntrustDetailWidget.h>
#include <preoms/PositionDetailWidget.h>

#include <CQuotelinkImp.h>
#include <QuoteGateway.h>
#include <VexQuoteLogic.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <functional>

using namespace tradetest;
namespace mdc = com::halvanesec::mdc::model;
namespace oms = TransationMoudle_OMS;
namespace pre = TransationMoudle_PRE_OMS;

namespace {

// Set once in main before the first picture; save() writes into it.
QDir g_out;
// Problems seen so far. The run goes on after each one, and main turns a count above zero into
// exit code 1.
int g_failures = 0;

// Processes events while it waits, so results queued for the GUI thread can arrive. The condition
// is checked repeatedly and must bear being called many times.
bool waitFor(const std::function<bool()> &done, int ms = vextest::waitBound())
{
    return QTest::qWaitFor(done, ms);
}

// The widget, with the pop-ups given drawn where they stand on the screen.
void save(QWidget *widget, const QString &name, const QList<QWidget *> &popups = {})
{
    // grab() renders the widget and its children only; a pop-up is a window of its own and has to
    // be grabbed and placed separately.
    QImage picture = widget->grab().toImage();
    // Grows to take in pop-ups that reach past the widget, in the widget's coordinates. With a
    // widget of 1180 by 360 and a pop-up of 200 by 100 at (20, -30), the area starts at (0, -30)
    // and measures 1180 by 390.
    QRect area(QPoint(0, 0), picture.size());
    for (QWidget *popup : popups)
        area |= QRect(widget->mapFromGlobal(popup->mapToGlobal(QPoint(0, 0))), popup->size());
    QImage canvas(area.size(), QImage::Format_ARGB32);
    // Shows wherever neither the widget nor a pop-up covers the enlarged area.
    canvas.fill(QColor("#1C1C2E"));
    QPainter painter(&canvas);
    // Shifts by the area's corner, which may be negative: in the example above the widget lands at
    // (0, 30) and the pop-up at (20, 0).
    painter.drawImage(-area.topLeft(), picture);
    for (QWidget *popup : popups)
        painter.drawImage(
            widget->mapFromGlobal(popup->mapToGlobal(QPoint(0, 0))) - area.topLeft(), popup->grab().toImage());
    painter.end();
    const QString file = g_out.filePath(QStringLiteral("reuse-%1.png").arg(name));
    if (!canvas.save(file)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        ++g_failures;
    }
}

// Reports and counts, but does not stop or throw. Callers carry on after it, so one run can report
// several problems and still write the remaining pictures.
void fail(const char *what)
{
    std::fprintf(stderr, "%s\n", what);
    ++g_failures;
}

// Builds the order push for the trade gateway. The numeric status, side and market are cast to the
// protocol's enums unchecked, so callers must pass values those enums define.
model::EntrustEntity order(const QString &account, int no, int status, const char *code, int market, int side,
    double price, int quantity, int filled, int time)
{
    model::EntrustEntity push;
    push.set_custid(account.toStdString());
    push.set_entrustno(std::to_string(no));
    push.set_ordstatus(static_cast<model::OrderStatus>(status));
    push.set_side(static_cast<model::Side>(side));
    push.set_ordertype(model::LIMIT);
    push.set_inserttime(time);
    push.set_securitycode(code);
    push.set_marketcode(static_cast<model::MarketCode>(market));
    push.set_entrustquantity(quantity);
    push.set_entrustprice(price);
    push.set_cumqty(filled);
    // Derived, so that filled and open quantities always add up to the order: 200 with 100 filled
    // leaves 100.
    push.set_leftqty(quantity - filled);
    push.set_kalorderno("K" + std::to_string(no));
    return push;
}

// The entrust number links the execution to its order, so it must be the number that was given to
// order().
model::ExecutionEntity execution(const QString &account, const char *dealNo, int entrustNo, const char *code,
    int market, int side, double price, int quantity, int time)
{
    model::ExecutionEntity deal;
    deal.set_custid(account.toStdString());
    deal.set_dealno(dealNo);
    deal.set_entrustno(std::to_string(entrustNo));
    deal.set_side(static_cast<model::Side>(side));
    deal.set_dealdate(20261218);
    deal.set_dealtime(time);
    deal.set_dealquantity(quantity);
    deal.set_dealprice(price);
    deal.set_securitycode(code);
    deal.set_marketcode(static_cast<model::MarketCode>(market));
    return deal;
}

KalMessage sharePush(const QString &account, const char *code, int market, int total, int available, double cost)
{
    KalMessage m;
    // The message type is set twice, once on the envelope and once on the push inside it, since
    // each level carries its own type beside its payload.
    m.set_messagetype(model::TrellonTransactionPushMsg);
    m.mutable_trellontransactionpush()->set_messagetype(model::SharePush);
    auto *s = m.mutable_trellontransactionpush()->mutable_shareentity();
    s->set_securitycode(code);
    s->set_marketcode(static_cast<model::MarketCode>(market));
    s->set_totalquantity(total);
    s->set_availablequantity(available);
    s->set_costprice(cost);
    s->set_fundaccount(account.toStdString());
    s->set_timestamp(1);
    s->set_assetprop("0");
    return m;
}

// Builds a stock snapshot with ten price levels a side. The other prices are derived from the last
// and previous close: a close of 10.48 gives limits of about 11.53 and 9.43.
mdc::SecurityRecord snapshot(const char *id, int market, double last, double preClose)
{
    mdc::SecurityRecord r;
    r.set_recordtype(mdc::Snapshot);
    r.set_datalevel(mdc::EDataLevel(2));
    r.set_securitytype(mdc::Stock);
    r.set_securityidsource(static_cast<mdc::ESecurityIDSource>(market));
    r.set_securityid(id);
    r.set_symbol(id);
    r.set_mdtime("103015000");
    auto *stock = r.mutable_stockrecord();
    stock->set_lastpx(last);
    stock->set_preclosepx(preClose);
    stock->set_openpx(preClose + 0.03);
    stock->set_highpx(last + 0.12);
    stock->set_lowpx(preClose - 0.08);
    stock->set_upperlimit(preClose * 1.1);
    stock->set_lowerlimit(preClose * 0.9);
    // Level 1 lies nearest the last price; sells step up and buys step down by 0.01. With a last
    // price of 10.56 the first sell is 10.57 and the first buy 10.55.
    for (int i = 0; i < 10; ++i) {
        auto *sell = stock->add_sellentry();
        sell->set_seqnum(i + 1);
        sell->set_price(last + 0.01 * (i + 1));
        // The remainder makes quantities that vary between levels but are the same on each run:
        // 300, 1000, 600 and so on for sells, and 500, 1000, 1500, 700 for buys.
        sell->set_orderqty(100 * (3 + (i * 7) % 11));
        auto *buy = stock->add_buyentry();
        buy->set_seqnum(i + 1);
        buy->set_price(last - 0.01 * (i + 1));
        buy->set_orderqty(100 * (5 + (i * 5) % 13));
    }
    return r;
}

// Builds one trade. The sequence number drives the time, the receive time and the flag, so trades
// numbered upwards are also ordered in time.
mdc::SecurityRecord tick(const char *id, int market, double price, double qty, int seq)
{
    mdc::SecurityRecord r;
    r.set_recordtype(mdc::Transaction);
    r.set_securityidsource(static_cast<mdc::ESecurityIDSource>(market));
    r.set_securityid(id);
    r.set_symbol(id);
    // The sequence number is added to 10 to make the two digits after 1030: trade 1 gets
    // "103011000" and trade 14 gets "103024000".
    r.set_mdtime(QString::asprintf("1030%02d000", 10 + seq).toStdString());
    r.set_receivedatetime(seq);
    auto *t = r.mutable_transactionrecord();
    t->set_tradeprice(price);
    t->set_tradeqty(qty);
    t->set_trademoney(price * qty);
    t->set_tradebsflag(seq % 2 ? 66 : 83);
    t->set_exectype(70);
    t->set_applseqnum(seq);
    return r;
}

void addSecurities()
{
    // Five of the seven codes begin with 60, the text main types into the security look-up, so the
    // pop-up has several entries to offer.
    const struct
    {
        const char *code;
        int market;
        const char *name;
    } known[] = { { "600000", 101, "浦发银行" }, { "600036", 101, "招商银行" }, { "601398", 101, "工商银行" },
        { "600519", 101, "贵州茅台" }, { "600030", 101, "中信证券" }, { "000001", 102, "平安银行" },
        { "300750", 102, "宁德时代" } };
    QList<TSMdcSecurityInfoField> list;
    for (const auto &entry : known) {
        // Zeroed first, so that fields not filled below hold zero. qstrncpy then copies at most
        // the size less one and always ends the text with a zero byte.
        TSMdcSecurityInfoField info {};
        qstrncpy(info.StockCode, entry.code, sizeof info.StockCode);
        qstrncpy(info.StockName, entry.name, sizeof info.StockName);
        info.MarketCode = TSMarketCodeEnum(entry.market);
        info.SecurityType = 2;
        list.append(info);
    }
    VexBusinessData::GetInstance()->AddSecurityInfo(list);
    TSTradingUserInfoField user {};
    qstrncpy(user.UserName, "trader01", sizeof user.UserName);
    VexBusinessData::GetInstance()->SetLoginAccount(user);
}

// Opens one detail view, waits for its rows and saves a picture. The row count is a lower bound,
// as more rows do no harm to a picture.
template <class View, class Filter> void listPictures(const QString &name, int rows)
{
    // Declared before the view so that it is destroyed after it, as the view is given a pointer to
    // it.
    SecurityTool tool;
    View view(new Filter, &tool);
    view.resize(1180, 360);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view, vextest::waitBound()))
        fail("a view was not shown");
    // The template keyword is needed because View is a template parameter. The table is found by
    // type alone, since its object name differs between views.
    auto *table = view.template findChild<QTableView *>();
    // A missing table is caught before the wait, which would otherwise use a null pointer. After a
    // failure the picture is still saved and shows how far the view got.
    if (!table || !waitFor([&] { return table->model()->rowCount() >= rows; }))
        fail(qPrintable(name + QStringLiteral(": the rows did not come")));
    guitest::settle();
    save(&view, name);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Exit codes: 2 for a missing folder argument, 3 when the quote link cannot be set up, 4 when
    // the trade session does not start, and 1 when a picture or a wait failed.
    if (argc < 2) {
        std::fprintf(stderr, "usage: reuseshots <folder>\n");
        return 2;
    }
    g_out = QDir(QString::fromLocal8Bit(argv[1]));
    // Creates the folder itself, with missing parents, because a path of "." is resolved against
    // it.
    g_out.mkpath(QStringLiteral("."));
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    // Set before any widget exists, so that they all start with it. The security names are Chinese
    // and need a font with those characters.
    app.setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 9));

    const QString first = QStringLiteral("10880001");
    const QString second = QStringLiteral("10880002");
    addAccount(first, "0");
    addAccount(second, "0");
    addSecurities();

    // The quote session on the loopback quote gateway.
    vextest::QuoteGateway quoteGateway;
    // The TLS switch belongs to the concrete link class, so any other implementation behind the
    // interface ends the run here.
    auto *link = dynamic_cast<CQuotelinkImp *>(VexQuoteLogic::GetInstance()->quoteApi());
    if (!link)
        return 3;
    link->setUseTls(false);
    VexQuoteLogic::GetInstance()->init(QStringLiteral("127.0.0.1"), QString::number(quoteGateway.port()), QString());
    VexQuoteLogic::GetInstance()->connect();
    // Waits for both ends: the gateway has to see the connection, and the client has to report
    // itself connected, before the login is sent.
    if (!quoteGateway.waitForConnections(1)
        || !waitFor([] { return VexQuoteLogic::GetInstance()->GetConnectStatus(); }))
        return 3;
    SMDLoginReq login {};
    qstrncpy(login.userId, "trader01", sizeof login.userId);
    VexQuoteLogic::GetInstance()->sendLoginReq(login);

    // The trade session on the loopback trade gateway: orders in every state, executions and positions.
    TradeSession trade(QStringList { EVT_OMS_ENTRUST_UPDATED, EVT_OMS_DEAL_UPDATED, EVT_OMS_POSITION_UPDATED });
    if (!trade.start())
        return 4;
    struct Row
    {
        const char *code;
        int market;
        double price;
    };
    const Row securities[] = { { "600000", 101, 10.56 }, { "600036", 101, 35.12 }, { "601398", 101, 5.43 },
        { "000001", 102, 11.02 }, { "300750", 102, 182.30 }, { "600519", 101, 1688.00 } };
    // There are six statuses and six securities, and both are picked with i % 6, so a given status
    // always falls on the same security.
    const int statuses[] = { 2, 3, 4, 5, 6, 8 };
    // Raised before use, so the twelve orders are numbered 101 to 112.
    int no = 100;
    for (int i = 0; i < 12; ++i) {
        const Row &s = securities[i % 6];
        // Every third order goes to the second account, which gives it four orders and the first
        // account eight.
        const QString &account = i % 3 == 2 ? second : first;
        const int status = statuses[i % 6];
        const int quantity = 100 * (1 + i % 5);
        // Only statuses 4 and 3 carry a fill, whole and half. For i = 1 the status is 3 and the
        // quantity 200, so 100 is filled; for i = 2 the status is 4 and all 300 are.
        const int filled = status == 4 ? quantity : status == 3 ? quantity / 2 : 0;
        trade.gateway.pushEntrust(order(account, ++no, status, s.code, s.market, i % 2 ? model::SELL : model::BUY,
            s.price, quantity, filled, 93000000 + i * 101000));
        // Each status occurs twice, so i = 1, 2, 7 and 8 have fills. That makes the four
        // executions D102, D103, D108 and D109, which the execution views wait for below.
        if (filled)
            trade.gateway.pushExecution(execution(account, qPrintable(QStringLiteral("D%1").arg(no)), no, s.code,
                s.market, i % 2 ? model::SELL : model::BUY, s.price, filled, 93010000 + i * 101000));
    }
    // Uses the first five securities, one position each, with three going to the first account and
    // two to the second.
    for (int i = 0; i < 5; ++i) {
        const Row &s = securities[i];
        trade.deliver(
            sharePush(i % 2 ? second : first, s.code, s.market, 1000 * (i + 1), 600 * (i + 1), s.price * 0.97));
    }
    trade.sync();
    quoteGateway.pushRecord(snapshot("600000", 101, 10.56, 10.48));
    quoteGateway.pushRecord(snapshot("000001", 102, 11.02, 11.25));

    // The counts are those produced by the loops above: twelve orders, four executions and five
    // positions over both accounts. Changing a loop means changing the count here, or the wait
    // runs out or ends early.
    listPictures<oms::EntrustDetailWidget, oms::EntrustDetailFilter>(QStringLiteral("orders-kal"), 12);
    listPictures<pre::EntrustDetailWidget, pre::EntrustDetailFilter>(QStringLiteral("orders-plain"), 12);
    listPictures<oms::DealDetailWidget, oms::DealDetailFilter>(QStringLiteral("executions-kal"), 4);
    listPictures<pre::DealDetailWidget, pre::DealDetailFilter>(QStringLiteral("executions-plain"), 4);
    listPictures<oms::PositionDetailWidget, oms::PositionDetailFilter>(QStringLiteral("positions-kal"), 5);
    listPictures<pre::PositionDetailWidget, pre::PositionDetailFilter>(QStringLiteral("positions-plain"), 5);

    {
        // The picker open, the look-up open, and the busy overlay, on the order view.
        SecurityTool tool;
        oms::EntrustDetailWidget view(new oms::EntrustDetailFilter, &tool);
        view.resize(1180, 360);
        view.show();
        auto *table = view.findChild<QTableView *>(QStringLiteral("tableViewEntrust"));
        if (!QTest::qWaitForWindowExposed(&view, vextest::waitBound())
            || !waitFor([&] { return table->model()->rowCount() >= 12; }))
            fail("the order view: the rows did not come");
        auto *picker = view.findChild<QPushButton *>(QStringLiteral("btnFundAccount"));
        // showMenu() does not return until the menu is closed, so the picture is taken by a timer
        // that fires inside the menu's own event loop. Closing the menu there is what lets main
        // continue.
        QTimer::singleShot(400, [&] {
            if (QMenu *menu = picker->menu()) {
                save(&view, QStringLiteral("picker"), { menu });
                menu->close();
            }
        });
        picker->showMenu();

        auto *code = view.findChild<QLineEdit *>(QStringLiteral("lineEditSecurityCode"));
        // The typed keys should reach the field as they would from a user, with the focus on it.
        code->setFocus();
        QTest::keyClicks(code, QStringLiteral("60"));
        QWidget *popup = nullptr;
        // Looks first at the completers below the application object, then at visible top-level
        // item views, since a completer may have another parent. The result is carried by popup,
        // so the return value of the wait is not needed.
        waitFor([&] {
            for (QCompleter *completer : QApplication::instance()->findChildren<QCompleter *>())
                if (completer->popup() && completer->popup()->isVisible())
                    popup = completer->popup();
            for (QWidget *top : QApplication::topLevelWidgets())
                if (!popup && top->isVisible() && qobject_cast<QAbstractItemView *>(top))
                    popup = top;
            return popup != nullptr;
        });
        guitest::settle();
        if (popup)
            save(&view, QStringLiteral("lookup"), { popup });
        else
            fail("lookup: no pop-up");
        // Clears the text and dismisses the pop-up so that neither appears in the overlay picture.
        code->clear();
        QTest::keyClick(code, Qt::Key_Escape);
        guitest::settle();

        // Called by name through the meta-object. The view lives in this thread, so the slot runs
        // before the call returns and the overlay can be looked for at once.
        QMetaObject::invokeMethod(&view, "slotBeginLoading");
        if (auto *overlay = view.findChild<VexLoadingWidget *>()) {
            // Stops the animation and advances it four steps by hand, so the picture does not
            // depend on how long the run has taken.
            overlay->stepTimer()->stop();
            for (int step = 0; step < 4; ++step)
                QMetaObject::invokeMethod(overlay, "slotTimeout");
        }
        guitest::settle(100);
        save(&view, QStringLiteral("overlay"));
        QMetaObject::invokeMethod(&view, "slotEndLoading");
    }

    {
        // The quote panel with ten levels and the latest trades.
        QWidget host;
        host.resize(460, 560);
        auto *panel = new CommonQuotes(&host, SnapshotAndTicks);
        host.show();
        if (!QTest::qWaitForWindowExposed(&host, vextest::waitBound()))
            fail("the quote panel was not shown");
        // The security is chosen before the records are pushed, so the panel is already on
        // 600000.101 when they arrive.
        panel->securityCodeChanged(QStringLiteral("600000.101"));
        guitest::settle();
        quoteGateway.pushRecord(snapshot("600000", 101, 10.56, 10.48));
        // Fourteen trades numbered 1 to 14. Prices cycle through 10.55, 10.56 and 10.57, and
        // quantities from 100 to 500.
        for (int i = 0; i < 14; ++i)
            quoteGateway.pushRecord(tick("600000", 101, 10.56 + 0.01 * ((i % 3) - 1), 100.0 * (1 + i % 5), i + 1));
        auto *trades = host.findChild<QTableView *>(QStringLiteral("bargainTableView"));
        // Waits for exactly fourteen rows, so a lost or doubled trade fails here.
        if (!waitFor([&] { return trades && trades->model()->rowCount() == 14; })) {
            // Compares the rows shown with the trades in the store, which tells whether they went
            // missing before the store or between the store and the panel. A shown count of -1
            // means that the table was not found.
            VexSecurityTransaction held[30];
            std::fprintf(stderr, "quote panel: %d trades shown, %d in the store\n",
                trades ? trades->model()->rowCount() : -1,
                VexBusinessData::GetInstance()->GetSecurityTransaction(QStringLiteral("600000.101"), held, 30));
            fail("quote panel: the trades did not come");
        }
        guitest::settle();
        save(&host, QStringLiteral("quote-panel"));
        // Deleting a child takes it out of its parent, so host does not delete it again. The
        // trades pointer is not to be used after this.
        delete panel;
    }

    // What a quitting application does: the views' services and the quote endpoint leave the bus.
    QMetaObject::invokeMethod(&app, "aboutToQuit");
    return g_failures == 0 ? 0 : 1;
}
