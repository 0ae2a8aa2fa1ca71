#include "FundsdeskRequests.h"

#include <RecordText.h>
#include <VexBizLogic.h>
#include <VexBusinessData.h>
#include <VexComUtils.h>

#include <QTime>

#include <algorithm>
#include <cstring>
#include <exception>

namespace FundsdeskRequests {

QString newSeqId()
{
    return QString::number(VexComUtils::GetInstance()->GetClientSeqID());
}

QString userName()
{
    TSLoginParamField param {};
    VexBizLogic::GetInstance()->getUserParam(param);
    const QString name = QString::fromUtf8(param.UserName, int(strnlen(param.UserName, sizeof param.UserName)));
    wipe(param);
    return name;
}

QString assetPropOf(const QString &fundAccount)
{
    switch (VexBusinessData::GetInstance()->GetFundAccountType(fundAccount)) {
    case TSFundAccountType_CREDIT:
        return QStringLiteral("7");
    case TSFundAccountType_SPOT:
        return QStringLiteral("0");
    default:
        return QString();
    }
}

void setText(char *member, std::size_t size, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::memset(member, 0, size);
    // Cut on a character boundary: never leave half a UTF-8 sequence at the end.
    std::size_t length = std::min<std::size_t>(std::size_t(bytes.size()), size - 1);
    while (length > 0 && length < std::size_t(bytes.size())
        && (static_cast<unsigned char>(bytes[int(length)]) & 0xC0) == 0x80)
        --length;
    std::memcpy(member, bytes.constData(), length);
}

void fillCommon(TSCommonRequestParamsField &common, const QString &fundAccount, const QString &seqId)
{
    setText(common.custId, fundAccount);
    setText(common.fundAccount, fundAccount);
    setText(common.clientFeatureCode, VexBizLogic::GetInstance()->getClientFeatureCode());
    setText(common.traderName, userName());
    setText(common.assetProp, assetPropOf(fundAccount));
    if (!seqId.isEmpty())
        setText(common.clientSeqId, seqId);
}

QString trySend(const std::function<void()> &send)
{
    try {
        send();
        return QString();
    } catch (const std::exception &error) {
        const QString what = QString::fromUtf8(error.what());
        if (what.contains(QLatin1String("not encrypted")))
            return QStringLiteral("连接未加密，不能发送密码");
        if (what.contains(QLatin1String("nullptr")))
            return QStringLiteral("交易连接不可用");
        return what;
    }
}

void wipe(void *data, std::size_t size)
{
    volatile unsigned char *bytes = static_cast<volatile unsigned char *>(data);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = 0;
}

QString timeText(const QString &stored)
{
    const QString padded = stored.rightJustified(9, QLatin1Char('0'));
    const QTime time = QTime::fromString(padded.left(6), QStringLiteral("hhmmss"));
    return time.isValid() ? time.toString(QStringLiteral("hh:mm:ss")) : QString();
}

} // namespace FundsdeskRequests
