#pragma once

// State-machine fixtures: conditions, transitions, states of single-leaf (or given) trees and the
// machine, built from one allocator the test chooses (a chained allocator by default, a buffer for
// the relocation cases); and a runner that owns an animator's memory, workspace, output, input,
// goto record and parameter values.

#include "Runtime/Animator/Kinemor/StateMachine.h"
#include "Runtime/Animator/Kinemor/Tests/BlendTreeTestSupport.h"
#include "Runtime/Animator/Kinemor/Tests/KinemorTestSupport.h"

#include <vector>

namespace KinemorTestSupport
{
class MachineBuilder
{
public:
    explicit MachineBuilder(Kinemor::memory::Allocator& allocator) : a(allocator) {}

    template<class T>
    T* Array(const std::vector<T>& values)
    {
        T* data = Kinemor::memory::NewArray<T>(a, values.size());
        for (size_t i = 0; i < values.size(); ++i)
            data[i] = values[i];
        return data;
    }

    Kinemor::ConditionConstant* Condition(uint32_t mode, uint32_t eventId, float threshold = 0, float exitTime = 0)
    {
        Kinemor::ConditionConstant* c = Kinemor::memory::New<Kinemor::ConditionConstant>(a);
        *c = Kinemor::ConditionConstant{mode, eventId, threshold, exitTime};
        return c;
    }

    Kinemor::TransitionConstant* Transition(const std::vector<Kinemor::ConditionConstant*>& conditions,
                                            uint32_t destination, float duration = 0.25f, float offset = 0.0f,
                                            bool atomic = false, bool toSelf = false)
    {
        Kinemor::TransitionConstant* t = Kinemor::memory::New<Kinemor::TransitionConstant>(a);
        if (!conditions.empty())
        {
            auto* array = Kinemor::memory::NewArray<OffsetPtr<Kinemor::ConditionConstant>>(a, conditions.size());
            for (size_t i = 0; i < conditions.size(); ++i)
                array[i].Set(conditions[i]);
            t->m_ConditionConstantArray.Set(array);
        }
        t->m_ConditionConstantCount = uint32_t(conditions.size());
        t->m_DestinationState = destination;
        t->m_TransitionDuration = duration;
        t->m_TransitionOffset = offset;
        t->m_Atomic = atomic;
        t->m_CanTransitionToSelf = toSelf;
        return t;
    }

    // A tree of one leaf of the given clip.
    Kinemor::BlendTreeConstant* Leaf(uint32_t clip)
    {
        return Kinemor::CreateBlendTreeConstant(clip, a);
    }

    Kinemor::StateConstant* State(std::vector<Kinemor::TransitionConstant*> transitions,
                                  std::vector<Kinemor::BlendTreeConstant*> trees, uint32_t nameId, float speed = 1.0f,
                                  uint32_t pathId = 0)
    {
        return Kinemor::CreateStateConstant(transitions.data(), uint32_t(transitions.size()), speed, false, false, 0.0f,
                                            trees.data(), uint32_t(trees.size()), nameId, pathId ? pathId : nameId + 1000,
                                            0, true, a);
    }

    Kinemor::StateMachineConstant* Machine(std::vector<Kinemor::StateConstant*> states,
                                           std::vector<Kinemor::TransitionConstant*> anyState, uint32_t motionSets = 1,
                                           uint32_t defaultState = 0)
    {
        return Kinemor::CreateStateMachineConstant(states.data(), uint32_t(states.size()), defaultState, anyState.data(),
                                                   uint32_t(anyState.size()), motionSets, a);
    }

    Kinemor::memory::Allocator& a;
};

// One animator on a machine: parameters of the given types with identifiers 1, 2, 3, ... Every
// leaf's clip lasts clipDuration seconds.
class MachineRunner
{
public:
    MachineRunner(const Kinemor::StateMachineConstant& machine, const std::vector<uint32_t>& types,
                  float clipDuration = 1.0f, uint32_t capacity = 4)
        : machine(machine)
    {
        constant = Kinemor::CreateValueArrayConstant(types.data(), uint32_t(types.size()), allocator);
        for (uint32_t i = 0; i < constant->m_Count; ++i)
            constant->m_ValueArray[i].m_ID = i + 1;
        values = Kinemor::CreateValueArray(*constant, allocator);
        memory = Kinemor::CreateStateMachineMemory(machine, allocator);
        workspace = Kinemor::CreateStateMachineWorkspace(machine, capacity, allocator);
        output = Kinemor::CreateStateMachineOutput(machine, capacity, allocator);
        workspace->m_ValueArrayConstant = constant;
        weights.assign(machine.m_MotionSetCount, 1.0f);
        input.m_Values = values;
        input.m_MotionSetWeights = weights.data();
        input.m_GotoStateInfo = &gotoInfo;
        SetClipDurations(clipDuration);
    }
    ~MachineRunner()
    {
        Kinemor::DestroyStateMachineOutput(output, allocator);
        Kinemor::DestroyStateMachineWorkspace(workspace, allocator);
        Kinemor::DestroyStateMachineMemory(memory, allocator);
        Kinemor::DestroyValueArray(values, allocator);
        Kinemor::DestroyValueArrayConstant(constant, allocator);
    }
    MachineRunner(const MachineRunner&) = delete;
    MachineRunner& operator=(const MachineRunner&) = delete;

    void SetClipDurations(float seconds, int state = -1)
    {
        for (uint32_t s = 0; s < memory->m_StateMemoryCount; ++s)
        {
            if (state >= 0 && uint32_t(state) != s)
                continue;
            Kinemor::StateMemory& sm = *memory->m_StateMemoryArray[s].Get();
            for (uint32_t t = 0; t < sm.m_BlendTreeCount; ++t)
            {
                Kinemor::BlendTreeMemory& tm = *sm.m_BlendTreeMemoryArray[t].Get();
                for (uint32_t l = 0; l < tm.m_NodeCount; ++l)
                    tm.m_NodeDurationArray[l] = seconds;
            }
        }
    }

    void Update(float deltaTime)
    {
        input.m_DeltaTime = deltaTime;
        Kinemor::EvaluateStateMachine(machine, input, *output, *memory, *workspace);
    }

    void Goto(uint32_t stateId, float normalizedTime, float duration, float time)
    {
        gotoInfo = Kinemor::GotoStateInfo{stateId, normalizedTime, duration, time, 0.0f};
        memory->m_ActiveGotoState = true;
    }

    bool& Bool(uint32_t slot) { return values->m_BoolValues[slot]; }
    int32_t& Int(uint32_t slot) { return values->m_IntValues[slot]; }
    float& Float(uint32_t slot) { return values->m_FloatValues[slot]; }

    CountingAllocator allocator;
    const Kinemor::StateMachineConstant& machine;
    Kinemor::ValueArrayConstant* constant = nullptr;
    Kinemor::ValueArray* values = nullptr;
    Kinemor::StateMachineMemory* memory = nullptr;
    Kinemor::StateMachineWorkspace* workspace = nullptr;
    Kinemor::StateMachineOutput* output = nullptr;
    std::vector<float> weights;
    Kinemor::GotoStateInfo gotoInfo;
    Kinemor::StateMachineInput input;
};
} // namespace KinemorTestSupport
