#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// The quote client's single worker: runs posted tasks one at a time, in the order they were posted.
// The worker sleeps on a condition variable while the queue is empty; stop() wakes it, drops what is
// still queued and joins it, so no task runs once stop() has returned.
class CDispatch
{
public:
    using Task = std::shared_ptr<std::function<void()>>;

    CDispatch();
    ~CDispatch();
    CDispatch(const CDispatch &) = delete;
    CDispatch &operator=(const CDispatch &) = delete;

    // Any thread. Returns false (and drops the task) once the dispatcher is stopping.
    bool post(Task task);
    bool post(std::function<void()> fn) { return post(std::make_shared<std::function<void()>>(std::move(fn))); }
    // Idempotent. Must not be called from the worker itself (it would join itself); from there it only
    // asks the worker to end after the running task.
    void stop();
    bool isWorkerThread() const;
    std::size_t pending() const;

private:
    // Shared with the worker, so that a worker left running by a stop() from inside a task still finds
    // its queue after the dispatcher object is gone.
    struct State
    {
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<Task> tasks;
        bool stopping = false;
    };
    static void run(std::shared_ptr<State> state);

    std::shared_ptr<State> m_state;
    std::thread m_worker;
};
