/*
 * Hands every caller the same hub, built on the first call.
 */
#include "FundsdeskSignalCenter.h"

FundsdeskSignalCenter *FundsdeskSignalCenter::GetInstance()
{
    static FundsdeskSignalCenter instance;
    return &instance;
}
