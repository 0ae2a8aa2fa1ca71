#include "KeyLineEdit.h"

#include <HVMessageBox.h>

#include <QKeyEvent>
#include <QKeySequence>

namespace filebasket {

KeyLineEdit::KeyLineEdit(QWidget *parent)
    : QLineEdit(parent)
{
    setText(QStringLiteral("无"));
}

void KeyLineEdit::keyPressEvent(QKeyEvent *event)
{
    // The event is never passed on: nothing can be typed, pasted or deleted here.
    const int key = event->key();
    // A modifier pressed on its way to Ctrl+F3 is no choice of key: nothing to refuse.
    if (key == Qt::Key_unknown || key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Meta
        || key == Qt::Key_Alt || key == Qt::Key_AltGr)
        return;
    if (key < Qt::Key_F1 || key > Qt::Key_F12) {
        HVMessageBox::warnig(this, QStringLiteral("提示"), QStringLiteral("暂时只支持快捷键F1～F12!"), 1, 0);
        return;
    }
    setText(QKeySequence(key).toString(QKeySequence::PortableText));
    m_key = key;
    emit sigKeyChange(key);
}

} // namespace filebasket
