#pragma once

// Class 194, a scene's baked navigation asset: the tile-set blob ("m_MeshData") and the terrains
// that refine its heights ("m_Heightmaps"). Loading it builds the run-time mesh, one query of 2048
// nodes and, when the tiles ask for one, the height query; the asset then answers the path,
// corner, ray, nearest-position, closest-edge and triangulation questions of the scripts and the
// agents. Without run-time objects every question answers nothing found. Main thread only.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Navigation/HeightMeshQuery.h"
#include "Runtime/Navigation/NavMesh/NavMeshQuery.h"
#include "Runtime/Navigation/NavMesh/TiledNavMesh.h"
#include "Runtime/Objects/NamedObject.h"

#include <cstdint>

// A hit as the scripts see it; Reset gives position and distance +infinity, the rest 0.
struct NavMeshHit
{
    Vector3f position;
    Vector3f normal;
    float distance;
    uint32_t mask;
    int32_t hit;

    NavMeshHit() { Reset(); }
    void Reset();
};

struct NavMeshPath
{
    enum Status { kComplete = 0, kPartial = 1, kInvalid = 2 };
    enum { kMaxPolygons = 256 };

    uint32_t timestamp = 0;
    int32_t status = kInvalid;
    NavMeshPolyRef polygons[kMaxPolygons] = {};
    int32_t polygonCount = 0;
    Vector3f source = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f target = Vector3f(0.0f, 0.0f, 0.0f);
};

class NavMesh : public NamedObject
{
    VOREL_OBJECT_CLASS(NavMesh, NamedObject)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    enum { kQueryNodes = 2048, kMaxSearchIterations = 65535 };

    NavMesh(MemoryLabel label, ObjectCreationMode mode);
    ~NavMesh() override;

    void AfterLoad(AwakeFromLoadMode mode) override;

    // Rebuilds the run-time objects from m_MeshData (released first). A damaged blob or a failed
    // allocation logs "Creating NavMesh failed" and leaves none; an empty blob or a set of no
    // tiles leaves none silently. When the navigation manager ran the previous mesh (the scene's
    // settings create the asset before its own after-load step does it again), the rebuilt mesh
    // is handed to the manager.
    void Create();
    // Tells the navigation manager the mesh goes away, then frees the run-time objects.
    void Cleanup();

    // The polygon count, 0 on failure (the path is left as it was when no end polygon is found).
    int CalculatePolygonPath(NavMeshPath& path, const Vector3f& source, const Vector3f& target,
                             const NavMeshQueryFilter& filter);
    // The corners written (at most capacity), 0 unless the straightening succeeded exactly.
    int CalculatePathCorners(Vector3f* corners, int capacity, const NavMeshPath& path) const;
    bool Raycast(NavMeshHit& hit, const Vector3f& source, const Vector3f& target, const NavMeshQueryFilter& filter);
    bool SamplePosition(NavMeshHit& hit, const Vector3f& position, const NavMeshQueryFilter& filter, float maxDistance);
    bool FindClosestEdge(NavMeshHit& hit, const Vector3f& position, const NavMeshQueryFilter& filter);
    // Fans of the ground polygons (off-mesh connections left out), vertices not shared, one area
    // per triangle. indices and vertices are emptied first.
    void Triangulate(DynamicArray<int32_t>& areas, DynamicArray<int32_t>& indices, DynamicArray<Vector3f>& vertices) const;

    TiledNavMesh* GetTiledNavMesh() { return m_Mesh; }
    const NavMeshQuery* GetQuery() const { return m_Query; }
    const HeightMeshQuery* GetHeightMeshQuery() const { return m_HeightQuery; }
    const Vector3f& GetQueryExtents() const { return m_QueryExtents; }

    const DynamicArray<uint8_t>& GetMeshData() const { return m_MeshData; }
    void SetMeshData(const uint8_t* bytes, size_t size);
    const DynamicArray<HeightmapData>& GetHeightmaps() const { return m_Heightmaps; }
    DynamicArray<HeightmapData>& GetHeightmaps() { return m_Heightmaps; }

private:
    void Build();

    // The nearest polygon within the asset's extents; 0 when none.
    NavMeshPolyRef Nearest(const Vector3f& position, const NavMeshQueryFilter& filter, float* point) const;

    Vector3f m_QueryExtents;
    DynamicArray<uint8_t> m_MeshData;
    DynamicArray<HeightmapData> m_Heightmaps;
    TiledNavMesh* m_Mesh = nullptr;
    NavMeshQuery* m_Query = nullptr;
    HeightMeshQuery* m_HeightQuery = nullptr;
};

template<class TransferFunction>
void NavMesh::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::kIsRemapping)
    {
        for (HeightmapData& entry : m_Heightmaps)
            transfer.Transfer(entry.terrainData, "terrainData");
        return;
    }
    transfer.Transfer(m_MeshData, "m_MeshData");
    transfer.Align();
    transfer.Transfer(m_Heightmaps, "m_Heightmaps");
}
