// Motion selection in pairs, each row against its reference in the same run:
//  - EvaluateStateMachine of a 20-state machine whose states hold 9-child freeform directional
//    trees, during an own transition (index 3, so transitions 0..2 and the 4 any-state transitions
//    are tested) against the same update's EvaluateBlendTree (current and next state) and
//    EvaluateConditions calls made directly: the difference is the machine's own bookkeeping;
//  - GetWeightsSimpleDirectional over 9 children against the same formulas in plain scalar code
//    over plain arrays.
#include <benchmark/benchmark.h>

#include "Runtime/Animator/Kinemor/BlendTree.h"
#include "Runtime/Animator/Kinemor/StateMachine.h"
#include "Runtime/Animator/Kinemor/Tests/BlendTreeTestSupport.h"

#include <cmath>
#include <vector>

namespace
{
using namespace Kinemor;

const uint32_t kStates = 20, kOwn = 4, kAny = 4;

std::vector<Vector2f> NineChildren()
{
    std::vector<Vector2f> c{{0, 0}};
    for (int i = 0; i < 8; ++i)
        c.push_back(Vector2f(std::cos(0.785398f * i) * (1 + i % 2), std::sin(0.785398f * i) * (1 + i % 2)));
    return c;
}

struct Setup
{
    Setup()
    {
        const uint32_t types[] = {kFloatType, kFloatType, kFloatType};
        constant = CreateValueArrayConstant(types, 3, heap);
        for (uint32_t i = 0; i < 3; ++i)
            constant->m_ValueArray[i].m_ID = i + 1;
        values = CreateValueArray(*constant, heap);
        values->m_FloatValues[0] = 0.6f;
        values->m_FloatValues[1] = -0.35f;
        values->m_FloatValues[2] = 0.1f;

        std::vector<StateConstant*> states;
        auto transition = [&](uint32_t destination) {
            auto* c = memory::New<ConditionConstant>(tb.allocator);
            *c = ConditionConstant{kConditionGreater, 3, 5.0f, 0.0f};
            auto* array = memory::New<OffsetPtr<ConditionConstant>>(tb.allocator);
            array->Set(c);
            auto* t = memory::New<TransitionConstant>(tb.allocator);
            t->m_ConditionConstantCount = 1;
            t->m_ConditionConstantArray.Set(array);
            t->m_DestinationState = destination;
            t->m_TransitionDuration = 1e30f;
            return t;
        };
        for (uint32_t s = 0; s < kStates; ++s)
        {
            std::vector<uint32_t> children;
            for (uint32_t k = 1; k <= 9; ++k)
                children.push_back(k);
            tb.Inner(kBlendFreeformDirectional, 1, 2, children)
                ->m_Blend2dData.Set(tb.Positions(NineChildren(), kBlendFreeformDirectional));
            for (uint32_t k = 0; k < 9; ++k)
                tb.Leaf(k);
            BlendTreeConstant* tree = tb.Tree();
            trees.push_back(tree);
            std::vector<TransitionConstant*> own;
            for (uint32_t t = 0; t < kOwn; ++t)
                own.push_back(transition((s + t + 1) % kStates));
            ownTransitions.push_back(own);
            states.push_back(CreateStateConstant(own.data(), kOwn, 1.0f, false, false, 0.0f, &tree, 1, s + 100, s + 200,
                                                 0, true, tb.allocator));
        }
        for (uint32_t t = 0; t < kAny; ++t)
            any.push_back(transition(t));
        machine = CreateStateMachineConstant(states.data(), kStates, 0, any.data(), kAny, 1, tb.allocator);
        memory = CreateStateMachineMemory(*machine, heap);
        workspace = CreateStateMachineWorkspace(*machine, 9, heap);
        workspace->m_ValueArrayConstant = constant;
        output = CreateStateMachineOutput(*machine, 9, heap);
        for (uint32_t s = 0; s < kStates; ++s)
        {
            BlendTreeMemory& tm = *memory->m_StateMemoryArray[s]->m_BlendTreeMemoryArray[0].Get();
            for (uint32_t l = 0; l < tm.m_NodeCount; ++l)
                tm.m_NodeDurationArray[l] = 1.0f + 0.1f * float(l);
        }
        input.m_Values = values;
        input.m_MotionSetWeights = &weight;
        input.m_GotoStateInfo = &gotoInfo;
        input.m_DeltaTime = 1.0f / 60.0f;
        // An own transition of index 3 from state 0 to state 4 that does not end.
        memory->m_InTransition = true;
        memory->m_TransitionId = 3;
        memory->m_NextStateIndex = 4;
        memory->m_TransitionDuration = 1e30f;
        treeMemory[0] = memory->m_StateMemoryArray[0]->m_BlendTreeMemoryArray[0].Get();
        treeMemory[1] = memory->m_StateMemoryArray[4]->m_BlendTreeMemoryArray[0].Get();
    }
    ~Setup()
    {
        DestroyStateMachineOutput(output, heap);
        DestroyStateMachineWorkspace(workspace, heap);
        DestroyStateMachineMemory(memory, heap);
        DestroyValueArray(values, heap);
        DestroyValueArrayConstant(constant, heap);
    }

    memory::KinemorAllocator heap{kMemAnimation};
    KinemorTestSupport::TreeBuilder tb;
    ValueArrayConstant* constant;
    ValueArray* values;
    std::vector<BlendTreeConstant*> trees;
    std::vector<std::vector<TransitionConstant*>> ownTransitions;
    std::vector<TransitionConstant*> any;
    StateMachineConstant* machine;
    StateMachineMemory* memory;
    StateMachineWorkspace* workspace;
    StateMachineOutput* output;
    BlendTreeMemory* treeMemory[2];
    float weight = 1.0f;
    GotoStateInfo gotoInfo;
    StateMachineInput input;
};

void BM_EvaluateStateMachine(benchmark::State& state)
{
    Setup s;
    for (auto _ : state)
    {
        s.memory->m_CurrentStateIndex = 0;
        s.memory->m_TransitionTime = 0.5f;
        EvaluateStateMachine(*s.machine, s.input, *s.output, *s.memory, *s.workspace);
        benchmark::DoNotOptimize(s.output->m_BlendFactor);
    }
}
BENCHMARK(BM_EvaluateStateMachine);

void BM_EvaluateStateMachineDirectCalls(benchmark::State& state)
{
    Setup s;
    BlendTreeBuffers& buffers = *s.workspace->m_BlendTreeBuffers;
    BlendTreeInput& input = *buffers.m_InputArray[0];
    input.m_ValueConstant = s.constant;
    input.m_Values = s.values;
    ConditionContext context;
    context.m_Values = s.values;
    for (auto _ : state)
    {
        for (int side = 0; side < 2; ++side)
            EvaluateBlendTree(*s.trees[side ? 4 : 0], input, *s.treeMemory[side], *buffers.m_OutputArray[0],
                              *buffers.m_WorkspaceArray[0]);
        TransitionResult result;
        for (uint32_t t = 0; t < kAny; ++t)
            EvaluateConditions(*s.any[t], context, result, s.constant);
        for (uint32_t t = 0; t < 3; ++t)
            EvaluateConditions(*s.ownTransitions[0][t], context, result, s.constant);
        benchmark::DoNotOptimize(result);
        benchmark::DoNotOptimize(buffers.m_OutputArray[0]->m_Duration);
    }
}
BENCHMARK(BM_EvaluateStateMachineDirectCalls);

struct Points
{
    Points()
    {
        for (int i = 0; i < 64; ++i)
            p.push_back(Vector2f(std::cos(0.37f * i) * (0.2f + 0.03f * i), std::sin(0.37f * i) * (0.2f + 0.03f * i)));
    }
    std::vector<Vector2f> p;
};

void BM_GetWeightsSimpleDirectional(benchmark::State& state)
{
    KinemorTestSupport::TreeBuilder tb;
    Blend2dDataConstant* data = tb.Positions(NineChildren(), kBlendSimpleDirectional);
    Points points;
    float weights[9];
    size_t i = 0;
    for (auto _ : state)
    {
        const Vector2f p = points.p[i++ & 63];
        GetWeightsSimpleDirectional(*data, weights, p.x, p.y);
        benchmark::DoNotOptimize(weights);
    }
}
BENCHMARK(BM_GetWeightsSimpleDirectional);

// The same rules over a plain array of positions; kept out of line with a run-time child count, as
// the engine's function is, so neither side is unrolled for a count known at compile time.
__attribute__((noinline)) void PlainSimpleDirectional(const Vector2f* c, int n, float* w, float x, float y)
{
    for (int i = 0; i < n; ++i)
        w[i] = 0;
    int centre = -1, a = -1, b = -1;
    float sa = -100000.0f, sb = -100000.0f;
    for (int i = 0; i < n; ++i)
    {
        if (c[i].x == 0 && c[i].y == 0)
        {
            centre = i;
            continue;
        }
        const float inv = 1.0f / std::sqrt(c[i].x * c[i].x + c[i].y * c[i].y);
        const float dot = (x * c[i].x + y * c[i].y) * inv;
        const float side = (y * c[i].x - x * c[i].y) * inv;
        if (side > 0)
        {
            if (dot > sa)
                sa = dot, a = i;
        }
        else if (dot > sb)
            sb = dot, b = i;
    }
    float wc = 1;
    if (a >= 0 && b >= 0)
    {
        const float det = c[a].x * c[b].y - c[a].y * c[b].x;
        float wa = (x * c[b].y - y * c[b].x) / det, wb = (y * c[a].x - x * c[a].y) / det;
        wc = 1 - wa - wb;
        if (wc < 0)
        {
            const float sum = wa + wb;
            wc = 0, wa /= sum, wb /= sum;
        }
        else if (wc > 1)
            wa = wb = 0, wc = 1;
        w[a] = wa, w[b] = wb;
    }
    if (centre >= 0)
        w[centre] = wc;
    else
        for (int i = 0; i < n; ++i)
            w[i] += wc / n;
}

void BM_SimpleDirectionalPlainArrays(benchmark::State& state)
{
    const std::vector<Vector2f> children = NineChildren();
    volatile int count = 9;
    Points points;
    float weights[9];
    size_t i = 0;
    for (auto _ : state)
    {
        const Vector2f p = points.p[i++ & 63];
        PlainSimpleDirectional(children.data(), count, weights, p.x, p.y);
        benchmark::DoNotOptimize(weights);
    }
}
BENCHMARK(BM_SimpleDirectionalPlainArrays);
} // namespace
