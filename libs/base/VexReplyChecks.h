#pragma once

// Checks and log texts shared by the reply handlers of the trade session.

#include "RecordText.h"
#include "TradeRecords.h"

#include <RecordTextQt.h>

#include <QString>

namespace vexbase {

// Error code and text posted for a reply that came without a body.
constexpr int kEmptyReplyCode = -1;
inline QString emptyReplyText()
{
    return QStringLiteral("中台应答内容为空！");
}

// Error code and text of a request answered by the session itself because it could not reach a live trade link:
// nothing was handed to the gateway, so nothing is pending and nothing is sent again.
constexpr int kLinkDownCode = -1;
inline QString linkDownText(const QString &what)
{
    return QStringLiteral("未发送：交易网关未连接，%1未发送").arg(what);
}
// Text of a request the transport dropped on a live link, answered with the same code: the gateway took no data for
// the transport's whole send wait, so the request never reached it and is not sent again.
inline QString notSentText(const QString &what)
{
    return QStringLiteral("未发送：交易网关未及时接收数据，%1未发送").arg(what);
}

// Texts of requests in flight when the link went down that the gateway's records, read again after the re-login,
// show never arrived or never took effect.
inline QString linkLostOrderText()
{
    return QStringLiteral("未发送：交易网关断链，柜台未收到该委托，不会自动重发");
}
inline QString linkLostCancelText()
{
    return QStringLiteral("撤单未生效：交易网关断链，柜台未撤销该委托，不会自动重发");
}
inline QString linkLostAlgoTaskText()
{
    return QStringLiteral("未发送：交易网关断链，柜台未收到该算法任务，不会自动重发");
}
// A request in flight at the drop whose arrival no read of the gateway can confirm or rule out: it may have been
// carried out, so it is never reported as not sent.
constexpr int kLinkLostUnknownCode = -2;
inline QString linkLostUnknownText(const QString &what)
{
    // Fits the reply header's error text (127 bytes) whole.
    return QStringLiteral("状态未知：交易网关断链，无法确认柜台是否收到该%1，请查询核实，不会自动重发").arg(what);
}

template <std::size_t N> inline QString fieldText(const char (&member)[N])
{
    return RecordText::toQString(member);
}

// Every real answer names the account it answers for; a header that names none and reports no error belongs to
// a reply whose body was missing, which must not pass for a success.
inline bool hasNoBody(const TSCommonResponseParamsField &header)
{
    const int errorCode = header.errorCode;
    return errorCode == 0 && header.fundAccount[0] == '\0' && header.tradeAccount[0] == '\0'
        && header.custId[0] == '\0';
}

// The error code of a reply as the handlers judge it: the gateway's, or kEmptyReplyCode for a missing body.
inline int effectiveErrorCode(const TSCommonResponseParamsField &header)
{
    return hasNoBody(header) ? kEmptyReplyCode : static_cast<int>(header.errorCode);
}

inline QString effectiveErrorText(const TSCommonResponseParamsField &header)
{
    return hasNoBody(header) ? emptyReplyText() : fieldText(header.errorMessage);
}

// Every header field as "label: value", in record order.
inline QString headerText(const TSCommonResponseParamsField &header)
{
    const int errorCode = header.errorCode;
    const int counterType = static_cast<int>(header.counterType);
    return QStringLiteral("reqAddress: ") + fieldText(header.reqAddress) + QStringLiteral(" successFlag: ")
        + fieldText(header.successFlag) + QStringLiteral(" errorCode: ") + QString::number(errorCode)
        + QStringLiteral(" errorMessage: ") + fieldText(header.errorMessage) + QStringLiteral(" clientSeqId: ")
        + fieldText(header.clientSeqId) + QStringLiteral(" clientFeatureCode: ") + fieldText(header.clientFeatureCode)
        + QStringLiteral(" custId: ") + fieldText(header.custId) + QStringLiteral(" tradeAccount: ")
        + fieldText(header.tradeAccount) + QStringLiteral(" fundAccount: ") + fieldText(header.fundAccount)
        + QStringLiteral(" productId: ") + fieldText(header.productId) + QStringLiteral(" companyId: ")
        + fieldText(header.companyId) + QStringLiteral(" stockAcc: ") + fieldText(header.stockAcc)
        + QStringLiteral(" traderName: ") + fieldText(header.traderName) + QStringLiteral(" counterType: ")
        + QString::number(counterType) + QStringLiteral(" assetProp: ") + fieldText(header.assetProp);
}

} // namespace vexbase
