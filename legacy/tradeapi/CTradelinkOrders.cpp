// Orders, queries, pushes and counter transfers of the session: their request builders and reply decoders.

#include "CTradelinkImp.h"

#include "EnumMapping.h"
#include "HvLogModule.h"
#include "RecordText.h"
#include "TextCodec.h"
#include "WireRefusal.h"

#include <openssl/crypto.h>

#include <cstring>
#include <stdexcept>

namespace hvtradeapi {

namespace push = com::halvanesec::trellon::transaction::push;
namespace spx = com::halvanesec::trellon;
namespace map = mapping;

namespace {

// Text of the std::domain_error thrown by the credit order and the credit contract query when
// there is no transport. The other requests here report that state through the code of ready()
// instead, so callers of those two need a handler as well as a test of the result.
const char kNoTransport[] = "netHandle is nullptr";

HvLogModule *hvlog()
{
    return HvLogModule::getInstance();
}

// Takes the member by array reference, so its size N stays part of the type and a plain char
// pointer does not compile. Use it for the fixed char arrays of the request records; the result is
// a copy that no longer depends on the caller's record.
template <std::size_t N> std::string textOf(const char (&member)[N])
{
    return RecordText::toStdString(member);
}

// Stores the text with its bytes as received, with no code page conversion: the choice for account
// numbers, codes, dates and ids, which must come back exactly as the gateway wrote them. Text that
// needs the local code page goes through putLocal.
template <std::size_t N> void put(char (&member)[N], const std::string &text)
{
    RecordText::fill(member, text);
}

// Converts first and fills second, so the size of the member applies to the converted bytes and
// not to the UTF-8 ones. The other order could cut a UTF-8 character in half and hand the broken
// rest to the conversion.
template <std::size_t N> void putLocal(char (&member)[N], const std::string &utf8)
{
    RecordText::fill(member, toLocalCodepage(utf8));
}

// Entries handed on: the smaller of the peer's count and the list's length; a negative count gives none.
int64_t entries(int64_t announced, int received)
{
    // With 5 announced and 3 received the result is 3, so no index runs past the list. With 2
    // announced and 3 received it is 2, and the third entry is left out. An announced count of 0
    // or -1 gives 0 even when entries did arrive.
    return announced <= 0 ? 0 : std::min<int64_t>(announced, received);
}

// Gives a record in which every number is 0, every text is empty and every pointer is null, so a
// field that a decoder does not set has a known value. It works on raw bytes: T must stay a plain
// struct, and a std::string or std::vector member in one of the records would be corrupted by it.
template <typename T> T zeroed()
{
    T record;
    std::memset(&record, 0, sizeof record);
    return record;
}

// Copies the part that the gateway replies to orders and queries have in common. The decoders call
// it before they read their lists, and that order matters: a refused list overwrites errorCode and
// errorMessage, and a later call of this function would put the gateway's values back over the
// refusal.
void readHead(TCCommonResponseField &h, const kal::CommonResponseParams &p)
{
    h.errorCode = p.errorcode();
    putLocal(h.errorMessage, p.errormessage());
    put(h.custId, p.custid());
    put(h.tradeAccount, p.tradeaccount());
    put(h.fundAccount, p.fundaccount());
    put(h.stockAcc, p.stockacc());
    put(h.traderName, p.tradername());
    h.counterType = map::counterType(p.countertype());
    put(h.assetProp, p.assetprop());
}

// A reply past the limits: refused whole, its callback gets no items and the refusal in its head.
void refuse(TCCommonResponseField &h, const char *tag, const std::string &reason)
{
    // The exact reason goes to the log alone; the callback gets the fixed text below. The tag is
    // the name of the decoder, which tells the replies apart in the log.
    hvlog()->logwarn("[%s]reply refused: %s", tag, reason.c_str());
    // Replaces whatever code the gateway sent, including one that means success. The account
    // fields that readHead stored are left alone, so the caller can still see which account the
    // refused reply was for.
    h.errorCode = vex::kReplyRefusedCode;
    putLocal(h.errorMessage, vex::kReplyRefusedText);
}

// Shared by the fund query reply and the fund push, so a field added here reaches both. Both
// callers enter only when the block is present in the message and record that in
// hasCreditBalanceInfo; otherwise the zeros of the record stay.
void readCredit(TCCreditBalanceInfoField &c, const kal::CreditBalanceInfo &in)
{
    c.creditFundBalance = in.creditfundbalance();
    c.holdMarketValue = in.holdmarketvalue();
    c.totalAssets = in.totalassets();
    c.fundDebt = in.funddebt();
    c.shareDebtMarketValue = in.sharedebtmarketvalue();
    c.totalDebt = in.totaldebt();
    c.netAssets = in.netassets();
    c.marginRequired = in.marginrequired();
    c.marginPreRequired = in.marginprerequired();
    c.maintainsMarginRatio1 = in.maintainsmarginratio1();
    c.maintainsMarginRatio2 = in.maintainsmarginratio2();
    c.marginUsableBalance = in.marginusablebalance();
    c.realTimeBalance = in.realtimebalance();
    c.initBalance = in.initbalance();
    c.settleUnpayInterest = in.settleunpayinterest();
    c.settleUnpayPenalty = in.settleunpaypenalty();
    c.unpayInterest = in.unpayinterest();
    c.unpayPenalty = in.unpaypenalty();
    c.todayOpen = in.todayopen();
    c.todayRepay = in.todayrepay();
    c.crdSellRequired = in.crdsellrequired();
    c.crdBuyRequired = in.crdbuyrequired();
    c.crdBuyUnTrade = in.crdbuyuntrade();
    c.crdSellUnTrade = in.crdselluntrade();
    c.tempAdd = in.tempadd();
    c.tempSub = in.tempsub();
    c.privateAmountOccupied = in.privateamountoccupied();
    c.publicAmountOccupied = in.publicamountoccupied();
    c.financingSecurityAmount = in.financingsecurityamount();
    c.financingAmount = in.financingamount();
    c.securityAmount = in.securityamount();
    c.financingRequiredAmount = in.financingrequiredamount();
    c.securityRequiredAmount = in.securityrequiredamount();
}

// Shared by the positions of a stock query and by the share push. It overwrites each field it
// knows without looking at presence, so the callers test for the block first.
void readLiability(TCSharesLiabilityInfoField &l, const kal::SharesLiabilityInfo &in)
{
    l.realTimeQty = in.realtimeqty();
    l.liabilityMarketValue = in.liabilitymarketvalue();
    l.initQty = in.initqty();
    l.todayOpen = in.todayopen();
    l.todayRepay = in.todayrepay();
    l.todayLeaves = in.todayleaves();
    l.marginRequired = in.marginrequired();
    l.tempAdd = in.tempadd();
    l.tempSub = in.tempsub();
    l.privateAmountOccupied = in.privateamountoccupied();
    l.publicAmountOccupied = in.publicamountoccupied();
}

// Serves the contract query, where readList calls it for each item, as well as the contract push,
// which carries a single contract. Market, currency and close-out flag pass through the mapping;
// amounts, quantities and dates are copied as they came.
void readContract(TCContractInfoField &c, const kal::ContractInfo &in)
{
    put(c.openingSerialNum, in.openingserialnum());
    c.marketCode = map::market(in.marketcode());
    put(c.securityCode, in.securitycode());
    c.creditIdentification = in.creditidentification();
    c.openingAmt = in.openingamt();
    c.tradingAmt = in.tradingamt();
    c.openingQty = in.openingqty();
    c.openingPrice = in.openingprice();
    c.repaidAmt = in.repaidamt();
    c.repaidQty = in.repaidqty();
    c.openingDate = in.openingdate();
    c.expirationDate = in.expirationdate();
    c.interestRateProduct = in.interestrateproduct();
    c.rollOverNumber = in.rollovernumber();
    c.depositRation = in.depositration();
    put(c.associateSerialNum, in.associateserialnum());
    c.associateDate = in.associatedate();
    c.unsettledInterest = in.unsettledinterest();
    c.unsettledDefaultInterest = in.unsettleddefaultinterest();
    c.currency = map::threeValued(in.currency());
    c.totalPrincipalLiability = in.totalprincipalliability();
    c.totalInterestLiability = in.totalinterestliability();
    c.repaidInterest = in.repaidinterest();
    c.marginRequired = in.marginrequired();
    c.totalLiabilityQty = in.totalliabilityqty();
    c.totalLiabilityAmt = in.totalliabilityamt();
    c.closeOutFlag = map::twoValued(in.closeoutflag());
    c.firstUsePrivateAmount = in.firstuseprivateamount();
}

// Has the shape readList expects of its reader: the record to fill, then the message to read. The
// record must arrive zeroed, because the liability block is written only when the message has one.
void readStock(TCQueryStockField &s, const kal::InnerQueryStockResponse &in)
{
    put(s.securityCode, in.securitycode());
    put(s.stockAcc, in.stockacc());
    s.marketCode = map::market(in.marketcode());
    s.availableQuantity = in.availablequantity();
    s.marketValue = in.marketvalue();
    s.floatPl = in.floatpl();
    s.costPrice = in.costprice();
    s.latestPrice = in.latestprice();
    s.lastInventoryQuantity = in.lastinventoryquantity();
    s.lastFloatPl = in.lastfloatpl();
    s.initialStockQuantity = in.initialstockquantity();
    put(s.securityType, in.securitytype());
    s.leftQty = in.leftqty();
    // Without the block the liability figures stay 0. This record gets no flag for that case,
    // whereas a share push sets hasSharesLiabilityInfo, so a listed position with no block and one
    // whose figures are all 0 look the same to the callback.
    if (in.has_sharesliabilityinfo())
        readLiability(s.sharesLiabilityInfo, in.sharesliabilityinfo());
}

// The state of an order is carried twice: dealStatus and dealStatusName are texts passed on as
// received, ordStatus and execType are numbers that went through the mapping. Order pushes are
// filled separately in decodeKalPushEntrust, so a field added here does not appear there by
// itself.
void readEntrust(TCQueryEntrustField &e, const kal::InnerEntrustResponse &in)
{
    put(e.stockAcc, in.stockacc());
    put(e.securityCode, in.securitycode());
    put(e.securityName, in.securityname());
    e.entrustPrice = in.entrustprice();
    e.entrustQuantity = in.entrustquantity();
    e.entrustNo = in.entrustno();
    e.origEntrustNo = in.origentrustno();
    e.dealQuantity = in.dealquantity();
    e.dealPrice = in.dealprice();
    put(e.dealStatusName, in.dealstatusname());
    put(e.entrustTime, in.entrusttime());
    put(e.date, in.date());
    put(e.dealStatus, in.dealstatus());
    e.marketCode = map::market(in.marketcode());
    put(e.entrustBsCategoryFlag, in.entrustbscategoryflag());
    e.withdrawQuantity = in.withdrawquantity();
    e.dealAmount = in.dealamount();
    put(e.entrustSubBusiness, in.entrustsubbusiness());
    put(e.entrustMethod, in.entrustmethod());
    put(e.withdrawStatus, in.withdrawstatus());
    e.frozenQuantity = in.frozenquantity();
    e.frozenAmount = in.frozenamount();
    e.refRate = in.refrate();
    e.settlementCurrency = map::threeValued(in.settlementcurrency());
    e.tradeCurrency = map::threeValued(in.tradecurrency());
    e.businessType = map::businessType(in.businesstype());
    put(e.securitySimpName, in.securitysimpname());
    e.transactTime = in.transacttime();
    e.ordStatus = map::orderStatus(in.ordstatus());
    e.execType = map::execType(in.exectype());
    e.orderType = map::orderType(in.ordertype());
    e.side = map::side(in.side());
    e.leftQty = in.leftqty();
    e.cumQty = in.cumqty();
    e.frozenTradeValue = in.frozentradevalue();
    e.frozenFee = in.frozenfee();
    e.rejectReasonCode = in.rejectreasoncode();
    put(e.ordRejReason, in.ordrejreason());
    put(e.instanceId, in.instanceid());
    put(e.subInstanceId, in.subinstanceid());
    put(e.kalOrderNo, in.kalorderno());
    e.position = in.position();
}

// Used for the items of an execution query. The execution push has its own decoder with nearly the
// same fields, and the two have to be changed together if queries and pushes are to agree.
void readExecution(TCQueryExecutionField &x, const kal::ExecutionResponse &in)
{
    put(x.stockAcc, in.stockacc());
    x.serialNo = in.serialno();
    x.marketCode = map::market(in.marketcode());
    put(x.entrustBsType, in.entrustbstype());
    put(x.entrustBsName, in.entrustbsname());
    put(x.dealCategory, in.dealcategory());
    put(x.dealCategoryName, in.dealcategoryname());
    put(x.dealType, in.dealtype());
    put(x.dealTypeName, in.dealtypename());
    put(x.securityCode, in.securitycode());
    put(x.securityName, in.securityname());
    x.entrustNo = in.entrustno();
    x.dealPrice = in.dealprice();
    x.dealQuantity = in.dealquantity();
    x.dealAmount = in.dealamount();
    put(x.dealTime, in.dealtime());
    put(x.positionStr, in.positionstr());
    x.unfrozenAmount = in.unfrozenamount();
    x.unfrozenSecurityQuantity = in.unfrozensecurityquantity();
    put(x.entrustMethod, in.entrustmethod());
    put(x.dealNo, in.dealno());
    x.businessType = map::businessType(in.businesstype());
    put(x.securitySimpName, in.securitysimpname());
    x.orderType = map::orderType(in.ordertype());
    x.side = map::side(in.side());
    x.ordStatus = map::orderStatus(in.ordstatus());
    x.execType = map::execType(in.exectype());
    x.entrustPrice = in.entrustprice();
    x.entrustQuantity = in.entrustquantity();
    x.cumQty = in.cumqty();
    x.fee = in.fee();
    x.leftQty = in.leftqty();
    put(x.instanceId, in.instanceid());
    put(x.subInstanceId, in.subinstanceid());
    x.position = in.position();
    x.timestamp = in.timestamp();
    put(x.kalOrderNo, in.kalorderno());
}

// The items of one list reply, sized by what arrived and bounded by the limits; false when refused.
template <typename Item, typename List, typename Read>
bool readList(std::vector<Item> &items, int64_t announced, const List &list, const vex::ReplyLimits &limits,
    const char *tag, TCCommonResponseField &head, Read read)
{
    // From here on only n counts, not the announced number: a reply that announces 1000 items but
    // brings 3 is measured, allocated and read as 3.
    const int64_t n = entries(announced, list.size());
    vex::ReplyBudget budget(limits);
    // Tested before anything is allocated, so a reply over the limits costs no memory for its
    // records. A refusal already noted for the message comes first and the budget is then not
    // asked; that is why the next line takes the budget's reason only when wireRefusal() is empty.
    if (!wireRefusal().empty() || !budget.take(n, sizeof(Item))) {
        refuse(head, tag, wireRefusal().empty() ? budget.reason() : wireRefusal());
        // The vector is left as the caller passed it. The decoders pass a new one, so a refusal
        // reaches their callbacks as zero items together with the refusal code in the head.
        return false;
    }
    // Each record starts zeroed because the readers may skip optional blocks. The vector gets its
    // full size at once, so the records do not move while they are being filled.
    items.assign(std::size_t(n), zeroed<Item>());
    // The conversion of i to int loses nothing, since n is at most list.size(), which is itself an
    // int.
    for (int64_t i = 0; i < n; ++i)
        read(items[std::size_t(i)], list.Get(int(i)));
    // True also for an empty list: no items is a valid answer. The decoders do not look at this
    // result; they go by the size of the vector and by the error code in the head.
    return true;
}

} // namespace

// ---- Builders ------------------------------------------------------------------------------------------------

void CTradelinkImp::fillRequestParams(kal::CommonRequestParams *p, const TCCommonRequestField &h)
{
    {
        // Held just for the two session texts, which other threads may replace; the remaining
        // values come from the caller's own record. The request methods already hold the transport
        // lock here, so the order is transport lock first, text lock second, and code that takes
        // both the other way round could deadlock.
        std::lock_guard<std::mutex> lock(m_textLock);
        p->set_reqaddress(m_address);
        p->set_clientfeaturecode(m_terminalInfo);
    }
    p->set_custid(textOf(h.custId));
    p->set_fundaccount(textOf(h.fundAccount));
    p->set_tradeaccount(textOf(h.tradeAccount));
    p->set_tradername(textOf(h.traderName));
    p->set_stockacc(textOf(h.stockAcc));
    p->set_assetprop(textOf(h.assetProp));
}

// Returns a copy made under the lock. A reference would let the caller read the text after the
// lock is gone, while another thread may be writing it. The transfer, transfer query and all-fund
// requests use this because their messages do not carry the common request parameters.
std::string CTradelinkImp::terminalText() const
{
    std::lock_guard<std::mutex> lock(m_textLock);
    return m_terminalInfo;
}

// Shows the pattern of the requests here: hold the transport, test the session, build the
// envelope, send. It does not wait for the answer: TC_OK means that the transport took the
// request, and whether the order was accepted arrives later through onEntrustReply.
int32_t CTradelinkImp::sendKalEntrustReq(const TCEntrustReq &req)
{
    // Shared, so several threads can send at once, and held until the send has returned. init and
    // destroy take the same lock alone, so the transport tested by ready() is still the one that
    // send() uses.
    std::shared_lock<std::shared_mutex> lock(m_transportLock);
    // Any code other than 0 goes back to the caller unchanged and nothing is sent: -10 without a
    // transport, -1 when not connected, -2 when not logged in. The argument true is what asks for
    // the login test.
    if (const int32_t rc = ready(true))
        return rc;
    // Written after the session tests but before the send, so this line in the log proves an
    // attempt and not that the order went out. The return value of send() tells that.
    hvlog()->loginfo("[sendKalEntrustReq]fundaccount: %s, custid: %s, stockaccount: %s, securitycode: %s, makecode: "
                     "%d, entrustPrice: %.3f, entrustQuantity: %.2f, orderType: %d, kalOrderNo: %s",
        textOf(req.head.fundAccount).c_str(), textOf(req.head.custId).c_str(), textOf(req.head.stockAcc).c_str(),
        textOf(req.securityCode).c_str(), req.marketCode, req.entrustPrice, req.entrustQuantity, req.orderType,
        textOf(req.kalOrderNo).c_str());
    kal::KalMessage envelope;
    envelope.set_messagetype(kal::EntrustRequestMsg);
    kal::EntrustRequest *r = envelope.mutable_entrustrequest();
    fillRequestParams(r->mutable_requestparams(), req.head);
    // The cast only changes the type and checks nothing; which of the caller's numbers are let
    // through, and as what, is decided by the mapping function. The same holds for the other enum
    // fields, so a new value has to be added to the mapping first.
    r->set_marketcode(kal::MarketCode(map::market(req.marketCode)));
    r->set_securitycode(textOf(req.securityCode));
    r->set_entrustprice(req.entrustPrice);
    r->set_entrustquantity(req.entrustQuantity);
    r->set_ordertype(kal::OrderType(map::orderType(req.orderType)));
    r->set_side(kal::Side(map::side(req.side)));
    r->set_businesstype(kal::BusinessType(map::businessType(req.businessType)));
    r->set_stopprice(req.stopPrice);
    r->set_tradecurrency(kal::Currency(map::threeValued(req.tradeCurrency)));
    r->set_instanceid(textOf(req.instanceId));
    r->set_subinstanceid(textOf(req.subInstanceId));
    r->set_kalorderno(textOf(req.kalOrderNo));
    // Derived from the side and not read from the request, so the two cannot contradict each
    // other. The function gets the caller's own side, not the mapped value set above.
    r->set_cashmargin(kal::CashMargin(map::cashMarginOfSide(req.side)));
    // The same constant goes into plain and credit orders; callers have no way to choose it.
    r->set_ordersource(kal::OrderSource(8));
    // The second argument says that the envelope holds no password, so the serialised buffer is
    // not wiped after the send. A request that starts to carry a secret must pass true.
    return send(envelope, false);
}

// Works like the plain order, with the enforce flag, circulation type, destination and repayment
// fields added. The answer comes through onCreditEntrustReply, not through onEntrustReply.
int32_t CTradelinkImp::sendKalCreditEntrustReq(const TCCreditEntrustReq &req)
{
    std::shared_lock<std::shared_mutex> lock(m_transportLock);
    // Has to stand before ready(), which would otherwise report the missing transport as a return
    // code. The lock is released when the exception leaves the method.
    if (!m_transport)
        throw std::domain_error(kNoTransport);
    if (const int32_t rc = ready(true))
        return rc;
    hvlog()->loginfo("[sendKalCreditEntrustReq]fundaccount: %s, custid: %s, stockaccount: %s, side: %d, securitycode: "
                     "%s, makecode: %d, entrustPrice: %.3f, entrustQuantity: %.2f, orderType: %d, bussinessType: %d, "
                     "kalOrderNo: %s",
        textOf(req.head.fundAccount).c_str(), textOf(req.head.custId).c_str(), textOf(req.head.stockAcc).c_str(),
        req.side, textOf(req.securityCode).c_str(), req.marketCode, req.entrustPrice, req.entrustQuantity,
        req.orderType, req.businessType, textOf(req.kalOrderNo).c_str());
    kal::KalMessage envelope;
    envelope.set_messagetype(kal::CreditEntrustRequestMsg);
    kal::CreditEntrustRequest *r = envelope.mutable_creditentrustrequest();
    fillRequestParams(r->mutable_requestparams(), req.head);
    r->set_businesstype(kal::BusinessType(map::businessType(req.businessType)));
    r->set_marketcode(kal::MarketCode(map::market(req.marketCode)));
    r->set_securitycode(textOf(req.securityCode));
    r->set_entrustprice(req.entrustPrice);
    r->set_entrustquantity(req.entrustQuantity);
    r->set_ordertype(kal::OrderType(map::orderType(req.orderType)));
    r->set_side(kal::Side(map::side(req.side)));
    r->set_cashmargin(kal::CashMargin(map::cashMarginOfSide(req.side)));
    r->set_enforceflag(kal::EnforceFlag(map::flag(req.enforceFlag)));
    r->set_circulationtype(kal::CirculationType(map::twoValued(req.circulationType)));
    r->set_destpbuid(textOf(req.destPbuID));
    r->set_deststockaccount(textOf(req.destStockAccount));
    // Goes through the same mapping as the enforce flag. payValue next to it is sent as given,
    // whatever the repay way is.
    r->set_repayway(kal::RepayWay(map::flag(req.repayWay)));
    r->set_payvalue(req.payValue);
    r->set_ordersource(kal::OrderSource(8));
    r->set_instanceid(textOf(req.instanceId));
    r->set_subinstanceid(textOf(req.subInstanceId));
    r->set_kalorderno(textOf(req.kalOrderNo));
    return send(envelope, false);
}

// Asks for one order to be cancelled. TC_OK says only that the request was handed over; the
// outcome is reported through onSingleCancellationReply, and until then the order may still trade.
int32_t CTradelinkImp::sendKalSingleCancellationReq(const TCSingleCancellationReq &req)
{
    std::shared_lock<std::shared_mutex> lock(m_transportLock);
    if (const int32_t rc = ready(true))
        return rc;
    kal::KalMessage envelope;
    envelope.set_messagetype(kal::SingleCancellationRequestMsg);
    kal::SingleCancellationRequest *r = envelope.mutable_singlecancellationrequest();
    fillRequestParams(r->mutable_requestparams(), req.head);
    // The caller's entrustNo names the order to cancel and therefore travels as the original order
    // number. In the reply both numbers come back, in entrustNo and origEntrustNo, so the two must
    // not be mixed up when matching it.
    r->set_origentrustno(req.entrustNo);
    r->set_kalorderno(textOf(req.kalOrderNo));
    hvlog()->loginfo("[sendKalSingleCancellationReq]fundaccount: %s, custid: %s, entrustno: %lld, kalOrderNo: %s",
        textOf(req.head.fundAccount).c_str(), textOf(req.head.custId).c_str(), static_cast<long long>(req.entrustNo),
        textOf(req.kalOrderNo).c_str());
    return send(envelope, false);
}

// Asks for the balance of one account in one currency. The reply may hold a credit block; the
// decoder tells the callback so by a flag.
int32_t CTradelinkImp::sendKalQueryFundReq(const TCQueryFundReq &req)
{
    std::shared_lock<std::shared_mutex> lock(m_transportLock);
    if (const int32_t rc = ready(true))
        return rc;
    kal::KalMessage envelope;
    envelope.set_messagetype(kal::QueryBalanceRequestMsg);
    kal::QueryBalanceRequest *r = envelope.mutable_querybalancerequest();
    fillRequestParams(r->mutable_requestparams(), req.head);
    r->set_currency(kal::Currency(map::threeValued(req.currency)));
    hvlog()->loginfo("[sendKalQueryFundReq]fundaccount: %s", textOf(req.head.fundAccount).c_str());
    return send(envelope, false);
}

// The code, market and business type narrow the query and are passed on without a test for empty
// values. The positions come back in a single callback, as an array whose count is in recordNum.
int32_t CTradelinkImp::sendKalQueryStockReq(const TCQueryStockReq &req)
{
    std::shared_lock<std::shared_mutex> lock(m_transportLock);
    if (const int32_t rc = ready(true))
        return rc;
    kal::KalMessage envelope;
    envelope.set_messagetype(kal::StockQueryRequestMsg);
    kal::QueryStockRequest *r = envelope.mutable_querystockrequest();
    fillRequestParams(r->mutable_requestparams(), req.head);
    r->set_businesstype(kal::BusinessType(map::businessType(req.businessType)));
    r->set_securitycode(textOf(req.securityCode));
    r->set_marketcode(kal::MarketCode(map::market(req.marketCode)));
    hvlog()->loginfo("[sendKalQueryStockReq]fundaccount: %s, custid: %s, securityCode: %s, marketCode: %d, "
                     "businessType: %d",
        textOf(req.head.fundAccount).c_str(), textOf(req.head.custId).c_str(), textOf(req.securityCode).c_str(),
        req.marketCode, req.businessType);
    return send(envelope, false);
}

int32_t CTradelinkImp::sendKalQueryEntrustReq(const TCQueryEntrustReq &req)
{
    std::shared_lock<std::shared_mutex> lock(m_transportLock);
    if (const int32_t rc = ready(true))
        return rc;
    kal::KalMessage envelope;
    envelope.set_messagetype(kal::QueryEntrustRequestMsg);
    kal::QueryEntrustRequest *r = envelope.mutable_queryentrustrequest();
    fillRequestParams(r->mutable_requestparams(), req.head);
    r->set_entrustno(req.entrustNo);
    r->set_securitycode(textOf(req.securityCode));
    r->set_marketcode(kal::MarketCode(map::market(req.marketCode)));
    r->set_instanceid(textOf(req.instanceId));
    r->set_subinstanceid(textOf(req.subInstanceId));
    // The bound keeps the loop within the first TC_MAX_POSITIONS entries whatever count the caller
    // gives. A count of 0 or below adds no position, so the field is then absent from the request.
    for (int32_t i = 0; i < std::min<int32_t>(req.positionNum, TC_MAX_POSITIONS); ++i)
        r->add_position(req.positions[i]);
    // Prints positionNum as the caller gave it, before the bound above, so the log can show a
    // larger number than the positions that were sent.
    hvlog()->loginfo("[sendKalQueryEntrustReq]fundaccount: %s, custid: %s, securityCode: %s, marketCode: %d, "
                     "instanceId: %s, positionNum: %d",
        textOf(req.head.fundAccount).c_str(), textOf(req.head.custId).c_str(), textOf(req.securityCode).c_str(),
        req.marketCode, textOf(req.instanceId).c_str(), req.positionNum);
    return send(envelope, false);
}

int32_t CTradelinkImp::sendKalQueryExecutionReq(const TCQueryExecutionReq &req)
{
    std::shared_lock<std::shared_mutex> lock(m_transportLock);
    if (const int32_t rc = ready(true))
        return rc;
    kal::KalMessage envelope;
    envelope.set_messagetype(kal::QueryExecutionRequestMsg);
    kal::QueryExecutionRequest *r = envelope.mutable_queryexecutionrequest();
    fillRequestParams(r->mutable_requestparams(), req.head);
    r->set_securitycode(textOf(req.securityCode));
    r->set_marketcode(kal::MarketCode(map::market(req.marketCode)));
    r->set_currency(kal::Currency(map::threeValued(req.currency)));
    r->set_instanceid(textOf(req.instanceId));
    r->set_subinstanceid(textOf(req.subInstanceId));
    // Bounded in the same way as in the order query: a count above TC_MAX_POSITIONS is cut to it,
    // and a negative one sends no positions.
    for (int32_t i = 0; i < std::min<int32_t>(req.positionNum, TC_MAX_POSITIONS); ++i)
        r->add_position(req.positions[i]);
    hvlog()->loginfo("[sendKalQueryExecutionReq]fundaccount: %s, custid: %s, securityCode: %s, marketCode: %d, "
                     "instanceId: %s, positionNum: %d",
        textOf(req.head.fundAccount).c_str(), textOf(req.head.custId).c_str(), textOf(req.securityCode).c_str(),
        req.marketCode, textOf(req.instanceId).c_str(), req.positionNum);
    return send(envelope, false);
}

// Like the credit order, this request throws when there is no transport, while a lost connection
// or a missing login still comes back as a return code.
int32_t CTradelinkImp::sendKalQueryCreditContractInfoReq(const TCQueryCreditContractInfoReq &req)
{
    std::shared_lock<std::shared_mutex> lock(m_transportLock);
    if (!m_transport)
        throw std::domain_error(kNoTransport);
    if (const int32_t rc = ready(true))
        return rc;
    kal::KalMessage envelope;
    envelope.set_messagetype(kal::CreditContractInfoQueryRequestMsg);
    kal::CreditContractInfoQueryRequest *r = envelope.mutable_creditcontractinfoqueryrequest();
    fillRequestParams(r->mutable_requestparams(), req.head);
    r->set_securitycode(textOf(req.securityCode));
    r->set_closeoutflag(kal::CloseOutFlag(map::twoValued(req.closeOutFlag)));
    r->set_creditidentification(kal::CreditIdentification(map::twoValued(req.creditIdentification)));
    r->set_openingdate(req.openingDate);
    r->set_openingserialnum(textOf(req.openingSerialNum));
    return send(envelope, false);
}

// The sending half of transfer(), which has by then taken the transfer lock and renewed the
// pending reply. Called without those steps, its reply would find no open wait and be ignored.
int32_t CTradelinkImp::sendTransferReq(const TCTransferReq &req)
{
    std::shared_lock<std::shared_mutex> lock(m_transportLock);
    if (const int32_t rc = ready(true))
        return rc;
    kal::KalMessage envelope;
    envelope.set_messagetype(kal::TransferRequestMsg);
    spx::TransferReq *r = envelope.mutable_transferrequest();
    // The reply repeats this id, and it is the only thing by which transfer() recognises its
    // answer.
    r->set_client_seq_id(req.clientSeqId);
    r->set_client_feature_code(terminalText());
    r->set_trade_account(textOf(req.tradeAccount));
    r->set_cust_id(textOf(req.custId));
    r->set_partition_type_from(textOf(req.partitionTypeFrom));
    r->set_partition_id_from(req.partitionIdFrom);
    r->set_partition_type_to(textOf(req.partitionTypeTo));
    r->set_partition_id_to(req.partitionIdTo);
    r->set_transfer_amount(req.transferAmount);
    hvlog()->loginfo("[sendTransferReq]trade_account: %s, custid: %s, clientSeqId: %lld, partition_type_from: %s, "
                     "partition_id_from: %d, partition_type_to: %s, partition_id_to: %d, transfer_amount: %.3f",
        textOf(req.tradeAccount).c_str(), textOf(req.custId).c_str(), static_cast<long long>(req.clientSeqId),
        textOf(req.partitionTypeFrom).c_str(), req.partitionIdFrom, textOf(req.partitionTypeTo).c_str(),
        req.partitionIdTo, req.transferAmount);
    return send(envelope, false);
}

int32_t CTradelinkImp::transfer(const TCTransferReq &req, TCTransferReply *out)
{
    {
        // Fails early, before the wait for another thread's transfer. The inner block ends the
        // lock on purpose: sendTransferReq locks the same mutex again, which one thread must not
        // do twice, and holding it through the wait would block destroy for as long as the reply
        // takes. The session may change in between, so sendTransferReq repeats the test.
        std::shared_lock<std::shared_mutex> lock(m_transportLock);
        if (const int32_t rc = ready(true))
            return rc;
    }
    // One transfer at a time per session: two would race for the one pending reply.
    std::lock_guard<std::mutex> transferLock(m_transferLock);
    hvlegacy::ReadGate::Waiting waiting(&m_readGate); // read from before the request: see login
    // Comes before the send because a reply that arrives while no wait is open is dropped, and a
    // quick one would then end in a timeout. With id 42 the key is "42": a late reply to transfer
    // 41 is not taken. This tells transfers apart only if callers use a new id for each.
    m_transferReply.renew(std::to_string(req.clientSeqId));
    if (const int32_t rc = sendTransferReq(req))
        return rc;
    // Blocks the calling thread until the decoder delivers the reply or the time runs out. The
    // time is read anew at each call, 5000 ms unless it was changed.
    std::optional<TCTransferReply> reply = m_transferReply.wait(replyWait());
    // The request did go out, so a timeout says nothing about whether the money moved. A caller
    // should look the transfer up, for instance with sendTransferQueryReq, before sending it
    // again. out is not touched in this case.
    if (!reply)
        return TC_TRANSFER_TIMEOUT;
    // out may be null when only the code matters. It is filled for a rejected transfer too, so the
    // caller can read the gateway's error text there.
    if (out)
        *out = *reply;
    // The counter reports success as 100000, not as 0.
    if (reply->errorCode == 100000)
        return TC_OK;
    // The text was converted to the local code page by the decoder, so it is stored as it is.
    setLastError(textOf(reply->errorInfo));
    // A reply with errorCode 0 is not a success here, but returning 0 would look like one to a
    // caller that tests for a nonzero code. So 0 becomes TC_GATEWAY_ERROR, while a code such as
    // 100123 is returned unchanged.
    return reply->errorCode == 0 ? int32_t(TC_GATEWAY_ERROR) : reply->errorCode;
}

// Unlike transfer(), this returns as soon as the request is handed over, and the records come
// through onTransferQueryReply. Long histories are read in pages: queryIndex and returnNum go out,
// lastIndex and totalNum come back.
int32_t CTradelinkImp::sendTransferQueryReq(const TCTransferQueryReq &req)
{
    std::shared_lock<std::shared_mutex> lock(m_transportLock);
    if (const int32_t rc = ready(true))
        return rc;
    kal::KalMessage envelope;
    envelope.set_messagetype(kal::TransferQueryRequestMsg);
    spx::TransferQueryReq *r = envelope.mutable_transferqueryrequest();
    r->set_client_seq_id(req.clientSeqId);
    r->set_client_feature_code(terminalText());
    r->set_trade_account(textOf(req.tradeAccount));
    r->set_cust_id(textOf(req.custId));
    r->set_start_date(textOf(req.startDate));
    r->set_end_date(textOf(req.endDate));
    r->set_query_index(req.queryIndex);
    r->set_return_num(req.returnNum);
    hvlog()->loginfo(
        "[sendTransferQueryReq]custid: %s, clientseqid: %lld, start: %s, end: %s, queryindex: %lld, returnum: %lld",
        textOf(req.custId).c_str(), static_cast<long long>(req.clientSeqId), textOf(req.startDate).c_str(),
        textOf(req.endDate).c_str(), static_cast<long long>(req.queryIndex), static_cast<long long>(req.returnNum));
    return send(envelope, false);
}

// Returns at once as well; the balances per partition arrive through onAllFundReply. The client
// sequence id is given back there, so the caller can match the reply to this request.
int32_t CTradelinkImp::sendAllFundReq(const TCAllFundReq &req)
{
    std::shared_lock<std::shared_mutex> lock(m_transportLock);
    if (const int32_t rc = ready(true))
        return rc;
    kal::KalMessage envelope;
    envelope.set_messagetype(kal::AllFundRequestMsg);
    spx::AllFundReq *r = envelope.mutable_allfundrequest();
    r->set_client_seq_id(req.clientSeqId);
    r->set_client_feature_code(terminalText());
    r->set_trade_account(textOf(req.tradeAccount));
    r->set_cust_id(textOf(req.custId));
    hvlog()->loginfo("[sendAllFundReq]trade_account: %s, custid: %s, clientSeqId: %lld.",
        textOf(req.tradeAccount).c_str(), textOf(req.custId).c_str(), static_cast<long long>(req.clientSeqId));
    return send(envelope, false);
}

// ---- Reply decoders ------------------------------------------------------------------------------------------

void CTradelinkImp::decodeKalEntrustReplyMsg(const kal::KalMessage &message)
{
    // If the envelope lacks this part, protobuf returns its default message and not a null
    // reference, so the code below needs no test and reads zeros and empty texts.
    const kal::EntrustResponse &in = message.entrustresponse();
    auto out = zeroed<TCEntrustReply>();
    readHead(out.head, in.responseparams());
    out.marketCode = map::market(in.marketcode());
    put(out.securityCode, in.securitycode());
    out.entrustNo = in.entrustno();
    out.origEntrustNo = in.origentrustno();
    out.tradeCurrency = map::threeValued(in.tradecurrency());
    out.successQuantity = in.successquantity();
    out.frozenQuantity = in.frozenquantity();
    out.frozenAmount = in.frozenamount();
    out.businessType = map::businessType(in.businesstype());
    out.transactTime = in.transacttime();
    out.ordStatus = map::orderStatus(in.ordstatus());
    out.entrustPrice = in.entrustprice();
    out.entrustQuantity = in.entrustquantity();
    out.orderType = map::orderType(in.ordertype());
    out.side = map::side(in.side());
    out.execType = map::execType(in.exectype());
    out.leftQty = in.leftqty();
    out.cumQty = in.cumqty();
    out.frozenTradeValue = in.frozentradevalue();
    out.frozenFee = in.frozenfee();
    out.rejectReasonCode = in.rejectreasoncode();
    putLocal(out.ordRejReason, in.ordrejreason());
    put(out.instanceId, in.instanceid());
    put(out.subInstanceId, in.subinstanceid());
    put(out.kalOrderNo, in.kalorderno());
    out.position = in.position();
    hvlog()->loginfo("[decodeKalEntrustReplyMsg]fundacc: %s, errorCode: %d, rejectReasonCode: %d %s, entrustNo: %lld, "
                     "origEntrustNo: %lld,, ordStatus: %d, securityCode: %s, marketCode: %d, kalOrderNo: %s",
        out.head.fundAccount, out.head.errorCode, out.rejectReasonCode,
        RecordText::toStdString(out.head.errorMessage).c_str(), static_cast<long long>(out.entrustNo),
        static_cast<long long>(out.origEntrustNo), out.ordStatus, out.securityCode, out.marketCode, out.kalOrderNo);
    // With no receiver registered the pointer is null and the reply ends here. The callback gets
    // the address of a local record that is gone once this method returns, so a receiver must copy
    // what it wants to keep. The other decoders follow the same rule.
    if (CTradelinkSpi *spi = spiOrDrop("decodeKalEntrustReplyMsg"))
        spi->onEntrustReply(&out);
}

// Carries what the plain order reply has, plus the credit fields such as enforce flag, destination
// and repay way. The record is a separate type with its own callback, so a field common to both
// replies has to be added in two places.
void CTradelinkImp::decodeKalCreditEntrustReplyMsg(const kal::KalMessage &message)
{
    const kal::CreditEntrustResponse &in = message.creditentrustresponse();
    auto out = zeroed<TCCreditEntrustReply>();
    readHead(out.head, in.responseparams());
    put(out.uniqSeqId, in.uniqseqid());
    out.businessType = map::businessType(in.businesstype());
    out.marketCode = map::market(in.marketcode());
    put(out.securityCode, in.securitycode());
    out.entrustNo = in.entrustno();
    out.origEntrustNo = in.origentrustno();
    out.transactTime = in.transacttime();
    out.ordStatus = map::orderStatus(in.ordstatus());
    out.entrustPrice = in.entrustprice();
    out.entrustQuantity = in.entrustquantity();
    out.orderType = map::orderType(in.ordertype());
    out.side = map::side(in.side());
    out.execType = map::execType(in.exectype());
    out.leftQty = in.leftqty();
    out.cumQty = in.cumqty();
    out.frozenTradeValue = in.frozentradevalue();
    out.frozenFee = in.frozenfee();
    out.rejectReasonCode = in.rejectreasoncode();
    put(out.ordRejReason, in.ordrejreason());
    out.positionEffect = map::twoValued(in.positioneffect());
    out.coveredOrUncovered = map::flag(in.coveredoruncovered());
    put(out.accountSubCode, in.accountsubcode());
    out.enforceFlag = map::flag(in.enforceflag());
    put(out.destPbuID, in.destpbuid());
    put(out.destStockAccount, in.deststockaccount());
    out.repayWay = map::flag(in.repayway());
    out.payValue = in.payvalue();
    put(out.instanceId, in.instanceid());
    put(out.subInstanceId, in.subinstanceid());
    put(out.kalOrderNo, in.kalorderno());
    out.position = in.position();
    hvlog()->loginfo("[decodeKalCreditEntrustReplyMsg]fundacc: %s, errorCode: %d, rejectReasonCode: %d, entrustNo: "
                     "%lld, origEntrustNo: %lld,, ordStatus: %d, securityCode: %s, marketCode: %d",
        out.head.fundAccount, out.head.errorCode, out.rejectReasonCode, static_cast<long long>(out.entrustNo),
        static_cast<long long>(out.origEntrustNo), out.ordStatus, out.securityCode, out.marketCode);
    if (CTradelinkSpi *spi = spiOrDrop("decodeKalCreditEntrustReplyMsg"))
        spi->onCreditEntrustReply(&out);
}

// Reports the outcome of a cancel request. The receiver has to look at errorCode in the head
// before it trusts the quantities: a rejected request is delivered through the same callback.
void CTradelinkImp::decodeKalSingleCancelReplyMsg(const kal::KalMessage &message)
{
    const kal::SingleCancellationResponse &in = message.singlecancellationresponse();
    auto out = zeroed<TCSingleCancellationReply>();
    readHead(out.head, in.responseparams());
    out.marketCode = map::market(in.marketcode());
    put(out.securityCode, in.securitycode());
    out.entrustNo = in.entrustno();
    out.origEntrustNo = in.origentrustno();
    out.businessType = map::businessType(in.businesstype());
    out.transactTime = in.transacttime();
    out.ordStatus = map::orderStatus(in.ordstatus());
    out.entrustPrice = in.entrustprice();
    out.entrustQuantity = in.entrustquantity();
    out.orderType = map::orderType(in.ordertype());
    out.side = map::side(in.side());
    out.execType = map::execType(in.exectype());
    out.leftQty = in.leftqty();
    out.cumQty = in.cumqty();
    out.frozenTradeValue = in.frozentradevalue();
    out.frozenFee = in.frozenfee();
    out.rejectReasonCode = in.rejectreasoncode();
    put(out.ordRejReason, in.ordrejreason());
    put(out.instanceId, in.instanceid());
    put(out.subInstanceId, in.subinstanceid());
    put(out.kalOrderNo, in.kalorderno());
    out.position = in.position();
    hvlog()->loginfo("[decodeKalSingleCancelReplyMsg] fundacc: %s, entrustNo: %lld, origEntrustNo: %lld, errorCode: "
                     "%d, errorMsg: %s",
        out.head.fundAccount, static_cast<long long>(out.entrustNo), static_cast<long long>(out.origEntrustNo),
        out.head.errorCode, RecordText::toStdString(out.head.errorMessage).c_str());
    if (CTradelinkSpi *spi = spiOrDrop("decodeKalSingleCancelReplyMsg"))
        spi->onSingleCancellationReply(&out);
}

void CTradelinkImp::decodeKalQueryFundReplyMsg(const kal::KalMessage &message)
{
    const kal::QueryBalanceResponse &in = message.querybalanceresponse();
    auto out = zeroed<TCQueryFundReply>();
    readHead(out.head, in.responseparams());
    out.fundBalance = in.fundbalance();
    out.availableT1 = in.availablet1();
    out.entrustNonDealFrozenAmount = in.entrustnondealfrozenamount();
    out.hkAvailableAmount = in.hkavailableamount();
    out.initLeavesValue = in.initleavesvalue();
    out.currency = map::threeValued(in.currency());
    put(out.currencyName, in.currencyname());
    out.shAvailableT1 = in.shavailablet1();
    out.szAvailableT1 = in.szavailablet1();
    out.timestamp = in.timestamp();
    out.shFundBalance = in.shfundbalance();
    out.szFundBalance = in.szfundbalance();
    out.creditSellFrozen = in.creditsellfrozen();
    // Lets the receiver tell a reply without the credit block from one whose credit figures are
    // all 0, because in both cases the block in the record reads as zeros.
    out.hasCreditBalanceInfo = in.has_creditbalanceinfo();
    if (out.hasCreditBalanceInfo) {
        readCredit(out.creditBalanceInfo, in.creditbalanceinfo());
        hvlog()->loginfo("[decodeKalQueryFundReplyMsg] fundacc: %s, availableT1: %.3f, shAvailableT1: %.3f, "
                         "szAvailableT1:%.3f --[creditbalance] totalAssets: %.3f, holdMarketValue: %.3f, "
                         "financingAmount: %.3f, securityAmount:%.3f, financingRequiredAmount: %.3f, "
                         "securityRequiredAmount: %.3f",
            out.head.fundAccount, out.availableT1, out.shAvailableT1, out.szAvailableT1,
            out.creditBalanceInfo.totalAssets, out.creditBalanceInfo.holdMarketValue,
            out.creditBalanceInfo.financingAmount, out.creditBalanceInfo.securityAmount,
            out.creditBalanceInfo.financingRequiredAmount, out.creditBalanceInfo.securityRequiredAmount);
    } else {
        hvlog()->loginfo("[decodeKalQueryFundReplyMsg] fundacc: %s, availableT1: %.3f, shAvailableT1: %.3f, "
                         "szAvailableT1:%.3f",
            out.head.fundAccount, out.availableT1, out.shAvailableT1, out.szAvailableT1);
    }
    if (CTradelinkSpi *spi = spiOrDrop("decodeKalQueryFundReplyMsg"))
        spi->onQueryFundReply(&out);
}

void CTradelinkImp::decodeKalQueryStockReplyMsg(const kal::KalMessage &message)
{
    const kal::QueryStockResponse &in = message.querystockresponse();
    auto out = zeroed<TCQueryStockReply>();
    readHead(out.head, in.responseparams());
    out.totalMarketValue = in.totalmarketvalue();
    out.totalFloatingPl = in.totalfloatingpl();
    // Owns the array that out.items will point into. It must live until the callback has returned
    // and must not grow after the pointer is taken, since growing would move the records.
    std::vector<TCQueryStockField> items;
    // Runs after readHead so that a refusal, written into the same head, is what the callback
    // finally sees.
    readList(items, in.recordnum(), in.innerquerystockresponse(), limits(), "decodeKalQueryStockReplyMsg", out.head,
        readStock);
    // Counts the records really filled, not the number the gateway announced: 10 announced with 3
    // received gives 3, and a refused reply gives 0. Receivers can therefore loop up to recordNum.
    out.recordNum = static_cast<int32_t>(items.size());
    // Null goes with a count of 0, so a receiver need not guess what a pointer into an empty array
    // means.
    out.items = items.empty() ? nullptr : items.data();
    hvlog()->loginfo("[decodeKalQueryStockReplyMsg]fundacc: %s, recordNum: %d", out.head.fundAccount, out.recordNum);
    // The casts to int32_t exist for the %d of the log line; the record given to the callback
    // keeps its full quantities.
    for (const TCQueryStockField &s : items)
        hvlog()->logdebug(" --[QueryStock]securityCode: %s, marketCode: %d, leftQty: %d, availableQuantity: %d, "
                          "costPrice: %.3f, marketValue: %.3f",
            s.securityCode, s.marketCode, static_cast<int32_t>(s.leftQty), static_cast<int32_t>(s.availableQuantity),
            s.costPrice, s.marketValue);
    // Called for a refused reply as well, with no items and the refusal code in the head, so
    // whoever sent the query gets an answer and is not left waiting.
    if (CTradelinkSpi *spi = spiOrDrop("decodeKalQueryStockReplyMsg"))
        spi->onQueryStockReply(&out);
}

void CTradelinkImp::decodeKalQueryEntrustReplyMsg(const kal::KalMessage &message)
{
    const kal::QueryEntrustResponse &in = message.queryentrustresponse();
    auto out = zeroed<TCQueryEntrustReply>();
    readHead(out.head, in.responseparams());
    std::vector<TCQueryEntrustField> items;
    readList(items, in.recordnum(), in.innerentrustresponse(), limits(), "decodeKalQueryEntrustReplyMsg", out.head,
        readEntrust);
    out.recordNum = static_cast<int32_t>(items.size());
    out.items = items.empty() ? nullptr : items.data();
    hvlog()->loginfo("[decodeKalQueryEntrustReplyMsg]fundacc: %s, recordNum: %d", out.head.fundAccount, out.recordNum);
    // Asks the logger once, so that a long order list is not walked and its arguments prepared for
    // lines that would be thrown away.
    if (hvlog()->logger->should_log(spdlog::level::debug)) {
        for (const TCQueryEntrustField &e : items)
            hvlog()->logdebug(" --[QueryEntrust]entrustNo: %lld, origEntrustNo: %lld, ordStatus: %d, securityCode: %s, "
                              "marketCode: %d, cumQty: %d, leftQty: %d, dealPrice: %.3f",
                static_cast<long long>(e.entrustNo), static_cast<long long>(e.origEntrustNo), e.ordStatus,
                e.securityCode, e.marketCode, static_cast<int32_t>(e.cumQty), static_cast<int32_t>(e.leftQty),
                e.dealPrice);
    }
    if (CTradelinkSpi *spi = spiOrDrop("decodeKalQueryEntrustReplyMsg"))
        spi->onQueryEntrustReply(&out);
}

void CTradelinkImp::decodeKalQueryExecutionReplyMsg(const kal::KalMessage &message)
{
    const kal::QueryExecutionResponse &in = message.queryexecutionresponse();
    auto out = zeroed<TCQueryExecutionReply>();
    readHead(out.head, in.responseparams());
    std::vector<TCQueryExecutionField> items;
    // The last argument is the function run for each item; its parameter types must match the list
    // given here, or the template does not compile.
    readList(items, in.recordnum(), in.executionresponse(), limits(), "decodeKalQueryExecutionReplyMsg", out.head,
        readExecution);
    out.recordNum = static_cast<int32_t>(items.size());
    out.items = items.empty() ? nullptr : items.data();
    hvlog()->loginfo(
        "[decodeKalQueryExecutionReplyMsg]fundacc: %s, recordNum: %d", out.head.fundAccount, out.recordNum);
    for (const TCQueryExecutionField &x : items)
        hvlog()->logdebug(" --[QueryExecution]entrustNo: %lld, securityCode: %s, marketCode: %d, dealQuantity: %d, "
                          "dealAmount: %.3f, dealNo: %s, ordStatus: %d",
            static_cast<long long>(x.entrustNo), x.securityCode, x.marketCode, static_cast<int32_t>(x.dealQuantity),
            x.dealAmount, x.dealNo, x.ordStatus);
    if (CTradelinkSpi *spi = spiOrDrop("decodeKalQueryExecutionReplyMsg"))
        spi->onQueryExecutionReply(&out);
}

void CTradelinkImp::decodeKalQueryCreditContractInfoReplyMsg(const kal::KalMessage &message)
{
    const kal::CreditContractInfoQueryResponse &in = message.creditcontractinfoqueryresponse();
    auto out = zeroed<TCQueryCreditContractInfoReply>();
    readHead(out.head, in.responseparams());
    std::vector<TCContractInfoField> items;
    readList(items, in.recordnum(), in.contractinfos(), limits(), "decodeKalQueryCreditContractInfoReplyMsg", out.head,
        readContract);
    // The count has 64 bits in this record, while the other list replies to queries use 32 bits.
    out.recordNum = static_cast<int64_t>(items.size());
    out.items = items.empty() ? nullptr : items.data();
    if (CTradelinkSpi *spi = spiOrDrop("decodeKalQueryCreditContractInfoReplyMsg"))
        spi->onQueryCreditContractInfoReply(&out);
}

// ---- Pushes --------------------------------------------------------------------------------------------------

void CTradelinkImp::splitPush(kal::KalMessage &envelope)
{
    // Runs on the loop thread and only cuts the push into tasks; decoding and callbacks happen
    // when those run. The envelope is not const because the code below empties it: after this
    // method its parts are moved from and must not be read.
    push::TrellonTransactionPush *in = envelope.mutable_trellontransactionpush();
    // What the gateway puts of the user and the password into order pushes goes nowhere: cleared at once.
    for (push::EntrustPush &e : *in->mutable_entrustpush()) {
        // Runs for any push type and before a part is moved, so no queued task holds these two
        // texts.
        for (std::string *secret : { e.mutable_password(), e.mutable_userinfo() }) {
            // Overwrites the bytes before clear(), which only sets the length to 0 and leaves them
            // in memory; after clear() the size would be 0 and nothing would be overwritten.
            // OPENSSL_cleanse is used because a compiler may drop a plain memset on memory that is
            // not read again.
            if (!secret->empty())
                OPENSSL_cleanse(&(*secret)[0], secret->size());
            secret->clear();
        }
    }
    const int type = in->messagetype();
    // The envelope is this thread's own: its parts move into their tasks, each counted by what it holds parsed.
    auto postExecution = [&] {
        // The part moves into an object of its own, held by the task through the shared pointer,
        // so it outlives the envelope until the task is done.
        auto part = std::make_shared<push::ExecutionPush>(std::move(*in->mutable_executionpush()));
        // The lambda copies the pointer and must not move it: the size argument beside it still
        // uses part, and C++ does not fix which argument is evaluated first.
        postPushPart([this, part] { decodeKalPushExecution(*part); }, part->SpaceUsedLong());
    };
    // Makes one task for each order, in the order of the list, so that successive states of an
    // order are queued as the gateway sent them. An empty list posts nothing.
    auto postOrders = [&] {
        for (push::EntrustPush &e : *in->mutable_entrustpush()) {
            auto part = std::make_shared<push::EntrustPush>(std::move(e));
            postPushPart([this, part] { decodeKalPushEntrust(*part); }, part->SpaceUsedLong());
        }
    };
    auto postFund = [&] {
        auto part = std::make_shared<push::FundPush>(std::move(*in->mutable_fundpush()));
        postPushPart([this, part] { decodeKalPushFund(*part); }, part->SpaceUsedLong());
    };
    auto postPositions = [&] {
        for (push::SharePush &p : *in->mutable_sharepush()) {
            auto part = std::make_shared<push::SharePush>(std::move(p));
            postPushPart([this, part] { decodeKalPushShare(*part); }, part->SpaceUsedLong());
        }
    };
    // The type alone selects the parts: a part that the push holds but its type does not name is
    // left behind. An execution or fund push whose part is absent is posted as an empty one, and
    // its decoder drops it.
    switch (type) {
    case 1:
        postExecution();
        break;
    case 2:
        postOrders();
        break;
    case 3:
        postFund();
        break;
    case 4:
        postPositions();
        break;
    // A combined push. Its parts are queued in a fixed sequence: execution, orders, fund,
    // positions. The two single parts are tested first, so an absent one makes no task. With no
    // execution, one order, a fund and two positions, four tasks are posted.
    case 5:
        if (in->has_executionpush())
            postExecution();
        postOrders();
        if (in->has_fundpush())
            postFund();
        postPositions();
        break;
    case 6: {
        auto part = std::make_shared<push::CreditContractInfoPush>(std::move(*in->mutable_creditcontractinfopush()));
        postPushPart([this, part] { decodeKalPushCreditContractInfo(*part); }, part->SpaceUsedLong());
        break;
    }
    // An unknown type posts nothing and is not reported.
    default:
        break;
    }
}

// Runs as a posted task, once for each order in the push. A push answers no request, so the record
// has no common head and no error code; the accounts it belongs to are stored as fields of the
// record itself.
void CTradelinkImp::decodeKalPushEntrust(const push::EntrustPush &in)
{
    auto out = zeroed<TCEntrustPush>();
    put(out.securityCode, in.securitycode());
    put(out.securityName, in.securityname());
    out.entrustPrice = in.entrustprice();
    out.entrustQuantity = in.entrustquantity();
    out.entrustNo = in.entrustno();
    out.origEntrustNo = in.origentrustno();
    out.dealQuantity = in.dealquantity();
    out.dealPrice = in.dealprice();
    put(out.dealStatusName, in.dealstatusname());
    put(out.entrustTime, in.entrusttime());
    put(out.date, in.date());
    put(out.dealStatus, in.dealstatus());
    out.marketCode = map::market(in.marketcode());
    put(out.entrustBsCategoryFlag, in.entrustbscategoryflag());
    out.withdrawQuantity = in.withdrawquantity();
    out.dealAmount = in.dealamount();
    put(out.entrustSubBusiness, in.entrustsubbusiness());
    put(out.withdrawStatus, in.withdrawstatus());
    out.frozenQuantity = in.frozenquantity();
    out.frozenAmount = in.frozenamount();
    out.refRate = in.refrate();
    out.settlementCurrency = map::threeValued(in.settlementcurrency());
    out.tradeCurrency = map::threeValued(in.tradecurrency());
    out.businessType = map::businessType(in.businesstype());
    put(out.securitySimpName, in.securitysimpname());
    out.transactTime = in.transacttime();
    out.ordStatus = map::orderStatus(in.ordstatus());
    out.orderType = map::orderType(in.ordertype());
    out.execType = map::execType(in.exectype());
    out.side = map::side(in.side());
    out.leftQty = in.leftqty();
    out.cumQty = in.cumqty();
    out.frozenTradeValue = in.frozentradevalue();
    out.frozenFee = in.frozenfee();
    out.rejectReasonCode = in.rejectreasoncode();
    put(out.ordRejReason, in.ordrejreason());
    put(out.instanceId, in.instanceid());
    put(out.subInstanceId, in.subinstanceid());
    out.position = in.position();
    out.timestamp = in.timestamp();
    put(out.uniqSeqId, in.uniqseqid());
    put(out.custId, in.custid());
    put(out.stockAcc, in.stockacc());
    put(out.traderName, in.tradername());
    put(out.tradeAccount, in.tradeaccount());
    put(out.fundAccount, in.fundaccount());
    put(out.productId, in.productid());
    put(out.companyId, in.companyid());
    put(out.kalOrderNo, in.kalorderno());
    put(out.assetProp, in.assetprop());
    hvlog()->loginfo("[decodeKalPushEntrust]fundacc:%s,  entrustNo: %lld, , origEntrustNo: %lld, ordStatus: %d, "
                     "securityCode: %s, marketCode: %d, cumQty: %d, leftQty: %d, dealPrice: %.3f",
        out.fundAccount, static_cast<long long>(out.entrustNo), static_cast<long long>(out.origEntrustNo),
        out.ordStatus, out.securityCode, out.marketCode, static_cast<int32_t>(out.cumQty),
        static_cast<int32_t>(out.leftQty), out.dealPrice);
    if (CTradelinkSpi *spi = spiOrDrop("decodeKalPushEntrust"))
        spi->onEntrustPush(&out);
}

void CTradelinkImp::decodeKalPushExecution(const push::ExecutionPush &in)
{
    // An execution without its order number cannot be matched to anything: dropped, absent or not.
    if (in.entrustno() == 0) {
        // The deal number is cut to 63 characters because the received text has no length limit of
        // its own at this point, unlike the fixed members of a record. It is the only clue left
        // for finding the dropped execution.
        hvlog()->logwarn("[decodeKalPushExecution]execution without an order number dropped, dealNo: %s",
            in.dealno().substr(0, 63).c_str());
        return;
    }
    // Filled separately from readExecution, which serves the query: the push adds the sequence id
    // and the account fields. The receiver can join it to its order by entrustNo, which is not 0
    // here.
    auto out = zeroed<TCExecutionPush>();
    out.serialNo = in.serialno();
    out.marketCode = map::market(in.marketcode());
    put(out.entrustBsType, in.entrustbstype());
    put(out.entrustBsName, in.entrustbsname());
    put(out.dealCategory, in.dealcategory());
    put(out.dealCategoryName, in.dealcategoryname());
    put(out.dealType, in.dealtype());
    put(out.dealTypeName, in.dealtypename());
    put(out.securityCode, in.securitycode());
    put(out.securityName, in.securityname());
    out.entrustNo = in.entrustno();
    out.dealPrice = in.dealprice();
    out.dealQuantity = in.dealquantity();
    out.dealAmount = in.dealamount();
    put(out.dealTime, in.dealtime());
    put(out.positionStr, in.positionstr());
    out.unfrozenAmount = in.unfrozenamount();
    out.unfrozenSecurityQuantity = in.unfrozensecurityquantity();
    put(out.entrustMethod, in.entrustmethod());
    put(out.dealNo, in.dealno());
    out.businessType = map::businessType(in.businesstype());
    out.orderType = map::orderType(in.ordertype());
    out.side = map::side(in.side());
    out.ordStatus = map::orderStatus(in.ordstatus());
    out.execType = map::execType(in.exectype());
    out.entrustPrice = in.entrustprice();
    out.entrustQuantity = in.entrustquantity();
    out.cumQty = in.cumqty();
    out.fee = in.fee();
    out.leftQty = in.leftqty();
    put(out.instanceId, in.instanceid());
    put(out.subInstanceId, in.subinstanceid());
    out.position = in.position();
    out.timestamp = in.timestamp();
    put(out.uniqSeqId, in.uniqseqid());
    put(out.custId, in.custid());
    put(out.stockAcc, in.stockacc());
    put(out.traderName, in.tradername());
    put(out.tradeAccount, in.tradeaccount());
    put(out.fundAccount, in.fundaccount());
    put(out.kalOrderNo, in.kalorderno());
    put(out.assetProp, in.assetprop());
    hvlog()->loginfo("[decodeKalPushExecution]fundacc:%s,  entrustNo: %lld, securityCode: %s, marketCode: %d, "
                     "dealQuantity: %d, dealAmount: %.3f, dealNo: %s, ordStatus: %d",
        out.fundAccount, static_cast<long long>(out.entrustNo), out.securityCode, out.marketCode,
        static_cast<int32_t>(out.dealQuantity), out.dealAmount, out.dealNo, out.ordStatus);
    if (CTradelinkSpi *spi = spiOrDrop("decodeKalPushExecution"))
        spi->onExecutionPush(&out);
}

void CTradelinkImp::decodeKalPushFund(const push::FundPush &in)
{
    auto out = zeroed<TCFundPush>();
    // Filled before anything else because the next test looks at the record. A fund push that came
    // without its fund part arrives here as an empty message and ends at that test, with no
    // callback and no log line.
    put(out.fundAccount, in.fundaccount());
    if (out.fundAccount[0] == '\0')
        return; // a fund push for no account is dropped
    out.fundBalance = in.fundbalance();
    out.availableT1 = in.availablet1();
    out.shAvailableT1 = in.shavailablet1();
    out.szAvailableT1 = in.szavailablet1();
    out.entrustNonDealFrozenAmount = in.entrustnondealfrozenamount();
    out.hkAvailableAmount = in.hkavailableamount();
    out.initLeavesValue = in.initleavesvalue();
    out.currency = map::threeValued(in.currency());
    put(out.currencyName, in.currencyname());
    put(out.productId, in.productid());
    put(out.companyId, in.companyid());
    out.timestamp = in.timestamp();
    out.shFundBalance = in.shfundbalance();
    out.szFundBalance = in.szfundbalance();
    out.creditSellFrozen = in.creditsellfrozen();
    // Set from the presence of the block and not from its content, so figures that are all 0 still
    // count as present.
    out.hasCreditBalanceInfo = in.has_creditbalanceinfo();
    if (out.hasCreditBalanceInfo)
        readCredit(out.creditBalanceInfo, in.creditbalanceinfo());
    hvlog()->loginfo("[decodeKalPushFund]fundacc:%s,  availableT1: %.3f, shAvailableT1: %.3f, szAvailableT1: %.3f",
        out.fundAccount, out.availableT1, out.shAvailableT1, out.szAvailableT1);
    if (CTradelinkSpi *spi = spiOrDrop("decodeKalPushFund"))
        spi->onFundPush(&out);
}

// Delivers one position for each call; a push with several positions leads to as many callbacks,
// and nothing marks the last of them.
void CTradelinkImp::decodeKalPushShare(const push::SharePush &in)
{
    auto out = zeroed<TCSharePush>();
    put(out.securityCode, in.securitycode());
    put(out.securityName, in.securityname());
    put(out.stockAcc, in.stockacc());
    out.marketCode = map::market(in.marketcode());
    out.availableQuantity = in.availablequantity();
    out.marketValue = in.marketvalue();
    out.floatPl = in.floatpl();
    out.costPrice = in.costprice();
    out.latestPrice = in.latestprice();
    out.lastInventoryQuantity = in.lastinventoryquantity();
    out.lastFloatPl = in.last_float_pl();
    out.initialStockQuantity = in.initialstockquantity();
    put(out.securityType, in.securitytype());
    put(out.securitySimpName, in.securitysimpname());
    out.leftQty = in.leftqty();
    put(out.fundAccount, in.fundaccount());
    put(out.assetProp, in.assetprop());
    // Kept so that the receiver can tell a position without liability data from one whose
    // liability is 0.
    out.hasSharesLiabilityInfo = in.has_sharesliabilityinfo();
    if (out.hasSharesLiabilityInfo)
        readLiability(out.sharesLiabilityInfo, in.sharesliabilityinfo());
    hvlog()->loginfo("[decodeKalPushShare]fundacc:%s,  securityCode: %s, marketCode: %d, leftQty: %d, "
                     "availableQuantity: %d",
        out.fundAccount, out.securityCode, out.marketCode, static_cast<int32_t>(out.leftQty),
        static_cast<int32_t>(out.availableQuantity));
    if (CTradelinkSpi *spi = spiOrDrop("decodeKalPushShare"))
        spi->onSharePush(&out);
}

// Carries one contract with the three account ids that place it. It uses the same reader as the
// contract query, so a pushed contract and a queried one can be compared field by field.
void CTradelinkImp::decodeKalPushCreditContractInfo(const push::CreditContractInfoPush &in)
{
    auto out = zeroed<TCCreditContractInfoPush>();
    put(out.fundAccount, in.fundaccount());
    put(out.custId, in.custid());
    put(out.stockAcc, in.stockacc());
    readContract(out.contractInfo, in.contractinfo());
    if (CTradelinkSpi *spi = spiOrDrop("decodeKalPushCreditContractInfo"))
        spi->onCreditContractInfoPush(&out);
}

// ---- Counter-call replies ------------------------------------------------------------------------------------

void CTradelinkImp::decodeTransferReplyMsg(const kal::KalMessage &message)
{
    // This reply has no callback: it is handed to the thread that waits in transfer(). It must
    // therefore be decoded on a different thread, or the wait would run to its timeout with the
    // reply still queued.
    const spx::TransferReply &in = message.transferreply();
    auto out = zeroed<TCTransferReply>();
    out.errorCode = in.error_code();
    putLocal(out.errorInfo, in.error_info());
    out.clientSeqId = in.client_seq_id();
    put(out.tradeAccount, in.trade_account());
    put(out.custId, in.cust_id());
    // Logs the error text as received, cut to 255 bytes, and not the converted copy that goes into
    // the record. A transfer reply that nobody waits for still leaves this line.
    hvlog()->loginfo("[decodeTransferReplyMsg] tradeAccount: %s, errorcode: %d, errorinfo: %s, clientseqid: %lld",
        out.tradeAccount, out.errorCode, in.error_info().substr(0, 255).c_str(),
        static_cast<long long>(out.clientSeqId));
    // Only the reply with the pending id answers the transfer; a second one finds it answered and is ignored.
    m_transferReply.fulfil(out, std::to_string(out.clientSeqId));
}

void CTradelinkImp::decodeTransferQueryReplyMsg(const kal::KalMessage &message)
{
    const spx::TransferQueryReply &in = message.transferqueryreply();
    auto out = zeroed<TCTransferQueryReply>();
    out.errorCode = in.error_code();
    putLocal(out.errorInfo, in.error_info());
    out.clientSeqId = in.client_seq_id();
    put(out.tradeAccount, in.trade_account());
    put(out.custId, in.cust_id());
    out.lastIndex = in.last_index();
    out.totalNum = in.total_num();
    // This reply has no common head, so readList cannot serve it, and the same steps are written
    // out here: count, limits, zeroed records, fill. A change to the limit rules in readList has
    // to be repeated here and in decodeAllFundReplyMsg.
    const int64_t n = entries(int64_t(in.data_length()), in.record_size());
    std::vector<TCTransferRecordField> items;
    vex::ReplyBudget budget(limits());
    // The count is bounded by the records received before it gets here, and the budget is asked
    // before the vector is sized, so nothing is allocated for a refused reply.
    if (wireRefusal().empty() && budget.take(n, sizeof(TCTransferRecordField))) {
        items.assign(std::size_t(n), zeroed<TCTransferRecordField>());
        for (int64_t i = 0; i < n; ++i) {
            const spx::TransferRecord &r = in.record(int(i));
            TCTransferRecordField &f = items[std::size_t(i)];
            put(f.occurDate, r.occur_date());
            f.transferAmount = r.transfer_amount();
            f.clientSeqId = r.client_seq_id();
            put(f.partitionTypeFrom, r.partition_type_from());
            f.partitionIdFrom = r.partition_id_from();
            put(f.partitionTypeTo, r.partition_type_to());
            f.partitionIdTo = r.partition_id_to();
            put(f.serialNo, r.serial_no());
            f.transferResult = r.transfer_result();
            put(f.transferRemark, r.transfer_remark());
        }
    } else {
        hvlog()->logwarn("[decodeTransferQueryReplyMsg]reply refused: %s",
            wireRefusal().empty() ? budget.reason().c_str() : wireRefusal().c_str());
        // Replaces the gateway's own code and text. lastIndex and totalNum keep the values
        // received, so after a refusal the total can be above 0 while no records are delivered.
        out.errorCode = vex::kReplyRefusedCode;
        putLocal(out.errorInfo, vex::kReplyRefusedText);
    }
    // A number of records, not of bytes: 20 announced with 5 received gives 5.
    out.dataLength = static_cast<uint32_t>(items.size());
    out.items = items.empty() ? nullptr : items.data();
    hvlog()->loginfo("[decodeTransferQueryReplyMsg] custid: %s, errorcode: %d, errorinfo: %s, clientseqid: %lld, "
                     "data_length: %d, lastidx: %d, totalnum: %d",
        out.custId, out.errorCode, out.errorInfo, static_cast<long long>(out.clientSeqId), int(out.dataLength),
        static_cast<int32_t>(out.lastIndex), static_cast<int32_t>(out.totalNum));
    if (CTradelinkSpi *spi = spiOrDrop("decodeTransferQueryReplyMsg"))
        spi->onTransferQueryReply(&out);
}

void CTradelinkImp::decodeAllFundReplyMsg(const kal::KalMessage &message)
{
    const spx::AllFundReply &in = message.allfundreply();
    auto out = zeroed<TCAllFundReply>();
    out.errorCode = in.error_code();
    put(out.errorInfo, in.error_info());
    out.clientSeqId = in.client_seq_id();
    put(out.tradeAccount, in.trade_account());
    put(out.custId, in.cust_id());
    std::vector<TCPartitionFundField> items;
    vex::ReplyBudget budget(limits());
    // This reply announces no separate count, so the length of the list itself is what the budget
    // is asked for.
    if (wireRefusal().empty() && budget.take(in.fund_info_size(), sizeof(TCPartitionFundField))) {
        items.assign(std::size_t(in.fund_info_size()), zeroed<TCPartitionFundField>());
        for (int i = 0; i < in.fund_info_size(); ++i) {
            const spx::FundInfo &f = in.fund_info(i);
            TCPartitionFundField &p = items[std::size_t(i)];
            p.partitionId = f.partition_id();
            put(p.partitionType, f.partition_type());
            putLocal(p.partitionName, f.partition_name());
            p.avaiable = f.avaiable();
        }
    } else {
        hvlog()->logwarn("[decodeAllFundReplyMsg]reply refused: %s",
            wireRefusal().empty() ? budget.reason().c_str() : wireRefusal().c_str());
        out.errorCode = vex::kReplyRefusedCode;
        put(out.errorInfo, vex::kReplyRefusedText);
    }
    // Is 0 after a refusal, and items is then null; the error code tells a refused reply from an
    // account without partitions.
    out.count = static_cast<int32_t>(items.size());
    out.items = items.empty() ? nullptr : items.data();
    hvlog()->loginfo("[decodeAllFundReplyMsg] custid: %s, errorcode: %d, errorinfo: %s, dataLength: %d", out.custId,
        out.errorCode, out.errorInfo, out.count);
    for (const TCPartitionFundField &p : items)
        hvlog()->logdebug("--[decodeAllFundReplyMsg] partition_type: %s, partition_id: %d, partition_name: %s, "
                          "avaiable: %.3f",
            p.partitionType, int(p.partitionId), p.partitionName, p.avaiable);
    // The records live in the vector above and are freed when this method returns, so the receiver
    // must copy the partitions it needs during the call.
    if (CTradelinkSpi *spi = spiOrDrop("decodeAllFundReplyMsg"))
        spi->onAllFundReply(&out);
}

} // namespace hvtradeapi
