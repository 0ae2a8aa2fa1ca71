#pragma once

#include "VexReuseGlobal.h"

#include <QHeaderView>
#include <QStyledItemDelegate>

// The check box of an order row (column 0): painted as a check-box indicator, and a press on it ticks or unticks
// the row. A row at -1 cannot be cancelled: its box stays and the cursor turns to "forbidden" over it.
class VEXREUSE_EXPORT EntrustDetailDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit EntrustDetailDelegate(QObject *parent = nullptr);
    ~EntrustDetailDelegate() override;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
        const QModelIndex &index) override;

    // The 13 x 13 box centred in a cell.
    static QRect checkBoxRect(const QRect &cell);

signals:
    // 0 arrow, 1 pointing hand, 2 forbidden
    void cursorChanged(int);
};

namespace legacy {

// The order list's horizontal header: a check-all box in section 0 (0 unticked, 1 partly, 2 ticked) and sorting
// on the account (2) and time (11) columns only.
class VEXREUSE_EXPORT EntrustDetailHeaderView : public QHeaderView
{
    Q_OBJECT

public:
    explicit EntrustDetailHeaderView(Qt::Orientation orientation, QWidget *parent = nullptr);
    ~EntrustDetailHeaderView() override;

    void setCheckState(int state);
    int currentCheckState() const { return checkState; }
    QRect checkBoxRect() const { return checkRect; }

signals:
    void stateChanged(int state);
    void columnClicked(int column);

public slots:
    void slotStateChanged(int state);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

private:
    int checkState = 0;
    mutable QRect checkRect;
};

} // namespace legacy
