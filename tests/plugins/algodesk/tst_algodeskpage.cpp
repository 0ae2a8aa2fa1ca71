// The algo desk page: its layout, the host's texts refreshing the basket list, and the order entry and rows
// editor talking to each other through the page's connections.

#include "AlgodeskFixture.h"
#include "CommonFixtures.h"
#include "GuiTestKit.h"

#include <AlgodeskSignalCenter.h>
#include <AlgodeskWidget.h>
#include <ClientConfig.h>
#include <HVMessageBox.h>
#include <basket/AlgoDataManagementThread.h>
#include <entry/InstanceTradeOperatorWidget.h>
#include <entry/InstanceTradeWidget.h>
#include <tasks/InstanceTradeManagerWidget.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSplitter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QTimer>
#include <QtTest>

using namespace algodesk;

class tst_AlgodeskPage : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase();
    void cleanup();
    void layoutAndTabs();
    void hostTextsRefreshBasketList();
    void editorAndEntryWired();
    void typedTimesReachTheAlgoTimeEdits_data();
    void typedTimesReachTheAlgoTimeEdits();
};

void tst_AlgodeskPage::initTestCase()
{
    QVERIFY(m_dir.isValid());
    ClientConfig::setFilePath(m_dir.filePath(QStringLiteral("config.ini")));
    TSFundAccountField account {};
    adtest::setText(account.FundAccount, "S1");
    adtest::setText(account.AssetProp, "0");
    VexBusinessData::GetInstance()->AddFundAccount(account);
    VexBusinessData::GetInstance()->setFundAccountLoginStatus(QStringLiteral("S1"), true, QString());
    VexBusinessData::GetInstance()->AddAlgoInfo({ fixtures::algoDef("TWAP", "S1", R"([
        {"paramName":"timeStart","parametersType":"Time","paramValue":"09:30:00"},
        {"paramName":"timeEnd","parametersType":"Time","paramValue":"14:30:00"}])") });
}

// What a function's page asked of the basket worker is answered before the next function's page exists: a failure
// told late would show its box on the next page, which answers only its own.
void tst_AlgodeskPage::cleanup()
{
    QObject *worker = AlgoDataManagementThread::GetInstance();
    if (AlgoDataManagementThread::isRunning() && worker->thread() != QThread::currentThread())
        QMetaObject::invokeMethod(worker, [] {}, Qt::BlockingQueuedConnection);
    QCoreApplication::sendPostedEvents();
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

void tst_AlgodeskPage::typedTimesReachTheAlgoTimeEdits_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<int>("section"); // the section clicked: 0 hours, 1 minutes, 2 seconds
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QTime>("shown");
    QTest::newRow("start time typed after a click on its hours")
        << "timeEdit_beginTime" << 0 << "101500" << QTime(10, 15);
    QTest::newRow("end time typed after a click on its hours")
        << "timeEdit_endTime" << 0 << "143005" << QTime(14, 30, 5);
    QTest::newRow("hours and minutes only") << "timeEdit_beginTime" << 0 << "1010" << QTime(10, 10);
    QTest::newRow("minutes typed after a click on them") << "timeEdit_beginTime" << 1 << "45" << QTime(9, 45);
    QTest::newRow("seconds typed after a click on them") << "timeEdit_endTime" << 2 << "30" << QTime(14, 30, 30);
}

// A trader clicks into the time where it is to change and types the digits, the first thing done on the desk.
void tst_AlgodeskPage::typedTimesReachTheAlgoTimeEdits()
{
    QFETCH(QString, edit);
    QFETCH(int, section);
    QFETCH(QString, typed);
    QFETCH(QTime, shown);

    AlgodeskWidget page;
    page.resize(1200, 900);
    page.show();
    QVERIFY(QTest::qWaitForWindowActive(&page, vextest::waitBound()));
    // Without a gateway the desk's basket query fails and says so first.
    QString told;
    guitest::answerNextBox(0, &told);
    page.initialLoad();
    QTRY_COMPARE(told, QStringLiteral("组合查询失败！"));
    page.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&page, vextest::waitBound()));
    // The account first; its algorithm comes with its default times.
    auto *account = page.orderEntry()->findChild<QComboBox *>(QStringLiteral("comboBox_zijinzhanghao"));
    QVERIFY(account);
    account->setCurrentIndex(account->findText(QStringLiteral("S1")));
    QTRY_COMPARE(page.orderEntry()->findChild<QComboBox *>(QStringLiteral("comboBox_algoName"))->count(), 1);
    auto *time = page.orderEntry()->findChild<QTimeEdit *>(edit);
    QVERIFY(time);
    QTRY_VERIFY(time->isVisible());

    // The click lands in the time's text, in the middle of the section's two digits.
    auto *text = time->findChild<QLineEdit *>();
    QVERIFY(text);
    const QString shownText = text->text();
    const QFontMetrics metrics(text->font());
    const int x = text->textMargins().left() + 1 + metrics.horizontalAdvance(shownText.left(section * 3 + 1));
    QTest::mouseClick(text, Qt::LeftButton, Qt::NoModifier, QPoint(qMax(2, x), text->height() / 2));
    QTRY_VERIFY(time->hasFocus());
    // The section clicked shows selected, and what is typed replaces it.
    QTRY_COMPARE(text->selectedText(), shownText.mid(section * 3, 2));
    QTest::keyClicks(QApplication::focusWidget(), typed);
    QCOMPARE(time->time(), shown);
    // What was typed is what the order takes.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(time->time(), shown);
}

QTEST_MAIN(tst_AlgodeskPage)
#include "tst_algodeskpage.moc"
