#pragma once

// The client's one callback thread: tasks run one at a time, in posting order. The worker sleeps on its
// condition variable while there is nothing to do. Received frames count against a byte bound by what they hold
// once parsed. Over it a new push is dropped (and counted): a later snapshot of the same security replaces it.
// A reply is not dropped: its post waits for room, and since it comes from the transport's loop thread, the
// connection is not read meanwhile and the gateway's sends wait. A reply bigger than the bound is queued once the
// queue is empty and the task before it is done (a task's bytes count until it has run). Connection events always
// pass; once the dispatcher is closed nothing is queued and a waiting post returns. A delayed task (the pause
// before a lost connection is reported) lets the tasks behind it run, but never lets a later connection event
// pass it.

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
        Push, // dropped over the bound
        Reply, // waits for room over the bound
        Connection, // always queued; runs a pending delayed task first
    };

    static constexpr std::uint64_t kDefaultMaxQueuedBytes = std::uint64_t(64) << 20;

    explicit CDispatch(std::uint64_t maxQueuedBytes = kDefaultMaxQueuedBytes);
    ~CDispatch(); // stops and joins the worker; tasks still queued are dropped without running
    CDispatch(const CDispatch &) = delete;
    CDispatch &operator=(const CDispatch &) = delete;

    // False when the task was not queued: a push over the bound, or anything once closed. `bytes` is what the
    // task holds of received data. Never waits on the worker itself.
    bool post(Task task, Kind kind, std::uint64_t bytes = 0);
    // From now on nothing is queued, and a post waiting for room returns at once: for a client about to stop
    // its transport, whose loop thread may be waiting here.
    void close();
    // Runs `task` once `delay` has passed, or earlier, just before a later connection event.
    void postDelayed(Task task, std::chrono::milliseconds delay);

    void setMaxQueuedBytes(std::uint64_t bytes);
    std::uint64_t queuedBytes() const;
    std::uint64_t peakQueuedBytes() const;
    std::uint64_t heldBack() const; // replies that waited for room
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
    std::condition_variable m_room;
    std::deque<Entry> m_queue;
    std::deque<Delayed> m_delayed; // in due order: every delay is the same
    std::uint64_t m_queuedBytes = 0;
    std::uint64_t m_peakQueuedBytes = 0;
    std::uint64_t m_maxQueuedBytes;
    std::uint64_t m_heldBack = 0;
    bool m_stop = false;
    bool m_closed = false;
    std::atomic<std::uint64_t> m_dropped { 0 };
    std::thread m_worker;
};

} // namespace hvmdapi
