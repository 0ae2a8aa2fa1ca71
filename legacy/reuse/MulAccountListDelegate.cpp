/*
 * Draws the rows of the account picker, toggles them on a press and builds the drop-down that
 * shows them. The delegate keeps no selection itself: paint reads it from the model under
 * Qt::UserRole, and editorEvent writes the inverted value back under the same role. The model's
 * dataChanged then repaints the row, and onMouseClicked tells the owner of the button.
 */
#include "MulAccountListDelegate.h"

#include "MulAccountListModel.h"

#include <QEvent>
#include <QFontMetrics>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTextOption>
#include <QWidgetAction>

MulAccountListDelegate::MulAccountListDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

MulAccountListDelegate::~MulAccountListDelegate() = default;

void MulAccountListDelegate::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!index.isValid())
        return;
    painter->save();
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(14);
    painter->setFont(font);
    const QFontMetrics metrics(font);
    const QPixmap mark(QStringLiteral(":/images/duihaoxuanze.png"));
    const QString text = index.data(Qt::DisplayRole).toString();
    const bool selected = index.data(Qt::UserRole).toBool();
    const QRect row = option.rect;
    const QRect bounds = metrics.boundingRect(text);
    // The mark's place is reserved even when the row is not selected, so the text starts at the
    // same x either way. In a 40 px row a 16 px mark would sit 12 px below the top.
    const QRect icon(row.left() + 15, row.top() + (row.height() - mark.height()) / 2, mark.width(), mark.height());
    const QRect textRect(icon.right() + 35, row.top() + (row.height() - bounds.height()) / 2,
        row.width() - 20 - icon.right(), bounds.height());
    // The translucent hover fill goes down first; painted later it would tint the mark and the
    // text.
    if (option.state & QStyle::State_MouseOver)
        painter->fillRect(row, QColor(76, 76, 142, 150));
    if (selected)
        painter->drawPixmap(icon, mark);
    painter->drawText(QRectF(textRect), text, QTextOption());
    painter->restore();
}

QSize MulAccountListDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return QSize(option.rect.width(), 40);
}

bool MulAccountListDelegate::editorEvent(
    QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (event->type() == QEvent::MouseButtonPress && model && index.isValid()) {
        const bool selected = index.model()->data(index, Qt::UserRole).toBool();
        // The index offers only a const model, so the write goes through the model argument. It
        // must come before the signal, or a directly connected slot would still read the old
        // selection.
        model->setData(index, !selected, Qt::UserRole);
        emit onMouseClicked(index);
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

namespace legacy {

MulAccountListDelegate *initUIAccountComboBox(QPushButton *button, MulAccountListModel *model)
{
    auto *menu = new QMenu(button);
    auto *action = new QWidgetAction(menu);
    auto *list = new QListView;
    list->setObjectName(QStringLiteral("accountListView"));
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setFocusPolicy(Qt::NoFocus);
    // The width is read once, here, so a button resized later keeps a list of the old width.
    list->setFixedWidth(button->width());
    list->setModel(model);
    auto *delegate = new MulAccountListDelegate(list);
    list->setItemDelegate(delegate);
    // The action takes ownership of the parentless list, so deleting the button also frees the
    // menu, action, list and delegate. The model stays with its owner, as setModel does not take
    // it over.
    action->setDefaultWidget(list);
    menu->addAction(action);
    button->setMenu(menu);
    list->setFixedHeight(150);
    return delegate;
}

} // namespace legacy
