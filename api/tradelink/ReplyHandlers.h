#pragma once

// Internal to the tradelink library: the reply and push handlers and what they share.

#include "CTradeCenterSpi.h"

namespace com::halvanesec::trellon::plenwise::model {
class KalMessage;
class CommonResponseParams;
} // namespace com::halvanesec::trellon::plenwise::model

namespace tradelink::detail {

using KalMessage = com::halvanesec::trellon::plenwise::model::KalMessage;
using Handler = void (*)(const KalMessage &);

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
