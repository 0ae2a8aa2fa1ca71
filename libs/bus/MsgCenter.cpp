#include "MsgCenter.h"

#include "IMsgProcInterface.h"

#include <QDeadlineTimer>
#include <QWriteLocker>

#include <chrono>

#include <algorithm>
#include <utility>

namespace {
const QString kKeyTarget = QStringLiteral("10001");
const QString kKeyMsgType = QStringLiteral("10002");
const QString kKeyIsEvent = QStringLiteral("10003");
const QString kKeySecurity = QStringLiteral("10004");

std::atomic<MsgCenter *> processHub { nullptr };

// How long the dispatcher waits for more records after a batch before it sleeps until a post wakes it.
constexpr std::chrono::microseconds kLinger { 50 };

// The hub's read locks this thread holds, innermost last. Deliveries nest when a handler publishes
// synchronously; a nested read must neither wait behind a writer (which waits for the outer read) nor pay for
// the bookkeeping of a recursive lock on every record. Plain storage with no destructor: endpoints held in
// statics unregister during exit, after this thread's thread-local objects are gone.
constexpr int kMaxNestedReads = 32;
thread_local const QReadWriteLock *t_readLocks[kMaxNestedReads];
thread_local int t_readLockCount = 0;

class NestedReadLocker
{
public:
    explicit NestedReadLocker(QReadWriteLock *lock)
    {
        for (int i = 0; i < t_readLockCount; ++i) {
            if (t_readLocks[i] == lock)
                return;
        }
        lock->lockForRead();
        m_lock = lock;
        // Deeper than any real chain of synchronous publishing; the lock is still taken, just not remembered.
        if (t_readLockCount < kMaxNestedReads) {
            t_readLocks[t_readLockCount++] = lock;
            m_recorded = true;
        }
    }
    ~NestedReadLocker()
    {
        if (!m_lock)
            return;
        if (m_recorded)
            --t_readLockCount;
        m_lock->unlock();
    }
    NestedReadLocker(const NestedReadLocker &) = delete;
    NestedReadLocker &operator=(const NestedReadLocker &) = delete;

private:
    QReadWriteLock *m_lock = nullptr;
    bool m_recorded = false;
};

} // namespace

MsgCenter *MsgCenter::GetInstance()
{
    struct Holder
    {
        MsgCenter *hub = new MsgCenter;
        Holder() { processHub.store(hub); }
        ~Holder() { hub->shutdown(); }
    };
    static Holder holder;
    return holder.hub;
}

MsgCenter *MsgCenter::existingInstance()
{
    return processHub.load();
}

MsgCenter::MsgCenter() = default;

MsgCenter::~MsgCenter()
{
    shutdown();
    delete m_tradeDispatcher;
    delete m_quoteDispatcher;
    qDeleteAll(m_msgSubs);
    qDeleteAll(m_eventSubs);
    qDeleteAll(m_quoteSubs);
}

void MsgCenter::enqueue(Queue &queue, Queued &&item)
{
    std::vector<Queued> spent;
    bool wake = false;
    {
        QMutexLocker lock(&queue.mutex);
        queue.items.push_back(std::move(item));
        // One wake per sleep: the posts that follow before the dispatcher runs again find it already woken and
        // stay out of the kernel.
        wake = queue.sleeping;
        queue.sleeping = false;
        spent.swap(queue.spent);
    }
    // After unlocking, so that the woken dispatcher does not run into the lock still held and sleep once more. The
    // sleeper cannot miss it: it said so under the lock and went on waiting before the lock was free again.
    if (wake)
        queue.ready.wakeOne();
    if (spent.empty())
        return;
    // The spent records are freed here, outside the lock, on a publishing thread; their buffer goes back as the
    // spare, so that the queue does not grow a new one from nothing after every batch.
    spent.clear();
    QMutexLocker lock(&queue.mutex);
    if (queue.spare.capacity() < spent.capacity())
        queue.spare.swap(spent);
}

bool MsgCenter::post(const QString &source, const QVariant &type, QVariant &&payload, bool isEvent)
{
    enqueue(m_trade, Queued { std::move(payload), type, source, isEvent });
    return true;
}

void MsgCenter::postQuote(const QString &source, const QVariant &type, QVariant &&payload)
{
    enqueue(m_quote, Queued { std::move(payload), type, source, false });
}

bool MsgCenter::stamp(MsgType kind, Queued &item)
{
    // In place (QVariant::data() does not copy a map held by value); the map is copied only while shared.
    QVariantMap &map = *static_cast<QVariantMap *>(item.record.data());
    const bool copied = !map.isDetached();
    if (kind == MSG_TYPE_QUOTE) {
        map.insert(kKeySecurity, item.source);
        map.insert(kKeyMsgType, item.type);
    } else {
        map.insert(kKeyTarget, item.source);
        map.insert(kKeyMsgType, item.type);
        map.insert(kKeyIsEvent, item.isEvent ? 1 : 0);
    }
    return copied;
}

namespace {
// The payload as the queue keeps it: a QVariant holding a map, shared with the publisher's until the bus keys are
// written (data holding anything else posts an empty map).
QVariant payloadOf(const QVariant &data)
{
    return data.userType() == QMetaType::QVariantMap ? data : QVariant(data.toMap());
}

QVariant payloadOf(QVariantMap &&data)
{
    return QVariant(QVariantMap(std::move(data)));
}
} // namespace

bool MsgCenter::AddMsg(const QString &source, const QVariant &type, const QVariant &data)
{
    return post(source, type, payloadOf(data), false);
}

bool MsgCenter::AddEvent(const QString &source, const QVariant &type, const QVariant &data)
{
    return post(source, type, payloadOf(data), true);
}

void MsgCenter::AddQuoteMsg(const QString &source, const QVariant &type, const QVariant &data)
{
    postQuote(source, type, payloadOf(data));
}

bool MsgCenter::AddMsg(const QString &source, const QVariant &type, QVariantMap &&data)
{
    return post(source, type, payloadOf(std::move(data)), false);
}

bool MsgCenter::AddEvent(const QString &source, const QVariant &type, QVariantMap &&data)
{
    return post(source, type, payloadOf(std::move(data)), true);
}

void MsgCenter::AddQuoteMsg(const QString &source, const QVariant &type, QVariantMap &&data)
{
    postQuote(source, type, payloadOf(std::move(data)));
}

bool MsgCenter::takeOldest(MsgType kind, QVariant &type, QVariant &record)
{
    Queue &queue = queueOf(kind);
    QMutexLocker lock(&queue.mutex);
    if (queue.head == queue.items.size())
        return false;
    Queued item = std::move(queue.items[queue.head]);
    if (++queue.head == queue.items.size()) {
        queue.items.clear();
        queue.head = 0;
    }
    lock.unlock();
    stamp(kind, item);
    type = item.type;
    record = std::move(item.record);
    return true;
}

bool MsgCenter::ConsumeMsg(QVariant &type, QVariant &record)
{
    return takeOldest(MSG_TYPE_TRADE, type, record);
}

bool MsgCenter::ConsumeQuoteMsg(QVariant &type, QVariant &record)
{
    return takeOldest(MSG_TYPE_QUOTE, type, record);
}

bool MsgCenter::takeBatch(MsgType kind, std::vector<Queued> &batch, const std::atomic<bool> &running, bool linger)
{
    Queue &queue = queueOf(kind);
    QMutexLocker lock(&queue.mutex);
    while (queue.items.size() == queue.head && running.load()) {
        if (linger) {
            // A publisher in the middle of a burst posts again within microseconds. Waiting that long without
            // saying so spares it the wake (a system call per sleep of this thread) and gathers its posts into one
            // batch; a quiet publisher finds this thread asleep afterwards, so its posts wake it at once.
            linger = false;
            queue.ready.wait(&queue.mutex, QDeadlineTimer(kLinger, Qt::PreciseTimer));
            continue;
        }
        if (!queue.spent.empty()) {
            // Nobody posts now: free what the next post would have freed rather than keep it while idle.
            std::vector<Queued> spent;
            spent.swap(queue.spent);
            lock.unlock();
            spent.clear();
            lock.relock();
            if (queue.spare.capacity() < spent.capacity())
                queue.spare.swap(spent);
            continue;
        }
        queue.sleeping = true;
        // No time-out: every post and every Stop wakes the sleeper, so an idle bus costs no processor time at all.
        queue.ready.wait(&queue.mutex);
        queue.sleeping = false;
    }
    if (queue.items.size() == queue.head || !running.load())
        return false;
    if (queue.head > 0) {
        // Consume took some from the front.
        queue.items.erase(queue.items.begin(), queue.items.begin() + std::ptrdiff_t(queue.head));
        queue.head = 0;
    }
    batch.swap(queue.items);
    if (queue.items.capacity() < queue.spare.capacity())
        queue.items.swap(queue.spare);
    return true;
}

void MsgCenter::putBack(MsgType kind, std::vector<Queued> &batch, std::size_t from)
{
    if (from < batch.size()) {
        Queue &queue = queueOf(kind);
        QMutexLocker lock(&queue.mutex);
        queue.items.insert(queue.items.begin() + std::ptrdiff_t(queue.head),
            std::make_move_iterator(batch.begin() + std::ptrdiff_t(from)), std::make_move_iterator(batch.end()));
    }
    batch.clear();
}

void MsgCenter::retire(MsgType kind, std::vector<Queued> &batch)
{
    Queue &queue = queueOf(kind);
    {
        QMutexLocker lock(&queue.mutex);
        if (queue.spent.empty()) {
            queue.spent.swap(batch); // batch now holds the emptied buffer the last post left behind
            return;
        }
    }
    batch.clear();
}

QReadWriteLock *MsgCenter::lockOf(Category category)
{
    return category == CategoryEvent ? &m_eventLock : category == CategoryQuote ? &m_quoteLock : &m_msgLock;
}

const QMap<QString, QSet<QString> *> &MsgCenter::subsOf(Category category) const
{
    return category == CategoryEvent ? m_eventSubs : category == CategoryQuote ? m_quoteSubs : m_msgSubs;
}

void MsgCenter::callEndpoint(
    IMsgProcInterface *endpoint, Category category, const QString &source, const QVariant &type, QVariant &record)
{
    switch (category) {
    case CategoryMsg:
        endpoint->ProcMsg(source, type, record);
        break;
    case CategoryEvent:
        endpoint->ProcEvent(source, type, record);
        break;
    case CategoryQuote:
        endpoint->ProcQuote(source, type, record);
        break;
    }
}

void MsgCenter::deliver(Category category, const QString &source, const QVariant &type, QVariant &record)
{
    NestedReadLocker subsLock(lockOf(category));
    const QSet<QString> *ids = subsOf(category).value(type.toString(), nullptr);
    if (!ids)
        return;
    NestedReadLocker endpointLock(&m_endpointLock);
    for (const QString &id : *ids) {
        if (IMsgProcInterface *endpoint = m_endpoints.value(id, nullptr))
            callEndpoint(endpoint, category, source, type, record);
    }
}

void MsgCenter::deliverRun(MsgType kind, std::vector<Queued> &batch, std::size_t &next,
    const std::atomic<bool> &running, std::vector<IMsgProcInterface *> &endpoints)
{
    // Bounds how long one taking of the read locks may keep a writer (Reg, UnReg, Sub*) waiting.
    constexpr std::size_t kMaxRun = 256;
    const auto categoryOf = [kind](const Queued &item) {
        return kind == MSG_TYPE_QUOTE ? CategoryQuote : item.isEvent ? CategoryEvent : CategoryMsg;
    };
    const Category category = categoryOf(batch[next]);
    const QString key = batch[next].type.toString();
    const std::size_t end = std::min(batch.size(), next + kMaxRun);
    // Types are nearly always strings: compare those in place, without a copy whose reference count the publisher's
    // thread touches too.
    const auto sameType = [&key](const QVariant &type) {
        return type.userType() == QMetaType::QString ? *static_cast<const QString *>(type.constData()) == key
                                                     : type.toString() == key;
    };
    const auto sameRun
        = [&](std::size_t at) { return at < end && categoryOf(batch[at]) == category && sameType(batch[at].type); };

    NestedReadLocker subsLock(lockOf(category));
    const QSet<QString> *ids = subsOf(category).value(key, nullptr);
    if (!ids) {
        do
            ++next;
        while (sameRun(next));
        return;
    }
    NestedReadLocker endpointLock(&m_endpointLock);
    // Handlers may neither register nor subscribe, so the list holds for the whole run.
    endpoints.clear();
    for (const QString &id : *ids) {
        if (IMsgProcInterface *endpoint = m_endpoints.value(id, nullptr))
            endpoints.push_back(endpoint);
    }
    do {
        Queued &item = batch[next++];
        const bool copiedHere = stamp(kind, item);
        for (IMsgProcInterface *endpoint : endpoints)
            callEndpoint(endpoint, category, item.source, item.type, item.record);
        // A map copied on this thread is freed here at once, so that the next record's copy reuses its memory while
        // it is in the cache; a map the publisher built goes back to it with the batch (see Queue).
        if (copiedHere)
            item.record.clear();
    } while (running.load(std::memory_order_relaxed) && sameRun(next));
}

void MsgCenter::PubMsg(const QString &source, const QVariant &type, QVariant &record)
{
    deliver(CategoryMsg, source, type, record);
}

void MsgCenter::PubEvent(const QString &source, const QVariant &type, QVariant &record)
{
    deliver(CategoryEvent, source, type, record);
}

void MsgCenter::PubQuoteMsg(const QString &source, const QVariant &type, QVariant &record)
{
    deliver(CategoryQuote, source, type, record);
}

void MsgCenter::Reg(const QString &id, IMsgProcInterface *endpoint)
{
    QWriteLocker lock(&m_endpointLock);
    m_endpoints.insert(id, endpoint);
}

void MsgCenter::UnReg(const QString &id, IMsgProcInterface *endpoint)
{
    Q_UNUSED(endpoint)
    QWriteLocker lock(&m_endpointLock);
    m_endpoints.remove(id);
}

void MsgCenter::forgetEndpoint(IMsgProcInterface *endpoint)
{
    {
        // Endpoints normally unregister first; only take the write lock when one did not.
        NestedReadLocker lock(&m_endpointLock);
        bool found = false;
        for (IMsgProcInterface *registered : qAsConst(m_endpoints))
            found = found || registered == endpoint;
        if (!found)
            return;
    }
    QWriteLocker lock(&m_endpointLock);
    for (auto it = m_endpoints.begin(); it != m_endpoints.end();) {
        if (it.value() == endpoint)
            it = m_endpoints.erase(it);
        else
            ++it;
    }
}

void MsgCenter::subscribe(Category category, const QString &id, const QVariant &type)
{
    QReadWriteLock *lock = &m_msgLock;
    QMap<QString, QSet<QString> *> *subs = &m_msgSubs;
    if (category == CategoryEvent) {
        lock = &m_eventLock;
        subs = &m_eventSubs;
    } else if (category == CategoryQuote) {
        lock = &m_quoteLock;
        subs = &m_quoteSubs;
    }

    QWriteLocker locker(lock);
    QSet<QString> *&ids = (*subs)[type.toString()];
    if (!ids)
        ids = new QSet<QString>;
    ids->insert(id);
}

void MsgCenter::SubMsg(const QString &id, const QVariant &type, int flag)
{
    Q_UNUSED(flag)
    subscribe(CategoryMsg, id, type);
}

void MsgCenter::SubEvent(const QString &id, const QVariant &type, int flag)
{
    Q_UNUSED(flag)
    subscribe(CategoryEvent, id, type);
}

void MsgCenter::SubQuoteMsg(const QString &id, const QVariant &type, int flag)
{
    Q_UNUSED(flag)
    subscribe(CategoryQuote, id, type);
}

void MsgCenter::wakeDispatcher(MsgType kind)
{
    Queue &queue = queueOf(kind);
    QMutexLocker lock(&queue.mutex);
    queue.ready.wakeAll();
}

void MsgCenter::Start()
{
    MsgDispatcher *trade = nullptr;
    MsgDispatcher *quote = nullptr;
    {
        QMutexLocker lock(&m_control);
        if (m_closed)
            return;
        if (!m_tradeDispatcher)
            m_tradeDispatcher = new MsgDispatcher(MSG_TYPE_TRADE, this);
        if (!m_quoteDispatcher)
            m_quoteDispatcher = new MsgDispatcher(MSG_TYPE_QUOTE, this);
        trade = m_tradeDispatcher;
        quote = m_quoteDispatcher;
    }
    // Outside the lock: starting may wait for a stopping thread whose handler calls back into the hub.
    trade->Start();
    quote->Start();
}

void MsgCenter::Stop()
{
    MsgDispatcher *trade = nullptr;
    MsgDispatcher *quote = nullptr;
    {
        QMutexLocker lock(&m_control);
        trade = m_tradeDispatcher;
        quote = m_quoteDispatcher;
    }
    if (!trade || !quote)
        return;
    trade->Stop();
    quote->Stop();
    trade->wait(3);
}

void MsgCenter::shutdown()
{
    MsgDispatcher *trade = nullptr;
    MsgDispatcher *quote = nullptr;
    {
        QMutexLocker lock(&m_control);
        m_closed = true;
        trade = m_tradeDispatcher;
        quote = m_quoteDispatcher;
    }
    for (MsgDispatcher *dispatcher : { trade, quote }) {
        if (!dispatcher)
            continue;
        dispatcher->Stop();
        dispatcher->wait();
    }
}
