#pragma once

// Bounded text copies between wire strings and the fixed-width text members of the gateway records.
// Header-only so that every layer can use it without linking a gateway client.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace RecordText {

namespace detail {

inline bool isContinuation(unsigned char c) noexcept
{
    return (c & 0xC0u) == 0x80u;
}

// Bytes a UTF-8 sequence announces by its first byte; 1 for ASCII, 0 for bytes that start nothing.
inline std::size_t sequenceLength(unsigned char c) noexcept
{
    if (c < 0x80u)
        return 1;
    if ((c & 0xE0u) == 0xC0u)
        return 2;
    if ((c & 0xF0u) == 0xE0u)
        return 3;
    if ((c & 0xF8u) == 0xF0u)
        return 4;
    return 0;
}

// The ASCII white space a gateway pads a field with (a NUL ends the text before).
inline bool isBlank(char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace detail

// Number of leading bytes of text[0, length) to keep when at most limit bytes fit: the whole text when it
// fits, otherwise limit bytes moved back so that no multi-byte character is split. Bytes that are not
// valid UTF-8 are never dropped on their own account: the cut only moves back over a character whose
// first byte lies in the kept part and whose announced length runs past the limit.
inline std::size_t safeLength(const char *text, std::size_t length, std::size_t limit) noexcept
{
    if (length <= limit)
        return length;
    const auto *bytes = reinterpret_cast<const unsigned char *>(text);
    if (!detail::isContinuation(bytes[limit]))
        return limit;
    for (std::size_t back = 1; back <= 3 && back <= limit; ++back) {
        const unsigned char c = bytes[limit - back];
        if (detail::isContinuation(c))
            continue;
        return detail::sequenceLength(c) > back ? limit - back : limit;
    }
    return limit;
}

// Fills a text member from text[0, length), up to its first NUL: at most N - 1 bytes (and at most
// maxBytes), cut on a character boundary; the rest of the member is zeroed, so it always ends with a NUL. A text
// longer than that loses the blanks at either end before it is cut; one that fits is copied as it is.
// Bytes are copied as they come; no character-set conversion.
template <std::size_t N>
inline void fill(char (&member)[N], const char *text, std::size_t length, std::size_t maxBytes = N - 1) noexcept
{
    static_assert(N > 0, "a text member needs room for its NUL");
    std::size_t limit = maxBytes < N - 1 ? maxBytes : N - 1;
    std::size_t taken = 0;
    if (text) {
        const void *nul = std::memchr(text, 0, length);
        // Clamped although the NUL lies within the length: g++ 12 does not know where memchr's result lies,
        // follows a short literal into safeLength's cut and reports reads its early return rules out.
        if (nul) {
            const auto before = static_cast<std::size_t>(static_cast<const char *>(nul) - text);
            length = before < length ? before : length;
        }
        // A gateway pads a text to the width of its own field, on either side: where that is more than the member
        // holds, the cut would take the text's end and keep the blanks.
        if (length > limit) {
            while (length > 0 && detail::isBlank(*text)) {
                ++text;
                --length;
            }
            while (length > 0 && detail::isBlank(text[length - 1]))
                --length;
        }
        taken = safeLength(text, length, limit);
        std::memcpy(member, text, taken);
    }
    std::memset(member + taken, 0, N - taken);
}

template <std::size_t N>
inline void fill(char (&member)[N], const std::string &text, std::size_t maxBytes = N - 1) noexcept
{
    fill(member, text.data(), text.size(), maxBytes);
}

template <std::size_t N>
inline void fill(char (&member)[N], const char *text) noexcept
{
    fill(member, text, text ? std::strlen(text) : 0);
}

// The bytes of a text member up to its first NUL, never reading past the member's width.
template <std::size_t N>
inline std::size_t length(const char (&member)[N]) noexcept
{
    const void *nul = std::memchr(member, 0, N);
    return nul ? static_cast<std::size_t>(static_cast<const char *>(nul) - member) : N;
}

template <std::size_t N>
inline std::string toStdString(const char (&member)[N])
{
    return std::string(member, length(member));
}

// The value of text[0, width) when it holds 1 to 19 plain decimal digits (which never overflow) before its first
// NUL, read in place without a copy; false for anything else, which the caller reads its own way.
inline bool plainDigits(const char *text, std::size_t width, std::uint64_t &value) noexcept
{
    const void *nul = std::memchr(text, 0, width);
    const std::size_t length = nul ? static_cast<std::size_t>(static_cast<const char *>(nul) - text) : width;
    if (length == 0 || length > 19)
        return false;
    std::uint64_t read = 0;
    for (std::size_t i = 0; i < length; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        read = read * 10 + std::uint64_t(text[i] - '0');
    }
    value = read;
    return true;
}

} // namespace RecordText
