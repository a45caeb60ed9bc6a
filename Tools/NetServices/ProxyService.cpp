// The relay proxy: servers and clients connect to it (with its password, when one is set).
// - A server's 136 (u8 136, u32 1) is answered with 136, u32 proxy version, u16 relayed port: the
//   next free port of the pool (the service port + 1 onwards, --relay-ports of them), 0 when none
//   is left or the server's address (its host, whatever the port) holds a quarter of the pool
//   already (at least one port each). The port names the server for clients: proxy address and
//   that port.
// - A client's 132 (u8 132, u32 1, server address, bit password present [u32 length, bytes],
//   bit use NAT, u32 1) names a server by its relayed identity or by its own address as the proxy
//   sees it; the proxy then hands the server 135, client address, 131, u32 proxy version.
// - A client's 133 + message reaches its server as 135, client address, message; a server's 134,
//   client address, message reaches that client as the message. A relayed client that leaves
//   reaches its server as 135, client address, 19; a server that leaves closes its clients.
// The game password a client sends is kept, not checked: the messages give the server no way to
// see it.

#include "Platform/NetworkKit/BitStream.h"
#include "Platform/NetworkKit/MessageIdentifiers.h"
#include "Platform/NetworkKit/RakPeerInterface.h"
#include "Tools/NetServices/NetServices.h"

#include <chrono>
#include <map>
#include <set>
#include <thread>
#include <vector>

using namespace NetworkKit;

namespace NetServices
{
namespace
{
const unsigned char ID_PROXY_CLIENT_SETUP = 132;
const unsigned char ID_PROXY_RELAYED = 135;
const unsigned char ID_PROXY_SERVER_SETUP = 136;
const unsigned char ID_CLIENT_HELLO = 131;
const uint32_t kProxyVersion = 2;
const uint32_t kMaxPasswordBytes = 256;
const size_t kClientsPerServer = 64;

class Proxy
{
public:
    explicit Proxy(const Options& options) : m_Options(options) {}
    ~Proxy()
    {
        if (m_Peer)
            RakPeerInterface::DestroyInstance(m_Peer);
    }

    bool Start()
    {
        m_Peer = StartListening(m_Options, 128, "proxy");
        if (!m_Peer)
            return false;
        if (!m_Options.password.empty())
            m_Peer->SetIncomingPassword(m_Options.password.data(), int(m_Options.password.size()));
        m_Self = m_Peer->GetInternalID();
        return true;
    }

    int Port() const { return m_Self.port; }

    void Run() { ServePackets(*m_Peer, [this](Packet& packet) { Handle(packet); }); }

private:
    void Refuse(const Packet& packet, const char* why)
    {
        LogLine("proxy: refused message %d (%u bytes) from %s: %s; closing the connection",
                packet.length ? packet.data[0] : -1, unsigned(packet.length), packet.systemAddress.ToString().c_str(), why);
        m_Peer->CloseConnection(AddressOrGUID(packet.systemAddress), true);
        Leave(packet.systemAddress);
    }

    void SendTo(const unsigned char* data, size_t length, const SystemAddress& to)
    {
        m_Peer->Send(reinterpret_cast<const char*>(data), int(length), HIGH_PRIORITY, RELIABLE_ORDERED, 0,
                     AddressOrGUID(to), false);
    }

    // 135, the client's address, then the bytes.
    void Relay(const SystemAddress& server, const SystemAddress& client, const unsigned char* data, size_t length)
    {
        BitStream stream;
        stream.Write(uint8_t(ID_PROXY_RELAYED));
        stream.Write(client);
        stream.Write(reinterpret_cast<const char*>(data), unsigned(length));
        m_Peer->Send(&stream, HIGH_PRIORITY, RELIABLE_ORDERED, 0, AddressOrGUID(server), false);
    }

    void Leave(const SystemAddress& address)
    {
        auto client = m_Clients.find(address);
        if (client != m_Clients.end())
        {
            const unsigned char gone = ID_DISCONNECTION_NOTIFICATION;
            Relay(client->second, address, &gone, 1);
            m_Clients.erase(client);
        }
        auto server = m_Servers.find(address);
        if (server != m_Servers.end())
        {
            for (auto it = m_Clients.begin(); it != m_Clients.end();)
                if (it->second == address)
                {
                    m_Peer->CloseConnection(AddressOrGUID(it->first), true);
                    it = m_Clients.erase(it);
                }
                else
                    ++it;
            m_UsedPorts.erase(server->second);
            m_Servers.erase(server);
        }
    }

    // The server a client names: its relayed identity or its own address.
    bool FindServer(const SystemAddress& named, SystemAddress& server) const
    {
        for (const auto& entry : m_Servers)
            if (entry.first == named || (named.binaryAddress == m_Self.binaryAddress && named.port == entry.second))
            {
                server = entry.first;
                return true;
            }
        return false;
    }

    void ServerSetup(const Packet& packet)
    {
        const SystemAddress& sender = packet.systemAddress;
        if (packet.length != 5)
            return Refuse(packet, "a relay request is 5 bytes");
        if (m_Clients.count(sender))
            return Refuse(packet, "a relayed client asks for a relay port");
        uint16_t port = 0;
        auto known = m_Servers.find(sender);
        size_t held = 0;
        for (const auto& server : m_Servers)
            held += server.first.binaryAddress == sender.binaryAddress;
        const size_t share = m_Options.relayPorts / 4 > 1 ? size_t(m_Options.relayPorts / 4) : 1;
        if (known != m_Servers.end())
            port = known->second;
        else if (held >= share)
            LogLine("proxy: no relay port for %s: its address holds %zu of the %d ports", sender.ToString().c_str(), held,
                    m_Options.relayPorts);
        else
            for (int i = 1; i <= m_Options.relayPorts && m_Self.port + i <= 65535; ++i)
                if (!m_UsedPorts.count(uint16_t(m_Self.port + i)))
                {
                    port = uint16_t(m_Self.port + i);
                    m_UsedPorts.insert(port);
                    m_Servers[sender] = port;
                    break;
                }
        BitStream reply;
        reply.Write(uint8_t(ID_PROXY_SERVER_SETUP));
        reply.Write(kProxyVersion);
        // The hostile role leaves the port out.
        if (m_Options.hostile != "short-setup")
            reply.Write(port);
        m_Peer->Send(&reply, HIGH_PRIORITY, RELIABLE_ORDERED, 0, AddressOrGUID(sender), false);
        if (m_Options.verbose)
            LogLine("proxy: relay port %u for %s", unsigned(port), sender.ToString().c_str());
    }

    void ClientSetup(const Packet& packet)
    {
        const SystemAddress& sender = packet.systemAddress;
        BitStream stream(packet.data, packet.length, false);
        uint8_t skip = 0;
        uint32_t one = 0, length = 0, trailer = 0;
        SystemAddress named;
        bool hasPassword = false, useNat = false;
        if (!stream.Read(skip) || !stream.Read(one) || !stream.Read(named) || !stream.Read(hasPassword))
            return Refuse(packet, "an unreadable client setup");
        std::string password;
        if (hasPassword)
        {
            if (!stream.Read(length) || length > kMaxPasswordBytes || length > stream.GetNumberOfUnreadBits() / 8)
                return Refuse(packet, "a password beyond the packet");
            password.resize(length);
            if (length && !stream.Read(&password[0], length))
                return Refuse(packet, "a password beyond the packet");
        }
        if (!stream.Read(useNat) || !stream.Read(trailer) || stream.GetNumberOfUnreadBits() >= 8)
            return Refuse(packet, "an unreadable client setup");
        if (m_Servers.count(sender) || m_Clients.count(sender))
            return Refuse(packet, "already set up");
        SystemAddress server;
        if (!FindServer(named, server))
            return Refuse(packet, "no relayed server of that address");
        size_t clients = 0;
        for (const auto& entry : m_Clients)
            clients += entry.second == server;
        if (clients >= kClientsPerServer)
            return Refuse(packet, "the server has too many relayed clients");
        m_Clients[sender] = server;
        BitStream hello;
        hello.Write(uint8_t(ID_CLIENT_HELLO));
        hello.Write(kProxyVersion);
        Relay(server, sender, hello.GetData(), hello.GetNumberOfBytesUsed());
        if (m_Options.verbose)
            LogLine("proxy: client %s relayed to %s", sender.ToString().c_str(), server.ToString().c_str());
    }

    void Handle(const Packet& packet)
    {
        const int id = packet.length ? packet.data[0] : -1;
        const SystemAddress& sender = packet.systemAddress;
        if (m_Options.verbose)
            LogLine("proxy: message %d (%u bytes) from %s", id, unsigned(packet.length), sender.ToString().c_str());
        switch (id)
        {
            case ID_NEW_INCOMING_CONNECTION:
            case ID_PING:
            case ID_UNCONNECTED_DATAGRAM: break;
            case ID_DISCONNECTION_NOTIFICATION:
            case ID_CONNECTION_LOST: Leave(sender); break;
            case ID_PROXY_SERVER_SETUP: ServerSetup(packet); break;
            case ID_PROXY_CLIENT_SETUP: ClientSetup(packet); break;
            case ID_RELAY_FROM_CLIENT:
            {
                auto client = m_Clients.find(sender);
                if (client == m_Clients.end())
                    return Refuse(packet, "a relayed message before the client setup");
                if (packet.length < 2)
                    return Refuse(packet, "an empty relayed message");
                Relay(client->second, sender, packet.data + 1, packet.length - 1);
                break;
            }
            case ID_RELAY_FROM_SERVER:
            {
                if (!m_Servers.count(sender))
                    return Refuse(packet, "a relayed message from no relayed server");
                BitStream stream(packet.data, packet.length, false);
                uint8_t skip = 0;
                SystemAddress client;
                if (!stream.Read(skip) || !stream.Read(client) || packet.length < 8)
                    return Refuse(packet, "a relayed message without its client or body");
                auto it = m_Clients.find(client);
                if (it == m_Clients.end() || it->second != sender)
                {
                    // A client that left a moment ago: only logged.
                    LogLine("proxy: dropped a message of %s for %s, not its relayed client", sender.ToString().c_str(),
                            client.ToString().c_str());
                    break;
                }
                SendTo(packet.data + 7, packet.length - 7, client);
                break;
            }
            default: Refuse(packet, "not a proxy message"); break;
        }
    }

    const Options& m_Options;
    RakPeerInterface* m_Peer = nullptr;
    SystemAddress m_Self;
    std::map<SystemAddress, uint16_t> m_Servers;       // relayed server -> its relay port
    std::map<SystemAddress, SystemAddress> m_Clients;  // relayed client -> its server
    std::set<uint16_t> m_UsedPorts;
};
} // namespace

int RunProxy(const Options& options)
{
    Proxy proxy(options);
    if (!proxy.Start())
        return 1;
    ReportPort(proxy.Port());
    proxy.Run();
    return 0;
}
} // namespace NetServices
