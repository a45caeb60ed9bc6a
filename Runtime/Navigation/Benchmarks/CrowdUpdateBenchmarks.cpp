// The crowd's frame update with walking agents, rows to compare in the same run:
// - BM_CrowdUpdate/200/0 (no workers, the reference) against BM_CrowdUpdate/200/W, W being the
//   machine's cores less one (at least 1): the slices on the workers;
// - BM_CrowdUpdate/1000/W against BM_CrowdUpdate/200/W: the cost per agent at the same density
//   (200 agents on 3 x 3 tiles, 1,000 on 7 x 7 tiles of 10 x 10 unit quads).
// Agents that come within a unit of their goal get a new one across the area, so all keep walking.

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Navigation/Benchmarks/GridMeshBenchmarkSupport.h"
#include "Runtime/Navigation/NavMesh/CrowdManager.h"
#include "Runtime/Navigation/NavMesh/TiledNavMesh.h"

namespace
{
TiledNavMesh* CrowdBenchMesh(int tiles)
{
    return CreateGridNavMesh(tiles, 10, 1.0f);
}

int CrowdBenchWorkers()
{
    const int cores = int(std::thread::hardware_concurrency());
    return cores > 2 ? cores - 1 : 1;
}

bool CrowdBenchGoal(CrowdManager& crowd, int index, float x, float z)
{
    const float at[3] = {x, 0.0f, z};
    NavMeshPolyRef ref = 0;
    float nearest[3];
    NavMeshQueryFilter filter;
    InitNavMeshQueryFilter(filter);
    crowd.GetNavQuery()->NearestPolygon(at, crowd.GetQueryExtents(), &filter, &ref, nearest);
    return ref != 0 && crowd.RequestMoveTarget(index, ref, nearest);
}

void BM_CrowdUpdate(benchmark::State& state)
{
    const int agents = int(state.range(0));
    const int workers = state.range(1) < 0 ? CrowdBenchWorkers() : int(state.range(1));
    const int tiles = agents > 200 ? 7 : 3;
    const float size = tiles * 10.0f;
    if (GetJobScheduler() != nullptr)
        DestroyJobScheduler();
    CreateJobScheduler(workers);
    TiledNavMesh* mesh = CrowdBenchMesh(tiles);
    CrowdManager* crowd = new CrowdManager();
    if (mesh == nullptr || !crowd->Init(agents, 100) || !crowd->SetNavMesh(mesh, 0.5f))
    {
        state.SkipWithError("the crowd cannot be set up");
        delete crowd;
        DestroyTiledNavMesh(mesh);
        DestroyJobScheduler();
        return;
    }
    std::mt19937 random(9);
    std::uniform_real_distribution<float> u(0.5f, size - 0.5f);
    CrowdAgentParams p{};
    p.radius = 0.3f;
    p.height = 2.0f;
    p.maxAcceleration = 8.0f;
    p.maxSpeed = 3.5f;
    p.updateFlags = kCrowdAvoidance | kCrowdAutoTraverseLinks | kCrowdAutoBraking;
    p.walkableMask = 0xFFFFFFFFu;
    std::vector<float> goalX(static_cast<size_t>(agents)), goalZ(static_cast<size_t>(agents));
    for (int i = 0; i < agents; ++i)
    {
        const float at[3] = {u(random), 0.0f, u(random)};
        const int index = crowd->AddAgent(at, p);
        goalX[size_t(i)] = size - at[0];
        goalZ[size_t(i)] = size - at[2];
        if (index != i || !CrowdBenchGoal(*crowd, i, goalX[size_t(i)], goalZ[size_t(i)]))
        {
            state.SkipWithError("an agent cannot be placed");
            break;
        }
    }
    const auto frame = [&]() {
        crowd->Update(1.0f / 60.0f, nullptr);
        for (int i = 0; i < agents; ++i)
        {
            const CrowdAgent& agent = *crowd->GetAgent(i);
            const float dx = agent.npos[0] - goalX[size_t(i)], dz = agent.npos[2] - goalZ[size_t(i)];
            if (agent.pathPending == 0 && dx * dx + dz * dz < 1.0f)
            {
                goalX[size_t(i)] = size - goalX[size_t(i)];
                goalZ[size_t(i)] = size - goalZ[size_t(i)];
                CrowdBenchGoal(*crowd, i, goalX[size_t(i)], goalZ[size_t(i)]);
            }
        }
    };
    // Most agents have their paths after the warm-up.
    for (int f = 0; f < 240; ++f)
        frame();
    for (auto _ : state)
        frame();
    state.SetItemsProcessed(state.iterations() * agents);
    state.counters["workers"] = workers;
    state.counters["slices"] = crowd->GetLastSliceCount();
    delete crowd;
    DestroyTiledNavMesh(mesh);
    DestroyJobScheduler();
}
// -1: the machine's cores less one.
BENCHMARK(BM_CrowdUpdate)->Args({200, 0})->Args({200, -1})->Args({1000, -1})->Unit(benchmark::kMicrosecond);
} // namespace
