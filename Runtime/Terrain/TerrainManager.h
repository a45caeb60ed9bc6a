#pragma once

// The terrain module's one interface object: the enabled terrains and the active one, heightmap
// answers for the terrain collider and navigation, and the terrain pass of every camera's culling.
// Made by the terrain data class's initialisation and published with SetTerrainManager.

#include "Runtime/Objects/Persistence/ModuleInterfaces.h"

#include <list>

class TerrainManager : public ITerrainManager
{
public:
    TerrainManager() = default;
    ~TerrainManager() override = default;

    NxHeightField* GetHeightField(Heightmap* heightmap) override;
    int GetMaterialIndex(Heightmap* heightmap) override;
    Vector3f GetTerrainSize(Heightmap* heightmap) override;
    bool GetInterpolatedHeight(const Object* object, const Vector3f& terrainPosition, const Vector3f& worldPosition,
                               float& height) override;
    void CullAllTerrains(uint32_t cullingMask) override;
    void SetLightmapIndexOnAllTerrains(int lightmapIndex) override;
    void AddTerrain(NativeTerrain* terrain) override;
    void RemoveTerrain(NativeTerrain* terrain) override;
    NativeTerrain* GetActiveTerrain() override { return m_ActiveTerrain; }
    const std::list<NativeTerrain*>& GetTerrainList() override { return m_Terrains; }
    void ReleaseTerrainVertexBuffers() override;
    void RestoreTerrainVertexBuffers() override;
    void CollectTreeRenderers(DynamicArray<SceneNode>& nodes, DynamicArray<AABB>& bounds) override;

    // The terrains of the last camera pass.
    const std::list<NativeTerrain*>& GetCulledTerrains() const { return m_Culled; }

private:
    std::list<NativeTerrain*> m_Culled;
    std::list<NativeTerrain*> m_Terrains;
    NativeTerrain* m_ActiveTerrain = nullptr;
};
