#pragma once

// The common prefix of the new-issue requests: the account as customer and fund account, the login user as
// trader, a fresh client sequence id and the asset property by account type.

#include <RecordText.h>
#include <RecordTextQt.h>
#include <TradeRecords.h>
#include <VexBizLogic.h>
#include <VexBusinessData.h>
#include <VexComUtils.h>

#include <QString>

#include <algorithm>
#include <cstring>

namespace multiacctdesk {

template <std::size_t N> void fillRequestText(char (&member)[N], const QString &value, std::size_t bound)
{
    const QByteArray bytes = value.toUtf8();
    RecordText::fill(member, bytes.constData(), std::size_t(bytes.size()), std::min(bound, N - 1));
}

// Fills the prefix of a zeroed request; returns the client sequence id it used.
template <typename Request> QString fillNewIssueCommon(Request &request, const QString &fundAccount)
{
    TSCommonRequestParamsField &common = request.requestParams;
    fillRequestText(common.custId, fundAccount, 15);
    fillRequestText(common.fundAccount, fundAccount, 63);
    TSLoginParamField user;
    std::memset(&user, 0, sizeof user);
    VexBizLogic::GetInstance()->getUserParam(user);
    fillRequestText(common.traderName, RecordText::toQString(user.UserName), 63);
    const QString seq = QString::number(VexComUtils::GetInstance()->GetClientSeqID());
    fillRequestText(common.clientSeqId, seq, 31);
    const int type = int(VexBusinessData::GetInstance()->GetFundAccountType(fundAccount));
    fillRequestText(common.assetProp,
        type == 0       ? QStringLiteral("0")
            : type == 7 ? QStringLiteral("7")
                        : QStringLiteral("999"),
        127);
    return seq;
}

} // namespace multiacctdesk
