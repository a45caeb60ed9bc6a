// The crowd's agent and obstacle slots and its move requests.

#include <cmath>
#include <limits>
#include <string>
#include <vector>
#include "Runtime/Navigation/NavMesh/CrowdManager.h"
#include "Runtime/Navigation/Tests/NavQueryTestSupport.h"

namespace
{
using namespace navtest;

const float kCrowdNaN = std::numeric_limits<float>::quiet_NaN();
const float kCrowdInf = std::numeric_limits<float>::infinity();

// A 10 x 10 room of unit quads; the column x = 5 carries flag 2 only.
NavTileWriterInput CrowdRoom()
{
    NavTileWriterInput grid = SquareMap(std::vector<std::string>(10, std::string(10, '#')), 10);
    for (int r = 0; r < 10; ++r)
        grid.tiles[0].polygons[size_t(r * 10 + 5)].flags = 2;
    return grid;
}

CrowdAgentParams CrowdParams(uint32_t mask = 0xFFFFFFFFu)
{
    CrowdAgentParams p{};
    p.radius = 0.3f;
    p.height = 2.0f;
    p.maxAcceleration = 8.0f;
    p.maxSpeed = 3.5f;
    p.priority = 0;
    p.updateFlags = kCrowdAvoidance | kCrowdAutoTraverseLinks | kCrowdAutoBraking;
    p.avoidanceType = 0;
    p.walkableMask = mask;
    return p;
}

struct CrowdFixture : ::testing::Test
{
    CrowdFixture() : mesh(LoadSet(WriteSet(CrowdRoom()))), query(NewQuery(mesh.get()))
    {
        EXPECT_TRUE(crowd.Init(4, 100));
        EXPECT_TRUE(crowd.SetNavMesh(mesh.get(), 0.5f));
    }

    int Add(float x, float z, uint32_t mask = 0xFFFFFFFFu)
    {
        const float p[3] = {x, 0.0f, z};
        return crowd.AddAgent(p, CrowdParams(mask));
    }

    MeshPtr mesh;
    QueryPtr query;
    CrowdManager crowd;
};

typedef CrowdFixture CrowdSlots;

TEST_F(CrowdSlots, SetNavMeshScalesTheQueryExtents)
{
    ExpectPoint(crowd.GetQueryExtents(), 1.0f, 0.75f, 1.0f);
    ASSERT_NE(nullptr, crowd.GetNavQuery());
    for (int i = 0; i < CrowdManager::kJobQueryCount; ++i)
    {
        ASSERT_NE(nullptr, GetCrowdJobQuery(i));
        EXPECT_EQ(nullptr, GetCrowdJobQuery(i)->GetNodePool());
    }
    EXPECT_EQ(nullptr, GetCrowdJobQuery(CrowdManager::kJobQueryCount));
    EXPECT_FALSE(crowd.SetNavMesh(nullptr, 1.0f));
    EXPECT_FALSE(crowd.SetNavMesh(mesh.get(), kCrowdNaN));
    ExpectPoint(crowd.GetQueryExtents(), 1.0f, 0.75f, 1.0f);
}

TEST_F(CrowdSlots, GrowingKeepsIndicesAndState)
{
    EXPECT_EQ(4, crowd.GetAgentCapacity());
    std::vector<int> ids;
    for (int i = 0; i < 5; ++i)
        ids.push_back(Add(0.5f + i, 0.5f));
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4}), ids);
    EXPECT_EQ(8, crowd.GetAgentCapacity());
    const float target[3] = {9.5f, 0.0f, 9.5f};
    ASSERT_TRUE(crowd.RequestMoveTarget(1, PolyAt(*query, 9.5f, 9.5f), target));
    for (int i = 5; i < 9; ++i)
        EXPECT_EQ(i, Add(0.5f, 1.5f + i * 0.5f));
    EXPECT_EQ(16, crowd.GetAgentCapacity());
    for (int i = 0; i < 5; ++i)
    {
        const CrowdAgent* agent = crowd.GetAgent(i);
        ASSERT_NE(nullptr, agent);
        EXPECT_EQ(1, agent->active);
        ExpectPoint(agent->npos, 0.5f + i, 0.0f, 0.5f);
        EXPECT_EQ(PolyAt(*query, 0.5f + i, 0.5f), agent->corridor.GetFirstPolygon());
    }
    EXPECT_EQ(kCrowdWalking, crowd.GetAgent(1)->state);
    EXPECT_EQ(1, crowd.GetMoveRequestCount());
    EXPECT_EQ(1, crowd.GetMoveRequest(0)->agent);
    EXPECT_EQ(0, crowd.GetAgent(9)->active);
}

TEST_F(CrowdSlots, FarAndBadAgentsAreRefusedWithoutTakingASlot)
{
    EXPECT_EQ(0, Add(0.5f, 0.5f));
    const int head = crowd.GetFreeHead();
    const float far[3] = {50.0f, 0.0f, 50.0f};
    EXPECT_EQ(-1, crowd.AddAgent(far, CrowdParams()));
    const float nanPos[3] = {kCrowdNaN, 0.0f, 1.0f}, infPos[3] = {1.0f, kCrowdInf, 1.0f};
    EXPECT_EQ(-1, crowd.AddAgent(nanPos, CrowdParams()));
    EXPECT_EQ(-1, crowd.AddAgent(infPos, CrowdParams()));
    const float ok[3] = {1.5f, 0.0f, 1.5f};
    for (float CrowdAgentParams::*field : {&CrowdAgentParams::radius, &CrowdAgentParams::height,
                                           &CrowdAgentParams::maxAcceleration, &CrowdAgentParams::maxSpeed})
    {
        for (float bad : {kCrowdNaN, kCrowdInf, -1.0f})
        {
            CrowdAgentParams p = CrowdParams();
            p.*field = bad;
            EXPECT_EQ(-1, crowd.AddAgent(ok, p)) << bad;
            EXPECT_FALSE(crowd.UpdateAgentParameters(0, p)) << bad;
        }
    }
    CrowdAgentParams badType = CrowdParams();
    badType.avoidanceType = CrowdManager::kPresetCount;
    EXPECT_EQ(-1, crowd.AddAgent(ok, badType));
    EXPECT_EQ(head, crowd.GetFreeHead());
    EXPECT_FLOAT_EQ(0.3f, crowd.GetAgent(0)->params.radius);
    EXPECT_EQ(head, Add(1.5f, 1.5f));
}

TEST_F(CrowdSlots, RemovedSlotsAreHandedOutLastReleasedFirst)
{
    int a = Add(0.5f, 0.5f), b = Add(1.5f, 0.5f), c = Add(2.5f, 0.5f);
    EXPECT_EQ(2, c);
    const int bIndex = b;
    crowd.RemoveAgent(a);
    crowd.RemoveAgent(b);
    EXPECT_EQ(-1, a);
    EXPECT_EQ(-1, b);
    EXPECT_EQ(nullptr, crowd.GetAgent(bIndex)->corridor.GetPath()) << "the path buffer is freed";
    EXPECT_FALSE(crowd.RequestMoveTarget(bIndex, PolyAt(*query, 1.5f, 1.5f), crowd.GetAgent(2)->npos));
    const float t[3] = {5.5f, 0.0f, 5.5f};
    ASSERT_TRUE(crowd.RequestMoveTarget(c, PolyAt(*query, 5.5f, 5.5f), t));
    ASSERT_EQ(1, crowd.GetMoveRequestCount());
    crowd.RemoveAgent(c);
    EXPECT_EQ(0, crowd.GetMoveRequestCount()) << "a removed agent's request goes with it";
    EXPECT_EQ(2, Add(3.5f, 1.5f));
    EXPECT_EQ(kCrowdIdle, crowd.GetAgent(2)->state);
    EXPECT_EQ(0, crowd.GetAgent(2)->pathPending);
    EXPECT_EQ(bIndex, Add(3.5f, 0.5f));
    EXPECT_EQ(0, Add(4.5f, 0.5f));
    EXPECT_EQ(3, Add(6.5f, 0.5f));
    EXPECT_EQ(4, Add(7.5f, 0.5f));
    EXPECT_EQ(8, crowd.GetAgentCapacity());
}

TEST_F(CrowdSlots, ParametersAreValidatedAndTheMaskReachesTheFilter)
{
    const int i = Add(0.5f, 0.5f);
    CrowdAgentParams p = CrowdParams(3u);
    p.radius = 1e-9f;
    p.maxSpeed = 0.0f;
    EXPECT_TRUE(crowd.UpdateAgentParameters(i, p));
    EXPECT_EQ(3u, crowd.GetFilter(i)->includeMask);
    EXPECT_FALSE(crowd.UpdateAgentParameters(7, p)) << "a slot not in use";
    EXPECT_FALSE(crowd.UpdateAgentParameters(-1, p));
}

typedef CrowdFixture CrowdRequests;

TEST_F(CrowdRequests, MoveRequestsKeepOnePerAgent)
{
    const int i = Add(0.5f, 0.5f);
    const float t1[3] = {3.5f, 0.0f, 3.5f}, t2[3] = {8.5f, 0.0f, 2.5f};
    ASSERT_TRUE(crowd.RequestMoveTarget(i, PolyAt(*query, 3.5f, 3.5f), t1));
    ASSERT_TRUE(crowd.RequestMoveTarget(i, PolyAt(*query, 8.5f, 2.5f), t2));
    ASSERT_EQ(1, crowd.GetMoveRequestCount());
    const MoveRequest& r = *crowd.GetMoveRequest(0);
    EXPECT_EQ(kMoveRequestRequesting, r.state);
    EXPECT_EQ(PolyAt(*query, 8.5f, 2.5f), r.targetRef);
    ExpectPoint(r.targetPos, 8.5f, 0.0f, 2.5f);
    EXPECT_EQ(1, r.pathCount);
    EXPECT_EQ(r.targetRef, r.path[0]);
    EXPECT_EQ(kCrowdWalking, crowd.GetAgent(i)->state);
    EXPECT_EQ(1, crowd.GetAgent(i)->pathPending);

    const float nan[3] = {kCrowdNaN, 0.0f, 0.0f};
    EXPECT_FALSE(crowd.RequestMoveTarget(i, r.targetRef, nan));
    EXPECT_FALSE(crowd.AdjustMoveTarget(i, r.targetRef, nan));
    ExpectPoint(crowd.GetMoveRequest(0)->targetPos, 8.5f, 0.0f, 2.5f);
}

TEST_F(CrowdRequests, AdjustOnlyAndTheLinkState)
{
    const int a = Add(0.5f, 0.5f), b = Add(1.5f, 1.5f);
    const float t[3] = {0.7f, 0.0f, 0.6f};
    ASSERT_TRUE(crowd.AdjustMoveTarget(a, PolyAt(*query, 0.5f, 0.5f), t));
    EXPECT_EQ(kMoveRequestAdjustOnly, crowd.GetMoveRequest(0)->state);
    ExpectPoint(crowd.GetMoveRequest(0)->adjustedPos, 0.7f, 0.0f, 0.6f);

    crowd.GetAgent(b)->state = kCrowdOnLink;
    ASSERT_TRUE(crowd.RequestMoveTarget(b, PolyAt(*query, 4.5f, 4.5f), t));
    EXPECT_EQ(kCrowdOnLink, crowd.GetAgent(b)->state);
    EXPECT_EQ(kCrowdInf, crowd.GetRemainingDistance(b));
}

TEST_F(CrowdRequests, ResetAndCompleteOffMeshLink)
{
    const int i = Add(0.5f, 0.5f);
    const float t[3] = {4.5f, 0.0f, 0.5f};
    ASSERT_TRUE(crowd.RequestMoveTarget(i, PolyAt(*query, 4.5f, 0.5f), t));
    const NavMeshPolyRef link = 0x12345;
    crowd.MarkLinkOccupied(link);
    crowd.MarkLinkOccupied(link);
    EXPECT_EQ(1, crowd.GetOccupiedLinkCount());
    OffMeshTraversal* traversal = crowd.GetTraversal(i);
    crowd.SetTraversalLink(i, link);
    traversal->linkEnd[0] = 2.0f;
    traversal->linkEnd[2] = 0.5f;
    crowd.GetAgent(i)->state = kCrowdOnLink;
    ASSERT_TRUE(crowd.ResetMoveTarget(i));
    const CrowdAgent& agent = *crowd.GetAgent(i);
    EXPECT_FALSE(crowd.IsLinkOccupied(link));
    EXPECT_EQ(0u, traversal->link);
    EXPECT_EQ(kCrowdIdle, agent.state);
    EXPECT_EQ(0, agent.pathPending);
    EXPECT_EQ(1, agent.corridor.GetPathCount());
    ExpectPoint(agent.npos, 2.0f, 0.0f, 0.5f);
    ExpectPoint(agent.corridor.GetPosition(), 2.0f, 0.0f, 0.5f);
}

TEST_F(CrowdRequests, SetPathTable)
{
    const int i = Add(0.5f, 0.5f);
    const NavMeshPolyRef p00 = PolyAt(*query, 0.5f, 0.5f), p10 = PolyAt(*query, 1.5f, 0.5f),
                         p20 = PolyAt(*query, 2.5f, 0.5f), p30 = PolyAt(*query, 3.5f, 0.5f),
                         p40 = PolyAt(*query, 4.5f, 0.5f), p50 = PolyAt(*query, 5.5f, 0.5f),
                         p60 = PolyAt(*query, 6.5f, 0.5f);
    const float start[3] = {0.5f, 0.0f, 0.5f}, end[3] = {6.5f, 0.0f, 0.5f}, end4[3] = {4.5f, 0.0f, 0.5f};

    // The agent's polygon on the path: the corridor starts there, straight to the end.
    NavMeshPolyRef path[] = {p00, p10, p20, p30, p40};
    ASSERT_TRUE(crowd.SetPath(i, start, end4, path, 5, false));
    const CrowdAgent& agent = *crowd.GetAgent(i);
    EXPECT_EQ(kCrowdWalking, agent.state);
    EXPECT_EQ(5, agent.corridor.GetPathCount());
    EXPECT_EQ(1, agent.cornerCount);
    EXPECT_NEAR(4.0f, crowd.GetRemainingDistance(i), 1e-4f);

    // A polygon the walkable mask excludes.
    CrowdAgentParams masked = CrowdParams(1u);
    ASSERT_TRUE(crowd.UpdateAgentParameters(i, masked));
    NavMeshPolyRef through[] = {p00, p10, p20, p30, p40, p50, p60};
    ASSERT_TRUE(crowd.SetPath(i, start, end, through, 7, false));
    EXPECT_EQ(kCrowdIdle, agent.state);
    EXPECT_FALSE(agent.corridor.IsValid());
    EXPECT_EQ(p00, agent.corridor.GetFirstPolygon());
    ASSERT_TRUE(crowd.UpdateAgentParameters(i, CrowdParams()));

    // The agent's polygon not on the path: from the given start over the surface to the agent.
    ASSERT_TRUE(crowd.SetPath(i, start, end4, path, 5, false));
    const float moved[3] = {0.5f, 0.0f, 0.5f};
    ASSERT_TRUE(crowd.MoveAgentTo(i, moved));
    const float later[3] = {2.5f, 0.0f, 0.5f};
    ASSERT_TRUE(crowd.MoveAgentTo(i, later));
    EXPECT_EQ(p20, agent.corridor.GetFirstPolygon());
    // A path that ends before the agent: the corridor from its start slides over the surface to it.
    NavMeshPolyRef shortPath[] = {p00, p10};
    const float end1[3] = {1.5f, 0.0f, 0.5f};
    ASSERT_TRUE(crowd.SetPath(i, start, end1, shortPath, 2, false));
    EXPECT_TRUE(agent.corridor.IsValid());
    EXPECT_EQ(p20, agent.corridor.GetFirstPolygon());
    ExpectPoint(agent.corridor.GetPosition(), 2.5f, 0.0f, 0.5f);
    ASSERT_TRUE(crowd.SetPath(i, start, end, through, 7, true));
    EXPECT_EQ(kCrowdWalking, agent.state);
    EXPECT_EQ(p20, agent.corridor.GetFirstPolygon());
    EXPECT_EQ(5, agent.corridor.GetPathCount());
    EXPECT_TRUE(agent.corridor.IsPartial());
    ExpectPoint(agent.corridor.GetPosition(), 2.5f, 0.0f, 0.5f);

    // An empty path.
    ASSERT_TRUE(crowd.SetPath(i, start, end, nullptr, 0, false));
    EXPECT_FALSE(agent.corridor.IsValid());
    EXPECT_EQ(kCrowdIdle, agent.state);
}

TEST_F(CrowdRequests, SetPathNotThroughTheAgentWalksFromTheStart)
{
    const int i = Add(1.5f, 1.5f);
    const NavMeshPolyRef p01 = PolyAt(*query, 0.5f, 1.5f), p11 = PolyAt(*query, 1.5f, 1.5f),
                         p00 = PolyAt(*query, 0.5f, 0.5f), p21 = PolyAt(*query, 2.5f, 1.5f);
    const float start[3] = {0.5f, 0.0f, 0.5f}, end[3] = {0.5f, 0.0f, 3.5f};
    // Starts in (0,0), never names the agent's polygon (1,1): the corridor slides from the start to
    // the agent and ends in another polygon than the agent's, so it is refused.
    NavMeshPolyRef path[] = {p00, p01, PolyAt(*query, 0.5f, 2.5f), PolyAt(*query, 0.5f, 3.5f)};
    ASSERT_TRUE(crowd.SetPath(i, start, end, path, 4, false));
    const CrowdAgent& agent = *crowd.GetAgent(i);
    // (0,0) -> (1,1) over the surface: the corridor now starts at the agent's polygon.
    EXPECT_TRUE(agent.corridor.IsValid());
    EXPECT_EQ(kCrowdWalking, agent.state);
    EXPECT_EQ(p11, agent.corridor.GetFirstPolygon());
    ExpectPoint(agent.corridor.GetPosition(), 1.5f, 0.0f, 1.5f);
    ExpectPoint(agent.corridor.GetTarget(), 0.5f, 0.0f, 3.5f);
    EXPECT_GE(agent.cornerCount, 1);
    // A path from a start in (2,1) to the agent in (1,1) and on: the slide crosses into (1,1).
    const float start2[3] = {2.5f, 0.0f, 1.5f};
    NavMeshPolyRef path2[] = {p21, p11, p01};
    const float end2[3] = {0.5f, 0.0f, 1.5f};
    ASSERT_TRUE(crowd.SetPath(i, start2, end2, path2 + 0, 3, false));
    EXPECT_EQ(kCrowdWalking, agent.state) << "the agent's polygon is on this path";
    NavMeshPolyRef path3[] = {p21, p11};
    const float end3[3] = {1.2f, 0.0f, 1.5f};
    const float agentAt[3] = {1.6f, 0.0f, 1.5f};
    ASSERT_TRUE(crowd.ResetMoveTarget(i));
    ASSERT_TRUE(crowd.SetAgentPosition(i, agentAt));
    ASSERT_TRUE(crowd.SetPath(i, start2, end3, path3, 2, false));
    EXPECT_EQ(1, agent.corridor.GetPathCount()) << "h points at the agent's polygon";
}

TEST_F(CrowdRequests, AreaCostChangesMarkTheCorridorStale)
{
    const int i = Add(0.5f, 0.5f), j = Add(0.5f, 5.5f);
    NavMeshPolyRef path[] = {PolyAt(*query, 0.5f, 0.5f), PolyAt(*query, 1.5f, 0.5f)};
    const float start[3] = {0.5f, 0.0f, 0.5f}, end[3] = {1.5f, 0.0f, 0.5f};
    ASSERT_TRUE(crowd.SetPath(i, start, end, path, 2, false));
    EXPECT_FALSE(crowd.GetAgent(i)->corridor.IsStale());
    crowd.SetAreaCost(i, 0, 1.0f);
    EXPECT_FALSE(crowd.GetAgent(i)->corridor.IsStale()) << "the same cost changes nothing";
    crowd.SetAreaCost(i, 0, 3.0f);
    EXPECT_TRUE(crowd.GetAgent(i)->corridor.IsStale());
    EXPECT_FLOAT_EQ(3.0f, crowd.GetFilter(i)->areaCost[0]);
    EXPECT_FALSE(crowd.GetAgent(j)->corridor.IsStale()) << "a single-polygon idle corridor stays fresh";
    crowd.SetAreaCost(i, kNavMaxAreas, 2.0f);
    crowd.SetAreaCost(i, 1, kCrowdNaN);
    EXPECT_FLOAT_EQ(1.0f, crowd.GetFilter(i)->areaCost[1]);
    crowd.SetAreaCostForAll(2, 5.0f);
    EXPECT_FLOAT_EQ(5.0f, crowd.GetFilter(j)->areaCost[2]);
    EXPECT_FLOAT_EQ(5.0f, crowd.GetFilter(3)->areaCost[2]) << "free slots too";
    const float costs[40] = {7.0f, 8.0f};
    crowd.SetAreaCosts(j, costs, 40);
    EXPECT_FLOAT_EQ(8.0f, crowd.GetFilter(j)->areaCost[1]);
    EXPECT_FLOAT_EQ(0.0f, crowd.GetFilter(j)->areaCost[31]);
    crowd.SetAreaCosts(j, costs, 0);
}

TEST_F(CrowdRequests, AReusedSlotStartsFresh)
{
    int i = Add(0.5f, 0.5f);
    NavMeshPolyRef path[] = {PolyAt(*query, 0.5f, 0.5f), PolyAt(*query, 1.5f, 0.5f)};
    const float start[3] = {0.5f, 0.0f, 0.5f}, end[3] = {1.5f, 0.0f, 0.5f};
    ASSERT_TRUE(crowd.SetPath(i, start, end, path, 2, false));
    ASSERT_GT(crowd.GetAgent(i)->cornerCount, 0);
    const int slot = i;
    crowd.RemoveAgent(i);
    // A different mask runs the filter step on the new agent: the old agent's corners must not
    // make its fresh corridor stale.
    ASSERT_EQ(slot, Add(3.5f, 3.5f, 3u));
    const CrowdAgent& agent = *crowd.GetAgent(slot);
    EXPECT_FALSE(agent.corridor.IsStale());
    EXPECT_EQ(0, agent.cornerCount);
    EXPECT_EQ(3u, crowd.GetFilter(slot)->includeMask);
    EXPECT_EQ(kCrowdIdle, agent.state);
}

TEST_F(CrowdRequests, ReplaceFindsThePolygonAgain)
{
    const int i = Add(0.5f, 0.5f);
    NavMeshPolyRef path[] = {PolyAt(*query, 0.5f, 0.5f), PolyAt(*query, 1.5f, 0.5f), PolyAt(*query, 2.5f, 0.5f)};
    const float start[3] = {0.5f, 0.0f, 0.5f}, end[3] = {2.5f, 0.0f, 0.5f};
    ASSERT_TRUE(crowd.SetPath(i, start, end, path, 3, false));
    ASSERT_TRUE(crowd.Replace(i));
    const CrowdAgent& agent = *crowd.GetAgent(i);
    EXPECT_TRUE(agent.corridor.IsStale());
    EXPECT_TRUE(agent.corridor.IsPartial());
    ASSERT_EQ(1, agent.cornerCount);
    ExpectPoint(&agent.cornerPositions[0], 2.5f, 0.0f, 0.5f);
    EXPECT_EQ(path[2], agent.cornerPolygons[0]);
    EXPECT_EQ(3, agent.corridor.GetPathCount());
}

TEST_F(CrowdSlots, ObstacleSlots)
{
    const float p[3] = {1.0f, 0.0f, 2.0f}, v[3] = {0.5f, 0.0f, 0.0f}, nan[3] = {kCrowdNaN, 0.0f, 0.0f};
    std::vector<int> ids;
    for (int k = 0; k < 5; ++k)
        ids.push_back(crowd.AddObstacle());
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4}), ids);
    EXPECT_EQ(8, crowd.GetObstacleCapacity());
    EXPECT_TRUE(crowd.SetObstaclePosition(2, p));
    EXPECT_TRUE(crowd.SetObstacleVelocity(2, v));
    EXPECT_TRUE(crowd.SetObstacleShape(2, 0.5f, 1.0f));
    EXPECT_FALSE(crowd.SetObstaclePosition(2, nan));
    EXPECT_FALSE(crowd.SetObstacleVelocity(2, nan));
    EXPECT_FALSE(crowd.SetObstacleShape(2, kCrowdInf, 1.0f));
    EXPECT_FALSE(crowd.SetObstacleShape(2, 1.0f, kCrowdNaN));
    const CrowdObstacle* o = crowd.GetObstacle(2);
    ASSERT_NE(nullptr, o);
    ExpectPoint(o->position, 1.0f, 0.0f, 2.0f);
    ExpectPoint(o->velocity, 0.5f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(0.5f, o->radius);
    int two = 2;
    crowd.RemoveObstacle(two);
    EXPECT_EQ(-1, two);
    EXPECT_EQ(nullptr, crowd.GetObstacle(2));
    EXPECT_FALSE(crowd.SetObstaclePosition(2, p));
    EXPECT_EQ(4, crowd.GetObstaclesInUse());
    EXPECT_EQ(2, crowd.AddObstacle()) << "the first free slot is reused";
    ExpectPoint(crowd.GetObstacle(2)->position, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(5, crowd.AddObstacle());
    EXPECT_EQ(6, crowd.AddObstacle());
    EXPECT_EQ(7, crowd.AddObstacle());
    EXPECT_EQ(8, crowd.GetObstacleCapacity());
    EXPECT_EQ(8, crowd.AddObstacle());
    EXPECT_EQ(16, crowd.GetObstacleCapacity());
}

TEST_F(CrowdSlots, PresetsAndPurge)
{
    AvoidancePreset preset = DefaultAvoidancePreset(3);
    for (int i = 0; i < CrowdManager::kPresetCount; ++i)
        EXPECT_EQ(DefaultAvoidancePreset(0).divisions, crowd.GetAvoidancePreset(i)->divisions);
    crowd.SetAvoidancePreset(4, preset);
    EXPECT_EQ(preset.rings, crowd.GetAvoidancePreset(4)->rings);
    EXPECT_EQ(nullptr, crowd.GetAvoidancePreset(5));
    Add(0.5f, 0.5f);
    ASSERT_TRUE(crowd.Init(2, 50));
    EXPECT_EQ(2, crowd.GetAgentCapacity());
    EXPECT_EQ(DefaultAvoidancePreset(0).rings, crowd.GetAvoidancePreset(4)->rings);
    EXPECT_EQ(-1, Add(0.5f, 0.5f)) << "Init releases the mesh";
    ASSERT_TRUE(crowd.SetNavMesh(mesh.get(), 0.5f));
    EXPECT_EQ(0, Add(0.5f, 0.5f));
}
}
