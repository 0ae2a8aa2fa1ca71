#include "TradeGateway.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/reflection.h>

#include <QHash>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace vextest {

using namespace com::halvanesec::trellon::plenwise::model;
using google::protobuf::FieldDescriptor;
using google::protobuf::Message;

namespace {

// Envelope field that carries each reply type's body.
const QHash<int, const char *> &replyFields()
{
    static const QHash<int, const char *> fields {
        { 101, "BizHeartbeat" },
        { 2003, "LoginReply" },
        { 2005, "LogoutReply" },
        { 2021, "FuncListQryReply" },
        { 2027, "MdcSecurityInfoReply" },
        { 2029, "TradingUserInfoUpdateReply" },
        { 2033, "ValidateFundAccPwdReply" },
        { 2035, "FundAccLoginResult" },
        { 2039, "StrategyApiConfigQryReply" },
        { 2504, "TransferReply" },
        { 2506, "TransferQueryReply" },
        { 2512, "NewSharesMatchingNoReply" },
        { 2514, "NewSharesWinningLotReply" },
        { 2516, "NewSharesPurchaseReply" },
        { 2520, "NewSharesInfoReply" },
        { 2522, "NewSharesPurchaseQuotaReply" },
        { 2703, "MaxOrderQtyQueryReply" },
        { 3006, "EntrustResponse" },
        { 3014, "SingleCancellationResponse" },
        { 3016, "QueryBalanceResponse" },
        { 3018, "QueryCreditBalanceResponse" },
        { 3020, "QueryFundAssetsResponse" },
        { 3022, "QueryStockResponse" },
        { 3024, "QueryEntrustResponse" },
        { 3028, "QueryExecutionResponse" },
        { 3030, "QueryEntrustResponse" },
        { 3032, "QueryStockResponse" },
        { 3135, "CreditSubjectsQueryResponse" },
        { 3137, "CustCreditInfoQueryResponse" },
        { 3139, "CreditContractInfoQueryResponse" },
        { 3141, "MarginSecuritiesLendingMinLimitQueryResponseMsg" },
        { 3143, "QueryFundAccRelationResponse" },
        { 3402, "AlgoTaskResponse" },
        { 3404, "AlgoOperateResponse" },
        { 3406, "QueryAlgoTaskResponse" },
        { 3412, "QueryAlgoStrategyTypeResponse" },
        { 3467, "BankSecTransferReply" },
        { 3469, "BankSecTransferCustBankQueryReply" },
        { 3471, "BankSecTransferQueryReply" },
        { 3203, "PortfolioReply" },
        { 3205, "PortfolioReply" },
        { 3207, "PortfolioReply" },
        { 3209, "PortfolioInfoReply" },
        { 3213, "PortfolioReply" },
        { 3215, "PortfolioReply" },
        { 3217, "PortfolioReply" },
        { 3219, "PortfolioDetailReply" },
        { 3221, "PortfolioInstanceReply" },
        { 3223, "PortfolioReply" },
        { 3225, "PortfolioInstanceReply" },
    };
    return fields;
}

// The one body the request carries (the set message field of the envelope).
const Message *requestBody(const KalMessage &request)
{
    const auto *reflection = request.GetReflection();
    std::vector<const FieldDescriptor *> set;
    reflection->ListFields(request, &set);
    for (const FieldDescriptor *field : set) {
        if (field->type() == FieldDescriptor::TYPE_MESSAGE)
            return &reflection->GetMessage(request, field);
    }
    return nullptr;
}

std::string seqIdOf(const KalMessage &request)
{
    const Message *body = requestBody(request);
    if (!body)
        return std::string();
    if (const FieldDescriptor *params = body->GetDescriptor()->FindFieldByName("requestParams")) {
        const Message &common = body->GetReflection()->GetMessage(*body, params);
        return common.GetReflection()->GetString(common, common.GetDescriptor()->FindFieldByName("clientSeqId"));
    }
    if (const FieldDescriptor *seq = body->GetDescriptor()->FindFieldByName("clientSeqId"))
        return body->GetReflection()->GetString(*body, seq);
    return std::string();
}

} // namespace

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
    QHash<int, Script> scripts;
    bool autoReply = true;
    std::chrono::milliseconds delay { 0 };

    // Delayed replies go out from their own thread, in order.
    std::deque<std::pair<std::chrono::steady_clock::time_point, KalMessage>> pending;
    std::condition_variable pendingChanged;
    bool stopping = false;
    std::thread delayThread;

    void sendNow(const KalMessage &envelope)
    {
        const std::string bytes = envelope.SerializeAsString();
        peer.sendFrame(envelope.messagetype(), QByteArray(bytes.data(), int(bytes.size())), 2);
    }

    void runDelayed()
    {
        std::unique_lock<std::mutex> lock(mutex);
        while (!stopping) {
            if (pending.empty()) {
                pendingChanged.wait(lock);
                continue;
            }
            const auto due = pending.front().first;
            if (std::chrono::steady_clock::now() < due) {
                pendingChanged.wait_until(lock, due);
                continue;
            }
            KalMessage envelope = std::move(pending.front().second);
            pending.pop_front();
            lock.unlock();
            sendNow(envelope);
            lock.lock();
        }
    }

    void onFrame(const PeerFrame &frame)
    {
        ReceivedMessage message;
        message.frameType = frame.type;
        message.flags = frame.flags;
        if (!frame.magicOk || !message.envelope.ParseFromArray(frame.body.constData(), frame.body.size()))
            return;
        Script script;
        bool answer;
        std::chrono::milliseconds wait;
        {
            std::lock_guard<std::mutex> lock(mutex);
            messages.append(message);
            script = scripts.value(message.envelope.messagetype());
            answer = autoReply;
            wait = delay;
        }
        received.notify_all();
        if (!answer && !script)
            return;
        const std::optional<KalMessage> reply = script ? script(message.envelope) : defaultReply(message.envelope);
        if (!reply)
            return;
        if (wait.count() == 0) {
            sendNow(*reply);
            return;
        }
        std::lock_guard<std::mutex> lock(mutex);
        pending.emplace_back(std::chrono::steady_clock::now() + wait, *reply);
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
    if (requestType == BizHeartbeatMsg)
        return BizHeartbeatMsg;
    if (requestType == MdcSecurityInfoQueryMsg)
        return MdcSecurityInfoReplyMsg;
    return replyFields().contains(requestType + 1) ? requestType + 1 : 0;
}

std::optional<KalMessage> TradeGateway::defaultReply(const KalMessage &request)
{
    const int type = replyTypeFor(request.messagetype());
    if (type == 0)
        return std::nullopt;
    KalMessage reply;
    reply.set_messagetype(static_cast<KalMessageType>(type));
    const FieldDescriptor *field = KalMessage::descriptor()->FindFieldByName(replyFields().value(type));
    Message *body = reply.GetReflection()->MutableMessage(&reply, field);
    const std::string seq = seqIdOf(request);
    if (const FieldDescriptor *params = body->GetDescriptor()->FindFieldByName("responseParams")) {
        Message *common = body->GetReflection()->MutableMessage(body, params);
        common->GetReflection()->SetString(common, common->GetDescriptor()->FindFieldByName("clientSeqId"), seq);
    } else if (const FieldDescriptor *seqField = body->GetDescriptor()->FindFieldByName("clientSeqId")) {
        body->GetReflection()->SetString(body, seqField, seq);
    }
    if (type == BizHeartbeatMsg)
        reply.mutable_bizheartbeat()->CopyFrom(request.bizheartbeat());
    return reply;
}

void TradeGateway::setScript(int requestType, Script script)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->scripts.insert(requestType, std::move(script));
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

void TradeGateway::send(const KalMessage &envelope, quint16 flags)
{
    const std::string bytes = envelope.SerializeAsString();
    d->peer.sendFrame(envelope.messagetype(), QByteArray(bytes.data(), int(bytes.size())), flags);
}

void TradeGateway::pushEntrust(const EntrustEntity &order)
{
    KalMessage envelope;
    envelope.set_messagetype(TrellonTransactionPushMsg);
    envelope.mutable_trellontransactionpush()->set_messagetype(Entrust);
    *envelope.mutable_trellontransactionpush()->mutable_entrustentity() = order;
    send(envelope);
}

void TradeGateway::pushExecution(const ExecutionEntity &execution)
{
    KalMessage envelope;
    envelope.set_messagetype(TrellonTransactionPushMsg);
    envelope.mutable_trellontransactionpush()->set_messagetype(Execution);
    *envelope.mutable_trellontransactionpush()->mutable_executionentity() = execution;
    send(envelope);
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
    else
        d->peer.resumeListening();
}

QList<ReceivedMessage> TradeGateway::received() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->messages;
}

int TradeGateway::receivedCount(int messageType) const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    int n = 0;
    for (const ReceivedMessage &m : d->messages)
        n += m.envelope.messagetype() == messageType;
    return n;
}

std::optional<ReceivedMessage> TradeGateway::waitForMessage(int messageType, int nth, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(d->mutex);
    std::optional<ReceivedMessage> found;
    d->received.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        int seen = 0;
        for (const ReceivedMessage &m : d->messages) {
            if (m.envelope.messagetype() == messageType && ++seen == nth) {
                found = m;
                return true;
            }
        }
        return false;
    });
    return found;
}

bool TradeGateway::waitForConnections(int count, int timeoutMs) const
{
    return d->peer.waitForConnections(count, timeoutMs);
}

} // namespace vextest
