/*
 * Draws and operates the tick boxes of an order list, one per row through the delegate and a
 * check-all box in the header. The row delegate keeps no state: it reads the state from the model
 * under Qt::UserRole in column 0 and writes a toggle back through setData. The header holds its
 * own state and reports presses through signals. Both place their box with the same rectangle
 * function, so what is painted and what can be pressed coincide.
 */
#include "EntrustDetailParts.h"

#include <QApplication>
#include <QCheckBox>
#include <QMouseEvent>
#include <QPainter>

EntrustDetailDelegate::EntrustDetailDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

EntrustDetailDelegate::~EntrustDetailDelegate() = default;

// Painting and hit testing both use this, so a change here moves both together. A 40 x 30 cell at
// (0, 0) gives (40 - 13) / 2 = 13 and (30 - 13) / 2 = 8, a box at (13, 8).
QRect EntrustDetailDelegate::checkBoxRect(const QRect &cell)
{
    return QRect(cell.left() + (cell.width() - 13) / 2, cell.top() + (cell.height() - 13) / 2, 13, 13);
}

void EntrustDetailDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!index.isValid())
        return;
    if (index.column() != 0) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const int state = index.data(Qt::UserRole).toInt();
    QStyleOptionButton box;
    // Only state 2 is drawn ticked; 0 and -1 look the same, and the cursor alone tells them apart.
    box.rect = checkBoxRect(option.rect);
    box.state = QStyle::State_Enabled | (state == 2 ? QStyle::State_On : QStyle::State_Off);
    // A check box as the widget, so that the style sheet's check-box rules apply.
    QCheckBox styled;
    QApplication::style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, &styled);
    // The base painting is skipped for column 0, so the line along the cell's bottom is drawn
    // here. Save and restore keep the pen from leaking into the next cell.
    painter->save();
    painter->setPen(QColor(QStringLiteral("#44446D")));
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->restore();
}

bool EntrustDetailDelegate::editorEvent(
    QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (index.column() == 0) {
        const QRect box = checkBoxRect(option.rect);
        const int state = index.data(Qt::UserRole).toInt();
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const bool inside = box.contains(static_cast<QMouseEvent *>(event)->pos());
            if (!inside) {
                emit cursorChanged(0);
            } else if (state == -1) {
                emit cursorChanged(2);
            } else if (state == 0 || state == 2) {
                // A press swaps 0 and 2 only; a row at -1 never reaches setData.
                model->setData(index, state == 0 ? 2 : 0, Qt::UserRole);
                emit cursorChanged(1);
            }
            break;
        }
        // A view passes on moves without a pressed button only when mouse tracking is on.
        case QEvent::MouseMove:
            if (!box.contains(static_cast<QMouseEvent *>(event)->pos()))
                emit cursorChanged(0);
            else
                emit cursorChanged(state == -1 ? 2 : 1);
            break;
        case QEvent::Leave:
            emit cursorChanged(0);
            break;
        default:
            break;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

namespace legacy {

EntrustDetailHeaderView::EntrustDetailHeaderView(Qt::Orientation orientation, QWidget *parent)
    : QHeaderView(orientation, parent)
{
    // The indicator starts on the time column, descending and hidden: the first press sorts ascending.
    setSortIndicator(10, Qt::DescendingOrder);
    setSortIndicatorShown(false);
}

EntrustDetailHeaderView::~EntrustDetailHeaderView() = default;

// Emits nothing, so a state set from outside does not echo back as stateChanged.
void EntrustDetailHeaderView::setCheckState(int state)
{
    checkState = state;
    updateSection(0);
}

void EntrustDetailHeaderView::slotStateChanged(int state)
{
    setCheckState(state);
}

void EntrustDetailHeaderView::mousePressEvent(QMouseEvent *event)
{
    const int section = logicalIndexAt(event->pos());
    // The order flips from the last one used on either column: after an ascending press on 2, a
    // press on 11 gives descending. The indicator is set before the signal, so a receiver can read
    // the new order from the header.
    if (section == 2 || section == 11) {
        setSortIndicator(
            section, sortIndicatorOrder() == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder);
        emit columnClicked(section);
    }
    // checkRect comes from the last paint and is empty before the first, when no press can hit it.
    if (isEnabled() && section == 0 && checkRect.contains(event->pos())) {
        // Partly ticked counts as not ticked: 0 and 1 go to 2, and 2 goes to 0.
        checkState = checkState > 1 ? 0 : 2;
        updateSection(0);
        emit stateChanged(checkState);
    }
    QHeaderView::mousePressEvent(event);
}

void EntrustDetailHeaderView::mouseMoveEvent(QMouseEvent *event)
{
    QHeaderView::mouseMoveEvent(event);
}

void EntrustDetailHeaderView::leaveEvent(QEvent *event)
{
    QHeaderView::leaveEvent(event);
}

void EntrustDetailHeaderView::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    painter->save();
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    if (logicalIndex != 0)
        return;
    // Remembered for mousePressEvent; the field is mutable because painting is const.
    checkRect = EntrustDetailDelegate::checkBoxRect(rect);
    QStyleOptionButton box;
    box.rect = checkRect;
    box.state = QStyle::State_Enabled
        | (checkState == 0        ? QStyle::State_Off
                : checkState == 2 ? QStyle::State_On
                                  : QStyle::State_NoChange);
    QCheckBox styled;
    style()->drawControl(QStyle::CE_CheckBox, &box, painter, &styled);
}

} // namespace legacy
