/*
 * Draws the cells of an order table and lets the user edit two of its columns, the quantity and
 * the limit price. An edit starts in createEditor, which sets the typing limits, then
 * setEditorData fills the line edit from the model and setModelData writes the parsed value back
 * as text. Check boxes and the order cell have no editor: editorEvent acts on the mouse release
 * and changes the model or has it announce the row. The delegate keeps no row state, so what it
 * shows comes from the model's roles.
 */
#include "OperatorDetailDelegate.h"

#include "OperatorDetailModel.h"

#include <SkinChangeInterface.h>

#include <QApplication>
#include <QCheckBox>
#include <QDoubleValidator>
#include <QIntValidator>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>

#include <limits>

namespace algodesk {

namespace {

// Null when the index is invalid or belongs to another model class, such as a proxy, so callers
// must test the result.
const OperatorDetailModel *rowsModel(const QModelIndex &index)
{
    return qobject_cast<const OperatorDetailModel *>(index.model());
}

int priceDecimals(const QModelIndex &index)
{
    const OperatorDetailModel *model = rowsModel(index);
    const QString key = index.data(OperatorDetailModel::KeyRole).toString();
    // Type 2 gets two decimals; other types, and an index without an OperatorDetailModel behind
    // it, get three.
    return model && model->securityType(key) == 2 ? 2 : 3;
}

} // namespace

OperatorDetailDelegate::OperatorDetailDelegate(QObject *parent) : QStyledItemDelegate(parent) { }

// Paints the cell without calling the base class, so the style's own selection and focus drawing
// does not appear. The pen changes stay between save and restore, or they would leak into the next
// cell.
void OperatorDetailDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
    const QModelIndex &index) const
{
    if (!index.isValid())
        return;
    painter->save();
    const QRect cell = option.rect;
    const int column = index.column();
    if (column == OperatorDetailModel::ColCheck) {
        QStyleOptionButton box;
        // Centres a 14 pixel box: in a cell 40 wide it starts 13 pixels from the left.
        box.rect = QRect(cell.left() + (cell.width() - 14) / 2, cell.top() + (cell.height() - 14) / 2, 14, 14);
        box.state = QStyle::State_Enabled
            | (index.data(OperatorDetailModel::CheckedRole).toBool() ? QStyle::State_On : QStyle::State_Off);
        QCheckBox styled;
        QApplication::style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, &styled);
    } else if (column == OperatorDetailModel::ColOperate) {
        painter->setPen(index.data(Qt::ForegroundRole).value<QColor>());
        painter->drawText(cell, Qt::AlignCenter, QStringLiteral("下单"));
    } else {
        const QRect text(cell.left() + 9, cell.top(), cell.width() - 18, cell.height());
        painter->setPen(index.data(Qt::ForegroundRole).value<QColor>());
        painter->drawText(text, index.data(Qt::TextAlignmentRole).toInt() | Qt::TextWordWrap,
            index.data(Qt::DisplayRole).toString());
    }
    painter->setPen(QColor(SkinChangeInterface::getInstance()->getSkinValue(QStringLiteral("delegateLineColor"))));
    // The last column has no right-hand line: with 10 columns, column 9 gives 10 != 10 and skips
    // it.
    if (index.model()->columnCount(index.parent()) != column + 1)
        painter->drawLine(cell.topRight(), cell.bottomRight());
    painter->drawLine(cell.bottomLeft(), cell.bottomRight());
    painter->restore();
}

QWidget *OperatorDetailDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
    const QModelIndex &index) const
{
    const int column = index.column();
    // A null editor tells the view that the cell cannot be edited in place.
    if (column != OperatorDetailModel::ColQuantity && column != OperatorDetailModel::ColLimitPrice)
        return nullptr;
    auto *edit = new QLineEdit(parent);
    edit->setContextMenuPolicy(Qt::NoContextMenu);
    if (column == OperatorDetailModel::ColQuantity) {
        // The top is the largest quantity a task carries: a longer number cannot be typed.
        edit->setValidator(new QIntValidator(0, std::numeric_limits<int>::max(), edit));
    } else {
        auto *validator = new QDoubleValidator(edit);
        validator->setBottom(0);
        // With two decimals 12.34 can be typed but 12.345 cannot; standard notation also keeps out
        // exponents such as 1e3.
        validator->setDecimals(priceDecimals(index));
        validator->setNotation(QDoubleValidator::StandardNotation);
        edit->setValidator(validator);
    }
    edit->setStyleSheet(QStringLiteral("background-color:%1")
                            .arg(SkinChangeInterface::getInstance()->getSkinValue(
                                QStringLiteral("basicBackgroundColor"))));
    edit->setText(index.data(Qt::DisplayRole).toString());
    return edit;
}

void OperatorDetailDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *edit = qobject_cast<QLineEdit *>(editor);
    if (!edit)
        return;
    if (index.column() == OperatorDetailModel::ColQuantity)
        edit->setText(QStringLiteral("%1").arg(index.data(Qt::EditRole).toULongLong()));
    else if (index.column() == OperatorDetailModel::ColLimitPrice)
        edit->setText(QString::number(index.data(Qt::EditRole).toDouble(), 'g', QLocale::FloatingPointShortest));
}

void OperatorDetailDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
    const QModelIndex &index) const
{
    auto *edit = qobject_cast<QLineEdit *>(editor);
    if (!edit)
        return;
    if (index.column() == OperatorDetailModel::ColQuantity) {
        // An emptied field parses as 0, so clearing the editor stores a quantity of 0.
        const qulonglong quantity = edit->text().trimmed().toULongLong();
        // A quantity beyond 32 bits is refused whole, never cut to its low bits.
        if (quantity > OperatorDetailModel::MaxQuantity) {
            edit->setText(index.data(Qt::EditRole).toString());
            // The function is const but the signal is not, hence the cast.
            emit const_cast<OperatorDetailDelegate *>(this)->inputRefused(
                QStringLiteral("委托数量%1超出上限%2，未修改。").arg(quantity).arg(OperatorDetailModel::MaxQuantity));
            return;
        }
        edit->setText(QStringLiteral("%1").arg(quantity));
        model->setData(index, QString::number(quantity), Qt::EditRole);
    } else if (index.column() == OperatorDetailModel::ColLimitPrice) {
        const double price = edit->text().trimmed().toDouble();
        edit->setText(QString::number(price, 'g', QLocale::FloatingPointShortest));
        // 17 significant digits carry a double through text unchanged: 12.3 travels as
        // 12.300000000000001 and parses back to the same value. An emptied price is stored as 0,
        // which lies below AlgoTaskBuilder::MinLimitPrice.
        model->setData(index, QString::number(price, 'g', 17), Qt::EditRole);
    }
}

void OperatorDetailDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
    const QModelIndex &) const
{
    // The editor covers the full cell, without the 9 pixel side margins that paint leaves around
    // text.
    editor->setGeometry(option.rect);
}

bool OperatorDetailDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
    const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (event->type() == QEvent::MouseButtonRelease && index.isValid()) {
        if (index.column() == OperatorDetailModel::ColCheck) {
            const bool checked = index.data(OperatorDetailModel::CheckedRole).toBool();
            // Writes the opposite of the stored state under CheckedRole, the same role paint reads
            // for the box.
            model->setData(index, !checked, OperatorDetailModel::CheckedRole);
        } else if (index.column() == OperatorDetailModel::ColOperate) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            auto *rows = qobject_cast<OperatorDetailModel *>(model);
            // The release must fall inside the cell, so dragging off it before letting go places
            // no order.
            if (rows && option.rect.contains(mouse->pos()))
                rows->emitCurrentRowEntrust(index.row());
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

} // namespace algodesk
