// The desk's bus endpoint with its signal hub, and the desk widget with its guide.

#include <BusProbe.h>
#include <EntrustWidget.h>
#include <MessageIdentifiers.h>
#include <MsgCenter.h>
#include <MultiMarketShowWidget.h>
#include <Quickorder.h>
#include <QuickorderController.h>
#include <QuickorderSignalCenter.h>
#include <QuickorderWidget.h>

#include <QLayout>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

using bustest::Heard;

// One probe listens on the shared hub for the whole run, while the tests build and destroy their
// own endpoints, desks and pages. An endpoint left alive by one test would add its signals to what
// a later test hears.
class tst_QuickorderDesk : public QObject
{
    Q_OBJECT

    bustest::BusProbe<QuickorderSignalCenter> m_bus { { EVT_OMS_ENTRUST_UPDATED, MSG_ENTRUST_QUERY_REPLY,
        QUOTE_TICK_UPDATED, false } };
    QList<Heard> &m_heard = m_bus.heard;

private slots:
    void initTestCase()
    {
        // Runs once before the tests, so the bus is started and the fourteen signals are being
        // recorded before anything is published.
        MsgCenter::GetInstance()->Start();
        // The label given here is what a heard entry carries in its signal field and what the
        // expected column is matched against. A hub signal that is emitted but not listed stays
        // unheard, so a new one needs a line here before a row can expect it.
        m_bus.listen(&QuickorderSignalCenter::sig_orderPush, "orderPush");
        m_bus.listen(&QuickorderSignalCenter::sig_tradePush, "tradePush");
        m_bus.listen(&QuickorderSignalCenter::sig_creditOrderPush, "creditOrderPush");
        m_bus.listen(&QuickorderSignalCenter::sig_margindeskPush, "margindeskPush");
        m_bus.listen(&QuickorderSignalCenter::sig_fundPush, "fundPush");
        m_bus.listen(&QuickorderSignalCenter::sig_newOrderReply, "newOrderReply");
        m_bus.listen(&QuickorderSignalCenter::sig_cancelOrderReply, "cancelOrderReply");
        m_bus.listen(&QuickorderSignalCenter::sig_orderQueryReply, "orderQueryReply");
        m_bus.listen(&QuickorderSignalCenter::sig_quoteUpdate, "quoteUpdate");
        m_bus.listen(&QuickorderSignalCenter::sig_maxOrderUpdate, "maxOrderUpdate");
        m_bus.listen(&QuickorderSignalCenter::sig_tradeLinkStatus, "tradeLinkStatus");
        m_bus.listen(&QuickorderSignalCenter::sig_shareUpdate, "shareUpdate");
        m_bus.listen(&QuickorderSignalCenter::sig_quoteUpdateStock, "quoteUpdateStock");
        m_bus.listen(&QuickorderSignalCenter::sig_quoteTickUpdate, "quoteTickUpdate");
    }

    void typesBecomeHubSignals_data();
    void typesBecomeHubSignals();
    void withdrawnEndpointHearsNothing();
    void guideWidth_data();
    void guideWidth();
    void guideBuildsEachPageOnce();
    void pageBuildsTheDesk();
};

// One row per message type: the queue it is published on, the type, and the labels expected in the
// order they are heard. Twenty-one rows match the subscribed types; the last row takes a type
// outside the subscription.
void tst_QuickorderDesk::typesBecomeHubSignals_data()
{
    QTest::addColumn<QString>("queue");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("expected");

    // Four event types end in this one signal, so a listener has to read the type in the payload
    // to tell them apart.
    const QStringList fund { "fundPush" };
    QTest::newRow("order") << "event" << EVT_OMS_ENTRUST_UPDATED << QStringList { "orderPush" };
    QTest::newRow("deal") << "event" << EVT_OMS_DEAL_UPDATED << QStringList { "tradePush" };
    QTest::newRow("credit order") << "event" << EVT_CREDIT_ENTRUST_UPDATED << QStringList { "creditOrderPush" };
    QTest::newRow("credit deal") << "event" << EVT_CREDIT_DEAL_UPDATED << QStringList { "margindeskPush" };
    QTest::newRow("fund") << "event" << EVT_OMS_FUND_UPDATED << fund;
    QTest::newRow("fund assets") << "event" << EVT_FUND_ASSETS_UPDATED << fund;
    QTest::newRow("credit fund") << "event" << EVT_CREDIT_FUND_UPDATED << fund;
    QTest::newRow("credit balance") << "event" << EVT_CREDIT_BALANCE_UPDATED << fund;
    QTest::newRow("position") << "event" << EVT_OMS_POSITION_UPDATED << QStringList { "shareUpdate" };
    QTest::newRow("credit position") << "event" << EVT_CREDIT_POSITION_UPDATED << QStringList { "shareUpdate" };
    QTest::newRow("trade link status") << "event" << EVT_TRADE_CONNECTION_STATUS << QStringList { "tradeLinkStatus" };
    QTest::newRow("entrust reply") << "msg" << MSG_OMS_ENTRUST_REPLY << QStringList { "newOrderReply" };
    QTest::newRow("credit entrust reply") << "msg" << MSG_CREDIT_ENTRUST_REPLY << QStringList { "newOrderReply" };
    QTest::newRow("margin entrust reply") << "msg" << MSG_MARGIN_ENTRUST_REPLY << QStringList { "newOrderReply" };
    QTest::newRow("cancel reply") << "msg" << MSG_OMS_CANCEL_REPLY << QStringList { "cancelOrderReply" };
    QTest::newRow("credit cancel reply") << "msg" << MSG_CREDIT_CANCEL_REPLY << QStringList { "cancelOrderReply" };
    QTest::newRow("order query end") << "msg" << MSG_ENTRUST_QUERY_REPLY << QStringList { "orderQueryReply" };
    QTest::newRow("max quantity") << "msg" << MSG_MAX_ORDER_QTY_REPLY << QStringList { "maxOrderUpdate" };
    // A snapshot raises two signals, and string lists compare by position: quoteUpdate has to be
    // heard before quoteUpdateStock.
    QTest::newRow("snapshot") << "quote" << QUOTE_SNAPSHOT_UPDATED << QStringList { "quoteUpdate", "quoteUpdateStock" };
    QTest::newRow("plus snapshot") << "quote" << QUOTE_SNAPSHOT_PLUS_UPDATED
                                   << QStringList { "quoteUpdate", "quoteUpdateStock" };
    QTest::newRow("tick") << "quote" << QUOTE_TICK_UPDATED << QStringList { "quoteTickUpdate" };
    // Silence is the expected result here: the empty list matches when no hub signal is heard for
    // this type.
    QTest::newRow("balance query reply is not subscribed") << "msg" << MSG_BALANCE_QUERY_REPLY << QStringList();
}

void tst_QuickorderDesk::typesBecomeHubSignals()
{
    QFETCH(QString, queue);
    QFETCH(QString, type);
    QFETCH(QStringList, expected);

    // Lives for one row. Its destruction at the end of the function keeps the next row from
    // hearing two endpoints at once.
    QuickorderController controller(QStringLiteral("Quickorder"), nullptr);
    QCOMPARE(controller.GetPluginID(), QStringLiteral("Quickorder"));
    // The rows use eleven event, seven reply and three quote types, 21 in all. A type added to one
    // of the three lists changes this sum and should get its own row.
    QCOMPARE(QuickorderController::eventTypes().size() + QuickorderController::messageTypes().size()
            + QuickorderController::quoteTypes().size(),
        21);
    const QVariantMap payload { { KEY_FUND_ACCOUNT, QStringLiteral("F100") }, { KEY_ENTRUST_NO, QStringLiteral("9") } };
    // Returns what the hub emitted for this one message, so entries from earlier rows do not mix
    // in.
    const QList<Heard> heard = m_bus.publish(queue, type, payload);
    QStringList names;
    for (const Heard &h : heard) {
        names << h.signal;
        // The payload travels whole, with the type the bus adds.
        QCOMPARE(h.data.value(KEY_FUND_ACCOUNT), payload.value(KEY_FUND_ACCOUNT));
        QCOMPARE(h.data.value(QStringLiteral("10002")).toString(), type);
    }
    // Fails on a missing, an extra or a reordered signal. For the type that is not subscribed the
    // loop above has nothing to check and this line alone decides.
    QCOMPARE(names, expected);
    // When one message raises two signals, both have to carry the same map.
    if (heard.size() == 2)
        QCOMPARE(heard.at(0).data, heard.at(1).data);
}

void tst_QuickorderDesk::withdrawnEndpointHearsNothing()
{
    {
        // The inner block destroys the endpoint before the next publish; the single signal heard
        // inside it proves that the subscription worked until then.
        QuickorderController controller(QStringLiteral("Quickorder"), nullptr);
        QCOMPARE(m_bus.publish("event", EVT_OMS_DEAL_UPDATED, {}).size(), 1);
    }
    // The marker itself no longer arrives: nothing reaches the hub after the endpoint is gone.
    QCOMPARE(m_bus.publish("event", EVT_OMS_DEAL_UPDATED, {}, 500).size(), 1);
    // Publishes once more and looks at the entry itself. The count of 1 would also fit a delivered
    // tradePush, so the label is what shows that the message went nowhere.
    QCOMPARE(m_bus.publish("event", EVT_OMS_DEAL_UPDATED, {}, 500).first().signal, QStringLiteral("marker lost"));
}

// The guide width moves in steps and does not scale with the screen: 1600 and 1920 both give 182,
// while 1366 gives 142.
void tst_QuickorderDesk::guideWidth_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("guide");

    QTest::newRow("1366 wide") << 1366 << 768 << 142;
    QTest::newRow("1600 wide") << 1600 << 900 << 182;
    QTest::newRow("1920 wide") << 1920 << 1080 << 182;
    QTest::newRow("no width counts as 1920") << 0 << 1080 << 182;
    // A zero in either dimension discards the other one too: 1366 with a height gives 142, but
    // with height 0 it gives 182.
    QTest::newRow("no height counts as 1920") << 1366 << 0 << 182;
}

void tst_QuickorderDesk::guideWidth()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, guide);
    QCOMPARE(QuickorderWidget::guideWidthFor(width, height), guide);
}

// The entrust page exists as soon as the desk does, while the quote page is built on the first
// click on its guide entry. Later clicks switch between the two existing pages.
void tst_QuickorderDesk::guideBuildsEachPageOnce()
{
    QuickorderWidget desk;
    const QuickorderForm &form = desk.form();
    QVERIFY(desk.entrustWidget());
    QCOMPARE(form.stackedWidgetRight->currentWidget(), desk.entrustWidget());
    QVERIFY(!desk.quoteWidget());
    QVERIFY(form.widgetGuideTitle->isHidden());
    QVERIFY(!form.toolButtonGuideTitle->isEnabled());
    QTreeWidget *tree = form.treeWidgetGuide;
    QCOMPARE(tree->topLevelItemCount(), 2);

    // Emitting the tree's signal by hand runs the connected slot as a mouse click would, without
    // needing the desk on screen.
    emit tree->itemClicked(tree->topLevelItem(1), 0);
    MultiMarketShowWidget *board = desk.quoteWidget();
    QVERIFY(board);
    emit tree->itemClicked(tree->topLevelItem(1), 0);
    // The pointer has to stay the same: a rebuilt board would lose its cards and add a third page
    // to the stack, which the count of 2 below rules out.
    QCOMPARE(desk.quoteWidget(), board);
    QCOMPARE(form.stackedWidgetRight->currentWidget(), board);
    EntrustWidget *panel = desk.entrustWidget();
    emit tree->itemClicked(tree->topLevelItem(0), 0);
    QCOMPARE(desk.entrustWidget(), panel);
    QCOMPARE(form.stackedWidgetRight->count(), 2);
    QCOMPARE(form.stackedWidgetRight->currentWidget(), panel);

    // This item was never put in the tree and its text names no page. The slot has to leave the
    // current page as it is.
    QTreeWidgetItem stranger({ QStringLiteral("其他") });
    desk.slotItemClicked(&stranger, 0);
    QCOMPARE(form.stackedWidgetRight->currentWidget(), panel);

    desk.on_toolButtonGuideTitle_clicked(true);
    // The desk is never shown, so isVisible would be false in both states; isHidden tells whether
    // the tree itself was hidden.
    QVERIFY(form.treeWidgetGuide->isHidden());
    desk.on_toolButtonGuideTitle_clicked(false);
    QVERIFY(!form.treeWidgetGuide->isHidden());
    desk.on_toolButtonGuideTitle_clicked(true); // folded when destroyed: the spacer is released once
}

void tst_QuickorderDesk::pageBuildsTheDesk()
{
    // The page is made through its meta-type id, the same way a client does that knows the name
    // but not the class.
    const int metaId = Quickorder::registerPageType();
    QCOMPARE(QMetaType::type("Quickorder"), metaId);
    // Both flags mark a type whose raw memory is not yet a usable object: its own constructor and
    // destructor have to run.
    QVERIFY(QMetaType::typeFlags(metaId) & QMetaType::NeedsConstruction);
    QVERIFY(QMetaType::typeFlags(metaId) & QMetaType::NeedsDestruction);
    // The caller owns what create returns, so the smart pointer takes it at once; the cast is
    // valid because the id belongs to this very class.
    std::unique_ptr<Quickorder> page(static_cast<Quickorder *>(QMetaType::create(metaId)));
    QCOMPARE(page->Title(), QStringLiteral("Kalmora快手"));
    QVERIFY(!page->desk());
    // The constructor leaves the desk unbuilt; Initialize creates it, so desk() is null until this
    // call.
    page->Initialize();
    QVERIFY(page->desk());
    // As a child of the page the controller is destroyed with it, which also ends its bus
    // subscription.
    QCOMPARE(page->controllerObject()->parent(), page.get());
    QCOMPARE(page->layout()->contentsMargins(), QMargins(5, 7, 8, 5));
    // The host's parameter notice reaches the hub.
    QSignalSpy forwarded(QuickorderSignalCenter::GetInstance(), &QuickorderSignalCenter::sig_T0ParamChanged);
    emit page->sigT0ParamChanged();
    // Exactly one: connecting the notice to the hub twice would give 2.
    QCOMPARE(forwarded.count(), 1);
}

QTEST_MAIN(tst_QuickorderDesk)
#include "tst_quickorderdesk.moc"
