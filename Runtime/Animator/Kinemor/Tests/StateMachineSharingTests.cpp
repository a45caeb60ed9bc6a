// One controller's state machine shared by many animators updated on worker threads: 64 animator
// memories over one constant on 8 threads give the single-thread results bitwise. Run under
// ThreadSanitizer: evaluation writes only the animator's own memory, output and workspace.

#include "Runtime/Animator/Kinemor/StateMachine.h"
#include "Runtime/Animator/Kinemor/Tests/StateMachineTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace StateMachineSharingTests
{
using namespace Kinemor;
using namespace KinemorTestSupport;
using Kinemor::memory::ChainedAllocator;

struct Trace
{
    std::vector<float> values;
};

StateMachineConstant* BuildMachine(MachineBuilder& b, TreeBuilder& tb)
{
    std::vector<StateConstant*> states;
    for (uint32_t s = 0; s < 3; ++s)
    {
        tb.Thresholds(tb.Inner(kBlend1d, 1, 0, {1, 2}), {0, 1});
        tb.Leaf(0, 1.0f + float(s)), tb.Leaf(1, -1.0f);
        states.push_back(b.State({b.Transition({b.Condition(kConditionExitTime, 0, 0, 0.7f)}, (s + 1) % 3, 0.3f, 0.1f),
                                  b.Transition({b.Condition(kConditionGreater, 1, 0.8f)}, (s + 2) % 3, 0.2f)},
                                 {tb.Tree()}, 10 + s));
    }
    return b.Machine(states, {b.Transition({b.Condition(kConditionIf, 2)}, 0, 0.4f)});
}

void RunAnimator(MachineRunner& runner, int animator, Trace& trace)
{
    for (int step = 0; step < 400; ++step)
    {
        runner.Float(0) = float((animator * 7 + step * 3) % 11) / 10.0f;
        if (step % 37 == animator % 37)
            runner.Bool(0) = true;
        runner.Update(0.02f + 0.001f * float(animator % 5));
        const StateMachineOutput& o = *runner.output;
        trace.values.push_back(o.m_BlendFactor);
        trace.values.push_back(o.m_Left.m_StateNormalizedTime);
        trace.values.push_back(o.m_Right.m_StateNormalizedTime);
        trace.values.push_back(float(runner.memory->m_CurrentStateIndex));
        for (uint32_t e = 0; e < o.m_Left.m_MotionSetOutputArray[0].m_Count; ++e)
            trace.values.push_back(o.m_Left.m_MotionSetOutputArray[0].m_WeightArray[e]);
    }
}

TEST(KinemorStateMachineSharing, SixtyFourAnimatorsOnEightThreadsMatchOneThread)
{
    ChainedAllocator chain;
    MachineBuilder b(chain);
    TreeBuilder tb;
    const StateMachineConstant* machine = BuildMachine(b, tb);
    const int animators = 64, threads = 8;
    std::vector<std::unique_ptr<MachineRunner>> single, shared;
    for (int i = 0; i < animators; ++i)
    {
        single.emplace_back(new MachineRunner(*machine, {kFloatType, kTriggerType}, 0.8f));
        shared.emplace_back(new MachineRunner(*machine, {kFloatType, kTriggerType}, 0.8f));
    }
    std::vector<Trace> expected(animators), actual(animators);
    for (int i = 0; i < animators; ++i)
        RunAnimator(*single[i], i, expected[i]);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
    {
        workers.emplace_back([&, t] {
            for (int i = t; i < animators; i += threads)
                RunAnimator(*shared[i], i, actual[i]);
        });
    }
    for (std::thread& w : workers)
        w.join();
    for (int i = 0; i < animators; ++i)
    {
        ASSERT_EQ(actual[i].values.size(), expected[i].values.size()) << i;
        EXPECT_EQ(std::memcmp(actual[i].values.data(), expected[i].values.data(), actual[i].values.size() * 4), 0) << i;
    }
}
} // namespace StateMachineSharingTests
