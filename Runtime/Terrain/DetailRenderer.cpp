#include "Runtime/Terrain/DetailRenderer.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Geometry.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Renderers/IntermediateRenderer.h"
#include "Runtime/Rendering/CameraUtility.h"
#include "Runtime/Terrain/TerrainData.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace DetailRendererPool
{
namespace
{
MemoryPool* s_Pool = nullptr;
size_t s_Live = 0;
} // namespace

MemoryPool& Get(size_t blockSize)
{
    if (s_Pool == nullptr)
        s_Pool = new MemoryPool(true, "mempoolalloc", blockSize, 32768, kMemPoolAlloc);
    // One node type uses the pool: its blocks are exactly that node.
    if (blockSize > s_Pool->GetBlockSize())
        VOREL_ERROR("The detail map pool serves one node size only");
    return *s_Pool;
}

void Deallocated()
{
    if (s_Live > 0)
        --s_Live;
}

size_t GetLiveNodeCount() { return s_Live; }

void Allocated() { ++s_Live; }

void Release()
{
    if (s_Pool && s_Live == 0)
    {
        delete s_Pool;
        s_Pool = nullptr;
    }
}
} // namespace DetailRendererPool

namespace DetailRendererDetail
{
const int kMaterialHideFlags = 13;
const char* const kShaderNames[DetailRenderer::kModeCount] = {"Hidden/TerrainEngine/Details/BillboardWavingDoublePass",
                                                              "Hidden/TerrainEngine/Details/Vertexlit",
                                                              "Hidden/TerrainEngine/Details/WavingDoublePass"};

struct DetailNames
{
    FastPropertyName cutoff{"_Cutoff"};
    FastPropertyName mainTex{"_MainTex"};
    FastPropertyName maxDistanceSqr{"_maxDistanceSqr"};
    FastPropertyName cameraPosition{"_CameraPosition"};
    FastPropertyName waveAndDistance{"_WaveAndDistance"};
    FastPropertyName wavingTint{"_WavingTint"};
    FastPropertyName cameraRight{"_CameraRight"};
    FastPropertyName cameraUp{"_CameraUp"};
};

const DetailNames& DetailPropertyNames()
{
    static const DetailNames names;
    return names;
}

Shader* FindDetailShader(const char* name)
{
    ScriptMapper* mapper = GetScriptMapperPtr();
    return mapper ? mapper->FindShader(name) : nullptr;
}

Vector3f NormalizeOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > 0.00001f ? v / length : Vector3f(0, 0, 0);
}

// A patch index from a window edge computed in double, clamped before it becomes an int.
int ClampDetailPatch(double v, int patchCount)
{
    return v < 0.0 ? 0 : (v > double(patchCount - 1) ? patchCount - 1 : int(v));
}
} // namespace DetailRendererDetail

using namespace DetailRendererDetail;

DetailRenderer::DetailRenderer(int terrainDataInstanceID, const Vector3f& position, int lightmapIndex)
    : m_TerrainData(terrainDataInstanceID), m_LightmapIndex(uint8_t(lightmapIndex)), m_Position(position)
{
    bool missing = false;
    for (int mode = 0; mode < kModeCount; ++mode)
    {
        Shader* shader = FindDetailShader(kShaderNames[mode]);
        if (!shader)
        {
            shader = FindDetailShader("Diffuse");
            missing = true;
        }
        m_Materials[mode] = Material::CreateMaterial(shader, kMaterialHideFlags);
        if (m_Materials[mode])
            m_Materials[mode]->SetFloat(DetailPropertyNames().cutoff, 0.375f);
    }
    if (missing)
        VOREL_ERROR("Unable to find shaders used for the terrain engine. Please include Nature/Terrain/Diffuse shader in "
                    "Graphics settings.");
}

DetailRenderer::~DetailRenderer()
{
    Cleanup();
    for (PatchMap& cache : m_Caches)
        ClearCache(cache);
}

TerrainData* DetailRenderer::ResolveTerrainData() const { return PPtr<TerrainData>(m_TerrainData).Get(); }

void DetailRenderer::DestroyEntryMesh(PatchEntry& entry)
{
    if (entry.mesh)
        DeleteObjectAndUnpersist(entry.mesh);
    entry.mesh = nullptr;
}

void DetailRenderer::ClearCache(PatchMap& cache)
{
    for (auto& item : cache)
        DestroyEntryMesh(item.second);
    cache.clear();
}

void DetailRenderer::Cleanup()
{
    for (Material*& material : m_Materials)
    {
        if (material)
            DeleteObjectAndUnpersist(material);
        material = nullptr;
    }
    for (PatchMap& cache : m_Caches)
        for (auto& item : cache)
        {
            DestroyEntryMesh(item.second);
            item.second.built = false;
            item.second.empty = false;
        }
}

void DetailRenderer::ReloadAllDetails()
{
    for (PatchMap& cache : m_Caches)
        ClearCache(cache);
}

void DetailRenderer::ReloadDirtyDetails()
{
    TerrainData* data = ResolveTerrainData();
    if (!data)
        return;
    const DetailDatabase& details = data->GetDetailDatabase();
    const int P = details.GetPatchCount();
    for (PatchMap& cache : m_Caches)
        for (auto it = cache.begin(); it != cache.end();)
        {
            const PatchEntry& entry = it->second;
            const bool inside = entry.x >= 0 && entry.y >= 0 && entry.x < P && entry.y < P;
            // A patch the grid no longer has changed as much as a dirty one.
            if (!inside || details.IsPatchDirty(entry.x, entry.y))
            {
                DestroyEntryMesh(it->second);
                it = cache.erase(it);
            }
            else
                ++it;
        }
}

DetailRenderer::PatchEntry& DetailRenderer::GetPatchEntry(int px, int py, int mode, float density)
{
    TerrainData* data = ResolveTerrainData();
    DetailDatabase* details = data ? &data->GetDetailDatabase() : nullptr;
    const int P = details ? details->GetPatchCount() : 0;
    PatchMap::iterator it = m_Caches[mode].lower_bound(P * py + px);
    return EntryAt(details, m_Caches[mode], it, px, py, mode, density);
}

DetailRenderer::PatchEntry& DetailRenderer::EntryAt(DetailDatabase* details, PatchMap& cache, PatchMap::iterator& it,
                                                    int px, int py, int mode, float density)
{
    const int key = (details ? details->GetPatchCount() : 0) * py + px;
    // it is at or before the key's place: the draw visits keys in ascending order.
    while (it != cache.end() && it->first < key)
        ++it;
    if (it == cache.end() || it->first != key)
        it = cache.emplace_hint(it, key, PatchEntry());
    PatchEntry& entry = it->second;
    if (!entry.built)
    {
        entry.mesh = details ? details->BuildPatchMesh(px, py, m_TerrainSize, mode, density) : nullptr;
        entry.empty = entry.mesh == nullptr;
        if (entry.mesh)
            entry.bounds = entry.mesh->GetBounds();
        entry.x = px;
        entry.y = py;
        entry.built = true;
    }
    entry.lastUsed = m_DrawCounter;
    return entry;
}

DetailRenderer::Window DetailRenderer::ComputeWindow(int patchCount, const Vector3f& size, const Vector3f& offset,
                                                     float distance)
{
    const Window empty = {0, -1, 0, -1};
    const double P = patchCount, X = size.x, Z = size.z, d = distance;
    if (patchCount < 1 || !(X != 0.0) || !(Z != 0.0) || !std::isfinite(X) || !std::isfinite(Z) || !std::isfinite(d) ||
        !std::isfinite(offset.x) || !std::isfinite(offset.z))
        return empty;
    const double cx = std::floor(P * offset.x / X + 0.5), cz = std::floor(P * offset.z / Z + 0.5);
    const double rx = std::ceil(P * d / X) + 1.0, rz = std::ceil(P * d / Z) + 1.0;
    if (!std::isfinite(cx) || !std::isfinite(cz) || !std::isfinite(rx) || !std::isfinite(rz))
        return empty;
    Window w;
    w.x0 = ClampDetailPatch(cx - rx, patchCount);
    w.x1 = ClampDetailPatch(cx + rx, patchCount);
    w.z0 = ClampDetailPatch(cz - rz, patchCount);
    w.z1 = ClampDetailPatch(cz + rz, patchCount);
    return w;
}

void DetailRenderer::Render(Camera& camera, float distance, int layer, float density)
{
    const float rho = !(density > 0.0f) ? 0.0f : std::min(density, 1.0f);
    TerrainData* data = ResolveTerrainData();
    if (!data)
        return;
    DetailDatabase& details = data->GetDetailDatabase();
    if (IsWorldPlaying())
        if (TimeManager* time = GetTimeManagerPtr())
            m_WavePhase += details.GetWavingGrassStrength() * time->GetDeltaTime() * 0.05f;
    ++m_DrawCounter;
    m_TerrainSize = data->GetHeightmap().GetSize();
    const int P = details.GetPatchCount();
    if (P == 0)
        return;

    details.RefreshPrototypesIfDirty();
    const DetailNames& names = DetailPropertyNames();
    for (Material* material : m_Materials)
        if (material && material->HasProperty(names.mainTex))
            material->SetTexture(names.mainTex, details.GetAtlasTexture());

    Transform* cameraTransform = camera.GetTransformPtr();
    if (!cameraTransform)
        return;
    const Vector3f r = cameraTransform->GetPosition() - m_Position;
    const Window window = ComputeWindow(P, m_TerrainSize, r, distance);

    Plane planes[kPlaneFrustumCount];
    ExtractProjectionPlanes(camera.GetWorldToClipMatrix(), planes);
    Shader* billboardShader = m_Materials[0] ? m_Materials[0]->GetShader() : nullptr;
    const bool billboards = billboardShader && billboardShader->IsSupported();
    const double d2 = double(distance) * double(distance);

    // The window is walked in ascending key order: each mode's cursor only moves forward, the
    // visible entries are listed in key order, and the entries touched are counted so that the
    // eviction walk runs only when some entry fell out of the window.
    PatchMap::iterator cursor[kModeCount];
    size_t touched[kModeCount] = {0, 0, 0};
    for (int mode = 0; mode < kModeCount; ++mode)
    {
        cursor[mode] = m_Caches[mode].lower_bound(P * window.z0 + window.x0);
        m_Visible[mode].clear();
    }
    for (int z = window.z0; z <= window.z1; ++z)
        for (int x = window.x0; x <= window.x1; ++x)
        {
            if (details.IsPatchEmpty(x, z))
                continue;
            for (int mode = billboards ? 0 : 1; mode < kModeCount; ++mode)
            {
                PatchEntry& entry = EntryAt(&details, m_Caches[mode], cursor[mode], x, z, mode, rho);
                ++touched[mode];
                if (!entry.mesh)
                {
                    entry.visible = false;
                    continue;
                }
                const AABB& bounds = entry.bounds;
                entry.visible = !(double(CalculateSqrDistancePointAABB(r, bounds)) > d2) &&
                                IntersectAABBFrustumFull(AABB(bounds.GetCenter() + m_Position, bounds.GetExtent()), planes);
                if (entry.visible)
                    m_Visible[mode].push_back(&entry);
            }
        }

    // The camera's up with its roll removed, and its right, for the billboards' corners.
    Vector3f up = cameraTransform->InverseTransformDirection(Vector3f(0, 1, 0));
    up.z = 0;
    up = NormalizeOrZero(cameraTransform->TransformDirection(up));
    const Vector3f forward = cameraTransform->TransformDirection(Vector3f(0, 0, -1));
    const Vector3f right = NormalizeOrZero(Cross(forward, up));

    Matrix4x4f matrix;
    matrix.SetTranslate(m_Position);
    const float dSqr = distance * distance;
    const ColorRGBA& tint = details.GetWavingGrassTint();
    const float tintValues[4] = {tint.r, tint.g, tint.b, tint.a};
    const float cameraPosition[4] = {r.x, r.y, r.z, 1.0f / dSqr};
    const float rightValues[4] = {right.x, right.y, right.z, 0};
    const float upValues[4] = {up.x, up.y, up.z, 0};
    IntermediateRendererList* list = &camera.GetIntermediateRenderers();
    MaterialPropertyBlock block;
    for (int mode = 0; mode < kModeCount; ++mode)
    {
        block.Clear();
        block.AddFloat(names.maxDistanceSqr.index, dSqr);
        block.AddVector(names.cameraPosition.index, cameraPosition);
        const float wave[4] = {m_WavePhase, details.GetWavingGrassSpeed() * 0.4f,
                               mode == 1 ? 0.0f : details.GetWavingGrassAmount() * 6.0f, dSqr};
        block.AddVector(names.waveAndDistance.index, wave);
        block.AddColor(names.wavingTint.index, tintValues);
        block.AddVector(names.cameraRight.index, rightValues);
        block.AddVector(names.cameraUp.index, upValues);
        for (PatchEntry* entry : m_Visible[mode])
        {
            MeshIntermediateRenderer* renderer = DrawMeshIntermediate(matrix, entry->mesh, PPtr<Material>(m_Materials[mode]),
                                                                      layer, false, true, 0, list);
            if (!renderer)
                continue;
            renderer->SetPropertyBlock(block);
            renderer->ComputePropertiesHash();
            renderer->SetLightmapIndex(GetLightmapIndex());
        }
        m_Visible[mode].clear();
    }

    // Patches outside this draw's window go with their meshes.
    for (int mode = 0; mode < kModeCount; ++mode)
    {
        PatchMap& cache = m_Caches[mode];
        if (touched[mode] == cache.size())
            continue;
        for (auto it = cache.begin(); it != cache.end();)
        {
            if (it->second.lastUsed < m_DrawCounter)
            {
                DestroyEntryMesh(it->second);
                it = cache.erase(it);
            }
            else
                ++it;
        }
    }
}
