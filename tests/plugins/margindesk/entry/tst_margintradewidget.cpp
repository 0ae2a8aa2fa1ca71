// The margin order page: what each side shows, units and steps per security, prices following quotes, market
// offers, the check table with its messages and focus, the split margin buy reaching the loopback gateway as
// confirmed, algo replies matched to the page's own numbers, single-account mode, direct cash repay and the
// keyboard flows.

#include "EntryFormTestKit.h"
#include "MargindeskFixture.h"

#include <CQuotelinkImp.h>
#include <HVMessageBox.h>
#include <HVToolTips.h>
#include <MargindeskBackstage.h>
#include <MessageIdentifiers.h>
#include <MsgCenter.h>
#include <QuoteGateway.h>
#include <RecordTextQt.h>
#include <SingleQuoteShow.h>
#include <VexBusinessRecords.h>
#include <VexComUtils.h>
#include <VexQuoteLogic.h>
#include <confirm/AlgoOrderMessageWidget.h>
#include <confirm/OrderMessageWidget.h>
#include <credit/CreditContractWidget.h>
#include <entry/MarginTradeWidget.h>
#include <entry/ParamSettingWidget1.h>
#include <split/SplitOrderWidget.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <cstring>
#include <memory>

using namespace margindesk;
namespace pb = com::halvanesec::trellon::plenwise::model;

namespace {

using entrytest::closeNextBox;
using entrytest::twap;

// Puts a quote into the store; the tests then call slotQuoteUpdate with the key to hand it to the
// page. Last and previous close get the same value. A last price of 0 stands for a security
// without a usable price, and limits left out are 0.
void putQuote(const QString &key, double last, double upper = 0, double lower = 0)
{
    VexStockQuote quote;
    quote.DataLevel = 2;
    quote.StockRecord.LastPx = last;
    quote.StockRecord.PreClosePx = last;
    quote.StockRecord.UpperLimit = upper;
    quote.StockRecord.LowerLimit = lower;
    VexBusinessData::GetInstance()->UpdateStockQuote(key, quote);
}

// Looks through every widget of the application instead of the page's children, so a toast counts
// whatever its parent. Callers compare with a count taken before, which keeps toasts still showing
// from earlier out of the result.
int toastCount()
{
    int count = 0;
    for (QWidget *w : QApplication::allWidgets()) {
        if (qobject_cast<HVToolTips *>(w) && w->isVisible())
            ++count;
    }
    return count;
}

} // namespace

// Each test runs on a new page over a newly filled store, while the trade link and the quote
// gateway live for the whole run. Message counts at the gateway therefore carry over, and tests
// take a count before they send. Most steps call the page's slots directly; the keyboard tests go
// through real key events.
class tst_MarginTradeWidget : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    mdtest::TradeLink m_link;
    vextest::QuoteGateway m_quotes; // the quote panel subscribes the chosen security
    // Held by pointer because init() builds it anew for each test and checkTable() once more over
    // an empty store. Declared last, it would also be destroyed before the gateways.
    std::unique_ptr<MarginTradeWidget> m_page;

    // Valid between init() and cleanup(); outside that span there is no page to refer to.
    MarginTradeWidget &page() { return *m_page; }
    // Finds a child by object name and type and gives null if either differs, so renaming a widget
    // of the page means changing the names used here.
    template <class T = QLineEdit> T *child(const char *name) { return page().findChild<T *>(name); }
    // Answers every pending maximum-quantity query of the split table (asked in account order, C701 first).
    void answerSplitMaxima(double max, double secondMax = -1)
    {
        // A copy, so the loop stays valid whatever a reply does to the table's own pending list.
        const auto pending = page().splitTable()->pendingQueries();
        const QStringList accounts { "C701", "C702" };
        int i = 0;
        for (const auto &entry : pending) {
            // Even entries are taken as C701 and odd ones as C702, which holds as long as every
            // round of queries asks both accounts in that order. With (1000, 3000), C701 is told
            // 1000 and C702 3000; a negative secondMax gives both the first value.
            const int at = i++ % 2;
            // The reply enters through the backstage signal, so the test sets the maximum itself
            // and needs no answer from the gateway.
            emit MargindeskBackstage::GetInstance()->sigMaxOrderUpdate(QVariantMap {
                { KEY_CLIENT_SEQ_ID, QString::number(entry.first) }, { KEY_FUND_ACCOUNT, accounts.at(at) },
                { KEY_MAX_ORDER_QTY, at == 1 && secondMax >= 0 ? secondMax : max } });
        }
    }
    void choose(const QString &security)
    {
        // The panel moves first, so that the page, when it takes up the security, does not meet
        // the panel still on the former one. A code typed by the trader comes through the header's
        // signal instead; typedSecurityTakesItsOwnPrice covers that way.
        page().quotePanel()->securityCodeChanged(security);
        page().slotSecurityIdChanged(security);
    }
    // A split margin buy: security, price and quantity, with every maximum answered.
    void prepare(const QString &security, const QString &price, qint64 qty)
    {
        choose(security);
        // setText does not emit editingFinished, so the slot is called by hand. The quantity comes
        // last, when the accounts have maxima to be split against.
        child("lineEdit_price")->setText(price);
        page().slotPriceLineEditFinished();
        answerSplitMaxima(1000000);
        page().slotQtyLineEditTextChanged(QString::number(qty));
    }

private slots:
    // Sets up what lasts for the run. The configuration path comes first, so that settings land in
    // the temporary directory, and both links are up before the first page is built.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        ClientConfig::setFilePath(m_dir.filePath("config.ini"));
        QVERIFY(m_link.start());
        // The TLS switch is reached through the concrete class, hence the cast. It has to be off
        // before connect(), because the loopback quote gateway is spoken to in plain form.
        auto *quoteLink = dynamic_cast<CQuotelinkImp *>(VexQuoteLogic::GetInstance()->quoteApi());
        QVERIFY(quoteLink);
        quoteLink->setUseTls(false);
        VexQuoteLogic::GetInstance()->init(QStringLiteral("127.0.0.1"), QString::number(m_quotes.port()), QString());
        VexQuoteLogic::GetInstance()->connect();
        // Without this wait the first tests could start before the quote connection stands.
        QVERIFY(m_quotes.waitForConnections(1));
        MsgCenter::GetInstance()->Start();
    }
    // Rebuilds store, settings and page for every test. The page is created last, over accounts,
    // securities and algos that are already there.
    void init()
    {
        VexBusinessData *store = VexBusinessData::GetInstance();
        store->ClearAll();
        mdtest::setUser("trader1");
        mdtest::addCreditAccount("C701", "产品一", 100000);
        mdtest::addCreditAccount("C702", "产品二", 200000);
        // Both accounts have a stock account in market 101 and none in 102.
        mdtest::addStockAccount("C701", "E701", 101);
        mdtest::addStockAccount("C702", "E702", 101);
        mdtest::addSecurities();
        // Each account gets the TWAP algo, which algoRepliesAndCancel expects to find chosen after
        // switching to algo mode.
        store->AddAlgoInfo({ twap("C701"), twap("C702") });
        // Written before the page is built, so that each test starts with the split table whatever
        // the settings file held.
        mdtest::writeSettings({ { "Margindesk/singleMode", 0 } });
        m_page = std::make_unique<MarginTradeWidget>();
        // isVisible() is true only while the ancestors are shown too, so the visibility checks
        // need a page that is really on screen.
        m_page->show();
        m_page->setSide(14);
    }
    // The page goes first, then pool work is waited for, so that none of it runs into the store
    // being cleared for the next test.
    void cleanup()
    {
        m_page.reset();
        mdtest::waitForPoolWork();
    }

    void sides_data();
    void sides();
    void unitsAndEstimate_data();
    void unitsAndEstimate();
    void quantityAndPriceSteps();
    void priceFollowsQuotes();
    void typedSecurityTakesItsOwnPrice_data();
    void typedSecurityTakesItsOwnPrice();
    void marketOffers();
    void checkTable_data();
    void checkTable();
    void codeOtherThanTheChosenIsRefused_data();
    void codeOtherThanTheChosenIsRefused();
    void splitMarginBuyReachesTheGatewayAsConfirmed();
    void typedPriceAfterAlgoAndBackBeforeACode_data();
    void typedPriceAfterAlgoAndBackBeforeACode();
    void algoRepliesAndCancel();
    void singleAccountAndRepaySides();
    void directCashRepay();
    void keyboardFlow_data();
    void keyboardFlow();
};

// The last two columns are the current pages of stackedWidget_param and stackedWidget. The lower
// page is 0 for the opening sides 13 and 14, 1 for repaying cash with 15 or 21, and 2 for
// returning securities with 16 or 20. The widget lists name those that tell the sides apart, not
// every widget of the page.
void tst_MarginTradeWidget::sides_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("maxLabel");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("hidden");
    QTest::addColumn<int>("upperPage");
    QTest::addColumn<int>("lowerPage");
    // In split mode the accounts come from the table, so the single account row is hidden on the
    // opening sides, while the repay sides below show it.
    QTest::newRow("14 margin buy") << 14 << "买入"
                                   << "最大可融" << QStringList { "widget_price", "widget_available" }
                                   << QStringList { "widget_creditFundAccount", "widget_stockCreditType",
                                          "widget_needReturn", "widget_securityCode" }
                                   << 0 << 0;
    QTest::newRow("13 short sell") << 13 << "卖出"
                                   << "最大可卖"
                                   << QStringList { "widget_price", "widget_available", "widget_stockCreditType" }
                                   << QStringList { "widget_creditFundAccount", "widget_needReturn" } << 0 << 0;
    QTest::newRow("16 buy to repay") << 16 << "还券"
                                     << "最大可买" << QStringList { "widget_price", "widget_creditFundAccount" }
                                     << QStringList { "widget_available", "widget_needReturn", "widget_securityCode" }
                                     << 0 << 2;
    QTest::newRow("15 sell to repay") << 15 << "还款"
                                      << "最大可卖"
                                      << QStringList { "widget_price", "widget_creditFundAccount", "widget_needReturn" }
                                      << QStringList { "widget_available", "widget_stockCreditType" } << 0 << 1;
    // This side has a code edit of its own, widget_securityCode, and neither price nor price
    // settings.
    QTest::newRow("20 direct securities repay")
        << 20 << "还券"
        << "最大可还" << QStringList { "widget_securityCode", "widget_creditFundAccount" }
        << QStringList { "widget_price", "widget_setting", "widget_available" } << 0 << 2;
    // The empty button text tells the test to skip the two captions, because this side shows the
    // other upper page with its own amount and button.
    QTest::newRow("21 direct cash repay") << 21 << ""
                                          << "" << QStringList { "widget_repayMoney" } << QStringList {} << 1 << 1;
}

void tst_MarginTradeWidget::sides()
{
    QFETCH(int, side);
    QFETCH(QString, button);
    QFETCH(QString, maxLabel);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, hidden);
    QFETCH(int, upperPage);
    QFETCH(int, lowerPage);
    page().setSide(side);
    QCOMPARE(child<QStackedWidget>("stackedWidget_param")->currentIndex(), upperPage);
    QCOMPARE(child<QStackedWidget>("stackedWidget")->currentIndex(), lowerPage);
    if (!button.isEmpty()) {
        QCOMPARE(child<QPushButton>("pushButton_entrust")->text(), button);
        QCOMPARE(child<QLabel>("label_maxOrderQty")->text(), maxLabel);
    }
    // The widget's name is passed as the failure message, since the row name alone would not tell
    // which one of the list was wrong.
    for (const QString &name : shown)
        QVERIFY2(page().findChild<QWidget *>(name)->isVisible(), qPrintable(name));
    for (const QString &name : hidden)
        QVERIFY2(!page().findChild<QWidget *>(name)->isVisible(), qPrintable(name));
    // The contract tables below the order form run in their simple mode.
    QVERIFY(page().financingTable()->simpleMode());
    QVERIFY(page().marginDebtTable()->simpleMode());
}

// The step is the smallest change of quantity in the security's own unit, and the decimals fix
// both the price display and the price step.
void tst_MarginTradeWidget::unitsAndEstimate_data()
{
    QTest::addColumn<QString>("security");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<int>("step");
    QTest::addColumn<double>("perUnit"); // the estimate per allocated unit at the price 10.5
    QTest::newRow("stock") << "600000.101" << 2 << "股" << 100 << 10.5;
    // One 手 counts as ten units of the quoted price, so at 10.5 each allocated 手 adds 105 to the
    // estimate.
    QTest::newRow("Shanghai bond, ten times") << "019666.101" << 3 << "手" << 1 << 105.0;
    QTest::newRow("Shenzhen bond") << "112233.102" << 3 << "张" << 10 << 10.5;
}

// Starts from 200 in each row, with maxima far above it. One step up gives 300 shares, 201 手 or
// 210 张, and with all of it allocated the estimates are 3150.00, 21105.00 and 2205.00.
void tst_MarginTradeWidget::unitsAndEstimate()
{
    QFETCH(QString, security);
    QFETCH(int, decimals);
    QFETCH(QString, unit);
    QFETCH(int, step);
    QFETCH(double, perUnit);
    prepare(security, "10.5", 200);
    QCOMPARE(page().priceDecimals(), decimals);
    QCOMPARE(page().tradeUnit(), step);
    QCOMPARE(child("lineEdit_orderQty")->findChild<QLabel *>()->text(), unit);
    QCOMPARE(child("lineEdit_maxOrderQty")->findChild<QLabel *>()->text(), unit);
    QCOMPARE(page().splitTable()->getAllocatedQty(), 200);
    page().slotQtyUpClicked();
    QCOMPARE(page().orderQty(), 200 + step);
    // Based on what the split table allocated and not on the typed quantity, because the estimate
    // covers what would really be ordered.
    const double amount = double(page().splitTable()->getAllocatedQty()) * perUnit;
    // The amount is fixed to two decimals before grouping, so 21105 is shown as "2 1105.00"
    // followed by the currency.
    QCOMPARE(child<QLabel>("label_estimateValue")->text(),
        VexComUtils::addSpaceToDoubleStr(QString::number(amount, 'f', 2), 4) + "元");
    // A price step moves the last decimal of the security.
    page().slotPriceUpClicked();
    // With two decimals the step is 0.01 and 10.5 becomes 10.51; with three it is 0.001 and gives
    // 10.501.
    QCOMPARE(child("lineEdit_price")->text(), decimals == 2 ? QStringLiteral("10.51") : QStringLiteral("10.501"));
}

// Walks quantity and price to their lower bound and the quantity to its upper one. Both kinds of
// step stop at zero and never go negative.
void tst_MarginTradeWidget::quantityAndPriceSteps()
{
    // 50 is less than one step of 100 shares, so the step down must end at 0 and not at -50. The
    // price 0.01 is likewise exactly one step above zero.
    prepare("600000.101", "0.01", 50);
    page().slotQtyDownClicked();
    QCOMPARE(page().orderQty(), 0);
    QCOMPARE(child("lineEdit_orderQty")->text(), QStringLiteral("0"));
    page().slotPriceDownClicked();
    QCOMPARE(page().basePrice(), 0.0);
    // A second step down from zero leaves "0.00", and the step up that follows gives 0.01; no
    // hidden negative value has built up.
    page().slotPriceDownClicked();
    QCOMPARE(child("lineEdit_price")->text(), QStringLiteral("0.00"));
    page().slotPriceUpClicked();
    QCOMPARE(child("lineEdit_price")->text(), QStringLiteral("0.01"));

    // Digits are grouped and parse back; the cap holds and reaches the split table.
    page().slotQtyLineEditTextChanged("123456");
    QCOMPARE(child("lineEdit_orderQty")->text(), QStringLiteral("12 3456"));
    // The displayed text with its space goes back in, as happens when the trader edits a grouped
    // number; it must give 123456 again.
    page().slotQtyLineEditTextChanged(child("lineEdit_orderQty")->text());
    QCOMPARE(page().orderQty(), 123456);
    // Twice the cap of 100000000000: the quantity, the grouped text and the reading in Chinese
    // must all show the capped value.
    page().slotQtyLineEditTextChanged("200000000000");
    QCOMPARE(page().orderQty(), 100000000000LL);
    QCOMPARE(child("lineEdit_orderQty")->text(), QStringLiteral("1000 0000 0000"));
    QCOMPARE(child<QLabel>("label_chineseQty")->text(), VexComUtils::convertQtyToChinese(100000000000LL));
}

void tst_MarginTradeWidget::priceFollowsQuotes()
{
    // The quote is in the store before the security is chosen, so the price is there at once and
    // no first quote has to be awaited.
    putQuote("600000.101", 10.00, 11.00, 9.00);
    choose("600000.101");
    QCOMPARE(child("lineEdit_price")->text(), QStringLiteral("10.00"));
    QVERIFY(!page().awaitingFirstPrice());
    // Offer type 2: a later quote leaves the price alone.
    putQuote("600000.101", 10.20, 11.00, 9.00);
    page().slotQuoteUpdate({ { KEY_SECURITY, "600000.101" } });
    QCOMPARE(child("lineEdit_price")->text(), QStringLiteral("10.00"));

    // Offer type 12 follows every quote, buy side above the last price.
    page().slotOrderTypeChanged(12);
    // Switching to type 12 picks up the 10.20 that type 2 had left aside, and the extra 0.05 makes
    // it 10.25. The next quote of 10.40 gives 10.45.
    page().slotOverPriceChanged(0.05);
    QCOMPARE(child("lineEdit_price")->text(), QStringLiteral("10.25"));
    putQuote("600000.101", 10.40, 11.00, 9.00);
    page().slotQuoteUpdate({ { KEY_SECURITY, "600000.101" } });
    QCOMPARE(child("lineEdit_price")->text(), QStringLiteral("10.45"));
    // A quote of another security changes nothing.
    page().slotQuoteUpdate({ { KEY_SECURITY, "000001.102" } });
    QCOMPARE(child("lineEdit_price")->text(), QStringLiteral("10.45"));

    // Without a usable price first, type 2 takes only the first usable quote.
    page().slotOrderTypeChanged(2);
    // A last price of 0 is not usable, so the page remembers that it still waits for a price.
    putQuote("688981.101", 0);
    choose("688981.101");
    QVERIFY(page().awaitingFirstPrice());
    // 50.5 is the first usable quote and ends the waiting; the 51.5 after it must leave the price
    // at 50.50.
    putQuote("688981.101", 50.5);
    page().slotQuoteUpdate({ { KEY_SECURITY, "688981.101" } });
    QCOMPARE(child("lineEdit_price")->text(), QStringLiteral("50.50"));
    putQuote("688981.101", 51.5);
    page().slotQuoteUpdate({ { KEY_SECURITY, "688981.101" } });
    QCOMPARE(child("lineEdit_price")->text(), QStringLiteral("50.50"));
}

// The sides with a price edit and the header's code edit. Side 20 hides the price and side 21
// shows another upper page.
void tst_MarginTradeWidget::typedSecurityTakesItsOwnPrice_data()
{
    QTest::addColumn<int>("side");
    QTest::newRow("margin buy") << 14;
    QTest::newRow("short sell") << 13;
    QTest::newRow("sell to repay") << 15;
    QTest::newRow("buy to repay") << 16;
}

// A code typed in the header reaches the page and the quote panel through one signal: the price must be the new
// security's, never the last price of the one before.
void tst_MarginTradeWidget::typedSecurityTakesItsOwnPrice()
{
    // The two quotes lie far apart, so a price left over from the former security cannot pass for
    // the new one.
    QFETCH(int, side);
    page().setSide(side);
    putQuote("600000.101", 34.92, 38.41, 31.43);
    putQuote("000001.102", 12.34, 13.57, 11.11);
    // A single signal serves both receivers, and Qt calls them in the order they were connected.
    // choose() would hide a wrong order, because it moves the panel first by hand.
    emit page().header()->securityCodeChanged(QStringLiteral("600000.101"));
    page().slotQuoteUpdate({ { KEY_SECURITY, "600000.101" } });
    QCOMPARE(child("lineEdit_price")->text(), QStringLiteral("34.92"));
    emit page().header()->securityCodeChanged(QStringLiteral("000001.102"));
    // The panel is checked before the edit: if the panel already has 12.34 and the edit has not,
    // the page took its price too early.
    QCOMPARE(page().quotePanel()->getLastPrice(), 12.34);
    QCOMPARE(child("lineEdit_price")->text(), QStringLiteral("12.34"));

    // No quote yet for the new security: the price is cleared and waits for its first quote.
    putQuote("688981.101", 0);
    emit page().header()->securityCodeChanged(QStringLiteral("688981.101"));
    // The edit falls back to "0.00" and must not keep the 12.34 of the security before.
    QCOMPARE(child("lineEdit_price")->text(), QStringLiteral("0.00"));
    QVERIFY(page().awaitingFirstPrice());
}

void tst_MarginTradeWidget::marketOffers()
{
    // Upper and lower limits differ for each security, so the price shown tells which limit of
    // which security was taken.
    putQuote("600000.101", 10.00, 11.00, 9.00);
    putQuote("000001.102", 12.00, 13.20, 10.80);
    QLineEdit *price = child("lineEdit_price");
    QLabel *caption = child<QLabel>("label_priceText");

    // Shanghai: the protection price, the limit price of the side, still editable.
    prepare("600000.101", "10", 100);
    page().slotOrderTypeChanged(5);
    QCOMPARE(caption->text(), QStringLiteral("保护限价"));
    QVERIFY(price->isEnabled());
    // The buying side takes the upper limit, 11.00, as the highest price it may pay.
    QCOMPARE(price->text(), QStringLiteral("11.00"));
    page().setSide(13);
    // The offer type is set again after the change of side, so the check does not rest on whether
    // setSide keeps it. Selling then takes the lower limit, 9.00.
    page().slotOrderTypeChanged(5);
    QCOMPARE(price->text(), QStringLiteral("9.00"));
    page().setSide(14);
    page().slotQtyLineEditTextChanged("100");
    // An emptied protection price must be refused with a message of its own wording, different
    // from the one for an ordinary price.
    price->clear();
    QString shown;
    // Armed before the click, because a modal box can hold up the call that opens it; the box's
    // text ends up in shown.
    closeNextBox(&shown);
    page().slotEntrustClicked();
    QTRY_VERIFY(shown.contains("保护限价应大于0，请确认并重新输入！"));
    QVERIFY(!page().orderDialog());

    // Shenzhen: no price at all.
    page().slotOrderTypeChanged(2);
    choose("000001.102");
    page().slotOrderTypeChanged(5);
    // The caption has to return to the ordinary wording, since the Shanghai security had changed
    // it just before.
    QCOMPARE(caption->text(), QStringLiteral("委托价格"));
    // The step button is locked together with the edit; otherwise a click could still put in a
    // price.
    QVERIFY(!price->isEnabled());
    QVERIFY(!child<QToolButton>("toolButton_priceUp")->isEnabled());
}

// The number opening most row names is the code expected from entrustInputCode(), and 0 means the
// input may be placed. message is looked for inside the box's text. An empty focus column means
// the focus is not checked.
void tst_MarginTradeWidget::checkTable_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<QString>("security");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("qty");
    QTest::addColumn<bool>("accounts");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    // The code has the form of a real one but is not among the securities added to the store, so
    // the look-up fails.
    QTest::newRow("7 unknown security") << 14 << "999999.101"
                                        << "10"
                                        << "100" << true << 7 << "请输入需要交易的证券标的！"
                                        << "lineEdit_securityId";
    QTest::newRow("8 no account allocated") << 14 << "600000.101"
                                            << "10"
                                            << "100" << false << 8 << "请选择分配量大于0的资金账户！"
                                            << "";
    // Quantity errors share the code -1, whether the edit is empty or holds a plain 0.
    QTest::newRow("-1 empty quantity") << 14 << "600000.101"
                                       << "10"
                                       << "" << true << -1 << "委托总金额或委托总数量应大于0，请确认并重新输入！"
                                       << "lineEdit_orderQty";
    QTest::newRow("-1 zero quantity on a repay side")
        << 15 << "600000.101"
        << "10"
        << "0" << true << -1 << "委托总金额或委托总数量应大于0，请确认并重新输入！"
        << "lineEdit_orderQty";
    QTest::newRow("3 empty price") << 14 << "600000.101"
                                   << ""
                                   << "100" << true << 3 << "委托价格应大于0，请确认并重新输入！"
                                   << "lineEdit_price";
    // The text is not empty but its value, 0, lies below the smallest accepted price of 0.0001.
    QTest::newRow("3 price below 0.0001") << 16 << "600000.101"
                                          << "0.00"
                                          << "100" << true << 3 << "委托价格应大于0，请确认并重新输入！"
                                          << "lineEdit_price";
    // The empty price is accepted because this side sends none; the same input on side 14 gives
    // code 3 above.
    QTest::newRow("direct securities repay needs no price") << 20 << "600000.101"
                                                            << ""
                                                            << "100" << true << 0 << ""
                                                            << "";
    QTest::newRow("8 direct cash repay without account") << 21 << ""
                                                         << ""
                                                         << "" << false << 8 << "请选择分配量大于0的资金账户！"
                                                         << "";
    // Here the accounts exist, so the check gets past code 8 and reaches the amount, which is
    // still zero.
    QTest::newRow("10 direct cash repay of 0.00") << 21 << ""
                                                  << ""
                                                  << "" << true << 10 << "还款金额应大于0！"
                                                  << "";
}

// Brings the page into the state of the row, asks for the code, then places the order and checks
// that the trader sees the matching message and no confirmation.
void tst_MarginTradeWidget::checkTable()
{
    QFETCH(int, side);
    QFETCH(QString, security);
    QFETCH(QString, price);
    QFETCH(QString, qty);
    QFETCH(bool, accounts);
    QFETCH(int, code);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    // Taken by the side 21 row alone. Side 14 has the split table, whose accounts can simply be
    // unselected further down.
    if (!accounts && side != 14) {
        // No credit accounts at all: rebuild the page over an empty store of accounts.
        m_page.reset();
        VexBusinessData::GetInstance()->ClearAll();
        mdtest::addSecurities();
        m_page = std::make_unique<MarginTradeWidget>();
        m_page->show();
    }
    page().setSide(side);
    // Side 21 has neither security, price nor quantity, so these columns stay empty and unused for
    // it.
    if (side != 21) {
        choose(security);
        // The table gets a price of its own, apart from the row's, so an empty price in the row
        // matters for the input check and not for the split.
        page().splitTable()->setPrice(10);
        if (accounts)
            answerSplitMaxima(1000000);
        else
            page().splitTable()->slotUnselectAllBtnClicked();
        // A valid 100 goes through the slot first, so the accounts have something allocated. The
        // row's own texts are put into the edits afterwards, to be what the check meets.
        page().slotQtyLineEditTextChanged("100");
        child("lineEdit_orderQty")->setText(qty);
        child("lineEdit_price")->setText(price);
    }
    QCOMPARE(page().entrustInputCode(), code);
    // Valid input would open a confirmation and no message box, so the rest does not apply.
    if (code == 0)
        return;
    QString shown;
    closeNextBox(&shown);
    // Cash repayment has its own button; its messages are checked through that one.
    if (side == 21)
        page().slotDirectRepayBtnClicked();
    else
        page().slotEntrustClicked();
    QTRY_VERIFY2(shown.contains(message), qPrintable(shown));
    QVERIFY(!page().orderDialog());
    // Polled, because the focus moves some time after the box has closed.
    if (!focus.isEmpty())
        QTRY_COMPARE(page().focusWidget() ? page().focusWidget()->objectName() : QString(), focus);
}

// Each side orders only the security its code edit names: a code the look-up does not know, or an erased one,
// clears the page's book and price; the check names what is wrong and nothing is offered for confirmation.
void tst_MarginTradeWidget::codeOtherThanTheChosenIsRefused_data()
{
    // Sides 13 to 16 take the code from the header's lineEdit_securityId, side 20 from
    // lineEdit_securityCode, so editName says where to type.
    QTest::addColumn<int>("side");
    QTest::addColumn<QString>("security");
    QTest::addColumn<QString>("editName");
    QTest::addColumn<QString>("typed"); // over the chosen code; empty: the code erased
    QTest::addColumn<QString>("message");
    // Two wordings: an unknown code is called incorrect, while an erased one is asked for as
    // missing.
    const QString unknown = QStringLiteral("请输入正确的证券代码");
    const QString missing = QStringLiteral("请输入需要交易的证券标的！");
    QTest::newRow("margin buy, unknown code") << 14 << "600000.101"
                                              << "lineEdit_securityId"
                                              << "999999" << unknown;
    QTest::newRow("sell to repay, unknown code") << 15 << "000001.102"
                                                 << "lineEdit_securityId"
                                                 << "999999" << unknown;
    QTest::newRow("repayment by shares, unknown code") << 20 << "600000.101"
                                                       << "lineEdit_securityCode"
                                                       << "999999" << unknown;
    QTest::newRow("margin buy, code erased") << 14 << "600000.101"
                                             << "lineEdit_securityId"
                                             << "" << missing;
    QTest::newRow("short sale, code erased") << 13 << "000001.102"
                                             << "lineEdit_securityId"
                                             << "" << missing;
    QTest::newRow("buy to repay, code erased") << 16 << "600000.101"
                                               << "lineEdit_securityId"
                                               << "" << missing;
    QTest::newRow("sell to repay, code erased") << 15 << "000001.102"
                                                << "lineEdit_securityId"
                                                << "" << missing;
    QTest::newRow("repayment by shares, code erased") << 20 << "600000.101"
                                                      << "lineEdit_securityCode"
                                                      << "" << missing;
}

// Prepares an order that would be accepted, changes nothing but the code edit by real key strokes,
// and checks that the order is then refused.
void tst_MarginTradeWidget::codeOtherThanTheChosenIsRefused()
{
    QFETCH(int, side);
    QFETCH(QString, security);
    QFETCH(QString, editName);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    putQuote(security, 10.5, 11.55, 9.45);
    page().setSide(side);
    // The temporary byte array lives until the end of the full expression, so the pointer stays
    // valid for the look-up.
    QLineEdit *code = child(editName.toLatin1().constData());
    QVERIFY(code && code->isVisibleTo(&page()));
    // setText does not emit textEdited, so it only fills in what the trader would see; choose()
    // makes the security current.
    code->setText(security.section('.', 0, 0));
    choose(security);
    page().splitTable()->setPrice(10);
    answerSplitMaxima(1000000);
    page().slotQtyLineEditTextChanged("100");
    child("lineEdit_orderQty")->setText("100");
    child("lineEdit_price")->setText("10.50");
    // Proof that the input was complete beforehand; without it the refusal below could come from
    // something other than the code.
    QCOMPARE(page().entrustInputCode(), 0);

    // Key events emit textEdited, which setText does not. With everything selected, the first
    // digit replaces the old code and a single Backspace erases it.
    code->setFocus();
    code->selectAll();
    if (typed.isEmpty())
        QTest::keyClick(code, Qt::Key_Backspace);
    else
        QTest::keyClicks(code, typed);
    // Page and panel must both let go of the old security, or its price would stand beside a code
    // it does not belong to.
    QVERIFY(child("lineEdit_price")->text().isEmpty());
    QCOMPARE(page().quotePanel()->getLastPrice(), 0.0);
    // The trader types the price again and orders.
    child("lineEdit_price")->setText("10.50");
    QString shown;
    closeNextBox(&shown);
    page().slotEntrustClicked();
    QTRY_VERIFY2(shown.contains(message), qPrintable(shown));
    // Even with a price typed again, the message must be the end of it and no confirmation may
    // follow.
    QVERIFY(!page().orderDialog());
}

// Follows one split order from the table through the confirmation to the gateway. The rule checked
// is that what the trader confirmed is what gets sent, whatever changes on the page while the
// dialog is open.
void tst_MarginTradeWidget::splitMarginBuyReachesTheGatewayAsConfirmed()
{
    const int seen = m_link.gateway.receivedCount(pb::EntrustRequestMsg);
    // The price is never typed here: 10.5 comes from this quote, and it is the price expected in
    // the dialog and at the gateway.
    putQuote("600000.101", 10.5, 11.55, 9.45);
    choose("600000.101");
    // Unequal maxima: the split follows them.
    answerSplitMaxima(1000, 3000);
    page().slotQtyLineEditTextChanged("400");
    // The shares are read from the table instead of being written into the test, and kept for
    // comparison after later replies have changed the table.
    std::vector<SplitAccountInfo> allocated;
    page().splitTable()->getAllocatedAccounts(allocated);
    QCOMPARE(int(allocated.size()), 2);

    page().slotEntrustClicked();
    // QPointer turns null when the dialog is deleted, which is how the end of the dialog is
    // noticed below.
    QPointer<OrderMessageWidget> dialog = page().orderDialog();
    QVERIFY(dialog);
    // A copy taken at opening, the measure for everything compared afterwards.
    const QList<TSSingleEntrustField> confirmed = dialog->model()->entrustList();
    QCOMPARE(confirmed.size(), 2);
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(double(confirmed.at(i).entrustQuantity), double(allocated.at(i).allocatedQty));
        QCOMPARE(int(confirmed.at(i).side), 14);
        QCOMPARE(int(confirmed.at(i).businessType), 99);
    }
    // Each account's order needs its own number, or replies could not be told apart.
    QVERIFY(qstrcmp(confirmed.at(0).kalOrderNo, confirmed.at(1).kalOrderNo) != 0);

    // While it is open: a second placing, a new maximum and a new quote change neither the dialog nor its rows.
    page().slotEntrustClicked();
    QCOMPARE(page().orderDialog(), dialog.data());
    page().slotRefreshOrderQtyBtnClicked();
    // 50 per account allows 100 in total, less than the 400 placed, so a dialog still tied to the
    // table would change its quantities.
    answerSplitMaxima(50);
    putQuote("600000.101", 10.9, 11.55, 9.45);
    page().slotQuoteUpdate({ { KEY_SECURITY, "600000.101" } });
    page().slotOrderTypeChanged(12);
    QCOMPARE(dialog->model()->rowCount(), 2);
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(double(dialog->model()->entrustList().at(i).entrustQuantity), double(confirmed.at(i).entrustQuantity));
        // Type 12 follows quotes and the last one was 10.9, yet the confirmed rows keep 10.5.
        QCOMPARE(double(dialog->model()->entrustList().at(i).entrustPrice), 10.5);
    }

    dialog->slotBtnCommitClicked();
    // The dialog disappears through the event loop, so this polls instead of checking once.
    QTRY_VERIFY(dialog.isNull());
    QVERIFY(!page().orderDialog());
    // The requests are expected in the order of the split rows, so message seen + 1 + i belongs to
    // account i.
    for (int i = 0; i < 2; ++i) {
        const auto sent = m_link.gateway.waitForMessage(pb::EntrustRequestMsg, seen + 1 + i);
        QVERIFY(sent);
        const auto &request = sent->envelope.entrustrequest();
        QCOMPARE(QString::fromStdString(request.requestparams().fundaccount()),
            RecordText::toQString(allocated.at(i).fundAccount.FundAccount));
        QCOMPARE(request.entrustquantity(), double(allocated.at(i).allocatedQty));
        QCOMPARE(request.entrustprice(), 10.5);
        // The number shown at confirmation must be the one sent, so that a reply finds its order.
        QCOMPARE(QString::fromStdString(request.kalorderno()), QString::fromUtf8(confirmed.at(i).kalOrderNo));
    }
    // Exactly two in all: the second click on the order button must not have led to more requests.
    QCOMPARE(m_link.gateway.receivedCount(pb::EntrustRequestMsg), seen + 2);
}

void tst_MarginTradeWidget::typedPriceAfterAlgoAndBackBeforeACode_data()
{
    // The rows come from the shared test kit and have to supply the "security" column fetched by
    // the test.
    entrytest::addMarketRows();
}

// 算法 then 普通 with no security yet, then a code: the price the trader types (and steps) is the one confirmed and
// sent, not the proposal from the quote.
void tst_MarginTradeWidget::typedPriceAfterAlgoAndBackBeforeACode()
{
    // The quote proposes 35.11 and the trader types 31.9, far enough apart to show which of them
    // ends up in the order.
    QFETCH(QString, security);
    putQuote(security, 35.11, 38.62, 31.60);
    page().setAlgoEnabled(true);
    entrytest::algoThenNormalThenCodeAndPrice(&page(), page().header(), security.left(6), "31.9");
    // A failed check inside the helper returns from the helper only, so the test has to ask and
    // stop by itself.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(page().securityId(), security);
    // The typed 31.9 plus one step of 0.01.
    QCOMPARE(child("lineEdit_price")->text(), QStringLiteral("31.91"));
    answerSplitMaxima(1000000);
    QLineEdit *qty = child("lineEdit_orderQty");
    // The quantity is typed by key events too, so this flow runs through the edit's own signals
    // and not through a direct slot call.
    qty->setFocus();
    QTest::keyClicks(qty, "200");

    // Counted right before the Return that opens the confirmation, so the helper can tell this
    // order's requests from earlier ones.
    const int seen = m_link.gateway.receivedCount(pb::EntrustRequestMsg);
    QTest::keyClick(qty, Qt::Key_Return);
    entrytest::checkConfirmedAndSentAt(page().orderDialog(), m_link.gateway, pb::EntrustRequestMsg, seen, 31.91);
}

// Follows the page's list of pending algo numbers: built tasks enter it, cancelling takes out its
// own, and a reply takes out the one it names.
void tst_MarginTradeWidget::algoRepliesAndCancel()
{
    prepare("600000.101", "10.5", 300);
    page().slotModelTypeChanged(2);
    QCOMPARE(page().header()->getAlgoCode(), QStringLiteral("TWAP"));
    // An algo task is sent without a price, so the edit is locked although 10.5 was entered
    // before.
    QVERIFY(!child("lineEdit_price")->isEnabled());

    page().slotEntrustClicked();
    QPointer<AlgoOrderMessageWidget> first = page().algoOrderDialog();
    QVERIFY(first);
    QCOMPARE(first->model()->rowCount(), 2);
    // Copies, because the dialog and its model are gone after the commit while the numbers are
    // needed to the end of the test.
    const TSAlgoTaskField a = first->model()->algoTaskList().at(0);
    const TSAlgoTaskField b = first->model()->algoTaskList().at(1);
    // Tasks of one confirmation share the batch number but have separate order numbers.
    QCOMPARE(int(a.batchNo), int(b.batchNo));
    QCOMPARE(int(a.side), 14);
    QVERIFY(qstrcmp(a.kalOrderNo, b.kalOrderNo) != 0);
    const QStringList firstNos { QString::fromUtf8(a.kalOrderNo), QString::fromUtf8(b.kalOrderNo) };
    first->slotBtnCommitClicked();
    QTRY_VERIFY(first.isNull());
    // Committing does not clear the numbers; they wait for the replies.
    QCOMPARE(page().pendingAlgoOrderNos(), firstNos);

    // A second confirmation, cancelled: only its own numbers leave the list.
    page().slotEntrustClicked();
    QPointer<AlgoOrderMessageWidget> second = page().algoOrderDialog();
    QVERIFY(second);
    // Each confirmation opens a new batch, even with the same input.
    QVERIFY(second->model()->algoTaskList().at(0).batchNo != a.batchNo);
    // Two waiting from the first confirmation plus two of the dialog now open: numbers are listed
    // when the tasks are built, not when they are committed.
    QCOMPARE(page().pendingAlgoOrderNos().size(), 4);
    // btnCommon is the button that cancels here; the numbers of the first confirmation must stay
    // in their order.
    QTest::mouseClick(second->findChild<QPushButton *>("btnCommon"), Qt::LeftButton);
    QTRY_VERIFY(second.isNull());
    QCOMPARE(page().pendingAlgoOrderNos(), firstNos);

    // Toasts: never for another page's number or a success; the failure of a task confirmed earlier shows one.
    const int before = toastCount();
    // An error, but for a number this page never gave out, so it must stay silent.
    page().slotCreateAlgoInstanceResult(
        { { KEY_ORDER_NO, "elsewhere" }, { KEY_ERROR_CODE, 5 }, { KEY_FUND_ACCOUNT, "C701" } });
    // A success takes its number off the list without a toast.
    page().slotCreateAlgoInstanceResult({ { KEY_ORDER_NO, firstNos.at(0) }, { KEY_ERROR_CODE, 0 } });
    QCOMPARE(toastCount(), before);
    page().slotCreateAlgoInstanceResult({ { KEY_ORDER_NO, firstNos.at(1) }, { KEY_ERROR_CODE, 5 },
        { KEY_FUND_ACCOUNT, "C702" }, { KEY_ERROR_MESSAGE, "refused" } });
    QTRY_COMPARE(toastCount(), before + 1);
    // One success and one failure have used up both numbers; each reply removes its own whatever
    // the outcome.
    QVERIFY(page().pendingAlgoOrderNos().isEmpty());
}

// One account at a time: first a margin buy in single mode, then selling to repay, then a short
// sell. Each confirmation is closed before the next, since an open one would keep a new one from
// appearing.
void tst_MarginTradeWidget::singleAccountAndRepaySides()
{
    // Single-account mode: the account row instead of the split table; the order goes to the chosen account.
    page().slotSingleModeStateChanged(1);
    QVERIFY(child<QWidget>("widget_creditFundAccount")->isVisible());
    QVERIFY(!page().splitTable()->isVisible());
    // The second entry is C702. Not using the first shows that the choice counts and not a
    // default.
    child<QComboBox>("comboBox_creditFundAccount")->setCurrentIndex(1);
    prepare("600000.101", "10.5", 300);
    page().slotEntrustClicked();
    QVERIFY(page().orderDialog());
    // The same input gives two rows in split mode; here the whole 300 goes to one account.
    QCOMPARE(page().orderDialog()->model()->rowCount(), 1);
    QCOMPARE(RecordText::toQString(page().orderDialog()->model()->entrustList().at(0).requestParams.fundAccount),
        QStringLiteral("C702"));
    QCOMPARE(double(page().orderDialog()->model()->entrustList().at(0).entrustQuantity), 300.0);
    // Closes the confirmation without committing it.
    emit page().orderDialog()->orderClose();
    QTRY_VERIFY(!page().orderDialog());

    // Selling to repay: the need-to-repay amount and the account's maximum, one request for that account.
    TSCreditBalanceInfoField balance {};
    mdtest::setText(balance.fundAccount, "C702");
    balance.CreditFundDebt = 10000.25;
    balance.CreditInterestUnpay = 12.5;
    VexBusinessData::GetInstance()->AddKalCreditFund(balance);
    const int queries = int(page().pendingMaxQtyQueries().size());
    page().setSide(15);
    // Debt and unpaid interest are added: 10000.25 + 12.5 = 10012.75, shown grouped as "1
    // 0012.75".
    QCOMPARE(child("lineEdit_needReturn")->text(), QStringLiteral("1 0012.75"));
    QCOMPARE(int(page().pendingMaxQtyQueries().size()), queries + 1);
    // The entries are ordered by sequence number, so the last one is the newest query, the one
    // setSide has just sent.
    const quint64 seq = page().pendingMaxQtyQueries().rbegin()->first;
    emit MargindeskBackstage::GetInstance()->sigMaxOrderUpdate(QVariantMap {
        { KEY_CLIENT_SEQ_ID, QString::number(seq) }, { KEY_FUND_ACCOUNT, "C702" }, { KEY_MAX_ORDER_QTY, 12345.9 } });
    // The fraction is cut, because part of a share cannot be sold: 12345.9 shows as "1 2345".
    QTRY_COMPARE(child("lineEdit_maxOrderQty")->text(), QStringLiteral("1 2345"));
    page().slotQtyLineEditTextChanged("200");
    child("lineEdit_price")->setText("10.50");
    page().slotEntrustClicked();
    QVERIFY(page().orderDialog());
    const TSSingleEntrustField order = page().orderDialog()->model()->entrustList().at(0);
    QCOMPARE(int(order.side), 15);
    QCOMPARE(double(order.entrustQuantity), 200.0);
    QCOMPARE(double(order.entrustPrice), 10.5);
    QCOMPARE(RecordText::toQString(order.requestParams.fundAccount), QStringLiteral("C702"));
    emit page().orderDialog()->orderClose();
    QTRY_VERIFY(!page().orderDialog());

    // The short sell's lending kind reaches the request.
    page().setSide(13);
    // The second entry of the box stands for kind 1, which must arrive unchanged in the request.
    child<QComboBox>("comboBox_stockCreditType")->setCurrentIndex(1);
    page().slotQtyLineEditTextChanged("100");
    child("lineEdit_price")->setText("10.50");
    page().slotEntrustClicked();
    QVERIFY(page().orderDialog());
    QCOMPARE(int(page().orderDialog()->model()->entrustList().at(0).stockCreditType), 1);
    emit page().orderDialog()->orderClose();
    QTRY_VERIFY(!page().orderDialog());
}

// Covers the side that repays money: the figures shown, the steps of the amount, and the request
// with the amount in place of a quantity.
void tst_MarginTradeWidget::directCashRepay()
{
    VexKalFund fund;
    // Zeroes the whole record, so that fields not set here are not left with random content.
    std::memset(&fund, 0, sizeof fund);
    mdtest::setText(fund.fundAccount, "C701");
    fund.available = 123456.78;
    VexBusinessData::GetInstance()->AddKalFund(fund);

    page().setSide(21);
    QLineEdit *available = child("lineEdit_repayAvailable");
    QLineEdit *amount = child("lineEdit_repayMoney");
    QLineEdit *need = child("lineEdit_directNeedReturn");
    QCOMPARE(available->text(), QStringLiteral("12 3456.78"));
    QCOMPARE(amount->text(), QStringLiteral("0"));
    QCOMPARE(need->text(), QStringLiteral("0.00"));
    // setSide has sent a query for side 21; its reply fills the amount still to be repaid.
    const quint64 seq = page().pendingMaxQtyQueries().rbegin()->first;
    QCOMPARE(page().pendingMaxQtyQueries().rbegin()->second.side, 21);
    emit MargindeskBackstage::GetInstance()->sigMaxOrderUpdate(QVariantMap {
        { KEY_CLIENT_SEQ_ID, QString::number(seq) }, { KEY_FUND_ACCOUNT, "C701" }, { KEY_MAX_ORDER_QTY, 5000.1234 } });
    // This figure keeps three decimals, so 5000.1234 becomes 5000.123. Four digits before the
    // point form one group and get no space.
    QTRY_COMPARE(need->text(), QStringLiteral("5000.123"));

    // A fund update of another account leaves the figure; one of this account rewrites it.
    fund.available = 1.5;
    VexBusinessData::GetInstance()->AddKalFund(fund);
    // The store already holds 1.5 at this point. The message names C702, so the figure on screen
    // may not change yet.
    page().slotUpdateFund({ { KEY_FUND_ACCOUNT, "C702" } });
    QCOMPARE(available->text(), QStringLiteral("12 3456.78"));
    page().slotUpdateFund({ { KEY_FUND_ACCOUNT, "C701" } });
    QCOMPARE(available->text(), QStringLiteral("1.50"));

    // Steps: down from zero stays zero; up adds a cent; typing stays grouped.
    amount->setText("0.00");
    // Stepping down at zero stays at zero, so no negative repayment can be entered this way.
    page().slotRepayMoneyDownBtnClicked();
    QCOMPARE(amount->text(), QStringLiteral("0.00"));
    page().slotRepayMoneyUpBtnClicked();
    QCOMPARE(amount->text(), QStringLiteral("0.01"));
    page().slotRepayMoneyDownBtnClicked();
    QCOMPARE(amount->text(), QStringLiteral("0.00"));
    // Typed text is grouped without adding decimals: "12345.5" becomes "1 2345.5" and not "1
    // 2345.50".
    page().slotRepayMoneyTextChanged("12345.5");
    QCOMPARE(amount->text(), QStringLiteral("1 2345.5"));

    // The repay request reaches the gateway as confirmed: side 21, the amount as its quantity.
    const int seen = m_link.gateway.receivedCount(pb::EntrustRequestMsg);
    page().slotDirectRepayBtnClicked();
    QPointer<OrderMessageWidget> dialog = page().orderDialog();
    QVERIFY(dialog);
    // The confirmation is the same dialog as for orders, but its seventh column is headed as the
    // repayment amount.
    QCOMPARE(dialog->model()->headerData(6, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("还款金额"));
    page().slotDirectRepayBtnClicked();
    // A second click keeps the open dialog and does not stack another on it.
    QCOMPARE(page().orderDialog(), dialog.data());
    dialog->slotBtnCommitClicked();
    QTRY_VERIFY(dialog.isNull());
    const auto sent = m_link.gateway.waitForMessage(pb::EntrustRequestMsg, seen + 1);
    QVERIFY(sent);
    QCOMPARE(int(sent->envelope.entrustrequest().side()), 21);
    // The grouping space has to be taken out before the number is read: "1 2345.5" is sent as
    // 12345.5.
    QCOMPARE(sent->envelope.entrustrequest().entrustquantity(), 12345.5);
    QCOMPARE(
        QString::fromStdString(sent->envelope.entrustrequest().requestparams().fundaccount()), QStringLiteral("C701"));
    // Two clicks on the button, one commit, one request.
    QCOMPARE(m_link.gateway.receivedCount(pb::EntrustRequestMsg), seen + 1);
}

// Each row is one key press: where the focus starts, the key, and where it must end.
void tst_MarginTradeWidget::keyboardFlow_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("to"); // the focus afterwards, or "dialog" for an opened confirmation
    QTest::newRow("Tab price to quantity") << 14 << "lineEdit_price" << int(Qt::Key_Tab) << "lineEdit_orderQty";
    QTest::newRow("Down quantity to button") << 14 << "lineEdit_orderQty" << int(Qt::Key_Down) << "pushButton_entrust";
    // Up and Down run in a ring: Down on the button goes back to the price, and Up on the price
    // goes to the button.
    QTest::newRow("Down button to price") << 14 << "pushButton_entrust" << int(Qt::Key_Down) << "lineEdit_price";
    QTest::newRow("Up price to button") << 14 << "lineEdit_price" << int(Qt::Key_Up) << "pushButton_entrust";
    QTest::newRow("Up quantity to price") << 16 << "lineEdit_orderQty" << int(Qt::Key_Up) << "lineEdit_price";
    QTest::newRow("Return price to quantity") << 14 << "lineEdit_price" << int(Qt::Key_Return) << "lineEdit_orderQty";
    // Return moves on from the price but places the order from the quantity, the last field before
    // the button.
    QTest::newRow("Return in quantity places") << 14 << "lineEdit_orderQty" << int(Qt::Key_Return) << "dialog";
    QTest::newRow("Enter on the button places") << 15 << "pushButton_entrust" << int(Qt::Key_Enter) << "dialog";
    // Side 20 has no price edit, so the ring consists of the quantity and the button.
    QTest::newRow("20: Tab quantity to button")
        << 20 << "lineEdit_orderQty" << int(Qt::Key_Tab) << "pushButton_entrust";
    QTest::newRow("20: Up button to quantity") << 20 << "pushButton_entrust" << int(Qt::Key_Up) << "lineEdit_orderQty";
    QTest::newRow("20: Return in quantity places") << 20 << "lineEdit_orderQty" << int(Qt::Key_Return) << "dialog";
    // Side 21 has its own amount edit and button, which take the place of quantity and order
    // button.
    QTest::newRow("21: Tab amount to button")
        << 21 << "lineEdit_repayMoney" << int(Qt::Key_Tab) << "pushButton_repayMoney";
    QTest::newRow("21: Up button to amount")
        << 21 << "pushButton_repayMoney" << int(Qt::Key_Up) << "lineEdit_repayMoney";
    QTest::newRow("21: Return in amount repays") << 21 << "lineEdit_repayMoney" << int(Qt::Key_Return) << "dialog";
}

// The input is made complete first, because a key that places an order would otherwise meet a
// message box and no confirmation.
void tst_MarginTradeWidget::keyboardFlow()
{
    QFETCH(int, side);
    QFETCH(QString, from);
    QFETCH(int, key);
    QFETCH(QString, to);
    page().setSide(side);
    // Side 20 checks the code edit of its own row, which prepare() does not fill.
    if (side == 20)
        page().findChild<QLineEdit *>("lineEdit_securityCode")->setText("600000");
    if (side != 21) {
        prepare("600000.101", "10.5", 100);
    } else {
        // Any amount above zero will do; with 0.00 the repayment would be refused with code 10.
        child("lineEdit_repayMoney")->setText("100.00");
    }
    page().activateWindow();
    // Widgets get the keyboard focus only in an active window, so the test waits for that before
    // setting it.
    QVERIFY(QTest::qWaitForWindowActive(&page()));
    auto *start = page().findChild<QWidget *>(from);
    start->setFocus();
    QTRY_VERIFY(start->hasFocus());
    QTest::keyClick(start, Qt::Key(key));
    if (to == QLatin1String("dialog")) {
        // Checked without polling: the confirmation has to be there once the key press has been
        // handled.
        QVERIFY(page().orderDialog());
        emit page().orderDialog()->orderClose();
        QTRY_VERIFY(!page().orderDialog());
    } else {
        // Polled, as the focus may move with a delay; no focus at all compares as an empty name
        // and fails.
        QTRY_COMPARE(page().focusWidget() ? page().focusWidget()->objectName() : QString(), to);
        QVERIFY(!page().orderDialog());
    }
}

// Supplies main() with the application object the widgets need, and the moc output follows because
// the test class is declared in this source.
QTEST_MAIN(tst_MarginTradeWidget)
#include "tst_margintradewidget.moc"
