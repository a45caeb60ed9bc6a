#include "Platform/NetworkKit/NatTypeDetection.h"

#include "Platform/NetworkKit/BitStream.h"

#include <cstring>

namespace NetworkKit
{
const unsigned char kNatClientProbe[4] = {'N', 'T', 'P', 'C'};
const unsigned char kNatServiceProbe[4] = {'N', 'T', 'P', 'S'};

NATTypeDetectionResult ClassifyNatType(const NatObservations& o)
{
    if (o.reportedInternal.binaryAddress == o.seenAtServicePort.binaryAddress &&
        o.reportedInternal.port == o.seenAtServicePort.port)
        return NAT_TYPE_NONE;
    if (o.portSeenAtSecondPort != 0 && o.portSeenAtSecondPort != o.seenAtServicePort.port)
        return NAT_TYPE_SYMMETRIC;
    if (o.secondAddressProbeArrived)
        return NAT_TYPE_FULL_CONE;
    if (o.secondPortProbeArrived)
        return NAT_TYPE_ADDRESS_RESTRICTED;
    return NAT_TYPE_PORT_RESTRICTED;
}

bool NatTypeDetectionClient::DetectNATType(const SystemAddress& service)
{
    if (!m_Peer || m_Running || !m_Peer->IsConnected(AddressOrGUID(service)))
        return false;
    BitStream request;
    request.Write(uint8_t(ID_NAT_TYPE_DETECTION_REQUEST));
    request.Write(m_Peer->GetInternalID());
    if (!m_Peer->Send(&request, HIGH_PRIORITY, RELIABLE_ORDERED, 0, AddressOrGUID(service), false))
        return false;
    SystemAddress secondPort = service;
    secondPort.port = uint16_t(service.port + 1);
    m_Peer->SendUnconnected(secondPort, kNatClientProbe, sizeof(kNatClientProbe));
    m_Service = service;
    m_Running = true;
    m_Mask = 0;
    m_RequestTime = m_Peer->GetTime();
    return true;
}

void NatTypeDetectionClient::OnDetach(RakPeerInterface*)
{
    m_Peer = nullptr;
    m_Running = false;
}

void NatTypeDetectionClient::Update(RakPeerInterface* peer)
{
    if (!m_Running || peer->GetTime() - m_RequestTime < kReportDelayMS)
        return;
    m_Running = false;
    BitStream report;
    report.Write(uint8_t(ID_NAT_TYPE_DETECTION_REPORT));
    report.Write(m_Mask);
    peer->Send(&report, HIGH_PRIORITY, RELIABLE_ORDERED, 0, AddressOrGUID(m_Service), false);
}

PluginReceiveResult NatTypeDetectionClient::OnReceive(RakPeerInterface*, Packet* packet)
{
    if (packet->length < 1 || packet->data[0] != ID_UNCONNECTED_DATAGRAM)
        return RR_CONTINUE_PROCESSING;
    if (packet->length != 6 || std::memcmp(packet->data + 1, kNatServiceProbe, 4) != 0)
        return RR_CONTINUE_PROCESSING;
    // The second address is another host, so a probe cannot be matched to the service's address;
    // it counts only while a detection runs.
    if (m_Running && (packet->data[5] == 1 || packet->data[5] == 2))
        m_Mask = uint8_t(m_Mask | (packet->data[5] == 1 ? 1 : 2));
    return RR_STOP_PROCESSING_AND_DEALLOCATE;
}

void NatTypeDetectionClient::OnClosedConnection(RakPeerInterface*, const SystemAddress& address, RakNetGUID,
                                                PI2_LostConnectionReason)
{
    if (address == m_Service)
        m_Running = false;
}
} // namespace NetworkKit
