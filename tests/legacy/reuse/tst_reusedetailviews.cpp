// The execution and position lists of both sides driven as a user would over the fake store: export through the
// save seam with each list's file name, sorting by presses on the allowed columns only, refiltering on each
// keystroke, and the columns each side shows.

#include "ModelTestSupport.h"

#include <oms/DealDetailWidget.h>
#include <oms/PositionDetailWidget.h>
#include <preoms/DealDetailWidget.h>
#include <preoms/PositionDetailWidget.h>

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QtTest>

#include <memory>

using namespace reusetest;
namespace oms = TransationMoudle_OMS;
namespace pre = TransationMoudle_PRE_OMS;
using Columns = QVector<int>;

namespace {

// Toasts are looked up across the whole application by object name, so a test need not know which
// window holds them. Texts of earlier toasts can still be in the result, so callers search it for
// one exact message instead of comparing the list.
QStringList toastTexts()
{
    QStringList texts;
    for (QWidget *widget : QApplication::allWidgets())
        if (widget->objectName() == QLatin1String("labelContent"))
            if (auto *content = qobject_cast<QTextBrowser *>(widget))
                texts << content->toPlainText();
    return texts;
}

// A list of either kind, made with the caller's filter (kind "deal" or "position").
std::unique_ptr<legacy::DetailViewBase> makeList(const QString &kind)
{
    // Any kind other than "deal" gives the position list. The null result stands for a failed
    // wait: QVERIFY cannot be used in a function that returns a value, so callers have to check
    // the pointer themselves.
    std::unique_ptr<legacy::DetailViewBase> view;
    if (kind == QLatin1String("deal"))
        view = std::make_unique<oms::DealDetailWidget>(new oms::DealDetailFilter, nullptr);
    else
        view = std::make_unique<oms::PositionDetailWidget>(new oms::PositionDetailFilter, nullptr);
    view->resize(1200, 400);
    view->show();
    // Three is the number of deals and also of shares set up in init(), so one count serves both
    // kinds. Changing either list there means changing this wait, or makeList() returns null.
    if (!QTest::qWaitForWindowExposed(view.get(), vextest::waitBound())
        || !QTest::qWaitFor([&] { return view->baseModel()->rowCount() == 3; }, vextest::waitBound()))
        return nullptr;
    return view;
}

} // namespace

// Qt Test runs init() and cleanup() around every data row, so each row starts from a fresh store.
// A function ending in _data feeds rows to the function of the same name without the suffix.
class tst_ReuseDetailViews : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void cleanupTestCase() { shutdownSources(); }
    void exportThroughTheSeam_data();
    void exportThroughTheSeam();
    void sortsOnlyAllowedColumns_data();
    void sortsOnlyAllowedColumns();
    void codeRefiltersOnEachKeystroke();
    void columnsOfEachSide();

private:
    std::unique_ptr<FakeStore> store;
};

// The deals are deliberately out of order by account and by time, so a sort on either column
// visibly moves rows. Both lists hold two records of account A and one of B, which the checks on
// the first and last row rely on.
void tst_ReuseDetailViews::init()
{
    QLoggingCategory::setFilterRules(QStringLiteral("vexreuse.*.debug=false"));
    store = std::make_unique<FakeStore>();
    store->accounts = QStringList { "A", "B" };
    store->kalDeals = { kalDeal("B", "D1", "20261218093015000"), kalDeal("A", "D2", "20261218100000000"),
        kalDeal("A", "D3", "20261218090000000") };
    store->kalShares = { kalShare("B", "600000"), kalShare("A", "000001", 102), kalShare("A", "600519") };
    fillSources();
}

void tst_ReuseDetailViews::cleanup()
{
    // Dropping the store here means the old one is gone before the next init() builds its own; a
    // plain assignment there would construct the new store first. shutdownSources() runs once at
    // the very end, after the last store is released.
    store.reset();
}

void tst_ReuseDetailViews::exportThroughTheSeam_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("executions") << QStringLiteral("deal");
    QTest::newRow("positions") << QStringLiteral("position");
}

void tst_ReuseDetailViews::exportThroughTheSeam()
{
    QFETCH(QString, kind);
    auto view = makeList(kind);
    QVERIFY(view);
    QTemporaryDir dir;
    QString proposed;
    QString answer;
    // The callback stands in for the file dialog. It captures both strings by reference, so the
    // test changes the reply between presses by assigning to answer. Under any other name filter
    // it replies with a null string, and the wait for the success toast would then fail.
    view->setSaveFileNameAsker([&](QWidget *, const QString &, const QString &name, const QString &filter) {
        proposed = name;
        return filter == QLatin1String("Files(*.csv)") ? answer : QString();
    });
    // With answer still empty, this press acts as a cancelled dialog: a name is proposed, but no
    // task may be left pending. For deals the name ends like "/deal_20261218093015.csv", the kind
    // followed by fourteen digits.
    auto *record = view->findChild<QPushButton *>(QStringLiteral("btnRecord"));
    QTest::mouseClick(record, Qt::LeftButton);
    QVERIFY2(QRegularExpression(QStringLiteral("/%1_\\d{14}\\.csv$").arg(kind)).match(proposed).hasMatch(),
        qPrintable(proposed));
    QCOMPARE(view->baseModel()->pendingTasks(), QList<int>());

    answer = dir.filePath(QStringLiteral("list.csv"));
    QTest::mouseClick(record, Qt::LeftButton);
    // The toast says that 3 rows were exported. It is polled for, as it need not be there when the
    // click returns.
    QTRY_VERIFY(toastTexts().contains(QStringLiteral("已导出3条数据！")));
    QFile written(answer);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // Four lines are one heading line plus the three records; empty parts are skipped, so a final
    // line break does not count.
    QCOMPARE(QString::fromUtf8(written.readAll()).split('\n', Qt::SkipEmptyParts).size(), 4);

    // The directory "missing" is never created, so the file cannot be opened for writing. The
    // expected toast says that the file could not be generated.
    answer = dir.filePath(QStringLiteral("missing/list.csv"));
    QTest::mouseClick(record, Qt::LeftButton);
    QTRY_VERIFY(toastTexts().contains(QStringLiteral("无法生成文件！")));
}

void tst_ReuseDetailViews::sortsOnlyAllowedColumns_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<Columns>("sortable");
    QTest::newRow("executions: account and time") << QStringLiteral("deal") << Columns { 1, 9 };
    QTest::newRow("positions: account alone") << QStringLiteral("position") << Columns { 1 };
}

void tst_ReuseDetailViews::sortsOnlyAllowedColumns()
{
    QFETCH(QString, kind);
    QFETCH(Columns, sortable);
    auto view = makeList(kind);
    QVERIFY(view);
    QHeaderView *header = view->findChild<QTableView *>()->horizontalHeader();
    // sectionViewportPosition() allows for horizontal scrolling. The ten pixels keep the press
    // away from the section's edge, where a header could take it for the start of a resize.
    auto click = [&](int section) {
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(section) + 10, 5));
    };
    legacy::DetailModel *model = view->baseModel();
    const int before = model->currentSortColumn();
    // Column 3 is in neither kind's sortable list. The press must leave no indicator, no pending
    // task and the sort column unchanged.
    click(3);
    QVERIFY(!header->isSortIndicatorShown());
    QCOMPARE(model->pendingTasks(), QList<int>());
    QCOMPARE(model->currentSortColumn(), before);
    for (int column : sortable) {
        click(column);
        QVERIFY(header->isSortIndicatorShown());
        QTRY_COMPARE(model->currentSortColumn(), column);
        QCOMPARE(model->currentSortOrder(), Qt::AscendingOrder);
        click(column);
        QTRY_COMPARE(model->currentSortOrder(), Qt::DescendingOrder);
    }
    // The account column ascending lists A before B.
    click(1);
    QTRY_COMPARE(model->currentSortOrder(), Qt::AscendingOrder);
    QTRY_COMPARE(model->index(0, 1).data().toString(), QStringLiteral("A"));
    QTRY_COMPARE(model->index(2, 1).data().toString(), QStringLiteral("B"));
}

void tst_ReuseDetailViews::codeRefiltersOnEachKeystroke()
{
    auto view = makeList(QStringLiteral("position"));
    QVERIFY(view);
    auto *code = view->findChild<QLineEdit *>(QStringLiteral("lineEditSecurityCode"));
    // The letter is refused by the field, leaving "6", which matches 600000 and 600519 but not
    // 000001. Adding "005" makes "6005", found in 600519 alone. Neither Enter nor a change of
    // focus is needed for the list to follow.
    QTest::keyClicks(code, QStringLiteral("6x"));
    QCOMPARE(code->text(), QStringLiteral("6"));
    QTRY_COMPARE(view->baseModel()->rowCount(), 2);
    QTest::keyClicks(code, QStringLiteral("005"));
    QTRY_COMPARE(view->baseModel()->rowCount(), 1);
    code->clear();
    QTRY_COMPARE(view->baseModel()->rowCount(), 3);
}

void tst_ReuseDetailViews::columnsOfEachSide()
{
    oms::DealDetailWidget kalDeals;
    pre::DealDetailWidget plainDeals;
    pre::PositionDetailWidget plainPositions;
    QCOMPARE(kalDeals.objectName(), QStringLiteral("DealDetailWidget"));
    QCOMPARE(plainPositions.objectName(), QStringLiteral("PositionDetailWidget"));
    // Hidden columns are read from the table's own settings, so these widgets need not be shown or
    // filled. Comparing the whole list also catches a column hidden by mistake.
    auto hidden = [](QWidget &view) {
        Columns columns;
        auto *table = view.findChild<QTableView *>();
        for (int column = 0; column < table->model()->columnCount(); ++column)
            if (table->isColumnHidden(column))
                columns << column;
        return columns;
    };
    QCOMPARE(hidden(kalDeals), Columns { 13 });
    QCOMPARE(hidden(plainDeals), Columns());
    QCOMPARE(hidden(plainPositions), Columns());
}

// The widgets need a QApplication, which QTEST_MAIN creates. The moc include below is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(tst_ReuseDetailViews)
#include "tst_reusedetailviews.moc"
