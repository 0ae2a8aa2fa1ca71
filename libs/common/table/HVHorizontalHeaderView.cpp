/*
 * Paints the header sections itself and turns mouse releases into check-all and sort requests.
 * Painting and clicking are tied together by m_checkRect: paintSection records where it drew the
 * check box, and mouseReleaseEvent tests the click against that rectangle. The setters fill
 * per-column lists keyed by logical index, which paintSection reads, and then repaint just the
 * section concerned. Sorting is only announced: the indicator is changed first, then columnClicked
 * is emitted.
 */
#include "HVHorizontalHeaderView.h"

#include "SkinFolder.h"

#include <QCheckBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyleOptionButton>

HVHorizontalHeaderView::HVHorizontalHeaderView(int checkColumn, QWidget *parent)
    : HVHorizontalHeaderView(false, checkColumn, parent)
{
}

HVHorizontalHeaderView::HVHorizontalHeaderView(bool roundedTop, int checkColumn, QWidget *parent)
    : QHeaderView(Qt::Horizontal, parent)
    , m_checkColumn(checkColumn)
    , m_roundedTop(roundedTop)
{
    setSortIndicatorShown(false);
}

HVHorizontalHeaderView::~HVHorizontalHeaderView() = default;

int HVHorizontalHeaderView::checkState() const
{
    return m_checkState;
}

QRect HVHorizontalHeaderView::checkRect() const
{
    return m_checkRect;
}

void HVHorizontalHeaderView::repaintSection(int logicalIndex)
{
    // The check column is -1 when there is no check box, so negative indexes are expected here and
    // ignored.
    if (logicalIndex >= 0)
        updateSection(logicalIndex);
}

void HVHorizontalHeaderView::setColumnAlignment(int column, int alignment)
{
    m_columnAlignments.insert(column, alignment);
    repaintSection(column);
}

void HVHorizontalHeaderView::setColumnEditable(int column)
{
    if (!m_editableColumns.contains(column))
        m_editableColumns.append(column);
    repaintSection(column);
}

void HVHorizontalHeaderView::setColumnSortable(int column, Qt::SortOrder order)
{
    // The order counts only for the first sortable column, which receives the indicator; later
    // calls just add their column and leave the indicator where it is.
    if (m_sortableColumns.isEmpty()) {
        setSortIndicatorShown(true);
        setSortIndicator(column, order);
    }
    if (!m_sortableColumns.contains(column))
        m_sortableColumns.append(column);
    repaintSection(column);
}

void HVHorizontalHeaderView::slotGlobalCheckstateChanged(int checkstate)
{
    // Stores the state without emitting globalCheckstateChanged, so an owner can report its row
    // states back without starting a signal loop.
    m_checkState = checkstate;
    repaintSection(m_checkColumn);
}

void HVHorizontalHeaderView::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    const QRect whole = this->rect();
    QPainterPath outline;
    // The outline joins a rounded rectangle with a plain one starting 4 pixels lower, which leaves
    // only the top corners round. Winding fill keeps their overlap filled; the default odd-even
    // rule would cut it out.
    outline.setFillRule(Qt::WindingFill);
    outline.addRoundedRect(whole, 4, 4, Qt::AbsoluteSize);
    outline.addRect(QRect(whole.left(), whole.top() + 4, whole.width(), whole.height() - 4));

    const QColor background = SkinLookup::color(QStringLiteral("headerviewBackgroundColor"));
    const QColor line = SkinLookup::color(QStringLiteral("headerviewLineColor"));
    painter->save();
    if (m_roundedTop) {
        QPainterPath section;
        section.addRect(rect);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QBrush(background, Qt::SolidPattern));
        painter->drawPath(section.intersected(outline));
        // Brings back the pen and brush from before the background; with Qt::NoPen still set, the
        // section text would not be drawn. The new save pairs with the restore at the end.
        painter->restore();
        painter->save();
    } else {
        painter->fillRect(rect, background);
    }

    if (logicalIndex == m_checkColumn) {
        // Centres a 13-pixel box: a section at (0, 0) of 50 x 30 gives x = 18 and y = 8. The
        // member is mutable because painting is const.
        m_checkRect = QRect(rect.left() + (rect.width() - 13) / 2, rect.top() + (rect.height() - 13) / 2, 13, 13);
        QStyleOptionButton option;
        option.rect = m_checkRect;
        option.state = QStyle::State_Enabled;
        // 0 is unchecked and 2 checked; other values are drawn as partly checked.
        if (m_checkState == 0)
            option.state |= QStyle::State_Off;
        else if (m_checkState == 2)
            option.state |= QStyle::State_On;
        else
            option.state |= QStyle::State_NoChange;
        QCheckBox box;
        style()->drawControl(QStyle::CE_CheckBox, &option, painter, &box);
    } else {
        int narrowing = 0;
        if (m_editableColumns.contains(logicalIndex)) {
            const QPixmap icon(SkinLookup::image(QStringLiteral(":/resource/image/%1/headerview_editable.png")));
            // In a section from 0 to 99 the icon covers 74 to 89, leaving 10 pixels on its right.
            // The text then gets 100 - 20 - 26 = 54 pixels, 10 to 63, and so ends 10 pixels before
            // the icon.
            const QRect iconRect(rect.right() - 10 - 16 + 1, rect.top() + (rect.height() - 16) / 2, 16, 16);
            painter->drawPixmap(iconRect, icon.scaled(16, 16, Qt::IgnoreAspectRatio));
            narrowing = 26;
        }
        const QRect textRect(rect.left() + 10, rect.top(), rect.width() - 20 - narrowing, rect.height());
        const int alignment = m_columnAlignments.value(logicalIndex, static_cast<int>(defaultAlignment()));
        const QString text
            = model() ? model()->headerData(logicalIndex, Qt::Horizontal, Qt::DisplayRole).toString() : QString();
        painter->drawText(textRect, alignment, text);
    }

    if (m_sortableColumns.contains(logicalIndex)) {
        QString pattern = QStringLiteral(":/resource/image/%1/header_sortable.png");
        if (sortIndicatorSection() == logicalIndex) {
            pattern = sortIndicatorOrder() == Qt::AscendingOrder
                ? QStringLiteral(":/resource/image/%1/header_sortA.png")
                : QStringLiteral(":/resource/image/%1/header_sortD.png");
        }
        // A height of 30 gives a 16-pixel icon; the lower bound of 1 keeps the scaled pixmap from
        // being null in headers of 14 pixels or less.
        const int height = qMax(1, rect.height() - 14);
        const QPixmap icon = QPixmap(SkinLookup::image(pattern)).scaled(10, height, Qt::IgnoreAspectRatio);
        painter->drawPixmap(
            QRect(rect.right() - 10 - 10 + 1, rect.top() + (rect.height() - height) / 2, 10, height), icon);
    }

    // The last logical column gets no separator on its right edge.
    if (model() && logicalIndex != model()->columnCount() - 1) {
        painter->setPen(QPen(line, 1));
        painter->drawLine(rect.topRight(), rect.bottomRight());
    }
    painter->restore();
}

void HVHorizontalHeaderView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && isEnabled()) {
        const int logical = logicalIndexAt(event->pos());
        // logicalIndexAt returns -1 outside the sections, which would equal an unset check column;
        // the second test rules that out.
        if (logical == m_checkColumn && m_checkColumn >= 0 && m_checkRect.contains(event->pos())) {
            // Both 0 and the partial state 1 go to 2, so a click on a partly checked box checks
            // everything; 2 goes back to 0.
            m_checkState = m_checkState > 1 ? 0 : 2;
            repaintSection(m_checkColumn);
            emit globalCheckstateChanged(m_checkState);
        }
        if (logical >= 0 && m_sortableColumns.contains(logical)) {
            // The flip starts from the current order, whichever column holds it: with column 1
            // ascending, a click on column 3 makes column 3 descending. Listeners of columnClicked
            // already see the new section and order.
            const Qt::SortOrder flipped
                = sortIndicatorOrder() == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
            setSortIndicator(logical, flipped);
            emit columnClicked(logical);
        }
    }
    QHeaderView::mouseReleaseEvent(event);
}

void HVHorizontalHeaderView::mouseMoveEvent(QMouseEvent *event)
{
    QHeaderView::mouseMoveEvent(event);
}

void HVHorizontalHeaderView::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
}
