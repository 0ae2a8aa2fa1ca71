#pragma once

#include "RecordTextQt.h"

#include <QString>

#include <cstddef>
#include <cstring>

// Record texts that repeat push after push (accounts, stock accounts, security codes) as shared QStrings:
// a text seen lately costs a hash and a compare instead of an allocation and a UTF-8 decode, and every
// payload that carries it shares one string. One small table per thread; a new text takes the slot of
// whatever hashed there before. Texts longer than a slot holds are made afresh each time.
class RecentTexts
{
public:
    // The same string as RecordText::toQString(member).
    template <std::size_t N> static QString of(const char (&member)[N])
    {
        const std::size_t length = RecordText::length(member);
        return lookup(member, length, [&] { return RecordText::toQString(member); });
    }

    // first + separator + second, as QString concatenation of their texts gives it.
    template <std::size_t N, std::size_t M>
    static QString joined(const char (&first)[N], char separator, const char (&second)[M])
    {
        const std::size_t a = RecordText::length(first);
        const std::size_t b = RecordText::length(second);
        const auto make
            = [&] { return RecordText::toQString(first) + QLatin1Char(separator) + RecordText::toQString(second); };
        if (a + 1 + b > kSlotBytes)
            return make();
        char key[kSlotBytes];
        std::memcpy(key, first, a);
        key[a] = separator;
        std::memcpy(key + a + 1, second, b);
        return lookup(key, a + 1 + b, make);
    }

private:
    static constexpr std::size_t kSlotBytes = 48;

    template <typename Make> static QString lookup(const char *bytes, std::size_t length, const Make &make)
    {
        if (length == 0 || length > kSlotBytes)
            return make();
        Slot &slot = slotFor(bytes, length);
        if (slot.length != length || std::memcmp(slot.bytes, bytes, length) != 0) {
            slot.value = make();
            std::memcpy(slot.bytes, bytes, length);
            slot.length = length;
        }
        return slot.value;
    }

    struct Slot
    {
        std::size_t length = 0;
        char bytes[kSlotBytes];
        QString value;
    };
    static Slot &slotFor(const char *bytes, std::size_t length);
};
