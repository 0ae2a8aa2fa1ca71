#include "QuotelinkLog.h"

Q_LOGGING_CATEGORY(lcQuotelink, "vex.quotelink")
