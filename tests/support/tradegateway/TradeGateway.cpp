#include "TradeGateway.h"

#include "TradeProtocol.h"

#include <QHash>
#include <QVector>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <thread>

namespace vextest {

using namespace com::halvanesec::trellon::plenwise::model;

struct TradeGateway::Private
{
    explicit Private(const Options &options)
        : peer(TestPeer::Options { options.tls })
        , autoReply(options.autoReply)
    {
    }

    TestPeer peer;
    mutable std::mutex mutex;
    mutable std::condition_variable received;
    QList<ReceivedMessage> messages;
    // Where each type's envelopes are in messages: a wait for the n-th need not walk every envelope received so far.
    QHash<int, QVector<int>> byType;
    // What the waiters wait for (type, n-th): a message wakes them only when it is one of these, so that a sender
    // watched by a waiter is not slowed by a wake-up per message.
    std::multiset<std::pair<int, int>> awaited;
    QHash<int, Script> scripts;
    std::shared_ptr<vexgateway::TradeBaskets> baskets;
    bool autoReply = true;
    std::chrono::milliseconds delay { 0 };

    // Delayed replies go out from their own thread, in order, each on the connection of its request.
    struct Delayed
    {
        std::chrono::steady_clock::time_point due;
        KalMessage envelope;
        int connection = 0;
    };
    std::deque<Delayed> pending;
    std::condition_variable pendingChanged;
    bool stopping = false;
    std::thread delayThread;

    void sendNow(const KalMessage &envelope, int connection)
    {
        peer.sendRaw(vexgateway::tradeFrame(envelope), connection);
    }

    void runDelayed()
    {
        std::unique_lock<std::mutex> lock(mutex);
        while (!stopping) {
            if (pending.empty()) {
                pendingChanged.wait(lock);
                continue;
            }
            const auto due = pending.front().due;
            if (std::chrono::steady_clock::now() < due) {
                pendingChanged.wait_until(lock, due);
                continue;
            }
            Delayed reply = std::move(pending.front());
            pending.pop_front();
            lock.unlock();
            sendNow(reply.envelope, reply.connection);
            lock.lock();
        }
    }

    void onFrame(const PeerFrame &frame)
    {
        ReceivedMessage message;
        message.frameType = frame.type;
        message.flags = frame.flags;
        message.connection = frame.connection;
        if (!frame.magicOk || !message.envelope.ParseFromArray(frame.body.constData(), frame.body.size()))
            return;
        Script script;
        bool wake;
        bool answer;
        std::chrono::milliseconds wait;
        {
            std::lock_guard<std::mutex> lock(mutex);
            messages.append(message);
            QVector<int> &ofType = byType[message.envelope.messagetype()];
            ofType.append(messages.size() - 1);
            const auto first = awaited.lower_bound({ message.envelope.messagetype(), 0 });
            wake = first != awaited.end() && first->first == message.envelope.messagetype()
                && first->second <= ofType.size();
            script = scripts.value(message.envelope.messagetype());
            answer = autoReply;
            wait = delay;
        }
        if (wake)
            received.notify_all();
        if (!answer && !script)
            return;
        const std::optional<KalMessage> reply = script ? script(message.envelope) : defaultReply(message.envelope);
        if (!reply)
            return;
        if (wait.count() == 0) {
            sendNow(*reply, frame.connection);
            return;
        }
        std::lock_guard<std::mutex> lock(mutex);
        pending.push_back({ std::chrono::steady_clock::now() + wait, *reply, frame.connection });
        pendingChanged.notify_all();
    }
};

TradeGateway::TradeGateway()
    : TradeGateway(Options {})
{
}

TradeGateway::TradeGateway(const Options &options)
    : d(std::make_unique<Private>(options))
{
    d->delayThread = std::thread([this] { d->runDelayed(); });
    d->peer.setFrameHandler([this](TestPeer &, const PeerFrame &frame) { d->onFrame(frame); });
}

TradeGateway::~TradeGateway()
{
    d->peer.setFrameHandler(nullptr);
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        d->stopping = true;
        d->pendingChanged.notify_all();
    }
    d->delayThread.join();
}

quint16 TradeGateway::port() const
{
    return d->peer.port();
}

QString TradeGateway::caFile() const
{
    return d->peer.caFile();
}

TestPeer &TradeGateway::peer()
{
    return d->peer;
}

int TradeGateway::replyTypeFor(int requestType)
{
    return vexgateway::tradeReplyTypeFor(requestType);
}

std::optional<KalMessage> TradeGateway::defaultReply(const KalMessage &request)
{
    return vexgateway::defaultTradeReply(request);
}

KalMessage TradeGateway::takenOrderReply(const KalMessage &request, const std::string &entrustNo)
{
    namespace pb = com::halvanesec::trellon::plenwise::model;
    const pb::EntrustRequest &order = request.entrustrequest();
    KalMessage reply;
    reply.set_messagetype(pb::EntrustResponseMsg);
    pb::EntrustResponse *body = reply.mutable_entrustresponse();
    pb::CommonResponseParams *params = body->mutable_responseparams();
    params->set_clientseqid(order.requestparams().clientseqid());
    params->set_custid(order.requestparams().fundaccount());
    params->set_fundaccount(order.requestparams().fundaccount());
    params->set_assetprop("0");
    body->set_kalorderno(order.kalorderno());
    body->set_entrustno(entrustNo);
    body->set_securitycode(order.securitycode());
    body->set_marketcode(order.marketcode());
    body->set_ordstatus(static_cast<pb::OrderStatus>(2));
    return reply;
}

void TradeGateway::setScript(int requestType, Script script)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->scripts.insert(requestType, std::move(script));
}

vexgateway::TradeBaskets &TradeGateway::serveBaskets()
{
    std::shared_ptr<vexgateway::TradeBaskets> book;
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        if (!d->baskets)
            d->baskets = std::make_shared<vexgateway::TradeBaskets>();
        book = d->baskets;
    }
    namespace pb = com::halvanesec::trellon::plenwise::model;
    for (int type : { pb::PortfolioInfoParamAddMsg, pb::PortfolioInfoParamUpdateMsg, pb::PortfolioInfoParamDelMsg,
             pb::PortfolioInfoParamQueryMsg, pb::PortfolioDetailParamUpdateMsg, pb::PortfolioDetailParamQueryMsg })
        setScript(type, [book](const KalMessage &request) { return book->answer(request); });
    return *book;
}

void TradeGateway::setAutoReply(bool on)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->autoReply = on;
}

void TradeGateway::setReplyDelay(std::chrono::milliseconds delay)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->delay = delay;
}

void TradeGateway::send(const KalMessage &envelope, quint16 flags, int connection)
{
    d->peer.sendRaw(vexgateway::tradeFrame(envelope, flags), connection);
}

void TradeGateway::sendToEverySession(const KalMessage &envelope)
{
    const QByteArray frame = vexgateway::tradeFrame(envelope);
    const QList<int> open = d->peer.openConnectionIds();
    if (open.isEmpty()) {
        d->peer.sendRaw(frame); // a connection still in the listen queue is the newest all the same
        return;
    }
    for (int connection : open)
        d->peer.sendRaw(frame, connection);
}

void TradeGateway::pushEntrust(const EntrustEntity &order)
{
    KalMessage envelope;
    envelope.set_messagetype(TrellonTransactionPushMsg);
    envelope.mutable_trellontransactionpush()->set_messagetype(Entrust);
    *envelope.mutable_trellontransactionpush()->mutable_entrustentity() = order;
    sendToEverySession(envelope);
}

void TradeGateway::pushExecution(const ExecutionEntity &execution)
{
    KalMessage envelope;
    envelope.set_messagetype(TrellonTransactionPushMsg);
    envelope.mutable_trellontransactionpush()->set_messagetype(Execution);
    *envelope.mutable_trellontransactionpush()->mutable_executionentity() = execution;
    sendToEverySession(envelope);
}

void TradeGateway::pushHeartbeat(const std::string &siteNo)
{
    KalMessage envelope;
    envelope.set_messagetype(BizHeartbeatMsg);
    envelope.mutable_bizheartbeat()->set_kpmrsiteno(siteNo);
    send(envelope);
}

void TradeGateway::sendMalformed(qint32 frameType, const QByteArray &body)
{
    d->peer.sendFrame(frameType, body, 2);
}

void TradeGateway::dropConnections()
{
    d->peer.closeConnections(true);
}

void TradeGateway::refuseConnections(bool refuse)
{
    if (refuse)
        d->peer.stopListening();
    else if (!d->peer.resumeListening())
        qWarning("test trade gateway: port %u could not be taken again", unsigned(port()));
}

QList<ReceivedMessage> TradeGateway::received() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->messages;
}

int TradeGateway::receivedCount(int messageType) const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->byType.value(messageType).size();
}

std::optional<ReceivedMessage> TradeGateway::waitForMessage(int messageType, int nth, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(d->mutex);
    std::optional<ReceivedMessage> found;
    const auto waiting = d->awaited.insert({ messageType, nth });
    d->received.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        const auto at = d->byType.constFind(messageType);
        if (nth < 1 || at == d->byType.constEnd() || at->size() < nth)
            return false;
        found = d->messages.at(at->at(nth - 1));
        return true;
    });
    d->awaited.erase(waiting);
    return found;
}

bool TradeGateway::waitForConnections(int count, int timeoutMs) const
{
    return d->peer.waitForConnections(count, timeoutMs);
}

} // namespace vextest
