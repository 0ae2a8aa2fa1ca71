// The algo task group refresher and the algo filters of the desk's order and execution views: the tree from the
// store, coalesced rebuilds, the candidate task numbers of the bars, and the row tests.

#include "AlgodeskFixture.h"

#include <AlgodeskSignalCenter.h>
#include <TransationBackstage.h>
#include <VexCommonMetaTypes.h>
#include <tasks/AlgodeskEntrustReceiveThread.h>
#include <tasks/AlgodeskFilters.h>

#include <QComboBox>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using algodesk::AlgodeskDealFilter;
using algodesk::AlgodeskEntrustFilter;
using algodesk::AlgodeskEntrustFilterBar;
using algodesk::AlgodeskEntrustReceiveThread;
using Tree = QMap<QString, QStringList>;

namespace {

// One text fills both the fund account and the customer id, so a task is found under a single
// account name. Fields not set here stay zero.
TSAlgoTaskEntityField task(const char *account, int number, const char *algo)
{
    TSAlgoTaskEntityField t {};
    adtest::setText(t.fundAccount, account);
    adtest::setText(t.custId, account);
    t.algoTaskNo = number;
    adtest::setText(t.strategyName, algo);
    return t;
}

// Only the customer id carries the account here. A taskNo of 0 stands for an order that belongs to
// no algo task.
TSEntrustEntityField order(const char *account, const char *entrustNo, qint64 taskNo, const char *code = "600000")
{
    TSEntrustEntityField o {};
    adtest::setText(o.custId, account);
    adtest::setText(o.entrustNo, entrustNo);
    adtest::setText(o.securityCode, code);
    o.algoTaskNo = taskNo;
    o.ordStatus = TSOrderStatusEnum(2);
    return o;
}

// An execution carries no task number of its own here, so the filter has to find it through the
// account and the entrust number of its order.
TSExecutionEntityField execution(const char *account, const char *entrustNo)
{
    TSExecutionEntityField e {};
    adtest::setText(e.custId, account);
    adtest::setText(e.entrustNo, entrustNo);
    adtest::setText(e.securityCode, "600000");
    return e;
}

} // namespace

// Qt Test runs the slots in the order they are declared. The tests share the process-wide store
// filled by initTestCase, so a record added or changed there shifts the expected values of several
// tests.
class tst_AlgodeskAlgoFilters : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void treeFromTheStore();
    void burstGivesOneRebuild();
    void barCandidates_data();
    void barCandidates();
    void orderRows_data();
    void orderRows();
    void executionRows();
};

void tst_AlgodeskAlgoFilters::initTestCase()
{
    TransationBackstage::GetInstance();
    TSFundAccountField a {};
    adtest::setText(a.FundAccount, "A1");
    adtest::setText(a.AssetProp, "0");
    TSFundAccountField b {};
    adtest::setText(b.FundAccount, "B2");
    adtest::setText(b.AssetProp, "0");
    VexBusinessData *store = VexBusinessData::GetInstance();
    store->AddFundAccounts({ a, b });
    // Number 112 exists in both accounts under different algos, which tests the duplicates. 1203
    // shares the digits "12" with 112 while 7 does not, which tests the substring match.
    for (const TSAlgoTaskEntityField &t :
        { task("A1", 112, "TWAP"), task("A1", 1203, "TWAP"), task("B2", 7, "VWAP"), task("B2", 112, "VWAP") })
        store->AddKalAlgTask(t);
    // executionRows relies on these two: E1 leads to task 112 and E2 to task 0. E9, which it also
    // uses, is deliberately not added.
    store->AddKalOrder(order("A1", "E1", 112));
    store->AddKalOrder(order("A1", "E2", 0));
}

void tst_AlgodeskAlgoFilters::treeFromTheStore()
{
    const Tree tree = AlgodeskEntrustReceiveThread::buildTree();
    // The TWAP list is compared in order, the VWAP one only by size and content, so the test pins
    // no order between the accounts' tasks there.
    QCOMPARE(tree.value("TWAP"), QStringList({ "112", "1203" }));
    // The same number under two algos is listed under both.
    QCOMPARE(tree.value("VWAP").size(), 2);
    QVERIFY(tree.value("VWAP").contains("112"));
}

void tst_AlgodeskAlgoFilters::burstGivesOneRebuild()
{
    // The spy is connected before the hold below. Direct connections run in connection order, so
    // the first tree is already counted when the refresher's thread stops at the gate.
    QSignalSpy trees(
        algodesk::AlgodeskSignalCenter::GetInstance(), &algodesk::AlgodeskSignalCenter::signalUpdateAlgoInstanceTrees);
    // The first rebuild is held on the refresher's thread, as it hands its tree out, until the whole burst is put:
    // the burst then lands while a rebuild is under way, however slowly this thread puts it.
    const auto gate = std::make_shared<adtest::Gate>();
    // The connection must be direct: a queued one would run the hold on the test's own thread and
    // leave the refresher free. The lambda shares ownership of the gate, which therefore lives as
    // long as the connection.
    const QMetaObject::Connection hold = connect(
        algodesk::AlgodeskSignalCenter::GetInstance(), &algodesk::AlgodeskSignalCenter::signalUpdateAlgoInstanceTrees,
        this, [gate] { gate->hold(); }, Qt::DirectConnection);
    const auto letGo = [gate] { gate->set(&adtest::Gate::open); };
    {
        AlgodeskEntrustReceiveThread refresher(nullptr, 100);
        // A failing QVERIFY returns from the function at once. Locals are destroyed in reverse
        // order, so this guard, declared after the refresher, opens the gate first; otherwise the
        // join would wait for a thread that is still held.
        const auto release = qScopeGuard(letGo); // before the refresher is joined, on every way out
        QVERIFY(gate->waitFor(&adtest::Gate::holding)); // the one queued at construction
        QCOMPARE(trees.count(), 1);
        for (int i = 0; i < 10; ++i)
            emit TransationBackstage::GetInstance()->algoTaskSourceDataChanged();
        letGo();
        // One tree from construction plus one for the ten notices makes two.
        QTRY_COMPARE(trees.count(), 2);
        QCOMPARE(trees.last().at(0).value<Tree>().value("TWAP"), QStringList({ "112", "1203" }));
        // The ten notices, put while a rebuild was under way, folded into one rebuild after it: the intervals after
        // it stay quiet.
        QTest::qWait(300);
        QCOMPARE(refresher.rebuilds(), 2);
        emit TransationBackstage::GetInstance()->algoTaskSourceDataChanged();
    } // destroyed with a rebuild pending: the thread ends without blocking
    // The context object outlives this test, so without this the hold would also run on later
    // emissions of the same signal, such as the one in barCandidates.
    disconnect(hold);
    // The notice sent just before destruction may or may not get its rebuild, so both 2 and 3 are
    // valid counts.
    QVERIFY(trees.count() <= 3);
}

// The expected ids are in string order, because the test sorts what it gets: "1203" comes before
// "7". With all algos chosen, 112 appears once for each algo that has it.
void tst_AlgodeskAlgoFilters::barCandidates_data()
{
    QTest::addColumn<QString>("algo");
    QTest::addColumn<QString>("taskText");
    QTest::addColumn<QStringList>("ids");
    QTest::newRow("all algos") << ""
                               << "" << QStringList { "112", "112", "1203", "7" };
    QTest::newRow("substring of several numbers") << ""
                                                  << "12" << QStringList { "112", "112", "1203" };
    QTest::newRow("one algo") << "TWAP"
                              << "" << QStringList { "112", "1203" };
    QTest::newRow("an algo without tasks") << "POV"
                                           << "" << QStringList();
}

void tst_AlgodeskAlgoFilters::barCandidates()
{
    QFETCH(QString, algo);
    QFETCH(QString, taskText);
    QFETCH(QStringList, ids);
    TSAlgoStrategyTypeField twap {};
    adtest::setText(twap.Code, "TWAP");
    adtest::setText(twap.agentName, "时间加权");
    TSAlgoStrategyTypeField vwap {};
    adtest::setText(vwap.Code, "VWAP");
    TSAlgoStrategyTypeField pov {};
    adtest::setText(pov.Code, "POV");
    // The algos go in before the bar is built, so that its combo box can offer them. POV is
    // included although it has no tasks, since its row expects an empty list from an algo that can
    // be chosen.
    VexBusinessData::GetInstance()->AddAlgoInfo({ twap, vwap, pov });
    AlgodeskEntrustFilterBar bar;
    QCOMPARE(bar.filterConditions().value("algoInstanceIds").toStringList(), QStringList()); // before any tree
    QSignalSpy changed(&bar, &AbstractFilterBar::filterConditionsChanged);
    // No refresher runs in this test; the tree is built and sent by hand over the signal the bar
    // listens to.
    emit algodesk::AlgodeskSignalCenter::GetInstance()->signalUpdateAlgoInstanceTrees(
        QVariant::fromValue(AlgodeskEntrustReceiveThread::buildTree()));
    QTRY_COMPARE(changed.count(), 1);
    auto *algos = bar.findChild<QComboBox *>("cmbBoxAlgo");
    // The lookup goes by item data, the algo's code, so it does not depend on the text displayed.
    // A code missing from the box would give -1 and clear the selection.
    algos->setCurrentIndex(algos->findData(algo));
    bar.findChild<QLineEdit *>("editTaskNo")->setText(taskText);
    const QVariantMap conditions = bar.filterConditions();
    QStringList got = conditions.value("algoInstanceIds").toStringList();
    got.sort();
    QCOMPARE(got, ids);
    // Conditions nobody touched must keep these defaults. orderRows passes the same empty account
    // and 99 when it wants only the task number to decide.
    QCOMPARE(conditions.value("fundAccount").toString(), QString());
    QCOMPARE(conditions.value("tradeSide").toInt(), 99);
}

void tst_AlgodeskAlgoFilters::orderRows_data()
{
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<qint64>("taskNo");
    QTest::addColumn<QString>("account");
    QTest::addColumn<bool>("shown");
    QTest::newRow("a candidate task") << QStringList { "112" } << qint64(112) << "" << true;
    QTest::newRow("another task") << QStringList { "112" } << qint64(1203) << "" << false;
    // Task 0 is refused even when "0" is among the candidates, unlike in the execution filter, see
    // executionRows.
    QTest::newRow("no task never shows") << QStringList { "0" } << qint64(0) << "" << false;
    QTest::newRow("no candidates") << QStringList() << qint64(112) << "" << false;
    // The task number matches, but the order belongs to A1, so the account condition B2 must still
    // hide it.
    QTest::newRow("the base test still applies") << QStringList { "112" } << qint64(112) << "B2" << false;
}

void tst_AlgodeskAlgoFilters::orderRows()
{
    QFETCH(QStringList, ids);
    QFETCH(qint64, taskNo);
    QFETCH(QString, account);
    QFETCH(bool, shown);
    AlgodeskEntrustFilter filter;
    filter.setFilterConditions({ { "algoInstanceIds", ids }, { "fundAccount", account }, { "tradeSide", 99 } });
    // The order is handed directly to the filter and is not put in the store, so its entrust
    // number "X" need not exist there.
    QCOMPARE(filter.filterAcceptRows(QVariant::fromValue(order("A1", "X", taskNo))), shown);
}

// The row test resolves each execution to its order's task: E1 gives 112 and passes, E2 gives 0
// and fails against the candidate "112".
void tst_AlgodeskAlgoFilters::executionRows()
{
    AlgodeskDealFilter filter;
    filter.setFilterConditions({ { "algoInstanceIds", QStringList { "112" } } });
    QVERIFY(filter.filterAcceptRows(QVariant::fromValue(execution("A1", "E1"))));
    QVERIFY(!filter.filterAcceptRows(QVariant::fromValue(execution("A1", "E2"))));
    QVERIFY(!filter.filterAcceptRows(QVariant::fromValue(execution("A1", ""))));
    // An order in no account's store counts as task 0.
    QVERIFY(!filter.filterAcceptRows(QVariant::fromValue(execution("A1", "E9"))));
    // With "0" as candidate the unknown order E9 passes, which proves it was refused above for
    // counting as task 0 and not for being unknown.
    filter.setFilterConditions({ { "algoInstanceIds", QStringList { "0" } } });
    QVERIFY(filter.filterAcceptRows(QVariant::fromValue(execution("A1", "E9"))));
}

QTEST_MAIN(tst_AlgodeskAlgoFilters)
#include "tst_algodeskalgofilters.moc"
