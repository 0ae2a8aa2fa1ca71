/*
 * Translates trade enumeration values between the record numbering and the wire numbering, one
 * plain integer at a time. Compile-time checks first pin shared numbers; the functions then pass a
 * known value through and turn the rest into 0. Runs of consecutive numbers are tested by range,
 * sparse sets by a switch, and one filter serves both directions where the numbers agree. The ETF
 * order source and two counter kinds are remapped by name instead. No state is kept between calls.
 */
#include "TradeEnumConvert.h"

#include "TradeRecords.h"
#include "algo.pb.h"
#include "common.pb.h"

namespace wire = com::halvanesec::trellon::plenwise::model;

// Record and wire values that share a name share a number, except where a function below remaps them;
// the generated schema is checked against the record enumerations here, at compile time.
#define SAME(record, wireValue) static_assert(static_cast<int>(record) == static_cast<int>(wireValue), #record)

// BUY (1) and SECURITIES_REPAY (25) bound the range convertSide accepts, so a schema that moved
// either end would stop the build instead of shifting the filter.
SAME(TSSide_BUY, wire::BUY);
SAME(TSSide_SELL, wire::SELL);
SAME(TSSide_SELL_REPO, wire::SELL_REPO);
SAME(TSSide_SELL_BACK, wire::SELL_BACK);
SAME(TSSide_SUBSCRIBE, wire::SUBSCRIBE);
SAME(TSSide_SHORT_SELL, wire::SHORT_SELL);
SAME(TSSide_MARGIN_BUY, wire::MARGIN_BUY);
SAME(TSSide_SECURITIES_REPAY, wire::SECURITIES_REPAY);
SAME(TSSide_ALL_SIDE, wire::ALL_SIDE);
// These four are the ends of the runs 1 to 4 and 6 to 18 in convertOrderStatus.
SAME(TSOrderStatus_PENDING_BIDDING, wire::PENDING_BIDDING);
SAME(TSOrderStatus_PENDING_CANCEL, wire::PENDING_CANCEL);
SAME(TSOrderStatus_FIELD_CANCELING, wire::FIELD_CANCELING);
SAME(TSOrderStatus_CANCELED, wire::CANCELED);
// Business types have gaps, so each accepted number is pinned by itself and not by the ends of a
// run.
SAME(TSBusinessType_CASH_AUCTION, wire::CASH_AUCTION);
SAME(TSBusinessType_REPO, wire::REPO);
SAME(TSBusinessType_ETF_REDEEM, wire::ETF_REDEEM);
SAME(TSBusinessType_IPO, wire::IPO);
SAME(TSBusinessType_CB, wire::CB);
SAME(TSBusinessType_LOF_REDEEM, wire::LOF_REDEEM);
SAME(TSBusinessType_TRANSFER, wire::TRANSFER);
SAME(TSBusinessType_DESIGNATED, wire::DESIGNATED);
SAME(TSBusinessType_MARGIN, wire::MARGIN);
SAME(TSSecurityType_Index, wire::Index);
SAME(TSSecurityType_Nmetal, wire::Nmetal);
SAME(TSSecurityType_OtherSecurityType, wire::OtherSecurityType);
SAME(TSStockCreditType_PUBLIC_CREDIT_TYPE, wire::PUBLIC_CREDIT_TYPE);
SAME(TSStockCreditType_PRIVATE_CREDIT_TYPE, wire::PRIVATE_CREDIT_TYPE);
// Both credit identifications must stay 1 and 2, like the stock credit types, because
// convertStockCreditType filters them too.
SAME(TSCreditIdentification_CREDIT_MARGIN, wire::CREDIT_MARGIN);
SAME(TSCreditIdentification_CREDIT_LENDING, wire::CREDIT_LENDING);
SAME(TSAlgoOperateType_ALGO_CANCEL, wire::ALGO_CANCEL);
SAME(TSAlgoOperateType_ALGO_SUSPEND_WITH_CHILD, wire::ALGO_SUSPEND_WITH_CHILD);
SAME(TSAlgoTaskStatus_TASK_PENDING_BIDDING, wire::TASK_PENDING_BIDDING);
SAME(TSAlgoTaskStatus_TASK_RUNNING, wire::TASK_RUNNING);
SAME(TSAlgoTaskStatus_TASK_PENDING_CANCEL, wire::TASK_PENDING_CANCEL);
SAME(TSAlgoTaskStatus_TASK_FILLED, wire::TASK_FILLED);
SAME(TSAlgoTaskStatus_TASK_EXPIRED, wire::TASK_EXPIRED);
SAME(TSAlgoTaskStatus_TASK_REJECTED, wire::TASK_REJECTED);
SAME(TSAlgoTaskStatus_TASK_CANCELED, wire::TASK_CANCELED);
SAME(TSAlgoTaskStatus_TASK_SUSPEND, wire::TASK_SUSPEND);
SAME(TSAlgoTaskStatus_TASK_SUSPEND_WITH_CHILD, wire::TASK_SUSPEND_WITH_CHILD);
SAME(TSMarketCode_SK, wire::SK);
SAME(TSMarketCode_OTC, wire::OTC);
SAME(TSMarketCode_SGG, wire::SGG);
SAME(TSMarketCode_ALL_MARKET, wire::ALL_MARKET);
SAME(TSMarketCode_XSHG, wire::XSHG);
SAME(TSMarketCode_XSHE, wire::XSHE);
// ETF has no check here: it is 11 in records and 12 on the wire, so SAME would not compile for it.
SAME(TSOrderSource_Basic, wire::Basic);
SAME(TSOrderSource_WorkShop, wire::WorkShop);
SAME(TSOrderSource_QZT, wire::QZT);
SAME(TSOrderSource_ALL, wire::ALL);
SAME(TSOrderSource_Swiftdesk, wire::Swiftdesk);
SAME(TSOrderSource_T0Work, wire::T0Work);
SAME(TSOrderType_OP_OPTIMAL, wire::OP_OPTIMAL);
SAME(TSOrderType_SZ_REST_CANCEL, wire::SZ_REST_CANCEL);
SAME(TSOrderType_MARKET2LIMIT, wire::MARKET2LIMIT);
SAME(TSTransferCategory_Bank_To_Sec, wire::Bank_To_Sec);
SAME(TSTransferCategory_Minor_To_Minor, wire::Minor_To_Minor);
SAME(TSTransferStatus_TFSTATUS_NEW, wire::TFSTATUS_NEW);
SAME(TSTransferStatus_TFSTATUS_REVERT, wire::TFSTATUS_REVERT);
// OST_CREDIT and AGW_CASH are absent because their numbers differ between the two sides.
SAME(TSCounterType_SPX_SPOT, wire::SPX_SPOT);
SAME(TSCounterType_OST_CASH, wire::OST_CASH);
SAME(TSCounterType_AGW_CREDIT, wire::AGW_CREDIT);
SAME(TSCounterType_T3_CREDIT, wire::T3_CREDIT);
#undef SAME

namespace {

// Both ends count as inside. A number in a gap between them would pass too, so callers split a set
// with gaps into several runs.
bool inRange(int32_t value, int32_t first, int32_t last)
{
    return value >= first && value <= last;
}

} // namespace

int32_t convertSide(int32_t value)
{
    return inRange(value, TSSide_BUY, TSSide_SECURITIES_REPAY) || value == TSSide_ALL_SIDE ? value : 0;
}

// 5 falls between the two runs and gives 0, as does -1. That 0 equals TSOrderStatus_UN_REPORTED,
// so the result alone does not tell the two cases apart.
int32_t convertOrderStatus(int32_t value)
{
    return inRange(value, TSOrderStatus_PENDING_BIDDING, TSOrderStatus_PENDING_CANCEL)
            || inRange(value, TSOrderStatus_FIELD_CANCELING, TSOrderStatus_CANCELED)
        ? value
        : 0;
}

// A new type needs a case here and a SAME line above; until then its number turns into 0.
int32_t convertBusinessType(int32_t value)
{
    switch (value) {
    case TSBusinessType_CASH_AUCTION:
    case TSBusinessType_REPO:
    case TSBusinessType_ETF_REDEEM:
    case TSBusinessType_IPO:
    case TSBusinessType_CB:
    case TSBusinessType_LOF_REDEEM:
    case TSBusinessType_TRANSFER:
    case TSBusinessType_DESIGNATED:
    case TSBusinessType_MARGIN:
        return value;
    }
    return 0;
}

int32_t convertSecurityType(int32_t value)
{
    return inRange(value, TSSecurityType_Index, TSSecurityType_Nmetal) || value == TSSecurityType_OtherSecurityType
        ? value
        : 0;
}

int32_t convertStockCreditType(int32_t value)
{
    return inRange(value, TSStockCreditType_PUBLIC_CREDIT_TYPE, TSStockCreditType_PRIVATE_CREDIT_TYPE) ? value : 0;
}

// The range starts at 2, so 1 gives the same 0 as an unknown number.
int32_t convertAlgoOperateType(int32_t value)
{
    return inRange(value, TSAlgoOperateType_ALGO_CANCEL, TSAlgoOperateType_ALGO_SUSPEND_WITH_CHILD) ? value : 0;
}

// The labels are wire names while the result is read as TSAlgoTaskStatusEnum; this holds because
// every label is pinned by SAME. For example 4 stays 4 and 3 becomes 0.
int32_t convertAlgoTaskStatus(int32_t value)
{
    switch (value) {
    case wire::TASK_PENDING_BIDDING:
    case wire::TASK_RUNNING:
    case wire::TASK_PENDING_CANCEL:
    case wire::TASK_FILLED:
    case wire::TASK_EXPIRED:
    case wire::TASK_REJECTED:
    case wire::TASK_CANCELED:
    case wire::TASK_SUSPEND:
    case wire::TASK_SUSPEND_WITH_CHILD:
        return value;
    }
    return 0;
}

int32_t convertTransferStatusFromWire(int32_t value)
{
    return inRange(value, wire::TFSTATUS_NEW, wire::TFSTATUS_REVERT) ? value : 0;
}

int32_t convertCounterTypeToWire(int32_t value)
{
    switch (value) {
    case TSCounterType_SPX_SPOT:
    case TSCounterType_SPX_FINANCE:
    case TSCounterType_SPX_ETF:
    case TSCounterType_SPX_OPTION:
    case TSCounterType_OST_CASH:
    case TSCounterType_AGW_CREDIT:
    case TSCounterType_T3_CASH:
    case TSCounterType_T3_CREDIT:
        return value;
    // Must stay apart from the labels above: passed through unchanged, record 6 would be read on
    // the wire as AGW_CASH.
    case TSCounterType_OST_CREDIT:
        return wire::OST_CREDIT;
    case TSCounterType_AGW_CASH:
        return wire::AGW_CASH;
    }
    return 0;
}

// Inverse of convertCounterTypeToWire, so a known kind survives the round trip: record 7 goes out
// as 6 and comes back as 7. Change both functions together.
int32_t convertCounterTypeFromWire(int32_t value)
{
    switch (value) {
    case wire::SPX_SPOT:
    case wire::SPX_FINANCE:
    case wire::SPX_ETF:
    case wire::SPX_OPTION:
    case wire::OST_CASH:
    case wire::AGW_CREDIT:
    case wire::T3_CASH:
    case wire::T3_CREDIT:
        return value;
    case wire::OST_CREDIT:
        return TSCounterType_OST_CREDIT;
    case wire::AGW_CASH:
        return TSCounterType_AGW_CASH;
    }
    return 0;
}

namespace {

int32_t knownMarket(int32_t value)
{
    switch (value) {
    case TSMarketCode_SK:
    case TSMarketCode_OTC:
    case TSMarketCode_SGG:
    case TSMarketCode_ALL_MARKET:
    case TSMarketCode_XSHG:
    case TSMarketCode_XSHE:
        return value;
    }
    return 0;
}

// 4 lies between the two runs and gives 0, while 3 and 5 pass.
int32_t knownOrderType(int32_t value)
{
    return inRange(value, TSOrderType_MARKET, TSOrderType_OP_OPTIMAL)
            || inRange(value, TSOrderType_SZ_REST_CANCEL, TSOrderType_MARKET2LIMIT)
        ? value
        : 0;
}

int32_t knownTransferCategory(int32_t value)
{
    return inRange(value, TSTransferCategory_Bank_To_Sec, TSTransferCategory_Minor_To_Minor) ? value : 0;
}

// Order sources both sides know under the same number.
bool commonOrderSource(int32_t value)
{
    // Accepts 1 to 7, 9, 10, 14 and 15. Both 11 and 12 are refused, so the callers have to handle
    // ETF before they ask.
    return inRange(value, TSOrderSource_Basic, TSOrderSource_WorkShop) || value == TSOrderSource_QZT
        || value == TSOrderSource_ALL || value == TSOrderSource_Swiftdesk || value == TSOrderSource_T0Work;
}

} // namespace

int32_t convertMarketCodeToWire(int32_t value)
{
    return knownMarket(value);
}

int32_t convertMarketCodeFromWire(int32_t value)
{
    return knownMarket(value);
}

// Record 11 becomes wire 12, while an incoming 12 is no record source and yields 0.
int32_t convertOrderSourceToWire(int32_t value)
{
    if (value == TSOrderSource_ETF)
        return wire::ETF;
    return commonOrderSource(value) ? value : 0;
}

// Mirror of the function above: wire 12 becomes record 11, and wire 11 yields 0.
int32_t convertOrderSourceFromWire(int32_t value)
{
    if (value == wire::ETF)
        return TSOrderSource_ETF;
    return commonOrderSource(value) ? value : 0;
}

int32_t convertOrderTypeToWire(int32_t value)
{
    return knownOrderType(value);
}

int32_t convertOrderTypeFromWire(int32_t value)
{
    return knownOrderType(value);
}

int32_t convertTransferCategoryToWire(int32_t value)
{
    return knownTransferCategory(value);
}

int32_t convertTransferCategoryFromWire(int32_t value)
{
    return knownTransferCategory(value);
}
