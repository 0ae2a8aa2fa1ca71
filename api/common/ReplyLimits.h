#pragma once

// How far one gateway reply may expand into records. A reply is a few bytes per repeated entry on the
// wire but a fixed-width record per entry in memory, so a small hostile reply could ask for gigabytes;
// a reply over either limit is refused whole, before any record is handed on.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace vex {

struct ReplyLimits
{
    // Bytes of all the records of one reply together (every list and nested list).
    std::uint64_t maxRecordBytes = std::uint64_t(256) << 20;
    // Items of any one list: ten times the largest list a gateway really sends (a 20,000-item security list).
    std::int64_t maxListItems = 200000;
};

// The limits one received reply is held to, and the refusal that reading its body on the wire already found
// (empty: none), so that the reply is refused as its budget would refuse it, without its body being parsed whole.
struct ReplyCheck
{
    ReplyCheck(const ReplyLimits &replyLimits = ReplyLimits(), std::string found = std::string())
        : limits(replyLimits)
        , refusal(std::move(found))
    {
    }
    ReplyLimits limits;
    std::string refusal;
};

// Counts what the lists of one reply take, against the limits.
class ReplyBudget
{
public:
    explicit ReplyBudget(const ReplyLimits &limits)
        : m_limits(limits)
    {
    }
    // Already past the limits when the check carries a refusal: every take fails and the reason is the refusal.
    explicit ReplyBudget(const ReplyCheck &check)
        : m_limits(check.limits)
        , m_reason(check.refusal)
    {
    }

    static std::string listReason(std::int64_t count, std::int64_t limit)
    {
        return "a list of " + std::to_string(count) + " items, above the limit of " + std::to_string(limit);
    }
    static std::string recordBytesReason(std::uint64_t limit)
    {
        return "records of more than " + std::to_string(limit) + " bytes";
    }

    // Counts one list of count items of itemSize bytes. False once a limit is passed; the reason stays.
    bool take(std::int64_t count, std::size_t itemSize)
    {
        if (!m_reason.empty())
            return false;
        if (count <= 0)
            return true;
        if (count > m_limits.maxListItems) {
            m_reason = listReason(count, m_limits.maxListItems);
            return false;
        }
        const std::uint64_t room = m_limits.maxRecordBytes - m_bytes;
        if (itemSize != 0 && std::uint64_t(count) > room / itemSize) {
            m_reason = recordBytesReason(m_limits.maxRecordBytes);
            return false;
        }
        m_bytes += std::uint64_t(count) * itemSize;
        return true;
    }

    bool exceeded() const { return !m_reason.empty(); }
    const std::string &reason() const { return m_reason; }
    std::uint64_t bytes() const { return m_bytes; }

private:
    ReplyLimits m_limits;
    std::uint64_t m_bytes = 0;
    std::string m_reason;
};

// What the parse of a body builds, at what it costs on the heap: the figures the scans that read a body before its
// parse charge. Every block the allocator gives takes a header of eight bytes and is rounded up to sixteen,
// thirty-two at the least (measured on the C library's allocator): a parse of millions of small blocks pays it on
// each.
namespace parsecost {

constexpr std::uint64_t block(std::uint64_t n)
{
    return (n + 8 + 15) / 16 * 16 < 32 ? 32 : (n + 8 + 15) / 16 * 16;
}

// A message of `size` bytes (what an empty one of its type takes).
constexpr std::uint64_t message(std::uint64_t size)
{
    return block(size < 64 ? 64 : size);
}

// A text field present, empty or not, is a string object of its own; its characters take a block of their own past
// the buffer inside the object, of at least twice that buffer (a string grows so). That block is on the heap even
// when the message is built in an arena. Read on the receive path for every text: the buffer's size is found once.
inline const std::uint64_t kTextInside = std::string().capacity();
inline std::uint64_t textCharacters(std::uint64_t length)
{
    return length > kTextInside ? block((length > 2 * kTextInside ? length : 2 * kTextInside) + 1) : 0;
}
inline std::uint64_t text(std::uint64_t length)
{
    return block(sizeof(std::string)) + textCharacters(length);
}

// The array of a list grows by doubling and the old one is freed after the copy: an entry takes up to two places
// in it (a pointer for messages and texts, the value for numbers), and every list of a message its first array
// (four places and a header).
constexpr std::uint64_t kEntryPointer = 2 * sizeof(void *);
constexpr std::uint64_t number(std::uint64_t valueBytes)
{
    return 2 * valueBytes;
}
constexpr std::uint64_t kList = 48;

// A field the schema does not declare: its place in the message's list of such fields (sixteen bytes, doubled)
// and the string or set it holds or, for the first, the list itself; and what it holds past eight bytes, whose
// characters a string keeps as a text's. All of it is on the heap, arena or not.
constexpr std::uint64_t kUndeclaredField = 2 * 16 + 48;
inline std::uint64_t undeclared(std::uint64_t fields, std::uint64_t heldBytes)
{
    return kUndeclaredField * fields
        + (heldBytes > 8 ? block((heldBytes > 2 * kTextInside ? heldBytes : 2 * kTextInside) + 1) : 0);
}

// The fields of one body the schema does not declare, charged to the body's `total` until they are more than the
// item limit or would pass the memory limit: then every one of them is dropped (which changes nothing a reader
// sees) and what they took is given back.
struct UndeclaredFields
{
    std::int64_t count = 0;
    std::uint64_t bytes = 0;
    bool dropped = false;

    // True when these fields are the ones that drop them all.
    bool take(std::int64_t fields, std::uint64_t heldBytes, const ReplyLimits &limits, std::uint64_t &total)
    {
        count += fields;
        if (dropped)
            return false;
        const std::uint64_t cost = undeclared(std::uint64_t(fields), heldBytes);
        const std::uint64_t room
            = limits.maxRecordBytes - (total < limits.maxRecordBytes ? total : limits.maxRecordBytes);
        if (count <= limits.maxListItems && cost <= room) {
            total += cost;
            bytes += cost;
            return false;
        }
        dropped = true;
        total -= bytes;
        return true;
    }
};

} // namespace parsecost

// What a refused reply carries in its result fields (besides the reply's own echo of the request).
constexpr std::int32_t kReplyRefusedCode = -1;
constexpr char kReplyRefusedText[] = "应答数据超出客户端上限，已拒收";

} // namespace vex
