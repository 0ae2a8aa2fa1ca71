#pragma once

// A callback object for hvtradeapi's tests: records each callback as a short text with its thread, and can hold the
// callback thread on a gate until the test opens it.

#include "CTradelink.h"

#include <QString>
#include <QStringList>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

class RecordingTradeSpi final : public CTradelinkSpi
{
public:
    QStringList events() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }
    int count(const QString &event) const { return events().count(event); }
    int countPrefix(const QString &prefix) const
    {
        int n = 0;
        for (const QString &e : events())
            n += e.startsWith(prefix) ? 1 : 0;
        return n;
    }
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
    void open()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_gateClosed = false;
        }
        m_gate.notify_all();
    }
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
    void onNoLoginReply() override { add("nologin"); }
    void onQueryMDCSecurityInfoReply(TCMdcSecurityInfoReply *r) override
    {
        lastMdc = *r;
        if (r->count > 0)
            firstMdcItem = r->items[0];
        lastMdc.items = nullptr;
        add(QString("mdc:%1").arg(r->count));
    }
    void onBizHeartbeatReply(TCBizHeartbeatReply *r) override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (std::strcmp(r->userName, "end") != 0)
            lastHeartbeat = *r;
        if (m_gateClosed) {
            m_holding = true;
            m_gate.wait(lock, [this] { return !m_gateClosed; });
            m_holding = false;
        }
        m_events << QString("heartbeat:%1").arg(QString::fromUtf8(r->userName));
        m_threads << std::this_thread::get_id();
    }
    void onEntrustReply(TCEntrustReply *) override { add("entrust"); }
    void onSingleCancellationReply(TCSingleCancellationReply *) override { add("cancel"); }
    void onQueryFundReply(TCQueryFundReply *) override { add("fund"); }
    void onQueryStockReply(TCQueryStockReply *) override { add("stock"); }
    void onQueryEntrustReply(TCQueryEntrustReply *) override { add("entrusts"); }
    void onQueryExecutionReply(TCQueryExecutionReply *) override { add("executions"); }
    void onEntrustPush(TCEntrustPush *) override { add("entrustpush"); }
    void onExecutionPush(TCExecutionPush *) override { add("executionpush"); }
    void onFundPush(TCFundPush *) override { add("fundpush"); }
    void onSharePush(TCSharePush *) override { add("sharepush"); }
    void onCreditEntrustReply(TCCreditEntrustReply *) override { add("creditentrust"); }
    void onQueryCreditContractInfoReply(TCQueryCreditContractInfoReply *) override { add("contracts"); }
    void onCreditContractInfoPush(TCCreditContractInfoPush *) override { add("contractpush"); }
    void onTransferQueryReply(TCTransferQueryReply *) override { add("transfers"); }
    void onAllFundReply(TCAllFundReply *) override { add("allfund"); }

private:
    void add(const QString &event)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events << event;
        m_threads << std::this_thread::get_id();
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_gate;
    bool m_gateClosed = false;
    bool m_holding = false;
    QStringList m_events;
    QList<std::thread::id> m_threads;
};
