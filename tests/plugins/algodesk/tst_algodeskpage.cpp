// The algo desk page: its layout, the host's texts refreshing the basket list, and the order entry and rows
// editor talking to each other through the page's connections.

#include "AlgodeskFixture.h"

#include <AlgodeskSignalCenter.h>
#include <AlgodeskWidget.h>
#include <ClientConfig.h>
#include <HVMessageBox.h>
#include <entry/InstanceTradeOperatorWidget.h>
#include <entry/InstanceTradeWidget.h>
#include <tasks/InstanceTradeManagerWidget.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSplitter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace algodesk;

class tst_AlgodeskPage : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase();
    void layoutAndTabs();
    void hostTextsRefreshBasketList();
    void editorAndEntryWired();
};

void tst_AlgodeskPage::initTestCase()
{
    QVERIFY(m_dir.isValid());
    ClientConfig::setFilePath(m_dir.filePath(QStringLiteral("config.ini")));
    TSFundAccountField account {};
    adtest::setText(account.FundAccount, "S1");
    adtest::setText(account.AssetProp, "0");
    VexBusinessData::GetInstance()->AddFundAccount(account);
}

void tst_AlgodeskPage::layoutAndTabs()
{
    AlgodeskWidget page;
    page.resize(1200, 900);
    page.show();
    QTabWidget *tabs = page.tabs();
    QCOMPARE(tabs->objectName(), QStringLiteral("OptTabWidget"));
    QCOMPARE(tabs->count(), 4);
    const QStringList titles { "算法订单", "持仓", "委托", "成交" };
    for (int i = 0; i < titles.size(); ++i)
        QCOMPARE(tabs->tabText(i), titles.at(i));
    QCOMPARE(tabs->currentIndex(), 0);
    QCOMPARE(tabs->widget(0), static_cast<QWidget *>(page.taskManager()));
    QCOMPARE(page.entryScrollArea()->width(), 300);
    QCOMPARE(page.orderEntry()->minimumHeight(), 480);
    // The splitter moves the share of top and bottom; the entry keeps its width.
    page.splitter()->setSizes({ 700, 200 });
    QApplication::processEvents();
    QCOMPARE(page.entryScrollArea()->width(), 300);
    QCOMPARE(page.orderEntry()->findChild<QComboBox *>(QStringLiteral("comboBox_zijinzhanghao"))->count(), 0);
    page.initialLoad();
    QCOMPARE(page.orderEntry()->findChild<QComboBox *>(QStringLiteral("comboBox_zijinzhanghao"))->count(), 1);
}

void tst_AlgodeskPage::hostTextsRefreshBasketList()
{
    AlgodeskWidget page;
    QSignalSpy queries(AlgodeskSignalCenter::GetInstance(), &AlgodeskSignalCenter::sigQueryPortfolioInfo);
    page.slotOnSendInfoToModule(QString());
    QCOMPARE(queries.count(), 1);
    page.slotOnSendInfoToModule(QStringLiteral("600000.101"));
    QCOMPARE(queries.count(), 2);
}

void tst_AlgodeskPage::editorAndEntryWired()
{
    AlgodeskWidget page;
    page.show();
    page.initialLoad();
    // The editor's total reaches the entry's estimate, grouped by the split unit.
    emit page.rowsEditor()->signalTotalAmount(1234567.891);
    QCOMPARE(page.orderEntry()->findChild<QLabel *>(QStringLiteral("label_yugujine"))->text(),
        QStringLiteral("123 4567.89元"));
}

QTEST_MAIN(tst_AlgodeskPage)
#include "tst_algodeskpage.moc"
