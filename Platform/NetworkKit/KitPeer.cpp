// The peer over ENet. Locks: `lock` (recursive) guards the ENet host and the connections and is
// held by the service thread for each turn and by every engine call that touches ENet;
// `queueLock` guards the received-packet queue and its per-connection byte counts and is only
// ever taken inside `lock` or alone; `rpcLock` guards the RPC table. Plug-ins run on the thread
// that calls Receive, outside every lock. A send queues its packet in ENet under `lock` and wakes
// the service thread (an eventfd beside the socket in its wait), whose turn flushes it.

#include "Platform/NetworkKit/RakPeerInterface.h"

#include "Platform/NetworkKit/KitENet.h"
#include "Platform/NetworkKit/StringCompressor.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Thread.h"

#include <enet/enet.h>

#include <arpa/inet.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <deque>
#include <map>
#include <new>
#include <string>
#include <vector>

namespace NetworkKit
{
namespace kitdetail
{
template <class T>
struct NetAllocator
{
    typedef T value_type;
    NetAllocator() = default;
    template <class U> NetAllocator(const NetAllocator<U>&) {}
    T* allocate(size_t n)
    {
        return static_cast<T*>(MemAlloc(n * sizeof(T), alignof(T) > 16 ? alignof(T) : 16, kMemNetwork,
                                        kAllocateOptionNone, __FILE__, __LINE__));
    }
    void deallocate(T* p, size_t) { MemFree(p, kMemNetwork); }
    template <class U> bool operator==(const NetAllocator<U>&) const { return true; }
    template <class U> bool operator!=(const NetAllocator<U>&) const { return false; }
};
typedef std::basic_string<char, std::char_traits<char>, NetAllocator<char>> NetString;
template <class T> using NetVector = std::vector<T, NetAllocator<T>>;

template <class T, class... Args> T* NetNew(Args&&... args)
{
    void* block = MemAlloc(sizeof(T), alignof(T) > 16 ? alignof(T) : 16, kMemNetwork, kAllocateOptionNone, __FILE__, __LINE__);
    return new (block) T(std::forward<Args>(args)...);
}
template <class T> void NetDelete(T* object)
{
    if (object)
    {
        object->~T();
        MemFree(object, kMemNetwork);
    }
}

// ENet's one initialisation per process.
Mutex g_ENetLock;
int g_ENetUsers = 0;

void* ENET_CALLBACK ENetAllocate(size_t size)
{
    return MemAlloc(size ? size : 1, 16, kMemNetwork, kAllocateOptionNone, __FILE__, __LINE__);
}
void ENET_CALLBACK ENetFree(void* block)
{
    if (block)
        MemFree(block, kMemNetwork);
}

// A queued packet: the delivered record, which connection it came from, and its bytes behind it.
struct QueuedPacket
{
    Packet packet;
    int slot;
    uint32_t serial;
    size_t bytes;
};

QueuedPacket* MakePacket(const unsigned char* data, size_t length, const SystemAddress& from, const RakNetGUID& guid,
                         int slot, uint32_t serial)
{
    void* block = MemAlloc(sizeof(QueuedPacket) + length + 1, 16, kMemNetwork, kAllocateOptionNone, __FILE__, __LINE__);
    QueuedPacket* queued = new (block) QueuedPacket();
    queued->packet.systemAddress = from;
    queued->packet.guid = guid;
    queued->packet.length = unsigned(length);
    queued->packet.bitSize = BitSize_t(length * 8);
    queued->packet.data = reinterpret_cast<unsigned char*>(queued + 1);
    if (length)
        std::memcpy(queued->packet.data, data, length);
    queued->slot = slot;
    queued->serial = serial;
    queued->bytes = length;
    return queued;
}

void FreePacket(QueuedPacket* queued)
{
    queued->~QueuedPacket();
    MemFree(queued, kMemNetwork);
}

uint64_t ReadBE64(const unsigned char* p)
{
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i)
        value = (value << 8) | p[i];
    return value;
}
void WriteBE64(unsigned char* p, uint64_t value)
{
    for (int i = 7; i >= 0; --i, value >>= 8)
        p[i] = uint8_t(value);
}

SystemAddress AddressOf(const ENetAddress& address) { return SystemAddress(address.host, address.port); }

const enet_uint32 kDisconnectSilent = 0;
const enet_uint32 kDisconnectNotify = 1;
const enet_uint32 kDisconnectRefused = 2;
const int kSpareSlots = 16;
const int kInitialPings = 5;
const uint64_t kInitialPingIntervalUS = 100000;
// The longest wait before a reliable command is sent again: ENet doubles a command's wait at every
// loss without bound, so over a lossy line (or after a blackout of a few seconds) one wait can pass
// the connection's timeout, and ENet drops a connection whose remote still answers, or resumes
// seconds after the line came back. Bounded, a resend gets through soon after the line recovers,
// and only a remote that stays silent for the timeout is lost (ENet's own check of the oldest
// unanswered send, which acknowledgements reset).
const enet_uint32 kLongestResendWaitMS = 1000;
const uint64_t kOccasionalPingIntervalUS = 1000000;
const int kPingWindow = 8;
const int kOfflineHeader = 5;
std::atomic<bool> g_LoopbackOnly{false};
const int kPingSources = 64;
const int kOutstandingPings = 32;
// Peers in ENet's own connect phase (a CONNECT answered, its acknowledgement not come): at most
// this many at once, the oldest closed for a newcomer, and at most kHalfOpenPerAddress from one
// address, so a flood of unanswered CONNECTs never takes every ENet peer.
const int kHalfOpenLimit = kSpareSlots / 2;
const int kHalfOpenPerAddress = 4;
// Sources named in the log lines about closed connects; a source is named again after 10 s.
const int kNamedSources = 32;
const uint64_t kSourceLineIntervalUS = 10000000;
} // namespace kitdetail
using namespace kitdetail;

bool AcquireENet()
{
    MutexLock hold(g_ENetLock);
    if (g_ENetUsers == 0)
    {
        ENetCallbacks callbacks = {};
        callbacks.malloc = &ENetAllocate;
        callbacks.free = &ENetFree;
        if (enet_initialize_with_callbacks(ENET_VERSION, &callbacks) != 0)
        {
            VOREL_ERROR("The network kit could not initialise ENet.");
            return false;
        }
    }
    ++g_ENetUsers;
    return true;
}

void ReleaseENet()
{
    MutexLock hold(g_ENetLock);
    if (g_ENetUsers > 0 && --g_ENetUsers == 0)
        enet_deinitialize();
}

struct RakPeerInterface::Impl
{
    enum State
    {
        kConnecting,  // outgoing, ENet has not connected yet
        kHandshaking, // ENet connected, the kit's handshake runs
        kConnected,
        kDisconnecting // closed by this side, draining
    };

    struct Connection
    {
        ENetPeer* peer = nullptr;
        uint32_t serial = 0;
        int slot = 0;
        SystemAddress address;
        RakNetGUID guid;
        State state = kConnecting;
        bool incoming = false;
        bool refused = false;
        uint64_t deadlineUS = 0;
        NetString password;
        SystemAddress dialled;
        SystemAddress external;
        NetVector<QueuedPacket*> held; // data that overtook the acceptance on another channel
        uint32_t timeoutMS = kDefaultTimeoutMS;
        // Pings.
        uint64_t nextPingUS = 0;
        int pingsSent = 0;
        int samples[kPingWindow] = {};
        int sampleCount = 0;
        int lastPingUS = -1;
        int64_t bestRoundTripUS = -1;
        int64_t clockOffsetUS = 0; // remote clock minus this peer's clock
    };

    struct SlotWaiting
    {
        uint32_t serial = 0;
        size_t bytes = 0;
    };

    struct PingSource
    {
        uint32_t address = 0;
        uint64_t windowStartUS = 0;
        int count = 0;
    };

    struct AnswerLimit
    {
        PingSource sources[kPingSources];
        uint64_t windowStartUS = 0;
        int answers = 0;
    };

    struct OutstandingPing
    {
        SystemAddress address;
        uint64_t sentUS = 0;
    };

    // When this peer's current CONNECT was first seen (0: the peer is not in ENet's connect phase).
    struct HalfOpen
    {
        enet_uint32 connectID = 0;
        uint64_t sinceUS = 0;
    };

    // Connects from one source closed in ENet's connect phase since its last log line.
    struct ClosedSource
    {
        uint32_t address = 0;
        int count = 0;
        uint64_t loggedUS = 0;
    };

    RakPeerInterface* owner;
    mutable Mutex lock;
    Mutex queueLock;
    Mutex rpcLock;
    ENetHost* host = nullptr;
    Thread thread;
    std::atomic<bool> active{false};
    bool holdsENet = false;
    int sleepMS = 1;
    unsigned short maxConnections = 0;
    unsigned short maxIncoming = 0;
    NetString incomingPassword;
    RakNetGUID guid;
    uint64_t guidSeed = 0;
    SystemAddress bound;
    std::atomic<int64_t> clockOffsetMS{0};
    std::atomic<bool> occasionalPing{false};
    std::atomic<bool> securityLogged{false};
    // Sends from other threads wake the service thread through this descriptor, so what they
    // queued in ENet leaves at once; wakePending keeps a burst of sends to one wake.
    int wakeFD = -1;
    std::atomic<bool> wakePending{false};
    bool sentSinceTurn = false; // lock
    uint32_t defaultTimeoutMS = kDefaultTimeoutMS;
    uint32_t nextSerial = 1;
    NetVector<Connection*> slots;
    NetVector<ENetPeer*> oversized;
    AnswerLimit pingLimit;
    AnswerLimit datagramLimit;
    OutstandingPing outstanding[kOutstandingPings];
    NetVector<HalfOpen> halfOpen; // one per ENet peer
    ClosedSource closedSources[kNamedSources];
    int closedUnnamed = 0;
    uint64_t closedUnnamedLoggedUS = 0;
    uint64_t nextClosedLineUS = 0;
    // Test seam: datagrams from this address (port 0: any port of the host) are dropped unread.
    SystemAddress ignoredSource = UNASSIGNED_SYSTEM_ADDRESS;
    // Queue (queueLock).
    std::deque<QueuedPacket*, NetAllocator<QueuedPacket*>> queue;
    NetVector<SlotWaiting> waiting;
    // Engine thread.
    NetVector<PluginInterface*> plugins;
    // rpcLock.
    std::map<NetString, RPCFunction, std::less<NetString>, NetAllocator<std::pair<const NetString, RPCFunction>>> rpcs;
    char errorText[320] = {0};

    explicit Impl(RakPeerInterface* o) : owner(o) {}

    uint64_t NowUS() const { return NetworkKit::GetTimeUS() + uint64_t(clockOffsetMS.load(std::memory_order_relaxed) * 1000); }
    uint64_t NowMS() const { return NetworkKit::GetTime() + uint64_t(clockOffsetMS.load(std::memory_order_relaxed)); }

    // --- connections (lock held) ---

    Connection* Find(const AddressOrGUID& target, bool connectedOnly) const
    {
        Connection* best = nullptr;
        for (Connection* c : slots)
        {
            if (!c)
                continue;
            const bool match = target.systemAddress != UNASSIGNED_SYSTEM_ADDRESS ? c->address == target.systemAddress
                                                                                : (target.rakNetGuid != UNASSIGNED_RAKNET_GUID &&
                                                                                   c->guid == target.rakNetGuid);
            if (!match)
                continue;
            if (c->state == kConnected)
                return c;
            if (!connectedOnly && !best)
                best = c;
        }
        return best;
    }

    Connection* Attach(ENetPeer* peer, bool incoming)
    {
        Connection* c = NetNew<Connection>();
        c->peer = peer;
        c->serial = nextSerial++;
        c->slot = int(peer - host->peers);
        c->address = AddressOf(peer->address);
        c->incoming = incoming;
        c->timeoutMS = defaultTimeoutMS;
        peer->data = c;
        slots[c->slot] = c;
        MutexLock hold(queueLock);
        waiting[c->slot].serial = c->serial;
        waiting[c->slot].bytes = 0;
        return c;
    }

    // Forgets the connection (its ENet peer is reset or gone already).
    void Detach(Connection* c)
    {
        for (QueuedPacket* held : c->held)
            FreePacket(held);
        if (c->peer && c->peer->data == c)
            c->peer->data = nullptr;
        slots[c->slot] = nullptr;
        {
            MutexLock hold(queueLock);
            if (waiting[c->slot].serial == c->serial)
                waiting[c->slot] = SlotWaiting();
        }
        NetDelete(c);
    }

    void Deliver(QueuedPacket* packet)
    {
        MutexLock hold(queueLock);
        queue.push_back(packet);
    }

    void DeliverID(unsigned char id, const Connection* c)
    {
        Deliver(MakePacket(&id, 1, c->address, c->guid, -1, 0));
    }

    // Drops a connection without notification and tells the engine it was lost; its waiting
    // packets are thrown away.
    void DropLost(Connection* c, const char* why)
    {
        VOREL_WARNING(FormatString("The network kit dropped the connection to %s: %s.", c->address.ToString().c_str(), why));
        const bool announced = c->state == kConnected;
        {
            MutexLock hold(queueLock);
            for (auto it = queue.begin(); it != queue.end();)
            {
                if ((*it)->slot == c->slot && (*it)->serial == c->serial)
                {
                    FreePacket(*it);
                    it = queue.erase(it);
                }
                else
                    ++it;
            }
        }
        if (announced)
            DeliverID(ID_CONNECTION_LOST, c);
        // One disconnect command tells the remote at once; the peer is reset here.
        enet_peer_disconnect_now(c->peer, kDisconnectSilent);
        Detach(c);
    }

    bool SendControl(Connection* c, const BitStream& message, bool reliable)
    {
        ENetPacket* packet = enet_packet_create(message.GetData(), message.GetNumberOfBytesUsed(),
                                                reliable ? ENET_PACKET_FLAG_RELIABLE : ENET_PACKET_FLAG_UNSEQUENCED);
        if (!packet)
            return false;
        if (enet_peer_send(c->peer, kKitControlChannel, packet) != 0)
        {
            enet_packet_destroy(packet);
            return false;
        }
        return true;
    }

    void Refuse(Connection* c, unsigned char code)
    {
        BitStream message;
        message.Write(uint8_t(kKitRefuse));
        message.Write(uint8_t(code));
        SendControl(c, message, true);
        c->state = kDisconnecting;
        c->refused = true;
        enet_peer_disconnect_later(c->peer, kDisconnectRefused);
    }

    void BecomeConnected(Connection* c)
    {
        c->state = kConnected;
        c->deadlineUS = 0;
        c->nextPingUS = NowUS();
        enet_peer_timeout(c->peer, 0, c->timeoutMS, c->timeoutMS);
    }

    int IncomingConnected() const
    {
        int count = 0;
        for (const Connection* c : slots)
            if (c && c->incoming && c->state == kConnected)
                ++count;
        return count;
    }

    int ConnectionsInUse() const
    {
        int count = 0;
        for (const Connection* c : slots)
            if (c && c->state != kDisconnecting)
                ++count;
        return count;
    }

    // --- events (service thread, lock held) ---

    void OnConnect(ENetEvent& event)
    {
        Connection* c = static_cast<Connection*>(event.peer->data);
        if (c)
        {
            // Our own connect reached the server: start the handshake.
            c->state = kHandshaking;
            BitStream hello;
            hello.Write(uint8_t(kKitHello));
            hello.Write(uint64_t(guid.g));
            hello.Write(uint16_t(c->password.size()));
            hello.Write(c->password.data(), unsigned(c->password.size()));
            hello.Write(c->dialled);
            SendControl(c, hello, true);
            return;
        }
        if (event.data != kKitProtocolWord)
        {
            enet_peer_disconnect_now(event.peer, kDisconnectRefused);
            return;
        }
        int fromSameAddress = 0;
        for (const Connection* other : slots)
            if (other && other->incoming && other->address.binaryAddress == event.peer->address.host)
                ++fromSameAddress;
        c = Attach(event.peer, true);
        c->state = kHandshaking;
        c->deadlineUS = NowUS() + uint64_t(kHandshakeTimeoutMS) * 1000;
        enet_peer_timeout(c->peer, 0, kHandshakeTimeoutMS, kHandshakeTimeoutMS);
        if (fromSameAddress >= kMaxConnectionsPerAddress)
            Refuse(c, ID_NO_FREE_INCOMING_CONNECTIONS);
    }

    void OnDisconnect(ENetEvent& event)
    {
        Connection* c = static_cast<Connection*>(event.peer->data);
        if (!c)
            return;
        switch (c->state)
        {
            case kConnecting:
            case kHandshaking:
                if (!c->incoming && !c->refused)
                    DeliverID(ID_CONNECTION_ATTEMPT_FAILED, c);
                break;
            case kConnected:
                DeliverID(event.data == kDisconnectNotify ? ID_DISCONNECTION_NOTIFICATION : ID_CONNECTION_LOST, c);
                break;
            case kDisconnecting:
                break;
        }
        Detach(c);
    }

    void OnReceive(ENetEvent& event)
    {
        Connection* c = static_cast<Connection*>(event.peer->data);
        ENetPacket* packet = event.packet;
        if (!c || c->state == kDisconnecting)
        {
            enet_packet_destroy(packet);
            return;
        }
        if (c->state != kConnected && event.channelID != kKitControlChannel)
        {
            if (c->incoming)
            {
                enet_packet_destroy(packet);
                DropLost(c, "data before the handshake");
                return;
            }
            if (c->held.size() < 256 && packet->dataLength > 0 && packet->dataLength <= kMaxPacketBytes)
                c->held.push_back(MakePacket(packet->data, packet->dataLength, c->address, c->guid, c->slot, c->serial));
            enet_packet_destroy(packet);
            return;
        }
        if (event.channelID == kKitControlChannel)
        {
            HandleControl(c, packet->data, packet->dataLength);
            enet_packet_destroy(packet);
            return;
        }
        if (packet->dataLength == 0 || packet->dataLength > kMaxPacketBytes)
        {
            enet_packet_destroy(packet);
            DropLost(c, "an empty or oversized packet");
            return;
        }
        QueuedPacket* queued = MakePacket(packet->data, packet->dataLength, c->address, c->guid, c->slot, c->serial);
        enet_packet_destroy(packet);
        Queue(c, queued);
    }

    void TranslateTime(const Connection* c, QueuedPacket* queued)
    {
        unsigned char* data = queued->packet.data;
        if (queued->packet.length >= 9 && data[0] == ID_TIMESTAMP)
        {
            const int64_t remote = int64_t(ReadBE64(data + 1));
            const int64_t offsetMS = c->clockOffsetUS >= 0 ? (c->clockOffsetUS + 500) / 1000 : -((-c->clockOffsetUS + 500) / 1000);
            int64_t local = remote - offsetMS;
            if (local < 0)
                local = 0;
            WriteBE64(data + 1, uint64_t(local));
        }
    }

    void Queue(Connection* c, QueuedPacket* queued)
    {
        TranslateTime(c, queued);
        size_t waitingBytes;
        {
            MutexLock hold(queueLock);
            queue.push_back(queued);
            SlotWaiting& w = waiting[c->slot];
            if (w.serial == c->serial)
                w.bytes += queued->bytes;
            waitingBytes = w.bytes;
        }
        if (waitingBytes > kMaxWaitingBytes)
            DropLost(c, "more than 4 MiB of received data waiting");
    }

    void HandleControl(Connection* c, const unsigned char* data, size_t length)
    {
        BitStream in(const_cast<unsigned char*>(data), unsigned(std::min<size_t>(length, kMaxPacketBytes)), false);
        uint8_t type = 0;
        in.Read(type);
        if (c->incoming && c->state == kHandshaking)
        {
            HandleHello(c, in, type);
            return;
        }
        if (!c->incoming && c->state == kHandshaking)
        {
            HandleAnswer(c, in, type);
            return;
        }
        if (c->state == kConnected && type == kKitClockPing)
        {
            uint64_t echoed;
            if (in.Read(echoed) && in.GetNumberOfUnreadBits() == 0)
            {
                BitStream pong;
                pong.Write(uint8_t(kKitClockPong));
                pong.Write(echoed);
                pong.Write(uint64_t(NowUS()));
                SendControl(c, pong, false);
                return;
            }
        }
        else if (c->state == kConnected && type == kKitClockPong)
        {
            uint64_t echoed, remote;
            if (in.Read(echoed) && in.Read(remote) && in.GetNumberOfUnreadBits() == 0)
            {
                const uint64_t now = NowUS();
                // Duplicates and forged answers from the future are ignored.
                if (echoed <= now && now - echoed < 60000000ull)
                    TakePingSample(c, int64_t(now - echoed), int64_t(remote) + int64_t(now - echoed) / 2 - int64_t(now));
                return;
            }
        }
        DropLost(c, "a malformed control message");
    }

    void TakePingSample(Connection* c, int64_t roundTripUS, int64_t offsetUS)
    {
        c->lastPingUS = int(roundTripUS);
        c->samples[c->sampleCount % kPingWindow] = int(roundTripUS);
        ++c->sampleCount;
        if (c->bestRoundTripUS < 0 || roundTripUS <= c->bestRoundTripUS)
        {
            c->bestRoundTripUS = roundTripUS;
            c->clockOffsetUS = offsetUS;
        }
    }

    void HandleHello(Connection* c, BitStream& in, uint8_t type)
    {
        uint64_t clientGuid;
        uint16_t passwordLength;
        if (type != kKitHello || !in.Read(clientGuid) || !in.Read(passwordLength) ||
            uint64_t(passwordLength) * 8 + 48 != in.GetNumberOfUnreadBits())
        {
            DropLost(c, "a malformed handshake");
            return;
        }
        char password[kMaxPasswordBytes];
        const bool passwordFits = passwordLength <= kMaxPasswordBytes;
        if (passwordFits)
            in.Read(password, passwordLength);
        else
            in.IgnoreBytes(passwordLength);
        SystemAddress dialled;
        in.Read(dialled);
        // The comparison looks at every byte whatever the first difference.
        bool passwordOK = passwordFits && passwordLength == incomingPassword.size();
        unsigned char difference = 0;
        for (size_t i = 0; passwordOK && i < incomingPassword.size(); ++i)
            difference |= uint8_t(password[i] ^ incomingPassword[i]);
        passwordOK = passwordOK && difference == 0;
        if (!passwordOK)
        {
            Refuse(c, ID_INVALID_PASSWORD);
            return;
        }
        bool known = clientGuid == guid.g || clientGuid == UNASSIGNED_RAKNET_GUID.g;
        for (const Connection* other : slots)
            if (other && other != c && other->state != kDisconnecting && other->guid.g == clientGuid)
                known = true;
        if (known)
        {
            Refuse(c, ID_ALREADY_CONNECTED);
            return;
        }
        if (IncomingConnected() >= maxIncoming)
        {
            Refuse(c, ID_NO_FREE_INCOMING_CONNECTIONS);
            return;
        }
        c->guid = RakNetGUID(clientGuid);
        c->external = dialled;
        BitStream accept;
        accept.Write(uint8_t(kKitAccept));
        accept.Write(uint64_t(guid.g));
        accept.Write(c->address);
        SendControl(c, accept, true);
        BecomeConnected(c);
        DeliverID(ID_NEW_INCOMING_CONNECTION, c);
    }

    void HandleAnswer(Connection* c, BitStream& in, uint8_t type)
    {
        // The server's first clock pings travel unsequenced and may overtake its acceptance.
        if (type == kKitClockPing || type == kKitClockPong)
            return;
        if (type == kKitAccept)
        {
            uint64_t serverGuid;
            SystemAddress seen;
            if (in.Read(serverGuid) && in.Read(seen) && in.GetNumberOfUnreadBits() == 0)
            {
                c->guid = RakNetGUID(serverGuid);
                c->external = seen;
                BecomeConnected(c);
                DeliverID(ID_CONNECTION_REQUEST_ACCEPTED, c);
                NetVector<QueuedPacket*> held;
                held.swap(c->held);
                const int slot = c->slot;
                const uint32_t serial = c->serial;
                for (QueuedPacket* packet : held)
                {
                    // A connection dropped over the waiting limit takes no more.
                    if (slots[slot] && slots[slot]->serial == serial)
                    {
                        packet->packet.guid = c->guid;
                        Queue(c, packet);
                    }
                    else
                        FreePacket(packet);
                }
                return;
            }
        }
        else if (type == kKitRefuse)
        {
            uint8_t code;
            if (in.Read(code) && in.GetNumberOfUnreadBits() == 0)
            {
                if (code != ID_ALREADY_CONNECTED && code != ID_NO_FREE_INCOMING_CONNECTIONS && code != ID_INVALID_PASSWORD)
                    code = ID_CONNECTION_ATTEMPT_FAILED;
                DeliverID(code, c);
                c->refused = true;
                enet_peer_disconnect_now(c->peer, kDisconnectSilent);
                Detach(c);
                return;
            }
        }
        DeliverID(ID_CONNECTION_ATTEMPT_FAILED, c);
        c->refused = true;
        enet_peer_disconnect_now(c->peer, kDisconnectSilent);
        Detach(c);
    }

    // --- timers (service thread, lock held) ---

    // Caps the resend wait of every command waiting for its acknowledgement (see
    // kLongestResendWaitMS); below a quarter of the timeout, so a short timeout still sees resends.
    static void BoundResendWaits(Connection* c)
    {
        const enet_uint32 longest = std::max<enet_uint32>(1, std::min<enet_uint32>(kLongestResendWaitMS, c->timeoutMS / 4));
        ENetList& sent = c->peer->sentReliableCommands;
        for (ENetListIterator it = enet_list_begin(&sent); it != enet_list_end(&sent); it = enet_list_next(it))
        {
            ENetOutgoingCommand* command = reinterpret_cast<ENetOutgoingCommand*>(it);
            if (command->roundTripTimeout > longest)
                command->roundTripTimeout = longest;
        }
    }

    // --- ENet's connect phase (service thread, lock held) ---

    static bool IsHalfOpen(const ENetPeer& peer) { return !peer.data && peer.state == ENET_PEER_STATE_ACKNOWLEDGING_CONNECT; }

    // Notes when each peer in ENet's connect phase was first seen; forgets the others.
    void StampHalfOpen(uint64_t now)
    {
        for (size_t i = 0; i < host->peerCount; ++i)
        {
            const ENetPeer& peer = host->peers[i];
            HalfOpen& h = halfOpen[i];
            if (!IsHalfOpen(peer))
                h = HalfOpen();
            else if (h.sinceUS == 0 || h.connectID != peer.connectID)
            {
                h.connectID = peer.connectID;
                h.sinceUS = now;
            }
        }
    }

    void CloseHalfOpen(ENetPeer& peer)
    {
        NoteClosedConnect(peer.address.host);
        halfOpen[size_t(&peer - host->peers)] = HalfOpen();
        enet_peer_reset(&peer);
    }

    // Asked for every CONNECT datagram before ENet reads it: false drops it (its source has
    // kHalfOpenPerAddress connects in ENet's connect phase); at kHalfOpenLimit in that phase the
    // oldest is closed, so the newcomer finds a peer.
    bool AdmitConnect(const ENetAddress& from, enet_uint32 connectID)
    {
        StampHalfOpen(NowUS());
        int total = 0, fromSource = 0;
        ENetPeer* oldest = nullptr;
        for (size_t i = 0; i < host->peerCount; ++i)
        {
            ENetPeer& peer = host->peers[i];
            if (!IsHalfOpen(peer))
                continue;
            // A repeat of a CONNECT ENet answered already: ENet ignores it.
            if (peer.address.host == from.host && peer.address.port == from.port && peer.connectID == connectID)
                return true;
            ++total;
            fromSource += peer.address.host == from.host;
            if (!oldest || halfOpen[i].sinceUS < halfOpen[size_t(oldest - host->peers)].sinceUS)
                oldest = &peer;
        }
        if (fromSource >= kHalfOpenPerAddress)
        {
            NoteClosedConnect(from.host);
            return false;
        }
        if (total >= kHalfOpenLimit && oldest)
            CloseHalfOpen(*oldest);
        return true;
    }

    // Closes the connects that stayed in ENet's connect phase past the handshake's bound (ENet
    // would keep them for its 30 s peer timeout).
    void ExpireHalfOpen(uint64_t now)
    {
        StampHalfOpen(now);
        for (size_t i = 0; i < host->peerCount; ++i)
            if (halfOpen[i].sinceUS && now - halfOpen[i].sinceUS >= uint64_t(kHandshakeTimeoutMS) * 1000)
                CloseHalfOpen(host->peers[i]);
        LogClosedConnects(now);
    }

    void NoteClosedConnect(uint32_t address)
    {
        const uint64_t now = NowUS();
        ClosedSource* free = nullptr;
        for (ClosedSource& source : closedSources)
        {
            if (source.address == address && (source.count || source.loggedUS))
            {
                ++source.count;
                return;
            }
            // A source without news whose line is old gives its place up.
            if (source.count == 0 && (source.loggedUS == 0 || now - source.loggedUS >= kSourceLineIntervalUS) &&
                (!free || source.loggedUS < free->loggedUS))
                free = &source;
        }
        if (!free)
        {
            ++closedUnnamed;
            return;
        }
        *free = ClosedSource();
        free->address = address;
        free->count = 1;
    }

    // One line per source at most every 10 s, at most one pass a second.
    void LogClosedConnects(uint64_t now)
    {
        if (now < nextClosedLineUS)
            return;
        nextClosedLineUS = now + 1000000;
        for (ClosedSource& source : closedSources)
            if (source.count && (source.loggedUS == 0 || now - source.loggedUS >= kSourceLineIntervalUS))
            {
                VOREL_WARNING(FormatString("The network kit closed %d connects from %s that did not finish ENet's connect "
                                           "(at most %u ms, %d at once, %d from one address).",
                                           source.count, SystemAddress(source.address, 0).ToString(false).c_str(),
                                           kHandshakeTimeoutMS, kHalfOpenLimit, kHalfOpenPerAddress));
                source.count = 0;
                source.loggedUS = now;
            }
        if (closedUnnamed && now - closedUnnamedLoggedUS >= kSourceLineIntervalUS)
        {
            VOREL_WARNING(FormatString("The network kit closed %d connects from further sources that did not finish ENet's "
                                       "connect.", closedUnnamed));
            closedUnnamed = 0;
            closedUnnamedLoggedUS = now;
        }
    }

    // True when a clock ping was queued.
    bool RunTimers()
    {
        bool queued = false;
        const uint64_t now = NowUS();
        ExpireHalfOpen(now);
        for (size_t i = 0; i < slots.size(); ++i)
        {
            Connection* c = slots[i];
            if (!c)
                continue;
            if (c->state == kConnected)
                BoundResendWaits(c);
            if ((c->state == kConnecting || c->state == kHandshaking) && c->deadlineUS && now >= c->deadlineUS)
            {
                if (!c->incoming)
                    DeliverID(ID_CONNECTION_ATTEMPT_FAILED, c);
                enet_peer_disconnect_now(c->peer, kDisconnectSilent);
                Detach(c);
                continue;
            }
            if (c->state == kConnected && now >= c->nextPingUS &&
                (c->pingsSent < kInitialPings || occasionalPing.load(std::memory_order_relaxed)))
            {
                BitStream ping;
                ping.Write(uint8_t(kKitClockPing));
                ping.Write(uint64_t(now));
                SendControl(c, ping, false);
                queued = true;
                ++c->pingsSent;
                c->nextPingUS = now + (c->pingsSent < kInitialPings ? kInitialPingIntervalUS : kOccasionalPingIntervalUS);
            }
        }
        return queued;
    }

    void DropOversized()
    {
        for (ENetPeer* peer : oversized)
        {
            Connection* c = static_cast<Connection*>(peer->data);
            if (c)
                DropLost(c, "a packet larger than 1 MiB");
        }
        oversized.clear();
    }

    void ServiceTurn()
    {
        ENetEvent event;
        int guard = 0;
        while (guard++ < 100000 && enet_host_service(host, &event, 0) > 0)
        {
            switch (event.type)
            {
                case ENET_EVENT_TYPE_CONNECT: OnConnect(event); break;
                case ENET_EVENT_TYPE_DISCONNECT: OnDisconnect(event); break;
                case ENET_EVENT_TYPE_RECEIVE: OnReceive(event); break;
                default: break;
            }
            DropOversized();
        }
        DropOversized();
        // The last enet_host_service sent everything queued before it; only what the timers
        // queued is left (a flush walks every queued command of every peer).
        if (RunTimers() || guard > 100000)
            enet_host_flush(host);
    }

    // Asks the service thread for a turn soon (any thread; ENet commands queued under the lock
    // are sent by that turn's flush).
    void WakeService()
    {
        if (wakeFD >= 0 && !wakePending.exchange(true))
        {
            const uint64_t one = 1;
            (void)!write(wakeFD, &one, sizeof(one));
        }
    }

    // After a send queued in ENet (lock held): the first send since the service thread's last turn
    // leaves at once from this thread (a lone message or the answer to one waits for no thread);
    // later ones wake the service thread, whose turn sends them together.
    void SendSoon()
    {
        if (sentSinceTurn)
        {
            WakeService();
            return;
        }
        sentSinceTurn = true;
        enet_host_flush(host);
    }

    static void* ServiceEntry(void* self)
    {
        Impl* impl = static_cast<Impl*>(self);
        while (!impl->thread.IsQuitSignaled())
        {
            {
                MutexLock hold(impl->lock);
                // Cleared before the turn: a send after this point wakes the next wait.
                impl->wakePending.store(false);
                impl->sentSinceTurn = false;
                t_Servicing = impl;
                impl->ServiceTurn();
                t_Servicing = nullptr;
            }
            pollfd waits[2] = {{impl->host->socket, POLLIN, 0}, {impl->wakeFD, POLLIN, 0}};
            if (poll(waits, 2, impl->sleepMS) > 0 && (waits[1].revents & POLLIN))
            {
                uint64_t count;
                (void)!read(impl->wakeFD, &count, sizeof(count));
            }
        }
        return nullptr;
    }

    // --- unconnected datagrams (inside enet_host_service) ---

    static thread_local Impl* t_Servicing;

    static int ENET_CALLBACK Intercept(ENetHost* host, ENetEvent*)
    {
        Impl* impl = t_Servicing;
        if (!impl || impl->host != host)
            return 0;
        const unsigned char* data = host->receivedData;
        const size_t length = host->receivedDataLength;
        if (!impl->ignoredSource.IsUnassigned() && impl->ignoredSource.binaryAddress == host->receivedAddress.host &&
            (impl->ignoredSource.port == 0 || impl->ignoredSource.port == host->receivedAddress.port))
            return 1;
        if (length >= size_t(kOfflineHeader) && std::memcmp(data, kKitOfflineMagic, 4) == 0)
        {
            impl->HandleOffline(data, length, host->receivedAddress);
            return 1;
        }
        enet_uint32 connectID;
        if (IsConnect(data, length, connectID))
            return impl->AdmitConnect(host->receivedAddress, connectID) ? 0 : 1;
        impl->LookForOversized(data, length, host->receivedAddress);
        return 0;
    }

    // A datagram for no peer yet whose first command is a CONNECT (ENet reads one CONNECT of a
    // datagram and nothing before it).
    static bool IsConnect(const unsigned char* data, size_t length, enet_uint32& connectID)
    {
        if (length < 2)
            return false;
        const uint16_t peerField = uint16_t((data[0] << 8) | data[1]);
        if ((peerField & ~uint16_t(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK)) != ENET_PROTOCOL_MAXIMUM_PEER_ID ||
            (peerField & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED))
            return false;
        const size_t at = (peerField & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) ? 4 : 2;
        if (at + sizeof(ENetProtocolConnect) > length)
            return false;
        ENetProtocolConnect command;
        std::memcpy(&command, data + at, sizeof(command));
        if ((command.header.command & ENET_PROTOCOL_COMMAND_MASK) != ENET_PROTOCOL_COMMAND_CONNECT)
            return false;
        connectID = command.connectID;
        return true;
    }

    void HandleOffline(const unsigned char* data, size_t length, const ENetAddress& from)
    {
        const uint64_t now = NowUS();
        if (data[4] == 1 && length == size_t(kOfflineHeader) + 1 + 8)
        {
            if (!MayAnswer(pingLimit, from.host, now))
                return;
            if (data[5] != 0 && IncomingConnected() >= maxIncoming)
                return;
            unsigned char answer[kOfflineHeader + 16];
            std::memcpy(answer, kKitOfflineMagic, 4);
            answer[4] = 2;
            std::memcpy(answer + kOfflineHeader, data + kOfflineHeader + 1, 8);
            WriteBE64(answer + kOfflineHeader + 8, NowMS());
            ENetBuffer buffer;
            buffer.data = answer;
            buffer.dataLength = sizeof(answer);
            enet_socket_send(host->socket, &from, &buffer, 1);
        }
        else if (data[4] == 3 && length > size_t(kOfflineHeader) && length <= size_t(kOfflineHeader) + kMaxUnconnectedBytes)
        {
            // A plug-in's datagram: delivered behind ID_UNCONNECTED_DATAGRAM under the same limits
            // as ping answers (a budget of its own), so a flood costs little.
            if (!MayAnswer(datagramLimit, from.host, now))
                return;
            unsigned char message[1 + kMaxUnconnectedBytes];
            message[0] = ID_UNCONNECTED_DATAGRAM;
            const size_t payload = length - size_t(kOfflineHeader);
            std::memcpy(message + 1, data + kOfflineHeader, payload);
            Deliver(MakePacket(message, payload + 1, AddressOf(from), UNASSIGNED_RAKNET_GUID, -1, 0));
        }
        else if (data[4] == 2 && length == size_t(kOfflineHeader) + 16)
        {
            const SystemAddress sender = AddressOf(from);
            for (OutstandingPing& ping : outstanding)
            {
                if (ping.address == sender && now - ping.sentUS < 10000000ull)
                {
                    ping = OutstandingPing();
                    unsigned char pong[17];
                    pong[0] = ID_PONG;
                    std::memcpy(pong + 1, data + kOfflineHeader + 8, 8); // the responder's time
                    std::memcpy(pong + 9, data + kOfflineHeader, 8);     // this peer's time at the ping
                    Deliver(MakePacket(pong, sizeof(pong), sender, UNASSIGNED_RAKNET_GUID, -1, 0));
                    return;
                }
            }
        }
    }

    // At most kPingAnswersPerSecond a second for each source, kUnconnectedAnswersPerSecond for
    // all sources together. A source's count lives in the table for its second; a source not in
    // the table while every entry's second still runs gets no answer (it cannot be counted).
    bool MayAnswer(AnswerLimit& limit, uint32_t address, uint64_t now)
    {
        if (now - limit.windowStartUS >= 1000000ull)
        {
            limit.windowStartUS = now;
            limit.answers = 0;
        }
        if (limit.answers >= kUnconnectedAnswersPerSecond)
            return false;
        PingSource* slot = nullptr;
        PingSource* spare = nullptr;
        for (PingSource& source : limit.sources)
        {
            const bool running = source.count && now - source.windowStartUS < 1000000ull;
            if (source.count && source.address == address)
            {
                slot = &source;
                break;
            }
            if (!running && !spare)
                spare = &source;
        }
        if (!slot)
        {
            if (!spare)
                return false;
            slot = spare;
            *slot = PingSource();
            slot->address = address;
        }
        if (slot->count == 0 || now - slot->windowStartUS >= 1000000ull)
        {
            slot->windowStartUS = now;
            slot->count = 0;
        }
        if (slot->count >= kPingAnswersPerSecond)
            return false;
        ++slot->count;
        ++limit.answers;
        return true;
    }

    // Marks the sending peer of a datagram that announces a fragmented packet over the limit;
    // ENet refuses the fragments, the service turn drops the peer.
    void LookForOversized(const unsigned char* data, size_t length, const ENetAddress& from)
    {
        if (length < 2)
            return;
        const uint16_t peerField = uint16_t((data[0] << 8) | data[1]);
        if (peerField & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED)
            return;
        const size_t peerID = peerField & ~uint16_t(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK);
        if (peerID >= host->peerCount)
            return;
        ENetPeer* peer = &host->peers[peerID];
        if (!peer->data || peer->address.host != from.host || peer->address.port != from.port)
            return;
        size_t at = (peerField & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) ? 4 : 2;
        while (at + sizeof(ENetProtocolCommandHeader) <= length)
        {
            const ENetProtocol* command = reinterpret_cast<const ENetProtocol*>(data + at);
            const enet_uint8 number = command->header.command & ENET_PROTOCOL_COMMAND_MASK;
            const size_t size = number < ENET_PROTOCOL_COMMAND_COUNT ? enet_protocol_command_size(number) : 0;
            if (size == 0 || at + size > length)
                return;
            size_t dataLength = 0;
            switch (number)
            {
                case ENET_PROTOCOL_COMMAND_SEND_RELIABLE: dataLength = ENET_NET_TO_HOST_16(command->sendReliable.dataLength); break;
                case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE: dataLength = ENET_NET_TO_HOST_16(command->sendUnreliable.dataLength); break;
                case ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED: dataLength = ENET_NET_TO_HOST_16(command->sendUnsequenced.dataLength); break;
                case ENET_PROTOCOL_COMMAND_SEND_FRAGMENT:
                case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT:
                    dataLength = ENET_NET_TO_HOST_16(command->sendFragment.dataLength);
                    if (ENET_NET_TO_HOST_32(command->sendFragment.totalLength) > kMaxPacketBytes)
                    {
                        if (std::find(oversized.begin(), oversized.end(), peer) == oversized.end())
                            oversized.push_back(peer);
                        return;
                    }
                    break;
                default: break;
            }
            at += size + dataLength;
        }
    }

    // --- engine side ---

    bool SendBytes(const unsigned char* data, size_t length, PacketReliability reliability, int orderingChannel,
                   const AddressOrGUID& target, bool broadcast)
    {
        if (!data || length == 0 || length > kMaxPacketBytes || orderingChannel < 0 || orderingChannel >= kOrderingChannels)
            return false;
        enet_uint8 channel;
        enet_uint32 flags;
        switch (reliability)
        {
            case UNRELIABLE: channel = kKitUnreliableChannel; flags = ENET_PACKET_FLAG_UNSEQUENCED | ENET_PACKET_FLAG_UNRELIABLE_FRAGMENT; break;
            case UNRELIABLE_SEQUENCED: channel = enet_uint8(kKitSequencedChannel0 + orderingChannel); flags = ENET_PACKET_FLAG_UNRELIABLE_FRAGMENT; break;
            case RELIABLE: channel = kKitReliableChannel; flags = ENET_PACKET_FLAG_RELIABLE; break;
            case RELIABLE_ORDERED:
            case RELIABLE_SEQUENCED: channel = enet_uint8(orderingChannel); flags = ENET_PACKET_FLAG_RELIABLE; break;
            default: return false;
        }
        MutexLock hold(lock);
        if (!host)
            return false;
        ENetPacket* packet = enet_packet_create(data, length, flags);
        if (!packet)
            return false;
        bool sent = false;
        if (broadcast)
        {
            for (Connection* c : slots)
                if (c && c->state == kConnected && !(target.systemAddress != UNASSIGNED_SYSTEM_ADDRESS && c->address == target.systemAddress) &&
                    enet_peer_send(c->peer, channel, packet) == 0)
                    sent = true;
            // With no receiver the packet was never referenced.
            if (!sent)
                enet_packet_destroy(packet);
            else
                SendSoon();
            return sent;
        }
        Connection* c = Find(target, true);
        if (c && c->state == kConnected && enet_peer_send(c->peer, channel, packet) == 0)
        {
            SendSoon();
            return true;
        }
        enet_packet_destroy(packet);
        return false;
    }

    bool BuildRPC(BitStream& out, unsigned char relayHeader, const SystemAddress& relayAddress, const char* name,
                  const char* data, BitSize_t bitLength, const RakNetTime* timestamp)
    {
        const size_t nameLength = name ? std::strlen(name) : 0;
        if (nameLength == 0 || nameLength > size_t(kMaxRPCNameBytes) || (bitLength && !data))
            return false;
        if (relayHeader == ID_RELAY_FROM_CLIENT)
            out.Write(uint8_t(relayHeader));
        else if (relayHeader == ID_RELAY_FROM_SERVER)
        {
            out.Write(uint8_t(relayHeader));
            out.Write(relayAddress);
        }
        if (timestamp)
        {
            out.Write(uint8_t(ID_TIMESTAMP));
            out.Write(uint64_t(*timestamp));
        }
        out.Write(uint8_t(ID_RPC));
        out.Write(uint16_t(nameLength));
        out.Write(name, unsigned(nameLength));
        out.Write(uint32_t(bitLength));
        const unsigned bytes = (bitLength + 7) / 8;
        if (bytes)
        {
            out.Write(data, bytes - 1);
            // The bits past the parameters in the last byte travel as zeros.
            const unsigned used = bitLength - (bytes - 1) * 8;
            out.Write(uint8_t(uint8_t(data[bytes - 1]) & uint8_t(0xFF00 >> used)));
        }
        return !out.HasWriteFailed();
    }
};

thread_local RakPeerInterface::Impl* RakPeerInterface::Impl::t_Servicing = nullptr;

RakPeerInterface* RakPeerInterface::GetInstance()
{
    void* block = MemAlloc(sizeof(RakPeerInterface), 16, kMemNetwork, kAllocateOptionNone, __FILE__, __LINE__);
    return new (block) RakPeerInterface();
}

void RakPeerInterface::DestroyInstance(RakPeerInterface* peer)
{
    if (peer)
    {
        peer->~RakPeerInterface();
        MemFree(peer, kMemNetwork);
    }
}

RakPeerInterface::RakPeerInterface() : m_Impl(NetNew<Impl>(this)) {}

RakPeerInterface::~RakPeerInterface()
{
    Shutdown(0);
    for (PluginInterface* plugin : m_Impl->plugins)
        plugin->OnDetach(this);
    NetDelete(m_Impl);
}

bool RakPeerInterface::Startup(unsigned short maxConnections, int threadSleepTimer, const SocketDescriptor* socketDescriptors,
                               unsigned int socketDescriptorCount, int)
{
    Impl& m = *m_Impl;
    if (m.active.load())
    {
        VOREL_ERROR("The network kit's peer is started already.");
        return false;
    }
    if (maxConnections == 0 || !socketDescriptors || socketDescriptorCount == 0)
    {
        VOREL_ERROR("The network kit's peer needs at least one connection and one socket descriptor.");
        return false;
    }
    if (!AcquireENet())
        return false;
    ENetAddress address;
    address.host = ENET_HOST_ANY;
    address.port = socketDescriptors[0].port;
    if (socketDescriptors[0].hostAddress[0] && enet_address_set_host_ip(&address, socketDescriptors[0].hostAddress) != 0)
    {
        VOREL_ERROR(FormatString("The network kit cannot bind to \"%s\": not a numeric IPv4 address.", socketDescriptors[0].hostAddress));
        ReleaseENet();
        return false;
    }
    MutexLock hold(m.lock);
    m.host = enet_host_create(&address, size_t(maxConnections) + kSpareSlots, kKitChannelCount, 0, 0);
    if (!m.host)
    {
        VOREL_ERROR(FormatString("The network kit cannot bind UDP port %u.", unsigned(address.port)));
        ReleaseENet();
        return false;
    }
    m.wakeFD = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m.wakeFD < 0)
    {
        VOREL_ERROR("The network kit cannot create its service thread's wake-up descriptor.");
        enet_host_destroy(m.host);
        m.host = nullptr;
        ReleaseENet();
        return false;
    }
    m.holdsENet = true;
    m.host->intercept = &Impl::Intercept;
    m.host->duplicatePeers = kMaxConnectionsPerAddress;
    m.host->maximumPacketSize = kMaxPacketBytes;
    m.host->maximumWaitingData = kMaxWaitingBytes + kMaxPacketBytes;
    ENetAddress actual;
    if (enet_socket_get_address(m.host->socket, &actual) != 0)
        actual = address;
    m.bound = SystemAddress(actual.host == ENET_HOST_ANY ? htonl(0x7F000001u) : actual.host, actual.port);
    m.maxConnections = maxConnections;
    m.slots.assign(m.host->peerCount, nullptr);
    m.halfOpen.assign(m.host->peerCount, Impl::HalfOpen());
    for (Impl::ClosedSource& source : m.closedSources)
        source = Impl::ClosedSource();
    m.closedUnnamed = 0;
    {
        MutexLock queueHold(m.queueLock);
        m.waiting.assign(m.host->peerCount, Impl::SlotWaiting());
    }
    uint64_t value = m.guidSeed;
    while (value == 0 || value == UNASSIGNED_RAKNET_GUID.g)
    {
        if (getrandom(&value, sizeof(value), 0) != ssize_t(sizeof(value)))
            value = GetTimeUS() ^ (uint64_t(reinterpret_cast<uintptr_t>(this)) << 16);
    }
    m.guid = RakNetGUID(value);
    m.sleepMS = threadSleepTimer < 1 ? 1 : threadSleepTimer > 10 ? 10 : threadSleepTimer;
    m.pingLimit = Impl::AnswerLimit();
    m.datagramLimit = Impl::AnswerLimit();
    for (Impl::OutstandingPing& ping : m.outstanding)
        ping = Impl::OutstandingPing();
    m.active.store(true);
    m.thread.SetName("Network kit");
    if (!m.thread.Run(&Impl::ServiceEntry, &m))
    {
        m.active.store(false);
        enet_host_destroy(m.host);
        m.host = nullptr;
        close(m.wakeFD);
        m.wakeFD = -1;
        m.holdsENet = false;
        ReleaseENet();
        return false;
    }
    return true;
}

bool RakPeerInterface::IsActive() const { return m_Impl->active.load(); }

void RakPeerInterface::Shutdown(unsigned int blockDuration, unsigned char, PacketPriority)
{
    Impl& m = *m_Impl;
    if (!m.active.load())
        return;
    if (blockDuration > 0)
    {
        {
            MutexLock hold(m.lock);
            for (Impl::Connection* c : m.slots)
                if (c && c->state == Impl::kConnected)
                {
                    c->state = Impl::kDisconnecting;
                    enet_peer_disconnect_later(c->peer, kDisconnectNotify);
                }
        }
        const uint64_t end = GetTimeUS() + uint64_t(blockDuration) * 1000;
        while (GetTimeUS() < end)
        {
            bool draining = false;
            {
                MutexLock hold(m.lock);
                for (Impl::Connection* c : m.slots)
                    if (c && c->state == Impl::kDisconnecting)
                        draining = true;
            }
            if (!draining)
                break;
            Thread::Sleep(0.002);
        }
    }
    m.thread.WaitForExit(true);
    {
        MutexLock hold(m.lock);
        for (Impl::Connection*& c : m.slots)
            if (c)
            {
                enet_peer_reset(c->peer);
                m.Detach(c);
            }
        enet_host_destroy(m.host);
        m.host = nullptr;
        close(m.wakeFD);
        m.wakeFD = -1;
        m.oversized.clear();
        m.active.store(false);
    }
    {
        MutexLock hold(m.queueLock);
        for (QueuedPacket* queued : m.queue)
            FreePacket(queued);
        m.queue.clear();
        m.waiting.clear();
    }
    if (m.holdsENet)
    {
        m.holdsENet = false;
        ReleaseENet();
    }
    for (PluginInterface* plugin : m.plugins)
        plugin->OnShutdown(this);
}

void RakPeerInterface::InitializeSecurity(const char*, const char*, const char*, const char*)
{
    // Once per peer; connections stay unencrypted and nothing else changes.
    if (!m_Impl->securityLogged.exchange(true))
        VOREL_WARNING("The network kit does not support a security layer.");
}

void RakPeerInterface::DisableSecurity() {}

void RakPeerInterface::SetMaximumIncomingConnections(unsigned short count)
{
    MutexLock hold(m_Impl->lock);
    m_Impl->maxIncoming = count;
}

unsigned short RakPeerInterface::GetMaximumIncomingConnections() const
{
    MutexLock hold(m_Impl->lock);
    return m_Impl->maxIncoming;
}

unsigned short RakPeerInterface::NumberOfConnections() const
{
    MutexLock hold(m_Impl->lock);
    unsigned short count = 0;
    for (const Impl::Connection* c : m_Impl->slots)
        if (c && c->state == Impl::kConnected)
            ++count;
    return count;
}

void RakPeerInterface::SetIncomingPassword(const char* passwordData, int passwordDataLength)
{
    MutexLock hold(m_Impl->lock);
    if (!passwordData || passwordDataLength <= 0)
        m_Impl->incomingPassword.clear();
    else
    {
        if (passwordDataLength > kMaxPasswordBytes)
        {
            VOREL_WARNING(FormatString("The incoming password is cut to its first %d bytes.", kMaxPasswordBytes));
            passwordDataLength = kMaxPasswordBytes;
        }
        m_Impl->incomingPassword.assign(passwordData, size_t(passwordDataLength));
    }
}

void RakPeerInterface::GetIncomingPassword(char* passwordData, int* passwordDataLength)
{
    if (!passwordDataLength)
        return;
    MutexLock hold(m_Impl->lock);
    const int length = int(m_Impl->incomingPassword.size());
    if (!passwordData)
    {
        *passwordDataLength = length;
        return;
    }
    const int copied = *passwordDataLength < length ? (*passwordDataLength < 0 ? 0 : *passwordDataLength) : length;
    if (copied)
        std::memcpy(passwordData, m_Impl->incomingPassword.data(), size_t(copied));
    *passwordDataLength = copied;
}

bool RakPeerInterface::Connect(const char* host, unsigned short remotePort, const char* passwordData, int passwordDataLength,
                               unsigned int, unsigned int sendConnectionAttemptCount,
                               unsigned int timeBetweenSendConnectionAttemptsMS, RakNetTime timeoutTime)
{
    Impl& m = *m_Impl;
    if (!m.active.load() || !host)
        return false;
    if (passwordDataLength > kMaxPasswordBytes || (passwordDataLength > 0 && !passwordData))
        return false;
    SystemAddress target;
    if (!target.SetBinaryAddress(host))
        return false;
    target.port = remotePort;
    MutexLock hold(m.lock);
    if (m.ConnectionsInUse() >= m.maxConnections)
        return false;
    ENetAddress address;
    address.host = target.binaryAddress;
    address.port = target.port;
    ENetPeer* peer = enet_host_connect(m.host, &address, kKitChannelCount, kKitProtocolWord);
    if (!peer)
        return false;
    Impl::Connection* c = m.Attach(peer, false);
    c->state = Impl::kConnecting;
    c->dialled = target;
    if (passwordDataLength > 0)
        c->password.assign(passwordData, size_t(passwordDataLength));
    uint64_t windowMS = uint64_t(sendConnectionAttemptCount ? sendConnectionAttemptCount : 1) *
                        (timeBetweenSendConnectionAttemptsMS ? timeBetweenSendConnectionAttemptsMS : 500);
    c->deadlineUS = m.NowUS() + windowMS * 1000;
    if (timeoutTime)
        c->timeoutMS = uint32_t(timeoutTime);
    // ENet's own give-up lies behind the kit's deadline, so the kit's answer comes first.
    enet_peer_timeout(peer, 0, enet_uint32(windowMS + 5000), enet_uint32(windowMS + 5000));
    m.WakeService();
    return true;
}

void RakPeerInterface::CloseConnection(const AddressOrGUID& target, bool sendDisconnectionNotification, unsigned char, PacketPriority)
{
    Impl& m = *m_Impl;
    MutexLock hold(m.lock);
    if (!m.host)
        return;
    Impl::Connection* c = m.Find(target, false);
    if (!c || c->state == Impl::kDisconnecting)
        return;
    if (sendDisconnectionNotification && c->state == Impl::kConnected)
    {
        c->state = Impl::kDisconnecting;
        enet_peer_disconnect_later(c->peer, kDisconnectNotify);
        m.WakeService();
        return;
    }
    enet_peer_reset(c->peer);
    m.Detach(c);
}

bool RakPeerInterface::IsConnected(const AddressOrGUID& target, bool includeInProgress, bool includeDisconnecting) const
{
    MutexLock hold(m_Impl->lock);
    const Impl::Connection* c = m_Impl->Find(target, false);
    if (!c)
        return false;
    switch (c->state)
    {
        case Impl::kConnected: return true;
        case Impl::kDisconnecting: return includeDisconnecting;
        default: return includeInProgress;
    }
}

bool RakPeerInterface::Send(const char* data, int length, PacketPriority, PacketReliability reliability, char orderingChannel,
                            const AddressOrGUID& target, bool broadcast)
{
    if (length <= 0)
        return false;
    return m_Impl->SendBytes(reinterpret_cast<const unsigned char*>(data), size_t(length), reliability, orderingChannel, target, broadcast);
}

bool RakPeerInterface::Send(const BitStream* bitStream, PacketPriority priority, PacketReliability reliability, char orderingChannel,
                            const AddressOrGUID& target, bool broadcast)
{
    if (!bitStream)
        return false;
    return m_Impl->SendBytes(bitStream->GetData(), bitStream->GetNumberOfBytesUsed(), reliability, orderingChannel, target, broadcast);
}

Packet* RakPeerInterface::Receive()
{
    Impl& m = *m_Impl;
    for (PluginInterface* plugin : m.plugins)
        plugin->Update(this);
    for (;;)
    {
        QueuedPacket* queued = nullptr;
        {
            MutexLock hold(m.queueLock);
            if (m.queue.empty())
                return nullptr;
            queued = m.queue.front();
            m.queue.pop_front();
            if (queued->slot >= 0 && size_t(queued->slot) < m.waiting.size())
            {
                Impl::SlotWaiting& w = m.waiting[queued->slot];
                if (w.serial == queued->serial)
                    w.bytes -= std::min(w.bytes, queued->bytes);
            }
        }
        Packet* packet = &queued->packet;
        const unsigned char id = packet->length ? packet->data[0] : 0;
        for (PluginInterface* plugin : m.plugins)
        {
            if (id == ID_CONNECTION_REQUEST_ACCEPTED || id == ID_NEW_INCOMING_CONNECTION)
                plugin->OnNewConnection(this, packet->systemAddress, packet->guid, id == ID_NEW_INCOMING_CONNECTION);
            else if (id == ID_DISCONNECTION_NOTIFICATION || id == ID_CONNECTION_LOST)
                plugin->OnClosedConnection(this, packet->systemAddress, packet->guid,
                                           id == ID_CONNECTION_LOST ? LCR_CONNECTION_LOST : LCR_DISCONNECTION_NOTIFICATION);
        }
        bool taken = false;
        for (PluginInterface* plugin : m.plugins)
        {
            const PluginReceiveResult result = plugin->OnReceive(this, packet);
            if (result == RR_STOP_PROCESSING_AND_DEALLOCATE)
            {
                FreePacket(queued);
                taken = true;
                break;
            }
            if (result == RR_STOP_PROCESSING)
            {
                taken = true;
                break;
            }
        }
        if (!taken)
            return packet;
    }
}

void RakPeerInterface::DeallocatePacket(Packet* packet)
{
    if (packet)
        FreePacket(reinterpret_cast<QueuedPacket*>(packet));
}

bool RakPeerInterface::PushBackPacket(const unsigned char* data, unsigned int length, const SystemAddress& from,
                                      const RakNetGUID& guid)
{
    if (!data || length == 0 || length > kMaxPacketBytes)
        return false;
    m_Impl->Deliver(MakePacket(data, length, from, guid, -1, 0));
    return true;
}

bool RakPeerInterface::Ping(const char* host, unsigned short remotePort, bool onlyReplyOnAcceptingConnections, unsigned int)
{
    Impl& m = *m_Impl;
    if (!m.active.load() || !host)
        return false;
    SystemAddress target;
    if (!target.SetBinaryAddress(host))
        return false;
    target.port = remotePort;
    unsigned char request[kOfflineHeader + 1 + 8];
    std::memcpy(request, kKitOfflineMagic, 4);
    request[4] = 1;
    request[5] = onlyReplyOnAcceptingConnections ? 1 : 0;
    MutexLock hold(m.lock);
    const uint64_t now = m.NowUS();
    WriteBE64(request + 6, m.NowMS());
    Impl::OutstandingPing* slot = &m.outstanding[0];
    for (Impl::OutstandingPing& ping : m.outstanding)
        if (ping.sentUS < slot->sentUS)
            slot = &ping;
    slot->address = target;
    slot->sentUS = now;
    ENetAddress address;
    address.host = target.binaryAddress;
    address.port = target.port;
    ENetBuffer buffer;
    buffer.data = request;
    buffer.dataLength = sizeof(request);
    return enet_socket_send(m.host->socket, &address, &buffer, 1) == int(sizeof(request));
}

bool RakPeerInterface::SendUnconnected(const SystemAddress& target, const unsigned char* data, unsigned int length)
{
    Impl& m = *m_Impl;
    if (!m.active.load() || !data || length == 0 || length > kMaxUnconnectedBytes || target.IsUnassigned())
        return false;
    // Tests and the test services never send a datagram off the loopback range, whatever a
    // service names.
    if (g_LoopbackOnly.load() && (ntohl(target.binaryAddress) >> 24) != 127)
    {
        VOREL_ERROR(FormatString("Refused to send a datagram to %s outside the loopback range", target.ToString().c_str()).c_str());
        return false;
    }
    unsigned char datagram[kOfflineHeader + kMaxUnconnectedBytes];
    std::memcpy(datagram, kKitOfflineMagic, 4);
    datagram[4] = 3;
    std::memcpy(datagram + kOfflineHeader, data, length);
    ENetAddress address;
    address.host = target.binaryAddress;
    address.port = target.port;
    ENetBuffer buffer;
    buffer.data = datagram;
    buffer.dataLength = size_t(kOfflineHeader) + length;
    MutexLock hold(m.lock);
    return enet_socket_send(m.host->socket, &address, &buffer, 1) == int(buffer.dataLength);
}

void RakPeerInterface::SetLoopbackOnly(bool on) { g_LoopbackOnly.store(on); }

void RakPeerInterface::SetIgnoredSourceForTests(const SystemAddress& source)
{
    MutexLock hold(m_Impl->lock);
    m_Impl->ignoredSource = source;
}

void RakPeerInterface::SetOccasionalPing(bool doPing) { m_Impl->occasionalPing.store(doPing); }

int RakPeerInterface::GetLastPing(const AddressOrGUID& target) const
{
    MutexLock hold(m_Impl->lock);
    const Impl::Connection* c = m_Impl->Find(target, true);
    return c && c->lastPingUS >= 0 ? (c->lastPingUS + 500) / 1000 : -1;
}

int RakPeerInterface::GetAveragePing(const AddressOrGUID& target) const
{
    MutexLock hold(m_Impl->lock);
    const Impl::Connection* c = m_Impl->Find(target, true);
    if (!c || c->sampleCount == 0)
        return -1;
    const int count = std::min(c->sampleCount, kPingWindow);
    int64_t sum = 0;
    for (int i = 0; i < count; ++i)
        sum += c->samples[i];
    return int((sum / count + 500) / 1000);
}

int RakPeerInterface::GetLowestPing(const AddressOrGUID& target) const
{
    MutexLock hold(m_Impl->lock);
    const Impl::Connection* c = m_Impl->Find(target, true);
    return c && c->bestRoundTripUS >= 0 ? int((c->bestRoundTripUS + 500) / 1000) : -1;
}

SystemAddress RakPeerInterface::GetInternalID(const SystemAddress&, int) const
{
    MutexLock hold(m_Impl->lock);
    return m_Impl->host ? m_Impl->bound : UNASSIGNED_SYSTEM_ADDRESS;
}

SystemAddress RakPeerInterface::GetExternalID(const SystemAddress& target) const
{
    MutexLock hold(m_Impl->lock);
    if (target == UNASSIGNED_SYSTEM_ADDRESS)
    {
        for (const Impl::Connection* c : m_Impl->slots)
            if (c && c->state == Impl::kConnected)
                return c->external;
        return UNASSIGNED_SYSTEM_ADDRESS;
    }
    const Impl::Connection* c = m_Impl->Find(target, true);
    return c ? c->external : UNASSIGNED_SYSTEM_ADDRESS;
}

RakNetGUID RakPeerInterface::GetGuidFromSystemAddress(const SystemAddress& address) const
{
    MutexLock hold(m_Impl->lock);
    if (address == UNASSIGNED_SYSTEM_ADDRESS)
        return m_Impl->guid;
    const Impl::Connection* c = m_Impl->Find(address, true);
    return c ? c->guid : UNASSIGNED_RAKNET_GUID;
}

SystemAddress RakPeerInterface::GetSystemAddressFromGuid(const RakNetGUID& guid) const
{
    MutexLock hold(m_Impl->lock);
    if (guid == m_Impl->guid && m_Impl->host)
        return m_Impl->bound;
    const Impl::Connection* c = m_Impl->Find(guid, true);
    return c ? c->address : UNASSIGNED_SYSTEM_ADDRESS;
}

RakNetGUID RakPeerInterface::GetMyGUID() const
{
    MutexLock hold(m_Impl->lock);
    return m_Impl->guid;
}

void RakPeerInterface::AttachPlugin(PluginInterface* plugin)
{
    if (!plugin || std::find(m_Impl->plugins.begin(), m_Impl->plugins.end(), plugin) != m_Impl->plugins.end())
        return;
    m_Impl->plugins.push_back(plugin);
    plugin->OnAttach(this);
}

void RakPeerInterface::DetachPlugin(PluginInterface* plugin)
{
    auto it = std::find(m_Impl->plugins.begin(), m_Impl->plugins.end(), plugin);
    if (it == m_Impl->plugins.end())
        return;
    m_Impl->plugins.erase(it);
    plugin->OnDetach(this);
}

void RakPeerInterface::RegisterAsRemoteProcedureCall(const char* uniqueID, RPCFunction function)
{
    const size_t length = uniqueID ? std::strlen(uniqueID) : 0;
    if (length == 0 || length > size_t(kMaxRPCNameBytes) || !function)
    {
        VOREL_ERROR("An RPC name must have 1 to 255 bytes and a function.");
        return;
    }
    MutexLock hold(m_Impl->rpcLock);
    m_Impl->rpcs[NetString(uniqueID)] = function;
}

void RakPeerInterface::UnregisterAsRemoteProcedureCall(const char* uniqueID)
{
    if (!uniqueID)
        return;
    MutexLock hold(m_Impl->rpcLock);
    m_Impl->rpcs.erase(NetString(uniqueID));
}

bool RakPeerInterface::RPC(const char* uniqueID, const char* data, BitSize_t bitLength, PacketPriority priority,
                           PacketReliability reliability, char orderingChannel, const AddressOrGUID& target, bool broadcast,
                           const RakNetTime* includedTimestamp)
{
    return RPCWithRelayHeader(0, UNASSIGNED_SYSTEM_ADDRESS, uniqueID, data, bitLength, priority, reliability, orderingChannel,
                              target, broadcast, includedTimestamp);
}

bool RakPeerInterface::RPC(const char* uniqueID, const BitStream* parameters, PacketPriority priority, PacketReliability reliability,
                           char orderingChannel, const AddressOrGUID& target, bool broadcast, const RakNetTime* includedTimestamp)
{
    return RPC(uniqueID, parameters ? reinterpret_cast<const char*>(parameters->GetData()) : nullptr,
               parameters ? parameters->GetNumberOfBitsUsed() : 0, priority, reliability, orderingChannel, target, broadcast,
               includedTimestamp);
}

bool RakPeerInterface::RPCWithRelayHeader(unsigned char relayHeader, const SystemAddress& relayAddress, const char* uniqueID,
                                          const char* data, BitSize_t bitLength, PacketPriority priority,
                                          PacketReliability reliability, char orderingChannel, const AddressOrGUID& target,
                                          bool broadcast, const RakNetTime* includedTimestamp)
{
    if (relayHeader != 0 && relayHeader != ID_RELAY_FROM_CLIENT && relayHeader != ID_RELAY_FROM_SERVER)
        return false;
    BitStream packet;
    if (!m_Impl->BuildRPC(packet, relayHeader, relayAddress, uniqueID, data, bitLength, includedTimestamp))
        return false;
    return Send(&packet, priority, reliability, orderingChannel, target, broadcast);
}

const char* RakPeerInterface::HandleRPCPacket(const unsigned char* data, int length, const SystemAddress& sender)
{
    Impl& m = *m_Impl;
    static const char kMalformed[] = "Malformed RPC packet";
    if (!data || length <= 0)
        return kMalformed;
    BitStream in(const_cast<unsigned char*>(data), unsigned(length), false);
    uint8_t id = 0;
    uint64_t timestamp = 0;
    in.Read(id);
    if (id == ID_TIMESTAMP)
    {
        if (!in.Read(timestamp) || !in.Read(id))
            return kMalformed;
    }
    uint16_t nameLength;
    uint32_t bits;
    char name[kMaxRPCNameBytes + 1];
    if (id != ID_RPC || !in.Read(nameLength) || nameLength == 0 || nameLength > kMaxRPCNameBytes ||
        !in.Read(name, nameLength) || !in.Read(bits) || (uint64_t(bits) + 7) / 8 * 8 != in.GetNumberOfUnreadBits())
        return kMalformed;
    name[nameLength] = 0;
    if (std::strlen(name) != nameLength)
        return kMalformed;
    RPCFunction function = nullptr;
    {
        MutexLock hold(m.rpcLock);
        auto it = m.rpcs.find(NetString(name));
        if (it != m.rpcs.end())
            function = it->second;
    }
    if (!function)
    {
        std::snprintf(m.errorText, sizeof(m.errorText), "Unknown RPC %s", name);
        return m.errorText;
    }
    RPCParameters parameters;
    parameters.input = bits ? const_cast<unsigned char*>(data) + (in.GetReadOffset() >> 3) : nullptr;
    parameters.numberOfBitsOfData = bits;
    parameters.sender = sender;
    parameters.recipient = this;
    parameters.remoteTimestamp = timestamp;
    parameters.functionName = name;
    function(&parameters);
    return nullptr;
}

void RakPeerInterface::SetTimeoutTime(RakNetTime timeMS, const SystemAddress& target)
{
    MutexLock hold(m_Impl->lock);
    const uint32_t value = uint32_t(std::max<RakNetTime>(timeMS, 100));
    if (target == UNASSIGNED_SYSTEM_ADDRESS)
    {
        m_Impl->defaultTimeoutMS = value;
        return;
    }
    Impl::Connection* c = m_Impl->Find(target, false);
    if (!c)
        return;
    c->timeoutMS = value;
    if (c->state == Impl::kConnected)
        enet_peer_timeout(c->peer, 0, value, value);
}

void RakPeerInterface::SetGuidSeed(uint64_t seed)
{
    MutexLock hold(m_Impl->lock);
    m_Impl->guidSeed = seed;
}

void RakPeerInterface::SetClockOffset(int64_t offsetMS) { m_Impl->clockOffsetMS.store(offsetMS); }

RakNetTime RakPeerInterface::GetTime() const { return m_Impl->NowMS(); }
} // namespace NetworkKit
