/*
 * Draws and handles the check boxes of the order table, one per row through the delegate and one
 * for all rows in the header. The delegate keeps no check state: it reads and writes Qt::UserRole
 * of column 0 in the model. The header holds its own state and reports clicks by signal, so
 * whoever connects the two has to carry changes from rows to header and back.
 */
#include "EntrustDetailDelegate.h"

#include "EntrustDetailDataSet.h"

#include <QApplication>
#include <QCheckBox>
#include <QMouseEvent>
#include <QPainter>

namespace {

// Centres a 13 pixel square in the cell: with left 0 and width 60 it starts at (60 - 13) / 2 = 23
// and covers pixels 23 to 35. Painting and hit testing share it, so a click counts exactly where
// the box is drawn.
QRect checkSquare(const QRect &cell)
{
    return QRect(cell.left() + (cell.width() - 13) / 2, cell.top() + (cell.height() - 13) / 2, 13, 13);
}

} // namespace

EntrustDetailDelegate::EntrustDetailDelegate(int api, QObject *parent)
    : QStyledItemDelegate(parent)
    , api(api)
{
}

void EntrustDetailDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!index.isValid())
        return;
    QStyledItemDelegate::paint(painter, option, index);
    if (index.column() != 0)
        return;
    const QVariant value = index.data(Qt::UserRole);
    if (!value.isValid() || value.toInt() == -1)
        return;
    QStyleOptionButton box;
    box.rect = checkSquare(option.rect);
    box.state = QStyle::State_Enabled | (value.toInt() == 2 ? QStyle::State_On : QStyle::State_Off);
    QApplication::style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter);
}

bool EntrustDetailDelegate::editorEvent(
    QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (!event || index.column() != 0)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const QVariant data = index.data(Qt::UserRole);
    // A missing value is treated like -1, matching paint(), which draws no box in either case.
    const int value = data.isValid() ? data.toInt() : -1;
    const QRect square = checkSquare(option.rect);
    if (event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            if (!square.contains(mouse->pos())) {
                emit cursorChanged(0);
            } else if (value == -1) {
                emit cursorChanged(2);
            } else {
                // The value read before the click decides the new one: 2 becomes 0, anything else
                // except -1 becomes 2.
                model->setData(index, value == 2 ? 0 : 2, Qt::UserRole);
                emit cursorChanged(1);
            }
        }
    } else if (event->type() == QEvent::MouseMove) {
        // Moves without a pressed button arrive only when the view has mouse tracking switched on.
        auto *mouse = static_cast<QMouseEvent *>(event);
        emit cursorChanged(!square.contains(mouse->pos()) ? 0 : value == -1 ? 2 : 1);
    } else if (event->type() == QEvent::Leave) {
        emit cursorChanged(0);
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

EntrustDetailHeader::EntrustDetailHeader(int api, Qt::Orientation orientation, QWidget *parent)
    : QHeaderView(orientation, parent)
    , api(api)
{
    setSortIndicator(10, Qt::DescendingOrder);
    setSortIndicatorShown(true);
}

// Does not emit stateChanged, so a state set from outside cannot loop back to its sender. Only a
// click on the box emits it.
void EntrustDetailHeader::setCheckState(int state)
{
    m_checkState = state;
    updateSection(0);
}

int EntrustDetailHeader::checkState() const
{
    return m_checkState;
}

void EntrustDetailHeader::slotStateChanged(int state)
{
    setCheckState(state);
}

void EntrustDetailHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    painter->save();
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    if (logicalIndex != 0)
        return;
    // Remembered for mouseReleaseEvent(), which tests clicks against it; until section 0 has been
    // painted it is empty and no click hits. Being set in a const method, it has to be mutable.
    checkRect = QRect(rect.left() + (rect.width() - 13) / 2 - 2, rect.top() + (rect.height() - 13) / 2, 13, 13);
    QStyleOptionButton box;
    box.rect = checkRect;
    // Any state other than 0 and 2 is drawn as partly checked.
    box.state = QStyle::State_Enabled
        | (m_checkState == 0        ? QStyle::State_Off
                : m_checkState == 2 ? QStyle::State_On
                                    : QStyle::State_NoChange);
    QCheckBox widget;
    style()->drawControl(QStyle::CE_CheckBox, &box, painter, &widget);
}

void EntrustDetailHeader::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        const int logical = logicalIndexAt(event->pos());
        bool sortable = false;
        if (api == 1 || api == 3)
            sortable = EntrustDetailDataSet::KalDataSet::Instance()->isSortableColumn(logical);
        else if (api == 2)
            sortable = EntrustDetailDataSet::CreditDataSet::Instance()->isSortableColumn(logical);
        if (sortable) {
            // The direction flips from the current one whichever column is clicked: after a
            // descending sort by time, a click on product sorts ascending. The indicator is set
            // before the signal, so a receiver can already read the new order.
            setSortIndicator(
                logical, sortIndicatorOrder() == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder);
            emit columnClicked(logical);
        }
        if (isEnabled() && logical == 0 && checkRect.contains(event->pos())) {
            // A partly checked box (1) goes to 2 like an empty one; only 2 goes back to 0.
            m_checkState = m_checkState > 1 ? 0 : 2;
            updateSection(0);
            emit stateChanged(m_checkState);
        }
    }
    QHeaderView::mouseReleaseEvent(event);
}

void EntrustDetailHeader::mouseMoveEvent(QMouseEvent *event)
{
    QHeaderView::mouseMoveEvent(event);
}

void EntrustDetailHeader::leaveEvent(QEvent *event)
{
    QHeaderView::leaveEvent(event);
}
