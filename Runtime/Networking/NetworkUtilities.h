#pragma once

// Small network utilities beside the network kit, on plain sockets: the outside services' default
// ports and the resolution of their addresses, this device's IPv4 addresses, the public-address
// test, and a one-shot ICMP echo ping that runs on a background thread. Main thread unless noted.

#include "Platform/NetworkKit/NetworkTypes.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Default ports of the outside services. None of them has a default host: a service is reached
// only at an address a script set.
enum
{
    kDefaultFacilitatorPort = 50005,
    kDefaultProxyPort = 10746,
    kDefaultConnectionTesterPort = 10737,
    kDefaultMasterServerPort = 23466
};

// The messages logged when a service address is needed but was never set.
extern const char* const kCannotResolveFacilitatorMessage;
extern const char* const kCannotResolveProxyMessage;
extern const char* const kCannotResolveConnectionTesterMessage;
extern const char* const kCannotResolveMasterServerMessage;

// An address that is set (its IPv4 value is not 0) stays as it is. Otherwise a non-empty host
// name is resolved (getaddrinfo) into it, the port kept; an empty host or a failed lookup logs the
// message as an error and leaves the address 0.
void ResolveServiceAddress(NetworkKit::SystemAddress& address, const char* host, const char* message);

// False for the special-purpose IPv4 ranges (this network, private, shared, loopback, link-local,
// protocol assignments, documentation, benchmarking, multicast, reserved and broadcast).
// The address is in network byte order.
bool IsPublicIPv4(uint32_t networkOrderAddress);

// One entry of the system's interface list, as the address list reads it.
struct InterfaceAddressEntry
{
    std::string name;
    bool up = false;
    bool hasAddress = false;
    bool isIPv4 = false;
    uint32_t address = 0;   // network byte order
};
// Fills the list; false when the system's list cannot be read.
typedef bool (*InterfaceListProvider)(std::vector<InterfaceAddressEntry>& entries);
// Tests: a list of their own instead of the system's (null restores getifaddrs).
void SetInterfaceListProviderForTests(InterfaceListProvider provider);

enum
{
    kLocalIPListEntries = 10,
    kLocalIPEntryBytes = 16
};
// Writes up to 10 NUL-padded dotted texts of the up IPv4 interfaces (never "127.0.0.1") into the
// 160-byte buffer, cleared first; answers the count.
int GetLocalIPList(char buffer[kLocalIPListEntries * kLocalIPEntryBytes]);
// The address of the interface the system would route outside traffic through (a UDP connect
// sends nothing); when that fails, the first entry of the list, else "0.0.0.0".
std::string GetLocalIP();
// Tests: the routing probe's connect fails while set.
void SetLocalIPProbeFailsForTests(bool fails);
// True when any listed address is public.
bool HasPublicAddress();

// RFC 1071 Internet checksum: 16-bit words in host order, a last odd byte added as it is.
uint16_t ICMPChecksum(const uint8_t* bytes, size_t length);
// The 64-byte echo request: type 8, code 0, the checksum, identifier and sequence 0, 55 'X' and a 0.
void BuildEchoRequest(uint8_t packet[64]);

// The shared record of one ping: the script's object holds one reference, the ping queue or
// thread another. Every field is read and written under the record's lock; any thread.
class PingTime
{
public:
    explicit PingTime(const std::string& ip);
    void Retain();
    // Deletes the record with the last reference.
    void Release();
    int GetTime();
    bool GetIsDone();
    std::string GetIP();
    void SetResult(int time, bool done);
    int GetReferenceCount();

private:
    ~PingTime() = default;
    std::recursive_mutex m_Lock;
    int m_Time = -1;
    bool m_IsDone = false;
    std::string m_IP;
    int m_ReferenceCount = 1;
};

// Runs one ping for the record and releases the thread's reference. Datagram ICMP socket first,
// then a raw one; when neither opens, the ping completes with -1 and one logged error. Answers 0.
int PingThreadMain(PingTime* record);
// Tests: replaces the receive of the reply (answers the byte count or -1 as recv does).
typedef long (*PingReceiveFunction)(int socket, void* buffer, size_t length);
void SetPingReceiveForTests(PingReceiveFunction receive);

// The background thread of the pings: one record at a time.
class PingThread
{
public:
    ~PingThread();
    bool IsRunning() const { return m_Running.load(); }
    // Starts the ping; false while one runs.
    bool Start(PingTime* record);
    // Waits for the running ping to end.
    void Stop();

private:
    std::thread m_Thread;
    std::atomic<bool> m_Running{false};
};
