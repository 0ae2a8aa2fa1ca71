#pragma once

// AnswerFields for the layers that hold an answer's texts as Qt strings, or read them from the records' text
// members: the same blanks, the same comparisons.

#include "AnswerFields.h"
#include "RecordText.h"

#include <QString>
#include <QStringList>

#include <cstring>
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

// Drops the blanks at either end of a record's text member in place; whether it had any.
template <std::size_t N> inline bool trimMember(char (&member)[N]) noexcept
{
    const std::string_view whole(member, RecordText::length(member));
    const std::string_view meant = trimmed(whole);
    if (meant.size() == whole.size())
        return false;
    std::memmove(member, meant.data(), meant.size());
    std::memset(member + meant.size(), 0, N - meant.size());
    return true;
}

// The record as a store files it: under its account (custId) as the account means, which a gateway may pad. The
// record itself where its account has no blanks, else `copy`, made of it without them.
template <typename Record> inline const Record &withAccountTrimmed(const Record &record, Record &copy)
{
    const std::string_view whole(record.custId, RecordText::length(record.custId));
    if (trimmed(whole).size() == whole.size())
        return record;
    copy = record;
    trimMember(copy.custId);
    return copy;
}

// Whether two texts say the same once their blanks are gone.
inline bool sameText(const QString &a, const QString &b) noexcept
{
    return trimmed(viewOf(a)) == trimmed(viewOf(b));
}

// The accounts of `held` that are `fundAccount` as it means: a store files a record under the account as its answer
// named it, and a gateway may pad it. room: the characters the answers' account field holds (a longer account
// arrives cut to them). The account itself where none is, or where it is blank (which would say nothing, so be
// every account).
inline QStringList accountsMeaning(const QString &fundAccount, const QStringList &held, std::size_t room)
{
    QStringList same;
    const std::u16string_view meant = trimmed(viewOf(fundAccount));
    if (meant.empty())
        return { fundAccount };
    for (const QString &account : held) {
        const std::u16string_view said = trimmed(viewOf(account));
        if (!said.empty() && sameOrUnsaid(meant, said, room))
            same.append(account);
    }
    if (same.isEmpty())
        same.append(fundAccount);
    return same;
}

} // namespace AnswerFields
