#pragma once

// The managed wrapper of an engine object: an instance of the matching script API class holding
// the object's instance ID and a cached pointer (fields of VorelEngine.Object, offsets read from
// the runtime after each load). The engine object pins its wrapper with a GC handle.

#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/Objects/ClassRegistry.h"

#include <cstddef>


// Reads the two field offsets from VorelEngine.Object; called after each assembly load.
void ReadManagedWrapperLayout();
size_t GetManagedWrapperInstanceIDOffset();
size_t GetManagedWrapperCachedPtrOffset();

int GetScriptingObjectInstanceID(ScriptingObjectPtr wrapper);
Object* GetScriptingObjectCachedPtr(ScriptingObjectPtr wrapper);
void SetScriptingObjectInstanceID(ScriptingObjectPtr wrapper, int instanceID);
void SetScriptingObjectCachedPtr(ScriptingObjectPtr wrapper, Object* object);

ScriptingObjectPtr ObjectToManagedWrapper(Object* object);
inline ScriptingObjectPtr ObjectToManagedWrapperForComponent(Object* object) { return ObjectToManagedWrapper(object); }
ScriptingObjectPtr BindManagedWrapper(ScriptingObjectPtr wrapper, Object* object);
ScriptingObjectPtr InstanceIDToManagedWrapper(int instanceID);
bool IsScriptingObjectAlive(ScriptingObjectPtr wrapper);
// The managed equality of engine objects (body of "VorelEngine.Object::CompareBaseObjectsInternal"):
// a null or dead handle counts as null; two live handles are equal when their instance IDs are.
bool CompareBaseObjects(ScriptingObjectPtr lhs, ScriptingObjectPtr rhs);
// A native record exposed as a small managed object; the record's first word is a GC handle and the
// object's first field holds the record's address.
ScriptingObjectPtr GetOrCreateTrackedScriptingObject(void* record, ScriptingClassPtr klass);

// The object-model hooks: pinned handles, their release and the store of the cached pointer.
void InstallScriptingObjectHooks();

// Handle to engine object (the Object pair of the converter family).
Object* ScriptingObjectToObject(ScriptingObjectPtr wrapper);
Object* ScriptingObjectToObjectOrThrow(ScriptingObjectPtr wrapper);
int ScriptingObjectToInstanceID(ScriptingObjectPtr wrapper);

// The converter family over any engine class T (its class ID T::kClassID): the object the handle
// stands for when its class derives from T, else null; the throwing form raises
// NullReferenceException with an empty message instead of returning null. Every path tests the
// class; the common one (cached pointer set) is a null test, a load and one bit of the table.
extern size_t g_ManagedWrapperCachedPtrOffset;
Object* ScriptingObjectToClassIDSlow(ScriptingObjectPtr wrapper, int classID);
[[noreturn]] void RaiseNullReferenceForConverter();

template<class T>
inline T* ScriptingObjectTo(ScriptingObjectPtr wrapper)
{
    if (!wrapper)
        return nullptr;
    Object* cached = *reinterpret_cast<Object**>(reinterpret_cast<char*>(wrapper) + g_ManagedWrapperCachedPtrOffset);
    if (cached)
        return IsDerivedFromInRangeBase(cached->GetCachedClassID(), T::kClassID) ? static_cast<T*>(cached) : nullptr;
    return static_cast<T*>(ScriptingObjectToClassIDSlow(wrapper, T::kClassID));
}

template<class T>
inline T* ScriptingObjectToOrThrow(ScriptingObjectPtr wrapper)
{
    T* object = ScriptingObjectTo<T>(wrapper);
    if (!object)
        RaiseNullReferenceForConverter();
    return object;
}

template<class T>
struct ManagedObjectWrapper
{
    static T* GetReference(ScriptingObjectPtr wrapper) { return ScriptingObjectToOrThrow<T>(wrapper); }
};

template<>
struct ManagedObjectWrapper<Object>
{
    // The engine object a handle stands for, loading it on demand; null for a dead handle.
    static Object* GetReference(ScriptingObjectPtr wrapper) { return ScriptingObjectToObject(wrapper); }
};

// The names bindings call. Each is a template over its class (defaulted) so that the class is
// needed complete only where a binding calls it.
#define VOREL_SCRIPTING_CONVERTERS(Class)                                                                     \
    class Class;                                                                                              \
    template<class T = Class>                                                                                 \
    inline T* ScriptingObjectTo##Class(ScriptingObjectPtr wrapper) { return ScriptingObjectTo<T>(wrapper); } \
    template<class T = Class>                                                                                 \
    inline T* ScriptingObjectTo##Class##OrThrow(ScriptingObjectPtr wrapper) { return ScriptingObjectToOrThrow<T>(wrapper); }
VOREL_SCRIPTING_CONVERTERS(GameObject)
VOREL_SCRIPTING_CONVERTERS(Component)
VOREL_SCRIPTING_CONVERTERS(Transform)
VOREL_SCRIPTING_CONVERTERS(ParticleAnimator)
VOREL_SCRIPTING_CONVERTERS(Camera)
VOREL_SCRIPTING_CONVERTERS(Material)
VOREL_SCRIPTING_CONVERTERS(Renderer)
VOREL_SCRIPTING_CONVERTERS(ParticleRenderer)
VOREL_SCRIPTING_CONVERTERS(Texture)
VOREL_SCRIPTING_CONVERTERS(MeshFilter)
VOREL_SCRIPTING_CONVERTERS(OcclusionPortal)
VOREL_SCRIPTING_CONVERTERS(Mesh)
VOREL_SCRIPTING_CONVERTERS(Skybox)
VOREL_SCRIPTING_CONVERTERS(RenderTexture)
VOREL_SCRIPTING_CONVERTERS(ParticleEmitter)
VOREL_SCRIPTING_CONVERTERS(TrailRenderer)
VOREL_SCRIPTING_CONVERTERS(TextMesh)
VOREL_SCRIPTING_CONVERTERS(Light)
VOREL_SCRIPTING_CONVERTERS(Projector)
VOREL_SCRIPTING_CONVERTERS(LineRenderer)
VOREL_SCRIPTING_CONVERTERS(Flare)
VOREL_SCRIPTING_CONVERTERS(LensFlare)
VOREL_SCRIPTING_CONVERTERS(SkinnedMeshRenderer)
VOREL_SCRIPTING_CONVERTERS(OcclusionArea)
VOREL_SCRIPTING_CONVERTERS(LightProbes)
VOREL_SCRIPTING_CONVERTERS(Shader)
VOREL_SCRIPTING_CONVERTERS(Texture2D)
VOREL_SCRIPTING_CONVERTERS(Behaviour)
VOREL_SCRIPTING_CONVERTERS(MonoBehaviour)
VOREL_SCRIPTING_CONVERTERS(ComputeShader)
VOREL_SCRIPTING_CONVERTERS(TextAsset)
VOREL_SCRIPTING_CONVERTERS(AssetBundle)
#undef VOREL_SCRIPTING_CONVERTERS

// The registration of every engine internal call (the generated table; module hooks are empty).
void RegisterEngineInternalCalls();
void RegisterInternalCallTable();
