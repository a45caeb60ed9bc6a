// The punch-through client against a scripted facilitator (a plain kit peer of the test): the
// request, the instruction to both sides, the punch and its answer, the reports, and the
// facilitator's or a stranger's damaged or unasked-for messages. Loopback only.

#include "Platform/NetworkKit/BitStream.h"
#include "Platform/NetworkKit/NatPunchthrough.h"
#include "Platform/NetworkKit/Tests/KitTestSupport.h"

#include "Runtime/Core/Tests/LogRecorder.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

using namespace kittest;

namespace kitpunch
{
SystemAddress AddressOf(const RakPeerInterface& peer, const char* host)
{
    SystemAddress address;
    address.SetBinaryAddress(host);
    address.port = PortOf(peer);
    return address;
}

struct Seen
{
    std::vector<uint8_t> bytes;
    SystemAddress from;
    RakNetGUID guid;
};

// The facilitator F, the initiator A and the target B (each with the plug-in), all connected to F.
class KitPunchthrough : public ::testing::Test
{
protected:
    void SetUp() override
    {
        facilitator = StartPeer("127.0.0.171", 8, 8);
        initiator = StartPeer("127.0.0.172", 8, 8);
        target = StartPeer("127.0.0.173", 8, 8);
        initiator->AttachPlugin(&initiatorPlugin);
        target->AttachPlugin(&targetPlugin);
        ASSERT_TRUE(ConnectPair(*initiator, *facilitator));
        ASSERT_TRUE(ConnectPair(*target, *facilitator));
        facilitatorAddress = AddressOf(*facilitator, "127.0.0.171");
        initiatorAddress = AddressOf(*initiator, "127.0.0.172");
        targetAddress = AddressOf(*target, "127.0.0.173");
        targetPlugin.SetFacilitator(facilitatorAddress);
    }
    void TearDown() override
    {
        initiator->DetachPlugin(&initiatorPlugin);
        target->DetachPlugin(&targetPlugin);
    }

    // Receives on every peer for the time (or until the condition holds); what A, B and F deliver.
    bool Pump(double seconds, const std::function<bool()>& until = nullptr)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(int(seconds * 1000));
        while (std::chrono::steady_clock::now() < end)
        {
            Take(*initiator, initiatorSeen);
            Take(*target, targetSeen);
            Take(*facilitator, facilitatorSeen);
            if (stranger)
                Take(*stranger, strangerSeen);
            if (until && until())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return until ? until() : true;
    }
    static void Take(RakPeerInterface& peer, std::vector<Seen>& log)
    {
        for (Packet* p = peer.Receive(); p; p = peer.Receive())
        {
            log.push_back({std::vector<uint8_t>(p->data, p->data + p->length), p->systemAddress, p->guid});
            peer.DeallocatePacket(p);
        }
    }
    static const Seen* Find(const std::vector<Seen>& log, int id)
    {
        for (const Seen& seen : log)
            if (!seen.bytes.empty() && seen.bytes[0] == id)
                return &seen;
        return nullptr;
    }
    static int Count(const std::vector<Seen>& log, int id)
    {
        int count = 0;
        for (const Seen& seen : log)
            count += !seen.bytes.empty() && seen.bytes[0] == id;
        return count;
    }

    // The facilitator's instruction: time, 110, address, GUID, initiator flag.
    static std::vector<uint8_t> Instruction(RakNetTime start, const SystemAddress& other, const RakNetGUID& guid,
                                            uint8_t initiatorFlag)
    {
        BitStream stream;
        stream.Write(uint8_t(ID_TIMESTAMP));
        stream.Write(uint64_t(start));
        stream.Write(uint8_t(ID_NAT_CONNECT_AT_TIME));
        stream.Write(other);
        stream.Write(guid);
        stream.Write(initiatorFlag);
        return Bytes(stream);
    }
    static std::vector<uint8_t> Bytes(const BitStream& stream)
    {
        return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
    }
    static std::vector<uint8_t> Result(unsigned char id, const RakNetGUID& guid)
    {
        BitStream stream;
        stream.Write(uint8_t(id));
        stream.Write(guid);
        return Bytes(stream);
    }
    static void Send(RakPeerInterface& from, const std::vector<uint8_t>& bytes, const SystemAddress& to)
    {
        from.Send(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()), HIGH_PRIORITY, RELIABLE_ORDERED, 0,
                  AddressOrGUID(to), false);
    }
    // A asks F for B and F receives the request.
    void Request()
    {
        ASSERT_TRUE(initiatorPlugin.OpenNAT(target->GetMyGUID(), facilitatorAddress));
        ASSERT_TRUE(Pump(2.0, [&] { return Find(facilitatorSeen, ID_NAT_PUNCHTHROUGH_REQUEST) != nullptr; }));
    }

    PeerPtr facilitator, initiator, target;
    NatPunchthroughClient initiatorPlugin, targetPlugin;
    SystemAddress facilitatorAddress, initiatorAddress, targetAddress;
    PeerPtr stranger;
    std::vector<Seen> initiatorSeen, targetSeen, facilitatorSeen, strangerSeen;
};

TEST_F(KitPunchthrough, BothSidesReportSuccessAndTheInitiatorCarriesItsFlag)
{
    EXPECT_FALSE(initiatorPlugin.OpenNAT(target->GetMyGUID(), SystemAddress("127.0.0.174", 4000)))
        << "not connected to that facilitator";
    Request();
    EXPECT_EQ(Find(facilitatorSeen, ID_NAT_PUNCHTHROUGH_REQUEST)->bytes, Result(ID_NAT_PUNCHTHROUGH_REQUEST, target->GetMyGUID()));
    EXPECT_FALSE(initiatorPlugin.OpenNAT(target->GetMyGUID(), facilitatorAddress)) << "one attempt per target";

    const RakNetTime start = facilitator->GetTime() + 100;
    const std::vector<uint8_t> toTarget = Instruction(start, initiatorAddress, initiator->GetMyGUID(), 0);
    const std::vector<uint8_t> toInitiator = Instruction(start, targetAddress, target->GetMyGUID(), 1);
    ASSERT_EQ(toTarget.size(), NatPunchthroughClient::kInstructionBytes);
    Send(*facilitator, toTarget, targetAddress);
    Send(*facilitator, toInitiator, initiatorAddress);
    ASSERT_TRUE(Pump(5.0, [&] {
        return Find(initiatorSeen, ID_NAT_PUNCHTHROUGH_SUCCEEDED) && Find(targetSeen, ID_NAT_PUNCHTHROUGH_SUCCEEDED);
    }));
    const Seen& atInitiator = *Find(initiatorSeen, ID_NAT_PUNCHTHROUGH_SUCCEEDED);
    EXPECT_EQ(atInitiator.bytes, (std::vector<uint8_t>{ID_NAT_PUNCHTHROUGH_SUCCEEDED, 1}));
    EXPECT_EQ(atInitiator.from, targetAddress);
    EXPECT_EQ(atInitiator.guid, target->GetMyGUID());
    const Seen& atTarget = *Find(targetSeen, ID_NAT_PUNCHTHROUGH_SUCCEEDED);
    EXPECT_EQ(atTarget.bytes, (std::vector<uint8_t>{ID_NAT_PUNCHTHROUGH_SUCCEEDED, 0}));
    EXPECT_EQ(atTarget.guid, initiator->GetMyGUID());
    // The plug-ins keep their datagrams and the instruction to themselves; each side reports once.
    Pump(0.6);
    EXPECT_EQ(Count(initiatorSeen, ID_UNCONNECTED_DATAGRAM) + Count(targetSeen, ID_UNCONNECTED_DATAGRAM), 0);
    EXPECT_EQ(Count(initiatorSeen, ID_TIMESTAMP) + Count(targetSeen, ID_TIMESTAMP), 0);
    EXPECT_EQ(Count(initiatorSeen, ID_NAT_PUNCHTHROUGH_SUCCEEDED), 1);
    EXPECT_EQ(Count(targetSeen, ID_NAT_PUNCHTHROUGH_SUCCEEDED), 1);
    EXPECT_EQ(initiatorPlugin.GetAttemptCount(), 0u);
    // The initiator connects to the punched address.
    EXPECT_TRUE(ConnectPair(*initiator, *target));
}

// A damaged instruction: its bytes cut or changed, or named things it cannot use.
struct BadInstruction
{
    const char* name;
    int cut;           // bytes removed from the end (negative: appended)
    int byte;          // a byte overwritten (-1 none)
    uint8_t value;
    int named;         // 0 the target, 1 port 0, 2 address 0, 3 the initiator's own GUID, 4 no GUID
    bool fromStranger; // sent by a peer that is not the facilitator
    const char* logged;
};

class KitPunchthroughRefused : public KitPunchthrough, public ::testing::WithParamInterface<BadInstruction>
{
};

TEST_P(KitPunchthroughRefused, TheInstructionIsRefusedAndItsConnectionClosed)
{
    const BadInstruction& c = GetParam();
    LogRecorder log;
    Request();
    stranger = StartPeer("127.0.0.174");
    ASSERT_TRUE(ConnectPair(*stranger, *initiator));
    SystemAddress other = targetAddress;
    RakNetGUID guid = target->GetMyGUID();
    if (c.named == 1)
        other.port = 0;
    else if (c.named == 2)
        other = SystemAddress(0u, 4000);
    else if (c.named == 3)
        guid = initiator->GetMyGUID();
    else if (c.named == 4)
        guid = UNASSIGNED_RAKNET_GUID;
    std::vector<uint8_t> bytes = Instruction(initiator->GetTime(), other, guid, 1);
    if (c.cut > 0)
        bytes.resize(bytes.size() - size_t(c.cut));
    else
        bytes.insert(bytes.end(), size_t(-c.cut), 0);
    if (c.byte >= 0)
        bytes[size_t(c.byte)] = c.value;
    RakPeerInterface& sender = c.fromStranger ? *stranger : *facilitator;
    Send(sender, bytes, initiatorAddress);
    std::vector<Seen>& senderSeen = c.fromStranger ? strangerSeen : facilitatorSeen;
    ASSERT_TRUE(Pump(3.0, [&] { return Find(senderSeen, ID_DISCONNECTION_NOTIFICATION) != nullptr; }))
        << "the sender's connection is closed";
    EXPECT_TRUE(log.Contains("Refused punch-through message"));
    EXPECT_TRUE(log.Contains(c.logged));
    Pump(0.5);
    EXPECT_EQ(Count(initiatorSeen, ID_NAT_PUNCHTHROUGH_SUCCEEDED), 0);
    EXPECT_EQ(Count(initiatorSeen, ID_TIMESTAMP), 0) << "nothing of it reaches the caller";
    // The request to a refused facilitator fails at once; a stranger's message leaves it running.
    EXPECT_EQ(Count(initiatorSeen, ID_NAT_PUNCHTHROUGH_FAILED), c.fromStranger ? 0 : 1);
    EXPECT_EQ(initiatorPlugin.GetAttemptCount(), c.fromStranger ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KitPunchthroughRefused,
    ::testing::Values(BadInstruction{"OneByteShort", 1, -1, 0, 0, false, "25 bytes"},
                      BadInstruction{"OneByteLong", -1, -1, 0, 0, false, "25 bytes"},
                      BadInstruction{"InitiatorFlagTwo", 0, 24, 2, 0, false, "no usable"},
                      BadInstruction{"PortZero", 0, -1, 0, 1, false, "no usable"},
                      BadInstruction{"AddressZero", 0, -1, 0, 2, false, "no usable"},
                      BadInstruction{"OwnGuid", 0, -1, 0, 3, false, "no usable"},
                      BadInstruction{"NoGuid", 0, -1, 0, 4, false, "no usable"},
                      BadInstruction{"FromAStranger", 0, -1, 0, 0, true, "not the facilitator"}),
    [](const ::testing::TestParamInfo<BadInstruction>& info) { return std::string(info.param.name); });

// 69 and 71 pass only for a running attempt of this side; 73/74 never pass from the network.
TEST_F(KitPunchthrough, ResultsPassOnlyForARunningAttempt)
{
    const std::vector<uint8_t> unasked = Result(ID_NAT_TARGET_NOT_CONNECTED, target->GetMyGUID());
    Send(*facilitator, unasked, initiatorAddress);
    Send(*facilitator, {ID_NAT_PUNCHTHROUGH_SUCCEEDED, 1}, initiatorAddress);
    Pump(0.5);
    EXPECT_EQ(Count(initiatorSeen, ID_NAT_TARGET_NOT_CONNECTED), 0);
    EXPECT_EQ(Count(initiatorSeen, ID_NAT_PUNCHTHROUGH_SUCCEEDED), 0) << "a received 74 is refused";

    Request();
    Send(*facilitator, unasked, initiatorAddress);
    ASSERT_TRUE(Pump(2.0, [&] { return Find(initiatorSeen, ID_NAT_TARGET_NOT_CONNECTED) != nullptr; }));
    EXPECT_EQ(initiatorPlugin.GetAttemptCount(), 0u) << "the attempt ended";

    // Instructed, then the facilitator loses the target: 71 with the target's GUID ends the attempt.
    Request();
    Send(*facilitator, Instruction(facilitator->GetTime() + 3000, targetAddress, target->GetMyGUID(), 1), initiatorAddress);
    Send(*facilitator, Result(ID_NAT_CONNECTION_TO_TARGET_LOST, target->GetMyGUID()), initiatorAddress);
    ASSERT_TRUE(Pump(2.0, [&] { return Find(initiatorSeen, ID_NAT_CONNECTION_TO_TARGET_LOST) != nullptr; }));
    EXPECT_EQ(Find(initiatorSeen, ID_NAT_CONNECTION_TO_TARGET_LOST)->guid, target->GetMyGUID());
    EXPECT_EQ(initiatorPlugin.GetAttemptCount(), 0u);
}

// A facilitator naming an address off the loopback range: the kit sends nothing there and the
// attempt fails at once with the initiator's bit.
TEST_F(KitPunchthrough, AnAddressOffTheLoopbackFailsAtOnce)
{
    LogRecorder log;
    RakPeerInterface::SetLoopbackOnly(true);
    Request();
    Send(*facilitator, Instruction(initiator->GetTime(), SystemAddress("192.0.2.9", 4000), target->GetMyGUID(), 1),
         initiatorAddress);
    const bool failed = Pump(2.0, [&] { return Find(initiatorSeen, ID_NAT_PUNCHTHROUGH_FAILED) != nullptr; });
    RakPeerInterface::SetLoopbackOnly(false);
    ASSERT_TRUE(failed);
    EXPECT_EQ(Find(initiatorSeen, ID_NAT_PUNCHTHROUGH_FAILED)->bytes, (std::vector<uint8_t>{ID_NAT_PUNCHTHROUGH_FAILED, 0x80}));
    EXPECT_TRUE(log.Contains("outside the loopback range"));
}

// A flood of punches naming the expected GUID from the expected host: answered at most at the
// kit's datagram rate per source.
TEST_F(KitPunchthrough, AFloodOfPunchesIsAnsweredAtTheDatagramRate)
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in bound{};
    bound.sin_family = AF_INET;
    inet_pton(AF_INET, "127.0.0.175", &bound.sin_addr);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&bound), sizeof(bound)), 0);
    socklen_t boundLength = sizeof(bound);
    getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &boundLength);
    const RakNetGUID fake(0x1122334455667788ull);
    Request();
    ASSERT_TRUE(initiatorPlugin.OpenNAT(fake, facilitatorAddress));
    Send(*facilitator, Instruction(initiator->GetTime(), SystemAddress(bound.sin_addr.s_addr, ntohs(bound.sin_port)), fake, 1),
         initiatorAddress);
    Pump(0.3);

    unsigned char punch[5 + NatPunchthroughClient::kPunchBytes - 1] = {0x7F, 'V', 'N', 'K', 3, 'N', 'P', 'T', 'H', 0};
    for (int i = 0; i < 8; ++i)
        punch[10 + i] = uint8_t(fake.g >> (56 - 8 * i));
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = initiatorAddress.binaryAddress;
    to.sin_port = htons(initiatorAddress.port);
    int answers = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1000);
    while (std::chrono::steady_clock::now() < end)
    {
        for (int i = 0; i < 20; ++i)
            sendto(fd, punch, sizeof(punch), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
        Pump(0.01);
        unsigned char reply[64];
        ssize_t n;
        while ((n = recv(fd, reply, sizeof(reply), 0)) > 0)
            answers += n == ssize_t(sizeof(punch)) && reply[9] == 1;
    }
    close(fd);
    EXPECT_GE(answers, 1) << "the expected side is answered";
    EXPECT_LE(answers, 2 * RakPeerInterface::kPingAnswersPerSecond) << "not one answer per punch";
    EXPECT_EQ(Count(initiatorSeen, ID_UNCONNECTED_DATAGRAM), 0);
}
} // namespace kitpunch
