#include "CRingDispatch.h"

#include "HvLogModule.h"
#include "ReadGate.h"

#include <exception>
#include <utility>

namespace hvtradeapi {

CRingDispatch::CRingDispatch(
    std::string name, std::size_t reportSize, std::uint64_t maxQueuedBytes, hvlegacy::ReadGate *gate)
    : m_name(std::move(name))
    , m_reportSize(reportSize)
    , m_maxQueuedBytes(maxQueuedBytes ? maxQueuedBytes : kDefaultMaxQueuedBytes)
    , m_gate(gate)
    , m_worker([this] { run(); })
{
}

CRingDispatch::~CRingDispatch()
{
    std::size_t queued = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_running = false;
        m_closed = true;
        queued = m_queue.size();
    }
    m_wake.notify_all();
    // Said before the wait for the running task, which may be a caller's callback that is still busy.
    HvLogModule::getInstance()->loginfo("[%s]stopping: %zu queued tasks dropped", m_name.c_str(), queued);
    if (m_worker.joinable())
        m_worker.join();
    std::deque<Entry> dropped;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        dropped.swap(m_queue);
        m_queuedBytes = 0;
        updateOver(); // a later session's queues start from nothing
    }
}

CRingDispatch::Posted CRingDispatch::post(Task task, std::uint64_t held, bool deliver)
{
    const std::uint64_t bytes = held + kTaskCost;
    bool report = false;
    std::size_t size = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_closed)
            return Posted::Closed;
        // Reading goes on while a request waits for its reply, which may be behind this task (and the callback
        // thread may be the one waiting): the bound is doubled then, and past it the task is not queued.
        if (!deliver && m_gate && m_gate->awaitingReply() && m_queuedBytes + bytes > 2 * m_maxQueuedBytes)
            return Posted::Over;
        m_queuedBytes += bytes;
        if (m_queuedBytes > m_peakQueuedBytes)
            m_peakQueuedBytes = m_queuedBytes;
        m_queue.push_back(Entry { std::move(task), bytes });
        updateOver();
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
    return Posted::Queued;
}

void CRingDispatch::updateOver()
{
    const bool over = m_over ? m_queuedBytes > m_maxQueuedBytes / 2 : m_queuedBytes > m_maxQueuedBytes;
    if (over != m_over) {
        m_over = over;
        if (over)
            ++m_heldBack;
        if (m_gate)
            m_gate->queueOver(over);
    }
    // What must be delivered past twice the bound (refused replies, frames read already) is small, but a flood of
    // it during a long wait is not: past the hard limit the reading stops even for a reply awaited.
    const bool full = m_full ? m_queuedBytes > 2 * m_maxQueuedBytes : m_queuedBytes > 3 * m_maxQueuedBytes;
    if (full != m_full) {
        m_full = full;
        if (m_gate)
            m_gate->queueFull(full);
    }
}

void CRingDispatch::close()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_closed = true;
}

void CRingDispatch::setMaxQueuedBytes(std::uint64_t bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_maxQueuedBytes = bytes ? bytes : kDefaultMaxQueuedBytes;
    updateOver();
}

std::size_t CRingDispatch::size() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_queue.size();
}

std::uint64_t CRingDispatch::queuedBytes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_queuedBytes;
}

std::uint64_t CRingDispatch::peakQueuedBytes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_peakQueuedBytes;
}

std::uint64_t CRingDispatch::heldBack() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_heldBack;
}

void CRingDispatch::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (true) {
        m_wake.wait(lock, [this] { return !m_running || !m_queue.empty(); });
        if (!m_running)
            return;
        Entry entry = std::move(m_queue.front());
        m_queue.pop_front();
        lock.unlock();
        try {
            entry.task();
        } catch (const std::exception &e) {
            HvLogModule::getInstance()->logerror("[%s]task failed: %s", m_name.c_str(), e.what());
        } catch (...) {
            HvLogModule::getInstance()->logerror("[%s]task failed", m_name.c_str());
        }
        entry.task = nullptr; // what the task held goes before its bytes are given back
        lock.lock();
        m_queuedBytes -= entry.bytes;
        updateOver();
    }
}

} // namespace hvtradeapi
