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
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(state->mutex);
            state->sleeping = true;
            state->wake.wait(lock, [&state] { return state->stopping || !state->tasks.empty(); });
            state->sleeping = false;
            if (state->stopping)
                return;
            batch.swap(state->tasks);
            state->taken = batch.size();
        }
        while (!batch.empty()) {
            if (state->stopping)
                return; // the rest of the batch is dropped, as the queue is
            Task task = std::move(batch.front());
            batch.pop_front();
            --state->taken;
            // One failing callback must not end the worker, and with it every later reply or quote.
            try {
                task();
            } catch (const std::exception &e) {
                qWarning("%s: a task failed: %s", state->name.c_str(), e.what());
            } catch (...) {
                qWarning("%s: a task failed", state->name.c_str());
            }
        }
    }
}

} // namespace vex
