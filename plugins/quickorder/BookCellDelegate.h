#pragma once

#include <QCache>
#include <QFont>
#include <QSize>
#include <QStaticText>
#include <QString>
#include <QStyledItemDelegate>

class QStyle;

// Paints the quote card's table cells as the style paints a plain QTableWidget cell (background, selection,
// alignment, elision, colours), but lays each value's text out once. The books repaint many times a second, mostly
// with texts they have shown before (a price moving to the next level, a volume coming back); laying the text out
// and shaping it again on every paint was most of the board's GUI time. Cells the fast road does not cover (focus,
// editing, icons, check boxes, text over more than one line) are painted by the standard delegate.
class BookCellDelegate : public QStyledItemDelegate
{
public:
    explicit BookCellDelegate(QObject *parent = nullptr);
    ~BookCellDelegate() override;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Everything the laid-out text of a cell depends on; the colour is the painter's pen, so it is not part of it.
    struct TextKey
    {
        QString text;
        QFont font;
        QSize cell;
        int alignment = 0;
        int direction = 0;
        int elide = 0;
        int wrapping = 0; // word wrap and decoration-selected, which change the text's lines or rectangle
        const QStyle *style = nullptr;

        bool operator==(const TextKey &other) const
        {
            return text == other.text && cell == other.cell && alignment == other.alignment
                && direction == other.direction && elide == other.elide && wrapping == other.wrapping
                && style == other.style && font == other.font;
        }
    };

    // How many distinct texts are kept (the oldest unused go first).
    static constexpr int kCachedTexts = 1024;

private:
    struct LaidOutText
    {
        QStaticText text;
        QPointF offset; // of the text's top left from the cell's
        bool wraps = false; // over more than one line
    };

    // False for a cell the standard road paints (a check box or an icon).
    bool readCell(QStyleOptionViewItem &opt, const QModelIndex &index, QColor &foreground) const;
    const LaidOutText *laidOut(const QStyleOptionViewItem &option, const QStyle *style) const;

    mutable QCache<TextKey, LaidOutText> texts;
};

uint qHash(const BookCellDelegate::TextKey &key, uint seed = 0) noexcept;
