/*
 * Builds a table cell whose alignment, flags and text colour are set once, in the constructor. The
 * skin is asked for the colour only then, so nothing here recolours an existing cell after a skin
 * change.
 */
#include "SwiftdeskCustomTableWidgetItem.h"

#include <SkinChangeInterface.h>

#include <QBrush>
#include <QColor>

SwiftdeskCustomTableWidgetItem::SwiftdeskCustomTableWidgetItem(
    const QString &text, Qt::Alignment horizontal, Qt::Alignment vertical, int type)
    : QTableWidgetItem(text, type)
{
    setTextAlignment(int(horizontal | vertical));
    setFlags(Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled | Qt::ItemIsUserCheckable
        | Qt::ItemIsEnabled);
    setForeground(QBrush(QColor(SkinChangeInterface::getInstance()->getSkinValue(QStringLiteral("Swiftdesk_Table")))));
}

SwiftdeskCustomTableWidgetItem::~SwiftdeskCustomTableWidgetItem() = default;
