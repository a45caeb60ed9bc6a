#pragma once

// Draws the grass and detail objects of one terrain for one camera. The terrain keeps one per
// camera that sees it (its renderer set); the terrain manager's camera pass calls Render. It walks
// the patches near the camera, builds and caches one mesh per patch and render mode, culls them by
// distance and view frustum and queues the visible ones as transient mesh renderers with one
// material per mode and the waving-grass parameters. Main thread only.

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Memory/MemoryPool.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <new>
#include <vector>

class Camera;
class DetailDatabase;
class Material;
class Mesh;
class TerrainData;

namespace DetailRendererPool
{
// The process-wide pool the caches' map nodes come from ("mempoolalloc", 32,768-byte bubbles),
// made on first use; its block is exactly one node. Release frees it once no node is live.
MemoryPool& Get(size_t blockSize);
void Allocated();
void Deallocated();
size_t GetLiveNodeCount();
void Release();
} // namespace DetailRendererPool

// std::map's node allocator over the pool: single nodes only (maps never ask for arrays).
template<class T>
struct DetailNodeAllocator
{
    typedef T value_type;
    DetailNodeAllocator() = default;
    template<class U>
    DetailNodeAllocator(const DetailNodeAllocator<U>&)
    {
    }
    T* allocate(size_t n)
    {
        static_assert(sizeof(T) >= sizeof(void*), "a pool block holds the free-list link");
        if (n != 1)
            return static_cast<T*>(::operator new(n * sizeof(T)));
        void* block = DetailRendererPool::Get(sizeof(T)).AllocateBlock();
        if (!block)
            throw std::bad_alloc();
        DetailRendererPool::Allocated();
        return static_cast<T*>(block);
    }
    void deallocate(T* p, size_t n)
    {
        if (n != 1)
        {
            ::operator delete(p);
            return;
        }
        DetailRendererPool::Get(sizeof(T)).Deallocate(p);
        DetailRendererPool::Deallocated();
    }
    template<class U>
    bool operator==(const DetailNodeAllocator<U>&) const
    {
        return true;
    }
    template<class U>
    bool operator!=(const DetailNodeAllocator<U>&) const
    {
        return false;
    }
};

class DetailRenderer
{
public:
    static const int kModeCount = 3;

    struct PatchEntry
    {
        Mesh* mesh = nullptr;
        bool visible = false;
        bool empty = false;
        bool built = false;
        int lastUsed = 0;
        int x = 0;
        int y = 0;
        // The mesh's bounds, kept beside the entry: the culling walk reads no mesh.
        AABB bounds;
    };
    typedef std::map<int, PatchEntry, std::less<int>, DetailNodeAllocator<std::pair<const int, PatchEntry>>> PatchMap;

    // The materials of the three modes from the detail shaders ("Diffuse" instead of a missing
    // one, with one error).
    DetailRenderer(int terrainDataInstanceID, const Vector3f& position, int lightmapIndex);
    // Cleanup, then the caches emptied.
    ~DetailRenderer();
    DetailRenderer(const DetailRenderer&) = delete;
    DetailRenderer& operator=(const DetailRenderer&) = delete;

    // Draws the patches within distance of the camera at the density (clamped to 0..1) on the layer.
    void Render(Camera& camera, float distance, int layer, float density);
    // The cache entry of the patch for the mode, its mesh built on first use.
    PatchEntry& GetPatchEntry(int px, int py, int mode, float density);
    // Empties the caches, destroying every mesh.
    void ReloadAllDetails();
    // Removes the entries of the patches the detail database marks dirty, destroying their meshes.
    void ReloadDirtyDetails();
    // Destroys the materials and every cached mesh; the entries stay, marked not built.
    void Cleanup();

    void SetLightmapIndex(int index) { m_LightmapIndex = uint8_t(index); }
    int GetLightmapIndex() const { return m_LightmapIndex == 255 ? -1 : m_LightmapIndex; }
    const PatchMap& GetCache(int mode) const { return m_Caches[mode]; }
    Material* GetMaterial(int mode) const { return m_Materials[mode]; }
    int GetDrawCounter() const { return m_DrawCounter; }
    float GetWavePhase() const { return m_WavePhase; }
    int GetTerrainDataID() const { return m_TerrainData; }
    const Vector3f& GetTerrainSize() const { return m_TerrainSize; }

    // The inclusive patch window around the camera offset r (from the terrain's origin): empty
    // (x1 < x0) for a terrain size of 0 on an axis or a distance or offset that is not finite.
    struct Window
    {
        int x0, x1, z0, z1;
    };
    static Window ComputeWindow(int patchCount, const Vector3f& size, const Vector3f& offset, float distance);

private:
    TerrainData* ResolveTerrainData() const;
    // The entry of the patch, found from it (at or before the key's place, left at the entry).
    PatchEntry& EntryAt(DetailDatabase* details, PatchMap& cache, PatchMap::iterator& it, int px, int py, int mode,
                        float density);
    void DestroyEntryMesh(PatchEntry& entry);
    void ClearCache(PatchMap& cache);

    Material* m_Materials[kModeCount] = {nullptr, nullptr, nullptr};
    int m_TerrainData;
    Vector3f m_TerrainSize = Vector3f(0, 0, 0);
    uint8_t m_LightmapIndex;
    PatchMap m_Caches[kModeCount];
    Vector3f m_Position;
    int m_DrawCounter = 0;
    float m_WavePhase = 0;
    // The draw's visible entries per mode, in key order (kept to reuse their storage).
    std::vector<PatchEntry*> m_Visible[kModeCount];
};
