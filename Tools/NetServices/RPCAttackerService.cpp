// The hostile client of the script RPC tests: connects to a server on 127.0.0.1, sends the script
// RPCs of one attack to the scene view the options name, keeps the connection a moment and leaves.
// Every call is built by hand (view ID, mode bits, relay flag and target, arguments), so it can
// carry what no honest sender writes.

#include "Platform/NetworkKit/BitStream.h"
#include "Platform/NetworkKit/MessageIdentifiers.h"
#include "Platform/NetworkKit/RakPeerInterface.h"
#include "Runtime/Networking/DeltaStatePacker.h"
#include "Runtime/Networking/NetworkViewID.h"
#include "Tools/NetServices/NetServices.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

using namespace NetworkKit;

namespace NetServices
{
namespace
{
// The network manager's client initialization messages.
const uint8_t kClientInit = 129;
const uint8_t kRequestClientInit = 131;

double Seconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A call's header: the view ID, the 3 mode bits and, for mode 3, the relay flag and target.
void Header(BitStream& stream, uint32_t sceneID, uint8_t mode, bool relay = false, int32_t target = 0)
{
    NetworkViewID::MakeScene(sceneID).Write(stream);
    stream.WriteBits(&mode, 3, true);
    if ((mode & 3) == 3)
    {
        stream.Write(relay);
        if (relay)
            stream.Write(target);
    }
}

void WriteBytes(BitStream& stream, const std::vector<uint8_t>& bytes)
{
    if (!bytes.empty())
        stream.Write(reinterpret_cast<const char*>(bytes.data()), unsigned(bytes.size()));
}

struct Attack
{
    RakPeerInterface& peer;
    SystemAddress server;
    uint32_t sceneID;
    int sent = 0;

    bool Send(const char* name, const BitStream& stream)
    {
        const bool ok = peer.RPC(name, &stream, HIGH_PRIORITY, RELIABLE_ORDERED, 0, AddressOrGUID(server), false, nullptr);
        sent += ok ? 1 : 0;
        if (!ok)
            LogLine("rpc attacker: the kit refused to send '%s' (%u bits)", name, unsigned(stream.GetNumberOfBitsUsed()));
        return ok;
    }

    // A call to the server (mode 0) whose arguments are the bytes given.
    bool SendBytes(const char* name, const std::vector<uint8_t>& bytes)
    {
        BitStream stream;
        Header(stream, sceneID, 0);
        WriteBytes(stream, bytes);
        return Send(name, stream);
    }

    bool SendInt(const char* name, uint8_t mode, int32_t value, bool relay = false, int32_t target = 0)
    {
        BitStream stream;
        Header(stream, sceneID, mode, relay, target);
        DeltaStatePacker packer(stream, false);
        packer.Serialize(value);
        return Send(name, stream);
    }
};

std::vector<uint8_t> BigEndian(uint32_t value)
{
    return {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
}

std::vector<uint8_t> Joined(std::vector<uint8_t> a, const std::vector<uint8_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

bool RunAttack(Attack& attack, const std::string& kind)
{
    if (kind == "counts")
    {
        // -1; 2^31 - 1 with four bytes; a count whose 12-byte elements wrap to 8 bytes in 32 bits;
        // three ints announced, two present.
        return attack.SendBytes("TakeInts", BigEndian(0xFFFFFFFFu)) &&
               attack.SendBytes("TakeInts", Joined(BigEndian(0x7FFFFFFFu), {1, 2, 3, 4})) &&
               attack.SendBytes("TakeVectors", Joined(BigEndian(0x15555556u), {1, 2, 3, 4, 5, 6, 7, 8})) &&
               attack.SendBytes("TakeInts", Joined(BigEndian(3), {1, 0, 0, 0, 2, 0, 0, 0}));
    }
    if (kind == "string")
        return attack.SendBytes("TakeString", {0xFF, 0xFF, 0x41});
    if (kind == "modes")
        return attack.SendInt("TakeInt", 7, 5) && attack.SendInt("TakeInt", 7, 6, true, 1);
    if (kind == "relay")
        return attack.SendInt("TakeInt", 3, 7, true, -5) && attack.SendInt("TakeInt", 3, 8, true, 9);
    if (kind == "unknown")
        return attack.SendBytes("NoScriptDeclaresThis", BigEndian(1));
    if (kind == "flood")
    {
        // 10,000 valid calls within a second, ten each millisecond.
        const double start = Seconds();
        for (int i = 0; i < 10000; ++i)
        {
            if (!attack.SendInt("TakeInt", 0, i))
                return false;
            if (i % 10 == 9)
            {
                const double due = start + (i + 1) / 10000.0;
                while (Seconds() < due)
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        }
        return true;
    }
    if (kind == "huge")
    {
        // At the kit's 1 MiB limit: 10^6 bytes arrive whole; 10^6 ints announced over those bytes
        // are refused before any array is made.
        std::vector<uint8_t> bytes(1000000);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = uint8_t(i * 7);
        return attack.SendBytes("TakeBytes", Joined(BigEndian(1000000), bytes)) &&
               attack.SendBytes("TakeInts", Joined(BigEndian(1000000), bytes));
    }
    LogLine("rpc attacker: unknown attack %s", kind.c_str());
    return false;
}
} // namespace

int RunRPCAttacker(const Options& options)
{
    if (options.targetPort <= 0)
    {
        LogLine("rpc attacker: --target-port names no server port");
        return 2;
    }
    RakPeerInterface* peer = RakPeerInterface::GetInstance();
    SocketDescriptor descriptor(0, options.address.c_str());
    if (!peer->Startup(1, 1, &descriptor, 1) || !peer->Connect("127.0.0.1", uint16_t(options.targetPort), nullptr, 0))
    {
        LogLine("rpc attacker: cannot start or connect");
        RakPeerInterface::DestroyInstance(peer);
        return 1;
    }
    // A player of the server's session: the kit's handshake, then the network manager's client
    // initialization (131 with the protocol version 1, answered by 129).
    SystemAddress server;
    bool accepted = false;
    while (Running() && !accepted)
    {
        for (Packet* packet = peer->Receive(); packet; packet = peer->Receive())
        {
            if (packet->length && packet->data[0] == ID_CONNECTION_REQUEST_ACCEPTED)
            {
                server = packet->systemAddress;
                BitStream request;
                request.Write(uint8_t(kRequestClientInit));
                request.Write(uint32_t(1));
                peer->Send(&request, HIGH_PRIORITY, RELIABLE_ORDERED, 0, AddressOrGUID(server), false);
            }
            else if (packet->length && packet->data[0] == kClientInit)
                accepted = true;
            else if (packet->length && packet->data[0] >= ID_CONNECTION_ATTEMPT_FAILED && !accepted)
                LogLine("rpc attacker: connection answer %d", int(packet->data[0]));
            peer->DeallocatePacket(packet);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    int status = 1;
    if (accepted)
    {
        Attack attack{*peer, server, options.sceneViewID};
        const bool ok = RunAttack(attack, options.hostile);
        std::printf("SENT %d\n", attack.sent);
        std::fflush(stdout);
        // The calls leave, then the peer lingers a moment answering what the server sends.
        const double end = Seconds() + options.lingerSeconds;
        while (Running() && Seconds() < end)
        {
            for (Packet* packet = peer->Receive(); packet; packet = peer->Receive())
                peer->DeallocatePacket(packet);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        status = ok ? 0 : 1;
    }
    else
        LogLine("rpc attacker: not accepted by 127.0.0.1:%d", options.targetPort);
    peer->Shutdown(300);
    RakPeerInterface::DestroyInstance(peer);
    return status;
}
} // namespace NetServices
