#pragma once

// What one received body would expand into, read off the wire before it is parsed. A list entry can be two
// bytes on the wire and a few hundred in a parsed message, so a hostile body near the frame cap would take
// gigabytes to parse; the scan counts the entries of every repeated field (nested lists included, summed
// over the whole body) without building anything, and names the fields past the reply limits.

#include "ReplyLimits.h"

#include <google/protobuf/descriptor.h>

#include <cstdint>
#include <string>
#include <vector>

namespace hvtradeapi {

class WireScan
{
public:
    explicit WireScan(const vex::ReplyLimits &limits)
        : m_limits(limits)
    {
    }

    // False when a repeated field of `type` (at any depth) holds more entries than maxListItems, or the
    // messages in the body would take more than maxRecordBytes; reason() and oversized() say which. A body
    // that is not well-formed passes: the parser refuses it on its own.
    bool within(const google::protobuf::Descriptor *type, const void *data, int size);
    const std::string &reason() const { return m_reason; }
    const std::vector<const google::protobuf::FieldDescriptor *> &oversized() const { return m_oversized; }

    // The body without any entry of the oversized fields: what is left is small and can be parsed.
    std::string stripped(const google::protobuf::Descriptor *type, const void *data, int size) const;

private:
    struct Count
    {
        const google::protobuf::FieldDescriptor *field;
        std::int64_t entries;
    };
    enum class Walk { Fine, Over, Malformed };
    Walk walk(const google::protobuf::Descriptor *type, const std::uint8_t *data, int size, int depth);
    bool add(const google::protobuf::FieldDescriptor *field, std::int64_t entries);

    vex::ReplyLimits m_limits;
    std::vector<Count> m_counts;
    std::uint64_t m_bytes = 0;
    std::string m_reason;
    std::vector<const google::protobuf::FieldDescriptor *> m_oversized;
};

// Why the reply being decoded on this thread was refused on the wire; empty for a reply that passed. The
// decoders refuse such a reply whole with this reason, as they refuse a list past the limits.
const std::string &wireRefusal();
void setWireRefusal(std::string reason);

} // namespace hvtradeapi
