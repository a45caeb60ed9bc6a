#pragma once

// Shared by the kit's peer tests: started peers on loopback addresses, bounded waits for packets,
// and the message sequences the traffic tests check.

#include "Platform/NetworkKit/RakPeerInterface.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kittest
{
using namespace NetworkKit;

struct PeerDeleter
{
    void operator()(RakPeerInterface* peer) const { RakPeerInterface::DestroyInstance(peer); }
};
typedef std::unique_ptr<RakPeerInterface, PeerDeleter> PeerPtr;

// A peer started on host:0 for up to `connections` connections, accepting `incoming` of them.
PeerPtr StartPeer(const char* host, unsigned short connections = 8, unsigned short incoming = 8, uint64_t guidSeed = 0);
unsigned short PortOf(const RakPeerInterface& peer);

// Receives until the predicate takes a packet (answers true) or the cap runs out; every packet is
// offered to the predicate and freed. True when the predicate took one.
bool ReceiveUntil(RakPeerInterface& peer, const std::function<bool(Packet&)>& take, double capSeconds);
// The IDs of every packet the peer delivers within the time (first bytes), for counting.
std::vector<int> DrainIDs(RakPeerInterface& peer, double seconds);
// Waits for a packet with the ID; true when it came.
bool WaitForID(RakPeerInterface& peer, unsigned char id, double capSeconds, Packet* copyOf = nullptr);
// Connects client to server and waits for both sides' announcements; true when both came.
bool ConnectPair(RakPeerInterface& client, RakPeerInterface& server, const char* password = nullptr);

// A sequenced message: ID_USER_PACKET_ENUM, u32 sender tag, u32 sequence number, padding.
std::vector<char> SequencedMessage(uint32_t tag, uint32_t sequence, size_t size = 16);
bool ParseSequenced(const Packet& packet, uint32_t& tag, uint32_t& sequence);

double Now();
} // namespace kittest
