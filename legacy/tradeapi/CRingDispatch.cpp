#include "CRingDispatch.h"

#include "HvLogModule.h"

#include <exception>
#include <utility>

namespace hvtradeapi {

CRingDispatch::CRingDispatch(std::string name, std::size_t reportSize)
    : m_name(std::move(name))
    , m_reportSize(reportSize)
    , m_worker([this] { run(); })
{
}

CRingDispatch::~CRingDispatch()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_running = false;
    }
    m_wake.notify_all();
    if (m_worker.joinable())
        m_worker.join();
    std::deque<Task> dropped;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        dropped.swap(m_queue);
    }
}

void CRingDispatch::post(Task task)
{
    bool report = false;
    std::size_t size = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back(std::move(task));
        size = m_queue.size();
        if (!m_reported && size > m_reportSize) {
            m_reported = true;
            report = true;
        }
    }
    m_wake.notify_one();
    if (report)
        HvLogModule::getInstance()->logwarn(
            "[%s]callback queue holds %zu tasks: the callbacks do not keep up", m_name.c_str(), size);
}

std::size_t CRingDispatch::size() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_queue.size();
}

void CRingDispatch::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (true) {
        m_wake.wait(lock, [this] { return !m_running || !m_queue.empty(); });
        if (!m_running)
            return;
        Task task = std::move(m_queue.front());
        m_queue.pop_front();
        lock.unlock();
        try {
            task();
        } catch (const std::exception &e) {
            HvLogModule::getInstance()->logerror("[%s]task failed: %s", m_name.c_str(), e.what());
        } catch (...) {
            HvLogModule::getInstance()->logerror("[%s]task failed", m_name.c_str());
        }
        task = nullptr; // what the task held goes before the lock is taken again
        lock.lock();
    }
}

} // namespace hvtradeapi
