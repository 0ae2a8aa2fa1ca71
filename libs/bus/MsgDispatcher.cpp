#include "MsgDispatcher.h"

#include "MsgCenter.h"

#include <QDebug>

MsgDispatcher::MsgDispatcher(MsgType kind)
    : MsgDispatcher(kind, MsgCenter::GetInstance())
{
}

MsgDispatcher::MsgDispatcher(MsgType kind, MsgCenter *hub)
    : m_hub(hub)
    , m_kind(kind)
{
}

MsgDispatcher::~MsgDispatcher()
{
    Stop();
    wait();
}

void MsgDispatcher::Start()
{
    if (QThread::currentThread() == this) {
        // Restarted from inside a delivery: the loop is alive and just keeps going.
        QMutexLocker lock(&m_control);
        m_running.store(true);
        return;
    }
    for (;;) {
        QMutexLocker lock(&m_control);
        if (!m_running.load() && isRunning()) {
            // The previous run is still on its way out; QThread::start would be a no-op now.
            lock.unlock();
            wait();
            continue;
        }
        if (m_running.load() && isRunning())
            return;
        m_running.store(true);
        start(QThread::InheritPriority);
        return;
    }
}

void MsgDispatcher::Stop()
{
    {
        QMutexLocker lock(&m_control);
        m_running.store(false);
    }
    m_hub->wakeDispatcher(m_kind);
}

void MsgDispatcher::run()
{
    if (m_kind == MSG_TYPE_TRADE) {
        qInfo("trade msg dispatcher is running");
    } else if (m_kind == MSG_TYPE_QUOTE) {
        qInfo("quote msg dispatcher is running");
    } else {
        qCritical("msg dispatcher type errro!!!");
        return;
    }

    // Records are taken in batches: one lock per batch instead of one per record. What a Stop leaves undelivered
    // goes back to the front of the queue.
    std::vector<MsgCenter::Queued> batch;
    std::size_t next = 0;
    std::vector<IMsgProcInterface *> endpoints;
    while (m_running.load()) {
        if (next == batch.size()) {
            // Several records at once mean a burst: linger for its next posts. One alone (a request answered
            // before the next one is posted) is not kept waiting.
            const bool burst = batch.size() > 1;
            m_hub->retire(m_kind, batch);
            next = 0;
            if (!m_hub->takeBatch(m_kind, batch, m_running, burst))
                continue;
        }
        m_hub->deliverRun(m_kind, batch, next, m_running, endpoints);
    }
    m_hub->putBack(m_kind, batch, next);
}
