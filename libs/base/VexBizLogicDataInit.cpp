#include "KalDataInit.h"
#include "VexBizLogic.h"
#include "VexBusinessData.h"

// Post-login data initialisation.

void VexBizLogic::InitAllBizData()
{
    KalDataInit::GetInstance()->setFundAccounts(VexBusinessData::GetInstance()->GetAllFundAccounts());
    KalDataInit::GetInstance()->startDataInit();
}

void VexBizLogic::reInitFundAccount(QString fundAccount)
{
    KalDataInit::GetInstance()->reInitFundAccount(fundAccount);
}
