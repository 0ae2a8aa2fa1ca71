/*
 * Translates a stored hot key index into its display text and its Qt key code. Both functions walk
 * the same ranges and share kSymbols, so a change to the numbering has to be made in both.
 */
#include "HotKeyIndex.h"

#include <Qt>

namespace {

// Indices 49 to 76, in order.
const char16_t kSymbols[] = u"~`!@#$%^&*(){}|[]\\:\";'<>?,._";

} // namespace

namespace HotKeyIndex {

QString text(int index)
{
    if (index >= 1 && index <= 12)
        return QStringLiteral("F%1").arg(index);
    // The digits run from 1 to 9 and then 0: 13 gives "1", 21 gives "9", and 22 is handled on its
    // own.
    if (index >= 13 && index <= 21)
        return QString::number(index - 12);
    if (index == 22)
        return QStringLiteral("0");
    if (index >= 23 && index <= 48)
        return QString(QChar('A' + (index - 23)));
    // 49 gives the first symbol "~" and 76 the last one "_"; the range check keeps the array
    // access in bounds.
    if (index >= 49 && index <= 76)
        return QString(QChar(kSymbols[index - 49]));
    switch (index) {
    case 79:
        return QStringLiteral("Ctrl + Q");
    case 80:
        return QStringLiteral("Ctrl + L");
    case 81:
        return QStringLiteral("Ctrl + Insert");
    case 82:
        return QStringLiteral("Ctrl + Backspace");
    case 83:
        return QStringLiteral("Ctrl + End");
    case 84:
        return QStringLiteral("Up");
    case 85:
        return QStringLiteral("Down");
    case 86:
        return QStringLiteral("Tab");
    default:
        return QString();
    }
}

int keyCode(int index)
{
    if (index >= 1 && index <= 12)
        return Qt::Key_F1 + (index - 1);
    if (index >= 13 && index <= 21)
        return Qt::Key_1 + (index - 13);
    if (index == 22)
        return Qt::Key_0;
    if (index >= 23 && index <= 48)
        return Qt::Key_A + (index - 23);
    // Qt's key codes for these ASCII symbols equal their character codes, so no second table is
    // needed.
    if (index >= 49 && index <= 76)
        return int(kSymbols[index - 49]);
    switch (index) {
    case 84:
        return Qt::Key_Up;
    case 85:
        return Qt::Key_Down;
    case 86:
        return Qt::Key_Tab;
    // 79 to 83 end here too: they have a text, but a single key code cannot express their Ctrl
    // part.
    default:
        return 0;
    }
}

} // namespace HotKeyIndex
