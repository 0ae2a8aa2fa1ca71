#pragma once

// One worker thread and a first-in-first-out queue of tasks. The worker sleeps on its condition variable while the
// queue is empty. A task that throws is logged in one line and the worker goes on.
//
// The queue is bounded by what its tasks hold of received data once parsed (the caller's estimate), not by the
// wire size: a list of empty entries is two bytes on the wire and far more parsed. Over the bound a post waits for
// room, and since posts come from the transport's loop thread, the connection is not read meanwhile and the peer's
// sends wait in its own buffers; nothing is lost. The wait is not taken where it could not end:
//   - while the worker itself waits for a reply (a synchronous request made from a callback, see WaitingForReply):
//     the reply it waits for may be behind the data that the post holds; the task is then queued up to twice the
//     bound, and beyond that not queued (Posted::Over), and the caller says what becomes of it;
//   - once the dispatcher is closed (the session goes): the task is not queued (Posted::Closed).
// A task bigger than the bound is queued once the queue is empty and the task before it is done, so that no single
// frame stops the reading for good. Tasks that hold nothing received (bytes 0) always pass. A task's bytes count
// until it has run: the one running holds its data too.
// Once the queue holds more than a set number of tasks, that is logged once, so a slow caller shows in the log.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace hvtradeapi {

class CRingDispatch
{
public:
    using Task = std::function<void()>;

    enum class Posted {
        Queued,
        Over, // over twice the bound while the worker waits for a reply: not queued
        Closed, // the dispatcher is closed: not queued
    };

    static constexpr std::uint64_t kDefaultMaxQueuedBytes = std::uint64_t(64) << 20;

    explicit CRingDispatch(
        std::string name, std::size_t reportSize = 100000, std::uint64_t maxQueuedBytes = kDefaultMaxQueuedBytes);
    // Stops the worker after the task it runs; the tasks still queued are dropped without running.
    ~CRingDispatch();
    CRingDispatch(const CRingDispatch &) = delete;
    CRingDispatch &operator=(const CRingDispatch &) = delete;

    // `bytes`: what the task holds of received data. May wait for room (see above); never on the worker itself.
    Posted post(Task task, std::uint64_t bytes = 0);
    // From now on nothing is queued, and a post waiting for room returns at once. For a session about to stop its
    // transport, whose loop thread may be waiting here.
    void close();

    void setMaxQueuedBytes(std::uint64_t bytes); // 0: the default
    std::size_t size() const;
    std::uint64_t queuedBytes() const;
    std::uint64_t peakQueuedBytes() const;
    std::uint64_t heldBack() const; // posts that had to wait for room
    const std::string &name() const { return m_name; }

    // While one lives on a dispatcher's worker thread, that worker counts as waiting for a reply: posts to it no
    // longer wait for room. Does nothing on any other thread.
    class WaitingForReply
    {
    public:
        WaitingForReply();
        ~WaitingForReply();
        WaitingForReply(const WaitingForReply &) = delete;
        WaitingForReply &operator=(const WaitingForReply &) = delete;

    private:
        CRingDispatch *m_dispatch;
    };

private:
    struct Entry
    {
        Task task;
        std::uint64_t bytes;
    };

    void run();
    void setWorkerWaiting(bool waiting);

    const std::string m_name;
    const std::size_t m_reportSize;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_room;
    std::deque<Entry> m_queue;
    std::uint64_t m_queuedBytes = 0;
    std::uint64_t m_peakQueuedBytes = 0;
    std::uint64_t m_maxQueuedBytes;
    std::uint64_t m_heldBack = 0;
    int m_workerWaiting = 0;
    bool m_running = true;
    bool m_closed = false;
    bool m_reported = false;
    std::thread m_worker;
};

} // namespace hvtradeapi
