#pragma once

// What one received body would take once parsed, read off the wire before it is parsed. A list entry can be
// two bytes on the wire and a few hundred once parsed, so a hostile body near the frame cap would take
// gigabytes before the reply limits could refuse it. The scan counts the entries of every list as the parser
// would build it (the occurrences of a singular message are merged into one message, as the parser merges
// them; every entry of a repeated message is a message of its own with lists of its own), estimates the memory
// of everything the parse would build (every message, text, list entry and undeclared field, at what it costs
// on the heap), and counts the fields the schema does not declare, all without building anything. A field met
// once the memory limit is reached is left out of what a refused body is parsed into, wherever it lies. The scan always
// reads the whole body: a small oversized list first must not hide a huge one behind it, and the refusal names the full
// length of the outermost list past the limit (the first of those in the body), in ReplyBudget's words, as the
// decoders' budgets would name it.

#include "ReplyLimits.h"

#include <google/protobuf/arena.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace google::protobuf {
class Descriptor;
class FieldDescriptor;
} // namespace google::protobuf

namespace vex {

// The schema of one kind of body, read once: per message type the field of each number and what an empty
// message of the type takes once parsed. Immutable once built; shared by every scan of that kind of body.
class ReplySchema
{
public:
    explicit ReplySchema(const google::protobuf::Descriptor *root);
    ~ReplySchema();
    ReplySchema(const ReplySchema &) = delete;
    ReplySchema &operator=(const ReplySchema &) = delete;

    // Whether a body of `size` bytes could pass the limits at all. A list entry takes at least one byte on the
    // wire and no entry is larger once parsed than the largest empty message of the schema, so a smaller body
    // is within them and needs no scan: the receive path of small frames stays as it was.
    bool needsScan(int size, const ReplyLimits &limits) const;

    struct Type;
    const Type &root() const { return *m_root; }
    // The fields of every type of the schema together.
    int fieldCount() const { return m_fieldCount; }

private:
    std::vector<std::unique_ptr<Type>> m_types;
    const Type *m_root = nullptr;
    std::uint64_t m_largestEntry = 0;
    int m_fieldCount = 0;
};

class ReplyScan
{
public:
    ReplyScan(const ReplySchema &schema, const ReplyLimits &limits);
    ~ReplyScan();
    ReplyScan(const ReplyScan &) = delete;
    ReplyScan &operator=(const ReplyScan &) = delete;

    // Reads the whole body. True when it can be parsed as it is. False when it is not well-formed (malformed():
    // the parser would refuse it after building what came before the fault; a text that is not UTF-8 is logged
    // as the parser logs it), when a list in it is past the
    // limits or what it holds would take more than maxRecordBytes once parsed (refusal() says which, in
    // ReplyBudget's words), or when it holds more than maxListItems fields the schema does not declare (each
    // is an entry of its own once parsed; dropping them changes nothing a reader sees).
    bool read(const void *data, int size);
    bool malformed() const { return m_malformed; }
    const std::string &refusal() const { return m_refusal; }
    // What the parse of the body would take, as far as the scan counted it before the limits stopped it.
    std::uint64_t estimate() const { return m_bytes; }
    // Of the estimate, what the parser keeps on the heap even when it builds the message in an arena: the
    // characters of long texts and the undeclared fields.
    std::uint64_t outsideArena() const { return m_textCharacters + (m_undeclared.dropped ? 0 : m_undeclared.bytes); }

    // The body without any entry of the lists past the limits and of the fields met once the memory limit was
    // reached (and without undeclared fields when those were too many): what is left is within the limits and parses
    // into the same message less those lists, so a refused reply still carries its echo of the request. Empty for a
    // body that is not well-formed.
    std::string stripped(const void *data, int size) const;

private:
    struct Node;
    bool walk(const ReplySchema::Type &type, const std::uint8_t *data, int size, Node *node, int depth);
    void count(Node &node, const google::protobuf::FieldDescriptor *field, int id, std::int64_t entries, int depth);
    // Charges what the field of schema place `id` builds; false past maxRecordBytes, the field then dropped
    // with `dropPast`.
    bool take(int id, std::uint64_t bytes, bool dropPast = true);
    bool isDropped(int id) const;
    void drop(int id);
    void finish(Node &node);

    const ReplySchema &m_schema;
    ReplyLimits m_limits;
    std::uint64_t m_bytes = 0;
    std::uint64_t m_textCharacters = 0; // of m_bytes
    parsecost::UndeclaredFields m_undeclared;
    bool m_malformed = false;
    std::string m_refusal;
    // The list the refusal names, while its message is still being read (its full length is in the refusal),
    // and how deep it lies.
    int m_refusalDepth = 0;
    const Node *m_firstNode = nullptr;
    const google::protobuf::FieldDescriptor *m_firstField = nullptr;
    // The fields (by their place in the schema) left out of what is parsed: past the limits, or met once the
    // memory limit was reached.
    std::vector<char> m_dropped;
    bool m_anyDropped = false;
    bool m_checkText = false; // whether this reading checks text to be UTF-8
    // The first text that is not UTF-8, which makes the body malformed.
    const google::protobuf::FieldDescriptor *m_badText = nullptr;
    const std::uint8_t *m_badTextAt = nullptr;
    int m_badTextLength = 0;
};

// What the parse of one body takes, as its scan counted it: at most that, block headers included, so that a queue
// may count a parsed body at it.
struct ParseEstimate
{
    std::uint64_t bytes = 0; // 0: the body needed no scan
    std::uint64_t outsideArena = 0; // of it; see ReplyScan::outsideArena
};

// What a gateway client parses of a received body: the body itself, or, when the scan found lists past the limits
// or fields to drop, the body without them, with `check` starting refused as the scan refused it. False: the body is
// malformed and nothing of it is to be parsed. `kept` holds a stripped body for as long as `body` points into it.
// `estimate`, when given, receives what the parse of what is left would take.
bool readBeforeParse(const ReplySchema &schema, const ReplyLimits &limits, const char *&body, int &length,
    std::string &kept, ReplyCheck &check, ParseEstimate *estimate = nullptr);

// What the parse of a body keeps on the heap outside the arena it builds the message in, as the scan counts it, for
// a body that needed no scan: a walk over its texts and undeclared fields that builds nothing, reading the wire as
// the parser does. A body the walk cannot read whole (the parser refuses it too) is counted at the most any body of
// its length can keep there.
std::uint64_t outsideArena(const ReplySchema &schema, const char *body, int length);

// What a gateway client parses a received body into (as readBeforeParse left it, with its estimate): an arena of its
// own, sized from the body and the size of the message it is parsed into (`rootBytes`) or, for one it scanned, from
// what the scan estimated the parse to build in the arena.
google::protobuf::ArenaOptions frameArena(int length, const ParseEstimate &estimate, std::uint64_t rootBytes);
google::protobuf::ArenaOptions frameArena(int length, std::uint64_t inArena, std::uint64_t rootBytes);
// That body parsed into a message of an arena of its own (frameArena's), which the pointer shares: the loop thread
// builds the message in a few blocks, and whichever thread lets go of it last frees them at once. Null when the
// body does not parse.
template <typename Message>
std::shared_ptr<Message> parseInArena(const char *body, int length, const ParseEstimate &estimate)
{
    auto arena = std::make_shared<google::protobuf::Arena>(frameArena(length, estimate, sizeof(Message)));
    Message *parsed = google::protobuf::Arena::CreateMessage<Message>(arena.get());
    if (!parsed->ParseFromArray(body, length))
        return nullptr;
    return std::shared_ptr<Message>(arena, parsed);
}
// What the message parsed from that body keeps on the heap besides the arena, at most: the scan's figure, or the
// walk's for a body that needed no scan.
std::uint64_t outsideArena(const ReplySchema &schema, const char *body, int length, const ParseEstimate &estimate);

// The body without the entries of any of its lists (and without undeclared fields), for a reply that is refused for
// want of room rather than for its size: true with the rest in `out` when there was anything to leave out.
bool withoutLists(const ReplySchema &schema, const char *body, int length, std::string &out);

} // namespace vex
