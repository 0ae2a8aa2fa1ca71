/*
 * Checks the position list at three depths: cells asked straight from PositionDetailDataSet, the
 * sorted and exported PositionDetailModel, and the whole PositionDetailWidget with its menu,
 * toasts and proposed prices. Accounts, securities, quotes and positions go once into the
 * process-wide VexBusinessData store, so the expected rows and prices trace back to initTestCase.
 * QtTest runs the private slots in declaration order; the last one adds a fourth position, while
 * the tests before it count three. Price preferences travel through the ini file, which a test
 * rewrites before it builds the page.
 */
#include "ViewSession.h"

#include <ClientConfig.h>
#include <HVTableView.h>
#include <PositionDetailDataSet.h>
#include <PositionDetailFilter.h>
#include <PositionDetailModel.h>
#include <PositionDetailWidget.h>
#include <ToolsUtils.h>
#include <VexCommonMetaTypes.h>

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using namespace viewtest;

namespace {

// Market value and floating profit are the figures the record itself brings along. They default to
// 0, which is why a position without a quote shows 0.00 in the export.
TSShareEntityField share(const QByteArray &account, const QByteArray &code, int market, double quantity, double cost,
    double marketValue = 0, double floatPl = 0)
{
    TSShareEntityField record {};
    fixtures::setText(record.fundAccount, account);
    fixtures::setText(record.securityCode, code);
    record.marketCode = TSMarketCodeEnum(market);
    record.totalQuantity = quantity;
    record.availableQuantity = quantity;
    record.costPrice = cost;
    record.marketValue = marketValue;
    record.floatPl = floatPl;
    return record;
}

// Adds the sub-type, which pricing depends on: bond 010002 with 05001 is valued without a quote,
// bond 010001 with 01 from its quote.
TSMdcSecurityInfoField security(
    const QByteArray &code, int market, int type, const QByteArray &name, const QByteArray &subType = QByteArray())
{
    TSMdcSecurityInfoField info = fixtures::security(code, market, type, name);
    fixtures::setText(info.SecuritySubType, subType);
    return info;
}

// The list lengths set the number of book levels, best price first; an empty list means a side
// without levels.
void stockQuote(const QString &key, double last, double preClose, const QList<double> &bids, const QList<double> &asks)
{
    VexStockQuote quote;
    quote.StockRecord.LastPx = last;
    quote.StockRecord.PreClosePx = preClose;
    quote.StockRecord.BuyEntry.reset(int32_t(bids.size()));
    for (int i = 0; i < bids.size(); ++i)
        quote.StockRecord.BuyEntry.items[i].Price = bids.at(i);
    quote.StockRecord.SellEntry.reset(int32_t(asks.size()));
    for (int i = 0; i < asks.size(); ++i)
        quote.StockRecord.SellEntry.items[i].Price = asks.at(i);
    VexBusinessData::GetInstance()->UpdateStockQuote(key, quote);
}

// Hands over exportFile in place of a file dialog, so no modal window blocks the test. Set the
// path before the export button is clicked.
class ScriptedPositionWidget : public PositionDetailWidget
{
public:
    using PositionDetailWidget::PositionDetailWidget;
    QString exportFile;

protected:
    QString chooseExportFile(const QString &) override { return exportFile; }
};

} // namespace

class tst_PositionView : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Rewrites the whole ini file. An invalid QVariant leaves its key out, which differs from
    // writing 0: three invalid values mean no preference, flag 0 one that is switched off.
    // QSettings writes its values out when it leaves scope, so the file is complete once the
    // function returns.
    void writePreference(const QVariant &flag, const QVariant &buy, const QVariant &sell)
    {
        QSettings settings(ClientConfig::filePath(), QSettings::IniFormat);
        settings.clear();
        if (flag.isValid())
            settings.setValue("Login/quoteSetting", flag);
        if (buy.isValid())
            settings.setValue("Login/quoteSettingBuyPric", buy);
        if (sell.isValid())
            settings.setValue("Login/quoteSettingSellPric", sell);
    }

private slots:
    void initTestCase();
    void cleanupTestCase() { drainToasts(); }
    void pricing_data();
    void pricing();
    void otherCells();
    void filterConditions();
    void modelOrdersRepaintsAndExports();
    void pageColumnsAndMenu();
    void proposedPrices_data();
    void proposedPrices();
    void registryReachesLivePagesOnly();
};

void tst_PositionView::initTestCase()
{
    VexCommon::registerMetaTypes();
    // Has to precede the first writePreference(), which asks ClientConfig for this path.
    ClientConfig::setFilePath(m_dir.filePath("config/config.ini"));
    // The extra 7 sets 5001 apart from 5002: five units of 888880 come to 5000.00 in 5001 but show
    // the record's own 7.00 in 5002.
    addAccount("5001", "0", "产品E", 7);
    addAccount("5002", "0", "产品F");
    addAccount("5003", "7", "信用产品");
    VexBusinessData *store = VexBusinessData::GetInstance();
    // 888880, 131990 and 999999 are not registered; the rows for standard bonds and unknown codes
    // depend on that.
    store->AddSecurityInfo({ security("600001", 101, 2, "甲股"), security("600002", 101, 2, "乙股"),
        security("010001", 101, 4, "国债一", "01"), security("010002", 101, 4, "回购券", "05001"),
        security("123456", 102, 3, "基金"), security("688001", 101, 2, "科创股"),
        security("000001", 102, 2, "平安银行") });
    // 600001 has three bids and two asks, 600002 no trade and no levels but a previous close of 5,
    // and 688001 one level a side, so a third bid is missing there. 123456 and 000001 get no
    // quote.
    stockQuote("600001.101", 10.20, 10, { 10.19, 10.18, 10.17 }, { 10.21, 10.22 });
    stockQuote("600002.101", 0, 5, {}, {});
    stockQuote("688001.101", 50, 49, { 49.9 }, { 50.1 });
    VexBondQuote bond;
    bond.BondRecord.LastPx = 100.5;
    store->UpdateBondQuote("010001.101", bond);
    // Added out of account order, so the order the model test expects cannot come from insertion.
    // The 5003 position stays out of the lists for filter 1, which therefore hold three rows.
    for (const TSShareEntityField &record :
        { share("5002", "600001", 101, 1000, 9.8), share("5001", "000001", 102, 10, 10),
            share("5002", "000001", 102, 20, 10), share("5003", "600001", 101, 100, 10) })
        store->AddKalShare(record);
}

// Market value is quantity times price times a factor, profit is that minus the cost with the same
// factor, and the ratio is profit over cost. Where an input is lacking, a cell falls back to the
// record's own figure or to two dashes.
void tst_PositionView::pricing_data()
{
    QTest::addColumn<int>("scheme");
    QTest::addColumn<QByteArray>("account");
    QTest::addColumn<QByteArray>("code");
    QTest::addColumn<int>("market");
    QTest::addColumn<double>("quantity");
    QTest::addColumn<double>("cost");
    QTest::addColumn<QStringList>("expected"); // name, market value, floating profit, ratio

    const int kal = PositionDetailDataSet::Kal;
    const int credit = PositionDetailDataSet::Credit;
    // 1000 x 10.20 = 10200 against a cost of 1000 x 9.8 = 9800 leaves 400, and 400 / 9800 = 4.08%.
    QTest::newRow("traded today") << kal << QByteArray("5002") << QByteArray("600001") << 101 << 1000. << 9.8
                                  << QStringList { "甲股", "10200.00", "400.00", "4.08%" };
    // The last price is 0, so the previous close is used: 200 x 5 = 1000 against 800 gives 200 and
    // 25%.
    QTest::newRow("no trade yet: previous close") << kal << QByteArray("5002") << QByteArray("600002") << 101 << 200.
                                                  << 4. << QStringList { "乙股", "1000.00", "200.00", "25.00%" };
    // 10 x 100.5 x 10 = 10050 against 10 x 100 x 10 = 10000. The cost takes the factor too;
    // without it the profit would read 9050.
    QTest::newRow("Shanghai bond times 10") << kal << QByteArray("5002") << QByteArray("010001") << 101 << 10. << 100.
                                            << QStringList { "国债一", "10050.00", "50.00", "0.50%" };
    // Valued at a fixed 1000 a unit with no quote stored; profit and ratio stay dashes although a
    // cost is given.
    QTest::newRow("bond sub-type 05001") << kal << QByteArray("5002") << QByteArray("010002") << 101 << 3. << 100.
                                         << QStringList { "回购券", "3000.00", "--", "--" };
    // 888880 counts 1000 a unit, 131990 in the next row 100. Their names appear although neither
    // code is registered.
    QTest::newRow("cash counter Shanghai standard bond")
        << kal << QByteArray("5001") << QByteArray("888880") << 101 << 5. << 1.
        << QStringList { "上证标准券", "5000.00", "--", "--" };
    QTest::newRow("cash counter Shenzhen standard bond")
        << kal << QByteArray("5001") << QByteArray("131990") << 102 << 5. << 1.
        << QStringList { "深证标准券", "500.00", "--", "--" };
    QTest::newRow("other counter: standard bond by the record")
        << kal << QByteArray("5002") << QByteArray("888880") << 101 << 5. << 1.
        << QStringList { "上证标准券", "7.00", "--", "--" };
    QTest::newRow("credit scheme: standard bond by the record")
        << credit << QByteArray("5001") << QByteArray("888880") << 101 << 5. << 1.
        << QStringList { "上证标准券", "7.00", "--", "--" };
    // Without a price nothing is computed, and the ratio stays dashes even though the record has a
    // cost and a profit.
    QTest::newRow("no quote: the gateway's figures") << kal << QByteArray("5002") << QByteArray("123456") << 102 << 10.
                                                     << 1. << QStringList { "基金", "7.00", "3.00", "--" };
    QTest::newRow("unknown security") << kal << QByteArray("5002") << QByteArray("999999") << 101 << 10. << 1.
                                      << QStringList { "", "7.00", "3.00", "--" };
    // The value is computed as 0.00, but the profit is the record's 3, not the 0 the formula would
    // give.
    QTest::newRow("nothing held") << kal << QByteArray("5002") << QByteArray("600001") << 101 << 0. << 9.8
                                  << QStringList { "甲股", "0.00", "3.00", "--" };
    // A cost of 0 makes the whole value profit, 10 x 10.20 = 102.00, and leaves no divisor for a
    // ratio.
    QTest::newRow("no cost") << kal << QByteArray("5002") << QByteArray("600001") << 101 << 10. << 0.
                             << QStringList { "甲股", "102.00", "102.00", "--" };
}

void tst_PositionView::pricing()
{
    QFETCH(int, scheme);
    QFETCH(QByteArray, account);
    QFETCH(QByteArray, code);
    QFETCH(int, market);
    QFETCH(double, quantity);
    QFETCH(double, cost);
    QFETCH(QStringList, expected);
    // The arithmetic of the rows yields neither 7.00 nor 3.00, so these figures in an expectation
    // show that the record's value was passed through.
    const TSShareEntityField record = share(account, code, market, quantity, cost, 7, 3);
    const auto text = [&](int column) {
        return PositionDetailDataSet::cell(PositionDetailDataSet::Scheme(scheme), record, column, Qt::DisplayRole)
            .toString();
    };
    QCOMPARE(QStringList({ text(5), text(10), text(11), text(12) }), expected);
}

// Org lacks the asset property column of Kal, so the same figure sits one column earlier: market
// value is 9 here and 10 there, profit 10 and 11, ratio 11 and 12. Org also shows value and profit
// with three decimals instead of two.
void tst_PositionView::otherCells()
{
    const TSShareEntityField record = share("5002", "600001", 7, 1000, 9.8, 7, 3.14159);
    const auto org = [&](int column, int role = Qt::DisplayRole) {
        return PositionDetailDataSet::cell(PositionDetailDataSet::Org, record, column, role);
    };
    QCOMPARE(org(5), QVariant());
    QCOMPARE(org(10).toString(), QString("3.142"));
    QCOMPARE(org(11).toString(), QString("--"));
    QCOMPARE(org(9).toString(), QString("7.000")); // a market other than the two exchanges has no quote key
    QCOMPARE(org(12), QVariant());
    // 130 is AlignRight plus AlignVCenter, 2 + 128; 132 is AlignCenter, 4 + 128.
    QCOMPARE(org(6, Qt::TextAlignmentRole).toInt(), 130);
    QCOMPARE(org(0, Qt::TextAlignmentRole).toInt(), 132);
    QCOMPARE(org(3, Qt::BackgroundRole), QVariant());
    // The same two keys make up the page's contextRow, from which the menu works.
    QCOMPARE(org(4, Qt::UserRole).toMap(), QVariantMap({ { "fundAccount", "5002" }, { "symbol", "600001.7" } }));
    QCOMPARE(PositionDetailDataSet::OrgDataSet::Instance()->columnCount(), 13);
    auto *kal = PositionDetailDataSet::KalDataSet::Instance();
    QCOMPARE(kal->columnCount(), 14);
    QCOMPARE(kal->headerAt(13), QString());
    QCOMPARE(kal->headerAt(14), QString());
    QCOMPARE(kal->headerAt(-1), QString());
    const auto text = [&](int column) {
        return PositionDetailDataSet::cell(PositionDetailDataSet::Kal, record, column, Qt::DisplayRole).toString();
    };
    QCOMPARE(QStringList({ text(1), text(2), text(3), text(6), text(7), text(9) }),
        QStringList({ "5002", "现货账户", "产品F", "未识别", "1000", "9.800" }));
    QCOMPARE(PositionDetailDataSet::cell(PositionDetailDataSet::Kal, record, 3, Qt::DecorationRole), QVariant());
}

void tst_PositionView::filterConditions()
{
    PositionDetailFilter filter(2);
    const TSShareEntityField a = share("A", "600001", 101, 1, 1);
    filter.setFilterConditions({ { "fundAccount", "A" } });
    QVERIFY(filter.filterAcceptRows(QVariant::fromValue(a)));
    filter.setFilterConditions({ { "fundAccount", "B" } });
    QVERIFY(!filter.filterAcceptRows(QVariant::fromValue(a)));
    // The code condition matches inside the code, not just at its start: 0000 lies within 600001.
    filter.setFilterConditions({ { "fundAccount", "A" }, { "securityCode", "0000" } });
    QVERIFY(filter.filterAcceptRows(QVariant::fromValue(a)));
    filter.setFilterConditions({ { "securityCode", "688" } });
    QVERIFY(!filter.filterAcceptRows(QVariant::fromValue(a)));

    PositionDetailFilterBar bar(2);
    auto *accounts = bar.findChild<QComboBox *>("cmbBoxFundAccount");
    QCOMPARE(accounts->count(), 2);
    // One entry comes before 5003, so index 1 picks the account. The untouched code box still adds
    // its key, with an empty text.
    accounts->setCurrentIndex(1);
    QCOMPARE(bar.filterConditions(), QVariantMap({ { "fundAccount", "5003" }, { "securityCode", "" } }));
}

// Loading and exporting finish later, so their results are awaited with the QTRY macros. The steps
// build on each other: the order left by the two sorts is the one the export must write.
void tst_PositionView::modelOrdersRepaintsAndExports()
{
    QTemporaryDir dir;
    PositionDetailFilter filter(1);
    PositionDetailModel model(&filter);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.workerThread()->setPaceInterval(0);
    QSignalSpy changed(&model, &PositionDetailModel::dataChanged);
    QSignalSpy recorded(&model, &PositionDetailModel::recordResult);
    model.slotUpdateData(0);
    // Accounts in order, then securities: 000001.102 before 600001.101.
    QTRY_COMPARE(
        column(model, 1) + column(model, 4), QStringList({ "5001", "5002", "5002", "000001", "000001", "600001" }));
    QCOMPARE(model.columnCount(), 14);

    // The value columns are asked again on the timer, without a reload.
    changed.clear();
    QTRY_VERIFY(changed.count() >= 1);
    // The repainted block spans the three rows and columns 10 to 12, value, profit and ratio,
    // which a new quote can move.
    QCOMPARE(changed.first().at(0).toModelIndex(), model.index(0, 10));
    QCOMPARE(changed.first().at(1).toModelIndex(), model.index(2, 12));

    int began = 0;
    // A direct connection runs the lambda in the emitting thread, so currentThread() names the
    // emitter and just the loads begun on the GUI thread are counted.
    connect(
        &model, &PositionDetailModel::beginLoad, this,
        [&began] { began += QThread::currentThread() == qApp->thread() ? 1 : 0; }, Qt::DirectConnection);
    // Sorting by account begins no load on the GUI thread and the new order can be read at once;
    // sorting by code does begin one before sort() returns.
    model.sort(1, Qt::DescendingOrder);
    QCOMPARE(began, 0);
    QCOMPARE(column(model, 1), QStringList({ "5002", "5002", "5001" }));
    model.sort(4, Qt::DescendingOrder);
    QCOMPARE(began, 1);

    model.record(dir.filePath("positions.csv"));
    QTRY_COMPARE(recorded.count(), 1);
    QCOMPARE(recorded.at(0), QVariantList({ true, 3 }));
    // After both descending sorts 600001 comes first, and the two 000001 rows keep 5002 ahead of
    // 5001. Row numbers follow the export order, and the last line has no line break.
    QCOMPARE(readFile(dir.filePath("positions.csv")),
        QByteArray("序号,资金账户,资产属性,产品名称,证券代码,证券名称,市场类别,持仓数量,可用数量,成本价,市值,浮动盈亏,"
                   "盈亏比例\n"
                   "1,5002,现货账户,产品F,600001,甲股,上交所,1000,1000,9.800,10200.00,400.00,4.08%\n"
                   "2,5002,现货账户,产品F,000001,平安银行,深交所,20,20,10.000,0.00,0.00,--\n"
                   "3,5001,现货账户,产品E,000001,平安银行,深交所,10,10,10.000,0.00,0.00,--"));

    // No positions: no repaint.
    PositionDetailFilter nobody(1);
    nobody.setFilterConditions({ { "fundAccount", "none" } });
    PositionDetailModel empty(&nobody);
    QSignalSpy emptyChanged(&empty, &PositionDetailModel::dataChanged);
    QSignalSpy emptyRecorded(&empty, &PositionDetailModel::recordResult);
    empty.workerThread()->setPaceInterval(0);
    // record() is called without slotUpdateData() and still reports success, with a count of 0 and
    // a file that ends after its header.
    empty.record(dir.filePath("empty.csv"));
    QTRY_COMPARE(emptyRecorded.count(), 1);
    QCOMPARE(emptyRecorded.at(0), QVariantList({ true, 0 }));
    QVERIFY(readFile(dir.filePath("empty.csv")).endsWith("盈亏比例\n"));
    QCOMPARE(emptyChanged.count(), 0);

    PositionDetailFilter orgFilter(0);
    PositionDetailModel org(&orgFilter);
    QSignalSpy orgRecorded(&org, &PositionDetailModel::recordResult);
    org.workerThread()->setPaceInterval(0);
    org.record(dir.filePath("org.csv"));
    QTRY_COMPARE(orgRecorded.count(), 1);
    // The Org export opens with the UTF-8 byte order mark; the Kal file above starts directly with
    // the header text.
    QVERIFY(readFile(dir.filePath("org.csv")).startsWith("\xEF\xBB\xBF序号,资金账户,产品名称"));
}

void tst_PositionView::pageColumnsAndMenu()
{
    for (int api : { 0, 1, 2, 3 }) {
        PositionDetailWidget page(QStringLiteral("现货交易"), api, static_cast<QWidget *>(nullptr));
        auto *table = page.findChild<HVTableView *>("tableViewTransation");
        // Column 2 is hidden on the page for api 1 and 2, though the export for filter 1 above
        // still writes it.
        QCOMPARE(table->isColumnHidden(2), api == 1 || api == 2);
        QVERIFY(!page.setColumnVisible(-1, true));
    }

    QTemporaryDir dir;
    writePreference(QVariant(), QVariant(), QVariant());
    ScriptedPositionWidget spot(QStringLiteral("现货交易"), 1, static_cast<QWidget *>(nullptr));
    ScriptedPositionWidget algo(QStringLiteral("算法交易"), 1, static_cast<QWidget *>(nullptr));
    for (ScriptedPositionWidget *page : { &spot, &algo }) {
        page->model->workerThread()->setPaceInterval(0);
        // The menu is asked for by position, so the pages need a size and must be shown for
        // visualRect() to give real cell positions.
        page->resize(1200, 400);
        page->show();
    }
    QTRY_COMPARE(spot.model->rowCount(), 3);
    QTRY_COMPARE(algo.model->rowCount(), 3);
    auto *table = spot.findChild<HVTableView *>("tableViewTransation");
    const QPoint row0 = table->visualRect(spot.model->index(0, 4)).center();
    // getMenuActions() lists the actions for the row under the point and also stores that row in
    // contextRow for menuAction(). A point below the last row returns no actions and empties
    // contextRow, so an earlier row is not acted on.
    QCOMPARE(spot.getMenuActions(row0), QStringList({ "买入", "卖出" }));
    QCOMPARE(spot.contextRow, QVariantMap({ { "fundAccount", "5001" }, { "symbol", "000001.102" } }));
    QCOMPARE(algo.getMenuActions(row0), QStringList());
    QCOMPARE(spot.getMenuActions(QPoint(5, 390)), QStringList());
    QVERIFY(spot.contextRow.isEmpty());

    QSignalSpy toasts(&spot, &PositionDetailWidget::toastShown);
    spot.exportFile = dir.filePath("page.csv");
    QTest::mouseClick(spot.findChild<QPushButton *>("btnCommon"), Qt::LeftButton);
    QTRY_COMPARE(toasts.count(), 1);
    QCOMPARE(toasts.last(), QVariantList({ "导出成功！", "已导出3条数据！" }));
    // The folder does not exist, so the file cannot be created and the toast reports a failure.
    spot.exportFile = dir.filePath("missing/page.csv");
    QTest::mouseClick(spot.findChild<QPushButton *>("btnCommon"), Qt::LeftButton);
    QTRY_COMPARE(toasts.count(), 2);
    QCOMPARE(toasts.last(), QVariantList({ "导出失败！", "无法生成文件！" }));
}

// Without a preference, or with flag 0, a purchase takes the best ask and a sale the best bid.
// With flag 1, level 0 means the last price, and a level absent from the book falls back to the
// last price.
void tst_PositionView::proposedPrices_data()
{
    QTest::addColumn<QVariant>("flag");
    QTest::addColumn<QVariant>("buyLevel");
    QTest::addColumn<QVariant>("sellLevel");
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<QString>("action");
    QTest::addColumn<double>("price");

    const QVariant none;
    QTest::newRow("no preference: buy at the best ask") << none << none << none << "600001.101"
                                                        << "买入" << 10.21;
    QTest::newRow("no preference: sell at the best bid") << none << none << none << "600001.101"
                                                         << "卖出" << 10.19;
    // The last price of 600002 is 0 and is proposed as it is; the previous close of 5 that values
    // the position plays no part here.
    QTest::newRow("no ask level: the last price") << none << none << none << "600002.101"
                                                  << "买入" << 0.0;
    QTest::newRow("short sell takes the ask side") << none << none << none << "600001.101"
                                                   << "融券卖出" << 10.21;
    QTest::newRow("sell to repay takes the bid side") << none << none << none << "600001.101"
                                                      << "卖券还款" << 10.19;
    QTest::newRow("buy at the last price") << QVariant(1) << QVariant(0) << QVariant(3) << "600001.101"
                                           << "买入" << 10.20;
    QTest::newRow("sell at the third bid") << QVariant(1) << QVariant(0) << QVariant(3) << "600001.101"
                                           << "卖出" << 10.17;
    QTest::newRow("third bid missing: the last price") << QVariant(1) << QVariant(0) << QVariant(3) << "688001.101"
                                                       << "卖出" << 50.0;
    // A level out of range gives 0, not the last price that a missing level gives.
    QTest::newRow("level outside 0 to 5 leaves 0") << QVariant(1) << QVariant(9) << QVariant(9) << "600001.101"
                                                   << "买入" << 0.0;
    // Level 0 would give 10.20 if it were read; 10.21 shows that flag 0 leaves the levels unused.
    QTest::newRow("preference off") << QVariant(0) << QVariant(0) << QVariant(0) << "600001.101"
                                    << "买入" << 10.21;
    QTest::newRow("no security information: 0") << none << none << none << "888880.101"
                                                << "卖出" << 0.0;
}

// The preference is written before the page is built, as a page already open learns of a change
// through ToolsUtils. Setting contextRow by hand replaces the right click; menuAction() must then
// emit symbolSelected once with account, symbol, action and price.
void tst_PositionView::proposedPrices()
{
    QFETCH(QVariant, flag);
    QFETCH(QVariant, buyLevel);
    QFETCH(QVariant, sellLevel);
    QFETCH(QString, symbol);
    QFETCH(QString, action);
    QFETCH(double, price);
    writePreference(flag, buyLevel, sellLevel);
    PositionDetailWidget page(QStringLiteral("现货交易"), 1, static_cast<QWidget *>(nullptr));
    QSignalSpy proposed(&page, &PositionDetailWidget::symbolSelected);
    page.contextRow = { { "fundAccount", "5002" }, { "symbol", symbol } };
    page.menuAction(action);
    QCOMPARE(proposed.count(), 1);
    QCOMPARE(proposed.at(0).at(0).toString(), QString("5002"));
    QCOMPARE(proposed.at(0).at(1).toString(), symbol);
    QCOMPARE(proposed.at(0).at(2).toString(), action);
    QCOMPARE(proposed.at(0).at(3).toDouble(), price);
}

// Has to stay last: its 688001 position remains in the store and would change the row counts the
// other tests expect.
void tst_PositionView::registryReachesLivePagesOnly()
{
    writePreference(QVariant(), QVariant(), QVariant());
    VexBusinessData::GetInstance()->AddKalShare(share("5002", "688001", 101, 100, 40));
    ScriptedPositionWidget page(QStringLiteral("科创板"), 1, static_cast<QWidget *>(nullptr));
    page.model->workerThread()->setPaceInterval(0);
    QSignalSpy proposed(&page, &PositionDetailWidget::symbolSelected);
    QTRY_COMPARE(page.model->rowCount(), 4);
    // A double click proposes a sale; on the STAR desk only for its own codes.
    const int star = column(*page.model, 4).indexOf("688001");
    const int other = column(*page.model, 4).indexOf("600001");
    emit page.findChild<HVTableView *>()->doubleClicked(page.model->index(other, 3));
    QCOMPARE(proposed.count(), 0);
    emit page.findChild<HVTableView *>()->doubleClicked(page.model->index(star, 3));
    QCOMPARE(proposed.count(), 1);
    QCOMPARE(proposed.last(), QVariantList({ "5002", "688001.101", "卖出", 49.9 }));

    // A new preference reaches the page through the registry; a closed page is skipped.
    {
        // Destroyed at the end of this block, before the change is announced, so the registry must
        // pass over it.
        PositionDetailWidget closed(QStringLiteral("现货交易"), 1, static_cast<QWidget *>(nullptr));
    }
    // Level 0 turns the sale price from the best bid, 49.9, into the last price, 50. The page is
    // already built, so QuoteSetingChange() has to carry the news.
    writePreference(1, 0, 0);
    ToolsUtils::getInstance()->QuoteSetingChange();
    emit page.findChild<HVTableView *>()->doubleClicked(page.model->index(star, 3));
    QCOMPARE(proposed.last(), QVariantList({ "5002", "688001.101", "卖出", 50.0 }));
}

QTEST_MAIN(tst_PositionView)
#include "tst_positionview.moc"
