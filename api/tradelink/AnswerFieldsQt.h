#pragma once

// AnswerFields for the layers that hold an answer's texts as Qt strings, or read them from the records' text
// members: the same blanks, the same comparisons.

#include "AnswerFields.h"
#include "RecordText.h"

#include <QString>

#include <string_view>

namespace AnswerFields {

inline std::u16string_view viewOf(const QString &text) noexcept
{
    return std::u16string_view(reinterpret_cast<const char16_t *>(text.constData()), std::size_t(text.size()));
}

// The text without its blanks; the text itself where it has none.
inline QString trimmedText(const QString &text)
{
    const std::u16string_view whole = viewOf(text);
    const std::u16string_view meant = trimmed(whole);
    if (meant.size() == whole.size())
        return text;
    return QString(reinterpret_cast<const QChar *>(meant.data()), int(meant.size()));
}

// A record's text member (its bytes up to the first NUL) without its blanks.
template <std::size_t N> inline QString trimmedText(const char (&member)[N])
{
    const std::string_view meant = trimmed(std::string_view(member, RecordText::length(member)));
    return QString::fromUtf8(meant.data(), int(meant.size()));
}

// Whether two texts say the same once their blanks are gone.
inline bool sameText(const QString &a, const QString &b) noexcept
{
    return trimmed(viewOf(a)) == trimmed(viewOf(b));
}

} // namespace AnswerFields
