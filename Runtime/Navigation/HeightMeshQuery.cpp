#include "Runtime/Navigation/HeightMeshQuery.h"

#include "Runtime/Navigation/NavMesh/NavMeshGeometry.h"
#include "Runtime/Navigation/NavMesh/TiledNavMesh.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Persistence/ModuleInterfaces.h"

#include <cmath>
#include <limits>

namespace
{
// The player's source: the terrain module's manager when the module is registered. The sample
// only reads the heightmap, which changes on the main thread alone, never during a crowd update.
class TerrainManagerHeightSource : public NavTerrainHeightSource
{
public:
    bool GetInterpolatedHeight(Object* terrainData, const Vector3f& terrainPosition, const Vector3f& point,
                               float& height) override
    {
        ITerrainManager* manager = GetTerrainManager();
        return manager && manager->GetInterpolatedHeight(terrainData, terrainPosition, point, height);
    }
};

TerrainManagerHeightSource g_TerrainManagerSource;
NavTerrainHeightSource* g_TerrainHeightSource = &g_TerrainManagerSource;
}

void SetNavTerrainHeightSource(NavTerrainHeightSource* source)
{
    g_TerrainHeightSource = source ? source : &g_TerrainManagerSource;
}

NavTerrainHeightSource* GetNavTerrainHeightSource()
{
    return g_TerrainHeightSource;
}

void HeightMeshQuery::Init(const DynamicArray<HeightmapData>* heightmaps, float verticalOffset)
{
    m_Heightmaps = heightmaps;
    m_VerticalOffset = verticalOffset;
    LoadTerrainData();
}

void HeightMeshQuery::LoadTerrainData() const
{
    if (!m_Heightmaps)
        return;
    for (const HeightmapData& entry : *m_Heightmaps)
        InstanceIDToObjectOrLoad(entry.terrainData.GetInstanceID());
}

NavMeshStatus HeightMeshQuery::GetHeight(const NavMeshTile* tile, const NavPolygon* poly, const float* pos,
                                         float* height) const
{
    if (!tile || !tile->header || !poly || !pos || !height)
        return kNavMeshFailure | kNavMeshInvalidParam;
    const float p[3] = {pos[0], pos[1] + m_VerticalOffset, pos[2]};

    // The detail triangles of the polygon, nearest height to the probe.
    bool detailFound = false;
    float detailHeight = p[1];
    const int polyIndex = int(poly - tile->polys);
    if (polyIndex >= 0 && polyIndex < tile->header->detailMeshCount && tile->detailMeshes)
    {
        float best = std::numeric_limits<float>::infinity();
        const NavDetailMesh& detail = tile->detailMeshes[polyIndex];
        for (int t = 0; t < int(detail.triCount); ++t)
        {
            const NavDetailTriangle& tri = tile->detailTris[detail.triBase + uint32_t(t)];
            const float* corners[3];
            for (int k = 0; k < 3; ++k)
            {
                const int index = tri.v[k];
                corners[k] = index < poly->vertCount
                                 ? &tile->verts[size_t(poly->verts[index]) * 3]
                                 : &tile->detailVerts[(size_t(detail.vertBase) + size_t(index - poly->vertCount)) * 3];
            }
            float h = 0.0f;
            if (ClosestHeightOnTriangle(p, corners[0], corners[1], corners[2], h) && std::fabs(p[1] - h) < best)
            {
                best = std::fabs(p[1] - h);
                detailHeight = h;
                detailFound = true;
            }
        }
    }

    // The terrains, nearest height to the probe; the first of equal ones is kept.
    bool terrainFound = false;
    float terrainHeight = p[1];
    NavTerrainHeightSource* terrain = g_TerrainHeightSource;
    if (m_Heightmaps && terrain && !m_Heightmaps->empty())
    {
        float best = std::numeric_limits<float>::infinity();
        const Vector3f probe(p[0], p[1], p[2]);
        for (const HeightmapData& entry : *m_Heightmaps)
        {
            // A look-up only: this runs on crowd workers too (LoadTerrainData loads).
            Object* data = InstanceIDToObjectThreadSafe(entry.terrainData.GetInstanceID());
            float h = 0.0f;
            if (data && terrain->GetInterpolatedHeight(data, entry.position, probe, h) && std::isfinite(h) &&
                std::fabs(h - p[1]) < best)
            {
                best = std::fabs(h - p[1]);
                terrainHeight = h;
                terrainFound = true;
            }
        }
    }

    if (detailFound && terrainFound)
        *height = std::fabs(p[1] - detailHeight) < std::fabs(p[1] - terrainHeight) ? detailHeight : terrainHeight;
    else if (detailFound)
        *height = detailHeight;
    else if (terrainFound)
        *height = terrainHeight;
    else
    {
        *height = pos[1];
        return kNavMeshFailure;
    }
    return kNavMeshSuccess;
}
