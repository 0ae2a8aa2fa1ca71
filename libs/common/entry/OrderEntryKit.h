#pragma once

#include "VexCommonGlobal.h"

#include <QList>
#include <QString>

class QButtonGroup;
class QEvent;
class QLabel;
class QLineEdit;
class QObject;
class QToolButton;
class QWidget;

// Small pieces shared by the order entry forms of the desks: price ticks, the stepping buttons, captioned rows,
// a unit shown inside an edit, and the focus habits of the entry edits (the first focus or click selects the
// text, the keys walk a ring of fields).
namespace vexentry {

// The price one tick above `price`, a tick being one unit of the last of `decimals` places.
VEXCOMMON_EXPORT double priceTickUp(double price, int decimals);
// The price one tick below `price`; below half a tick counts as 0, so that rounding never leaves -0.00 or a
// remainder in the edit.
VEXCOMMON_EXPORT double priceTickDown(double price, int decimals);

// A "-"/"+" button; the icon is set only where the image resource is linked into the program.
VEXCOMMON_EXPORT QToolButton *stepButton(const QString &objectName, const QString &text, const QString &icon);
// A row of `widgets` behind a caption of fixed width, as a child of `parent`.
VEXCOMMON_EXPORT QWidget *captionRow(
    QWidget *parent, const QString &objectName, QLabel *caption, const QList<QWidget *> &widgets);
// A unit text at the right end inside `edit`.
VEXCOMMON_EXPORT QLabel *addUnitLabel(QLineEdit *edit, const QString &unit);
// Unchecks the checked button of an exclusive group, leaving none checked.
VEXCOMMON_EXPORT void clearExclusiveChoice(QButtonGroup *group);

// The focus and mouse part of an entry form's event filter. `edit` is the watched object where it is one of the
// form's text edits, else nullptr. The first focus on a filled edit selects its text; the first press on it is
// eaten (returns true) so that the selection stays. `lastFocused` and `lastPressed` are the form's memory of them.
VEXCOMMON_EXPORT bool selectOnFirstFocus(
    QObject *watched, QEvent *event, QLineEdit *edit, QObject *&lastFocused, QObject *&lastPressed);
// Moves the focus from `from` to the next (or previous) field of `ring`; false where `from` is not in it.
VEXCOMMON_EXPORT bool moveFocusInRing(const QList<QWidget *> &ring, const QObject *from, bool forward);

} // namespace vexentry
