#include "Platform/NetworkKit/Tests/KitTestSupport.h"

#include "Runtime/Core/Threads/Thread.h"

#include <chrono>
#include <cstring>

namespace kittest
{
double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

PeerPtr StartPeer(const char* host, unsigned short connections, unsigned short incoming, uint64_t guidSeed)
{
    PeerPtr peer(RakPeerInterface::GetInstance());
    if (guidSeed)
        peer->SetGuidSeed(guidSeed);
    SocketDescriptor descriptor(0, host);
    if (!peer->Startup(connections, 1, &descriptor, 1))
        return nullptr;
    peer->SetMaximumIncomingConnections(incoming);
    return peer;
}

unsigned short PortOf(const RakPeerInterface& peer) { return peer.GetInternalID().port; }

bool ReceiveUntil(RakPeerInterface& peer, const std::function<bool(Packet&)>& take, double capSeconds)
{
    const double end = Now() + capSeconds;
    while (Now() < end)
    {
        Packet* packet = peer.Receive();
        if (!packet)
        {
            Thread::Sleep(0.001);
            continue;
        }
        const bool taken = take(*packet);
        peer.DeallocatePacket(packet);
        if (taken)
            return true;
    }
    return false;
}

std::vector<int> DrainIDs(RakPeerInterface& peer, double seconds)
{
    std::vector<int> ids;
    ReceiveUntil(peer, [&](Packet& p) { ids.push_back(p.length ? p.data[0] : -1); return false; }, seconds);
    return ids;
}

bool WaitForID(RakPeerInterface& peer, unsigned char id, double capSeconds, Packet* copyOf)
{
    return ReceiveUntil(peer, [&](Packet& p) {
        if (p.length == 0 || p.data[0] != id)
            return false;
        if (copyOf)
        {
            copyOf->systemAddress = p.systemAddress;
            copyOf->guid = p.guid;
            copyOf->length = p.length;
        }
        return true;
    }, capSeconds);
}

bool ConnectPair(RakPeerInterface& client, RakPeerInterface& server, const char* password)
{
    const SystemAddress at = server.GetInternalID();
    if (!client.Connect(at.ToString(false).c_str(), at.port, password, password ? int(std::strlen(password)) : 0))
        return false;
    bool accepted = false, incoming = false;
    const double end = Now() + 10;
    while (Now() < end && !(accepted && incoming))
    {
        if (!accepted)
            accepted = WaitForID(client, ID_CONNECTION_REQUEST_ACCEPTED, 0.01);
        if (!incoming)
            incoming = WaitForID(server, ID_NEW_INCOMING_CONNECTION, 0.01);
    }
    return accepted && incoming;
}

std::vector<char> SequencedMessage(uint32_t tag, uint32_t sequence, size_t size)
{
    std::vector<char> bytes(size < 9 ? 9 : size, 0);
    bytes[0] = char(ID_USER_PACKET_ENUM);
    std::memcpy(&bytes[1], &tag, 4);
    std::memcpy(&bytes[5], &sequence, 4);
    return bytes;
}

bool ParseSequenced(const Packet& packet, uint32_t& tag, uint32_t& sequence)
{
    if (packet.length < 9 || packet.data[0] != ID_USER_PACKET_ENUM)
        return false;
    std::memcpy(&tag, packet.data + 1, 4);
    std::memcpy(&sequence, packet.data + 5, 4);
    return true;
}
} // namespace kittest
