#pragma once

// Bodies written on the protobuf wire from a schema alone, for tests of what a parse builds: one message of a
// type with every singular text and record field present (the cheapest way to make the parser allocate, since a
// serializer leaves empty texts out), and lists of such entries nested in the messages along a path.

#include <google/protobuf/descriptor.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace vextest::wirerecords {

inline void putVarint(std::string &out, std::uint64_t value)
{
    while (value >= 0x80) {
        out.push_back(char((value & 0x7f) | 0x80));
        value >>= 7;
    }
    out.push_back(char(value));
}

inline std::string lengthDelimited(int field, const std::string &content)
{
    std::string out;
    putVarint(out, std::uint64_t(field) << 3 | 2);
    putVarint(out, content.size());
    return out + content;
}

// One message of `type`: every singular text or bytes field holds `text` bytes of 'a', every singular record is
// present and filled the same way `depth` records down (empty below), numbers and lists are left out (a number
// costs nothing beyond its message). Of a oneof only the first field is written.
inline std::string everySingular(const google::protobuf::Descriptor *type, int text, int depth)
{
    using google::protobuf::FieldDescriptor;
    std::string out;
    for (int i = 0; i < type->field_count(); ++i) {
        const FieldDescriptor *field = type->field(i);
        if (field->is_repeated())
            continue;
        if (const auto *oneof = field->real_containing_oneof(); oneof && oneof->field(0) != field)
            continue;
        if (field->type() == FieldDescriptor::TYPE_STRING || field->type() == FieldDescriptor::TYPE_BYTES)
            out += lengthDelimited(field->number(), std::string(std::size_t(text), 'a'));
        else if (field->type() == FieldDescriptor::TYPE_MESSAGE)
            out += lengthDelimited(
                field->number(), depth > 0 ? everySingular(field->message_type(), text, depth - 1) : std::string());
    }
    return out;
}

// `count` copies of `entry` in the list `list` of the message reached from the body's root along `path` (field
// numbers of singular records, outermost first).
inline std::string listBody(const std::vector<int> &path, int list, const std::string &entry, int count)
{
    const std::string one = lengthDelimited(list, entry);
    std::string out;
    out.reserve(one.size() * std::size_t(count) + 16 * path.size());
    for (int i = 0; i < count; ++i)
        out += one;
    for (auto it = path.rbegin(); it != path.rend(); ++it)
        out = lengthDelimited(*it, out);
    return out;
}

// The field of `type` that holds a message of the type named `name` (a list of them with `repeated`); null when
// there is none.
inline const google::protobuf::FieldDescriptor *fieldOfType(
    const google::protobuf::Descriptor *type, const std::string &name, bool repeated)
{
    for (int i = 0; i < type->field_count(); ++i) {
        const google::protobuf::FieldDescriptor *f = type->field(i);
        if (f->is_repeated() == repeated && f->message_type() && f->message_type()->name() == name)
            return f;
    }
    return nullptr;
}

// `count` entries of type `entry` setting every singular field (as everySingular), in the list of the reply of
// type `reply` held by the root.
inline std::string everySingularList(const google::protobuf::Descriptor *root, const std::string &reply,
    const std::string &entry, int text, int depth, int count)
{
    const google::protobuf::FieldDescriptor *outer = fieldOfType(root, reply, false);
    const google::protobuf::FieldDescriptor *list = fieldOfType(outer->message_type(), entry, true);
    return listBody({ outer->number() }, list->number(), everySingular(list->message_type(), text, depth), count);
}

// `lists` lists of the replies the root holds, those whose entries setting every singular field (texts empty, the
// records in them present and empty) are the shortest, each of `count` such entries.
inline std::string shortestLists(const google::protobuf::Descriptor *root, int lists, int count)
{
    struct Candidate
    {
        int outer;
        int list;
        std::string entry;
    };
    std::vector<Candidate> candidates;
    for (int i = 0; i < root->field_count(); ++i) {
        const google::protobuf::Descriptor *reply = root->field(i)->message_type();
        if (!reply || root->field(i)->is_repeated())
            continue;
        for (int k = 0; k < reply->field_count(); ++k) {
            const google::protobuf::FieldDescriptor *f = reply->field(k);
            if (f->is_repeated() && f->message_type())
                candidates.push_back({ root->field(i)->number(), f->number(), everySingular(f->message_type(), 0, 1) });
        }
    }
    std::stable_sort(candidates.begin(), candidates.end(),
        [](const Candidate &a, const Candidate &b) { return a.entry.size() < b.entry.size(); });
    std::string body;
    for (std::size_t i = 0; i < std::size_t(lists) && i < candidates.size(); ++i)
        body += listBody({ candidates[i].outer }, candidates[i].list, candidates[i].entry, count);
    return body;
}

// `count` entries of the list of `entry` records in the reply of type `reply`, each holding only its singular
// records of the types `records`, present and empty.
inline std::string emptyRecordsList(const google::protobuf::Descriptor *root, const std::string &reply,
    const std::string &entry, const std::vector<std::string> &records, int count)
{
    const google::protobuf::FieldDescriptor *outer = fieldOfType(root, reply, false);
    const google::protobuf::FieldDescriptor *list = fieldOfType(outer->message_type(), entry, true);
    std::string one;
    for (const std::string &name : records)
        one += lengthDelimited(fieldOfType(list->message_type(), name, false)->number(), std::string());
    return listBody({ outer->number() }, list->number(), one, count);
}

// `count` fields the schema does not declare (number 127): varints, or texts of `text` bytes when it is not negative.
inline std::string undeclaredFields(int text, int count)
{
    std::string one;
    if (text < 0) {
        putVarint(one, 127 << 3);
        one.push_back('\0');
    } else {
        one = lengthDelimited(127, std::string(std::size_t(text), 'a'));
    }
    std::string body;
    body.reserve(one.size() * std::size_t(count));
    for (int i = 0; i < count; ++i)
        body += one;
    return body;
}

// The tag of `field` in wire type `wire` written in five bytes, the fifth carrying bits past 32: the parser takes it,
// keeping the field the low 32 bits name.
inline std::string overlongTag(int field, int wire)
{
    const std::uint32_t tag = std::uint32_t(field) << 3 | std::uint32_t(wire);
    std::string out;
    for (int i = 0; i < 4; ++i)
        out.push_back(char(((tag >> (7 * i)) & 0x7f) | 0x80));
    out.push_back(char((tag >> 28) | 0x70));
    return out;
}

// `body`, a message of `type` without groups, with every tag written over-long (overlongTag), in the records nested in
// it too.
inline std::string withOverlongTags(const google::protobuf::Descriptor *type, const std::string &body)
{
    using google::protobuf::FieldDescriptor;
    std::size_t at = 0;
    const auto varint = [&] {
        std::uint64_t value = 0;
        for (int shift = 0; at < body.size(); shift += 7) {
            const auto byte = std::uint8_t(body[at++]);
            value |= std::uint64_t(byte & 0x7f) << shift;
            if (!(byte & 0x80))
                break;
        }
        return value;
    };
    std::string out;
    while (at < body.size()) {
        const auto tag = std::uint32_t(varint());
        const int number = int(tag >> 3);
        const int wire = int(tag & 7);
        out += overlongTag(number, wire);
        const std::size_t begin = at;
        if (wire == 0) {
            varint();
        } else if (wire == 1 || wire == 5) {
            at += wire == 1 ? 8 : 4;
        } else if (wire == 2) {
            const std::size_t length = std::size_t(varint());
            std::string content = body.substr(at, length);
            at += length;
            const FieldDescriptor *field = type->FindFieldByNumber(number);
            if (field && field->type() == FieldDescriptor::TYPE_MESSAGE)
                content = withOverlongTags(field->message_type(), content);
            putVarint(out, content.size());
            out += content;
            continue;
        }
        out += body.substr(begin, at - begin);
    }
    return out;
}

} // namespace vextest::wirerecords
