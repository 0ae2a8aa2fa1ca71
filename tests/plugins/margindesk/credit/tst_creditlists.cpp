// The margin subject and lendable lists (filters, the backstage's table, exports), the table report printer on a
// PDF printer, the credit balance panel and the fund account overview with its button column.

#include "MargindeskFixture.h"

#include <MargindeskBackstage.h>
#include <MessageIdentifiers.h>
#include <account/FundAccountModel.h>
#include <account/FundAccountWidget.h>
#include <credit/MarginSymbolWidget.h>
#include <credit/ReportPrinterManager.h>
#include <credit/SubjectInfoWidget.h>

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

using namespace margindesk;
namespace pb = com::halvanesec::trellon::plenwise::model;

namespace {

// Checks the subject and lendable lists, the report printer, the credit balance panel and the fund
// overview on top of one shared store and a test gateway. initTestCase fills the store, and the
// widgets and models then read from it, either when they are built or when the backstage signals a
// change; the tests compare column texts, field texts, CSV bytes and sent requests. Slots run in
// declaration order and leave their changes behind: subjectRefreshAndExport replaces the subject
// table, so subjectFilters has to run before it.
TSSubjectInfoField subject(const QByteArray &code, int market, bool guarantee, bool fund, bool stock, double rate)
{
    TSSubjectInfoField s {};
    mdtest::setText(s.securityCode, code);
    s.marketCode = TSMarketCodeEnum(market);
    s.IsGuarantee = guarantee;
    s.IsCreditFund = fund;
    s.IsCreditStock = stock;
    s.ConvertRate = rate;
    return s;
}

// Sets no fund account in the record; the account is given separately, to the store's call or in a
// table key. The reserve volume is 0.7 above the volume, so a record with 300 holds 300.7, and a
// display that rounded would show 301 instead of 300.
TSMarginSecuritiesLendingMinLimitInfoField limit(const QByteArray &code, int market, double volume, int kind)
{
    TSMarginSecuritiesLendingMinLimitInfoField l {};
    mdtest::setText(l.securityCode, code);
    l.marketCode = TSMarketCodeEnum(market);
    l.volumn = volume;
    l.reserveVolumn = volume + 0.7;
    l.beginDate = 20261201;
    l.endDate = 20261231;
    l.stockCreditType = TSStockCreditTypeEnum(kind);
    return l;
}

QStringList column(const QAbstractItemModel &model, int c)
{
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts << model.data(model.index(row, c)).toString();
    return texts;
}

// Answers the file dialog from a field and counts failure warnings, so export paths run without a
// window that waits for a user.
template <typename Page> class ScriptedList : public Page
{
public:
    QString exportFile;
    int failures = 0;

protected:
    QString chooseExportFile(const QString &) override { return exportFile; }
    void warnExportFailed() override { ++failures; }
};

// Gives an empty array when the file cannot be opened. A missing export then shows up as a failed
// comparison with the expected bytes.
QByteArray readAll(const QString &name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A report whose pages record the rows they were given.
class CountingReport : public ReportPrinterManager
{
public:
    QList<int> firstRows;
    // Works as a switch and not as a limit: zero makes a page paint nothing and leave the next row
    // where it was, and any other value hands over to the real painting.
    int rowsPerPage = 1000;

protected:
    void paintPage(QPainter *painter, int page, QRectF area, int *nextRow) override
    {
        // The row is noted before anything is painted, since the base class may move it on.
        firstRows << *nextRow;
        if (rowsPerPage == 0)
            return;
        ReportPrinterManager::paintPage(painter, page, area, nextRow);
    }
};

} // namespace

class tst_CreditLists : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // The gateway counts messages over the whole run, so each request check starts from a count
    // taken just before the click.
    mdtest::TradeLink m_link;

private slots:
    void initTestCase();

    void subjectFilters_data();
    void subjectFilters();
    void subjectRefreshAndExport();
    void lendableFiltersAndUpdates();
    void lendableExport();
    void textSplitting_data();
    void textSplitting();
    void printing();
    void creditBalancePanel();
    void fundOverview();
};

void tst_CreditLists::initTestCase()
{
    ClientConfig::setFilePath(m_dir.filePath("config.ini"));
    QVERIFY(m_link.start());
    VexBusinessData *store = VexBusinessData::GetInstance();
    store->ClearAll();
    mdtest::setUser("trader1");
    // The accounts go in as 23456 and then 2345, yet later tests expect 2345 first. The order they
    // see is therefore the store's own and not that of insertion.
    mdtest::addCreditAccount("23456", "big");
    mdtest::addCreditAccount("2345", "small");
    // Only 2345 gets stock accounts, one for each market. The other account must then show empty
    // cells in the fund overview.
    mdtest::addStockAccount("2345", "E2345", 101);
    mdtest::addStockAccount("2345", "02345", 102);
    mdtest::addSecurities({ mdtest::security("000002", 102, 2, "=万科,A") });
    // 000001 appears twice with different roles: first financing at 0.7, then lending at 0.71. The
    // second record must replace the first, not merge with it.
    store->AddSubjectInfo({ subject("600000", 101, true, true, true, 0.5),
        subject("000001", 102, false, true, false, 0.7), subject("000002", 102, true, false, false, 0.65),
        subject("510300", 101, false, false, false, 0), subject("000001", 102, false, false, true, 0.71) });
    // The volumes are chosen for truncation: 1500.9 must show as 1500, and -0.5 as 0 without a
    // minus sign.
    store->AddKalCreditMarginLimitAmount("2345", "2345", limit("600000", 101, 1500.9, 2));
    store->AddKalCreditMarginLimitAmount("2345", "2345", limit("000001", 102, -0.5, 1));
    store->AddKalCreditMarginLimitAmount("23456", "23456", limit("000002", 102, 300, 0));
}

void tst_CreditLists::subjectFilters_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QStringList>("roles");
    // The roles are joined with semicolons in a fixed order: collateral, financing, lending. A
    // security with none of them has an empty cell and is still listed under type 0.
    QTest::newRow("all, the later record of a security wins")
        << 0 << QStringList { "000001", "000002", "510300", "600000" }
        << QStringList { "融券", "担保品", "", "担保品;融资;融券" };
    QTest::newRow("collateral") << 1 << QStringList { "000002", "600000" }
                                << QStringList { "担保品", "担保品;融资;融券" };
    // 000001 is absent here, because its financing flag belonged to the record that was replaced.
    QTest::newRow("financing") << 2 << QStringList { "600000" } << QStringList { "担保品;融资;融券" };
    QTest::newRow("lending") << 3 << QStringList { "000001", "600000" } << QStringList { "融券", "担保品;融资;融券" };
    // A type that has no meaning to the filter gives an empty list and does not fall back to
    // showing everything.
    QTest::newRow("unknown type") << 7 << QStringList {} << QStringList {};
}

void tst_CreditLists::subjectFilters()
{
    QFETCH(int, type);
    QFETCH(QStringList, codes);
    QFETCH(QStringList, roles);
    SubjectInfoModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setSubjectTypeFilter(type);
    model.slotSubjectInfoUpdated(); // the filter survives the reload
    QCOMPARE(column(model, 1), codes);
    QCOMPARE(column(model, 4), roles);
    QStringList numbers;
    for (int i = 1; i <= codes.size(); ++i)
        numbers << QString::number(i);
    // The row numbers are counted over the filtered list, so they run from 1 without gaps whatever
    // the filter removes.
    QCOMPARE(column(model, 0), numbers);
}

void tst_CreditLists::subjectRefreshAndExport()
{
    ScriptedList<SubjectInfoWidget> page;
    // The page fills itself from the store when it is built. The five records make four rows,
    // since two of them describe the same security.
    QCOMPARE(page.model()->rowCount(), 4);
    QCOMPARE(column(*page.model(), 5).last(), QStringLiteral("0.500"));
    QCOMPARE(column(*page.model(), 2).first(), QStringLiteral("平安银行"));

    const int before = m_link.gateway.receivedCount(pb::CreditSubjectsQueryRequestMsg);
    QTest::mouseClick(page.findChild<QPushButton *>("btnSelect"), Qt::LeftButton);
    const auto sent = m_link.gateway.waitForMessage(pb::CreditSubjectsQueryRequestMsg, before + 1);
    QVERIFY(sent);
    // The request is made for 2345, the first account in the store's order, although 23456 was
    // added before it.
    QCOMPARE(QString::fromStdString(sent->envelope.creditsubjectsqueryrequest().requestparams().fundaccount()),
        QStringLiteral("2345"));

    // Index 1 is the collateral filter, so the export holds the two collateral rows and not all
    // four.
    page.findChild<QComboBox *>("comboBoxSubjectType")->setCurrentIndex(1);
    page.exportFile = m_dir.filePath("subject.csv");
    QSignalSpy toasts(&page, &DetailPage::toastShown);
    QTest::mouseClick(page.findChild<QPushButton *>("btnLoadOut"), Qt::LeftButton);
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts.first(), QVariantList({ "导出成功！", "文件导出成功！" }));
    // Data lines end with a comma and the header does not, and no line break follows the last
    // line. The name gets an apostrophe for its leading equals sign and quotes for its comma.
    QCOMPARE(readAll(page.exportFile),
        QByteArray("\xEF\xBB\xBF"
                   "序号,证券代码,证券名称,市场类别,标的类型,折算率\n"
                   "1,000002,\"'=万科,A\",深交所,担保品,0.650,\n"
                   "2,600000,浦发银行,上交所,担保品;融资;融券,0.500,"));

    // A cancelled dialog is silent; a file that cannot be written warns.
    page.exportFile.clear();
    // The checks come after both clicks. One failure in total shows that only the second click
    // warned, and the toast count still being one shows that neither reported success.
    QTest::mouseClick(page.findChild<QPushButton *>("btnLoadOut"), Qt::LeftButton);
    page.exportFile = m_dir.filePath("no/such/folder.csv");
    QTest::mouseClick(page.findChild<QPushButton *>("btnLoadOut"), Qt::LeftButton);
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(page.failures, 1);

    // The backstage's announcement reloads the list.
    VexBusinessData::GetInstance()->AddSubjectInfo({ subject("688981", 101, true, false, false, 0.4) });
    emit MargindeskBackstage::GetInstance()->subjectInfoUpdate(QVariantMap());
    // Adding subjects replaces the whole table, so the earlier collateral rows are gone. The new
    // security is collateral itself and passes the filter that is still set on the page.
    QTRY_COMPARE(column(*page.model(), 1), QStringList({ "688981" }));
}

void tst_CreditLists::lendableFiltersAndUpdates()
{
    MarginSymbolWidget page;
    MarginSymbolModel *model = page.model();
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(column(*model, 1), QStringList({ "2345", "2345", "23456" }));
    // The reserve column next to it works in the same way: -0.5 + 0.7 = 0.2 shows as 0, 1500.9 +
    // 0.7 = 1501.6 as 1501, and 300.7 as 300.
    QCOMPARE(column(*model, 5), QStringList({ "0", "1500", "300" }));
    QCOMPARE(column(*model, 6), QStringList({ "0", "1501", "300" }));
    // The rows have kinds 1, 2 and 0, in that order, which gives the three position names.
    QCOMPARE(column(*model, 9), QStringList({ "公有头寸", "私有头寸", "全部" }));

    auto *accounts = page.findChild<QComboBox *>("comboBoxFundAccount");
    QCOMPARE(accounts->count(), 3);
    accounts->setCurrentText("2345"); // a prefix of 23456: compared whole
    QCOMPARE(column(*model, 1), QStringList({ "2345", "2345" }));
    QCOMPARE(column(*model, 0), QStringList({ "1", "2" }));

    // A new table from the backstage keeps the account filter; a foreign variant empties the list.
    MarginLimitTable table;
    // The records hold no account, so the account at the start of the key, before the first dot,
    // is what the list has to filter by.
    table.insert("2345.000001.102.2", limit("000001", 102, 42, 2));
    table.insert("23456.600000.101.2", limit("600000", 101, 7, 2));
    emit MargindeskBackstage::GetInstance()->updateMarginSymbolModel(QVariant::fromValue(table));
    QTRY_COMPARE(column(*model, 2), QStringList({ "000001" }));
    // Index 0 lifts the account filter. The row of 23456 appears without a new update, so the
    // model must have kept the whole table and not just the rows it showed.
    accounts->setCurrentIndex(0);
    QCOMPARE(column(*model, 2), QStringList({ "000001", "600000" }));
    // An int cannot be converted to the table type. Earlier rows must not remain in that case.
    emit MargindeskBackstage::GetInstance()->updateMarginSymbolModel(QVariant(5));
    QTRY_COMPARE(model->rowCount(), 0);

    const int before = m_link.gateway.receivedCount(pb::MarginSecuritiesLendingMinLimitQueryRequestMsg);
    QTest::mouseClick(page.findChild<QPushButton *>("btnSelect"), Qt::LeftButton);
    // With no account selected the refresh covers both accounts and sends two requests.
    const auto sent = m_link.gateway.waitForMessage(pb::MarginSecuritiesLendingMinLimitQueryRequestMsg, before + 2);
    QVERIFY(sent);
    QCOMPARE(int(sent->envelope.marginsecuritieslendingminlimitqueryrequest().stockcredittype()), 2);
}

void tst_CreditLists::lendableExport()
{
    ScriptedList<MarginSymbolWidget> page;
    // This page shows the limits from the store again. The tables sent in the previous test
    // reached the page's model but did not change the store.
    page.findChild<QComboBox *>("comboBoxFundAccount")->setCurrentText("23456");
    page.exportFile = m_dir.filePath("lendable.csv");
    QTest::mouseClick(page.findChild<QPushButton *>("btnLoadOut"), Qt::LeftButton);
    QCOMPARE(readAll(page.exportFile),
        QByteArray(
            "\xEF\xBB\xBF"
            "序号,资金账号,证券代码,证券名称,市场类别,可融券数量,含到期可融券数量,开始日期,结束日期,融券卖出头寸类型\n"
            "1,23456,000002,\"'=万科,A\",深交所,300,300,20261201,20261231,全部,"));
}

void tst_CreditLists::textSplitting_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("charWidth");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("fits one line") << 100.0 << 10.0 << "abc" << QStringList { "abc" };
    // A width of 35 holds 35 / 10 = 3 whole characters, so seven characters make two full lines
    // and one with the rest.
    QTest::newRow("cut into full pieces and a rest") << 35.0 << 10.0 << "abcdefg" << QStringList { "abc", "def", "g" };
    QTest::newRow("no width") << 0.0 << 10.0 << "abc" << QStringList {};
    // 5 / 10 gives no whole character per line. The result must be empty, since cutting off pieces
    // of length zero would never use up the text.
    QTest::newRow("column narrower than a character") << 5.0 << 10.0 << "abc" << QStringList {};
    // A character width of zero must be caught before the division.
    QTest::newRow("no character width") << 100.0 << 0.0 << "" << QStringList {};
}

void tst_CreditLists::textSplitting()
{
    QFETCH(double, width);
    QFETCH(double, charWidth);
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QCOMPARE(ReportPrinterManager::splitTextToLines(width, charWidth, text), lines);
}

void tst_CreditLists::printing()
{
    QPrinter printer(QPrinter::HighResolution);
    // Writing to a PDF in the temporary directory makes the test independent of an installed
    // printer.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(m_dir.filePath("report.pdf"));
    CountingReport report;
    report.setTitles({ "代码", "名称" });
    report.setFontPixelSize(40);

    // No rows: the painter opens and closes, no page is painted.
    report.slotPrintDocument(&printer);
    QCOMPARE(report.firstRows, QList<int>());

    // Row height from the longest text of the measured column (the first of equal lengths), plus 5.
    report.setRows({ { "a", "xx" }, { "b", "yy" } });
    const QRectF page = printer.pageRect(QPrinter::DevicePixel);
    report.computeRowHeight(1, page);
    const int line = report.fontLineHeight(40, false);
    QCOMPARE(report.rowHeight(), double(line + 5));
    // Empty text splits into no lines, which leaves just the margin of 5.
    report.setRows({ { "a", "" } });
    report.computeRowHeight(1, page);
    QCOMPARE(report.rowHeight(), 5.0);
    // The first row alone would give a line plus 5. The height stays at the 5 from the previous
    // step, so one short row stops the measurement for the whole table.
    report.setRows({ { "a", "x" }, { "b" } }); // a row without the column keeps the height
    report.computeRowHeight(1, page);
    QCOMPARE(report.rowHeight(), 5.0);

    // Many rows run over several pages; each page starts where the last one stopped.
    QVector<QStringList> rows;
    for (int i = 0; i < 300; ++i)
        rows << QStringList { QString::number(i), QStringLiteral("名称%1").arg(i) };
    report.setRows(rows);
    // The measured column stays set for the later runs, where the very long text in column 1 is
    // what makes the row too tall.
    report.setMeasuredColumn(1);
    report.firstRows.clear();
    report.slotPrintDocument(&printer);
    QVERIFY(report.firstRows.size() > 1);
    QCOMPARE(report.firstRows.first(), 0);
    // A sorted list shows that no page goes back to rows before its start. Equal neighbours would
    // pass this check as well.
    QVERIFY(std::is_sorted(report.firstRows.begin(), report.firstRows.end()));

    // A row taller than a page paints nothing and must end the run rather than loop.
    report.setRows({ { "a", QString(200000, QLatin1Char('x')) } });
    report.firstRows.clear();
    report.slotPrintDocument(&printer);
    QCOMPARE(report.firstRows, QList<int>({ 0 }));
    QVERIFY(report.rowHeight() > page.height());
    // A page that paints nothing itself ends the run too.
    report.rowsPerPage = 0;
    // The rows are back to normal height, so the run can only end because the page did not move
    // the next row forward.
    report.setRows(rows);
    report.firstRows.clear();
    report.slotPrintDocument(&printer);
    QCOMPARE(report.firstRows, QList<int>({ 0 }));
}

void tst_CreditLists::creditBalancePanel()
{
    VexBusinessData *store = VexBusinessData::GetInstance();
    TSCreditBalanceInfoField balance {};
    mdtest::setText(balance.fundAccount, "2345");
    balance.totalAssets = 1234567.891;
    // A negative figure and a rate above one check the formats: -20.50, and 1.5 as 150.00%.
    balance.netAssets = -20.5;
    balance.GuaranteeRate = 1.5;
    store->AddKalCreditFund(balance);

    FundAccountWidget panel;
    auto *combo = panel.findChild<QComboBox *>("comboBox_fundAccount");
    // Two entries for two accounts: unlike the account lists on the pages, this one has no entry
    // without an account, because the panel shows one account at a time.
    QCOMPARE(combo->count(), 2);
    QCOMPARE(combo->itemText(0), QStringLiteral("small 2345"));
    QCOMPARE(panel.currentFundAccount(), QStringLiteral("2345")); // the store lists its accounts in order
    const auto value = [&panel](const char *name) { return panel.findChild<QLineEdit *>(name)->text(); };
    QCOMPARE(value("lineEdit_totalAssets"), QStringLiteral("1234567.89"));
    QCOMPARE(value("lineEdit_netAssets"), QStringLiteral("-20.50"));
    QCOMPARE(value("lineEdit_guaranteeRate"), QStringLiteral("150.00%"));
    QCOMPARE(panel.valueFields().size(), 23);
    QVERIFY(!panel.findChild<QLineEdit *>("lineEdit_totalAssets")->isEnabled());

    // Another account's update leaves the fields; the shown account's update redraws them.
    balance.totalAssets = 1;
    store->AddKalCreditFund(balance);
    emit MargindeskBackstage::GetInstance()->creditFundUpdated({ { KEY_FUND_ACCOUNT, "23456" } });
    // Lets queued events run once, so that a wrongly accepted update would have had its chance to
    // change the field.
    QTest::qWait(0);
    QCOMPARE(value("lineEdit_totalAssets"), QStringLiteral("1234567.89"));
    emit MargindeskBackstage::GetInstance()->creditFundUpdated({ { KEY_FUND_ACCOUNT, "2345" } });
    QTRY_COMPARE(value("lineEdit_totalAssets"), QStringLiteral("1.00"));

    const int before = m_link.gateway.receivedCount(pb::QueryCreditBalanceMsg);
    QTest::mouseClick(panel.findChild<QPushButton *>("pushButton_refreshCreditFundInfo"), Qt::LeftButton);
    const auto sent = m_link.gateway.waitForMessage(pb::QueryCreditBalanceMsg, before + 1);
    QVERIFY(sent);

    // A narrow panel in a large font keeps every figure whole, the fourth column's too, and scrolls.
    const QFont font = QApplication::font();
    // The application font is global and a failed check returns early from the function. The guard
    // puts the font back on either path, so fundOverview starts with the usual one.
    const auto restore = qScopeGuard([font] { QApplication::setFont(font); });
    QFont large = font;
    large.setPixelSize(20);
    // Set before the panel is built, so that its layout is worked out with the large font.
    QApplication::setFont(large);
    FundAccountWidget narrow;
    narrow.resize(600, 262);
    narrow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&narrow, vextest::waitBound()));
    for (QLineEdit *field : narrow.valueFields()) {
        field->setText(QStringLiteral("-9876543210.12"));
        // The 8 extra pixels leave room for the field's frame and inner margins, without which the
        // figure would be clipped although the text itself fits.
        QVERIFY2(field->width() >= field->fontMetrics().horizontalAdvance(field->text()) + 8,
            qPrintable(field->objectName()));
    }
    // A range above zero means that the content is wider than the view and can be scrolled to,
    // rather than being squeezed into 600 pixels.
    QVERIFY(narrow.findChild<QScrollArea *>("scrollArea_fundAccount")->horizontalScrollBar()->maximum() > 0);
}

void tst_CreditLists::fundOverview()
{
    VexBusinessData *store = VexBusinessData::GetInstance();
    TSCreditBalanceInfoField balance {};
    mdtest::setText(balance.fundAccount, "2345");
    balance.totalAssets = 1;
    // Stores the balance again, so this test does not depend on what creditBalancePanel left
    // behind.
    store->AddKalCreditFund(balance);
    FundAccountModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.columnCount(), 18);
    QCOMPARE(column(model, 0), QStringList({ "2345", "23456" }));
    // Columns 14 and 15 show the stock accounts of markets 101 and 102. Row 1 is 23456, which has
    // none.
    QCOMPARE(model.data(model.index(0, 14)).toString(), QStringLiteral("E2345"));
    QCOMPARE(model.data(model.index(0, 15)).toString(), QStringLiteral("02345"));
    QCOMPARE(model.data(model.index(1, 14)).toString(), QString());
    QCOMPARE(model.data(model.index(0, 2)).toString(), QStringLiteral("未登录"));
    // Column 3 holds buttons and no readable figure, so the account travels in the user role.
    QCOMPARE(model.data(model.index(0, 3), Qt::UserRole).toString(), QStringLiteral("2345"));
    QCOMPARE(model.data(model.index(0, 7)).toString(), QStringLiteral("1.00"));

    // A cash record of the row's account, then a login reply: only a successful login changes the state.
    VexKalFund fund {};
    mdtest::setText(fund.fundAccount, "2345");
    fund.fundBalance = 10.005;
    fund.available = 2.5;
    store->AddKalFund(fund);
    emit MargindeskBackstage::GetInstance()->fundUpdated({ { KEY_FUND_ACCOUNT, "2345" } });
    QTRY_COMPARE(model.data(model.index(0, 5)).toString(), QStringLiteral("2.50"));
    TSFundAccountField account = store->GetFundAccountById("2345");
    // The store already says logged in before either reply is sent. If the text stays unchanged
    // after error code 9, the model did not take the new state over from a failed reply.
    account.loginStatus = true;
    store->AddFundAccount(account);
    emit MargindeskBackstage::GetInstance()->sigFundAccountLogin(
        { { KEY_FUND_ACCOUNT, "2345" }, { KEY_ERROR_CODE, 9 } });
    QTest::qWait(0);
    QCOMPARE(model.data(model.index(0, 2)).toString(), QStringLiteral("未登录"));
    emit MargindeskBackstage::GetInstance()->sigFundAccountLogin(
        { { KEY_FUND_ACCOUNT, "2345" }, { KEY_ERROR_CODE, 0 } });
    QTRY_COMPARE(model.data(model.index(0, 2)).toString(), QStringLiteral("已登录"));

    // The two halves of the button cell.
    QTableView view;
    // The view takes ownership of neither the model nor the delegate, so both are locals of the
    // test.
    FundAccountDelegate delegate;
    view.setModel(&model);
    view.setItemDelegate(&delegate);
    view.resize(1600, 300);
    view.setColumnWidth(3, 120);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view, vextest::waitBound()));
    QSignalSpy relogin(MargindeskBackstage::GetInstance(), &MargindeskBackstage::sigReLogin);
    QSignalSpy refresh(MargindeskBackstage::GetInstance(), &MargindeskBackstage::sigQueryFund);
    // Row 1 is clicked and not row 0, so the account in the signals must come from the clicked row
    // and not from the first one.
    const QRect cell = view.visualRect(model.index(1, 3));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, cell.topLeft() + QPoint(10, cell.height() / 2));
    // Subtracting a negative height moves down, so the point lies 10 pixels in from the right edge
    // at half height. The left half asks for a new login, the right half for a fund query.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, cell.topRight() - QPoint(10, -cell.height() / 2));
    QCOMPARE(relogin.size(), 1);
    QCOMPARE(relogin.first().first().toString(), QStringLiteral("23456"));
    QCOMPARE(refresh.size(), 1);
    QCOMPARE(refresh.first().first().toString(), QStringLiteral("23456"));
    // Grabbing the view renders it, which also runs the painting of the button column.
    QVERIFY(!view.grab().isNull());
}

// The moc output is included after this line because the Q_OBJECT class is defined in this source
// file and not in a header.
QTEST_MAIN(tst_CreditLists)
#include "tst_creditlists.moc"
