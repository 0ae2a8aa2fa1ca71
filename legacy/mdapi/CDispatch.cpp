/*
 * Runs callback tasks from other threads on one worker thread and keeps a byte count of what is
 * waiting. post and postDelayed append under m_mutex and wake run, which takes one task at a time,
 * executes it unlocked and only then gives its bytes back. Whatever changes the count or the bound
 * then calls updateOver, still under the mutex, so the gate hears of crossings in the order they
 * happen.
 */
#include "CDispatch.h"

#include "ReadGate.h"

#include <utility>

namespace hvmdapi {

// m_worker is the last member declared, so the thread starts only when the mutex, the queues and
// the flags that run reads already exist.
CDispatch::CDispatch(std::uint64_t maxQueuedBytes, hvlegacy::ReadGate *gate)
    : m_maxQueuedBytes(maxQueuedBytes ? maxQueuedBytes : kDefaultMaxQueuedBytes)
    , m_gate(gate)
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
    if (m_worker.joinable())
        m_worker.join();
    std::lock_guard<std::mutex> lock(m_mutex);
    // Tasks left in the queue never run and cannot return their bytes. Zeroing the count makes
    // updateOver clear m_over, so a gate that was told to hold back is told to go on.
    m_queuedBytes = 0;
    updateOver(); // a later dispatcher starts from nothing
}

bool CDispatch::post(Task task, Kind kind, std::uint64_t held)
{
    const std::uint64_t bytes = held + kTaskCost;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_closed)
            return false;
        // With a bound of 1000 and 800 queued, a push holding 100 counts 228 and is refused, while
        // a reply of that size is taken and lifts the count to 1028.
        if (kind == Kind::Push && m_queuedBytes + bytes > m_maxQueuedBytes) {
            m_dropped.fetch_add(1, std::memory_order_relaxed);
            return false;
        }
        m_queuedBytes += bytes;
        if (m_queuedBytes > m_peakQueuedBytes)
            m_peakQueuedBytes = m_queuedBytes;
        m_queue.push_back(Entry { std::move(task), kind, bytes });
        updateOver();
    }
    m_wake.notify_one();
    return true;
}

void CDispatch::close()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_closed = true;
}

void CDispatch::updateOver()
{
    // Two thresholds keep the gate from flipping at each task: with a bound of 64 MiB it closes
    // above 64 MiB and reopens at 32 MiB or less.
    const bool over = m_over ? m_queuedBytes > m_maxQueuedBytes / 2 : m_queuedBytes > m_maxQueuedBytes;
    if (over == m_over)
        return;
    m_over = over;
    if (over)
        ++m_heldBack;
    if (m_gate)
        m_gate->queueOver(over);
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
    std::lock_guard<std::mutex> lock(m_mutex);
    m_maxQueuedBytes = bytes ? bytes : kDefaultMaxQueuedBytes;
    updateOver();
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
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stop) {
        Task next;
        std::uint64_t held = 0;
        // A delayed task that is due goes ahead of the whole queue.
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
        // Unlocked, so that a callback may itself post.
        lock.unlock();
        runGuarded(next);
        next = nullptr; // what the task held goes before its bytes are given back
        lock.lock();
        m_queuedBytes -= held; // counted until the task is done: the one running holds its data too
        updateOver();
    }
}

} // namespace hvmdapi
