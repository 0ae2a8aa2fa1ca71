/*
 * Runs the process-wide quote endpoint: created and registered on first use, it translates each
 * quote the bus delivers and emits the snapshots as a signal. Creation and teardown share one
 * mutex, while the atomic pointer lets later callers skip it. After shutdown the closed flag keeps
 * a late caller from making a second endpoint.
 */
#include "QuotesControllor.h"

#include "LegacyIdentifiers.h"
#include "LegacyPayload.h"

#include <MessageIdentifiers.h>

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>

#include <atomic>

namespace {

std::atomic<QuotesControllor *> g_instance { nullptr };
QMutex g_instanceMutex;
bool g_closed = false; // guarded by g_instanceMutex

} // namespace

QuotesControllor *QuotesControllor::instance()
{
    if (QuotesControllor *existing = g_instance.load(std::memory_order_acquire))
        return existing;
    QMutexLocker lock(&g_instanceMutex);
    // Another thread may have made the endpoint before this one got the lock. Relaxed order is
    // enough here, since the mutex already orders the two.
    if (QuotesControllor *existing = g_instance.load(std::memory_order_relaxed))
        return existing;
    if (g_closed)
        return nullptr;
    QCoreApplication *app = QCoreApplication::instance();
    auto *created = new QuotesControllor();
    // Moved before Reg, so the thread affinity is settled before a first delivery can arrive.
    if (app && QThread::currentThread() != app->thread())
        created->moveToThread(app->thread());
    Reg(created->GetPluginID(), created);
    SubQuoteMsg(created->GetPluginID(), QVariant(QUOTE_SNAPSHOT_UPDATED), 1);
    // Torn down while the application still exists, not by a static destructor after it has gone.
    if (app)
        QObject::connect(app, &QCoreApplication::aboutToQuit, app, &QuotesControllor::shutdown, Qt::DirectConnection);
    // Published last: the release store pairs with the acquire load above, so a thread that sees
    // the pointer also sees a finished, registered endpoint.
    g_instance.store(created, std::memory_order_release);
    return created;
}

void QuotesControllor::shutdown()
{
    QMutexLocker lock(&g_instanceMutex);
    g_closed = true;
    delete g_instance.exchange(nullptr, std::memory_order_acq_rel);
}

QuotesControllor::QuotesControllor()
    : ModuleController(QStringLiteral("QuotesControllor"), nullptr)
{
}

QuotesControllor::~QuotesControllor()
{
    SubQuoteMsg(GetPluginID(), QVariant(QUOTE_SNAPSHOT_UPDATED), 2);
    UnReg(GetPluginID(), this);
}

void QuotesControllor::ProcMsg(const QString &, const QVariant &, QVariant &) { }

void QuotesControllor::ProcEvent(const QString &, const QVariant &, QVariant &) { }

void QuotesControllor::ProcQuote(const QString &, const QVariant &type, QVariant &data)
{
    const legacy::Delivery delivery = legacy::translateQuote(type.toString(), data.toMap());
    if (delivery.isValid())
        handleQuote(delivery.type, delivery.payload);
}

void QuotesControllor::handleQuote(const QString &type, const QVariantMap &payload)
{
    if (type == LEGACY_QUOTE_SNAPSHOT_UPDATED)
        emit signalQuoteUpdated(payload);
}
