#pragma once

// The client's one callback thread: tasks run one at a time, in posting order. The worker sleeps on its
// condition variable while there is nothing to do. Pushes count against a byte bound; over it a new push is
// dropped (and counted) while replies and connection events always pass. A delayed task (the pause before a
// lost connection is reported) lets the tasks behind it run, but never lets a later connection event pass it.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace hvmdapi {

class CDispatch
{
public:
    using Task = std::function<void()>;
    using Clock = std::chrono::steady_clock;

    enum class Kind {
        Push, // may be dropped over the bound
        Reply, // always queued
        Connection, // always queued; runs a pending delayed task first
    };

    static constexpr std::uint64_t kDefaultMaxQueuedBytes = std::uint64_t(64) << 20;

    explicit CDispatch(std::uint64_t maxQueuedBytes = kDefaultMaxQueuedBytes);
    ~CDispatch(); // stops and joins the worker; tasks still queued are dropped without running
    CDispatch(const CDispatch &) = delete;
    CDispatch &operator=(const CDispatch &) = delete;

    // False when a push was dropped for the bound. `bytes` is what the task holds of received data.
    bool post(Task task, Kind kind, std::uint64_t bytes = 0);
    // Runs `task` once `delay` has passed, or earlier, just before a later connection event.
    void postDelayed(Task task, std::chrono::milliseconds delay);

    void setMaxQueuedBytes(std::uint64_t bytes);
    std::uint64_t queuedBytes() const;
    std::uint64_t droppedPushes() const { return m_dropped.load(std::memory_order_relaxed); }

private:
    struct Entry
    {
        Task task;
        Kind kind;
        std::uint64_t bytes;
    };
    struct Delayed
    {
        Task task;
        Clock::time_point due;
    };

    void run();
    static void runGuarded(const Task &task) noexcept;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Entry> m_queue;
    std::deque<Delayed> m_delayed; // in due order: every delay is the same
    std::uint64_t m_queuedBytes = 0;
    std::uint64_t m_maxQueuedBytes;
    bool m_stop = false;
    std::atomic<std::uint64_t> m_dropped { 0 };
    std::thread m_worker;
};

} // namespace hvmdapi
