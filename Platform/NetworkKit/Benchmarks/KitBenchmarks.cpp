// Bit-stream writes and reads against a per-field memcpy of the same values into a byte buffer,
// and reliable messages through the kit (a stream of 64-byte messages, 32-byte round trips)
// against ENet used directly. Each row's reference
// runs in the same process: compare the ratios.

#include "Platform/NetworkKit/BitStream.h"
#include "Platform/NetworkKit/KitENet.h"
#include "Platform/NetworkKit/RakPeerInterface.h"
#include "Runtime/Core/Threads/Thread.h"

#include <benchmark/benchmark.h>
#include <enet/enet.h>

#include <cstring>
#include <thread>
#include <vector>

using namespace NetworkKit;

namespace
{
const int kFloats = 1000000;

std::vector<float> Floats()
{
    std::vector<float> values(kFloats);
    for (int i = 0; i < kFloats; ++i)
        values[i] = float(i) * 0.25f;
    return values;
}

// Whether the stream holds exactly the floats (each after the bit of its index's parity when
// withBits), read back from its start.
bool HoldsFloats(BitStream& stream, const std::vector<float>& values, bool withBits)
{
    if (stream.GetNumberOfBitsUsed() != BitSize_t(values.size()) * (withBits ? 33 : 32))
        return false;
    stream.ResetReadPointer();
    for (size_t i = 0; i < values.size(); ++i)
    {
        bool bit = false;
        float value = 0.0f;
        if ((withBits && (!stream.Read(bit) || bit != ((i & 1) != 0))) || !stream.Read(value) ||
            std::memcmp(&value, &values[i], 4) != 0)
            return false;
    }
    return true;
}

void BM_MemcpyFloats(benchmark::State& state)
{
    const std::vector<float> values = Floats();
    std::vector<unsigned char> buffer(kFloats * 4 + 16);
    for (auto _ : state)
    {
        unsigned char* out = buffer.data();
        for (int i = 0; i < kFloats; ++i)
        {
            std::memcpy(out, &values[i], 4);
            out += 4;
            benchmark::ClobberMemory();
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    if (std::memcmp(buffer.data(), values.data(), kFloats * 4) != 0)
        state.SkipWithError("the buffer differs from the floats");
}
BENCHMARK(BM_MemcpyFloats)->Unit(benchmark::kMillisecond);

void BM_MemcpyFloatsBack(benchmark::State& state)
{
    std::vector<float> values(kFloats);
    const std::vector<float> expected = Floats();
    std::vector<unsigned char> buffer(kFloats * 4 + 16);
    std::memcpy(buffer.data(), expected.data(), kFloats * 4);
    for (auto _ : state)
    {
        const unsigned char* in = buffer.data();
        for (int i = 0; i < kFloats; ++i)
        {
            std::memcpy(&values[i], in, 4);
            in += 4;
            benchmark::ClobberMemory();
        }
        benchmark::DoNotOptimize(values.data());
    }
    if (values != expected)
        state.SkipWithError("the floats read back differ from the buffer's");
}
BENCHMARK(BM_MemcpyFloatsBack)->Unit(benchmark::kMillisecond);

// Ratio target: at most 3 x BM_MemcpyFloats.
void BM_BitStreamWriteFloats(benchmark::State& state)
{
    const std::vector<float> values = Floats();
    BitStream stream(kFloats * 4 + 64);
    for (auto _ : state)
    {
        stream.Reset();
        for (int i = 0; i < kFloats; ++i)
            stream.Write(values[i]);
        benchmark::DoNotOptimize(stream.GetData());
    }
    if (!HoldsFloats(stream, values, false))
        state.SkipWithError("the stream does not hold the floats written");
}
BENCHMARK(BM_BitStreamWriteFloats)->Unit(benchmark::kMillisecond);

// Ratio target: at most 3 x BM_MemcpyFloatsBack.
void BM_BitStreamReadFloats(benchmark::State& state)
{
    const std::vector<float> values = Floats();
    BitStream stream(kFloats * 4 + 64);
    for (int i = 0; i < kFloats; ++i)
        stream.Write(values[i]);
    std::vector<float> back(kFloats);
    for (auto _ : state)
    {
        stream.ResetReadPointer();
        for (int i = 0; i < kFloats; ++i)
            stream.Read(back[i]);
        benchmark::DoNotOptimize(back.data());
    }
    if (back != values || stream.GetReadOffset() != stream.GetNumberOfBitsUsed())
        state.SkipWithError("the floats read differ from the floats written");
}
BENCHMARK(BM_BitStreamReadFloats)->Unit(benchmark::kMillisecond);

// Ratio target: at most 6 x BM_MemcpyFloats (one bit before each float).
void BM_BitStreamWriteBitsAndFloats(benchmark::State& state)
{
    const std::vector<float> values = Floats();
    BitStream stream(kFloats * 5 + 64);
    for (auto _ : state)
    {
        stream.Reset();
        for (int i = 0; i < kFloats; ++i)
        {
            stream.Write((i & 1) != 0);
            stream.Write(values[i]);
        }
        benchmark::DoNotOptimize(stream.GetData());
    }
    if (!HoldsFloats(stream, values, true))
        state.SkipWithError("the stream does not hold the bits and floats written");
}
BENCHMARK(BM_BitStreamWriteBitsAndFloats)->Unit(benchmark::kMillisecond);

// Ratio target: at most 6 x BM_MemcpyFloatsBack.
void BM_BitStreamReadBitsAndFloats(benchmark::State& state)
{
    const std::vector<float> values = Floats();
    BitStream stream(kFloats * 5 + 64);
    for (int i = 0; i < kFloats; ++i)
    {
        stream.Write((i & 1) != 0);
        stream.Write(values[i]);
    }
    std::vector<float> back(kFloats);
    std::vector<char> flags(kFloats);
    for (auto _ : state)
    {
        stream.ResetReadPointer();
        bool b = false;
        for (int i = 0; i < kFloats; ++i)
        {
            stream.Read(b);
            flags[i] = b;
            stream.Read(back[i]);
        }
        benchmark::DoNotOptimize(back.data());
        benchmark::DoNotOptimize(flags.data());
    }
    bool flagsMatch = true;
    for (int i = 0; i < kFloats && flagsMatch; ++i)
        flagsMatch = flags[i] == char((i & 1) != 0);
    if (back != values || !flagsMatch || stream.GetReadOffset() != stream.GetNumberOfBitsUsed())
        state.SkipWithError("the bits and floats read differ from the ones written");
}
BENCHMARK(BM_BitStreamReadBitsAndFloats)->Unit(benchmark::kMillisecond);

const int kMessages = 10000;

// Whether a row's pair of peers connected; the row is skipped with `failure` when not.
bool Connected(benchmark::State& state, bool connected, const char* failure)
{
    if (!connected)
        state.SkipWithError(failure);
    return connected;
}

// Two ENet hosts on loopback, the client connected to the server; both serviced on the caller's
// thread.
struct ENetPair
{
    ENetHost* server = nullptr;
    ENetHost* client = nullptr;
    ENetPeer* peer = nullptr;       // the client's peer for the server
    ENetPeer* serverPeer = nullptr; // the server's peer for the client

    ENetPair()
    {
        AcquireENet();
        ENetAddress address;
        enet_address_set_host_ip(&address, "127.0.0.1");
        address.port = 0;
        server = enet_host_create(&address, 4, 1, 0, 0);
        ENetAddress bound;
        enet_socket_get_address(server->socket, &bound);
        client = enet_host_create(nullptr, 1, 1, 0, 0);
        peer = enet_host_connect(client, &bound, 1, 0);
        ENetEvent event;
        bool connected = false;
        for (int i = 0; i < 2000 && !(connected && serverPeer); ++i)
        {
            while (enet_host_service(client, &event, 1) > 0)
                connected = connected || event.type == ENET_EVENT_TYPE_CONNECT;
            while (enet_host_service(server, &event, 0) > 0)
                if (event.type == ENET_EVENT_TYPE_CONNECT)
                    serverPeer = event.peer;
        }
    }
    ~ENetPair()
    {
        enet_peer_reset(peer);
        enet_host_destroy(client);
        enet_host_destroy(server);
        ReleaseENet();
    }
    // Whether both ends saw the connect; the row is skipped when not.
    bool Ready(benchmark::State& state) const
    {
        return Connected(state, peer->state == ENET_PEER_STATE_CONNECTED && serverPeer, "ENet did not connect");
    }
    // Queues a reliable user message of `size` bytes (at most 64) to `to`.
    static void SendReliable(ENetPeer* to, size_t size)
    {
        static const char message[64] = {char(ID_USER_PACKET_ENUM)};
        enet_peer_send(to, 0, enet_packet_create(message, size, ENET_PACKET_FLAG_RELIABLE));
    }
    // Services one host once; counts its received packets.
    static int Service(ENetHost* host)
    {
        int received = 0;
        ENetEvent event;
        while (enet_host_service(host, &event, 0) > 0)
            if (event.type == ENET_EVENT_TYPE_RECEIVE)
            {
                ++received;
                enet_packet_destroy(event.packet);
            }
        return received;
    }
    // Services the client, then the server; counts the server's received packets.
    int ServiceBoth() const
    {
        Service(client);
        return Service(server);
    }
    // Services `at` and `other` in turn until `at` received a packet.
    static void AwaitPacket(ENetHost* at, ENetHost* other)
    {
        while (Service(at) == 0)
            Service(other);
    }
};

// The reference: one ENet host sending reliable 64-byte packets to another, both serviced on
// this thread until every packet arrived.
void BM_ENetDirectReliable(benchmark::State& state)
{
    ENetPair pair;
    if (!pair.Ready(state))
        return;
    ENetEvent event;
    for (auto _ : state)
    {
        int arrived = 0;
        for (int i = 0; i < kMessages; ++i)
        {
            ENetPair::SendReliable(pair.peer, 64);
            if (i % 64 == 63)
                enet_host_service(pair.client, &event, 0);
        }
        while (arrived < kMessages)
            arrived += pair.ServiceBoth();
    }
}
BENCHMARK(BM_ENetDirectReliable)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same with the server serviced while the client sends (its acknowledgements come back during
// the sends, as the kit's service thread sends them): the reference of BM_KitReliable.
void BM_ENetDirectReliableServiced(benchmark::State& state)
{
    ENetPair pair;
    if (!pair.Ready(state))
        return;
    for (auto _ : state)
    {
        int arrived = 0;
        for (int i = 0; i < kMessages; ++i)
        {
            ENetPair::SendReliable(pair.peer, 64);
            if (i % 64 == 63)
                arrived += pair.ServiceBoth();
        }
        while (arrived < kMessages)
            arrived += pair.ServiceBoth();
    }
}
BENCHMARK(BM_ENetDirectReliableServiced)->Unit(benchmark::kMillisecond)->UseRealTime();

// The round-trip reference: a reliable 32-byte message to the server and its answer back, both
// hosts serviced on this thread.
void BM_ENetDirectRoundTrip32(benchmark::State& state)
{
    ENetPair pair;
    if (!pair.Ready(state))
        return;
    for (auto _ : state)
    {
        ENetPair::SendReliable(pair.peer, 32);
        enet_host_flush(pair.client);
        ENetPair::AwaitPacket(pair.server, pair.client);
        ENetPair::SendReliable(pair.serverPeer, 32);
        enet_host_flush(pair.server);
        ENetPair::AwaitPacket(pair.client, pair.server);
    }
}
BENCHMARK(BM_ENetDirectRoundTrip32)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Two kit peers on loopback, the client connected to the server.
struct KitPair
{
    RakPeerInterface* server = RakPeerInterface::GetInstance();
    RakPeerInterface* client = RakPeerInterface::GetInstance();
    SystemAddress at;
    bool connected = false;

    KitPair()
    {
        SocketDescriptor serverSocket(0, "127.0.0.1"), clientSocket(0, "127.0.0.2");
        server->Startup(4, 1, &serverSocket, 1);
        server->SetMaximumIncomingConnections(4);
        client->Startup(1, 1, &clientSocket, 1);
        at = server->GetInternalID();
        client->Connect("127.0.0.1", at.port, nullptr, 0);
        for (int i = 0; i < 5000 && !connected; ++i)
        {
            if (Packet* p = client->Receive())
            {
                connected = p->data[0] == ID_CONNECTION_REQUEST_ACCEPTED;
                client->DeallocatePacket(p);
            }
            else
                Thread::Sleep(0.001);
        }
        // The server's announcement and the clock pings of the first half second pass.
        Thread::Sleep(0.6);
        while (Packet* p = server->Receive())
            server->DeallocatePacket(p);
        while (Packet* p = client->Receive())
            client->DeallocatePacket(p);
    }
    ~KitPair()
    {
        RakPeerInterface::DestroyInstance(client);
        RakPeerInterface::DestroyInstance(server);
    }
    // Whether the client's connect was accepted; the row is skipped when not.
    bool Ready(benchmark::State& state) const { return Connected(state, connected, "the kit did not connect"); }
};

// Ratio target: at most 1.3 x BM_ENetDirectReliable, 1.5 x BM_ENetDirectReliableServiced.
void BM_KitReliable(benchmark::State& state)
{
    KitPair pair;
    if (!pair.Ready(state))
        return;
    char message[64] = {char(ID_USER_PACKET_ENUM)};
    for (auto _ : state)
    {
        int arrived = 0;
        for (int i = 0; i < kMessages; ++i)
            pair.client->Send(message, sizeof(message), HIGH_PRIORITY, RELIABLE_ORDERED, 0, pair.at, false);
        while (arrived < kMessages)
        {
            Packet* p = pair.server->Receive();
            if (!p)
            {
                Thread::Sleep(0.0002);
                continue;
            }
            arrived += p->data[0] == ID_USER_PACKET_ENUM;
            pair.server->DeallocatePacket(p);
        }
    }
}
BENCHMARK(BM_KitReliable)->Unit(benchmark::kMillisecond)->UseRealTime();

// Waits for the next user packet of the peer, yielding the processor between looks.
bool NextUserPacket(RakPeerInterface& peer)
{
    for (int looks = 0; looks < 20000000; ++looks)
    {
        if (Packet* p = peer.Receive())
        {
            const bool user = p->data[0] == ID_USER_PACKET_ENUM;
            peer.DeallocatePacket(p);
            if (user)
                return true;
        }
        else
            std::this_thread::yield();
    }
    return false;
}

// Ratio target: at most 3 x BM_ENetDirectRoundTrip32.
void BM_KitRoundTrip32(benchmark::State& state)
{
    KitPair pair;
    if (!pair.Ready(state))
        return;
    const SystemAddress clientAt = pair.client->GetInternalID();
    char message[32] = {char(ID_USER_PACKET_ENUM)};
    for (auto _ : state)
    {
        pair.client->Send(message, sizeof(message), HIGH_PRIORITY, RELIABLE_ORDERED, 0, pair.at, false);
        if (!NextUserPacket(*pair.server))
        {
            state.SkipWithError("the message did not arrive");
            break;
        }
        pair.server->Send(message, sizeof(message), HIGH_PRIORITY, RELIABLE_ORDERED, 0, clientAt, false);
        if (!NextUserPacket(*pair.client))
        {
            state.SkipWithError("the answer did not arrive");
            break;
        }
    }
}
BENCHMARK(BM_KitRoundTrip32)->Unit(benchmark::kMicrosecond)->UseRealTime();
} // namespace
