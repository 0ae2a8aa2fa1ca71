// The single collateral transfer page and the desk's trade page stack: accounts and their relations, the two
// ways the available quantity is found (the local position or a query answered by the gateway), units and
// steps, the transfer reaching the loopback gateway as confirmed; the guide items choosing page and side with
// pages built on first display, and positions handed to the buy or the sell page.

#include "EntryFormTestKit.h"
#include "MargindeskFixture.h"

#include <CQuotelinkImp.h>
#include <HVMessageBox.h>
#include <KalDataInit.h>
#include <MargindeskBackstage.h>
#include <MargindeskControllor.h>
#include <MessageIdentifiers.h>
#include <MsgCenter.h>
#include <QuoteGateway.h>
#include <RecordTextQt.h>
#include <VexComUtils.h>
#include <VexQuoteLogic.h>
#include <collateral/BatchCollateralWidget.h>
#include <collateral/SingleCollateralWidget.h>
#include <collateral/SingleTradeWidget.h>
#include <confirm/OrderMessageWidget.h>
#include <entry/MarginTradeWidget.h>
#include <entry/TradeWidget.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <limits>
#include <memory>

using namespace margindesk;
namespace pb = com::halvanesec::trellon::plenwise::model;

namespace {

using entrytest::closeNextBox;

// Adds to the store the link between a credit account and its ordinary account. The pages take the
// ordinary account from this link: with C701 linked to P701 the single page shows P701, and with
// no link it shows the placeholder 无. The call adds no account record, so P702 and P703 in later
// tests are known through their link and positions alone.
void relate(const QByteArray &credit, const QByteArray &ordinary)
{
    // Value initialisation zeroes the whole record, so each field that is not set below reaches
    // the store as 0 or as empty text. The other helpers here rely on the same thing.
    TSFundAccRelationField relation {};
    mdtest::setText(relation.FundAccount, credit);
    mdtest::setText(relation.RelativeFundAccount, ordinary);
    relation.marketCode = TSMarketCodeEnum(101);
    VexBusinessData::GetInstance()->AddFundAccRelation({ relation });
}

// Builds a position record and fills totalQuantity alone; availableQuantity stays 0. The figures
// the tests expect from such a record, for instance 1050 or 300, therefore start from the total.
// The account written here is the one inside the record, which need not be the account under which
// the caller files it.
TSShareEntityField position(const QByteArray &account, const QByteArray &code, int market, double quantity)
{
    TSShareEntityField share {};
    mdtest::setText(share.fundAccount, account);
    mdtest::setText(share.securityCode, code);
    share.marketCode = TSMarketCodeEnum(market);
    share.totalQuantity = quantity;
    return share;
}

// Registers an ordinary account as a record of its own, with AssetProp "0". init() does this for
// P701, whose local positions the pages can then list without asking the gateway.
void addOrdinaryAccount(const QByteArray &account)
{
    TSFundAccountField record {};
    mdtest::setText(record.FundAccount, account);
    mdtest::setText(record.AssetProp, "0");
    VexBusinessData::GetInstance()->AddFundAccount(record);
}

} // namespace

// Qt Test calls the private slots by itself: initTestCase() once, then init() before each test
// function and again before each of its data rows. The object lives through the whole run, so the
// gateways and what they have counted are shared by all tests, while the store is rebuilt each
// time.
class tst_CollateralTransfer : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // The received counts of this gateway keep growing from test to test. A test therefore notes
    // the count first, as seen, and compares with seen plus the number of messages it expects.
    // Reply scripts stay in place as well, until they are replaced by an empty one.
    mdtest::TradeLink m_link;
    vextest::QuoteGateway m_quotes; // the quote panels subscribe what they show

private slots:
    // Brings up both loopback gateways before any page exists. If a check fails here, Qt Test runs
    // none of the test functions, since without the connections their results would mean nothing.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The client configuration goes to a file in the temporary directory, which QTemporaryDir
        // removes together with the test object, so the settings the tests write do not outlive
        // the run.
        ClientConfig::setFilePath(m_dir.filePath("config.ini"));
        QVERIFY(m_link.start());
        // The switch for TLS belongs to the concrete link class and not to the interface
        // quoteApi() returns. The cast gives null if another implementation is in use, and the
        // check below stops there.
        auto *quoteLink = dynamic_cast<CQuotelinkImp *>(VexQuoteLogic::GetInstance()->quoteApi());
        QVERIFY(quoteLink);
        // TLS is switched off and the address handed over before connect(), because the connection
        // is opened with what is set at that moment.
        quoteLink->setUseTls(false);
        VexQuoteLogic::GetInstance()->init(QStringLiteral("127.0.0.1"), QString::number(m_quotes.port()), QString());
        VexQuoteLogic::GetInstance()->connect();
        QVERIFY(m_quotes.waitForConnections(1));
        MsgCenter::GetInstance()->Start();
    }
    // Gives each test and each data row the same start: the store is emptied and then filled
    // again, so positions and links added by an earlier test are gone. A page reads the accounts
    // when it is built, which is why the tests create their pages after this has run.
    void init()
    {
        VexBusinessData *store = VexBusinessData::GetInstance();
        store->ClearAll();
        mdtest::setUser("trader1");
        mdtest::addCreditAccount("C701", "产品一", 100000);
        mdtest::addCreditAccount("C702", "产品二", 200000);
        // C701 gets a stock account for market 101 and for no other. Tests that place orders for
        // securities of market 102 have to add one themselves.
        mdtest::addStockAccount("C701", "E701", 101);
        addOrdinaryAccount("P701");
        // C702 stays without a related account on purpose of the tests below:
        // accountsAndRelations() needs an unrelated account, and the tests that need the link add
        // it on their own.
        relate("C701", "P701");
        mdtest::addSecurities();
        // Written anew each time because several tests set isUseLocalCashPosition to 0; without
        // this the next test would start with local positions off.
        mdtest::writeSettings({ { "Login/isUseLocalCashPosition", 1 }, { "Login/splitUnit", 4 } });
    }

    void accountsAndRelations();
    void unitsAndSteps_data();
    void unitsAndSteps();
    void availableQuantity_data();
    void availableQuantity();
    void availableQuantityThroughTheBus();
    void transferReachesTheGatewayAsConfirmed();
    void fundTableFollowsCreditBalances();
    void batchPresets_data();
    void batchPresets();
    void batchLoadPaths();
    void batchConfirmAndPacedSending();
    void batchLeavesOutRowsWithoutCreditAccount();
    void batchUnderWayCompletedAtExit();
    void guideItemsChoosePageAndSide_data();
    void guideItemsChoosePageAndSide();
    void pagesBuiltOnFirstDisplay();
    void positionSelections();
    void pagesFollowARemovalAfterARelogin();
};

// The page is built with two credit accounts of which the first has a relation. Changing the
// credit account must replace the ordinary one, and with it the source of what can be transferred
// in.
void tst_CollateralTransfer::accountsAndRelations()
{
    SingleCollateralWidget page;
    auto *credit = page.findChild<QComboBox *>("comboBox_creditFundAccount");
    auto *ordinary = page.findChild<QComboBox *>("comboBox_fundAccount");
    QCOMPARE(credit->count(), 2);
    QCOMPARE(credit->currentText(), QStringLiteral("C701"));
    QCOMPARE(ordinary->currentText(), QStringLiteral("P701"));
    // The ordinary account follows from the credit account and its relation, so the user cannot
    // pick it.
    QVERIFY(!ordinary->isEnabled());
    // Index 1 is C702, which has no relation: the box then holds the placeholder as its single
    // entry, and P701 must not remain from the account before.
    credit->setCurrentIndex(1);
    QCOMPARE(ordinary->currentText(), QStringLiteral("无"));
    QCOMPARE(ordinary->count(), 1);
    // Without a related account nothing can be transferred in.
    page.slotSecurityIdChanged("600000.101");
    QCOMPARE(page.availableQty(), 0);
    // No side has been set so far, so the text 划入 also shows that a new page starts as a transfer
    // in. Side 19 turns it into 划出.
    QCOMPARE(page.findChild<QPushButton *>("pushButton_transfer")->text(), QStringLiteral("划入"));
    page.setTransferSide(19);
    QCOMPARE(page.findChild<QPushButton *>("pushButton_transfer")->text(), QStringLiteral("划出"));
}

void tst_CollateralTransfer::unitsAndSteps_data()
{
    QTest::addColumn<QString>("security");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<int>("step");
    // What is left after one press of minus on a quantity of 50, never below 0. With a step of 100
    // the result is 0 and not -50, with a step of 1 it is 49, and with a step of 10 it is 40.
    QTest::addColumn<qint64>("afterMinusFrom50");
    QTest::newRow("stock") << "600000.101"
                           << "股" << 100 << qint64(0);
    QTest::newRow("fund") << "510300.101"
                          << "份" << 100 << qint64(0);
    QTest::newRow("Shanghai bond") << "019666.101"
                                   << "手" << 1 << qint64(49);
    QTest::newRow("Shenzhen bond") << "112233.102"
                                   << "张" << 10 << qint64(40);
}

// Each row walks one security through plus, typed text and minus on a single page, so the later
// checks depend on the quantity the earlier steps left behind.
void tst_CollateralTransfer::unitsAndSteps()
{
    QFETCH(QString, security);
    QFETCH(QString, unit);
    QFETCH(int, step);
    QFETCH(qint64, afterMinusFrom50);
    SingleCollateralWidget page;
    page.slotSecurityIdChanged(security);
    QCOMPARE(page.qtyStep(), step);
    // The unit is a label placed inside the line edit, found here as its child. Both quantity
    // fields must carry the same unit, or the two figures could not be compared.
    QCOMPARE(page.findChild<QLineEdit *>("lineEdit_transferQty")->findChild<QLabel *>()->text(), unit);
    QCOMPARE(page.findChild<QLineEdit *>("lineEdit_availableQty")->findChild<QLabel *>()->text(), unit);
    // The quantity of a new page is 0, so one press of plus gives exactly one step, for instance
    // 10 for the Shenzhen bond.
    page.slotAddQtyBtnClicked();
    QCOMPARE(page.transferQty(), qint64(step));
    page.findChild<QLineEdit *>("lineEdit_transferQty")->setText("50");
    // setText() does not emit editingFinished, so the slot is called directly to make the page
    // take over the typed text. Without it the minus below would work on the old quantity.
    page.slotQtyLineEditFinished();
    page.slotMinusQtyBtnClicked();
    QCOMPARE(page.transferQty(), afterMinusFrom50);

    // The same security again keeps the quantity; an unknown one keeps units and quantities.
    page.slotSecurityIdChanged(security);
    QCOMPARE(page.transferQty(), afterMinusFrom50);
    page.slotSecurityIdChanged("999999.101");
    QCOMPARE(page.securityKey(), QStringLiteral("999999.101"));
    QCOMPARE(page.transferQty(), afterMinusFrom50);
    QCOMPARE(page.qtyStep(), step);
    // Text that is no number counts as 0.
    page.findChild<QLineEdit *>("lineEdit_transferQty")->setText("abc");
    page.slotQtyLineEditFinished();
    QCOMPARE(page.transferQty(), 0);
}

void tst_CollateralTransfer::availableQuantity_data()
{
    QTest::addColumn<int>("useLocal");
    QTest::addColumn<int>("side");
    QTest::addColumn<bool>("queried");
    // The text as displayed, with digits in groups of four from the right: 10000 becomes "1 0000",
    // while 1050 and 300 are too short to be divided.
    QTest::addColumn<QString>("shown");
    QTest::newRow("in, local position of the ordinary account") << 1 << 22 << false << "1050";
    QTest::newRow("in, local positions off: the gateway is asked") << 0 << 22 << true << "1 0000";
    QTest::newRow("out, the credit account's own position") << 0 << 19 << false << "300";
}

// The same security gets three different quantities, one for each possible source: 1050 in the
// ordinary account, 300 in the credit account itself and 10000 as credit cash position. The number
// shown thus tells which source the page used.
void tst_CollateralTransfer::availableQuantity()
{
    QFETCH(int, useLocal);
    QFETCH(int, side);
    QFETCH(bool, queried);
    QFETCH(QString, shown);
    mdtest::writeSettings({ { "Login/isUseLocalCashPosition", useLocal } });
    VexBusinessData *store = VexBusinessData::GetInstance();
    store->AddKalShare(position("P701", "600000", 101, 1050));
    store->AddKalShare(position("C701", "600000", 101, 300));
    store->AddKalCreditCashPosition("C701", position("C701", "600000", 101, 10000));
    // Counted before the page is built, so that a query sent at any later point is seen as number
    // seen + 1.
    const int seen = m_link.gateway.receivedCount(pb::QueryCreditCashStockRequestMessage);
    SingleCollateralWidget page;
    page.setTransferSide(side);
    page.slotSecurityIdChanged("600000.101");
    auto *available = page.findChild<QLineEdit *>("lineEdit_availableQty");
    // The two local cases are done at once: the figure stands as soon as the security is chosen,
    // and the empty optional shows that the page is waiting for nothing.
    if (!queried) {
        QCOMPARE(available->text(), shown);
        QVERIFY(!page.pendingQueryId());
        return;
    }
    QVERIFY(page.pendingQueryId());
    const auto sent = m_link.gateway.waitForMessage(pb::QueryCreditCashStockRequestMessage, seen + 1);
    QVERIFY(sent);
    // The query names the credit account, although the position wanted is that behind a transfer
    // in; the ordinary account P701 does not appear as the account asked for.
    QCOMPARE(QString::fromStdString(sent->envelope.querystockrequest().requestparams().fundaccount()),
        QStringLiteral("C701"));
    QCOMPARE(QString::fromStdString(sent->envelope.querystockrequest().securitycode()), QStringLiteral("600000"));
    // While the answer is outstanding the field shows 0. It must not fall back to the local 1050,
    // since local positions are switched off.
    QCOMPARE(available->text(), QStringLiteral("0"));
    // A reply to an older query changes nothing; the matching one shows the position.
    page.slotCreditCashPositionChanged({ { KEY_CLIENT_SEQ_ID, QString::number(*page.pendingQueryId() - 1) } });
    QCOMPARE(available->text(), QStringLiteral("0"));
    page.slotCreditCashPositionChanged({ { KEY_CLIENT_SEQ_ID, QString::number(*page.pendingQueryId()) } });
    QCOMPARE(available->text(), shown);
}

// The gateway's answer to the page's query, through the session, the bus and the desk's endpoint. With the login
// account's seed the ids pass 2^63: the page must match them as the unsigned numbers the reply carries.
void tst_CollateralTransfer::availableQuantityThroughTheBus()
{
    mdtest::writeSettings({ { "Login/isUseLocalCashPosition", 0 } });
    // Seeds the number generator as a login with this account would. The check below makes sure
    // the seed really gives numbers above 9223372036854775807, the largest signed 64-bit value;
    // with smaller ones the test would pass even if the page read them as signed.
    VexComUtils::GetInstance()->Init(10880002);
    QVERIFY(VexComUtils::GetInstance()->GetClientSeqID() > quint64(std::numeric_limits<qint64>::max()));
    m_link.gateway.setScript(pb::QueryCreditCashStockRequestMessage, [](const vextest::KalMessage &request) {
        std::optional<vextest::KalMessage> answer = vextest::TradeGateway::defaultReply(request);
        const auto &query = request.querystockrequest();
        auto *body = answer->mutable_querystockresponse();
        // The answer has to carry the number of the request, since the page matches on it. It is
        // copied from the request and not fixed in advance because the page draws it when it asks.
        body->mutable_responseparams()->set_clientseqid(query.requestparams().clientseqid());
        body->mutable_responseparams()->set_fundaccount(query.requestparams().fundaccount());
        auto *share = body->add_innerquerystockresponse();
        share->set_securitycode(query.securitycode());
        share->set_marketcode(query.marketcode());
        // The answer as a whole belongs to the credit account asked for, but the share inside it
        // names the ordinary account P701, where the securities lie.
        share->set_fundaccount("P701");
        share->set_totalquantity(3000);
        share->set_availablequantity(3000);
        return answer;
    });
    // The endpoint takes the answer off the bus and passes it on to the desk, so it has to exist
    // before the page sends its query a few lines below.
    MargindeskControllor endpoint(QStringLiteral("Margindesk"), nullptr);
    SingleCollateralWidget page;
    page.setTransferSide(22);
    page.slotSecurityIdChanged("600000.101");
    QVERIFY(page.pendingQueryId());
    auto *available = page.findChild<QLineEdit *>("lineEdit_availableQty");
    // The answer travels through other stages before it arrives, so the check keeps the event loop
    // running until the text changes or the time runs out.
    QTRY_COMPARE(available->text(), QStringLiteral("3000"));
    // The script and the seed belong to objects shared with the following tests, so both are put
    // back here. Left in place, every later credit cash query would be answered with 3000 from
    // P701.
    m_link.gateway.setScript(pb::QueryCreditCashStockRequestMessage, {});
    VexComUtils::GetInstance()->Init(0);
}

// Follows one transfer from the button to the gateway. The order is read from the confirmation
// first and then compared with what the gateway received, which shows that what was confirmed is
// what was sent.
void tst_CollateralTransfer::transferReachesTheGatewayAsConfirmed()
{
    SingleCollateralWidget page;
    page.show();
    // No order before a security is chosen.
    page.slotTransferBtnClicked();
    QVERIFY(!page.confirmDialog());

    page.slotSecurityIdChanged("600000.101");
    // One press of plus gives the stock's step of 100, the quantity expected in the confirmation
    // and in the message.
    page.slotAddQtyBtnClicked();
    page.slotTransferBtnClicked();
    // A QPointer turns null when the dialog is destroyed, so the test can later wait for it to go
    // without touching a dead pointer.
    QPointer<OrderMessageWidget> dialog = page.confirmDialog();
    QVERIFY(dialog);
    // Pressing again while the confirmation is open must leave the same dialog in place. A second
    // one would allow the same transfer to be confirmed twice.
    page.slotTransferBtnClicked();
    QCOMPARE(page.confirmDialog(), dialog.data());
    const TSSingleEntrustField order = dialog->model()->entrustList().at(0);
    QCOMPARE(int(order.side), 22);
    QCOMPARE(int(order.orderType), 1);
    QCOMPARE(int(order.businessType), 99);
    QCOMPARE(double(order.entrustQuantity), 100.0);
    // The stock account is found from the credit account and the market of the security: C701 on
    // market 101 has E701.
    QCOMPARE(RecordText::toQString(order.requestParams.stockAcc), QStringLiteral("E701"));

    const int seen = m_link.gateway.receivedCount(pb::EntrustRequestMsg);
    dialog->slotBtnCommitClicked();
    QTRY_VERIFY(dialog.isNull());
    const auto sent = m_link.gateway.waitForMessage(pb::EntrustRequestMsg, seen + 1);
    QVERIFY(sent);
    QCOMPARE(int(sent->envelope.entrustrequest().side()), 22);
    QCOMPARE(sent->envelope.entrustrequest().entrustquantity(), 100.0);
    QCOMPARE(QString::fromStdString(sent->envelope.entrustrequest().securitycode()), QStringLiteral("600000"));
    // Waiting for the message proves that one came; the exact count proves that no second one came
    // with it.
    QCOMPARE(m_link.gateway.receivedCount(pb::EntrustRequestMsg), seen + 1);
    // The transfer keeps the quantity for the next one.
    QCOMPARE(page.transferQty(), 100);
}

// Both rows start with the same total, so a change in one of them is easy to tell apart. The store
// is changed first and the page is told afterwards, since the notice names an account and carries
// no amounts.
void tst_CollateralTransfer::fundTableFollowsCreditBalances()
{
    SingleCollateralWidget page;
    auto *table = page.findChild<QTableWidget *>("tableWidget_fund");
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(table->item(0, 2)->text(), QStringLiteral("100 0000.50"));
    TSCreditBalanceInfoField balance {};
    mdtest::setText(balance.fundAccount, "C702");
    balance.totalAssets = 1234567.891;
    VexBusinessData::GetInstance()->AddKalCreditFund(balance);
    // The store already holds the new total of C702, yet the row stays as it was: a notice for an
    // account that is not in the table must not redraw the others.
    page.slotUpdateMarginFund({ { KEY_FUND_ACCOUNT, "C999" } });
    QCOMPARE(table->item(1, 2)->text(), QStringLiteral("100 0000.50"));
    page.slotUpdateMarginFund({ { KEY_FUND_ACCOUNT, "C702" } });
    // 1234567.891 is rounded to two decimals and its whole part is grouped by four from the right,
    // giving "123 4567.89".
    QCOMPARE(table->item(1, 2)->text(), QStringLiteral("123 4567.89"));
    QCOMPARE(table->rowCount(), 2);
}

void tst_CollateralTransfer::guideItemsChoosePageAndSide_data()
{
    // Twelve guide items share five stack pages. Items 3 to 8 all lead to the margin page at index
    // 2 and differ by side alone, 9 and 10 share the single transfer page, 11 and 12 the batch
    // page. This is why index and side are checked together.
    QTest::addColumn<int>("item");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("side"); // of the margin page, or the transfer side; 0 when neither
    QTest::newRow("1 collateral buy") << 1 << 0 << 0;
    QTest::newRow("2 collateral sell") << 2 << 1 << 0;
    QTest::newRow("3 margin buy") << 3 << 2 << 14;
    QTest::newRow("4 short sell") << 4 << 2 << 13;
    QTest::newRow("5 buy to repay") << 5 << 2 << 16;
    QTest::newRow("6 sell to repay") << 6 << 2 << 15;
    QTest::newRow("7 direct securities repay") << 7 << 2 << 20;
    QTest::newRow("8 direct cash repay") << 8 << 2 << 21;
    QTest::newRow("9 transfer in") << 9 << 3 << 22;
    QTest::newRow("10 transfer out") << 10 << 3 << 19;
    QTest::newRow("11 batch transfer in") << 11 << 4 << 22;
    QTest::newRow("12 batch transfer out") << 12 << 4 << 19;
}

// Choosing an item has to do two things, bring the right page to the front and set its side. A
// page checked by index alone could still hold the side of another item.
void tst_CollateralTransfer::guideItemsChoosePageAndSide()
{
    QFETCH(int, item);
    QFETCH(int, index);
    QFETCH(int, side);
    TradeWidget stack;
    stack.setGuideItem(item == 1 ? 2 : 1); // start elsewhere, so that the item is a change
    stack.setGuideItem(item);
    QCOMPARE(stack.guideItem(), item);
    QCOMPARE(stack.currentIndex(), index);
    if (index == 2)
        QCOMPARE(stack.marginPage()->tradeSide(), side);
    if (index == 3)
        QCOMPARE(stack.singleCollateralPage()->transferSide(), side);
    if (index == 4)
        QCOMPARE(stack.batchCollateralPage()->transferSide(), side);
}

void tst_CollateralTransfer::batchPresets_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("market");
    QTest::addColumn<double>("holding");
    QTest::addColumn<QString>("preset");
    // Half is cut down to whole steps of the security: 1050 / 2 = 525 gives 500 for a stock with
    // step 100, stays 525 for the Shanghai bond with step 1, and 1055 / 2 = 527.5 gives 520 with
    // step 10. Half of 150 shares is 75, less than one step, hence 0. All drops the fraction but
    // keeps odd lots, so 1234.6 gives 1234.
    QTest::addColumn<qint64>("quantity");
    QTest::newRow("half of 1,050 shares") << "600000" << 101 << 1050.0 << "radioButton_half" << qint64(500);
    QTest::newRow("half of 1,050 of a Shanghai bond") << "019666" << 101 << 1050.0 << "radioButton_half" << qint64(525);
    QTest::newRow("half of 1,055 of a Shenzhen bond") << "112233" << 102 << 1055.0 << "radioButton_half" << qint64(520);
    QTest::newRow("half of 150 shares") << "600000" << 101 << 150.0 << "radioButton_half" << qint64(0);
    QTest::newRow("all of 1,234.6") << "600000" << 101 << 1234.6 << "radioButton_all" << qint64(1234);
    QTest::newRow("zero") << "600000" << 101 << 1234.6 << "radioButton_zero" << qint64(0);
}

void tst_CollateralTransfer::batchPresets()
{
    QFETCH(QString, code);
    QFETCH(int, market);
    QFETCH(double, holding);
    QFETCH(QString, preset);
    QFETCH(qint64, quantity);
    // The position is filed with the credit account itself, because side 19, the transfer out,
    // lists that account's own positions.
    VexBusinessData::GetInstance()->AddKalShare(position("C701", code.toLatin1(), market, holding));
    BatchCollateralWidget page;
    page.show();
    page.setTransferSide(19);
    // A row is identified by account, code and market joined with dots, for instance
    // C701.600000.101. The same code on another market or in another account is a different row.
    QCOMPARE(page.rowKeys(), QStringList { QStringLiteral("C701.%1.%2").arg(code).arg(market) });
    auto *radio = page.findChild<QRadioButton *>(preset);
    // A fresh row already has the quantity 0, so the zero preset would pass without doing
    // anything. All is clicked first to give it 1234 to clear.
    if (preset == QLatin1String("radioButton_zero"))
        QTest::mouseClick(page.findChild<QRadioButton *>("radioButton_all"), Qt::LeftButton);
    QTest::mouseClick(radio, Qt::LeftButton);
    QCOMPARE(page.rows().at(page.rowKeys().at(0)).transferQty, quantity);
    auto *table = page.findChild<QTableWidget *>("tableWidget_position");
    // Column 7 shows the transfer quantity. Table and row data are checked separately, since the
    // orders need the data while the user sees the table.
    QCOMPARE(table->item(0, 7)->text(), QString::number(quantity));
    // Refresh keeps the quantity and clears the preset.
    page.slotRefreshBtnClicked();
    QVERIFY(!radio->isChecked());
    QCOMPARE(page.rows().at(page.rowKeys().at(0)).transferQty, quantity);
}

// Goes through the ways the batch page gets its rows: from local positions without a query, from a
// query matched by its number, and from the credit account's own positions. The gateway's count at
// the end of the first part shows that it really was not asked.
void tst_CollateralTransfer::batchLoadPaths()
{
    VexBusinessData *store = VexBusinessData::GetInstance();
    store->AddKalShare(position("P701", "600000", 101, 1050));
    // These positions lie in P702 but are filed under C702, the account a query names. The page
    // must find them by the credit account and still list them under P702.
    store->AddKalCreditCashPosition("C702", position("P702", "000001", 102, 2000));
    store->AddKalCreditCashPosition("C702", position("P702", "019666", 101, 30));

    // Local positions of a logged-in ordinary account: no query.
    const int seen = m_link.gateway.receivedCount(pb::QueryCreditCashStockRequestMessage);
    {
        BatchCollateralWidget page;
        page.setTransferSide(22);
        QCOMPARE(page.rowKeys(), QStringList { "P701.600000.101" });
        QVERIFY(page.pendingQueryIds().isEmpty());
        page.slotRefreshBtnClicked();
        QVERIFY(page.pendingQueryIds().isEmpty());
    }
    QCOMPARE(m_link.gateway.receivedCount(pb::QueryCreditCashStockRequestMessage), seen);

    // Local positions off: the related credit account is asked; only the matching reply lists rows, sorted.
    mdtest::writeSettings({ { "Login/isUseLocalCashPosition", 0 } });
    // The setting and the relation are in place before the second page is built, so it starts with
    // them; the first page is already destroyed at the end of its block and cannot add queries of
    // its own.
    relate("C702", "P702");
    BatchCollateralWidget page;
    // In the batch page one entry stands ahead of the accounts, so C702 has index 2 here, while in
    // the single page it has index 1.
    page.findChild<QComboBox *>("comboBox_creditFundAccount")->setCurrentIndex(2);
    QCOMPARE(page.findChild<QComboBox *>("comboBox_fundAccount")->currentText(), QStringLiteral("P702"));
    page.setTransferSide(22);
    QCOMPARE(page.pendingQueryIds().size(), 1);
    const auto sent = m_link.gateway.waitForMessage(pb::QueryCreditCashStockRequestMessage, seen + 1);
    QVERIFY(sent);
    QCOMPARE(QString::fromStdString(sent->envelope.querystockrequest().requestparams().fundaccount()),
        QStringLiteral("C702"));
    // Right account, but a number this page never gave out. The account alone must not be enough,
    // or answers to queries of other pages would fill the table.
    page.slotCreditCashPositionChanged({ { KEY_CLIENT_SEQ_ID, "12345678" }, { KEY_FUND_ACCOUNT, "C702" } });
    QVERIFY(page.rowKeys().isEmpty());
    page.slotCreditCashPositionChanged(
        { { KEY_CLIENT_SEQ_ID, QString::number(page.pendingQueryIds().at(0)) }, { KEY_FUND_ACCOUNT, "C702" } });
    QCOMPARE(page.rowKeys(), (QStringList { "P702.000001.102", "P702.019666.101" }));
    // An answered number is taken off the list, so the same notice coming again finds nothing to
    // match.
    QVERIFY(page.pendingQueryIds().isEmpty());

    // Transfer out lists the credit account's own positions; the button says so.
    store->AddKalShare(position("C702", "600000", 101, 300));
    page.setTransferSide(19);
    QCOMPARE(page.rowKeys(), QStringList { "C702.600000.101" });
    QCOMPARE(page.findChild<QPushButton *>("pushButton_transfer")->text(), QStringLiteral("划出"));
}

// Places the same batch twice, once cancelled and once confirmed, and follows the confirmed one
// through the sender's thread to the gateway.
void tst_CollateralTransfer::batchConfirmAndPacedSending()
{
    VexBusinessData *store = VexBusinessData::GetInstance();
    store->AddKalShare(position("P701", "600000", 101, 1000));
    store->AddKalShare(position("P701", "000001", 102, 500));
    store->AddKalShare(position("P701", "510300", 101, 800));
    // 000001 is on market 102, for which init() gives C701 no stock account.
    mdtest::addStockAccount("C701", "E701SZ", 102);
    BatchCollateralWidget page;
    page.show();
    // The sender lives in a thread of its own. The blocking queued call sets the pauses there and
    // returns after they are set, so the batch below surely uses them; from the sender's own
    // thread such a call would wait for itself. The first value is the pause for market 101, the
    // second the one for 102.
    QMetaObject::invokeMethod(page.sender(), "setPauses", Qt::BlockingQueuedConnection, Q_ARG(int, 40), Q_ARG(int, 80));
    page.setTransferSide(22);
    QCOMPARE(page.rowKeys().size(), 3);
    page.slotSelectAllBtnClicked();
    QTest::mouseClick(page.findChild<QRadioButton *>("radioButton_all"), Qt::LeftButton);
    // The third row typed down to 0: confirmed, but not sent.
    auto *table = page.findChild<QTableWidget *>("tableWidget_position");
    // Clicking a cell of the quantity column puts a line edit into it, which is why the editor is
    // looked up after the click.
    page.slotTableItemClicked(2, 7);
    auto *editor = qobject_cast<QLineEdit *>(table->cellWidget(2, 7));
    QVERIFY(editor);
    editor->setText("0");
    // Setting the text in code does not emit editingFinished, so the signal is sent by hand to
    // make the page take the 0 over.
    emit editor->editingFinished();
    QCOMPARE(page.rows().at(page.rowKeys().at(2)).transferQty, 0);

    // Cancelled: nothing leaves.
    const int seen = m_link.gateway.receivedCount(pb::EntrustRequestMsg);
    page.slotTransferBtnClicked();
    QPointer<OrderMessageWidget> dialog = page.confirmDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->model()->rowCount(), 3);
    page.slotTransferBtnClicked();
    QCOMPARE(page.confirmDialog(), dialog.data());
    emit dialog->orderClose();
    QTRY_VERIFY(dialog.isNull());

    // Confirmed: two orders with a quantity, each followed by its market's pause.
    QSignalSpy sent(page.sender(), &SendThread::orderSent);
    QSignalSpy finished(page.sender(), &SendThread::batchFinished);
    page.slotTransferBtnClicked();
    dialog = page.confirmDialog();
    QVERIFY(dialog);
    // Kept as a copy, because the dialog and its model are gone by the time the sent orders are
    // compared with it.
    const QList<TSSingleEntrustField> confirmed = dialog->model()->entrustList();
    dialog->slotBtnCommitClicked();
    QTRY_VERIFY(dialog.isNull());
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(sent.count(), 2);
    // The row set to 0 is the third of the confirmed list, so the first two entries are the ones
    // sent, in the same order. Each must leave with the order number shown in the confirmation.
    for (int i = 0; i < 2; ++i) {
        const TSSingleEntrustField &order = confirmed.at(i);
        QCOMPARE(sent.at(i).at(0).toString(), RecordText::toQString(order.kalOrderNo));
        QCOMPARE(sent.at(i).at(1).toInt(), int(order.marketCode) == 101 ? 40 : 80);
        const auto request = m_link.gateway.waitForMessage(pb::EntrustRequestMsg, seen + 1 + i);
        QVERIFY(request);
        QCOMPARE(int(request->envelope.entrustrequest().side()), 22);
        QCOMPARE(QString::fromStdString(request->envelope.entrustrequest().requestparams().fundaccount()),
            QStringLiteral("C701"));
        QCOMPARE(QString::fromStdString(request->envelope.entrustrequest().kalorderno()),
            RecordText::toQString(order.kalOrderNo));
    }
    QCOMPARE(m_link.gateway.receivedCount(pb::EntrustRequestMsg), seen + 2);
}

// One of two rows cannot be assigned to a credit account. It has to be named to the user and left
// out, while the other row still goes on to the confirmation.
void tst_CollateralTransfer::batchLeavesOutRowsWithoutCreditAccount()
{
    // The gateway put the credit account itself into the positions: no credit account is related to it.
    mdtest::writeSettings({ { "Login/isUseLocalCashPosition", 0 } });
    mdtest::addCreditAccount("C703", "产品三");
    relate("C703", "P703");
    mdtest::addStockAccount("C703", "E703SZ", 102);
    // The record names C703 as the holder, and no credit account is related to C703. The second
    // position names P703, which leads back to C703 and can be ordered.
    VexBusinessData::GetInstance()->AddKalCreditCashPosition("C703", position("C703", "600000", 101, 1000));
    VexBusinessData::GetInstance()->AddKalCreditCashPosition("C703", position("P703", "000001", 102, 500));
    BatchCollateralWidget page;
    page.show();
    page.findChild<QComboBox *>("comboBox_creditFundAccount")->setCurrentIndex(3);
    page.setTransferSide(22);
    page.slotCreditCashPositionChanged(
        { { KEY_CLIENT_SEQ_ID, QString::number(page.pendingQueryIds().at(0)) }, { KEY_FUND_ACCOUNT, "C703" } });
    QCOMPARE(page.rowKeys().size(), 2);
    page.slotSelectAllBtnClicked();
    QTest::mouseClick(page.findChild<QRadioButton *>("radioButton_all"), Qt::LeftButton);
    QString shown;
    // Set up before the button is pressed, because the text is read as soon as the slot returns.
    closeNextBox(&shown);
    page.slotTransferBtnClicked();
    // The message names the row by its key, here under the ordinary account P703, although the
    // position record itself carries C703.
    QVERIFY2(shown.contains("P703.600000.101"), qPrintable(shown));
    QVERIFY(page.confirmDialog());
    const QList<TSSingleEntrustField> orders = page.confirmDialog()->model()->entrustList();
    QCOMPARE(orders.size(), 1);
    QCOMPARE(RecordText::toQString(orders.at(0).requestParams.fundAccount), QStringLiteral("C703"));
    QCOMPARE(RecordText::toQString(orders.at(0).securityCode), QStringLiteral("000001"));
    emit page.confirmDialog()->orderClose();
    QTRY_VERIFY(!page.confirmDialog());
}

// Only the buy page exists at the start; the others are made when a guide item first needs them.
// Callers must therefore expect null from the page getters until then.
void tst_CollateralTransfer::pagesBuiltOnFirstDisplay()
{
    TradeWidget stack;
    QVERIFY(stack.buyPage());
    QVERIFY(!stack.sellPage());
    QVERIFY(!stack.marginPage());
    QVERIFY(!stack.singleCollateralPage());
    QCOMPARE(stack.currentIndex(), 0);

    stack.setAlgoEnabled(false);
    stack.setGuideItem(3);
    MarginTradeWidget *margin = stack.marginPage();
    QVERIFY(margin);
    // The page is built inside its placeholder in the stack, so the stack's indexes stay the same
    // whether a page exists or not.
    QCOMPARE(margin->parentWidget()->objectName(), QStringLiteral("page_margin"));
    QCOMPARE(margin->tradeSide(), 14);
    // The same item again does nothing, even after the side changed by other means.
    margin->setSide(15);
    stack.setGuideItem(3);
    QCOMPARE(margin->tradeSide(), 15);
    stack.setGuideItem(4);
    // Another item of the same page reuses the widget and changes its side. Building it again
    // would lose what the user has entered.
    QCOMPARE(stack.marginPage(), margin);
    QCOMPARE(margin->tradeSide(), 13);
    QVERIFY(!stack.sellPage());

    stack.setGuideItem(9);
    SingleCollateralWidget *single = stack.singleCollateralPage();
    stack.setGuideItem(10);
    QCOMPARE(stack.singleCollateralPage(), single);
    QCOMPARE(single->transferSide(), 19);
}

// The text of the side decides the page: 卖出 leads to item 2 and 买入 to item 1, and the security is
// handed to that page. Any such selection also moves the guide item, so that item and page stay in
// step.
void tst_CollateralTransfer::positionSelections()
{
    TradeWidget stack;
    stack.slotSecurityIdSelected("C701", "600000.101", "卖出", 10.5);
    QCOMPARE(stack.guideItem(), 2);
    QCOMPARE(stack.currentIndex(), 1);
    QVERIFY(stack.sellPage());
    QCOMPARE(stack.sellPage()->securityId(), QStringLiteral("600000.101"));
    stack.slotSecurityIdSelected("C701", "000001.102", "买入", 12.0);
    QCOMPARE(stack.guideItem(), 1);
    QCOMPARE(stack.currentIndex(), 0);
    QCOMPARE(stack.buyPage()->securityId(), QStringLiteral("000001.102"));
    // A side text that is neither buy nor sell must leave item, page and security as they were, so
    // the buy page still holds 000001.102.
    stack.slotSecurityIdSelected("C701", "600000.101", "还款", 10.5);
    QCOMPARE(stack.guideItem(), 1);
    QCOMPARE(stack.currentIndex(), 0);
    QCOMPARE(stack.buyPage()->securityId(), QStringLiteral("000001.102"));
}

// Destroys the page with two of three confirmed orders still unsent. Confirmed orders must not be
// lost because the user closes the page.
void tst_CollateralTransfer::batchUnderWayCompletedAtExit()
{
    VexBusinessData *store = VexBusinessData::GetInstance();
    store->AddKalShare(position("P701", "600000", 101, 1000));
    store->AddKalShare(position("P701", "510300", 101, 800));
    store->AddKalShare(position("P701", "688981", 101, 600));
    const int seen = m_link.gateway.receivedCount(pb::EntrustRequestMsg);
    {
        BatchCollateralWidget page;
        page.show();
        // Long pauses keep the batch open: after the first order has left, the second is still 150
        // ms away, which gives the block time to end in between.
        QMetaObject::invokeMethod(
            page.sender(), "setPauses", Qt::BlockingQueuedConnection, Q_ARG(int, 150), Q_ARG(int, 150));
        page.setTransferSide(22);
        page.slotSelectAllBtnClicked();
        QTest::mouseClick(page.findChild<QRadioButton *>("radioButton_all"), Qt::LeftButton);
        QSignalSpy sent(page.sender(), &SendThread::orderSent);
        page.slotTransferBtnClicked();
        QPointer<OrderMessageWidget> dialog = page.confirmDialog();
        QVERIFY(dialog);
        dialog->slotBtnCommitClicked();
        QTRY_COMPARE(sent.count(), 1);
        // The page goes while the batch is under way: its sender finishes the batch before the thread is joined.
    }
    // The third message shows that the batch was completed after the page went, and the exact
    // count that no order was sent twice on the way out.
    QCOMPARE(m_link.gateway.waitForMessage(pb::EntrustRequestMsg, seen + 3).has_value(), true);
    QCOMPARE(m_link.gateway.receivedCount(pb::EntrustRequestMsg), seen + 3);
}

// After a re-login the gateway's lists no longer name some positions: the login's credit cash-and-stock answer
// takes a cash position out, the login's position answer a credit account's own position. Both collateral pages
// follow, as every other view does: the rows go, the available quantity shown drops to 0.
void tst_CollateralTransfer::pagesFollowARemovalAfterARelogin()
{
    mdtest::writeSettings({ { "Login/isUseLocalCashPosition", 0 } });
    relate("C702", "P702");
    VexBusinessData *store = VexBusinessData::GetInstance();
    // C702 is marked as logged in by hand, since init() does not do so and the test goes on to
    // repeat that account's login.
    store->setFundAccountLoginStatus(QStringLiteral("C702"), true, QStringLiteral("ok"));
    store->AddKalCreditCashPosition("C702", position("P702", "000001", 102, 2000));
    store->AddKalCreditCashPosition("C702", position("P702", "019666", 101, 30));
    store->AddKalShare(position("C702", "600000", 101, 300));
    // The gateway now holds only 000001 as a cash position and no position of C702's own.
    m_link.gateway.setScript(pb::QueryCreditCashStockRequestMessage, [](const vextest::KalMessage &request) {
        std::optional<vextest::KalMessage> answer = vextest::TradeGateway::defaultReply(request);
        const auto &query = request.querystockrequest();
        auto *body = answer->mutable_querystockresponse();
        body->mutable_responseparams()->set_fundaccount(query.requestparams().fundaccount());
        auto *share = body->add_innerquerystockresponse();
        // Just 000001 is named, whatever was asked for. 019666 is in the store but missing from
        // this answer, so the login has to take it out.
        share->set_securitycode("000001");
        share->set_marketcode(pb::MarketCode(102));
        share->set_fundaccount("P702");
        share->set_availablequantity(2000);
        return answer;
    });
    // The answer to message 3021 repeats the account and its property but adds no share, which
    // leaves C702 without any position of its own.
    m_link.gateway.setScript(3021, [](const vextest::KalMessage &request) {
        std::optional<vextest::KalMessage> answer = vextest::TradeGateway::defaultReply(request);
        auto *params = answer->mutable_querystockresponse()->mutable_responseparams();
        params->set_fundaccount(request.querystockrequest().requestparams().fundaccount());
        params->set_assetprop(request.querystockrequest().requestparams().assetprop());
        return answer;
    });
    // Created before the pages, so that it is there for the answers to their first queries as well
    // as for those of the new login.
    MargindeskControllor endpoint(QStringLiteral("Margindesk"), nullptr);

    // Four pages are open at the same time, a batch and a single one for each direction, so that
    // one login has to reach all of them.
    BatchCollateralWidget in;
    in.findChild<QComboBox *>("comboBox_creditFundAccount")->setCurrentIndex(2);
    in.setTransferSide(22);
    // The page's own query is answered: it removes nothing.
    QTRY_COMPARE(in.rowKeys(), (QStringList { "P702.000001.102", "P702.019666.101" }));
    BatchCollateralWidget out;
    out.findChild<QComboBox *>("comboBox_creditFundAccount")->setCurrentIndex(2);
    out.setTransferSide(19);
    QCOMPARE(out.rowKeys(), QStringList { "C702.600000.101" });
    SingleCollateralWidget single;
    single.findChild<QComboBox *>("comboBox_creditFundAccount")->setCurrentIndex(1);
    single.setTransferSide(22);
    single.slotSecurityIdChanged("019666.101");
    auto *available = single.findChild<QLineEdit *>("lineEdit_availableQty");
    QTRY_COMPARE(available->text(), QStringLiteral("30"));
    SingleCollateralWidget singleOut;
    singleOut.findChild<QComboBox *>("comboBox_creditFundAccount")->setCurrentIndex(1);
    singleOut.setTransferSide(19);
    singleOut.slotSecurityIdChanged("600000.101");
    auto *availableOut = singleOut.findChild<QLineEdit *>("lineEdit_availableQty");
    QCOMPARE(availableOut->text(), QStringLiteral("300"));

    // Repeats the login queries for C702. From here on the test touches no page; whatever changes
    // below comes from the notices about the removed positions.
    KalDataInit::GetInstance()->reInitFundAccount(QStringLiteral("C702"));
    QTRY_COMPARE(in.rowKeys(), QStringList { "P702.000001.102" });
    // The visible table is checked besides the row data, since a removed row must not stay on the
    // screen.
    QCOMPARE(in.findChild<QTableWidget *>("tableWidget_position")->rowCount(), 1);
    QTRY_COMPARE(available->text(), QStringLiteral("0"));
    QTRY_VERIFY(out.rowKeys().isEmpty());
    QCOMPARE(out.findChild<QTableWidget *>("tableWidget_position")->rowCount(), 0);
    QTRY_COMPARE(availableOut->text(), QStringLiteral("0"));
    // Both scripts are taken out again because the gateway is shared by the whole run.
    m_link.gateway.setScript(pb::QueryCreditCashStockRequestMessage, {});
    m_link.gateway.setScript(3021, {});
}

// Supplies main() and runs the class. The moc output is included below because the class with
// Q_OBJECT is declared in this .cpp and not in a header.
QTEST_MAIN(tst_CollateralTransfer)
#include "tst_collateraltransfer.moc"
