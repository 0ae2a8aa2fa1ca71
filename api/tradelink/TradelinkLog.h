#pragma once

#include <QLoggingCategory>

// Debug lines of the trade gateway client; silence them with the rule "vex.tradelink.debug=false".
Q_DECLARE_LOGGING_CATEGORY(lcTradelink)
