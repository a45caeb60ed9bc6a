// Bodies of the VorelEngine.Collider, BoxCollider, SphereCollider, CapsuleCollider and RaycastHit
// calls. The collider a call belongs to goes through the throwing conversion (NullReferenceException
// for a null or destroyed collider, or a wrapper that now stands for an object of another class);
// collider arguments that may be null convert without raising. Main thread only.

#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/SharedRecords.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/ScriptBindings/PhysicsScriptingHits.h"
#include "Runtime/Terrain/TerrainCollider.h"
#include "Runtime/Terrain/TerrainData.h"

#include "ICallPrototypes.gen.h"

#include <limits>

namespace
{
Collider& ColliderSelf(MonoObject* self) { return *ScriptingObjectToColliderOrThrow(self); }
BoxCollider& BoxSelf(MonoObject* self) { return *ScriptingObjectToBoxColliderOrThrow(self); }
SphereCollider& SphereSelf(MonoObject* self) { return *ScriptingObjectToSphereColliderOrThrow(self); }
MeshCollider& MeshColliderSelf(MonoObject* self) { return *ScriptingObjectToMeshColliderOrThrow(self); }
CapsuleCollider& CapsuleSelf(MonoObject* self) { return *ScriptingObjectToCapsuleColliderOrThrow(self); }
TerrainCollider& TerrainColliderSelf(MonoObject* self) { return *ScriptingObjectToTerrainColliderOrThrow(self); }

PPtr<PhysicMaterial> MaterialArgument(MonoObject* material)
{
    return PPtr<PhysicMaterial>(ScriptingObjectToPhysicMaterial(material));
}
}

// Collider -----------------------------------------------------------------------------------------

MonoBoolean ICall_VorelEngine_Collider_get_enabled(MonoObject* self) { return ColliderSelf(self).GetEnabled(); }
void ICall_VorelEngine_Collider_set_enabled(MonoObject* self, MonoBoolean value) { ColliderSelf(self).SetEnabled(value != 0); }

MonoObject* ICall_VorelEngine_Collider_get_attachedRigidbody(MonoObject* self)
{
    return ObjectToManagedWrapper(ColliderSelf(self).GetAttachedRigidbody());
}

// The attached rigidbody from the handle's cached pointer alone (a raw call): answers when the
// collider is live and its body is none or already has a wrapper; otherwise false, and the regular
// call runs with its wrapper making and its exception.
MonoBoolean ICall_VorelEngine_Collider_get_attachedRigidbody_Fast(MonoObject* self, MonoObject** result)
{
    Object* cached = GetScriptingObjectCachedPtr(self);
    if (!cached || !IsDerivedFromInRangeBase(cached->GetCachedClassID(), Collider::kClassID))
        return false;
    Component* body = static_cast<Collider*>(cached)->GetAttachedRigidbody();
    void* wrapper = body ? body->GetCachedScriptingObject() : nullptr;
    if (body && !wrapper)
        return false;
    *result = static_cast<MonoObject*>(wrapper);
    return true;
}

MonoBoolean ICall_VorelEngine_Collider_get_isTrigger(MonoObject* self) { return ColliderSelf(self).GetIsTrigger(); }
void ICall_VorelEngine_Collider_set_isTrigger(MonoObject* self, MonoBoolean value) { ColliderSelf(self).SetIsTrigger(value != 0); }

MonoObject* ICall_VorelEngine_Collider_get_material(MonoObject* self)
{
    Collider& collider = ColliderSelf(self);
    PhysicMaterial* current = collider.GetMaterial().Get();
    PhysicMaterial* own = PhysicMaterial::GetInstantiatedMaterial(current, &collider);
    if (own != current)
        collider.SetMaterial(PPtr<PhysicMaterial>(own));
    return ObjectToManagedWrapper(own);
}

void ICall_VorelEngine_Collider_set_material(MonoObject* self, MonoObject* value) { ColliderSelf(self).SetMaterial(MaterialArgument(value)); }

Vector3f ICall_VorelEngine_Collider_INTERNAL_CALL_ClosestPointOnBounds(MonoObject* self, Vector3f* position)
{
    Vector3f closest(0, 0, 0);
    float sqrDistance;
    ColliderSelf(self).ClosestPointOnBounds(*position, closest, sqrDistance);
    return closest;
}

MonoObject* ICall_VorelEngine_Collider_get_sharedMaterial(MonoObject* self)
{
    return ObjectToManagedWrapper(ColliderSelf(self).GetMaterial().Get());
}

void ICall_VorelEngine_Collider_set_sharedMaterial(MonoObject* self, MonoObject* value)
{
    ColliderSelf(self).SetMaterial(MaterialArgument(value));
}

void ICall_VorelEngine_Collider_INTERNAL_get_bounds(MonoObject* self, ScriptingBounds* value)
{
    const AABB bounds = ColliderSelf(self).GetBounds();
    value->m_Center = bounds.GetCenter();
    value->m_Extent = bounds.GetExtent();
}

MonoBoolean ICall_VorelEngine_Collider_INTERNAL_CALL_Internal_Raycast(MonoObject* col, ScriptingRay* ray, ScriptingRaycastHit* hitInfo,
                                                                     float distance)
{
    Collider& collider = ColliderSelf(col);
    StoreScriptingReference(&hitInfo->m_Collider, nullptr);
    RaycastHit hit;
    if (!collider.Raycast(ray->m_Origin, ray->m_Direction, distance, hit))
        return false;
    // The hit collider is the very handle the call was made on.
    WriteScriptingRaycastHit(hit, col, *hitInfo);
    return true;
}

// Box, sphere, capsule -----------------------------------------------------------------------------

void ICall_VorelEngine_BoxCollider_INTERNAL_get_center(MonoObject* self, Vector3f* value) { *value = BoxSelf(self).GetCenter(); }
void ICall_VorelEngine_BoxCollider_INTERNAL_set_center(MonoObject* self, Vector3f* value) { BoxSelf(self).SetCenter(*value); }
void ICall_VorelEngine_BoxCollider_INTERNAL_get_size(MonoObject* self, Vector3f* value) { *value = BoxSelf(self).GetSize(); }
void ICall_VorelEngine_BoxCollider_INTERNAL_set_size(MonoObject* self, Vector3f* value) { BoxSelf(self).SetSize(*value); }

void ICall_VorelEngine_SphereCollider_INTERNAL_get_center(MonoObject* self, Vector3f* value) { *value = SphereSelf(self).GetCenter(); }
void ICall_VorelEngine_SphereCollider_INTERNAL_set_center(MonoObject* self, Vector3f* value) { SphereSelf(self).SetCenter(*value); }
float ICall_VorelEngine_SphereCollider_get_radius(MonoObject* self) { return SphereSelf(self).GetRadius(); }
void ICall_VorelEngine_SphereCollider_set_radius(MonoObject* self, float value) { SphereSelf(self).SetRadius(value); }

void ICall_VorelEngine_CapsuleCollider_INTERNAL_get_center(MonoObject* self, Vector3f* value) { *value = CapsuleSelf(self).GetCenter(); }
void ICall_VorelEngine_CapsuleCollider_INTERNAL_set_center(MonoObject* self, Vector3f* value) { CapsuleSelf(self).SetCenter(*value); }
float ICall_VorelEngine_CapsuleCollider_get_radius(MonoObject* self) { return CapsuleSelf(self).GetRadius(); }
void ICall_VorelEngine_CapsuleCollider_set_radius(MonoObject* self, float value) { CapsuleSelf(self).SetRadius(value); }
float ICall_VorelEngine_CapsuleCollider_get_height(MonoObject* self) { return CapsuleSelf(self).GetHeight(); }
void ICall_VorelEngine_CapsuleCollider_set_height(MonoObject* self, float value) { CapsuleSelf(self).SetHeight(value); }
int32_t ICall_VorelEngine_CapsuleCollider_get_direction(MonoObject* self) { return CapsuleSelf(self).GetDirection(); }
void ICall_VorelEngine_CapsuleCollider_set_direction(MonoObject* self, int32_t value) { CapsuleSelf(self).SetDirection(value); }

// RaycastHit ---------------------------------------------------------------------------------------

void ICall_VorelEngine_RaycastHit_INTERNAL_CALL_CalculateRaycastTexCoord(Vector2f* result, MonoObject* collider, Vector2f* uv,
                                                                         Vector3f* point, int32_t face, int32_t index)
{
    // A null or destroyed collider answers the fallback without raising.
    *result = CalculateRaycastTexCoord(ScriptingObjectToCollider(collider), *uv, *point, face, index);
}

// TerrainCollider ----------------------------------------------------------------------------------

MonoObject* ICall_VorelEngine_TerrainCollider_get_terrainData(MonoObject* self)
{
    return ObjectToManagedWrapper(TerrainColliderSelf(self).GetTerrainData());
}
// The wrapper's instance ID as it stands (a destroyed terrain data resolves to none: no shape).
void ICall_VorelEngine_TerrainCollider_set_terrainData(MonoObject* self, MonoObject* value)
{
    TerrainColliderSelf(self).SetTerrainData(PPtr<TerrainData>(value ? ScriptingObjectToInstanceID(value) : 0));
}

// MeshCollider -------------------------------------------------------------------------------------

MonoObject* ICall_VorelEngine_MeshCollider_get_sharedMesh(MonoObject* self)
{
    return ObjectToManagedWrapper(MeshColliderSelf(self).GetSharedMesh().Get());
}
// The wrapper's instance ID as it stands (a destroyed mesh names no live object and builds nothing).
void ICall_VorelEngine_MeshCollider_set_sharedMesh(MonoObject* self, MonoObject* value)
{
    MeshColliderSelf(self).SetSharedMesh(PPtr<Mesh>(value ? ScriptingObjectToInstanceID(value) : 0));
}
MonoBoolean ICall_VorelEngine_MeshCollider_get_convex(MonoObject* self) { return MeshColliderSelf(self).GetConvex(); }
void ICall_VorelEngine_MeshCollider_set_convex(MonoObject* self, MonoBoolean value) { MeshColliderSelf(self).SetConvex(value != 0); }
MonoBoolean ICall_VorelEngine_MeshCollider_get_smoothSphereCollisions(MonoObject* self) { return MeshColliderSelf(self).GetSmoothSphereCollisions(); }
void ICall_VorelEngine_MeshCollider_set_smoothSphereCollisions(MonoObject* self, MonoBoolean value)
{
    MeshColliderSelf(self).SetSmoothSphereCollisions(value != 0);
}
