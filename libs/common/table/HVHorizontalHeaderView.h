#pragma once

#include "VexCommonGlobal.h"

#include <QHeaderView>
#include <QMap>
#include <QVector>

// The horizontal header of the terminal's tables: sections painted in the skin's colours, an optional select-all
// check box in one column, per-column alignment, editable marks and sortable columns. A click on a sortable
// column flips the indicator and reports the column; the owner sorts its model.
class VEXCOMMON_EXPORT HVHorizontalHeaderView : public QHeaderView
{
    Q_OBJECT

public:
    explicit HVHorizontalHeaderView(int checkColumn = -1, QWidget *parent = nullptr);
    HVHorizontalHeaderView(bool roundedTop, int checkColumn, QWidget *parent);
    ~HVHorizontalHeaderView() override;

    void setColumnAlignment(int column, int alignment);
    void setColumnEditable(int column);
    void setColumnSortable(int column, Qt::SortOrder order);

    int checkState() const;
    // Where the check box was last painted, in header coordinates; null before its first paint.
    QRect checkRect() const;

public slots:
    void slotGlobalCheckstateChanged(int checkstate);

signals:
    void globalCheckstateChanged(int checkstate);
    void columnClicked(int column);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

private:
    void repaintSection(int logicalIndex);

    int m_checkState = 0;
    int m_checkColumn;
    mutable QRect m_checkRect;
    QVector<int> m_editableColumns;
    QVector<int> m_sortableColumns;
    QMap<int, int> m_columnAlignments;
    bool m_roundedTop = false;
};
