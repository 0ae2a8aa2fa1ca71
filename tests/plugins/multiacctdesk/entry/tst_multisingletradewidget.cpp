// The desk's order entry panel: units, validators and steps by security type, the price per mode and offer type
// from the quote, the estimate, repo labels and sides, the cap of the total, the availability radios, the
// single-account mode, the checks with their messages and focus, and the split order reaching the loopback gateway
// as one order per allocated account, confirmed once.

#include "EntryFormTestKit.h"
#include "MultiacctdeskFixture.h"
#include "QuoteLinkFixture.h"

#include <HVMessageBox.h>
#include <MessageIdentifiers.h>
#include <MsgCenter.h>
#include <MulAccountTradeSignalCenter.h>
#include <SingleQuoteShow.h>
#include <VexComUtils.h>
#include <confirm/AlgoOrderMessageWidget.h>
#include <confirm/OrderMessageWidget.h>
#include <entry/ParamSettingWidget1.h>
#include <entry/SingleTradeWidget.h>
#include <split/SplitOrderWidget.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace multiacctdesk;
namespace pb = com::halvanesec::trellon::plenwise::model;

namespace {

using entrytest::closeNextBox;
using entrytest::twap;

// A level-2 snapshot in the store, as the quote link leaves it.
void storeQuote(const QString &key, int type, double last, double preClose, double upper, double lower)
{
    // The store is one shared object that outlives each page, so a snapshot written here stays
    // visible until init() clears the store before the next row.
    VexBusinessData *store = VexBusinessData::GetInstance();
    // One generic lambda serves the bond, fund and stock records because all three name these four
    // fields alike.
    const auto fill = [&](auto &part) {
        part.LastPx = last;
        part.PreClosePx = preClose;
        part.UpperLimit = upper;
        part.LowerLimit = lower;
    };
    // Type 4 files the snapshot as a bond and 3 as a fund; every other value, such as the 2 the
    // tests pass for shares, ends up as a stock. The repo 204001.101 is stored with type 4 too.
    if (type == 4) {
        VexBondQuote quote;
        quote.DataLevel = 2;
        fill(quote.BondRecord);
        store->UpdateBondQuote(key, quote);
    } else if (type == 3) {
        VexFundQuote quote;
        quote.DataLevel = 2;
        fill(quote.FundRecord);
        store->UpdateFundQuote(key, quote);
    } else {
        VexStockQuote quote;
        quote.DataLevel = 2;
        fill(quote.StockRecord);
        store->UpdateStockQuote(key, quote);
    }
}

// Gives a fund account its securities account on one market. init() calls it for 10880001 alone,
// so the order test can expect A001 in the first record and an empty text in the second.
void addStockAccount(const QByteArray &fundAccount, const QByteArray &stockAccount, int market)
{
    // The braces zero the record, so every field not set below is 0 rather than whatever was on
    // the stack.
    TSStockAccountField account {};
    matest::setText(account.StockAccount, stockAccount);
    matest::setText(account.FundAccount, fundAccount);
    account.ExchangeType = market;
    VexBusinessData::GetInstance()->AddStockAccounts(QString::fromLatin1(fundAccount), &account, 1);
}

} // namespace

// One page per test row over links that last the whole run. init() rebuilds the store and the page
// before every row, and cleanup() drops the page, so a row may change prices, ticks or settings
// without touching the next one. The gateway's message counts are not reset by either, which is
// why the order tests compare against a count taken beforehand.
class tst_MultiSingleTradeWidget : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // The two links and the folder are declared before the page, so they are destroyed after it: a
    // page still alive at the end never outlasts the connections it may use.
    matest::QuoteLink m_quotes;
    matest::TradeLink m_link;
    std::unique_ptr<SingleTradeWidget> m_page;

    SingleTradeWidget &page() { return *m_page; }
    // Finds by object name and returns null for a name that does not exist, which the callers
    // dereference at once. Renaming a field in the form therefore crashes these tests instead of
    // failing a comparison.
    QLineEdit *edit(const char *name) { return page().findChild<QLineEdit *>(name); }
    QString text(const char *name) { return page().findChild<QLabel *>(name)->text(); }
    // Builds a page for side 1 (buy) or 2 (sell). The new page is constructed before the
    // assignment destroys the old one, so both exist for a moment when a test replaces the page
    // init() made. Anything the page should start from, such as singleMode, has to be written
    // before this call.
    void makePage(int side)
    {
        m_page = std::make_unique<SingleTradeWidget>();
        m_page->setSide(side);
        m_page->reloadFundAccounts();
        m_page->resize(700, 760);
        m_page->show();
    }
    // The security as the parameter panel's look-up announces it.
    void choose(const QString &security) { emit page().paramSetting()->securityCodeChanged(security); }
    // Types as a trader would. Key clicks pass through the validator and raise textEdited, both of
    // which setText() skips; selecting everything first makes the new digits replace the old
    // quantity instead of being added to it.
    void typeQty(const QString &qty)
    {
        edit("lineEdit_orderQty")->setFocus();
        edit("lineEdit_orderQty")->selectAll();
        QTest::keyClicks(edit("lineEdit_orderQty"), qty);
    }

private slots:
    // A failed check here makes Qt Test skip all the test functions, so no test runs with a link
    // that did not start.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The settings file is moved into the temporary folder before the links start and any page
        // exists, so writeSettings() and the pages work on a file that disappears with the run.
        ClientConfig::setFilePath(m_dir.filePath("config.ini"));
        QVERIFY(m_link.start());
        QVERIFY(m_quotes.start());
        MsgCenter::GetInstance()->Start();
    }
    // Runs before every data row, not just once per test function. The figures below are the ones
    // the expected values in the tests are worked out from.
    void init()
    {
        VexBusinessData *store = VexBusinessData::GetInstance();
        store->ClearAll();
        matest::setUser("trader1");
        // The three accounts have equal funds. splitOrderReachesTheGatewayOnce() expects a total
        // of 300 to come out as 100 for each of them.
        matest::addSpotAccount("10880001", "稳健一号", 1000000, 1000000);
        matest::addSpotAccount("10880002", "成长二号", 1000000, 1000000);
        matest::addSpotAccount("10880003", "量化三号", 1000000, 1000000);
        addStockAccount("10880001", "A001", 101);
        // 5000 and 3000 shares make the 8000 that ratioRadiosFollowTheSplit() expects to be
        // sellable; 10880003 holds nothing.
        matest::addPosition("10880001", "600000", 101, 5000);
        matest::addPosition("10880002", "600000", 101, 3000);
        matest::addSecurities();
        // The limits lie 10% either side of the previous close: 10.2 gives 11.22 and 9.18. The
        // last price 10.5 differs from all three, so a price taken from the wrong field shows up.
        // 688981.101 gets no snapshot here on purpose of the quote test, which needs a security
        // still without one.
        storeQuote("600000.101", 2, 10.5, 10.2, 11.22, 9.18);
        storeQuote("019666.101", 4, 100.5, 100.1, 0, 0);
        storeQuote("112233.102", 4, 99.5, 99.1, 0, 0);
        storeQuote("204001.101", 4, 1.85, 1.80, 0, 0);
        storeQuote("000001.102", 2, 12.3, 12.0, 13.2, 10.8);
        // All three accounts get the TWAP algorithm; algoResultsAndCancel() counts one task for
        // each.
        store->AddAlgoInfo({ twap("10880001"), twap("10880002"), twap("10880003") });
        // Written before the page is made, and on every row, because singleAccountMode() leaves
        // the value at 1.
        matest::writeSettings({ { "Multiacctdesk/singleMode", 0 } });
        makePage(1);
    }
    // Also runs after a failed row, so a page left over from it does not react while init() clears
    // and refills the store.
    void cleanup() { m_page.reset(); }

    void unitsPerSecurityType_data();
    void unitsPerSecurityType();
    void stepsAndTypedQuantity();
    void priceFromQuotePerOffer_data();
    void priceFromQuotePerOffer();
    void followsTheQuote();
    void repoLabelsSidesAndEstimate_data();
    void repoLabelsSidesAndEstimate();
    void ratioRadiosFollowTheSplit();
    void singleAccountMode();
    void checksInOrder_data();
    void checksInOrder();
    void codeOtherThanTheChosenIsRefused_data();
    void codeOtherThanTheChosenIsRefused();
    void erasedCodeNamesTheMissingSecurity_data();
    void erasedCodeNamesTheMissingSecurity();
    void splitOrderReachesTheGatewayOnce();
    void algoResultsAndCancel();
    void keyboardFlow();
    void typedPriceAfterAlgoAndBackBeforeACode_data();
    void typedPriceAfterAlgoAndBackBeforeACode();
};

// Each refused price has exactly one decimal too many: 10.123 has three where two are allowed,
// 1.2345 has four where three are allowed.
void tst_MultiSingleTradeWidget::unitsPerSecurityType_data()
{
    QTest::addColumn<QString>("security");
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("unitText");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("tooManyDecimals"); // typed into the price field: refused by the validator

    QTest::newRow("stock: 100 股, two decimals") << "600000.101" << 100 << "股" << 2 << "10.123";
    QTest::newRow("fund: 100 份, three decimals") << "510300.101" << 100 << "份" << 3 << "1.2345";
    QTest::newRow("Shanghai bond: 1 手") << "019666.101" << 1 << "手" << 3 << "1.2345";
    QTest::newRow("Shenzhen bond: 10 张") << "112233.102" << 10 << "张" << 3 << "1.2345";
}

void tst_MultiSingleTradeWidget::unitsPerSecurityType()
{
    QFETCH(QString, security);
    QFETCH(int, unit);
    QFETCH(QString, unitText);
    QFETCH(int, decimals);
    QFETCH(QString, tooManyDecimals);
    choose(security);
    QCOMPARE(page().tradeUnit(), unit);
    QCOMPARE(page().priceDecimals(), decimals);
    QCOMPARE(text("label_maxQtyUnit"), unitText);
    // The unit is shown twice, in the label beside the maximum and in a label inside the quantity
    // edit. The inner one is found by type alone, so it has to stay the first QLabel in that edit.
    QCOMPARE(edit("lineEdit_orderQty")->findChild<QLabel *>()->text(), unitText);
    // validate() takes both arguments by non-const reference, hence the local copies. Invalid is
    // the state in which a line edit refuses the key; Intermediate would still let the digit in.
    int pos = 0;
    QString typed = tooManyDecimals;
    QCOMPARE(edit("lineEdit_price")->validator()->validate(typed, pos), QValidator::Invalid);
    // From an empty quantity one step up gives exactly one unit: 100 for the share, 1 for the
    // Shanghai bond, 10 for the Shenzhen bond.
    page().findChild<QToolButton *>("toolButton_qtyUp")->click();
    QCOMPARE(page().totalQty(), qint64(unit));
}

void tst_MultiSingleTradeWidget::stepsAndTypedQuantity()
{
    choose("600000.101");
    QCOMPARE(edit("lineEdit_price")->text(), QStringLiteral("10.50"));
    // setText() does not raise editingFinished, so the slot is called by hand to make the page
    // take over 9.99. One step of 0.01 then has to carry into 10.00 and keep both decimals.
    edit("lineEdit_price")->setText("9.99");
    page().slotPriceLineEditFinished();
    page().findChild<QToolButton *>("toolButton_priceUp")->click();
    QCOMPARE(edit("lineEdit_price")->text(), QStringLiteral("10.00"));
    QVERIFY(!page().awaitingPrice());

    // Stepping down from nothing stays at 0 and shows 0; it must not go to -100.
    auto *down = page().findChild<QToolButton *>("toolButton_qtyDown");
    down->click();
    QCOMPARE(page().totalQty(), qint64(0));
    QCOMPARE(edit("lineEdit_orderQty")->text(), QStringLiteral("0"));

    // A space between digits is accepted and ignored: "12 3456" counts as 123456, and the field
    // regroups it in fours.
    typeQty("12 3456");
    QCOMPARE(page().totalQty(), qint64(123456));
    QCOMPARE(edit("lineEdit_orderQty")->text(), VexComUtils::addSpaceToIntStr("123456", 4));
    QCOMPARE(text("label_chineseQty"), VexComUtils::convertQtyToChinese(123456));

    // Twelve nines exceed the cap of 100000000000, so both the total and the text fall back to the
    // cap.
    typeQty("999999999999");
    QCOMPARE(page().totalQty(), qint64(100000000000));
    QCOMPARE(edit("lineEdit_orderQty")->text(), VexComUtils::addSpaceToIntStr("100000000000", 4));
    // The split table spreads the capped total, not what was typed.
    qint64 allocated = 0;
    for (const SplitAccountRow &row : page().splitOrder()->allocationRows())
        allocated += row.allocatedQty;
    // The rows may add up to less than the total, so the sum is only bounded: above 0 and not over
    // the cap.
    QVERIFY(allocated <= 100000000000LL);
    QVERIFY(allocated > 0);

    // Spaces without a digit count as 0, not as the previous quantity.
    typeQty("   ");
    QCOMPARE(page().totalQty(), qint64(0));
}

// Expected prices follow from the snapshot of 600000.101: last 10.5, previous close 10.2, limits
// 11.22 and 9.18. In these rows the price stays editable for types 2 and 10, and is locked for 12
// and 25, where it is computed from the quote and the over-price.
void tst_MultiSingleTradeWidget::priceFromQuotePerOffer_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("offerType");
    QTest::addColumn<QString>("overPrice");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("priceLabel");
    QTest::addColumn<bool>("editable");

    QTest::newRow("buy limit: last") << 1 << 2 << ""
                                     << "10.50"
                                     << "委托价格" << true;
    QTest::newRow("buy market offer on Shanghai: limit-up, protective price") << 1 << 10 << ""
                                                                              << "11.22"
                                                                              << "保护限价" << true;
    QTest::newRow("sell market offer: limit-down") << 2 << 10 << ""
                                                   << "9.18"
                                                   << "保护限价" << true;
    // The over-price is added for a buy and taken off for a sell: 10.5 + 0.3 = 10.80, 10.2 + 0.25
    // = 10.45, 10.2 - 0.25 = 9.95. With 11 the sell would reach -0.8, so 0.00 is shown.
    QTest::newRow("buy last plus over-price") << 1 << 12 << "0.3"
                                              << "10.80"
                                              << "委托价格" << false;
    QTest::newRow("buy previous close plus over-price") << 1 << 25 << "0.25"
                                                        << "10.45"
                                                        << "委托价格" << false;
    QTest::newRow("sell previous close less over-price") << 2 << 25 << "0.25"
                                                         << "9.95"
                                                         << "委托价格" << false;
    QTest::newRow("sell below 0 floors at 0") << 2 << 25 << "11"
                                              << "0.00"
                                              << "委托价格" << false;
}

void tst_MultiSingleTradeWidget::priceFromQuotePerOffer()
{
    QFETCH(int, side);
    QFETCH(int, offerType);
    QFETCH(QString, overPrice);
    QFETCH(QString, price);
    QFETCH(QString, priceLabel);
    QFETCH(bool, editable);
    // init() has already made a buy page; this replaces it with one for the side of the row.
    makePage(side);
    choose("600000.101");
    page().paramSetting()->setOfferType(offerType);
    QCOMPARE(page().offerType(), offerType);
    // Rows without an over-price leave the slot uncalled, so they show the price that picking the
    // offer type gives by itself.
    if (!overPrice.isEmpty())
        page().slotOverPriceChanged(overPrice.toDouble());
    QCOMPARE(edit("lineEdit_price")->text(), price);
    QCOMPARE(text("label_priceText"), priceLabel);
    QCOMPARE(edit("lineEdit_price")->isEnabled(), editable);
    // A clicked quote price switches back to a limit order at that price.
    page().slotOnQuotesCommonClicked("10.31");
    // This holds from every row, including those whose price field was locked a moment ago.
    QCOMPARE(page().offerType(), 2);
    QCOMPARE(edit("lineEdit_price")->text(), QStringLiteral("10.31"));
}

// Goes from a security without a snapshot to a limit price that is taken once, then to an offer
// type that is recomputed with every snapshot. Storing a quote does not tell the page about it;
// the hub's signal does.
void tst_MultiSingleTradeWidget::followsTheQuote()
{
    // No snapshot yet: the price waits for the first one.
    choose("688981.101");
    QVERIFY(page().awaitingPrice());
    QCOMPARE(edit("lineEdit_price")->text(), QStringLiteral("0.00"));
    MulAccountTradeSignalCenter *hub = MulAccountTradeSignalCenter::GetInstance();
    storeQuote("688981.101", 2, 52.3, 51.0, 61.2, 40.8);
    // The snapshot of 688981.101 is already in the store at this point. A page that ignored the
    // key in the signal would therefore show 52.30 here, and the next check would catch it.
    emit hub->signalQuoteUpdated({ { KEY_SECURITY, "600000.101" } }); // another security's: nothing
    QCOMPARE(edit("lineEdit_price")->text(), QStringLiteral("0.00"));
    emit hub->signalQuoteUpdated({ { KEY_SECURITY, "688981.101" } });
    // The check retries because the page may take the quote up on a later pass of the event loop.
    QTRY_COMPARE(edit("lineEdit_price")->text(), QStringLiteral("52.30"));
    QVERIFY(!page().awaitingPrice());
    // A limit price once taken stays; the last price plus over-price follows every snapshot.
    storeQuote("688981.101", 2, 53.0, 51.0, 61.2, 40.8);
    emit hub->signalQuoteUpdated({ { KEY_SECURITY, "688981.101" } });
    QCOMPARE(edit("lineEdit_price")->text(), QStringLiteral("52.30"));
    // The stored last price is 53.0 by now although the limit price stayed at 52.30, so 53.10
    // shows that the new type starts from the snapshot and not from the field.
    page().paramSetting()->setOfferType(12);
    page().slotOverPriceChanged(0.1);
    QCOMPARE(edit("lineEdit_price")->text(), QStringLiteral("53.10"));
    // 53.5 + 0.1 = 53.60, with the over-price kept from the earlier call.
    storeQuote("688981.101", 2, 53.5, 51.0, 61.2, 40.8);
    emit hub->signalQuoteUpdated({ { KEY_SECURITY, "688981.101" } });
    QTRY_COMPARE(edit("lineEdit_price")->text(), QStringLiteral("53.60"));
}

// The multiplier depends on the security. 100 shares at 10.5 make 1050; 100 of the Shanghai bond
// at 100.5 make 100500, being ten times quantity by price; 100 of the Shenzhen bond at 99.5 make
// 9950. A repo counts 100 per unit whatever its price, so 1.85 does not appear in its 10000.
void tst_MultiSingleTradeWidget::repoLabelsSidesAndEstimate_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<QString>("security");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("orderSide");
    QTest::addColumn<double>("estimate"); // of 100 allocated at the shown price

    QTest::newRow("stock buy: quantity x price") << 1 << "600000.101"
                                                 << "买入" << 1 << 1050.0;
    QTest::newRow("stock sell") << 2 << "600000.101"
                                << "卖出" << 2 << 1050.0;
    QTest::newRow("repo on the buy panel: side 3, x100") << 1 << "204001.101"
                                                         << "正回购" << 3 << 10000.0;
    QTest::newRow("repo on the sell panel: side 4") << 2 << "204001.101"
                                                    << "逆回购" << 4 << 10000.0;
    QTest::newRow("Shanghai bond: x10") << 1 << "019666.101"
                                        << "买入" << 1 << 1005.0 * 100;
    QTest::newRow("Shenzhen bond: x1") << 1 << "112233.102"
                                       << "买入" << 1 << 99.5 * 100;
}

void tst_MultiSingleTradeWidget::repoLabelsSidesAndEstimate()
{
    QFETCH(int, side);
    QFETCH(QString, security);
    QFETCH(QString, button);
    QFETCH(int, orderSide);
    QFETCH(double, estimate);
    makePage(side);
    choose(security);
    QCOMPARE(page().findChild<QPushButton *>("pushButton_entrust")->text(), button);
    // One account with 100 to order, whatever its maximum comes from.
    page().splitOrder()->setSingleFundAccount("10880001");
    SplitOrderWidget *split = page().splitOrder();
    // A copy: each answer removes its query from the widget's list.
    const std::map<quint64, PendingMaxQtyQuery> pendingQueries = split->pendingQueries();
    // Plays the answers to the maximum queries by hand, matched by their sequence number. 100000
    // lies far above the 100 typed later, so the maximum does not cut the order.
    for (const auto &pending : pendingQueries)
        emit MulAccountTradeSignalCenter::GetInstance()->sigMaxOrderUpdate(
            { { KEY_CLIENT_SEQ_ID, QString::number(pending.first) }, { KEY_FUND_ACCOUNT, "10880001" },
                { KEY_MAX_ORDER_QTY, 100000 } });
    QTRY_VERIFY(split->pendingQueries().empty());
    // Typed once the maxima are in, so the allocation is not waiting for an answer.
    typeQty("100");
    QTRY_COMPARE(split->totalAllocatedQty(), qint64(100));
    // Grouping and unit are built with the same helper the other tests use, which leaves the
    // amount itself as the thing compared.
    const QString expected = VexComUtils::addSpaceToDoubleStr(QString::number(estimate, 'f', 2), 4) + "元";
    QCOMPARE(text("label_estimateValue"), expected);
    // The side is read from the record that would be sent, since the button text alone would not
    // show that a repo turns 1 into 3 and 2 into 4.
    const TSSingleEntrustField order = page().makeEntrustRecord("10880001", 100);
    QCOMPARE(int(order.side), orderSide);
}

void tst_MultiSingleTradeWidget::ratioRadiosFollowTheSplit()
{
    // On the sell page the ratio works on positions. 10880003 has none and adds 0 to both the
    // total and the available volume.
    makePage(2);
    choose("600000.101");
    auto *half = page().findChild<QRadioButton *>("radioButton_available2");
    half->click();
    QVERIFY(page().splitOrder()->isRatioMode());
    // Half of what each ticked account can sell: 2500 + 1500, in whole units.
    QCOMPARE(page().totalQty(), qint64(4000));
    QCOMPARE(edit("lineEdit_orderQty")->text(), VexComUtils::addSpaceToIntStr("4000", 4));
    QCOMPARE(text("label_sellVolumeAvailable"), QStringLiteral("8000"));
    // Typing takes the split out of ratio mode and unticks the radio.
    typeQty("300");
    QVERIFY(!page().splitOrder()->isRatioMode());
    QVERIFY(!half->isChecked());
    QCOMPARE(page().totalQty(), qint64(300));
}

void tst_MultiSingleTradeWidget::singleAccountMode()
{
    // The page from init() goes first, so none is alive while the setting changes; the next one
    // then starts with single mode on.
    m_page.reset();
    matest::writeSettings({ { "Multiacctdesk/singleMode", 1 } });
    makePage(1);
    auto *combo = page().findChild<QComboBox *>("comboBox_fundAccount");
    QCOMPARE(combo->count(), 3);
    QCOMPARE(combo->itemText(0), QStringLiteral("稳健一号 10880001"));
    QVERIFY(page().splitOrder()->isHidden());
    QVERIFY(!page().findChild<QWidget *>("widget_fundAccount")->isHidden());
    // Index 2 is the third account in the order init() added them, and choosing it has to leave
    // that account as the sole ticked one in the hidden split table.
    combo->setCurrentIndex(2);
    QCOMPARE(page().splitOrder()->checkedFundAccounts(), QStringList { "10880003" });
    // Leaving it ticks every account again.
    page().slotSingleModeStateChanged(0);
    QVERIFY(!page().splitOrder()->isHidden());
    QCOMPARE(page().splitOrder()->checkedFundAccounts().size(), 3);
}

// Every row leaves one thing out and expects its message. The first row has no quote to take a
// price from either, so it also shows that the security is asked for before the price. An empty
// focus name means the focus is not checked.
void tst_MultiSingleTradeWidget::checksInOrder_data()
{
    QTest::addColumn<QString>("security");
    QTest::addColumn<int>("offerType");
    QTest::addColumn<QString>("price"); // "-": as the quote filled it
    QTest::addColumn<QString>("qty");
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");

    QTest::newRow("no security") << "" << 2 << "-"
                                 << "100" << true << "请输入需要交易的证券标的！"
                                 << "lineEdit_securityId";
    QTest::newRow("only spaces as quantity") << "600000.101" << 2 << "-"
                                             << " " << true << "委托总金额或委托总数量应大于0，请确认并重新输入！"
                                             << "lineEdit_orderQty";
    QTest::newRow("limit without a price") << "600000.101" << 2 << ""
                                           << "100" << true << "委托价格应大于0，请确认并重新输入！"
                                           << "lineEdit_price";
    QTest::newRow("Shanghai market offer without a protective price")
        << "600000.101" << 10 << ""
        << "100" << true << "保护限价应大于0，请确认并重新输入！"
        << "lineEdit_price";
    QTest::newRow("no account ticked") << "600000.101" << 2 << "-"
                                       << "100" << false << "请选择分配量大于0的资金账户！"
                                       << "";
}

void tst_MultiSingleTradeWidget::checksInOrder()
{
    QFETCH(QString, security);
    QFETCH(int, offerType);
    QFETCH(QString, price);
    QFETCH(QString, qty);
    QFETCH(bool, ticked);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    // Widgets receive real focus only in an active window, and both the typing and the focus check
    // at the end depend on it.
    page().activateWindow();
    QApplication::setActiveWindow(&page());
    if (!security.isEmpty())
        choose(security);
    // Comes before the price is emptied, because picking an offer type fills the field from the
    // quote again: type 10 would put 11.22 back.
    page().paramSetting()->setOfferType(offerType);
    if (price != "-")
        edit("lineEdit_price")->setText(price);
    typeQty(qty);
    // Done after typing, so the quantity is in place and the missing account is what the check
    // finds.
    if (!ticked)
        page().splitOrder()->slotUnselectAllBtnClicked();
    QString shown;
    // Armed before the click: the message box is modal and holds up slotEntrustClicked() until
    // something closes it. The helper also hands over the text it found.
    closeNextBox(&shown);
    page().slotEntrustClicked();
    QTRY_VERIFY(!shown.isEmpty());
    QVERIFY2(shown.contains(message), qPrintable(shown));
    QVERIFY(!page().orderDialog());
    // The page's own focusWidget() is asked rather than the application's, because it remembers
    // the focused child even while the window is inactive. A null result becomes an empty name and
    // fails the comparison instead of crashing.
    if (!focus.isEmpty())
        QTRY_COMPARE(page().focusWidget() ? page().focusWidget()->objectName() : QString(), focus);
}

// The page orders only the security its code edit names: a code the look-up does not know clears the page, and
// one half typed over the chosen code keeps it; either way nothing is offered for confirmation.
void tst_MultiSingleTradeWidget::codeOtherThanTheChosenIsRefused_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("pageCleared");
    QTest::newRow("a code the look-up does not know") << "999999" << true;
    QTest::newRow("a code half typed over the chosen one") << "6000" << false;
}

void tst_MultiSingleTradeWidget::codeOtherThanTheChosenIsRefused()
{
    QFETCH(QString, typed);
    QFETCH(bool, pageCleared);
    page().activateWindow();
    QApplication::setActiveWindow(&page());
    // Puts the code into the edit, so that it and the chosen security agree before the edit is
    // typed over.
    page().paramSetting()->setSecurityCode("600000");
    choose("600000.101");
    QCOMPARE(edit("lineEdit_price")->text(), QString("10.50"));
    typeQty("100");
    QLineEdit *code = edit("lineEdit_securityId");
    code->setFocus();
    code->selectAll();
    QTest::keyClicks(code, typed);
    // Both checks flip with the row. 999999 empties the price and the last price; 6000 leaves
    // 10.50 and the quote standing, and yet the order is refused below, so a filled page is no
    // proof of a valid code.
    QCOMPARE(edit("lineEdit_price")->text().isEmpty(), pageCleared);
    QCOMPARE(page().quoteShow()->getLastPrice() > 0, !pageCleared);
    QString shown;
    closeNextBox(&shown);
    page().slotEntrustClicked();
    QTRY_VERIFY(!shown.isEmpty());
    QVERIFY2(shown.contains("请输入正确的证券代码"), qPrintable(shown));
    QVERIFY(!page().orderDialog());
    QTRY_COMPARE(page().focusWidget() ? page().focusWidget()->objectName() : QString(), QString("lineEdit_securityId"));

    // The chosen code again: the page takes the security back and the order is offered.
    code->selectAll();
    QTest::keyClicks(code, "600000");
    choose("600000.101");
    typeQty("100");
    QString again;
    // No box is expected here. The watcher is armed so that an unexpected one gets closed and its
    // text reported by the check below, instead of blocking the run.
    QPointer<QTimer> watch = closeNextBox(&again);
    page().slotEntrustClicked();
    // Stops the watcher before it could close a later box or write into the local string after the
    // test returns. The QPointer is null if the timer has already deleted itself, and deleting
    // null does nothing.
    delete watch.data();
    QVERIFY2(again.isEmpty(), qPrintable(again));
    QVERIFY(page().orderDialog());
}

void tst_MultiSingleTradeWidget::erasedCodeNamesTheMissingSecurity_data()
{
    QTest::addColumn<int>("side");
    QTest::newRow("buy page") << 1;
    QTest::newRow("sell page") << 2;
}

// The code of the loaded security erased, a price and 总量 typed and Return pressed: the page holds no security
// any more, names what is missing and offers nothing for confirmation.
void tst_MultiSingleTradeWidget::erasedCodeNamesTheMissingSecurity()
{
    QFETCH(int, side);
    makePage(side);
    page().activateWindow();
    QApplication::setActiveWindow(&page());
    page().paramSetting()->setSecurityCode("000001");
    choose("000001.102");
    QLineEdit *price = edit("lineEdit_price");
    price->setFocus();
    price->selectAll();
    // Gives the page a price of its own, so that neither price nor quantity is missing later and
    // the message can only be about the security.
    QTest::keyClicks(price, "10.50");
    QLineEdit *code = edit("lineEdit_securityId");
    code->setFocus();
    code->selectAll();
    // With the whole text selected one Backspace empties the edit. The last price falling to 0
    // shows that the quote went with the security.
    QTest::keyClick(code, Qt::Key_Backspace);
    QCOMPARE(code->text(), QString());
    QCOMPARE(page().quoteShow()->getLastPrice(), 0.0);
    typeQty("400");
    QString shown;
    closeNextBox(&shown);
    // Return in the quantity field takes the same path as the Entrust button, so the box opens
    // inside this key click and the closer has to be armed by then.
    QTest::keyClick(edit("lineEdit_orderQty"), Qt::Key_Return);
    QTRY_VERIFY(!shown.isEmpty());
    QVERIFY2(shown.contains("请输入需要交易的证券标的！"), qPrintable(shown));
    QVERIFY(!page().orderDialog());
    QTRY_COMPARE(page().focusWidget() ? page().focusWidget()->objectName() : QString(), QString("lineEdit_securityId"));
}

void tst_MultiSingleTradeWidget::splitOrderReachesTheGatewayOnce()
{
    choose("600000.101");
    typeQty("300");
    QTRY_COMPARE(page().splitOrder()->allocatedAccountCount(), 3);
    // The gateway counts over the whole run, so the test compares with this starting value and not
    // with 0.
    const int seen = m_link.gateway.receivedCount(pb::EntrustRequestMsg);
    // Return in the quantity field is the Entrust action.
    QTest::keyClick(edit("lineEdit_orderQty"), Qt::Key_Return);
    QTRY_VERIFY(page().orderDialog());
    // The QPointer turns null when the dialog is deleted, which is how the end of the confirmation
    // is noticed below.
    QPointer<OrderMessageWidget> dialog = page().orderDialog();
    // A list of its own, so the records can still be read whatever happens to the dialog's model.
    const QList<TSSingleEntrustField> orders = dialog->model()->entrustList();
    QCOMPARE(orders.size(), 3);
    QSet<QString> numbers;
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(QString::fromUtf8(orders.at(i).requestParams.fundAccount), QStringLiteral("1088000%1").arg(i + 1));
        const double qty = orders.at(i).entrustQuantity; // the records are packed: no references into them
        const double price = orders.at(i).entrustPrice;
        QCOMPARE(qty, 100.0);
        QCOMPARE(price, 10.5);
        QCOMPARE(int(orders.at(i).orderType), 2);
        QCOMPARE(QString::fromUtf8(orders.at(i).requestParams.traderName), QStringLiteral("trader1"));
        numbers << QString::fromUtf8(orders.at(i).kalOrderNo);
    }
    // A set drops duplicates, so a size of 3 proves that no two orders share a number.
    QCOMPARE(numbers.size(), 3);
    QCOMPARE(QString::fromUtf8(orders.at(0).requestParams.stockAcc), QStringLiteral("A001"));
    QCOMPARE(QString::fromUtf8(orders.at(1).requestParams.stockAcc), QString());
    // A second Entrust while it is open opens nothing more.
    page().slotEntrustClicked();
    QCOMPARE(page().findChildren<OrderMessageWidget *>().size(), 1);
    dialog->slotBtnCommitClicked();
    QVERIFY(m_link.gateway.waitForMessage(pb::EntrustRequestMsg, seen + 3));
    QTRY_VERIFY(dialog.isNull());
    QVERIFY(!page().orderDialog());
    // waitForMessage() returns once the three orders are in. Counting again after the dialog has
    // gone catches a fourth.
    QCOMPARE(m_link.gateway.receivedCount(pb::EntrustRequestMsg), seen + 3);
}

void tst_MultiSingleTradeWidget::algoResultsAndCancel()
{
    choose("600000.101");
    typeQty("300");
    // Model type 2 is the algorithm mode. The price changes from the last price 10.50 to the
    // limit-up 11.22 and its label becomes 限价.
    page().slotModelTypeChanged(2);
    QCOMPARE(page().paramSetting()->algoCode(), QStringLiteral("TWAP"));
    QCOMPARE(text("label_priceText"), QStringLiteral("限价"));
    QCOMPARE(edit("lineEdit_price")->text(), QStringLiteral("11.22"));

    // First Entrust, committed: one task per account, one batch, distinct numbers, all waiting for results.
    page().slotEntrustClicked();
    QPointer<AlgoOrderMessageWidget> first = page().algoOrderDialog();
    QVERIFY(first);
    const QList<TSAlgoTaskField> tasks = first->model()->algoTaskList();
    QCOMPARE(tasks.size(), 3);
    QStringList firstNos;
    // The batch number is copied into plain ints first, as the comparison macro takes references
    // and the records are packed.
    for (const TSAlgoTaskField &task : tasks) {
        const int batch = task.batchNo;
        const int firstBatch = tasks.at(0).batchNo;
        QCOMPARE(batch, firstBatch);
        firstNos << QString::fromUtf8(task.kalOrderNo);
    }
    QCOMPARE(QSet<QString>(firstNos.begin(), firstNos.end()).size(), 3);
    first->slotBtnCommitClicked();
    QTRY_VERIFY(first.isNull());
    // Compares order as well as content: the waiting list keeps the numbers in the sequence of the
    // tasks.
    QCOMPARE(page().pendingAlgoOrderNos(), firstNos);

    // Second Entrust, cancelled: only its own numbers go, the first batch still waits.
    page().slotEntrustClicked();
    QPointer<AlgoOrderMessageWidget> second = page().algoOrderDialog();
    QVERIFY(second);
    // Numbers are put on the waiting list when the dialog opens, not when it is committed: three
    // from the first batch and three from this one. Cancelling therefore has to take its own three
    // off again.
    QCOMPARE(page().pendingAlgoOrderNos().size(), 6);
    QTest::mouseClick(second->findChild<QPushButton *>("btnCommon"), Qt::LeftButton);
    QTRY_VERIFY(second.isNull());
    QCOMPARE(page().pendingAlgoOrderNos(), firstNos);

    // A success removes its number; a result for a number not waiting changes nothing; a failure is taken off.
    page().slotCreateAlgoInstanceResult({ { KEY_ORDER_NO, firstNos.at(0) }, { KEY_ERROR_CODE, 0 } });
    page().slotCreateAlgoInstanceResult(
        { { KEY_ORDER_NO, "elsewhere" }, { KEY_ERROR_CODE, 5 }, { KEY_FUND_ACCOUNT, "10880001" } });
    QCOMPARE(page().pendingAlgoOrderNos().size(), 2);
    page().slotCreateAlgoInstanceResult({ { KEY_ORDER_NO, firstNos.at(1) }, { KEY_ERROR_CODE, 5 },
        { KEY_FUND_ACCOUNT, "10880002" }, { KEY_ERROR_MESSAGE, "策略不可用" } });
    QCOMPARE(page().pendingAlgoOrderNos(), QStringList { firstNos.at(2) });
}

// Walks the ring of three stops: Return leads from price to quantity, Tab from quantity to the
// button and from the button back to the price, and Up from the price to the button.
void tst_MultiSingleTradeWidget::keyboardFlow()
{
    page().activateWindow();
    QApplication::setActiveWindow(&page());
    choose("600000.101");
    QLineEdit *price = edit("lineEdit_price");
    QLineEdit *qty = edit("lineEdit_orderQty");
    auto *entrust = page().findChild<QPushButton *>("pushButton_entrust");
    price->setFocus();
    QTRY_VERIFY(price->hasFocus());
    QTest::keyClick(price, Qt::Key_Return);
    QTRY_VERIFY(qty->hasFocus());
    QTest::keyClick(qty, Qt::Key_Tab);
    QTRY_VERIFY(entrust->hasFocus());
    QTest::keyClick(entrust, Qt::Key_Tab);
    QTRY_VERIFY(price->hasFocus());
    QTest::keyClick(price, Qt::Key_Up);
    QTRY_VERIFY(entrust->hasFocus());
    // The first click into the non-empty price field after tabbing keeps the whole text selected.
    QTest::keyClick(entrust, Qt::Key_Tab);
    QTRY_VERIFY(price->hasFocus());
    QVERIFY(price->hasSelectedText());
    // A click normally sets the cursor and drops the selection; here the text has to stay selected
    // so that the next key replaces the whole price.
    QTest::mouseClick(price, Qt::LeftButton);
    QCOMPARE(price->selectedText(), price->text());
}

void tst_MultiSingleTradeWidget::typedPriceAfterAlgoAndBackBeforeACode_data()
{
    // The rows come from the shared kit, which supplies the security column fetched below.
    entrytest::addMarketRows();
}

// 算法 then 普通 with no security yet, then a code: the price the trader types (and steps) is the one confirmed and
// sent, not the proposal from the quote.
void tst_MultiSingleTradeWidget::typedPriceAfterAlgoAndBackBeforeACode()
{
    QFETCH(QString, security);
    page().setAlgoModeAvailable(true);
    // left(6) cuts the market suffix, so 600000.101 would be typed as 600000. The helper enters
    // 9.9 and the step brings it to the 9.91 expected below.
    entrytest::algoThenNormalThenCodeAndPrice(&page(), page().paramSetting(), security.left(6), "9.9");
    // A failed check inside a helper returns from the helper alone, so the test has to stop itself
    // before it goes on with a half-filled page.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(page().securityId(), security);
    QCOMPARE(edit("lineEdit_price")->text(), QStringLiteral("9.91"));
    typeQty("300");
    QTRY_VERIFY(page().splitOrder()->allocatedAccountCount() > 0);
    const int seen = m_link.gateway.receivedCount(pb::EntrustRequestMsg);
    QTest::keyClick(edit("lineEdit_orderQty"), Qt::Key_Return);
    // Gets the count from before Return, so orders sent by earlier tests are not taken for this
    // one.
    entrytest::checkConfirmedAndSentAt(page().orderDialog(), m_link.gateway, pb::EntrustRequestMsg, seen, 9.91);
}

// Supplies main() with an application object. The moc file is included after it because a Q_OBJECT
// class defined in a .cpp has no header for moc to be built from.
QTEST_MAIN(tst_MultiSingleTradeWidget)
#include "tst_multisingletradewidget.moc"
