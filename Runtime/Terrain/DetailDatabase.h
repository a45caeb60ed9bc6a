#pragma once

// The detail (grass and detail mesh) part of a terrain data: a square grid of cells cut into
// m_PatchCount x m_PatchCount patches of S x S cells (S = m_PatchSamples), each cell holding a
// count 0..255 per detail layer; the detail prototypes (one per layer) and the waving-grass
// settings. The stored form also carries the tree database's instances and prototypes. Regions
// are (x, y, width, height) in cells, clipped to the patches that exist; region arrays are row by
// row (element (cy - y) * width + (cx - x)). Reports go to the log as errors. Main thread only.

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Terrain/TerrainRecords.h"
#include "Runtime/Terrain/TreeDatabase.h"

#include <cstdint>
#include <vector>

class Mesh;
class TerrainData;

class DetailDatabase
{
public:
    // The most patches per side a resolution change makes.
    static const int kMaxPatchCount = 1024;

    // The most vertices one patch mesh holds (its indices stay 16-bit).
    static const int kMaxPatchMeshVertices = 50000;
    // Bytes of scratch arrays a patch build keeps on the stack; larger builds take temporary memory.
    static const size_t kPatchScratchStackBytes = 1984;

    DetailDatabase(TerrainData* owner, TreeDatabase* trees);
    // Destroys the atlas.
    ~DetailDatabase();
    DetailDatabase(const DetailDatabase&) = delete;
    DetailDatabase& operator=(const DetailDatabase&) = delete;

    static const char* GetTypeString() { return "DetailDatabase"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Patches per side detailResolution / resolutionPerPatch (above kMaxPatchCount: clamped, with a
    // warning), S = resolutionPerPatch clamped to 8..1000; every patch new and empty. A resolution
    // per patch of 0 or below is refused with an error. No notification.
    void SetDetailResolution(int detailResolution, int resolutionPerPatch);
    // The distinct prototype indices present in the patches the region touches, ascending, into
    // out when given; the count. Indices at or above the prototype count are skipped.
    int GetSupportedLayers(int x, int y, int width, int height, int* out) const;
    // The layer's counts of the region into out; cells of patches without the layer are left as
    // they are (the caller zero-fills).
    void GetDetailLayer(int x, int y, int width, int height, int layer, int* out) const;
    // Writes the layer's counts (clamped to 0..255); a layer whose counts all become 0 leaves the
    // patch. Then DetailsDropDirty to the users and every dirty flag cleared.
    void SetLayers(int x, int y, int width, int height, int layer, const int* values);
    void ResetDirtyDetails();
    bool IsPatchEmpty(int px, int py) const;
    bool IsPatchDirty(int px, int py) const;
    // Not available in the player: logs "only implemented in editor".
    void RemoveDetailPrototype(int index);

    void SetDetailPrototypesDirty() { m_PrototypesDirty = true; }
    bool AreDetailPrototypesDirty() const { return m_PrototypesDirty; }

    // ---- prototypes and the atlas (DetailPrototypes.cpp)
    // Replaces the prototypes by copies, refreshes them, then ReloadAll to the users.
    void SetDetailPrototypes(const std::vector<DetailPrototype>& prototypes);
    void RefreshPrototypesIfDirty()
    {
        if (m_PrototypesDirty)
            RefreshPrototypes();
    }
    // Rebuilds every prototype's geometry and the atlas (or finishes an atlas packed on the loading
    // thread) and clears the dirty flag. Main thread.
    void RefreshPrototypes();
    // Loading thread, while the terrain data is not yet visible to the main thread: packs an atlas
    // (no instance ID, not uploaded) from the stored preload list when every entry resolves.
    void PrepareAtlasOnLoadingThread();
    // Null before the first refresh.
    Texture2D* GetAtlasTexture() const { return m_AtlasTexture; }
    // One rectangle per prototype in 0..1 atlas units, (0, 0, 0, 0) for one without a texture.
    const std::vector<Rectf>& GetAtlasRects() const { return m_AtlasRects; }

    // ---- patch meshes (DetailMesh.cpp)
    // The patch's mesh for the render mode at the density (0..1): null when it holds nothing for
    // the mode; otherwise a new mesh (hide flags 13) the caller owns. size is the heightmap's.
    Mesh* BuildPatchMesh(int px, int py, const Vector3f& size, int renderMode, float density);
    // The vertex and index counts the patch's mesh for the mode reserves.
    void ComputePatchMeshSize(int px, int py, int renderMode, float density, int& vertexCount, int& indexCount) const;
    // Fills mesh with the patch's objects; never writes more than vertexCount and indexCount.
    void GeneratePatchMesh(Mesh& mesh, int px, int py, const Vector3f& size, int renderMode, float density,
                           int vertexCount, int indexCount);
    // Builds whose scratch arrays did not fit on the stack (they took temporary memory).
    static int GetScratchHeapBuildCount();

    int GetPatchCount() const { return m_PatchCount; }
    int GetPatchSamples() const { return m_PatchSamples; }
    // Cells per side.
    int GetResolution() const { return m_PatchCount * m_PatchSamples; }
    const std::vector<DetailPatch>& GetPatches() const { return m_Patches; }
    const DetailPatch& GetPatch(int px, int py) const { return m_Patches[size_t(px) + size_t(py) * m_PatchCount]; }
    const std::vector<DetailPrototype>& GetDetailPrototypes() const { return m_DetailPrototypes; }
    std::vector<DetailPrototype>& GetDetailPrototypesForWriting() { return m_DetailPrototypes; }
    const std::vector<Vector3f>& GetRandomRotations() const { return m_RandomRotations; }
    const std::vector<PPtr<Texture2D>>& GetPreloadTextureAtlasData() const { return m_PreloadTextureAtlasData; }
    std::vector<PPtr<Texture2D>>& GetPreloadTextureAtlasDataForWriting() { return m_PreloadTextureAtlasData; }

    const ColorRGBA& GetWavingGrassTint() const { return m_WavingGrassTint; }
    void SetWavingGrassTint(const ColorRGBA& tint) { m_WavingGrassTint = tint; }
    float GetWavingGrassStrength() const { return m_WavingGrassStrength; }
    void SetWavingGrassStrength(float value) { m_WavingGrassStrength = value; }
    float GetWavingGrassAmount() const { return m_WavingGrassAmount; }
    void SetWavingGrassAmount(float value) { m_WavingGrassAmount = value; }
    float GetWavingGrassSpeed() const { return m_WavingGrassSpeed; }
    void SetWavingGrassSpeed(float value) { m_WavingGrassSpeed = value; }

    // The detail random generator (Xorshift128): state words x, y, z, w. The mesh builder
    // re-seeds it per cell.
    uint32_t* GetRandomState() { return m_Random; }

    // Called once after a read: a patch array that is not m_PatchCount^2 patches, or a patch
    // whose counts are not its layer count x S x S, sets the resolution to zero (one error).
    void MakeConsistentAfterRead(const char* terrainName);

private:
    struct PatchSpan
    {
        int px, py, lx0, lx1, ly0, ly1;
    };
    // The patches taking part in the region, py outer and px inner, with their local cell ranges.
    template<class Visit>
    void ForEachPatchInRegion(int x, int y, int width, int height, const Visit& visit) const;
    void UpdateUsers(int flags);
    // Builds prototype i's geometry; its atlas source texture (or null) into source.
    void SetupPrototype(size_t i, Texture2D*& source);
    // Each prototype's uvs moved into its atlas rectangle.
    void RemapPrototypeUVs();
    void SetAtlasUsageMode(const std::vector<Texture2D*>& sources);
    // A layer of the patch taking part in the mode's mesh: its prototype, or null.
    const DetailPrototype* LayerPrototype(const DetailPatch& patch, size_t k, int renderMode) const;

    bool m_PrototypesDirty = true;
    Texture2D* m_AtlasTexture = nullptr;
    std::vector<Rectf> m_AtlasRects;
    std::vector<DetailPatch> m_Patches;
    std::vector<DetailPrototype> m_DetailPrototypes;
    TerrainData* m_TerrainData;
    TreeDatabase* m_TreeDatabase;
    int32_t m_PatchCount = 0;
    int32_t m_PatchSamples = 8;
    std::vector<Vector3f> m_RandomRotations;
    ColorRGBA m_WavingGrassTint = ColorRGBA(0.7f, 0.6f, 0.5f, 0);
    float m_WavingGrassStrength = 0.5f;
    float m_WavingGrassAmount = 0.5f;
    float m_WavingGrassSpeed = 0.5f;
    uint32_t m_Random[4] = {0, 1, 0x6C078966u, 0x714ACB3Fu};
    std::vector<PPtr<Texture2D>> m_PreloadTextureAtlasData;
};

template<class TransferFunction>
void DetailDatabase::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Patches, "m_Patches");
    transfer.Transfer(m_DetailPrototypes, "m_DetailPrototypes");
    transfer.Transfer(m_PatchCount, "m_PatchCount");
    transfer.Transfer(m_PatchSamples, "m_PatchSamples");
    transfer.Transfer(m_RandomRotations, "m_RandomRotations");
    transfer.Transfer(m_WavingGrassTint, "WavingGrassTint", TerrainTransfer::kVectorMetaFlag);
    transfer.Transfer(m_WavingGrassStrength, "m_WavingGrassStrength");
    transfer.Transfer(m_WavingGrassAmount, "m_WavingGrassAmount");
    transfer.Transfer(m_WavingGrassSpeed, "m_WavingGrassSpeed");
    transfer.Transfer(m_TreeDatabase->GetInstances(), "m_TreeInstances");
    transfer.Transfer(m_TreeDatabase->GetTreePrototypes(), "m_TreePrototypes");
    transfer.Transfer(m_PreloadTextureAtlasData, "m_PreloadTextureAtlasData");
}
