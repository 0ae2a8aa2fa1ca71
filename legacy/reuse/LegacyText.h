#pragma once

// Text members of the records: read up to the first NUL or the member's width, written as bounded copies that
// never split a UTF-8 character and always end with a NUL.

#include <RecordText.h>
#include <RecordTextQt.h>

#include <QByteArray>
#include <QString>

#include <cstddef>

namespace legacy {

template <std::size_t N> inline QString text(const char (&member)[N])
{
    return RecordText::toQString(member);
}

template <std::size_t N> inline QString latin1Text(const char (&member)[N])
{
    return RecordText::toLatin1String(member);
}

template <std::size_t N> inline void setText(char (&member)[N], const QByteArray &value)
{
    RecordText::fill(member, value.constData(), static_cast<std::size_t>(value.size()));
}

template <std::size_t N> inline void setText(char (&member)[N], const QString &value)
{
    setText(member, value.toUtf8());
}

// Copies one text member into another of any width (bounded, cut on a character boundary).
template <std::size_t N, std::size_t M> inline void copyText(char (&to)[N], const char (&from)[M])
{
    RecordText::fill(to, from, RecordText::length(from));
}

} // namespace legacy
