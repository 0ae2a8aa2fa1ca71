#pragma once

#include "VexCommonGlobal.h"

#include <QHeaderView>
#include <QStyledItemDelegate>

// Delegate for order tables whose column 0 carries a check box per order (Qt::UserRole: -1 none, 0 off, 2 on):
// Qt's own item painting with the box drawn over it; clicks on the box pick and unpick the row.
class VEXCOMMON_EXPORT EntrustDetailDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    EntrustDetailDelegate(int api, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
        const QModelIndex &index) override;

signals:
    // 0 not over a check box, 1 over an enabled one, 2 over a disabled one.
    void cursorChanged(int shape);

private:
    int api;
};

// Header for order tables: a select-all box in section 0 and sorting of the order data set's sortable columns.
class VEXCOMMON_EXPORT EntrustDetailHeader : public QHeaderView
{
    Q_OBJECT

public:
    EntrustDetailHeader(int api, Qt::Orientation orientation, QWidget *parent = nullptr);

    void setCheckState(int state);
    int checkState() const;

public slots:
    void slotStateChanged(int state);

signals:
    void stateChanged(int state);
    void columnClicked(int column);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

private:
    int m_checkState = 0;
    mutable QRect checkRect;
    int api;
};
