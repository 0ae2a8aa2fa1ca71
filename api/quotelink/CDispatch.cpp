#include "CDispatch.h"

#include "QuotelinkLog.h"

#include <exception>

CDispatch::CDispatch()
    : m_state(std::make_shared<State>())
{
    m_worker = std::thread(&CDispatch::run, m_state);
}

CDispatch::~CDispatch()
{
    stop();
}

bool CDispatch::post(Task task)
{
    if (!task)
        return false;
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        if (m_state->stopping)
            return false;
        m_state->tasks.push_back(std::move(task));
    }
    m_state->wake.notify_one();
    return true;
}

void CDispatch::stop()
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

bool CDispatch::isWorkerThread() const
{
    return std::this_thread::get_id() == m_worker.get_id();
}

std::size_t CDispatch::pending() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->tasks.size();
}

void CDispatch::run(std::shared_ptr<State> state)
{
    for (;;) {
        Task task;
        {
            std::unique_lock<std::mutex> lock(state->mutex);
            state->wake.wait(lock, [&state] { return state->stopping || !state->tasks.empty(); });
            if (state->stopping)
                return;
            task = std::move(state->tasks.front());
            state->tasks.pop_front();
        }
        // A throwing callback must not end the worker, and with it every later quote.
        try {
            (*task)();
        } catch (const std::exception &e) {
            qCWarning(lcQuotelink) << "[quotelink] task failed:" << e.what();
        } catch (...) {
            qCWarning(lcQuotelink) << "[quotelink] task failed";
        }
    }
}
