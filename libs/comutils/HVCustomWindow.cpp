#include "HVCustomWindow.h"

#include <QApplication>
#include <QMouseEvent>

// The dialog stays a top-level window without Qt parent: Qt centres it on the screen and exec() makes it
// application-modal, and it takes no style from its caller's window.
HVCustomWindow::HVCustomWindow(QWidget *parent)
    : QDialog(nullptr)
{
    Q_UNUSED(parent);
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint | Qt::WindowStaysOnTopHint);
}

void HVCustomWindow::mousePressEvent(QMouseEvent *event)
{
    pressed = true;
    dragging = false;
    pressGlobal = event->globalPos();
    pressOffset = event->globalPos() - pos();
    QWidget::mousePressEvent(event);
}

void HVCustomWindow::mouseMoveEvent(QMouseEvent *event)
{
    if (pressed && event->buttons() != Qt::NoButton) {
        // A click that wobbles a pixel or two is not a drag.
        if (!dragging && (event->globalPos() - pressGlobal).manhattanLength() > QApplication::startDragDistance())
            dragging = true;
        if (dragging) {
            move(event->globalPos() - pressOffset);
            pressOffset = event->globalPos() - pos();
        }
    }
    QWidget::mouseMoveEvent(event);
}

void HVCustomWindow::mouseReleaseEvent(QMouseEvent *event)
{
    Q_UNUSED(event);
    pressed = false;
    dragging = false;
}
