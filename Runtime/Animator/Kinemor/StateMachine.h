#pragma once

// The state machine of one animator layer. Its description (states, transitions, conditions and
// the states' blend trees) is a set of blob constants built once per controller and shared
// read-only by every animator of it; its run-time state (current and next state, transition
// progress, state times) is a per-animator memory; each update writes an output: the weighted
// clips of the current and the next state per motion set and the blend factor between them.
// Evaluation allocates nothing and reports nothing; indices read from a memory are checked, since
// memories are stored with the animator's state and may hold anything.

#include "Runtime/Animator/Kinemor/BlendTree.h"
#include "Runtime/Animator/Kinemor/Memory.h"
#include "Runtime/Animator/Kinemor/ValueArray.h"
#include "Runtime/Core/Containers/OffsetPtr.h"

#include <cstdint>

namespace Kinemor
{
// Transition identifiers: 0 .. 19999 a state's own transition, 20000 + i any-state transition i,
// 30000 the Animator's goto (no constant).
constexpr uint32_t kAnyStateTransitionBase = 20000;
constexpr uint32_t kGotoTransitionId = 30000;

enum ConditionMode : uint32_t
{
    kConditionIf = 1,
    kConditionIfNot = 2,
    kConditionGreater = 3,
    kConditionLess = 4,
    kConditionExitTime = 5,
    kConditionEquals = 6,
    kConditionNotEqual = 7
};

// The defaults are those of a record created for an absent one in a stored controller.
struct ConditionConstant
{
    uint32_t m_ConditionMode = kConditionIf;
    uint32_t m_EventID = 0;
    float m_EventThreshold = 0.0f;
    float m_ExitTime = 0.0f;
};

struct TransitionConstant
{
    uint32_t m_ConditionConstantCount = 0;
    OffsetPtr<OffsetPtr<ConditionConstant>> m_ConditionConstantArray;
    uint32_t m_DestinationState = 0;
    uint32_t m_ID = 0;
    uint32_t m_UserID = 0;
    float m_TransitionDuration = 0.0f;
    float m_TransitionOffset = 0.0f;
    bool m_Atomic = true;
    bool m_CanTransitionToSelf = false;
};

struct LeafInfoConstant
{
    uint32_t m_IDCount = 0;
    OffsetPtr<uint32_t> m_IDArray;
    uint32_t m_IndexOffset = 0;
};

struct StateConstant
{
    uint32_t m_TransitionConstantCount = 0;
    OffsetPtr<OffsetPtr<TransitionConstant>> m_TransitionConstantArray;
    uint32_t m_BlendTreeCount = 0; // the motion set count, shared by the two arrays below
    OffsetPtr<int32_t> m_BlendTreeConstantIndexArray;
    OffsetPtr<LeafInfoConstant> m_LeafInfoArray;
    uint32_t m_BlendTreeConstantCount = 0;
    OffsetPtr<OffsetPtr<BlendTreeConstant>> m_BlendTreeConstantArray;
    uint32_t m_NameID = 0;
    uint32_t m_PathID = 0;
    uint32_t m_TagID = 0;
    float m_Speed = 1.0f;
    float m_CycleOffset = 0.0f;
    bool m_IKOnFeet = true;
    bool m_Loop = false;
    bool m_Mirror = false;
};

struct StateMachineConstant
{
    uint32_t m_StateConstantCount = 0;
    OffsetPtr<OffsetPtr<StateConstant>> m_StateConstantArray;
    uint32_t m_AnyStateTransitionConstantCount = 0;
    OffsetPtr<OffsetPtr<TransitionConstant>> m_AnyStateTransitionConstantArray;
    uint32_t m_DefaultState = 0;
    uint32_t m_MotionSetCount = 0;
};

struct StateMemory
{
    uint32_t m_BlendTreeCount = 0;
    OffsetPtr<OffsetPtr<BlendTreeMemory>> m_BlendTreeMemoryArray; // one per stored tree of the state
    float m_PreviousTime = 0.0f;
    float m_Duration = 0.0f;
};

struct StateMachineMemory
{
    uint32_t m_MotionSetCount = 0;
    OffsetPtr<float> m_MotionSetAutoWeightArray;
    uint32_t m_StateMemoryCount = 0;
    OffsetPtr<OffsetPtr<StateMemory>> m_StateMemoryArray;
    uint32_t m_CurrentStateIndex = 0;
    uint32_t m_NextStateIndex = 0;
    uint32_t m_TransitionId = 0;
    float m_TransitionTime = 0.0f;
    float m_TransitionDuration = 0.0f;
    float m_TransitionOffset = 0.0f;
    bool m_InInterruptedTransition = false;
    bool m_InTransition = false;
    bool m_ActiveGotoState = false;
};

// The Animator's goto writes the first four fields and a time offset of 0; the state machine uses
// the record with state identifier 0 to start a transition's destination.
struct GotoStateInfo
{
    uint32_t m_StateID = 0; // 0: none
    float m_NormalizedTime = 0.0f;
    float m_TransitionDuration = 0.0f;
    float m_TransitionTime = 0.0f;
    float m_DenormalizedTimeOffset = 0.0f; // seconds
};

struct StateMachineInput
{
    float m_DeltaTime = 0.0f;
    ValueArray* m_Values = nullptr;            // triggers are cleared here when consumed
    const float* m_MotionSetWeights = nullptr; // one per motion set; null reads 1
    GotoStateInfo* m_GotoStateInfo = nullptr;
};

struct MotionSetOutput
{
    uint32_t m_Count = 0;
    uint32_t m_Capacity = 0;
    int32_t* m_ClipIndexArray = nullptr;
    float* m_WeightArray = nullptr;
    bool* m_ReverseArray = nullptr;
    bool* m_MirrorArray = nullptr;
    float* m_CycleOffsetArray = nullptr;
};

struct StateOutput
{
    MotionSetOutput* m_MotionSetOutputArray = nullptr;
    float m_StateNormalizedTime = 0.0f;
    float m_StatePreviousTime = 0.0f;
    float m_StateDuration = 0.0f;
    bool m_IKOnFeet = false;
};

struct StateMachineOutput
{
    float m_BlendFactor = 0.0f;
    StateOutput m_Left;  // the current state
    StateOutput m_Right; // the next state
    uint32_t m_MotionSetCount = 0;
};

struct BlendTreeBuffers
{
    uint32_t m_MotionSetCount = 0;
    BlendTreeInput** m_InputArray = nullptr;
    BlendTreeOutput** m_OutputArray = nullptr;
    BlendTreeWorkspace** m_WorkspaceArray = nullptr;
};

struct StateMachineWorkspace
{
    BlendTreeBuffers* m_BlendTreeBuffers = nullptr;
    const ValueArrayConstant* m_ValueArrayConstant = nullptr; // set by the caller
};

struct ConditionContext
{
    const ValueArray* m_Values = nullptr;
    float m_StateDuration = 0.0f;
    float m_StateTime = 0.0f;
    float m_StatePreviousTime = 0.0f;
};

struct TransitionResult
{
    bool m_DoTransition = false;
    float m_ExitTimeOvershoot = 0.0f;
};

// Constants. The transitions are referenced, not copied; blendTrees has one entry per motion set and
// may hold nulls. Null when the allocator refuses (what was taken is given back).
StateConstant* CreateStateConstant(TransitionConstant** transitions, uint32_t transitionCount, float speed,
                                   bool ikOnFeet, bool mirror, float cycleOffset, BlendTreeConstant** blendTrees,
                                   uint32_t motionSetCount, uint32_t nameID, uint32_t pathID, uint32_t tagID, bool loop,
                                   memory::Allocator& allocator);
// References the records and numbers each motion set's clips consecutively over the states.
StateMachineConstant* CreateStateMachineConstant(StateConstant** states, uint32_t stateCount, uint32_t defaultState,
                                                 TransitionConstant** anyStateTransitions, uint32_t anyStateCount,
                                                 uint32_t motionSetCount, memory::Allocator& allocator);
// The first state whose path or name identifier is id; -1 when none.
int32_t FindStateIndex(const StateMachineConstant* stateMachine, uint32_t id);
// The transition a transition identifier names, or null (30000 and above, or out of range).
const TransitionConstant* GetTransitionConstant(const StateMachineConstant* stateMachine, const StateConstant* state,
                                                uint32_t transitionId);
const BlendTreeConstant* GetStateBlendTreeConstant(const StateConstant& state, uint32_t motionSet);
BlendTreeMemory* GetStateBlendTreeMemory(const StateConstant& state, StateMemory& stateMemory, uint32_t motionSet);

// Run-time records; every Create answers null and keeps nothing when the allocator refuses.
StateMemory* CreateStateMemory(const StateConstant& state, memory::Allocator& allocator);
void DestroyStateMemory(StateMemory* memory, memory::Allocator& allocator);
StateMachineMemory* CreateStateMachineMemory(const StateMachineConstant& stateMachine, memory::Allocator& allocator);
void DestroyStateMachineMemory(StateMachineMemory* memory, memory::Allocator& allocator);
BlendTreeBuffers* CreateBlendTreeBuffers(uint32_t motionSetCount, uint32_t nodeCount, uint32_t clipCapacity,
                                         memory::Allocator& allocator);
void DestroyBlendTreeBuffers(BlendTreeBuffers* buffers, memory::Allocator& allocator);
StateMachineWorkspace* CreateStateMachineWorkspace(const StateMachineConstant& stateMachine, uint32_t clipCapacity,
                                                   memory::Allocator& allocator);
void DestroyStateMachineWorkspace(StateMachineWorkspace* workspace, memory::Allocator& allocator);
StateMachineOutput* CreateStateMachineOutput(const StateMachineConstant& stateMachine, uint32_t clipCapacity,
                                             memory::Allocator& allocator);
void DestroyStateMachineOutput(StateMachineOutput* output, memory::Allocator& allocator);

// Evaluation.
void EvaluateConditions(const TransitionConstant& transition, const ConditionContext& context, TransitionResult& result,
                        const ValueArrayConstant* valueConstant);
float EvaluateStateBlendTrees(const StateConstant& state, StateOutput& stateOutput, StateMemory& stateMemory,
                              BlendTreeBuffers& buffers, const ValueArrayConstant* valueConstant,
                              const StateMachineInput& input, float weight);
void EvaluateState(const ValueArrayConstant* valueConstant, const StateConstant& state, const StateMachineInput& input,
                   StateMachineMemory& memory, StateOutput& stateOutput, StateMemory& stateMemory,
                   BlendTreeBuffers& buffers);
void EvaluateStateMachine(const StateMachineConstant& stateMachine, const StateMachineInput& input,
                          StateMachineOutput& output, StateMachineMemory& memory, StateMachineWorkspace& workspace);
} // namespace Kinemor
