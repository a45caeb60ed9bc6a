#include "Platform/Host/HostNetwork.h"

#include <atomic>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netpacket/packet.h>
#include <sys/socket.h>

namespace
{
std::atomic<ReachabilityFlagsSource> gReachabilitySource(nullptr);
}

bool ReadInterfaceReachabilityFlags(uint32_t& flags)
{
    struct ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    flags = 0;
    for (struct ifaddrs* a = list; a; a = a->ifa_next)
    {
        if (!a->ifa_addr || (a->ifa_flags & IFF_LOOPBACK) || !(a->ifa_flags & IFF_UP))
            continue;
        const int family = a->ifa_addr->sa_family;
        if (family == AF_INET || family == AF_INET6)
        {
            flags |= kHostReachabilityReachable;
            break;
        }
    }
    freeifaddrs(list);
    return true;
}

void SetReachabilityFlagsSource(ReachabilityFlagsSource source)
{
    gReachabilitySource.store(source);
}

bool GetReachabilityFlags(uint32_t& flags)
{
    ReachabilityFlagsSource source = gReachabilitySource.load();
    return source ? source(flags) : ReadInterfaceReachabilityFlags(flags);
}

bool GetPrimaryInterfaceHardwareAddress(std::string& interfaceName, unsigned char address[6])
{
    struct ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    bool found = false;
    for (struct ifaddrs* a = list; a; a = a->ifa_next)
    {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_PACKET || (a->ifa_flags & IFF_LOOPBACK) || !a->ifa_name)
            continue;
        const struct sockaddr_ll* link = reinterpret_cast<const struct sockaddr_ll*>(a->ifa_addr);
        if (link->sll_halen != 6)
            continue;
        if (found && interfaceName <= a->ifa_name)
            continue;
        interfaceName = a->ifa_name;
        for (int i = 0; i < 6; ++i)
            address[i] = link->sll_addr[i];
        found = true;
    }
    freeifaddrs(list);
    return found;
}
