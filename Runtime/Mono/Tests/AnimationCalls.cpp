// Bodies of VorelTests.AnimationCalls: script fields bound by the animator's and the legacy
// animation's curve binding, kept here between calls, and the behaviour's instance address; one
// animation event fired at a component's game object, with what its callbacks can observe.

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/GenericAnimationBinding.h"
#include "Runtime/Animator/Animator.h"
#include "Runtime/Animator/AnimatorRuntime.h"
#include "Runtime/Animator/Kinemor/Human.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/PointerWrappers.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Objects/AnimationBinding.h"
#include "Runtime/Objects/Persistence/FilePersistentManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/ScriptBindings/AnimationBindings.h"
#include "Runtime/ScriptBindings/AnimatorScriptBindings.h"
#include "Runtime/Mono/SharedRecords.h"
#include "Runtime/Mono/ScriptingConversions.h"

#include "ICallPrototypes.gen.h"

#include <mono/metadata/object.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <map>
#include <vector>

namespace AnimationCallsDetail
{
// One bound curve of either front end.
struct Bound
{
    bool animator;
    AnimatorBoundCurve animatorCurve;
    BoundCurve legacyCurve;
};

std::vector<Bound> s_Curves;
// The event being fired and the state firing it.
AnimationEvent s_Event;
AnimationState s_State;
std::map<int, const void*> s_Addresses;

const Bound* CurveAt(int32_t curve)
{
    return curve >= 0 && size_t(curve) < s_Curves.size() ? &s_Curves[size_t(curve)] : nullptr;
}
} // namespace AnimationCallsDetail

using namespace AnimationCallsDetail;

int32_t ICall_VorelTests_AnimationCalls_Bind(MonoObject* behaviour, MonoString* attribute, MonoBoolean animator)
{
    MonoBehaviour* native = ScriptingObjectTo<MonoBehaviour>(behaviour);
    Transform* transform = native ? native->GetTransformPtr() : nullptr;
    if (!transform || !attribute)
        return -1;
    const std::string text = ScriptingStringToUTF8(attribute);
    Bound bound;
    bound.animator = animator != 0;
    if (bound.animator)
    {
        GenericBinding binding;
        binding.attribute = ComputeBindingHash(text);
        binding.script = PPtr<Object>(native->GetScriptInstanceID());
        binding.classID = ClassID::MonoBehaviour;
        if (GetAnimationBindingRegistry().BindFloatCurve(binding, *transform, bound.animatorCurve) == -1)
            return -1;
    }
    else
    {
        const CurveID id("", ClassID::MonoBehaviour, text.c_str(), native->GetScript());
        if (!HasGenericBindingCache() || !GetGenericBindingCache().BindCurveToTarget(id, *transform, bound.legacyCurve))
            return -1;
    }
    s_Curves.push_back(bound);
    return int32_t(s_Curves.size() - 1);
}

int32_t ICall_VorelTests_AnimationCalls_BindEnabled(MonoObject* behaviour, int32_t* curve)
{
    *curve = -1;
    MonoBehaviour* native = ScriptingObjectTo<MonoBehaviour>(behaviour);
    Transform* transform = native ? native->GetTransformPtr() : nullptr;
    if (!transform)
        return -1;
    GenericBinding binding;
    binding.attribute = ComputeBindingHash("m_Enabled");
    binding.script = PPtr<Object>(native->GetScriptInstanceID());
    binding.classID = ClassID::MonoBehaviour;
    binding.customType = kMonoBehaviourBindingType;
    Bound bound;
    bound.animator = true;
    const int32_t code = GetAnimationBindingRegistry().BindFloatCurve(binding, *transform, bound.animatorCurve);
    if (code != -1)
    {
        s_Curves.push_back(bound);
        *curve = int32_t(s_Curves.size() - 1);
    }
    return code;
}

int32_t ICall_VorelTests_AnimationCalls_Kind(int32_t curve)
{
    const Bound* bound = CurveAt(curve);
    if (!bound)
        return 0;
    return bound->animator ? bound->animatorCurve.kind : int32_t(bound->legacyCurve.GetKind());
}

MonoBoolean ICall_VorelTests_AnimationCalls_Write(int32_t curve, float value)
{
    const Bound* bound = CurveAt(curve);
    if (!bound)
        return false;
    if (!bound->animator)
        return BoundCurve::SetFloatValue(bound->legacyCurve, value);
    const AnimatorBoundCurve& animatorCurve = bound->animatorCurve;
    const bool field = animatorCurve.kind == AnimatorBoundCurve::kFloatField || animatorCurve.kind == AnimatorBoundCurve::kBoolField;
    if (animatorCurve.kind == AnimatorBoundCurve::kUnbound || (field && !animatorCurve.GetTargetAddress()))
        return false;
    bound->animatorCurve.SetFloatValue(value);
    return true;
}

float ICall_VorelTests_AnimationCalls_Read(int32_t curve)
{
    const Bound* bound = CurveAt(curve);
    if (!bound)
        return 0.0f;
    if (bound->animator)
        return bound->animatorCurve.GetFloatValue();
    float value = 0.0f;
    if (const void* address = bound->legacyCurve.GetTargetAddress())
        value = *static_cast<const float*>(address);
    return value;
}

void ICall_VorelTests_AnimationCalls_RememberInstanceAddress(MonoObject* behaviour)
{
    if (MonoBehaviour* native = ScriptingObjectTo<MonoBehaviour>(behaviour))
        s_Addresses[native->GetInstanceID()] = native->GetInstance();
}

MonoBoolean ICall_VorelTests_AnimationCalls_InstanceMoved(MonoObject* behaviour)
{
    MonoBehaviour* native = ScriptingObjectTo<MonoBehaviour>(behaviour);
    if (!native)
        return false;
    auto found = s_Addresses.find(native->GetInstanceID());
    return found != s_Addresses.end() && found->second != static_cast<const void*>(native->GetInstance());
}

void ICall_VorelTests_AnimationCalls_Release()
{
    s_Curves.clear();
    s_Addresses.clear();
}

MonoBoolean ICall_VorelTests_AnimationCalls_FireEvent(MonoObject* target, MonoString* function, float floatParameter,
                                                      int32_t intParameter, MonoString* data, MonoObject* reference,
                                                      MonoBoolean withState)
{
    Component* component = ScriptingObjectTo<Component>(target);
    if (!component)
        return false;
    s_Event = AnimationEvent();
    s_Event.functionName = function ? ScriptingStringToUTF8(function) : std::string();
    s_Event.floatParameter = floatParameter;
    s_Event.intParameter = intParameter;
    s_Event.data = data ? ScriptingStringToUTF8(data) : std::string();
    Object* referenced = ScriptingObjectTo<Object>(reference);
    s_Event.objectReferenceParameter = PPtr<Object>(referenced ? referenced->GetInstanceID() : 0);
    return FireAnimationEvent(s_Event, withState ? &s_State : nullptr, *component);
}

MonoBoolean ICall_VorelTests_AnimationCalls_FireEventWithReferenceID(MonoObject* target, MonoString* function,
                                                                     int32_t referenceID)
{
    Component* component = ScriptingObjectTo<Component>(target);
    if (!component)
        return false;
    s_Event = AnimationEvent();
    s_Event.functionName = function ? ScriptingStringToUTF8(function) : std::string();
    s_Event.objectReferenceParameter = PPtr<Object>(referenceID);
    return FireAnimationEvent(s_Event, nullptr, *component);
}

void* ICall_VorelTests_AnimationCalls_FiredRecord()
{
    return &s_Event;
}

int32_t ICall_VorelTests_AnimationCalls_FiringState()
{
    if (!s_Event.stateSender)
        return 0;
    return s_Event.stateSender == &s_State ? 1 : 2;
}

MonoBoolean ICall_VorelTests_AnimationCalls_ImmediateDestructionDisabled()
{
    return GetDisableImmediateDestruction();
}

double ICall_VorelTests_AnimationCalls_TimeEventDispatch(MonoArray* targets, MonoString* function, int32_t rounds,
                                                        int32_t runs, double* reference)
{
    *reference = 0.0;
    std::vector<Component*> components;
    std::vector<std::pair<ScriptingMethod*, ScriptingObjectPtr>> direct;
    const size_t count = targets ? mono_array_length(targets) : 0;
    AnimationEvent event;
    event.functionName = function ? ScriptingStringToUTF8(function) : std::string();
    event.floatParameter = 0.5f;
    for (size_t i = 0; i < count; ++i)
    {
        MonoBehaviour* behaviour = ScriptingObjectTo<MonoBehaviour>(mono_array_get(targets, MonoObject*, i));
        ScriptingMethod* method = behaviour ? behaviour->FindMethodByName(event.functionName.c_str()) : nullptr;
        if (!method)
            return 0.0;
        components.push_back(behaviour);
        direct.emplace_back(method, behaviour->GetInstance());
    }
    typedef std::chrono::steady_clock Clock;
    double bestPath = 1e300, bestReference = 1e300;
    for (int32_t run = 0; run < runs; ++run)
    {
        Clock::time_point start = Clock::now();
        for (int32_t round = 0; round < rounds; ++round)
            for (Component* component : components)
                FireAnimationEvent(event, nullptr, *component);
        bestPath = std::min(bestPath, std::chrono::duration<double, std::nano>(Clock::now() - start).count());
        start = Clock::now();
        for (int32_t round = 0; round < rounds; ++round)
            for (const auto& target : direct)
            {
                ScriptingInvocation invocation(target.first);
                invocation.object = target.second;
                invocation.arguments.AddFloat(event.floatParameter);
                ScriptingObjectPtr exception = nullptr;
                invocation.Invoke(&exception);
            }
        bestReference = std::min(bestReference, std::chrono::duration<double, std::nano>(Clock::now() - start).count());
    }
    if (rounds <= 0 || runs <= 0)
        return 0.0;
    *reference = bestReference / rounds;
    return bestPath / rounds;
}

// ---- the legacy component and its states, read behind the script calls ----

namespace AnimationCallsDetail
{
AnimationState& StateOf(MonoObject* state)
{
    return *static_cast<AnimationState*>(GetPointerWrapperRecordOrRaise(state));
}

bool ListHolds(AnimationUpdateList& list, const AnimationListNode& node)
{
    for (AnimationListNode* at = list.Front(); at && at->owner; at = at->next)
        if (at == &node)
            return true;
    return false;
}
} // namespace AnimationCallsDetail

float ICall_VorelTests_AnimationCalls_FadeTarget(MonoObject* state) { return StateOf(state).GetFadeTarget(); }
float ICall_VorelTests_AnimationCalls_FadeSpeed(MonoObject* state) { return StateOf(state).GetFadeSpeed(); }
MonoBoolean ICall_VorelTests_AnimationCalls_IsFading(MonoObject* state) { return StateOf(state).IsFading(); }

int32_t ICall_VorelTests_AnimationCalls_QueueLength(MonoObject* animation)
{
    return int32_t(ScriptingObjectToOrThrow<Animation>(animation)->GetQueue().size());
}

int32_t ICall_VorelTests_AnimationCalls_FirstQueueMode(MonoObject* animation)
{
    const Animation& native = *ScriptingObjectToOrThrow<Animation>(animation);
    return native.GetQueue().empty() ? -1 : native.GetQueue().front().mode;
}

int32_t ICall_VorelTests_AnimationCalls_UpdateList(MonoObject* animation)
{
    Animation& native = *ScriptingObjectToOrThrow<Animation>(animation);
    AnimationUpdateLists* lists = GetAnimationUpdateLists();
    if (!lists)
        return 0;
    if (ListHolds(lists->frame, native.GetListNode()))
        return 1;
    return ListHolds(lists->fixedStep, native.GetListNode()) ? 2 : 0;
}

int32_t ICall_VorelTests_AnimationCalls_ReleasedEventCount() { return int32_t(GetReleasedScriptEventCount()); }
int32_t ICall_VorelTests_AnimationCalls_EventReleasesOffMainThread() { return int32_t(GetScriptEventReleasesOffMainThread()); }
int32_t ICall_VorelTests_AnimationCalls_DrainReleases() { return DrainDeferredReleases(); }

void* ICall_VorelTests_AnimationCalls_EventRecord(MonoObject* evt)
{
    void* record = nullptr;
    if (evt)
        mono_field_get_value(evt, mono_class_get_field_from_name(mono_object_get_class(evt), "m_Ptr"), &record);
    return record;
}

MonoObject* ICall_VorelTests_AnimationCalls_EventWithoutConstructor()
{
    return NewScriptingObject(GetCommonScriptingClass(88));
}

// ---- the avatar builder's description ----

namespace AnimationCallsDetail
{
std::string FloatText(float value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%.9g", double(value));
    return buffer;
}
std::string VectorText(const Vector3f& v) { return FloatText(v.x) + "," + FloatText(v.y) + "," + FloatText(v.z); }
} // namespace AnimationCallsDetail

MonoString* ICall_VorelTests_AnimationCalls_DescribeHumanDescription(ScriptingHumanDescription* description)
{
    const HumanDescription native = ScriptingToHumanDescription(*description);
    std::string text;
    for (const HumanBone& bone : native.m_Human)
        text += bone.m_BoneName + "|" + bone.m_HumanName + "|" + VectorText(bone.m_Limit.m_Min) + "|" + VectorText(bone.m_Limit.m_Max) +
                "|" + VectorText(bone.m_Limit.m_Center) + "|" + FloatText(bone.m_Limit.m_AxisLength) + "|" +
                (bone.m_Limit.m_Modified ? "1" : "0") + "\n";
    for (const SkeletonBone& bone : native.m_Skeleton)
    {
        const Quaternionf& q = bone.m_Rotation;
        text += bone.m_Name + "|" + VectorText(bone.m_Position) + "|" + FloatText(q.x) + "," + FloatText(q.y) + "," + FloatText(q.z) + "," +
                FloatText(q.w) + "|" + VectorText(bone.m_Scale) + "|" + (bone.m_TransformModified ? "1" : "0") + "\n";
    }
    for (float value : {native.m_ArmTwist, native.m_ForeArmTwist, native.m_UpperLegTwist, native.m_LegTwist, native.m_ArmStretch,
                        native.m_LegStretch, native.m_FeetSpacing})
        text += FloatText(value) + " ";
    return StdStringToScriptingString(text);
}

// ---- the animator test assets ----

// Read under a name of the Data folder remapped to the path, as the terrain test data is.
MonoObject* ICall_VorelTests_AnimationCalls_LoadAnimatorAsset(MonoString* path, int32_t localID)
{
    if (!path)
        return nullptr;
    const std::string file = MonoStringToUTF8String(path);
    const std::string name = "animator-test-" + std::to_string(std::hash<std::string>()(file)) + ".assets";
    GetPersistentManager().SetPathRemap(name, file);
    const int instanceID = GetPersistentManager().InstanceIDFromPathAndLocalID(name, localID);
    return ObjectToManagedWrapper(InstanceIDToObjectOrLoad(instanceID));
}

// The look-at weights of the animator's evaluated human pose ("clamp,body,head,eyes", "-" without
// one) and the target of its input ("index,normalized time", "-" without live records).
MonoString* ICall_VorelTests_AnimationCalls_DescribeAnimatorGoals(MonoObject* animatorObject)
{
    using namespace AnimationCallsDetail;
    const Animator* animator = ScriptingObjectTo<Animator>(animatorObject);
    if (!animator)
        return nullptr;
    const AnimatorEvaluationState& state = animator->GetEvaluationState();
    std::string text = "-";
    if (state.m_Memory && state.m_Output && state.m_Output->m_HumanPose)
    {
        const Kinemor::float4& w = state.m_Output->m_HumanPose->m_LookAtWeight;
        text = FloatText(w.x) + "," + FloatText(w.y) + "," + FloatText(w.z) + "," + FloatText(w.w);
    }
    text += "|";
    if (state.m_Memory && state.m_Input)
        text += std::to_string(state.m_Input->m_TargetIndex) + "," + FloatText(state.m_Input->m_TargetNormalizedTime);
    else
        text += "-";
    return StdStringToScriptingString(text);
}

// The number of frames the animator's recorder keeps (0 unbounded, -1 never started); -2 for a null
// animator.
int32_t ICall_VorelTests_AnimationCalls_RecorderFrameCapacity(MonoObject* animatorObject)
{
    Animator* animator = ScriptingObjectTo<Animator>(animatorObject);
    return animator ? animator->GetRecorder().GetFrameCapacity() : -2;
}
