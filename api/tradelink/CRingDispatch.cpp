#include "CRingDispatch.h"

#include <QDebug>

#include <exception>

CRingDispatch::CRingDispatch(std::chrono::milliseconds pollInterval)
    : m_queue(std::make_shared<TaskQueue>())
{
    m_thread = std::thread(&CRingDispatch::run, m_queue, pollInterval);
    m_workerId = m_thread.get_id();
}

CRingDispatch::~CRingDispatch()
{
    stop();
}

void CRingDispatch::post(Task task)
{
    auto slot = std::make_shared<Task>(std::move(task));
    std::lock_guard<std::mutex> lock(m_queue->mutex);
    if (!m_queue->running)
        return;
    m_queue->tasks.push_back(std::move(slot));
    m_queue->cond.notify_one();
}

void CRingDispatch::stop()
{
    std::deque<std::shared_ptr<Task>> dropped;
    {
        std::lock_guard<std::mutex> lock(m_queue->mutex);
        m_queue->running = false;
        dropped.swap(m_queue->tasks);
        m_queue->cond.notify_all();
    }
    dropped.clear(); // outside the lock: a task's captures may take time to destroy
    if (!m_thread.joinable())
        return;
    if (std::this_thread::get_id() == m_workerId)
        m_thread.detach();
    else
        m_thread.join();
}

bool CRingDispatch::isWorkerThread() const
{
    return std::this_thread::get_id() == m_workerId;
}

std::size_t CRingDispatch::pending() const
{
    std::lock_guard<std::mutex> lock(m_queue->mutex);
    return m_queue->tasks.size();
}

void CRingDispatch::run(std::shared_ptr<TaskQueue> queue, std::chrono::milliseconds pollInterval)
{
    for (;;) {
        std::shared_ptr<Task> task;
        {
            std::unique_lock<std::mutex> lock(queue->mutex);
            queue->cond.wait_for(lock, pollInterval, [&] { return !queue->running || !queue->tasks.empty(); });
            if (!queue->running)
                return;
            if (queue->tasks.empty())
                continue;
            task = std::move(queue->tasks.front());
            queue->tasks.pop_front();
        }
        // One failing callback must not end the process nor the later replies.
        try {
            (*task)();
        } catch (const std::exception &e) {
            qWarning("tradelink: a reply handler failed: %s", e.what());
        } catch (...) {
            qWarning("tradelink: a reply handler failed");
        }
    }
}
