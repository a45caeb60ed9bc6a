// The limb solvers on a three-node limb with segments of length 1 and the top node at the origin:
// reachable and distant goals, the weight blends, the stretch factors, random limbs and goals, and
// the degenerate limbs every rig reaches (straight, a zero segment, a goal on the top node or
// opposite the end), each with a finite result.

#include "Runtime/Animator/Kinemor/HumanIK.h"
#include "Runtime/Animator/Kinemor/Tests/HumanIKTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace LimbSolverTests
{
using namespace Kinemor;
using namespace HumanIKTestSupport;
using KinemorTestSupport::Near;
using KinemorTestSupport::RandomUnitQuaternion;
using KinemorTestSupport::SameRotation;

const int32_t kTop = LimbRig::kTop, kMiddle = LimbRig::kMiddle, kEnd = LimbRig::kEnd;

void Solve(LimbRig& rig, const float4& goal, float weight)
{
    SolveLimbIK(rig.skeleton, kTop, kMiddle, kEnd, goal, weight, rig.local, rig.global);
}

TEST(LimbSolver, ReachableGoalIsReached)
{
    LimbRig rig(0.8f);
    const float4 goal(1.2f, 1.0f, 0.0f, 0.0f);
    Solve(rig, goal, 1.0f);
    EXPECT_LE(Distance(rig.End(), goal), 1e-5);
}

TEST(LimbSolver, DistantGoalStraightensTheLimbTowardsIt)
{
    LimbRig rig(0.8f);
    Solve(rig, float4(3.0f, 1.0f, 0.0f, 0.0f), 1.0f);
    EXPECT_TRUE(Near(rig.End(), float4(1.8974f, 0.6325f, 0.0f, 0.0f), 1e-4, 3));
    EXPECT_LE(DirectionAngle(rig.global[kMiddle].t, float4(3, 1, 0, 0)), 1e-4) << "the middle node on the line";
}

TEST(LimbSolver, WeightZeroKeepsTheAnimatedRotations)
{
    LimbRig rig(0.8f);
    rig.local[kTop].q = normalize(float4(0.1f, 0.2f, 0.3f, 0.9f));
    rig.Globals();
    const float4 top = rig.local[kTop].q, middle = rig.local[kMiddle].q;
    Solve(rig, float4(0.5f, 1.5f, 0.2f, 0.0f), 0.0f);
    EXPECT_TRUE(SameRotation(rig.local[kTop].q, top, 1e-6));
    EXPECT_TRUE(SameRotation(rig.local[kMiddle].q, middle, 1e-6));
}

// Half weight: the middle node half-way (normalised) between animated and solved, the top node's
// solved rotation blended by (1 - 0.5)^4 towards its animated one.
TEST(LimbSolver, HalfWeightBlendsMiddleLinearlyAndTopByTheFourthPower)
{
    const float4 goal(0.4f, 1.3f, 0.3f, 0.0f);
    LimbRig full(0.8f), half(0.8f);
    const float4 topAnimated = half.local[kTop].q, middleAnimated = half.local[kMiddle].q;
    Solve(full, goal, 1.0f);
    Solve(half, goal, 0.5f);
    float4 solved = full.local[kMiddle].q;
    if (dot(solved, middleAnimated) < 0.0f)
        solved = mul(solved, float4(-1, -1, -1, -1));
    const float4 wantMiddle = normalize(mul(add(middleAnimated, solved), float4(0.5f, 0.5f, 0.5f, 0.5f)));
    EXPECT_TRUE(SameRotation(half.local[kMiddle].q, wantMiddle, 1e-6));
    // The solver leaves the top node's aimed, unblended rotation in the global pose (its parent is the
    // identity root).
    const float4 aimed = half.global[kTop].q;
    const float k = 0.0625f;
    const float4 wantTop = normalize(add(aimed, mul(sub(topAnimated, aimed), float4(k, k, k, k))));
    EXPECT_TRUE(SameRotation(half.local[kTop].q, wantTop, 1e-6));
    EXPECT_FALSE(SameRotation(half.local[kTop].q, aimed, 1e-3)) << "the blend moved the top node";
}

struct StretchRow
{
    float distance;
    float stretch;
    float factor;
};

class StretchTable : public ::testing::TestWithParam<StretchRow>
{
};

TEST_P(StretchTable, ScalesMiddleAndEndTranslations)
{
    const StretchRow& row = GetParam();
    LimbRig rig(0.8f);
    const float4 direction = normalize(float4(0.3f, 0.8f, -0.2f, 0.0f));
    const float4 goal = mul(direction, float4(row.distance, row.distance, row.distance, 0.0f));
    const float s = row.stretch;
    StretchLimb(kTop, kMiddle, kEnd, goal, float4(s, s, s, s), rig.local, rig.global);
    EXPECT_NEAR(rig.local[kMiddle].t.x, row.factor, 1e-6);
    EXPECT_NEAR(rig.local[kEnd].t.x, row.factor, 1e-6);
    EXPECT_EQ(rig.local[kMiddle].t.y, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Distances, StretchTable,
                         ::testing::Values(StretchRow{2.1f, 0.1f, 1.05625f}, StretchRow{2.5f, 0.1f, 1.1f},
                                           StretchRow{1.9f, 0.1f, 1.00625f}, StretchRow{1.7f, 0.1f, 1.0f},
                                           StretchRow{2.5f, 0.0f, 1.0f}, StretchRow{1.5f, 0.0f, 1.0f}));

// Random limbs (segment lengths, frames and a bend that is not straight) and reachable goals.
TEST(LimbSolver, RandomReachableGoalsAreReached)
{
    std::mt19937 rng(2221);
    std::uniform_real_distribution<float> length(0.3f, 1.5f), bend(0.2f, 2.9f), unit(0.0f, 1.0f);
    double worst = 0.0;
    for (int seed = 0; seed < 10000; ++seed)
    {
        const float a = length(rng), b = length(rng);
        LimbRig rig(bend(rng), a, b);
        rig.local[kTop].q = RandomUnitQuaternion(rng);
        rig.local[kMiddle].q = normalize(qmul(rig.local[kMiddle].q, Rx(unit(rng) - 0.5f)));
        rig.skeleton.axes(1).m_PreQ = RandomUnitQuaternion(rng);
        rig.skeleton.axes(1).m_PostQ = RandomUnitQuaternion(rng);
        rig.skeleton.axes(1).m_Type = 1 + static_cast<int32_t>(rng() % 4);
        rig.Globals();
        // A distance strictly between the folded and the straight limb.
        const float lo = std::fabs(a - b) + 0.02f, hi = a + b - 0.02f;
        const float distance = lo + (hi - lo) * unit(rng);
        const float4 goal = mul(normalize(float4(unit(rng) - 0.5f, unit(rng) - 0.5f, unit(rng) - 0.5f, 0.0f)),
                                float4(distance, distance, distance, 0.0f));
        Solve(rig, goal, 1.0f);
        const double miss = Distance(rig.End(), goal);
        worst = miss > worst ? miss : worst;
        ASSERT_LE(miss, 1e-4) << "seed " << seed;
    }
    RecordProperty("worst_miss", HumanIKTestSupport::Figure(worst));
}

// ---- Degenerate limbs ----

struct DegenerateRow
{
    const char* name;
    float bend;
    float upperLength;
    float4 goal;
    bool reached; // whether the goal is reachable and must be reached
};

class DegenerateLimbs : public ::testing::TestWithParam<DegenerateRow>
{
};

TEST_P(DegenerateLimbs, StayFiniteAndReachWhatTheyCan)
{
    const DegenerateRow& row = GetParam();
    for (float weight : {1.0f, 0.5f})
    {
        LimbRig rig(row.bend, row.upperLength);
        const float4 end = rig.End();
        const float4 goal = row.goal.w > 0.0f ? float4(-end.x, -end.y, -end.z, 0.0f) : row.goal;
        Solve(rig, goal, weight);
        EXPECT_TRUE(AllFinite(rig.local)) << weight;
        EXPECT_TRUE(AllFinite(rig.global)) << weight;
        rig.Globals();
        EXPECT_TRUE(AllFinite(rig.global)) << weight;
        if (row.reached && weight == 1.0f)
            EXPECT_LE(Distance(rig.global[kEnd].t, goal), 1e-4);
    }
}

// A goal with w = 1 stands for "opposite the current end".
INSTANTIATE_TEST_SUITE_P(
    Rows, DegenerateLimbs,
    ::testing::Values(DegenerateRow{"StraightLimb", 0.0f, 1.0f, float4(1.2f, 1.0f, 0.0f, 0.0f), true},
                      DegenerateRow{"StraightLimbGoalAlongIt", 0.0f, 1.0f, float4(1.5f, 0.0f, 0.0f, 0.0f), true},
                      DegenerateRow{"ZeroUpperSegment", 0.8f, 0.0f, float4(0.5f, 0.5f, 0.0f, 0.0f), false},
                      DegenerateRow{"GoalOnTheTopNode", 0.8f, 1.0f, float4(0.0f, 0.0f, 0.0f, 0.0f), false},
                      DegenerateRow{"GoalOppositeTheEnd", 0.8f, 1.0f, float4(0.0f, 0.0f, 0.0f, 1.0f), true},
                      DegenerateRow{"StraightLimbGoalOpposite", 0.0f, 1.0f, float4(0.0f, 0.0f, 0.0f, 1.0f), true},
                      DegenerateRow{"FoldedOntoTheTop", 3.14159265f, 1.0f, float4(1.0f, 1.0f, 0.0f, 0.0f), true}),
    [](const ::testing::TestParamInfo<DegenerateRow>& info) { return std::string(info.param.name); });

// A straight limb has no bend axis from its segments: it bends about the middle node's hinge (the z
// axis of its muscle frame in global space), here the global y axis, so the bend stays in the x-z
// plane.
TEST(LimbSolver, StraightLimbBendsAboutTheHingeAxis)
{
    LimbRig rig(0.0f);
    Axes& axes = rig.skeleton.axes(1);
    axes.m_PostQ = Rx(1.5707963f); // frame z along global -y
    rig.Globals();
    Solve(rig, float4(1.5f, 0.0f, 0.0f, 0.0f), 1.0f);
    rig.Globals();
    EXPECT_LE(Distance(rig.global[kEnd].t, float4(1.5f, 0, 0, 0)), 1e-4);
    EXPECT_LE(std::fabs(rig.global[kMiddle].t.y), 1e-5) << "the bend stays in the plane normal to the hinge";
    EXPECT_GT(std::fabs(rig.global[kMiddle].t.z), 0.5f);
}
} // namespace LimbSolverTests

namespace LimbSolverTests
{
// A straight limb whose muscle frame sits at a z angle: the pre-shape takes a tenth of the bend
// muscle back, so the solver bends on towards the frame's zero, about +z for a negative frame angle
// and about -z for a positive one.
TEST(LimbSolver, StraightLimbBendsTowardsTheFrameZero)
{
    const float kPre[] = {0.6f, -0.6f};
    for (float pre : kPre)
    {
        LimbRig rig(0.0f);
        rig.skeleton.axes(1).m_PreQ = Rz(pre);
        rig.Globals();
        Solve(rig, float4(1.5f, 0.0f, 0.0f, 0.0f), 1.0f);
        const float4 q = rig.local[kMiddle].q;
        EXPECT_LE(std::fabs(q.x) + std::fabs(q.y), 1e-5f) << "a bend about z alone";
        EXPECT_GT(q.z * q.w * pre, 0.0f) << pre;
    }
}
} // namespace LimbSolverTests
