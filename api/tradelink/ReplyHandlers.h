#pragma once

// Internal to the tradelink library: the reply and push handlers and what they share.

#include "CTradeCenterSpi.h"
#include "ReplyLimits.h"

#include <cstddef>
#include <functional>

namespace com::halvanesec::trellon::plenwise::model {
class KalMessage;
class CommonResponseParams;
} // namespace com::halvanesec::trellon::plenwise::model

namespace tradelink::detail {

using KalMessage = com::halvanesec::trellon::plenwise::model::KalMessage;
// A handler turns one envelope into its record and one callback. A list reply whose records would pass
// the limits is refused whole: the callback gets the record with no items and the refusal in its result
// fields, and the log says why. A check that carries a refusal (found on the wire before the parse) refuses a
// list reply so, whatever its lists hold now.
using Handler = void (*)(const KalMessage &, const vex::ReplyCheck &);

// The handler of a received envelope: by MessageType, and for pushes by the push's messageType.
// Null when the envelope is dropped.
Handler handlerFor(const KalMessage &envelope);

// Order and execution pushes come in streams, and their records are made on the thread that parsed the
// envelope, while it is still in that thread's cache and freed where it was allocated: the task returned
// makes only the callback, and `bytes` is what it holds. Empty for every other envelope, whose handler runs on the
// dispatcher whole.
std::function<void()> preparedPush(const KalMessage &envelope, std::size_t &bytes);

// The registered callback object; throws std::domain_error(text) when none is registered.
CTradeCenterSpi &requireSpi(const char *text);
CTradeCenterSpi *registeredSpi();
void setRegisteredSpi(CTradeCenterSpi *spi);

void fillCommonResponseParams(
    TSCommonResponseParamsField &record, const com::halvanesec::trellon::plenwise::model::CommonResponseParams &params);

} // namespace tradelink::detail
