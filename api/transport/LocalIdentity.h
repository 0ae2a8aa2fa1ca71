#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace hvcom {

// One address of one interface, as the system lists them (one entry per address).
struct InterfaceAddress
{
    std::string name;
    bool ipv6 = false;
    bool internal = false; // loopback
    std::string ipv4; // dotted text when !ipv6
    std::array<unsigned char, 6> phys {};
};

constexpr std::size_t kMacFieldSize = 24;
constexpr std::size_t kMacListFieldSize = 240;

struct LocalIdentity
{
    std::array<char, kMacFieldSize> mac {}; // 12 upper-case hex digits or empty, zero-filled
    std::array<char, kMacListFieldSize> macList {}; // external IPv4 MACs, last listed first, "^"-separated
};

// The machine's interface addresses in the system's order.
std::vector<InterfaceAddress> systemInterfaceAddresses();

// MAC of the interface carrying localAddress and the list of all external IPv4 MACs.
LocalIdentity computeLocalIdentity(const std::string &localAddress, const std::vector<InterfaceAddress> &entries);

} // namespace hvcom
