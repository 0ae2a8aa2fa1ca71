#pragma once

// The quote protocol as a gateway speaks it: each frame carries one MDMessage envelope (frame type = message
// type), and the requests have default answers (login 201 -> 202, subscribe 203 -> 204, records query 206 -> 207,
// heartbeat 208 -> 208, issue constants 209/211 -> 210/212, QZT 229 -> 230).

#include "KalMDGateway.pb.h"

#include <QByteArray>

#include <optional>

namespace vexgateway {

using MDMessage = com::halvanesec::trellon::kal::model::MDMessage;

// The frame that carries the envelope.
QByteArray quoteFrame(const MDMessage &envelope);

// Default answer to a request: the reply type with a result of ret_value 1 and the request's user id; nullopt
// for a type that gets no answer.
std::optional<MDMessage> defaultQuoteReply(const MDMessage &request);

} // namespace vexgateway
