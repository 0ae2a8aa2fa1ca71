#include "VexQuoteLogic.h"

#include "MessageIdentifiers.h"
#include "MsgCenter.h"
#include "RecordText.h"
#include "VexBusinessData.h"

#include <QList>
#include <QLoggingCategory>
#include <QVariantMap>
#include <RecordTextQt.h>

#include <cstring>
#include <mutex>

namespace {

Q_LOGGING_CATEGORY(lcQuoteLogic, "vex.base.quote")

template <std::size_t N> QString text(const char (&member)[N])
{
    return RecordText::toQString(member);
}

template <std::size_t N> void copyText(char (&to)[N], const char (&from)[N])
{
    RecordText::fill(to, from, RecordText::length(from));
}

void registerTypes()
{
    static std::once_flag once;
    std::call_once(once, [] {
        qRegisterMetaType<QCIssue>("QCIssue");
        qRegisterMetaType<QCMDQZTSecurityRecord>("QCMDQZTSecurityRecord");
    });
}

// The common part of a snapshot quote: the header fields and the trading phase. Flag 1: from a push.
template <typename Quote> void fillFromHeader(Quote &quote, const SMDRecordHeader &header)
{
    quote.RecordType = 1;
    copyText(quote.Symbol, header.Symbol);
    copyText(quote.SecurityID, header.SecurityID);
    quote.DataLevel = header.DataLevel;
    quote.DataSource = header.DataSource;
    quote.SecurityIDSource = header.SecurityIDSource;
    copyText(quote.MDTime, header.MDTime);
    quote.ReceiveDateTime = header.ReceiveDateTime;
    copyText(quote.TradingPhaseCode, header.TradingPhaseCode);
}

// A records-query quote: flag 0, data level and trading phase left empty.
template <typename Quote> void fillFromQueryRecord(Quote &quote, const SMDSecurityRecord &record)
{
    quote.RecordType = 0;
    copyText(quote.Symbol, record.Symbol);
    copyText(quote.SecurityID, record.SecurityID);
    quote.DataSource = record.DataSource;
    quote.SecurityIDSource = record.SecurityIDSource;
    copyText(quote.MDTime, record.MDTime);
    quote.ReceiveDateTime = record.ReceiveDateTime;
}

void postQuote(const QString &key, const QString &messageType, int securityType)
{
    QVariantMap payload;
    payload.insert(KEY_SECURITY, key);
    payload.insert(KEY_SECURITY_TYPE, securityType);
    payload.insert(KEY_MSG_TYPE, messageType);
    MsgCenter::GetInstance()->AddQuoteMsg(key, QVariant(messageType), std::move(payload));
}

enum SecurityKind { KindStock = 2, KindFund = 3, KindBond = 4 };

} // namespace

VexQuoteLogic *VexQuoteLogic::GetInstance()
{
    static VexQuoteLogic instance;
    static std::once_flag created;
    std::call_once(created, [] { instance.m_api = CQuotelink::createQuotelink(); });
    return &instance;
}

VexQuoteLogic::VexQuoteLogic(CQuotelink *api)
    : m_api(api)
{
    registerTypes();
}

VexQuoteLogic::VexQuoteLogic(const VexQuoteLogic &other)
    : m_waitMilliseconds(other.m_waitMilliseconds)
    , m_api(other.m_api)
    , m_inited(other.m_inited.load())
    , m_connected(other.m_connected.load())
{
}

VexQuoteLogic &VexQuoteLogic::operator=(const VexQuoteLogic &other)
{
    m_waitMilliseconds = other.m_waitMilliseconds;
    m_api = other.m_api;
    m_inited = other.m_inited.load();
    m_connected = other.m_connected.load();
    return *this;
}

QString VexQuoteLogic::quoteKey(const char *securityId, int market)
{
    return QStringLiteral("%1.%2").arg(QString::fromUtf8(securityId)).arg(market);
}

// ---------------------------------------------------------------------------------------------------------------
// Callbacks

int VexQuoteLogic::onLoginReply(const SMDLoginReply &)
{
    return 1;
}

int VexQuoteLogic::onSubReply(const SMDSubscribeReply &reply)
{
    if (reply.ret_value == 1) {
        qCDebug(lcQuoteLogic) << "onSubReply. ret_value: " << 1;
        return 1;
    }
    qCCritical(lcQuoteLogic).nospace() << "onSubReply. ret_value: " << reply.ret_value
                                       << ". error msg: " << text(reply.err_message);
    return 0;
}

int VexQuoteLogic::onSnapshotRecord(const SSnapshotRecord &record)
{
    const SMDRecordHeader &header = record.header;
    char id[sizeof header.SecurityID + 1] = {};
    std::memcpy(id, header.SecurityID, RecordText::length(header.SecurityID));
    const QString key = quoteKey(id, header.SecurityIDSource);
    const int kind = header.SecurityType;
    if (kind != KindStock && kind != KindBond && kind != KindFund)
        return 1;

    VexBusinessData *store = VexBusinessData::GetInstance();
    // A replayed last snapshot (sent again on subscribing) must not replace a live one already held.
    if (record.pushResult == 2) {
        const bool held = kind == KindStock ? store->ContainsStockQuote(key)
            : kind == KindBond              ? store->ContainsBondQuote(key)
                                            : store->ContainsFundQuote(key);
        if (held)
            return 0;
    }

    const bool plus = header.DataLevel == 3;
    const QString messageType = plus ? QUOTE_SNAPSHOT_PLUS_UPDATED : QUOTE_SNAPSHOT_UPDATED;
    if (kind == KindStock) {
        VexStockQuote quote;
        fillFromHeader(quote, header);
        quote.StockRecord = record.stock; // deep copy of the levels and their order details
        plus ? store->UpdateStockQuotePlus(key, quote) : store->UpdateStockQuote(key, quote);
    } else if (kind == KindBond) {
        VexBondQuote quote;
        fillFromHeader(quote, header);
        quote.BondRecord = record.bond;
        plus ? store->UpdateBondQuotePlus(key, quote) : store->UpdateBondQuote(key, quote);
    } else {
        VexFundQuote quote;
        fillFromHeader(quote, header);
        quote.FundRecord = record.fund;
        plus ? store->UpdateFundQuotePlus(key, quote) : store->UpdateFundQuote(key, quote);
    }
    postQuote(key, messageType, kind);
    return 1;
}

int VexQuoteLogic::onOnebyoneRecord(const SOnebyoneRecord &record)
{
    if (record.RecordType != 2)
        return 1;
    const SMDRecordHeader &header = record.header;
    VexSecurityTransaction tick {};
    tick.RecordType = record.RecordType;
    copyText(tick.Symbol, header.Symbol);
    copyText(tick.SecurityID, header.SecurityID);
    tick.DataSource = header.DataSource;
    tick.SecurityIDSource = header.SecurityIDSource;
    copyText(tick.MDTime, header.MDTime);
    tick.ReceiveDateTime = header.ReceiveDateTime;
    const TransactionFields &fields = record.transaction;
    tick.ExecType = fields.ExecType;
    tick.TradeChannel = fields.TradeChannel;
    tick.TradeMoney = fields.TradeMoney;
    tick.BidApplSeqNum = fields.BidApplSeqNum;
    tick.TradeBSFlag = fields.TradeBSFlag;
    tick.OfferApplSeqNum = fields.OfferApplSeqNum;
    tick.TradeQty = fields.TradeQty;
    tick.TradePrice = fields.TradePrice;
    tick.ApplSeqNum = fields.ApplSeqNum;

    qCDebug(lcQuoteLogic) << "[quotelink] onOnebyoneRecord Transaction"
                          << "  MDTime  " << text(header.MDTime) << "  SecurityID: " << text(header.SecurityID)
                          << "  TradeMoney: " << double(fields.TradeMoney)
                          << "  TradePrice: " << double(fields.TradePrice);

    const QString key = quoteKey(tick.SecurityID, header.SecurityIDSource);
    VexBusinessData::GetInstance()->UpdateSecurityTransaction(key, tick);
    QVariantMap payload;
    payload.insert(KEY_SECURITY, key);
    payload.insert(KEY_MSG_TYPE, QUOTE_TICK_UPDATED);
    MsgCenter::GetInstance()->AddQuoteMsg(key, QVariant(QUOTE_TICK_UPDATED), std::move(payload));
    return 1;
}

int VexQuoteLogic::onRecordsQryReply(const SMDRecordsQueryReply &reply)
{
    const int count = reply.records.size();
    if (count < 1)
        return 0;
    VexBusinessData *store = VexBusinessData::GetInstance();
    for (const SMDSecurityRecord &record : reply.records) {
        char id[sizeof record.SecurityID + 1] = {};
        std::memcpy(id, record.SecurityID, RecordText::length(record.SecurityID));
        const QString key = quoteKey(id, record.SecurityIDSource);
        const int kind = record.SecurityType;
        if (kind == KindStock) {
            VexStockQuote quote;
            fillFromQueryRecord(quote, record);
            quote.StockRecord = record.stock;
            store->UpdateStockQuote(key, quote);
        } else if (kind == KindFund) {
            VexFundQuote quote;
            fillFromQueryRecord(quote, record);
            quote.FundRecord = record.fund;
            store->UpdateFundQuote(key, quote);
        } else if (kind == KindBond) {
            VexBondQuote quote;
            fillFromQueryRecord(quote, record);
            quote.BondRecord = record.bond;
            store->UpdateBondQuote(key, quote);
        } else {
            continue;
        }
        postQuote(key, QUOTE_SNAPSHOT_UPDATED, kind);
    }
    return count;
}

void VexQuoteLogic::onMessageNotify(const QCMessageNotify &notice)
{
    switch (notice.msgType) {
    case 0:
    case 2:
        m_connected = true;
        break;
    case 1:
    case 3:
    case 10:
    case 14:
    case 15:
        m_connected = false;
        break;
    default:
        break;
    }
    QVariantMap payload;
    payload.insert(KEY_CONNECTED, bool(m_connected));
    payload.insert(KEY_MSG_TYPE, EVT_QUOTE_CONNECTION_STATUS);
    MsgCenter::GetInstance()->AddEvent(QStringLiteral("-1"), QVariant(EVT_QUOTE_CONNECTION_STATUS), std::move(payload));
    qCInfo(lcQuoteLogic) << "onMessageNotify. msgType: " << int(notice.msgType);
}

void VexQuoteLogic::onIssueContantQryReply(const QCQueryIssueConstantReply &reply)
{
    const QCIssue issue = reply.issue;
    qCInfo(lcQuoteLogic) << "recv IssueContantQuery Reply:"
                         << " . replyCode:" << int(reply.replyCode) << " . errorMsg:" << text(reply.errMsg)
                         << " . securityID:" << text(issue.SecurityID)
                         << " . securityIDSource:" << text(issue.SecurityIDSource) << " . symbol:" << text(issue.Symbol)
                         << " . pirce:" << double(issue.Price) << " . KPMRSecurityID:" << text(issue.KPMRSecurityID)
                         << " . MDDate:" << text(issue.MDDate);
    const QString security = text(issue.KPMRSecurityID);
    QVariantMap payload;
    payload.insert(KEY_SECURITY, security);
    payload.insert(KEY_MSG_TYPE, QUOTE_ISSUE_CONSTANT_REPLY);
    payload.insert(KEY_RESULT_CODE, int(reply.replyCode));
    payload.insert(KEY_RESULT_TEXT, text(reply.errMsg));
    payload.insert(KEY_ISSUE_RECORD, QVariant::fromValue(issue));
    MsgCenter::GetInstance()->AddQuoteMsg(security, QVariant(QUOTE_ISSUE_CONSTANT_REPLY), std::move(payload));
}

void VexQuoteLogic::onIssueContantsQryReply(const QCQueryIssueConstantsReply &reply)
{
    qCInfo(lcQuoteLogic) << "recv IssueContantsQuery Reply:"
                         << " . replyCode:" << int(reply.replyCode) << " . errorMsg:" << text(reply.errMsg)
                         << " . issueItemSize:" << int(reply.count);
    if (reply.count <= 0 || !reply.items)
        return;
    QList<QCIssue> issues;
    issues.reserve(reply.count);
    for (int i = 0; i < reply.count; ++i) {
        const QCIssue &from = reply.items[i];
        QCIssue issue {};
        copyText(issue.SecurityID, from.SecurityID);
        copyText(issue.SecurityIDSource, from.SecurityIDSource);
        copyText(issue.Symbol, from.Symbol);
        issue.Price = from.Price;
        copyText(issue.KPMRSecurityID, from.KPMRSecurityID);
        copyText(issue.MDDate, from.MDDate);
        issues.append(issue);
    }
    VexBusinessData::GetInstance()->AddIssueContants(issues);
}

void VexQuoteLogic::onSubQztReply(const QCMDQZTSubscribeReply &reply)
{
    QVariantMap payload;
    payload.insert(KEY_RESULT_CODE, uint(reply.ret_value));
    payload.insert(KEY_RESULT_TEXT, text(reply.err_message));
    MsgCenter::GetInstance()->AddMsg(text(reply.user_id), QVariant(MSG_QZT_SUBSCRIBE_REPLY), std::move(payload));
}

void VexQuoteLogic::onQztRecordPush(const QCQZTSubscribeDataReply &reply)
{
    const QCMDQZTSecurityRecord record = reply.record;
    const QString key = QStringLiteral("%1.%2").arg(text(record.securityCode)).arg(int(record.marketCode));
    QVariantMap payload;
    payload.insert(KEY_QZT_RECORD, QVariant::fromValue(record));
    MsgCenter::GetInstance()->AddQuoteMsg(key, QVariant(MSG_PUSH_QZT_RECORD), std::move(payload));
}

// ---------------------------------------------------------------------------------------------------------------
// Session and requests

void VexQuoteLogic::init(const QString &address, const QString &port, const QString &ipLookupUrl)
{
    if (m_inited)
        return;
    m_api->registerSpi(this);
    m_api->init(address, port, ipLookupUrl);
    m_inited = true;
}

void VexQuoteLogic::connect()
{
    if (m_connected)
        return;
    m_api->connect();
}

void VexQuoteLogic::destroy()
{
    m_inited = false;
    m_connected = false;
    m_api->release();
}

int VexQuoteLogic::sendLoginReq(const SMDLoginReq &req)
{
    m_api->sendLoginReq(req);
    return 1;
}

int VexQuoteLogic::sendSubReq(const SMDSubscribeReq &req)
{
    m_api->sendSubReq(req);
    return 1;
}

int VexQuoteLogic::sendRecordsQryReq(const SMDRecordsQueryReq &req)
{
    m_api->sendRecordsQryReq(req);
    return 1;
}

void VexQuoteLogic::sendBizHeartBeatReq(const SMDHeartbeat &req)
{
    m_api->sendBizHeartBeatReq(req);
}

void VexQuoteLogic::sendIssueContantQryReq(const QCQueryIssueConstantReq &req)
{
    qCInfo(lcQuoteLogic) << "send IssueContantQuery Req:"
                         << " . KPMRSecurityID:" << text(req.KPMRSecurityID) << " . MDDate:" << text(req.MDDate);
    m_api->sendIssueContantQryReq(req);
}

void VexQuoteLogic::sendIssueContantsQryReq(const QCQueryIssueConstantsReq &req)
{
    qCInfo(lcQuoteLogic) << "send ISsueContansQuery req:"
                         << " . contant:" << QString::fromUtf8(req.content ? req.content : "");
    m_api->sendIssueContantsQryReq(req);
}

void VexQuoteLogic::sendSubQztReq(const QCMDQZTSubscribeReq &req)
{
    m_api->sendSubQztReq(req);
}

bool VexQuoteLogic::GetConnectStatus() const
{
    return m_inited && m_connected;
}

void VexQuoteLogic::SetTimeoutSeconds(int seconds)
{
    if (seconds > 0)
        m_waitMilliseconds = seconds * 1000;
}

int VexQuoteLogic::timeoutMilliseconds() const
{
    return m_waitMilliseconds;
}

CQuotelink *VexQuoteLogic::quoteApi() const
{
    return m_api;
}
