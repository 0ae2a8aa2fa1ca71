#pragma once

// Conversions between the record enumerations (TradeRecords.h) and the enumerations of the trade wire
// schema. Internal to the trade gateway client: the request builders convert record to wire, the reply
// and push handlers wire to record. Each takes and returns the value as a 4-byte integer; a value
// outside a function's known set becomes 0, silently. Pure functions, safe on any thread.

#include <cstdint>

// Both directions.
int32_t convertSide(int32_t value);
int32_t convertOrderStatus(int32_t value);
int32_t convertBusinessType(int32_t value);
int32_t convertSecurityType(int32_t value);
// Stock credit type both ways; also the credit identification of a request (record to wire).
int32_t convertStockCreditType(int32_t value);
// Run (1) has no wire value and becomes 0.
int32_t convertAlgoOperateType(int32_t value);

// Wire to record only.
int32_t convertAlgoTaskStatus(int32_t value);
int32_t convertTransferStatusFromWire(int32_t value);

// Counter kinds 6 and 7 trade places between record and wire.
int32_t convertCounterTypeToWire(int32_t value);
int32_t convertCounterTypeFromWire(int32_t value);
int32_t convertMarketCodeToWire(int32_t value);
int32_t convertMarketCodeFromWire(int32_t value);
// Record order source 11 is wire 12 (ETF).
int32_t convertOrderSourceToWire(int32_t value);
int32_t convertOrderSourceFromWire(int32_t value);
int32_t convertOrderTypeToWire(int32_t value);
int32_t convertOrderTypeFromWire(int32_t value);
int32_t convertTransferCategoryToWire(int32_t value);
int32_t convertTransferCategoryFromWire(int32_t value);
