#pragma once

#include "VexCommonGlobal.h"

#include <QFont>
#include <QHash>
#include <QStaticText>
#include <QStyledItemDelegate>
#include <QVector>

// The item delegate of the terminal's tables: paints every cell from the model's roles in the skin's colours,
// with a check-box column (values in Qt::UserRole: -1 none, 0 unchecked, 2 checked), progress-bar columns
// (a map {"min","max","value"} in Qt::UserRole), text cells and its own grid lines.
class VEXCOMMON_EXPORT HVCommonDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit HVCommonDelegate(int checkColumn = -1, QObject *parent = nullptr);
    ~HVCommonDelegate() override;

    void setColumnShowProgress(int column);
    void setShowSelectItemColor(bool show);
    QVector<int> progressColumns() const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
        const QModelIndex &index) override;

    // The percentage a progress cell shows: value * 100 / (max - min), 0 when the span is not positive.
    static qint64 progressPercent(const QVariantMap &progress);

signals:
    // 0 not over a check box, 1 over an enabled one, 2 over a disabled one (check value -1).
    void cursorChanged(int shape);
    void itemClicked();

private:
    void paintProgress(QPainter *painter, const QRect &cell, const QModelIndex &index) const;
    // Draws one line of text as QPainter::drawText(rect, flags, text) would, from a laid-out text kept per text:
    // a table repaints the same texts again and again, and laying them out is most of a cell's cost.
    void drawCellText(QPainter *painter, const QRect &rect, int flags, const QString &text) const;

    int m_checkColumn;
    QVector<int> m_progressColumns;
    bool m_showSelectItemColor = false;
    mutable QHash<QString, QStaticText> m_texts; // laid out in m_textFont
    mutable QFont m_textFont;
};

// A delegate that gives every item a height of 44 pixels.
class VEXCOMMON_EXPORT HVTreeDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit HVTreeDelegate(QObject *parent = nullptr);
    ~HVTreeDelegate() override;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
