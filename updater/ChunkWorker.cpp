/*
 * Passes byte chunks from a calling thread to one worker thread through a queue guarded by a
 * mutex. add() fills the queue and waits while too many bytes are outstanding; run() takes one
 * chunk at a time and calls the consumer with the mutex released. drain() and discard() wait on
 * the condition variable that run() signals after each chunk.
 */
#include "ChunkWorker.h"

namespace updater {

ChunkWorker::ChunkWorker(Consumer consumer, qint64 maxWaiting)
    : m_consumer(std::move(consumer))
    , m_maxWaiting(maxWaiting)
{
    m_thread = std::thread([this] { run(); });
}

ChunkWorker::~ChunkWorker()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Waiting chunks are dropped, but a chunk already with the consumer is finished, since
        // join() waits for it.
        m_stop = true;
        m_queue.clear();
    }
    m_wake.notify_all();
    m_thread.join();
}

void ChunkWorker::add(const QByteArray &chunk)
{
    if (chunk.isEmpty())
        return;
    std::unique_lock<std::mutex> lock(m_mutex);
    // The limit is tested before the size is added, so one chunk may overshoot it: with 15 of 16
    // MiB waiting, a 4 MiB chunk still goes in and makes 19.
    m_caughtUp.wait(lock, [this] { return m_waiting < m_maxWaiting; });
    if (!m_ok)
        return;
    m_queue.push_back(chunk);
    m_waiting += chunk.size();
    lock.unlock();
    m_wake.notify_one();
}

bool ChunkWorker::drain()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_caughtUp.wait(lock, [this] { return m_queue.empty() && !m_busy; });
    return m_ok;
}

void ChunkWorker::discard()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_queue.clear();
    m_caughtUp.wait(lock, [this] { return !m_busy; });
    m_waiting = 0;
}

void ChunkWorker::restart()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_ok = true;
}

bool ChunkWorker::ok() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_ok;
}

void ChunkWorker::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
        if (m_stop)
            return;
        const QByteArray chunk = m_queue.front();
        m_queue.pop_front();
        m_busy = true;
        // After a failure the chunks are still taken out and counted down, only without the
        // consumer; otherwise drain() and a waiting add() would hang.
        const bool usable = m_ok;
        lock.unlock();
        // The consumer's state is this thread's alone while m_busy is set.
        const bool ok = usable && m_consumer(chunk);
        lock.lock();
        m_ok = m_ok && ok;
        m_busy = false;
        m_waiting = qMax<qint64>(0, m_waiting - chunk.size());
        m_caughtUp.notify_all();
    }
}

} // namespace updater
