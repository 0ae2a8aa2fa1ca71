#pragma once

#include <atomic>

namespace legacy {

// What a controller tells its update worker beside the queued signals. A batch or reread with another reread
// queued behind it is skipped, since that reread reads the whole store after it: however long a reread takes,
// the worker never falls more than one reread behind. Once stopped, whatever is still queued is skipped, so the
// thread ends after the work at hand rather than after the whole queue.
class WorkerGate
{
public:
    // The controller queued a reread to the worker (a reread emitted by anyone else is not counted, and runs).
    void rereadQueued() { m_rereads.fetch_add(1); }
    void stop() { m_stopping.store(true); }

    // The worker is about to reread: false when it skips this one.
    bool rereadDue()
    {
        int queued = m_rereads.load();
        while (queued > 0 && !m_rereads.compare_exchange_weak(queued, queued - 1)) { }
        return !m_stopping.load() && queued <= 1;
    }
    // The worker is about to apply a batch: false when it skips it.
    bool batchDue() const { return !m_stopping.load() && m_rereads.load() == 0; }

private:
    std::atomic<int> m_rereads { 0 };
    std::atomic<bool> m_stopping { false };
};

} // namespace legacy
