#include "CDispatch.h"

#include <utility>

namespace hvmdapi {

namespace {

thread_local const CDispatch *t_worker = nullptr; // the dispatcher whose worker this thread is

} // namespace

CDispatch::CDispatch(std::uint64_t maxQueuedBytes)
    : m_maxQueuedBytes(maxQueuedBytes ? maxQueuedBytes : kDefaultMaxQueuedBytes)
    , m_worker([this] { run(); })
{
}

CDispatch::~CDispatch()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
        m_closed = true;
    }
    m_wake.notify_all();
    m_room.notify_all();
    if (m_worker.joinable())
        m_worker.join();
}

bool CDispatch::post(Task task, Kind kind, std::uint64_t bytes)
{
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        bool waited = false;
        for (;;) {
            if (m_closed)
                return false;
            if (kind == Kind::Connection || bytes == 0 || m_queuedBytes + bytes <= m_maxQueuedBytes)
                break;
            if (kind == Kind::Push) {
                m_dropped.fetch_add(1, std::memory_order_relaxed);
                return false;
            }
            // A reply too big for any room waits for the queue to be done; the worker never waits for itself.
            if (m_queuedBytes == 0 || t_worker == this)
                break;
            if (!waited) {
                waited = true;
                ++m_heldBack;
            }
            m_room.wait(lock);
        }
        m_queuedBytes += bytes;
        if (m_queuedBytes > m_peakQueuedBytes)
            m_peakQueuedBytes = m_queuedBytes;
        m_queue.push_back(Entry { std::move(task), kind, bytes });
    }
    m_wake.notify_one();
    return true;
}

void CDispatch::close()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closed = true;
    }
    m_room.notify_all();
}

void CDispatch::postDelayed(Task task, std::chrono::milliseconds delay)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_delayed.push_back(Delayed { std::move(task), Clock::now() + delay });
    }
    m_wake.notify_one();
}

void CDispatch::setMaxQueuedBytes(std::uint64_t bytes)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_maxQueuedBytes = bytes ? bytes : kDefaultMaxQueuedBytes;
    }
    m_room.notify_all();
}

std::uint64_t CDispatch::queuedBytes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_queuedBytes;
}

std::uint64_t CDispatch::peakQueuedBytes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_peakQueuedBytes;
}

std::uint64_t CDispatch::heldBack() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_heldBack;
}

void CDispatch::runGuarded(const Task &task) noexcept
{
    // A caller's callback that throws must not end the callback thread (nor the process).
    try {
        task();
    } catch (...) {
    }
}

void CDispatch::run()
{
    t_worker = this;
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stop) {
        Task next;
        std::uint64_t held = 0;
        if (!m_delayed.empty() && m_delayed.front().due <= Clock::now()) {
            next = std::move(m_delayed.front().task);
            m_delayed.pop_front();
        } else if (!m_queue.empty()) {
            if (m_queue.front().kind == Kind::Connection && !m_delayed.empty()) {
                // A lost connection is reported before the next connection event, however short its pause.
                next = std::move(m_delayed.front().task);
                m_delayed.pop_front();
            } else {
                Entry entry = std::move(m_queue.front());
                m_queue.pop_front();
                held = entry.bytes;
                next = std::move(entry.task);
            }
        } else if (!m_delayed.empty()) {
            m_wake.wait_until(lock, m_delayed.front().due);
            continue;
        } else {
            m_wake.wait(lock);
            continue;
        }
        lock.unlock();
        runGuarded(next);
        next = nullptr; // what the task held goes before its bytes are given back
        lock.lock();
        if (held) {
            m_queuedBytes -= held; // counted until the task is done: the one running holds its data too
            m_room.notify_all();
        }
    }
}

} // namespace hvmdapi
