#pragma once

// The network kit's peer: one UDP socket with its connections, built over ENet. Every started peer
// owns one ENet host and one service thread that sends, receives, answers the kit's own control
// messages and queues what the engine is to see; the engine's calls (any thread, usually the main
// thread) take the peer's lock or touch only its queues, and Receive never waits for the network.
//
// Behaviour callers rely on:
// - Connect runs a handshake (protocol word, GUID, password, the address dialled) and ends in
//   exactly one of ID_CONNECTION_REQUEST_ACCEPTED (client) / ID_NEW_INCOMING_CONNECTION (server),
//   or a refusal on the client: ID_ALREADY_CONNECTED (the GUID is connected already),
//   ID_NO_FREE_INCOMING_CONNECTIONS, ID_INVALID_PASSWORD, or ID_CONNECTION_ATTEMPT_FAILED when
//   nothing answered within attempts x interval.
// - A connection closed with notification gives the other side ID_DISCONNECTION_NOTIFICATION and
//   the closing side nothing; a silent remote gives ID_CONNECTION_LOST after the timeout
//   (kDefaultTimeoutMS unless SetTimeoutTime says otherwise). A line that drops everything for
//   less than the timeout costs no connection: a reliable send waits at most a second (or a
//   quarter of the timeout) before it goes again, so delivery resumes soon after the line does.
// - Reliable-ordered and unreliable-sequenced sends keep order per ordering channel (0 to 7);
//   reliable sends arrive once; unreliable-sequenced never arrive older after newer.
// - A packet that starts with ID_TIMESTAMP carries a 64-bit time that the receiving peer rewrites
//   from the sender's clock into its own, through a per-connection clock offset estimated from
//   the kit's pings (the sample of the smallest round trip). RPC packets with a time stamp are
//   rewritten the same way.
// - RPC packets (ID_RPC) are delivered by Receive like any other packet; the engine runs them
//   through HandleRPCPacket, so registered functions never run inside Receive.
// - Limits: packets of at most kMaxPacketBytes (larger sends answer false, larger receptions drop
//   the sender); at most kMaxWaitingBytes queued per connection (the connection is dropped);
//   at most kMaxConnectionsPerAddress connections from one address; a handshake not finished
//   within kHandshakeTimeoutMS drops the connection, and so does a connect still in ENet's own
//   connect phase after that time (few such connects wait at once, the oldest closed first);
//   unconnected pings are answered at most kPingAnswersPerSecond times per second per source
//   address and kUnconnectedAnswersPerSecond times per second in all.
//
// What this kit cannot match of the library the engine was written against: send priorities
// (accepted and ignored); encryption and tamper detection (InitializeSecurity logs that it is not
// supported; ID_RSA_PUBLIC_KEY_MISMATCH and ID_MODIFIED_PACKET never occur); that library's wire
// formats and reliability internals (both ends must run this kit); the exact moment at which
// ID_CONNECTION_LOST is reported.

#include "Platform/NetworkKit/BitStream.h"
#include "Platform/NetworkKit/MessageIdentifiers.h"
#include "Platform/NetworkKit/NetworkTypes.h"

namespace NetworkKit
{
class RakPeerInterface;

enum PluginReceiveResult
{
    // The plug-in consumed the packet: the peer frees it.
    RR_STOP_PROCESSING_AND_DEALLOCATE = 0,
    // The packet goes on to the next plug-in and then to the caller of Receive.
    RR_CONTINUE_PROCESSING = 1,
    // The plug-in keeps the packet and returns it later through DeallocatePacket.
    RR_STOP_PROCESSING = 2
};

enum PI2_LostConnectionReason
{
    LCR_CLOSED_BY_USER = 0,
    LCR_DISCONNECTION_NOTIFICATION = 1,
    LCR_CONNECTION_LOST = 2
};

// A plug-in attached to a peer. Every call comes from the thread that calls the peer's Receive:
// Update once per Receive, OnReceive for every packet before the caller sees it, and the
// connection calls as the connection packets pass.
class PluginInterface
{
public:
    virtual ~PluginInterface() = default;
    virtual void OnAttach(RakPeerInterface* peer) {}
    virtual void OnDetach(RakPeerInterface* peer) {}
    virtual void Update(RakPeerInterface* peer) {}
    virtual PluginReceiveResult OnReceive(RakPeerInterface* peer, Packet* packet) { return RR_CONTINUE_PROCESSING; }
    virtual void OnNewConnection(RakPeerInterface* peer, const SystemAddress& address, RakNetGUID guid, bool isIncoming) {}
    virtual void OnClosedConnection(RakPeerInterface* peer, const SystemAddress& address, RakNetGUID guid,
                                    PI2_LostConnectionReason reason) {}
    virtual void OnShutdown(RakPeerInterface* peer) {}
};

// What a registered RPC function receives: the parameter bits (input, numberOfBitsOfData), the
// sender, the time stamp translated into this peer's clock (0 when the call carried none) and the
// call's name. Valid for the duration of the call.
struct RPCParameters
{
    unsigned char* input = nullptr;
    BitSize_t numberOfBitsOfData = 0;
    SystemAddress sender;
    RakPeerInterface* recipient = nullptr;
    RakNetTime remoteTimestamp = 0;
    const char* functionName = nullptr;
};
typedef void (*RPCFunction)(RPCParameters* parameters);

class RakPeerInterface
{
public:
    static constexpr unsigned int kMaxPacketBytes = 1u << 20;
    static constexpr size_t kMaxWaitingBytes = size_t(4) << 20;
    static constexpr int kMaxConnectionsPerAddress = 8;
    static constexpr unsigned int kHandshakeTimeoutMS = 3000;
    static constexpr int kPingAnswersPerSecond = 20;
    // Unconnected pings answered (and, apart, plug-in datagrams delivered) per second from every
    // source together.
    static constexpr int kUnconnectedAnswersPerSecond = 400;
    static constexpr unsigned int kMaxUnconnectedBytes = 1024;
    static constexpr unsigned int kDefaultTimeoutMS = 10000;
    // Longest incoming password and RPC name.
    static constexpr int kMaxPasswordBytes = 256;
    static constexpr int kMaxRPCNameBytes = 255;

    static RakPeerInterface* GetInstance();
    static void DestroyInstance(RakPeerInterface* peer);

    RakPeerInterface();
    // Shuts the peer down (no notification).
    ~RakPeerInterface();
    RakPeerInterface(const RakPeerInterface&) = delete;
    RakPeerInterface& operator=(const RakPeerInterface&) = delete;

    // Binds the first socket descriptor (port 0 picks a port; the host address, when given, is the
    // only interface bound) for at most maxConnections connections, draws the GUID and starts the
    // service thread, which sleeps at most threadSleepTimer ms between turns and is woken by every
    // send, connect and notified close, whose datagrams leave at once. False, logged, when
    // the socket cannot be bound or the peer is started already.
    bool Startup(unsigned short maxConnections, int threadSleepTimer, const SocketDescriptor* socketDescriptors,
                 unsigned int socketDescriptorCount, int threadPriority = -99999);
    bool IsActive() const;
    // Notifies every connection and waits up to blockDuration ms for the notifications to leave;
    // then stops the thread, closes the socket and drops every queued packet.
    void Shutdown(unsigned int blockDuration, unsigned char orderingChannel = 0, PacketPriority priority = LOW_PRIORITY);

    // Not supported: logs "The network kit does not support a security layer." once per peer;
    // nothing else changes.
    void InitializeSecurity(const char* publicKeyE, const char* publicKeyN, const char* privateKeyP, const char* privateKeyQ);
    void DisableSecurity();

    void SetMaximumIncomingConnections(unsigned short count);
    unsigned short GetMaximumIncomingConnections() const;
    // Connections whose handshake has finished.
    unsigned short NumberOfConnections() const;

    // The password incoming connections must send (at most kMaxPasswordBytes; null or length 0: none).
    void SetIncomingPassword(const char* passwordData, int passwordDataLength);
    // With null passwordData: *length := the password's length. Otherwise copies at most *length
    // bytes and sets *length to the number copied.
    void GetIncomingPassword(char* passwordData, int* passwordDataLength);

    // Starts a connection to host:port with the password (at most kMaxPasswordBytes). The answer
    // arrives as a packet (see above); false when the peer is not started, the host cannot be
    // resolved, the password is too long or no connection slot is free.
    bool Connect(const char* host, unsigned short remotePort, const char* passwordData, int passwordDataLength,
                 unsigned int connectionSocketIndex = 0, unsigned int sendConnectionAttemptCount = 12,
                 unsigned int timeBetweenSendConnectionAttemptsMS = 500, RakNetTime timeoutTime = 0);
    // Closes the connection to the target; with the notification the remote gets
    // ID_DISCONNECTION_NOTIFICATION after the data already sent.
    void CloseConnection(const AddressOrGUID& target, bool sendDisconnectionNotification,
                         unsigned char orderingChannel = 0, PacketPriority priority = LOW_PRIORITY);
    // Connected (handshake done); with includeInProgress also while connecting, with
    // includeDisconnecting also while a closing connection still drains.
    bool IsConnected(const AddressOrGUID& target, bool includeInProgress = false, bool includeDisconnecting = false) const;

    // Sends the bytes (1 to kMaxPacketBytes) to the target, or with broadcast to every connection
    // except the target's address. Reliability 0 to 4, ordering channel 0 to 7.
    bool Send(const char* data, int length, PacketPriority priority, PacketReliability reliability, char orderingChannel,
              const AddressOrGUID& target, bool broadcast);
    bool Send(const BitStream* bitStream, PacketPriority priority, PacketReliability reliability, char orderingChannel,
              const AddressOrGUID& target, bool broadcast);

    // The next packet, or null at once when none waits. Runs the plug-ins first.
    Packet* Receive();
    void DeallocatePacket(Packet* packet);
    // Queues a packet a plug-in produced (1 to kMaxPacketBytes bytes) behind those already
    // waiting, as if it had come from the address and GUID; it passes the plug-ins like any other.
    bool PushBackPacket(const unsigned char* data, unsigned int length, const SystemAddress& from, const RakNetGUID& guid);

    // An unconnected ping; a started peer answers ID_PONG (bytes 1-8: the responder's time, 9-16:
    // this peer's time when it pinged). With onlyReplyOnAcceptingConnections only a peer with a
    // free incoming slot answers.
    bool Ping(const char* host, unsigned short remotePort, bool onlyReplyOnAcceptingConnections,
              unsigned int connectionSocketIndex = 0);
    // Sends a plug-in's datagram (1 to kMaxUnconnectedBytes bytes) from this peer's socket to an
    // address it need not be connected to; the receiving kit delivers it as a packet of
    // ID_UNCONNECTED_DATAGRAM followed by the bytes, at most kPingAnswersPerSecond per second and
    // source address and kUnconnectedAnswersPerSecond per second in all. While loopback-only is on, targets outside 127.0.0.0/8 are refused (logged).
    bool SendUnconnected(const SystemAddress& target, const unsigned char* data, unsigned int length);
    // Process-wide: the tests and the test services keep every datagram on the loopback range.
    static void SetLoopbackOnly(bool on);
    // Tests: every datagram from the address (port 0: any port of that host) is dropped unread, as
    // a firewall would; the unassigned address lets everything through again.
    void SetIgnoredSourceForTests(const SystemAddress& source);
    // Pings every connection once a second (on by default after the first pings of a new
    // connection); the pings measure the round trip and the clock offset.
    void SetOccasionalPing(bool doPing);
    // Round trips in ms; -1 for an unknown target or before the first answer.
    int GetLastPing(const AddressOrGUID& target) const;
    int GetAveragePing(const AddressOrGUID& target) const;
    int GetLowestPing(const AddressOrGUID& target) const;

    // The address this peer is bound to (the unassigned address before Startup; 127.0.0.1 with
    // the port when bound to every interface).
    SystemAddress GetInternalID(const SystemAddress& systemAddress = UNASSIGNED_SYSTEM_ADDRESS, int index = 0) const;
    // This peer's address as the target saw it in the handshake (with the unassigned address:
    // as the first connection saw it).
    SystemAddress GetExternalID(const SystemAddress& target) const;
    // The GUID of the connection at the address; this peer's own GUID for the unassigned address.
    RakNetGUID GetGuidFromSystemAddress(const SystemAddress& address) const;
    SystemAddress GetSystemAddressFromGuid(const RakNetGUID& guid) const;
    RakNetGUID GetMyGUID() const;

    void AttachPlugin(PluginInterface* plugin);
    void DetachPlugin(PluginInterface* plugin);

    // Registers (or replaces) the function for the name (1 to kMaxRPCNameBytes bytes).
    void RegisterAsRemoteProcedureCall(const char* uniqueID, RPCFunction function);
    void UnregisterAsRemoteProcedureCall(const char* uniqueID);
    // Sends an ID_RPC packet naming the call with bitLength bits of parameters; with
    // includedTimestamp the packet starts with ID_TIMESTAMP and that time.
    bool RPC(const char* uniqueID, const char* data, BitSize_t bitLength, PacketPriority priority,
             PacketReliability reliability, char orderingChannel, const AddressOrGUID& target, bool broadcast,
             const RakNetTime* includedTimestamp);
    bool RPC(const char* uniqueID, const BitStream* parameters, PacketPriority priority, PacketReliability reliability,
             char orderingChannel, const AddressOrGUID& target, bool broadcast, const RakNetTime* includedTimestamp);
    // The same packet behind a relay header: ID_RELAY_FROM_CLIENT alone, or ID_RELAY_FROM_SERVER
    // and relayAddress. Any other header answers false.
    bool RPCWithRelayHeader(unsigned char relayHeader, const SystemAddress& relayAddress, const char* uniqueID,
                            const char* data, BitSize_t bitLength, PacketPriority priority, PacketReliability reliability,
                            char orderingChannel, const AddressOrGUID& target, bool broadcast,
                            const RakNetTime* includedTimestamp);
    // Runs the registered function of one received RPC packet (starting with ID_TIMESTAMP or
    // ID_RPC). Null on success, else "Unknown RPC <name>" or "Malformed RPC packet" (the text
    // lives until the next call).
    const char* HandleRPCPacket(const unsigned char* data, int length, const SystemAddress& sender);

    // The silence after which a connection is lost: for the target, or with the unassigned address
    // for connections made from now on.
    void SetTimeoutTime(RakNetTime timeMS, const SystemAddress& target);
    // The GUID Startup takes instead of a random one (0: random again), for tests.
    void SetGuidSeed(uint64_t seed);
    // This peer's clock: GetTime() plus the offset (tests run peers with different clocks).
    void SetClockOffset(int64_t offsetMS);
    RakNetTime GetTime() const;

private:
    struct Impl;
    Impl* m_Impl;
};
} // namespace NetworkKit
