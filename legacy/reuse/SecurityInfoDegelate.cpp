/*
 * Draws a pop-up row from the identifier in its display role, asking the store for the record on
 * each paint, and reports a mouse press on the row by emitting that identifier.
 */
#include "SecurityInfoDegelate.h"

#include "LegacyBusinessData.h"
#include "LegacyText.h"

#include <QEvent>
#include <QPainter>

SecurityInfoDegelate::SecurityInfoDegelate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

SecurityInfoDegelate::~SecurityInfoDegelate() = default;

// Type 2 with a market other than 101 or 102 falls through to the empty tag; types 3 and 4 ignore
// the market.
QString SecurityInfoDegelate::tagOf(int securityType, int marketCode)
{
    if (securityType == 2 && marketCode == 101)
        return QStringLiteral("  沪A");
    if (securityType == 2 && marketCode == 102)
        return QStringLiteral("  深A");
    if (securityType == 3)
        return QStringLiteral("基金");
    if (securityType == 4)
        return QStringLiteral("债券");
    return QString();
}

void SecurityInfoDegelate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!index.isValid())
        return;
    // Zeroed first, so fields the look-up leaves untouched are not read uninitialised.
    TCSecurityInfo info {};
    LegacyBusinessData::GetInstance()->GetSecurityInfoByID(index.data(Qt::DisplayRole).toString(), info);

    const QRect &r = option.rect;
    // The columns split the width 40/40/20. QRect::right() is x + width - 1, so with x 0 and width
    // 200 the code starts at 1, the name at 80 and the tag at 159.
    const QRect codeRect(r.x() + 1, r.y(), int(r.width() * 0.4), r.height());
    const QRect nameRect(codeRect.right(), r.y(), int(r.width() * 0.4), r.height());
    const QRect tagRect(nameRect.right(), r.y(), int(r.width() * 0.2), r.height());

    painter->save();
    // Selection is tested first, so a selected row under the mouse keeps the selection colour.
    if (option.state & QStyle::State_Selected)
        painter->fillRect(r, QColor(QStringLiteral("#4C4C8E")));
    else if (option.state & QStyle::State_MouseOver)
        painter->fillRect(r, QColor(76, 76, 142, 150));
    else
        painter->fillRect(r, QColor(QStringLiteral("#313151")));
    painter->setPen(QColor(QStringLiteral("#C6C6E0")));
    const int align = Qt::AlignLeft | Qt::AlignVCenter;
    painter->drawText(codeRect, align, legacy::text(info.StockCode));
    painter->drawText(nameRect, align, legacy::text(info.StockName));
    painter->drawText(tagRect, align, tagOf(info.SecurityType, info.MarketCode));
    painter->restore();
}

QSize SecurityInfoDegelate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return QSize(option.rect.width(), 30);
}

bool SecurityInfoDegelate::editorEvent(
    QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (event->type() == QEvent::MouseButtonPress)
        emit textChanged(index.data(Qt::DisplayRole).toString());
    // The press is announced but not consumed: the base class still handles it.
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}
