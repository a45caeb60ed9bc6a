// Addresses, GUIDs and the kit's clock.

#include "Platform/NetworkKit/NetworkTypes.h"

#include "Runtime/Core/Utilities/TimeTicks.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace NetworkKit
{
const SystemAddress UNASSIGNED_SYSTEM_ADDRESS;
const RakNetGUID UNASSIGNED_RAKNET_GUID;

SystemAddress::SystemAddress(const char* host, uint16_t p)
{
    if (host && SetBinaryAddress(host))
        port = p;
}

void SystemAddress::GetAddressBytes(uint8_t bytes[4]) const
{
    std::memcpy(bytes, &binaryAddress, 4);
}

SystemAddress SystemAddress::FromBytes(uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint16_t port)
{
    const uint8_t bytes[4] = {a, b, c, d};
    uint32_t binary;
    std::memcpy(&binary, bytes, 4);
    return SystemAddress(binary, port);
}

bool SystemAddress::IsUnassigned() const { return *this == UNASSIGNED_SYSTEM_ADDRESS; }

std::string SystemAddress::ToString(bool writePort, char delimiter) const
{
    if (IsUnassigned())
        return "UNASSIGNED_SYSTEM_ADDRESS";
    uint8_t b[4];
    GetAddressBytes(b);
    char text[32];
    if (writePort)
        std::snprintf(text, sizeof(text), "%u.%u.%u.%u%c%u", b[0], b[1], b[2], b[3], delimiter, unsigned(port));
    else
        std::snprintf(text, sizeof(text), "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
    return text;
}

bool SystemAddress::SetBinaryAddress(const char* text)
{
    if (!text || !*text)
        return false;
    std::string host(text);
    long newPort = -1;
    const size_t colon = host.rfind(':');
    if (colon != std::string::npos)
    {
        const std::string digits = host.substr(colon + 1);
        char* end = nullptr;
        errno = 0;
        newPort = std::strtol(digits.c_str(), &end, 10);
        if (digits.empty() || *end != 0 || errno != 0 || newPort < 0 || newPort > 65535)
            return false;
        host.resize(colon);
    }
    in_addr numeric;
    uint32_t binary;
    if (inet_pton(AF_INET, host.c_str(), &numeric) == 1)
        binary = numeric.s_addr;
    else
    {
        addrinfo hints = {};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_DGRAM;
        addrinfo* found = nullptr;
        if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found)
            return false;
        binary = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
        freeaddrinfo(found);
    }
    binaryAddress = binary;
    if (newPort >= 0)
        port = uint16_t(newPort);
    else if (port == 0xFFFF)
        port = 0;
    return true;
}

std::string RakNetGUID::ToString() const
{
    if (*this == UNASSIGNED_RAKNET_GUID)
        return "UNASSIGNED_RAKNET_GUID";
    char text[24];
    std::snprintf(text, sizeof(text), "%llu", static_cast<unsigned long long>(g));
    return text;
}

bool RakNetGUID::FromString(const char* text)
{
    if (!text || *text < '0' || *text > '9')
        return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (*end != 0 || errno != 0)
        return false;
    g = value;
    return true;
}

SocketDescriptor::SocketDescriptor(unsigned short p, const char* host) : port(p)
{
    if (host)
        std::snprintf(hostAddress, sizeof(hostAddress), "%s", host);
}

uint64_t GetTimeUS() { return GetMonotonicNanoseconds() / 1000u; }
RakNetTime GetTime() { return GetMonotonicNanoseconds() / 1000000u; }
} // namespace NetworkKit
