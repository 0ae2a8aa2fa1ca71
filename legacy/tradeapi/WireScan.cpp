/*
 * Measures a serialized protobuf body against the reply limits before it is parsed, and can copy
 * the body without the field that broke them. within() resets the counters and starts walk(),
 * which follows the descriptors through nested messages, while add() sums list entries and
 * objectBytes() estimates the parsed size. The first limit passed ends the walk and leaves the
 * reason and the field behind. stripped() works from that field, so it has to follow within() on
 * the same body and descriptor. A refusal reason is also kept for each thread.
 */
#include "WireScan.h"

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <google/protobuf/message.h>
#include <google/protobuf/wire_format_lite.h>

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace hvtradeapi {

namespace {

using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::io::CodedInputStream;
using google::protobuf::io::CodedOutputStream;
using google::protobuf::io::StringOutputStream;
using google::protobuf::internal::WireFormatLite;

// The parser refuses a body nested deeper than 100 messages; anything it accepts is scanned whole.
constexpr int kMaxDepth = 100;

// What an empty message of `type` takes once parsed, the same figure for every entry of that type.
std::uint64_t objectBytes(const Descriptor *type)
{
    // Both statics are shared by all scanning threads, so lookup and insertion happen under one
    // lock.
    static std::mutex lock;
    static std::unordered_map<const Descriptor *, std::uint64_t> sizes;
    std::lock_guard<std::mutex> guard(lock);
    auto it = sizes.find(type);
    if (it != sizes.end())
        return it->second;
    // The floor of 64 also stands in for a type that has no generated prototype.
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
        // A varint ends at the byte whose top bit is clear, so counting those bytes counts the
        // entries: 96 01 05 holds two.
        std::int64_t n = 0;
        for (int i = 0; i < length; ++i)
            n += (data[i] & 0x80) ? 0 : 1;
        return n;
    }
    }
}

thread_local std::string t_wireRefusal;

} // namespace

const std::string &wireRefusal()
{
    return t_wireRefusal;
}

void setWireRefusal(std::string reason)
{
    t_wireRefusal = std::move(reason);
}

// Entries are summed by field over the whole body, not by list. With a limit of 1000, two parent
// messages holding 600 entries each come to 1200 and fail, while exactly 1000 passes.
bool WireScan::add(const FieldDescriptor *field, std::int64_t entries)
{
    auto it = std::find_if(m_counts.begin(), m_counts.end(), [field](const Count &c) { return c.field == field; });
    if (it == m_counts.end()) {
        m_counts.push_back({ field, 0 });
        it = m_counts.end() - 1;
    }
    it->entries += entries;
    if (it->entries <= m_limits.maxListItems)
        return true;
    if (m_reason.empty())
        m_reason = "a list of more than " + std::to_string(m_limits.maxListItems) + " items (" + field->name() + ")";
    m_oversized.push_back(field);
    return false;
}

WireScan::Walk WireScan::walk(const Descriptor *type, const std::uint8_t *data, int size, int depth)
{
    if (depth > kMaxDepth)
        return Walk::Malformed;
    CodedInputStream in(data, size);
    in.SetTotalBytesLimit(size);
    while (true) {
        const std::uint32_t tag = in.ReadTag();
        // ReadTag() gives 0 both at the end and on a bad tag; only the position tells them apart.
        if (tag == 0)
            return in.CurrentPosition() == size ? Walk::Fine : Walk::Malformed;
        const FieldDescriptor *field = type->FindFieldByNumber(int(WireFormatLite::GetTagFieldNumber(tag)));
        const auto wire = WireFormatLite::GetTagWireType(tag);
        // An unpacked scalar list repeats its tag for each entry, so each one counts as 1 here.
        // Fields the descriptor does not know are skipped uncounted.
        if (!field || wire != WireFormatLite::WIRETYPE_LENGTH_DELIMITED) {
            if (!WireFormatLite::SkipField(&in, tag))
                return Walk::Malformed;
            if (field && field->is_repeated() && !add(field, 1))
                return Walk::Over;
            continue;
        }
        std::uint32_t length = 0;
        // Checked before the cast to int, so that `at` plus the length stays inside the buffer.
        if (!in.ReadVarint32(&length) || length > std::uint32_t(size - in.CurrentPosition()))
            return Walk::Malformed;
        const std::uint8_t *at = data + in.CurrentPosition();
        in.Skip(int(length));
        if (field->type() == FieldDescriptor::TYPE_MESSAGE) {
            if (field->is_repeated() && !add(field, 1))
                return Walk::Over;
            // Charged before the message is entered, for single and repeated ones alike, so a
            // flood of tiny messages stops the walk early.
            m_bytes += objectBytes(field->message_type());
            if (m_bytes > m_limits.maxRecordBytes) {
                m_reason = "messages of more than " + std::to_string(m_limits.maxRecordBytes) + " bytes";
                m_oversized.push_back(field);
                return Walk::Over;
            }
            const Walk inner = walk(field->message_type(), at, int(length), depth + 1);
            if (inner != Walk::Fine)
                return inner;
        } else if (field->is_repeated()) {
            // Strings and bytes cannot be packed, so each is one entry; another scalar arriving
            // length-delimited is a packed run.
            const bool packed = field->type() != FieldDescriptor::TYPE_STRING
                && field->type() != FieldDescriptor::TYPE_BYTES;
            if (!add(field, packed ? packedEntries(field, at, int(length)) : 1))
                return Walk::Over;
        }
    }
}

// Clearing the earlier results lets one object scan several bodies in turn.
bool WireScan::within(const Descriptor *type, const void *data, int size)
{
    m_counts.clear();
    m_bytes = 0;
    m_reason.clear();
    m_oversized.clear();
    return walk(type, static_cast<const std::uint8_t *>(data), size, 0) != Walk::Over;
}

namespace {

// Copies `data` field by field, leaving out every entry of `drop` and rewriting the messages around them.
bool copyWithout(const Descriptor *type, const std::uint8_t *data, int size,
    const std::vector<const FieldDescriptor *> &drop, CodedOutputStream &out, int depth)
{
    if (depth > kMaxDepth)
        return false;
    CodedInputStream in(data, size);
    in.SetTotalBytesLimit(size);
    while (true) {
        const std::uint32_t tag = in.ReadTag();
        if (tag == 0)
            return in.CurrentPosition() == size;
        // Taken after the tag, so the raw copy below covers the value together with any length
        // prefix.
        const int begin = in.CurrentPosition();
        const FieldDescriptor *field = type->FindFieldByNumber(int(WireFormatLite::GetTagFieldNumber(tag)));
        const bool dropped = field && std::find(drop.begin(), drop.end(), field) != drop.end();
        const bool nested = field && field->type() == FieldDescriptor::TYPE_MESSAGE
            && WireFormatLite::GetTagWireType(tag) == WireFormatLite::WIRETYPE_LENGTH_DELIMITED;
        if (nested && !dropped) {
            std::uint32_t length = 0;
            if (!in.ReadVarint32(&length) || length > std::uint32_t(size - in.CurrentPosition()))
                return false;
            const std::uint8_t *at = data + in.CurrentPosition();
            in.Skip(int(length));
            std::string inner;
            {
                // The streams need a scope of their own: their destructors flush into `inner` and
                // trim it, and its size is read right after.
                StringOutputStream stream(&inner);
                CodedOutputStream innerOut(&stream);
                if (!copyWithout(field->message_type(), at, int(length), drop, innerOut, depth + 1))
                    return false;
            }
            out.WriteTag(tag);
            // The length is written anew, since entries may have gone from inside this message.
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
}

} // namespace

// Gives an empty string when the body is malformed or nested too deeply, not a partial copy.
std::string WireScan::stripped(const Descriptor *type, const void *data, int size) const
{
    std::string body;
    {
        StringOutputStream stream(&body);
        CodedOutputStream out(&stream);
        if (!copyWithout(type, static_cast<const std::uint8_t *>(data), size, m_oversized, out, 0))
            return std::string();
    }
    return body;
}

} // namespace hvtradeapi
