// A server process and client processes of the test executable, joining and leaving in turn
// through the lossy relay (10% loss, 100 ms each way); the test's own process is one more client.

#include "Platform/NetworkKit/TestSupport/KitTestProcess.h"
#include "Platform/NetworkKit/TestSupport/LossyRelay.h"
#include "Runtime/Networking/Tests/NetworkManagerTestSupport.h"

#include <chrono>
#include <cstdio>
#include <sstream>
#include <thread>

using namespace NetworkKit;
using namespace NetworkManagerTest;

namespace
{
// The first batch the server assigned to the player, -1 when none.
int FirstBatchOf(NetworkManager& manager, int playerID)
{
    for (int batch = 0; batch < 64; ++batch)
        if (manager.GetViewIDAllocator().FindOwner(NetworkViewID::MakeAllocated(uint32_t(batch * 50 + 1))) == playerID)
            return batch;
    return -1;
}

// Server: reports "JOIN <id> <index> <first batch>" and "LEAVE <id>" and ends after the given
// number of departures (bounded by 60 s).
int RunServer(const std::vector<std::string>& args)
{
    NetworkManager& manager = FreshManager();
    manager.SetDebugLevel(0);
    if (manager.InitializeServer(8, 0, false) != 0)
        return 2;
    KitChildReport("PORT " + std::to_string(manager.GetLocalPort()));
    const int departures = args.empty() ? 3 : std::stoi(args[0]);
    size_t seen = 0;
    int left = 0;
    PumpUntil([&] {
        for (; seen < Received().size(); ++seen)
        {
            const ReceivedMessage& message = Received()[seen];
            if (message.name == "OnPlayerConnected")
            {
                const NetworkPlayerEntry* player = manager.FindPlayer(message.value);
                KitChildReport("JOIN " + std::to_string(message.value) + " " + std::to_string(player ? player->initIndex : -1) +
                               " " + std::to_string(FirstBatchOf(manager, message.value)));
            }
            else if (message.name == "OnPlayerDisconnected")
            {
                KitChildReport("LEAVE " + std::to_string(message.value));
                ++left;
            }
        }
        return left >= departures;
    }, 60000);
    KitChildReport("TABLE " + std::to_string(manager.GetConnectionCount()));
    manager.Disconnect(100, false);
    return 0;
}

// Client: connects to 127.0.0.1:<port>, reports "ID <player> <first allocated view ID>", stays for
// the given milliseconds and disconnects.
int RunClient(const std::vector<std::string>& args)
{
    if (args.size() < 2)
        return 2;
    NetworkManager& manager = FreshManager();
    manager.SetDebugLevel(0);
    if (!ConnectAsClient(manager, std::stoi(args[0]), 30000))
        return 4;
    KitChildReport("ID " + std::to_string(manager.GetPlayerID()) + " " +
                   std::to_string(manager.GetViewIDAllocator().Allocate().id));
    PumpUntil([] { return false; }, std::stoi(args[1]));
    // Long enough for the notification to be resent over a lossy line.
    manager.Disconnect(1500, false);
    return 0;
}

TEST(KitChildRole, DISABLED_Run)
{
    const std::string role = KitChildRoleName();
    const std::vector<std::string> args = KitChildArguments();
    int code = 1;
    if (role == "server")
        code = RunServer(args);
    else if (role == "client")
        code = RunClient(args);
    else if (role == "gameserver")
        code = RunNetworkServiceRole(role, args);
    else
        code = RunNetworkSessionRole(role, args);
    std::fflush(stdout);
    std::_Exit(code);
}

LossyRelaySettings Lossy()
{
    LossyRelaySettings settings;
    settings.lossPercent = 10;
    settings.delayMS = 100;
    settings.seed = 207;
    return settings;
}

bool NextLine(KitChildProcess& child, const std::string& prefix, std::string& rest)
{
    return child.WaitForLine(prefix, rest, 30.0);
}

TEST(NetworkProcesses, ThreeClientsJoinAndLeaveInTurnThroughALossyLine)
{
    KitChildProcess server("server", {"3"});
    const int port = server.WaitForPort(10.0);
    ASSERT_GT(port, 0);
    LossyRelay relay(uint16_t(port), Lossy());
    ASSERT_TRUE(relay.IsRunning());
    const std::string relayed = std::to_string(relay.Port());

    std::string line;
    KitChildProcess first("client", {relayed, "6000"});
    ASSERT_TRUE(NextLine(first, "ID ", line));
    std::istringstream firstID(line);
    int id1 = 0, view1 = 0;
    firstID >> id1 >> view1;
    ASSERT_TRUE(NextLine(server, "JOIN ", line));
    EXPECT_EQ(line, "1 0 " + std::to_string(view1 / 50));
    EXPECT_EQ(id1, 1);

    // The second stays until well after the first has left, even when the first's notification is
    // lost and the server only notices the silence: the first's 6 s, the kit's 10 s timeout and
    // as much again for a loaded machine.
    KitChildProcess second("client", {relayed, "26000"});
    ASSERT_TRUE(NextLine(second, "ID ", line));
    std::istringstream secondID(line);
    int id2 = 0, view2 = 0;
    secondID >> id2 >> view2;
    EXPECT_EQ(id2, 2);
    ASSERT_TRUE(NextLine(server, "JOIN ", line));
    EXPECT_EQ(line, "2 1 " + std::to_string(view2 / 50));
    EXPECT_NE(view1 / 50, view2 / 50);

    EXPECT_EQ(first.WaitForExit(30.0), 0);
    ASSERT_TRUE(NextLine(server, "LEAVE ", line));
    EXPECT_EQ(line, "1");

    KitChildProcess third("client", {relayed, "500"});
    ASSERT_TRUE(NextLine(third, "ID ", line));
    std::istringstream thirdID(line);
    int id3 = 0, view3 = 0;
    thirdID >> id3 >> view3;
    EXPECT_EQ(id3, 3);
    ASSERT_TRUE(NextLine(server, "JOIN ", line));
    EXPECT_EQ(line, "3 0 " + std::to_string(view3 / 50));   // the first client's index, reused

    EXPECT_EQ(third.WaitForExit(30.0), 0);
    EXPECT_EQ(second.WaitForExit(30.0), 0);
    std::vector<std::string> leaves;
    for (int i = 0; i < 2; ++i)
    {
        ASSERT_TRUE(NextLine(server, "LEAVE ", line));
        leaves.push_back(line);
    }
    std::sort(leaves.begin(), leaves.end());
    EXPECT_EQ(leaves, (std::vector<std::string>{"2", "3"}));
    ASSERT_TRUE(NextLine(server, "TABLE ", line));
    EXPECT_EQ(line, "0");
    EXPECT_EQ(server.WaitForExit(10.0), 0);
}

TEST(NetworkProcesses, TheTestsOwnClientHearsEachMessageOnceThroughALossyLine)
{
    KitChildProcess server("server", {"1"});
    const int port = server.WaitForPort(10.0);
    ASSERT_GT(port, 0);
    LossyRelay relay(uint16_t(port), Lossy());
    NetworkManager& manager = FreshManager();
    ASSERT_EQ(manager.Connect("127.0.0.1", relay.Port(), 0, ""), 0);
    ASSERT_TRUE(PumpUntil([&] { return manager.IsClient(); }, 20000));
    PumpUntil([] { return false; }, 1000);
    EXPECT_EQ(Received(), (std::vector<ReceivedMessage>{{"OnConnectedToServer", 0}}));
    manager.Disconnect(500, false);
    EXPECT_EQ(Received(), (std::vector<ReceivedMessage>{{"OnConnectedToServer", 0}, {"OnDisconnectedFromServer", 19}}));
    std::string line;
    ASSERT_TRUE(NextLine(server, "LEAVE ", line));
    EXPECT_EQ(line, "1");
    EXPECT_EQ(server.WaitForExit(10.0), 0);
    FreshManager();
}

struct LossyRefusal
{
    const char* name;
    const char* password;
    int maxConnections;
    int failure;
};

class NetworkLossyRefusal : public ::testing::TestWithParam<LossyRefusal>
{
};

TEST_P(NetworkLossyRefusal, FailsOnceWithTheSameReasonAsOnACleanLine)
{
    ScriptedPeer server;
    server.Peer().SetMaximumIncomingConnections(uint16_t(GetParam().maxConnections));
    server.Peer().SetIncomingPassword("secret", 6);
    LossyRelay relay(uint16_t(server.Port()), Lossy());
    NetworkManager& manager = FreshManager();
    ASSERT_EQ(manager.Connect("127.0.0.1", relay.Port(), 0, GetParam().password), 0);
    ASSERT_TRUE(PumpUntil([] { return !Received().empty(); }, 8000, {&server}));
    PumpUntil([] { return false; }, 1000, {&server});
    EXPECT_EQ(Received(), (std::vector<ReceivedMessage>{{"OnFailedToConnect", GetParam().failure}}));
    FreshManager();
}

INSTANTIATE_TEST_SUITE_P(Reasons, NetworkLossyRefusal,
                         ::testing::Values(LossyRefusal{"WrongPassword", "wrong", 8, 23}, LossyRefusal{"Full", "secret", 0, 18}),
                         [](const ::testing::TestParamInfo<LossyRefusal>& info) { return std::string(info.param.name); });

TEST(NetworkProcesses, AKilledServerIsALostConnection)
{
    KitChildProcess server("server", {"1"});
    const int port = server.WaitForPort(10.0);
    ASSERT_GT(port, 0);
    NetworkManager& manager = FreshManager();
    manager.GetPeer()->SetTimeoutTime(1500, UNASSIGNED_SYSTEM_ADDRESS);
    ASSERT_EQ(manager.Connect("127.0.0.1", port, 0, ""), 0);
    ASSERT_TRUE(PumpUntil([&] { return manager.IsClient(); }, 10000));
    server.Kill();
    ASSERT_TRUE(PumpUntil([] { return Received().size() >= 2; }, 15000));
    EXPECT_EQ(Received(), (std::vector<ReceivedMessage>{{"OnConnectedToServer", 0}, {"OnDisconnectedFromServer", 20}}));
    manager.GetPeer()->SetTimeoutTime(RakPeerInterface::kDefaultTimeoutMS, UNASSIGNED_SYSTEM_ADDRESS);
    FreshManager();
}
} // namespace
