/*
 * Holds the one hub, created on the first GetInstance call.
 */
#include "AlgodeskSignalCenter.h"

namespace algodesk {

AlgodeskSignalCenter *AlgodeskSignalCenter::GetInstance()
{
    static AlgodeskSignalCenter hub;
    return &hub;
}

} // namespace algodesk
