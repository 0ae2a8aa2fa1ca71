/*
 * Checks how AlgoTaskDetailDataSet turns one task record into the cells of a 19-column table:
 * headers, sortable columns, texts, colours, alignment and the values for buttons and progress
 * bar. The data rows start from one base record and change the fields under test, so a failing row
 * points to a single rule. Names, bond types and account kinds are not in the record but are
 * looked up in the business data store, which initTestCase fills first.
 */
#include "AlgoTaskDetailDataSet.h"

#include "CommonFixtures.h"

#include <SkinChangeInterface.h>

#include <QColor>
#include <QDateTime>
#include <QtTest>

#include <cmath>

using fixtures::setText;

namespace {

// Asks the current skin for the colour, so the tests check which key a cell uses and hold for
// whatever colour the skin gives it.
QColor skin(const char *key)
{
    return QColor(SkinChangeInterface::getInstance()->getSkinValue(QLatin1String(key)));
}

// The base record: 300 of 1500 filled at 10.5, running, on a spot account. It is zero-initialised,
// so the start and end times stay 0, which the row with the bare separator relies on.
TSAlgoTaskEntityField task()
{
    TSAlgoTaskEntityField record {};
    record.marketCode = TSMarketCodeEnum(101);
    setText(record.securityCode, "600000");
    record.entrustQuantity = 1500;
    record.side = TSSideEnum(1);
    record.algoTaskNo = 1203;
    record.taskStatus = TSAlgoTaskStatusEnum(2);
    setText(record.strategyName, "TWAP");
    setText(record.strategyParam, "PartRate&&0.1");
    record.cumQty = 300;
    record.avgPrice = 10.5;
    setText(record.fundAccount, "1001");
    setText(record.remark, "备注");
    record.batchNo = 7;
    return record;
}

} // namespace

class tst_AlgoTaskDetailDataSet : public QObject
{
    Q_OBJECT

    // Records of the table rows, by index (the record type is no registered meta-type here).
    QList<TSAlgoTaskEntityField> m_records;
    // Stores a copy and returns its index for the data table. Rows are only appended, so an index
    // stays valid, and changing the local record afterwards does not affect rows already added.
    int keep(const TSAlgoTaskEntityField &record)
    {
        m_records.append(record);
        return m_records.size() - 1;
    }

private slots:
    void initTestCase();
    void headersAndSortableColumns();
    void displayTexts_data();
    void displayTexts();
    void coloursAndAlignment_data();
    void coloursAndAlignment();
    void userRolesCarryButtonsAndProgress();
};

void tst_AlgoTaskDetailDataSet::initTestCase()
{
    // The bond code 019666 exists in both markets, so the amount rule can be tested with the
    // market as the only difference.
    VexBusinessData::GetInstance()->AddSecurityInfo({ fixtures::security("600000", 101, 2, "浦发银行"),
        fixtures::security("019666", 101, 4, "国债"), fixtures::security("019666", 102, 4, "国债深") });
    // The second argument decides the account text: "0" is shown as spot, "7" as credit, and "5"
    // stands for any other value, shown as unknown.
    fixtures::addFundAccount("1001", "0");
    fixtures::addFundAccount("2001", "7");
    fixtures::addFundAccount("3001", "5");
}

void tst_AlgoTaskDetailDataSet::headersAndSortableColumns()
{
    AlgoTaskDetailDataSet *set = AlgoTaskDetailDataSet::Instance();
    // Repeated calls must give the same object.
    QCOMPARE(set, AlgoTaskDetailDataSet::Instance());
    QCOMPARE(set->columnCount(), 19);
    QCOMPARE(set->headerAt(0), QString("序号"));
    QCOMPARE(set->headerAt(18), QString("备注"));
    QCOMPARE(set->headerAt(-1), QString());
    QCOMPARE(set->headerAt(19), QString());
    QCOMPARE(set->headers().size(), 19);
    // Runs from one before the first column to one past the last, so out-of-range columns must
    // answer false as well. Only the task number (3) and column 5 can be sorted.
    for (int column = -1; column < 20; ++column)
        QCOMPARE(set->isSortableColumn(column), column == 3 || column == 5);
}

void tst_AlgoTaskDetailDataSet::displayTexts_data()
{
    QTest::addColumn<int>("record");
    QTest::addColumn<int>("column");
    QTest::addColumn<QVariant>("expected");

    const TSAlgoTaskEntityField base = task();
    QTest::newRow("batch number") << keep(base) << 2 << QVariant("7");
    QTest::newRow("task number") << keep(base) << 3 << QVariant("1203");
    QTest::newRow("spot account") << keep(base) << 6 << QVariant("现货账户");
    TSAlgoTaskEntityField credit = base;
    setText(credit.fundAccount, "2001");
    QTest::newRow("credit account") << keep(credit) << 6 << QVariant("信用账户");
    TSAlgoTaskEntityField other = base;
    setText(other.fundAccount, "3001");
    QTest::newRow("other asset property") << keep(other) << 6 << QVariant("未知");
    QTest::newRow("security name") << keep(base) << 8 << QVariant("浦发银行");
    TSAlgoTaskEntityField unknown = base;
    setText(unknown.securityCode, "999999");
    // Expects an invalid value, so the cell stays blank and does not fall back to the code.
    QTest::newRow("security missing: no name, not the code") << keep(unknown) << 8 << QVariant();
    QTest::newRow("quantity with two spaces") << keep(base) << 11 << QVariant("1500  ");
    QTest::newRow("filled quantity") << keep(base) << 12 << QVariant("300  ");
    // Filled quantity times average price: 300 * 10.5 = 3150, with three decimals.
    QTest::newRow("filled amount") << keep(base) << 14 << QVariant("3150.000");
    TSAlgoTaskEntityField shBond = base;
    setText(shBond.securityCode, "019666");
    // A bond in market 101 counts ten times, 300 * 10.5 * 10 = 31500; the next row has the same
    // code in market 102 and gets no factor.
    QTest::newRow("Shanghai bond: ten times") << keep(shBond) << 14 << QVariant("31500.000");
    TSAlgoTaskEntityField szBond = shBond;
    szBond.marketCode = TSMarketCodeEnum(102);
    QTest::newRow("Shenzhen bond: plain") << keep(szBond) << 14 << QVariant("3150.000");
    TSAlgoTaskEntityField nan = shBond;
    nan.avgPrice = std::nan("");
    // Without a usable average price the amount is shown as zero, not as "nan".
    QTest::newRow("average price NaN") << keep(nan) << 14 << QVariant("0.000");
    QTest::newRow("both times 0: bare separator") << keep(base) << 16 << QVariant("  -  ");
    TSAlgoTaskEntityField timed = base;
    // Built from local time, so the expected 09:30:00 does not depend on the time zone of the
    // machine. The end time is still 0 and leaves its side of the separator empty.
    timed.timeStart = QDateTime(QDate(2026, 1, 5), QTime(9, 30, 0)).toSecsSinceEpoch();
    QTest::newRow("start time only") << keep(timed) << 16 << QVariant("09:30:00  -  ");
    QTest::newRow("parameters") << keep(base) << 17 << QVariant("PartRate&&0.1");
    QTest::newRow("remark") << keep(base) << 18 << QVariant("备注");
    // The record does not know its position in the table, so this column returns nothing here.
    QTest::newRow("row number is the model's") << keep(base) << 0 << QVariant();
    QTest::newRow("operation column has no text") << keep(base) << 1 << QVariant();
    QTest::newRow("progress column has no text") << keep(base) << 13 << QVariant();
}

void tst_AlgoTaskDetailDataSet::displayTexts()
{
    QFETCH(int, record);
    QFETCH(int, column);
    QFETCH(QVariant, expected);
    const TSAlgoTaskEntityField &task = m_records.at(record);
    QCOMPARE(AlgoTaskDetailDataSet::data(task, column, Qt::DisplayRole), expected);
    // The tooltip must match the text in every row, including the cells that have none.
    QCOMPARE(AlgoTaskDetailDataSet::data(task, column, Qt::ToolTipRole), expected);
}

// Sides 1, 14 and 16 use the red pair of keys, 2 and 13 the green pair. The status key is
// independent of the side, and the two suspended states, 19 and 20, share one.
void tst_AlgoTaskDetailDataSet::coloursAndAlignment_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("sideText");
    QTest::addColumn<QString>("sideBack");
    QTest::addColumn<QString>("statusText");
    QTest::newRow("buy, waiting") << 1 << 1 << "tableTextRed"
                                  << "tableCellBackgroundRed"
                                  << "stateInit";
    QTest::newRow("margin buy, running") << 14 << 2 << "tableTextRed"
                                         << "tableCellBackgroundRed"
                                         << "stateRunning";
    QTest::newRow("buy to return, cancel pending") << 16 << 4 << "tableTextRed"
                                                   << "tableCellBackgroundRed"
                                                   << "OrderConfirmModel_pt_fa";
    QTest::newRow("sell, filled") << 2 << 8 << "tableTextGreen"
                                  << "tableCellBackgroundGreen"
                                  << "stateFinished";
    QTest::newRow("short sell, rejected") << 13 << 14 << "tableTextGreen"
                                          << "tableCellBackgroundGreen"
                                          << "stateStop";
    QTest::newRow("sell, suspended") << 2 << 19 << "tableTextGreen"
                                     << "tableCellBackgroundGreen"
                                     << "statePause";
    QTest::newRow("sell, suspended with children") << 2 << 20 << "tableTextGreen"
                                                   << "tableCellBackgroundGreen"
                                                   << "statePause";
}

void tst_AlgoTaskDetailDataSet::coloursAndAlignment()
{
    QFETCH(int, side);
    QFETCH(int, status);
    QFETCH(QString, sideText);
    QFETCH(QString, sideBack);
    QFETCH(QString, statusText);
    TSAlgoTaskEntityField record = task();
    record.side = TSSideEnum(side);
    record.taskStatus = TSAlgoTaskStatusEnum(status);
    const auto color
        = [&](int column, int role) { return AlgoTaskDetailDataSet::data(record, column, role).value<QColor>(); };
    // Column 10 shows the side with matching text and background; column 15 shows the status with
    // a text colour only being checked.
    QCOMPARE(color(10, Qt::ForegroundRole), skin(sideText.toLatin1()));
    QCOMPARE(color(10, Qt::BackgroundRole), skin(sideBack.toLatin1()));
    QCOMPARE(color(15, Qt::ForegroundRole), skin(statusText.toLatin1()));
    // Columns 5 and 3 are compared with fixed keys, so they must not change with the side or
    // status of the row.
    QCOMPARE(color(5, Qt::ForegroundRole), skin("OrderConfirmModel_pt_fa"));
    QCOMPARE(color(3, Qt::ForegroundRole), skin("basicFontColor"));
    QVERIFY(!AlgoTaskDetailDataSet::data(record, 9, Qt::BackgroundRole).isValid());
    // Qt alignment flags, each with vertical centring (0x80): 0x84 is centred, 0x82 right for the
    // number columns, 0x81 left for the remark.
    QCOMPARE(AlgoTaskDetailDataSet::data(record, 0, Qt::TextAlignmentRole).toInt(), 0x84);
    for (int column : { 11, 12, 14 })
        QCOMPARE(AlgoTaskDetailDataSet::data(record, column, Qt::TextAlignmentRole).toInt(), 0x82);
    QCOMPARE(AlgoTaskDetailDataSet::data(record, 18, Qt::TextAlignmentRole).toInt(), 0x81);
}

void tst_AlgoTaskDetailDataSet::userRolesCarryButtonsAndProgress()
{
    const TSAlgoTaskEntityField record = task();
    // The operation column hands its buttons three values in consecutive roles: the task status,
    // the fund account and the task number.
    QCOMPARE(AlgoTaskDetailDataSet::data(record, 1, Qt::UserRole), QVariant(2));
    QCOMPARE(AlgoTaskDetailDataSet::data(record, 1, Qt::UserRole + 1), QVariant("1001"));
    QCOMPARE(AlgoTaskDetailDataSet::data(record, 1, Qt::UserRole + 2), QVariant(1203));
    const QVariantMap progress = AlgoTaskDetailDataSet::data(record, 13, Qt::UserRole).toMap();
    // The bar runs from 0 to the ordered quantity and stands at the filled one, here 300 of 1500.
    // The min, max and value keys are the ones the progress delegate is fed with.
    QCOMPARE(progress, (QVariantMap { { "min", 0 }, { "max", 1500.0 }, { "value", 300.0 } }));
    // Roles and columns without extra data must return an invalid value, so that views fall back
    // to their defaults.
    QVERIFY(!AlgoTaskDetailDataSet::data(record, 13, Qt::UserRole + 1).isValid());
    QVERIFY(!AlgoTaskDetailDataSet::data(record, 2, Qt::UserRole).isValid());
    QVERIFY(!AlgoTaskDetailDataSet::data(record, 2, Qt::DecorationRole).isValid());
}

// Colours come from the skin, so this test runs with a full GUI application.
QTEST_MAIN(tst_AlgoTaskDetailDataSet)
#include "tst_algotaskdetaildataset.moc"
