/*
 * Draws a spinner that a timer turns: each timeout advances the angle and requests a repaint,
 * which draws the picture at that angle.
 */
#include "VexLoadingWidget.h"

#include <QPainter>
#include <QPixmap>
#include <QTimer>

VexLoadingWidget::VexLoadingWidget(QWidget *parent)
    : QWidget(parent)
{
    setWindowFlags(Qt::FramelessWindowHint);
    timer = new QTimer(this);
    timer->setInterval(50);
    connect(timer, &QTimer::timeout, this, &VexLoadingWidget::slotTimeout);
    timer->start();
    update();
}

VexLoadingWidget::~VexLoadingWidget() = default;

void VexLoadingWidget::slotTimeout()
{
    angle += 30;
    // The angle runs from 0 to 330: 330 + 30 reaches 360 and wraps to 0, so a turn takes 12 steps.
    if (angle >= 360)
        angle = 0;
    update();
}

void VexLoadingWidget::paintEvent(QPaintEvent *event)
{
    {
        QPainter painter(this);
        painter.setPen(Qt::NoPen);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setBrush(Qt::NoBrush);
        painter.fillRect(rect(), Qt::transparent);
        // Moving the origin to the middle before rotating makes the picture turn about its own
        // centre.
        painter.translate(width() / 2, height() / 2);
        painter.rotate(angle);
        const QPixmap spinner(QStringLiteral(":/new/prefix1/images/busy3.png"));
        painter.drawPixmap(QRect(-60, -60, 120, 120), spinner);
    }
    QWidget::paintEvent(event);
}
