#pragma once

#include "WaitBound.h"

#include <IMsgProcInterface.h>
#include <MsgCenter.h>

#include <QDeadlineTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QTest>
#include <QThread>
#include <QVariantMap>
#include <QWaitCondition>

#include <functional>

// A hub of its own for each test, so that no test sees another's registrations or dispatcher threads.
class TestHub : public MsgCenter
{
public:
    TestHub() = default;
    ~TestHub() = default;
};

struct Delivery
{
    QString handler; // "msg", "event" or "quote"
    QString source;
    QString type;
    QVariantMap record;
    QThread *thread = nullptr;
};

// Endpoint that records every delivery; an optional hook runs inside the handler.
class Recorder : public IMsgProcInterface
{
public:
    using Hook
        = std::function<void(const QString &handler, const QString &source, const QVariant &type, QVariant &record)>;
    Hook hook;

    void ProcMsg(const QString &source, const QVariant &type, QVariant &record) override
    {
        take(QStringLiteral("msg"), source, type, record);
    }
    void ProcEvent(const QString &source, const QVariant &type, QVariant &record) override
    {
        take(QStringLiteral("event"), source, type, record);
    }
    void ProcQuote(const QString &source, const QVariant &type, QVariant &record) override
    {
        take(QStringLiteral("quote"), source, type, record);
    }

    QList<Delivery> deliveries() const
    {
        QMutexLocker lock(&m_mutex);
        return m_deliveries;
    }
    int count() const
    {
        QMutexLocker lock(&m_mutex);
        return m_deliveries.size();
    }
    // Waits on a condition until at least n deliveries were recorded.
    bool waitForCount(int n, int timeoutMs = vextest::waitBound())
    {
        QDeadlineTimer deadline(timeoutMs);
        QMutexLocker lock(&m_mutex);
        while (m_deliveries.size() < n) {
            if (!m_delivered.wait(&m_mutex, deadline))
                return m_deliveries.size() >= n;
        }
        return true;
    }

private:
    void take(const QString &handler, const QString &source, const QVariant &type, QVariant &record)
    {
        if (hook)
            hook(handler, source, type, record);
        QMutexLocker lock(&m_mutex);
        m_deliveries.append({ handler, source, type.toString(), record.toMap(), QThread::currentThread() });
        m_delivered.wakeAll();
    }

    mutable QMutex m_mutex;
    QWaitCondition m_delivered;
    QList<Delivery> m_deliveries;
};

// Posts a marker behind everything queued so far and waits until it is delivered: since each queue is
// delivered in order, whatever was posted before has then been handled (or dropped).
class Drain
{
public:
    explicit Drain(MsgCenter &hub)
        : m_hub(hub)
    {
        m_hub.Reg(QStringLiteral("drain"), &m_marker);
        m_hub.SubMsg(QStringLiteral("drain"), QStringLiteral("DRAIN_MARKER"), 1);
        m_hub.SubQuoteMsg(QStringLiteral("drain"), QStringLiteral("DRAIN_MARKER"), 1);
    }
    ~Drain() { m_hub.UnReg(QStringLiteral("drain"), &m_marker); }

    bool trade(int timeoutMs = vextest::waitBound()) { return wait(false, timeoutMs); }
    bool quote(int timeoutMs = vextest::waitBound()) { return wait(true, timeoutMs); }

private:
    bool wait(bool quote, int timeoutMs)
    {
        const int before = m_marker.count();
        if (quote)
            m_hub.AddQuoteMsg(QStringLiteral("drain"), QStringLiteral("DRAIN_MARKER"), QVariant());
        else
            m_hub.AddMsg(QStringLiteral("drain"), QStringLiteral("DRAIN_MARKER"), QVariant());
        return m_marker.waitForCount(before + 1, timeoutMs);
    }

    MsgCenter &m_hub;
    Recorder m_marker;
};
