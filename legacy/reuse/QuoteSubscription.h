#pragma once

#include "VexReuseGlobal.h"

#include <QStringList>

#include <functional>

struct SMDSubscribeReq;

namespace legacy {

// Sends one quote subscription for the given security ids ("code.market", items of the snapshot kind) in the
// name of the logged-in user. True when the request went out; false when the quote session refused it (not
// connected yet, for example) or no id could be put into an item.
VEXREUSE_EXPORT bool subscribeQuotes(const QStringList &securityIds);

// Where the requests go; by default the quote session (VexQuoteLogic). Tests install a recorder; an empty
// function restores the default.
using QuoteSender = std::function<bool(const SMDSubscribeReq &)>;
VEXREUSE_EXPORT void setQuoteSender(QuoteSender sender);

} // namespace legacy
