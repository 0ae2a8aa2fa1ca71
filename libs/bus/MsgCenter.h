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
#include <vector>

class IMsgProcInterface;

// The process-wide publish/subscribe hub.
//
// Publishers post records into two queues (messages and events share the trade queue, quotes have their own);
// one dispatcher thread per queue hands each record, in posting order, to every endpoint subscribed to its
// type. Endpoints register under a module id and subscribe by the string form of a message type.
//
// A handler runs on a dispatcher thread while the hub holds the category and registry locks for reading.
// A thread that holds one of them reads again without taking it, so it never waits behind a writer and a handler may
// publish synchronously (Pub*) while another thread registers or subscribes. A handler must still not call Reg, UnReg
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
    // The same for a payload the publisher hands over. Either way the queue shares the payload and the dispatcher adds
    // the bus keys just before delivery, so posting never copies a map; the map is copied then only if the publisher
    // still holds it.
    bool AddMsg(const QString &source, const QVariant &type, QVariantMap &&data);
    bool AddEvent(const QString &source, const QVariant &type, QVariantMap &&data);
    void AddQuoteMsg(const QString &source, const QVariant &type, QVariantMap &&data);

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

    // A posted record with what the dispatcher needs to route it and the bus keys still to be written into it.
    struct Queued
    {
        QVariant record; // holds the payload's QVariantMap; stamp() adds the bus keys
        QVariant type;
        QString source;
        bool isEvent = false;
    };
    // One queue of the hub. Records the dispatcher has delivered wait in `spent` for the next post, so that maps a
    // publisher built are freed on a publishing thread: memory freed by another thread would make every allocation
    // of the publisher go through the allocator's shared, locked path. Maps the dispatcher copied it frees itself.
    // The publisher gives the emptied buffer back as `spare`, so the queue does not grow a new one per batch.
    struct Queue
    {
        QMutex mutex;
        QWaitCondition ready;
        std::vector<Queued> items; // waiting from index `head` on
        std::size_t head = 0;
        std::vector<Queued> spent;
        std::vector<Queued> spare; // empty; a buffer kept for its capacity
        bool sleeping = false; // the dispatcher waits on `ready`; guarded by `mutex`
    };

    bool post(const QString &source, const QVariant &type, QVariant &&payload, bool isEvent);
    void postQuote(const QString &source, const QVariant &type, QVariant &&payload);
    // Writes the bus keys of a record taken from the queue of `kind` into its map; true when the map was still shared
    // with its publisher and so was copied here.
    static bool stamp(MsgType kind, Queued &item);
    void subscribe(Category category, const QString &id, const QVariant &type);
    void deliver(Category category, const QString &source, const QVariant &type, QVariant &record);
    // Delivers batch[next] and the records after it that share its category and type (a burst), looking the
    // subscribers up once for all of them; advances `next` past what was handled. Stops early once `running`
    // is cleared. `endpoints` is scratch space the caller keeps between calls.
    void deliverRun(MsgType kind, std::vector<Queued> &batch, std::size_t &next, const std::atomic<bool> &running,
        std::vector<IMsgProcInterface *> &endpoints);
    QReadWriteLock *lockOf(Category category);
    static void callEndpoint(
        IMsgProcInterface *endpoint, Category category, const QString &source, const QVariant &type, QVariant &record);
    const QMap<QString, QSet<QString> *> &subsOf(Category category) const;
    // Moves every queued record into the empty `batch` (oldest first), waiting until there is one: with `linger` a
    // short while first during which posts do not wake it, then asleep until a post or a Stop wakes it. False when
    // the running flag was cleared first.
    bool takeBatch(MsgType kind, std::vector<Queued> &batch, const std::atomic<bool> &running, bool linger);
    // Puts the records of `batch` from index `from` on, taken but not delivered, back at the front in their order.
    void putBack(MsgType kind, std::vector<Queued> &batch, std::size_t from);
    // Hands a delivered batch over to be freed by the next post (or frees it here); leaves `batch` empty.
    void retire(MsgType kind, std::vector<Queued> &batch);
    bool takeOldest(MsgType kind, QVariant &type, QVariant &record);
    void enqueue(Queue &queue, Queued &&item);
    Queue &queueOf(MsgType kind) { return kind == MSG_TYPE_TRADE ? m_trade : m_quote; }
    void wakeDispatcher(MsgType kind);
    // Drops every registration that still names an endpoint being destroyed.
    void forgetEndpoint(IMsgProcInterface *endpoint);
    // Stops both dispatchers for good and waits for them.
    void shutdown();
    // The process hub if it was created, else null; never creates it.
    static MsgCenter *existingInstance();

    // Read through NestedReadLocker (MsgCenter.cpp) only: the locks themselves are not recursive.
    QMap<QString, IMsgProcInterface *> m_endpoints;
    QReadWriteLock m_endpointLock;
    QMap<QString, QSet<QString> *> m_msgSubs;
    QReadWriteLock m_msgLock;
    QMap<QString, QSet<QString> *> m_eventSubs;
    QReadWriteLock m_eventLock;
    QMap<QString, QSet<QString> *> m_quoteSubs;
    QReadWriteLock m_quoteLock;
    Queue m_trade;
    Queue m_quote;
    MsgDispatcher *m_tradeDispatcher = nullptr;
    MsgDispatcher *m_quoteDispatcher = nullptr;
    QMutex m_control; // guards creation of the dispatchers and the closed flag
    bool m_closed = false;
};
