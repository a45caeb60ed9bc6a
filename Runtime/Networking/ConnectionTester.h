#pragma once

// The client of the connection-tester service: tells a game before it hosts whether others can
// reach it directly at a public address, through punch-through (and behind which kind of NAT), or
// not at all. Owned by the network manager, which creates it on first use and drives it from its
// frame update. It has a kit peer of its own with the NAT-type detection client attached.
// Main thread only; times in whole seconds of a monotonic clock (tests inject one).

#include "Platform/NetworkKit/NatTypeDetection.h"
#include "Platform/NetworkKit/RakPeerInterface.h"

#include <cstdint>
#include <functional>

// The result codes scripts receive.
enum ConnectionTesterStatus
{
    kConnTestError = -2,
    kConnTestUndetermined = -1,
    kConnTestPublicIPIsConnectable = 2,
    kConnTestPublicIPPortBlocked = 3,
    kConnTestPublicIPNoServerStarted = 4,
    kConnTestLimitedNATPunchthroughPortRestricted = 5,
    kConnTestLimitedNATPunchthroughSymmetric = 6,
    kConnTestNATPunchthroughFullCone = 7,
    kConnTestNATPunchthroughAddressRestrictedCone = 8
};

class NetworkManager;

class ConnectionTester
{
public:
    typedef std::function<int64_t()> Clock;
    typedef std::function<bool()> PublicAddressQuery;

    // A running test is abandoned after this many seconds; an error sticks this long from the
    // start of the failed test.
    static constexpr int64_t kTestTimeoutSeconds = 60;
    static constexpr int64_t kErrorHoldSeconds = 61;

    ConnectionTester(NetworkManager& manager, const NetworkKit::SystemAddress& address);
    ~ConnectionTester();
    ConnectionTester(const ConnectionTester&) = delete;
    ConnectionTester& operator=(const ConnectionTester&) = delete;

    // The result code of a NAT type the service classified; -2 for a type outside 0 to 4.
    static int CodeForNatType(int type);

    int RunTest(bool forceNATTest);
    int Update();
    void StartTest();
    // The service's address (resolved through the default when not set); resets the result and
    // shuts the peer down.
    void SetAddress(const NetworkKit::SystemAddress& address);
    // The public-address test succeeded (the manager saw the service connect to it).
    void ReportConnectable();

    int GetResult() const { return m_Result; }
    int GetTestKind() const { return m_TestKind; }
    int64_t GetStartTime() const { return m_StartTime; }
    // Seconds since the running or last test began.
    int64_t SecondsSinceStart() const { return Now() - m_StartTime; }
    NetworkKit::RakPeerInterface& GetPeer() { return *m_Peer; }

    // Tests: the clock (whole seconds) and the public-address query (default HasPublicAddress).
    void SetClock(Clock clock) { m_Clock = std::move(clock); }
    void SetPublicAddressQuery(PublicAddressQuery query) { m_HasPublicAddress = std::move(query); }

    enum TestKind
    {
        kNoTest = 0,
        kNATTest = 1,
        kPublicAddressTest = 2
    };

private:
    int64_t Now() const;
    void Finish();

    NetworkManager& m_Manager;
    int m_Result = kConnTestUndetermined;
    int m_TestKind = kNoTest;
    NetworkKit::RakPeerInterface* m_Peer = nullptr;
    NetworkKit::NatTypeDetectionClient m_Detection;
    NetworkKit::SystemAddress m_Address;
    int64_t m_StartTime = 0;
    Clock m_Clock;
    PublicAddressQuery m_HasPublicAddress;
};

// Whole seconds of the monotonic clock.
int64_t MonotonicSeconds();
