/*
 * Draws popup rows from candidate strings of two or three parts separated by dots. A static helper
 * turns such a string into code, name and type by way of the store's record, and painting lays
 * these out in three columns with the skin's colours. A mouse press on a row sends the candidate
 * text out as a signal before the base class handles the event.
 */
#include "SecurityInfoDegelate.h"

#include <RecordTextQt.h>
#include <SkinChangeInterface.h>
#include <VexBusinessData.h>

#include <QColor>
#include <QEvent>
#include <QPainter>

#include <cstring>

namespace {

QColor skinColor(const char *key)
{
    return QColor(SkinChangeInterface::getInstance()->getSkinValue(QString::fromLatin1(key)));
}

QString typeLabel(const TSMdcSecurityInfoField &record)
{
    switch (record.SecurityType) {
    case 2:
        if (static_cast<int>(record.MarketCode) == 101)
            return QStringLiteral("沪A");
        if (static_cast<int>(record.MarketCode) == 102)
            return QStringLiteral("深A");
        return QString();
    case 3:
        return QStringLiteral("基金");
    case 4:
        return QStringLiteral("债券");
    default:
        return QString();
    }
}

} // namespace

SecurityInfoDegelate::SecurityInfoDegelate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

SecurityInfoDegelate::~SecurityInfoDegelate() = default;

SecurityInfoDegelate::RowText SecurityInfoDegelate::rowText(const QString &candidate)
{
    RowText row;
    if (!candidate.contains(QLatin1Char('.')))
        return row;
    // With three parts the first is dropped: "PAYH.000001.102" gives the key "000001.102" and the
    // code "000001".
    QStringList parts = candidate.split(QLatin1Char('.'));
    if (parts.size() == 3)
        parts = QStringList { parts.at(1), parts.at(2) };
    const QString key = parts.join(QLatin1Char('.'));
    const QString code = parts.at(0);

    VexBusinessData *store = VexBusinessData::GetInstance();
    TSMdcSecurityInfoField record;
    // Zeroed because the fields are read further down even when the lookup fails: an unknown key
    // that does not look like a purchase code still paints its code.
    std::memset(&record, 0, sizeof record);
    if (!store->GetSecurityInfoByID(key, record) && parts.size() >= 2 && parts.at(1) == QLatin1String("101")
        && code.endsWith(QLatin1Char('1'))) {
        // A purchase and redemption code shows its fund's name and type.
        QString fundCode = code;
        // For example, "510301" is looked up as "510300"; the row keeps showing "510301".
        fundCode[fundCode.size() - 1] = QLatin1Char('0');
        std::memset(&record, 0, sizeof record);
        store->GetSecurityInfoByID(fundCode + QStringLiteral(".101"), record);
        // The row stays blank only if both tests fail; market 101 or type 3 alone is enough to
        // paint it.
        if (static_cast<int>(record.MarketCode) != 101 && record.SecurityType != 3)
            return row;
    }
    row.paint = true;
    row.code = code;
    row.name = RecordText::toQString(record.StockName);
    row.type = typeLabel(record);
    return row;
}

void SecurityInfoDegelate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!index.isValid())
        return;
    const RowText row = rowText(index.data(Qt::DisplayRole).toString());
    if (!row.paint)
        return;

    const QRect r = option.rect;
    const int codeWidth = static_cast<int>(r.width() * 0.4);
    const int typeWidth = static_cast<int>(r.width() * 0.2);
    // QRect::right() is left + width - 1, so the added 1 makes the columns adjoin without
    // overlapping. A row 200 pixels wide that starts at 0 gets columns at 1, 81 and 161, with
    // widths of 80, 80 and 40.
    const QRect codeRect(r.left() + 1, r.top(), codeWidth, r.height());
    const QRect nameRect(codeRect.right() + 1, r.top(), codeWidth, r.height());
    const QRect typeRect(nameRect.right() + 1, r.top(), typeWidth, r.height());

    QColor text = skinColor("SecurityTools_word");
    QColor background = skinColor("SecurityTools_else");
    // Selection and focus change only the text colour, hovering only the background, so both can
    // show on one row.
    if (option.state & (QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange))
        text = skinColor("SecurityTools_Selected");
    if (option.state & QStyle::State_MouseOver)
        background = skinColor("SecurityTools_MouseOver");

    // The view paints its other rows with the same painter, so pen and font must be put back.
    painter->save();
    painter->fillRect(r, background);
    painter->setPen(text);
    QFont font = painter->font();
    font.setPixelSize(13);
    font.setFamily(QStringLiteral("微软雅黑"));
    painter->setFont(font);
    const int flags = Qt::AlignLeft | Qt::AlignVCenter;
    painter->drawText(codeRect, flags, row.code);
    painter->drawText(nameRect, flags, row.name);
    painter->drawText(typeRect, flags, row.type);
    painter->restore();
}

QSize SecurityInfoDegelate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return QSize(option.rect.width(), 30);
}

bool SecurityInfoDegelate::editorEvent(
    QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (event && event->type() == QEvent::MouseButtonPress)
        emit textChanged(index.data(Qt::DisplayRole).toString());
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}
