#pragma once

// Whether an answer (a reply or a push) names the order a request sent, field by field, as the fields mean: a
// gateway may pad a text with blanks, or write a security code with its market's suffix ("600000.SH"). Works on
// bytes (the records' texts) and on UTF-16 code units (QString's) alike. Header-only, for every layer: whatever
// matches, keys or writes an answer's texts trims them with this one set of blanks, so that a text one layer takes
// as its order's is the same text for every other.

#include <cstddef>
#include <string_view>

namespace AnswerFields {

// Market codes whose security codes a gateway may write with a suffix.
constexpr int kShanghai = 101;
constexpr int kShenzhen = 102;

// The ASCII white space and NUL: a code unit of a multi-byte character is never one of them, so a text trims alike
// as bytes and as UTF-16.
template <typename Char> constexpr bool isBlank(Char c) noexcept
{
    return c == Char(' ') || c == Char('\t') || c == Char('\n') || c == Char('\v') || c == Char('\f') || c == Char('\r')
        || c == Char('\0');
}

// The text without the blanks (spaces, tabs, line ends, NUL padding) at either end.
template <typename Char> constexpr std::basic_string_view<Char> trimmed(std::basic_string_view<Char> text) noexcept
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// The security code without the suffix of the given market (".SH" for 101, ".SZ" for 102, in either case); a
// suffix of another market stays, so the code stays unequal to the plain one.
template <typename Char>
constexpr std::basic_string_view<Char> withoutSuffix(std::basic_string_view<Char> code, int market) noexcept
{
    const char second = market == kShanghai ? 'H' : market == kShenzhen ? 'Z' : '\0';
    if (second == '\0' || code.size() < 4)
        return code;
    const std::size_t at = code.size() - 3;
    const auto upper = [](Char c) { return c >= Char('a') && c <= Char('z') ? Char(c - Char('a' - 'A')) : c; };
    if (code[at] == Char('.') && upper(code[at + 1]) == Char('S') && upper(code[at + 2]) == Char(second))
        return code.substr(0, at);
    return code;
}

// Whether the answer's text says what the request's does, or says nothing (an empty text, as an older gateway
// leaves it). room (0: none): the characters the answer's field holds, a longer request text arrives cut to them.
template <typename Char>
constexpr bool sameOrUnsaid(
    std::basic_string_view<Char> kept, std::basic_string_view<Char> said, std::size_t room = 0) noexcept
{
    kept = trimmed(kept);
    said = trimmed(said);
    if (kept.empty() || said.empty())
        return true;
    if (room != 0 && said.size() == room && kept.size() > room)
        return kept.substr(0, room) == said;
    return kept == said;
}

// The same for a security code of an order of the given market.
template <typename Char>
constexpr bool sameSecurityOrUnsaid(
    std::basic_string_view<Char> kept, std::basic_string_view<Char> said, int market) noexcept
{
    kept = withoutSuffix(trimmed(kept), market);
    said = withoutSuffix(trimmed(said), market);
    if (kept.empty() || said.empty())
        return true;
    return kept == said;
}

} // namespace AnswerFields
