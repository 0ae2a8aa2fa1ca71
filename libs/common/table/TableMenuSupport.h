#pragma once

#include <QList>
#include <QModelIndex>
#include <QPoint>
#include <QStringList>

#include <functional>

class QEvent;
class QMenu;
class QTableView;

// The behaviour HVTableView and HVTableWidget share: the context menu with "定制列" and "复制" plus the owner's
// entries, the column chooser and Ctrl+C.
namespace TableMenuSupport {

struct State
{
    QMenu *menu = nullptr;
    bool customMenuSet = false;
    std::function<QStringList(QPoint)> menuProvider;
    std::function<void(QString)> menuHandler;
};

void setUp(QTableView *view, State &state);
void buildAndRun(QTableView *view, State &state, const QPoint &point);
// What the chosen entry does; `copy` copies the view's cell.
void trigger(QTableView *view, State &state, const QString &text, const std::function<void()> &copy);
QStringList headers(const QTableView *view);
QList<int> hiddenColumns(const QTableView *view);
void applyHidden(QTableView *view, const QList<int> &hidden);
void copyCell(const QModelIndex &index);
// True for Ctrl+C with no further modifier.
bool isCopyKey(QEvent *event);

} // namespace TableMenuSupport
