/*
 * Creates the one shared hub on the first call.
 */
#include "SignalCenter.h"

namespace multiacctdesk {

SignalCenter *SignalCenter::GetInstance()
{
    static SignalCenter hub;
    return &hub;
}

} // namespace multiacctdesk
