#pragma once

// Pieces the desk's two confirmation dialogs share.

#include <QString>

class QPushButton;
class QTableView;
class QWidget;

namespace multiacctdesk {
namespace confirm {

// The table both dialogs use: font, rows of 35 pixels, no editing, no selection, no focus.
void styleTable(QTableView *table);
// The button bar below the table: free space, then commit "确定" ("btnCommon1") and cancel "取消" ("btnCommon").
QWidget *buttonBar(const QString &objectName, QPushButton *&commit, QPushButton *&cancel);

} // namespace confirm
} // namespace multiacctdesk
