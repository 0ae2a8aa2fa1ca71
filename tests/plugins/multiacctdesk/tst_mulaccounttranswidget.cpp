// The desk's page: the guide's entries to pages, tabs and trade sides as a table, a position row choosing the
// panel and the guide item, the shared views without the algo right, and the entries that leave the page alone.

#include "MultiacctdeskFixture.h"
#include "QuoteLinkFixture.h"

#include <HVMessageBox.h>
#include <LeftGuideWidget.h>
#include <MulAccountTransWidget.h>
#include <account/MulTransactionModel.h>
#include <entry/ParamSettingWidget1.h>
#include <entry/SingleTradeWidget.h>
#include <entry/TradeWidget.h>
#include <split/SplitOrderWidget.h>

#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

using namespace multiacctdesk;

// Each test builds its own MulAccountTransWidget, so page, tab and guide state do not carry over
// from row to row; the store, the quote link and the settings file are set up once and shared.
class tst_MulAccountTransWidget : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    matest::QuoteLink m_quotes;

private slots:
    void initTestCase()
    {
        // The settings path is changed before a desk is built, so that the desks work with a file
        // in the temporary folder.
        ClientConfig::setFilePath(m_dir.filePath("config.ini"));
        QVERIFY(m_quotes.start());
        // Clearing has to come first, because the calls after it fill the same process-wide store.
        VexBusinessData::GetInstance()->ClearAll();
        matest::setUser("trader1");
        matest::addSpotAccount("10880001", "稳健一号", 100000, 100000);
        // withoutTheAlgoRight() counts exactly these two accounts, so a third one added here
        // changes its expected sizes.
        matest::addSpotAccount("10880002", "成长二号", 100000, 100000);
        matest::addSecurities();
    }

    void guideEntries_data();
    void guideEntries();
    void positionRowChoosesThePanel_data();
    void positionRowChoosesThePanel();
    void withoutTheAlgoRight();
    void marginSubscriptionsOnlyInform();
};

void tst_MulAccountTransWidget::guideEntries_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("tradePage"); // -1: unchanged
    QTest::addColumn<int>("tab"); // -1: unchanged

    QTest::newRow("买入: buy panel") << "买入" << 0 << -1;
    QTest::newRow("卖出: sell panel") << "卖出" << 1 << -1;
    QTest::newRow("撤单: the orders") << "撤单" << -1 << 1;
    QTest::newRow("委托: the orders") << "委托" << -1 << 1;
    QTest::newRow("成交: the executions") << "成交" << -1 << 2;
    QTest::newRow("持仓: the positions") << "持仓" << -1 << 0;
    QTest::newRow("现货申购委托: the orders") << "现货申购委托" << -1 << 1;
    QTest::newRow("查询 (a group): nothing") << "查询" << -1 << -1;
    QTest::newRow("新股新债 (a group): nothing") << "新股新债" << -1 << -1;
}

void tst_MulAccountTransWidget::guideEntries()
{
    QFETCH(QString, entry);
    QFETCH(int, tradePage);
    QFETCH(int, tab);
    MulAccountTransWidget desk;
    desk.resize(1400, 800);
    desk.show();
    QVERIFY(QTest::qWaitForWindowExposed(&desk, vextest::waitBound()));
    // Gives every row the same start, page 1 and tab 2. From there 买入 has to move the page from 1
    // to 0, and 持仓 has to move the tab from 2 to 0.
    desk.slotGuideTypeChanged(2);
    desk.tradeWidget()->setCurrentPage(1);
    desk.accountTab()->setCurrentIndex(2);
    // Read back from the widgets, because a row with -1 is compared with these values and not with
    // a fixed number.
    const int pageBefore = desk.tradeWidget()->currentPage();
    const int tabBefore = desk.accountTab()->currentIndex();
    QTreeWidget *tree = desk.guide()->tree();
    // An entry inside a collapsed group has no visible rectangle, so without this the click below
    // would miss it.
    tree->expandAll();
    // The search is recursive because entries may sit below a group. Exactly one match is
    // required, which also makes first() valid.
    const QList<QTreeWidgetItem *> items = tree->findItems(entry, Qt::MatchExactly | Qt::MatchRecursive);
    QCOMPARE(items.size(), 1);
    // visualItemRect() is in viewport coordinates, so the click goes to the viewport and not to
    // the tree. A real click also covers the guide's own signal path, which a direct slot call
    // would skip.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(items.first()).center());
    QCOMPARE(desk.stack()->currentWidget()->objectName(), QStringLiteral("pageTrade"));
    // For 撤单 the row holds -1 and 1: the page must still be 1, and the tab must have gone from 2
    // to 1.
    QCOMPARE(desk.tradeWidget()->currentPage(), tradePage < 0 ? pageBefore : tradePage);
    QCOMPARE(desk.accountTab()->currentIndex(), tab < 0 ? tabBefore : tab);
}

void tst_MulAccountTransWidget::positionRowChoosesThePanel_data()
{
    QTest::addColumn<QString>("side");
    QTest::addColumn<int>("tradePage");
    // Stays empty in the row whose side is not handled, since the test returns there before it
    // looks at the guide.
    QTest::addColumn<QString>("guideItem");

    QTest::newRow("卖出: the sell panel takes it") << "卖出" << 1 << "卖出";
    QTest::newRow("买入: the buy panel takes it") << "买入" << 0 << "买入";
    QTest::newRow("any other side text: nothing") << "申购" << -1 << "";
}

void tst_MulAccountTransWidget::positionRowChoosesThePanel()
{
    QFETCH(QString, side);
    QFETCH(int, tradePage);
    QFETCH(QString, guideItem);
    MulAccountTransWidget desk;
    desk.show();
    desk.slotGuideTypeChanged(6); // on the positions, the guide's current item stays 买入
    // Starts on the panel that is not expected: 买入 expects page 0 and starts on 1, 卖出 expects 1
    // and starts on 0. The panel must therefore really change.
    desk.tradeWidget()->setCurrentPage(tradePage == 0 ? 1 : 0);
    const int before = desk.tradeWidget()->currentPage();
    desk.slotSecurityIdSelected("10880002", "600000.101", side, 10.26);
    if (tradePage < 0) {
        QCOMPARE(desk.tradeWidget()->currentPage(), before);
        // The page alone would not show a security filled into a hidden panel, so both panels must
        // still be empty.
        QCOMPARE(desk.tradeWidget()->buyPage()->securityId(), QString());
        QCOMPARE(desk.tradeWidget()->sellPage()->securityId(), QString());
        return;
    }
    QCOMPARE(desk.tradeWidget()->currentPage(), tradePage);
    SingleTradeWidget *panel = tradePage == 0 ? desk.tradeWidget()->buyPage() : desk.tradeWidget()->sellPage();
    // The panel keeps the whole id with its market suffix, while the parameter box checked below
    // shows only the code, 600000.
    QCOMPARE(panel->securityId(), QStringLiteral("600000.101"));
    QCOMPARE(panel->findChild<QLineEdit *>("lineEdit_price")->text(), QStringLiteral("10.26"));
    // The store has two accounts, but only the one from the chosen row may be ticked.
    QCOMPARE(panel->splitOrder()->checkedFundAccounts(), QStringList { "10880002" });
    QCOMPARE(panel->paramSetting()->findChild<QLineEdit *>("lineEdit_securityId")->text(), QStringLiteral("600000"));
    QCOMPARE(desk.guide()->tree()->currentItem()->text(0), guideItem);
}

void tst_MulAccountTransWidget::withoutTheAlgoRight()
{
    // This desk is never shown, which is why the button below is tested with isHidden():
    // isVisible() would be false for every child of an unshown window.
    MulAccountTransWidget desk;
    QTabWidget *tabs = desk.accountTab();
    QCOMPARE(tabs->objectName(), QStringLiteral("OptTabWidget"));
    QCOMPARE(tabs->count(), 3);
    QCOMPARE(tabs->tabText(0), QStringLiteral("持仓"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("委托"));
    QCOMPARE(tabs->tabText(2), QStringLiteral("成交"));
    const QList<QTreeWidgetItem *> queries
        = desk.guide()->tree()->findItems(QStringLiteral("查询"), Qt::MatchExactly | Qt::MatchRecursive);
    QCOMPARE(queries.size(), 1);
    QCOMPARE(queries.first()->childCount(), 3);
    // Neither panel offers algo orders.
    for (SingleTradeWidget *panel : { desk.tradeWidget()->buyPage(), desk.tradeWidget()->sellPage() })
        QVERIFY(panel->paramSetting()->findChild<QWidget *>("pushButton_intelligence")->isHidden());
    // Both panels list the accounts once the page reloads them.
    desk.reloadAccounts();
    // The cast gives both sides of QCOMPARE the same type.
    QCOMPARE(desk.tradeWidget()->sellPage()->splitOrder()->rows().size(), std::size_t(2));
    QCOMPARE(desk.overviewModel()->rowCount(), 2);
}

void tst_MulAccountTransWidget::marginSubscriptionsOnlyInform()
{
    MulAccountTransWidget desk;
    desk.show();
    desk.slotGuideTypeChanged(5);
    QString shown;
    // Queued before the slot is called, because the message box holds that call until it is
    // closed. The timer fires inside the box's own event loop, where the text can be read and the
    // box dismissed.
    QTimer::singleShot(0, [&shown] {
        QTRY_VERIFY(QApplication::activeModalWidget());
        auto *box = qobject_cast<HVMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        // Joins the text of all labels, so the test does not depend on which label carries the
        // message.
        for (QLabel *label : box->findChildren<QLabel *>())
            shown += label->text();
        // Ends the box's loop and lets the slot call below return; without it the test would hang
        // there.
        box->close();
    });
    desk.slotGuideTypeChanged(13);
    // Reading shown at this point is valid only because the slot has returned after the box was
    // closed. The page and tab checks that follow show that nothing else moved.
    QVERIFY(shown.contains(QStringLiteral("请转到信用交易功能的委托界面查看两融新股申购委托！")));
    QCOMPARE(desk.stack()->currentWidget()->objectName(), QStringLiteral("pageTrade"));
    QCOMPARE(desk.accountTab()->currentIndex(), 2);
}

QTEST_MAIN(tst_MulAccountTransWidget)
#include "tst_mulaccounttranswidget.moc"
