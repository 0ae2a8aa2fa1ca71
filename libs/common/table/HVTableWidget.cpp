/*
 * Gives an item-based table the same menu and copy handling as HVTableView, through the same
 * TableMenuSupport calls. A context-menu request builds and runs the menu, and a triggered entry
 * comes back by its text, with copyText passed along as the copy action. Unlike the view, it
 * stores no menu position, since copying works on the current cell.
 */
#include "HVTableWidget.h"

#include "TableMenuSupport.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMenu>

HVTableWidget::HVTableWidget(QWidget *parent)
    : QTableWidget(parent)
    , clipboard(QGuiApplication::clipboard())
{
    TableMenuSupport::State state;
    TableMenuSupport::setUp(this, state);
    menu = state.menu;
    connect(menu, &QMenu::triggered, this, &HVTableWidget::slotOnActionTrig);
    connect(this, &QWidget::customContextMenuRequested, this, &HVTableWidget::slotOnMenuAction);
}

HVTableWidget::~HVTableWidget()
{
    delete menu;
}

void HVTableWidget::setCustomMenuFuntion(
    std::function<QStringList(QPoint)> provider, std::function<void(QString)> handler)
{
    menuProvider = std::move(provider);
    menuHandler = std::move(handler);
    // Set together with both callbacks and never cleared, so the owner's entries stay in force
    // until another call replaces them.
    customMenuSet = true;
}

void HVTableWidget::slotOnMenuAction(const QPoint &point)
{
    TableMenuSupport::State state { menu, customMenuSet, menuProvider, menuHandler };
    TableMenuSupport::buildAndRun(this, state, point);
}

void HVTableWidget::slotOnActionTrig(QAction *action)
{
    if (!action)
        return;
    // The state is put together anew for each call, so callbacks set since the last menu are the
    // ones used.
    TableMenuSupport::State state { menu, customMenuSet, menuProvider, menuHandler };
    TableMenuSupport::trigger(this, state, action->text(), [this] { copyText(); });
}

void HVTableWidget::slotHideColumns(QList<int> hideColumns)
{
    TableMenuSupport::applyHidden(this, hideColumns);
}

void HVTableWidget::copyText()
{
    // The current cell, for the menu entry and for Ctrl+C alike.
    TableMenuSupport::copyCell(currentIndex());
}

QStringList HVTableWidget::getHeaders()
{
    return TableMenuSupport::headers(this);
}

QList<int> HVTableWidget::getHideColumns()
{
    return TableMenuSupport::hiddenColumns(this);
}

bool HVTableWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (!watched || !event)
        return false;
    if (TableMenuSupport::isCopyKey(event)) {
        copyText();
        // The event stops here after copying; other events go on to the base class.
        return true;
    }
    return QTableWidget::eventFilter(watched, event);
}
