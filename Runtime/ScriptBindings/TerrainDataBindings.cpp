// Bodies of the VorelEngine.TerrainData calls over the heightmap, the waving-grass settings and the
// sizes and resolutions of the detail, splat and tree databases. Every body converts `this` first
// (a null, destroyed or wrong-class handle raises NullReferenceException with an empty message and
// nothing else happens); the height bodies check their blocks against the map and the passed
// array before anything is allocated or written. Main thread only.

#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/SharedRecords.h"
#include "Runtime/Terrain/TerrainData.h"

#include "ICallPrototypes.gen.h"

#include <mono/metadata/appdomain.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
const char kHeightsOutOfBounds[] = "Trying to access out-of-bounds terrain height information.";

TerrainData& DataSelf(MonoObject* self) { return *ScriptingObjectToTerrainDataOrThrow(self); }

// The element block of a script array holding at least count elements of T; raises
// ArgumentException (message) when the array is shorter. A null array raises NullReferenceException
// "(null)", as a null argument does everywhere in the bindings. Null for count 0.
template<class T>
T* ArrayBlock(MonoArray* array, int64_t count, const char* message)
{
    if (array == nullptr)
        RaiseNullException("(null)");
    if (count < 0 || uint64_t(count) > GetScriptingArrayLength(array))
        RaiseArgumentException("%s", message);
    if (count == 0)
        return nullptr;
    return reinterpret_cast<T*>(GetScriptingArrayElementAddress(array, 0, sizeof(T)));
}

// A block of samples [xBase, xBase + width) x [yBase, yBase + height) that lies inside a
// columns x rows grid, with no negative extent.
bool BlockInside(int xBase, int yBase, int width, int height, int columns, int rows)
{
    if (xBase < 0 || yBase < 0 || width < 0 || height < 0)
        return false;
    return int64_t(xBase) + width <= columns && int64_t(yBase) + height <= rows;
}

void SetHeightsChecked(MonoObject* self, int xBase, int yBase, int width, int height, MonoArray* heights, bool delay)
{
    TerrainData& data = DataSelf(self);
    Heightmap& heightmap = data.GetHeightmap();
    if (!BlockInside(xBase, yBase, width, height, heightmap.GetWidth(), heightmap.GetHeight()))
        RaiseArgumentException("%s", kHeightsOutOfBounds);
    const float* values = ArrayBlock<float>(heights, int64_t(width) * height, kHeightsOutOfBounds);
    if (values == nullptr)
        return;
    heightmap.SetHeights(xBase, yBase, width, height, values, delay);
    if (!delay)
        data.GetTreeDatabase().RecalculateTreePositions();
}
} // namespace

// Heightmap ------------------------------------------------------------------------------------------

MonoObject* ICall_VorelEngine_TerrainData_get_physicMaterial(MonoObject* self)
{
    PhysicMaterial* material = DataSelf(self).GetHeightmap().GetDefaultPhysicMaterial();
    return ObjectToManagedWrapper(material);
}

void ICall_VorelEngine_TerrainData_set_physicMaterial(MonoObject* self, MonoObject* material)
{
    Heightmap& heightmap = DataSelf(self).GetHeightmap();
    heightmap.SetDefaultPhysicMaterial(PPtr<PhysicMaterial>(material ? ScriptingObjectToInstanceID(material) : 0));
}

int ICall_VorelEngine_TerrainData_get_heightmapWidth(MonoObject* self) { return DataSelf(self).GetHeightmap().GetWidth(); }
int ICall_VorelEngine_TerrainData_get_heightmapHeight(MonoObject* self) { return DataSelf(self).GetHeightmap().GetHeight(); }
int ICall_VorelEngine_TerrainData_get_heightmapResolution(MonoObject* self) { return DataSelf(self).GetHeightmap().GetWidth(); }
void ICall_VorelEngine_TerrainData_set_heightmapResolution(MonoObject* self, int resolution)
{
    DataSelf(self).GetHeightmap().SetResolution(resolution);
}

Vector3f ICall_VorelEngine_TerrainData_get_heightmapScale(MonoObject* self) { return DataSelf(self).GetHeightmap().GetScale(); }

void ICall_VorelEngine_TerrainData_INTERNAL_get_size(MonoObject* self, Vector3f* value)
{
    *value = DataSelf(self).GetHeightmap().GetSize();
}

void ICall_VorelEngine_TerrainData_INTERNAL_set_size(MonoObject* self, Vector3f* value)
{
    DataSelf(self).GetHeightmap().SetSize(*value);
}

float ICall_VorelEngine_TerrainData_GetHeight(MonoObject* self, int x, int y) { return DataSelf(self).GetHeightmap().GetHeight(x, y); }

float ICall_VorelEngine_TerrainData_GetInterpolatedHeight(MonoObject* self, float x, float y)
{
    return DataSelf(self).GetHeightmap().GetInterpolatedHeight(x, y);
}

MonoArray* ICall_VorelEngine_TerrainData_GetHeights(MonoObject* self, int xBase, int yBase, int width, int height)
{
    // The signs first, then the handle, then the map: the order in which scripts see the refusals.
    if (xBase < 0 || yBase < 0 || int64_t(xBase) + width < 0 || int64_t(yBase) + height < 0)
        RaiseArgumentException("%s", kHeightsOutOfBounds);
    const Heightmap& heightmap = DataSelf(self).GetHeightmap();
    if (int64_t(xBase) + width > heightmap.GetWidth() || int64_t(yBase) + height > heightmap.GetHeight())
        RaiseArgumentException("%s", kHeightsOutOfBounds);
    // A negative extent that passes the tests above (xBase 5, width -1) would ask for an array of
    // negative length.
    if (width < 0 || height < 0)
        RaiseArgumentException("%s", kHeightsOutOfBounds);
    MonoArray* array = NewScriptingArray2D(size_t(height), size_t(width), mono_get_single_class());
    if (width > 0 && height > 0)
        heightmap.GetHeights(xBase, yBase, width, height,
                             reinterpret_cast<float*>(GetScriptingArrayElementAddress(array, 0, sizeof(float))));
    return array;
}

void ICall_VorelEngine_TerrainData_Internal_SetHeights(MonoObject* self, int xBase, int yBase, int width, int height,
                                                       MonoArray* heights)
{
    SetHeightsChecked(self, xBase, yBase, width, height, heights, false);
}

void ICall_VorelEngine_TerrainData_Internal_SetHeightsDelayLOD(MonoObject* self, int xBase, int yBase, int width,
                                                               int height, MonoArray* heights)
{
    SetHeightsChecked(self, xBase, yBase, width, height, heights, true);
}

float ICall_VorelEngine_TerrainData_GetSteepness(MonoObject* self, float x, float y)
{
    return DataSelf(self).GetHeightmap().GetSteepness(x, y);
}

Vector3f ICall_VorelEngine_TerrainData_GetInterpolatedNormal(MonoObject* self, float x, float y)
{
    return DataSelf(self).GetHeightmap().GetInterpolatedNormal(x, y);
}

int ICall_VorelEngine_TerrainData_GetAdjustedSize(MonoObject* self, int size)
{
    DataSelf(self);
    return Heightmap::GetAdjustedSize(size);
}

// Waving grass: stored as given; the detail renderer reads them at its next draw. ----------------------

float ICall_VorelEngine_TerrainData_get_wavingGrassStrength(MonoObject* self)
{
    return DataSelf(self).GetDetailDatabase().GetWavingGrassStrength();
}
void ICall_VorelEngine_TerrainData_set_wavingGrassStrength(MonoObject* self, float value)
{
    DataSelf(self).GetDetailDatabase().SetWavingGrassStrength(value);
}
float ICall_VorelEngine_TerrainData_get_wavingGrassAmount(MonoObject* self)
{
    return DataSelf(self).GetDetailDatabase().GetWavingGrassAmount();
}
void ICall_VorelEngine_TerrainData_set_wavingGrassAmount(MonoObject* self, float value)
{
    DataSelf(self).GetDetailDatabase().SetWavingGrassAmount(value);
}
float ICall_VorelEngine_TerrainData_get_wavingGrassSpeed(MonoObject* self)
{
    return DataSelf(self).GetDetailDatabase().GetWavingGrassSpeed();
}
void ICall_VorelEngine_TerrainData_set_wavingGrassSpeed(MonoObject* self, float value)
{
    DataSelf(self).GetDetailDatabase().SetWavingGrassSpeed(value);
}
void ICall_VorelEngine_TerrainData_INTERNAL_get_wavingGrassTint(MonoObject* self, ColorRGBA* value)
{
    *value = DataSelf(self).GetDetailDatabase().GetWavingGrassTint();
}
void ICall_VorelEngine_TerrainData_INTERNAL_set_wavingGrassTint(MonoObject* self, ColorRGBA* value)
{
    DataSelf(self).GetDetailDatabase().SetWavingGrassTint(*value);
}

// Detail resolution and layers ------------------------------------------------------------------------

int ICall_VorelEngine_TerrainData_get_detailWidth(MonoObject* self) { return DataSelf(self).GetDetailDatabase().GetResolution(); }
int ICall_VorelEngine_TerrainData_get_detailHeight(MonoObject* self) { return DataSelf(self).GetDetailDatabase().GetResolution(); }
int ICall_VorelEngine_TerrainData_get_detailResolution(MonoObject* self) { return DataSelf(self).GetDetailDatabase().GetResolution(); }
int ICall_VorelEngine_TerrainData_get_detailResolutionPerPatch(MonoObject* self)
{
    return DataSelf(self).GetDetailDatabase().GetPatchSamples();
}

void ICall_VorelEngine_TerrainData_SetDetailResolution(MonoObject* self, int detailResolution, int resolutionPerPatch)
{
    DataSelf(self).GetDetailDatabase().SetDetailResolution(detailResolution, resolutionPerPatch);
}

void ICall_VorelEngine_TerrainData_ResetDirtyDetails(MonoObject* self) { DataSelf(self).GetDetailDatabase().ResetDirtyDetails(); }

void ICall_VorelEngine_TerrainData_RefreshPrototypes(MonoObject* self)
{
    TerrainData& data = DataSelf(self);
    data.GetDetailDatabase().RefreshPrototypes();
    data.GetTreeDatabase().RefreshPrototypes();
}

void ICall_VorelEngine_TerrainData_RemoveDetailPrototype(MonoObject* self, int index)
{
    DataSelf(self).GetDetailDatabase().RemoveDetailPrototype(index);
}

MonoArray* ICall_VorelEngine_TerrainData_GetSupportedLayers(MonoObject* self, int xBase, int yBase, int totalWidth,
                                                            int totalHeight)
{
    const DetailDatabase& details = DataSelf(self).GetDetailDatabase();
    const int count = details.GetSupportedLayers(xBase, yBase, totalWidth, totalHeight, nullptr);
    MonoArray* array = NewScriptingArray(mono_get_int32_class(), size_t(count));
    // The second pass writes the same count: the database does not change in between.
    int* out = count > 0 ? reinterpret_cast<int*>(GetScriptingArrayElementAddress(array, 0, sizeof(int))) : nullptr;
    details.GetSupportedLayers(xBase, yBase, totalWidth, totalHeight, out);
    return array;
}

MonoArray* ICall_VorelEngine_TerrainData_GetDetailLayer(MonoObject* self, int xBase, int yBase, int width, int height,
                                                        int layer)
{
    static const char kMessage[] = "Invalid argument for GetDetailLayer";
    if (xBase < 0 || yBase < 0 || width < 0 || height < 0)
        RaiseArgumentException("%s", kMessage);
    const DetailDatabase& details = DataSelf(self).GetDetailDatabase();
    // Bounded by the detail map: the region decides the size of the array the runtime is asked for.
    if (!BlockInside(xBase, yBase, width, height, details.GetResolution(), details.GetResolution()))
        RaiseArgumentException("%s", kMessage);
    MonoArray* array = NewScriptingArray2D(size_t(height), size_t(width), mono_get_int32_class());
    int* out = width > 0 && height > 0 ? reinterpret_cast<int*>(GetScriptingArrayElementAddress(array, 0, sizeof(int)))
                                       : nullptr;
    details.GetDetailLayer(xBase, yBase, width, height, layer, out);
    return array;
}

void ICall_VorelEngine_TerrainData_Internal_SetDetailLayer(MonoObject* self, int xBase, int yBase, int totalWidth,
                                                           int totalHeight, int detailIndex, MonoArray* counts)
{
    static const char kMessage[] = "Invalid argument for SetDetailLayer";
    DetailDatabase& details = DataSelf(self).GetDetailDatabase();
    if (!BlockInside(xBase, yBase, totalWidth, totalHeight, details.GetResolution(), details.GetResolution()))
        RaiseArgumentException("%s", kMessage);
    const int* values = ArrayBlock<int>(counts, int64_t(totalWidth) * totalHeight, kMessage);
    if (values == nullptr)
        return;
    details.SetLayers(xBase, yBase, totalWidth, totalHeight, detailIndex, values);
}

// Alpha maps and the base map ------------------------------------------------------------------------

namespace
{
const char kInvalidGetAlphamaps[] = "Invalid argument for GetAlphaMaps";
const char kInvalidSetAlphamaps[] = "Invalid argument for SetAlphamaps";
} // namespace

int ICall_VorelEngine_TerrainData_get_alphamapLayers(MonoObject* self)
{
    return int(DataSelf(self).GetSplatDatabase().GetSplatPrototypes().size());
}

MonoArray* ICall_VorelEngine_TerrainData_GetAlphamaps(MonoObject* self, int x, int y, int width, int height)
{
    if (x < 0 || y < 0 || width < 0 || height < 0)
        RaiseArgumentException("%s", kInvalidGetAlphamaps);
    const SplatDatabase& splats = DataSelf(self).GetSplatDatabase();
    const int resolution = splats.GetAlphamapResolution();
    // Bounded by the alpha map: the region decides the size of the array the runtime is asked for.
    if (!BlockInside(x, y, width, height, resolution, resolution))
        RaiseArgumentException("%s", kInvalidGetAlphamaps);
    const size_t layers = splats.GetSplatPrototypes().size();
    MonoArray* array = NewScriptingArray3D(size_t(height), size_t(width), layers, mono_get_single_class());
    if (size_t(width) * size_t(height) * layers > 0)
        splats.GetAlphamaps(x, y, width, height,
                            reinterpret_cast<float*>(GetScriptingArrayElementAddress(array, 0, sizeof(float))));
    return array;
}

void ICall_VorelEngine_TerrainData_Internal_SetAlphamaps(MonoObject* self, int x, int y, int width, int height, MonoArray* map)
{
    SplatDatabase& splats = DataSelf(self).GetSplatDatabase();
    const int resolution = splats.GetAlphamapResolution();
    if (!BlockInside(x, y, width, height, resolution, resolution))
        RaiseArgumentException("%s", kInvalidSetAlphamaps);
    const int64_t layers = int64_t(splats.GetSplatPrototypes().size());
    const float* values = ArrayBlock<float>(map, int64_t(width) * height * layers, kInvalidSetAlphamaps);
    if (values == nullptr)
        return;
    splats.SetAlphamaps(x, y, width, height, values);
}

int ICall_VorelEngine_TerrainData_get_alphamapResolution(MonoObject* self)
{
    return DataSelf(self).GetSplatDatabase().GetAlphamapResolution();
}
void ICall_VorelEngine_TerrainData_set_alphamapResolution(MonoObject* self, int resolution)
{
    DataSelf(self).GetSplatDatabase().SetAlphamapResolution(resolution);
}
int ICall_VorelEngine_TerrainData_get_alphamapWidth(MonoObject* self) { return DataSelf(self).GetSplatDatabase().GetAlphamapResolution(); }
int ICall_VorelEngine_TerrainData_get_alphamapHeight(MonoObject* self) { return DataSelf(self).GetSplatDatabase().GetAlphamapResolution(); }

int ICall_VorelEngine_TerrainData_get_baseMapResolution(MonoObject* self)
{
    return DataSelf(self).GetSplatDatabase().GetBaseMapResolution();
}
void ICall_VorelEngine_TerrainData_set_baseMapResolution(MonoObject* self, int resolution)
{
    DataSelf(self).GetSplatDatabase().SetBaseMapResolution(resolution);
}

void ICall_VorelEngine_TerrainData_RecalculateBasemapIfDirty(MonoObject* self)
{
    DataSelf(self).GetSplatDatabase().RecalculateBasemapIfDirty();
}

void ICall_VorelEngine_TerrainData_SetBasemapDirty(MonoObject* self, MonoBoolean dirty)
{
    DataSelf(self).GetSplatDatabase().SetBasemapDirty(dirty != 0);
}

// Indices outside 0 .. alphamapTextureCount - 1 answer null.
MonoObject* ICall_VorelEngine_TerrainData_GetAlphamapTexture(MonoObject* self, int index)
{
    return ObjectToManagedWrapper(DataSelf(self).GetSplatDatabase().GetAlphamapTexture(index));
}

int ICall_VorelEngine_TerrainData_get_alphamapTextureCount(MonoObject* self)
{
    return DataSelf(self).GetSplatDatabase().GetAlphamapCount();
}

// Trees ----------------------------------------------------------------------------------------------

MonoBoolean ICall_VorelEngine_TerrainData_HasTreeInstances(MonoObject* self)
{
    return !DataSelf(self).GetTreeDatabase().GetInstances().empty();
}

void ICall_VorelEngine_TerrainData_RemoveTreePrototype(MonoObject* self, int index)
{
    DataSelf(self).GetTreeDatabase().RemoveTreePrototype(index);
}

void ICall_VorelEngine_TerrainData_RecalculateTreePositions(MonoObject* self)
{
    DataSelf(self).GetTreeDatabase().RecalculateTreePositions();
}

static_assert(sizeof(ScriptingTreeInstance) == 36 && sizeof(TreeInstance) == sizeof(ScriptingTreeInstance),
              "tree instances cross as raw records");

MonoArray* ICall_VorelEngine_TerrainData_get_treeInstances(MonoObject* self)
{
    const std::vector<TreeInstance>& instances = DataSelf(self).GetTreeDatabase().GetInstances();
    MonoArray* array = NewScriptingArray(GetCommonScriptingClass(kCommonTreeInstance), instances.size());
    if (!instances.empty())
        std::memcpy(GetScriptingArrayElementAddress(array, 0, sizeof(TreeInstance)), instances.data(),
                    instances.size() * sizeof(TreeInstance));
    return array;
}

// Any bytes are accepted: UpdateTreeInstances clamps the positions and removes (with a message) the
// instances of prototypes that do not exist.
void ICall_VorelEngine_TerrainData_set_treeInstances(MonoObject* self, MonoArray* instances)
{
    TreeDatabase& trees = DataSelf(self).GetTreeDatabase();
    if (instances == nullptr)
        RaiseNullException("(null)");
    const size_t count = GetScriptingArrayLength(instances);
    std::vector<TreeInstance>& stored = trees.GetInstances();
    stored.resize(count);
    if (count > 0)
        std::memcpy(stored.data(), GetScriptingArrayElementAddress(instances, 0, sizeof(TreeInstance)),
                    count * sizeof(TreeInstance));
    trees.UpdateTreeInstances();
}

MonoBoolean ICall_VorelEngine_TerrainData_AddTree(MonoObject* self, ScriptingTreeInstance* tree)
{
    TreeDatabase& trees = DataSelf(self).GetTreeDatabase();
    TreeInstance instance;
    std::memcpy(&instance, tree, sizeof(TreeInstance));
    return trees.AddTree(instance);
}

int ICall_VorelEngine_TerrainData_INTERNAL_CALL_RemoveTrees(MonoObject* data, Vector2f* position, float radius,
                                                            int prototypeIndex)
{
    return DataSelf(data).GetTreeDatabase().RemoveTrees(*position, radius, prototypeIndex);
}
