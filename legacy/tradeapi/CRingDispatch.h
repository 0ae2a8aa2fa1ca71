#pragma once

// One worker thread and a first-in-first-out queue of tasks. The worker sleeps on its condition variable while the
// queue is empty. A task that throws is logged in one line and the worker goes on.
//
// The queue is bounded by what its tasks hold of received data once parsed (the caller's estimate, and at least
// what a task costs itself), not by the wire size: a list of empty entries is two bytes on the wire and far more
// parsed. A post never waits: posts come from the transport's loop thread, which also writes the requests. Over
// the bound the queue asks its read gate to stop the reading of the connection, and the peer's sends wait in TCP;
// what was read already is queued and delivered in order. Once the worker has brought the queue down to half the
// bound, the reading goes on. While a request waits for its reply (see ReadGate) the reading goes on regardless,
// the queue then takes up to twice the bound, and beyond that a task is not queued (Posted::Over) unless its
// caller must have it delivered (a reply refused for want of room, which holds next to nothing); the caller says
// what becomes of it. Past three times the bound the reading stops even then (the request's wait runs out). Once the
// dispatcher is closed (the session goes) nothing is queued (Posted::Closed). A task's bytes count until it has run:
// the one running holds its data too. Once the queue holds more than a set number of tasks, that is logged once, so a
// slow caller shows in the log.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace hvlegacy {
class ReadGate;
}

namespace hvtradeapi {

class CRingDispatch
{
public:
    using Task = std::function<void()>;

    enum class Posted {
        Queued,
        Over, // over twice the bound while a request waits for its reply: not queued
        Closed, // the dispatcher is closed: not queued
    };

    static constexpr std::uint64_t kDefaultMaxQueuedBytes = std::uint64_t(64) << 20;

    // What a queued task costs beside the data it holds: its callable, what it captures and its entry in the queue.
    static constexpr std::uint64_t kTaskCost = 128;

    // `gate`, when given, outlives the dispatcher.
    explicit CRingDispatch(std::string name, std::size_t reportSize = 100000,
        std::uint64_t maxQueuedBytes = kDefaultMaxQueuedBytes, hvlegacy::ReadGate *gate = nullptr);
    // Stops the worker after the task it runs; the tasks still queued are dropped without running.
    ~CRingDispatch();
    CRingDispatch(const CRingDispatch &) = delete;
    CRingDispatch &operator=(const CRingDispatch &) = delete;

    // `bytes`: what the task holds of received data. Never waits. `deliver`: queued whatever the queue holds.
    Posted post(Task task, std::uint64_t bytes = 0, bool deliver = false);
    // From now on nothing is queued. For a session about to stop its transport.
    void close();

    void setMaxQueuedBytes(std::uint64_t bytes); // 0: the default
    std::size_t size() const;
    std::uint64_t queuedBytes() const;
    std::uint64_t peakQueuedBytes() const;
    std::uint64_t heldBack() const; // times the queue went over its bound and asked for the reading to stop
    const std::string &name() const { return m_name; }

private:
    struct Entry
    {
        Task task;
        std::uint64_t bytes;
    };

    void run();
    // Caller holds m_mutex: tells the gate when the queue crosses its bound or its low mark.
    void updateOver();

    const std::string m_name;
    const std::size_t m_reportSize;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Entry> m_queue;
    std::uint64_t m_queuedBytes = 0;
    std::uint64_t m_peakQueuedBytes = 0;
    std::uint64_t m_maxQueuedBytes;
    std::uint64_t m_heldBack = 0;
    hvlegacy::ReadGate *const m_gate;
    bool m_over = false; // over the bound, and not yet back under the low mark
    bool m_full = false; // past three times the bound, and not yet back under twice
    bool m_running = true;
    bool m_closed = false;
    bool m_reported = false;
    std::thread m_worker;
};

} // namespace hvtradeapi
