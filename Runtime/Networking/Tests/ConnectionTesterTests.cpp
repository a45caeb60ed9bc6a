// The connection tester against the test services' tester role (a child process on its own
// loopback addresses) and against silent or hostile stand-ins, with an injected clock.

#include "Platform/NetworkKit/NatTypeDetection.h"
#include "Platform/NetworkKit/TestSupport/KitTestProcess.h"
#include "Runtime/Networking/ConnectionTester.h"
#include "Runtime/Networking/Tests/NetworkLogRecorder.h"
#include "Runtime/Networking/Tests/NetworkManagerTestSupport.h"

#include <gtest/gtest.h>

using namespace NetworkKit;
using namespace NetworkManagerTest;

namespace
{
int64_t g_Now = 1000;

SystemAddress Loopback(const char* host, uint16_t port)
{
    SystemAddress address;
    address.SetBinaryAddress(host);
    address.port = port;
    return address;
}

// The tester role on host with the second address, on a free port (set to it); null when it did
// not start.
std::unique_ptr<KitChildProcess> StartTesterService(const char* host, const char* second, int& port,
                                                    const std::string& hostile = "")
{
    std::vector<std::string> args = {"--role", "tester", "--address", host, "--port", "0",
                                     "--second-address", second, "--time-limit", "40", "--verbose"};
    if (!hostile.empty())
    {
        args.push_back("--hostile");
        args.push_back(hostile);
    }
    std::unique_ptr<KitChildProcess> child = KitChildProcess::Exec(VOREL_NETSERVICES_PATH, args);
    port = child->WaitForPort(10);
    if (port <= 0)
        return nullptr;
    return child;
}

// A manager whose tester runs on the injected clock against the address, with the given answer
// of the public-address query.
ConnectionTester& PrepareTester(NetworkManager& manager, const SystemAddress& service, bool hasPublicAddress)
{
    g_Now = 1000;
    ConnectionTester& tester = manager.EnsureConnectionTester();
    tester.SetClock([] { return g_Now; });
    tester.SetPublicAddressQuery([hasPublicAddress] { return hasPublicAddress; });
    manager.SetConnectionTesterAddress(service);
    return tester;
}

int WaitForResult(NetworkManager& manager, int milliseconds)
{
    PumpUntil([&] { return manager.GetConnectionTestResult() != kConnTestUndetermined; }, milliseconds);
    return manager.GetConnectionTestResult();
}

struct ServiceCase
{
    const char* name;
    const char* host;
    bool server;
    bool publicAddress;
    bool dropTester;
    std::string hostile;
    int expected;
    const char* logged;
};

class ConnectionTesterService : public ::testing::TestWithParam<ServiceCase>
{
};

TEST_P(ConnectionTesterService, EndsWithTheCodeOfWhatTheServiceSaw)
{
    const ServiceCase& c = GetParam();
    int port = 0;
    std::unique_ptr<KitChildProcess> service = StartTesterService(c.host, "127.0.0.99", port, c.hostile);
    ASSERT_TRUE(service) << "the tester service did not start";
    NetworkLogRecorder log;
    NetworkManager& manager = FreshManager();
    if (c.server)
        ASSERT_EQ(manager.InitializeServer(4, 0, false), 0);
    const SystemAddress address = Loopback(c.host, uint16_t(port));
    ConnectionTester& tester = PrepareTester(manager, address, c.publicAddress);
    if (c.dropTester)
        manager.GetPeer()->SetIgnoredSourceForTests(address);
    EXPECT_EQ(manager.TestConnection(false, true), kConnTestUndetermined);
    EXPECT_EQ(WaitForResult(manager, 15000), c.expected);
    EXPECT_EQ(tester.GetTestKind(), ConnectionTester::kNoTest);
    EXPECT_FALSE(tester.GetPeer().IsActive());
    if (c.logged)
        EXPECT_TRUE(log.Has(c.logged)) << c.logged;
    manager.GetPeer()->SetIgnoredSourceForTests(UNASSIGNED_SYSTEM_ADDRESS);
    // The tester's connect back never became a player.
    EXPECT_EQ(manager.GetConnectionCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectionTesterService,
    ::testing::Values(
        ServiceCase{"ReachableServer", "127.0.0.31", true, true, false, "", kConnTestPublicIPIsConnectable,
                    "Connection Tester requesting test on external IP and port"},
        ServiceCase{"ServerDroppingTheTester", "127.0.0.32", true, true, true, "", kConnTestPublicIPPortBlocked, nullptr},
        ServiceCase{"NatTestOnTheLoopback", "127.0.0.33", false, false, false, "", kConnTestPublicIPIsConnectable,
                    "Starting NAT connection test."},
        ServiceCase{"HostileTypeFive", "127.0.0.34", false, false, false, "nat-type-5", kConnTestError,
                    "Connection Tester returned invalid NAT type."},
        ServiceCase{"HostileType255", "127.0.0.35", false, false, false, "nat-type-255", kConnTestError,
                    "Connection Tester returned invalid NAT type."}),
    [](const ::testing::TestParamInfo<ServiceCase>& info) { return std::string(info.param.name); });

TEST(ConnectionTester, APublicAddressTestWithoutAServerAnswersFourAtOnce)
{
    NetworkManager& manager = FreshManager();
    ConnectionTester& tester = PrepareTester(manager, Loopback("127.0.0.36", 10737), true);
    EXPECT_EQ(manager.TestConnection(false, false), kConnTestPublicIPNoServerStarted);
    EXPECT_EQ(tester.GetTestKind(), ConnectionTester::kNoTest);
    EXPECT_FALSE(tester.GetPeer().IsActive());
    EXPECT_EQ(tester.GetPeer().NumberOfConnections(), 0);
}

// The service observations of each flavour, through the classifier and the tester's codes.
struct Flavour
{
    const char* name;
    bool translated;
    uint16_t secondPortSaw; // 0: no port probe arrived
    bool secondPortProbe;
    bool secondAddressProbe;
    NATTypeDetectionResult type;
    int code;
};

class NatClassifier : public ::testing::TestWithParam<Flavour>
{
};

TEST_P(NatClassifier, GivesTheTypeAndTheTesterCode)
{
    const Flavour& f = GetParam();
    NatObservations o;
    o.reportedInternal = Loopback("192.168.1.5", 4000);
    o.seenAtServicePort = f.translated ? Loopback("127.0.0.40", 5000) : o.reportedInternal;
    o.portSeenAtSecondPort = f.secondPortSaw;
    o.secondPortProbeArrived = f.secondPortProbe;
    o.secondAddressProbeArrived = f.secondAddressProbe;
    EXPECT_EQ(ClassifyNatType(o), f.type);
    EXPECT_EQ(ConnectionTester::CodeForNatType(f.type), f.code);
}

INSTANTIATE_TEST_SUITE_P(
    Flavours, NatClassifier,
    ::testing::Values(Flavour{"None", false, 4000, true, true, NAT_TYPE_NONE, 2},
                      Flavour{"FullCone", true, 5000, true, true, NAT_TYPE_FULL_CONE, 7},
                      Flavour{"AddressRestricted", true, 5000, true, false, NAT_TYPE_ADDRESS_RESTRICTED, 8},
                      Flavour{"PortRestricted", true, 5000, false, false, NAT_TYPE_PORT_RESTRICTED, 5},
                      Flavour{"PortRestrictedWithoutPortProbe", true, 0, false, false, NAT_TYPE_PORT_RESTRICTED, 5},
                      Flavour{"Symmetric", true, 5001, true, true, NAT_TYPE_SYMMETRIC, 6}),
    [](const ::testing::TestParamInfo<Flavour>& info) { return std::string(info.param.name); });

TEST(ConnectionTester, TypesOutsideTheFiveAreErrors)
{
    for (int type : {-1, 5, 255})
        EXPECT_EQ(ConnectionTester::CodeForNatType(type), kConnTestError) << type;
}

// A service that accepts the tester's connection and never answers.
TEST(ConnectionTester, ASilentServiceTimesOutAndTheErrorHoldsFor61Seconds)
{
    ScriptedPeer silent(4);
    NetworkLogRecorder log;
    NetworkManager& manager = FreshManager();
    ConnectionTester& tester = PrepareTester(manager, silent.Address(), false);
    EXPECT_EQ(manager.TestConnection(false, false), kConnTestUndetermined);
    // Connected and the detection request sent: the service stays silent.
    ASSERT_TRUE(PumpUntil([&] { return !silent.Drain().empty() && silent.Peer().NumberOfConnections() == 1; }, 5000));
    g_Now += 60;
    PumpUntil([] { return false; }, 50);
    EXPECT_EQ(manager.GetConnectionTestResult(), kConnTestUndetermined) << "60 s are not yet a timeout";
    g_Now += 1;
    PumpUntil([] { return false; }, 50);
    EXPECT_EQ(manager.GetConnectionTestResult(), kConnTestError);
    EXPECT_TRUE(log.Has("Timeout during connection test"));
    EXPECT_EQ(tester.GetTestKind(), ConnectionTester::kNoTest);
    // Later frames keep the error.
    PumpUntil([] { return false; }, 50);
    EXPECT_EQ(manager.GetConnectionTestResult(), kConnTestError);

    // The error counts from the start of the failed test (61 s ago): asked 30 s after that start
    // it still holds without a test...
    g_Now = 1000 + 30;
    EXPECT_EQ(manager.TestConnection(false, false), kConnTestError);
    EXPECT_EQ(tester.GetTestKind(), ConnectionTester::kNoTest);
    // ...61 s after it a new test starts.
    g_Now = 1000 + 61;
    EXPECT_EQ(manager.TestConnection(false, false), kConnTestUndetermined);
    EXPECT_EQ(tester.GetTestKind(), ConnectionTester::kNATTest);
    EXPECT_EQ(tester.GetStartTime(), 1061);
}

TEST(ConnectionTester, AStoredResultIsKeptUnlessATestIsForced)
{
    int port = 0;
    std::unique_ptr<KitChildProcess> service = StartTesterService("127.0.0.37", "127.0.0.98", port);
    ASSERT_TRUE(service);
    NetworkManager& manager = FreshManager();
    ConnectionTester& tester = PrepareTester(manager, Loopback("127.0.0.37", uint16_t(port)), false);
    manager.TestConnection(false, false);
    ASSERT_EQ(WaitForResult(manager, 10000), kConnTestPublicIPIsConnectable);
    const int64_t firstStart = tester.GetStartTime();
    g_Now += 100;
    EXPECT_EQ(manager.TestConnection(false, false), kConnTestPublicIPIsConnectable);
    EXPECT_EQ(tester.GetStartTime(), firstStart) << "no test ran";
    EXPECT_FALSE(tester.GetPeer().IsActive());
    EXPECT_EQ(manager.TestConnection(false, true), kConnTestUndetermined);
    EXPECT_EQ(tester.GetStartTime(), firstStart + 100);
    // Forced again while that test runs: no second test.
    g_Now += 5;
    EXPECT_EQ(manager.TestConnection(true, true), kConnTestUndetermined);
    EXPECT_EQ(tester.GetStartTime(), firstStart + 100);
    EXPECT_EQ(WaitForResult(manager, 10000), kConnTestPublicIPIsConnectable);
}

TEST(ConnectionTester, AnUnreachableServiceFailsWithMinusTwo)
{
    NetworkLogRecorder log;
    NetworkManager& manager = FreshManager();
    PrepareTester(manager, Loopback("127.0.0.38", 10737), false);
    EXPECT_EQ(manager.TestConnection(false, false), kConnTestUndetermined);
    EXPECT_EQ(WaitForResult(manager, 12000), kConnTestError);
    EXPECT_TRUE(log.Has("Failed to connect to connection tester at 127.0.0.38"));
}

TEST(ConnectionTester, AnUnsetServiceAddressFailsAtOnce)
{
    NetworkLogRecorder log;
    NetworkManager& manager = FreshManager();
    PrepareTester(manager, SystemAddress(0u, 10737), false);
    EXPECT_EQ(manager.TestConnection(false, false), kConnTestError);
    EXPECT_TRUE(log.Has("Failed to connect to connection tester during NAT test."));
}
} // namespace
