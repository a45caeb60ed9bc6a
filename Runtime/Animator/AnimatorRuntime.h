#pragma once

// The animator's runtime records: what one animator evaluates with besides the read-only avatar and
// controller constants. The controller's flattened clip set (AnimationSet, shared through the
// controller's set bindings) and, per animator, the sampling state of that set, the input, the
// persistent memory (with the controller's memory), the scratch records and the output. Every
// record is plain data from a Kinemor allocator; each creator answers null after giving back what
// it took when the allocator refuses, and each destroyer accepts null and partly built records.
// Every operation takes the allocator last; a record is destroyed with the allocator that made it.
//
// The evaluation steps take the records in one order: avatar constant, input, output, memory,
// scratch, then the controller constant or the set's state where needed.

#include "Runtime/Animator/AvatarConstant.h"
#include "Runtime/Animator/ControllerConstant.h"
#include "Runtime/Animator/Kinemor/ClipSampling.h"
#include "Runtime/Animator/Kinemor/HumanClip.h"
#include "Runtime/Animator/Kinemor/HumanPose.h"
#include "Runtime/Animator/Kinemor/Memory.h"
#include "Runtime/Animator/Kinemor/RootMotion.h"
#include "Runtime/Animator/Kinemor/Skeleton.h"
#include "Runtime/Animator/Kinemor/StateMachine.h"
#include "Runtime/Animator/Kinemor/ValueArray.h"

#include <cstdint>

// ------------------------------------------------------------------------------ avatar predicates

// Human: the avatar has a human whose skeleton has nodes (a stored generic avatar carries an empty
// default human). Root-motion node: m_RootMotionBoneIndex is not -1. Motion: either.
bool AvatarIsHuman(const AvatarConstant& avatar);
bool AvatarHasRootMotionNode(const AvatarConstant& avatar);
bool AvatarHasMotion(const AvatarConstant& avatar);

// --------------------------------------------------------------------------- the controller's set

// One leaf clip of a layer, in leaf order. The binding lists hold, per value of the dynamic values
// constant of each kind, the clip's curve number or -1 (32-bit: a clip may have more curves than a
// 16-bit number holds).
struct AnimationSetEntry
{
    const Kinemor::ClipMuscleConstant* m_Clip = nullptr;
    int32_t m_ClipIndex = -1;       // in the controller's clip list
    uint32_t m_BoundCurveCount = 0; // curves an animator samples when it asks for bound counts
    int32_t* m_PositionBindings = nullptr;
    int32_t* m_RotationBindings = nullptr;
    int32_t* m_ScaleBindings = nullptr;
    int32_t* m_FloatBindings = nullptr;
    int32_t* m_IntegerBindings = nullptr;
    const int32_t* m_IntegerTable = nullptr; // the clip's object-reference values (instance IDs)
    uint32_t m_IntegerTableCount = 0;        // entries of m_IntegerTable
    Kinemor::HumanClipPlan m_HumanPlan;      // the clip's slot layout, found when the set is bound
};

struct AnimationSet
{
    uint32_t m_MaxBlendedClipCount = 2; // per layer and frame, current and next state together
    uint32_t m_LayerCount = 0;
    uint32_t* m_ClipCount = nullptr;            // per layer
    AnimationSetEntry** m_ClipArray = nullptr;  // per layer; null for a layer without clips
    uint32_t m_ParameterCount = 0;
    int32_t* m_ParameterRemap = nullptr;        // per parameter: the dynamic float value driving it, or -1
    Kinemor::ValueArrayConstant* m_DynamicValuesConstant = nullptr;
    Kinemor::ValueArrayMask** m_LayerValueMasks = nullptr; // per layer; set with the bindings
    int32_t m_GravityWeightIndex = -1;
    int32_t m_IntegerStride = -1; // byte stride of the integer tables, 4 once bound
};

// Per animator sampling state of a set: one clip memory per clip slot (null without clip) and one
// value buffer as long as the longest of them.
struct AnimationSetState
{
    uint32_t m_LayerCount = 0;
    uint32_t* m_ClipCount = nullptr;
    Kinemor::ClipMemory*** m_ClipMemories = nullptr;
    Kinemor::ClipOutput* m_ClipOutput = nullptr; // null when no clip has curves
};

// ---------------------------------------------------------------------------- per-animator records

struct AnimatorInput
{
    Kinemor::GotoStateInfo* m_GotoStateInfos = nullptr; // one per layer, with the controller state
    float m_DeltaTime = 0.0f;
    int32_t m_TargetIndex = -1;
    float m_TargetNormalizedTime = 1.0f;
    float m_FeetPivotWeight = 1.0f;
    bool m_StabilizeFeet = false;
    bool m_LayersAffectMassCenter = false;
};

struct BlendingState
{
    OffsetPtr<Kinemor::ValueArray> m_DynamicValuesBlending;
    OffsetPtr<Kinemor::ValueArrayMask> m_DynamicValuesBlendingMask;
    OffsetPtr<Kinemor::RootMotionRecord> m_MotionBlending;
    OffsetPtr<Kinemor::HumanPose> m_HumanPoseBlending;
    float m_BlendFactor = 0.0f;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_DynamicValuesBlending, "m_DynamicValuesBlending");
        transfer.Transfer(m_DynamicValuesBlendingMask, "m_DynamicValuesBlendingMask");
        transfer.Transfer(m_MotionBlending, "m_MotionBlending");
        transfer.Transfer(m_HumanPoseBlending, "m_HumanPoseBlending");
        transfer.Transfer(m_BlendFactor, "m_BlendFactor");
    }
};

struct ControllerMemory
{
    uint32_t m_StateMachineCount = 0;
    OffsetPtr<OffsetPtr<Kinemor::StateMachineMemory>> m_StateMachineMemory;
    uint32_t m_LayerCount = 0;
    OffsetPtr<BlendingState> m_InteruptedTransitionsBlendingStateArray;
    OffsetPtr<float> m_LayerWeights;
    OffsetPtr<Kinemor::ValueArray> m_Values; // the animator's parameters

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferBlobArray(m_StateMachineCount, m_StateMachineMemory, "m_StateMachineMemory");
        transfer.TransferBlobArray(m_LayerCount, m_InteruptedTransitionsBlendingStateArray,
                                   "m_InteruptedTransitionsBlendingStateArray");
        transfer.TransferBlobArray(m_LayerCount, m_LayerWeights, "m_LayerWeights", kBlobArraySharedCount);
        transfer.Transfer(m_Values, "m_Values");
    }
};

struct alignas(16) AnimatorMemory
{
    OffsetPtr<ControllerMemory> m_ControllerMemory;
    Kinemor::xform m_AvatarX;
    Kinemor::xform m_LeftFootX;
    Kinemor::xform m_RightFootX;
    Kinemor::float4 m_Pivot;
    float m_PivotWeight = 0.5f;
    bool m_FirstEval = true;
    bool m_SkeletonPoseOutputReady = false;

    // The whole frame-to-frame state in member order; with the blob writer (root name "Base") it
    // makes the one relocatable block the animator compacts into and records (AnimatorMemoryBlob.h).
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ControllerMemory, "m_ControllerMemory");
        transfer.Transfer(m_AvatarX, "m_AvatarX");
        transfer.Transfer(m_LeftFootX, "m_LeftFootX");
        transfer.Transfer(m_RightFootX, "m_RightFootX");
        transfer.Transfer(m_Pivot, "m_Pivot");
        transfer.Transfer(m_PivotWeight, "m_PivotWeight");
        transfer.Transfer(m_FirstEval, "m_FirstEval");
        transfer.Transfer(m_SkeletonPoseOutputReady, "m_SkeletonPoseOutputReady");
    }
};

// The candidates one layer blends in a frame.
struct LayerBlendInputs
{
    Kinemor::ValueArray** m_Values = nullptr;
    Kinemor::RootMotionRecord** m_Motions = nullptr; // with motion
    Kinemor::HumanPose** m_HumanPoses = nullptr;     // human
    float* m_Weights = nullptr;
    uint32_t m_Capacity = 0;
};

// One clip that contributed to a layer this frame (for clip events).
struct EvaluatedClip
{
    int32_t m_ClipIndex = -1;
    int32_t m_LayerIndex = -1;
    float m_Weight = 0.0f;
    float m_StartTime = 0.0f;
    float m_EndTime = 0.0f;
    bool m_Backwards = false;
};

struct ControllerScratch
{
    Kinemor::StateMachineWorkspace** m_StateMachineWorkspaces = nullptr;
    Kinemor::StateMachineOutput** m_StateMachineOutputs = nullptr;
    uint32_t m_StateMachineCount = 0;
    float* m_MotionSetWeights = nullptr; // the largest motion set count of the machines
    uint32_t m_MotionSetWeightCount = 0;
    LayerBlendInputs* m_BlendInputs = nullptr;
    BlendingState m_LayerResult; // the layer being evaluated; its mask is never created
    uint32_t m_EvaluatedClipCount = 0;
    EvaluatedClip* m_EvaluatedClips = nullptr; // layer count × max blended clips
    uint32_t m_EvaluatedClipCapacity = 0;
    Kinemor::ValueArray* m_StartValues = nullptr;
    Kinemor::ValueArray* m_StopValues = nullptr;
    Kinemor::ValueArrayMask* m_ClipMask = nullptr;
    Kinemor::ValueArrayMask* m_LayerMask = nullptr;
    Kinemor::ValueArrayMask* m_UnwrittenMask = nullptr;
    bool m_IKPass = false;
    bool m_WritePose = false;
};

struct alignas(16) AnimatorScratch
{
    Kinemor::SkeletonPose* m_HumanLocalPose = nullptr;
    Kinemor::SkeletonPose* m_HumanGlobalPose = nullptr;
    Kinemor::SkeletonPose* m_IKWorkPose = nullptr;
    Kinemor::SkeletonPose* m_RootMotionLocalPose = nullptr;
    Kinemor::SkeletonPose* m_RootMotionGlobalPose = nullptr;
    Kinemor::HumanPose* m_HumanPose = nullptr;
    ControllerScratch* m_ControllerScratch = nullptr; // hung in with the controller state
    Kinemor::xform m_NextAvatarX;
    Kinemor::float4 m_FeetSpeeds; // left linear, left angular, right linear, right angular
    bool m_IKOnFeet = false;
};

struct AnimatorOutput
{
    Kinemor::ValueArray* m_DynamicValues = nullptr; // hung in with the controller state
    Kinemor::SkeletonPose* m_SkeletonPose = nullptr;
    Kinemor::RootMotionRecord* m_Motion = nullptr;
    Kinemor::HumanPose* m_BodyHumanPose = nullptr;
    Kinemor::HumanPose* m_HumanPose = nullptr;
};

// ---------------------------------------------------------------------------------- constants

// Points at the given parts (null allowed) and builds the human index arrays (human given) or else
// the root-motion index array (index not -1). No parts, index -1: the empty constant of an animator
// without avatar.
AvatarConstant* CreateAvatarConstant(Kinemor::Skeleton* skeleton, Kinemor::SkeletonPose* skeletonPose,
                                     Kinemor::SkeletonPose* defaultPose, Kinemor::Human* human,
                                     Kinemor::Skeleton* rootMotionSkeleton, int32_t rootMotionIndex,
                                     const Kinemor::xform& rootMotionX, Kinemor::memory::Allocator& allocator);
void DestroyAvatarConstant(AvatarConstant* constant, Kinemor::memory::Allocator& allocator);
ControllerConstant* CreateControllerConstant(uint32_t layerCount, LayerConstant** layers, uint32_t stateMachineCount,
                                             Kinemor::StateMachineConstant** stateMachines,
                                             Kinemor::ValueArrayConstant* values, Kinemor::ValueArray* defaultValues,
                                             Kinemor::memory::Allocator& allocator);
void DestroyControllerConstant(ControllerConstant* constant, Kinemor::memory::Allocator& allocator);
LayerConstant* CreateLayerConstant(uint32_t stateMachineIndex, uint32_t motionSetIndex,
                                   Kinemor::memory::Allocator& allocator);

// ------------------------------------------------------------------------------ the set and state

// The set with empty clip slots (the set bindings fill them).
AnimationSet* CreateAnimationSet(const ControllerConstant& controller, Kinemor::memory::Allocator& allocator);
void DestroyAnimationSet(AnimationSet* set, Kinemor::memory::Allocator& allocator);
AnimationSetState* CreateAnimationSetState(const AnimationSet& set, bool useBoundCurveCounts,
                                           Kinemor::memory::Allocator& allocator);
void DestroyAnimationSetState(AnimationSetState* state, Kinemor::memory::Allocator& allocator);

// -------------------------------------------------------------------------------- the animator's

AnimatorInput* CreateAnimatorInput(const AvatarConstant& avatar, Kinemor::memory::Allocator& allocator);
void DestroyAnimatorInput(AnimatorInput* input, Kinemor::memory::Allocator& allocator);
// One goto record per layer of the controller into input (replacing none); false when refused.
bool CreateGotoStateInfos(AnimatorInput& input, const ControllerConstant& controller,
                          Kinemor::memory::Allocator& allocator);
AnimatorMemory* CreateAnimatorMemory(const AvatarConstant& avatar, Kinemor::memory::Allocator& allocator);
void DestroyAnimatorMemory(AnimatorMemory* memory, Kinemor::memory::Allocator& allocator);
AnimatorScratch* CreateAnimatorScratch(const AvatarConstant& avatar, Kinemor::memory::Allocator& allocator);
void DestroyAnimatorScratch(AnimatorScratch* scratch, Kinemor::memory::Allocator& allocator);
AnimatorOutput* CreateAnimatorOutput(const AvatarConstant& avatar, bool hasTransformHierarchy,
                                     Kinemor::memory::Allocator& allocator);
void DestroyAnimatorOutput(AnimatorOutput* output, Kinemor::memory::Allocator& allocator);

ControllerMemory* CreateControllerMemory(const ControllerConstant& controller, const AvatarConstant& avatar,
                                         const AnimationSet& set, const Kinemor::ValueArrayConstant& dynamicValues,
                                         Kinemor::memory::Allocator& allocator);
void DestroyControllerMemory(ControllerMemory* memory, Kinemor::memory::Allocator& allocator);
LayerBlendInputs* CreateLayerBlendInputs(uint32_t capacity, bool rootMotion, bool human,
                                         Kinemor::memory::Allocator& allocator);
void DestroyLayerBlendInputs(LayerBlendInputs* inputs, Kinemor::memory::Allocator& allocator);
ControllerScratch* CreateControllerScratch(const ControllerConstant& controller, const AvatarConstant& avatar,
                                           const AnimationSet& set, const Kinemor::ValueArrayConstant& dynamicValues,
                                           Kinemor::memory::Allocator& allocator);
void DestroyControllerScratch(ControllerScratch* scratch, Kinemor::memory::Allocator& allocator);

// Each leaf's duration (its clip's stop - start, 0 without clip) into the blend-tree memories.
void InitializeBlendTreeDurations(const ControllerConstant& controller, const AnimationSet& set,
                                  ControllerMemory& memory);

// ------------------------------------------------------------------------- the controller's pass

// The state machine step the controller pass runs once per machine (the runtime's by default).
typedef void (*StateMachineEvaluator)(const Kinemor::StateMachineConstant& stateMachine,
                                      const Kinemor::StateMachineInput& input, Kinemor::StateMachineOutput& output,
                                      Kinemor::StateMachineMemory& memory, Kinemor::StateMachineWorkspace& workspace);

// Advances the controller's state machines: each machine gets the timing weights of its motion
// sets (1 for the owning layer's, a synchronised layer's weight when it affects timing, else 0),
// the owning layer's goto record and the parameters; the scratch record's IK-on-feet flag is set
// when a current or next state asks for it. Nothing happens without a controller. The avatar and
// the output are not read (the runtime's argument order).
void EvaluateController(const AvatarConstant* avatar, AnimatorInput& input, AnimatorOutput* output,
                        AnimatorMemory& memory, AnimatorScratch& scratch, const ControllerConstant* controller,
                        StateMachineEvaluator evaluate = &Kinemor::EvaluateStateMachine);
