#pragma once

// The process trade session connected to a loopback trade gateway (TLS with the gateway's test CA), with a bus
// recorder, for the tests of the session's reply and push handlers.

#include "MessageIdentifiers.h"
#include "SessionRecorder.h"
#include "TradeGateway.h"
#include "VexBizLogic.h"
#include "VexBusinessData.h"

#include <QtTest>

#include "WaitBound.h"
#include <cstring>
#include <memory>
#include <string>

namespace tradetest {

namespace model = com::halvanesec::trellon::plenwise::model;
using vextest::KalMessage;

class TradeSession
{
public:
    explicit TradeSession(const QStringList &types)
        : gateway(vextest::TradeGateway::Options { true, true })
        , bus(types + QStringList { MSG_MAX_ORDER_QTY_REPLY })
    {
    }
    // The session lets go of its connection while the gateway is still there: a link torn down by the
    // gateway's end would reconnect and hold TLS state while the process exits.
    ~TradeSession() { VexBizLogic::GetInstance()->shutdown(); }
    TradeSession(const TradeSession &) = delete;
    TradeSession &operator=(const TradeSession &) = delete;

    // Connects the process session; false when the link did not come up. A reply that makes the round trip to
    // the bus shows the link works, whatever the session's connection flag says.
    bool start()
    {
        qputenv("SSL_CERT_FILE", gateway.caFile().toLocal8Bit());
        VexBizLogic *session = VexBizLogic::GetInstance();
        session->init(QStringLiteral("127.0.0.1"), QString::number(gateway.port()), QString());
        session->connect();
        if (!gateway.waitForConnections(1))
            return false;
        // A marker sent before the link is up is lost: each try sends a fresh one.
        QDeadlineTimer deadline(vextest::waitBound());
        while (!deadline.hasExpired())
            if (sync(1000))
                return true;
        return false;
    }

    // Sends an envelope and waits until the session has handled it and everything before it: the gateway client
    // calls the handlers one at a time in arrival order, so once the marker reply that follows is announced, every
    // posting of the envelope's handler is on the bus.
    bool deliver(const KalMessage &envelope)
    {
        gateway.send(envelope);
        return sync();
    }

    bool sync(int timeoutMs = vextest::waitBound())
    {
        const QString marker = QStringLiteral("sync-%1").arg(++m_syncs);
        KalMessage reply;
        reply.set_messagetype(model::MaxOrderQtyQueryResponseMsg);
        reply.mutable_maxorderqtyqueryreply()->mutable_responseparams()->set_clientseqid(marker.toStdString());
        gateway.send(reply);
        QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            for (const Posting &p : bus.of(MSG_MAX_ORDER_QTY_REPLY))
                if (p.payload.value(KEY_CLIENT_SEQ_ID).toString() == marker)
                    return true;
            QTest::qWait(5);
        }
        return false;
    }

    // Sends a heartbeat of the session's and waits until the gateway has it: requests leave on the one connection in
    // the order they were handed over, so every request handed over before this call is in at the gateway then.
    // (sync() says nothing of that: a reply coming back does not wait for the requests still on their way.)
    bool fence()
    {
        const std::string marker = "fence-" + std::to_string(++m_fences);
        TSBizHeartbeatField beat {};
        qstrncpy(beat.UserName, marker.c_str(), sizeof beat.UserName);
        VexBizLogic::GetInstance()->sendBizHeartBeatReq(beat);
        return QTest::qWaitFor(
            [&] {
                for (const vextest::ReceivedMessage &m : gateway.received())
                    if (m.envelope.messagetype() == model::BizHeartbeatMsg
                        && m.envelope.bizheartbeat().username() == marker)
                        return true;
                return false;
            },
            vextest::waitBound());
    }

    // What the session posted, without the markers of sync.
    QList<Posting> postings() const
    {
        QList<Posting> out;
        for (const Posting &p : bus.all())
            if (p.type != MSG_MAX_ORDER_QTY_REPLY
                || !p.payload.value(KEY_CLIENT_SEQ_ID).toString().startsWith(QLatin1String("sync-")))
                out << p;
        return out;
    }
    QStringList postedTypes() const
    {
        QStringList out;
        for (const Posting &p : postings())
            out << p.type;
        return out;
    }

    vextest::TradeGateway gateway;
    SessionRecorder bus;

private:
    int m_syncs = 0;
    int m_fences = 0;
};

// A fund account in the store: kind "0" spot, "7" credit (anything else: not classified).
inline void addAccount(const QString &fundAccount, const char *kind, int counterType = 5, bool loggedIn = true)
{
    TSFundAccountField account {};
    qstrncpy(account.FundAccount, fundAccount.toUtf8().constData(), sizeof account.FundAccount);
    qstrncpy(account.AssetProp, kind, sizeof account.AssetProp);
    account.counterType = TSCounterTypeEnum(counterType);
    VexBusinessData *store = VexBusinessData::GetInstance();
    store->AddFundAccount(account);
    if (loggedIn)
        store->setFundAccountLoginStatus(fundAccount, true, QStringLiteral("ok"));
}

} // namespace tradetest
