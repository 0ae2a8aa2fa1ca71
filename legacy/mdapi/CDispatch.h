#pragma once

// The client's one callback thread: tasks run one at a time, in posting order. The worker sleeps on its
// condition variable while there is nothing to do. Received frames count against a byte bound by what they hold
// once parsed (and every task at least what it costs itself). Over it a new push is dropped (and counted): a later
// snapshot of the same security replaces it. A reply is not dropped, and its post never waits (posts come from the
// transport's loop thread, which also writes the requests): it is queued, and a queue over its bound asks its read
// gate to stop the reading of the connection, so that the gateway's sends wait in TCP. Once the worker has brought
// the queue down to half the bound, the reading goes on. A task's bytes count until it has run. Connection events
// always pass; once the dispatcher is closed nothing is queued. A delayed task (the pause before a lost connection
// is reported) lets the tasks behind it run, but never lets a later connection event pass it.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace hvlegacy {
class ReadGate;
}

namespace hvmdapi {

class CDispatch
{
public:
    using Task = std::function<void()>;
    using Clock = std::chrono::steady_clock;

    enum class Kind {
        Push, // dropped over the bound
        Reply, // queued over the bound, which holds the reading back
        Connection, // always queued; runs a pending delayed task first
    };

    static constexpr std::uint64_t kDefaultMaxQueuedBytes = std::uint64_t(64) << 20;
    // What a queued task costs beside the data it holds: its callable, what it captures and its entry in the queue.
    static constexpr std::uint64_t kTaskCost = 128;

    // `gate`, when given, outlives the dispatcher.
    explicit CDispatch(std::uint64_t maxQueuedBytes = kDefaultMaxQueuedBytes, hvlegacy::ReadGate *gate = nullptr);
    ~CDispatch(); // stops and joins the worker; tasks still queued are dropped without running
    CDispatch(const CDispatch &) = delete;
    CDispatch &operator=(const CDispatch &) = delete;

    // False when the task was not queued: a push over the bound, or anything once closed. `bytes` is what the
    // task holds of received data. Never waits.
    bool post(Task task, Kind kind, std::uint64_t bytes = 0);
    // From now on nothing is queued: for a client about to stop its transport.
    void close();
    // Runs `task` once `delay` has passed, or earlier, just before a later connection event.
    void postDelayed(Task task, std::chrono::milliseconds delay);

    void setMaxQueuedBytes(std::uint64_t bytes);
    std::uint64_t queuedBytes() const;
    std::uint64_t peakQueuedBytes() const;
    std::uint64_t heldBack() const; // times the queue went over its bound and asked for the reading to stop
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
    // Caller holds m_mutex: tells the gate when the queue crosses its bound or its low mark.
    void updateOver();
    static void runGuarded(const Task &task) noexcept;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Entry> m_queue;
    std::deque<Delayed> m_delayed; // in due order: every delay is the same
    std::uint64_t m_queuedBytes = 0;
    std::uint64_t m_peakQueuedBytes = 0;
    std::uint64_t m_maxQueuedBytes;
    std::uint64_t m_heldBack = 0;
    hvlegacy::ReadGate *const m_gate;
    bool m_over = false; // over the bound, and not yet back under the low mark
    bool m_stop = false;
    bool m_closed = false;
    std::atomic<std::uint64_t> m_dropped { 0 };
    std::thread m_worker;
};

} // namespace hvmdapi
