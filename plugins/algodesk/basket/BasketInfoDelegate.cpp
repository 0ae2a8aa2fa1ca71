/*
 * Lets the user rename child entries of the basket tree in place and reports mouse presses and
 * double clicks as signals. createEditor() keeps the name at the start of the edit in
 * m_strOldName; setModelData() compares the typed name with it, asks refusal(), and only then
 * changes the model and emits signalChangeBasketName. The kept name is a single value, so it
 * belongs to the editor opened last.
 */
#include "BasketInfoDelegate.h"

#include <HVMessageBox.h>
#include <SkinChangeInterface.h>

#include <QEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace algodesk {

BasketInfoDelegate::BasketInfoDelegate(QObject *parent) : QStyledItemDelegate(parent) { }

QSize BasketInfoDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return QSize(option.rect.width(), 44);
}

QWidget *BasketInfoDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
    const QModelIndex &index) const
{
    // Top-level entries have no parent and get no editor, so only the entries below them can be
    // renamed.
    if (!index.isValid() || !index.parent().isValid())
        return nullptr;
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QStringLiteral("basketNameEditor"));
    edit->setContextMenuPolicy(Qt::NoContextMenu);
    // Letters, digits, "_" and the characters from U+04BB up (CJK, full-width forms); no blanks or ASCII
    // punctuation; at most 100 characters.
    static const QRegularExpression names(QStringLiteral("^[a-z0-9A-Z_\\x{04BB}-\\x{FFFD}]{1,100}$"));
    edit->setValidator(new QRegularExpressionValidator(names, parent));
    edit->setStyleSheet(QStringLiteral("background-color:%1")
                            .arg(SkinChangeInterface::getInstance()->getSkinValue(
                                QStringLiteral("basicBackgroundColor"))));
    m_strOldName = index.data(Qt::DisplayRole).toString();
    edit->setText(m_strOldName);
    return edit;
}

void BasketInfoDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *edit = qobject_cast<QLineEdit *>(editor);
    // Row 0 is left with the text createEditor() put in. m_strOldName is not touched here and
    // still holds the name from the opening of the editor.
    if (edit && index.row() > 0)
        edit->setText(index.data(Qt::DisplayRole).toString());
}

// Gives an empty text when the name may be used, "=" when the entry already has it, and otherwise
// the message for the user.
QString BasketInfoDelegate::refusal(const QString &name, const QModelIndex &index)
{
    if (name.isEmpty())
        return QStringLiteral("组合名字不能为空");
    // The limit counts UTF-8 bytes while the editor's validator counts characters: 100 CJK
    // characters pass the validator but take 300 bytes.
    if (name.toUtf8().size() > MaxNameBytes)
        return QStringLiteral("组合名字过长，最多%1字节").arg(MaxNameBytes);
    const QModelIndex parent = index.parent();
    const QAbstractItemModel *model = index.model();
    for (int i = 0; model && i < model->rowCount(parent); ++i) {
        const QModelIndex sibling = model->index(i, 0, parent);
        if (sibling.data(Qt::DisplayRole).toString() != name)
            continue;
        // The first sibling with the name decides. If it is the edited entry itself nothing has
        // changed, which is no duplicate.
        return sibling == index ? QStringLiteral("=") : QStringLiteral("组合名字不能重复");
    }
    return QString();
}

void BasketInfoDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *edit = qobject_cast<QLineEdit *>(editor);
    if (!edit || !index.isValid() || index.row() < 0)
        return;
    const QString name = edit->text();
    // An unchanged name ends here without a message, a model change or a signal.
    if (name == m_strOldName) {
        m_strOldName.clear();
        return;
    }
    const QString why = refusal(name, index);
    if (why == QLatin1String("="))
        return;
    if (!why.isEmpty()) {
        // A refused name leaves the model as it was, so the entry shows its old name again.
        HVMessageBox::warnig(editor, QStringLiteral("错误！"), why, 3, 0);
        return;
    }
    // The model is changed before the signal, so a directly connected receiver already reads the
    // new name through index.
    model->setData(index, name, Qt::DisplayRole);
    // The cast is needed because this method is const and the signal is not.
    emit const_cast<BasketInfoDelegate *>(this)->signalChangeBasketName(index, name);
}

void BasketInfoDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
    const QModelIndex &) const
{
    editor->setGeometry(option.rect);
}

bool BasketInfoDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
    const QModelIndex &index)
{
    if (!index.isValid())
        return false;
    const QString text = index.data(Qt::DisplayRole).toString();
    // A press counts in column 0 of any row, a double click in any column of row 0. The base class
    // gets the event afterwards in both cases.
    if (event->type() == QEvent::MouseButtonPress && index.column() == 0)
        emit signalOnMousePressed(text, index);
    else if (event->type() == QEvent::MouseButtonDblClick && index.row() == 0)
        emit signalOnMouseDoubleClicked(text, index);
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

} // namespace algodesk
