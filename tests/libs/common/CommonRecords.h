/*
 * Builds records by value without touching any store, leaving it to the caller to pass them on.
 * Each builder clears the whole record first and then fills its text members through one macro
 * that supplies their width.
 */
#pragma once

#include <RecordText.h>
#include <TradeRecords.h>

#include <QString>

#include <cstring>

// Zero-filled gateway records with the few fields the tests set.
namespace CommonRecords {

// Cuts the UTF-8 bytes to width - 1 and leaves the rest zero, so the text stays terminated. The
// limit counts bytes, not characters, and width must be at least 1, since width - 1 would wrap
// round at 0.
inline void setText(char *member, std::size_t width, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::memset(member, 0, width);
    std::memcpy(member, bytes.constData(), qMin<std::size_t>(width - 1, static_cast<std::size_t>(bytes.size())));
}
// The width is taken with sizeof, so the member must be a char array and not a pointer. The
// namespace is spelled out so that the macro also works outside it.
#define COMMON_SET(record, member, text) CommonRecords::setText((record).member, sizeof((record).member), (text))

inline TSMdcSecurityInfoField security(
    const QString &code, int market, int type, const QString &name = QString(), const QString &pinyin = QString())
{
    TSMdcSecurityInfoField record;
    std::memset(&record, 0, sizeof record);
    COMMON_SET(record, StockCode, code);
    COMMON_SET(record, StockName, name);
    COMMON_SET(record, PinYinSymbol, pinyin);
    record.MarketCode = static_cast<TSMarketCodeEnum>(market);
    record.SecurityType = type;
    return record;
}

inline TSFundAccountField fundAccount(const QString &account, const QString &assetProp)
{
    TSFundAccountField record;
    std::memset(&record, 0, sizeof record);
    COMMON_SET(record, FundAccount, account);
    COMMON_SET(record, AssetProp, assetProp);
    return record;
}

// The account goes into custId, and the market is fixed at 101.
inline TSEntrustEntityField order(const QString &account, const QString &entrustNo, int status, double quantity,
    double cumQty, double dealPrice, int rejectReason = 0)
{
    TSEntrustEntityField record;
    std::memset(&record, 0, sizeof record);
    COMMON_SET(record, custId, account);
    // The first entrustNo names the record's member, the second is the parameter.
    COMMON_SET(record, entrustNo, entrustNo);
    record.ordStatus = static_cast<TSOrderStatusEnum>(status);
    record.entrustQuantity = quantity;
    record.cumQty = cumQty;
    record.dealPrice = dealPrice;
    record.rejectReasonCode = rejectReason;
    record.marketCode = static_cast<TSMarketCodeEnum>(101);
    return record;
}

inline TSAlgoTaskEntityField algoTask(const QString &account, int taskNo, double cumQty = 0)
{
    TSAlgoTaskEntityField record;
    std::memset(&record, 0, sizeof record);
    COMMON_SET(record, fundAccount, account);
    record.algoTaskNo = taskNo;
    record.cumQty = cumQty;
    return record;
}

} // namespace CommonRecords
