/*
 * Connects a table view to the shared menu code in TableMenuSupport. The constructor has the menu
 * set up and routes its two signals here: a context-menu request builds and runs the menu, and a
 * triggered entry is passed on by its text. The view itself keeps the state between these calls,
 * namely the owner's two callbacks and the last menu position.
 */
#include "HVTableView.h"

#include "TableMenuSupport.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMenu>

HVTableView::HVTableView(QWidget *parent)
    : QTableView(parent)
    , clipboard(QGuiApplication::clipboard())
{
    TableMenuSupport::State state;
    TableMenuSupport::setUp(this, state);
    menu = state.menu;
    connect(menu, &QMenu::triggered, this, &HVTableView::slotOnActionTrig);
    connect(this, &QWidget::customContextMenuRequested, this, &HVTableView::slotOnMenuAction);
}

HVTableView::~HVTableView()
{
    delete menu;
}

void HVTableView::setCustomMenuFuntion(
    std::function<QStringList(QPoint)> provider, std::function<void(QString)> handler)
{
    menuProvider = std::move(provider);
    menuHandler = std::move(handler);
    // Tells the menu code that the owner has supplied callbacks; a later call replaces both.
    customMenuSet = true;
}

void HVTableView::slotOnMenuAction(const QPoint &point)
{
    // Stored before the menu runs, because copyText looks up its cell from this point. Until the
    // first context menu it is (0, 0), the top-left visible cell.
    lastMenuPos = point;
    TableMenuSupport::State state { menu, customMenuSet, menuProvider, menuHandler };
    TableMenuSupport::buildAndRun(this, state, point);
}

void HVTableView::slotOnActionTrig(QAction *action)
{
    if (!action)
        return;
    TableMenuSupport::State state { menu, customMenuSet, menuProvider, menuHandler };
    TableMenuSupport::trigger(this, state, action->text(), [this] { copyText(); });
}

void HVTableView::slotHideColumns(QList<int> hideColumns)
{
    TableMenuSupport::applyHidden(this, hideColumns);
}

void HVTableView::copyText()
{
    // The cell under the last context menu, for the menu entry and for Ctrl+C alike.
    TableMenuSupport::copyCell(indexAt(lastMenuPos));
}

QStringList HVTableView::getHeaders()
{
    return TableMenuSupport::headers(this);
}

QList<int> HVTableView::getHideColumns()
{
    return TableMenuSupport::hiddenColumns(this);
}

bool HVTableView::eventFilter(QObject *watched, QEvent *event)
{
    if (!watched || !event)
        return false;
    if (TableMenuSupport::isCopyKey(event)) {
        copyText();
        // True consumes the key event, so the watched object does not handle the copy a second
        // time.
        return true;
    }
    return QTableView::eventFilter(watched, event);
}
