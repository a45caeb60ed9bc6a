#include "Runtime/Animator/Kinemor/StateMachine.h"
#include "Runtime/Animator/Kinemor/Tests/StateMachineTestSupport.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

using namespace Kinemor;
using KinemorTestSupport::CountingAllocator;
using KinemorTestSupport::MachineBuilder;
using KinemorTestSupport::MachineRunner;
using Kinemor::memory::ChainedAllocator;
using Kinemor::memory::InPlaceAllocator;

namespace
{
// ---- conditions ------------------------------------------------------------------------------

struct ExitCase
{
    float exit, previous, current;
    bool holds;
    float overshoot;
};

class KinemorExitTime : public ::testing::TestWithParam<ExitCase>
{
};

INSTANTIATE_TEST_SUITE_P(Cases, KinemorExitTime,
                         ::testing::Values(ExitCase{0.75f, 1.6f, 1.8f, true, 0.05f},
                                           ExitCase{0.75f, 1.8f, 2.1f, false, 0},
                                           ExitCase{0.1f, 1.9f, 2.2f, true, 0.1f},
                                           ExitCase{0.5f, 0.2f, 0.5f, true, 0.0f},
                                           ExitCase{0.5f, 0.5f, 0.7f, false, 0},
                                           ExitCase{2.5f, 2.4f, 2.6f, true, 0.1f},
                                           ExitCase{2.5f, 2.6f, 3.5f, false, 0},
                                           ExitCase{2.5f, 1.4f, 1.6f, false, 0}));

TEST_P(KinemorExitTime, HoldsOnlyWhenCrossedThisFrame)
{
    const ExitCase& c = GetParam();
    CountingAllocator heap;
    ChainedAllocator chain;
    MachineBuilder b(chain);
    TransitionConstant* t = b.Transition({b.Condition(kConditionExitTime, 0, 0, c.exit)}, 0);
    ConditionContext context;
    context.m_StateTime = c.current;
    context.m_StatePreviousTime = c.previous;
    TransitionResult result;
    EvaluateConditions(*t, context, result, nullptr);
    EXPECT_EQ(result.m_DoTransition, c.holds);
    if (c.holds)
        EXPECT_NEAR(result.m_ExitTimeOvershoot, c.overshoot, 1e-5f);
}

// Parameters: 1 float (slot 0), 2 int (slot 0), 3 bool (slot 0), 4 trigger (slot 1), 5 unset type.
struct ConditionCase
{
    const char* name;
    uint32_t mode, id;
    float threshold;
    bool holds;
};

class KinemorConditions : public ::testing::TestWithParam<ConditionCase>
{
};

INSTANTIATE_TEST_SUITE_P(
    Cases, KinemorConditions,
    ::testing::Values(ConditionCase{"BoolTrue", kConditionIf, 3, 0, true},
                      ConditionCase{"BoolNotFalse", kConditionIfNot, 3, 0, false},
                      ConditionCase{"TriggerUnset", kConditionIf, 4, 0, false},
                      ConditionCase{"GreaterOnFloat", kConditionGreater, 1, 0.5f, true},
                      ConditionCase{"LessOnInt", kConditionLess, 2, 3.0f, true},
                      ConditionCase{"GreaterOnBoolNever", kConditionGreater, 3, -1.0f, false},
                      ConditionCase{"EqualsOnFloatReadsIntSlot", kConditionEquals, 1, 2.0f, true},
                      ConditionCase{"NotEqualOnInt", kConditionNotEqual, 2, 2.0f, false},
                      ConditionCase{"MissingParameter", kConditionIf, 99, 0, false},
                      ConditionCase{"UnsetTypeGreater", kConditionGreater, 5, -1.0f, false},
                      ConditionCase{"ModeZero", 0, 3, 0, false},
                      ConditionCase{"ModeEight", 8, 3, 0, false}),
    [](const ::testing::TestParamInfo<ConditionCase>& info) { return std::string(info.param.name); });

TEST_P(KinemorConditions, ReadTheirPart)
{
    const ConditionCase& c = GetParam();
    CountingAllocator heap;
    const uint32_t types[] = {kFloatType, kInt32Type, kBoolType, kTriggerType, 2};
    ValueArrayConstant* constant = CreateValueArrayConstant(types, 5, heap);
    for (uint32_t i = 0; i < 5; ++i)
        constant->m_ValueArray[i].m_ID = i + 1;
    ValueArray* values = CreateValueArray(*constant, heap);
    values->m_FloatValues[0] = 1.5f;
    values->m_IntValues[0] = 2;
    values->m_BoolValues[0] = true;
    ChainedAllocator chain;
    MachineBuilder b(chain);
    TransitionConstant* t = b.Transition({b.Condition(c.mode, c.id, c.threshold)}, 0);
    ConditionContext context;
    context.m_Values = values;
    TransitionResult result;
    EvaluateConditions(*t, context, result, constant);
    EXPECT_EQ(result.m_DoTransition, c.holds);
    DestroyValueArray(values, heap);
    DestroyValueArrayConstant(constant, heap);
}

TEST(KinemorConditionsBadInput, SlotsPastTheirPartFailAndNoConditionsNeverFire)
{
    CountingAllocator heap;
    const uint32_t types[] = {kFloatType};
    ValueArrayConstant* constant = CreateValueArrayConstant(types, 1, heap);
    constant->m_ValueArray[0].m_ID = 1;
    constant->m_ValueArray[0].m_Index = 7; // past the float part, and there is no bool or int part
    ValueArray* values = CreateValueArray(*constant, heap);
    ChainedAllocator chain;
    MachineBuilder b(chain);
    ConditionContext context;
    context.m_Values = values;
    for (uint32_t mode : {1u, 2u, 3u, 4u, 6u, 7u})
    {
        TransitionConstant* t = b.Transition({b.Condition(mode, 1, -100.0f)}, 0);
        TransitionResult result;
        EvaluateConditions(*t, context, result, constant);
        EXPECT_FALSE(result.m_DoTransition) << "mode " << mode;
    }
    TransitionResult result;
    EvaluateConditions(*b.Transition({}, 0), context, result, constant);
    EXPECT_FALSE(result.m_DoTransition);
    DestroyValueArray(values, heap);
    DestroyValueArrayConstant(constant, heap);
}

// ---- constants and memory --------------------------------------------------------------------

TEST(KinemorStateConstants, TreeIndicesLeafOffsetsAndLookups)
{
    ChainedAllocator chain;
    MachineBuilder b(chain);
    KinemorTestSupport::TreeBuilder tb;
    tb.Thresholds(tb.Inner(kBlend1d, 1, 0, {1, 2, 3}), {0, 1, 2});
    tb.Leaf(5), tb.Leaf(6), tb.Leaf(7);
    BlendTreeConstant* three = tb.Tree();
    tb.Thresholds(tb.Inner(kBlend1d, 1, 0, {1, 2}), {0, 1});
    tb.Leaf(8), tb.Leaf(9);
    BlendTreeConstant* two = tb.Tree();

    StateConstant* a = b.State({}, {three, nullptr, two}, 10);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->m_BlendTreeConstantIndexArray[0], 0);
    EXPECT_EQ(a->m_BlendTreeConstantIndexArray[1], -1);
    EXPECT_EQ(a->m_BlendTreeConstantIndexArray[2], 1);
    EXPECT_EQ(a->m_BlendTreeConstantCount, 2u);
    EXPECT_EQ(a->m_LeafInfoArray[1].m_IDCount, 0u);
    EXPECT_EQ(a->m_LeafInfoArray[2].m_IDArray[1], 9u);
    EXPECT_EQ(GetStateBlendTreeConstant(*a, 1), nullptr);
    EXPECT_EQ(GetStateBlendTreeConstant(*a, 2), two);

    StateConstant* s1 = b.State({}, {three}, 20);
    StateConstant* s2 = b.State({b.Transition({}, 0)}, {two}, 30, 1.0f, 20); // path id = s1's name id
    TransitionConstant* any0 = b.Transition({}, 0);
    TransitionConstant* any1 = b.Transition({}, 1);
    StateMachineConstant* m = b.Machine({s1, s2}, {any0, any1}, 1, 1);
    EXPECT_EQ(s1->m_LeafInfoArray[0].m_IndexOffset, 0u);
    EXPECT_EQ(s2->m_LeafInfoArray[0].m_IndexOffset, 3u);
    EXPECT_EQ(GetTransitionConstant(m, s2, 20001), any1);
    EXPECT_EQ(GetTransitionConstant(m, s2, 0), s2->m_TransitionConstantArray[0].Get());
    EXPECT_EQ(GetTransitionConstant(m, s2, 1), nullptr);
    EXPECT_EQ(GetTransitionConstant(m, s2, 20002), nullptr);
    EXPECT_EQ(GetTransitionConstant(m, s2, 30000), nullptr);
    EXPECT_EQ(FindStateIndex(m, 30), 1);   // by name
    EXPECT_EQ(FindStateIndex(m, 1020), 0); // by path
    EXPECT_EQ(FindStateIndex(m, 20), 0);   // s1's name and s2's path: the lower index
    EXPECT_EQ(FindStateIndex(m, 77), -1);

    CountingAllocator heap;
    StateMachineMemory* memory = CreateStateMachineMemory(*m, heap);
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(memory->m_CurrentStateIndex, 1u);
    EXPECT_FALSE(memory->m_InTransition);
    EXPECT_FALSE(memory->m_ActiveGotoState);
    EXPECT_EQ(memory->m_StateMemoryCount, 2u);
    EXPECT_EQ(memory->m_StateMemoryArray[0]->m_BlendTreeMemoryArray[0]->m_NodeCount, 3u);
    DestroyStateMachineMemory(memory, heap);
}

TEST(KinemorStateConstants, RefusedMemoriesGiveNullAndFreeTheRest)
{
    ChainedAllocator chain;
    MachineBuilder b(chain);
    StateMachineConstant* m = b.Machine({b.State({}, {b.Leaf(0)}, 1), b.State({}, {b.Leaf(1)}, 2),
                                         b.State({}, {b.Leaf(2)}, 3), b.State({}, {b.Leaf(3)}, 4)},
                                        {});
    int total;
    {
        CountingAllocator heap;
        DestroyStateMachineMemory(CreateStateMachineMemory(*m, heap), heap);
        total = heap.allocations;
    }
    for (int failAt = 0; failAt < total; ++failAt)
    {
        CountingAllocator refusing(failAt);
        EXPECT_EQ(CreateStateMachineMemory(*m, refusing), nullptr) << failAt;
        EXPECT_EQ(refusing.live, 0) << failAt;
    }
    // A buffer that runs out: null until it holds the whole memory.
    std::vector<uint8_t> buffer(8192);
    InPlaceAllocator full(buffer.data(), buffer.size());
    ASSERT_NE(CreateStateMachineMemory(*m, full), nullptr);
    const size_t used = full.GetUsed();
    int refused = 0;
    for (size_t capacity = 0; capacity < used; capacity += 8)
    {
        InPlaceAllocator small(buffer.data(), capacity);
        refused += CreateStateMachineMemory(*m, small) == nullptr;
    }
    EXPECT_EQ(refused, int((used + 7) / 8));
}

// ---- evaluation ------------------------------------------------------------------------------

// Five states 0..4 of one leaf each; state 0 has own transitions 0..3 to states 1..4 on bools 1..4;
// one any-state transition to state 4 on bool 5.
struct InterruptFixture
{
    explicit InterruptFixture(bool atomic = false) : b(chain)
    {
        std::vector<TransitionConstant*> own;
        for (uint32_t i = 0; i < 4; ++i)
            own.push_back(b.Transition({b.Condition(kConditionIf, i + 1)}, i + 1, 0.5f, 0.0f, atomic && i == 2));
        std::vector<StateConstant*> states{b.State(own, {b.Leaf(0)}, 100)};
        for (uint32_t i = 1; i < 5; ++i)
            states.push_back(b.State({}, {b.Leaf(i)}, 100 + i));
        machine = b.Machine(states, {b.Transition({b.Condition(kConditionIf, 5)}, 4, 0.5f)});
        runner.reset(new MachineRunner(*machine, {kBoolType, kBoolType, kBoolType, kBoolType, kBoolType}));
    }
    ChainedAllocator chain;
    MachineBuilder b;
    StateMachineConstant* machine;
    std::unique_ptr<MachineRunner> runner;
};

struct InterruptCase
{
    const char* name;
    uint32_t secondBool; // set while own transition 2 runs
    bool atomic;
    uint32_t expectedId;
};

class KinemorInterruption : public ::testing::TestWithParam<InterruptCase>
{
};

INSTANTIATE_TEST_SUITE_P(Cases, KinemorInterruption,
                         ::testing::Values(InterruptCase{"LowerOwnInterrupts0", 1, false, 0},
                                           InterruptCase{"LowerOwnInterrupts1", 2, false, 1},
                                           InterruptCase{"HigherOwnDoesNot", 4, false, 2},
                                           InterruptCase{"AnyStateInterrupts", 5, false, 20000},
                                           InterruptCase{"AtomicIsNeverInterrupted", 1, true, 2},
                                           InterruptCase{"AtomicAgainstAnyState", 5, true, 2}),
                         [](const ::testing::TestParamInfo<InterruptCase>& info) { return std::string(info.param.name); });

TEST_P(KinemorInterruption, OnlyTheAllowedTransitionsTakeOver)
{
    InterruptFixture f(GetParam().atomic);
    MachineRunner& r = *f.runner;
    r.Bool(2) = true; // own transition 2, to state 3
    r.Update(0.1f);
    ASSERT_TRUE(r.memory->m_InTransition);
    ASSERT_EQ(r.memory->m_TransitionId, 2u);
    r.Bool(2) = false;
    r.Bool(GetParam().secondBool - 1) = true;
    r.Update(0.1f);
    EXPECT_TRUE(r.memory->m_InTransition);
    EXPECT_EQ(r.memory->m_TransitionId, GetParam().expectedId);
    EXPECT_EQ(r.memory->m_InInterruptedTransition, GetParam().expectedId != 2);
}

TEST(KinemorStateMachine, GotoIsNotInterruptedAndUnknownGotoStaysPending)
{
    InterruptFixture f;
    MachineRunner& r = *f.runner;
    r.Goto(999, 0.3f, 0.5f, 0.0f);
    r.Update(0.1f);
    EXPECT_TRUE(r.memory->m_ActiveGotoState);
    EXPECT_FALSE(r.memory->m_InTransition);
    r.gotoInfo.m_StateID = 102; // state 2's name
    r.Update(0.1f);
    EXPECT_FALSE(r.memory->m_ActiveGotoState);
    EXPECT_TRUE(r.memory->m_InTransition);
    EXPECT_EQ(r.memory->m_TransitionId, 30000u);
    EXPECT_EQ(r.memory->m_NextStateIndex, 2u);
    EXPECT_FLOAT_EQ(r.memory->m_TransitionOffset, 0.3f);
    EXPECT_FLOAT_EQ(r.memory->m_TransitionTime, 0.1f / 0.5f);
    EXPECT_FLOAT_EQ(r.output->m_Right.m_StateNormalizedTime, 0.3f + 0.1f);
    r.Bool(0) = true;
    r.Bool(4) = true;
    r.Update(0.1f);
    EXPECT_EQ(r.memory->m_TransitionId, 30000u);
    r.Update(0.35f); // 0.2 + 0.2 + 0.7 >= 1: completes into state 2
    EXPECT_FALSE(r.memory->m_InTransition);
    EXPECT_EQ(r.memory->m_CurrentStateIndex, 2u);
    EXPECT_FLOAT_EQ(r.output->m_BlendFactor, 1.0f);
}

TEST(KinemorStateMachine, ZeroDurationCompletesInTheFiringUpdate)
{
    ChainedAllocator chain;
    MachineBuilder b(chain);
    StateMachineConstant* m = b.Machine(
        {b.State({b.Transition({b.Condition(kConditionIf, 1)}, 1, 0.0f)}, {b.Leaf(0)}, 1), b.State({}, {b.Leaf(1)}, 2)},
        {});
    MachineRunner r(*m, {kBoolType});
    r.Update(0.1f);
    EXPECT_EQ(r.memory->m_CurrentStateIndex, 0u);
    EXPECT_FLOAT_EQ(r.output->m_BlendFactor, 0.0f);
    EXPECT_FLOAT_EQ(r.memory->m_MotionSetAutoWeightArray[0], 1.0f);
    r.Bool(0) = true;
    r.Update(0.1f);
    EXPECT_FALSE(r.memory->m_InTransition);
    EXPECT_EQ(r.memory->m_CurrentStateIndex, 1u);
    EXPECT_FLOAT_EQ(r.output->m_BlendFactor, 1.0f);
    EXPECT_EQ(r.output->m_Right.m_MotionSetOutputArray[0].m_Count, 1u);
    EXPECT_EQ(r.output->m_Right.m_MotionSetOutputArray[0].m_ClipIndexArray[0], 1); // after state 0's one clip
}

TEST(KinemorStateMachine, TriggerStaysSetUntilItsTransitionCompletes)
{
    ChainedAllocator chain;
    MachineBuilder b(chain);
    StateMachineConstant* m = b.Machine({b.State({}, {b.Leaf(0)}, 1), b.State({}, {b.Leaf(1)}, 2)},
                                        {b.Transition({b.Condition(kConditionIf, 1)}, 1, 0.5f)});
    MachineRunner r(*m, {kTriggerType});
    r.Bool(0) = true;
    int updates = 0;
    while (r.memory->m_CurrentStateIndex == 0 && updates < 20)
    {
        r.Update(0.1f);
        ++updates;
        if (r.memory->m_CurrentStateIndex == 0)
        {
            EXPECT_TRUE(r.memory->m_InTransition);
            EXPECT_EQ(r.memory->m_TransitionId, 20000u);
            EXPECT_TRUE(r.Bool(0)) << "update " << updates;
        }
    }
    EXPECT_EQ(updates, 5);
    EXPECT_FALSE(r.Bool(0));
}

TEST(KinemorStateMachine, DestinationStartsAtOffsetPlusScaledOvershoot)
{
    ChainedAllocator chain;
    MachineBuilder b(chain);
    StateMachineConstant* m = b.Machine(
        {b.State({b.Transition({b.Condition(kConditionExitTime, 0, 0, 0.5f)}, 1, 1.0f, 0.2f)}, {b.Leaf(0)}, 1),
         b.State({}, {b.Leaf(1)}, 2)},
        {});
    MachineRunner r(*m, {kBoolType}, 2.0f);
    r.SetClipDurations(4.0f, 1);
    r.Update(1.2f); // 0 -> 0.6: overshoot 0.1 of 2 s
    ASSERT_TRUE(r.memory->m_InTransition);
    EXPECT_NEAR(r.output->m_Right.m_StateNormalizedTime, 0.2f + 0.1f * 2.0f / 4.0f, 1e-6f);
    EXPECT_NEAR(r.memory->m_TransitionTime, (1.2f / 2.0f - 0.1f) / 1.0f, 1e-6f);
    EXPECT_NEAR(r.output->m_BlendFactor, 0.5f, 1e-6f);
}

TEST(KinemorStateMachine, AutoWeightsFollowTheSideThatFillsAMotionSet)
{
    ChainedAllocator chain;
    MachineBuilder b(chain);
    StateMachineConstant* m = b.Machine(
        {b.State({b.Transition({b.Condition(kConditionIf, 1)}, 1, 0.5f)}, {b.Leaf(0), nullptr}, 1),
         b.State({}, {nullptr, b.Leaf(0)}, 2)},
        {}, 2);
    MachineRunner r(*m, {kBoolType});
    r.Bool(0) = true;
    r.Update(0.1f);
    ASSERT_TRUE(r.memory->m_InTransition);
    const float blend = r.output->m_BlendFactor;
    EXPECT_NEAR(blend, 0.2f, 1e-6f);
    EXPECT_FLOAT_EQ(r.memory->m_MotionSetAutoWeightArray[0], 1.0f - blend);
    EXPECT_FLOAT_EQ(r.memory->m_MotionSetAutoWeightArray[1], blend);
}

TEST(KinemorStateMachineBadInput, DamagedMemoryAndConstantsStayInside)
{
    ChainedAllocator chain;
    MachineBuilder b(chain);
    StateMachineConstant* m = b.Machine(
        {b.State({b.Transition({b.Condition(kConditionIf, 1)}, 7, 0.5f)}, {b.Leaf(0)}, 1),
         b.State({}, {b.Leaf(1)}, 2, 0.0f)},
        {}, 1, 1);
    MachineRunner r(*m, {kBoolType});
    r.memory->m_CurrentStateIndex = 99;
    r.Update(0.1f);
    EXPECT_EQ(r.memory->m_CurrentStateIndex, 1u); // the default state
    EXPECT_FALSE(r.memory->m_InTransition);
    // Speed 0 holds the time with a finite duration.
    for (int i = 0; i < 3; ++i)
        r.Update(0.1f);
    EXPECT_FLOAT_EQ(r.output->m_Left.m_StateNormalizedTime, 0.0f);
    EXPECT_TRUE(std::isfinite(r.output->m_Left.m_StateDuration));
    // A destination past the states never fires.
    r.memory->m_CurrentStateIndex = 0;
    r.Bool(0) = true;
    r.Update(0.1f);
    EXPECT_FALSE(r.memory->m_InTransition);
    r.memory->m_InTransition = true;
    r.memory->m_NextStateIndex = 1000;
    r.Update(0.1f);
    EXPECT_EQ(r.memory->m_CurrentStateIndex, 1u);
    EXPECT_FALSE(r.memory->m_InTransition);
}

TEST(KinemorStateMachine, EvaluationAllocatesNothing)
{
    InterruptFixture f;
    MachineRunner& r = *f.runner;
    std::array<int64_t, kMemLabelCount + 1> before;
    for (int label = 0; label <= kMemLabelCount; ++label)
        before[label] = GetMemoryManager().GetLiveAllocationCount(static_cast<MemoryLabel>(label));
    const int calls = r.allocator.calls();
    for (int i = 0; i < 50; ++i)
    {
        r.Bool(i % 5) = (i / 5) % 2;
        r.Update(0.07f);
    }
    EXPECT_EQ(r.allocator.calls(), calls);
    for (int label = 0; label <= kMemLabelCount; ++label)
        EXPECT_EQ(GetMemoryManager().GetLiveAllocationCount(static_cast<MemoryLabel>(label)), before[label]) << label;
}

// The constants laid out in one buffer and copied as one block far away evaluate bitwise equal.
TEST(KinemorStateMachineRelocation, CopiedBlobEvaluatesBitwiseEqual)
{
    std::vector<uint8_t> storage(size_t(1) << 24);
    uint8_t* first = storage.data();
    uint8_t* second = storage.data() + storage.size() / 2;
    InPlaceAllocator place(first, 1 << 16);
    MachineBuilder b(place);
    KinemorTestSupport::TreeBuilder unused;
    (void)unused;
    StateMachineConstant* m = b.Machine(
        {b.State({b.Transition({b.Condition(kConditionExitTime, 0, 0, 0.6f)}, 1, 0.3f, 0.1f)}, {b.Leaf(0)}, 1),
         b.State({b.Transition({b.Condition(kConditionGreater, 1, 0.5f)}, 0, 0.2f)}, {b.Leaf(1)}, 2)},
        {});
    std::memcpy(second, first, place.GetUsed());
    const auto* copy = reinterpret_cast<const StateMachineConstant*>(second + (reinterpret_cast<uint8_t*>(m) - first));
    MachineRunner a(*m, {kFloatType}, 1.5f), c(*copy, {kFloatType}, 1.5f);
    for (int i = 0; i < 200; ++i)
    {
        a.Float(0) = c.Float(0) = float(i % 7) / 7.0f;
        a.Update(0.05f);
        c.Update(0.05f);
        ASSERT_EQ(std::memcmp(&a.output->m_BlendFactor, &c.output->m_BlendFactor, sizeof(float)), 0);
        ASSERT_EQ(std::memcmp(&a.output->m_Left.m_StateNormalizedTime, &c.output->m_Left.m_StateNormalizedTime, 4), 0);
        ASSERT_EQ(a.memory->m_CurrentStateIndex, c.memory->m_CurrentStateIndex);
        ASSERT_EQ(a.memory->m_TransitionId, c.memory->m_TransitionId);
    }
}
} // namespace
