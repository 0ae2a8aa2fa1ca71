#pragma once

// The store's own client records, beside the gateway records it keeps (trade and quote gateway headers).

#include "QuoteRecords.h"
#include "TradeRecords.h"

#include <cstdint>

// The fund (cash and asset) record of one fund account and system type.
struct VexKalFund
{
    char fundAccount[64];
    char tradeAccount[64];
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
    double MarketValue;
    double TotalAssets;
    double CashAssets;
    double StockMarketValue;
    double BondMarketValue;
    double FundMarketValue;
};

// The credit limits of a margin customer.
struct VexKalCustCreditInfo
{
    char fundAccount[64];
    char tradeAccount[64];
    double GuaranteeRate;
    double TotalLimit;
    double StockLimit;
    double FundLimit;
    double PrivateCreditFund;
    double financingGuaranteeRatio;
    double securityGuaranteeRatio;
};

// One tick-by-tick transaction.
struct VexSecurityTransaction
{
    int32_t RecordType;
    char Symbol[64];
    char SecurityID[64];
    int32_t DataSource;
    int32_t SecurityIDSource;
    char MDTime[64];
    int64_t ReceiveDateTime;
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

// Snapshot quotes: the common header, the security-type part of the snapshot and the trading phase. The parts
// own their level arrays (and each level its order-detail array) and copy them deeply, so a quote record can be
// copied, stored and destroyed by value and never shares an array with another record. A default record is
// all zero.
struct VexStockQuote
{
    int32_t RecordType = 0;
    char Symbol[64] = {};
    char SecurityID[64] = {};
    int32_t DataLevel = 0;
    int32_t DataSource = 0;
    int32_t SecurityIDSource = 0;
    char MDTime[64] = {};
    int64_t ReceiveDateTime = 0;
    SStockRecord StockRecord {};
    char TradingPhaseCode[4] = {};
};

struct VexBondQuote
{
    int32_t RecordType = 0;
    char Symbol[64] = {};
    char SecurityID[64] = {};
    int32_t DataLevel = 0;
    int32_t DataSource = 0;
    int32_t SecurityIDSource = 0;
    char MDTime[64] = {};
    int64_t ReceiveDateTime = 0;
    SBondRecord BondRecord {};
    char TradingPhaseCode[4] = {};
};

struct VexFundQuote
{
    int32_t RecordType = 0;
    char Symbol[64] = {};
    char SecurityID[64] = {};
    int32_t DataLevel = 0;
    int32_t DataSource = 0;
    int32_t SecurityIDSource = 0;
    char MDTime[64] = {};
    int64_t ReceiveDateTime = 0;
    SFundRecord FundRecord {};
    char TradingPhaseCode[4] = {};
};
