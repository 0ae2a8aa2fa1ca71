// Reply and push handlers: each turns one received envelope into the gateway records and makes at most
// one call on the registered callback object, on the dispatcher thread.

#include "ReplyHandlers.h"

#include "CTradelinkImp.h"
#include "RecordText.h"
#include "TradeEnumConvert.h"
#include "TradelinkLog.h"
#include "algo.pb.h"
#include "mgr/PortfolioManager.pb.h"
#include "trade.pb.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

using namespace com::halvanesec::trellon::plenwise::model;
namespace pm = com::halvanesec::trellon::PortfolioManager::protobuf;

namespace tradelink::detail {

namespace {

// The registered callback object, or null when none is set. It is written by setRegisteredSpi with
// release order and read by registeredSpi with acquire order, so a thread that sees the pointer
// also sees what was written to the object before it was registered. The pointer does not own the
// object.
std::atomic<CTradeCenterSpi *> g_spi { nullptr };

// Item arrays of one reply, counted against the reply's limits; freed together when the handler
// returns, callback failed or not.
struct Arrays
{
    // Takes the limits of one reply. One Arrays is shared by the reply's top-level lists and its
    // nested lists, so they draw on the same budget rather than getting one each.
    explicit Arrays(const vex::ReplyCheck &check)
        : budget(check)
    {
    }
    // Charged by allocate before memory is taken. fillWithin also asks it up front whether the
    // reply was already over its limits, and reads the refusal reason for the log from it.
    vex::ReplyBudget budget;
    // Owners of the item arrays, held as void because the lists have different item types. The
    // deleter stored with each entry remembers the real type. Records carry only raw pointers into
    // these arrays, so those pointers die with this vector.
    std::vector<std::shared_ptr<void>> held;
};

// Raised by allocate when a list would pass the limits; the handler refuses the reply.
struct ReplyTooLarge
{
};

// Returns a zero-filled array of count items, owned by the Arrays object and not by the caller. A
// count of zero or less gives null without charging the budget, so an empty list reaches the
// callback as count 0 with a null pointer. When the budget refuses the size, the function throws
// before anything is allocated.
template <typename T> T *allocate(Arrays &arrays, long long count)
{
    // This test comes before the budget call and the cast to size_t below, where a negative count
    // would turn into a huge one.
    if (count <= 0)
        return nullptr;
    // The charge is count items of sizeof(T) bytes each. For example, 3 items of a 200-byte record
    // ask for 3 pieces of 200 bytes, and a nested list inside one of them is charged separately
    // when its own array is made.
    if (!arrays.budget.take(count, sizeof(T)))
        throw ReplyTooLarge {};
    // Room for the owner is made before the array exists. If growing the vector failed after the
    // new below, the raw pointer would have no owner and the array would leak.
    arrays.held.reserve(arrays.held.size() + 1);
    T *items = new T[static_cast<std::size_t>(count)](); // zero-filled
    // The deleter is a lambda over T *, since a shared_ptr<void> could not run delete[] on the
    // right type by itself. If the shared_ptr cannot allocate its control block, its constructor
    // calls this deleter on the array before throwing.
    arrays.held.emplace_back(items, [](T *p) { delete[] p; });
    return items;
}

// The overloads are declared ahead of fillItem because its unqualified call to fill must find
// them. The message types live in other namespaces, so argument-dependent lookup would not reach
// this unnamed namespace at instantiation. A new list item type needs its declaration here as well
// as its definition. An overload with an Arrays parameter is one whose record owns at least one
// list.
void fill(TSEntrustEntityField &r, const EntrustEntity &m);
void fill(TSExecutionEntityField &r, const ExecutionEntity &m);
void fill(TSQueryEntrustReplyField &r, const QueryEntrustResponse &m, Arrays &arrays);
void fill(TSQueryExecutionReplyField &r, const QueryExecutionResponse &m, Arrays &arrays);
void fill(TSSingleEntrustReplyField &r, const EntrustResponse &m);
void fill(TSSingleCancellationReplyField &r, const SingleCancellationResponse &m);
// Two overloads write the same share record, one from the pushed entity and one from an item of
// the stock query. A member added to the record has to be handled in both, or it stays zero on one
// of the two routes.
void fill(TSShareEntityField &r, const ShareEntity &m);
void fill(TSShareEntityField &r, const InnerQueryStockResponse &m);
void fill(TSQueryStockReplyField &r, const QueryStockResponse &m, Arrays &arrays);
void fill(TSFundEntityField &r, const FundEntity &m);
void fill(TSQueryBalanceReplyField &r, const QueryBalanceResponse &m);
void fill(TSCreditBalanceInfoField &r, const CreditBalanceInfo &m);
void fill(TSQueryCreditBalanceReplyField &r, const QueryCreditBalanceResponse &m);
void fill(TSCashFundAssetField &r, const CashFundAsset &m);
void fill(TSQueryFundAssetsReplyField &r, const QueryFundAssetsResponse &m);
void fill(TSQueryMaxOrderQtyReplyField &r, const MaxOrderQtyQueryReply &m);
void fill(TSAlgoTaskEntityField &r, const AlgoTaskEntity &m);
void fill(TSQueryAlgoTaskReplyField &r, const QueryAlgoTaskResponse &m, Arrays &arrays);
void fill(TSAlgoTaskReplyFiled &r, const AlgoTaskResponse &m);
void fill(TSAlgoOperateReplyField &r, const AlgoOperateResponse &m);
void fill(TSAlgoStrategyTypeField &r, const AlgoStrategyType &m);
void fill(TSQueryAlgoStrategyTypeReplyField &r, const QueryAlgoStrategyTypeResponse &m, Arrays &arrays);
void fill(TSTradingUserInfoField &r, const TradingUserInfo &m);
void fill(TSFundAccountField &r, const FundAccountInfo &m);
void fill(TSFuncField &r, const FuncList &m);
void fill(TSStockAccountField &r, const StockAccountInfo &m);
void fill(TSLoginReplyField &r, const LoginReply &m, Arrays &arrays);
void fill(TSQueryFuncListReplyField &r, const FuncListQryReply &m, Arrays &arrays);
void fill(TSFundAccLoginReplyField &r, const FundAccLoginResult &m, Arrays &arrays);
void fill(TSValidateFundAccPwdReplyField &r, const ValidateFundAccPwdReply &m);
void fill(TSTradingUserInfoUpdateReplyField &r, const TradingUserInfoUpdateReply &m);
void fill(TSLogoutReplyField &r, const LogoutReply &m);
void fill(TSNoLoginReplyField &r, const NoLogin &m);
void fill(TSBizHeartbeatField &r, const BizHeartbeat &m);
void fill(TSMdcSecurityInfoField &r, const MdcSecurityInfo &m);
void fill(TSQueryMdcSecurityInfoReplyField &r, const MdcSecurityInfoReply &m, Arrays &arrays);
void fill(TSSubjectInfoField &r, const SubjectInfo &m);
void fill(TSQueryCreditSubjectsReplyField &r, const CreditSubjectsQueryResponse &m, Arrays &arrays);
void fill(TSContractInfoField &r, const ContractInfo &m);
void fill(TSQueryCreditContractInfoReplyField &r, const CreditContractInfoQueryResponse &m, Arrays &arrays);
void fill(TSMarginSecuritiesLendingMinLimitInfoField &r, const MarginSecuritiesLendingMinLimitInfo &m);
void fill(TSQueryMarginSecuritiesLendingMinLimitReplyField &r, const MarginSecuritiesLendingMinLimitQueryResponse &m,
    Arrays &arrays);
void fill(TSFundAccRelationField &r, const FundAccRelation &m);
void fill(TSQueryFundAccRelationReplyField &r, const QueryFundAccRelationResponse &m, Arrays &arrays);
void fill(TSQueryCustCreditInfoReplyField &r, const CustCreditInfoQueryResponse &m);
void fill(TSQueryStrategyApiConfigReplyField &r, const StrategyApiConfigQryReply &m);
void fill(TSNewSharesInfoField &r, const NewSharesInfoItem &m);
void fill(TSQueryNewSharesInfoReplyField &r, const NewSharesInfoReply &m, Arrays &arrays);
void fill(TSNewSharesMatchingNoInfoField &r, const NewSharesMatchingNoItem &m);
void fill(TSQueryNewSharesMatchingNoReplyField &r, const NewSharesMatchingNoReply &m, Arrays &arrays);
void fill(TSNewSharesPurchaseQuotaInfoField &r, const NewSharesPurchaseQuotaItem &m);
void fill(TSQueryNewSharesPurchaseQuotaReplyField &r, const NewSharesPurchaseQuotaReply &m, Arrays &arrays);
void fill(TSNewWinningLotInfoField &r, const NewSharesWinningLotItem &m);
void fill(TSQueryNewSharesWinningLotReplyField &r, const NewSharesWinningLotReply &m, Arrays &arrays);
void fill(TSNewSharesPurchaseReplyField &r, const NewSharesPurchaseReply &m);
void fill(TSBankAccountField &r, const BankAccount &m);
void fill(TSBankSecTransferCustBankQueryReplyField &r, const BankSecTransferCustBankQueryReply &m, Arrays &arrays);
void fill(TSBankSecTransferRecordField &r, const BankSecTransferRecord &m);
void fill(TSBankSecTransferQueryReplyField &r, const BankSecTransferQueryReply &m, Arrays &arrays);
void fill(TSBankSecTransferReplyField &r, const BankSecTransferReply &m);
void fill(TSTransferRecordField &r, const TransferRecord &m);
void fill(TSTransferQueryReplyField &r, const TransferQueryReply &m, Arrays &arrays);
void fill(TSTransferReplyField &r, const TransferReply &m);
void fill(TSPMReply &r, const pm::Reply &m);
void fill(TSPortfolioInfoField &r, const pm::PortfolioInfo &m);
void fill(TSPortfolioInfoReplyField &r, const pm::PortfolioInfoReply &m, Arrays &arrays);
void fill(TSPortfolioDetailField &r, const pm::PortfolioDetail &m);
void fill(TSPortfolioDetailReplyField &r, const pm::PortfolioDetailReply &m, Arrays &arrays);
void fill(TSPortfolioInstanceDetailField &r, const pm::PortfolioInstanceDetail &m);
void fill(TSPortfolioInstanceField &r, const pm::PortfolioInstance &m, Arrays &arrays);
void fill(TSPortfolioInstanceReplyField &r, const pm::PortfolioInstanceReply &m, Arrays &arrays);
// Fills the fund record from the balance reply itself, whose amounts sit directly in the message
// and not in a nested entity. The push route uses the FundEntity overload instead.
void fill(TSFundEntityField &r, const QueryBalanceResponse &m);
void fill(TSCashFundAssetField &r, const QueryFundAssetsResponse &m);

// Chosen when an overload of fill taking Arrays exists for this pair of types, as for
// TSPortfolioInstanceField, which has a list of its own. The decltype return drops this template
// from overload resolution when that call would not compile. The unnamed int parameter ranks it
// above the long version, because the literal 0 passed by the caller is an exact match for int.
template <typename Item, typename Msg>
auto fillItem(Item &item, const Msg &m, Arrays &arrays, int) -> decltype(fill(item, m, arrays), void())
{
    fill(item, m, arrays);
}
// The fallback for items without nested lists, such as TSFundAccountField. It is reached through
// the conversion of 0 from int to long, so it loses whenever the version above is viable.
template <typename Item, typename Msg> void fillItem(Item &item, const Msg &m, Arrays &, long)
{
    fill(item, m);
}
// The entry point used by fillList. Passing 0 starts the ranking between the two versions above,
// so fillList needs no knowledge of whether an item has lists inside it.
template <typename Item, typename Msg> void fillItem(Item &item, const Msg &m, Arrays &arrays)
{
    fillItem(item, m, arrays, 0);
}

// Builds the item array for a repeated field and fills it in wire order, item i from element i.
// Items start zeroed, so members that a fill leaves alone read as 0, null or empty. A
// ReplyTooLarge from here, or from a list nested in an item, passes through to fillWithin, which
// discards the whole record.
template <typename Item, typename Repeated> Item *fillList(Arrays &arrays, const Repeated &list)
{
    // An empty list yields null here, and the loop then does not run, so the null pointer is not
    // dereferenced.
    Item *items = allocate<Item>(arrays, list.size());
    for (int i = 0; i < list.size(); ++i)
        fillItem(items[i], list.Get(i), arrays);
    return items;
}

// Serves both the pushed order and the items of the order queries. Market, side, order type,
// status, business type and source go through the convert functions and are then cast to the
// record's enum, while the reject code is copied as the number it is. Text goes through
// RecordText::fill because the record's members are fixed-size.
void fill(TSEntrustEntityField &r, const EntrustEntity &m)
{
    RecordText::fill(r.custId, m.custid());
    r.marketCode = static_cast<TSMarketCodeEnum>(convertMarketCodeFromWire(m.marketcode()));
    RecordText::fill(r.securityCode, m.securitycode());
    r.side = static_cast<TSSideEnum>(convertSide(m.side()));
    r.orderType = static_cast<TSOrderTypeEnum>(convertOrderTypeFromWire(m.ordertype()));
    r.entrustQuantity = m.entrustquantity();
    r.entrustPrice = m.entrustprice();
    RecordText::fill(r.timeInForce, m.timeinforce());
    r.minQty = m.minqty();
    RecordText::fill(r.entrustNo, m.entrustno());
    RecordText::fill(r.stockAcc, m.stockacc());
    r.ordStatus = static_cast<TSOrderStatusEnum>(convertOrderStatus(m.ordstatus()));
    r.businessType = static_cast<TSBusinessTypeEnum>(convertBusinessType(m.businesstype()));
    r.leftQty = m.leftqty();
    r.cumQty = m.cumqty();
    RecordText::fill(r.SequenceNo, m.sequenceno());
    r.rejectReasonCode = m.rejectreasoncode();
    RecordText::fill(r.ordRejReason, m.ordrejreason());
    r.dealPrice = m.dealprice();
    r.dealAmount = m.dealamount();
    r.orderSource = static_cast<TSOrderSourceEnum>(convertOrderSourceFromWire(m.ordersource()));
    RecordText::fill(r.kalOrderNo, m.kalorderno());
    r.algoTaskNo = m.algotaskno();
    RecordText::fill(r.remark, m.remark());
    RecordText::fill(r.OrderSysID, m.ordersysid());
    r.OrderRef = m.orderref();
    r.TradingDay = m.tradingday();
    r.InsertTime = m.inserttime();
    r.CancelTime = m.canceltime();
    // onCounterEntrustQuery sets this member back to 0 after the fill, so the wire value survives
    // only on the other routes.
    r.externFlag = m.externflag();
    RecordText::fill(r.clientSeqId, m.clientseqid());
}

// Serves both the pushed execution and the items of the execution query. The order number is
// copied here without a test. The two push routes check it on the wire message before they call
// this, while the query delivers such items as they come.
void fill(TSExecutionEntityField &r, const ExecutionEntity &m)
{
    RecordText::fill(r.custId, m.custid());
    r.side = static_cast<TSSideEnum>(convertSide(m.side()));
    r.marketCode = static_cast<TSMarketCodeEnum>(convertMarketCodeFromWire(m.marketcode()));
    RecordText::fill(r.securityCode, m.securitycode());
    RecordText::fill(r.dealNo, m.dealno());
    RecordText::fill(r.entrustNo, m.entrustno());
    RecordText::fill(r.stockAcc, m.stockacc());
    r.dealPrice = m.dealprice();
    r.dealQuantity = m.dealquantity();
    r.dealAmount = m.dealamount();
    r.dealDate = m.dealdate();
    r.dealTime = m.dealtime();
    RecordText::fill(r.SequenceNo, m.sequenceno());
    r.OrderRef = m.orderref();
    RecordText::fill(r.kalOrderNo, m.kalorderno());
}

// Fills the header, the items and the paging values of an order query. The same record and fill
// serve the ordinary query and the counter query, which differ in their handler.
void fill(TSQueryEntrustReplyField &r, const QueryEntrustResponse &m, Arrays &arrays)
{
    fillCommonResponseParams(r.responseParams, m.responseparams());
    // The count and the array come from the same repeated field, so they agree once the array has
    // been built. If fillList throws, the count is already set without an array behind it, which
    // is why fillWithin zeroes the whole record before it is delivered.
    r.count = static_cast<decltype(r.count)>(m.innerentrustresponse_size());
    r.innerEntrustResponse = fillList<TSEntrustEntityField>(arrays, m.innerentrustresponse());
    // The paging values are read from a nested message. When the peer leaves that message out,
    // protobuf returns its default instance, so the index is empty and both numbers are 0.
    RecordText::fill(r.index, m.pageparams().index());
    r.number = m.pageparams().number();
    r.returnNum = m.pageparams().returnnum();
    RecordText::fill(r.entrustNo, m.entrustno());
    RecordText::fill(r.securityCode, m.securitycode());
    r.marketCode = static_cast<TSMarketCodeEnum>(convertMarketCodeFromWire(m.marketcode()));
    r.ordStatus = static_cast<TSOrderStatusEnum>(convertOrderStatus(m.ordstatus()));
}

// Works like the order query, but this message names its paging part pagerepparams. The record has
// no order status for the reply as a whole, unlike the order query's record.
void fill(TSQueryExecutionReplyField &r, const QueryExecutionResponse &m, Arrays &arrays)
{
    fillCommonResponseParams(r.responseParams, m.responseparams());
    r.count = static_cast<decltype(r.count)>(m.innerexecutionresponse_size());
    r.innerExecutionResponse = fillList<TSExecutionEntityField>(arrays, m.innerexecutionresponse());
    RecordText::fill(r.index, m.pagerepparams().index());
    r.number = m.pagerepparams().number();
    r.returnNum = m.pagerepparams().returnnum();
    RecordText::fill(r.entrustNo, m.entrustno());
    RecordText::fill(r.securityCode, m.securitycode());
    r.marketCode = static_cast<TSMarketCodeEnum>(convertMarketCodeFromWire(m.marketcode()));
}

// The reply to one order. It has no lists, so it is filled without a budget, and the order's own
// outcome is in ordStatus, rejectReasonCode and ordRejReason beside the general result in
// responseParams. The two can be read separately, since neither is derived from the other here.
void fill(TSSingleEntrustReplyField &r, const EntrustResponse &m)
{
    fillCommonResponseParams(r.responseParams, m.responseparams());
    r.initDate = m.initdate();
    r.marketCode = static_cast<TSMarketCodeEnum>(convertMarketCodeFromWire(m.marketcode()));
    RecordText::fill(r.securityCode, m.securitycode());
    RecordText::fill(r.entrustNo, m.entrustno());
    r.businessType = static_cast<TSBusinessTypeEnum>(convertBusinessType(m.businesstype()));
    r.transactTime = m.transacttime();
    RecordText::fill(r.timeInForce, m.timeinforce());
    r.ordStatus = static_cast<TSOrderStatusEnum>(convertOrderStatus(m.ordstatus()));
    r.entrustPrice = m.entrustprice();
    r.entrustQuantity = m.entrustquantity();
    r.orderType = static_cast<TSOrderTypeEnum>(convertOrderTypeFromWire(m.ordertype()));
    r.side = static_cast<TSSideEnum>(convertSide(m.side()));
    r.leftQty = m.leftqty();
    r.cumQty = m.cumqty();
    r.frozenTradeValue = m.frozentradevalue();
    r.frozenFee = m.frozenfee();
    r.rejectReasonCode = m.rejectreasoncode();
    RecordText::fill(r.ordRejReason, m.ordrejreason());
    r.orderSource = static_cast<TSOrderSourceEnum>(convertOrderSourceFromWire(m.ordersource()));
    RecordText::fill(r.kalOrderNo, m.kalorderno());
    r.algoTaskNo = m.algotaskno();
    RecordText::fill(r.remark, m.remark());
    RecordText::fill(r.SequenceNo, m.sequenceno());
    r.OrderRef = m.orderref();
}

// Carries two order numbers, entrustNo and origEntrustNo, each copied from the wire member of the
// same name. No check is made that either is filled.
void fill(TSSingleCancellationReplyField &r, const SingleCancellationResponse &m)
{
    fillCommonResponseParams(r.responseParams, m.responseparams());
    RecordText::fill(r.entrustNo, m.entrustno());
    RecordText::fill(r.origEntrustNo, m.origentrustno());
    RecordText::fill(r.kalOrderNo, m.kalorderno());
    r.OrderActionRef = m.orderactionref();
}

// The pushed form of a holding. It brings its own timestamp and assetProp, which the query item
// does not supply, and otherwise sets the same members as the overload below.
void fill(TSShareEntityField &r, const ShareEntity &m)
{
    RecordText::fill(r.securityCode, m.securitycode());
    RecordText::fill(r.securityName, m.securityname());
    RecordText::fill(r.stockAcc, m.stockacc());
    r.marketCode = static_cast<TSMarketCodeEnum>(convertMarketCodeFromWire(m.marketcode()));
    r.totalQuantity = m.totalquantity();
    r.availableQuantity = m.availablequantity();
    r.marketValue = m.marketvalue();
    r.floatPl = m.floatpl();
    r.PositionCost = m.positioncost();
    r.costPrice = m.costprice();
    r.lastQuantity = m.lastquantity();
    r.lastFloatPl = m.lastfloatpl();
    r.initialQuantity = m.initialquantity();
    RecordText::fill(r.fundAccount, m.fundaccount());
    r.timestamp = m.timestamp();
    RecordText::fill(r.assetProp, m.assetprop());
}

void fill(TSShareEntityField &r, const InnerQueryStockResponse &m)
{
    RecordText::fill(r.securityCode, m.securitycode());
    RecordText::fill(r.securityName, m.securityname());
    RecordText::fill(r.stockAcc, m.stockacc());
    r.marketCode = static_cast<TSMarketCodeEnum>(convertMarketCodeFromWire(m.marketcode()));
    r.totalQuantity = m.totalquantity();
    r.availableQuantity = m.availablequantity();
    r.marketValue = m.marketvalue();
    r.floatPl = m.floatpl();
    r.PositionCost = m.positioncost();
    r.costPrice = m.costprice();
    r.lastQuantity = m.lastquantity();
    r.lastFloatPl = m.lastfloatpl();
    r.initialQuantity = m.initialquantity();
    RecordText::fill(r.fundAccount, m.fundaccount());
    // timestamp stays 0 and assetProp comes from the reply's common part (set by the list reply).
}

// Fills a stock query in two passes. The item fill cannot set assetProp because the value is found
// in the reply's common part, so the second pass copies it into the items.
void fill(TSQueryStockReplyField &r, const QueryStockResponse &m, Arrays &arrays)
{
    fillCommonResponseParams(r.responseParams, m.responseparams());
    r.count = static_cast<decltype(r.count)>(m.innerquerystockresponse_size());
    r.innerQueryStockResponse = fillList<TSShareEntityField>(arrays, m.innerquerystockresponse());
    // Runs after fillList, since the array does not exist before it. With no items the count is 0
    // and the null array pointer is left untouched. With 3 items and one assetProp in the common
    // part, all 3 receive the same text.
    for (int i = 0; i < r.count; ++i)
        RecordText::fill(r.innerQueryStockResponse[i].assetProp, m.responseparams().assetprop());
}

// The pushed form of the fund balance. Account and assetProp come from the entity itself here,
// whereas the balance reply takes them from its common part. onFundPush looks at the copied
// fundAccount afterwards to decide whether the push is delivered.
void fill(TSFundEntityField &r, const FundEntity &m)
{
    RecordText::fill(r.fundAccount, m.fundaccount());
    r.SystemType = m.systemtype();
    r.PartitionType = m.partitiontype();
    r.fundBalance = m.fundbalance();
    r.shFundBalance = m.shfundbalance();
    r.szFundBalance = m.szfundbalance();
    r.available = m.available();
    r.shAvailable = m.shavailable();
    r.szAvailable = m.szavailable();
    r.withdrawQuota = m.withdrawquota();
    // a push carries no per-exchange withdraw quota: shwithdrawQuota and szwithdrawQuota stay 0
    r.frozenCash = m.frozencash();
    r.hkAvailableAmount = m.hkavailableamount();
    r.timestamp = m.timestamp();
    RecordText::fill(r.assetProp, m.assetprop());
}

// Fills the common part first and then the embedded fund record from the same message.
void fill(TSQueryBalanceReplyField &r, const QueryBalanceResponse &m)
{
    fillCommonResponseParams(r.responseParams, m.responseparams());
    // The whole message is passed on, not a nested entity, because the amounts are members of the
    // reply itself. This selects the overload for QueryBalanceResponse near the end of the fill
    // functions, which also sets the per-exchange withdraw quotas.
    fill(r.fundEntity, m);
}

// Shared by the credit balance reply and the credit balance push. The amounts are copied as they
// stand, without unit conversion or checks, so an amount absent from the message reads as 0 and
// cannot be told from a real zero.
void fill(TSCreditBalanceInfoField &r, const CreditBalanceInfo &m)
{
    RecordText::fill(r.fundAccount, m.fundaccount());
    r.totalAssets = m.totalassets();
    r.netAssets = m.netassets();
    r.totalDebt = m.totaldebt();
    r.CreditTotalValue = m.credittotalvalue();
    r.CashAssets = m.cashassets();
    r.Available = m.available();
    r.NonLiquidAvailable = m.nonliquidavailable();
    r.WithdrawQuota = m.withdrawquota();
    r.CreditFundDebt = m.creditfunddebt();
    r.CreditFund = m.creditfund();
    r.CreditFundFrozen = m.creditfundfrozen();
    r.CreditStockDebt = m.creditstockdebt();
    r.CreditStock = m.creditstock();
    r.CreditStockFrozen = m.creditstockfrozen();
    r.CreditStockUsed = m.creditstockused();
    r.CreditStockAvailable = m.creditstockavailable();
    r.CreditInterestProcess = m.creditinterestprocess();
    r.CreditInterestUnpay = m.creditinterestunpay();
    r.TotalLimit = m.totallimit();
    r.TotalAvailableQuota = m.totalavailablequota();
    r.StockLimit = m.stocklimit();
    r.StockAvailableQuota = m.stockavailablequota();
    r.FundLimit = m.fundlimit();
    r.FundAvailableQuota = m.fundavailablequota();
    r.CreditAvailable = m.creditavailable();
    r.GuaranteeRate = m.guaranteerate();
}

// Here the amounts do sit in a nested message, unlike in the plain balance reply. If that message
// is absent, the embedded record is filled from protobuf's default instance, with zero amounts and
// an empty account.
void fill(TSQueryCreditBalanceReplyField &r, const QueryCreditBalanceResponse &m)
{
    fillCommonResponseParams(r.responseParams, m.responseparams());
    fill(r.creditBalanceInfo, m.creditbalanceinfo());
}

// Used for the pushed asset. The query reply carries the same amounts flat in its message and has
// its own overload.
void fill(TSCashFundAssetField &r, const CashFundAsset &m)
{
    RecordText::fill(r.fundAccount, m.fundaccount());
    r.MarketValue = m.marketvalue();
    r.TotalAssets = m.totalassets();
    r.CashAssets = m.cashassets();
}

void fill(TSQueryFundAssetsReplyField &r, const QueryFundAssetsResponse &m)
{
    fillCommonResponseParams(r.responseParams, m.responseparams());
    // Passes the whole message, because the account comes from its common part and the amounts
    // from the message itself.
    fill(r.cashFundAsset, m);
}

void fill(TSQueryMaxOrderQtyReplyField &r, const MaxOrderQtyQueryReply &m)
{
    fillCommonResponseParams(r.responseParams, m.responseparams());
    r.maxOrderQty = m.maxorderqty();
    r.theoreticalOrderQty = m.theoreticalorderqty();
}

// Shared by the pushed task and the items of the task query. Start and end times are assigned as
// numbers, while entrustTime and instanceStopTime are text, so the members cannot be compared with
// one another directly.
void fill(TSAlgoTaskEntityField &r, const AlgoTaskEntity &m)
{
    r.tradeDate = m.tradedate();
    r.marketCode = static_cast<TSMarketCodeEnum>(convertMarketCodeFromWire(m.marketcode()));
    RecordText::fill(r.securityCode, m.securitycode());
    r.entrustPrice = m.entrustprice();
    r.entrustQuantity = m.entrustquantity();
    r.orderType = static_cast<TSOrderTypeEnum>(convertOrderTypeFromWire(m.ordertype()));
    r.side = static_cast<TSSideEnum>(convertSide(m.side()));
    r.algoTaskNo = m.algotaskno();
    RecordText::fill(r.entrustTime, m.entrusttime());
    r.transactTime = m.transacttime();
    r.taskStatus = static_cast<TSAlgoTaskStatusEnum>(convertAlgoTaskStatus(m.taskstatus()));
    RecordText::fill(r.strategyAgentID, m.strategyagentid());
    RecordText::fill(r.strategyName, m.strategyname());
    r.timeStart = m.timestart();
    r.timeEnd = m.timeend();
    RecordText::fill(r.strategyParam, m.strategyparam());
    r.leftQty = m.leftqty();
    r.cumQty = m.cumqty();
    r.avgPrice = m.avgprice();
    r.rejectReasonCode = m.rejectreasoncode();
    RecordText::fill(r.ordRejReason, m.ordrejreason());
    RecordText::fill(r.kalOrderNo, m.kalorderno());
    RecordText::fill(r.custId, m.custid());
    RecordText::fill(r.stockAcc, m.stockacc());
    RecordText::fill(r.fundAccount, m.fundaccount());
    RecordText::fill(r.clientFeatureCode, m.clientfeaturecode());
    RecordText::fill(r.remark, m.remark());
    RecordText::fill(r.instanceStopTime, m.instancestoptime());
    RecordText::fill(r.algoTaskName, m.algotaskname());
    r.batchNo = m.batchno();
}

// Fills a page of tasks. Unlike in the other list replies, the count is a field sent by the peer
// and not the size of the repeated field, so the array is built here by hand and not through
// fillList. With a sent count of 5 and 3 tasks in the message, 3 are delivered, and with a count
// of 2 the first 2 are delivered and the third is ignored.
void fill(TSQueryAlgoTaskReplyField &r, const QueryAlgoTaskResponse &m, Arrays &arrays)
{
    fillCommonResponseParams(r.responseParams, m.responseparams());
    r.recordNum = m.recordnum();
    // Copied independently of the count, so it is not adjusted when the count below is lowered to
    // the size of the list.
    r.lastIndex = m.lastindex();
    // The count is the peer's word; never deliver more tasks than the list holds.
    if (r.recordNum > m.inneralgotaskresponse_size())
        r.recordNum = m.inneralgotaskresponse_size();
    // A count of zero or less allocates nothing and leaves the array pointer null, as the zeroed
    // record had it.
    if (r.recordNum > 0) {
        // The array is sized by the lowered count, and the loop below uses the same number for
        // both the array and the message, so neither index can run past its end.
        r.innerAlgoTaskResponse = allocate<TSAlgoTaskEntityField>(arrays, r.recordNum);
        for (int i = 0; i < r.recordNum; ++i)
            fill(r.innerAlgoTaskResponse[i], m.inneralgotaskresponse(i));
    }
}

// The answer to a task request. It maps many of the same members as the task entity, but the
// record is a different type with a common part, so a change to the mapping of a shared member has
// to be made in both functions. Average price, accounts and remark are set only in the entity.
void fill(TSAlgoTaskReplyFiled &r, const AlgoTaskResponse &m)
{
    fillCommonResponseParams(r.responseParams, m.responseparams());
    r.tradeDate = m.tradedate();
    r.marketCode = static_cast<TSMarketCodeEnum>(convertMarketCodeFromWire(m.marketcode()));
    RecordText::fill(r.securityCode, m.securitycode());
    r.entrustPrice = m.entrustprice();
    r.entrustQuantity = m.entrustquantity();
    r.orderType = static_cast<TSOrderTypeEnum>(convertOrderTypeFromWire(m.ordertype()));
    r.side = static_cast<TSSideEnum>(convertSide(m.side()));
    r.algoTaskNo = m.algotaskno();
    r.transactTime = m.transacttime();
    r.taskStatus = static_cast<TSAlgoTaskStatusEnum>(convertAlgoTaskStatus(m.taskstatus()));
    RecordText::fill(r.strategyAgentID, m.strategyagentid());
    RecordText::fill(r.strategyName, m.strategyname());
    r.timeStart = m.timestart();
    r.timeEnd = m.timeend();
    RecordText::fill(r.strategyParam, m.strategyparam());
    r.leftQty = m.leftqty();
    r.cumQty = m.cumqty();
    r.rejectReasonCode = m.rejectreasoncode();
    RecordText::fill(r.ordRejReason, m.ordrejreason());
    RecordText::fill(r.kalOrderNo, m.kalorderno());
    RecordText::fill(r.algoTaskName, m.algotaskname());
    RecordText::fill(r.entrustTime, m.entrusttime());
    r.batchNo = m.batchno();
}

// The answer to an operation on an existing task. The price, quantity and times are those in the
// reply, and this code does not compare them with the task's earlier values.
void fill(TSAlgoOperateReplyField &r, const AlgoOperateResponse &m)
{
    fillCommonResponseParams(r.responseParams, m.responseparams());
    r.tradeDate = m.tradedate();
    RecordText::fill(r.uniqSeqId, m.uniqseqid());
    r.algoTaskNo = m.algotaskno();
    RecordText::fill(r.securityCode, m.securitycode());
    r.operateType = static_cast<TSAlgoOperateTypeEnum>(convertAlgoOperateType(m.operatetype()));
    r.entrustPrice = m.entrustprice();
    r.entrustQuantity = m.entrustquantity();
    r.timeStart = m.timestart();
    r.timeEnd = m.timeend();
    RecordText::fill(r.strategyParam, m.strategyparam());
    RecordText::fill(r.kalOrderNo, m.kalorderno());
    r.rejectReasonCode = m.rejectreasoncode();
    RecordText::fill(r.ordRejReason, m.ordrejreason());
}

// One strategy in the list below. The parameter description in algoParam is handed on as text and
// is not parsed here.
void fill(TSAlgoStrategyTypeField &r, const AlgoStrategyType &m)
{
    RecordText::fill(r.Code, m.code());
    RecordText::fill(r.desc, m.desc());
    RecordText::fill(r.algoParam, m.algoparam());
    RecordText::fill(r.agentCode, m.agentcode());
    RecordText::fill(r.agentName, m.agentname());
    r.feeRate = m.feerate();
    RecordText::fill(r.fundAccount, m.fundaccount());
}

// This record has RetCode and RetErrorInfo of its own in place of responseParams. markRefused
// tells the two shapes apart at compile time and writes a refusal into whichever the record has.
void fill(TSQueryAlgoStrategyTypeReplyField &r, const QueryAlgoStrategyTypeResponse &m, Arrays &arrays)
{
    r.RetCode = m.retcode();
    RecordText::fill(r.RetErrorInfo, m.reterrorinfo());
    r.count = static_cast<decltype(r.count)>(m.algostrategytype_size());
    r.AlgoStrategyType = fillList<TSAlgoStrategyTypeField>(arrays, m.algostrategytype());
}

void fill(TSTradingUserInfoField &r, const TradingUserInfo &m)
{
    RecordText::fill(r.UserName, m.username());
    // Password stays empty: the login reply never hands the user's password on.
    r.ValidLoginTimes = m.validlogintimes();
    // Only the seconds of the timestamp are kept, so any fraction is dropped. A timestamp missing
    // from the message reads as 0, and the same holds for LoginTime below.
    r.LockDate = m.lockdate().seconds();
    RecordText::fill(r.EmployeeName, m.employeename());
    RecordText::fill(r.CompanyId, m.companyid());
    RecordText::fill(r.CompanyName, m.companyname());
    r.UserLockStatus = m.userlockstatus();
    r.UserEnableStatus = m.userenablestatus();
    RecordText::fill(r.Remark, m.remark());
    RecordText::fill(r.BindMac, m.bindmac());
    r.LoginTime = m.logintime().seconds();
    r.RoleID = m.roleid();
    RecordText::fill(r.roleName, m.rolename());
    r.RoleType = m.roletype();
    r.UserID = m.userid();
}

void fill(TSFundAccountField &r, const FundAccountInfo &m)
{
    RecordText::fill(r.FundAccount, m.fundaccount());
    r.BranchNo = m.branchno();
    // Password is not kept: nothing reads it, and it must not reach the pages or the store.
    RecordText::fill(r.ProductId, m.productid());
    RecordText::fill(r.ProductName, m.productname());
    r.EnableStatus = m.enablestatus();
    RecordText::fill(r.Remark, m.remark());
    RecordText::fill(r.AssetProp, m.assetprop());
    r.enableEntrustStatus = m.enableentruststatus();
    r.enableAlgoStatus = m.enablealgostatus();
    // counterType, loginStatus, loginMessage and fundAccountProp belong to the data store.
}

// Used for the function list in the login reply as well as for the separate function list query,
// so both deliver entries in the same form. ParentId is copied as a plain number, and no tree is
// built here.
void fill(TSFuncField &r, const FuncList &m)
{
    r.FuncId = m.funcid();
    RecordText::fill(r.FuncName, m.funcname());
    r.ParentId = m.parentid();
    RecordText::fill(r.Url, m.url());
    RecordText::fill(r.FuncIcon, m.funcicon());
    r.Func_of = m.func_of();
    r.Order_No = m.order_no();
}

void fill(TSStockAccountField &r, const StockAccountInfo &m)
{
    RecordText::fill(r.StockAccount, m.stockaccount());
    RecordText::fill(r.FundAccount, m.fundaccount());
    r.ExchangeType = m.exchangetype();
}

// The login reply has one embedded user record and two lists. Both lists draw on the same budget,
// so a login whose accounts fit can still be refused because of its function list, and the
// callback then gets neither.
void fill(TSLoginReplyField &r, const LoginReply &m, Arrays &arrays)
{
    r.RetCode = m.retcode();
    RecordText::fill(r.RetErrorInfo, m.reterrorinfo());
    fill(r.UserInfo, m.userinfo());
    r.fundAccountCount = static_cast<decltype(r.fundAccountCount)>(m.fundaccounts_size());
    // The two counts are separate members, so a reader must pair each array with its own. Either
    // array can be null while the other is filled.
    r.fundAccounts = fillList<TSFundAccountField>(arrays, m.fundaccounts());
    r.funcListCount = static_cast<decltype(r.funcListCount)>(m.funclist_size());
    r.funcList = fillList<TSFuncField>(arrays, m.funclist());
}

// The same kind of entries as in the login reply, but with a single list and its count in the
// member named count.
void fill(TSQueryFuncListReplyField &r, const FuncListQryReply &m, Arrays &arrays)
{
    r.RetCode = m.retcode();
    RecordText::fill(r.RetErrorInfo, m.reterrorinfo());
    r.count = static_cast<decltype(r.count)>(m.funcs_size());
    r.Funcs = fillList<TSFuncField>(arrays, m.funcs());
}

// The result of logging in one fund account, with its stock accounts. It has no responseParams, so
// the account, assetProp and client sequence id are members of the record itself.
void fill(TSFundAccLoginReplyField &r, const FundAccLoginResult &m, Arrays &arrays)
{
    r.RetCode = m.retcode();
    RecordText::fill(r.RetErrorInfo, m.reterrorinfo());
    r.connectStatus = m.connectstatus();
    r.count = static_cast<decltype(r.count)>(m.stockaccount_size());
    r.StockAccount = fillList<TSStockAccountField>(arrays, m.stockaccount());
    RecordText::fill(r.FundAccount, m.fundaccount());
    r.PartitionType = m.partitiontype();
    // Together with RetCode, this member makes HasOwnSeqId true for the record. A refused reply
    // therefore still carries the sequence id, although its account list has been removed.
    RecordText::fill(r.clientSeqId, m.clientseqid());
    RecordText::fill(r.assetProp, m.assetprop());
    r.counterType = static_cast<TSCounterTypeEnum>(convertCounterTypeFromWire(m.countertype()));
}

// Also echoes the client sequence id outside any common part. It has no lists, so it does not pass
// through the refusal path.
void fill(TSValidateFundAccPwdReplyField &r, const ValidateFundAccPwdReply &m)
{
    r.RetCode = m.retcode();
    RecordText::fill(r.RetErrorInfo, m.reterrorinfo());
    RecordText::fill(r.fundAccount, m.fundaccount());
    RecordText::fill(r.clientSeqId, m.clientseqid());
}

void fill(TSTradingUserInfoUpdateReplyField &r, const TradingUserInfoUpdateReply &m)
{
    r.RetCode = m.retcode();
    // This reply keeps at most 127 bytes of its text, not the 255 the member could hold.
    RecordText::fill(r.RetErrorInfo, m.reterrorinfo(), 127);
}

void fill(TSLogoutReplyField &r, const LogoutReply &m)
{
    r.RetCode = m.retcode();
    RecordText::fill(r.RetErrorInfo, m.reterrorinfo());
}

// Has neither a result code nor a common part. The request is identified by the number and type of
// the message that was answered, so a receiver has to match on those and not on a client sequence
// id.
void fill(TSNoLoginReplyField &r, const NoLogin &m)
{
    RecordText::fill(r.userName, m.username());
    r.reqMsgId = m.reqmsgid();
    r.reqMsgType = m.reqmsgtype();
    RecordText::fill(r.reqAddress, m.reqaddress());
}

// The site number is shortened to fit the record, so onHeartbeat takes the full text from the wire
// message instead of from here.
void fill(TSBizHeartbeatField &r, const BizHeartbeat &m)
{
    RecordText::fill(r.UserName, m.username());
    RecordText::fill(r.ipAddress, m.ipaddress());
    r.RetCode = m.retcode();
    RecordText::fill(r.errorInfo, m.errorinfo());
    RecordText::fill(r.kpmrSiteNo, m.kpmrsiteno());
    RecordText::fill(r.clientId, m.clientid());
}

// The market goes through the conversion used by the order records, while SecurityType is copied
// as the wire number. In the new shares records the security type is converted instead, so the two
// members should not be assumed to use the same numbers.
void fill(TSMdcSecurityInfoField &r, const MdcSecurityInfo &m)
{
    r.SecurityType = m.securitytype();
    RecordText::fill(r.SecuritySubType, m.securitysubtype());
    r.MarketCode = static_cast<TSMarketCodeEnum>(convertMarketCodeFromWire(m.marketcode()));
    RecordText::fill(r.StockCode, m.stockcode());
    RecordText::fill(r.CnCode, m.cncode());
    RecordText::fill(r.StockName, m.stockname());
    r.FinStatus = m.finstatus();
    r.SloStatus = m.slostatus();
    RecordText::fill(r.OptionContractId, m.optioncontractid());
    RecordText::fill(r.OptionContractMultiplierUnit, m.optioncontractmultiplierunit());
    RecordText::fill(r.PinYinSymbol, m.pinyinsymbol());
}

void fill(TSQueryMdcSecurityInfoReplyField &r, const MdcSecurityInfoReply &m, Arrays &arrays)
{
    r.RetCode = m.retcode();
    RecordText::fill(r.RetErrorInfo, m.reterrorinfo());
    r.count = static_cast<decltype(r.count)>(m.mdcsecurityinfo_size());
    r.mdcSecurityInfo = fillList<TSMdcSecurityInfoField>(arrays, m.mdcsecurityinfo());
}

// The flags and prices are copied without being checked against one another. For instance, a
// subject can be delivered with a lending price while IsCreditStock is not set.
void fill(TSSubjectInfoField &r, const SubjectInfo &m)
{
    r.marketCode = static_cast<TSMarketCodeEnum>(convertMarketCodeFromWire(m.marketcode()));
    RecordText::fill(r.securityCode, m.securitycode());
    r.ConvertRate = m.convertrate();
    r.IsCreditFund = m.iscreditfund();
    r.IsCreditStock = m.iscreditstock();
    r.IsGuarantee = m.isguarantee();
    r.IsLiquid = m.isliquid();
    RecordText::fill(r.ConcentrationGroupID, m.concentrationgroupid());
    r.AssetPrice = m.assetprice();
    r.AssetPriceCreditStock = m.assetpricecreditstock();
}

void fill(TSQueryCreditSubjectsReplyField &r, const CreditSubjectsQueryResponse &m, Arrays &arrays)
{
    fillCommonResponseParams(r.responseParams, m.responseparams());
    r.count = static_cast<decltype(r.count)>(m.subjectinfolist_size());
    r.subjectInfoList = fillList<TSSubjectInfoField>(arrays, m.subjectinfolist());
}

void fill(TSContractInfoField &r, const ContractInfo &m)
{
    RecordText::fill(r.openingSerialNum, m.openingserialnum());
    r.marketCode = static_cast<TSMarketCodeEnum>(convertMarketCodeFromWire(m.marketcode()));
    RecordText::fill(r.securityCode, m.securitycode());
    r.creditIdentification = static_cast<TSCreditIdentificationEnum>(m.creditidentification()); // copied as it comes
    r.openingAmt = m.openingamt();
    r.openingQty = m.openingqty();
    r.repaidAmt = m.repaidamt();
    r.repaidQty = m.repaidqty();
    r.openingDate = m.openingdate();
    r.expirationDate = m.expirationdate();
    r.Commission = m.commission();
    r.creditAmountPayBack = m.creditamountpayback();
    r.fundAmountPayBack = m.fundamountpayback();
    r.creditInterestProcess = m.creditinterestprocess();
    r.creditInterestFinished = m.creditinterestfinished();
    r.creditInterestPaid = m.creditinterestpaid();
    r.timestamp = m.timestamp();
}

// The contracts arrive in wire order and are not sorted or merged here. Two contracts for the same
// security stay two items.
void fill(TSQueryCreditContractInfoReplyField &r, const CreditContractInfoQueryResponse &m, Arrays &arrays)
{
    fillCommonResponseParams(r.responseParams, m.responseparams());
    r.count = static_cast<decltype(r.count)>(m.contractinfos_size());
    r.contractInfos = fillList<TSContractInfoField>(arrays, m.contractinfos());
}

// The limits of one security. The dates are assigned as numbers and are not checked for order, so
// a receiver that needs beginDate to be no later than endDate has to test it.
void fill(TSMarginSecuritiesLendingMinLimitInfoField &r, const MarginSecuritiesLendingMinLimitInfo &m)
{
    r.marketCode = static_cast<TSMarketCodeEnum>(convertMarketCodeFromWire(m.marketcode()));
    RecordText::fill(r.securityCode, m.securitycode());
    r.volumn = m.volumn();
    r.reserveVolumn = m.reservevolumn();
    r.beginDate = m.begindate();
    r.endDate = m.enddate();
    r.stockCreditType = static_cast<TSStockCreditTypeEnum>(convertStockCreditType(m.stockcredittype()));
}

void fill(TSQueryMarginSecuritiesLendingMinLimitReplyField &r, const MarginSecuritiesLendingMinLimitQueryResponse &m,
    Arrays &arrays)
{
    fillCommonResponseParams(r.responseParams, m.responseparams());
    r.count = static_cast<decltype(r.count)>(m.marginsecuritieslendingminlimitinfos_size());
    r.marginSecuritiesLendingMinLimitInfos
        = fillList<TSMarginSecuritiesLendingMinLimitInfoField>(arrays, m.marginsecuritieslendingminlimitinfos());
}

// Links one pair of stock and fund account to another pair. The market applies to the entry as a
// whole, as the message has one code and not one for each side.
void fill(TSFundAccRelationField &r, const FundAccRelation &m)
{
    r.marketCode = static_cast<TSMarketCodeEnum>(convertMarketCodeFromWire(m.marketcode()));
    RecordText::fill(r.StockAccount, m.stockaccount());
    RecordText::fill(r.FundAccount, m.fundaccount());
    RecordText::fill(r.RelativeStockAccount, m.relativestockaccount());
    RecordText::fill(r.RelativeFundAccount, m.relativefundaccount());
}

void fill(TSQueryFundAccRelationReplyField &r, const QueryFundAccRelationResponse &m, Arrays &arrays)
{
    fillCommonResponseParams(r.responseParams, m.responseparams());
    r.count = static_cast<decltype(r.count)>(m.fundrelations_size());
    r.fundRelations = fillList<TSFundAccRelationField>(arrays, m.fundrelations());
}

// The limits and ratios lie directly in the record, not in a list, so this reply is filled without
// a budget. The values are copied as sent, without scaling.
void fill(TSQueryCustCreditInfoReplyField &r, const CustCreditInfoQueryResponse &m)
{
    fillCommonResponseParams(r.responseParams, m.responseparams());
    r.GuaranteeRate = m.guaranteerate();
    r.TotalLimit = m.totallimit();
    r.StockLimit = m.stocklimit();
    r.FundLimit = m.fundlimit();
    r.PrivateCreditFund = m.privatecreditfund();
    r.financingGuaranteeRatio = m.financingguaranteeratio();
    r.securityGuaranteeRatio = m.securityguaranteeratio();
}

// The permissions are copied as sent, with no check between a switch and its value.
// allowIpWhiteList may be off while ipWhiteList still has text, so a reader has to look at both.
void fill(TSQueryStrategyApiConfigReplyField &r, const StrategyApiConfigQryReply &m)
{
    r.RetCode = m.retcode();
    RecordText::fill(r.RetErrorInfo, m.reterrorinfo());
    RecordText::fill(r.userName, m.username());
    r.allowStrategyAccess = m.allowstrategyaccess();
    r.tradePermission = m.tradepermission();
    r.tradeSpeedLimit = m.tradespeedlimit();
    r.allowIpWhiteList = m.allowipwhitelist();
    RecordText::fill(r.ipWhiteList, m.ipwhitelist());
    r.allowQuery = m.allowquery();
    RecordText::fill(r.companyId, m.companyid());
    RecordText::fill(r.companyName, m.companyname());
    RecordText::fill(r.macAddress, m.macaddress());
    r.isExists = m.isexists();
    // allowToken and token stay zero: the store keeps this record whole and the token is a secret.
}

void fill(TSNewSharesInfoField &r, const NewSharesInfoItem &m)
{
    r.marketCode = static_cast<TSMarketCodeEnum>(convertMarketCodeFromWire(m.marketcode()));
    RecordText::fill(r.securityCode, m.securitycode());
    RecordText::fill(r.securityName, m.securityname());
    r.IssueDate = m.issuedate();
    r.MaxVolume = m.maxvolume();
    r.MinVolume = m.minvolume();
    r.Price = m.price();
    r.securityType = static_cast<TSSecurityTypeEnum>(convertSecurityType(m.securitytype()));
}

// The security type appears twice, once for the reply and once in each item, and the two are
// converted from different wire members. Nothing here makes them agree.
void fill(TSQueryNewSharesInfoReplyField &r, const NewSharesInfoReply &m, Arrays &arrays)
{
    fillCommonResponseParams(r.responseParams, m.responseparams());
    RecordText::fill(r.cust_id, m.cust_id());
    r.securityType = static_cast<TSSecurityTypeEnum>(convertSecurityType(m.securitytype()));
    r.count = static_cast<decltype(r.count)>(m.newsharesinfoitem_size());
    r.NewSharesInfoItem = fillList<TSNewSharesInfoField>(arrays, m.newsharesinfoitem());
}

// Fills one allotment entry. The market name is not taken from the message but derived from the
// converted market code, so the conversion has to come before the comparison below.
void fill(TSNewSharesMatchingNoInfoField &r, const NewSharesMatchingNoItem &m)
{
    RecordText::fill(r.custId, m.custid());
    RecordText::fill(r.securityCode, m.securitycode());
    RecordText::fill(r.securityName, m.securityname());
    RecordText::fill(r.signDate, m.signdate());
    RecordText::fill(r.startSignNumber, m.startsignnumber());
    r.signNumberNum = m.signnumbernum();
    r.MarketCode = static_cast<TSMarketCodeEnum>(convertMarketCodeFromWire(m.marketcode()));
    // The comparison uses the record's code after conversion, not the wire's number. A code of 101
    // selects the first name and 102 the second, and for another code marketName stays empty as
    // the zeroed item had it. The names are written as byte escapes so that their bytes do not
    // change with the encoding of the source file.
    if (r.MarketCode == 101)
        RecordText::fill(r.marketName, "\xC9\xCF\xBD\xBB\xCB\xF9"); // GBK "上交所", as the pages read it
    else if (r.MarketCode == 102)
        RecordText::fill(r.marketName, "\xC9\xEE\xBD\xBB\xCB\xF9"); // GBK "深交所"
    RecordText::fill(r.StockAccount, m.stockaccount());
}

// Account and market are set on the reply and again in each item, from separate wire members. An
// item is not given the reply's values when its own are missing.
void fill(TSQueryNewSharesMatchingNoReplyField &r, const NewSharesMatchingNoReply &m, Arrays &arrays)
{
    fillCommonResponseParams(r.responseParams, m.responseparams());
    RecordText::fill(r.custId, m.custid());
    r.MarketCode = static_cast<TSMarketCodeEnum>(convertMarketCodeFromWire(m.marketcode()));
    r.count = static_cast<decltype(r.count)>(m.innersignitems_size());
    r.innerSignItems = fillList<TSNewSharesMatchingNoInfoField>(arrays, m.innersignitems());
}

void fill(TSNewSharesPurchaseQuotaInfoField &r, const NewSharesPurchaseQuotaItem &m)
{
    RecordText::fill(r.cust_id, m.cust_id());
    r.marketCode = static_cast<TSMarketCodeEnum>(convertMarketCodeFromWire(m.marketcode()));
    RecordText::fill(r.StockAccount, m.stockaccount());
    r.appQuota = m.appquota();
    r.kcbPurchaseQuota = m.kcbpurchasequota();
}

// One item per entry in the message, in wire order. Quotas for several stock accounts are left
// separate and are not added up.
void fill(TSQueryNewSharesPurchaseQuotaReplyField &r, const NewSharesPurchaseQuotaReply &m, Arrays &arrays)
{
    fillCommonResponseParams(r.responseParams, m.responseparams());
    RecordText::fill(r.cust_id, m.cust_id());
    r.count = static_cast<decltype(r.count)>(m.purchasequotaitems_size());
    r.PurchaseQuotaItems = fillList<TSNewSharesPurchaseQuotaInfoField>(arrays, m.purchasequotaitems());
}

void fill(TSNewWinningLotInfoField &r, const NewSharesWinningLotItem &m)
{
    // custId is the reply's, set by the list reply
    RecordText::fill(r.date, m.date());
    RecordText::fill(r.stock_account, m.stock_account());
    r.MarketCode = static_cast<TSMarketCodeEnum>(convertMarketCodeFromWire(m.marketcode()));
    RecordText::fill(r.securityCode, m.securitycode());
    RecordText::fill(r.securityName, m.securityname());
    r.biddNum = m.biddnum();
    r.optBusinessPrice = m.optbusinessprice();
    r.businessBalance = m.businessbalance();
    r.biddAmount = m.biddamount();
    RecordText::fill(r.deductionDate, m.deductiondate());
}

// Fills the list and then completes the items, much as the stock query does with assetProp.
void fill(TSQueryNewSharesWinningLotReplyField &r, const NewSharesWinningLotReply &m, Arrays &arrays)
{
    fillCommonResponseParams(r.responseParams, m.responseparams());
    RecordText::fill(r.custId, m.custid());
    r.MarketCode = static_cast<TSMarketCodeEnum>(convertMarketCodeFromWire(m.marketcode()));
    r.count = static_cast<decltype(r.count)>(m.innerwinninglotitems_size());
    r.innerWinningLotItems = fillList<TSNewWinningLotInfoField>(arrays, m.innerwinninglotitems());
    // The items have no account of their own on this route, so the reply's custId is copied into
    // each after the array exists. For an empty list the count is 0 and the null pointer is not
    // touched.
    for (int i = 0; i < r.count; ++i)
        RecordText::fill(r.innerWinningLotItems[i].custId, m.custid());
}

void fill(TSNewSharesPurchaseReplyField &r, const NewSharesPurchaseReply &m)
{
    fillCommonResponseParams(r.responseParams, m.responseparams());
    r.marketCode = static_cast<TSMarketCodeEnum>(convertMarketCodeFromWire(m.marketcode()));
    RecordText::fill(r.securityCode, m.securitycode());
    RecordText::fill(r.entrustNo, m.entrustno());
    r.entrustPrice = m.entrustprice();
    r.entrustQuantity = m.entrustquantity();
    RecordText::fill(r.kalOrderNo, m.kalorderno());
}

void fill(TSBankAccountField &r, const BankAccount &m)
{
    RecordText::fill(r.BankCode, m.bankcode());
    RecordText::fill(r.BankName, m.bankname());
    RecordText::fill(r.BankAccount, m.bankaccount());
}

// Only bank details are listed in this reply. Transfers themselves come through the record query
// below, which names the bank again in each entry.
void fill(TSBankSecTransferCustBankQueryReplyField &r, const BankSecTransferCustBankQueryReply &m, Arrays &arrays)
{
    fillCommonResponseParams(r.responseParams, m.responseparams());
    r.count = static_cast<decltype(r.count)>(m.bankaccount_size());
    r.bankAccount = fillList<TSBankAccountField>(arrays, m.bankaccount());
}

// Category and status pass through the convert functions. The error code is text in this record,
// unlike in the record of the other transfer query, where it is a number.
void fill(TSBankSecTransferRecordField &r, const BankSecTransferRecord &m)
{
    RecordText::fill(r.custNo, m.custno());
    r.TransferCategory = static_cast<TSTransferCategoryEnum>(convertTransferCategoryFromWire(m.transfercategory()));
    r.transferAmount = m.transferamount();
    RecordText::fill(r.BankCode, m.bankcode());
    RecordText::fill(r.BankName, m.bankname());
    RecordText::fill(r.BankAccount, m.bankaccount());
    r.transferStatus = static_cast<TSTransferStatusEnum>(convertTransferStatusFromWire(m.transferstatus()));
    RecordText::fill(r.transferErrorCode, m.transfererrorcode());
    RecordText::fill(r.transferErrorMsg, m.transfererrormsg());
    RecordText::fill(r.serialNo, m.serialno());
    RecordText::fill(r.transferTime, m.transfertime());
    RecordText::fill(r.transferDate, m.transferdate());
}

void fill(TSBankSecTransferQueryReplyField &r, const BankSecTransferQueryReply &m, Arrays &arrays)
{
    fillCommonResponseParams(r.responseParams, m.responseparams());
    r.count = static_cast<decltype(r.count)>(m.transferrecord_size());
    r.transferRecord = fillList<TSBankSecTransferRecordField>(arrays, m.transferrecord());
}

// Carries little beyond the common part. A failure of the request has to be read from
// responseParams, since the record has no status of its own.
void fill(TSBankSecTransferReplyField &r, const BankSecTransferReply &m)
{
    fillCommonResponseParams(r.responseParams, m.responseparams());
    RecordText::fill(r.kalOrderNo, m.kalorderno());
}

// A transfer with a market code and no bank details. The category and status use the same
// conversions as the bank transfer record, so their values can be compared between the two
// records.
void fill(TSTransferRecordField &r, const TransferRecord &m)
{
    RecordText::fill(r.TransferDate, m.transferdate());
    RecordText::fill(r.TransferTime, m.transfertime());
    r.transferAmount = m.transferamount();
    r.TransferCategory = static_cast<TSTransferCategoryEnum>(convertTransferCategoryFromWire(m.transfercategory()));
    RecordText::fill(r.serialNo, m.serialno());
    // Assigned as a number, not copied as text as in the bank transfer record, so the two error
    // codes need different handling by a reader.
    r.transferErrorCode = m.transfererrorcode();
    RecordText::fill(r.transferErrorMsg, m.transfererrormsg());
    r.transferStatus = static_cast<TSTransferStatusEnum>(convertTransferStatusFromWire(m.transferstatus()));
    RecordText::fill(r.custNo, m.custno());
    r.marketCode = static_cast<TSMarketCodeEnum>(convertMarketCodeFromWire(m.marketcode()));
}

void fill(TSTransferQueryReplyField &r, const TransferQueryReply &m, Arrays &arrays)
{
    fillCommonResponseParams(r.responseParams, m.responseparams());
    r.count = static_cast<decltype(r.count)>(m.record_size());
    r.record = fillList<TSTransferRecordField>(arrays, m.record());
}

void fill(TSTransferReplyField &r, const TransferReply &m)
{
    fillCommonResponseParams(r.responseParams, m.responseparams());
    RecordText::fill(r.kalOrderNo, m.kalorderno());
    r.marketCode = static_cast<TSMarketCodeEnum>(convertMarketCodeFromWire(m.marketcode()));
    r.transferAmount = m.transferamount();
}

// A bare result without an echo of the request. It does not say which change it answers, so
// onPortfolioResult uses the envelope's message type to choose the callback.
void fill(TSPMReply &r, const pm::Reply &m)
{
    r.RetCode = m.retcode();
    RecordText::fill(r.RetErrorInfo, m.reterrorinfo());
}

void fill(TSPortfolioInfoField &r, const pm::PortfolioInfo &m)
{
    RecordText::fill(r.PortfolioId, m.portfolioid());
    RecordText::fill(r.portfolioName, m.portfolioname());
    RecordText::fill(r.parentId, m.parentid());
    // The accessor ends in an underscore because typeid is a C++ keyword, and the protobuf
    // generator adds one to such names.
    r.typeId = m.typeid_();
    r.moduleId = m.moduleid();
    RecordText::fill(r.remark, m.remark());
}

void fill(TSPortfolioInfoReplyField &r, const pm::PortfolioInfoReply &m, Arrays &arrays)
{
    r.RetCode = m.retcode();
    RecordText::fill(r.RetErrorInfo, m.reterrorinfo());
    r.count = static_cast<decltype(r.count)>(m.portfolioinfo_size());
    r.portfolioInfo = fillList<TSPortfolioInfoField>(arrays, m.portfolioinfo());
}

// The market and the weights are copied as sent. No conversion is applied to marketId here, unlike
// the marketCode members of the order records, so the two kinds of code should not be compared
// directly.
void fill(TSPortfolioDetailField &r, const pm::PortfolioDetail &m)
{
    RecordText::fill(r.portfolioId, m.portfolioid());
    RecordText::fill(r.SecurityId, m.securityid());
    RecordText::fill(r.SecurityName, m.securityname());
    r.marketId = m.marketid();
    r.qty = m.qty();
    r.absoluteWeight = m.absoluteweight();
    r.relativeWeight = m.relativeweight();
}

void fill(TSPortfolioDetailReplyField &r, const pm::PortfolioDetailReply &m, Arrays &arrays)
{
    r.RetCode = m.retcode();
    RecordText::fill(r.RetErrorInfo, m.reterrorinfo());
    r.count = static_cast<decltype(r.count)>(m.portfoliodetail_size());
    r.portfolioDetail = fillList<TSPortfolioDetailField>(arrays, m.portfoliodetail());
}

// One order line within a portfolio instance. marketId and side are the wire's own numbers, not
// converted ones. The types also differ from the order records, with entrustNo assigned as a
// number and entrustPrice kept as text.
void fill(TSPortfolioInstanceDetailField &r, const pm::PortfolioInstanceDetail &m)
{
    RecordText::fill(r.instanceId, m.instanceid());
    RecordText::fill(r.portfolioId, m.portfolioid());
    RecordText::fill(r.portfolioName, m.portfolioname());
    r.entrustNo = m.entrustno();
    RecordText::fill(r.securityId, m.securityid());
    r.marketId = m.marketid();
    r.side = m.side();
    RecordText::fill(r.entrustPrice, m.entrustprice());
    r.entrustAmount = m.entrustamount();
    r.entrustBalance = m.entrustbalance();
    r.dealAmount = m.dealamount();
    r.dealBalance = m.dealbalance();
    r.process = m.process();
    RecordText::fill(r.remark, m.remark());
    r.cumQty = m.cumqty();
    r.batchNo = m.batchno();
}

// An item that has a list of its own, which is why it takes Arrays and why fillItem has a version
// that passes it on. The amounts and progress are taken from the instance and are not recomputed
// from its detail lines.
void fill(TSPortfolioInstanceField &r, const pm::PortfolioInstance &m, Arrays &arrays)
{
    RecordText::fill(r.portfolioInstanceId, m.portfolioinstanceid());
    RecordText::fill(r.portfolioId, m.portfolioid());
    RecordText::fill(r.portfolioName, m.portfolioname());
    RecordText::fill(r.entrustWay, m.entrustway());
    r.entrustAmount = m.entrustamount();
    r.entrustBalance = m.entrustbalance();
    r.dealAmount = m.dealamount();
    r.dealBalance = m.dealbalance();
    r.progress = m.progress();
    RecordText::fill(r.Remark, m.remark());
    RecordText::fill(r.fundAccount, m.fundaccount());
    r.side = m.side();
    r.supplyQty = m.supplyqty();
    r.batchNo = m.batchno();
    r.count = static_cast<decltype(r.count)>(m.portfolioinstancedetail_size());
    // This runs inside the fillList of the enclosing reply and charges the same budget. A reply
    // with 2 instances of 3 details each makes 3 arrays, one of 2 instances and two of 3 details.
    // If the last of them is refused, the first two are dropped with it.
    r.PortfolioInstanceDetail = fillList<TSPortfolioInstanceDetailField>(arrays, m.portfolioinstancedetail());
    r.portfolioInstanceType = m.portfolioinstancetype();
}

// Fills two independent lists, the instances and the bare instance ids. They have separate counts,
// and nothing here ties entry i of one to entry i of the other.
void fill(TSPortfolioInstanceReplyField &r, const pm::PortfolioInstanceReply &m, Arrays &arrays)
{
    r.RetCode = m.retcode();
    RecordText::fill(r.RetErrorInfo, m.reterrorinfo());
    r.portfolioInstanceCount = static_cast<decltype(r.portfolioInstanceCount)>(m.portfolioinstance_size());
    r.portfolioInstance = fillList<TSPortfolioInstanceField>(arrays, m.portfolioinstance());
    r.instanceIdCount = static_cast<decltype(r.instanceIdCount)>(m.instanceid_size());
    // The ids are plain strings with no fill overload for them, so their slots are allocated and
    // filled by hand rather than through fillList. They still count against the reply's budget,
    // and no ids means a null pointer.
    r.instanceId = allocate<TSInstanceIdSlot>(arrays, m.instanceid_size());
    // The loop is bounded by the same size that was passed to allocate, so it does not run when
    // the array is null.
    for (int i = 0; i < m.instanceid_size(); ++i)
        RecordText::fill(r.instanceId[i], m.instanceid(i));
}

// Counterpart of the FundEntity overload for the balance reply. Account and assetProp come from
// the common part, and the two per-exchange withdraw quotas, which the push leaves at 0, are set
// here. A member added to the record needs a decision in both functions.
void fill(TSFundEntityField &r, const QueryBalanceResponse &m)
{
    RecordText::fill(r.fundAccount, m.responseparams().fundaccount());
    r.SystemType = m.systemtype();
    r.PartitionType = m.partitiontype();
    r.fundBalance = m.fundbalance();
    r.shFundBalance = m.shfundbalance();
    r.szFundBalance = m.szfundbalance();
    r.available = m.available();
    r.shAvailable = m.shavailable();
    r.szAvailable = m.szavailable();
    r.withdrawQuota = m.withdrawquota();
    // These two values are set on the reply route only, so a zero in a pushed record does not mean
    // that the quota is used up.
    r.shwithdrawQuota = m.shwithdrawquota();
    r.szwithdrawQuota = m.szwithdrawquota();
    r.frozenCash = m.frozencash();
    r.hkAvailableAmount = m.hkavailableamount();
    r.timestamp = m.timestamp();
    RecordText::fill(r.assetProp, m.responseparams().assetprop());
}

// Takes the account from the common part, since this message has none beside its amounts. The push
// route reads it from the entity.
void fill(TSCashFundAssetField &r, const QueryFundAssetsResponse &m)
{
    RecordText::fill(r.fundAccount, m.responseparams().fundaccount());
    r.MarketValue = m.marketvalue();
    r.TotalAssets = m.totalassets();
    r.CashAssets = m.cashassets();
}

// ---------------------------------------------------------------------------------------------------
// Handlers

const char kSpiMissing[] = "spiHanle is nullptr";
// Which of the two texts a handler passes to requireSpi makes no difference to the flow. It shows
// only in the message of the exception thrown when no callback object is registered.
const char kSpiMissingTransfer[] = "spiHandle is nullptr";

// Gives a record whose counts are 0, pointers null and texts empty. The fill functions depend on
// this, because they skip some members on purpose and the task query sets its array pointer only
// when there are tasks. The memset is meant for plain records, so a type with a constructor or an
// owning member must not be used here.
template <typename Record> Record zeroed()
{
    Record record;
    std::memset(&record, 0, sizeof record);
    return record;
}

// Tells at compile time whether a record has a responseParams member. This general form says no,
// and the specialization below is picked when the member expression compiles.
template <typename T, typename = void> struct HasResponseParams : std::false_type
{
};
template <typename T>
struct HasResponseParams<T, std::void_t<decltype(std::declval<T &>().responseParams)>> : std::true_type
{
};
// The same test for the message side, asking for the responseparams() accessor. It is separate
// from the record's test so that markRefused copies the echo only if both sides have it.
template <typename T, typename = void> struct WireHasResponseParams : std::false_type
{
};
template <typename T>
struct WireHasResponseParams<T, std::void_t<decltype(std::declval<const T &>().responseparams())>> : std::true_type
{
};

// Records that echo the request's client sequence id in a member of their own, not in response params.
template <typename T, typename = void> struct HasOwnSeqId : std::false_type
{
};
// RetCode is required as well as clientSeqId. A record that has a sequence id but keeps no result
// code of its own does not count, so the test matches records such as TSFundAccLoginReplyField.
template <typename T>
struct HasOwnSeqId<T, std::void_t<decltype(std::declval<T &>().clientSeqId), decltype(std::declval<T &>().RetCode)>>
    : std::true_type
{
};
// Asks whether the message can supply the sequence id. A record with the member but a message
// without the accessor would otherwise fail to compile in markRefused.
template <typename T, typename = void> struct WireHasSeqId : std::false_type
{
};
template <typename T>
struct WireHasSeqId<T, std::void_t<decltype(std::declval<const T &>().clientseqid())>> : std::true_type
{
};

// A refused reply: no items, the reply's own echo of the request (so a waiting requester still finds
// its answer, and tells it from the answer to another request) and the refusal in the result fields.
template <typename Record, typename Msg> void markRefused(Record &r, const Msg &m)
{
    // Made into a string once, because either branch below hands it to RecordText::fill.
    const std::string text(vex::kReplyRefusedText);
    if constexpr (HasOwnSeqId<Record>::value && WireHasSeqId<Msg>::value)
        RecordText::fill(r.clientSeqId, m.clientseqid());
    // The choice is made at compile time, so a record needs only the members of its own branch. A
    // list record must have either responseParams or the pair RetCode and RetErrorInfo, or this
    // template does not compile for it.
    if constexpr (HasResponseParams<Record>::value) {
        // The common part is copied first because it brings the echo of the request, but it also
        // brings the peer's result. The lines after it overwrite that result, so they must stay
        // below this call.
        if constexpr (WireHasResponseParams<Msg>::value)
            fillCommonResponseParams(r.responseParams, m.responseparams());
        // Blanked so that a success flag sent by the peer is not delivered together with the
        // refusal code.
        std::memset(r.responseParams.successFlag, 0, sizeof r.responseParams.successFlag);
        r.responseParams.errorCode = vex::kReplyRefusedCode;
        // Cleared in full before the new text is written, so no part of a longer message from the
        // peer can remain behind a shorter refusal text.
        std::memset(r.responseParams.errorMessage, 0, sizeof r.responseParams.errorMessage);
        RecordText::fill(r.responseParams.errorMessage, text);
    } else {
        r.RetCode = vex::kReplyRefusedCode;
        RecordText::fill(r.RetErrorInfo, text);
    }
}

// Fills a list reply within its limits, or refuses it whole: nothing partial reaches the callback.
template <typename Record, typename Msg>
void fillWithin(Record &record, const Msg &m, Arrays &arrays, const KalMessage &envelope)
{
    // The try covers both ways of refusing, the check made before filling and a throw from
    // allocate in the middle of it. Other exceptions, such as a failed allocation, are not caught
    // here and leave the handler before its callback.
    try {
        // A reply already over its limits takes the same path as one found too large while
        // filling. Throwing here keeps a single place where the refusal is built.
        if (arrays.budget.exceeded())
            throw ReplyTooLarge {}; // refused on the wire, before the parse
        // Calls the overload with Arrays, so a record type without one cannot be used with this
        // template.
        fill(record, m, arrays);
    } catch (const ReplyTooLarge &) {
        // Frees what was built so far, for instance the first list of a login reply whose second
        // list was refused. The record still points at that memory until the next line.
        arrays.held.clear();
        // Removes the dangling pointers together with the counts that went with them. markRefused
        // must come after this, as zeroing would erase the echo and the refusal code.
        record = zeroed<Record>();
        markRefused(record, m);
        qCWarning(lcTradelink, "reply %d refused: %s", static_cast<int>(envelope.messagetype()),
            arrays.budget.reason().c_str());
    }
}

// Defines a handler for a reply without lists. field is the envelope's accessor, callback the
// method to call and text the exception message for a missing callback object. The reply check is
// unused because nothing is allocated. requireSpi is called after the fill, so a missing object
// throws out of the handler with the record already built and then dropped.
#define VEX_SINGLE_HANDLER(name, Record, field, callback, text)                                                        \
    void name(const KalMessage &envelope, const vex::ReplyCheck &)                                                     \
    {                                                                                                                  \
        auto record = zeroed<Record>();                                                                                \
        fill(record, envelope.field());                                                                                \
        requireSpi(text).callback(record);                                                                             \
    }

// Defines a handler for a reply with lists. Arrays is a local that outlives the call, so the
// record's pointers are valid during the callback and freed when the handler returns, and a
// receiver has to copy the items it wants to keep. A refused reply still goes to the callback,
// carrying the refusal code. onStock and onCreditCashStock read the same field and differ only in
// the callback.
#define VEX_LIST_HANDLER(name, Record, field, callback, text)                                                          \
    void name(const KalMessage &envelope, const vex::ReplyCheck &check)                                                \
    {                                                                                                                  \
        auto record = zeroed<Record>();                                                                                \
        Arrays arrays(check);                                                                                          \
        fillWithin(record, envelope.field(), arrays, envelope);                                                        \
        requireSpi(text).callback(record);                                                                             \
    }

// Order side
VEX_SINGLE_HANDLER(
    onMaxOrderQty, TSQueryMaxOrderQtyReplyField, maxorderqtyqueryreply, onQueryMaxOrderQtyReply, kSpiMissing)
VEX_SINGLE_HANDLER(onEntrust, TSSingleEntrustReplyField, entrustresponse, onSingleEntrustReply, kSpiMissing)
VEX_SINGLE_HANDLER(
    onCancellation, TSSingleCancellationReplyField, singlecancellationresponse, onSingleCancellationReply, kSpiMissing)
VEX_SINGLE_HANDLER(onBalance, TSQueryBalanceReplyField, querybalanceresponse, onQueryBalanceReply, kSpiMissing)
VEX_SINGLE_HANDLER(
    onCreditBalance, TSQueryCreditBalanceReplyField, querycreditbalanceresponse, onQueryCreditBalanceReply, kSpiMissing)
VEX_SINGLE_HANDLER(
    onFundAssets, TSQueryFundAssetsReplyField, queryfundassetsresponse, onQueryFundAssetsReply, kSpiMissing)
VEX_LIST_HANDLER(onStock, TSQueryStockReplyField, querystockresponse, onQueryStockReply, kSpiMissing)
VEX_LIST_HANDLER(
    onCreditCashStock, TSQueryStockReplyField, querystockresponse, onQueryCreditCashStockReply, kSpiMissing)
VEX_LIST_HANDLER(onEntrustQuery, TSQueryEntrustReplyField, queryentrustresponse, onQueryEntrustReply, kSpiMissing)
VEX_LIST_HANDLER(
    onExecutionQuery, TSQueryExecutionReplyField, queryexecutionresponse, onQueryExecutionReply, kSpiMissing)
VEX_SINGLE_HANDLER(onAlgoTask, TSAlgoTaskReplyFiled, algotaskresponse, onAlgoTaskReply, kSpiMissing)
VEX_SINGLE_HANDLER(onAlgoOperate, TSAlgoOperateReplyField, algooperateresponse, onAlgoOperateReply, kSpiMissing)
VEX_LIST_HANDLER(onAlgoTaskQuery, TSQueryAlgoTaskReplyField, queryalgotaskresponse, onQueryAlgoTaskReply, kSpiMissing)
VEX_LIST_HANDLER(onAlgoStrategyType, TSQueryAlgoStrategyTypeReplyField, queryalgostrategytyperesponse,
    onQueryAlgoStrategyTypeReply, kSpiMissing)

void onCounterEntrustQuery(const KalMessage &envelope, const vex::ReplyCheck &check)
{
    // Written out by hand because it changes the items between the fill and the callback. The rest
    // follows the list handler macro.
    auto record = zeroed<TSQueryEntrustReplyField>();
    Arrays arrays(check);
    fillWithin(record, envelope.queryentrustresponse(), arrays, envelope);
    // Clears the flag that the shared item fill took from the wire. After a refusal the count is
    // 0, so the loop does not touch the null array.
    for (int i = 0; i < record.count; ++i)
        record.innerEntrustResponse[i].externFlag = 0;
    requireSpi(kSpiMissing).onQueryCounterEntrustReply(record);
}

// Pushes
void onExecutionPush(const KalMessage &envelope, const vex::ReplyCheck &)
{
    // Handles the executions for which preparedPush gave no closure. The test for an empty order
    // number comes before requireSpi, so such a push returns quietly even when no callback object
    // is registered.
    const ExecutionEntity &wire = envelope.trellontransactionpush().executionentity();
    if (wire.entrustno().empty())
        return; // an execution without its order number cannot be matched: dropped
    auto record = zeroed<TSExecutionEntityField>();
    fill(record, wire);
    requireSpi(kSpiMissing).onExecutionPush(record);
}

void onEntrustPush(const KalMessage &envelope, const vex::ReplyCheck &)
{
    // Orders are delivered without a test for an order number, unlike executions.
    auto record = zeroed<TSEntrustEntityField>();
    fill(record, envelope.trellontransactionpush().entrustentity());
    requireSpi(kSpiMissing).onEntrustPush(record);
}

// A push record made on the parsing thread and spent on the dispatcher. Made and freed by the allocator on those
// two threads, every record of a stream would take the allocator's lock of the thread that made it, which both
// threads then contend for; spent records go back to a list of their own instead, where the parsing thread
// takes the next one from. Holds a record of its own from construction to destruction.
template <typename Record> class RecycledRecord
{
public:
    // A record from the list still holds the bytes of its last use, and a new one from the
    // allocator is uninitialised. Both are cleared here, since the fill functions leave some
    // members untouched.
    RecycledRecord()
        : m_record(take())
    {
        std::memset(m_record, 0, sizeof(Record));
    }
    // Needed because std::function accepts only copyable callables. The copy takes a second record
    // and duplicates the bytes, so the two objects can be destroyed in either order without
    // returning one record twice.
    RecycledRecord(const RecycledRecord &other)
        : m_record(take())
    {
        std::memcpy(m_record, other.m_record, sizeof(Record));
    }
    // Passes the record on without taking another one. The source is left with null, so its
    // destructor returns nothing and it must not be dereferenced afterwards.
    RecycledRecord(RecycledRecord &&other) noexcept
        : m_record(other.m_record)
    {
        other.m_record = nullptr;
    }
    // Assignment is ruled out, since it would have to return the record already held before taking
    // over another. Construction and destruction are enough for a value captured in a closure.
    RecycledRecord &operator=(const RecycledRecord &) = delete;
    RecycledRecord &operator=(RecycledRecord &&) = delete;
    // The thread that destroys the object is the one that gives the record back, whichever thread
    // took it. After a move the pointer is null and there is nothing to return.
    ~RecycledRecord()
    {
        if (m_record)
            give(m_record);
    }

    // Returns a modifiable record from a const object. Captured values are const inside a lambda
    // that is not mutable, and the push closures still have to pass a Record & on from there.
    Record &operator*() const { return *m_record; }

private:
    // Enough for the records of a burst in flight between the two threads; beyond it they are freed. Each
    // thread moves them to and from the shared list a run at a time, so the lock is taken once per run.
    static constexpr std::size_t kKept = 2048;
    // The number of records moved under one lock. With 32, a thread that uses 320 records and
    // finds full runs on the shared list locks 10 times and not 320.
    static constexpr std::size_t kRun = 32;
    // The shared list. The mutex guards the vector, while a record itself needs no lock because it
    // is in one place at a time, either on a list or held by one object.
    struct Spare
    {
        std::mutex mutex;
        std::vector<Record *> records;
    };
    // One list exists for each record type, because this is a static of a class template. Records
    // of different sizes therefore do not mix. The first call creates the list, and C++ makes that
    // initialisation thread-safe.
    static Spare &spare()
    {
        static Spare *const kept = new Spare; // never destroyed: late threads at exit may still give some back
        return *kept;
    }
    // A thread's own run: records it took ahead, and records it gave back that are not on the shared list yet.
    struct Local
    {
        std::vector<Record *> taken;
        std::vector<Record *> given;
        // Runs when the thread ends. The records taken ahead are freed, while those given back go
        // to the shared list for other threads. The records are raw memory from operator new, so
        // they are released by the matching operator delete without a destructor call.
        ~Local()
        {
            for (Record *record : taken)
                ::operator delete(record);
            handOver(given);
        }
    };
    // Gives the calling thread its own pair of runs, so take and give can use them without a lock.
    // Being inside the template, the pair is also separate for each record type.
    static Local &local()
    {
        thread_local Local own;
        return own;
    }
    // Moves records to the shared list until the run is empty or the list holds kKept, then frees
    // the rest. With 2040 on the list and 32 in the run, 8 are kept and 24 freed. The run is empty
    // afterwards in both cases.
    static void handOver(std::vector<Record *> &given)
    {
        {
            // The inner block ends the lock before the surplus is freed, so another thread does
            // not wait on this mutex while the allocator works.
            Spare &kept = spare();
            std::lock_guard<std::mutex> lock(kept.mutex);
            while (!given.empty() && kept.records.size() < kKept) {
                kept.records.push_back(given.back());
                given.pop_back();
            }
        }
        // What is left in the run at this point did not fit on the list and has no other owner.
        for (Record *record : given)
            ::operator delete(record);
        // The pointers just freed must not stay in the run, or a later handover would pass them on
        // as usable records.
        given.clear();
    }
    // Returns a record with arbitrary contents, so both constructors that call it write its full
    // size. It looks first in the thread's own run, then takes a run from the shared list, and
    // goes to the allocator when both are empty. It does not wait for other threads to return
    // records.
    static Record *take()
    {
        Local &own = local();
        // The shared list is locked only when the thread's run has been used up. Records this
        // thread gave back itself are not looked at, as they return by way of the shared list.
        if (own.taken.empty()) {
            Spare &kept = spare();
            std::lock_guard<std::mutex> lock(kept.mutex);
            // Takes a full run or whatever there is. From 100 spare records it takes 32 and leaves
            // 68, from 10 it takes all 10, and from none it takes none and the code falls through
            // to the allocator.
            const std::size_t count = std::min(kRun, kept.records.size());
            own.taken.insert(own.taken.end(), kept.records.end() - std::ptrdiff_t(count), kept.records.end());
            // Cuts off the tail that was just copied. Without this, the same pointers would be on
            // both lists, and two objects could end up sharing one record.
            kept.records.resize(kept.records.size() - count);
        }
        // Reached with an empty run when the shared list had nothing to offer. The new record
        // joins the cycle when it is given back, so the number of records grows with demand until
        // the surplus is freed in handOver.
        if (own.taken.empty())
            return static_cast<Record *>(::operator new(sizeof(Record)));
        Record *record = own.taken.back();
        own.taken.pop_back();
        return record;
    }
    // Collects returned records until there is a full run and then hands them over. Up to 31 can
    // therefore wait on a thread that has stopped returning records, until it returns more or
    // ends.
    static void give(Record *record)
    {
        Local &own = local();
        own.given.push_back(record);
        if (own.given.size() >= kRun)
            handOver(own.given);
    }

    // Owned by this object. It is null only after a move, and operator* does not test for that.
    Record *m_record;
};

// Required by the memset, the memcpy and the use of raw memory without constructor or destructor
// calls in RecycledRecord. A further record type used with that class needs an assertion like
// these two.
static_assert(std::is_trivially_copyable<TSEntrustEntityField>::value, "records are copied byte for byte");
static_assert(std::is_trivially_copyable<TSExecutionEntityField>::value, "records are copied byte for byte");

// Does the conversion on the calling thread and returns a closure that only has to make the
// callback. The closure holds the record and not the envelope, so the envelope may be gone by the
// time it runs.
std::function<void()> preparedEntrustPush(const KalMessage &envelope, std::size_t &bytes)
{
    RecycledRecord<TSEntrustEntityField> record;
    fill(*record, envelope.trellontransactionpush().entrustentity());
    // The size reported to the caller is that of the record plus the small object that points to
    // it, since sizeof record is the size of the wrapper and not of the data behind it.
    bytes = sizeof(TSEntrustEntityField) + sizeof record;
    // The record is moved into the closure, as a plain capture would take and copy a second one.
    // requireSpi is called when the closure runs, so the callback object registered at that time
    // is used, and the exception for a missing one comes out of the closure and not out of this
    // function.
    return [record = std::move(record)] { requireSpi(kSpiMissing).onEntrustPush(*record); };
}

// Follows preparedEntrustPush, with a test in front for the order number. In the empty case bytes
// is not written, so a caller should read it only when it got a closure.
std::function<void()> preparedExecutionPush(const KalMessage &envelope, std::size_t &bytes)
{
    const ExecutionEntity &wire = envelope.trellontransactionpush().executionentity();
    if (wire.entrustno().empty())
        return {}; // left to the handler, which drops it
    RecycledRecord<TSExecutionEntityField> record;
    fill(*record, wire);
    bytes = sizeof(TSExecutionEntityField) + sizeof record;
    return [record = std::move(record)] { requireSpi(kSpiMissing).onExecutionPush(*record); };
}

// Drops a push without an account. The test looks at the first character of the copied text, so it
// has to come after the fill. It also comes before requireSpi, so a dropped push does not throw
// when no callback object is registered.
void onFundPush(const KalMessage &envelope, const vex::ReplyCheck &)
{
    auto record = zeroed<TSFundEntityField>();
    fill(record, envelope.trellontransactionpush().fundentity());
    if (!record.fundAccount[0])
        return;
    requireSpi(kSpiMissing).onFundPush(record);
}

void onSharePush(const KalMessage &envelope, const vex::ReplyCheck &)
{
    auto record = zeroed<TSShareEntityField>();
    fill(record, envelope.trellontransactionpush().shareentity());
    requireSpi(kSpiMissing).onSharePush(record);
}

// Uses the same item fill as the task query, so a pushed task and a queried one carry their
// members in the same form.
void onAlgoTaskPush(const KalMessage &envelope, const vex::ReplyCheck &)
{
    auto record = zeroed<TSAlgoTaskEntityField>();
    fill(record, envelope.trellontransactionpush().algotaskentity());
    requireSpi(kSpiMissing).onAlgoTaskEntityPush(record);
}

void onCashFundAssetPush(const KalMessage &envelope, const vex::ReplyCheck &)
{
    // Looked up before the record is built, unlike in the neighbouring handlers. The outcome is
    // the same, since filling the record has no effect outside this function.
    CTradeCenterSpi &spi = requireSpi(kSpiMissing);
    auto record = zeroed<TSCashFundAssetField>();
    fill(record, envelope.trellontransactionpush().cashfundasset());
    spi.onCashFundAssetPush(record);
}

// The record here is the bare balance, without the common part that wraps it in the query reply.
// The receiver has to identify the account by fundAccount.
void onCreditBalancePush(const KalMessage &envelope, const vex::ReplyCheck &)
{
    auto record = zeroed<TSCreditBalanceInfoField>();
    fill(record, envelope.trellontransactionpush().creditbalanceinfo());
    requireSpi(kSpiMissing).onCreditBalanceInfoPush(record);
}

// Session and account side
void onHeartbeat(const KalMessage &envelope, const vex::ReplyCheck &)
{
    auto record = zeroed<TSBizHeartbeatField>();
    // The wire message is kept at hand because the site code below is read from it and not from
    // the filled record. The code is updated before requireSpi, so this happens even when no
    // callback object is registered and the handler then throws.
    const BizHeartbeat &wire = envelope.bizheartbeat();
    fill(record, wire);
    // The whole code, not the 5 characters the record keeps.
    CTradelinkImp::updateSiteCode(QString::fromStdString(wire.kpmrsiteno()));
    requireSpi(kSpiMissing).onBizHeartbeatReply(record);
}

// Which macro fits follows from the fill overload of the record. The single form calls fill with
// two arguments and the list form with three, so the wrong choice does not compile. Login is a
// list handler because of its accounts and functions, while logout has only a result.
VEX_SINGLE_HANDLER(onNoLogin, TSNoLoginReplyField, nologin, onNoLoginReply, kSpiMissing)
VEX_LIST_HANDLER(onLogin, TSLoginReplyField, loginreply, onLoginReply, kSpiMissing)
VEX_SINGLE_HANDLER(onLogout, TSLogoutReplyField, logoutreply, onLogoutReply, kSpiMissing)
VEX_LIST_HANDLER(onFuncList, TSQueryFuncListReplyField, funclistqryreply, onQueryFuncListReply, kSpiMissing)
VEX_LIST_HANDLER(
    onMdcSecurityInfo, TSQueryMdcSecurityInfoReplyField, mdcsecurityinforeply, onQueryMDCSecurityInfoReply, kSpiMissing)
VEX_SINGLE_HANDLER(onTradingUserInfoUpdate, TSTradingUserInfoUpdateReplyField, tradinguserinfoupdatereply,
    onTradingUserInfoUpdateReply, kSpiMissing)
VEX_SINGLE_HANDLER(onValidateFundAccPwd, TSValidateFundAccPwdReplyField, validatefundaccpwdreply,
    onValidateFundAccPwdReply, kSpiMissing)
VEX_LIST_HANDLER(onFundAccLogin, TSFundAccLoginReplyField, fundaccloginresult, onFundAccLoginReply, kSpiMissing)
VEX_SINGLE_HANDLER(onStrategyApiConfig, TSQueryStrategyApiConfigReplyField, strategyapiconfigqryreply,
    onQueryStrategyApiConfigReply, kSpiMissing)
VEX_SINGLE_HANDLER(onTransfer, TSTransferReplyField, transferreply, onTransferReply, kSpiMissingTransfer)
VEX_LIST_HANDLER(
    onTransferQuery, TSTransferQueryReplyField, transferqueryreply, onTransferQueryReply, kSpiMissingTransfer)
VEX_LIST_HANDLER(onMatchingNo, TSQueryNewSharesMatchingNoReplyField, newsharesmatchingnoreply,
    onQueryNewSharesMatchingNoReply, kSpiMissing)
VEX_LIST_HANDLER(onWinningLot, TSQueryNewSharesWinningLotReplyField, newshareswinninglotreply,
    onQueryNewSharesWinningLotReply, kSpiMissing)
VEX_SINGLE_HANDLER(
    onPurchase, TSNewSharesPurchaseReplyField, newsharespurchasereply, onNewSharesPurchaseReply, kSpiMissing)
VEX_LIST_HANDLER(
    onNewSharesInfo, TSQueryNewSharesInfoReplyField, newsharesinforeply, onQueryNewSharesInfoReply, kSpiMissing)
VEX_LIST_HANDLER(onPurchaseQuota, TSQueryNewSharesPurchaseQuotaReplyField, newsharespurchasequotareply,
    onQueryNewSharesPurchaseQuotaReply, kSpiMissing)
VEX_LIST_HANDLER(onCreditSubjects, TSQueryCreditSubjectsReplyField, creditsubjectsqueryresponse,
    onQueryCreditSubjectsReply, kSpiMissing)
VEX_SINGLE_HANDLER(onCustCreditInfo, TSQueryCustCreditInfoReplyField, custcreditinfoqueryresponse,
    onQueryCustCreditInfoReply, kSpiMissing)
VEX_LIST_HANDLER(onCreditContract, TSQueryCreditContractInfoReplyField, creditcontractinfoqueryresponse,
    onQueryCreditContractInfoReply, kSpiMissing)
VEX_LIST_HANDLER(onMinLimit, TSQueryMarginSecuritiesLendingMinLimitReplyField,
    marginsecuritieslendingminlimitqueryresponsemsg, onQueryMarginSecuritiesLendingMinLimitInfoReply, kSpiMissing)
VEX_LIST_HANDLER(onFundAccRelation, TSQueryFundAccRelationReplyField, queryfundaccrelationresponse,
    onQueryFundAccRelationReply, kSpiMissing)
VEX_LIST_HANDLER(
    onPortfolioInfoQuery, TSPortfolioInfoReplyField, portfolioinforeply, onPortfolioInfoReplyQuery, kSpiMissing)
VEX_LIST_HANDLER(
    onPortfolioDetailQuery, TSPortfolioDetailReplyField, portfoliodetailreply, onPortfolioDetailReplyQuery, kSpiMissing)
VEX_SINGLE_HANDLER(
    onBankSecTransfer, TSBankSecTransferReplyField, banksectransferreply, onBankSecTransferReply, kSpiMissing)
VEX_LIST_HANDLER(onCustBankQuery, TSBankSecTransferCustBankQueryReplyField, banksectransfercustbankqueryreply,
    onBankSecTransferCustBankQueryReply, kSpiMissingTransfer)
VEX_LIST_HANDLER(onBankSecTransferQuery, TSBankSecTransferQueryReplyField, banksectransferqueryreply,
    onBankSecTransferQueryReply, kSpiMissingTransfer)

void onPortfolioResult(const KalMessage &envelope, const vex::ReplyCheck &)
{
    // One handler for the replies that report just the result of a portfolio change. They share a
    // record and an envelope field, so the message type is the one thing that tells them apart. A
    // new type of this kind needs a case here as well as one in handlerFor.
    auto record = zeroed<TSPMReply>();
    fill(record, envelope.portfolioreply());
    // The lookup stands ahead of the switch, so a missing callback object throws for each type
    // routed here, including the one that makes no call.
    CTradeCenterSpi &spi = requireSpi(kSpiMissing);
    switch (envelope.messagetype()) {
    case PortfolioInfoReplyAddMsg:
        spi.onPortfolioInfoReplyAdd(record);
        break;
    case PortfolioInfoReplyUpdateMsg:
        spi.onPortfolioInfoReplyUpdate(record);
        break;
    case PortfolioInfoReplyDelMsg:
        spi.onPortfolioInfoReplyDel(record);
        break;
    case PortfolioDetailReplyAddMsg:
        spi.onPortfolioDetailReplyAdd(record);
        break;
    case PortfolioDetailReplyUpdateMsg:
        spi.onPortfolioDetailReplyUpdate(record);
        break;
    case PortfolioDetailReplyDelMsg:
        spi.onPortfolioDetailReplyDel(record);
        break;
    case PortfolioInstanceReplyUpdateMsg:
        spi.onPortfolioInstanceReplyUpdate(record);
        break;
    default:
        break; // 3201 has no callback
    }
}

void onPortfolioInstance(const KalMessage &envelope, const vex::ReplyCheck &check)
{
    // Serves the query reply and the add reply, which have the same contents. As in the list
    // handlers, a refused reply is delivered with the refusal in RetCode and both lists empty.
    auto record = zeroed<TSPortfolioInstanceReplyField>();
    Arrays arrays(check);
    fillWithin(record, envelope.portfolioinstancereply(), arrays, envelope);
    CTradeCenterSpi &spi = requireSpi(kSpiMissing);
    // Decides only between the two callbacks. The record has been filled the same way in either
    // case, and another message type would end here without a call.
    if (envelope.messagetype() == PortfolioInstanceReplyQueryMsg)
        spi.onPortfolioInstanceReplyQuery(record);
    else if (envelope.messagetype() == PortfolioInstanceReplyAddMsg)
        spi.onPortfolioInstanceReplyAdd(record);
}

#undef VEX_SINGLE_HANDLER
#undef VEX_LIST_HANDLER

} // namespace

// Prepares the frequent pushes ahead of their dispatch. It returns a closure for order and
// execution pushes, and an empty function for other messages, which are then to be handled through
// handlerFor. bytes is set only together with a closure, so the result has to be tested first.
std::function<void()> preparedPush(const KalMessage &envelope, std::size_t &bytes)
{
    if (envelope.messagetype() != TrellonTransactionPushMsg)
        return {};
    // The envelope type says only that this is a push. The kind is in the nested message, whose
    // type is a separate set of values.
    switch (envelope.trellontransactionpush().messagetype()) {
    case Entrust:
        return preparedEntrustPush(envelope, bytes);
    case Execution:
        return preparedExecutionPush(envelope, bytes);
    default:
        return {};
    }
}

// Maps an envelope to its handler without running it or changing anything. A type without a
// handler gives null, so the caller has to test the result before calling it. Both the envelope's
// type and, for pushes, the nested type take part in the choice.
Handler handlerFor(const KalMessage &envelope)
{
    switch (envelope.messagetype()) {
    case BizHeartbeatMsg:
        return onHeartbeat;
    case NoLoginMsg:
        return onNoLogin;
    case LoginReplyMsg:
        return onLogin;
    case LogoutReplyMsg:
        return onLogout;
    case FuncListReplyMsg:
        return onFuncList;
    case MdcSecurityInfoReplyMsg:
        return onMdcSecurityInfo;
    case TradingUserInfoUpdateReplyMsg:
        return onTradingUserInfoUpdate;
    case ValidateFundAccPwdResultMsg:
        return onValidateFundAccPwd;
    case FundAccLoginResultMsg:
        return onFundAccLogin;
    case StrategyApiConfigReplyMsg:
        return onStrategyApiConfig;
    case TransferReplyMsg:
        return onTransfer;
    case TransferQueryReplyMsg:
        return onTransferQuery;
    case NewSharesMatchingNoReplyMsg:
        return onMatchingNo;
    case NewSharesWinningLotReplyMsg:
        return onWinningLot;
    case NewSharesPurchaseReplyMsg:
        return onPurchase;
    case NewSharesInfoReplyMsg:
        return onNewSharesInfo;
    case NewSharesPurchaseQuotaReplyMsg:
        return onPurchaseQuota;
    case MaxOrderQtyQueryResponseMsg:
        return onMaxOrderQty;
    case EntrustResponseMsg:
        return onEntrust;
    case SingleCancellationResponseMsg:
        return onCancellation;
    case QueryBalanceResponseMsg:
        return onBalance;
    case QueryCreditBalanceResponseMsg:
        return onCreditBalance;
    case QueryFundAssetsResponseMsg:
        return onFundAssets;
    case QueryStockResponseMsg:
        return onStock;
    case QueryEntrustResponseMsg:
        return onEntrustQuery;
    case QueryExecutionResponseMsg:
        return onExecutionQuery;
    // Has the same contents as the ordinary order query but a handler of its own, which clears
    // externFlag and calls a different callback.
    case QueryCounterEntrustResponseMessage:
        return onCounterEntrustQuery;
    case QueryCreditCashStockResponseMessage:
        return onCreditCashStock;
    case TrellonTransactionPushMsg:
        // Order and execution pushes are listed here even though preparedPush covers them. An
        // execution without an order number gets no closure there and is dropped by the handler
        // chosen here.
        switch (envelope.trellontransactionpush().messagetype()) {
        case Execution:
            return onExecutionPush;
        case Entrust:
            return onEntrustPush;
        case FundPush:
            return onFundPush;
        case SharePush:
            return onSharePush;
        case AlgoTaskEntityPush:
            return onAlgoTaskPush;
        case MarketAssetPush:
            return onCashFundAssetPush;
        case CreditAssetPush:
            return onCreditBalancePush;
        default:
            // An unknown kind of push gives null just like an unknown envelope type, so the caller
            // needs no special case for it.
            return nullptr;
        }
    case CreditSubjectsQueryResponseMsg:
        return onCreditSubjects;
    case CustCreditInfoQueryResponseMsg:
        return onCustCreditInfo;
    case CreditContractInfoQueryResponseMsg:
        return onCreditContract;
    case MarginSecuritiesLendingMinLimitQueryResponseMsg:
        return onMinLimit;
    case QueryFundAccRelationResponseMsg:
        return onFundAccRelation;
    // Eight types go to one handler because they carry the same plain result. Seven have a
    // callback there, and PortfolioReplyMsg is accepted without one, so it does not come back as
    // an unknown type.
    case PortfolioReplyMsg:
    case PortfolioInfoReplyAddMsg:
    case PortfolioInfoReplyUpdateMsg:
    case PortfolioInfoReplyDelMsg:
    case PortfolioDetailReplyAddMsg:
    case PortfolioDetailReplyUpdateMsg:
    case PortfolioDetailReplyDelMsg:
    case PortfolioInstanceReplyUpdateMsg:
        return onPortfolioResult;
    case PortfolioInfoReplyQueryMsg:
        return onPortfolioInfoQuery;
    case PortfolioDetailReplyQueryMsg:
        return onPortfolioDetailQuery;
    // The add and query replies carry instance lists and therefore need the handler with a budget.
    // The update reply is in the group above, as it brings only a result.
    case PortfolioInstanceReplyAddMsg:
    case PortfolioInstanceReplyQueryMsg:
        return onPortfolioInstance;
    case AlgoTaskResponseMsg:
        return onAlgoTask;
    case AlgoOperateResponseMsg:
        return onAlgoOperate;
    case QueryAlgoTaskResponseMsg:
        return onAlgoTaskQuery;
    case QueryAlgoStrategyTypeResponseMsg:
        return onAlgoStrategyType;
    case BankSecTransferReplyMsg:
        return onBankSecTransfer;
    case BankSecTransferCustBankQueryReplyMsg:
        return onCustBankQuery;
    case BankSecTransferQueryReplyMsg:
        return onBankSecTransferQuery;
    default:
        return nullptr;
    }
}

// May return null. The acquire load pairs with the release store in setRegisteredSpi. Handlers go
// through requireSpi instead, which turns null into an exception.
CTradeCenterSpi *registeredSpi()
{
    return g_spi.load(std::memory_order_acquire);
}

// Replaces the previous object without deleting it, and null removes the registration. A handler
// that has already fetched the old object goes on using it, so that object has to stay alive until
// such calls have returned.
void setRegisteredSpi(CTradeCenterSpi *spi)
{
    g_spi.store(spi, std::memory_order_release);
}

// Reads the pointer once and works with that copy, so a change of registration between the test
// and the return cannot produce a null reference. A handler calls this for each message, so a
// newly registered object is used from the next lookup on.
CTradeCenterSpi &requireSpi(const char *text)
{
    CTradeCenterSpi *spi = registeredSpi();
    // Thrown through the handler or the prepared closure to whoever runs it. The record built for
    // the message is released on the way out.
    if (!spi)
        throw std::domain_error(text);
    return *spi;
}

// Copies the part that most replies have in common, the result and the echo of the request. The
// result members are written here too, which is why markRefused overwrites them after calling
// this. If the message has no common part, protobuf supplies its default instance, so texts are
// empty and numbers 0.
void fillCommonResponseParams(TSCommonResponseParamsField &r, const CommonResponseParams &m)
{
    RecordText::fill(r.reqAddress, m.reqaddress());
    RecordText::fill(r.successFlag, m.successflag());
    r.errorCode = m.errorcode();
    RecordText::fill(r.errorMessage, m.errormessage());
    // The id by which a requester can match the reply to its request. It is copied for refused
    // replies too.
    RecordText::fill(r.clientSeqId, m.clientseqid());
    RecordText::fill(r.clientFeatureCode, m.clientfeaturecode());
    RecordText::fill(r.custId, m.custid());
    RecordText::fill(r.tradeAccount, m.tradeaccount());
    RecordText::fill(r.fundAccount, m.fundaccount());
    RecordText::fill(r.productId, m.productid());
    RecordText::fill(r.companyId, m.companyid());
    RecordText::fill(r.stockAcc, m.stockacc());
    RecordText::fill(r.traderName, m.tradername());
    // Converted before the cast like the other enums, here with the same function that the fund
    // account login result uses, so the two values can be compared.
    r.counterType = static_cast<TSCounterTypeEnum>(convertCounterTypeFromWire(m.countertype()));
    RecordText::fill(r.assetProp, m.assetprop());
    r.site = m.site();
}

} // namespace tradelink::detail
