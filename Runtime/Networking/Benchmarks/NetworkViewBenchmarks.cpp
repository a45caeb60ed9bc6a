// The server's state-send pass of 500 reliable transform views to 8 clients against sending the
// same packed messages to the same 8 peers with the kit's Send directly; and packing one
// transform view's delta state against a memcpy of its 40 state bytes. Both pairs run in the same
// process; the clients are drained outside the timed region.

#include "Platform/NetworkKit/RakPeerInterface.h"
#include "Runtime/Networking/Benchmarks/NetworkBenchmarkSupport.h"
#include "Runtime/Networking/DeltaStatePacker.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/NetworkView.h"
#include "Runtime/Core/Utilities/StaticInitCallbacks.h"
#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Objects/Startup/ObjectModelStartup.h"
#include "Runtime/Objects/Transform.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace NetworkKit;

namespace NetworkViewBenchmarks
{
const int kViews = 500;
const int kClients = 8;

NetworkManager& Manager() { return BenchmarkNetworkManager(); }

// A server with 8 introduced kit clients and 500 reliable views of its own that have sent their
// initial states.
struct Session
{
    std::vector<RakPeerInterface*> clients;
    std::vector<GameObject*> objects;
    std::vector<NetworkView*> views;
    bool ok = true;
    int pass = 0;

    Session()
    {
        NetworkManager& manager = Manager();
        manager.SetDebugLevel(0);
        manager.InitializeServer(kClients, 0, false);
        manager.SetSendingEnabled(0, false);   // the benchmark drives the passes itself
        const uint16_t port = uint16_t(manager.GetLocalPort());
        for (int i = 0; i < kClients; ++i)
        {
            RakPeerInterface* client = RakPeerInterface::GetInstance();
            SocketDescriptor descriptor(0, "127.0.0.1");
            client->Startup(1, 1, &descriptor, 1);
            client->Connect("127.0.0.1", port, nullptr, 0);
            clients.push_back(client);
        }
        const SystemAddress server("127.0.0.1", port);
        for (RakPeerInterface* client : clients)
        {
            for (int i = 0; i < 400 && !client->IsConnected(AddressOrGUID(server)); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            const unsigned char hello[5] = {ID_REQUEST_CLIENT_INIT, 0, 0, 0, 1};
            ok = ok && client->Send(reinterpret_cast<const char*>(hello), 5, HIGH_PRIORITY, RELIABLE_ORDERED, 0,
                                    AddressOrGUID(server), false);
        }
        for (int i = 0; i < 400 && manager.GetConnectionCount() < kClients; ++i)
        {
            manager.FrameUpdate();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ok = ok && manager.GetConnectionCount() == kClients;
        for (int v = 0; v < kViews; ++v)
        {
            GameObject* object = CreateGameObjectWithComponents("Viewed", {"Transform", "NetworkView"});
            NetworkView* view = static_cast<NetworkView*>(object->QueryComponentExactClass(NetworkView::kClassID));
            // The server's own IDs: a view owned by a client is not sent to that client.
            const NetworkViewID id = manager.AllocateViewID();
            ok = ok && id.type == 0 && id.id != 0 && manager.GetViewIDAllocator().FindOwner(id) == manager.GetPlayerID();
            view->SetViewID(id);
            objects.push_back(object);
            views.push_back(view);
        }
        Move();
        for (NetworkView* view : views)
            view->BroadcastState();
        Drain();
    }
    ~Session()
    {
        for (GameObject* object : objects)
            DestroyObjectImmediate(object, false);
        for (RakPeerInterface* client : clients)
            RakPeerInterface::DestroyInstance(client);
        Manager().Disconnect(0, true);
    }
    // Every view moves: each pass sends a delta of the changed values.
    void Move()
    {
        ++pass;
        for (size_t v = 0; v < objects.size(); ++v)
            objects[v]->GetTransformPtr()->SetLocalTRS(Vector3f(float(pass), float(v), 0.5f * float(pass)),
                                                       Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1));
    }
    // Takes what the clients received, waiting (at most 0.5 s) until `expected` time-stamped state
    // messages arrived; returns how many did.
    int Drain(int expected = 0)
    {
        int states = 0;
        for (int round = 0; round == 0 || (states < expected && round < 50); ++round)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            for (RakPeerInterface* client : clients)
                while (Packet* packet = client->Receive())
                {
                    states += packet->length > 0 && packet->data[0] == ID_TIMESTAMP ? 1 : 0;
                    client->DeallocatePacket(packet);
                }
        }
        return states;
    }
};

// Reference: the packed messages of one pass sent to the 8 players with the kit's Send.
void BM_KitSendPackedStates(benchmark::State& state)
{
    Session session;
    if (!session.ok)
        state.SkipWithError("no loopback session");
    NetworkManager& manager = Manager();
    std::vector<std::unique_ptr<BitStream>> messages;
    for (NetworkView* view : session.views)
    {
        session.Move();
        auto message = std::make_unique<BitStream>();
        DynamicArray<uint8_t> newState;
        view->PackState(*message, &newState, nullptr, 0, ID_STATE_UPDATE);
        messages.push_back(std::move(message));
    }
    const std::vector<NetworkPlayerEntry> players = manager.GetPlayers();
    const int expected = kViews * kClients;
    int arrived = expected;
    for (auto _ : state)
    {
        for (const std::unique_ptr<BitStream>& message : messages)
            for (const NetworkPlayerEntry& player : players)
                manager.GetPeer()->Send(message.get(), HIGH_PRIORITY, RELIABLE_ORDERED, 0, AddressOrGUID(player.address), false);
        state.PauseTiming();
        arrived = std::min(arrived, session.Drain(expected));
        state.ResumeTiming();
    }
    if (session.ok && arrived != expected)
        state.SkipWithError(("a pass's state messages did not all reach the clients: " + std::to_string(arrived)).c_str());
}
BENCHMARK(BM_KitSendPackedStates)->Unit(benchmark::kMicrosecond)->Iterations(30);

// Ratio target: at most 1.5 x BM_KitSendPackedStates.
void BM_ServerStateSendPass(benchmark::State& state)
{
    Session session;
    if (!session.ok)
        state.SkipWithError("no loopback session");
    // Every view moved: each pass sends every view's update to every client.
    const int expected = kViews * kClients;
    int arrived = expected;
    for (auto _ : state)
    {
        state.PauseTiming();
        session.Move();
        state.ResumeTiming();
        for (NetworkView* view : session.views)
            view->BroadcastState();
        state.PauseTiming();
        arrived = std::min(arrived, session.Drain(expected));
        state.ResumeTiming();
    }
    if (session.ok && arrived != expected)
        state.SkipWithError(("a pass's state updates did not all reach the clients: " + std::to_string(arrived)).c_str());
}
BENCHMARK(BM_ServerStateSendPass)->Unit(benchmark::kMicrosecond)->Iterations(30);

// Reference: a memcpy of one transform view's 40 state bytes.
void BM_MemcpyTransformState(benchmark::State& state)
{
    float source[10] = {1, 2, 3, 0, 0, 0, 1, 1, 1, 1};
    float copy[10];
    for (auto _ : state)
    {
        std::memcpy(copy, source, sizeof copy);
        benchmark::ClobberMemory();
        source[0] += 1.0f;
    }
    benchmark::DoNotOptimize(copy);
    // Checked against the values the state holds, not the source itself: reading the source after
    // the loop would keep it in memory and slow the timed copy. The first value steps by 1 from 1
    // and stops growing at 2^24, where adding 1 no longer changes a float.
    const float held[10] = {0, 2, 3, 0, 0, 0, 1, 1, 1, 1};
    const int64_t copies = int64_t(state.iterations());
    bool same = copies == 0 || copy[0] == float(std::min<int64_t>(copies, int64_t(1) << 24));
    for (int k = 1; k < 10 && copies > 0; ++k)
        same = same && copy[k] == held[k];
    if (!same)
        state.SkipWithError("the copy differs from the state it copied");
}
BENCHMARK(BM_MemcpyTransformState);

// Whether the stream holds one state update of the view: the time stamp, the message, the view ID
// and the delta of its pose against the previous state, decoding to the pose, with the new state
// the pose itself.
bool HoldsPoseUpdate(BitStream& stream, const NetworkView& view, const DynamicArray<uint8_t>& previous,
                     const DynamicArray<uint8_t>& next, const float (&pose)[10])
{
    stream.ResetReadPointer();
    uint8_t timestamp = 0, message = 0;
    uint64_t time = 0;
    NetworkViewID id;
    if (!stream.Read(timestamp) || !stream.Read(time) || !stream.Read(message) || !id.Read(stream) ||
        timestamp != ID_TIMESTAMP || message != ID_STATE_UPDATE || !(id == view.GetViewID()))
        return false;
    DynamicArray<uint8_t> decoded;
    DeltaStatePacker reader(stream, &decoded, previous.data(), int(previous.size()), true);
    float values[10];
    for (float& value : values)
        reader.Serialize(value, 0.00001f);
    return reader.IsOk() && std::memcmp(values, pose, sizeof pose) == 0 && next.size() == sizeof pose &&
           std::memcmp(next.data(), pose, sizeof pose) == 0 && stream.GetReadOffset() == stream.GetNumberOfBitsUsed();
}

// Ratio target: at most 8 x BM_MemcpyTransformState.
void BM_PackTransformViewDelta(benchmark::State& state)
{
    NetworkManager& manager = Manager();
    manager.Disconnect(0, true);
    GameObject* object = CreateGameObjectWithComponents("Packed", {"Transform", "NetworkView"});
    NetworkView* view = static_cast<NetworkView*>(object->QueryComponentExactClass(NetworkView::kClassID));
    view->SetViewID(NetworkViewID::MakeAllocated(7));
    Transform& transform = *object->GetTransformPtr();
    BitStream stream(256);
    DynamicArray<uint8_t> previous, next;
    view->PackState(stream, &previous, nullptr, 0, ID_STATE_INITIAL);
    // Every pass packs the moved pose against the first one: the position values changed.
    transform.SetLocalTRS(Vector3f(4, 5, 6), Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1));
    int64_t changed = 0;
    for (auto _ : state)
        changed += view->PackState(stream, &next, previous.data(), int(previous.size()), ID_STATE_UPDATE) ? 1 : 0;
    const float pose[10] = {4, 5, 6, 0, 0, 0, 1, 1, 1, 1};
    if (changed != int64_t(state.iterations()))
        state.SkipWithError("a pass did not pack the moved pose as a change");
    else if (!HoldsPoseUpdate(stream, *view, previous, next, pose))
        state.SkipWithError("the packed update does not decode to the view's pose");
    DestroyObjectImmediate(object, false);
}
BENCHMARK(BM_PackTransformViewDelta);
} // namespace NetworkViewBenchmarks
