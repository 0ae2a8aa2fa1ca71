/*
 * Answers protobuf requests over a TestPeer the way a market data gateway would, and pushes
 * snapshots, ticks and heartbeats to its client. Bodies are written in protobuf text format and
 * serialized by envelope(), then read back by field name through reflection, so no generated
 * message class is named here. A frame coming in goes to Private::onFrame, which files it under
 * its MessageType, wakes waitForRequest() and sends back what the script for that kind, or else
 * defaultReply(), returns. Pushes take another way: send() and the stream thread hand their frames
 * straight to the peer. The stream thread uses the peer, so it has to be joined before the peer
 * goes.
 */
#include "LegacyMdGateway.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/text_format.h>

#include <QElapsedTimer>
#include <QMap>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace vextest {

namespace gp = google::protobuf;

namespace {

const char kPackage[] = "com.halvanesec.mdc.model.gateway.";

// The length is passed along because a serialized message may hold zero bytes, at which a plain C
// string would end.
QByteArray bytesOf(const std::string &s)
{
    return QByteArray(s.data(), int(s.size()));
}

// The reply kind and payload field of each request kind, and its error-text field.
struct ReplyShape
{
    int replyKind;
    const char *kindName;
    const char *payload;
    // The request's own payload field, under which defaultReply() looks up userId.
    const char *requestPayload;
};

const QMap<int, ReplyShape> &replyShapes()
{
    static const QMap<int, ReplyShape> shapes = {
        { 301, { 302, "MDGwLoginReplyMsg", "MDGwLoginReply", "MDGwLoginReq" } },
        { 303, { 304, "MDGwSubscribeReplyMsg", "MDGwSubscribeReply", "MDGwSubscribeReq" } },
        { 305, { 306, "MDGwCancelSubscribeReplyMsg", "MDGwCancelSubscribeReply", "MDGwCancelSubscribeReq" } },
        { 307, { 308, "MDGwLogoutReplyMsg", "MDGwLogoutReply", "MDGwLogoutReq" } },
    };
    return shapes;
}

// Makes a text format string literal of the text. Backslashes are doubled first; done second, that
// step would also double the ones put before the quotes. The text a"b becomes "a\"b", its outer
// quotes included.
QString quoted(const QString &text)
{
    QString out = text;
    out.replace('\\', QStringLiteral("\\\\")).replace('"', QStringLiteral("\\\""));
    return '"' + out + '"';
}

// Echoes the request's userId in the reply that belongs to its kind: a request of kind 301 is read
// at MDGwLoginReq.userId and answered with an MDGwLoginReplyMsg. A kind missing from the table
// gives an empty array, which onFrame takes as no answer.
QByteArray defaultReply(const gp::Message &request)
{
    const int kind = LegacyMdGateway::field(request, QStringLiteral("MessageType")).toInt();
    if (!replyShapes().contains(kind))
        return QByteArray();
    const ReplyShape &shape = replyShapes().value(kind);
    const QString user = LegacyMdGateway::field(request, QString("%1.userId").arg(shape.requestPayload));
    return LegacyMdGateway::envelope(QString("MessageType: %1 %2 { userId: %3 sysDate: \"20260105\" }")
                                         .arg(shape.kindName, shape.payload, quoted(user)));
}

} // namespace

struct LegacyMdGateway::Private
{
    std::unique_ptr<TestPeer> peer;
    mutable QMutex mutex;
    // When off, scripts are silenced as well as the built-in replies; requests are still recorded.
    bool autoReply = true;
    QMap<int, Script> scripts;
    QMap<int, QList<QByteArray>> received;
    // Serves the condition variable alone, which needs a std::mutex; the data it waits for is
    // guarded by `mutex`. waitForRequest() takes this one first and `mutex` inside it, so nothing
    // may take them nested the other way round.
    mutable std::mutex waitMutex;
    mutable std::condition_variable arrived;

    std::thread streamThread;
    std::atomic<bool> streaming { false };
    std::atomic<qint64> streamed { 0 };

    // A body that does not parse is dropped here, neither recorded nor answered.
    void onFrame(TestPeer &p, const PeerFrame &frame)
    {
        std::unique_ptr<gp::Message> request = LegacyMdGateway::parse(frame.body);
        if (!request)
            return;
        const int kind = LegacyMdGateway::field(*request, QStringLiteral("MessageType")).toInt();
        Script script;
        bool answer = false;
        {
            // Script and flag are copied out so that the script runs with the lock released and
            // may itself call setScript() or received(), which take the same mutex.
            QMutexLocker lock(&mutex);
            received[kind].append(frame.body);
            script = scripts.value(kind);
            answer = autoReply;
        }
        {
            // The empty locked block closes a gap: a waiter that has just found too few requests
            // still holds waitMutex until it sleeps. Passing through the lock after recording
            // means it either sees the new entry or is already asleep when notified; without it
            // the wake-up could be lost.
            std::lock_guard<std::mutex> lock(waitMutex);
        }
        arrived.notify_all();
        if (!answer)
            return;
        const QByteArray reply = script ? script(*request) : defaultReply(*request);
        if (reply.isEmpty())
            return;
        std::unique_ptr<gp::Message> parsed = LegacyMdGateway::parse(reply);
        // A script may return bytes that are no valid message; they are still sent, under frame
        // type 0.
        const int type = parsed ? LegacyMdGateway::field(*parsed, QStringLiteral("MessageType")).toInt() : 0;
        p.sendFrame(type, reply, 0, QByteArray(), frame.connection);
    }
};

// Finds the type among the generated ones linked into the program; null when the name is unknown.
// The caller owns the new message.
std::unique_ptr<gp::Message> LegacyMdGateway::newMessage(const std::string &fullName)
{
    const gp::Descriptor *type = gp::DescriptorPool::generated_pool()->FindMessageTypeByName(fullName);
    if (!type)
        return nullptr;
    const gp::Message *prototype = gp::MessageFactory::generated_factory()->GetPrototype(type);
    return std::unique_ptr<gp::Message>(prototype ? prototype->New() : nullptr);
}

// Text that does not fit the schema gives an empty array, not an error.
QByteArray LegacyMdGateway::envelope(const QString &text)
{
    std::unique_ptr<gp::Message> message = newMessage(std::string(kPackage) + "MDMessage");
    if (!message || !gp::TextFormat::ParseFromString(text.toStdString(), message.get()))
        return QByteArray();
    return bytesOf(message->SerializeAsString());
}

std::unique_ptr<gp::Message> LegacyMdGateway::parse(const QByteArray &body)
{
    std::unique_ptr<gp::Message> message = newMessage(std::string(kPackage) + "MDMessage");
    if (!message || !message->ParseFromArray(body.constData(), body.size()))
        return nullptr;
    return message;
}

// Walks a dotted path such as MDGwLoginReq.userId and returns the last field as text, an enum as
// its number. Unknown names, lists, absent records on the way and value types the switch does not
// list give an empty string, which toInt() in the callers turns into 0. Doubles keep six
// significant digits: 1234567 reads 1.23457e+06.
QString LegacyMdGateway::field(const gp::Message &message, const QString &path)
{
    const gp::Message *current = &message;
    const QStringList names = path.split('.');
    for (int i = 0; i < names.size(); ++i) {
        const gp::Descriptor *type = current->GetDescriptor();
        const gp::Reflection *r = current->GetReflection();
        const gp::FieldDescriptor *f = type->FindFieldByName(names.at(i).toStdString());
        if (!f || f->is_repeated())
            return QString();
        if (i + 1 < names.size()) {
            // Without the HasField check an absent record would be read as its default instance
            // and yield default values instead of an empty string.
            if (f->cpp_type() != gp::FieldDescriptor::CPPTYPE_MESSAGE || !r->HasField(*current, f))
                return QString();
            current = &r->GetMessage(*current, f);
            continue;
        }
        switch (f->cpp_type()) {
        case gp::FieldDescriptor::CPPTYPE_STRING:
            return QString::fromStdString(r->GetString(*current, f));
        case gp::FieldDescriptor::CPPTYPE_ENUM:
            return QString::number(r->GetEnumValue(*current, f));
        case gp::FieldDescriptor::CPPTYPE_UINT32:
            return QString::number(r->GetUInt32(*current, f));
        case gp::FieldDescriptor::CPPTYPE_INT32:
            return QString::number(r->GetInt32(*current, f));
        case gp::FieldDescriptor::CPPTYPE_INT64:
            return QString::number(r->GetInt64(*current, f));
        case gp::FieldDescriptor::CPPTYPE_DOUBLE:
            return QString::number(r->GetDouble(*current, f));
        default:
            return QString();
        }
    }
    return QString();
}

// Buy prices fall and sell prices rise by 0.01 a level: 10 and 10.01, then 9.99 and 10.02. With
// two details the first buy level lists orders of 100 and 200, the sell level 200 and 400. With
// bestLevelsOnly the deeper levels list no orders but still state `details` as their number.
QByteArray LegacyMdGateway::snapshot(
    const QString &securityId, int levels, int details, quint32 retValue, bool bestLevelsOnly)
{
    QString book;
    for (int i = 0; i < levels; ++i) {
        QString buyDetails;
        QString sellDetails;
        for (int k = 0; k < ((bestLevelsOnly && i > 0) ? 0 : details); ++k) {
            buyDetails += QString(" Buy1OrderDetail: %1").arg(100 * (k + 1));
            sellDetails += QString(" Sell1OrderDetail: %1").arg(200 * (k + 1));
        }
        book += QString(" BuyEntry { Price: %1 OrderQty: %2 NumberOfOrders: %3 SeqNum: %4 Buy1NoOrders: %5%6 }")
                    .arg(10.0 - 0.01 * i)
                    .arg(1000 + i)
                    .arg(10 + i)
                    .arg(i + 1)
                    .arg(details)
                    .arg(buyDetails);
        book += QString(" SellEntry { Price: %1 OrderQty: %2 NumberOfOrders: %3 SeqNum: %4 Sell1NoOrders: %5%6 }")
                    .arg(10.01 + 0.01 * i)
                    .arg(2000 + i)
                    .arg(20 + i)
                    .arg(i + 1)
                    .arg(details)
                    .arg(sellDetails);
    }
    const QString text
        = QString("MessageType: MDRecordPushMsg MDRecordPush { result { ret_value: %1 } record {"
                  " RecordType: Snapshot MDDate: \"20260105\" MDTime: \"093015000\""
                  " SecurityType: Stock SecurityID: %2 SecurityIDSource: XSHG DataLevel: LevelTwo"
                  " TradingPhaseCode: \"T0\" Symbol: \"S\""
                  " StockRecord { PreClosePx: 9.9 LastPx: 10 NumTrades: 12 TotalVolumeTrade: 1e6%3 } } }")
              .arg(retValue)
              .arg(quoted(securityId))
              .arg(book);
    return envelope(text);
}

// A recordType of 2 gives a transaction, other values a commission. Text format accepts an enum by
// number, so the value goes into RecordType as it is.
QByteArray LegacyMdGateway::tick(const QString &securityId, int recordType, qint64 sequence)
{
    const QString body = recordType == 2
        ? QString("TransactionRecord { TradeChannel: 1 ApplSeqNum: %1 TradePrice: 10.5 TradeQty: 300 TradeMoney: 3150"
                  " ExecType: 70 TradeBSFlag: 1 }")
              .arg(sequence)
        : QString("CommissionRecord { TradeChannel: 2 ApplSeqNum: %1 Price: 10.4 OrderQty: 500 Side: \"1\""
                  " OrdType: \"2\" }")
              .arg(sequence);
    return envelope(QString("MessageType: MDRecordPushMsg MDRecordPush { record { RecordType: %1 SecurityID: %2"
                            " SecurityType: Stock SecurityIDSource: XSHE %3 } }")
                        .arg(recordType)
                        .arg(quoted(securityId))
                        .arg(body));
}

QByteArray LegacyMdGateway::heartbeat()
{
    return envelope(QStringLiteral("MessageType: MDHeartbeatMsg MDHeartbeat { param { user_id: \"gw\" } }"));
}

LegacyMdGateway::LegacyMdGateway()
    : LegacyMdGateway(Options())
{
}

LegacyMdGateway::LegacyMdGateway(const Options &options)
    : d(std::make_unique<Private>())
{
    TestPeer::Options peerOptions;
    peerOptions.tls = options.tls;
    peerOptions.keepRecord = options.keepRecord;
    d->autoReply = options.autoReply;
    d->peer = std::make_unique<TestPeer>(peerOptions);
    Private *p = d.get();
    d->peer->setFrameHandler([p](TestPeer &peer, const PeerFrame &frame) { p->onFrame(peer, frame); });
}

// The handler is detached while the state it uses still exists: `peer` is declared first in
// Private and so destroyed last, after the maps and mutexes onFrame touches.
LegacyMdGateway::~LegacyMdGateway()
{
    stopStream();
    d->peer->setFrameHandler(nullptr);
}

quint16 LegacyMdGateway::port() const
{
    return d->peer->port();
}

QString LegacyMdGateway::caFile() const
{
    return d->peer->caFile();
}

TestPeer &LegacyMdGateway::peer()
{
    return *d->peer;
}

void LegacyMdGateway::setAutoReply(bool on)
{
    QMutexLocker lock(&d->mutex);
    d->autoReply = on;
}

// Replaces the kind's earlier script; an empty one brings the built-in reply back.
void LegacyMdGateway::setScript(int requestKind, Script script)
{
    QMutexLocker lock(&d->mutex);
    d->scripts.insert(requestKind, std::move(script));
}

QList<QByteArray> LegacyMdGateway::received(int kind) const
{
    QMutexLocker lock(&d->mutex);
    return d->received.value(kind);
}

// Counts all requests of the kind since construction, not just new ones, so it returns at once
// when enough have already come. False means the time ran out first.
bool LegacyMdGateway::waitForRequest(int kind, int count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(d->waitMutex);
    return d->arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this, kind, count] {
        QMutexLocker inner(&d->mutex);
        return d->received.value(kind).size() >= count;
    });
}

// A negative frameType is taken from the body's MessageType, or 0 if the body does not parse; an
// explicit one may differ from the body.
void LegacyMdGateway::send(const QByteArray &body, int frameType)
{
    if (frameType < 0) {
        std::unique_ptr<gp::Message> parsed = parse(body);
        frameType = parsed ? field(*parsed, QStringLiteral("MessageType")).toInt() : 0;
    }
    d->peer->sendFrame(frameType, body);
}

void LegacyMdGateway::sendRaw(const QByteArray &bytes)
{
    d->peer->sendRaw(bytes);
}

void LegacyMdGateway::drop()
{
    d->peer->closeConnections(true);
}

void LegacyMdGateway::startStream(const QByteArray &body, double perSecond)
{
    // Assigning to a std::thread that is still joinable ends the program, so an earlier stream is
    // joined first.
    stopStream();
    d->streaming = true;
    Private *p = d.get();
    d->streamThread = std::thread([p, body, perSecond] {
        const auto start = std::chrono::steady_clock::now();
        qint64 sent = 0;
        while (p->streaming.load()) {
            const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            // What is due follows from the whole time elapsed, so late wake-ups are made up for:
            // at 2000 a second, 5 ms in, 10 frames are due, and if 4 are out the next 6 go in one
            // burst.
            const qint64 due = qint64(elapsed * perSecond);
            for (; sent < due && p->streaming.load(); ++sent) {
                p->peer->sendFrame(205, body);
                p->streamed.fetch_add(1);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1)); // the pace of the stream, not a wait
        }
    });
}

// Does nothing when no stream runs. Once it returns the thread has ended, so no more streamed
// frames follow.
void LegacyMdGateway::stopStream()
{
    d->streaming = false;
    if (d->streamThread.joinable())
        d->streamThread.join();
}

// A running total: starting another stream does not reset it.
qint64 LegacyMdGateway::streamed() const
{
    return d->streamed.load();
}

} // namespace vextest
