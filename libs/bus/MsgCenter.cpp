#include "MsgCenter.h"

#include "IMsgProcInterface.h"

#include <QReadLocker>
#include <QWriteLocker>

#include <chrono>
#include <thread>

namespace {
const QString kKeyTarget = QStringLiteral("10001");
const QString kKeyMsgType = QStringLiteral("10002");
const QString kKeyIsEvent = QStringLiteral("10003");
const QString kKeySecurity = QStringLiteral("10004");

std::atomic<MsgCenter *> processHub { nullptr };

// How long an idle dispatcher keeps looking for the next record before it sleeps. A publisher that posts
// faster than this then never pays for a wake-up, and the dispatcher takes what came meanwhile in one go.
constexpr auto kSpin = std::chrono::microseconds(50);

inline void relax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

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
    QMutexLocker lock(&queue.mutex);
    queue.items.push_back(std::move(item));
    queue.size.store(int(queue.items.size()), std::memory_order_release);
    if (queue.sleeping)
        queue.ready.wakeOne();
}

bool MsgCenter::post(const QString &source, const QVariant &type, const QVariant &data, int isEvent)
{
    QVariantMap map = data.toMap();
    map.insert(kKeyTarget, source);
    map.insert(kKeyMsgType, type);
    map.insert(kKeyIsEvent, isEvent);
    enqueue(m_trade, Queued { QVariant(std::move(map)), type, source, isEvent == 1 });
    return true;
}

bool MsgCenter::AddMsg(const QString &source, const QVariant &type, const QVariant &data)
{
    return post(source, type, data, 0);
}

bool MsgCenter::AddEvent(const QString &source, const QVariant &type, const QVariant &data)
{
    return post(source, type, data, 1);
}

void MsgCenter::AddQuoteMsg(const QString &source, const QVariant &type, const QVariant &data)
{
    QVariantMap map = data.toMap();
    map.insert(kKeySecurity, source);
    map.insert(kKeyMsgType, type);
    enqueue(m_quote, Queued { QVariant(std::move(map)), type, source, false });
}

bool MsgCenter::ConsumeMsg(QVariant &type, QVariant &record)
{
    QMutexLocker lock(&m_trade.mutex);
    if (m_trade.items.empty())
        return false;
    Queued item = std::move(m_trade.items.front());
    m_trade.items.pop_front();
    m_trade.size.store(int(m_trade.items.size()), std::memory_order_release);
    lock.unlock();
    type = item.type;
    record = std::move(item.record);
    return true;
}

bool MsgCenter::ConsumeQuoteMsg(QVariant &type, QVariant &record)
{
    QMutexLocker lock(&m_quote.mutex);
    if (m_quote.items.empty())
        return false;
    Queued item = std::move(m_quote.items.front());
    m_quote.items.pop_front();
    m_quote.size.store(int(m_quote.items.size()), std::memory_order_release);
    lock.unlock();
    type = item.type;
    record = std::move(item.record);
    return true;
}

bool MsgCenter::takeBatch(MsgType kind, std::deque<Queued> &batch, const std::atomic<bool> &running)
{
    Queue &queue = queueOf(kind);
    if (queue.size.load(std::memory_order_acquire) == 0) {
        const auto until = std::chrono::steady_clock::now() + kSpin;
        while (queue.size.load(std::memory_order_acquire) == 0 && running.load(std::memory_order_relaxed)
            && std::chrono::steady_clock::now() < until)
            relax();
    }
    QMutexLocker lock(&queue.mutex);
    while (queue.items.empty() && running.load()) {
        queue.sleeping = true;
        queue.ready.wait(&queue.mutex);
        queue.sleeping = false;
    }
    if (queue.items.empty() || !running.load())
        return false;
    batch.swap(queue.items);
    queue.size.store(0, std::memory_order_release);
    return true;
}

void MsgCenter::putBack(MsgType kind, std::deque<Queued> &rest)
{
    if (rest.empty())
        return;
    Queue &queue = queueOf(kind);
    QMutexLocker lock(&queue.mutex);
    queue.items.insert(queue.items.begin(), std::make_move_iterator(rest.begin()), std::make_move_iterator(rest.end()));
    queue.size.store(int(queue.items.size()), std::memory_order_release);
    rest.clear();
}

void MsgCenter::deliver(Category category, const QString &source, const QVariant &type, QVariant &record)
{
    QReadWriteLock *lock = &m_msgLock;
    const QMap<QString, QSet<QString> *> *subs = &m_msgSubs;
    if (category == CategoryEvent) {
        lock = &m_eventLock;
        subs = &m_eventSubs;
    } else if (category == CategoryQuote) {
        lock = &m_quoteLock;
        subs = &m_quoteSubs;
    }

    QReadLocker subsLock(lock);
    const QSet<QString> *ids = subs->value(type.toString(), nullptr);
    if (!ids)
        return;
    QReadLocker endpointLock(&m_endpointLock);
    for (const QString &id : *ids) {
        IMsgProcInterface *endpoint = m_endpoints.value(id, nullptr);
        if (!endpoint)
            continue;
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
        QReadLocker lock(&m_endpointLock);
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
