#include "Runtime/Networking/NetworkUtilities.h"
#include "Runtime/Networking/Tests/NetworkLogRecorder.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <thread>

namespace
{
uint32_t Address(const char* text)
{
    in_addr address;
    inet_pton(AF_INET, text, &address);
    return address.s_addr;
}

struct PublicCase
{
    const char* address;
    bool isPublic;
};

class PublicIPv4 : public ::testing::TestWithParam<PublicCase>
{
};

TEST_P(PublicIPv4, FollowsTheSpecialPurposeRanges)
{
    EXPECT_EQ(IsPublicIPv4(Address(GetParam().address)), GetParam().isPublic) << GetParam().address;
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, PublicIPv4,
    ::testing::Values(PublicCase{"10.0.0.1", false}, PublicCase{"10.0.0.0", false}, PublicCase{"172.16.0.1", false},
                      PublicCase{"172.31.255.254", false}, PublicCase{"172.32.0.1", true},
                      PublicCase{"192.168.1.1", false}, PublicCase{"169.254.1.1", false},
                      PublicCase{"127.0.0.1", false}, PublicCase{"127.0.0.2", false}, PublicCase{"100.64.0.1", false},
                      PublicCase{"100.128.0.1", true}, PublicCase{"224.0.0.1", false}, PublicCase{"0.0.0.0", false},
                      PublicCase{"255.255.255.255", false}, PublicCase{"198.51.100.7", false},
                      PublicCase{"198.18.3.4", false}, PublicCase{"203.0.113.9", false}, PublicCase{"192.0.2.1", false},
                      PublicCase{"8.8.8.8", true}, PublicCase{"198.51.99.1", true}));

std::vector<InterfaceAddressEntry> s_Interfaces;
bool s_InterfacesFail = false;
bool InjectedInterfaces(std::vector<InterfaceAddressEntry>& entries)
{
    entries = s_Interfaces;
    return !s_InterfacesFail;
}

InterfaceAddressEntry Interface(const char* text, bool up = true, bool ipv4 = true, bool hasAddress = true)
{
    InterfaceAddressEntry entry;
    entry.name = "if";
    entry.up = up;
    entry.isIPv4 = ipv4;
    entry.hasAddress = hasAddress;
    entry.address = Address(text);
    return entry;
}

class LocalAddresses : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_Interfaces.clear();
        s_InterfacesFail = false;
        SetInterfaceListProviderForTests(&InjectedInterfaces);
    }
    void TearDown() override
    {
        SetInterfaceListProviderForTests(nullptr);
        SetLocalIPProbeFailsForTests(false);
    }
    static std::vector<std::string> List(int& count)
    {
        char buffer[kLocalIPListEntries * kLocalIPEntryBytes];
        std::memset(buffer, 0x55, sizeof buffer);
        count = GetLocalIPList(buffer);
        std::vector<std::string> texts;
        for (int i = 0; i < kLocalIPListEntries; ++i)
            texts.emplace_back(std::string(buffer + i * kLocalIPEntryBytes, strnlen(buffer + i * kLocalIPEntryBytes, 16)));
        return texts;
    }
};

TEST_F(LocalAddresses, SkipLoopbackDownAndNonIPv4AndStopAfterTen)
{
    s_Interfaces = {Interface("127.0.0.1"), Interface("10.1.2.3"), Interface("10.9.9.9", false),
                    Interface("10.8.8.8", true, false), Interface("10.7.7.7", true, true, false)};
    for (int i = 0; i < 12; ++i)
        s_Interfaces.push_back(Interface(("192.168.0." + std::to_string(i + 1)).c_str()));
    int count = 0;
    std::vector<std::string> texts = List(count);
    EXPECT_EQ(count, 10);
    EXPECT_EQ(texts[0], "10.1.2.3");
    EXPECT_EQ(texts[1], "192.168.0.1");
    EXPECT_EQ(texts[9], "192.168.0.9");
    for (const std::string& text : texts)
        EXPECT_NE(text, "127.0.0.1");
}

TEST_F(LocalAddresses, AFailedListIsEmptyAndCleared)
{
    s_InterfacesFail = true;
    int count = -1;
    std::vector<std::string> texts = List(count);
    EXPECT_EQ(count, 0);
    for (const std::string& text : texts)
        EXPECT_TRUE(text.empty());
}

TEST_F(LocalAddresses, LocalIPFallsBackToTheListWhenTheProbeCannotConnect)
{
    SetLocalIPProbeFailsForTests(true);
    s_Interfaces = {Interface("127.0.0.1"), Interface("10.20.30.40")};
    EXPECT_EQ(GetLocalIP(), "10.20.30.40");
    s_Interfaces = {Interface("127.0.0.1")};
    EXPECT_EQ(GetLocalIP(), "0.0.0.0");
}

TEST_F(LocalAddresses, PublicAddressWhenAnyListedAddressIsPublic)
{
    s_Interfaces = {Interface("127.0.0.1"), Interface("10.0.0.5")};
    EXPECT_FALSE(HasPublicAddress());
    s_Interfaces = {Interface("8.8.4.4"), Interface("10.0.0.5")};
    EXPECT_TRUE(HasPublicAddress());
    s_Interfaces.clear();
    EXPECT_FALSE(HasPublicAddress());
}

TEST(ICMPChecksum, TheEchoRequestSumsToAllOnes)
{
    uint8_t packet[64];
    BuildEchoRequest(packet);
    EXPECT_EQ(packet[0], 8);
    EXPECT_EQ(packet[1], 0);
    EXPECT_EQ(packet[8], 'X');
    EXPECT_EQ(packet[62], 'X');
    EXPECT_EQ(packet[63], 0);
    uint32_t sum = 0;
    for (int i = 0; i < 64; i += 2)
    {
        uint16_t word;
        std::memcpy(&word, packet + i, 2);
        sum += word;
    }
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    EXPECT_EQ(sum, 0xFFFFu);
}

TEST(ICMPChecksum, AnOddLastByteIsAddedAsItIs)
{
    const uint8_t bytes[3] = {0x01, 0x02, 0x03};
    uint16_t word;
    std::memcpy(&word, bytes, 2);
    const uint32_t sum = uint32_t(word) + 0x03;
    EXPECT_EQ(ICMPChecksum(bytes, 3), uint16_t(~sum));
    EXPECT_EQ(ICMPChecksum(bytes, 0), 0xFFFF);
}

bool WaitDone(PingTime* record, int milliseconds)
{
    for (int i = 0; i < milliseconds / 10 && !record->GetIsDone(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return record->GetIsDone();
}

long NeverAnswers(int, void*, size_t)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    errno = EAGAIN;
    return -1;
}

TEST(Ping, LoopbackCompletesWithinASecond)
{
    NetworkLogRecorder log;
    PingTime* record = new PingTime("127.0.0.1");
    record->Retain();
    PingThread thread;
    ASSERT_TRUE(thread.Start(record));
    EXPECT_TRUE(WaitDone(record, 1500));
    thread.Stop();
    if (log.Has("Ping: no ICMP socket available"))
        EXPECT_EQ(record->GetTime(), -1);   // neither ICMP socket may be opened here
    else
        EXPECT_GE(record->GetTime(), 0);
    EXPECT_EQ(record->GetReferenceCount(), 1);
    record->Release();
}

TEST(Ping, AMissingReplyCompletesAfterTheTimeoutWithMinusOne)
{
    SetPingReceiveForTests(&NeverAnswers);
    PingTime* record = new PingTime("127.0.0.1");
    record->Retain();
    const auto start = std::chrono::steady_clock::now();
    PingThreadMain(record);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    SetPingReceiveForTests(nullptr);
    EXPECT_TRUE(record->GetIsDone());
    EXPECT_EQ(record->GetTime(), -1);
    EXPECT_LT(seconds, 2.0);
    record->Release();
}

TEST(Ping, AnEmptyAddressIsLoggedAndNeverCompletes)
{
    NetworkLogRecorder log;
    PingTime* record = new PingTime("");
    record->Retain();
    PingThreadMain(record);
    EXPECT_TRUE(log.Has("No IP present in PingTime structure."));
    EXPECT_FALSE(record->GetIsDone());
    EXPECT_EQ(record->GetTime(), -1);
    EXPECT_EQ(record->GetReferenceCount(), 1);
    record->Release();
}

TEST(ServiceAddresses, DefaultPorts)
{
    EXPECT_EQ(kDefaultFacilitatorPort, 50005);
    EXPECT_EQ(kDefaultProxyPort, 10746);
    EXPECT_EQ(kDefaultConnectionTesterPort, 10737);
    EXPECT_EQ(kDefaultMasterServerPort, 23466);
}

TEST(ServiceAddresses, AnUnsetAddressWithoutHostLogsAndStaysEmpty)
{
    const char* messages[] = {kCannotResolveFacilitatorMessage, kCannotResolveProxyMessage,
                              kCannotResolveConnectionTesterMessage, kCannotResolveMasterServerMessage};
    for (const char* message : messages)
    {
        NetworkLogRecorder log;
        NetworkKit::SystemAddress address(0u, 10746);
        ResolveServiceAddress(address, "", message);
        EXPECT_EQ(address.binaryAddress, 0u);
        EXPECT_EQ(address.port, 10746);
        EXPECT_EQ(log.Count(message), 1);
    }
}

TEST(ServiceAddresses, ASetAddressStaysAndANumericHostIsTaken)
{
    NetworkLogRecorder log;
    NetworkKit::SystemAddress set("127.0.0.5", 1234);
    ResolveServiceAddress(set, "", kCannotResolveProxyMessage);
    EXPECT_EQ(set.ToString(), "127.0.0.5:1234");
    NetworkKit::SystemAddress unset(0u, 50005);
    ResolveServiceAddress(unset, "127.0.0.9", kCannotResolveFacilitatorMessage);
    EXPECT_EQ(unset.ToString(), "127.0.0.9:50005");
    EXPECT_TRUE(log.Snapshot().empty());
}
} // namespace
