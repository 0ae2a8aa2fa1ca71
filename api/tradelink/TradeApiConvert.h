#pragma once

#include "TradeRecords.h"

#include <QString>

// Display texts of the record enumerations, shown in every table cell on every repaint. Each text is a
// static string: a call copies no characters and allocates nothing. Values not listed give the
// function's fallback text.
namespace TradeApiConvert {

QString convertTSAlgoOperateTypeEnumToString(TSAlgoOperateTypeEnum value);
QString convertTSAlgoTaskStatusEnumToString(TSAlgoTaskStatusEnum value);
QString convertTSBusinessTypeEnumToString(TSBusinessTypeEnum value);
QString convertTSCashMarginEnumToString(TSCashMarginEnum value);
QString convertTSCloseOutFlagEnumToString(TSCloseOutFlagEnum value);
QString convertTSCounterTypeEnumToString(TSCounterTypeEnum value);
QString convertTSCreditIdentificationEnumToString(TSCreditIdentificationEnum value);
QString convertTSFundAccountTypeToString(TSFundAccountType value);
QString convertTSMarketCodeEnumToString(TSMarketCodeEnum value);
QString convertTSOrderSourceEnumToString(TSOrderSourceEnum value);
QString convertTSOrderStatusEnumToString(TSOrderStatusEnum value);
QString convertTSOrderTypeEnumToString(TSOrderTypeEnum value);
QString convertTSSideEnumToString(TSSideEnum value);
QString convertTSStockCreditTypeEnumToString(TSStockCreditTypeEnum value);
QString convertTSTransferCategoryEnumToString(TSTransferCategoryEnum value);
QString convertTSTransferStatusEnumToString(TSTransferStatusEnum value);

// The exchange name of a matching-number record. The gateway client stores it as GBK bytes (that is how the
// gateway sends such texts), so it is decoded as GBK, never as UTF-8; a name that fills the whole field without a
// terminating NUL is read only up to the field's end.
QString matchingNoMarketName(const TSNewSharesMatchingNoInfoField &record);

} // namespace TradeApiConvert
