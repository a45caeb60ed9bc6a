// Bodies of the VorelEngine.Cloth, InteractiveCloth, SkinnedCloth and ClothRenderer calls. The
// component a call belongs to goes through the throwing conversion (NullReferenceException for a
// null or destroyed one); vectors travel by reference. Main thread only.

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingArrays.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Physics/ClothRenderer.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/InteractiveCloth.h"
#include "Runtime/Physics/SkinnedCloth.h"

#include "ICallPrototypes.gen.h"

#include <algorithm>
#include <cstring>

namespace
{
Cloth& ClothSelf(MonoObject* self) { return *ScriptingObjectToClothOrThrow(self); }
InteractiveCloth& InteractiveSelf(MonoObject* self) { return *ScriptingObjectToInteractiveClothOrThrow(self); }
SkinnedCloth& SkinnedSelf(MonoObject* self) { return *ScriptingObjectToSkinnedClothOrThrow(self); }
ClothRenderer& ClothRendererSelf(MonoObject* self) { return *ScriptingObjectToClothRendererOrThrow(self); }

// A new Vector3 array of the simulated vertices (the kit's count, which tearing raises).
MonoArray* SimulatedArray(const Cloth& cloth, const DynamicArray<Vector3f>& values)
{
    const size_t count = std::min<size_t>(cloth.GetKitVertexCount(), values.size());
    MonoArray* array = NewScriptingArray(GetEngineScriptingClass("Vector3", false), count);
    if (count)
        std::memcpy(GetScriptingArrayElementAddress(array, 0, sizeof(Vector3f)), values.data(), count * sizeof(Vector3f));
    return array;
}

const char* const kCoefficientCountMismatch = "Number of coefficients must match number of vertices!";
}

// Cloth ------------------------------------------------------------------------------------------

float ICall_VorelEngine_Cloth_get_bendingStiffness(MonoObject* self) { return ClothSelf(self).GetBendingStiffness(); }
void ICall_VorelEngine_Cloth_set_bendingStiffness(MonoObject* self, float value) { ClothSelf(self).SetBendingStiffness(value); }
float ICall_VorelEngine_Cloth_get_stretchingStiffness(MonoObject* self) { return ClothSelf(self).GetStretchingStiffness(); }
void ICall_VorelEngine_Cloth_set_stretchingStiffness(MonoObject* self, float value) { ClothSelf(self).SetStretchingStiffness(value); }
float ICall_VorelEngine_Cloth_get_damping(MonoObject* self) { return ClothSelf(self).GetDamping(); }
void ICall_VorelEngine_Cloth_set_damping(MonoObject* self, float value) { ClothSelf(self).SetDamping(value); }
float ICall_VorelEngine_Cloth_get_thickness(MonoObject* self) { return ClothSelf(self).GetThickness(); }
void ICall_VorelEngine_Cloth_set_thickness(MonoObject* self, float value) { ClothSelf(self).SetThickness(value); }
void ICall_VorelEngine_Cloth_INTERNAL_get_externalAcceleration(MonoObject* self, Vector3f* value) { *value = ClothSelf(self).GetExternalAcceleration(); }
void ICall_VorelEngine_Cloth_INTERNAL_set_externalAcceleration(MonoObject* self, Vector3f* value) { ClothSelf(self).SetExternalAcceleration(*value); }
void ICall_VorelEngine_Cloth_INTERNAL_get_randomAcceleration(MonoObject* self, Vector3f* value) { *value = ClothSelf(self).GetRandomAcceleration(); }
void ICall_VorelEngine_Cloth_INTERNAL_set_randomAcceleration(MonoObject* self, Vector3f* value) { ClothSelf(self).SetRandomAcceleration(*value); }
MonoBoolean ICall_VorelEngine_Cloth_get_useGravity(MonoObject* self) { return ClothSelf(self).GetUseGravity(); }
void ICall_VorelEngine_Cloth_set_useGravity(MonoObject* self, MonoBoolean value) { ClothSelf(self).SetUseGravity(value != 0); }
MonoBoolean ICall_VorelEngine_Cloth_get_selfCollision(MonoObject* self) { return ClothSelf(self).GetSelfCollision(); }
void ICall_VorelEngine_Cloth_set_selfCollision(MonoObject* self, MonoBoolean value) { ClothSelf(self).SetSelfCollision(value != 0); }
MonoBoolean ICall_VorelEngine_Cloth_get_enabled(MonoObject* self) { return ClothSelf(self).GetEnabled(); }
void ICall_VorelEngine_Cloth_set_enabled(MonoObject* self, MonoBoolean value) { ClothSelf(self).SetEnabled(value != 0); }
MonoArray* ICall_VorelEngine_Cloth_get_vertices(MonoObject* self)
{
    const Cloth& cloth = ClothSelf(self);
    return SimulatedArray(cloth, cloth.GetPositions());
}
MonoArray* ICall_VorelEngine_Cloth_get_normals(MonoObject* self)
{
    const Cloth& cloth = ClothSelf(self);
    return SimulatedArray(cloth, cloth.GetNormals());
}

// Interactive cloth ------------------------------------------------------------------------------

MonoObject* ICall_VorelEngine_InteractiveCloth_get_mesh(MonoObject* self) { return ObjectToManagedWrapper(InteractiveSelf(self).GetMesh().Get()); }
void ICall_VorelEngine_InteractiveCloth_set_mesh(MonoObject* self, MonoObject* value)
{
    InteractiveCloth& cloth = InteractiveSelf(self);
    cloth.SetMesh(value ? ScriptingObjectToInstanceID(value) : 0);
}
float ICall_VorelEngine_InteractiveCloth_get_friction(MonoObject* self) { return InteractiveSelf(self).GetFriction(); }
void ICall_VorelEngine_InteractiveCloth_set_friction(MonoObject* self, float value) { InteractiveSelf(self).SetFriction(value); }
float ICall_VorelEngine_InteractiveCloth_get_density(MonoObject* self) { return InteractiveSelf(self).GetDensity(); }
void ICall_VorelEngine_InteractiveCloth_set_density(MonoObject* self, float value) { InteractiveSelf(self).SetDensity(value); }
float ICall_VorelEngine_InteractiveCloth_get_pressure(MonoObject* self) { return InteractiveSelf(self).GetPressure(); }
void ICall_VorelEngine_InteractiveCloth_set_pressure(MonoObject* self, float value) { InteractiveSelf(self).SetPressure(value); }
float ICall_VorelEngine_InteractiveCloth_get_collisionResponse(MonoObject* self) { return InteractiveSelf(self).GetCollisionResponse(); }
void ICall_VorelEngine_InteractiveCloth_set_collisionResponse(MonoObject* self, float value) { InteractiveSelf(self).SetCollisionResponse(value); }
float ICall_VorelEngine_InteractiveCloth_get_tearFactor(MonoObject* self) { return InteractiveSelf(self).GetTearFactor(); }
void ICall_VorelEngine_InteractiveCloth_set_tearFactor(MonoObject* self, float value) { InteractiveSelf(self).SetTearFactor(value); }
float ICall_VorelEngine_InteractiveCloth_get_attachmentTearFactor(MonoObject* self) { return InteractiveSelf(self).GetAttachmentTearFactor(); }
void ICall_VorelEngine_InteractiveCloth_set_attachmentTearFactor(MonoObject* self, float value)
{
    InteractiveSelf(self).SetAttachmentTearFactor(value);
}
float ICall_VorelEngine_InteractiveCloth_get_attachmentResponse(MonoObject* self) { return InteractiveSelf(self).GetAttachmentResponse(); }
void ICall_VorelEngine_InteractiveCloth_set_attachmentResponse(MonoObject* self, float value) { InteractiveSelf(self).SetAttachmentResponse(value); }
MonoBoolean ICall_VorelEngine_InteractiveCloth_get_isTeared(MonoObject* self) { return InteractiveSelf(self).IsTorn(); }
void ICall_VorelEngine_InteractiveCloth_INTERNAL_CALL_AddForceAtPosition(MonoObject* self, Vector3f* force, Vector3f* position, float radius,
                                                                        int32_t mode)
{
    InteractiveSelf(self).AddForceAtPosition(*force, *position, radius, mode);
}
void ICall_VorelEngine_InteractiveCloth_AttachToCollider(MonoObject* self, MonoObject* collider, MonoBoolean tearable, MonoBoolean twoWayInteraction)
{
    InteractiveCloth& cloth = InteractiveSelf(self);
    cloth.AttachToCollider(ScriptingObjectToCollider(collider), tearable != 0, twoWayInteraction != 0);
}
void ICall_VorelEngine_InteractiveCloth_DetachFromCollider(MonoObject* self, MonoObject* collider)
{
    InteractiveCloth& cloth = InteractiveSelf(self);
    cloth.DetachFromCollider(ScriptingObjectToCollider(collider));
}

// Skinned cloth ----------------------------------------------------------------------------------

MonoArray* ICall_VorelEngine_SkinnedCloth_get_coefficients(MonoObject* self)
{
    const std::vector<ClothConstrainCoefficients>& records = SkinnedSelf(self).GetCoefficients();
    MonoArray* array = NewScriptingArray(GetEngineScriptingClass("ClothSkinningCoefficient", false), records.size());
    if (!records.empty())
        std::memcpy(GetScriptingArrayElementAddress(array, 0, sizeof(ClothConstrainCoefficients)), records.data(),
                    records.size() * sizeof(ClothConstrainCoefficients));
    return array;
}
void ICall_VorelEngine_SkinnedCloth_set_coefficients(MonoObject* self, MonoArray* value)
{
    SkinnedCloth& cloth = SkinnedSelf(self);
    if (!value || GetScriptingArrayLength(value) != cloth.GetCoefficients().size())
    {
        VOREL_ERROR(kCoefficientCountMismatch);
        return;
    }
    const ScriptingArrayRange<ClothConstrainCoefficients> records = GetScriptingArrayRange<ClothConstrainCoefficients>(value);
    cloth.SetCoefficients(records.elements);
}
float ICall_VorelEngine_SkinnedCloth_get_worldVelocityScale(MonoObject* self) { return SkinnedSelf(self).GetWorldVelocityScale(); }
void ICall_VorelEngine_SkinnedCloth_set_worldVelocityScale(MonoObject* self, float value) { SkinnedSelf(self).SetWorldVelocityScale(value); }
float ICall_VorelEngine_SkinnedCloth_get_worldAccelerationScale(MonoObject* self) { return SkinnedSelf(self).GetWorldAccelerationScale(); }
void ICall_VorelEngine_SkinnedCloth_set_worldAccelerationScale(MonoObject* self, float value) { SkinnedSelf(self).SetWorldAccelerationScale(value); }
void ICall_VorelEngine_SkinnedCloth_SetEnabledFading(MonoObject* self, MonoBoolean enabled, float interpolationTime)
{
    SkinnedSelf(self).SetEnabledFading(enabled != 0, interpolationTime);
}

// Cloth renderer ---------------------------------------------------------------------------------

MonoBoolean ICall_VorelEngine_ClothRenderer_get_pauseWhenNotVisible(MonoObject* self) { return ClothRendererSelf(self).GetPauseWhenNotVisible(); }
void ICall_VorelEngine_ClothRenderer_set_pauseWhenNotVisible(MonoObject* self, MonoBoolean value)
{
    ClothRendererSelf(self).SetPauseWhenNotVisible(value != 0);
}
