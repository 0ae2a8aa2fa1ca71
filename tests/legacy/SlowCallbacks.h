#pragma once

// What the gateway clients' flood tests share: a gate a callback waits on, and the order in which numbered replies
// or pushes reached callbacks that take a set time each, as a busy page's may.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace vextest {

// Shut and opened as often as the test likes: a thread that comes to it while it is shut waits until it opens.
class Valve
{
public:
    explicit Valve(bool open = true)
        : m_open(open)
    {
    }
    void shut()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = false;
    }
    void open()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_cond.notify_all();
    }
    void wait()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++m_inside;
        m_cond.wait(lock, [this] { return m_open; });
        --m_inside;
    }
    // Whether a thread waits at it now: what the test holds is held.
    bool holding() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_inside > 0;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cond;
    bool m_open;
    int m_inside = 0;
};

// Closed until the test opens it, and never closed again: a thread that came to it is let go once and for all.
class Gate : public Valve
{
public:
    Gate()
        : Valve(false)
    {
    }

private:
    using Valve::shut;
};

// The numbers callbacks were handed, in their order; each callback first takes delayUs.
class Arrivals
{
public:
    std::atomic<int> delayUs { 1000 };

    void take(int n)
    {
        if (const int us = delayUs.load())
            std::this_thread::sleep_for(std::chrono::microseconds(us));
        std::lock_guard<std::mutex> lock(m_mutex);
        m_seen.push_back(n);
    }
    std::vector<int> seen() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_seen;
    }
    int count() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return int(m_seen.size());
    }
    bool inOrder(int n) const
    {
        std::vector<int> expected(n);
        for (int i = 0; i < n; ++i)
            expected[i] = i;
        return seen() == expected;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<int> m_seen;
};

} // namespace vextest
