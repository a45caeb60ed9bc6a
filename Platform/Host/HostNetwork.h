#pragma once

#include <cstdint>
#include <string>

// The host's network queries: the reachability flags of the platform's reachability API for the
// zero address, and the hardware address of the primary interface.

// Flag bits as the platform defines them.
enum : uint32_t
{
    kHostReachabilityReachable = 1u << 1,          // 2
    kHostReachabilityConnectionRequired = 1u << 2, // 4
    kHostReachabilityIsCellular = 1u << 18         // 0x40000, the carrier's data network
};

// Answers the flags; false when they cannot be read.
typedef bool (*ReachabilityFlagsSource)(uint32_t& flags);

// The default source reads getifaddrs: reachable when an interface other than loopback is up and
// has an IPv4 or IPv6 address. The carrier's network never appears here.
bool ReadInterfaceReachabilityFlags(uint32_t& flags);
// Replaces the source (null restores the default); tests inject flags through it.
void SetReachabilityFlagsSource(ReachabilityFlagsSource source);
bool GetReachabilityFlags(uint32_t& flags);

// The primary interface ("en0" of the platform): the first interface other than loopback, in name
// order, with a 6-byte link-layer address. False when there is none.
bool GetPrimaryInterfaceHardwareAddress(std::string& interfaceName, unsigned char address[6]);
