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

// What a refused reply carries in its result fields (besides the reply's own echo of the request).
constexpr std::int32_t kReplyRefusedCode = -1;
constexpr char kReplyRefusedText[] = "应答数据超出客户端上限，已拒收";

} // namespace vex
