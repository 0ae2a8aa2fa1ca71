#pragma once

#include "VexCommonGlobal.h"

#include <QTableView>

#include <functional>

class QClipboard;
class QMenu;

// The terminal's table: a context menu with "定制列" (the column chooser) and "复制" (copy one cell) followed by
// the owner's entries, and Ctrl+C copying one cell. The owner installs the model, header and delegate.
class VEXCOMMON_EXPORT HVTableView : public QTableView
{
    Q_OBJECT

public:
    explicit HVTableView(QWidget *parent = nullptr);
    ~HVTableView() override;

    void setCustomMenuFuntion(
        std::function<QStringList(QPoint)> menuProvider, std::function<void(QString)> menuHandler);

    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void slotOnMenuAction(const QPoint &point);
    void slotOnActionTrig(QAction *action);
    void slotHideColumns(QList<int> hideColumns);

private:
    void copyText();
    QStringList getHeaders();
    QList<int> getHideColumns();

    QClipboard *clipboard;
    QMenu *menu;
    bool customMenuSet = false;
    std::function<QStringList(QPoint)> menuProvider;
    std::function<void(QString)> menuHandler;
    QPoint lastMenuPos;
};
