// The two confirmation dialogs: their tables, the commit (registered with the hub before each send, quantity 0
// skipped, confirm-only sends nothing), the ways out (cancel, Esc, title-bar close) and the owner's release.

#include "MargindeskFixture.h"

#include <EntryFormTestKit.h>

#include <MessageIdentifiers.h>
#include <SkinChangeInterface.h>
#include <TransationBackstage.h>
#include <confirm/AlgoOrderMessageWidget.h>
#include <confirm/OrderMessageWidget.h>

#include <QDateTime>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace margindesk;
namespace pb = com::halvanesec::trellon::plenwise::model;

namespace {

// Feeds hand-made order and algo task records to the two confirmation models and dialogs, then
// checks the cells, the calls made on commit and the committed state. One link to a test gateway
// and one parent page are set up once and shared by the whole class, so tests that count messages
// take the gateway's count first and look for the increase. Some dialog tests swap in a recording
// or counting route, while others leave the default one so that requests really reach the gateway.
// Dialogs made with new are mostly handed to ownRelease, which has to be connected before the
// dialog is committed or left.
TSSingleEntrustField order(
    const QByteArray &orderNo, double quantity, int side = 14, const QByteArray &code = "600000", int market = 101)
{
    return entrytest::entrustRecord("C701", orderNo, quantity, side, code, market);
}

// The end time is fixed at 14:57 here, and algoCells relies on it when it expects the period to
// end in 14:57:00.
TSAlgoTaskField task(double quantity, int market = 101, const QByteArray &params = "")
{
    return entrytest::algoTaskRecord("C702", quantity, market, params, 14, QTime(14, 57));
}

using entrytest::ownRelease;
using entrytest::skin;

} // namespace

// Qt Test runs the private slots in declaration order after initTestCase, and calls a slot once
// per row of the matching _data slot.
class tst_Confirmations : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Shared by all tests, so its message counts keep growing from one test to the next.
    mdtest::TradeLink m_link;
    // Parent of the dialogs. It is declared after the link and so destroyed before it, taking any
    // dialog still parented to it along.
    QWidget m_page;

private slots:
    void initTestCase()
    {
        // The configuration path is set before anything else, so settings go to the temporary
        // directory, which is removed with this object.
        ClientConfig::setFilePath(m_dir.filePath("config.ini"));
        QVERIFY(m_link.start());
        // The store is emptied before it is filled. The security names expected in orderCells
        // depend on what is added here.
        VexBusinessData::GetInstance()->ClearAll();
        mdtest::setUser("trader1");
        mdtest::addSecurities();
        m_page.resize(1000, 600);
        m_page.show();
    }

    void orderCells_data();
    void orderCells();
    void orderColours();
    void commitRegistersBeforeEachSendAndSkipsZero();
    void commitReachesTheGateway();
    void marketRefusalToastsItsReasonFirst();
    void confirmOnlyAndEmptySendNothing();
    void waysOutLeaveItUncommitted_data();
    void waysOutLeaveItUncommitted();
    void returnCommitsOnlyFromTheCommitButton();
    void ownerReleasesOnce();
    void customTitles();
    void algoCells_data();
    void algoCells();
    void algoCommitSendsEveryTask();
    void algoWaysOut();
};

// order() takes no price, so 10.500 is the same in every row; only side, quantity, order type and
// code vary.
void tst_Confirmations::orderCells_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<double>("quantity");
    QTest::addColumn<int>("orderType");
    QTest::addColumn<QByteArray>("code");
    QTest::addColumn<QStringList>("cells"); // columns 2, 3, 6, 7, 8

    QTest::newRow("side 1: whole quantity, price with three decimals")
        << 1 << 1000.0 << 2 << QByteArray("600000")
        << QStringList { "600000", "浦发银行", "1000", "10.500", "限价委托" };
    // The quantity is fractional on purpose: 1234.5 must be padded to 1234.50, while side 1 above
    // shows 1000 with no decimals.
    QTest::newRow("repayment (side 21) shows two decimals")
        << 21 << 1234.5 << 2 << QByteArray("600000")
        << QStringList { "600000", "浦发银行", "1234.50", "10.500", "限价委托" };
    QTest::newRow("any other order type is a market order")
        << 14 << 100.0 << 3 << QByteArray("600000")
        << QStringList { "600000", "浦发银行", "100", "10.500", "市价委托" };
    QTest::newRow("a code the store lacks has an empty name")
        << 14 << 100.0 << 2 << QByteArray("999999") << QStringList { "999999", "", "100", "10.500", "限价委托" };
}

void tst_Confirmations::orderCells()
{
    QFETCH(int, side);
    QFETCH(double, quantity);
    QFETCH(int, orderType);
    QFETCH(QByteArray, code);
    QFETCH(QStringList, cells);
    TSSingleEntrustField o = order("K1", quantity, side, code);
    // order() has no parameter for the order type, so it is set on the finished record.
    o.orderType = TSOrderTypeEnum(orderType);
    OrderConfirmModel model;
    // Attached while the model is still empty, so it also watches the change that setEntrustList
    // makes. In this mode a broken model rule fails the test.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setEntrustList({ o });
    QCOMPARE(model.columnCount(), 10);
    QCOMPARE(model.headerData(6, Qt::Horizontal).toString(), QStringLiteral("委托数量"));
    QStringList got;
    for (int column : { 2, 3, 6, 7, 8 })
        got << model.index(0, column).data().toString();
    QCOMPARE(got, cells);
    // The first column counts from one: row 0 shows 1.
    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("1"));
    QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral("C701"));
    // Validity is checked because toString() would give an empty string both for no data and for
    // empty text.
    QVERIFY(!model.index(0, 9).data().isValid());
    QCOMPARE(model.index(0, 6).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    QCOMPARE(model.index(0, 0).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
}

// Apart from the order number, the four rows differ only in side, so a difference in colour can
// only come from the side.
void tst_Confirmations::orderColours()
{
    OrderConfirmModel model;
    model.setEntrustList({ order("K1", 100, 1), order("K2", 100, 14), order("K3", 100, 16), order("K4", 100, 2) });
    entrytest::checkConfirmColours(model);
}

void tst_Confirmations::commitRegistersBeforeEachSendAndSkipsZero()
{
    auto *dialog = new OrderMessageWidget({ order("K1", 100), order("K2", 0), order("K3", 300) }, &m_page);
    QStringList calls;
    QList<int> sources;
    dialog->setRoute(entrytest::recordingRoute<OrderRoute>(&calls, &sources, &m_page));
    bool committed = false;
    ownRelease(dialog, &committed);
    // The guarded pointer turns null when the dialog is destroyed, which a raw pointer could not
    // show.
    QPointer<OrderMessageWidget> alive(dialog);
    dialog->show();
    QTest::mouseClick(dialog->findChild<QPushButton *>("btnCommon1"), Qt::LeftButton);
    // The calls must alternate order by order, not run as all registrations followed by all sends,
    // and K2 must appear in neither kind.
    QCOMPARE(calls, (QStringList { "register K1 信用交易", "send K1", "register K3 信用交易", "send K3" }));
    QCOMPARE(sources, (QList<int> { 1, 1 }));
    QVERIFY(committed);
    // The dialog's rows keep the caller's values, the zero row included.
    QCOMPARE(dialog->model()->rowCount(), 3);
    // The sent orders carried source 1, yet the row still holds 7, so the commit must not write
    // its changes back into the model.
    QCOMPARE(int(dialog->model()->entrustList().at(0).orderSource), 7);
    // The rows above could still be read because the release waits for the event loop; this check
    // runs the loop until the dialog is gone.
    QTRY_VERIFY(alive.isNull());
}

void tst_Confirmations::commitReachesTheGateway()
{
    // Taken before the commit, since earlier tests may already have sent requests of this type.
    const int seen = m_link.gateway.receivedCount(pb::EntrustRequestMsg);
    auto *dialog = new OrderMessageWidget({ order("K11", 100), order("K12", 0), order("K13", 200) }, &m_page);
    // The live route, watched: the hub holds each order before the business logic sends it.
    const OrderRoute live = OrderRoute::live();
    QStringList calls;
    OrderRoute watched;
    // Each wrapper notes the call and then forwards it. They capture locals by reference, so they
    // may only run while this function is active, as they do in the direct commit below.
    watched.registerWait = [&](const QString &orderNo, const QString &title, QWidget *widget) {
        calls << "register " + orderNo;
        live.registerWait(orderNo, title, widget);
    };
    watched.send = [&](const TSSingleEntrustField &o) {
        calls << "send " + QString::fromUtf8(o.kalOrderNo);
        live.send(o);
    };
    dialog->setRoute(watched);
    bool committed = false;
    ownRelease(dialog, &committed);
    dialog->show();
    // The slot is called directly, so the calls can be compared as soon as it returns; arrival at
    // the gateway is checked separately.
    dialog->slotBtnCommitClicked();
    QCOMPARE(calls, (QStringList { "register K11", "send K11", "register K13", "send K13" }));
    entrytest::checkTwoOrdersArrived(m_link.gateway, pb::EntrustRequestMsg, seen, "K11", "K13");
}

void tst_Confirmations::marketRefusalToastsItsReasonFirst()
{
    // Refused as the demo market refuses a margin buy beyond the financing quota: the reason in the header's error
    // and in the order's rejection text.
    const std::string reason = "融资额度不足，需要1998149.26元，可用1993097.93元";
    m_link.gateway.setScript(pb::EntrustRequestMsg, [reason](const vextest::KalMessage &request) {
        // The number is derived from the request, for example 9R1 for order R1, so each refusal
        // can be matched to its own order.
        const std::string entrustNo = "9" + request.entrustrequest().kalorderno();
        // Starts from a ready-made reply and overwrites the fields that turn it into a refusal.
        vextest::KalMessage reply = vextest::TradeGateway::takenOrderReply(request, entrustNo);
        pb::EntrustResponse *body = reply.mutable_entrustresponse();
        pb::CommonResponseParams *header = body->mutable_responseparams();
        header->set_assetprop("7");
        header->set_successflag("0");
        header->set_errorcode(-1);
        header->set_errormessage(reason);
        body->set_side(request.entrustrequest().side());
        body->set_ordstatus(pb::REJECTED);
        body->set_rejectreasoncode(-1);
        body->set_ordrejreason(reason);
        return std::optional<vextest::KalMessage>(reply);
    });
    // A failing check returns from the function early. The guard restores the default script in
    // that case too, or later tests would have their orders refused.
    const auto restore = qScopeGuard(
        [this] { m_link.gateway.setScript(pb::EntrustRequestMsg, &vextest::TradeGateway::defaultReply); });
    TransationBackstage *hub = TransationBackstage::GetInstance();
    hub->startTransationThreads();
    // The spy exists before the commit, so no early toast is missed.
    QSignalSpy toasts(hub, &TransationBackstage::toastShown);
    // A split margin buy: one order per credit account, each refused.
    auto *dialog = new OrderMessageWidget({ order("R1", 57900), order("R2", 57900) }, &m_page);
    bool committed = false;
    ownRelease(dialog, &committed);
    dialog->show();
    // No route was set, so the dialog's default one takes the orders to the scripted gateway.
    dialog->slotBtnCommitClicked();
    // Returns the text of the refusal toast for one order, or an empty string while there is none.
    // Toasts with another title are passed over.
    const auto refusalOf = [&toasts](const QString &orderNo) {
        for (const QList<QVariant> &toast : qAsConst(toasts))
            if (toast.at(0).toString() == orderNo && toast.at(1).toString() == QStringLiteral("无效订单！"))
                return toast.at(2).toString();
        return QString();
    };
    // Looking up by order number makes the arrival order irrelevant. For R1 the text must be
    // exactly three lines: the reason, the customer number R1 and the entrust number 9R1.
    for (const QString &orderNo : { QStringLiteral("R1"), QStringLiteral("R2") }) {
        QTRY_VERIFY(!refusalOf(orderNo).isEmpty());
        // The box shows two lines before it scrolls: the reason is the first of them.
        QCOMPARE(refusalOf(orderNo).split(QLatin1Char('\n')),
            (QStringList { QString::fromStdString(reason), QStringLiteral("客户订单号：") + orderNo,
                QStringLiteral("委托编号：9") + orderNo }));
    }
    // Committed records the user's decision, not the outcome: it is true although both orders were
    // refused.
    QVERIFY(committed);
}

void tst_Confirmations::confirmOnlyAndEmptySendNothing()
{
    // The first pass has an order but only confirms; the second is an ordinary dialog with an
    // empty list. Both must route nothing for different reasons.
    for (const bool confirmOnly : { true, false }) {
        const QList<TSSingleEntrustField> orders
            = confirmOnly ? QList<TSSingleEntrustField> { order("K1", 100) } : QList<TSSingleEntrustField> {};
        // Lives on the stack, so nothing may delete it; that is why ownRelease is not used here.
        OrderMessageWidget dialog(orders, confirmOnly, &m_page);
        int routed = 0;
        dialog.setRoute(entrytest::countingRoute<OrderRoute>(&routed));
        QSignalSpy closed(&dialog, &OrderMessageWidget::orderClose);
        QVERIFY(!dialog.isCommitted());
        dialog.slotBtnCommitClicked();
        QCOMPARE(routed, 0);
        // The dialog counts as committed even though nothing was sent.
        QVERIFY(dialog.isCommitted());
        QCOMPARE(closed.size(), 1);
        QCOMPARE(dialog.model()->rowCount(), orders.size());
    }
}

void tst_Confirmations::waysOutLeaveItUncommitted_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("cancel button") << "cancel";
    QTest::newRow("Esc") << "esc";
    QTest::newRow("title-bar close button") << "close";
}

void tst_Confirmations::waysOutLeaveItUncommitted()
{
    QFETCH(QString, way);
    auto *dialog = new OrderMessageWidget({ order("K1", 100) }, &m_page);
    int routed = 0;
    dialog->setRoute(entrytest::countingRoute<OrderRoute>(&routed));
    QSignalSpy closed(dialog, &OrderMessageWidget::orderClose);
    // Starts as true so that the check below passes only if the release handler really ran and
    // wrote false.
    bool committed = true;
    ownRelease(dialog, &committed);
    QPointer<OrderMessageWidget> alive(dialog);
    dialog->show();
    // The window must be on screen before simulated input is sent to it.
    QVERIFY(QTest::qWaitForWindowExposed(dialog, vextest::waitBound()));
    entrytest::leaveBy(dialog, way);
    QCOMPARE(closed.size(), 1);
    QVERIFY(!committed);
    QCOMPARE(routed, 0);
    QTRY_VERIFY(alive.isNull());
}

void tst_Confirmations::returnCommitsOnlyFromTheCommitButton()
{
    OrderMessageWidget dialog({ order("K1", 100) }, &m_page);
    entrytest::checkReturnCommitsOnlyFromCommit<OrderMessageWidget, OrderRoute>(dialog);
}

void tst_Confirmations::ownerReleasesOnce()
{
    // Closing does not free the dialog (the owner does, once): it is still there after a close and a loop turn.
    QPointer<OrderMessageWidget> dialog = new OrderMessageWidget({ order("K1", 100) }, &m_page);
    dialog->show();
    dialog->close();
    // Runs any deletion already scheduled. Had close() called deleteLater, the dialog would be
    // gone before the next check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!dialog.isNull());
    // With this attribute the dialog would delete itself on close, in addition to the owner's
    // release.
    QVERIFY(!dialog->testAttribute(Qt::WA_DeleteOnClose));
    dialog->deleteLater();
    QTRY_VERIFY(dialog.isNull());

    QPointer<AlgoOrderMessageWidget> algo = new AlgoOrderMessageWidget({ task(100) }, &m_page);
    QVERIFY(!algo->testAttribute(Qt::WA_DeleteOnClose));
    // Deleting a child also removes it from its parent, so the page will not delete it a second
    // time.
    delete algo;
}

void tst_Confirmations::customTitles()
{
    QStringList titles = OrderConfirmModel::defaultHeaders();
    // Only the quantity heading is replaced; the other headings keep their defaults.
    titles[6] = QStringLiteral("还款金额");
    OrderMessageWidget dialog({ order("K1", 100, 21) }, titles, &m_page);
    QCOMPARE(dialog.model()->headerData(6, Qt::Horizontal).toString(), QStringLiteral("还款金额"));
    QCOMPARE(dialog.model()->rowCount(), 1);
}

void tst_Confirmations::algoCells_data()
{
    QTest::addColumn<int>("market");
    QTest::addColumn<QByteArray>("params");
    QTest::addColumn<QString>("marketText");
    QTest::addColumn<QString>("json");

    // Parts are split at ||, then key and value at &&. So a gives 1, junk is dropped, and b keeps
    // x while the extra y is ignored. Values stay strings, hence the quoted 1.
    QTest::newRow("Shanghai, two entries and a part without &&") << 101 << QByteArray("a&&1||junk||b&&x&&y") << "上交所"
                                                                 << "{\"a\":\"1\",\"b\":\"x\"}";
    // Empty parameters must give an empty JSON object, not empty text.
    QTest::newRow("Shenzhen, no parameters") << 102 << QByteArray("") << "深交所"
                                             << "{}";
    // k is first 1 and then 2, and the object must end up with the single entry 2.
    QTest::newRow("another market: empty; a later key replaces") << 103 << QByteArray("k&&1||k&&2") << ""
                                                                 << "{\"k\":\"2\"}";
}

void tst_Confirmations::algoCells()
{
    QFETCH(int, market);
    QFETCH(QByteArray, params);
    QFETCH(QString, marketText);
    QFETCH(QString, json);
    AlgoOrderConfirmModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setAlgoTaskList({ task(1000, market, params) });
    entrytest::checkAlgoCells(model, market, marketText, json, QStringLiteral("09:30:00-14:57:00"));
    QCOMPARE(model.index(0, 5).data(Qt::ForegroundRole).value<QColor>(), skin("tableTextRed"));
}

void tst_Confirmations::algoCommitSendsEveryTask()
{
    // waitForMessage below is given a total, so the two new tasks are awaited as this count plus
    // two.
    const int seen = m_link.gateway.receivedCount(pb::AlgoTaskRequestMsg);
    auto *dialog = new AlgoOrderMessageWidget({ task(100), task(0) }, &m_page);
    bool committed = false;
    ownRelease(dialog, &committed);
    QPointer<AlgoOrderMessageWidget> alive(dialog);
    dialog->show();
    QTest::mouseClick(dialog->findChild<QPushButton *>("btnCommon1"), Qt::LeftButton);
    QVERIFY(committed);
    // Both tasks, the one of quantity 0 too, in list order.
    QVERIFY(m_link.gateway.waitForMessage(pb::AlgoTaskRequestMsg, seen + 2));
    QTRY_VERIFY(alive.isNull());
    entrytest::checkEmptyAlgoCommit<AlgoOrderMessageWidget>(&m_page);
}

void tst_Confirmations::algoWaysOut()
{
    for (const QString way : { "cancel", "esc", "close" }) {
        // A new dialog for each way out, so the close signal and the committed state start afresh.
        AlgoOrderMessageWidget dialog({ task(100) }, &m_page);
        int sends = 0;
        // Replaces the sender with a counter, so a task sent by mistake on leaving shows up as a
        // nonzero count.
        dialog.setSender([&](const TSAlgoTaskField &) { ++sends; });
        QSignalSpy closed(&dialog, &AlgoOrderMessageWidget::orderClose);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog, vextest::waitBound()));
        entrytest::leaveBy(&dialog, way);
        QCOMPARE(closed.size(), 1);
        QVERIFY(!dialog.isCommitted());
        QCOMPARE(sends, 0);
        QVERIFY(dialog.isVisible());
    }
}

// Supplies main() with a QApplication, which the widgets need. The class is declared in this
// source file, so its moc output has to be included here as well.
QTEST_MAIN(tst_Confirmations)
#include "tst_confirmations.moc"
