/*
 * Draws the ordinary push button and then, while the flag is set, a red dot over it.
 */
#include "HVPointButton.h"

#include <QPainter>

HVPointButton::HVPointButton(QWidget *parent)
    : QPushButton(parent)
{
}

HVPointButton::~HVPointButton() = default;

void HVPointButton::setPointVisible(bool visible)
{
    m_pointVisible = visible;
    update();
}

bool HVPointButton::pointVisible() const
{
    return m_pointVisible;
}

void HVPointButton::paintEvent(QPaintEvent *event)
{
    QPushButton::paintEvent(event);
    if (!m_pointVisible)
        return;
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(QColor(QStringLiteral("#FF4F3F")));
    // An 8-pixel circle at the top edge: in a button 60 pixels wide, right() is 59 and the dot
    // covers 51 to 58.
    painter.drawEllipse(QRect(rect().right() - 8, 0, 8, 8));
}
