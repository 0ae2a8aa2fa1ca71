/*
 * Fills fixed-width gateway records from short arguments, either returning them or passing them
 * straight to the process-wide store. Each record starts zeroed, so a field that is not set reads
 * as zero or as empty text. What the storing helpers add is visible to later code in the same
 * process.
 */
#pragma once

// Small record builders shared by the views' tests.

#include <VexBusinessData.h>

#include <QByteArray>
#include <QString>

#include <cstring>

namespace fixtures {

// Copies at most N - 1 bytes into the zeroed field, so the text is always terminated: ten bytes in
// an eight-byte field keep the first seven. N comes from the array type, so a plain pointer does
// not compile.
template <std::size_t N> void setText(char (&field)[N], const QByteArray &text)
{
    std::memset(field, 0, N);
    std::memcpy(field, text.constData(), std::min<std::size_t>(N - 1, std::size_t(text.size())));
}

// Derives the texts from the code: A1 gives the description "desc A1" and the agent code AGA1.
inline TSAlgoStrategyTypeField algoDef(const QByteArray &code, const QByteArray &account, const QByteArray &params,
    const QByteArray &desc = "desc", const QByteArray &agentName = "agent")
{
    TSAlgoStrategyTypeField record {};
    setText(record.Code, code);
    setText(record.desc, desc + " " + code);
    setText(record.algoParam, params);
    setText(record.agentCode, "AG" + code);
    setText(record.agentName, agentName);
    setText(record.fundAccount, account);
    return record;
}

// The store keeps only the last list it was given, so callers pass every security they need at once.
inline TSMdcSecurityInfoField security(
    const QByteArray &code, int market, int type, const QByteArray &name, int finStatus = 1, int sloStatus = 1)
{
    TSMdcSecurityInfoField info {};
    setText(info.StockCode, code);
    info.MarketCode = TSMarketCodeEnum(market);
    info.SecurityType = type;
    setText(info.StockName, name);
    info.FinStatus = finStatus;
    info.SloStatus = sloStatus;
    return info;
}

inline void addFundAccount(const QByteArray &account, const QByteArray &assetProp)
{
    TSFundAccountField field {};
    setText(field.FundAccount, account);
    setText(field.AssetProp, assetProp);
    VexBusinessData::GetInstance()->AddFundAccount(field);
}

inline void setLoginUser(const QByteArray &name)
{
    TSTradingUserInfoField user {};
    setText(user.UserName, name);
    VexBusinessData::GetInstance()->SetLoginAccount(user);
}

} // namespace fixtures
