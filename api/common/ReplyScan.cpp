#include "ReplyScan.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/stubs/common.h>
#include <google/protobuf/wire_format_lite.h>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <limits>
#include <unordered_map>
#include <utility>

namespace vex {

namespace {

using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::internal::WireFormatLite;

// The parser refuses a body nested deeper than 100 messages; anything it accepts is scanned whole, and a body
// called malformed for its depth is one the parser refuses too.
constexpr int kMaxDepth = 128;
// Field numbers up to this one are looked up in a table; the rare larger ones by search.
constexpr int kDirectNumbers = 4096;
// Of those, the walk over what a parse keeps outside its arena finds the step of these by tag in a small table.
constexpr std::size_t kTabledNumbers = 256;
// What of a body the walk asks for before it reads it: about what the first level of cache keeps.
constexpr int kPrefetchedBytes = 16 << 10;
// What an arena keeps in its first block besides the messages: the block's header, its thread's record and the
// options it was given, and the cleanup entries of a few strings.
constexpr std::uint64_t kArenaRecords = 256;
using parsecost::kEntryPointer;
using parsecost::kList;
using parsecost::kUndeclaredField;

enum Wire : std::uint32_t {
    kVarint = 0,
    kFixed64 = 1,
    kLengthDelimited = 2,
    kStartGroup = 3,
    kEndGroup = 4,
    kFixed32 = 5
};

// The wire read by hand, byte by byte: the scan runs on the receive path of every large frame, and a list of
// millions of empty entries must take a few nanoseconds each. Each reader says false only for what the parser
// refuses too: a body that ends inside a field, a tag of more than five bytes or of field 0, a varint of more than
// ten bytes, a length past the end, wire types 6 and 7, a group not closed by its own end. A tag reads as the parser
// reads it: its fifth byte may carry bits past 32, which the parser drops, keeping the field the low 32 bits name.
struct Cursor
{
    const std::uint8_t *at;
    const std::uint8_t *end;

    bool varint(std::uint64_t &value, int maxBytes = 10)
    {
        value = 0;
        for (int i = 0; i < maxBytes && at < end; ++i) {
            const std::uint8_t byte = *at++;
            value |= std::uint64_t(byte & 0x7f) << (7 * i);
            if (!(byte & 0x80))
                return true;
        }
        return false;
    }
    bool tag(std::uint32_t &tag)
    {
        if (at < end && *at < 0x80) { // the common one-byte tag
            tag = *at++;
        } else {
            std::uint64_t value = 0;
            if (!varint(value, 5))
                return false;
            tag = std::uint32_t(value);
        }
        return (tag >> 3) != 0;
    }
    // The content of a length-delimited field: `length` bytes from `content`, stepped over.
    bool lengthDelimited(const std::uint8_t *&content, int &length)
    {
        std::uint64_t value = 0;
        if (at < end && *at < 0x80) {
            value = *at++;
        } else if (!varint(value, 5)) {
            return false;
        }
        if (value > std::uint64_t(end - at))
            return false;
        content = at;
        length = int(value);
        at += length;
        return true;
    }
    bool skipVarint()
    {
        for (int i = 0; i < 10 && at < end; ++i)
            if (!(*at++ & 0x80))
                return true;
        return false;
    }
    bool skipBytes(std::ptrdiff_t n)
    {
        if (end - at < n)
            return false;
        at += n;
        return true;
    }
    // Steps over the rest of the field of `tag`; a group's inner fields (each an entry of its own once
    // parsed) are added to `entries`.
    bool skip(std::uint32_t tag, std::int64_t &entries, int depth)
    {
        std::uint64_t value = 0;
        const std::uint8_t *content = nullptr;
        int length = 0;
        switch (tag & 7) {
        case kVarint:
            return varint(value);
        case kFixed64:
            return skipBytes(8);
        case kLengthDelimited:
            return lengthDelimited(content, length);
        case kFixed32:
            return skipBytes(4);
        case kStartGroup:
            if (depth > kMaxDepth)
                return false;
            while (true) {
                std::uint32_t inner = 0;
                if (!this->tag(inner))
                    return false;
                if ((inner & 7) == kEndGroup)
                    return (inner >> 3) == (tag >> 3);
                ++entries;
                if (!skip(inner, entries, depth + 1))
                    return false;
            }
        default:
            return false;
        }
    }
};

// Entries in a packed run of `length` bytes of numbers that take `wire` each.
std::int64_t packedEntries(std::uint32_t wire, const std::uint8_t *data, int length)
{
    if (wire == kFixed32)
        return length / 4;
    if (wire == kFixed64)
        return length / 8;
    std::int64_t n = 0;
    for (int i = 0; i < length; ++i)
        n += (data[i] & 0x80) ? 0 : 1;
    return n;
}

void putVarint(std::string &out, std::uint64_t value)
{
    while (value >= 0x80) {
        out.push_back(char((value & 0x7f) | 0x80));
        value >>= 7;
    }
    out.push_back(char(value));
}

} // namespace

struct ReplySchema::Type
{
    enum Kind : std::uint8_t { kUndeclared, kMessage, kText, kNumber };
    // What the walk over what a parse keeps outside its arena does with a field, by its number and wire type.
    enum Step : std::uint8_t {
        kSkipVarint,
        kSkipFixed64,
        kSkipFixed32,
        kSkipLength,
        kCountText,
        kEnter,
        kAsUndeclared,
        kRefused
    };
    struct Slot
    {
        const FieldDescriptor *field = nullptr;
        const Type *nested = nullptr; // the type of a message field
        Kind kind = kUndeclared;
        std::uint32_t wire = 0; // the field's own wire type
        bool repeated = false;
        bool packable = false;
        bool utf8 = false; // text the parser checks to be UTF-8, and refuses the body if it is not
        std::uint8_t valueBytes = 0; // of a number, in a list
        int id = -1; // the field's place among all the fields of the schema
        // By wire type: the field's own encodings step as the field, the others as a field the schema does not
        // declare; an end of group out of place and wire types 6 and 7 are refused, as the parser refuses them.
        std::uint8_t steps[8] = { kAsUndeclared, kAsUndeclared, kAsUndeclared, kAsUndeclared, kRefused, kAsUndeclared,
            kRefused, kRefused };

        // Whether the parser takes a field of this number in `tagWire` as this field; otherwise it keeps the
        // field as one it does not know.
        bool declares(std::uint32_t tagWire) const
        {
            return kind != kUndeclared && (tagWire == wire || (packable && tagWire == kLengthDelimited));
        }
    };

    const Descriptor *descriptor = nullptr;
    std::uint64_t objectBytes = 0;
    std::vector<Slot> direct; // by field number
    std::vector<std::pair<int, Slot>> far; // numbers past the table, sorted
    // The steps of the fields of the smaller numbers, by tag, at hand together for the walk, and by number the
    // message types those fields enter, with their own steps.
    std::vector<std::uint8_t> stepByTag;
    struct Nested
    {
        const Type *type = nullptr;
        const std::uint8_t *steps = nullptr;
        std::size_t tabled = 0;
    };
    std::vector<Nested> nestedByNumber;

    std::uint8_t step(std::uint32_t tag) const
    {
        return tag < stepByTag.size() ? stepByTag[tag] : slot(int(tag >> 3)).steps[tag & 7];
    }

    const Slot &slot(int number) const
    {
        static const Slot none;
        if (number >= 0 && number < int(direct.size()))
            return direct[std::size_t(number)];
        const auto it = std::lower_bound(
            far.begin(), far.end(), number, [](const std::pair<int, Slot> &entry, int n) { return entry.first < n; });
        return it != far.end() && it->first == number ? it->second : none;
    }
};

ReplySchema::ReplySchema(const Descriptor *root)
{
    std::unordered_map<const Descriptor *, Type *> byDescriptor;
    std::vector<const Descriptor *> pending { root };
    int fields = 0;
    while (!pending.empty()) {
        const Descriptor *descriptor = pending.back();
        pending.pop_back();
        if (byDescriptor.count(descriptor))
            continue;
        m_types.push_back(std::make_unique<Type>());
        Type &type = *m_types.back();
        type.descriptor = descriptor;
        std::uint64_t object = 0;
        if (const google::protobuf::Message *prototype
            = google::protobuf::MessageFactory::generated_factory()->GetPrototype(descriptor))
            object = prototype->SpaceUsedLong();
        type.objectBytes = parsecost::message(object);
        m_largestEntry = std::max(m_largestEntry, type.objectBytes + kEntryPointer + kList);
        byDescriptor.emplace(descriptor, &type);
        for (int i = 0; i < descriptor->field_count(); ++i)
            if (const Descriptor *nested = descriptor->field(i)->message_type())
                pending.push_back(nested);
    }
    for (const std::unique_ptr<Type> &type : m_types) {
        const Descriptor *descriptor = type->descriptor;
        for (int i = 0; i < descriptor->field_count(); ++i) {
            const FieldDescriptor *field = descriptor->field(i);
            Type::Slot slot;
            slot.field = field;
            slot.id = fields++;
            slot.repeated = field->is_repeated();
            slot.packable = field->is_packable();
            slot.wire = std::uint32_t(WireFormatLite::WireTypeForFieldType(WireFormatLite::FieldType(field->type())));
            if (field->type() == FieldDescriptor::TYPE_MESSAGE) {
                slot.kind = Type::kMessage;
                slot.nested = byDescriptor.at(field->message_type());
            } else if (field->type() == FieldDescriptor::TYPE_STRING || field->type() == FieldDescriptor::TYPE_BYTES) {
                slot.kind = Type::kText;
                slot.utf8 = field->type() == FieldDescriptor::TYPE_STRING
                    && field->file()->syntax() == google::protobuf::FileDescriptor::SYNTAX_PROTO3;
            } else if (field->type() != FieldDescriptor::TYPE_GROUP) {
                slot.kind = Type::kNumber;
                slot.valueBytes = field->cpp_type() == FieldDescriptor::CPPTYPE_BOOL ? 1
                    : (slot.wire == kFixed64 || field->cpp_type() == FieldDescriptor::CPPTYPE_INT64
                          || field->cpp_type() == FieldDescriptor::CPPTYPE_UINT64)
                    ? 8
                    : 4;
            }
            for (std::uint32_t wire = 0; wire < 8; ++wire) {
                if (!slot.declares(wire))
                    continue;
                if (slot.kind == Type::kText)
                    slot.steps[wire] = Type::kCountText;
                else if (slot.kind == Type::kMessage)
                    slot.steps[wire] = Type::kEnter;
                else
                    slot.steps[wire] = wire == kVarint ? Type::kSkipVarint
                        : wire == kFixed64             ? Type::kSkipFixed64
                        : wire == kFixed32             ? Type::kSkipFixed32
                                                       : Type::kSkipLength;
            }
            if (field->number() < kDirectNumbers) {
                if (type->direct.size() <= std::size_t(field->number()))
                    type->direct.resize(std::size_t(field->number()) + 1);
                type->direct[std::size_t(field->number())] = slot;
            } else {
                type->far.emplace_back(field->number(), slot);
            }
        }
        // Field 0 is refused in every wire type.
        if (type->direct.empty())
            type->direct.resize(1);
        std::fill(std::begin(type->direct[0].steps), std::end(type->direct[0].steps), Type::kRefused);
        const std::size_t tabled = std::min<std::size_t>(type->direct.size(), kTabledNumbers);
        type->stepByTag.resize(tabled * 8);
        for (std::size_t number = 0; number < tabled; ++number)
            std::copy(std::begin(type->direct[number].steps), std::end(type->direct[number].steps),
                type->stepByTag.begin() + std::ptrdiff_t(number * 8));
        std::sort(type->far.begin(), type->far.end(),
            [](const std::pair<int, Type::Slot> &a, const std::pair<int, Type::Slot> &b) { return a.first < b.first; });
    }
    for (const std::unique_ptr<Type> &type : m_types) {
        type->nestedByNumber.resize(type->stepByTag.size() / 8);
        for (std::size_t number = 0; number < type->nestedByNumber.size(); ++number)
            if (const Type *nested = type->direct[number].nested)
                type->nestedByNumber[number]
                    = Type::Nested { nested, nested->stepByTag.data(), nested->stepByTag.size() };
    }
    m_root = byDescriptor.at(root);
    m_fieldCount = fields;
}

ReplySchema::~ReplySchema() = default;

bool ReplySchema::needsScan(int size, const ReplyLimits &limits) const
{
    if (size <= 0)
        return false;
    if (std::int64_t(size) > limits.maxListItems)
        return true;
    // Two bytes on the wire make at most one message, string or undeclared field, one byte one number of a list.
    const std::uint64_t perByte = std::max(
        { m_largestEntry / 2, (parsecost::text(0) + kEntryPointer) / 2, kUndeclaredField / 2, parsecost::number(8) });
    return std::uint64_t(size) * perByte + m_root->objectBytes > limits.maxRecordBytes;
}

// The lists of one message as the parser builds it, and its singular messages, each merged over all its
// occurrences.
struct ReplyScan::Node
{
    struct List
    {
        const FieldDescriptor *field;
        std::int64_t entries;
    };
    std::vector<List> lists;
    std::size_t lastList = 0;
    std::vector<std::pair<const FieldDescriptor *, std::unique_ptr<Node>>> children;

    List &list(const FieldDescriptor *field, bool &created)
    {
        created = false;
        if (lastList < lists.size() && lists[lastList].field == field)
            return lists[lastList];
        for (std::size_t i = 0; i < lists.size(); ++i) {
            if (lists[i].field == field) {
                lastList = i;
                return lists[i];
            }
        }
        created = true;
        lists.push_back({ field, 0 });
        lastList = lists.size() - 1;
        return lists.back();
    }

    // The node of a singular message: null when the message is not met yet in this one.
    Node *child(const FieldDescriptor *field)
    {
        for (auto &entry : children)
            if (entry.first == field)
                return entry.second.get();
        return nullptr;
    }
    Node &addChild(const FieldDescriptor *field)
    {
        children.emplace_back(field, std::make_unique<Node>());
        return *children.back().second;
    }
};

ReplyScan::ReplyScan(const ReplySchema &schema, const ReplyLimits &limits)
    : m_schema(schema)
    , m_limits(limits)
{
}

ReplyScan::~ReplyScan() = default;

bool ReplyScan::isDropped(int id) const
{
    return m_anyDropped && m_dropped[std::size_t(id)];
}

void ReplyScan::drop(int id)
{
    if (m_dropped.empty())
        m_dropped.assign(std::size_t(m_schema.fieldCount()), 0);
    m_dropped[std::size_t(id)] = 1;
    m_anyDropped = true;
}

void ReplyScan::count(Node &node, const FieldDescriptor *field, int id, std::int64_t entries, int depth)
{
    bool created = false;
    Node::List &list = node.list(field, created);
    if (created)
        take(id, kList);
    const bool within = list.entries <= m_limits.maxListItems;
    list.entries += entries;
    if (!within || list.entries <= m_limits.maxListItems)
        return;
    drop(id);
    // The decoders count a reply's outer lists before the lists inside their entries: the refusal names the
    // outermost list past the limit, the first of those in the body.
    if (depth < m_refusalDepth) {
        m_refusalDepth = depth;
        m_refusal.clear();
        m_firstNode = &node;
        m_firstField = field;
    }
}

bool ReplyScan::take(int id, std::uint64_t bytes, bool dropPast)
{
    if (isDropped(id))
        return false;
    if (bytes <= m_limits.maxRecordBytes - std::min(m_bytes, m_limits.maxRecordBytes)) {
        m_bytes += bytes;
        return true;
    }
    // The field is left out of what is parsed wherever it lies, so that a refused body builds no more than the
    // limit either.
    if (dropPast)
        drop(id);
    if (m_refusal.empty() && !m_firstNode)
        m_refusal = ReplyBudget::recordBytesReason(m_limits.maxRecordBytes); // a list past its limit goes first
    return false;
}

void ReplyScan::finish(Node &node)
{
    for (auto &entry : node.children)
        finish(*entry.second);
    if (&node != m_firstNode)
        return;
    bool created = false;
    m_refusal = ReplyBudget::listReason(node.list(m_firstField, created).entries, m_limits.maxListItems);
    m_firstNode = nullptr;
}

// Reads one message of `type` into `node`. With a null node the message is only checked to be well-formed:
// it lies inside an entry that is stripped, so nothing in it is built.
bool ReplyScan::walk(const ReplySchema::Type &type, const std::uint8_t *data, int size, Node *node, int depth)
{
    if (depth > kMaxDepth)
        return false;
    Cursor in { data, data + size };
    while (in.at < in.end) {
        std::uint32_t tag = 0;
        if (!in.tag(tag))
            return false;
        const ReplySchema::Type::Slot &slot = type.slot(int(tag >> 3));
        const std::uint32_t wire = tag & 7;
        if (!slot.declares(wire)) {
            const std::uint8_t *begin = in.at;
            std::int64_t inner = 0;
            if (!in.skip(tag, inner, depth))
                return false;
            if (node)
                m_undeclared.take(1 + inner, std::uint64_t(in.at - begin), m_limits, m_bytes);
            continue;
        }
        if (wire != kLengthDelimited) {
            std::int64_t none = 0;
            if (!in.skip(tag, none, depth))
                return false;
            if (node && slot.repeated) {
                count(*node, slot.field, slot.id, 1, depth);
                take(slot.id, parsecost::number(slot.valueBytes));
            }
            continue;
        }
        const std::uint8_t *at = nullptr;
        int length = 0;
        if (!in.lengthDelimited(at, length))
            return false;
        if (slot.kind == ReplySchema::Type::kMessage) {
            const ReplySchema::Type &nested = *slot.nested;
            if (!node) {
                if (length == 0 && slot.repeated && tag < 0x80) {
                    while (in.end - in.at >= 2 && in.at[0] == tag && in.at[1] == 0)
                        in.at += 2;
                }
                if (length > 0 && !walk(nested, at, length, nullptr, depth + 1))
                    return false;
            } else if (slot.repeated) {
                // Every entry is a message of its own: its lists are its own, read here and let go. A run of
                // empty entries, the cheapest way to ask for memory, is stepped over at once.
                std::int64_t entries = 1;
                if (length == 0 && tag < 0x80) {
                    while (in.end - in.at >= 2 && in.at[0] == tag && in.at[1] == 0) {
                        in.at += 2;
                        ++entries;
                    }
                }
                count(*node, slot.field, slot.id, entries, depth);
                const bool kept = take(slot.id, (nested.objectBytes + kEntryPointer) * std::uint64_t(entries));
                if (length == 0)
                    continue;
                if (!kept) {
                    if (!walk(nested, at, length, nullptr, depth + 1))
                        return false;
                    continue;
                }
                Node entry;
                const bool wellFormed = walk(nested, at, length, &entry, depth + 1);
                finish(entry);
                if (!wellFormed)
                    return false;
            } else {
                // Every occurrence of a singular message merges into the one message, whose lists are counted
                // together; each is charged, as one that replaces another of a oneof is built anew. Past the
                // limit a later occurrence is read on (it builds only what it holds, charged field by field)
                // rather than dropped with the first, which holds the reply's echo of its request.
                Node *child = node->child(slot.field);
                const bool charged = take(slot.id, nested.objectBytes, child == nullptr);
                if (!charged && (!child || isDropped(slot.id)))
                    child = nullptr;
                else if (!child)
                    child = &node->addChild(slot.field);
                if (!walk(nested, at, length, child, depth + 1))
                    return false;
            }
        } else if (m_checkText && slot.utf8
            && !google::protobuf::internal::IsStructurallyValidUTF8(reinterpret_cast<const char *>(at), length)) {
            m_badText = slot.field;
            m_badTextAt = at;
            m_badTextLength = length;
            return false;
        } else if (!node) {
            continue;
        } else if (slot.kind == ReplySchema::Type::kText) {
            // Every text present, singular or an entry of a list, empty or not, is a string of its own.
            if (slot.repeated)
                count(*node, slot.field, slot.id, 1, depth);
            if (take(slot.id, parsecost::text(std::uint64_t(length)) + (slot.repeated ? kEntryPointer : 0)))
                m_textCharacters += parsecost::textCharacters(std::uint64_t(length));
        } else if (slot.repeated) {
            const std::int64_t entries = packedEntries(slot.wire, at, length);
            count(*node, slot.field, slot.id, entries, depth);
            take(slot.id, parsecost::number(slot.valueBytes) * std::uint64_t(entries));
        }
    }
    return true;
}

bool ReplyScan::read(const void *data, int size)
{
    m_bytes = m_schema.root().objectBytes;
    m_textCharacters = 0;
    m_undeclared = parsecost::UndeclaredFields();
    m_refusal.clear();
    m_firstNode = nullptr;
    m_firstField = nullptr;
    m_refusalDepth = std::numeric_limits<int>::max();
    m_dropped.clear();
    m_anyDropped = false;
    Node root;
    m_badText = nullptr;
    m_checkText = false;
    const auto *bytes = static_cast<const std::uint8_t *>(data);
    m_malformed = !walk(m_schema.root(), bytes, size, &root, 0);
    finish(root);
    // A body parsed as it is has its text checked by the parser. One that is not, and would lose text with
    // what it is stripped of, is checked here: the parser refuses the whole body for one text that is not UTF-8.
    if (!m_malformed && (!m_refusal.empty() || m_anyDropped || m_undeclared.dropped)) {
        m_checkText = true;
        m_malformed = !walk(m_schema.root(), bytes, size, nullptr, 0);
    }
    // The parser's own complaint about the text, as it would have logged it.
    if (m_malformed && m_badText)
        WireFormatLite::VerifyUtf8String(reinterpret_cast<const char *>(m_badTextAt), m_badTextLength,
            WireFormatLite::PARSE, m_badText->full_name().c_str());
    if (m_malformed) {
        m_refusal.clear();
        m_dropped.clear();
        m_anyDropped = false;
        m_undeclared.dropped = false;
    }
    return !m_malformed && m_refusal.empty() && !m_anyDropped && !m_undeclared.dropped;
}

namespace {

// Copies `data` field by field into `out`, leaving out every entry of the fields marked in `drop` (and every
// undeclared field with `dropUnknown`) and rewriting the messages around them.
bool copyWithout(const ReplySchema::Type &type, const std::uint8_t *data, int size, const std::vector<char> &drop,
    bool dropUnknown, std::string &out, int depth)
{
    if (depth > kMaxDepth)
        return false;
    Cursor in { data, data + size };
    while (in.at < in.end) {
        const std::uint8_t *begin = in.at;
        std::uint32_t tag = 0;
        if (!in.tag(tag))
            return false;
        const ReplySchema::Type::Slot &slot = type.slot(int(tag >> 3));
        const bool declared = slot.declares(tag & 7);
        const bool dropped = declared ? !drop.empty() && drop[std::size_t(slot.id)] : dropUnknown;
        if (declared && slot.kind == ReplySchema::Type::kMessage && !dropped) {
            const std::uint8_t *at = nullptr;
            int length = 0;
            if (!in.lengthDelimited(at, length))
                return false;
            std::string inner;
            if (!copyWithout(*slot.nested, at, length, drop, dropUnknown, inner, depth + 1))
                return false;
            putVarint(out, tag);
            putVarint(out, inner.size());
            out += inner;
            continue;
        }
        std::int64_t none = 0;
        if (!in.skip(tag, none, depth))
            return false;
        if (!dropped) {
            out.append(reinterpret_cast<const char *>(begin), std::size_t(in.at - begin));
        } else if (in.at - begin == 2 && tag < 0x80) {
            // A run of empty entries left out at once.
            while (in.end - in.at >= 2 && in.at[0] == tag && in.at[1] == 0)
                in.at += 2;
        }
    }
    return true;
}

} // namespace

std::string ReplyScan::stripped(const void *data, int size) const
{
    std::string body;
    if (m_malformed
        || !copyWithout(
            m_schema.root(), static_cast<const std::uint8_t *>(data), size, m_dropped, m_undeclared.dropped, body, 0))
        return std::string();
    return body;
}

bool readBeforeParse(const ReplySchema &schema, const ReplyLimits &limits, const char *&body, int &length,
    std::string &kept, ReplyCheck &check, ParseEstimate *estimate)
{
    check = ReplyCheck(limits);
    if (estimate)
        *estimate = ParseEstimate();
    if (!schema.needsScan(length, limits))
        return true;
    ReplyScan scan(schema, limits);
    if (scan.read(body, length)) {
        if (estimate)
            *estimate = ParseEstimate { scan.estimate(), scan.outsideArena() };
        return true;
    }
    if (scan.malformed())
        return false;
    kept = scan.stripped(body, length);
    body = kept.data();
    length = static_cast<int>(kept.size());
    check.refusal = scan.refusal();
    if (estimate) {
        // What is left is within the limits; what it takes is its own, far less than the refused body's.
        ReplyScan left(schema, limits);
        left.read(body, length);
        *estimate = ParseEstimate { left.estimate(), left.outsideArena() };
    }
    return true;
}

namespace {

// Adds to `bytes` what the parse of a message of `root` keeps outside the arena it is built in: the characters of its
// long texts and its undeclared fields, at the scan's figures. False for a body the parser refuses. It runs on the
// receive path of every small frame: per field a byte or two read, a step found by its tag in a table, the messages
// entered without a call, and only what is rare (long tags and lengths, undeclared fields) left to the cursor.
bool outsideArenaOf(const ReplySchema::Type &root, const std::uint8_t *data, int size, std::uint64_t &bytes)
{
    using Type = ReplySchema::Type;
    struct Outer
    {
        Type::Nested type;
        const std::uint8_t *end;
    };
    Outer outer[kMaxDepth];
    int depth = 0;
    Type::Nested current { &root, root.stepByTag.data(), root.stepByTag.size() };
    const std::uint8_t *at = data;
    const std::uint8_t *end = data + size;
    while (true) {
        if (at >= end) {
            if (depth == 0)
                return true;
            --depth;
            current = outer[depth].type;
            end = outer[depth].end;
            continue;
        }
        std::uint32_t tag = *at;
        if (tag < 0x80) {
            ++at;
        } else {
            Cursor in { at, end };
            if (!in.tag(tag))
                return false;
            at = in.at;
        }
        const std::uint8_t step = tag < current.tabled ? current.steps[tag] : current.type->step(tag);
        if (step == Type::kSkipVarint) {
            if (at < end && *at < 0x80) {
                ++at;
            } else {
                Cursor in { at, end };
                if (!in.skipVarint())
                    return false;
                at = in.at;
            }
        } else if (step == Type::kSkipFixed64) {
            if (end - at < 8)
                return false;
            at += 8;
        } else if (step == Type::kSkipFixed32) {
            if (end - at < 4)
                return false;
            at += 4;
        } else if (step <= Type::kEnter) {
            std::uint64_t length = 0;
            if (at < end && *at < 0x80) {
                length = *at++;
            } else {
                Cursor in { at, end };
                if (!in.varint(length, 5))
                    return false;
                at = in.at;
            }
            if (length > std::uint64_t(end - at))
                return false;
            if (step == Type::kCountText) {
                bytes += parsecost::textCharacters(length);
            } else if (step == Type::kEnter && length > 0) {
                if (depth == kMaxDepth)
                    return false;
                outer[depth++] = Outer { current, end };
                if (tag < current.tabled) {
                    current = current.type->nestedByNumber[tag >> 3];
                } else {
                    const Type *nested = current.type->slot(int(tag >> 3)).nested;
                    current = Type::Nested { nested, nested->stepByTag.data(), nested->stepByTag.size() };
                }
                end = at + length;
                continue;
            }
            at += length;
        } else if (step == Type::kAsUndeclared) {
            Cursor in { at, end };
            std::int64_t inner = 0;
            if (!in.skip(tag, inner, depth))
                return false;
            bytes += parsecost::undeclared(std::uint64_t(1 + inner), std::uint64_t(in.at - at));
            at = in.at;
        } else {
            return false;
        }
    }
}

} // namespace

std::uint64_t outsideArena(const ReplySchema &schema, const char *body, int length)
{
    if (!body || length <= 0)
        return 0;
    // The walk is the first to read the body, one field after the other: the lines of a small one are asked for
    // at once, so that it waits for memory once rather than line by line (and the parse after it finds them all).
    for (int line = 0; line < length && line < kPrefetchedBytes; line += 64)
        __builtin_prefetch(body + line);
    std::uint64_t bytes = 0;
    if (outsideArenaOf(schema.root(), reinterpret_cast<const std::uint8_t *>(body), length, bytes))
        return bytes;
    // Never as far as the walk went, as if the body ended there: what follows would be built all the same if the
    // parser read on. No two bytes on the wire make more than one undeclared field, nor more characters of a long
    // text than such a field takes.
    return std::uint64_t(length) * (parsecost::kUndeclaredField / 2);
}

google::protobuf::ArenaOptions frameArena(int length, std::uint64_t inArena, std::uint64_t rootBytes)
{
    // One arena per frame: the loop thread builds the message in a few blocks and the dispatcher frees
    // them at once, instead of both threads contending on the heap for every field.
    // The arena keeps its destructor records at the end of each block, so every block size stays a multiple of the
    // strictest alignment.
    const auto aligned = [](std::uint64_t bytes) {
        constexpr std::uint64_t unit = alignof(std::max_align_t);
        return static_cast<std::size_t>((bytes + unit - 1) / unit * unit);
    };
    google::protobuf::ArenaOptions options;
    if (inArena == 0) {
        // Most replies and pushes are a few dozen bytes that build their root and a message or two: the first block
        // holds the root, the arena's own records and some bytes for each byte of the body, rather than a page each
        // frame keeps for as long as its callback waits. A larger body starts at four times its length; what does
        // not fit goes on in blocks twice as large.
        const std::uint64_t bytes = static_cast<std::uint64_t>(length);
        options.start_block_size
            = aligned(std::min(std::max<std::uint64_t>(4096, bytes * 4), rootBytes + kArenaRecords + bytes * 16));
        options.max_block_size = std::max<std::size_t>(options.start_block_size, 1 << 20);
    } else {
        // A scanned body can be small on the wire and large once parsed, or the reverse (long texts live outside
        // the arena): blocks of a quarter of its estimate keep what the last block leaves unused to that quarter.
        options.start_block_size = aligned(std::max<std::uint64_t>(256, inArena / 4));
        options.max_block_size = options.start_block_size;
    }
    return options;
}

google::protobuf::ArenaOptions frameArena(int length, const ParseEstimate &estimate, std::uint64_t rootBytes)
{
    return frameArena(length, estimate.bytes - std::min(estimate.bytes, estimate.outsideArena), rootBytes);
}

std::uint64_t outsideArena(const ReplySchema &schema, const char *body, int length, const ParseEstimate &estimate)
{
    return estimate.bytes != 0 ? estimate.outsideArena : outsideArena(schema, body, length);
}

bool withoutLists(const ReplySchema &schema, const char *body, int length, std::string &out)
{
    ReplyLimits none;
    none.maxListItems = 0;
    none.maxRecordBytes = std::numeric_limits<std::uint64_t>::max();
    ReplyScan scan(schema, none);
    if (length <= 0 || scan.read(body, length) || scan.malformed())
        return false;
    out = scan.stripped(body, length);
    return true;
}

} // namespace vex
