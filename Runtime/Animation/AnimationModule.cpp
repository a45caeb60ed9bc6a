#include "Runtime/Animation/AnimationModule.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Mono/PointerWrappers.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Serialize/SerializedFieldRenames.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Rendering/ModuleHooks.h"

#include <algorithm>

namespace
{
AnimationUpdateLists* s_Lists = nullptr;
AnimationStateNetworkProvider* s_Provider = nullptr;
CurveIDLookup* s_CurveLookup = nullptr;

void RegisterImplementation(const ClassImplementation& implementation)
{
    if (!HasClassImplementation(implementation.classID))
        RegisterClassImplementation(implementation);
}

Animation* AsAnimation(Object& object)
{
    return object.GetClassID() == ClassID::Animation ? static_cast<Animation*>(&object) : nullptr;
}
} // namespace

// ---- module entry ----

void RegisterAnimationModuleClasses()
{
    // In the module's class order; the animator classes (93, 91, 95, 90, 221) register with the
    // animator, between the clip and the motion base.
    RegisterImplementation(Animation::GetClassImplementation());
    RegisterAnimationClipFieldRenames();
    RegisterImplementation(AnimationClip::GetClassImplementation());
    RegisterImplementation(Motion::GetClassImplementation());
}

void RegisterAnimationModuleScriptCalls()
{
    // The call bodies join the engine's generated table with the rest of the script API; what the
    // module adds is its script class whose handles carry a native pointer: an AnimationState
    // reaches its state through m_Ptr, which the state clears when it is destroyed.
    RegisterPointerWrapperClass("VorelEngine", "AnimationState");
}

void RegisterAnimationModule()
{
    ModuleHooks::Append(ModuleHooks::HookPair{&RegisterAnimationModuleClasses, &RegisterAnimationModuleScriptCalls});
}

// ---- update lists ----

void AnimationUpdateList::MoveAllTo(AnimationUpdateList& other)
{
    while (AnimationListNode* node = Front())
        other.PushBack(*node);
}

void AnimationUpdateList::UnlinkAll()
{
    while (AnimationListNode* node = Front())
        node->Unlink();
}

int AnimationUpdateList::Count() const
{
    int count = 0;
    for (const AnimationListNode* node = m_Root.next; node != &m_Root; node = node->next)
        ++count;
    return count;
}

AnimationUpdateLists* GetAnimationUpdateLists() { return s_Lists; }
CurveIDLookup* GetAnimationCurveLookup() { return s_CurveLookup; }

void UpdateAllAnimations()
{
    TimeManager* time = GetTimeManagerPtr();
    if (!s_Lists || !time)
        return;
    const double now = time->GetCurTime();
    AnimationUpdateList& source = time->IsInsideFixedStep() ? s_Lists->fixedStep : s_Lists->frame;
    // Each node goes back to its list before its component runs, so the component may leave,
    // move or be destroyed; nodes that join during the pass are behind the local list's.
    AnimationUpdateList pending;
    source.MoveAllTo(pending);
    while (AnimationListNode* node = pending.Front())
    {
        source.PushBack(*node);
        node->owner->UpdateAnimation(now);
    }
}

void LegacyAnimationUpdateHook() { UpdateAllAnimations(); }

// ---- network provider ----

int AnimationStateNetworkProvider::GetNetworkAnimationStateCount(Object& object)
{
    Animation* animation = AsAnimation(object);
    return animation ? animation->GetStateCount() : 0;
}

void AnimationStateNetworkProvider::GetNetworkAnimationStates(Object& object, AnimationStateNetworkRecord* records, int count)
{
    Animation* animation = AsAnimation(object);
    if (!animation || !records)
        return;
    const int states = std::min(count, animation->GetStateCount());
    for (int i = 0; i < states; ++i)
    {
        const AnimationState& state = animation->GetStateAtIndex(i);
        records[i].enabled = state.GetEnabled() ? 1 : 0;
        records[i].weight = state.GetWeight();
        records[i].time = float(state.GetTime());
    }
}

void AnimationStateNetworkProvider::SetNetworkAnimationStates(Object& object, const AnimationStateNetworkRecord* records,
                                                              int count)
{
    Animation* animation = AsAnimation(object);
    if (!animation || !records)
        return;
    const int states = std::min(count, animation->GetStateCount());
    for (int i = 0; i < states; ++i)
    {
        AnimationState& state = animation->GetStateAtIndex(i);
        state.SetEnabled(records[i].enabled != 0);
        state.SetWeight(records[i].weight);
        state.SetTime(double(records[i].time));
    }
}

// ---- start-up and clean-up of the Animation class ----

void CreateAnimationModuleState()
{
    SetAnimationClipStateHook(&AnimationState::DidModifyClip);
    if (!s_Lists)
        s_Lists = new AnimationUpdateLists();
    if (!s_CurveLookup)
        s_CurveLookup = new CurveIDLookup();
    GetPlayerLoopCallbacks().AnimationUpdate = &LegacyAnimationUpdateHook;
    if (!s_Provider)
        s_Provider = new AnimationStateNetworkProvider();
    SetAnimationStateNetworkProvider(s_Provider);
    RegisterSerializedFieldRename("Animation", "m_PlayFixedFrameRate", "m_AnimatePhysics");
    RegisterSerializedFieldRename("Animation", "m_AnimateIfVisible", "m_AnimateOnlyIfVisible");
}

void DestroyAnimationModuleState()
{
    SetAnimationClipStateHook(nullptr);
    delete s_Lists; // unlinks every node of both lists
    s_Lists = nullptr;
    delete s_CurveLookup;
    s_CurveLookup = nullptr;
    if (GetAnimationStateNetworkProvider() == s_Provider)
        SetAnimationStateNetworkProvider(nullptr);
    delete s_Provider;
    s_Provider = nullptr;
}
