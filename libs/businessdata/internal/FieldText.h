#pragma once

#include "RecordText.h"

#include <RecordTextQt.h>

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstring>

// Texts of the fixed-width gateway records: UTF-8 up to the first NUL, never read past the array even when a
// record arrives without a terminator.
template <std::size_t N> inline QString recordText(const char (&field)[N])
{
    return RecordText::toQString(field);
}

template <std::size_t N> inline QByteArray recordBytes(const char (&field)[N])
{
    return RecordText::toByteArray(field);
}

// Copies at most N-1 bytes, never splitting a UTF-8 character, and always terminates; the rest is zeroed.
template <std::size_t N> inline void copyRecordText(char (&field)[N], const QByteArray &text)
{
    RecordText::fill(field, text.constData(), static_cast<std::size_t>(text.size()));
}

template <std::size_t N, std::size_t M> inline void copyRecordText(char (&field)[N], const char (&source)[M])
{
    copyRecordText(field, recordBytes(source));
}

template <std::size_t N, std::size_t M> inline bool sameRecordText(const char (&a)[N], const char (&b)[M])
{
    return recordBytes(a) == recordBytes(b);
}
