// The connection tester: public-address tests (253: connect back to the requester's port; 254 when
// that fails) and NAT-type detection (see Platform/NetworkKit/NatTypeDetection.h) with a second
// port (the service port + 1) and a second address on the service port, both plain UDP sockets.

#include "Platform/NetworkKit/BitStream.h"
#include "Platform/NetworkKit/MessageIdentifiers.h"
#include "Platform/NetworkKit/NatTypeDetection.h"
#include "Platform/NetworkKit/RakPeerInterface.h"
#include "Tools/NetServices/NetServices.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <map>
#include <thread>
#include <vector>

using namespace NetworkKit;

namespace NetServices
{
namespace
{
const unsigned char ID_CONNECTION_TEST_REQUEST = 253;
const unsigned char ID_CONNECTION_TEST_PORT_BLOCKED = 254;
// The kit's unconnected datagram: its marker, kind 3 (a plug-in's bytes).
const unsigned char kDatagramHeader[5] = {0x7F, 'V', 'N', 'K', 3};
// Attempts of a connect back (500 ms apart): a blocked port is reported within 3 s.
const unsigned kConnectBackAttempts = 6;

int OpenUdp(const std::string& address, int port)
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in bound{};
    bound.sin_family = AF_INET;
    bound.sin_port = htons(uint16_t(port));
    if (inet_pton(AF_INET, address.c_str(), &bound.sin_addr) != 1 ||
        bind(fd, reinterpret_cast<sockaddr*>(&bound), sizeof(bound)) != 0)
    {
        close(fd);
        return -1;
    }
    return fd;
}

void SendProbe(int fd, const SystemAddress& target, uint8_t index)
{
    if (fd < 0 || (ntohl(target.binaryAddress) >> 24) != 127)
        return;
    unsigned char datagram[sizeof(kDatagramHeader) + 5];
    std::memcpy(datagram, kDatagramHeader, sizeof(kDatagramHeader));
    std::memcpy(datagram + sizeof(kDatagramHeader), kNatServiceProbe, 4);
    datagram[sizeof(kDatagramHeader) + 4] = index;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = target.binaryAddress;
    to.sin_port = htons(target.port);
    sendto(fd, datagram, sizeof(datagram), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
}

struct PortProbe
{
    uint32_t host = 0;
    uint16_t port = 0;
    std::chrono::steady_clock::time_point when;
};

class Tester
{
public:
    explicit Tester(const Options& options) : m_Options(options) {}
    ~Tester() { Close(); }

    // Port 0: a free service port whose second port (and second address) can be bound as well;
    // a few ports are tried.
    bool Start()
    {
        const int attempts = m_Options.port == 0 ? 20 : 1;
        for (int attempt = 1; attempt <= attempts; ++attempt)
        {
            if (StartOn(attempt == attempts))
                return true;
            Close();
        }
        return false;
    }

    int Port() const { return m_Port; }

    void Run() { ServePackets(*m_Peer, [this](Packet& packet) { Handle(packet); }, [this] { return ReadPortProbes(); }); }

private:
    bool StartOn(bool last)
    {
        m_Peer = StartListening(m_Options, 64, "tester");
        if (!m_Peer)
            return false;
        m_Port = m_Peer->GetInternalID().port;
        m_SecondPort = m_Port < 65535 ? OpenUdp(m_Options.address, m_Port + 1) : -1;
        if (m_SecondPort < 0)
        {
            if (last)
                LogLine("tester: cannot bind the second port %s:%d", m_Options.address.c_str(), m_Port + 1);
            return false;
        }
        if (!m_Options.secondAddress.empty())
        {
            m_SecondAddress = OpenUdp(m_Options.secondAddress, m_Port);
            if (m_SecondAddress < 0)
            {
                if (last)
                    LogLine("tester: cannot bind the second address %s:%d", m_Options.secondAddress.c_str(), m_Port);
                return false;
            }
        }
        return true;
    }

    void Close()
    {
        if (m_SecondPort >= 0)
            close(m_SecondPort);
        if (m_SecondAddress >= 0)
            close(m_SecondAddress);
        m_SecondPort = m_SecondAddress = -1;
        if (m_Peer)
            RakPeerInterface::DestroyInstance(m_Peer);
        m_Peer = nullptr;
    }

    void Refuse(const Packet& packet, const char* why)
    {
        LogLine("tester: refused message %d (%u bytes) from %s: %s; closing the connection",
                packet.length ? packet.data[0] : -1, unsigned(packet.length), packet.systemAddress.ToString().c_str(), why);
        m_Peer->CloseConnection(AddressOrGUID(packet.systemAddress), true);
        m_Sessions.erase(packet.systemAddress);
    }

    void Handle(const Packet& packet)
    {
        const int id = packet.length ? packet.data[0] : -1;
        const SystemAddress& sender = packet.systemAddress;
        if (m_Options.verbose)
            LogLine("tester: message %d (%u bytes) from %s", id, unsigned(packet.length), sender.ToString().c_str());
        switch (id)
        {
            case ID_NEW_INCOMING_CONNECTION:
            case ID_PING: break;
            case ID_DISCONNECTION_NOTIFICATION:
            case ID_CONNECTION_LOST: m_Sessions.erase(sender); break;
            case ID_CONNECTION_REQUEST_ACCEPTED:
            {
                // A connect back got through: the requester's port is reachable; its manager has
                // seen this service connect. Close at once.
                auto back = m_ConnectBacks.find(sender);
                if (back != m_ConnectBacks.end())
                    m_ConnectBacks.erase(back);
                m_Peer->CloseConnection(AddressOrGUID(sender), true);
                break;
            }
            case ID_CONNECTION_ATTEMPT_FAILED:
            case ID_NO_FREE_INCOMING_CONNECTIONS:
            case ID_INVALID_PASSWORD:
            case ID_ALREADY_CONNECTED:
            {
                auto back = m_ConnectBacks.find(sender);
                if (back == m_ConnectBacks.end())
                    break;
                const SystemAddress requester = back->second;
                m_ConnectBacks.erase(back);
                const unsigned char blocked = ID_CONNECTION_TEST_PORT_BLOCKED;
                m_Peer->Send(reinterpret_cast<const char*>(&blocked), 1, HIGH_PRIORITY, RELIABLE_ORDERED, 0,
                             AddressOrGUID(requester), false);
                break;
            }
            case ID_CONNECTION_TEST_REQUEST:
            {
                if (packet.length != 5)
                    return Refuse(packet, "a test request is 5 bytes");
                BitStream stream(packet.data, packet.length, false);
                uint8_t skip = 0;
                uint32_t port = 0;
                stream.Read(skip);
                stream.Read(port);
                if (port == 0 || port > 65535)
                    return Refuse(packet, "the port is out of range");
                SystemAddress target = sender;
                target.port = uint16_t(port);
                if (m_ConnectBacks.count(target))
                    break;
                if (m_Options.hostile == "port-blocked")
                {
                    const unsigned char blocked = ID_CONNECTION_TEST_PORT_BLOCKED;
                    m_Peer->Send(reinterpret_cast<const char*>(&blocked), 1, HIGH_PRIORITY, RELIABLE_ORDERED, 0,
                                 AddressOrGUID(sender), false);
                    break;
                }
                if (!m_Peer->Connect(target.ToString(false).c_str(), target.port, nullptr, 0, 0, kConnectBackAttempts, 500))
                    return Refuse(packet, "cannot connect back");
                m_ConnectBacks[target] = sender;
                break;
            }
            case ID_NAT_TYPE_DETECTION_REQUEST:
            {
                if (packet.length != 7)
                    return Refuse(packet, "a detection request is 7 bytes");
                BitStream stream(packet.data, packet.length, false);
                uint8_t skip = 0;
                Session session;
                stream.Read(skip);
                stream.Read(session.internal);
                m_Sessions[sender] = session;
                SendProbe(m_SecondPort, sender, 1);
                SendProbe(m_SecondAddress, sender, 2);
                break;
            }
            case ID_NAT_TYPE_DETECTION_REPORT:
            {
                auto session = m_Sessions.find(sender);
                if (session == m_Sessions.end())
                    return Refuse(packet, "a report without a request");
                if (packet.length != 2 || packet.data[1] > 3)
                    return Refuse(packet, "a report is 2 bytes with a mask below 4");
                NatObservations observations;
                observations.reportedInternal = session->second.internal;
                observations.seenAtServicePort = sender;
                observations.portSeenAtSecondPort = PortSeenAtSecondPort(sender);
                observations.secondPortProbeArrived = (packet.data[1] & 1) != 0;
                observations.secondAddressProbeArrived = (packet.data[1] & 2) != 0;
                m_Sessions.erase(session);
                uint8_t type = uint8_t(ClassifyNatType(observations));
                if (m_Options.hostile == "nat-type-5")
                    type = 5;
                else if (m_Options.hostile == "nat-type-255")
                    type = 255;
                const unsigned char reply[2] = {ID_NAT_TYPE_DETECTION_RESULT, type};
                m_Peer->Send(reinterpret_cast<const char*>(reply), 2, HIGH_PRIORITY, RELIABLE_ORDERED, 0,
                             AddressOrGUID(sender), false);
                if (m_Options.verbose)
                    LogLine("tester: NAT type %u for %s", unsigned(type), sender.ToString().c_str());
                break;
            }
            case ID_UNCONNECTED_DATAGRAM: break;
            default: Refuse(packet, "not a connection-tester message"); break;
        }
    }

    // Reads the port probes on the second port; true when one came.
    bool ReadPortProbes()
    {
        bool any = false;
        for (;;)
        {
            unsigned char datagram[64];
            sockaddr_in from{};
            socklen_t fromLength = sizeof(from);
            const ssize_t n = recvfrom(m_SecondPort, datagram, sizeof(datagram), 0, reinterpret_cast<sockaddr*>(&from),
                                       &fromLength);
            if (n < 0)
                return any;
            any = true;
            if (size_t(n) != sizeof(kDatagramHeader) + 4 || std::memcmp(datagram, kDatagramHeader, 5) != 0 ||
                std::memcmp(datagram + 5, kNatClientProbe, 4) != 0)
            {
                LogLine("tester: refused a datagram of %d bytes on the second port", int(n));
                continue;
            }
            const auto now = std::chrono::steady_clock::now();
            // Keeps the last 64 probes of the last 10 s.
            while (!m_PortProbes.empty() && (m_PortProbes.size() >= 64 || now - m_PortProbes.front().when > std::chrono::seconds(10)))
                m_PortProbes.erase(m_PortProbes.begin());
            m_PortProbes.push_back({from.sin_addr.s_addr, ntohs(from.sin_port), now});
        }
    }

    // The source port the second port saw from the client's host: the client's own port when it
    // is among them, else the latest, 0 when none came.
    uint16_t PortSeenAtSecondPort(const SystemAddress& client) const
    {
        uint16_t latest = 0;
        for (const PortProbe& probe : m_PortProbes)
            if (probe.host == client.binaryAddress)
            {
                if (probe.port == client.port)
                    return probe.port;
                latest = probe.port;
            }
        return latest;
    }

    struct Session
    {
        SystemAddress internal;
    };

    const Options& m_Options;
    RakPeerInterface* m_Peer = nullptr;
    int m_Port = 0;
    int m_SecondPort = -1;
    int m_SecondAddress = -1;
    std::map<SystemAddress, Session> m_Sessions;
    std::map<SystemAddress, SystemAddress> m_ConnectBacks;
    std::vector<PortProbe> m_PortProbes;
};
} // namespace

int RunConnectionTester(const Options& options)
{
    Tester tester(options);
    if (!tester.Start())
        return 1;
    ReportPort(tester.Port());
    tester.Run();
    return 0;
}
} // namespace NetServices
