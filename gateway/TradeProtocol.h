#pragma once

// The trade protocol as a gateway speaks it: each frame carries one KalMessage envelope (frame type = message
// type, flags 2), and every request type has its reply type with a default answer.

#include "trade.pb.h"

#include <QByteArray>

#include <optional>

namespace vexgateway {

using KalMessage = com::halvanesec::trellon::plenwise::model::KalMessage;

// The frame that carries the envelope.
QByteArray tradeFrame(const KalMessage &envelope, quint16 flags = 2);

// The reply type a gateway answers a request type with (0: none).
int tradeReplyTypeFor(int requestType);
// The protocol's empty answer: the reply type with an empty body whose common part echoes the request's
// clientSeqId (a heartbeat comes back as it came); nullopt for a type that gets no answer.
std::optional<KalMessage> defaultTradeReply(const KalMessage &request);

} // namespace vexgateway
