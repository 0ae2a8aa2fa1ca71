#include "WireScan.h"

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <google/protobuf/message.h>
#include <google/protobuf/wire_format_lite.h>

#include <algorithm>
#include <mutex>
#include <unordered_map>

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

// What an empty message of `type` takes once parsed, the same figure for every entry of that type.
std::uint64_t objectBytes(const Descriptor *type)
{
    static std::mutex lock;
    static std::unordered_map<const Descriptor *, std::uint64_t> sizes;
    std::lock_guard<std::mutex> guard(lock);
    auto it = sizes.find(type);
    if (it != sizes.end())
        return it->second;
    std::uint64_t bytes = 64;
    if (const google::protobuf::Message *prototype
        = google::protobuf::MessageFactory::generated_factory()->GetPrototype(type))
        bytes = std::max<std::uint64_t>(bytes, prototype->SpaceUsedLong());
    sizes.emplace(type, bytes);
    return bytes;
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
    return std::find(m_oversized.begin(), m_oversized.end(), field) != m_oversized.end();
}

void WireScan::markOversized(const FieldDescriptor *field, const std::string &reason)
{
    m_oversized.push_back(field);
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

void WireScan::addUnknown(std::int64_t entries)
{
    m_unknown += entries;
    if (m_unknown <= m_limits.maxListItems || m_dropUnknown)
        return;
    m_dropUnknown = true;
    if (m_reason.empty())
        m_reason = "more than " + std::to_string(m_limits.maxListItems) + " fields the schema does not declare";
}

bool WireScan::walk(const Descriptor *type, const std::uint8_t *data, int size, int depth)
{
    if (depth > kMaxDepth)
        return false;
    CodedInputStream in(data, size);
    in.SetTotalBytesLimit(size);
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
            if (!skipCounting(in, tag, inner, depth))
                return false;
            addUnknown(1 + inner);
            continue;
        }
        if (wire != WireFormatLite::WIRETYPE_LENGTH_DELIMITED) {
            if (!WireFormatLite::SkipField(&in, tag))
                return false;
            if (field->is_repeated())
                add(field, 1);
            continue;
        }
        std::uint32_t length = 0;
        if (!in.ReadVarint32(&length) || length > std::uint32_t(size - in.CurrentPosition()))
            return false;
        const std::uint8_t *at = data + in.CurrentPosition();
        in.Skip(int(length));
        if (field->type() == FieldDescriptor::TYPE_MESSAGE) {
            if (field->is_repeated())
                add(field, 1);
            if (isOversized(field))
                continue;
            const std::uint64_t bytes = objectBytes(field->message_type());
            if (bytes > m_limits.maxRecordBytes - std::min(m_bytes, m_limits.maxRecordBytes)) {
                markOversized(field, "messages of more than " + std::to_string(m_limits.maxRecordBytes) + " bytes");
                continue;
            }
            m_bytes += bytes;
            if (!walk(field->message_type(), at, int(length), depth + 1))
                return false;
        } else if (field->is_repeated()) {
            const bool packed
                = field->type() != FieldDescriptor::TYPE_STRING && field->type() != FieldDescriptor::TYPE_BYTES;
            add(field, packed ? packedEntries(field, at, int(length)) : 1);
        }
    }
    return true;
}

bool WireScan::within(const Descriptor *type, const void *data, int size)
{
    m_counts.clear();
    m_bytes = 0;
    m_unknown = 0;
    m_dropUnknown = false;
    m_reason.clear();
    m_oversized.clear();
    m_malformed = !walk(type, static_cast<const std::uint8_t *>(data), size, 0);
    if (m_malformed && m_reason.empty())
        m_reason = "a body that does not parse";
    return !m_malformed && m_oversized.empty() && !m_dropUnknown;
}

namespace {

// Copies `data` field by field, leaving out every entry of `drop` (and every undeclared field with
// `dropUnknown`) and rewriting the messages around them.
bool copyWithout(const Descriptor *type, const std::uint8_t *data, int size,
    const std::vector<const FieldDescriptor *> &drop, bool dropUnknown, CodedOutputStream &out, int depth)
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
        const bool dropped
            = (field && std::find(drop.begin(), drop.end(), field) != drop.end()) || (dropUnknown && !declared);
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
        if (!copyWithout(type, static_cast<const std::uint8_t *>(data), size, m_oversized, m_dropUnknown, out, 0))
            return std::string();
    }
    return body;
}

} // namespace hvlegacy
