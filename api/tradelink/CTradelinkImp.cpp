#include "CTradelinkImp.h"

#include "CRingDispatch.h"
#include "IHvComModule.h"
#include "ProtobufLog.h"
#include "RecordText.h"
#include "ReplyHandlers.h"
#include "ReplyScan.h"
#include "TerminalInfo.h"
#include "TradeEnumConvert.h"
#include "TradelinkLog.h"
#include "trade.pb.h"

#include <QSettings>
#include <QStandardPaths>
#include <RecordTextQt.h>

#include <google/protobuf/arena.h>
#include <google/protobuf/stubs/common.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <vector>

Q_LOGGING_CATEGORY(lcTradelink, "vex.tradelink")

using namespace com::halvanesec::trellon::plenwise::model;

namespace {

struct AwaitedReply;

// Process-wide state shared by every client object. Never destroyed, so a late transport or worker
// thread at process exit cannot touch a destroyed mutex.
struct Globals
{
    std::mutex dispatcherMutex;
    std::shared_ptr<CRingDispatch> dispatcher;
    QMutex siteCodeMutex;
    QString siteCode = QStringLiteral("HKb0");
    bool reqAddressStale = false;
    int liveClients = 0; // guarded by dispatcherMutex; the last client to go takes the dispatcher with it
    // The replies callers wait for (keepReadingForReply). Looked at for every reply read, without the lock while
    // no caller waits for one.
    std::mutex awaitedMutex;
    std::vector<AwaitedReply *> awaited; // guarded by awaitedMutex
    std::atomic<int> awaitedCount { 0 };
    // Replies read so far: each reply's number tells whether it was read before a waiting request went out.
    std::atomic<std::uint64_t> repliesRead { 0 };
    std::atomic<tradelink::detail::ReplyNumberedHook> replyNumbered { nullptr };
};

Globals &globals()
{
    static Globals *const g = new Globals;
    return *g;
}

std::shared_ptr<CRingDispatch> currentDispatcher()
{
    std::lock_guard<std::mutex> lock(globals().dispatcherMutex);
    return globals().dispatcher;
}

// One caller's wait for a reply of one type, and of one client sequence id where the reply carries it: reading is
// kept open on the dispatcher while it lives.
struct AwaitedReply final : CTradelinkReplyWait
{
    AwaitedReply(std::shared_ptr<CRingDispatch> on, int replyType, std::string clientSeqId);
    ~AwaitedReply() override;
    bool replyRead() const override { return read; }

    const std::shared_ptr<CRingDispatch> dispatcher;
    const int type;
    const std::string seqId; // empty: any reply of the type
    const std::uint64_t from; // replies read before the wait began: none of them is the awaited one
    std::atomic<bool> read { false };
    std::atomic<int> readSince { 0 }; // replies of the type (and id) read past `from`, this one's own or not

    std::uint64_t readMark() const override { return from; }
    int repliesReadSince() const override { return readSince.load(); }
};

AwaitedReply::AwaitedReply(std::shared_ptr<CRingDispatch> on, int replyType, std::string clientSeqId)
    : dispatcher(std::move(on))
    , type(replyType)
    , seqId(std::move(clientSeqId))
    , from(globals().repliesRead.load())
{
    dispatcher->holdOpen(1);
    if (type == 0)
        return;
    std::lock_guard<std::mutex> lock(globals().awaitedMutex);
    globals().awaited.push_back(this);
    ++globals().awaitedCount;
}

AwaitedReply::~AwaitedReply()
{
    if (type != 0) {
        std::lock_guard<std::mutex> lock(globals().awaitedMutex);
        std::vector<AwaitedReply *> &awaited = globals().awaited;
        awaited.erase(std::remove(awaited.begin(), awaited.end(), this), awaited.end());
        --globals().awaitedCount;
    }
    // Closed on the dispatcher it was opened on, whatever runs by then.
    dispatcher->holdOpen(-1);
}

// The client sequence id a reply echoes, for the reply types that carry the id of their request; null for others.
const std::string *replySeqId(const KalMessage &envelope)
{
    switch (envelope.messagetype()) {
    case FundAccLoginResultMsg:
        return &envelope.fundaccloginresult().clientseqid();
    case ValidateFundAccPwdResultMsg:
        return &envelope.validatefundaccpwdreply().clientseqid();
    default:
        return nullptr;
    }
}

// Whether a reply, just read as number `mark`, is one a caller waits for; it is then told read, and a later one is not
// taken for it. A wait that names a client sequence id takes only the reply echoing it, where the reply type carries
// one (a reply that echoes no id is taken by its type, as before the gateways echoed it). A reply read before the
// wait began answers an earlier request. Every wait the reply fits counts it, taken or not.
bool takeAwaited(const KalMessage &envelope, std::uint64_t mark)
{
    if (globals().awaitedCount.load() == 0)
        return false;
    const int type = envelope.messagetype();
    bool taken = false;
    std::lock_guard<std::mutex> lock(globals().awaitedMutex);
    for (AwaitedReply *wait : globals().awaited) {
        if (wait->type != type || mark <= wait->from)
            continue;
        if (!wait->seqId.empty()) {
            const std::string *seqId = replySeqId(envelope);
            if (seqId && !seqId->empty() && *seqId != wait->seqId)
                continue;
        }
        ++wait->readSince;
        if (taken || wait->read)
            continue;
        wait->read = true;
        taken = true;
    }
    return taken;
}

// The number of the reply whose callback runs on this thread.
thread_local std::uint64_t t_calledBackMark = 0;

struct CalledBack
{
    explicit CalledBack(std::uint64_t mark)
        : previous(t_calledBackMark)
    {
        t_calledBackMark = mark;
    }
    ~CalledBack() { t_calledBackMark = previous; }
    CalledBack(const CalledBack &) = delete;
    CalledBack &operator=(const CalledBack &) = delete;

    const std::uint64_t previous;
};

bool takeStale()
{
    QMutexLocker lock(&globals().siteCodeMutex);
    return globals().reqAddressStale;
}

} // namespace

CTradelinkImp::CTradelinkImp()
    : m_terminal(std::make_unique<vex::TerminalInfo>(vex::TerminalInfo::Style::Trade))
    , m_heartbeats(std::make_shared<vex::HeartbeatWatch>(
          QSettings().value(QStringLiteral("tradelink/heartbeatMissLimit")).toInt(),
          QSettings()
              .value(QStringLiteral("tradelink/heartbeatMinGapMs"), vex::HeartbeatWatch::kDefaultMinGapMs)
              .toInt()))
    , m_queueBound(QSettings()
                       .value(QStringLiteral("tradelink/callbackQueueBytes"), qulonglong(kDefaultCallbackQueueBytes))
                       .toULongLong())
    , m_cipher(StringCipher::fromSettings())
{
    vex::installProtobufLogHandler();
    const int sendWaitMs = QSettings().value(QStringLiteral("tradelink/sendWaitMs")).toInt();
    if (sendWaitMs > 0) {
        tagHvComSettings settings {};
        settings.sendWaitMs = sendWaitMs;
        m_transportSettings = std::make_shared<const tagHvComSettings>(settings);
    }
    std::lock_guard<std::mutex> lock(globals().dispatcherMutex);
    ++globals().liveClients;
}

// Frees what release would, without stopping the shared dispatcher under clients that still live.
CTradelinkImp::~CTradelinkImp()
{
    m_readingHold.stop();
    std::shared_ptr<IHvComModule> module;
    {
        QMutexLocker lock(&m_mutex);
        module.swap(m_netHandle);
    }
    if (module)
        HvComStopSending(module.get());
    module.reset();
    std::shared_ptr<CRingDispatch> dispatcher;
    {
        std::lock_guard<std::mutex> lock(globals().dispatcherMutex);
        if (--globals().liveClients == 0)
            dispatcher.swap(globals().dispatcher);
    }
    if (dispatcher)
        dispatcher->stop();
    m_terminal->waitForMachineProbe();
}

CTradelink *CTradelink::createTradeApi()
{
    // Built against the runtime of this system; the check only guards against a mismatched runtime.
    GOOGLE_PROTOBUF_VERIFY_VERSION;
    return new CTradelinkImp();
}

// ---------------------------------------------------------------------------------------------------
// Life cycle

void CTradelinkImp::init(const char *address, int port, const char *ipLookupUrl)
{
    {
        QMutexLocker lock(&m_mutex);
        if (!m_netHandle) {
            IHvComModule *module = NewHvComObj();
            if (m_transportSettings)
                HvComSetSettings(module, m_transportSettings.get());
            const vex::ReplyLimits limits = m_replyLimits;
            const std::shared_ptr<vex::HeartbeatWatch> watch = m_heartbeats;
            module->Init([limits, watch](const tagRecDataMessage &m) { onRecData(m, limits, watch.get()); },
                [watch](const tagNotifyMessage &n) { onNotify(n, watch.get()); });
            m_netHandle = std::shared_ptr<IHvComModule>(module, [](IHvComModule *m) {
                m->Disconnect();
                FreeHvComObj(m);
            });
        }
        m_address = address ? QString::fromUtf8(address) : QString();
        m_port = QStringLiteral("%1").arg(port);
        if (m_address.isEmpty() || m_port.isEmpty())
            throw std::invalid_argument("invalid of argument : address or port");
        m_headerFlag = true;
    }
    m_terminal->setIpLookupUrl(ipLookupUrl ? QString::fromUtf8(ipLookupUrl) : QString(), true);
    std::shared_ptr<CRingDispatch> dispatcher;
    {
        std::lock_guard<std::mutex> lock(globals().dispatcherMutex);
        if (!globals().dispatcher)
            globals().dispatcher = std::make_shared<CRingDispatch>();
        dispatcher = globals().dispatcher;
    }
    holdReadingWith(dispatcher);
    m_terminal->startMachineProbe();
}

void CTradelinkImp::holdReadingWith(const std::shared_ptr<CRingDispatch> &dispatcher)
{
    std::size_t bound = 0;
    std::shared_ptr<IHvComModule> module;
    {
        QMutexLocker lock(&m_mutex);
        bound = m_queueBound;
        module = m_netHandle;
    }
    // The queue is shared by the clients of the process: when it is full, none of them reads. The listener is
    // taken off before the transport goes, so it never reaches a freed one.
    IHvComModule *raw = module.get();
    const std::shared_ptr<vex::HeartbeatWatch> watch = m_heartbeats;
    m_readingHold.follow(dispatcher, bound, [raw, watch](bool hold) {
        if (hold)
            qCInfo(lcTradelink) << "[tradelink] callback queue full, reading held back";
        else
            qCInfo(lcTradelink) << "[tradelink] callback queue drained, reading goes on";
        watch->holdBack(hold);
        HvComPauseReading(raw, hold ? 1 : 0);
    });
}

void CTradelinkImp::initWithTerminalInfo(
    const char *address, int port, const char *ipLookupUrl, const char *terminalInfo, bool headerFlag)
{
    init(address, port, ipLookupUrl);
    QMutexLocker lock(&m_mutex);
    m_terminalInfoPreset = true;
    m_reqAddress = terminalInfo ? QString::fromUtf8(terminalInfo) : QString();
    m_headerFlag = headerFlag;
}

void CTradelinkImp::registerSpi(CTradeCenterSpi *spi)
{
    if (!spi)
        throw std::invalid_argument("invalid of argument : spi");
    tradelink::detail::setRegisteredSpi(spi);
}

void CTradelinkImp::connect(bool reconnect, bool ssl)
{
    tagServerAddress server;
    std::memset(&server, 0, sizeof server);
    std::shared_ptr<IHvComModule> module;
    {
        QMutexLocker lock(&m_mutex);
        module = m_netHandle;
        if (!module)
            throw std::domain_error("netHandle is nullptr");
        const QByteArray host = m_address.toUtf8();
        std::memcpy(server.host, host.constData(), std::min<std::size_t>(host.size(), sizeof server.host - 1));
        bool ok = false;
        server.port = m_port.toInt(&ok, 10);
        if (!ok)
            server.port = 0;
        m_tls = ssl;
    }
    module->Connect(&server, reconnect, ssl);
}

void CTradelinkImp::release()
{
    m_readingHold.stop();
    std::shared_ptr<IHvComModule> module;
    {
        QMutexLocker lock(&m_mutex);
        module.swap(m_netHandle);
    }
    // Disconnects and frees the transport here unless a request on another thread still holds it; that
    // request, let go at once from a wait for room, then does so on its way out, and frames it still
    // delivers find no dispatcher.
    if (module)
        HvComStopSending(module.get());
    module.reset();
    std::shared_ptr<CRingDispatch> dispatcher;
    {
        std::lock_guard<std::mutex> lock(globals().dispatcherMutex);
        dispatcher.swap(globals().dispatcher);
    }
    if (dispatcher)
        dispatcher->stop();
    // No probe thread may outlive the client's active life (it would run into the process's exit).
    m_terminal->waitForMachineProbe();
}

QString CTradelinkImp::getClientFeatureCode()
{
    {
        QMutexLocker lock(&m_mutex);
        if (m_terminalInfoPreset || !takeStale())
            return m_reqAddress;
    }
    return getReqAddress();
}

void CTradelinkImp::getUserCfgInfo(QString &userName, QString &mac, QString &internetIp)
{
    userName = QStandardPaths::writableLocation(QStandardPaths::HomeLocation).split(QLatin1Char('/')).last();
    mac.clear();
    if (const std::shared_ptr<IHvComModule> module = transport()) {
        char buffer[20] = {};
        module->GetMac(buffer, sizeof buffer);
        mac = RecordText::toQString(buffer);
    }
    internetIp = getInternetIpAddress();
}

QString CTradelinkImp::getEncryt(QString text)
{
    const QByteArray out = m_cipher.encryptText(text.toLocal8Bit());
    return QString::fromLocal8Bit(out.constData(), static_cast<int>(qstrnlen(out.constData(), out.size())));
}

QString CTradelinkImp::getDecryt(QString text)
{
    QByteArray clear;
    try {
        clear = m_cipher.decryptText(text.toLocal8Bit());
    } catch (const std::exception &) {
        // A damaged stored text reads as no password rather than ending the caller.
        return QString();
    }
    return QString::fromLocal8Bit(clear.constData(), static_cast<int>(qstrnlen(clear.constData(), clear.size())));
}

std::shared_ptr<IHvComModule> CTradelinkImp::transport() const
{
    QMutexLocker lock(&m_mutex);
    return m_netHandle;
}

std::shared_ptr<IHvComModule> CTradelinkImp::requireTransport() const
{
    std::shared_ptr<IHvComModule> module = transport();
    if (!module)
        throw std::domain_error("netHandle is nullptr");
    return module;
}

// ---------------------------------------------------------------------------------------------------
// Site code

QString CTradelinkImp::currentSiteCode()
{
    QMutexLocker lock(&globals().siteCodeMutex);
    return globals().siteCode;
}

void CTradelinkImp::updateSiteCode(const QString &code)
{
    QMutexLocker lock(&globals().siteCodeMutex);
    if (globals().siteCode != code) {
        globals().siteCode = code;
        globals().reqAddressStale = true;
    }
}

// ---------------------------------------------------------------------------------------------------
// Terminal identification

void CTradelinkImp::setSystemInfo(std::shared_ptr<vex::ISystemInfo> info)
{
    m_terminal->setSystemInfo(std::move(info));
}

void CTradelinkImp::setIpLookupRetryInterval(std::chrono::milliseconds interval)
{
    m_terminal->setIpLookupRetryInterval(interval);
}

QString CTradelinkImp::getCpuId()
{
    return m_terminal->machine().cpuId;
}

QString CTradelinkImp::getDiskSerialNumber()
{
    return m_terminal->machine().diskSerial;
}

QString CTradelinkImp::getSystemDiskInfo()
{
    return m_terminal->machine().systemDisk;
}

QString CTradelinkImp::httpGet(const QString &url)
{
    return vex::httpGet(url);
}

QString CTradelinkImp::getInternetIpAddress()
{
    return m_terminal->internetAddress();
}

QString CTradelinkImp::getClientVersion()
{
    return m_terminal->clientVersion();
}

QString CTradelinkImp::getReqAddress()
{
    const QString text = m_terminal->build(currentSiteCode(), [this] {
        const std::shared_ptr<IHvComModule> module = transport();
        return module ? m_terminal->readConnection(*module) : vex::TerminalInfo::Connection();
    });
    qCDebug(lcTradelink).noquote() << "getReqAddress: " + text;

    {
        QMutexLocker lock(&m_mutex);
        m_reqAddress = text;
    }
    {
        QMutexLocker lock(&globals().siteCodeMutex);
        globals().reqAddressStale = false;
    }
    return text;
}

// ---------------------------------------------------------------------------------------------------
// Send path

QString CTradelinkImp::featureCodeForRequest()
{
    return getClientFeatureCode();
}

void CTradelinkImp::fillCommonRequestParams(CommonRequestParams &params, const TSCommonRequestParamsField &record)
{
    // Proto3 strings must be valid UTF-8: characters outside ASCII go out as "?" (an ASCII machine
    // sends exactly the bytes it always did).
    QByteArray code = featureCodeForRequest().toLatin1();
    for (char &c : code) {
        if (static_cast<unsigned char>(c) >= 0x80)
            c = '?';
    }
    const std::string feature(code.constData(), code.size());
    params.set_reqaddress(feature);
    params.set_branchcode(RecordText::toStdString(record.branchCode));
    params.set_custid(RecordText::toStdString(record.custId));
    params.set_clientfeaturecode(feature);
    params.set_fundaccount(RecordText::toStdString(record.fundAccount));
    params.set_clientseqid(RecordText::toStdString(record.clientSeqId));
    params.set_tradername(RecordText::toStdString(record.traderName));
    params.set_stockacc(RecordText::toStdString(record.stockAcc));
    params.set_opstation(RecordText::toStdString(record.opStation));
    params.set_assetprop(RecordText::toStdString(record.assetProp));
    params.set_countertype(static_cast<CounterType>(convertCounterTypeToWire(record.counterType)));
}

void CTradelinkImp::packSendRecord(const KalMessage &envelope, tagSendDataMessage &record)
{
    std::memset(&record, 0, sizeof record);
    record.type = envelope.messagetype();
    const std::size_t size = envelope.ByteSizeLong();
    record.bodyLength = static_cast<int32_t>(size);
    record.body = new char[size ? size : 1];
    envelope.SerializeWithCachedSizesToArray(reinterpret_cast<uint8_t *>(record.body));
    bool headerFlag;
    {
        QMutexLocker lock(&m_mutex);
        headerFlag = m_headerFlag;
    }
    record.flags = headerFlag ? 2 : 0x8002;
}

void CTradelinkImp::releaseSendRecord(tagSendDataMessage &record)
{
    delete[] record.ext;
    delete[] record.body;
    record.ext = nullptr;
    record.body = nullptr;
}

bool CTradelinkImp::isLinkUp()
{
    return HvComIsConnected(requireTransport().get()) == 1;
}

void CTradelinkImp::send(const KalMessage &envelope)
{
    const std::shared_ptr<IHvComModule> module = requireTransport();
    tagSendDataMessage record;
    packSendRecord(envelope, record);
    struct Release
    {
        tagSendDataMessage &r;
        ~Release() { releaseSendRecord(r); }
    } guard { record };
    // Read before the hand-over: the write of this very request may be the one that finds the link gone, and the
    // transport marks it down before it returns.
    const bool upBefore = HvComIsConnected(module.get()) == 1;
    if (module->SendData(&record, 0) != 0)
        return;
    // While the link is down the transport drops what it is handed, as ever: the caller learns of the link from
    // its notices. A drop of a request handed over while the link was up (the gateway took no data for the whole
    // send wait, the client is being released, or its write met the link's failure) is told to the caller, so that
    // no request passes for sent that was not.
    if (upBefore || HvComIsConnected(module.get()) == 1) {
        qCWarning(lcTradelink) << "[tradelink] request" << record.type << "not sent: the transport dropped it";
        throw CTradelinkNotSent(record.type);
    }
}

// ---------------------------------------------------------------------------------------------------
// Transport callbacks

void CTradelinkImp::setReplyLimits(const vex::ReplyLimits &limits)
{
    QMutexLocker lock(&m_mutex);
    m_replyLimits = limits;
}

void CTradelinkImp::setTransportSettings(const tagHvComSettings &settings)
{
    QMutexLocker lock(&m_mutex);
    m_transportSettings = std::make_shared<const tagHvComSettings>(settings);
}

void CTradelinkImp::setCallbackQueueBound(std::size_t bytes)
{
    QMutexLocker lock(&m_mutex);
    m_queueBound = bytes;
}

std::shared_ptr<CTradelinkReplyWait> CTradelinkImp::keepReadingForReply(int replyType, const std::string &clientSeqId)
{
    std::shared_ptr<CRingDispatch> dispatcher = currentDispatcher();
    if (!dispatcher)
        return nullptr;
    return std::make_shared<AwaitedReply>(std::move(dispatcher), replyType, clientSeqId);
}

std::uint64_t CTradelinkImp::repliesRead()
{
    return globals().repliesRead.load();
}

void tradelink::detail::setReplyNumberedHook(ReplyNumberedHook hook)
{
    globals().replyNumbered.store(hook);
}

std::uint64_t CTradelink::calledBackReadMark()
{
    return t_calledBackMark;
}

bool CTradelinkImp::readingHeldBack()
{
    const std::shared_ptr<CRingDispatch> dispatcher = currentDispatcher();
    return dispatcher && dispatcher->holdingBack();
}

std::size_t CTradelinkImp::callbackQueueBytes()
{
    const std::shared_ptr<CRingDispatch> dispatcher = currentDispatcher();
    return dispatcher ? dispatcher->heldBytes() : 0;
}

void CTradelinkImp::setHeartbeatMissLimit(int limit, int minGapMs)
{
    m_heartbeats->setMissLimit(limit, minGapMs);
}

int CTradelinkImp::unansweredHeartbeats() const
{
    return m_heartbeats->unanswered();
}

namespace {

const vex::ReplySchema &replySchema()
{
    // Never destroyed, so that a frame still arriving while the process exits finds it.
    static const vex::ReplySchema &schema = *new vex::ReplySchema(KalMessage::descriptor());
    return schema;
}

// Parses the body again without its lists into a new `envelope`, refused through `check`, with what it keeps outside
// its arena in `outsideArena`; keeps the envelope as it is when it has no lists to leave out.
void refuseForRoom(const tagRecDataMessage &message, std::shared_ptr<KalMessage> &envelope, vex::ReplyCheck &check,
    std::uint64_t &outsideArena)
{
    std::string rest;
    if (!vex::withoutLists(replySchema(), message.data, message.length, rest))
        return;
    // What is left may still be large (long texts): its arena is sized as a received body's would be.
    const char *body = rest.data();
    int length = int(rest.size());
    std::string kept;
    vex::ReplyCheck left(check.limits);
    vex::ParseEstimate estimate;
    if (!vex::readBeforeParse(replySchema(), check.limits, body, length, kept, left, &estimate))
        return;
    std::shared_ptr<KalMessage> refused = vex::parseInArena<KalMessage>(body, length, estimate);
    if (!refused)
        return;
    envelope = std::move(refused);
    outsideArena = vex::outsideArena(replySchema(), body, length, estimate);
    check.refusal = "the callback queue holds more than twice its bound";
}

// A frame body as its envelope and handler; false when the body is no envelope of a known type. The handler
// stays null for envelopes that are dropped. A body that could pass the reply limits is read on the wire first:
// one with a list past them is parsed without that list and its reply refused through `check`, as its budget
// would refuse it, so that no body costs more than its limits before it is refused. The envelope shares the arena it
// is parsed into; `estimate`, when given, receives what the scan found the parse to take (none: the body needed no
// scan, and was parsed as it came).
bool parseFrame(const tagRecDataMessage &message, const vex::ReplyLimits &limits, std::shared_ptr<KalMessage> &envelope,
    tradelink::detail::Handler &handler, vex::ReplyCheck &check, vex::ParseEstimate *estimate = nullptr)
{
    handler = nullptr;
    if (message.length <= 0 || !message.data)
        return false;
    const char *body = message.data;
    int length = message.length;
    std::string kept;
    vex::ParseEstimate found;
    if (!vex::readBeforeParse(replySchema(), limits, body, length, kept, check, &found))
        return false;
    if (estimate)
        *estimate = found;
    envelope = vex::parseInArena<KalMessage>(body, length, found);
    if (!envelope)
        return false;
    if (!KalMessageType_IsValid(envelope->messagetype()))
        return false;
    qCDebug(lcTradelink) << "messagetype:" << envelope->messagetype();
    handler = tradelink::detail::handlerFor(*envelope);
    return true;
}

} // namespace

bool CTradelinkImp::onRecData(
    const tagRecDataMessage &message, const vex::ReplyLimits &limits, vex::HeartbeatWatch *watch)
{
    std::shared_ptr<KalMessage> envelope;
    tradelink::detail::Handler handler = nullptr;
    vex::ReplyCheck check;
    vex::ParseEstimate estimate;
    if (!parseFrame(message, limits, envelope, handler, check, &estimate))
        return false;
    if (watch && envelope->messagetype() == BizHeartbeatMsg)
        watch->answered();
    if (!handler)
        return true;
    // After release (or before a successful init) there is no dispatcher: the frame is dropped.
    const std::shared_ptr<CRingDispatch> dispatcher = currentDispatcher();
    if (!dispatcher)
        return true;
    std::size_t bytes = 0;
    if (std::function<void()> task = tradelink::detail::preparedPush(*envelope, bytes)) {
        dispatcher->post(std::move(task), bytes);
        return true;
    }
    // What the envelope keeps on the heap besides its arena: the scan's figure, or a walk over the body as it came
    // that builds nothing.
    std::uint64_t outsideArena = vex::outsideArena(replySchema(), message.data, message.length, estimate);
    // While a caller waits for a reply, reading goes on up to twice the bound; what the last read brings beyond it
    // has a reply's lists left out and the reply refused, as one too large is, so the queue stays near the mark and
    // the waiting caller still finds its answer. The reply a caller waits for is kept whole (one reply past the
    // mark, as large as the reply limits let it be). Pushes have no reply to carry a refusal and are kept, as is
    // every frame already read when no caller waits.
    const std::uint64_t mark = globals().repliesRead.fetch_add(1, std::memory_order_relaxed) + 1;
    if (const tradelink::detail::ReplyNumberedHook hook = globals().replyNumbered.load(std::memory_order_relaxed))
        hook(envelope->messagetype(), mark);
    const bool awaited = takeAwaited(*envelope, mark);
    if (!awaited && dispatcher->heldOpen() && dispatcher->bound() != 0
        && dispatcher->heldBytes() > 2 * dispatcher->bound() && envelope->messagetype() != TrellonTransactionPushMsg
        && check.refusal.empty())
        refuseForRoom(message, envelope, check, outsideArena);
    // The arena's blocks and control block, what the envelope keeps outside them and what the task captures: no second
    // walk over every parsed field here, on the thread that reads and writes the link.
    bytes = envelope->GetArena()->SpaceAllocated() + outsideArena + sizeof(google::protobuf::Arena)
        + 2 * sizeof(envelope) + sizeof check + check.refusal.capacity();
    // Moved into the task, so that the callback thread frees the arena: with a copy kept here, this thread freed it
    // itself whenever the task had run before it let go.
    std::shared_ptr<const KalMessage> parsed = std::move(envelope);
    dispatcher->post(
        [handler, parsed = std::move(parsed), check = std::move(check), mark] {
            const CalledBack callback(mark);
            handler(*parsed, check);
        },
        bytes);
    return true;
}

bool CTradelinkImp::handleFrame(const tagRecDataMessage &message, const vex::ReplyLimits &limits)
{
    std::shared_ptr<KalMessage> envelope;
    tradelink::detail::Handler handler = nullptr;
    vex::ReplyCheck check;
    if (!parseFrame(message, limits, envelope, handler, check))
        return false;
    if (handler)
        handler(*envelope, check);
    return true;
}

bool CTradelinkImp::onNotify(const tagNotifyMessage &notice, vex::HeartbeatWatch *watch)
{
    if (watch)
        watch->notice(notice.type);
    TSMessageNotifyField field;
    std::memset(&field, 0, sizeof field);
    field.msgType = notice.type;
    field.port = notice.port;
    RecordText::fill(field.ip, notice.ip, RecordText::length(notice.ip));
    RecordText::fill(field.msg, notice.text, RecordText::length(notice.text));
    CTradeCenterSpi *spi = tradelink::detail::registeredSpi();
    if (!spi)
        return false;
    try {
        spi->onMessageNotify(field);
    } catch (const std::exception &e) {
        qCWarning(lcTradelink, "onMessageNotify failed: %s", e.what());
    } catch (...) {
        qCWarning(lcTradelink, "onMessageNotify failed");
    }
    return true;
}
