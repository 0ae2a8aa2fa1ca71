/*
 * Tests the execution list from single table cells up to the finished page, against one session
 * that feeds orders and executions into a shared business data store. initTestCase() pushes two
 * orders and four executions, and the later tests take their expected texts, row counts and
 * exported files from them, so a changed push there shifts results in several places. Cells, sums
 * and filters are checked by direct calls, while the models load asynchronously and are awaited
 * with the QTRY macros. Qt Test runs the slots in the order of their declaration, and the store
 * keeps what earlier slots filed.
 */
#include "ViewSession.h"

#include <DealDetailDataSet.h>
#include <DealDetailFilter.h>
#include <DealDetailModel.h>
#include <DealDetailWidget.h>
#include <EntrustDetailDataSet.h>
#include <EntrustDetailFilter.h>
#include <EntrustDetailModel.h>
#include <HVHorizontalHeaderView.h>
#include <HVTableView.h>
#include <VexCommonMetaTypes.h>

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace viewtest;

namespace {

// Builds an execution without going through the store. The default order number F1 names an order
// that initTestCase() pushes, so cells that look up the order find one; pass a number that was
// never pushed to reach the placeholders for a missing order.
TSExecutionEntityField deal(int side, int time, double quantity, double price, const QByteArray &entrustNo = "F1")
{
    // The empty braces zero the record, so fields not set below are zero rather than random.
    TSExecutionEntityField record {};
    fixtures::setText(record.custId, "3001");
    fixtures::setText(record.securityCode, "600000");
    fixtures::setText(record.dealNo, "D1");
    fixtures::setText(record.entrustNo, entrustNo);
    record.marketCode = TSMarketCodeEnum(101);
    record.side = TSSideEnum(side);
    record.dealTime = time;
    record.dealQuantity = quantity;
    record.dealPrice = price;
    record.dealAmount = quantity * price;
    return record;
}

// The real page with its file chooser replaced by a preset answer, so a click on the export button
// runs through without a dialog.
class ScriptedDealWidget : public DealDetailWidget
{
public:
    using DealDetailWidget::DealDetailWidget;
    // Path handed back by the next export; as long as it is unset the page gets an empty name, as
    // if the user had cancelled.
    QString exportFile;

protected:
    QString chooseExportFile(const QString &) override { return exportFile; }
};

} // namespace

class tst_DealView : public QObject
{
    Q_OBJECT

    ViewSession m_session;

private slots:
    void initTestCase();
    void cleanupTestCase() { drainToasts(); }
    void cells_data();
    void cells();
    void summaryAggregation_data();
    void summaryAggregation();
    void filterConditions();
    void singleAndSummaryRows();
    void kindThreeReadsBothFamilies();
    void exports();
    void page();
    // Last: it files orders and executions of accounts of its own, which the views of every account would list.
    void paddedPushesShowInTheDesksViews_data();
    void paddedPushesShowInTheDesksViews();
};

// Executions D3 and D4 name the orders F2 and C9, which are not pushed here. Their rows therefore
// show the missing-order placeholders, which exports() expects for D3.
void tst_DealView::initTestCase()
{
    VexCommon::registerMetaTypes();
    addAccount("3001", "0", "产品D");
    addAccount("3002", "7", "信用产品");
    VexBusinessData::GetInstance()->AddSecurityInfo(
        { fixtures::security("600000", 101, 2, "浦发银行"), fixtures::security("000001", 102, 2, "平安银行") });
    QVERIFY(m_session.start());
    // Apart from their numbers the two orders differ only in the third and the last value. cells()
    // relies on this: F1 reads 限价 and 部分成交, F3 reads 市价 and has an empty status.
    QVERIFY(m_session.pushOrders({ { "3001", "F1", 7, 1, 93000000, "600000", 101, 1000, 10, "", 2 },
        { "3001", "F3", 14, 1, 93000000, "600000", 101, 1000, 10, "", 1 } }));
    // D1 and D2 share account, security and side, so they form one summary group: 100 at 10 and
    // 300 at 10.4 give 400 at 10.300. D3, a sell of another security, stays a group of its own. D4
    // belongs to the credit account and shows up only in views that read that family.
    QVERIFY(m_session.pushDeals({ { "3001", "D1", "F1", 1, 93015000, 100, 10 },
        { "3001", "D2", "F1", 1, 140000000, 300, 10.4 }, { "3001", "D3", "F2", 2, 94500000, 200, 8, "000001", 102 },
        { "3002", "D4", "C9", 22, 101500000, 50, 10 } }));
}

// The role is passed as a plain number: 0 is Qt::DisplayRole, 7 is Qt::TextAlignmentRole and 256
// is Qt::UserRole. Display type 0 stands for single executions and 1 for summary rows. The same
// field sits at different column numbers in the two layouts, for example the time at 10 in Kal and
// at 9 in Org.
void tst_DealView::cells_data()
{
    QTest::addColumn<int>("scheme");
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("time");
    QTest::addColumn<QByteArray>("entrustNo");
    QTest::addColumn<int>("displayType");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("role");
    QTest::addColumn<QVariant>("expected");

    const int kal = DealDetailDataSet::Kal;
    const int credit = DealDetailDataSet::Credit;
    const int org = DealDetailDataSet::Org;
    QTest::newRow("time 0") << kal << 1 << 0 << QByteArray("F1") << 0 << 10 << 0 << QVariant("00:00:00");
    // Times are integers of hours, minutes, seconds and milliseconds without a leading zero:
    // 93015250 splits into 9, 30, 15 and 250. The hour has to be padded to two digits and the
    // milliseconds dropped.
    QTest::newRow("eight-digit time") << kal << 1 << 93015250 << QByteArray("F1") << 0 << 10 << 0
                                      << QVariant("09:30:15");
    // The milliseconds are cut, not rounded: 999 of them leave the second at 59.
    QTest::newRow("org time column") << org << 1 << 145959999 << QByteArray("F1") << 0 << 9 << 0
                                     << QVariant("14:59:59");
    QTest::newRow("summary hides the execution time")
        << kal << 1 << 1 << QByteArray("F1") << 1 << 10 << 0 << QVariant("--");
    QTest::newRow("summary hides the order status")
        << kal << 1 << 1 << QByteArray("F1") << 1 << 16 << 0 << QVariant("--");
    // 132 is Qt::AlignCenter, 128 for vertical plus 4 for horizontal centring. The row below
    // expects 130, which is 128 plus 2 for Qt::AlignRight.
    QTest::newRow("summary centres the execution number")
        << kal << 1 << 1 << QByteArray("F1") << 1 << 12 << 7 << QVariant(132);
    QTest::newRow("execution number right-aligned")
        << kal << 1 << 1 << QByteArray("F1") << 0 << 12 << 7 << QVariant(130);
    QTest::newRow("order type of a limit order")
        << kal << 1 << 1 << QByteArray("F1") << 0 << 11 << 0 << QVariant("限价");
    QTest::newRow("order type of a market order")
        << kal << 1 << 1 << QByteArray("F3") << 0 << 11 << 0 << QVariant("市价");
    // An invalid QVariant is not the same as "--": the order was found and its status is left
    // blank on purpose of the cell, whereas "--" marks an order that could not be found.
    QTest::newRow("rejected order leaves the status empty")
        << kal << 1 << 1 << QByteArray("F3") << 0 << 16 << 0 << QVariant();
    QTest::newRow("order status") << kal << 1 << 1 << QByteArray("F1") << 0 << 16 << 0 << QVariant("部分成交");
    QTest::newRow("missing order: type") << kal << 1 << 1 << QByteArray("none") << 0 << 11 << 0 << QVariant("--");
    // The parent column differs from its neighbours: a missing order gives an empty string here,
    // while type and status give "--". An order that is found but has no parent task shows "0", as
    // a row further down checks.
    QTest::newRow("missing order: parent")
        << kal << 1 << 1 << QByteArray("none") << 0 << 15 << 0 << QVariant(QString(""));
    QTest::newRow("missing order: status") << kal << 1 << 1 << QByteArray("none") << 0 << 16 << 0 << QVariant("--");
    QTest::newRow("parent of an order outside any task")
        << kal << 1 << 1 << QByteArray("F1") << 0 << 15 << 0 << QVariant("0");
    // Side 22 is the same number in both families but has a different text in each, so the scheme
    // must be passed along with the record.
    QTest::newRow("credit names side 22 its own way")
        << credit << 22 << 1 << QByteArray("F1") << 0 << 9 << 0 << QVariant("担保品划入");
    QTest::newRow("ordinary side 22") << kal << 22 << 1 << QByteArray("F1") << 0 << 9 << 0 << QVariant("担保品提交");
    QTest::newRow("side 26 unknown") << credit << 26 << 1 << QByteArray("F1") << 0 << 9 << 0 << QVariant("未识别");
    QTest::newRow("org quantity column shows the quantity")
        << org << 1 << 1 << QByteArray("F1") << 0 << 6 << 0 << QVariant("1500");
    QTest::newRow("org side 26") << org << 26 << 1 << QByteArray("F1") << 0 << 8 << 0 << QVariant("--");
    QTest::newRow("name") << kal << 1 << 1 << QByteArray("F1") << 0 << 5 << 0 << QVariant("浦发银行");
    QTest::newRow("asset property") << kal << 1 << 1 << QByteArray("F1") << 0 << 2 << 0 << QVariant("现货账户");
    // The user role hands out the untouched integer, milliseconds included, next to the formatted
    // text of the display role. The Org layout gives nothing for that role.
    QTest::newRow("raw time") << kal << 1 << 93015250 << QByteArray("F1") << 0 << 10 << 256 << QVariant(93015250);
    QTest::newRow("org has no raw time") << org << 1 << 93015250 << QByteArray("F1") << 0 << 9 << 256 << QVariant();
    QTest::newRow("last column empty") << kal << 1 << 1 << QByteArray("F1") << 0 << 17 << 0 << QVariant();
    // A single record does not know its position, so the cell stays empty and the model supplies
    // the number; singleAndSummaryRows() checks that it counts from 1.
    QTest::newRow("row number left to the model") << kal << 1 << 1 << QByteArray("F1") << 0 << 0 << 0 << QVariant();
}

void tst_DealView::cells()
{
    QFETCH(int, scheme);
    QFETCH(int, side);
    QFETCH(int, time);
    QFETCH(QByteArray, entrustNo);
    QFETCH(int, displayType);
    QFETCH(int, column);
    QFETCH(int, role);
    QFETCH(QVariant, expected);
    const TSExecutionEntityField record = deal(side, time, 1500, 10.5, entrustNo);
    QCOMPARE(DealDetailDataSet::cell(DealDetailDataSet::Scheme(scheme), record, column, role, displayType), expected);
    QCOMPARE(DealDetailDataSet::KalDataSet::Instance()->columnCount(), 18);
    QCOMPARE(DealDetailDataSet::OrgDataSet::Instance()->columnCount(), 16);
    // With 18 columns the last valid index is 17, so 18 is the first one past the end. Both this
    // and a negative index must give an empty header instead of reading outside the table.
    QCOMPARE(DealDetailDataSet::KalDataSet::Instance()->headerAt(18), QString());
    QCOMPARE(DealDetailDataSet::KalDataSet::Instance()->headerAt(-1), QString());
}

void tst_DealView::summaryAggregation_data()
{
    QTest::addColumn<QList<double>>("quantities");
    QTest::addColumn<QList<double>>("prices");
    QTest::addColumn<double>("quantity");
    QTest::addColumn<QString>("price");

    // The price is total amount over total quantity: (100 * 10 + 300 * 10.4) / 400 = 4120 / 400 =
    // 10.3. A plain mean of the two prices would give 10.2.
    QTest::newRow("weighted by quantity")
        << QList<double> { 100, 300 } << QList<double> { 10, 10.4 } << 400. << "10.300";
    QTest::newRow("one execution") << QList<double> { 100 } << QList<double> { 9.87 } << 100. << "9.870";
    QTest::newRow("zero quantities give 0, not NaN")
        << QList<double> { 0, 0 } << QList<double> { 10, 11 } << 0. << "0.000";
    // The amounts add up to 1000 - 1100 = -100 while the quantities add up to 0. Dividing would
    // give minus infinity, so the zero check has to look at the summed quantity and not at the
    // single ones.
    QTest::newRow("quantities cancelling out")
        << QList<double> { 100, -100 } << QList<double> { 10, 11 } << 0. << "0.000";
    QTest::newRow("empty group") << QList<double> {} << QList<double> {} << 0. << "0.000";
}

void tst_DealView::summaryAggregation()
{
    QFETCH(QList<double>, quantities);
    QFETCH(QList<double>, prices);
    QFETCH(double, quantity);
    QFETCH(QString, price);
    QList<TSExecutionEntityField> deals;
    for (int i = 0; i < quantities.size(); ++i)
        deals << deal(1, 93000000 + i, quantities.at(i), prices.at(i));
    // Starts at a value that no case expects, so the comparison below also proves that summarize()
    // writes the time for an empty group, where it must be 0.
    qint32 latest = -1;
    const TSExecutionEntityField sum = DealModelThread::summarize(deals, &latest);
    QCOMPARE(sum.dealQuantity, quantity);
    // Read through the summary cell instead of the record, so the rounding to three decimals is
    // covered as well.
    QCOMPARE(DealDetailDataSet::cell(DealDetailDataSet::Kal, sum, 8, Qt::DisplayRole, 1).toString(), price);
    // The times rise by one per execution, so two executions starting at 93000000 must report
    // 93000001.
    QCOMPARE(latest, deals.isEmpty() ? 0 : 93000000 + int(deals.size()) - 1);
}

void tst_DealView::filterConditions()
{
    DealDetailFilter filter(1);
    TSExecutionEntityField a = deal(1, 0, 1, 1);
    fixtures::setText(a.securityCode, "600000");
    TSExecutionEntityField b = deal(1, 0, 1, 1);
    fixtures::setText(b.securityCode, "000060");
    fixtures::setText(b.custId, "3002");
    // Extra keys of an order bar are ignored.
    filter.setFilterConditions({ { "securityCode", "60" }, { "tradeSide", 2 } });
    QVERIFY(filter.filterAcceptRows(QVariant::fromValue(a)) && filter.filterAcceptRows(QVariant::fromValue(b)));
    filter.setFilterConditions({ { "fundAccount", "3002" } });
    QVERIFY(!filter.filterAcceptRows(QVariant::fromValue(a)) && filter.filterAcceptRows(QVariant::fromValue(b)));
    QCOMPARE(filter.currentFundAccount(), QString("3002"));

    DealDetailFilterBar plain(1, false);
    QVERIFY(!plain.findChild<QCheckBox *>());
    DealDetailFilterBar summary(1, true);
    // The summary box has a signal of its own and must not report changed conditions: the
    // conditions map holds no summary entry, and switching the display is not a new filter.
    QSignalSpy conditions(&summary, &AbstractFilterBar::filterConditionsChanged);
    QSignalSpy clicked(&summary, &DealDetailFilterBar::signalSummaryCheckBoxClicked);
    QTest::mouseClick(summary.findChild<QCheckBox *>("chkBoxSummary"), Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(conditions.count(), 0);
    QCOMPARE(summary.filterConditions(), QVariantMap({ { "fundAccount", "" }, { "securityCode", "" } }));
}

// Follows one model through both displays and a change of sorting, counting loads to tell a
// rearrangement of rows already held from a fresh read.
void tst_DealView::singleAndSummaryRows()
{
    DealDetailFilter filter(1);
    DealDetailModel model(&filter);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.workerThread()->setPaceInterval(0);
    model.slotUpdateData(0);
    // Before any sort() call the latest execution comes first: D2 at 14:00:00, D3 at 09:45:00, D1
    // at 09:30:15. D4 is absent because kind 1 does not list the credit account.
    QTRY_COMPARE(column(model, 12), QStringList({ "D2", "D3", "D1" }));
    QCOMPARE(column(model, 0), QStringList({ "1", "2", "3" }));

    // Summary rows at once, without a store walk: the buy group's latest execution (14:00) sorts it first.
    int began = 0;
    // A direct connection runs the lambda in the thread that emits, so the current thread tells
    // who emitted. Only signals from the application's thread are counted, which makes the counter
    // show loads started from here.
    connect(
        &model, &DealDetailModel::beginLoad, this,
        [&began] { began += QThread::currentThread() == qApp->thread() ? 1 : 0; }, Qt::DirectConnection);
    QSignalSpy loaded(&model, &DealDetailModel::endLoad);
    // endLoad has to arrive before this call returns, which is why the spy is checked without
    // waiting.
    model.changeDisplayType();
    QCOMPARE(loaded.count(), 1);
    QCOMPARE(began, 0);
    QTRY_COMPARE(model.rowCount(), 2);
    QCOMPARE(column(model, 7), QStringList({ "400", "200" }));
    QCOMPARE(column(model, 8), QStringList({ "10.300", "8.000" }));
    QCOMPARE(column(model, 10), QStringList({ "--", "--" }));

    // Account keys: the sell group (side 2) after the buy group (side 1) of the same account, shown reversed.
    model.sort(1, Qt::AscendingOrder);
    QCOMPARE(began, 1);
    QTRY_COMPARE(column(model, 9), QStringList({ "买入", "卖出" }));
    // The sort was chosen while the summary was shown, yet the single rows come back in account
    // order too: both buys first, then the sell.
    model.changeDisplayType();
    QCOMPARE(column(model, 12), QStringList({ "D1", "D2", "D3" }));
    // The sorted column again only flips the rows.
    model.sort(1, Qt::DescendingOrder);
    QCOMPARE(began, 1);
    QCOMPARE(column(model, 12), QStringList({ "D3", "D2", "D1" }));
    // Only some columns have a sort key: account and time do, the side column does not.
    QVERIFY(model.isSortableColumn(1) && model.isSortableColumn(10) && !model.isSortableColumn(9));

    // A kind the model has no layout for gives a table without columns.
    DealDetailFilter other(7);
    DealDetailModel none(&other);
    QCOMPARE(none.columnCount(), 0);
}

// Kind 3 lists ordinary and credit accounts in one table, so the wording has to be chosen per row
// rather than per table.
void tst_DealView::kindThreeReadsBothFamilies()
{
    DealDetailFilter filter(3);
    DealDetailModel model(&filter);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.workerThread()->setPaceInterval(0);
    // Setting conditions starts the load by itself; no slotUpdateData() call is needed.
    model.setFilterConditions({ { "fundAccount", "3002" } });
    QTRY_COMPARE(column(model, 12), QStringList({ "D4" }));
    // A credit account's row uses the credit scheme inside the mixed table.
    QCOMPARE(model.data(model.index(0, 9)).toString(), QString("担保品划入"));
    QCOMPARE(model.data(model.index(0, 2)).toString(), QString("信用账户"));
    // An empty map lifts the account restriction, leaving D1 to D3 of account 3001 plus D4 of
    // 3002.
    model.setFilterConditions({});
    QTRY_COMPARE(model.rowCount(), 4);
}

void tst_DealView::exports()
{
    QTemporaryDir dir;
    DealDetailFilter filter(1);
    DealDetailModel model(&filter);
    model.workerThread()->setPaceInterval(0);
    QSignalSpy recorded(&model, &DealDetailModel::recordResult);
    model.slotUpdateData(0);
    QTRY_COMPARE(model.rowCount(), 3);
    // The file is written asynchronously, so recordResult has to be awaited before the file is
    // read. It carries the success flag and the number of rows written.
    model.record(dir.filePath("deals.csv"));
    QTRY_COMPARE(recorded.count(), 1);
    QCOMPARE(recorded.at(0), QVariantList({ true, 3 }));
    // These are the Kal columns 0 to 16 in order, which makes the line a key to the column numbers
    // used in the other tests. Column 17, empty in cells(), is not written.
    const QByteArray header = "序号,资金账户,资产属性,产品名称,证券代码,证券名称,市场类别,成交数量,成交价格,委托方向,"
                              "成交时间,报价类型,成交编号,委托编号,客户订单号,母单编号,成交类型\n";
    // D3 points to an order that is not in the store, hence "--" for the quote type, an empty
    // parent and "--" in the last field. The lines are joined by newlines with none after the
    // last.
    QCOMPARE(readFile(dir.filePath("deals.csv")),
        header
            + "1,3001,现货账户,产品D,600000,浦发银行,上交所,300,10.400,买入,14:00:00,限价,D2,F1,,0,部分成交\n"
              "2,3001,现货账户,产品D,000001,平安银行,深交所,200,8.000,卖出,09:45:00,--,D3,F2,,,--\n"
              "3,3001,现货账户,产品D,600000,浦发银行,上交所,100,10.000,买入,09:30:15,限价,D1,F1,,0,部分成交");

    // The summary goes out in the order the view shows it.
    model.changeDisplayType();
    model.record(dir.filePath("summary.csv"));
    QTRY_COMPARE(recorded.count(), 2);
    // Columns 10 to 16 describe a single execution or its order and have no meaning for a sum, so
    // seven "--" end each line.
    QCOMPARE(readFile(dir.filePath("summary.csv")),
        header
            + "1,3001,现货账户,产品D,600000,浦发银行,上交所,400,10.300,买入,--,--,--,--,--,--,--\n"
              "2,3001,现货账户,产品D,000001,平安银行,深交所,200,8.000,卖出,--,--,--,--,--,--,--");

    // The older family's file starts with a byte-order mark.
    DealDetailFilter orgFilter(0);
    // Kind 0 uses the Org layout, whose header goes from the account straight to the product,
    // without the asset property column.
    DealDetailModel org(&orgFilter);
    org.workerThread()->setPaceInterval(0);
    QSignalSpy orgRecorded(&org, &DealDetailModel::recordResult);
    org.slotUpdateData(0);
    QTRY_COMPARE(org.rowCount(), 3);
    org.record(dir.filePath("org.csv"));
    QTRY_COMPARE(orgRecorded.count(), 1);
    QVERIFY(readFile(dir.filePath("org.csv")).startsWith("\xEF\xBB\xBF序号,资金账户,产品名称,证券代码"));
    QVERIFY(readFile(dir.filePath("org.csv")).contains("\n1,3001,产品D,600000,浦发银行,上交所,300,10.400,买入,"));
    // The directory does not exist, so the file cannot be opened. The model must still report
    // back, with false and zero rows, or the caller would wait for an answer that never comes.
    org.record(dir.filePath("missing/org.csv"));
    QTRY_COMPARE(orgRecorded.count(), 2);
    QCOMPARE(orgRecorded.at(1), QVariantList({ false, 0 }));
}

void tst_DealView::page()
{
    // Each entry pairs a kind with the columns its page hides. Kind 0 has no asset property
    // column, so its later fields sit one lower and 13 takes the place of 14. Kind 3 keeps column
    // 2 visible, where mixed rows read 现货账户 or 信用账户.
    const QList<QPair<int, QList<int>>> hidden { { 0, { 13 } }, { 1, { 2, 14 } }, { 2, { 2, 14 } }, { 3, { 14 } } };
    for (const auto &kind : hidden) {
        DealDetailWidget page(QStringLiteral("现货交易"), kind.first, static_cast<QWidget *>(nullptr));
        auto *table = page.findChild<HVTableView *>("tableViewTransation");
        QList<int> found;
        for (int column = 0; column < table->model()->columnCount(); ++column) {
            if (table->isColumnHidden(column))
                found << column;
        }
        QCOMPARE(found, kind.second);
        QVERIFY(page.findChild<QPushButton *>("btnCommon"));
        // The column count is one past the last valid index, so the call must refuse it.
        QCOMPARE(page.setColumnVisible(table->model()->columnCount(), true), false);
    }

    QTemporaryDir dir;
    ScriptedDealWidget page(QStringLiteral("现货交易"), 1, static_cast<QWidget *>(nullptr), true, true);
    page.model->workerThread()->setPaceInterval(0);
    QSignalSpy toasts(&page, &DealDetailWidget::toastShown);
    QTRY_COMPARE(page.model->rowCount(), 3);
    auto *summary = page.findChild<QCheckBox *>("chkBoxSummary");
    QTest::mouseClick(summary, Qt::LeftButton);
    QTRY_COMPARE(page.model->rowCount(), 2); // the summary follows the single rows by a moment
    // Going back to single rows is complete when the click returns, so this count is checked
    // without waiting.
    QTest::mouseClick(summary, Qt::LeftButton);
    QCOMPARE(page.model->rowCount(), 3);

    auto *header = qobject_cast<HVHorizontalHeaderView *>(page.findChild<HVTableView *>()->horizontalHeader());
    QVERIFY(!header->isSortIndicatorShown());
    // The header knows the default order, latest time first, even though the arrow is not drawn.
    QCOMPARE(header->sortIndicatorSection(), 10);
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);

    // No file name is set yet, so this first export must end silently, without a success or a
    // failure message.
    QTest::mouseClick(page.findChild<QPushButton *>("btnCommon"), Qt::LeftButton);
    QCOMPARE(toasts.count(), 0);
    page.exportFile = dir.filePath("page.csv");
    QTest::mouseClick(page.findChild<QPushButton *>("btnCommon"), Qt::LeftButton);
    QTRY_COMPARE(toasts.count(), 1);
    // The summary was switched off again above, so the message counts three single executions and
    // not two groups.
    QCOMPARE(toasts.last(), QVariantList({ "导出成功！", "已导出3条数据！" }));
}

void tst_DealView::paddedPushesShowInTheDesksViews_data()
{
    QTest::addColumn<bool>("credit");
    // The pushes in the order the gateway sends them: "order:<status>" or "deal", each "padded" or "bare".
    QTest::addColumn<QStringList>("pushes");
    // The account as the gateway names it, padded.
    QTest::addColumn<QByteArray>("padded");

    // The order's reply (a bare push here) files it 已报 before the pushes that fill it.
    const QStringList bothPadded { "order:2:bare", "order:2:padded", "deal:padded", "order:8:padded" };
    const QStringList dealPadded { "order:2:bare", "deal:padded" };
    // The execution arrives before the order it belongs to, so the fill has to be held until the
    // order turns up.
    const QStringList dealPaddedFirst { "deal:padded", "order:2:bare" };
    const QStringList orderPadded { "order:2:padded", "deal:bare" };
    for (const bool credit : { false, true }) {
        const char *kind = credit ? "credit" : "spot";
        const QByteArray account = credit ? "3004" : "3003";
        const QByteArray padded = account + ' ';
        QTest::addRow("%s: order and execution padded", kind) << credit << bothPadded << padded;
        QTest::addRow("%s: only the execution padded", kind) << credit << dealPadded << padded;
        QTest::addRow("%s: the execution padded before its bare order", kind) << credit << dealPaddedFirst << padded;
        QTest::addRow("%s: the order padded, its execution bare", kind) << credit << orderPadded << padded;
        // Right-aligned in a field as wide as the record's: longer than the record holds until the blanks go.
        QTest::addRow("%s: padded on the left to the field's width", kind)
            << credit << bothPadded
            << QByteArray(int(sizeof TSEntrustEntityField::custId) - account.size(), ' ') + account;
        QTest::addRow("%s: tabs and blanks on both sides", kind) << credit << bothPadded << "\t " + account + " \t";
    }
}

// A gateway that pads the account of its pushes ("3003 "): the desk's order page shows the order filled and its
// execution page the fill while the terminal runs, whichever of the pushes was padded; a day's read that names the
// account padded too lists the order and the fill once.
void tst_DealView::paddedPushesShowInTheDesksViews()
{
    QFETCH(bool, credit);
    QFETCH(QStringList, pushes);
    QFETCH(QByteArray, padded);

    // The store outlives a data row, so each row takes fresh numbers: the first uses PF1, PD1 and
    // PS1, the second PF2, PD2 and PS2. Without this a row could find the order of the one before
    // and pass on it.
    static int rows = 0;
    ++rows;
    const QByteArray account = credit ? "3004" : "3003";
    addAccount(account, credit ? "7" : "0");
    const QByteArray entrustNo = "PF" + QByteArray::number(rows);
    const QByteArray dealNo = "PD" + QByteArray::number(rows);
    const QByteArray sentinel = "PS" + QByteArray::number(rows);
    const auto orderOf = [&](const QByteArray &named, int status) {
        OrderSpec spec { named.constData(), entrustNo.constData(), status, 1, 93100000 };
        pb::EntrustEntity push = ViewSession::entrust(spec);
        // Only the filled state carries fill figures: 1000 at 10.5 makes 10500, matching the
        // execution built by dealOf. An order pushed with status 2 leaves them unset.
        if (status == 8) {
            push.set_cumqty(1000);
            push.set_dealamount(10500);
            push.set_dealprice(10.5);
        }
        return push;
    };
    // The order number is fixed and only the execution number varies, so the marker execution sent
    // later is a second fill of the same order.
    const auto dealOf = [&](const QByteArray &named, const QByteArray &number) {
        pb::ExecutionEntity push;
        push.set_custid(named.toStdString());
        push.set_dealno(number.toStdString());
        push.set_entrustno(entrustNo.toStdString());
        push.set_side(pb::Side(1));
        push.set_dealtime(93100500);
        push.set_dealquantity(1000);
        push.set_dealprice(10.5);
        push.set_dealamount(10500);
        push.set_securitycode("600000");
        push.set_marketcode(pb::MarketCode(101));
        return push;
    };
    for (const QString &step : qAsConst(pushes)) {
        const QStringList part = step.split(QLatin1Char(':'));
        const QByteArray named = part.last() == QLatin1String("padded") ? padded : account;
        if (part.first() == QLatin1String("order"))
            m_session.gateway.pushEntrust(orderOf(named, part.at(1).toInt()));
        else
            m_session.gateway.pushExecution(dealOf(named, dealNo));
    }

    // The desks' pages: the multi-account desk's of the ordinary accounts, the margin desk's of the credit ones.
    const int kind = credit ? 2 : 1;
    EntrustDetailFilter orderFilter(kind);
    EntrustDetailModel orders(&orderFilter);
    QAbstractItemModelTester orderTester(&orders, QAbstractItemModelTester::FailureReportingMode::QtTest);
    orders.workerThread()->setPaceInterval(0);
    DealDetailFilter dealFilter(kind);
    DealDetailModel deals(&dealFilter);
    QAbstractItemModelTester dealTester(&deals, QAbstractItemModelTester::FailureReportingMode::QtTest);
    deals.workerThread()->setPaceInterval(0);
    const QVariantMap chosen { { "tradeSide", 99 }, { "fundAccount", QString(account) } };
    // Gives the status only if the order is listed exactly once. Otherwise the result is 0 for a
    // missing order or, say, -2 for one listed twice, so comparing with 8 checks status and
    // uniqueness together.
    const auto statusShown = [&] {
        const QStringList numbers = column(orders, EntrustDetailDataSet::ColEntrustNo);
        if (numbers.count(QString(entrustNo)) != 1)
            return -numbers.count(QString(entrustNo));
        const int row = numbers.indexOf(QString(entrustNo));
        return orders.data(orders.index(row, EntrustDetailDataSet::ColStatus), Qt::UserRole).toInt();
    };
    const auto filledShown = [&] {
        const int row = column(orders, EntrustDetailDataSet::ColEntrustNo).indexOf(QString(entrustNo));
        return row < 0 ? QString() : orders.data(orders.index(row, EntrustDetailDataSet::ColDealQuantity)).toString();
    };
    // The account's fills of the rows before stay listed too.
    const auto dealsShown = [&](const QByteArray &number) { return column(deals, 12).count(QString(number)); };
    orders.setFilterConditions(chosen);
    deals.setFilterConditions({ { "fundAccount", QString(account) } });
    // Some rows push the order with status 2 only. There the execution has to bring the order to
    // status 8 and 1000 filled, whichever of the two named the account padded.
    QTRY_COMPARE(statusShown(), 8);
    QCOMPARE(filledShown(), QString("1000"));
    QTRY_COMPARE(dealsShown(dealNo), 1);

    // A day's read whose answers name the account padded, header and records alike, after the pushes: the same
    // order and fill, and a marker order that tells the read was taken.
    VexBusinessData *store = VexBusinessData::GetInstance();
    vextest::KalMessage orderPage;
    orderPage.set_messagetype(pb::QueryEntrustResponseMsg);
    auto *orderBody = orderPage.mutable_queryentrustresponse();
    orderBody->mutable_responseparams()->set_fundaccount(padded.toStdString());
    orderBody->mutable_responseparams()->set_assetprop(credit ? "7" : "0");
    *orderBody->add_innerentrustresponse() = orderOf(padded, 8);
    *orderBody->add_innerentrustresponse()
        = ViewSession::entrust({ padded.constData(), sentinel.constData(), 2, 1, 93200000 });
    vextest::KalMessage dealPage;
    dealPage.set_messagetype(pb::QueryExecutionResponseMsg);
    auto *dealBody = dealPage.mutable_queryexecutionresponse();
    dealBody->mutable_responseparams()->set_fundaccount(padded.toStdString());
    dealBody->mutable_responseparams()->set_assetprop(credit ? "7" : "0");
    *dealBody->add_innerexecutionresponse() = dealOf(padded, dealNo);
    *dealBody->add_innerexecutionresponse() = dealOf(padded, sentinel);
    m_session.gateway.send(dealPage);
    m_session.gateway.send(orderPage);
    // Looks the marker order up under exactly the given name, in the credit or the ordinary
    // family; a result of 1 means it was found.
    const auto heldUnder = [&](const QByteArray &named) {
        TSEntrustEntityField filed {};
        return (credit ? store->GetKalCreditOrderByOrderID(named, named, QString(sentinel), filed)
                       : store->GetKalOrderByOrderID(named, named, QString(sentinel), filed))
            == 1;
    };
    // Accepts either name, so a read filed under the padded account ends the wait as well and is
    // then reported by the two checks below instead of by a timeout.
    QTRY_VERIFY(heldUnder(account) || heldUnder(padded));
    QVERIFY(!store->GetKalOrderAccounts(credit).contains(QString(padded)));
    QCOMPARE(credit ? store->GetKalCreditDealCountByAccount(padded, padded)
                    : store->GetKalDealCountByAccount(padded, padded),
        0);
    // The marker must be visible before the repeated fill is counted. Counted earlier, the 1 could
    // date from before the read and would not show that the repeat was merged.
    QTRY_COMPARE(dealsShown(sentinel), 1);
    QCOMPARE(dealsShown(dealNo), 1);
    QTRY_VERIFY(column(orders, EntrustDetailDataSet::ColEntrustNo).contains(QString(sentinel)));
    // Checked again because the read delivered the same order a second time: it must still be one
    // row, with its status unchanged.
    QCOMPARE(statusShown(), 8);
}

// The page tests need a widget application, which this macro creates when the widgets module is in
// use. The generated file is included below because the Q_OBJECT class is declared in this source
// and not in a header.
QTEST_MAIN(tst_DealView)
#include "tst_dealview.moc"
