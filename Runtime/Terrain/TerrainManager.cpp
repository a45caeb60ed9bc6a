#include "Runtime/Terrain/TerrainManager.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Terrain/DetailRenderer.h"
#include "Runtime/Terrain/NativeTerrain.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Runtime/Terrain/TreeRenderer.h"

#include <algorithm>
#include <vector>

NxHeightField* TerrainManager::GetHeightField(Heightmap* heightmap) { return heightmap ? heightmap->GetHeightField() : nullptr; }

int TerrainManager::GetMaterialIndex(Heightmap* heightmap) { return heightmap ? heightmap->GetMaterialIndex() : 0; }

Vector3f TerrainManager::GetTerrainSize(Heightmap* heightmap) { return heightmap ? heightmap->GetSize() : Vector3f(0, 0, 0); }

bool TerrainManager::GetInterpolatedHeight(const Object* object, const Vector3f& terrainPosition,
                                           const Vector3f& worldPosition, float& height)
{
    if (object == nullptr || !object->IsDerivedFromClassID(TerrainData::kClassID))
        return false;
    const Heightmap& map = static_cast<const TerrainData*>(object)->GetHeightmap();
    const Vector3f size = map.GetSize();
    const float u = (worldPosition.x - terrainPosition.x) / size.x;
    const float v = (worldPosition.z - terrainPosition.z) / size.z;
    // Written so that NaN (a zero-sized map or a non-finite position) is outside too.
    if (!(u >= 0.0f && u <= 1.0f && v >= 0.0f && v <= 1.0f))
        return false;
    height = terrainPosition.y + map.GetInterpolatedHeight(u, v);
    return true;
}

void TerrainManager::CullAllTerrains(uint32_t cullingMask)
{
    m_Culled.clear();
    Camera* camera = dynamic_cast<Camera*>(GetRenderManager().GetCurrentCamera());
    if (camera == nullptr)
        return;

    for (NativeTerrain* terrain : m_Terrains)
    {
        const int layer = terrain->GetLayer();
        if (layer < 0 || layer >= 32 || (cullingMask & (1u << layer)) == 0)
            continue;
        m_Culled.push_back(terrain);
        terrain->PrepareForCamera(*camera);
    }

    // Link and balance after every terrain selected; a neighbour without a renderer for this
    // camera counts as none.
    std::vector<TerrainRenderer*> drawn;
    drawn.reserve(m_Culled.size());
    for (NativeTerrain* terrain : m_Culled)
    {
        if ((terrain->GetEditorRenderFlags() & kTerrainDrawHeightmap) == 0)
            continue;
        TerrainRenderer* renderer = terrain->FindRenderersForCamera();
        if (renderer == nullptr)
            continue;
        auto of = [](NativeTerrain* neighbor) { return neighbor ? neighbor->FindRenderersForCamera() : nullptr; };
        renderer->SetNeighbors(of(terrain->GetLeftNeighbor()), of(terrain->GetTopNeighbor()),
                               of(terrain->GetRightNeighbor()), of(terrain->GetBottomNeighbor()));
        drawn.push_back(renderer);
    }
    for (TerrainRenderer* renderer : drawn)
        renderer->FixNeighborLevels();

    // Drawing: the heightmap, then the details, then the trees.
    std::vector<Light*> lights;
    for (NativeTerrain* terrain : m_Culled)
    {
        TerrainRendererSet* set = terrain->GetRenderersForCamera();
        if (set == nullptr)
            continue;
        const int layer = terrain->GetLayer();
        if ((terrain->GetEditorRenderFlags() & kTerrainDrawHeightmap) && set->terrain)
            set->terrain->Render(camera, layer, terrain->GetCastShadows(), terrain->GetMaterialTemplate());
        if (terrain->DrawsDetails() && set->details)
            set->details->Render(*camera, terrain->GetDetailObjectDistance(), layer, terrain->GetDetailObjectDensity());
        if (terrain->DrawsTrees() && set->trees)
        {
            lights.clear();
            if (LightManager* lightManager = GetLightManagerPtr())
                lightManager->GetLights(kLightTypeDirectional, layer, lights);
            set->trees->Render(*camera, lights, terrain->GetTreeBillboardDistance(), terrain->GetTreeDistance(),
                               terrain->GetTreeCrossFadeLength(), terrain->GetTreeMaximumFullLODCount(), layer);
        }
    }
}

void TerrainManager::SetLightmapIndexOnAllTerrains(int lightmapIndex)
{
    for (NativeTerrain* terrain : m_Terrains)
        terrain->SetLightmapIndex(lightmapIndex);
}

void TerrainManager::AddTerrain(NativeTerrain* terrain)
{
    if (terrain == nullptr)
        return;
    if (std::find(m_Terrains.begin(), m_Terrains.end(), terrain) == m_Terrains.end())
        m_Terrains.push_back(terrain);
    m_ActiveTerrain = terrain;
}

void TerrainManager::RemoveTerrain(NativeTerrain* terrain)
{
    m_Terrains.remove(terrain);
    m_Culled.remove(terrain);
    if (m_ActiveTerrain == terrain)
        m_ActiveTerrain = nullptr;
}

void TerrainManager::ReleaseTerrainVertexBuffers()
{
    for (NativeTerrain* terrain : m_Terrains)
    {
        const std::vector<TerrainRendererSet> sets = terrain->GetRendererSets();
        for (const TerrainRendererSet& set : sets)
            if (set.terrain)
                set.terrain->ReleaseBuffers();
    }
}

void TerrainManager::RestoreTerrainVertexBuffers()
{
    for (NativeTerrain* terrain : m_Terrains)
    {
        const std::vector<TerrainRendererSet> sets = terrain->GetRendererSets();
        for (const TerrainRendererSet& set : sets)
            if (set.terrain)
                set.terrain->RestoreBuffers();
    }
}

void TerrainManager::CollectTreeRenderers(DynamicArray<SceneNode>& nodes, DynamicArray<AABB>& bounds)
{
    // The mesh trees each enabled terrain selected in its last pass for the current camera.
    for (NativeTerrain* terrain : m_Terrains)
    {
        if (!terrain->DrawsTrees())
            continue;
        TerrainRendererSet* set = terrain->GetRenderersForCamera();
        if (set && set->trees)
            set->trees->CollectTreeRenderers(nodes, bounds);
    }
}
