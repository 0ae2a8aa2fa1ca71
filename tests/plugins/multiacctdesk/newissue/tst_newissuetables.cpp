// The new stock and new bond tables: default ticks, select-all from the header box, single ticks and the
// purchase map, ticks kept across the count update (rows new to the table ticked), the filter, the quantity
// editor (steps, Shenzhen rounding, the stored value is the shown one), row keys split at "_", and stock and bond
// signals kept apart.

#include <newissue/IssueInfoTable.h>
#include <newissue/SignalCenter.h>

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>
#include <QtTest>

using namespace multiacctdesk;

namespace {

StockInfo row(const QString &account, const QString &code, const QString &market, int qty, bool purchased = false,
    int min = 500, int max = 20000)
{
    StockInfo r;
    r.fundAccount = account;
    r.securityCode = code;
    r.securityName = QStringLiteral("新股") + code;
    r.marketName = market;
    r.purchaseQty = qty;
    r.minVolume = min;
    r.maxVolume = max;
    r.price = 12.5;
    r.purchased = purchased;
    r.purchasedQty = purchased ? 1000 : 0;
    r.securityKind = QStringLiteral("普通股票");
    return r;
}

const QString SH = QStringLiteral("上交所");
const QString SZ = QStringLiteral("深交所");

// Two accounts, one row already purchased; the second account is listed first in the map's key order.
QMap<QString, QList<StockInfo>> sample()
{
    return { { "10880002", { row("10880002", "732001", SH, 5000), row("10880002", "301001", SZ, 0, true) } },
        { "10880001", { row("10880001", "688001", SH, 500), row("10880001", "301001", SZ, 400) } } };
}

// A view around a model with its twin delegate and header, as the pages build them.
struct Table
{
    QTableView view;
    std::unique_ptr<IssueInfoModel> model;
    IssueInfoDelegate *delegate;
    IssueInfoHeaderView *header;

    explicit Table(IssueKind kind)
    {
        if (kind == IssueKind::Stock) {
            model = std::make_unique<StockInfoModel>();
            delegate = new StockInfoDelegate(&view);
            header = new StockInfoHeaderView();
        } else {
            model = std::make_unique<BondInfoModel>();
            delegate = new BondInfoDelegate(&view);
            header = new BondInfoHeaderView();
        }
        header->setColumnEditable(5);
        view.setModel(model.get());
        view.setItemDelegate(delegate);
        view.setHorizontalHeader(header);
        view.resize(1200, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
    }
    ~Table() { view.setModel(nullptr); }

    void clickBox(int r)
    {
        const QRect box = IssueInfoDelegate::checkBoxRect(view.visualRect(model->index(r, 0)));
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, box.center());
    }
    void clickHeaderBox()
    {
        QTRY_VERIFY(!header->checkRect().isNull());
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, header->checkRect().center());
    }
    QStringList codes() const
    {
        QStringList out;
        for (const StockInfo &r : model->rows())
            out << r.fundAccount + "_" + r.securityCode;
        return out;
    }
};

QString checkedText(const QMap<QString, QList<QString>> &map)
{
    QStringList out;
    for (auto it = map.begin(); it != map.end(); ++it)
        out << it.key() + ":" + QStringList(it.value()).join(",");
    return out.join(" ");
}

} // namespace

class tst_NewIssueTables : public QObject
{
    Q_OBJECT

    SignalCenter *hub() { return SignalCenter::GetInstance(); }

private slots:
    void initTestCase() { qRegisterMetaType<QMap<QString, QList<QString>>>(); }
    void columnsUnderTheTester();
    void defaultTicksAndColours();
    void selectAllAndSingleTicks();
    void ticksKeptAcrossTheCountUpdate();
    void filterByAccount();
    void quantityEditor_data();
    void quantityEditor();
    void keysSplitAtUnderscore();
    void stockAndBondKeptApart();
};

void tst_NewIssueTables::columnsUnderTheTester()
{
    StockInfoModel stock;
    BondInfoModel bond;
    QAbstractItemModelTester stockTester(&stock, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester bondTester(&bond, QAbstractItemModelTester::FailureReportingMode::QtTest);
    emit hub()->signalUpdateStockInfo(sample());
    emit hub()->signalUpdateBondInfo(sample());
    QCOMPARE(stock.columnCount(), 14);
    QCOMPARE(bond.columnCount(), 12);
    QCOMPARE(stock.headerData(5, Qt::Horizontal).toString(), QStringLiteral("实际申购（股）"));
    QCOMPARE(bond.headerData(5, Qt::Horizontal).toString(), QStringLiteral("实际申购（张/手）"));
    QCOMPARE(bond.headerData(4, Qt::Horizontal).toString(), QStringLiteral("新债名称"));
    // Rows in ascending account order, numbered from 1; column 0 shows nothing, the delegate draws the box.
    QCOMPARE(stock.rowCount(), 4);
    QCOMPARE(stock.index(0, 2).data().toString(), QStringLiteral("10880001"));
    QCOMPARE(stock.index(3, 1).data().toInt(), 4);
    QVERIFY(!stock.index(0, 0).data().isValid());
    QCOMPARE(stock.index(0, 0).data(IssueKeyRole).toString(), QStringLiteral("10880001_688001"));
    QCOMPARE(stock.index(0, 6).data().toDouble(), 12.5);
    QCOMPARE(stock.index(0, 5).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    QCOMPARE(stock.index(0, 1).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    QVERIFY(!stock.setData(QModelIndex(), 1, Qt::EditRole));
}

void tst_NewIssueTables::defaultTicksAndColours()
{
    StockInfoModel model;
    emit hub()->signalUpdateStockInfo(sample());
    // Every row not yet purchased is ticked, whatever its quantity (0 included); the purchased one is not.
    QCOMPARE(model.checkedKeys(), QStringList({ "10880001_688001", "10880001_301001", "10880002_732001" }));
    QCOMPARE(checkedText(model.checkedCodes()), QStringLiteral("10880001:688001,301001 10880002:732001"));
    const QModelIndex bought = model.index(3, 3);
    QCOMPARE(model.index(3, 0).data(IssueCheckRole).toInt(), 0);
    QCOMPARE(bought.data(Qt::ForegroundRole).value<QBrush>().color(), QColor("#43425D"));
    QVERIFY(model.index(0, 4).data(Qt::ForegroundRole).canConvert<QColor>());
    // Column 5 is editable on ticked rows only.
    QVERIFY(model.flags(model.index(0, 5)) & Qt::ItemIsEditable);
    QVERIFY(!(model.flags(model.index(3, 5)) & Qt::ItemIsEditable));
    QVERIFY(!(model.flags(model.index(0, 5)) & Qt::ItemIsSelectable));
    // An empty map empties the table.
    emit hub()->signalUpdateStockInfo({});
    QCOMPARE(model.rowCount(), 0);
}

void tst_NewIssueTables::selectAllAndSingleTicks()
{
    Table table(IssueKind::Stock);
    QSignalSpy sent(hub(), &SignalCenter::signalStockSendNewSharePurchase);
    emit hub()->signalUpdateStockInfo(sample());
    emit hub()->signalStockValidFundChanged(QStringLiteral("全部"));
    emit hub()->signalSetStockAllCheckState(2, false);
    QCOMPARE(table.header->checkState(), 2);

    // Header box while on: every tick removed; again: every row ticked, the purchased one too.
    table.clickHeaderBox();
    QCOMPARE(table.header->checkState(), 0);
    QVERIFY(table.model->checkedKeys().isEmpty());
    table.clickHeaderBox();
    QCOMPARE(table.header->checkState(), 2);
    QCOMPARE(table.model->checkedKeys().size(), 4);
    QVERIFY(table.model->flags(table.model->index(3, 5)) & Qt::ItemIsEditable);
    QCOMPARE(checkedText(table.model->checkedCodes()), QStringLiteral("10880001:688001,301001 10880002:732001,301001"));

    // Single ticks: the header follows (partial, then off), and the purchase map drops the codes.
    table.clickBox(2);
    QCOMPARE(table.header->checkState(), 1);
    table.clickBox(3);
    QCOMPARE(checkedText(table.model->checkedCodes()), QStringLiteral("10880001:688001,301001 10880002:"));
    table.clickBox(0);
    table.clickBox(1);
    QCOMPARE(table.header->checkState(), 0);
    // Ticking again appends at the end.
    table.clickBox(1);
    table.clickBox(0);
    QCOMPARE(checkedText(table.model->checkedCodes()), QStringLiteral("10880001:301001,688001 10880002:"));

    // What a purchase sends is exactly the map, accounts with empty lists included.
    emit hub()->signalStockSendNewSharePurchaseModel();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(checkedText(sent.first().first().value<QMap<QString, QList<QString>>>()),
        QStringLiteral("10880001:301001,688001 10880002:"));
    // A new map from the backstage restores the default ticks.
    emit hub()->signalUpdateStockInfo(sample());
    QCOMPARE(table.model->checkedKeys().size(), 3);
}

void tst_NewIssueTables::ticksKeptAcrossTheCountUpdate()
{
    StockInfoModel model;
    emit hub()->signalUpdateStockInfo(sample());
    model.setData(model.index(0, 0), 0, IssueCheckRole);
    emit hub()->signalStockCheckStateChanged(QStringLiteral("10880001_688001"), 0);
    QMap<QString, QList<StockInfo>> reclamped = sample();
    reclamped["10880001"][1].purchaseQty = 300;
    emit hub()->signalUpdateStockCountRealInfo(reclamped);
    QCOMPARE(model.index(1, 5).data().toString(), QStringLiteral("300"));
    QCOMPARE(model.checkedKeys(), QStringList({ "10880001_301001", "10880002_732001" }));
    QCOMPARE(checkedText(model.checkedCodes()), QStringLiteral("10880001:301001 10880002:732001"));

    // An account whose list comes later on the same path: its rows come ticked unless bought, the others' ticks
    // stay as the trader left them.
    reclamped.insert("10880003", { row("10880003", "732001", SH, 5000), row("10880003", "732002", SH, 5000, true) });
    emit hub()->signalUpdateStockCountRealInfo(reclamped);
    QCOMPARE(model.rowCount(), 6);
    QCOMPARE(model.checkedKeys(), QStringList({ "10880001_301001", "10880002_732001", "10880003_732001" }));
    QCOMPARE(checkedText(model.checkedCodes()), QStringLiteral("10880001:301001 10880002:732001 10880003:732001"));
}

void tst_NewIssueTables::filterByAccount()
{
    StockInfoModel model;
    emit hub()->signalUpdateStockInfo(sample());
    emit hub()->signalStockValidFundChanged(QStringLiteral("10880002"));
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.index(0, 1).data().toInt(), 1); // renumbered
    QCOMPARE(model.checkedKeys(), QStringList({ "10880002_732001" }));
    emit hub()->signalStockValidFundChanged(QStringLiteral("10889999"));
    QCOMPARE(model.rowCount(), 0);
    emit hub()->signalStockValidFundChanged(QString());
    QCOMPARE(model.rowCount(), 0);
    emit hub()->signalStockValidFundChanged(QStringLiteral("全部"));
    QCOMPARE(model.rowCount(), 4);
}

void tst_NewIssueTables::quantityEditor_data()
{
    QTest::addColumn<bool>("bond");
    QTest::addColumn<QString>("market");
    QTest::addColumn<int>("typed");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("stored");
    QTest::newRow("stock, Shenzhen: 1234 rounds to 1230") << false << SZ << 1234 << 500 << 1230;
    QTest::newRow("stock, Shanghai: 1234 kept") << false << SH << 1234 << 500 << 1234;
    QTest::newRow("bond, Shenzhen: step 10, 1234 rounds to 1230") << true << SZ << 1234 << 10 << 1230;
    QTest::newRow("bond, Shanghai: step 1, 1234 kept") << true << SH << 1234 << 1 << 1234;
    // 505 rounds down to 500, below the minimum 504: the box shows 504, and 504 is what is stored.
    QTest::newRow("rounded below the minimum: the shown minimum is stored") << false << SZ << 505 << 500 << 504;
}

void tst_NewIssueTables::quantityEditor()
{
    QFETCH(bool, bond);
    QFETCH(QString, market);
    QFETCH(int, typed);
    QFETCH(int, step);
    QFETCH(int, stored);
    Table table(bond ? IssueKind::Bond : IssueKind::Stock);
    QSignalSpy counts(hub(), bond ? &SignalCenter::signalBondCountChanged : &SignalCenter::signalStockCountChanged);
    const QMap<QString, QList<StockInfo>> map { { "10880001",
        { row("10880001", "123001", market, 800, false, 504) } } };
    if (bond)
        emit hub()->signalUpdateBondInfo(map);
    else
        emit hub()->signalUpdateStockInfo(map);
    const QModelIndex qty = table.model->index(0, 5);
    table.view.edit(qty);
    auto *spin = table.view.viewport()->findChild<QSpinBox *>();
    QVERIFY(spin);
    QCOMPARE(spin->singleStep(), step);
    QCOMPARE(spin->value(), 800);
    spin->selectAll();
    QTest::keyClicks(spin, QString::number(typed));
    QTest::keyClick(spin, Qt::Key_Return);
    QTRY_COMPARE(qty.data(Qt::EditRole).toInt(), stored);
    QCOMPARE(counts.size(), 1);
    QCOMPARE(counts.first().at(0).toString(), QStringLiteral("10880001_123001"));
    QCOMPARE(counts.first().at(1).toInt(), stored);

    // An unticked row opens no editor.
    table.clickBox(0);
    QVERIFY(!(table.model->flags(qty) & Qt::ItemIsEditable));
    QVERIFY(!table.delegate->createEditor(&table.view, QStyleOptionViewItem(), qty));
}

void tst_NewIssueTables::keysSplitAtUnderscore()
{
    StockInfoModel model;
    emit hub()->signalUpdateStockInfo(sample());
    for (const QString key : { "10880001688001", "10880001_688001_x", "_" })
        emit hub()->signalStockCheckStateChanged(key, 0);
    QCOMPARE(checkedText(model.checkedCodes()), QStringLiteral("10880001:688001,301001 10880002:732001"));
    emit hub()->signalStockCheckStateChanged(QStringLiteral("10880009_600000"), 2);
    QCOMPARE(
        checkedText(model.checkedCodes()), QStringLiteral("10880001:688001,301001 10880002:732001 10880009:600000"));
}

void tst_NewIssueTables::stockAndBondKeptApart()
{
    Table stocks(IssueKind::Stock);
    Table bonds(IssueKind::Bond);
    QSignalSpy stockCursor(hub(), &SignalCenter::signalStockCursorChanged);
    QSignalSpy bondCursor(hub(), &SignalCenter::signalBondCursorChanged);
    emit hub()->signalUpdateStockInfo(sample());
    emit hub()->signalUpdateBondInfo(sample());
    QCOMPARE(stocks.codes(), bonds.codes());
    bonds.clickBox(0);
    QCOMPARE(bondCursor.size(), 1);
    QCOMPARE(bondCursor.first().first().toInt(), 1);
    QVERIFY(stockCursor.isEmpty());
    QCOMPARE(bonds.model->checkedKeys().size(), 2);
    QCOMPARE(stocks.model->checkedKeys().size(), 3);
    // Select-all on the stock header leaves the bond table alone.
    stocks.clickHeaderBox();
    QCOMPARE(stocks.model->checkedKeys().size(), 4);
    QCOMPARE(bonds.model->checkedKeys().size(), 2);
    QCOMPARE(bonds.header->checkState(), 1);
    // Every new bond map resets the default ticks.
    emit hub()->signalUpdateBondInfo(sample());
    QCOMPARE(bonds.model->checkedKeys().size(), 3);
}

QTEST_MAIN(tst_NewIssueTables)
#include "tst_newissuetables.moc"
