#include "SwitchButton.h"

#include <QMouseEvent>
#include <QPainter>
#include <QRadialGradient>
#include <QTimer>

namespace {

const QColor kOnColour(QStringLiteral("#5C6899"));
const QColor kOffColour(QStringLiteral("#999999"));

} // namespace

SwitchButton::SwitchButton(bool checked, QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(70, 50);
    track.setFillRule(Qt::WindingFill);
    track.addEllipse(QRectF(12, 12, 26, 26));
    track.addEllipse(QRectF(width() - 38, 12, 26, 26));
    track.addRect(QRectF(26, 12, 20, 26));
    setAttribute(Qt::WA_TranslucentBackground);
    QPalette pal = palette();
    pal.setBrush(QPalette::Window, Qt::transparent);
    setPalette(pal);
    timer = new QTimer(this);
    timer->setInterval(20);
    connect(timer, &QTimer::timeout, this, &SwitchButton::slotTimeout);
    state = checked;
    applyState();
}

SwitchButton::~SwitchButton() = default;

void SwitchButton::applyState()
{
    finished = false;
    knob = state ? width() - 36 : 14;
    colour = state ? kOnColour : kOffColour;
    update();
}

void SwitchButton::setChecked(bool checked)
{
    timer->stop();
    state = checked;
    applyState();
}

bool SwitchButton::isMoving() const
{
    return timer->isActive();
}

void SwitchButton::mousePressEvent(QMouseEvent *) { }

void SwitchButton::mouseMoveEvent(QMouseEvent *) { }

void SwitchButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (!track.contains(QPointF(event->pos())))
        return;
    state = !state;
    colour = state ? kOnColour : kOffColour;
    finished = false;
    timer->start();
    update();
}

void SwitchButton::slotTimeout()
{
    if (finished) {
        timer->stop();
        finished = false;
        emit clicked(state);
        return;
    }
    if (state) {
        knob += 10;
        if (knob > width() - 36) {
            knob = width() - 36;
            finished = true;
        }
    } else {
        knob -= 10;
        if (knob < 14) {
            knob = 14;
            finished = true;
        }
    }
    update();
}

void SwitchButton::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.fillPath(track, colour);
    const QRectF shadow(knob - 1, 18, 26, 26);
    QRadialGradient gradient(shadow.center(), 12);
    gradient.setColorAt(0, QColor(0, 0, 0, 255));
    gradient.setColorAt(1, QColor(0, 0, 0, 0));
    painter.setBrush(gradient);
    painter.drawEllipse(shadow);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(knob, 14, 22, 22));
    painter.end();
    QWidget::paintEvent(event);
}
