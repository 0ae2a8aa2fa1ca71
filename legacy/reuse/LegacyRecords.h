#pragma once

// Records of the older views: the Kal family (integer codes, natural alignment), the older plain family (code
// texts, 1-byte packed) and the account and security records. Texts are NUL-terminated UTF-8 unless a member
// says otherwise; a reader stops at the member's width when no NUL comes first. Every record is trivially
// copyable and holds no pointer; a zero-filled record is an empty one.

#include <cstdint>
#include <type_traits>

// Codes of the Kal family's integer members.
namespace VexKal {

enum MarketCode : int32_t {
    NONE = 0,
    SH = 1,
    SZ = 2,
    SHB = 3,
    SZB = 4,
    SBA = 5,
    SBB = 6,
    SK = 8,
    OTC = 9,
    SGG = 10,
    ALL_MARKET = 100,
    XSHG = 101,
    XSHE = 102,
};

enum OrderStatus : int32_t {
    UN_REPORTED = 0,
    PENDING_BIDDING = 1,
    NEW = 2,
    BID_PENDING_CANCEL = 3,
    PENDING_CANCEL = 4,
    PARTIAL_CANCELED = 5,
    FIELD_CANCELING = 6,
    PARTIAL_FILLED = 7,
    FILLED = 8,
    EXPIRED = 9,
    FLOOR_CANCELING = 10,
    PARTIAL_CANCELING = 11,
    PARTIAL_PENDING_CANCEL = 12,
    CONFIRMED = 13,
    REJECTED = 14,
    PENDING_AUDIT = 15,
    ACCEPTED = 16,
    PARTFILLED_PARTCANCELED = 17,
    CANCELED = 18,
};

enum OrderType : int32_t {
    NULL_TYPE = 0,
    MARKET = 1,
    LIMIT = 2,
    SZ_OP_OPTIMAL = 3,
    SZ_OPTIMAL = 4,
    SZ_REST_CANCEL = 5,
    MAX_LVL5_CANCEL = 6,
    SZ_FULL_DEAL_CANCEL = 7,
    SH_MAX_LVL5_LIMIT = 8,
    OPTIMAL = 9,
    MARKET2LIMIT = 10,
};

enum Side : int32_t {
    INVALID_SIDE = 0,
    BUY = 1,
    SELL = 2,
    SELL_REPO = 3,
    ANTI_REPO = 4,
    CONVERT = 5,
    SELL_BACK = 6,
    PRE_BUY = 7,
    PRE_SELL = 8,
    SUBSCRIBE = 9,
    REDEEM = 10,
    LEND = 11,
    BORROW = 12,
    ALL_SIDE = 99,
};

enum ExecType : int32_t {
    INVALID_EXEC = 0,
    NEW_ORDER = 1,
    INTER_EXEC = 2,
    CANCEL = 3,
    REJECT = 8,
    FILL = 9,
};

} // namespace VexKal

// Order of the Kal family. Times held as numbers read yyyyMMddhhmmss in their first fourteen digits.
struct VexKalOrder
{
    char tradeAccount[64];
    char fundAccount[64];
    int32_t marketCode;
    char securityCode[32];
    uint64_t entrustNo;
    uint64_t origEntrustNo; // an order that refers to another one; never listed
    uint64_t transactTime;
    int32_t ordStatus;
    double entrustPrice;
    double dealPrice; // may be NaN
    double entrustQuantity;
    int32_t orderType;
    int32_t side;
    double cumQty;
    int32_t rejectReasonCode;
    char ordRejReason[128];
    char instanceId[64];
    char clientSeqId[64];
};

// Execution of the Kal family.
struct VexKalDeal
{
    int32_t marketCode;
    char securityCode[32];
    uint64_t entrustNo;
    double dealPrice;
    double dealQuantity;
    char dealTime[32]; // Latin-1 digits
    char dealNo[64]; // Latin-1
    int32_t orderType;
    int32_t execType;
    char instanceId[64];
    char tradeAccount[64];
    char fundAccount[64];
};

// Position of the Kal family.
struct VexKalShare
{
    char securityCode[32];
    int32_t marketCode;
    double availableQuantity;
    double marketValue;
    double floatPl;
    double costPrice;
    double totalQuantity;
    char tradeAccount[64];
    char fundAccount[64];
};

#pragma pack(push, 1)

// Order of the older plain family. Status codes: 0 reported, 1 partially filled, 2 filled, 3 partially filled
// with the rest cancelled, 4 cancelled, 5 partially cancelled, 8 void, 9 not reported, 10 waiting to be
// reported, 11 cancel pending, 12 partially filled with a cancel pending; 6 and 7 mean nothing.
struct VexOrder
{
    char custId[64];
    char fundAccount[64];
    char tradeAccount[64];
    char securityCode[32];
    uint32_t marketCode; // 101 Shanghai exchange, 102 Shenzhen exchange
    char stockAcc[64];
    char side[2]; // "1" buy, "2" sell, "3" repo, "4" reverse repo
    char orderType[32]; // "1" market, "2" limit
    int32_t ordStatus;
    uint64_t transactTime;
    double entrustPrice;
    double dealPrice;
    double entrustQuantity;
    double cumQty;
    uint64_t entrustNo;
    uint64_t clientSeqId;
    uint64_t origEntrustNo;
    int32_t rejectReasonCode;
};

// Execution of the older plain family.
struct VexDeal
{
    char custId[64];
    char fundAccount[64];
    char tradeAccount[64];
    char securityCode[32];
    uint32_t marketCode;
    char orderType[32]; // "1" market, "2" limit
    char execType[8]; // "0" new order, "1" internal execution, "4" cancelled, "8" rejected, "F" filled
    char dealNo[64];
    uint64_t entrustNo;
    uint64_t dealTime;
    double dealPrice;
    double dealQuantity;
};

// Position of the older plain family.
struct VexPosition
{
    char custId[64];
    char fundAccount[64];
    char tradeAccount[64];
    double costPrice;
    char securityCode[32];
    uint32_t marketCode;
    double totalQuantity;
    double availableQuantity;
};

#pragma pack(pop)

// A fund account. The password member keeps the record's layout; the library never fills, reads or shows it.
struct TCFundAccount
{
    char Account[64];
    int64_t BranchNo;
    char Password[64];
    int32_t RiskLevel;
    char Currency[64];
    char CompanyId[64];
    char ProductId[64];
    char ProductName[128];
};

struct TCProduct
{
    char CompanyId[64];
    char CompanyName[128];
    char ProductId[64];
    char ProductName[64];
};

// The logged-in trading user; as with TCFundAccount, the password member stays empty.
struct TCTradingUserInfo
{
    char UserName[64];
    char Password[64];
    char EmployeeName[64];
    char CompanyId[64];
    char CompanyName[128];
    int32_t UserID;
};

struct TCStockAccount
{
    char StockAccount[64];
    char FundAccount[64];
    int32_t ExchangeType;
};

// SecurityType 2 stock, 3 fund, 4 bond; MarketCode 101 Shanghai, 102 Shenzhen; FinStatus and SloStatus 0 when
// the security is a margin-financing or securities-lending target.
struct TCSecurityInfo
{
    int32_t SecurityType;
    char SecuritySubType[64];
    int32_t MarketCode;
    char StockCode[64];
    char CnCode[64];
    char StockName[64];
    int32_t FinStatus;
    int32_t SloStatus;
    char OptionContractId[64];
    char OptionContractMultiplierUnit[64];
};

static_assert(std::is_trivially_copyable<VexKalOrder>::value && std::is_trivially_copyable<VexOrder>::value
        && std::is_trivially_copyable<VexKalDeal>::value && std::is_trivially_copyable<VexDeal>::value
        && std::is_trivially_copyable<VexKalShare>::value && std::is_trivially_copyable<VexPosition>::value,
    "records are copied whole");
