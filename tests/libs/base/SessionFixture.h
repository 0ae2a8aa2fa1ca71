#pragma once

// Shared pieces of the trade session tests: a bus endpoint that records what the session publishes, and the
// loopback trade gateway (TLS with a throw-away CA, as the session always asks for TLS).

#include "IMsgProcInterface.h"
#include "MessageIdentifiers.h"
#include "MsgCenter.h"
#include "TradeGateway.h"
#include "VexBizLogic.h"
#include "VexBusinessData.h"
#include "WaitBound.h"

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QTest>
#include <QVariantMap>

#include <cstring>

namespace pb = com::halvanesec::trellon::plenwise::model;

struct BusPost
{
    QString source;
    QString type;
    QVariantMap data;
    bool event = false;
};

// Records every message and event of the types it is subscribed to; the hub never unsubscribes, so one
// recorder serves a whole test program and is cleared between tests.
class BusRecorder : public IMsgProcInterface
{
public:
    explicit BusRecorder(const QStringList &messages, const QStringList &events)
    {
        IMsgProcInterface::Reg(QStringLiteral("tst.recorder"), this);
        for (const QString &type : messages)
            IMsgProcInterface::SubMsg(QStringLiteral("tst.recorder"), type, 1);
        for (const QString &type : events)
            IMsgProcInterface::SubEvent(QStringLiteral("tst.recorder"), type, 1);
    }
    ~BusRecorder() override { IMsgProcInterface::UnReg(QStringLiteral("tst.recorder"), this); }

    void ProcMsg(const QString &source, const QVariant &type, QVariant &record) override
    {
        take(source, type, record, false);
    }
    void ProcEvent(const QString &source, const QVariant &type, QVariant &record) override
    {
        take(source, type, record, true);
    }
    void ProcQuote(const QString &, const QVariant &, QVariant &) override { }

    QList<BusPost> posts() const
    {
        QMutexLocker lock(&m_mutex);
        return m_posts;
    }
    QList<BusPost> posts(const QString &type) const
    {
        QList<BusPost> found;
        for (const BusPost &post : posts()) {
            if (post.type == type)
                found.append(post);
        }
        return found;
    }
    int count(const QString &type) const { return posts(type).size(); }
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_posts.clear();
    }

private:
    void take(const QString &source, const QVariant &type, const QVariant &record, bool event)
    {
        QMutexLocker lock(&m_mutex);
        m_posts.append(BusPost { source, type.toString(), record.toMap(), event });
    }

    mutable QMutex m_mutex;
    QList<BusPost> m_posts;
};

template <std::size_t N> void setText(char (&member)[N], const char *value)
{
    RecordText::fill(member, value);
}

inline TSFundAccountField fundAccount(const char *account, const char *assetProp)
{
    TSFundAccountField record {};
    setText(record.FundAccount, account);
    setText(record.AssetProp, assetProp);
    return record;
}

// A session connected to a loopback gateway that answers nothing unless told to.
struct GatewaySession
{
    vextest::TradeGateway gateway { vextest::TradeGateway::Options { true, false } };

    // Brings the session up against this gateway; false when it does not connect in time.
    bool start(VexBizLogic *session)
    {
        qputenv("SSL_CERT_FILE", gateway.caFile().toLocal8Bit());
        // Alive all the same: heartbeats (the tests' fences) are answered, or the session would take the link
        // for dead after a few of them.
        gateway.setScript(101, [](const vextest::KalMessage &request) { return std::optional(request); });
        session->init(QStringLiteral("127.0.0.1"), QString::number(gateway.port()), QString());
        session->connect();
        return QTest::qWaitFor([&] { return session->GetConnectStatus(); }, vextest::waitBound());
    }
};

// A fresh client sequence id text is decimal and fits the record's 31 characters.
inline bool isDecimal(const QString &text)
{
    bool ok = false;
    text.toULongLong(&ok);
    return ok && !text.isEmpty();
}
