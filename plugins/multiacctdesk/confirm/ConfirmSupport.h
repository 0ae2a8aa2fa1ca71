#pragma once

// Pieces the desk's two confirmation dialogs share.

#include <QString>

class QTableView;

namespace multiacctdesk {
namespace confirm {

// The table both dialogs use: the confirmation table of the entry kit, scrolled sideways as needed.
void styleTable(QTableView *table);

} // namespace confirm
} // namespace multiacctdesk
