/*
 * Takes each frame apart into an envelope, records it, wakes any waiter, and picks an answer: a
 * test's script for that kind if there is one, otherwise the default built from the account tree.
 * The answer leaves at once on the thread that delivered the frame, or joins a queue that a second
 * thread empties as entries fall due. An empty answer means silence, so a reply text that fails to
 * parse also sends nothing. Separate locks cover the script and record, the waking of waiters, and
 * the delay queue; scripts and the peer's send functions are called with none of them held.
 */
#include "LegacyTradeGateway.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/text_format.h>

#include <QAtomicInteger>
#include <QMap>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace vextest {

namespace gp = google::protobuf;

namespace {

// Ends in a dot because the message name is appended to it directly.
const char kPackage[] = "com.halvanesec.trellon.kal.model.";

// Takes the length from the string rather than from a terminator, since serialized messages may
// hold zero bytes.
QByteArray bytesOf(const std::string &s)
{
    return QByteArray(s.data(), int(s.size()));
}

// Gives the frame type that goes with a body: the number of its MessageType, or 0 when the body
// does not parse.
int typeOf(const QByteArray &body)
{
    std::unique_ptr<gp::Message> parsed = LegacyTradeGateway::parse(body);
    return parsed ? LegacyTradeGateway::field(*parsed, QStringLiteral("MessageType")).toInt() : 0;
}

} // namespace

struct LegacyTradeGateway::Private
{
    std::unique_ptr<TestPeer> peer;
    // Guards the fields from autoReply to received, which test threads set or read while the I/O
    // thread answers. It may be taken while waitMutex is held, never the other way round.
    mutable QMutex mutex;
    bool autoReply = true;
    QString roleIds = QStringLiteral("13");
    QList<int> roleTypes { 13 };
    QList<Account> accounts;
    QMap<int, Script> scripts;
    // Delays in milliseconds by request kind. A kind without an entry reads as 0, which means at
    // once.
    QMap<int, int> delays;
    // Number of sends per answer by request kind; a kind without an entry counts as 1.
    QMap<int, int> copies;
    QMap<int, QList<QByteArray>> received;
    // Atomic, so orders answered at the same time get different numbers without taking the mutex.
    QAtomicInteger<qint64> nextOrder { 1000 };
    // Pairs with arrived only and guards no data of its own; the record that waiters look at is
    // under mutex.
    mutable std::mutex waitMutex;
    mutable std::condition_variable arrived;

    // Delayed answers, in due order (one delay per kind keeps them so well enough for tests).
    struct Delayed
    {
        std::chrono::steady_clock::time_point due;
        int type;
        QByteArray body;
        // The connection the request came in on, so that a late answer still goes to the client
        // that asked.
        int connection;
    };
    // Guards delayed and stopping, the state shared with the delay thread.
    std::mutex delayMutex;
    std::condition_variable delayWake;
    std::deque<Delayed> delayed;
    bool stopping = false;
    std::thread delayThread;

    // Body of the delay thread. It sleeps until something is queued, then until the earliest entry
    // is due, and looks at the queue afresh after every wake-up, because a newer entry may be due
    // sooner. Entries still queued when stopping is set are dropped.
    void runDelayed()
    {
        std::unique_lock<std::mutex> lock(delayMutex);
        while (!stopping) {
            if (delayed.empty()) {
                delayWake.wait(lock);
                continue;
            }
            // The queue is in order of arrival, not of due time: an answer queued at 0 ms with a
            // delay of 100 is overtaken by one queued at 10 ms with a delay of 20, due at 30.
            // Among equal times min_element gives the first, so these keep their order.
            auto next = std::min_element(
                delayed.begin(), delayed.end(), [](const Delayed &a, const Delayed &b) { return a.due < b.due; });
            if (next->due > std::chrono::steady_clock::now()) {
                delayWake.wait_until(lock, next->due);
                continue;
            }
            // Copied out because erase invalidates the iterator and the entry is used after that.
            const Delayed item = *next;
            delayed.erase(next);
            // Sending without the lock lets onFrame queue further answers meanwhile. The queue may
            // have changed once the lock is taken again, so the loop keeps no iterator across this
            // point.
            lock.unlock();
            peer->sendFrame(item.type, item.body, 0, QByteArray(), item.connection);
            lock.lock();
        }
    }

    // Runs for each frame the peer delivers. A body that does not parse as an envelope is neither
    // recorded nor answered here.
    void onFrame(TestPeer &p, const PeerFrame &frame, const LegacyTradeGateway &gw)
    {
        std::unique_ptr<gp::Message> request = LegacyTradeGateway::parse(frame.body);
        if (!request)
            return;
        const int kind = LegacyTradeGateway::field(*request, QStringLiteral("MessageType")).toInt();
        Script script;
        bool answer = false;
        int delay = 0;
        int times = 1;
        {
            // One lock for the record and the settings, so an answer follows the settings as they
            // stood when its request was recorded. It ends before the script runs, which may
            // therefore call the gateway's own setters or received() without deadlock.
            QMutexLocker lock(&mutex);
            received[kind].append(frame.body);
            script = scripts.value(kind);
            answer = autoReply;
            delay = delays.value(kind);
            times = copies.value(kind, 1);
        }
        {
            // Looks idle but closes a gap: a waiter holds waitMutex from its check of the record
            // until it sleeps. Passing through the mutex here means the waiter has either seen the
            // new entry or is already asleep and gets the notification. Without it the wake-up
            // could fall in between and be lost.
            std::lock_guard<std::mutex> lock(waitMutex);
        }
        // Comes before the answer is built, so waitForRequest may return while the reply is still
        // to be sent.
        arrived.notify_all();
        // With answers off, scripts do not run either; the request has been recorded all the same.
        if (!answer)
            return;
        const QByteArray reply = script ? script(*request) : gw.defaultReply(*request);
        if (reply.isEmpty())
            return;
        const int type = typeOf(reply);
        // The reply is built once and repeated, so two copies of an order answer carry the same
        // order number. Each copy is delayed from now, not from the copy before: with 50 ms and
        // two copies, both are due after about 50 ms. A count of 0 sends nothing.
        for (int i = 0; i < times; ++i) {
            if (delay <= 0) {
                p.sendFrame(type, reply, 0, QByteArray(), frame.connection);
                continue;
            }
            {
                std::lock_guard<std::mutex> lock(delayMutex);
                delayed.push_back(Delayed { std::chrono::steady_clock::now() + std::chrono::milliseconds(delay), type,
                    reply, frame.connection });
            }
            delayWake.notify_all();
        }
    }
};

// The prototype belongs to the factory; New() makes a fresh, empty message that the caller owns.
std::unique_ptr<gp::Message> LegacyTradeGateway::newMessage(const std::string &fullName)
{
    const gp::Descriptor *type = gp::DescriptorPool::generated_pool()->FindMessageTypeByName(fullName);
    if (!type)
        return nullptr;
    const gp::Message *prototype = gp::MessageFactory::generated_factory()->GetPrototype(type);
    return std::unique_ptr<gp::Message>(prototype ? prototype->New() : nullptr);
}

QByteArray LegacyTradeGateway::envelope(const QString &text)
{
    // Text is handed over as UTF-8, the encoding protobuf strings use, so names outside ASCII
    // survive.
    std::unique_ptr<gp::Message> message = newMessage(std::string(kPackage) + "KalMessage");
    if (!message || !gp::TextFormat::ParseFromString(text.toStdString(), message.get()))
        return QByteArray();
    return bytesOf(message->SerializeAsString());
}

std::unique_ptr<gp::Message> LegacyTradeGateway::parse(const QByteArray &body)
{
    std::unique_ptr<gp::Message> message = newMessage(std::string(kPackage) + "KalMessage");
    if (!message || !message->ParseFromArray(body.constData(), body.size()))
        return nullptr;
    return message;
}

// Walks the path one name at a time through reflection. Every name but the last must be a message,
// and an unset one ends the walk with an empty result. A last name that is a plain scalar is read
// without a presence check, so an unset number gives its default rather than an empty text.
QString LegacyTradeGateway::field(const gp::Message &message, const QString &path)
{
    static const QRegularExpression indexed(QStringLiteral("^(\\w+)\\[(\\d+)\\]$"));
    const gp::Message *current = &message;
    const QStringList names = path.split('.');
    for (int i = 0; i < names.size(); ++i) {
        const gp::Descriptor *type = current->GetDescriptor();
        const gp::Reflection *r = current->GetReflection();
        QString name = names.at(i);
        int index = -1;
        if (name.endsWith(']')) {
            // "role[1]" becomes the name "role" and index 1. A name with a malformed index stays
            // as it is, matches no field and so reads as empty.
            const QRegularExpressionMatch m = indexed.match(name);
            if (m.hasMatch()) {
                name = m.captured(1);
                index = m.captured(2).toInt();
            }
        }
        const gp::FieldDescriptor *f = type->FindFieldByName(name.toStdString());
        // A repeated field needs an index and a single one must not have it; index -1 stands for
        // none given. The range check below matters because reflection does not tolerate an index
        // past the end.
        if (!f || f->is_repeated() != (index >= 0))
            return QString();
        if (index >= 0 && index >= r->FieldSize(*current, f))
            return QString();
        if (i + 1 < names.size()) {
            if (f->cpp_type() != gp::FieldDescriptor::CPPTYPE_MESSAGE)
                return QString();
            if (index >= 0) {
                current = &r->GetRepeatedMessage(*current, f, index);
            } else {
                if (!r->HasField(*current, f))
                    return QString();
                current = &r->GetMessage(*current, f);
            }
            continue;
        }
        switch (f->cpp_type()) {
        case gp::FieldDescriptor::CPPTYPE_STRING:
            return QString::fromStdString(
                index >= 0 ? r->GetRepeatedString(*current, f, index) : r->GetString(*current, f));
        // Enums read as their number, not their name, which is what lets callers apply toInt() to
        // MessageType.
        case gp::FieldDescriptor::CPPTYPE_ENUM:
            return QString::number(
                index >= 0 ? r->GetRepeatedEnumValue(*current, f, index) : r->GetEnumValue(*current, f));
        case gp::FieldDescriptor::CPPTYPE_UINT32:
            return QString::number(index >= 0 ? r->GetRepeatedUInt32(*current, f, index) : r->GetUInt32(*current, f));
        case gp::FieldDescriptor::CPPTYPE_INT32:
            return QString::number(index >= 0 ? r->GetRepeatedInt32(*current, f, index) : r->GetInt32(*current, f));
        case gp::FieldDescriptor::CPPTYPE_UINT64:
            return QString::number(index >= 0 ? r->GetRepeatedUInt64(*current, f, index) : r->GetUInt64(*current, f));
        case gp::FieldDescriptor::CPPTYPE_INT64:
            return QString::number(index >= 0 ? r->GetRepeatedInt64(*current, f, index) : r->GetInt64(*current, f));
        case gp::FieldDescriptor::CPPTYPE_DOUBLE:
            // Uses the default six significant digits, so 1234567 reads as "1.23457e+06". Compare
            // large amounts with that in mind.
            return QString::number(index >= 0 ? r->GetRepeatedDouble(*current, f, index) : r->GetDouble(*current, f));
        case gp::FieldDescriptor::CPPTYPE_BOOL:
            return QString::number(index >= 0 ? r->GetRepeatedBool(*current, f, index) : r->GetBool(*current, f));
        // A message at the end of the path has no scalar value; "{}" only tells that it is
        // present.
        case gp::FieldDescriptor::CPPTYPE_MESSAGE:
            return index >= 0 || r->HasField(*current, f) ? QStringLiteral("{}") : QString();
        default:
            return QString();
        }
    }
    return QString();
}

QString LegacyTradeGateway::quoted(const QString &text)
{
    QString out = text;
    // Backslashes go first. The other way round, the backslash put before a quote would be doubled
    // in turn and the quote would end the string early.
    out.replace('\\', QStringLiteral("\\\\")).replace('"', QStringLiteral("\\\""));
    return '"' + out + '"';
}

LegacyTradeGateway::LegacyTradeGateway()
    : LegacyTradeGateway(Options())
{
}

LegacyTradeGateway::LegacyTradeGateway(const Options &options)
    : d(std::make_unique<Private>())
{
    Account account;
    account.tradingAccount = QStringLiteral("T001");
    account.fundAccount = QStringLiteral("F001");
    account.clientId = QStringLiteral("C001");
    account.stockAccounts = QStringList { QStringLiteral("A001"), QStringLiteral("B001") };
    d->accounts = { account };
    TestPeer::Options peerOptions;
    peerOptions.tls = options.tls;
    // Concerns the peer's record only; the envelopes kept by kind in this class are stored either
    // way.
    peerOptions.keepRecord = options.keepRecord;
    d->autoReply = options.autoReply;
    d->peer = std::make_unique<TestPeer>(peerOptions);
    Private *p = d.get();
    // Started after the peer exists, because the thread sends through it.
    d->delayThread = std::thread([p] { p->runDelayed(); });
    // Installed last, since from here on requests may arrive on the I/O thread and need the
    // accounts and settings in place. It captures this, which stays valid because the class cannot
    // be copied or moved and the destructor removes the handler.
    d->peer->setFrameHandler([p, this](TestPeer &peer, const PeerFrame &frame) { p->onFrame(peer, frame, *this); });
}

LegacyTradeGateway::~LegacyTradeGateway()
{
    // Returns once an answer under way is out: the handler uses what goes below.
    d->peer->setFrameHandler(nullptr);
    {
        // Set under the lock, so the delay thread cannot check stopping, miss the change and then
        // go to sleep for good.
        std::lock_guard<std::mutex> lock(d->delayMutex);
        d->stopping = true;
    }
    d->delayWake.notify_all();
    // Must happen before Private goes: the thread still uses its queue and peer, and destroying a
    // joinable std::thread ends the process.
    d->delayThread.join();
}

quint16 LegacyTradeGateway::port() const
{
    return d->peer->port();
}

QString LegacyTradeGateway::caFile() const
{
    return d->peer->caFile();
}

TestPeer &LegacyTradeGateway::peer()
{
    return *d->peer;
}

void LegacyTradeGateway::setRoleIds(const QString &roleIds)
{
    QMutexLocker lock(&d->mutex);
    d->roleIds = roleIds;
}

void LegacyTradeGateway::setRoleTypes(const QList<int> &types)
{
    QMutexLocker lock(&d->mutex);
    d->roleTypes = types;
}

void LegacyTradeGateway::setAccounts(const QList<Account> &accounts)
{
    QMutexLocker lock(&d->mutex);
    d->accounts = accounts;
}

// Follows the account tree as a client walks it. With the default account, 2008 yields T001, 2010
// for T001 yields F001, 2012 for F001 yields C001, and 2023 for F001 yields A001 and B001. Only
// the order counter changes between calls.
QByteArray LegacyTradeGateway::defaultReply(const gp::Message &request) const
{
    QString roleIds;
    QList<int> roleTypes;
    QList<Account> accounts;
    {
        // Copies the settings so the reply is built without the lock. The caller must not hold
        // this mutex, as QMutex is not recursive by default.
        QMutexLocker lock(&d->mutex);
        roleIds = d->roleIds;
        roleTypes = d->roleTypes;
        accounts = d->accounts;
    }
    const int kind = field(request, QStringLiteral("MessageType")).toInt();
    switch (kind) {
    case 2002: {
        // Both values go into a single arg() call, which fills the markers in one pass; a user
        // name containing "%2" is then left alone.
        const QString user = field(request, QStringLiteral("LoginParam.UserName"));
        return envelope(QString("MessageType: LoginReplyMsg LoginReply { RetCode: 1 userInfo { UserName: %1"
                                " RoleIds: %2 PkTraderUserinfo: 4242 } }")
                            .arg(quoted(user), quoted(roleIds)));
    }
    case 2004:
        return envelope(QStringLiteral("MessageType: LogoutReplyMsg Reply { RetCode: 1 }"));
    case 2006: {
        // Each entry starts with a space to keep it apart from the 1 before it, and one number
        // serves as both id and type: 13 gives "RetCode: 1 role { RoleId: 13 RoleType: 13 ... }".
        // An empty list leaves a reply without roles.
        QString roles;
        for (int t : roleTypes)
            roles += QString(" role { RoleId: %1 RoleType: %1 RoleName: \"r\" }").arg(t);
        return envelope(QString("MessageType: RoleInfoReplyMsg RoleReply { RetCode: 1%1 }").arg(roles));
    }
    case 2008: {
        const QString user = field(request, QStringLiteral("UserTradingAccountBindingsParam.userParam.UserName"));
        QString bindings;
        for (const Account &a : accounts)
            bindings += QString(" userTradingAccountBinding { UserName: %1 TradingAccount: %2 }")
                            .arg(quoted(user), quoted(a.tradingAccount));
        return envelope(
            QString("MessageType: TradingAccBindingReplyMsg UserTradingAccountBindingReply { RetCode: 1%1 }")
                .arg(bindings));
    }
    case 2010: {
        const QString wanted = field(request, QStringLiteral("TradingAccountParam.account"));
        // The first account with the wanted name wins. An unknown name still gets RetCode 1, but
        // without a tradingAccount record.
        for (const Account &a : accounts) {
            if (a.tradingAccount != wanted)
                continue;
            return envelope(QString("MessageType: TradingAccountReplyMsg TradingAccountReply { RetCode: 1"
                                    " tradingAccount { Account: %1 FundAccount: %2 AssetProp: %3 EnableStatus: %4 } }")
                                .arg(quoted(a.tradingAccount), quoted(a.fundAccount), quoted(a.assetProp),
                                    a.enabled ? "true" : "false"));
        }
        return envelope(QStringLiteral("MessageType: TradingAccountReplyMsg TradingAccountReply { RetCode: 1 }"));
    }
    case 2012: {
        const QString wanted = field(request, QStringLiteral("FundAccountParam.account"));
        for (const Account &a : accounts) {
            if (a.fundAccount != wanted)
                continue;
            return envelope(QString("MessageType: FundAccountReplyMsg FundAccountReply { RetCode: 1"
                                    " fundAccount { Account: %1 ClientId: %2 EnableStatus: %3 Password: \"fundpw\" } }")
                                .arg(quoted(a.fundAccount), quoted(a.clientId))
                                .arg(a.fundEnableStatus));
        }
        return envelope(QStringLiteral("MessageType: FundAccountReplyMsg FundAccountReply { RetCode: 1 }"));
    }
    case 2023: {
        const QString wanted = field(request, QStringLiteral("StockAccountParam.StockAccount.FundAccount"));
        QString items;
        for (const Account &a : accounts) {
            if (a.fundAccount != wanted)
                continue;
            // ExchangeType is the position in the list counted from 1, so by default A001 gets 1
            // and B001 gets 2. The order of stockAccounts therefore matters to a test.
            for (int i = 0; i < a.stockAccounts.size(); ++i)
                items
                    += QString(" StockAccount { StockAccount: %1 FundAccount: %2 ExchangeType: %3 Currency: \"CNY\" }")
                           .arg(quoted(a.stockAccounts.at(i)), quoted(a.fundAccount))
                           .arg(i + 1);
            break;
        }
        return envelope(QString("MessageType: StockAccountReplyMsg StockAccountReply { RetCode: 1%1 }").arg(items));
    }
    case 2022: {
        const QString user = field(request, QStringLiteral("bizHeartbeat.UserName"));
        // RetCode is 0 here, while the other replies that have this field carry 1.
        return envelope(
            QString("MessageType: BizHeartbeatMsg bizHeartbeat { UserName: %1 RetCode: 0 kpmrSiteNo: \"0001\" }")
                .arg(quoted(user)));
    }
    case 3005: {
        // Built field by field rather than from text: the order benchmarks time the gateway's answer with the
        // client's, and the other client's gateway answers from compiled messages.
        const gp::Reflection *in = request.GetReflection();
        const gp::Message &order = in->GetMessage(request, request.GetDescriptor()->FindFieldByName("EntrustRequest"));
        const gp::Reflection *o = order.GetReflection();
        const gp::Descriptor *orderType = order.GetDescriptor();
        // An order without requestParams gives the default instance here, not null, and so an
        // empty fund account in the answer.
        const gp::Message &params = o->GetMessage(order, orderType->FindFieldByName("requestParams"));
        std::unique_ptr<gp::Message> reply = newMessage(std::string(kPackage) + "KalMessage");
        const gp::Descriptor *envelopeType = reply->GetDescriptor();
        const gp::Reflection *r = reply->GetReflection();
        const gp::FieldDescriptor *kindField = envelopeType->FindFieldByName("MessageType");
        r->SetEnum(reply.get(), kindField, kindField->enum_type()->FindValueByName("EntrustResponseMsg"));
        // The part returned stays owned by reply; filling it in fills the envelope.
        gp::Message *answer = r->MutableMessage(reply.get(), envelopeType->FindFieldByName("EntrustResponse"));
        const gp::Descriptor *answerType = answer->GetDescriptor();
        const gp::Reflection *a = answer->GetReflection();
        gp::Message *head = a->MutableMessage(answer, answerType->FindFieldByName("responseParams"));
        head->GetReflection()->SetString(head, head->GetDescriptor()->FindFieldByName("fundAccount"),
            params.GetReflection()->GetString(params, params.GetDescriptor()->FindFieldByName("fundAccount")));
        // Returns the value before the addition: the first order gets 1000, the next 1001. Relaxed
        // order is enough because only the uniqueness of the number counts.
        a->SetInt64(answer, answerType->FindFieldByName("entrustNo"), d->nextOrder.fetchAndAddRelaxed(1));
        for (const char *name : { "securityCode", "kalOrderNo" })
            a->SetString(
                answer, answerType->FindFieldByName(name), o->GetString(order, orderType->FindFieldByName(name)));
        // Fixed values: every order is answered as NEW on SH, whatever market it names.
        for (const char *name : { "ordStatus", "marketCode" }) {
            const gp::FieldDescriptor *f = answerType->FindFieldByName(name);
            a->SetEnum(answer, f, f->enum_type()->FindValueByName(name == std::string("ordStatus") ? "NEW" : "SH"));
        }
        return bytesOf(reply->SerializeAsString());
    }
    case 3013: {
        // The number is echoed without a look at the orders given out, so any cancel is answered
        // as CANCELED. A missing or non-numeric value becomes 0.
        const QString number = field(request, QStringLiteral("SingleCancellationRequest.origEntrustNo"));
        return envelope(QString("MessageType: SingleCancellationResponseMsg SingleCancellationResponse {"
                                " origEntrustNo: %1 entrustNo: %1 ordStatus: CANCELED }")
                            .arg(number.toLongLong()));
    }
    case 3019: {
        // The amounts are the same for every fund account; only the account name comes from the
        // request.
        const QString fund = field(request, QStringLiteral("QueryBalanceRequest.requestParams.fundAccount"));
        return envelope(QString("MessageType: QueryBalanceResponseMsg QueryBalanceResponse { responseParams {"
                                " fundAccount: %1 } fundBalance: 100000 availableT1: 90000 currency: CNY }")
                            .arg(quoted(fund)));
    }
    case 2503: {
        const QString seq = field(request, QStringLiteral("TransferRequest.client_seq_id"));
        return envelope(QString("MessageType: TransferReplyMsg TransferReply { error_code: 100000 client_seq_id: %1 }")
                            .arg(seq.toULongLong()));
    }
    case 2025:
        return envelope(QStringLiteral(
            "MessageType: MdcSecurityInfoReplyMsg MdcSecurityInfoReply { RetCode: 1 mdcSecurityInfo { SecurityType: 1"
            " ExchangeType: 1 StockCode: \"600000\" StockName: \"浦发银行\" } }"));
    default:
        return QByteArray();
    }
}

void LegacyTradeGateway::setAutoReply(bool on)
{
    QMutexLocker lock(&d->mutex);
    d->autoReply = on;
}

// Replaces an earlier script for the kind. An empty function brings the default answer back, since
// onFrame tests the script before calling it.
void LegacyTradeGateway::setScript(int requestKind, Script script)
{
    QMutexLocker lock(&d->mutex);
    d->scripts.insert(requestKind, std::move(script));
}

// Applies to requests that arrive from now on; answers already queued keep their due time.
void LegacyTradeGateway::setDelay(int requestKind, int ms)
{
    QMutexLocker lock(&d->mutex);
    d->delays.insert(requestKind, ms);
}

void LegacyTradeGateway::setCopies(int requestKind, int copies)
{
    QMutexLocker lock(&d->mutex);
    d->copies.insert(requestKind, copies);
}

QList<QByteArray> LegacyTradeGateway::received(int kind) const
{
    QMutexLocker lock(&d->mutex);
    return d->received.value(kind);
}

// Counts from the gateway's start, not from this call: with one request of the kind already in, a
// count of 2 waits for one more, and a count of 1 returns at once. Gives false when the time runs
// out first.
bool LegacyTradeGateway::waitForRequest(int kind, int count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(d->waitMutex);
    return d->arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this, kind, count] {
        // Taken inside waitMutex. onFrame releases this mutex before it touches waitMutex, so the
        // two threads cannot block each other.
        QMutexLocker inner(&d->mutex);
        return d->received.value(kind).size() >= count;
    });
}

// A body that does not parse goes out with type 0 unless frameType is given, so pass the type
// along with a deliberately malformed body.
void LegacyTradeGateway::send(const QByteArray &body, int frameType)
{
    d->peer->sendFrame(frameType < 0 ? typeOf(body) : frameType, body);
}

void LegacyTradeGateway::sendRaw(const QByteArray &bytes)
{
    d->peer->sendRaw(bytes);
}

void LegacyTradeGateway::drop()
{
    d->peer->closeConnections(true);
}

} // namespace vextest
