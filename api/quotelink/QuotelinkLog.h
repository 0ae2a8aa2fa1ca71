#pragma once

#include <QLoggingCategory>

// Lines of the quote gateway client; silence the debug ones with the rule "vex.quotelink.debug=false".
Q_DECLARE_LOGGING_CATEGORY(lcQuotelink)
