#pragma once

#include <QString>

// The numbering of hot keys shared by both T0 parameter pages and the quick order desk: the settings file stores
// the index, never the key code. 0 is no key.
namespace HotKeyIndex {

// "F1".."F12", the digits, the letters, 28 punctuation characters and the Control and navigation keys; an empty
// text for 0, 77, 78 and every value outside the table.
QString text(int index);
// The Qt key code of the indices that stand for one key without modifiers (1 to 76, 84 to 86); 0 otherwise.
int keyCode(int index);

} // namespace HotKeyIndex
