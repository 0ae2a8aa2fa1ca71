#pragma once

// Programming interface of hvtradeapi, the standalone trade client (no Qt). A program creates one session with
// CTradelink::createTradeApi, then calls init(address, port), registerSpi, connect(reconnect, ssl), waits for
// onMessageNotify with type 0, calls login, and then sends its requests; destroy comes last, and
// destroyTradeApi frees the object.
//
// Production needs TLS (connect(reconnect, true)): the password cipher's key is built into every copy of this
// library, so only the verified TLS link keeps a login private. TLS always verifies the gateway's certificate
// chain and host name against the platform's roots plus the CA file of setTradeApiSettings; nothing turns that
// off. The logout carries the password only over such a link.
//
// Records cross the boundary as plain structures with 1-byte packing; texts are NUL-terminated and cut at their
// width minus one byte. A record handed to an operation is read during the call only; a record handed to a
// callback, and every array it points to, belongs to the library and is valid only during that call. The two
// arrays that login returns belong to the caller: free them with freeLoginAccountInfo.
//
// Results: 0 means handed to the transport (for login and transfer: done); TC_NOT_CONNECTED (-1) also when the
// transport dropped the request (the link went down meanwhile, or the gateway took no data for the transport's send
// wait), which is logged: a request answered 0 has left or is on its way. The negative codes are below, and
// getErrorMsg gives their texts (GBK); login and transfer also return the gateway's own code, whose text is the
// session's last error text. init and registerSpi raise std::invalid_argument on bad arguments; the credit order
// and the credit contract query raise std::domain_error "netHandle is nullptr" without a transport.
//
// Threads: operations may be called from any thread. onMessageNotify runs on the transport's notify thread;
// every other callback on the session's one callback thread, in arrival order. A callback may send requests; it
// must not call destroy. login and transfer wait at most 5 s per awaited reply.

#include <cstdint>

#define HVTRADEAPI_EXPORT __attribute__((visibility("default")))

enum TCResultCode : int32_t {
    TC_OK = 0,
    TC_NOT_CONNECTED = -1,
    TC_NOT_LOGGED_IN = -2,
    TC_LOGIN_TIMEOUT = -3,
    TC_ROLE_TIMEOUT = -4,
    TC_WRONG_ROLE = -5,
    TC_BINDING_TIMEOUT = -6,
    TC_NO_TRADE_ACCOUNT = -7,
    TC_TRADE_ACCOUNT_TIMEOUT = -8,
    TC_TRANSFER_TIMEOUT = -9,
    TC_NOT_INITIALISED = -10,
    TC_GATEWAY_ERROR = -99,
};

#pragma pack(push, 1)

// ---- Connection notices --------------------------------------------------------------------------------------

// type: 0 connected; 1 closed on request; 10 connection failed, no retry; 11 a write failed; 14 the connection
// closed on a socket error.
struct TCMessageNotify
{
    int32_t type;
    char ip[1024];
    int32_t port;
    char text[1024];
};

// ---- Account manager -----------------------------------------------------------------------------------------

struct TCUserReq
{
    char userName[64];
    int32_t roleType;
};

struct TCLoginReq
{
    char userName[64];
    char password[128]; // clear text up to its NUL; enciphered for the login, never logged
};

struct TCLogoutReply
{
    int64_t retCode;
    char retErrorInfo[512];
};

struct TCBizHeartbeatReply
{
    char userName[64];
    int64_t retCode;
    char errorInfo[512];
    char kpmrSiteNo[8];
};

struct TCMdcSecurityInfoField
{
    int32_t securityType;
    char securitySubType[64];
    int32_t exchangeType;
    char stockCode[64];
    char cnCode[64];
    char stockName[64];
    int32_t finStatus;
    int32_t sloStatus;
    char optionContractId[64];
    char optionContractMultiplierUnit[64];
};

struct TCMdcSecurityInfoReply
{
    int64_t retCode;
    char retErrorInfo[512];
    TCMdcSecurityInfoField *items;
    int32_t count;
};

struct TCStockAccountInfo
{
    char stockAccount[64];
    int32_t exchangeType;
    char currency[64];
};

struct TCTradeAccountInfo
{
    char tradeAccount[64];
    char clientId[64];
    char fundAccount[64];
    int32_t fundAccountType; // 0 for asset property "0", 7 for "7", 999 otherwise
    int32_t stockAccountCount;
    TCStockAccountInfo *stockAccounts;
};

struct TCLoginAccountInfo
{
    char userName[64];
    int32_t roleType;
    int32_t pkTraderUserinfo;
    int32_t tradeAccountCount;
    TCTradeAccountInfo *tradeAccounts;
};

// ---- Common heads of order and query requests and replies ------------------------------------------------------

struct TCCommonRequestField
{
    char custId[64];
    char fundAccount[64];
    char tradeAccount[64];
    char traderName[64];
    char stockAcc[64];
    char assetProp[64];
    char reserved[64];
};

struct TCCommonResponseField
{
    int32_t errorCode;
    char errorMessage[256];
    char custId[64];
    char tradeAccount[64];
    char fundAccount[64];
    char stockAcc[64];
    char traderName[64];
    int32_t counterType;
    char assetProp[128];
};

// ---- Orders and queries --------------------------------------------------------------------------------------

struct TCEntrustReq
{
    TCCommonRequestField head;
    int32_t marketCode;
    char securityCode[64];
    double entrustPrice;
    double entrustQuantity;
    int32_t orderType;
    int32_t side;
    int32_t businessType;
    double stopPrice;
    int32_t tradeCurrency;
    char instanceId[64];
    char subInstanceId[64];
    char kalOrderNo[64];
};

struct TCCreditEntrustReq
{
    TCCommonRequestField head;
    int32_t businessType;
    int32_t marketCode;
    char securityCode[64];
    double entrustPrice;
    double entrustQuantity;
    int32_t orderType;
    int32_t side;
    int32_t enforceFlag;
    int32_t circulationType;
    char destPbuID[64];
    char destStockAccount[64];
    int32_t repayWay;
    double payValue;
    char instanceId[64];
    char subInstanceId[64];
    char kalOrderNo[64];
};

struct TCSingleCancellationReq
{
    TCCommonRequestField head;
    int64_t entrustNo;
    char kalOrderNo[64];
};

struct TCQueryFundReq
{
    TCCommonRequestField head;
    int32_t currency;
};

struct TCQueryStockReq
{
    TCCommonRequestField head;
    int32_t businessType;
    char securityCode[64];
    int32_t marketCode;
};

// Capacity of the paging positions of the order and execution queries; positionNum entries are read.
#define TC_MAX_POSITIONS 64

struct TCQueryEntrustReq
{
    TCCommonRequestField head;
    int64_t entrustNo;
    char securityCode[64];
    int32_t marketCode;
    char instanceId[64];
    char subInstanceId[64];
    int32_t positionNum;
    int32_t positions[TC_MAX_POSITIONS];
};

struct TCQueryExecutionReq
{
    TCCommonRequestField head;
    char securityCode[64];
    int32_t marketCode;
    int32_t currency;
    char instanceId[64];
    char subInstanceId[64];
    int32_t positionNum;
    int32_t positions[TC_MAX_POSITIONS];
};

struct TCQueryCreditContractInfoReq
{
    TCCommonRequestField head;
    char securityCode[64];
    int32_t closeOutFlag;
    int32_t creditIdentification;
    int64_t openingDate;
    char openingSerialNum[64];
};

struct TCEntrustReply
{
    TCCommonResponseField head;
    int32_t marketCode;
    char securityCode[64];
    int64_t entrustNo;
    int64_t origEntrustNo;
    int32_t tradeCurrency;
    int32_t successQuantity;
    double frozenQuantity;
    double frozenAmount;
    int32_t businessType;
    int64_t transactTime;
    int32_t ordStatus;
    double entrustPrice;
    double entrustQuantity;
    int32_t orderType;
    int32_t side;
    int32_t execType;
    double leftQty;
    double cumQty;
    double frozenTradeValue;
    double frozenFee;
    int32_t rejectReasonCode;
    char ordRejReason[512];
    char instanceId[64];
    char subInstanceId[64];
    char kalOrderNo[64];
    int32_t position;
};

struct TCCreditEntrustReply
{
    TCCommonResponseField head;
    char uniqSeqId[64];
    int32_t businessType;
    int32_t marketCode;
    char securityCode[64];
    int64_t entrustNo;
    int64_t origEntrustNo;
    int64_t transactTime;
    int32_t ordStatus;
    double entrustPrice;
    double entrustQuantity;
    int32_t orderType;
    int32_t side;
    int32_t execType;
    double leftQty;
    double cumQty;
    double frozenTradeValue;
    double frozenFee;
    int32_t rejectReasonCode;
    char ordRejReason[512];
    int32_t positionEffect;
    int32_t coveredOrUncovered;
    char accountSubCode[64];
    int32_t enforceFlag;
    char destPbuID[64];
    char destStockAccount[64];
    int32_t repayWay;
    double payValue;
    char instanceId[64];
    char subInstanceId[64];
    char kalOrderNo[64];
    int32_t position;
};

struct TCSingleCancellationReply
{
    TCCommonResponseField head;
    int32_t marketCode;
    char securityCode[64];
    int64_t entrustNo;
    int64_t origEntrustNo;
    int32_t businessType;
    int64_t transactTime;
    int32_t ordStatus;
    double entrustPrice;
    double entrustQuantity;
    int32_t orderType;
    int32_t side;
    int32_t execType;
    double leftQty;
    double cumQty;
    double frozenTradeValue;
    double frozenFee;
    int32_t rejectReasonCode;
    char ordRejReason[512];
    char instanceId[64];
    char subInstanceId[64];
    char kalOrderNo[64];
    int32_t position;
};

struct TCCreditBalanceInfoField
{
    double creditFundBalance;
    double holdMarketValue;
    double totalAssets;
    double fundDebt;
    double shareDebtMarketValue;
    double totalDebt;
    double netAssets;
    double marginRequired;
    double marginPreRequired;
    double maintainsMarginRatio1;
    double maintainsMarginRatio2;
    double marginUsableBalance;
    double realTimeBalance;
    double initBalance;
    double settleUnpayInterest;
    double settleUnpayPenalty;
    double unpayInterest;
    double unpayPenalty;
    double todayOpen;
    double todayRepay;
    double crdSellRequired;
    double crdBuyRequired;
    double crdBuyUnTrade;
    double crdSellUnTrade;
    double tempAdd;
    double tempSub;
    double privateAmountOccupied;
    double publicAmountOccupied;
    double financingSecurityAmount;
    double financingAmount;
    double securityAmount;
    double financingRequiredAmount;
    double securityRequiredAmount;
};

struct TCSharesLiabilityInfoField
{
    double realTimeQty;
    double liabilityMarketValue;
    double initQty;
    double todayOpen;
    double todayRepay;
    double todayLeaves;
    double marginRequired;
    double tempAdd;
    double tempSub;
    double privateAmountOccupied;
    double publicAmountOccupied;
};

struct TCQueryFundReply
{
    TCCommonResponseField head;
    double fundBalance;
    double availableT1;
    double entrustNonDealFrozenAmount;
    double hkAvailableAmount;
    double initLeavesValue;
    int32_t currency;
    char currencyName[64];
    double shAvailableT1;
    double szAvailableT1;
    int64_t timestamp;
    double shFundBalance;
    double szFundBalance;
    double creditSellFrozen;
    bool hasCreditBalanceInfo;
    TCCreditBalanceInfoField creditBalanceInfo;
};

struct TCQueryStockField
{
    char securityCode[64];
    char stockAcc[64];
    int32_t marketCode;
    double availableQuantity;
    double marketValue;
    double floatPl;
    double costPrice;
    double latestPrice;
    double lastInventoryQuantity;
    double lastFloatPl;
    double initialStockQuantity;
    char securityType[8];
    double leftQty;
    TCSharesLiabilityInfoField sharesLiabilityInfo;
};

struct TCQueryStockReply
{
    TCCommonResponseField head;
    int32_t recordNum;
    TCQueryStockField *items;
    double totalMarketValue;
    double totalFloatingPl;
};

struct TCQueryEntrustField
{
    char stockAcc[64];
    char securityCode[64];
    char securityName[64];
    double entrustPrice;
    double entrustQuantity;
    int64_t entrustNo;
    int64_t origEntrustNo;
    double dealQuantity;
    double dealPrice;
    char dealStatusName[32];
    char entrustTime[32];
    char date[32];
    char dealStatus[16];
    int32_t marketCode;
    char entrustBsCategoryFlag[16];
    double withdrawQuantity;
    double dealAmount;
    char entrustSubBusiness[16];
    char entrustMethod[16];
    char withdrawStatus[16];
    double frozenQuantity;
    double frozenAmount;
    double refRate;
    int32_t settlementCurrency;
    int32_t tradeCurrency;
    int32_t businessType;
    char securitySimpName[64];
    int64_t transactTime;
    int32_t ordStatus;
    int32_t execType;
    int32_t orderType;
    int32_t side;
    double leftQty;
    double cumQty;
    double frozenTradeValue;
    double frozenFee;
    int32_t rejectReasonCode;
    char ordRejReason[512];
    char instanceId[64];
    char subInstanceId[64];
    char kalOrderNo[64];
    int32_t position;
};

struct TCQueryEntrustReply
{
    TCCommonResponseField head;
    int32_t recordNum;
    TCQueryEntrustField *items;
};

struct TCQueryExecutionField
{
    char stockAcc[64];
    int64_t serialNo;
    int32_t marketCode;
    char entrustBsType[64];
    char entrustBsName[64];
    char dealCategory[64];
    char dealCategoryName[64];
    char dealType[64];
    char dealTypeName[64];
    char securityCode[64];
    char securityName[64];
    int64_t entrustNo;
    double dealPrice;
    double dealQuantity;
    double dealAmount;
    char dealTime[32];
    char positionStr[64];
    double unfrozenAmount;
    double unfrozenSecurityQuantity;
    char entrustMethod[16];
    char dealNo[64];
    int32_t businessType;
    char securitySimpName[64];
    int32_t orderType;
    int32_t side;
    int32_t ordStatus;
    int32_t execType;
    double entrustPrice;
    double entrustQuantity;
    double cumQty;
    double fee;
    double leftQty;
    char instanceId[64];
    char subInstanceId[64];
    int32_t position;
    int64_t timestamp;
    char kalOrderNo[64];
};

struct TCQueryExecutionReply
{
    TCCommonResponseField head;
    int32_t recordNum;
    TCQueryExecutionField *items;
};

struct TCContractInfoField
{
    char openingSerialNum[64];
    int32_t marketCode;
    char securityCode[64];
    int32_t creditIdentification;
    double openingAmt;
    double tradingAmt;
    double openingQty;
    double openingPrice;
    double repaidAmt;
    double repaidQty;
    int64_t openingDate;
    int64_t expirationDate;
    int32_t interestRateProduct;
    int32_t rollOverNumber;
    double depositRation;
    char associateSerialNum[64];
    int64_t associateDate;
    double unsettledInterest;
    double unsettledDefaultInterest;
    int32_t currency;
    double totalPrincipalLiability;
    double totalInterestLiability;
    double repaidInterest;
    double marginRequired;
    double totalLiabilityQty;
    double totalLiabilityAmt;
    int32_t closeOutFlag;
    int32_t firstUsePrivateAmount;
};

struct TCQueryCreditContractInfoReply
{
    TCCommonResponseField head;
    int64_t recordNum;
    TCContractInfoField *items;
};

// ---- Pushes --------------------------------------------------------------------------------------------------

struct TCEntrustPush
{
    char securityCode[64];
    char securityName[64];
    double entrustPrice;
    double entrustQuantity;
    int64_t entrustNo;
    int64_t origEntrustNo;
    double dealQuantity;
    double dealPrice;
    char dealStatusName[32];
    char entrustTime[32];
    char date[32];
    char dealStatus[16];
    int32_t marketCode;
    char entrustBsCategoryFlag[16];
    double withdrawQuantity;
    double dealAmount;
    char entrustSubBusiness[16];
    char withdrawStatus[16];
    double frozenQuantity;
    double frozenAmount;
    double refRate;
    int32_t settlementCurrency;
    int32_t tradeCurrency;
    int32_t businessType;
    char securitySimpName[64];
    int64_t transactTime;
    int32_t ordStatus;
    int32_t orderType;
    int32_t execType;
    int32_t side;
    double leftQty;
    double cumQty;
    double frozenTradeValue;
    double frozenFee;
    int32_t rejectReasonCode;
    char ordRejReason[512];
    char instanceId[64];
    char subInstanceId[64];
    int32_t position;
    int64_t timestamp;
    char uniqSeqId[64];
    char custId[64];
    char stockAcc[64];
    char traderName[64];
    char tradeAccount[64];
    char fundAccount[64];
    char productId[64];
    char companyId[64];
    char kalOrderNo[64];
    char assetProp[128];
};

struct TCExecutionPush
{
    int64_t serialNo;
    int32_t marketCode;
    char entrustBsType[64];
    char entrustBsName[64];
    char dealCategory[64];
    char dealCategoryName[64];
    char dealType[64];
    char dealTypeName[64];
    char securityCode[64];
    char securityName[64];
    int64_t entrustNo;
    double dealPrice;
    double dealQuantity;
    double dealAmount;
    char dealTime[32];
    char positionStr[64];
    double unfrozenAmount;
    double unfrozenSecurityQuantity;
    char entrustMethod[16];
    char dealNo[64];
    int32_t businessType;
    int32_t orderType;
    int32_t side;
    int32_t ordStatus;
    int32_t execType;
    double entrustPrice;
    double entrustQuantity;
    double cumQty;
    double fee;
    double leftQty;
    char instanceId[64];
    char subInstanceId[64];
    int32_t position;
    int64_t timestamp;
    char uniqSeqId[64];
    char custId[64];
    char stockAcc[64];
    char traderName[64];
    char tradeAccount[64];
    char fundAccount[64];
    char kalOrderNo[64];
    char assetProp[128];
};

struct TCFundPush
{
    double fundBalance;
    double availableT1;
    double shAvailableT1;
    double szAvailableT1;
    double entrustNonDealFrozenAmount;
    double hkAvailableAmount;
    double initLeavesValue;
    int32_t currency;
    char currencyName[64];
    char fundAccount[64];
    char productId[64];
    char companyId[64];
    int64_t timestamp;
    double shFundBalance;
    double szFundBalance;
    bool hasCreditBalanceInfo;
    double creditSellFrozen;
    TCCreditBalanceInfoField creditBalanceInfo;
};

struct TCSharePush
{
    char securityCode[64];
    char securityName[64];
    char stockAcc[64];
    int32_t marketCode;
    double availableQuantity;
    double marketValue;
    double floatPl;
    double costPrice;
    double latestPrice;
    double lastInventoryQuantity;
    double lastFloatPl;
    double initialStockQuantity;
    char securityType[8];
    char securitySimpName[64];
    double leftQty;
    char fundAccount[64];
    char assetProp[128];
    bool hasSharesLiabilityInfo;
    TCSharesLiabilityInfoField sharesLiabilityInfo;
};

struct TCCreditContractInfoPush
{
    char fundAccount[64];
    char custId[64];
    char stockAcc[64];
    TCContractInfoField contractInfo;
    int64_t reserved;
};

// ---- Counter transfers ---------------------------------------------------------------------------------------

struct TCTransferReq
{
    uint64_t clientSeqId;
    char tradeAccount[64];
    char custId[64];
    char partitionTypeFrom[32];
    int32_t partitionIdFrom;
    char partitionTypeTo[32];
    int32_t partitionIdTo;
    double transferAmount;
};

struct TCTransferReply
{
    int32_t errorCode;
    char errorInfo[256];
    uint64_t clientSeqId;
    char tradeAccount[64];
    char custId[64];
};

struct TCTransferQueryReq
{
    uint64_t clientSeqId;
    char tradeAccount[64];
    char custId[64];
    char startDate[64];
    char endDate[64];
    uint64_t queryIndex;
    uint64_t returnNum;
};

struct TCTransferRecordField
{
    char occurDate[64];
    double transferAmount;
    uint64_t clientSeqId;
    char partitionTypeFrom[32];
    int32_t partitionIdFrom;
    char partitionTypeTo[32];
    int32_t partitionIdTo;
    char serialNo[64];
    uint32_t transferResult;
    char transferRemark[512];
};

struct TCTransferQueryReply
{
    int32_t errorCode;
    char errorInfo[256];
    uint64_t clientSeqId;
    char tradeAccount[64];
    char custId[64];
    uint64_t lastIndex;
    uint64_t totalNum;
    uint32_t dataLength;
    TCTransferRecordField *items;
};

struct TCAllFundReq
{
    uint64_t clientSeqId;
    char tradeAccount[64];
    char custId[64];
};

struct TCPartitionFundField
{
    uint32_t partitionId;
    char partitionType[32];
    char partitionName[64];
    double avaiable;
};

struct TCAllFundReply
{
    int32_t errorCode;
    char errorInfo[256];
    uint64_t clientSeqId;
    char tradeAccount[64];
    char custId[64];
    int32_t count;
    TCPartitionFundField *items;
};

#pragma pack(pop)

// Implemented by the caller; the library never owns or deletes it.
class CTradelinkSpi
{
public:
    virtual void onMessageNotify(TCMessageNotify *notify) = 0;
    virtual void onLogoutReply(TCLogoutReply *reply) = 0;
    virtual void onNoLoginReply() = 0;
    virtual void onQueryMDCSecurityInfoReply(TCMdcSecurityInfoReply *reply) = 0;
    virtual void onBizHeartbeatReply(TCBizHeartbeatReply *reply) = 0;
    virtual void onEntrustReply(TCEntrustReply *reply) = 0;
    virtual void onSingleCancellationReply(TCSingleCancellationReply *reply) = 0;
    virtual void onQueryFundReply(TCQueryFundReply *reply) = 0;
    virtual void onQueryStockReply(TCQueryStockReply *reply) = 0;
    virtual void onQueryEntrustReply(TCQueryEntrustReply *reply) = 0;
    virtual void onQueryExecutionReply(TCQueryExecutionReply *reply) = 0;
    virtual void onEntrustPush(TCEntrustPush *push) = 0;
    virtual void onExecutionPush(TCExecutionPush *push) = 0;
    virtual void onFundPush(TCFundPush *push) = 0;
    virtual void onSharePush(TCSharePush *push) = 0;
    virtual void onCreditEntrustReply(TCCreditEntrustReply *reply) = 0;
    virtual void onQueryCreditContractInfoReply(TCQueryCreditContractInfoReply *reply) = 0;
    virtual void onCreditContractInfoPush(TCCreditContractInfoPush *push) = 0;
    virtual void onTransferQueryReply(TCTransferQueryReply *reply) = 0;
    virtual void onAllFundReply(TCAllFundReply *reply) = 0;

protected:
    ~CTradelinkSpi() = default;
};

class HVTRADEAPI_EXPORT CTradelink
{
public:
    // A new, independent session. Free it with destroyTradeApi.
    static CTradelink *createTradeApi();

    // Raises std::invalid_argument "invalid of argument : address or port" for a null or empty address or port 0
    // (the transport is made all the same); a second init only replaces address and port.
    virtual void init(const char *address, int32_t port) = 0;
    // Raises std::invalid_argument "invalid of argument : spi" for null and keeps the earlier object.
    virtual void registerSpi(CTradelinkSpi *spi) = 0;
    // The outcome arrives through onMessageNotify. reconnect: retry every 2 s after a failure or a drop. ssl:
    // TLS with a verified chain and host name. Without a transport (before init, after destroy) does nothing.
    virtual void connect(bool reconnect, bool ssl) = 0;
    // Releases the transport and both threads (queued tasks are dropped, a running one finishes); init may
    // follow. Never from inside a callback.
    virtual void destroy() = 0;
    virtual const char *getErrorMsg(int32_t code) = 0;
    // The whole login conversation: login, role, binding and per bound trading account its trading, fund and
    // stock accounts. `out` is written once the binding has succeeded; free its arrays with freeLoginAccountInfo.
    // A null `out` raises std::invalid_argument "invalid of argument : out" before any request.
    virtual int32_t login(const TCLoginReq &req, TCLoginAccountInfo *out) = 0;
    virtual int32_t sendLogoutReq(const TCLoginReq &req) = 0;
    virtual int32_t sendBizHeartBeatReq(const char *userName) = 0;
    virtual int32_t sendMDCSecurityInfo(const TCUserReq &req) = 0;
    virtual int32_t sendKalEntrustReq(const TCEntrustReq &req) = 0;
    virtual int32_t sendKalSingleCancellationReq(const TCSingleCancellationReq &req) = 0;
    virtual int32_t sendKalQueryFundReq(const TCQueryFundReq &req) = 0;
    virtual int32_t sendKalQueryStockReq(const TCQueryStockReq &req) = 0;
    virtual int32_t sendKalQueryEntrustReq(const TCQueryEntrustReq &req) = 0;
    virtual int32_t sendKalQueryExecutionReq(const TCQueryExecutionReq &req) = 0;
    virtual int32_t sendKalCreditEntrustReq(const TCCreditEntrustReq &req) = 0;
    virtual int32_t sendKalQueryCreditContractInfoReq(const TCQueryCreditContractInfoReq &req) = 0;
    virtual int32_t transfer(const TCTransferReq &req, TCTransferReply *out) = 0;
    virtual int32_t sendTransferQueryReq(const TCTransferQueryReq &req) = 0;
    virtual int32_t sendAllFundReq(const TCAllFundReq &req) = 0;
};

#pragma pack(push, 1)

// Settings of one session; a zero or empty member keeps its default. They apply to the next transport that init
// makes, or at once to one not yet connected.
struct TCTradeApiSettings
{
    char caFile[1024]; // PEM file of CAs trusted beside the platform's roots (TLS)
    int32_t connectTimeoutMs; // default 10000
    int32_t handshakeTimeoutMs; // default 10000
    uint64_t maxRecordBytes; // one reply may expand into at most this many bytes of records; default 256 MiB
    int64_t maxListItems; // and into lists of at most this many items; default 200000
    // Tasks waiting for the callback thread beyond which the queue's size is logged (once per thread): a caller
    // whose callbacks do not keep up shows in the log before memory runs out; default 100000.
    uint64_t callbackQueueReport;
};

// The two callback queues of one session ("hv_syn_thd" for the replies that login and transfer wait for,
// "hv_asyn_thd" for the rest), each bounded by what its tasks hold of received data once parsed (every task counts
// at least what it costs itself).
struct TCQueueState
{
    uint64_t queuedBytes; // held by both queues now
    uint64_t peakQueuedBytes; // the most that one queue has held
    uint64_t heldBack; // times a queue went over its bound and the connection's reading was held back
    // replies handed on without their lists (refused to their callback) for want of room while login or transfer
    // waited for a reply
    uint64_t refusedReplies;
    uint64_t droppedPushes; // push parts and not-logged-in notices dropped for the same reason
};

#pragma pack(pop)

extern "C" {
// Destroys the session and frees it; null is ignored. Never from inside a callback.
HVTRADEAPI_EXPORT void destroyTradeApi(CTradelink *api);
// Frees the arrays that login put into `info` and sets the pointers and counts to zero; null is ignored.
HVTRADEAPI_EXPORT void freeLoginAccountInfo(TCLoginAccountInfo *info);
// Returns 1 when applied, 0 for a null argument.
HVTRADEAPI_EXPORT int setTradeApiSettings(CTradelink *api, const TCTradeApiSettings *settings);
// Shortens the wait of login and transfer per awaited reply (for tests); 0, negative or above 5000 ms gives the
// 5000 ms the interface promises. Returns 1 when applied, 0 for a null argument.
HVTRADEAPI_EXPORT int setTradeApiReplyWait(CTradelink *api, int32_t milliseconds);
// Bytes that the received replies and pushes waiting in one callback queue may take once parsed; 0 restores the
// default of 64 MiB. Over it the session stops reading the connection until the callbacks have brought the queue
// down to half the bound (the gateway's sends wait meanwhile), so nothing is lost; requests and heartbeats still
// leave at once, and what was read already is delivered in order. While login or transfer waits for a reply (from
// a callback or any other thread) the connection is read all the same, so that the reply is never held behind the
// bound, and a queue may grow to twice the bound; past that a reply reaches its callback without its lists and
// refused (errorCode -1), and a push part or a not-logged-in notice is dropped; all are logged. Returns 1, or 0
// for null.
HVTRADEAPI_EXPORT int setTradeApiQueueBound(CTradelink *api, uint64_t bytes);
// Totals since the session was created; returns 0 for a null argument, 1 otherwise.
HVTRADEAPI_EXPORT int getTradeApiQueueState(CTradelink *api, TCQueueState *out);
}
