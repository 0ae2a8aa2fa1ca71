#pragma once

#include "VexReuseGlobal.h"

#include <QStringList>

#include <functional>

struct SMDSubscribeReq;

namespace legacy {

// Sends one quote subscription for the given security ids ("code.market") in the name of the logged-in user;
// every item asks for `dataType` (0: no filter, which the quote session takes as snapshots). True when the request went out; false when the quote session refused it (not
// connected yet, for example) or no id could be put into an item.
VEXREUSE_EXPORT bool subscribeQuotes(const QStringList &securityIds, int dataType = 0);

// Where the requests go; by default the quote session (VexQuoteLogic). Tests install a recorder; an empty
// function restores the default.
using QuoteSender = std::function<bool(const SMDSubscribeReq &)>;
VEXREUSE_EXPORT void setQuoteSender(QuoteSender sender);

} // namespace legacy
