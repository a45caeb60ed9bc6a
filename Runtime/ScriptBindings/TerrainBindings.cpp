// Bodies of the VorelEngine.Terrain calls and of the VorelEngine.TerrainData user calls. A Terrain
// script component addresses its native terrain by a raw pointer: every call checks it against
// the live native terrains first (NullReferenceException with an empty message for a pointer that
// is no live terrain, for instance one kept after Cleanup). Main thread only.

#include "Runtime/Materials/Material.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/SharedRecords.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Persistence/ModuleInterfaces.h"
#include "Runtime/Terrain/NativeTerrain.h"
#include "Runtime/Terrain/TerrainData.h"

#include "ICallPrototypes.gen.h"

#include <cstddef>
#include <list>
#include <vector>

namespace
{
NativeTerrain& Instance(void* pointer)
{
    NativeTerrain* terrain = static_cast<NativeTerrain*>(pointer);
    if (!NativeTerrain::IsLive(terrain))
        RaiseNullReferenceExceptionEmpty();
    return *terrain;
}

// The Terrain script component on the terrain's game object, as its managed object; null when
// the game object has none.
ScriptingObjectPtr TerrainComponentOf(NativeTerrain* terrain)
{
    GameObject* go = terrain ? terrain->GetGameObject() : nullptr;
    ScriptingClassPtr terrainClass = GetCommonScriptingClass(kCommonTerrain);
    if (go == nullptr || terrainClass == nullptr)
        return nullptr;
    for (int i = 0; i < go->GetComponentCount(); ++i)
    {
        Component* component = go->GetComponentPtrAtIndex(i);
        if (component == nullptr || !component->IsDerivedFromClassID(ClassID::MonoBehaviour))
            continue;
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(component);
        if (behaviour->GetClass() == terrainClass)
            return behaviour->GetInstance();
    }
    return nullptr;
}

bool StoredBool(MonoBoolean value) { return (uint16_t(value) & 0xFFFF) != 0; }
} // namespace

// Terrain --------------------------------------------------------------------------------------------

void ICall_VorelEngine_Terrain_MakeSureObjectIsAlive(MonoObject* self) { ScriptingObjectToOrThrow<MonoBehaviour>(self); }

void ICall_VorelEngine_Terrain_Cleanup(void* instance)
{
    // The sets go first: a terrain torn down without OnDisable leaves no renderers behind.
    delete &Instance(instance);
}

int ICall_VorelEngine_Terrain_GetEditorRenderFlags(void* instance) { return Instance(instance).GetEditorRenderFlags(); }
void ICall_VorelEngine_Terrain_SetEditorRenderFlags(void* instance, int flags) { Instance(instance).SetEditorRenderFlags(flags); }

MonoObject* ICall_VorelEngine_Terrain_Internal_GetTerrainData(void* instance)
{
    return ObjectToManagedWrapper(Instance(instance).GetTerrainData());
}
void ICall_VorelEngine_Terrain_Internal_SetTerrainData(void* instance, MonoObject* data)
{
    NativeTerrain& terrain = Instance(instance);
    terrain.SetTerrainData(ScriptingObjectToTerrainData(data));
}

#define VOREL_TERRAIN_PLAIN_SETTING(Name, Type)                                                      \
    Type ICall_VorelEngine_Terrain_Internal_Get##Name(void* instance) { return Instance(instance).Get##Name(); } \
    void ICall_VorelEngine_Terrain_Internal_Set##Name(void* instance, Type value) { Instance(instance).Set##Name(value); }
VOREL_TERRAIN_PLAIN_SETTING(TreeDistance, float)
VOREL_TERRAIN_PLAIN_SETTING(TreeBillboardDistance, float)
VOREL_TERRAIN_PLAIN_SETTING(TreeCrossFadeLength, float)
VOREL_TERRAIN_PLAIN_SETTING(TreeMaximumFullLODCount, int)
VOREL_TERRAIN_PLAIN_SETTING(DetailObjectDistance, float)
VOREL_TERRAIN_PLAIN_SETTING(DetailObjectDensity, float)
VOREL_TERRAIN_PLAIN_SETTING(HeightmapPixelError, float)
VOREL_TERRAIN_PLAIN_SETTING(HeightmapMaximumLOD, int)
VOREL_TERRAIN_PLAIN_SETTING(BasemapDistance, float)
VOREL_TERRAIN_PLAIN_SETTING(LightmapIndex, int)
#undef VOREL_TERRAIN_PLAIN_SETTING

int ICall_VorelEngine_Terrain_Internal_GetLightmapSize(void* instance) { return Instance(instance).GetLightmapSize(); }
// The lightmap size is the terrain's own (1024): scripts cannot change it.
void ICall_VorelEngine_Terrain_Internal_SetLightmapSize(void* instance, int) { Instance(instance); }

MonoBoolean ICall_VorelEngine_Terrain_Internal_GetCastShadows(void* instance) { return Instance(instance).GetCastShadows(); }
void ICall_VorelEngine_Terrain_Internal_SetCastShadows(void* instance, MonoBoolean value)
{
    Instance(instance).SetCastShadows(StoredBool(value));
}

MonoObject* ICall_VorelEngine_Terrain_Internal_GetMaterialTemplate(void* instance)
{
    return ObjectToManagedWrapper(Instance(instance).GetMaterialTemplate());
}
void ICall_VorelEngine_Terrain_Internal_SetMaterialTemplate(void* instance, MonoObject* material)
{
    NativeTerrain& terrain = Instance(instance);
    terrain.SetMaterialTemplate(ScriptingObjectToMaterial(material));
}

MonoBoolean ICall_VorelEngine_Terrain_Internal_GetDrawTreesAndFoliage(void* instance)
{
    return Instance(instance).GetDrawTreesAndFoliage();
}
void ICall_VorelEngine_Terrain_Internal_SetDrawTreesAndFoliage(void* instance, MonoBoolean value)
{
    Instance(instance).SetDrawTreesAndFoliage(StoredBool(value));
}

float ICall_VorelEngine_Terrain_INTERNAL_CALL_Internal_SampleHeight(MonoObject*, void* instance, Vector3f* position)
{
    return Instance(instance).SampleHeight(*position);
}

void ICall_VorelEngine_Terrain_Internal_ApplyDelayedHeightmapModification(void* instance)
{
    Instance(instance).ApplyDelayedHeightmapModification();
}

static_assert(sizeof(ScriptingTreeInstance) == 36 && sizeof(TreeInstance) == sizeof(ScriptingTreeInstance) &&
                  offsetof(TreeInstance, index) == offsetof(ScriptingTreeInstance, m_Index),
              "a tree crosses with the terrain's own layout");

void ICall_VorelEngine_Terrain_INTERNAL_CALL_Internal_AddTreeInstance(MonoObject*, void* instance, ScriptingTreeInstance* tree)
{
    NativeTerrain& terrain = Instance(instance);
    TreeInstance copy;
    copy.position = tree->m_Position;
    copy.widthScale = tree->m_WidthScale;
    copy.heightScale = tree->m_HeightScale;
    copy.color = tree->m_Color;
    copy.lightmapColor = tree->m_LightmapColor;
    copy.index = tree->m_Index;
    copy.temporaryDistance = tree->m_TemporaryDistance;
    terrain.AddTreeInstance(copy);
}

void ICall_VorelEngine_Terrain_Internal_SetNeighbors(void* instance, void* left, void* top, void* right, void* bottom)
{
    NativeTerrain& terrain = Instance(instance);
    // Zero is no neighbour; anything else must be a live terrain.
    auto neighbor = [](void* p) { return p ? &Instance(p) : nullptr; };
    terrain.SetNeighbors(neighbor(left), neighbor(top), neighbor(right), neighbor(bottom));
}

Vector3f ICall_VorelEngine_Terrain_Internal_GetPosition(void* instance) { return Instance(instance).GetPosition(); }

void ICall_VorelEngine_Terrain_Internal_Flush(void* instance) { Instance(instance).Flush(); }

void ICall_VorelEngine_Terrain_INTERNAL_CALL_Internal_RemoveTrees(MonoObject*, void* instance, Vector2f* position,
                                                                  float radius, int prototypeIndex)
{
    Instance(instance).RemoveTrees(position->x, position->y, radius, prototypeIndex);
}

void ICall_VorelEngine_Terrain_Internal_OnTerrainChanged(void* instance, int flags) { Instance(instance).OnTerrainChanged(flags); }

void* ICall_VorelEngine_Terrain_Construct(MonoObject* self)
{
    MonoBehaviour* behaviour = ScriptingObjectTo<MonoBehaviour>(self);
    if (behaviour == nullptr)
        RaiseNullReferenceExceptionEmpty();
    return new NativeTerrain(behaviour->GetGameObjectPtr());
}

void ICall_VorelEngine_Terrain_Internal_OnEnable(void* instance) { Instance(instance).OnEnable(); }
void ICall_VorelEngine_Terrain_Internal_OnDisable(void* instance) { Instance(instance).OnDisable(); }

MonoObject* ICall_VorelEngine_Terrain_get_activeTerrain()
{
    ITerrainManager* manager = GetTerrainManager();
    NativeTerrain* active = manager ? manager->GetActiveTerrain() : nullptr;
    return active ? TerrainComponentOf(active) : nullptr;
}

MonoArray* ICall_VorelEngine_Terrain_get_activeTerrains()
{
    ITerrainManager* manager = GetTerrainManager();
    std::vector<NativeTerrain*> terrains;
    if (manager)
        terrains.assign(manager->GetTerrainList().begin(), manager->GetTerrainList().end());
    MonoArray* array = NewScriptingArray(GetCommonScriptingClass(kCommonTerrain), terrains.size());
    for (size_t i = 0; i < terrains.size(); ++i)
        SetScriptingArrayElement(array, i, TerrainComponentOf(terrains[i]));
    return array;
}

// TerrainData ----------------------------------------------------------------------------------------

namespace
{
TerrainData& TerrainDataSelf(MonoObject* self)
{
    TerrainData* data = ScriptingObjectToTerrainData(self);
    if (data == nullptr)
        RaiseNullReferenceExceptionEmpty();
    return *data;
}
} // namespace

void ICall_VorelEngine_TerrainData_Internal_Create(MonoObject* mono)
{
    TerrainData* data = static_cast<TerrainData*>(Object::Produce(ClassID::TerrainData, 0, kMemTerrain, kCreateObjectDefault));
    if (!data)
        return;
    data->Reset();
    // The smallest map (33 x 33 samples): a terrain data made by a script has heights to edit.
    data->GetHeightmap().SetResolution(0);
    BindManagedWrapper(mono, data);
    data->AfterLoad(kAwakeInstantiateOrCreateFromCode);
}

MonoBoolean ICall_VorelEngine_TerrainData_HasUser(MonoObject* self, MonoObject* user)
{
    return TerrainDataSelf(self).HasUser(ScriptingObjectToGameObject(user));
}

void ICall_VorelEngine_TerrainData_AddUser(MonoObject* self, MonoObject* user)
{
    TerrainDataSelf(self).AddUser(ScriptingObjectToGameObject(user));
}

void ICall_VorelEngine_TerrainData_RemoveUser(MonoObject* self, MonoObject* user)
{
    TerrainDataSelf(self).RemoveUser(ScriptingObjectToGameObject(user));
}
