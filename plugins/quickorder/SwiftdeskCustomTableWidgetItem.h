#pragma once

#include <QTableWidgetItem>

// A read-only cell of the quick order panel's tables: the given alignment, selectable but never editable, its text
// in the skin's table colour.
class SwiftdeskCustomTableWidgetItem : public QTableWidgetItem
{
public:
    SwiftdeskCustomTableWidgetItem(const QString &text, Qt::Alignment horizontal, Qt::Alignment vertical, int type = 0);
    ~SwiftdeskCustomTableWidgetItem() override;
};
