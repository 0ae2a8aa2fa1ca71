/*
 * Defines the plain data passed between the trade gateway client and the rest of the program:
 * 4-byte enumerations, request records that start with common parameters or user data, and replies
 * that carry a result head and often a counted array of items. Everything is packed to single
 * bytes, so a record's size is the sum of its member widths. Lists are held by raw pointer, so
 * copying a reply shares its items and does not duplicate them. The static assertions at the end
 * restate the layout in numbers and stop the build when a member is added, dropped or resized.
 */
#pragma once

// The one header of trade gateway records and record enumerations. It is shared by the trade gateway
// client, the business logic, the data store, the views and the desks: member order, types and widths
// are a contract between them. Usable without linking anything.

#include "RecordText.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

// ---- Record enumerations ---------------------------------------------------------------------------
enum TSSideEnum : int32_t {
    // Also what convertSide returns for a number it does not know, so 0 can mean either unset or
    // unrecognised. The fixed underlying type lets a member hold any 32-bit number, listed or not.
    TSSide_INVALID_SIDE = 0,
    TSSide_BUY = 1,
    TSSide_SELL = 2,
    TSSide_SELL_REPO = 3,
    TSSide_ANTI_REPO = 4,
    TSSide_CONVERT = 5,
    TSSide_SELL_BACK = 6,
    TSSide_PRE_BUY = 7,
    TSSide_PRE_SELL = 8,
    TSSide_SUBSCRIBE = 9,
    TSSide_REDEEM = 10,
    TSSide_LEND = 11,
    TSSide_BORROW = 12,
    TSSide_SHORT_SELL = 13,
    TSSide_MARGIN_BUY = 14,
    TSSide_SELL_SEC_REPAY = 15,
    TSSide_BUY_SEC_REPAY = 16,
    TSSide_MARGIN_CLOSE = 17,
    TSSide_LENDING_CLOSE = 18,
    TSSide_COLLATERAL_REPAY = 19,
    TSSide_SECURITY_REPAY = 20,
    TSSide_DIRECT_REPAY = 21,
    TSSide_COLLATERAL_SUBMIT = 22,
    TSSide_RESIDUAL_TRANSFER = 23,
    TSSide_SECURITIES_SUBMIT = 24,
    // Upper end of the unbroken run 1 to 25 that convertSide tests as a range. A side added as 26
    // would be turned into 0 until that range is moved.
    TSSide_SECURITIES_REPAY = 25,
    // Stands apart from the run and is accepted by a separate comparison in convertSide.
    TSSide_ALL_SIDE = 99,
};

// 5 is a value of neither side; -1 exists on the record side only.
enum TSOrderStatusEnum : int32_t {
    // convertOrderStatus turns -1 into 0, so this value does not survive that conversion.
    TSOrderStatus_UNRECOGNISED = -1,
    // A zero-filled record reads as this status, and so does a status number that the conversion
    // did not recognise.
    TSOrderStatus_UN_REPORTED = 0,
    TSOrderStatus_PENDING_BIDDING = 1,
    TSOrderStatus_NEW = 2,
    TSOrderStatus_BID_PENDING_CANCEL = 3,
    TSOrderStatus_PENDING_CANCEL = 4,
    TSOrderStatus_FIELD_CANCELING = 6,
    TSOrderStatus_PARTIAL_FILLED = 7,
    TSOrderStatus_FILLED = 8,
    TSOrderStatus_EXPIRED = 9,
    TSOrderStatus_FLOOR_CANCELING = 10,
    TSOrderStatus_PARTIAL_CANCELING = 11,
    TSOrderStatus_PARTIAL_PENDING_CANCEL = 12,
    TSOrderStatus_CONFIRMED = 13,
    TSOrderStatus_REJECTED = 14,
    TSOrderStatus_PENDING_AUDIT = 15,
    TSOrderStatus_ACCEPTED = 16,
    TSOrderStatus_PARTFILLED_PARTCANCELED = 17,
    // Upper end of the run 6 to 18. A later status, for example 19, needs the range in
    // convertOrderStatus extended.
    TSOrderStatus_CANCELED = 18,
};

// The numbers are sparse, so the market conversions list them one by one; 11 or 103 would come out
// as NONE. Records that name the market marketId hold a plain integer instead of this type.
enum TSMarketCodeEnum : int32_t {
    TSMarketCode_NONE = 0,
    TSMarketCode_SK = 8,
    TSMarketCode_OTC = 9,
    TSMarketCode_SGG = 10,
    // Passes the market conversions in both directions like a single market does.
    TSMarketCode_ALL_MARKET = 100,
    TSMarketCode_XSHG = 101,
    TSMarketCode_XSHE = 102,
};

// Record numbering keeps each counter's cash and credit kinds together; on the wire 6 and 7 trade places.
enum TSCounterTypeEnum : int32_t {
    TSCounterType_INVALID_TYPE = 0,
    TSCounterType_SPX_SPOT = 1,
    TSCounterType_SPX_FINANCE = 2,
    TSCounterType_SPX_ETF = 3,
    TSCounterType_SPX_OPTION = 4,
    TSCounterType_OST_CASH = 5,
    // Leaves as 7 and is restored from 7. Copying the number to or from the wire without the
    // conversion would turn it into AGW_CASH.
    TSCounterType_OST_CREDIT = 6,
    TSCounterType_AGW_CASH = 7,
    TSCounterType_AGW_CREDIT = 8,
    TSCounterType_T3_CASH = 9,
    TSCounterType_T3_CREDIT = 10,
};

// Equal to the account's asset-property code ("0", "7"); 999 for every other code.
enum TSFundAccountType : int32_t {
    // 0 is a real kind here, so a zero-filled value reads as SPOT and not as unset.
    TSFundAccountType_SPOT = 0,
    TSFundAccountType_CREDIT = 7,
    TSFundAccountType_OTHER = 999,
};

// Record 11 is wire 12 (ETF).
enum TSOrderSourceEnum : int32_t {
    TSOrderSource_INVALID_SOURCE = 0,
    TSOrderSource_Basic = 1,
    TSOrderSource_TSI = 2,
    TSOrderSource_Algo = 3,
    TSOrderSource_Command = 4,
    TSOrderSource_Batch = 5,
    TSOrderSource_Strategy = 6,
    TSOrderSource_WorkShop = 7,
    TSOrderSource_QZT = 9,
    TSOrderSource_ALL = 10,
    // Record numbers 8, 12 and 13 are not in use. A wire value of 12 must pass
    // convertOrderSourceFromWire before it is compared with this one.
    TSOrderSource_ETF = 11,
    TSOrderSource_Swiftdesk = 14,
    TSOrderSource_T0Work = 15,
};

// 4 is a value of neither side.
enum TSOrderTypeEnum : int32_t {
    TSOrderType_NULL_TYPE = 0,
    TSOrderType_MARKET = 1,
    TSOrderType_LIMIT = 2,
    // End of the first run of order types, 1 to 3. The second run, 5 to 10, is tested separately
    // so that 4 is not let through.
    TSOrderType_OP_OPTIMAL = 3,
    TSOrderType_SZ_REST_CANCEL = 5,
    TSOrderType_MAX_LVL5_CANCEL = 6,
    TSOrderType_SZ_FULL_DEAL_CANCEL = 7,
    TSOrderType_SH_MAX_LVL5_LIMIT = 8,
    TSOrderType_OPTIMAL = 9,
    TSOrderType_MARKET2LIMIT = 10,
};

// 1 (run) has no wire value.
enum TSAlgoOperateTypeEnum : int32_t {
    TSAlgoOperateType_INVALID_MODIFY_TYPE = 0,
    // Sent through convertAlgoOperateType this becomes 0, the number of INVALID_MODIFY_TYPE.
    TSAlgoOperateType_RUN = 1,
    TSAlgoOperateType_ALGO_CANCEL = 2,
    TSAlgoOperateType_ALGO_CHANGE_PARAM = 3,
    TSAlgoOperateType_ALGO_RESUME = 4,
    TSAlgoOperateType_ALGO_SUSPEND = 5,
    TSAlgoOperateType_ALGO_SUSPEND_WITH_CHILD = 6,
};

// Close to the order status numbers but not the same set: 8, 9, 14 and 18 mean filled, expired,
// rejected and canceled in both, while 2 is running here and new there, and 19 and 20 exist only
// here. Do not cast one type to the other.
enum TSAlgoTaskStatusEnum : int32_t {
    TSAlgoTaskStatus_INVALID_STATUS = 0,
    TSAlgoTaskStatus_TASK_PENDING_BIDDING = 1,
    TSAlgoTaskStatus_TASK_RUNNING = 2,
    TSAlgoTaskStatus_TASK_PENDING_CANCEL = 4,
    TSAlgoTaskStatus_TASK_FILLED = 8,
    TSAlgoTaskStatus_TASK_EXPIRED = 9,
    TSAlgoTaskStatus_TASK_REJECTED = 14,
    TSAlgoTaskStatus_TASK_CANCELED = 18,
    TSAlgoTaskStatus_TASK_SUSPEND = 19,
    TSAlgoTaskStatus_TASK_SUSPEND_WITH_CHILD = 20,
};

// Sparse numbers; convertBusinessType accepts just the ones listed, so 3 or 14 becomes
// INVALID_BIZ.
enum TSBusinessTypeEnum : int32_t {
    TSBusinessType_INVALID_BIZ = 0,
    TSBusinessType_CASH_AUCTION = 1,
    TSBusinessType_REPO = 2,
    TSBusinessType_ETF_REDEEM = 12,
    TSBusinessType_IPO = 13,
    TSBusinessType_CB = 15,
    TSBusinessType_LOF_REDEEM = 17,
    TSBusinessType_TRANSFER = 20,
    TSBusinessType_DESIGNATED = 22,
    TSBusinessType_MARGIN = 99,
};

enum TSCashMarginEnum : int32_t {
    TSCashMargin_NONE_CM = 0,
    TSCashMargin_NORMAL = 1,
    TSCashMargin_OPEN = 2,
    TSCashMargin_CLOSE = 3,
};

enum TSCloseOutFlagEnum : int32_t {
    TSCloseOutFlag_CO_FLAG_ALL = 0,
    TSCloseOutFlag_CO_FLAG_UNCLOSED = 1,
    TSCloseOutFlag_CO_FLAG_CLOSED = 2,
};

// Shares the numbers 1 and 2 with TSStockCreditTypeEnum, which lets one conversion serve both. Its
// 0 means all and not invalid, so an unknown number that has been converted reads as CREDIT_ALL.
enum TSCreditIdentificationEnum : int32_t {
    TSCreditIdentification_CREDIT_ALL = 0,
    TSCreditIdentification_CREDIT_MARGIN = 1,
    TSCreditIdentification_CREDIT_LENDING = 2,
};

// Here 0 is the invalid value, unlike in TSCreditIdentificationEnum.
enum TSStockCreditTypeEnum : int32_t {
    TSStockCreditType_INVALID_STOCK_CREDIT_TYPE = 0,
    TSStockCreditType_PUBLIC_CREDIT_TYPE = 1,
    TSStockCreditType_PRIVATE_CREDIT_TYPE = 2,
};

// The run 1 to 5 has no gaps and is converted by range. The direction is part of the value: 1 and
// 2 are the same pair of places in opposite directions, and so are 3 and 4.
enum TSTransferCategoryEnum : int32_t {
    TSTransferCategory_DefaultTransferCategory = 0,
    TSTransferCategory_Bank_To_Sec = 1,
    TSTransferCategory_Sec_To_Bank = 2,
    TSTransferCategory_Central_To_Minor = 3,
    TSTransferCategory_Minor_To_Central = 4,
    TSTransferCategory_Minor_To_Minor = 5,
};

// 1 to 4 are taken from the wire by range; a number such as 5 arrives as TFSTATUS_NONE and not as
// a rejection.
enum TSTransferStatusEnum : int32_t {
    TSTransferStatus_TFSTATUS_NONE = 0,
    TSTransferStatus_TFSTATUS_NEW = 1,
    TSTransferStatus_TFSTATUS_ACCEPT = 2,
    TSTransferStatus_TFSTATUS_REJECT = 3,
    TSTransferStatus_TFSTATUS_REVERT = 4,
};

// 1 to 11 form a run and 100 stands alone, so convertSecurityType turns 12 to 99 into 0.
enum TSSecurityTypeEnum : int32_t {
    TSSecurityType_DefaultSecurityType = 0,
    TSSecurityType_Index = 1,
    TSSecurityType_Stock = 2,
    TSSecurityType_Fund = 3,
    TSSecurityType_Bond = 4,
    TSSecurityType_Repo = 5,
    TSSecurityType_Warrant = 6,
    TSSecurityType_Option = 7,
    TSSecurityType_Futures = 8,
    TSSecurityType_Forex = 9,
    TSSecurityType_Rate = 10,
    TSSecurityType_Nmetal = 11,
    TSSecurityType_OtherSecurityType = 100,
};

// What a portfolio-manager request does; instance requests have no delete.
enum TSProtfolioOperaterEnum : int32_t {
    // 0 is a real operation, so a zero-filled value asks for an add. Set the operation explicitly.
    TSProtfolioOperater_ADD = 0,
    TSProtfolioOperater_UPDATE = 1,
    TSProtfolioOperater_DELETE = 2,
    TSProtfolioOperater_QUERY = 3,
};

// Every enumeration member in the records below counts as 4 bytes in the layout sums. Changing an
// underlying type, for example to int16_t, fails here with a clear message before it shows up as a
// size mismatch.
static_assert(sizeof(TSSideEnum) == 4 && sizeof(TSOrderStatusEnum) == 4 && sizeof(TSMarketCodeEnum) == 4
                  && sizeof(TSCounterTypeEnum) == 4 && sizeof(TSFundAccountType) == 4
                  && sizeof(TSOrderSourceEnum) == 4 && sizeof(TSOrderTypeEnum) == 4
                  && sizeof(TSAlgoOperateTypeEnum) == 4 && sizeof(TSAlgoTaskStatusEnum) == 4
                  && sizeof(TSBusinessTypeEnum) == 4 && sizeof(TSCashMarginEnum) == 4
                  && sizeof(TSCloseOutFlagEnum) == 4 && sizeof(TSCreditIdentificationEnum) == 4
                  && sizeof(TSStockCreditTypeEnum) == 4 && sizeof(TSTransferCategoryEnum) == 4
                  && sizeof(TSTransferStatusEnum) == 4 && sizeof(TSSecurityTypeEnum) == 4
                  && sizeof(TSProtfolioOperaterEnum) == 4,
              "record enumerations are stored as 4-byte integers");

// Gateway records. Plain, 1-byte packed, members in contract order; text members are NUL-terminated
// 8-bit arrays filled through RecordText::fill (at most width - 1 bytes, cut on a UTF-8 character
// boundary). Item pointers of list replies belong to whoever filled the reply and are null when the
// count is 0. Members other than texts and bools may be unaligned: read and write them by value, never
// take their address or bind a reference to them (QCOMPARE, std::min, std::swap and the like do).
#pragma pack(push, 1)

// ---- Common heads ----------------------------------------------------------------------------------

// Connection notice of the transport: its notice code, peer address and port, and text.
struct TSMessageNotifyField {
    // Holds the transport's own code, separate from the errorCode of a reply.
    int32_t msgType;
    char ip[128];
    int32_t port;
    // Room for 1023 bytes of text and the NUL; longer notices are cut.
    char msg[1024];
};

// Head of the replies that carry a responseParams member. It sits at offset 0 there, and its 1100
// bytes place the first specific member, so a change of width moves every member that follows in
// each of those records.
struct TSCommonResponseParamsField {
    char reqAddress[128];
    // A text, not a bool: test its characters, since the array itself converts to true even when
    // it is empty.
    char successFlag[16];
    int32_t errorCode;
    // Holds at most 127 bytes. Text in three-byte UTF-8 characters ends after 42 of them, at 126
    // bytes, because the cut falls on a character boundary.
    char errorMessage[128];
    // The same width as clientSeqId in TSCommonRequestParamsField, so an identifier that fits the
    // request also fits the reply.
    char clientSeqId[32];
    char clientFeatureCode[256];
    char custId[16];
    char tradeAccount[64];
    char fundAccount[64];
    char productId[64];
    char companyId[64];
    char stockAcc[64];
    char traderName[64];
    // In record numbering. A wire value has to pass convertCounterTypeFromWire first, since kinds
    // 6 and 7 differ there.
    TSCounterTypeEnum counterType;
    char assetProp[128];
    int32_t site;
};

// reqAddress and clientFeatureCode are never sent: the client puts its terminal information there.
struct TSCommonRequestParamsField {
    // Unlike the response head, this one has branchCode and opStation and no success or error
    // members, and the shared members stand in another order. Copy between the two heads member by
    // member.
    char reqAddress[128];
    char branchCode[64];
    char custId[16];
    char clientFeatureCode[256];
    char fundAccount[64];
    char clientSeqId[32];
    char traderName[64];
    char stockAcc[64];
    char opStation[32];
    char assetProp[128];
    // Record numbering; it has to go through convertCounterTypeToWire when the request is built.
    TSCounterTypeEnum counterType;
};

// Embedded by value as TermiParam in session and user requests, so each of those grows by its full
// 772 bytes and needs no release of its own.
struct TSTerminalParamField {
    char MacAddress[64];
    char IpAddress[128];
    char ClientVersion[64];
    char DiskSequence[128];
    char ServerId[64];
    char ConnectionId[64];
    int32_t ClientType;
    char ClFeatureCode[256];
};

// Head of the portfolio requests, used there in place of TSCommonRequestParamsField. At 840 bytes
// it is as large as TSLogoutParamField, but RoleType comes before the terminal data here, so the
// two are not interchangeable.
struct TSUserParamField {
    char UserName[64];
    int32_t RoleType;
    TSTerminalParamField TermiParam;
};

// ---- Orders and executions -------------------------------------------------------------------------

struct TSEntrustEntityField {
    // One order, 900 bytes. The first double, entrustQuantity, starts at offset 16 + 4 + 16 + 4 +
    // 4 = 44, which is no multiple of 8; this is why numbers are to be copied out by value.
    char custId[16];
    TSMarketCodeEnum marketCode;
    char securityCode[16];
    TSSideEnum side;
    TSOrderTypeEnum orderType;
    double entrustQuantity;
    double entrustPrice;
    char timeInForce[16];
    double minQty;
    char entrustNo[128];
    char stockAcc[64];
    // Already in record numbering when it has passed convertOrderStatus; 0 then also stands for a
    // status that was not recognised.
    TSOrderStatusEnum ordStatus;
    TSBusinessTypeEnum businessType;
    double leftQty;
    double cumQty;
    char SequenceNo[128];
    int32_t rejectReasonCode;
    char ordRejReason[128];
    double dealPrice;
    double dealAmount;
    TSOrderSourceEnum orderSource;
    char kalOrderNo[64];
    // 8 bytes wide here, while the algo task records hold their algoTaskNo in 4. A value above
    // 2147483647 would not survive a move into those.
    int64_t algoTaskNo;
    char remark[128];
    char OrderSysID[64];
    int64_t OrderRef;
    int32_t TradingDay;
    int32_t InsertTime;
    int32_t CancelTime;
    int32_t externFlag;
    char clientSeqId[32];
};

// One execution, 528 bytes. side comes before marketCode here and the other way round in
// TSEntrustEntityField, so members shared with an order must be assigned by name.
struct TSExecutionEntityField {
    char custId[16];
    TSSideEnum side;
    TSMarketCodeEnum marketCode;
    char securityCode[16];
    // Identifies the execution, while entrustNo below names the order. The widths differ too: 64
    // bytes here and 128 there.
    char dealNo[64];
    char entrustNo[128];
    char stockAcc[64];
    double dealPrice;
    double dealQuantity;
    double dealAmount;
    int32_t dealDate;
    int32_t dealTime;
    char SequenceNo[128];
    int64_t OrderRef;
    char kalOrderNo[64];
};

// Also the answer to the counter-order query.
struct TSQueryEntrustReplyField {
    TSCommonResponseParamsField responseParams;
    // Number of items behind the pointer below; use this one to bound a loop. number and returnNum
    // are separate members and do not size the array.
    int32_t count;
    // A copy of the reply points to the same array. Only one holder may release it, and a copy
    // that has to outlive the filler needs its own items.
    TSEntrustEntityField *innerEntrustResponse;
    char index[128];
    int32_t number;
    int32_t returnNum;
    char entrustNo[128];
    char securityCode[16];
    TSMarketCodeEnum marketCode;
    TSOrderStatusEnum ordStatus;
};

// Differs from the order reply by having no ordStatus at the end, which makes it 4 bytes shorter:
// 1396 against 1400.
struct TSQueryExecutionReplyField {
    TSCommonResponseParamsField responseParams;
    int32_t count;
    TSExecutionEntityField *innerExecutionResponse;
    char index[128];
    int32_t number;
    int32_t returnNum;
    char entrustNo[128];
    char securityCode[16];
    TSMarketCodeEnum marketCode;
};

// Answer for one order, with its data held directly in the record and no array to release. It
// repeats many members of TSEntrustEntityField in a different order, so a block copy between them
// would misplace them.
struct TSSingleEntrustReplyField {
    TSCommonResponseParamsField responseParams;
    int32_t initDate;
    TSMarketCodeEnum marketCode;
    char securityCode[16];
    char entrustNo[128];
    TSBusinessTypeEnum businessType;
    // Starts at offset 1256: 1100 for the head and 156 for the members before it.
    int64_t transactTime;
    char timeInForce[16];
    TSOrderStatusEnum ordStatus;
    double entrustPrice;
    double entrustQuantity;
    TSOrderTypeEnum orderType;
    TSSideEnum side;
    double leftQty;
    double cumQty;
    double frozenTradeValue;
    double frozenFee;
    int32_t rejectReasonCode;
    char ordRejReason[128];
    TSOrderSourceEnum orderSource;
    char kalOrderNo[64];
    int64_t algoTaskNo;
    char remark[128];
    char SequenceNo[128];
    int64_t OrderRef;
};

// Carries two order numbers: entrustNo, and origEntrustNo, whose counterpart in
// TSSingleCancellationField has the same name and width. Keep them apart when matching a reply to
// its order.
struct TSSingleCancellationReplyField {
    TSCommonResponseParamsField responseParams;
    char entrustNo[128];
    char origEntrustNo[128];
    char kalOrderNo[64];
    int64_t OrderActionRef;
};

// ---- Positions, funds and assets -------------------------------------------------------------------

struct TSShareEntityField {
    char securityCode[16];
    // 31 bytes of text at most, so a name in three-byte UTF-8 characters keeps 10 of them.
    char securityName[32];
    char stockAcc[64];
    TSMarketCodeEnum marketCode;
    double totalQuantity;
    double availableQuantity;
    double marketValue;
    double floatPl;
    double PositionCost;
    double costPrice;
    double lastQuantity;
    double lastFloatPl;
    double initialQuantity;
    char fundAccount[64];
    // An integer between text members, at offset 252; read it by value.
    int64_t timestamp;
    char assetProp[128];
};

// Also the answer to the margin cash-and-stock query.
struct TSQueryStockReplyField {
    TSCommonResponseParamsField responseParams;
    // 0 goes with a null item pointer, so check the count before touching the first item.
    int32_t count;
    TSShareEntityField *innerQueryStockResponse;
};

// One fund account, with total, sh and sz figures side by side for balance, available and withdraw
// quota. Nothing in the record ties a total to its parts, so whoever changes one has to keep the
// others in step.
struct TSFundEntityField {
    char fundAccount[64];
    int32_t SystemType;
    int32_t PartitionType;
    double fundBalance;
    double shFundBalance;
    double szFundBalance;
    double available;
    double shAvailable;
    double szAvailable;
    double withdrawQuota;
    double shwithdrawQuota;
    double szwithdrawQuota;
    double frozenCash;
    double hkAvailableAmount;
    int64_t timestamp;
    char assetProp[128];
};

// The fund figures are embedded, not pointed to, so copying this reply copies them completely.
struct TSQueryBalanceReplyField {
    TSCommonResponseParamsField responseParams;
    TSFundEntityField fundEntity;
};

// One account text followed by 26 doubles, 272 bytes in all. All the doubles have the same width,
// so two swapped members would pass the size check; the order has to be kept by hand.
struct TSCreditBalanceInfoField {
    char fundAccount[64];
    double totalAssets;
    double netAssets;
    double totalDebt;
    double CreditTotalValue;
    double CashAssets;
    double Available;
    double NonLiquidAvailable;
    double WithdrawQuota;
    double CreditFundDebt;
    double CreditFund;
    double CreditFundFrozen;
    double CreditStockDebt;
    double CreditStock;
    double CreditStockFrozen;
    double CreditStockUsed;
    double CreditStockAvailable;
    double CreditInterestProcess;
    double CreditInterestUnpay;
    double TotalLimit;
    double TotalAvailableQuota;
    double StockLimit;
    double StockAvailableQuota;
    double FundLimit;
    double FundAvailableQuota;
    double CreditAvailable;
    // The last of the 26 doubles. TSQueryCustCreditInfoReplyField has a member of the same name.
    double GuaranteeRate;
};

struct TSQueryCreditBalanceReplyField {
    TSCommonResponseParamsField responseParams;
    TSCreditBalanceInfoField creditBalanceInfo;
};

// A short asset summary with three doubles; TotalAssets and CashAssets repeat names from
// TSCreditBalanceInfoField that differ from it in case or place, so fill each by name.
struct TSCashFundAssetField {
    char fundAccount[64];
    double MarketValue;
    double TotalAssets;
    double CashAssets;
};

struct TSQueryFundAssetsReplyField {
    TSCommonResponseParamsField responseParams;
    TSCashFundAssetField cashFundAsset;
};

// Holds two limits of equal width next to each other; mixing them up would not be noticed by the
// compiler.
struct TSQueryMaxOrderQtyReplyField {
    TSCommonResponseParamsField responseParams;
    double maxOrderQty;
    double theoreticalOrderQty;
};

// ---- Algo tasks ------------------------------------------------------------------------------------

struct TSAlgoTaskEntityField {
    int32_t tradeDate;
    TSMarketCodeEnum marketCode;
    char securityCode[16];
    double entrustPrice;
    double entrustQuantity;
    TSOrderTypeEnum orderType;
    TSSideEnum side;
    // 4 bytes here and in the algo requests, but 8 in the order records.
    int32_t algoTaskNo;
    char entrustTime[32];
    int64_t transactTime;
    // In TSAlgoTaskStatusEnum numbering, which is not that of ordStatus: 2 is a running task here.
    TSAlgoTaskStatusEnum taskStatus;
    char strategyAgentID[64];
    char strategyName[64];
    int64_t timeStart;
    int64_t timeEnd;
    // Takes at most 2047 bytes. Longer parameters are cut when filled, which can leave a
    // structured text incomplete.
    char strategyParam[2048];
    double leftQty;
    double cumQty;
    double avgPrice;
    int32_t rejectReasonCode;
    char ordRejReason[128];
    char kalOrderNo[64];
    char custId[16];
    char stockAcc[64];
    char fundAccount[64];
    char clientFeatureCode[256];
    char remark[128];
    char instanceStopTime[64];
    char algoTaskName[64];
    int32_t batchNo;
};

// recordNum is the number the gateway states; the item array is null when it is 0 or less.
struct TSQueryAlgoTaskReplyField {
    TSCommonResponseParamsField responseParams;
    // Because it can be 0 or less, test it with "> 0" and not with "!= 0" before reading items.
    int32_t recordNum;
    // 8 bytes wide, and stands between the number of items and the pointer, so this reply does not
    // have the usual count-then-pointer ending.
    int64_t lastIndex;
    TSAlgoTaskEntityField *innerAlgoTaskResponse;
};

// The answer to a single task. It matches TSAlgoTaskEntityField up to algoTaskNo, after the head,
// and then parts from it: entrustTime moves near the end, and avgPrice, custId, the accounts and
// the remark are missing. Copy by member.
struct TSAlgoTaskReplyFiled {
    TSCommonResponseParamsField responseParams;
    int32_t tradeDate;
    TSMarketCodeEnum marketCode;
    char securityCode[16];
    double entrustPrice;
    double entrustQuantity;
    TSOrderTypeEnum orderType;
    TSSideEnum side;
    int32_t algoTaskNo;
    int64_t transactTime;
    TSAlgoTaskStatusEnum taskStatus;
    char strategyAgentID[64];
    char strategyName[64];
    int64_t timeStart;
    int64_t timeEnd;
    char strategyParam[2048];
    double leftQty;
    double cumQty;
    int32_t rejectReasonCode;
    char ordRejReason[128];
    char kalOrderNo[64];
    char algoTaskName[64];
    char entrustTime[32];
    int32_t batchNo;
};

// Answer to an operation on a task, tied to it by algoTaskNo. It has an operateType and no
// taskStatus, so it tells what was asked and the refusal data but not the state of the task.
struct TSAlgoOperateReplyField {
    TSCommonResponseParamsField responseParams;
    int32_t tradeDate;
    char uniqSeqId[64];
    int32_t algoTaskNo;
    char securityCode[16];
    // Record numbering. A value that went through convertAlgoOperateType cannot be RUN, since that
    // function gives 0 for 1.
    TSAlgoOperateTypeEnum operateType;
    double entrustPrice;
    double entrustQuantity;
    int64_t timeStart;
    int64_t timeEnd;
    char strategyParam[2048];
    char kalOrderNo[64];
    int32_t rejectReasonCode;
    char ordRejReason[128];
};

// One strategy, 2824 bytes. Its identifying text is named Code and its agent is split into
// agentCode and agentName, whereas a task holds strategyAgentID and strategyName.
struct TSAlgoStrategyTypeField {
    char Code[64];
    char desc[512];
    char algoParam[2048];
    char agentCode[64];
    char agentName[64];
    double feeRate;
    char fundAccount[64];
};

// No common response head: the result is the 8-byte RetCode and its text, so generic handling of
// responseParams does not apply to it.
struct TSQueryAlgoStrategyTypeReplyField {
    int64_t RetCode;
    char RetErrorInfo[256];
    int32_t count;
    TSAlgoStrategyTypeField *AlgoStrategyType;
};

// ---- Login and accounts ----------------------------------------------------------------------------

// Times are whole seconds since the Unix epoch.
struct TSTradingUserInfoField {
    // The whole record, password included, is embedded by value in the login reply and the user
    // update request, so every copy of those carries it.
    char UserName[64];
    char Password[64];
    int32_t ValidLoginTimes;
    // 8 bytes at offset 132. As an epoch count in seconds, 86400 stands for the start of the
    // second day of 1970.
    int64_t LockDate;
    char EmployeeName[64];
    char CompanyId[64];
    char CompanyName[128];
    int32_t UserLockStatus;
    int32_t UserEnableStatus;
    char Remark[128];
    char BindMac[64];
    int64_t LoginTime;
    int32_t RoleID;
    char roleName[64];
    int32_t RoleType;
    int32_t UserID;
};

// counterType, loginStatus, loginMessage and fundAccountProp have no wire field: the data store sets
// them from the account's fund-account login reply.
struct TSFundAccountField {
    char FundAccount[64];
    // An integer here, while the request head names a branchCode as text; moving one to the other
    // takes a conversion.
    int64_t BranchNo;
    char Password[64];
    char ProductId[64];
    char ProductName[128];
    TSCounterTypeEnum counterType;
    int32_t EnableStatus;
    char Remark[128];
    // This single byte at offset 464 puts AssetProp at 465 and the integers after it at odd
    // offsets such as 593. Removing it would shift all that follows.
    char reserved; // keeps the layout; always zero
    char AssetProp[128];
    int32_t enableEntrustStatus;
    int32_t enableAlgoStatus;
    // One byte in the layout. Together with the text below it is filled after the wire data, so a
    // record fresh from the login reply does not yet tell the account's state.
    bool loginStatus;
    char loginMessage[256];
    // An integer, though TSFundAccountType lists its kinds; AssetProp above holds the code as
    // text.
    int32_t fundAccountProp;
};

// One function entry, 336 bytes. The entries come as a flat array and refer to a parent by its
// number in ParentId, so a tree has to be built by the reader.
struct TSFuncField {
    int32_t FuncId;
    char FuncName[64];
    int32_t ParentId;
    char Url[128];
    char FuncIcon[128];
    int32_t Func_of;
    int32_t Order_No;
};

// Links a stock account to its fund account, both as text. ExchangeType is a plain integer and not
// a TSMarketCodeEnum.
struct TSStockAccountField {
    char StockAccount[64];
    char FundAccount[64];
    int32_t ExchangeType;
};

// Carries two lists, each with its own count and pointer, so both arrays have to be considered
// when the reply is copied or released. The embedded user record pushes fundAccounts to offset
// 948, which is not 8-byte aligned.
struct TSLoginReplyField {
    int64_t RetCode;
    char RetErrorInfo[256];
    TSTradingUserInfoField UserInfo;
    int32_t fundAccountCount;
    TSFundAccountField *fundAccounts;
    int32_t funcListCount;
    TSFuncField *funcList;
};

// The same function entries as in the login reply, but RetCode is 4 bytes here and 8 there.
struct TSQueryFuncListReplyField {
    int32_t RetCode;
    char RetErrorInfo[256];
    int32_t count;
    TSFuncField *Funcs;
};

// Login answer for one fund account. connectStatus stands beside RetCode as a value of its own,
// and the stock accounts form a list of which the head members give the common fund account.
struct TSFundAccLoginReplyField {
    int32_t RetCode;
    char RetErrorInfo[256];
    int32_t connectStatus;
    int32_t count;
    TSStockAccountField *StockAccount;
    char FundAccount[64];
    int32_t PartitionType;
    char clientSeqId[32];
    char assetProp[128];
    // Lies at the end of the record, outside any common head, so it has to be read here and not
    // from a responseParams member.
    TSCounterTypeEnum counterType;
};

// The account and the sequence identifier let a caller match the answer to its
// TSValidateFundAccPwdField; both have the same widths in the two records.
struct TSValidateFundAccPwdReplyField {
    int32_t RetCode;
    char RetErrorInfo[256];
    char fundAccount[64];
    char clientSeqId[32];
};

// The gateway's text is taken with at most TSTradingUserInfoUpdateReplyTextLimit bytes.
struct TSTradingUserInfoUpdateReplyField {
    int32_t RetCode;
    char RetErrorInfo[256];
};
// Half of RetErrorInfo less one byte: the array could take 255 bytes of text, yet only 127 are
// used. A filler that relied on the array width alone would keep more.
constexpr std::size_t TSTradingUserInfoUpdateReplyTextLimit = 127;

struct TSLogoutReplyField {
    int32_t RetCode;
    char RetErrorInfo[256];
};

// Names the refused request by number, kind and address. reqAddress is 256 bytes here and 128 in
// the common heads, so an address moved there is cut to 127.
struct TSNoLoginReplyField {
    char userName[64];
    int64_t reqMsgId;
    int32_t reqMsgType;
    char reqAddress[256];
};

// The same record is the heartbeat request and its answer.
struct TSBizHeartbeatField {
    char UserName[64];
    char ipAddress[128];
    int64_t RetCode;
    char errorInfo[256];
    // Five characters and the NUL. The odd width leaves clientId at offset 462.
    char kpmrSiteNo[6];
    char clientId[16];
};

// ---- Reference and credit data ---------------------------------------------------------------------

struct TSMdcSecurityInfoField {
    // A plain integer, although TSSecurityTypeEnum exists; cast it deliberately, as an unlisted
    // number is possible.
    int32_t SecurityType;
    char SecuritySubType[64];
    TSMarketCodeEnum MarketCode;
    // The same 16 bytes as securityCode in the order records, under another name, so a code can
    // move between them without being cut.
    char StockCode[16];
    char CnCode[64];
    char StockName[32];
    int32_t FinStatus;
    int32_t SloStatus;
    char OptionContractId[64];
    char OptionContractMultiplierUnit[64];
    char PinYinSymbol[64];
};

// The item pointer lies before the count in this record.
struct TSQueryMdcSecurityInfoReplyField {
    int32_t RetCode;
    char RetErrorInfo[256];
    TSMdcSecurityInfoField *mdcSecurityInfo;
    // Lies at offset 268, after the pointer at 260. Positional initialisation copied from another
    // reply would put the two in the wrong places.
    int32_t count;
};

// One security's credit data. The four bools take one byte each and so fill exactly 4 bytes, from
// offset 28 to 31.
struct TSSubjectInfoField {
    TSMarketCodeEnum marketCode;
    char securityCode[16];
    double ConvertRate;
    bool IsCreditFund;
    bool IsCreditStock;
    bool IsGuarantee;
    bool IsLiquid;
    char ConcentrationGroupID[128];
    double AssetPrice;
    double AssetPriceCreditStock;
};

// Its count is 4 bytes, unlike the contract, lending limit and account relation replies below,
// whose count is 8.
struct TSQueryCreditSubjectsReplyField {
    TSCommonResponseParamsField responseParams;
    int32_t count;
    TSSubjectInfoField *subjectInfoList;
};

// creditIdentification is copied from the wire unconverted, so it may hold values outside the enum.
struct TSContractInfoField {
    char openingSerialNum[64];
    TSMarketCodeEnum marketCode;
    char securityCode[16];
    // Compare it with the listed values and keep a default branch: 0 is CREDIT_ALL, and any other
    // 32-bit number may turn up.
    TSCreditIdentificationEnum creditIdentification;
    double openingAmt;
    double openingQty;
    double repaidAmt;
    double repaidQty;
    // 8 bytes, as is expirationDate, while the lending limit record holds its dates in 4. The two
    // pairs are not interchangeable by type.
    int64_t openingDate;
    int64_t expirationDate;
    double Commission;
    double creditAmountPayBack;
    double fundAmountPayBack;
    double creditInterestProcess;
    double creditInterestFinished;
    double creditInterestPaid;
    int64_t timestamp;
};

struct TSQueryCreditContractInfoReplyField {
    TSCommonResponseParamsField responseParams;
    // 8 bytes wide: a loop with a 32-bit counter or a narrowing copy would not cover the whole
    // range.
    int64_t count;
    TSContractInfoField *contractInfos;
};

// One lending limit, 48 bytes. The member names volumn and reserveVolumn are part of the contract
// as spelled.
struct TSMarginSecuritiesLendingMinLimitInfoField {
    TSMarketCodeEnum marketCode;
    char securityCode[16];
    double volumn;
    double reserveVolumn;
    int32_t beginDate;
    int32_t endDate;
    // In record numbering, where 1 is public and 2 private; other numbers become 0 in
    // convertStockCreditType.
    TSStockCreditTypeEnum stockCreditType;
};

struct TSQueryMarginSecuritiesLendingMinLimitReplyField {
    TSCommonResponseParamsField responseParams;
    int64_t count;
    TSMarginSecuritiesLendingMinLimitInfoField *marginSecuritiesLendingMinLimitInfos;
};

// Pairs two sets of accounts for one market. The own and the relative accounts are all 64-byte
// texts, so a mix-up shows neither in the size nor to the compiler.
struct TSFundAccRelationField {
    TSMarketCodeEnum marketCode;
    char StockAccount[64];
    char FundAccount[64];
    char RelativeStockAccount[64];
    char RelativeFundAccount[64];
};

struct TSQueryFundAccRelationReplyField {
    TSCommonResponseParamsField responseParams;
    int64_t count;
    TSFundAccRelationField *fundRelations;
};

// Seven doubles after the head and no list, so nothing beyond the record itself has to be
// released.
struct TSQueryCustCreditInfoReplyField {
    TSCommonResponseParamsField responseParams;
    double GuaranteeRate;
    double TotalLimit;
    double StockLimit;
    double FundLimit;
    double PrivateCreditFund;
    double financingGuaranteeRatio;
    double securityGuaranteeRatio;
};

// Flags, limits and texts for one user, 1298 bytes. The bools are scattered among wider members,
// which puts tradeSpeedLimit at offset 326.
struct TSQueryStrategyApiConfigReplyField {
    int32_t RetCode;
    char RetErrorInfo[256];
    char userName[64];
    bool allowStrategyAccess;
    bool tradePermission;
    int64_t tradeSpeedLimit;
    bool allowIpWhiteList;
    char ipWhiteList[256];
    bool allowQuery;
    char companyId[64];
    char companyName[128];
    char macAddress[256];
    // Separate from the result code above, so read it in addition to RetCode before the settings
    // are used.
    bool isExists;
    bool allowToken;
    char token[256];
};

// ---- New shares and transfers ----------------------------------------------------------------------

struct TSNewSharesInfoField {
    // One new share, 84 bytes. IssueDate stands before the three doubles, and the query record
    // carries a date of the same name and width.
    TSMarketCodeEnum marketCode;
    char securityCode[16];
    char securityName[32];
    int32_t IssueDate;
    double MaxVolume;
    double MinVolume;
    double Price;
    TSSecurityTypeEnum securityType;
};

// The count lies before securityType, the item pointer after it.
struct TSQueryNewSharesInfoReplyField {
    TSCommonResponseParamsField responseParams;
    char cust_id[16];
    // At offset 1116, with the pointer only at 1124 because securityType lies between them.
    int32_t count;
    TSSecurityTypeEnum securityType;
    TSNewSharesInfoField *NewSharesInfoItem;
};

// marketName is derived from MarketCode by the filler (no wire field).
struct TSNewSharesMatchingNoInfoField {
    char custId[16];
    char securityCode[64];
    char securityName[64];
    char signDate[64];
    char startSignNumber[64];
    // Unsigned: subtracting a larger number from it wraps around instead of going below 0.
    uint32_t signNumberNum;
    TSMarketCodeEnum MarketCode;
    // 20 bytes, narrower than the other texts here. TradeApiConvert::matchingNoMarketName takes
    // the whole record to produce the display text.
    char marketName[20];
    char StockAccount[64];
};

// custId and MarketCode stand both here and in each item, so a reader must choose which level it
// means.
struct TSQueryNewSharesMatchingNoReplyField {
    TSCommonResponseParamsField responseParams;
    char custId[16];
    TSMarketCodeEnum MarketCode;
    int32_t count;
    TSNewSharesMatchingNoInfoField *innerSignItems;
};

// marketCode comes before StockAccount here, unlike the wire order.
struct TSNewSharesPurchaseQuotaInfoField {
    char cust_id[16];
    TSMarketCodeEnum marketCode;
    char StockAccount[64];
    double appQuota;
    double kcbPurchaseQuota;
};

// Has no market member in the reply itself; the market is found in each item.
struct TSQueryNewSharesPurchaseQuotaReplyField {
    TSCommonResponseParamsField responseParams;
    char cust_id[16];
    int32_t count;
    TSNewSharesPurchaseQuotaInfoField *PurchaseQuotaItems;
};

// custId comes from the reply, not from the item.
struct TSNewWinningLotInfoField {
    char custId[16];
    char date[64];
    char stock_account[64];
    TSMarketCodeEnum MarketCode;
    char securityCode[64];
    char securityName[64];
    // biddNum and biddAmount are both unsigned 4-byte numbers separated by two doubles; take care
    // which one is shown or multiplied.
    uint32_t biddNum;
    double optBusinessPrice;
    double businessBalance;
    uint32_t biddAmount;
    char deductionDate[64];
};

// The custId here is the source for the items' custId, so it has to be known before the items are
// filled.
struct TSQueryNewSharesWinningLotReplyField {
    TSCommonResponseParamsField responseParams;
    char custId[16];
    TSMarketCodeEnum MarketCode;
    int32_t count;
    TSNewWinningLotInfoField *innerWinningLotItems;
};

// securityCode is 16 bytes here but 64 in TSNewSharesPurchaseField, so a code of up to 15 bytes
// fits both.
struct TSNewSharesPurchaseReplyField {
    TSCommonResponseParamsField responseParams;
    TSMarketCodeEnum marketCode;
    char securityCode[16];
    char entrustNo[128];
    double entrustPrice;
    double entrustQuantity;
    char kalOrderNo[64];
};

// One bank account, three texts and 160 bytes. The bank code is 32 bytes here and in the transfer
// request, so it can be handed on uncut.
struct TSBankAccountField {
    char BankCode[32];
    char BankName[64];
    char BankAccount[64];
};

struct TSBankSecTransferCustBankQueryReplyField {
    TSCommonResponseParamsField responseParams;
    int32_t count;
    TSBankAccountField *bankAccount;
};

// One transfer between bank and securities account. Its error code is a text of 32 bytes, in
// contrast to the integer in TSTransferRecordField.
struct TSBankSecTransferRecordField {
    char custNo[64];
    TSTransferCategoryEnum TransferCategory;
    double transferAmount;
    char BankCode[32];
    char BankName[64];
    char BankAccount[64];
    // Passing convertTransferStatusFromWire leaves 1 to 4 unchanged; 0 then covers unknown numbers
    // too.
    TSTransferStatusEnum transferStatus;
    char transferErrorCode[32];
    char transferErrorMsg[128];
    char serialNo[64];
    char transferTime[64];
    char transferDate[64];
};

struct TSBankSecTransferQueryReplyField {
    TSCommonResponseParamsField responseParams;
    int32_t count;
    TSBankSecTransferRecordField *transferRecord;
};

// Confirms the request with kalOrderNo alone and has no amount or status of the transfer.
struct TSBankSecTransferReplyField {
    TSCommonResponseParamsField responseParams;
    char kalOrderNo[64];
};

// Differs from the bank transfer record in order, in the integer error code and in having a market
// instead of bank data. Both use the same category and status enumerations.
struct TSTransferRecordField {
    char TransferDate[64];
    char TransferTime[64];
    double transferAmount;
    TSTransferCategoryEnum TransferCategory;
    char serialNo[64];
    int32_t transferErrorCode;
    char transferErrorMsg[128];
    TSTransferStatusEnum transferStatus;
    char custNo[64];
    TSMarketCodeEnum marketCode;
};

struct TSTransferQueryReplyField {
    TSCommonResponseParamsField responseParams;
    int32_t count;
    TSTransferRecordField *record;
};

// Unlike the bank transfer reply it returns the market and the amount as well, which makes it 12
// bytes longer: 1176 against 1164.
struct TSTransferReplyField {
    TSCommonResponseParamsField responseParams;
    char kalOrderNo[64];
    TSMarketCodeEnum marketCode;
    double transferAmount;
};

// ---- Portfolios ------------------------------------------------------------------------------------

struct TSPMReply {
    // The plain outcome of a portfolio request: the 8-byte code and its text, which are also the
    // first two members of the portfolio list replies.
    int64_t RetCode;
    char RetErrorInfo[256];
};

// parentId is 64 bytes wide and PortfolioId only 32, so an identifier taken from parentId may be
// too long for the other.
struct TSPortfolioInfoField {
    char PortfolioId[32];
    char portfolioName[64];
    char parentId[64];
    int32_t typeId;
    int32_t moduleId;
    char remark[128];
};

// Shares its first 264 bytes with TSPMReply in kind and order; the list follows after them.
struct TSPortfolioInfoReplyField {
    int64_t RetCode;
    char RetErrorInfo[256];
    int32_t count;
    TSPortfolioInfoField *portfolioInfo;
};

// One security of a portfolio. Both weights are kept in the record beside the quantity, so a
// change of quantity does not update them.
struct TSPortfolioDetailField {
    char portfolioId[32];
    char SecurityId[16];
    char SecurityName[32];
    // A plain integer, as in the order line below, and not a TSMarketCodeEnum.
    int32_t marketId;
    int32_t qty;
    double absoluteWeight;
    double relativeWeight;
};

struct TSPortfolioDetailReplyField {
    int64_t RetCode;
    char RetErrorInfo[256];
    int32_t count;
    TSPortfolioDetailField *portfolioDetail;
};

// One order line of an instance. It names its instance and portfolio itself, so a line stays
// identifiable outside the array.
struct TSPortfolioInstanceDetailField {
    char instanceId[64];
    char portfolioId[32];
    char portfolioName[64];
    // An integer here, while the order records hold entrustNo as 128 bytes of text; comparing the
    // two takes a conversion.
    int64_t entrustNo;
    char securityId[16];
    int32_t marketId;
    int32_t side;
    // A text and not a double, unlike entrustPrice in the order records, so it must be parsed
    // before any calculation.
    char entrustPrice[32];
    int32_t entrustAmount;
    double entrustBalance;
    int32_t dealAmount;
    double dealBalance;
    int32_t process;
    char remark[128];
    int32_t cumQty;
    int32_t batchNo;
};

// Each instance owns its own array of order lines.
struct TSPortfolioInstanceField {
    char portfolioInstanceId[64];
    char portfolioId[32];
    char portfolioName[64];
    char entrustWay[32];
    int32_t entrustAmount;
    double entrustBalance;
    int32_t dealAmount;
    double dealBalance;
    int32_t progress;
    char Remark[128];
    char fundAccount[64];
    int32_t side;
    int32_t supplyQty;
    int32_t batchNo;
    // Counts the order lines of this instance only, not the instances in the enclosing reply.
    int32_t count;
    // Second level of ownership: the lines have to be released for each instance before the array
    // of instances goes, or their addresses are lost.
    TSPortfolioInstanceDetailField *PortfolioInstanceDetail;
    int32_t portfolioInstanceType;
};

// One slot of a list of instance (or portfolio-detail) identifiers.
typedef char TSInstanceIdSlot[64];

// Holds either or both of two lists, the instances and bare identifiers, each with its own count.
// A typedef of a 64-byte array serves as the identifier slot, so instanceId[i] is itself a text
// and the next one starts 64 bytes on.
struct TSPortfolioInstanceReplyField {
    int64_t RetCode;
    char RetErrorInfo[256];
    int32_t portfolioInstanceCount;
    TSPortfolioInstanceField *portfolioInstance;
    int32_t instanceIdCount;
    TSInstanceIdSlot *instanceId;
};

// ---- Session and account requests ------------------------------------------------------------------

struct TSLoginParamField {
    // Login data as the caller fills it. PassWord lies between the name and the terminal data, so
    // apart from UserName the members have other offsets than in the logout request.
    char UserName[64];
    char PassWord[64];
    TSTerminalParamField TermiParam;
    int32_t LoginType;
};

// The login request without the password, 64 bytes shorter: 840 against 904.
struct TSLogoutParamField {
    char UserName[64];
    TSTerminalParamField TermiParam;
    int32_t LoginType;
};

struct TSQueryFuncListField {
    char UserName[64];
};

struct TSQueryMdcSecurityInfoField {
    char UserName[64];
};

// UserName appears twice, here and inside tradingUserInfo; both are separate arrays and setting
// one leaves the other as it was.
struct TSTradingUserInfoUpdateField {
    char UserName[64];
    TSTerminalParamField TermiParam;
    TSTradingUserInfoField tradingUserInfo;
};

// The member is password in lower case here and PassWord or Password in other records, although
// the width of 64 is the same.
struct TSValidateFundAccPwdField {
    char fundAccount[64];
    char password[64];
    char userName[64];
    char clientSeqId[32];
    char token[256];
};

// Has no common request head, so the counter type and sequence identifier are members of their
// own, in the last 36 bytes.
struct TSFundAccLoginField {
    char UserName[64];
    char FundAccount[64];
    char PassWord[64];
    TSTerminalParamField TermiParam;
    char clientSeqId[32];
    TSCounterTypeEnum counterType;
};

// The user is given by the common parameters alone, while the reply names userName itself.
struct TSQueryStrategyApiConfigField {
    TSCommonRequestParamsField requestParams;
};

struct TSQueryFundAccRelationField {
    TSCommonRequestParamsField requestParams;
};

// ---- Order and query requests ----------------------------------------------------------------------

struct TSSingleEntrustField {
    // Starts with the 852-byte common head, so initDate is at offset 852 and an order has to be
    // completed in two places: the common parameters and the members below.
    TSCommonRequestParamsField requestParams;
    int32_t initDate;
    TSMarketCodeEnum marketCode;
    char securityCode[16];
    double entrustPrice;
    double entrustQuantity;
    // Record numbering for this and the enumerations below; unknown numbers become 0 in the
    // conversions instead of raising an error.
    TSOrderTypeEnum orderType;
    TSSideEnum side;
    // Takes 32 bytes between side and businessType. Clearing the whole record before filling it
    // keeps this part zero.
    char reserved[32]; // keeps the layout; always zero
    TSBusinessTypeEnum businessType;
    char timeInForce[16];
    double stopPrice;
    double minQty;
    int32_t maxPriceLevels;
    TSOrderSourceEnum orderSource;
    char kalOrderNo[64];
    // 8 bytes, so a 4-byte number from an algo task record fits without loss.
    int64_t algoTaskNo;
    char remark[128];
    TSStockCreditTypeEnum stockCreditType;
};

// The order to cancel is named by origEntrustNo. kalOrderNo is a separate 64-byte identifier with
// the same width as in the reply.
struct TSSingleCancellationField {
    TSCommonRequestParamsField requestParams;
    TSMarketCodeEnum marketCode;
    char origEntrustNo[128];
    char remark[128];
    char kalOrderNo[64];
    TSBusinessTypeEnum businessType;
    TSSideEnum side;
};

// Describes an order without a quantity, which is what the reply supplies. custId stands here as
// well as in the common parameters.
struct TSQueryMaxOrderQtyField {
    TSCommonRequestParamsField requestParams;
    char custId[16];
    TSMarketCodeEnum marketCode;
    char securityCode[16];
    TSBusinessTypeEnum businessType;
    TSSideEnum side;
    double price;
    TSOrderTypeEnum orderType;
    TSStockCreditTypeEnum stockCreditType;
};

// Also the credit balance query, which sends the common part alone.
struct TSQueryBalanceField {
    TSCommonRequestParamsField requestParams;
    // Means nothing to the credit balance query, which sends requestParams and leaves this out.
    int32_t SystemType;
};

// Also the margin cash-and-stock query.
struct TSQueryStockField {
    TSCommonRequestParamsField requestParams;
    char securityCode[16];
    TSMarketCodeEnum marketCode;
};

// Also the counter-order query; only that one sends side.
struct TSQueryEntrustField {
    TSCommonRequestParamsField requestParams;
    // Same width as in the replies, so a number taken from an order can be used as a filter uncut.
    char entrustNo[128];
    char securityCode[16];
    TSMarketCodeEnum marketCode;
    TSOrderStatusEnum ordStatus;
    // Setting it has no effect on the plain order query.
    TSSideEnum side;
    // index and number repeat the names and widths of the reply members, so the values of one
    // reply can be put into the next request unchanged.
    char index[128];
    int32_t number;
};

// Has algoTaskNo, 8 bytes wide, where the order query has an order number, status and side.
struct TSQueryExecutionField {
    TSCommonRequestParamsField requestParams;
    char securityCode[16];
    TSMarketCodeEnum marketCode;
    int64_t algoTaskNo;
    char index[128];
    int32_t number;
};

struct TSQueryCreditSubjectsField {
    TSCommonRequestParamsField requestParams;
    char securityCode[16];
    TSMarketCodeEnum marketCode;
};

// Its creditIdentification goes through convertStockCreditType, which accepts 1 and 2; CREDIT_ALL
// is 0 and stays 0.
struct TSQueryCreditContractInfoField {
    TSCommonRequestParamsField requestParams;
    TSCreditIdentificationEnum creditIdentification;
};

struct TSQueryMarginSecuritiesLendingMinLimitField {
    TSCommonRequestParamsField requestParams;
    TSStockCreditTypeEnum stockCreditType;
};

struct TSQueryFundAssetsField {
    TSCommonRequestParamsField requestParams;
};

struct TSQueryCustCreditInfoField {
    TSCommonRequestParamsField requestParams;
};

// ---- Algo, portfolio, new-share and transfer requests ----------------------------------------------

struct TSAlgoTaskField {
    // New algo task, 3220 bytes. The members up to the strategy parameters correspond to
    // TSAlgoTaskReplyFiled by name, except that date, task number and status exist only in the
    // reply.
    TSCommonRequestParamsField requestParams;
    TSMarketCodeEnum marketCode;
    char securityCode[16];
    double entrustPrice;
    double entrustQuantity;
    TSOrderTypeEnum orderType;
    TSSideEnum side;
    char strategyAgentID[64];
    char strategyName[64];
    // Both time limits are 8-byte integers with the same names and widths in the task records, so
    // they can be carried over directly.
    int64_t timeStart;
    int64_t timeEnd;
    char strategyParam[2048];
    char kalOrderNo[64];
    char algoTaskName[64];
    int32_t batchNo;
};

// Addresses an existing task by algoTaskNo and carries a full set of new values beside the
// operation. It has no securityCode, although the reply has one.
struct TSAlgoOperateFiled {
    TSCommonRequestParamsField requestParams;
    TSMarketCodeEnum marketCode;
    int32_t algoTaskNo;
    TSAlgoOperateTypeEnum operateType;
    double entrustPrice;
    double entrustQuantity;
    int64_t timeStart;
    int64_t timeEnd;
    char strategyParam[2048];
    char kalOrderNo[64];
};

// Filters for the task list. It offers no continuation member, while the reply does carry a
// lastIndex.
struct TSQueryAlgoTaskField {
    TSCommonRequestParamsField requestParams;
    int32_t algoTaskNo;
    char securityCode[16];
    TSMarketCodeEnum marketCode;
    TSSideEnum side;
};

// User name and terminal data only, 836 bytes: the same as TSLogoutParamField without its
// LoginType.
struct TSQueryAlgoStrategyTypeField {
    char UserName[64];
    TSTerminalParamField TermiParam;
};

// The nested portfolioInfo's moduleId and remark are not sent: the outer members are.
struct TSPortfolioInfoParamField {
    TSUserParamField userParam;
    TSPortfolioInfoField portfolioInfo;
    // A second set of identifier, name, moduleId and remark beside the nested record. Only
    // assigning portfolioInfo leaves these four as they were.
    char PortfolioId[32];
    char portfolioName[64];
    int32_t moduleId;
    char remark[128];
};

// The arrays belong to the caller and must hold as many items as their counts say.
struct TSPortfolioDetailParamField {
    TSUserParamField userParam;
    // Bounds portfolioDetail only; portfolioDetailIdCount further down bounds the list of
    // identifiers. A count above the real number of items would make the reader run past the
    // array.
    int32_t portfolioDetailCount;
    TSPortfolioDetailField *portfolioDetail;
    char portfolioId[32];
    int32_t portfolioDetailIdCount;
    TSInstanceIdSlot *portfolioDetailId;
    char portfolioName[64];
};

// The instances passed in can themselves point to order lines, so the caller has to keep both
// levels of arrays in place while the request is read.
struct TSPortfolioInstanceParamField {
    TSUserParamField userParam;
    int32_t portfolioInstanceCount;
    TSPortfolioInstanceField *portfolioInstance;
    char portfolioInstanceId[64];
    char portfolioName[64];
};

struct TSNewSharesPurchaseField {
    TSCommonRequestParamsField requestParams;
    char custId[16];
    TSMarketCodeEnum marketCode;
    char securityCode[64];
    // An unsigned integer, while the reply and the other orders hold the quantity as a double. A
    // negative or fractional input is altered by the assignment without an error.
    uint64_t entrustQuantity;
    double entrustPrice;
    char kalOrderNo[64];
    char remark[128];
};

// The same widths in the same order as the winning-lot query below, though that one names its
// dates start_date and end_date.
struct TSQueryNewSharesMatchingNoField {
    TSCommonRequestParamsField requestParams;
    char custId[16];
    TSMarketCodeEnum MarketCode;
    char startDate[64];
    char endDate[64];
};

struct TSQueryNewSharesWinningLotField {
    TSCommonRequestParamsField requestParams;
    char custId[16];
    TSMarketCodeEnum MarketCode;
    char start_date[64];
    char end_date[64];
};

// Can be narrowed by market, code, date and security type. convertSecurityType gives 0 for a type
// outside its set.
struct TSQueryNewSharesInfoField {
    TSCommonRequestParamsField requestParams;
    char cust_id[16];
    TSMarketCodeEnum marketCode;
    char securityCode[16];
    int32_t IssueDate;
    TSSecurityTypeEnum securityType;
};

struct TSQueryNewSharesPurchaseQuotaField {
    TSCommonRequestParamsField requestParams;
    char custId[16];
    TSMarketCodeEnum marketCode;
};

// Holds two passwords, fundPwd and bankPwd, of 32 bytes each, so each takes up to 31 bytes and
// shares that limit with the bank code.
struct TSBankSecTransferReqField {
    TSCommonRequestParamsField requestParams;
    TSTransferCategoryEnum transferCategory;
    char bankCode[32];
    char bankAcc[64];
    double transferAmount;
    char fundPwd[32];
    char bankPwd[32];
    char kalOrderNo[64];
};

// Has a market and no bank data or passwords, unlike the request above, although both use the same
// category enumeration.
struct TSTransferReqField {
    TSCommonRequestParamsField requestParams;
    TSTransferCategoryEnum TransferCategory;
    TSMarketCodeEnum marketCode;
    double transferAmount;
    char kalOrderNo[64];
};

// Adds nothing to the common parameters. It is a type of its own, so it cannot be passed by
// mistake where another query is expected.
struct TSBankSecTransferCustBankQueryReqField {
    TSCommonRequestParamsField requestParams;
};

struct TSBankSecTransferQueryReqField {
    TSCommonRequestParamsField requestParams;
};

struct TSTransferQueryReqField {
    TSCommonRequestParamsField requestParams;
};

// ---- Kept by the data store only -------------------------------------------------------------------

// Running totals of one order's executions. The leading 144 bytes are the order's identification;
// the store neither fills nor reads them and keeps them zero.
struct TSEntrustAmountByDealField {
    char custId[16];
    char entrustNo[128];
    // Starts at offset 144, right after the 16 and 128 bytes of identification. The three totals
    // describe one state and have to be updated together.
    double totalDealQty;
    double avgDealPrice;
    double totalDealAmount;
};

#pragma pack(pop)

// ---- Layout contract -------------------------------------------------------------------------------
// Sizes written as the sums of the member widths, in member order (pointers are 8 bytes on this platform).

static_assert(sizeof(void *) == 8, "the record layouts below are those of a 64-bit platform");

namespace TSRecordLayout {
// Written as a number so that the sums below stay independent of sizeof; the assertion above
// ensures it is the real pointer width.
constexpr std::size_t P = 8;
// Each head size is stated once here and proven below, first against sizeof and then against the
// sum of its members, so the records that embed a head can use the name.
constexpr std::size_t Resp = 1100;
constexpr std::size_t Req = 852;
constexpr std::size_t Term = 772;
} // namespace TSRecordLayout

static_assert(sizeof(TSMessageNotifyField) == 4 + 128 + 4 + 1024, "TSMessageNotifyField");
// 6 * 64 stands for the six account and name texts from tradeAccount to traderName; the total is
// 1100.
static_assert(sizeof(TSCommonResponseParamsField) == TSRecordLayout::Resp
                  && TSRecordLayout::Resp == 128 + 16 + 4 + 128 + 32 + 256 + 16 + 6 * 64 + 4 + 128 + 4,
              "TSCommonResponseParamsField");
static_assert(sizeof(TSCommonRequestParamsField) == TSRecordLayout::Req
                  && TSRecordLayout::Req == 128 + 64 + 16 + 256 + 64 + 32 + 64 + 64 + 32 + 128 + 4,
              "TSCommonRequestParamsField");
static_assert(sizeof(TSTerminalParamField) == TSRecordLayout::Term
                  && TSRecordLayout::Term == 64 + 128 + 64 + 128 + 64 + 64 + 4 + 256,
              "TSTerminalParamField");
static_assert(sizeof(TSUserParamField) == 64 + 4 + TSRecordLayout::Term, "TSUserParamField");

// The sum follows the member order, 900 in total. It proves the size and not the order: swapping
// two members of equal width leaves it unchanged.
static_assert(sizeof(TSEntrustEntityField)
                  == 16 + 4 + 16 + 4 + 4 + 8 + 8 + 16 + 8 + 128 + 64 + 4 + 4 + 8 + 8 + 128 + 4 + 128 + 8 + 8 + 4 + 64
                         + 8 + 128 + 64 + 8 + 4 + 4 + 4 + 4 + 32,
              "TSEntrustEntityField");
static_assert(sizeof(TSExecutionEntityField)
                  == 16 + 4 + 4 + 16 + 64 + 128 + 64 + 8 + 8 + 8 + 4 + 4 + 128 + 8 + 64,
              "TSExecutionEntityField");
static_assert(sizeof(TSQueryEntrustReplyField)
                  == TSRecordLayout::Resp + 4 + TSRecordLayout::P + 128 + 4 + 4 + 128 + 16 + 4 + 4,
              "TSQueryEntrustReplyField");
static_assert(sizeof(TSQueryExecutionReplyField)
                  == TSRecordLayout::Resp + 4 + TSRecordLayout::P + 128 + 4 + 4 + 128 + 16 + 4,
              "TSQueryExecutionReplyField");
static_assert(sizeof(TSSingleEntrustReplyField)
                  == TSRecordLayout::Resp + 4 + 4 + 16 + 128 + 4 + 8 + 16 + 4 + 8 + 8 + 4 + 4 + 8 + 8 + 8 + 8 + 4
                         + 128 + 4 + 64 + 8 + 128 + 128 + 8,
              "TSSingleEntrustReplyField");
static_assert(sizeof(TSSingleCancellationReplyField) == TSRecordLayout::Resp + 128 + 128 + 64 + 8,
              "TSSingleCancellationReplyField");

// 9 * 8 covers the doubles from totalQuantity to initialQuantity: 116 + 72 + 64 + 8 + 128 = 388.
static_assert(sizeof(TSShareEntityField) == 16 + 32 + 64 + 4 + 9 * 8 + 64 + 8 + 128, "TSShareEntityField");
static_assert(sizeof(TSQueryStockReplyField) == TSRecordLayout::Resp + 4 + TSRecordLayout::P,
              "TSQueryStockReplyField");
static_assert(sizeof(TSFundEntityField) == 64 + 4 + 4 + 11 * 8 + 8 + 128, "TSFundEntityField");
// Uses sizeof of the embedded record, whose own size was checked just before, so an error is
// reported once for the record that caused it and not hidden in a long sum.
static_assert(sizeof(TSQueryBalanceReplyField) == TSRecordLayout::Resp + sizeof(TSFundEntityField),
              "TSQueryBalanceReplyField");
// 64 + 26 * 8 = 272; a further double needs the factor raised to 27.
static_assert(sizeof(TSCreditBalanceInfoField) == 64 + 26 * 8, "TSCreditBalanceInfoField");
static_assert(sizeof(TSQueryCreditBalanceReplyField) == TSRecordLayout::Resp + sizeof(TSCreditBalanceInfoField),
              "TSQueryCreditBalanceReplyField");
static_assert(sizeof(TSCashFundAssetField) == 64 + 3 * 8, "TSCashFundAssetField");
static_assert(sizeof(TSQueryFundAssetsReplyField) == TSRecordLayout::Resp + sizeof(TSCashFundAssetField),
              "TSQueryFundAssetsReplyField");
static_assert(sizeof(TSQueryMaxOrderQtyReplyField) == TSRecordLayout::Resp + 8 + 8, "TSQueryMaxOrderQtyReplyField");

static_assert(sizeof(TSAlgoTaskEntityField)
                  == 4 + 4 + 16 + 8 + 8 + 4 + 4 + 4 + 32 + 8 + 4 + 64 + 64 + 8 + 8 + 2048 + 8 + 8 + 8 + 4 + 128 + 64
                         + 16 + 64 + 64 + 256 + 128 + 64 + 64 + 4,
              "TSAlgoTaskEntityField");
static_assert(sizeof(TSQueryAlgoTaskReplyField) == TSRecordLayout::Resp + 4 + 8 + TSRecordLayout::P,
              "TSQueryAlgoTaskReplyField");
static_assert(sizeof(TSAlgoTaskReplyFiled)
                  == TSRecordLayout::Resp + 4 + 4 + 16 + 8 + 8 + 4 + 4 + 4 + 8 + 4 + 64 + 64 + 8 + 8 + 2048 + 8 + 8 + 4
                         + 128 + 64 + 64 + 32 + 4,
              "TSAlgoTaskReplyFiled");
static_assert(sizeof(TSAlgoOperateReplyField)
                  == TSRecordLayout::Resp + 4 + 64 + 4 + 16 + 4 + 8 + 8 + 8 + 8 + 2048 + 64 + 4 + 128,
              "TSAlgoOperateReplyField");
static_assert(sizeof(TSAlgoStrategyTypeField) == 64 + 512 + 2048 + 64 + 64 + 8 + 64, "TSAlgoStrategyTypeField");
static_assert(sizeof(TSQueryAlgoStrategyTypeReplyField) == 8 + 256 + 4 + TSRecordLayout::P,
              "TSQueryAlgoStrategyTypeReplyField");

static_assert(sizeof(TSTradingUserInfoField)
                  == 64 + 64 + 4 + 8 + 64 + 64 + 128 + 4 + 4 + 128 + 64 + 8 + 4 + 64 + 4 + 4,
              "TSTradingUserInfoField");
// The two widths of 1 are reserved and loginStatus. Without packing the compiler would pad after
// both.
static_assert(sizeof(TSFundAccountField)
                  == 64 + 8 + 64 + 64 + 128 + 4 + 4 + 128 + 1 + 128 + 4 + 4 + 1 + 256 + 4,
              "TSFundAccountField");
static_assert(sizeof(TSFuncField) == 4 + 64 + 4 + 128 + 128 + 4 + 4, "TSFuncField");
static_assert(sizeof(TSStockAccountField) == 64 + 64 + 4, "TSStockAccountField");
static_assert(sizeof(TSLoginReplyField)
                  == 8 + 256 + sizeof(TSTradingUserInfoField) + 4 + TSRecordLayout::P + 4 + TSRecordLayout::P,
              "TSLoginReplyField");
static_assert(sizeof(TSQueryFuncListReplyField) == 4 + 256 + 4 + TSRecordLayout::P, "TSQueryFuncListReplyField");
static_assert(sizeof(TSFundAccLoginReplyField) == 4 + 256 + 4 + 4 + TSRecordLayout::P + 64 + 4 + 32 + 128 + 4,
              "TSFundAccLoginReplyField");
static_assert(sizeof(TSValidateFundAccPwdReplyField) == 4 + 256 + 64 + 32, "TSValidateFundAccPwdReplyField");
static_assert(sizeof(TSTradingUserInfoUpdateReplyField) == 4 + 256, "TSTradingUserInfoUpdateReplyField");
static_assert(sizeof(TSLogoutReplyField) == 4 + 256, "TSLogoutReplyField");
static_assert(sizeof(TSNoLoginReplyField) == 64 + 8 + 4 + 256, "TSNoLoginReplyField");
static_assert(sizeof(TSBizHeartbeatField) == 64 + 128 + 8 + 256 + 6 + 16, "TSBizHeartbeatField");

static_assert(sizeof(TSMdcSecurityInfoField) == 4 + 64 + 4 + 16 + 64 + 32 + 4 + 4 + 64 + 64 + 64,
              "TSMdcSecurityInfoField");
static_assert(sizeof(TSQueryMdcSecurityInfoReplyField) == 4 + 256 + TSRecordLayout::P + 4,
              "TSQueryMdcSecurityInfoReplyField");
// The size check alone cannot catch a change of order here, since 8 + 4 equals 4 + 8, so the
// offsets are compared as well.
static_assert(offsetof(TSQueryMdcSecurityInfoReplyField, mdcSecurityInfo)
                  < offsetof(TSQueryMdcSecurityInfoReplyField, count),
              "the item pointer lies before the count");
static_assert(sizeof(TSSubjectInfoField) == 4 + 16 + 8 + 1 + 1 + 1 + 1 + 128 + 8 + 8, "TSSubjectInfoField");
static_assert(sizeof(TSQueryCreditSubjectsReplyField) == TSRecordLayout::Resp + 4 + TSRecordLayout::P,
              "TSQueryCreditSubjectsReplyField");
// 4 * 8 stands for the opening and repaid figures and 6 * 8 for those from Commission to
// creditInterestPaid, with the two dates between them.
static_assert(sizeof(TSContractInfoField) == 64 + 4 + 16 + 4 + 4 * 8 + 8 + 8 + 6 * 8 + 8, "TSContractInfoField");
static_assert(sizeof(TSQueryCreditContractInfoReplyField) == TSRecordLayout::Resp + 8 + TSRecordLayout::P,
              "TSQueryCreditContractInfoReplyField");
static_assert(sizeof(TSMarginSecuritiesLendingMinLimitInfoField) == 4 + 16 + 8 + 8 + 4 + 4 + 4,
              "TSMarginSecuritiesLendingMinLimitInfoField");
static_assert(sizeof(TSQueryMarginSecuritiesLendingMinLimitReplyField) == TSRecordLayout::Resp + 8 + TSRecordLayout::P,
              "TSQueryMarginSecuritiesLendingMinLimitReplyField");
static_assert(sizeof(TSFundAccRelationField) == 4 + 4 * 64, "TSFundAccRelationField");
static_assert(sizeof(TSQueryFundAccRelationReplyField) == TSRecordLayout::Resp + 8 + TSRecordLayout::P,
              "TSQueryFundAccRelationReplyField");
static_assert(sizeof(TSQueryCustCreditInfoReplyField) == TSRecordLayout::Resp + 7 * 8,
              "TSQueryCustCreditInfoReplyField");
// Each single 1 is a bool, six in all; the total is 1298.
static_assert(sizeof(TSQueryStrategyApiConfigReplyField)
                  == 4 + 256 + 64 + 1 + 1 + 8 + 1 + 256 + 1 + 64 + 128 + 256 + 1 + 1 + 256,
              "TSQueryStrategyApiConfigReplyField");

static_assert(sizeof(TSNewSharesInfoField) == 4 + 16 + 32 + 4 + 8 + 8 + 8 + 4, "TSNewSharesInfoField");
static_assert(sizeof(TSQueryNewSharesInfoReplyField) == TSRecordLayout::Resp + 16 + 4 + 4 + TSRecordLayout::P,
              "TSQueryNewSharesInfoReplyField");
static_assert(sizeof(TSNewSharesMatchingNoInfoField) == 16 + 64 + 64 + 64 + 64 + 4 + 4 + 20 + 64,
              "TSNewSharesMatchingNoInfoField");
static_assert(sizeof(TSQueryNewSharesMatchingNoReplyField) == TSRecordLayout::Resp + 16 + 4 + 4 + TSRecordLayout::P,
              "TSQueryNewSharesMatchingNoReplyField");
static_assert(sizeof(TSNewSharesPurchaseQuotaInfoField) == 16 + 4 + 64 + 8 + 8, "TSNewSharesPurchaseQuotaInfoField");
static_assert(sizeof(TSQueryNewSharesPurchaseQuotaReplyField) == TSRecordLayout::Resp + 16 + 4 + TSRecordLayout::P,
              "TSQueryNewSharesPurchaseQuotaReplyField");
static_assert(sizeof(TSNewWinningLotInfoField) == 16 + 64 + 64 + 4 + 64 + 64 + 4 + 8 + 8 + 4 + 64,
              "TSNewWinningLotInfoField");
static_assert(sizeof(TSQueryNewSharesWinningLotReplyField) == TSRecordLayout::Resp + 16 + 4 + 4 + TSRecordLayout::P,
              "TSQueryNewSharesWinningLotReplyField");
static_assert(sizeof(TSNewSharesPurchaseReplyField) == TSRecordLayout::Resp + 4 + 16 + 128 + 8 + 8 + 64,
              "TSNewSharesPurchaseReplyField");
static_assert(sizeof(TSBankAccountField) == 32 + 64 + 64, "TSBankAccountField");
static_assert(sizeof(TSBankSecTransferCustBankQueryReplyField) == TSRecordLayout::Resp + 4 + TSRecordLayout::P,
              "TSBankSecTransferCustBankQueryReplyField");
static_assert(sizeof(TSBankSecTransferRecordField) == 64 + 4 + 8 + 32 + 64 + 64 + 4 + 32 + 128 + 64 + 64 + 64,
              "TSBankSecTransferRecordField");
static_assert(sizeof(TSBankSecTransferQueryReplyField) == TSRecordLayout::Resp + 4 + TSRecordLayout::P,
              "TSBankSecTransferQueryReplyField");
static_assert(sizeof(TSBankSecTransferReplyField) == TSRecordLayout::Resp + 64, "TSBankSecTransferReplyField");
static_assert(sizeof(TSTransferRecordField) == 64 + 64 + 8 + 4 + 64 + 4 + 128 + 4 + 64 + 4, "TSTransferRecordField");
static_assert(sizeof(TSTransferQueryReplyField) == TSRecordLayout::Resp + 4 + TSRecordLayout::P,
              "TSTransferQueryReplyField");
static_assert(sizeof(TSTransferReplyField) == TSRecordLayout::Resp + 64 + 4 + 8, "TSTransferReplyField");

static_assert(sizeof(TSPMReply) == 8 + 256, "TSPMReply");
static_assert(sizeof(TSPortfolioInfoField) == 32 + 64 + 64 + 4 + 4 + 128, "TSPortfolioInfoField");
static_assert(sizeof(TSPortfolioInfoReplyField) == 8 + 256 + 4 + TSRecordLayout::P, "TSPortfolioInfoReplyField");
static_assert(sizeof(TSPortfolioDetailField) == 32 + 16 + 32 + 4 + 4 + 8 + 8, "TSPortfolioDetailField");
static_assert(sizeof(TSPortfolioDetailReplyField) == 8 + 256 + 4 + TSRecordLayout::P, "TSPortfolioDetailReplyField");
static_assert(sizeof(TSPortfolioInstanceDetailField)
                  == 64 + 32 + 64 + 8 + 16 + 4 + 4 + 32 + 4 + 8 + 4 + 8 + 4 + 128 + 4 + 4,
              "TSPortfolioInstanceDetailField");
// Only the pointer to the order lines is counted, 8 bytes, whatever the number of lines behind it.
static_assert(sizeof(TSPortfolioInstanceField)
                  == 64 + 32 + 64 + 32 + 4 + 8 + 4 + 8 + 4 + 128 + 64 + 4 + 4 + 4 + 4 + TSRecordLayout::P + 4,
              "TSPortfolioInstanceField");
static_assert(sizeof(TSInstanceIdSlot) == 64, "TSInstanceIdSlot");
static_assert(sizeof(TSPortfolioInstanceReplyField) == 8 + 256 + 4 + TSRecordLayout::P + 4 + TSRecordLayout::P,
              "TSPortfolioInstanceReplyField");

static_assert(sizeof(TSLoginParamField) == 64 + 64 + TSRecordLayout::Term + 4, "TSLoginParamField");
static_assert(sizeof(TSLogoutParamField) == 64 + TSRecordLayout::Term + 4, "TSLogoutParamField");
static_assert(sizeof(TSQueryFuncListField) == 64, "TSQueryFuncListField");
static_assert(sizeof(TSQueryMdcSecurityInfoField) == 64, "TSQueryMdcSecurityInfoField");
static_assert(sizeof(TSTradingUserInfoUpdateField) == 64 + TSRecordLayout::Term + sizeof(TSTradingUserInfoField),
              "TSTradingUserInfoUpdateField");
static_assert(sizeof(TSValidateFundAccPwdField) == 64 + 64 + 64 + 32 + 256, "TSValidateFundAccPwdField");
static_assert(sizeof(TSFundAccLoginField) == 64 + 64 + 64 + TSRecordLayout::Term + 32 + 4, "TSFundAccLoginField");
static_assert(sizeof(TSQueryStrategyApiConfigField) == TSRecordLayout::Req, "TSQueryStrategyApiConfigField");
static_assert(sizeof(TSQueryFundAccRelationField) == TSRecordLayout::Req, "TSQueryFundAccRelationField");

// 32 is the reserved block. With the 852-byte head the total is 1180.
static_assert(sizeof(TSSingleEntrustField)
                  == TSRecordLayout::Req + 4 + 4 + 16 + 8 + 8 + 4 + 4 + 32 + 4 + 16 + 8 + 8 + 4 + 4 + 64 + 8 + 128 + 4,
              "TSSingleEntrustField");
static_assert(sizeof(TSSingleCancellationField) == TSRecordLayout::Req + 4 + 128 + 128 + 64 + 4 + 4,
              "TSSingleCancellationField");
static_assert(sizeof(TSQueryMaxOrderQtyField) == TSRecordLayout::Req + 16 + 4 + 16 + 4 + 4 + 8 + 4 + 4,
              "TSQueryMaxOrderQtyField");
static_assert(sizeof(TSQueryBalanceField) == TSRecordLayout::Req + 4, "TSQueryBalanceField");
static_assert(sizeof(TSQueryStockField) == TSRecordLayout::Req + 16 + 4, "TSQueryStockField");
static_assert(sizeof(TSQueryEntrustField) == TSRecordLayout::Req + 128 + 16 + 4 + 4 + 4 + 128 + 4,
              "TSQueryEntrustField");
static_assert(sizeof(TSQueryExecutionField) == TSRecordLayout::Req + 16 + 4 + 8 + 128 + 4, "TSQueryExecutionField");
static_assert(sizeof(TSQueryCreditSubjectsField) == TSRecordLayout::Req + 16 + 4, "TSQueryCreditSubjectsField");
static_assert(sizeof(TSQueryCreditContractInfoField) == TSRecordLayout::Req + 4, "TSQueryCreditContractInfoField");
static_assert(sizeof(TSQueryMarginSecuritiesLendingMinLimitField) == TSRecordLayout::Req + 4,
              "TSQueryMarginSecuritiesLendingMinLimitField");
static_assert(sizeof(TSQueryFundAssetsField) == TSRecordLayout::Req, "TSQueryFundAssetsField");
static_assert(sizeof(TSQueryCustCreditInfoField) == TSRecordLayout::Req, "TSQueryCustCreditInfoField");

static_assert(sizeof(TSAlgoTaskField)
                  == TSRecordLayout::Req + 4 + 16 + 8 + 8 + 4 + 4 + 64 + 64 + 8 + 8 + 2048 + 64 + 64 + 4,
              "TSAlgoTaskField");
static_assert(sizeof(TSAlgoOperateFiled) == TSRecordLayout::Req + 4 + 4 + 4 + 8 + 8 + 8 + 8 + 2048 + 64,
              "TSAlgoOperateFiled");
static_assert(sizeof(TSQueryAlgoTaskField) == TSRecordLayout::Req + 4 + 16 + 4 + 4, "TSQueryAlgoTaskField");
static_assert(sizeof(TSQueryAlgoStrategyTypeField) == 64 + TSRecordLayout::Term, "TSQueryAlgoStrategyTypeField");
static_assert(sizeof(TSPortfolioInfoParamField)
                  == sizeof(TSUserParamField) + sizeof(TSPortfolioInfoField) + 32 + 64 + 4 + 128,
              "TSPortfolioInfoParamField");
// Two separate pairs of count and pointer are included: 840 + 4 + 8 + 32 + 4 + 8 + 64 = 960.
static_assert(sizeof(TSPortfolioDetailParamField)
                  == sizeof(TSUserParamField) + 4 + TSRecordLayout::P + 32 + 4 + TSRecordLayout::P + 64,
              "TSPortfolioDetailParamField");
static_assert(sizeof(TSPortfolioInstanceParamField) == sizeof(TSUserParamField) + 4 + TSRecordLayout::P + 64 + 64,
              "TSPortfolioInstanceParamField");
static_assert(sizeof(TSNewSharesPurchaseField) == TSRecordLayout::Req + 16 + 4 + 64 + 8 + 8 + 64 + 128,
              "TSNewSharesPurchaseField");
static_assert(sizeof(TSQueryNewSharesMatchingNoField) == TSRecordLayout::Req + 16 + 4 + 64 + 64,
              "TSQueryNewSharesMatchingNoField");
static_assert(sizeof(TSQueryNewSharesWinningLotField) == TSRecordLayout::Req + 16 + 4 + 64 + 64,
              "TSQueryNewSharesWinningLotField");
static_assert(sizeof(TSQueryNewSharesInfoField) == TSRecordLayout::Req + 16 + 4 + 16 + 4 + 4,
              "TSQueryNewSharesInfoField");
static_assert(sizeof(TSQueryNewSharesPurchaseQuotaField) == TSRecordLayout::Req + 16 + 4,
              "TSQueryNewSharesPurchaseQuotaField");
static_assert(sizeof(TSBankSecTransferReqField) == TSRecordLayout::Req + 4 + 32 + 64 + 8 + 32 + 32 + 64,
              "TSBankSecTransferReqField");
static_assert(sizeof(TSTransferReqField) == TSRecordLayout::Req + 4 + 4 + 8 + 64, "TSTransferReqField");
static_assert(sizeof(TSBankSecTransferCustBankQueryReqField) == TSRecordLayout::Req
                  && sizeof(TSBankSecTransferQueryReqField) == TSRecordLayout::Req
                  && sizeof(TSTransferQueryReqField) == TSRecordLayout::Req,
              "common part alone");

// The offset check fixes the border between the identification and the totals, which the size of
// 168 alone would not do.
static_assert(sizeof(TSEntrustAmountByDealField) == 144 + 8 + 8 + 8
                  && offsetof(TSEntrustAmountByDealField, totalDealQty) == 144,
              "TSEntrustAmountByDealField");

// Holds for three representative records, among them ones with item pointers. A member with its
// own copy or destructor code, such as a string class, would break it. The byte copy duplicates
// the pointers, not the items they lead to.
static_assert(std::is_trivially_copyable<TSEntrustEntityField>::value
                  && std::is_trivially_copyable<TSLoginReplyField>::value
                  && std::is_trivially_copyable<TSPortfolioInstanceReplyField>::value,
              "gateway records are copied byte for byte");
