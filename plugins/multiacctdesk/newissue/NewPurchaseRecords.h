#pragma once

#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>

namespace multiacctdesk {

// One issue offered to one fund account on the new stock and new bond pages.
struct StockInfo
{
    QString fundAccount;
    QString accountType; // "普通账户", "信用账户" or empty
    QString securityCode;
    QString securityName;
    double price = 0;
    int purchaseQty = 0;
    int maxVolume = 0;
    int minVolume = 0;
    QString issueDate;
    QString marketName; // "上交所", "深交所" or empty
    QString securityKind; // "普通股票", "科创板股票" or "债券"
    bool purchased = false;
    int purchasedQty = 0;
};

// The subscription quotas of one fund account.
struct StockFundAccountInfo
{
    QString fundAccount;
    int shQuota = 0;
    int szQuota = 0;
    int starQuota = 0;
};

using StockInfoMap = QMap<QString, QList<StockInfo>>;
using FundQuotaMap = QMap<QString, StockFundAccountInfo>;
using CheckedCodes = QMap<QString, QList<QString>>;

} // namespace multiacctdesk

Q_DECLARE_METATYPE(multiacctdesk::StockInfo)
Q_DECLARE_METATYPE(multiacctdesk::StockFundAccountInfo)
