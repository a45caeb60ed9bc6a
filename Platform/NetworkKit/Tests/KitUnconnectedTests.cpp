// Plug-in datagrams sent from a peer's socket without a connection, the test seam that drops a
// source, and the NAT-type detection client's side of the exchange. Loopback only.

#include "Platform/NetworkKit/NatTypeDetection.h"
#include "Platform/NetworkKit/Tests/KitTestSupport.h"

#include "Runtime/Core/Tests/LogRecorder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

using namespace kittest;

namespace
{
SystemAddress AddressOf(const RakPeerInterface& peer, const char* host)
{
    SystemAddress address;
    address.SetBinaryAddress(host);
    address.port = PortOf(peer);
    return address;
}

int CountDatagrams(RakPeerInterface& peer, double seconds, std::vector<uint8_t>* first = nullptr)
{
    int count = 0;
    ReceiveUntil(peer, [&](Packet& packet) {
        if (packet.length >= 1 && packet.data[0] == ID_UNCONNECTED_DATAGRAM)
        {
            if (first && count == 0)
                first->assign(packet.data, packet.data + packet.length);
            ++count;
        }
        return false;
    }, seconds);
    return count;
}

TEST(KitUnconnected, ADatagramArrivesBehindItsIDWithTheSender)
{
    PeerPtr sender = StartPeer("127.0.0.41");
    PeerPtr receiver = StartPeer("127.0.0.42");
    const unsigned char bytes[] = {9, 8, 7};
    ASSERT_TRUE(sender->SendUnconnected(AddressOf(*receiver, "127.0.0.42"), bytes, sizeof(bytes)));
    std::vector<uint8_t> data;
    SystemAddress from;
    ASSERT_TRUE(ReceiveUntil(*receiver, [&](Packet& packet) {
        data.assign(packet.data, packet.data + packet.length);
        from = packet.systemAddress;
        return packet.data[0] == ID_UNCONNECTED_DATAGRAM;
    }, 2.0));
    EXPECT_EQ(data, (std::vector<uint8_t>{ID_UNCONNECTED_DATAGRAM, 9, 8, 7}));
    EXPECT_EQ(from, AddressOf(*sender, "127.0.0.41"));
}

TEST(KitUnconnected, SizesOutsideTheLimitsAreRefused)
{
    PeerPtr sender = StartPeer("127.0.0.41");
    const SystemAddress target = AddressOf(*sender, "127.0.0.41");
    std::vector<unsigned char> big(RakPeerInterface::kMaxUnconnectedBytes + 1, 1);
    EXPECT_FALSE(sender->SendUnconnected(target, big.data(), 0));
    EXPECT_FALSE(sender->SendUnconnected(target, big.data(), unsigned(big.size())));
    EXPECT_TRUE(sender->SendUnconnected(target, big.data(), unsigned(big.size() - 1)));
    RakPeerInterface idle;
    EXPECT_FALSE(idle.SendUnconnected(target, big.data(), 4)) << "a peer that is not started";
}

TEST(KitUnconnected, AFloodIsDeliveredAtMostTwentyPerSecondPerSource)
{
    PeerPtr flooder = StartPeer("127.0.0.43");
    PeerPtr receiver = StartPeer("127.0.0.44");
    const SystemAddress target = AddressOf(*receiver, "127.0.0.44");
    const unsigned char bytes[] = {'N', 'T', 'P', 'S', 1};
    for (int i = 0; i < 500; ++i)
        flooder->SendUnconnected(target, bytes, sizeof(bytes));
    const int delivered = CountDatagrams(*receiver, 0.5);
    EXPECT_GE(delivered, 1);
    EXPECT_LE(delivered, RakPeerInterface::kPingAnswersPerSecond);
    // Another source has a budget of its own.
    PeerPtr other = StartPeer("127.0.0.45");
    other->SendUnconnected(target, bytes, sizeof(bytes));
    EXPECT_EQ(CountDatagrams(*receiver, 0.3), 1);
}

TEST(KitUnconnected, LoopbackOnlyRefusesOtherAddresses)
{
    LogRecorder log;
    PeerPtr sender = StartPeer("127.0.0.41");
    RakPeerInterface::SetLoopbackOnly(true);
    const unsigned char bytes[] = {1};
    EXPECT_FALSE(sender->SendUnconnected(SystemAddress("192.0.2.7", 5000), bytes, 1));
    EXPECT_FALSE(sender->SendUnconnected(SystemAddress("8.8.8.8", 5000), bytes, 1));
    EXPECT_TRUE(sender->SendUnconnected(SystemAddress("127.0.0.200", 5000), bytes, 1));
    RakPeerInterface::SetLoopbackOnly(false);
    EXPECT_TRUE(log.Contains("outside the loopback range"));
}

TEST(KitUnconnected, AnIgnoredSourceCannotConnectOrSend)
{
    PeerPtr server = StartPeer("127.0.0.46");
    PeerPtr dropped = StartPeer("127.0.0.47");
    PeerPtr other = StartPeer("127.0.0.48");
    server->SetIgnoredSourceForTests(SystemAddress("127.0.0.47", 0));
    const unsigned char bytes[] = {5};
    dropped->SendUnconnected(AddressOf(*server, "127.0.0.46"), bytes, 1);
    ASSERT_TRUE(dropped->Connect("127.0.0.46", PortOf(*server), nullptr, 0, 0, 3, 200));
    EXPECT_TRUE(WaitForID(*dropped, ID_CONNECTION_ATTEMPT_FAILED, 3.0));
    EXPECT_EQ(CountDatagrams(*server, 0.1), 0);
    EXPECT_TRUE(ConnectPair(*other, *server)) << "other sources pass";
    server->SetIgnoredSourceForTests(UNASSIGNED_SYSTEM_ADDRESS);
    EXPECT_TRUE(ConnectPair(*dropped, *server)) << "the seam lifted";
}

// The detection client reports exactly the probes that reached it.
TEST(KitNatTypeDetection, TheReportCarriesTheProbesThatArrived)
{
    PeerPtr service = StartPeer("127.0.0.49");
    PeerPtr client = StartPeer("127.0.0.50");
    NatTypeDetectionClient detection;
    client->AttachPlugin(&detection);
    const SystemAddress serviceAddress = AddressOf(*service, "127.0.0.49");
    EXPECT_FALSE(detection.DetectNATType(serviceAddress)) << "not connected yet";
    ASSERT_TRUE(ConnectPair(*client, *service));
    ASSERT_TRUE(detection.DetectNATType(serviceAddress));
    EXPECT_FALSE(detection.DetectNATType(serviceAddress)) << "one detection at a time";
    std::vector<uint8_t> request;
    ASSERT_TRUE(ReceiveUntil(*service, [&](Packet& packet) {
        request.assign(packet.data, packet.data + packet.length);
        return packet.data[0] == ID_NAT_TYPE_DETECTION_REQUEST;
    }, 2.0));
    EXPECT_EQ(request.size(), 7u);
    const SystemAddress clientAddress = AddressOf(*client, "127.0.0.50");
    const unsigned char probe2[] = {'N', 'T', 'P', 'S', 2};
    const unsigned char junk[] = {'N', 'T', 'P', 'S', 9};
    service->SendUnconnected(clientAddress, probe2, sizeof(probe2));
    service->SendUnconnected(clientAddress, junk, sizeof(junk));
    std::vector<uint8_t> report;
    bool clientSawProbe = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (report.empty() && std::chrono::steady_clock::now() < end)
    {
        // The client's Receive runs the plug-in, which takes the probes.
        for (Packet* p = client->Receive(); p; p = client->Receive())
        {
            clientSawProbe = clientSawProbe || (p->data[0] == ID_UNCONNECTED_DATAGRAM && p->length == 6 && p->data[5] == 2);
            client->DeallocatePacket(p);
        }
        for (Packet* p = service->Receive(); p; p = service->Receive())
        {
            if (p->data[0] == ID_NAT_TYPE_DETECTION_REPORT)
                report.assign(p->data, p->data + p->length);
            service->DeallocatePacket(p);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(report, (std::vector<uint8_t>{ID_NAT_TYPE_DETECTION_REPORT, 2}));
    EXPECT_FALSE(clientSawProbe) << "the plug-in consumes its probes";
    EXPECT_FALSE(detection.IsRunning());
    client->DetachPlugin(&detection);
}
} // namespace
