/*
 * Drives the table views, their header, delegates, dialogs and small widgets with synthetic
 * clicks, keys and signals, then checks the texts, signals and model data that come back. Menu
 * cases go in two steps: openMenu emits the context menu request and reads the entries, then
 * choose triggers an entry of the menu still owned by the view, so the order of the two calls
 * matters. Cell texts name their own row and column, which makes a wrong cell visible in the
 * failure message. The clipboard outlives the cases, so the copy cases write a known text before
 * they check that nothing was copied.
 */
#include <CheckBoxWidget.h>
#include <HVCommonDelegate.h>
#include <HVCommonDialog.h>
#include <HVHorizontalHeaderView.h>
#include <HVPointButton.h>
#include <HVTableSettingDialog.h>
#include <HVTableView.h>
#include <HVTableWidget.h>
#include <VexLoadingWidget.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// Three columns, the second without a header text; cell texts "r<row>c<column>".
std::unique_ptr<QStandardItemModel> tableModel(int rows = 3)
{
    // The caller owns the model, while the model owns the items set into it. Callers declare the
    // model before the view, so the view is destroyed first and does not outlive its data.
    auto model = std::make_unique<QStandardItemModel>(rows, 3);
    model->setHorizontalHeaderLabels({ QStringLiteral("代码"), QString(), QStringLiteral("名称") });
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < 3; ++c)
            model->setItem(r, c, new QStandardItem(QStringLiteral("r%1c%2").arg(r).arg(c)));
    }
    return model;
}

// Runs `inspect` on the context menu that the view opens, then closes it.
QStringList openMenu(QTableView *view, const QPoint &at, const std::function<void(QMenu *)> &inspect = {})
{
    // Stays empty when no menu turns up, so the caller's comparison with the expected entries
    // fails instead of passing by accident.
    QStringList texts;
    // Queued before the emit because the emit is expected to block while the menu is open; the
    // timer then fires in the menu's own event loop. The lambda holds locals by reference, so it
    // has to run before this function returns.
    QTimer::singleShot(0, [&] {
        auto *menu = view->findChild<QMenu *>();
        if (!menu)
            return;
        for (QAction *action : menu->actions())
            texts << action->text();
        // Closing lets the blocked emit return. The inspect callback still runs inside this timer
        // call, on a menu that is already closed but not yet destroyed.
        menu->close();
        if (inspect)
            inspect(menu);
    });
    emit view->customContextMenuRequested(at);
    return texts;
}

// Emits the menu's triggered signal by hand, so the menu need not be visible, but it must exist as
// a child of the view: call openMenu first. Entries with equal texts are told apart by occurrence,
// counted from 0.
void choose(QTableView *view, const QString &text, int occurrence = 0)
{
    QMenu *menu = view->findChild<QMenu *>();
    int seen = 0;
    for (QAction *action : menu->actions()) {
        // The counter moves only on a matching text, because && skips the right side otherwise.
        // For occurrence 1 and two equal entries the tests are 0 == 1, then 1 == 1, so the second
        // entry is taken.
        if (action->text() == text && seen++ == occurrence) {
            emit menu->triggered(action);
            return;
        }
    }
    // QFAIL records the failure and returns from this helper only; the calling case runs on to its
    // next check.
    QFAIL("no such entry");
}

// The result is in viewport coordinates, so clicks that use it have to go to view->viewport() and
// not to the view itself.
QPoint cellCenter(QTableView *view, int row, int column)
{
    return view->visualRect(view->model()->index(row, column)).center();
}

// Returning true from closeDialog keeps the dialog open, and the counter shows that the close
// button did ask. dialogFrame uses it against the plain dialog, which closes.
class VetoDialog : public HVCommonDialog
{
public:
    using HVCommonDialog::HVCommonDialog;
    int asked = 0;
    bool closeDialog() override
    {
        ++asked;
        return true;
    }
};

} // namespace

// QtTest runs the private slots as cases in the order declared here. A slot with the suffix _data
// is no case of its own: it fills the table that the slot of the same name without the suffix is
// run over, once per row.
class TestHVTables : public QObject
{
    Q_OBJECT

private slots:
    void menuHasFixedEntriesThenTheOwners();
    void copyTakesTheCellUnderTheMenu();
    void controlCCopiesOneCell();
    void chooserHidesTheUncheckedColumns();
    void chooserWithoutColumns();
    void chooserRunFromTheMenu();

    void headerCheckBoxCycles();
    void headerSortFlipsAndReports();
    void disabledHeaderEmitsNothing();

    void progressPercent_data();
    void progressPercent();
    void checkCellsToggleOnClick();
    void delegatesPaint();

    void dialogFrame();
    void loadingWidgetTurns();
    void pointButtonPaintsADot();
};

void TestHVTables::menuHasFixedEntriesThenTheOwners()
{
    auto model = tableModel();
    HVTableView view;
    view.setModel(model.get());
    // Watches the model's signals and indexes for as long as it lives and fails the running case
    // when the model contract is broken.
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    view.show();
    QCOMPARE(openMenu(&view, QPoint(1, 1)), (QStringList { "定制列", "复制" }));
    QAction unknown(QStringLiteral("撤单"));
    // Hands the slot an action that is in no menu, which it has to survive. The call goes by name,
    // so invokeMethod returns false if the slot's name or argument type changes.
    QVERIFY(QMetaObject::invokeMethod(&view, "slotOnActionTrig", Q_ARG(QAction *, &unknown)));

    QStringList handled;
    // The first callback supplies the extra entries for the clicked point, the second receives the
    // text of the chosen one. The same text is given twice on purpose: neither entry may be merged
    // away or lose its handler.
    view.setCustomMenuFuntion(
        [](QPoint) {
            return QStringList { "下单", "下单" };
        },
        [&handled](QString text) { handled << text; });
    QCOMPARE(openMenu(&view, QPoint(1, 1)), (QStringList { "定制列", "复制", "下单", "下单" }));
    choose(&view, QStringLiteral("下单"), 0);
    choose(&view, QStringLiteral("下单"), 1);
    QCOMPARE(handled, (QStringList { "下单", "下单" }));
}

void TestHVTables::copyTakesTheCellUnderTheMenu()
{
    auto model = tableModel();
    HVTableView view;
    view.setModel(model.get());
    view.resize(400, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QClipboard *clipboard = QGuiApplication::clipboard();

    // The menu position decides what is copied, not the selection: nothing is selected here, and
    // the centre of row 1, column 2 has to give r1c2.
    openMenu(&view, cellCenter(&view, 1, 2));
    choose(&view, QStringLiteral("复制"));
    QCOMPARE(clipboard->text(), QStringLiteral("r1c2"));

    // Below the last row there is no cell: nothing is copied.
    clipboard->setText(QStringLiteral("kept"));
    // Three rows fill only the upper part of a view 300 pixels high, so a point two pixels above
    // the lower edge hits no index.
    openMenu(&view, QPoint(5, view.viewport()->height() - 2));
    choose(&view, QStringLiteral("复制"));
    QCOMPARE(clipboard->text(), QStringLiteral("kept"));
}

// The two classes take their cell from different places: the view from the point of its last menu,
// the widget from its current cell.
void TestHVTables::controlCCopiesOneCell()
{
    auto model = tableModel();
    QClipboard *clipboard = QGuiApplication::clipboard();

    HVTableView view;
    view.setModel(model.get());
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Before any menu the view copies the cell at its top-left corner.
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(clipboard->text(), QStringLiteral("r0c0"));
    // Opening the menu is enough to move the copy position; no entry is chosen. The key then takes
    // row 2, column 1.
    openMenu(&view, cellCenter(&view, 2, 1));
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(clipboard->text(), QStringLiteral("r2c1"));
    clipboard->setText(QStringLiteral("kept"));
    // An extra Shift makes it another key combination, so the clipboard has to keep the text set
    // just before.
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(clipboard->text(), QStringLiteral("kept"));

    HVTableWidget widget;
    widget.setRowCount(2);
    widget.setColumnCount(2);
    widget.setItem(1, 1, new QTableWidgetItem(QStringLiteral("current")));
    widget.show();
    // Without a current cell there would be nothing for the widget to copy, as no menu has been
    // opened on it.
    widget.setCurrentCell(1, 1);
    QTest::keyClick(&widget, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(clipboard->text(), QStringLiteral("current"));
}

void TestHVTables::chooserHidesTheUncheckedColumns()
{
    // The second argument lists the hidden columns by index, so only the middle row starts without
    // its check mark.
    HVTableSettingDialog dialog({ "选中", "列2", "名称" }, { 1 }, nullptr);
    // The dialog lives on the stack. With the attribute left on, closing it would delete an object
    // that was not made with new, and the later clicks would reach a dead dialog.
    dialog.setAttribute(Qt::WA_DeleteOnClose, false);
    QSignalSpy hidden(&dialog, &HVTableSettingDialog::sigHideColumns);
    auto *table = dialog.findChild<QTableWidget *>(QStringLiteral("tableWidget_visibleColumn"));
    QCOMPARE(table->rowCount(), 3);
    QCOMPARE(table->item(2, 1)->text(), QStringLiteral("名称"));
    // In the chooser's table, column 0 holds a check box widget and column 1 the name. Checked
    // means visible, so hidden column 1 is the unchecked one.
    QVERIFY(!qobject_cast<CheckBoxWidget *>(table->cellWidget(1, 0))->isChecked());

    // Unchanged and confirmed: the hidden column is reported again.
    dialog.findChild<QPushButton *>(QStringLiteral("pushButton_ok"))->click();
    QCOMPARE(hidden.count(), 1);
    QCOMPARE(hidden.at(0).at(0).value<QList<int>>(), QList<int> { 1 });

    // The dialog is not shown in this case; click() on an enabled button emits its signal all the
    // same.
    dialog.findChild<QPushButton *>(QStringLiteral("pushButton_unSelectAll"))->click();
    dialog.findChild<QPushButton *>(QStringLiteral("pushButton_ok"))->click();
    QCOMPARE(hidden.at(1).at(0).value<QList<int>>(), (QList<int> { 0, 1, 2 }));
    dialog.findChild<QPushButton *>(QStringLiteral("pushButton_selectAll"))->click();
    dialog.findChild<QPushButton *>(QStringLiteral("pushButton_ok"))->click();
    // With nothing hidden the signal still comes, carrying an empty list. A receiver needs it to
    // show columns again that were hidden before.
    QCOMPARE(hidden.at(2).at(0).value<QList<int>>(), QList<int> {});

    dialog.findChild<QPushButton *>(QStringLiteral("pushButton_cancel"))->click();
    dialog.findChild<QPushButton *>(QStringLiteral("btnClose"))->click();
    // Still 3, one for each confirmation: neither cancelling nor the close button reports columns.
    QCOMPARE(hidden.count(), 3);
}

// With no columns at all, confirming must still emit exactly one signal, with an empty list, and
// must not stumble over the empty table.
void TestHVTables::chooserWithoutColumns()
{
    HVTableSettingDialog dialog({}, {}, nullptr);
    dialog.setAttribute(Qt::WA_DeleteOnClose, false);
    QSignalSpy hidden(&dialog, &HVTableSettingDialog::sigHideColumns);
    QCOMPARE(dialog.findChild<QTableWidget *>(QStringLiteral("tableWidget_visibleColumn"))->rowCount(), 0);
    dialog.findChild<QPushButton *>(QStringLiteral("pushButton_ok"))->click();
    QCOMPARE(hidden.count(), 1);
    QVERIFY(hidden.at(0).at(0).value<QList<int>>().isEmpty());
}

void TestHVTables::chooserRunFromTheMenu()
{
    auto model = tableModel();
    HVTableView view;
    view.setModel(model.get());
    // Hidden directly on the view, so the chooser has to read the view's present state and start
    // with this column unchecked.
    view.hideColumn(0);
    view.show();
    openMenu(&view, QPoint(1, 1));
    QStringList rows;
    // Finds the dialog and answers it from inside the dialog's event loop. It reposts itself by
    // reference, so it must stay alive until the dialog has been answered; choose does not come
    // back before that.
    std::function<void()> answer = [&rows, &answer] {
        HVTableSettingDialog *dialog = nullptr;
        for (QWidget *top : QApplication::topLevelWidgets()) {
            // The visibility test skips a chooser that exists but is closed or not yet shown. Its
            // buttons would answer nobody.
            if (auto *found = qobject_cast<HVTableSettingDialog *>(top); found && found->isVisible())
                dialog = found;
        }
        if (!dialog) {
            // The dialog may not be up at the first shot, so the search repeats every 10 ms until
            // it is.
            QTimer::singleShot(10, answer);
            return;
        }
        auto *table = dialog->findChild<QTableWidget *>(QStringLiteral("tableWidget_visibleColumn"));
        // The empty header of column 1 shows up here as 列2, its position counted from 1.
        for (int row = 0; row < table->rowCount(); ++row)
            rows << table->item(row, 1)->text();
        // Show the first column again, hide the last.
        qobject_cast<CheckBoxWidget *>(table->cellWidget(0, 0))->setChecked(true);
        qobject_cast<CheckBoxWidget *>(table->cellWidget(2, 0))->setChecked(false);
        dialog->findChild<QPushButton *>(QStringLiteral("pushButton_ok"))->click();
    };
    // Has to be queued before choose, which blocks in the dialog; a timer started after it would
    // come too late to answer.
    QTimer::singleShot(0, answer);
    choose(&view, QStringLiteral("定制列"));
    // A column without a header text keeps its row, so row i still stands for column i.
    QCOMPARE(rows, (QStringList { "代码", "列2", "名称" }));
    // Column 0 was hidden and is shown again, column 1 was not touched, and column 2 is hidden by
    // the answer.
    QVERIFY(!view.isColumnHidden(0));
    QVERIFY(!view.isColumnHidden(1));
    QVERIFY(view.isColumnHidden(2));
}

void TestHVTables::headerCheckBoxCycles()
{
    auto model = tableModel();
    QTableView view;
    // The first argument is the column that carries the check box in its header;
    // headerSortFlipsAndReports passes -1 to have none.
    auto *header = new HVHorizontalHeaderView(0, &view);
    view.setHorizontalHeader(header);
    view.setModel(model.get());
    header->setColumnSortable(0, Qt::AscendingOrder);
    view.resize(400, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // The clicks below aim at this rectangle, and a null one would put them in the wrong place, so
    // wait until the header has set it.
    QTRY_VERIFY(!header->checkRect().isNull());

    QSignalSpy global(header, &HVHorizontalHeaderView::globalCheckstateChanged);
    QSignalSpy clicked(header, &HVHorizontalHeaderView::columnClicked);
    const QPoint box = header->checkRect().center();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, box);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, box);
    // Sets the partial state from outside, as an owner does when only some rows are checked. The
    // count staying at 2 shows that this path emits nothing, which keeps header and owner from
    // answering each other in a loop.
    header->slotGlobalCheckstateChanged(1);
    QCOMPARE(global.count(), 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, box);
    QCOMPARE(global.count(), 3);
    // The states are those of Qt::CheckState: the first click goes from 0 to 2, the second from 2
    // to 0, and the third from the partial 1 to 2.
    QCOMPARE(global.at(0).at(0).toInt(), 2);
    QCOMPARE(global.at(1).at(0).toInt(), 0);
    QCOMPARE(global.at(2).at(0).toInt(), 2);

    // Outside the box the check column does not toggle, but it still sorts.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionPosition(0) + 2, 2));
    QCOMPARE(global.count(), 3);
    // Three clicks in the box plus one outside: a click that toggles the box reports its column as
    // well.
    QCOMPARE(clicked.count(), 4);
}

void TestHVTables::headerSortFlipsAndReports()
{
    auto model = tableModel();
    QTableView view;
    auto *header = new HVHorizontalHeaderView(-1, &view);
    view.setHorizontalHeader(header);
    view.setModel(model.get());
    // The first sortable column also becomes the sorted one. The calls for column 2 leave the
    // indicator on section 1, ascending.
    header->setColumnSortable(1, Qt::AscendingOrder);
    header->setColumnSortable(2, Qt::DescendingOrder);
    // Registering a column twice must not count twice: each later click on section 2 still gives
    // one signal.
    header->setColumnSortable(2, Qt::DescendingOrder);
    header->setColumnAlignment(1, Qt::AlignLeft);
    header->setColumnAlignment(1, Qt::AlignRight);
    header->setColumnEditable(2);
    QCOMPARE(header->sortIndicatorSection(), 1);
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
    view.resize(400, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Grabbing forces a paint, which runs the drawing of the aligned and the editable sections;
    // only a non-null picture is asked for.
    QVERIFY(!header->grab().isNull());

    QSignalSpy clicked(header, &HVHorizontalHeaderView::columnClicked);
    QSignalSpy global(header, &HVHorizontalHeaderView::globalCheckstateChanged);
    auto clickSection = [header](int section) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(section) + header->sectionSize(section) / 2, 5));
    };
    // Moving to another column takes the order registered for it, here descending. Only a second
    // click on the same column flips the order.
    clickSection(2);
    QCOMPARE(header->sortIndicatorSection(), 2);
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    clickSection(2);
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
    clickSection(0); // not sortable
    // Two clicks on section 2 count; the one on section 0 does not, since that column was not
    // registered as sortable.
    QCOMPARE(clicked.count(), 2);
    QCOMPARE(clicked.at(0).at(0).toInt(), 2);
    QCOMPARE(global.count(), 0);
}

void TestHVTables::disabledHeaderEmitsNothing()
{
    auto model = tableModel();
    QTableView view;
    auto *header = new HVHorizontalHeaderView(0, &view);
    view.setHorizontalHeader(header);
    view.setModel(model.get());
    header->setColumnSortable(0, Qt::AscendingOrder);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTRY_VERIFY(!header->checkRect().isNull());
    // Disabled only after the check rectangle is known, so the click does land on the box and
    // nothing but the disabled state can stop it.
    header->setEnabled(false);
    QSignalSpy clicked(header, &HVHorizontalHeaderView::columnClicked);
    QSignalSpy global(header, &HVHorizontalHeaderView::globalCheckstateChanged);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, header->checkRect().center());
    // Counts are not negative, so a sum of 0 means that both signals stayed silent.
    QCOMPARE(clicked.count() + global.count(), 0);
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
}

void TestHVTables::progressPercent_data()
{
    QTest::addColumn<qlonglong>("min");
    QTest::addColumn<qlonglong>("max");
    QTest::addColumn<qlonglong>("value");
    QTest::addColumn<qlonglong>("percent");
    // The expected values follow value * 100 / (max - min), with 0 where the span is 0. The row
    // "half" gives 100 * 100 / 200 = 50, and with min 50 and max 150 the value 100 gives 100 * 100
    // / 100 = 100.
    QTest::newRow("no span") << 0LL << 0LL << 5LL << 0LL;
    QTest::newRow("half") << 0LL << 200LL << 100LL << 50LL;
    QTest::newRow("value is not reduced by min") << 50LL << 150LL << 100LL << 100LL;
    QTest::newRow("negative") << 0LL << 100LL << -5LL << -5LL;
    QTest::newRow("above 100 is not clamped") << 0LL << 100LL << 150LL << 150LL;
    // 30000000 * 100 is 3000000000, above the 32-bit limit of 2147483647, so the product has to be
    // formed in 64 bits.
    QTest::newRow("large quantities do not overflow") << 0LL << 30000000LL << 30000000LL << 100LL;
}

void TestHVTables::progressPercent()
{
    QFETCH(qlonglong, min);
    QFETCH(qlonglong, max);
    QFETCH(qlonglong, value);
    QFETCH(qlonglong, percent);
    const QVariantMap progress { { "min", min }, { "max", max }, { "value", value } };
    QCOMPARE(HVCommonDelegate::progressPercent(progress), percent);
}

void TestHVTables::checkCellsToggleOnClick()
{
    QStandardItemModel model(4, 2);
    // Only 0 and 2 are states a click may switch. -1 stands for a disabled box, and 1 also has to
    // stay as it is.
    const int values[] = { 0, 2, -1, 1 };
    for (int row = 0; row < 4; ++row) {
        auto *item = new QStandardItem;
        item->setData(values[row], Qt::UserRole);
        model.setItem(row, 0, item);
    }
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QTableView view;
    HVCommonDelegate delegate(0);
    view.setModel(&model);
    view.setItemDelegate(&delegate);
    view.resize(300, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    QSignalSpy cursor(&delegate, &HVCommonDelegate::cursorChanged);
    for (int row = 0; row < 4; ++row)
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, cellCenter(&view, row, 0));
    // Unchecked becomes 2 and checked becomes 0, while the last two rows keep their values.
    QCOMPARE(model.item(0, 0)->data(Qt::UserRole).toInt(), 2);
    QCOMPARE(model.item(1, 0)->data(Qt::UserRole).toInt(), 0);
    QCOMPARE(model.item(2, 0)->data(Qt::UserRole).toInt(), -1);
    QCOMPARE(model.item(3, 0)->data(Qt::UserRole).toInt(), 1);
    QList<int> reports;
    for (const auto &args : cursor)
        reports << args.at(0).toInt();
    QVERIFY2(reports.contains(2), "a disabled box reports 2");
    // Two reports of 1 match the two rows that can be toggled.
    QCOMPARE(reports.count(1), 2);

    // Outside the square: 0; another column: no report at all.
    cursor.clear();
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(model.index(0, 0)).topLeft() + QPoint(1, 1));
    QCOMPARE(cursor.count(), 1);
    QCOMPARE(cursor.at(0).at(0).toInt(), 0);
    // Row 0 has been 2 since the first round of clicks; a toggle here would have turned it to 0.
    QCOMPARE(model.item(0, 0)->data(Qt::UserRole).toInt(), 2);
    cursor.clear();
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, cellCenter(&view, 0, 1));
    QCOMPARE(cursor.count(), 0);
}

// Checks no pixels: the grab sends every kind of cell through the paint code, and a null picture
// or a crash is the failure. The data covers a checked and a disabled box, a progress of 50, a
// negative progress, an aligned text and a coloured background.
void TestHVTables::delegatesPaint()
{
    QStandardItemModel model(2, 3);
    model.setData(model.index(0, 0), 2, Qt::UserRole);
    model.setData(model.index(1, 0), -1, Qt::UserRole);
    model.setData(model.index(0, 1), QVariantMap { { "min", 0 }, { "max", 200 }, { "value", 100 } }, Qt::UserRole);
    model.setData(model.index(1, 1), QVariantMap { { "min", 0 }, { "max", 100 }, { "value", -3 } }, Qt::UserRole);
    model.setData(model.index(0, 2), QStringLiteral("10.500"));
    model.setData(model.index(0, 2), int(Qt::AlignRight | Qt::AlignVCenter), Qt::TextAlignmentRole);
    model.setData(model.index(1, 2), QColor(Qt::red), Qt::BackgroundRole);
    HVTableView view;
    HVCommonDelegate delegate(0);
    delegate.setColumnShowProgress(1);
    // Naming the same column again must leave one entry, as the size check below shows.
    delegate.setColumnShowProgress(1);
    delegate.setShowSelectItemColor(true);
    QCOMPARE(delegate.progressColumns().size(), 1);
    view.setModel(&model);
    view.setItemDelegate(&delegate);
    // A selected row is needed for the selection colour switched on above to be drawn.
    view.selectRow(0);
    view.resize(400, 120);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QVERIFY(!view.grab().isNull());

    HVTreeDelegate tree;
    QStyleOptionViewItem option;
    // The width of 123 is handed through from the option, while the height comes out as 44
    // although the rectangle is only 10 high.
    option.rect = QRect(0, 0, 123, 10);
    QCOMPARE(tree.sizeHint(option, model.index(0, 2)), QSize(123, 44));
}

void TestHVTables::dialogFrame()
{
    HVCommonDialog dialog(QStringLiteral("标题一"), true, nullptr);
    QSignalSpy closed(&dialog, &HVCommonDialog::sigCloseUi);
    QSignalSpy finished(&dialog, &QDialog::finished);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("orderConfirm"));
    content->resize(300, 200);
    dialog.setContentWidget(content);
    // The frame adds 30 pixels of height above the content's 200 and nothing to its width. The
    // dialog also takes over the content's object name.
    QCOMPARE(dialog.size(), QSize(300, 230));
    QCOMPARE(dialog.objectName(), QStringLiteral("orderConfirm"));
    QCOMPARE(dialog.titleText(), QStringLiteral("标题一"));
    dialog.show();
    dialog.findChild<QPushButton *>(QStringLiteral("btnClose"))->click();
    QCOMPARE(closed.count(), 1);
    QCOMPARE(finished.count(), 1);
    // 0 is QDialog::Rejected: closing by the button does not count as accepting.
    QCOMPARE(finished.at(0).at(0).toInt(), 0);

    VetoDialog veto(QStringLiteral("标题二"), true, nullptr);
    QSignalSpy vetoClosed(&veto, &HVCommonDialog::sigCloseUi);
    veto.show();
    veto.findChild<QPushButton *>(QStringLiteral("btnClose"))->click();
    QCOMPARE(veto.asked, 1);
    // After a refusal the dialog stays up and sigCloseUi is not sent, so an owner does not drop a
    // dialog that is still open.
    QVERIFY(veto.isVisible());
    QCOMPARE(vetoClosed.count(), 0);

    HVCommonDialog noClose(QString(), false, nullptr);
    // isVisible() is false for each child of a hidden dialog, so without show() the next check
    // would pass for a visible button too.
    noClose.show();
    QVERIFY(!noClose.findChild<QPushButton *>(QStringLiteral("btnClose"))->isVisible());
}

void TestHVTables::loadingWidgetTurns()
{
    VexLoadingWidget loading;
    QList<int> angles;
    // Twelve steps of 30 make 360, which wraps to 0; the thirteenth shows that the turn goes on at
    // 30. No event loop runs between the calls, so the widget's own timer cannot add a step.
    for (int step = 0; step < 13; ++step) {
        QMetaObject::invokeMethod(&loading, "slotTimeout");
        angles << loading.angle();
    }
    QCOMPARE(angles, (QList<int> { 30, 60, 90, 120, 150, 180, 210, 240, 270, 300, 330, 0, 30 }));
    loading.resize(200, 200);
    QVERIFY(!loading.grab().isNull());
}

void TestHVTables::pointButtonPaintsADot()
{
    HVPointButton button;
    QPushButton plain;
    // Same text and same size for both, so that any difference between the pictures can only come
    // from the dot.
    for (QPushButton *b : { static_cast<QPushButton *>(&button), &plain }) {
        b->setText(QStringLiteral("委托"));
        b->resize(80, 30);
    }
    // Until the dot is switched on, the button must look exactly like a plain QPushButton.
    QCOMPARE(button.grab().toImage(), plain.grab().toImage());
    button.setPointVisible(true);
    QVERIFY(button.pointVisible());
    QVERIFY(button.grab().toImage() != plain.grab().toImage());
}

// The cases need widgets, hence the main function with a QApplication. The class with Q_OBJECT
// sits in a .cpp file, so its generated moc code has to be included after it.
QTEST_MAIN(TestHVTables)
#include "tst_hvtables.moc"
