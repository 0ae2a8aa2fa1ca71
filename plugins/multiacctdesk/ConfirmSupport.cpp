/*
 * Builds the common look of confirmation dialogs: a display-only table and a bar with a commit and
 * a cancel button.
 */
#include "ConfirmSupport.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>

namespace multiacctdesk {
namespace confirm {

void styleTable(QTableView *table)
{
    QFont font = table->font();
    font.setFamily(QStringLiteral("宋体"));
    table->setFont(font);
    table->setContextMenuPolicy(Qt::NoContextMenu);
    table->setFrameShadow(QFrame::Raised);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setAlternatingRowColors(true);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setShowGrid(false);
    // Columns start 50 pixels wide; a dialog wanting other widths has to set them after this call.
    table->horizontalHeader()->setDefaultSectionSize(50);
    table->verticalHeader()->setVisible(false);
    // The minimum equals the default height, so rows cannot become lower than 35 pixels.
    table->verticalHeader()->setMinimumSectionSize(35);
    table->verticalHeader()->setDefaultSectionSize(35);
    table->setFocusPolicy(Qt::NoFocus);
}

// Returns the bar without a parent, so the caller has to put it into a layout or otherwise take
// ownership. The two buttons handed back through the references belong to the bar and are deleted
// with it; connecting them is left to the caller.
QWidget *buttonBar(const QString &objectName, QPushButton *&commit, QPushButton *&cancel)
{
    auto *bar = new QWidget();
    bar->setObjectName(objectName);
    bar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    bar->setContextMenuPolicy(Qt::NoContextMenu);
    auto *layout = new QHBoxLayout(bar);
    layout->setSpacing(20);
    layout->setContentsMargins(10, 10, 10, 10);
    // The stretch comes first and takes the spare width, which keeps both buttons at the right
    // edge.
    layout->addStretch(1);
    commit = new QPushButton(QStringLiteral("确定"), bar);
    commit->setObjectName(QStringLiteral("btnCommon1"));
    cancel = new QPushButton(QStringLiteral("取消"), bar);
    cancel->setObjectName(QStringLiteral("btnCommon"));
    for (QPushButton *button : { commit, cancel }) {
        button->setFixedSize(58, 26);
        button->setCursor(Qt::PointingHandCursor);
        button->setContextMenuPolicy(Qt::NoContextMenu);
        // Return reaches the dialog, which commits only from the focused commit button.
        button->setAutoDefault(false);
        button->setDefault(false);
        layout->addWidget(button);
    }
    return bar;
}

} // namespace confirm
} // namespace multiacctdesk
