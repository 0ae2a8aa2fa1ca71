/*
 * Runs one gateway session on top of a transport module. Requests are built and sent on the
 * caller's thread, while received bodies are parsed, matched to a decoder by message type and
 * queued to one of two callback lanes. The sync lane carries the replies that login blocks on, so
 * a login started inside a callback of the async lane can still be answered. Senders share
 * m_transportLock and destroy takes it exclusively; m_textLock guards the address and the texts,
 * m_dispatchLock the two queues. init comes before connect, and login then walks its requests one
 * reply at a time.
 */
#include "CTradelinkImp.h"

#include "HvLogModule.h"
#include "MachineInfo.h"
#include "RecordText.h"
#include "TextCodec.h"
#include "WireRefusal.h"
#include "WireScan.h"

#include <google/protobuf/stubs/common.h>
#include <openssl/crypto.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <stdexcept>

namespace hvtradeapi {

namespace {

const char kAddressError[] = "invalid of argument : address or port";
const char kSpiError[] = "invalid of argument : spi";
const char kOutError[] = "invalid of argument : out";

HvLogModule *hvlog()
{
    return HvLogModule::getInstance();
}

// The built-in texts, in GBK.
const std::map<int32_t, std::string> &errorTexts()
{
    // Built on the first call and left unchanged afterwards, so the pointers that getErrorMsg
    // hands out for these codes stay valid for the rest of the process.
    static const std::map<int32_t, std::string> texts = {
        { -1, "\xcd\xf8\xb9\xd8\xc1\xac\xbd\xd3\xd2\xec\xb3\xa3\xa3\xac\xc7\xeb\xd6\xd8\xd0\xc2\xc1\xac\xbd\xd3" },
        { -2,
            "\xd3\xc3\xbb\xa7\xce\xb4\xb5\xc7\xc2\xbc\xbb\xf2\xb1\xbb\xcc\xdf\xb3\xf6\xa3\xac\xc7\xeb\xd6\xd8\xd0\xc2"
            "\xb5\xc7\xc2\xbc" },
        { -3, "\xbb\xf1\xc8\xa1\xb5\xc7\xc2\xbd\xcf\xec\xd3\xa6\xb3\xac\xca\xb1\x2c\xc7\xeb\xd6\xd8\xca\xd4" },
        { -4,
            "\xbb\xf1\xc8\xa1\xbd\xc7\xc9\xab\xd0\xc5\xcf\xa2\xcf\xec\xd3\xa6\xb3\xac\xca\xb1\xa3\xac\xc7\xeb\xd6\xd8"
            "\xca\xd4" },
        { -5,
            "\xbb\xf1\xc8\xa1\xb5\xc4\xd3\xc3\xbb\xa7\xbd\xc7\xc9\xab\xb2\xbb\xd5\xfd\xc8\xb7\xa3\xac\xc7\xeb\xc1\xaa"
            "\xcf\xb5\xd2\xb5\xce\xf1\xb9\xdc\xc0\xed\xd4\xb1" },
        { -6,
            "\xbb\xf1\xc8\xa1\xb0\xf3\xb6\xa8\xbd\xbb\xd2\xd7\xd5\xcb\xbb\xa7\xcf\xec\xd3\xa6\xb3\xac\xca\xb1\xa3\xac"
            "\xc7\xeb\xd6\xd8\xca\xd4" },
        { -7,
            "\xb0\xf3\xb6\xa8\xb5\xc4\xbd\xbb\xd2\xd7\xd5\xcb\xbb\xa7\xce\xaa\x30\xa3\xac\xc7\xeb\xc1\xaa\xcf\xb5\xd2"
            "\xb5\xce\xf1\xb9\xdc\xc0\xed\xd4\xb1" },
        { -8,
            "\xbb\xf1\xc8\xa1\xbd\xbb\xd2\xd7\xd5\xcb\xbb\xa7\xcf\xec\xd3\xa6\xb3\xac\xca\xb1\xa3\xac\xc7\xeb\xd6\xd8"
            "\xca\xd4" },
        { -9, "\xd7\xca\xbd\xf0\xbb\xae\xb2\xa6\xcf\xec\xd3\xa6\xb3\xac\xca\xb1\xa3\xac\xc7\xeb\xd6\xd8\xca\xd4" },
        { -10, "\xbd\xbb\xd2\xd7\x41\x50\x49\xce\xb4\xb3\xf5\xca\xbc\xbb\xaf" },
        { -99, "\xbd\xbb\xd2\xd7\xcd\xf8\xb9\xd8\xb7\xb5\xbb\xd8\xb3\xf6\xb4\xed" },
    };
    return texts;
}

// A member's text up to its NUL, never past its width.
template <std::size_t N> std::string textOf(const char (&member)[N])
{
    return RecordText::toStdString(member);
}

// The width is deduced from the array member itself, so passing a plain char pointer does not
// compile. Texts that need an explicit length go to RecordText::fill directly.
template <std::size_t N> void put(char (&member)[N], const std::string &text)
{
    RecordText::fill(member, text);
}

// A received error text: in the local code page, at most 511 bytes.
std::string errorText(const std::string &utf8)
{
    char cut[512];
    // Converted first and cut second, so the limit counts bytes of the local code page. A text of
    // 200 Chinese characters takes 600 bytes in UTF-8 but 400 in a two-byte code page, and so fits
    // whole; cutting before the conversion would lose part of it.
    RecordText::fill(cut, toLocalCodepage(utf8));
    return cut;
}

// The role type: the digits before the first ";" (or of the whole text) as the C library reads a number.
int32_t roleTypeOf(const std::string &roleIds)
{
    // Without a ";" find gives npos and substr takes the whole text. "13;7" becomes "13" and
    // yields 13; an empty text, or one that does not start with a number, yields 0, since strtol
    // reports no error here.
    const std::string first = roleIds.substr(0, roleIds.find(';'));
    return static_cast<int32_t>(std::strtol(first.c_str(), nullptr, 10));
}

// Overwrites the characters through OPENSSL_cleanse, which the optimiser does not remove as it may
// a plain memset of dying memory. It covers the current length, so call it before the string is
// shortened, reassigned or moved from.
void wipe(std::string &text)
{
    if (!text.empty())
        OPENSSL_cleanse(&text[0], text.size());
}

// Set while a kept frame is handled on the async callback thread: its async tasks run at once, in its place.
thread_local bool t_handlingKeptFrame = false;

const char kQueueFullReason[] = "the callback queue is over its bound while the callback thread waits for a reply";

// The client sequence id that a reply echoes, wherever its message keeps it; empty when it has none.
std::string sequenceOf(const google::protobuf::Message &message, int depth = 0)
{
    // Works by reflection, so a reply type needs no code of its own here to have its id found. The
    // result serves the log line of postRefused.
    const google::protobuf::Reflection *reflection = message.GetReflection();
    std::vector<const google::protobuf::FieldDescriptor *> fields;
    // ListFields yields just the fields that are set, ordered by field number. An id left out by
    // the sender is therefore not found, rather than reported as 0 or as an empty text.
    reflection->ListFields(message, &fields);
    for (const google::protobuf::FieldDescriptor *field : fields) {
        if (field->is_repeated())
            continue;
        std::string name = field->name();
        // Underscores go and the case is folded, so that "client_seq_id" and "clientSeqId" both
        // compare as "clientseqid".
        name.erase(std::remove(name.begin(), name.end(), '_'), name.end());
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        if (name == "clientseqid") {
            switch (field->cpp_type()) {
            case google::protobuf::FieldDescriptor::CPPTYPE_STRING:
                // The text comes from the wire and ends up in the log, so it is held to 64 bytes.
                return reflection->GetString(message, field).substr(0, 64);
            case google::protobuf::FieldDescriptor::CPPTYPE_INT64:
                return std::to_string(reflection->GetInt64(message, field));
            case google::protobuf::FieldDescriptor::CPPTYPE_UINT64:
                return std::to_string(reflection->GetUInt64(message, field));
            case google::protobuf::FieldDescriptor::CPPTYPE_INT32:
                return std::to_string(reflection->GetInt32(message, field));
            case google::protobuf::FieldDescriptor::CPPTYPE_UINT32:
                return std::to_string(reflection->GetUInt32(message, field));
            default:
                break;
            }
        }
    }
    // Bounds the descent: the envelope is depth 0, and messages down to depth 3 still have their
    // own fields searched but are not entered further.
    if (depth >= 3)
        return std::string();
    // A second pass, so that an id held by the message itself wins over one nested deeper. Among
    // the nested messages the first non-empty find counts.
    for (const google::protobuf::FieldDescriptor *field : fields) {
        if (field->is_repeated() || field->cpp_type() != google::protobuf::FieldDescriptor::CPPTYPE_MESSAGE)
            continue;
        std::string found = sequenceOf(reflection->GetMessage(message, field), depth + 1);
        if (!found.empty())
            return found;
    }
    return std::string();
}

// Gate that a decoder passes before it copies a reply's list. It fails when the budget refuses
// count items of itemSize bytes, or when a refusal was set around the decoder, and in that case
// even an empty list counts as refused. On failure it overwrites the code and text in `head`, so
// readHead has to run before it: the other way round, the gateway's own code would hide the
// refusal.
bool withinListLimit(const vex::ReplyLimits &limits, int count, std::size_t itemSize, const char *tag, ResultHead &head)
{
    vex::ReplyBudget budget(limits);
    // The pending refusal is tested first, since a reply parsed without its lists has a count of
    // 0, which would pass the budget and look like a genuine empty answer.
    if (wireRefusal().empty() && budget.take(count, itemSize))
        return true;
    hvlog()->logwarn(
        "[%s]reply refused: %s", tag, wireRefusal().empty() ? budget.reason().c_str() : wireRefusal().c_str());
    head.retCode = vex::kReplyRefusedCode;
    head.retErrorInfo = errorText(vex::kReplyRefusedText);
    return false;
}

} // namespace

CTradelinkImp::CTradelinkImp()
{
    // Compares the protobuf headers used for the build with the library that is linked, and aborts
    // the process on a mismatch.
    GOOGLE_PROTOBUF_VERIFY_VERSION;
}

CTradelinkImp::~CTradelinkImp()
{
    // A program may have called destroy already; this second run then finds null pointers and has
    // nothing left to release.
    destroy();
}

// ---- Session -------------------------------------------------------------------------------------------------

void CTradelinkImp::init(const char *address, int32_t port)
{
    // A null address is turned into an empty one, so that the check after the transport has been
    // made catches both.
    const std::string text = address ? std::string(address) : std::string();
    {
        // Exclusive, because m_transport is written here while senders read it under the shared
        // lock.
        std::unique_lock<std::shared_mutex> lock(m_transportLock);
        if (!m_transport) {
            m_transport = NewHvComObj();
            HvComSetSettings(m_transport, &m_transportSettings);
            // Both lambdas hold `this`, so the transport's threads must have ended before this
            // object goes. destroy sees to that, and the destructor calls it.
            m_transport->Init([this](const tagRecDataMessage &m) { OnMsgDataReceived(m); },
                [this](const tagNotifyMessage &n) { OnMsgNotify(n); });
            // The gate keeps the raw transport pointer and so can pause or resume reading without
            // taking m_transportLock. The price is an order in destroy: the gate has to be
            // detached before the transport is freed.
            m_readGate.attach([transport = m_transport](bool paused) {
                HvComPauseReading(transport, paused ? 1 : 0);
                if (paused)
                    hvlog()->loginfo("[OnMsgDataReceived]a callback queue is over its bound: reading held back");
                else
                    hvlog()->loginfo("[OnMsgDataReceived]reading again");
            });
        }
    }
    {
        std::lock_guard<std::mutex> lock(m_textLock);
        m_address = text;
        m_port = port;
    }
    // Raised after the address has been stored but before the queues exist. Until a valid init
    // follows, post finds no queue for a received reply and returns Closed.
    if (text.empty() || port == 0)
        throw std::invalid_argument(kAddressError);
    {
        std::lock_guard<std::mutex> lock(m_dispatchLock);
        // A second init keeps queues that are already running, together with their waiting tasks.
        // A changed log threshold reaches a queue when it is constructed, whereas setQueueBound
        // also updates a live one.
        if (!m_async)
            m_async = std::make_shared<CRingDispatch>(
                "hv_asyn_thd", m_queueReport.load(), m_queueBound.load(), &m_readGate);
        if (!m_sync)
            m_sync
                = std::make_shared<CRingDispatch>("hv_syn_thd", m_queueReport.load(), m_queueBound.load(), &m_readGate);
    }
    CMachineInfo::instance();
    hvlog()->logger->info("CTradelinkImp::init, addr: {}, port: {}", text, port);
}

void CTradelinkImp::registerSpi(CTradelinkSpi *spi)
{
    if (!spi)
        throw std::invalid_argument(kSpiError);
    m_spi.store(spi);
}

void CTradelinkImp::connect(bool reconnect, bool ssl)
{
    hvlog()->logger->info("CTradelinkImp::connect, bReconnect: {}, bSsl: {}", reconnect, ssl);
    tagServerAddress server {};
    {
        // Copied out and unlocked before the transport lock is taken. Where both locks are held
        // together, as in sendBizHeartBeatReq, m_transportLock comes first and m_textLock second;
        // nesting them the other way could deadlock.
        std::lock_guard<std::mutex> lock(m_textLock);
        RecordText::fill(server.host, m_address);
        server.port = m_port;
    }
    std::shared_lock<std::shared_mutex> lock(m_transportLock);
    if (!m_transport) {
        hvlog()->logger->info("CTradelinkImp::connect without a transport: init first");
        return;
    }
    // Both flags are stored before Connect, because notices arrive on another thread and may come
    // before Connect returns. OnMsgNotify reads them to connect anew in the same way, and
    // sendLogoutReq reads m_tls to decide whether the password goes along.
    m_tls.store(ssl);
    m_reconnect.store(reconnect);
    m_transport->Connect(&server, reconnect, ssl);
}

void CTradelinkImp::destroy()
{
    // First step, so that ready() turns away new requests while the teardown runs.
    m_connected.store(false);
    IHvComModule *transport = nullptr;
    {
        // Nothing more is queued, and the queues that empty from now on reach no transport.
        std::lock_guard<std::mutex> lock(m_dispatchLock);
        for (const std::shared_ptr<CRingDispatch> &dispatch : { m_sync, m_async })
            if (dispatch)
                dispatch->close();
        m_readGate.detach();
    }
    {
        // Senders waiting for room in the transport let go first, so that the lock below comes free.
        std::shared_lock<std::shared_mutex> shared(m_transportLock);
        if (m_transport)
            HvComStopSending(m_transport);
    }
    {
        // Granted once the last sender has left its shared section. From here on ready() sees a
        // null pointer and answers TC_NOT_INITIALISED.
        std::unique_lock<std::shared_mutex> lock(m_transportLock);
        transport = m_transport;
        m_transport = nullptr;
    }
    // Freed outside the lock on purpose. Freeing joins the notify thread, which may be inside
    // OnMsgNotify waiting for m_transportLock in order to reconnect; holding the lock during the
    // join would leave the two waiting for each other.
    if (transport) {
        FreeHvComObj(transport); // joins the loop and notify threads: nothing is received after it
        hvlog()->logger->info("[destroy] release hvcommodule res");
    }
    std::shared_ptr<CRingDispatch> sync;
    std::shared_ptr<CRingDispatch> async;
    {
        // The queues are moved out under the lock and released after it. Releasing one waits for
        // its running task, and that task may need m_dispatchLock itself, for example when a kept
        // frame posts a sync reply. The same wait is the reason why a callback must not call
        // destroy: it would wait for itself.
        std::lock_guard<std::mutex> lock(m_dispatchLock);
        sync.swap(m_sync);
        async.swap(m_async);
    }
    if (sync) {
        sync.reset();
        hvlog()->logger->info("[destroy] release syn dispatch res");
    }
    if (async) {
        async.reset();
        hvlog()->logger->info("[destroy] release asy dispatch res");
    }
    // The logging module is the process's: other sessions and the caller go on logging.
}

const char *CTradelinkImp::getErrorMsg(int32_t code)
{
    const auto &texts = errorTexts();
    // Codes outside the table, among them 0 and the gateway's own codes, fall through to the text
    // that setLastError stored last.
    const auto it = texts.find(code);
    if (it != texts.end())
        return it->second.c_str();
    std::lock_guard<std::mutex> lock(m_textLock);
    return m_lastError.c_str();
}

void CTradelinkImp::applySettings(const TCTradeApiSettings &settings)
{
    tagHvComSettings transport {};
    RecordText::fill(transport.caFile, settings.caFile, RecordText::length(settings.caFile));
    transport.connectTimeoutMs = settings.connectTimeoutMs;
    transport.handshakeTimeoutMs = settings.handshakeTimeoutMs;
    // Exclusive, since init reads these settings and hands them to a new transport under the same
    // lock.
    std::unique_lock<std::shared_mutex> lock(m_transportLock);
    m_transportSettings = transport;
    if (m_transport)
        HvComSetSettings(m_transport, &m_transportSettings);
    const vex::ReplyLimits defaults;
    // Each call replaces the whole set: a member left at zero, or a negative item count, goes back
    // to its default and does not keep an earlier value. The limits are read again for each frame
    // and so take effect with the next one received.
    m_maxRecordBytes.store(settings.maxRecordBytes ? settings.maxRecordBytes : defaults.maxRecordBytes);
    m_maxListItems.store(settings.maxListItems > 0 ? settings.maxListItems : defaults.maxListItems);
    m_queueReport.store(settings.callbackQueueReport ? settings.callbackQueueReport : 100000);
}

void CTradelinkImp::setReplyWait(int32_t milliseconds)
{
    m_replyWaitMs.store(milliseconds > 0 && milliseconds <= 5000 ? milliseconds : 5000);
}

void CTradelinkImp::setQueueBound(std::uint64_t bytes)
{
    // Stored as well as applied, so that a bound set before init is picked up when the queues are
    // made.
    m_queueBound.store(bytes ? bytes : CRingDispatch::kDefaultMaxQueuedBytes);
    std::lock_guard<std::mutex> lock(m_dispatchLock);
    for (const std::shared_ptr<CRingDispatch> &dispatch : { m_sync, m_async })
        if (dispatch)
            dispatch->setMaxQueuedBytes(m_queueBound.load());
}

TCQueueState CTradelinkImp::queueState() const
{
    TCQueueState state {};
    std::lock_guard<std::mutex> lock(m_dispatchLock);
    for (const std::shared_ptr<CRingDispatch> &dispatch : { m_sync, m_async }) {
        if (!dispatch)
            continue;
        // Held bytes add up over both queues, but the peak is the larger of the two. With 3 MB
        // held and a peak of 5 MB in one, and 2 MB held and a peak of 9 MB in the other, the
        // result is 5 MB held and a peak of 9 MB, not 14 MB.
        state.queuedBytes += dispatch->queuedBytes();
        state.peakQueuedBytes = std::max(state.peakQueuedBytes, dispatch->peakQueuedBytes());
        state.heldBack += dispatch->heldBack();
    }
    state.refusedReplies = m_refusedReplies.load();
    state.droppedPushes = m_droppedPushes.load();
    return state;
}

vex::ReplyLimits CTradelinkImp::limits() const
{
    vex::ReplyLimits limits;
    // Relaxed loads are enough: each limit is a number of its own and no other data is published
    // through it.
    limits.maxRecordBytes = m_maxRecordBytes.load(std::memory_order_relaxed);
    limits.maxListItems = m_maxListItems.load(std::memory_order_relaxed);
    return limits;
}

void CTradelinkImp::setLastError(const std::string &text)
{
    std::lock_guard<std::mutex> lock(m_textLock);
    m_lastError = text;
}

int32_t CTradelinkImp::failedCode(std::int64_t retCode) const
{
    // A code whose low 32 bits are 0 would read as success.
    const int32_t low = static_cast<int32_t>(static_cast<std::uint64_t>(retCode) & 0xffffffffu);
    // A retCode of 0 or of 4294967296 has low bits of 0 and becomes -99, while 1001 stays 1001.
    // The callers in login come here after finding retCode different from 1, so the result has to
    // read as a failure.
    return low == 0 ? int32_t(TC_GATEWAY_ERROR) : low;
}

CTradelinkSpi *CTradelinkImp::spiOrDrop(const char *what) const
{
    // Loaded once and returned, so a caller tests and uses the same pointer even if registerSpi
    // replaces it meanwhile. Decoders ask for it after they have updated the session's state,
    // which therefore stays right with nobody listening.
    CTradelinkSpi *spi = m_spi.load();
    if (!spi)
        hvlog()->logwarn("[%s]no callback object registered: dropped", what);
    return spi;
}

// ---- Receive path --------------------------------------------------------------------------------------------

CRingDispatch::Posted CTradelinkImp::post(Lane lane, CRingDispatch::Task task, std::uint64_t bytes, bool deliver)
{
    // Two cases run the task on the spot: inline mode, and async work that comes out of a kept
    // frame. The second keeps arrival order, because a new post would land behind frames received
    // later. Sync tasks of a kept frame still go to their own queue. The answer is Queued in both
    // cases, even after an exception, so callers do not take their refusal path.
    if (m_inline || (t_handlingKeptFrame && lane == Lane::Async)) {
        try {
            task();
        } catch (const std::exception &e) {
            hvlog()->logerror("[OnMsgDataReceived]task failed: %s", e.what());
        }
        return CRingDispatch::Posted::Queued;
    }
    // The copied shared_ptr keeps the queue alive through the post below, although destroy may
    // swap the member out as soon as the lock is released.
    std::shared_ptr<CRingDispatch> dispatch;
    {
        std::lock_guard<std::mutex> lock(m_dispatchLock);
        dispatch = lane == Lane::Sync ? m_sync : m_async;
    }
    if (!dispatch)
        return CRingDispatch::Posted::Closed;
    return dispatch->post(std::move(task), bytes, deliver);
}

// Second attempt for a reply whose queue was over its bound: it is reduced to the part without
// lists and posted with `deliver` set. A reply is not simply dropped, since a caller may be
// waiting for it, and a refusal tells it more than a timeout would.
void CTradelinkImp::postRefused(Lane lane, int type, void (CTradelinkImp::*decoder)(const kal::KalMessage &),
    std::shared_ptr<kal::KalMessage> envelope, const char *body, int length)
{
    // Read from the full envelope before that is let go below; the log line needs it to name the
    // request concerned.
    const std::string sequence = sequenceOf(*envelope);
    // Parsed anew from the body without its lists: a cleared list would keep its entries allocated for reuse.
    auto head = std::make_shared<kal::KalMessage>();
    std::string rest;
    if (!hvlegacy::WireScan::withoutLists(kal::KalMessage::descriptor(), body, length, rest)
        || !head->ParseFromString(rest)) {
        // Nothing to leave out: delivered as it came, past the bound (its caller may be waiting for it).
        const std::uint64_t held = envelope->SpaceUsedLong();
        post(
            lane, [this, decoder, envelope] { (this->*decoder)(*envelope); }, held, true);
        return;
    }
    envelope.reset(); // the parsed lists go once the receive path lets go of them
    m_refusedReplies.fetch_add(1, std::memory_order_relaxed);
    hvlog()->logwarn("[OnMsgDataReceived]reply %d (sequence %s) refused: %s", type,
        sequence.empty() ? "none" : sequence.c_str(), kQueueFullReason);
    const std::uint64_t held = head->SpaceUsedLong();
    post(
        lane,
        [this, decoder, head] {
            // Set around the decoder so that withinListLimit refuses the reply instead of
            // reporting an empty list. It is cleared again right after, or the next reply decoded
            // here would be refused as well.
            setWireRefusal(kQueueFullReason);
            (this->*decoder)(*head);
            setWireRefusal(std::string());
        },
        held, true);
}

void CTradelinkImp::postPushPart(CRingDispatch::Task task, std::uint64_t bytes)
{
    // Here `deliver` is left at its default, so a full queue answers Over and the part is dropped.
    // Closed means the session is being torn down or has no queue, and counts as no drop.
    if (post(Lane::Async, std::move(task), bytes) != CRingDispatch::Posted::Over)
        return;
    // fetch_add returns the value before the addition, hence the + 1 to include this drop in the
    // total.
    const std::uint64_t total = m_droppedPushes.fetch_add(1, std::memory_order_relaxed) + 1;
    // A count of 0 means no line is due now. Otherwise n is the number to report, so a flood of
    // drops does not bring one log line each.
    if (const std::uint64_t n = m_pushDropReport.count())
        hvlog()->logwarn("[OnMsgDataReceived]%llu push parts dropped (%llu in all): %s",
            static_cast<unsigned long long>(n), static_cast<unsigned long long>(total), kQueueFullReason);
}

void CTradelinkImp::OnMsgDataReceived(const tagRecDataMessage &message)
{
    if (!message.data || message.length < 1)
        return;
    // Once reading is held back, bodies that still arrive are kept unparsed, because a parsed
    // envelope can take many times the memory of its bytes. They join the async queue behind what
    // came before them.
    if (!m_inline && m_readGate.paused())
        keepFrame(message.data, message.length);
    else
        handleFrame(message.data, message.length);
}

void CTradelinkImp::keepFrame(const char *data, int length)
{
    auto frame = std::make_shared<hvlegacy::KeptFrame>(m_readGate, data, std::size_t(length));
    // Counted at its raw length and posted with `deliver` set, so the frame is taken even over the
    // bound. Dropping it could lose a reply, as its type is not known before it is parsed.
    post(
        Lane::Async,
        [this, frame] {
            // Sets the flag for the length of this one task. The destructor clears it even when
            // handleFrame throws; a flag left on would make later async posts from this thread run
            // in place instead of being queued.
            struct Handling
            {
                Handling() { t_handlingKeptFrame = true; }
                ~Handling() { t_handlingKeptFrame = false; }
            } handling;
            handleFrame(frame->body().data(), int(frame->body().size()));
        },
        std::uint64_t(length), true);
}

void CTradelinkImp::handleFrame(const char *data, int length)
{
    tagRecDataMessage message {};
    message.data = const_cast<char *>(data);
    message.length = length;
    auto envelope = std::make_shared<kal::KalMessage>();
    // A body that could pass the limits (one longer than the item limit, or large enough to build more than the
    // memory limit) is scanned whole before it is parsed. One past the limits is parsed without any of its
    // oversized lists and refused whole by its decoder.
    std::string refusal;
    std::string rest; // what is parsed of a body the scan refused: the body without what it refused
    const vex::ReplyLimits bounds = limits();
    if (hvlegacy::WireScan::needsScan(kal::KalMessage::descriptor(), message.length, bounds)) {
        hvlegacy::WireScan scan(bounds);
        if (!scan.within(kal::KalMessage::descriptor(), message.data, message.length)) {
            refusal = scan.reason();
            rest = scan.stripped(kal::KalMessage::descriptor(), message.data, message.length);
            // With nothing parsable left there is no message type to pick a decoder by, so the
            // refusal can be logged but not delivered.
            if (rest.empty() || !envelope->ParseFromString(rest)) {
                hvlog()->logwarn("[OnMsgDataReceived]reply refused: %s", refusal.c_str());
                return;
            }
        }
    }
    // Skipped after a refusal, because the envelope already holds the stripped body and parsing
    // the full one would bring the oversized lists back. A body that is no valid message is
    // dropped without a log line.
    if (refusal.empty() && !envelope->ParseFromArray(message.data, message.length))
        return;
    const int type = envelope->messagetype();
    hvlog()->logdebug("[OnMsgDataReceived]messagetype: %d", type);
    if (!kal::KalMessageType_IsValid(type))
        return;
    using Decoder = void (CTradelinkImp::*)(const kal::KalMessage &);
    Decoder decoder = nullptr;
    // Async unless a case says otherwise. The cases that switch to Sync are the replies a blocked
    // call waits for: the steps of login, and transfer. A new reply type that some call waits for
    // has to do the same, or that call times out when it is made from inside a callback.
    Lane lane = Lane::Async;
    switch (type) {
    case kal::LoginReplyMsg:
        decoder = &CTradelinkImp::decodeLoginReplyMsg;
        lane = Lane::Sync;
        break;
    case kal::LogoutReplyMsg:
        decoder = &CTradelinkImp::decodeLogoutReply;
        break;
    case kal::RoleInfoReplyMsg:
        decoder = &CTradelinkImp::decodeRoleInfoReplyMsg;
        lane = Lane::Sync;
        break;
    case kal::TradingAccBindingReplyMsg:
        decoder = &CTradelinkImp::decodeTradingAccBindingReplyMsg;
        lane = Lane::Sync;
        break;
    case kal::TradingAccountReplyMsg:
        decoder = &CTradelinkImp::decodeTradingAccountReplyMsg;
        lane = Lane::Sync;
        break;
    case kal::FundAccountReplyMsg:
        decoder = &CTradelinkImp::decodeFundAccountQueryMsg;
        lane = Lane::Sync;
        break;
    // Request and answer share this message type; sendBizHeartBeatReq sends it under the same
    // number.
    case kal::BizHeartbeatMsg:
        decoder = &CTradelinkImp::decodeBizHeartbeatReplyMsg;
        break;
    case kal::StockAccountReplyMsg:
        decoder = &CTradelinkImp::decodeStockAccountReplyMsg;
        lane = Lane::Sync;
        break;
    case kal::MdcSecurityInfoReplyMsg:
        decoder = &CTradelinkImp::decodeMdcSecurityInfoReplyMsg;
        break;
    case kal::NoLoginMsg:
        // Holds nothing received, but counts what it costs itself: a flood of them is bounded as any other.
        postPushPart([this] { decodeNoLoginMsg(); }, 0);
        return;
    case kal::TransferReplyMsg:
        decoder = &CTradelinkImp::decodeTransferReplyMsg;
        lane = Lane::Sync;
        break;
    case kal::TransferQueryReplyMsg:
        decoder = &CTradelinkImp::decodeTransferQueryReplyMsg;
        break;
    case kal::AllFundReplyMsg:
        decoder = &CTradelinkImp::decodeAllFundReplyMsg;
        break;
    case kal::EntrustResponseMsg:
        decoder = &CTradelinkImp::decodeKalEntrustReplyMsg;
        break;
    case kal::SingleCancellationResponseMsg:
        decoder = &CTradelinkImp::decodeKalSingleCancelReplyMsg;
        break;
    case kal::QueryBalanceResponseMsg:
        decoder = &CTradelinkImp::decodeKalQueryFundReplyMsg;
        break;
    case kal::StockQueryResponseMsg:
        decoder = &CTradelinkImp::decodeKalQueryStockReplyMsg;
        break;
    case kal::QueryEntrustResponseMsg:
        decoder = &CTradelinkImp::decodeKalQueryEntrustReplyMsg;
        break;
    case kal::QueryExecutionResponseMsg:
        decoder = &CTradelinkImp::decodeKalQueryExecutionReplyMsg;
        break;
    case kal::CreditEntrustResponseMsg:
        decoder = &CTradelinkImp::decodeKalCreditEntrustReplyMsg;
        break;
    case kal::CreditContractInfoQueryResponseMsg:
        decoder = &CTradelinkImp::decodeKalQueryCreditContractInfoReplyMsg;
        break;
    case kal::TrellonTransactionPushMsg:
        // No caller waits for a push, so one over the limits ends with a log line and there is no
        // refused delivery. An accepted push goes to splitPush and skips the common post below.
        if (!refusal.empty()) {
            hvlog()->logwarn("[OnMsgDataReceived]push refused: %s", refusal.c_str());
            return;
        }
        splitPush(*envelope);
        return;
    // Known types without a decoder, such as the request types that this client sends itself, are
    // ignored.
    default:
        return;
    }
    // What the queue counts: the parsed envelope, many times the body's length for lists of small entries.
    const std::uint64_t held = envelope->SpaceUsedLong();
    CRingDispatch::Posted posted;
    if (!refusal.empty()) {
        posted = post(
            lane,
            [this, decoder, envelope, refusal] {
                // The envelope parsed without its oversized lists, but its decoder must not take
                // it for complete. The reason travels with the task, is visible while the decoder
                // runs and is cleared for the next one.
                setWireRefusal(refusal);
                (this->*decoder)(*envelope);
                setWireRefusal(std::string());
            },
            held);
    } else {
        posted = post(
            lane, [this, decoder, envelope] { (this->*decoder)(*envelope); }, held);
    }
    // Over means the queue did not take the task, so the reply is tried again in its reduced form.
    // If the scan had already stripped the body, the stripped text is the one passed on, so that
    // the refused lists are not walked again.
    if (posted == CRingDispatch::Posted::Over) {
        if (refusal.empty())
            postRefused(lane, type, decoder, envelope, message.data, message.length);
        else
            postRefused(lane, type, decoder, envelope, rest.data(), int(rest.size()));
    }
}

void CTradelinkImp::OnMsgNotify(const tagNotifyMessage &notice)
{
    TCMessageNotify record;
    std::memset(&record, 0, sizeof record);
    record.type = notice.type;
    record.port = notice.port;
    RecordText::fill(record.ip, notice.ip, RecordText::length(notice.ip));
    RecordText::fill(record.text, notice.text, RecordText::length(notice.text));
    switch (notice.type) {
    case HVCOM_NOTIFY_CONNECTED:
        // Set before the callback runs, so that a program which reacts to this notice by sending a
        // request passes the check in ready().
        m_connected.store(true);
        break;
    case HVCOM_NOTIFY_DISCONNECTED:
    case HVCOM_NOTIFY_CONNECT_ERROR:
    case HVCOM_NOTIFY_SEND_ERROR:
    case HVCOM_NOTIFY_SOCKET_CLOSED:
        m_connected.store(false);
        break;
    default:
        break;
    }
    if (CTradelinkSpi *spi = m_spi.load()) {
        // An exception from the callback stops here. Otherwise it would leave through the
        // transport's notify thread, and the reconnect below would not take place.
        try {
            spi->onMessageNotify(&record);
        } catch (...) {
            hvlog()->logerror("[OnMsgNotify]the callback of notice %d failed", notice.type);
        }
    }
    // The transport retries failed attempts by itself, but a link that was up and went down is connected anew here.
    const bool lost = notice.type == HVCOM_NOTIFY_DISCONNECTED || notice.type == HVCOM_NOTIFY_SEND_ERROR
        || notice.type == HVCOM_NOTIFY_SOCKET_CLOSED;
    // HVCOM_NOTIFY_CONNECT_ERROR clears m_connected above but is not counted as lost: asking for a
    // connection here too would double the transport's own retry.
    if (lost && m_reconnect.load()) {
        tagServerAddress server {};
        {
            // Read after the callback, so that an address it set through init is the one connected
            // to.
            std::lock_guard<std::mutex> lock(m_textLock);
            RecordText::fill(server.host, m_address);
            server.port = m_port;
        }
        std::shared_lock<std::shared_mutex> lock(m_transportLock);
        if (m_transport)
            m_transport->Connect(&server, true, m_tls.load());
    }
}

// ---- Send step -----------------------------------------------------------------------------------------------

int32_t CTradelinkImp::ready(bool needsLogin) const
{
    // The caller holds m_transportLock at least shared and keeps it until its send has returned;
    // otherwise destroy could take the transport away between this check and its use. The order of
    // the checks decides the code: no transport gives -10 even though the link is down too, and a
    // link that is down gives -1 even when nobody is logged in.
    if (!m_transport)
        return TC_NOT_INITIALISED;
    if (!m_connected.load())
        return TC_NOT_CONNECTED;
    // The steps of login pass false, because m_loggedIn becomes true when login has finished and
    // not before.
    if (needsLogin && !m_loggedIn.load())
        return TC_NOT_LOGGED_IN;
    return TC_OK;
}

int32_t CTradelinkImp::send(const kal::KalMessage &envelope, bool secret)
{
    // ByteSizeLong also stores the sizes of the nested messages, which
    // SerializeWithCachedSizesToArray relies on. The envelope must not change between the two
    // calls, or the lengths written would not fit the data.
    const std::size_t size = envelope.ByteSizeLong();
    std::string body(size, '\0');
    envelope.SerializeWithCachedSizesToArray(reinterpret_cast<std::uint8_t *>(&body[0]));
    tagSendDataMessage record {};
    record.type = envelope.messagetype();
    record.flags = 2;
    record.body = &body[0];
    record.bodyLength = static_cast<int32_t>(size);
    const bool sent = m_transport->SendData(&record, 0) == 1;
    // For a request with a password the serialised body is one more copy of it. It is wiped after
    // SendData has returned, whether or not the transport took it; the copy inside the envelope is
    // the caller's to wipe.
    if (secret)
        wipe(body);
    if (sent)
        return TC_OK;
    // The transport logged why (the link went down, or the gateway took no data for its send wait).
    hvlog()->logerror("[send]request %d dropped by the transport", record.type);
    return TC_NOT_CONNECTED;
}

void CTradelinkImp::fillTerminal(am::TerminalParam *terminal)
{
    char mac[24] = {};
    m_transport->GetMac(mac, sizeof mac);
    // The last byte is set by hand, so the text ends inside the buffer even if the call filled it
    // completely. The local address below gets the same treatment.
    mac[23] = '\0';
    char local[64] = {};
    m_transport->GetLocalAddress(local);
    local[63] = '\0';
    terminal->set_macaddress(mac);
    terminal->set_ipaddress(local);
    terminal->set_clientversion(kClientVersion);
    terminal->set_clienttype(3);
}

void CTradelinkImp::buildTerminalInfo()
{
    {
        // Built once per session and reused by later logins. The lock is released while the
        // transport is asked for its addresses, so two threads may both get past this test; the
        // second test further down lets the first result stand.
        std::lock_guard<std::mutex> lock(m_textLock);
        if (!m_terminalInfo.empty())
            return;
    }
    char local[64] = {};
    const unsigned port = m_transport->GetLocalAddress(local);
    // Leaves 15 characters, the length of the longest dotted IPv4 address, 255.255.255.255.
    local[15] = '\0';
    char macs[241] = {};
    // One byte less than the array is offered, so the zero at its end survives; the text is then
    // cut to 64 characters.
    m_transport->GetAllMacs(macs, 240);
    macs[64] = '\0';
    const std::string info = terminalInfo(local, port, macs, CMachineInfo::instance());
    hvlog()->logdebug("getReqAddress: %s", info.c_str());
    std::lock_guard<std::mutex> lock(m_textLock);
    if (m_terminalInfo.empty()) {
        m_terminalInfo = info;
        m_localAddress = local;
    }
}

// ---- Account-manager requests --------------------------------------------------------------------------------

int32_t CTradelinkImp::sendLoginReq(const TCLoginReq &req)
{
    // Held shared until the function returns, as in the other requests, so that the transport
    // cannot be freed in the middle of a send. Several requests may still leave at the same time.
    std::shared_lock<std::shared_mutex> lock(m_transportLock);
    if (const int32_t rc = ready(false))
        return rc;
    buildTerminalInfo();
    kal::KalMessage envelope;
    envelope.set_messagetype(kal::LoginMsg);
    am::LoginParam *login = envelope.mutable_loginparam();
    login->set_username(textOf(req.userName));
    {
        // The clear text lives in this inner scope and is wiped before anything is sent. The
        // enciphered form in the envelope is wiped after the send.
        std::string clear = textOf(req.password);
        login->set_password(m_cipher.encryptText(clear));
        wipe(clear);
    }
    fillTerminal(login->mutable_termiparam());
    const int32_t rc = send(envelope, true);
    wipe(*login->mutable_password());
    hvlog()->loginfo("[sendLoginReq]username: %s", textOf(req.userName).c_str());
    return rc;
}

int32_t CTradelinkImp::sendLogoutReq(const TCLoginReq &req)
{
    std::shared_lock<std::shared_mutex> lock(m_transportLock);
    // Asked without the login check, so a logout can also follow a login that broke off halfway.
    // m_loggedIn stays as it is until the gateway confirms with a reply.
    if (const int32_t rc = ready(false))
        return rc;
    kal::KalMessage envelope;
    envelope.set_messagetype(kal::LogoutMsg);
    am::LoginParam *logout = envelope.mutable_loginparam();
    logout->set_username(textOf(req.userName));
    // The gateway reads the logout's password as it stands; it goes out over a verified TLS link only.
    const bool tls = m_tls.load();
    // Written in place: a temporary copy of a short password would keep it in its own buffer, unwiped.
    if (tls)
        logout->mutable_password()->assign(req.password, RecordText::length(req.password));
    fillTerminal(logout->mutable_termiparam());
    const int32_t rc = send(envelope, tls);
    // If no password was set, mutable_password creates an empty field here. That is harmless,
    // because the envelope has already been serialised, and wiping an empty text does nothing.
    wipe(*logout->mutable_password());
    if (!tls)
        hvlog()->logwarn("[sendLogoutReq]plain link: the logout goes without its password");
    hvlog()->loginfo("[sendLogoutReq]username: %s", textOf(req.userName).c_str());
    return rc;
}

int32_t CTradelinkImp::sendBizHeartBeatReq(const char *userName)
{
    std::shared_lock<std::shared_mutex> lock(m_transportLock);
    if (const int32_t rc = ready(false))
        return rc;
    hvlog()->logdebug("[sendBizHeartBeatReq]send heartbeat request");
    kal::KalMessage envelope;
    envelope.set_messagetype(kal::BizHeartbeatMsg);
    kal::BizHeartbeat *beat = envelope.mutable_bizheartbeat();
    beat->set_username(userName ? userName : "");
    {
        // Taken while the transport lock is held, in the usual order. The address is still empty
        // before the first login request, since buildTerminalInfo fills it there.
        std::lock_guard<std::mutex> text(m_textLock);
        beat->set_ipaddress(m_localAddress);
    }
    return send(envelope, false);
}

int32_t CTradelinkImp::sendMDCSecurityInfo(const TCUserReq &req)
{
    std::shared_lock<std::shared_mutex> lock(m_transportLock);
    if (const int32_t rc = ready(true))
        return rc;
    kal::KalMessage envelope;
    envelope.set_messagetype(kal::MdcSecurityInfoQueryMsg);
    am::UserParam *user = envelope.mutable_mdcsecurityinforequest();
    user->set_username(textOf(req.userName));
    user->set_roletype(req.roleType);
    user->mutable_termiparam()->set_clienttype(3);
    hvlog()->loginfo("[sendMDCSecurityInfo]username: %s, roletype: %d", textOf(req.userName).c_str(), req.roleType);
    return send(envelope, false);
}

namespace {

void fillUser(am::UserParam *user, const std::string &name, int32_t roleType)
{
    user->set_username(name);
    user->set_roletype(roleType);
}

} // namespace

int32_t CTradelinkImp::sendRoleReq(const std::string &user, int32_t roleType)
{
    std::shared_lock<std::shared_mutex> lock(m_transportLock);
    if (const int32_t rc = ready(false))
        return rc;
    kal::KalMessage envelope;
    envelope.set_messagetype(kal::RoleInfoMsg);
    am::RoleParam *role = envelope.mutable_roleparam();
    fillUser(role->mutable_userparam(), user, roleType);
    // Calling a mutable accessor marks the sub-message as present even when nothing is put into
    // it, so the gateway receives an empty role instead of none. The seemingly idle
    // mutable_fundaccount call in sendFundAccountReq has the same effect.
    role->mutable_role();
    role->set_roleid(roleType);
    hvlog()->loginfo("[sendRoleReq]UserName: %s,  RoleType: %d.", user.c_str(), roleType);
    return send(envelope, false);
}

int32_t CTradelinkImp::sendUserTradingAccountBindingReq(const std::string &user, int32_t roleType)
{
    std::shared_lock<std::shared_mutex> lock(m_transportLock);
    if (const int32_t rc = ready(false))
        return rc;
    kal::KalMessage envelope;
    envelope.set_messagetype(kal::TradingAccBindingMsg);
    am::UserTradingAccountBindingsParam *binding = envelope.mutable_usertradingaccountbindingsparam();
    fillUser(binding->mutable_userparam(), user, roleType);
    binding->mutable_usertradingaccountbinding()->set_username(user);
    hvlog()->loginfo("[sendUserTradingAccountBindingReq]UserName: %s, RoleType: %d.", user.c_str(), roleType);
    return send(envelope, false);
}

int32_t CTradelinkImp::sendTradingAccountReq(const std::string &user, int32_t roleType, const std::string &account)
{
    std::shared_lock<std::shared_mutex> lock(m_transportLock);
    if (const int32_t rc = ready(false))
        return rc;
    kal::KalMessage envelope;
    envelope.set_messagetype(kal::TradingAccountQueryMsg);
    am::TradingAccountParam *param = envelope.mutable_tradingaccountparam();
    fillUser(param->mutable_userparam(), user, roleType);
    am::TradingAccount *trading = param->mutable_tradingaccount();
    trading->mutable_registdate(); // both dates always go out, 0 s
    trading->mutable_canceldate();
    param->set_account(account);
    hvlog()->loginfo("[sendTradingAccountReq]UserName: %s, TradeAccount: %s, RoleType: %d.", user.c_str(),
        account.c_str(), roleType);
    return send(envelope, false);
}

int32_t CTradelinkImp::sendFundAccountReq(const std::string &user, int32_t roleType, const std::string &account)
{
    std::shared_lock<std::shared_mutex> lock(m_transportLock);
    if (const int32_t rc = ready(false))
        return rc;
    kal::KalMessage envelope;
    envelope.set_messagetype(kal::FundAccountQueryMsg);
    am::FundAccountParam *param = envelope.mutable_fundaccountparam();
    fillUser(param->mutable_userparam(), user, roleType);
    param->mutable_fundaccount();
    param->set_account(account);
    hvlog()->loginfo("[sendFundAccountReq]UserName: %s, FundAccount: %s, RoleType: %d.", user.c_str(), "", roleType);
    return send(envelope, false);
}

int32_t CTradelinkImp::sendStockAccountQryReq(const std::string &user, int32_t roleType, const std::string &fundAccount)
{
    std::shared_lock<std::shared_mutex> lock(m_transportLock);
    if (const int32_t rc = ready(false))
        return rc;
    kal::KalMessage envelope;
    envelope.set_messagetype(kal::StockAccountQueryMsg);
    am::StockAccountParam *param = envelope.mutable_stockaccountparam();
    fillUser(param->mutable_userparam(), user, roleType);
    fillTerminal(param->mutable_userparam()->mutable_termiparam());
    param->mutable_stockaccount()->set_fundaccount(fundAccount);
    hvlog()->loginfo("[sendStockAccountQryReq]UserName: %s, FundAccount: %s, RoleType: %d.", user.c_str(),
        fundAccount.c_str(), roleType);
    return send(envelope, false);
}

// ---- Login ---------------------------------------------------------------------------------------------------

int32_t CTradelinkImp::login(const TCLoginReq &req, TCLoginAccountInfo *out)
{
    // Refused before the conversation, not at its end with the gateway's session open.
    if (!out)
        throw std::invalid_argument(kOutError);
    {
        // An early look, so that a login without a link fails at once and does not first queue
        // behind another login. The lock is let go again before the waits, and each request takes
        // it anew; held across them it would block destroy for the whole conversation.
        std::shared_lock<std::shared_mutex> lock(m_transportLock);
        if (const int32_t rc = ready(false))
            return rc;
    }
    // One login at a time: there is a single slot per reply kind, and a second conversation would
    // renew a slot the first is still waiting on.
    std::lock_guard<std::mutex> loginLock(m_loginLock);
    const std::string user = textOf(req.userName);
    // Read from before the first request: a reply read while the reading is held back would wait its turn in the
    // callback queue, behind the callback that may be the one calling.
    hvlegacy::ReadGate::Waiting waiting(&m_readGate);

    // Renewed before the request leaves. The reply is decoded on another thread and could arrive
    // before this one goes on; a slot renewed afterwards would throw it away and login would time
    // out. The later steps keep the same order.
    m_loginReply.renew(user);
    if (const int32_t rc = sendLoginReq(req))
        return rc;
    std::optional<LoginReplyRecord> login = m_loginReply.wait(replyWait());
    if (!login)
        return TC_LOGIN_TIMEOUT;
    // In the gateway's replies 1 means success, unlike this interface, where 0 does. failedCode
    // makes sure that a failing code does not come back as 0.
    if (login->retCode != 1) {
        hvlog()->logerror("[login]login failed, retcode: %lld, errorinfo: %s, length: %zu",
            static_cast<long long>(login->retCode), login->retErrorInfo.c_str(), login->retErrorInfo.size());
        setLastError(login->retErrorInfo);
        return failedCode(login->retCode);
    }
    const int32_t roleType = roleTypeOf(login->roleIds);

    // Renewed with an empty key, because decodeRoleInfoReplyMsg has no user name to echo and
    // passes an empty text.
    m_roleReply.renew(std::string());
    if (const int32_t rc = sendRoleReq(user, roleType))
        return rc;
    std::optional<RoleReplyRecord> role = m_roleReply.wait(replyWait());
    if (!role)
        return TC_ROLE_TIMEOUT;
    if (role->retCode != 1) {
        setLastError(role->retErrorInfo);
        return failedCode(role->retCode);
    }
    // Looks at the first role alone, and an empty list passes: {13, 5} and {} go on, while {5, 13}
    // ends in TC_WRONG_ROLE.
    if (!role->roleTypes.empty() && role->roleTypes.front() != 13)
        return TC_WRONG_ROLE;

    m_bindingReply.renew(user);
    if (const int32_t rc = sendUserTradingAccountBindingReq(user, roleType))
        return rc;
    std::optional<BindingReplyRecord> binding = m_bindingReply.wait(replyWait());
    if (!binding)
        return TC_BINDING_TIMEOUT;
    if (binding->retCode != 1) {
        setLastError(binding->retErrorInfo);
        return failedCode(binding->retCode);
    }
    if (binding->tradingAccounts.empty())
        return TC_NO_TRADE_ACCOUNT;

    const int32_t count = static_cast<int32_t>(binding->tradingAccounts.size());
    // First write to `out`, so the error returns above leave it untouched. Pointers from an
    // earlier login are overwritten, not freed; a caller that reuses the record passes it to
    // freeLoginAccountInfo beforehand.
    std::memset(out, 0, sizeof *out);
    put(out->userName, user);
    out->roleType = roleType;
    out->pkTraderUserinfo = login->pkTraderUserinfo;
    out->tradeAccountCount = count;
    // The trailing () zeroes the entries. An account whose details cannot be fetched thus keeps a
    // null array and a count of 0, which freeLoginAccountInfo copes with.
    out->tradeAccounts = new TCTradeAccountInfo[std::size_t(count)]();
    // A failure on one account is logged and the next one is tried; login still succeeds. Each
    // account can cost three waits on top of the three above, so with two accounts and 5 s per
    // wait login may take up to (3 + 2 * 3) * 5 = 45 s.
    for (int32_t i = 0; i < count; ++i)
        fetchAccount(user, roleType, binding->tradingAccounts[std::size_t(i)], out->tradeAccounts[i]);

    m_loggedIn.store(true);
    hvlog()->logdebug("Login return");
    return TC_OK;
}

void CTradelinkImp::fetchAccount(const std::string &user, int32_t roleType, const std::string &a, TCTradeAccountInfo &t)
{
    // Written before any request, so the entry names its account even if a later step stops. The
    // rest fills up as the three queries succeed: the asset type after the first, fund account and
    // client id after the second, the stock accounts after the third.
    put(t.tradeAccount, a);

    m_tradingAccountReply.renew(a);
    if (sendTradingAccountReq(user, roleType, a) != 0)
        return;
    std::optional<TradingAccountReplyRecord> trading = m_tradingAccountReply.wait(replyWait());
    if (!trading) {
        hvlog()->logerror("get trade account timeout, trade account: %s", a.c_str());
        return;
    }
    if (trading->retCode != 1) {
        hvlog()->logerror("get trade account error, retcode: %lld, trade account: %s",
            static_cast<long long>(trading->retCode), a.c_str());
        return;
    }
    if (trading->items.empty()) {
        hvlog()->logerror("get trade account error, tradingAccountSize is %d, trade account: %s, ", 0, a.c_str());
        return;
    }
    const TradingAccountItem &r = trading->items.front();
    if (r.isDeleted || !r.enableStatus) {
        hvlog()->logerror("get trade account error, trade account: %s is deleted or disenable", a.c_str());
        return;
    }
    t.fundAccountType = r.assetProp == "0" ? 0 : r.assetProp == "7" ? 7 : 999;

    const std::string f = r.fundAccount;
    // The first reply names the fund account, which becomes the key of the next two queries. This
    // is why the three steps cannot run side by side.
    m_fundAccountReply.renew(f);
    if (sendFundAccountReq(user, roleType, f) != 0)
        return;
    std::optional<FundAccountReplyRecord> fund = m_fundAccountReply.wait(replyWait());
    if (!fund) {
        hvlog()->logerror("get fund account timeout, fund account: %s", f.c_str());
        return;
    }
    if (fund->retCode != 1) {
        hvlog()->logerror("get fund account error, fund account: %s, retcode: %lld, errorinfo: %s", f.c_str(),
            static_cast<long long>(fund->retCode), fund->retErrorInfo.c_str());
        return;
    }
    if (fund->items.empty()) {
        hvlog()->logerror("get fund account error, fundAccountSize is %d, fund account: %s, ", 0, f.c_str());
        return;
    }
    const FundAccountItem &u = fund->items.front();
    if (u.isDelete || u.enableStatus != 1) {
        hvlog()->logerror("get fund account error, fund account: %s is deleted or disable", f.c_str());
        return;
    }
    // Filled in after the fund account has proved to exist and be enabled, so a non-empty
    // fundAccount in the result means that this step succeeded.
    put(t.fundAccount, f);
    put(t.clientId, u.clientId);

    m_stockAccountReply.renew(f);
    if (sendStockAccountQryReq(user, roleType, f) != 0)
        return;
    std::optional<StockAccountReplyRecord> stock = m_stockAccountReply.wait(replyWait());
    if (!stock) {
        hvlog()->logerror("get stock account timeout, fund account: %s", f.c_str());
        return;
    }
    if (stock->retCode != 1) {
        hvlog()->logerror("get stock account error, fund account: %s, retcode: %lld, errorinfo: %s", f.c_str(),
            static_cast<long long>(stock->retCode), stock->retErrorInfo.c_str());
        return;
    }
    if (stock->items.empty()) {
        hvlog()->logerror("get stock account error, accountListSize is %d, fund account: %s, ", 0, f.c_str());
        return;
    }
    const std::size_t n = stock->items.size();
    // Ownership passes to the caller with the record; freeLoginAccountInfo releases it with
    // delete[], so the allocation has to stay a new[].
    t.stockAccounts = new TCStockAccountInfo[n]();
    t.stockAccountCount = static_cast<int32_t>(n);
    for (std::size_t j = 0; j < n; ++j) {
        put(t.stockAccounts[j].stockAccount, stock->items[j].stockAccount);
        t.stockAccounts[j].exchangeType = stock->items[j].exchangeType;
        put(t.stockAccounts[j].currency, stock->items[j].currency);
    }
}

// ---- Account-manager replies ---------------------------------------------------------------------------------

namespace {

// A template because the reply messages have accessors of the same name but no common base that
// declares them.
template <typename Reply> void readHead(ResultHead &head, const Reply &reply)
{
    head.retCode = reply.retcode();
    head.retErrorInfo = errorText(reply.reterrorinfo());
}

// A text of a list item, cut at 63 bytes as its member would be.
std::string item(const std::string &text)
{
    // The same cut applies to the texts echoed to the reply slots. The keys they are matched
    // against come from 64-byte members or from this function, so an overlong name is shortened on
    // the reply's side too.
    char cut[64];
    RecordText::fill(cut, text);
    return cut;
}

} // namespace

void CTradelinkImp::decodeLoginReplyMsg(const kal::KalMessage &message)
{
    const am::LoginReply &in = message.loginreply();
    LoginReplyRecord out;
    readHead(out, in);
    out.userName = item(in.userinfo().username());
    out.roleIds = item(in.userinfo().roleids());
    out.pkTraderUserinfo = in.userinfo().pktraderuserinfo();
    hvlog()->loginfo("[decodeLoginReplyMsg], UserName: %s, RetCode: %d, RetErrorInfo: %s", out.userName.c_str(),
        static_cast<int32_t>(out.retCode), out.retErrorInfo.c_str());
    // Copied before `out` is moved into the call; a reference into the record could be read after
    // its text has gone.
    const std::string echo = out.userName;
    // False when no login takes the reply, for example one that arrives after its wait has run
    // out. It is dropped, so it cannot answer a later request.
    if (!m_loginReply.fulfil(std::move(out), echo))
        hvlog()->logdebug("[decodeLoginReplyMsg]no login waits for this reply: dropped");
}

void CTradelinkImp::decodeRoleInfoReplyMsg(const kal::KalMessage &message)
{
    const am::RoleReply &in = message.rolereply();
    RoleReplyRecord out;
    readHead(out, in);
    // Charged per role at 4 * 2 + 64 * 2 + 512 = 648 bytes, although just the type is kept. At the
    // default limits 200000 roles come to 129600000 bytes, below 256 MiB, so the item limit is the
    // one reached first.
    if (withinListLimit(limits(), in.role_size(), sizeof(int32_t) * 2 + 64 * 2 + 512, "decodeRoleInfoReplyMsg", out)) {
        for (const am::Role &role : in.role())
            out.roleTypes.push_back(role.roletype());
    }
    hvlog()->loginfo("[decodeRoleInfoReplyMsg]retcode: %lld, errorinfo: %s, roleSize: %d",
        static_cast<long long>(out.retCode), out.retErrorInfo.c_str(), int(out.roleTypes.size()));
    if (!m_roleReply.fulfil(std::move(out), std::string()))
        hvlog()->logdebug("[decodeRoleInfoReplyMsg]no login waits for this reply: dropped");
}

void CTradelinkImp::decodeTradingAccBindingReplyMsg(const kal::KalMessage &message)
{
    const am::UserTradingAccountBindingReply &in = message.usertradingaccountbindingreply();
    BindingReplyRecord out;
    readHead(out, in);
    std::string echo;
    if (withinListLimit(limits(), in.usertradingaccountbinding_size(), sizeof(TCTradeAccountInfo),
            "decodeTradingAccBindingReplyMsg", out)) {
        for (const am::UserTradingAccountBinding &b : in.usertradingaccountbinding())
            out.tradingAccounts.push_back(item(b.tradingaccount()));
        // The reply has no user name of its own, so the first binding supplies the echo. An empty
        // or refused list leaves it empty.
        if (in.usertradingaccountbinding_size() > 0)
            echo = item(in.usertradingaccountbinding(0).username());
    }
    hvlog()->loginfo("[decodeTradingAccBindingReplyMsg]retcode: %lld, bindsize: %d",
        static_cast<long long>(out.retCode), int(out.tradingAccounts.size()));
    if (!m_bindingReply.fulfil(std::move(out), echo))
        hvlog()->logdebug("[decodeTradingAccBindingReplyMsg]no login waits for this reply: dropped");
}

void CTradelinkImp::decodeTradingAccountReplyMsg(const kal::KalMessage &message)
{
    const am::TradingAccountReply &in = message.tradingaccountreply();
    TradingAccountReplyRecord out;
    readHead(out, in);
    if (withinListLimit(limits(), in.tradingaccount_size(), 64 * 5 + 16 + 128 * 3 + 512 + 32,
            "decodeTradingAccountReplyMsg", out)) {
        for (const am::TradingAccount &a : in.tradingaccount()) {
            TradingAccountItem i;
            i.account = item(a.account());
            i.fundAccount = item(a.fundaccount());
            {
                // Has its own buffer because this text may be up to 127 bytes long, where item()
                // would stop at 63.
                char prop[128];
                RecordText::fill(prop, a.assetprop());
                i.assetProp = prop;
            }
            i.enableStatus = a.enablestatus();
            i.isDeleted = a.isdeleted();
            out.items.push_back(std::move(i));
        }
    }
    // The account the reply answers: its own id when it gives one, else its first account.
    std::string echo = item(in.tradingaccountid());
    if (echo.empty() && !out.items.empty())
        echo = out.items.front().account;
    hvlog()->loginfo("[decodeTradingAccountReplyMsg]retcode: %lld, accountSize: %d",
        static_cast<long long>(out.retCode), int(out.items.size()));
    // Read before fulfil, so that the log names what was awaited when the reply came in, even if
    // the login thread renews the slot in between.
    const std::string awaited = m_tradingAccountReply.key();
    if (!m_tradingAccountReply.fulfil(std::move(out), echo))
        hvlog()->logwarn(
            "[decodeTradingAccountReplyMsg]reply for %s dropped, waiting for %s", echo.c_str(), awaited.c_str());
}

void CTradelinkImp::decodeFundAccountQueryMsg(const kal::KalMessage &message)
{
    const am::FundAccountReply &in = message.fundaccountreply();
    FundAccountReplyRecord out;
    readHead(out, in);
    if (withinListLimit(limits(), in.fundaccount_size(), 64 * 8 + 128 + 512 + 64, "decodeFundAccountQueryMsg", out)) {
        for (const am::FundAccount &a : in.fundaccount()) {
            FundAccountItem i; // the fund account's password is not kept
            i.account = item(a.account());
            i.clientId = item(a.clientid());
            i.enableStatus = a.enablestatus();
            i.isDelete = a.isdelete();
            out.items.push_back(std::move(i));
        }
    }
    const std::string echo = out.items.empty() ? std::string() : out.items.front().account;
    hvlog()->loginfo("[decodeFundAccountQueryMsg]retcode: %lld, fundAccountSize: %d",
        static_cast<long long>(out.retCode), int(out.items.size()));
    const std::string awaited = m_fundAccountReply.key();
    if (!m_fundAccountReply.fulfil(std::move(out), echo))
        hvlog()->logwarn(
            "[decodeFundAccountQueryMsg]reply for %s dropped, waiting for %s", echo.c_str(), awaited.c_str());
}

void CTradelinkImp::decodeStockAccountReplyMsg(const kal::KalMessage &message)
{
    const am::StockAccountReply &in = message.stockaccountreply();
    StockAccountReplyRecord out;
    readHead(out, in);
    if (withinListLimit(
            limits(), in.stockaccount_size(), sizeof(TCStockAccountInfo) + 64, "decodeStockAccountReplyMsg", out)) {
        for (const am::StockAccount &a : in.stockaccount()) {
            StockAccountItem i;
            i.stockAccount = item(a.stockaccount());
            i.fundAccount = item(a.fundaccount());
            i.exchangeType = a.exchangetype();
            i.currency = item(a.currency());
            out.items.push_back(std::move(i));
        }
    }
    // Matched by the fund account and not by the stock account, since that is what the query was
    // sent for and what its slot was renewed with.
    const std::string echo = out.items.empty() ? std::string() : out.items.front().fundAccount;
    hvlog()->loginfo("[decodeStockAccountReplyMsg]retcode: %lld, accountListSize: %d",
        static_cast<long long>(out.retCode), int(out.items.size()));
    const std::string awaited = m_stockAccountReply.key();
    if (!m_stockAccountReply.fulfil(std::move(out), echo))
        hvlog()->logwarn(
            "[decodeStockAccountReplyMsg]reply for %s dropped, waiting for %s", echo.c_str(), awaited.c_str());
}

void CTradelinkImp::decodeLogoutReply(const kal::KalMessage &message)
{
    const am::Reply &in = message.reply();
    TCLogoutReply out;
    std::memset(&out, 0, sizeof out);
    out.retCode = in.retcode();
    put(out.retErrorInfo, toLocalCodepage(in.reterrorinfo()));
    // The session counts as logged in until the gateway confirms the logout with 1; after a
    // refused logout, requests that need a login go on working. This happens before the callback,
    // which then already sees the new state.
    if (out.retCode == 1)
        m_loggedIn.store(false);
    hvlog()->logwarn(
        "[decodeLogoutReply], RetCode: %lld, RetErrorInfo: %s", static_cast<long long>(out.retCode), out.retErrorInfo);
    if (CTradelinkSpi *spi = spiOrDrop("decodeLogoutReply"))
        spi->onLogoutReply(&out);
}

void CTradelinkImp::decodeNoLoginMsg()
{
    // The gateway says the session is not logged in, whoever listens.
    m_loggedIn.store(false);
    hvlog()->logwarn("[decodeNoLoginMsg]");
    if (CTradelinkSpi *spi = spiOrDrop("decodeNoLoginMsg"))
        spi->onNoLoginReply();
}

void CTradelinkImp::decodeBizHeartbeatReplyMsg(const kal::KalMessage &message)
{
    const kal::BizHeartbeat &in = message.bizheartbeat();
    TCBizHeartbeatReply out;
    std::memset(&out, 0, sizeof out);
    put(out.userName, in.username());
    out.retCode = in.retcode();
    put(out.errorInfo, in.errorinfo());
    RecordText::fill(out.kpmrSiteNo, in.kpmrsiteno(), 4);
    hvlog()->logdebug("[decodeBizHeartbeatReplyMsg]");
    if (CTradelinkSpi *spi = spiOrDrop("decodeBizHeartbeatReplyMsg"))
        spi->onBizHeartbeatReply(&out);
}

void CTradelinkImp::decodeMdcSecurityInfoReplyMsg(const kal::KalMessage &message)
{
    const am::MdcSecurityInfoReply &in = message.mdcsecurityinforeply();
    TCMdcSecurityInfoReply out;
    std::memset(&out, 0, sizeof out);
    // The limit check reports through a ResultHead, which the plain record is not. Code and text
    // are collected here and copied to `out` after the check, so a refusal reaches the callback in
    // place of the gateway's result.
    ResultHead head;
    readHead(head, in);
    std::vector<TCMdcSecurityInfoField> items;
    if (withinListLimit(limits(), in.mdcsecurityinfo_size(), sizeof(TCMdcSecurityInfoField),
            "decodeMdcSecurityInfoReplyMsg", head)) {
        // Sized once before the loop. The vector owns the array that the callback receives, which
        // is why that array is gone when the decoder returns.
        items.resize(std::size_t(in.mdcsecurityinfo_size()));
        for (int i = 0; i < in.mdcsecurityinfo_size(); ++i) {
            const am::MdcSecurityInfo &s = in.mdcsecurityinfo(i);
            TCMdcSecurityInfoField &f = items[std::size_t(i)];
            std::memset(&f, 0, sizeof f);
            f.securityType = s.securitytype();
            put(f.securitySubType, s.securitysubtype());
            f.exchangeType = s.exchangetype();
            put(f.stockCode, s.stockcode());
            put(f.cnCode, s.cncode());
            put(f.stockName, toLocalCodepage(s.stockname()));
            f.finStatus = s.finstatus();
            f.sloStatus = s.slostatus();
            put(f.optionContractId, s.optioncontractid());
            put(f.optionContractMultiplierUnit, s.optioncontractmultiplierunit());
        }
    }
    out.retCode = head.retCode;
    put(out.retErrorInfo, head.retErrorInfo);
    out.count = static_cast<int32_t>(items.size());
    // data() of an empty vector may be non-null, so the empty case is set to null explicitly.
    out.items = items.empty() ? nullptr : items.data();
    if (CTradelinkSpi *spi = spiOrDrop("decodeMdcSecurityInfoReplyMsg"))
        spi->onQueryMDCSecurityInfoReply(&out);
}

} // namespace hvtradeapi

// ---- Exported ------------------------------------------------------------------------------------------------

CTradelink *CTradelink::createTradeApi()
{
    return new hvtradeapi::CTradelinkImp();
}

extern "C" {

void destroyTradeApi(CTradelink *api)
{
    // The cast is needed: CTradelink declares no virtual destructor, so deleting through the base
    // pointer would be undefined behaviour. It also means that `api` must come from
    // createTradeApi. Deleting null does nothing.
    delete static_cast<hvtradeapi::CTradelinkImp *>(api);
}

void freeLoginAccountInfo(TCLoginAccountInfo *info)
{
    if (!info)
        return;
    // The inner arrays go first, while the entries that point to them still exist. Entries without
    // stock accounts hold null, which delete[] accepts.
    for (int32_t i = 0; info->tradeAccounts && i < info->tradeAccountCount; ++i)
        delete[] info->tradeAccounts[i].stockAccounts;
    delete[] info->tradeAccounts;
    // Cleared after the release, so a second call on the same record finds nothing to free.
    info->tradeAccounts = nullptr;
    info->tradeAccountCount = 0;
}

int setTradeApiSettings(CTradelink *api, const TCTradeApiSettings *settings)
{
    if (!api || !settings)
        return 0;
    // applySettings is not part of the CTradelink interface, so the exported function casts to the
    // implementation; the other settings and state functions below do the same.
    static_cast<hvtradeapi::CTradelinkImp *>(api)->applySettings(*settings);
    return 1;
}

int setTradeApiReplyWait(CTradelink *api, int32_t milliseconds)
{
    if (!api)
        return 0;
    static_cast<hvtradeapi::CTradelinkImp *>(api)->setReplyWait(milliseconds);
    return 1;
}
}

extern "C" {

int setTradeApiQueueBound(CTradelink *api, uint64_t bytes)
{
    if (!api)
        return 0;
    static_cast<hvtradeapi::CTradelinkImp *>(api)->setQueueBound(bytes);
    return 1;
}

int getTradeApiQueueState(CTradelink *api, TCQueueState *out)
{
    if (!api || !out)
        return 0;
    *out = static_cast<hvtradeapi::CTradelinkImp *>(api)->queueState();
    return 1;
}
}
