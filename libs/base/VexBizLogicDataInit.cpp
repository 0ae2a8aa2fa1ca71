#include "KalDataInit.h"
#include "SqliteInterface.h"
#include "VexBizLogic.h"
#include "VexBusinessData.h"

// Post-login data initialisation.

void VexBizLogic::InitAllBizData()
{
    KalDataInit::GetInstance()->setFundAccounts(VexBusinessData::GetInstance()->GetAllFundAccounts());
    KalDataInit::GetInstance()->startDataInit();
    SqliteInterface::GetInstance()->init();
}

void VexBizLogic::reInitFundAccount(QString fundAccount)
{
    KalDataInit::GetInstance()->reInitFundAccount(fundAccount);
}
