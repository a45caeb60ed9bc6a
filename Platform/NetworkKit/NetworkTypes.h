#pragma once

// The network kit's plain records: system addresses, GUIDs, the address-or-GUID target, received
// packets, socket descriptors, the priority and reliability classes and the kit's clock. Any
// thread; the records are values.

#include <cstddef>
#include <cstdint>
#include <string>

namespace NetworkKit
{
typedef uint32_t BitSize_t;
// Milliseconds of the kit's monotonic clock.
typedef uint64_t RakNetTime;

// An IPv4 address (network byte order, as the socket calls take it) and a port (host order).
struct SystemAddress
{
    uint32_t binaryAddress = 0xFFFFFFFFu;
    uint16_t port = 0xFFFF;

    SystemAddress() = default;
    SystemAddress(uint32_t binary, uint16_t p) : binaryAddress(binary), port(p) {}
    // "a.b.c.d" or "a.b.c.d:port" (numeric, else resolved through getaddrinfo) and a port.
    SystemAddress(const char* host, uint16_t p);

    // "a.b.c.d", or "a.b.c.d<delimiter>port" with writePort. The unassigned address is
    // "UNASSIGNED_SYSTEM_ADDRESS".
    std::string ToString(bool writePort = true, char delimiter = ':') const;
    // Numeric dotted text first, then a name through getaddrinfo; an optional ":port" suffix sets
    // the port. False (the address unchanged) when the text names no IPv4 host.
    bool SetBinaryAddress(const char* text);
    // The four address bytes in network order (a.b.c.d gives a first).
    void GetAddressBytes(uint8_t bytes[4]) const;
    static SystemAddress FromBytes(uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint16_t port);
    bool IsUnassigned() const;

    bool operator==(const SystemAddress& o) const { return binaryAddress == o.binaryAddress && port == o.port; }
    bool operator!=(const SystemAddress& o) const { return !(*this == o); }
    bool operator<(const SystemAddress& o) const
    {
        return binaryAddress < o.binaryAddress || (binaryAddress == o.binaryAddress && port < o.port);
    }
};
extern const SystemAddress UNASSIGNED_SYSTEM_ADDRESS;

// A peer's 64-bit identity, drawn when the peer starts; shown as decimal text.
struct RakNetGUID
{
    uint64_t g = ~uint64_t(0);

    RakNetGUID() = default;
    explicit RakNetGUID(uint64_t value) : g(value) {}
    std::string ToString() const;
    // Decimal text; false (unchanged) for anything else.
    bool FromString(const char* text);
    bool operator==(const RakNetGUID& o) const { return g == o.g; }
    bool operator!=(const RakNetGUID& o) const { return g != o.g; }
    bool operator<(const RakNetGUID& o) const { return g < o.g; }
};
extern const RakNetGUID UNASSIGNED_RAKNET_GUID;

// A target named by its address or its GUID; the address wins when both are assigned.
struct AddressOrGUID
{
    SystemAddress systemAddress;
    RakNetGUID rakNetGuid;

    AddressOrGUID() = default;
    AddressOrGUID(const SystemAddress& address) : systemAddress(address) {}
    AddressOrGUID(const RakNetGUID& guid) : rakNetGuid(guid) {}
    bool IsUndefined() const
    {
        return systemAddress == UNASSIGNED_SYSTEM_ADDRESS && rakNetGuid == UNASSIGNED_RAKNET_GUID;
    }
};

// A received message: byte 0 is its message ID. Made by the peer, returned to it through
// DeallocatePacket.
struct Packet
{
    SystemAddress systemAddress;
    RakNetGUID guid;
    unsigned int length = 0;
    BitSize_t bitSize = 0;
    unsigned char* data = nullptr;
};

// The local socket a peer binds: a port (0 picks one) and an optional numeric host address
// (empty: every interface).
struct SocketDescriptor
{
    unsigned short port = 0;
    char hostAddress[32] = {0};

    SocketDescriptor() = default;
    SocketDescriptor(unsigned short p, const char* host);
};

// Accepted for every send and ignored: the kit sends in call order.
enum PacketPriority
{
    SYSTEM_PRIORITY = 0,
    HIGH_PRIORITY = 1,
    MEDIUM_PRIORITY = 2,
    LOW_PRIORITY = 3,
    NUMBER_OF_PRIORITIES = 4
};

enum PacketReliability
{
    UNRELIABLE = 0,
    UNRELIABLE_SEQUENCED = 1,
    RELIABLE = 2,
    RELIABLE_ORDERED = 3,
    // Delivered as reliable ordered on its ordering channel (no message is ever skipped).
    RELIABLE_SEQUENCED = 4
};

// Ordering channels of reliable-ordered and unreliable-sequenced sends.
const int kOrderingChannels = 8;

// The kit's clock in milliseconds (monotonic, any thread). A peer adds its own test offset.
RakNetTime GetTime();
// The same clock in microseconds.
uint64_t GetTimeUS();
} // namespace NetworkKit
