// Writes one line at each level, the transport's way (straight to the logger) and the printf way, then ends:
// the test reads which of them reached the log file for the HVLOG_LEVEL it gave.
#include <HvLogModule.h>

int main()
{
    HvLogModule *log = HvLogModule::getInstance();
    log->logger->trace("line at trace");
    log->logdebug("line at debug");
    log->loginfo("line at info");
    log->logwarn("line at warning");
    log->logerror("line at error");
    log->destory();
    return 0;
}
