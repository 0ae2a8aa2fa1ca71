// The credit contract tables and pages: settlement, opening price and market value, the filters (the account
// compared whole), the query throttle, the routing of contract updates by kind, simple mode and the CSV export.

#include "MargindeskFixture.h"

#include <MargindeskBackstage.h>
#include <MessageIdentifiers.h>
#include <credit/CreditContractModel.h>
#include <credit/CreditContractWidget.h>

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace margindesk;
namespace pb = com::halvanesec::trellon::plenwise::model;

namespace {

// Checks the financing and short-sell contract models and their pages against one shared store, a
// test gateway and scripted dialogs. initTestCase fills the store once with F1 to F5, S1 and S2;
// the model and page tests then build a fresh object, hand it an update that names a contract
// kind, and read the outcome back as column texts, CSV bytes or query messages. Qt Test runs the
// slots in declaration order, and the code relies on it: exportFile adds F6 to the store, while
// earlier tests expect exactly five financing contracts.
TSContractInfoField contract(const QByteArray &serial, const QByteArray &code, int market, double amount,
    double quantity, double repaidAmount, double repaidQuantity, qint64 expiry = 20261231)
{
    TSContractInfoField c {};
    mdtest::setText(c.openingSerialNum, serial);
    mdtest::setText(c.securityCode, code);
    c.marketCode = TSMarketCodeEnum(market);
    c.openingAmt = amount;
    c.openingQty = quantity;
    c.repaidAmt = repaidAmount;
    c.repaidQty = repaidQuantity;
    c.openingDate = 20260105;
    c.expirationDate = expiry;
    c.creditInterestProcess = 12.346;
    c.creditInterestFinished = 1;
    c.creditInterestPaid = 0.5;
    return c;
}

// Bond quotes and stock quotes live in separate stores with separate record types, so the type
// must match the security behind the key. Type 4 goes to the bond store and any other value to the
// stock store. The key is the code and market joined by a dot, as in "600000.101".
void putQuote(const QString &key, int type, double last)
{
    VexBusinessData *store = VexBusinessData::GetInstance();
    if (type == 4) {
        VexBondQuote quote;
        quote.BondRecord.LastPx = last;
        store->UpdateBondQuote(key, quote);
    } else {
        VexStockQuote quote;
        quote.StockRecord.LastPx = last;
        store->UpdateStockQuote(key, quote);
    }
}

// Returns the display texts of one column from top to bottom, so a single comparison checks the
// row count, the row order and the content together.
QStringList column(const QAbstractItemModel &model, int c)
{
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts << model.data(model.index(row, c)).toString();
    return texts;
}

// A page whose dialogs answer from the test.
template <typename Page> class ScriptedPage : public Page
{
public:
    // The answer of the file dialog. Left empty, it plays a cancelled dialog.
    QString exportFile;
    QStringList warnings;
    int dialogs = 0;

protected:
    QString chooseExportFile(const QString &) override
    {
        ++dialogs;
        return exportFile;
    }
    void warnEmptyExport(const QString &text) override { warnings << text; }
};

// Builds the payload of a contract update: 1 announces financing contracts, 2 short-sell
// contracts. It carries no contract data, so a model that accepts it has to fetch the contracts
// from the store.
QVariantMap announced(int kind)
{
    return { { KEY_CREDIT_IDENTIFICATION, kind } };
}

} // namespace

class tst_CreditContracts : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // One link serves the whole run, so its gateway's message counts keep growing from test to
    // test. Tests therefore take a count first and wait for that count plus the messages they
    // expect.
    mdtest::TradeLink m_link;

private slots:
    void initTestCase();
    // Runs after each test function, and after each data row of the data-driven ones, so that pool
    // work begun by one case is finished before the next one starts.
    void cleanup() { mdtest::waitForPoolWork(); }

    void settlement_data();
    void settlement();
    void cells_data();
    void cells();
    void filters_data();
    void filters();
    void updatesRoutedByKind();
    void queryThrottle();
    void pageFiltersAndSimpleMode();
    void exportFile();
    void exportEmptyOrCancelled();
};

void tst_CreditContracts::initTestCase()
{
    // The configuration path points into the temporary directory before the link starts, which
    // keeps the run away from a user's own settings.
    ClientConfig::setFilePath(m_dir.filePath("config.ini"));
    QVERIFY(m_link.start());
    VexBusinessData *store = VexBusinessData::GetInstance();
    // The store is a process-wide singleton, so it is emptied before the fixed data goes in.
    store->ClearAll();
    mdtest::setUser("trader1");
    // The account 2345 is the tail of 12345. A filter that looked for a part of the text would
    // list both, which is what the account rows in filters_data are there to catch.
    mdtest::addCreditAccount("12345", "big");
    mdtest::addCreditAccount("2345", "small");
    // The two names exercise the CSV writer: one contains a comma and must be quoted, the other
    // starts with an equals sign and must be written with a leading apostrophe.
    mdtest::addSecurities(
        { mdtest::security("160600", 102, 3, "基金,甲"), mdtest::security("000002", 102, 2, "=万科") });
    // Financing contracts.
    store->AddKalFContractInfo("12345", "12345", contract("F1", "600000", 101, 10000, 1000, 0, 0));
    // F2 and F4 expire on 20270101 and 20250101, exactly the two ends of the wide range in
    // filters_data, so they drop out as soon as either end moves inwards by a day.
    store->AddKalFContractInfo("12345", "12345", contract("F2", "019666", 101, 10200, 10, 10200, 0, 20270101));
    store->AddKalFContractInfo("2345", "2345", contract("F3", "160600", 102, 5000, 1000, 5000, 0));
    store->AddKalFContractInfo("2345", "2345", contract("F4", "112233", 102, 1020, 10, 0, 0, 20250101));
    // A quantity of zero leaves no opening price to divide out, and 999999 is a security without a
    // name or quote here. The cells must then show dashes or stay empty.
    store->AddKalFContractInfo("2345", "2345", contract("F5", "999999", 101, 100, 0, 0, 0));
    // Short-sell contracts.
    store->AddKalSContractInfo("12345", "12345", contract("S1", "600000", 101, 0, 1000, 0, 999.5));
    store->AddKalSContractInfo("2345", "2345", contract("S2", "000001", 102, 0, 1000, 0, 998));
    putQuote("600000.101", 2, 11);
    putQuote("019666.101", 4, 101.5);
    putQuote("112233.102", 4, 101.5);
}

void tst_CreditContracts::settlement_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<double>("amountLeft");
    QTest::addColumn<double>("quantityLeft");
    QTest::addColumn<bool>("settled");
    // Financing is judged by the amount left, with 0.0001 still counted as nothing. Five units of
    // quantity remain in this row and must not matter; the next row has no quantity left and is
    // open all the same.
    QTest::newRow("financing with 0.0001 left is settled") << 1 << 0.0001 << 5.0 << true;
    QTest::newRow("financing with 0.00011 left is open") << 1 << 0.00011 << 0.0 << false;
    QTest::newRow("financing overpaid is settled") << 1 << -3.0 << 0.0 << true;
    // Short-selling is judged by the whole shares left. The 50.0 still owed in money must not keep
    // this contract open.
    QTest::newRow("short-sell half a share left truncates to settled") << 2 << 50.0 << 0.5 << true;
    QTest::newRow("short-sell two shares left is open") << 2 << 0.0 << 2.0 << false;
    QTest::newRow("short-sell minus half a share is settled") << 2 << 0.0 << -0.5 << true;
}

void tst_CreditContracts::settlement()
{
    QFETCH(int, kind);
    QFETCH(double, amountLeft);
    QFETCH(double, quantityLeft);
    QFETCH(bool, settled);
    // Both repaid figures are 1000 and the openings are 1000 plus the wanted remainder, so opening
    // minus repaid gives the row's values back. With -3.0 the opening is 997 and the contract is
    // overpaid.
    const TSContractInfoField c = contract("X", "600000", 101, 1000 + amountLeft, 1000 + quantityLeft, 1000, 1000);
    QCOMPARE(CreditContractModel::isSettled(CreditContractModel::Kind(kind), c), settled);
}

void tst_CreditContracts::cells_data()
{
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QStringList>("cells"); // columns 1, 2, 6, 10, 11
    // The opening price is amount over quantity, 10000 / 1000 = 10.000, and the market value is
    // last price times quantity, 11 * 1000 = 11000.000.
    QTest::newRow("stock with its quote")
        << "F1" << QStringList { "12345", "未了结", "浦发银行", "10.000", "11000.000" };
    // The quantity of 10 hands stands for 100 bonds, so the price is 10200 / 100 = 102.000 and the
    // value 101.5 * 100 = 10150.000. Without the factor of ten both figures would be wrong.
    QTest::newRow("Shanghai bond counts hands of ten")
        << "F2" << QStringList { "12345", "已了结", "国债", "102.000", "10150.000" };
    QTest::newRow("fund without a quote") << "F3" << QStringList { "2345", "已了结", "基金,甲", "5.000", "--" };
    // Here 10 means ten bonds and no factor applies: 1020 / 10 = 102.000 and 101.5 * 10 =
    // 1015.000.
    QTest::newRow("Shenzhen bond counts single bonds")
        << "F4" << QStringList { "2345", "未了结", "深债", "102.000", "1015.000" };
    QTest::newRow("unknown security without quantity") << "F5" << QStringList { "2345", "未了结", "", "--", "--" };
}

void tst_CreditContracts::cells()
{
    QFETCH(QString, serial);
    QFETCH(QStringList, cells);
    FinancingLiabilitiesModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The filter is opened wide before the update arrives, so that no contract is missing because
    // of its expiry date or status.
    model.setFilterConditions(0, 99999999, 0, QString(), QString());
    model.slotContractInfosUpdated(announced(1));
    // The row is looked up by its serial in column 7, so the data rows need not know where the
    // model places each contract.
    const int row = column(model, 7).indexOf(serial);
    QVERIFY(row >= 0);
    QStringList shown;
    for (int c : { 1, 2, 6, 10, 11 })
        shown << model.data(model.index(row, c)).toString();
    QCOMPARE(shown, cells);
    QCOMPARE(model.data(model.index(row, 0)).toString(), QString::number(row + 1));
    // The stored 12.346 is rounded to two places, not cut to 12.34.
    QCOMPARE(model.data(model.index(row, 14)).toString(), QStringLiteral("12.35"));
    // Column 17 lies one past the last column named in the CSV header, and must give empty text.
    QCOMPARE(model.data(model.index(row, 17)).toString(), QString());
    QCOMPARE(model.data(model.index(row, 11), Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    QCOMPARE(model.data(model.index(row, 0), Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
}

void tst_CreditContracts::filters_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<quint64>("start");
    QTest::addColumn<quint64>("end");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QStringList>("serials");
    const quint64 lo = 20250101;
    const quint64 hi = 20270101;
    QTest::newRow("everything in key order") << 1 << lo << hi << 0 << ""
                                             << "" << QStringList { "F1", "F2", "F3", "F4", "F5" };
    // F4 expires one day before this start and F2 one day after this end, so both go. F1, F3 and
    // F5 expire on the end day itself and stay.
    QTest::newRow("both ends of the expiry range count") << 1 << quint64(20250102) << quint64(20261231) << 0 << ""
                                                         << "" << QStringList { "F1", "F3", "F5" };
    QTest::newRow("open only") << 1 << lo << hi << 1 << ""
                               << "" << QStringList { "F1", "F4", "F5" };
    QTest::newRow("settled only") << 1 << lo << hi << 2 << ""
                                  << "" << QStringList { "F2", "F3" };
    QTest::newRow("unknown status shows nothing") << 1 << lo << hi << 3 << ""
                                                  << "" << QStringList {};
    QTest::newRow("account 2345 does not list 12345") << 1 << lo << hi << 0 << "2345"
                                                      << "" << QStringList { "F3", "F4", "F5" };
    // The text 345 occurs in both account numbers but equals neither, so nothing may be listed.
    QTest::newRow("account 345 lists nothing") << 1 << lo << hi << 0 << "345"
                                               << "" << QStringList {};
    // Unlike the account, the code matches on any part: 600000 begins with 60 and 160600 has it in
    // the middle.
    QTest::newRow("code part anywhere") << 1 << lo << hi << 0 << ""
                                        << "60" << QStringList { "F1", "F3" };
    QTest::newRow("short-sell account compared whole") << 2 << lo << hi << 0 << "2345"
                                                       << "" << QStringList { "S2" };
    QTest::newRow("short-sell open and settled by shares") << 2 << lo << hi << 1 << ""
                                                           << "" << QStringList { "S2" };
}

void tst_CreditContracts::filters()
{
    QFETCH(int, kind);
    QFETCH(quint64, start);
    QFETCH(quint64, end);
    QFETCH(int, status);
    QFETCH(QString, account);
    QFETCH(QString, code);
    QFETCH(QStringList, serials);
    std::unique_ptr<CreditContractModel> model;
    if (kind == 1)
        model.reset(new FinancingLiabilitiesModel);
    else
        model.reset(new MarginDebtModel);
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The contracts are loaded first and filtered afterwards, the reverse of cells(). Changing the
    // filter must therefore rework rows that are already in the model.
    model->slotContractInfosUpdated(announced(kind));
    model->setFilterConditions(start, end, status, account, code);
    QCOMPARE(column(*model, 7), serials);
}

void tst_CreditContracts::updatesRoutedByKind()
{
    FinancingLiabilitiesModel financing;
    MarginDebtModel shortSell;
    for (CreditContractModel *model : std::initializer_list<CreditContractModel *> { &financing, &shortSell })
        model->setFilterConditions(0, 99999999, 0, QString(), QString());
    // An update without a kind, and then one of the other kind, must both leave the model empty.
    // Row counts are not negative, so a sum of zero proves it for both models.
    shortSell.slotContractInfosUpdated(QVariantMap());
    financing.slotContractInfosUpdated(announced(2));
    QCOMPARE(financing.rowCount() + shortSell.rowCount(), 0);
    shortSell.slotContractInfosUpdated(announced(2));
    QCOMPARE(column(shortSell, 7), QStringList({ "S1", "S2" }));
    QCOMPARE(column(shortSell, 1), QStringList({ "12345", "2345" }));
    QCOMPARE(column(shortSell, 2), QStringList({ "已了结", "未了结" }));
    QCOMPARE(financing.rowCount(), 0);
    financing.slotContractInfosUpdated(announced(1));
    QCOMPARE(financing.rowCount(), 5);

    // The market-value repaint covers column 11 of every row, and only that.
    QSignalSpy changed(&financing, &QAbstractItemModel::dataChanged);
    // The slot is called by name through the meta-object. If the name no longer matched, the call
    // would fail without emitting anything and the next check would report it.
    QMetaObject::invokeMethod(&financing, "slotQuoteUpdated");
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.first().at(0).toModelIndex(), financing.index(0, 11));
    QCOMPARE(changed.first().at(1).toModelIndex(), financing.index(4, 11));
    QCOMPARE(financing.quoteTimer()->interval(), 3000);
    QCOMPARE(shortSell.quoteTimer()->interval(), 1000);
}

void tst_CreditContracts::queryThrottle()
{
    qint64 now = 100000;
    MarginDebtModel model;
    // The model reads the time from this lambda, so the test moves the throttle forward by
    // changing now instead of sleeping. The lambda holds a reference, so now is declared before
    // the model and outlives it.
    model.setClock([&now] { return now; });
    const int before = m_link.gateway.receivedCount(pb::CreditContractInfoQueryRequestMsg);
    model.queryContractInfos(); // one query per credit account
    // Two credit accounts exist, so one call sends two requests. The test waits for the second one
    // to know that the batch is complete.
    const auto first = m_link.gateway.waitForMessage(pb::CreditContractInfoQueryRequestMsg, before + 2);
    QVERIFY(first);
    const pb::CreditContractInfoQueryRequest &request = first->envelope.creditcontractinfoqueryrequest();
    QCOMPARE(int(request.creditidentification()), 2);
    QCOMPARE(QString::fromStdString(request.requestparams().assetprop()), QStringLiteral("7"));
    QCOMPARE(QString::fromStdString(request.requestparams().tradername()), QStringLiteral("trader1"));
    QVERIFY(!request.requestparams().clientseqid().empty());

    // The calls at 101000 and 101999 fall 1000 and 1999 ms after the batch at 100000 and must be
    // dropped. At 102000 the full 2000 ms have passed and the next two requests go out. The
    // dropped calls must not restart the waiting time, or this one would be held back too.
    now += 1000;
    model.queryContractInfos();
    now += 999;
    model.queryContractInfos();
    now += 1;
    model.queryContractInfos(); // 2 s after the first batch
    QVERIFY(m_link.gateway.waitForMessage(pb::CreditContractInfoQueryRequestMsg, before + 4));
    // The timer's re-allow lets the next call through at once.
    model.slotJudgeIsUpdateTimeout();
    model.queryContractInfos();
    QVERIFY(m_link.gateway.waitForMessage(pb::CreditContractInfoQueryRequestMsg, before + 6));
    // The batch let through early starts a new waiting time, so a call 500 ms later is dropped
    // again.
    now += 500;
    model.queryContractInfos();
    // A marker request proves that nothing else was sent in between.
    FinancingLiabilitiesModel marker;
    marker.queryContractInfos();
    const auto last = m_link.gateway.waitForMessage(pb::CreditContractInfoQueryRequestMsg, before + 7);
    QVERIFY(last);
    QCOMPARE(int(last->envelope.creditcontractinfoqueryrequest().creditidentification()), 1);
}

void tst_CreditContracts::pageFiltersAndSimpleMode()
{
    FinancingLiabilitiesWidget page;
    page.resize(1200, 400);
    page.show();
    // The page has to be really shown, because the isVisible checks further down are true only
    // when the parent window is visible too.
    QVERIFY(QTest::qWaitForWindowExposed(&page, vextest::waitBound()));
    emit MargindeskBackstage::GetInstance()->contractInfoUpdated(announced(1));
    // The count depends on the day of the run, since the default range is taken from today. F2
    // expires on 20270101 and counts only while that day is no more than a year ahead.
    QTRY_COMPARE(page.model()->rowCount(), 4); // F4 expired a year ago, outside today +- 1 year

    auto *start = page.findChild<QDateEdit *>("dateEditStart");
    auto *end = page.findChild<QDateEdit *>("dateEditEnd");
    QCOMPARE(start->date(), QDate::currentDate().addYears(-1));
    QCOMPARE(end->date(), QDate::currentDate().addYears(1));
    // A start after the end is pulled back to the end, so the range cannot become inverted.
    start->setDate(end->date().addDays(10));
    QCOMPARE(start->date(), end->date());

    auto *code = page.findChild<QLineEdit *>("lineEditSecurityCode");
    // An early start brings F4 back into the range; the three rows expected for account 2345 below
    // include it.
    start->setDate(QDate(2020, 1, 1));
    // The letter is refused by the field while the digits pass, leaving 60, and the list follows
    // the typing without a further click.
    QTest::keyClicks(code, "6a0");
    QCOMPARE(code->text(), QStringLiteral("60"));
    QCOMPARE(column(*page.model(), 7), QStringList({ "F1", "F3" }));
    code->clear();
    auto *accounts = page.findChild<QComboBox *>("cmbBoxFundAccount");
    // The two accounts and one more entry that applies no account filter.
    QCOMPARE(accounts->count(), 3);
    accounts->setCurrentText("2345");
    QCOMPARE(column(*page.model(), 1), QStringList({ "2345", "2345", "2345" }));
    page.findChild<QComboBox *>("cmbBoxReverted")->setCurrentIndex(2);
    QCOMPARE(column(*page.model(), 7), QStringList({ "F3" }));

    page.setSimpleMode(true);
    for (const char *name : { "label", "dateEditStart", "label_2", "dateEditEnd", "label_4", "lineEditSecurityCode" })
        QVERIFY2(page.findChild<QWidget *>(name)->isHidden(), name);
    QVERIFY(page.findChild<QPushButton *>("btnLoadOut")->isHidden());
    QVERIFY(page.findChild<QPushButton *>("pushButton_refresh")->isVisible());
    // Simple mode hides the date fields, so the range the user had chosen could no longer be seen
    // or changed. It is replaced by three years either way.
    QCOMPARE(start->date(), QDate::currentDate().addYears(-3));
    QCOMPARE(end->date(), QDate::currentDate().addYears(3));
    page.setSimpleMode(false);
    QVERIFY(code->isVisible());
    // Leaving simple mode shows the fields again but does not bring the earlier dates back.
    QCOMPARE(end->date(), QDate::currentDate().addYears(3));
}

void tst_CreditContracts::exportFile()
{
    VexBusinessData *store = VexBusinessData::GetInstance();
    // F6 stays in the shared store from here on. The test that follows reads short-sell contracts
    // and is not affected.
    store->AddKalFContractInfo("2345", "2345", contract("F6", "000002", 102, 1500, 100, 0, 0));
    ScriptedPage<FinancingLiabilitiesWidget> page;
    emit MargindeskBackstage::GetInstance()->contractInfoUpdated(announced(1));
    page.findChild<QComboBox *>("cmbBoxFundAccount")->setCurrentText("2345");
    // F4 also belongs to this account but lies outside the page's default date range, so the
    // export covers what is listed and not everything the account holds.
    QCOMPARE(column(*page.model(), 7), QStringList({ "F3", "F5", "F6" }));

    page.exportFile = m_dir.filePath("finance.csv");
    QSignalSpy toasts(&page, &DetailPage::toastShown);
    QTest::mouseClick(page.findChild<QPushButton *>("btnLoadOut"), Qt::LeftButton);
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts.first(), QVariantList({ "导出成功！", "导出3条融资负债合约明细数据！" }));
    QFile file(page.exportFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The bytes are compared exactly: a UTF-8 byte order mark, a header, then one line per row
    // with no line break after the last. Amounts have three decimals and interest two. F6 gives
    // 1500 / 100 = 15.000, with dashes for the missing quote.
    const QByteArray expected
        = "\xEF\xBB\xBF"
          "序号,资金账号,合约状态,开仓日期,仓单到期日,证券代码,证券名称,合约号,融资买入金额,已偿还金额,"
          "开仓价,融资负债市值,今日卖券还款金额,今日直接还款金额,未结利息费用,已结利息费用,已还利息费用\n"
          "1,2345,已了结,20260105,20261231,160600,\"基金,甲\",F3,5000.000,5000.000,5.000,--,0.00,0.00,"
          "12.35,1.00,0.50\n"
          "2,2345,未了结,20260105,20261231,999999,,F5,100.000,0.000,--,--,0.00,0.00,12.35,1.00,0.50\n"
          "3,2345,未了结,20260105,20261231,000002,'=万科,F6,1500.000,0.000,15.000,--,0.00,0.00,12.35,"
          "1.00,0.50";
    QCOMPARE(file.readAll(), expected);
}

void tst_CreditContracts::exportEmptyOrCancelled()
{
    ScriptedPage<MarginDebtWidget> page;
    QSignalSpy toasts(&page, &DetailPage::toastShown);
    page.exportFile = m_dir.filePath("never.csv");
    // The page has received no update yet and is empty. The warning must come before the file
    // dialog, hence the dialog count of zero.
    QTest::mouseClick(page.findChild<QPushButton *>("btnLoadOut"), Qt::LeftButton);
    QCOMPARE(page.warnings, QStringList({ "需勾选融券负债合约明细！" }));
    QCOMPARE(page.dialogs, 0);
    QVERIFY(toasts.isEmpty());

    emit MargindeskBackstage::GetInstance()->contractInfoUpdated(announced(2));
    QTRY_COMPARE(page.model()->rowCount(), 2);
    // With rows present the dialog is reached, and its empty answer counts as a failed export with
    // a toast, not as a silent return.
    page.exportFile.clear();
    QTest::mouseClick(page.findChild<QPushButton *>("btnLoadOut"), Qt::LeftButton);
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts.last(), QVariantList({ "导出失败！", "无法生成文件！" }));
    // The folder does not exist, so the file cannot be created. The outcome is the same toast as
    // for a cancelled dialog, and nothing is left on disk.
    page.exportFile = m_dir.filePath("missing/folder/margin.csv");
    QTest::mouseClick(page.findChild<QPushButton *>("btnLoadOut"), Qt::LeftButton);
    QCOMPARE(toasts.last(), QVariantList({ "导出失败！", "无法生成文件！" }));
    QVERIFY(!QFile::exists(page.exportFile));
}

// Supplies main() with a QApplication, which the widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(tst_CreditContracts)
#include "tst_creditcontracts.moc"
