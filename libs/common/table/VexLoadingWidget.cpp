/*
 * Paints a translucent layer with a rotating picture, driven by a timer that advances the angle
 * and requests a repaint.
 */
#include "VexLoadingWidget.h"

#include <QPainter>
#include <QPixmap>
#include <QTimer>

VexLoadingWidget::VexLoadingWidget(QWidget *parent)
    : QWidget(parent)
    , m_timer(new QTimer(this))
    , m_picture(QStringLiteral(":/images/images/busy3.png"))
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    m_timer->setInterval(50);
    connect(m_timer, &QTimer::timeout, this, &VexLoadingWidget::slotTimeout);
    m_timer->start();
    update();
}

VexLoadingWidget::~VexLoadingWidget() = default;

int VexLoadingWidget::angle() const
{
    return m_angle;
}

// The angle stays in 0 to 330: 330 + 30 reaches 360 and wraps to 0, so a turn takes 12 ticks, or
// 600 ms.
void VexLoadingWidget::slotTimeout()
{
    m_angle += 30;
    if (m_angle >= 360)
        m_angle = 0;
    update();
}

void VexLoadingWidget::paintEvent(QPaintEvent *event)
{
    {
        // The inner block ends this painter before the base class handles the event.
        QPainter painter(this);
        painter.setPen(Qt::NoPen);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setBrush(Qt::NoBrush);
        painter.fillRect(rect(), QColor(0, 0, 0, 80));
        // Moving the origin to the centre before rotating makes the picture, drawn from -60 to 60,
        // spin about its own middle.
        painter.translate(width() / 2, height() / 2);
        painter.rotate(m_angle);
        painter.drawPixmap(QRect(-60, -60, 120, 120), m_picture);
    }
    QWidget::paintEvent(event);
}
