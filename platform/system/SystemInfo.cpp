#include "SystemInfo.h"

#include "LinuxSystemInfo.h"

namespace vex {

std::shared_ptr<ISystemInfo> createSystemInfo()
{
    return std::make_shared<LinuxSystemInfo>();
}

} // namespace vex
