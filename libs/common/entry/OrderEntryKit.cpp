#include "OrderEntryKit.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QToolButton>

#include <cmath>

namespace vexentry {

double priceTickUp(double price, int decimals)
{
    return price + 1.0 / std::pow(10.0, decimals);
}

double priceTickDown(double price, int decimals)
{
    const double step = 1.0 / std::pow(10.0, decimals);
    price -= step;
    return price < step / 2 ? 0 : price;
}

QToolButton *stepButton(const QString &objectName, const QString &text, const QString &icon)
{
    auto *button = new QToolButton;
    button->setObjectName(objectName);
    button->setText(text);
    const QPixmap pixmap(icon);
    if (!pixmap.isNull()) // the images are compiled into the client program, not into every test
        button->setIcon(QIcon(pixmap.scaled(10, 10)));
    return button;
}

QWidget *captionRow(QWidget *parent, const QString &objectName, QLabel *caption, const QList<QWidget *> &widgets)
{
    auto *box = new QWidget(parent);
    box->setObjectName(objectName);
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(4);
    caption->setParent(box);
    caption->setFixedWidth(56);
    layout->addWidget(caption);
    for (QWidget *w : widgets)
        layout->addWidget(w);
    return box;
}

QLabel *addUnitLabel(QLineEdit *edit, const QString &unit)
{
    auto *layout = new QHBoxLayout(edit);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch();
    auto *label = new QLabel(unit, edit);
    label->setFixedWidth(18);
    layout->addWidget(label);
    return label;
}

void clearExclusiveChoice(QButtonGroup *group)
{
    if (QAbstractButton *checked = group ? group->checkedButton() : nullptr) {
        group->setExclusive(false);
        checked->setChecked(false);
        group->setExclusive(true);
    }
}

bool selectOnFirstFocus(QObject *watched, QEvent *event, QLineEdit *edit, QObject *&lastFocused, QObject *&lastPressed)
{
    switch (event->type()) {
    case QEvent::FocusIn:
        if (edit && !edit->text().isEmpty() && watched != lastFocused)
            edit->selectAll();
        lastFocused = watched;
        return false;
    case QEvent::MouseButtonPress:
        if (edit && !edit->text().isEmpty() && watched != lastPressed) {
            lastPressed = watched;
            return true;
        }
        lastPressed = watched;
        return false;
    case QEvent::FocusOut:
        lastFocused = nullptr;
        lastPressed = nullptr;
        return false;
    default:
        return false;
    }
}

bool moveFocusInRing(const QList<QWidget *> &ring, const QObject *from, bool forward)
{
    const int count = ring.size();
    for (int i = 0; i < count; ++i) {
        if (ring.at(i) == from) {
            ring.at((i + (forward ? 1 : count - 1)) % count)->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    return false;
}

} // namespace vexentry
