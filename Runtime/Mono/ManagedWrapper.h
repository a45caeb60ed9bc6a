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
// The handle's cached pointer, read inline; null for a null handle.
inline Object* GetScriptingObjectCachedPtr(ScriptingObjectPtr wrapper)
{
    return wrapper ? *reinterpret_cast<Object**>(reinterpret_cast<char*>(wrapper) + g_ManagedWrapperCachedPtrOffset) : nullptr;
}
Object* ScriptingObjectToClassIDSlow(ScriptingObjectPtr wrapper, int classID);
[[noreturn]] void RaiseNullReferenceForConverter();

template<class T>
inline T* ScriptingObjectTo(ScriptingObjectPtr wrapper)
{
    if (!wrapper)
        return nullptr;
    Object* cached = GetScriptingObjectCachedPtr(wrapper);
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
#define VOREL_SCRIPTING_CONVERTERS(Class, Plain, Throwing)                                         \
    class Class;                                                                                   \
    template<class T = Class>                                                                      \
    inline T* Plain(ScriptingObjectPtr wrapper) { return ScriptingObjectTo<T>(wrapper); }         \
    template<class T = Class>                                                                      \
    inline T* Throwing(ScriptingObjectPtr wrapper) { return ScriptingObjectToOrThrow<T>(wrapper); }
VOREL_SCRIPTING_CONVERTERS(GameObject, ScriptingObjectToGameObject, ScriptingObjectToGameObjectOrThrow)
VOREL_SCRIPTING_CONVERTERS(Component, ScriptingObjectToComponent, ScriptingObjectToComponentOrThrow)
VOREL_SCRIPTING_CONVERTERS(Transform, ScriptingObjectToTransform, ScriptingObjectToTransformOrThrow)
VOREL_SCRIPTING_CONVERTERS(ParticleAnimator, ScriptingObjectToParticleAnimator, ScriptingObjectToParticleAnimatorOrThrow)
VOREL_SCRIPTING_CONVERTERS(Camera, ScriptingObjectToCamera, ScriptingObjectToCameraOrThrow)
VOREL_SCRIPTING_CONVERTERS(Material, ScriptingObjectToMaterial, ScriptingObjectToMaterialOrThrow)
VOREL_SCRIPTING_CONVERTERS(Renderer, ScriptingObjectToRenderer, ScriptingObjectToRendererOrThrow)
VOREL_SCRIPTING_CONVERTERS(ParticleRenderer, ScriptingObjectToParticleRenderer, ScriptingObjectToParticleRendererOrThrow)
VOREL_SCRIPTING_CONVERTERS(Texture, ScriptingObjectToTexture, ScriptingObjectToTextureOrThrow)
VOREL_SCRIPTING_CONVERTERS(MeshFilter, ScriptingObjectToMeshFilter, ScriptingObjectToMeshFilterOrThrow)
VOREL_SCRIPTING_CONVERTERS(OcclusionPortal, ScriptingObjectToOcclusionPortal, ScriptingObjectToOcclusionPortalOrThrow)
VOREL_SCRIPTING_CONVERTERS(Mesh, ScriptingObjectToMesh, ScriptingObjectToMeshOrThrow)
VOREL_SCRIPTING_CONVERTERS(Skybox, ScriptingObjectToSkybox, ScriptingObjectToSkyboxOrThrow)
VOREL_SCRIPTING_CONVERTERS(RenderTexture, ScriptingObjectToRenderTexture, ScriptingObjectToRenderTextureOrThrow)
VOREL_SCRIPTING_CONVERTERS(ParticleEmitter, ScriptingObjectToParticleEmitter, ScriptingObjectToParticleEmitterOrThrow)
VOREL_SCRIPTING_CONVERTERS(TrailRenderer, ScriptingObjectToTrailRenderer, ScriptingObjectToTrailRendererOrThrow)
VOREL_SCRIPTING_CONVERTERS(TextMesh, ScriptingObjectToTextMesh, ScriptingObjectToTextMeshOrThrow)
VOREL_SCRIPTING_CONVERTERS(Light, ScriptingObjectToLight, ScriptingObjectToLightOrThrow)
VOREL_SCRIPTING_CONVERTERS(Projector, ScriptingObjectToProjector, ScriptingObjectToProjectorOrThrow)
VOREL_SCRIPTING_CONVERTERS(LineRenderer, ScriptingObjectToLineRenderer, ScriptingObjectToLineRendererOrThrow)
VOREL_SCRIPTING_CONVERTERS(Flare, ScriptingObjectToFlare, ScriptingObjectToFlareOrThrow)
VOREL_SCRIPTING_CONVERTERS(LensFlare, ScriptingObjectToLensFlare, ScriptingObjectToLensFlareOrThrow)
VOREL_SCRIPTING_CONVERTERS(SkinnedMeshRenderer, ScriptingObjectToSkinnedMeshRenderer, ScriptingObjectToSkinnedMeshRendererOrThrow)
VOREL_SCRIPTING_CONVERTERS(OcclusionArea, ScriptingObjectToOcclusionArea, ScriptingObjectToOcclusionAreaOrThrow)
VOREL_SCRIPTING_CONVERTERS(LightProbes, ScriptingObjectToLightProbes, ScriptingObjectToLightProbesOrThrow)
VOREL_SCRIPTING_CONVERTERS(TerrainData, ScriptingObjectToTerrainData, ScriptingObjectToTerrainDataOrThrow)
VOREL_SCRIPTING_CONVERTERS(Shader, ScriptingObjectToShader, ScriptingObjectToShaderOrThrow)
VOREL_SCRIPTING_CONVERTERS(Texture2D, ScriptingObjectToTexture2D, ScriptingObjectToTexture2DOrThrow)
VOREL_SCRIPTING_CONVERTERS(Behaviour, ScriptingObjectToBehaviour, ScriptingObjectToBehaviourOrThrow)
VOREL_SCRIPTING_CONVERTERS(MonoBehaviour, ScriptingObjectToMonoBehaviour, ScriptingObjectToMonoBehaviourOrThrow)
VOREL_SCRIPTING_CONVERTERS(ComputeShader, ScriptingObjectToComputeShader, ScriptingObjectToComputeShaderOrThrow)
VOREL_SCRIPTING_CONVERTERS(TextAsset, ScriptingObjectToTextAsset, ScriptingObjectToTextAssetOrThrow)
VOREL_SCRIPTING_CONVERTERS(AssetBundle, ScriptingObjectToAssetBundle, ScriptingObjectToAssetBundleOrThrow)
// The 3D physics module's classes, each converted by its own class ID (the bodies of each class
// come with the class).
VOREL_SCRIPTING_CONVERTERS(Rigidbody, ScriptingObjectToRigidbody, ScriptingObjectToRigidbodyOrThrow)
VOREL_SCRIPTING_CONVERTERS(Collider, ScriptingObjectToCollider, ScriptingObjectToColliderOrThrow)
VOREL_SCRIPTING_CONVERTERS(Joint, ScriptingObjectToJoint, ScriptingObjectToJointOrThrow)
VOREL_SCRIPTING_CONVERTERS(HingeJoint, ScriptingObjectToHingeJoint, ScriptingObjectToHingeJointOrThrow)
VOREL_SCRIPTING_CONVERTERS(MeshCollider, ScriptingObjectToMeshCollider, ScriptingObjectToMeshColliderOrThrow)
VOREL_SCRIPTING_CONVERTERS(BoxCollider, ScriptingObjectToBoxCollider, ScriptingObjectToBoxColliderOrThrow)
VOREL_SCRIPTING_CONVERTERS(ConstantForce, ScriptingObjectToConstantForce, ScriptingObjectToConstantForceOrThrow)
VOREL_SCRIPTING_CONVERTERS(PhysicMaterial, ScriptingObjectToPhysicMaterial, ScriptingObjectToPhysicMaterialOrThrow)
VOREL_SCRIPTING_CONVERTERS(SphereCollider, ScriptingObjectToSphereCollider, ScriptingObjectToSphereColliderOrThrow)
VOREL_SCRIPTING_CONVERTERS(CapsuleCollider, ScriptingObjectToCapsuleCollider, ScriptingObjectToCapsuleColliderOrThrow)
VOREL_SCRIPTING_CONVERTERS(RaycastCollider, ScriptingObjectToRaycastCollider, ScriptingObjectToRaycastColliderOrThrow)
// The 2D physics module's classes, each converted by its own class ID (a handle of a sibling class
// counts as null).
VOREL_SCRIPTING_CONVERTERS(Rigidbody2D, ScriptingObjectToRigidbody2D, ScriptingObjectToRigidbody2DOrThrow)
VOREL_SCRIPTING_CONVERTERS(Collider2D, ScriptingObjectToCollider2D, ScriptingObjectToCollider2DOrThrow)
VOREL_SCRIPTING_CONVERTERS(CircleCollider2D, ScriptingObjectToCircleCollider2D, ScriptingObjectToCircleCollider2DOrThrow)
VOREL_SCRIPTING_CONVERTERS(PolygonCollider2D, ScriptingObjectToPolygonCollider2D, ScriptingObjectToPolygonCollider2DOrThrow)
VOREL_SCRIPTING_CONVERTERS(BoxCollider2D, ScriptingObjectToBoxCollider2D, ScriptingObjectToBoxCollider2DOrThrow)
VOREL_SCRIPTING_CONVERTERS(PhysicsMaterial2D, ScriptingObjectToPhysicsMaterial2D, ScriptingObjectToPhysicsMaterial2DOrThrow)
VOREL_SCRIPTING_CONVERTERS(EdgeCollider2D, ScriptingObjectToEdgeCollider2D, ScriptingObjectToEdgeCollider2DOrThrow)
VOREL_SCRIPTING_CONVERTERS(AnchoredJoint2D, ScriptingObjectToAnchoredJoint2D, ScriptingObjectToAnchoredJoint2DOrThrow)
VOREL_SCRIPTING_CONVERTERS(Joint2D, ScriptingObjectToJoint2D, ScriptingObjectToJoint2DOrThrow)
VOREL_SCRIPTING_CONVERTERS(SpringJoint2D, ScriptingObjectToSpringJoint2D, ScriptingObjectToSpringJoint2DOrThrow)
VOREL_SCRIPTING_CONVERTERS(DistanceJoint2D, ScriptingObjectToDistanceJoint2D, ScriptingObjectToDistanceJoint2DOrThrow)
VOREL_SCRIPTING_CONVERTERS(HingeJoint2D, ScriptingObjectToHingeJoint2D, ScriptingObjectToHingeJoint2DOrThrow)
VOREL_SCRIPTING_CONVERTERS(SliderJoint2D, ScriptingObjectToSliderJoint2D, ScriptingObjectToSliderJoint2DOrThrow)
VOREL_SCRIPTING_CONVERTERS(WheelJoint2D, ScriptingObjectToWheelJoint2D, ScriptingObjectToWheelJoint2DOrThrow)
VOREL_SCRIPTING_CONVERTERS(CharacterController, ScriptingObjectToCharacterController, ScriptingObjectToCharacterControllerOrThrow)
VOREL_SCRIPTING_CONVERTERS(CharacterJoint, ScriptingObjectToCharacterJoint, ScriptingObjectToCharacterJointOrThrow)
VOREL_SCRIPTING_CONVERTERS(SpringJoint, ScriptingObjectToSpringJoint, ScriptingObjectToSpringJointOrThrow)
VOREL_SCRIPTING_CONVERTERS(WheelCollider, ScriptingObjectToWheelCollider, ScriptingObjectToWheelColliderOrThrow)
VOREL_SCRIPTING_CONVERTERS(ConfigurableJoint, ScriptingObjectToConfigurableJoint, ScriptingObjectToConfigurableJointOrThrow)
VOREL_SCRIPTING_CONVERTERS(TerrainCollider, ScriptingObjectToTerrainCollider, ScriptingObjectToTerrainColliderOrThrow)
VOREL_SCRIPTING_CONVERTERS(InteractiveCloth, ScriptingObjectToInteractiveCloth, ScriptingObjectToInteractiveClothOrThrow)
VOREL_SCRIPTING_CONVERTERS(ClothRenderer, ScriptingObjectToClothRenderer, ScriptingObjectToClothRendererOrThrow)
VOREL_SCRIPTING_CONVERTERS(SkinnedCloth, ScriptingObjectToSkinnedCloth, ScriptingObjectToSkinnedClothOrThrow)
VOREL_SCRIPTING_CONVERTERS(Cloth, ScriptingObjectToCloth, ScriptingObjectToClothOrThrow)
VOREL_SCRIPTING_CONVERTERS(ParticleSystem, ScriptingObjectToParticleSystem, ScriptingObjectToParticleSystemOrThrow)
VOREL_SCRIPTING_CONVERTERS(ParticleSystemRenderer, ScriptingObjectToParticleSystemRenderer, ScriptingObjectToParticleSystemRendererOrThrow)
// The procedural materials (class 185) and their generated textures (class 186).
VOREL_SCRIPTING_CONVERTERS(ProceduralMaterial, ScriptingObjectToProceduralMaterial, ScriptingObjectToProceduralMaterialOrThrow)
VOREL_SCRIPTING_CONVERTERS(ProceduralTexture, ScriptingObjectToProceduralTexture, ScriptingObjectToProceduralTextureOrThrow)
// The terrain's wind zones (class 182) and tree components (class 193).
VOREL_SCRIPTING_CONVERTERS(WindZone, ScriptingObjectToWindZone, ScriptingObjectToWindZoneOrThrow)
VOREL_SCRIPTING_CONVERTERS(Tree, ScriptingObjectToTree, ScriptingObjectToTreeOrThrow)
// The navigation agent (class 195), off-mesh link (class 191) and obstacle (class 208).
VOREL_SCRIPTING_CONVERTERS(NavMeshAgent, ScriptingObjectToNavMeshAgent, ScriptingObjectToNavMeshAgentOrThrow)
VOREL_SCRIPTING_CONVERTERS(OffMeshLink, ScriptingObjectToOffMeshLink, ScriptingObjectToOffMeshLinkOrThrow)
VOREL_SCRIPTING_CONVERTERS(NavMeshObstacle, ScriptingObjectToNavMeshObstacle, ScriptingObjectToNavMeshObstacleOrThrow)
#undef VOREL_SCRIPTING_CONVERTERS

// The registration of every engine internal call (the generated table; module hooks are empty).
void RegisterEngineInternalCalls();
void RegisterInternalCallTable();
