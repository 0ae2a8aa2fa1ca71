// Takes pictures of the order, execution and position pages filled with what the loopback trade gateway sends
// (orders and executions) and with positions and quotes in the store: viewshots <folder> [dark|light].

#include "ViewSession.h"

#include <DealDetailWidget.h>
#include <EntrustDetailDataSet.h>
#include <EntrustDetailWidget.h>
#include <GuiTestKit.h>
#include <HVTableView.h>
#include <PositionDetailWidget.h>
#include <SkinChangeInterface.h>
#include <VexBizLogic.h>
#include <VexCommonMetaTypes.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QScreen>

using namespace viewtest;

namespace {

// The order page whose single cancels go without asking, as if the trader had confirmed each.
class ConfirmedEntrustWidget : public EntrustDetailWidget
{
public:
    using EntrustDetailWidget::EntrustDetailWidget;

protected:
    bool confirmCancel() override { return true; }
};

// Can be called again on the same page, as the executions block does after a click: resizing and
// showing a visible page is harmless. The wait runs before the grab so that timers and queued
// updates have filled the page. grab() renders this widget alone, so a toast in a window of its
// own is not in the picture.
void shoot(QWidget &page, const QString &path)
{
    page.resize(1400, 420);
    page.show();
    guitest::settle(1500);
    page.grab().save(path);
}

// HHMMSSmmm of a number of seconds since midnight.
int timeOfDay(int seconds)
{
    // For 34633 seconds this is 9 h, 37 min and 13 s: 90000000 + 3700000 + 13000 = 93713000, read
    // as 09:37:13.000. The milliseconds are zero because the input is whole seconds.
    return (seconds / 3600) * 10000000 + (seconds % 3600 / 60) * 100000 + (seconds % 60) * 1000;
}

// The empty braces zero the record first, so fields not set here stay zero. Total and available
// quantity get the same number.
TSShareEntityField share(const QByteArray &account, const QByteArray &code, int market, double quantity, double cost)
{
    TSShareEntityField record {};
    fixtures::setText(record.fundAccount, account);
    fixtures::setText(record.securityCode, code);
    record.marketCode = TSMarketCodeEnum(market);
    record.totalQuantity = quantity;
    record.availableQuantity = quantity;
    record.costPrice = cost;
    return record;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    // Anything but exactly "light" as the second argument, or no second argument, selects skin 0.
    const int kind = argc > 2 && QByteArray(argv[2]) == "light" ? 1 : 0;
    SkinChangeInterface::getInstance()->skinKind = kind;
    app.setStyleSheet(SkinChangeInterface::styleSheet(kind));
    VexCommon::registerMetaTypes();
    // Saving a picture does not create folders, so the whole path has to exist before the first
    // shot.
    QDir().mkpath(folder);

    addAccount("10880001", "0", "稳健一号");
    addAccount("10880002", "0", "成长二号");
    // No order, execution or position below belongs to this account.
    addAccount("20990001", "7", "信用三号");
    fixtures::setLoginUser("trader1");
    VexBusinessData *store = VexBusinessData::GetInstance();
    store->AddSecurityInfo({ fixtures::security("600000", 101, 2, "浦发银行"),
        fixtures::security("000001", 102, 2, "平安银行"), fixtures::security("600519", 101, 2, "贵州茅台"),
        fixtures::security("510300", 101, 3, "沪深300ETF"), fixtures::security("300750", 102, 2, "宁德时代") });

    // Declared outside the page blocks, so it outlives each page. The process ends with 1 if the
    // session does not start, 2 if a push fails and 0 otherwise.
    ViewSession session;
    if (!session.start())
        return 1;
    // codes, markets and prices run in parallel and share the index s. Keep 510300 at index 3,
    // because the quote loop below picks the fund by that index.
    const char *codes[] = { "600000", "000001", "600519", "510300", "300750" };
    const int markets[] = { 101, 102, 101, 101, 102 };
    const double prices[] = { 10.52, 11.87, 1688.0, 3.912, 182.35 };
    const int statuses[] = { 2, 7, 8, 9, 18, 2, 8, 7, 14, 2, 8, 17 };
    QList<OrderSpec> orders;
    QList<DealSpec> deals;
    // The constData() pointers given to the specs point into these byte arrays. The list keeps
    // them alive past the loop, and its growth leaves each array's own buffer where it is.
    static QList<QByteArray> texts;
    for (int i = 0; i < 24; ++i) {
        const int s = i % 5;
        // Two texts are added on each pass, the order number at 2 * i and the execution number at
        // 2 * i + 1. For i = 1, E202401 is at 2 and D802401 at 3.
        texts << "E" + QByteArray::number(202400 + i) << "D" + QByteArray::number(802400 + i);
        // For i = 7 this is account 10880001, status 7, side 2, code 600519, quantity 800 at
        // 1688.0 and time 10:20:31. Only status 9 carries a message text.
        OrderSpec order { i % 3 == 2 ? "10880002" : "10880001", texts.at(2 * i).constData(), statuses[i % 12],
            i % 4 == 3 ? 2 : 1, timeOfDay(9 * 3600 + 30 * 60 + i * 433), codes[s], markets[s],
            double(100 * (1 + i % 9)), prices[s], statuses[i % 12] == 9 ? "资金不足" : "", 2 };
        orders << order;
        // Five of the twelve statuses are 7 or 8, so 24 orders give 10 executions. Each covers
        // half of its order's quantity, 15 seconds after the order.
        if (statuses[i % 12] == 7 || statuses[i % 12] == 8)
            deals << DealSpec { order.account, texts.at(2 * i + 1).constData(), order.entrustNo, order.side,
                timeOfDay(9 * 3600 + 30 * 60 + i * 433 + 15), order.quantity / 2, order.price, order.code,
                order.market };
    }
    // Executions refer to orders by entrustNo, so the orders go first; if that push fails, the
    // executions are not sent.
    if (!session.pushOrders(orders) || !session.pushDeals(deals))
        return 2;
    for (const TSShareEntityField &record : { share("10880001", "600000", 101, 12000, 9.86),
             share("10880001", "600519", 101, 300, 1720.5), share("10880002", "000001", 102, 8000, 12.4),
             share("10880002", "510300", 101, 50000, 3.85), share("10880002", "300750", 102, 1200, 176.2) })
        store->AddKalShare(record);
    for (int s = 0; s < 5; ++s) {
        // Gives keys such as "600000.101".
        const QString key = QStringLiteral("%1.%2").arg(codes[s]).arg(markets[s]);
        if (s == 3) {
            VexFundQuote quote;
            quote.FundRecord.LastPx = prices[s];
            // Last price and previous close are equal, so there is no price change on the day.
            quote.FundRecord.PreClosePx = prices[s];
            store->UpdateFundQuote(key, quote);
        } else {
            VexStockQuote quote;
            quote.StockRecord.LastPx = prices[s];
            quote.StockRecord.PreClosePx = prices[s];
            store->UpdateStockQuote(key, quote);
        }
    }

    // Keeps the pictures of both skins apart when two runs share a folder.
    const QString suffix = kind == 0 ? QString() : QStringLiteral("-light");
    {
        EntrustDetailWidget page(QStringLiteral("现货交易"), 1, static_cast<QWidget *>(nullptr));
        shoot(page, folder + QStringLiteral("/views-orders%1.png").arg(suffix));
    }
    {
        // The trade link down, an open order cancelled by a double click: refused on the spot, its toast says so
        // alone (the toast is a window of its own, so the screen is grabbed).
        ConfirmedEntrustWidget page(QStringLiteral("现货交易"), 1, static_cast<QWidget *>(nullptr));
        page.resize(1400, 420);
        page.show();
        guitest::settle(1500);
        // Refuse first, then drop; in the other order the client could reconnect in between.
        session.gateway.refuseConnections(true);
        session.gateway.dropConnections();
        // Waits up to 50 steps of 100 ms for the client to notice that the link is gone, and
        // leaves early once it has.
        for (int i = 0; i < 50 && VexBizLogic::GetInstance()->GetConnectStatus(); ++i)
            guitest::settle(100);
        auto *table = page.findChild<HVTableView *>(QStringLiteral("tableViewTransation"));
        QAbstractItemModel *rows = table->model();
        for (int row = 0; row < rows->rowCount(); ++row) {
            // Looks the order up by its number, so the row's place in the table does not matter.
            if (rows->index(row, EntrustDetailDataSet::ColEntrustNo).data().toString() == QLatin1String("E202400")) {
                emit table->doubleClicked(rows->index(row, 3));
                break;
            }
        }
        guitest::settle(1000);
        QGuiApplication::primaryScreen()->grabWindow(0).save(
            folder + QStringLiteral("/views-orders-cancel-linkdown%1.png").arg(suffix));
        // Lets the client connect again for the pages that follow.
        session.gateway.refuseConnections(false);
    }
    {
        DealDetailWidget page(QStringLiteral("现货交易"), 1, static_cast<QWidget *>(nullptr), true, true);
        shoot(page, folder + QStringLiteral("/views-executions%1.png").arg(suffix));
        page.findChild<QCheckBox *>(QStringLiteral("chkBoxSummary"))->click();
        shoot(page, folder + QStringLiteral("/views-executions-summary%1.png").arg(suffix));
    }
    {
        PositionDetailWidget page(QStringLiteral("现货交易"), 1, static_cast<QWidget *>(nullptr));
        shoot(page, folder + QStringLiteral("/views-positions%1.png").arg(suffix));
    }
    drainToasts();
    return 0;
}
