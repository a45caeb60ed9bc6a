// Script calls of the animator's assets: avatars and the avatar builder, the human traits,
// override controllers, the clip of an animation info record and the name hash. Receivers of the
// wrong class raise NullReferenceException; object arguments of the wrong class become null.
// Records cross at the layouts of the shared-record catalogue, the description's elements read
// field by field at Mono's element size. Main thread only.

#include "Runtime/ScriptBindings/AnimatorScriptBindings.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animator/AnimatorController.h"
#include "Runtime/Animator/AnimatorOverrideController.h"
#include "Runtime/Animator/Avatar.h"
#include "Runtime/Animator/AvatarBuilder.h"
#include "Runtime/Animator/HumanTrait.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingArrays.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/SharedRecords.h"
#include "Runtime/Objects/AnimationBinding.h"
#include "Runtime/Objects/GameObject.h"

#include "ICallPrototypes.gen.h"

#include <mono/metadata/object.h>

#include <cstring>

namespace AnimatorScriptBindingsDetail
{
enum
{
    kCommonSkeletonBone = 109,
    kCommonHumanBone = 110
};

Avatar& AvatarSelf(MonoObject* self) { return *ScriptingObjectToOrThrow<Avatar>(self); }
AnimatorOverrideController& OverrideSelf(MonoObject* self) { return *ScriptingObjectToOrThrow<AnimatorOverrideController>(self); }

Kinemor::float4 ToFloat4(const Quaternionf& q) { return Kinemor::float4(q.x, q.y, q.z, q.w); }
Kinemor::float4 ToFloat4(const Vector3f& v) { return Kinemor::float4(v.x, v.y, v.z, 0.0f); }
Quaternionf ToQuaternion(const Kinemor::float4& v) { return Quaternionf(v.x, v.y, v.z, v.w); }
Vector3f ToVector3(const Kinemor::float4& v) { return Vector3f(v.x, v.y, v.z); }

std::string Text(MonoString* text) { return text ? MonoStringToUTF8String(text) : std::string(); }

// The managed array of clips (null where a clip does not resolve).
MonoArray* ClipsToScripting(const RuntimeAnimatorController::AnimationClipVector& clips)
{
    ScriptingArrayPtr array = NewScriptingArray(GetEngineScriptingClass("AnimationClip", false), clips.size());
    for (size_t i = 0; i < clips.size(); ++i)
        SetScriptingArrayElement(array, i, ObjectToManagedWrapper(clips[i].Get()));
    return array;
}

// The managed description into the builder's. Each element is read at the offsets of Mono's
// layout (ScriptingValueLayout) through the catalogue's twins, so a string reference of 8 bytes
// moves every field after it as Mono laid it out.
template<class Twin>
const Twin* ElementAt(MonoArray* array, size_t index, const ScriptingValueLayout& layout)
{
    return reinterpret_cast<const Twin*>(GetScriptingArrayElementAddress(array, index, layout.elementSize));
}

} // namespace AnimatorScriptBindingsDetail

using namespace AnimatorScriptBindingsDetail;

HumanDescription ScriptingToHumanDescription(const ScriptingHumanDescription& managed)
{
    HumanDescription description;
    if (const size_t count = managed.human ? GetScriptingArrayLength(managed.human) : 0)
    {
        const ScriptingValueLayout layout(GetCommonScriptingClass(kCommonHumanBone));
        description.m_Human.resize(count);
        for (size_t i = 0; i < count; ++i)
        {
            const ScriptingHumanBone& element = *ElementAt<ScriptingHumanBone>(managed.human, i, layout);
            HumanBone& bone = description.m_Human[i];
            bone.m_BoneName = Text(element.m_BoneName);
            bone.m_HumanName = Text(element.m_HumanName);
            bone.m_Limit.m_Min = element.limit.m_Min;
            bone.m_Limit.m_Max = element.limit.m_Max;
            bone.m_Limit.m_Center = element.limit.m_Center;
            bone.m_Limit.m_AxisLength = element.limit.m_AxisLength;
            bone.m_Limit.m_Modified = element.limit.m_UseDefaultValues != 1;
        }
    }
    if (const size_t count = managed.skeleton ? GetScriptingArrayLength(managed.skeleton) : 0)
    {
        const ScriptingValueLayout layout(GetCommonScriptingClass(kCommonSkeletonBone));
        description.m_Skeleton.resize(count);
        for (size_t i = 0; i < count; ++i)
        {
            const ScriptingSkeletonBone& element = *ElementAt<ScriptingSkeletonBone>(managed.skeleton, i, layout);
            SkeletonBone& bone = description.m_Skeleton[i];
            bone.m_Name = Text(element.name);
            bone.m_Position = element.position;
            bone.m_Rotation = element.rotation;
            bone.m_Scale = element.scale;
            bone.m_TransformModified = element.transformModified != 0;
        }
    }
    description.m_ArmTwist = managed.m_ArmTwist;
    description.m_ForeArmTwist = managed.m_ForeArmTwist;
    description.m_UpperLegTwist = managed.m_UpperLegTwist;
    description.m_LegTwist = managed.m_LegTwist;
    description.m_ArmStretch = managed.m_ArmStretch;
    description.m_LegStretch = managed.m_LegStretch;
    description.m_FeetSpacing = managed.m_FeetSpacing;
    return description;
}

namespace AnimatorScriptBindingsDetail
{
// A new avatar built over the game object's hierarchy; its wrapper also when the build refused
// (the avatar is then not valid), the refusal logged as an error.
MonoObject* BuildScriptAvatar(MonoObject* gameObject, const HumanDescription& description, int32_t type, int32_t flags)
{
    Avatar* avatar = static_cast<Avatar*>(Object::Produce(ClassID::Avatar, 0, kMemBaseObject, kCreateObjectDefault));
    if (!avatar)
        return nullptr;
    avatar->Reset();
    if (GameObject* go = ScriptingObjectToGameObject(gameObject))
    {
        std::string message;
        AvatarBuilder::BuildAvatar(message, *avatar, *go, description, type, flags);
        if (!message.empty())
            VOREL_ERROR(message);
    }
    else
        VOREL_ERROR("AvatarBuilder: the game object is null");
    avatar->AfterLoad(kAwakeInstantiateOrCreateFromCode);
    return ObjectToManagedWrapper(avatar);
}
// Scripts hash a name straight from its UTF-16 units when all are ASCII (their UTF-8 bytes are the
// units themselves); other names go through UTF-8.
int32_t ScriptingNameHash(MonoString* name)
{
    if (!name)
        return 0;
    const int length = mono_string_length(name);
    if (length == 0)
        return 0;
    const uint16_t* units = reinterpret_cast<const uint16_t*>(mono_string_chars(name));
    char buffer[256];
    if (length <= int(sizeof(buffer)) && CopyAsciiUTF16ToChars(buffer, units, length))
        return int32_t(ComputeBindingHash(buffer, size_t(length)));
    const std::string text = MonoStringToUTF8String(name);
    return int32_t(ComputeBindingHash(text.data(), text.size()));
}
} // namespace AnimatorScriptBindingsDetail

using namespace AnimatorScriptBindingsDetail;

// ---- Animator (the name hash) ----

int32_t ICall_VorelEngine_Animator_StringToHash(MonoString* name) { return ScriptingNameHash(name); }

// ---- AnimationInfo ----

MonoObject* ICall_VorelEngine_AnimationInfo_ClipInstanceToScriptingObject(int32_t instanceID)
{
    return instanceID != 0 ? ObjectToManagedWrapper(PPtr<Object>(instanceID).Get()) : nullptr;
}

// ---- Avatar ----

MonoBoolean ICall_VorelEngine_Avatar_get_isValid(MonoObject* self) { return AvatarSelf(self).IsValid(); }
MonoBoolean ICall_VorelEngine_Avatar_get_isHuman(MonoObject* self)
{
    const Avatar& avatar = AvatarSelf(self);
    return avatar.IsValid() && avatar.IsHuman();
}
void ICall_VorelEngine_Avatar_SetMuscleMinMax(MonoObject* self, int32_t muscleId, float min, float max)
{
    AvatarSelf(self).SetMuscleMinMax(muscleId, min, max);
}
void ICall_VorelEngine_Avatar_SetParameter(MonoObject* self, int32_t parameterId, float value) { AvatarSelf(self).SetParameter(parameterId, value); }
float ICall_VorelEngine_Avatar_GetAxisLength(MonoObject* self, int32_t humanId) { return AvatarSelf(self).GetAxisLength(humanId); }
Quaternionf ICall_VorelEngine_Avatar_GetPreRotation(MonoObject* self, int32_t humanId) { return ToQuaternion(AvatarSelf(self).GetPreRotation(humanId)); }
Quaternionf ICall_VorelEngine_Avatar_GetPostRotation(MonoObject* self, int32_t humanId) { return ToQuaternion(AvatarSelf(self).GetPostRotation(humanId)); }
Quaternionf ICall_VorelEngine_Avatar_INTERNAL_CALL_GetZYPostQ(MonoObject* self, int32_t humanId, Quaternionf* parentQ, Quaternionf* q)
{
    return ToQuaternion(AvatarSelf(self).GetZYPostQ(humanId, ToFloat4(*parentQ), ToFloat4(*q)));
}
Vector3f ICall_VorelEngine_Avatar_INTERNAL_CALL_GetZYRoll(MonoObject* self, int32_t humanId, Vector3f* uvw)
{
    return ToVector3(AvatarSelf(self).GetZYRoll(humanId, ToFloat4(*uvw)));
}
Vector3f ICall_VorelEngine_Avatar_GetLimitSign(MonoObject* self, int32_t humanId) { return ToVector3(AvatarSelf(self).GetLimitSign(humanId)); }

// ---- HumanTrait ----

int32_t ICall_VorelEngine_HumanTrait_get_MuscleCount() { return HumanTrait::kMuscleCount; }
MonoArray* ICall_VorelEngine_HumanTrait_get_MuscleName() { return StringVectorToScriptingArray(HumanTrait::GetMuscleNames()); }
int32_t ICall_VorelEngine_HumanTrait_get_BoneCount() { return HumanTrait::kBoneCount; }
MonoArray* ICall_VorelEngine_HumanTrait_get_BoneName() { return StringVectorToScriptingArray(HumanTrait::GetBoneNames()); }
int32_t ICall_VorelEngine_HumanTrait_MuscleFromBone(int32_t i, int32_t dofIndex) { return HumanTrait::MuscleFromBoneIndex(i, dofIndex); }
int32_t ICall_VorelEngine_HumanTrait_BoneFromMuscle(int32_t i) { return HumanTrait::BoneFromMuscleIndex(i); }
MonoBoolean ICall_VorelEngine_HumanTrait_RequiredBone(int32_t i) { return HumanTrait::RequiredBone(i); }
int32_t ICall_VorelEngine_HumanTrait_get_RequiredBoneCount() { return HumanTrait::GetRequiredBoneCount(); }
MonoBoolean ICall_VorelEngine_HumanTrait_HasCollider(MonoObject* avatar, int32_t i) { return HumanTrait::HasCollider(AvatarSelf(avatar), i); }
float ICall_VorelEngine_HumanTrait_GetMuscleDefaultMin(int32_t i) { return HumanTrait::GetMuscleDefaultMin(i); }
float ICall_VorelEngine_HumanTrait_GetMuscleDefaultMax(int32_t i) { return HumanTrait::GetMuscleDefaultMax(i); }

// ---- AvatarBuilder ----

MonoObject* ICall_VorelEngine_AvatarBuilder_INTERNAL_CALL_BuildHumanAvatar(MonoObject* go, ScriptingHumanDescription* monoHumanDescription)
{
    const HumanDescription description = monoHumanDescription ? ScriptingToHumanDescription(*monoHumanDescription) : HumanDescription();
    return BuildScriptAvatar(go, description, AvatarBuilder::kHuman, AvatarBuilder::kSkeletonFilter);
}

MonoObject* ICall_VorelEngine_AvatarBuilder_BuildGenericAvatar(MonoObject* go, MonoString* rootMotionTransformName)
{
    HumanDescription description;
    description.m_RootMotionBoneName = Text(rootMotionTransformName);
    return BuildScriptAvatar(go, description, AvatarBuilder::kGeneric, 0);
}

// ---- AnimatorOverrideController ----

void ICall_VorelEngine_AnimatorOverrideController_Internal_CreateAnimationSet(MonoObject* self)
{
    AnimatorOverrideController* controller = static_cast<AnimatorOverrideController*>(
        Object::Produce(ClassID::AnimatorOverrideController, 0, kMemBaseObject, kCreateObjectDefault));
    if (!controller)
        return;
    controller->Reset();
    BindManagedWrapper(self, controller);
    controller->AfterLoad(kAwakeInstantiateOrCreateFromCode);
}

MonoObject* ICall_VorelEngine_AnimatorOverrideController_get_runtimeAnimatorController(MonoObject* self)
{
    return ObjectToManagedWrapper(OverrideSelf(self).GetController().Get());
}
void ICall_VorelEngine_AnimatorOverrideController_set_runtimeAnimatorController(MonoObject* self, MonoObject* value)
{
    AnimatorOverrideController& controller = OverrideSelf(self);
    controller.SetController(PPtr<RuntimeAnimatorController>(ScriptingObjectTo<RuntimeAnimatorController>(value)));
}
MonoObject* ICall_VorelEngine_AnimatorOverrideController_Internal_GetClipByName(MonoObject* self, MonoString* name, MonoBoolean returnEffectiveClip)
{
    AnimatorOverrideController& controller = OverrideSelf(self);
    return ObjectToManagedWrapper(controller.GetClipByName(Text(name), returnEffectiveClip != 0).Get());
}
void ICall_VorelEngine_AnimatorOverrideController_Internal_SetClipByName(MonoObject* self, MonoString* name, MonoObject* clip)
{
    AnimatorOverrideController& controller = OverrideSelf(self);
    controller.SetClipByName(Text(name), PPtr<AnimationClip>(ScriptingObjectTo<AnimationClip>(clip)));
}
MonoObject* ICall_VorelEngine_AnimatorOverrideController_Internal_GetClip(MonoObject* self, MonoObject* originalClip, MonoBoolean returnEffectiveClip)
{
    AnimatorOverrideController& controller = OverrideSelf(self);
    const PPtr<AnimationClip> original(ScriptingObjectTo<AnimationClip>(originalClip));
    return ObjectToManagedWrapper(controller.GetClip(original, returnEffectiveClip != 0).Get());
}
void ICall_VorelEngine_AnimatorOverrideController_Internal_SetClip(MonoObject* self, MonoObject* originalClip, MonoObject* overrideClip)
{
    AnimatorOverrideController& controller = OverrideSelf(self);
    controller.SetClip(PPtr<AnimationClip>(ScriptingObjectTo<AnimationClip>(originalClip)),
                       PPtr<AnimationClip>(ScriptingObjectTo<AnimationClip>(overrideClip)));
}
MonoArray* ICall_VorelEngine_AnimatorOverrideController_GetOriginalClips(MonoObject* self)
{
    return ClipsToScripting(OverrideSelf(self).GetOriginalClips());
}
MonoArray* ICall_VorelEngine_AnimatorOverrideController_GetOverrideClips(MonoObject* self)
{
    return ClipsToScripting(OverrideSelf(self).GetOverrideClips());
}
