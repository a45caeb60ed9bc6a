// The NAT facilitator: game peers stay connected to it; an initiator's request (109, u64 target
// GUID) is answered with 69 when no connection has that GUID, else both sides get the instruction
// (ID_TIMESTAMP, start time, 110, the other side's address, its GUID, the initiator flag; see
// Platform/NetworkKit/NatPunchthrough.h). While a pair's attempt runs, losing the target sends
// the initiator 71. A GUID belongs to the first connection that claims it: the kit has no
// authentication, and this role runs apart from the master server, so it cannot check a claimant
// against the host list (README, "What the system does not do").

#include "Platform/NetworkKit/BitStream.h"
#include "Platform/NetworkKit/MessageIdentifiers.h"
#include "Platform/NetworkKit/NatPunchthrough.h"
#include "Platform/NetworkKit/RakPeerInterface.h"
#include "Tools/NetServices/NetServices.h"

#include <chrono>
#include <map>
#include <thread>
#include <vector>

using namespace NetworkKit;

namespace NetServices
{
namespace
{
// Pending pairs one initiator may hold; the pair is forgotten after the attempt's time.
const size_t kPairsPerInitiator = 4;

class Facilitator
{
public:
    explicit Facilitator(const Options& options) : m_Options(options) {}
    ~Facilitator()
    {
        if (m_Peer)
            RakPeerInterface::DestroyInstance(m_Peer);
    }

    bool Start()
    {
        m_Peer = StartListening(m_Options, 64, "facilitator");
        if (!m_Peer)
            return false;
        return true;
    }

    int Port() const { return m_Peer->GetInternalID().port; }

    void Run()
    {
        ServePackets(*m_Peer, [this](Packet& packet) { Handle(packet); }, [this] {
            Expire();
            return false;
        });
    }

private:
    struct Pair
    {
        SystemAddress initiator;
        SystemAddress target;
        RakNetGUID targetGuid;
        RakNetTime until;
    };

    void Refuse(const Packet& packet, const char* why)
    {
        LogLine("facilitator: refused message %d (%u bytes) from %s: %s; closing the connection",
                packet.length ? packet.data[0] : -1, unsigned(packet.length), packet.systemAddress.ToString().c_str(), why);
        m_Peer->CloseConnection(AddressOrGUID(packet.systemAddress), true);
        Forget(packet.systemAddress);
    }

    void SendTo(BitStream& stream, const SystemAddress& to)
    {
        m_Peer->Send(&stream, HIGH_PRIORITY, RELIABLE_ORDERED, 0, AddressOrGUID(to), false);
    }

    void SendResult(unsigned char id, const RakNetGUID& target, const SystemAddress& to)
    {
        BitStream stream;
        stream.Write(uint8_t(id));
        stream.Write(target);
        SendTo(stream, to);
    }

    void SendInstruction(const SystemAddress& to, RakNetTime start, SystemAddress other, const RakNetGUID& otherGuid,
                         bool initiator)
    {
        if (initiator && m_Options.hostile == "outside-address")
            other.SetBinaryAddress("10.20.30.40");
        BitStream stream;
        stream.Write(uint8_t(ID_TIMESTAMP));
        stream.Write(uint64_t(start));
        stream.Write(uint8_t(ID_NAT_CONNECT_AT_TIME));
        stream.Write(other);
        if (!(initiator && m_Options.hostile == "short-instruction"))
            stream.Write(otherGuid);
        stream.Write(uint8_t(initiator ? 1 : 0));
        SendTo(stream, to);
    }

    // A connection that leaves: as a target, its initiators learn it; its own pairs go.
    void Forget(const SystemAddress& address)
    {
        m_Guids.erase(address);
        for (size_t i = 0; i < m_Pairs.size();)
        {
            if (m_Pairs[i].target == address)
            {
                SendResult(ID_NAT_CONNECTION_TO_TARGET_LOST, m_Pairs[i].targetGuid, m_Pairs[i].initiator);
                if (m_Options.verbose)
                    LogLine("facilitator: target %s lost during an attempt of %s", address.ToString().c_str(),
                            m_Pairs[i].initiator.ToString().c_str());
            }
            if (m_Pairs[i].target == address || m_Pairs[i].initiator == address)
                m_Pairs.erase(m_Pairs.begin() + long(i));
            else
                ++i;
        }
    }

    void Expire()
    {
        const RakNetTime now = m_Peer->GetTime();
        for (size_t i = 0; i < m_Pairs.size();)
            if (now >= m_Pairs[i].until)
                m_Pairs.erase(m_Pairs.begin() + long(i));
            else
                ++i;
        // The hostile role drops each connection once, a second after it came.
        for (auto it = m_DropAt.begin(); it != m_DropAt.end();)
            if (now >= it->second)
            {
                LogLine("facilitator: dropping the connection of %s", it->first.ToString().c_str());
                m_Peer->CloseConnection(AddressOrGUID(it->first), true);
                Forget(it->first);
                it = m_DropAt.erase(it);
            }
            else
                ++it;
    }

    void Handle(const Packet& packet)
    {
        const int id = packet.length ? packet.data[0] : -1;
        const SystemAddress& sender = packet.systemAddress;
        if (m_Options.verbose)
            LogLine("facilitator: message %d (%u bytes) from %s", id, unsigned(packet.length), sender.ToString().c_str());
        switch (id)
        {
            case ID_NEW_INCOMING_CONNECTION:
                m_Guids[sender] = packet.guid;
                if (m_Options.hostile == "drop-once" && !m_Dropped.count(sender))
                {
                    m_Dropped[sender] = true;
                    m_DropAt[sender] = m_Peer->GetTime() + 1000;
                }
                break;
            case ID_DISCONNECTION_NOTIFICATION:
            case ID_CONNECTION_LOST: Forget(sender); break;
            case ID_PING:
            case ID_UNCONNECTED_DATAGRAM: break;
            case ID_NAT_PUNCHTHROUGH_REQUEST:
            {
                if (packet.length != 9)
                    return Refuse(packet, "a request is 9 bytes");
                BitStream stream(packet.data, packet.length, false);
                uint8_t skip = 0;
                RakNetGUID target;
                stream.Read(skip);
                stream.Read(target);
                size_t pending = 0;
                for (const Pair& pair : m_Pairs)
                    pending += pair.initiator == sender;
                if (pending >= kPairsPerInitiator)
                    return Refuse(packet, "too many attempts at once");
                SystemAddress targetAddress = UNASSIGNED_SYSTEM_ADDRESS;
                for (const auto& connection : m_Guids)
                    if (connection.second == target && connection.first != sender)
                        targetAddress = connection.first;
                if (targetAddress.IsUnassigned())
                {
                    SendResult(ID_NAT_TARGET_NOT_CONNECTED, target, sender);
                    if (m_Options.verbose)
                        LogLine("facilitator: target %s of %s is not connected", target.ToString().c_str(),
                                sender.ToString().c_str());
                    break;
                }
                const RakNetTime start = m_Peer->GetTime() + RakNetTime(m_Options.punchDelayMS);
                m_Pairs.push_back({sender, targetAddress, target, start + NatPunchthroughClient::kAttemptMS});
                SendInstruction(targetAddress, start, sender, packet.guid, false);
                SendInstruction(sender, start, targetAddress, target, true);
                if (m_Options.verbose)
                    LogLine("facilitator: punch between %s and %s in %d ms", sender.ToString().c_str(),
                            targetAddress.ToString().c_str(), m_Options.punchDelayMS);
                break;
            }
            default: Refuse(packet, "not a facilitator message"); break;
        }
    }

    const Options& m_Options;
    RakPeerInterface* m_Peer = nullptr;
    std::map<SystemAddress, RakNetGUID> m_Guids;
    std::vector<Pair> m_Pairs;
    std::map<SystemAddress, bool> m_Dropped;
    std::map<SystemAddress, RakNetTime> m_DropAt;
};
} // namespace

int RunFacilitator(const Options& options)
{
    Facilitator facilitator(options);
    if (!facilitator.Start())
        return 1;
    ReportPort(facilitator.Port());
    facilitator.Run();
    return 0;
}
} // namespace NetServices
