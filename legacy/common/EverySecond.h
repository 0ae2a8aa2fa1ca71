#pragma once

// Counts events that are worth a log line but may come by the thousand: a line is due at most once per interval
// and says how many events came since the last one.

#include <chrono>
#include <cstdint>
#include <mutex>

namespace hvlegacy {

class EverySecond
{
public:
    using Clock = std::chrono::steady_clock;

    explicit EverySecond(std::chrono::milliseconds interval = std::chrono::seconds(1))
        : m_interval(interval)
    {
    }

    // Counts one event. Returns how many to report now (this one included), or 0 while the last line is recent.
    std::uint64_t count()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_pending;
        const Clock::time_point now = Clock::now();
        if (m_said && now - m_last < m_interval)
            return 0;
        m_said = true;
        m_last = now;
        const std::uint64_t n = m_pending;
        m_pending = 0;
        return n;
    }

private:
    const std::chrono::milliseconds m_interval;
    std::mutex m_mutex;
    Clock::time_point m_last {};
    std::uint64_t m_pending = 0;
    bool m_said = false;
};

} // namespace hvlegacy
