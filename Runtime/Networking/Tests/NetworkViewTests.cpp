#include "Runtime/Networking/NetworkView.h"
#include "Runtime/Networking/Tests/NetworkLogRecorder.h"
#include "Runtime/Networking/Tests/NetworkManagerTestSupport.h"
#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Serialize/BinaryReadTransfer.h"
#include "Runtime/Objects/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Objects/Transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace NetworkManagerTest;

namespace
{
// A game object with a transform and a network view, destroyed with the fixture.
class NetworkViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FreshManager();
        m_Object = CreateGameObjectWithComponents("Viewed", {"Transform", "NetworkView"});
        ASSERT_NE(m_Object, nullptr);
        m_View = static_cast<NetworkView*>(m_Object->QueryComponentExactClass(NetworkView::kClassID));
        ASSERT_NE(m_View, nullptr);
    }
    void TearDown() override
    {
        DestroyObjectImmediate(m_Object, false);
        FreshManager();
    }
    NetworkManager& Manager() { return *GetNetworkManagerPtr(); }
    static bool InList(NetworkViewListNode& list, NetworkView* view)
    {
        for (NetworkViewListNode* node = list.First(); node != &list; node = node->Next())
            if (node->GetOwner() == view)
                return true;
        return false;
    }

    GameObject* m_Object = nullptr;
    NetworkView* m_View = nullptr;
};

uint32_t Word(const std::vector<uint8_t>& bytes, size_t offset)
{
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

TEST_F(NetworkViewTest, ResetObservesTheTransformAndTheViewJoinsTheLists)
{
    EXPECT_EQ(m_View->GetObserved(), m_Object->QueryComponentExactClass(ClassID::Transform));
    EXPECT_EQ(m_View->GetClassID(), 148);
    EXPECT_EQ(m_View->GetStateSynchronization(), 1);
    EXPECT_TRUE(InList(Manager().GetAllViews(), m_View));
    EXPECT_TRUE(InList(Manager().GetSynchronizedViews(), m_View));
    EXPECT_FALSE(InList(Manager().GetUnsynchronizedViews(), m_View));
}

TEST_F(NetworkViewTest, ChangingTheModeMovesTheViewOnlyAfterDisableAndEnable)
{
    m_View->SetStateSynchronization(0);
    EXPECT_TRUE(InList(Manager().GetSynchronizedViews(), m_View));
    m_View->SetEnabled(false);
    EXPECT_FALSE(InList(Manager().GetSynchronizedViews(), m_View));
    EXPECT_FALSE(InList(Manager().GetUnsynchronizedViews(), m_View));
    m_View->SetEnabled(true);
    EXPECT_FALSE(InList(Manager().GetSynchronizedViews(), m_View));
    EXPECT_TRUE(InList(Manager().GetUnsynchronizedViews(), m_View));
    m_View->SetStateSynchronization(2);
    m_View->SetEnabled(false);
    m_View->SetEnabled(true);
    EXPECT_TRUE(InList(Manager().GetSynchronizedViews(), m_View));
    EXPECT_FALSE(InList(Manager().GetUnsynchronizedViews(), m_View));
}

TEST_F(NetworkViewTest, ADestroyedViewLeavesEveryList)
{
    GameObject* other = CreateGameObjectWithComponents("Other", {"Transform", "NetworkView"});
    NetworkView* view = static_cast<NetworkView*>(other->QueryComponentExactClass(NetworkView::kClassID));
    ASSERT_TRUE(InList(Manager().GetAllViews(), view));
    DestroyObjectImmediate(other, false);
    int count = 0;
    for (NetworkViewListNode* node = Manager().GetAllViews().First(); node != &Manager().GetAllViews(); node = node->Next())
        ++count;
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(InList(Manager().GetSynchronizedViews(), m_View));
}

class NetworkViewGroup : public NetworkViewTest, public ::testing::WithParamInterface<std::pair<int, bool>>
{
};

TEST_P(NetworkViewGroup, AcceptsOnlyGroupsZeroToThirtyOne)
{
    m_View->SetGroup(5);
    NetworkLogRecorder log;
    m_View->SetGroup(GetParam().first);
    EXPECT_EQ(m_View->GetGroup(), GetParam().second ? GetParam().first : 5);
    EXPECT_EQ(log.Count("Groups must be between 0 and 31."), GetParam().second ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Groups, NetworkViewGroup,
                         ::testing::Values(std::make_pair(0, true), std::make_pair(31, true), std::make_pair(32, false),
                                           std::make_pair(-1, false), std::make_pair(1 << 30, false)));

TEST_F(NetworkViewTest, ScopeBeyondTheBitsIsInScopeAndGapsAreOutOfScope)
{
    EXPECT_TRUE(m_View->IsInScope(0));
    EXPECT_TRUE(m_View->IsInScope(0));
    m_View->SetScopeByIndex(0, false);
    EXPECT_FALSE(m_View->IsInScope(0));
    EXPECT_TRUE(m_View->IsInScope(2));   // grows by two: index 1 is out of scope
    EXPECT_FALSE(m_View->IsInScope(1));
    EXPECT_TRUE(m_View->IsInScope(2));
    NetworkLogRecorder log;
    m_View->SetScopeByIndex(1, true);
    EXPECT_TRUE(m_View->IsInScope(1));
    EXPECT_EQ(log.Count("Scope index 1 is now in scope for"), 1);
    m_View->SetScopeByIndex(6, false);
    EXPECT_EQ(log.Count("New scope index 6 is now out of scope for"), 1);
    EXPECT_FALSE(m_View->IsInScope(6));
    EXPECT_FALSE(m_View->IsInScope(5));
}

TEST_F(NetworkViewTest, SetScopeOfAnUnknownPlayerIsRefused)
{
    NetworkLogRecorder log;
    EXPECT_FALSE(m_View->SetScope(7, false));
    EXPECT_EQ(log.Count("Player index 7 not found when setting scope in network view"), 1);
}

TEST_F(NetworkViewTest, InitialStateBitsGrowOnlyWhenSentAndDisconnectClearsThem)
{
    m_View->SetInitialStateSent(3, false);
    EXPECT_FALSE(m_View->IsInitialStateSent(3));
    m_View->SetInitialStateSent(3, true);
    EXPECT_TRUE(m_View->IsInitialStateSent(3));
    EXPECT_FALSE(m_View->IsInitialStateSent(2));
    NetworkLogRecorder log;
    m_View->SetInitialStateSent(2, true);
    EXPECT_TRUE(m_View->IsInitialStateSent(2));
    EXPECT_EQ(log.Count("Initial state being sent to index 2"), 1);
    EXPECT_FALSE(m_View->IsInitialStateSent(-1));
    Manager().Disconnect(0, false);
    EXPECT_FALSE(m_View->IsInitialStateSent(2));
    EXPECT_FALSE(m_View->IsInitialStateSent(3));
    EXPECT_EQ(m_View->GetOwnerAddress(), NetworkKit::SystemAddress(0u, 0));
}

TEST_F(NetworkViewTest, SetViewIDStoresTheIDAndLogsTheChange)
{
    NetworkLogRecorder log;
    m_View->SetViewID(NetworkViewID::MakeAllocated(12));
    EXPECT_TRUE(m_View->GetViewID() == NetworkViewID::MakeAllocated(12));
    EXPECT_EQ(log.Count("Assigning a view ID: old view ID '"), 1);
    EXPECT_EQ(log.Count("new view ID 'AllocatedID: 12'"), 1);
}

TEST_F(NetworkViewTest, GoldenBytesStoreNoPrefixAndLoadingFromDataAddsTheManagersPrefix)
{
    m_View->SetStateSynchronization(2);
    NetworkViewID scene = NetworkViewID::MakeScene(7);
    scene.SetLevelPrefix(9);
    m_View->SetViewID(scene);
    BinaryWriteTransfer writer(0);
    m_View->TransferWrite(writer);
    const std::vector<uint8_t>& bytes = writer.GetBuffer();
    ASSERT_GE(bytes.size(), 20u);
    const size_t tail = bytes.size() - 20;
    // The behaviour part ends aligned; the view's five words follow it without alignment.
    EXPECT_EQ(tail % 4, 0u);
    EXPECT_EQ(Word(bytes, tail), 2u);                                         // m_StateSynchronization
    EXPECT_EQ(int(Word(bytes, tail + 4)), m_View->GetObserved()->GetInstanceID());   // m_Observed
    EXPECT_EQ(Word(bytes, tail + 8), 0u);
    EXPECT_EQ(Word(bytes, tail + 12), 7u);                                    // m_ID
    EXPECT_EQ(Word(bytes, tail + 16), 1u);                                    // m_Type, no prefix

    struct Case
    {
        int mode;
        uint32_t prefix;
    };
    for (const Case& c : {Case{kAwakeDidLoadFromDisk, 4u}, Case{0, 0u}})
    {
        Manager().SetLevelPrefix(4);
        GameObject* other = CreateGameObjectWithComponents("Loaded", {"Transform", "NetworkView"});
        NetworkView* loaded = static_cast<NetworkView*>(other->QueryComponentExactClass(NetworkView::kClassID));
        std::vector<uint8_t> copy(bytes);
        BinaryReadTransfer reader(copy.data(), copy.size(), 0);
        loaded->TransferRead(reader);
        loaded->AfterLoad(AwakeFromLoadMode(c.mode));
        EXPECT_EQ(loaded->GetStateSynchronization(), 2) << c.mode;
        EXPECT_EQ(loaded->GetViewID().id, 7u) << c.mode;
        EXPECT_EQ(loaded->GetViewID().type, 1u) << c.mode;
        EXPECT_EQ(loaded->GetViewID().levelPrefix, c.prefix) << c.mode;
        BinaryWriteTransfer again(0);
        loaded->TransferWrite(again);
        EXPECT_TRUE(std::equal(again.GetBuffer().end() - 20, again.GetBuffer().end(), bytes.end() - 20)) << c.mode;
        DestroyObjectImmediate(other, false);
    }
}

// A sender and a receiver view, each observing its own transform.
class NetworkViewState : public NetworkViewTest
{
protected:
    void SetUp() override
    {
        NetworkViewTest::SetUp();
        m_Other = CreateGameObjectWithComponents("Receiver", {"Transform", "NetworkView"});
        m_Receiver = static_cast<NetworkView*>(m_Other->QueryComponentExactClass(NetworkView::kClassID));
        m_View->SetViewID(NetworkViewID::MakeAllocated(21));
        m_Receiver->SetViewID(NetworkViewID::MakeAllocated(21));
    }
    void TearDown() override
    {
        DestroyObjectImmediate(m_Other, false);
        NetworkViewTest::TearDown();
    }
    Transform& SenderTransform() { return *static_cast<Transform*>(m_Object->QueryComponentExactClass(ClassID::Transform)); }
    Transform& ReceiverTransform() { return *static_cast<Transform*>(m_Other->QueryComponentExactClass(ClassID::Transform)); }
    // Packs the sender's state (reliable: as a delta against the last sent state) and hands the
    // message to the receiver after reading its header as the manager does.
    bool Transmit(uint8_t messageID)
    {
        NetworkKit::BitStream stream;
        DynamicArray<uint8_t> newState;
        const bool reliable = m_View->GetStateSynchronization() == 1;
        const bool wrote = m_View->PackState(stream, reliable ? &newState : nullptr,
                                             reliable && messageID == 127 ? m_Sent.data() : nullptr, int(m_Sent.size()),
                                             messageID);
        if (reliable)
            m_Sent.swap(newState);
        uint8_t id = 0;
        uint64_t time = 0;
        EXPECT_TRUE(stream.Read(id) && id == NetworkKit::ID_TIMESTAMP);
        EXPECT_TRUE(stream.Read(time) && stream.Read(id) && id == messageID);
        NetworkViewID viewID;
        EXPECT_TRUE(viewID.Read(stream) && viewID == m_View->GetViewID());
        m_Receiver->ReceiveState(stream, NetworkMessageInfo(), messageID);
        return wrote;
    }
    static void ExpectNear(const Transform& a, const Transform& b, float tolerance)
    {
        EXPECT_NEAR(a.GetLocalPosition().x, b.GetLocalPosition().x, tolerance);
        EXPECT_NEAR(a.GetLocalPosition().y, b.GetLocalPosition().y, tolerance);
        EXPECT_NEAR(a.GetLocalPosition().z, b.GetLocalPosition().z, tolerance);
        EXPECT_NEAR(a.GetLocalRotation().x, b.GetLocalRotation().x, tolerance);
        EXPECT_NEAR(a.GetLocalRotation().y, b.GetLocalRotation().y, tolerance);
        EXPECT_NEAR(a.GetLocalRotation().z, b.GetLocalRotation().z, tolerance);
        EXPECT_NEAR(a.GetLocalRotation().w, b.GetLocalRotation().w, tolerance);
        EXPECT_NEAR(a.GetLocalScale().x, b.GetLocalScale().x, tolerance);
        EXPECT_NEAR(a.GetLocalScale().z, b.GetLocalScale().z, tolerance);
    }

    GameObject* m_Other = nullptr;
    NetworkView* m_Receiver = nullptr;
    DynamicArray<uint8_t> m_Sent;
};

TEST_F(NetworkViewState, ReliableDeltasKeepTheReceiverEqualAndUnchangedStatesWriteNothing)
{
    const float s = std::sqrt(0.5f);
    const Quaternionf rotations[] = {Quaternionf(0, 0, 0, 1), Quaternionf(0, s, 0, s), Quaternionf(s, 0, 0, s)};
    ASSERT_TRUE(Transmit(128));
    for (int pass = 0; pass < 12; ++pass)
    {
        SenderTransform().SetLocalTRS(Vector3f(pass * 0.5f, -pass, 3.0f), rotations[pass % 3],
                                      Vector3f(1.0f + (pass % 2), 1, 2));
        EXPECT_TRUE(Transmit(127)) << pass;
        ExpectNear(SenderTransform(), ReceiverTransform(), 1e-5f);
    }
    EXPECT_FALSE(Transmit(127));   // nothing changed: nothing written, the receiver stays
    ExpectNear(SenderTransform(), ReceiverTransform(), 1e-5f);
}

TEST_F(NetworkViewState, AnUpdateBeforeTheInitialStateIsIgnoredByAReliableView)
{
    SenderTransform().SetLocalTRS(Vector3f(4, 5, 6), Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1));
    NetworkLogRecorder log;
    Transmit(127);
    EXPECT_EQ(log.Count("Received state update for view ID AllocatedID: 21 but no initial state has ever been sent. "
                        "Ignoring message."),
              1);
    EXPECT_EQ(ReceiverTransform().GetLocalPosition().x, 0.0f);
    EXPECT_FALSE(m_Receiver->HasReceivedInitialState());
    Transmit(128);
    EXPECT_TRUE(m_Receiver->HasReceivedInitialState());
    EXPECT_NEAR(ReceiverTransform().GetLocalPosition().y, 5.0f, 1e-6f);
}

TEST_F(NetworkViewState, UnreliableStatesArePlainAndAcceptedWithoutAnInitialState)
{
    m_View->SetStateSynchronization(2);
    m_Receiver->SetStateSynchronization(2);
    SenderTransform().SetLocalTRS(Vector3f(-1, 2, -3), Quaternionf(0, 0, 1, 0), Vector3f(2, 2, 2));
    EXPECT_TRUE(Transmit(127));
    ExpectNear(SenderTransform(), ReceiverTransform(), 1e-6f);
    EXPECT_TRUE(Transmit(127));   // the plain form always writes
}

TEST_F(NetworkViewState, ADegenerateRotationBecomesTheIdentity)
{
    m_View->SetStateSynchronization(2);
    m_Receiver->SetStateSynchronization(2);
    NetworkKit::BitStream stream;
    stream.Write(uint8_t(127));
    for (float v : {1.0f, 2.0f, 3.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f})
        stream.Write(v);
    uint8_t id = 0;
    stream.Read(id);
    m_Receiver->ReceiveState(stream, NetworkMessageInfo(), 127);
    EXPECT_EQ(ReceiverTransform().GetLocalRotation().w, 1.0f);
    EXPECT_EQ(ReceiverTransform().GetLocalPosition().z, 3.0f);
}

TEST_F(NetworkViewState, UnsupportedAndMissingObservedComponentsSendOnlyTheHeader)
{
    m_View->SetObserved(m_View);   // a network view is no state source
    NetworkKit::BitStream stream;
    NetworkLogRecorder log;
    EXPECT_FALSE(m_View->PackState(stream, nullptr, nullptr, 0, 128));
    EXPECT_EQ(log.Count("Network View synchronization of  NetworkView is not supported."), 1);
    EXPECT_EQ(stream.GetNumberOfBytesUsed(), 1u + 8u + 1u + 2u);   // time stamp, ID, compact view ID
    m_Receiver->SetObserved(m_Receiver);
    m_Receiver->ReceiveState(stream, NetworkMessageInfo(), 128);
    EXPECT_EQ(log.Count("Received packet but the observed class is not supported"), 1);
    m_Receiver->SetObserved(nullptr);
    m_Receiver->ReceiveState(stream, NetworkMessageInfo(), 128);
    EXPECT_EQ(log.Count("the observed object no longer exists"), 1);
    m_View->SetObserved(nullptr);
    EXPECT_FALSE(m_View->PackState(stream, nullptr, nullptr, 0, 128));
    EXPECT_EQ(stream.GetNumberOfBytesUsed(), 12u);
}

TEST_F(NetworkViewState, TruncatedStatesReadNothingPastTheEnd)
{
    SenderTransform().SetLocalTRS(Vector3f(7, 8, 9), Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1));
    NetworkKit::BitStream full;
    DynamicArray<uint8_t> state;
    m_View->PackState(full, &state, nullptr, 0, 128);
    const unsigned int length = full.GetNumberOfBytesUsed();
    for (unsigned int cut = 12; cut < length; ++cut)
    {
        // An exact-size copy, so that a read past the end shows under ASan.
        std::vector<uint8_t> bytes(full.GetData(), full.GetData() + cut);
        NetworkKit::BitStream stream(bytes.data(), cut, false);
        stream.IgnoreBytes(12);
        m_Receiver->ReceiveState(stream, NetworkMessageInfo(), 128);
        EXPECT_TRUE(std::isfinite(ReceiverTransform().GetLocalPosition().x)) << cut;
    }
}

// A kit client of the test connected to the manager's server and introduced (129 received).
struct IntroducedClient
{
    ScriptedPeer peer{2};
    NetworkKit::SystemAddress server;
    bool ready = false;
    explicit IntroducedClient(NetworkManager& manager)
    {
        server = NetworkKit::SystemAddress("127.0.0.1", uint16_t(manager.GetLocalPort()));
        peer.Peer().Connect("127.0.0.1", server.port, nullptr, 0);
        ready = PumpUntil([&] { return FindPacket(peer, NetworkKit::ID_CONNECTION_REQUEST_ACCEPTED) != nullptr; }, 3000, {&peer});
        peer.SendBytes(RequestClientInit(), server);
        ready = ready && PumpUntil([&] { return FindPacket(peer, ID_CLIENT_INIT) != nullptr; }, 3000, {&peer});
    }
    // The state message IDs received so far (byte 9, after the time stamp).
    std::vector<int> StateIDs() const
    {
        std::vector<int> ids;
        for (const ScriptedPeer::Received& packet : const_cast<ScriptedPeer&>(peer).Log())
            if (packet.bytes.size() > 10 && packet.bytes[0] == NetworkKit::ID_TIMESTAMP &&
                (packet.bytes[9] == ID_STATE_UPDATE || packet.bytes[9] == ID_STATE_INITIAL))
                ids.push_back(packet.bytes[9]);
        return ids;
    }
};

TEST_F(NetworkViewTest, AServerSendsANewPlayerTheInitialStateThenUpdatesAndRefusesForeignStates)
{
    ASSERT_EQ(Manager().InitializeServer(8, 0, false), 0);
    Manager().SetSendRate(100.0f);
    m_View->SetViewID(NetworkViewID::MakeAllocated(1));
    IntroducedClient client(Manager());
    ASSERT_TRUE(client.ready);
    ASSERT_TRUE(PumpUntil([&] { return !client.StateIDs().empty(); }, 3000, {&client.peer}));
    EXPECT_EQ(client.StateIDs().front(), ID_STATE_INITIAL);
    // Nothing changed: no update follows.
    PumpUntil([] { return false; }, 100, {&client.peer});
    EXPECT_EQ(client.StateIDs().size(), 1u);
    static_cast<Transform*>(m_Object->QueryComponentExactClass(ClassID::Transform))
        ->SetLocalTRS(Vector3f(1, 2, 3), Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1));
    ASSERT_TRUE(PumpUntil([&] { return client.StateIDs().size() >= 2; }, 3000, {&client.peer}));
    EXPECT_EQ(client.StateIDs(), (std::vector<int>{ID_STATE_INITIAL, ID_STATE_UPDATE}));

    // The client does not own the server's view: its state is refused and the client dropped.
    NetworkLogRecorder log;
    NetworkKit::BitStream forged;
    Transform& transform = *static_cast<Transform*>(m_Object->QueryComponentExactClass(ClassID::Transform));
    transform.SetLocalTRS(Vector3f(9, 9, 9), Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1));
    m_View->PackState(forged, nullptr, nullptr, 0, ID_STATE_UPDATE);
    transform.SetLocalTRS(Vector3f(1, 2, 3), Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1));
    client.peer.Send(forged, client.server);
    ASSERT_TRUE(PumpUntil([&] { return log.Has("Malformed message"); }, 3000, {&client.peer}));
    EXPECT_TRUE(PumpUntil([&] { return Manager().GetConnectionCount() == 0; }, 3000, {&client.peer}));
    EXPECT_EQ(transform.GetLocalPosition().x, 1.0f);
}
} // namespace
