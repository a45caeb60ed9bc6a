// Bodies of VorelTests.TerrainCalls: what the native terrain behind a Terrain component holds.

#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Objects/Persistence/FilePersistentManager.h"
#include "Runtime/Terrain/NativeTerrain.h"
#include "Runtime/Terrain/TerrainData.h"

#include <chrono>
#include <functional>
#include <string>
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

// The benchmark's native reference: Heightmap::GetHeights (set false) or SetHeights without delay
// (set true) of the size x size block at (xBase, yBase), count times, into and out of one buffer
// made before the clock starts; nanoseconds per call. 0 for a bad handle or a block outside the map.
double ICall_VorelTests_TerrainCalls_NativeHeightsNanoseconds(MonoObject* data, MonoBoolean set, int32_t xBase, int32_t yBase,
                                                              int32_t size, int32_t count)
{
    TerrainData* terrain = data ? InstanceIDToObjectOfClass<TerrainData>(ScriptingObjectToInstanceID(data)) : nullptr;
    if (!terrain || count <= 0 || size <= 0 || xBase < 0 || yBase < 0)
        return 0.0;
    Heightmap& map = terrain->GetHeightmap();
    if (xBase + size > map.GetWidth() || yBase + size > map.GetHeight())
        return 0.0;
    std::vector<float> block(size_t(size) * size);
    map.GetHeights(xBase, yBase, size, size, block.data());
    const auto start = std::chrono::steady_clock::now();
    for (int32_t i = 0; i < count; ++i)
    {
        if (set)
            map.SetHeights(xBase, yBase, size, size, block.data(), false);
        else
            map.GetHeights(xBase, yBase, size, size, block.data());
    }
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::nano>(end - start).count() / count;
}

// The terrain data stored under the local ID in the serialized file at path, loaded through the
// persistent manager as a level load would (the file is read under a name of the Data folder
// remapped to the path); null when the file has no terrain data there.
MonoObject* ICall_VorelTests_TerrainCalls_LoadTerrainData(MonoString* path, int32_t localID)
{
    if (!path)
        return nullptr;
    const std::string name = "terrain-test-" + std::to_string(std::hash<std::string>()(MonoStringToUTF8String(path))) + ".assets";
    GetPersistentManager().SetPathRemap(name, MonoStringToUTF8String(path));
    const int instanceID = GetPersistentManager().InstanceIDFromPathAndLocalID(name, localID);
    return ObjectToManagedWrapper(dynamic_cast<TerrainData*>(InstanceIDToObjectOrLoad(instanceID)));
}
