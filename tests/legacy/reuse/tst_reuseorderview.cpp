// The order list of both namespaces driven as a user would over the fake store: ticks on the rows' boxes, the
// header's check-all box, cancel and its toast, export through the save seam, and sorting by header presses.

#include "ModelTestSupport.h"

#include <oms/EntrustDetailWidget.h>
#include <preoms/EntrustDetailWidget.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QtTest>

#include <memory>

using namespace reusetest;
namespace oms = TransationMoudle_OMS;

namespace {

// The toast need not be a child of the view, so the search goes over every widget of the
// application and picks by object name and type. Toasts still alive from earlier steps are listed
// too, so callers ask whether a text is contained, not whether it is the only one.
QStringList toastTexts()
{
    QStringList texts;
    for (QWidget *widget : QApplication::allWidgets())
        if (widget->objectName() == QLatin1String("labelContent"))
            if (auto *content = qobject_cast<QTextBrowser *>(widget))
                texts << content->toPlainText();
    return texts;
}

// Looks an order up by the number shown in column 4, since its row changes with sorting. Gives -1
// when the order is not listed.
int rowOf(QAbstractItemModel *model, qulonglong entrustNo)
{
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->index(row, 4).data().toULongLong() == entrustNo)
            return row;
    return -1;
}

// The order must be in the table: for row -1 the index is invalid, its rectangle is empty and the
// press misses the box. The press goes to the viewport because visualRect is in viewport
// coordinates and item views take their mouse events there.
void pressBox(oms::EntrustDetailWidget &view, qulonglong entrustNo)
{
    auto *table = view.findChild<QTableView *>(QStringLiteral("tableViewEntrust"));
    const QModelIndex index = table->model()->index(rowOf(table->model(), entrustNo), 0);
    QTest::mousePress(table->viewport(), Qt::LeftButton, {}, table->visualRect(index).center());
}

// The box state under UserRole is -1 for an order that cannot be ticked, 0 for unticked and 2 for
// ticked. An unlisted order has no data and so reads as 0, the same as unticked.
int stateOf(oms::EntrustDetailWidget &view, qulonglong entrustNo)
{
    QAbstractItemModel *model = view.model();
    return model->index(rowOf(model, entrustNo), 0).data(Qt::UserRole).toInt();
}

} // namespace

class tst_ReuseOrderView : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    // The sources are kept from test to test and only refilled by init, so they are shut down
    // once, after the last one.
    void cleanupTestCase() { shutdownSources(); }
    void cancelTicked_data();
    void cancelTicked();
    void headerTicksAll();
    void exportThroughTheSeam();
    void sortsOnlyAllowedColumns();
    void plainSideShowsItsColumns();

private:
    std::unique_ptr<oms::EntrustDetailWidget> makeView();

    std::unique_ptr<FakeStore> store;
    std::unique_ptr<CancelRecorder> cancels;
};

// Runs before each test and each data row, so ticks or sort orders of one do not depend on
// another.
void tst_ReuseOrderView::init()
{
    QLoggingCategory::setFilterRules(QStringLiteral("vexreuse.*.debug=false"));
    store = std::make_unique<FakeStore>();
    cancels = std::make_unique<CancelRecorder>();
    // NOACC gets no stock account on purpose: its order 13 can be ticked, but no cancel goes out
    // for it and the toast counts it as not cancellable.
    store->accounts = QStringList { "A", "NOACC" };
    store->stockAccounts.insert("A", "A123456789");
    store->userName = "trader01";
    // Order 11 is later than 12, and the sorting test expects them at the two ends of the list, so
    // the default time given to 13 and 14 must not fall outside that span.
    store->kalOrders = { kalOrder("A", 11, VexKal::NEW, 20261218100000000ull),
        kalOrder("A", 12, VexKal::PARTIAL_FILLED, 20261218090000000ull), kalOrder("NOACC", 13),
        kalOrder("A", 14, VexKal::FILLED) };
    // Comes last because it takes over what the store holds at this moment; a test that changes
    // the store afterwards has to call it again.
    fillSources();
}

void tst_ReuseOrderView::cleanup()
{
    cancels.reset();
    store.reset();
}

// Returns null on a timeout instead of failing here, so that the caller's QVERIFY ends the test
// itself. Exposure is waited for because the presses need laid-out rows, and the row count because
// the model fills later than the widget is made.
std::unique_ptr<oms::EntrustDetailWidget> tst_ReuseOrderView::makeView()
{
    auto view = std::make_unique<oms::EntrustDetailWidget>(new oms::EntrustDetailFilter, nullptr);
    view->resize(1200, 400);
    view->show();
    if (!QTest::qWaitForWindowExposed(view.get(), vextest::waitBound()))
        return nullptr;
    if (!QTest::qWaitFor([&] { return view->model()->rowCount() == 4; }, vextest::waitBound()))
        return nullptr;
    return view;
}

// With 11 and 13 ticked, 11 is sent and 13 is left out for want of a stock account: one request,
// and a toast that reports one order. With 13 alone nothing is sent and the toast's first part
// changes as well.
void tst_ReuseOrderView::cancelTicked_data()
{
    QTest::addColumn<QList<qulonglong>>("ticked");
    QTest::addColumn<int>("sent");
    QTest::addColumn<QString>("toast");
    QTest::newRow("all sent") << QList<qulonglong> { 11, 12 } << 2 << QStringLiteral("已发送撤单请求！");
    QTest::newRow("some left out") << QList<qulonglong> { 11, 13 } << 1
                                   << QStringLiteral("已发送撤单请求！1笔委托不可撤。");
    QTest::newRow("none sent") << QList<qulonglong> { 13 } << 0 << QStringLiteral("未发送撤单请求！1笔委托不可撤。");
}

void tst_ReuseOrderView::cancelTicked()
{
    QFETCH(QList<qulonglong>, ticked);
    QFETCH(int, sent);
    QFETCH(QString, toast);
    auto view = makeView();
    QVERIFY(view);

    // The filled order cannot be cancelled: its box stays and the cursor says so.
    pressBox(*view, 14);
    QCOMPARE(stateOf(*view, 14), -1);
    QCOMPARE(view->cursor().shape(), Qt::ForbiddenCursor);
    for (qulonglong no : ticked) {
        pressBox(*view, no);
        QCOMPARE(stateOf(*view, no), 2);
    }
    QCOMPARE(view->cursor().shape(), Qt::PointingHandCursor);
    // A second press unticks, a third ticks again.
    pressBox(*view, ticked.first());
    QCOMPARE(stateOf(*view, ticked.first()), 0);
    // The box has to end ticked, or the first order would be missing from the cancel and the
    // expected count would not be met.
    pressBox(*view, ticked.first());

    QTest::mouseClick(view->findChild<QPushButton *>(QStringLiteral("btnRepeal")), Qt::LeftButton);
    // The list is searched for a whole entry, so the short text of the first data row is not met
    // by the longer one. The requests are read once, right after this wait, so they must be
    // recorded before the toast appears.
    QTRY_VERIFY(toastTexts().contains(toast));
    QList<qulonglong> cancelled;
    for (const OmsCancelRequest &request : cancels->singles())
        cancelled << request.entrustNo;
    QCOMPARE(cancelled.size(), sent);
    for (qulonglong no : cancelled)
        QVERIFY(ticked.contains(no));
}

void tst_ReuseOrderView::headerTicksAll()
{
    auto view = makeView();
    QVERIFY(view);
    auto *header = qobject_cast<oms::EntrustDetailHeaderView *>(
        view->findChild<QTableView *>(QStringLiteral("tableViewEntrust"))->horizontalHeader());
    QVERIFY(header);
    pressBox(*view, 11);
    // One ticked order among several puts the header at 1, partly ticked; 0 and 2 have the same
    // meaning as on the rows.
    QTRY_COMPARE(header->currentCheckState(), 1);
    // The press is aimed with this rectangle, so it must be set before its centre is used.
    QTRY_VERIFY(!header->checkBoxRect().isNull());
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, header->checkBoxRect().center());
    QTRY_COMPARE(stateOf(*view, 12), 2);
    QTRY_COMPARE(stateOf(*view, 13), 2);
    QCOMPARE(stateOf(*view, 11), 2);
    QCOMPARE(stateOf(*view, 14), -1);
    // The header counts as fully ticked although 14 stays at -1: rows that cannot be ticked do not
    // hold it at 1.
    QCOMPARE(header->currentCheckState(), 2);
    // From ticked, the box unticks all.
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, header->checkBoxRect().center());
    QTRY_COMPARE(stateOf(*view, 11), 0);
    QTRY_COMPARE(stateOf(*view, 12), 0);
}

void tst_ReuseOrderView::exportThroughTheSeam()
{
    auto view = makeView();
    QVERIFY(view);
    QTemporaryDir dir;
    QString proposed;
    QString answer;
    // The asker stands in for the file dialog and captures by reference, so each later assignment
    // to the answer steers the next click without a new asker.
    view->setSaveFileNameAsker([&](QWidget *, const QString &caption, const QString &name, const QString &filter) {
        proposed = name;
        // QCOMPARE leaves its function with a bare return, which does not compile in a lambda
        // returning a QString; the inner void lambda takes that return.
        [&] {
            QCOMPARE(caption, QStringLiteral("保存"));
            QCOMPARE(filter, QStringLiteral("Files(*.csv)"));
        }();
        return answer;
    });
    auto *record = view->findChild<QPushButton *>(QStringLiteral("btnRecord"));

    // Cancelled: nothing written, no toast.
    QTest::mouseClick(record, Qt::LeftButton);
    QVERIFY(QRegularExpression(QStringLiteral("/entrust_\\d{14}\\.csv$")).match(proposed).hasMatch());
    // No task was queued, so there is nothing to wait for before the next click.
    QCOMPARE(view->model()->pendingTasks(), QList<int>());

    answer = dir.filePath(QStringLiteral("orders.csv"));
    QTest::mouseClick(record, Qt::LeftButton);
    QTRY_VERIFY(toastTexts().contains(QStringLiteral("已导出4条数据！")));
    QFile written(answer);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // Skipping empty parts drops the piece after a final line break, which would otherwise count
    // as a sixth line.
    const QStringList lines = QString::fromUtf8(written.readAll()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 5); // the header line and the four orders

    // The subdirectory is never created, so the file cannot be opened and the failure toast is
    // due.
    answer = dir.filePath(QStringLiteral("missing/orders.csv"));
    QTest::mouseClick(record, Qt::LeftButton);
    QTRY_VERIFY(toastTexts().contains(QStringLiteral("无法生成文件！")));
}

void tst_ReuseOrderView::sortsOnlyAllowedColumns()
{
    auto view = makeView();
    QVERIFY(view);
    QHeaderView *header = view->findChild<QTableView *>(QStringLiteral("tableViewEntrust"))->horizontalHeader();
    // Aims 5 px inside the section, using its position in the viewport so that horizontal
    // scrolling is taken into account.
    auto press = [&](int section) {
        QTest::mousePress(
            header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(section) + 5, 5));
    };
    const int before = view->model()->currentSortColumn();
    // Column 4 is not sortable: the press must leave no indicator, no queued task and the sort
    // column as it was.
    press(4);
    QVERIFY(!header->isSortIndicatorShown());
    QCOMPARE(view->model()->pendingTasks(), QList<int>());
    QCOMPARE(view->model()->currentSortColumn(), before);
    press(11);
    QVERIFY(header->isSortIndicatorShown());
    QTRY_COMPARE(view->model()->currentSortColumn(), 11);
    QCOMPARE(view->model()->currentSortOrder(), Qt::AscendingOrder);
    // The model's ascending order on the time column lists the newest first.
    QTRY_COMPARE(view->model()->index(0, 4).data().toULongLong(), 11ull);
    press(11);
    QTRY_COMPARE(view->model()->currentSortOrder(), Qt::DescendingOrder);
    QTRY_COMPARE(view->model()->index(0, 4).data().toULongLong(), 12ull);
    // Moving to the other column reverses the order again.
    press(2);
    QTRY_COMPARE(view->model()->currentSortColumn(), 2);
    QCOMPARE(view->model()->currentSortOrder(), Qt::AscendingOrder);
}

void tst_ReuseOrderView::plainSideShowsItsColumns()
{
    // init fills only the Kal orders, so the plain ones are put in the store here and the sources
    // filled again.
    store->orders = { plainOrder("A", 21), plainOrder("A", 22, 2) };
    fillSources();
    TransationMoudle_PRE_OMS::EntrustDetailWidget view;
    QTRY_COMPARE(view.model()->rowCount(), 2);
    auto *table = view.findChild<QTableView *>(QStringLiteral("tableViewEntrust"));
    QCOMPARE(view.objectName(), QStringLiteral("EntrustDetailWidget"));
    QVERIFY(table->isColumnHidden(16));
    QVERIFY(table->isColumnHidden(17));
    QVERIFY(!table->isColumnHidden(18));
    // Made with the parent alone: every column at the header's default width.
    QCOMPARE(table->columnWidth(3), table->horizontalHeader()->defaultSectionSize());
    // Only digits go into the code field.
    auto *code = view.findChild<QLineEdit *>(QStringLiteral("lineEditSecurityCode"));
    // The letter and the semicolon are dropped key by key while the digits around them are kept.
    QTest::keyClicks(code, QStringLiteral("6a0;0"));
    QCOMPARE(code->text(), QStringLiteral("600"));
}

QTEST_MAIN(tst_ReuseOrderView)
#include "tst_reuseorderview.moc"
