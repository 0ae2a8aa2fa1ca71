#pragma once

#include <QByteArray>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace updater {

// A thread of its own that hands the chunks of a download, in order, to one consumer (a digest, the file), so
// that this work overlaps the network instead of holding the GUI thread. Chunks are shared, not copied. At most
// `maxWaiting` bytes wait; beyond that add() waits for the thread to catch up, so a slow disk or processor holds
// back the download rather than fill the memory with a whole package.
//
// A consumer that returns false fails the worker: the chunks after it are dropped until restart(). Everything
// the consumer touches may be used by the caller again once drain() or discard() returned.
class ChunkWorker
{
public:
    using Consumer = std::function<bool(const QByteArray &chunk)>;

    explicit ChunkWorker(Consumer consumer, qint64 maxWaiting = 16 * 1024 * 1024);
    ~ChunkWorker();

    void add(const QByteArray &chunk);
    // Waits until every chunk added is consumed; false when the consumer failed.
    bool drain();
    // Drops the chunks that wait and waits for the one being consumed.
    void discard();
    // After discard() or drain(): the next chunks are consumed again.
    void restart();
    // False once the consumer failed.
    bool ok() const;

    ChunkWorker(const ChunkWorker &) = delete;
    ChunkWorker &operator=(const ChunkWorker &) = delete;

private:
    void run();

    const Consumer m_consumer;
    const qint64 m_maxWaiting;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_caughtUp;
    std::deque<QByteArray> m_queue;
    qint64 m_waiting = 0;
    bool m_busy = false;
    bool m_ok = true;
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace updater
