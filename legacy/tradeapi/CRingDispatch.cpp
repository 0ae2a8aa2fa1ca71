#include "CRingDispatch.h"

#include "HvLogModule.h"

#include <exception>
#include <utility>

namespace hvtradeapi {

namespace {

thread_local CRingDispatch *t_worker = nullptr; // the dispatcher whose worker this thread is

// What a queued task costs beside the data it holds: its callable, the shared pointer to its message and its
// entry in the queue. It counts for pushes, which come as one small task per part.
constexpr std::uint64_t kTaskCost = 128;

} // namespace

CRingDispatch::CRingDispatch(std::string name, std::size_t reportSize, std::uint64_t maxQueuedBytes)
    : m_name(std::move(name))
    , m_reportSize(reportSize)
    , m_maxQueuedBytes(maxQueuedBytes ? maxQueuedBytes : kDefaultMaxQueuedBytes)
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
    m_room.notify_all();
    // Said before the wait for the running task, which may be a caller's callback that is still busy.
    HvLogModule::getInstance()->loginfo("[%s]stopping: %zu queued tasks dropped", m_name.c_str(), queued);
    if (m_worker.joinable())
        m_worker.join();
    std::deque<Entry> dropped;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        dropped.swap(m_queue);
        m_queuedBytes = 0;
    }
}

CRingDispatch::Posted CRingDispatch::post(Task task, std::uint64_t held)
{
    const std::uint64_t bytes = held ? held + kTaskCost : 0;
    bool report = false;
    std::size_t size = 0;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        bool waited = false;
        for (;;) {
            if (m_closed)
                return Posted::Closed;
            if (bytes == 0 || m_queuedBytes == 0 || m_queuedBytes + bytes <= m_maxQueuedBytes)
                break;
            // The worker can't make room while it waits for a reply that may be behind this very task.
            if (m_workerWaiting > 0 || t_worker == this) {
                if (m_queuedBytes + bytes <= 2 * m_maxQueuedBytes)
                    break;
                return Posted::Over;
            }
            if (!waited) {
                waited = true;
                ++m_heldBack;
            }
            m_room.wait(lock);
        }
        m_queuedBytes += bytes;
        if (m_queuedBytes > m_peakQueuedBytes)
            m_peakQueuedBytes = m_queuedBytes;
        m_queue.push_back(Entry { std::move(task), bytes });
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

void CRingDispatch::close()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closed = true;
    }
    m_room.notify_all();
}

void CRingDispatch::setMaxQueuedBytes(std::uint64_t bytes)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_maxQueuedBytes = bytes ? bytes : kDefaultMaxQueuedBytes;
    }
    m_room.notify_all();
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

void CRingDispatch::setWorkerWaiting(bool waiting)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_workerWaiting += waiting ? 1 : -1;
    }
    if (waiting)
        m_room.notify_all();
}

CRingDispatch::WaitingForReply::WaitingForReply()
    : m_dispatch(t_worker)
{
    if (m_dispatch)
        m_dispatch->setWorkerWaiting(true);
}

CRingDispatch::WaitingForReply::~WaitingForReply()
{
    if (m_dispatch)
        m_dispatch->setWorkerWaiting(false);
}

void CRingDispatch::run()
{
    t_worker = this;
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
        if (entry.bytes)
            m_room.notify_all();
    }
}

} // namespace hvtradeapi
