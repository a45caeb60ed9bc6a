// The master-server interface against the test services' master-server role (a child process on
// its own loopback address), with an injected clock where the rules count seconds.

#include "Platform/NetworkKit/LightweightDatabase.h"
#include "Platform/NetworkKit/TestSupport/KitTestProcess.h"
#include "Platform/NetworkKit/TestSupport/LossyRelay.h"
#include "Runtime/Networking/MasterServerInterface.h"
#include "Runtime/Networking/NetworkUtilities.h"
#include "Runtime/Networking/Tests/NetworkLogRecorder.h"
#include "Runtime/Networking/Tests/NetworkManagerTestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

using namespace NetworkKit;
using namespace NetworkManagerTest;

namespace
{
int64_t g_MasterNow = 5000;

// The master-server role on host:port (0: a free port, then set to the port it listens on); null
// when it did not start.
std::unique_ptr<KitChildProcess> StartMaster(const char* host, int& port, std::vector<std::string> extra = {})
{
    std::vector<std::string> args = {"--role", "master", "--address", host, "--port", std::to_string(port),
                                     "--time-limit", "60", "--verbose"};
    args.insert(args.end(), extra.begin(), extra.end());
    std::unique_ptr<KitChildProcess> child = KitChildProcess::Exec(VOREL_NETSERVICES_PATH, args);
    const int reported = child->WaitForPort(10);
    if (reported <= 0 || (port != 0 && reported != port))
        return nullptr;
    port = reported;
    return child;
}

// A UDP port on host that nothing listens on now, for a service started later on it.
int FreeUdpPort(const char* host)
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = 0;
    inet_pton(AF_INET, host, &address.sin_addr);
    socklen_t length = sizeof(address);
    int port = 0;
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    if (fd >= 0)
        close(fd);
    return port;
}

// The interfaces the host data lists: one loopback alias, so the address cell is not empty.
bool OneInterface(std::vector<InterfaceAddressEntry>& entries)
{
    InterfaceAddressEntry entry;
    entry.name = "lo:test";
    entry.up = entry.hasAddress = entry.isIPv4 = true;
    entry.address = SystemAddress("127.0.0.77", 0).binaryAddress;
    entries.push_back(entry);
    return true;
}

int CountMessage(const std::string& name, int value)
{
    int count = 0;
    for (const ReceivedMessage& m : Received())
        count += m.name == name && m.value == value;
    return count;
}

// A fresh interface aimed at host:port on the injected clock.
MasterServerInterface& PrepareMaster(const char* host, int port)
{
    MasterServerInterface& master = FreshMasterServer();
    g_MasterNow = 5000;
    master.SetClockForTests([] { return g_MasterNow; });
    master.SetMasterServerAddress(host);
    master.SetMasterServerPort(port);
    return master;
}

// Requests the host list and waits for event 4; the list.
std::vector<HostData> FetchHostList(MasterServerInterface& master, const std::string& type)
{
    const int before = CountMessage("OnMasterServerEvent", kHostListReceived);
    master.QueryHostList(type);
    PumpUntil([&] { return CountMessage("OnMasterServerEvent", kHostListReceived) > before; }, 10000);
    return master.GetHostList();
}

struct InterfaceScope
{
    InterfaceScope() { SetInterfaceListProviderForTests(&OneInterface); }
    ~InterfaceScope() { SetInterfaceListProviderForTests(nullptr); }
};

struct RefusedRegistration
{
    const char* name;
    const char* type;
    const char* gameName;
    bool running;
    int event;
    const char* logged;
};

class MasterServerRefusedRegistration : public ::testing::TestWithParam<RefusedRegistration>
{
};

TEST_P(MasterServerRefusedRegistration, GivesItsEventAndSendsNothing)
{
    const RefusedRegistration& c = GetParam();
    NetworkLogRecorder log;
    NetworkManager& manager = FreshManager();
    if (c.running)
        ASSERT_EQ(manager.InitializeServer(4, 0, false), 0);
    MasterServerInterface& master = PrepareMaster("127.0.0.51", 23466);
    Received().clear();
    master.RegisterHost(c.type, c.gameName, "");
    EXPECT_EQ(Received(), (std::vector<ReceivedMessage>{{"OnMasterServerEvent", c.event}}));
    EXPECT_TRUE(log.Has(c.logged));
    EXPECT_FALSE(master.IsRegistrationConnectPending());
    EXPECT_FALSE(master.IsRegistered());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MasterServerRefusedRegistration,
    ::testing::Values(RefusedRegistration{"EmptyType", "", "Game", true, 0, "Empty game type given during host registration"},
                      RefusedRegistration{"EmptyName", "Type", "", true, 1, "Empty game name given during host registration"},
                      RefusedRegistration{"NotRunning", "Type", "Game", false, 2,
                                          "It's not possible to register a host until it is running."}),
    [](const ::testing::TestParamInfo<RefusedRegistration>& info) { return std::string(info.param.name); });

struct PlayerCounts
{
    const char* name;
    bool dedicated;
    int players;
    int limit;
};

class MasterServerRegistration : public ::testing::TestWithParam<PlayerCounts>
{
};

// Three connected players: a dedicated server counts them alone, another one counts itself too.
TEST_P(MasterServerRegistration, RegistersOnceWithTheIdentifierAndTheCounts)
{
    const PlayerCounts& c = GetParam();
    InterfaceScope interfaces;
    int port = 0;
    std::unique_ptr<KitChildProcess> service = StartMaster("127.0.0.52", port);
    ASSERT_TRUE(service);
    NetworkManager& manager = FreshManager();
    ASSERT_EQ(manager.InitializeServer(8, 0, false), 0);
    std::vector<std::unique_ptr<NetworkManagerTest::ScriptedPeer>> players;
    for (int i = 0; i < 3; ++i)
    {
        players.emplace_back(new ScriptedPeer());
        ASSERT_TRUE(players.back()->Peer().Connect("127.0.0.1", uint16_t(manager.GetLocalPort()), nullptr, 0));
    }
    std::vector<ScriptedPeer*> raw;
    for (auto& p : players)
        raw.push_back(p.get());
    ASSERT_TRUE(PumpUntil([&] {
        for (ScriptedPeer* p : raw)
            if (!FindPacket(*p, ID_CONNECTION_REQUEST_ACCEPTED))
                return false;
        return true;
    }, 5000, raw));
    for (ScriptedPeer* p : raw)
        p->SendBytes(RequestClientInit(), SystemAddress("127.0.0.1", uint16_t(manager.GetLocalPort())));
    ASSERT_TRUE(PumpUntil([&] { return manager.GetConnectionCount() == 3; }, 5000, raw));

    MasterServerInterface& master = PrepareMaster("127.0.0.52", port);
    master.SetDedicatedServer(c.dedicated);
    master.RegisterHost("Counts", "Counting game", "a comment");
    master.RegisterHost("Counts", "Counting game", "a comment");   // within 2 s: ignored
    ASSERT_TRUE(PumpUntil([&] { return master.GetHostIdentifier() != -1; }, 10000, raw));
    g_MasterNow += 1;
    master.RegisterHost("Counts", "Counting game", "a comment");   // still within 2 s
    EXPECT_EQ(CountMessage("OnMasterServerEvent", kRegistrationSucceeded), 1);
    EXPECT_TRUE(master.IsRegistered());

    const std::vector<HostData> hosts = FetchHostList(master, "Counts");
    ASSERT_EQ(hosts.size(), 1u) << "one registration reached the master server";
    EXPECT_EQ(hosts[0].connectedPlayers, c.players);
    EXPECT_EQ(hosts[0].playerLimit, c.limit);
    EXPECT_EQ(hosts[0].gameName, "Counting game");
    EXPECT_EQ(hosts[0].gameType, "Counts");
    EXPECT_EQ(hosts[0].comment, "a comment");
    EXPECT_EQ(hosts[0].port, manager.GetLocalPort());
    EXPECT_EQ(hosts[0].IP, (std::vector<std::string>{"127.0.0.77"}));
    EXPECT_EQ(hosts[0].guid, manager.GetPeer()->GetMyGUID().ToString());
    EXPECT_FALSE(hosts[0].passwordProtected);
    EXPECT_EQ(hosts[0].useNat, 0);

    // Unregistered: the row is gone.
    master.UnregisterHost();
    PumpUntil([] { return false; }, 200, raw);
    EXPECT_TRUE(FetchHostList(master, "Counts").empty());
    EXPECT_EQ(master.GetHostIdentifier(), -1);
}

INSTANTIATE_TEST_SUITE_P(Cases, MasterServerRegistration,
                         ::testing::Values(PlayerCounts{"Dedicated", true, 3, 8}, PlayerCounts{"Hosting", false, 4, 9}),
                         [](const ::testing::TestParamInfo<PlayerCounts>& info) { return std::string(info.param.name); });

struct PeriodicCase
{
    const char* name;
    const char* gameName;
    int updateRate;
    bool updated;
};

class MasterServerPeriodicUpdate : public ::testing::TestWithParam<PeriodicCase>
{
};

TEST_P(MasterServerPeriodicUpdate, FollowsTheRateAndTheNameLength)
{
    const PeriodicCase& c = GetParam();
    InterfaceScope interfaces;
    int port = 0;
    std::unique_ptr<KitChildProcess> service = StartMaster("127.0.0.53", port);
    ASSERT_TRUE(service);
    NetworkLogRecorder log;
    NetworkManager& manager = FreshManager();
    ASSERT_EQ(manager.InitializeServer(8, 0, false), 0);
    MasterServerInterface& master = PrepareMaster("127.0.0.53", port);
    master.SetUpdateRate(c.updateRate);
    master.RegisterHost("Periodic", c.gameName, "");
    ASSERT_TRUE(PumpUntil([&] { return master.GetHostIdentifier() != -1; }, 10000));
    // Nothing changed: an update sends nothing.
    master.SendHostUpdate();
    EXPECT_FALSE(log.Has("Sent host update to master server with identifier"));
    // The data changes; 11 s later the periodic update carries it, when it runs.
    master.SetDedicatedServer(true);
    g_MasterNow += 11;
    PumpUntil([] { return false; }, 100);
    const std::vector<HostData> hosts = FetchHostList(master, "Periodic");
    ASSERT_EQ(hosts.size(), 1u);
    EXPECT_EQ(hosts[0].connectedPlayers, c.updated ? 0 : 1);
    EXPECT_EQ(log.Has("Sent host update to master server with identifier"), c.updated);
}

INSTANTIATE_TEST_SUITE_P(Cases, MasterServerPeriodicUpdate,
                         ::testing::Values(PeriodicCase{"TwoCharacters", "ab", 10, true},
                                           PeriodicCase{"OneCharacter", "a", 10, false},
                                           PeriodicCase{"RateZero", "ab", 0, false}),
                         [](const ::testing::TestParamInfo<PeriodicCase>& info) { return std::string(info.param.name); });

TEST(MasterServerHostList, EveryFieldComesFromItsColumnAndBadRowsAreSkipped)
{
    int port = 0;
    std::unique_ptr<KitChildProcess> service =
        StartMaster("127.0.0.54", port, {"--seed-type", "Seeded", "--seed-rows", "5", "--seed-malformed"});
    ASSERT_TRUE(service);
    NetworkLogRecorder log;
    FreshManager();
    MasterServerInterface& master = PrepareMaster("127.0.0.54", port);
    const std::vector<HostData> hosts = FetchHostList(master, "Seeded");
    ASSERT_EQ(hosts.size(), 6u) << "5 rows and the one with a 20-byte address cell";
    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(hosts[i].useNat, i % 2);
        EXPECT_EQ(hosts[i].gameType, "Seeded");
        EXPECT_EQ(hosts[i].gameName, "Seed " + std::to_string(i));
        EXPECT_EQ(hosts[i].connectedPlayers, i % 8 + 1);
        EXPECT_EQ(hosts[i].playerLimit, 8);
        EXPECT_EQ(hosts[i].passwordProtected, i % 3 == 0);
        EXPECT_EQ(hosts[i].IP, (std::vector<std::string>{"127.0.0." + std::to_string(100 + i), "10.1.0.1"}));
        EXPECT_EQ(hosts[i].port, 7000 + i);
        EXPECT_EQ(hosts[i].comment, "comment " + std::to_string(i));
        EXPECT_EQ(hosts[i].guid, "seed-" + std::to_string(i));
    }
    EXPECT_EQ(hosts[5].gameName, "Short address");
    EXPECT_TRUE(hosts[5].IP.empty());
    EXPECT_EQ(hosts[5].comment, "");
    EXPECT_TRUE(log.Has("Malformed data inside IP information packet. Size was 20"));
    EXPECT_EQ(log.Count("Received malformed data in the host list from the master server"), 1);
    EXPECT_EQ(CountMessage("OnMasterServerEvent", kHostListReceived), 1);
}

TEST(MasterServerHostList, AnEmptyTableGivesTheEventAndAnUnknownTypeOnlyItsMessage)
{
    int port = 0;
    std::unique_ptr<KitChildProcess> service = StartMaster("127.0.0.55", port, {"--seed-type", "Empty"});
    ASSERT_TRUE(service);
    NetworkLogRecorder log;
    FreshManager();
    MasterServerInterface& master = PrepareMaster("127.0.0.55", port);
    EXPECT_TRUE(FetchHostList(master, "Empty").empty());
    EXPECT_EQ(CountMessage("OnMasterServerEvent", kHostListReceived), 1);
    master.QueryHostList("Missing");
    EXPECT_TRUE(PumpUntil([&] { return log.Has("Unkown game type"); }, 5000));
    EXPECT_EQ(CountMessage("OnMasterServerEvent", kHostListReceived), 1);
}

struct HostileReply
{
    const char* name;
    const char* flag;
    bool query; // the case is a host-list request, else a registration
    int hostListEvents;
};

class MasterServerHostileReply : public ::testing::TestWithParam<HostileReply>
{
};

TEST_P(MasterServerHostileReply, IsRefusedAndTheConnectionClosed)
{
    const HostileReply& c = GetParam();
    InterfaceScope interfaces;
    int port = 0;
    std::unique_ptr<KitChildProcess> service = StartMaster("127.0.0.56", port, {"--hostile", c.flag, "--seed-type", "T"});
    ASSERT_TRUE(service);
    NetworkLogRecorder log;
    NetworkManager& manager = FreshManager();
    MasterServerInterface& master = PrepareMaster("127.0.0.56", port);
    RakPeerInterface* peer = nullptr;
    if (c.query)
    {
        master.QueryHostList("T");
        peer = &master.GetQueryPeer();
    }
    else
    {
        ASSERT_EQ(manager.InitializeServer(4, 0, false), 0);
        master.RegisterHost("T", "Hostile", "");
        peer = manager.GetPeer();
    }
    const SystemAddress address("127.0.0.56", port);
    ASSERT_TRUE(PumpUntil([&] { return log.Has("closing the connection"); }, 8000));
    EXPECT_TRUE(log.Has("from master server") || log.Has("from the master server"));
    EXPECT_TRUE(PumpUntil([&] { return !peer->IsConnected(AddressOrGUID(address), true, false); }, 5000))
        << "the connection to the hostile master server is closed";
    EXPECT_FALSE(log.Has("Message from master server:"));
    EXPECT_EQ(CountMessage("OnMasterServerEvent", kHostListReceived), c.hostListEvents);
    EXPECT_EQ(CountMessage("OnMasterServerEvent", kRegistrationSucceeded), 0);
    EXPECT_TRUE(master.GetHostList().empty());
    EXPECT_EQ(master.GetHostIdentifier(), -1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MasterServerHostileReply,
    ::testing::Values(HostileReply{"RowsMinusOne", "rows-minus-1", true, 1}, HostileReply{"TenMillionRows", "rows-10m", true, 1},
                      HostileReply{"CellBeyondThePacket", "cell-beyond", true, 1}, HostileReply{"ColumnType3", "type-3", true, 1},
                      HostileReply{"ColumnType255", "type-255", true, 1},
                      HostileReply{"IdentifierWithoutItsField", "identifier-short", false, 0},
                      HostileReply{"RedirectWithOneAddress", "redirect-one-address", true, 0},
                      HostileReply{"MessageLengthMinusOne", "message-minus-1", true, 0},
                      HostileReply{"MessageLength2To31", "message-2g", true, 0},
                      HostileReply{"MessageBeyondThePacket", "message-beyond", true, 0}),
    [](const ::testing::TestParamInfo<HostileReply>& info) { return std::string(info.param.name); });

TEST(MasterServerMessages, ATextAndARedirectToASecondMasterServer)
{
    int secondPort = 0, port = 0;
    std::unique_ptr<KitChildProcess> second = StartMaster("127.0.0.58", secondPort, {"--seed-type", "R", "--seed-rows", "2"});
    ASSERT_TRUE(second);
    std::unique_ptr<KitChildProcess> first = StartMaster(
        "127.0.0.57", port, {"--redirect", "127.0.0.58:" + std::to_string(secondPort) + ",127.0.0.59:50005", "--message", "hello there"});
    ASSERT_TRUE(first && second);
    NetworkLogRecorder log;
    NetworkManager& manager = FreshManager();
    MasterServerInterface& master = PrepareMaster("127.0.0.57", port);
    master.QueryHostList("R");
    ASSERT_TRUE(PumpUntil([&] { return master.GetHostList().size() == 2; }, 10000));
    EXPECT_EQ(master.GetMasterServerAddress(), SystemAddress("127.0.0.58", uint16_t(secondPort)));
    EXPECT_EQ(manager.GetFacilitatorAddress(false), SystemAddress("127.0.0.59", 50005));
    EXPECT_TRUE(log.Has("Redirecting master server host list queries to 127.0.0.58"));
    EXPECT_TRUE(PumpUntil([&] { return log.Has("Message from master server: hello there"); }, 3000) ||
                log.Has("Message from master server: hello there"));
}

TEST(MasterServerConnection, AClosedPortFailsWith15AndALaterRequestStillConnects)
{
    NetworkLogRecorder log;
    FreshManager();
    int port = FreeUdpPort("127.0.0.60");
    ASSERT_GT(port, 0);
    MasterServerInterface& master = PrepareMaster("127.0.0.60", port);
    master.QueryHostList("Later");
    ASSERT_TRUE(PumpUntil([] { return HasMessage("OnFailedToConnectToMasterServer", 15); }, 10000));
    EXPECT_TRUE(log.Has("Failed to connect to master server at 127.0.0.60"));
    EXPECT_FALSE(master.IsHostListRequestPending());
    // The master server is up now: the next request reaches it.
    std::unique_ptr<KitChildProcess> service = StartMaster("127.0.0.60", port, {"--seed-type", "Later", "--seed-rows", "1"});
    ASSERT_TRUE(service);
    EXPECT_EQ(FetchHostList(master, "Later").size(), 1u);
}

TEST(MasterServerConnection, TheQueryPeerShutsDownAfter20IdleSeconds)
{
    int port = 0;
    std::unique_ptr<KitChildProcess> service = StartMaster("127.0.0.61", port, {"--seed-type", "Idle"});
    ASSERT_TRUE(service);
    FreshManager();
    MasterServerInterface& master = PrepareMaster("127.0.0.61", port);
    FetchHostList(master, "Idle");
    ASSERT_TRUE(master.GetQueryPeer().IsActive());
    g_MasterNow += 20;
    PumpUntil([] { return false; }, 50);
    EXPECT_TRUE(master.GetQueryPeer().IsActive()) << "20 s are not yet idle";
    g_MasterNow += 1;
    PumpUntil([] { return false; }, 50);
    EXPECT_FALSE(master.GetQueryPeer().IsActive());
    // The next request connects again.
    EXPECT_EQ(CountMessage("OnMasterServerEvent", kHostListReceived), 1);
    FetchHostList(master, "Idle");
    EXPECT_EQ(CountMessage("OnMasterServerEvent", kHostListReceived), 2);
}

TEST(MasterServerConnection, AKilledMasterServerIsLostOnAClient)
{
    int port = 0;
    std::unique_ptr<KitChildProcess> service = StartMaster("127.0.0.64", port, {"--seed-type", "Lost"});
    ASSERT_TRUE(service);
    FreshManager();
    MasterServerInterface& master = PrepareMaster("127.0.0.64", port);
    master.GetQueryPeer().SetTimeoutTime(1500, UNASSIGNED_SYSTEM_ADDRESS);
    FetchHostList(master, "Lost");
    service->Kill();
    service->WaitForExit(5);
    ASSERT_TRUE(PumpUntil([] { return HasMessage("OnDisconnectedFromMasterServer", 20); }, 10000));
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(CountMessage("OnDisconnectedFromMasterServer", 20), 1);
}

TEST(MasterServerConnection, AServerReconnectsAndSendsItsHostDataAgain)
{
    InterfaceScope interfaces;
    int port = 0;
    std::unique_ptr<KitChildProcess> service = StartMaster("127.0.0.62", port);
    ASSERT_TRUE(service);
    NetworkLogRecorder log;
    NetworkManager& manager = FreshManager();
    ASSERT_EQ(manager.InitializeServer(4, 0, false), 0);
    manager.GetPeer()->SetTimeoutTime(1500, UNASSIGNED_SYSTEM_ADDRESS);
    MasterServerInterface& master = PrepareMaster("127.0.0.62", port);
    master.RegisterHost("Lost", "Lost game", "");
    ASSERT_TRUE(PumpUntil([&] { return master.GetHostIdentifier() != -1; }, 10000));
    service->Kill();
    service->WaitForExit(5);
    ASSERT_TRUE(PumpUntil([&] { return log.Has("Lost connection to master server, reconnecting and resending host info"); },
                          10000));
    EXPECT_FALSE(HasMessage("OnDisconnectedFromMasterServer", 20)) << "a server reconnects instead";
    g_MasterNow += 3;
    std::unique_ptr<KitChildProcess> restarted = StartMaster("127.0.0.62", port);
    ASSERT_TRUE(restarted);
    ASSERT_TRUE(PumpUntil([&] { return master.GetHostIdentifier() != -1; }, 10000));
    const std::vector<HostData> hosts = FetchHostList(master, "Lost");
    ASSERT_EQ(hosts.size(), 1u) << "the host data went to the new master server";
    EXPECT_EQ(hosts[0].gameName, "Lost game");
}

// Another connection names the server's row: the master server refuses it and keeps the row.
TEST(MasterServerOwnership, RowsChangeOnlyThroughTheirRegisteringConnection)
{
    InterfaceScope interfaces;
    int port = 0;
    std::unique_ptr<KitChildProcess> service = StartMaster("127.0.0.63", port);
    ASSERT_TRUE(service);
    NetworkManager& manager = FreshManager();
    ASSERT_EQ(manager.InitializeServer(4, 0, false), 0);
    MasterServerInterface& master = PrepareMaster("127.0.0.63", port);
    master.RegisterHost("Owned", "Owned game", "");
    ASSERT_TRUE(PumpUntil([&] { return master.GetHostIdentifier() != -1; }, 10000));
    const uint32_t row = uint32_t(master.GetHostIdentifier());
    const SystemAddress address("127.0.0.63", port);
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        SCOPED_TRACE(attempt == 0 ? "update" : "removal");
        ScriptedPeer intruder;
        ASSERT_TRUE(intruder.Peer().Connect("127.0.0.63", port, nullptr, 0));
        ASSERT_TRUE(PumpUntil([&] { return FindPacket(intruder, ID_CONNECTION_REQUEST_ACCEPTED) != nullptr; }, 5000,
                              {&intruder}));
        BitStream stream;
        if (attempt == 0)
        {
            DatabaseCellUpdate cells[8];
            for (int i = 0; i < 8; ++i)
            {
                cells[i] = master.GetHostDataCells()[i];
            }
            cells[1].cellValue.Set(std::string("Stolen"));
            LightweightDatabaseClient::WriteUpdate(stream, "Owned", 1, true, row, cells, 8);
        }
        else
            LightweightDatabaseClient::WriteRemoval(stream, "Owned", row);
        intruder.Send(stream, address);
        EXPECT_TRUE(PumpUntil([&] { return FindPacket(intruder, ID_DISCONNECTION_NOTIFICATION) != nullptr; }, 5000,
                              {&intruder}))
            << "the intruder is closed";
    }
    const std::vector<HostData> hosts = FetchHostList(master, "Owned");
    ASSERT_EQ(hosts.size(), 1u);
    EXPECT_EQ(hosts[0].gameName, "Owned game");
}

// Registration and a host list of 50 rows through 10% loss and 100 ms each way.
TEST(MasterServerLossy, RegistrationAndFiftyRowsArriveOnce)
{
    InterfaceScope interfaces;
    int port = 0;
    std::unique_ptr<KitChildProcess> service = StartMaster("127.0.0.1", port, {"--seed-type", "Lossy", "--seed-rows", "49"});
    ASSERT_TRUE(service);
    LossyRelaySettings settings;
    settings.lossPercent = 10;
    settings.delayMS = 100;
    LossyRelay relay(uint16_t(port), settings);
    ASSERT_TRUE(relay.IsRunning());
    NetworkManager& manager = FreshManager();
    ASSERT_EQ(manager.InitializeServer(4, 0, false), 0);
    MasterServerInterface& master = PrepareMaster("127.0.0.1", relay.Port());
    master.RegisterHost("Lossy", "Lossy game", "");
    ASSERT_TRUE(PumpUntil([&] { return master.GetHostIdentifier() != -1; }, 20000));
    const int before = CountMessage("OnMasterServerEvent", kHostListReceived);
    master.QueryHostList("Lossy");
    ASSERT_TRUE(PumpUntil([&] { return CountMessage("OnMasterServerEvent", kHostListReceived) > before; }, 20000));
    PumpUntil([] { return false; }, 500);
    EXPECT_EQ(master.GetHostList().size(), 50u);
    EXPECT_EQ(CountMessage("OnMasterServerEvent", kRegistrationSucceeded), 1);
    EXPECT_EQ(CountMessage("OnMasterServerEvent", kHostListReceived), 1);
}
// The process whose command line holds the service role's address, or -1.
int ServicePid(const std::string& role, const std::string& address)
{
    const std::string needle = std::string("--role") + '\0' + role + '\0' + "--address" + '\0' + address + '\0';
    DIR* proc = opendir("/proc");
    int found = -1;
    while (dirent* entry = proc ? readdir(proc) : nullptr)
    {
        const int pid = std::atoi(entry->d_name);
        if (pid <= 0)
            continue;
        std::ifstream file("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        if (text.str().find(needle) != std::string::npos)
            found = pid;
    }
    if (proc)
        closedir(proc);
    return found;
}

// The resident memory of the process in kB, -1 when it cannot be read.
long ResidentKB(int pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, 6, "VmRSS:") == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

// Registrations by hand over kit peers of the test, each answered by the row's identifier (200)
// or the connection's close.
class MasterServerRows
{
public:
    MasterServerRows(const SystemAddress& master, const DatabaseCellUpdate* honestCells) : m_Master(master)
    {
        for (int i = 0; i < 8; ++i)
            m_Cells[i] = honestCells[i];
    }
    // A connection from a loopback address of its own (the kit takes few connections from one
    // address); null when it did not connect.
    ScriptedPeer* Connect()
    {
        const std::string source = "127.0.1." + std::to_string(m_Peers.size() + 1);
        m_Peers.emplace_back(new ScriptedPeer(2, source.c_str()));
        ScriptedPeer& peer = *m_Peers.back();
        if (!peer.Peer().Connect(m_Master.ToString(false).c_str(), m_Master.port, nullptr, 0) ||
            !PumpUntil([&] { return FindPacket(peer, ID_CONNECTION_REQUEST_ACCEPTED) != nullptr; }, 5000, {&peer}))
            return nullptr;
        return &peer;
    }
    // Sends a new row of the type with the given cell lengths; true when the row was accepted,
    // false when the connection was closed instead (or nothing came).
    bool Register(ScriptedPeer& peer, const std::string& type, size_t addressBytes, size_t textBytes)
    {
        DatabaseCellUpdate cells[8];
        for (int i = 0; i < 8; ++i)
            cells[i] = m_Cells[i];
        cells[5].cellValue.Set(std::string(addressBytes, '1'));
        if (textBytes)
        {
            cells[1].cellValue.Set(std::string(textBytes, 'n'));
            cells[7].cellValue.Set(std::string(textBytes, 'c'));
        }
        BitStream stream;
        LightweightDatabaseClient::WriteUpdate(stream, type.c_str(), 1, false, 0, cells, 8);
        const size_t before = Answers(peer);
        if (!peer.Send(stream, m_Master))
            return false;
        PumpUntil([&] { return Answers(peer) > before || FindPacket(peer, ID_DISCONNECTION_NOTIFICATION); }, 10000, {&peer});
        return Answers(peer) > before;
    }

private:
    static size_t Answers(ScriptedPeer& peer)
    {
        size_t count = 0;
        for (const ScriptedPeer::Received& packet : peer.Log())
            count += !packet.bytes.empty() && packet.bytes[0] == 200;
        return count;
    }
    SystemAddress m_Master;
    DatabaseCellUpdate m_Cells[8];
    std::vector<std::unique_ptr<ScriptedPeer>> m_Peers;
};

// Host rows with cells longer than a host row holds are refused and their connections closed;
// the honest host stays listed; sixteen connections' sixteen rows each at the cells' bounds keep
// the master server's memory within a few MB.
TEST(MasterServerAbuse, OversizedRowsAreRefusedAndTheHonestHostStaysListed)
{
    InterfaceScope interfaces;
    int port = 0;
    std::unique_ptr<KitChildProcess> service = StartMaster("127.0.0.65", port);
    ASSERT_TRUE(service);
    const int pid = ServicePid("master", "127.0.0.65");
    ASSERT_GT(pid, 0);
    NetworkManager& manager = FreshManager();
    ASSERT_EQ(manager.InitializeServer(4, 0, false), 0);
    MasterServerInterface& master = PrepareMaster("127.0.0.65", port);
    master.RegisterHost("Big", "Honest game", "");
    ASSERT_TRUE(PumpUntil([&] { return master.GetHostIdentifier() != -1; }, 10000));
    ASSERT_EQ(FetchHostList(master, "Big").size(), 1u);
    const long start = ResidentKB(pid);
    ASSERT_GT(start, 0);
    MasterServerRows rows(SystemAddress("127.0.0.65", uint16_t(port)), master.GetHostDataCells());

    // Two rows with a 600,000-byte address cell, then sixteen connections trying sixteen rows of
    // 200,000 bytes each: every one refused at its first row.
    int accepted = 0;
    for (int i = 0; i < 2; ++i)
    {
        ScriptedPeer* peer = rows.Connect();
        ASSERT_NE(peer, nullptr);
        accepted += rows.Register(*peer, "Big", 600000, 0);
    }
    for (int i = 0; i < 16; ++i)
    {
        ScriptedPeer* peer = rows.Connect();
        ASSERT_NE(peer, nullptr);
        for (int row = 0; row < 16 && rows.Register(*peer, "Big", 200000, 0); ++row)
            ++accepted;
    }
    EXPECT_EQ(accepted, 0);
    const long afterOversized = ResidentKB(pid);
    const int answers = CountMessage("OnMasterServerEvent", kHostListReceived);
    std::vector<HostData> hosts = FetchHostList(master, "Big");
    ASSERT_EQ(CountMessage("OnMasterServerEvent", kHostListReceived), answers + 1) << "the query is answered";
    ASSERT_EQ(hosts.size(), 1u) << "the honest host is still listed";
    EXPECT_EQ(hosts[0].gameName, "Honest game");

    // Rows at the bounds (1,024-byte name and comment, sixteen addresses) are accepted.
    for (int i = 0; i < 16; ++i)
    {
        ScriptedPeer* peer = rows.Connect();
        ASSERT_NE(peer, nullptr);
        for (int row = 0; row < 16; ++row)
            accepted += rows.Register(*peer, "Big", 16 * 16, 1024);
    }
    EXPECT_EQ(accepted, 256);
    hosts = FetchHostList(master, "Big");
    EXPECT_EQ(CountMessage("OnMasterServerEvent", kHostListReceived), answers + 2) << "the query is answered";
    EXPECT_EQ(hosts.size(), 257u);
    const long end = ResidentKB(pid);
    std::printf("master server resident memory: %ld kB at the start, %ld kB after the oversized rows, %ld kB with 256 "
                "rows at the bounds\n", start, afterOversized, end);
#if defined(VOREL_SANITIZER_BUILD)
    // A sanitizer's master server keeps freed blocks in quarantine and sizes them up: its memory
    // follows the traffic, not the rows it keeps (the rows are checked in the release tree).
    const long slack = 8;
#else
    const long slack = 1;
#endif
    EXPECT_LT(afterOversized - start, slack * 16 * 1024);
    EXPECT_LT(end - start, slack * 24 * 1024);
}
// A table whose reply would pass the message limit is answered with its first rows.
TEST(MasterServerAbuse, AReplyBeyondTheMessageLimitCarriesTheFirstRows)
{
    int port = 0;
    std::unique_ptr<KitChildProcess> service = StartMaster("127.0.0.66", port, {"--seed-type", "Many", "--seed-rows", "10000"});
    ASSERT_TRUE(service);
    FreshManager();
    Received().clear();
    MasterServerInterface& master = PrepareMaster("127.0.0.66", port);
    const std::vector<HostData> hosts = FetchHostList(master, "Many");
    ASSERT_EQ(CountMessage("OnMasterServerEvent", kHostListReceived), 1) << "the query is answered";
    EXPECT_GT(hosts.size(), 5000u);
    EXPECT_LT(hosts.size(), 10000u);
    for (size_t i = 0; i < hosts.size(); i += 997)
        EXPECT_EQ(hosts[i].gameName, "Seed " + std::to_string(i));
}
} // namespace

