// Connections by GUID through the test services' facilitator and a server behind their relay
// proxy: the services and the game servers run in child processes on their own loopback
// addresses, the client is the test's manager.

#include "Platform/NetworkKit/TestSupport/KitTestProcess.h"
#include "Platform/NetworkKit/TestSupport/LossyRelay.h"
#include "Runtime/Networking/NetworkView.h"
#include "Runtime/Networking/Tests/NetworkLogRecorder.h"
#include "Runtime/Networking/Tests/NetworkManagerTestSupport.h"
#include "Runtime/Objects/Components/DestroyObject.h"
#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace NetworkKit;
using namespace NetworkManagerTest;

namespace NetworkServiceTests
{
const NetworkViewID kMoverID = NetworkViewID::MakeScene(1);

// A service role on host, port 0 (a free port) unless given; null when it did not start.
std::unique_ptr<KitChildProcess> StartService(const char* role, const char* host, int& port,
                                              std::vector<std::string> extra = {})
{
    std::vector<std::string> args = {"--role", role, "--address", host, "--port", std::to_string(port),
                                     "--time-limit", "60", "--verbose"};
    args.insert(args.end(), extra.begin(), extra.end());
    std::unique_ptr<KitChildProcess> child = KitChildProcess::Exec(VOREL_NETSERVICES_PATH, args);
    port = child->WaitForPort(10);
    if (port <= 0)
        return nullptr;
    return child;
}

int CountMessage(const std::string& name, int value)
{
    int count = 0;
    for (const ReceivedMessage& m : Received())
        count += m.name == name && m.value == value;
    return count;
}

// A child's report lines, gathered while the test's manager keeps running.
class ChildLines
{
public:
    explicit ChildLines(KitChildProcess& child) : m_Child(child) {}
    // Pumps the manager until a line starts with the prefix (its rest), bounded.
    bool Wait(const std::string& prefix, std::string& rest, int milliseconds)
    {
        return PumpUntil([&] {
            Read();
            for (const std::string& line : m_Lines)
                if (line.compare(0, prefix.size(), prefix) == 0)
                {
                    rest = line.substr(prefix.size());
                    return true;
                }
            return false;
        }, milliseconds);
    }
    bool Wait(const std::string& line, int milliseconds)
    {
        std::string rest;
        return Wait(line, rest, milliseconds) && rest.empty();
    }

private:
    void Read()
    {
        std::string line;
        while (m_Child.WaitForLine("", line, 0.002))
            m_Lines.push_back(line);
    }
    KitChildProcess& m_Child;
    std::vector<std::string> m_Lines;
};

// The calls "Note" a process received, in order.
class NoteBridge : public NetworkScriptBridge
{
public:
    NoteBridge() { SetNetworkScriptBridge(this); }
    ~NoteBridge() override { SetNetworkScriptBridge(nullptr); }
    bool SerializeScriptState(Behaviour&, DeltaStatePacker&, const NetworkMessageInfo&) override { return false; }
    bool InvokeRPC(GameObject&, const char*, BitStream& stream, const SystemAddress&, const NetworkViewID&, uint64_t,
                   NetworkView&) override
    {
        int32_t note = -1;
        stream.Read(note);
        notes.push_back(note);
        return true;
    }
    void SendOnNetworkInstantiate(Transform&, const SystemAddress&, uint64_t) override {}
    std::vector<int> notes;
};

// The scene view both sides have, and a call on it.
GameObject* CreateMover()
{
    GameObject* mover = CreateGameObjectWithComponents("Mover", {"Transform", "NetworkView"});
    static_cast<NetworkView*>(mover->QueryComponentExactClass(NetworkView::kClassID))->SetViewID(kMoverID);
    return mover;
}

void SendNote(NetworkManager& manager, int mode, int32_t note)
{
    BitStream call;
    kMoverID.Write(call);
    uint8_t bits = uint8_t(mode);
    call.WriteBits(&bits, 3, true);
    call.Write(note);
    manager.SendRemoteCall("Note", mode, call, kMoverID, 0);
}

bool ParseAddress(const std::string& text, SystemAddress& address)
{
    return address.SetBinaryAddress(text.c_str()) && address.port != 0;
}

// A game server child: "--nat host:port" (with use NAT, connected to that facilitator),
// "--proxy host:port" (behind that proxy), "--ignore-loopback" (drops every datagram from
// 127.0.0.1, the clients' address), "--leaves n" (serves until n players left, else 1). Reports "PORT", "GUID", "INIT <player>", "RELAY <port>",
// "JOIN <id> <relayed>", "NOTE <n>" (answered to the others with n + 100), "ACCEPTED" and
// "RECEIVING-FAILED" (the punch-through logs), "OWN <x>" (the state of a player's own view, named
// by a note of 1000 + its ID), "LEAVE <id>", and at the end "MESSAGES <names>".
int RunGameServer(const std::vector<std::string>& args)
{
    NetworkLogRecorder log;
    NetworkManager& manager = FreshManager();
    NoteBridge bridge;
    manager.SetDebugLevel(1);
    manager.RegisterRPC("Note", &NetworkManager::ReceiveRPC);
    GameObject* mover = CreateMover();
    bool useNat = false, ignoreLoopback = false;
    int leaves = 1;
    for (size_t i = 0; i < args.size(); ++i)
    {
        SystemAddress address;
        if (args[i] == "--leaves" && i + 1 < args.size())
        {
            leaves = std::atoi(args[++i].c_str());
            continue;
        }
        if (args[i] == "--nat" && i + 1 < args.size() && ParseAddress(args[++i], address))
        {
            manager.SetFacilitatorAddress(address);
            useNat = true;
        }
        else if (args[i] == "--proxy" && i + 1 < args.size() && ParseAddress(args[++i], address))
        {
            manager.SetUseProxy(true);
            manager.SetProxyAddress(address);
        }
        else if (args[i] == "--ignore-loopback")
            ignoreLoopback = true;
        else
            return 2;
    }
    if (manager.InitializeServer(4, 0, useNat) != 0)
        return 3;
    if (ignoreLoopback)
        manager.GetPeer()->SetIgnoredSourceForTests(SystemAddress("127.0.0.1", 0));
    if (useNat && !PumpUntil([&] { return manager.GetPeer()->IsConnected(AddressOrGUID(manager.GetFacilitatorAddress(false))); },
                             10000))
        return 4;
    KitChildReport("PORT " + std::to_string(manager.GetLocalPort()));
    KitChildReport("GUID " + manager.GetLocalGUID());
    size_t seenMessages = 0, seenNotes = 0;
    bool accepted = false, receivingFailed = false, ownReported = false;
    int left = 0;
    GameObject* theirs = nullptr;
    int pass = 0;
    PumpUntil([&] {
        for (; seenMessages < Received().size(); ++seenMessages)
        {
            const ReceivedMessage& message = Received()[seenMessages];
            if (message.name == "OnServerInitialized")
            {
                KitChildReport("INIT " + std::to_string(message.value));
                if (message.value == -2)
                    KitChildReport("RELAY " + std::to_string(manager.GetPort(-2)));
            }
            else if (message.name == "OnPlayerConnected")
            {
                const NetworkPlayerEntry* player = manager.FindPlayer(message.value);
                KitChildReport("JOIN " + std::to_string(message.value) + " " + (player && player->relayed ? "1" : "0"));
            }
            else if (message.name == "OnPlayerDisconnected")
            {
                KitChildReport("LEAVE " + std::to_string(message.value));
                ++left;
            }
        }
        for (; seenNotes < bridge.notes.size(); ++seenNotes)
        {
            const int note = bridge.notes[seenNotes];
            KitChildReport("NOTE " + std::to_string(note));
            if (note < 1000)
                SendNote(manager, kRPCOthers, note + 100);
            else if (!theirs)
            {
                // 1000 + n: the player's own view has ID n.
                theirs = CreateGameObjectWithComponents("Theirs", {"Transform", "NetworkView"});
                static_cast<NetworkView*>(theirs->QueryComponentExactClass(NetworkView::kClassID))
                    ->SetViewID(NetworkViewID::MakeAllocated(uint32_t(note - 1000)));
            }
        }
        if (theirs && !ownReported && theirs->GetTransformPtr()->GetLocalPosition().x > 0.5f)
            KitChildReport("OWN " + std::to_string(int(theirs->GetTransformPtr()->GetLocalPosition().x))), ownReported = true;
        if (!accepted && log.Has("Successfully accepted NAT punchthrough connection from"))
            KitChildReport("ACCEPTED"), accepted = true;
        if (!receivingFailed && log.Has("Receiving NAT punchthrough attempt from target"))
            KitChildReport("RECEIVING-FAILED"), receivingFailed = true;
        // The mover steps on while a player is in: its state reaches the players.
        if (manager.GetConnectionCount() > 0)
        {
            ++pass;
            mover->GetTransformPtr()->SetLocalTRS(Vector3f(float(pass), 2.0f, 3.0f), Quaternionf(0, 0, 0, 1),
                                                  Vector3f(1, 1, 1));
        }
        return left >= leaves;
    }, 45000);
    std::string names;
    for (const ReceivedMessage& message : Received())
        names += (names.empty() ? "" : ",") + message.name + ":" + std::to_string(message.value);
    KitChildReport("MESSAGES " + names);
    manager.Disconnect(200, false);
    return 0;
}

struct GameServer
{
    std::unique_ptr<KitChildProcess> child;
    ChildLines out;
    int port = 0;
    RakNetGUID guid;
    explicit GameServer(const std::vector<std::string>& args)
        : child(new KitChildProcess("gameserver", args)), out(*child)
    {
        port = child->WaitForPort(20.0);
        std::string text;
        if (port > 0 && child->WaitForLine("GUID ", text, 10.0))
            guid.FromString(text.c_str());
    }
    bool Ready() const { return port > 0 && guid != UNASSIGNED_RAKNET_GUID; }
};

// The client's manager with debug level 1 (the informational lines are checked).
NetworkManager& Client(const SystemAddress& facilitator)
{
    NetworkManager& manager = FreshManager();
    manager.SetDebugLevel(1);
    manager.SetFacilitatorAddress(facilitator);
    return manager;
}

TEST(NetworkPunchthrough, ConnectToGuidReachesARegisteredServer)
{
    int port = 0;
    std::unique_ptr<KitChildProcess> facilitator = StartService("facilitator", "127.0.0.181", port);
    ASSERT_TRUE(facilitator);
    const std::string at = "127.0.0.181:" + std::to_string(port);
    GameServer server({"--nat", at});
    ASSERT_TRUE(server.Ready());
    NetworkLogRecorder log;
    NetworkManager& manager = Client(SystemAddress("127.0.0.181", uint16_t(port)));
    ASSERT_EQ(manager.ConnectToGuid(server.guid, 0, ""), 0);
    ASSERT_TRUE(PumpUntil([&] { return manager.IsClient(); }, 15000));
    EXPECT_TRUE(log.Has("Doing NAT punch through to " + server.guid.ToString() + " using " + at));
    EXPECT_TRUE(log.Has("Successfully performed NAT punchthrough to 127.0.0.1:" + std::to_string(server.port)));
    EXPECT_EQ(manager.GetIPAddress(0), "127.0.0.1");
    EXPECT_EQ(manager.GetPort(0), server.port);
    std::string line;
    EXPECT_TRUE(server.out.Wait("ACCEPTED", line, 10000));
    EXPECT_TRUE(server.out.Wait("JOIN 1 0", line, 10000));
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(Received(), (std::vector<ReceivedMessage>{{"OnConnectedToServer", 0}}));
    manager.Disconnect(200, false);
    ASSERT_TRUE(server.out.Wait("MESSAGES ", line, 20000));
    EXPECT_EQ(line, "OnServerInitialized:0,OnPlayerConnected:1,OnPlayerDisconnected:1");
    EXPECT_EQ(server.child->WaitForExit(10.0), 0);
}

TEST(NetworkPunchthrough, AGuidTheFacilitatorDoesNotKnowFailsWith69)
{
    int port = 0;
    std::unique_ptr<KitChildProcess> facilitator = StartService("facilitator", "127.0.0.182", port);
    ASSERT_TRUE(facilitator);
    NetworkLogRecorder log;
    NetworkManager& manager = Client(SystemAddress("127.0.0.182", uint16_t(port)));
    ASSERT_EQ(manager.ConnectToGuid(RakNetGUID(987654321), 0, ""), 0);
    ASSERT_TRUE(PumpUntil([] { return HasMessage("OnFailedToConnect", 69); }, 10000));
    EXPECT_TRUE(log.Has("NAT target 987654321 not connected to NAT facilitator 127.0.0.182:" + std::to_string(port)));
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(Received(), (std::vector<ReceivedMessage>{{"OnFailedToConnect", 69}}));
}

// The server drops every datagram of the client: neither side hears the other within the
// attempt's 10 s. The initiator fails with its bit set, the target only logs.
TEST(NetworkPunchthrough, ATargetThatIgnoresThePunchesFailsWith73)
{
    int port = 0;
    std::unique_ptr<KitChildProcess> facilitator = StartService("facilitator", "127.0.0.183", port);
    ASSERT_TRUE(facilitator);
    GameServer server({"--nat", "127.0.0.183:" + std::to_string(port), "--ignore-loopback"});
    ASSERT_TRUE(server.Ready());
    NetworkLogRecorder log;
    NetworkManager& manager = Client(SystemAddress("127.0.0.183", uint16_t(port)));
    ASSERT_EQ(manager.ConnectToGuid(server.guid, 0, ""), 0);
    ASSERT_TRUE(PumpUntil([] { return HasMessage("OnFailedToConnect", 73); }, 16000));
    EXPECT_TRUE(log.Has("Initiating NAT punchthrough attempt to target " + server.guid.ToString() + " failed"));
    EXPECT_FALSE(manager.IsClient());
    std::string line;
    EXPECT_TRUE(server.out.Wait("RECEIVING-FAILED", line, 10000));
    server.child->Kill();
    PumpUntil([] { return false; }, 200);
    EXPECT_EQ(Received(), (std::vector<ReceivedMessage>{{"OnFailedToConnect", 73}}));
}

// The facilitator's target leaves while the attempt waits for its start: 71.
TEST(NetworkPunchthrough, ATargetLostDuringTheAttemptGives71)
{
    int port = 0;
    std::unique_ptr<KitChildProcess> facilitator = StartService("facilitator", "127.0.0.184", port, {"--punch-delay", "3000"});
    ASSERT_TRUE(facilitator);
    const SystemAddress at("127.0.0.184", uint16_t(port));
    ScriptedPeer target;
    ASSERT_TRUE(target.Peer().Connect("127.0.0.184", uint16_t(port), nullptr, 0));
    ASSERT_TRUE(PumpUntil([&] { return FindPacket(target, ID_CONNECTION_REQUEST_ACCEPTED) != nullptr; }, 5000, {&target}));
    NetworkLogRecorder log;
    NetworkManager& manager = Client(at);
    ASSERT_EQ(manager.ConnectToGuid(target.Peer().GetMyGUID(), 0, ""), 0);
    ASSERT_TRUE(PumpUntil([&] { return FindPacket(target, ID_TIMESTAMP) != nullptr; }, 10000, {&target}))
        << "the target is told when to punch";
    target.Peer().CloseConnection(AddressOrGUID(at), true);
    ASSERT_TRUE(PumpUntil([] { return HasMessage("OnFailedToConnect", 71); }, 10000));
    EXPECT_TRUE(log.Has("Connection to target " + target.Peer().GetMyGUID().ToString() + " lost"));
    PumpUntil([] { return false; }, 3500);
    EXPECT_EQ(Received(), (std::vector<ReceivedMessage>{{"OnFailedToConnect", 71}})) << "the attempt ended with 71";
}

struct HostileFacilitator
{
    const char* name;
    const char* flag;
    const char* logged;
};

class NetworkPunchthroughHostile : public ::testing::TestWithParam<HostileFacilitator>
{
};

// A damaged instruction, or one naming an address off the loopback range (refused by the kit in
// the tests): nothing is punched there and the initiator fails with 73 at once.
TEST_P(NetworkPunchthroughHostile, TheInstructionIsRefusedAndTheAttemptFails)
{
    const HostileFacilitator& c = GetParam();
    int port = 0;
    std::unique_ptr<KitChildProcess> facilitator = StartService("facilitator", "127.0.0.186", port, {"--hostile", c.flag});
    ASSERT_TRUE(facilitator);
    GameServer server({"--nat", "127.0.0.186:" + std::to_string(port)});
    ASSERT_TRUE(server.Ready());
    NetworkLogRecorder log;
    NetworkManager& manager = Client(SystemAddress("127.0.0.186", uint16_t(port)));
    RakPeerInterface::SetLoopbackOnly(true);
    ASSERT_EQ(manager.ConnectToGuid(server.guid, 0, ""), 0);
    const bool failed = PumpUntil([] { return HasMessage("OnFailedToConnect", 73); }, 5000);
    PumpUntil([] { return false; }, 300);
    RakPeerInterface::SetLoopbackOnly(false);
    ASSERT_TRUE(failed) << "at once, not after the attempt's time";
    EXPECT_TRUE(log.Has(c.logged));
    EXPECT_EQ(Received(), (std::vector<ReceivedMessage>{{"OnFailedToConnect", 73}}));
    server.child->Kill();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NetworkPunchthroughHostile,
    ::testing::Values(HostileFacilitator{"AddressOffTheLoopback", "outside-address", "outside the loopback range"},
                      HostileFacilitator{"ShortInstruction", "short-instruction", "an instruction is 25 bytes"}),
    [](const ::testing::TestParamInfo<HostileFacilitator>& info) { return std::string(info.param.name); });

TEST(NetworkPunchthrough, AServerReconnectsWhenTheFacilitatorDropsIt)
{
    int port = 0;
    std::unique_ptr<KitChildProcess> facilitator = StartService("facilitator", "127.0.0.187", port, {"--hostile", "drop-once"});
    ASSERT_TRUE(facilitator);
    const SystemAddress at("127.0.0.187", uint16_t(port));
    NetworkLogRecorder log;
    NetworkManager& manager = Client(at);
    ASSERT_EQ(manager.InitializeServer(4, 0, true), 0);
    ASSERT_TRUE(PumpUntil([&] { return log.Has("Connection lost to NAT facilitator, reconnecting.\n"); }, 10000));
    EXPECT_TRUE(PumpUntil([&] { return manager.GetPeer()->IsConnected(AddressOrGUID(at)); }, 10000));
    EXPECT_EQ(Received(), (std::vector<ReceivedMessage>{{"OnServerInitialized", 0}})) << "no script message for it";
    EXPECT_EQ(manager.GetNatPunchthroughClient().GetFacilitator(), at);
}

// The client reaches the facilitator through 10% loss and 100 ms each way.
TEST(NetworkPunchthrough, ThroughALossyLineTheConnectCompletesOnce)
{
    int port = 0;
    std::unique_ptr<KitChildProcess> facilitator = StartService("facilitator", "127.0.0.1", port, {"--punch-delay", "600"});
    ASSERT_TRUE(facilitator);
    GameServer server({"--nat", "127.0.0.1:" + std::to_string(port)});
    ASSERT_TRUE(server.Ready());
    LossyRelaySettings settings;
    settings.lossPercent = 10;
    settings.delayMS = 100;
    settings.seed = 215;
    LossyRelay relay(uint16_t(port), settings);
    ASSERT_TRUE(relay.IsRunning());
    NetworkManager& manager = Client(SystemAddress("127.0.0.1", relay.Port()));
    ASSERT_EQ(manager.ConnectToGuid(server.guid, 0, ""), 0);
    ASSERT_TRUE(PumpUntil([&] { return manager.IsClient(); }, 30000));
    PumpUntil([] { return false; }, 500);
    EXPECT_EQ(Received(), (std::vector<ReceivedMessage>{{"OnConnectedToServer", 0}}));
    std::string line;
    EXPECT_TRUE(server.out.Wait("JOIN 1 0", line, 10000));
    manager.Disconnect(500, false);
    EXPECT_TRUE(server.out.Wait("MESSAGES ", line, 20000));
    EXPECT_EQ(line, "OnServerInitialized:0,OnPlayerConnected:1,OnPlayerDisconnected:1");
}

struct ProxyStart
{
    const char* name;
    std::vector<std::string> flags;
    std::vector<ReceivedMessage> expected;
    const char* logged;
};

class NetworkProxyStart : public ::testing::TestWithParam<ProxyStart>
{
};

TEST_P(NetworkProxyStart, TheRelayPortDecidesTheInitializedPlayer)
{
    const ProxyStart& c = GetParam();
    int port = 0;
    std::unique_ptr<KitChildProcess> proxy = StartService("proxy", "127.0.0.188", port, c.flags);
    ASSERT_TRUE(proxy);
    NetworkLogRecorder log;
    NetworkManager& manager = FreshManager();
    manager.SetUseProxy(true);
    manager.SetProxyAddress(SystemAddress("127.0.0.188", uint16_t(port)));
    ASSERT_EQ(manager.InitializeServer(4, 0, false), 0);
    PumpUntil([&] { return !Received().empty() || log.Has(c.logged); }, 8000);
    PumpUntil([] { return false; }, 300);
    EXPECT_TRUE(log.Has(c.logged));
    EXPECT_EQ(Received(), c.expected);
    if (!c.expected.empty() && c.expected[0].value == -2)
    {
        EXPECT_EQ(manager.GetIPAddress(-2), "127.0.0.188");
        EXPECT_EQ(manager.GetPort(-2), port + 1) << "the first port of the pool";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NetworkProxyStart,
    ::testing::Values(ProxyStart{"APortIsHandedOut", {}, {{"OnServerInitialized", -2}},
                                 "Successfully initialized relay service from proxy server. Using port"},
                      ProxyStart{"NoPortIsLeft", {"--relay-ports", "0"}, {{"OnServerInitialized", -1}},
                                 "No available ports reported."},
                      ProxyStart{"AShortReply", {"--hostile", "short-setup"}, {}, "Malformed message 136"},
                      ProxyStart{"AWrongPassword", {"--password", "secret"}, {{"OnFailedToConnect", 23}},
                                 "The proxy server is using a password"}),
    [](const ::testing::TestParamInfo<ProxyStart>& info) { return std::string(info.param.name); });

class NetworkProxyRelay : public ::testing::TestWithParam<bool>
{
};

// A server child behind the proxy and the test's client through it (directly, or through 10% loss
// and 100 ms each way): the client's calls reach the server behind 133 and 135, the answers and
// the server's view state come back behind 134, and the client's departure reaches the server as
// an inner 19.
TEST_P(NetworkProxyRelay, CallsAndStatePassAndTheDepartureArrives)
{
    const bool lossy = GetParam();
    int port = 0;
    std::unique_ptr<KitChildProcess> proxy = StartService("proxy", lossy ? "127.0.0.1" : "127.0.0.189", port);
    ASSERT_TRUE(proxy);
    const std::string host = lossy ? "127.0.0.1" : "127.0.0.189";
    GameServer server({"--proxy", host + ":" + std::to_string(port)});
    ASSERT_TRUE(server.Ready());
    std::string line;
    ASSERT_TRUE(server.out.Wait("INIT ", line, 10000));
    ASSERT_EQ(line, "-2");
    ASSERT_TRUE(server.out.Wait("RELAY ", line, 10000));
    const int relayedPort = std::stoi(line);
    std::unique_ptr<LossyRelay> relay;
    uint16_t proxyPort = uint16_t(port);
    if (lossy)
    {
        LossyRelaySettings settings;
        settings.lossPercent = 10;
        settings.delayMS = 100;
        settings.seed = 2150;
        relay.reset(new LossyRelay(uint16_t(port), settings));
        ASSERT_TRUE(relay->IsRunning());
        proxyPort = relay->Port();
    }
    NoteBridge bridge;
    NetworkManager& manager = FreshManager();
    manager.SetDebugLevel(0);
    manager.RegisterRPC("Note", &NetworkManager::ReceiveRPC);
    GameObject* mover = CreateMover();
    manager.SetUseProxy(true);
    manager.SetProxyAddress(SystemAddress(host.c_str(), proxyPort));
    ASSERT_EQ(manager.Connect(host, relayedPort, 0, ""), 0);
    ASSERT_TRUE(PumpUntil([&] { return manager.IsClient(); }, 20000));
    EXPECT_TRUE(server.out.Wait("JOIN 1 1", line, 10000)) << "a relayed player";
    // A view of the client's own (the server makes its side first): its state goes behind 133.
    const NetworkViewID ownID = manager.AllocateViewID();
    SendNote(manager, kRPCServer, int32_t(1000 + ownID.id));
    ASSERT_TRUE(server.out.Wait("NOTE " + std::to_string(1000 + ownID.id), 15000));
    GameObject* own = CreateGameObjectWithComponents("Own", {"Transform", "NetworkView"});
    static_cast<NetworkView*>(own->QueryComponentExactClass(NetworkView::kClassID))->SetViewID(ownID);
    own->GetTransformPtr()->SetLocalTRS(Vector3f(5, 6, 7), Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1));
    SendNote(manager, kRPCServer, 7);
    SendNote(manager, kRPCServer, 8);
    EXPECT_TRUE(server.out.Wait("NOTE 7", line, 15000));
    EXPECT_TRUE(server.out.Wait("NOTE 8", line, 15000));
    EXPECT_TRUE(PumpUntil([&] { return bridge.notes.size() >= 2; }, 15000));
    EXPECT_EQ(bridge.notes, (std::vector<int>{107, 108}));
    // The mover's state arrives from the proxy, as the server's.
    EXPECT_TRUE(PumpUntil([&] { return mover->GetTransformPtr()->GetLocalPosition().x > 0.5f; }, 15000));
    EXPECT_FLOAT_EQ(mover->GetTransformPtr()->GetLocalPosition().y, 2.0f);
    EXPECT_TRUE(server.out.Wait("OWN ", line, 15000)) << "the client's view state reached the server";
    EXPECT_EQ(line, "5");
    manager.Disconnect(lossy ? 1500 : 200, false);
    EXPECT_TRUE(server.out.Wait("LEAVE 1", line, 15000));
    ASSERT_TRUE(server.out.Wait("MESSAGES ", line, 20000));
    EXPECT_EQ(line, "OnServerInitialized:-2,OnPlayerConnected:1,OnPlayerDisconnected:1");
    EXPECT_EQ(CountMessage("OnConnectedToServer", 0), 1);
    EXPECT_EQ(CountMessage("OnDisconnectedFromServer", 19), 1);
    DestroyObjectImmediate(mover, false);
    DestroyObjectImmediate(own, false);
    FreshManager();
}

INSTANTIATE_TEST_SUITE_P(Lines, NetworkProxyRelay, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return std::string(info.param ? "Lossy" : "Direct"); });

// Eight servers on one address ask the proxy for relay ports: that address gets a quarter of the
// pool, the rest get the "no ports" answer, and a server on another address still gets one.
TEST(NetworkProxyPorts, OneAddressTakesAQuarterOfThePool)
{
    int port = 0;
    std::unique_ptr<KitChildProcess> proxy = StartService("proxy", "127.0.0.191", port, {"--relay-ports", "8"});
    ASSERT_TRUE(proxy);
    const SystemAddress proxyAddress("127.0.0.191", uint16_t(port));
    // The relayed port each server's set-up is answered with; -1 when no answer came.
    auto askForPort = [&](ScriptedPeer& server) {
        if (!server.Peer().Connect("127.0.0.191", uint16_t(port), nullptr, 0) ||
            !PumpUntil([&] { return FindPacket(server, ID_CONNECTION_REQUEST_ACCEPTED) != nullptr; }, 5000, {&server}))
            return -1;
        server.SendBytes({uint8_t(ID_PROXY_SERVER_INIT), 0, 0, 0, 1}, proxyAddress);
        if (!PumpUntil([&] { return FindPacket(server, ID_PROXY_SERVER_INIT) != nullptr; }, 5000, {&server}))
            return -1;
        const std::vector<uint8_t>& reply = FindPacket(server, ID_PROXY_SERVER_INIT)->bytes;
        return reply.size() == 7 ? int(reply[5]) << 8 | reply[6] : -1;
    };
    std::vector<std::unique_ptr<ScriptedPeer>> servers;
    std::vector<int> ports;
    for (int i = 0; i < 8; ++i)
    {
        servers.emplace_back(new ScriptedPeer(2, "127.0.0.1"));
        ports.push_back(askForPort(*servers.back()));
    }
    EXPECT_EQ(ports, (std::vector<int>{port + 1, port + 2, 0, 0, 0, 0, 0, 0}));
    ScriptedPeer elsewhere(2, "127.0.0.2");
    EXPECT_EQ(askForPort(elsewhere), port + 3);
}

// Two clients behind the proxy: one sends a second client init. The server refuses that player
// alone (it leaves, and is told through the proxy); the link to the proxy and the other player's
// round trips go on.
TEST(NetworkProxyRefusal, ASecondClientInitDropsThatRelayedClientAlone)
{
    int port = 0;
    std::unique_ptr<KitChildProcess> proxy = StartService("proxy", "127.0.0.190", port);
    ASSERT_TRUE(proxy);
    GameServer server({"--proxy", "127.0.0.190:" + std::to_string(port), "--leaves", "2"});
    ASSERT_TRUE(server.Ready());
    std::string line;
    ASSERT_TRUE(server.out.Wait("RELAY ", line, 10000));
    const int relayedPort = std::stoi(line);
    NoteBridge bridge;
    NetworkManager& manager = FreshManager();
    manager.RegisterRPC("Note", &NetworkManager::ReceiveRPC);
    GameObject* mover = CreateMover();
    manager.SetUseProxy(true);
    manager.SetProxyAddress(SystemAddress("127.0.0.190", uint16_t(port)));
    ASSERT_EQ(manager.Connect("127.0.0.190", relayedPort, 0, ""), 0);
    ASSERT_TRUE(PumpUntil([&] { return manager.IsClient(); }, 20000));
    ASSERT_TRUE(server.out.Wait("JOIN 1 1", line, 10000));
    // A round trip: a note to the server comes back as note + 100.
    int trips = 0;
    auto roundTrip = [&](int note) {
        SendNote(manager, kRPCServer, note);
        const bool back = PumpUntil([&] {
            return std::find(bridge.notes.begin(), bridge.notes.end(), note + 100) != bridge.notes.end();
        }, 10000);
        trips += back;
        return back;
    };
    ASSERT_TRUE(roundTrip(1));

    // The second client: the proxy's client setup naming the relayed server, then its hello.
    ScriptedPeer hostile;
    const SystemAddress proxyAddress("127.0.0.190", uint16_t(port));
    ASSERT_TRUE(hostile.Peer().Connect("127.0.0.190", uint16_t(port), nullptr, 0));
    ASSERT_TRUE(PumpUntil([&] { return FindPacket(hostile, ID_CONNECTION_REQUEST_ACCEPTED) != nullptr; }, 5000, {&hostile}));
    BitStream setup;
    setup.Write(uint8_t(ID_PROXY_INIT_MESSAGE));
    setup.Write(uint32_t(1));
    setup.Write(SystemAddress("127.0.0.190", uint16_t(relayedPort)));
    setup.Write(false);
    setup.Write(false);
    setup.Write(uint32_t(1));
    ASSERT_TRUE(hostile.Send(setup, proxyAddress));
    ASSERT_TRUE(PumpUntil([&] { return FindPacket(hostile, ID_CLIENT_INIT) != nullptr; }, 10000, {&hostile}));
    EXPECT_TRUE(server.out.Wait("JOIN 2 1", line, 10000));
    ASSERT_TRUE(roundTrip(2));
    const std::vector<uint8_t> again = {uint8_t(ID_RELAY_FROM_CLIENT), uint8_t(ID_REQUEST_CLIENT_INIT), 0, 0, 0, 1};
    ASSERT_TRUE(hostile.SendBytes(again, proxyAddress));
    EXPECT_TRUE(server.out.Wait("LEAVE 2", line, 10000));
    EXPECT_TRUE(PumpUntil([&] { return FindPacket(hostile, ID_DISCONNECTION_NOTIFICATION) != nullptr; }, 5000, {&hostile}))
        << "the refused client is told";
    // The honest client's round trips go on through the same proxy link.
    for (int note = 3; note < 53; ++note)
        if (!roundTrip(note))
            break;
    EXPECT_EQ(trips, 52);
    EXPECT_TRUE(manager.IsClient());
    EXPECT_EQ(CountMessage("OnDisconnectedFromServer", 19) + CountMessage("OnDisconnectedFromServer", 20), 0);
    manager.Disconnect(200, false);
    EXPECT_TRUE(server.out.Wait("LEAVE 1", line, 15000));
    ASSERT_TRUE(server.out.Wait("MESSAGES ", line, 20000));
    EXPECT_EQ(line, "OnServerInitialized:-2,OnPlayerConnected:1,OnPlayerConnected:2,OnPlayerDisconnected:2,"
                    "OnPlayerDisconnected:1");
    DestroyObjectImmediate(mover, false);
    FreshManager();
}
} // namespace NetworkServiceTests

int RunNetworkServiceRole(const std::string& role, const std::vector<std::string>& args)
{
    if (role == "gameserver")
        return NetworkServiceTests::RunGameServer(args);
    return 1;
}
