#pragma once

// Filling the business logic's fixed-size records in tests: texts cut to their field, securities of the store's
// list.

#include <RecordText.h>
#include <VexBusinessData.h>

#include <QByteArray>

#include <cstddef>

namespace storetest {

template <std::size_t N> void setText(char (&member)[N], const QByteArray &value)
{
    RecordText::fill(member, value.constData(), std::size_t(value.size()));
}

inline TSMdcSecurityInfoField security(const QByteArray &code, int market, int type, const QByteArray &name)
{
    TSMdcSecurityInfoField info {};
    setText(info.StockCode, code);
    info.MarketCode = TSMarketCodeEnum(market);
    info.SecurityType = type;
    setText(info.StockName, name);
    return info;
}

} // namespace storetest
