// The base of the table pages, once for all of them: column visibility, the overlay following the page, sorting
// by a click on a column title, the export road (allowed, cancelled, written, its toast) and the teardown order.

#include <DetailPage.h>
#include <HVCommonDelegate.h>
#include <HVHorizontalHeaderView.h>
#include <HVTableView.h>
#include <VexLoadingWidget.h>

#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QtTest>

namespace {

// The model records whether the delegate was still alive when it went.
class WatchedModel : public QStandardItemModel
{
public:
    // Column 1 is filled with 3, 2, 1 from the top, so an ascending sort brings "1" to row 0 and a
    // descending one "3". The sort check in slotsOfTheBase reads exactly that cell.
    WatchedModel(QPointer<QAbstractItemDelegate> *delegate, bool *delegateAliveAtModelEnd)
        : QStandardItemModel(3, 4)
        , delegate(delegate)
        , aliveAtEnd(delegateAliveAtModelEnd)
    {
        for (int row = 0; row < 3; ++row)
            setItem(row, 1, new QStandardItem(QString::number(3 - row)));
    }
    // Qt clears a QPointer when its object is destroyed, so reading it through its address here
    // tells whether the delegate is alive at this very moment. The answer goes into a local of the
    // test, because the model is gone by the time it is checked.
    ~WatchedModel() override { *aliveAtEnd = !delegate->isNull(); }

    QPointer<QAbstractItemDelegate> *delegate;
    bool *aliveAtEnd;
};

class TestPage : public DetailPage
{
public:
    TestPage(QPointer<QAbstractItemDelegate> *delegateWatch, bool *delegateAlive)
    {
        form.setup(this, QStringLiteral("TestPage"), QSize(600, 300), { { QStringLiteral("btnRecord"), "导出" } });
        auto *theDelegate = new HVCommonDelegate(-1, nullptr);
        *delegateWatch = theDelegate;
        setPageModel(
            new WatchedModel(delegateWatch, delegateAlive), new HVHorizontalHeaderView(-1, nullptr), theDelegate);
        createLoadingOverlay();
        setModuleName(QStringLiteral("测试"));
        connect(form.buttons.at(0), &QPushButton::clicked, this, &TestPage::slotBtnRecordClicked);
    }

    bool allowed = true;
    QString answer;
    QStringList asked;
    QStringList started;
    int cancelled = 0;

    HVTableView *table() const { return form.table; }
    HVHorizontalHeaderView *titles() const { return header; }
    VexLoadingWidget *overlay() const { return loadingOverlay; }
    void finishExport(bool ok, int count) { slotRecordResult(ok, count); }
    void clickTitle(int column) { slotHeaderSectionClicked(column); }

protected:
    bool isSortableColumn(int column) override { return column == 1; }
    QString exportDefaultPath() const override { return QStringLiteral("/proposed.csv"); }
    bool exportAllowed() override { return allowed; }
    // An empty answer plays a dialog closed without a choice, a path plays a chosen file. The
    // recorded paths also tell whether the dialog was reached at all.
    QString chooseExportFile(const QString &path) override
    {
        asked << path;
        return answer;
    }
    void startExport(const QString &fileName) override { started << fileName; }
    void exportCancelled() override { ++cancelled; }
};

} // namespace

class tst_DetailPage : public QObject
{
    Q_OBJECT

private slots:
    void slotsOfTheBase();
    void modelGoesBeforeDelegate();
};

void tst_DetailPage::slotsOfTheBase()
{
    // Both locals stand before the page so that they outlive it: the model's destructor still
    // reads the one and writes the other.
    QPointer<QAbstractItemDelegate> delegate;
    bool delegateAlive = false;
    TestPage page(&delegate, &delegateAlive);
    page.show();

    QVERIFY(page.setColumnVisible(2, false));
    QVERIFY(page.table()->isColumnHidden(2));
    QVERIFY(page.setColumnVisible(2, true));
    QVERIFY(!page.table()->isColumnHidden(2));
    // The model has four columns, 0 to 3, so 4 and -1 lie just outside at either end.
    QVERIFY(!page.setColumnVisible(4, false));
    QVERIFY(!page.setColumnVisible(-1, false));

    page.resize(900, 500);
    QCOMPARE(page.overlay()->geometry(), page.geometry());

    page.clickTitle(1);
    QVERIFY(page.titles()->isSortIndicatorShown());
    QCOMPARE(page.titles()->sortIndicatorSection(), 1);
    // The direction of a first click is left open: the expected cell follows what the indicator
    // reports.
    const bool ascending = page.titles()->sortIndicatorOrder() == Qt::AscendingOrder;
    QCOMPARE(page.table()->model()->index(0, 1).data().toString(), QString(ascending ? "1" : "3"));
    page.clickTitle(2);
    QVERIFY(!page.titles()->isSortIndicatorShown());

    auto *button = page.findChild<QPushButton *>("btnRecord");
    // A refused export must stop before the dialog, so no path may have been asked for.
    page.allowed = false;
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(page.asked.isEmpty());
    page.allowed = true;
    QTest::mouseClick(button, Qt::LeftButton);
    // The answer is still empty at this click: the path is proposed once, the cancel is counted
    // and no export starts.
    QCOMPARE(page.asked, QStringList({ "/proposed.csv" }));
    QCOMPARE(page.cancelled, 1);
    QVERIFY(page.started.isEmpty());
    page.answer = QStringLiteral("/chosen.csv");
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(page.started, QStringList({ "/chosen.csv" }));

    QSignalSpy toasts(&page, &DetailPage::toastShown);
    page.finishExport(true, 7);
    page.finishExport(false, 0);
    QCOMPARE(toasts.at(0), QVariantList({ "导出成功！", "已导出7条数据！" }));
    QCOMPARE(toasts.at(1), QVariantList({ "导出失败！", "无法生成文件！" }));
}

void tst_DetailPage::modelGoesBeforeDelegate()
{
    QPointer<QAbstractItemDelegate> delegate;
    bool delegateAlive = false;
    {
        // The inner block ends the page before the checks below. The check inside it proves that
        // the delegate was alive until then, so a null pointer afterwards means that the page's
        // end took it.
        TestPage page(&delegate, &delegateAlive);
        QVERIFY(!delegate.isNull());
    }
    QVERIFY(delegateAlive);
    QVERIFY(delegate.isNull());
}

QTEST_MAIN(tst_DetailPage)
#include "tst_detailpage.moc"
