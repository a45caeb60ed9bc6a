#include "Platform/NetworkKit/NatPunchthrough.h"

#include "Platform/NetworkKit/BitStream.h"
#include "Platform/NetworkKit/MessageIdentifiers.h"
#include "Runtime/Core/Log/LogAssert.h"

#include <algorithm>
#include <cstring>

namespace NetworkKit
{
const unsigned char kPunchMarker[4] = {'N', 'P', 'T', 'H'};

namespace
{
uint64_t ReadGuid(const unsigned char* p)
{
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i)
        value = (value << 8) | p[i];
    return value;
}
} // namespace

NatPunchthroughClient::Attempt* NatPunchthroughClient::Find(const RakNetGUID& remote)
{
    for (Attempt& attempt : m_Attempts)
        if (attempt.remote == remote)
            return &attempt;
    return nullptr;
}

bool NatPunchthroughClient::OpenNAT(const RakNetGUID& target, const SystemAddress& facilitator)
{
    if (!m_Peer || !m_Peer->IsConnected(AddressOrGUID(facilitator)) || Find(target) || m_Attempts.size() >= kMaxAttempts)
        return false;
    BitStream request;
    request.Write(uint8_t(ID_NAT_PUNCHTHROUGH_REQUEST));
    request.Write(target);
    if (!m_Peer->Send(&request, HIGH_PRIORITY, RELIABLE_ORDERED, 0, AddressOrGUID(facilitator), false))
        return false;
    m_Facilitator = facilitator;
    Attempt attempt;
    attempt.remote = target;
    attempt.facilitator = facilitator;
    attempt.initiator = true;
    attempt.created = m_Peer->GetTime();
    m_Attempts.push_back(attempt);
    return true;
}

void NatPunchthroughClient::OnDetach(RakPeerInterface*)
{
    m_Peer = nullptr;
    m_Attempts.clear();
    m_Pushed.clear();
}

void NatPunchthroughClient::OnShutdown(RakPeerInterface*)
{
    m_Attempts.clear();
    m_Pushed.clear();
}

void NatPunchthroughClient::Report(const unsigned char* data, unsigned length, const SystemAddress& from,
                                   const RakNetGUID& guid)
{
    if (m_Peer && m_Peer->PushBackPacket(data, length, from, guid))
        m_Pushed.push_back({data[0], from, guid});
}

void NatPunchthroughClient::Fail(const Attempt& attempt)
{
    const unsigned char failed[2] = {ID_NAT_PUNCHTHROUGH_FAILED, uint8_t(attempt.initiator ? 0x80 : 0)};
    Report(failed, 2, attempt.instructed ? attempt.remoteAddress : attempt.facilitator, attempt.remote);
}

void NatPunchthroughClient::Succeed(Attempt& attempt, const SystemAddress& from)
{
    if (attempt.succeeded)
        return;
    attempt.succeeded = true;
    attempt.remoteAddress = from;
    const unsigned char succeeded[2] = {ID_NAT_PUNCHTHROUGH_SUCCEEDED, uint8_t(attempt.initiator ? 1 : 0)};
    Report(succeeded, 2, from, attempt.remote);
}

void NatPunchthroughClient::SendPunch(Attempt& attempt, uint8_t kind, const SystemAddress& to)
{
    unsigned char punch[kPunchBytes - 1];
    std::memcpy(punch, kPunchMarker, 4);
    punch[4] = kind;
    const uint64_t own = m_Peer->GetMyGUID().g;
    for (int i = 0; i < 8; ++i)
        punch[5 + i] = uint8_t(own >> (56 - 8 * i));
    if (!m_Peer->SendUnconnected(to, punch, sizeof(punch)) && kind == 0 && !attempt.succeeded)
    {
        // The kit refused the target (outside the loopback range in tests, or a dead socket): the
        // attempt cannot go on.
        Fail(attempt);
        attempt.ended = true;
    }
}

void NatPunchthroughClient::Update(RakPeerInterface* peer)
{
    const RakNetTime now = peer->GetTime();
    for (size_t i = 0; i < m_Attempts.size();)
    {
        Attempt& attempt = m_Attempts[i];
        const bool refused = attempt.ended;
        const RakNetTime since = attempt.instructed ? attempt.start : attempt.created;
        if (!refused && now >= since && now - since >= kAttemptMS)
        {
            if (!attempt.succeeded)
                Fail(attempt);
            m_Attempts.erase(m_Attempts.begin() + long(i));
            continue;
        }
        if (refused || (attempt.initiator && attempt.succeeded))
        {
            m_Attempts.erase(m_Attempts.begin() + long(i));
            continue;
        }
        if (attempt.instructed && now >= attempt.start && !attempt.succeeded &&
            (attempt.lastPunch == 0 || now - attempt.lastPunch >= kPunchIntervalMS))
        {
            attempt.lastPunch = now;
            SendPunch(attempt, 0, attempt.remoteAddress);
        }
        ++i;
    }
}

void NatPunchthroughClient::Refuse(Packet* packet, const char* why)
{
    VOREL_ERROR(FormatString("Refused punch-through message %d (%u bytes) from %s: %s; closing the connection",
                             packet->length ? packet->data[0] : -1, packet->length,
                             packet->systemAddress.ToString().c_str(), why).c_str());
    if (!m_Peer)
        return;
    m_Peer->CloseConnection(AddressOrGUID(packet->systemAddress), true);
    // Closing reports nothing on this side: the requests waiting for that facilitator end here.
    FailRequestsOf(packet->systemAddress);
}

bool NatPunchthroughClient::HandleInstruction(Packet* packet)
{
    if (packet->systemAddress != m_Facilitator)
    {
        Refuse(packet, "not the facilitator");
        return false;
    }
    if (packet->length != kInstructionBytes)
    {
        Refuse(packet, "an instruction is 25 bytes");
        return false;
    }
    BitStream stream(packet->data, packet->length, false);
    uint8_t skip = 0, initiator = 0;
    uint64_t start = 0;
    SystemAddress remote;
    RakNetGUID guid;
    stream.Read(skip);
    stream.Read(start);
    stream.Read(skip);
    stream.Read(remote);
    stream.Read(guid);
    stream.Read(initiator);
    if (remote.IsUnassigned() || remote.binaryAddress == 0 || remote.binaryAddress == 0xFFFFFFFFu || remote.port == 0 ||
        initiator > 1 || guid == UNASSIGNED_RAKNET_GUID ||
        guid == m_Peer->GetMyGUID())
    {
        Refuse(packet, "no usable address or GUID");
        return false;
    }
    const RakNetTime now = m_Peer->GetTime();
    // A start further ahead than an attempt lasts is a broken clock: start now.
    if (start < now || start - now > kAttemptMS)
        start = now;
    Attempt* attempt = Find(guid);
    if (initiator == 1)
    {
        if (!attempt || !attempt->initiator || attempt->instructed)
            return false; // not asked for (or already told): dropped
    }
    else
    {
        if (attempt)
            return false;
        if (m_Attempts.size() >= kMaxAttempts)
        {
            VOREL_ERROR("Too many NAT punch-through attempts at once; one more was ignored.");
            return false;
        }
        m_Attempts.push_back(Attempt());
        attempt = &m_Attempts.back();
        attempt->remote = guid;
        attempt->facilitator = packet->systemAddress;
        attempt->created = now;
    }
    attempt->remoteAddress = remote;
    attempt->instructed = true;
    attempt->start = start;
    attempt->lastPunch = 0;
    return false;
}

bool NatPunchthroughClient::HandleDatagram(Packet* packet)
{
    if (packet->length < 5 || std::memcmp(packet->data + 1, kPunchMarker, 4) != 0)
        return true; // another plug-in's datagram
    if (packet->length != kPunchBytes || packet->data[5] > 1)
        return false;
    const RakNetGUID sender(ReadGuid(packet->data + 6));
    Attempt* attempt = Find(sender);
    // Only the expected host (its port may differ behind a NAT), only while instructed.
    if (!attempt || !attempt->instructed || attempt->remoteAddress.binaryAddress != packet->systemAddress.binaryAddress)
        return false;
    const RakNetTime now = m_Peer->GetTime();
    if (attempt->ended || (now >= attempt->start && now - attempt->start >= kAttemptMS))
        return false;
    if (packet->data[5] == 0)
    {
        // The kit lets at most its datagram rate per source through, so answers stay bounded too.
        SendPunch(*attempt, 1, packet->systemAddress);
        if (!attempt->initiator)
            Succeed(*attempt, packet->systemAddress);
    }
    else
        Succeed(*attempt, packet->systemAddress);
    return false;
}

PluginReceiveResult NatPunchthroughClient::OnReceive(RakPeerInterface*, Packet* packet)
{
    if (!m_Peer || packet->length == 0)
        return RR_CONTINUE_PROCESSING;
    const unsigned char id = packet->data[0];
    switch (id)
    {
        case ID_TIMESTAMP:
            if (packet->length < 10 || packet->data[9] != ID_NAT_CONNECT_AT_TIME)
                return RR_CONTINUE_PROCESSING;
            HandleInstruction(packet);
            return RR_STOP_PROCESSING_AND_DEALLOCATE;
        case ID_NAT_CONNECT_AT_TIME: Refuse(packet, "an instruction without its time"); return RR_STOP_PROCESSING_AND_DEALLOCATE;
        case ID_UNCONNECTED_DATAGRAM:
            return HandleDatagram(packet) ? RR_CONTINUE_PROCESSING : RR_STOP_PROCESSING_AND_DEALLOCATE;
        case ID_NAT_TARGET_NOT_CONNECTED:
        case ID_NAT_CONNECTION_TO_TARGET_LOST:
        {
            if (packet->length != 9)
            {
                if (packet->systemAddress == m_Facilitator)
                    Refuse(packet, "a result is 9 bytes");
                return RR_STOP_PROCESSING_AND_DEALLOCATE;
            }
            const RakNetGUID target(ReadGuid(packet->data + 1));
            Attempt* attempt = Find(target);
            // Only a running attempt of this side ends, and only through its facilitator; anything
            // else is dropped. The manager reads the GUID from the packet.
            if (!attempt || !attempt->initiator || attempt->succeeded || attempt->facilitator != packet->systemAddress ||
                (id == ID_NAT_TARGET_NOT_CONNECTED && attempt->instructed))
                return RR_STOP_PROCESSING_AND_DEALLOCATE;
            m_Attempts.erase(m_Attempts.begin() + (attempt - m_Attempts.data()));
            packet->guid = target;
            return RR_CONTINUE_PROCESSING;
        }
        case ID_NAT_PUNCHTHROUGH_FAILED:
        case ID_NAT_PUNCHTHROUGH_SUCCEEDED:
            if (!m_Pushed.empty() && m_Pushed.front().id == id && m_Pushed.front().from == packet->systemAddress &&
                m_Pushed.front().guid == packet->guid)
            {
                m_Pushed.pop_front();
                return RR_CONTINUE_PROCESSING;
            }
            VOREL_ERROR(FormatString("Refused punch-through result %d from %s: results are made here, not received",
                                     int(id), packet->systemAddress.ToString().c_str()).c_str());
            return RR_STOP_PROCESSING_AND_DEALLOCATE;
        default: return RR_CONTINUE_PROCESSING;
    }
}

void NatPunchthroughClient::OnNewConnection(RakPeerInterface*, const SystemAddress& address, RakNetGUID guid, bool isIncoming)
{
    Attempt* attempt = Find(guid);
    if (attempt && isIncoming && !attempt->initiator && attempt->instructed)
        Succeed(*attempt, address);
}

void NatPunchthroughClient::FailRequestsOf(const SystemAddress& facilitator)
{
    for (size_t i = 0; i < m_Attempts.size();)
    {
        if (m_Attempts[i].facilitator == facilitator && m_Attempts[i].initiator && !m_Attempts[i].instructed)
        {
            Fail(m_Attempts[i]);
            m_Attempts.erase(m_Attempts.begin() + long(i));
        }
        else
            ++i;
    }
}

void NatPunchthroughClient::OnClosedConnection(RakPeerInterface*, const SystemAddress& address, RakNetGUID,
                                               PI2_LostConnectionReason)
{
    // The facilitator went away before it answered: those requests fail at once.
    FailRequestsOf(address);
}
} // namespace NetworkKit
