/*
 * Copies the interface addresses out of libuv, then formats their MACs into fixed, zero-filled
 * fields. The two steps share no state; a failed system query yields no entries, and those an
 * all-zero identity.
 */
#include "LocalIdentity.h"

#include <uv.h>

#include <cstdio>
#include <cstring>

namespace hvcom {

std::vector<InterfaceAddress> systemInterfaceAddresses()
{
    std::vector<InterfaceAddress> result;
    uv_interface_address_t *list = nullptr;
    int count = 0;
    if (uv_interface_addresses(&list, &count) != 0)
        return result;
    result.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const uv_interface_address_t &item = list[i];
        InterfaceAddress entry;
        entry.name = item.name ? item.name : "";
        // Both members of the address union start with the family, so reading it through address4
        // works for IPv6 too.
        entry.ipv6 = item.address.address4.sin_family == AF_INET6;
        entry.internal = item.is_internal != 0;
        if (!entry.ipv6) {
            char text[64] = {};
            uv_ip4_name(&item.address.address4, text, sizeof(text) - 1);
            entry.ipv4 = text;
        }
        std::memcpy(entry.phys.data(), item.phys_addr, entry.phys.size());
        result.push_back(std::move(entry));
    }
    uv_free_interface_addresses(list, count);
    return result;
}

LocalIdentity computeLocalIdentity(const std::string &localAddress, const std::vector<InterfaceAddress> &entries)
{
    LocalIdentity identity;
    std::size_t listLength = 0;
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (it->ipv6 || it->internal)
            continue;
        char digits[13] = {};
        std::snprintf(digits, sizeof(digits), "%.2X%.2X%.2X%.2X%.2X%.2X", it->phys[0], it->phys[1], it->phys[2],
            it->phys[3], it->phys[4], it->phys[5]);
        // The scan runs backwards and a later match overwrites, so among duplicates the first
        // listed entry wins.
        if (it->ipv4 == localAddress)
            std::memcpy(identity.mac.data(), digits, 12);
        const std::size_t separator = listLength ? 1 : 0;
        // Keeps a closing zero: 18 MACs take 18 * 12 + 17 = 233 bytes, a 19th would need 247 of
        // 240, so the earliest listed are left out.
        if (listLength + separator + 12 + 1 > identity.macList.size())
            continue;
        if (separator)
            identity.macList[listLength++] = '^';
        std::memcpy(identity.macList.data() + listLength, digits, 12);
        listLength += 12;
    }
    return identity;
}

} // namespace hvcom
