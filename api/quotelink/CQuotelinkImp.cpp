#include "CQuotelinkImp.h"

#include "CDispatch.h"
#include "IHvComModule.h"
#include "KalMDGateway.pb.h"
#include "ProtobufLog.h"
#include "QuoteDecoders.h"
#include "QuotelinkLog.h"
#include "RecordText.h"
#include "ReplyScan.h"
#include "TerminalInfo.h"

#include <RecordTextQt.h>
#include <google/protobuf/arena.h>
#include <google/protobuf/stubs/common.h>

#include <QCryptographicHash>
#include <QDir>
#include <QSettings>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <future>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace model = com::halvanesec::trellon::kal::model;
namespace mdc = com::halvanesec::mdc::model;

namespace {

// Process-wide: one callback object and one dispatcher, shared by every client object.
struct Globals
{
    std::atomic<CQuotesCenterSpi *> spi { nullptr };
    std::mutex dispatcherMutex;
    std::shared_ptr<CDispatch> dispatcher;
    int liveClients = 0; // guarded by dispatcherMutex; the last client deleted takes the dispatcher with it
};

// Never destroyed, so that a transport thread still delivering a frame while the process exits cannot touch a
// destroyed mutex.
Globals &globals()
{
    static Globals *const g = new Globals;
    return *g;
}

std::shared_ptr<CDispatch> takeDispatcher()
{
    std::shared_ptr<CDispatch> dispatcher;
    std::lock_guard<std::mutex> lock(globals().dispatcherMutex);
    dispatcher.swap(globals().dispatcher);
    return dispatcher;
}

std::shared_ptr<CDispatch> currentDispatcher()
{
    std::lock_guard<std::mutex> lock(globals().dispatcherMutex);
    return globals().dispatcher;
}

} // namespace

CQuotelink *CQuotelink::createQuotelink()
{
    GOOGLE_PROTOBUF_VERIFY_VERSION;
    return new CQuotelinkImp();
}

CQuotelinkImp::CQuotelinkImp()
    : m_terminal(std::make_unique<vex::TerminalInfo>(vex::TerminalInfo::Style::Quote))
    , m_clock(&QDateTime::currentDateTime)
    , m_heartbeats(QSettings().value(QStringLiteral("quotelink/heartbeatMissLimit")).toInt(),
          QSettings()
              .value(QStringLiteral("quotelink/heartbeatMinGapMs"), vex::HeartbeatWatch::kDefaultMinGapMs)
              .toInt())
    , m_queueBound(QSettings()
                       .value(QStringLiteral("quotelink/callbackQueueBytes"), qulonglong(kDefaultCallbackQueueBytes))
                       .toULongLong())
{
    vex::installProtobufLogHandler();
    std::lock_guard<std::mutex> lock(globals().dispatcherMutex);
    ++globals().liveClients;
}

// Frees what release would, without stopping the shared dispatcher under another client that still lives.
CQuotelinkImp::~CQuotelinkImp()
{
    releaseTransport();
    std::shared_ptr<CDispatch> dispatcher;
    bool last = false;
    {
        std::lock_guard<std::mutex> lock(globals().dispatcherMutex);
        last = --globals().liveClients == 0;
        if (last)
            dispatcher.swap(globals().dispatcher);
        else
            dispatcher = globals().dispatcher;
    }
    if (last) {
        globals().spi.store(nullptr);
        if (dispatcher)
            dispatcher->stop();
    } else if (dispatcher && !dispatcher->isWorkerThread()) {
        // Tasks of this client's frames may still wait in the shared queue: let them run out before the
        // object goes. A task dropped by a stop breaks the promise, which ends the wait as well.
        auto done = std::make_shared<std::promise<void>>();
        std::future<void> ran = done->get_future();
        if (dispatcher->post([done] { done->set_value(); }))
            ran.wait();
    }
    m_terminal->waitForMachineProbe();
}

CQuotesCenterSpi *CQuotelinkImp::registeredSpi()
{
    return globals().spi.load();
}

// ---------------------------------------------------------------------------------------------------
// Session

void CQuotelinkImp::registerSpi(CQuotesCenterSpi *spi)
{
    if (!spi)
        throw std::invalid_argument("invalid of argument : spi");
    globals().spi.store(spi);
}

void CQuotelinkImp::init(const QString &address, const QString &port, QString ipLookupUrl)
{
    {
        std::unique_lock<std::shared_mutex> guard(m_transportLock);
        if (!m_netHandle) {
            IHvComModule *module = NewHvComObj();
            {
                QMutexLocker lock(&m_mutex);
                if (m_settings)
                    HvComSetSettings(module, m_settings.get());
            }
            module->Init([this](const tagRecDataMessage &m) { onRecData(m); },
                [this](const tagNotifyMessage &n) { onNotify(n); });
            m_netHandle = module;
        }
    }
    {
        QMutexLocker lock(&m_mutex);
        m_address = address;
        m_port = port;
        if (m_address.isEmpty() || m_port.isEmpty())
            throw std::invalid_argument("invalid of argument : address or port");
    }
    // A found address is kept across sessions; a failed look-up is tried again.
    m_terminal->setIpLookupUrl(ipLookupUrl, false);
    const QString info = buildTerminalInfo();
    {
        QMutexLocker lock(&m_mutex);
        m_reqAddress = info;
    }
    std::shared_ptr<CDispatch> dispatcher;
    {
        std::lock_guard<std::mutex> lock(globals().dispatcherMutex);
        if (!globals().dispatcher)
            globals().dispatcher = std::make_shared<CDispatch>();
        dispatcher = globals().dispatcher;
    }
    holdReadingWith(dispatcher);
}

void CQuotelinkImp::holdReadingWith(const std::shared_ptr<CDispatch> &dispatcher)
{
    IHvComModule *module = nullptr;
    {
        std::shared_lock<std::shared_mutex> guard(m_transportLock);
        module = m_netHandle;
    }
    // The queue is shared by the clients of the process: when it is full, none of them reads. The listener is
    // taken off before the transport goes, so it never reaches a freed one.
    m_readingHold.follow(dispatcher, m_queueBound.load(), [this, module](bool hold) {
        if (hold)
            qCInfo(lcQuotelink) << "[quotelink] callback queue full, reading held back";
        else
            qCInfo(lcQuotelink) << "[quotelink] callback queue drained, reading goes on";
        m_heartbeats.holdBack(hold);
        HvComPauseReading(module, hold ? 1 : 0);
    });
}

void CQuotelinkImp::connect()
{
    tagServerAddress server;
    std::memset(&server, 0, sizeof server);
    bool tls = true;
    std::shared_lock<std::shared_mutex> guard(m_transportLock);
    IHvComModule *module = requireTransport();
    {
        QMutexLocker lock(&m_mutex);
        const QByteArray host = m_address.toUtf8();
        const std::size_t n
            = RecordText::safeLength(host.constData(), static_cast<std::size_t>(host.size()), sizeof server.host - 1);
        std::memcpy(server.host, host.constData(), n);
        bool ok = false;
        server.port = m_port.toInt(&ok, 10);
        if (!ok)
            server.port = 0;
        tls = m_tls;
    }
    module->Connect(&server, true, tls);
}

void CQuotelinkImp::release()
{
    releaseTransport();
    globals().spi.store(nullptr);
    if (const std::shared_ptr<CDispatch> dispatcher = takeDispatcher())
        dispatcher->stop();
    m_terminal->waitForMachineProbe();
}

void CQuotelinkImp::releaseTransport()
{
    m_readingHold.stop();
    // Ends a resubscription round at its next key instead of letting it hold the transport.
    ++m_link;
    m_resubscribeAfterLogin = 0;
    {
        // A sender held inside the transport by a peer that reads nothing holds the lock shared: let it go
        // first, or the exclusive lock below would wait for as long as the peer keeps its socket open.
        std::shared_lock<std::shared_mutex> guard(m_transportLock);
        if (m_netHandle)
            HvComStopSending(m_netHandle);
    }
    IHvComModule *module = nullptr;
    {
        // Waits for senders inside the transport; later ones find none.
        std::unique_lock<std::shared_mutex> guard(m_transportLock);
        std::swap(module, m_netHandle);
    }
    // Stops the transport's threads here: no callback runs once it returns.
    if (module)
        FreeHvComObj(module);
    m_connected = false;
    m_linkLost = false;
    m_resubscribeAfterLogin = 0;
}

// ---------------------------------------------------------------------------------------------------
// Settings and state

void CQuotelinkImp::setTransportSettings(const tagHvComSettings &settings)
{
    QMutexLocker lock(&m_mutex);
    m_settings = std::make_unique<tagHvComSettings>(settings);
}

void CQuotelinkImp::setHeartbeatMissLimit(int limit, int minGapMs)
{
    m_heartbeats.setMissLimit(limit, minGapMs);
}

int CQuotelinkImp::unansweredHeartbeats() const
{
    return m_heartbeats.unanswered();
}

void CQuotelinkImp::setUseTls(bool on)
{
    QMutexLocker lock(&m_mutex);
    m_tls = on;
}

void CQuotelinkImp::setSystemInfo(std::shared_ptr<vex::ISystemInfo> info)
{
    m_terminal->setSystemInfo(std::move(info));
}

void CQuotelinkImp::setIpLookup(IpLookup lookup)
{
    m_terminal->setIpLookup(std::move(lookup));
}

void CQuotelinkImp::setClock(Clock clock)
{
    QMutexLocker lock(&m_mutex);
    m_clock = std::move(clock);
}

void CQuotelinkImp::setCallbackQueueBound(std::size_t bytes)
{
    m_queueBound = bytes;
}

bool CQuotelinkImp::readingHeldBack()
{
    const std::shared_ptr<CDispatch> dispatcher = currentDispatcher();
    return dispatcher && dispatcher->holdingBack();
}

void CQuotelinkImp::setReplyLimits(const vex::ReplyLimits &limits)
{
    m_maxRecordBytes = limits.maxRecordBytes;
    m_maxListItems = limits.maxListItems;
}

QString CQuotelinkImp::terminalInfo() const
{
    QMutexLocker lock(&m_mutex);
    return m_reqAddress;
}

QString CQuotelinkImp::userId() const
{
    QMutexLocker lock(&m_mutex);
    return m_userId;
}

int CQuotelinkImp::subscriptionCount(const QString &key) const
{
    QMutexLocker lock(&m_subMutex);
    return m_subCounts.value(key, 0);
}

int CQuotelinkImp::levelTwoPlusCount(const QString &key) const
{
    QMutexLocker lock(&m_plusMutex);
    return m_plusCounts.value(key, 0);
}

QStringList CQuotelinkImp::heldKeys() const
{
    QStringList keys;
    {
        QMutexLocker lock(&m_subMutex);
        keys = m_subCounts.keys();
    }
    QMutexLocker lock(&m_plusMutex);
    keys += m_plusCounts.keys();
    return keys;
}

IHvComModule *CQuotelinkImp::requireTransport() const
{
    if (!m_netHandle)
        throw std::domain_error("netHandle is nullptr");
    return m_netHandle;
}

// ---------------------------------------------------------------------------------------------------
// Terminal information

QString CQuotelinkImp::buildTerminalInfo()
{
    const QString text = m_terminal->build(QString(), [this] {
        // Reported only while connected: init runs before connect, so the values stay empty then.
        std::shared_lock<std::shared_mutex> guard(m_transportLock);
        return m_netHandle ? m_terminal->readConnection(*m_netHandle) : vex::TerminalInfo::Connection();
    });
    qCDebug(lcQuotelink).noquote() << "getReqAddress: " + text;
    return text;
}

// ---------------------------------------------------------------------------------------------------
// Sending

void CQuotelinkImp::fillParam(model::CommonParam &param, bool withAddress) const
{
    QMutexLocker lock(&m_mutex);
    param.set_user_id(m_userId.toStdString());
    if (withAddress)
        param.set_req_address(m_reqAddress.toStdString());
}

bool CQuotelinkImp::send(IHvComModule *module, int type, const MDMessage &message)
{
    std::string body;
    message.SerializeToString(&body);
    tagSendDataMessage record;
    std::memset(&record, 0, sizeof record);
    record.type = type;
    record.body = body.empty() ? nullptr : &body[0];
    record.bodyLength = static_cast<int32_t>(body.size());
    if (module->SendData(&record, 0) != 0)
        return true;
    qCWarning(lcQuotelink) << "[quotelink] request" << type << "not sent: the transport dropped it";
    return false;
}

bool CQuotelinkImp::sendLogin(IHvComModule *module)
{
    MDMessage message;
    message.set_messagetype(model::MDLoginReqMsg);
    // The gateway takes no password: the caller's password is never read, so no copy of it exists.
    fillParam(*message.mutable_mdloginrequest()->mutable_param(), true);
    return send(module, model::MDLoginReqMsg, message);
}

int CQuotelinkImp::sendLoginReq(const SMDLoginReq &)
{
    std::shared_lock<std::shared_mutex> guard(m_transportLock);
    IHvComModule *module = requireTransport();
    Clock clock;
    QString reqAddress;
    {
        QMutexLocker lock(&m_mutex);
        clock = m_clock;
        reqAddress = m_reqAddress;
    }
    const QString seed = clock().time().toString(QStringLiteral("hh:mm:ss.zzz")) + QDir::currentPath() + reqAddress;
    const QString id
        = QString::fromLatin1(QCryptographicHash::hash(seed.toLocal8Bit(), QCryptographicHash::Sha1).toHex());
    {
        QMutexLocker lock(&m_mutex);
        m_userId = id;
    }
    qCInfo(lcQuotelink).noquote() << "send quotes login req, client id: " + id;
    return sendLogin(module) ? 0 : kNotSent;
}

int CQuotelinkImp::sendRecordsQryReq(const SMDRecordsQueryReq &req)
{
    std::shared_lock<std::shared_mutex> guard(m_transportLock);
    IHvComModule *module = requireTransport();
    qCDebug(lcQuotelink) << "[quotelink] sendRecordsQryReq";
    MDMessage message;
    message.set_messagetype(model::MDRecordsQueryReqMsg);
    model::MDRecordsQueryReq *query = message.mutable_mdrecordsqueryreq();
    for (int32_t i = 0; req.items && i < req.count; ++i) {
        SMDSecurityItem &item = req.items[i];
        quotelink::applyItemRule(item, *query->add_security_info());
        const int32_t source = item.security_source;
        const int32_t filter = item.dataFilter;
        qCDebug(lcQuotelink).noquote() << "[quotelink] sendRecordsQryReq, security_id:"
                                       << QString::fromLatin1(
                                              item.security_id, static_cast<int>(RecordText::length(item.security_id)))
                                       << "security_source" << source << "dataType" << filter;
    }
    fillParam(*query->mutable_param(), true);
    return send(module, model::MDRecordsQueryReqMsg, message) ? 0 : kNotSent;
}

void CQuotelinkImp::sendBizHeartBeatReq(const SMDHeartbeat &)
{
    std::shared_lock<std::shared_mutex> guard(m_transportLock);
    IHvComModule *module = requireTransport();
    if (m_heartbeats.beforeSend()) {
        // Connected, but the gateway no longer does its part: the lost-link road (code 1) takes over.
        qCWarning(lcQuotelink) << "[quotelink]" << m_heartbeats.missLimit()
                               << "heartbeat(s) unanswered in a row, the link is treated as dropped";
        module->Disconnect();
        return;
    }
    MDMessage message;
    message.set_messagetype(model::MDHeartbeatMsg);
    fillParam(*message.mutable_mdheartbeat()->mutable_param(), false);
    send(module, model::MDHeartbeatMsg, message);
}

void CQuotelinkImp::sendIssueContantQryReq(const QCQueryIssueConstantReq &req)
{
    std::shared_lock<std::shared_mutex> guard(m_transportLock);
    IHvComModule *module = requireTransport();
    MDMessage message;
    message.set_messagetype(model::QueryIssueConstantReqMsg);
    model::QueryIssueConstantRequest *query = message.mutable_queryissueconstantrequest();
    fillParam(*query->mutable_param(), false);
    query->mutable_issueparam()->set_kpmrsecurityid(RecordText::toStdString(req.KPMRSecurityID));
    query->mutable_issueparam()->set_mddate(RecordText::toStdString(req.MDDate));
    send(module, model::QueryIssueConstantReqMsg, message);
}

void CQuotelinkImp::sendIssueContantsQryReq(const QCQueryIssueConstantsReq &req)
{
    std::shared_lock<std::shared_mutex> guard(m_transportLock);
    IHvComModule *module = requireTransport();
    MDMessage message;
    message.set_messagetype(model::QueryIssueConstantsReqMsg);
    model::QueryIssueConstantsRequest *query = message.mutable_queryissueconstantsrequest();
    fillParam(*query->mutable_param(), false);
    query->mutable_issueconstantsparam()->set_content(req.content ? req.content : "");
    send(module, model::QueryIssueConstantsReqMsg, message);
}

void CQuotelinkImp::sendSubQztReq(const QCMDQZTSubscribeReq &req)
{
    std::shared_lock<std::shared_mutex> guard(m_transportLock);
    IHvComModule *module = requireTransport();
    MDMessage message;
    message.set_messagetype(model::MDQZTSubscribeReqMsg);
    model::MDQZTSubscribeReq *sub = message.mutable_mdqztsubscribereq();
    fillParam(*sub->mutable_param(), true);
    auto *request = sub->mutable_qztsubscriberequest();
    request->set_qztsubscribeoptype(
        static_cast<com::halvanesec::trellon::qzt::model::QZTSubscribeOpType>(req.QZTSubscribeOpType));
    for (int32_t i = 0; req.items && i < req.count; ++i) {
        const QCQZTSecurityItem &item = req.items[i];
        auto *security = request->add_qztsecurity();
        security->set_securitycode(RecordText::toStdString(item.securityCode));
        security->set_marketcode(static_cast<model::MarketCode>(item.marketCode));
    }
    send(module, model::MDQZTSubscribeReqMsg, message);
}

int CQuotelinkImp::sendSubReq(const SMDSubscribeReq &req)
{
    std::shared_lock<std::shared_mutex> guard(m_transportLock);
    IHvComModule *module = requireTransport();
    MDMessage message;
    model::MDSubscribeReq *sub = message.mutable_mdsubscribereq();
    const int32_t type = req.subscribeType;
    int counted = 0;
    // Keys this request added (type 1) or took away (type 2), to be put back if it never reaches the gateway.
    std::vector<std::pair<QString, bool>> changed;
    for (int32_t i = 0; req.items && i < req.count; ++i) {
        SMDSecurityItem &item = req.items[i];
        if (item.dataFilter == 0)
            item.dataFilter = 1;
        const QString key = quotelink::subscriptionKey(item);
        const bool plus = item.dataFilter == 8;
        QMap<QString, int> &counts = plus ? m_plusCounts : m_subCounts;
        const char *prefix
            = plus ? "[quotelink] sendSubReq plus, security_id:" : "[quotelink] sendSubReq, security_id:";
        bool add = true;
        {
            QMutexLocker lock(plus ? &m_plusMutex : &m_subMutex);
            auto it = counts.find(key);
            if (type == 1) {
                if (it == counts.end()) {
                    counts.insert(key, 1);
                    changed.emplace_back(key, plus);
                    ++counted;
                } else {
                    ++it.value();
                    add = false;
                    qCDebug(lcQuotelink).noquote() << prefix << key << " is subscribed!!";
                }
            } else if (type == 2) {
                if (it != counts.end() && it.value() > 1) {
                    const int left = --it.value();
                    add = false;
                    qCDebug(lcQuotelink).noquote() << prefix << key << " is be used!! "
                                                   << "count: " << left;
                } else {
                    if (it != counts.end()) {
                        counts.erase(it);
                        changed.emplace_back(key, plus);
                    }
                    ++counted;
                }
            }
        }
        if (!add)
            continue;
        quotelink::applyItemRule(item, *sub->add_security_info());
        const int32_t source = item.security_source;
        const int32_t filter = item.dataFilter;
        qCDebug(lcQuotelink).noquote() << "[quotelink] sendSubReq, security_id:"
                                       << QString::fromLatin1(
                                              item.security_id, static_cast<int>(RecordText::length(item.security_id)))
                                       << "security_source" << source << "subscribeType" << type << "dataType"
                                       << filter;
    }
    if (counted == 0) {
        qCDebug(lcQuotelink) << "[quotelink]sendSubReq all security id is subscribed!!";
        return 0;
    }
    message.set_messagetype(model::MDSubscribeReqMsg);
    sub->set_subscribetype(static_cast<uint32_t>(type));
    fillParam(*sub->mutable_param(), true);
    if (send(module, model::MDSubscribeReqMsg, message))
        return 0;
    // Not sent: the counts stay as the gateway knows them, so that the caller's next try goes out.
    for (const auto &entry : changed) {
        QMutexLocker lock(entry.second ? &m_plusMutex : &m_subMutex);
        QMap<QString, int> &counts = entry.second ? m_plusCounts : m_subCounts;
        if (type == 1) {
            auto it = counts.find(entry.first);
            if (it != counts.end() && --it.value() <= 0)
                counts.erase(it);
        } else {
            ++counts[entry.first];
        }
    }
    return kNotSent;
}

// ---------------------------------------------------------------------------------------------------
// Receiving

std::shared_ptr<CQuotelinkImp::MDMessage> CQuotelinkImp::parseFrame(
    const tagRecDataMessage &frame, const vex::ReplyLimits &limits, vex::ReplyCheck &check, std::uint64_t *outsideArena)
{
    if (frame.length <= 0 || !frame.data)
        return nullptr;
    // Never destroyed, so that a frame still arriving while the process exits finds it.
    static const vex::ReplySchema &schema = *new vex::ReplySchema(MDMessage::descriptor());
    const char *body = frame.data;
    int length = frame.length;
    std::string kept;
    vex::ParseEstimate estimate;
    if (!vex::readBeforeParse(schema, limits, body, length, kept, check, &estimate))
        return nullptr;
    if (outsideArena)
        *outsideArena = vex::outsideArena(schema, body, length, estimate);
    std::shared_ptr<MDMessage> parsed = vex::parseInArena<MDMessage>(body, length, estimate);
    if (!parsed || !model::MDGatewayMessageType_IsValid(static_cast<int>(parsed->messagetype())))
        return nullptr;
    return parsed;
}

bool CQuotelinkImp::handleFrame(const tagRecDataMessage &frame, CQuotesCenterSpi *spi, const vex::ReplyLimits &limits)
{
    vex::ReplyCheck check;
    const std::shared_ptr<const MDMessage> message = parseFrame(frame, limits, check);
    if (!message)
        return false;
    quotelink::decodeMessage(*message, spi, check);
    return true;
}

bool CQuotelinkImp::onRecData(const tagRecDataMessage &frame)
{
    if (frame.length <= 0 || !frame.data)
        return false;
    vex::ReplyLimits limits;
    limits.maxRecordBytes = m_maxRecordBytes.load();
    limits.maxListItems = m_maxListItems.load();
    vex::ReplyCheck check;
    // The message shares its arena, so it lives exactly as long as the task.
    std::uint64_t outsideArena = 0;
    std::shared_ptr<const MDMessage> message = parseFrame(frame, limits, check, &outsideArena);
    if (!message)
        return false;
    const int type = static_cast<int>(message->messagetype());
    if (type == model::MDHeartbeatMsg)
        m_heartbeats.answered();
    if (!quotelink::hasDecoder(type))
        return true;
    const std::shared_ptr<CDispatch> dispatcher = currentDispatcher();
    if (!dispatcher)
        return true;
    // The arena and its control block, what the message keeps outside it (a long text is on the heap, whatever the
    // arena), and what the task captures besides the message.
    const google::protobuf::Arena *arena = message->GetArena();
    const std::size_t bytes = (arena ? arena->SpaceAllocated() + outsideArena : message->SpaceUsedLong())
        + sizeof(google::protobuf::Arena) + 2 * sizeof(message) + sizeof check + check.refusal.capacity()
        + 2 * sizeof(std::uint64_t);
    // A login reply belongs to the connection it came on; frames of a connection arrive before the
    // notice of its loss, so the connection current now is the one this reply came on.
    const std::uint64_t link = m_link.load();
    // Moved into the task, so that the callback thread frees the arena: with a copy kept here, this thread, which
    // reads the link, freed it itself whenever the task had run before it let go.
    dispatcher->post(
        [this, message = std::move(message), type, link, check = std::move(check)] {
            quotelink::decodeMessage(*message, registeredSpi(), check);
            if (type == model::MDLoginReplyMsg)
                afterLoginReply(link);
        },
        bytes);
    return true;
}

bool CQuotelinkImp::onNotify(const tagNotifyMessage &notice)
{
    QCMessageNotify n;
    std::memset(&n, 0, sizeof n);
    n.msgType = notice.type;
    RecordText::fill(n.ip, notice.ip, RecordText::length(notice.ip));
    n.port = notice.port;
    RecordText::fill(n.text, notice.text, RecordText::length(notice.text));

    m_heartbeats.notice(notice.type);
    bool up = false;
    std::uint64_t link = 0;
    switch (notice.type) {
    case 0:
    case 2:
        up = true;
        link = ++m_link;
        break;
    case 1:
    case 3:
    case 10:
    case 14:
    case 15: {
        // A running resubscription round stops at its next key.
        std::lock_guard<std::mutex> round(m_roundMutex);
        ++m_link;
    }
        if (m_connected.exchange(false))
            m_linkLost = true;
        break;
    default:
        break;
    }

    CQuotesCenterSpi *spi = registeredSpi();
    if (spi)
        spi->onMessageNotify(n);
    if (up)
        linkUp(link);
    return spi != nullptr;
}

// ---------------------------------------------------------------------------------------------------
// Restoring subscriptions after a lost connection

void CQuotelinkImp::linkUp(std::uint64_t link)
{
    m_connected = true;
    if (!m_linkLost.exchange(false))
        return;
    std::shared_lock<std::shared_mutex> guard(m_transportLock);
    IHvComModule *module = m_netHandle;
    if (!module)
        return;
    if (userId().isEmpty()) {
        // Never logged in: the gateway takes subscriptions as before the loss. The round runs on the
        // dispatcher so that this thread goes on reporting the link's state while it runs.
        if (const std::shared_ptr<CDispatch> dispatcher = currentDispatcher())
            dispatcher->post([this, link] { resubscribeAll(link); });
        return;
    }
    m_resubscribeAfterLogin = link;
    qCInfo(lcQuotelink) << "[quotelink] connection restored, logging in again";
    try {
        sendLogin(module);
    } catch (const std::exception &e) {
        qCWarning(lcQuotelink) << "[quotelink] login after reconnect failed:" << e.what();
    }
}

void CQuotelinkImp::afterLoginReply(std::uint64_t link)
{
    // Only the reply on the connection that awaits it, and only once.
    std::uint64_t expected = link;
    if (link == 0 || !m_resubscribeAfterLogin.compare_exchange_strong(expected, 0))
        return;
    resubscribeAll(link);
}

void CQuotelinkImp::resubscribeAll(std::uint64_t link)
{
    std::shared_lock<std::shared_mutex> guard(m_transportLock);
    IHvComModule *module = m_netHandle;
    if (!module)
        return;
    const QStringList keys = heldKeys();
    qCInfo(lcQuotelink) << "[quotelink] resubscribing" << keys.size() << "security key(s)";
    int sent = 0;
    for (const QString &key : keys) {
        SMDSecurityItem item;
        if (!quotelink::itemFromKey(key, item))
            continue;
        MDMessage message;
        message.set_messagetype(model::MDSubscribeReqMsg);
        model::MDSubscribeReq *sub = message.mutable_mdsubscribereq();
        quotelink::applyItemRule(item, *sub->add_security_info());
        sub->set_subscribetype(1);
        fillParam(*sub->mutable_param(), true);
        std::lock_guard<std::mutex> round(m_roundMutex);
        if (m_link.load() != link) {
            // The rest would reach the next connection before its login; its own round sends them.
            qCInfo(lcQuotelink) << "[quotelink] connection lost while resubscribing," << sent << "of" << keys.size()
                                << "key(s) sent";
            return;
        }
        send(module, model::MDSubscribeReqMsg, message);
        ++sent;
    }
}
