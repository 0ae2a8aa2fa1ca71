// Shows the margin desk's pieces as a trader sees them and saves pictures of them: the order split table over
// three credit accounts with a split in place, the parameter header in both modes, and both confirmations.
// Not a test: margindesk_screens <folder> [dark|light], under Xvfb.

#include "MargindeskFixture.h"

#include <EntryFormTestKit.h>

#include <MargindeskBackstage.h>
#include <MargindeskWidget.h>
#include <MessageIdentifiers.h>
#include <SkinChangeInterface.h>
#include <account/FundAccountModel.h>
#include <account/FundAccountWidget.h>
#include <collateral/BatchCollateralWidget.h>
#include <collateral/SingleCollateralWidget.h>
#include <collateral/SingleTradeWidget.h>
#include <confirm/AlgoOrderMessageWidget.h>
#include <confirm/OrderMessageWidget.h>
#include <credit/CreditContractWidget.h>
#include <credit/MarginSymbolWidget.h>
#include <credit/SubjectInfoWidget.h>
#include <entry/MarginTradeWidget.h>
#include <entry/ParamSettingWidget1.h>
#include <entry/TradeWidget.h>
#include <split/SplitOrderWidget.h>

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <cstring>

using namespace margindesk;

namespace {

// Builds one contract record for the store. The braces zero the whole struct first, so a field not
// set here reads as 0 on the pages.
TSContractInfoField contract(const QByteArray &serial, const QByteArray &code, int market, double amount,
    double quantity, double repaid, qint64 expiry)
{
    TSContractInfoField c {};
    mdtest::setText(c.openingSerialNum, serial);
    mdtest::setText(c.securityCode, code);
    c.marketCode = TSMarketCodeEnum(market);
    c.openingAmt = amount;
    c.openingQty = quantity;
    c.repaidAmt = repaid;
    // Repayment is all or nothing: a positive repaid amount marks the full quantity as repaid.
    // With quantity 100 and repaid 102000 this gives 100, with repaid 0 it gives 0.
    c.repaidQty = repaid > 0 ? quantity : 0;
    c.openingDate = 20261102;
    c.expirationDate = expiry;
    // Both interest figures follow from the amount: 105000 gives 31.5 in process and 10.5
    // finished. A contract opened with amount 0 shows 0 for both.
    c.creditInterestProcess = amount * 0.0003;
    c.creditInterestFinished = amount * 0.0001;
    return c;
}

void save(QWidget &widget, const QString &out, const QString &name, const QString &suffix)
{
    // arg() binds before the plus, so a percent sign in the folder path is not taken for a
    // placeholder. The name "funds" gives margindesk-funds, then the suffix, then .png.
    entrytest::shoot(widget, out + QStringLiteral("/margindesk-%1%2.png").arg(name, suffix));
}

// The query pages and fund panels, their data in the store as the gateway would have answered; the pages send
// their queries to a loopback gateway that answers nothing.
void shootQueryPages(const QString &out, const QString &suffix)
{
    // Local to this function, so the loopback gateway is gone again when the pages built later in
    // main() appear.
    mdtest::TradeLink link;
    link.gateway.setAutoReply(false);
    if (!link.start())
        qWarning("no loopback gateway: the query pages are not shown");
    // The store is one shared object. It is filled before the pages are built, and nothing here
    // removes the rows afterwards, so the later pages of main() find them too.
    VexBusinessData *store = VexBusinessData::GetInstance();
    // Of the three contracts, the second has a repaid amount equal to its opening amount. The
    // third belongs to another account, so the page has more than one account to list.
    store->AddKalFContractInfo(
        "98800001", "98800001", contract("F20261102001", "600000", 101, 105000, 10000, 0, 20270502));
    store->AddKalFContractInfo(
        "98800001", "98800001", contract("F20261102002", "019666", 101, 102000, 100, 102000, 20270502));
    store->AddKalFContractInfo(
        "98800002", "98800002", contract("F20261105001", "510300", 101, 39800, 10000, 0, 20270505));
    // These contracts carry a quantity and no amount. Passing 1 as the repaid amount of the second
    // makes contract() set its repaid quantity to the full 800.
    store->AddKalSContractInfo("98800001", "98800001", contract("S20261103001", "000001", 102, 0, 5000, 0, 20270503));
    store->AddKalSContractInfo("98800003", "98800003", contract("S20261104001", "688981", 101, 0, 800, 1, 20270504));
    VexStockQuote quote;
    quote.StockRecord.LastPx = 10.72;
    // Quotes are keyed by code and market joined with a dot, and must match the securityCode and
    // marketCode of the contracts above. 600000 goes in as a stock quote and 019666 as a bond
    // quote.
    store->UpdateStockQuote(QStringLiteral("600000.101"), quote);
    VexBondQuote bond;
    bond.BondRecord.LastPx = 101.35;
    store->UpdateBondQuote(QStringLiteral("019666.101"), bond);

    FinancingLiabilitiesWidget financing;
    financing.resize(1400, 260);
    // Emitted after the page exists, since a signal reaches just the objects already connected.
    // The identification is 1 here and 2 for the short sell page below.
    emit MargindeskBackstage::GetInstance()->contractInfoUpdated({ { KEY_CREDIT_IDENTIFICATION, 1 } });
    save(financing, out, QStringLiteral("financing"), suffix);
    MarginDebtWidget shortSell;
    shortSell.resize(1400, 260);
    // The financing page is still alive and may react to this as well, but its picture is already
    // saved.
    emit MargindeskBackstage::GetInstance()->contractInfoUpdated({ { KEY_CREDIT_IDENTIFICATION, 2 } });
    save(shortSell, out, QStringLiteral("shortsell"), suffix);

    QList<TSSubjectInfoField> subjects;
    // The three flags run through all set, no stock, no fund, and guarantee alone, so the page
    // shows a row for each of these combinations.
    for (const auto &s : { std::make_tuple("600000", 101, true, true, true, 0.7),
             std::make_tuple("000001", 102, true, true, false, 0.65),
             std::make_tuple("510300", 101, true, false, true, 0.9),
             std::make_tuple("019666", 101, true, false, false, 0.95) }) {
        TSSubjectInfoField subject {};
        mdtest::setText(subject.securityCode, std::get<0>(s));
        subject.marketCode = TSMarketCodeEnum(std::get<1>(s));
        subject.IsGuarantee = std::get<2>(s);
        subject.IsCreditFund = std::get<3>(s);
        subject.IsCreditStock = std::get<4>(s);
        subject.ConvertRate = std::get<5>(s);
        subjects << subject;
    }
    // The list goes to the store before the page is built, because no update signal is emitted
    // here after it.
    store->AddSubjectInfo(subjects);
    SubjectInfoWidget subjectPage;
    subjectPage.resize(900, 260);
    save(subjectPage, out, QStringLiteral("subjects"), suffix);

    // The tuples in a braced list must all have the same type, so a whole quantity needs its
    // decimal point: 3000 in place of 3000.0 would not compile.
    for (const auto &l : { std::make_tuple("98800001", "600000", 101, 120000.0, 2),
             std::make_tuple("98800001", "000001", 102, 50000.0, 1),
             std::make_tuple("98800002", "688981", 101, 3000.0, 2) }) {
        TSMarginSecuritiesLendingMinLimitInfoField limit {};
        mdtest::setText(limit.securityCode, std::get<1>(l));
        limit.marketCode = TSMarketCodeEnum(std::get<2>(l));
        limit.volumn = std::get<3>(l);
        // The reserve is a fifth above the limit: 120000 gives 144000.
        limit.reserveVolumn = std::get<3>(l) * 1.2;
        limit.beginDate = 20261201;
        limit.endDate = 20261231;
        limit.stockCreditType = TSStockCreditTypeEnum(std::get<4>(l));
        store->AddKalCreditMarginLimitAmount(std::get<0>(l), std::get<0>(l), limit);
    }
    MarginSymbolWidget lendable;
    lendable.resize(1100, 260);
    save(lendable, out, QStringLiteral("lendable"), suffix);

    // The figures agree with each other, so keep them in step when changing one: 2350000.45 total
    // less 210000.33 debt is 2140000.12 net, 1100000 value plus 1250000.45 cash is the total, and
    // total over debt is 11.1905.
    TSCreditBalanceInfoField balance {};
    mdtest::setText(balance.fundAccount, "98800001");
    balance.totalAssets = 2350000.45;
    balance.netAssets = 2140000.12;
    balance.totalDebt = 210000.33;
    balance.CreditTotalValue = 1100000;
    balance.CashAssets = 1250000.45;
    balance.CreditFundDebt = 105000;
    balance.CreditFund = 105000;
    balance.FundAvailableQuota = 895000;
    balance.GuaranteeRate = 11.1905;
    store->AddKalCreditFund(balance);
    QWidget funds;
    funds.resize(1300, 520);
    auto *layout = new QVBoxLayout(&funds);
    layout->addWidget(new FundAccountWidget(&funds));
    auto *overview = new QTableView(&funds);
    // A view does not take ownership of its model or delegate, so both get the view as parent and
    // are deleted with it. The view itself goes with the local funds widget.
    overview->setModel(new FundAccountModel(overview));
    overview->setItemDelegate(new FundAccountDelegate(overview));
    overview->verticalHeader()->hide();
    overview->setShowGrid(false);
    overview->setColumnWidth(3, 120);
    layout->addWidget(overview);
    save(funds, out, QStringLiteral("funds"), suffix);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // The first argument is taken as the folder whatever it says, so a skin can be named only
    // after a folder. Without arguments the pictures land in the current directory.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    const QString suffix = desktest::useSkinOf(app, argc, argv);
    QTemporaryDir dir;
    // Set before the settings are written and before the first widget is built, so that they use a
    // file in the temporary folder, which is deleted at exit.
    ClientConfig::setFilePath(dir.filePath(QStringLiteral("config.ini")));
    // Reverse repo codes are not queried: take 600000 among them, so that the picture needs no gateway.
    mdtest::writeSettings({ { QStringLiteral("t0para/nhgdm"), QStringLiteral("600000") } });
    // User, accounts and securities come before the widgets, because the split table takes its
    // rows from the store when it is built. The third account has a negative available amount.
    mdtest::setUser("trader1");
    mdtest::addCreditAccount("98800001", "稳健一号", 1250000);
    mdtest::addCreditAccount("98800002", "成长二号", 830000.5);
    mdtest::addCreditAccount("98800003", "量化三号", -20000);
    mdtest::addSecurities();

    QWidget page;
    page.resize(1000, 420);
    auto *layout = new QVBoxLayout(&page);
    auto *header = new ParamSettingWidget1(&page);
    auto *table = new SplitOrderWidget(&page);
    layout->addWidget(header);
    layout->addWidget(table);
    page.show();
    // Header and table are not connected here, so each is given the security on its own. The
    // header takes the bare code first and then the code with its market.
    header->setSecurityCode(QStringLiteral("600000"));
    header->setSecurity(QStringLiteral("600000.101"));
    table->setSecurityId(QStringLiteral("600000.101"));
    table->setSide(14);
    // Maxima as the gateway answers them.
    for (const auto &answer : { std::make_pair("98800001", 50000.0), std::make_pair("98800002", 700.0),
             std::make_pair("98800003", 80000.0) }) {
        // Writes into the table's own map past its const accessor. This has to follow
        // setSecurityId, after which the maxima are 0, and precede the price and quantity that
        // split over them. The account must be one added above, since operator[] would insert a
        // new entry for an unknown one.
        auto &rows = const_cast<std::map<QString, SplitAccountInfo> &>(table->accounts());
        rows[QString::fromLatin1(answer.first)].maxOrderQty = qint64(answer.second);
    }
    table->setPrice(10.5);
    // An even share would be 1000 for each account. The maximum of 700 for 98800002 is below that,
    // so the picture shows a capped row.
    table->setOrderQty(3000);
    QApplication::processEvents();
    page.grab().save(out + QStringLiteral("/margindesk-split%1.png").arg(suffix));

    // Index 2 splits by available amount. The combo is found by its object name, and findChild
    // returns null if that name changes in the form.
    table->findChild<QComboBox *>(QStringLiteral("comboBox_splitOrderType"))->setCurrentIndex(2);
    header->setOfferType(12);
    QApplication::processEvents();
    page.grab().save(out + QStringLiteral("/margindesk-split-available%1.png").arg(suffix));

    std::vector<SplitAccountInfo> rows;
    // Read after the combo change, so both confirmations list the split by available amount and
    // not the even one of the first picture.
    table->getAllocatedAccounts(rows);
    const QList<TSSingleEntrustField> orders = entrytest::allocatedOrders(rows, 14);
    // A local with a parent: it must be declared after page, so that it is destroyed first and
    // page does not try to delete it.
    OrderMessageWidget confirm(orders, &page);
    entrytest::shoot(confirm, out + QStringLiteral("/margindesk-confirm%1.png").arg(suffix));
    confirm.close();

    AlgoOrderMessageWidget algo(entrytest::twapTasksFor(orders, 14), &page);
    entrytest::shoot(algo, out + QStringLiteral("/margindesk-algo-confirm%1.png").arg(suffix));
    algo.close();

    shootQueryPages(out, suffix);

    // The collateral buy page with a price, a quantity and the split over the credit accounts.
    SingleTradeWidget collateral;
    collateral.resize(688, 980);
    collateral.show();
    collateral.setSide(1);
    // Side and security come first and the maxima after them, as for the split table above. Price
    // and quantity follow last, so the split finds the maxima in place.
    collateral.slotSecurityIdChanged(QStringLiteral("688981.101"));
    for (const auto &account : { "98800001", "98800002", "98800003" }) {
        auto &rows = const_cast<std::map<QString, SplitAccountInfo> &>(collateral.splitTable()->accounts());
        rows[QString::fromLatin1(account)].maxOrderQty = 50000;
    }
    collateral.findChild<QLineEdit *>(QStringLiteral("lineEdit_price"))->setText(QStringLiteral("10.50"));
    // setText does not emit editingFinished, so the slot for a finished price is called by hand.
    collateral.slotPriceLineEditFinished();
    // 3000 over three accounts is 1000 each, well below the 50000 maxima, so no row is capped
    // here.
    collateral.slotQtyLineEditTextChanged(QStringLiteral("3000"));
    QApplication::processEvents();
    save(collateral, out, QStringLiteral("collateral"), suffix);

    // The margin buy page split over the credit accounts, the sell-to-repay page and the direct cash repay page.
    MarginTradeWidget margin;
    margin.resize(678, 980);
    margin.show();
    margin.setSide(14);
    margin.slotSecurityIdChanged(QStringLiteral("688981.101"));
    for (const auto &account : { "98800001", "98800002", "98800003" }) {
        auto &rows = const_cast<std::map<QString, SplitAccountInfo> &>(margin.splitTable()->accounts());
        rows[QString::fromLatin1(account)].maxOrderQty = 40000;
    }
    margin.findChild<QLineEdit *>(QStringLiteral("lineEdit_price"))->setText(QStringLiteral("10.50"));
    margin.slotPriceLineEditFinished();
    margin.slotQtyLineEditTextChanged(QStringLiteral("5000"));
    QApplication::processEvents();
    save(margin, out, QStringLiteral("marginbuy"), suffix);
    // The same page object goes on to the next side, still with the security chosen above. It gets
    // a new quantity for the new side.
    margin.setSide(15);
    margin.slotQtyLineEditTextChanged(QStringLiteral("800"));
    QApplication::processEvents();
    save(margin, out, QStringLiteral("sellrepay"), suffix);
    VexKalFund fund;
    // Unlike the structs declared with braces, this one starts uninitialised, so it is zeroed
    // before the two fields are set.
    std::memset(&fund, 0, sizeof fund);
    mdtest::setText(fund.fundAccount, "98800001");
    fund.available = 1250000.45;
    VexBusinessData::GetInstance()->AddKalFund(fund);
    // The fund is already in the store when the side changes. The 20000.5 to repay stays below its
    // 1250000.45 available.
    margin.setSide(21);
    margin.slotRepayMoneyTextChanged(QStringLiteral("20000.5"));
    QApplication::processEvents();
    save(margin, out, QStringLiteral("directrepay"), suffix);

    // The collateral transfer pages with positions to move.
    TSFundAccRelationField relation {};
    // Pairs the credit account with the account on the other end of a transfer. It is stored
    // before either transfer page is built.
    mdtest::setText(relation.FundAccount, "98800001");
    mdtest::setText(relation.RelativeFundAccount, "18800001");
    VexBusinessData::GetInstance()->AddFundAccRelation({ relation });
    // Half of 1050 is 525, so the half button of the batch page also meets a quantity that is not
    // a round hundred, next to 6000 and 2500.
    for (const auto &p : { std::make_tuple("98800001", "600036", 101, 12000.0),
             std::make_tuple("98800001", "000001", 102, 5000.0), std::make_tuple("98800001", "019666", 101, 1050.0) }) {
        TSShareEntityField share {};
        mdtest::setText(share.fundAccount, std::get<0>(p));
        mdtest::setText(share.securityCode, std::get<1>(p));
        share.marketCode = TSMarketCodeEnum(std::get<2>(p));
        share.totalQuantity = std::get<3>(p);
        VexBusinessData::GetInstance()->AddKalShare(share);
    }
    SingleCollateralWidget single;
    single.resize(620, 700);
    single.setTransferSide(19);
    // The security must be one of the positions stored above, here the 5000 of 000001 in market
    // 102.
    single.slotSecurityIdChanged(QStringLiteral("000001.102"));
    single.slotAddQtyBtnClicked();
    save(single, out, QStringLiteral("transfer"), suffix);
    BatchCollateralWidget batch;
    batch.resize(600, 500);
    batch.show();
    batch.setTransferSide(19);
    batch.slotSelectAllBtnClicked();
    // click() emits clicked as a mouse press would; setChecked would change the button without
    // that signal.
    batch.findChild<QRadioButton *>(QStringLiteral("radioButton_half"))->click();
    save(batch, out, QStringLiteral("batchtransfer"), suffix);

    // The whole desk with the margin buy page.
    MargindeskWidget desk;
    // Built last, so the desk opens on a store that holds all the accounts, contracts, funds and
    // positions added before.
    desk.resize(1920, 1000);
    desk.show();
    desk.slotLeftGuideChanged(3);
    QApplication::processEvents();
    save(desk, out, QStringLiteral("desk"), suffix);
    // A smaller screen: the account panel keeps its figures whole and scrolls.
    desk.resize(1600, 1000);
    // The new layout has to settle before the second picture of the same desk is taken.
    QApplication::processEvents();
    save(desk, out, QStringLiteral("desk-1600"), suffix);
    return 0;
}
