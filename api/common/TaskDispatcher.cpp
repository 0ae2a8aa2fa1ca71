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
    auto slot = std::make_shared<Task>(std::move(task));
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        if (m_state->stopping)
            return false;
        m_state->tasks.push_back(std::move(slot));
    }
    m_state->wake.notify_one();
    return true;
}

void TaskDispatcher::stop()
{
    std::deque<std::shared_ptr<Task>> dropped;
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
    return m_state->tasks.size();
}

void TaskDispatcher::run(std::shared_ptr<State> state)
{
    for (;;) {
        std::shared_ptr<Task> task;
        {
            std::unique_lock<std::mutex> lock(state->mutex);
            state->wake.wait(lock, [&state] { return state->stopping || !state->tasks.empty(); });
            if (state->stopping)
                return;
            task = std::move(state->tasks.front());
            state->tasks.pop_front();
        }
        // One failing callback must not end the worker, and with it every later reply or quote.
        try {
            (*task)();
        } catch (const std::exception &e) {
            qWarning("%s: a task failed: %s", state->name.c_str(), e.what());
        } catch (...) {
            qWarning("%s: a task failed", state->name.c_str());
        }
    }
}

} // namespace vex
