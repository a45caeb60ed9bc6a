#pragma once

// The height part of a terrain data: a square grid of 16-bit samples (0..32766, x-major: index
// x * height + y) with a world scale, the quad-tree level-of-detail data of every node (the
// geometric error in world units, +infinity while a delayed edit waits, and the normalized height
// range), the default physic material and the physics kit's height field made from the samples.
// Queries clamp coordinates; edits notify the terrain data's users and the registered colliders.
// Main thread only.
//
// Quad-tree nodes: level 0 is the finest (2^levels x 2^levels patches of 16 x 16 cells), level
// `levels` the root. Node (x, y, level) has index offset(level) + x + y * 2^(levels - level).

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/MathSerialize.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Physics/PhysicMaterial.h"

#include <cmath>
#include <cstdint>
#include <vector>

class TerrainData;
class NxHeightField;
struct NxHeightFieldDesc;

// What a terrain collider registers on a heightmap: told, with the argument 0, after every change
// of the samples, the scale, the material or the height field.
class HeightmapCollider
{
public:
    virtual ~HeightmapCollider() {}
    virtual void RebuildHeightfieldGeometry(int flags) = 0;
    // The heightmap is being destroyed: release everything built over it and forget it.
    virtual void HeightmapDestroyed() = 0;
};

// The terrains around one terrain (instance IDs of their terrain data, 0 for none), as the
// quad-tree renderer keeps them: left -x, right +x, bottom -z, top +z.
struct HeightmapNeighbors
{
    int left = 0;
    int right = 0;
    int bottom = 0;
    int top = 0;
};

class Heightmap
{
public:
    static const int kMaxSample = 32766;
    // The largest resolution an edit may ask for (8 levels).
    static const int kMaxResolution = 4097;
    static const int kMaxLevels = 8;

    explicit Heightmap(TerrainData* owner);
    ~Heightmap();
    Heightmap(const Heightmap&) = delete;
    Heightmap& operator=(const Heightmap&) = delete;

    static const char* GetTypeString() { return "Heightmap"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // ---- queries (world units unless stated) ----
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetLevels() const { return m_Levels; }
    const Vector3f& GetScale() const { return m_Scale; }
    const std::vector<int16_t>& GetSamples() const { return m_Heights; }
    const std::vector<float>& GetPrecomputedErrors() const { return m_PrecomputedError; }
    const std::vector<float>& GetMinMaxPatchHeights() const { return m_MinMaxPatchHeights; }
    PPtr<PhysicMaterial> GetDefaultPhysicMaterial() const { return m_DefaultPhysicMaterial; }

    // The world height of sample (x, y), both clamped to the grid; 0 for an empty map.
    float GetHeight(int x, int y) const;
    // As GetHeight, with coordinates outside the grid taken from the live neighbours.
    float GetHeightWithNeighbors(int x, int y, const HeightmapNeighbors& neighbors) const;
    // Normalized x, y: the height on the cell's two triangles, split from (ix, iy) to (ix+1, iy+1).
    // A coordinate outside 0..1 answers the grid's edge, a non-finite one 0. Inline: trees, details
    // and the collider ask it per object.
    float GetInterpolatedHeight(float x, float y) const;
    // Sample coordinates: the Sobel normal of the clamped heights.
    Vector3f GetNormal(int x, int y) const;
    Vector3f GetNormalWithNeighbors(int x, int y, const HeightmapNeighbors& neighbors) const;
    // Normalized coordinates: the four surrounding normals blended bilinearly; outside 0..1 the
    // grid's edge, up (0, 1, 0) for a non-finite coordinate.
    Vector3f GetInterpolatedNormal(float x, float y) const;
    // Degrees between the interpolated normal and up (0 for a non-finite coordinate).
    float GetSteepness(float x, float y) const;
    // (scale.x * (width - 1), scale.y, scale.z * (height - 1)).
    Vector3f GetSize() const;
    // Normalized heights of the block into out[i + j * width]; each sample index is clamped to the
    // array (not per axis). Nothing for an empty map.
    void GetHeights(int x0, int y0, int width, int height, float* out) const;
    // 16 * n + 1, n the power of two at or above r / 17, at least 33 (at most INT_MAX, where the
    // size would not fit an int).
    static int GetAdjustedSize(int resolution);

    int GetNodeCount() const { return int(m_PrecomputedError.size()); }
    static int GetNodeCountForLevels(int levels) { return int(((int64_t(1) << (2 * (levels + 1))) - 1) / 3); }
    int GetNodeIndex(int x, int y, int level) const;
    float GetPatchError(int x, int y, int level) const;
    // The node's box (centre, extent) in world units.
    AABB GetPatchBounds(int x, int y, int level) const;
    // The default physic material's kit index (its low 7 bits), 0 without a kit material.
    int GetMaterialIndex() const;
    // The physics height field, made first when missing; null without a physics module or samples.
    NxHeightField* GetHeightField();
    // The field when it exists (never makes one).
    NxHeightField* GetExistingHeightField() const { return m_HeightField; }

    // ---- edits ----
    // Resolution from GetAdjustedSize (above kMaxResolution: clamped, with a warning); all samples,
    // errors and ranges 0; then the height field, the colliders and HeightsChanged.
    void SetResolution(int resolution);
    // Scale from a world size; every node recomputed; height field, colliders, HeightsChanged. A
    // component that would give a zero or non-finite scale keeps its old scale (with a warning);
    // negative sizes are taken as given.
    void SetSize(const Vector3f& size);
    // values[i + j * width] (normalized, clamped to 0..1) into samples (x0 + i, y0 + j); the block
    // is clipped to the grid. The field gets the same block; the nodes the block meets are
    // recomputed, or with delay marked +infinity (HeightsChangedDelayLOD instead of HeightsChanged).
    void SetHeights(int x0, int y0, int width, int height, const float* values, bool delay);
    // Computes every node marked +infinity and appends its index to out.
    void RecomputeDelayedLOD(std::vector<int>& out);
    void SetDefaultPhysicMaterial(PPtr<PhysicMaterial> material);
    // The terrain data's after-load step: the height field made or reloaded, colliders told.
    void AfterLoad();

    void AddCollider(HeightmapCollider& collider);
    void RemoveCollider(HeightmapCollider& collider);

    // Called once after a read: inconsistent sizes empty the map (one error naming the terrain
    // data); level-of-detail arrays of the wrong length are recomputed from the heights.
    void MakeConsistentAfterRead(const char* terrainName);

private:
    static float InterpolateCell(float h00, float h10, float h01, float h11, float tx, float ty)
    {
        if (tx > ty)
            return h00 + tx * (h10 - h00) + ty * (h11 - h10);
        return h00 + ty * (h01 - h00) + tx * (h11 - h01);
    }
    void RecomputeAllNodes();
    void ComputeNode(int x, int y, int level);
    void ComputeNodeRange(int x, int y, int level);
    float ComputeNodeError(int x, int y, int level) const;
    void UpdateRegion(int x0, int y0, int width, int height, bool delay);
    uint32_t MakeSample(int16_t height) const;
    void FillDescription(NxHeightFieldDesc& desc, std::vector<uint32_t>& samples) const;
    // Creates the field when there is none, else reloads it from the samples.
    void CreateOrReloadHeightField();
    void ReleaseHeightField();
    void TellColliders();
    void UpdateUsers(int flags);
    int LevelOffset(int level) const;
    float SampleWorldHeight(int x, int y) const;
    // After a read: scale components that are zero or non-finite take the value before the read.
    void KeepUsableScale(const Vector3f& previous);
    const char* TerrainName() const;

    TerrainData* m_TerrainData;
    std::vector<int16_t> m_Heights;
    std::vector<float> m_PrecomputedError;
    std::vector<float> m_MinMaxPatchHeights;
    std::vector<HeightmapCollider*> m_Colliders;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_Levels = 0;
    Vector3f m_Scale = Vector3f(1, 1, 1);
    PPtr<PhysicMaterial> m_DefaultPhysicMaterial;
    NxHeightField* m_HeightField = nullptr;
};

__attribute__((always_inline)) inline float Heightmap::GetInterpolatedHeight(float x, float y) const
{
    if (m_Heights.empty())
        return 0;
    const float lastXf = float(m_Width - 1), lastYf = float(m_Height - 1);
    float fx = x * lastXf, fy = y * lastYf;
    // Outside the grid (NaN and infinities too, which fail every comparison): non-finite answers
    // 0, anything else the clamped edge, clamped before the conversion to int.
    if (__builtin_expect(!(fx >= 0 && fx <= lastXf && fy >= 0 && fy <= lastYf), 0))
    {
        if (!std::isfinite(x) || !std::isfinite(y))
            return 0;
        fx = fx > 0 ? (fx < lastXf ? fx : lastXf) : 0;
        fy = fy > 0 ? (fy < lastYf ? fy : lastYf) : 0;
    }
    const int ix = int(fx), iy = int(fy);
    const float tx = fx - float(ix), ty = fy - float(iy);
    // The four samples as GetHeight clamps them, without a call: the compiler keeps this loop-free.
    const int lastX = m_Width - 1, lastY = m_Height - 1;
    int x0 = ix, y0 = iy;
    ptrdiff_t right = m_Height, up = 1;
    if (unsigned(ix) >= unsigned(lastX) || unsigned(iy) >= unsigned(lastY))
    {
        // A cell on the grid's last row or column, or outside: each sample clamped.
        auto clamp = [](int v, int hi) { return v < 0 ? 0 : (v > hi ? hi : v); };
        x0 = clamp(ix, lastX), y0 = clamp(iy, lastY);
        right = ptrdiff_t(clamp(ix + 1, lastX) - x0) * m_Height, up = clamp(iy + 1, lastY) - y0;
    }
    const int16_t* p = m_Heights.data() + ptrdiff_t(x0) * m_Height + y0;
    const float scale = m_Scale.y, divisor = float(kMaxSample);
    return InterpolateCell(float(p[0]) * scale / divisor, float(p[right]) * scale / divisor, float(p[up]) * scale / divisor,
                           float(p[right + up]) * scale / divisor, tx, ty);
}

template<class TransferFunction>
void Heightmap::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Heights, "m_Heights");
    transfer.Align();
    transfer.Transfer(m_PrecomputedError, "m_PrecomputedError");
    transfer.Transfer(m_MinMaxPatchHeights, "m_MinMaxPatchHeights");
    transfer.Transfer(m_DefaultPhysicMaterial, "m_DefaultPhysicMaterial");
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_Levels, "m_Levels");
    const Vector3f previous = m_Scale;
    transfer.Transfer(m_Scale, "m_Scale", 0x200000);
    if constexpr (TransferFunction::kIsReading)
        KeepUsableScale(previous);
}
