#pragma once

// What the reply fuzzers of the two clients share: the input's first byte picks the message type written into
// the message, so that every type's handler meets every body; the rest is the body. Each body goes through the
// receive path under the usual limits and under tight ones, and the scan before parsing is checked against the
// parser.

#include "IHvComModule.h"
#include "ProtobufLog.h"
#include "ReplyLimits.h"
#include "ReplyScan.h"

#include <google/protobuf/descriptor.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace fuzzing {

// The body of an input (all but its first byte). When it parses as `Message`, its message type becomes the value
// of `Type` that the first byte picks.
template <typename Message, typename Type>
std::string retypedBody(const std::uint8_t *data, std::size_t size, const google::protobuf::EnumDescriptor *(*types)())
{
    static const std::vector<int> numbers = [types] {
        std::vector<int> out;
        const google::protobuf::EnumDescriptor *all = types();
        for (int i = 0; i < all->value_count(); ++i)
            out.push_back(all->value(i)->number());
        return out;
    }();
    std::string body(reinterpret_cast<const char *>(data + 1), size - 1);
    Message message;
    if (message.ParseFromString(body)) {
        message.set_messagetype(static_cast<Type>(numbers[data[0] % numbers.size()]));
        body = message.SerializeAsString();
    }
    return body;
}

// Runtime complaints about the bodies go to the log, as in the client, not to standard error each time.
inline void logProtobufOnce()
{
    static const bool logged = (vex::installProtobufLogHandler(), true);
    (void)logged;
}

inline tagRecDataMessage frameOver(std::string &body)
{
    tagRecDataMessage frame {};
    frame.data = body.data();
    frame.length = static_cast<std::int32_t>(body.size());
    return frame;
}

// Small enough for the fuzzer's memory limit, large enough that real replies pass.
inline vex::ReplyLimits replyLimits()
{
    vex::ReplyLimits limits;
    limits.maxRecordBytes = 64ull << 20;
    return limits;
}

// Short lists, so that the scan before parsing and the parse of what it leaves meet every body.
inline vex::ReplyLimits tightLimits()
{
    vex::ReplyLimits limits;
    limits.maxRecordBytes = 64ull << 10;
    limits.maxListItems = 16;
    return limits;
}

// The scan against the parser: a body it calls malformed is one the parser refuses (else a reply would be
// dropped that the client reads today), and what it leaves of a body the parser takes parses too (else a refused
// reply would never reach its caller). Aborts, for the fuzzer to report, when either fails.
template <typename Message> void checkScanAgainstParser(const std::string &body, const vex::ReplyLimits &limits)
{
    static const vex::ReplySchema schema(Message::descriptor());
    vex::ReplyScan scan(schema, limits);
    if (scan.read(body.data(), static_cast<int>(body.size())))
        return;
    Message original;
    const bool parses = original.ParseFromString(body);
    if (scan.malformed()) {
        if (parses)
            std::abort();
        return;
    }
    Message left;
    if (parses && !left.ParseFromString(scan.stripped(body.data(), static_cast<int>(body.size()))))
        std::abort();
}

} // namespace fuzzing
