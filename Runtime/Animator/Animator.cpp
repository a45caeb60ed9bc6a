#include "Runtime/Animator/Animator.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animator/AnimationSetBindings.h"
#include "Runtime/Animator/AnimatorClipValues.h"
#include "Runtime/Animator/AnimatorController.h"
#include "Runtime/Animator/AnimatorHumanStages.h"
#include "Runtime/Animator/AnimatorIK.h"
#include "Runtime/Animator/AnimatorLayers.h"
#include "Runtime/Animator/AnimatorManager.h"
#include "Runtime/Animator/AnimatorRootMotion.h"
#include "Runtime/Animator/Avatar.h"
#include "Runtime/Animator/KinemorAnimation.h"
#include "Runtime/Animator/Kinemor/BlendTree.h"
#include "Runtime/Animator/Kinemor/ClipSampling.h"
#include "Runtime/Animator/Kinemor/Human.h"
#include "Runtime/Animator/Kinemor/HumanClip.h"
#include "Runtime/Animator/Kinemor/HumanRetarget.h"
#include "Runtime/Animator/Kinemor/Identifiers.h"
#include "Runtime/Animator/Kinemor/Math/VectorMath.h"
#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Objects/AnimationBinding.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/EventList.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/RootMotionData.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Renderers/Renderer.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

VOREL_IMPLEMENT_OBJECT_SERIALIZE(Animator)
VOREL_IMPLEMENT_CLASS(Animator, &Animator::InitializeClass, nullptr, &Animator::CleanupClass)

using namespace Kinemor;

namespace
{
// Passes in progress (a renderer becoming visible during a pass nests one).
int s_PassDepth = 0;
// Animators with edits that wait for the end of the outermost pass.
std::vector<Animator*> s_PendingAnimators;
// How many animators bind each transform (the nested-writer test).
std::unordered_map<const Transform*, int> s_BoundTransformUsers;

Vector3f ToVector3(const float4& v) { return Vector3f(v.x, v.y, v.z); }
float4 ToFloat4(const Vector3f& v, float w) { return float4(v.x, v.y, v.z, w); }
Quaternionf ToQuaternion(const float4& q) { return Quaternionf(q.x, q.y, q.z, q.w); }
float4 ToFloat4(const Quaternionf& q) { return float4(q.x, q.y, q.z, q.w); }

void TransformChangedHandler(Object* receiver, int, MessageData& data)
{
    static_cast<Animator*>(receiver)->OnTransformChanged(int(data.data));
}
void ClearStateHandler(Object* receiver, int, MessageData&) { static_cast<Animator*>(receiver)->ClearEvaluationState(); }
void DidAddComponentHandler(Object* receiver, int, MessageData& data)
{
    if (data.data)
        static_cast<Animator*>(receiver)->OnRendererAdded(*reinterpret_cast<Component*>(data.data));
}

// One job per animator; a group that cannot be reserved runs its jobs here, in order.
void RunJobGroup(const std::vector<Animator*>& animators, JobFunction function)
{
    if (animators.empty())
        return;
    JobScheduler* scheduler = GetJobScheduler();
    const JobGroupID group = scheduler ? scheduler->BeginGroup(int(animators.size())) : -1;
    if (group == -1)
    {
        for (Animator* animator : animators)
            function(animator);
        return;
    }
    for (Animator* animator : animators)
        if (!scheduler->SubmitJob(group, function, animator, nullptr))
            function(animator);
    scheduler->WaitForGroup(group);
}
} // namespace

// A pass: scripts it calls may neither destroy objects at once nor free records other animators
// of the pass still use; their clears and rebuilds run when the outermost pass ends.
struct Animator::PassScope
{
    bool m_ImmediateDestructionWasDisabled;

    PassScope() : m_ImmediateDestructionWasDisabled(GetDisableImmediateDestruction())
    {
        ++s_PassDepth;
        SetDisableImmediateDestruction(true);
    }
    ~PassScope()
    {
        SetDisableImmediateDestruction(m_ImmediateDestructionWasDisabled);
        if (--s_PassDepth > 0)
            return;
        while (!s_PendingAnimators.empty())
        {
            Animator* animator = s_PendingAnimators.back();
            s_PendingAnimators.pop_back();
            const uint32_t edits = animator->m_PendingEdits;
            animator->m_PendingEdits = 0;
            if (edits & kPendingClear)
                animator->ClearEvaluationStateNow();
            if (edits & kPendingBuild)
                animator->BuildEvaluationStateNow();
        }
    }
};

Animator::Animator(MemoryLabel label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_Allocator(kMemAnimation), m_SamplingAllocator(kSamplingBlockSize),
      m_DeltaPosition(0, 0, 0), m_DeltaRotation(0, 0, 0, 1), m_PivotPosition(0, 0, 0), m_TargetPosition(0, 0, 0),
      m_TargetRotation(0, 0, 0, 1), m_MatchPosition(0, 0, 0), m_MatchRotation(0, 0, 0, 1),
      m_MatchPositionWeight(1, 1, 1), m_AvatarLink(*this), m_ControllerLink(*this)
{
}

Animator::~Animator()
{
    s_PendingAnimators.erase(std::remove(s_PendingAnimators.begin(), s_PendingAnimators.end(), this),
                             s_PendingAnimators.end());
    if (AnimatorManager* manager = GetAnimatorManager())
        manager->RemoveAnimator(*this);
    ClearCullingRenderers();
    // Deactivation cleared the live state already, unless the object was freed without it.
    UnregisterBoundTransforms();
    DestroyEvaluationRecords(m_EvaluationState, m_Allocator);
    m_AvatarLink.Clear();
    m_ControllerLink.Clear();
    ResetSampleState();
}

void Animator::RegisterMessageHandlers()
{
    RegisterMessageHandler(kClassID, Messages::OnTransformChanged, &TransformChangedHandler, kMessageParamInt);
    RegisterMessageHandler(kClassID, Messages::OnDidModifyAnimatorController, &ClearStateHandler, kMessageParamNone);
    RegisterMessageHandler(kClassID, Messages::OnDidModifyMotion, &ClearStateHandler, kMessageParamNone);
    RegisterMessageHandler(kClassID, Messages::OnDidModifyAvatar, &ClearStateHandler, kMessageParamNone);
    RegisterMessageHandler(kClassID, Messages::OnDidAddComponent, &DidAddComponentHandler, ClassID::Component);
}

void Animator::InitializeClass()
{
    RegisterMessageHandlers();
    InitPathHashTable();
    CreateAnimatorManager();
    // Skinned meshes of optimised characters skin from the evaluated pose through this interface.
    // The constants' field renames, the human value names and the human trait names are registered
    // by the class run and the avatar class.
    PublishKinemorAnimation();
}

void Animator::CleanupClass()
{
    WithdrawKinemorAnimation();
    DestroyAnimatorManager();
}

// ------------------------------------------------------------------------------------ life cycle

void Animator::Reset()
{
    Super::Reset();
    m_CullingMode = kCullingAlwaysAnimate;
    m_UpdateMode = kUpdateNormal;
    m_ApplyRootMotion = true;
    m_HasTransformHierarchy = true;
}

void Animator::AfterLoad(AwakeFromLoadMode mode)
{
    Super::AfterLoad(mode);
    const bool inMatchingList =
        m_UpdateMode == kUpdateAnimatePhysics ? m_FixedListIndex != -1 : m_NormalListIndex != -1;
    if (!inMatchingList)
        RemoveFromManager();
    BuildEvaluationState();
    InitializeVisibilityCulling();
    UpdateManagerMembership();
}

void Animator::Deactivate(int operation)
{
    Super::Deactivate(operation);
    ClearEvaluationState();
    ClearCullingRenderers();
}

void Animator::AddToManager()
{
    AnimatorManager* manager = GetAnimatorManager();
    if (manager && m_NormalListIndex == -1 && m_FixedListIndex == -1)
        manager->AddAnimator(*this);
}

void Animator::RemoveFromManager()
{
    if (AnimatorManager* manager = GetAnimatorManager())
        manager->RemoveAnimator(*this);
}

void Animator::UpdateManagerMembership()
{
    const bool want = HasController() && IsAddedToManager();
    const bool member = GetIsInManagerList();
    if (want && !member)
        AddToManager();
    else if (member && !want)
        RemoveFromManager();
}

bool Animator::HasController() const { return m_Controller.Get() != nullptr; }

Avatar* Animator::GetAvatar() const { return m_Avatar.Get(); }

void Animator::SetAvatar(Avatar* avatar)
{
    if (m_Avatar.GetInstanceID() == (avatar ? avatar->GetInstanceID() : 0))
        return;
    m_Avatar = PPtr<Avatar>(avatar);
    Rebind();
}

RuntimeAnimatorController* Animator::GetRuntimeAnimatorController() const { return m_Controller.Get(); }

void Animator::SetRuntimeAnimatorController(RuntimeAnimatorController* controller)
{
    if (m_Controller.GetInstanceID() == (controller ? controller->GetInstanceID() : 0))
        return;
    m_Controller = PPtr<RuntimeAnimatorController>(controller);
    Rebind();
}

void Animator::Rebind()
{
    BuildEvaluationState();
    InitializeVisibilityCulling();
    UpdateManagerMembership();
}

void Animator::SetCullingMode(int mode)
{
    if (mode == m_CullingMode)
        return;
    m_CullingMode = mode;
    InitializeVisibilityCulling();
}

void Animator::SetUpdateMode(int mode)
{
    if (mode == m_UpdateMode)
        return;
    m_UpdateMode = mode;
    RemoveFromManager();
    if (IsAddedToManager())
        AddToManager();
}

void Animator::Update(float deltaTime)
{
    Animator* self = this;
    UpdateAnimators(&self, 1, deltaTime, true, true, 0.0f);
}

float Animator::EffectiveDelta(float deltaTime, float unscaledDeltaTime) const
{
    return m_UpdateMode == kUpdateUnscaledTime ? unscaledDeltaTime : deltaTime;
}

// ------------------------------------------------------------------------------- avatar queries

bool Animator::IsHuman() const
{
    const Avatar* avatar = m_Avatar.Get();
    return avatar && avatar->IsHuman();
}

bool Animator::GetIsOptimizable() const { return m_Avatar.Get() != nullptr; }

bool Animator::GetHasRootMotion() const
{
    const Avatar* avatar = m_Avatar.Get();
    return avatar && avatar->HasRootMotion();
}

float Animator::GetHumanScale() const
{
    const Avatar* avatar = m_Avatar.Get();
    return avatar ? avatar->GetHumanScale() : 1.0f;
}

float Animator::GetLeftFeetBottomHeight() const
{
    const Avatar* avatar = m_Avatar.Get();
    return avatar ? avatar->GetLeftFeetBottomHeight() : 0.0f;
}

float Animator::GetRightFeetBottomHeight() const
{
    const Avatar* avatar = m_Avatar.Get();
    return avatar ? avatar->GetRightFeetBottomHeight() : 0.0f;
}

Vector3f Animator::GetRootPosition() const
{
    const AnimatorMemory* memory = m_EvaluationState.m_Memory;
    return memory ? ToVector3(memory->m_AvatarX.t) : Vector3f(0, 0, 0);
}

void Animator::SetRootPosition(const Vector3f& position)
{
    if (AnimatorMemory* memory = m_EvaluationState.m_Memory)
        memory->m_AvatarX.t = ToFloat4(position, 0.0f);
}

Quaternionf Animator::GetRootRotation() const
{
    const AnimatorMemory* memory = m_EvaluationState.m_Memory;
    return memory ? ToQuaternion(NormalizeRootRotation(memory->m_AvatarX.q)) : Quaternionf(0, 0, 0, 1);
}

void Animator::SetRootRotation(const Quaternionf& rotation)
{
    if (AnimatorMemory* memory = m_EvaluationState.m_Memory)
        memory->m_AvatarX.q = ToFloat4(rotation);
}

float Animator::GetGravityWeight() const
{
    const AnimatorOutput* output = m_EvaluationState.m_Output;
    return output && output->m_Motion ? output->m_Motion->m_GravityWeight : 0.0f;
}

bool Animator::GetLayersAffectMassCenter() const
{
    return m_EvaluationState.m_Input && m_EvaluationState.m_Input->m_LayersAffectMassCenter;
}

void Animator::SetLayersAffectMassCenter(bool value)
{
    if (m_EvaluationState.m_Input)
        m_EvaluationState.m_Input->m_LayersAffectMassCenter = value;
}

bool Animator::GetStabilizeFeet() const { return m_EvaluationState.m_Input && m_EvaluationState.m_Input->m_StabilizeFeet; }

void Animator::SetStabilizeFeet(bool value)
{
    if (m_EvaluationState.m_Input)
        m_EvaluationState.m_Input->m_StabilizeFeet = value;
}

float Animator::GetFeetPivotActive() const
{
    return m_EvaluationState.m_Input ? m_EvaluationState.m_Input->m_FeetPivotWeight : 0.0f;
}

void Animator::SetFeetPivotActive(float value)
{
    if (m_EvaluationState.m_Input)
        m_EvaluationState.m_Input->m_FeetPivotWeight = value;
}

float Animator::GetPivotWeight() const
{
    return m_EvaluationState.m_Memory ? m_EvaluationState.m_Memory->m_PivotWeight : 0.0f;
}

Transform* Animator::GetAvatarRoot() const
{
    Transform* own = GetTransformPtr();
    const Avatar* avatar = m_Avatar.Get();
    const AvatarConstant* constant = avatar ? avatar->GetAvatarConstant() : nullptr;
    if (!own || !constant || constant->m_AvatarSkeleton.IsNull())
        return own;
    Transform* found = FindAvatarRoot(*constant->m_AvatarSkeleton.Get(), constant->m_SkeletonNameIDArray.Get(),
                                      constant->m_SkeletonNameIDCount, *own, m_HasTransformHierarchy);
    return found ? found : own;
}

bool Animator::IsBoneTransform(const Transform* transform) const
{
    const AnimatorBindings::AvatarBindings* bindings = m_EvaluationState.m_AvatarBindings;
    if (!m_EvaluationState.m_Memory || !bindings || !transform)
        return false;
    if (m_HasTransformHierarchy)
        return std::find(bindings->m_Transforms, bindings->m_Transforms + bindings->m_TransformCount, transform) !=
               bindings->m_Transforms + bindings->m_TransformCount;
    for (uint32_t i = 0; i < bindings->m_ExposedCount; ++i)
        if (bindings->m_Exposed[i].m_Transform == transform && bindings->m_Exposed[i].m_SkeletonIndex != -1)
            return true;
    return false;
}

Transform* Animator::GetBoneTransform(int humanBoneID) const
{
    const Avatar* avatar = m_Avatar.Get();
    const AvatarConstant* constant = m_EvaluationState.m_AvatarConstant;
    const AnimatorBindings::AvatarBindings* bindings = m_EvaluationState.m_AvatarBindings;
    if (!m_EvaluationState.m_Memory || !avatar || !constant || !bindings || !AvatarIsHuman(*constant))
        return nullptr;
    const int32_t humanIndex = avatar->GetHumanBoneIndex(humanBoneID);
    if (humanIndex < 0 || uint32_t(humanIndex) >= constant->m_HumanSkeletonIndexCount)
        return nullptr;
    const int32_t node = constant->m_HumanSkeletonIndexArray.Get()[humanIndex];
    if (node < 0)
        return nullptr;
    if (m_HasTransformHierarchy)
        return uint32_t(node) < bindings->m_TransformCount ? bindings->m_Transforms[node] : nullptr;
    for (uint32_t i = 0; i < bindings->m_ExposedCount; ++i)
        if (bindings->m_Exposed[i].m_SkeletonIndex == node)
            return bindings->m_Exposed[i].m_Transform;
    return nullptr;
}

const AvatarConstant* Animator::GetAvatarConstant()
{
    if (!m_EvaluationState.m_Memory)
        BuildEvaluationState();
    return m_EvaluationState.m_AvatarConstant;
}

const SkeletonPose* Animator::GetSkeletonPoseOutput() const
{
    const AnimatorEvaluationState& state = m_EvaluationState;
    if (!state.m_AvatarConstant || !state.m_Output || !state.m_Memory || !state.m_Memory->m_SkeletonPoseOutputReady)
        return nullptr;
    return state.m_Output->m_SkeletonPose;
}

bool Animator::IsHumanConstant() const
{
    return m_EvaluationState.m_AvatarConstant && AvatarIsHuman(*m_EvaluationState.m_AvatarConstant);
}

void Animator::OnTransformChanged(int flags)
{
    if (!IsInitialized())
        return;
    Transform* transform = GetTransformPtr();
    if (!transform)
        return;
    xform& x = m_EvaluationState.m_Memory->m_AvatarX;
    if (flags & 1)
        x.t = ToFloat4(transform->GetPosition(), 0.0f);
    if (flags & 2)
        x.q = ToFloat4(transform->GetRotation());
    if (flags & 8)
        x.s = ToFloat4(transform->GetWorldScaleLossy(), 1.0f);
}

// ----------------------------------------------------------------------------- evaluation state

void Animator::BuildEvaluationState()
{
    if (s_PassDepth > 0)
    {
        if (!m_PendingEdits)
            s_PendingAnimators.push_back(this);
        m_PendingEdits |= kPendingBuild;
        return;
    }
    BuildEvaluationStateNow();
}

void Animator::ClearEvaluationState()
{
    if (s_PassDepth > 0)
    {
        if (!m_PendingEdits)
            s_PendingAnimators.push_back(this);
        m_PendingEdits |= kPendingClear;
        return;
    }
    ClearEvaluationStateNow();
}

bool Animator::EnsureEvaluationState()
{
    if (m_PendingEdits & kPendingClear)
        return false;
    if (!m_EvaluationState.m_Memory || !m_EvaluationState.m_ControllerMemory)
        BuildEvaluationStateNow();
    return IsInitialized();
}

bool Animator::IsPassReady() const { return IsInitialized() && !(m_PendingEdits & kPendingClear); }

void Animator::BuildEvaluationStateNow()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (!gameObject || !gameObject->IsActiveInHierarchy())
        return;
    ClearEvaluationStateNow();
    AvatarConstant* avatarConstant = nullptr;
    if (Avatar* avatar = m_Avatar.Get())
    {
        avatarConstant = avatar->GetAvatarConstant();
        m_AvatarLink.SetTarget(avatar->GetUserList());
    }
    if (!BuildAvatarState(avatarConstant, m_Allocator, m_EvaluationState))
    {
        DestroyEvaluationRecords(m_EvaluationState, m_Allocator);
        return;
    }
    if (RuntimeAnimatorController* controller = m_Controller.Get())
    {
        m_ControllerLink.SetTarget(controller->GetObjectUsers());
        const ControllerConstant* constant = controller->GetControllerConstant();
        const AnimationSetBindings* setBindings = constant ? controller->GetAnimationSetBindings() : nullptr;
        if (setBindings && setBindings->m_AnimationSet &&
            BuildControllerState(*constant, *setBindings, m_Allocator, m_EvaluationState))
        {
            m_ParameterValues = m_EvaluationState.m_ControllerMemory->m_Values.Get();
            m_ParameterRemap = setBindings->m_AnimationSet->m_ParameterRemap;
            m_ParameterRemapCount = setBindings->m_AnimationSet->m_ParameterCount;
            m_ClipList = controller->GetAnimationClips();
        }
    }
    RegisterBoundTransforms();
}

bool Animator::BuildAvatarState(AvatarConstant* avatarConstant, memory::Allocator& allocator,
                                AnimatorEvaluationState& state)
{
    state.m_AvatarConstant = avatarConstant;
    if (!avatarConstant)
    {
        state.m_AvatarConstant =
            CreateAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1, xform(), allocator);
        state.m_OwnsAvatarConstant = state.m_AvatarConstant != nullptr;
        if (!state.m_AvatarConstant)
            return false;
    }
    state.m_CompactedMemorySize = 0;
    const AvatarConstant& constant = *state.m_AvatarConstant;
    state.m_Memory = CreateAnimatorMemory(constant, allocator);
    state.m_Input = CreateAnimatorInput(constant, allocator);
    state.m_Scratch = CreateAnimatorScratch(constant, allocator);
    state.m_Output = CreateAnimatorOutput(constant, m_HasTransformHierarchy, allocator);
    if (!state.m_Memory || !state.m_Input || !state.m_Scratch || !state.m_Output)
        return false;
    Transform* root = GetAvatarRoot();
    Transform* own = GetTransformPtr();
    if (!root || !own)
        return false;
    state.m_AvatarBindings = m_HasTransformHierarchy
                                 ? AnimatorBindings::CreateAvatarBindingsWithHierarchy(*root, constant, allocator)
                                 : AnimatorBindings::CreateAvatarBindingsWithoutHierarchy(*root, constant, allocator);
    if (!state.m_AvatarBindings)
        return false;
    xform& x = state.m_Memory->m_AvatarX;
    x.t = ToFloat4(own->GetPosition(), 0.0f);
    x.q = ToFloat4(own->GetRotation());
    x.s = ToFloat4(own->GetWorldScaleLossy(), 1.0f);
    return true;
}

bool Animator::BuildControllerState(const ControllerConstant& controllerConstant,
                                    const AnimationSetBindings& setBindings, memory::Allocator& allocator,
                                    AnimatorEvaluationState& state)
{
    state.m_ControllerConstant = &controllerConstant;
    Transform* root = GetAvatarRoot();
    const AvatarConstant& avatar = *state.m_AvatarConstant;
    const AnimationSet& set = *setBindings.m_AnimationSet;
    bool ok = root != nullptr;
    if (ok)
        state.m_ControllerBindings =
            m_HasTransformHierarchy
                ? AnimatorBindings::CreateControllerBindingsWithHierarchy(setBindings, *root, avatar,
                                                                          controllerConstant, allocator)
                : AnimatorBindings::CreateControllerBindingsWithoutHierarchy(setBindings, *root, avatar,
                                                                             controllerConstant, allocator);
    const AnimatorBindings::EvaluationConstant* evaluation =
        state.m_ControllerBindings ? state.m_ControllerBindings->m_EvaluationConstant : nullptr;
    ok = ok && evaluation;
    // A set without values still evaluates its state machines against an empty value table.
    const ValueArrayConstant* dynamicConstant = evaluation ? evaluation->m_DynamicValuesConstant : nullptr;
    ValueArrayConstant emptyConstant;
    if (!dynamicConstant)
        dynamicConstant = &emptyConstant;
    if (ok)
    {
        state.m_ControllerMemory = CreateControllerMemory(controllerConstant, avatar, set, *dynamicConstant, allocator);
        ok = state.m_ControllerMemory != nullptr;
    }
    if (ok)
    {
        state.m_Memory->m_ControllerMemory.Set(state.m_ControllerMemory);
        // Bound curve counts stop at a clip's last animated curve. Kept constant transform values
        // (they differ from the scene) are among the curves after it: the clips are sampled whole then.
        state.m_AnimationSetState =
            CreateAnimationSetState(set, state.m_ControllerBindings->m_AllTransformsAnimated, allocator);
        state.m_Scratch->m_ControllerScratch =
            CreateControllerScratch(controllerConstant, avatar, set, *dynamicConstant, allocator);
        state.m_Output->m_DynamicValues = CreateValueArray(*dynamicConstant, allocator);
        ok = state.m_AnimationSetState && state.m_Scratch->m_ControllerScratch && state.m_Output->m_DynamicValues &&
             CreateGotoStateInfos(*state.m_Input, controllerConstant, allocator);
    }
    if (ok)
    {
        InitializeBlendTreeDurations(controllerConstant, set, *state.m_ControllerMemory);
        return true;
    }
    // Not initialised: the controller's half goes, the avatar's stays.
    DestroyAnimationSetState(state.m_AnimationSetState, allocator);
    state.m_AnimationSetState = nullptr;
    if (state.m_Memory)
        state.m_Memory->m_ControllerMemory.Set(nullptr);
    DestroyControllerMemory(state.m_ControllerMemory, allocator);
    state.m_ControllerMemory = nullptr;
    AnimatorBindings::DestroyControllerBindings(state.m_ControllerBindings, allocator);
    state.m_ControllerBindings = nullptr;
    if (state.m_Scratch)
    {
        DestroyControllerScratch(state.m_Scratch->m_ControllerScratch, allocator);
        state.m_Scratch->m_ControllerScratch = nullptr;
    }
    if (state.m_Output)
    {
        DestroyValueArray(state.m_Output->m_DynamicValues, allocator);
        state.m_Output->m_DynamicValues = nullptr;
    }
    state.m_ControllerConstant = nullptr;
    return false;
}

void Animator::DestroyEvaluationRecords(AnimatorEvaluationState& state, memory::Allocator& allocator)
{
    DestroyAnimationSetState(state.m_AnimationSetState, allocator);
    // A compacted memory is one block holding the controller memory too: it goes as one.
    if (state.m_CompactedMemorySize == 0)
        DestroyControllerMemory(state.m_ControllerMemory, allocator);
    AnimatorBindings::DestroyControllerBindings(state.m_ControllerBindings, allocator);
    AnimatorBindings::DestroyAvatarBindings(state.m_AvatarBindings, allocator);
    if (state.m_Scratch)
        DestroyControllerScratch(state.m_Scratch->m_ControllerScratch, allocator);
    DestroyAnimatorOutput(state.m_Output, allocator);
    DestroyAnimatorInput(state.m_Input, allocator);
    DestroyAnimatorMemory(state.m_Memory, allocator);
    DestroyAnimatorScratch(state.m_Scratch, allocator);
    if (state.m_OwnsAvatarConstant)
        DestroyAvatarConstant(state.m_AvatarConstant, allocator);
    state = AnimatorEvaluationState();
}

void Animator::ClearEvaluationStateNow()
{
    // Users of the evaluated pose (skinned meshes) drop it first.
    EventList::InvokeEventCallbacks(*this, kEventAnimatorClearBindings);
    UnregisterBoundTransforms();
    DestroyEvaluationRecords(m_EvaluationState, m_Allocator);
    m_ParameterValues = nullptr;
    m_ParameterRemap = nullptr;
    m_ParameterRemapCount = 0;
    m_ClipList.clear();
    m_ControllerLink.Clear();
    m_AvatarLink.Clear();
    ResetSampleState();
}

void Animator::ResetSampleState()
{
    if (m_SamplingState.m_AvatarBindings)
        AnimatorBindings::UnregisterAvatarEvents(*m_SamplingState.m_AvatarBindings);
    if (m_SamplingState.m_ControllerBindings)
        AnimatorBindings::UnregisterControllerEvents(*m_SamplingState.m_ControllerBindings);
    m_SamplingState = AnimatorEvaluationState();
    m_SamplingAllocator.Reset();
}

// Nested animators bind transforms an outer one binds too: the later-bound one writes on the main
// thread, so two pose jobs never write one transform.
void Animator::RegisterBoundTransforms()
{
    UnregisterBoundTransforms();
    m_WritesPoseOnMainThread = false;
    const AnimatorBindings::AvatarBindings* avatar = m_EvaluationState.m_AvatarBindings;
    const AnimatorBindings::ControllerBindings* controller = m_EvaluationState.m_ControllerBindings;
    if (!controller)
        return;
    if (avatar)
    {
        for (uint32_t i = 0; i < avatar->m_TransformCount; ++i)
            if (avatar->m_Transforms[i])
                m_BoundTransforms.push_back(avatar->m_Transforms[i]);
        for (uint32_t i = 0; i < avatar->m_ExposedCount; ++i)
            if (avatar->m_Exposed[i].m_Transform)
                m_BoundTransforms.push_back(avatar->m_Exposed[i].m_Transform);
    }
    for (uint32_t i = 0; i < controller->m_TransformCurveCount; ++i)
        if (Object* target = controller->m_TransformCurves[i].targetObject)
            m_BoundTransforms.push_back(static_cast<Transform*>(target));
    std::sort(m_BoundTransforms.begin(), m_BoundTransforms.end());
    m_BoundTransforms.erase(std::unique(m_BoundTransforms.begin(), m_BoundTransforms.end()), m_BoundTransforms.end());
    for (Transform* transform : m_BoundTransforms)
    {
        int& users = s_BoundTransformUsers[transform];
        if (users > 0)
            m_WritesPoseOnMainThread = true;
        ++users;
    }
}

void Animator::UnregisterBoundTransforms()
{
    for (Transform* transform : m_BoundTransforms)
    {
        auto found = s_BoundTransformUsers.find(transform);
        if (found != s_BoundTransformUsers.end() && --found->second <= 0)
            s_BoundTransformUsers.erase(found);
    }
    m_BoundTransforms.clear();
}

// --------------------------------------------------------------------------------------- culling

void Animator::InitializeVisibilityCulling()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (!gameObject || !gameObject->IsActiveInHierarchy())
        return;
    ClearCullingRenderers();
    if (m_CullingMode != kCullingBasedOnRenderers)
    {
        m_Visible = true;
        return;
    }
    if (Transform* transform = GetTransformPtr())
        CollectRenderersRecursive(*transform);
    if (m_CullingRenderers.empty())
        m_Visible = false;
}

void Animator::CollectRenderersRecursive(Transform& transform)
{
    GameObject* owner = transform.GetGameObjectPtr();
    if (Component* found = owner ? owner->QueryComponentByDerivedClass(ClassID::Renderer) : nullptr)
    {
        Renderer* renderer = static_cast<Renderer*>(found);
        m_CullingRenderers.push_back(renderer);
        EventList::AddEventCallback(*renderer, &Animator::RendererVisibilityCallback, this);
    }
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        if (Transform* child = transform.GetChild(i))
            CollectRenderersRecursive(*child);
}

void Animator::ClearCullingRenderers()
{
    for (Renderer* renderer : m_CullingRenderers)
        EventList::RemoveEventCallback(*renderer, &Animator::RendererVisibilityCallback, this);
    m_CullingRenderers.clear();
}

void Animator::RendererVisibilityCallback(void* userData, Object* sender, int eventCode)
{
    Animator& animator = *static_cast<Animator*>(userData);
    switch (eventCode)
    {
        case kEventBecameVisible: animator.OnVisibilityChanged(true); return;
        case kEventWillDestroy:
        {
            std::vector<Renderer*>& renderers = animator.m_CullingRenderers;
            auto found = std::find(renderers.begin(), renderers.end(), static_cast<Renderer*>(sender));
            if (found != renderers.end())
            {
                *found = renderers.back();
                renderers.pop_back();
            }
        }
            // Visibility from the renderers left.
            [[fallthrough]];
        case kEventBecameInvisible:
        {
            bool any = false;
            for (Renderer* renderer : animator.m_CullingRenderers)
                any = any || renderer->IsVisibleInScene();
            animator.OnVisibilityChanged(any);
            return;
        }
        default: return;
    }
}

void Animator::OnVisibilityChanged(bool visible)
{
    const bool becameVisible = visible && !m_Visible;
    m_Visible = visible;
    TimeManager* time = GetTimeManagerPtr();
    if (!becameVisible || !IsWorldPlaying() || !GetIsInManagerList() || !time || time->GetDeltaTime() == 0.0f ||
        !EnsureEvaluationState())
        return;
    // Catch up at once: a post pass for an animator that evaluated before, both passes otherwise.
    AnimatorMemory& memory = *m_EvaluationState.m_Memory;
    const bool firstEval = memory.m_FirstEval;
    memory.m_FirstEval = true;
    memory.m_SkeletonPoseOutputReady = false;
    const float delta = m_UpdateMode == kUpdateAnimatePhysics ? time->GetFixedDeltaTime() : time->GetDeltaTime();
    Animator* self = this;
    UpdateAnimators(&self, 1, delta, firstEval, true, 0.0f);
}

void Animator::OnRendererAdded(Component& component)
{
    if (component.IsDerivedFromClassID(ClassID::Renderer))
        InitializeVisibilityCulling();
}

// ----------------------------------------------------------------------------------- the passes

void Animator::UpdateAnimators(Animator* const* animators, int count, float deltaTime, bool prePass, bool postPass,
                               float unscaledDeltaTime)
{
    if (count <= 0)
        return;
    PassScope scope;
    std::vector<Animator*> list;
    list.reserve(size_t(count));
    auto ready = [&list]() {
        std::vector<Animator*> result;
        result.reserve(list.size());
        for (Animator* animator : list)
            if (animator->IsPassReady())
                result.push_back(animator);
        return result;
    };
    if (prePass)
    {
        for (int i = 0; i < count; ++i)
            if (animators[i]->EnsureEvaluationState())
                list.push_back(animators[i]);
        for (Animator* animator : list)
            animator->PrepareFrameInput(animator->EffectiveDelta(deltaTime, unscaledDeltaTime));
        RunJobGroup(ready(), &Animator::EvaluateJobFunction);
        for (Animator* animator : list)
            if (animator->IsPassReady())
                animator->FireAnimationEvents();
        for (Animator* animator : list)
            if (animator->IsPassReady())
                animator->ApplyRootMotion();
    }
    if (postPass)
    {
        list.clear();
        for (int i = 0; i < count; ++i)
            if (animators[i]->EnsureEvaluationState() && animators[i]->m_Visible)
                list.push_back(animators[i]);
        std::vector<Animator*> workers, mainThread;
        for (Animator* animator : list)
        {
            animator->m_EvaluationState.m_Scratch->m_ControllerScratch->m_WritePose = true;
            // Root motion moves the game object itself: its own curves do not.
            const AvatarConstant& avatar = *animator->m_EvaluationState.m_AvatarConstant;
            animator->m_PoseWriteExcluded =
                animator->m_ApplyRootMotion && AvatarHasMotion(avatar) ? animator->GetTransformPtr() : nullptr;
            (animator->m_WritesPoseOnMainThread ? mainThread : workers).push_back(animator);
        }
        std::vector<Animator*> humans;
        uint32_t maxLayers = 0;
        for (Animator* animator : list)
            if (animator->IsHumanConstant() && animator->m_EvaluationState.m_ControllerConstant)
            {
                humans.push_back(animator);
                animator->m_EvaluationState.m_Scratch->m_ControllerScratch->m_IKPass = true;
                maxLayers = std::max(maxLayers, animator->m_EvaluationState.m_ControllerConstant->m_LayerCount);
            }
        const auto readyOf = [](const std::vector<Animator*>& from) {
            std::vector<Animator*> ready;
            for (Animator* animator : from)
                if (animator->IsPassReady())
                    ready.push_back(animator);
            return ready;
        };
        // The humans' stages and their workers' pose writes run as one job per human; the writes of
        // the humans that write on the main thread follow the group.
        const auto humanStages = [&](JobFunction stages) {
            const std::vector<Animator*> ready = readyOf(humans);
            RunJobGroup(ready, stages);
            for (Animator* animator : ready)
                if (animator->m_WritesPoseOnMainThread && animator->IsPassReady())
                    animator->WritePoseJob();
        };
        std::vector<Animator*> otherWorkers, otherMain;
        for (Animator* animator : workers)
            if (std::find(humans.begin(), humans.end(), animator) == humans.end())
                otherWorkers.push_back(animator);
        for (Animator* animator : mainThread)
            if (std::find(humans.begin(), humans.end(), animator) == humans.end())
                otherMain.push_back(animator);
        humanStages(&Animator::HumanStagesJobFunction);
        // One IK pass per layer that asks for it: scripts set goals in "OnAnimatorIK", then the
        // IK stage solves them and the pose is written again.
        for (uint32_t layer = 0; layer < maxLayers; ++layer)
        {
            // A layer index without an IK pass on any human would run a group of jobs that do nothing.
            bool anyPass = false;
            for (Animator* animator : readyOf(humans))
            {
                const ControllerConstant& controller = *animator->m_EvaluationState.m_ControllerConstant;
                const LayerConstant* constant =
                    layer < controller.m_LayerCount ? controller.m_LayerArray.Get()[layer].Get() : nullptr;
                const bool flag = constant && constant->m_IKPass;
                if (flag)
                    animator->SendOnAnimatorIK(int(layer));
                if (!animator->IsPassReady())
                    continue;
                ControllerScratch& scratch = *animator->m_EvaluationState.m_Scratch->m_ControllerScratch;
                scratch.m_IKPass = flag;
                scratch.m_WritePose = flag;
                anyPass = anyPass || flag;
            }
            if (anyPass)
                humanStages(&Animator::HumanIKAndWriteJobFunction);
        }
        RunJobGroup(otherWorkers, &Animator::WritePoseJobFunction);
        for (Animator* animator : otherMain)
            if (animator->IsPassReady())
                animator->WritePoseJob();
        for (Animator* animator : list)
            if (animator->IsPassReady())
                animator->FinishPostPass(deltaTime, animator->EffectiveDelta(deltaTime, unscaledDeltaTime));
    }
}

bool Animator::IsInPlaybackMode() const
{
    return m_RecorderMode == kRecorderPlayback || (m_RecorderMode == kRecorderRecording && m_Speed < 0.0f);
}

void Animator::PrepareFrameInput(float deltaTime)
{
    AnimatorInput& input = *m_EvaluationState.m_Input;
    if (m_RecorderMode == kRecorderRecording && m_Speed < 0.0f)
        SeekPlayback(m_PlaybackTime + deltaTime * m_Speed);
    else
        input.m_DeltaTime = deltaTime * m_Speed;
    if (IsInPlaybackMode())
    {
        input.m_DeltaTime = m_PendingPlaybackDelta;
        m_PendingPlaybackDelta = 0.0f;
    }
    // The pose writes leave the root to root motion when it is applied; decided here, on the main
    // thread, for the job.
}

void* Animator::EvaluateJobFunction(void* animator)
{
    static_cast<Animator*>(animator)->EvaluateJob();
    return nullptr;
}

void* Animator::WritePoseJobFunction(void* animator)
{
    static_cast<Animator*>(animator)->WritePoseJob();
    return nullptr;
}

void Animator::EvaluateJob()
{
    AnimatorEvaluationState& state = m_EvaluationState;
    m_DeltaPosition = Vector3f(0, 0, 0);
    m_DeltaRotation = Quaternionf(0, 0, 0, 1);
    EvaluateController(state.m_AvatarConstant, *state.m_Input, state.m_Output, *state.m_Memory, *state.m_Scratch,
                       state.m_ControllerConstant);
    EvaluateAvatarLayers(*state.m_ControllerBindings->m_EvaluationConstant, *state.m_Input, *state.m_Output,
                         *state.m_Memory, *state.m_Scratch, *state.m_AnimationSetState);
    const AvatarConstant& avatar = *state.m_AvatarConstant;
    const bool human = AvatarIsHuman(avatar);
    if ((!human && !AvatarHasRootMotionNode(avatar)) || !state.m_Output->m_Motion)
        return;
    RootMotionRecord& motion = *state.m_Output->m_Motion;
    const float humanScale = human ? GetHumanScale() : 1.0f;
    if (human)
    {
        motion.m_TargetX.t = Kinemor::float4(motion.m_TargetX.t.x * humanScale, motion.m_TargetX.t.y * humanScale,
                                             motion.m_TargetX.t.z * humanScale, 0.0f);
        UpdateTargetMatching();
        m_CompleteMatch = false;
    }
    const xform& avatarX = state.m_Memory->m_AvatarX;
    const float4 q = NormalizeRootRotation(avatarX.q);
    const float4 scaled = Kinemor::mul(motion.m_DX.t, avatarX.s);
    const float4 delta =
        Kinemor::rot(q, Kinemor::float4(scaled.x * humanScale, scaled.y * humanScale, scaled.z * humanScale, 0.0f));
    m_DeltaPosition = ToVector3(delta);
    m_DeltaRotation = ToQuaternion(NormalizeRootRotation(motion.m_DX.q));
    IntegrateAvatarX(avatar, *state.m_Input, *state.m_Output, *state.m_Memory);
    if (!human)
        return;
    // The matching target and the pivot in world space.
    const xform& moved = state.m_Memory->m_AvatarX;
    const float4 target = Kinemor::add(moved.t, Kinemor::rot(moved.q, Kinemor::mul(moved.s, motion.m_TargetX.t)));
    m_TargetPosition = ToVector3(target);
    m_TargetRotation = ToQuaternion(Kinemor::normalize(Kinemor::qmul(moved.q, motion.m_TargetX.q)));
    const float4 pivot =
        Kinemor::add(moved.t, Kinemor::rot(moved.q, Kinemor::mul(moved.s, state.m_Memory->m_Pivot)));
    m_PivotPosition = ToVector3(pivot);
}

void Animator::UpdateTargetMatching()
{
    AnimatorEvaluationState& state = m_EvaluationState;
    const ControllerConstant* controller = state.m_ControllerConstant;
    AnimatorStateInfo info;
    const bool hasState = controller && controller->m_LayerCount > 0 && GetAnimatorStateInfo(0, true, info);
    const bool inTransition = controller && controller->m_LayerCount > 0 && IsInTransition(0);
    // A match whose state has ended (a transition, or another state) completes now.
    if (m_MatchStartTime >= 0.0f && (inTransition || (info.nameHash != m_MatchedState && info.pathHash != m_MatchedState)))
        m_CompleteMatch = true;
    if (m_MatchStartTime < 0.0f)
        return;
    const float t = hasState ? info.normalizedTime : 0.0f;
    const float d = hasState ? info.length : 1.0f;
    if (t < m_MatchStartTime)
        return;
    const AnimatorInput& input = *state.m_Input;
    const float f = TargetMatchingFraction(input.m_DeltaTime, d, t, input.m_TargetNormalizedTime, m_CompleteMatch);
    RootMotionRecord& motion = *state.m_Output->m_Motion;
    xform target = motion.m_TargetX;
    const int32_t index = input.m_TargetIndex;
    if (m_CompleteMatch && state.m_Output->m_HumanPose)
    {
        const HumanPose& pose = *state.m_Output->m_HumanPose;
        target = index == 1 ? pose.m_RootX : index >= 2 && index <= 5 ? pose.m_GoalArray[index - 2].m_X : xform();
    }
    if (index >= 2 && index <= 5)
        target.q = Kinemor::normalize(Kinemor::qmul(target.q, HumanGetGoalOrientationOffset(uint32_t(index - 2))));
    TargetMatch match;
    match.m_Position = ToFloat4(m_MatchPosition, 0.0f);
    match.m_Rotation = ToFloat4(m_MatchRotation);
    match.m_PositionWeight = ToFloat4(m_MatchPositionWeight, 0.0f);
    match.m_RotationWeight = m_MatchRotationWeight;
    ApplyTargetMatching(motion.m_DX, state.m_Memory->m_AvatarX, GetHumanScale(), target, match, f);
    if (f >= 1.0f)
    {
        m_MatchStartTime = -1.0f;
        m_MatchedState = -1;
    }
}

void* Animator::HumanStagesJobFunction(void* animator)
{
    Animator& self = *static_cast<Animator*>(animator);
    self.EvaluateHumanPoseJob();
    return HumanIKAndWriteJobFunction(animator);
}

void* Animator::HumanIKAndWriteJobFunction(void* animator)
{
    Animator& self = *static_cast<Animator*>(animator);
    self.IKJob();
    if (!self.m_WritesPoseOnMainThread)
        self.WritePoseJob();
    return nullptr;
}

void Animator::EvaluateHumanPoseJob()
{
    AnimatorEvaluationState& state = m_EvaluationState;
    EvaluateHumanSkeletonPose(*state.m_AvatarConstant, *state.m_Input, *state.m_Output, *state.m_Memory,
                              *state.m_Scratch, state.m_ControllerConstant);
}

void Animator::IKJob()
{
    AnimatorEvaluationState& state = m_EvaluationState;
    ControllerScratch* scratch = state.m_Scratch->m_ControllerScratch;
    if (!scratch || !scratch->m_IKPass)
        return;
    EvaluateHumanGoals(*state.m_AvatarConstant, *state.m_Input, *state.m_Output, *state.m_Memory, *state.m_Scratch,
                       state.m_ControllerConstant);
    HumanPoseToAvatarPose(*state.m_AvatarConstant, *state.m_Input, *state.m_Output, *state.m_Memory, *state.m_Scratch,
                          state.m_ControllerConstant);
}

void Animator::SendOnAnimatorIK(int layer)
{
    GameObject* gameObject = GetGameObjectPtr();
    if (!gameObject || !(gameObject->GetMessageMask() & kAnimatorIKMask))
        return;
    MessageData data(kMessageParamInt, intptr_t(layer));
    gameObject->SendMessage(Messages::OnAnimatorIK, data);
}

void Animator::FireAnimationEvents()
{
    const ControllerScratch* evaluated = m_EvaluationState.m_Scratch->m_ControllerScratch;
    if (!m_FireEvents || !evaluated || evaluated->m_EvaluatedClipCount == 0)
        return;
    for (uint32_t i = 0; IsPassReady(); ++i)
    {
        const ControllerScratch* scratch = m_EvaluationState.m_Scratch->m_ControllerScratch;
        if (!scratch || i >= scratch->m_EvaluatedClipCount)
            break;
        const EvaluatedClip record = scratch->m_EvaluatedClips[i];
        if (record.m_ClipIndex < 0 || size_t(record.m_ClipIndex) >= m_ClipList.size())
            continue;
        AnimationClip* clip = m_ClipList[size_t(record.m_ClipIndex)].Get();
        if (!clip || !clip->HasEvents())
            continue;
        if (record.m_Backwards)
            clip->FireAnimationEvents(record.m_EndTime, record.m_StartTime, *this);
        else
            clip->FireAnimationEvents(record.m_StartTime, record.m_EndTime, *this);
    }
}

void Animator::ApplyRootMotion()
{
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = GetTransformPtr();
    if (!gameObject || !transform)
        return;
    const AvatarConstant& avatar = *m_EvaluationState.m_AvatarConstant;
    const bool noRootMotion = !AvatarIsHuman(avatar) && avatar.m_RootMotionBoneIndex == -1;
    auto writeRootCurves = [this, transform]() {
        const AnimatorBindings::ControllerBindings& bindings = *m_EvaluationState.m_ControllerBindings;
        if (bindings.m_RootTransform.HasBoundCurves())
            AnimatorBindings::SetRootTransformValues(bindings.m_RootTransform, *m_EvaluationState.m_Output->m_DynamicValues,
                                                     *transform);
    };
    if (IsInPlaybackMode())
    {
        if (!m_ApplyRootMotion || noRootMotion)
            writeRootCurves();
        else
            transform->SetPositionAndRotationFromAnimation(GetRootPosition(), GetRootRotation());
        return;
    }
    if (gameObject->GetMessageMask() & kAnimatorMoveMask)
    {
        MessageData data;
        gameObject->SendMessage(Messages::OnAnimatorMove, data);
    }
    else if (!m_ApplyRootMotion || noRootMotion)
        writeRootCurves();
    else
        ApplyBuiltinRootMotion();
    // Scripts and physics may have moved the body: the next frame goes on from where it is.
    if (AnimatorMemory* memory = m_EvaluationState.m_Memory)
        if (Transform* own = GetTransformPtr())
        {
            memory->m_AvatarX.t = ToFloat4(own->GetPosition(), 0.0f);
            memory->m_AvatarX.q = ToFloat4(own->GetRotation());
        }
}

void Animator::ApplyBuiltinRootMotion()
{
    GameObject& gameObject = GetGameObject();
    RootMotionData data;
    data.deltaPosition = m_DeltaPosition;
    data.targetRotation = GetRootRotation();
    data.gravityWeight = GetGravityWeight();
    data.didApply = false;
    MessageData message(kMessageParamAnimatorMove, reinterpret_cast<intptr_t>(&data));
    gameObject.SendMessage(Messages::OnAnimatorMoveBuiltin, message);
    if (data.didApply)
        return;
    if (Transform* transform = GetTransformPtr())
        transform->SetPositionAndRotationFromAnimation(GetRootPosition(), data.targetRotation);
}

void Animator::WritePoseJob()
{
    AnimatorEvaluationState& state = m_EvaluationState;
    ControllerScratch& scratch = *state.m_Scratch->m_ControllerScratch;
    if (!scratch.m_WritePose)
        return;
    scratch.m_WritePose = false;
    const AvatarConstant& avatar = *state.m_AvatarConstant;
    const AnimatorBindings::ControllerBindings& bindings = *state.m_ControllerBindings;
    const ValueArray& values = *state.m_Output->m_DynamicValues;
    if (m_HasTransformHierarchy)
    {
        if (AvatarIsHuman(avatar) && state.m_Output->m_SkeletonPose && state.m_AvatarBindings)
            AnimatorBindings::SetTransformsFromSkeletonPose(*state.m_AvatarBindings, *state.m_Output->m_SkeletonPose);
        AnimatorBindings::SetTransformValues(bindings.m_TransformCurves, bindings.m_TransformCurveCount, values,
                                             m_PoseWriteExcluded);
        return;
    }
    const Skeleton* skeleton = avatar.m_AvatarSkeleton.Get();
    SkeletonPose* pose = state.m_Output->m_SkeletonPose;
    const SkeletonPose* defaultPose = avatar.m_DefaultPose.Get();
    const AnimatorBindings::EvaluationConstant& evaluation = *bindings.m_EvaluationConstant;
    if (!skeleton || skeleton->m_Count == 0 || !pose || !defaultPose || !evaluation.m_SkeletonBindings)
        return;
    const bool human = AvatarIsHuman(avatar);
    SkeletonPoseFromValues(*skeleton, *defaultPose, values, evaluation.m_SkeletonBindings, *pose,
                           human ? avatar.m_HumanSkeletonReverseIndexArray.Get() : nullptr, 1);
    if (avatar.m_Human.IsNull() || !human)
        pose->m_X.Get()[0] = state.m_Memory->m_AvatarX;
    PoseLocalToGlobal(*skeleton, *pose, *pose);
    state.m_Memory->m_SkeletonPoseOutputReady = true;
}

void Animator::FinishPostPass(float deltaTime, float effectiveDelta)
{
    AnimatorEvaluationState& state = m_EvaluationState;
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = GetTransformPtr();
    if (gameObject && transform && gameObject->IsActiveInHierarchy())
    {
        const AnimatorBindings::ControllerBindings& bindings = *state.m_ControllerBindings;
        if (m_HasTransformHierarchy)
            AnimatorBindings::NotifyTransformsChanged(*transform, bindings, *state.m_AvatarBindings, true);
        else if (state.m_AvatarConstant && state.m_Memory->m_SkeletonPoseOutputReady && state.m_Output->m_SkeletonPose)
            AnimatorBindings::SetExposedTransformsFromGlobalPose(*state.m_AvatarBindings, *state.m_Output->m_SkeletonPose);
        AnimatorBindings::SetGenericFloatValues(bindings, *state.m_Output->m_DynamicValues);
        AnimatorBindings::SetGenericPPtrValues(bindings, *state.m_Output->m_DynamicValues);
        RecordFrame(effectiveDelta);
        if (deltaTime != 0.0f && state.m_Memory)
            state.m_Memory->m_FirstEval = false;
    }
}

// ------------------------------------------------------------------------------------- sampling

int Animator::SampleClip(AnimationClip& clip, float time)
{
    if (clip.GetAnimationType() != AnimationClip::kGeneric && clip.GetAnimationType() != AnimationClip::kHumanoid)
        return 0;
    ResetSampleState();
    AnimatorEvaluationState& state = m_SamplingState;
    memory::Allocator& allocator = m_SamplingAllocator;
    const Avatar* avatar = m_Avatar.Get();
    AvatarConstant* avatarConstant = avatar ? const_cast<Avatar*>(avatar)->GetAvatarConstant() : nullptr;
    int result = 0;
    const ClipMuscleConstant* muscle = clip.GetMuscleClip();
    Transform* own = GetTransformPtr();
    if (own && (!muscle || muscle->m_Clip.IsNull()))
    {
        // A clip without curves puts a human into its rest pose: a reset pose at the identity root.
        if (avatarConstant && AvatarIsHuman(*avatarConstant) && BuildAvatarState(avatarConstant, allocator, state) &&
            state.m_Output->m_HumanPose && state.m_Scratch->m_HumanLocalPose && state.m_AvatarBindings)
        {
            HumanPose rest;
            HumanPose* work = state.m_Output->m_HumanPose;
            ConstructHumanPose(work);
            RetargetHumanPoseToSkeleton(*avatarConstant->m_Human.Get(), rest, nullptr, xform(), *work,
                                        *state.m_Scratch->m_HumanLocalPose, *state.m_Scratch->m_HumanGlobalPose);
            HumanPoseToAvatarPose(*avatarConstant, *state.m_Input, *state.m_Output, *state.m_Memory, *state.m_Scratch,
                                  nullptr);
            if (state.m_Output->m_SkeletonPose)
                AnimatorBindings::SetTransformsFromSkeletonPose(*state.m_AvatarBindings, *state.m_Output->m_SkeletonPose);
            const uint32_t changed = state.m_AvatarBindings->m_ChangedMask & 0x7FFFFFFFu;
            if (changed)
                own->SendTransformChanged(int(changed));
        }
        ResetSampleState();
        return 0;
    }
    if (own && muscle && !muscle->m_Clip.IsNull() && BuildAvatarState(avatarConstant, allocator, state))
    {
        // A one-state controller playing the clip.
        const uint32_t nameHash = ComputeCRC32(clip.GetName());
        BlendTreeConstant* tree = CreateBlendTreeConstant(0, allocator);
        BlendTreeConstant* trees[1] = {tree};
        StateConstant* stateConstant =
            tree ? CreateStateConstant(nullptr, 0, 1.0f, true, false, 0.0f, trees, 1, nameHash, nameHash, 0, false,
                                       allocator)
                 : nullptr;
        StateConstant* states[1] = {stateConstant};
        StateMachineConstant* machine =
            stateConstant ? CreateStateMachineConstant(states, 1, 0, nullptr, 0, 1, allocator) : nullptr;
        LayerConstant* layer = machine ? CreateLayerConstant(0, 0, allocator) : nullptr;
        LayerConstant* layers[1] = {layer};
        StateMachineConstant* machines[1] = {machine};
        ValueArrayConstant* emptyValues = layer ? memory::New<ValueArrayConstant>(allocator) : nullptr;
        ValueArray* emptyDefaults = emptyValues ? CreateValueArray(*emptyValues, allocator) : nullptr;
        ControllerConstant* controller =
            emptyDefaults ? CreateControllerConstant(1, layers, 1, machines, emptyValues, emptyDefaults, allocator)
                          : nullptr;
        std::vector<PPtr<AnimationClip>> clips(1, PPtr<AnimationClip>(&clip));
        AnimationSetBindings* setBindings = controller ? AnimationSetBindings::Create(controller, clips, allocator) : nullptr;
        if (setBindings && setBindings->m_AnimationSet && BuildControllerState(*controller, *setBindings, allocator, state))
        {
            const AnimatorBindings::ControllerBindings& bindings = *state.m_ControllerBindings;
            const AnimatorBindings::EvaluationConstant& evaluation = *bindings.m_EvaluationConstant;
            const AnimationSet& set = *setBindings->m_AnimationSet;
            AnimationSetState& setState = *state.m_AnimationSetState;
            ValueArray& values = *state.m_Output->m_DynamicValues;
            const ValueArrayConstant* dynamicConstant = evaluation.m_DynamicValuesConstant;
            ValueArrayMask* mask = dynamicConstant ? CreateValueArrayMask(*dynamicConstant, allocator) : nullptr;
            const SkeletonPose* humanPose = nullptr;
            if (set.m_LayerCount > 0 && set.m_ClipCount[0] > 0 && set.m_ClipArray[0] && setState.m_ClipMemories[0][0] &&
                setState.m_ClipOutput && mask && evaluation.m_DynamicValuesDefault)
            {
                const AnimationSetEntry& slot = set.m_ClipArray[0][0];
                Kinemor::SampleClip(*muscle->m_Clip.Get(), *setState.m_ClipMemories[0][0], time, *setState.m_ClipOutput);
                SetValueArrayMask(*mask, 1);
                ValuesFromClip(*evaluation.m_DynamicValuesDefault, *setState.m_ClipOutput, slot, set.m_IntegerStride,
                               values, *mask);
                AnimatorOutput& output = *state.m_Output;
                if (AvatarIsHuman(*state.m_AvatarConstant) && output.m_BodyHumanPose && output.m_HumanPose)
                {
                    // The human pose of the clip on the skeleton, without IK.
                    HumanPoseFromValues(*muscle, setState.m_ClipOutput->m_Values.Get(), *output.m_BodyHumanPose,
                                        setState.m_ClipOutput->m_Count);
                    HumanPoseCopy(*output.m_HumanPose, *output.m_BodyHumanPose);
                    EvaluateHumanSkeletonPose(*state.m_AvatarConstant, *state.m_Input, output, *state.m_Memory,
                                              *state.m_Scratch, controller);
                    HumanPoseToAvatarPose(*state.m_AvatarConstant, *state.m_Input, output, *state.m_Memory,
                                          *state.m_Scratch, controller);
                    humanPose = output.m_SkeletonPose;
                }
            }
            else if (evaluation.m_DynamicValuesDefault)
                ValueArrayCopy(*evaluation.m_DynamicValuesDefault, values);
            if (dynamicConstant && controller->m_Values.Get() && state.m_ControllerMemory->m_Values.Get())
                CopyCurveDrivenParameters(*dynamicConstant, values, *controller->m_Values.Get(),
                                          *state.m_ControllerMemory->m_Values.Get(), set.m_ParameterRemap,
                                          set.m_ParameterCount);
            if (humanPose)
                AnimatorBindings::SetTransformsFromSkeletonPose(*state.m_AvatarBindings, *humanPose);
            if (m_HasTransformHierarchy)
                AnimatorBindings::SetTransformValues(bindings.m_TransformCurves, bindings.m_TransformCurveCount, values,
                                                     nullptr);
            AnimatorBindings::NotifyTransformsChanged(*own, bindings, *state.m_AvatarBindings, m_HasTransformHierarchy);
            AnimatorBindings::SetGenericFloatValues(bindings, values);
            AnimatorBindings::SetGenericPPtrValues(bindings, values);
            result = 1;
        }
    }
    // The sampling records go at once: the allocator is released whole.
    ResetSampleState();
    return result;
}

// --------------------------------------------------------------------------------------- hashes

int32_t Animator::StringToHash(const char* name)
{
    if (!name || !*name)
        return 0;
    return int32_t(ComputeCRC32(name));
}
