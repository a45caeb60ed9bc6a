#pragma once

// The nav-mesh asset's height source for the queries: the height of a point on a polygon from the
// polygon's detail triangles and, when the asset lists terrains, from those terrains' heightmaps,
// whichever lies nearer the probe (a tie goes to the terrain). Main thread and crowd workers read
// it; nothing in it changes after Init. GetHeight only looks terrain data up (it never loads an
// object, which workers must not do): the main thread loads them through LoadTerrainData, which
// the navigation manager calls before every crowd update.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Navigation/NavMesh/NavMeshQuery.h"
#include "Runtime/Objects/MathSerialize.h"
#include "Runtime/Objects/PPtr.h"

class Object;

// A terrain the asset's heights are refined by: the corner's world position and the terrain data.
struct HeightmapData
{
    Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
    PPtr<Object> terrainData;

    static const char* GetTypeString() { return "HeightmapData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(position, "position");
        transfer.Transfer(terrainData, "terrainData");
    }
};

// The terrain module's height sample: the interpolated height at point of the terrain whose data
// is terrainData, placed with its corner at terrainPosition; false outside the terrain or for an
// object that is not terrain data.
class NavTerrainHeightSource
{
public:
    virtual ~NavTerrainHeightSource() = default;
    virtual bool GetInterpolatedHeight(Object* terrainData, const Vector3f& terrainPosition, const Vector3f& point,
                                       float& height) = 0;
};

// The source the height queries ask (not owned). By default, and after setting null, it asks the
// terrain module's manager (GetTerrainManager); without a terrain module the terrain sample is
// skipped.
void SetNavTerrainHeightSource(NavTerrainHeightSource* source);
NavTerrainHeightSource* GetNavTerrainHeightSource();

class HeightMeshQuery : public NavHeightQuery
{
public:
    HeightMeshQuery() = default;
    virtual ~HeightMeshQuery() = default;

    // heightmaps is not owned (the asset's array, which outlives the query).
    void Init(const DynamicArray<HeightmapData>* heightmaps, float verticalOffset);
    NavMeshStatus GetHeight(const NavMeshTile* tile, const NavPolygon* poly, const float* pos,
                            float* height) const override;
    // Main thread: loads every listed terrain data that is not loaded yet.
    void LoadTerrainData() const;

    float GetVerticalOffset() const { return m_VerticalOffset; }
    const DynamicArray<HeightmapData>* GetHeightmaps() const { return m_Heightmaps; }

private:
    const DynamicArray<HeightmapData>* m_Heightmaps = nullptr;
    float m_VerticalOffset = 0.0f;
};
