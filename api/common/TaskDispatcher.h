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
#include <vector>

namespace vex {

// One worker thread that runs posted tasks one at a time, in the order they were posted. The worker sleeps
// on a condition variable while the queue is empty. A task that throws is logged and the next one runs.
// stop() lets the running task finish, drops what is still queued and joins the worker, so no task runs
// once stop() has returned; called from a task itself it cannot join, and the worker ends after that task.
//
// The queue counts the bytes its tasks hold. Past a bound the producers are told to hold back (a gateway client
// stops reading its socket) instead of being made to wait: the thread that posts is the one that also writes,
// and it must go on writing. They are told to go on once the queue is down to half the bound. While a caller
// waits for a reply that only a later task can bring (holdOpen), holding back starts at twice the bound.
class TaskDispatcher
{
public:
    using Task = std::function<void()>;
    // Told true to hold back, false to go on; see addHoldListener.
    using HoldListener = std::function<void(bool hold)>;

    // name prefixes the log line of a failed task.
    explicit TaskDispatcher(std::string name);
    ~TaskDispatcher();
    TaskDispatcher(const TaskDispatcher &) = delete;
    TaskDispatcher &operator=(const TaskDispatcher &) = delete;

    // Any thread. Returns false (and drops the task) once the dispatcher is stopping. `bytes` is what the task
    // holds beyond its own slot in the queue (a parsed message, a record); the slot is always counted.
    bool post(Task task, std::size_t bytes = 0);
    // Runs on the worker when, after running tasks, it finds the queue empty and is about to sleep, and once
    // more when it ends after running tasks: a consumer that gathers what a stream of tasks produces hands it
    // on there. Set it before the first post; an empty hook is none.
    void setIdleHook(Task hook);
    // Idempotent.
    void stop();
    bool isWorkerThread() const;
    std::size_t pending() const;

    // Bytes past which producers hold back; 0 (the default): never.
    void setBound(std::size_t bytes);
    std::size_t bound() const;
    // What the queued tasks hold, the running one included, each counted at least at its own slot.
    std::size_t heldBytes() const;
    // Whether producers have been told to hold back: true once every listener has heard it, until they are told
    // to go on.
    bool holdingBack() const;
    // A caller begins (+1) or ends (-1) a wait for a reply; while any waits, holding back starts at twice
    // the bound, so that its reply, coming behind what is queued, is read.
    void holdOpen(int delta);
    bool heldOpen() const;
    // A listener is told at once when producers are being held back already, then every change, one call at a
    // time and in the order of the changes, from the thread that made it (a producer, the worker, or the one that
    // called holdOpen or setBound). It must not call back into the dispatcher. removeHoldListener returns once no
    // call of that listener runs.
    void addHoldListener(const void *key, HoldListener listener);
    void removeHoldListener(const void *key);
    // Bytes every queued task is counted at, at least.
    static constexpr std::size_t kTaskSlotBytes = sizeof(Task) + 2 * sizeof(void *);

private:
    // Shared with the worker, so that a worker left running by a stop() from inside a task still finds
    // its queue after the dispatcher object is gone.
    struct State
    {
        std::string name;
        mutable std::mutex mutex;
        std::condition_variable wake;
        struct Queued
        {
            Task task;
            std::size_t bytes; // counted in `held` until the task has run or is dropped
        };
        std::deque<Queued> tasks;
        // Taken by the worker in one go and not yet started; written by the worker only.
        std::atomic<std::size_t> taken { 0 };
        // Set under the mutex; read without it between the tasks of a batch.
        std::atomic<bool> stopping { false };
        bool sleeping = false; // the worker waits on `wake`; guarded by the mutex
        Task idle; // guarded by the mutex; the worker runs its own copy
        // Holding back. `held` and `holding` are read without a lock on the hot paths: a producer that adds
        // and then looks at `holding`, against a worker that subtracts and then looks at it (and the other way
        // round), always leaves one of them to settle the state under `holdMutex`.
        std::atomic<std::size_t> held { 0 };
        std::atomic<std::size_t> bound { 0 };
        std::atomic<int> openers { 0 };
        std::atomic<bool> holding { false };
        // What the listeners were last told, set once each of them has been: `holding` changes before they are.
        std::atomic<bool> told { false };
        std::mutex holdMutex; // serialises the changes of `holding` and the calls of the listeners
        std::vector<std::pair<const void *, HoldListener>> listeners; // guarded by holdMutex

        std::size_t holdAbove() const;
        std::size_t goOnAtOrBelow() const;
        void settle();
        void release(std::size_t bytes);
        static std::size_t bytesOf(const std::deque<Queued> &tasks); // what dropped tasks were counted at
    };
    static void run(std::shared_ptr<State> state);

    std::shared_ptr<State> m_state;
    std::thread m_worker;
    std::thread::id m_workerId;
};

// One client's listener on the dispatcher it posts to, which the clients of a process share: follow() moves it to
// the dispatcher of the client's latest init, leaving the one before, and stop() takes it off, so that it never
// reaches what the client frees afterwards. A listener taken off while it was told to hold back is told to go on
// as it goes: nothing of the client stays held by a dispatcher it no longer hears. Any thread.
class HoldListening
{
public:
    HoldListening() = default;
    HoldListening(const HoldListening &) = delete;
    HoldListening &operator=(const HoldListening &) = delete;
    ~HoldListening() { stop(); }

    // Leaves the dispatcher followed so far (before the bound changes, which may tell its listeners), sets the
    // bound of `dispatcher` and listens to it.
    void follow(
        const std::shared_ptr<TaskDispatcher> &dispatcher, std::size_t bound, TaskDispatcher::HoldListener listener);
    void stop();

private:
    // The listener with what it was told last; the dispatcher calls it through `forward`.
    struct Told
    {
        std::mutex mutex;
        bool held = false;
        TaskDispatcher::HoldListener listener;
        void forward(bool hold);
    };
    void leave();

    std::mutex m_mutex;
    std::weak_ptr<TaskDispatcher> m_dispatcher;
    std::shared_ptr<Told> m_told;
};

} // namespace vex
