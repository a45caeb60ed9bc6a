#pragma once

// NAT punch-through: the client plug-in of a game peer, for both the side that starts an attempt
// (the initiator) and the side it is aimed at (the target). Both are connected to the facilitator.
//
// The exchange:
// 1. The initiator sends ID_NAT_PUNCHTHROUGH_REQUEST (u8 109, u64 target GUID) to the facilitator.
// 2. A target the facilitator does not know: it answers ID_NAT_TARGET_NOT_CONNECTED (u8 69, u64
//    target GUID). Otherwise it sends both sides ID_TIMESTAMP, u64 start time, u8
//    ID_NAT_CONNECT_AT_TIME (110), the other side's address as the facilitator sees it, u64 the
//    other side's GUID, u8 1 for the initiator / 0 for the target (25 bytes; the receiving kit
//    turns the time into its own clock).
// 3. From that time both send punch datagrams from the game socket to the other side every
//    kPunchIntervalMS ("NPTH", u8 0, u64 own GUID); a punch from the expected host and GUID is
//    answered ("NPTH", u8 1, u64 own GUID).
// 4. The initiator succeeds on an answer: it reports ID_NAT_PUNCHTHROUGH_SUCCEEDED (u8 74, u8 1)
//    from the answering address. The target succeeds on a punch or an answer from the initiator,
//    or on the initiator's new connection, and reports 74 with byte 1 clear. Without success
//    within kAttemptMS either side reports ID_NAT_PUNCHTHROUGH_FAILED (u8 73, then one bit:
//    set on the initiator).
// 5. The facilitator losing the target during an attempt sends the initiator
//    ID_NAT_CONNECTION_TO_TARGET_LOST (u8 71, u64 target GUID), which ends the attempt.
//
// The reports reach the caller of Receive with the other side's GUID. Instructions and results
// come only from the facilitator (the one OpenNAT named, or SetFacilitator's); from anyone else,
// or malformed, they are refused with a log line and the connection is closed. Results for no
// running attempt are dropped, and 73/74 never pass from the network.

#include "Platform/NetworkKit/RakPeerInterface.h"

#include <cstdint>
#include <deque>
#include <vector>

namespace NetworkKit
{
extern const unsigned char kPunchMarker[4];

class NatPunchthroughClient : public PluginInterface
{
public:
    static constexpr uint32_t kPunchIntervalMS = 250;
    static constexpr uint32_t kAttemptMS = 10000;
    static constexpr unsigned kMaxAttempts = 16;
    static constexpr unsigned kInstructionBytes = 25;
    static constexpr unsigned kPunchBytes = 1 + 4 + 1 + 8;

    // Asks the facilitator (connected already) for a path to the target; false when the plug-in is
    // not attached, the facilitator not connected, or an attempt for the target runs.
    bool OpenNAT(const RakNetGUID& target, const SystemAddress& facilitator);
    // The facilitator whose instructions a target side follows.
    void SetFacilitator(const SystemAddress& facilitator) { m_Facilitator = facilitator; }
    const SystemAddress& GetFacilitator() const { return m_Facilitator; }
    size_t GetAttemptCount() const { return m_Attempts.size(); }

    void OnAttach(RakPeerInterface* peer) override { m_Peer = peer; }
    void OnDetach(RakPeerInterface* peer) override;
    void OnShutdown(RakPeerInterface* peer) override;
    void Update(RakPeerInterface* peer) override;
    PluginReceiveResult OnReceive(RakPeerInterface* peer, Packet* packet) override;
    void OnNewConnection(RakPeerInterface* peer, const SystemAddress& address, RakNetGUID guid, bool isIncoming) override;
    void OnClosedConnection(RakPeerInterface* peer, const SystemAddress& address, RakNetGUID guid,
                            PI2_LostConnectionReason reason) override;

private:
    struct Attempt
    {
        RakNetGUID remote;
        SystemAddress remoteAddress;
        SystemAddress facilitator;
        bool initiator = false;
        bool instructed = false; // the facilitator's time and address arrived
        bool succeeded = false;
        bool ended = false;      // refused by the kit: removed on the next update
        RakNetTime created = 0;
        RakNetTime start = 0;
        RakNetTime lastPunch = 0;
    };
    struct Pushed
    {
        unsigned char id;
        SystemAddress from;
        RakNetGUID guid;
    };

    Attempt* Find(const RakNetGUID& remote);
    void Refuse(Packet* packet, const char* why);
    bool HandleInstruction(Packet* packet);
    bool HandleDatagram(Packet* packet);
    void SendPunch(Attempt& attempt, uint8_t kind, const SystemAddress& to);
    void Succeed(Attempt& attempt, const SystemAddress& from);
    void Fail(const Attempt& attempt);
    void FailRequestsOf(const SystemAddress& facilitator);
    void Report(const unsigned char* data, unsigned length, const SystemAddress& from, const RakNetGUID& guid);

    RakPeerInterface* m_Peer = nullptr;
    SystemAddress m_Facilitator;
    std::vector<Attempt> m_Attempts;
    // The reports this plug-in queued, in order: only these 73/74 pass.
    std::deque<Pushed> m_Pushed;
};
} // namespace NetworkKit
