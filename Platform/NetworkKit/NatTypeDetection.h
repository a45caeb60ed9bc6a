#pragma once

// NAT-type detection: the client plug-in and the classification the detection service applies.
//
// The exchange (the client's peer is connected to the service):
// 1. The client sends ID_NAT_TYPE_DETECTION_REQUEST (u8 106, its bound address) over the
//    connection and a port probe datagram ("NTPC") from the same socket to the service's second
//    port (the service port + 1), so the service sees whether the mapping changes per destination.
// 2. The service sends probe datagrams ("NTPS", u8 index) to the client's address as it sees it:
//    index 1 from its second port, index 2 from its second address on the service port.
// 3. kReportDelayMS after the request the client reports the probes that arrived
//    (ID_NAT_TYPE_DETECTION_REPORT: u8 107, u8 mask, bit 0 index 1, bit 1 index 2).
// 4. The service classifies (ClassifyNatType) and answers ID_NAT_TYPE_DETECTION_RESULT (u8 108,
//    u8 type), which reaches the caller of Receive like any packet.

#include "Platform/NetworkKit/RakPeerInterface.h"

#include <cstdint>

namespace NetworkKit
{
enum NATTypeDetectionResult : uint8_t
{
    NAT_TYPE_NONE = 0,
    NAT_TYPE_FULL_CONE = 1,
    NAT_TYPE_ADDRESS_RESTRICTED = 2,
    NAT_TYPE_PORT_RESTRICTED = 3,
    NAT_TYPE_SYMMETRIC = 4,
    NAT_TYPE_COUNT = 5
};

// What the service observed of one client.
struct NatObservations
{
    SystemAddress reportedInternal;    // the address the client says it is bound to
    SystemAddress seenAtServicePort;   // the client's address as the service port saw it
    uint16_t portSeenAtSecondPort = 0; // the source port of the port probe, 0 when none arrived
    bool secondPortProbeArrived = false;    // index 1 reached the client
    bool secondAddressProbeArrived = false; // index 2 reached the client
};

// No translation when the client is seen at its own address; symmetric when the second port saw
// another source port; full cone when a probe from another address got in; address restricted
// when only another port of the same address got in; port restricted otherwise.
NATTypeDetectionResult ClassifyNatType(const NatObservations& observations);

// Payload markers of the probe datagrams.
extern const unsigned char kNatClientProbe[4];
extern const unsigned char kNatServiceProbe[4];

class NatTypeDetectionClient : public PluginInterface
{
public:
    static constexpr uint32_t kReportDelayMS = 1000;

    // Starts a detection against the service the attached peer is connected to; false when the
    // peer is not attached, not connected to it, or a detection runs.
    bool DetectNATType(const SystemAddress& service);
    bool IsRunning() const { return m_Running; }

    void OnAttach(RakPeerInterface* peer) override { m_Peer = peer; }
    void OnDetach(RakPeerInterface* peer) override;
    void Update(RakPeerInterface* peer) override;
    PluginReceiveResult OnReceive(RakPeerInterface* peer, Packet* packet) override;
    void OnClosedConnection(RakPeerInterface* peer, const SystemAddress& address, RakNetGUID guid,
                            PI2_LostConnectionReason reason) override;

private:
    RakPeerInterface* m_Peer = nullptr;
    SystemAddress m_Service;
    bool m_Running = false;
    RakNetTime m_RequestTime = 0;
    uint8_t m_Mask = 0;
};
} // namespace NetworkKit
