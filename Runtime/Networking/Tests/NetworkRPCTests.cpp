// Remote procedure calls through the manager (sending, relaying, the buffer and its removal and
// limits), network instantiation and destruction, and view-ID batches; the manager is the server
// or the client, the other peers are kit peers of the test on 127.0.0.1.

#include "Runtime/Networking/DeltaStatePacker.h"
#include "Runtime/Networking/NetworkView.h"
#include "Runtime/Networking/Tests/NetworkLogRecorder.h"
#include "Runtime/Networking/Tests/NetworkManagerTestSupport.h"
#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace NetworkManagerTest;
using namespace NetworkKit;

namespace NetworkRPCTests
{
// One RPC packet as a kit peer received it.
struct Call
{
    bool valid = false;
    bool timestamped = false;
    uint64_t time = 0;
    std::string name;
    std::vector<uint8_t> parameters;
    uint32_t bits = 0;
};

Call ParseCall(const std::vector<uint8_t>& bytes)
{
    Call call;
    BitStream stream(const_cast<uint8_t*>(bytes.data()), unsigned(bytes.size()), false);
    uint8_t id = 0;
    stream.Read(id);
    if (id == ID_TIMESTAMP)
    {
        call.timestamped = stream.Read(call.time);
        stream.Read(id);
    }
    uint16_t length = 0;
    if (id != ID_RPC || !stream.Read(length))
        return call;
    call.name.resize(length);
    if (!stream.Read(&call.name[0], length) || !stream.Read(call.bits))
        return call;
    call.parameters.resize((call.bits + 7) / 8);
    call.valid = call.parameters.empty() || stream.Read(reinterpret_cast<char*>(call.parameters.data()), unsigned(call.parameters.size()));
    return call;
}

std::vector<Call> CallsNamed(ScriptedPeer& peer, const std::string& name)
{
    std::vector<Call> calls;
    for (const ScriptedPeer::Received& packet : peer.Log())
    {
        Call call = ParseCall(packet.bytes);
        if (call.valid && call.name == name)
            calls.push_back(call);
    }
    return calls;
}

// The bytes of an RPC packet (optionally time-stamped) as a kit peer sends it.
std::vector<uint8_t> RPCPacket(const std::string& name, const BitStream& parameters, const uint64_t* time = nullptr)
{
    BitStream out;
    if (time)
    {
        out.Write(uint8_t(ID_TIMESTAMP));
        out.Write(*time);
    }
    out.Write(uint8_t(ID_RPC));
    out.Write(uint16_t(name.size()));
    out.Write(name.data(), unsigned(name.size()));
    out.Write(uint32_t(parameters.GetNumberOfBitsUsed()));
    out.Write(reinterpret_cast<const char*>(parameters.GetData()), parameters.GetNumberOfBytesUsed());
    return std::vector<uint8_t>(out.GetData(), out.GetData() + out.GetNumberOfBytesUsed());
}

// A view's call payload: view ID, 3 mode bits, for mode 3 the relay flag and target, one int.
std::shared_ptr<BitStream> Payload(const NetworkViewID& viewID, uint8_t mode, int argument, int relayTarget = -1)
{
    auto out = std::make_shared<BitStream>();
    BitStream& stream = *out;
    viewID.Write(stream);
    stream.WriteBits(&mode, 3, true);
    if ((mode & 3) == 3)
    {
        stream.Write(relayTarget >= 0);
        if (relayTarget >= 0)
            stream.Write(int32_t(relayTarget));
    }
    stream.Write(int32_t(argument));
    return out;
}

// Runs one RPC packet through the manager's peer as if the sender had sent it, from an
// exact-size copy so that a read past the end shows under the address sanitizer.
void HandleExactly(NetworkManager& manager, const std::vector<uint8_t>& bytes, const SystemAddress& sender)
{
    std::unique_ptr<unsigned char[]> copy(new unsigned char[bytes.size()]);
    std::memcpy(copy.get(), bytes.data(), bytes.size());
    if (const char* error = manager.GetPeer()->HandleRPCPacket(copy.get(), int(bytes.size()), sender))
        ADD_FAILURE() << error;
}

// A kit client of the manager's server, introduced (129 received); its player ID and first batch.
struct Client
{
    ScriptedPeer peer{2};
    SystemAddress server;
    bool ready = false;
    int playerID = -1;
    uint32_t firstBatch = 0;
    explicit Client(NetworkManager& manager)
    {
        server = SystemAddress("127.0.0.1", uint16_t(manager.GetLocalPort()));
        peer.Peer().Connect("127.0.0.1", server.port, nullptr, 0);
        ready = PumpUntil([&] { return FindPacket(peer, ID_CONNECTION_REQUEST_ACCEPTED) != nullptr; }, 3000, {&peer});
        peer.SendBytes(RequestClientInit(), server);
        ready = ready && PumpUntil([&] { return FindPacket(peer, ID_CLIENT_INIT) != nullptr; }, 3000, {&peer});
        if (!ready)
            return;
        const std::vector<uint8_t>& init = FindPacket(peer, ID_CLIENT_INIT)->bytes;
        BitStream stream(const_cast<uint8_t*>(init.data()), unsigned(init.size()), false);
        uint8_t id;
        uint32_t ignored, serverID, client, size, count;
        stream.Read(id), stream.Read(ignored), stream.Read(serverID), stream.Read(client), stream.Read(size), stream.Read(count);
        stream.Read(firstBatch);
        playerID = int(client);
    }
    NetworkViewID OwnID(uint32_t offset) const { return NetworkViewID::MakeAllocated(firstBatch * 50 + offset); }
    bool Send(const std::vector<uint8_t>& bytes) { return peer.SendBytes(bytes, server); }
};

// Records the calls the manager invokes on game objects.
struct Invocation
{
    std::string name;
    SystemAddress sender;
    NetworkViewID viewID;
    uint64_t time;
    int argument;
};

class RecordingBridge : public NetworkScriptBridge
{
public:
    bool SerializeScriptState(Behaviour&, DeltaStatePacker&, const NetworkMessageInfo&) override { return false; }
    bool InvokeRPC(GameObject&, const char* name, BitStream& stream, const SystemAddress& sender, const NetworkViewID& viewID,
                   uint64_t timestamp, NetworkView&) override
    {
        int32_t argument = 0;
        stream.Read(argument);
        invocations.push_back(Invocation{name, sender, viewID, timestamp, argument});
        return true;
    }
    void SendOnNetworkInstantiate(Transform& root, const SystemAddress&, uint64_t) override
    {
        instantiated.push_back(root.GetGameObject().GetName());
    }
    // "Ping" declares one int.
    bool ReadRPCArguments(GameObject&, const char*, BitStream& stream, NetworkView&) override
    {
        ++argumentReads;
        return stream.GetNumberOfUnreadBits() >= 32;
    }
    std::vector<Invocation> invocations;
    int argumentReads = 0;
    std::vector<std::string> instantiated;
};

// A server manager with a view (allocated ID 1, group 0), the script bridge and the call "Ping".
class NetworkRPCServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        NetworkManager& manager = FreshManager();
        SetNetworkScriptBridge(&m_Bridge);
        ASSERT_EQ(manager.InitializeServer(8, 0, false), 0);
        manager.RegisterRPC("Ping", &NetworkManager::ReceiveRPC);
        m_Object = CreateGameObjectWithComponents("Target", {"Transform", "NetworkView"});
        m_View = static_cast<NetworkView*>(m_Object->QueryComponentExactClass(NetworkView::kClassID));
        m_View->SetStateSynchronization(0);
        m_View->SetEnabled(false);
        m_View->SetEnabled(true);
        m_View->SetViewID(kViewID);
    }
    void TearDown() override
    {
        // By instance ID: a test may have destroyed some of them.
        for (int instanceID : m_Objects)
            if (Object* alive = InstanceIDToObjectNoLock(instanceID))
                DestroyObjectImmediate(alive, false);
        DestroyObjectImmediate(m_Object, false);
        SetNetworkScriptBridge(nullptr);
        FreshManager();
    }
    NetworkManager& Manager() { return *GetNetworkManagerPtr(); }
    void Pump(int milliseconds, std::vector<ScriptedPeer*> peers) { PumpUntil([] { return false; }, milliseconds, peers); }
    // A player at an address nothing listens on: introduced by handing the manager its 131.
    void IntroduceFakePlayer(const SystemAddress& address)
    {
        const std::vector<uint8_t> bytes = RequestClientInit();
        std::vector<uint8_t> copy = bytes;
        Packet packet;
        packet.systemAddress = address;
        packet.guid = RakNetGUID(78);
        packet.length = unsigned(copy.size());
        packet.bitSize = packet.length * 8;
        packet.data = copy.data();
        Manager().ProcessPacket(&packet);
    }

    // Inside the server's first batch, beyond the IDs the instantiation tests allocate.
    const NetworkViewID kViewID = NetworkViewID::MakeAllocated(45);

    RecordingBridge m_Bridge;
    GameObject* m_Object = nullptr;
    NetworkView* m_View = nullptr;
    std::vector<int> m_Objects;
};

TEST_F(NetworkRPCServer, BufferedCallsReachThePlayersPresentAndAreReplayedInOrderToLaterOnes)
{
    Client first(Manager());
    ASSERT_TRUE(first.ready);
    for (int i = 0; i < 3; ++i)
        Manager().SendRemoteCall("Ping", kRPCAll | kRPCBuffered, *Payload(kViewID, 6, i), kViewID, 0);
    Manager().SendRemoteCall("Ping", kRPCAll, *Payload(kViewID, 2, 99), kViewID, 0);   // not buffered
    ASSERT_TRUE(PumpUntil([&] { return CallsNamed(first.peer, "Ping").size() == 4; }, 3000, {&first.peer}));
    EXPECT_EQ(Manager().GetRPCBuffer().size(), 3u);

    Client late(Manager());
    ASSERT_TRUE(late.ready);
    ASSERT_TRUE(PumpUntil([&] { return CallsNamed(late.peer, "Ping").size() >= 3; }, 3000, {&late.peer}));
    Pump(100, {&late.peer});
    const std::vector<Call> replayed = CallsNamed(late.peer, "Ping");
    ASSERT_EQ(replayed.size(), 3u);
    // After the initialization, in call order, all with the replay's one time stamp.
    size_t initAt = 0, firstCallAt = 0;
    for (size_t i = 0; i < late.peer.Log().size(); ++i)
    {
        const Call call = ParseCall(late.peer.Log()[i].bytes);
        if (late.peer.Log()[i].bytes[0] == ID_CLIENT_INIT)
            initAt = i;
        else if (call.valid && firstCallAt == 0)
            firstCallAt = i;
    }
    EXPECT_LT(initAt, firstCallAt);
    for (int i = 0; i < 3; ++i)
    {
        BitStream stream(const_cast<uint8_t*>(replayed[size_t(i)].parameters.data()), unsigned(replayed[size_t(i)].parameters.size()), false);
        NetworkViewID viewID;
        uint8_t mode = 0;
        int32_t argument = -1;
        ASSERT_TRUE(viewID.Read(stream) && stream.ReadBits(&mode, 3, true) && stream.Read(argument));
        EXPECT_EQ(argument, i);
        EXPECT_EQ(viewID, kViewID);
        EXPECT_TRUE(replayed[size_t(i)].timestamped);
        EXPECT_EQ(replayed[size_t(i)].time, replayed[0].time);
    }
}

struct RelayCase
{
    uint8_t mode;
    bool relayed;
    bool buffered;
};

class NetworkRPCRelay : public NetworkRPCServer, public ::testing::WithParamInterface<RelayCase>
{
};

TEST_P(NetworkRPCRelay, AClientsCallReachesTheOthersWithItsTimeAndIsBufferedByMode)
{
    Client sender(Manager()), other(Manager());
    ASSERT_TRUE(sender.ready && other.ready);
    // A time stamp well in the past: a relay keeps it, so the other client sees it too.
    const uint64_t old = sender.peer.Peer().GetTime() - 50000;
    ASSERT_TRUE(sender.Send(RPCPacket("Ping", *Payload(kViewID, GetParam().mode, 7), &old)));
    ASSERT_TRUE(PumpUntil([&] { return !m_Bridge.invocations.empty(); }, 3000, {&sender.peer, &other.peer}));
    Pump(150, {&sender.peer, &other.peer});
    ASSERT_EQ(m_Bridge.invocations.size(), 1u);
    EXPECT_EQ(m_Bridge.invocations[0].argument, 7);
    EXPECT_EQ(m_Bridge.invocations[0].sender, sender.peer.Address());
    EXPECT_NEAR(double(m_Bridge.invocations[0].time), double(Manager().GetPeer()->GetTime()) - 50000.0, 1000.0);
    EXPECT_TRUE(CallsNamed(sender.peer, "Ping").empty());
    const std::vector<Call> relayed = CallsNamed(other.peer, "Ping");
    ASSERT_EQ(relayed.size(), GetParam().relayed ? 1u : 0u);
    if (GetParam().relayed)
        EXPECT_NEAR(double(relayed[0].time), double(old), 1000.0);
    ASSERT_EQ(Manager().GetRPCBuffer().size(), GetParam().buffered ? 1u : 0u);
    if (GetParam().buffered)
        EXPECT_EQ(Manager().GetRPCBuffer()[0].sender, sender.playerID);
}

INSTANTIATE_TEST_SUITE_P(Modes, NetworkRPCRelay,
                         ::testing::Values(RelayCase{0, false, false}, RelayCase{1, true, false}, RelayCase{2, true, false},
                                           RelayCase{4, false, true}, RelayCase{5, true, true}, RelayCase{6, true, true}),
                         [](const ::testing::TestParamInfo<RelayCase>& info) { return "Mode" + std::to_string(info.param.mode); });

TEST_F(NetworkRPCServer, ATargetedRelayGoesOnlyToItsTargetWithTheServersTime)
{
    Client sender(Manager()), target(Manager()), bystander(Manager());
    ASSERT_TRUE(sender.ready && target.ready && bystander.ready);
    const uint64_t old = sender.peer.Peer().GetTime() - 50000;
    NetworkLogRecorder log;
    ASSERT_TRUE(sender.Send(RPCPacket("Ping", *Payload(kViewID, 3, 11, target.playerID), &old)));
    ASSERT_TRUE(sender.Send(RPCPacket("Ping", *Payload(kViewID, 3, 12, 9), &old)));
    ASSERT_TRUE(PumpUntil([&] { return !CallsNamed(target.peer, "Ping").empty() && log.Has("player 9 is not connected"); },
                          3000, {&sender.peer, &target.peer, &bystander.peer}));
    Pump(100, {&sender.peer, &target.peer, &bystander.peer});
    EXPECT_TRUE(m_Bridge.invocations.empty());
    EXPECT_TRUE(CallsNamed(bystander.peer, "Ping").empty());
    const std::vector<Call> calls = CallsNamed(target.peer, "Ping");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_NEAR(double(calls[0].time), double(target.peer.Peer().GetTime()), 1000.0);
    // The target reads mode 3 with the relay flag clear, then the argument.
    BitStream stream(const_cast<uint8_t*>(calls[0].parameters.data()), unsigned(calls[0].parameters.size()), false);
    NetworkViewID viewID;
    uint8_t mode = 0;
    bool relay = true;
    int32_t argument = 0;
    ASSERT_TRUE(viewID.Read(stream) && stream.ReadBits(&mode, 3, true) && stream.Read(relay) && stream.Read(argument));
    EXPECT_EQ(mode, 3);
    EXPECT_FALSE(relay);
    EXPECT_EQ(argument, 11);
    EXPECT_EQ(log.Count("Couldn't relay RPC call 'Ping' because the player 9 is not connected"), 1);
}

TEST_F(NetworkRPCServer, TruncatedCallsAreRefusedAndTheSenderDropped)
{
    // No view ID, a cut view ID, a relay flag without its target.
    const std::vector<std::vector<uint8_t>> packets = {
        RPCPacket("Ping", BitStream()),
        [&] {
            BitStream oneByte;
            oneByte.Write(uint8_t(0x80));
            return RPCPacket("Ping", oneByte);
        }(),
        [&] {
            BitStream relayWithoutTarget;
            kViewID.Write(relayWithoutTarget);
            uint8_t mode = 3;
            relayWithoutTarget.WriteBits(&mode, 3, true);
            relayWithoutTarget.Write1();
            return RPCPacket("Ping", relayWithoutTarget);
        }()};
    for (size_t i = 0; i < packets.size(); ++i)
    {
        // A refused address stays refused until it connects again: each case has its own.
        const SystemAddress player("127.0.0.1", uint16_t(40101 + i));
        IntroduceFakePlayer(player);
        NetworkLogRecorder log;
        ASSERT_EQ(Manager().GetConnectionCount(), 1) << i;
        HandleExactly(Manager(), packets[i], player);
        EXPECT_EQ(log.Count("Malformed RPC 'Ping' from " + player.ToString()), 1) << i;
        EXPECT_EQ(Manager().GetConnectionCount(), 0) << i;
    }
    EXPECT_TRUE(m_Bridge.invocations.empty());
}

struct HostilePacket
{
    const char* name;
    std::vector<uint8_t> bytes;
    const char* message;
};

class NetworkHostilePackets : public NetworkRPCServer, public ::testing::WithParamInterface<HostilePacket>
{
};

TEST_P(NetworkHostilePackets, AreRefusedAndDropTheSenderWhileTheHonestClientStays)
{
    Client hostile(Manager()), honest(Manager());
    ASSERT_TRUE(hostile.ready && honest.ready);
    NetworkLogRecorder log;
    ASSERT_TRUE(hostile.Send(GetParam().bytes));
    ASSERT_TRUE(PumpUntil([&] { return Manager().GetConnectionCount() == 1; }, 3000, {&hostile.peer, &honest.peer}));
    EXPECT_EQ(log.Count(GetParam().message), 1);
    EXPECT_NE(Manager().FindPlayer(honest.playerID), nullptr);
    EXPECT_TRUE(m_Bridge.invocations.empty());
    // The honest client's calls still arrive.
    ASSERT_TRUE(honest.Send(RPCPacket("Ping", *Payload(kViewID, 0, 3))));
    ASSERT_TRUE(PumpUntil([&] { return !m_Bridge.invocations.empty(); }, 3000, {&honest.peer}));
    EXPECT_EQ(m_Bridge.invocations[0].argument, 3);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NetworkHostilePackets,
    ::testing::Values(HostilePacket{"TruncatedName", {ID_RPC, 0, 5, 'P', 'i'}, "Malformed RPC packet from"},
                      HostilePacket{"EmptyName", {ID_RPC, 0, 0, 0, 0, 0, 0}, "Malformed RPC packet from"},
                      HostilePacket{"ParametersShorterThanAnnounced", {ID_RPC, 0, 4, 'P', 'i', 'n', 'g', 0, 0, 0, 64, 1},
                                    "Malformed RPC packet from"},
                      HostilePacket{"StateWithTheLongViewIDForm", {ID_STATE_UPDATE, 0xC0, 0, 0, 0, 0, 0, 0, 0},
                                    "Malformed message 127"},
                      HostilePacket{"StateWithACutViewID", {ID_STATE_INITIAL, 0x40}, "Malformed message 127"},
                      HostilePacket{"StateOfAViewItDoesNotOwn",
                                    [] {
                                        BitStream state;
                                        state.Write(uint8_t(ID_STATE_UPDATE));
                                        NetworkViewID::MakeAllocated(45).Write(state);   // the server's view
                                        state.Write(int32_t(0));
                                        return std::vector<uint8_t>(state.GetData(),
                                                                    state.GetData() + state.GetNumberOfBytesUsed());
                                    }(),
                                    "Malformed message 127"}),
    [](const ::testing::TestParamInfo<HostilePacket>& info) { return std::string(info.param.name); });

TEST_F(NetworkRPCServer, RemoveRPCsRemovesByPlayerViewAndGroupMask)
{
    struct Case
    {
        int player;
        NetworkViewID view;
        uint32_t mask;
        std::vector<std::string> kept;
    };
    const NetworkViewID a = NetworkViewID::MakeAllocated(5), b = NetworkViewID::MakeAllocated(6);
    const std::vector<Case> cases = {
        {-1, NetworkViewID::Unassigned(), ~0u, {}},
        {1, NetworkViewID::Unassigned(), ~0u, {"n1", "n4"}},
        {-1, a, ~0u, {"n2", "n4"}},
        {-1, NetworkViewID::Unassigned(), 1u << 1, {"n1", "n3", "n4"}},
        // The mask lacks the groups of the entries that match player and view: all kept.
        {1, a, 1u << 0, {"n1", "n2", "n3", "n4"}},
    };
    for (const Case& c : cases)
    {
        Manager().RemoveRPCs(-1, NetworkViewID::Unassigned(), ~0u);
        BitStream parameters;
        parameters.Write(int32_t(1));
        Manager().AddRPCToBuffer("n1", 0, a, 0, parameters);
        Manager().AddRPCToBuffer("n2", 1, b, 1, parameters);
        Manager().AddRPCToBuffer("n3", 1, a, 2, parameters);
        Manager().AddRPCToBuffer("n4", 2, b, 0, parameters);
        Manager().RemoveRPCs(c.player, c.view, c.mask);
        std::vector<std::string> kept;
        for (const RPCBufferEntry& entry : Manager().GetRPCBuffer())
            kept.push_back(entry.name);
        EXPECT_EQ(kept, c.kept) << c.player << " " << c.view.ToString() << " " << c.mask;
    }
}

TEST_F(NetworkRPCServer, EachPlayersShareOfTheBufferIsBounded)
{
    BitStream small;
    small.Write(int32_t(1));
    NetworkLogRecorder log;
    for (int i = 0; i < NetworkManager::kMaxBufferedCalls + 5; ++i)
        Manager().AddRPCToBuffer("Many", 3, kViewID, 0, small);
    EXPECT_EQ(Manager().GetRPCBuffer().size(), size_t(NetworkManager::kMaxBufferedCalls));
    EXPECT_EQ(log.Count("RPC buffer of player 3 is full"), 1);
    Manager().AddRPCToBuffer("Other", 4, kViewID, 0, small);   // another player's share is untouched
    EXPECT_EQ(Manager().GetRPCBuffer().back().name, "Other");

    Manager().RemoveRPCs(-1, NetworkViewID::Unassigned(), ~0u);
    std::vector<char> block(300 * 1024, 'x');
    BitStream large;
    large.Write(block.data(), unsigned(block.size()));
    for (int i = 0; i < 20; ++i)
        Manager().AddRPCToBuffer("Large", 5, kViewID, 0, large);
    EXPECT_EQ(Manager().GetRPCBuffer().size(), NetworkManager::kMaxBufferedBytes / block.size());
    EXPECT_EQ(log.Count("RPC buffer of player 5 is full"), 1);
    // Removing frees the share.
    Manager().RemoveRPCs(5, NetworkViewID::Unassigned(), ~0u);
    Manager().AddRPCToBuffer("Large", 5, kViewID, 0, large);
    EXPECT_EQ(Manager().GetRPCBuffer().size(), 1u);
}

// Prefabs for network instantiation: registered under their GUIDs, state synchronization off.
class NetworkInstantiation : public NetworkRPCServer
{
protected:
    void SetUp() override
    {
        NetworkRPCServer::SetUp();
        m_Prefab = MakePrefab("Prefab", {"Transform", "NetworkView", "Animation"});
        GameObject* first = CreateGameObjectWithComponents("First", {"Transform", "NetworkView"});
        GameObject* second = CreateGameObjectWithComponents("Second", {"Transform", "NetworkView"});
        first->GetTransformPtr()->SetParent(m_Prefab->GetTransformPtr());
        second->GetTransformPtr()->SetParent(m_Prefab->GetTransformPtr());
        for (GameObject* child : {first, second})
            QuietView(*child);
        Manager().AddPrefab(kGUID, *m_Prefab);
        m_Plain = MakePrefab("Plain", {"Transform"});
        Manager().AddPrefab(kPlainGUID, *m_Plain);
    }
    GameObject* MakePrefab(const char* name, std::initializer_list<const char*> components)
    {
        GameObject* prefab = CreateGameObjectWithComponents(name, components);
        m_Objects.push_back(prefab->GetInstanceID());
        QuietView(*prefab);
        return prefab;
    }
    static void QuietView(GameObject& gameObject)
    {
        if (NetworkView* view = static_cast<NetworkView*>(gameObject.QueryComponentExactClass(NetworkView::kClassID)))
        {
            view->SetStateSynchronization(0);
            view->SetEnabled(false);
            view->SetEnabled(true);
        }
    }
    // The view IDs of the hierarchy's views, depth first.
    static std::vector<NetworkViewID> ViewIDs(Transform& transform)
    {
        std::vector<NetworkViewID> ids;
        GameObject& gameObject = transform.GetGameObject();
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
            if (gameObject.GetComponentClassIDAtIndex(i) == NetworkView::kClassID)
                ids.push_back(static_cast<NetworkView&>(gameObject.GetComponentAtIndex(i)).GetViewID());
        for (int i = 0; i < transform.GetChildrenCount(); ++i)
        {
            std::vector<NetworkViewID> more = ViewIDs(*transform.GetChild(i));
            ids.insert(ids.end(), more.begin(), more.end());
        }
        return ids;
    }
    static std::shared_ptr<BitStream> Parameters(const NetworkAssetGUID& guid, int index, int count,
                                                 const std::vector<NetworkViewID>& ids, int group = 0)
    {
        auto out = std::make_shared<BitStream>();
        DeltaStatePacker packer(*out, false);
        packer.Serialize(group);
        NetworkAssetGUID copy = guid;
        for (uint32_t& word : copy.data)
            packer.Serialize(word);
        char componentIndex = char(index);
        packer.Serialize(componentIndex);
        Vector3f position(1, 2, 3);
        Quaternionf rotation(0, 0, 0, 1);
        packer.Serialize(position);
        packer.Serialize(rotation);
        packer.Serialize(count);
        for (NetworkViewID id : ids)
            packer.Serialize(id);
        return out;
    }
    struct Decoded
    {
        int group = -1;
        NetworkAssetGUID guid;
        int index = -1;
        std::vector<NetworkViewID> ids;
    };
    static Decoded Decode(const Call& call)
    {
        Decoded decoded;
        BitStream stream(const_cast<uint8_t*>(call.parameters.data()), unsigned(call.parameters.size()), false);
        DeltaStatePacker packer(stream, true);
        packer.Serialize(decoded.group);
        for (uint32_t& word : decoded.guid.data)
            packer.Serialize(word);
        char index = 0;
        packer.Serialize(index);
        decoded.index = uint8_t(index);
        Vector3f position;
        Quaternionf rotation;
        packer.Serialize(position);
        packer.Serialize(rotation);
        int count = 0;
        packer.Serialize(count);
        for (int i = 0; i < count && packer.IsOk(); ++i)
        {
            NetworkViewID id;
            packer.Serialize(id);
            decoded.ids.push_back(id);
        }
        return decoded;
    }
    GameObject* Track(Object* clone)
    {
        GameObject* gameObject = dynamic_cast<GameObject*>(clone);
        if (!gameObject && clone)
            gameObject = static_cast<Component*>(clone)->GetGameObjectPtr();
        if (gameObject)
            m_Objects.push_back(gameObject->GetInstanceID());
        return gameObject;
    }

    const NetworkAssetGUID kGUID{{1, 2, 3, 4}};
    const NetworkAssetGUID kPlainGUID{{5, 6, 7, 8}};
    GameObject* m_Prefab = nullptr;
    GameObject* m_Plain = nullptr;
};

TEST_F(NetworkInstantiation, EveryPeerGetsTheCloneWithTheSameViewIDsInHierarchyOrder)
{
    Client a(Manager()), b(Manager());
    ASSERT_TRUE(a.ready && b.ready);
    GameObject* clone = Track(Manager().Instantiate(*m_Prefab, Vector3f(4, 5, 6), Quaternionf(0, 0, 0, 1), 0));
    ASSERT_NE(clone, nullptr);
    EXPECT_STREQ(clone->GetName(), "Prefab(Clone)");
    const std::vector<NetworkViewID> ids = ViewIDs(*clone->GetTransformPtr());
    ASSERT_EQ(ids.size(), 3u);
    for (size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(ids[i], NetworkViewID::MakeAllocated(uint32_t(i + 1)));
    EXPECT_EQ(m_Bridge.instantiated, (std::vector<std::string>{"Prefab(Clone)"}));
    ASSERT_TRUE(PumpUntil([&] { return !CallsNamed(a.peer, "__RPCNetworkInstantiate").empty() &&
                                       !CallsNamed(b.peer, "__RPCNetworkInstantiate").empty(); },
                          3000, {&a.peer, &b.peer}));
    for (ScriptedPeer* peer : {&a.peer, &b.peer})
    {
        const Decoded sent = Decode(CallsNamed(*peer, "__RPCNetworkInstantiate")[0]);
        EXPECT_EQ(sent.guid, kGUID);
        EXPECT_EQ(sent.index, 255);
        EXPECT_EQ(sent.ids, ids);
    }
    ASSERT_EQ(Manager().GetRPCBuffer().size(), 1u);
    EXPECT_EQ(Manager().GetRPCBuffer()[0].viewID, ids[0]);

    // Network.Destroy removes it here and tells every player.
    Manager().Destroy(ids[0]);
    EXPECT_EQ(Manager().FindView(ids[1]), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return !CallsNamed(a.peer, "__RPCNetworkDestroy").empty() &&
                                       !CallsNamed(b.peer, "__RPCNetworkDestroy").empty(); },
                          3000, {&a.peer, &b.peer}));
}

TEST_F(NetworkInstantiation, AComponentGivesTheCloneOfItsObjectAndAPrefabWithoutViewsSendsNoIDs)
{
    Client a(Manager());
    ASSERT_TRUE(a.ready);
    Component* animation = m_Prefab->QueryComponentExactClass(ClassID::Animation);
    ASSERT_NE(animation, nullptr);
    Object* clone = Manager().Instantiate(*animation, Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1), 0);
    GameObject* cloneObject = Track(clone);
    ASSERT_NE(cloneObject, nullptr);
    EXPECT_EQ(clone->GetClassID(), ClassID::Animation);
    EXPECT_NE(clone, animation);
    EXPECT_STREQ(cloneObject->GetName(), "Prefab(Clone)");

    Track(Manager().Instantiate(*m_Plain, Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1), 0));
    ASSERT_TRUE(PumpUntil([&] { return CallsNamed(a.peer, "__RPCNetworkInstantiate").size() == 2; }, 3000, {&a.peer}));
    const std::vector<Call> calls = CallsNamed(a.peer, "__RPCNetworkInstantiate");
    EXPECT_EQ(Decode(calls[0]).index, 2);
    EXPECT_EQ(Decode(calls[1]).guid, kPlainGUID);
    EXPECT_TRUE(Decode(calls[1]).ids.empty());
    ASSERT_EQ(Manager().GetRPCBuffer().size(), 2u);
    EXPECT_EQ(Manager().GetRPCBuffer()[1].viewID, NetworkViewID::Unassigned());

    NetworkLogRecorder log;
    EXPECT_EQ(Manager().Instantiate(*m_Object, Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1), 0), nullptr);
    EXPECT_EQ(log.Count("The object Target must be a prefab in the project view."), 1);
}

TEST_F(NetworkInstantiation, AClientsCallWithAnUnknownPrefabIsStillRelayedAndBuffered)
{
    Client sender(Manager()), other(Manager());
    ASSERT_TRUE(sender.ready && other.ready);
    NetworkLogRecorder log;
    const NetworkAssetGUID unknown{{9, 9, 9, 9}};
    ASSERT_TRUE(sender.Send(RPCPacket("__RPCNetworkInstantiate", *Parameters(unknown, 255, 1, {sender.OwnID(1)}))));
    ASSERT_TRUE(PumpUntil([&] { return !CallsNamed(other.peer, "__RPCNetworkInstantiate").empty(); }, 3000,
                          {&sender.peer, &other.peer}));
    EXPECT_EQ(log.Count("Network.Instantiate on the receiving client failed because the asset couldn't be found in the project"), 1);
    EXPECT_EQ(Manager().FindView(sender.OwnID(1)), nullptr);
    EXPECT_EQ(Manager().GetRPCBuffer().size(), 1u);
    EXPECT_EQ(Manager().GetConnectionCount(), 2);

    // The client's own prefab call instantiates here with its IDs; its objects go with it.
    ASSERT_TRUE(sender.Send(RPCPacket("__RPCNetworkInstantiate",
                                      *Parameters(kGUID, 255, 3, {sender.OwnID(1), sender.OwnID(2), sender.OwnID(3)}))));
    ASSERT_TRUE(PumpUntil([&] { return Manager().FindView(sender.OwnID(3)) != nullptr; }, 3000, {&sender.peer, &other.peer}));
    Track(Manager().FindView(sender.OwnID(1))->GetGameObjectPtr());
    Manager().DestroyPlayerObjects(other.playerID);
    EXPECT_EQ(log.Count("No objects for the given player ID were deleted " + std::to_string(other.playerID)), 1);
    Manager().DestroyPlayerObjects(sender.playerID);
    EXPECT_EQ(Manager().FindView(sender.OwnID(1)), nullptr);
    EXPECT_EQ(Manager().FindView(sender.OwnID(3)), nullptr);
}

struct HostileInstantiation
{
    const char* name;
    int index;
    int count;
    int ids;
    bool foreignIDs;
    const char* message;
};

class NetworkHostileInstantiation : public NetworkInstantiation, public ::testing::WithParamInterface<HostileInstantiation>
{
};

TEST_P(NetworkHostileInstantiation, IsRefusedCreatesNothingAndDropsTheSender)
{
    Client hostile(Manager()), honest(Manager());
    ASSERT_TRUE(hostile.ready && honest.ready);
    std::vector<NetworkViewID> ids;
    for (int i = 0; i < GetParam().ids; ++i)
        ids.push_back(GetParam().foreignIDs ? honest.OwnID(uint32_t(i + 1)) : hostile.OwnID(uint32_t(i + 1)));
    NetworkLogRecorder log;
    ASSERT_TRUE(hostile.Send(RPCPacket("__RPCNetworkInstantiate", *Parameters(kGUID, GetParam().index, GetParam().count, ids))));
    ASSERT_TRUE(PumpUntil([&] { return Manager().GetConnectionCount() == 1; }, 3000, {&hostile.peer, &honest.peer}));
    Pump(100, {&hostile.peer, &honest.peer});
    EXPECT_EQ(log.Count(GetParam().message), 1);
    EXPECT_TRUE(CallsNamed(honest.peer, "__RPCNetworkInstantiate").empty());
    EXPECT_TRUE(Manager().GetRPCBuffer().empty());
    EXPECT_TRUE(m_Bridge.instantiated.empty());
    EXPECT_NE(Manager().FindPlayer(honest.playerID), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NetworkHostileInstantiation,
    ::testing::Values(HostileInstantiation{"NegativeCount", 255, -1, 0, false, "malformed parameters"},
                      HostileInstantiation{"MillionIDs", 255, 1000000, 3, false, "malformed parameters"},
                      HostileInstantiation{"CountBeyondTheStream", 255, 5, 1, false, "malformed parameters"},
                      HostileInstantiation{"ComponentIndex254", 254, 3, 3, false, "Network.Instantiate component index is out of bounds."},
                      HostileInstantiation{"AnotherPlayersIDs", 255, 3, 3, true, "names view ID"}),
    [](const ::testing::TestParamInfo<HostileInstantiation>& info) { return std::string(info.param.name); });

TEST_F(NetworkInstantiation, ARemoteDestroyOfAnUnknownViewIsPassedOnWithGroupZero)
{
    Client sender(Manager()), other(Manager());
    ASSERT_TRUE(sender.ready && other.ready);
    Manager().SetSendingEnabled(other.playerID, 3, false);   // group 0 still goes to the other
    NetworkLogRecorder log;
    BitStream parameters;
    NetworkViewID::MakeAllocated(4000).Write(parameters);
    ASSERT_TRUE(sender.Send(RPCPacket("__RPCNetworkDestroy", parameters)));
    ASSERT_TRUE(PumpUntil([&] { return !CallsNamed(other.peer, "__RPCNetworkDestroy").empty(); }, 3000,
                          {&sender.peer, &other.peer}));
    EXPECT_EQ(log.Count("Couldn't perform remote Network.Destroy because the network view 'AllocatedID: 4000' could not be located."), 1);
    EXPECT_TRUE(CallsNamed(sender.peer, "__RPCNetworkDestroy").empty());
}

TEST_F(NetworkRPCServer, BatchRequestsAreAnsweredUpToTheLimitAndAFloodDropsTheClient)
{
    Client flooder(Manager()), honest(Manager());
    ASSERT_TRUE(flooder.ready && honest.ready);
    NetworkLogRecorder log;
    for (int i = 0; i < 1000; ++i)
        flooder.Send(RPCPacket("__RPCRequestViewIDBatch", BitStream()));
    ASSERT_TRUE(PumpUntil([&] { return Manager().GetConnectionCount() == 1; }, 5000, {&flooder.peer, &honest.peer}));
    Pump(100, {&flooder.peer, &honest.peer});
    EXPECT_EQ(CallsNamed(flooder.peer, "__RPCReceiveViewIDBatch").size(), size_t(NetworkManager::kMaxUnusedRequestedBatches));
    EXPECT_EQ(log.Count("Too many view ID batches requested by player " + std::to_string(flooder.playerID)),
              NetworkManager::kMaxBatchRequests - NetworkManager::kMaxUnusedRequestedBatches);
    EXPECT_NE(Manager().FindPlayer(honest.playerID), nullptr);

    // The honest client's request is answered with a batch of its own.
    ASSERT_TRUE(honest.Send(RPCPacket("__RPCRequestViewIDBatch", BitStream())));
    ASSERT_TRUE(PumpUntil([&] { return !CallsNamed(honest.peer, "__RPCReceiveViewIDBatch").empty(); }, 3000, {&honest.peer}));
    const Call reply = CallsNamed(honest.peer, "__RPCReceiveViewIDBatch")[0];
    ASSERT_EQ(reply.parameters.size(), 4u);
    const uint32_t batch = uint32_t(reply.parameters[0]) << 24 | uint32_t(reply.parameters[1]) << 16 |
                           uint32_t(reply.parameters[2]) << 8 | reply.parameters[3];
    EXPECT_EQ(Manager().GetViewIDOwner(NetworkViewID::MakeAllocated(batch * 50 + 1)), honest.playerID);
}

TEST_F(NetworkRPCServer, ARelayedPlayersCallsAndReplaysGoThroughTheProxyWithItsAddress)
{
    Manager().Disconnect(0, false);
    ScriptedPeer proxy;
    Manager().SetUseProxy(true);
    Manager().SetProxyAddress(proxy.Address());
    ASSERT_EQ(Manager().InitializeServer(8, 0, false), 0);
    ASSERT_TRUE(PumpUntil([&] { return FindPacket(proxy, ID_PROXY_SERVER_INIT) != nullptr; }, 3000, {&proxy}));
    const SystemAddress server = proxy.Log().back().sender;
    Manager().SendRemoteCall("Ping", kRPCAll | kRPCBuffered, *Payload(kViewID, 6, 1), kViewID, 0);

    const SystemAddress relayed("127.0.0.9", 40003);
    BitStream hello;
    hello.Write(uint8_t(ID_PROXY_MESSAGE));
    hello.Write(relayed);
    hello.Write(uint8_t(ID_REQUEST_CLIENT_INIT));
    hello.Write(uint32_t(1));
    ASSERT_TRUE(proxy.Send(hello, server));
    ASSERT_TRUE(PumpUntil([&] { return Manager().GetConnectionCount() == 1; }, 3000, {&proxy}));
    Manager().SendRemoteCall("Ping", kRPCAll, *Payload(kViewID, 2, 2), kViewID, 0);
    // Every packet to the relayed player: 134, its address, then the message itself.
    std::vector<int> arguments;
    ASSERT_TRUE(PumpUntil([&] {
        arguments.clear();
        for (const ScriptedPeer::Received& packet : proxy.Log())
        {
            if (packet.bytes.size() < 8 || packet.bytes[0] != ID_PROXY_SERVER_MESSAGE)
                continue;
            BitStream header(const_cast<uint8_t*>(packet.bytes.data()), unsigned(packet.bytes.size()), false);
            uint8_t id;
            SystemAddress target;
            header.Read(id), header.Read(target);
            EXPECT_EQ(target, relayed);
            const Call call = ParseCall(std::vector<uint8_t>(packet.bytes.begin() + 7, packet.bytes.end()));
            if (!call.valid)
                continue;
            EXPECT_EQ(call.name, "Ping");
            EXPECT_TRUE(call.timestamped);
            BitStream parameters(const_cast<uint8_t*>(call.parameters.data()), unsigned(call.parameters.size()), false);
            NetworkViewID viewID;
            uint8_t mode = 0;
            int32_t argument = -1;
            EXPECT_TRUE(viewID.Read(parameters) && parameters.ReadBits(&mode, 3, true) && parameters.Read(argument));
            arguments.push_back(argument);
        }
        return arguments.size() >= 2;
    }, 3000, {&proxy}));
    EXPECT_EQ(arguments, (std::vector<int>{1, 2}));
}

TEST_F(NetworkRPCServer, AClientOwnedViewGoesToEveryPlayerButItsOwner)
{
    Client owner(Manager()), other(Manager());
    ASSERT_TRUE(owner.ready && other.ready);
    m_View->SetStateSynchronization(1);
    m_View->SetEnabled(false);
    m_View->SetEnabled(true);
    m_View->SetViewID(owner.OwnID(1));
    EXPECT_EQ(m_View->GetOwnerAddress(), owner.peer.Address());
    Manager().SetSendRate(100.0f);
    auto states = [](ScriptedPeer& peer) {
        int count = 0;
        for (const ScriptedPeer::Received& packet : peer.Log())
            count += packet.bytes.size() > 10 && packet.bytes[0] == ID_TIMESTAMP && packet.bytes[9] == ID_STATE_INITIAL;
        return count;
    };
    ASSERT_TRUE(PumpUntil([&] { return states(other.peer) > 0; }, 3000, {&owner.peer, &other.peer}));
    Pump(100, {&owner.peer, &other.peer});
    EXPECT_EQ(states(owner.peer), 0);
}

// The manager as a client of a kit server that answers 131 with a 129 of two batches.
class NetworkRPCClient : public ::testing::Test
{
protected:
    void SetUp() override
    {
        NetworkManager& manager = FreshManager();
        ASSERT_EQ(manager.Connect("127.0.0.1", m_Server.Port(), 0, ""), 0);
        ASSERT_TRUE(PumpUntil([&] { return FindPacket(m_Server, ID_REQUEST_CLIENT_INIT) != nullptr; }, 3000, {&m_Server}));
        m_Client = FindPacket(m_Server, ID_REQUEST_CLIENT_INIT)->sender;
        BitStream init;
        init.Write(uint8_t(ID_CLIENT_INIT));
        for (uint32_t word : {1u, 0u, 5u, 50u, 2u, 1u, 2u})
            init.Write(word);
        m_Server.Send(init, m_Client);
        ASSERT_TRUE(PumpUntil([&] { return manager.IsClient(); }, 3000, {&m_Server}));
    }
    void TearDown() override { FreshManager(); }
    NetworkManager& Manager() { return *GetNetworkManagerPtr(); }

    ScriptedPeer m_Server;
    SystemAddress m_Client;
};

TEST_F(NetworkRPCClient, RemoveRPCsAsksTheServerAndAnotherPlayersObjectsAreNotDestroyed)
{
    NetworkLogRecorder log;
    Manager().RemoveRPCs(-1, NetworkViewID::Unassigned(), ~0u);
    ASSERT_TRUE(PumpUntil([&] { return FindPacket(m_Server, ID_REMOVE_RPCS) != nullptr; }, 3000, {&m_Server}));
    BitStream expected;
    expected.Write(uint8_t(ID_REMOVE_RPCS));
    expected.Write(int32_t(-1));
    NetworkViewID::Unassigned().Write(expected);
    expected.Write(~0u);
    EXPECT_EQ(FindPacket(m_Server, ID_REMOVE_RPCS)->bytes,
              std::vector<uint8_t>(expected.GetData(), expected.GetData() + expected.GetNumberOfBytesUsed()));
    EXPECT_EQ(log.Count("Sent remove RPCs player command to server"), 1);

    GameObject* object = CreateGameObjectWithComponents("Owned", {"Transform", "NetworkView"});
    static_cast<NetworkView*>(object->QueryComponentExactClass(NetworkView::kClassID))->SetViewID(NetworkViewID::MakeAllocated(60));
    Manager().DestroyPlayerObjects(0);
    EXPECT_EQ(log.Count("A client can only destroy his own player objects, 0 is a remote player"), 1);
    EXPECT_NE(Manager().FindView(NetworkViewID::MakeAllocated(60)), nullptr);
    // Its own: destroyed, and the server is told.
    Manager().DestroyPlayerObjects(5);
    EXPECT_EQ(Manager().FindView(NetworkViewID::MakeAllocated(60)), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return !CallsNamed(m_Server, "__RPCNetworkDestroy").empty(); }, 3000, {&m_Server}));
}

TEST_F(NetworkRPCClient, AClientSendsOnlyTheViewsItOwnsAndOnlyToTheServer)
{
    Manager().SetSendRate(100.0f);
    GameObject* owned = CreateGameObjectWithComponents("Owned", {"Transform", "NetworkView"});
    GameObject* scene = CreateGameObjectWithComponents("Scene", {"Transform", "NetworkView"});
    static_cast<NetworkView*>(owned->QueryComponentExactClass(NetworkView::kClassID))->SetViewID(NetworkViewID::MakeAllocated(70));
    static_cast<NetworkView*>(scene->QueryComponentExactClass(NetworkView::kClassID))->SetViewID(NetworkViewID::MakeScene(3));
    std::vector<NetworkViewID> sent;
    PumpUntil([&] {
        sent.clear();
        for (const ScriptedPeer::Received& packet : m_Server.Log())
            if (packet.bytes.size() > 10 && packet.bytes[0] == ID_TIMESTAMP && packet.bytes[9] == ID_STATE_INITIAL)
            {
                BitStream stream(const_cast<uint8_t*>(packet.bytes.data()), unsigned(packet.bytes.size()), false);
                stream.IgnoreBytes(10);
                NetworkViewID id;
                id.Read(stream);
                sent.push_back(id);
            }
        return false;
    }, 300, {&m_Server});
    EXPECT_EQ(sent, (std::vector<NetworkViewID>{NetworkViewID::MakeAllocated(70)}));
    DestroyObjectImmediate(owned, false);
    DestroyObjectImmediate(scene, false);
}

TEST_F(NetworkRPCClient, AllocatingPastTheMinimumRequestsABatchAndOnlyTheServersReplyCounts)
{
    // Two batches of 50: the first allocation leaves 99, below the minimum of 100, so the second
    // asks for one more batch.
    EXPECT_EQ(Manager().AllocateViewID(), NetworkViewID::MakeAllocated(50));
    EXPECT_EQ(Manager().AllocateViewID(), NetworkViewID::MakeAllocated(51));
    ASSERT_TRUE(PumpUntil([&] { return !CallsNamed(m_Server, "__RPCRequestViewIDBatch").empty(); }, 3000, {&m_Server}));
    PumpUntil([] { return false; }, 100, {&m_Server});
    EXPECT_EQ(CallsNamed(m_Server, "__RPCRequestViewIDBatch").size(), 1u);
    EXPECT_EQ(Manager().GetViewIDAllocator().GetRequestedBatches(), 1);

    BitStream batch;
    batch.Write(uint32_t(7));
    NetworkLogRecorder log;
    HandleExactly(Manager(), RPCPacket("__RPCReceiveViewIDBatch", batch), SystemAddress("127.0.0.1", 40999));
    EXPECT_EQ(log.Count("Failed receiving RPC batch index"), 1);
    EXPECT_EQ(Manager().GetViewIDAllocator().GetRequestedBatches(), 1);
    HandleExactly(Manager(), RPCPacket("__RPCReceiveViewIDBatch", BitStream()), m_Server.Address());
    EXPECT_EQ(log.Count("Failed receiving RPC batch index"), 2);

    HandleExactly(Manager(), RPCPacket("__RPCReceiveViewIDBatch", batch), m_Server.Address());
    EXPECT_EQ(Manager().GetViewIDAllocator().GetRequestedBatches(), 0);
    EXPECT_EQ(Manager().GetViewIDAllocator().FreeIDs(), 98u + 50u);
}
// Calls the server cannot read against the declaration are neither passed on nor buffered; a
// readable call from the same client still is, with its time stamp.
TEST_F(NetworkRPCServer, ACallTheServerCannotReadIsNeitherRelayedNorBuffered)
{
    Client sender(Manager()), other(Manager());
    ASSERT_TRUE(sender.ready && other.ready);
    NetworkLogRecorder log;
    // The view ID and mode bits, then two bytes of a four-byte int, in every passing-on mode.
    for (uint8_t mode : {uint8_t(1), uint8_t(2), uint8_t(5), uint8_t(6)})
    {
        BitStream cut;
        kViewID.Write(cut);
        cut.WriteBits(&mode, 3, true);
        cut.Write(uint16_t(0xFFFF));
        for (int i = 0; i < 10; ++i)
            ASSERT_TRUE(sender.Send(RPCPacket("Ping", cut)));
    }
    const uint64_t old = sender.peer.Peer().GetTime() - 50000;
    ASSERT_TRUE(sender.Send(RPCPacket("Ping", *Payload(kViewID, 6, 21), &old)));
    ASSERT_TRUE(PumpUntil([&] { return !CallsNamed(other.peer, "Ping").empty(); }, 3000, {&sender.peer, &other.peer}));
    Pump(150, {&sender.peer, &other.peer});
    const std::vector<Call> relayed = CallsNamed(other.peer, "Ping");
    ASSERT_EQ(relayed.size(), 1u);
    EXPECT_NEAR(double(relayed[0].time), double(old), 1000.0);
    ASSERT_EQ(Manager().GetRPCBuffer().size(), 1u);
    ASSERT_EQ(m_Bridge.invocations.size(), 1u);
    EXPECT_EQ(m_Bridge.invocations[0].argument, 21);
    EXPECT_EQ(m_Bridge.argumentReads, 41);
    const std::string line = "RPC 'Ping' from " + sender.peer.Address().ToString() + " does not match its declaration";
    EXPECT_GE(log.Count(line), 1);
    EXPECT_LE(log.Count(line), 3);
    EXPECT_NE(Manager().FindPlayer(sender.playerID), nullptr);
}

// A flood of calls of a name the server does not know: a few lines naming the sender, which is
// dropped at the bound; the honest client stays.
TEST_F(NetworkRPCServer, UnknownCallsAreLoggedSparinglyAndDropTheirSender)
{
    Client flooder(Manager()), honest(Manager());
    ASSERT_TRUE(flooder.ready && honest.ready);
    NetworkLogRecorder log;
    for (int i = 0; i < 3000; ++i)
        ASSERT_TRUE(flooder.Send(RPCPacket("NoOneDeclaresThis", *Payload(kViewID, 0, i))));
    ASSERT_TRUE(PumpUntil([&] { return Manager().GetConnectionCount() == 1; }, 10000, {&flooder.peer, &honest.peer}));
    Pump(200, {&flooder.peer, &honest.peer});
    EXPECT_EQ(Manager().FindPlayer(flooder.playerID), nullptr);
    EXPECT_NE(Manager().FindPlayer(honest.playerID), nullptr);
    const int lines = log.Count("Unknown RPC NoOneDeclaresThis from " + flooder.peer.Address().ToString());
    EXPECT_GE(lines, 1);
    EXPECT_LE(lines, 12);
    EXPECT_EQ(log.Count("Unknown RPC NoOneDeclaresThis"), lines);
    EXPECT_EQ(log.Count("Too many unknown messages from " + flooder.peer.Address().ToString()), 1);
    ASSERT_TRUE(honest.Send(RPCPacket("Ping", *Payload(kViewID, 0, 5))));
    ASSERT_TRUE(PumpUntil([&] { return !m_Bridge.invocations.empty(); }, 3000, {&honest.peer}));
    EXPECT_EQ(m_Bridge.invocations[0].argument, 5);
}

// Instantiations whose view-ID count differs from the prefab's network views make no clone, are
// not passed on or buffered, and drop their sender.
TEST_F(NetworkInstantiation, ACountOtherThanThePrefabsViewsMakesNoCloneAndDropsTheSender)
{
    Client hostile(Manager()), honest(Manager());
    ASSERT_TRUE(hostile.ready && honest.ready);
    NetworkLogRecorder log;
    for (int i = 0; i < 1000; ++i)
        hostile.Send(RPCPacket("__RPCNetworkInstantiate", *Parameters(kGUID, 255, 0, {})));
    ASSERT_TRUE(PumpUntil([&] { return Manager().GetConnectionCount() == 1; }, 5000, {&hostile.peer, &honest.peer}));
    Pump(200, {&hostile.peer, &honest.peer});
    EXPECT_TRUE(m_Bridge.instantiated.empty());
    EXPECT_TRUE(Manager().GetRPCBuffer().empty());
    EXPECT_TRUE(CallsNamed(honest.peer, "__RPCNetworkInstantiate").empty());
    EXPECT_EQ(log.Count("names 0 view IDs for a prefab with 3 network views"), 1);
    EXPECT_NE(Manager().FindPlayer(honest.playerID), nullptr);
    // Fewer or more IDs than views are refused as well; the exact count still instantiates.
    for (int count : {2, 4})
    {
        Client other(Manager());
        ASSERT_TRUE(other.ready);
        std::vector<NetworkViewID> ids;
        for (int i = 0; i < count; ++i)
            ids.push_back(other.OwnID(uint32_t(i + 1)));
        ASSERT_TRUE(other.Send(RPCPacket("__RPCNetworkInstantiate", *Parameters(kGUID, 255, count, ids))));
        ASSERT_TRUE(PumpUntil([&] { return Manager().FindPlayer(other.playerID) == nullptr; }, 3000, {&other.peer, &honest.peer}));
        EXPECT_TRUE(m_Bridge.instantiated.empty()) << count;
    }
    ASSERT_TRUE(honest.Send(RPCPacket("__RPCNetworkInstantiate",
                                      *Parameters(kGUID, 255, 3, {honest.OwnID(1), honest.OwnID(2), honest.OwnID(3)}))));
    ASSERT_TRUE(PumpUntil([&] { return Manager().FindView(honest.OwnID(3)) != nullptr; }, 3000, {&honest.peer}));
    Track(Manager().FindView(honest.OwnID(1))->GetGameObjectPtr());
    EXPECT_EQ(m_Bridge.instantiated.size(), 1u);
}
} // namespace NetworkRPCTests
