// Script calls of legacy animation: animation events, clips, the Animation component, its states
// and the sampling of a clip onto a game object. A null or destroyed component or clip raises
// NullReferenceException with an empty message before anything happens; a state whose component
// destroyed it raises "GetRef" (the state clears its script object's pointer); an event without a
// record raises "Animation Event is out of scope", and an event handed to a callback may not be
// changed. Main thread only.

#include "Runtime/ScriptBindings/AnimationBindings.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/SampleAnimation.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/PointerWrappers.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/SharedRecords.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"

#include "ICallPrototypes.gen.h"

#include <mono/metadata/object.h>
#include <mono/metadata/reflection.h>

#include <atomic>
#include <cstring>

namespace AnimationBindingsDetail
{
enum
{
    kCommonLegacyAnimationState = 17,
    kLegacyCurveScriptClassID = 114
};

const char kAnimationEventOutOfScope[] = "Animation Event is out of scope";

std::atomic<uint32_t> s_ReleasedScriptEvents{0};
std::atomic<uint32_t> s_ScriptEventReleasesOffMain{0};

void ReleaseScriptAnimationEvent(void* record)
{
    if (!Thread::CurrentThreadIsMainThread())
        s_ScriptEventReleasesOffMain.fetch_add(1, std::memory_order_relaxed);
    delete static_cast<AnimationEvent*>(record);
    s_ReleasedScriptEvents.fetch_add(1, std::memory_order_relaxed);
}

// ---- the managed event's two fields (offsets read per class, so after every assembly load) ----

struct LegacyEventLayout
{
    MonoClass* klass = nullptr;
    int pointerOffset = 0;
    int ownsOffset = 0;
};
LegacyEventLayout s_LegacyEventLayout;

const LegacyEventLayout& LegacyEventLayoutOf(MonoObject* object)
{
    MonoClass* klass = mono_object_get_class(object);
    if (klass != s_LegacyEventLayout.klass)
    {
        MonoClassField* pointer = mono_class_get_field_from_name(klass, "m_Ptr");
        MonoClassField* owns = mono_class_get_field_from_name(klass, "m_OwnsNative");
        if (!pointer || !owns)
            RaiseEngineException("%s is not an animation event", mono_class_get_name(klass));
        s_LegacyEventLayout.klass = klass;
        s_LegacyEventLayout.pointerOffset = int(mono_field_get_offset(pointer));
        s_LegacyEventLayout.ownsOffset = int(mono_field_get_offset(owns));
    }
    return s_LegacyEventLayout;
}

AnimationEvent*& LegacyEventSlot(MonoObject* object)
{
    return *reinterpret_cast<AnimationEvent**>(reinterpret_cast<char*>(object) + LegacyEventLayoutOf(object).pointerOffset);
}

int32_t LegacyEventOwns(MonoObject* object)
{
    return *reinterpret_cast<int32_t*>(reinterpret_cast<char*>(object) + LegacyEventLayoutOf(object).ownsOffset);
}

AnimationEvent& LegacyEventSelf(MonoObject* self)
{
    if (!self)
        RaiseNullException(kAnimationEventOutOfScope);
    AnimationEvent* event = LegacyEventSlot(self);
    if (!event)
        RaiseNullException(kAnimationEventOutOfScope);
    return *event;
}

// An event handed to a callback is the clip's own record: it is read only.
AnimationEvent& LegacyWritableEventSelf(MonoObject* self)
{
    AnimationEvent& event = LegacyEventSelf(self);
    if (LegacyEventOwns(self) != 1)
        RaiseEngineException("AnimationEvents sent by an Animation Event callback may not modify the AnimationEvent data");
    return event;
}

// ---- engine objects and states ----

Animation& LegacyAnimationSelf(MonoObject* self) { return *ScriptingObjectToOrThrow<Animation>(self); }
AnimationClip& LegacyClipSelf(MonoObject* self) { return *ScriptingObjectToOrThrow<AnimationClip>(self); }

SealedPointerWrapperClass s_LegacyStateClass("AnimationState");

AnimationState& LegacyStateSelf(MonoObject* self) { return *s_LegacyStateClass.RecordOrRaise<AnimationState>(self); }

// The state's script object, made on first request and kept by the state.
MonoObject* LegacyStateToScript(AnimationState* state)
{
    if (!state)
        return nullptr;
    if (ScriptingGCHandle handle = state->GetScriptHandle())
    {
        if (MonoObject* target = ScriptingGCHandleGetTarget(handle))
            return target;
        ScriptingGCHandleFree(handle);
        state->SetScriptHandle(0);
    }
    ScriptingClassPtr klass = GetCommonScriptingClass(kCommonLegacyAnimationState);
    MonoObject* object = klass ? NewScriptingObject(klass) : nullptr;
    if (!object)
        return nullptr;
    SetPointerWrapperRecord(object, state);
    state->SetScriptHandle(ScriptingGCHandleNewPinned(object));
    return object;
}

std::string LegacyText(MonoString* text) { return MonoStringToUTF8String(text); }

Transform& LegacyMixingTransform(MonoObject* transform) { return *ScriptingObjectToTransformOrThrow(transform); }
} // namespace AnimationBindingsDetail

using namespace AnimationBindingsDetail;

uint32_t GetReleasedScriptEventCount() { return s_ReleasedScriptEvents.load(std::memory_order_relaxed); }
uint32_t GetScriptEventReleasesOffMainThread() { return s_ScriptEventReleasesOffMain.load(std::memory_order_relaxed); }

// ---- AnimationEvent ----

void ICall_VorelEngine_AnimationEvent_Create(MonoObject* self)
{
    if (!self)
        return;
    AnimationEvent*& slot = LegacyEventSlot(self);
    AnimationEvent* previous = slot;
    slot = new AnimationEvent();
    // A constructor run again (through reflection) replaces the record; the old one is released.
    if (previous)
        PushDeferredRelease(&ReleaseScriptAnimationEvent, previous);
}

// Called by the finalizer, on the collector's thread: the record goes to the main thread's drain.
void ICall_VorelEngine_AnimationEvent_Destroy(MonoObject* self)
{
    if (!self)
        return;
    AnimationEvent*& slot = LegacyEventSlot(self);
    AnimationEvent* record = slot;
    slot = nullptr;
    if (record)
        PushDeferredRelease(&ReleaseScriptAnimationEvent, record);
}

MonoString* ICall_VorelEngine_AnimationEvent_get_data(MonoObject* self) { return StdStringToScriptingString(LegacyEventSelf(self).data); }
void ICall_VorelEngine_AnimationEvent_set_data(MonoObject* self, MonoString* value) { LegacyWritableEventSelf(self).data = LegacyText(value); }
MonoString* ICall_VorelEngine_AnimationEvent_get_stringParameter(MonoObject* self)
{
    return StdStringToScriptingString(LegacyEventSelf(self).data);
}
void ICall_VorelEngine_AnimationEvent_set_stringParameter(MonoObject* self, MonoString* value)
{
    LegacyWritableEventSelf(self).data = LegacyText(value);
}
float ICall_VorelEngine_AnimationEvent_get_floatParameter(MonoObject* self) { return LegacyEventSelf(self).floatParameter; }
void ICall_VorelEngine_AnimationEvent_set_floatParameter(MonoObject* self, float value) { LegacyWritableEventSelf(self).floatParameter = value; }
int32_t ICall_VorelEngine_AnimationEvent_get_intParameter(MonoObject* self) { return LegacyEventSelf(self).intParameter; }
void ICall_VorelEngine_AnimationEvent_set_intParameter(MonoObject* self, int32_t value) { LegacyWritableEventSelf(self).intParameter = value; }
MonoObject* ICall_VorelEngine_AnimationEvent_get_objectReferenceParameter(MonoObject* self)
{
    return ObjectToManagedWrapper(LegacyEventSelf(self).objectReferenceParameter.Get());
}
void ICall_VorelEngine_AnimationEvent_set_objectReferenceParameter(MonoObject* self, MonoObject* value)
{
    AnimationEvent& event = LegacyWritableEventSelf(self);
    event.objectReferenceParameter = PPtr<Object>(value ? ScriptingObjectToInstanceID(value) : 0);
}
MonoString* ICall_VorelEngine_AnimationEvent_get_functionName(MonoObject* self)
{
    return StdStringToScriptingString(LegacyEventSelf(self).functionName);
}
void ICall_VorelEngine_AnimationEvent_set_functionName(MonoObject* self, MonoString* value)
{
    LegacyWritableEventSelf(self).functionName = LegacyText(value);
}
float ICall_VorelEngine_AnimationEvent_get_time(MonoObject* self) { return LegacyEventSelf(self).time; }
void ICall_VorelEngine_AnimationEvent_set_time(MonoObject* self, float value) { LegacyWritableEventSelf(self).time = value; }
int32_t ICall_VorelEngine_AnimationEvent_get_messageOptions(MonoObject* self) { return LegacyEventSelf(self).messageOptions; }
void ICall_VorelEngine_AnimationEvent_set_messageOptions(MonoObject* self, int32_t value) { LegacyWritableEventSelf(self).messageOptions = value; }
MonoObject* ICall_VorelEngine_AnimationEvent_get_animationState(MonoObject* self) { return LegacyStateToScript(LegacyEventSelf(self).stateSender); }

// ---- AnimationClip ----

void ICall_VorelEngine_AnimationClip_Internal_CreateAnimationClip(MonoObject* self)
{
    AnimationClip* clip = static_cast<AnimationClip*>(Object::Produce(ClassID::AnimationClip, 0, kMemBaseObject, kCreateObjectDefault));
    if (!clip)
        return;
    clip->Reset();
    BindManagedWrapper(self, clip);
    clip->AfterLoad(kAwakeInstantiateOrCreateFromCode);
}

float ICall_VorelEngine_AnimationClip_get_length(MonoObject* self) { return LegacyClipSelf(self).GetLength(); }
float ICall_VorelEngine_AnimationClip_get_startTime(MonoObject* self) { return LegacyClipSelf(self).GetRange().first; }
float ICall_VorelEngine_AnimationClip_get_stopTime(MonoObject* self) { return LegacyClipSelf(self).GetRange().second; }
float ICall_VorelEngine_AnimationClip_get_frameRate(MonoObject* self) { return LegacyClipSelf(self).GetSampleRate(); }
void ICall_VorelEngine_AnimationClip_set_frameRate(MonoObject* self, float value) { LegacyClipSelf(self).SetSampleRate(value); }

void ICall_VorelEngine_AnimationClip_SetCurve(MonoObject* self, MonoString* relativePath, MonoObject* type, MonoString* propertyName,
                                              MonoObject* curve)
{
    AnimationClip& clip = LegacyClipSelf(self);
    if (!type)
        RaiseNullException("(null)");
    MonoClass* klass = mono_class_from_mono_type(mono_reflection_type_get_type(reinterpret_cast<MonoReflectionType*>(type)));
    const int classID = ClassIDForScriptingClass(klass);
    PPtr<MonoScript> script;
    if (classID == kLegacyCurveScriptClassID)
    {
        MonoScript* asset = FindScriptByClass(klass);
        if (!asset)
        {
            VOREL_ERROR("The script class couldn't be found");
            return;
        }
        script = PPtr<MonoScript>(asset);
    }
    const AnimationCurve* native = curve ? GetPointerWrapperRecordOrRaise<AnimationCurve>(curve) : nullptr;
    clip.SetCurve(LegacyText(relativePath), classID, script, LegacyText(propertyName), native);
}

void ICall_VorelEngine_AnimationClip_INTERNAL_CALL_EnsureQuaternionContinuity(MonoObject* self)
{
    LegacyClipSelf(self).EnsureQuaternionContinuity();
}
void ICall_VorelEngine_AnimationClip_INTERNAL_CALL_ClearCurves(MonoObject* self) { LegacyClipSelf(self).ClearCurves(); }
int32_t ICall_VorelEngine_AnimationClip_get_wrapMode(MonoObject* self) { return LegacyClipSelf(self).GetWrapMode(); }
void ICall_VorelEngine_AnimationClip_set_wrapMode(MonoObject* self, int32_t value) { LegacyClipSelf(self).SetWrapMode(value); }

void ICall_VorelEngine_AnimationClip_AddEvent(MonoObject* self, MonoObject* evt)
{
    AnimationClip& clip = LegacyClipSelf(self);
    if (!evt)
        RaiseNullException("(null)");
    clip.AddEvent(LegacyEventSelf(evt));
}

void ICall_VorelEngine_AnimationClip_INTERNAL_get_localBounds(MonoObject* self, ScriptingBounds* value)
{
    const AABB& bounds = LegacyClipSelf(self).GetBounds();
    value->m_Center = bounds.GetCenter();
    value->m_Extent = bounds.GetExtent();
}
void ICall_VorelEngine_AnimationClip_INTERNAL_set_localBounds(MonoObject* self, ScriptingBounds* value)
{
    LegacyClipSelf(self).SetBounds(value->ToAABB());
}

// ---- Animation ----

MonoObject* ICall_VorelEngine_Animation_get_clip(MonoObject* self) { return ObjectToManagedWrapper(LegacyAnimationSelf(self).GetClip()); }
void ICall_VorelEngine_Animation_set_clip(MonoObject* self, MonoObject* value)
{
    LegacyAnimationSelf(self).SetClip(ScriptingObjectTo<AnimationClip>(value));
}
MonoBoolean ICall_VorelEngine_Animation_get_playAutomatically(MonoObject* self) { return LegacyAnimationSelf(self).GetPlayAutomatically(); }
void ICall_VorelEngine_Animation_set_playAutomatically(MonoObject* self, MonoBoolean value)
{
    LegacyAnimationSelf(self).SetPlayAutomatically(value != 0);
}
int32_t ICall_VorelEngine_Animation_get_wrapMode(MonoObject* self) { return LegacyAnimationSelf(self).GetWrapMode(); }
void ICall_VorelEngine_Animation_set_wrapMode(MonoObject* self, int32_t value) { LegacyAnimationSelf(self).SetWrapMode(value); }
void ICall_VorelEngine_Animation_INTERNAL_CALL_Stop(MonoObject* self) { LegacyAnimationSelf(self).Stop(); }
void ICall_VorelEngine_Animation_Internal_StopByName(MonoObject* self, MonoString* name) { LegacyAnimationSelf(self).StopByName(LegacyText(name)); }
void ICall_VorelEngine_Animation_Internal_RewindByName(MonoObject* self, MonoString* name)
{
    LegacyAnimationSelf(self).RewindByName(LegacyText(name));
}
void ICall_VorelEngine_Animation_INTERNAL_CALL_Rewind(MonoObject* self) { LegacyAnimationSelf(self).Rewind(); }
void ICall_VorelEngine_Animation_INTERNAL_CALL_Sample(MonoObject* self) { LegacyAnimationSelf(self).Sample(); }
MonoBoolean ICall_VorelEngine_Animation_get_isPlaying(MonoObject* self) { return LegacyAnimationSelf(self).IsPlaying(); }
MonoBoolean ICall_VorelEngine_Animation_IsPlaying(MonoObject* self, MonoString* name) { return LegacyAnimationSelf(self).IsPlayingByName(LegacyText(name)); }

MonoBoolean ICall_VorelEngine_Animation_Play(MonoObject* self, MonoString* animation, int32_t mode)
{
    LegacyAnimationSelf(self).Play(LegacyText(animation), mode);
    return true;
}
void ICall_VorelEngine_Animation_CrossFade(MonoObject* self, MonoString* animation, float fadeLength, int32_t mode)
{
    LegacyAnimationSelf(self).CrossFade(LegacyText(animation), fadeLength, mode);
}
void ICall_VorelEngine_Animation_Blend(MonoObject* self, MonoString* animation, float targetWeight, float fadeLength)
{
    LegacyAnimationSelf(self).Blend(LegacyText(animation), targetWeight, fadeLength);
}
MonoObject* ICall_VorelEngine_Animation_CrossFadeQueued(MonoObject* self, MonoString* animation, float fadeLength, int32_t queue,
                                                        int32_t mode)
{
    return LegacyStateToScript(LegacyAnimationSelf(self).QueueCrossFade(LegacyText(animation), fadeLength, queue, mode));
}
MonoObject* ICall_VorelEngine_Animation_PlayQueued(MonoObject* self, MonoString* animation, int32_t queue, int32_t mode)
{
    return LegacyStateToScript(LegacyAnimationSelf(self).QueueCrossFade(LegacyText(animation), 0.0f, queue, mode));
}
void ICall_VorelEngine_Animation_AddClip(MonoObject* self, MonoObject* clip, MonoString* newName, int32_t firstFrame, int32_t lastFrame,
                                         MonoBoolean addLoopFrame)
{
    Animation& animation = LegacyAnimationSelf(self);
    AnimationClip& source = LegacyClipSelf(clip);
    animation.AddClip(source, LegacyText(newName), firstFrame, lastFrame, addLoopFrame != 0);
}
void ICall_VorelEngine_Animation_RemoveClip(MonoObject* self, MonoObject* clip)
{
    Animation& animation = LegacyAnimationSelf(self);
    animation.RemoveClip(LegacyClipSelf(clip));
}
int32_t ICall_VorelEngine_Animation_GetClipCount(MonoObject* self) { return LegacyAnimationSelf(self).GetClipCount(); }
void ICall_VorelEngine_Animation_RemoveClip2(MonoObject* self, MonoString* clipName) { LegacyAnimationSelf(self).RemoveClipByName(LegacyText(clipName)); }
MonoBoolean ICall_VorelEngine_Animation_PlayDefaultAnimation(MonoObject* self, int32_t mode) { return LegacyAnimationSelf(self).PlayDefault(mode); }
void ICall_VorelEngine_Animation_INTERNAL_CALL_SyncLayer(MonoObject* self, int32_t layer) { LegacyAnimationSelf(self).SyncLayer(layer); }
MonoObject* ICall_VorelEngine_Animation_GetState(MonoObject* self, MonoString* name) { return LegacyStateToScript(LegacyAnimationSelf(self).GetState(LegacyText(name))); }

MonoObject* ICall_VorelEngine_Animation_GetStateAtIndex(MonoObject* self, int32_t index)
{
    Animation& animation = LegacyAnimationSelf(self);
    if (index < 0 || index >= animation.GetStateCount())
        RaiseEngineException("Animation State out of bounds!");
    return LegacyStateToScript(&animation.GetStateAtIndex(index));
}
int32_t ICall_VorelEngine_Animation_GetStateCount(MonoObject* self) { return LegacyAnimationSelf(self).GetStateCount(); }
MonoBoolean ICall_VorelEngine_Animation_get_animatePhysics(MonoObject* self) { return LegacyAnimationSelf(self).GetAnimatePhysics(); }
void ICall_VorelEngine_Animation_set_animatePhysics(MonoObject* self, MonoBoolean value) { LegacyAnimationSelf(self).SetAnimatePhysics(value != 0); }
MonoBoolean ICall_VorelEngine_Animation_get_animateOnlyIfVisible(MonoObject* self)
{
    return LegacyAnimationSelf(self).GetCullingType() == Animation::kCullingBasedOnRenderers;
}
void ICall_VorelEngine_Animation_set_animateOnlyIfVisible(MonoObject* self, MonoBoolean value)
{
    LegacyAnimationSelf(self).SetCullingType(value ? Animation::kCullingBasedOnRenderers : Animation::kCullingAlwaysAnimate);
}
int32_t ICall_VorelEngine_Animation_get_cullingType(MonoObject* self) { return LegacyAnimationSelf(self).GetCullingType(); }
void ICall_VorelEngine_Animation_set_cullingType(MonoObject* self, int32_t value) { LegacyAnimationSelf(self).SetCullingType(value); }
void ICall_VorelEngine_Animation_INTERNAL_get_localBounds(MonoObject* self, ScriptingBounds* value)
{
    LegacyAnimationSelf(self);
    std::memset(value, 0, sizeof(*value));
}
void ICall_VorelEngine_Animation_INTERNAL_set_localBounds(MonoObject* self, ScriptingBounds*) { LegacyAnimationSelf(self); }

// ---- AnimationState ----

MonoBoolean ICall_VorelEngine_AnimationState_get_enabled(MonoObject* self) { return LegacyStateSelf(self).GetEnabled(); }
void ICall_VorelEngine_AnimationState_set_enabled(MonoObject* self, MonoBoolean value) { LegacyStateSelf(self).SetEnabled(value != 0); }
float ICall_VorelEngine_AnimationState_get_weight(MonoObject* self) { return LegacyStateSelf(self).GetWeight(); }
void ICall_VorelEngine_AnimationState_set_weight(MonoObject* self, float value) { LegacyStateSelf(self).SetWeight(value); }
int32_t ICall_VorelEngine_AnimationState_get_wrapMode(MonoObject* self) { return LegacyStateSelf(self).GetWrapMode(); }
void ICall_VorelEngine_AnimationState_set_wrapMode(MonoObject* self, int32_t value) { LegacyStateSelf(self).SetWrapMode(value); }
float ICall_VorelEngine_AnimationState_get_time(MonoObject* self) { return float(LegacyStateSelf(self).GetTime()); }
void ICall_VorelEngine_AnimationState_set_time(MonoObject* self, float value) { LegacyStateSelf(self).SetTime(value); }
float ICall_VorelEngine_AnimationState_get_normalizedTime(MonoObject* self) { return float(LegacyStateSelf(self).GetNormalizedTime()); }
void ICall_VorelEngine_AnimationState_set_normalizedTime(MonoObject* self, float value) { LegacyStateSelf(self).SetNormalizedTime(value); }
float ICall_VorelEngine_AnimationState_get_speed(MonoObject* self) { return LegacyStateSelf(self).GetSpeed(); }
void ICall_VorelEngine_AnimationState_set_speed(MonoObject* self, float value) { LegacyStateSelf(self).SetSpeed(value); }
float ICall_VorelEngine_AnimationState_get_normalizedSpeed(MonoObject* self) { return LegacyStateSelf(self).GetNormalizedSpeed(); }
// Speed and synced speed only: the event cursor and the rest are left as they are.
void ICall_VorelEngine_AnimationState_set_normalizedSpeed(MonoObject* self, float value)
{
    AnimationState& state = LegacyStateSelf(self);
    const float speed = value * state.GetLength();
    state.SetSpeed(speed);
    state.SetSyncedSpeed(speed);
}
float ICall_VorelEngine_AnimationState_get_length(MonoObject* self) { return LegacyStateSelf(self).GetLength(); }
int32_t ICall_VorelEngine_AnimationState_get_layer(MonoObject* self) { return LegacyStateSelf(self).GetLayer(); }
void ICall_VorelEngine_AnimationState_set_layer(MonoObject* self, int32_t value) { LegacyStateSelf(self).SetLayer(value); }
MonoObject* ICall_VorelEngine_AnimationState_get_clip(MonoObject* self) { return ObjectToManagedWrapper(LegacyStateSelf(self).GetClip()); }
void ICall_VorelEngine_AnimationState_AddMixingTransform(MonoObject* self, MonoObject* mix, MonoBoolean recursive)
{
    AnimationState& state = LegacyStateSelf(self);
    state.AddMixingTransform(LegacyMixingTransform(mix), recursive != 0);
}
void ICall_VorelEngine_AnimationState_RemoveMixingTransform(MonoObject* self, MonoObject* mix)
{
    AnimationState& state = LegacyStateSelf(self);
    state.RemoveMixingTransform(LegacyMixingTransform(mix));
}
MonoString* ICall_VorelEngine_AnimationState_get_name(MonoObject* self) { return StdStringToScriptingString(LegacyStateSelf(self).GetName()); }
void ICall_VorelEngine_AnimationState_set_name(MonoObject* self, MonoString* value)
{
    AnimationState& state = LegacyStateSelf(self);
    state.SetName(std::make_shared<const std::string>(LegacyText(value)));
}
int32_t ICall_VorelEngine_AnimationState_get_blendMode(MonoObject* self) { return LegacyStateSelf(self).GetBlendMode(); }
void ICall_VorelEngine_AnimationState_set_blendMode(MonoObject* self, int32_t value) { LegacyStateSelf(self).SetBlendMode(value); }

// ---- GameObject ----

void ICall_VorelEngine_GameObject_SampleAnimation(MonoObject* self, MonoObject* clip, float time)
{
    GameObject& go = *ScriptingObjectToGameObjectOrThrow(self);
    AnimationClip& source = LegacyClipSelf(clip);
    SampleAnimation(go, source, time, source.GetWrapMode());
}
