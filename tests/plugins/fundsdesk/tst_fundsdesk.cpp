// The desk's bus endpoint with its signal hub, and the desk widget with its guide.

#include <BankTransferWidget.h>
#include <BusProbe.h>
#include <FundTransfer.h>
#include <Fundsdesk.h>
#include <FundsdeskControllor.h>
#include <FundsdeskSignalCenter.h>
#include <FundsdeskWidget.h>
#include <MessageIdentifiers.h>
#include <MsgCenter.h>

#include <QStackedWidget>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

using bustest::Heard;

// Checks the desk in two halves. The bus half builds a FundsdeskControllor, publishes one type on
// a named queue through the shared probe, and compares the labels of the hub signals that fire
// with the expected ones. The widget half initializes a Fundsdesk page and drives its guide tree
// by emitting clicks, watching which pages exist and which is current. The probe and its listeners
// last for the whole run, while controllers and pages are locals of one test call.
class tst_Fundsdesk : public QObject
{
    Q_OBJECT

    bustest::BusProbe<FundsdeskSignalCenter> m_bus { { EVT_OMS_FUND_UPDATED, MSG_FUND_ACC_LOGIN_REPLY,
        EVT_OMS_FUND_UPDATED, true } };
    QList<Heard> &m_heard = m_bus.heard;

private slots:
    void initTestCase()
    {
        // Qt Test runs this once before the other tests, so the message center is started before
        // anything is published.
        MsgCenter::GetInstance()->Start();
        // The second argument is the label that comes back as Heard::signal. The expected lists
        // below compare against these strings, so a label must change in both places.
        m_bus.listen(&FundsdeskSignalCenter::signalMarginFundUpdate, "marginFund");
        m_bus.listen(&FundsdeskSignalCenter::sigFundUpdate, "fund");
        m_bus.listen(&FundsdeskSignalCenter::signalSecTransferResponse, "bankTransfer");
        m_bus.listen(&FundsdeskSignalCenter::signalSecTransferHistoryResponse, "bankHistory");
        m_bus.listen(&FundsdeskSignalCenter::signalSecTransferCustBankResponse, "customerBanks");
        m_bus.listen(&FundsdeskSignalCenter::signalTransferReply, "allocation");
        m_bus.listen(&FundsdeskSignalCenter::signalTransferRecordReply, "allocationRecords");
        m_bus.listen(&FundsdeskSignalCenter::signalAllFundReply, "balance");
        m_bus.listen(&FundsdeskSignalCenter::sigAccountLogin, "accountLogin");
    }

    void typesBecomeHubSignals_data();
    void typesBecomeHubSignals();
    void withdrawnEndpointHearsNothing();
    void guideWidth_data();
    void guideWidth();
    void guideBuildsEachPageOnce();
};

void tst_Fundsdesk::typesBecomeHubSignals_data()
{
    QTest::addColumn<QString>("queue");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("expected");
    // This row and the next share one label: two event types end in the same hub signal, while the
    // credit balance goes to a separate one.
    QTest::newRow("fund") << "event" << EVT_OMS_FUND_UPDATED << QStringList { "fund" };
    QTest::newRow("credit fund") << "event" << EVT_CREDIT_FUND_UPDATED << QStringList { "fund" };
    QTest::newRow("credit balance") << "event" << EVT_CREDIT_BALANCE_UPDATED << QStringList { "marginFund" };
    QTest::newRow("bank transfer") << "msg" << MSG_BANK_TRANSFER_REPLY << QStringList { "bankTransfer" };
    QTest::newRow("bank history") << "msg" << MSG_BANK_TRANSFER_QUERY_REPLY << QStringList { "bankHistory" };
    QTest::newRow("customer banks") << "msg" << MSG_BANK_TRANSFER_CUST_BANK_REPLY << QStringList { "customerBanks" };
    QTest::newRow("allocation") << "msg" << MSG_TRANSFER_REPLY << QStringList { "allocation" };
    QTest::newRow("allocation records") << "msg" << MSG_TRANSFER_QUERY_REPLY << QStringList { "allocationRecords" };
    QTest::newRow("balance") << "msg" << MSG_BALANCE_QUERY_REPLY << QStringList { "balance" };
    QTest::newRow("fund account login") << "msg" << MSG_FUND_ACC_LOGIN_REPLY << QStringList { "accountLogin" };
    // An empty list means that a live endpoint stays silent. That differs from having no endpoint,
    // where publish returns a "marker lost" entry.
    QTest::newRow("order push is not subscribed") << "event" << EVT_OMS_ENTRUST_UPDATED << QStringList();
    QTest::newRow("order reply is not subscribed") << "msg" << MSG_OMS_ENTRUST_REPLY << QStringList();
    QTest::newRow("quotes are not heard") << "quote" << QUOTE_SNAPSHOT_UPDATED << QStringList();
}

void tst_Fundsdesk::typesBecomeHubSignals()
{
    QFETCH(QString, queue);
    QFETCH(QString, type);
    QFETCH(QStringList, expected);

    FundsdeskControllor controller(QStringLiteral("Fundsdesk"), nullptr);
    QCOMPARE(controller.GetPluginID(), QStringLiteral("Fundsdesk"));
    // These sizes match the rows that expect a signal, three on "event" and seven on "msg". A new
    // subscription needs a new row as well as a new count.
    QCOMPARE(FundsdeskControllor::eventTypes().size(), 3);
    QCOMPARE(FundsdeskControllor::messageTypes().size(), 7);
    const QVariantMap payload { { KEY_FUND_ACCOUNT, QStringLiteral("F100") } };
    const QList<Heard> heard = m_bus.publish(queue, type, payload);
    QStringList names;
    for (const Heard &h : heard) {
        names << h.signal;
        QCOMPARE(h.data.value(KEY_FUND_ACCOUNT), payload.value(KEY_FUND_ACCOUNT));
    }
    // Comparing the whole list also catches a signal that fires twice or an extra one beside it.
    QCOMPARE(names, expected);
}

void tst_Fundsdesk::withdrawnEndpointHearsNothing()
{
    {
        FundsdeskControllor controller(QStringLiteral("Fundsdesk"), nullptr);
        // Hearing exactly one signal here proves the route works, so the silence after the scope
        // ends comes from the controller's destruction.
        QCOMPARE(m_bus.publish("msg", MSG_TRANSFER_REPLY, {}).size(), 1);
    }
    QCOMPARE(m_bus.publish("msg", MSG_TRANSFER_REPLY, {}, 500).first().signal, QStringLiteral("marker lost"));
}

void tst_Fundsdesk::guideWidth_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<int>("width");
    // 1600 is the first wide value: 1599 gives 142 and 1600 gives 182. A zero size gets 182 too,
    // although 0 is below the limit.
    QTest::newRow("1599 wide") << QSize(1599, 900) << 142;
    QTest::newRow("1600 wide") << QSize(1600, 900) << 182;
    QTest::newRow("no screen") << QSize(0, 0) << 182;
}

void tst_Fundsdesk::guideWidth()
{
    QFETCH(QSize, screen);
    QFETCH(int, width);
    QCOMPARE(FundsdeskWidget::guideWidthFor(screen), width);
}

void tst_Fundsdesk::guideBuildsEachPageOnce()
{
    Fundsdesk page;
    page.Initialize();
    FundsdeskWidget *desk = page.desk();
    QVERIFY(desk);
    QVERIFY(page.controllerObject());
    auto *tree = desk->findChild<QTreeWidget *>(QStringLiteral("treeWidget_left"));
    auto *stack = desk->findChild<QStackedWidget *>(QStringLiteral("stackedWidget_right"));
    QCOMPARE(tree->topLevelItemCount(), 2);
    QCOMPARE(tree->currentItem()->text(0), QStringLiteral("银证转账"));
    QVERIFY(desk->bankTransferPage());
    // Only the bank transfer page exists at the start; the allocation page stays null until its
    // item is clicked.
    QVERIFY(!desk->allocationPage());
    QCOMPARE(stack->currentWidget(), desk->bankTransferPage());

    // Moving the current item with the keyboard does not switch pages; clicking does, and builds the page once.
    tree->setCurrentItem(tree->topLevelItem(1));
    QVERIFY(!desk->allocationPage());
    // The second pass repeats the click: a page built again and added to the stack would raise the
    // count from 2 to 3.
    for (int i = 0; i < 2; ++i) {
        emit tree->itemClicked(tree->topLevelItem(1), 0);
        QVERIFY(desk->allocationPage());
        QCOMPARE(stack->currentWidget(), desk->allocationPage());
        QCOMPARE(stack->count(), 2);
    }
    // Kept to compare identity after leaving and returning, since a rebuilt page could still look
    // right by count alone.
    FundTransfer *allocation = desk->allocationPage();
    emit tree->itemClicked(tree->topLevelItem(0), 0);
    QCOMPARE(stack->currentWidget(), desk->bankTransferPage());
    emit tree->itemClicked(tree->topLevelItem(1), 0);
    QCOMPARE(desk->allocationPage(), allocation);

    // Collapsing and restoring the guide.
    auto *guide = desk->findChild<QWidget *>(QStringLiteral("widget_guideManage"));
    // The slot is a toggle: the first call collapses to 24, the next restores 182.
    desk->slotHideLeftGuide();
    QCOMPARE(guide->maximumWidth(), 24);
    // isHidden() reports an explicit hide, whereas isVisible() would also be false merely because
    // the test never shows the page.
    QVERIFY(tree->isHidden());
    desk->slotHideLeftGuide();
    QCOMPARE(guide->maximumWidth(), 182);
    QVERIFY(!tree->isHidden());
    desk->slotHideLeftGuide(); // destroyed collapsed: the spacer belongs to the layout
}

// Supplies main() with the application object that widgets require. The moc include follows
// because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(tst_Fundsdesk)
#include "tst_fundsdesk.moc"
