#include "QuoteGateway.h"

#include "FrameServer.h"
#include "QuoteProtocol.h"

#include <QHash>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace vextest {

namespace model = com::halvanesec::trellon::kal::model;

struct QuoteGateway::Private
{
    explicit Private(const Options &options)
        : peer(TestPeer::Options { options.tls })
        , autoReply(options.autoReply)
    {
    }

    TestPeer peer;
    mutable std::mutex mutex;
    mutable std::condition_variable arrived;
    QList<ReceivedQuoteMessage> messages;
    QHash<int, Script> scripts;
    bool autoReply = true;

    void onFrame(TestPeer &p, const PeerFrame &frame)
    {
        if (!frame.magicOk || !frame.checksumOk)
            return;
        ReceivedQuoteMessage received;
        received.frameType = frame.type;
        received.connection = frame.connection;
        if (!received.envelope.ParseFromArray(frame.body.constData(), frame.body.size()))
            return;
        std::optional<MDMessage> reply;
        {
            std::lock_guard<std::mutex> lock(mutex);
            const int type = static_cast<int>(received.envelope.messagetype());
            if (scripts.contains(type))
                reply = scripts.value(type)(received.envelope);
            else if (autoReply)
                reply = defaultReply(received.envelope);
            messages.append(received);
        }
        arrived.notify_all();
        if (reply)
            p.sendRaw(vexgateway::quoteFrame(*reply), frame.connection);
    }
};

QuoteGateway::QuoteGateway()
    : QuoteGateway(Options {})
{
}

QuoteGateway::QuoteGateway(const Options &options)
    : d(std::make_unique<Private>(options))
{
    d->peer.setFrameHandler([this](TestPeer &p, const PeerFrame &frame) { d->onFrame(p, frame); });
}

QuoteGateway::~QuoteGateway()
{
    d->peer.setFrameHandler(nullptr);
}

quint16 QuoteGateway::port() const
{
    return d->peer.port();
}

QString QuoteGateway::caFile() const
{
    return d->peer.caFile();
}

TestPeer &QuoteGateway::peer()
{
    return d->peer;
}

std::optional<MDMessage> QuoteGateway::defaultReply(const MDMessage &request)
{
    return vexgateway::defaultQuoteReply(request);
}

void QuoteGateway::setScript(int requestType, Script script)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->scripts.insert(requestType, std::move(script));
}

void QuoteGateway::setAutoReply(bool on)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->autoReply = on;
}

void QuoteGateway::send(const MDMessage &envelope)
{
    d->peer.sendRaw(vexgateway::quoteFrame(envelope));
}

void QuoteGateway::sendBody(qint32 frameType, const QByteArray &body)
{
    d->peer.sendRaw(vexgateway::encodeFrame(frameType, body));
}

void QuoteGateway::pushRecord(const SecurityRecord &record, quint32 retValue)
{
    MDMessage push;
    push.set_messagetype(model::MDRecordPushMsg);
    push.mutable_mdrecordpush()->mutable_result()->set_ret_value(retValue);
    *push.mutable_mdrecordpush()->mutable_record() = record;
    send(push);
}

void QuoteGateway::dropConnections()
{
    d->peer.closeConnections(true);
}

QList<ReceivedQuoteMessage> QuoteGateway::received() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->messages;
}

int QuoteGateway::receivedCount(int messageType) const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    int n = 0;
    for (const ReceivedQuoteMessage &m : d->messages)
        n += static_cast<int>(m.envelope.messagetype()) == messageType ? 1 : 0;
    return n;
}

void QuoteGateway::clearReceived()
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->messages.clear();
}

std::optional<ReceivedQuoteMessage> QuoteGateway::waitForMessage(int messageType, int nth, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(d->mutex);
    std::optional<ReceivedQuoteMessage> found;
    d->arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        int seen = 0;
        for (const ReceivedQuoteMessage &m : d->messages) {
            if (static_cast<int>(m.envelope.messagetype()) == messageType && ++seen == nth) {
                found = m;
                return true;
            }
        }
        return false;
    });
    return found;
}

bool QuoteGateway::waitForConnections(int count, int timeoutMs) const
{
    return d->peer.waitForConnections(count, timeoutMs);
}

} // namespace vextest
