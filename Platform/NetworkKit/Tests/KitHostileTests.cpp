// Hostile peers on loopback (from 127.0.0.9) while two honest clients exchange reliable-ordered
// traffic with the server: each case must end with the hostile peer refused or dropped, the
// honest sequences complete and in order, the honest clients still connected, and the server's
// waiting data bounded.

#include "Platform/NetworkKit/KitENet.h"
#include "Platform/NetworkKit/Tests/KitTestSupport.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Tests/LogRecorder.h"
#include "Runtime/Core/Threads/Thread.h"

#include <gtest/gtest.h>
#include <enet/enet.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <random>
#include <string>

using namespace kittest;

namespace
{
const char* const kHostileHost = "127.0.0.9";

// A bare ENet host on the hostile address that speaks as much of the kit's protocol as a case
// needs.
struct RawClient
{
    ENetHost* host = nullptr;
    std::vector<ENetPeer*> peers;

    explicit RawClient(size_t peerCount = 1, const char* from = kHostileHost)
    {
        AcquireENet();
        ENetAddress address;
        enet_address_set_host_ip(&address, from);
        address.port = 0;
        host = enet_host_create(&address, peerCount, kKitChannelCount, 0, 0);
    }
    ~RawClient()
    {
        if (host)
        {
            for (size_t i = 0; i < host->peerCount; ++i)
                enet_peer_reset(&host->peers[i]);
            enet_host_destroy(host);
        }
        ReleaseENet();
    }
    ENetPeer* Connect(unsigned short port, unsigned int word = kKitProtocolWord)
    {
        ENetAddress address;
        enet_address_set_host_ip(&address, "127.0.0.1");
        address.port = port;
        ENetPeer* peer = enet_host_connect(host, &address, kKitChannelCount, word);
        if (peer)
            peers.push_back(peer);
        return peer;
    }
    // Services for the time; counts connects, disconnects and control bytes received.
    int connects = 0, disconnects = 0;
    std::vector<std::vector<unsigned char>> control;
    void Service(double seconds)
    {
        const double end = Now() + seconds;
        ENetEvent event;
        do
        {
            while (enet_host_service(host, &event, 1) > 0)
            {
                if (event.type == ENET_EVENT_TYPE_CONNECT)
                    ++connects;
                else if (event.type == ENET_EVENT_TYPE_DISCONNECT)
                    ++disconnects;
                else if (event.type == ENET_EVENT_TYPE_RECEIVE)
                {
                    if (event.channelID == kKitControlChannel)
                        control.emplace_back(event.packet->data, event.packet->data + event.packet->dataLength);
                    enet_packet_destroy(event.packet);
                }
            }
        } while (Now() < end);
    }
    bool WaitConnected(ENetPeer* peer, double seconds)
    {
        const double end = Now() + seconds;
        while (Now() < end && peer->state != ENET_PEER_STATE_CONNECTED)
            Service(0.01);
        return peer->state == ENET_PEER_STATE_CONNECTED;
    }
    void Send(ENetPeer* peer, int channel, const void* data, size_t length, bool reliable = true)
    {
        enet_peer_send(peer, enet_uint8(channel), enet_packet_create(data, length, reliable ? ENET_PACKET_FLAG_RELIABLE : 0));
    }
};

// The kit's hello, built as the kit's client builds it.
std::vector<unsigned char> Hello(uint64_t guid, const std::string& password, const SystemAddress& dialled)
{
    BitStream s;
    s.Write(uint8_t(kKitHello));
    s.Write(guid);
    s.Write(uint16_t(password.size()));
    s.Write(password.data(), unsigned(password.size()));
    s.Write(dialled);
    return std::vector<unsigned char>(s.GetData(), s.GetData() + s.GetNumberOfBytesUsed());
}

class KitHostile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GetMemoryManager().SetLiveAllocationCounting(true);
        liveAtStart = GetMemoryManager().GetLiveAllocationCount(kMemNetwork);
        server = StartPeer("127.0.0.1", 32, 24);
        honest[0] = StartPeer("127.0.0.2", 2, 0, 501);
        honest[1] = StartPeer("127.0.0.3", 2, 0, 502);
        ASSERT_TRUE(server && honest[0] && honest[1]);
        ASSERT_TRUE(ConnectPair(*honest[0], *server));
        ASSERT_TRUE(ConnectPair(*honest[1], *server));
        at = server->GetInternalID();
    }

    // Each honest client sends a batch of its sequence; the server's packets are read and checked.
    void Exchange(int batch = 20)
    {
        for (int h = 0; h < 2; ++h)
            for (int i = 0; i < batch; ++i)
            {
                const std::vector<char> m = SequencedMessage(uint32_t(h), sent[h]++);
                ASSERT_TRUE(honest[h]->Send(m.data(), int(m.size()), HIGH_PRIORITY, RELIABLE_ORDERED, 0, at, false));
            }
        Pump(0.05);
    }

    void Pump(double seconds)
    {
        ReceiveUntil(*server, [&](Packet& p) {
            Note(p);
            return false;
        }, seconds);
    }

    // Checks the honest sequences and counts what the server announced.
    void Note(const Packet& p)
    {
        uint32_t tag, sequence;
        if (ParseSequenced(p, tag, sequence) && tag < 2)
        {
            ordered = ordered && sequence == next[tag];
            next[tag] = sequence + 1;
        }
        else if (p.data[0] == ID_CONNECTION_LOST || p.data[0] == ID_DISCONNECTION_NOTIFICATION)
            lostAddresses.push_back(p.systemAddress);
        else if (p.data[0] == ID_NEW_INCOMING_CONNECTION)
            ++newConnections;
    }

    void ExpectHonestIntact()
    {
        Exchange();
        const double end = Now() + 10;
        while ((next[0] != sent[0] || next[1] != sent[1]) && Now() < end)
            Pump(0.05);
        EXPECT_TRUE(ordered);
        EXPECT_EQ(next[0], sent[0]);
        EXPECT_EQ(next[1], sent[1]);
        for (int h = 0; h < 2; ++h)
        {
            EXPECT_TRUE(honest[h]->IsConnected(at)) << h;
            EXPECT_EQ(server->GetGuidFromSystemAddress(honest[h]->GetInternalID()), RakNetGUID(501 + h));
        }
        for (const SystemAddress& lost : lostAddresses)
            EXPECT_EQ(lost.ToString(false), kHostileHost);
    }

    // Whatever the hostile peer did, every block of the kit is given back with the peers.
    void TearDown() override
    {
        honest[0].reset();
        honest[1].reset();
        server.reset();
        EXPECT_EQ(GetMemoryManager().GetLiveAllocationCount(kMemNetwork), liveAtStart);
        GetMemoryManager().SetLiveAllocationCounting(false);
    }

    int64_t liveAtStart = 0;
    PeerPtr server;
    PeerPtr honest[2];
    SystemAddress at;
    uint32_t sent[2] = {0, 0}, next[2] = {0, 0};
    bool ordered = true;
    int newConnections = 0;
    std::vector<SystemAddress> lostAddresses;
};

TEST_F(KitHostile, RandomDatagramsAndForgedPeerNumbersAreIgnored)
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in from = {};
    from.sin_family = AF_INET;
    inet_pton(AF_INET, kHostileHost, &from.sin_addr);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof(from)), 0);
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(0x7F000001u);
    to.sin_port = htons(at.port);
    std::mt19937 random(53);
    std::vector<unsigned char> datagram(1500);
    for (int i = 0; i < 10000; ++i)
    {
        const size_t length = random() % 1501;
        for (size_t k = 0; k < length; ++k)
            datagram[k] = uint8_t(random());
        // Every fourth carries the honest peers' ENet peer number (0 or 1) with each session.
        if (i % 4 == 0 && length >= 2)
        {
            const uint16_t field = uint16_t((i / 4) % 2) | uint16_t(((i / 8) % 4) << 12) | 0x8000;
            datagram[0] = uint8_t(field >> 8);
            datagram[1] = uint8_t(field);
        }
        sendto(fd, datagram.data(), length, 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
        if (i % 500 == 0)
            Exchange(5);
    }
    close(fd);
    ExpectHonestIntact();
    EXPECT_EQ(server->NumberOfConnections(), 2);
}

TEST_F(KitHostile, BadHandshakesAreRefusedOrDropped)
{
    const std::vector<unsigned char> good = Hello(777, "", SystemAddress("127.0.0.1", at.port));
    // A wrong protocol word: dropped before any handshake.
    {
        RawClient raw;
        raw.Connect(at.port, 0x12345678);
        raw.Service(0.5);
        EXPECT_GE(raw.disconnects, raw.connects > 0 ? 1 : 0);
    }
    Exchange();
    // Truncated at every byte: each dropped, none announced.
    for (size_t cut = 0; cut < good.size(); ++cut)
    {
        RawClient raw;
        ENetPeer* peer = raw.Connect(at.port);
        ASSERT_TRUE(raw.WaitConnected(peer, 5));
        raw.Send(peer, kKitControlChannel, good.data(), cut ? cut : 1);
        raw.Service(0.1);
        EXPECT_TRUE(raw.control.empty() || raw.control[0][0] == kKitRefuse) << cut;
        if (cut % 8 == 0)
            Exchange(5);
    }
    // A password of 10^6 bytes (its 16-bit count cannot hold it): dropped, never accepted; one
    // of 60,000 bytes (past the longest password): refused as invalid.
    {
        RawClient raw;
        ENetPeer* peer = raw.Connect(at.port);
        ASSERT_TRUE(raw.WaitConnected(peer, 5));
        const std::vector<unsigned char> hello = Hello(778, std::string(1000000, 'p'), SystemAddress("127.0.0.1", at.port));
        raw.Send(peer, kKitControlChannel, hello.data(), hello.size());
        const double end = Now() + 5;
        while (Now() < end && peer->state != ENET_PEER_STATE_DISCONNECTED)
            raw.Service(0.05);
        EXPECT_EQ(peer->state, ENET_PEER_STATE_DISCONNECTED);
        EXPECT_TRUE(raw.control.empty());
    }
    {
        RawClient raw;
        ENetPeer* peer = raw.Connect(at.port);
        ASSERT_TRUE(raw.WaitConnected(peer, 5));
        const std::vector<unsigned char> hello = Hello(779, std::string(60000, 'p'), SystemAddress("127.0.0.1", at.port));
        raw.Send(peer, kKitControlChannel, hello.data(), hello.size());
        raw.Service(1.0);
        ASSERT_FALSE(raw.control.empty());
        EXPECT_EQ(raw.control[0], (std::vector<unsigned char>{kKitRefuse, ID_INVALID_PASSWORD}));
    }
    // A GUID forged to equal an honest peer's: refused as already connected.
    {
        RawClient raw;
        ENetPeer* peer = raw.Connect(at.port);
        ASSERT_TRUE(raw.WaitConnected(peer, 5));
        const std::vector<unsigned char> hello = Hello(501, "", SystemAddress("127.0.0.1", at.port));
        raw.Send(peer, kKitControlChannel, hello.data(), hello.size());
        raw.Service(0.5);
        ASSERT_FALSE(raw.control.empty());
        EXPECT_EQ(raw.control[0], (std::vector<unsigned char>{kKitRefuse, ID_ALREADY_CONNECTED}));
    }
    // Garbage control messages after acceptance: the peer is dropped, logged once.
    {
        LogRecorder log;
        RawClient raw;
        ENetPeer* peer = raw.Connect(at.port);
        ASSERT_TRUE(raw.WaitConnected(peer, 5));
        raw.Send(peer, kKitControlChannel, good.data(), good.size());
        raw.Service(0.3);
        ASSERT_FALSE(raw.control.empty());
        EXPECT_EQ(raw.control[0][0], kKitAccept);
        const unsigned char garbage[] = {kKitHello, 1, 2, 3};
        raw.Send(peer, kKitControlChannel, garbage, sizeof(garbage));
        raw.Send(peer, kKitControlChannel, garbage, sizeof(garbage));
        raw.Service(0.5);
        Pump(0.2);
        EXPECT_EQ(lostAddresses.size(), 1u);
        EXPECT_EQ(log.Count("a malformed control message"), 1u);
    }
    EXPECT_EQ(newConnections, 1);
    ExpectHonestIntact();
    EXPECT_EQ(server->NumberOfConnections(), 2);
}

TEST_F(KitHostile, ManyAttemptsFromOneAddressAndUnfinishedHandshakes)
{
    RawClient raw(2000);
    for (int i = 0; i < 2000; ++i)
        raw.Connect(at.port);
    // Every peer that gets through sends a valid hello with its own GUID.
    std::vector<bool> greeted(2000, false);
    const double end = Now() + 3;
    while (Now() < end)
    {
        raw.Service(0.02);
        for (size_t i = 0; i < raw.peers.size(); ++i)
            if (!greeted[i] && raw.peers[i]->state == ENET_PEER_STATE_CONNECTED)
            {
                greeted[i] = true;
                const std::vector<unsigned char> hello = Hello(10000 + i, "", SystemAddress("127.0.0.1", at.port));
                raw.Send(raw.peers[i], kKitControlChannel, hello.data(), hello.size());
            }
        Exchange(2);
    }
    Pump(0.2);
    EXPECT_LE(newConnections, RakPeerInterface::kMaxConnectionsPerAddress);
    EXPECT_GT(newConnections, 0);
    EXPECT_LE(server->NumberOfConnections(), 2 + RakPeerInterface::kMaxConnectionsPerAddress);
    for (ENetPeer* peer : raw.peers)
        enet_peer_reset(peer);

    // A peer that connects and never sends its hello is dropped after the handshake's 3 s.
    RawClient silent(1, "127.0.0.10");
    ENetPeer* peer = silent.Connect(at.port);
    ASSERT_TRUE(silent.WaitConnected(peer, 5));
    const double start = Now();
    while (Now() - start < 6 && silent.disconnects == 0 && peer->state == ENET_PEER_STATE_CONNECTED)
    {
        silent.Service(0.05);
        Exchange(1);
    }
    EXPECT_LT(Now() - start, 5.5);
    ExpectHonestIntact();
}

TEST_F(KitHostile, OversizedPacketsAndFloodsDropTheSender)
{
    const std::vector<unsigned char> hello = Hello(900, "", SystemAddress("127.0.0.1", at.port));
    {
        RawClient raw;
        raw.host->maximumPacketSize = 8 << 20;
        ENetPeer* peer = raw.Connect(at.port);
        ASSERT_TRUE(raw.WaitConnected(peer, 5));
        raw.Send(peer, kKitControlChannel, hello.data(), hello.size());
        raw.Service(0.3);
        std::vector<unsigned char> big(2 << 20, 7);
        big[0] = ID_USER_PACKET_ENUM;
        raw.Send(peer, 0, big.data(), big.size());
        for (int i = 0; i < 40 && lostAddresses.empty(); ++i)
        {
            raw.Service(0.05);
            Exchange(2);
        }
        EXPECT_EQ(lostAddresses.size(), 1u);
    }
    {
        // The server stops reading while the flood arrives: its waiting data passes 4 MiB.
        RawClient raw;
        ENetPeer* peer = raw.Connect(at.port);
        ASSERT_TRUE(raw.WaitConnected(peer, 5));
        const std::vector<unsigned char> second = Hello(901, "", SystemAddress("127.0.0.1", at.port));
        raw.Send(peer, kKitControlChannel, second.data(), second.size());
        raw.Service(0.3);
        std::vector<unsigned char> chunk(60000, 3);
        chunk[0] = ID_USER_PACKET_ENUM + 5;
        for (int i = 0; i < 120; ++i)
            raw.Send(peer, 0, chunk.data(), chunk.size());
        Exchange(5);
        const double end = Now() + 10;
        while (Now() < end && peer->state == ENET_PEER_STATE_CONNECTED)
            raw.Service(0.05);
        Pump(0.5);
        EXPECT_EQ(lostAddresses.size(), 2u);
    }
    ExpectHonestIntact();
    EXPECT_EQ(server->NumberOfConnections(), 2);
}

TEST_F(KitHostile, UnconnectedPingFloodsGetAtMostTwentyAnswersASecond)
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in from = {};
    from.sin_family = AF_INET;
    inet_pton(AF_INET, kHostileHost, &from.sin_addr);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof(from)), 0);
    timeval wait = {0, 1000};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(0x7F000001u);
    to.sin_port = htons(at.port);
    unsigned char ping[14] = {kKitOfflineMagic[0], kKitOfflineMagic[1], kKitOfflineMagic[2], kKitOfflineMagic[3], 1, 0};
    int answers = 0;
    const double start = Now();
    for (int i = 0; i < 2000; ++i)
    {
        sendto(fd, ping, sizeof(ping), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
        unsigned char answer[64];
        while (recv(fd, answer, sizeof(answer), MSG_DONTWAIT) > 0)
            ++answers;
        Thread::Sleep(0.001);
        if (i % 200 == 0)
            Exchange(3);
    }
    const double took = Now() - start;
    Thread::Sleep(0.05);
    unsigned char answer[64];
    while (recv(fd, answer, sizeof(answer), MSG_DONTWAIT) > 0)
        ++answers;
    close(fd);
    EXPECT_GT(answers, 0);
    EXPECT_LE(answers, RakPeerInterface::kPingAnswersPerSecond * (int(took) + 1));
    ExpectHonestIntact();
}
} // namespace

namespace
{
// 144 CONNECTs from 18 addresses (8 each) that never acknowledge the server's answer, sent anew
// every second: a newcomer still joins within 5 s (ENet alone keeps each such connect for 30 s,
// and 46 of them take every free peer), and one line names each source.
TEST_F(KitHostile, HalfOpenConnectsLeaveRoomForANewcomer)
{
    LogRecorder log;
    const int kSources = 18, kPerSource = 8;
    std::vector<std::unique_ptr<RawClient>> flooders;
    std::vector<std::string> sources;
    for (int a = 0; a < kSources; ++a)
    {
        sources.push_back("127.0.0." + std::to_string(20 + a));
        flooders.emplace_back(new RawClient(kPerSource, sources.back().c_str()));
        ASSERT_NE(flooders.back()->host, nullptr);
    }
    // Each burst forgets the last one's peers locally (the server still waits for them) and sends
    // fresh CONNECTs; the flooders never read, so nothing is acknowledged.
    const auto burst = [&] {
        for (auto& raw : flooders)
        {
            for (ENetPeer* peer : raw->peers)
                enet_peer_reset(peer);
            raw->peers.clear();
            for (int i = 0; i < kPerSource; ++i)
                raw->Connect(at.port);
            enet_host_flush(raw->host);
        }
    };
    burst();
    Pump(0.2);
    PeerPtr newcomer = StartPeer("127.0.0.4", 2, 0, 503);
    ASSERT_TRUE(newcomer);
    const double start = Now();
    double lastBurst = start;
    ASSERT_TRUE(newcomer->Connect("127.0.0.1", at.port, nullptr, 0, 0, 20, 500));
    bool joined = false;
    while (!joined && Now() - start < 5)
    {
        joined = WaitForID(*newcomer, ID_CONNECTION_REQUEST_ACCEPTED, 0.02);
        if (Now() - lastBurst >= 1)
        {
            burst();
            lastBurst = Now();
        }
        Pump(0.01);
    }
    const double joinSeconds = Now() - start;
    EXPECT_TRUE(joined) << "the newcomer did not join within 5 s";
    std::printf("the newcomer joined after %.3f s\n", joinSeconds);
    // Every source is named in a line about its closed connects.
    std::vector<std::string> unnamed;
    const double end = Now() + 5;
    do
    {
        Pump(0.05);
        unnamed.clear();
        const std::vector<std::string> messages = log.Messages();
        for (const std::string& source : sources)
        {
            bool named = false;
            for (const std::string& m : messages)
                named = named || (m.find("did not finish ENet's connect") != std::string::npos &&
                                  m.find("from " + source + " ") != std::string::npos);
            if (!named)
                unnamed.push_back(source);
        }
    } while (!unnamed.empty() && Now() < end);
    EXPECT_TRUE(unnamed.empty()) << unnamed.size() << " sources not named, the first " << unnamed[0];
    newcomer.reset();
    flooders.clear();
    for (const SystemAddress& lost : lostAddresses)
        EXPECT_EQ(lost.ToString(false), "127.0.0.4");
    lostAddresses.clear();
    ExpectHonestIntact();
}

// Unanswered CONNECTs are given up after the handshake's 3 s: the server, which sends its answer
// again 0.5, 1.5, 3.5 and 7.5 s after a CONNECT while it waits, sends nothing from 3.25 s on.
TEST_F(KitHostile, ConnectsLeftInENetsConnectPhaseEndAfterTheHandshakesBound)
{
    std::vector<std::unique_ptr<RawClient>> flooders;
    for (const char* source : {"127.0.0.20", "127.0.0.21"})
    {
        flooders.emplace_back(new RawClient(4, source));
        for (int i = 0; i < 4; ++i)
            ASSERT_NE(flooders.back()->Connect(at.port), nullptr);
        enet_host_flush(flooders.back()->host);
    }
    const double sent = Now();
    // Read past ENet (so nothing is acknowledged): how many datagrams reached the flooders.
    const auto drain = [&] {
        int datagrams = 0;
        unsigned char buffer[1500];
        for (auto& raw : flooders)
            while (recv(raw->host->socket, buffer, sizeof(buffer), MSG_DONTWAIT) > 0)
                ++datagrams;
        return datagrams;
    };
    while (Now() - sent < 3.25)
        Exchange(1);
    EXPECT_GT(drain(), 0) << "the server answered no CONNECT";
    while (Now() - sent < 4.5)
        Exchange(1);
    EXPECT_EQ(drain(), 0) << "the server still answers the CONNECTs 3.25 to 4.5 s after them";
    ExpectHonestIntact();
}

// 100 pings (or plug-in datagrams) from each of 200 addresses, more sources than the kit keeps
// counts for: no source gets more than 20 answers (deliveries) a second, and all sources
// together no more than the kit's budget.
TEST_F(KitHostile, FloodsFromManySourcesKeepEverySourcesLimit)
{
    const int kSources = 200, kRounds = 100;
    for (const unsigned char kind : {uint8_t(1), uint8_t(3)})
    {
        SCOPED_TRACE(kind == 1 ? "pings" : "plug-in datagrams");
        std::vector<int> sockets;
        for (int a = 0; a < kSources; ++a)
        {
            const int fd = socket(AF_INET, SOCK_DGRAM, 0);
            sockaddr_in from = {};
            from.sin_family = AF_INET;
            from.sin_addr.s_addr = htonl(0x7F000100u + uint32_t(kind) * 256 + uint32_t(a));
            ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof(from)), 0) << a;
            sockets.push_back(fd);
        }
        sockaddr_in to = {};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(0x7F000001u);
        to.sin_port = htons(at.port);
        unsigned char datagram[14] = {kKitOfflineMagic[0], kKitOfflineMagic[1], kKitOfflineMagic[2], kKitOfflineMagic[3], kind, 0};
        std::vector<int> answers(kSources, 0);
        std::map<uint32_t, int> delivered;
        const auto count = [&] {
            unsigned char answer[64];
            for (int a = 0; a < kSources; ++a)
                while (recv(sockets[a], answer, sizeof(answer), MSG_DONTWAIT) > 0)
                    ++answers[a];
            for (Packet* p = server->Receive(); p; p = server->Receive())
            {
                if (p->data[0] == ID_UNCONNECTED_DATAGRAM)
                    ++delivered[p->systemAddress.binaryAddress];
                else
                    Note(*p);
                server->DeallocatePacket(p);
            }
        };
        const double start = Now();
        for (int round = 0; round < kRounds; ++round)
        {
            for (int a = 0; a < kSources; ++a)
                sendto(sockets[a], datagram, kind == 1 ? 14 : 9, 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
            Thread::Sleep(0.002);
            count();
            if (round % 20 == 0)
                Exchange(3);
        }
        const double took = Now() - start;
        Thread::Sleep(0.1);
        count();
        for (int fd : sockets)
            close(fd);
        int total = 0, most = 0;
        if (kind == 1)
            for (int n : answers)
            {
                total += n;
                most = std::max(most, n);
            }
        else
            for (const auto& source : delivered)
            {
                total += source.second;
                most = std::max(most, source.second);
            }
        const int seconds = int(took) + 1;
        std::printf("%s: %d answers in %.2f s, at most %d for one source\n", kind == 1 ? "pings" : "datagrams", total, took, most);
        EXPECT_GT(total, 0);
        EXPECT_LE(most, RakPeerInterface::kPingAnswersPerSecond * seconds);
        EXPECT_LE(total, RakPeerInterface::kUnconnectedAnswersPerSecond * seconds);
    }
    ExpectHonestIntact();
}
} // namespace
