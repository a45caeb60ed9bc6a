// Bodies of VorelTests.TerrainCalls: what the native terrain behind a Terrain component holds.

#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Terrain/NativeTerrain.h"
#include "Runtime/Terrain/TerrainData.h"

#include <vector>

#include "ICallPrototypes.gen.h"

void ICall_VorelTests_TerrainCalls_GetNeighbors(void* terrain, void** left, void** top, void** right, void** bottom)
{
    NativeTerrain* t = static_cast<NativeTerrain*>(terrain);
    const bool live = NativeTerrain::IsLive(t);
    *left = live ? t->GetLeftNeighbor() : nullptr;
    *top = live ? t->GetTopNeighbor() : nullptr;
    *right = live ? t->GetRightNeighbor() : nullptr;
    *bottom = live ? t->GetBottomNeighbor() : nullptr;
}

int32_t ICall_VorelTests_TerrainCalls_GetTerrainDataID(void* terrain)
{
    NativeTerrain* t = static_cast<NativeTerrain*>(terrain);
    return NativeTerrain::IsLive(t) ? t->GetTerrainDataID() : -1;
}

float ICall_VorelTests_TerrainCalls_GetTreeDistance(void* terrain)
{
    NativeTerrain* t = static_cast<NativeTerrain*>(terrain);
    return NativeTerrain::IsLive(t) ? t->GetTreeDistance() : 0.0f;
}

MonoBoolean ICall_VorelTests_TerrainCalls_IsLive(void* terrain) { return NativeTerrain::IsLive(static_cast<NativeTerrain*>(terrain)); }

void ICall_VorelTests_TerrainCalls_SetFlatHeightmap(MonoObject* data, int32_t resolution, float sizeX, float sizeY, float sizeZ,
                                                    float height)
{
    TerrainData* terrain = data ? InstanceIDToObjectOfClass<TerrainData>(ScriptingObjectToInstanceID(data)) : nullptr;
    if (!terrain)
        return;
    Heightmap& map = terrain->GetHeightmap();
    map.SetResolution(resolution);
    map.SetSize(Vector3f(sizeX, sizeY, sizeZ));
    const std::vector<float> values(size_t(map.GetWidth()) * map.GetHeight(), height);
    map.SetHeights(0, 0, map.GetWidth(), map.GetHeight(), values.data(), false);
}
