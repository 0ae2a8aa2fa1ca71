#pragma once

#include "VexMsgGlobal.h"

#include <QMutex>
#include <QThread>

#include <atomic>

class MsgCenter;

// Which queue of the hub a dispatcher drains.
enum MsgType : int {
    MSG_TYPE_TRADE = 0, // messages and events, delivered through PubMsg / PubEvent
    MSG_TYPE_QUOTE = 1, // quotes, delivered through PubQuoteMsg
};

// The thread that drains one queue of the hub and delivers each record, in posting order, on itself.
// Between records it sleeps on the hub's queue condition, so a post wakes it at once.
class VEXMSG_EXPORT MsgDispatcher : public QThread
{
public:
    // Drains the process hub (MsgCenter::GetInstance()).
    explicit MsgDispatcher(MsgType kind);
    // Drains the given hub, which must outlive this dispatcher.
    MsgDispatcher(MsgType kind, MsgCenter *hub);
    // Stops the thread and waits for it, so that no delivery outlives the object.
    ~MsgDispatcher() override;

    // Starts the thread unless it runs. A thread still finishing after Stop is waited for first,
    // so that a quick Stop/Start never leaves the queue without a consumer.
    void Start();
    // The thread ends once the delivery in progress (if any) returns; undelivered records stay queued.
    void Stop();
    // True from a Stop until the next Start: the delivery in progress is then the last one of this run.
    bool stopRequested() const { return !m_running.load(); }

protected:
    void run() override;

private:
    MsgCenter *m_hub;
    std::atomic<bool> m_running { false };
    MsgType m_kind;
    QMutex m_control; // serialises Start and Stop
};
