// Bodies of the VorelEngine.PhysicMaterial calls: creation from a script and the material's values.
// The material a call belongs to goes through the throwing conversion (NullReferenceException
// with an empty message for a null or destroyed material). Main thread only.

#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Physics/PhysicMaterial.h"

#include "ICallPrototypes.gen.h"

namespace
{
PhysicMaterial& PhysicMaterialSelf(MonoObject* self) { return *ScriptingObjectToPhysicMaterialOrThrow(self); }
}

void ICall_VorelEngine_PhysicMaterial_Internal_CreateDynamicsMaterial(MonoObject* mat, MonoString* name)
{
    const ICallString materialName(name);
    PhysicMaterial* material =
        static_cast<PhysicMaterial*>(Object::Produce(PhysicMaterial::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (!material)
        return;
    material->Reset();
    material->AfterLoad(kAwakeDefault);
    material->SetName(materialName.c_str());
    BindManagedWrapper(mat, material);
}

float ICall_VorelEngine_PhysicMaterial_get_dynamicFriction(MonoObject* self) { return PhysicMaterialSelf(self).GetDynamicFriction(); }
void ICall_VorelEngine_PhysicMaterial_set_dynamicFriction(MonoObject* self, float value) { PhysicMaterialSelf(self).SetDynamicFriction(value); }
float ICall_VorelEngine_PhysicMaterial_get_staticFriction(MonoObject* self) { return PhysicMaterialSelf(self).GetStaticFriction(); }
void ICall_VorelEngine_PhysicMaterial_set_staticFriction(MonoObject* self, float value) { PhysicMaterialSelf(self).SetStaticFriction(value); }
float ICall_VorelEngine_PhysicMaterial_get_bounciness(MonoObject* self) { return PhysicMaterialSelf(self).GetBounciness(); }
void ICall_VorelEngine_PhysicMaterial_set_bounciness(MonoObject* self, float value) { PhysicMaterialSelf(self).SetBounciness(value); }

void ICall_VorelEngine_PhysicMaterial_INTERNAL_get_frictionDirection2(MonoObject* self, Vector3f* value)
{
    *value = PhysicMaterialSelf(self).GetFrictionDirection2();
}
void ICall_VorelEngine_PhysicMaterial_INTERNAL_set_frictionDirection2(MonoObject* self, Vector3f* value)
{
    PhysicMaterialSelf(self).SetFrictionDirection2(*value);
}

float ICall_VorelEngine_PhysicMaterial_get_dynamicFriction2(MonoObject* self) { return PhysicMaterialSelf(self).GetDynamicFriction2(); }
void ICall_VorelEngine_PhysicMaterial_set_dynamicFriction2(MonoObject* self, float value) { PhysicMaterialSelf(self).SetDynamicFriction2(value); }
float ICall_VorelEngine_PhysicMaterial_get_staticFriction2(MonoObject* self) { return PhysicMaterialSelf(self).GetStaticFriction2(); }
void ICall_VorelEngine_PhysicMaterial_set_staticFriction2(MonoObject* self, float value) { PhysicMaterialSelf(self).SetStaticFriction2(value); }
int32_t ICall_VorelEngine_PhysicMaterial_get_frictionCombine(MonoObject* self) { return PhysicMaterialSelf(self).GetFrictionCombine(); }
void ICall_VorelEngine_PhysicMaterial_set_frictionCombine(MonoObject* self, int32_t value) { PhysicMaterialSelf(self).SetFrictionCombine(value); }
int32_t ICall_VorelEngine_PhysicMaterial_get_bounceCombine(MonoObject* self) { return PhysicMaterialSelf(self).GetBounceCombine(); }
void ICall_VorelEngine_PhysicMaterial_set_bounceCombine(MonoObject* self, int32_t value) { PhysicMaterialSelf(self).SetBounceCombine(value); }
