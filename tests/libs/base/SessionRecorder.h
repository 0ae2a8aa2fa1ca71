#pragma once

// A bus endpoint on the process hub that records what the sessions publish, for the business-logic tests.

#include <IMsgProcInterface.h>
#include <MsgCenter.h>

#include <QDeadlineTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QVariantMap>
#include <QWaitCondition>
#include "WaitBound.h"

struct Posting
{
    QString handler; // "msg", "event" or "quote"
    QString source;
    QString type;
    QVariantMap payload;
};

class SessionRecorder : public IMsgProcInterface
{
public:
    // Subscribes to every type given, in all three families, and starts the hub's dispatchers.
    explicit SessionRecorder(const QStringList &types, const QString &id = QStringLiteral("session.recorder"))
        : m_id(id)
    {
        MsgCenter *hub = MsgCenter::GetInstance();
        hub->Start();
        hub->Reg(m_id, this);
        for (const QString &type : types + QStringList { marker() }) {
            hub->SubMsg(m_id, type, 1);
            hub->SubEvent(m_id, type, 1);
            hub->SubQuoteMsg(m_id, type, 1);
        }
    }
    ~SessionRecorder() override { MsgCenter::GetInstance()->UnReg(m_id, this); }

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

    QList<Posting> all() const
    {
        QMutexLocker lock(&m_mutex);
        return m_postings;
    }
    QList<Posting> of(const QString &type) const
    {
        QList<Posting> out;
        for (const Posting &p : all())
            if (p.type == type)
                out << p;
        return out;
    }
    // The types received so far, in order.
    QStringList types() const
    {
        QStringList out;
        for (const Posting &p : all())
            out << p.type;
        return out;
    }
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_postings.clear();
    }

    // Posts a marker behind everything queued so far on both queues and waits for it: each queue is delivered in
    // order, so whatever was posted before has then been delivered.
    bool drain(int timeoutMs = vextest::waitBound())
    {
        const int before = markers();
        MsgCenter::GetInstance()->AddMsg(m_id, marker(), QVariantMap());
        MsgCenter::GetInstance()->AddQuoteMsg(m_id, marker(), QVariantMap());
        QDeadlineTimer deadline(timeoutMs);
        QMutexLocker lock(&m_mutex);
        while (m_markers < before + 2)
            if (!m_wake.wait(&m_mutex, deadline))
                return false;
        return true;
    }

private:
    static QString marker() { return QStringLiteral("SESSION_RECORDER_MARKER"); }
    int markers() const
    {
        QMutexLocker lock(&m_mutex);
        return m_markers;
    }
    void take(const QString &handler, const QString &source, const QVariant &type, QVariant &record)
    {
        QMutexLocker lock(&m_mutex);
        if (type.toString() == marker())
            ++m_markers;
        else
            m_postings.append({ handler, source, type.toString(), record.toMap() });
        m_wake.wakeAll();
    }

    QString m_id;
    mutable QMutex m_mutex;
    QWaitCondition m_wake;
    QList<Posting> m_postings;
    int m_markers = 0;
};
