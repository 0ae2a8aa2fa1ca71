// Shows the multi-account desk's pieces as a trader sees them and saves pictures of them: the parameter panel
// over the split table of three spot accounts with a split in place, the split by available funds with the
// over-price row, both confirmations, the new-issue pages and the desk's order page.
// Not a test: multiacctdesk_screens <folder> [dark|light], under Xvfb.

#include "MultiacctdeskFixture.h"

#include "QuoteLinkFixture.h"
#include <EntryFormTestKit.h>

#include <MulAccountTransWidget.h>
#include <SkinChangeInterface.h>
#include <confirm/AlgoOrderMessageWidget.h>
#include <confirm/OrderMessageWidget.h>
#include <entry/ParamSettingWidget1.h>
#include <entry/SingleTradeWidget.h>
#include <entry/TradeWidget.h>
#include <newissue/IssueInfoTable.h>
#include <newissue/NewBond.h>
#include <newissue/NewStock.h>
#include <newissue/SignalCenter.h>
#include <split/SplitOrderWidget.h>

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QLineEdit>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <cstring>

using namespace multiacctdesk;

// Builds the widgets on sample data and saves a picture after each stage. The stages share one
// store and run in a fixed order: the split feeds the confirmations, and the new-issue accounts
// replace the spot accounts, which are added again for the order page.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Without an argument the pictures land in the current directory. The folder is not created
    // here.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    // The skin is applied before the first widget is made, and its suffix goes into every file
    // name, so a dark and a light run can share a folder.
    const QString suffix = desktest::useSkinOf(app, argc, argv);
    QTemporaryDir dir;
    // Set before any widget exists, so the run reads and writes settings in a temporary folder.
    ClientConfig::setFilePath(dir.filePath(QStringLiteral("config.ini")));
    matest::QuoteLink quotes; // the order page's quote panel subscribes to its security
    if (!quotes.start())
        return 1;
    matest::setUser("trader1");
    // Deliberately uneven funds, one of them with a fraction, give the split table rows that
    // differ from each other.
    matest::addSpotAccount("10880001", "稳健一号", 125000, 30000);
    matest::addSpotAccount("10880002", "成长二号", 8300.5, 2000);
    matest::addSpotAccount("10880003", "量化三号", 460000, 90000);
    matest::addSecurities();

    // The page lives on the stack and owns the layout, the panel and the split table through their
    // parent, so none of them is deleted by hand.
    QWidget page;
    page.resize(760, 360);
    auto *layout = new QVBoxLayout(&page);
    auto *panel = new ParamSettingWidget1(&page);
    auto *split = new SplitOrderWidget(&page);
    layout->addWidget(panel);
    layout->addWidget(split);
    page.show();
    TSMdcSecurityInfoField info;
    // Zeroed first, so the panel never gets indeterminate fields, even if the look-up fills
    // nothing in.
    std::memset(&info, 0, sizeof info);
    VexBusinessData::GetInstance()->GetSecurityInfoByID(QStringLiteral("600000.101"), info);
    panel->setSecurityCode(QStringLiteral("600000"));
    panel->setSecurityInfo(info);
    split->setSide(1);
    // The split table gets the security, the price and the total directly, without the order page
    // that would otherwise pass them on.
    split->setSecurityId(QStringLiteral("600000.101"));
    split->setPrice(10.5);
    split->setTotalQty(3000);
    // Lets pending layout and signal work finish; a grab taken at once could show the state before
    // the split.
    QApplication::processEvents();
    page.grab().save(out + QStringLiteral("/multiacctdesk-split%1.png").arg(suffix));

    // Index 2 switches to the split by available funds, and offer type 25 brings up the over-price
    // row in the panel.
    split->findChild<QComboBox *>(QStringLiteral("comboBox_splitOrderType"))->setCurrentIndex(2);
    panel->setOfferType(25);
    QApplication::processEvents();
    page.grab().save(out + QStringLiteral("/multiacctdesk-split-funds%1.png").arg(suffix));

    // Taken from the rows as they stand after the switch to funds. The algorithm tasks are built
    // from the same list, so both confirmations show the same accounts and quantities.
    const QList<TSSingleEntrustField> orders = entrytest::allocatedOrders(split->allocationRows(), 1);
    // On the stack with the page as parent: being declared later it is destroyed first and leaves
    // the page's child list, so the page does not delete it a second time.
    OrderMessageWidget confirm(orders, &page);
    entrytest::shoot(confirm, out + QStringLiteral("/multiacctdesk-confirm%1.png").arg(suffix));
    confirm.close();

    AlgoOrderMessageWidget algo(entrytest::twapTasksFor(orders, 2), &page);
    entrytest::shoot(algo, out + QStringLiteral("/multiacctdesk-algo-confirm%1.png").arg(suffix));
    algo.close();

    // The new-share and new-bond pages in the desk, with the offers of three subscription accounts.
    for (const char *account : { "10880001", "10880002", "10880003" })
        matest::addIpoAccount(account, "0");
    MulAccountTransWidget desk;
    desk.resize(1280, 640);
    desk.show();
    // The page is opened before the data is emitted, since a signal is not kept for receivers that
    // connect later.
    desk.slotGuideTypeChanged(8);
    // Builds one offer row. The issue date is today, so the rows do not age with the sample data,
    // and the purchased quantity equals the offered one when bought and is 0 otherwise.
    const auto offer = [](const char *account, const char *code, const char *name, const char *market, const char *kind,
                           double price, int qty, int max, int min, bool bought = false) {
        StockInfo r;
        r.fundAccount = QString::fromLatin1(account);
        r.accountType = QStringLiteral("普通账户");
        r.securityCode = QString::fromLatin1(code);
        r.securityName = QString::fromUtf8(name);
        r.marketName = QString::fromUtf8(market);
        r.securityKind = QString::fromUtf8(kind);
        r.price = price;
        r.purchaseQty = qty;
        r.maxVolume = max;
        r.minVolume = min;
        r.issueDate = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
        r.purchased = bought;
        r.purchasedQty = bought ? qty : 0;
        return r;
    };
    SignalCenter *hub = SignalCenter::GetInstance();
    // The third account has zeros throughout, which shows how an account without anything
    // available looks.
    emit hub->signalUpdateFundAccount({ { "10880001", { "10880001", 5000, 3000, 1500 } },
        { "10880002", { "10880002", 12000, 8000, 2000 } }, { "10880003", { "10880003", 0, 0, 0 } } });
    QMap<QString, QList<StockInfo>> shares;
    shares["10880001"] = { offer("10880001", "732168", "华晟申购", "上交所", "普通股票", 18.62, 5000, 14000, 1000),
        offer("10880001", "787518", "芯联申购", "上交所", "科创板股票", 36.80, 1500, 5500, 500),
        offer("10880001", "301589", "创维新材", "深交所", "普通股票", 22.15, 3000, 9500, 500) };
    // The true at the end marks the first offer as already bought, 12000 of 12000, so the picture
    // holds a bought row beside open ones.
    shares["10880002"]
        = { offer("10880002", "732168", "华晟申购", "上交所", "普通股票", 18.62, 12000, 14000, 1000, true),
              offer("10880002", "787518", "芯联申购", "上交所", "科创板股票", 36.80, 2000, 5500, 500) };
    // A quantity of 0 against a minimum of 500 shows an offer that this account cannot take up.
    shares["10880003"] = { offer("10880003", "301589", "创维新材", "深交所", "普通股票", 22.15, 0, 9500, 500) };
    emit hub->signalUpdateStockInfo(shares);
    QApplication::processEvents();
    desk.grab().save(out + QStringLiteral("/multiacctdesk-newstock%1.png").arg(suffix));

    desk.slotGuideTypeChanged(9);
    QMap<QString, QList<StockInfo>> bonds;
    bonds["10880001"] = { offer("10880001", "783456", "恒通发债", "上交所", "债券", 100, 1000, 1000, 1),
        offer("10880001", "370789", "蓝天发债", "深交所", "债券", 100, 10000, 10000, 10) };
    bonds["10880002"] = { offer("10880002", "370789", "蓝天发债", "深交所", "债券", 100, 10000, 10000, 10) };
    emit hub->signalUpdateBondInfo(bonds);
    QApplication::processEvents();
    desk.grab().save(out + QStringLiteral("/multiacctdesk-newbond%1.png").arg(suffix));

    // The order page: the buy panel with a split of 3,000 shares beside the views, the account overview below.
    VexStockQuote quote;
    quote.DataLevel = 2;
    SStockRecord &snap = quote.StockRecord;
    snap.LastPx = 10.52;
    snap.PreClosePx = 10.31;
    snap.OpenPx = 10.35;
    snap.HighPx = 10.60;
    snap.LowPx = 10.28;
    snap.UpperLimit = 11.34;
    snap.LowerLimit = 9.28;
    // The five levels have to exist before they are indexed. The loop then fills sells from 10.53
    // up to 10.57 and buys from 10.52 down to 10.48, with quantities rising from 1200 to 2400 and
    // from 900 to 2900.
    snap.SellEntry.reset(5);
    snap.BuyEntry.reset(5);
    for (int i = 0; i < 5; ++i) {
        snap.SellEntry[i].SeqNum = i + 1;
        snap.SellEntry[i].Price = 10.53 + 0.01 * i;
        snap.SellEntry[i].OrderQty = 1200 + 300 * i;
        snap.BuyEntry[i].SeqNum = i + 1;
        snap.BuyEntry[i].Price = 10.52 - 0.01 * i;
        snap.BuyEntry[i].OrderQty = 900 + 500 * i;
    }
    // Stored before the security is chosen, so the order page finds a price at once instead of
    // waiting for a first snapshot.
    VexBusinessData::GetInstance()->UpdateStockQuote(QStringLiteral("600000.101"), quote);
    // The new-issue accounts above replaced the spot records: the order page shows them with their products again.
    matest::addSpotAccount("10880001", "稳健一号", 125000, 30000);
    matest::addSpotAccount("10880002", "成长二号", 8300.5, 2000);
    matest::addSpotAccount("10880003", "量化三号", 460000, 90000);
    VexBusinessData::GetInstance()->setFundAccountLoginStatus(QStringLiteral("10880001"), true, QString());
    desk.resize(1600, 900);
    // The desk was created while the new-issue accounts were in the store, so it has to read the
    // accounts again before the order page is shown.
    desk.reloadAccounts();
    desk.slotGuideTypeChanged(1);
    SingleTradeWidget *buy = desk.tradeWidget()->buyPage();
    // Fills the code edit, then announces the full security the way the look-up does, which is
    // what loads it into the page.
    buy->paramSetting()->setSecurityCode(QStringLiteral("600000"));
    emit buy->paramSetting()->securityCodeChanged(QStringLiteral("600000.101"));
    auto *qty = buy->findChild<QLineEdit *>(QStringLiteral("lineEdit_orderQty"));
    qty->setFocus();
    QTest::keyClicks(qty, QStringLiteral("3000"));
    QApplication::processEvents();
    desk.grab().save(out + QStringLiteral("/multiacctdesk-order%1.png").arg(suffix));

    // The code erased and Return pressed in 总量: the page names what is missing (the box is a window of its own,
    // so the screen is grabbed while it is open) and offers nothing for confirmation.
    auto *code = buy->findChild<QLineEdit *>(QStringLiteral("lineEdit_securityId"));
    code->setFocus();
    code->selectAll();
    QTest::keyClick(code, Qt::Key_Backspace);
    qty->setFocus();
    qty->selectAll();
    QTest::keyClicks(qty, QStringLiteral("400"));
    // Armed before Return, because the modal box keeps the key click from returning. 600 ms leave
    // the box time to appear; closing it after the grab lets main() go on.
    QTimer::singleShot(600, [&] {
        QGuiApplication::primaryScreen()->grabWindow(0).save(
            out + QStringLiteral("/multiacctdesk-erased-code%1.png").arg(suffix));
        if (QWidget *box = QApplication::activeModalWidget())
            box->close();
    });
    QTest::keyClick(qty, Qt::Key_Return);
    // Longer than the 600 ms of the timer, so the picture is taken even if no box opened, and
    // while the locals the lambda refers to still exist.
    QTest::qWait(800);
    return 0;
}
