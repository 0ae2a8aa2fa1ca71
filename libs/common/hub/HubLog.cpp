/*
 * Defines the logging category lcHub under the name vex.common.hub.
 */
#include "HubLog.h"

Q_LOGGING_CATEGORY(lcHub, "vex.common.hub")
