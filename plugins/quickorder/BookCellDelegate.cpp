#include "BookCellDelegate.h"

#include <QApplication>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHashFunctions>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <QTextOption>
#include <QWidget>

BookCellDelegate::BookCellDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
    , texts(kCachedTexts)
{
}

BookCellDelegate::~BookCellDelegate() = default;

uint qHash(const BookCellDelegate::TextKey &key, uint seed) noexcept
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, key.text);
    seed = combine(seed, key.font);
    seed = combine(seed, key.cell.width());
    seed = combine(seed, key.cell.height());
    seed = combine(seed, key.alignment);
    seed = combine(seed, key.direction);
    seed = combine(seed, key.elide);
    seed = combine(seed, key.wrapping);
    return combine(seed, quintptr(key.style));
}

void BookCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    QColor foreground;
    if (!readCell(opt, index, foreground) || (opt.state & (QStyle::State_HasFocus | QStyle::State_Editing))
        || opt.text.contains(QChar::LineSeparator)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QWidget *widget = opt.widget;
    const QStyle *style = widget ? widget->style() : QApplication::style();
    const LaidOutText *text = opt.text.isEmpty() ? nullptr : laidOut(opt, style);
    if (text && text->wraps) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }

    // The order and the clip of the style's own item drawing: the panel (background, selection), then the text.
    painter->save();
    painter->setClipRect(opt.rect);
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);
    if (text) {
        QPalette::ColorGroup group = opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
        if (group == QPalette::Normal && !(opt.state & QStyle::State_Active))
            group = QPalette::Inactive;
        if (opt.state & QStyle::State_Selected)
            painter->setPen(opt.palette.color(group, QPalette::HighlightedText));
        else
            painter->setPen(foreground.isValid() ? foreground : opt.palette.color(group, QPalette::Text));
        painter->setFont(opt.font);
        painter->drawStaticText(QPointF(opt.rect.topLeft()) + text->offset, text->text);
    }
    painter->restore();
}

bool BookCellDelegate::readCell(QStyleOptionViewItem &opt, const QModelIndex &index, QColor &foreground) const
{
    // As initStyleOption reads the cell, but the cell's text colour goes to the pen instead of into a copy of the
    // palette (a copy per cell per paint).
    QVariant value = index.data(Qt::CheckStateRole);
    if (value.isValid() && !value.isNull())
        return false;
    value = index.data(Qt::DecorationRole);
    if (value.isValid() && !value.isNull())
        return false;
    value = index.data(Qt::FontRole);
    if (value.isValid() && !value.isNull()) {
        opt.font = qvariant_cast<QFont>(value).resolve(opt.font);
        opt.fontMetrics = QFontMetrics(opt.font);
    }
    value = index.data(Qt::TextAlignmentRole);
    if (value.isValid() && !value.isNull())
        opt.displayAlignment = Qt::Alignment(value.toInt());
    value = index.data(Qt::ForegroundRole);
    if (value.canConvert<QBrush>())
        foreground = qvariant_cast<QBrush>(value).color();
    opt.index = index;
    value = index.data(Qt::DisplayRole);
    if (value.isValid() && !value.isNull()) {
        opt.features |= QStyleOptionViewItem::HasDisplay;
        opt.text = displayText(value, opt.locale);
    }
    opt.backgroundBrush = qvariant_cast<QBrush>(index.data(Qt::BackgroundRole));
    opt.styleObject = nullptr;
    return true;
}

const BookCellDelegate::LaidOutText *BookCellDelegate::laidOut(
    const QStyleOptionViewItem &opt, const QStyle *style) const
{
    const int wrapping = (opt.features & QStyleOptionViewItem::WrapText ? 1 : 0) | (opt.showDecorationSelected ? 2 : 0);
    TextKey key { opt.text, opt.font, opt.rect.size(), int(opt.displayAlignment), int(opt.direction),
        int(opt.textElideMode), wrapping, style };
    if (const LaidOutText *known = texts.object(key))
        return known;

    // Where and how the style puts one line of item text: its text rectangle less the focus frame's margin, the
    // line's box aligned in it vertically, the text elided when its natural width does not fit.
    QRect area = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, opt.widget);
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, opt.widget) + 1;
    area.adjust(margin, 0, -margin, 0);
    QTextOption textOption;
    textOption.setWrapMode(
        opt.features & QStyleOptionViewItem::WrapText ? QTextOption::WordWrap : QTextOption::ManualWrap);
    textOption.setTextDirection(opt.direction);
    textOption.setAlignment(QStyle::visualAlignment(opt.direction, opt.displayAlignment));

    QTextLayout layout(opt.text, opt.font);
    layout.setTextOption(textOption);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(area.width());
    line.setPosition(QPointF(0, 0));
    const bool wraps = layout.createLine().isValid();
    layout.endLayout();
    auto *text = new LaidOutText;
    text->wraps = wraps;
    if (wraps) {
        // Text wrapped over lines is elided and placed line by line: the standard road paints it.
        const LaidOutText *result = text;
        texts.insert(std::move(key), text);
        return result;
    }
    const QRect box = QStyle::alignedRect(
        Qt::LayoutDirectionAuto, opt.displayAlignment, layout.boundingRect().size().toSize(), area);
    QString shown = opt.text;
    if (line.naturalTextWidth() > area.width())
        shown = QFontMetrics(opt.font).elidedText(opt.text, opt.textElideMode, area.width());

    text->text.setText(shown);
    text->text.setTextFormat(Qt::PlainText);
    text->text.setTextOption(textOption);
    text->text.setTextWidth(area.width());
    text->text.prepare(QTransform(), opt.font);
    // A static text's first line starts below the font's leading; the style's line starts at the top of its box.
    const qreal leading = qMax<qreal>(0, QFontMetricsF(opt.font).leading());
    text->offset = QPointF(area.x() - opt.rect.x(), box.top() - opt.rect.y() - leading);
    const LaidOutText *result = text;
    texts.insert(std::move(key), text);
    return result;
}
