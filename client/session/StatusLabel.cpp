/*
 * Paints a filled circle in place of the label's text, in a skin colour chosen by the connection
 * state.
 */
#include "StatusLabel.h"

#include <SkinChangeInterface.h>

#include <QPainter>

StatusLabel::StatusLabel(QWidget *parent)
    : QLabel(parent)
{
}

void StatusLabel::setConnected(bool on)
{
    connected = on;
    repaint();
}

bool StatusLabel::isConnected() const
{
    return connected;
}

// The base class is not called, so a text set on the label is not drawn. The colour is looked up
// at each paint instead of being kept.
void StatusLabel::paintEvent(QPaintEvent *)
{
    const QString colour = SkinChangeInterface::getInstance()->getSkinValue(
        connected ? QStringLiteral("connectionOk") : QStringLiteral("connectionNo"));
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(QBrush(QColor(colour), Qt::SolidPattern));
    painter.drawEllipse(QPoint(width() / 2, height() / 2), radius, radius);
}
