/*
 * Creates the single quote endpoint on first use, registers it on the bus and turns snapshot
 * messages into a Qt signal. Panels reach it through getInstance and connect to the signal; other
 * bus traffic is ignored.
 */
#include "QuotesControllor.h"

#include <MessageIdentifiers.h>

#include <QMutex>
#include <QMutexLocker>

#include <atomic>

namespace {

std::atomic<QuotesControllor *> g_instance { nullptr };
QMutex g_instanceMutex;

} // namespace

QuotesControllor *QuotesControllor::getInstance()
{
    // The acquire load pairs with the release store below, so a thread that sees the pointer also
    // sees the finished object.
    QuotesControllor *existing = g_instance.load(std::memory_order_acquire);
    if (existing)
        return existing;
    QMutexLocker locker(&g_instanceMutex);
    // Another thread may have created the instance while this one waited for the mutex, so the
    // check is repeated.
    existing = g_instance.load(std::memory_order_relaxed);
    if (existing)
        return existing;
    auto *created = new QuotesControllor();
    Reg(created->GetPluginID(), created);
    SubQuoteMsg(created->GetPluginID(), QVariant(QUOTE_SNAPSHOT_UPDATED), 1);
    // Published only once registered and subscribed.
    g_instance.store(created, std::memory_order_release);
    return created;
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

// A receiver living in another thread gets the signal queued under Qt's default connection type,
// so its slot runs in its own thread.
void QuotesControllor::ProcQuote(const QString &, const QVariant &type, QVariant &data)
{
    if (type.toString() == QUOTE_SNAPSHOT_UPDATED)
        emit signalQuoteUpdated(data.toMap());
}
