#include "WireScan.h"

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <google/protobuf/message.h>
#include <google/protobuf/wire_format_lite.h>

#include <algorithm>
#include <iterator>
#include <limits>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace hvlegacy {

namespace {

using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::internal::WireFormatLite;
using google::protobuf::io::CodedInputStream;
using google::protobuf::io::CodedOutputStream;
using google::protobuf::io::StringOutputStream;

// The parser refuses a body nested deeper than 100 messages; anything it accepts is scanned whole.
constexpr int kMaxDepth = 100;

// What a message of `type` takes once parsed, the same figure for every message of that type.
std::uint64_t objectBytes(const Descriptor *type)
{
    static std::mutex lock;
    static std::unordered_map<const Descriptor *, std::uint64_t> sizes;
    std::lock_guard<std::mutex> guard(lock);
    auto it = sizes.find(type);
    if (it != sizes.end())
        return it->second;
    std::uint64_t bytes = 0;
    if (const google::protobuf::Message *prototype
        = google::protobuf::MessageFactory::generated_factory()->GetPrototype(type))
        bytes = prototype->SpaceUsedLong();
    bytes = vex::parsecost::message(bytes);
    sizes.emplace(type, bytes);
    return bytes;
}

// What one value of a list of numbers of `field` takes.
std::uint64_t valueBytes(const FieldDescriptor *field)
{
    switch (field->cpp_type()) {
    case FieldDescriptor::CPPTYPE_BOOL:
        return 1;
    case FieldDescriptor::CPPTYPE_INT64:
    case FieldDescriptor::CPPTYPE_UINT64:
    case FieldDescriptor::CPPTYPE_DOUBLE:
        return 8;
    default:
        return 4;
    }
}

// The most a body of the schema of `root` builds per byte on the wire: two bytes make at most one message, text or
// undeclared field (the first entry of a list with the list's own array), one byte one number of a list.
std::uint64_t mostPerByte(const Descriptor *root)
{
    // Asked for every frame received: the last answer of the thread is kept at hand.
    thread_local const Descriptor *lastRoot = nullptr;
    thread_local std::uint64_t lastFigure = 0;
    if (root == lastRoot)
        return lastFigure;
    static std::mutex lock;
    static std::unordered_map<const Descriptor *, std::uint64_t> figures;
    {
        std::lock_guard<std::mutex> guard(lock);
        auto it = figures.find(root);
        if (it != figures.end()) {
            lastRoot = root;
            lastFigure = it->second;
            return it->second;
        }
    }
    std::uint64_t largest = vex::parsecost::text(0);
    std::vector<const Descriptor *> pending { root };
    std::vector<const Descriptor *> seen;
    while (!pending.empty()) {
        const Descriptor *type = pending.back();
        pending.pop_back();
        if (std::find(seen.begin(), seen.end(), type) != seen.end())
            continue;
        seen.push_back(type);
        largest = std::max(largest, objectBytes(type));
        for (int i = 0; i < type->field_count(); ++i)
            if (const Descriptor *nested = type->field(i)->message_type())
                pending.push_back(nested);
    }
    const std::uint64_t perByte = std::max({ (largest + vex::parsecost::kEntryPointer + vex::parsecost::kList) / 2,
        vex::parsecost::kUndeclaredField / 2, vex::parsecost::number(8) });
    std::lock_guard<std::mutex> guard(lock);
    figures.emplace(root, perByte);
    lastRoot = root;
    lastFigure = perByte;
    return perByte;
}

// Entries in a packed run of `field` of `length` bytes.
std::int64_t packedEntries(const FieldDescriptor *field, const std::uint8_t *data, int length)
{
    switch (WireFormatLite::WireTypeForFieldType(WireFormatLite::FieldType(field->type()))) {
    case WireFormatLite::WIRETYPE_FIXED32:
        return length / 4;
    case WireFormatLite::WIRETYPE_FIXED64:
        return length / 8;
    default: {
        std::int64_t n = 0;
        for (int i = 0; i < length; ++i)
            n += (data[i] & 0x80) ? 0 : 1;
        return n;
    }
    }
}

// Whether the parser takes a field of `field`'s number in this wire type as that field; otherwise it keeps
// the field as one it does not know.
bool declaredEncoding(const FieldDescriptor *field, WireFormatLite::WireType wire)
{
    if (!field)
        return false;
    return wire == WireFormatLite::WireTypeForFieldType(WireFormatLite::FieldType(field->type()))
        || (field->is_packable() && wire == WireFormatLite::WIRETYPE_LENGTH_DELIMITED);
}

// Skips the field of `tag`; a group's inner fields (each an entry of its own once parsed) are added to
// `entries`. False when the body ends inside the field or the group is not closed by its own end tag.
bool skipCounting(CodedInputStream &in, std::uint32_t tag, std::int64_t &entries, int depth)
{
    if (WireFormatLite::GetTagWireType(tag) != WireFormatLite::WIRETYPE_START_GROUP)
        return WireFormatLite::SkipField(&in, tag);
    if (depth > kMaxDepth)
        return false;
    while (true) {
        const std::uint32_t inner = in.ReadTag();
        if (inner == 0)
            return false;
        if (WireFormatLite::GetTagWireType(inner) == WireFormatLite::WIRETYPE_END_GROUP)
            return WireFormatLite::GetTagFieldNumber(inner) == WireFormatLite::GetTagFieldNumber(tag);
        ++entries;
        if (!skipCounting(in, inner, entries, depth + 1))
            return false;
    }
}

} // namespace

bool WireScan::isOversized(const FieldDescriptor *field) const
{
    return !m_oversized.empty() && m_oversizedSet.count(field) != 0;
}

void WireScan::markOversized(const FieldDescriptor *field, const std::string &reason)
{
    m_oversized.push_back(field);
    m_oversizedSet.insert(field);
    if (m_reason.empty())
        m_reason = reason;
}

void WireScan::add(const FieldDescriptor *field, std::int64_t entries)
{
    auto it = std::find_if(m_counts.begin(), m_counts.end(), [field](const Count &c) { return c.field == field; });
    if (it == m_counts.end()) {
        m_counts.push_back({ field, 0 });
        it = m_counts.end() - 1;
    }
    it->entries += entries;
    if (it->entries > m_limits.maxListItems && !isOversized(field))
        markOversized(
            field, "a list of more than " + std::to_string(m_limits.maxListItems) + " items (" + field->name() + ")");
}

bool WireScan::take(const FieldDescriptor *field, std::uint64_t bytes, bool dropPast)
{
    if (bytes <= m_limits.maxRecordBytes - std::min(m_bytes, m_limits.maxRecordBytes)) {
        m_bytes += bytes;
        return true;
    }
    // The field is left out of what is parsed wherever it lies, so that a refused body builds no more than the
    // limit either; one kept refuses the body all the same.
    if (!dropPast) {
        m_pastLimit = true;
        if (m_reason.empty())
            m_reason = "messages of more than " + std::to_string(m_limits.maxRecordBytes) + " bytes";
    } else if (!isOversized(field))
        markOversized(field, "messages of more than " + std::to_string(m_limits.maxRecordBytes) + " bytes");
    return false;
}

void WireScan::addUnknown(std::int64_t entries, std::uint64_t heldBytes)
{
    if (m_undeclared.take(entries, heldBytes, m_limits, m_bytes) && m_reason.empty())
        m_reason = "more than " + std::to_string(m_limits.maxListItems) + " fields the schema does not declare";
}

bool WireScan::walk(const Descriptor *type, const std::uint8_t *data, int size, int depth)
{
    if (depth > kMaxDepth)
        return false;
    CodedInputStream in(data, size);
    in.SetTotalBytesLimit(size);
    // Each list of this message has an array of its own; the entries of a list come together.
    const FieldDescriptor *lastList = nullptr;
    // The singular messages met in this message (the first few): a later occurrence merges into the first.
    const FieldDescriptor *met[8] = {};
    std::size_t metCount = 0;
    while (in.CurrentPosition() < size) {
        const std::uint32_t tag = in.ReadTag();
        if (tag == 0)
            return false;
        const FieldDescriptor *field = type->FindFieldByNumber(int(WireFormatLite::GetTagFieldNumber(tag)));
        const auto wire = WireFormatLite::GetTagWireType(tag);
        std::int64_t inner = 0;
        if (field && isOversized(field)) {
            // Stripped whatever it holds: skipped without a look inside.
            if (!skipCounting(in, tag, inner, depth))
                return false;
            continue;
        }
        if (!declaredEncoding(field, wire)) {
            const int begin = in.CurrentPosition();
            if (!skipCounting(in, tag, inner, depth))
                return false;
            addUnknown(1 + inner, std::uint64_t(in.CurrentPosition() - begin));
            continue;
        }
        std::uint64_t bytes = 0;
        if (field->is_repeated() && field != lastList) {
            lastList = field;
            bytes += vex::parsecost::kList;
        }
        if (wire != WireFormatLite::WIRETYPE_LENGTH_DELIMITED) {
            if (!WireFormatLite::SkipField(&in, tag))
                return false;
            if (field->is_repeated()) {
                add(field, 1);
                take(field, bytes + vex::parsecost::number(valueBytes(field)));
            }
            continue;
        }
        std::uint32_t length = 0;
        if (!in.ReadVarint32(&length) || length > std::uint32_t(size - in.CurrentPosition()))
            return false;
        const std::uint8_t *at = data + in.CurrentPosition();
        in.Skip(int(length));
        if (field->type() == FieldDescriptor::TYPE_MESSAGE) {
            // Every occurrence is charged: each entry of a list is a message of its own, and one that replaces
            // another of a oneof is built anew.
            if (field->is_repeated()) {
                add(field, 1);
                bytes += vex::parsecost::kEntryPointer;
            }
            // Past the limit a later occurrence of a singular message is read on (it builds only what it holds,
            // charged field by field) rather than dropped with the first, which holds the reply's echo.
            const bool again = !field->is_repeated() && std::find(met, met + metCount, field) != met + metCount;
            if (!field->is_repeated() && !again && metCount < std::size(met))
                met[metCount++] = field;
            if (isOversized(field) || (!take(field, bytes + objectBytes(field->message_type()), !again) && !again))
                continue;
            if (!walk(field->message_type(), at, int(length), depth + 1))
                return false;
        } else if (field->type() == FieldDescriptor::TYPE_STRING || field->type() == FieldDescriptor::TYPE_BYTES) {
            // Every text present, singular or an entry of a list, empty or not, is a string of its own.
            if (field->is_repeated()) {
                add(field, 1);
                bytes += vex::parsecost::kEntryPointer;
            }
            if (!isOversized(field))
                take(field, bytes + vex::parsecost::text(length));
        } else if (field->is_repeated()) {
            const std::int64_t entries = packedEntries(field, at, int(length));
            add(field, entries);
            if (!isOversized(field))
                take(field, bytes + vex::parsecost::number(valueBytes(field)) * std::uint64_t(entries));
        }
    }
    return true;
}

bool WireScan::needsScan(const Descriptor *type, int size, const vex::ReplyLimits &limits)
{
    if (size <= 0)
        return false;
    if (std::int64_t(size) > limits.maxListItems)
        return true;
    return std::uint64_t(size) * mostPerByte(type) + objectBytes(type) > limits.maxRecordBytes;
}

bool WireScan::within(const Descriptor *type, const void *data, int size)
{
    m_counts.clear();
    m_bytes = objectBytes(type);
    m_undeclared = vex::parsecost::UndeclaredFields();
    m_pastLimit = false;
    m_reason.clear();
    m_oversized.clear();
    m_oversizedSet.clear();
    m_malformed = !walk(type, static_cast<const std::uint8_t *>(data), size, 0);
    if (m_malformed && m_reason.empty())
        m_reason = "a body that does not parse";
    return !m_malformed && m_oversized.empty() && !m_pastLimit && !m_undeclared.dropped;
}

bool WireScan::withoutLists(const Descriptor *type, const void *data, int size, std::string &out)
{
    vex::ReplyLimits none;
    none.maxListItems = 0;
    none.maxRecordBytes = std::numeric_limits<std::uint64_t>::max();
    WireScan scan(none);
    if (size <= 0 || scan.within(type, data, size) || scan.malformed())
        return false;
    out = scan.stripped(type, data, size);
    return true;
}

namespace {

// Copies `data` field by field, leaving out every entry of `drop` (and every undeclared field with
// `dropUnknown`) and rewriting the messages around them.
bool copyWithout(const Descriptor *type, const std::uint8_t *data, int size,
    const std::unordered_set<const FieldDescriptor *> &drop, bool dropUnknown, CodedOutputStream &out, int depth)
{
    if (depth > kMaxDepth)
        return false;
    CodedInputStream in(data, size);
    in.SetTotalBytesLimit(size);
    while (in.CurrentPosition() < size) {
        const std::uint32_t tag = in.ReadTag();
        if (tag == 0)
            return false;
        const int begin = in.CurrentPosition();
        const FieldDescriptor *field = type->FindFieldByNumber(int(WireFormatLite::GetTagFieldNumber(tag)));
        const auto wire = WireFormatLite::GetTagWireType(tag);
        const bool declared = declaredEncoding(field, wire);
        const bool dropped = (field && !drop.empty() && drop.count(field) != 0) || (dropUnknown && !declared);
        const bool nested = declared && field->type() == FieldDescriptor::TYPE_MESSAGE;
        if (nested && !dropped) {
            std::uint32_t length = 0;
            if (!in.ReadVarint32(&length) || length > std::uint32_t(size - in.CurrentPosition()))
                return false;
            const std::uint8_t *at = data + in.CurrentPosition();
            in.Skip(int(length));
            std::string inner;
            {
                StringOutputStream stream(&inner);
                CodedOutputStream innerOut(&stream);
                if (!copyWithout(field->message_type(), at, int(length), drop, dropUnknown, innerOut, depth + 1))
                    return false;
            }
            out.WriteTag(tag);
            out.WriteVarint32(std::uint32_t(inner.size()));
            out.WriteString(inner);
            continue;
        }
        if (!WireFormatLite::SkipField(&in, tag))
            return false;
        if (dropped)
            continue;
        out.WriteTag(tag);
        out.WriteRaw(data + begin, in.CurrentPosition() - begin);
    }
    return true;
}

} // namespace

std::string WireScan::stripped(const Descriptor *type, const void *data, int size) const
{
    if (m_malformed)
        return std::string();
    std::string body;
    {
        StringOutputStream stream(&body);
        CodedOutputStream out(&stream);
        if (!copyWithout(
                type, static_cast<const std::uint8_t *>(data), size, m_oversizedSet, m_undeclared.dropped, out, 0))
            return std::string();
    }
    return body;
}

} // namespace hvlegacy
