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
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Terrain/DetailPrototypeScripting.h"
#include "Runtime/Terrain/SplatPrototypeScripting.h"
#include "Runtime/Terrain/TerrainData.h"

#include "ICallPrototypes.gen.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <cstddef>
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

// Prototype arrays --------------------------------------------------------------------------------------
//
// The record classes are read and written field by field through the runtime (its stores keep the
// collector's barriers), each field into or out of the matching member of the script-side record.

namespace
{
struct RecordField
{
    const char* name;
    size_t offset;
};

const RecordField kSplatFields[] = {
    {"m_Texture", offsetof(ScriptSplatPrototype, texture)},
    {"m_NormalMap", offsetof(ScriptSplatPrototype, normalMap)},
    {"m_TileSize", offsetof(ScriptSplatPrototype, tileSize)},
    {"m_TileOffset", offsetof(ScriptSplatPrototype, tileOffset)},
};

const RecordField kDetailFields[] = {
    {"m_Prototype", offsetof(ScriptDetailPrototype, prototype)},
    {"m_PrototypeTexture", offsetof(ScriptDetailPrototype, prototypeTexture)},
    {"m_HealthyColor", offsetof(ScriptDetailPrototype, healthyColor)},
    {"m_DryColor", offsetof(ScriptDetailPrototype, dryColor)},
    {"m_MinWidth", offsetof(ScriptDetailPrototype, minWidth)},
    {"m_MaxWidth", offsetof(ScriptDetailPrototype, maxWidth)},
    {"m_MinHeight", offsetof(ScriptDetailPrototype, minHeight)},
    {"m_MaxHeight", offsetof(ScriptDetailPrototype, maxHeight)},
    {"m_NoiseSpread", offsetof(ScriptDetailPrototype, noiseSpread)},
    {"m_BendFactor", offsetof(ScriptDetailPrototype, bendFactor)},
    {"m_RenderMode", offsetof(ScriptDetailPrototype, renderMode)},
    {"m_UsePrototypeMesh", offsetof(ScriptDetailPrototype, usePrototypeMesh)},
};

template<size_t N>
void ReadRecordFields(MonoObject* object, const RecordField (&fields)[N], void* record)
{
    MonoClass* klass = mono_object_get_class(object);
    for (const RecordField& f : fields)
        if (MonoClassField* field = mono_class_get_field_from_name(klass, f.name))
            mono_field_get_value(object, field, static_cast<char*>(record) + f.offset);
}

bool IsReferenceField(MonoClassField* field)
{
    const int type = mono_type_get_type(mono_field_get_type(field));
    return type == MONO_TYPE_CLASS || type == MONO_TYPE_OBJECT || type == MONO_TYPE_STRING ||
           type == MONO_TYPE_SZARRAY || type == MONO_TYPE_ARRAY;
}

template<size_t N>
void WriteRecordFields(MonoObject* object, const RecordField (&fields)[N], const void* record)
{
    MonoClass* klass = mono_object_get_class(object);
    for (const RecordField& f : fields)
    {
        MonoClassField* field = mono_class_get_field_from_name(klass, f.name);
        if (field == nullptr)
            continue;
        const char* source = static_cast<const char*>(record) + f.offset;
        // A reference field takes the object itself, a value field the address of its bytes.
        if (IsReferenceField(field))
            mono_field_set_value(object, field, *reinterpret_cast<MonoObject* const*>(source));
        else
            mono_field_set_value(object, field, const_cast<char*>(source));
    }
}

template<class Record, class ScriptRecord, size_t N, class ToScript>
MonoArray* PrototypesToScript(const std::vector<Record>& records, int commonClass, const RecordField (&fields)[N],
                              ToScript toScript)
{
    MonoClass* klass = GetCommonScriptingClass(commonClass);
    MonoArray* array = NewScriptingArray(klass, records.size());
    for (size_t i = 0; i < records.size(); ++i)
    {
        MonoObject* element = NewScriptingObject(klass);
        SetScriptingArrayElement(array, i, element);
        ScriptRecord script{};
        toScript(records[i], script);
        WriteRecordFields(element, fields, &script);
    }
    return array;
}

// The script array as engine records, element i over base[i] when given (fields without a script
// side keep their value) or a default record. A null element raises NullReferenceException "(null)"
// before anything is handed on. A null array is an empty list.
template<class Record, class ScriptRecord, size_t N, class FromScript>
std::vector<Record> PrototypesFromScript(MonoArray* array, const std::vector<Record>& base, const RecordField (&fields)[N],
                                         FromScript fromScript)
{
    std::vector<Record> records;
    const size_t count = array ? GetScriptingArrayLength(array) : 0;
    records.resize(count);
    for (size_t i = 0; i < count; ++i)
    {
        MonoObject* element = GetScriptingArrayObjectElement(array, i);
        if (element == nullptr)
            RaiseNullException("(null)");
        if (i < base.size())
            records[i] = base[i];
        ScriptRecord script{};
        ReadRecordFields(element, fields, &script);
        fromScript(script, records[i]);
    }
    return records;
}

// A copy of a detail layer without its run-time geometry: the base of a script-to-engine copy.
std::vector<DetailPrototype> StoredDetailPrototypes(const std::vector<DetailPrototype>& prototypes)
{
    std::vector<DetailPrototype> stored(prototypes.size());
    for (size_t i = 0; i < prototypes.size(); ++i)
    {
        DetailPrototype& d = stored[i];
        const DetailPrototype& s = prototypes[i];
        d.prototype = s.prototype;
        d.prototypeTexture = s.prototypeTexture;
        d.minWidth = s.minWidth;
        d.maxWidth = s.maxWidth;
        d.minHeight = s.minHeight;
        d.maxHeight = s.maxHeight;
        d.noiseSpread = s.noiseSpread;
        d.bendFactor = s.bendFactor;
        d.healthyColor = s.healthyColor;
        d.dryColor = s.dryColor;
        d.lightmapFactor = s.lightmapFactor;
        d.renderMode = s.renderMode;
        d.usePrototypeMesh = s.usePrototypeMesh;
    }
    return stored;
}
} // namespace

MonoArray* ICall_VorelEngine_TerrainData_get_splatPrototypes(MonoObject* self)
{
    return PrototypesToScript<SplatPrototype, ScriptSplatPrototype>(DataSelf(self).GetSplatDatabase().GetSplatPrototypes(),
                                                                    kCommonSplatPrototype, kSplatFields, SplatPrototypeToScript);
}

void ICall_VorelEngine_TerrainData_set_splatPrototypes(MonoObject* self, MonoArray* prototypes)
{
    SplatDatabase& splats = DataSelf(self).GetSplatDatabase();
    std::vector<SplatPrototype> records = PrototypesFromScript<SplatPrototype, ScriptSplatPrototype>(
        prototypes, std::vector<SplatPrototype>(), kSplatFields, SplatPrototypeFromScript);
    splats.SetSplatPrototypes(records);
}

MonoArray* ICall_VorelEngine_TerrainData_get_detailPrototypes(MonoObject* self)
{
    return PrototypesToScript<DetailPrototype, ScriptDetailPrototype>(DataSelf(self).GetDetailDatabase().GetDetailPrototypes(),
                                                                      kCommonDetailPrototype, kDetailFields,
                                                                      DetailPrototypeToScript);
}

void ICall_VorelEngine_TerrainData_set_detailPrototypes(MonoObject* self, MonoArray* prototypes)
{
    DetailDatabase& details = DataSelf(self).GetDetailDatabase();
    std::vector<DetailPrototype> records = PrototypesFromScript<DetailPrototype, ScriptDetailPrototype>(
        prototypes, StoredDetailPrototypes(details.GetDetailPrototypes()), kDetailFields, DetailPrototypeFromScript);
    details.SetDetailPrototypes(records);
}

namespace
{
// VorelEngine.TreePrototype as the bindings read and write it.
struct ScriptTreePrototype
{
    ScriptingObjectPtr prefab;
    float bendFactor;
};

const RecordField kTreeFields[] = {
    {"m_Prefab", offsetof(ScriptTreePrototype, prefab)},
    {"m_BendFactor", offsetof(ScriptTreePrototype, bendFactor)},
};

void TreePrototypeToScript(const TreePrototype& prototype, ScriptTreePrototype& out)
{
    GameObject* prefab = prototype.prefab.Get();
    out.prefab = prefab ? ObjectToManagedWrapper(prefab) : nullptr;
    out.bendFactor = prototype.bendFactor;
}

// The prefab reference is the game object behind the handle; a handle of anything else is none.
void TreePrototypeFromScript(const ScriptTreePrototype& script, TreePrototype& out)
{
    GameObject* prefab = script.prefab ? ScriptingObjectToGameObject(script.prefab) : nullptr;
    out.prefab = PPtr<GameObject>(prefab ? prefab->GetInstanceID() : 0);
    out.bendFactor = script.bendFactor;
}
} // namespace

MonoArray* ICall_VorelEngine_TerrainData_get_treePrototypes(MonoObject* self)
{
    return PrototypesToScript<TreePrototype, ScriptTreePrototype>(DataSelf(self).GetTreeDatabase().GetTreePrototypes(),
                                                                  kCommonTreePrototype, kTreeFields, TreePrototypeToScript);
}

void ICall_VorelEngine_TerrainData_set_treePrototypes(MonoObject* self, MonoArray* prototypes)
{
    TreeDatabase& trees = DataSelf(self).GetTreeDatabase();
    std::vector<TreePrototype> records = PrototypesFromScript<TreePrototype, ScriptTreePrototype>(
        prototypes, std::vector<TreePrototype>(), kTreeFields, TreePrototypeFromScript);
    trees.SetTreePrototypes(records);
}
