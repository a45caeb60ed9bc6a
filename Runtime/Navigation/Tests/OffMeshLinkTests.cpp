// The off-mesh link component over two floors with a gap: run-time and baked connections, their
// activation, cost and area, re-creation when the ends move, refused connections, occupancy,
// agents kept on a re-created link, the stored form, and references that outlive the mesh.

#include "Runtime/Navigation/Tests/NavComponentTestSupport.h"

#include "Runtime/Navigation/NavMesh/DynamicLinkTable.h"
#include "Runtime/Navigation/NavMesh/OffMeshConnections.h"

using namespace navcomponent;

namespace
{
const Vector3f kStart(5.5f, 0.0f, 4.0f);
const Vector3f kEnd(8.5f, 0.0f, 4.0f);

class OffMeshLinkWorld : public NavWorld
{
protected:
    void SetUp() override
    {
        NavWorld::SetUp();
        LoadScene(GapFloors());
    }
    const RuntimeOffMeshConnection* Connection(const OffMeshLink& link) const
    {
        return FindRuntimeOffMeshConnection(Mesh(), link.GetDynamicConnection());
    }
    static Transform& EndOf(OffMeshLink& link) { return *link.GetEndTransform(); }
};

TEST_F(OffMeshLinkWorld, AnActiveLinkNearTheSurfaceAddsAConnectionOwnedByIt)
{
    GameObject* go = MakeObject("Link", Vector3f(0, 0, 0));
    go->Activate(false);
    OffMeshLink* link = Add<OffMeshLink>(*go);
    link->SetStartTransform(MakeObject("A", kStart)->QueryComponent<Transform>());
    link->SetEndTransform(MakeObject("B", kEnd)->QueryComponent<Transform>());
    link->SetCostOverride(3.0f);
    go->Activate(true);
    ASSERT_NE(0u, link->GetDynamicConnection());
    const RuntimeOffMeshConnection* connection = Connection(*link);
    ASSERT_NE(nullptr, connection);
    EXPECT_EQ(uint32_t(link->GetInstanceID()), connection->userValue);
    EXPECT_EQ(3.0f, connection->costOverride);
    EXPECT_EQ(1, connection->bidirectional);
    EXPECT_NE(-1, link->GetManagerIndex());
    // A live change of the cost reaches the connection.
    link->SetCostOverride(5.0f);
    EXPECT_EQ(5.0f, Connection(*link)->costOverride);
    link->SetCostOverride(std::nanf(""));
    EXPECT_EQ(5.0f, link->GetCostOverride());
}

TEST_F(OffMeshLinkWorld, TheNotWalkableAreaHasNoConnection)
{
    OffMeshLink* link = MakeLink(kStart, kEnd, false);
    link->SetNavMeshLayer(NavMeshLayers::kNotWalkableLayer);
    link->SetEnabled(true);
    EXPECT_EQ(0u, link->GetDynamicConnection());

    OffMeshLink* live = MakeLink(kStart + Vector3f(0, 0, 1), kEnd + Vector3f(0, 0, 1));
    const NavMeshPolyRef ref = live->GetDynamicConnection();
    ASSERT_NE(0u, ref);
    live->SetNavMeshLayer(NavMeshLayers::kNotWalkableLayer);
    EXPECT_EQ(0u, live->GetDynamicConnection());
    EXPECT_EQ(nullptr, FindRuntimeOffMeshConnection(Mesh(), ref));
    // Another area re-creates it, with the area's low byte.
    live->SetNavMeshLayer(0x103);
    ASSERT_NE(0u, live->GetDynamicConnection());
    EXPECT_EQ(3, Connection(*live)->area);
}

struct MoveCase
{
    float distance;
    bool recreated;
};

class OffMeshLinkMoves : public OffMeshLinkWorld, public ::testing::WithParamInterface<MoveCase>
{
};

TEST_P(OffMeshLinkMoves, AnEndMovedByTheConnectionRadiusRecreatesTheConnection)
{
    OffMeshLink* link = MakeLink(kStart, kEnd);
    link->SetAutoUpdatePositions(true);
    const NavMeshPolyRef before = link->GetDynamicConnection();
    ASSERT_NE(0u, before);
    ASSERT_EQ(0.5f, Connection(*link)->radius);
    EndOf(*link).SetPosition(kEnd + Vector3f(GetParam().distance, 0, 0));
    Frame();
    EXPECT_EQ(GetParam().recreated, link->GetDynamicConnection() != before);
    ASSERT_NE(0u, link->GetDynamicConnection());
    EXPECT_EQ(GetParam().recreated ? kEnd.x + GetParam().distance : kEnd.x, Connection(*link)->endPos[0]);
}

INSTANTIATE_TEST_SUITE_P(Radius, OffMeshLinkMoves,
                         ::testing::Values(MoveCase{0.0f, false}, MoveCase{0.49f, false}, MoveCase{0.5f, true},
                                           MoveCase{1.5f, true}));

TEST_F(OffMeshLinkWorld, EndsThatMoveEveryFrameRecreateTheConnectionEachFrame)
{
    OffMeshLink* link = MakeLink(kStart, kEnd);
    link->SetAutoUpdatePositions(true);
    NavMeshPolyRef previous = link->GetDynamicConnection();
    for (int frame = 1; frame <= 5; ++frame)
    {
        EndOf(*link).SetPosition(kEnd + Vector3f(0, 0, 0.6f * frame));
        Frame();
        EXPECT_NE(previous, link->GetDynamicConnection()) << frame;
        EXPECT_NE(0u, link->GetDynamicConnection()) << frame;
        previous = link->GetDynamicConnection();
    }
    // Standing ends leave it alone; without auto update a moved end waits for the link to be dirty.
    Frame();
    EXPECT_EQ(previous, link->GetDynamicConnection());
    link->SetAutoUpdatePositions(false);
    EndOf(*link).SetPosition(kEnd);
    Frame();
    EXPECT_EQ(previous, link->GetDynamicConnection());
    link->ResetDynamicConnection();
    Frame();
    ASSERT_NE(0u, link->GetDynamicConnection());
    EXPECT_EQ(kEnd.z, Connection(*link)->endPos[2]);
}

TEST_F(OffMeshLinkWorld, BiDirectionalReachesTheMeshOnlyWithTheNextUpdate)
{
    OffMeshLink* link = MakeLink(kStart, kEnd);
    const NavMeshPolyRef ref = link->GetDynamicConnection();
    const uint32_t counter = Mesh()->GetChangeCounter();
    link->SetBiDirectional(false);
    EXPECT_EQ(ref, link->GetDynamicConnection());
    EXPECT_EQ(1, Connection(*link)->bidirectional);
    EXPECT_EQ(counter, Mesh()->GetChangeCounter());
    link->UpdatePositions();
    ASSERT_NE(0u, link->GetDynamicConnection());
    EXPECT_EQ(0, Connection(*link)->bidirectional);
}

TEST_F(OffMeshLinkWorld, DeactivatingRemovesTheRunTimeConnectionAndActivatingRestoresIt)
{
    OffMeshLink* link = MakeLink(kStart, kEnd);
    const NavMeshPolyRef ref = link->GetDynamicConnection();
    link->SetActivated(false);
    EXPECT_EQ(0u, link->GetDynamicConnection());
    EXPECT_EQ(nullptr, FindRuntimeOffMeshConnection(Mesh(), ref));
    link->SetActivated(true);
    EXPECT_NE(0u, link->GetDynamicConnection());
    EXPECT_NE(nullptr, Connection(*link));
}

TEST_F(OffMeshLinkWorld, ARefusedConnectionIsRetriedWhenDirtyOrEveryFrameWithAutoUpdate)
{
    LogRecorder log;
    const Vector3f offMesh(8.5f, 0.0f, 30.0f);
    OffMeshLink* link = MakeLink(kStart, offMesh);
    OffMeshLink* following = MakeLink(kStart + Vector3f(0, 0, 1), offMesh);
    following->SetAutoUpdatePositions(true);
    EXPECT_EQ(0u, link->GetDynamicConnection());
    EXPECT_EQ(0u, following->GetDynamicConnection());
    // Loading left both dirty: the first frame retries them, in vain.
    Frame();
    EXPECT_EQ(0u, link->GetDynamicConnection());
    EXPECT_FALSE(link->IsDirty());
    EXPECT_TRUE(log.Messages().empty());

    EndOf(*link).SetPosition(kEnd);
    EndOf(*following).SetPosition(kEnd + Vector3f(0, 0, 1));
    Frame();
    EXPECT_EQ(0u, link->GetDynamicConnection()) << "not dirty, not following";
    EXPECT_NE(0u, following->GetDynamicConnection());
    link->ResetDynamicConnection();
    Frame();
    EXPECT_NE(0u, link->GetDynamicConnection());
    EXPECT_TRUE(log.Messages().empty());
}

// A baked connection across the gap, and links standing for it.
class BakedLinkWorld : public NavWorld
{
protected:
    void SetUp() override
    {
        NavWorld::SetUp();
        NavTileWriterInput grid = GapFloors();
        NavTileWriterConnection baked;
        baked.start = kStart;
        baked.end = kEnd;
        baked.bidirectional = true;
        grid.tiles[0].connections.push_back(baked);
        LoadScene(grid);
        bakedRef = OffMeshConnectionReference(Mesh(), 0, 0);
        ASSERT_NE(0u, bakedRef);
    }
    OffMeshLink* MakeBakedLink(NavMeshPolyRef ref)
    {
        GameObject* go = MakeObject("Baked", Vector3f(0, 0, 0));
        go->Activate(false);
        OffMeshLink* link = Add<OffMeshLink>(*go);
        link->SetStartTransform(MakeObject("A", kStart)->QueryComponent<Transform>());
        link->SetEndTransform(MakeObject("B", kEnd)->QueryComponent<Transform>());
        link->SetBakedConnectionRef(ref);
        link->SetCostOverride(4.0f);
        link->SetActivated(false);
        link->SetActivated(true);
        go->Activate(true);
        return link;
    }
    bool Usable() const
    {
        NavMeshQueryFilter filter;
        InitNavMeshQueryFilter(filter);
        return PolygonPassesFilter(*Mesh(), bakedRef, filter);
    }
    NavMeshPolyRef bakedRef = 0;
};

TEST_F(BakedLinkWorld, ABakedLinkOwnsItsConnectionAndDisablingLeavesItUsable)
{
    OffMeshLink* link = MakeBakedLink(bakedRef);
    uint32_t owner = 0;
    uint16_t type = 0;
    bool active = false;
    ASSERT_TRUE(GetOffMeshConnectionInfo(Mesh(), bakedRef, owner, type, active));
    EXPECT_EQ(uint32_t(link->GetInstanceID()), owner);
    EXPECT_TRUE(active);
    EXPECT_EQ(0u, link->GetDynamicConnection());

    link->SetActivated(false);
    EXPECT_FALSE(Usable());
    link->SetActivated(true);
    EXPECT_TRUE(Usable());

    // After UpdatePositions the link works through a run-time connection and the baked one is
    // off; disabling re-applies the activation to the baked one.
    link->UpdatePositions();
    EXPECT_NE(0u, link->GetDynamicConnection());
    EXPECT_FALSE(Usable());
    link->SetEnabled(false);
    EXPECT_TRUE(Usable());
    EXPECT_EQ(0u, link->GetDynamicConnection());
    EXPECT_EQ(-1, link->GetManagerIndex());
}

TEST_F(BakedLinkWorld, AReferenceTheMeshDoesNotKnowAppliesNothing)
{
    // The same connection index under another salt.
    const NavMeshPolyRef unknown = bakedRef ^ (1u << 31);
    OffMeshLink* link = MakeBakedLink(unknown);
    uint32_t owner = 0;
    uint16_t type = 0;
    bool active = false;
    ASSERT_TRUE(GetOffMeshConnectionInfo(Mesh(), bakedRef, owner, type, active));
    EXPECT_EQ(0u, owner);
    EXPECT_TRUE(active);
    uint32_t value = 0;
    EXPECT_TRUE(NavMeshStatusFailed(GetOffMeshConnectionUserValue(Mesh(), unknown, value)));
    EXPECT_EQ(0u, link->GetDynamicConnection());
}

TEST_F(OffMeshLinkWorld, ALinkNeverRemovesAnotherLinksConnection)
{
    OffMeshLink* first = MakeLink(kStart, kEnd);
    const NavMeshPolyRef stale = first->GetDynamicConnection();
    first->SetEnabled(false);
    EXPECT_EQ(0u, first->GetDynamicConnection());
    OffMeshLink* second = MakeLink(kStart + Vector3f(0, 0, 1), kEnd + Vector3f(0, 0, 1));
    first->SetEnabled(true);
    ASSERT_NE(0u, second->GetDynamicConnection());
    ASSERT_NE(0u, first->GetDynamicConnection());
    // The first reference names nothing now, whichever pool item the second took.
    RemoveRuntimeOffMeshConnection(Mesh(), stale);
    EXPECT_NE(nullptr, Connection(*second));
    EXPECT_NE(nullptr, Connection(*first));
    first->SetEnabled(false);
    EXPECT_NE(nullptr, Connection(*second));

    // An unloaded mesh takes the connections along: the link forgets its reference.
    const NavMeshPolyRef kept = second->GetDynamicConnection();
    manager.UnloadNavMesh();
    EXPECT_EQ(0u, second->GetDynamicConnection());
    (void)kept;
}

TEST_F(OffMeshLinkWorld, OccupiedWhileAnAgentCrossesAndTheAgentStaysOnARecreatedLink)
{
    OffMeshLink* link = MakeLink(kStart, kEnd);
    link->SetAutoUpdatePositions(true);
    NavMeshAgent* agent = MakeAgent(Vector3f(2, 0, 4));
    ASSERT_GE(agent->GetCrowdIndex(), 0);
    ASSERT_TRUE(agent->SetDestination(Vector3f(12, 0, 4)));
    EXPECT_FALSE(link->GetOccupied());
    int frame = 0;
    while (!agent->IsOnOffMeshLink() && frame < 300)
    {
        Frame();
        ++frame;
    }
    ASSERT_TRUE(agent->IsOnOffMeshLink()) << "never reached the link";
    EXPECT_TRUE(link->GetOccupied());
    EXPECT_EQ(link->GetDynamicConnection(), Crowd().GetTraversal(agent->GetCrowdIndex())->link);

    // The end moves by more than the radius: the connection is re-created and the agent crosses on.
    EndOf(*link).SetPosition(kEnd + Vector3f(0, 0, 0.75f));
    const NavMeshPolyRef old = link->GetDynamicConnection();
    Frame();
    ASSERT_NE(old, link->GetDynamicConnection());
    ASSERT_TRUE(agent->IsOnOffMeshLink());
    EXPECT_EQ(link->GetDynamicConnection(), Crowd().GetTraversal(agent->GetCrowdIndex())->link);
    for (int i = 0; i < 300 && agent->IsOnOffMeshLink(); ++i)
        Frame();
    EXPECT_FALSE(agent->IsOnOffMeshLink());
    Frames(2);
    EXPECT_FALSE(link->GetOccupied());
    EXPECT_GT(Position(*agent).x, 8.0f) << "landed on the far floor";
}

TEST_F(OffMeshLinkWorld, AnAgentOnALinkKeepsItWhenTheTilesAreRecarved)
{
    OffMeshLink* link = MakeLink(kStart, kEnd);
    NavMeshAgent* agent = MakeAgent(Vector3f(2, 0, 4));
    ASSERT_TRUE(agent->SetDestination(Vector3f(12, 0, 4)));
    for (int frame = 0; frame < 300 && !agent->IsOnOffMeshLink(); ++frame)
        Frame();
    ASSERT_TRUE(agent->IsOnOffMeshLink());
    CountingCarving carving;
    carving.recarve = true;
    manager.SetCarving(&carving);
    Frame();
    manager.SetCarving(nullptr);
    EXPECT_EQ(1, carving.updates);
    ASSERT_NE(nullptr, Connection(*link)) << "re-created after the carving dropped the connections";
    ASSERT_TRUE(agent->IsOnOffMeshLink());
    EXPECT_EQ(link->GetDynamicConnection(), Crowd().GetTraversal(agent->GetCrowdIndex())->link);
    for (int i = 0; i < 300 && Position(*agent).x < 8.0f; ++i)
        Frame();
    EXPECT_GT(Position(*agent).x, 8.0f);
}

TEST_F(OffMeshLinkWorld, DestroyingAnEndWhileAnAgentCrossesLeavesNothingDangling)
{
    OffMeshLink* link = MakeLink(kStart, kEnd);
    link->SetAutoUpdatePositions(true);
    NavMeshAgent* agent = MakeAgent(Vector3f(2, 0, 4));
    ASSERT_TRUE(agent->SetDestination(Vector3f(12, 0, 4)));
    for (int frame = 0; frame < 300 && !agent->IsOnOffMeshLink(); ++frame)
        Frame();
    ASSERT_TRUE(agent->IsOnOffMeshLink());
    DestroyGameObjectHierarchy(EndOf(*link).GetGameObject());
    Frames(5);
    const NavMeshPolyRef ref = link->GetDynamicConnection();
    DestroyGameObjectHierarchy(link->GetGameObject());
    EXPECT_EQ(nullptr, FindRuntimeOffMeshConnection(Mesh(), ref));
    Frames(120);
    EXPECT_FALSE(agent->IsOnOffMeshLink());
}

TEST(OffMeshLinkForm, GoldenBytesAndTypeTree)
{
    StoredBytes golden;
    golden.Ref(0).U8(0).Align();                   // the behaviour part: no game object, disabled
    golden.U32(3).Ref(0).Ref(0).U32(0x1234).F32(2.5f);  // layer, start, end, baked reference, cost
    golden.U8(0).U8(1).U8(1);                        // bi-directional, activated, auto update
    Owned<OffMeshLink> link(Produce<OffMeshLink>());
    ASSERT_TRUE(ReadObjectBytes(*link, golden.data));
    EXPECT_EQ(3u, link->GetNavMeshLayer());
    EXPECT_EQ(0x1234u, link->GetBakedConnectionRef());
    EXPECT_EQ(2.5f, link->GetCostOverride());
    EXPECT_FALSE(link->GetBiDirectional());
    EXPECT_TRUE(link->GetActivated());
    EXPECT_TRUE(link->GetAutoUpdatePositions());
    EXPECT_EQ(golden.data, WriteObjectBytes(*link));

    TypeTree tree;
    GenerateTypeTree(*link, tree, 0);
    EXPECT_EQ(2, tree.version);
    const TypeTree* baked = FindTypeTreeByPath(tree, "m_BakedConnectionRef");
    ASSERT_NE(nullptr, baked);
    EXPECT_EQ(1u, baked->metaFlags & 0x1F);
    EXPECT_EQ(std::string("unsigned int"), baked->type.c_str());
    EXPECT_EQ(nullptr, FindTypeTreeByPath(tree, "m_DtPolyRef"));

    // A damaged cost means no override.
    StoredBytes damaged;
    damaged.Ref(0).U8(1).Align().U32(0).Ref(0).Ref(0).U32(0).U32(0x7FC00000u).U8(1).U8(1).U8(0);
    Owned<OffMeshLink> repaired(Produce<OffMeshLink>());
    ASSERT_TRUE(ReadObjectBytes(*repaired, damaged.data));
    EXPECT_EQ(-1.0f, repaired->GetCostOverride());
}

TEST(OffMeshLinkForm, ANewLinkHasTheDefaults)
{
    Owned<OffMeshLink> link(Produce<OffMeshLink>());
    EXPECT_TRUE(link->GetEnabled());
    EXPECT_EQ(0u, link->GetNavMeshLayer());
    EXPECT_EQ(-1.0f, link->GetCostOverride());
    EXPECT_TRUE(link->GetBiDirectional());
    EXPECT_TRUE(link->GetActivated());
    EXPECT_FALSE(link->GetAutoUpdatePositions());
    EXPECT_EQ(-1, link->GetManagerIndex());
    EXPECT_FALSE(link->GetOccupied());
}
} // namespace
