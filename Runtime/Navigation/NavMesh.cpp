#include "Runtime/Navigation/NavMesh.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Navigation/NavMesh/NavMeshMemory.h"
#include "Runtime/Navigation/NavMeshLayers.h"
#include "Runtime/Navigation/NavMeshManager.h"

#include <cmath>
#include <limits>
#include <new>

void NavMeshHit::Reset()
{
    const float inf = std::numeric_limits<float>::infinity();
    position = Vector3f(inf, inf, inf);
    normal = Vector3f(0.0f, 0.0f, 0.0f);
    distance = inf;
    mask = 0;
    hit = 0;
}

namespace
{
float Distance(const Vector3f& a, const float* b)
{
    const float dx = a.x - b[0], dy = a.y - b[1], dz = a.z - b[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}
} // namespace

NavMesh::NavMesh(MemoryLabel label, ObjectCreationMode mode)
    : Super(label, mode), m_QueryExtents(0.0f, 0.0f, 0.0f), m_MeshData(kMemDynamicArray), m_Heightmaps(kMemDynamicArray)
{
}

NavMesh::~NavMesh()
{
    Cleanup();
    m_MeshData.ClearAndFree();
    m_Heightmaps.ClearAndFree();
}

void NavMesh::AfterLoad(AwakeFromLoadMode mode)
{
    Super::AfterLoad(mode);
    Create();
}

void NavMesh::SetMeshData(const uint8_t* bytes, size_t size)
{
    m_MeshData.assign(bytes, bytes + size);
}

void NavMesh::Cleanup()
{
    if (m_Mesh)
        if (NavMeshManager* manager = GetNavMeshManager())
            manager->OnNavMeshDestroyed(m_Mesh);
    DestroyTiledNavMesh(m_Mesh);
    m_Mesh = nullptr;
    DestroyNavMeshQuery(m_Query);
    m_Query = nullptr;
    if (m_HeightQuery)
    {
        m_HeightQuery->~HeightMeshQuery();
        NavMeshFree(m_HeightQuery);
        m_HeightQuery = nullptr;
    }
}

void NavMesh::Create()
{
    NavMeshManager* manager = GetNavMeshManager();
    const bool running = m_Mesh && manager && manager->GetTiledNavMesh() == m_Mesh;
    Build();
    if (running && m_Mesh)
        manager->LoadNavMesh(m_Mesh, m_HeightQuery);
}

void NavMesh::Build()
{
    Cleanup();
    if (m_MeshData.empty())
        return;
    m_Mesh = CreateTiledNavMesh();
    if (!m_Mesh || NavMeshStatusFailed(m_Mesh->LoadTileSet(m_MeshData.data(), m_MeshData.size())))
    {
        VOREL_ERROR("Creating NavMesh failed");
        Cleanup();
        return;
    }
    if (m_Mesh->GetMaxTiles() == 0)
    {
        Cleanup();
        return;
    }
    m_Query = CreateNavMeshQuery(m_Mesh, kQueryNodes);
    if (!m_Query)
    {
        VOREL_ERROR("Creating NavMesh failed");
        Cleanup();
        return;
    }
    const NavMeshTile* first = m_Mesh->TileAtIndex(0);
    if (!first || !first->header)
    {
        m_QueryExtents = Vector3f(1.0f, 1.0f, 1.0f);
        return;
    }
    const NavTileHeader& header = *first->header;
    m_QueryExtents = Vector3f(header.walkableRadius, header.walkableHeight, header.walkableRadius);
    if ((header.flags & 1u) == 0 && m_Heightmaps.empty())
    {
        m_Query->SetHeightQuery(nullptr);
        return;
    }
    void* block = NavMeshAlloc(sizeof(HeightMeshQuery));
    if (!block)
    {
        VOREL_ERROR("Creating NavMesh failed");
        Cleanup();
        return;
    }
    m_HeightQuery = new (block) HeightMeshQuery();
    m_HeightQuery->Init(&m_Heightmaps, header.walkableClimb * 1.05f);
    m_Query->SetHeightQuery(m_HeightQuery);
}

NavMeshPolyRef NavMesh::Nearest(const Vector3f& position, const NavMeshQueryFilter& filter, float* point) const
{
    const float centre[3] = {position.x, position.y, position.z};
    const float extents[3] = {m_QueryExtents.x, m_QueryExtents.y, m_QueryExtents.z};
    NavMeshPolyRef ref = 0;
    if (NavMeshStatusFailed(m_Query->NearestPolygon(centre, extents, &filter, &ref, point)))
        return 0;
    return ref;
}

int NavMesh::CalculatePolygonPath(NavMeshPath& path, const Vector3f& source, const Vector3f& target,
                                  const NavMeshQueryFilter& filter)
{
    if (!m_Query)
        return 0;
    float endPoint[3], startPoint[3];
    const NavMeshPolyRef endRef = Nearest(target, filter, endPoint);
    if (!endRef)
        return 0;
    const NavMeshPolyRef startRef = Nearest(source, filter, startPoint);
    if (!startRef)
        return 0;
    NavMeshQueryFilter costs = filter;
    if (const NavMeshLayers* layers = GetNavMeshLayers())
        layers->GetSearchCosts(costs.areaCost);
    else
        for (float& cost : costs.areaCost)
            cost = NavSearchCost(cost);

    NavMeshStatus status = m_Query->StartPathSearch(startRef, endRef, startPoint, endPoint, &costs);
    int count = 0;
    if (!NavMeshStatusFailed(status))
    {
        int done = 0;
        status = m_Query->ContinuePathSearch(kMaxSearchIterations, &done);
        if (!NavMeshStatusFailed(status))
            status = m_Query->FinishPathSearch(path.polygons, &count, NavMeshPath::kMaxPolygons);
    }
    path.timestamp = m_Mesh->GetChangeCounter();
    path.polygonCount = count;
    path.source = Vector3f(startPoint[0], startPoint[1], startPoint[2]);
    path.target = Vector3f(endPoint[0], endPoint[1], endPoint[2]);
    if (NavMeshStatusFailed(status) || count == 0)
    {
        path.status = NavMeshPath::kInvalid;
        return 0;
    }
    if (status & kNavMeshPartialResult)
    {
        float closest[3];
        if (NavMeshStatusFailed(m_Query->ClosestPointOnPolygon(path.polygons[count - 1], endPoint, closest)))
        {
            path.status = NavMeshPath::kInvalid;
            return 0;
        }
        path.status = NavMeshPath::kPartial;
        path.target = Vector3f(closest[0], closest[1], closest[2]);
        return count;
    }
    path.status = NavMeshPath::kComplete;
    return count;
}

int NavMesh::CalculatePathCorners(Vector3f* corners, int capacity, const NavMeshPath& path) const
{
    if (!m_Query || !corners || capacity <= 0)
        return 0;
    const float start[3] = {path.source.x, path.source.y, path.source.z};
    const float end[3] = {path.target.x, path.target.y, path.target.z};
    static_assert(sizeof(Vector3f) == 3 * sizeof(float), "corners are packed float triples");
    int count = 0;
    const int polygons = path.polygonCount < 0 ? 0 : (path.polygonCount > NavMeshPath::kMaxPolygons ? NavMeshPath::kMaxPolygons : path.polygonCount);
    const NavMeshStatus status = m_Query->StraightenPath(start, end, path.polygons, polygons,
                                                         reinterpret_cast<float*>(corners), nullptr, nullptr, &count, capacity);
    return status == kNavMeshSuccess ? count : 0;
}

bool NavMesh::Raycast(NavMeshHit& hit, const Vector3f& source, const Vector3f& target, const NavMeshQueryFilter& filter)
{
    float start[3];
    const NavMeshPolyRef startRef = m_Query ? Nearest(source, filter, start) : 0;
    if (!startRef)
    {
        hit.Reset();
        return false;
    }
    const float end[3] = {target.x, target.y, target.z};
    float t = 0.0f, normal[3] = {0.0f, 0.0f, 0.0f}, cost = 0.0f, height = 0.0f;
    uint32_t mask = 0;
    if (NavMeshStatusFailed(m_Query->CastRayWithCost(startRef, start, end, &filter, &t, normal, &mask, &cost, &height)))
    {
        hit.Reset();
        return false;
    }
    const bool blocked = t < 1.0f;
    float position[3];
    for (int k = 0; k < 3; ++k)
        position[k] = blocked ? (1.0f - t) * start[k] + t * end[k] : end[k];
    position[1] = height;
    hit.position = Vector3f(position[0], position[1], position[2]);
    hit.normal = Vector3f(normal[0], normal[1], normal[2]);
    hit.mask = mask;
    hit.distance = Distance(source, position);
    hit.hit = blocked ? 1 : 0;
    return blocked;
}

bool NavMesh::SamplePosition(NavMeshHit& hit, const Vector3f& position, const NavMeshQueryFilter& filter, float maxDistance)
{
    if (!m_Query || !(maxDistance >= 0.0f))
    {
        hit.Reset();
        return false;
    }
    const float centre[3] = {position.x, position.y, position.z};
    const float extents[3] = {maxDistance, maxDistance, maxDistance};
    NavMeshPolyRef ref = 0;
    float point[3];
    if (NavMeshStatusFailed(m_Query->NearestPolygon(centre, extents, &filter, &ref, point)) || !ref)
    {
        hit.Reset();
        return false;
    }
    const float distance = Distance(position, point);
    if (!(distance <= maxDistance))
    {
        hit.Reset();
        return false;
    }
    hit.position = Vector3f(point[0], point[1], point[2]);
    hit.normal = Vector3f(0.0f, 0.0f, 0.0f);
    hit.distance = distance;
    hit.mask = m_Query->PolygonFlags(ref);
    hit.hit = 1;
    return true;
}

bool NavMesh::FindClosestEdge(NavMeshHit& hit, const Vector3f& position, const NavMeshQueryFilter& filter)
{
    float start[3];
    const NavMeshPolyRef startRef = m_Query ? Nearest(position, filter, start) : 0;
    if (!startRef)
    {
        hit.Reset();
        return false;
    }
    uint32_t mask = 0;
    float normal[3], hitPos[3];
    if (NavMeshStatusFailed(m_Query->FindNearestBoundaryEdge(startRef, start, &filter, &mask, normal, hitPos)))
    {
        hit.Reset();
        return false;
    }
    hit.position = Vector3f(hitPos[0], hitPos[1], hitPos[2]);
    hit.normal = Vector3f(normal[0], normal[1], normal[2]);
    hit.mask = mask;
    hit.distance = Distance(position, hitPos);
    hit.hit = 1;
    return true;
}

void NavMesh::Triangulate(DynamicArray<int32_t>& areas, DynamicArray<int32_t>& indices, DynamicArray<Vector3f>& vertices) const
{
    indices.clear();
    vertices.clear();
    if (!m_Mesh || !m_Query)
        return;
    for (int slot = 0; slot < m_Mesh->GetMaxTiles(); ++slot)
    {
        const NavMeshTile* tile = m_Mesh->TileAtIndex(slot);
        if (!tile || !tile->header)
            continue;
        const NavMeshPolyRef base = m_Mesh->PolyRefBase(tile);
        for (int p = 0; p < tile->header->polyCount; ++p)
        {
            const NavPolygon& poly = tile->polys[p];
            const int n = poly.vertCount;
            if (n < 3)
                continue;
            const NavMeshPolyRef ref = base | NavMeshPolyRef(p);
            const int32_t first = int32_t(vertices.size());
            for (int k = 0; k < n; ++k)
            {
                const float* v = &tile->verts[size_t(poly.verts[k]) * 3];
                float height = v[1];
                if (NavMeshStatusFailed(m_Query->PolygonHeight(ref, v, &height)))
                    height = v[1];
                vertices.push_back(Vector3f(v[0], height, v[2]));
            }
            for (int k = 2; k < n; ++k)
            {
                indices.push_back(first);
                indices.push_back(first + k - 1);
                indices.push_back(first + k);
                areas.push_back(int32_t(poly.areaAndType & 0x3F));
            }
        }
    }
}

VOREL_IMPLEMENT_OBJECT_SERIALIZE(NavMesh)
VOREL_IMPLEMENT_CLASS(NavMesh, nullptr, nullptr, nullptr)
