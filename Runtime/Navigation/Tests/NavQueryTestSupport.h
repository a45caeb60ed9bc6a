#pragma once

// Fixtures of the query tests: queries over written meshes, filters, meshes of unit squares from
// a character map, polygon lookup by point, whole path searches, and the reference shortest
// path (a visibility graph over the corners of a union of unit squares).

#include "Runtime/Navigation/Tests/NavTestSupport.h"

#include <array>
#include <cfloat>
#include <set>
#include <cmath>
#include <queue>
#include "Runtime/Navigation/NavMesh/NavMeshQuery.h"

namespace navtest
{
struct QueryDeleter
{
    void operator()(NavMeshQuery* query) const { DestroyNavMeshQuery(query); }
};
typedef std::unique_ptr<NavMeshQuery, QueryDeleter> QueryPtr;

inline QueryPtr NewQuery(const TiledNavMesh* mesh, int nodes = 2048) { return QueryPtr(CreateNavMeshQuery(mesh, nodes)); }

inline void ExpectPoint(const float* actual, float x, float y, float z, float tolerance = 1e-5f)
{
    EXPECT_NEAR(x, actual[0], tolerance);
    EXPECT_NEAR(y, actual[1], tolerance);
    EXPECT_NEAR(z, actual[2], tolerance);
}

inline NavMeshQueryFilter AllFilter()
{
    NavMeshQueryFilter filter;
    InitNavMeshQueryFilter(filter);
    return filter;
}

// A mesh written from grid and a query over it.
struct QueryFixture
{
    explicit QueryFixture(const NavTileWriterInput& grid, int nodes = 2048)
        : mesh(LoadSet(WriteSet(grid))), query(NewQuery(mesh.get(), nodes))
    {
    }
    MeshPtr mesh;
    QueryPtr query;
    NavMeshQueryFilter filter = AllFilter();
};

struct Square
{
    int x;
    int z;
};

// One tile of size x size unit squares, one quad per '#' of rows (row r is z = r, column c is
// x = c); a digit is a quad of that area.
inline NavTileWriterInput SquareMap(const std::vector<std::string>& rows, int size, std::vector<Square>* squares = nullptr)
{
    NavTileWriterInput grid = Grid(float(size));
    NavTileWriterTile tile;
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c)
        {
            const char ch = rows[r][c];
            if (ch == '.')
                continue;
            tile.polygons.push_back(Quad(float(c), float(r), float(c + 1), float(r + 1), 0.0f,
                                         ch >= '0' && ch <= '9' ? uint8_t(ch - '0') : 0));
            if (squares != nullptr)
                squares->push_back(Square{int(c), int(r)});
        }
    grid.tiles.push_back(tile);
    return grid;
}

inline NavMeshPolyRef PolyAt(const NavMeshQuery& query, float x, float z, float y = 0.0f)
{
    const NavMeshQueryFilter filter = AllFilter();
    const float centre[3] = {x, y, z}, extents[3] = {0.001f, 1.0f, 0.001f};
    NavMeshPolyRef ref = 0;
    float point[3];
    EXPECT_EQ(kNavMeshSuccess, query.NearestPolygon(centre, extents, &filter, &ref, point));
    EXPECT_NE(0u, ref) << x << ", " << z;
    return ref;
}

struct PathResult
{
    NavMeshStatus status = 0;
    std::vector<NavMeshPolyRef> path;
    int iterations = 0;
};

// A search run to its end in slices of sliceSize iterations, then finished.
inline PathResult SearchPath(NavMeshQuery& query, const float* start, const float* end, const NavMeshQueryFilter& filter,
                             int sliceSize = 1 << 30, int capacity = 1024)
{
    PathResult result;
    const NavMeshPolyRef startRef = PolyAt(query, start[0], start[2], start[1]);
    const NavMeshPolyRef endRef = PolyAt(query, end[0], end[2], end[1]);
    NavMeshStatus status = query.StartPathSearch(startRef, endRef, start, end, &filter);
    for (int guard = 0; NavMeshStatusInProgress(status) && guard < 1000000; ++guard)
    {
        int done = 0;
        status = query.ContinuePathSearch(sliceSize, &done);
        result.iterations += done;
    }
    result.path.resize(size_t(capacity));
    int count = 0;
    result.status = query.FinishPathSearch(result.path.data(), &count, capacity);
    result.path.resize(size_t(count));
    return result;
}

struct Corners
{
    NavMeshStatus status = 0;
    std::vector<float> points;
    std::vector<uint8_t> flags;
    std::vector<NavMeshPolyRef> refs;
    int Count() const { return int(flags.size()); }
    const float* At(int k) const { return &points[size_t(k) * 3]; }
    float Length() const
    {
        float length = 0.0f;
        for (int k = 1; k < Count(); ++k)
        {
            const float dx = At(k)[0] - At(k - 1)[0], dz = At(k)[2] - At(k - 1)[2];
            length += std::sqrt(dx * dx + dz * dz);
        }
        return length;
    }
};

inline Corners Straighten(const NavMeshQuery& query, const float* start, const float* end,
                          const std::vector<NavMeshPolyRef>& path, int capacity = 256)
{
    Corners out;
    out.points.resize(size_t(capacity) * 3);
    out.flags.resize(size_t(capacity));
    out.refs.resize(size_t(capacity));
    int count = 0;
    out.status = query.StraightenPath(start, end, path.data(), int(path.size()), out.points.data(), out.flags.data(),
                                      out.refs.data(), &count, capacity);
    out.points.resize(size_t(count) * 3);
    out.flags.resize(size_t(count));
    out.refs.resize(size_t(count));
    return out;
}

// True when the segment a -> b (x/z) lies inside the union of the unit squares: the parts of it
// inside each square (slightly grown) cover the whole segment.
inline bool SegmentInSquares(const double* a, const double* b, const std::vector<Square>& squares)
{
    const double eps = 1e-6;
    std::vector<std::pair<double, double>> spans;
    for (const Square& s : squares)
    {
        double t0 = 0.0, t1 = 1.0;
        bool ok = true;
        const double lo[2] = {s.x - eps, s.z - eps}, hi[2] = {s.x + 1 + eps, s.z + 1 + eps};
        for (int axis = 0; axis < 2 && ok; ++axis)
        {
            const double p = a[axis], d = b[axis] - a[axis];
            if (std::fabs(d) < 1e-12)
            {
                ok = p >= lo[axis] && p <= hi[axis];
                continue;
            }
            double ta = (lo[axis] - p) / d, tb = (hi[axis] - p) / d;
            if (ta > tb)
                std::swap(ta, tb);
            t0 = std::max(t0, ta);
            t1 = std::min(t1, tb);
            ok = t0 <= t1;
        }
        if (ok)
            spans.push_back({t0, t1});
    }
    std::sort(spans.begin(), spans.end());
    double reach = 0.0;
    for (const auto& span : spans)
    {
        if (span.first > reach + 1e-9)
            return false;
        reach = std::max(reach, span.second);
    }
    return reach >= 1.0 - 1e-9;
}

// The length of the shortest path from start to end (x/z) inside the union of the squares: a
// visibility graph over the corners of cornerSquares (every square when null), searched with
// Dijkstra. A shortest path bends only at corners of the obstacles, so these may be fewer.
inline double ShortestPathInSquares(const float* start, const float* end, const std::vector<Square>& squares,
                                    const std::vector<Square>* cornerSquares = nullptr)
{
    std::vector<std::array<double, 2>> nodes;
    nodes.push_back({double(start[0]), double(start[2])});
    nodes.push_back({double(end[0]), double(end[2])});
    std::set<std::pair<int, int>> corners;
    for (const Square& s : cornerSquares != nullptr ? *cornerSquares : squares)
        for (int dx = 0; dx <= 1; ++dx)
            for (int dz = 0; dz <= 1; ++dz)
                corners.insert({s.x + dx, s.z + dz});
    for (const auto& c : corners)
        nodes.push_back({double(c.first), double(c.second)});
    const size_t n = nodes.size();
    std::vector<double> dist(n, 1e300);
    std::vector<bool> done(n, false);
    dist[0] = 0.0;
    for (size_t iteration = 0; iteration < n; ++iteration)
    {
        size_t u = n;
        for (size_t k = 0; k < n; ++k)
            if (!done[k] && (u == n || dist[k] < dist[u]))
                u = k;
        if (u == n || dist[u] >= 1e300)
            break;
        done[u] = true;
        if (u == 1)
            break;
        for (size_t v = 0; v < n; ++v)
        {
            if (done[v])
                continue;
            const double d = std::hypot(nodes[v][0] - nodes[u][0], nodes[v][1] - nodes[u][1]);
            if (dist[u] + d < dist[v] && SegmentInSquares(nodes[u].data(), nodes[v].data(), squares))
                dist[v] = dist[u] + d;
        }
    }
    return dist[1];
}
}

namespace navtest
{
// True for a word that is exactly one of failure or success with known detail bits.
inline bool IsQueryStatus(NavMeshStatus s)
{
    const bool failed = (s & kNavMeshFailure) != 0, succeeded = (s & kNavMeshSuccess) != 0;
    return failed != succeeded && (s & ~(kNavMeshFailure | kNavMeshSuccess | 0x7Fu)) == 0;
}

// Every query over whatever mesh it is given (damaged but accepted ones too), from points spread
// over the grid: each answers a status and stays inside the arrays it is given (ASan).
inline void ExerciseQueries(const TiledNavMesh& mesh, uint32_t seed)
{
    QueryPtr query = NewQuery(&mesh, 256);
    ASSERT_NE(nullptr, query);
    const NavMeshQueryFilter filter = AllFilter();
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> coord(-1.0f, 17.0f), height(-0.5f, 1.0f);
    std::vector<NavMeshPolyRef> refs;
    for (int k = 0; k < 12; ++k)
    {
        const float centre[3] = {coord(random), height(random), coord(random)}, extents[3] = {2, 2, 2};
        NavMeshPolyRef ref = 0;
        float point[3];
        const NavMeshStatus status = query->NearestPolygon(centre, extents, &filter, &ref, point);
        EXPECT_TRUE(IsQueryStatus(status));
        if (ref != 0)
            refs.push_back(ref);
    }
    refs.push_back(0);
    NavMeshPolyRef path[16];
    float corners[16 * 3], segments[16 * 6], hit[3], normal[3], pos[3];
    uint8_t flags[16];
    NavMeshPolyRef cornerRefs[16], parents[16];
    for (size_t k = 0; k + 1 < refs.size(); ++k)
    {
        const NavMeshPolyRef a = refs[k], b = refs[k + 1];
        const float p[3] = {coord(random), height(random), coord(random)}, q[3] = {coord(random), height(random), coord(random)};
        int count = 0, done = 0;
        NavMeshStatus s = query->StartPathSearch(a, b, p, q, &filter);
        EXPECT_TRUE(IsQueryStatus(s) || s == kNavMeshInProgress);
        s = query->ContinuePathSearch(1000, &done);
        EXPECT_TRUE(IsQueryStatus(s) || s == kNavMeshInProgress);
        s = query->FinishPathSearch(path, &count, 16);
        EXPECT_TRUE(IsQueryStatus(s));
        if (count > 0)
        {
            int cornerCount = 0;
            EXPECT_TRUE(IsQueryStatus(query->StraightenPath(p, q, path, count, corners, flags, cornerRefs, &cornerCount, 16)));
        }
        float t, cost, h;
        uint32_t mask;
        EXPECT_TRUE(IsQueryStatus(query->CastRayWithCost(a, p, q, &filter, &t, normal, &mask, &cost, &h)));
        EXPECT_TRUE(IsQueryStatus(query->CastRayThroughPolygons(a, p, q, &filter, &t, hit, normal, path, &count, 16)));
        EXPECT_TRUE(IsQueryStatus(query->SlideAlongSurface(a, p, q, &filter, pos, path, &count, 16)));
        EXPECT_TRUE(IsQueryStatus(query->CollectLocalPolygons(a, p, 3.0f, &filter, path, parents, &count, 16)));
        EXPECT_TRUE(IsQueryStatus(query->CollectWallSegments(a, &filter, segments, cornerRefs, &count, 16)));
        EXPECT_TRUE(IsQueryStatus(query->FindNearestBoundaryEdge(a, p, &filter, &mask, normal, hit)));
        float left[3], right[3];
        EXPECT_TRUE(IsQueryStatus(query->PortalBetween(a, b, left, right, nullptr, nullptr)));
        EXPECT_TRUE(IsQueryStatus(query->ClosestPointOnPolygon(a, p, pos)));
        EXPECT_TRUE(IsQueryStatus(query->PolygonHeight(a, p, &h)));
    }
}
}
