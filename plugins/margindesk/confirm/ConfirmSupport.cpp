#include "ConfirmSupport.h"

#include <TradeRecords.h>
#include <VexBusinessData.h>
#include <cstring>

namespace margindesk {
namespace confirm {

QString text(const char *member, int size)
{
    return QString::fromUtf8(member, int(qstrnlen(member, uint(size))));
}

QString securityName(const QString &code, int market)
{
    TSMdcSecurityInfoField info;
    std::memset(&info, 0, sizeof info);
    if (VexBusinessData::GetInstance()->GetSecurityInfoByID(QStringLiteral("%1.%2").arg(code).arg(market), info) == 0)
        return QString();
    return text(info.StockName);
}

} // namespace confirm
} // namespace margindesk
