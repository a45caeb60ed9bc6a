#include "Runtime/Animator/Kinemor/BlendTree.h"
#include "Runtime/Animator/Kinemor/Tests/BlendTreeTestSupport.h"
#include "Runtime/Animator/Kinemor/Tests/ValueTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using namespace Kinemor;
using KinemorTestSupport::CountingAllocator;
using KinemorTestSupport::TreeBuilder;

namespace
{
struct WeightCase
{
    const char* name;
    uint32_t type;
    std::vector<float> thresholds;     // 1D
    std::vector<Vector2f> positions;   // 2D
    float x, y;
    std::vector<float> expected;       // empty: every child 1/n
};

std::vector<float> Weigh(TreeBuilder& builder, const WeightCase& c)
{
    std::vector<float> weights(c.type == kBlend1d ? c.thresholds.size() : c.positions.size(), -7.0f);
    std::vector<Vector2f> scratch(weights.size());
    if (c.type == kBlend1d)
    {
        Blend1dDataConstant data;
        data.m_ChildThresholdCount = uint32_t(c.thresholds.size());
        data.m_ChildThresholdArray.Set(builder.Array(c.thresholds));
        GetWeights1d(data, weights.data(), c.x);
        return weights;
    }
    Blend2dDataConstant* data = builder.Positions(c.positions, c.type);
    if (c.type == kBlendSimpleDirectional)
        GetWeightsSimpleDirectional(*data, weights.data(), c.x, c.y);
    else if (c.type == kBlendFreeformDirectional)
        GetWeightsFreeformDirectional(*data, weights.data(), scratch.data(), c.x, c.y);
    else
        GetWeightsFreeformCartesian(*data, weights.data(), scratch.data(), c.x, c.y);
    return weights;
}

class KinemorBlendWeights : public ::testing::TestWithParam<WeightCase>
{
};

const std::vector<Vector2f> kCross = {{0, 0}, {1, 0}, {0, 1}, {-1, 0}, {0, -1}};
const std::vector<Vector2f> kRing = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};

INSTANTIATE_TEST_SUITE_P(
    Cases, KinemorBlendWeights,
    ::testing::Values(
        WeightCase{"Linear_Between", kBlend1d, {0, 1, 2}, {}, 0.25f, 0, {0.75f, 0.25f, 0}},
        WeightCase{"Linear_Below", kBlend1d, {0, 1, 2}, {}, -5, 0, {1, 0, 0}},
        WeightCase{"Linear_Above", kBlend1d, {0, 1, 2}, {}, 7, 0, {0, 0, 1}},
        WeightCase{"Linear_DuplicateThreshold", kBlend1d, {0, 1, 1, 2}, {}, 1, 0, {0, 0, 1, 0}},
        WeightCase{"Simple_BetweenTwo", kBlendSimpleDirectional, {}, kCross, 0.5f, 0.5f, {0, 0.5f, 0.5f, 0, 0}},
        WeightCase{"Simple_TowardCentre", kBlendSimpleDirectional, {}, kCross, 0.25f, 0, {0.75f, 0.25f, 0, 0, 0}},
        WeightCase{"Simple_Outside", kBlendSimpleDirectional, {}, kCross, 2, 0, {0, 1, 0, 0, 0}},
        WeightCase{"Simple_RingInside", kBlendSimpleDirectional, {}, kRing, 0.25f, 0.25f, {0.375f, 0.375f, 0.125f, 0.125f}},
        WeightCase{"Simple_RingAtOrigin", kBlendSimpleDirectional, {}, kRing, 0, 0, {}},
        WeightCase{"Simple_TwoCentres", kBlendSimpleDirectional, {}, {{0, 0}, {1, 0}, {0, 0}}, 0.3f, 0.2f, {0, 0, 0}},
        WeightCase{"Simple_TwoCentresAtOrigin", kBlendSimpleDirectional, {}, {{1, 0}, {0, 0}, {0, 0}}, 0, 0, {0, 1, 0}},
        // Every child at one place: no pair bounds anything, and the equal shares stand.
        WeightCase{"Directional_AllAtOnePlace", kBlendFreeformDirectional, {}, {{1, 1}, {1, 1}, {1, 1}}, 5, -3, {}},
        WeightCase{"Cartesian_AllAtOnePlace", kBlendFreeformCartesian, {}, {{1, 0}, {1, 0}}, 3, 0, {}}),
    [](const ::testing::TestParamInfo<WeightCase>& info) { return std::string(info.param.name); });

TEST_P(KinemorBlendWeights, MatchesTheWorkedValues)
{
    TreeBuilder builder;
    const WeightCase& c = GetParam();
    const std::vector<float> weights = Weigh(builder, c);
    float sum = 0, expectedSum = 0;
    for (size_t i = 0; i < weights.size(); ++i)
    {
        const float expected = c.expected.empty() ? 1.0f / float(weights.size()) : c.expected[i];
        EXPECT_NEAR(weights[i], expected, 1e-6f) << "child " << i;
        EXPECT_TRUE(std::isfinite(weights[i]));
        sum += weights[i];
        expectedSum += expected;
    }
    EXPECT_NEAR(sum, expectedSum, 1e-6f);
}

// Pair data that bounds every child to 0 (a point far outside, steep pair scales): both freeform
// forms give each child 1/n instead of dividing by the zero sum.
class KinemorBlendZeroSum : public ::testing::TestWithParam<uint32_t>
{
};
INSTANTIATE_TEST_SUITE_P(Types, KinemorBlendZeroSum,
                         ::testing::Values(uint32_t(kBlendFreeformDirectional), uint32_t(kBlendFreeformCartesian)));

TEST_P(KinemorBlendZeroSum, GivesEqualShares)
{
    TreeBuilder builder;
    Blend2dDataConstant* data = builder.Positions({{1, 0}, {0, 1}, {-1, 0}}, GetParam());
    for (uint32_t k = 0; k < 9; ++k)
    {
        data->m_ChildPairVectorArray[k] = Vector2f(1, 1);
        data->m_ChildPairAvgMagInvArray[k] = 1e3f;
    }
    float weights[3];
    Vector2f scratch[3];
    if (GetParam() == kBlendFreeformDirectional)
        GetWeightsFreeformDirectional(*data, weights, scratch, 40, 40);
    else
        GetWeightsFreeformCartesian(*data, weights, scratch, 40, 40);
    for (float w : weights)
        EXPECT_FLOAT_EQ(w, 1.0f / 3.0f);
}

// Random points over random children: finite weights in [0, 1] that sum to 1 (or, in a simple
// directional node with two centres, 0).
TEST(KinemorBlendWeightsProperties, FreeformWeightsAreFiniteAndSumToOne)
{
    std::mt19937 random(179);
    std::uniform_real_distribution<float> coordinate(-2.0f, 2.0f);
    for (int round = 0; round < 2000; ++round)
    {
        TreeBuilder builder;
        const uint32_t type = round % 2 ? kBlendFreeformCartesian : kBlendFreeformDirectional;
        const size_t n = 3 + size_t(round % 7);
        std::vector<Vector2f> positions(n);
        for (Vector2f& p : positions)
            p = Vector2f(coordinate(random), coordinate(random));
        if (round % 5 == 0)
            positions[0] = Vector2f(0, 0);
        WeightCase c{"random", type, {}, positions, coordinate(random), coordinate(random), {}};
        const std::vector<float> weights = Weigh(builder, c);
        float sum = 0;
        for (float w : weights)
        {
            ASSERT_TRUE(std::isfinite(w));
            EXPECT_GE(w, 0.0f);
            EXPECT_LE(w, 1.0f + 1e-6f);
            sum += w;
        }
        EXPECT_NEAR(sum, 1.0f, 1e-5f) << "round " << round;
    }
}

// A tree with its own value array, memory, output and workspace.
class TreeFixture
{
public:
    TreeFixture(BlendTreeConstant* tree, uint32_t capacity, uint32_t workspaceNodes)
        : values({kFloatType, kFloatType}, 1), tree(tree)
    {
        values.constant->m_ValueArray[0].m_ID = 11;
        values.constant->m_ValueArray[1].m_ID = 12;
        input.m_ValueConstant = values.constant;
        input.m_Values = &values[0];
        memory = CreateBlendTreeMemory(*tree, allocator);
        output = CreateBlendTreeOutput(capacity, allocator);
        workspace = CreateBlendTreeWorkspace(workspaceNodes, allocator);
    }
    ~TreeFixture()
    {
        DestroyBlendTreeWorkspace(workspace, allocator);
        DestroyBlendTreeOutput(output, allocator);
        DestroyBlendTreeMemory(memory, allocator);
    }
    uint32_t Evaluate(float x, float y = 0)
    {
        values[0].m_FloatValues[0] = x;
        values[0].m_FloatValues[1] = y;
        return EvaluateBlendTree(*tree, input, *memory, *output, *workspace);
    }

    CountingAllocator allocator;
    KinemorTestSupport::TestValues values;
    BlendTreeConstant* tree;
    BlendTreeInput input;
    BlendTreeMemory* memory = nullptr;
    BlendTreeOutput* output = nullptr;
    BlendTreeWorkspace* workspace = nullptr;
};

TEST(KinemorBlendTree, SingleLeafGivesOneFullSlotAndTheClipDuration)
{
    CountingAllocator constants;
    BlendTreeConstant* tree = CreateBlendTreeConstant(4, constants);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(GetLeafCount(*tree), 1u);
    EXPECT_EQ(GetMaxBlendedClipCount(*tree), 1u);
    {
        TreeFixture f(tree, 1, 1);
        f.memory->m_NodeDurationArray[0] = 2.5f;
        ASSERT_EQ(f.Evaluate(0), 1u);
        EXPECT_EQ(f.output->m_BlendArray[0].m_ClipIndex, 4);
        EXPECT_FLOAT_EQ(f.output->m_BlendArray[0].m_Weight, 1.0f);
        EXPECT_FALSE(f.output->m_BlendArray[0].m_Reverse);
        EXPECT_FLOAT_EQ(f.output->m_Duration, 2.5f);
    }
    constants.Deallocate(tree->m_NodeArray[0].Get());
    constants.Deallocate(tree->m_NodeArray.Get());
    constants.Deallocate(tree);
}

TEST(KinemorBlendTree, ReverseLeafGivesReverseSlotAndPositiveDuration)
{
    TreeBuilder b;
    b.Leaf(3, -1.0f, 0.25f, true);
    TreeFixture f(b.Tree(), 1, 1);
    f.memory->m_NodeDurationArray[0] = 2.0f;
    ASSERT_EQ(f.Evaluate(0), 1u);
    EXPECT_TRUE(f.output->m_BlendArray[0].m_Reverse);
    EXPECT_TRUE(f.output->m_BlendArray[0].m_Mirror);
    EXPECT_FLOAT_EQ(f.output->m_BlendArray[0].m_CycleOffset, 0.25f);
    EXPECT_FLOAT_EQ(f.output->m_Duration, 2.0f);
}

TEST(KinemorBlendTree, MaxBlendedCountsNeighboursOf1dAndAllOf2d)
{
    TreeBuilder b;
    b.Thresholds(b.Inner(kBlend1d, 11, 0, {1, 2, 3}), {0, 1, 2});
    b.Leaf(0), b.Leaf(1), b.Leaf(2);
    EXPECT_EQ(GetMaxBlendedClipCount(*b.Tree()), 2u);
    b.Inner(kBlendFreeformCartesian, 11, 12, {1, 2, 3})->m_Blend2dData.Set(
        b.Positions({{0, 0}, {1, 0}, {0, 1}}, kBlendFreeformCartesian));
    b.Leaf(0), b.Leaf(1), b.Leaf(2);
    EXPECT_EQ(GetMaxBlendedClipCount(*b.Tree()), 3u);
    EXPECT_EQ(GetMaxBlendedClipCount(*b.Tree()), 0u); // no nodes
}

TEST(KinemorBlendTree, NestedNodesFillSlotsInLeafOrderWithProductWeights)
{
    TreeBuilder b;
    // root 1D over (leaf 10, inner 1D over (leaf 20, leaf 30))
    b.Thresholds(b.Inner(kBlend1d, 11, 0, {1, 2}), {0, 1});
    b.Leaf(10);
    b.Thresholds(b.Inner(kBlend1d, 12, 0, {3, 4}), {0, 1});
    b.Leaf(20), b.Leaf(30);
    TreeFixture f(b.Tree(), 3, 5);
    for (uint32_t i = 0; i < 3; ++i)
        f.memory->m_NodeDurationArray[i] = float(i + 1);
    ASSERT_EQ(f.Evaluate(0.5f, 0.25f), 3u);
    const int32_t clips[] = {10, 20, 30};
    const float weights[] = {0.5f, 0.375f, 0.125f};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(f.output->m_BlendArray[i].m_ClipIndex, clips[i]);
        EXPECT_FLOAT_EQ(f.output->m_BlendArray[i].m_Weight, weights[i]);
    }
    EXPECT_FLOAT_EQ(f.output->m_Duration, 0.5f * 1 + 0.375f * 2 + 0.125f * 3);
    // At x = 0 only the first leaf weighs: it takes slot 0, the rest stay empty.
    ASSERT_EQ(f.Evaluate(0.0f, 0.5f), 1u);
    EXPECT_EQ(f.output->m_BlendArray[0].m_ClipIndex, 10);
    EXPECT_EQ(f.output->m_BlendArray[1].m_ClipIndex, -1);
}

TEST(KinemorBlendTree, MissingParameterReadsZeroNotStaleWeights)
{
    TreeBuilder b;
    b.Thresholds(b.Inner(kBlend1d, 999, 0, {1, 2}), {0, 1});
    b.Leaf(0), b.Leaf(1);
    TreeFixture f(b.Tree(), 2, 3);
    f.workspace->m_ChildWeightArray[0] = 0.3f; // what an earlier node left
    f.workspace->m_ChildWeightArray[1] = 0.7f;
    ASSERT_EQ(f.Evaluate(0.9f), 1u);
    EXPECT_EQ(f.output->m_BlendArray[0].m_ClipIndex, 0);
    EXPECT_FLOAT_EQ(f.output->m_BlendArray[0].m_Weight, 1.0f);
}

TEST(KinemorBlendTree, EmptyTreeGivesDurationOne)
{
    TreeBuilder b;
    TreeFixture f(b.Tree(), 2, 1);
    EXPECT_EQ(f.Evaluate(0), 0u);
    EXPECT_FLOAT_EQ(f.output->m_Duration, 1.0f);
}

TEST(KinemorBlendTree, SmallWorkspaceOrOutputFillsOnlyWhatFits)
{
    TreeBuilder b;
    b.Inner(kBlendFreeformCartesian, 11, 12, {1, 2, 3})->m_Blend2dData.Set(
        b.Positions({{0, 0}, {1, 0}, {0, 1}}, kBlendFreeformCartesian));
    b.Leaf(0), b.Leaf(1), b.Leaf(2);
    BlendTreeConstant* tree = b.Tree();
    {
        TreeFixture f(tree, 1, 4);
        EXPECT_EQ(f.Evaluate(0.3f, 0.3f), 1u); // three weigh, one slot
    }
    {
        TreeFixture f(tree, 3, 2); // the root's three children do not fit the workspace
        EXPECT_EQ(f.Evaluate(0.3f, 0.3f), 0u);
        EXPECT_FLOAT_EQ(f.output->m_Duration, 1.0f);
    }
}

TEST(KinemorBlendTree, RefusedAllocationsGiveNullAndKeepNothing)
{
    TreeBuilder b;
    b.Thresholds(b.Inner(kBlend1d, 11, 0, {1, 2}), {0, 1});
    b.Leaf(0), b.Leaf(1);
    BlendTreeConstant* tree = b.Tree();
    // Each creator refused at each of its allocations in turn: null, nothing kept (the counting
    // allocator checks that every block came back).
    for (int creator = 0; creator < 3; ++creator)
    {
        int needed = 0;
        for (int failAt = 0;; ++failAt)
        {
            CountingAllocator refusing(failAt);
            void* made = nullptr;
            if (creator == 0)
                made = CreateBlendTreeWorkspace(4, refusing);
            else if (creator == 1)
                made = CreateBlendTreeOutput(3, refusing);
            else
                made = CreateBlendTreeMemory(*tree, refusing);
            if (made)
            {
                needed = failAt;
                if (creator == 0)
                    DestroyBlendTreeWorkspace(static_cast<BlendTreeWorkspace*>(made), refusing);
                else if (creator == 1)
                    DestroyBlendTreeOutput(static_cast<BlendTreeOutput*>(made), refusing);
                else
                    DestroyBlendTreeMemory(static_cast<BlendTreeMemory*>(made), refusing);
                break;
            }
            EXPECT_EQ(refusing.live, 0);
        }
        EXPECT_EQ(needed, creator == 0 ? 5 : 2) << "creator " << creator;
    }
}
} // namespace
