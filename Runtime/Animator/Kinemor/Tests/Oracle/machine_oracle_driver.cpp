// Runs seeded random state machines for the machine oracle and prints, per machine, its description
// and, per update, the inputs and what the update produced (floats in exact hexadecimal):
//   M states default anyCount
//   S name path speed clipSeconds transitionCount, then its transitions
//   T destination duration offset atomic toSelf conditionCount, then C mode event threshold exit
//   U dt goto gotoId gotoNormalized gotoDuration gotoTime b0 b1 b2 b3 i0 i1 f0 f1
//   R current next inTransition id transitionTime blend leftTime leftPrevious rightTime rightPrevious
//     activeGoto interrupted b0 b1 b2 b3 autoWeight leftCount rightCount leftDuration rightDuration
// Parameters: identifiers 1..8 of types float, float, int, int, bool, bool, trigger, trigger;
// identifier 9 names none. Each state plays one clip; leaf durations are the state's clip seconds.
#include "Runtime/Animator/Kinemor/Memory.h"
#include "Runtime/Animator/Kinemor/StateMachine.h"

#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

using namespace Kinemor;

namespace
{
std::mt19937 g_Random(179);

int Pick(int below)
{
    return std::uniform_int_distribution<int>(0, below - 1)(g_Random);
}

template<class T, size_t N>
T PickOf(const T (&values)[N])
{
    return values[Pick(int(N))];
}

TransitionConstant* RandomTransition(memory::Allocator& a, uint32_t states)
{
    const uint32_t conditions = uint32_t(Pick(4));
    auto* t = memory::New<TransitionConstant>(a);
    auto* array = memory::NewArray<OffsetPtr<ConditionConstant>>(a, conditions);
    static const float thresholds[] = {-1.0f, 0.0f, 0.5f, 1.0f, 2.0f};
    static const float exits[] = {0.1f, 0.25f, 0.5f, 0.75f, 0.95f, 1.0f, 1.5f, 2.5f};
    for (uint32_t i = 0; i < conditions; ++i)
    {
        auto* c = memory::New<ConditionConstant>(a);
        const int mode = Pick(10) < 3 ? 5 : Pick(9);
        *c = ConditionConstant{uint32_t(mode), uint32_t(1 + Pick(9)), PickOf(thresholds), PickOf(exits)};
        array[i].Set(c);
    }
    static const float durations[] = {0.0f, 0.1f, 0.25f, 0.5f};
    static const float offsets[] = {0.0f, 0.2f};
    t->m_ConditionConstantCount = conditions;
    t->m_ConditionConstantArray.Set(array);
    t->m_DestinationState = uint32_t(Pick(20) == 0 ? states : Pick(int(states)));
    t->m_TransitionDuration = PickOf(durations);
    t->m_TransitionOffset = PickOf(offsets);
    t->m_Atomic = Pick(5) == 0;
    t->m_CanTransitionToSelf = Pick(3) == 0;
    return t;
}

void PrintTransition(const TransitionConstant& t)
{
    std::printf("T %u %a %a %d %d %u\n", t.m_DestinationState, t.m_TransitionDuration, t.m_TransitionOffset,
                t.m_Atomic, t.m_CanTransitionToSelf, t.m_ConditionConstantCount);
    for (uint32_t i = 0; i < t.m_ConditionConstantCount; ++i)
    {
        const ConditionConstant& c = *t.m_ConditionConstantArray[i].Get();
        std::printf("C %u %u %a %a\n", c.m_ConditionMode, c.m_EventID, c.m_EventThreshold, c.m_ExitTime);
    }
}

void RunMachine(int updates)
{
    memory::ChainedAllocator chain;
    memory::KinemorAllocator heap(kMemAnimation);
    const uint32_t states = uint32_t(1 + Pick(12));
    std::vector<StateConstant*> stateArray;
    std::vector<float> clipSeconds;
    static const float speeds[] = {1.0f, 1.0f, 0.5f, 2.0f, -1.0f, 0.0f};
    static const float seconds[] = {0.0f, 0.5f, 1.0f, 1.7f};
    for (uint32_t s = 0; s < states; ++s)
    {
        std::vector<TransitionConstant*> own;
        for (int i = Pick(4); i > 0; --i)
            own.push_back(RandomTransition(chain, states));
        BlendTreeConstant* tree = CreateBlendTreeConstant(uint32_t(Pick(3)), chain);
        stateArray.push_back(CreateStateConstant(own.data(), uint32_t(own.size()), PickOf(speeds), false, false, 0.0f,
                                                 &tree, 1, 100 + s, 200 + s, 0, true, chain));
        clipSeconds.push_back(PickOf(seconds));
    }
    std::vector<TransitionConstant*> any;
    for (int i = Pick(3); i > 0; --i)
        any.push_back(RandomTransition(chain, states));
    StateMachineConstant* machine = CreateStateMachineConstant(stateArray.data(), states, uint32_t(Pick(int(states))),
                                                               any.data(), uint32_t(any.size()), 1, chain);
    std::printf("M %u %u %u\n", states, machine->m_DefaultState, uint32_t(any.size()));
    for (uint32_t s = 0; s < states; ++s)
    {
        const StateConstant& st = *stateArray[s];
        std::printf("S %u %u %a %a %u\n", st.m_NameID, st.m_PathID, st.m_Speed, clipSeconds[s],
                    st.m_TransitionConstantCount);
        for (uint32_t i = 0; i < st.m_TransitionConstantCount; ++i)
            PrintTransition(*st.m_TransitionConstantArray[i].Get());
    }
    for (TransitionConstant* t : any)
        PrintTransition(*t);

    const uint32_t types[] = {kFloatType, kFloatType, kInt32Type, kInt32Type, kBoolType, kBoolType, kTriggerType,
                              kTriggerType};
    ValueArrayConstant* constant = CreateValueArrayConstant(types, 8, heap);
    for (uint32_t i = 0; i < 8; ++i)
        constant->m_ValueArray[i].m_ID = i + 1;
    ValueArray* values = CreateValueArray(*constant, heap);
    StateMachineMemory* memory = CreateStateMachineMemory(*machine, heap);
    StateMachineWorkspace* workspace = CreateStateMachineWorkspace(*machine, 2, heap);
    StateMachineOutput* output = CreateStateMachineOutput(*machine, 2, heap);
    workspace->m_ValueArrayConstant = constant;
    for (uint32_t s = 0; s < states; ++s)
        memory->m_StateMemoryArray[s]->m_BlendTreeMemoryArray[0]->m_NodeDurationArray[0] = clipSeconds[s];
    float weight = 1.0f;
    GotoStateInfo gotoInfo;
    StateMachineInput input;
    input.m_Values = values;
    input.m_MotionSetWeights = &weight;
    input.m_GotoStateInfo = &gotoInfo;
    static const float deltas[] = {0.016f, 0.033f, 0.1f, 0.25f};
    static const float floats[] = {-1.0f, 0.0f, 0.3f, 0.5f, 1.5f};
    static const float gotoTimes[] = {0.0f, 0.25f, 0.5f};
    for (int u = 0; u < updates; ++u)
    {
        input.m_DeltaTime = PickOf(deltas);
        if (Pick(4) == 0)
            values->m_FloatValues[Pick(2)] = PickOf(floats);
        if (Pick(4) == 0)
            values->m_IntValues[Pick(2)] = Pick(4) - 1;
        if (Pick(3) == 0)
            values->m_BoolValues[Pick(4)] = Pick(2) == 0;
        const bool requestGoto = Pick(30) == 0;
        if (requestGoto)
        {
            const int target = Pick(int(states) + 1);
            const uint32_t id = target == int(states) ? 999u : (Pick(2) ? 100u : 200u) + uint32_t(target);
            gotoInfo = GotoStateInfo{id, PickOf(gotoTimes), PickOf(gotoTimes), PickOf(gotoTimes), 0.0f};
            memory->m_ActiveGotoState = true;
        }
        std::printf("U %a %d %u %a %a %a %d %d %d %d %d %d %a %a\n", input.m_DeltaTime, requestGoto, gotoInfo.m_StateID,
                    gotoInfo.m_NormalizedTime, gotoInfo.m_TransitionDuration, gotoInfo.m_TransitionTime,
                    values->m_BoolValues[0], values->m_BoolValues[1], values->m_BoolValues[2], values->m_BoolValues[3],
                    values->m_IntValues[0], values->m_IntValues[1], values->m_FloatValues[0], values->m_FloatValues[1]);
        EvaluateStateMachine(*machine, input, *output, *memory, *workspace);
        std::printf("R %u %u %d %u %a %a %a %a %a %a %d %d %d %d %d %d %a %u %u %a %a\n", memory->m_CurrentStateIndex,
                    memory->m_NextStateIndex, memory->m_InTransition, memory->m_TransitionId, memory->m_TransitionTime,
                    output->m_BlendFactor, output->m_Left.m_StateNormalizedTime, output->m_Left.m_StatePreviousTime,
                    output->m_Right.m_StateNormalizedTime, output->m_Right.m_StatePreviousTime,
                    memory->m_ActiveGotoState, memory->m_InInterruptedTransition, values->m_BoolValues[0],
                    values->m_BoolValues[1], values->m_BoolValues[2], values->m_BoolValues[3],
                    memory->m_MotionSetAutoWeightArray[0], output->m_Left.m_MotionSetOutputArray[0].m_Count,
                    output->m_Right.m_MotionSetOutputArray[0].m_Count, output->m_Left.m_StateDuration,
                    output->m_Right.m_StateDuration);
    }
    DestroyStateMachineOutput(output, heap);
    DestroyStateMachineWorkspace(workspace, heap);
    DestroyStateMachineMemory(memory, heap);
    DestroyValueArray(values, heap);
    DestroyValueArrayConstant(constant, heap);
}
} // namespace

int main(int argc, char** argv)
{
    const int machines = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int updates = argc > 2 ? std::atoi(argv[2]) : 300;
    for (int m = 0; m < machines; ++m)
        RunMachine(updates);
    return 0;
}
