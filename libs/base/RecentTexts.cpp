#include "RecentTexts.h"

#include <array>
#include <cstdint>

RecentTexts::Slot &RecentTexts::slotFor(const char *bytes, std::size_t length)
{
    // 64 slots hold the accounts and codes of a busy session; a miss only costs what no table would save.
    thread_local std::array<Slot, 64> slots;
    std::uint32_t hash = 2166136261u; // FNV-1a
    for (std::size_t i = 0; i < length; ++i)
        hash = (hash ^ static_cast<unsigned char>(bytes[i])) * 16777619u;
    return slots[(hash ^ (hash >> 16)) & (slots.size() - 1)];
}
