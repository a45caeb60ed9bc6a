// Peers on loopback: the handshake's outcomes on both sides, closing with notification, a lost
// peer, a port nobody answers on, unconnected pings, time stamps across clocks 5 s apart, RPCs
// with their relay headers, and plug-ins.

#include "Platform/NetworkKit/Tests/KitTestSupport.h"
#include "Platform/NetworkKit/TestSupport/KitTestProcess.h"

#include "Runtime/Core/Tests/LogRecorder.h"
#include "Runtime/Core/Threads/Thread.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

using namespace kittest;

namespace
{
int Count(const std::vector<int>& ids, int id) { return int(std::count(ids.begin(), ids.end(), id)); }

TEST(KitHandshake, ConnectAndAcceptOnceEachWithGUIDsAndTheSeenAddress)
{
    PeerPtr server = StartPeer("127.0.0.1", 8, 8, 1111);
    PeerPtr client = StartPeer("127.0.0.2", 8, 0, 2222);
    ASSERT_TRUE(server && client);
    const SystemAddress at = server->GetInternalID();
    ASSERT_TRUE(client->Connect("127.0.0.1", at.port, nullptr, 0));
    EXPECT_TRUE(client->IsConnected(at, true));
    const std::vector<int> clientIDs = DrainIDs(*client, 1.0);
    const std::vector<int> serverIDs = DrainIDs(*server, 0.2);
    EXPECT_EQ(Count(clientIDs, ID_CONNECTION_REQUEST_ACCEPTED), 1);
    EXPECT_EQ(Count(serverIDs, ID_NEW_INCOMING_CONNECTION), 1);
    EXPECT_EQ(Count(clientIDs, ID_NEW_INCOMING_CONNECTION) + Count(serverIDs, ID_CONNECTION_REQUEST_ACCEPTED), 0);
    const SystemAddress clientAt = client->GetInternalID();
    EXPECT_EQ(client->GetGuidFromSystemAddress(at), RakNetGUID(1111));
    EXPECT_EQ(server->GetGuidFromSystemAddress(clientAt), RakNetGUID(2222));
    EXPECT_EQ(server->GetSystemAddressFromGuid(RakNetGUID(2222)), clientAt);
    EXPECT_EQ(client->GetExternalID(at), clientAt);
    EXPECT_EQ(client->GetExternalID(UNASSIGNED_SYSTEM_ADDRESS), clientAt);
    EXPECT_EQ(server->GetExternalID(clientAt), at);
    EXPECT_EQ(server->NumberOfConnections(), 1);
    EXPECT_TRUE(server->IsConnected(RakNetGUID(2222)));
}

struct RefusalCase
{
    const char* name;
    int expected;
};

class KitHandshakeRefusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(KitHandshakeRefusals, TheClientGetsTheRefusal)
{
    const std::string name = GetParam().name;
    PeerPtr server = StartPeer("127.0.0.1", 8, name == "full" ? 1 : 8);
    PeerPtr client = StartPeer("127.0.0.2");
    ASSERT_TRUE(server && client);
    server->SetIncomingPassword("secret", 6);
    const SystemAddress at = server->GetInternalID();
    const char* password = "secret";
    if (name == "full")
    {
        PeerPtr first = StartPeer("127.0.0.3");
        ASSERT_TRUE(first && ConnectPair(*first, *server, "secret"));
        ASSERT_TRUE(client->Connect("127.0.0.1", at.port, password, 6));
        EXPECT_TRUE(WaitForID(*client, ID_NO_FREE_INCOMING_CONNECTIONS, 5));
        EXPECT_TRUE(first->IsConnected(at));
        return;
    }
    if (name == "password")
        password = "secreT";
    if (name == "already")
        ASSERT_TRUE(ConnectPair(*client, *server, "secret"));
    ASSERT_TRUE(client->Connect("127.0.0.1", at.port, password, 6));
    const std::vector<int> ids = DrainIDs(*client, 1.5);
    EXPECT_EQ(Count(ids, GetParam().expected), 1);
    EXPECT_EQ(Count(ids, ID_CONNECTION_ATTEMPT_FAILED), 0);
    EXPECT_EQ(server->NumberOfConnections(), name == "already" ? 1 : 0);
    if (name == "already")
        EXPECT_TRUE(client->IsConnected(at));
}

INSTANTIATE_TEST_SUITE_P(Codes, KitHandshakeRefusals, ::testing::Values(
    RefusalCase{"password", ID_INVALID_PASSWORD},
    RefusalCase{"full", ID_NO_FREE_INCOMING_CONNECTIONS},
    RefusalCase{"already", ID_ALREADY_CONNECTED}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// The kit has no security layer: it says so once per peer, before or after start-up, and the
// peers still connect and exchange their bytes as they are.
TEST(KitSecurity, OneLinePerPeerAndNothingElseChanges)
{
    const std::string line = "The network kit does not support a security layer.";
    LogRecorder log;
    const auto lines = [&] {
        int count = 0, others = 0;
        for (const std::string& m : log.Messages())
            (m == line ? count : others) += 1;
        EXPECT_EQ(others, 0);
        return count;
    };
    PeerPtr client = StartPeer("127.0.0.2", 8, 0);
    RakPeerInterface* server = RakPeerInterface::GetInstance();
    for (int i = 0; i < 3; ++i)
        server->InitializeSecurity(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(lines(), 1);
    SocketDescriptor socket(0, "127.0.0.1");
    ASSERT_TRUE(server->Startup(8, 1, &socket, 1));
    server->SetMaximumIncomingConnections(8);
    server->InitializeSecurity(nullptr, nullptr, nullptr, nullptr);
    client->InitializeSecurity("e", "n", "p", "q");
    client->InitializeSecurity(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(lines(), 2);
    EXPECT_TRUE(ConnectPair(*client, *server));
    const std::vector<char> message = SequencedMessage(7, 1);
    ASSERT_TRUE(client->Send(message.data(), int(message.size()), HIGH_PRIORITY, RELIABLE_ORDERED, 0, server->GetInternalID(), false));
    std::vector<char> arrived;
    EXPECT_TRUE(ReceiveUntil(*server, [&](Packet& p) {
        arrived.assign(p.data, p.data + p.length);
        return p.data[0] == ID_USER_PACKET_ENUM;
    }, 2.0));
    EXPECT_EQ(arrived, message);
    client->DisableSecurity();
    EXPECT_EQ(lines(), 2);
    RakPeerInterface::DestroyInstance(server);
}

TEST(KitHandshake, IncomingPasswordTwoCallForm)
{
    PeerPtr peer(RakPeerInterface::GetInstance());
    peer->SetIncomingPassword("abc\0d", 5);
    int length = -1;
    peer->GetIncomingPassword(nullptr, &length);
    ASSERT_EQ(length, 5);
    char buffer[8] = {};
    peer->GetIncomingPassword(buffer, &length);
    EXPECT_EQ(std::string(buffer, 5), std::string("abc\0d", 5));
    length = 2;
    peer->GetIncomingPassword(buffer, &length);
    EXPECT_EQ(length, 2);
    peer->SetIncomingPassword(nullptr, 0);
    peer->GetIncomingPassword(nullptr, &length);
    EXPECT_EQ(length, 0);
}

TEST(KitConnections, CloseWithNotificationReachesOnlyTheOtherSide)
{
    PeerPtr server = StartPeer("127.0.0.1");
    PeerPtr client = StartPeer("127.0.0.2");
    ASSERT_TRUE(server && client && ConnectPair(*client, *server));
    const SystemAddress clientAt = client->GetInternalID();
    const std::vector<char> m = SequencedMessage(1, 7);
    ASSERT_TRUE(server->Send(m.data(), int(m.size()), HIGH_PRIORITY, RELIABLE_ORDERED, 0, clientAt, false));
    server->CloseConnection(clientAt, true);
    EXPECT_TRUE(server->IsConnected(clientAt, false, true));
    const std::vector<int> clientIDs = DrainIDs(*client, 1.5);
    // The message sent before the close arrives before the notification.
    ASSERT_EQ(clientIDs.size(), 2u);
    EXPECT_EQ(clientIDs[0], ID_USER_PACKET_ENUM);
    EXPECT_EQ(clientIDs[1], ID_DISCONNECTION_NOTIFICATION);
    EXPECT_EQ(DrainIDs(*server, 0.3).size(), 0u);
    EXPECT_FALSE(server->IsConnected(clientAt, true, true));
}

// A client process killed: the survivor reports the connection lost once, after its timeout.
TEST(KitConnections, AKilledPeerProcessIsLostOnce)
{
    PeerPtr server = StartPeer("127.0.0.1");
    ASSERT_TRUE(server);
    server->SetTimeoutTime(1500, UNASSIGNED_SYSTEM_ADDRESS);
    KitChildProcess child("client", {std::to_string(PortOf(*server)), "5", "100000000"});
    std::string line;
    ASSERT_TRUE(child.WaitForLine("CONNECTED", line, 20));
    ASSERT_TRUE(WaitForID(*server, ID_NEW_INCOMING_CONNECTION, 5));
    child.Kill();
    EXPECT_NE(child.WaitForExit(10), 0);
    const double start = Now();
    ASSERT_TRUE(WaitForID(*server, ID_CONNECTION_LOST, 15));
    EXPECT_LT(Now() - start, 6.0);
    EXPECT_EQ(Count(DrainIDs(*server, 1.0), ID_CONNECTION_LOST), 0);
    EXPECT_EQ(server->NumberOfConnections(), 0);
}

// A bound loopback port with nothing behind it never answers: the attempt fails after the twelve
// attempts of 500 ms.
TEST(KitConnections, AClosedPortFailsAfterTheAttempts)
{
    const int silent = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(0x7F000001u);
    ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    socklen_t length = sizeof(address);
    getsockname(silent, reinterpret_cast<sockaddr*>(&address), &length);
    PeerPtr client = StartPeer("127.0.0.2");
    ASSERT_TRUE(client);
    const double start = Now();
    ASSERT_TRUE(client->Connect("127.0.0.1", ntohs(address.sin_port), nullptr, 0, 0, 12, 500));
    ASSERT_TRUE(WaitForID(*client, ID_CONNECTION_ATTEMPT_FAILED, 10));
    const double took = Now() - start;
    EXPECT_GE(took, 5.5);
    EXPECT_LE(took, 7.0);
    EXPECT_EQ(DrainIDs(*client, 0.5).size(), 0u);
    close(silent);
}

TEST(KitPings, AStartedPeerAnswersWithItsTimeAndAClosedPortDoesNot)
{
    PeerPtr responder = StartPeer("127.0.0.1");
    PeerPtr pinger = StartPeer("127.0.0.2");
    ASSERT_TRUE(responder && pinger);
    responder->SetClockOffset(100000);
    const RakNetTime before = responder->GetTime();
    ASSERT_TRUE(pinger->Ping("127.0.0.1", PortOf(*responder), false));
    Packet pong;
    uint64_t responderTime = 0;
    ASSERT_TRUE(ReceiveUntil(*pinger, [&](Packet& p) {
        if (p.length != 17 || p.data[0] != ID_PONG)
            return false;
        pong.systemAddress = p.systemAddress;
        for (int i = 1; i <= 8; ++i)
            responderTime = (responderTime << 8) | p.data[i];
        return true;
    }, 5));
    EXPECT_EQ(pong.systemAddress, responder->GetInternalID());
    EXPECT_GE(responderTime, before);
    EXPECT_LE(responderTime, responder->GetTime());

    const int closed = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(0x7F000001u);
    bind(closed, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    getsockname(closed, reinterpret_cast<sockaddr*>(&address), &length);
    close(closed);
    ASSERT_TRUE(pinger->Ping("127.0.0.1", ntohs(address.sin_port), false));
    EXPECT_EQ(DrainIDs(*pinger, 1.0).size(), 0u);
}

// The receiver's clock runs 5 s ahead: a time-stamped message's time arrives translated into the
// receiver's clock, within half the round trip and 2 ms of the receiver's time at the send.
TEST(KitTimeStamps, TranslatedIntoTheReceiversClock)
{
    PeerPtr server = StartPeer("127.0.0.1");
    PeerPtr client = StartPeer("127.0.0.2");
    ASSERT_TRUE(server && client);
    server->SetClockOffset(5000);
    server->SetOccasionalPing(true);
    client->SetOccasionalPing(true);
    ASSERT_TRUE(ConnectPair(*client, *server));
    // Let the pings settle the offset.
    DrainIDs(*server, 1.0);
    const SystemAddress at = server->GetInternalID();
    for (int round = 0; round < 5; ++round)
    {
        BitStream message;
        message.Write(uint8_t(ID_TIMESTAMP));
        message.Write(uint64_t(client->GetTime()));
        message.Write(uint8_t(ID_USER_PACKET_ENUM));
        const RakNetTime receiverAtSend = server->GetTime();
        ASSERT_TRUE(client->Send(&message, HIGH_PRIORITY, RELIABLE_ORDERED, 0, at, false));
        uint64_t stamped = 0;
        ASSERT_TRUE(ReceiveUntil(*server, [&](Packet& p) {
            if (p.length != 10 || p.data[0] != ID_TIMESTAMP)
                return false;
            for (int i = 1; i <= 8; ++i)
                stamped = (stamped << 8) | p.data[i];
            return true;
        }, 5));
        const int rtt = std::max(server->GetLowestPing(client->GetInternalID()), 0);
        EXPECT_LE(std::llabs(int64_t(stamped) - int64_t(receiverAtSend)), rtt / 2 + 2) << "round " << round;
    }
}

struct RPCRecord
{
    std::vector<unsigned char> bits;
    BitSize_t bitCount = 0;
    SystemAddress sender;
    RakNetTime timestamp = 0;
    std::string name;
    int calls = 0;
};
RPCRecord g_Record;

void RecordRPC(RPCParameters* p)
{
    g_Record.bits.assign(p->input, p->input + (p->numberOfBitsOfData + 7) / 8);
    g_Record.bitCount = p->numberOfBitsOfData;
    g_Record.sender = p->sender;
    g_Record.timestamp = p->remoteTimestamp;
    g_Record.name = p->functionName;
    ++g_Record.calls;
}

TEST(KitRPC, ARegisteredFunctionGetsItsParametersSenderTimeAndName)
{
    PeerPtr server = StartPeer("127.0.0.1");
    PeerPtr client = StartPeer("127.0.0.2");
    ASSERT_TRUE(server && client && ConnectPair(*client, *server));
    server->RegisterAsRemoteProcedureCall("Fire", &RecordRPC);
    g_Record = RPCRecord();
    BitStream parameters;
    parameters.Write(uint16_t(0xABCD));
    parameters.Write1();
    parameters.Write0();
    parameters.Write1();
    const RakNetTime stamp = client->GetTime();
    ASSERT_TRUE(client->RPC("Fire", &parameters, HIGH_PRIORITY, RELIABLE_ORDERED, 0, server->GetInternalID(), false, &stamp));
    // Delivered as a packet; nothing runs inside Receive.
    std::vector<unsigned char> bytes;
    SystemAddress sender;
    ASSERT_TRUE(ReceiveUntil(*server, [&](Packet& p) {
        if (p.data[0] != ID_TIMESTAMP)
            return false;
        bytes.assign(p.data, p.data + p.length);
        sender = p.systemAddress;
        return true;
    }, 5));
    EXPECT_EQ(g_Record.calls, 0);
    EXPECT_EQ(server->HandleRPCPacket(bytes.data(), int(bytes.size()), sender), nullptr);
    ASSERT_EQ(g_Record.calls, 1);
    EXPECT_EQ(g_Record.bitCount, 19u);
    EXPECT_EQ(g_Record.bits, (std::vector<unsigned char>{0xAB, 0xCD, 0xA0}));
    EXPECT_EQ(g_Record.sender, client->GetInternalID());
    EXPECT_EQ(g_Record.name, "Fire");
    // Same clocks: the translated stamp is the sender's time within the loopback offset error.
    EXPECT_LE(std::llabs(int64_t(g_Record.timestamp) - int64_t(stamp)), 3);

    const char* error = server->HandleRPCPacket(bytes.data(), int(bytes.size()) - 1, sender);
    ASSERT_NE(error, nullptr);
    EXPECT_STREQ(error, "Malformed RPC packet");
    server->UnregisterAsRemoteProcedureCall("Fire");
    error = server->HandleRPCPacket(bytes.data(), int(bytes.size()), sender);
    ASSERT_NE(error, nullptr);
    EXPECT_STREQ(error, "Unknown RPC Fire");
}

// The relay variants put 133, or 134 and the address, before the unchanged RPC packet.
TEST(KitRPC, RelayHeadersPrecedeTheSamePacket)
{
    PeerPtr server = StartPeer("127.0.0.1");
    PeerPtr client = StartPeer("127.0.0.2");
    ASSERT_TRUE(server && client && ConnectPair(*client, *server));
    const SystemAddress at = server->GetInternalID();
    const SystemAddress relayTo = SystemAddress::FromBytes(10, 0, 0, 7, 9000);
    const char parameters[2] = {'\x12', '\x34'};
    ASSERT_TRUE(client->RPC("Jump", parameters, 16, HIGH_PRIORITY, RELIABLE_ORDERED, 0, at, false, nullptr));
    ASSERT_TRUE(client->RPCWithRelayHeader(ID_RELAY_FROM_CLIENT, UNASSIGNED_SYSTEM_ADDRESS, "Jump", parameters, 16, HIGH_PRIORITY,
                                           RELIABLE_ORDERED, 0, at, false, nullptr));
    ASSERT_TRUE(client->RPCWithRelayHeader(ID_RELAY_FROM_SERVER, relayTo, "Jump", parameters, 16, HIGH_PRIORITY,
                                           RELIABLE_ORDERED, 0, at, false, nullptr));
    EXPECT_FALSE(client->RPCWithRelayHeader(99, relayTo, "Jump", parameters, 16, HIGH_PRIORITY, RELIABLE_ORDERED, 0, at, false, nullptr));
    std::vector<std::vector<unsigned char>> packets;
    ReceiveUntil(*server, [&](Packet& p) {
        packets.emplace_back(p.data, p.data + p.length);
        return packets.size() == 3;
    }, 5);
    ASSERT_EQ(packets.size(), 3u);
    const std::vector<unsigned char>& plain = packets[0];
    EXPECT_EQ(plain[0], ID_RPC);
    std::vector<unsigned char> client133(1, ID_RELAY_FROM_CLIENT);
    client133.insert(client133.end(), plain.begin(), plain.end());
    EXPECT_EQ(packets[1], client133);
    BitStream header;
    header.Write(uint8_t(ID_RELAY_FROM_SERVER));
    header.Write(relayTo);
    std::vector<unsigned char> server134(header.GetData(), header.GetData() + header.GetNumberOfBytesUsed());
    server134.insert(server134.end(), plain.begin(), plain.end());
    EXPECT_EQ(packets[2], server134);
    server->RegisterAsRemoteProcedureCall("Jump", &RecordRPC);
    g_Record = RPCRecord();
    EXPECT_EQ(server->HandleRPCPacket(packets[2].data() + 7, int(packets[2].size()) - 7, relayTo), nullptr);
    EXPECT_EQ(g_Record.bits, (std::vector<unsigned char>{0x12, 0x34}));
    EXPECT_EQ(g_Record.sender, relayTo);
}

struct CountingPlugin : PluginInterface
{
    int updates = 0, received = 0, connected = 0, closed = 0;
    bool consumeUser = false;
    void Update(RakPeerInterface*) override { ++updates; }
    PluginReceiveResult OnReceive(RakPeerInterface*, Packet* p) override
    {
        ++received;
        return consumeUser && p->data[0] == ID_USER_PACKET_ENUM ? RR_STOP_PROCESSING_AND_DEALLOCATE : RR_CONTINUE_PROCESSING;
    }
    void OnNewConnection(RakPeerInterface*, const SystemAddress&, RakNetGUID, bool) override { ++connected; }
    void OnClosedConnection(RakPeerInterface*, const SystemAddress&, RakNetGUID, PI2_LostConnectionReason) override { ++closed; }
};

TEST(KitPlugins, SeeEveryPacketFirstAndMayConsumeIt)
{
    PeerPtr server = StartPeer("127.0.0.1");
    PeerPtr client = StartPeer("127.0.0.2");
    ASSERT_TRUE(server && client);
    CountingPlugin plugin;
    plugin.consumeUser = true;
    server->AttachPlugin(&plugin);
    ASSERT_TRUE(ConnectPair(*client, *server));
    EXPECT_EQ(plugin.connected, 1);
    const std::vector<char> m = SequencedMessage(1, 1);
    ASSERT_TRUE(client->Send(m.data(), int(m.size()), HIGH_PRIORITY, RELIABLE_ORDERED, 0, server->GetInternalID(), false));
    client->CloseConnection(server->GetInternalID(), true);
    const std::vector<int> ids = DrainIDs(*server, 1.0);
    EXPECT_EQ(Count(ids, ID_USER_PACKET_ENUM), 0);
    EXPECT_EQ(Count(ids, ID_DISCONNECTION_NOTIFICATION), 1);
    EXPECT_EQ(plugin.received, 3);
    EXPECT_EQ(plugin.closed, 1);
    EXPECT_GT(plugin.updates, 0);
    server->DetachPlugin(&plugin);
}

TEST(KitSends, RefusedSends)
{
    PeerPtr server = StartPeer("127.0.0.1");
    PeerPtr client = StartPeer("127.0.0.2");
    ASSERT_TRUE(server && client && ConnectPair(*client, *server));
    const SystemAddress at = server->GetInternalID();
    const std::vector<char> big(RakPeerInterface::kMaxPacketBytes + 1, 'x');
    EXPECT_FALSE(client->Send(big.data(), int(big.size()), HIGH_PRIORITY, RELIABLE_ORDERED, 0, at, false));
    EXPECT_TRUE(client->Send(big.data(), int(big.size()) - 1, HIGH_PRIORITY, RELIABLE_ORDERED, 0, at, false));
    EXPECT_FALSE(client->Send(big.data(), 10, HIGH_PRIORITY, RELIABLE_ORDERED, 8, at, false));
    EXPECT_FALSE(client->Send(big.data(), 10, HIGH_PRIORITY, PacketReliability(5), 0, at, false));
    EXPECT_FALSE(client->Send(big.data(), 0, HIGH_PRIORITY, RELIABLE, 0, at, false));
    EXPECT_FALSE(client->Send(big.data(), 10, HIGH_PRIORITY, RELIABLE, 0, SystemAddress::FromBytes(127, 0, 0, 9, 1), false));
    EXPECT_TRUE(ReceiveUntil(*server, [](Packet& p) { return p.length == RakPeerInterface::kMaxPacketBytes; }, 10));
}
} // namespace
