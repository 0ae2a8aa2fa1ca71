/*
 * Turns callbacks that arrive on another thread into data a test can poll from its own. A typical
 * callback first copies the record it was given and then appends a short event text, so a test
 * that has seen the event can rely on the copy being there. One mutex guards the event list and
 * the record lists, and readers get copies taken under it. Tests can also slow callbacks down,
 * reduce floods to counters, run a hook inside a reply or park the callback thread at a gate.
 */
#pragma once

// A callback object for hvtradeapi's tests: records each callback as a short text with its thread, and can hold the
// callback thread on a gate until the test opens it.

#include "CTradelink.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class RecordingTradeSpi final : public CTradelinkSpi
{
public:
    QStringList events() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }
    // Matches the whole text, including what follows the colon; countPrefix is for when that part
    // is unknown.
    int count(const QString &event) const { return events().count(event); }
    // Give the colon with the prefix: entrust alone also counts entrustpush:58 and
    // entrusts:2:items, while entrust: counts just the entrust replies.
    int countPrefix(const QString &prefix) const
    {
        int n = 0;
        for (const QString &e : events())
            n += e.startsWith(prefix) ? 1 : 0;
        return n;
    }
    // Returns the thread of the first matching event, found by the index the two lists share.
    // Without a match it gives a default id, which belongs to no running thread.
    std::thread::id threadOf(const QString &prefix) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (int i = 0; i < m_events.size(); ++i)
            if (m_events.at(i).startsWith(prefix))
                return m_threads.at(i);
        return std::thread::id();
    }
    // While closed, the next heartbeat reply holds the callback thread until open() is called.
    void closeGate()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_gateClosed = true;
    }
    // Whoever closes the gate must also open it, because the waiting callback has no timeout.
    void open()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_gateClosed = false;
        }
        // Notifying after the lock is released lets the woken thread take the mutex at once.
        m_gate.notify_all();
    }
    // Tells a test that the callback thread has really reached the gate. Closing the gate alone
    // does not show that, since a heartbeat reply must arrive first.
    bool holding() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_holding;
    }

    TCMdcSecurityInfoReply lastMdc {};
    TCMdcSecurityInfoField firstMdcItem {};
    TCBizHeartbeatReply lastHeartbeat {};
    TCLogoutReply lastLogout {};

    void onMessageNotify(TCMessageNotify *n) override { add(QString("notify:%1").arg(n->type)); }
    void onLogoutReply(TCLogoutReply *r) override
    {
        lastLogout = *r;
        add(QString("logout:%1").arg(r->retCode));
    }
    void onNoLoginReply() override
    {
        slow();
        if (countPushesOnly) {
            noLoginCount.fetch_add(1);
            return;
        }
        add("nologin");
    }
    void onQueryMDCSecurityInfoReply(TCMdcSecurityInfoReply *r) override
    {
        lastMdc = *r;
        if (r->count > 0)
            firstMdcItem = r->items[0];
        // The item array belongs to the caller and may be gone after the callback, so the pointer
        // is dropped and just the first item is kept, by value.
        lastMdc.items = nullptr;
        add(QString("mdc:%1").arg(r->count));
    }
    void onBizHeartbeatReply(TCBizHeartbeatReply *r) override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // A heartbeat for the user name end is recorded as an event but does not replace the last
        // reply, so a test can send it as a closing marker and still inspect the one before.
        if (std::strcmp(r->userName, "end") != 0)
            lastHeartbeat = *r;
        if (m_gateClosed) {
            m_holding = true;
            // Waiting releases the mutex, so events(), holding() and open() keep working from the
            // test thread. The condition is tested again on each wake-up, which covers spurious
            // ones.
            m_gate.wait(lock, [this] { return !m_gateClosed; });
            m_holding = false;
        }
        // Appends directly instead of calling add(), which would lock the mutex this thread
        // already holds and deadlock. The event appears only after the gate has opened.
        m_events << QString("heartbeat:%1").arg(QString::fromUtf8(r->userName));
        m_threads << std::this_thread::get_id();
    }
    void onEntrustReply(TCEntrustReply *r) override
    {
        keep(entrustReplies, *r);
        add(QString("entrust:%1").arg(QString::fromUtf8(r->kalOrderNo)));
    }
    void onSingleCancellationReply(TCSingleCancellationReply *r) override
    {
        keep(cancelReplies, *r);
        add(QString("cancel:%1").arg(r->origEntrustNo));
    }
    void onQueryFundReply(TCQueryFundReply *r) override
    {
        keep(fundReplies, *r);
        add("fund");
    }
    void onQueryStockReply(TCQueryStockReply *r) override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Replaces the items of the previous reply. With a null array the range is empty
            // whatever recordNum says, and the event still shows both, for example stock:3:null.
            stockItems.assign(r->items, r->items + (r->items ? r->recordNum : 0));
            stockHead = r->head;
        }
        add(QString("stock:%1:%2").arg(r->recordNum).arg(r->items ? "items" : "null"));
    }
    void onQueryEntrustReply(TCQueryEntrustReply *r) override
    {
        slow();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            entrustsHead = r->head;
        }
        // The hook is called without the lock, so it may use events() or tags() itself. The
        // reply's event is added afterwards, so seeing that event means the hook has returned.
        if (duringEntrusts)
            duringEntrusts(*r);
        {
            // The reply's tag (its custId), its code and what came of its list.
            std::lock_guard<std::mutex> lock(m_mutex);
            entrustTags << QString("%1:%2:%3:%4")
                               .arg(QString::fromUtf8(r->head.custId))
                               .arg(r->head.errorCode)
                               .arg(r->recordNum)
                               .arg(r->items ? "items" : "null");
        }
        add(QString("entrusts:%1:%2").arg(r->recordNum).arg(r->items ? "items" : "null"));
    }
    QStringList tags() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return entrustTags;
    }
    void onQueryExecutionReply(TCQueryExecutionReply *r) override
    {
        add(QString("executions:%1:%2").arg(r->recordNum).arg(r->items ? "items" : "null"));
    }
    void onEntrustPush(TCEntrustPush *p) override
    {
        slow();
        // In counting mode the push leaves no event and no record, which keeps memory flat and
        // avoids the mutex during a flood.
        if (countPushesOnly) {
            pushCount.fetch_add(1);
            return;
        }
        keep(entrustPushes, *p);
        add(QString("entrustpush:%1").arg(p->entrustNo));
    }
    void onExecutionPush(TCExecutionPush *p) override
    {
        keep(executionPushes, *p);
        add(QString("executionpush:%1").arg(p->entrustNo));
    }
    void onFundPush(TCFundPush *p) override
    {
        keep(fundPushes, *p);
        add(QString("fundpush:%1").arg(QString::fromUtf8(p->fundAccount)));
    }
    void onSharePush(TCSharePush *p) override
    {
        keep(sharePushes, *p);
        add(QString("sharepush:%1").arg(QString::fromUtf8(p->securityCode)));
    }
    void onCreditEntrustReply(TCCreditEntrustReply *r) override
    {
        add(QString("creditentrust:%1").arg(QString::fromUtf8(r->ordRejReason)));
    }
    void onQueryCreditContractInfoReply(TCQueryCreditContractInfoReply *r) override
    {
        add(QString("contracts:%1:%2").arg(r->recordNum).arg(r->items ? "items" : "null"));
    }
    void onCreditContractInfoPush(TCCreditContractInfoPush *p) override
    {
        add(QString("contractpush:%1").arg(QString::fromUtf8(p->contractInfo.securityCode)));
    }
    void onTransferQueryReply(TCTransferQueryReply *r) override
    {
        add(QString("transfers:%1:%2").arg(r->dataLength).arg(r->items ? "items" : "null"));
    }
    void onAllFundReply(TCAllFundReply *r) override { add(QString("allfund:%1").arg(r->count)); }

    // Pass one of this object's own record lists, since its mutex is what guards them. Reading a
    // list directly while callbacks still arrive could meet a push_back that is moving the
    // elements.
    template <typename T> std::vector<T> copyOf(const std::vector<T> &list) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return list;
    }

    std::vector<TCEntrustReply> entrustReplies;
    std::vector<TCSingleCancellationReply> cancelReplies;
    std::vector<TCQueryFundReply> fundReplies;
    std::vector<TCQueryStockField> stockItems;
    TCCommonResponseField stockHead {};
    TCCommonResponseField entrustsHead {};
    std::vector<TCEntrustPush> entrustPushes;
    std::vector<TCExecutionPush> executionPushes;
    std::vector<TCFundPush> fundPushes;
    std::vector<TCSharePush> sharePushes;
    // Runs inside every order query reply's callback, on the callback thread (set before the replies come).
    std::function<void(const TCQueryEntrustReply &)> duringEntrusts;
    // Order pushes and not-logged-in notices are only counted (for floods of them).
    std::atomic<bool> countPushesOnly { false };
    std::atomic<int> pushCount { 0 };
    std::atomic<int> noLoginCount { 0 };
    // How long each order push, order query reply and notice callback takes, as a caller's slow callback would.
    std::atomic<int> callbackMs { 0 };

private:
    // Sleeps before any lock is taken, so a slow callback delays its own thread but not a test
    // that is reading events.
    void slow() const
    {
        if (const int ms = callbackMs.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
    QStringList entrustTags;
    // Locks and unlocks on its own, so it must not be called with the mutex held. The same goes
    // for add().
    template <typename T> void keep(std::vector<T> &list, const T &record)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        list.push_back(record);
    }
    // Text and thread id are appended under one lock, which keeps both lists the same length and
    // lets threadOf use one index for both.
    void add(const QString &event)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events << event;
        m_threads << std::this_thread::get_id();
    }

    // Mutable because the const readers lock it too.
    mutable std::mutex m_mutex;
    std::condition_variable m_gate;
    bool m_gateClosed = false;
    bool m_holding = false;
    QStringList m_events;
    QList<std::thread::id> m_threads;
};
