#pragma once

// What one received body would expand into, read off the wire before it is parsed. A list entry can be two
// bytes on the wire and a few hundred in a parsed message, so a hostile body near the frame cap would take
// gigabytes to parse; the scan counts the entries of every repeated field (nested lists included, summed
// over the whole body) and the fields the schema does not declare (each is an entry of its own once parsed),
// estimates the memory of everything the parse would build (every message, text, list entry and undeclared
// field, at what it costs on the heap) without building anything, and names every field past the reply limits
// (a field met once the memory limit is reached among them, so that a refused body parses within it too). The scan
// always reads the whole body: a small oversized list first must not hide a huge one behind it. Free of Qt; compiled
// into each standalone client with its symbols hidden.

#include "ReplyLimits.h"

#include <google/protobuf/descriptor.h>

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

namespace hvlegacy {

class WireScan
{
public:
    explicit WireScan(const vex::ReplyLimits &limits)
        : m_limits(limits)
    {
    }

    // False when a repeated field of `type` (at any depth) holds more entries than maxListItems, the fields
    // the schema does not declare are more than that, the messages in the body would take more than
    // maxRecordBytes, or the body is not well-formed (the parser would refuse it after building what came
    // before the fault); reason() says why, oversized() names the fields past the limits.
    bool within(const google::protobuf::Descriptor *type, const void *data, int size);
    // Whether a body of `size` bytes of `type` could pass the limits at all: a smaller one is within them (no entry
    // takes more per byte on the wire than the largest message of the schema) and needs no scan.
    static bool needsScan(const google::protobuf::Descriptor *type, int size, const vex::ReplyLimits &limits);
    // The body without the entries of any of its lists and without undeclared fields, at any depth: true with the
    // rest in `out` when there was anything to leave out; false for a body with nothing to leave out or one that is
    // not well-formed. For a reply refused for want of room rather than for its size.
    static bool withoutLists(const google::protobuf::Descriptor *type, const void *data, int size, std::string &out);
    // What the parse of the body would take, as far as the scan counted it before the limits stopped it.
    std::uint64_t estimate() const { return m_bytes; }
    const std::string &reason() const { return m_reason; }
    const std::vector<const google::protobuf::FieldDescriptor *> &oversized() const { return m_oversized; }
    bool malformed() const { return m_malformed; }

    // The body without any entry of the oversized fields (and without undeclared fields when those were too
    // many): what is left is within the limits and can be parsed. Empty for a body that is not well-formed.
    std::string stripped(const google::protobuf::Descriptor *type, const void *data, int size) const;

private:
    struct Count
    {
        const google::protobuf::FieldDescriptor *field;
        std::int64_t entries;
    };
    bool walk(const google::protobuf::Descriptor *type, const std::uint8_t *data, int size, int depth);
    bool isOversized(const google::protobuf::FieldDescriptor *field) const;
    void markOversized(const google::protobuf::FieldDescriptor *field, const std::string &reason);
    void add(const google::protobuf::FieldDescriptor *field, std::int64_t entries);
    // Charges what a field builds; false past maxRecordBytes, the field then marked oversized with `dropPast`.
    bool take(const google::protobuf::FieldDescriptor *field, std::uint64_t bytes, bool dropPast = true);
    void addUnknown(std::int64_t entries, std::uint64_t heldBytes);

    vex::ReplyLimits m_limits;
    std::vector<Count> m_counts;
    std::uint64_t m_bytes = 0;
    vex::parsecost::UndeclaredFields m_undeclared;
    bool m_malformed = false;
    bool m_pastLimit = false; // by a field kept all the same
    std::string m_reason;
    std::vector<const google::protobuf::FieldDescriptor *> m_oversized;
    std::unordered_set<const google::protobuf::FieldDescriptor *> m_oversizedSet;
};

} // namespace hvlegacy
