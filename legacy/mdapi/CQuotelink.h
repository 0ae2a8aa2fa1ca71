#pragma once

// Programming interface of hvmdapi, the standalone market-data client (no Qt): a program creates one client
// with CQuotelink::createQuotelink, registers its CMarketDataSpi, calls init and connect, and then, once
// onConnected has arrived, login, subscribe, cancelSubscribe and logout. Every reply, push and connection event
// reaches the CMarketDataSpi on the client's one callback thread, in arrival order.
//
// Production needs TLS (connect(false, true)): the password cipher's key is built into every copy of this
// library (a setting may change it, see SMDGwSettings), so only the verified TLS link keeps the login private.
//
// Records cross the boundary as plain structures with 1-byte packing; texts are NUL-terminated and cut at
// their width minus one byte. Records handed to a callback, and every array they point to, belong to the
// client and are valid only during that call.
//
// Bad arguments raise std::invalid_argument ("invalid of argument : address or port",
// "invalid of argument : spi"); connect or a request without a transport (before init, after release) raises
// std::domain_error "netHandle is nullptr". Nothing that arrives from the gateway raises anything.
//
// The four requests return MDGW_OK when handed to the transport, and MDGW_NOT_SENT when the transport dropped the
// request (not connected, or the gateway took no data for the transport's send wait), which is logged.

#include <cstdint>
#include <string>
#include <vector>

#define HVMDAPI_EXPORT __attribute__((visibility("default")))

enum SMDGwResultCode : int32_t {
    MDGW_OK = 0,
    MDGW_NOT_SENT = -1,
};

#pragma pack(push, 1)

struct SMDGwLoginReq
{
    char userId[64];
    char password[128]; // clear text, read up to its NUL; it goes nowhere but into the cipher
};

struct SMDGwSubscribeItem
{
    int32_t SecurityIDSource; // 101 or 102, anything else goes out as 0
    int32_t RecordType; // 1, 2 or 3, else 0
    int32_t DataLevel; // 1 or 2, else 0
    int32_t SecurityType; // 1 to 4, else 0
};

struct SMDGwSubscribeReq
{
    char userId[64];
    uint32_t subscribeTypeCount;
    SMDGwSubscribeItem *subscribeTypes;
    uint32_t securityIdCount;
    char (*securityIds)[64];
};

struct SMDGwLoginReply
{
    char sysDate[64];
    uint32_t loginStatus;
    uint32_t retValue;
    char userId[64];
    char errMsg[2048];
};

// The subscription, cancellation and logout replies.
struct SMDGwReply
{
    char sysDate[64];
    uint32_t retValue;
    char userId[64];
    char errMessage[2048];
};

struct SMDGwSwitch
{
    uint8_t Value;
    int32_t Key;
};

struct SMDGwBidLevel
{
    int32_t detailCount;
    double *details; // null when detailCount is 0
    int32_t SeqNum;
    double Price;
    double OrderQty;
    int64_t Buy1NoOrders;
    int64_t NumberOfOrders;
};

struct SMDGwAskLevel
{
    int32_t SeqNum;
    double Price;
    double OrderQty;
    int64_t NumberOfOrders;
    int32_t detailCount;
    double *details; // null when detailCount is 0
    int64_t Sell1NoOrders;
};

struct SMDGwStockData
{
    double PERatio2;
    double TotalValueTrade;
    double PERatio1;
    double WeightedAvgBidPx;
    double WithdrawSellMoney;
    double TotalOfferQty;
    int64_t TotalBidNumber;
    int64_t TotalOfferNumber;
    double WithdrawSellAmount;
    double ClosePx;
    int64_t NumTrades;
    double WeightedAvgOfferPx;
    int64_t WithdrawBuyNumber;
    double UpperLimit;
    int64_t BidTradeMaxDuration;
    int64_t OfferTradeMaxDuration;
    int32_t NumBidOrders;
    int32_t bidCount;
    SMDGwBidLevel *bids;
    double TotalBidQty;
    int64_t WithdrawSellNumber;
    double LowPx;
    double LastPx;
    double DiffPx1;
    double DiffPx2;
    double OpenPx;
    double PreClosePx;
    double HighPx;
    int32_t NumOfferOrders;
    double LowerLimit;
    double WithdrawBuyMoney;
    int32_t askCount;
    SMDGwAskLevel *asks;
    double WithdrawBuyAmount;
    double TotalVolumeTrade;
};

struct SMDGwBondData
{
    double TotalValueTrade;
    double WeightedAvgBidPx;
    double WithdrawSellMoney;
    double TotalOfferQty;
    int64_t TotalBidNumber;
    int64_t TotalOfferNumber;
    double WithdrawSellAmount;
    double ClosePx;
    int64_t NumTrades;
    double YieldToMaturity;
    double WeightedAvgOfferPx;
    int64_t WithdrawBuyNumber;
    double UpperLimit;
    int64_t BidTradeMaxDuration;
    int64_t OfferTradeMaxDuration;
    int32_t NumBidOrders;
    int32_t bidCount;
    SMDGwBidLevel *bids;
    double TotalBidQty;
    int64_t WithdrawSellNumber;
    double LowPx;
    double LastPx;
    double DiffPx1;
    double DiffPx2;
    double OpenPx;
    double PreClosePx;
    double HighPx;
    int32_t NumOfferOrders;
    double LowerLimit;
    double WithdrawBuyMoney;
    int32_t askCount;
    SMDGwAskLevel *asks;
    double WithdrawBuyAmount;
    double TotalVolumeTrade;
};

struct SMDGwFundData
{
    double TotalValueTrade;
    double IOPV;
    double WeightedAvgBidPx;
    double WithdrawSellMoney;
    double TotalOfferQty;
    int64_t TotalBidNumber;
    int64_t TotalOfferNumber;
    double WithdrawSellAmount;
    double ClosePx;
    int64_t NumTrades;
    double WeightedAvgOfferPx;
    int64_t WithdrawBuyNumber;
    double UpperLimit;
    int64_t BidTradeMaxDuration;
    double SellAmount;
    int64_t OfferTradeMaxDuration;
    int32_t NumBidOrders;
    int32_t bidCount;
    SMDGwBidLevel *bids;
    double TotalBidQty;
    double BuyAmount;
    int64_t WithdrawSellNumber;
    int64_t BuyNumber;
    double BuyMoney;
    double PreIOPV;
    double LowPx;
    double LastPx;
    double DiffPx1;
    double DiffPx2;
    double OpenPx;
    double PreClosePx;
    double HighPx;
    int64_t SellNumber;
    double SellMoney;
    int32_t NumOfferOrders;
    double LowerLimit;
    double WithdrawBuyMoney;
    int32_t askCount;
    SMDGwAskLevel *asks;
    double WithdrawBuyAmount;
    double TotalVolumeTrade;
};

struct SMDGwIndexData
{
    double TotalValueTrade;
    double LowPx;
    double LastPx;
    double ClosePx;
    double OpenPx;
    double PreClosePx;
    double HighPx;
    double TotalVolumeTrade;
};

struct SMDGwTransactionData
{
    int32_t ExecType;
    int32_t TradeChannel;
    double TradeMoney;
    int64_t BidApplSeqNum;
    int32_t TradeBSFlag;
    int64_t OfferApplSeqNum;
    double TradeQty;
    double TradePrice;
    int64_t ApplSeqNum;
};

struct SMDGwCommissionData
{
    double Price;
    double OrderQty;
    char Side[64];
    int64_t ApplSeqNum;
    char OrdType[64];
    int32_t TradeChannel;
};

// The members every pushed record carries, in this order (one market-data record of one security).
#define HVMDAPI_RECORD_HEADER                                                                                          \
    char MDRecordID[64];                                                                                               \
    char MDDate[64];                                                                                                   \
    char MDTime[64];                                                                                                   \
    char MDStreamID[64];                                                                                               \
    int64_t ReceiveDateTime;                                                                                           \
    int32_t DataLevel;                                                                                                 \
    int32_t DataSource;                                                                                                \
    int32_t SecurityType;                                                                                              \
    char SecurityID[64];                                                                                               \
    char Symbol[64];                                                                                                   \
    char SecuritySubType[64];                                                                                          \
    int32_t SecurityIDSource;                                                                                          \
    char TradingPhaseCode[4];                                                                                          \
    int32_t switchCount;                                                                                               \
    SMDGwSwitch *switches;                                                                                             \
    char KPMRSecurityID[64];

// A snapshot: the block of the security's kind is filled (tell it by SecurityType), the others are zero;
// `index` is filled whenever the gateway sent index figures.
struct SMDGwSnapshotRecord
{
    HVMDAPI_RECORD_HEADER
    SMDGwStockData stock;
    SMDGwBondData bond;
    SMDGwFundData fund;
    SMDGwIndexData index;
    uint32_t ret_value;
};

// One transaction (RecordType 2) or one commission (RecordType 3); read the block RecordType names.
struct SMDGwTickRecord
{
    int32_t RecordType;
    HVMDAPI_RECORD_HEADER
    SMDGwTransactionData transaction;
    SMDGwCommissionData commission;
};

#pragma pack(pop)

// Implemented by the caller. Every call comes on the client's callback thread, one at a time; the requests
// may be sent from inside a callback, release may not.
class CMarketDataSpi
{
public:
    virtual void onConnected() = 0;
    virtual void onDisconnected() = 0;
    virtual void onMDGwLoginReply(SMDGwLoginReply *reply) = 0;
    virtual void onMDGwLogoutReply(SMDGwReply *reply) = 0;
    virtual void onMDGwSubscribeReply(SMDGwReply *reply) = 0;
    virtual void onMDGwCancelSubscribeReply(SMDGwReply *reply) = 0;
    virtual void onSnapshotPush(SMDGwSnapshotRecord *record) = 0;
    virtual void onTickPush(SMDGwTickRecord *record) = 0;

protected:
    ~CMarketDataSpi() = default; // the client never owns or frees the caller's object
};

class HVMDAPI_EXPORT CQuotelink
{
public:
    // A new client. Free it with destroyQuotelink (which releases it first).
    static CQuotelink *createQuotelink();

    // Adds "host:port" entries; connect draws one of them.
    virtual void init(std::vector<std::string> &addresses) = 0;
    virtual void init(const char *ip, int32_t port) = 0;
    virtual void registerSpi(CMarketDataSpi *spi) = 0;
    // reconnect is not supported and stays off; ssl connects over TLS with the certificate chain and the host
    // name verified (the platform's roots plus the CA file of SMDGwSettings).
    virtual void connect(bool reconnect, bool ssl) = 0;
    // Stops the transport and the callback thread; no callback follows. Never from inside a callback.
    virtual void release() = 0;
    virtual int32_t login(const SMDGwLoginReq *req) = 0;
    virtual int32_t logout(const char *userId) = 0;
    virtual int32_t subscribe(const SMDGwSubscribeReq *req) = 0;
    virtual int32_t cancelSubscribe(const char *userId) = 0;

    CQuotelink();
    CQuotelink(const CQuotelink &);
    CQuotelink(CQuotelink &&) noexcept;
    CQuotelink &operator=(const CQuotelink &);
    CQuotelink &operator=(CQuotelink &&) noexcept;

protected:
    ~CQuotelink() = default; // destroyQuotelink frees the client
};

#pragma pack(push, 1)

// Settings of one client; a zero or empty member keeps its default.
struct SMDGwSettings
{
    char caFile[1024]; // PEM file of CAs trusted beside the platform's roots (TLS)
    int32_t connectTimeoutMs; // default 10000
    int32_t handshakeTimeoutMs; // default 10000
    // One frame may expand into at most this many bytes of parsed messages, and one push into at most this many
    // bytes of arrays; default 256 MiB.
    uint64_t maxRecordBytes;
    // Either into lists of at most this many items; default 200000. Checked on the wire before a frame is parsed.
    int64_t maxListItems;
    char cipherKey[17]; // 16 characters: key of the password cipher; default the gateway's
    char cipherIv[17]; // 16 characters: its initial chain block; default the gateway's
};

// What the client dropped instead of holding more memory or calling nobody.
struct SMDGwDropCounts
{
    uint64_t queueFull; // snapshot and tick pushes dropped while the callback queue was over its bound
    uint64_t overLimit; // pushes whose lists passed maxRecordBytes or maxListItems
    uint64_t noSpi; // callbacks due while no CMarketDataSpi was registered
};

// The callback queue, bounded by what its frames hold once parsed.
struct SMDGwQueueState
{
    uint64_t queuedBytes; // held now
    uint64_t peakQueuedBytes; // the most it has held
    uint64_t heldBack; // times the queue went over its bound and the connection's reading was held back
};

#pragma pack(pop)

extern "C" {
// Releases the client and frees it; null is ignored.
HVMDAPI_EXPORT void destroyQuotelink(CQuotelink *client);
// Applies before the next init creates the transport, or at once to a transport not yet connected.
// Returns 1 when applied, 0 for a null argument or a key or initial block that is not 16 characters.
HVMDAPI_EXPORT int setQuotelinkSettings(CQuotelink *client, const SMDGwSettings *settings);
// Bytes that the received frames waiting for the callback thread take once parsed; 0 restores the default of
// 64 MiB. Over it new snapshot and tick pushes are dropped (and logged, once a second at most), a reply is still
// queued, and the client stops reading the connection until the callbacks have brought the queue down to half the
// bound: the gateway's sends wait meanwhile, requests still leave at once, and what was read already is delivered
// in order. Connection events always pass.
HVMDAPI_EXPORT void setQuotelinkQueueBound(CQuotelink *client, uint64_t bytes);
// Totals since the client was created; returns 0 for a null argument, 1 otherwise.
HVMDAPI_EXPORT int getQuotelinkDropCounts(CQuotelink *client, SMDGwDropCounts *out);
// The queue's bytes now and at their peak, and how often the reading was held back; returns 0 for a null argument, 1
// otherwise (all zero before init).
HVMDAPI_EXPORT int getQuotelinkQueueState(CQuotelink *client, SMDGwQueueState *out);
}
