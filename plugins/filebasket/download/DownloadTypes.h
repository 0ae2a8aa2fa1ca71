#pragma once

// The records that travel between the download form and the download service.

#include <QMap>
#include <QMetaType>
#include <QString>
#include <QTime>

namespace filebasket {

// Which files to write for one fund account, in the fixed kind order fund, position, order, execution, algo status,
// contract, quota. An account missing from the options map counts as all false.
struct FundAccountOptionData
{
    bool bFund = false;
    bool bPosition = false;
    bool bOrder = false;
    bool bExecution = false;
    bool bAlgoStatus = false;
    bool bContract = false;
    bool bQuota = false;

    bool operator==(const FundAccountOptionData &o) const
    {
        return bFund == o.bFund && bPosition == o.bPosition && bOrder == o.bOrder && bExecution == o.bExecution
            && bAlgoStatus == o.bAlgoStatus && bContract == o.bContract && bQuota == o.bQuota;
    }
};

// When each file of one fund account was last written since the previous report; null when it was not.
struct AccountInfoUpdateTime
{
    QTime fundTime;
    QTime positionTime;
    QTime orderTime;
    QTime executionTime;
    QTime algoStatusTime;
    QTime contractTime;
    QTime quotaTime;
};

using AccountOptions = QMap<QString, FundAccountOptionData>;
using AccountUpdateTimes = QMap<QString, AccountInfoUpdateTime>;
using MinuteCounts = QMap<QString, QMap<int, int>>;

} // namespace filebasket

Q_DECLARE_METATYPE(filebasket::FundAccountOptionData)
Q_DECLARE_METATYPE(filebasket::AccountInfoUpdateTime)
