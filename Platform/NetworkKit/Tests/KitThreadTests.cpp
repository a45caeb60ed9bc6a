// The engine thread sends, receives and closes while the service threads run (clean under TSan);
// every byte the kit allocates carries the label Network and is given back at shutdown.

#include "Platform/NetworkKit/Tests/KitTestSupport.h"

#include "Runtime/Core/Memory/MemoryManager.h"

#include <gtest/gtest.h>

#include <thread>

using namespace kittest;

namespace
{
TEST(KitThreads, SendReceiveAndCloseWhileTheServiceRuns)
{
    PeerPtr server = StartPeer("127.0.0.1");
    PeerPtr client = StartPeer("127.0.0.2");
    ASSERT_TRUE(server && client);
    ASSERT_TRUE(ConnectPair(*client, *server));
    const SystemAddress serverAt = server->GetInternalID();
    // A second engine thread reads the server while this one sends.
    std::atomic<int> received{0};
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        while (!stop.load())
        {
            Packet* p = server->Receive();
            if (!p)
            {
                std::this_thread::yield();
                continue;
            }
            if (p->length && p->data[0] == ID_USER_PACKET_ENUM)
                ++received;
            server->DeallocatePacket(p);
        }
    });
    for (uint32_t i = 0; i < 2000; ++i)
    {
        const std::vector<char> m = SequencedMessage(1, i);
        ASSERT_TRUE(client->Send(m.data(), int(m.size()), HIGH_PRIORITY, RELIABLE_ORDERED, char(i % 8), serverAt, false));
        if (i % 100 == 0)
            EXPECT_TRUE(client->IsConnected(serverAt));
        Packet* p = client->Receive();
        if (p)
            client->DeallocatePacket(p);
    }
    const double end = Now() + 20;
    while (received.load() < 2000 && Now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    client->CloseConnection(serverAt, true);
    stop.store(true);
    reader.join();
    EXPECT_EQ(received.load(), 2000);
    EXPECT_TRUE(WaitForID(*server, ID_DISCONNECTION_NOTIFICATION, 10));
}

TEST(KitThreads, EveryKitBlockCarriesTheNetworkLabelAndIsReturned)
{
    MemoryManager& memory = GetMemoryManager();
    memory.SetLiveAllocationCounting(true);
    const int64_t start = memory.GetLiveAllocationCount(kMemNetwork);
    {
        PeerPtr server = StartPeer("127.0.0.1");
        PeerPtr client = StartPeer("127.0.0.2");
        ASSERT_TRUE(server && client);
        EXPECT_GT(memory.GetLiveAllocationCount(kMemNetwork), start);
        ASSERT_TRUE(ConnectPair(*client, *server));
        const std::vector<char> big(300000, 'x');
        ASSERT_TRUE(client->Send(big.data(), int(big.size()), HIGH_PRIORITY, RELIABLE_ORDERED, 0, server->GetInternalID(), false));
        ASSERT_TRUE(ReceiveUntil(*server, [](Packet& p) { return p.length == 300000; }, 10));
        // Packets still queued at shutdown are freed with the peer.
        ASSERT_TRUE(client->Send(big.data(), 100, HIGH_PRIORITY, RELIABLE_ORDERED, 0, server->GetInternalID(), false));
        client->Shutdown(100);
        server->Shutdown(0);
    }
    EXPECT_EQ(memory.GetLiveAllocationCount(kMemNetwork), start);
    memory.SetLiveAllocationCounting(false);
}
} // namespace
