#pragma once

// The text members of the gateway records as Qt strings: the bytes up to the first NUL, never past the member's
// width (RecordText::length), read as UTF-8, as Latin-1 or as they are.

#include "RecordText.h"

#include <QByteArray>
#include <QString>

namespace RecordText {

template <std::size_t N> inline QString toQString(const char (&member)[N])
{
    return QString::fromUtf8(member, static_cast<int>(length(member)));
}

template <std::size_t N> inline QString toLatin1String(const char (&member)[N])
{
    return QString::fromLatin1(member, static_cast<int>(length(member)));
}

template <std::size_t N> inline QByteArray toByteArray(const char (&member)[N])
{
    return QByteArray(member, static_cast<int>(length(member)));
}

} // namespace RecordText
