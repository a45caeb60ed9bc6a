// The observed components a view synchronises besides transforms (rigid bodies through the real
// physics module, animation states through a test double of the animation module, scripts through
// a test script bridge), the message info a received state carries, and scene view IDs.

#include "Runtime/Networking/DeltaStatePacker.h"
#include "Runtime/Networking/NetworkView.h"
#include "Runtime/Networking/Tests/NetworkLogRecorder.h"
#include "Runtime/Networking/Tests/NetworkManagerTestSupport.h"
#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Persistence/ModuleInterfaces.h"
#include "Runtime/Objects/Transform.h"
#if defined(VOREL_NETWORKING_TESTS_WITH_PHYSICS)
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Player/TimeManager.h"
#endif

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <map>

using namespace NetworkManagerTest;
using NetworkKit::BitStream;

namespace NetworkViewBranches
{
NetworkView* ViewOf(GameObject* gameObject)
{
    return static_cast<NetworkView*>(gameObject->QueryComponentExactClass(NetworkView::kClassID));
}

// Moves a state message from one view to another as the manager does: the header is read, the
// rest goes to ReceiveState. Answers what PackState answered.
bool Transmit(NetworkView& sender, NetworkView& receiver, DynamicArray<uint8_t>& sent, uint8_t messageID,
              const NetworkMessageInfo& info = NetworkMessageInfo())
{
    BitStream stream;
    DynamicArray<uint8_t> newState;
    const bool reliable = sender.GetStateSynchronization() == 1;
    const bool wrote = sender.PackState(stream, reliable ? &newState : nullptr,
                                        reliable && messageID == 127 ? sent.data() : nullptr, int(sent.size()), messageID);
    if (reliable)
        sent.swap(newState);
    uint8_t id = 0;
    uint64_t time = 0;
    NetworkViewID viewID;
    EXPECT_TRUE(stream.Read(id) && stream.Read(time) && stream.Read(id) && viewID.Read(stream));
    receiver.ReceiveState(stream, info, messageID);
    return wrote;
}

// The animation module's states, per Animation component, as the test sets them.
class AnimationStatesDouble : public IAnimationStateNetworkProvider
{
public:
    int GetNetworkAnimationStateCount(Object& animation) override { return int(states[&animation].size()); }
    void GetNetworkAnimationStates(Object& animation, AnimationStateNetworkRecord* out, int count) override
    {
        for (int i = 0; i < count; ++i)
            out[i] = states[&animation][size_t(i)];
    }
    void SetNetworkAnimationStates(Object& animation, const AnimationStateNetworkRecord* in, int count) override
    {
        states[&animation].assign(in, in + count);
        ++sets;
    }
    std::map<Object*, std::vector<AnimationStateNetworkRecord>> states;
    int sets = 0;
};

AnimationStateNetworkRecord State(bool enabled, float weight, float time)
{
    AnimationStateNetworkRecord record{};
    record.enabled = enabled ? 1 : 0;
    record.weight = weight;
    record.time = time;
    return record;
}

class NetworkAnimationBranch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FreshManager();
        m_Previous = GetAnimationStateNetworkProvider();
        SetAnimationStateNetworkProvider(&m_Double);
        m_Sender = CreateGameObjectWithComponents("Animated", {"Transform", "Animation", "NetworkView"});
        m_Receiver = CreateGameObjectWithComponents("Copy", {"Transform", "Animation", "NetworkView"});
        for (GameObject* gameObject : {m_Sender, m_Receiver})
            ViewOf(gameObject)->SetObserved(&static_cast<Component&>(*gameObject->QueryComponentExactClass(ClassID::Animation)));
        m_SenderAnimation = m_Sender->QueryComponentExactClass(ClassID::Animation);
        m_ReceiverAnimation = m_Receiver->QueryComponentExactClass(ClassID::Animation);
    }
    void TearDown() override
    {
        DestroyObjectImmediate(m_Sender, false);
        DestroyObjectImmediate(m_Receiver, false);
        SetAnimationStateNetworkProvider(m_Previous);
        FreshManager();
    }
    bool Send(uint8_t id) { return Transmit(*ViewOf(m_Sender), *ViewOf(m_Receiver), m_Sent, id); }

    AnimationStatesDouble m_Double;
    IAnimationStateNetworkProvider* m_Previous = nullptr;
    GameObject* m_Sender = nullptr;
    GameObject* m_Receiver = nullptr;
    Component* m_SenderAnimation = nullptr;
    Component* m_ReceiverAnimation = nullptr;
    DynamicArray<uint8_t> m_Sent;
};

TEST_F(NetworkAnimationBranch, StatesRoundTripAndChangesBelowTheThresholdAreNotSent)
{
    m_Double.states[m_SenderAnimation] = {State(true, 1.0f, 0.25f), State(false, 0.5f, 2.0f)};
    m_Double.states[m_ReceiverAnimation] = {State(false, 0, 0), State(false, 0, 0)};
    ASSERT_TRUE(Send(128));
    const std::vector<AnimationStateNetworkRecord>& copy = m_Double.states[m_ReceiverAnimation];
    ASSERT_EQ(copy.size(), 2u);
    EXPECT_EQ(copy[0].enabled, 1);
    EXPECT_EQ(copy[0].weight, 1.0f);
    EXPECT_EQ(copy[0].time, 0.25f);
    EXPECT_EQ(copy[1].enabled, 0);
    EXPECT_EQ(copy[1].time, 2.0f);

    // 0.005 is below the 0.01 threshold of weight and time: nothing is written.
    m_Double.states[m_SenderAnimation][0].weight = 0.995f;
    m_Double.states[m_SenderAnimation][1].time = 2.005f;
    EXPECT_FALSE(Send(127));
    EXPECT_EQ(m_Double.states[m_ReceiverAnimation][0].weight, 1.0f);
    // Above it, and a flag flip: sent.
    m_Double.states[m_SenderAnimation][0].weight = 0.9f;
    m_Double.states[m_SenderAnimation][1].enabled = 1;
    EXPECT_TRUE(Send(127));
    EXPECT_FLOAT_EQ(m_Double.states[m_ReceiverAnimation][0].weight, 0.9f);
    EXPECT_EQ(m_Double.states[m_ReceiverAnimation][1].enabled, 1);
    EXPECT_EQ(m_Double.states[m_ReceiverAnimation][1].time, 2.0f);
}

TEST_F(NetworkAnimationBranch, WithoutTheAnimationModuleTheClassIsNotSupported)
{
    SetAnimationStateNetworkProvider(nullptr);
    NetworkLogRecorder log;
    EXPECT_FALSE(Send(128));
    EXPECT_EQ(log.Count("Network View synchronization of  Animation is not supported."), 1);
}

// A script bridge that writes and reads one int per script and records the info it was given.
class RecordingScriptBridge : public NetworkScriptBridge
{
public:
    bool SerializeScriptState(Behaviour& script, DeltaStatePacker& packer, const NetworkMessageInfo& info) override
    {
        infos.push_back(info);
        int value = packer.IsReading() ? 0 : values[&script];
        packer.Serialize(value);
        if (packer.IsReading())
            values[&script] = value;
        return packer.HasChanged();
    }
    bool InvokeRPC(GameObject&, const char*, BitStream&, const NetworkKit::SystemAddress&, const NetworkViewID&, uint64_t,
                   NetworkView&) override
    {
        return false;
    }
    void SendOnNetworkInstantiate(Transform&, const NetworkKit::SystemAddress&, uint64_t) override {}
    std::map<Behaviour*, int> values;
    std::vector<NetworkMessageInfo> infos;
};

class NetworkScriptBranch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FreshManager();
        SetNetworkScriptBridge(&m_Bridge);
        m_Object = CreateGameObjectWithComponents("Scripted", {"Transform", "MonoBehaviour", "NetworkView"});
        m_Script = static_cast<Behaviour*>(m_Object->QueryComponentExactClass(ClassID::MonoBehaviour));
        ViewOf(m_Object)->SetObserved(m_Script);
    }
    void TearDown() override
    {
        DestroyObjectImmediate(m_Object, false);
        SetNetworkScriptBridge(nullptr);
        FreshManager();
    }
    RecordingScriptBridge m_Bridge;
    GameObject* m_Object = nullptr;
    Behaviour* m_Script = nullptr;
};

TEST_F(NetworkScriptBranch, TheSenderPassesNoTimeAndTheReceiverTheSendersTimeInItsClock)
{
    NetworkManager& manager = FreshManager();
    ASSERT_EQ(manager.InitializeServer(8, 0, false), 0);
    // The server's own send pass stays out of the way: only what the client sends is looked at.
    manager.SetSendingEnabled(0, false);
    ScriptedPeer client(2);
    // The client's clock runs 40 s ahead: its time stamps arrive in the server's clock.
    client.Peer().SetClockOffset(40000);
    const NetworkKit::SystemAddress server("127.0.0.1", uint16_t(manager.GetLocalPort()));
    ASSERT_EQ(JoinAsClient(client, server), "");
    // The clock offset settles over the first pings.
    PumpUntil([] { return false; }, 700, {&client});
    // The client's first batch names the view it owns.
    const std::vector<uint8_t>& init = FindPacket(client, ID_CLIENT_INIT)->bytes;
    ASSERT_GE(init.size(), 29u);
    const uint32_t batch = uint32_t(init[25]) << 24 | uint32_t(init[26]) << 16 | uint32_t(init[27]) << 8 | init[28];
    const NetworkViewID owned = NetworkViewID::MakeAllocated(batch * 50 + 1);
    NetworkView& view = *ViewOf(m_Object);
    view.SetStateSynchronization(2);
    view.SetViewID(owned);
    m_Bridge.values[m_Script] = 0;

    // A packed state carries no time for the sender's own script.
    BitStream packed;
    m_Bridge.values[m_Script] = 17;
    view.PackState(packed, nullptr, nullptr, 0, 128);
    ASSERT_EQ(m_Bridge.infos.size(), 1u);
    EXPECT_EQ(m_Bridge.infos[0].timestamp, -1.0);
    EXPECT_EQ(m_Bridge.infos[0].sender, -1);
    EXPECT_EQ(m_Bridge.infos[0].viewID, owned);
    m_Bridge.infos.clear();
    m_Bridge.values[m_Script] = 0;

    BitStream timed;
    const uint64_t clientTime = client.Peer().GetTime();
    timed.Write(uint8_t(NetworkKit::ID_TIMESTAMP));
    timed.Write(clientTime);
    timed.Write(uint8_t(ID_STATE_INITIAL));
    owned.Write(timed);
    timed.Write(int32_t(23));
    client.Send(timed, server);
    ASSERT_TRUE(PumpUntil([&] { return !m_Bridge.infos.empty(); }, 3000, {&client}));
    const double serverNow = double(manager.GetPeer()->GetTime()) / 1000.0;
    EXPECT_NEAR(m_Bridge.infos[0].timestamp, serverNow, 1.0);
    EXPECT_GT(std::fabs(m_Bridge.infos[0].timestamp - double(clientTime) / 1000.0), 30.0);
    EXPECT_EQ(m_Bridge.infos[0].sender, 1);
    EXPECT_EQ(m_Bridge.infos[0].viewID, owned);
    EXPECT_EQ(m_Bridge.values[m_Script], 23);

    BitStream untimed;
    untimed.Write(uint8_t(ID_STATE_UPDATE));
    owned.Write(untimed);
    untimed.Write(int32_t(29));
    client.Send(untimed, server);
    ASSERT_TRUE(PumpUntil([&] { return m_Bridge.infos.size() >= 2; }, 3000, {&client}));
    EXPECT_EQ(m_Bridge.infos[1].timestamp, -1.0);
    EXPECT_EQ(m_Bridge.values[m_Script], 29);
    FreshManager();
}

TEST_F(NetworkScriptBranch, AFloodOfStatesIsTakenAFrameAtATime)
{
    NetworkManager& manager = FreshManager();
    ASSERT_EQ(manager.InitializeServer(8, 0, false), 0);
    manager.SetSendingEnabled(0, false);
    ScriptedPeer client(2);
    const NetworkKit::SystemAddress server("127.0.0.1", uint16_t(manager.GetLocalPort()));
    ASSERT_EQ(JoinAsClient(client, server), "");
    const std::vector<uint8_t>& init = FindPacket(client, ID_CLIENT_INIT)->bytes;
    const uint32_t batch = uint32_t(init[25]) << 24 | uint32_t(init[26]) << 16 | uint32_t(init[27]) << 8 | init[28];
    NetworkView& view = *ViewOf(m_Object);
    view.SetStateSynchronization(2);
    view.SetViewID(NetworkViewID::MakeAllocated(batch * 50 + 1));
    manager.SetDebugLevel(0);
    const int flood = 10000;
    for (int i = 0; i < flood; ++i)
    {
        BitStream state;
        state.Write(uint8_t(ID_STATE_UPDATE));
        view.GetViewID().Write(state);
        state.Write(int32_t(i));
        client.Peer().Send(&state, NetworkKit::HIGH_PRIORITY, NetworkKit::RELIABLE_ORDERED, 0,
                           NetworkKit::AddressOrGUID(server), false);
    }
    // Once the flood has arrived, each frame update applies at most its share. The pump before
    // the wait may already have taken a frame's share or two, and a loaded machine may deliver the
    // flood later than the wait: the frames are counted from what was left, until all arrived.
    PumpUntil([] { return false; }, 1, {&client});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const size_t left = size_t(flood) - m_Bridge.infos.size();
    size_t before = m_Bridge.infos.size();
    int frames = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (m_Bridge.infos.size() < size_t(flood) && std::chrono::steady_clock::now() < deadline)
    {
        manager.FrameUpdate();
        EXPECT_LE(m_Bridge.infos.size() - before, size_t(NetworkManager::kMaxPacketsPerFrame));
        if (m_Bridge.infos.size() == before)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        before = m_Bridge.infos.size();
        ++frames;
    }
    EXPECT_EQ(m_Bridge.infos.size(), size_t(flood));
    const size_t share = size_t(NetworkManager::kMaxPacketsPerFrame);
    EXPECT_GE(size_t(frames), (left + share - 1) / share) << left << " left after the wait";
    EXPECT_EQ(m_Bridge.values[m_Script], flood - 1);
    FreshManager();
}

TEST_F(NetworkScriptBranch, AnInactiveScriptIsNotAsked)
{
    GameObject* other = CreateGameObjectWithComponents("Copy", {"Transform", "MonoBehaviour", "NetworkView"});
    Behaviour* script = static_cast<Behaviour*>(other->QueryComponentExactClass(ClassID::MonoBehaviour));
    ViewOf(other)->SetObserved(script);
    m_Bridge.values[m_Script] = 5;
    DynamicArray<uint8_t> sent;
    ViewOf(m_Object)->SetStateSynchronization(2);
    ViewOf(other)->SetStateSynchronization(2);
    other->Activate(false);
    Transmit(*ViewOf(m_Object), *ViewOf(other), sent, 128);
    EXPECT_EQ(m_Bridge.values.count(script), 0u);
    other->Activate(true);
    Transmit(*ViewOf(m_Object), *ViewOf(other), sent, 128);
    EXPECT_EQ(m_Bridge.values[script], 5);
    DestroyObjectImmediate(other, false);
}

class NetworkSceneViewIDs : public ::testing::Test
{
protected:
    // Scene IDs are given while a scene is edited: the world does not play.
    void SetUp() override
    {
        FreshManager();
        SetIsWorldPlaying(false);
    }
    void TearDown() override
    {
        for (GameObject* gameObject : m_Objects)
            DestroyObjectImmediate(gameObject, false);
        SetIsWorldPlaying(true);
        FreshManager();
    }
    NetworkView* Make()
    {
        m_Objects.push_back(CreateGameObjectWithComponents("Scene view", {"Transform", "NetworkView"}));
        return ViewOf(m_Objects.back());
    }
    std::vector<GameObject*> m_Objects;
};

TEST_F(NetworkSceneViewIDs, NewViewsGetFreeSceneIDsAndDuplicatesAreRepaired)
{
    NetworkLogRecorder log;
    NetworkView* first = Make();
    NetworkView* second = Make();
    EXPECT_EQ(log.Count("Allocating scene view ID to new object"), 2);
    EXPECT_EQ(first->GetViewID().type, 1u);
    EXPECT_EQ(second->GetViewID(), NetworkViewID::MakeScene(first->GetViewID().id + 1));

    // A view loaded with an ID another view has (or scene ID 0) gets the next free one.
    const NetworkViewID taken = first->GetViewID();
    second->SetViewID(taken);
    second->AfterLoad(kAwakeDefault);
    EXPECT_EQ(log.Count("Fixing invalid scene view ID " + taken.ToString()), 1);
    EXPECT_EQ(second->GetViewID(), NetworkViewID::MakeScene(taken.id + 1));
    second->SetViewID(NetworkViewID::MakeScene(0));
    second->AfterLoad(kAwakeDefault);
    EXPECT_EQ(second->GetViewID(), NetworkViewID::MakeScene(taken.id + 1));
    EXPECT_EQ(first->GetViewID(), taken);

    // While the world plays, IDs are left as they are.
    SetIsWorldPlaying(true);
    second->SetViewID(taken);
    second->AfterLoad(kAwakeDefault);
    EXPECT_EQ(second->GetViewID(), taken);
    NetworkView* third = Make();
    EXPECT_EQ(third->GetViewID(), NetworkViewID::Unassigned());
}

#if defined(VOREL_NETWORKING_TESTS_WITH_PHYSICS)
// A server whose rigid body falls under the real physics module, and a kit client that records
// the state messages; the messages are then played into a second body's view.
class NetworkRigidbodyBranch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FreshManager();
        m_Time = static_cast<TimeManager*>(Object::Produce(ClassID::TimeManager, 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(ManagerSlot::TimeManager, m_Time);
        m_Time->Reset();
        m_Time->AfterLoad(kAwakeDefault);
        m_Time->ResetClocks();
        m_Physics = static_cast<PhysicsManager*>(Object::Produce(ClassID::PhysicsManager, 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(ManagerSlot::PhysicsManager, m_Physics);
        m_Physics->Reset();
        m_Physics->AfterLoad(kAwakeDefault);
    }
    void TearDown() override
    {
        for (GameObject* gameObject : m_Objects)
            DestroyObjectImmediate(gameObject, false);
        FreshManager();
        DeleteObjectLocked(m_Physics);
        SetManagerPtrInContext(ManagerSlot::PhysicsManager, nullptr);
        SetManagerPtrInContext(ManagerSlot::TimeManager, nullptr);
        DeleteObjectLocked(m_Time);
    }
    GameObject* MakeBody(const char* name)
    {
        m_Objects.push_back(CreateGameObjectWithComponents(name, {"Transform", "Rigidbody", "NetworkView"}));
        GameObject* gameObject = m_Objects.back();
        ViewOf(gameObject)->SetObserved(static_cast<Component*>(gameObject->QueryComponentExactClass(ClassID::Rigidbody)));
        return gameObject;
    }
    static RigidbodyState StateOf(GameObject* gameObject)
    {
        RigidbodyState state{};
        GetPhysicsModule()->GetRigidbodyState(*gameObject->QueryComponentExactClass(ClassID::Rigidbody), state);
        return state;
    }

    TimeManager* m_Time = nullptr;
    PhysicsManager* m_Physics = nullptr;
    std::vector<GameObject*> m_Objects;
};

TEST_F(NetworkRigidbodyBranch, AFallingBodyReachesTheReceiverWithinTheThresholds)
{
    ASSERT_NE(GetPhysicsModule(), nullptr);
    NetworkManager& manager = *GetNetworkManagerPtr();
    ASSERT_EQ(manager.InitializeServer(8, 0, false), 0);
    manager.SetSendRate(1000.0f);
    GameObject* falling = MakeBody("Falling");
    ViewOf(falling)->SetViewID(NetworkViewID::MakeAllocated(3));
    static_cast<Rigidbody*>(falling->QueryComponentExactClass(ClassID::Rigidbody))->SetAngularVelocity(Vector3f(0, 1, 0));

    ScriptedPeer client(2);
    const NetworkKit::SystemAddress server("127.0.0.1", uint16_t(manager.GetLocalPort()));
    ASSERT_EQ(JoinAsClient(client, server), "");
    for (int step = 0; step < 20; ++step)
    {
        m_Physics->FixedUpdate();
        PumpUntil([] { return false; }, 5, {&client});
    }
    PumpUntil([] { return false; }, 200, {&client});
    const RigidbodyState final = StateOf(falling);
    EXPECT_LT(final.position.y, -0.01f);   // it fell

    GameObject* copy = MakeBody("Copy");
    NetworkView& receiver = *ViewOf(copy);
    int states = 0;
    for (const ScriptedPeer::Received& packet : client.Log())
    {
        if (packet.bytes.size() < 12 || packet.bytes[0] != NetworkKit::ID_TIMESTAMP ||
            (packet.bytes[9] != ID_STATE_INITIAL && packet.bytes[9] != ID_STATE_UPDATE))
            continue;
        std::vector<uint8_t> bytes = packet.bytes;
        BitStream stream(bytes.data(), unsigned(bytes.size()), false);
        stream.IgnoreBytes(10);
        NetworkViewID viewID;
        ASSERT_TRUE(viewID.Read(stream));
        receiver.ReceiveState(stream, NetworkMessageInfo(), packet.bytes[9]);
        ++states;
    }
    EXPECT_GT(states, 3);
    const RigidbodyState received = StateOf(copy);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(received.position[i], final.position[i], 1e-5f) << i;
        EXPECT_NEAR(received.velocity[i], final.velocity[i], 1e-5f) << i;
        EXPECT_NEAR(received.angularVelocity[i], final.angularVelocity[i], 1e-5f) << i;
    }
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(received.rotation[i], final.rotation[i], 1e-4f) << i;
    FreshManager();
}
#endif
} // namespace NetworkViewBranches
