// The algo task manager view: batch stop of the checked tasks under a filter, the per-task buttons by status and
// the operate request fields, and the progress percentage.

#include "AlgodeskFixture.h"
#include "DeskTestKit.h"

#include <MsgCenter.h>
#include <TransationBackstage.h>
#include <VexBizLogic.h>

#include <tasks/AlgoTaskManageModel.h>
#include <tasks/InstanceTradeManagerWidget.h>

#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>

using algodesk::AlgoTaskManageDelegate;
using algodesk::InstanceTradeManagerWidget;

namespace {

// Number, status and time vary per task; the rest is fixed. requestFields expects the strategy
// parameter text back unchanged, so the two must be edited together.
TSAlgoTaskEntityField task(const char *account, int number, int status, const char *time)
{
    TSAlgoTaskEntityField t {};
    adtest::setText(t.fundAccount, account);
    adtest::setText(t.custId, account);
    adtest::setText(t.securityCode, "600000");
    adtest::setText(t.strategyName, "TWAP");
    adtest::setText(t.entrustTime, time);
    adtest::setText(t.strategyParam, "participationRate&&0.2");
    t.marketCode = TSMarketCodeEnum(101);
    t.side = TSSideEnum(1);
    t.algoTaskNo = number;
    t.taskStatus = TSAlgoTaskStatusEnum(status);
    t.entrustQuantity = 1000;
    return t;
}

} // namespace

// m_sent collects the requests from the views whose sender the tests replace. It lives across
// tests and data rows, so a test either clears it first or looks only at its last entry.
class tst_AlgodeskTaskManager : public QObject
{
    Q_OBJECT

    QList<TSAlgoOperateFiled> m_sent;

private slots:
    void initTestCase();
    void batchStopSendsTheShownCheckedTasks();
    void buttonsByStatus_data();
    void buttonsByStatus();
    void requestFields();
    void progress_data();
    void progress();
    void batchStopWithTheLinkDownShowsItsRefusals(); // last: it takes the trade link down
};

void tst_AlgodeskTaskManager::initTestCase()
{
    adtest::addSecurities();
    // The two accounts differ in their asset property, "0" and "7", so requestFields can tell that
    // a request takes it from the task's own account.
    TSFundAccountField spot {};
    adtest::setText(spot.FundAccount, "S1");
    adtest::setText(spot.AssetProp, "0");
    TSFundAccountField credit {};
    adtest::setText(credit.FundAccount, "C1");
    adtest::setText(credit.AssetProp, "7");
    VexBusinessData::GetInstance()->AddFundAccounts({ spot, credit });
    TSTradingUserInfoField user {};
    adtest::setText(user.UserName, "trader1");
    VexBusinessData::GetInstance()->SetLoginAccount(user);
    // The statuses are 2 for running, 19 for paused, 20 for paused with the child orders
    // cancelled, 0 for waiting and 8 for finished. The batch tests count on five tasks, three of
    // them with numbers containing "10".
    for (const TSAlgoTaskEntityField &t : { task("S1", 101, 2, "93000000"), task("S1", 102, 19, "93100000"),
             task("S1", 103, 20, "93150000"), task("C1", 201, 0, "93200000"), task("C1", 202, 8, "93300000") })
        VexBusinessData::GetInstance()->AddKalAlgTask(t);
}

void tst_AlgodeskTaskManager::batchStopSendsTheShownCheckedTasks()
{
    InstanceTradeManagerWidget view;
    // The replaced sender records each request instead of passing it on, so this test needs no
    // trade link.
    view.setSender([this](const TSAlgoOperateFiled &r) { m_sent << r; });
    view.show();
    auto *abort = view.findChild<QPushButton *>("pushButton_batchAbort");
    QTRY_COMPARE(view.model()->rowCount(), 5);
    QVERIFY(!abort->isEnabled());
    // The value 2 is Qt::Checked. Only four of the five tasks become checked; as all three S1
    // tasks are stopped below, the one left out belongs to C1.
    view.slotHeaderGlobalCheckstateChanged(2);
    QTRY_COMPARE(view.model()->checkedTasks().size(), 4);
    QTRY_VERIFY(abort->isEnabled());
    // The text matches 101, 102 and 103 but neither 201 nor 202.
    view.findChild<QLineEdit *>("lineEdit_algoTaskNo")->setText("10");
    QTRY_COMPARE(view.model()->rowCount(), 3);
    m_sent.clear();
    abort->click();
    // Four tasks are checked but only three are shown: the checked C1 task hidden by the filter
    // must not be stopped.
    QCOMPARE(m_sent.size(), 3);
    QCOMPARE(m_sent.at(0).algoTaskNo, 101);
    QCOMPARE(m_sent.at(1).algoTaskNo, 102);
    QCOMPARE(m_sent.at(2).algoTaskNo, 103);
    for (const TSAlgoOperateFiled &r : m_sent)
        QCOMPARE(int(r.operateType), 2);
}

// The options are the operate types sent out: 1 run, 2 stop, 4 resume, 5 pause. Here 0 means that
// no click may be reported at all.
void tst_AlgodeskTaskManager::buttonsByStatus_data()
{
    QTest::addColumn<int>("taskNo");
    QTest::addColumn<bool>("leftHalf");
    QTest::addColumn<int>("option");
    QTest::newRow("running, left: pause") << 101 << true << 5;
    QTest::newRow("running, right: stop") << 101 << false << 2;
    QTest::newRow("paused, left: resume") << 102 << true << 4;
    QTest::newRow("paused, right: stop") << 102 << false << 2;
    QTest::newRow("paused with its child orders cancelled, left: resume") << 103 << true << 4;
    QTest::newRow("paused with its child orders cancelled, right: stop") << 103 << false << 2;
    QTest::newRow("waiting: run") << 201 << false << 1;
    QTest::newRow("finished: nothing") << 202 << true << 0;
}

void tst_AlgodeskTaskManager::buttonsByStatus()
{
    QFETCH(int, taskNo);
    QFETCH(bool, leftHalf);
    QFETCH(int, option);
    InstanceTradeManagerWidget view;
    view.setSender([this](const TSAlgoOperateFiled &r) { m_sent << r; });
    QTRY_COMPARE(view.model()->rowCount(), 5);
    int row = -1;
    // The row is looked up by the task number in column 3, so the test does not depend on how the
    // view orders its tasks.
    for (int r = 0; r < view.model()->rowCount(); ++r)
        row = view.model()->index(r, 3).data().toInt() == taskNo ? r : row;
    QVERIFY(row >= 0);
    QSignalSpy clicked(view.delegate(), &AlgoTaskManageDelegate::optionClicked);
    QStyleOptionViewItem cell;
    cell.rect = QRect(0, 0, 100, 30);
    // The cell is 100 wide, so its halves meet at 50: x = 20 falls on the left button and x = 80
    // on the right one.
    QMouseEvent release(
        QEvent::MouseButtonRelease, QPointF(leftHalf ? 20 : 80, 15), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // The release goes straight to the delegate with a made-up cell, so the view need not be shown
    // or laid out. Column 19 is the one with the buttons.
    view.delegate()->editorEvent(&release, view.model(), cell, view.model()->index(row, 19));
    if (option == 0) {
        QCOMPARE(clicked.count(), 0);
        return;
    }
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.at(0).at(1).toString(), QString::number(taskNo));
    QCOMPARE(clicked.at(0).at(2).toInt(), option);
    // The click must also reach the view's sender as a request, beyond the delegate's signal.
    // Reading only the last entry copes with requests left from earlier rows.
    QCOMPARE(int(m_sent.last().operateType), option);
    QCOMPARE(m_sent.last().algoTaskNo, taskNo);
}

void tst_AlgodeskTaskManager::requestFields()
{
    TSAlgoTaskEntityField credit {};
    QVERIFY(VexBusinessData::GetInstance()->GetKalAlgTaskByTaskNo("C1", "C1", "201", credit) == 1);
    // Two requests are built from the same task, so that the check below can show that each gets
    // its own order number.
    const TSAlgoOperateFiled a = InstanceTradeManagerWidget::operateRequest(credit, 1);
    const TSAlgoOperateFiled b = InstanceTradeManagerWidget::operateRequest(credit, 1);
    // The task helper sets no asset property; the "7" comes from the account C1 as added in
    // initTestCase.
    QCOMPARE(QByteArray(a.requestParams.assetProp), QByteArray("7"));
    QCOMPARE(QByteArray(a.requestParams.fundAccount), QByteArray("C1"));
    QCOMPARE(QByteArray(a.requestParams.traderName), QByteArray("trader1"));
    QCOMPARE(QByteArray(a.strategyParam), QByteArray("participationRate&&0.2"));
    QVERIFY(QByteArray(a.kalOrderNo) != QByteArray(b.kalOrderNo));
    TSAlgoTaskEntityField spot {};
    QVERIFY(VexBusinessData::GetInstance()->GetKalAlgTaskByTaskNo("S1", "S1", "101", spot) == 1);
    QCOMPARE(QByteArray(InstanceTradeManagerWidget::operateRequest(spot, 5).requestParams.assetProp), QByteArray("0"));
}

void tst_AlgodeskTaskManager::progress_data()
{
    QTest::addColumn<double>("max");
    QTest::addColumn<double>("value");
    QTest::addColumn<qint64>("percent");
    QTest::newRow("nothing filled") << 100.0 << 0.0 << qint64(0);
    QTest::newRow("all filled") << 100.0 << 100.0 << qint64(100);
    // The percentage is not capped at 100.
    QTest::newRow("overfilled") << 100.0 << 120.0 << qint64(120);
    // Multiplied by 100 first, 30000000 becomes 3000000000, which is above the 32-bit signed limit
    // of 2147483647.
    QTest::newRow("large quantities in 64 bits") << 40000000.0 << 30000000.0 << qint64(75);
    // With min and max both 0 there is no range to divide by, and the result is 0 whatever the
    // value.
    QTest::newRow("empty range") << 0.0 << 5.0 << qint64(0);
}

void tst_AlgodeskTaskManager::progress()
{
    QFETCH(double, max);
    QFETCH(double, value);
    QFETCH(qint64, percent);
    QCOMPARE(AlgoTaskManageDelegate::percent({ { "min", 0.0 }, { "max", max }, { "value", value } }), percent);
}

// 批量停止 with the trade link down: the session refuses each stop on the spot; each refusal shows on the page and
// nothing is told as sent.
void tst_AlgodeskTaskManager::batchStopWithTheLinkDownShowsItsRefusals()
{
    desktest::TradeLink link;
    QVERIFY(link.start());
    MsgCenter::GetInstance()->Start();
    TransationBackstage::GetInstance()->startTransationThreads();
    // New connections are refused before the present one is dropped; in the other order the
    // session could reconnect in between.
    link.gateway.refuseConnections(true);
    link.gateway.dropConnections();
    // The loss is noticed asynchronously. Without this wait the stops might still go out over a
    // link believed to be up.
    QTRY_VERIFY(!VexBizLogic::GetInstance()->GetConnectStatus());

    // No sender is set on this view, so the stops take its own route to the session.
    InstanceTradeManagerWidget view;
    view.show();
    QTRY_COMPARE(view.model()->rowCount(), 5);
    view.slotHeaderGlobalCheckstateChanged(2);
    QTRY_COMPARE(view.model()->checkedTasks().size(), 4);
    view.findChild<QLineEdit *>("lineEdit_algoTaskNo")->setText("10");
    QTRY_COMPARE(view.model()->rowCount(), 3);
    auto *abort = view.findChild<QPushButton *>("pushButton_batchAbort");
    QTRY_VERIFY(abort->isEnabled());
    // The spy starts only now, so that toasts shown while the link went down are not counted.
    QSignalSpy toasts(TransationBackstage::GetInstance(), &TransationBackstage::toastShown);
    abort->click();

    // One refusal for each of the three shown and checked tasks. The loop then requires the
    // failure title and the not-sent text on every toast, so a success notice would fail the test.
    QTRY_COMPARE(toasts.count(), 3);
    for (const QList<QVariant> &toast : toasts) {
        QCOMPARE(toast.at(1).toString(), QStringLiteral("停止算法实例失败！"));
        QVERIFY2(toast.at(2).toString().contains(QStringLiteral("未发送")), qPrintable(toast.at(2).toString()));
    }
}

QTEST_MAIN(tst_AlgodeskTaskManager)
#include "tst_algodesktaskmanager.moc"
