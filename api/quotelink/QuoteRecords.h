#pragma once

// Plain records in which the quote gateway client hands market data to the business logic, which copies
// the stock, bond and fund parts into the data store's quote records. Members carry the names of the wire
// fields that feed them. Texts are NUL-terminated char arrays filled through RecordText::fill (at most
// width - 1 bytes, cut on a UTF-8 character boundary). Records are 1-byte packed: read and write members
// by value, never take the address of a non-char member or bind a reference to it.
//
// Unlike the trade records, these records own their arrays: a StructArray frees its elements with the
// record and copies them deeply, so a record (and every level with its order-detail array) can be copied,
// stored and destroyed by value. Fill a record by value-initialising it (`SSnapshotRecord r{};`).

#include "RecordText.h"

#include <cstddef>
#include <cstdint>
#include <new>

#pragma pack(push, 1)

// A counted heap array owned by the record that holds it: a 32-bit count followed by a pointer to that
// many elements (null when the count is 0).
template <typename T>
struct StructArray {
    int32_t count = 0;
    T *items = nullptr;

    StructArray() noexcept = default;
    explicit StructArray(int32_t n) { reset(n); }
    StructArray(const StructArray &other) { copyFrom(other); }
    StructArray(StructArray &&other) noexcept : count(other.count), items(other.items)
    {
        other.count = 0;
        other.items = nullptr;
    }
    StructArray &operator=(const StructArray &other)
    {
        if (this != &other) {
            StructArray copy(other); // may throw; this stays intact then
            clear();
            count = copy.count;
            items = copy.items;
            copy.count = 0;
            copy.items = nullptr;
        }
        return *this;
    }
    StructArray &operator=(StructArray &&other) noexcept
    {
        if (this != &other) {
            clear();
            count = other.count;
            items = other.items;
            other.count = 0;
            other.items = nullptr;
        }
        return *this;
    }
    ~StructArray() { clear(); }

    // Replaces the content with n value-initialised (zeroed) elements; none when n is 0 or less.
    void reset(int32_t n)
    {
        T *fresh = n > 0 ? new T[static_cast<std::size_t>(n)]() : nullptr;
        clear();
        items = fresh;
        count = fresh ? n : 0;
    }

    void clear() noexcept
    {
        delete[] items;
        items = nullptr;
        count = 0;
    }

    // Elements actually held: a count without an array reads as empty.
    int32_t size() const noexcept { return items && count > 0 ? count : 0; }
    bool isEmpty() const noexcept { return size() == 0; }
    T &operator[](int32_t i) noexcept { return items[i]; }
    const T &operator[](int32_t i) const noexcept { return items[i]; }
    T *begin() noexcept { return items; }
    T *end() noexcept { return items + size(); }
    const T *begin() const noexcept { return items; }
    const T *end() const noexcept { return items + size(); }

private:
    void copyFrom(const StructArray &other)
    {
        const int32_t n = other.size();
        if (n == 0)
            return;
        T *fresh = new T[static_cast<std::size_t>(n)];
        try {
            for (int32_t i = 0; i < n; ++i)
                fresh[i] = other.items[i];
        } catch (...) {
            delete[] fresh;
            throw;
        }
        items = fresh;
        count = n;
    }
};

// One bid level (from BuyEntry). Buy1OrderDetail: the order quantities queued at the level.
struct SBuyEntry {
    StructArray<double> Buy1OrderDetail;
    int32_t SeqNum;
    double Price;
    double OrderQty;
    int64_t Buy1NoOrders;
    int64_t NumberOfOrders;
};

// One offer level (from SellEntry).
struct SSellEntry {
    int32_t SeqNum;
    double Price;
    double OrderQty;
    int64_t NumberOfOrders;
    StructArray<double> Sell1OrderDetail;
    int64_t Sell1NoOrders;
};

// Stock part of a snapshot (from StockRecord). TotalOfferQty, TotalBidQty, TotalVolumeTrade and every
// level's OrderQty arrive divided by 100. BuyEntry and SellEntry hold the levels in the order received.
struct SStockRecord {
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
    StructArray<SBuyEntry> BuyEntry;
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
    StructArray<SSellEntry> SellEntry;
    double WithdrawBuyAmount;
    double TotalVolumeTrade;
};

// Bond part (from BondRecord): nothing divided, except the level quantities of market 102 (by 10).
struct SBondRecord {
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
    StructArray<SBuyEntry> BuyEntry;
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
    StructArray<SSellEntry> SellEntry;
    double WithdrawBuyAmount;
    double TotalVolumeTrade;
};

// Fund part (from FundRecord); divided by 100 as the stock part.
struct SFundRecord {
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
    StructArray<SBuyEntry> BuyEntry;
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
    StructArray<SSellEntry> SellEntry;
    double WithdrawBuyAmount;
    double TotalVolumeTrade;
};

// The same blocks under the names the quote client's snapshot uses for them.
using StockQuoteLevels = SStockRecord;
using BondQuoteLevels = SBondRecord;
using FundQuoteLevels = SFundRecord;

// From IndexRecord.
struct IndexQuoteFields {
    double TotalValueTrade;
    double LowPx;
    double LastPx;
    double ClosePx;
    double OpenPx;
    double PreClosePx;
    double HighPx;
};

// From TransactionRecord. TradeQty arrives divided by 100 for stocks and funds, by 10 for bonds of 102.
struct TransactionFields {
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

// From CommissionRecord.
struct CommissionFields {
    double Price;
    double OrderQty;
    char Side[64];
    int64_t ApplSeqNum;
    char OrdType[64];
};

// From SecuritySwitch: the flag, then its key, 5 bytes with no gap.
struct SecuritySwitchEntry {
    bool Value;
    int32_t Key;
};

// From the header fields of SecurityRecord. DataLevel, DataSource and SecurityType hold EDataLevel,
// EDataSource and ESecurityType values; SecurityIDSource the market (101, 102, 103).
struct SMDRecordHeader {
    char MDRecordID[64];
    char MDDate[64];
    char MDTime[64];
    char MDStreamID[64];
    int64_t ReceiveDateTime;
    int32_t DataLevel;
    int32_t DataSource;
    int32_t SecurityType;
    char SecurityID[64];
    char Symbol[64];
    char SecuritySubType[64];
    int32_t SecurityIDSource;
    char TradingPhaseCode[4];
    StructArray<SecuritySwitchEntry> SecuritySwitch;
    char KPMRSecurityID[64];
};

// Snapshot push; only the part of the record's security type is filled, the others stay zero.
struct SSnapshotRecord {
    SMDRecordHeader header;
    SStockRecord stock;
    SBondRecord bond;
    SFundRecord fund;
    IndexQuoteFields index;
    uint32_t pushResult; // ret_value of the push's result
};

// Tick-by-tick push: RecordType 2 transaction, 3 commission.
struct SOnebyoneRecord {
    int32_t RecordType;
    SMDRecordHeader header;
    TransactionFields transaction;
    CommissionFields commission;
};

// One record of a records-query reply; the member order is the reply's own.
struct SMDSecurityRecord {
    SFundRecord fund;
    CommissionFields commission;
    char MDStreamID[64];
    int64_t ReceiveDateTime;
    int32_t SecurityIDSource;
    SBondRecord bond;
    int32_t RecordType;
    char Symbol[64];
    char MDTime[64];
    char SecurityID[64];
    char MDRecordID[64];
    SStockRecord stock;
    int32_t DataLevel;
    char KPMRSecurityID[64];
    StructArray<SecuritySwitchEntry> SecuritySwitch;
    TransactionFields transaction;
    char TradingPhaseCode[4];
    IndexQuoteFields index;
    char SecuritySubType[64];
    int32_t SecurityType;
    char MDDate[64];
    int32_t DataSource;
};

struct SMDRecordsQueryReply {
    StructArray<SMDSecurityRecord> records;
    uint32_t ret_value;
    char user_id[64];
    char err_message[64];
};

// One issue constant (from Issue). SecurityIDSource is the market number as text.
struct QCIssue {
    char SecurityID[64];
    char SecurityIDSource[64];
    char Symbol[64];
    double Price;
    char KPMRSecurityID[64];
    char MDDate[64];
};

// One record of the limit-up snatch push (from QZTSecurityRecord).
struct QCMDQZTSecurityRecord {
    char industrySector[64];
    char securityCode[64];
    int32_t marketCode;
    char securityName[64];
    double increase;
    double rateOfIncrease;
    double lastPx;
    double quoteChange;
    double buyPrice;
    double sellPrice;
    double turnoverRate;
    double peRatio;
    double pbRatio;
    char dailylimitTime[64];
    char MDTime[64];
};

#pragma pack(pop)

// ---- Layout contract -------------------------------------------------------------------------------

static_assert(sizeof(void *) == 8, "the record layouts below are those of a 64-bit platform");
static_assert(sizeof(StructArray<double>) == 4 + 8 && offsetof(StructArray<double>, items) == 4, "StructArray");
static_assert(sizeof(SBuyEntry) == 12 + 4 + 8 + 8 + 8 + 8, "SBuyEntry");
static_assert(sizeof(SSellEntry) == 4 + 8 + 8 + 8 + 12 + 8, "SSellEntry");
static_assert(sizeof(SStockRecord)
                  == 6 * 8 + 8 + 8 + 8 + 8 + 8 + 8 + 8 + 8 + 8 + 8 + 4 + 12 + 8 + 8 + 7 * 8 + 4 + 8 + 8 + 12 + 8 + 8,
              "SStockRecord");
static_assert(sizeof(SBondRecord)
                  == 4 * 8 + 8 + 8 + 8 + 8 + 8 + 8 + 8 + 8 + 8 + 8 + 8 + 4 + 12 + 8 + 8 + 7 * 8 + 4 + 8 + 8 + 12 + 8 + 8,
              "SBondRecord");
static_assert(sizeof(SFundRecord)
                  == 5 * 8 + 8 + 8 + 8 + 8 + 8 + 8 + 8 + 8 + 8 + 8 + 8 + 4 + 12 + 8 + 8 + 8 + 8 + 8 + 8 + 7 * 8 + 8 + 8
                         + 4 + 8 + 8 + 12 + 8 + 8,
              "SFundRecord");
static_assert(sizeof(IndexQuoteFields) == 7 * 8, "IndexQuoteFields");
static_assert(sizeof(TransactionFields) == 4 + 4 + 8 + 8 + 4 + 8 + 8 + 8 + 8, "TransactionFields");
static_assert(sizeof(CommissionFields) == 8 + 8 + 64 + 8 + 64, "CommissionFields");
static_assert(sizeof(SecuritySwitchEntry) == 5, "SecuritySwitchEntry");
static_assert(sizeof(SMDRecordHeader) == 4 * 64 + 8 + 4 + 4 + 4 + 3 * 64 + 4 + 4 + 12 + 64, "SMDRecordHeader");
static_assert(sizeof(SSnapshotRecord)
                  == sizeof(SMDRecordHeader) + sizeof(SStockRecord) + sizeof(SBondRecord) + sizeof(SFundRecord)
                         + sizeof(IndexQuoteFields) + 4,
              "SSnapshotRecord");
static_assert(sizeof(SOnebyoneRecord)
                  == 4 + sizeof(SMDRecordHeader) + sizeof(TransactionFields) + sizeof(CommissionFields),
              "SOnebyoneRecord");
static_assert(sizeof(SMDSecurityRecord)
                  == sizeof(SFundRecord) + sizeof(CommissionFields) + 64 + 8 + 4 + sizeof(SBondRecord) + 4 + 4 * 64
                         + sizeof(SStockRecord) + 4 + 64 + 12 + sizeof(TransactionFields) + 4
                         + sizeof(IndexQuoteFields) + 64 + 4 + 64 + 4,
              "SMDSecurityRecord");
static_assert(sizeof(SMDRecordsQueryReply) == 12 + 4 + 64 + 64, "SMDRecordsQueryReply");
static_assert(sizeof(QCIssue) == 3 * 64 + 8 + 64 + 64, "QCIssue");
static_assert(sizeof(QCMDQZTSecurityRecord) == 64 + 64 + 4 + 64 + 9 * 8 + 64 + 64, "QCMDQZTSecurityRecord");
