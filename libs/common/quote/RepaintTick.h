#pragma once

#include "VexCommonGlobal.h"

#include <QObject>
#include <QTimer>

#include <functional>

// Paces a view's refreshes to the screen. Quotes may arrive far faster than a screen can show them; each
// arrival only asks for a refresh. The first ask after a quiet spell refreshes at once; asks within one interval of
// the last refresh mark it due, and a single refresh at the end of the interval shows the newest data. So a view
// refreshes at most once per interval, and what it shows is never older than one interval plus the paint.
// Nothing runs while nothing arrives.
class VEXCOMMON_EXPORT RepaintTick : public QObject
{
    Q_OBJECT

public:
    static constexpr int kDefaultIntervalMs = 40;

    explicit RepaintTick(std::function<void()> refresh, QObject *parent = nullptr);
    ~RepaintTick() override;

    void request();
    // Refreshes now if a refresh is due (for a caller that must see the newest data at once).
    void flush();
    bool isDue() const { return m_due; }
    int interval() const { return m_timer.interval(); }
    void setInterval(int ms) { m_timer.setInterval(ms); }

signals:
    // After each refresh.
    void refreshed();

private:
    void refreshNow();
    void onTimeout();

    std::function<void()> m_refresh;
    QTimer m_timer;
    bool m_due = false;
};
