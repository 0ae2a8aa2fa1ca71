#pragma once

// Small record builders shared by the views' tests.

#include <VexBusinessData.h>

#include <QByteArray>
#include <QString>

#include <cstring>

namespace fixtures {

template <std::size_t N> void setText(char (&field)[N], const QByteArray &text)
{
    std::memset(field, 0, N);
    std::memcpy(field, text.constData(), std::min<std::size_t>(N - 1, std::size_t(text.size())));
}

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

inline void setLoginUser(const QByteArray &name)
{
    TSTradingUserInfoField user {};
    setText(user.UserName, name);
    VexBusinessData::GetInstance()->SetLoginAccount(user);
}

} // namespace fixtures
