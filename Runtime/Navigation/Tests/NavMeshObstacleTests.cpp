// The obstacle component: its stored form and clamps, the crowd obstacle of an avoidance obstacle
// (position, scaled shape, velocity, agents steering round it), and carving through the
// navigation manager: thresholds for moves, turns and growth, tiles restored to their baked bytes
// when carving stops, links and agents refreshed after a re-carve, and damaged transforms.

#include "Runtime/Navigation/Tests/NavComponentTestSupport.h"

#include "Runtime/Navigation/NavMesh/NavMeshQuery.h"
#include "Runtime/Navigation/NavMeshObstacle.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifiers.h"

using namespace navcomponent;

namespace
{
const float kObstacleNaN = std::numeric_limits<float>::quiet_NaN();

TEST(NavMeshObstacleForm, DefaultsGoldenBytesAndMessageMask)
{
    Owned<NavMeshObstacle> obstacle(Produce<NavMeshObstacle>());
    obstacle->Reset();
    StoredBytes golden;
    // The behaviour's game object and enabled byte, then the four fields with no alignment after
    // the last one.
    golden.Ref(0).U8(1).Align();
    golden.F32(0.5f).F32(2.0f).F32(0.0f).U8(0);
    EXPECT_EQ(golden.data, WriteObjectBytes(*obstacle));
    EXPECT_EQ(uint32_t(kNavigationObstacleMask), obstacle->GetMessageMask());
    EXPECT_EQ(NavMeshObstacle::kRefreshNeeded, obstacle->GetChangeFlags());
    EXPECT_EQ(-1, obstacle->GetCrowdIndex());
    EXPECT_EQ(-1, obstacle->GetCarveIndex());

    StoredBytes stored;
    stored.Ref(0).U8(1).Align();
    stored.F32(1.25f).F32(3.0f).F32(0.5f).U8(1);
    ASSERT_TRUE(ReadObjectBytes(*obstacle, stored.data));
    EXPECT_EQ(1.25f, obstacle->GetRadius());
    EXPECT_EQ(3.0f, obstacle->GetHeight());
    EXPECT_EQ(0.5f, obstacle->GetCarvingMoveThreshold());
    EXPECT_TRUE(obstacle->GetCarving());
    EXPECT_EQ(stored.data, WriteObjectBytes(*obstacle));

    // Damaged and out-of-range stored values.
    StoredBytes damaged;
    damaged.Ref(0).U8(1).Align();
    damaged.U32(0x7FC00000u).F32(-4.0f).U32(0x7F800000u).U8(0);
    ASSERT_TRUE(ReadObjectBytes(*obstacle, damaged.data));
    EXPECT_EQ(0.5f, obstacle->GetRadius());
    EXPECT_EQ(NavMeshObstacle::kMinSize, obstacle->GetHeight());
    EXPECT_EQ(0.0f, obstacle->GetCarvingMoveThreshold());
}

struct ObstacleClampCase
{
    const char* name;
    std::function<void(NavMeshObstacle&, float)> set;
    std::function<float(const NavMeshObstacle&)> get;
    float value;
    float expected;
};

class NavMeshObstacleClamps : public ::testing::TestWithParam<ObstacleClampCase>
{
};

TEST_P(NavMeshObstacleClamps, SettersClampAndRefuseNonFiniteValues)
{
    const ObstacleClampCase& c = GetParam();
    Owned<NavMeshObstacle> obstacle(Produce<NavMeshObstacle>());
    obstacle->Reset();
    c.set(*obstacle, c.value);
    EXPECT_EQ(c.expected, c.get(*obstacle));
    c.set(*obstacle, kObstacleNaN);
    EXPECT_EQ(c.expected, c.get(*obstacle));
    c.set(*obstacle, std::numeric_limits<float>::infinity());
    EXPECT_EQ(c.expected, c.get(*obstacle));
}

const auto kSetRadius = [](NavMeshObstacle& o, float v) { o.SetRadius(v); };
const auto kGetRadius = [](const NavMeshObstacle& o) { return o.GetRadius(); };
const auto kSetHeight = [](NavMeshObstacle& o, float v) { o.SetHeight(v); };
const auto kGetHeight = [](const NavMeshObstacle& o) { return o.GetHeight(); };
const auto kSetThreshold = [](NavMeshObstacle& o, float v) { o.SetCarvingMoveThreshold(v); };
const auto kGetThreshold = [](const NavMeshObstacle& o) { return o.GetCarvingMoveThreshold(); };

INSTANTIATE_TEST_SUITE_P(
    Fields, NavMeshObstacleClamps,
    ::testing::Values(ObstacleClampCase{"NegativeRadius", kSetRadius, kGetRadius, -1.0f, 0.00001f},
                      ObstacleClampCase{"Radius", kSetRadius, kGetRadius, 1.5f, 1.5f},
                      ObstacleClampCase{"ZeroHeight", kSetHeight, kGetHeight, 0.0f, 0.00001f},
                      ObstacleClampCase{"NegativeThreshold", kSetThreshold, kGetThreshold, -1.0f, 0.0f},
                      ObstacleClampCase{"Threshold", kSetThreshold, kGetThreshold, 2.0f, 2.0f}),
    [](const ::testing::TestParamInfo<ObstacleClampCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Avoidance

class ObstacleWorld : public NavWorld
{
protected:
    void SetUp() override
    {
        NavWorld::SetUp();
        LoadScene(OpenFloor());
    }
    NavMeshObstacle* MakeObstacle(const Vector3f& position, bool carve = false, float threshold = 0.0f)
    {
        GameObject* go = MakeObject("Obstacle", position);
        go->Activate(false);
        NavMeshObstacle* obstacle = Add<NavMeshObstacle>(*go);
        obstacle->SetRadius(1.0f);
        obstacle->SetHeight(1.0f);
        obstacle->SetCarving(carve);
        obstacle->SetCarvingMoveThreshold(threshold);
        go->Activate(true);
        return obstacle;
    }
    static Transform& TransformOf(Component& c) { return *c.GetGameObject().QueryComponent<Transform>(); }
    const CrowdObstacle* Slot(const NavMeshObstacle& o) const { return Crowd().GetObstacle(o.GetCrowdIndex()); }
    CarvingManager& Carving() const { return *manager.GetCarvingManager(); }
    // Whether a polygon of the scene's mesh lies under (x, z).
    bool Walkable(float x, float z) const
    {
        const NavMeshQuery* query = manager.GetNavQuery();
        NavMeshQueryFilter filter;
        InitNavMeshQueryFilter(filter);
        const float centre[3] = {x, 0, z}, extents[3] = {0.05f, 1.0f, 0.05f};
        NavMeshPolyRef ref = 0;
        float nearest[3];
        query->NearestPolygon(centre, extents, &filter, &ref, nearest);
        return ref != 0 && std::fabs(nearest[0] - x) < 1e-3f && std::fabs(nearest[2] - z) < 1e-3f;
    }
    // A tile's bytes without its link pool, which the mesh fills at attach with references that
    // carry the slot's salt (a restored tile has a new one).
    static std::vector<uint8_t> BytesOf(const NavMeshTile* tile)
    {
        std::vector<uint8_t> bytes(tile->data, tile->data + tile->dataSize);
        const NavTileSectionOffsets s = NavTileSections(*tile->header);
        std::fill(bytes.begin() + std::ptrdiff_t(s.links), bytes.begin() + std::ptrdiff_t(s.detailMeshes), uint8_t(0));
        return bytes;
    }
    // The tile of slot 0 as the asset's baked data loads it.
    std::vector<uint8_t> BakedTile() const
    {
        MeshPtr fresh = LoadSet(std::vector<uint8_t>(asset->GetMeshData().data(),
                                                     asset->GetMeshData().data() + asset->GetMeshData().size()));
        return BytesOf(fresh->TileAtIndex(0));
    }
public:
    static size_t FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
    {
        size_t i = 0;
        while (i < a.size() && i < b.size() && a[i] == b[i])
            ++i;
        return i;
    }
    std::vector<uint8_t> CurrentTile() const { return BytesOf(Mesh()->TileAtIndex(0)); }
};

TEST_F(ObstacleWorld, AnAvoidanceObstacleJoinsTheCrowdWithItsPositionShapeAndVelocity)
{
    NavMeshObstacle* obstacle = MakeObstacle(Vector3f(6, 0, 7));
    ASSERT_NE(-1, obstacle->GetCrowdIndex());
    EXPECT_EQ(-1, obstacle->GetCarveIndex());
    const CrowdObstacle* slot = Slot(*obstacle);
    EXPECT_EQ(6.0f, slot->position[0]);
    EXPECT_EQ(7.0f, slot->position[2]);
    EXPECT_EQ(1.0f, slot->radius);
    EXPECT_EQ(1.0f, slot->height);

    // Scaled by 2: radius and height double with the one scale change.
    TransformOf(*obstacle).SetLocalScale(Vector3f(2, 2, 2));
    EXPECT_EQ(2.0f, Slot(*obstacle)->radius);
    EXPECT_EQ(2.0f, Slot(*obstacle)->height);
    TransformOf(*obstacle).SetPosition(Vector3f(9, 0, 3));
    EXPECT_EQ(9.0f, Slot(*obstacle)->position[0]);
    EXPECT_EQ(3.0f, Slot(*obstacle)->position[2]);

    obstacle->SetVelocity(Vector3f(1, 0, -2));
    EXPECT_EQ(1.0f, Slot(*obstacle)->velocity[0]);
    EXPECT_EQ(-2.0f, Slot(*obstacle)->velocity[2]);
    // A rigid body's velocity change arrives as a message with the new velocity.
    Vector3f fromPhysics(-3, 0, 0.5f);
    MessageData data(kMessageParamVelocityChange, reinterpret_cast<intptr_t>(&fromPhysics));
    obstacle->GetGameObject().SendMessage(Messages::OnDidVelocityChange, data);
    EXPECT_EQ(-3.0f, Slot(*obstacle)->velocity[0]);
    EXPECT_EQ(0.5f, Slot(*obstacle)->velocity[2]);
    EXPECT_NE(0u, obstacle->GetGameObject().GetMessageMask() & kNavigationObstacleMask);

    // Disabled: the slot goes; enabled again: it comes back.
    obstacle->SetEnabled(false);
    EXPECT_EQ(-1, obstacle->GetCrowdIndex());
    EXPECT_EQ(0, Crowd().GetObstaclesInUse());
    obstacle->SetEnabled(true);
    EXPECT_NE(-1, obstacle->GetCrowdIndex());
}

TEST_F(ObstacleWorld, AgentsWalkingIntoAMovingObstaclePassAroundIt)
{
    NavMeshAgent* agent = MakeAgent(Vector3f(1, 0, 8));
    ASSERT_TRUE(agent->SetDestination(Vector3f(15, 0, 8)));
    // Coming the other way along the agent's line.
    NavMeshObstacle* obstacle = MakeObstacle(Vector3f(12, 0, 8));
    obstacle->SetVelocity(Vector3f(-1, 0, 0));
    float closest = 1e9f;
    for (int frame = 0; frame < 480; ++frame)
    {
        Transform& t = TransformOf(*obstacle);
        const Vector3f p = t.GetPosition();
        if (p.x > 2.0f)
            t.SetPosition(p + Vector3f(-1.0f / 60.0f, 0, 0));
        else
            obstacle->SetVelocity(Vector3f(0, 0, 0));
        Frame();
        const Vector3f d = Position(*agent) - TransformOf(*obstacle).GetPosition();
        closest = std::min(closest, std::sqrt(d.x * d.x + d.z * d.z));
    }
    // Agent radius 0.5 + obstacle radius 1: never ran through it, and still got there.
    EXPECT_GT(closest, 1.2f);
    EXPECT_LT(Magnitude(Position(*agent) - Vector3f(15, 0, 8)), 0.5f);
}

// ---------------------------------------------------------------------------------------------
// Carving

TEST_F(ObstacleWorld, ACarvingObstacleCutsTheMeshAndStoppingCarvingRestoresTheBakedTile)
{
    const std::vector<uint8_t> baked = BakedTile();
    ASSERT_EQ(baked, CurrentTile());
    NavMeshObstacle* obstacle = MakeObstacle(Vector3f(8, 0, 8), true);
    EXPECT_EQ(-1, obstacle->GetCrowdIndex()) << "a carver is not avoided as a cylinder";
    ASSERT_NE(-1, obstacle->GetCarveIndex());
    EXPECT_TRUE(Walkable(8, 8));
    Frame();
    EXPECT_EQ(1, Carving().GetLastRestoredTileCount());
    // Box (1, 1, 1) grown by the agent radius 0.5: [6.5, 9.5] in x and z is cut.
    EXPECT_FALSE(Walkable(8, 8));
    EXPECT_FALSE(Walkable(6.6f, 9.4f));
    EXPECT_TRUE(Walkable(6.3f, 8));
    EXPECT_NE(baked, CurrentTile());
    Frame();
    EXPECT_EQ(0, Carving().GetLastRestoredTileCount()) << "nothing moved";

    obstacle->SetCarving(false);
    EXPECT_NE(-1, obstacle->GetCrowdIndex()) << "back in the crowd";
    EXPECT_EQ(-1, obstacle->GetCarveIndex());
    Frame();
    EXPECT_EQ(1, Carving().GetLastRestoredTileCount());
    EXPECT_EQ(baked, CurrentTile()) << FirstDifference(baked, CurrentTile()) << " of " << baked.size();
    EXPECT_TRUE(Walkable(8, 8));

    // Carving again, then the component removed: its tiles come back too.
    obstacle->SetCarving(true);
    Frame();
    EXPECT_FALSE(Walkable(8, 8));
    const int id = obstacle->GetGameObject().GetInstanceID();
    DestroyObjectImmediateWithRules(obstacle, false);
    EXPECT_TRUE(Carving().GetRecords().empty());
    Frame();
    EXPECT_EQ(baked, CurrentTile());
    EXPECT_NE(nullptr, InstanceIDToObjectOfClass<GameObject>(id));
}

struct RecarveCase
{
    const char* name;
    float threshold;
    std::function<void(Transform&)> change;
    bool recarved;
};

class ObstacleRecarve : public ObstacleWorld, public ::testing::WithParamInterface<RecarveCase>
{
};

TEST_P(ObstacleRecarve, ChangesPastTheThresholdReCarve)
{
    const RecarveCase& c = GetParam();
    NavMeshObstacle* obstacle = MakeObstacle(Vector3f(8, 0, 8), true, c.threshold);
    Frame();
    ASSERT_EQ(1, Carving().GetLastRestoredTileCount());
    c.change(TransformOf(*obstacle));
    Frame();
    EXPECT_EQ(c.recarved ? 1 : 0, Carving().GetLastRestoredTileCount());
    EXPECT_EQ(c.recarved ? 0 : 1, Carving().GetLastRestoredTileCount() == 0 && obstacle->GetChangeFlags() != 0 ? 1 : 0);
}

// Half extents (1, 1, 1): length² 3. A turn by a re-carves when a² x 3 x |scale|² (3) > threshold².
INSTANTIATE_TEST_SUITE_P(
    Thresholds, ObstacleRecarve,
    ::testing::Values(
        RecarveCase{"ZeroAfterAnyMove", 0.0f, [](Transform& t) { t.SetPosition(Vector3f(8.01f, 0, 8)); }, true},
        RecarveCase{"OneIgnoresAShortMove", 1.0f, [](Transform& t) { t.SetPosition(Vector3f(8.9f, 0, 8)); }, false},
        RecarveCase{"OneAfterAMoveOfMoreThanOne", 1.0f, [](Transform& t) { t.SetPosition(Vector3f(9.1f, 0, 8)); }, true},
        // 0.3 rad: 0.09 x 9 = 0.81 < 1; 0.4 rad: 0.16 x 9 = 1.44 > 1.
        RecarveCase{"OneIgnoresASmallTurn", 1.0f,
                    [](Transform& t) { t.SetRotation(Quaternionf(0, std::sin(0.15f), 0, std::cos(0.15f))); }, false},
        RecarveCase{"OneAfterALargerTurn", 1.0f,
                    [](Transform& t) { t.SetRotation(Quaternionf(0, std::sin(0.2f), 0, std::cos(0.2f))); }, true},
        // |Δscale|² x 3 > 1 needs |Δscale|² > 1/3.
        RecarveCase{"OneIgnoresSlightGrowth", 1.0f, [](Transform& t) { t.SetLocalScale(Vector3f(1.3f, 1.3f, 1.3f)); }, false},
        RecarveCase{"OneAfterGrowing", 1.0f, [](Transform& t) { t.SetLocalScale(Vector3f(1.4f, 1.4f, 1.4f)); }, true}),
    [](const ::testing::TestParamInfo<RecarveCase>& info) { return std::string(info.param.name); });

TEST_F(ObstacleWorld, ShortMovesAddUpFromWhereTheObstacleWasLastCarved)
{
    NavMeshObstacle* obstacle = MakeObstacle(Vector3f(8, 0, 8), true, 1.0f);
    Frame();
    int recarves = 0;
    for (int step = 1; step <= 10; ++step)
    {
        TransformOf(*obstacle).SetPosition(Vector3f(8 + 0.3f * step, 0, 8));
        Frame();
        recarves += Carving().GetLastRestoredTileCount();
    }
    // 3 units in steps of 0.3: once past 1 unit (step 4) and again 1.2 further on (step 8).
    EXPECT_EQ(2, recarves);
    EXPECT_FALSE(Walkable(8 + 0.3f * 8, 8));
}

TEST_F(ObstacleWorld, DamagedTransformsCarveNothingAndDoNotCrash)
{
    const std::vector<uint8_t> baked = BakedTile();
    NavMeshObstacle* obstacle = MakeObstacle(Vector3f(8, 0, 8), true);
    Frame();
    ASSERT_FALSE(Walkable(8, 8));
    const std::vector<uint8_t> carved = CurrentTile();
    // The transform refuses non-finite values: the cut stays where it was.
    TransformOf(*obstacle).SetPosition(Vector3f(kObstacleNaN, 0, 8));
    TransformOf(*obstacle).SetLocalScale(Vector3f(1, std::numeric_limits<float>::infinity(), 1));
    Frame();
    EXPECT_EQ(carved, CurrentTile());
    // A flat axis gives no hull: the old cut is undone and nothing new is carved.
    TransformOf(*obstacle).SetLocalScale(Vector3f(0, 1, 1));
    Frame();
    EXPECT_EQ(baked, CurrentTile());
    EXPECT_TRUE(Walkable(8, 8));
    TransformOf(*obstacle).SetLocalScale(Vector3f(1, 1, 1));
    Frame();
    EXPECT_FALSE(Walkable(8, 8));
}

TEST_F(ObstacleWorld, AReCarveDropsRuntimeConnectionsAndReplacesTheAgents)
{
    OffMeshLink* link = MakeLink(Vector3f(2, 0, 2), Vector3f(2, 0, 14));
    NavMeshAgent* agent = MakeAgent(Vector3f(14, 0, 2));
    NavMeshObstacle* obstacle = MakeObstacle(Vector3f(8, 0, 8), true);
    Frame();
    const NavMeshPolyRef connection = link->GetDynamicConnection();
    ASSERT_NE(0u, connection);
    const NavMeshPolyRef before = SlotOf(*agent).corridor.GetFirstPolygon();
    TransformOf(*obstacle).SetPosition(Vector3f(8, 0, 9));
    Frame();
    EXPECT_EQ(1, Carving().GetLastRestoredTileCount());
    EXPECT_NE(0u, link->GetDynamicConnection());
    EXPECT_NE(connection, link->GetDynamicConnection()) << "re-created on the new tile";
    EXPECT_TRUE(Mesh()->IsPolygonReferenceValid(SlotOf(*agent).corridor.GetFirstPolygon()));
    EXPECT_NE(before, SlotOf(*agent).corridor.GetFirstPolygon()) << "placed on the carved tile's polygon";
}

class CarvedGapWorld : public ObstacleWorld
{
protected:
    void SetUp() override
    {
        NavWorld::SetUp();
        LoadScene(GapFloors());
    }
};

TEST_F(CarvedGapWorld, AnAgentCrossingALinkKeepsCrossingWhenTheTilesAreReCarved)
{
    OffMeshLink* link = MakeLink(Vector3f(5.5f, 0, 4), Vector3f(8.5f, 0, 4));
    NavMeshAgent* agent = MakeAgent(Vector3f(2, 0, 4));
    NavMeshObstacle* obstacle = MakeObstacle(Vector3f(12, 0, 7), true);
    ASSERT_TRUE(agent->SetDestination(Vector3f(12, 0, 4)));
    for (int frame = 0; frame < 300 && !agent->IsOnOffMeshLink(); ++frame)
        Frame();
    ASSERT_TRUE(agent->IsOnOffMeshLink());
    TransformOf(*obstacle).SetPosition(Vector3f(11, 0, 7));
    Frame();
    ASSERT_EQ(1, Carving().GetLastRestoredTileCount());
    ASSERT_TRUE(agent->IsOnOffMeshLink());
    EXPECT_EQ(link->GetDynamicConnection(), Crowd().GetTraversal(agent->GetCrowdIndex())->link);
    for (int i = 0; i < 300 && Position(*agent).x < 8.0f; ++i)
        Frame();
    EXPECT_GT(Position(*agent).x, 8.0f);
    Frames(200);
    EXPECT_LT(Magnitude(Position(*agent) - Vector3f(12, 0, 4)), 0.5f);
}
} // namespace
