// The algo task table model and its worker: check values by status and the whole-table state, sorting, bursts
// folded into one rebuild, the command lock never held through a rebuild, checked tasks, the row texts, and updates
// that move rows and change cells in place instead of resetting the table.

#include "AlgodeskFixture.h"

#include <AlgodeskSignalCenter.h>
#include <tasks/AlgoTaskManageModel.h>

#include <QAbstractItemModelTester>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

using algodesk::AlgoTaskManageFilter;
using algodesk::AlgoTaskManageModel;

namespace {

TSAlgoTaskEntityField task(const char *account, int number, int status, const char *time, int side = 1)
{
    TSAlgoTaskEntityField t {};
    adtest::setText(t.fundAccount, account);
    adtest::setText(t.custId, account);
    adtest::setText(t.securityCode, "600000");
    adtest::setText(t.strategyName, "TWAP");
    adtest::setText(t.entrustTime, time);
    t.marketCode = TSMarketCodeEnum(101);
    t.side = TSSideEnum(side);
    t.algoTaskNo = number;
    t.taskStatus = TSAlgoTaskStatusEnum(status);
    t.entrustQuantity = 1000;
    t.cumQty = 300;
    t.avgPrice = 10.5;
    t.batchNo = 77;
    return t;
}

void put(const TSAlgoTaskEntityField &t)
{
    VexBusinessData::GetInstance()->AddKalAlgTask(t);
}

} // namespace

class tst_AlgodeskTaskModel : public QObject
{
    Q_OBJECT

    AlgoTaskManageFilter m_filter;
    std::unique_ptr<AlgoTaskManageModel> m_model;
    AlgoTaskManageModel &model() { return *m_model; }
    QStringList column(int c)
    {
        QStringList out;
        for (int r = 0; r < model().rowCount(); ++r)
            out << model().index(r, c).data().toString();
        return out;
    }
    QList<int> checks()
    {
        QList<int> out;
        for (int r = 0; r < model().rowCount(); ++r)
            out << model().index(r, 0).data(Qt::UserRole).toInt();
        return out;
    }

private slots:
    void initTestCase();
    void init();
    void cleanup() { m_model.reset(); }
    void checkValuesAndWholeTableState();
    void sortingAndDirection();
    void burstGivesOneRebuildWithoutHoldingTheLock();
    void rowTexts();
    void filterSubstrings_data();
    void filterSubstrings();
    void rowEditsBetweenSortedLists_data();
    void rowEditsBetweenSortedLists();
    // Last: it adds tasks to the store the other cases count.
    void updatesChangeRowsInPlace();
};

void tst_AlgodeskTaskModel::initTestCase()
{
    adtest::addSecurities();
    TSFundAccountField a {};
    adtest::setText(a.FundAccount, "9");
    adtest::setText(a.AssetProp, "0");
    TSFundAccountField b {};
    adtest::setText(b.FundAccount, "10");
    adtest::setText(b.AssetProp, "7");
    VexBusinessData::GetInstance()->AddFundAccounts({ a, b });
    put(task("9", 1, 2, "93000000")); // running
    put(task("9", 2, 8, "93100000", 2)); // finished
    put(task("10", 10, 19, "100000000")); // paused
    put(task("10", 9, 0, "94500000")); // waiting
}

void tst_AlgodeskTaskModel::init()
{
    m_model = std::make_unique<AlgoTaskManageModel>(&m_filter, nullptr, 20);
    new QAbstractItemModelTester(m_model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest, m_model.get());
    QSignalSpy updated(m_model.get(), &AlgoTaskManageModel::signalCheckMapUpdate);
    model().slotSourceDataChanged();
    QVERIFY(updated.wait(vextest::waitBound()));
}

void tst_AlgodeskTaskModel::checkValuesAndWholeTableState()
{
    // Entry-time order; the finished task has no check box.
    QCOMPARE(column(3), QStringList({ "1", "2", "9", "10" }));
    QCOMPARE(checks(), QList<int>({ 0, -1, 0, 0 }));
    QSignalSpy whole(m_model.get(), &AlgoTaskManageModel::globalCheckstateChanged);
    model().setRowCheckState(0, 2);
    QTRY_COMPARE(checks(), QList<int>({ 2, -1, 0, 0 }));
    QTRY_VERIFY(!whole.isEmpty() && whole.last().at(0).toInt() == 1);
    model().setGlobalCheckState(2);
    QTRY_COMPARE(checks(), QList<int>({ 2, -1, 2, 2 }));
    QTRY_COMPARE(whole.last().at(0).toInt(), 2);
    QCOMPARE(model().checkedTasks().size(), 3);

    // A checked task that finishes loses its check at the next rebuild.
    put(task("10", 9, 8, "94500000"));
    emit algodesk::AlgodeskSignalCenter::GetInstance()->sigAlgoTaskUpdate(QVariant());
    QTRY_COMPARE(checks(), QList<int>({ 2, -1, -1, 2 }));
    QCOMPARE(model().checkedTasks().size(), 2);
    put(task("10", 9, 0, "94500000"));
}

void tst_AlgodeskTaskModel::sortingAndDirection()
{
    model().sort(5, Qt::AscendingOrder);
    // By account as text, then the task number as text: "10|10" before "10|9", both before "9".
    QTRY_COMPARE(column(3), QStringList({ "10", "9", "1", "2" }));
    model().sort(5, Qt::DescendingOrder); // the same column: reversed at once, no worker command
    QCOMPARE(column(3), QStringList({ "2", "1", "9", "10" }));
    QCOMPARE(column(1).first(), QStringLiteral("4"));
    // Check-all keeps the chosen order.
    model().setGlobalCheckState(2);
    QTRY_COMPARE(model().index(0, 0).data(Qt::UserRole).toInt(), -1);
    QCOMPARE(column(3), QStringList({ "2", "1", "9", "10" }));
}

void tst_AlgodeskTaskModel::burstGivesOneRebuildWithoutHoldingTheLock()
{
    // A rebuild is held on the worker's thread, as it delivers its rows, until the test lets it go. The gate is
    // shared with the connection, which a late delivery may still be running when the test returns. While it
    // holds, this thread waits on the gate alone and runs no events, so that nothing of the model's own runs.
    const auto gate = std::make_shared<adtest::Gate>();
    const QMetaObject::Connection hold = connect(
        model().worker(), &algodesk::AlgoTaskModelThread::updateModel, this, [gate] { gate->hold(); },
        Qt::DirectConnection);
    const int before = model().worker()->rebuilds();
    std::thread bus;
    const auto release = qScopeGuard([&] {
        gate->set(&adtest::Gate::open);
        if (bus.joinable())
            bus.join();
        disconnect(hold);
    });
    model().slotSourceDataChanged();
    QVERIFY(gate->waitFor(&adtest::Gate::holding));

    // Putting a command never waits for a rebuild: the whole burst is put while one is under way.
    bus = std::thread([gate] {
        for (int i = 0; i < 50; ++i)
            emit algodesk::AlgodeskSignalCenter::GetInstance()->sigAlgoTaskUpdate(QVariant());
        gate->set(&adtest::Gate::burstPut);
    });
    QVERIFY(gate->waitFor(&adtest::Gate::burstPut));
    QCOMPARE(model().worker()->rebuilds(), before + 1);
    gate->set(&adtest::Gate::open);
    // The held rebuild, then the burst folded into one.
    QTRY_COMPARE(model().worker()->rebuilds(), before + 2);
}

void tst_AlgodeskTaskModel::rowTexts()
{
    const int row = column(3).indexOf("1");
    QCOMPARE(model().index(row, 6).data().toString(), QStringLiteral("现货账户"));
    QCOMPARE(model().index(row, 8).data().toString(), QStringLiteral("浦发银行"));
    QCOMPARE(model().index(row, 11).data().toString(), QStringLiteral("09:30:00"));
    QCOMPARE(model().index(row, 13).data().toString(), QStringLiteral("1000  "));
    QCOMPARE(model().index(row, 17).data().toString(), QStringLiteral("3150.000"));
    QCOMPARE(model().index(row, 19).data(Qt::UserRole + 2).toInt(), 1);
    QCOMPARE(model().index(column(3).indexOf("10"), 6).data().toString(), QStringLiteral("信用账户"));
    const QVariantMap progress = model().index(row, 16).data(Qt::UserRole).toMap();
    QCOMPARE(progress.value("max").toDouble(), 1000.0);
    QCOMPARE(progress.value("value").toDouble(), 300.0);
}

void tst_AlgodeskTaskModel::filterSubstrings_data()
{
    QTest::addColumn<QVariantMap>("conditions");
    QTest::addColumn<QStringList>("tasks");
    QTest::newRow("account part") << QVariantMap { { "fundAccount", "1" } } << QStringList { "9", "10" };
    QTest::newRow("task number part") << QVariantMap { { "algoTaskNo", "1" } } << QStringList { "1", "10" };
    QTest::newRow("batch") << QVariantMap { { "batchNo", "78" } } << QStringList();
    QTest::newRow("none") << QVariantMap() << QStringList { "1", "2", "9", "10" };
}

void tst_AlgodeskTaskModel::filterSubstrings()
{
    QFETCH(QVariantMap, conditions);
    QFETCH(QStringList, tasks);
    model().setFilterConditions(conditions);
    QTRY_COMPARE(column(3), tasks);
}

void tst_AlgodeskTaskModel::rowEditsBetweenSortedLists_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QList<int>>("edits");
    const QStringList abc { "a", "b", "c" };
    QTest::newRow("same rows") << abc << abc << QList<int>();
    QTest::newRow("one comes in the middle") << abc << QStringList { "a", "ab", "b", "c" } << QList<int> { 0, 1, 1 };
    QTest::newRow("one leaves, two come at the end")
        << abc << QStringList { "a", "c", "d", "e" } << QList<int> { 1, 1, 1, 2, 2 };
    QTest::newRow("all replaced") << abc << QStringList { "x", "y" } << QList<int> { 1, 0, 3, 0, 2 };
    QTest::newRow("from nothing") << QStringList() << abc << QList<int> { -1 };
    QTest::newRow("to nothing") << abc << QStringList() << QList<int> { -1 };
    QStringList many;
    QStringList every;
    for (int i = 0; i < 200; ++i) {
        many << QStringLiteral("k%1").arg(i, 3, 10, QLatin1Char('0'));
        if (i % 2 == 0)
            every << many.last();
    }
    QTest::newRow("a new filter: too many runs") << many << every << QList<int> { -1 };
}

void tst_AlgodeskTaskModel::rowEditsBetweenSortedLists()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    QFETCH(QList<int>, edits);
    QCOMPARE(algodesk::AlgoTaskModelThread::rowEdits(before, after), edits);
}

void tst_AlgodeskTaskModel::updatesChangeRowsInPlace()
{
    for (const Qt::SortOrder order : { Qt::AscendingOrder, Qt::DescendingOrder }) {
        init(); // a fresh model for each order; the tester checks every insertion against the rows
        model().sort(11, order);
        model().sort(11, order);
        QTRY_VERIFY(model().rowCount() > 0);
        QSignalSpy resets(m_model.get(), &QAbstractItemModel::modelReset);
        QSignalSpy inserted(m_model.get(), &QAbstractItemModel::rowsInserted);
        QSignalSpy changed(m_model.get(), &QAbstractItemModel::dataChanged);
        const int rows = model().rowCount();
        const int number = order == Qt::AscendingOrder ? 21 : 22;
        put(task("9", number, 2, "93050000")); // between the first two by entry time
        emit algodesk::AlgodeskSignalCenter::GetInstance()->sigAlgoTaskUpdate(QVariant());
        QTRY_COMPARE(model().rowCount(), rows + 1);
        QCOMPARE(resets.count(), 0);
        QCOMPARE(inserted.count(), 1);
        const int row = inserted.first().at(1).toInt();
        QCOMPARE(model().index(row, 3).data().toString(), QString::number(number));
        if (order == Qt::AscendingOrder)
            QCOMPARE(row, 1);

        // A fill changes cells, not rows.
        TSAlgoTaskEntityField filled = task("9", number, 2, "93050000");
        filled.cumQty = 700;
        put(filled);
        changed.clear();
        emit algodesk::AlgodeskSignalCenter::GetInstance()->sigAlgoTaskUpdate(QVariant());
        QTRY_VERIFY(!changed.isEmpty());
        QCOMPARE(model().index(row, 14).data().toString(), QStringLiteral("700  "));
        QCOMPARE(resets.count(), 0);
        QCOMPARE(inserted.count(), 1);

        // A filter that leaves one row takes the others out, and clearing it brings them back, in place.
        model().setFilterConditions({ { "algoTaskNo", QString::number(number) } });
        QTRY_COMPARE(column(3), QStringList { QString::number(number) });
        model().setFilterConditions({});
        QTRY_COMPARE(model().rowCount(), rows + 1);
        QCOMPARE(model().index(row, 3).data().toString(), QString::number(number));
        QCOMPARE(resets.count(), 0);
        cleanup();
    }
}

QTEST_MAIN(tst_AlgodeskTaskModel)
#include "tst_algodesktaskmodel.moc"
