/*
 * Turns parsed gateway messages into plain records and hands each one to the matching spi
 * callback. decodeMessage picks a decoder by message type; the decoder zeroes a record on its
 * stack, lets the fill helpers copy the wire fields and convert quantities, then makes the call,
 * so the record ends with the decoder. Pushes and list replies are first counted against a
 * ReplyBudget, before their arrays are allocated. The item helpers serve the request side: they
 * write an item to its wire form and to a text key that itemFromKey can read back. No state is
 * kept between calls.
 */
#include "QuoteDecoders.h"

#include "KalMDGateway.pb.h"
#include "QuotelinkLog.h"
#include "RecordText.h"

#include <memory>

namespace quotelink {

namespace model = com::halvanesec::trellon::kal::model;
namespace mdc = com::halvanesec::mdc::model;

namespace {

// Taking the array by reference lets the compiler supply its width, so a 4-byte member and a
// 64-byte one are each cut at their own size.
template <std::size_t N> void text(char (&member)[N], const std::string &value)
{
    RecordText::fill(member, value);
}

// Header members share their names between SMDRecordHeader and the flat SMDSecurityRecord.
template <typename Header> void fillHeader(Header &h, const SecurityRecord &s)
{
    text(h.MDRecordID, s.mdrecordid());
    text(h.MDDate, s.mddate());
    text(h.MDTime, s.mdtime());
    text(h.MDStreamID, s.mdstreamid());
    // Numbers are assigned by value because the record is packed; enums are stored as plain int32
    // values.
    h.ReceiveDateTime = s.receivedatetime();
    h.DataLevel = static_cast<int32_t>(s.datalevel());
    h.DataSource = static_cast<int32_t>(s.datasource());
    h.SecurityType = static_cast<int32_t>(s.securitytype());
    text(h.SecurityID, s.securityid());
    text(h.Symbol, s.symbol());
    text(h.SecuritySubType, s.securitysubtype());
    h.SecurityIDSource = static_cast<int32_t>(s.securityidsource());
    // This member is only 4 bytes wide, so at most 3 bytes of the code survive.
    text(h.TradingPhaseCode, s.tradingphasecode());
    // reset frees what the array held and allocates zeroed entries; with no switches on the wire
    // it stays empty and the loop does not run.
    h.SecuritySwitch.reset(s.securityswitch_size());
    for (int32_t i = 0; i < h.SecuritySwitch.size(); ++i) {
        h.SecuritySwitch[i].Value = s.securityswitch(i).value();
        h.SecuritySwitch[i].Key = s.securityswitch(i).key();
    }
    text(h.KPMRSecurityID, s.kpmrsecurityid());
}

// The wire's element type is left open; each value is converted to double on assignment.
template <typename Repeated> void fillDetail(StructArray<double> &detail, const Repeated &values)
{
    detail.reset(values.size());
    for (int32_t i = 0; i < detail.size(); ++i)
        detail[i] = values.Get(i);
}

// Replaces the bid levels, keeping the wire order. Only OrderQty is divided: with divisor 100, 150
// becomes 1.5, the double divisor keeping the fraction. The order-detail quantities are copied as
// received.
template <typename Wire> void fillBuyEntries(StructArray<SBuyEntry> &entries, const Wire &wire, double divisor)
{
    entries.reset(wire.buyentry_size());
    for (int32_t i = 0; i < entries.size(); ++i) {
        const mdc::BuyEntry &w = wire.buyentry(i);
        SBuyEntry &e = entries[i];
        fillDetail(e.Buy1OrderDetail, w.buy1orderdetail());
        e.SeqNum = w.seqnum();
        e.Price = w.price();
        e.OrderQty = w.orderqty() / divisor;
        e.Buy1NoOrders = w.buy1noorders();
        e.NumberOfOrders = w.numberoforders();
    }
}

// Offer-side twin of fillBuyEntries, with the same divisor rule; a change to one normally belongs
// in the other.
template <typename Wire> void fillSellEntries(StructArray<SSellEntry> &entries, const Wire &wire, double divisor)
{
    entries.reset(wire.sellentry_size());
    for (int32_t i = 0; i < entries.size(); ++i) {
        const mdc::SellEntry &w = wire.sellentry(i);
        SSellEntry &e = entries[i];
        e.SeqNum = w.seqnum();
        e.Price = w.price();
        e.OrderQty = w.orderqty() / divisor;
        e.NumberOfOrders = w.numberoforders();
        fillDetail(e.Sell1OrderDetail, w.sell1orderdetail());
        e.Sell1NoOrders = w.sell1noorders();
    }
}

// Fields the stock, bond and fund blocks share. totalDivisor applies to the three total quantities,
// levelDivisor to every level's OrderQty.
template <typename Block, typename Wire>
void fillLevels(Block &b, const Wire &w, double totalDivisor, double levelDivisor)
{
    b.TotalValueTrade = w.totalvaluetrade();
    b.WeightedAvgBidPx = w.weightedavgbidpx();
    b.WithdrawSellMoney = w.withdrawsellmoney();
    // The total quantities have their own divisor because bonds of source 102 scale the levels but
    // not the totals. Money, price, count and withdrawal fields are copied unscaled.
    b.TotalOfferQty = w.totalofferqty() / totalDivisor;
    b.TotalBidNumber = w.totalbidnumber();
    b.TotalOfferNumber = w.totaloffernumber();
    b.WithdrawSellAmount = w.withdrawsellamount();
    b.ClosePx = w.closepx();
    b.NumTrades = w.numtrades();
    b.WeightedAvgOfferPx = w.weightedavgofferpx();
    b.WithdrawBuyNumber = w.withdrawbuynumber();
    b.UpperLimit = w.upperlimit();
    b.BidTradeMaxDuration = w.bidtrademaxduration();
    b.OfferTradeMaxDuration = w.offertrademaxduration();
    b.NumBidOrders = w.numbidorders();
    fillBuyEntries(b.BuyEntry, w, levelDivisor);
    b.TotalBidQty = w.totalbidqty() / totalDivisor;
    b.WithdrawSellNumber = w.withdrawsellnumber();
    b.LowPx = w.lowpx();
    b.LastPx = w.lastpx();
    b.DiffPx1 = w.diffpx1();
    b.DiffPx2 = w.diffpx2();
    b.OpenPx = w.openpx();
    b.PreClosePx = w.preclosepx();
    b.HighPx = w.highpx();
    b.NumOfferOrders = w.numofferorders();
    b.LowerLimit = w.lowerlimit();
    b.WithdrawBuyMoney = w.withdrawbuymoney();
    fillSellEntries(b.SellEntry, w, levelDivisor);
    b.WithdrawBuyAmount = w.withdrawbuyamount();
    b.TotalVolumeTrade = w.totalvolumetrade() / totalDivisor;
}

void fillStock(SStockRecord &b, const mdc::StockRecord &w)
{
    // Totals and levels both shrink by 100: a wire quantity of 12300 is stored as 123.
    fillLevels(b, w, 100.0, 100.0);
    b.PERatio2 = w.peratio2();
    b.PERatio1 = w.peratio1();
}

// The source comes from the enclosing record and decides the level divisor. A level of 500 becomes
// 50 for source 102 and stays 500 for 101, while the totals are unchanged in both cases.
void fillBond(SBondRecord &b, const mdc::BondRecord &w, int32_t source)
{
    // Shenzhen bonds are quoted in units of ten at the level.
    fillLevels(b, w, 1.0, source == 102 ? 10.0 : 1.0);
    b.YieldToMaturity = w.yieldtomaturity();
}

void fillFund(SFundRecord &b, const mdc::FundRecord &w)
{
    // The divisors reach only the shared fields; the buy and sell amounts set below keep their
    // wire values.
    fillLevels(b, w, 100.0, 100.0);
    b.IOPV = w.iopv();
    b.SellAmount = w.sellamount();
    b.BuyAmount = w.buyamount();
    b.BuyNumber = w.buynumber();
    b.BuyMoney = w.buymoney();
    b.PreIOPV = w.preiopv();
    b.SellNumber = w.sellnumber();
    b.SellMoney = w.sellmoney();
}

// This block has no share quantities or levels, so it needs no divisor and adds nothing to the
// reply budget.
void fillIndex(IndexQuoteFields &b, const mdc::IndexRecord &w)
{
    b.TotalValueTrade = w.totalvaluetrade();
    b.LowPx = w.lowpx();
    b.LastPx = w.lastpx();
    b.ClosePx = w.closepx();
    b.OpenPx = w.openpx();
    b.PreClosePx = w.preclosepx();
    b.HighPx = w.highpx();
}

// Takes the whole SecurityRecord, not just its transaction part, because the quantity's unit
// depends on the security type and source held in the header fields.
void fillTransaction(TransactionFields &b, const SecurityRecord &s)
{
    const mdc::TransactionRecord &w = s.transactionrecord();
    b.ExecType = w.exectype();
    b.TradeChannel = w.tradechannel();
    b.TradeMoney = w.trademoney();
    b.BidApplSeqNum = w.bidapplseqnum();
    b.TradeBSFlag = w.tradebsflag();
    b.OfferApplSeqNum = w.offerapplseqnum();
    const int type = static_cast<int>(s.securitytype());
    const int source = static_cast<int>(s.securityidsource());
    double qty = w.tradeqty();
    // A wire quantity of 1000 becomes 10 for types 2 and 3, and 100 for type 4 at source 102; for
    // type 4 at source 101, and for other types, it stays 1000.
    if (type == 2 || type == 3)
        qty /= 100.0;
    else if (type == 4 && source == 102)
        qty /= 10.0;
    b.TradeQty = qty;
    b.TradePrice = w.tradeprice();
    b.ApplSeqNum = w.applseqnum();
}

// Unlike TradeQty, OrderQty is copied as received, whatever the security type.
void fillCommission(CommissionFields &b, const mdc::CommissionRecord &w)
{
    b.Price = w.price();
    b.OrderQty = w.orderqty();
    text(b.Side, w.side());
    b.ApplSeqNum = w.applseqnum();
    text(b.OrdType, w.ordtype());
}

// The three blocks that exist only when their sub-message does, and the three that always do.
template <typename Record> void fillBlocks(Record &r, const SecurityRecord &s)
{
    // A block whose sub-message is absent is not touched, so the caller must pass a zeroed record;
    // otherwise old values and levels would remain in it.
    if (s.has_stockrecord())
        fillStock(r.stock, s.stockrecord());
    if (s.has_bondrecord())
        fillBond(r.bond, s.bondrecord(), static_cast<int32_t>(s.securityidsource()));
    if (s.has_fundrecord())
        fillFund(r.fund, s.fundrecord());
    // Needs no presence test: protobuf returns a default instance for an unset sub-message, so the
    // fields get their default values.
    fillIndex(r.index, s.indexrecord());
}

// Shared by the single-issue and the list reply; it writes every member of QCIssue.
void fillIssue(QCIssue &issue, const com::halvanesec::mdc::query::protobuf::Issue &w)
{
    text(issue.SecurityID, w.securityid());
    text(issue.SecurityIDSource, w.securityidsource());
    text(issue.Symbol, w.symbol());
    issue.Price = w.price();
    text(issue.KPMRSecurityID, w.kpmrsecurityid());
    text(issue.MDDate, w.mddate());
}

// Counts what fillBuyEntries and fillSellEntries would allocate. Ten bid levels of 48 bytes take
// 480 bytes, and a level with 50 queued orders adds 50 * 8 = 400 more.
template <typename Wire> void countLevels(const Wire &w, vex::ReplyBudget &budget)
{
    budget.take(w.buyentry_size(), sizeof(SBuyEntry));
    // Stops as soon as the budget is exceeded, so an oversized message is not walked to its end.
    for (int i = 0; i < w.buyentry_size() && !budget.exceeded(); ++i)
        budget.take(w.buyentry(i).buy1orderdetail_size(), sizeof(double));
    budget.take(w.sellentry_size(), sizeof(SSellEntry));
    for (int i = 0; i < w.sellentry_size() && !budget.exceeded(); ++i)
        budget.take(w.sellentry(i).sell1orderdetail_size(), sizeof(double));
}

void logRefused(const MDMessage &message, const vex::ReplyBudget &budget)
{
    qCWarning(lcQuotelink, "[quotelink] reply %d refused: %s", static_cast<int>(message.messagetype()),
        budget.reason().c_str());
}

// Reads exactly count ASCII digits starting at from, with no sign or blank accepted. The caller
// must make sure that from + count lies within the string. On false, value may hold a partial
// number.
bool digits(const std::string &s, std::size_t from, std::size_t count, int &value)
{
    value = 0;
    for (std::size_t i = from; i < from + count; ++i) {
        const char c = s[i];
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

} // namespace

void applyItemRule(SMDSecurityItem &item, SecurityInfo &info)
{
    // Must come before the filter is read below, so that 0 goes out as 1 and a key built later
    // from the same item carries 1 too.
    if (item.dataFilter == 0)
        item.dataFilter = 1;
    info.set_security_id(RecordText::toStdString(item.security_id));
    const int32_t source = item.security_source;
    // Other sources leave the wire field as it was, so info should be a fresh message.
    if (source == 101 || source == 102 || source == 103)
        info.set_security_source(static_cast<mdc::ESecurityIDSource>(source));
    const int32_t filter = item.dataFilter;
    if (filter == 1 || filter == 2 || filter == 3 || filter == 8 || filter == 9)
        info.set_datafilter(static_cast<model::DataFilterType>(filter));
}

QString subscriptionKey(const SMDSecurityItem &item)
{
    // Latin-1 maps each byte to one character, so itemFromKey gets the same id bytes back.
    const QString id = QString::fromLatin1(item.security_id, static_cast<int>(RecordText::length(item.security_id)));
    // The source is printed as unsigned and parsed the same way: -1 is written as 4294967295, and
    // itemFromKey casts it back to -1.
    const int32_t source = item.security_source;
    const int32_t filter = item.dataFilter;
    // One pass over the pattern: an id holding "%2" must not be substituted into.
    return QStringLiteral("%1.%2.%3").arg(id, QString::number(static_cast<uint32_t>(source)), QString::number(filter));
}

bool itemFromKey(const QString &key, SMDSecurityItem &item)
{
    // The key is split from the right because the id may contain dots. In "A.B.102.8" the last dot
    // is at 7 and the one before it at 3, which gives filter 8, source 102 and id "A.B".
    const int filterDot = key.lastIndexOf(QLatin1Char('.'));
    // Position 0 is refused as well: the next search would start at -1, which Qt takes as the last
    // character of the string.
    if (filterDot <= 0)
        return false;
    const int sourceDot = key.lastIndexOf(QLatin1Char('.'), filterDot - 1);
    if (sourceDot < 0)
        return false;
    bool sourceOk = false, filterOk = false;
    const uint source = key.mid(sourceDot + 1, filterDot - sourceDot - 1).toUInt(&sourceOk);
    const int filter = key.mid(filterDot + 1).toInt(&filterOk);
    // An empty or non-numeric part fails here, as in "A..1".
    if (!sourceOk || !filterOk)
        return false;
    // The caller's item is written only from here on, so a malformed key leaves it unchanged.
    item = SMDSecurityItem {};
    const QByteArray id = key.left(sourceDot).toLatin1();
    RecordText::fill(item.security_id, id.constData(), static_cast<std::size_t>(id.size()));
    item.security_source = static_cast<int32_t>(source);
    item.dataFilter = filter;
    return true;
}

bool passesTimeGate(const std::string &mdTime)
{
    // Exactly "hhmmsszzz"; anything else (09:30:00, 9300000) is not a market time.
    if (mdTime.size() != 9)
        return false;
    int h = 0, m = 0, s = 0, ms = 0;
    if (!digits(mdTime, 0, 2, h) || !digits(mdTime, 2, 2, m) || !digits(mdTime, 4, 2, s) || !digits(mdTime, 6, 3, ms))
        return false;
    // The milliseconds need no check, since three digits cannot exceed 999. A seconds value of 60
    // is refused.
    if (h > 23 || m > 59 || s > 59)
        return false;
    // Compares whole minutes: "084000000" gives 520 and passes, "083959999" gives 519 and does
    // not. There is no upper limit within the day.
    return h * 60 + m >= 8 * 60 + 40;
}

// The record must arrive zeroed, because absent blocks are skipped. pushResult is not part of the
// SecurityRecord; decodeRecordPush sets it afterwards.
void fillSnapshot(const SecurityRecord &source, SSnapshotRecord &record)
{
    fillHeader(record.header, source);
    fillBlocks(record, source);
}

void fillOnebyone(const SecurityRecord &source, SOnebyoneRecord &record)
{
    record.RecordType = static_cast<int32_t>(source.recordtype());
    fillHeader(record.header, source);
    // Both parts are filled whatever the record type; the one without a sub-message gets
    // protobuf's default values. Receivers tell them apart by RecordType.
    fillTransaction(record.transaction, source);
    fillCommission(record.commission, source.commissionrecord());
}

void fillQueryRecord(const SecurityRecord &source, SMDSecurityRecord &record)
{
    // The flat record itself serves as the header here, since its members have the same names as
    // those of SMDRecordHeader.
    fillHeader(record, source);
    record.RecordType = static_cast<int32_t>(source.recordtype());
    fillBlocks(record, source);
    fillTransaction(record.transaction, source);
    fillCommission(record.commission, source.commissionrecord());
}

// Must mirror the fill functions: a new nested array has to be counted here too, or it would be
// allocated outside the limits. The fixed-size record is not included; decodeRecordsQueryReply
// counts that itself.
void countRecord(const SecurityRecord &source, vex::ReplyBudget &budget)
{
    budget.take(source.securityswitch_size(), sizeof(SecuritySwitchEntry));
    if (source.has_stockrecord())
        countLevels(source.stockrecord(), budget);
    if (source.has_bondrecord())
        countLevels(source.bondrecord(), budget);
    if (source.has_fundrecord())
        countLevels(source.fundrecord(), budget);
}

bool hasDecoder(int messageType)
{
    // Keep this list in step with the switch in decodeMessage; a type added to only one of them
    // would be reported and handled differently.
    switch (messageType) {
    case model::MDLoginReplyMsg:
    case model::MDSubscribeReplyMsg:
    case model::MDRecordPushMsg:
    case model::MDRecordsQueryReplyMsg:
    case model::MDHeartbeatMsg:
    case model::QueryIssueConstantReplyMsg:
    case model::QueryIssueConstantsReplyMsg:
    case model::MDQZTSubscribeReplyMsg:
    case model::QZTSubscribeDataReplyMsg:
        return true;
    default:
        return false;
    }
}

void decodeMessage(const MDMessage &message, CQuotesCenterSpi *spi, const vex::ReplyCheck &check)
{
    switch (message.messagetype()) {
    case model::MDLoginReplyMsg:
        return decodeLoginReply(message, spi);
    case model::MDSubscribeReplyMsg:
        return decodeSubReply(message, spi);
    // The check goes only to the decoders that allocate arrays whose length the message decides;
    // the other records have a fixed size.
    case model::MDRecordPushMsg:
        return decodeRecordPush(message, spi, check);
    case model::MDRecordsQueryReplyMsg:
        return decodeRecordsQueryReply(message, spi, check);
    case model::MDHeartbeatMsg:
        return decodeHeartbeat(message, spi);
    case model::QueryIssueConstantReplyMsg:
        return decodeIssueConstantReply(message, spi);
    case model::QueryIssueConstantsReplyMsg:
        return decodeIssueConstantsReply(message, spi, check);
    case model::MDQZTSubscribeReplyMsg:
        return decodeQztSubscribeReply(message, spi);
    case model::QZTSubscribeDataReplyMsg:
        return decodeQztDataReply(message, spi);
    default:
        return;
    }
}

void decodeLoginReply(const MDMessage &message, CQuotesCenterSpi *spi)
{
    const model::MDLoginReply &m = message.mdloginreply();
    // Zeroed first, as in the other decoders, so that no member reaches the callback
    // uninitialised.
    SMDLoginReply r {};
    text(r.sys_date, m.sys_date());
    r.login_status = m.login_status();
    r.ret_value = m.result().ret_value();
    text(r.user_id, m.result().user_id());
    text(r.err_message, m.result().err_message());
    if (spi)
        spi->onLoginReply(r);
}

void decodeSubReply(const MDMessage &message, CQuotesCenterSpi *spi)
{
    qCDebug(lcQuotelink) << "[quotelink] decodeSubReplyMsg";
    const model::MDSubscribeReply &m = message.mdsubscribereply();
    SMDSubscribeReply r {};
    text(r.sys_date, m.sys_date());
    r.ret_value = m.result().ret_value();
    text(r.user_id, m.result().user_id());
    text(r.err_message, m.result().err_message());
    if (spi)
        spi->onSubReply(r);
}

void decodeRecordPush(const MDMessage &message, CQuotesCenterSpi *spi, const vex::ReplyCheck &check)
{
    const model::MDRecordPush &push = message.mdrecordpush();
    const SecurityRecord &s = push.record();
    vex::ReplyBudget budget(check);
    // Counting comes before the type, level and time tests, so an oversized push is logged and
    // dropped even if those tests would have discarded it silently.
    countRecord(s, budget);
    if (budget.exceeded()) {
        logRefused(message, budget); // a push has no reply to carry the refusal: dropped
        return;
    }
    switch (static_cast<int>(s.recordtype())) {
    case mdc::Snapshot: {
        const int level = static_cast<int>(s.datalevel());
        // Snapshots of other data levels are dropped without a log entry or a callback.
        if (level != 2 && level != 3)
            return;
        if (!passesTimeGate(s.mdtime()))
            return;
        // Built only after the filters have passed. The record owns its level arrays and frees
        // them on leaving this block, so a receiver that keeps data must copy the record, which
        // copies the arrays deeply.
        SSnapshotRecord r {};
        fillSnapshot(s, r);
        r.pushResult = push.result().ret_value();
        if (spi)
            spi->onSnapshotRecord(r);
        return;
    }
    case mdc::Transaction: {
        // Transactions with ExecType 1 are never passed on; commissions below have only the time
        // gate.
        if (!passesTimeGate(s.mdtime()) || s.transactionrecord().exectype() == 1)
            return;
        SOnebyoneRecord r {};
        fillOnebyone(s, r);
        if (spi)
            spi->onOnebyoneRecord(r);
        return;
    }
    case mdc::Commission: {
        if (!passesTimeGate(s.mdtime()))
            return;
        SOnebyoneRecord r {};
        fillOnebyone(s, r);
        if (spi)
            spi->onOnebyoneRecord(r);
        return;
    }
    default:
        return;
    }
}

void decodeRecordsQueryReply(const MDMessage &message, CQuotesCenterSpi *spi, const vex::ReplyCheck &check)
{
    const model::MDRecordsQueryReply &m = message.mdrecordsqueryreply();
    vex::ReplyBudget budget(check);
    // The records themselves are counted first, then their nested arrays, so a huge record count
    // is refused without visiting the records.
    budget.take(m.record_size(), sizeof(SMDSecurityRecord));
    for (int i = 0; i < m.record_size() && !budget.exceeded(); ++i)
        countRecord(m.record(i), budget);
    SMDRecordsQueryReply r {};
    text(r.user_id, m.result().user_id());
    if (budget.exceeded()) {
        logRefused(message, budget);
        // The refused reply still reaches the callback, so the query gets an answer: no records,
        // the user id set above, and the refusal text. The error text is what tells it from an
        // empty result.
        r.ret_value = 0;
        text(r.err_message, vex::kReplyRefusedText);
    } else {
        // The elements are zeroed and then filled in place, as fillBlocks requires. The push
        // filters for data level, time and ExecType do not apply to queried records.
        r.records.reset(m.record_size());
        for (int32_t i = 0; i < r.records.size(); ++i)
            fillQueryRecord(m.record(i), r.records[i]);
        r.ret_value = m.result().ret_value();
        text(r.err_message, m.result().err_message());
    }
    if (spi)
        spi->onRecordsQryReply(r);
}

void decodeHeartbeat(const MDMessage &message, CQuotesCenterSpi *)
{
    // The gateway's heartbeat answer carries nothing the session uses.
    (void)message.mdheartbeat().param();
}

void decodeIssueConstantReply(const MDMessage &message, CQuotesCenterSpi *spi)
{
    const model::QueryIssueConstantReply &m = message.queryissueconstantreply();
    QCQueryIssueConstantReply r {};
    // Two results travel side by side: the common result goes to ret_value and err_message, the
    // issue reply's own to replyCode and errMsg.
    r.ret_value = m.commonresult().ret_value();
    text(r.user_id, m.commonresult().user_id());
    text(r.err_message, m.commonresult().err_message());
    fillIssue(r.issue, m.issuereply().issue());
    r.replyCode = m.issuereply().replycode();
    text(r.errMsg, m.issuereply().errmsg());
    if (spi)
        spi->onIssueContantQryReply(r);
}

void decodeIssueConstantsReply(const MDMessage &message, CQuotesCenterSpi *spi, const vex::ReplyCheck &check)
{
    const model::QueryIssueConstantsReply &m = message.queryissueconstantsreply();
    QCQueryIssueConstantsReply r {};
    text(r.user_id, m.commonresult().user_id());
    vex::ReplyBudget budget(check);
    // The budget is charged before the array is allocated. An issue takes 328 bytes, so 1000
    // issues count as 328000.
    if (!budget.take(m.issuesreply().issue_size(), sizeof(QCIssue))) {
        logRefused(message, budget);
        r.ret_value = 0;
        text(r.err_message, vex::kReplyRefusedText);
        // The refusal is written to both result pairs, so a receiver that looks at either one sees
        // it; items stays null and count 0.
        r.replyCode = vex::kReplyRefusedCode;
        text(r.errMsg, vex::kReplyRefusedText);
        if (spi)
            spi->onIssueContantsQryReply(r);
        return;
    }
    const int count = m.issuesreply().issue_size();
    // The trailing parentheses zero the issues. With no issues the pointer is null and the loop
    // below does not run.
    std::unique_ptr<QCIssue[]> items(count > 0 ? new QCIssue[static_cast<std::size_t>(count)]() : nullptr);
    for (int i = 0; i < count; ++i)
        fillIssue(items[i], m.issuesreply().issue(i));
    r.ret_value = m.commonresult().ret_value();
    text(r.err_message, m.commonresult().err_message());
    // The reply only borrows the array, and items frees it when this function ends, even if the
    // callback throws. Copying the reply copies just the pointer, so a receiver must copy the
    // issues it wants to keep.
    r.items = items.get();
    r.count = count;
    r.replyCode = m.issuesreply().replycode();
    text(r.errMsg, m.issuesreply().errmsg());
    if (spi)
        spi->onIssueContantsQryReply(r);
}

void decodeQztSubscribeReply(const MDMessage &message, CQuotesCenterSpi *spi)
{
    // This reply has no payload beyond the common result, which is copied field by field.
    const model::CommonResult &m = message.mdqztsubscribereply().result();
    QCMDQZTSubscribeReply r {};
    r.ret_value = m.ret_value();
    text(r.user_id, m.user_id());
    text(r.err_message, m.err_message());
    if (spi)
        spi->onSubQztReply(r);
}

void decodeQztDataReply(const MDMessage &message, CQuotesCenterSpi *spi)
{
    const auto &w = message.qztsubscribedatareply().qztsecurityrecord();
    // One fixed-size record per push, so no budget is needed. Values are passed on unscaled, and
    // MDTime is not put through the time gate.
    QCQZTSubscribeDataReply r {};
    QCMDQZTSecurityRecord &q = r.record;
    text(q.industrySector, w.industrysector());
    text(q.securityCode, w.securitycode());
    q.marketCode = static_cast<int32_t>(w.marketcode());
    text(q.securityName, w.securityname());
    q.increase = w.increase();
    q.rateOfIncrease = w.rateofincrease();
    q.lastPx = w.lastpx();
    q.quoteChange = w.quotechange();
    q.buyPrice = w.buyprice();
    q.sellPrice = w.sellprice();
    q.turnoverRate = w.turnoverrate();
    q.peRatio = w.peratio();
    q.pbRatio = w.pbratio();
    text(q.dailylimitTime, w.dailylimittime());
    text(q.MDTime, w.mdtime());
    if (spi)
        spi->onQztRecordPush(r);
}

} // namespace quotelink
