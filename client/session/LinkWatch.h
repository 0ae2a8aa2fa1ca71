#pragma once

#include <QString>
#include <QVariantMap>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

// The last known state of a gateway link, shared by a reconnect run and the bus status slot. The run waits on a
// condition for the link to come back instead of sleeping, so a status notice ends the wait at once; between
// notices it looks at the session's own connection flag once per poll period.
class LinkWatch
{
public:
    bool connected() const { return m_connected.load(); }

    void setConnected(bool connected)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_connected = connected;
        }
        if (connected)
            m_wake.notify_all();
    }

    // The status notice's "connected" value as text; an absent key counts as disconnected.
    static bool connectedIn(const QVariantMap &data, const QString &key)
    {
        return data.value(key).toString() == QLatin1String("true");
    }

    // Waits at most polls x pollMs for the link; true as soon as either the notice or the session says it is up.
    bool waitForLink(int polls, int pollMs, const std::function<bool()> &sessionConnected)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (int poll = 0; poll < polls; ++poll) {
            m_wake.wait_for(lock, std::chrono::milliseconds(pollMs), [this] { return m_connected.load(); });
            if (m_connected)
                return true;
            lock.unlock();
            const bool up = sessionConnected();
            lock.lock();
            if (up) {
                m_connected = true;
                return true;
            }
        }
        return false;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::atomic<bool> m_connected { false };
};
