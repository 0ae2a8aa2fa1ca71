// The collateral order page: units and steps per security, quantity input, the check table with its messages
// and focus, one confirmation at a time, orders split over two accounts reaching the loopback gateway, and the
// algo task replies matched to the page's own numbers.

#include "EntryFormTestKit.h"
#include "MargindeskFixture.h"

#include <CQuotelinkImp.h>
#include <HVMessageBox.h>
#include <MargindeskBackstage.h>
#include <MargindeskControllor.h>
#include <MessageIdentifiers.h>
#include <MsgCenter.h>
#include <QuoteGateway.h>
#include <SingleQuoteShow.h>
#include <VexBusinessRecords.h>
#include <VexComUtils.h>
#include <VexQuoteLogic.h>
#include <collateral/SingleTradeWidget.h>
#include <confirm/AlgoOrderMessageWidget.h>
#include <confirm/OrderMessageWidget.h>
#include <entry/ParamSettingWidget1.h>
#include <split/SplitOrderWidget.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>

using namespace margindesk;
namespace pb = com::halvanesec::trellon::plenwise::model;

namespace {

using entrytest::closeNextBox;
using entrytest::twap;

} // namespace

// The page under test is made anew for each test and data row, while the trade and quote gateways
// serve the whole run. Message counts therefore go on growing and are compared with a figure taken
// at the start of a test.
class tst_SingleTradeWidget : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    mdtest::TradeLink m_link;
    vextest::QuoteGateway m_quotes; // the quote panel subscribes the chosen security
    // Empty outside the time between init() and cleanup(); the helpers below dereference it
    // without a check and may be used by test functions alone.
    std::unique_ptr<SingleTradeWidget> m_page;

    SingleTradeWidget &page() { return *m_page; }
    // Finds a field by its object name. A name that does not exist gives null, which the callers
    // do not test, so a renamed field shows up as a crash.
    QLineEdit *edit(const char *name) { return page().findChild<QLineEdit *>(name); }
    // Answers every pending maximum-quantity query of the page's split table with the same maximum.
    void answerMaxima(double max)
    {
        // Held as a copy, because each answer sent in the loop can take its query off the table's
        // own list.
        const auto pending = page().splitTable()->pendingQueries();
        QStringList accounts { "C701", "C702" };
        int i = 0;
        for (const auto &entry : pending) {
            // The answer goes out as the backstage's signal, the way a real one reaches the split
            // table, and is matched by the query's number. The accounts are dealt out in turn,
            // C701 then C702, which assumes that the pending queries come in that order.
            emit MargindeskBackstage::GetInstance()->sigMaxOrderUpdate(
                QVariantMap { { KEY_CLIENT_SEQ_ID, QString::number(entry.first) },
                    { KEY_FUND_ACCOUNT, accounts.at(i++ % 2) }, { KEY_MAX_ORDER_QTY, max } });
        }
    }
    // Security, price and quantity, with every maximum answered.
    void prepare(const QString &security, const QString &price, qint64 qty)
    {
        page().slotSecurityIdChanged(security);
        edit("lineEdit_price")->setText(price);
        // Text set in code does not count as finished editing, so the page is told directly that
        // the price is complete.
        page().slotPriceLineEditFinished();
        answerMaxima(1000000);
        page().slotQtyLineEditTextChanged(QString::number(qty));
    }

private slots:
    // The quote link is set to work without TLS and given the loopback port before it connects. A
    // failure here keeps all tests from running.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        ClientConfig::setFilePath(m_dir.filePath("config.ini"));
        QVERIFY(m_link.start());
        auto *quoteLink = dynamic_cast<CQuotelinkImp *>(VexQuoteLogic::GetInstance()->quoteApi());
        QVERIFY(quoteLink);
        quoteLink->setUseTls(false);
        VexQuoteLogic::GetInstance()->init(QStringLiteral("127.0.0.1"), QString::number(m_quotes.port()), QString());
        VexQuoteLogic::GetInstance()->connect();
        QVERIFY(m_quotes.waitForConnections(1));
        MsgCenter::GetInstance()->Start();
    }
    // The store is filled before the page is created, so that the page finds both accounts, their
    // stock accounts and the TWAP algo when it is built. Both credit accounts can trade on market
    // 101, which lets an order be split over two of them.
    void init()
    {
        VexBusinessData *store = VexBusinessData::GetInstance();
        store->ClearAll();
        mdtest::setUser("trader1");
        mdtest::addCreditAccount("C701", "产品一", 100000);
        mdtest::addCreditAccount("C702", "产品二", 200000);
        mdtest::addStockAccount("C701", "E701", 101);
        mdtest::addStockAccount("C702", "E702", 101);
        mdtest::addSecurities();
        store->AddAlgoInfo({ twap("C701"), twap("C702") });
        m_page = std::make_unique<SingleTradeWidget>();
        m_page->show();
    }
    // The page is destroyed before the next init() empties the store, so no page is left looking
    // at records that are being cleared.
    void cleanup() { m_page.reset(); }

    void unitsStepsAndEstimatePerSecurity_data();
    void unitsStepsAndEstimatePerSecurity();
    void quantityAndPriceSteps();
    void checkTable_data();
    void checkTable();
    void erasedCodeNamesTheMissingSecurity_data();
    void erasedCodeNamesTheMissingSecurity();
    void splitOrderReachesTheGatewayOnce();
    void algoRepliesAndCancel();
    void keyboardFlow();
    void typedSecurityTakesItsOwnPrice();
    void typedPriceAfterAlgoAndBackBeforeACode_data();
    void typedPriceAfterAlgoAndBackBeforeACode();
};

void tst_SingleTradeWidget::unitsStepsAndEstimatePerSecurity_data()
{
    QTest::addColumn<QString>("security");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<int>("step");
    // For stocks, funds and the Shenzhen bond this is the price itself. The Shanghai bond counts
    // in units of ten, so 10.5 gives 105, and a repo counts 100 per unit whatever the price. 200
    // units of the Shanghai bond thus come to 21000.00, shown as "2 1000.00元".
    QTest::addColumn<double>("perUnit"); // the estimate per allocated unit at the price 10.5
    QTest::newRow("stock") << "600000.101" << 2 << "股" << 100 << 10.5;
    QTest::newRow("fund") << "510300.101" << 3 << "份" << 100 << 10.5;
    QTest::newRow("Shanghai bond, ten times") << "019666.101" << 3 << "手" << 1 << 105.0;
    QTest::newRow("Shenzhen bond") << "112233.102" << 3 << "张" << 10 << 10.5;
    QTest::newRow("repo, a hundred each") << "204001.101" << 3 << "手" << 1 << 100.0;
}

// One step up and one step down bring the quantity back to 200, so the estimate at the end also
// shows that the amount follows the quantity both ways.
void tst_SingleTradeWidget::unitsStepsAndEstimatePerSecurity()
{
    QFETCH(QString, security);
    QFETCH(int, decimals);
    QFETCH(QString, unit);
    QFETCH(int, step);
    QFETCH(double, perUnit);
    prepare(security, "10.5", 200);
    QCOMPARE(page().priceDecimals(), decimals);
    QCOMPARE(page().tradeUnit(), step);
    QCOMPARE(page().findChild<QLineEdit *>("lineEdit_orderQty")->findChild<QLabel *>()->text(), unit);
    if (!security.startsWith("204")) // the split table asks no maximum for repos
        QCOMPARE(page().splitTable()->getAllocatedQty(), 200);
    page().slotQtyUpClicked();
    QCOMPARE(page().orderQty(), 200 + step);
    page().slotQtyDownClicked();
    // The amount is built on the quantity allocated to the accounts and not on the one typed. That
    // keeps the comparison valid for the repo, whose allocated quantity is not checked above.
    const double amount = double(page().splitTable()->getAllocatedQty()) * perUnit;
    QCOMPARE(page().findChild<QLabel *>("label_estimateValue")->text(),
        VexComUtils::addSpaceToDoubleStr(QString::number(amount, 'f', 2), 4) + "元");
}

// Neither quantity nor price may go below 0: 50 less a step of 100 gives 0, and 0.01 less one step
// gives 0.00, where a further press changes nothing.
void tst_SingleTradeWidget::quantityAndPriceSteps()
{
    prepare("600000.101", "0.01", 50);
    page().slotQtyDownClicked();
    QCOMPARE(page().orderQty(), 0);
    QCOMPARE(edit("lineEdit_orderQty")->text(), QStringLiteral("0"));
    page().slotPriceDownClicked();
    QCOMPARE(page().basePrice(), 0.0);
    page().slotPriceDownClicked();
    QCOMPARE(edit("lineEdit_price")->text(), QStringLiteral("0.00"));
    page().slotPriceUpClicked();
    QCOMPARE(edit("lineEdit_price")->text(), QStringLiteral("0.01"));

    // Blanks are ignored; the cap holds and the split table gets the capped figure.
    page().slotQtyLineEditTextChanged("1 000");
    QCOMPARE(page().orderQty(), 1000);
    // 200000000000 is above the cap of 100000000000, so the page keeps the cap and writes it back
    // into the field in groups of four digits.
    page().slotQtyLineEditTextChanged("200000000000");
    QCOMPARE(page().orderQty(), 100000000000LL);
    QCOMPARE(edit("lineEdit_orderQty")->text(), QStringLiteral("1000 0000 0000"));
}

void tst_SingleTradeWidget::checkTable_data()
{
    QTest::addColumn<QString>("security");
    QTest::addColumn<int>("offerType");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("qty");
    QTest::addColumn<bool>("allocated");
    // The result of the check: 7 for the security, -1 for the quantity, 3 for the price, 9 for the
    // protection price, 8 for the accounts, and 2 when everything passes. The first row lacks
    // price, quantity and accounts too and still gives 7, so the security is looked at before the
    // rest.
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::newRow("unknown security first") << "999999.101" << 2 << ""
                                            << "" << false << 7 << "请输入需要交易的证券标的！"
                                            << "lineEdit_securityId";
    QTest::newRow("empty quantity") << "600000.101" << 2 << "10"
                                    << "" << true << -1 << "委托总金额或委托总数量应大于0，请确认并重新输入！"
                                    << "lineEdit_orderQty";
    QTest::newRow("zero quantity") << "600000.101" << 2 << "10"
                                   << "0" << true << -1 << "委托总金额或委托总数量应大于0，请确认并重新输入！"
                                   << "lineEdit_orderQty";
    QTest::newRow("limit without price") << "600000.101" << 2 << ""
                                         << "100" << true << 3 << "委托价格应大于0，请确认并重新输入！"
                                         << "lineEdit_price";
    // Offer type 5 needs a protection price on market 101, hence code 9 with a message of its own.
    // The last row has the same type and no price on market 102 and passes.
    QTest::newRow("Shanghai market offer without protection")
        << "600000.101" << 5 << ""
        << "100" << true << 9 << "保护限价应大于0，请确认并重新输入！"
        << "lineEdit_price";
    QTest::newRow("zero price") << "600000.101" << 2 << "0"
                                << "100" << true << 3 << "委托价格应大于0，请确认并重新输入！"
                                << "lineEdit_price";
    QTest::newRow("no account allocated") << "600000.101" << 2 << "10"
                                          << "100" << false << 8 << "请选择分配量大于0的资金账户！"
                                          << "";
    QTest::newRow("Shenzhen market offer passes the price checks") << "000001.102" << 5 << ""
                                                                   << "100" << true << 2 << ""
                                                                   << "";
}

// Puts the page into the state of the row, asks for the code, and then runs the check that shows
// the message. The code tells which rule failed; checkEntrustInput() itself returns -1 for every
// failure.
void tst_SingleTradeWidget::checkTable()
{
    QFETCH(QString, security);
    QFETCH(int, offerType);
    QFETCH(QString, price);
    QFETCH(QString, qty);
    QFETCH(bool, allocated);
    QFETCH(int, code);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    page().slotSecurityIdChanged(security);
    page().slotPriceLineEditFinished();
    if (allocated) {
        page().splitTable()->setPrice(10);
        answerMaxima(1000000);
    } else {
        page().splitTable()->slotUnselectAllBtnClicked();
    }
    // For a row with an empty quantity the split table first gets 100, so that accounts are
    // allocated and the missing quantity is the thing found. The text of the row is put into the
    // field afterwards.
    page().slotQtyLineEditTextChanged(qty.isEmpty() ? QStringLiteral("100") : qty);
    page().slotOrderTypeChanged(offerType);
    // Quantity and price are written after the offer type has been changed, so the check reads the
    // row's own texts.
    edit("lineEdit_orderQty")->setText(qty);
    edit("lineEdit_price")->setText(price);
    QCOMPARE(page().entrustInputCode(), code);
    // A passing row shows no message, so the test ends before it sets up the closing of a box that
    // would not come.
    if (code == 2)
        return;
    QString shown;
    closeNextBox(&shown);
    QCOMPARE(page().checkEntrustInput(), -1);
    QVERIFY2(shown.contains(message), qPrintable(shown));
    QVERIFY(!page().orderDialog());
    if (!focus.isEmpty())
        QTRY_COMPARE(page().focusWidget() ? page().focusWidget()->objectName() : QString(), focus);
}

void tst_SingleTradeWidget::erasedCodeNamesTheMissingSecurity_data()
{
    QTest::addColumn<int>("side");
    QTest::newRow("collateral buy") << 1;
    QTest::newRow("collateral sell") << 2;
}

// The code of the loaded security erased and the order placed with a price and a quantity: the page holds no
// security any more, names what is missing and offers nothing for confirmation.
void tst_SingleTradeWidget::erasedCodeNamesTheMissingSecurity()
{
    // Both sides are tried because the page serves collateral buy and sell alike.
    QFETCH(int, side);
    page().setSide(side);
    prepare("000001.102", "10.50", 400);
    QLineEdit *code = edit("lineEdit_securityId");
    code->setText("000001");
    code->setFocus();
    code->selectAll();
    // A real key press is needed: it emits textEdited as typing does, while setText() or clear()
    // would emit textChanged alone.
    QTest::keyClick(code, Qt::Key_Backspace);
    QCOMPARE(code->text(), QString());
    // The price goes with the security it belonged to. It is typed in again below, so that a
    // missing price cannot be what the message is about.
    QVERIFY(edit("lineEdit_price")->text().isEmpty());
    edit("lineEdit_price")->setText("10.50");
    QString shown;
    closeNextBox(&shown);
    page().slotEntrustClicked();
    QTRY_VERIFY2(shown.contains("请输入需要交易的证券标的！"), qPrintable(shown));
    QVERIFY(!page().orderDialog());
    QTRY_COMPARE(page().focusWidget() ? page().focusWidget()->objectName() : QString(), QString("lineEdit_securityId"));
}

// An order of 300 over two accounts becomes two orders. How it is divided is left open; the parts
// must add up to 300 both in the confirmation and at the gateway, and each needs its own order
// number so that later replies can be told apart.
void tst_SingleTradeWidget::splitOrderReachesTheGatewayOnce()
{
    const int seen = m_link.gateway.receivedCount(pb::EntrustRequestMsg);
    prepare("600000.101", "10.5", 300);
    page().slotEntrustClicked();
    QPointer<OrderMessageWidget> dialog = page().orderDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->model()->rowCount(), 2);
    // A second placing while the confirmation is open opens nothing more; later quotes do not touch it.
    page().slotEntrustClicked();
    QCOMPARE(page().orderDialog(), dialog.data());
    const QList<TSSingleEntrustField> rows = dialog->model()->entrustList();
    QCOMPARE(rows.at(0).entrustQuantity + rows.at(1).entrustQuantity, 300.0);
    QVERIFY(qstrcmp(rows.at(0).kalOrderNo, rows.at(1).kalOrderNo) != 0);
    QCOMPARE(int(rows.at(0).businessType), 1);
    QCOMPARE(int(rows.at(0).side), 1);

    dialog->slotBtnCommitClicked();
    // Waiting for the second message first means that both have arrived, so the first can be
    // fetched without a further check on timing.
    const auto second = m_link.gateway.waitForMessage(pb::EntrustRequestMsg, seen + 2);
    QVERIFY(second);
    QTRY_VERIFY(dialog.isNull());
    QVERIFY(!page().orderDialog());
    const auto first = m_link.gateway.waitForMessage(pb::EntrustRequestMsg, seen + 1);
    QCOMPARE(first->envelope.entrustrequest().entrustquantity() + second->envelope.entrustrequest().entrustquantity(),
        300.0);
    QCOMPARE(QString::fromStdString(first->envelope.entrustrequest().requestparams().assetprop()), QStringLiteral("7"));
    QCOMPARE(m_link.gateway.receivedCount(pb::EntrustRequestMsg), seen + 2);
}

// Follows the list of order numbers for which the page still expects a reply. Numbers join it when
// the confirmation opens and leave it by cancelling or by a reply.
void tst_SingleTradeWidget::algoRepliesAndCancel()
{
    prepare("600000.101", "10.5", 300);
    page().slotModelTypeChanged(2);
    QCOMPARE(page().header()->getAlgoCode(), QStringLiteral("TWAP"));

    // First placing, committed: its number waits for the reply.
    page().slotEntrustClicked();
    QPointer<AlgoOrderMessageWidget> first = page().algoOrderDialog();
    QVERIFY(first);
    // Split tasks: one batch, distinct order numbers.
    QCOMPARE(first->model()->rowCount(), 2);
    // Copies, since the model goes with the dialog while the numbers are needed up to the end of
    // the test.
    const TSAlgoTaskField a = first->model()->algoTaskList().at(0);
    const TSAlgoTaskField b = first->model()->algoTaskList().at(1);
    QCOMPARE(a.batchNo, b.batchNo);
    QVERIFY(qstrcmp(a.kalOrderNo, b.kalOrderNo) != 0);
    const QStringList firstNos { QString::fromUtf8(a.kalOrderNo), QString::fromUtf8(b.kalOrderNo) };
    first->slotBtnCommitClicked();
    QTRY_VERIFY(first.isNull());
    QCOMPARE(page().pendingAlgoOrderNos(), firstNos);

    // Second placing, cancelled: only its own number goes.
    page().slotEntrustClicked();
    QPointer<AlgoOrderMessageWidget> second = page().algoOrderDialog();
    QVERIFY(second);
    // Two numbers from the first placing are still waiting and two new ones have been added,
    // before anything is committed. Cancelling has to remove the new pair and leave the first.
    QCOMPARE(page().pendingAlgoOrderNos().size(), 4);
    QTest::mouseClick(second->findChild<QPushButton *>("btnCommon"), Qt::LeftButton);
    QTRY_VERIFY(second.isNull());
    QCOMPARE(page().pendingAlgoOrderNos(), firstNos);

    // A reply for another page's task changes nothing; the failure of ours is taken off the list.
    page().slotCreateAlgoInstanceResult(
        { { KEY_ORDER_NO, "elsewhere" }, { KEY_ERROR_CODE, 5 }, { KEY_FUND_ACCOUNT, "C701" } });
    QCOMPARE(page().pendingAlgoOrderNos().size(), 2);
    // A reply with error code 0 takes its number off just as the refusal below does, so the list
    // is empty after both.
    page().slotCreateAlgoInstanceResult({ { KEY_ORDER_NO, firstNos.at(0) }, { KEY_ERROR_CODE, 0 } });
    page().slotCreateAlgoInstanceResult({ { KEY_ORDER_NO, firstNos.at(1) }, { KEY_ERROR_CODE, 5 },
        { KEY_FUND_ACCOUNT, "C702" }, { KEY_ERROR_MESSAGE, "refused" } });
    QVERIFY(page().pendingAlgoOrderNos().isEmpty());
}

// Down moves from price to quantity to button and round to price again, and Up goes the other way.
// Return in the price field moves on without placing, while in the quantity field it opens the
// confirmation.
void tst_SingleTradeWidget::keyboardFlow()
{
    prepare("600000.101", "10.5", 100);
    QLineEdit *price = edit("lineEdit_price");
    QLineEdit *qty = edit("lineEdit_orderQty");
    auto *button = page().findChild<QPushButton *>("pushButton_entrust");
    // Keyboard focus is given to widgets of the active window, so the focus checks would fail for
    // a window that is merely shown.
    page().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&page()));
    price->setFocus();
    QTest::keyClick(price, Qt::Key_Tab);
    QTRY_VERIFY(qty->hasFocus());
    QTest::keyClick(qty, Qt::Key_Down);
    QTRY_VERIFY(button->hasFocus());
    QTest::keyClick(button, Qt::Key_Down);
    QTRY_VERIFY(price->hasFocus());
    QTest::keyClick(price, Qt::Key_Up);
    QTRY_VERIFY(button->hasFocus());
    QTest::keyClick(button, Qt::Key_Up);
    QTRY_VERIFY(qty->hasFocus());
    QTest::keyClick(qty, Qt::Key_Up);
    QTRY_VERIFY(price->hasFocus());
    QTest::keyClick(price, Qt::Key_Return);
    QTRY_VERIFY(qty->hasFocus());
    QVERIFY(!page().orderDialog());
    QTest::keyClick(qty, Qt::Key_Return);
    QVERIFY(page().orderDialog());
    emit page().orderDialog()->orderClose();
    QTRY_VERIFY(!page().orderDialog());
}

// A code typed in the header reaches the quote panel before the page: the price is the new security's, not the
// last price of the one before.
void tst_SingleTradeWidget::typedSecurityTakesItsOwnPrice()
{
    VexBusinessData *store = VexBusinessData::GetInstance();
    // Both securities get a quote in the store beforehand, with last prices far enough apart to
    // show at once which one the page took.
    for (const auto &quote : { std::make_pair("600000.101", 34.92), std::make_pair("000001.102", 12.34) }) {
        VexStockQuote record;
        record.DataLevel = 2;
        record.StockRecord.LastPx = quote.second;
        record.StockRecord.PreClosePx = quote.second;
        store->UpdateStockQuote(QString::fromLatin1(quote.first), record);
    }
    emit page().header()->securityCodeChanged(QStringLiteral("600000.101"));
    page().slotQuoteUpdate({ { KEY_SECURITY, "600000.101" } }); // its first quote
    QCOMPARE(edit("lineEdit_price")->text(), QStringLiteral("34.92"));
    // No quote notice follows this time. The price of 12.34 has to come from the quote already in
    // the store, at the moment the code changes.
    emit page().header()->securityCodeChanged(QStringLiteral("000001.102"));
    QCOMPARE(page().quotePanel()->getLastPrice(), 12.34);
    QCOMPARE(edit("lineEdit_price")->text(), QStringLiteral("12.34"));
}

void tst_SingleTradeWidget::typedPriceAfterAlgoAndBackBeforeACode_data()
{
    // The rows come from the shared entry form kit, so this page is tried with the same securities
    // as the other forms that use it.
    entrytest::addMarketRows();
}

// 算法 then 普通 with no security yet, then a code: the price the trader types (and steps) is the one confirmed and
// sent, not the proposal from the quote.
void tst_SingleTradeWidget::typedPriceAfterAlgoAndBackBeforeACode()
{
    QFETCH(QString, security);
    VexStockQuote quote;
    quote.DataLevel = 2;
    // The quote is set well away from the typed 31.9, so a proposal that replaced the trader's
    // price would be seen as 35.11.
    quote.StockRecord.LastPx = quote.StockRecord.PreClosePx = 35.11;
    VexBusinessData::GetInstance()->UpdateStockQuote(security, quote);
    page().setAlgoEnabled(true);
    entrytest::algoThenNormalThenCodeAndPrice(&page(), page().header(), security.left(6), "31.9");
    // A failed check inside the helper leaves the helper alone and not this function, so the test
    // has to stop here by itself.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(page().securityId(), security);
    // The typed 31.9 and one step up of 0.01 give 31.91, the price expected in the confirmation
    // and in the orders sent.
    QCOMPARE(edit("lineEdit_price")->text(), QStringLiteral("31.91"));
    answerMaxima(1000000);
    QLineEdit *qty = edit("lineEdit_orderQty");
    qty->setFocus();
    QTest::keyClicks(qty, "200");
    // Counted before Return opens the confirmation, so that the orders sent from it are the ones
    // the helper looks at.
    const int seen = m_link.gateway.receivedCount(pb::EntrustRequestMsg);
    QTest::keyClick(qty, Qt::Key_Return);
    entrytest::checkConfirmedAndSentAt(page().orderDialog(), m_link.gateway, pb::EntrustRequestMsg, seen, 31.91);
}

// Supplies main() for this test program; the moc output follows because the test class is declared
// in the .cpp itself.
QTEST_MAIN(tst_SingleTradeWidget)
#include "tst_singletradewidget.moc"
