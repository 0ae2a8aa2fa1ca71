/*
 * Runs the refresh callback at once while the timer is idle; otherwise leaves a due mark that the
 * single-shot timer settles when it expires.
 */
#include "RepaintTick.h"

#include <utility>

RepaintTick::RepaintTick(std::function<void()> refresh, QObject *parent)
    : QObject(parent)
    , m_refresh(std::move(refresh))
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(kDefaultIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &RepaintTick::onTimeout);
}

RepaintTick::~RepaintTick() = default;

void RepaintTick::request()
{
    if (m_timer.isActive()) {
        m_due = true;
        return;
    }
    refreshNow();
}

void RepaintTick::flush()
{
    if (!m_due)
        return;
    refreshNow();
}

void RepaintTick::refreshNow()
{
    // The mark is cleared and the timer started before the callback, so a request made inside it
    // is marked due instead of recursing.
    m_due = false;
    m_timer.start();
    m_refresh();
    emit refreshed();
}

void RepaintTick::onTimeout()
{
    if (!m_due)
        return; // quiet: the next ask refreshes at once
    refreshNow();
}
