// Pictures of the order panel's order-table menu and of its deal pop-up, filled from the store, for people to
// look at. Not a test: run it under Xvfb and look.
//
//   xvfb-run -a -s "-screen 0 1600x1000x24" dealshow_screens <folder>

#include "QuickorderFixture.h"

#include <ClientConfig.h>
#include <EntrustWidget.h>
#include <MsgCenter.h>
#include <SkinChangeInterface.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

// Hands main the panel's own widgets to click, type into and photograph. The deal pop-up can be
// null, which main checks after pressing F11.
class EntrustWidgetProbe
{
public:
    static QTableWidget *openOrders(EntrustWidget &w) { return w.ui.tableWidget_entrust; }
    static QLineEdit *quantity(EntrustWidget &w) { return w.ui.lineEdit_wtsl; }
    static QWidget *dealPopup(EntrustWidget &w) { return w.dealPopup; }
};

namespace {

// Keeps the event loop turning for at least the given time, so timers, repaints and gateway
// traffic are handled while main waits; a plain sleep would stall them.
void pump(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Files one execution under the fixture's spot account. The entrustNo ties it to an order stored
// in main, and fields not set here stay zero.
void storeDeal(const char *dealNo, const char *entrustNo, const QByteArray &code, int market, int side, double quantity,
    double price, int time)
{
    TSExecutionEntityField deal {};
    qotest::setText(deal.custId, qotest::kSpot);
    qotest::setText(deal.dealNo, dealNo);
    qotest::setText(deal.entrustNo, entrustNo);
    qotest::setText(deal.securityCode, code);
    deal.marketCode = TSMarketCodeEnum(market);
    deal.side = TSSideEnum(side);
    deal.dealPrice = price;
    deal.dealQuantity = quantity;
    deal.dealTime = time;
    VexBusinessData::GetInstance()->AddKalDeal(deal);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    app.setStyleSheet(SkinChangeInterface::styleSheet(0)); // the dark-blue skin, as the client applies it
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(out);
    QTemporaryDir dir;
    // Points the client's settings into a temporary folder, which is removed when main ends. This
    // has to come before the next line, which asks for that path.
    ClientConfig::setFilePath(dir.filePath(QStringLiteral("config/config.ini")));
    // The temporary QSettings is destroyed at the end of the statement and writes its value to the
    // file then, before later code can read it.
    QSettings(ClientConfig::filePath(), QSettings::IniFormat).setValue(QStringLiteral("t0para/tradeTip"), 0);
    qotest::fillStore();
    MsgCenter::GetInstance()->Start();
    qotest::TradeLink trade;
    if (!trade.start())
        return 1;

    // Open desk orders (one locked below), and executions of filled ones.
    const struct
    {
        const char *entrustNo;
        int status;
        int side;
        int market;
        const char *code;
    } orders[] = { { "201", 8, 1, 101, "600000" }, { "202", 8, 2, 102, "000001" }, { "203", 7, 1, 101, "019666" },
        { "204", 2, 1, 101, "600000" }, { "205", 2, 2, 101, "600000" }, { "206", 2, 1, 102, "000001" } };
    int insert = 93100000;
    for (const auto &o : orders) {
        qotest::OrderSpec spec;
        spec.entrustNo = o.entrustNo;
        spec.status = o.status;
        spec.side = o.side;
        spec.market = o.market;
        spec.code = o.code;
        // Status 8 counts as fully executed, 7 as 400 executed and the rest as nothing. Order 203
        // therefore gets 400, the same quantity as its deal D5004 below.
        spec.cumQty = o.status == 8 ? spec.quantity : (o.status == 7 ? 400 : 0);
        spec.insertTime = insert += 61000;
        qotest::storeOrder(spec);
        TSEntrustEntityField stored {};
        VexBusinessData *store = VexBusinessData::GetInstance();
        // The stored order is read back whole, so that adding it again changes nothing but its
        // order type. An order that is not found is left as it is.
        if (store->GetKalOrderByOrderID(qotest::kSpot, qotest::kSpot, o.entrustNo, stored)) {
            stored.orderType = TSOrderType_LIMIT;
            store->AddKalOrder(stored);
        }
    }
    storeDeal("D5001", "201", "600000", 101, 1, 600, 10.48, 93205120);
    storeDeal("D5002", "201", "600000", 101, 1, 400, 10.49, 93211005);
    storeDeal("D5003", "202", "000001", 102, 2, 1000, 12.31, 93307450);
    storeDeal("D5004", "203", "019666", 101, 1, 400, 100.125, 93402999);

    EntrustWidget panel;
    panel.resize(1300, 760);
    panel.show();
    // The panel needs time to show and lay out its table before cell positions are taken from it.
    pump(800);
    QTableWidget *table = EntrustWidgetProbe::openOrders(panel);
    QPoint at = table->visualRect(table->model()->index(2, 2)).center();
    // visualRect gives viewport coordinates, so the click goes to the viewport and not to the
    // table itself.
    const auto rightClick = [&](int row) {
        at = table->visualRect(table->model()->index(row, 2)).center();
        QTest::mouseClick(table->viewport(), Qt::RightButton, Qt::NoModifier, at);
    };

    // Lock the newest order through the menu, then open the menu over two unlocked ones and photograph it.
    QTimer::singleShot(300, [] {
        // The timer is armed before the click, so this can run while the menu is open even if the
        // click does not return until the menu closes. Without an active menu nothing is pressed.
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            // Picks the entry by position, the second one, so reordering the menu's actions
            // changes what Return triggers here.
            menu->setActiveAction(menu->actions().at(1));
            QTest::keyClick(menu, Qt::Key_Return);
        }
    });
    rightClick(0);
    pump(200);
    // Replaces the selection with rows 1 and 2. The right click that follows lands on row 2,
    // inside this selection.
    table->selectionModel()->select(
        QItemSelection(table->model()->index(1, 0), table->model()->index(2, 12)), QItemSelectionModel::ClearAndSelect);
    QTimer::singleShot(400, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        // The menu is a window of its own and would be absent from a grab of the panel, so the
        // panel's rectangle is cut out of the screen instead.
        const QRect area = QRect(panel.mapToGlobal(QPoint(0, 0)), panel.size());
        QGuiApplication::primaryScreen()
            ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
            .save(out + QStringLiteral("/quickorder-ordermenu.png"));
        // Closed only after the picture is saved; an open menu would otherwise stay over the panel
        // and take the keys meant for it.
        if (menu)
            menu->close();
    });
    rightClick(2);
    pump(200);

    QTest::keyClick(EntrustWidgetProbe::quantity(panel), Qt::Key_F11);
    pump(800);
    QWidget *popup = EntrustWidgetProbe::dealPopup(panel);
    // Exit code 2 means that F11 brought up no pop-up; 1 above means that the trade link did not
    // start.
    if (!popup)
        return 2;
    popup->resize(1400, 420);
    pump(300);
    popup->grab().save(out + QStringLiteral("/quickorder-deals.png"));
    MsgCenter::GetInstance()->Stop();
    return 0;
}
