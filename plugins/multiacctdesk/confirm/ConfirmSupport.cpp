/*
 * Applies the entry kit's confirmation style first, so the scroll policy and column size set
 * afterwards take precedence over it.
 */
#include "ConfirmSupport.h"

#include <OrderEntryKit.h>

#include <QHeaderView>
#include <QTableView>

namespace multiacctdesk {
namespace confirm {

void styleTable(QTableView *table)
{
    vexentry::styleConfirmTable(table);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table->horizontalHeader()->setDefaultSectionSize(50);
}

} // namespace confirm
} // namespace multiacctdesk
