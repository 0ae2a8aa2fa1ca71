#pragma once

// One worker thread and an unbounded first-in-first-out queue of tasks. The worker sleeps on its condition
// variable while the queue is empty. A task that throws is logged in one line and the worker goes on.
// The queue stays unbounded so that the transport's loop thread never waits for the caller's callbacks; once it
// holds more than a set number of tasks, that is logged once, so a slow caller shows before memory runs out.

#include <condition_variable>
#include <cstddef>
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

    explicit CRingDispatch(std::string name, std::size_t reportSize = 100000);
    // Stops the worker after the task it runs; the tasks still queued are dropped without running.
    ~CRingDispatch();
    CRingDispatch(const CRingDispatch &) = delete;
    CRingDispatch &operator=(const CRingDispatch &) = delete;

    void post(Task task);
    std::size_t size() const;
    const std::string &name() const { return m_name; }

private:
    void run();

    const std::string m_name;
    const std::size_t m_reportSize;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Task> m_queue;
    bool m_running = true;
    bool m_reported = false;
    std::thread m_worker;
};

} // namespace hvtradeapi
