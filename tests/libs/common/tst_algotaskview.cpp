/*
 * Tests the algorithm task page from its filter down to the trade gateway. initTestCase stores
 * four tasks, starts the threads of the TransationBackstage hub and opens a session with a test
 * gateway; later functions read this shared state and count on the tasks keeping their states.
 * Models load on a worker thread, so the tests wait for signals or use the QTRY macros. A click
 * goes from the delegate through the page and the hub to the gateway, and the answer comes back as
 * a hub signal.
 */
#include "AlgoTaskDetailDataSet.h"
#include "AlgoTaskDetailFilter.h"
#include "AlgoTaskDetailModel.h"
#include "AlgoTaskDetailWidget.h"

#include "CommonFixtures.h"
#include "ReplyHarness.h"

#include <HVTableView.h>
#include <HVToolTips.h>
#include <HVToolTipsThread.h>
#include <TransationBackstage.h>
#include <VexCommonMetaTypes.h>

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QtTest>

using fixtures::setText;

namespace {

TSAlgoTaskEntityField task(const QByteArray &account, int taskNo, int status, const QByteArray &code = "600000",
    const QByteArray &strategy = "TWAP", const QByteArray &time = "09:30:00")
{
    // The braces set all fields to zero, so whatever is not filled in below is zero or empty.
    TSAlgoTaskEntityField record {};
    record.marketCode = TSMarketCodeEnum(101);
    setText(record.securityCode, code);
    record.entrustQuantity = 1000;
    record.side = TSSideEnum(1);
    record.algoTaskNo = taskNo;
    setText(record.entrustTime, time);
    record.taskStatus = TSAlgoTaskStatusEnum(status);
    setText(record.strategyName, strategy);
    setText(record.fundAccount, account);
    record.cumQty = 100;
    return record;
}

// Collects the display texts from the top row down, so one comparison checks both the content and
// the order of the rows.
QStringList column(const QAbstractItemModel &model, int col)
{
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts << model.data(model.index(row, col)).toString();
    return texts;
}

} // namespace

class tst_AlgoTaskView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void filterConditions_data();
    void filterConditions();
    void modelLoadsSortsAndCollapsesRequests();
    void runInfoRepaintsTheRemarkColumnOnly();
    void rowButtons_data();
    void rowButtons();
    void progressPercent_data();
    void progressPercent();
    void pageColumnsHeaderAndButtons();
    void rowButtonsReachTheTradeGateway_data();
    void rowButtonsReachTheTradeGateway();
    void filterBarProducesTheConditions();
};

void tst_AlgoTaskView::initTestCase()
{
    VexCommon::registerMetaTypes();
    // The second argument comes back as assetprop in the requests: "0" for 1001 and 1002, "7" for
    // the credit account 2001.
    fixtures::addFundAccount("1001", "0");
    fixtures::addFundAccount("1002", "0");
    fixtures::addFundAccount("2001", "7");
    VexBusinessData *store = VexBusinessData::GetInstance();
    // The times follow neither the task numbers nor the order of insertion, so sorting by time can
    // be told apart from both. The states 2, 8, 19 and 1 stand for running, filled, paused and
    // waiting, one task for each.
    store->AddKalAlgTask(task("1001", 9, 2, "600000", "TWAP", "09:31:00"));
    store->AddKalAlgTask(task("1001", 10, 8, "000001", "VWAP", "09:30:00"));
    store->AddKalAlgTask(task("1002", 112, 19, "600036", "TWAP", "09:32:00"));
    store->AddKalAlgTask(task("2001", 1203, 1, "600000", "TWAP", "09:29:00"));
    fixtures::setLoginUser("trader1");
    // The hub's workers announce their first pass once; let that pass before the models count their loads.
    QSignalSpy firstPass(TransationBackstage::GetInstance(), &TransationBackstage::algoTaskSourceDataChanged);
    // The spy has to exist before the threads start, or the first announcement could pass
    // uncounted.
    TransationBackstage::GetInstance()->startTransationThreads();
    QTRY_VERIFY(firstPass.count() >= 1);
    QVERIFY(replytest::Session::instance().up());
}

void tst_AlgoTaskView::cleanupTestCase()
{
    // The session ends first, so that the toasts are cleared after the gateway's answers have
    // stopped.
    replytest::Session::instance().stop();
    // The answers' toasts must not outlive the application object.
    HVToolTips::setTiming(HVToolTipsTiming { 1, 1, 1, 1 });
    HVToolTipsThread *queue = HVToolTipsThread::instance();
    // QTRY_VERIFY calls this again and again: each call closes the toasts on screen and then
    // reports whether the stack and the command queue are both empty.
    auto drained = [queue] {
        for (HVToolTips *toast : queue->stackedToasts()) {
            if (toast)
                toast->slotUserForceClose();
        }
        return queue->stackedToasts().isEmpty() && queue->pendingCommands() == 0;
    };
    QTRY_VERIFY(drained());
    QCoreApplication::processEvents();
    // Events handled in the line above may bring up another toast after the first wait had
    // succeeded, so the queue is drained a second time.
    QTRY_VERIFY(drained());
    queue->stop();
}

void tst_AlgoTaskView::filterConditions_data()
{
    QTest::addColumn<int>("api");
    QTest::addColumn<QVariantMap>("conditions");
    QTest::addColumn<QList<int>>("kept"); // task numbers

    QTest::newRow("no condition") << 3 << QVariantMap() << QList<int> { 9, 10, 112, 1203 };
    QTest::newRow("fund account exact") << 3 << QVariantMap { { "fundAccount", "1001" } } << QList<int> { 9, 10 };
    // The code condition matches anywhere in the text: "0036" is found in 600036 and not in
    // 600000.
    QTest::newRow("security code inside the code")
        << 3 << QVariantMap { { "securityCode", "0036" } } << QList<int> { 112 };
    QTest::newRow("algorithm exact") << 3 << QVariantMap { { "algoName", "VWAP" } } << QList<int> { 10 };
    QTest::newRow("task number 12 keeps 112 and 1203")
        << 3 << QVariantMap { { "algoTaskId", "12" } } << QList<int> { 112, 1203 };
    QTest::newRow("unfinished hides final states")
        << 3 << QVariantMap { { "unfinished", true } } << QList<int> { 9, 112, 1203 };
    // No task belongs to account "9", so keeping all four shows that this api value does not apply
    // the conditions.
    QTest::newRow("api 4 keeps every row")
        << 4 << QVariantMap { { "fundAccount", "9" } } << QList<int> { 9, 10, 112, 1203 };
}

void tst_AlgoTaskView::filterConditions()
{
    QFETCH(int, api);
    QFETCH(QVariantMap, conditions);
    QFETCH(QList<int>, kept);
    AlgoTaskDetailFilter filter(api);
    filter.setFilterConditions(conditions);
    // A missing key reads as an empty string, so the rows without an account condition expect an
    // empty account here.
    QCOMPARE(filter.currentFundAccount(), conditions.value("fundAccount").toString());
    QList<int> accepted;
    // These records are built here and not read from the store, so the filter is tested alone. The
    // order of this list is also the order of the expected numbers.
    for (const auto &record : { task("1001", 9, 2, "600000", "TWAP"), task("1001", 10, 8, "000001", "VWAP"),
             task("1002", 112, 19, "600036"), task("2001", 1203, 1, "600000") }) {
        if (filter.filterAcceptRows(QVariant::fromValue(record)))
            accepted << int(record.algoTaskNo);
    }
    QCOMPARE(accepted, kept);
    // Every state but the four final ones counts as unfinished.
    AlgoTaskDetailFilter unfinished(0);
    unfinished.setFilterConditions({ { "unfinished", true } });
    // State 20, paused with its child orders cancelled, still counts as unfinished because it can
    // be resumed.
    for (int status : { 0, 1, 2, 4, 19, 20 })
        QVERIFY(unfinished.filterAcceptRows(QVariant::fromValue(task("1", 1, status))));
    for (int status : { 8, 9, 14, 18 })
        QVERIFY(!unfinished.filterAcceptRows(QVariant::fromValue(task("1", 1, status))));
}

void tst_AlgoTaskView::modelLoadsSortsAndCollapsesRequests()
{
    AlgoTaskDetailFilter filter(3);
    AlgoTaskDetailModel model(&filter);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy loaded(&model, &AlgoTaskDetailModel::endLoad);
    // A first pass, so that the worker's loop runs and the pace below counts from a task it started: a pace set
    // before the loop's first turn would let the first task through at once.
    model.workerThread()->setPaceInterval(0);
    model.slotSourceDataChanged();
    QTRY_VERIFY(loaded.count() >= 1);
    // Waiting for an empty queue as well keeps a late load from being counted after the spy is
    // cleared.
    QTRY_COMPARE(model.workerThread()->pendingTasks(), 0);
    loaded.clear();
    model.workerThread()->setPaceInterval(100000); // hold the queue: nothing starts while requests pile up

    // Seven requests in a row are expected to shrink to two waiting tasks: the conditions, and a
    // single reload for the others.
    model.slotUpdateData(0);
    model.setFilterConditions({ { "fundAccount", "" } });
    for (int i = 0; i < 5; ++i)
        model.slotSourceDataChanged();
    // One reload and one conditions task wait, the reload moved behind the conditions.
    QTRY_COMPARE(model.workerThread()->pendingTasks(), 2);
    model.workerThread()->setPaceInterval(0);
    model.workerThread()->addTask(0, {}); // wakes the worker; unknown kinds are dropped
    QTRY_VERIFY(loaded.count() >= 1);
    QTRY_COMPARE(model.workerThread()->pendingTasks(), 0);

    // Time order, newest entrust time first (shown reversed).
    QCOMPARE(model.columnCount(), 19);
    QCOMPARE(model.headerData(3, Qt::Horizontal).toString(), QString("母单编号"));
    // The times are 09:32 for 112, 09:31 for 9, 09:30 for 10 and 09:29 for 1203.
    QCOMPARE(column(model, 3), QStringList({ "112", "9", "10", "1203" }));
    // Column 0 numbers the rows as they are shown and says nothing about the task.
    QCOMPARE(column(model, 0), QStringList({ "1", "2", "3", "4" }));

    // Account order on column 5: account, then task number as text (10 before 9), shown reversed.
    model.sort(5, Qt::AscendingOrder);
    // Both 10 and 9 belong to account 1001, and as text "10" sorts before "9". A new sort column
    // goes through the worker, hence the wait.
    QTRY_COMPARE(column(model, 3), QStringList({ "10", "9", "112", "1203" }));
    // The same column again only flips the direction.
    QSignalSpy began(&model, &AlgoTaskDetailModel::beginLoad);
    model.sort(5, Qt::DescendingOrder);
    // A change of direction is done within the call: no load begins, so the new order can be
    // compared without waiting.
    QCOMPARE(began.count(), 0);
    QCOMPARE(column(model, 3), QStringList({ "1203", "112", "9", "10" }));
    QVERIFY(model.isSortableColumn(3) && model.isSortableColumn(5) && !model.isSortableColumn(4));

    // A fund-account condition reads that account only.
    model.setFilterConditions({ { "fundAccount", "1002" } });
    QTRY_COMPARE(column(model, 3), QStringList({ "112" }));

    // For api 4 the model has no columns at all, and column 3, sortable above, is not sortable
    // here.
    AlgoTaskDetailFilter other(4);
    AlgoTaskDetailModel none(&other);
    QCOMPARE(none.columnCount(), 0);
    QVERIFY(!none.isSortableColumn(3));
}

void tst_AlgoTaskView::runInfoRepaintsTheRemarkColumnOnly()
{
    AlgoTaskDetailFilter filter(0);
    AlgoTaskDetailModel model(&filter);
    QSignalSpy loaded(&model, &AlgoTaskDetailModel::endLoad);
    model.workerThread()->setPaceInterval(0);
    model.slotUpdateData(0);
    // The rows must be loaded first, because the check below compares against the last row.
    QTRY_VERIFY(loaded.count() >= 1);
    QSignalSpy changed(&model, &AlgoTaskDetailModel::dataChanged);
    emit TransationBackstage::GetInstance()->algoTaskRunInfoUpdated(QVariantMap());
    QTRY_COMPARE(changed.count(), 1);
    // The signal carries an empty map, and still the repaint spans column 18 from its first to its
    // last row, while other columns are left alone.
    QCOMPARE(changed.at(0).at(0).toModelIndex().column(), 18);
    QCOMPARE(changed.at(0).at(1).toModelIndex().column(), 18);
    QCOMPARE(changed.at(0).at(1).toModelIndex().row(), model.rowCount() - 1);

    // The hub reaches no model after it is gone.
    {
        AlgoTaskDetailModel gone(&filter);
    }
    // There is no value to compare here; the emit only has to return although the model's scope
    // has ended.
    emit TransationBackstage::GetInstance()->algoTaskSourceDataChanged();
}

// The codes are 1 for start, 2 for stop, 4 for resume, 5 for pause and 0 for no button. The same
// code on both halves makes the whole cell one button.
void tst_AlgoTaskView::rowButtons_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("right");
    QTest::newRow("waiting 0: start anywhere") << 0 << 1 << 1;
    QTest::newRow("waiting 1: start anywhere") << 1 << 1 << 1;
    QTest::newRow("running: pause, stop") << 2 << 5 << 2;
    QTest::newRow("paused: resume, stop") << 19 << 4 << 2;
    QTest::newRow("paused with its child orders cancelled: resume, stop") << 20 << 4 << 2;
    QTest::newRow("filled: nothing") << 8 << 0 << 0;
}

void tst_AlgoTaskView::rowButtons()
{
    QFETCH(int, state);
    QFETCH(int, left);
    QFETCH(int, right);
    // The cell covers x from 100 to 180, and its middle pixel, 140, belongs to the right half. The
    // two points below therefore lie directly on either side of the border.
    const QRect cell(100, 20, 81, 30);
    QCOMPARE(AlgoTaskDetailDelegate::optionAt(state, cell, QPoint(139, 30)), left);
    QCOMPARE(AlgoTaskDetailDelegate::optionAt(state, cell, QPoint(140, 30)), right);
}

void tst_AlgoTaskView::progressPercent_data()
{
    QTest::addColumn<double>("max");
    QTest::addColumn<double>("value");
    QTest::addColumn<qint64>("percent");
    QTest::newRow("a third") << 300.0 << 100.0 << qint64(33);
    // A maximum of 0 must give 0 percent and not a division by zero.
    QTest::newRow("nothing ordered") << 0.0 << 0.0 << qint64(0);
    // The percentage is not capped at 100.
    QTest::newRow("filled beyond the order") << 100.0 << 150.0 << qint64(150);
    // 5e10 does not fit into 32 bits, so narrowing the quantities to int before dividing would
    // spoil the 50 percent.
    QTest::newRow("quantities beyond 32 bits") << 5e10 << 2.5e10 << qint64(50);
}

void tst_AlgoTaskView::progressPercent()
{
    QFETCH(double, max);
    QFETCH(double, value);
    QFETCH(qint64, percent);
    QCOMPARE(AlgoTaskDetailDelegate::progressPercent({ { "min", 0 }, { "max", max }, { "value", value } }), percent);
}

void tst_AlgoTaskView::pageColumnsHeaderAndButtons()
{
    for (int api : { 0, 1, 2, 3 }) {
        AlgoTaskDetailWidget page("algo", api);
        auto *table = page.findChild<HVTableView *>("tableViewTransation");
        QVERIFY(table);
        // Column 6 is hidden for api 1 and 2 and shown for 0 and 3.
        QCOMPARE(table->isColumnHidden(6), api == 1 || api == 2);
        QCOMPARE(table->columnWidth(2), 120);
    }

    AlgoTaskDetailWidget page("algo", 0);
    // Without a pause between the worker's tasks, the waits below stay short.
    page.model->workerThread()->setPaceInterval(0);
    auto *table = page.findChild<HVTableView *>("tableViewTransation");
    // The spot accounts 1001 and 1002 hold tasks 9, 10 and 112; the credit account's task stays out.
    QTRY_COMPARE(table->model()->rowCount(), 3);
    // The model has 19 columns, 0 to 18, so column 19 is refused with false.
    QVERIFY(!page.setColumnVisible(19, true));
    QVERIFY(page.setColumnVisible(17, false));
    QVERIFY(table->isColumnHidden(17));

    page.slotHeaderSectionClicked(4);
    // A click on a column that cannot be sorted must not leave an arrow in the header.
    QVERIFY(!table->horizontalHeader()->isSortIndicatorShown());
    page.slotHeaderSectionClicked(3);
    QVERIFY(table->horizontalHeader()->isSortIndicatorShown());
    QCOMPARE(table->horizontalHeader()->sortIndicatorSection(), 3);

    // A release on the right half of a running task's button cell asks to stop it.
    page.resize(1600, 300);
    // The page has to be on screen before visualRect gives a cell that a mouse click can hit.
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QSignalSpy options(page.delegate, &AlgoTaskDetailDelegate::optionClicked);
    int running = -1;
    for (int row = 0; row < table->model()->rowCount(); ++row) {
        // The row is found by its state, because the header clicks above may have changed the
        // order. Task 9 is the only one shown in state 2.
        if (table->model()->index(row, 1).data(Qt::UserRole).toInt() == 2)
            running = row;
    }
    QVERIFY(running >= 0);
    namespace pb = com::halvanesec::trellon::plenwise::model;
    replytest::TradeGateway &gateway = replytest::Session::instance().gateway();
    // The gateway counts over the whole session, so the test compares with the count before its
    // own click.
    const int operations = gateway.receivedCount(pb::AlgoOperateRequestMsg);
    QSignalSpy answers(TransationBackstage::GetInstance(), &TransationBackstage::algoTaskOptionResult);
    const QRect cell = table->visualRect(table->model()->index(running, 1));
    // Five pixels inside the right edge lies in the right half, which means stop for a running
    // task. The click goes to the viewport because visualRect uses its coordinates.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(cell.right() - 5, cell.center().y()));
    QCOMPARE(options.count(), 1);
    QCOMPARE(options.at(0).at(0).toString(), QString("1001"));
    // The signal carries the account, the task number as text and the button's code.
    QCOMPARE(options.at(0).at(1).toString(), QString("9"));
    QCOMPARE(options.at(0).at(2).toInt(), 2);
    // The stop it asked for is at the gateway and answered before the next function counts what reaches it.
    QVERIFY(gateway.waitForMessage(pb::AlgoOperateRequestMsg, operations + 1));
    QTRY_VERIFY(answers.count() >= 1);
}

void tst_AlgoTaskView::rowButtonsReachTheTradeGateway_data()
{
    QTest::addColumn<int>("taskNo");
    QTest::addColumn<bool>("leftHalf");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<int>("operation"); // as on the wire, where a start names no operation
    QTest::addColumn<QString>("assetProp");
    QTest::newRow("running, left half: pause") << 9 << true << true << 5 << "0";
    QTest::newRow("running, right half: stop") << 9 << false << true << 2 << "0";
    QTest::newRow("paused, left half: resume") << 112 << true << true << 4 << "0";
    QTest::newRow("waiting credit task, right half: start") << 1203 << false << true << 0 << "7";
    QTest::newRow("filled: no button") << 10 << true << false << 0 << "";
}

void tst_AlgoTaskView::rowButtonsReachTheTradeGateway()
{
    QFETCH(int, taskNo);
    QFETCH(bool, leftHalf);
    QFETCH(bool, sent);
    QFETCH(int, operation);
    QFETCH(QString, assetProp);
    namespace pb = com::halvanesec::trellon::plenwise::model;
    replytest::TradeGateway &gateway = replytest::Session::instance().gateway();

    // With api 3 the page shows spot and credit tasks together, so the credit task 1203 can be
    // clicked as well.
    AlgoTaskDetailWidget page("algo", 3);
    page.model->workerThread()->setPaceInterval(0);
    auto *table = page.findChild<HVTableView *>("tableViewTransation");
    QTRY_COMPARE(table->model()->rowCount(), 4);
    page.resize(1600, 300);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    int row = -1;
    for (int r = 0; r < table->model()->rowCount(); ++r) {
        // Looks the row up by task number, since the position depends on the sort order.
        if (table->model()->index(r, 3).data().toInt() == taskNo)
            row = r;
    }
    QVERIFY(row >= 0);

    const int before = gateway.receivedCount(pb::AlgoOperateRequestMsg);
    QSignalSpy answers(TransationBackstage::GetInstance(), &TransationBackstage::algoTaskOptionResult);
    // The heartbeat count lets the test prove that nothing was sent without a fixed delay: once
    // the next heartbeat has arrived, an earlier request would have been counted.
    const int beats = gateway.receivedCount(pb::BizHeartbeatMsg);
    const QRect cell = table->visualRect(table->model()->index(row, 1));
    const QPoint at(leftHalf ? cell.left() + 5 : cell.right() - 5, cell.center().y());
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    // A task the store no longer holds sends nothing either.
    page.slotOptionClicked("1001", "777", 2);
    // The heartbeat travels behind anything the clicks sent.
    replytest::Session::instance().logic()->sendBizHeartBeatReq(TSBizHeartbeatField {});
    QVERIFY(gateway.waitForMessage(pb::BizHeartbeatMsg, beats + 1));
    if (!sent) {
        QCOMPARE(gateway.receivedCount(pb::AlgoOperateRequestMsg), before);
        return;
    }
    // Exactly one more request: the click sent one, and the call for the unknown task 777 added
    // none.
    QCOMPARE(gateway.receivedCount(pb::AlgoOperateRequestMsg), before + 1);
    const auto received = gateway.waitForMessage(pb::AlgoOperateRequestMsg, before + 1);
    QVERIFY(received);
    // This is a reference into received, which therefore has to stay in scope until the last
    // check.
    const pb::AlgoOperateRequest &request = received->envelope.algooperaterequest();
    QCOMPARE(int(request.operatetype()), operation);
    QCOMPARE(request.algotaskno(), taskNo);
    QCOMPARE(QString::fromStdString(request.requestparams().assetprop()), assetProp);
    // These are the owners set up in initTestCase: 2001 for task 1203, 1002 for task 112 and 1001
    // for the rest. The customer id is expected to equal the account.
    const QString account = taskNo == 1203 ? "2001" : taskNo == 112 ? "1002" : "1001";
    QCOMPARE(QString::fromStdString(request.requestparams().fundaccount()), account);
    QCOMPARE(QString::fromStdString(request.requestparams().custid()), account);
    QCOMPARE(QString::fromStdString(request.requestparams().tradername()), QStringLiteral("trader1"));
    // The quantity is the 1000 that task() puts into every record, so it shows that the request
    // was filled from the stored task.
    QCOMPARE(request.entrustquantity(), 1000.0);
    QVERIFY(!request.kalorderno().empty());
    // The gateway's answer comes back to the hub, which shows it on the page.
    QTRY_VERIFY(answers.count() >= 1);
}

void tst_AlgoTaskView::filterBarProducesTheConditions()
{
    AlgoTaskDetailFilterBar bar(3, nullptr);
    QSignalSpy changed(&bar, &AbstractFilterBar::filterConditionsChanged);
    const QList<QComboBox *> boxes = bar.findChildren<QComboBox *>("cmbBoxFundAccount");
    // Two boxes share one object name, so they are fetched as a list; the first one holds the
    // accounts.
    QCOMPARE(boxes.size(), 2);
    QCOMPARE(boxes.at(0)->itemText(0), QString("全部"));
    // One entry for all accounts plus the three accounts added in initTestCase.
    QCOMPARE(boxes.at(0)->count(), 4);
    // All five keys are present from the start, with empty text standing for no condition; the
    // model test loads all four tasks with an empty account.
    QCOMPARE(bar.filterConditions(),
        (QVariantMap { { "fundAccount", "" }, { "algoName", "" }, { "securityCode", "" }, { "unfinished", false },
            { "algoTaskId", "" } }));
    // Index 0 stands for all accounts and index 1 for 1001, so index 2 is 1002.
    boxes.at(0)->setCurrentIndex(2);
    QCOMPARE(bar.filterConditions().value("fundAccount").toString(), QString("1002"));
    QVERIFY(changed.count() >= 1);

    QLineEdit *code = nullptr;
    QLineEdit *taskNo = nullptr;
    // The edits are told apart by their placeholder text, so a change to that wording has to be
    // made here too.
    for (QLineEdit *edit : bar.findChildren<QLineEdit *>()) {
        if (edit->placeholderText() == "请输入证券代码")
            code = edit;
        if (edit->placeholderText() == "请输入母单编号")
            taskNo = edit;
    }
    QVERIFY(code && taskNo);
    // The look-up takes the code edit over: letters stay for pinyin look-up, other characters and a
    // seventh one are refused.
    QTest::keyClicks(code, "6a.0-b01 9");
    // The dot, the dash and the space are refused, the other six characters fill the edit, and the
    // final 9 would be the seventh.
    QCOMPARE(code->text(), QString("6a0b01"));
    QCOMPARE(bar.filterConditions().value("securityCode").toString(), QString("6a0b01"));
    QTest::keyClicks(taskNo, "1a");
    // The task number edit takes letters, and its text reaches the condition unchanged.
    QCOMPARE(bar.filterConditions().value("algoTaskId").toString(), QString("1a"));
    bar.findChild<QCheckBox *>()->setChecked(true);
    QCOMPARE(bar.filterConditions().value("unfinished").toBool(), true);

    AlgoTaskDetailFilterBar none(4, nullptr);
    // For api 4 the account box has a single entry, although the store holds three accounts.
    QCOMPARE(none.findChildren<QComboBox *>("cmbBoxFundAccount").at(0)->count(), 1);
}

QTEST_MAIN(tst_AlgoTaskView)
#include "tst_algotaskview.moc"
