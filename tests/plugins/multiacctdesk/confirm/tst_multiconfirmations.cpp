// The desk's two confirmations: their tables (the algo model shared with the algo desk), the commit (registered
// with the hub before each send, quantity 0 skipped, orders and tasks at the loopback gateway), the ways out
// (cancel, Esc, Return, title-bar close) and the opener's single release.

#include "MultiacctdeskFixture.h"

#include <EntryFormTestKit.h>

#include <AlgoOrderConfirmModel.h>
#include <MsgCenter.h>
#include <SkinChangeInterface.h>
#include <TransationBackstage.h>
#include <VexBizLogic.h>
#include <confirm/AlgoOrderMessageWidget.h>
#include <confirm/OrderMessageWidget.h>

#include <QAbstractItemModelTester>
#include <QDateTime>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace multiacctdesk;
namespace pb = com::halvanesec::trellon::plenwise::model;

namespace {

// An order of account 10880001, by default a buy of 600000 in Shanghai. The order number is what
// the tests recognise it by in the call list, at the gateway and in the toasts.
TSSingleEntrustField order(
    const QByteArray &orderNo, double quantity, int side = 1, const QByteArray &code = "600000", int market = 101)
{
    return entrytest::entrustRecord("10880001", orderNo, quantity, side, code, market);
}

// An algo task of account 10880002 ending at 10:00. The parameters are key&&value pairs joined by
// ||, as algoCells_data spells out.
TSAlgoTaskField task(double quantity, int market = 101, const QByteArray &params = "", int side = 1)
{
    return entrytest::algoTaskRecord("10880002", quantity, market, params, side, QTime(10, 0));
}

// The opener's part: on orderClose count it, read the result, close, and release once, later.
template <typename Dialog> void ownRelease(Dialog *dialog, int *closes, bool *committed)
{
    // The kit takes the flag before the counter, the reverse of this wrapper's order; the two
    // pointer types differ, so a mix-up does not compile.
    entrytest::ownRelease(dialog, committed, closes);
}

// For dialogs whose orders must not reach the session. The route writes through the pointer, so
// the counter has to live as long as the route is used.
OrderRoute counting(int *routed)
{
    return entrytest::countingRoute<OrderRoute>(routed);
}

} // namespace

// Qt Test runs the slots in the order they are declared, and all of them share one gateway and one
// page. Tests that look at the gateway therefore count from what it had already received. Members
// are destroyed in reverse, so the page, with any dialog still parented to it, goes before the
// trade link.
class tst_MultiConfirmations : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    matest::TradeLink m_link;
    QWidget m_page;

private slots:
    void initTestCase()
    {
        ClientConfig::setFilePath(m_dir.filePath("config.ini"));
        // A failure here skips every test function, so none of them has to check the link again.
        QVERIFY(m_link.start());
        VexBusinessData::GetInstance()->ClearAll();
        matest::setUser("trader1");
        // Gives 600000 its name in orderCells; 999999 is deliberately not among these securities.
        matest::addSecurities();
        m_page.resize(1000, 600);
        m_page.show();
    }

    void orderCells_data();
    void orderCells();
    void colours();
    void commitRegistersBeforeEachSendAndSkipsZero();
    void commitReachesTheGateway();
    void emptyListCommitsNothing();
    void waysOut_data();
    void waysOut();
    void returnCommitsOnlyFromTheCommitButton();
    void releasedOnceByTheOpener();
    void algoCells_data();
    void algoCells();
    void algoCommitSendsEveryTask();
    void algoKeys();
    void sentIsToldOnlyOfOrdersHandedOver(); // last: it takes the trade link down
};

void tst_MultiConfirmations::orderCells_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("orderType");
    QTest::addColumn<QByteArray>("code");
    QTest::addColumn<QStringList>("cells"); // columns 2, 3, 6, 7, 8

    // The price 10.5 is shown with three decimals and the quantity with none.
    QTest::newRow("limit buy") << 1 << 2 << QByteArray("600000")
                               << QStringList { "600000", "浦发银行", "1000", "10.500", "限价委托" };
    QTest::newRow("order type 1 and any other: market")
        << 2 << 1 << QByteArray("600000") << QStringList { "600000", "浦发银行", "1000", "10.500", "市价委托" };
    QTest::newRow("a code the store lacks: empty name")
        << 1 << 2 << QByteArray("999999") << QStringList { "999999", "", "1000", "10.500", "限价委托" };
}

void tst_MultiConfirmations::orderCells()
{
    QFETCH(int, side);
    QFETCH(int, orderType);
    QFETCH(QByteArray, code);
    QFETCH(QStringList, cells);
    TSSingleEntrustField o = order("K1", 1000, side, code);
    // The helper takes no order type, so it is set on the record before the model receives its
    // list.
    o.orderType = TSOrderTypeEnum(orderType);
    OrderConfirmModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setEntrustList({ o });
    QCOMPARE(model.columnCount(), 10);
    QCOMPARE(model.headerData(6, Qt::Horizontal).toString(), QStringLiteral("委托数量"));
    QCOMPARE(model.headerData(9, Qt::Horizontal).toString(), QString());
    QStringList got;
    for (int column : { 2, 3, 6, 7, 8 })
        got << model.index(0, column).data().toString();
    QCOMPARE(got, cells);
    // Column 0 numbers the rows from 1, so row 0 shows 1.
    QCOMPARE(model.index(0, 0).data().toInt(), 1);
    QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral("10880001"));
    // The last column has neither a header text nor a value.
    QVERIFY(!model.index(0, 9).data().isValid());
    QVERIFY(!model.index(0, 2).data(Qt::ToolTipRole).isValid());
    QCOMPARE(model.index(0, 7).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    QCOMPARE(model.index(0, 0).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
}

void tst_MultiConfirmations::colours()
{
    OrderConfirmModel model;
    // The colour check is handed only the model, so both lists carry the same sides in the same
    // row order: 1, 14, 16, 2.
    model.setEntrustList({ order("K1", 100, 1), order("K2", 100, 14), order("K3", 100, 16), order("K4", 100, 2) });
    AlgoOrderConfirmModel algo;
    algo.setAlgoTaskList(
        { task(100, 101, "", 1), task(100, 101, "", 14), task(100, 101, "", 16), task(100, 101, "", 2) });
    for (QAbstractItemModel *m :
        { static_cast<QAbstractItemModel *>(&model), static_cast<QAbstractItemModel *>(&algo) }) {
        entrytest::checkConfirmColours(*m);
        // A failed comparison inside the helper returns from the helper only. Without this test
        // the loop would go on to the second model.
        if (QTest::currentTestFailed())
            return;
    }
}

void tst_MultiConfirmations::commitRegistersBeforeEachSendAndSkipsZero()
{
    // On the heap, because ownRelease frees it as the order entry would. The order of quantity 0
    // stands between two good ones, so skipping it must not end the loop.
    auto *dialog = new OrderMessageWidget({ order("K1", 100), order("K2", 0), order("K3", 300) }, &m_page);
    QStringList calls;
    QList<int> sources;
    // Notes each registration and each send in one list, which makes their relative order visible,
    // and keeps the source number of what was sent.
    dialog->setRoute(entrytest::recordingRoute<OrderRoute>(&calls, &sources, &m_page));
    int closes = 0;
    bool committed = false;
    ownRelease(dialog, &closes, &committed);
    QPointer<OrderMessageWidget> alive(dialog);
    dialog->show();
    QTest::mouseClick(dialog->findChild<QPushButton *>("btnCommon1"), Qt::LeftButton);
    // Registration and send alternate per order, so the hub knows an order before it leaves. K2,
    // with quantity 0, is neither registered nor sent.
    QCOMPARE(calls, (QStringList { "register K1 现货交易", "send K1", "register K3 现货交易", "send K3" }));
    QCOMPARE(sources, (QList<int> { 1, 1 }));
    QVERIFY(committed);
    QCOMPARE(closes, 1);
    // The listed rows keep what the order entry built, the zero row included.
    QCOMPARE(dialog->model()->rowCount(), 3);
    // The records sent carried source 1 while the listed one still has 7: the commit changes a
    // copy, not the model's row.
    QCOMPARE(int(dialog->model()->entrustList().at(0).orderSource), 7);
    // The release waits for the event loop, which is why the dialog could still be read above.
    QTRY_VERIFY(alive.isNull());
}

void tst_MultiConfirmations::commitReachesTheGateway()
{
    // Earlier tests may have sent orders through the same gateway, so arrivals are counted from
    // here.
    const int seen = m_link.gateway.receivedCount(pb::EntrustRequestMsg);
    auto *dialog = new OrderMessageWidget({ order("M11", 100), order("M12", 0), order("M13", 200) }, &m_page);
    int closes = 0;
    bool committed = false;
    ownRelease(dialog, &closes, &committed);
    dialog->show();
    // No route was set, so the dialog's own one is used and the orders go through the real trade
    // session. M12, of quantity 0, must not be among the arrivals.
    dialog->slotBtnCommitClicked();
    entrytest::checkTwoOrdersArrived(m_link.gateway, pb::EntrustRequestMsg, seen, "M11", "M13");
}

void tst_MultiConfirmations::emptyListCommitsNothing()
{
    // On the stack: no opener releases it, and it leaves its parent page by itself at the end of
    // the scope.
    OrderMessageWidget dialog({}, &m_page);
    int routed = 0;
    dialog.setRoute(counting(&routed));
    QSignalSpy closed(&dialog, &OrderMessageWidget::orderClose);
    dialog.slotBtnCommitClicked();
    QCOMPARE(routed, 0);
    // Committing an empty list still counts as a commit and still emits orderClose once, so the
    // opener closes it like any other.
    QVERIFY(dialog.isCommitted());
    QCOMPARE(closed.size(), 1);
    QCOMPARE(dialog.model()->rowCount(), 0);
}

void tst_MultiConfirmations::waysOut_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("algo");
    // Every way out is tried on both dialogs, which makes six rows.
    for (const bool algo : { false, true }) {
        const char *kind = algo ? "algo: " : "orders: ";
        QTest::newRow(qPrintable(QString(kind) + "cancel button")) << "cancel" << algo;
        QTest::newRow(qPrintable(QString(kind) + "Esc with the focus on cancel")) << "esc" << algo;
        QTest::newRow(qPrintable(QString(kind) + "title-bar close button")) << "close" << algo;
    }
}

void tst_MultiConfirmations::waysOut()
{
    QFETCH(QString, way);
    QFETCH(bool, algo);
    int routed = 0;
    int closes = 0;
    // Starts as true, so the false expected at the end can only have been written by ownRelease
    // when the dialog closed.
    bool committed = true;
    HVCommonDialog *dialog = nullptr;
    if (algo) {
        auto *d = new AlgoOrderMessageWidget({ task(100) }, &m_page);
        // Replaces the real sender, so a task wrongly committed raises the count instead of going
        // to the gateway.
        d->setSender([&](const TSAlgoTaskField &) { ++routed; });
        ownRelease(d, &closes, &committed);
        dialog = d;
    } else {
        auto *d = new OrderMessageWidget({ order("K1", 100) }, &m_page);
        d->setRoute(counting(&routed));
        ownRelease(d, &closes, &committed);
        dialog = d;
    }
    QPointer<HVCommonDialog> alive(dialog);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog, vextest::waitBound()));
    if (way == "esc") {
        // The key goes to the focused cancel button rather than to the dialog, so Esc has to work
        // from a child widget too.
        auto *cancel = dialog->findChild<QPushButton *>("btnCommon");
        cancel->setFocus();
        QTest::keyClick(cancel, Qt::Key_Escape);
    } else {
        entrytest::leaveBy(dialog, way);
    }
    // Exactly one orderClose per way out; a second one would run the opener's release again.
    QCOMPARE(closes, 1);
    QVERIFY(!committed);
    QCOMPARE(routed, 0);
    QTRY_VERIFY(alive.isNull());
}

void tst_MultiConfirmations::returnCommitsOnlyFromTheCommitButton()
{
    OrderMessageWidget dialog({ order("K1", 100) }, &m_page);
    entrytest::checkReturnCommitsOnlyFromCommit<OrderMessageWidget, OrderRoute>(dialog);
}

void tst_MultiConfirmations::releasedOnceByTheOpener()
{
    // Closing does not free either dialog (the opener does, once): both survive a close and a loop turn.
    QPointer<OrderMessageWidget> dialog = new OrderMessageWidget({ order("K1", 100) }, &m_page);
    QPointer<AlgoOrderMessageWidget> algo = new AlgoOrderMessageWidget({ task(100) }, &m_page);
    for (HVCommonDialog *d :
        { static_cast<HVCommonDialog *>(dialog.data()), static_cast<HVCommonDialog *>(algo.data()) }) {
        // With this attribute set, close() would queue a deletion of its own beside the opener's.
        QVERIFY(!d->testAttribute(Qt::WA_DeleteOnClose));
        d->show();
        d->close();
    }
    // Delivers deletions that are already queued, so a dialog that had asked for its own on
    // closing would be gone before the next two checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!dialog.isNull());
    QVERIFY(!algo.isNull());
    // The opener's part: one deleteLater each, carried out while the wait below runs the event
    // loop.
    dialog->deleteLater();
    algo->deleteLater();
    QTRY_VERIFY(dialog.isNull() && algo.isNull());
}

void tst_MultiConfirmations::algoCells_data()
{
    QTest::addColumn<int>("market");
    QTest::addColumn<QByteArray>("params");
    QTest::addColumn<QString>("marketText");
    QTest::addColumn<QString>("json");

    // Split at || this gives a&&1, junk and b&&2; junk holds no && and so has no key to be stored
    // under.
    QTest::newRow("Shanghai; a part without && is dropped") << 101 << QByteArray("a&&1||junk||b&&2") << "上交所"
                                                            << "{\"a\":\"1\",\"b\":\"2\"}";
    QTest::newRow("Shenzhen; no parameters") << 102 << QByteArray("") << "深交所"
                                             << "{}";
    QTest::newRow("market 8: empty; the last value of a key wins") << 8 << QByteArray("k&&1||k&&2") << ""
                                                                   << "{\"k\":\"2\"}";
    // "k&&" yields an empty value for k. "z&&9&&x" has one part too many: 9 is kept and x is
    // dropped.
    QTest::newRow("market 10; a part ending in && gives an empty value") << 10 << QByteArray("k&&||z&&9&&x") << ""
                                                                         << "{\"k\":\"\",\"z\":\"9\"}";
}

void tst_MultiConfirmations::algoCells()
{
    QFETCH(int, market);
    QFETCH(QByteArray, params);
    QFETCH(QString, marketText);
    QFETCH(QString, json);
    AlgoOrderConfirmModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setAlgoTaskList({ task(1000, market, params) });
    entrytest::checkAlgoCells(model, market, marketText, json, QStringLiteral("09:30:00-10:00:00"));
    // For markets 8 and 10 the cell holds no value at all, not an empty string, so its validity is
    // checked apart from its text.
    QCOMPARE(model.index(0, 4).data().isValid(), !marketText.isEmpty());
    QCOMPARE(model.headerData(8, Qt::Horizontal).toString(), QStringLiteral("起止时间"));
}

void tst_MultiConfirmations::algoCommitSendsEveryTask()
{
    // Counted from here, as with the orders; no sender is set in this test, so the tasks travel
    // through the real session.
    const int seen = m_link.gateway.receivedCount(pb::AlgoTaskRequestMsg);
    auto *dialog = new AlgoOrderMessageWidget({ task(100), task(0) }, &m_page);
    int closes = 0;
    bool committed = false;
    ownRelease(dialog, &closes, &committed);
    QPointer<AlgoOrderMessageWidget> alive(dialog);
    dialog->show();
    QTest::mouseClick(dialog->findChild<QPushButton *>("btnCommon1"), Qt::LeftButton);
    QVERIFY(committed);
    QCOMPARE(closes, 1);
    // Both tasks, the one of quantity 0 too.
    QVERIFY(m_link.gateway.waitForMessage(pb::AlgoTaskRequestMsg, seen + 2));
    QTRY_VERIFY(alive.isNull());
    // The empty list is left to the kit's check, which builds its own dialog on the page.
    entrytest::checkEmptyAlgoCommit<AlgoOrderMessageWidget>(&m_page);
}

void tst_MultiConfirmations::algoKeys()
{
    AlgoOrderMessageWidget dialog({ task(100) }, &m_page);
    int sends = 0;
    // Counts instead of sending, so the number of commits can be read directly.
    dialog.setSender([&](const TSAlgoTaskField &) { ++sends; });
    QSignalSpy closed(&dialog, &AlgoOrderMessageWidget::orderClose);
    dialog.show();
    // Its window counts as active while the page it belongs to is: the shortcut is the dialog's only once the
    // dialog itself is the active window.
    QTRY_VERIFY(QApplication::activeWindow() == &dialog);
    // Keypad Enter clicks the commit button through its shortcut, even from the cancel button; once.
    auto *cancel = dialog.findChild<QPushButton *>("btnCommon");
    cancel->setFocus();
    // Key_Enter with the keypad modifier is the numeric keypad's key; the main keyboard's is
    // Key_Return.
    QTest::keyClick(cancel, Qt::Key_Enter, Qt::KeypadModifier);
    QTRY_COMPARE(sends, 1);
    // The first press has already committed and closed the dialog, so the second must add neither
    // a send nor another orderClose.
    QTest::keyClick(cancel, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(sends, 1);
    QCOMPARE(closed.size(), 1);
}

// The hub tells "sent" of an order the session took, and only its refusal of one refused on the spot (link down).
void tst_MultiConfirmations::sentIsToldOnlyOfOrdersHandedOver()
{
    MsgCenter::GetInstance()->Start();
    TransationBackstage::GetInstance()->startTransationThreads(); // the refusals reach the hub over the bus
    // A spy records only from its creation on, so it has to exist before the first commit.
    QSignalSpy toasts(TransationBackstage::GetInstance(), &TransationBackstage::toastShown);
    // Picks one order's toasts by the order number in the first argument and joins the next two as
    // "title|text". Toasts of the other order therefore do not disturb the counts.
    const auto titlesOf = [&](const QString &orderNo) {
        QStringList titles;
        for (const QList<QVariant> &toast : toasts)
            if (toast.at(0).toString() == orderNo)
                titles << toast.at(1).toString() + QLatin1Char('|') + toast.at(2).toString();
        return titles;
    };
    // ownRelease writes to the two locals through pointers. That works because orderClose is
    // emitted inside slotBtnCommitClicked, before the lambda returns.
    const auto commit = [&](const QByteArray &orderNo) {
        auto *dialog = new OrderMessageWidget({ order(orderNo, 100) }, &m_page);
        int closes = 0;
        bool committed = false;
        ownRelease(dialog, &closes, &committed);
        dialog->show();
        dialog->slotBtnCommitClicked();
    };
    commit("M31");
    // Compared without waiting: the "sent" toast is already out when the commit returns.
    QCOMPARE(titlesOf("M31"), QStringList { "已发送下单请求！|客户订单号：M31！" });

    // Refuse first, drop second: the other way round, the session could reconnect in between.
    m_link.gateway.refuseConnections(true);
    m_link.gateway.dropConnections();
    // The commit must not start until the session has noticed the loss, or M32 could still be
    // handed over.
    QTRY_VERIFY(!VexBizLogic::GetInstance()->GetConnectStatus());
    commit("M32");
    // The refusal comes over the bus, hence the wait. It has to be the order's only toast, so no
    // "sent" may stand beside it.
    QTRY_COMPARE(titlesOf("M32").size(), 1);
    const QString refusal = titlesOf("M32").constFirst();
    QVERIFY2(refusal.startsWith(QStringLiteral("无效订单！|")) && refusal.contains(QStringLiteral("未发送")),
        qPrintable(refusal));
}

QTEST_MAIN(tst_MultiConfirmations)
#include "tst_multiconfirmations.moc"
