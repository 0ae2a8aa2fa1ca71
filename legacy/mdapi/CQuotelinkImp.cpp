/*
 * Implements the client behind CQuotelink by joining a transport, a read gate and a CDispatch
 * worker. init builds them, connect picks an address, and the four requests each pack a
 * gateway::MDMessage that send serialises for the transport. An incoming frame goes from onReceive
 * to receive, where it is parsed, measured against the limits and matched to a handler, and then
 * to the worker, which fills a plain record and calls the registered CMarketDataSpi. While the
 * gate is paused the raw frame is queued first and parsed on the worker instead. release takes the
 * parts down in a fixed order.
 */
#include "CQuotelinkImp.h"

#include "HvLogModule.h"
#include "MdRecords.h"
#include "RecordText.h"
#include "WireScan.h"

#include <google/protobuf/stubs/common.h>
#include <openssl/crypto.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace {

const char kAddressError[] = "invalid of argument : address or port";
const char kSpiError[] = "invalid of argument : spi";
const char kRequestError[] = "invalid of argument : request";
const char kNoTransport[] = "netHandle is nullptr";

// The pause between a lost connection and onDisconnected.
constexpr std::chrono::milliseconds kDisconnectPause(200);

template <std::size_t N> std::string textOf(const char (&member)[N])
{
    return RecordText::toStdString(member);
}

// A null pointer becomes an empty text: logout and cancelSubscribe then send an empty user id,
// while init refuses it as an address.
std::string textOf(const char *text)
{
    return text ? std::string(text) : std::string();
}

// As the C library reads a number: leading blanks, a sign, digits up to the first other character; none give 0.
int32_t portNumber(const std::string &text)
{
    errno = 0;
    const long value = std::strtol(text.c_str(), nullptr, 10);
    // Clamped rather than just cast: where long has 64 bits, 4294967376 (2^32 + 80) would
    // otherwise wrap round to port 80.
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

// One template serves the subscription, cancellation and logout replies, because their messages
// share these accessor names. Clearing the record first leaves no stack bytes in it for the caller
// to see.
template <typename Reply, typename Record> void fillReply(Record &out, const Reply &in)
{
    std::memset(&out, 0, sizeof out);
    RecordText::fill(out.sysDate, in.sysdate());
    out.retValue = in.retvalue();
    RecordText::fill(out.userId, in.userid());
    RecordText::fill(out.errMessage, in.errmessage());
}

} // namespace

CQuotelink::CQuotelink() = default;
CQuotelink::CQuotelink(const CQuotelink &) = default;
CQuotelink::CQuotelink(CQuotelink &&) noexcept = default;
CQuotelink &CQuotelink::operator=(const CQuotelink &) = default;
CQuotelink &CQuotelink::operator=(CQuotelink &&) noexcept = default;

CQuotelink *CQuotelink::createQuotelink()
{
    return new hvmdapi::CQuotelinkImp();
}

namespace hvmdapi {

CQuotelinkImp::CQuotelinkImp()
    : m_random(std::random_device {}())
{
    // Stops the program if the protobuf library loaded at run time does not fit the headers this
    // code was built with.
    GOOGLE_PROTOBUF_VERIFY_VERSION;
}

CQuotelinkImp::~CQuotelinkImp()
{
    // The transport and worker callbacks capture this, so both must have ended before the members
    // are destroyed. Inside a destructor the virtual call resolves to this class's own release.
    release();
}

void CQuotelinkImp::ensureTransport()
{
    if (m_transport)
        return;
    m_transport = NewHvComObj();
    // Settings given before init were only stored, so they are handed over here, ahead of any
    // connection.
    HvComSetSettings(m_transport, &m_transportSettings);
    m_transport->Init([this](const tagRecDataMessage &frame) { onReceive(frame); },
        [this](const tagNotifyMessage &notice) { onNotify(notice); });
    // The lambda keeps its own copy of the transport pointer and does not look at m_transport.
    // release therefore detaches the gate before it releases the transport, or a late change of
    // the queue would reach a transport that is gone.
    m_readGate.attach([transport = m_transport](bool paused) {
        HvComPauseReading(transport, paused ? 1 : 0);
        if (paused)
            HvLogModule::getInstance()->loginfo("[hvmdapi]the callback queue is over its bound: reading held back");
        else
            HvLogModule::getInstance()->loginfo("[hvmdapi]reading again");
    });
}

void CQuotelinkImp::ensureDispatcher()
{
    // A second init keeps the running callback thread and whatever it still has to deliver.
    if (!m_dispatch)
        m_dispatch = std::make_unique<CDispatch>(m_queueBound, &m_readGate);
}

void CQuotelinkImp::init(std::vector<std::string> &addresses)
{
    ensureTransport();
    // Entries add up over calls: an init with two and another with three leave five for connect to
    // draw from.
    m_addresses.insert(m_addresses.end(), addresses.begin(), addresses.end());
    ensureDispatcher();
}

void CQuotelinkImp::init(const char *ip, int32_t port)
{
    ensureTransport();
    // This single address counts only while the entry list is empty, since connect overwrites it
    // with the entry it draws.
    m_address = textOf(ip);
    m_port = std::to_string(port);
    if (m_address.empty())
        throw std::invalid_argument(kAddressError);
    ensureDispatcher();
}

void CQuotelinkImp::registerSpi(CMarketDataSpi *spi)
{
    if (!spi)
        throw std::invalid_argument(kSpiError);
    // Atomic, because the callback thread reads the pointer while the caller may replace it. Null
    // is refused above, so only release clears it.
    m_spi.store(spi);
}

void CQuotelinkImp::connect(bool reconnect, bool ssl)
{
    (void)reconnect; // the client never reconnects by itself: the caller connects again after onDisconnected
    if (!m_transport)
        throw std::domain_error(kNoTransport);
    if (!m_addresses.empty()) {
        // One entry is drawn evenly at random per connect, so a caller that connects again after a
        // loss may land on another gateway.
        const std::string &entry
            = m_addresses[std::uniform_int_distribution<std::size_t>(0, m_addresses.size() - 1)(m_random)];
        std::vector<std::string> pieces;
        std::size_t start = 0;
        // Splits at colons and skips empty pieces. For "gw:9000" the first pass takes "gw" and
        // moves start to 3, the second finds no colon and takes "9000", and start becomes 8, past
        // the size of 7, which ends the loop. An entry of "gw" alone yields one piece and is
        // refused below.
        while (start <= entry.size()) {
            const std::size_t colon = entry.find(':', start);
            const std::size_t end = colon == std::string::npos ? entry.size() : colon;
            if (end > start)
                pieces.push_back(entry.substr(start, end - start));
            start = end + 1;
        }
        if (pieces.size() != 2)
            throw std::invalid_argument(kAddressError);
        m_address = pieces[0];
        m_port = pieces[1];
    }
    tagServerAddress address {};
    RecordText::fill(address.host, m_address);
    // A port text without leading digits goes out as 0; nothing here rejects it.
    address.port = portNumber(m_port);
    m_transport->Connect(&address, false, ssl);
}

void CQuotelinkImp::release()
{
    // Closing comes first, so that frames still arriving while the transport shuts down are no
    // longer queued.
    if (m_dispatch)
        m_dispatch->close();
    m_readGate.detach(); // the queue that empties from now on reaches no transport
    if (m_transport) {
        m_transport->Release(); // joins the transport's threads: no receive or notify callback follows
        m_transport = nullptr;
    }
    // Comes after the transport's release because the transport's threads use m_dispatch.
    // Destroying the dispatcher waits for the callback in progress and discards the tasks behind
    // it. A thread cannot join itself, hence the ban on calling release from a callback.
    m_dispatch.reset();
    // Cleared only once the worker has ended, so a running callback never sees it vanish. A client
    // that is initialised again must register its spi again.
    m_spi.store(nullptr);
}

int32_t CQuotelinkImp::send(gateway::MDMessage &envelope, bool wipe)
{
    // ByteSizeLong also stores the sizes of the nested messages, which the serialising call below
    // relies on. The envelope must not change between the two, or the bytes written would no
    // longer match the buffer.
    const std::size_t size = envelope.ByteSizeLong();
    std::string body(size, '\0');
    envelope.SerializeWithCachedSizesToArray(reinterpret_cast<std::uint8_t *>(&body[0]));
    tagSendDataMessage record {};
    record.type = envelope.messagetype();
    record.body = &body[0];
    record.bodyLength = static_cast<int32_t>(size);
    const bool sent = m_transport->SendData(&record, 0) == 1;
    // The login body carries the enciphered password, and freeing a string does not clear its
    // memory. The wipe comes before the result is looked at, so it also happens when the transport
    // refused the request.
    if (wipe)
        OPENSSL_cleanse(&body[0], body.size());
    if (sent)
        return MDGW_OK;
    // The transport logged why (not connected, or the gateway took no data for its send wait).
    HvLogModule::getInstance()->logerror("[hvmdapi]request %d dropped by the transport", record.type);
    return MDGW_NOT_SENT;
}

int32_t CQuotelinkImp::login(const SMDGwLoginReq *req)
{
    if (!m_transport)
        throw std::domain_error(kNoTransport);
    if (!req)
        throw std::invalid_argument(kRequestError);
    gateway::MDMessage envelope;
    envelope.set_messagetype(gateway::MDGwLoginReqMsg);
    gateway::MDGwLoginReq *login = envelope.mutable_mdgwloginreq();
    login->set_userid(textOf(req->userId));
    {
        // The clear text lives in this one local copy, which is overwritten as soon as the cipher
        // has used it. The caller's own structure is const here and stays as it was, so clearing
        // it is up to the caller.
        std::string clear(req->password, RecordText::length(req->password));
        login->set_password(m_cipher.encryptText(clear));
        OPENSSL_cleanse(&clear[0], clear.size());
    }
    const int32_t rc = send(envelope, true);
    // send wiped the serialised copy; this wipes the one inside the envelope, in place, before the
    // message frees it.
    std::string *sealed = login->mutable_password();
    OPENSSL_cleanse(&(*sealed)[0], sealed->size());
    return rc;
}

int32_t CQuotelinkImp::logout(const char *userId)
{
    if (!m_transport)
        throw std::domain_error(kNoTransport);
    gateway::MDMessage envelope;
    envelope.set_messagetype(gateway::MDGwLogoutReqMsg);
    envelope.mutable_mdgwlogoutreq()->set_userid(textOf(userId));
    return send(envelope, false);
}

int32_t CQuotelinkImp::subscribe(const SMDGwSubscribeReq *req)
{
    if (!m_transport)
        throw std::domain_error(kNoTransport);
    // A null array is accepted when its count is 0, so a request may name only types or only
    // securities. A null array with a positive count would be read in the loops below and is
    // refused before anything is built.
    if (!req || (req->subscribeTypeCount > 0 && !req->subscribeTypes)
        || (req->securityIdCount > 0 && !req->securityIds))
        throw std::invalid_argument(kRequestError);
    gateway::MDMessage envelope;
    envelope.set_messagetype(gateway::MDGwSubscribeReqMsg);
    gateway::MDGwSubscribeReq *sub = envelope.mutable_mdgwsubscribereq();
    sub->set_userid(textOf(req->userId));
    for (uint32_t i = 0; i < req->subscribeTypeCount; ++i) {
        const SMDGwSubscribeItem &item = req->subscribeTypes[i];
        gateway::MDGwSubscribeType *type = sub->add_subscribetype();
        // A value outside its range is left unset rather than refused, so the field keeps the
        // protobuf default of 0. An item of 101, 5, 2, 1 still adds an entry, with source 101,
        // record type 0, level 2 and security type 1. The checks also ensure that only listed
        // numbers are cast to the enums.
        if (item.SecurityIDSource == 101 || item.SecurityIDSource == 102)
            type->set_securityidsource(static_cast<model::ESecurityIDSource>(item.SecurityIDSource));
        if (item.RecordType >= 1 && item.RecordType <= 3)
            type->set_recordtype(static_cast<model::ERecordType>(item.RecordType));
        if (item.DataLevel == 1 || item.DataLevel == 2)
            type->set_datalevel(static_cast<model::EDataLevel>(item.DataLevel));
        if (item.SecurityType >= 1 && item.SecurityType <= 4)
            type->set_securitytype(static_cast<model::ESecurityType>(item.SecurityType));
    }
    for (uint32_t i = 0; i < req->securityIdCount; ++i)
        sub->add_securityid(textOf(req->securityIds[i]));
    return send(envelope, false);
}

int32_t CQuotelinkImp::cancelSubscribe(const char *userId)
{
    if (!m_transport)
        throw std::domain_error(kNoTransport);
    gateway::MDMessage envelope;
    envelope.set_messagetype(gateway::MDGwCancelSubscribeReqMsg);
    // The request carries nothing but the user id, so it cannot name single securities to cancel.
    envelope.mutable_mdgwcancelsubscribereq()->set_userid(textOf(userId));
    return send(envelope, false);
}

bool CQuotelinkImp::applySettings(const SMDGwSettings &settings)
{
    const std::string key(settings.cipherKey, RecordText::length(settings.cipherKey));
    const std::string iv(settings.cipherIv, RecordText::length(settings.cipherIv));
    StringCipher cipher;
    // The cipher is built and checked on a local first, so a refused key or block returns before
    // any setting of the client has changed. With both fields empty the default cipher is
    // installed, which also replaces a key set by an earlier call.
    if (!key.empty() || !iv.empty()) {
        cipher = StringCipher(key, iv);
        if (!cipher.isValid())
            return false;
    }
    m_cipher = cipher;
    tagHvComSettings transport {};
    RecordText::fill(transport.caFile, settings.caFile, RecordText::length(settings.caFile));
    transport.connectTimeoutMs = settings.connectTimeoutMs;
    transport.handshakeTimeoutMs = settings.handshakeTimeoutMs;
    // Kept in the client as well, because ensureTransport passes it to each transport created
    // later.
    m_transportSettings = transport;
    if (m_transport)
        HvComSetSettings(m_transport, &m_transportSettings);
    const vex::ReplyLimits defaults;
    // A zero limit, or a negative item count, selects the default and not the value of an earlier
    // call: each call replaces the whole set. The stores are atomic because limits() reads them on
    // the threads that handle frames.
    m_maxRecordBytes.store(settings.maxRecordBytes ? settings.maxRecordBytes : defaults.maxRecordBytes);
    m_maxListItems.store(settings.maxListItems > 0 ? settings.maxListItems : defaults.maxListItems);
    return true;
}

void CQuotelinkImp::setQueueBound(std::uint64_t bytes)
{
    // Remembered for the next dispatcher and applied to a running one at once. With 40 MiB queued,
    // lowering the bound from 64 to 32 MiB holds the reading back immediately, until 16 MiB or
    // less are left.
    m_queueBound = bytes ? bytes : CDispatch::kDefaultMaxQueuedBytes;
    if (m_dispatch)
        m_dispatch->setMaxQueuedBytes(m_queueBound);
}

SMDGwQueueState CQuotelinkImp::queueState() const
{
    // Starts from zeros, which is what the caller gets before init and after release. Each figure
    // is read under its own lock, so the three may stem from slightly different moments. They
    // belong to the dispatcher and start anew with the next one.
    SMDGwQueueState state {};
    if (m_dispatch) {
        state.queuedBytes = m_dispatch->queuedBytes();
        state.peakQueuedBytes = m_dispatch->peakQueuedBytes();
        state.heldBack = m_dispatch->heldBack();
    }
    return state;
}

SMDGwDropCounts CQuotelinkImp::dropCounts() const
{
    // These totals live in the client and not in the dispatcher, so they survive a release
    // followed by another init.
    SMDGwDropCounts counts {};
    counts.queueFull = m_droppedQueue.load();
    counts.overLimit = m_droppedOverLimit.load();
    counts.noSpi = m_droppedNoSpi.load();
    return counts;
}

vex::ReplyLimits CQuotelinkImp::limits() const
{
    // Callers take one copy per frame, so that the scan, the check and the log line for that frame
    // all use the same numbers.
    vex::ReplyLimits limits;
    limits.maxRecordBytes = m_maxRecordBytes.load(std::memory_order_relaxed);
    limits.maxListItems = m_maxListItems.load(std::memory_order_relaxed);
    return limits;
}

CMarketDataSpi *CQuotelinkImp::spiOrCount()
{
    // Called when a connection task runs, not when it is posted, so an spi registered while the
    // event was waiting still receives it.
    CMarketDataSpi *spi = m_spi.load();
    if (!spi)
        m_droppedNoSpi.fetch_add(1, std::memory_order_relaxed);
    return spi;
}

CQuotelinkImp::Handler CQuotelinkImp::handlerFor(int kind)
{
    // Picks the handler by message kind. The handlers need no client object, only a Target, so
    // receive and handleFrameNow share this table.
    switch (kind) {
    case gateway::MDRecordPushMsg:
        return &CQuotelinkImp::onRecordPush;
    case gateway::MDGwLoginReplyMsg:
        return &CQuotelinkImp::onLoginReply;
    case gateway::MDGwSubscribeReplyMsg:
        return &CQuotelinkImp::onSubscribeReply;
    case gateway::MDGwCancelSubscribeReplyMsg:
        return &CQuotelinkImp::onCancelReply;
    case gateway::MDGwLogoutReplyMsg:
        return &CQuotelinkImp::onLogoutReply;
    default:
        return nullptr; // heartbeats (208) and every other kind end here
    }
}

namespace {

// Parses a frame body into `message`; false for an empty body, a parse failure or an undeclared kind. A body that
// could pass the limits (one longer than the item limit, or large enough to build more than the memory limit) is
// scanned on the wire first, and one past the limits is parsed without its oversized lists (`overLimit`).
bool parseFrame(
    const tagRecDataMessage &frame, const vex::ReplyLimits &limits, gateway::MDMessage &message, bool &overLimit)
{
    overLimit = false;
    if (!frame.data || frame.length <= 0)
        return false;
    bool parsed = false;
    if (hvlegacy::WireScan::needsScan(gateway::MDMessage::descriptor(), frame.length, limits)) {
        hvlegacy::WireScan scan(limits);
        if (!scan.within(gateway::MDMessage::descriptor(), frame.data, frame.length)) {
            // The scan can fail for two reasons: a broken body is given up, while one that is
            // merely too large goes on without its oversized lists.
            if (scan.malformed())
                return false;
            overLimit = true;
            const std::string rest = scan.stripped(gateway::MDMessage::descriptor(), frame.data, frame.length);
            if (!message.ParseFromString(rest))
                return false;
            parsed = true;
        }
    }
    if (!parsed && !message.ParseFromArray(frame.data, frame.length))
        return false;
    // A body can parse well and still carry an undeclared kind number; such a frame is turned away
    // here.
    return gateway::MDGatewayMessageType_IsValid(message.messagetype());
}

// A push is dropped whole when its lists pass the limits on the wire or in the caller's arrays. A reply is
// handed on without the lists it was stripped of: its record carries none of them.
bool frameWithinLimits(const gateway::MDMessage &message, bool overLimit, const vex::ReplyLimits &limits)
{
    if (message.messagetype() != gateway::MDRecordPushMsg)
        return true;
    // A push already stripped on the wire is refused without measuring its record. One without a
    // record passes, and onRecordPush then calls nobody.
    return !overLimit
        && (!message.mdrecordpush().has_record() || withinLimits(message.mdrecordpush().record(), limits));
}

} // namespace

void CQuotelinkImp::handleFrameNow(const tagRecDataMessage &frame, CMarketDataSpi *spi, const vex::ReplyLimits &limits)
{
    // Does the whole work on the calling thread, without queue, drop counters or log lines. The
    // spi is the one passed in, not the registered one.
    gateway::MDMessage message;
    bool overLimit = false;
    if (!parseFrame(frame, limits, message, overLimit))
        return;
    const Handler handler = handlerFor(message.messagetype());
    if (!handler || !frameWithinLimits(message, overLimit, limits))
        return;
    handler(Target { nullptr, spi }, message);
}

void CQuotelinkImp::onReceive(const tagRecDataMessage &frame)
{
    if (!m_dispatch || !frame.data || frame.length <= 0)
        return;
    // In the normal case the frame is parsed on the calling thread, so the transport's buffer need
    // not outlive this call.
    if (!m_readGate.paused()) {
        receive(frame, false);
        return;
    }
    // The reading is held back: a frame the transport had read already waits its turn as it came, unparsed, and
    // the reading goes on only once it has been handled (see ReadGate).
    auto kept = std::make_shared<hvlegacy::KeptFrame>(m_readGate, frame.data, std::size_t(frame.length));
    // Posted as a reply even if it holds a push, because its kind is not known before parsing and
    // the bound must not drop it. It is charged its raw length plus kTaskCost: 1000 bytes count as
    // 1128.
    m_dispatch->post(
        [this, kept] {
            tagRecDataMessage record {};
            // The cast only fits the record's pointer type; parsing does not write to the bytes.
            // They belong to kept, which the task holds until it has run.
            record.data = const_cast<char *>(kept->body().data());
            record.length = static_cast<int32_t>(kept->body().size());
            receive(record, true);
        },
        CDispatch::Kind::Reply, kept->body().size());
}

void CQuotelinkImp::receive(const tagRecDataMessage &frame, bool inPlace)
{
    const vex::ReplyLimits bounds = limits();
    // Shared, because std::function needs a callable that can be copied and the task must keep the
    // message after this method returns.
    auto message = std::make_shared<gateway::MDMessage>();
    bool overLimit = false;
    if (!parseFrame(frame, bounds, *message, overLimit))
        return;
    const Handler handler = handlerFor(message->messagetype());
    // Heartbeats and other kinds without a handler end here quietly and are not counted as drops.
    if (!handler || !m_dispatch)
        return;
    const bool push = message->messagetype() == gateway::MDRecordPushMsg;
    if (!frameWithinLimits(*message, overLimit, bounds)) {
        // fetch_add returns the value before the addition, so the 1 is added again to include this
        // push in the logged total. Every drop is counted, but a line is written only when the
        // report gives a number other than 0.
        const std::uint64_t total = m_droppedOverLimit.fetch_add(1, std::memory_order_relaxed) + 1;
        if (const std::uint64_t n = m_overLimitReport.count())
            HvLogModule::getInstance()->logwarn("[hvmdapi]%llu pushes dropped (%llu in all): their lists are past "
                                                "the limits of %lld items or %llu bytes",
                static_cast<unsigned long long>(n), static_cast<unsigned long long>(total),
                static_cast<long long>(bounds.maxListItems), static_cast<unsigned long long>(bounds.maxRecordBytes));
        return;
    }
    // Only replies get this far with lists removed, since a push in that state has just returned.
    if (overLimit) {
        if (const std::uint64_t n = m_strippedReport.count())
            HvLogModule::getInstance()->logwarn("[hvmdapi]%llu replies handed on without their lists: past the limits "
                                                "of %lld items or %llu bytes (the last of kind %d)",
                static_cast<unsigned long long>(n), static_cast<long long>(bounds.maxListItems),
                static_cast<unsigned long long>(bounds.maxRecordBytes), message->messagetype());
    }
    // Already on the callback thread, in this frame's turn. Posting it again would put it behind
    // frames that arrived later and break the order of delivery.
    if (inPlace) {
        handler(Target { this, nullptr }, *message);
        return;
    }
    // The task holds the parsed message, many times the frame's length for lists of small entries.
    const std::uint64_t held = message->SpaceUsedLong();
    const bool queued = m_dispatch->post(
        [this, handler, message] {
            handler(Target { this, nullptr }, *message);
        },
        push ? CDispatch::Kind::Push : CDispatch::Kind::Reply, held);
    // A reply is refused only once the dispatcher is closed, so there is nothing to report for it.
    if (!queued && push) {
        const std::uint64_t total = m_droppedQueue.fetch_add(1, std::memory_order_relaxed) + 1;
        if (const std::uint64_t n = m_queueFullReport.count())
            HvLogModule::getInstance()->logwarn(
                "[hvmdapi]%llu pushes dropped (%llu in all): the callback queue is over its bound of %llu bytes",
                static_cast<unsigned long long>(n), static_cast<unsigned long long>(total),
                static_cast<unsigned long long>(m_queueBound.load()));
    }
}

void CQuotelinkImp::onNotify(const tagNotifyMessage &notice)
{
    if (!m_dispatch)
        return;
    switch (notice.type) {
    case HVCOM_NOTIFY_CONNECTED:
        // The spi is looked up inside the task, on the callback thread, and a missing one is
        // counted there.
        m_dispatch->post(
            [this] {
                if (CMarketDataSpi *spi = spiOrCount())
                    spi->onConnected();
            },
            CDispatch::Kind::Connection);
        break;
    case HVCOM_NOTIFY_CONNECT_ERROR:
    case HVCOM_NOTIFY_SOCKET_CLOSED:
        // A failed connect and a lost connection both end in onDisconnected, so it can arrive
        // without an onConnected before it. If a new connection is reported 50 ms after a loss,
        // the dispatcher runs this task ahead of that event instead of waiting out the 200 ms.
        m_dispatch->postDelayed(
            [this] {
                if (CMarketDataSpi *spi = spiOrCount())
                    spi->onDisconnected();
            },
            kDisconnectPause);
        break;
    default:
        break;
    }
}

void CQuotelinkImp::onRecordPush(const Target &target, const gateway::MDMessage &message)
{
    const gateway::MDRecordPush &push = message.mdrecordpush();
    const model::SecurityRecord *record = push.has_record() ? &push.record() : nullptr;
    // A push without a record gets type 0, which matches neither branch. The target is asked for
    // its spi only inside a branch, when there is something to deliver.
    const int type = record ? record->recordtype() : 0;
    if (type == model::Snapshot) {
        CMarketDataSpi *spi = target.get();
        if (!spi)
            return;
        // Owns the arrays that the snapshot points to and is destroyed when this block ends. A
        // caller who wants to keep levels or switches must copy them during the callback.
        Arrays arrays;
        SMDGwSnapshotRecord snapshot;
        fillSnapshot(snapshot, record, push.result().ret_value(), arrays);
        spi->onSnapshotPush(&snapshot);
    } else if (type == model::Transaction || type == model::Commission) {
        CMarketDataSpi *spi = target.get();
        if (!spi)
            return;
        // Declared before the tick and alive until onTickPush has returned, for the same reason as
        // in the snapshot branch.
        Arrays arrays;
        SMDGwTickRecord tick;
        fillTick(tick, *record, arrays);
        spi->onTickPush(&tick);
    }
}

void CQuotelinkImp::onLoginReply(const Target &target, const gateway::MDMessage &message)
{
    CMarketDataSpi *spi = target.get();
    if (!spi)
        return;
    // If the envelope lacks the nested message, protobuf returns its default instance, and the
    // caller gets a reply of zeros and empty texts. The same holds for the other reply handlers.
    const gateway::MDGwLoginReply &in = message.mdgwloginreply();
    SMDGwLoginReply reply;
    // Filled by hand because this record has a loginStatus and names its error text differently,
    // so fillReply does not fit.
    std::memset(&reply, 0, sizeof reply);
    RecordText::fill(reply.sysDate, in.sysdate());
    reply.loginStatus = in.loginstatus();
    reply.retValue = in.retvalue();
    RecordText::fill(reply.userId, in.userid());
    RecordText::fill(reply.errMsg, in.errmsg());
    spi->onMDGwLoginReply(&reply);
}

void CQuotelinkImp::onSubscribeReply(const Target &target, const gateway::MDMessage &message)
{
    if (CMarketDataSpi *spi = target.get()) {
        // Lives on the worker's stack, so the pointer given to the caller ends with the callback.
        SMDGwReply reply;
        fillReply(reply, message.mdgwsubscribereply());
        spi->onMDGwSubscribeReply(&reply);
    }
}

void CQuotelinkImp::onCancelReply(const Target &target, const gateway::MDMessage &message)
{
    if (CMarketDataSpi *spi = target.get()) {
        SMDGwReply reply;
        fillReply(reply, message.mdgwcancelsubscribereply());
        spi->onMDGwCancelSubscribeReply(&reply);
    }
}

void CQuotelinkImp::onLogoutReply(const Target &target, const gateway::MDMessage &message)
{
    if (CMarketDataSpi *spi = target.get()) {
        SMDGwReply reply;
        fillReply(reply, message.mdgwlogoutreply());
        spi->onMDGwLogoutReply(&reply);
    }
}

} // namespace hvmdapi

extern "C" {

void destroyQuotelink(CQuotelink *client)
{
    // The destructor of CQuotelink is protected and not virtual, so the client has to be deleted
    // as the type that createQuotelink made. The cast is unchecked: any other implementation of
    // the interface must not be passed to these functions. Deleting null does nothing.
    delete static_cast<hvmdapi::CQuotelinkImp *>(client);
}

int setQuotelinkSettings(CQuotelink *client, const SMDGwSettings *settings)
{
    if (!client || !settings)
        return 0;
    return static_cast<hvmdapi::CQuotelinkImp *>(client)->applySettings(*settings) ? 1 : 0;
}

void setQuotelinkQueueBound(CQuotelink *client, uint64_t bytes)
{
    if (client)
        static_cast<hvmdapi::CQuotelinkImp *>(client)->setQueueBound(bytes);
}

int getQuotelinkDropCounts(CQuotelink *client, SMDGwDropCounts *out)
{
    // When 0 is returned, out has not been written.
    if (!client || !out)
        return 0;
    *out = static_cast<hvmdapi::CQuotelinkImp *>(client)->dropCounts();
    return 1;
}

int getQuotelinkQueueState(CQuotelink *client, SMDGwQueueState *out)
{
    if (!client || !out)
        return 0;
    *out = static_cast<hvmdapi::CQuotelinkImp *>(client)->queueState();
    return 1;
}
}
