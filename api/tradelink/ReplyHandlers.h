#pragma once

// Internal to the tradelink library: the reply and push handlers and what they share.

#include "CTradeCenterSpi.h"
#include "ReplyLimits.h"

namespace com::halvanesec::trellon::plenwise::model {
class KalMessage;
class CommonResponseParams;
} // namespace com::halvanesec::trellon::plenwise::model

namespace tradelink::detail {

using KalMessage = com::halvanesec::trellon::plenwise::model::KalMessage;
// A handler turns one envelope into its record and one callback. A list reply whose records would pass
// the limits is refused whole: the callback gets the record with no items and the refusal in its result
// fields, and the log says why.
using Handler = void (*)(const KalMessage &, const vex::ReplyLimits &);

// The handler of a received envelope: by MessageType, and for pushes by the push's messageType.
// Null when the envelope is dropped.
Handler handlerFor(const KalMessage &envelope);

// The registered callback object; throws std::domain_error(text) when none is registered.
CTradeCenterSpi &requireSpi(const char *text);
CTradeCenterSpi *registeredSpi();
void setRegisteredSpi(CTradeCenterSpi *spi);

void fillCommonResponseParams(
    TSCommonResponseParamsField &record, const com::halvanesec::trellon::plenwise::model::CommonResponseParams &params);

} // namespace tradelink::detail
