// The desk page: guide items routed to the trade stack or to a detail tab, tab views built on first use (the
// contract tabs refreshed on every opening), the entrust side presets, the position view's proposals handed to
// the trade stack, and the guide column's hiding.

#include "MargindeskFixture.h"

#include <CQuotelinkImp.h>
#include <EntrustDetailWidget.h>
#include <LeftGuideWidget.h>
#include <MargindeskWidget.h>
#include <MsgCenter.h>
#include <QuoteGateway.h>
#include <VexQuoteLogic.h>
#include <collateral/SingleTradeWidget.h>
#include <credit/CreditContractWidget.h>
#include <entry/TradeWidget.h>

#include <QSplitter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace margindesk;

class tst_MargindeskWidget : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    mdtest::TradeLink m_link;
    vextest::QuoteGateway m_quotes; // the quote panels subscribe what they show

private slots:
    void cleanup() { mdtest::waitForPoolWork(); }
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        ClientConfig::setFilePath(m_dir.filePath("config.ini"));
        QVERIFY(m_link.start());
        auto *quoteLink = dynamic_cast<CQuotelinkImp *>(VexQuoteLogic::GetInstance()->quoteApi());
        QVERIFY(quoteLink);
        quoteLink->setUseTls(false);
        VexQuoteLogic::GetInstance()->init(QStringLiteral("127.0.0.1"), QString::number(m_quotes.port()), QString());
        VexQuoteLogic::GetInstance()->connect();
        QVERIFY(m_quotes.waitForConnections(1));
        MsgCenter::GetInstance()->Start();
        VexBusinessData::GetInstance()->ClearAll();
        mdtest::setUser("trader1");
        mdtest::addCreditAccount("C701", "产品一", 100000);
        mdtest::addSecurities();
    }

    void guideItemsToTabs_data();
    void guideItemsToTabs();
    void guideTradeItemsAndProposals();
    void contractTabsBuiltOnceRefreshedEachTime();
    void hideAndShowGuide();
};

void tst_MargindeskWidget::guideItemsToTabs_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<int>("tab");
    QTest::newRow("13 cancel") << 13 << 1;
    QTest::newRow("14 orders") << 14 << 1;
    QTest::newRow("15 executions") << 15 << 2;
    QTest::newRow("16 positions") << 16 << 0;
    QTest::newRow("17 financing") << 17 << 3;
    QTest::newRow("18 lending") << 18 << 4;
    QTest::newRow("19 lendable list") << 19 << 5;
    QTest::newRow("20 subjects") << 20 << 6;
    QTest::newRow("21 algo orders without the right") << 21 << 0;
    QTest::newRow("22 collateral orders") << 22 << 1;
    QTest::newRow("23 new issue orders") << 23 << 1;
    QTest::newRow("99 unknown") << 99 << 0;
}

void tst_MargindeskWidget::guideItemsToTabs()
{
    QFETCH(int, item);
    QFETCH(int, tab);
    MargindeskWidget desk;
    QCOMPARE(desk.tabs()->count(), 7); // no algo right in this process
    QVERIFY(!desk.entrustView());
    desk.slotLeftGuideChanged(item);
    QCOMPARE(desk.tabs()->currentIndex(), tab);
    if (tab == 1) {
        // The entrust view and its filter bar exist before the side is preset.
        QVERIFY(desk.entrustView());
        QVERIFY(desk.entrustFilterBar());
        QCOMPARE(desk.entrustView()->parentWidget()->objectName(), QStringLiteral("orderWidget"));
    }
}

void tst_MargindeskWidget::guideTradeItemsAndProposals()
{
    MargindeskWidget desk;
    desk.slotLeftGuideChanged(3);
    QCOMPARE(desk.trade()->currentIndex(), 2);
    QVERIFY(desk.trade()->marginPage());
    desk.slotLeftGuideChanged(11);
    QCOMPARE(desk.trade()->currentIndex(), 4);

    // A proposal with another side changes nothing; a sell goes to the sell page.
    desk.slotSymbolSelected("C701", "600000.101", "还款", 10.5);
    QCOMPARE(desk.trade()->currentIndex(), 4);
    desk.slotSymbolSelected("C701", "600000.101", "卖出", 10.5);
    QCOMPARE(desk.trade()->currentIndex(), 1);
    QCOMPARE(desk.trade()->sellPage()->securityId(), QStringLiteral("600000.101"));
}

void tst_MargindeskWidget::contractTabsBuiltOnceRefreshedEachTime()
{
    MargindeskWidget desk;
    desk.tabs()->setCurrentIndex(3);
    FinancingLiabilitiesWidget *financing = desk.financingView();
    QVERIFY(financing);
    desk.tabs()->setCurrentIndex(0);
    desk.tabs()->setCurrentIndex(3);
    QCOMPARE(desk.financingView(), financing);
    QCOMPARE(desk.tabs()->widget(3)->findChildren<FinancingLiabilitiesWidget *>().size(), 1);
}

void tst_MargindeskWidget::hideAndShowGuide()
{
    MargindeskWidget desk;
    QVERIFY(desk.guideWidth() == 142 || desk.guideWidth() == 182);
    desk.show();
    desk.slotHideLeftGuide();
    QVERIFY(!desk.guide()->isVisible());
    QCOMPARE(desk.findChild<QWidget *>("widget_guideManage")->width(), 24);
    desk.slotHideLeftGuide();
    QVERIFY(desk.guide()->isVisible());
    QCOMPARE(desk.findChild<QWidget *>("widget_guideManage")->maximumWidth(), 182);
    QCOMPARE(desk.findChild<QWidget *>("widget_guideManage")->minimumWidth(), 182);
    // Hidden at destruction: the spacer sits in the layout and is released once.
    desk.slotHideLeftGuide();
}

QTEST_MAIN(tst_MargindeskWidget)
#include "tst_margindeskwidget.moc"
