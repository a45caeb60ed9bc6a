#include "Runtime/Networking/Tests/NetworkLogRecorder.h"
#include "Runtime/Networking/Tests/NetworkManagerTestSupport.h"

using namespace NetworkKit;
using namespace NetworkManagerTest;

namespace
{
// Hands the manager a packet of exactly these bytes (heap-allocated to its size, so a read past
// the end is seen by the address sanitizer).
void Deliver(NetworkManager& manager, const std::vector<uint8_t>& bytes, const SystemAddress& sender)
{
    Packet packet;
    packet.systemAddress = sender;
    packet.guid = RakNetGUID(77);
    packet.length = unsigned(bytes.size());
    packet.bitSize = packet.length * 8;
    std::unique_ptr<unsigned char[]> data(new unsigned char[bytes.size() ? bytes.size() : 1]);
    std::copy(bytes.begin(), bytes.end(), data.get());
    packet.data = data.get();
    manager.ProcessPacket(&packet);
}

std::vector<uint8_t> AddressBytes(const SystemAddress& address)
{
    BitStream stream;
    stream.Write(address);
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}

std::vector<uint8_t> Concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const SystemAddress kPlayerAddress("127.0.0.1", 40001);
const SystemAddress kProxy("127.0.0.1", 40002);
const SystemAddress kRelayedClient("127.0.0.9", 40003);

class NetworkMessages : public ::testing::Test
{
protected:
    void SetUp() override
    {
        NetworkManager& manager = FreshManager();
        ASSERT_EQ(manager.InitializeServer(8, 0, false), 0);
        Received().clear();
    }
    void TearDown() override { FreshManager(); }
    NetworkManager& Manager() { return *GetNetworkManagerPtr(); }
    void Introduce(const SystemAddress& address) { Deliver(Manager(), RequestClientInit(), address); }
};

TEST_F(NetworkMessages, UnknownIDsAreLoggedWithTheSender)
{
    const std::vector<std::vector<uint8_t>> packets = {
        {27}, {27, 1, 2, 3, 4, 5, 6, 7, 8}, {70}, {72, 1, 2}, {200}, {27, 0, 0, 0, 0, 0, 0, 0, 0, 250}};
    const int ids[] = {27, 27, 70, 72, 200, 27};
    for (size_t i = 0; i < packets.size(); ++i)
    {
        FreshManager().InitializeServer(8, 0, false);
        NetworkLogRecorder log;
        Deliver(Manager(), packets[i], kPlayerAddress);
        EXPECT_EQ(log.Count("Unhandled message " + std::to_string(ids[i]) + " from 127.0.0.1:40001"), 1) << i;
    }
}

TEST_F(NetworkMessages, UnknownMessagesAreLoggedOncePerSecondAndTheSenderDropped)
{
    Introduce(kPlayerAddress);
    NetworkLogRecorder log;
    for (int i = 0; i < NetworkManager::kMaxUnknownMessages - 1; ++i)
        Deliver(Manager(), {uint8_t(200 + i % 3)}, kPlayerAddress);
    EXPECT_LE(log.Count("Unhandled message"), 6);
    EXPECT_GE(log.Count("Unhandled message"), 3);
    EXPECT_FALSE(HasMessage("OnPlayerDisconnected", 1));
    Deliver(Manager(), {201}, kPlayerAddress);
    EXPECT_TRUE(HasMessage("OnPlayerDisconnected", 1));
    EXPECT_EQ(log.Count("Too many unknown messages from 127.0.0.1:40001"), 1);
    EXPECT_EQ(Manager().GetConnectionCount(), 0);
}

struct TruncationCase
{
    const char* name;
    std::vector<uint8_t> whole;
    bool needsPlayer;
    // A time-stamped packet of at most 9 bytes is an unknown message 27, not a short state.
    size_t shortest = 1;
};

class NetworkTruncated : public NetworkMessages, public ::testing::WithParamInterface<TruncationCase>
{
};

TEST_P(NetworkTruncated, EveryShortFormIsRefusedAndTheSenderRemoved)
{
    const TruncationCase& c = GetParam();
    for (size_t length = c.shortest; length < c.whole.size(); ++length)
    {
        FreshManager().InitializeServer(8, 0, false);
        if (c.needsPlayer)
            Introduce(kPlayerAddress);
        Received().clear();
        NetworkLogRecorder log;
        Deliver(Manager(), std::vector<uint8_t>(c.whole.begin(), c.whole.begin() + long(length)), kPlayerAddress);
        EXPECT_EQ(log.Count("Malformed message"), 1) << c.name << " length " << length;
        if (c.needsPlayer)
            EXPECT_TRUE(HasMessage("OnPlayerDisconnected", 1)) << c.name << " length " << length;
        EXPECT_EQ(Manager().GetConnectionCount(), 0) << c.name << " length " << length;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Messages, NetworkTruncated,
    ::testing::Values(TruncationCase{"RequestClientInit", RequestClientInit(), false},
                      TruncationCase{"RemoveRPCs", {130, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0, 0, 0, 1}, true},
                      TruncationCase{"State", {127, 0x00, 0x10}, true},
                      TruncationCase{"TimedState", {27, 0, 0, 0, 0, 0, 0, 0, 9, 128, 0x00, 0x10}, true, 10},
                      TruncationCase{"PunchthroughTarget", {69, 1, 2, 3, 4, 5, 6, 7, 8}, false}),
    [](const ::testing::TestParamInfo<TruncationCase>& info) { return std::string(info.param.name); });

TEST_F(NetworkMessages, ClientInitSentToTheServerAndDuplicateHellosAreRefused)
{
    Introduce(kPlayerAddress);
    NetworkLogRecorder log;
    Deliver(Manager(), {129, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 50, 0, 0, 0, 0}, kPlayerAddress);
    EXPECT_EQ(log.Count("Malformed message 129 from 127.0.0.1:40001"), 1);
    EXPECT_TRUE(HasMessage("OnPlayerDisconnected", 1));
    Introduce(kPlayerAddress);   // closed: its late packets are discarded
    EXPECT_EQ(Manager().GetConnectionCount(), 0);
    Deliver(Manager(), {ID_NEW_INCOMING_CONNECTION}, kPlayerAddress);
    Introduce(kPlayerAddress);
    Introduce(kPlayerAddress);
    EXPECT_EQ(log.Count("Malformed message 131"), 1);
}

struct VersionCase
{
    uint32_t version;
};

class NetworkProtocolVersion : public NetworkMessages, public ::testing::WithParamInterface<uint32_t>
{
};

TEST_P(NetworkProtocolVersion, AnyVersionIsLoggedAndAccepted)
{
    NetworkLogRecorder log;
    Deliver(Manager(), RequestClientInit(GetParam()), kPlayerAddress);
    EXPECT_TRUE(log.Has("Network protocol version " + std::to_string(GetParam()) + " connected"));
    EXPECT_TRUE(HasMessage("OnPlayerConnected", 1));
}

INSTANTIATE_TEST_SUITE_P(Versions, NetworkProtocolVersion, ::testing::Values(0u, 1u, 0xFFFFFFFFu));

TEST_F(NetworkMessages, AClientRemovesOnlyItsOwnBufferedCalls)
{
    Introduce(kPlayerAddress);
    NetworkLogRecorder log;
    const std::vector<uint8_t> own = {130, 0, 0, 0, 1, 0x00, 0x00, 0, 0, 0, 1};
    const std::vector<uint8_t> any = {130, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0, 0, 0, 1};
    const std::vector<uint8_t> other = {130, 0, 0, 0, 2, 0x00, 0x00, 0, 0, 0, 1};
    Deliver(Manager(), own, kPlayerAddress);
    Deliver(Manager(), any, kPlayerAddress);
    EXPECT_EQ(log.Count("may not remove"), 0);
    EXPECT_EQ(log.Count("0 RPC function were removed with RemoveRPC"), 2);
    Deliver(Manager(), other, kPlayerAddress);
    EXPECT_EQ(log.Count("Player 1 may not remove the buffered calls of player 2"), 1);
    EXPECT_EQ(Manager().GetConnectionCount(), 1);
}

TEST_F(NetworkMessages, RelayedMessagesComeOnlyFromTheConfiguredProxy)
{
    const std::vector<uint8_t> relayedHello = Concat(Concat({135}, AddressBytes(kRelayedClient)), RequestClientInit());
    NetworkLogRecorder log;
    Deliver(Manager(), relayedHello, kProxy);   // the proxy is off
    EXPECT_EQ(log.Count("Malformed message 135 from 127.0.0.1:40002"), 1);
    Manager().SetUseProxy(true);
    Manager().SetProxyAddress(kProxy);
    Deliver(Manager(), relayedHello, kPlayerAddress);   // not the proxy
    Deliver(Manager(), {ID_NEW_INCOMING_CONNECTION}, kPlayerAddress);
    EXPECT_EQ(log.Count("Malformed message 135 from 127.0.0.1:40001"), 1);
    EXPECT_EQ(Manager().GetConnectionCount(), 0);
    for (size_t length = 1; length < relayedHello.size(); ++length)
    {
        Deliver(Manager(), {ID_CONNECTION_REQUEST_ACCEPTED}, kProxy);   // the proxy connects again
        Deliver(Manager(), std::vector<uint8_t>(relayedHello.begin(), relayedHello.begin() + long(length)), kProxy);
    }
    EXPECT_EQ(Manager().GetConnectionCount(), 0);
    // Cut before the inner message the proxy's message is refused; cut inside the inner hello only
    // the relayed client is, once: its messages are discarded until the proxy reports it gone.
    EXPECT_EQ(log.Count("Malformed message 135 from 127.0.0.1:40002"), 1 + 7);
    EXPECT_EQ(log.Count("Malformed message 135 from 127.0.0.9:40003"), 1);
    Deliver(Manager(), relayedHello, kProxy);
    EXPECT_EQ(Manager().GetConnectionCount(), 0);
    Deliver(Manager(), Concat(Concat({135}, AddressBytes(kRelayedClient)), {19}), kProxy);
    Deliver(Manager(), relayedHello, kProxy);
    ASSERT_EQ(Manager().GetConnectionCount(), 1);
    EXPECT_TRUE(Manager().GetPlayers()[0].relayed);
    EXPECT_EQ(Manager().GetPlayers()[0].address, kRelayedClient);
    Deliver(Manager(), Concat(Concat({135}, AddressBytes(kRelayedClient)), {19}), kProxy);
    EXPECT_TRUE(HasMessage("OnPlayerDisconnected", 1));
    EXPECT_EQ(Manager().GetConnectionCount(), 0);
}

// Misbehaving senders from ever new addresses: the records of unknown messages and of refused
// senders keep the newest senders, up to their bound.
TEST_F(NetworkMessages, TheRecordsOfMisbehavingSendersAreBoundedOldestOut)
{
    const size_t bound = NetworkManager::kMaxSenderRecords;
    auto address = [](size_t i) { return SystemAddress::FromBytes(127, 1, uint8_t(i >> 8), uint8_t(i), uint16_t(1000 + i % 7)); };
    NetworkLogRecorder log;
    for (size_t i = 0; i < 3 * bound; ++i)
        Deliver(Manager(), {200}, address(i));
    EXPECT_EQ(Manager().GetUnknownSenderRecordCount(), bound);
    for (size_t i = 0; i < 3 * bound; ++i)
        Deliver(Manager(), {ID_REMOVE_RPCS}, address(i));
    EXPECT_EQ(Manager().GetRefusedSenderRecordCount(), bound);
    // The newest refused sender's packets are still discarded; the oldest one's are read again.
    log.Clear();
    Deliver(Manager(), {200}, address(3 * bound - 1));
    Deliver(Manager(), {200}, address(0));
    EXPECT_EQ(log.Count("Unhandled message 200 from " + address(3 * bound - 1).ToString()), 0);
    EXPECT_EQ(log.Count("Unhandled message 200 from " + address(0).ToString()), 1);
}

// Calls of ever new unknown names from one sender: a line for each of the first names, then the
// sender's record tells no more names apart, and the sender is still dropped at the bound.
TEST_F(NetworkMessages, UnknownCallNamesAreBoundedPerSender)
{
    NetworkLogRecorder log;
    for (int i = 0; i < NetworkManager::kMaxUnknownMessages; ++i)
    {
        const std::string name = "Unknown" + std::to_string(i);
        BitStream call;
        call.Write(uint8_t(ID_RPC));
        call.Write(uint16_t(name.size()));
        call.Write(name.data(), unsigned(name.size()));
        call.Write(uint32_t(0));
        Deliver(Manager(), std::vector<uint8_t>(call.GetData(), call.GetData() + call.GetNumberOfBytesUsed()), kPlayerAddress);
    }
    const int lines = log.Count("Unknown RPC Unknown");
    EXPECT_GE(lines, int(NetworkManager::kMaxLoggedKinds));
    EXPECT_LE(lines, 3 * int(NetworkManager::kMaxLoggedKinds));
    EXPECT_EQ(log.Count("Too many unknown messages from 127.0.0.1:40001"), 1);
}

TEST_F(NetworkMessages, ThePongOfAnAddressNotPingedIsIgnored)
{
    FreshManager();
    ScriptedPeer silent(8, "127.0.0.3");
    ASSERT_EQ(Manager().Connect(std::vector<std::string>{"127.0.0.2", "127.0.0.4"}, silent.Port(), 0, ""), 0);
    std::vector<uint8_t> pong(17, 0);
    pong[0] = 28;
    Deliver(Manager(), pong, SystemAddress("127.0.0.5", uint16_t(silent.Port())));
    EXPECT_TRUE(Manager().IsInternalConnectPending());
    Deliver(Manager(), pong, SystemAddress("127.0.0.4", uint16_t(silent.Port())));
    EXPECT_FALSE(Manager().IsInternalConnectPending());
}

// A scripted relay proxy (a kit peer of the test) and the manager's server behind it.
class NetworkProxy : public ::testing::Test
{
protected:
    void TearDown() override { FreshManager(); }
    NetworkManager& Manager() { return *GetNetworkManagerPtr(); }
    bool StartBehindProxy(ScriptedPeer& proxy, uint16_t relayedPort)
    {
        NetworkManager& manager = FreshManager();
        manager.SetUseProxy(true);
        manager.SetProxyAddress(proxy.Address());
        if (manager.InitializeServer(8, 0, false) != 0 || !Received().empty())
            return false;
        if (!PumpUntil([&] { return FindPacket(proxy, ID_PROXY_SERVER_INIT) != nullptr; }, 3000, {&proxy}))
            return false;
        const ScriptedPeer::Received& request = *FindPacket(proxy, ID_PROXY_SERVER_INIT);
        EXPECT_EQ(request.bytes, (std::vector<uint8_t>{136, 0, 0, 0, 1}));
        server = request.sender;
        proxy.SendBytes({136, 0, 0, 0, 3, uint8_t(relayedPort >> 8), uint8_t(relayedPort)}, server);
        return PumpUntil([] { return !Received().empty(); }, 3000, {&proxy});
    }
    SystemAddress server;
};

TEST_F(NetworkProxy, ThePortlessReplyReportsMinusOne)
{
    ScriptedPeer proxy;
    ASSERT_TRUE(StartBehindProxy(proxy, 0));
    EXPECT_EQ(Received(), (std::vector<ReceivedMessage>{{"OnServerInitialized", -1}}));
}

TEST_F(NetworkProxy, ARelayedClientIsAnsweredBehindTheRelayHeader)
{
    ScriptedPeer proxy;
    ASSERT_TRUE(StartBehindProxy(proxy, 23000));
    EXPECT_EQ(Received(), (std::vector<ReceivedMessage>{{"OnServerInitialized", -2}}));
    EXPECT_EQ(Manager().GetIPAddress(-2), "127.0.0.1");
    EXPECT_EQ(Manager().GetPort(-2), 23000);
    EXPECT_EQ(Manager().GetGUID(-2), proxy.Peer().GetMyGUID().ToString());

    proxy.SendBytes(Concat(Concat({135}, AddressBytes(kRelayedClient)), RequestClientInit()), server);
    ASSERT_TRUE(PumpUntil([&] { return FindPacket(proxy, ID_PROXY_SERVER_MESSAGE) != nullptr; }, 3000, {&proxy}));
    const std::vector<uint8_t>& reply = FindPacket(proxy, ID_PROXY_SERVER_MESSAGE)->bytes;
    const std::vector<uint8_t> header = Concat({134}, AddressBytes(kRelayedClient));
    ASSERT_GT(reply.size(), header.size());
    EXPECT_TRUE(std::equal(header.begin(), header.end(), reply.begin()));
    EXPECT_EQ(reply[header.size()], 129);
    EXPECT_TRUE(HasMessage("OnPlayerConnected", 1));

    proxy.SendBytes(Concat(Concat({135}, AddressBytes(kRelayedClient)), {19}), server);
    ASSERT_TRUE(PumpUntil([] { return HasMessage("OnPlayerDisconnected", 1); }, 3000, {&proxy}));
}

TEST_F(NetworkProxy, AClientAsksTheProxyForItsServer)
{
    ScriptedPeer proxy;
    NetworkManager& manager = FreshManager();
    manager.SetUseProxy(true);
    manager.SetProxyAddress(proxy.Address());
    ASSERT_EQ(manager.Connect("127.0.0.7", 4567, 0, "pw"), 0);
    ASSERT_TRUE(PumpUntil([&] { return FindPacket(proxy, ID_PROXY_INIT_MESSAGE) != nullptr; }, 3000, {&proxy}));
    const std::vector<uint8_t> expected =
        Concat(Concat({132, 0, 0, 0, 1}, AddressBytes(SystemAddress("127.0.0.7", 4567))),
               // bit 1, u32 2, "pw", bit 0 (no NAT), u32 1: packed after the address without alignment
               {0x80, 0x00, 0x00, 0x01, 0x38, 0x3B, 0x80, 0x00, 0x00, 0x00, 0x40});
    EXPECT_EQ(FindPacket(proxy, ID_PROXY_INIT_MESSAGE)->bytes, expected);
}
} // namespace
