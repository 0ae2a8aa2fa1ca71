/*
 * Gives a table view its context menu, column chooser and copy support through free functions that
 * keep their data in a caller-owned State. setUp must run first, because buildAndRun fills and
 * shows the menu created there. trigger then acts on an entry by its text alone. The chooser works
 * in plain column numbers, which headers, hiddenColumns and applyHidden all share.
 */
#include "TableMenuSupport.h"

#include "HVTableSettingDialog.h"

#include <QAbstractItemModel>
#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMetaType>
#include <QTableView>

namespace TableMenuSupport {

void setUp(QTableView *view, State &state)
{
    // A queued connection can carry a QList<int> only when the type is registered; repeating the
    // call does no harm.
    qRegisterMetaType<QList<int>>("QList<int>");
    view->setShowGrid(false);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setFocusPolicy(Qt::ClickFocus);
    state.menu = new QMenu(view);
    // Key presses reach the view and mouse events its viewport, so the view's own eventFilter is
    // installed on both.
    view->installEventFilter(view);
    view->viewport()->installEventFilter(view);
    view->setContextMenuPolicy(Qt::CustomContextMenu);
}

// Entries are rebuilt on every call, so the provider may answer differently for each point. The
// point goes only to the provider; the menu itself opens at the cursor.
void buildAndRun(QTableView *, State &state, const QPoint &point)
{
    if (!state.menu->actions().isEmpty())
        state.menu->clear();
    state.menu->addAction(QStringLiteral("定制列"));
    state.menu->addAction(QStringLiteral("复制"));
    if (state.customMenuSet && state.menuProvider) {
        for (const QString &entry : state.menuProvider(point))
            state.menu->addAction(entry);
    }
    state.menu->exec(QCursor::pos());
}

// The built-in texts are tested first, so an owner's entry with the same text never reaches
// menuHandler.
void trigger(QTableView *view, State &state, const QString &text, const std::function<void()> &copy)
{
    if (text == QStringLiteral("定制列")) {
        auto *dialog = new HVTableSettingDialog(headers(view), hiddenColumns(view), nullptr);
        QObject::connect(dialog, SIGNAL(sigHideColumns(QList<int>)), view, SLOT(slotHideColumns(QList<int>)));
        dialog->exec();
    } else if (text == QStringLiteral("复制")) {
        copy();
    } else if (state.customMenuSet && state.menuHandler) {
        state.menuHandler(text);
    }
}

QStringList headers(const QTableView *view)
{
    QStringList list;
    const QAbstractItemModel *model = view->model();
    if (!model)
        return list;
    // Titles "", "A", "" come out as "选中", "A", "列3".
    for (int column = 0; column < model->columnCount(); ++column) {
        const QString text = model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        if (!text.isEmpty())
            list.append(text);
        else if (column == 0)
            list.append(QStringLiteral("选中"));
        else
            // Keep row i standing for column i in the chooser.
            list.append(QStringLiteral("列%1").arg(column + 1));
    }
    return list;
}

QList<int> hiddenColumns(const QTableView *view)
{
    QList<int> hidden;
    const QAbstractItemModel *model = view->model();
    if (!model)
        return hidden;
    for (int column = 0; column < model->columnCount(); ++column) {
        if (view->isColumnHidden(column))
            hidden.append(column);
    }
    return hidden;
}

// Takes the complete hidden set: a column missing from the list is shown again, and numbers past
// the last column have no effect.
void applyHidden(QTableView *view, const QList<int> &hidden)
{
    const QAbstractItemModel *model = view->model();
    if (!model)
        return;
    for (int column = 0; column < model->columnCount(); ++column) {
        if (hidden.contains(column))
            view->hideColumn(column);
        else
            view->showColumn(column);
    }
}

void copyCell(const QModelIndex &index)
{
    if (!index.isValid() || index.row() < 0 || index.column() < 0)
        return;
    QGuiApplication::clipboard()->setText(index.data(Qt::DisplayRole).toString(), QClipboard::Clipboard);
}

bool isCopyKey(QEvent *event)
{
    if (!event || event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    return key->key() == Qt::Key_C && key->modifiers() == Qt::ControlModifier;
}

} // namespace TableMenuSupport
