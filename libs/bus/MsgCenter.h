#pragma once

#include "MsgDispatcher.h"
#include "VexMsgGlobal.h"

#include <QList>
#include <QMap>
#include <QMutex>
#include <QReadWriteLock>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QWaitCondition>

#include <atomic>

class IMsgProcInterface;

// The process-wide publish/subscribe hub.
//
// Publishers post records into two queues (messages and events share the trade queue, quotes have their own);
// one dispatcher thread per queue hands each record, in posting order, to every endpoint subscribed to its
// type. Endpoints register under a module id and subscribe by the string form of a message type.
//
// A handler runs on a dispatcher thread while the hub holds the category and registry locks for reading.
// Those locks let the same thread read again even while a writer waits, so a handler may publish
// synchronously (Pub*) while another thread registers or subscribes. A handler must still not call Reg, UnReg
// or a Sub* operation itself. A delivery in progress keeps UnReg waiting, so after UnReg returns the endpoint
// receives nothing more and may be destroyed.
class VEXMSG_EXPORT MsgCenter
{
public:
    // The hub of the process, created on first use. It is never freed, so endpoints that are themselves
    // statics can still unregister while the process ends; its dispatcher threads are stopped and joined at exit.
    static MsgCenter *GetInstance();

    bool AddMsg(const QString &source, const QVariant &type, const QVariant &data);
    bool AddEvent(const QString &source, const QVariant &type, const QVariant &data);
    void AddQuoteMsg(const QString &source, const QVariant &type, const QVariant &data);

    // Take the oldest record of a queue; false when it is empty.
    bool ConsumeMsg(QVariant &type, QVariant &record);
    bool ConsumeQuoteMsg(QVariant &type, QVariant &record);

    // Deliver at once, on the calling thread. Every subscriber sees the same record, changes included.
    void PubMsg(const QString &source, const QVariant &type, QVariant &record);
    void PubEvent(const QString &source, const QVariant &type, QVariant &record);
    void PubQuoteMsg(const QString &source, const QVariant &type, QVariant &record);

    void Reg(const QString &id, IMsgProcInterface *endpoint);
    // Removes the registration of the id; its subscriptions stay and serve whoever registers the id later.
    void UnReg(const QString &id, IMsgProcInterface *endpoint);
    // The flag is accepted and not read: every call subscribes. Nothing unsubscribes.
    void SubMsg(const QString &id, const QVariant &type, int flag);
    void SubEvent(const QString &id, const QVariant &type, int flag);
    void SubQuoteMsg(const QString &id, const QVariant &type, int flag);

    // Creates (once) and starts both dispatcher threads; restarts stopped ones.
    void Start();
    // Stops both dispatcher threads and waits a few milliseconds for the trade one; records stay queued.
    void Stop();

    MsgCenter(const MsgCenter &) = delete;
    MsgCenter &operator=(const MsgCenter &) = delete;

protected:
    MsgCenter();
    // Stops and joins the dispatcher threads before anything they use goes away.
    ~MsgCenter();

private:
    friend class MsgDispatcher;
    friend class IMsgProcInterface;

    enum Category { CategoryMsg, CategoryEvent, CategoryQuote };

    bool post(const QString &source, const QVariant &type, const QVariant &data, int isEvent);
    void subscribe(Category category, const QString &id, const QVariant &type);
    void deliver(Category category, const QString &source, const QVariant &type, QVariant &record);
    // Blocks the dispatcher of the queue until a record is queued or the running flag is cleared.
    void waitForRecords(MsgType kind, const std::atomic<bool> &running);
    void wakeDispatcher(MsgType kind);
    // Drops every registration that still names an endpoint being destroyed.
    void forgetEndpoint(IMsgProcInterface *endpoint);
    // Stops both dispatchers for good and waits for them.
    void shutdown();
    // The process hub if it was created, else null; never creates it.
    static MsgCenter *existingInstance();

    QMap<QString, IMsgProcInterface *> m_endpoints;
    QReadWriteLock m_endpointLock { QReadWriteLock::Recursive };
    QMap<QString, QSet<QString> *> m_msgSubs;
    QReadWriteLock m_msgLock { QReadWriteLock::Recursive };
    QMap<QString, QSet<QString> *> m_eventSubs;
    QReadWriteLock m_eventLock { QReadWriteLock::Recursive };
    QMap<QString, QSet<QString> *> m_quoteSubs;
    QReadWriteLock m_quoteLock { QReadWriteLock::Recursive };
    QList<QVariant> m_tradeQueue;
    QList<QVariant> m_quoteQueue;
    QMutex m_tradeMutex;
    QMutex m_quoteMutex;
    MsgDispatcher *m_tradeDispatcher = nullptr;
    MsgDispatcher *m_quoteDispatcher = nullptr;
    QWaitCondition m_tradeReady;
    QWaitCondition m_quoteReady;
    QMutex m_control; // guards creation of the dispatchers and the closed flag
    bool m_closed = false;
};
