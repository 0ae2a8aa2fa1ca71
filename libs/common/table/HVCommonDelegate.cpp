/*
 * Paints table cells as a check box, a progress bar or text, depending on the column, and then
 * draws the grid lines over them. Check and progress columns both read Qt::UserRole: the first as
 * a number (-1, 0 or 2), the second as a map with min, max and value. editorEvent writes a toggled
 * check value back to the model and reports through cursorChanged what lies under the mouse. Text
 * layouts are kept in a cache between paints. The tree delegate only sets the row height.
 */
#include "HVCommonDelegate.h"

#include "SkinFolder.h"

#include <QApplication>
#include <QCheckBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionButton>

namespace {

QRect checkSquare(const QRect &cell)
{
    // Used by both paint and editorEvent, so the drawn box and the clickable area coincide. A cell
    // 100 wide puts the square 43 from its left edge.
    return QRect(cell.left() + (cell.width() - 13) / 2, cell.top() + (cell.height() - 13) / 2, 13, 13);
}

QPainterPath capsule(const QRect &r)
{
    QPainterPath path;
    // The circles and the rectangle overlap; the default odd-even rule would leave holes there.
    path.setFillRule(Qt::WindingFill);
    const int d = r.height();
    path.addEllipse(QRectF(r.left(), r.top(), d, d));
    path.addEllipse(QRectF(r.left() + r.width() - d, r.top(), d, d));
    path.addRect(QRectF(r.left() + d / 2, r.top(), r.width() - d, d));
    return path;
}

} // namespace

HVCommonDelegate::HVCommonDelegate(int checkColumn, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_checkColumn(checkColumn)
{
}

HVCommonDelegate::~HVCommonDelegate() = default;

void HVCommonDelegate::setColumnShowProgress(int column)
{
    if (!m_progressColumns.contains(column))
        m_progressColumns.append(column);
}

void HVCommonDelegate::setShowSelectItemColor(bool show)
{
    m_showSelectItemColor = show;
}

QVector<int> HVCommonDelegate::progressColumns() const
{
    return m_progressColumns;
}

qint64 HVCommonDelegate::progressPercent(const QVariantMap &progress)
{
    // 64-bit: quantities of large orders times 100 overflow an int.
    const qint64 min = progress.value(QStringLiteral("min")).toLongLong();
    const qint64 max = progress.value(QStringLiteral("max")).toLongLong();
    const qint64 value = progress.value(QStringLiteral("value")).toLongLong();
    // Guards the division. A missing or empty map reads as 0 for all three values and so gives 0.
    if (max - min <= 0)
        return 0;
    return value * 100 / (max - min);
}

void HVCommonDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!index.isValid())
        return;
    const QRect cell = option.rect;
    painter->save();
    painter->fillRect(cell, option.backgroundBrush);
    if (m_showSelectItemColor && (option.state & QStyle::State_Selected))
        painter->fillRect(cell, SkinLookup::color(QStringLiteral("tableViewItemSelected")));
    // Painted after the selection colour, so an opaque background from the model covers it.
    const QVariant background = index.data(Qt::BackgroundRole);
    if (background.isValid())
        painter->fillRect(cell, background.value<QColor>());

    if (index.column() == m_checkColumn) {
        painter->save();
        const int value = index.data(Qt::UserRole).toInt();
        // -1 leaves the cell without a box. A model without data here reads as 0, which draws an
        // unchecked one.
        if (value != -1) {
            QStyleOptionButton box;
            box.rect = checkSquare(cell);
            box.state = QStyle::State_Enabled | (value == 2 ? QStyle::State_On : QStyle::State_Off);
            // Gives the style a widget of the right class, so that style sheet rules for QCheckBox
            // can apply to the indicator.
            QCheckBox widget;
            QApplication::style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, &widget);
        }
        painter->restore();
    } else if (m_progressColumns.contains(index.column())) {
        paintProgress(painter, cell, index);
    } else {
        const QRect textRect = cell.adjusted(9, 0, -9, 0);
        const QVariant foreground = index.data(Qt::ForegroundRole);
        painter->setPen(
            foreground.isValid() ? foreground.value<QColor>() : SkinLookup::color(QStringLiteral("basicFontColor")));
        drawCellText(
            painter, textRect, index.data(Qt::TextAlignmentRole).toInt(), index.data(Qt::DisplayRole).toString());
    }

    painter->setPen(QPen(SkinLookup::color(QStringLiteral("delegateLineColor")), 1));
    // The last column gets no right-hand line. The count is taken under the index's own parent, as
    // it can differ between parents.
    if (index.column() != index.model()->columnCount(index.parent()) - 1)
        painter->drawLine(cell.topRight(), cell.bottomRight());
    painter->drawLine(cell.bottomLeft(), cell.bottomRight());
    painter->restore();
}

void HVCommonDelegate::drawCellText(QPainter *painter, const QRect &rect, int flags, const QString &text) const
{
    if (text.isEmpty())
        return;
    // Line breaks and tabs take drawText's own road.
    for (const QChar c : text) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\t') || c == QChar::LineSeparator) {
            painter->drawText(rect, flags, text);
            return;
        }
    }
    // The cache is keyed by the text alone, so layouts made for another font must go. The size
    // test bounds it: once it holds more than 8192 texts, the next call empties it.
    if (painter->font() != m_textFont || m_texts.size() > 8192) {
        m_texts.clear();
        m_textFont = painter->font();
    }
    auto found = m_texts.find(text);
    if (found == m_texts.end()) {
        QStaticText laidOut(text);
        laidOut.setTextFormat(Qt::PlainText);
        laidOut.prepare(QTransform(), m_textFont);
        found = m_texts.insert(text, laidOut);
    }
    const QSizeF size = found->size();
    const QRectF r(rect);
    qreal x = r.x();
    qreal y = r.y();
    // With no alignment flags the text stays at the top left. In a rectangle 100 wide, a text of
    // 40 moves by 60 for right and by 30 for centre.
    if (flags & Qt::AlignRight)
        x += r.width() - size.width();
    else if (flags & Qt::AlignHCenter)
        x += (r.width() - size.width()) / 2;
    if (flags & Qt::AlignBottom)
        y += r.height() - size.height();
    else if (flags & Qt::AlignVCenter)
        y += (r.height() - size.height()) / 2;
    const bool clip = size.width() > r.width() || size.height() > r.height();
    // drawStaticText takes a point and no bounds, so a text that is too large would run into the
    // neighbouring cells. The restore below lifts the clip again, before the grid lines are drawn.
    if (clip) {
        painter->save();
        painter->setClipRect(r, Qt::IntersectClip);
    }
    painter->drawStaticText(QPointF(x, y), *found);
    if (clip)
        painter->restore();
}

void HVCommonDelegate::paintProgress(QPainter *painter, const QRect &cell, const QModelIndex &index) const
{
    painter->save();
    const qint64 percent = progressPercent(index.data(Qt::UserRole).toMap());
    // A negative percentage leaves the cell without bar and text.
    if (percent < 0) {
        painter->restore();
        return;
    }
    const QRect track(cell.left() + 10, cell.top() + (cell.height() - 10) / 2, cell.width() - 60, 10);
    // The bar is the whole track moved left, not a shorter one. On a track 100 wide, 30 percent
    // moves it by 70, so its right end covers the first 30 pixels.
    const QRect bar = track.translated(-static_cast<int>(track.width() * (100 - percent) / 100), 0);
    const QRect textRect(cell.right() - 50, cell.top() + (cell.height() - 20) / 2, 40, 20);

    const QPainterPath a = capsule(track);
    const QPainterPath b = capsule(bar);
    // Subtracting twice leaves the part that track and bar share, so the filled part never sticks
    // out of the track's rounded left end.
    const QPainterPath c = a.subtracted(b);
    const QPainterPath d = a.subtracted(c);

    painter->setPen(Qt::NoPen);
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setBrush(SkinLookup::color(QStringLiteral("progressBackgroundColor")));
    painter->drawPath(a);
    painter->setBrush(SkinLookup::color(QStringLiteral("progressBackgroundColor1")));
    painter->drawPath(d);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(
        SkinLookup::color(percent == 100 ? QStringLiteral("tableTextBlue") : QStringLiteral("basicFontColor")));
    painter->drawText(textRect, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("%1%").arg(percent));
    painter->restore();
}

bool HVCommonDelegate::editorEvent(
    QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (!event || index.column() != m_checkColumn || m_checkColumn < 0)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const QRect square = checkSquare(option.rect);
    const int value = index.data(Qt::UserRole).toInt();
    switch (event->type()) {
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        // Inside the square a click swaps 0 and 2 in the model before the signal goes out. With
        // -1, where paint draws no box, the model stays as it is.
        if (!square.contains(mouse->pos())) {
            emit cursorChanged(0);
        } else if (value == -1) {
            emit cursorChanged(2);
        } else if (value == 0) {
            model->setData(index, 2, Qt::UserRole);
            emit cursorChanged(1);
        } else if (value == 2) {
            model->setData(index, 0, Qt::UserRole);
            emit cursorChanged(1);
        }
        break;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (!square.contains(mouse->pos()))
            emit cursorChanged(0);
        else
            emit cursorChanged(value == -1 ? 2 : 1);
        break;
    }
    case QEvent::Leave:
        emit cursorChanged(0);
        break;
    default:
        break;
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

HVTreeDelegate::HVTreeDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

HVTreeDelegate::~HVTreeDelegate() = default;

QSize HVTreeDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // Every row is 44 high, whatever its font or content.
    return QSize(option.rect.width(), 44);
}
