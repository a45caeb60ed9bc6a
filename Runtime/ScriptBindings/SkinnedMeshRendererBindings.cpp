// Script calls of the skinned mesh renderer: its bones (empty entries kept as null), root bone,
// quality, mesh, off-screen updating, local bounds, baking and blend-shape weights. The values are
// the renderer's own; the renderer refreshes what depends on them.

#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingArrays.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/SharedRecords.h"
#include "Runtime/Renderers/SkinnedMeshRenderer.h"

#include "ICallPrototypes.gen.h"

#include <mono/metadata/object.h>

namespace SkinnedMeshRendererBindingsDetail
{
SkinnedMeshRenderer& SkinSelf(MonoObject* self) { return *ScriptingObjectToSkinnedMeshRendererOrThrow(self); }
} // namespace SkinnedMeshRendererBindingsDetail

using namespace SkinnedMeshRendererBindingsDetail;

MonoArray* ICall_VorelEngine_SkinnedMeshRenderer_get_bones(MonoObject* self)
{
    const DynamicArray<PPtr<Transform>>& bones = SkinSelf(self).GetBones();
    ScriptingManager* manager = GetScriptingManagerPtr();
    ScriptingArrayPtr array = NewScriptingArray(manager ? manager->GetClassForClassID(ClassID::Transform) : nullptr, bones.size());
    for (size_t i = 0; i < bones.size(); ++i)
        SetScriptingArrayElement(array, i, ObjectToManagedWrapper(bones[i].Get()));
    return array;
}

// A null element stores an empty entry; a null array empties the list.
void ICall_VorelEngine_SkinnedMeshRenderer_set_bones(MonoObject* self, MonoArray* value)
{
    SkinnedMeshRenderer& renderer = SkinSelf(self);
    ScriptingArrayPtr array = reinterpret_cast<ScriptingArrayPtr>(value);
    const size_t count = array ? GetScriptingArrayLength(array) : 0;
    DynamicArray<PPtr<Transform>> bones;
    bones.resize(count);
    for (size_t i = 0; i < count; ++i)
        bones[i] = PPtr<Transform>(ScriptingObjectToInstanceID(GetScriptingArrayObjectElement(array, i)));
    renderer.SetBones(bones);
}

MonoObject* ICall_VorelEngine_SkinnedMeshRenderer_get_rootBone(MonoObject* self)
{
    return ObjectToManagedWrapper(SkinSelf(self).GetRootBone().Get());
}

// Anything that is not a live transform stores no root bone.
void ICall_VorelEngine_SkinnedMeshRenderer_set_rootBone(MonoObject* self, MonoObject* value)
{
    SkinnedMeshRenderer& renderer = SkinSelf(self);
    renderer.SetRootBone(PPtr<Transform>(ScriptingObjectToTransform(value)));
}

int32_t ICall_VorelEngine_SkinnedMeshRenderer_get_quality(MonoObject* self) { return SkinSelf(self).GetQuality(); }

void ICall_VorelEngine_SkinnedMeshRenderer_set_quality(MonoObject* self, int32_t value) { SkinSelf(self).SetQuality(value); }

MonoObject* ICall_VorelEngine_SkinnedMeshRenderer_get_sharedMesh(MonoObject* self)
{
    return ObjectToManagedWrapper(SkinSelf(self).GetMesh());
}

void ICall_VorelEngine_SkinnedMeshRenderer_set_sharedMesh(MonoObject* self, MonoObject* value)
{
    SkinnedMeshRenderer& renderer = SkinSelf(self);
    renderer.SetMesh(ScriptingObjectToMesh(value));
}

MonoBoolean ICall_VorelEngine_SkinnedMeshRenderer_get_updateWhenOffscreen(MonoObject* self)
{
    return SkinSelf(self).GetUpdateWhenOffscreen();
}

void ICall_VorelEngine_SkinnedMeshRenderer_set_updateWhenOffscreen(MonoObject* self, MonoBoolean value)
{
    SkinSelf(self).SetUpdateWhenOffscreen(value != 0);
}

void ICall_VorelEngine_SkinnedMeshRenderer_INTERNAL_get_localBounds(MonoObject* self, ScriptingBounds* value)
{
    const AABB bounds = SkinSelf(self).GetLocalAABB();
    value->m_Center = bounds.GetCenter();
    value->m_Extent = bounds.GetExtent();
}

void ICall_VorelEngine_SkinnedMeshRenderer_INTERNAL_set_localBounds(MonoObject* self, ScriptingBounds* value)
{
    SkinSelf(self).SetLocalAABB(value->ToAABB());
}

// The target mesh is required: null raises before anything is written.
void ICall_VorelEngine_SkinnedMeshRenderer_BakeMesh(MonoObject* self, MonoObject* mesh)
{
    SkinnedMeshRenderer& renderer = SkinSelf(self);
    Mesh& target = *ScriptingObjectToMeshOrThrow(mesh);
    renderer.BakeMesh(target);
}

float ICall_VorelEngine_SkinnedMeshRenderer_GetBlendShapeWeight(MonoObject* self, int32_t index)
{
    return SkinSelf(self).GetBlendShapeWeight(index);
}

void ICall_VorelEngine_SkinnedMeshRenderer_SetBlendShapeWeight(MonoObject* self, int32_t index, float value)
{
    SkinSelf(self).SetBlendShapeWeight(index, value);
}
