// The crowd's frame update: requests turned into paths, steering, avoidance, collisions, link
// traversal, the job slices and their independence from the number of workers.

#include <algorithm>
#include <functional>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Navigation/NavMesh/CrowdManager.h"
#include "Runtime/Navigation/Tests/NavQueryTestSupport.h"

namespace
{
using namespace navtest;

const float kUpdDt = 1.0f / 60.0f;
const float kUpdNaN = std::numeric_limits<float>::quiet_NaN();

// The process-wide scheduler with a chosen number of workers for one test.
struct UpdScheduler
{
    explicit UpdScheduler(int workers)
    {
        if (GetJobScheduler() != nullptr)
            DestroyJobScheduler();
        CreateJobScheduler(workers);
    }
    ~UpdScheduler() { DestroyJobScheduler(); }
};

CrowdAgentParams UpdParams(float radius = 0.3f, float speed = 3.5f)
{
    CrowdAgentParams p{};
    p.radius = radius;
    p.height = 2.0f;
    p.maxAcceleration = 8.0f;
    p.maxSpeed = speed;
    p.priority = 0;
    p.updateFlags = kCrowdAvoidance | kCrowdAutoTraverseLinks | kCrowdAutoBraking;
    p.avoidanceType = 0;
    p.walkableMask = 0xFFFFFFFFu;
    return p;
}

// size x size unit quads in one tile, or tiles x tiles tiles of 10 x 10 quads.
NavTileWriterInput UpdRoom(int size) { return SquareMap(std::vector<std::string>(size_t(size), std::string(size_t(size), '#')), size); }

NavTileWriterInput UpdTiles(int tiles)
{
    NavTileWriterInput grid = Grid(10.0f);
    for (int ty = 0; ty < tiles; ++ty)
        for (int tx = 0; tx < tiles; ++tx)
            grid.tiles.push_back(GridTile(grid, tx, ty, 10, 10));
    return grid;
}

// Two rooms of 4 x 10 joined only by a one-way off-mesh link from (3.5, 5) to (6.5, 5).
NavTileWriterInput UpdLinkedRooms()
{
    NavTileWriterInput grid = SquareMap(std::vector<std::string>(10, "####..####"), 10);
    NavTileWriterConnection link;
    link.start = Vector3f(3.5f, 0.0f, 5.0f);
    link.end = Vector3f(6.5f, 0.0f, 5.0f);
    link.radius = 0.3f;
    grid.tiles[0].connections.push_back(link);
    return grid;
}

struct UpdCrowd
{
    explicit UpdCrowd(const NavTileWriterInput& grid, int pathIterations = 100)
        : mesh(LoadSet(WriteSet(grid))), query(NewQuery(mesh.get()))
    {
        EXPECT_TRUE(crowd.Init(4, pathIterations));
        EXPECT_TRUE(crowd.SetNavMesh(mesh.get(), 0.5f));
    }

    int Add(float x, float z, const CrowdAgentParams& p = UpdParams())
    {
        const float at[3] = {x, 0.0f, z};
        return crowd.AddAgent(at, p);
    }

    bool Goal(int index, float x, float z)
    {
        const float at[3] = {x, 0.0f, z};
        return crowd.RequestMoveTarget(index, PolyAt(*query, x, z), at);
    }

    void Run(int frames, float dt = kUpdDt)
    {
        for (int f = 0; f < frames; ++f)
            crowd.Update(dt, nullptr);
    }

    const CrowdAgent& Agent(int i) const { return *crowd.GetAgent(i); }

    bool OnMesh(const float* p) const
    {
        const NavMeshQueryFilter filter = AllFilter();
        const float extents[3] = {0.01f, 1.0f, 0.01f};
        NavMeshPolyRef ref = 0;
        float nearest[3];
        return NavMeshStatusSucceeded(query->NearestPolygon(p, extents, &filter, &ref, nearest)) && ref != 0 &&
               std::fabs(nearest[0] - p[0]) <= 0.01f && std::fabs(nearest[2] - p[2]) <= 0.01f;
    }

    // Every agent record after its corridor (whose buffer address differs between crowds), the
    // corridor's path, position, target and flags, and the traversals.
    std::vector<uint8_t> Snapshot() const
    {
        std::vector<uint8_t> bytes;
        const auto append = [&bytes](const void* data, size_t size) {
            const uint8_t* p = static_cast<const uint8_t*>(data);
            bytes.insert(bytes.end(), p, p + size);
        };
        for (int i = 0; i < crowd.GetAgentCapacity(); ++i)
        {
            const CrowdAgent& agent = *crowd.GetAgent(i);
            const uint8_t* base = reinterpret_cast<const uint8_t*>(&agent);
            const size_t skip = size_t(reinterpret_cast<const uint8_t*>(&agent.walls) - base);
            append(base + skip, sizeof(CrowdAgent) - skip);
            if (agent.active == 0)
                continue;
            append(agent.corridor.GetPath(), sizeof(NavMeshPolyRef) * size_t(agent.corridor.GetPathCount()));
            append(agent.corridor.GetPosition(), sizeof(float) * 3);
            append(agent.corridor.GetTarget(), sizeof(float) * 3);
            const uint8_t flags[2] = {uint8_t(agent.corridor.IsValid()), uint8_t(agent.corridor.IsPartial())};
            append(flags, 2);
            append(const_cast<CrowdManager&>(crowd).GetTraversal(i), sizeof(OffMeshTraversal));
        }
        return bytes;
    }

    MeshPtr mesh;
    QueryPtr query;
    CrowdManager crowd;
};

float UpdDistance2D(const float* a, float x, float z) { return std::hypot(a[0] - x, a[2] - z); }

// n agents on the left of a 30 x 30 area, each with a goal on the right (fixed seed).
void UpdPopulate(UpdCrowd& c, int n, uint32_t seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> z(0.5f, 29.5f), x(0.5f, 5.0f), gx(25.0f, 29.5f);
    for (int i = 0; i < n; ++i)
    {
        const int index = c.Add(x(random), z(random));
        ASSERT_GE(index, 0);
        ASSERT_TRUE(c.Goal(index, gx(random), z(random)));
    }
}

// ---- No work, refused steps -------------------------------------------------------------------

struct UpdIdleCase
{
    const char* name;
    int agents;
    float dt;
};

class UpdUnchanged : public ::testing::TestWithParam<UpdIdleCase>
{
};

TEST_P(UpdUnchanged, AgentTableIsByteIdentical)
{
    UpdScheduler scheduler(2);
    UpdCrowd c(UpdRoom(10));
    std::vector<int> ids;
    for (int i = 0; i < 3; ++i)
        ids.push_back(c.Add(1.5f + i, 1.5f));
    ASSERT_TRUE(c.Goal(ids[0], 8.5f, 8.5f));
    c.Run(3);
    ASSERT_TRUE(c.Goal(ids[1], 8.5f, 2.5f));
    for (int i = GetParam().agents; i < 3; ++i)
        c.crowd.RemoveAgent(ids[size_t(i)]);
    const std::vector<uint8_t> before = c.Snapshot();
    const int requests = c.crowd.GetMoveRequestCount();
    c.crowd.Update(GetParam().dt, nullptr);
    EXPECT_TRUE(before == c.Snapshot());
    EXPECT_EQ(requests, c.crowd.GetMoveRequestCount());
}

INSTANTIATE_TEST_SUITE_P(CrowdUpdate, UpdUnchanged,
                         ::testing::Values(UpdIdleCase{"NoActiveAgent", 0, kUpdDt}, UpdIdleCase{"NaNStep", 3, kUpdNaN},
                                           UpdIdleCase{"NegativeStep", 3, -kUpdDt}, UpdIdleCase{"ZeroStep", 3, 0.0f},
                                           UpdIdleCase{"InfiniteStep", 3, std::numeric_limits<float>::infinity()}),
                         [](const ::testing::TestParamInfo<UpdIdleCase>& info) { return std::string(info.param.name); });

// ---- Slices -----------------------------------------------------------------------------------

struct UpdSliceCase
{
    int agents;
    int workers;
    int slices;
    int smallest;
    int largest;
};

class UpdSlices : public ::testing::TestWithParam<UpdSliceCase>
{
};

TEST_P(UpdSlices, SlicesAndJobsFollowTheAgentAndWorkerCounts)
{
    const UpdSliceCase& k = GetParam();
    UpdScheduler scheduler(k.workers);
    UpdCrowd c(UpdTiles(3));
    std::mt19937 random(7);
    std::uniform_real_distribution<float> u(0.5f, 29.5f);
    for (int i = 0; i < k.agents; ++i)
        ASSERT_GE(c.Add(u(random), u(random)), 0);
    c.crowd.Update(kUpdDt, nullptr);
    EXPECT_EQ(k.slices, c.crowd.GetLastSliceCount());
    // Four job steps per update; one slice runs inline.
    EXPECT_EQ(k.slices > 1 ? 4 * k.slices : 0, c.crowd.GetLastJobsSubmitted());
    int total = 0;
    for (int s = 0; s < k.slices; ++s)
    {
        const int count = GetCrowdJobSlice(s)->count;
        EXPECT_GE(count, k.smallest) << s;
        EXPECT_LE(count, k.largest) << s;
        total += count;
    }
    EXPECT_EQ(k.agents, total);
}

INSTANTIATE_TEST_SUITE_P(CrowdUpdate, UpdSlices,
                         ::testing::Values(UpdSliceCase{49, 4, 1, 49, 49}, UpdSliceCase{200, 0, 1, 200, 200},
                                           UpdSliceCase{200, 1, 4, 50, 50}, UpdSliceCase{1000, 4, 16, 62, 63},
                                           UpdSliceCase{120, 8, 2, 60, 60}));

TEST(CrowdUpdate, WithoutAFreeJobGroupTheSlicesRunHereWithTheSameResult)
{
    UpdScheduler scheduler(4);
    UpdCrowd jobs(UpdTiles(3)), inline_(UpdTiles(3));
    UpdPopulate(jobs, 200, 11);
    UpdPopulate(inline_, 200, 11);
    JobScheduler* s = GetJobScheduler();
    for (int f = 0; f < 20; ++f)
    {
        jobs.crowd.Update(kUpdDt, nullptr);
        EXPECT_EQ(4 * jobs.crowd.GetLastSliceCount(), jobs.crowd.GetLastJobsSubmitted());
        std::vector<JobGroupID> taken;
        for (int g = 0; g < s->GetGroupCount(); ++g)
            taken.push_back(s->BeginGroup(1));
        ASSERT_EQ(-1, s->BeginGroup(1));
        inline_.crowd.Update(kUpdDt, nullptr);
        for (JobGroupID g : taken)
            s->WaitForGroup(g);
        EXPECT_EQ(0, inline_.crowd.GetLastJobsSubmitted());
    }
    EXPECT_GT(jobs.crowd.GetLastSliceCount(), 1);
    EXPECT_TRUE(jobs.Snapshot() == inline_.Snapshot());
}

TEST(CrowdUpdate, TheResultDoesNotDependOnTheWorkerCount)
{
    std::vector<std::vector<uint8_t>> results;
    std::vector<float> travelled;
    for (int workers : {0, 1, 4})
    {
        UpdScheduler scheduler(workers);
        UpdCrowd c(UpdTiles(3));
        UpdPopulate(c, 200, 3);
        std::vector<float> start;
        for (int i = 0; i < 200; ++i)
            start.push_back(c.Agent(i).npos[0]);
        c.Run(300);
        EXPECT_EQ(workers == 0 ? 1 : 4, c.crowd.GetLastSliceCount());
        results.push_back(c.Snapshot());
        float sum = 0.0f;
        for (int i = 0; i < 200; ++i)
            sum += c.Agent(i).npos[0] - start[size_t(i)];
        travelled.push_back(sum / 200.0f);
    }
    EXPECT_TRUE(results[0] == results[1]);
    EXPECT_TRUE(results[0] == results[2]);
    // They did walk east (the searches share 100 iterations a frame, so many start late).
    EXPECT_GT(travelled[0], 1.0f);
}

// ---- The process-wide update ------------------------------------------------------------------

struct UpdRecordingProfiler : CrowdProfiler
{
    void BeginSection(int section) override
    {
        calls.push_back(section);
        if (during)
            during();
    }
    void EndSection(int section) override { calls.push_back(-section); }
    std::vector<int> calls;
    std::function<void()> during;
};

TEST(CrowdUpdate, TheProfilerGetsBothSectionsOnlyWhileEnabled)
{
    UpdCrowd c(UpdRoom(10));
    c.Add(1.5f, 1.5f);
    UpdRecordingProfiler profiler;
    c.crowd.Update(kUpdDt, &profiler);
    EXPECT_EQ((std::vector<int>{6, -6, 4, -4}), profiler.calls);
    profiler.calls.clear();
    profiler.SetEnabled(false);
    c.crowd.Update(kUpdDt, &profiler);
    EXPECT_TRUE(profiler.calls.empty());
}

TEST(CrowdUpdate, ASecondUpdateWhileOneRunsIsRefused)
{
    UpdScheduler scheduler(1);
    UpdCrowd first(UpdRoom(10)), second(UpdRoom(10));
    first.Add(1.5f, 1.5f);
    const int other = second.Add(1.5f, 1.5f);
    ASSERT_TRUE(second.Goal(other, 8.5f, 8.5f));
    const std::vector<uint8_t> before = second.Snapshot();
    UpdRecordingProfiler profiler;
    bool ran = false;
    profiler.during = [&]() {
        if (ran)
            return;
        ran = true;
        std::thread thread([&]() { second.crowd.Update(kUpdDt, nullptr); });
        thread.join();
    };
    first.crowd.Update(kUpdDt, &profiler);
    ASSERT_TRUE(ran);
    EXPECT_TRUE(before == second.Snapshot());
    EXPECT_EQ(1, second.crowd.GetMoveRequestCount());
    // Once the first is over, the second runs.
    second.crowd.Update(kUpdDt, nullptr);
    EXPECT_EQ(0, second.crowd.GetMoveRequestCount());
    EXPECT_EQ(0, second.Agent(other).pathPending);
}

// ---- Requests ---------------------------------------------------------------------------------

TEST(CrowdRequestUpdate, AFailedSearchKeepsTheCorridorAndDropsThePendingFlagInOneFrame)
{
    UpdCrowd c(UpdRoom(10));
    const int a = c.Add(1.5f, 1.5f);
    const NavMeshPolyRef first = c.Agent(a).corridor.GetFirstPolygon();
    const float target[3] = {8.5f, 0.0f, 8.5f};
    // A reference into no tile: the search cannot start.
    ASSERT_TRUE(c.crowd.RequestMoveTarget(a, first + 0x7FFFu, target));
    c.crowd.Update(kUpdDt, nullptr);
    EXPECT_EQ(0, c.Agent(a).pathPending);
    EXPECT_EQ(0, c.crowd.GetMoveRequestCount());
    EXPECT_EQ(first, c.Agent(a).corridor.GetFirstPolygon());
    EXPECT_EQ(1, c.Agent(a).corridor.GetPathCount());
    EXPECT_FALSE(c.Agent(a).corridor.IsValid());
    ExpectPoint(c.Agent(a).npos, 1.5f, 0.0f, 1.5f);
}

TEST(CrowdRequestUpdate, APartialPathWalksToThePolygonNearestTheGoal)
{
    // The island at x 8..10 cannot be reached.
    UpdCrowd c(SquareMap(std::vector<std::string>(10, "######..##"), 10));
    const int a = c.Add(1.5f, 5.5f);
    ASSERT_TRUE(c.Goal(a, 9.5f, 5.5f));
    c.Run(1);
    EXPECT_TRUE(c.Agent(a).corridor.IsPartial());
    ExpectPoint(c.Agent(a).corridor.GetTarget(), 6.0f, 0.0f, 5.5f);
    c.Run(240);
    ExpectPoint(c.Agent(a).npos, 6.0f, 0.0f, 5.5f, 1e-4f);
    EXPECT_EQ(0.0f, c.Agent(a).remainingDistance);
}

TEST(CrowdRequestUpdate, AdjustingTheTargetOfAFreshPathMovesItWithoutASearch)
{
    UpdCrowd c(UpdRoom(10));
    const int a = c.Add(1.5f, 1.5f);
    ASSERT_TRUE(c.Goal(a, 8.5f, 8.5f));
    c.Run(1);
    ASSERT_EQ(0, c.crowd.GetMoveRequestCount());
    const uint32_t handle = c.crowd.GetPathQueue().GetNextHandle();
    const float moved[3] = {8.8f, 0.0f, 8.2f};
    ASSERT_TRUE(c.crowd.AdjustMoveTarget(a, PolyAt(*c.query, 8.8f, 8.2f), moved));
    EXPECT_EQ(kMoveRequestAdjustOnly, c.crowd.GetMoveRequest(0)->state);
    c.Run(1);
    ExpectPoint(c.Agent(a).corridor.GetTarget(), 8.8f, 0.0f, 8.2f);
    EXPECT_EQ(handle, c.crowd.GetPathQueue().GetNextHandle());
    EXPECT_EQ(0, c.crowd.GetMoveRequestCount());
    EXPECT_EQ(0, c.Agent(a).pathPending);
}

TEST(CrowdRequestUpdate, ATargetMovedDuringTheSearchExtendsTheResult)
{
    // One iteration per frame: the search runs for several frames.
    UpdCrowd c(UpdRoom(10), 1);
    const int a = c.Add(0.5f, 0.5f);
    ASSERT_TRUE(c.Goal(a, 8.5f, 8.5f));
    c.Run(1);
    ASSERT_EQ(kMoveRequestWaitingForQueue, c.crowd.GetMoveRequest(0)->state);
    const float moved[3] = {9.5f, 0.0f, 9.5f};
    ASSERT_TRUE(c.crowd.AdjustMoveTarget(a, PolyAt(*c.query, 9.5f, 9.5f), moved));
    for (int f = 0; f < 200 && c.crowd.GetMoveRequestCount() > 0; ++f)
        c.Run(1);
    ASSERT_EQ(0, c.crowd.GetMoveRequestCount());
    EXPECT_EQ(PolyAt(*c.query, 9.5f, 9.5f), c.Agent(a).corridor.GetLastPolygon());
    ExpectPoint(c.Agent(a).corridor.GetTarget(), 9.5f, 0.0f, 9.5f);
}

class UpdStaleSearch : public ::testing::TestWithParam<bool>
{
};

TEST_P(UpdStaleSearch, ACostChangeDuringTheSearchMakesThePathStale)
{
    UpdCrowd c(UpdRoom(10), 1);
    const int a = c.Add(0.5f, 0.5f);
    ASSERT_TRUE(c.Goal(a, 9.5f, 9.5f));
    c.Run(1);
    ASSERT_EQ(kMoveRequestWaitingForQueue, c.crowd.GetMoveRequest(0)->state);
    if (GetParam())
        c.crowd.SetAreaCost(a, 0, 2.0f);
    for (int f = 0; f < 400 && c.crowd.GetMoveRequestCount() > 0; ++f)
        c.Run(1);
    ASSERT_EQ(0, c.crowd.GetMoveRequestCount());
    EXPECT_GT(c.Agent(a).corridor.GetPathCount(), 2);
    EXPECT_EQ(GetParam(), c.Agent(a).corridor.IsStale());
}

INSTANTIATE_TEST_SUITE_P(CrowdRequestUpdate, UpdStaleSearch, ::testing::Bool());

TEST(CrowdRequestUpdate, TopologyRunsForTheOneAgentWithTheLargestTimerAboveHalfASecond)
{
    UpdCrowd c(UpdRoom(10));
    std::vector<int> ids;
    for (int i = 0; i < 4; ++i)
    {
        ids.push_back(c.Add(0.5f, 0.5f + 2.0f * i));
        ASSERT_TRUE(c.Goal(ids.back(), 9.5f, 9.5f - 2.0f * i));
    }
    for (int f = 0; f < 100 && c.crowd.GetMoveRequestCount() > 0; ++f)
        c.Run(1);
    const float dt = 0.01f;
    const float timers[4] = {0.7f, 0.9f, 0.3f, 0.9f};
    for (int i = 0; i < 4; ++i)
    {
        ASSERT_GT(c.Agent(ids[size_t(i)]).corridor.GetPathCount(), 2);
        c.crowd.GetAgent(ids[size_t(i)])->topologyTimer = timers[i];
    }
    c.crowd.Update(dt, nullptr);
    // The first of the two largest.
    EXPECT_FLOAT_EQ(0.71f, c.Agent(ids[0]).topologyTimer);
    EXPECT_EQ(0.0f, c.Agent(ids[1]).topologyTimer);
    EXPECT_FLOAT_EQ(0.31f, c.Agent(ids[2]).topologyTimer);
    EXPECT_FLOAT_EQ(0.91f, c.Agent(ids[3]).topologyTimer);
    for (int i = 0; i < 4; ++i)
        c.crowd.GetAgent(ids[size_t(i)])->topologyTimer = 0.1f;
    c.crowd.Update(dt, nullptr);
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(0.11f, c.Agent(ids[size_t(i)]).topologyTimer);
}

// ---- Steering and collisions ------------------------------------------------------------------

TEST(CrowdSteering, TwoAgentsOnOnePointSeparateAcrossTheirWay)
{
    UpdCrowd c(UpdRoom(10));
    const int a = c.Add(5.0f, 5.5f), b = c.Add(5.0f, 5.5f);
    ASSERT_TRUE(c.Goal(a, 9.5f, 5.5f));
    ASSERT_TRUE(c.Goal(b, 9.5f, 5.5f));
    c.Run(2);
    const float* pa = c.Agent(a).npos;
    const float* pb = c.Agent(b).npos;
    // Both head +x; the push is along z, one each way, until they no longer overlap.
    EXPECT_NEAR(pa[0], pb[0], 1e-5f);
    EXPECT_LT(pa[2] - 5.5f, -0.25f);
    EXPECT_NEAR(pa[2] - 5.5f, -(pb[2] - 5.5f), 0.005f);
}

TEST(CrowdSteering, HeadOnAgentsPassWithLittleOverlap)
{
    UpdCrowd c(UpdRoom(10));
    const int a = c.Add(1.0f, 5.0f), b = c.Add(9.0f, 5.0f);
    ASSERT_TRUE(c.Goal(a, 9.0f, 5.0f));
    ASSERT_TRUE(c.Goal(b, 1.0f, 5.0f));
    float worst = 0.0f;
    for (int f = 0; f < 300; ++f)
    {
        c.Run(1);
        const float d = UpdDistance2D(c.Agent(a).npos, c.Agent(b).npos[0], c.Agent(b).npos[2]);
        worst = std::max(worst, 0.6f - d);
    }
    EXPECT_LE(worst, 0.03f);
    EXPECT_LT(UpdDistance2D(c.Agent(a).npos, 9.0f, 5.0f), 0.05f);
    EXPECT_LT(UpdDistance2D(c.Agent(b).npos, 1.0f, 5.0f), 0.05f);
}

TEST(CrowdSteering, AHundredAgentsAmongPillarsReachTheirGoalsOnTheMesh)
{
    std::vector<std::string> rows(30, std::string(30, '#'));
    for (int pz = 2; pz < 30; pz += 6)
        for (int px = 2; px < 30; px += 6)
            rows[size_t(pz)][size_t(px)] = rows[size_t(pz)][size_t(px + 1)] = '.';
    UpdCrowd c(SquareMap(rows, 30));
    // Starts and goals on a lattice that misses the pillars; goals are a shuffle of the starts.
    std::vector<std::pair<float, float>> spots;
    for (int j = 0; j < 10; ++j)
        for (int i = 0; i < 10; ++i)
            spots.push_back({1.5f + 3.0f * i, 1.5f + 3.0f * j});
    std::vector<std::pair<float, float>> goals = spots;
    std::shuffle(goals.begin(), goals.end(), std::mt19937(5));
    for (size_t i = 0; i < spots.size(); ++i)
    {
        ASSERT_EQ(int(i), c.Add(spots[i].first, spots[i].second));
        ASSERT_TRUE(c.Goal(int(i), goals[i].first, goals[i].second));
    }
    std::vector<bool> reached(spots.size(), false);
    int offMesh = 0;
    for (int f = 0; f < 60 * 60; ++f)
    {
        c.Run(1);
        for (size_t i = 0; i < spots.size(); ++i)
        {
            const float* p = c.Agent(int(i)).npos;
            offMesh += c.OnMesh(p) ? 0 : 1;
            if (UpdDistance2D(p, goals[i].first, goals[i].second) < 0.3f)
                reached[i] = true;
        }
        if (std::count(reached.begin(), reached.end(), true) == int(spots.size()))
            break;
    }
    EXPECT_EQ(0, offMesh);
    EXPECT_EQ(int(spots.size()), std::count(reached.begin(), reached.end(), true));
}

TEST(CrowdSteering, AutoBrakingSlowsOverTheLastTwoRadiiAndStopsOnTheTarget)
{
    UpdCrowd c(UpdRoom(10));
    const int a = c.Add(1.5f, 5.5f);
    ASSERT_TRUE(c.Goal(a, 6.5f, 5.5f));
    int braked = 0;
    for (int f = 0; f < 300; ++f)
    {
        const CrowdAgent& agent = c.Agent(a);
        const float s = std::sqrt(agent.vel[0] * agent.vel[0] + agent.vel[1] * agent.vel[1] + agent.vel[2] * agent.vel[2]);
        const float g = std::min(UpdDistance2D(agent.npos, 6.5f, 5.5f), 0.6f);
        const bool arrives = s * kUpdDt + 0.0001f > g && g < 0.6f;
        c.Run(1);
        if (agent.braking != 0 && !arrives)
        {
            ++braked;
            EXPECT_NEAR(s - s * s * kUpdDt / (2.0f * g), agent.desiredSpeed, 1e-4f) << f;
            EXPECT_LT(agent.desiredSpeed, s);
        }
    }
    EXPECT_GT(braked, 2);
    const CrowdAgent& agent = c.Agent(a);
    EXPECT_EQ(0, std::memcmp(agent.npos, agent.corridor.GetTarget(), sizeof(float) * 3));
    ExpectPoint(agent.npos, 6.5f, 0.0f, 5.5f);
    ExpectPoint(agent.vel, 0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(0.0f, agent.remainingDistance);
}

TEST(CrowdSteering, RemainingDistanceIsInfiniteUntilTheEndIsAmongTheCorners)
{
    // A zig-zag corridor with six turns.
    UpdCrowd c(SquareMap({"##########", "........##", "##########", "##........", "##########", "........##",
                          "##########"},
                         10));
    const int a = c.Add(0.5f, 0.5f);
    ASSERT_TRUE(c.Goal(a, 0.5f, 6.5f));
    bool sawInfinite = false, sawFinite = false;
    for (int f = 0; f < 900; ++f)
    {
        c.Run(1);
        const CrowdAgent& agent = c.Agent(a);
        const bool endAmongCorners =
            agent.cornerCount > 0 && (agent.cornerFlags[agent.cornerCount - 1] & kStraightPathEnd) != 0;
        if (!endAmongCorners && agent.cornerCount > 0)
        {
            EXPECT_TRUE(std::isinf(agent.remainingDistance)) << f;
            sawInfinite = true;
        }
        else if (agent.cornerCount > 0)
        {
            EXPECT_NEAR(CrowdManager::MeasureRemaining(agent.npos, agent.cornerPositions, agent.cornerFlags,
                                                       agent.cornerCount),
                        agent.remainingDistance, 1e-5f);
            sawFinite = true;
        }
    }
    EXPECT_TRUE(sawInfinite);
    EXPECT_TRUE(sawFinite);
    EXPECT_LT(UpdDistance2D(c.Agent(a).npos, 0.5f, 6.5f), 0.01f);
}

// ---- Off-mesh links ---------------------------------------------------------------------------

TEST(CrowdLinks, AnAgentWaitsWhileTheLinkIsTakenAndWalksOnWhenItIsFree)
{
    UpdCrowd c(UpdLinkedRooms());
    CrowdAgentParams manual = UpdParams();
    manual.updateFlags = kCrowdAvoidance | kCrowdAutoBraking;
    const int first = c.Add(1.5f, 5.0f, manual);
    const int second = c.Add(0.5f, 2.0f);
    ASSERT_TRUE(c.Goal(first, 8.5f, 5.0f));
    int frames = 0;
    for (; frames < 300 && c.Agent(first).state != kCrowdOnLink; ++frames)
        c.Run(1);
    ASSERT_EQ(kCrowdOnLink, c.Agent(first).state);
    const OffMeshTraversal& traversal = *c.crowd.GetTraversal(first);
    ExpectPoint(traversal.linkStart, 3.5f, 0.0f, 5.0f, 1e-4f);
    ExpectPoint(traversal.linkEnd, 6.5f, 0.0f, 5.0f, 1e-4f);
    EXPECT_TRUE(c.crowd.IsLinkOccupied(traversal.link));
    // Without automatic traversal it stays on the link.
    const std::vector<float> held(c.Agent(first).npos, c.Agent(first).npos + 3);
    ASSERT_TRUE(c.Goal(second, 8.5f, 2.0f));
    int waited = 0;
    for (int f = 0; f < 300; ++f)
    {
        c.Run(1);
        ASSERT_EQ(kCrowdOnLink, c.Agent(first).state);
        if (c.Agent(second).state == kCrowdWaitingForLink)
        {
            ++waited;
            EXPECT_EQ(0.0f, c.Agent(second).desiredSpeed);
        }
    }
    EXPECT_GT(waited, 10);
    EXPECT_EQ(kCrowdWaitingForLink, c.Agent(second).state);
    EXPECT_EQ(held, std::vector<float>(c.Agent(first).npos, c.Agent(first).npos + 3));
    c.crowd.CompleteOffMeshLink(first);
    ExpectPoint(c.Agent(first).npos, 6.5f, 0.0f, 5.0f, 1e-4f);
    bool crossed = false;
    for (int f = 0; f < 600; ++f)
    {
        c.Run(1);
        crossed = crossed || c.Agent(second).state == kCrowdOnLink;
    }
    EXPECT_TRUE(crossed);
    EXPECT_LT(UpdDistance2D(c.Agent(second).npos, 8.5f, 2.0f), 0.05f);
    EXPECT_LT(UpdDistance2D(c.Agent(first).npos, 8.5f, 5.0f), 0.05f);
}

TEST(CrowdLinks, TraversalFollowsTheLinksStartAndEnd)
{
    UpdCrowd c(UpdLinkedRooms());
    const int a = c.Add(1.5f, 3.0f);
    ASSERT_TRUE(c.Goal(a, 8.5f, 5.0f));
    int onLink = 0;
    for (int f = 0; f < 600; ++f)
    {
        c.Run(1);
        const CrowdAgent& agent = c.Agent(a);
        if (agent.state != kCrowdOnLink)
            continue;
        ++onLink;
        const OffMeshTraversal& traversal = *c.crowd.GetTraversal(a);
        EXPECT_TRUE(std::isinf(c.crowd.GetRemainingDistance(a)));
        const float ta = std::min(2.25f * 0.3f, 0.15f * traversal.tmax);
        if (traversal.t >= ta)
        {
            // On the segment from start to end.
            EXPECT_NEAR(5.0f, agent.npos[2], 1e-4f);
            EXPECT_GE(agent.npos[0], 3.5f - 1e-4f);
            EXPECT_LE(agent.npos[0], 6.5f + 1e-4f);
        }
    }
    EXPECT_GT(onLink, 3);
    EXPECT_EQ(0, c.crowd.GetOccupiedLinkCount() * (c.Agent(a).state == kCrowdOnLink ? 0 : 1));
    EXPECT_LT(UpdDistance2D(c.Agent(a).npos, 8.5f, 5.0f), 0.05f);
}

// ---- Obstacles --------------------------------------------------------------------------------

TEST(CrowdObstacles, AgentsKeepClearOfObstaclesUntilTheyAreRemoved)
{
    UpdCrowd c(UpdRoom(10));
    int o = c.crowd.AddObstacle();
    const float at[3] = {5.0f, 0.0f, 5.0f};
    ASSERT_TRUE(c.crowd.SetObstaclePosition(o, at));
    ASSERT_TRUE(c.crowd.SetObstacleShape(o, 0.5f, 2.0f));
    // The closest the agent came to (ox, oz) on its way from x 1 to x 9 along z.
    const auto walk = [&c](float z, float ox, float oz) {
        const int a = c.Add(1.0f, z);
        EXPECT_TRUE(c.Goal(a, 9.0f, z));
        float closest = 100.0f;
        for (int f = 0; f < 400; ++f)
        {
            c.Run(1);
            closest = std::min(closest, UpdDistance2D(c.Agent(a).npos, ox, oz));
        }
        EXPECT_LT(UpdDistance2D(c.Agent(a).npos, 9.0f, z), 0.05f);
        int index = a;
        c.crowd.RemoveAgent(index);
        return closest;
    };
    EXPECT_GT(walk(5.0f, 5.0f, 5.0f), 0.75f);
    // Moved aside and made smaller: the old line is free, the new place is avoided.
    const float aside[3] = {5.0f, 0.0f, 8.0f};
    ASSERT_TRUE(c.crowd.SetObstaclePosition(o, aside));
    ASSERT_TRUE(c.crowd.SetObstacleShape(o, 0.2f, 2.0f));
    EXPECT_LT(walk(5.0f, 5.0f, 5.0f), 0.05f);
    EXPECT_GT(walk(8.0f, 5.0f, 8.0f), 0.45f);
    // Removed: nothing is avoided, and the slot is reused.
    c.crowd.RemoveObstacle(o);
    EXPECT_LT(walk(8.0f, 5.0f, 8.0f), 0.05f);
    EXPECT_EQ(0, c.crowd.AddObstacle());
}

// ---- Bad input --------------------------------------------------------------------------------

class UpdLargeSteps : public ::testing::TestWithParam<float>
{
};

TEST_P(UpdLargeSteps, AgentsStayOnTheMesh)
{
    UpdCrowd c(SquareMap({"##########", "#####.####", "#####.####", "##########"}, 10));
    for (int i = 0; i < 6; ++i)
    {
        const int a = c.Add(0.5f + i, 0.5f);
        ASSERT_TRUE(c.Goal(a, 9.5f - i, 3.5f));
    }
    for (int f = 0; f < 30; ++f)
    {
        c.Run(1, GetParam());
        for (int i = 0; i < 6; ++i)
        {
            const float* p = c.Agent(i).npos;
            ASSERT_TRUE(std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2])) << f;
            EXPECT_TRUE(c.OnMesh(p)) << p[0] << ", " << p[2];
        }
    }
}

INSTANTIATE_TEST_SUITE_P(CrowdBadInput, UpdLargeSteps, ::testing::Values(10.0f, 1.0f, 1e-9f));

TEST(CrowdBadInput, TinyRadiusAndZeroSpeedAgentsStandStill)
{
    UpdCrowd c(UpdRoom(10));
    const int tiny = c.Add(2.5f, 2.5f, UpdParams(1e-9f, 3.5f));
    const int still = c.Add(2.5f, 2.5f, UpdParams(0.3f, 0.0f));
    const int both = c.Add(2.5f, 2.5f, UpdParams(1e-9f, 0.0f));
    for (int i : {tiny, still, both})
        ASSERT_TRUE(c.Goal(i, 2.5f, 2.5f));
    ASSERT_TRUE(c.Goal(still, 7.5f, 7.5f));
    c.Run(60);
    for (int i : {tiny, still, both})
    {
        const CrowdAgent& agent = c.Agent(i);
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_TRUE(std::isfinite(agent.npos[k])) << i;
            EXPECT_TRUE(std::isfinite(agent.vel[k])) << i;
            EXPECT_TRUE(std::isfinite(agent.dvel[k])) << i;
        }
        EXPECT_TRUE(c.OnMesh(agent.npos));
    }
    ExpectPoint(c.Agent(both).npos, 2.5f, 0.0f, 2.5f, 1e-4f);
    ExpectPoint(c.Agent(still).vel, 0.0f, 0.0f, 0.0f, 1e-4f);
}

TEST(CrowdBadInput, IdsBeyondTheGridAreNotEntered)
{
    UpdCrowd c(UpdRoom(10));
    const int a = c.Add(1.0f, 5.0f);
    ASSERT_TRUE(c.Goal(a, 9.0f, 5.0f));
    // 65,534 obstacles fill the grid's ids after the agent; the last one stands in its way.
    const int count = NeighbourGrid::kMaxItems;
    const float corner[3] = {9.8f, 0.0f, 0.2f}, inTheWay[3] = {5.0f, 0.0f, 5.0f};
    int last = -1;
    for (int i = 0; i < count; ++i)
    {
        last = c.crowd.AddObstacle();
        ASSERT_EQ(i, last);
        ASSERT_TRUE(c.crowd.SetObstacleShape(last, 0.1f, 1.0f));
        ASSERT_TRUE(c.crowd.SetObstaclePosition(last, i + 1 < count ? corner : inTheWay));
    }
    float closest = 100.0f;
    for (int f = 0; f < 150; ++f)
    {
        c.Run(1, 1.0f / 30.0f);
        closest = std::min(closest, UpdDistance2D(c.Agent(a).npos, 5.0f, 5.0f));
    }
    EXPECT_LT(closest, 0.1f);
    EXPECT_LT(UpdDistance2D(c.Agent(a).npos, 9.0f, 5.0f), 0.05f);
}

TEST(CrowdBadInput, AgentsOnAReplacedTileAreReplacedOrInvalid)
{
    const NavTileWriterInput grid = UpdTiles(3);
    const std::vector<uint8_t> set = WriteSet(grid);
    UpdCrowd c(grid);
    std::vector<int> ids;
    for (int i = 0; i < 10; ++i)
    {
        ids.push_back(c.Add(1.0f, 10.5f + i));
        ASSERT_TRUE(c.Goal(ids.back(), 29.0f, 10.5f + i));
    }
    c.Run(150);
    // The centre tile (index 4) goes and comes back: every reference into it is stale.
    ASSERT_EQ(kNavMeshSuccess, c.mesh->ReloadTileFromSet(set.data(), set.size(), 4));
    c.Run(1);
    int replaced = 0;
    for (int i : ids)
    {
        const CrowdAgent& agent = c.Agent(i);
        bool allValid = true;
        for (int k = 0; k < agent.corridor.GetPathCount(); ++k)
            allValid = allValid && c.mesh->IsPolygonReferenceValid(agent.corridor.GetPath()[k]);
        EXPECT_TRUE(allValid || !agent.corridor.IsValid()) << i;
        if (!agent.corridor.IsValid() && c.crowd.Replace(i))
        {
            ++replaced;
            EXPECT_TRUE(c.mesh->IsPolygonReferenceValid(c.Agent(i).corridor.GetFirstPolygon()));
        }
    }
    EXPECT_GT(replaced, 0);
    for (int i : ids)
        ASSERT_TRUE(c.Goal(i, 29.0f, 10.5f + float(i)));
    c.Run(900);
    for (int i : ids)
        EXPECT_LT(UpdDistance2D(c.Agent(i).npos, 29.0f, 10.5f + float(i)), 0.5f) << i;
}
} // namespace
