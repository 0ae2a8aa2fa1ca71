#pragma once

// A trade session connected to the loopback trade gateway over TLS, a bus endpoint that records what the
// session posts, and builders of scripted gateway replies written in protobuf text form.

#include "IMsgProcInterface.h"
#include "MessageIdentifiers.h"
#include "MsgCenter.h"
#include "TradeGateway.h"
#include "VexBizLogic.h"
#include "WaitBound.h"

#include <google/protobuf/text_format.h>

#include <QDeadlineTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QtTest>

#include <cstring>
#include <functional>
#include <memory>

namespace replytest {

using vextest::KalMessage;
using vextest::TradeGateway;

struct Posted
{
    QString source;
    QString type;
    bool event = false;
    QVariantMap payload;
};

// Records every message and event of the subscribed types, in delivery order.
class RecordingEndpoint : public IMsgProcInterface
{
public:
    explicit RecordingEndpoint(const QStringList &messages, const QStringList &events)
        : m_messages(messages)
        , m_events(events)
    {
        Reg(id(), this);
        for (const QString &type : m_messages)
            SubMsg(id(), type, 1);
        for (const QString &type : m_events)
            SubEvent(id(), type, 1);
    }
    ~RecordingEndpoint() override
    {
        for (const QString &type : m_messages)
            SubMsg(id(), type, 2);
        for (const QString &type : m_events)
            SubEvent(id(), type, 2);
        UnReg(id(), this);
    }

    void ProcMsg(const QString &source, const QVariant &type, QVariant &record) override
    {
        add(source, type, record, false);
    }
    void ProcEvent(const QString &source, const QVariant &type, QVariant &record) override
    {
        add(source, type, record, true);
    }
    void ProcQuote(const QString &, const QVariant &, QVariant &) override { }

    QList<Posted> all() const
    {
        QMutexLocker lock(&m_mutex);
        return m_posted;
    }
    QList<Posted> of(const QString &type) const
    {
        QList<Posted> out;
        for (const Posted &p : all())
            if (p.type == type)
                out.append(p);
        return out;
    }
    // The newest post of a type, or an empty one.
    Posted last(const QString &type) const
    {
        const QList<Posted> posted = of(type);
        return posted.isEmpty() ? Posted {} : posted.last();
    }
    int count(const QString &type) const { return of(type).size(); }
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_posted.clear();
    }

private:
    static QString id() { return QStringLiteral("tst_reply_recorder"); }
    void add(const QString &source, const QVariant &type, const QVariant &record, bool event)
    {
        QMutexLocker lock(&m_mutex);
        m_posted.append(Posted { source, type.toString(), event, record.toMap() });
    }

    QStringList m_messages;
    QStringList m_events;
    mutable QMutex m_mutex;
    QList<Posted> m_posted;
};

inline KalMessage envelope(const char *text)
{
    KalMessage message;
    if (!google::protobuf::TextFormat::ParseFromString(text, &message))
        qFatal("bad reply text: %s", text);
    return message;
}

// One gateway and one session for the whole test program (the session is process-wide and starts once).
class Session
{
public:
    static Session &instance()
    {
        static Session session;
        return session;
    }

    TradeGateway &gateway() { return *m_gateway; }
    // Ends the session before the gateway goes away (call from cleanupTestCase).
    void stop()
    {
        VexBizLogic::GetInstance()->shutdown();
        m_gateway.reset();
    }
    VexBizLogic *logic() { return VexBizLogic::GetInstance(); }
    bool up() const { return m_up; }

    // Answers the next requests of the type with `reply` (its client sequence id set to the request's).
    void answer(int requestType, const KalMessage &reply)
    {
        m_gateway->setScript(requestType, [reply](const KalMessage &request) {
            KalMessage out = reply;
            const std::optional<KalMessage> echo = TradeGateway::defaultReply(request);
            setSeq(out, echo ? seqOf(*echo) : std::string());
            return std::optional<KalMessage>(out);
        });
    }

    // Waits until every reply that arrived before has been handled and posted: the fence request's answer always
    // posts `fenceType`, and the session handles replies and the bus delivers posts in arrival order.
    bool fence(RecordingEndpoint &recorder, bool transferFence = true)
    {
        const QString type = transferFence ? MSG_TRANSFER_QUERY_REPLY : MSG_FUND_ACC_RELATION_REPLY;
        const int before = recorder.count(type);
        if (transferFence) {
            TSTransferQueryReqField request {};
            logic()->sendTransferQueryReq(request);
        } else {
            TSQueryFundAccRelationField request {};
            logic()->sendQueryFundAccRelationReq(request);
        }
        QElapsedTimer timer;
        timer.start();
        while (recorder.count(type) <= before && timer.elapsed() < vextest::waitBound())
            QTest::qWait(5);
        return recorder.count(type) > before;
    }

private:
    Session()
        : m_gateway(std::make_unique<TradeGateway>(TradeGateway::Options { true, true }))
    {
        qputenv("SSL_CERT_FILE", m_gateway->caFile().toLocal8Bit());
        VexBizLogic *session = VexBizLogic::GetInstance();
        session->init(QStringLiteral("127.0.0.1"), QString::number(m_gateway->port()), QString());
        session->connect();
        if (!m_gateway->waitForConnections(1))
            return;
        // Requests sent before the TLS handshake ends are dropped by the transport: probe with heartbeats.
        TSBizHeartbeatField probe {};
        QDeadlineTimer probing(vextest::waitBound());
        while (m_gateway->receivedCount(101) == 0 && !probing.hasExpired()) {
            session->sendBizHeartBeatReq(probe);
            QTest::qWait(20);
        }
        m_up = m_gateway->receivedCount(101) > 0;
        // The fences get the gateway's default (empty) answer.
        m_gateway->setScript(2505, nullptr);
        m_gateway->setScript(3142, nullptr);
    }

    static const google::protobuf::Message *body(const KalMessage &message)
    {
        const google::protobuf::Reflection *reflection = message.GetReflection();
        std::vector<const google::protobuf::FieldDescriptor *> fields;
        reflection->ListFields(message, &fields);
        for (const google::protobuf::FieldDescriptor *field : fields)
            if (field->type() == google::protobuf::FieldDescriptor::TYPE_MESSAGE)
                return &reflection->GetMessage(message, field);
        return nullptr;
    }
    static std::string seqOf(const KalMessage &message)
    {
        const google::protobuf::Message *b = body(message);
        if (!b)
            return {};
        const google::protobuf::FieldDescriptor *params = b->GetDescriptor()->FindFieldByName("responseParams");
        if (!params)
            return {};
        const google::protobuf::Message &common = b->GetReflection()->GetMessage(*b, params);
        return common.GetReflection()->GetString(common, common.GetDescriptor()->FindFieldByName("clientSeqId"));
    }
    static void setSeq(KalMessage &message, const std::string &seq)
    {
        const google::protobuf::Reflection *reflection = message.GetReflection();
        std::vector<const google::protobuf::FieldDescriptor *> fields;
        reflection->ListFields(message, &fields);
        for (const google::protobuf::FieldDescriptor *field : fields) {
            if (field->type() != google::protobuf::FieldDescriptor::TYPE_MESSAGE)
                continue;
            google::protobuf::Message *b = reflection->MutableMessage(&message, field);
            const google::protobuf::FieldDescriptor *params = b->GetDescriptor()->FindFieldByName("responseParams");
            if (!params)
                return;
            google::protobuf::Message *common = b->GetReflection()->MutableMessage(b, params);
            const google::protobuf::FieldDescriptor *seqField = common->GetDescriptor()->FindFieldByName("clientSeqId");
            if (common->GetReflection()->GetString(*common, seqField).empty())
                common->GetReflection()->SetString(common, seqField, seq);
            return;
        }
    }

    std::unique_ptr<TradeGateway> m_gateway;
    bool m_up = false;
};

using Action = std::function<void(Session &)>;
using Check = std::function<void()>;

// The recorder of the running family suite: openFamily() in initTestCase, closeFamily() in cleanupTestCase;
// the rows' checks read it through recorder().
inline std::unique_ptr<RecordingEndpoint> &familyRecorder()
{
    static std::unique_ptr<RecordingEndpoint> recorder;
    return recorder;
}

inline RecordingEndpoint &recorder()
{
    return *familyRecorder();
}

// Records the family's types (the fences' reply types among them) and reports whether the session is up.
inline bool openFamily(const QStringList &messages, const QStringList &events = {})
{
    familyRecorder() = std::make_unique<RecordingEndpoint>(messages, events);
    return Session::instance().up();
}

inline void closeFamily()
{
    familyRecorder().reset();
    Session::instance().stop();
}

// Lets the gateway answer one request type with `reply`, then sends the request through the session.
inline Action ask(int requestType, const char *reply, std::function<void(VexBizLogic *)> send)
{
    return [=](Session &s) {
        s.answer(requestType, envelope(reply));
        send(s.logic());
    };
}

inline Action push(const char *text)
{
    return [=](Session &s) { s.gateway().send(envelope(text)); };
}

// One row of a family table: seeds the store, lets the gateway answer, then checks that the family posted
// `count` times (none of them a fence), that the last post is of `lastType` with the `expect` keys, and runs
// `check` on the store.
inline void runRow(RecordingEndpoint &recorder, const Check &seed, const Action &act, int count,
    const QString &lastType, const QVariantMap &expect, const Check &check, bool transferFence = true)
{
    Session &session = Session::instance();
    seed();
    recorder.clear();
    act(session);
    QVERIFY(session.fence(recorder, transferFence));
    const QString fenceType = transferFence ? MSG_TRANSFER_QUERY_REPLY : MSG_FUND_ACC_RELATION_REPLY;
    const auto familyPosts = [&] {
        QList<Posted> posts;
        for (const Posted &p : recorder.all())
            if (p.type != fenceType)
                posts.append(p);
        return posts;
    };
    // A push travels on the gateway's own send path and may land just after the fence's answer on a busy machine.
    QTRY_VERIFY(familyPosts().size() >= count);
    const QList<Posted> family = familyPosts();
    QStringList types;
    for (const Posted &p : family)
        types << p.type;
    QVERIFY2(family.size() == count, qPrintable(types.join(QLatin1Char(' '))));
    if (count > 0) {
        QCOMPARE(family.last().type, lastType);
        for (auto it = expect.cbegin(); it != expect.cend(); ++it)
            QVERIFY2(family.last().payload.value(it.key()) == it.value(),
                qPrintable(it.key() + QStringLiteral(": ") + family.last().payload.value(it.key()).toString()));
    }
    check();
}

template <std::size_t N> inline void setText(char (&field)[N], const QByteArray &text)
{
    std::memset(field, 0, N);
    std::memcpy(field, text.constData(), qMin<std::size_t>(N - 1, static_cast<std::size_t>(text.size())));
}

template <std::size_t N> inline QString textOf(const char (&field)[N])
{
    return QString::fromUtf8(field, static_cast<int>(qstrnlen(field, N)));
}

} // namespace replytest

Q_DECLARE_METATYPE(replytest::Action)
Q_DECLARE_METATYPE(replytest::Check)
