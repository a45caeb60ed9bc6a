#include "Runtime/Animator/Kinemor/StateMachine.h"

#include <cmath>

namespace Kinemor
{
namespace
{
const StateConstant* StateAt(const StateMachineConstant& machine, uint32_t index)
{
    return machine.m_StateConstantArray[index].Get();
}

StateMemory* StateMemoryAt(StateMachineMemory& memory, uint32_t index)
{
    return memory.m_StateMemoryArray[index].Get();
}

template<class T>
OffsetPtr<T>* NewPointerArray(memory::Allocator& allocator, uint32_t count)
{
    return memory::NewArray<OffsetPtr<T>>(allocator, count);
}

// The exit-time test of one condition; true with the overshoot when e was crossed this frame.
bool ExitTimeCrossed(float exitTime, float previous, float current, float& overshoot)
{
    if (exitTime > 1.0f)
    {
        if (previous < exitTime && exitTime <= current)
        {
            overshoot = current - exitTime;
            return true;
        }
        return false;
    }
    const float fp = std::fmod(previous, 1.0f);
    const float fc = std::fmod(current, 1.0f);
    if (!(fp > fc))
    {
        if (fp < exitTime && exitTime <= fc)
        {
            overshoot = fc - exitTime;
            return true;
        }
        return false;
    }
    if (fp - 1.0f < exitTime && exitTime <= fc)
    {
        overshoot = fc - exitTime;
        return true;
    }
    if (fp < exitTime && exitTime <= fc + 1.0f)
    {
        overshoot = fc + 1.0f - exitTime;
        return true;
    }
    return false;
}

bool ConditionHolds(const ConditionConstant& condition, const ConditionContext& context,
                    const ValueArrayConstant* valueConstant, float& overshoot)
{
    if (condition.m_ConditionMode == kConditionExitTime)
        return ExitTimeCrossed(condition.m_ExitTime, context.m_StatePreviousTime, context.m_StateTime, overshoot);
    if (condition.m_ConditionMode == 0 || condition.m_ConditionMode > kConditionNotEqual || !context.m_Values)
        return false;
    const int32_t index = ValueArrayConstant::FindValueIndex(valueConstant, condition.m_EventID);
    if (index < 0)
        return false;
    const ValueConstant& record = valueConstant->m_ValueArray[index];
    const ValueArray& values = *context.m_Values;
    const uint32_t slot = record.m_Index;
    switch (condition.m_ConditionMode)
    {
        case kConditionIf:
        case kConditionIfNot:
            if (slot >= values.m_BoolCount)
                return false;
            return values.m_BoolValues[slot] == (condition.m_ConditionMode == kConditionIf);
        case kConditionEquals:
        case kConditionNotEqual:
            if (slot >= values.m_IntCount)
                return false;
            return (float(values.m_IntValues[slot]) == condition.m_EventThreshold) ==
                   (condition.m_ConditionMode == kConditionEquals);
        default: break; // greater, less
    }
    float value;
    if (record.m_Type == kInt32Type && slot < values.m_IntCount)
        value = float(values.m_IntValues[slot]);
    else if (record.m_Type == kFloatType && slot < values.m_FloatCount)
        value = values.m_FloatValues[slot];
    else
        return false;
    return condition.m_ConditionMode == kConditionGreater ? value > condition.m_EventThreshold
                                                          : value < condition.m_EventThreshold;
}

void ClearCounts(StateOutput& output, uint32_t motionSets)
{
    for (uint32_t i = 0; i < motionSets; ++i)
        output.m_MotionSetOutputArray[i].m_Count = 0;
}

void DestroyMotionSetOutputs(MotionSetOutput* outputs, uint32_t count, memory::Allocator& allocator)
{
    if (!outputs)
        return;
    for (uint32_t i = 0; i < count; ++i)
    {
        allocator.Deallocate(outputs[i].m_CycleOffsetArray);
        allocator.Deallocate(outputs[i].m_MirrorArray);
        allocator.Deallocate(outputs[i].m_ReverseArray);
        allocator.Deallocate(outputs[i].m_WeightArray);
        allocator.Deallocate(outputs[i].m_ClipIndexArray);
    }
    allocator.Deallocate(outputs);
}

MotionSetOutput* CreateMotionSetOutputs(uint32_t count, uint32_t capacity, memory::Allocator& allocator)
{
    MotionSetOutput* outputs = memory::NewArray<MotionSetOutput>(allocator, count);
    if (!outputs)
        return nullptr;
    for (uint32_t i = 0; i < count; ++i)
    {
        MotionSetOutput& o = outputs[i];
        if (capacity == 0)
            continue;
        o.m_ClipIndexArray = memory::NewArray<int32_t>(allocator, capacity);
        o.m_WeightArray = memory::NewArray<float>(allocator, capacity);
        o.m_ReverseArray = memory::NewArray<bool>(allocator, capacity);
        o.m_MirrorArray = memory::NewArray<bool>(allocator, capacity);
        o.m_CycleOffsetArray = memory::NewArray<float>(allocator, capacity);
        o.m_Capacity = capacity;
        if (!o.m_ClipIndexArray || !o.m_WeightArray || !o.m_ReverseArray || !o.m_MirrorArray || !o.m_CycleOffsetArray)
        {
            DestroyMotionSetOutputs(outputs, i + 1, allocator);
            return nullptr;
        }
    }
    return outputs;
}

uint32_t LargestNodeCount(const StateMachineConstant& machine)
{
    uint32_t largest = 0;
    for (uint32_t s = 0; s < machine.m_StateConstantCount; ++s)
    {
        const StateConstant* state = StateAt(machine, s);
        for (uint32_t t = 0; t < state->m_BlendTreeConstantCount; ++t)
        {
            const uint32_t nodes = state->m_BlendTreeConstantArray[t]->m_NodeCount;
            largest = nodes > largest ? nodes : largest;
        }
    }
    return largest;
}

// The ranges of one transition search pass: [0, anyCount) any-state, [0, ownCount) own.
struct SearchRange
{
    uint32_t anyCount;
    uint32_t ownCount;
};

bool TryTransition(const StateMachineConstant& machine, const TransitionConstant* transition, uint32_t current,
                   const ConditionContext& context, const ValueArrayConstant* valueConstant, TransitionResult& result)
{
    if (!transition || transition->m_DestinationState >= machine.m_StateConstantCount)
        return false;
    EvaluateConditions(*transition, context, result, valueConstant);
    if (!result.m_DoTransition)
        return false;
    return transition->m_CanTransitionToSelf || transition->m_DestinationState != current;
}
} // namespace

StateConstant* CreateStateConstant(TransitionConstant** transitions, uint32_t transitionCount, float speed,
                                   bool ikOnFeet, bool mirror, float cycleOffset, BlendTreeConstant** blendTrees,
                                   uint32_t motionSetCount, uint32_t nameID, uint32_t pathID, uint32_t tagID, bool loop,
                                   memory::Allocator& allocator)
{
    uint32_t treeCount = 0;
    for (uint32_t i = 0; i < motionSetCount; ++i)
        treeCount += blendTrees && blendTrees[i] ? 1 : 0;
    StateConstant* state = memory::New<StateConstant>(allocator);
    OffsetPtr<TransitionConstant>* transitionArray = NewPointerArray<TransitionConstant>(allocator, transitionCount);
    int32_t* indices = memory::NewArray<int32_t>(allocator, motionSetCount);
    LeafInfoConstant* leafInfo = memory::NewArray<LeafInfoConstant>(allocator, motionSetCount);
    OffsetPtr<BlendTreeConstant>* treeArray = NewPointerArray<BlendTreeConstant>(allocator, treeCount);
    bool ok = state && (transitionArray || !transitionCount) && (indices || !motionSetCount) &&
              (leafInfo || !motionSetCount) && (treeArray || !treeCount);
    uint32_t filledLeafInfo = 0;
    for (uint32_t i = 0, tree = 0; ok && i < motionSetCount; ++i, ++filledLeafInfo)
    {
        indices[i] = -1;
        if (!blendTrees || !blendTrees[i])
            continue;
        indices[i] = int32_t(tree);
        treeArray[tree++].Set(blendTrees[i]);
        const uint32_t leaves = GetLeafCount(*blendTrees[i]);
        uint32_t* ids = memory::NewArray<uint32_t>(allocator, leaves);
        if (leaves && !ids)
        {
            ok = false;
            break;
        }
        GetLeafClipIDs(*blendTrees[i], ids);
        leafInfo[i].m_IDCount = leaves;
        leafInfo[i].m_IDArray.Set(ids);
    }
    if (!ok)
    {
        for (uint32_t i = 0; leafInfo && i < filledLeafInfo; ++i)
            allocator.Deallocate(leafInfo[i].m_IDArray.Get());
        allocator.Deallocate(treeArray);
        allocator.Deallocate(leafInfo);
        allocator.Deallocate(indices);
        allocator.Deallocate(transitionArray);
        allocator.Deallocate(state);
        return nullptr;
    }
    for (uint32_t i = 0; i < transitionCount; ++i)
        transitionArray[i].Set(transitions[i]);
    state->m_TransitionConstantCount = transitionCount;
    state->m_TransitionConstantArray.Set(transitionArray);
    state->m_BlendTreeCount = motionSetCount;
    state->m_BlendTreeConstantIndexArray.Set(indices);
    state->m_LeafInfoArray.Set(leafInfo);
    state->m_BlendTreeConstantCount = treeCount;
    state->m_BlendTreeConstantArray.Set(treeArray);
    state->m_NameID = nameID;
    state->m_PathID = pathID;
    state->m_TagID = tagID;
    state->m_Speed = speed;
    state->m_CycleOffset = cycleOffset;
    state->m_IKOnFeet = ikOnFeet;
    state->m_Loop = loop;
    state->m_Mirror = mirror;
    return state;
}

StateMachineConstant* CreateStateMachineConstant(StateConstant** states, uint32_t stateCount, uint32_t defaultState,
                                                 TransitionConstant** anyStateTransitions, uint32_t anyStateCount,
                                                 uint32_t motionSetCount, memory::Allocator& allocator)
{
    StateMachineConstant* machine = memory::New<StateMachineConstant>(allocator);
    OffsetPtr<StateConstant>* stateArray = NewPointerArray<StateConstant>(allocator, stateCount);
    OffsetPtr<TransitionConstant>* anyArray = NewPointerArray<TransitionConstant>(allocator, anyStateCount);
    if (!machine || (stateCount && !stateArray) || (anyStateCount && !anyArray))
    {
        allocator.Deallocate(anyArray);
        allocator.Deallocate(stateArray);
        allocator.Deallocate(machine);
        return nullptr;
    }
    for (uint32_t i = 0; i < stateCount; ++i)
        stateArray[i].Set(states[i]);
    for (uint32_t i = 0; i < anyStateCount; ++i)
        anyArray[i].Set(anyStateTransitions[i]);
    machine->m_StateConstantCount = stateCount;
    machine->m_StateConstantArray.Set(stateArray);
    machine->m_AnyStateTransitionConstantCount = anyStateCount;
    machine->m_AnyStateTransitionConstantArray.Set(anyArray);
    machine->m_DefaultState = defaultState;
    machine->m_MotionSetCount = motionSetCount;
    for (uint32_t set = 0; set < motionSetCount; ++set)
    {
        uint32_t offset = 0;
        for (uint32_t s = 0; s < stateCount; ++s)
        {
            if (set >= states[s]->m_BlendTreeCount)
                continue;
            LeafInfoConstant& info = states[s]->m_LeafInfoArray[set];
            info.m_IndexOffset = offset;
            offset += info.m_IDCount;
        }
    }
    return machine;
}

int32_t FindStateIndex(const StateMachineConstant* stateMachine, uint32_t id)
{
    if (!stateMachine)
        return -1;
    for (uint32_t i = 0; i < stateMachine->m_StateConstantCount; ++i)
    {
        const StateConstant* state = StateAt(*stateMachine, i);
        if (state->m_PathID == id || state->m_NameID == id)
            return int32_t(i);
    }
    return -1;
}

const TransitionConstant* GetTransitionConstant(const StateMachineConstant* stateMachine, const StateConstant* state,
                                                uint32_t transitionId)
{
    if (transitionId < kAnyStateTransitionBase)
    {
        if (!state || transitionId >= state->m_TransitionConstantCount)
            return nullptr;
        return state->m_TransitionConstantArray[transitionId].Get();
    }
    if (transitionId < kGotoTransitionId)
    {
        const uint32_t index = transitionId - kAnyStateTransitionBase;
        if (!stateMachine || index >= stateMachine->m_AnyStateTransitionConstantCount)
            return nullptr;
        return stateMachine->m_AnyStateTransitionConstantArray[index].Get();
    }
    return nullptr;
}

const BlendTreeConstant* GetStateBlendTreeConstant(const StateConstant& state, uint32_t motionSet)
{
    if (motionSet >= state.m_BlendTreeCount)
        return nullptr;
    const int32_t index = state.m_BlendTreeConstantIndexArray[motionSet];
    if (index < 0 || uint32_t(index) >= state.m_BlendTreeConstantCount)
        return nullptr;
    return state.m_BlendTreeConstantArray[index].Get();
}

BlendTreeMemory* GetStateBlendTreeMemory(const StateConstant& state, StateMemory& stateMemory, uint32_t motionSet)
{
    if (motionSet >= state.m_BlendTreeCount)
        return nullptr;
    const int32_t index = state.m_BlendTreeConstantIndexArray[motionSet];
    if (index < 0 || uint32_t(index) >= stateMemory.m_BlendTreeCount)
        return nullptr;
    return stateMemory.m_BlendTreeMemoryArray[index].Get();
}

StateMemory* CreateStateMemory(const StateConstant& state, memory::Allocator& allocator)
{
    StateMemory* memory = memory::New<StateMemory>(allocator);
    if (!memory)
        return nullptr;
    const uint32_t count = state.m_BlendTreeConstantCount;
    OffsetPtr<BlendTreeMemory>* trees = NewPointerArray<BlendTreeMemory>(allocator, count);
    if (count && !trees)
    {
        allocator.Deallocate(memory);
        return nullptr;
    }
    memory->m_BlendTreeMemoryArray.Set(trees);
    for (uint32_t i = 0; i < count; ++i)
    {
        BlendTreeMemory* tree = CreateBlendTreeMemory(*state.m_BlendTreeConstantArray[i].Get(), allocator);
        if (!tree)
        {
            DestroyStateMemory(memory, allocator);
            return nullptr;
        }
        trees[i].Set(tree);
        memory->m_BlendTreeCount = i + 1;
    }
    return memory;
}

void DestroyStateMemory(StateMemory* memory, memory::Allocator& allocator)
{
    if (!memory)
        return;
    for (uint32_t i = 0; i < memory->m_BlendTreeCount; ++i)
        DestroyBlendTreeMemory(memory->m_BlendTreeMemoryArray[i].Get(), allocator);
    allocator.Deallocate(memory->m_BlendTreeMemoryArray.Get());
    allocator.Deallocate(memory);
}

StateMachineMemory* CreateStateMachineMemory(const StateMachineConstant& stateMachine, memory::Allocator& allocator)
{
    StateMachineMemory* memory = memory::New<StateMachineMemory>(allocator);
    if (!memory)
        return nullptr;
    const uint32_t sets = stateMachine.m_MotionSetCount, states = stateMachine.m_StateConstantCount;
    float* weights = memory::NewArray<float>(allocator, sets);
    OffsetPtr<StateMemory>* stateMemories = NewPointerArray<StateMemory>(allocator, states);
    memory->m_MotionSetAutoWeightArray.Set(weights);
    memory->m_StateMemoryArray.Set(stateMemories);
    memory->m_MotionSetCount = weights ? sets : 0;
    if ((sets && !weights) || (states && !stateMemories))
    {
        DestroyStateMachineMemory(memory, allocator);
        return nullptr;
    }
    for (uint32_t i = 0; i < states; ++i)
    {
        StateMemory* state = CreateStateMemory(*StateAt(stateMachine, i), allocator);
        if (!state)
        {
            DestroyStateMachineMemory(memory, allocator);
            return nullptr;
        }
        stateMemories[i].Set(state);
        memory->m_StateMemoryCount = i + 1;
    }
    memory->m_CurrentStateIndex = stateMachine.m_DefaultState;
    return memory;
}

void DestroyStateMachineMemory(StateMachineMemory* memory, memory::Allocator& allocator)
{
    if (!memory)
        return;
    for (uint32_t i = 0; i < memory->m_StateMemoryCount; ++i)
        DestroyStateMemory(StateMemoryAt(*memory, i), allocator);
    allocator.Deallocate(memory->m_StateMemoryArray.Get());
    allocator.Deallocate(memory->m_MotionSetAutoWeightArray.Get());
    allocator.Deallocate(memory);
}

BlendTreeBuffers* CreateBlendTreeBuffers(uint32_t motionSetCount, uint32_t nodeCount, uint32_t clipCapacity,
                                         memory::Allocator& allocator)
{
    BlendTreeBuffers* buffers = memory::New<BlendTreeBuffers>(allocator);
    if (!buffers)
        return nullptr;
    buffers->m_InputArray = memory::NewArray<BlendTreeInput*>(allocator, motionSetCount);
    buffers->m_OutputArray = memory::NewArray<BlendTreeOutput*>(allocator, motionSetCount);
    buffers->m_WorkspaceArray = memory::NewArray<BlendTreeWorkspace*>(allocator, motionSetCount);
    if (motionSetCount && (!buffers->m_InputArray || !buffers->m_OutputArray || !buffers->m_WorkspaceArray))
    {
        DestroyBlendTreeBuffers(buffers, allocator);
        return nullptr;
    }
    for (uint32_t i = 0; i < motionSetCount; ++i)
    {
        buffers->m_InputArray[i] = nullptr;
        buffers->m_OutputArray[i] = nullptr;
        buffers->m_WorkspaceArray[i] = nullptr;
    }
    buffers->m_MotionSetCount = motionSetCount;
    for (uint32_t i = 0; i < motionSetCount; ++i)
    {
        buffers->m_InputArray[i] = CreateBlendTreeInput(allocator);
        buffers->m_OutputArray[i] = CreateBlendTreeOutput(clipCapacity, allocator);
        buffers->m_WorkspaceArray[i] = CreateBlendTreeWorkspace(nodeCount, allocator);
        if (!buffers->m_InputArray[i] || !buffers->m_OutputArray[i] || !buffers->m_WorkspaceArray[i])
        {
            DestroyBlendTreeBuffers(buffers, allocator);
            return nullptr;
        }
    }
    return buffers;
}

void DestroyBlendTreeBuffers(BlendTreeBuffers* buffers, memory::Allocator& allocator)
{
    if (!buffers)
        return;
    for (uint32_t i = 0; i < buffers->m_MotionSetCount; ++i)
    {
        DestroyBlendTreeWorkspace(buffers->m_WorkspaceArray[i], allocator);
        DestroyBlendTreeOutput(buffers->m_OutputArray[i], allocator);
        DestroyBlendTreeInput(buffers->m_InputArray[i], allocator);
    }
    allocator.Deallocate(buffers->m_WorkspaceArray);
    allocator.Deallocate(buffers->m_OutputArray);
    allocator.Deallocate(buffers->m_InputArray);
    allocator.Deallocate(buffers);
}

StateMachineWorkspace* CreateStateMachineWorkspace(const StateMachineConstant& stateMachine, uint32_t clipCapacity,
                                                   memory::Allocator& allocator)
{
    StateMachineWorkspace* workspace = memory::New<StateMachineWorkspace>(allocator);
    if (!workspace)
        return nullptr;
    workspace->m_BlendTreeBuffers =
        CreateBlendTreeBuffers(stateMachine.m_MotionSetCount, LargestNodeCount(stateMachine), clipCapacity, allocator);
    if (!workspace->m_BlendTreeBuffers)
    {
        allocator.Deallocate(workspace);
        return nullptr;
    }
    return workspace;
}

void DestroyStateMachineWorkspace(StateMachineWorkspace* workspace, memory::Allocator& allocator)
{
    if (!workspace)
        return;
    DestroyBlendTreeBuffers(workspace->m_BlendTreeBuffers, allocator);
    allocator.Deallocate(workspace);
}

StateMachineOutput* CreateStateMachineOutput(const StateMachineConstant& stateMachine, uint32_t clipCapacity,
                                             memory::Allocator& allocator)
{
    StateMachineOutput* output = memory::New<StateMachineOutput>(allocator);
    if (!output)
        return nullptr;
    const uint32_t sets = stateMachine.m_MotionSetCount;
    output->m_Left.m_MotionSetOutputArray = CreateMotionSetOutputs(sets, clipCapacity, allocator);
    output->m_Right.m_MotionSetOutputArray = CreateMotionSetOutputs(sets, clipCapacity, allocator);
    output->m_MotionSetCount = sets;
    if (sets && (!output->m_Left.m_MotionSetOutputArray || !output->m_Right.m_MotionSetOutputArray))
    {
        DestroyStateMachineOutput(output, allocator);
        return nullptr;
    }
    return output;
}

void DestroyStateMachineOutput(StateMachineOutput* output, memory::Allocator& allocator)
{
    if (!output)
        return;
    DestroyMotionSetOutputs(output->m_Right.m_MotionSetOutputArray, output->m_MotionSetCount, allocator);
    DestroyMotionSetOutputs(output->m_Left.m_MotionSetOutputArray, output->m_MotionSetCount, allocator);
    allocator.Deallocate(output);
}

void EvaluateConditions(const TransitionConstant& transition, const ConditionContext& context, TransitionResult& result,
                        const ValueArrayConstant* valueConstant)
{
    result.m_DoTransition = false;
    result.m_ExitTimeOvershoot = 0.0f;
    if (transition.m_ConditionConstantCount == 0)
        return;
    for (uint32_t i = 0; i < transition.m_ConditionConstantCount; ++i)
    {
        float overshoot = 0.0f;
        const ConditionConstant& condition = *transition.m_ConditionConstantArray[i].Get();
        if (!ConditionHolds(condition, context, valueConstant, overshoot))
            return;
        if (condition.m_ConditionMode == kConditionExitTime)
            result.m_ExitTimeOvershoot = overshoot;
    }
    result.m_DoTransition = true;
}

float EvaluateStateBlendTrees(const StateConstant& state, StateOutput& stateOutput, StateMemory& stateMemory,
                              BlendTreeBuffers& buffers, const ValueArrayConstant* valueConstant,
                              const StateMachineInput& input, float weight)
{
    const uint32_t sets = state.m_BlendTreeCount < buffers.m_MotionSetCount ? state.m_BlendTreeCount
                                                                             : buffers.m_MotionSetCount;
    float duration = 0.0f;
    // Walked from the last motion set down, so the product over later sets builds as it goes.
    float laterShare = 1.0f;
    const int32_t* treeIndices = state.m_BlendTreeConstantIndexArray.Get();
    for (uint32_t i = sets; i-- > 0;)
    {
        // The lookups of GetStateBlendTreeConstant and GetStateBlendTreeMemory, the index read once
        // (i is below the state's motion set count).
        const int32_t index = treeIndices[i];
        if (index < 0 || uint32_t(index) >= state.m_BlendTreeConstantCount || uint32_t(index) >= stateMemory.m_BlendTreeCount)
            continue;
        const BlendTreeConstant* tree = state.m_BlendTreeConstantArray[index].Get();
        BlendTreeMemory* treeMemory = stateMemory.m_BlendTreeMemoryArray[index].Get();
        if (!tree || !treeMemory)
            continue;
        BlendTreeInput& treeInput = *buffers.m_InputArray[i];
        BlendTreeOutput& treeOutput = *buffers.m_OutputArray[i];
        treeInput.m_ValueConstant = valueConstant;
        treeInput.m_Values = input.m_Values;
        const uint32_t filled = EvaluateBlendTree(*tree, treeInput, *treeMemory, treeOutput, *buffers.m_WorkspaceArray[i]);

        MotionSetOutput& out = stateOutput.m_MotionSetOutputArray[i];
        const LeafInfoConstant& info = state.m_LeafInfoArray[i];
        uint32_t search = 0;
        for (uint32_t c = 0; c < filled && out.m_Count < out.m_Capacity; ++c)
        {
            const BlendingClip& clip = treeOutput.m_BlendArray[c];
            uint32_t position = search;
            while (position < info.m_IDCount && int32_t(info.m_IDArray[position]) != clip.m_ClipIndex)
                ++position;
            if (position >= info.m_IDCount)
                continue; // not a leaf of this state: takes no entry
            search = position + 1;
            const uint32_t e = out.m_Count++;
            out.m_ClipIndexArray[e] = int32_t(position + info.m_IndexOffset);
            out.m_WeightArray[e] = clip.m_Weight * weight;
            out.m_ReverseArray[e] = state.m_Speed < 0.0f ? !clip.m_Reverse : clip.m_Reverse;
            out.m_MirrorArray[e] = state.m_Mirror != clip.m_Mirror;
            out.m_CycleOffsetArray[e] = clip.m_CycleOffset + state.m_CycleOffset;
        }
        const float setWeight = input.m_MotionSetWeights ? input.m_MotionSetWeights[i] : 1.0f;
        duration += treeOutput.m_Duration * setWeight * laterShare;
        laterShare *= 1.0f - setWeight;
    }
    return duration;
}

void EvaluateState(const ValueArrayConstant* valueConstant, const StateConstant& state, const StateMachineInput& input,
                   StateMachineMemory& memory, StateOutput& stateOutput, StateMemory& stateMemory,
                   BlendTreeBuffers& buffers)
{
    ClearCounts(stateOutput, state.m_BlendTreeCount < buffers.m_MotionSetCount ? state.m_BlendTreeCount
                                                                              : buffers.m_MotionSetCount);
    stateOutput.m_IKOnFeet = state.m_IKOnFeet;
    const float blended = EvaluateStateBlendTrees(state, stateOutput, stateMemory, buffers, valueConstant, input, 1.0f);
    // A state of speed 0 holds its time: its duration stays the blended one and nothing advances.
    const float speed = std::fabs(state.m_Speed);
    const float duration = speed > 0.0f ? blended / speed : blended;
    stateMemory.m_Duration = duration;
    stateOutput.m_StateDuration = duration;
    const float divisor = duration != 0.0f ? duration : 1.0f;
    const float advance = speed > 0.0f ? input.m_DeltaTime / divisor : 0.0f;

    GotoStateInfo* start = input.m_GotoStateInfo;
    if (memory.m_ActiveGotoState && start && start->m_StateID == 0)
    {
        const float time = start->m_NormalizedTime + (speed > 0.0f ? start->m_DenormalizedTimeOffset / divisor : 0.0f);
        memory.m_ActiveGotoState = false;
        start->m_DenormalizedTimeOffset = 0.0f;
        stateOutput.m_StateNormalizedTime = time;
        stateOutput.m_StatePreviousTime = time - advance;
        stateMemory.m_PreviousTime = time;
        return;
    }
    const float time = stateMemory.m_PreviousTime + advance;
    stateOutput.m_StateNormalizedTime = time;
    stateOutput.m_StatePreviousTime = stateMemory.m_PreviousTime;
    stateMemory.m_PreviousTime = time;
}

void EvaluateStateMachine(const StateMachineConstant& stateMachine, const StateMachineInput& input,
                          StateMachineOutput& output, StateMachineMemory& memory, StateMachineWorkspace& workspace)
{
    const uint32_t sets = output.m_MotionSetCount < memory.m_MotionSetCount ? output.m_MotionSetCount
                                                                             : memory.m_MotionSetCount;
    float* autoWeights = memory.m_MotionSetAutoWeightArray.Get();
    output.m_BlendFactor = 0.0f;
    ClearCounts(output.m_Left, output.m_MotionSetCount);
    ClearCounts(output.m_Right, output.m_MotionSetCount);
    const uint32_t states = stateMachine.m_StateConstantCount < memory.m_StateMemoryCount
                                ? stateMachine.m_StateConstantCount
                                : memory.m_StateMemoryCount;
    BlendTreeBuffers* buffers = workspace.m_BlendTreeBuffers;
    if (states == 0 || !buffers)
    {
        for (uint32_t i = 0; i < sets; ++i)
            autoWeights[i] = 0.0f;
        return;
    }
    // A damaged memory starts over in the default state.
    if (memory.m_CurrentStateIndex >= states || (memory.m_InTransition && memory.m_NextStateIndex >= states))
    {
        memory.m_CurrentStateIndex = stateMachine.m_DefaultState < states ? stateMachine.m_DefaultState : 0;
        memory.m_NextStateIndex = 0;
        memory.m_InTransition = false;
        memory.m_InInterruptedTransition = false;
        memory.m_TransitionId = 0;
        memory.m_TransitionTime = 0.0f;
        memory.m_TransitionDuration = 0.0f;
        memory.m_TransitionOffset = 0.0f;
    }
    const ValueArrayConstant* valueConstant = workspace.m_ValueArrayConstant;
    const uint32_t current = memory.m_CurrentStateIndex;
    const StateConstant& currentState = *StateAt(stateMachine, current);
    StateMemory& currentMemory = *StateMemoryAt(memory, current);
    EvaluateState(valueConstant, currentState, input, memory, output.m_Left, currentMemory, *buffers);

    const TransitionConstant* running =
        memory.m_InTransition ? GetTransitionConstant(&stateMachine, &currentState, memory.m_TransitionId) : nullptr;
    for (uint32_t i = 0; i < sets; ++i)
        autoWeights[i] = output.m_Left.m_MotionSetOutputArray[i].m_Count ? 1.0f : 0.0f;

    float overshoot = 0.0f;
    bool gotoStarted = false;
    GotoStateInfo* gotoInfo = input.m_GotoStateInfo;
    if (memory.m_ActiveGotoState && gotoInfo)
    {
        const int32_t target = FindStateIndex(&stateMachine, gotoInfo->m_StateID);
        if (target >= 0 && uint32_t(target) < states)
        {
            memory.m_ActiveGotoState = false;
            memory.m_InInterruptedTransition = memory.m_InTransition;
            memory.m_InTransition = true;
            memory.m_NextStateIndex = uint32_t(target);
            memory.m_TransitionId = kGotoTransitionId;
            memory.m_TransitionDuration = gotoInfo->m_TransitionDuration;
            memory.m_TransitionOffset = gotoInfo->m_NormalizedTime;
            memory.m_TransitionTime = gotoInfo->m_TransitionTime;
            StateMemoryAt(memory, uint32_t(target))->m_PreviousTime =
                gotoInfo->m_TransitionTime + gotoInfo->m_NormalizedTime;
            gotoStarted = true;
        }
    }

    if (!gotoStarted && memory.m_TransitionId != kGotoTransitionId && !(running && running->m_Atomic) &&
        !(memory.m_InTransition && memory.m_TransitionId > kGotoTransitionId))
    {
        SearchRange range{stateMachine.m_AnyStateTransitionConstantCount, currentState.m_TransitionConstantCount};
        if (memory.m_InTransition)
        {
            const uint32_t id = memory.m_TransitionId;
            if (id < kAnyStateTransitionBase)
                range.ownCount = id < range.ownCount ? id : range.ownCount;
            else
            {
                const uint32_t any = id - kAnyStateTransitionBase;
                range.anyCount = any < range.anyCount ? any : range.anyCount;
                range.ownCount = 0;
            }
        }
        ConditionContext context;
        context.m_Values = input.m_Values;
        context.m_StateDuration = currentMemory.m_Duration;
        context.m_StateTime = output.m_Left.m_StateNormalizedTime;
        context.m_StatePreviousTime = output.m_Left.m_StatePreviousTime;
        TransitionResult result;
        const TransitionConstant* fired = nullptr;
        uint32_t firedId = 0;
        for (uint32_t i = 0; !fired && i < range.anyCount; ++i)
        {
            const TransitionConstant* t = stateMachine.m_AnyStateTransitionConstantArray[i].Get();
            if (TryTransition(stateMachine, t, current, context, valueConstant, result))
                fired = t, firedId = kAnyStateTransitionBase + i;
        }
        for (uint32_t i = 0; !fired && i < range.ownCount; ++i)
        {
            const TransitionConstant* t = currentState.m_TransitionConstantArray[i].Get();
            if (TryTransition(stateMachine, t, current, context, valueConstant, result))
                fired = t, firedId = i;
        }
        if (fired)
        {
            memory.m_InInterruptedTransition = memory.m_InTransition;
            memory.m_InTransition = true;
            memory.m_NextStateIndex = fired->m_DestinationState;
            memory.m_TransitionId = firedId;
            memory.m_TransitionDuration = fired->m_TransitionDuration;
            memory.m_TransitionOffset = fired->m_TransitionOffset;
            memory.m_TransitionTime = 0.0f;
            overshoot = result.m_ExitTimeOvershoot;
            if (gotoInfo)
            {
                memory.m_ActiveGotoState = true;
                gotoInfo->m_StateID = 0;
                gotoInfo->m_NormalizedTime = memory.m_TransitionOffset;
                gotoInfo->m_DenormalizedTimeOffset = overshoot * currentMemory.m_Duration;
            }
        }
    }
    if (!memory.m_InTransition)
        return;

    const float currentDuration = currentMemory.m_Duration != 0.0f ? currentMemory.m_Duration : 1.0f;
    const float advance = memory.m_TransitionDuration == 0.0f
                              ? 1.0f
                              : (input.m_DeltaTime / currentDuration - overshoot) / memory.m_TransitionDuration;
    memory.m_TransitionTime += advance;
    const float t = memory.m_TransitionTime;
    output.m_BlendFactor = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);

    const uint32_t next = memory.m_NextStateIndex;
    EvaluateState(valueConstant, *StateAt(stateMachine, next), input, memory, output.m_Right, *StateMemoryAt(memory, next),
                  *buffers);

    for (uint32_t i = 0; i < sets; ++i)
    {
        const bool left = output.m_Left.m_MotionSetOutputArray[i].m_Count != 0;
        const bool right = output.m_Right.m_MotionSetOutputArray[i].m_Count != 0;
        if (left && !right)
            autoWeights[i] = 1.0f - output.m_BlendFactor;
        else if (right && !left)
            autoWeights[i] = output.m_BlendFactor;
    }

    if (memory.m_TransitionTime >= 1.0f)
    {
        const TransitionConstant* done = GetTransitionConstant(&stateMachine, &currentState, memory.m_TransitionId);
        if (done && input.m_Values && valueConstant)
        {
            for (uint32_t i = 0; i < done->m_ConditionConstantCount; ++i)
            {
                const ConditionConstant& condition = *done->m_ConditionConstantArray[i].Get();
                if (condition.m_ConditionMode != kConditionIf)
                    continue;
                const int32_t index = ValueArrayConstant::FindValueIndex(valueConstant, condition.m_EventID);
                if (index < 0)
                    continue;
                const ValueConstant& record = valueConstant->m_ValueArray[index];
                if (record.m_Type == kTriggerType && record.m_Index < input.m_Values->m_BoolCount)
                    input.m_Values->m_BoolValues[record.m_Index] = false;
            }
        }
        memory.m_InTransition = false;
        memory.m_TransitionId = 0;
        memory.m_TransitionTime = 0.0f;
        memory.m_TransitionDuration = 0.0f;
        memory.m_TransitionOffset = 0.0f;
        memory.m_InInterruptedTransition = false;
        memory.m_CurrentStateIndex = next;
        output.m_BlendFactor = 1.0f;
    }
}
} // namespace Kinemor
