#include "VexBizLogic.h"

// Executed-amount reconciliation.

bool VexBizLogic::updateEntrustAmount(TSEntrustEntityField &)
{
    return false;
}

void VexBizLogic::updateEntrustAmountByDeal(const TSExecutionEntityField &, TSFundAccountType) { }
