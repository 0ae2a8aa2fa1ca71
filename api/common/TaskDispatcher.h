#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace vex {

// One worker thread that runs posted tasks one at a time, in the order they were posted. The worker sleeps
// on a condition variable while the queue is empty. A task that throws is logged and the next one runs.
// stop() lets the running task finish, drops what is still queued and joins the worker, so no task runs
// once stop() has returned; called from a task itself it cannot join, and the worker ends after that task.
class TaskDispatcher
{
public:
    using Task = std::function<void()>;

    // name prefixes the log line of a failed task.
    explicit TaskDispatcher(std::string name);
    ~TaskDispatcher();
    TaskDispatcher(const TaskDispatcher &) = delete;
    TaskDispatcher &operator=(const TaskDispatcher &) = delete;

    // Any thread. Returns false (and drops the task) once the dispatcher is stopping.
    bool post(Task task);
    // Runs on the worker when, after running tasks, it finds the queue empty and is about to sleep, and once
    // more when it ends after running tasks: a consumer that gathers what a stream of tasks produces hands it
    // on there. Set it before the first post; an empty hook is none.
    void setIdleHook(Task hook);
    // Idempotent.
    void stop();
    bool isWorkerThread() const;
    std::size_t pending() const;

private:
    // Shared with the worker, so that a worker left running by a stop() from inside a task still finds
    // its queue after the dispatcher object is gone.
    struct State
    {
        std::string name;
        mutable std::mutex mutex;
        std::condition_variable wake;
        std::deque<Task> tasks;
        // Taken by the worker in one go and not yet started; written by the worker only.
        std::atomic<std::size_t> taken { 0 };
        // Set under the mutex; read without it between the tasks of a batch.
        std::atomic<bool> stopping { false };
        bool sleeping = false; // the worker waits on `wake`; guarded by the mutex
        Task idle; // guarded by the mutex; the worker runs its own copy
    };
    static void run(std::shared_ptr<State> state);

    std::shared_ptr<State> m_state;
    std::thread m_worker;
    std::thread::id m_workerId;
};

} // namespace vex
