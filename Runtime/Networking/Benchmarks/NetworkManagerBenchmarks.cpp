// The network manager's frame update dispatching 10,000 small packets of ID 1 from one client,
// against draining the same packets with the kit's Receive and DeallocatePacket alone, in the same
// run. The packets are sent and left to arrive outside the timed region.

#include "Platform/NetworkKit/RakPeerInterface.h"
#include "Runtime/Networking/Benchmarks/NetworkBenchmarkSupport.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Objects/Startup/ObjectModelStartup.h"
#include "Runtime/Core/Utilities/StaticInitCallbacks.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

using namespace NetworkKit;

namespace
{
const int kPackets = 10000;

NetworkManager& Manager() { return BenchmarkNetworkManager(); }

struct Bench
{
    RakPeerInterface* server;
    RakPeerInterface* client;
    SystemAddress serverAddress;
    bool ok = false;

    explicit Bench(RakPeerInterface* receiver) : server(receiver), client(RakPeerInterface::GetInstance())
    {
        SocketDescriptor descriptor(0, "127.0.0.1");
        client->Startup(1, 1, &descriptor, 1);
        serverAddress = SystemAddress("127.0.0.1", server->GetInternalID().port);
        client->Connect("127.0.0.1", serverAddress.port, nullptr, 0);
        for (int i = 0; i < 400 && !client->IsConnected(AddressOrGUID(serverAddress)); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ok = client->IsConnected(AddressOrGUID(serverAddress));
    }
    ~Bench() { RakPeerInterface::DestroyInstance(client); }

    void Fill()
    {
        const char bytes[8] = {1, 0, 0, 0, 0, 0, 0, 0};
        for (int i = 0; i < kPackets; ++i)
            client->Send(bytes, sizeof bytes, HIGH_PRIORITY, RELIABLE_ORDERED, 0, AddressOrGUID(serverAddress), false);
        // Loopback delivers the burst well within this.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
};

void BM_KitReceiveDrain(benchmark::State& state)
{
    RakPeerInterface* server = RakPeerInterface::GetInstance();
    SocketDescriptor descriptor(0, "127.0.0.1");
    server->Startup(4, 1, &descriptor, 1);
    server->SetMaximumIncomingConnections(4);
    Bench bench(server);
    if (!bench.ok)
        state.SkipWithError("no loopback connection");
    while (Packet* p = server->Receive())
        server->DeallocatePacket(p);
    int64_t drained = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        bench.Fill();
        state.ResumeTiming();
        while (Packet* packet = server->Receive())
        {
            benchmark::DoNotOptimize(packet->data[0]);
            server->DeallocatePacket(packet);
            ++drained;
        }
    }
    state.counters["packets"] = benchmark::Counter(double(drained), benchmark::Counter::kAvgIterations);
    RakPeerInterface::DestroyInstance(server);
}

void BM_ManagerFrameUpdateDispatch(benchmark::State& state)
{
    NetworkManager& manager = Manager();
    manager.SetDebugLevel(0);
    manager.InitializeServer(4, 0, false);
    {
        Bench bench(manager.GetPeer());
        if (!bench.ok)
            state.SkipWithError("no loopback connection");
        manager.FrameUpdate();
        for (auto _ : state)
        {
            state.PauseTiming();
            bench.Fill();
            state.ResumeTiming();
            // One frame update takes at most kMaxPacketsPerFrame packets: the burst takes several.
            for (int frame = 0; frame <= kPackets / NetworkManager::kMaxPacketsPerFrame; ++frame)
                manager.FrameUpdate();
        }
    }
    manager.Disconnect(0, true);
}

BENCHMARK(BM_KitReceiveDrain)->Unit(benchmark::kMicrosecond)->Iterations(20);
BENCHMARK(BM_ManagerFrameUpdateDispatch)->Unit(benchmark::kMicrosecond)->Iterations(20);
} // namespace
