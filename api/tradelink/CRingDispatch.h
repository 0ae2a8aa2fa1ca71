#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// Runs the reply and push handlers on one worker thread, one at a time, in the order they were posted.
class CRingDispatch
{
public:
    using Task = std::function<void()>;

    // pollInterval bounds how long an idle worker takes to notice a stop.
    explicit CRingDispatch(std::chrono::milliseconds pollInterval = std::chrono::milliseconds(500));
    // Stops the worker (see stop).
    ~CRingDispatch();

    CRingDispatch(const CRingDispatch &) = delete;
    CRingDispatch &operator=(const CRingDispatch &) = delete;

    // Any thread. Tasks posted after stop are dropped.
    void post(Task task);

    // The running task finishes, queued ones are dropped. Waits for the worker unless called from the
    // worker itself (a callback releasing the client): then the worker ends on its own after that task.
    void stop();

    bool isWorkerThread() const;
    std::size_t pending() const;

private:
    struct TaskQueue
    {
        mutable std::mutex mutex;
        std::condition_variable cond;
        std::deque<std::shared_ptr<Task>> tasks;
        bool running = true;
    };

    static void run(std::shared_ptr<TaskQueue> queue, std::chrono::milliseconds pollInterval);

    // Shared with the worker, so a worker left running by a stop from inside a task keeps its queue.
    std::shared_ptr<TaskQueue> m_queue;
    std::thread m_thread;
    std::thread::id m_workerId;
};
