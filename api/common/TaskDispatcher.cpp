#include "TaskDispatcher.h"

#include <QtGlobal>

#include <exception>

namespace vex {

TaskDispatcher::TaskDispatcher(std::string name)
    : m_state(std::make_shared<State>())
{
    m_state->name = std::move(name);
    m_worker = std::thread(&TaskDispatcher::run, m_state);
    m_workerId = m_worker.get_id();
}

TaskDispatcher::~TaskDispatcher()
{
    stop();
}

bool TaskDispatcher::post(Task task)
{
    if (!task)
        return false;
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        if (m_state->stopping)
            return false;
        m_state->tasks.push_back(std::move(task));
        wake = m_state->sleeping;
    }
    // A busy worker finds the task when it next looks; only a sleeping one costs a wake-up.
    if (wake)
        m_state->wake.notify_one();
    return true;
}

void TaskDispatcher::setIdleHook(Task hook)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->idle = std::move(hook);
}

void TaskDispatcher::stop()
{
    std::deque<Task> dropped;
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->stopping = true;
        dropped.swap(m_state->tasks);
    }
    m_state->wake.notify_all();
    dropped.clear(); // outside the lock: a task's captures may take locks of their own when freed
    if (!m_worker.joinable())
        return;
    if (isWorkerThread()) {
        m_worker.detach(); // the loop ends after this task; a thread cannot wait for itself
        return;
    }
    m_worker.join();
}

bool TaskDispatcher::isWorkerThread() const
{
    return std::this_thread::get_id() == m_workerId;
}

std::size_t TaskDispatcher::pending() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    // What a stop left in the worker's batch is dropped, not pending.
    return m_state->tasks.size() + (m_state->stopping ? 0 : m_state->taken.load());
}

void TaskDispatcher::run(std::shared_ptr<State> state)
{
    // Everything queued is taken at once, so that a stream of tasks costs one lock per batch, not per task.
    std::deque<Task> batch;
    Task idle;
    // One failing callback must not end the worker, and with it every later reply or quote.
    const auto guarded = [&state](const Task &task) {
        try {
            task();
        } catch (const std::exception &e) {
            qWarning("%s: a task failed: %s", state->name.c_str(), e.what());
        } catch (...) {
            qWarning("%s: a task failed", state->name.c_str());
        }
    };
    bool ran = false;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(state->mutex);
            if (ran && !state->stopping && state->tasks.empty()) {
                // Handed on before the worker sleeps, so nothing a task left for it waits through the sleep.
                lock.unlock();
                ran = false;
                if (idle)
                    guarded(idle);
                lock.lock();
            }
            state->sleeping = true;
            state->wake.wait(lock, [&state] { return state->stopping || !state->tasks.empty(); });
            state->sleeping = false;
            if (!state->stopping) {
                batch.swap(state->tasks);
                state->taken = batch.size();
            }
            idle = state->idle;
        }
        while (!batch.empty() && !state->stopping) {
            Task task = std::move(batch.front());
            batch.pop_front();
            --state->taken;
            guarded(task);
            ran = true;
        }
        if (state->stopping) {
            // The rest of the batch is dropped, as the queue is; what the tasks that ran left is handed on.
            if (ran && idle)
                guarded(idle);
            return;
        }
    }
}

} // namespace vex
