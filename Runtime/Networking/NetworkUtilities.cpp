#include "Runtime/Networking/NetworkUtilities.h"

#include "Runtime/Core/Log/LogAssert.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

const char* const kCannotResolveFacilitatorMessage =
    "Cannot resolve facilitator address, make sure you are connected to the internet before connecting to a server "
    "with NAT punchthrough enabled";
const char* const kCannotResolveProxyMessage =
    "Cannot resolve proxy address, make sure you are connected to the internet before connecting to a server.";
const char* const kCannotResolveConnectionTesterMessage =
    "Cannot resolve connection tester address, you must be connected to the internet before performing this or set "
    "the address to something accessible to you.";
const char* const kCannotResolveMasterServerMessage =
    "Cannot resolve master server address, you must be connected to the internet before using it or set the address "
    "to something accessible to you.";

namespace
{
InterfaceListProvider s_InterfaceProvider = nullptr;
std::atomic<bool> s_ProbeFails{false};
std::atomic<PingReceiveFunction> s_PingReceive{nullptr};

bool SystemInterfaceList(std::vector<InterfaceAddressEntry>& entries)
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
    {
        perror("Error getting interface addresses");
        return false;
    }
    for (ifaddrs* it = list; it; it = it->ifa_next)
    {
        InterfaceAddressEntry entry;
        entry.name = it->ifa_name ? it->ifa_name : "";
        entry.up = (it->ifa_flags & IFF_UP) != 0;
        entry.hasAddress = it->ifa_addr != nullptr;
        entry.isIPv4 = entry.hasAddress && it->ifa_addr->sa_family == AF_INET;
        if (entry.isIPv4)
            entry.address = reinterpret_cast<const sockaddr_in*>(it->ifa_addr)->sin_addr.s_addr;
        entries.push_back(entry);
    }
    freeifaddrs(list);
    return true;
}

struct Range
{
    uint32_t first;
    int prefix;
};

// The special-purpose IPv4 ranges that are not reachable from the public internet.
const Range kSpecialRanges[] = {
    {0x00000000u, 8},  {0x0A000000u, 8},  {0x64400000u, 10}, {0x7F000000u, 8},  {0xA9FE0000u, 16},
    {0xAC100000u, 12}, {0xC0000000u, 24}, {0xC0000200u, 24}, {0xC0A80000u, 16}, {0xC6120000u, 15},
    {0xC6336400u, 24}, {0xCB007100u, 24}, {0xE0000000u, 4},  {0xF0000000u, 4},
};
} // namespace

void ResolveServiceAddress(NetworkKit::SystemAddress& address, const char* host, const char* message)
{
    if (address.binaryAddress != 0 && !address.IsUnassigned())
        return;
    NetworkKit::SystemAddress resolved(0u, address.port);
    if (host && *host && resolved.SetBinaryAddress(host) && resolved.binaryAddress != 0)
    {
        address.binaryAddress = resolved.binaryAddress;
        return;
    }
    address.binaryAddress = 0;
    VOREL_ERROR(message);
}

bool IsPublicIPv4(uint32_t networkOrderAddress)
{
    const uint32_t host = ntohl(networkOrderAddress);
    for (const Range& range : kSpecialRanges)
    {
        const uint32_t mask = range.prefix == 0 ? 0 : ~uint32_t(0) << (32 - range.prefix);
        if ((host & mask) == range.first)
            return false;
    }
    return true;
}

void SetInterfaceListProviderForTests(InterfaceListProvider provider) { s_InterfaceProvider = provider; }

int GetLocalIPList(char buffer[kLocalIPListEntries * kLocalIPEntryBytes])
{
    std::memset(buffer, 0, kLocalIPListEntries * kLocalIPEntryBytes);
    std::vector<InterfaceAddressEntry> entries;
    if (!(s_InterfaceProvider ? s_InterfaceProvider : &SystemInterfaceList)(entries))
        return 0;
    int count = 0;
    for (const InterfaceAddressEntry& entry : entries)
    {
        if (count >= kLocalIPListEntries)
            break;
        if (!entry.hasAddress || !entry.up || !entry.isIPv4)
            continue;
        char* slot = buffer + count * kLocalIPEntryBytes;
        in_addr address;
        address.s_addr = entry.address;
        if (!inet_ntop(AF_INET, &address, slot, kLocalIPEntryBytes))
        {
            PrintConsole("%s: inet_ntop failed!\n", entry.name.c_str());
            std::memset(slot, 0, kLocalIPEntryBytes);
            continue;
        }
        if (std::strcmp(slot, "127.0.0.1") == 0)
        {
            std::memset(slot, 0, kLocalIPEntryBytes);
            continue;
        }
        ++count;
    }
    return count;
}

void SetLocalIPProbeFailsForTests(bool fails) { s_ProbeFails = fails; }

std::string GetLocalIP()
{
    auto fallback = []() {
        char list[kLocalIPListEntries * kLocalIPEntryBytes];
        return GetLocalIPList(list) > 0 ? std::string(list) : std::string("0.0.0.0");
    };
    const int socketFD = socket(AF_INET, SOCK_DGRAM, 0);
    if (socketFD < 1)
    {
        perror("GetLocalIP: Error setting socket");
        return "0.0.0.0";
    }
    // Any public address serves: the UDP connect sends nothing, it only chooses the outgoing interface.
    sockaddr_in target = {};
    target.sin_family = AF_INET;
    target.sin_port = htons(80);
    target.sin_addr.s_addr = htonl(0x08080808u);
    if (s_ProbeFails || connect(socketFD, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0)
    {
        if (!s_ProbeFails)
            perror("GetLocalIP: Error during connect");
        close(socketFD);
        return fallback();
    }
    sockaddr_in local = {};
    socklen_t length = sizeof local;
    if (getsockname(socketFD, reinterpret_cast<sockaddr*>(&local), &length) != 0)
    {
        perror("GetLocalIP: Error using getsockname");
        close(socketFD);
        return fallback();
    }
    close(socketFD);
    char text[INET_ADDRSTRLEN] = {0};
    inet_ntop(AF_INET, &local.sin_addr, text, sizeof text);
    return text;
}

bool HasPublicAddress()
{
    char list[kLocalIPListEntries * kLocalIPEntryBytes];
    const int count = GetLocalIPList(list);
    for (int i = 0; i < count; ++i)
    {
        in_addr address;
        if (inet_pton(AF_INET, list + i * kLocalIPEntryBytes, &address) == 1 && IsPublicIPv4(address.s_addr))
            return true;
    }
    return false;
}

uint16_t ICMPChecksum(const uint8_t* bytes, size_t length)
{
    uint32_t sum = 0;
    size_t i = 0;
    for (; i + 1 < length; i += 2)
    {
        uint16_t word;
        std::memcpy(&word, bytes + i, 2);
        sum += word;
    }
    if (i < length)
        sum += bytes[i];
    sum = (sum >> 16) + (sum & 0xFFFF);
    sum += sum >> 16;
    return uint16_t(~sum & 0xFFFF);
}

void BuildEchoRequest(uint8_t packet[64])
{
    std::memset(packet, 0, 64);
    packet[0] = 8;
    std::memset(packet + 8, 'X', 55);
    const uint16_t checksum = ICMPChecksum(packet, 64);
    std::memcpy(packet + 2, &checksum, 2);
}

PingTime::PingTime(const std::string& ip) : m_IP(ip) {}

void PingTime::Retain()
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    ++m_ReferenceCount;
}

void PingTime::Release()
{
    bool last;
    {
        std::lock_guard<std::recursive_mutex> lock(m_Lock);
        last = --m_ReferenceCount == 0;
    }
    if (last)
        delete this;
}

int PingTime::GetTime()
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    return m_Time;
}

bool PingTime::GetIsDone()
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    return m_IsDone;
}

std::string PingTime::GetIP()
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    return m_IP;
}

void PingTime::SetResult(int time, bool done)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    m_Time = time;
    m_IsDone = done;
}

int PingTime::GetReferenceCount()
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    return m_ReferenceCount;
}

void SetPingReceiveForTests(PingReceiveFunction receive) { s_PingReceive = receive; }

int PingThreadMain(PingTime* record)
{
    record->SetResult(-1, false);
    const std::string ip = record->GetIP();
    if (ip.empty())
    {
        VOREL_ERROR("No IP present in PingTime structure.");
        record->Release();
        return 0;
    }
    // Unprivileged datagram ICMP first (often refused by the system's ping group range), then raw.
    int socketFD = socket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP);
    if (socketFD < 0)
        socketFD = socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
    if (socketFD < 0)
    {
        VOREL_ERROR("Ping: no ICMP socket available");
        record->SetResult(-1, true);
        record->Release();
        return 0;
    }
    auto fail = [&](const char* message) {
        perror(message);
        close(socketFD);
        record->Release();
        return 0;
    };
    timeval timeout = {1, 0};
    if (setsockopt(socketFD, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout) != 0)
        return fail("Ping: Error setting socket options");
    sockaddr_in target = {};
    target.sin_family = AF_INET;
    if (inet_pton(AF_INET, ip.c_str(), &target.sin_addr) != 1)
    {
        errno = EINVAL;
        return fail("Ping: Error during connect");
    }
    if (connect(socketFD, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0)
        return fail("Ping: Error during connect");
    uint8_t packet[64];
    BuildEchoRequest(packet);
    const NetworkKit::RakNetTime start = NetworkKit::GetTime();
    if (send(socketFD, packet, sizeof packet, 0) != long(sizeof packet))
        return fail("Ping: Error sending ICMP packet");
    // A raw socket also sees the IP header in front of the reply.
    uint8_t reply[128];
    const PingReceiveFunction receive = s_PingReceive.load();
    const long received = receive ? receive(socketFD, reply, sizeof reply) : recv(socketFD, reply, sizeof reply, 0);
    int result;
    if (received < 0)
    {
        perror("Ping: Error receiving ICMP packet response. Possibly a timeout.");
        result = -1;
    }
    else if (received == 0)
    {
        PrintConsole("Ping: Nothing to receive\n");
        close(socketFD);
        record->Release();
        return 0;
    }
    else
        result = int(NetworkKit::GetTime() - start);
    if (close(socketFD) != 0)
        perror("Ping: Error closing socket");
    record->SetResult(result, true);
    record->Release();
    return 0;
}

PingThread::~PingThread() { Stop(); }

bool PingThread::Start(PingTime* record)
{
    if (m_Running)
        return false;
    if (m_Thread.joinable())
        m_Thread.join();
    m_Running = true;
    m_Thread = std::thread([this, record]() {
        PingThreadMain(record);
        m_Running = false;
    });
    return true;
}

void PingThread::Stop()
{
    if (m_Thread.joinable())
        m_Thread.join();
    m_Running = false;
}
