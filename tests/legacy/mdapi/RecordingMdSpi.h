/*
 * Turns each market data callback into an event string such as "connected" or "login:u1", plus a
 * copy of the record behind it where there is one. The callbacks write from the client's thread
 * while a test polls events() or count() from its own, so one mutex guards all the lists. A record
 * is stored before its event is noted: once a test sees the event, the record is already in its
 * list. The hooks and the gate run outside the lock, so a callback they delay does not stop the
 * test from polling.
 */
#pragma once

// A CMarketDataSpi that records what reaches it (with the thread it came on) and copies every record with its
// arrays, so that a count that outruns its array is found by AddressSanitizer.

#include "CQuotelink.h"

#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QSemaphore>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

struct CopiedLevel
{
    double price = 0;
    double qty = 0;
    std::vector<double> details;
};

struct CopiedSnapshot
{
    SMDGwSnapshotRecord record {};
    std::vector<CopiedLevel> bids;
    std::vector<CopiedLevel> asks;
};

class RecordingMdSpi final : public CMarketDataSpi
{
public:
    void onConnected() override { note(QStringLiteral("connected")); }
    void onDisconnected() override { note(QStringLiteral("disconnected")); }
    void onMDGwLoginReply(SMDGwLoginReply *reply) override
    {
        {
            // The lock ends with this scope because note() takes the same non-recursive mutex;
            // holding it across that call would deadlock.
            QMutexLocker lock(&mutex);
            loginReplies.append(*reply);
        }
        note(QStringLiteral("login:") + reply->userId);
        if (afterLogin)
            afterLogin();
    }
    void onMDGwLogoutReply(SMDGwReply *reply) override { reply_(QStringLiteral("logout:"), reply); }
    void onMDGwSubscribeReply(SMDGwReply *reply) override
    {
        if (const int ms = callbackMs.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        // Runs before the reply is recorded, so its "subscribe:" event shows up only after the
        // hook has returned.
        if (duringSubscribe)
            duringSubscribe(*reply);
        reply_(QStringLiteral("subscribe:"), reply);
    }
    void onMDGwCancelSubscribeReply(SMDGwReply *reply) override { reply_(QStringLiteral("cancel:"), reply); }
    void onSnapshotPush(SMDGwSnapshotRecord *record) override
    {
        // Clearing the flag does not wake a callback already waiting here: it also needs a
        // gate.release(1).
        if (blockSnapshots)
            gate.acquire();
        CopiedSnapshot copy;
        // A member-wise copy: pointers inside it still refer to the callback's memory, so read
        // levels from bids and asks.
        copy.record = *record;
        for (int i = 0; i < record->stock.bidCount; ++i) {
            const SMDGwBidLevel &l = record->stock.bids[i];
            copy.bids.push_back({ l.Price, l.OrderQty, std::vector<double>(l.details, l.details + l.detailCount) });
        }
        for (int i = 0; i < record->stock.askCount; ++i) {
            const SMDGwAskLevel &l = record->stock.asks[i];
            copy.asks.push_back({ l.Price, l.OrderQty, std::vector<double>(l.details, l.details + l.detailCount) });
        }
        for (int i = 0; i < record->switchCount; ++i)
            (void)record->switches[i].Key;
        {
            QMutexLocker lock(&mutex);
            snapshots.append(copy);
        }
        note(QStringLiteral("snapshot:") + record->SecurityID);
    }
    void onTickPush(SMDGwTickRecord *record) override
    {
        {
            QMutexLocker lock(&mutex);
            ticks.append(*record);
        }
        note(QStringLiteral("tick%1:%2").arg(record->RecordType).arg(record->SecurityID));
    }

    QStringList events() const
    {
        QMutexLocker lock(&mutex);
        return eventList;
    }
    // Matches by prefix: "subscribe:r1" counts "subscribe:r12" too, and "subscribe:" counts every
    // subscription reply.
    int count(const QString &prefix) const
    {
        QMutexLocker lock(&mutex);
        int n = 0;
        for (const QString &e : eventList)
            n += e.startsWith(prefix) ? 1 : 0;
        return n;
    }
    QList<Qt::HANDLE> threadList() const
    {
        QMutexLocker lock(&mutex);
        return threads;
    }

    mutable QMutex mutex;
    QStringList eventList;
    // Parallel to eventList: entry i is the thread that noted event i.
    QList<Qt::HANDLE> threads;
    QList<SMDGwLoginReply> loginReplies;
    // Subscribe, cancel and logout replies mixed in arrival order; only the event text tells the
    // kind.
    QList<SMDGwReply> replies;
    QList<CopiedSnapshot> snapshots;
    QList<SMDGwTickRecord> ticks;
    // Called without the lock after the login event is noted, so it may send requests; set it
    // before logging in.
    std::function<void()> afterLogin;
    // Runs inside every subscription reply's callback (set before the replies come).
    std::function<void(const SMDGwReply &)> duringSubscribe;
    // How long each subscription reply's callback takes, as a caller's slow callback would.
    std::atomic<int> callbackMs { 0 };
    std::atomic<bool> blockSnapshots { false };
    QSemaphore gate;

private:
    void reply_(const QString &kind, SMDGwReply *reply)
    {
        {
            QMutexLocker lock(&mutex);
            replies.append(*reply);
        }
        note(kind + reply->userId);
    }
    void note(const QString &event)
    {
        QMutexLocker lock(&mutex);
        eventList.append(event);
        threads.append(QThread::currentThreadId());
    }
};
