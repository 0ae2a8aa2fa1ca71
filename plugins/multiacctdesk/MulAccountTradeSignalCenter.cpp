#include "MulAccountTradeSignalCenter.h"

namespace multiacctdesk {

MulAccountTradeSignalCenter *MulAccountTradeSignalCenter::GetInstance()
{
    static MulAccountTradeSignalCenter hub;
    return &hub;
}

} // namespace multiacctdesk
