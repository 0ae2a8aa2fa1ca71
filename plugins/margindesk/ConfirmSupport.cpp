/*
 * Helpers that turn record data into display values and give the confirmation dialogs one look.
 * The text and name lookups read fixed-size members and the business data store, colours come from
 * the current skin, and the widget builders set every property in code. Nothing here keeps state
 * between calls.
 */
#include "ConfirmSupport.h"

#include <SkinChangeInterface.h>
#include <TradeRecords.h>
#include <VexBusinessData.h>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>

#include <cstring>

namespace margindesk {
namespace confirm {

QString text(const char *member, int size)
{
    // The scan stops at the first NUL or at size, whichever comes first, so a member filled to its
    // last byte without a terminator is still read within its bounds.
    return QString::fromUtf8(member, int(qstrnlen(member, uint(size))));
}

QColor skinColor(const QString &key)
{
    return QColor(SkinChangeInterface::getInstance()->getSkinValue(key));
}

bool isBuyLike(int side)
{
    // Any side not listed, 0 included, counts as not buy-like.
    return side == 1 || side == 14 || side == 16;
}

QString securityName(const QString &code, int market)
{
    TSMdcSecurityInfoField info;
    std::memset(&info, 0, sizeof info);
    // The store is asked with one joined key: code "600000" and market 1 give "600000.1". A return
    // of 0 means no record, and the caller gets an empty string.
    if (VexBusinessData::GetInstance()->GetSecurityInfoByID(QStringLiteral("%1.%2").arg(code).arg(market), info) == 0)
        return QString();
    return text(info.StockName);
}

void styleTable(QTableView *table)
{
    QFont font = table->font();
    font.setFamily(QStringLiteral("宋体"));
    table->setFont(font);
    table->setContextMenuPolicy(Qt::NoContextMenu);
    table->setFrameShadow(QFrame::Raised);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setAlternatingRowColors(true);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setShowGrid(false);
    table->verticalHeader()->setVisible(false);
    table->verticalHeader()->setMinimumSectionSize(35);
    table->verticalHeader()->setDefaultSectionSize(35);
    table->setFocusPolicy(Qt::NoFocus);
}

QWidget *buttonBar(const QString &objectName, QPushButton *&commit, QPushButton *&cancel)
{
    auto *bar = new QWidget();
    bar->setObjectName(objectName);
    bar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    bar->setContextMenuPolicy(Qt::NoContextMenu);
    auto *layout = new QHBoxLayout(bar);
    layout->setSpacing(20);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addStretch(1);
    commit = new QPushButton(QStringLiteral("确定"), bar);
    commit->setObjectName(QStringLiteral("btnCommon1"));
    cancel = new QPushButton(QStringLiteral("取消"), bar);
    cancel->setObjectName(QStringLiteral("btnCommon"));
    // Both buttons get the same treatment in one pass, and the order of this list is their order
    // from left to right.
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
} // namespace margindesk
