#pragma once

// Class 95: plays a state-machine controller on its game object, through an avatar when it has
// one. It owns the runtime records it evaluates with (built from the avatar and controller
// constants), its binding sets, the renderers it culls by, root-motion results and the parameter
// and layer state scripts drive. The animator manager (AnimatorManager.h) runs its batch update
// from the player loop: the pre pass evaluates every animator of a list on worker jobs, then fires
// clip events and applies root motion on the main thread; the post pass writes the evaluated poses
// and properties. Everything but the evaluation and pose-writing jobs runs on the main thread.

#include "Runtime/Animator/AnimatorBindings.h"
#include "Runtime/Animator/AnimatorRuntime.h"
#include "Runtime/Animator/AvatarPlayback.h"
#include "Runtime/Animator/Kinemor/Memory.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Persistence/UserList.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

class AnimationClip;
class Avatar;
class Renderer;
class RuntimeAnimatorController;
class Transform;

// The records one evaluation runs on: the avatar constant (owned here only when the owns flag is
// set), the per-animator runtime records, the controller constant (the controller's) and the two
// binding sets.
struct AnimatorEvaluationState
{
    AvatarConstant* m_AvatarConstant = nullptr;
    AnimatorInput* m_Input = nullptr;
    AnimatorOutput* m_Output = nullptr;
    AnimatorMemory* m_Memory = nullptr;
    AnimatorScratch* m_Scratch = nullptr;
    const ControllerConstant* m_ControllerConstant = nullptr;
    ControllerMemory* m_ControllerMemory = nullptr;
    AnimationSetState* m_AnimationSetState = nullptr;
    AnimatorBindings::ControllerBindings* m_ControllerBindings = nullptr;
    AnimatorBindings::AvatarBindings* m_AvatarBindings = nullptr;
    int32_t m_CompactedMemorySize = 0;
    bool m_OwnsAvatarConstant = false;
};

// The result codes of parameter access.
enum AnimatorParameterResult
{
    kParameterOK = 0,
    kParameterTypeMismatch = 1,
    kParameterDoesNotExist = 2,
    kAnimatorNotInitialized = 3,
    kParameterIsControlledByCurve = 4,
    kAnimatorInPlaybackMode = 5
};

// The records state and transition queries fill (all zero when a query fails).
struct AnimatorStateInfo
{
    int32_t nameHash = 0;
    int32_t pathHash = 0;
    float normalizedTime = 0.0f;
    float length = 0.0f;
    int32_t tagHash = 0;
    int32_t loop = 0;
};

struct AnimatorTransitionInfo
{
    int32_t nameHash = 0;
    int32_t userNameHash = 0;
    float normalizedTime = 0.0f;
};

struct AnimationClipWeight
{
    PPtr<AnimationClip> clip;
    float weight = 0.0f;
};

class Animator : public Behaviour
{
    VOREL_OBJECT_CLASS(Animator, Behaviour)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    enum UpdateMode
    {
        kUpdateNormal = 0,
        kUpdateAnimatePhysics = 1,
        kUpdateUnscaledTime = 2
    };
    enum CullingMode
    {
        kCullingAlwaysAnimate = 0,
        kCullingBasedOnRenderers = 1
    };
    enum RecorderMode
    {
        kRecorderOff = 0,
        kRecorderPlayback = 1,
        kRecorderRecording = 2
    };
    // The block size of the sampling allocator.
    static const size_t kSamplingBlockSize = 262144;

    Animator(MemoryLabel label, ObjectCreationMode mode);
    ~Animator() override;

    // Registers the message handlers, builds the name-hash table, creates the animator manager.
    static void InitializeClass();
    static void CleanupClass();
    // The five message handlers of the class (the class start-up registers them).
    static void RegisterMessageHandlers();

    void Reset() override;
    void AfterLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override {}
    void Deactivate(int operation) override;
    void AddToManager() override;
    void RemoveFromManager() override;
    virtual void OnTransformChanged(int flags);

    // ---- the manager's side
    // Evaluates the animators (pre pass: controller, layers, root-motion integration on jobs, then
    // events and root motion on the main thread; post pass: pose writes on jobs, then notifications
    // and property writes). The effective delta of an animator is unscaledDeltaTime in update mode
    // 2, deltaTime otherwise.
    static void UpdateAnimators(Animator* const* animators, int count, float deltaTime, bool prePass, bool postPass,
                                float unscaledDeltaTime);
    bool HasController() const;
    int GetNormalListIndex() const { return m_NormalListIndex; }
    int GetFixedListIndex() const { return m_FixedListIndex; }
    void SetNormalListIndex(int index) { m_NormalListIndex = index; }
    void SetFixedListIndex(int index) { m_FixedListIndex = index; }
    bool GetIsInManagerList() const { return m_NormalListIndex != -1 || m_FixedListIndex != -1; }

    // ---- assets and rebinding
    Avatar* GetAvatar() const;
    void SetAvatar(Avatar* avatar);
    RuntimeAnimatorController* GetRuntimeAnimatorController() const;
    void SetRuntimeAnimatorController(RuntimeAnimatorController* controller);
    void Rebind();
    // Both passes on this animator alone, in or out of a manager list, enabled or not.
    void Update(float deltaTime);

    // ---- settings
    int GetCullingMode() const { return m_CullingMode; }
    void SetCullingMode(int mode);
    // The stored mode; a value the animator does not know works as mode 0.
    int GetUpdateMode() const { return m_UpdateMode; }
    void SetUpdateMode(int mode);
    bool GetApplyRootMotion() const { return m_ApplyRootMotion; }
    void SetApplyRootMotion(bool apply) { m_ApplyRootMotion = apply; }
    float GetSpeed() const { return m_Speed; }
    void SetSpeed(float speed) { m_Speed = speed; }
    bool GetHasTransformHierarchy() const { return m_HasTransformHierarchy; }
    bool GetLogWarnings() const { return m_LogWarnings; }
    void SetLogWarnings(bool log) { m_LogWarnings = log; }
    bool GetFireEvents() const { return m_FireEvents; }
    void SetFireEvents(bool fire) { m_FireEvents = fire; }
    bool IsVisible() const { return m_Visible; }

    // ---- avatar queries
    bool IsHuman() const;
    bool GetIsOptimizable() const;
    bool GetHasRootMotion() const;
    float GetHumanScale() const;
    float GetLeftFeetBottomHeight() const;
    float GetRightFeetBottomHeight() const;
    Vector3f GetDeltaPosition() const { return m_DeltaPosition; }
    Quaternionf GetDeltaRotation() const { return m_DeltaRotation; }
    Vector3f GetRootPosition() const;
    void SetRootPosition(const Vector3f& position);
    Quaternionf GetRootRotation() const;
    void SetRootRotation(const Quaternionf& rotation);
    float GetGravityWeight() const;
    bool GetLayersAffectMassCenter() const;
    void SetLayersAffectMassCenter(bool value);
    bool GetStabilizeFeet() const;
    void SetStabilizeFeet(bool value);
    float GetFeetPivotActive() const;
    void SetFeetPivotActive(float value);
    float GetPivotWeight() const;
    Vector3f GetPivotPosition() const { return m_PivotPosition; }
    Vector3f GetTargetPosition() const { return m_TargetPosition; }
    Transform* GetAvatarRoot() const;
    bool IsBoneTransform(const Transform* transform) const;
    Transform* GetBoneTransform(int humanBoneID) const;
    // The live avatar constant, building the evaluation state first when its memory is missing.
    const AvatarConstant* GetAvatarConstant();
    // The evaluated skeleton pose once a post pass has made it ready; null otherwise.
    const Kinemor::SkeletonPose* GetSkeletonPoseOutput() const;

    // Poses the hierarchy from an animator clip at time: 1 when sampled, 0 when the caller samples
    // the clip itself (legacy clips; a clip without muscle clip).
    int SampleClip(AnimationClip& clip, float time);

    // ---- evaluation state (main thread)
    bool IsInitialized() const { return m_EvaluationState.m_Memory && m_EvaluationState.m_ControllerMemory; }
    void BuildEvaluationState();
    void ClearEvaluationState();
    bool EnsureEvaluationState();
    const AnimatorEvaluationState& GetEvaluationState() const { return m_EvaluationState; }
    const AnimatorEvaluationState& GetSamplingState() const { return m_SamplingState; }
    // Set when a transform this animator binds is bound by another animator too: its pose writes
    // then run on the main thread after the job group instead of on a worker.
    bool WritesPoseOnMainThread() const { return m_WritesPoseOnMainThread; }

    // ---- culling
    void InitializeVisibilityCulling();
    void ClearCullingRenderers();
    const std::vector<Renderer*>& GetCullingRenderers() const { return m_CullingRenderers; }
    void OnVisibilityChanged(bool visible);
    void OnRendererAdded(Component& component);
    void UpdateManagerMembership();

    // ---- parameters (result codes; nothing is logged)
    int SetFloat(int32_t hash, float value);
    int SetInteger(int32_t hash, int32_t value);
    int SetBool(int32_t hash, bool value);
    int SetTrigger(int32_t hash);
    int ResetTrigger(int32_t hash);
    int SetFloatDamp(int32_t hash, float target, float dampTime, float deltaTime);
    int GetFloat(int32_t hash, float& value) const;
    int GetInteger(int32_t hash, int32_t& value) const;
    int GetBool(int32_t hash, bool& value) const;
    int IsParameterControlledByCurve(int32_t hash) const;
    // Composes the code's warning for the name and logs it once per animator and name while log
    // warnings is set; codes 0, 3 and 5 are never reported.
    void ReportParameterError(int code, const std::string& name);
    void ReportParameterErrorByHash(int code, int32_t hash);
    // The text of a code's warning ("" for a code that is not reported).
    static std::string ParameterErrorText(int code, const std::string& name);

    // ---- layers and states
    int GetLayerCount() const;
    std::string GetLayerName(int layer) const;
    float GetLayerWeight(int layer) const;
    void SetLayerWeight(int layer, float weight);
    bool GetAnimatorStateInfo(int layer, bool current, AnimatorStateInfo& info) const;
    bool GetAnimatorTransitionInfo(int layer, AnimatorTransitionInfo& info) const;
    bool GetAnimationClipState(int layer, bool current, std::vector<AnimationClipWeight>& clips) const;
    bool IsInTransition(int layer) const;
    void GotoState(int layer, int32_t stateHash, float normalizedTime, float transitionDuration,
                   float transitionTime);
    // The scripts' Play and CrossFade.
    void Play(int32_t stateHash, int layer, float normalizedTime) { GotoState(layer, stateHash, normalizedTime, 0, 0); }
    void CrossFade(int32_t stateHash, float duration, int layer, float normalizedTime)
    {
        GotoState(layer, stateHash, normalizedTime, duration, 0);
    }

    // ---- recorder
    int GetRecorderMode() const { return m_RecorderMode; }
    // Recording keeps one compacted copy of the memory per frame (frameCount slots in a ring, or
    // unbounded for 0 or less); playback rewrites the memory with the frame of a time. Starting
    // one while the other runs does nothing; stopping keeps the frames and the memory as it is.
    void StartRecording(int frameCount);
    void StopRecording();
    void StartPlayback();
    void StopPlayback();
    // The playback time in playback mode, otherwise -1.
    float GetPlaybackTime() const;
    // Seeks in playback mode; otherwise nothing.
    void SetPlaybackTime(float time);
    float GetRecorderStartTime() const { return m_Recorder.GetStartTime(); }
    float GetRecorderStopTime() const { return m_Recorder.GetStopTime(); }
    // The script setters of the recorder times: accepted and ignored (the recording's own clock).
    void SetRecorderStartTime(float) {}
    void SetRecorderStopTime(float) {}
    // The live memory as one block of its blob (once; later calls keep it). Nothing without memory.
    void CompactAnimatorMemory();
    AvatarPlayback& GetRecorder() { return m_Recorder; }
    // Test hook until the recorder lands: the mode the parameter setters and root motion read.
    void SetRecorderModeForTests(int mode) { m_RecorderMode = mode; }
    // Test hook: the stored switch without a round trip through the stored form (no rebuild).
    void SetHasTransformHierarchyForTests(bool hasHierarchy) { m_HasTransformHierarchy = hasHierarchy; }

    // The script-facing name hash: CRC-32 of the UTF-8 bytes as a signed value; 0 for null and "".
    static int32_t StringToHash(const char* name);

    // IK goals (0 left foot, 1 right foot, 2 left hand, 3 right hand), look-at and body of a human
    // avatar's evaluated pose, as scripts see them between the evaluation and the IK stage; without
    // live records the reads give their defaults and the writes do nothing. Goal rotations are read
    // and written with the goal's rotation offset.
    Vector3f GetIKPosition(int goal) const;
    void SetIKPosition(int goal, const Vector3f& position);
    Quaternionf GetIKRotation(int goal) const;
    void SetIKRotation(int goal, const Quaternionf& rotation);
    float GetIKPositionWeight(int goal) const;
    void SetIKPositionWeight(int goal, float weight);
    float GetIKRotationWeight(int goal) const;
    void SetIKRotationWeight(int goal, float weight);
    void SetLookAtPosition(const Vector3f& position);
    void SetLookAtClampWeight(float weight);
    void SetLookAtBodyWeight(float weight);
    void SetLookAtHeadWeight(float weight);
    void SetLookAtEyesWeight(float weight);
    // The script form: body, head and eyes scaled by weight, then the clamp weight.
    void SetLookAtWeight(float weight, float body, float head, float eyes, float clamp);
    Vector3f GetBodyPosition() const;
    void SetBodyPosition(const Vector3f& position);
    Quaternionf GetBodyRotation() const;
    void SetBodyRotation(const Quaternionf& rotation);

    // Target matching over the current state of layer 0: target 0 root, 1 body, 2-5 the goals.
    void MatchTarget(const Vector3f& position, const Quaternionf& rotation, int targetIndex,
                     const Vector3f& positionWeight, float rotationWeight, float startNormalizedTime,
                     float targetNormalizedTime);
    void InterruptMatchTarget(bool complete);
    bool IsMatchingTarget() const { return m_MatchStartTime >= 0.0f; }
    void SetTarget(int targetIndex, float targetNormalizedTime);
    Quaternionf GetTargetRotation() const;

private:
    struct PassScope;
    friend struct PassScope;

    bool BuildAvatarState(AvatarConstant* avatarConstant, Kinemor::memory::Allocator& allocator,
                          AnimatorEvaluationState& state);
    bool BuildControllerState(const ControllerConstant& controllerConstant, const AnimationSetBindings& setBindings,
                              Kinemor::memory::Allocator& allocator, AnimatorEvaluationState& state);
    void DestroyEvaluationRecords(AnimatorEvaluationState& state, Kinemor::memory::Allocator& allocator);
    void BuildEvaluationStateNow();
    void ClearEvaluationStateNow();
    void ResetSampleState();
    bool IsPassReady() const;
    void CollectRenderersRecursive(Transform& transform);
    static void RendererVisibilityCallback(void* userData, Object* sender, int eventCode);
    void RegisterBoundTransforms();
    void UnregisterBoundTransforms();
    bool IsHumanConstant() const;
    float EffectiveDelta(float deltaTime, float unscaledDeltaTime) const;

    // The pass steps.
    void PrepareFrameInput(float deltaTime);
    void EvaluateJob();
    void WritePoseJob();
    void FireAnimationEvents();
    void ApplyRootMotion();
    void ApplyBuiltinRootMotion();
    void FinishPostPass(float deltaTime, float effectiveDelta);
    // The recorder's frame step at the end of the post pass, and the rewrite of the memory with a
    // recorded frame (AnimatorRecorder.cpp).
    void RecordFrame(float deltaTime);
    void SeekPlayback(float time);
    // After the memory moved into a new or rewritten block: the pointers kept into it follow.
    void OnMemoryBlockChanged();
    static void* EvaluateJobFunction(void* animator);
    static void* WritePoseJobFunction(void* animator);
    // The human stages of the post pass and target matching (human avatars).
    void EvaluateHumanPoseJob();
    void IKJob();
    void SendOnAnimatorIK(int layer);
    void UpdateTargetMatching();
    // One job per human for the stages that touch only its own records and transforms: the human
    // pose on the skeleton (first pass only), the IK stage, then the pose write unless the animator
    // writes on the main thread. One group instead of three waits for all of them.
    static void* HumanStagesJobFunction(void* animator);
    static void* HumanIKAndWriteJobFunction(void* animator);

    // Parameter and layer helpers.
    bool ValidateLayerIndex(int layer) const;
    bool IsInPlaybackMode() const;
    const Kinemor::StateMachineConstant* LayerStateMachine(int layer, Kinemor::StateMachineMemory** memory) const;
    int CountClipsBeforeLayer(int layer) const;
    int FindStateInLayers(int32_t stateHash) const;
    int FindParameter(int32_t hash, uint32_t& type, uint32_t& index) const;
    int SetParameterValue(int32_t hash, int kind, const void* value);
    int GetParameterValue(int32_t hash, int kind, void* value) const;

    int32_t m_NormalListIndex = -1;
    int32_t m_FixedListIndex = -1;
    bool m_Visible = false;
    int32_t m_CullingMode = 0;
    int32_t m_UpdateMode = 0;
    PPtr<Avatar> m_Avatar;
    PPtr<RuntimeAnimatorController> m_Controller;
    Kinemor::memory::KinemorAllocator m_Allocator;
    AnimatorEvaluationState m_EvaluationState;
    Kinemor::memory::ChainedAllocator m_SamplingAllocator;
    AnimatorEvaluationState m_SamplingState;
    Vector3f m_DeltaPosition;
    Quaternionf m_DeltaRotation;
    Vector3f m_PivotPosition;
    Vector3f m_TargetPosition;
    Quaternionf m_TargetRotation;
    float m_MatchStartTime = -1.0f;
    int32_t m_MatchedState = -1;
    Vector3f m_MatchPosition;
    Quaternionf m_MatchRotation;
    Vector3f m_MatchPositionWeight;
    float m_MatchRotationWeight = 0.0f;
    bool m_CompleteMatch = false;
    bool m_ApplyRootMotion = true;
    float m_Speed = 1.0f;
    bool m_LogWarnings = true;
    bool m_FireEvents = true;
    std::vector<Renderer*> m_CullingRenderers;
    UserListNode m_AvatarLink;
    UserListNode m_ControllerLink;
    int32_t m_RecorderMode = 0;
    float m_PendingPlaybackDelta = 0.0f;
    float m_PlaybackTime = 0.0f;
    bool m_HasTransformHierarchy = true;
    AvatarPlayback m_Recorder{kMemAnimation};

    // Edits that scripts ask for while a pass runs wait for its end.
    enum PendingEdit
    {
        kPendingClear = 1,
        kPendingBuild = 2
    };
    uint32_t m_PendingEdits = 0;
    // The live state's parameter values and curve remap, kept at hand for the parameter setters.
    Kinemor::ValueArray* m_ParameterValues = nullptr;
    const int32_t* m_ParameterRemap = nullptr;
    uint32_t m_ParameterRemapCount = 0;
    // The controller's clip list as the live state was built (a change of it clears the state).
    std::vector<PPtr<AnimationClip>> m_ClipList;
    bool m_WritesPoseOnMainThread = false;
    // The transform the pose job leaves alone (the animator's own, moved by root motion), chosen on
    // the main thread before the job runs.
    const Transform* m_PoseWriteExcluded = nullptr;
    std::vector<Transform*> m_BoundTransforms;
    std::set<std::string> m_ReportedParameters;
};

template<class TransferFunction>
void Animator::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Avatar, "m_Avatar");
    transfer.Transfer(m_Controller, "m_Controller");
    transfer.Transfer(m_CullingMode, "m_CullingMode");
    transfer.Transfer(m_UpdateMode, "m_UpdateMode");
    transfer.Transfer(m_ApplyRootMotion, "m_ApplyRootMotion", 0x800000);
    transfer.Align();
    transfer.Transfer(m_HasTransformHierarchy, "m_HasTransformHierarchy", 0x800000);
}
