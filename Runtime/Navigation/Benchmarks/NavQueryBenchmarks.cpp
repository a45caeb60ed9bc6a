// The nav-mesh query's hot paths against plain references in the same run, over a mesh of
// 10 x 10 tiles of 10 x 10 unit squares (10,000 polygons):
// - a path search along a 100-polygon corridor (start, continue, finish) against a plain A* over
//   the same links with polygon centres, Euclidean cost and heuristic and a binary heap on
//   preallocated arrays;
// - the straight path of a 256-polygon staircase against a plain funnel over its portals,
//   precomputed into an array;
// - the nearest polygon in a 1-unit box against a scan of every polygon of the tiles it touches.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Navigation/Benchmarks/GridMeshBenchmarkSupport.h"
#include "Runtime/Navigation/NavMesh/NavMeshGeometry.h"
#include "Runtime/Navigation/NavMesh/NavMeshQuery.h"

namespace
{
const int kTiles = 10;
const int kCells = 10;

struct World
{
    TiledNavMesh* mesh = nullptr;
    NavMeshQuery* query = nullptr;
    NavMeshQueryFilter filter;

    World()
    {
        mesh = CreateGridNavMesh(kTiles, kCells, 1.0f);
        if (mesh == nullptr)
            return;
        query = CreateNavMeshQuery(mesh, 4096);
        InitNavMeshQueryFilter(filter);
    }
    ~World()
    {
        DestroyNavMeshQuery(query);
        DestroyTiledNavMesh(mesh);
    }
    NavMeshPolyRef At(float x, float z) const
    {
        const float centre[3] = {x, 0, z}, extents[3] = {0.01f, 1, 0.01f};
        NavMeshPolyRef ref = 0;
        query->NearestPolygon(centre, extents, &filter, &ref, nullptr);
        return ref;
    }
};

// The shared mesh; null, the row skipped, when it was not built.
World* TheWorld(benchmark::State& state)
{
    static World world;
    if (world.query == nullptr)
    {
        state.SkipWithError("no mesh");
        return nullptr;
    }
    return &world;
}

// ---------------------------------------------------------------------------------------------
// Path search

const float kSearchStart[3] = {0.5f, 0, 0.5f};
const float kSearchEnd[3] = {99.5f, 0, 0.5f};

void BM_NavPathSearch(benchmark::State& state)
{
    World* world = TheWorld(state);
    if (world == nullptr)
        return;
    World& w = *world;
    const NavMeshPolyRef start = w.At(kSearchStart[0], kSearchStart[2]), end = w.At(kSearchEnd[0], kSearchEnd[2]);
    NavMeshPolyRef path[256];
    int count = 0, expanded = 0;
    for (auto _ : state)
    {
        w.query->StartPathSearch(start, end, kSearchStart, kSearchEnd, &w.filter);
        w.query->ContinuePathSearch(100000, &expanded);
        w.query->FinishPathSearch(path, &count, 256);
        benchmark::DoNotOptimize(path[count - 1]);
    }
    state.counters["polygons"] = count;
    state.counters["expanded"] = expanded;
}
BENCHMARK(BM_NavPathSearch)->Unit(benchmark::kMicrosecond);

// The plain A*: polygons by dense index, links as adjacency lists, centres as positions.
struct PlainGraph
{
    std::vector<float> centres;
    std::vector<int> firstNeighbour;
    std::vector<int> neighbours;
    int start = 0;
    int end = 0;
};

PlainGraph BuildPlainGraph(const World& w)
{
    PlainGraph g;
    const int slots = w.mesh->GetMaxTiles();
    std::vector<int> base(size_t(slots), 0);
    int total = 0;
    for (int s = 0; s < slots; ++s)
    {
        base[size_t(s)] = total;
        total += w.mesh->TileAtIndex(s)->header->polyCount;
    }
    auto indexOf = [&](NavMeshPolyRef ref) {
        return base[w.mesh->DecodeTileIndex(ref)] + int(w.mesh->DecodePolyIndex(ref));
    };
    g.centres.resize(size_t(total) * 3);
    for (int s = 0; s < slots; ++s)
    {
        const NavMeshTile* tile = w.mesh->TileAtIndex(s);
        for (int p = 0; p < tile->header->polyCount; ++p)
        {
            const NavPolygon& poly = tile->polys[p];
            float c[3] = {0, 0, 0};
            for (int k = 0; k < poly.vertCount; ++k)
                for (int a = 0; a < 3; ++a)
                    c[a] += tile->verts[poly.verts[k] * 3 + a] / poly.vertCount;
            std::memcpy(&g.centres[size_t(base[size_t(s)] + p) * 3], c, sizeof(c));
            g.firstNeighbour.push_back(int(g.neighbours.size()));
            for (uint32_t l = poly.firstLink; l != kNavNullLink; l = tile->links[l].next)
                g.neighbours.push_back(indexOf(tile->links[l].ref));
        }
    }
    g.firstNeighbour.push_back(int(g.neighbours.size()));
    g.start = indexOf(w.At(kSearchStart[0], kSearchStart[2]));
    g.end = indexOf(w.At(kSearchEnd[0], kSearchEnd[2]));
    return g;
}

struct PlainAStar
{
    std::vector<float> cost, total;
    std::vector<int> parent, heapIndex, heap;
    std::vector<uint8_t> state;  // 0 new, 1 open, 2 closed
    int size = 0;

    explicit PlainAStar(size_t n) : cost(n), total(n), parent(n), heapIndex(n), heap(n), state(n) {}

    void Up(int i)
    {
        const int node = heap[size_t(i)];
        while (i > 0)
        {
            const int up = (i - 1) / 2;
            if (total[size_t(heap[size_t(up)])] <= total[size_t(node)])
                break;
            heap[size_t(i)] = heap[size_t(up)];
            heapIndex[size_t(heap[size_t(i)])] = i;
            i = up;
        }
        heap[size_t(i)] = node;
        heapIndex[size_t(node)] = i;
    }
    int Pop()
    {
        const int top = heap[0];
        const int last = heap[size_t(--size)];
        int i = 0;
        for (;;)
        {
            int child = 2 * i + 1;
            if (child >= size)
                break;
            if (child + 1 < size && total[size_t(heap[size_t(child + 1)])] < total[size_t(heap[size_t(child)])])
                ++child;
            if (total[size_t(heap[size_t(child)])] >= total[size_t(last)])
                break;
            heap[size_t(i)] = heap[size_t(child)];
            heapIndex[size_t(heap[size_t(i)])] = i;
            i = child;
        }
        heap[size_t(i)] = last;
        heapIndex[size_t(last)] = i;
        return top;
    }

    int expanded = 0;

    int Run(const PlainGraph& g, int* path, int capacity)
    {
        expanded = 0;
        std::fill(state.begin(), state.end(), uint8_t(0));
        auto dist = [&](int a, int b) {
            const float* p = &g.centres[size_t(a) * 3];
            const float* q = &g.centres[size_t(b) * 3];
            return std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) + (p[2] - q[2]) * (p[2] - q[2]));
        };
        size = 0;
        cost[size_t(g.start)] = 0;
        total[size_t(g.start)] = dist(g.start, g.end);
        parent[size_t(g.start)] = -1;
        state[size_t(g.start)] = 1;
        heap[size_t(size++)] = g.start;
        Up(0);
        while (size > 0)
        {
            const int best = Pop();
            state[size_t(best)] = 2;
            ++expanded;
            if (best == g.end)
                break;
            for (int k = g.firstNeighbour[size_t(best)]; k < g.firstNeighbour[size_t(best) + 1]; ++k)
            {
                const int n = g.neighbours[size_t(k)];
                const float c = cost[size_t(best)] + dist(best, n);
                if (state[size_t(n)] != 0 && c >= cost[size_t(n)])
                    continue;
                cost[size_t(n)] = c;
                total[size_t(n)] = c + dist(n, g.end);
                parent[size_t(n)] = best;
                if (state[size_t(n)] == 1)
                    Up(heapIndex[size_t(n)]);
                else
                {
                    state[size_t(n)] = 1;
                    heap[size_t(size)] = n;
                    Up(size++);
                }
            }
        }
        int count = 0;
        for (int n = g.end; n >= 0 && count < capacity; n = parent[size_t(n)])
            path[count++] = n;
        std::reverse(path, path + count);
        return count;
    }
};

void BM_PlainAStarReference(benchmark::State& state)
{
    World* world = TheWorld(state);
    if (world == nullptr)
        return;
    World& w = *world;
    const PlainGraph g = BuildPlainGraph(w);
    PlainAStar search(g.centres.size() / 3);
    int path[256];
    int count = 0;
    for (auto _ : state)
    {
        count = search.Run(g, path, 256);
        benchmark::DoNotOptimize(path[count - 1]);
    }
    state.counters["polygons"] = count;
    state.counters["expanded"] = search.expanded;
}
BENCHMARK(BM_PlainAStarReference)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------------------------------------
// Straight path

// A serpentine over rows 0 to 2: along row 0, back along row 1, on along row 2 (256 squares).
std::vector<NavMeshPolyRef> Serpentine(const World& w)
{
    std::vector<NavMeshPolyRef> path;
    for (int x = 0; x < 100; ++x)
        path.push_back(w.At(x + 0.5f, 0.5f));
    for (int x = 99; x >= 0; --x)
        path.push_back(w.At(x + 0.5f, 1.5f));
    for (int x = 0; x < 56; ++x)
        path.push_back(w.At(x + 0.5f, 2.5f));
    return path;
}

const float kSerpentineStart[3] = {0.5f, 0, 0.5f};
const float kSerpentineEnd[3] = {55.5f, 0, 2.5f};

void BM_NavStraightenPath(benchmark::State& state)
{
    World* world = TheWorld(state);
    if (world == nullptr)
        return;
    World& w = *world;
    const std::vector<NavMeshPolyRef> path = Serpentine(w);
    const float* start = kSerpentineStart;
    const float* endFixed = kSerpentineEnd;
    float corners[256 * 3];
    uint8_t flags[256];
    NavMeshPolyRef refs[256];
    int count = 0;
    for (auto _ : state)
    {
        w.query->StraightenPath(start, endFixed, path.data(), int(path.size()), corners, flags, refs, &count, 256);
        benchmark::DoNotOptimize(corners[0]);
    }
    state.counters["corners"] = count;
}
BENCHMARK(BM_NavStraightenPath)->Unit(benchmark::kMicrosecond);

float Area2(const float* a, const float* b, const float* c)
{
    return (c[0] - a[0]) * (b[2] - a[2]) - (b[0] - a[0]) * (c[2] - a[2]);
}

// The textbook funnel over portals given as arrays.
int PlainFunnel(const float* lefts, const float* rights, int portals, float* out, int capacity)
{
    float apex[3], left[3], right[3];
    std::memcpy(apex, lefts, sizeof(apex));
    std::memcpy(left, lefts, sizeof(left));
    std::memcpy(right, rights, sizeof(right));
    int apexIndex = 0, leftIndex = 0, rightIndex = 0, count = 0;
    std::memcpy(out, apex, sizeof(apex));
    ++count;
    for (int i = 1; i < portals && count < capacity; ++i)
    {
        const float* l = &lefts[i * 3];
        const float* r = &rights[i * 3];
        if (Area2(apex, right, r) <= 0.0f)
        {
            if ((apex[0] == right[0] && apex[2] == right[2]) || Area2(apex, left, r) > 0.0f)
            {
                std::memcpy(right, r, sizeof(right));
                rightIndex = i;
            }
            else
            {
                std::memcpy(&out[count++ * 3], left, sizeof(left));
                std::memcpy(apex, left, sizeof(apex));
                apexIndex = leftIndex;
                std::memcpy(right, apex, sizeof(right));
                rightIndex = apexIndex;
                i = apexIndex;
                continue;
            }
        }
        if (Area2(apex, left, l) >= 0.0f)
        {
            if ((apex[0] == left[0] && apex[2] == left[2]) || Area2(apex, right, l) < 0.0f)
            {
                std::memcpy(left, l, sizeof(left));
                leftIndex = i;
            }
            else
            {
                std::memcpy(&out[count++ * 3], right, sizeof(right));
                std::memcpy(apex, right, sizeof(apex));
                apexIndex = rightIndex;
                std::memcpy(left, apex, sizeof(left));
                leftIndex = apexIndex;
                i = apexIndex;
                continue;
            }
        }
    }
    if (count < capacity)
    {
        std::memcpy(&out[count * 3], &lefts[(portals - 1) * 3], sizeof(float) * 3);
        ++count;
    }
    return count;
}

void BM_PlainFunnelReference(benchmark::State& state)
{
    World* world = TheWorld(state);
    if (world == nullptr)
        return;
    World& w = *world;
    const std::vector<NavMeshPolyRef> path = Serpentine(w);
    const float* start = kSerpentineStart;
    const float* endFixed = kSerpentineEnd;
    // Portals: the start, every shared edge, the end.
    std::vector<float> lefts, rights;
    lefts.insert(lefts.end(), start, start + 3);
    rights.insert(rights.end(), start, start + 3);
    for (size_t k = 0; k + 1 < path.size(); ++k)
    {
        float l[3], r[3];
        w.query->PortalBetween(path[k], path[k + 1], l, r, nullptr, nullptr);
        lefts.insert(lefts.end(), l, l + 3);
        rights.insert(rights.end(), r, r + 3);
    }
    lefts.insert(lefts.end(), endFixed, endFixed + 3);
    rights.insert(rights.end(), endFixed, endFixed + 3);
    float corners[256 * 3];
    int count = 0;
    for (auto _ : state)
    {
        count = PlainFunnel(lefts.data(), rights.data(), int(lefts.size() / 3), corners, 256);
        benchmark::DoNotOptimize(corners[0]);
    }
    state.counters["corners"] = count;
}
BENCHMARK(BM_PlainFunnelReference)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------------------------------------
// Nearest polygon

// Points spread over the mesh, boxes of 1 unit.
std::vector<float> ProbePoints()
{
    std::vector<float> points;
    for (int k = 0; k < 64; ++k)
    {
        points.push_back(float((k * 37) % 97) + 1.3f);
        points.push_back(0.2f);
        points.push_back(float((k * 53) % 89) + 2.7f);
    }
    return points;
}

void BM_NavNearestPolygon(benchmark::State& state)
{
    World* world = TheWorld(state);
    if (world == nullptr)
        return;
    World& w = *world;
    const std::vector<float> points = ProbePoints();
    const float extents[3] = {0.5f, 0.5f, 0.5f};
    for (auto _ : state)
        for (size_t k = 0; k < points.size(); k += 3)
        {
            NavMeshPolyRef ref = 0;
            float nearest[3];
            w.query->NearestPolygon(&points[k], extents, &w.filter, &ref, nearest);
            benchmark::DoNotOptimize(ref);
        }
}
BENCHMARK(BM_NavNearestPolygon)->Unit(benchmark::kMicrosecond);

void BM_ScanTilesReference(benchmark::State& state)
{
    World* world = TheWorld(state);
    if (world == nullptr)
        return;
    World& w = *world;
    const std::vector<float> points = ProbePoints();
    const float extents[3] = {0.5f, 0.5f, 0.5f};
    for (auto _ : state)
        for (size_t k = 0; k < points.size(); k += 3)
        {
            const float* p = &points[k];
            const float lo[3] = {p[0] - extents[0], 0, p[2] - extents[2]}, hi[3] = {p[0] + extents[0], 0, p[2] + extents[2]};
            int x0, z0, x1, z1;
            w.mesh->CellOfPosition(lo, x0, z0);
            w.mesh->CellOfPosition(hi, x1, z1);
            NavMeshPolyRef best = 0;
            float bestDistance = 3.4e38f;
            for (int z = z0; z <= z1; ++z)
                for (int x = x0; x <= x1; ++x)
                {
                    const NavMeshTile* tile = w.mesh->FindTile(x, z, 0);
                    if (tile == nullptr)
                        continue;
                    const NavMeshPolyRef base = w.mesh->PolyRefBase(tile);
                    for (int i = 0; i < tile->header->polyCount; ++i)
                    {
                        float c[3];
                        w.query->ClosestPointOnPolygon(base | NavMeshPolyRef(i), p, c);
                        const float d = (c[0] - p[0]) * (c[0] - p[0]) + (c[1] - p[1]) * (c[1] - p[1]) +
                                        (c[2] - p[2]) * (c[2] - p[2]);
                        if (d < bestDistance)
                        {
                            bestDistance = d;
                            best = base | NavMeshPolyRef(i);
                        }
                    }
                }
            benchmark::DoNotOptimize(best);
        }
}
BENCHMARK(BM_ScanTilesReference)->Unit(benchmark::kMicrosecond);
}
