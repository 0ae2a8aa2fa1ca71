/*
 * Draws each table cell itself and makes one column act as a text button. Painting and click
 * handling share the same test for a details entry and the same centring, so a click can count
 * only where a button was drawn. The model has to supply the file name under Qt::UserRole and the
 * file type under the role after it. A hit is passed on as a signal carrying that name; opening
 * anything is left to the receiver.
 */
#include "DetailInfoDelegate.h"

#include <SkinChangeInterface.h>

#include <QMouseEvent>
#include <QPainter>

namespace filebasket {

namespace {

QColor skinColour(const char *key)
{
    return QColor(SkinChangeInterface::getInstance()->getSkinValue(QLatin1String(key)));
}

// Only order and cancel files keep details; algo files have none.
bool hasDetails(const QModelIndex &index)
{
    // A model that does not answer this role yields 0, which counts as no details.
    const int type = index.data(Qt::UserRole + 1).toInt();
    return type == 1 || type == 2;
}

} // namespace

DetailInfoDelegate::DetailInfoDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

DetailInfoDelegate::~DetailInfoDelegate() = default;

// Integer division rounds the offset down: in a 100 by 30 cell at the origin, a 70 by 25 rectangle
// starts at (15, 2).
QRect DetailInfoDelegate::centred(const QRect &cell, int width, int height)
{
    return QRect(cell.left() + (cell.width() - width) / 2, cell.top() + (cell.height() - height) / 2, width, height);
}

void DetailInfoDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!index.isValid())
        return;
    // The painter is shared with the other cells, so the pen changes below are undone by the
    // restore at the end.
    painter->save();
    painter->fillRect(option.rect, option.backgroundBrush);
    const QVariant background = index.data(Qt::BackgroundRole);
    // Painted over the style's brush, so a colour from the model wins.
    if (background.isValid())
        painter->fillRect(option.rect, QBrush(background.value<QColor>()));

    if (index.column() == kDetailsColumn) {
        if (hasDetails(index)) {
            // Hover is tested before focus, so a focused cell under the mouse shows the hover
            // colour.
            const char *key = (option.state & QStyle::State_MouseOver) ? "tableTextBtn_hover"
                : (option.state & QStyle::State_HasFocus)              ? "tableTextBtn_pressed"
                                                                       : "tableTextBtn_normal";
            painter->setPen(skinColour(key));
            painter->drawText(centred(option.rect, 60, 20), Qt::AlignCenter, QStringLiteral("详情"));
        }
    } else {
        const QRect textRect = option.rect.adjusted(9, 0, -9, 0);
        painter->setPen(index.data(Qt::ForegroundRole).value<QColor>());
        painter->drawText(textRect, index.data(Qt::TextAlignmentRole).toInt() | Qt::TextWordWrap,
            index.data(Qt::DisplayRole).toString());
    }

    painter->setPen(skinColour("delegateLineColor"));
    const QRect &cell = option.rect;
    // The last column gets no line on its right edge; the line below is drawn for every cell.
    if (index.model() && index.column() != index.model()->columnCount(index.parent()) - 1)
        painter->drawLine(cell.topRight(), cell.bottomRight());
    painter->drawLine(cell.bottomLeft(), cell.bottomRight());
    painter->restore();
}

bool DetailInfoDelegate::editorEvent(
    QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    // The event type is tested before the cast below, which is valid only for mouse events. Acting
    // on release gives one signal per click.
    if (index.column() == kDetailsColumn && hasDetails(index) && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // The clickable area, 70 by 25, is a little larger than the 60 by 20 text: in a 100 by 30
        // cell it reaches from x 15 to 84, the text box from 20 to 79.
        if (mouse->button() == Qt::LeftButton && centred(option.rect, 70, 25).contains(mouse->pos()))
            emit signalOnItemClicked(index.data(Qt::UserRole).toString());
    }
    // The event goes on to the base class even after a hit, so its normal handling is kept and its
    // answer is what the view receives.
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

} // namespace filebasket
