/*
 * Tests the order view from its cell texts and filter up to the whole page, against a scripted
 * gateway and the process-wide order store. Orders pushed through the session reach the store, a
 * model's worker thread loads the rows that its filter accepts, and the tests read them back
 * through the model, the page or an exported file. Cancels go the other way, from a picked or
 * double-clicked row to the request that the gateway receives. Loads and answers arrive
 * asynchronously, so most results are polled for or awaited at the gateway. The store and the
 * gateway's message log are shared by the test slots, which therefore use order numbers or
 * accounts of their own and compare message counts with a count taken beforehand.
 */
#include "ViewSession.h"

#include <EntrustDetailDataSet.h>
#include <EntrustDetailDelegate.h>
#include <EntrustDetailFilter.h>
#include <EntrustDetailModel.h>
#include <EntrustDetailWidget.h>
#include <HVHorizontalHeaderView.h>
#include <HVTableView.h>
#include <MessageIdentifiers.h>
#include <SkinChangeInterface.h>
#include <TransationBackstage.h>
#include <VexComUtils.h>
#include <VexCommonMetaTypes.h>

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

using namespace viewtest;

namespace {

// Side comes before status here, while the rows given to pushOrders name the status first. The
// quantity also fills the executed quantity, so one value serves the tests of columns 5 and 9.
TSEntrustEntityField record(int side, int status, int insertTime, double quantity, double dealPrice, int orderType)
{
    // Value initialisation zeroes the whole struct, so text fields that are not set below read as
    // empty strings.
    TSEntrustEntityField order {};
    fixtures::setText(order.custId, "1001");
    fixtures::setText(order.securityCode, "600000");
    fixtures::setText(order.entrustNo, "E1");
    order.marketCode = TSMarketCodeEnum(101);
    order.side = TSSideEnum(side);
    order.ordStatus = TSOrderStatusEnum(status);
    order.InsertTime = insertTime;
    order.entrustQuantity = quantity;
    order.cumQty = quantity;
    order.entrustPrice = 10.5;
    order.dealPrice = dealPrice;
    order.orderType = TSOrderTypeEnum(orderType);
    return order;
}

// The gateway's answer to a day's order read, to the request's id and account, of the asset kind assetProp; the
// orders are the caller's to add.
vextest::KalMessage entrustReadReply(const vextest::KalMessage &request, const char *assetProp)
{
    // The reply repeats the request's sequence id and account, as an answer to that very request
    // would.
    const auto &params = request.queryentrustrequest().requestparams();
    vextest::KalMessage reply;
    reply.set_messagetype(viewtest::pb::QueryEntrustResponseMsg);
    auto *header = reply.mutable_queryentrustresponse()->mutable_responseparams();
    header->set_clientseqid(params.clientseqid());
    header->set_fundaccount(params.fundaccount());
    header->set_custid(params.fundaccount());
    // This value decides in which family the answer's orders are filed: the tests below pass "7"
    // for the credit family and "0" for the ordinary one, whatever the account itself is.
    header->set_assetprop(assetProp);
    return reply;
}

// A page whose confirmation and save dialogs answer as the test says.
class ScriptedEntrustWidget : public EntrustDetailWidget
{
public:
    using EntrustDetailWidget::EntrustDetailWidget;
    bool confirm = true;
    // Left empty, it plays a save dialog that was closed without a choice.
    QString exportFile;
    QString proposedPath;

protected:
    // Answering at once keeps a modal dialog from blocking the test; the flag can be changed
    // between two double clicks.
    bool confirmCancel() override { return confirm; }
    QString chooseExportFile(const QString &defaultPath) override
    {
        proposedPath = defaultPath;
        return exportFile;
    }
};

} // namespace

// Qt Test runs the slots in the order of their declaration, and what one slot adds to the store is
// still there for the next. A new slot must therefore be placed with care: the filter bar's
// account lists and the row count of the first load are checked before later slots add accounts
// and orders.
class tst_EntrustView : public QObject
{
    Q_OBJECT

    ViewSession m_session;

    // A pace interval of 0 keeps the worker from spacing out its rounds, so the polling checks
    // need not wait for it. The tests call this before they set the first conditions on the model.
    static void prepare(EntrustDetailModel &model) { model.workerThread()->setPaceInterval(0); }

private slots:
    void initTestCase();
    void cleanupTestCase() { drainToasts(); }
    void cells_data();
    void cells();
    void securityNameFallsBackToNewShares();
    void filterConditions_data();
    void filterConditions();
    void filterBarConditions();
    void loadsSortsAndFollowsTheHub();
    void picksAndCancelsThroughTheGateway();
    void exportWritesTheRowsAsShown();
    void bothFamiliesAndCreditCancels();
    void pageColumnsSortingAndRefresh();
    void pageDoubleClickAndExportToasts();
    void orderHeaderAndDelegate();
    // Late: it adds an order to the store.
    void updatesOfShownOrdersRedrawTheirRowsInPlace();
    void anOrderInBothFamiliesShowsOneRecord_data();
    void anOrderInBothFamiliesShowsOneRecord();
    void aCancelledOrderOfOneFamilyNeverShowsWorking_data();
    void aCancelledOrderOfOneFamilyNeverShowsWorking();
    // Last: its last row takes the trade link down for good.
    void cancelAnswersShowTheirOutcome_data();
    void cancelAnswersShowTheirOutcome();
};

void tst_EntrustView::initTestCase()
{
    // The meta types are registered before the session starts and before any model exists, since
    // signals between threads can carry only types known to Qt.
    VexCommon::registerMetaTypes();
    // Accounts 1001 and 1002 are ordinary ones of kind "0", 2001 is a credit account of kind "7".
    // The bar in the second product name is deliberate input: row keys are separated by bars too.
    addAccount("1001", "0", "产品A");
    addAccount("1002", "0", "产品|B");
    addAccount("2001", "7", "信用产品");
    fixtures::setLoginUser("trader1");
    VexBusinessData::GetInstance()->AddSecurityInfo(
        { fixtures::security("600000", 101, 2, "浦发银行"), fixtures::security("000001", 102, 2, "平安银行") });
    QVERIFY(m_session.start());
    // Cancels stay unanswered: the tests answer them through the hub themselves.
    m_session.gateway.setScript(viewtest::pb::SingleCancellationRequestMsg,
        [](const vextest::KalMessage &) { return std::optional<vextest::KalMessage>(); });
    // Each row reads account, order number, status, side, time, code, market, quantity, price and
    // remark. Statuses 8 and 18 are the finished ones, filled and cancelled, and get no box. The
    // remarks of E3 and E4 are there for the export test, one with a separator and one that looks
    // like a formula.
    QVERIFY(m_session.pushOrders({
        { "1001", "E1", 2, 1, 93005000, "600000", 101, 1000, 10.5, "" },
        { "1001", "E2", 8, 2, 100000000, "000001", 102, 200, 11, "" },
        { "1002", "E3", 7, 1, 94500000, "600000", 101, 300, 10.2, "a,b" },
        { "1002", "E4", 18, 2, 95000000, "000001", 102, 400, 9.9, "=1+2" },
        { "2001", "C1", 2, 14, 93100000, "600000", 101, 500, 10.4, "" },
    }));
}

void tst_EntrustView::cells_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("time");
    QTest::addColumn<double>("quantity");
    QTest::addColumn<double>("dealPrice");
    QTest::addColumn<int>("orderType");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("role");
    QTest::addColumn<QVariant>("expected");

    // The rows below give side, status, time, quantity, execution price, order type, column, role
    // and expected value. The roles are Qt's numbers: 0 is the display text, 3 the tooltip, 7 the
    // alignment, 8 the background, 9 the text colour and 256 the first user role, under which the
    // raw value is handed out.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("eight-digit time padded")
        << 1 << 2 << 93015123 << 1000. << 10. << 2 << 12 << 0 << QVariant("09:30:15");
    QTest::newRow("time 0") << 1 << 2 << 0 << 1000. << 10. << 2 << 12 << 0 << QVariant("00:00:00");
    QTest::newRow("nine-digit time") << 1 << 2 << 150000000 << 1000. << 10. << 2 << 12 << 0 << QVariant("15:00:00");
    QTest::newRow("quantity rounds") << 1 << 2 << 0 << 1499.6 << 10. << 2 << 5 << 0 << QVariant("1500");
    // Side 21 alone changes the format of the executed quantity: 1234.567 is shown with two
    // decimals as "1234.57", while the quantity of a plain buy above is rounded to a whole number,
    // 1499.6 to "1500".
    QTest::newRow("direct repayment keeps cents")
        << 21 << 2 << 0 << 1234.567 << 10. << 2 << 9 << 0 << QVariant("1234.57");
    QTest::newRow("order price three decimals") << 1 << 2 << 0 << 1. << 10. << 2 << 6 << 0 << QVariant("10.500");
    // A price that is not a number must read as zero and not as "nan".
    QTest::newRow("NaN execution price") << 1 << 2 << 0 << 1. << nan << 2 << 10 << 0 << QVariant("0.000");
    QTest::newRow("limit") << 1 << 2 << 0 << 1. << 1. << 2 << 15 << 0 << QVariant("限价");
    QTest::newRow("market 10") << 1 << 2 << 0 << 1. << 1. << 10 << 15 << 0 << QVariant("市价");
    QTest::newRow("type 4 unknown") << 1 << 2 << 0 << 1. << 1. << 4 << 15 << 0 << QVariant("未识别");
    QTest::newRow("type 11 unknown") << 1 << 2 << 0 << 1. << 1. << 11 << 15 << 0 << QVariant("未识别");
    QTest::newRow("fee always dashes") << 1 << 2 << 0 << 1. << 1. << 2 << 11 << 0 << QVariant("--");
    QTest::newRow("trader fixed") << 1 << 2 << 0 << 1. << 1. << 2 << 21 << 3 << QVariant("交易员");
    QTest::newRow("account kind") << 1 << 2 << 0 << 1. << 1. << 2 << 20 << 0 << QVariant("现货账户");
    QTest::newRow("name from security info") << 1 << 2 << 0 << 1. << 1. << 2 << 4 << 0 << QVariant("浦发银行");
    QTest::newRow("product name") << 1 << 2 << 0 << 1. << 1. << 2 << 2 << 0 << QVariant("产品A");
    QTest::newRow("void status red") << 1 << 9 << 0 << 1. << 1. << 2 << 18 << 9 << QVariant(QColor("#ff0000"));
    // The expected colour is looked up in the skin in use when the row is built, so the test
    // checks which skin key a cell uses and not a fixed colour.
    const auto skin = [](const char *key) {
        return QVariant(QColor(SkinChangeInterface::getInstance()->getSkinValue(QLatin1String(key))));
    };
    QTest::newRow("subscription red text") << 9 << 2 << 0 << 1. << 1. << 2 << 7 << 9 << skin("tableTextRed");
    QTest::newRow("subscription green cell")
        << 9 << 2 << 0 << 1. << 1. << 2 << 7 << 8 << skin("tableCellBackgroundGreen");
    QTest::newRow("margin buy red cell") << 14 << 2 << 0 << 1. << 1. << 2 << 7 << 8 << skin("tableCellBackgroundRed");
    QTest::newRow("account column colour")
        << 1 << 2 << 0 << 1. << 1. << 2 << 14 << 9 << skin("OrderConfirmModel_pt_fa");
    QTest::newRow("plain status colour") << 1 << 8 << 0 << 1. << 1. << 2 << 8 << 9 << skin("basicFontColor");
    QTest::newRow("raw status") << 1 << 17 << 0 << 1. << 1. << 2 << 8 << 256 << QVariant(17);
    QTest::newRow("raw time") << 1 << 2 << 93015123 << 1. << 1. << 2 << 12 << 256 << QVariant(93015123);
    // The alignments are sums of Qt's flags: 130 is right (2) plus vertically centred (128), 132
    // is horizontally centred (4) plus the same 128.
    QTest::newRow("right-aligned quantity") << 1 << 2 << 0 << 1. << 1. << 2 << 9 << 7 << QVariant(130);
    QTest::newRow("centred row number") << 1 << 2 << 0 << 1. << 1. << 2 << 1 << 7 << QVariant(132);
    // One record cannot know its place in the table, so the data set answers with an invalid
    // variant here and the model supplies the number.
    QTest::newRow("row number left to the model") << 1 << 2 << 0 << 1. << 1. << 2 << 1 << 0 << QVariant();
    // The columns run from 0 to 21, so 22 is the first one outside.
    QTest::newRow("column 22 outside") << 1 << 2 << 0 << 1. << 1. << 2 << 22 << 0 << QVariant();
}

void tst_EntrustView::cells()
{
    QFETCH(int, side);
    QFETCH(int, status);
    QFETCH(int, time);
    QFETCH(double, quantity);
    QFETCH(double, dealPrice);
    QFETCH(int, orderType);
    QFETCH(int, column);
    QFETCH(int, role);
    QFETCH(QVariant, expected);
    const TSEntrustEntityField order = record(side, status, time, quantity, dealPrice, orderType);
    const QVariant kal = EntrustDetailDataSet::KalDataSet::data(order, column, role);
    QCOMPARE(kal, expected);
    // Both families must give the same cell for the same record. That includes the account kind,
    // which comes from the record and not from the class that is asked.
    QCOMPARE(EntrustDetailDataSet::CreditDataSet::data(order, column, role), expected);
    // A cell's tooltip repeats its display text, so each display row of the table checks the
    // tooltip as well.
    if (role == Qt::DisplayRole)
        QCOMPARE(EntrustDetailDataSet::KalDataSet::data(order, column, Qt::ToolTipRole), expected);

    auto *scheme = EntrustDetailDataSet::KalDataSet::Instance();
    QCOMPARE(scheme, EntrustDetailDataSet::KalDataSet::Instance());
    QCOMPARE(scheme->columnCount(), 22);
    // Titles outside 0 to 21 are empty strings, so a caller may ask for any column number.
    QCOMPARE(scheme->headerAt(-1), QString());
    QCOMPARE(scheme->headerAt(22), QString());
    QCOMPARE(scheme->headerAt(12), QString("委托时间"));
}

void tst_EntrustView::securityNameFallsBackToNewShares()
{
    TSNewSharesInfoField issue {};
    fixtures::setText(issue.securityName, "新股申购");
    fixtures::setText(issue.securityCode, "732001");
    issue.marketCode = TSMarketCodeEnum(101);
    VexBusinessData::GetInstance()->UpdateVexHrNewSharesInfo("1001", issue);
    // Side 9 is a subscription. The record starts with the code 600000 and gets the new issue's
    // code on the next line, which is what leads to the name filed above.
    TSEntrustEntityField order = record(9, 2, 0, 1, 1, 2);
    fixtures::setText(order.securityCode, "732001");
    QCOMPARE(EntrustDetailDataSet::KalDataSet::data(order, 4, Qt::DisplayRole), QVariant("新股申购"));
    fixtures::setText(order.securityCode, "999999");
    QCOMPARE(EntrustDetailDataSet::KalDataSet::data(order, 4, Qt::DisplayRole), QVariant(QString("")));
    // A subscription is named from the new issues only, even when the code is a listed security.
    fixtures::setText(order.securityCode, "600000");
    QCOMPARE(EntrustDetailDataSet::KalDataSet::data(order, 4, Qt::DisplayRole), QVariant(QString("")));
}

void tst_EntrustView::filterConditions_data()
{
    QTest::addColumn<int>("api");
    QTest::addColumn<QVariantMap>("conditions");
    QTest::addColumn<QString>("kept");

    // Side 99 stands for all sides. It has to be given explicitly, as the row without conditions
    // shows.
    const QVariantMap all { { "tradeSide", 99 } };
    QTest::newRow("everything") << 1 << all << "E1 E2 E3 E4 E5";
    QTest::newRow("account exact") << 1 << QVariantMap { { "fundAccount", "1002" }, { "tradeSide", 99 } } << "E3 E4";
    // The text is searched for anywhere in the code, not only at its start: 006001 of E5 contains
    // "600", whereas 000601 of E4 does not.
    QTest::newRow("code 600 anywhere") << 1 << QVariantMap { { "securityCode", "600" }, { "tradeSide", 99 } }
                                       << "E1 E3 E5";
    QTest::newRow("cancellable only hides filled and cancelled")
        << 1 << QVariantMap { { "revocable", true }, { "tradeSide", 99 } } << "E1 E3 E5";
    QTest::newRow("sells") << 1 << QVariantMap { { "tradeSide", 2 } } << "E2 E4";
    // A missing entry in the map reads as 0, and no order below has side 0, so nothing is kept.
    QTest::newRow("missing side is side 0, not all") << 1 << QVariantMap() << "";
    // Kind 0 judges the same status numbers by a rule of its own: it keeps 7, 18 and 0 and drops 2
    // and 8, while kind 1 keeps 2, 7 and 0 and drops 8 and 18.
    QTest::newRow("older family cancellable rule")
        << 0 << QVariantMap { { "revocable", true }, { "tradeSide", 99 } } << "E3 E4 E5";
    // For this kind the conditions do not count at all: neither the unknown account nor the
    // missing side removes a row.
    QTest::newRow("kind 5 keeps all") << 5 << QVariantMap { { "fundAccount", "x" } } << "E1 E2 E3 E4 E5";
}

void tst_EntrustView::filterConditions()
{
    QFETCH(int, api);
    QFETCH(QVariantMap, conditions);
    QFETCH(QString, kept);
    EntrustDetailFilter filter(api);
    filter.setFilterConditions(conditions);
    QStringList accepted;
    // The five orders differ in just the fields the filter looks at: sides 1, 2, 1, 2, 14,
    // statuses 2, 8, 7, 18, 0, two accounts and four codes. Changing one of them alters the
    // expected lists of several rows above.
    const QList<TSEntrustEntityField> orders {
        [] {
            auto o = record(1, 2, 0, 1, 1, 2);
            fixtures::setText(o.entrustNo, "E1");
            return o;
        }(),
        [] {
            auto o = record(2, 8, 0, 1, 1, 2);
            fixtures::setText(o.entrustNo, "E2");
            fixtures::setText(o.securityCode, "000001");
            return o;
        }(),
        [] {
            auto o = record(1, 7, 0, 1, 1, 2);
            fixtures::setText(o.entrustNo, "E3");
            fixtures::setText(o.custId, "1002");
            return o;
        }(),
        [] {
            auto o = record(2, 18, 0, 1, 1, 2);
            fixtures::setText(o.entrustNo, "E4");
            fixtures::setText(o.custId, "1002");
            fixtures::setText(o.securityCode, "000601");
            return o;
        }(),
        [] {
            auto o = record(14, 0, 0, 1, 1, 2);
            fixtures::setText(o.entrustNo, "E5");
            fixtures::setText(o.securityCode, "006001");
            return o;
        }(),
    };
    for (const TSEntrustEntityField &order : orders) {
        // The filter takes the order wrapped in a variant, so the record type has to be known to
        // Qt's meta type system.
        if (filter.filterAcceptRows(QVariant::fromValue(order)))
            accepted << QString::fromLatin1(order.entrustNo);
    }
    QCOMPARE(accepted.join(' '), kept);
    // The account is handed back as it was set, also for the kind that ignores it; without an
    // account in the map it is an empty string.
    QCOMPARE(filter.currentFundAccount(), conditions.value("fundAccount").toString());
}

void tst_EntrustView::filterBarConditions()
{
    EntrustDetailFilterBar spot(1);
    auto *accounts = spot.findChild<QComboBox *>("cmbBoxFundAccount");
    auto *sides = spot.findChild<QComboBox *>("cmbBoxTradeSide");
    auto *code = spot.findChild<QLineEdit *>("lineEditSecurityCode");
    QVERIFY(accounts && sides && code);
    // A fresh bar already names side 99, so an untouched bar accepts all sides and does not fall
    // into the side 0 case of the filter.
    QCOMPARE(spot.filterConditions(),
        QVariantMap({ { "fundAccount", "" }, { "securityCode", "" }, { "revocable", false }, { "tradeSide", 99 } }));
    QCOMPARE(sides->count(), 6);
    QCOMPARE(accounts->itemText(0), QString("全部"));

    QSignalSpy changed(&spot, &AbstractFilterBar::filterConditionsChanged);
    accounts->setCurrentIndex(accounts->findText("1002"));
    QCOMPARE(spot.filterConditions().value("fundAccount").toString(), QString("1002"));
    // The first entry reads "全部" but yields an empty account, which the filter takes as no
    // restriction. Its text must not end up in the conditions.
    accounts->setCurrentIndex(0);
    QCOMPARE(spot.filterConditions().value("fundAccount").toString(), QString());
    QTest::keyClicks(code, "60");
    QCOMPARE(spot.filterConditions().value("securityCode").toString(), QString("60"));
    QCOMPARE(changed.count(), 4); // two account choices, one per keystroke
    // Choosing the side from code is announced like a choice by hand, hence the fifth signal.
    spot.changeTradeSide(TSSideEnum(2));
    QCOMPARE(spot.filterConditions().value("tradeSide").toInt(), 2);
    QCOMPARE(changed.count(), 5);

    EntrustDetailFilterBar credit(2);
    // The credit bar has its own, longer list of sides, twelve entries against six.
    QCOMPARE(credit.findChild<QComboBox *>("cmbBoxTradeSide")->count(), 12);
    // A side that the list does not hold leaves the choice where it was, here at 99 for all.
    credit.changeTradeSide(TSSideEnum(3)); // not a credit side
    QCOMPARE(credit.filterConditions().value("tradeSide").toInt(), 99);
    auto *creditAccounts = credit.findChild<QComboBox *>("cmbBoxFundAccount");
    // One entry for all accounts and one for 2001: the ordinary accounts are left out of the
    // credit bar. The count holds as long as no earlier test adds another credit account.
    QCOMPARE(creditAccounts->count(), 2);
    QCOMPARE(creditAccounts->itemText(1), QString("2001"));
}

void tst_EntrustView::loadsSortsAndFollowsTheHub()
{
    // Kind 1 is the ordinary family, so the credit order C1 is missing from the four rows expected
    // below.
    EntrustDetailFilter filter(1);
    filter.setFilterConditions({ { "tradeSide", 99 } });
    EntrustDetailModel model(&filter);
    // The tester listens to the model's signals and fails the test at once when rows, resets or
    // indexes break the rules of Qt's item models.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    prepare(model);
    QSignalSpy loaded(&model, &EntrustDetailModel::endLoad);
    model.setFilterConditions({ { "tradeSide", 99 } });
    QTRY_COMPARE(model.rowCount(), 4);
    QCOMPARE(model.columnCount(), 22);
    // Newest first: the 10:00 order before the 09:30 one, whose nine-digit time prefixes compare as text.
    QCOMPARE(column(model, 16), QStringList({ "E2", "E4", "E3", "E1" }));
    QCOMPARE(column(model, 1), QStringList({ "1", "2", "3", "4" }));
    // The user role of column 0 is the state of the row's box: -1 for no box, 0 for unpicked, 2
    // for picked. E2 is filled and E4 cancelled, so these two have none.
    QCOMPARE(column(model, 0, Qt::UserRole), QStringList({ "-1", "-1", "0", "0" }));
    // A product name holding "|" still reads its rows.
    QCOMPARE(model.data(model.index(1, 2)).toString(), QString("产品|B"));

    // Reversing the time column only flips the rows.
    // Counts only the model's own requests; the hub may ask for a reload from its thread at any time.
    int began = 0;
    // The direct connection runs the lambda in the thread that emits, which is what makes the
    // thread check inside it meaningful. With a queued connection each call would arrive on the
    // main thread and be counted.
    connect(
        &model, &EntrustDetailModel::beginLoad, this,
        [&began] { began += QThread::currentThread() == qApp->thread() ? 1 : 0; }, Qt::DirectConnection);
    model.sort(12, Qt::AscendingOrder);
    QCOMPARE(began, 0);
    QCOMPARE(column(model, 16), QStringList({ "E1", "E3", "E4", "E2" }));

    // Product names group the orders.
    loaded.clear();
    // Another sort column needs new keys, so this time a load is requested, unlike the reversal
    // above.
    model.sort(2, Qt::AscendingOrder);
    QCOMPARE(began, 1);
    QTRY_COMPARE(column(model, 2), QStringList({ "产品A", "产品A", "产品|B", "产品|B" }));
    // Within one product the orders go by time, here oldest first: E1 at 09:30 before E2 at 10:00,
    // then E3 at 09:45 before E4 at 09:50.
    QCOMPARE(column(model, 16), QStringList({ "E1", "E2", "E3", "E4" }));
    QVERIFY(model.isSortableColumn(2) && model.isSortableColumn(12) && !model.isSortableColumn(5));

    // A new order pushed through the gateway reaches the view through the bus and the hub.
    loaded.clear();
    // Nothing is called on the model here. The row count can reach 5 only if the push travels the
    // whole way to it.
    QVERIFY(m_session.pushOrders({ { "1001", "E9", 2, 1, 93500000 } }));
    QTRY_COMPARE(model.rowCount(), 5);

    // Kind 0 has no columns in this model, and a time column that is sortable elsewhere must be
    // refused.
    EntrustDetailFilter none(0);
    EntrustDetailModel empty(&none);
    QCOMPARE(empty.columnCount(), 0);
    QVERIFY(!empty.isSortableColumn(12));
}

void tst_EntrustView::picksAndCancelsThroughTheGateway()
{
    // An account of its own keeps the rows and boxes of this test apart from the orders that other
    // tests push.
    addAccount("1003", "0", "产品C");
    QVERIFY(m_session.pushOrders({ { "1003", "P1", 2, 1, 90000000 }, { "1003", "P2", 2, 2, 90100000 },
        { "1003", "P3", 7, 1, 90200000 }, { "1003", "P4", 0, 1, 90300000 }, { "1003", "P5", 8, 1, 90400000 } }));
    EntrustDetailFilter filter(1);
    EntrustDetailModel model(&filter);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    prepare(model);
    QSignalSpy loaded(&model, &EntrustDetailModel::endLoad);
    // Three signals are followed: the state of the select-all box (0 none, 1 some, 2 all), whether
    // anything is picked at all, and the number of orders in a cancel.
    QSignalSpy global(&model, &EntrustDetailModel::globalCheckstateChanged);
    QSignalSpy hasChecked(&model, &EntrustDetailModel::isHasCheckedItem);
    QSignalSpy repealed(&model, &EntrustDetailModel::repealResult);
    model.setFilterConditions({ { "fundAccount", "1003" }, { "tradeSide", 99 } });
    QTRY_COMPARE(model.rowCount(), 5);
    // Rows newest first: P5 (filled), P4, P3, P2, P1.
    QCOMPARE(column(model, 0, Qt::UserRole), QStringList({ "-1", "0", "0", "0", "0" }));
    // The view has five rows, so row 7 gives an invalid index and the write is refused.
    QVERIFY(!model.setData(model.index(7, 0), 2, Qt::UserRole));
    QVERIFY(model.setData(model.index(1, 5), 2, Qt::DisplayRole)); // another cell: accepted, nothing changes

    // Two of four picked: some; all four: all.
    QVERIFY(model.setData(model.index(1, 0), 2, Qt::UserRole));
    QVERIFY(model.setData(model.index(2, 0), 2, Qt::UserRole));
    // Each write to a box is followed by one report of the overall state, but not at once, so the
    // count is polled: two writes so far, four after the next pair.
    QTRY_COMPARE(global.count(), 2);
    QCOMPARE(global.last().at(0).toInt(), 1);
    QVERIFY(hasChecked.last().at(0).toBool());
    // Unpicking a row twice does not drive the pick count below the rows still picked.
    QVERIFY(model.setData(model.index(1, 0), 0, Qt::UserRole));
    QVERIFY(model.setData(model.index(1, 0), 0, Qt::UserRole));
    QTRY_COMPARE(global.count(), 4);
    QVERIFY(hasChecked.last().at(0).toBool());
    // P3 in row 2 is still picked after row 1 was unpicked twice. A count that simply went down
    // with each write would be 0 here and report that nothing is picked.
    QCOMPARE(global.last().at(0).toInt(), 1);

    // Select-all leaves finished orders without a box.
    model.setGlobalCheckstate(2);
    QTRY_COMPARE(column(model, 0, Qt::UserRole), QStringList({ "-1", "2", "2", "2", "2" }));

    // Batch cancel: four requests at the gateway, each for its own order.
    const int before = m_session.gateway.receivedCount(viewtest::pb::SingleCancellationRequestMsg);
    model.repealSelectedEntrusts();
    // The batch is reported once, with the number of orders in it, and not once per order.
    QTRY_COMPARE(repealed.count(), 1);
    QCOMPARE(repealed.last().at(0).toInt(), 4);
    // The picks are given up with the cancel itself and do not wait for the answers, which the
    // script holds back.
    QCOMPARE(hasChecked.last().at(0).toBool(), false);
    QCOMPARE(global.last().at(0).toInt(), 0);
    QVERIFY(m_session.gateway.waitForMessage(viewtest::pb::SingleCancellationRequestMsg, before + 4));
    QStringList cancelled;
    for (const vextest::ReceivedMessage &message : m_session.gateway.received()) {
        if (message.envelope.messagetype() != viewtest::pb::SingleCancellationRequestMsg)
            continue;
        const auto &request = message.envelope.singlecancellationrequest();
        // The log holds the messages of the whole session, so cancels for other accounts are
        // skipped before the fields are checked.
        if (request.requestparams().fundaccount() != "1003")
            continue;
        QCOMPARE(request.requestparams().assetprop(), std::string("0"));
        QCOMPARE(request.requestparams().tradername(), std::string("trader1"));
        QVERIFY(!request.kalorderno().empty());
        cancelled << QString::fromStdString(request.origentrustno());
    }
    // The requests may arrive in any order; sorting makes the comparison depend on the set of
    // orders alone.
    cancelled.sort();
    QCOMPARE(cancelled, QStringList({ "P1", "P2", "P3", "P4" }));
    // The four orders are still working, because no answer came. They keep their boxes, now
    // unpicked.
    QCOMPARE(column(model, 0, Qt::UserRole), QStringList({ "-1", "0", "0", "0", "0" }));

    // The next reload after a select-all and a cancel does not pick the rows again.
    loaded.clear();
    // Asks for a reload by hand. A remembered select-all would show here as picked boxes.
    model.slotUpdateData(0);
    QTRY_VERIFY(loaded.count() >= 1);
    QCOMPARE(column(model, 0, Qt::UserRole), QStringList({ "-1", "0", "0", "0", "0" }));

    // A single cancel names the row shown, also while other rows stay picked (which keeps the button enabled).
    QVERIFY(model.setData(model.index(4, 0), 2, Qt::UserRole)); // P1
    QTRY_VERIFY(hasChecked.last().at(0).toBool());
    model.repealClickedEntrusts(1); // P4, shown in row 1
    QTRY_COMPARE(repealed.count(), 2);
    // One order was cancelled, although another was picked. The pick of P1 in row 4 takes no part
    // in it and survives.
    QCOMPARE(repealed.last().at(0).toInt(), 1);
    QVERIFY(hasChecked.last().at(0).toBool());
    const auto last = m_session.gateway.waitForMessage(viewtest::pb::SingleCancellationRequestMsg, before + 5);
    QVERIFY(last);
    QCOMPARE(last->envelope.singlecancellationrequest().origentrustno(), std::string("P4"));
    QCOMPARE(column(model, 0, Qt::UserRole), QStringList({ "-1", "0", "0", "0", "2" }));

    // Nothing picked: nothing sent, no result.
    model.setGlobalCheckstate(0);
    model.repealSelectedEntrusts();
    loaded.clear();
    // When nothing is sent there is no result to wait for. Two further loads are awaited instead,
    // so that the counts below are not compared before the worker had time to act on the calls.
    QTRY_VERIFY(loaded.count() >= 2);
    QCOMPARE(repealed.count(), 2);
    QCOMPARE(m_session.gateway.receivedCount(viewtest::pb::SingleCancellationRequestMsg), before + 5);
}

void tst_EntrustView::exportWritesTheRowsAsShown()
{
    QTemporaryDir dir;
    EntrustDetailFilter filter(1);
    EntrustDetailModel model(&filter);
    prepare(model);
    QSignalSpy loaded(&model, &EntrustDetailModel::endLoad);
    QSignalSpy recorded(&model, &EntrustDetailModel::recordResult);
    // Account 1002 has just E3 and E4. Their number and order are fixed, so the file can be
    // compared byte by byte.
    model.setFilterConditions({ { "fundAccount", "1002" }, { "tradeSide", 99 } });
    QTRY_COMPARE(model.rowCount(), 2);
    model.record(dir.filePath("orders.csv"));
    QTRY_COMPARE(recorded.count(), 1);
    QCOMPARE(recorded.at(0), QVariantList({ true, 2 }));
    // A separator inside a text is quoted; a formula-like text is written so that it stays text.
    const QByteArray expected
        = "序号,产品名称,证券代码,证券名称,委托数量,委托价格,委托方向,委托状态,成交数量,成交价格,"
          "成交费用,委托时间,市场类别,资金账户,报价类型,委托编号,客户订单编号,备注,算法母单编号,资产属性\n"
          "1,产品|B,000001,平安银行,400,9.900,卖出,已撤,0,0.000,--,09:50:00,深交所,1002,限价,E4,KE4,'=1+2,0,"
          "现货账户\n"
          "2,产品|B,600000,浦发银行,300,10.200,买入,部分成交,0,0.000,--,09:45:00,上交所,1002,限价,E3,KE3,"
          "\"a,b\",0,现货账户";
    QCOMPARE(readFile(dir.filePath("orders.csv")), expected);

    // An empty view writes the header alone; a folder that does not exist fails without a file.
    model.setFilterConditions({ { "fundAccount", "nobody" }, { "tradeSide", 99 } });
    // The old rows must be gone before the record call, since the file is written from the rows
    // the view holds.
    QTRY_COMPARE(model.rowCount(), 0);
    model.record(dir.filePath("empty.csv"));
    QTRY_COMPARE(recorded.count(), 2);
    QCOMPARE(recorded.at(1), QVariantList({ true, 0 }));
    QVERIFY(readFile(dir.filePath("empty.csv")).endsWith("资产属性\n"));
    // The folder is not created for the caller: the failure is reported with a count of 0, the
    // same signal as a success.
    model.record(dir.filePath("missing/orders.csv"));
    QTRY_COMPARE(recorded.count(), 3);
    QCOMPARE(recorded.at(2), QVariantList({ false, 0 }));
}

void tst_EntrustView::bothFamiliesAndCreditCancels()
{
    // Kind 3 shows both families in one view, so each row must be read and cancelled by its own
    // order's kind and not by the kind of the view.
    EntrustDetailFilter filter(3);
    EntrustDetailModel model(&filter);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    prepare(model);
    QSignalSpy repealed(&model, &EntrustDetailModel::repealResult);
    // E1 has the same code but side 1, so the side condition leaves C1 alone in the view.
    model.setFilterConditions({ { "securityCode", "600000" }, { "tradeSide", 14 } });
    QTRY_COMPARE(column(model, 16), QStringList({ "C1" }));
    QCOMPARE(model.data(model.index(0, 20)).toString(), QString("信用账户"));
    QCOMPARE(model.data(model.index(0, 2)).toString(), QString("信用产品"));

    // A credit order is cancelled as one.
    const int before = m_session.gateway.receivedCount(viewtest::pb::SingleCancellationRequestMsg);
    model.repealClickedEntrusts(0);
    QTRY_COMPARE(repealed.count(), 1);
    const auto sent = m_session.gateway.waitForMessage(viewtest::pb::SingleCancellationRequestMsg, before + 1);
    QVERIFY(sent);
    QCOMPARE(sent->envelope.singlecancellationrequest().origentrustno(), std::string("C1"));
    // The kind in the request is that of the order's account, "7", where the batch of account 1003
    // sent "0".
    QCOMPARE(sent->envelope.singlecancellationrequest().requestparams().assetprop(), std::string("7"));
    QCOMPARE(int(sent->envelope.singlecancellationrequest().side()), 14);

    // Every kind-3 row comes from one of the two families.
    model.setFilterConditions({ { "tradeSide", 99 } });
    QTRY_VERIFY(column(model, 16).contains("C1") && column(model, 16).contains("E1"));
}

void tst_EntrustView::pageColumnsSortingAndRefresh()
{
    for (int api : { 1, 2, 3 }) {
        EntrustDetailWidget page(QStringLiteral("现货交易"), api, static_cast<QWidget *>(nullptr));
        auto *table = page.findChild<HVTableView *>("tableViewTransation");
        QVERIFY(table);
        QVERIFY(table->isColumnHidden(11) && table->isColumnHidden(21));
        // The account kind tells something only where both families are mixed, so its column is
        // hidden for kinds 1 and 2.
        QCOMPARE(table->isColumnHidden(20), api != 3);
        // The button starts disabled, as no row can be picked on a page that has just been built.
        QVERIFY(!page.findChild<QPushButton *>("btnCommon1")->isEnabled());
        QVERIFY(!page.setColumnVisible(-1, true) && !page.setColumnVisible(22, true));
        QVERIFY(page.setColumnVisible(19, true));
        auto *header = qobject_cast<HVHorizontalHeaderView *>(table->horizontalHeader());
        // The header knows its section and direction from the start, time with the newest first,
        // but draws no arrow yet.
        QVERIFY(!header->isSortIndicatorShown());
        QCOMPARE(header->sortIndicatorSection(), 12);
        QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    }

    // Refresh: one counter-order and one order query per account, then nothing for a second.
    EntrustDetailWidget page(QStringLiteral("信用交易"), 2, static_cast<QWidget *>(nullptr));
    auto *refresh = page.findChild<QPushButton *>("pushButton_refresh");
    const int orders = m_session.gateway.receivedCount(viewtest::pb::QueryEntrustRequestMsg);
    const int counter = m_session.gateway.receivedCount(viewtest::pb::QueryCounterEntrustRequestMessage);
    // Two clicks in a row: the first sends the queries, the second falls into the pause and must
    // send nothing.
    QTest::mouseClick(refresh, Qt::LeftButton);
    QTest::mouseClick(refresh, Qt::LeftButton);
    QVERIFY(m_session.gateway.waitForMessage(viewtest::pb::QueryEntrustRequestMsg, orders + 1));
    const auto query = m_session.gateway.waitForMessage(viewtest::pb::QueryCounterEntrustRequestMessage, counter + 1);
    QVERIFY(query);
    // The counter query travels in the same body as the order query and differs from it by the
    // message type alone. The only credit account is 2001, so one query of each type is expected.
    QCOMPARE(query->envelope.queryentrustrequest().requestparams().fundaccount(), std::string("2001"));
    QTRY_COMPARE(page.refreshAllowed, true);
    // Compared once the pause is over, so that a query sent late by the second click would still
    // be counted.
    QCOMPARE(m_session.gateway.receivedCount(viewtest::pb::QueryEntrustRequestMsg), orders + 1);
    QTest::mouseClick(refresh, Qt::LeftButton);
    QVERIFY(m_session.gateway.waitForMessage(viewtest::pb::QueryEntrustRequestMsg, orders + 2));
}

void tst_EntrustView::pageDoubleClickAndExportToasts()
{
    QTemporaryDir dir;
    EntrustDetailFilter filter(1);
    // The scripted page takes the filter itself instead of a kind number.
    ScriptedEntrustWidget page(QStringLiteral("现货交易"), &filter, static_cast<QWidget *>(nullptr));
    QSignalSpy toasts(&page, &EntrustDetailWidget::toastShown);
    QSignalSpy updated(&page, &EntrustDetailWidget::entrustUpdated);
    page.model->workerThread()->setPaceInterval(0);
    page.resize(1200, 500);
    page.show();
    QTRY_VERIFY(page.model->rowCount() >= 4);
    QTRY_VERIFY(updated.count() >= 1);
    auto *table = page.findChild<HVTableView *>("tableViewTransation");

    // A filled order cannot be cancelled.
    const int filledRow = column(*page.model, 16).indexOf("E2");
    QVERIFY(filledRow >= 0);
    // Emitting the table's signal stands in for a real double click and runs the page's slot
    // directly, so the toast can be checked without waiting.
    emit table->doubleClicked(page.model->index(filledRow, 3));
    QCOMPARE(toasts.count(), 1);
    QCOMPARE(toasts.last(), QVariantList({ "提示！", "该委托不可撤销！" }));

    // Declined confirmation sends nothing; accepted sends the cancel and shows the toast.
    const int before = m_session.gateway.receivedCount(viewtest::pb::SingleCancellationRequestMsg);
    const int openRow = column(*page.model, 16).indexOf("E1");
    // The declined attempt comes first. The comparison with before + 1 at the end then proves that
    // of the two double clicks just one led to a request.
    page.confirm = false;
    emit table->doubleClicked(page.model->index(openRow, 3));
    page.confirm = true;
    emit table->doubleClicked(page.model->index(openRow, 3));
    const auto sent = m_session.gateway.waitForMessage(viewtest::pb::SingleCancellationRequestMsg, before + 1);
    QVERIFY(sent);
    QCOMPARE(sent->envelope.singlecancellationrequest().origentrustno(), std::string("E1"));
    QTRY_VERIFY(toasts.last() == QVariantList({ "撤销", "已发送撤单请求！" }));
    QCOMPARE(m_session.gateway.receivedCount(viewtest::pb::SingleCancellationRequestMsg), before + 1);
    // The gateway's answer lands in the cancel batch toast.
    const QString clientOrderNo = QString::fromStdString(sent->envelope.singlecancellationrequest().kalorderno());
    // The page files the cancel under its client order number. The answer is given only once that
    // entry exists, since the answer names the order by this number alone.
    QTRY_VERIFY(page.requestBatches.contains(clientOrderNo));
    // The script keeps the gateway silent about cancels, so the result is emitted on the hub
    // directly. Code 0 means that the cancel was accepted.
    emit TransationBackstage::GetInstance()->omsRepealResult(
        QVariantMap { { KEY_ORDER_NO, clientOrderNo }, { KEY_RESULT_CODE, 0 } });
    QTRY_VERIFY(toasts.last().at(1).toString().startsWith("账号1001委托E1撤单请求提交成功！"));
    // A batch whose last answer is in must leave nothing behind in either container.
    QVERIFY(page.requestBatches.isEmpty() && page.batchTexts.isEmpty());

    // Export: the dialog proposes the desktop file, a cancelled dialog writes nothing, a chosen file is written.
    page.exportFile.clear();
    // The count is taken before the cancelled dialog, so the single further toast below can only
    // belong to the export that was really written.
    const int shown = toasts.count();
    QTest::mouseClick(page.findChild<QPushButton *>("btnRecord"), Qt::LeftButton);
    // The name carries fourteen digits between the prefix and the extension. The path is recorded
    // even when the dialog is cancelled.
    QVERIFY(QRegularExpression("/entrust_\\d{14}\\.csv$").match(page.proposedPath).hasMatch());
    page.exportFile = dir.filePath("page.csv");
    QTest::mouseClick(page.findChild<QPushButton *>("btnRecord"), Qt::LeftButton);
    QTRY_COMPARE(toasts.count(), shown + 1);
    QCOMPARE(toasts.last(), QVariantList({ "导出成功！", QString("已导出%1条数据！").arg(page.model->rowCount()) }));
}

void tst_EntrustView::orderHeaderAndDelegate()
{
    // A plain standard model takes the place of the order model. It accepts any value for a box,
    // so a refusal seen below comes from the delegate and not from the model.
    QStandardItemModel items(3, 22);
    items.setData(items.index(0, 0), -1, Qt::UserRole);
    items.setData(items.index(1, 0), 0, Qt::UserRole);
    items.setData(items.index(2, 0), 2, Qt::UserRole);
    QTableView table;
    auto *header = new EntrustDetailHeader(1, Qt::Horizontal);
    QVERIFY(header->isSortIndicatorShown());
    auto *delegate = new EntrustDetailDelegate(1, &table);
    // The table takes ownership of its header, so the header needs no parent and no delete.
    table.setHorizontalHeader(header);
    table.setItemDelegate(delegate);
    table.setModel(&items);
    table.resize(1600, 300);
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table));
    // This header starts on section 10 and not on the 12 that the page sets for itself.
    QCOMPARE(header->sortIndicatorSection(), 10);
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);

    QSignalSpy clicked(header, &EntrustDetailHeader::columnClicked);
    QSignalSpy toggled(header, &EntrustDetailHeader::stateChanged);
    // Positions are computed from the header at the time of each click, so they stay right if the
    // section widths change.
    const auto centre = [header](int section) {
        return QPoint(
            header->sectionViewportPosition(section) + header->sectionSize(section) / 2, header->height() / 2);
    };
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, centre(12));
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(header->sortIndicatorSection(), 12);
    // Section 5 is not sortable: no signal, so the count stays at 1.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, centre(5));
    QCOMPARE(clicked.count(), 1);
    // The select-all box: a click beside it does nothing, on it toggles; a partly-checked state goes to checked.
    header->viewport()->repaint();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(0) + 1, 2));
    QCOMPARE(toggled.count(), 0);
    const QPoint box = centre(0) - QPoint(2, 0);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, box);
    QCOMPARE(toggled.last().at(0).toInt(), 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, box);
    QCOMPARE(toggled.last().at(0).toInt(), 0);
    header->setCheckState(1);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, box);
    QCOMPARE(toggled.last().at(0).toInt(), 2);
    // A disabled header never toggles.
    header->setEnabled(false);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, box);
    // The three toggles so far gave 2, 0 and 2. The count must stay at 3.
    QCOMPARE(toggled.count(), 3);
    // Enabled again, or the sort click that follows would be lost as well.
    header->setEnabled(true);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, centre(2));
    QCOMPARE(clicked.count(), 2);
    QCOMPARE(header->sortIndicatorSection(), 2);

    // Row boxes: a click on an unpicked row picks it, on a picked one unpicks it; a row without a box stays.
    const auto cellBox = [&table](int row) { return table.visualRect(table.model()->index(row, 0)).center(); };
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, cellBox(1));
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, cellBox(2));
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, cellBox(0));
    // Row 0 keeps its -1, row 1 goes from 0 to 2 and row 2 from 2 to 0. Each row was clicked
    // exactly once.
    QCOMPARE(column(items, 0, Qt::UserRole), QStringList({ "-1", "2", "0" }));

    // An order header of kind 0 sorts nothing.
    auto *older = new EntrustDetailHeader(0, Qt::Horizontal);
    QTableView plain;
    plain.setHorizontalHeader(older);
    plain.setModel(&items);
    plain.resize(1600, 200);
    plain.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plain));
    QSignalSpy olderClicked(older, &EntrustDetailHeader::columnClicked);
    QTest::mouseClick(older->viewport(), Qt::LeftButton, {},
        QPoint(older->sectionViewportPosition(12) + older->sectionSize(12) / 2, older->height() / 2));
    QCOMPARE(olderClicked.count(), 0);
    QCOMPARE(older->sortIndicatorSection(), 10);
}

// The slots defined below this line belong to the same test: the class declares them above, and
// their place in that declaration sets when they run, not the place of their bodies.
QTEST_MAIN(tst_EntrustView)
#include "tst_entrustview.moc"

void tst_EntrustView::updatesOfShownOrdersRedrawTheirRowsInPlace()
{
    EntrustDetailFilter filter(1);
    filter.setFilterConditions({ { "tradeSide", 99 } });
    EntrustDetailModel model(&filter);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    prepare(model);
    QSignalSpy loaded(&model, &EntrustDetailModel::endLoad);
    model.setFilterConditions({ { "tradeSide", 99 } });
    // The first load has to be over before the rows are counted, otherwise the new order could not
    // be told from the rest.
    QTRY_VERIFY(!loaded.isEmpty());
    const int rows = model.rowCount();
    QVERIFY(rows > 0);

    // A new order is a new row: the rows are laid out again.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    // E7 is an order number of its own, so its row can be found by it whatever earlier tests left
    // in the store.
    QVERIFY(m_session.pushOrders({ { "1001", "E7", 2, 1, 93600000 } }));
    QTRY_COMPARE(model.rowCount(), rows + 1);
    QCOMPARE(resets.count(), 1);
    const int row = column(model, EntrustDetailDataSet::ColEntrustNo).indexOf("E7");
    QVERIFY(row >= 0);
    // The status text is kept as shown, so the next step needs no fixed wording to see that it
    // changed.
    const QString reported = model.data(model.index(row, EntrustDetailDataSet::ColStatus)).toString();

    // A fill of it changes cells only: no reset, the same rows, the new status read again.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // The same order number with status 7 instead of 2 updates the order and does not add one. The
    // reset count must stay at 1 from here to the end.
    QVERIFY(m_session.pushOrders({ { "1001", "E7", 7, 1, 93600000 } }));
    QTRY_VERIFY(model.data(model.index(row, EntrustDetailDataSet::ColStatus)).toString() != reported);
    QVERIFY(!changed.isEmpty());
    QCOMPARE(resets.count(), 1);
    QCOMPARE(model.rowCount(), rows + 1);
    QCOMPARE(model.data(model.index(row, EntrustDetailDataSet::ColEntrustNo)).toString(), QString("E7"));

    // Picked and then filled, it loses its box in place; the other rows keep theirs.
    const QStringList boxes = column(model, 0, Qt::UserRole);
    QVERIFY(model.setData(model.index(row, 0), 2, Qt::UserRole));
    QSignalSpy picked(&model, &EntrustDetailModel::isHasCheckedItem);
    QTRY_VERIFY(!picked.isEmpty() && picked.last().at(0).toBool());
    // Status 8 is filled, a finished state, so the box goes although it was picked. The row must
    // not move, as its index is used again below.
    QVERIFY(m_session.pushOrders({ { "1001", "E7", 8, 1, 93600000 } }));
    QTRY_COMPARE(model.data(model.index(row, 0), Qt::UserRole).toInt(), -1);
    QCOMPARE(resets.count(), 1);
    QStringList expected = boxes;
    expected[row] = "-1";
    QCOMPARE(column(model, 0, Qt::UserRole), expected);
    // E7 was the only picked row. Losing its box must also take back the report that something is
    // picked, or a cancel button would stay enabled for nothing.
    QTRY_VERIFY(!picked.last().at(0).toBool());
}

void tst_EntrustView::anOrderInBothFamiliesShowsOneRecord_data()
{
    QTest::addColumn<QByteArray>("entrustNo");
    QTest::addColumn<int>("pushed"); // the ordinary account's push
    QTest::addColumn<int>("read"); // the day's read, whose answer names the credit kind
    QTest::addColumn<bool>("readFirst");
    // Status 2 is working and 18 cancelled. The two sources disagree in each row, so the view
    // cannot show the right state by accident; the rows differ in which source is right and which
    // comes first.
    QTest::newRow("working push, then a read holding the cancel") << QByteArray("F1") << 2 << 18 << false;
    QTest::newRow("read holding the order working, then the cancel pushed") << QByteArray("F2") << 18 << 2 << true;
    QTest::newRow("cancel pushed, then a read holding it working") << QByteArray("F3") << 18 << 2 << false;
}

// An order of an ordinary account that a gateway's answers filed in both families (a day's read naming the credit
// kind): the view of both kinds, with the account chosen, shows it once, from the record of the account's own kind,
// text and box alike: never a working text without a box, nor a box over a cancelled order's text.
void tst_EntrustView::anOrderInBothFamiliesShowsOneRecord()
{
    QFETCH(QByteArray, entrustNo);
    QFETCH(int, pushed);
    QFETCH(int, read);
    QFETCH(bool, readFirst);

    // This order carries the state the read reports; the pushed state is given to pushOrders
    // separately below.
    const OrderSpec order { "1001", entrustNo.constData(), read, 1, 93800000 };
    m_session.gateway.setScript(viewtest::pb::QueryEntrustRequestMsg, [order](const vextest::KalMessage &request) {
        // The kind "7" in the answer is what files an order of the ordinary account 1001 in the
        // credit family.
        vextest::KalMessage reply = entrustReadReply(request, "7");
        *reply.mutable_queryentrustresponse()->add_innerentrustresponse() = ViewSession::entrust(order);
        return std::optional<vextest::KalMessage>(reply);
    });
    // A failed check returns from the test at once. The guard puts the default reply back on that
    // way out too, so later tests do not get this answer.
    const auto restore = qScopeGuard([this] {
        m_session.gateway.setScript(viewtest::pb::QueryEntrustRequestMsg, &vextest::TradeGateway::defaultReply);
    });
    VexBusinessData *store = VexBusinessData::GetInstance();
    const auto readDay = [&] {
        TSQueryEntrustField request {};
        fixtures::setText(request.requestParams.fundAccount, "1001");
        fixtures::setText(request.requestParams.custId, "1001");
        VexBizLogic::GetInstance()->sendQueryEntrustReq(request);
        // The inner lambda is called on each round of the polling, with a fresh record, until the
        // store finds the order in its credit family. The read is then known to have been filed
        // before the test goes on.
        QTRY_VERIFY([&] {
            TSEntrustEntityField filed {};
            return store->GetKalCreditOrderByOrderID("1001", "1001", QString(entrustNo), filed) == 1;
        }());
    };
    if (readFirst)
        readDay();
    QVERIFY(m_session.pushOrders({ { "1001", entrustNo.constData(), pushed, 1, 93800000 } }));
    if (!readFirst)
        readDay();
    // The premise: one order number, a record in each family, of different states.
    TSEntrustEntityField ordinary {};
    TSEntrustEntityField credit {};
    QVERIFY(store->GetKalOrderByOrderID("1001", "1001", QString(entrustNo), ordinary) == 1);
    QVERIFY(store->GetKalCreditOrderByOrderID("1001", "1001", QString(entrustNo), credit) == 1);
    QCOMPARE(int(ordinary.ordStatus), pushed);
    QCOMPARE(int(credit.ordStatus), read);

    EntrustDetailFilter filter(3);
    EntrustDetailModel model(&filter);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    prepare(model);
    model.setFilterConditions({ { "tradeSide", 99 }, { "fundAccount", "1001" } });
    // A number that is listed twice counts as not found, so the wait below also fails if both
    // records stay in the view.
    const auto rowOf = [&] {
        const QStringList numbers = column(model, EntrustDetailDataSet::ColEntrustNo);
        return numbers.count(QString(entrustNo)) == 1 ? numbers.indexOf(QString(entrustNo)) : -1;
    };
    QTRY_VERIFY(rowOf() >= 0);
    const int row = rowOf();
    // The pushed state wins in all three rows, as it belongs to the account's own kind: F1 shows 2
    // although the read says 18, F2 and F3 show 18 although the read says 2.
    QCOMPARE(model.data(model.index(row, EntrustDetailDataSet::ColStatus), Qt::UserRole).toInt(), pushed);
    QTRY_COMPARE(model.data(model.index(row, 0), Qt::UserRole).toInt(), pushed == 18 ? -1 : 0);
    // Checked again at the end, since a second row could still have come in while the box was
    // awaited.
    QCOMPARE(column(model, EntrustDetailDataSet::ColEntrustNo).count(QString(entrustNo)), 1);
}

void tst_EntrustView::aCancelledOrderOfOneFamilyNeverShowsWorking_data()
{
    QTest::addColumn<QByteArray>("entrustNo");
    QTest::addColumn<bool>("readBefore"); // the day's read holds the order working before the cancel
    QTest::addColumn<bool>("readAfter"); // a read again (a re-login's) still holds it working after the cancel
    QTest::addColumn<bool>("childPush"); // it came first as another terminal's algo child order, without an id
    QTest::addColumn<int>("bookAfter"); // orders of the account that arrive after it, before the cancel
    QTest::newRow("read working, then the cancel pushed") << QByteArray("V1") << true << false << false << 0;
    // Here the order is unknown until the cancel is pushed, so no working row exists beforehand;
    // the later read is the first to call it working.
    QTest::newRow("cancel pushed, then a read holding it working") << QByteArray("V2") << false << true << false << 0;
    QTest::newRow("read working, cancel pushed, read again working") << QByteArray("V3") << true << true << false << 0;
    QTest::newRow("algo child push, read, cancel, read again") << QByteArray("V4") << true << true << true << 0;
    // More than a group of the store: the order is in a closed group when the cancel reaches it.
    QTest::newRow("in a closed group of a large book") << QByteArray("V5") << true << true << true << 300;
}

// The ordinary accounts' view (the multi-account desk's order page): an order cancelled after the day's read shows
// 已撤 without a box, its text and its box from the same state, also when its row was read while it was working and
// whatever a later read of the day still says of it.
void tst_EntrustView::aCancelledOrderOfOneFamilyNeverShowsWorking()
{
    QFETCH(QByteArray, entrustNo);
    QFETCH(bool, readBefore);
    QFETCH(bool, readAfter);
    QFETCH(bool, childPush);
    QFETCH(int, bookAfter);

    const QByteArray account("1003");
    // The account is added here as well, so that this test does not depend on the one that picks
    // and cancels having run.
    addAccount(account, "0", "产品C");
    const OrderSpec working { "1003", entrustNo.constData(), 2, 1, 93900000, "600036", 101, 400, 34 };
    // Each read ends with an order of its own, named after the request: once the store holds it, the page is in.
    const auto sentinelOf = [](const std::string &number, const std::string &seqId) { return number + "-R" + seqId; };
    m_session.gateway.setScript(viewtest::pb::QueryEntrustRequestMsg,
        [working, sentinelOf, number = entrustNo.toStdString()](const vextest::KalMessage &request) {
            // The answer calls the order working each time, also after the cancel. That is the
            // contradiction the view has to withstand.
            vextest::KalMessage reply = entrustReadReply(request, "0");
            auto *body = reply.mutable_queryentrustresponse();
            *body->add_innerentrustresponse() = ViewSession::entrust(working);
            const std::string sentinel
                = sentinelOf(number, request.queryentrustrequest().requestparams().clientseqid());
            *body->add_innerentrustresponse() = ViewSession::entrust({ "1003", sentinel.c_str(), 8, 1, 94000000 });
            return std::optional<vextest::KalMessage>(reply);
        });
    const auto restore = qScopeGuard([this] {
        m_session.gateway.setScript(viewtest::pb::QueryEntrustRequestMsg, &vextest::TradeGateway::defaultReply);
    });
    VexBusinessData *store = VexBusinessData::GetInstance();
    const auto readDay = [&] {
        // The id is drawn here and not left to the send call, because the name to wait for has to
        // be known in advance.
        const QByteArray seqId = QByteArray::number(VexComUtils::GetInstance()->GetClientSeqID());
        const QString sentinel = QString::fromStdString(sentinelOf(entrustNo.toStdString(), seqId.toStdString()));
        TSQueryEntrustField request {};
        fixtures::setText(request.requestParams.fundAccount, account);
        fixtures::setText(request.requestParams.custId, account);
        fixtures::setText(request.requestParams.clientSeqId, seqId);
        VexBizLogic::GetInstance()->sendQueryEntrustReq(request);
        TSEntrustEntityField out {};
        QTRY_VERIFY(store->GetKalOrderByOrderID("1003", "1003", sentinel, out) == 1);
    };

    EntrustDetailFilter filter(1);
    EntrustDetailModel model(&filter);
    prepare(model);
    model.setFilterConditions({ { "tradeSide", 99 }, { "fundAccount", QString(account) } });
    const auto rowOf = [&] { return column(model, EntrustDetailDataSet::ColEntrustNo).indexOf(QString(entrustNo)); };
    // The order's row in the view, text and box alike, shows the status.
    const auto shownIn = [&](const EntrustDetailModel &view, int status) {
        const int row = column(view, EntrustDetailDataSet::ColEntrustNo).indexOf(QString(entrustNo));
        return row >= 0 && view.data(view.index(row, EntrustDetailDataSet::ColStatus), Qt::UserRole).toInt() == status
            && view.data(view.index(row, 0), Qt::UserRole).toInt() == (status == 18 ? -1 : 0);
    };
    const auto shown = [&](int status) { return shownIn(model, status); };

    if (childPush) {
        // The child order is the same order without client number and sequence id. The read that
        // follows has to recognise it by what is left and may not add a second row.
        pb::EntrustEntity child = ViewSession::entrust(working);
        child.set_kalorderno("");
        child.set_clientseqid("");
        child.set_algotaskno(880003);
        m_session.gateway.pushEntrust(child);
        QTRY_VERIFY(shown(2));
    }
    if (readBefore) {
        readDay();
        QTRY_VERIFY(shown(2));
    }
    if (bookAfter > 0) {
        QList<OrderSpec> book;
        QList<QByteArray> numbers;
        // The names run from V5-B0 to V5-B299. They are collected in a list first, so the
        // character pointers used in the loop below stay valid until the push.
        for (int i = 0; i < bookAfter; ++i)
            numbers << entrustNo + "-B" + QByteArray::number(i);
        for (const QByteArray &number : qAsConst(numbers))
            book.append({ "1003", number.constData(), 2, 1, 94100000 });
        QVERIFY(m_session.pushOrders(book));
        // The premise: the order is no longer in the account's open group.
        const int groups = store->GetKalNormalOrderGroupCountByAccount("1003", "1003");
        QVERIFY(groups >= 2);
        QList<TSEntrustEntityField> open;
        QVERIFY(store->GetKalNormalOrderGroupDataByAccount("1003", "1003", unsigned(groups - 1), open) == 1);
        for (const TSEntrustEntityField &order : qAsConst(open))
            QVERIFY(QByteArray(order.entrustNo) != entrustNo);
        QTRY_VERIFY(shown(2));
    }
    // The row was read while working; the cancel changes the order in place, the rows stay where they are, and
    // the row read alone (its record is the one last read) shows the cancel, its box and its text alike.
    const bool held = readBefore || childPush;
    int row = -1;
    if (held) {
        // Every order of the account in, so that no row moves any more.
        QTRY_COMPARE(model.rowCount(), store->GetKalOrderCountByAccount("1003", "1003"));
        row = rowOf();
        QCOMPARE(model.data(model.index(row, EntrustDetailDataSet::ColStatus), Qt::UserRole).toInt(), 2);
    }
    QVERIFY(m_session.pushOrders({ { "1003", entrustNo.constData(), 18, 1, 93900000, "600036", 101, 400, 34 } }));
    if (held) {
        // Only the box is polled for. The status is then compared without another wait, so a box
        // that went before its text changed would fail.
        QTRY_COMPARE(model.data(model.index(row, 0), Qt::UserRole).toInt(), -1);
        QCOMPARE(model.data(model.index(row, EntrustDetailDataSet::ColStatus), Qt::UserRole).toInt(), 18);
    }
    // Looks the row up by number again, which covers the case where the cancel itself brought the
    // order into the view.
    QTRY_VERIFY(shown(18));
    if (readAfter) {
        readDay();
        // The first check of a poll can pass at once, so the later checks on the store and the row
        // count are needed to confirm the state after this read.
        QTRY_VERIFY(shown(18));
        // A second view of the kind, loaded now, agrees.
        EntrustDetailFilter again(1);
        EntrustDetailModel fresh(&again);
        prepare(fresh);
        fresh.setFilterConditions({ { "tradeSide", 99 }, { "fundAccount", QString(account) } });
        QTRY_VERIFY(shownIn(fresh, 18));
    }
    QCOMPARE(column(model, EntrustDetailDataSet::ColEntrustNo).count(QString(entrustNo)), 1);
    TSEntrustEntityField filed {};
    // The cancel must stand in the store itself and not just in the rows the views had read.
    QVERIFY(store->GetKalOrderByOrderID("1003", "1003", QString(entrustNo), filed) == 1);
    QCOMPARE(int(filed.ordStatus), 18);
}

void tst_EntrustView::cancelAnswersShowTheirOutcome_data()
{
    QTest::addColumn<QByteArray>("entrustNo");
    QTest::addColumn<bool>("linkDown");
    QTest::addColumn<int>("errorCode");
    QTest::addColumn<QString>("errorMessage");
    QTest::addColumn<QString>("shown");
    QTest::newRow("a cancel the gateway takes shows as submitted")
        << QByteArray("X1") << false << 0 << QString() << QString("账号1001委托X1撤单请求提交成功！");
    QTest::newRow("a cancel the gateway refuses shows the gateway's reason")
        << QByteArray("X2") << false << -1 << QString("委托已是最终状态，不能撤单")
        << QString("账号1001委托X2撤单请求提交失败！委托已是最终状态，不能撤单");
    // With an empty text from the gateway the code takes its place, so the user still sees a
    // cause: 30012 gives "错误码30012".
    QTest::newRow("a refusal without a text shows its code")
        << QByteArray("X3") << false << 30012 << QString() << QString("账号1001委托X3撤单请求提交失败！错误码30012");
    // The code 0 in this row plays no part, as the request does not reach the gateway; the text
    // comes from the session.
    QTest::newRow("a cancel not sent while the link is down shows the session's refusal")
        << QByteArray("X4") << true << 0 << QString()
        << QString("账号1001委托X4撤单请求提交失败！未发送：交易网关未连接，撤单未发送");
}

void tst_EntrustView::cancelAnswersShowTheirOutcome()
{
    QFETCH(QByteArray, entrustNo);
    QFETCH(bool, linkDown);
    QFETCH(int, errorCode);
    QFETCH(QString, errorMessage);
    QFETCH(QString, shown);

    // The gateway answers each cancel as the row says, on the road of a real answer.
    m_session.gateway.setScript(viewtest::pb::SingleCancellationRequestMsg,
        [errorCode, message = errorMessage.toStdString()](const vextest::KalMessage &request) {
            const auto &cancel = request.singlecancellationrequest();
            vextest::KalMessage reply;
            reply.set_messagetype(viewtest::pb::SingleCancellationResponseMsg);
            auto *body = reply.mutable_singlecancellationresponse();
            auto *header = body->mutable_responseparams();
            header->set_fundaccount(cancel.requestparams().fundaccount());
            header->set_custid(cancel.requestparams().custid());
            header->set_assetprop(cancel.requestparams().assetprop());
            header->set_clientseqid(cancel.requestparams().clientseqid());
            header->set_errorcode(errorCode);
            header->set_errormessage(message);
            body->set_origentrustno(cancel.origentrustno());
            // The client order number is sent back unchanged: the page finds the batch waiting for
            // this answer by it.
            body->set_kalorderno(cancel.kalorderno());
            // Only an accepted cancel gets an order number of its own, "CX1" for the order X1.
            if (errorCode == 0)
                body->set_entrustno("C" + cancel.origentrustno());
            return std::optional<vextest::KalMessage>(reply);
        });
    // The order goes in while the link is still up, since the push itself travels over it.
    QVERIFY(m_session.pushOrders({ { "1001", entrustNo.constData(), 2, 1, 93700000 } }));
    if (linkDown) {
        // New connections are refused before the existing ones are dropped, so that the session
        // cannot reconnect in between.
        m_session.gateway.refuseConnections(true);
        m_session.gateway.dropConnections();
        QTRY_VERIFY(!VexBizLogic::GetInstance()->GetConnectStatus());
    }

    EntrustDetailFilter filter(1);
    ScriptedEntrustWidget page(QStringLiteral("现货交易"), &filter, static_cast<QWidget *>(nullptr));
    QSignalSpy toasts(&page, &EntrustDetailWidget::toastShown);
    page.model->workerThread()->setPaceInterval(0);
    page.resize(1200, 500);
    page.show();
    int row = -1;
    // The row is assigned inside the polled expression, so once the wait succeeds it holds the
    // index that was just found.
    QTRY_VERIFY((row = column(*page.model, EntrustDetailDataSet::ColEntrustNo).indexOf(entrustNo)) >= 0);
    const int before = m_session.gateway.receivedCount(viewtest::pb::SingleCancellationRequestMsg);
    // Both spies are set before the double click; a signal of the worker could otherwise pass
    // before anyone listens.
    QSignalSpy repealed(page.model->workerThread(), &EntrustModelThread::repealReqResult);
    QSignalSpy reloaded(page.model->workerThread(), &EntrustModelThread::updateModel);
    emit page.findChild<HVTableView *>("tableViewTransation")->doubleClicked(page.model->index(row, 3));

    // The answer tops the cancel's own toast, above the line that told it was sent; a cancel refused on the spot
    // was never sent, and its refusal stands alone.
    const QString sentLine = QStringLiteral("发送账号1001委托%1撤单请求！").arg(QString::fromLatin1(entrustNo));
    // Looks for the cancel toast whose first line begins with "账号". The line about sending begins
    // with "发送", so a toast that so far holds only that line is passed over and the polling goes
    // on.
    const auto answer = [&] {
        for (const QList<QVariant> &toast : toasts) {
            const QStringList lines = toast.at(1).toString().split(QLatin1Char('\n'));
            if (toast.at(0).toString() == QStringLiteral("撤单！") && lines.value(0).startsWith(QStringLiteral("账号")))
                return lines;
        }
        return QStringList();
    };
    QTRY_VERIFY(!answer().isEmpty());
    // The newest line stands on top, so for a cancel that was sent the answer comes first and the
    // sending line second. The whole list is compared, which also excludes further lines.
    QCOMPARE(answer(), linkDown ? QStringList({ shown }) : QStringList({ shown, sentLine }));
    if (linkDown) {
        // All toasts are searched here, because the sending line could have been shown in an
        // earlier one than the answer.
        for (const QList<QVariant> &toast : toasts)
            QVERIFY2(!toast.at(1).toString().contains(sentLine), qPrintable(toast.at(1).toString()));
    }
    QVERIFY(page.requestBatches.isEmpty() && page.batchTexts.isEmpty());
    // The request count backs the texts: one request with the link up, none with it down.
    QCOMPARE(m_session.gateway.receivedCount(viewtest::pb::SingleCancellationRequestMsg), before + (linkDown ? 0 : 1));
    // "Sent" is told only of a cancel handed over; one refused on the spot shows its refusal alone.
    const auto sentToasts = [&] {
        int n = 0;
        for (const QList<QVariant> &toast : toasts)
            n += toast.at(0).toString() == QStringLiteral("撤销")
                && toast.at(1).toString() == QStringLiteral("已发送撤单请求！");
        return n;
    };
    if (linkDown) {
        // A toast that must not appear cannot be waited for. Either of the two worker signals
        // shows that the worker got beyond the cancel, and the first of them must not have come.
        QTRY_VERIFY(repealed.count() + reloaded.count() > 0); // the worker is past the cancel
        QCOMPARE(repealed.count(), 0);
        // Delivers what is still queued for the page, so that a late toast would be counted by the
        // next check.
        QCoreApplication::processEvents();
        QCOMPARE(sentToasts(), 0);
    } else {
        QTRY_COMPARE(sentToasts(), 1);
    }
    // Puts the silent script back, so that cancels stay unanswered as initTestCase arranged it.
    m_session.gateway.setScript(viewtest::pb::SingleCancellationRequestMsg,
        [](const vextest::KalMessage &) { return std::optional<vextest::KalMessage>(); });
}
