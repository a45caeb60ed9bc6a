#include "Runtime/Networking/Tests/NetworkLogRecorder.h"
#include "Runtime/Networking/Tests/NetworkManagerTestSupport.h"

#include "Runtime/Objects/Serialize/BinaryReadTransfer.h"
#include "Runtime/Objects/Serialize/BinaryWriteTransfer.h"

#include <cmath>
#include <limits>

using namespace NetworkKit;
using namespace NetworkManagerTest;

namespace
{
uint32_t ReadU32(const std::vector<uint8_t>& bytes, size_t offset)
{
    return uint32_t(bytes[offset]) << 24 | uint32_t(bytes[offset + 1]) << 16 | uint32_t(bytes[offset + 2]) << 8 |
           bytes[offset + 3];
}

// A kit client of the test connected to the manager's server (handshake done).
struct ConnectedClient
{
    ScriptedPeer peer{2};
    SystemAddress server;
    explicit ConnectedClient(NetworkManager& manager)
    {
        server = SystemAddress("127.0.0.1", uint16_t(manager.GetLocalPort()));
        peer.Peer().Connect("127.0.0.1", server.port, nullptr, 0);
        connected = PumpUntil([&] { return FindPacket(peer, ID_CONNECTION_REQUEST_ACCEPTED) != nullptr; }, 3000, {&peer});
    }
    // Sends 131 and waits for the server's 129.
    bool Introduce()
    {
        peer.SendBytes(RequestClientInit(), server);
        return PumpUntil([&] { return FindPacket(peer, ID_CLIENT_INIT) != nullptr; }, 3000, {&peer});
    }
    bool connected = false;
};

class NetworkServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        NetworkManager& manager = FreshManager();
        ASSERT_EQ(manager.InitializeServer(8, 0, false), 0);
    }
    void TearDown() override { FreshManager(); }
    NetworkManager& Manager() { return *GetNetworkManagerPtr(); }
};

TEST_F(NetworkServer, StartsWithPlayerZeroAndItsBatch)
{
    NetworkLogRecorder log;
    NetworkManager& manager = FreshManager();
    ASSERT_EQ(manager.InitializeServer(8, 0, false), 0);
    EXPECT_EQ(manager.GetPeerType(), kServer);
    EXPECT_EQ(manager.GetPlayerID(), 0);
    EXPECT_TRUE(log.Has("Running as server. Player ID is 0."));
    EXPECT_EQ(Received(), (std::vector<ReceivedMessage>{{"OnServerInitialized", 0}}));
    EXPECT_EQ(manager.GetViewIDAllocator().FindOwner(NetworkViewID::MakeAllocated(1)), 0);
    EXPECT_NE(manager.GetLocalPort(), 0);
}

TEST_F(NetworkServer, ATakenPortIsRefused)
{
    ScriptedPeer holder;
    NetworkLogRecorder log;
    NetworkManager& manager = FreshManager();
    EXPECT_EQ(manager.InitializeServer(8, holder.Port(), false), -2);
    EXPECT_TRUE(log.Has("Failed to initialize network interface. Is the listen port already in use?"));
    EXPECT_EQ(manager.GetPeerType(), kDisconnected);
    EXPECT_TRUE(Received().empty());
}

struct BatchCase
{
    int minimum;
    uint32_t batches;
};

class NetworkServerBatches : public NetworkServer, public ::testing::WithParamInterface<BatchCase>
{
};

TEST_P(NetworkServerBatches, ANewClientGetsEnoughBatches)
{
    Manager().SetMinimumAllocatableViewIDs(GetParam().minimum);
    ConnectedClient client(Manager());
    ASSERT_TRUE(client.connected);
    ASSERT_TRUE(client.Introduce());
    const std::vector<uint8_t>& reply = FindPacket(client.peer, ID_CLIENT_INIT)->bytes;
    ASSERT_GE(reply.size(), 21u);
    EXPECT_EQ(ReadU32(reply, 5), 0u);     // the server's player ID
    EXPECT_EQ(ReadU32(reply, 9), 1u);     // the new player
    EXPECT_EQ(ReadU32(reply, 13), 50u);   // batch size
    ASSERT_EQ(ReadU32(reply, 17), GetParam().batches);
    ASSERT_EQ(reply.size(), 21u + 4 * GetParam().batches);
    for (uint32_t i = 0; i < GetParam().batches; ++i)
    {
        const uint32_t batch = ReadU32(reply, 21 + 4 * i);
        EXPECT_EQ(Manager().GetViewIDAllocator().FindOwner(NetworkViewID::MakeAllocated(batch * 50 + 7)), 1);
    }
    EXPECT_TRUE(HasMessage("OnPlayerConnected", 1));
    EXPECT_EQ(Manager().GetConnections(), std::vector<int>{1});
}

INSTANTIATE_TEST_SUITE_P(Minimums, NetworkServerBatches,
                         ::testing::Values(BatchCase{100, 2}, BatchCase{101, 3}, BatchCase{1, 1}, BatchCase{0, 1},
                                           BatchCase{-5, 1}));

TEST_F(NetworkServer, ALeavingClientIsRemovedAndItsIndexReused)
{
    ConnectedClient first(Manager());
    ASSERT_TRUE(first.connected && first.Introduce());
    ConnectedClient second(Manager());
    ASSERT_TRUE(second.connected && second.Introduce());
    EXPECT_EQ(Manager().GetPlayers()[0].initIndex, 0);
    EXPECT_EQ(Manager().GetPlayers()[1].initIndex, 1);
    first.peer.Peer().CloseConnection(AddressOrGUID(first.server), true);
    ASSERT_TRUE(PumpUntil([] { return HasMessage("OnPlayerDisconnected", 1); }, 3000));
    EXPECT_EQ(Manager().GetConnections(), std::vector<int>{2});
    ConnectedClient third(Manager());
    ASSERT_TRUE(third.connected && third.Introduce());
    EXPECT_EQ(Manager().FindPlayer(3)->initIndex, 0);
    EXPECT_EQ(Manager().GetInitIndices(), (std::vector<bool>{true, true}));

    Manager().SetMaxConnections(-1);
    EXPECT_EQ(Manager().GetMaxConnections(), 2);
    EXPECT_EQ(Manager().GetPeer()->GetMaximumIncomingConnections(), 2);
}

TEST_F(NetworkServer, GroupsFromThirtyTwoSelectNothing)
{
    ConnectedClient client(Manager());
    ASSERT_TRUE(client.connected && client.Introduce());
    const SystemAddress address = Manager().GetPlayerAddress(1);
    for (int group : {32, 33, 1000, -1})
    {
        Manager().SetSendingEnabled(group, true);
        Manager().SetSendingEnabled(1, group, true);
        Manager().SetReceivingEnabled(1, group, true);
        EXPECT_FALSE(Manager().GetSendingEnabled(group));
        EXPECT_FALSE(Manager().MayReceiveGroup(address, group));
        EXPECT_FALSE(Manager().MaySendToGroup(address, group));
    }
    Manager().SetSendingEnabled(1, 3, false);
    EXPECT_FALSE(Manager().MaySendToGroup(address, 3));
    EXPECT_TRUE(Manager().MaySendToGroup(address, 4));
    EXPECT_TRUE(Manager().GetSendingEnabled(31));
}

TEST_F(NetworkServer, ClosingAnUnknownPlayerIsLogged)
{
    NetworkLogRecorder log;
    Manager().CloseConnection(7, true);
    EXPECT_TRUE(log.Has("Couldn't close connection because the player is not connected."));
}

TEST_F(NetworkServer, ThePlayerMinusTwoIsUnknownWithoutTheProxy)
{
    EXPECT_EQ(Manager().GetIPAddress(-2), "");
    EXPECT_EQ(Manager().GetPort(-2), 0);
    EXPECT_EQ(Manager().GetGUID(-2), "0");
}

TEST_F(NetworkServer, SecurityIsRefusedWhileActiveAndUnsupportedOtherwise)
{
    NetworkLogRecorder log;
    Manager().InitializeSecurity();
    EXPECT_TRUE(log.Has("You may not be connected when initializing security layer."));
    Manager().Disconnect(0, false);
    log.Clear();
    Manager().InitializeSecurity();
    EXPECT_FALSE(log.Has("You may not be connected"));
    EXPECT_EQ(Manager().GetPeerType(), kDisconnected);
}

TEST_F(NetworkServer, DisconnectTellsOnceAndQuitRestoresTheSettings)
{
    Manager().SetUseProxy(true);
    Manager().SetProxyAddress(SystemAddress("127.0.0.1", 1234));
    Manager().SetMinimumAllocatableViewIDs(300);
    Received().clear();
    Manager().Disconnect(0, false);
    Manager().Disconnect(0, false);
    EXPECT_EQ(Received(), (std::vector<ReceivedMessage>{{"OnDisconnectedFromServer", 19}}));
    Manager().BeforeQuit();
    EXPECT_EQ(Received().size(), 1u);
    EXPECT_FALSE(Manager().GetUseProxy());
    EXPECT_EQ(Manager().GetProxyAddress(), SystemAddress(0u, 10746));
    EXPECT_EQ(Manager().GetFacilitatorAddress(false), SystemAddress(0u, 50005));
    EXPECT_EQ(Manager().GetConnTesterAddress(), SystemAddress(0u, 10737));
    EXPECT_EQ(Manager().GetMinimumAllocatableViewIDs(), 100);
    EXPECT_EQ(Manager().GetMaxConnections(), 0);
    EXPECT_FALSE(Manager().IsPingThreadRunning());
    EXPECT_EQ(Manager().GetPlayerID(), -1);
}

TEST(NetworkSettings, SendRateMustBeAboveZero)
{
    NetworkManager& manager = FreshManager();
    for (float rate : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    {
        NetworkLogRecorder log;
        manager.SetSendRate(rate);
        EXPECT_EQ(manager.GetSendRate(), 15.0f);
        EXPECT_TRUE(log.Has("Send rate must be above 0."));
    }
    manager.SetSendRate(30.0f);
    EXPECT_EQ(manager.GetSendRate(), 30.0f);
}

struct GateCase
{
    int level;
    bool info;
    bool full;
};

class NetworkLogGate : public ::testing::TestWithParam<GateCase>
{
};

TEST_P(NetworkLogGate, InfoNeedsOneFullNeedsTwoErrorsAlways)
{
    NetworkManager& manager = FreshManager();
    manager.SetDebugLevel(GetParam().level);
    NetworkLogRecorder log;
    ASSERT_EQ(manager.InitializeServer(4, 0, false), 0);
    EXPECT_EQ(log.Has("Running as server. Player ID is 0."), GetParam().info);   // info
    ConnectedClient client(manager);
    ASSERT_TRUE(client.connected && client.Introduce());
    EXPECT_EQ(log.Has("Allocated 2 batches of size 50 for player 1"), GetParam().full);   // full
    manager.CloseConnection(42, true);
    EXPECT_TRUE(log.Has("Couldn't close connection because the player is not connected."));   // as an error
    FreshManager();
}

INSTANTIATE_TEST_SUITE_P(Levels, NetworkLogGate,
                         ::testing::Values(GateCase{0, false, false}, GateCase{1, true, false}, GateCase{2, true, true}));

// The test's kit peer is the server; the manager is the client under test.
class NetworkClient : public ::testing::Test
{
protected:
    void SetUp() override { FreshManager(); }
    void TearDown() override { FreshManager(); }
    NetworkManager& Manager() { return *GetNetworkManagerPtr(); }

    // Answers the client's 131 with a 129 (player 5, two batches).
    static void Welcome(ScriptedPeer& server, const SystemAddress& client)
    {
        BitStream reply;
        reply.Write(uint8_t(ID_CLIENT_INIT));
        for (uint32_t value : {1u, 0u, 5u, 50u, 2u, 3u, 4u})
            reply.Write(value);
        server.Send(reply, client);
    }
    bool ConnectAndWelcome(ScriptedPeer& server)
    {
        if (!PumpUntil([&] { return FindPacket(server, ID_REQUEST_CLIENT_INIT) != nullptr; }, 3000, {&server}))
            return false;
        EXPECT_EQ(Manager().GetPeerType(), kDisconnected);
        EXPECT_FALSE(Manager().IsClient());
        Welcome(server, FindPacket(server, ID_REQUEST_CLIENT_INIT)->sender);
        return PumpUntil([&] { return Manager().IsClient(); }, 3000, {&server});
    }
};

TEST_F(NetworkClient, ConnectsWhenTheWelcomeArrives)
{
    ScriptedPeer server;
    ASSERT_EQ(Manager().Connect("127.0.0.1", server.Port(), 0, ""), 0);
    EXPECT_EQ(Manager().GetPeerType(), kDisconnected);
    ASSERT_TRUE(ConnectAndWelcome(server));
    EXPECT_EQ(Manager().GetPlayerID(), 5);
    EXPECT_EQ(Received(), (std::vector<ReceivedMessage>{{"OnConnectedToServer", 0}}));
    // The batches 3 and 4 of size 50.
    EXPECT_EQ(Manager().GetViewIDAllocator().Allocate(), NetworkViewID::MakeAllocated(150));
}

TEST_F(NetworkClient, AListOfOneBehavesAsTheSingleForm)
{
    ScriptedPeer server;
    Manager().SetIncomingPassword("kept");
    ASSERT_EQ(Manager().Connect(std::vector<std::string>{"127.0.0.1"}, server.Port(), 0, ""), 0);
    EXPECT_EQ(Manager().GetIncomingPassword(), "");   // the reset ran
    ASSERT_TRUE(ConnectAndWelcome(server));
}

TEST_F(NetworkClient, SeveralAddressesTakeTheFirstPong)
{
    ScriptedPeer server(8, "127.0.0.1");
    Manager().SetIncomingPassword("kept");
    ASSERT_EQ(Manager().Connect(std::vector<std::string>{"127.0.0.2", "127.0.0.1"}, server.Port(), 0, ""), 0);
    EXPECT_EQ(Manager().GetIncomingPassword(), "kept");   // no reset
    ASSERT_TRUE(ConnectAndWelcome(server));
    EXPECT_TRUE(Received() == (std::vector<ReceivedMessage>{{"OnConnectedToServer", 0}}));
}

TEST_F(NetworkClient, SeveralSilentAddressesFailOnceAfterFiveSeconds)
{
    NetworkLogRecorder log;
    ScriptedPeer silent(8, "127.0.0.3");   // bound elsewhere: nothing answers on 127.0.0.2 and .4
    ASSERT_EQ(Manager().Connect(std::vector<std::string>{"127.0.0.2", "127.0.0.4"}, silent.Port(), 0, ""), 0);
    EXPECT_FALSE(PumpUntil([] { return !Received().empty(); }, 4000));
    ASSERT_TRUE(PumpUntil([] { return !Received().empty(); }, 3000));
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(Received(), (std::vector<ReceivedMessage>{{"OnFailedToConnect", -5}}));
    EXPECT_EQ(log.Count("Unable to connect internally to NAT target(s), no response."), 1);
}

TEST_F(NetworkClient, AnEmptyListIsRefused)
{
    NetworkLogRecorder log;
    EXPECT_EQ(Manager().Connect(std::vector<std::string>{}, 1, 0, ""), -4);
    EXPECT_TRUE(log.Has("Empty host IP list given in Connect\n"));
}

struct RefusalCase
{
    const char* name;
    const char* password;
    int maxConnections;
    int failure;
    const char* text;
};

class NetworkClientRefused : public NetworkClient, public ::testing::WithParamInterface<RefusalCase>
{
};

TEST_P(NetworkClientRefused, FailsWithTheKitsReason)
{
    NetworkLogRecorder log;
    ScriptedPeer server;
    server.Peer().SetMaximumIncomingConnections(uint16_t(GetParam().maxConnections));
    server.Peer().SetIncomingPassword("secret", 6);
    ASSERT_EQ(Manager().Connect("127.0.0.1", server.Port(), 0, GetParam().password), 0);
    ASSERT_TRUE(PumpUntil([] { return !Received().empty(); }, 4000, {&server}));
    EXPECT_EQ(Received(), (std::vector<ReceivedMessage>{{"OnFailedToConnect", GetParam().failure}}));
    EXPECT_TRUE(log.Has(GetParam().text));
    EXPECT_EQ(Manager().GetPeerType(), kDisconnected);
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, NetworkClientRefused,
    ::testing::Values(RefusalCase{"WrongPassword", "wrong", 8, 23, "did not set the correct password"},
                      RefusalCase{"Full", "secret", 0, 18, "is not accepting new connections"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST_F(NetworkClient, AClosedPortFailsWithFifteen)
{
    NetworkLogRecorder log;
    int port;
    {
        ScriptedPeer gone;
        port = gone.Port();
    }
    ASSERT_EQ(Manager().Connect("127.0.0.1", port, 0, ""), 0);
    ASSERT_TRUE(PumpUntil([] { return !Received().empty(); }, 9000));
    EXPECT_EQ(Received(), (std::vector<ReceivedMessage>{{"OnFailedToConnect", 15}}));
    EXPECT_TRUE(log.Has("Are you sure the server can be connected to?"));
}

TEST_F(NetworkClient, DisconnectAndTheServersEndAreReported)
{
    {
        ScriptedPeer server;
        ASSERT_EQ(Manager().Connect("127.0.0.1", server.Port(), 0, ""), 0);
        ASSERT_TRUE(ConnectAndWelcome(server));
        Received().clear();
        Manager().Disconnect(100, true);
        EXPECT_EQ(Received(), (std::vector<ReceivedMessage>{{"OnDisconnectedFromServer", 19}}));
    }
    ScriptedPeer server;
    Received().clear();
    ASSERT_EQ(Manager().Connect("127.0.0.1", server.Port(), 0, ""), 0);
    ASSERT_TRUE(ConnectAndWelcome(server));
    Received().clear();
    server.Peer().CloseConnection(AddressOrGUID(FindPacket(server, ID_REQUEST_CLIENT_INIT)->sender), true);
    ASSERT_TRUE(PumpUntil([] { return !Received().empty(); }, 3000, {&server}));
    EXPECT_EQ(Received(), (std::vector<ReceivedMessage>{{"OnDisconnectedFromServer", 19}}));
    EXPECT_EQ(Manager().GetPeerType(), kDisconnected);
}

TEST(NetworkManagerSerialize, GoldenBytesRoundTripAndRebuildTheLookup)
{
    NetworkManager& manager = FreshManager();
    manager.SetDebugLevel(1);
    manager.SetSendRate(20.0f);
    NetworkAssetGUID low, high;
    low.data[0] = 1;
    low.data[3] = 0xFFFFFFFFu;
    high.data[0] = 0x80000000u;
    manager.GetPrefabMap().clear();
    manager.GetPrefabMap()[high] = PPtr<GameObject>(0);
    manager.GetPrefabMap()[low] = PPtr<GameObject>(0);
    BinaryWriteTransfer writer(0);
    manager.TransferWrite(writer);
    const std::vector<uint8_t> golden = {
        1, 0, 0, 0,               // m_DebugLevel
        0, 0, 0xA0, 0x41,         // m_Sendrate 20.0
        2, 0, 0, 0,               // two prefabs, the smaller GUID first
        1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0,
        0, 0, 0, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(writer.GetBuffer(), golden);

    manager.SetDebugLevel(0);
    manager.GetPrefabMap().clear();
    BinaryReadTransfer reader(golden.data(), golden.size(), 0);
    manager.TransferRead(reader);
    manager.AfterLoad(AwakeFromLoadMode(0));
    EXPECT_EQ(manager.GetDebugLevel(), 1);
    EXPECT_EQ(manager.GetSendRate(), 20.0f);
    ASSERT_EQ(manager.GetPrefabMap().size(), 2u);
    EXPECT_TRUE(manager.GetPrefabMap().begin()->first == low);
    EXPECT_EQ(manager.GetPrefabLookup().size(), 1u);   // both references are the null instance
    BinaryWriteTransfer again(0);
    manager.TransferWrite(again);
    EXPECT_EQ(again.GetBuffer(), golden);
    manager.GetPrefabMap().clear();
    manager.SetDebugLevel(2);
}

TEST(NetworkManagerClass, AnswersTheClassQuery)
{
    EXPECT_TRUE(FreshManager().BooleanClassQuery());
    EXPECT_EQ(FreshManager().GetClassID(), 149);
}
} // namespace

namespace
{
TEST_F(NetworkServer, AHostileClientIsDroppedWhileAnHonestOneStays)
{
    ConnectedClient honest(Manager());
    ASSERT_TRUE(honest.connected && honest.Introduce());
    NetworkLogRecorder log;
    const std::vector<std::vector<uint8_t>> attacks = {
        {ID_REQUEST_CLIENT_INIT, 0, 0},                                  // a short hello
        {ID_CLIENT_INIT, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 9},           // a welcome sent to the server
        {ID_PROXY_MESSAGE, 1, 2, 3, 4, 5, 6, ID_REQUEST_CLIENT_INIT, 0, 0, 0, 1},   // a forged relay
        {ID_PROXY_SERVER_INIT, 0, 0, 0, 1, 0x10, 0x00}};                 // a forged relay reply
    for (int round = 0; round < 12; ++round)
    {
        ConnectedClient hostile(Manager());
        ASSERT_TRUE(hostile.connected) << round;
        const std::vector<uint8_t>& attack = attacks[size_t(round) % attacks.size()];
        hostile.peer.SendBytes(attack, hostile.server);
        const int refusals = round + 1;
        ASSERT_TRUE(PumpUntil([&] { return log.Count("Malformed message") >= refusals; }, 3000, {&hostile.peer}))
            << round;
        ASSERT_TRUE(PumpUntil([&] { return !hostile.peer.Peer().IsConnected(AddressOrGUID(hostile.server), true, true); },
                              3000, {&hostile.peer}))
            << round;
    }
    EXPECT_EQ(Manager().GetConnections(), std::vector<int>{1});
    EXPECT_FALSE(HasMessage("OnPlayerDisconnected", 1));
    EXPECT_EQ(Manager().GetRelayedPort(), 0);
    // The honest client's traffic still arrives.
    log.Clear();
    honest.peer.SendBytes({ID_REMOVE_RPCS, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0}, honest.server);
    ASSERT_TRUE(PumpUntil([&] { return log.Has("Player 1 may not remove the buffered calls of player 2"); }, 3000,
                          {&honest.peer}));
}

TEST(NetworkPings, QueuedPingsRunOneAtATimeFromTheFrameUpdate)
{
    NetworkManager& manager = FreshManager();
    PingTime* first = new PingTime("127.0.0.1");
    PingTime* second = new PingTime("127.0.0.1");
    manager.QueuePing(first);
    manager.QueuePing(second);
    EXPECT_EQ(second->GetReferenceCount(), 2);
    ASSERT_TRUE(PumpUntil([&] { return first->GetIsDone() && second->GetIsDone(); }, 4000));
    ASSERT_TRUE(PumpUntil([&] { return second->GetReferenceCount() == 1; }, 1000));
    EXPECT_EQ(first->GetReferenceCount(), 1);
    first->Release();
    second->Release();
}
} // namespace

namespace
{
TEST_F(NetworkServer, AFloodOfUnknownMessagesIsLoggedSparinglyAndDropsItsSender)
{
    ConnectedClient honest(Manager());
    ASSERT_TRUE(honest.connected && honest.Introduce());
    ConnectedClient hostile(Manager());
    ASSERT_TRUE(hostile.connected && hostile.Introduce());
    NetworkLogRecorder log;
    for (int i = 0; i < 3000; ++i)
        hostile.peer.SendBytes({uint8_t(200 + i % 2), uint8_t(i)}, hostile.server);
    ASSERT_TRUE(PumpUntil([] { return HasMessage("OnPlayerDisconnected", 2); }, 5000, {&hostile.peer, &honest.peer}));
    EXPECT_LE(log.Count("Unhandled message 200 from"), 3);
    EXPECT_LE(log.Count("Unhandled message 201 from"), 3);
    EXPECT_EQ(log.Count("Too many unknown messages"), 1);
    PumpUntil([] { return false; }, 300, {&hostile.peer, &honest.peer});
    EXPECT_EQ(Manager().GetConnections(), std::vector<int>{1});
    honest.peer.SendBytes({ID_REMOVE_RPCS, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0}, honest.server);
    EXPECT_TRUE(PumpUntil([&] { return log.Has("Player 1 may not remove the buffered calls of player 2"); }, 3000,
                          {&honest.peer}));
}
} // namespace
