/*
 * Marks input in a flag as events pass through notify and lets a timer turn the flag into one
 * signal per tick, so a burst of mouse moves costs a single emission.
 */
#include "Application.h"

#include <QEvent>
#include <QTimerEvent>

Application::Application(int &argc, char **argv, int tickMilliseconds)
    : QApplication(argc, argv)
{
    m_timerId = startTimer(tickMilliseconds, Qt::CoarseTimer);
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Move:
    case QEvent::Wheel:
        m_userActive = true;
        break;
    default:
        break;
    }
    return QApplication::notify(receiver, event);
}

void Application::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timerId) {
        QApplication::timerEvent(event);
        return;
    }
    // Emitted before the flag is cleared, so directly connected slots still read userActive() as
    // true.
    if (m_userActive)
        emit userActivity();
    m_userActive = false;
}
