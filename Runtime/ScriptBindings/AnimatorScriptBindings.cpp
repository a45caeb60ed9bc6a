// Script calls of the animator component (parameters, layers, state queries, playing states, root
// motion, modes) and of its assets: avatars and the avatar builder, the human traits, override
// controllers, the clip of an animation info record and the name hash. Receivers of the
// wrong class raise NullReferenceException; object arguments of the wrong class become null.
// Records cross at the layouts of the shared-record catalogue, the description's elements read
// field by field at Mono's element size. Main thread only.

#include "Runtime/ScriptBindings/AnimatorScriptBindings.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animator/Animator.h"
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
#include "Runtime/Objects/Transform.h"

#include "ICallPrototypes.gen.h"

#include <mono/metadata/object.h>

#include <cstring>
#include <vector>

namespace AnimatorScriptBindingsDetail
{
enum
{
    kCommonSkeletonBone = 109,
    kCommonHumanBone = 110
};

enum
{
    kCommonAnimationInfo = 107
};

Animator& AnimatorSelf(MonoObject* self) { return *ScriptingObjectToOrThrow<Animator>(self); }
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
// The CRC-32 table (reflected 0xEDB88320), built at compile time: short names hash faster by table
// than through the general digest, whose set-up outweighs a dozen bytes.
struct NameCrcTable
{
    uint32_t entries[256];
    constexpr NameCrcTable() : entries()
    {
        for (uint32_t n = 0; n < 256; ++n)
        {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            entries[n] = c;
        }
    }
};
constexpr NameCrcTable kNameCrcTable;

// Scripts hash a name straight from its UTF-16 units when all are ASCII (their UTF-8 bytes are the
// units themselves); other names go through UTF-8. The result equals ComputeBindingHash of the
// UTF-8 bytes; null and "" hash to 0.
int32_t ScriptingNameHash(MonoString* name)
{
    if (!name)
        return 0;
    const int length = mono_string_length(name);
    if (length == 0)
        return 0;
    const uint16_t* units = reinterpret_cast<const uint16_t*>(mono_string_chars(name));
    uint32_t crc = 0xFFFFFFFFu;
    for (int i = 0; i < length; ++i)
    {
        const uint16_t unit = units[i];
        if (unit >= 128)
        {
            const std::string text = MonoStringToUTF8String(name);
            return int32_t(ComputeBindingHash(text.data(), text.size()));
        }
        crc = kNameCrcTable.entries[(crc ^ unit) & 0xFFu] ^ (crc >> 8);
    }
    return int32_t(~crc);
}

// The clips of a layer as managed AnimationInfo records; empty for an invalid layer or an animator
// without its runtime records.
MonoArray* ClipStateToScripting(const Animator& animator, int32_t layer, bool current)
{
    std::vector<AnimationClipWeight> clips;
    if (!animator.GetAnimationClipState(layer, current, clips))
        clips.clear();
    ScriptingArrayPtr array = NewScriptingArray(GetCommonScriptingClass(kCommonAnimationInfo), clips.size());
    for (size_t i = 0; i < clips.size(); ++i)
    {
        ScriptingAnimationInfo& info =
            *reinterpret_cast<ScriptingAnimationInfo*>(GetScriptingArrayElementAddress(array, i, sizeof(ScriptingAnimationInfo)));
        // A clip that no longer resolves reads as none.
        info.m_ClipInstanceID = clips[i].clip.Get() ? clips[i].clip.GetInstanceID() : 0;
        info.m_Weight = clips[i].weight;
    }
    return array;
}

ScriptingAnimatorStateInfo StateInfo(MonoObject* self, int32_t layer, bool current)
{
    const Animator& animator = AnimatorSelf(self);
    AnimatorStateInfo info;
    ScriptingAnimatorStateInfo record;
    std::memset(&record, 0, sizeof(record));
    if (!animator.GetAnimatorStateInfo(layer, current, info))
        return record;
    record.m_Name = info.nameHash;
    record.m_Path = info.pathHash;
    record.m_NormalizedTime = info.normalizedTime;
    record.m_Length = info.length;
    record.m_Tag = info.tagHash;
    record.m_Loop = info.loop;
    return record;
}

// The by-name parameter calls report a failure under the name, the by-hash calls under the hash;
// the animator reports codes 1, 2 and 4 and keeps quiet about the others.
template<class Access>
int ParameterByName(MonoObject* self, MonoString* name, Access access)
{
    Animator& animator = AnimatorSelf(self);
    const int code = access(animator, ScriptingNameHash(name));
    if (code != kParameterOK)
        animator.ReportParameterError(code, Text(name));
    return code;
}

template<class Access>
int ParameterByHash(MonoObject* self, int32_t id, Access access)
{
    Animator& animator = AnimatorSelf(self);
    const int code = access(animator, id);
    if (code != kParameterOK)
        animator.ReportParameterErrorByHash(code, id);
    return code;
}
} // namespace AnimatorScriptBindingsDetail

using namespace AnimatorScriptBindingsDetail;

// ---- Animator ----

MonoBoolean ICall_VorelEngine_Animator_get_isOptimizable(MonoObject* self) { return AnimatorSelf(self).GetIsOptimizable(); }
MonoBoolean ICall_VorelEngine_Animator_get_isHuman(MonoObject* self) { return AnimatorSelf(self).IsHuman(); }
MonoBoolean ICall_VorelEngine_Animator_get_hasRootMotion(MonoObject* self) { return AnimatorSelf(self).GetHasRootMotion(); }
float ICall_VorelEngine_Animator_get_humanScale(MonoObject* self) { return AnimatorSelf(self).GetHumanScale(); }
Vector3f ICall_VorelEngine_Animator_get_deltaPosition(MonoObject* self) { return AnimatorSelf(self).GetDeltaPosition(); }
Quaternionf ICall_VorelEngine_Animator_get_deltaRotation(MonoObject* self) { return AnimatorSelf(self).GetDeltaRotation(); }
void ICall_VorelEngine_Animator_INTERNAL_get_rootPosition(MonoObject* self, Vector3f* value) { *value = AnimatorSelf(self).GetRootPosition(); }
void ICall_VorelEngine_Animator_INTERNAL_set_rootPosition(MonoObject* self, Vector3f* value) { AnimatorSelf(self).SetRootPosition(*value); }
void ICall_VorelEngine_Animator_INTERNAL_get_rootRotation(MonoObject* self, Quaternionf* value) { *value = AnimatorSelf(self).GetRootRotation(); }
void ICall_VorelEngine_Animator_INTERNAL_set_rootRotation(MonoObject* self, Quaternionf* value) { AnimatorSelf(self).SetRootRotation(*value); }
MonoBoolean ICall_VorelEngine_Animator_get_applyRootMotion(MonoObject* self) { return AnimatorSelf(self).GetApplyRootMotion(); }
void ICall_VorelEngine_Animator_set_applyRootMotion(MonoObject* self, MonoBoolean value) { AnimatorSelf(self).SetApplyRootMotion(value != 0); }
int32_t ICall_VorelEngine_Animator_get_updateMode(MonoObject* self) { return AnimatorSelf(self).GetUpdateMode(); }
void ICall_VorelEngine_Animator_set_updateMode(MonoObject* self, int32_t value) { AnimatorSelf(self).SetUpdateMode(value); }
MonoBoolean ICall_VorelEngine_Animator_get_hasTransformHierarchy(MonoObject* self) { return AnimatorSelf(self).GetHasTransformHierarchy(); }
float ICall_VorelEngine_Animator_get_gravityWeight(MonoObject* self) { return AnimatorSelf(self).GetGravityWeight(); }
void ICall_VorelEngine_Animator_INTERNAL_get_bodyPosition(MonoObject* self, Vector3f* value) { *value = AnimatorSelf(self).GetBodyPosition(); }
void ICall_VorelEngine_Animator_INTERNAL_set_bodyPosition(MonoObject* self, Vector3f* value) { AnimatorSelf(self).SetBodyPosition(*value); }
void ICall_VorelEngine_Animator_INTERNAL_get_bodyRotation(MonoObject* self, Quaternionf* value) { *value = AnimatorSelf(self).GetBodyRotation(); }
void ICall_VorelEngine_Animator_INTERNAL_set_bodyRotation(MonoObject* self, Quaternionf* value) { AnimatorSelf(self).SetBodyRotation(*value); }
Vector3f ICall_VorelEngine_Animator_GetIKPosition(MonoObject* self, int32_t goal) { return AnimatorSelf(self).GetIKPosition(goal); }
void ICall_VorelEngine_Animator_INTERNAL_CALL_SetIKPosition(MonoObject* self, int32_t goal, Vector3f* goalPosition)
{
    AnimatorSelf(self).SetIKPosition(goal, *goalPosition);
}
Quaternionf ICall_VorelEngine_Animator_GetIKRotation(MonoObject* self, int32_t goal) { return AnimatorSelf(self).GetIKRotation(goal); }
void ICall_VorelEngine_Animator_INTERNAL_CALL_SetIKRotation(MonoObject* self, int32_t goal, Quaternionf* goalRotation)
{
    AnimatorSelf(self).SetIKRotation(goal, *goalRotation);
}
float ICall_VorelEngine_Animator_GetIKPositionWeight(MonoObject* self, int32_t goal) { return AnimatorSelf(self).GetIKPositionWeight(goal); }
void ICall_VorelEngine_Animator_SetIKPositionWeight(MonoObject* self, int32_t goal, float value) { AnimatorSelf(self).SetIKPositionWeight(goal, value); }
float ICall_VorelEngine_Animator_GetIKRotationWeight(MonoObject* self, int32_t goal) { return AnimatorSelf(self).GetIKRotationWeight(goal); }
void ICall_VorelEngine_Animator_SetIKRotationWeight(MonoObject* self, int32_t goal, float value) { AnimatorSelf(self).SetIKRotationWeight(goal, value); }
void ICall_VorelEngine_Animator_INTERNAL_CALL_SetLookAtPosition(MonoObject* self, Vector3f* lookAtPosition)
{
    AnimatorSelf(self).SetLookAtPosition(*lookAtPosition);
}
void ICall_VorelEngine_Animator_SetLookAtWeight(MonoObject* self, float weight, float bodyWeight, float headWeight, float eyesWeight,
                                                float clampWeight)
{
    AnimatorSelf(self).SetLookAtWeight(weight, bodyWeight, headWeight, eyesWeight, clampWeight);
}
MonoBoolean ICall_VorelEngine_Animator_get_stabilizeFeet(MonoObject* self) { return AnimatorSelf(self).GetStabilizeFeet(); }
void ICall_VorelEngine_Animator_set_stabilizeFeet(MonoObject* self, MonoBoolean value) { AnimatorSelf(self).SetStabilizeFeet(value != 0); }
int32_t ICall_VorelEngine_Animator_get_layerCount(MonoObject* self) { return AnimatorSelf(self).GetLayerCount(); }
MonoString* ICall_VorelEngine_Animator_GetLayerName(MonoObject* self, int32_t layerIndex)
{
    return StdStringToScriptingString(AnimatorSelf(self).GetLayerName(layerIndex));
}
float ICall_VorelEngine_Animator_GetLayerWeight(MonoObject* self, int32_t layerIndex) { return AnimatorSelf(self).GetLayerWeight(layerIndex); }
void ICall_VorelEngine_Animator_SetLayerWeight(MonoObject* self, int32_t layerIndex, float weight)
{
    AnimatorSelf(self).SetLayerWeight(layerIndex, weight);
}
ScriptingAnimatorStateInfo ICall_VorelEngine_Animator_GetCurrentAnimatorStateInfo(MonoObject* self, int32_t layerIndex)
{
    return StateInfo(self, layerIndex, true);
}
ScriptingAnimatorStateInfo ICall_VorelEngine_Animator_GetNextAnimatorStateInfo(MonoObject* self, int32_t layerIndex)
{
    return StateInfo(self, layerIndex, false);
}
ScriptingAnimatorTransitionInfo ICall_VorelEngine_Animator_GetAnimatorTransitionInfo(MonoObject* self, int32_t layerIndex)
{
    const Animator& animator = AnimatorSelf(self);
    AnimatorTransitionInfo info;
    ScriptingAnimatorTransitionInfo record;
    std::memset(&record, 0, sizeof(record));
    if (!animator.GetAnimatorTransitionInfo(layerIndex, info))
        return record;
    record.m_Name = info.nameHash;
    record.m_UserName = info.userNameHash;
    record.m_NormalizedTime = info.normalizedTime;
    return record;
}
MonoArray* ICall_VorelEngine_Animator_GetCurrentAnimationClipState(MonoObject* self, int32_t layerIndex)
{
    return ClipStateToScripting(AnimatorSelf(self), layerIndex, true);
}
MonoArray* ICall_VorelEngine_Animator_GetNextAnimationClipState(MonoObject* self, int32_t layerIndex)
{
    return ClipStateToScripting(AnimatorSelf(self), layerIndex, false);
}
MonoBoolean ICall_VorelEngine_Animator_IsInTransition(MonoObject* self, int32_t layerIndex) { return AnimatorSelf(self).IsInTransition(layerIndex); }
float ICall_VorelEngine_Animator_get_feetPivotActive(MonoObject* self) { return AnimatorSelf(self).GetFeetPivotActive(); }
void ICall_VorelEngine_Animator_set_feetPivotActive(MonoObject* self, float value) { AnimatorSelf(self).SetFeetPivotActive(value); }
float ICall_VorelEngine_Animator_get_pivotWeight(MonoObject* self) { return AnimatorSelf(self).GetPivotWeight(); }
Vector3f ICall_VorelEngine_Animator_get_pivotPosition(MonoObject* self) { return AnimatorSelf(self).GetPivotPosition(); }
void ICall_VorelEngine_Animator_INTERNAL_CALL_MatchTarget(MonoObject* self, Vector3f* matchPosition, Quaternionf* matchRotation,
                                                       int32_t targetBodyPart, ScriptingMatchTargetWeightMask* weightMask,
                                                       float startNormalizedTime, float targetNormalizedTime)
{
    AnimatorSelf(self).MatchTarget(*matchPosition, *matchRotation, targetBodyPart, weightMask->m_PositionXYZWeight,
                                   weightMask->m_RotationWeight, startNormalizedTime, targetNormalizedTime);
}
void ICall_VorelEngine_Animator_InterruptMatchTarget(MonoObject* self, MonoBoolean completeMatch)
{
    AnimatorSelf(self).InterruptMatchTarget(completeMatch != 0);
}
MonoBoolean ICall_VorelEngine_Animator_get_isMatchingTarget(MonoObject* self) { return AnimatorSelf(self).IsMatchingTarget(); }
float ICall_VorelEngine_Animator_get_speed(MonoObject* self) { return AnimatorSelf(self).GetSpeed(); }
void ICall_VorelEngine_Animator_set_speed(MonoObject* self, float value) { AnimatorSelf(self).SetSpeed(value); }
void ICall_VorelEngine_Animator_CrossFade(MonoObject* self, int32_t stateNameHash, float transitionDuration, int32_t layer, float normalizedTime)
{
    AnimatorSelf(self).GotoState(layer, stateNameHash, normalizedTime, transitionDuration, 0.0f);
}
void ICall_VorelEngine_Animator_Play(MonoObject* self, int32_t stateNameHash, int32_t layer, float normalizedTime)
{
    AnimatorSelf(self).GotoState(layer, stateNameHash, normalizedTime, 0.0f, 0.0f);
}
void ICall_VorelEngine_Animator_SetTarget(MonoObject* self, int32_t targetIndex, float targetNormalizedTime)
{
    AnimatorSelf(self).SetTarget(targetIndex, targetNormalizedTime);
}
Vector3f ICall_VorelEngine_Animator_get_targetPosition(MonoObject* self) { return AnimatorSelf(self).GetTargetPosition(); }
Quaternionf ICall_VorelEngine_Animator_get_targetRotation(MonoObject* self) { return AnimatorSelf(self).GetTargetRotation(); }
// Answers false without looking at either argument.
MonoBoolean ICall_VorelEngine_Animator_IsControlled(MonoObject*, MonoObject*) { return false; }
MonoBoolean ICall_VorelEngine_Animator_IsBoneTransform(MonoObject* self, MonoObject* transform)
{
    const Animator& animator = AnimatorSelf(self);
    return animator.IsBoneTransform(ScriptingObjectToTransform(transform));
}
MonoObject* ICall_VorelEngine_Animator_get_avatarRoot(MonoObject* self) { return ObjectToManagedWrapper(AnimatorSelf(self).GetAvatarRoot()); }
MonoObject* ICall_VorelEngine_Animator_GetBoneTransform(MonoObject* self, int32_t humanBoneId)
{
    return ObjectToManagedWrapper(AnimatorSelf(self).GetBoneTransform(humanBoneId));
}
int32_t ICall_VorelEngine_Animator_get_cullingMode(MonoObject* self) { return AnimatorSelf(self).GetCullingMode(); }
void ICall_VorelEngine_Animator_set_cullingMode(MonoObject* self, int32_t value) { AnimatorSelf(self).SetCullingMode(value); }
void ICall_VorelEngine_Animator_StartPlayback(MonoObject* self) { AnimatorSelf(self).StartPlayback(); }
void ICall_VorelEngine_Animator_StopPlayback(MonoObject* self) { AnimatorSelf(self).StopPlayback(); }
float ICall_VorelEngine_Animator_get_playbackTime(MonoObject* self) { return AnimatorSelf(self).GetPlaybackTime(); }
void ICall_VorelEngine_Animator_set_playbackTime(MonoObject* self, float value) { AnimatorSelf(self).SetPlaybackTime(value); }
void ICall_VorelEngine_Animator_StartRecording(MonoObject* self, int32_t frameCount) { AnimatorSelf(self).StartRecording(frameCount); }
void ICall_VorelEngine_Animator_StopRecording(MonoObject* self) { AnimatorSelf(self).StopRecording(); }
float ICall_VorelEngine_Animator_get_recorderStartTime(MonoObject* self) { return AnimatorSelf(self).GetRecorderStartTime(); }
float ICall_VorelEngine_Animator_get_recorderStopTime(MonoObject* self) { return AnimatorSelf(self).GetRecorderStopTime(); }
// The recorder times are the recording's own: the setters take the value and never look at the
// receiver, so they do not raise on a destroyed animator.
void ICall_VorelEngine_Animator_set_recorderStartTime(MonoObject*, float) {}
void ICall_VorelEngine_Animator_set_recorderStopTime(MonoObject*, float) {}
MonoObject* ICall_VorelEngine_Animator_get_runtimeAnimatorController(MonoObject* self)
{
    return ObjectToManagedWrapper(AnimatorSelf(self).GetRuntimeAnimatorController());
}
void ICall_VorelEngine_Animator_set_runtimeAnimatorController(MonoObject* self, MonoObject* value)
{
    Animator& animator = AnimatorSelf(self);
    animator.SetRuntimeAnimatorController(ScriptingObjectTo<RuntimeAnimatorController>(value));
}
int32_t ICall_VorelEngine_Animator_StringToHash(MonoString* name) { return ScriptingNameHash(name); }
MonoObject* ICall_VorelEngine_Animator_get_avatar(MonoObject* self) { return ObjectToManagedWrapper(AnimatorSelf(self).GetAvatar()); }
void ICall_VorelEngine_Animator_set_avatar(MonoObject* self, MonoObject* value)
{
    Animator& animator = AnimatorSelf(self);
    animator.SetAvatar(ScriptingObjectTo<Avatar>(value));
}

void ICall_VorelEngine_Animator_SetFloatString(MonoObject* self, MonoString* name, float value)
{
    ParameterByName(self, name, [value](Animator& a, int32_t hash) { return a.SetFloat(hash, value); });
}
void ICall_VorelEngine_Animator_SetFloatID(MonoObject* self, int32_t id, float value)
{
    ParameterByHash(self, id, [value](Animator& a, int32_t hash) { return a.SetFloat(hash, value); });
}
// Raw: stores without reporting; false sends the script to the regular call, which reports.
MonoBoolean ICall_VorelEngine_Animator_SetFloatID_Fast(MonoObject* self, int32_t id, float value)
{
    Object* cached = GetScriptingObjectCachedPtr(self);
    if (!cached || !IsDerivedFromInRangeBase(cached->GetCachedClassID(), ClassID::Animator))
        return false;
    return static_cast<Animator*>(cached)->SetFloat(id, value) == kParameterOK;
}
float ICall_VorelEngine_Animator_GetFloatString(MonoObject* self, MonoString* name)
{
    float value = 0.0f;
    return ParameterByName(self, name, [&value](Animator& a, int32_t hash) { return a.GetFloat(hash, value); }) == kParameterOK ? value : 0.0f;
}
float ICall_VorelEngine_Animator_GetFloatID(MonoObject* self, int32_t id)
{
    float value = 0.0f;
    return ParameterByHash(self, id, [&value](Animator& a, int32_t hash) { return a.GetFloat(hash, value); }) == kParameterOK ? value : 0.0f;
}
void ICall_VorelEngine_Animator_SetBoolString(MonoObject* self, MonoString* name, MonoBoolean value)
{
    ParameterByName(self, name, [value](Animator& a, int32_t hash) { return a.SetBool(hash, value != 0); });
}
void ICall_VorelEngine_Animator_SetBoolID(MonoObject* self, int32_t id, MonoBoolean value)
{
    ParameterByHash(self, id, [value](Animator& a, int32_t hash) { return a.SetBool(hash, value != 0); });
}
MonoBoolean ICall_VorelEngine_Animator_GetBoolString(MonoObject* self, MonoString* name)
{
    bool value = false;
    return ParameterByName(self, name, [&value](Animator& a, int32_t hash) { return a.GetBool(hash, value); }) == kParameterOK && value;
}
MonoBoolean ICall_VorelEngine_Animator_GetBoolID(MonoObject* self, int32_t id)
{
    bool value = false;
    return ParameterByHash(self, id, [&value](Animator& a, int32_t hash) { return a.GetBool(hash, value); }) == kParameterOK && value;
}
void ICall_VorelEngine_Animator_SetIntegerString(MonoObject* self, MonoString* name, int32_t value)
{
    ParameterByName(self, name, [value](Animator& a, int32_t hash) { return a.SetInteger(hash, value); });
}
void ICall_VorelEngine_Animator_SetIntegerID(MonoObject* self, int32_t id, int32_t value)
{
    ParameterByHash(self, id, [value](Animator& a, int32_t hash) { return a.SetInteger(hash, value); });
}
int32_t ICall_VorelEngine_Animator_GetIntegerString(MonoObject* self, MonoString* name)
{
    int32_t value = 0;
    return ParameterByName(self, name, [&value](Animator& a, int32_t hash) { return a.GetInteger(hash, value); }) == kParameterOK ? value : 0;
}
int32_t ICall_VorelEngine_Animator_GetIntegerID(MonoObject* self, int32_t id)
{
    int32_t value = 0;
    return ParameterByHash(self, id, [&value](Animator& a, int32_t hash) { return a.GetInteger(hash, value); }) == kParameterOK ? value : 0;
}
void ICall_VorelEngine_Animator_SetTriggerString(MonoObject* self, MonoString* name)
{
    ParameterByName(self, name, [](Animator& a, int32_t hash) { return a.SetTrigger(hash); });
}
void ICall_VorelEngine_Animator_SetTriggerID(MonoObject* self, int32_t id)
{
    ParameterByHash(self, id, [](Animator& a, int32_t hash) { return a.SetTrigger(hash); });
}
void ICall_VorelEngine_Animator_ResetTriggerString(MonoObject* self, MonoString* name)
{
    ParameterByName(self, name, [](Animator& a, int32_t hash) { return a.ResetTrigger(hash); });
}
void ICall_VorelEngine_Animator_ResetTriggerID(MonoObject* self, int32_t id)
{
    ParameterByHash(self, id, [](Animator& a, int32_t hash) { return a.ResetTrigger(hash); });
}
// True for a curve-driven parameter (code 4, not reported); other failures are reported.
MonoBoolean ICall_VorelEngine_Animator_IsParameterControlledByCurveString(MonoObject* self, MonoString* name)
{
    Animator& animator = AnimatorSelf(self);
    const int code = animator.IsParameterControlledByCurve(ScriptingNameHash(name));
    if (code == kParameterIsControlledByCurve)
        return true;
    if (code != kParameterOK)
        animator.ReportParameterError(code, Text(name));
    return false;
}
MonoBoolean ICall_VorelEngine_Animator_IsParameterControlledByCurveID(MonoObject* self, int32_t id)
{
    Animator& animator = AnimatorSelf(self);
    const int code = animator.IsParameterControlledByCurve(id);
    if (code == kParameterIsControlledByCurve)
        return true;
    if (code != kParameterOK)
        animator.ReportParameterErrorByHash(code, id);
    return false;
}
void ICall_VorelEngine_Animator_SetFloatStringDamp(MonoObject* self, MonoString* name, float value, float dampTime, float deltaTime)
{
    ParameterByName(self, name, [=](Animator& a, int32_t hash) { return a.SetFloatDamp(hash, value, dampTime, deltaTime); });
}
void ICall_VorelEngine_Animator_SetFloatIDDamp(MonoObject* self, int32_t id, float value, float dampTime, float deltaTime)
{
    ParameterByHash(self, id, [=](Animator& a, int32_t hash) { return a.SetFloatDamp(hash, value, dampTime, deltaTime); });
}
MonoBoolean ICall_VorelEngine_Animator_get_layersAffectMassCenter(MonoObject* self) { return AnimatorSelf(self).GetLayersAffectMassCenter(); }
void ICall_VorelEngine_Animator_set_layersAffectMassCenter(MonoObject* self, MonoBoolean value)
{
    AnimatorSelf(self).SetLayersAffectMassCenter(value != 0);
}
float ICall_VorelEngine_Animator_get_leftFeetBottomHeight(MonoObject* self) { return AnimatorSelf(self).GetLeftFeetBottomHeight(); }
float ICall_VorelEngine_Animator_get_rightFeetBottomHeight(MonoObject* self) { return AnimatorSelf(self).GetRightFeetBottomHeight(); }
void ICall_VorelEngine_Animator_Update(MonoObject* self, float deltaTime) { AnimatorSelf(self).Update(deltaTime); }
void ICall_VorelEngine_Animator_Rebind(MonoObject* self) { AnimatorSelf(self).Rebind(); }
MonoBoolean ICall_VorelEngine_Animator_get_isInManagerList(MonoObject* self) { return AnimatorSelf(self).GetIsInManagerList(); }
MonoBoolean ICall_VorelEngine_Animator_get_logWarnings(MonoObject* self) { return AnimatorSelf(self).GetLogWarnings(); }
void ICall_VorelEngine_Animator_set_logWarnings(MonoObject* self, MonoBoolean value) { AnimatorSelf(self).SetLogWarnings(value != 0); }
MonoBoolean ICall_VorelEngine_Animator_get_fireEvents(MonoObject* self) { return AnimatorSelf(self).GetFireEvents(); }
void ICall_VorelEngine_Animator_set_fireEvents(MonoObject* self, MonoBoolean value) { AnimatorSelf(self).SetFireEvents(value != 0); }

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
