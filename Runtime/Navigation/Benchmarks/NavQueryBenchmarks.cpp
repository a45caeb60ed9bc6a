// The nav-mesh query's hot paths against plain references in the same run, over a mesh of
// 10 x 10 tiles of 10 x 10 unit squares (10,000 polygons):
// - a path search along a 100-polygon corridor (start, continue, finish) against a plain A* over
//   the same links with polygon centres, Euclidean cost and heuristic and a binary heap on
//   preallocated arrays, and against a plain A* doing the search's own work per neighbour (the
//   portal position and the closest-point heuristic);
// - the straight path of a 256-polygon staircase against a plain funnel over its portals,
//   precomputed into an array;
// - the nearest polygon in a 1-unit box against a scan of every polygon of the tiles it touches.

#include <benchmark/benchmark.h>

#include <algorithm>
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
    bool reached = true;
    for (auto _ : state)
    {
        w.query->StartPathSearch(start, end, kSearchStart, kSearchEnd, &w.filter);
        w.query->ContinuePathSearch(100000, &expanded);
        w.query->FinishPathSearch(path, &count, 256);
        // The last polygon is read only when there is one.
        reached = reached && count > 0 && path[count - 1] == end;
        benchmark::DoNotOptimize(path);
    }
    state.counters["polygons"] = count;
    state.counters["expanded"] = expanded;
    if (!reached)
        state.SkipWithError("a search did not reach the end polygon");
    else if (count != 100)
        state.SkipWithError("the path is not the 100-polygon corridor");
}
BENCHMARK(BM_NavPathSearch)->Unit(benchmark::kMicrosecond);

// The dense index of the mesh's polygons the plain searches use: tile by tile, in polygon order.
struct DenseIndex
{
    std::vector<int> base; // per tile slot, its first polygon's index
    int total = 0;
    const TiledNavMesh* mesh;

    explicit DenseIndex(const World& w) : base(size_t(w.mesh->GetMaxTiles()), 0), mesh(w.mesh)
    {
        for (int s = 0; s < w.mesh->GetMaxTiles(); ++s)
        {
            base[size_t(s)] = total;
            total += w.mesh->TileAtIndex(s)->header->polyCount;
        }
    }
    int operator()(NavMeshPolyRef ref) const { return base[mesh->DecodeTileIndex(ref)] + int(mesh->DecodePolyIndex(ref)); }
};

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
    const DenseIndex indexOf(w);
    g.centres.resize(size_t(indexOf.total) * 3);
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
            std::memcpy(&g.centres[size_t(indexOf.base[size_t(s)] + p) * 3], c, sizeof(c));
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

// The search both plain A* references share: a binary heap on preallocated arrays by dense
// polygon index, the start opened first, the best open polygon closed and expanded (by the
// caller's `expand`) until the end polygon is closed.
struct AStarQueue
{
    std::vector<float> cost, total;
    std::vector<int> parent, heapIndex, heap;
    std::vector<uint8_t> state;  // 0 new, 1 open, 2 closed
    int size = 0;
    int expanded = 0;

    explicit AStarQueue(size_t n) : cost(n), total(n), parent(n), heapIndex(n), heap(n), state(n) {}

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

    template <typename Expand>
    void Search(int start, int end, float startTotal, Expand expand)
    {
        expanded = 0;
        std::fill(state.begin(), state.end(), uint8_t(0));
        size = 0;
        cost[size_t(start)] = 0;
        total[size_t(start)] = startTotal;
        parent[size_t(start)] = -1;
        state[size_t(start)] = 1;
        heap[size_t(size++)] = start;
        Up(0);
        while (size > 0)
        {
            const int best = Pop();
            state[size_t(best)] = 2;
            ++expanded;
            if (best == end)
                break;
            expand(best);
        }
    }
    // Polygon n reached from `from` at cost c with estimate f: opened, or moved up the heap.
    void Reach(int n, int from, float c, float f)
    {
        cost[size_t(n)] = c;
        total[size_t(n)] = f;
        parent[size_t(n)] = from;
        if (state[size_t(n)] == 1)
            Up(heapIndex[size_t(n)]);
        else
        {
            state[size_t(n)] = 1;
            heap[size_t(size)] = n;
            Up(size++);
        }
    }
    // The polygons from the start to `end`, at most capacity of them.
    int Path(int end, int* path, int capacity) const
    {
        int count = 0;
        for (int n = end; n >= 0 && count < capacity; n = parent[size_t(n)])
            path[count++] = n;
        std::reverse(path, path + count);
        return count;
    }
};

struct PlainAStar : AStarQueue
{
    using AStarQueue::AStarQueue;

    int Run(const PlainGraph& g, int* path, int capacity)
    {
        auto dist = [&](int a, int b) {
            const float* p = &g.centres[size_t(a) * 3];
            const float* q = &g.centres[size_t(b) * 3];
            return std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) + (p[2] - q[2]) * (p[2] - q[2]));
        };
        Search(g.start, g.end, dist(g.start, g.end), [&](int best) {
            for (int k = g.firstNeighbour[size_t(best)]; k < g.firstNeighbour[size_t(best) + 1]; ++k)
            {
                const int n = g.neighbours[size_t(k)];
                const float c = cost[size_t(best)] + dist(best, n);
                if (state[size_t(n)] != 0 && c >= cost[size_t(n)])
                    continue;
                Reach(n, best, c, c + dist(n, g.end));
            }
        });
        return Path(g.end, path, capacity);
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
    bool reached = true;
    for (auto _ : state)
    {
        count = search.Run(g, path, 256);
        reached = reached && count > 0 && path[count - 1] == g.end;
        benchmark::DoNotOptimize(path);
    }
    state.counters["polygons"] = count;
    state.counters["expanded"] = search.expanded;
    if (!reached || count != 100)
        state.SkipWithError("the plain search did not find the 100-polygon corridor");
}
BENCHMARK(BM_PlainAStarReference)->Unit(benchmark::kMicrosecond);

// A plain A* that does the search's own work per neighbour: the position on the shared portal
// (the projection of the parent's position, kept 5 % off the portal's ends) made when a polygon is
// first reached, the travelled cost between those positions (the end polygon adding the way to
// the end point), and the heuristic from the end point to its closest point on the polygon
// (edges, then the height of the fan triangle under it), scaled by 0.999. Polygons by dense
// index, portals precomputed beside the links, a binary heap on preallocated arrays.
struct PortalGraph
{
    std::vector<float> verts;        // xyz of every polygon's vertices, polygon by polygon
    std::vector<int> firstVert;      // per polygon, into verts / 3; one more at the end
    std::vector<int> firstNeighbour; // per polygon, into neighbours; one more at the end
    std::vector<int> neighbours;
    std::vector<float> portals;      // left xyz, right xyz per neighbour entry
    int start = 0;
    int end = 0;
};

PortalGraph BuildPortalGraph(const World& w)
{
    PortalGraph g;
    const int slots = w.mesh->GetMaxTiles();
    const DenseIndex indexOf(w);
    for (int s = 0; s < slots; ++s)
    {
        const NavMeshTile* tile = w.mesh->TileAtIndex(s);
        const NavMeshPolyRef tileBase = w.mesh->PolyRefBase(tile);
        for (int p = 0; p < tile->header->polyCount; ++p)
        {
            const NavPolygon& poly = tile->polys[p];
            g.firstVert.push_back(int(g.verts.size() / 3));
            for (int k = 0; k < poly.vertCount; ++k)
                g.verts.insert(g.verts.end(), &tile->verts[poly.verts[k] * 3], &tile->verts[poly.verts[k] * 3] + 3);
            g.firstNeighbour.push_back(int(g.neighbours.size()));
            for (uint32_t l = poly.firstLink; l != kNavNullLink; l = tile->links[l].next)
            {
                float left[3], right[3];
                w.query->PortalBetween(tileBase | NavMeshPolyRef(p), tile->links[l].ref, left, right, nullptr, nullptr);
                g.neighbours.push_back(indexOf(tile->links[l].ref));
                g.portals.insert(g.portals.end(), left, left + 3);
                g.portals.insert(g.portals.end(), right, right + 3);
            }
        }
    }
    g.firstVert.push_back(int(g.verts.size() / 3));
    g.firstNeighbour.push_back(int(g.neighbours.size()));
    g.start = indexOf(w.At(kSearchStart[0], kSearchStart[2]));
    g.end = indexOf(w.At(kSearchEnd[0], kSearchEnd[2]));
    return g;
}

float Distance3(const float* a, const float* b)
{
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The closest point of a convex polygon to p on the xz plane (p itself inside, else the nearest
// point of its edges), at the height of the fan triangle it lies in.
void ClosestOnPolygon(const float* v, int n, const float* p, float* out)
{
    bool inside = true;
    float best = 3.4e38f;
    out[0] = p[0];
    out[2] = p[2];
    for (int i = 0, j = n - 1; i < n; j = i++)
    {
        const float* a = &v[j * 3];
        const float* b = &v[i * 3];
        const float ex = b[0] - a[0], ez = b[2] - a[2];
        if ((p[0] - a[0]) * ez - (p[2] - a[2]) * ex > 0.0f)
            inside = false;
        const float lengthSq = ex * ex + ez * ez;
        float t = lengthSq > 0.0f ? ((p[0] - a[0]) * ex + (p[2] - a[2]) * ez) / lengthSq : 0.0f;
        t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
        const float qx = a[0] + ex * t, qz = a[2] + ez * t;
        const float d = (qx - p[0]) * (qx - p[0]) + (qz - p[2]) * (qz - p[2]);
        if (d < best)
        {
            best = d;
            out[0] = qx;
            out[2] = qz;
        }
    }
    if (inside)
    {
        out[0] = p[0];
        out[2] = p[2];
    }
    out[1] = v[1];
    for (int k = 1; k + 1 < n; ++k)
    {
        const float* a = &v[0];
        const float* b = &v[k * 3];
        const float* c = &v[(k + 1) * 3];
        const float v0x = c[0] - a[0], v0z = c[2] - a[2], v1x = b[0] - a[0], v1z = b[2] - a[2];
        const float v2x = out[0] - a[0], v2z = out[2] - a[2];
        const float denom = v0x * v1z - v0z * v1x;
        if (std::fabs(denom) < 1e-12f)
            continue;
        const float u = (v1z * v2x - v1x * v2z) / denom, t = (v0x * v2z - v0z * v2x) / denom;
        if (u >= -1e-4f && t >= -1e-4f && u + t <= 1 + 1e-4f)
        {
            out[1] = a[1] + (c[1] - a[1]) * u + (b[1] - a[1]) * t;
            break;
        }
    }
}

struct PortalAStar : AStarQueue
{
    std::vector<float> pos;

    explicit PortalAStar(size_t n) : AStarQueue(n), pos(n * 3) {}

    float Heuristic(const PortalGraph& g, int n, const float* endPos) const
    {
        float closest[3];
        const int first = g.firstVert[size_t(n)];
        ClosestOnPolygon(&g.verts[size_t(first) * 3], g.firstVert[size_t(n) + 1] - first, endPos, closest);
        return Distance3(endPos, closest) * 0.999f;
    }

    int Run(const PortalGraph& g, const float* startPos, const float* endPos, int* path, int capacity)
    {
        std::memcpy(&pos[size_t(g.start) * 3], startPos, sizeof(float) * 3);
        Search(g.start, g.end, Heuristic(g, g.start, endPos), [&](int best) {
            const float* bestPos = &pos[size_t(best) * 3];
            for (int k = g.firstNeighbour[size_t(best)]; k < g.firstNeighbour[size_t(best) + 1]; ++k)
            {
                const int n = g.neighbours[size_t(k)];
                if (n == parent[size_t(best)])
                    continue;
                float* p = &pos[size_t(n) * 3];
                if (state[size_t(n)] == 0)
                {
                    const float* left = &g.portals[size_t(k) * 6];
                    const float* right = left + 3;
                    const float d[3] = {right[0] - left[0], right[1] - left[1], right[2] - left[2]};
                    const float lengthSq = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
                    float t = lengthSq > 0.0001f ? ((bestPos[0] - left[0]) * d[0] + (bestPos[1] - left[1]) * d[1] +
                                                    (bestPos[2] - left[2]) * d[2]) / lengthSq
                                                 : 0.0f;
                    t = lengthSq > 0.0001f ? (t < 0.05f ? 0.05f : (t > 0.95f ? 0.95f : t)) : 0.0f;
                    for (int a = 0; a < 3; ++a)
                        p[a] = left[a] + d[a] * t;
                }
                float c = cost[size_t(best)] + Distance3(p, bestPos);
                if (n == g.end)
                    c += Distance3(endPos, p);
                if (state[size_t(n)] != 0 && c >= total[size_t(n)])
                    continue;
                const float h = n == g.end ? 0.0f : Heuristic(g, n, endPos);
                const float f = c + h;
                if (state[size_t(n)] != 0 && f >= total[size_t(n)])
                    continue;
                Reach(n, best, c, f);
            }
        });
        return Path(g.end, path, capacity);
    }
};

void BM_PortalAStarReference(benchmark::State& state)
{
    World* world = TheWorld(state);
    if (world == nullptr)
        return;
    World& w = *world;
    const PortalGraph g = BuildPortalGraph(w);
    PortalAStar search(g.firstVert.size() - 1);
    // The search's own answer, for the check.
    const NavMeshPolyRef start = w.At(kSearchStart[0], kSearchStart[2]), end = w.At(kSearchEnd[0], kSearchEnd[2]);
    NavMeshPolyRef refs[256];
    int refCount = 0, refExpanded = 0;
    w.query->StartPathSearch(start, end, kSearchStart, kSearchEnd, &w.filter);
    w.query->ContinuePathSearch(100000, &refExpanded);
    w.query->FinishPathSearch(refs, &refCount, 256);
    int path[256];
    int count = 0;
    bool reached = true;
    for (auto _ : state)
    {
        count = search.Run(g, kSearchStart, kSearchEnd, path, 256);
        reached = reached && count > 0 && path[count - 1] == g.end;
        benchmark::DoNotOptimize(path);
    }
    state.counters["polygons"] = count;
    state.counters["expanded"] = search.expanded;
    if (!reached)
        state.SkipWithError("the portal search did not reach the end polygon");
    else if (count != refCount || search.expanded != refExpanded)
        state.SkipWithError("the portal search's path or expansions differ from the nav-mesh search's");
}
BENCHMARK(BM_PortalAStarReference)->Unit(benchmark::kMicrosecond);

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
