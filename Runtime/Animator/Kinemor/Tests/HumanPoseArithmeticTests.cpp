// Human pose arithmetic: the identities of each operation on random poses as one table, the
// mirror's goal rotations and muscle signs, masks and untouched fields, and the degenerate
// rotations and scales a blend can reach.

#include "Runtime/Animator/Kinemor/HumanPoseArithmetic.h"
#include "Runtime/Animator/Kinemor/Human.h"
#include "Runtime/Animator/Kinemor/Tests/HumanPoseTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace HumanPoseArithmeticTests
{
using namespace Kinemor;
using namespace HumanPoseTestSupport;

const float kTol = 1e-5f;

#define EXPECT_NEAR4(a, b, tol) EXPECT_LE(MaxDiff(a, b), tol)
#define EXPECT_ROT(a, b, tol) EXPECT_LE(RotationDiff(a, b), tol)

// Expects every selectable part of got to match want (rotations up to sign when rotSign is false).
void ExpectPose(const HumanPose& got, const HumanPose& want, float tol, bool exact = false)
{
    ForEachXform(got, want, [&](const xform& g, const xform& w, int goal) {
        SCOPED_TRACE(goal);
        if (exact)
        {
            // Value equality: 0 and -0 are both the zero the operation promises.
            const float* a = &g.t.x;
            const float* b = &w.t.x;
            for (int i = 0; i < 12; ++i)
                EXPECT_EQ(a[i], b[i]) << i;
            return;
        }
        EXPECT_NEAR4(g.t, w.t, tol);
        EXPECT_ROT(g.q, w.q, tol);
        EXPECT_NEAR4(g.s, w.s, tol);
    });
    ForEachValue(got, want, [&](float g, float w) {
        if (exact)
            EXPECT_EQ(g, w);
        else
            EXPECT_NEAR(g, w, tol);
    });
}

HumanPoseMask FullMask()
{
    HumanPoseMask mask;
    FullHumanPoseMask(mask);
    return mask;
}

struct IdentityCase
{
    const char* name;
    std::function<void(const HumanPose& p, std::mt19937& rng)> check;
};

std::ostream& operator<<(std::ostream& os, const IdentityCase& c)
{
    return os << c.name;
}

// Applies f to every selectable transform of want (a copy of p) and g to every value.
template<class F, class G>
HumanPose Expected(const HumanPose& p, F f, G g)
{
    HumanPose want = p;
    want.m_RootX = f(p.m_RootX);
    for (size_t goal = 0; goal < kHumanGoalCount; ++goal)
        want.m_GoalArray[goal].m_X = f(p.m_GoalArray[goal].m_X);
    for (float& v : want.m_DoFArray)
        v = g(v);
    for (float& v : want.m_LeftHandPose.m_DoFArray)
        v = g(v);
    for (float& v : want.m_RightHandPose.m_DoFArray)
        v = g(v);
    return want;
}

const IdentityCase kIdentityCases[] = {
    {"AddToItself",
     [](const HumanPose& p, std::mt19937&) {
         HumanPose out;
         HumanPoseAdd(out, p, p);
         ExpectPose(out, Expected(p, [](const xform& x) { return mul(x, x); }, [](float v) { return 2 * v; }), kTol);
     }},
    {"SubFromItself",
     [](const HumanPose& p, std::mt19937&) {
         HumanPose out = p;
         HumanPoseSub(out, p, p);
         ExpectPose(out, Expected(p, [](const xform&) { return xform(); }, [](float) { return 0.0f; }), 1e-6f);
         ForEachValue(out, out, [](float v, float) { EXPECT_EQ(v, 0.0f); });
     }},
    {"WeightZero",
     [](const HumanPose& p, std::mt19937&) {
         HumanPose out;
         HumanPoseWeight(out, p, 0.0f);
         const HumanPose want = Expected(
             p,
             [](const xform& x) {
                 auto one = [](float s) { return std::signbit(s) ? -1.0f : 1.0f; };
                 return xform(float4(0, 0, 0, 0), float4(0, 0, 0, x.q.w < 0 ? -1.0f : 1.0f),
                              float4(one(x.s.x), one(x.s.y), one(x.s.z), 1));
             },
             [](float) { return 0.0f; });
         ExpectPose(out, want, 1e-6f);
         ForEachXform(out, want, [](const xform& g, const xform& w, int) {
             EXPECT_EQ(g.q.w < 0, w.q.w < 0) << "the sign of w is kept";
             EXPECT_EQ(g.s.x, w.s.x);
             EXPECT_EQ(g.t.x, 0.0f);
         });
     }},
    {"WeightOne",
     [](const HumanPose& p, std::mt19937&) {
         HumanPose out;
         HumanPoseWeight(out, p, 1.0f);
         ExpectPose(out, p, 1e-6f);
     }},
    {"MirrorTwice",
     [](const HumanPose& p, std::mt19937&) {
         HumanPose out = p;
         HumanPoseMirror(out);
         HumanPoseMirror(out);
         ExpectPose(out, p, kTol);
         EXPECT_TRUE(SameUntouchedFields(out, p));
     }},
    {"BlendAloneAtHalf",
     [](const HumanPose& p, std::mt19937&) {
         HumanPose out;
         const HumanPose* poses[] = {&p};
         const float weights[] = {0.5f};
         HumanPoseBlend(out, poses, weights, 1);
         const HumanPose want = Expected(
             p,
             [](const xform& x) {
                 // Half-way in quaternion space from (0, 0, 0, 1), taking q as it stands.
                 const float4 q = x.q;
                 return xform(mul(x.t, float4(0.5f, 0.5f, 0.5f, 0.5f)),
                              normalize(float4(q.x, q.y, q.z, q.w + 1.0f)),
                              float4(SignedPower(x.s.x, 0.5f), SignedPower(x.s.y, 0.5f), SignedPower(x.s.z, 0.5f), 1));
             },
             [](float v) { return 0.5f * v; });
         // Half-way between the identity and q: the rotation half the angle about q's axis.
         ExpectPose(out, want, kTol);
         if (p.m_RootX.q.w >= 0.0f)
         {
             const float angle = 2.0f * std::acos(std::fmin(1.0f, p.m_RootX.q.w));
             EXPECT_NEAR(2.0f * std::acos(std::fmin(1.0f, out.m_RootX.q.w)), 0.5f * angle, 1e-3f);
         }
     }},
    {"BlendOppositeHemispheres",
     [](const HumanPose& p, std::mt19937&) {
         HumanPose negated = p;
         auto flip = [](xform& x) { x.q = float4(-x.q.x, -x.q.y, -x.q.z, -x.q.w); };
         flip(negated.m_RootX);
         for (HumanGoal& goal : negated.m_GoalArray)
             flip(goal.m_X);
         HumanPose out;
         const HumanPose* poses[] = {&p, &negated};
         const float weights[] = {0.5f, 0.5f};
         HumanPoseBlend(out, poses, weights, 2);
         ForEachXform(out, p, [](const xform& g, const xform& w, int) { EXPECT_ROT(g.q, w.q, kTol); });
     }},
    {"OverrideAtOneAndTwoCopies",
     [](const HumanPose& p, std::mt19937& rng) {
         for (float w : {1.0f, 2.0f})
         {
             HumanPose d;
             RandomPose(d, rng);
             const HumanPose before = d;
             HumanPoseBlendOverride(d, p, w, FullMask());
             ExpectPose(d, p, 0.0f, true);
             EXPECT_TRUE(SameUntouchedFields(d, before));
         }
     }},
    {"OverrideScaleSignsSwitchPastHalf",
     [](const HumanPose& p, std::mt19937& rng) {
         HumanPose d;
         RandomPose(d, rng);
         for (float w : {0.5f, 0.51f})
         {
             HumanPose out = d;
             HumanPoseBlendOverride(out, p, w, FullMask());
             ForEachXform(out, w > 0.5f ? p : d, [&](const xform& g, const xform& s, int) {
                 EXPECT_EQ(std::signbit(g.s.x), std::signbit(s.s.x));
                 EXPECT_EQ(std::signbit(g.s.y), std::signbit(s.s.y));
                 EXPECT_EQ(std::signbit(g.s.z), std::signbit(s.s.z));
             });
         }
     }},
    {"AdditiveAtZeroAndNegativeChangesNothing",
     [](const HumanPose& p, std::mt19937& rng) {
         HumanPose d;
         RandomPose(d, rng);
         for (float w : {0.0f, -1.0f})
         {
             HumanPose out = d;
             HumanPoseBlendAdditive(out, p, w, FullMask());
             EXPECT_TRUE(SameSelectableParts(out, d));
             EXPECT_TRUE(SameUntouchedFields(out, d));
         }
     }},
    {"InPlaceEqualsOutOfPlace",
     [](const HumanPose& p, std::mt19937& rng) {
         HumanPose q;
         RandomPose(q, rng);
         const std::function<void(HumanPose&, const HumanPose&, const HumanPose&)> ops[] = {
             [](HumanPose& o, const HumanPose& a, const HumanPose& b) { HumanPoseAdd(o, a, b); },
             [](HumanPose& o, const HumanPose& a, const HumanPose& b) { HumanPoseSub(o, a, b); },
             [](HumanPose& o, const HumanPose& a, const HumanPose&) { HumanPoseWeight(o, a, 0.37f); },
         };
         for (const auto& op : ops)
         {
             HumanPose separate = p;
             op(separate, p, q);
             HumanPose first = p;
             op(first, first, q);
             HumanPose second = q;
             op(second, p, second);
             EXPECT_TRUE(SameSelectableParts(first, separate));
             if (&op != &ops[2])
             {
                 EXPECT_TRUE(SameSelectableParts(second, separate)) << "output aliasing b";
             }
         }
     }},
};

class HumanPoseIdentityTest : public ::testing::TestWithParam<IdentityCase>
{
};

TEST_P(HumanPoseIdentityTest, HoldsOnRandomPoses)
{
    std::mt19937 rng(1234);
    for (int i = 0; i < 50; ++i)
    {
        HumanPose p;
        RandomPose(p, rng);
        SCOPED_TRACE(i);
        GetParam().check(p, rng);
        if (HasFailure())
            return;
    }
}

INSTANTIATE_TEST_SUITE_P(HumanPoseArithmetic, HumanPoseIdentityTest, ::testing::ValuesIn(kIdentityCases),
                         [](const ::testing::TestParamInfo<IdentityCase>& info) { return info.param.name; });

TEST(HumanPoseMirrorTest, GoalRotationsMatchTheOffsetForm)
{
    std::mt19937 rng(77);
    for (int i = 0; i < 10000; ++i)
    {
        const float4 q = RandomRotation(rng);
        for (uint32_t goal = 0; goal < kHumanGoalCount; ++goal)
        {
            const float4 viaOffsets =
                qmul(MirrorRotation(qmul(q, HumanGetGoalOrientationOffset(goal ^ 1u))),
                     conj(HumanGetGoalOrientationOffset(goal)));
            HumanPose pose;
            pose.m_GoalArray[goal ^ 1u].m_X.q = q;
            HumanPoseMirror(pose);
            ASSERT_LE(RotationDiff(pose.m_GoalArray[goal].m_X.q, viaOffsets), 1e-6f) << goal;
        }
    }
}

TEST(HumanPoseMirrorTest, MusclesFingersGoalsAndRootMoveAcross)
{
    HumanPose pose;
    for (size_t m = 0; m < kHumanBodyDoFCount; ++m)
        pose.m_DoFArray[m] = float(m + 1);
    for (size_t i = 0; i < kHandDoFCount; ++i)
    {
        pose.m_LeftHandPose.m_DoFArray[i] = 100.0f + i;
        pose.m_RightHandPose.m_DoFArray[i] = 200.0f + i;
    }
    pose.m_GoalArray[0].m_X.t = float4(1, 2, 3, 0);
    pose.m_GoalArray[0].m_X.s = float4(2, 3, 4, 1);
    pose.m_GoalArray[0].m_WeightT = 0.25f;
    pose.m_RootX = xform(float4(1, 2, 3, 0), normalize(float4(0.1f, 0.2f, 0.3f, 0.9f)), float4(2, 2, 2, 1));
    HumanPose mirrored = pose;
    HumanPoseMirror(mirrored);

    const float signs[18] = {1, -1, -1, 1, -1, -1, 1, -1, -1, 1, -1, -1, 1, -1, 1, -1, 1, -1};
    for (int m = 0; m < 18; ++m)
        EXPECT_EQ(mirrored.m_DoFArray[m], signs[m] * float(m + 1)) << m;
    for (int m = 0; m < 8; ++m)
    {
        EXPECT_EQ(mirrored.m_DoFArray[18 + m], float(26 + m + 1));
        EXPECT_EQ(mirrored.m_DoFArray[26 + m], float(18 + m + 1));
    }
    for (int m = 0; m < 9; ++m)
    {
        EXPECT_EQ(mirrored.m_DoFArray[34 + m], float(43 + m + 1));
        EXPECT_EQ(mirrored.m_DoFArray[43 + m], float(34 + m + 1));
    }
    EXPECT_EQ(mirrored.m_LeftHandPose.m_DoFArray[3], 203.0f);
    EXPECT_EQ(mirrored.m_RightHandPose.m_DoFArray[3], 103.0f);
    EXPECT_NEAR4(mirrored.m_GoalArray[1].m_X.t, float4(-1, 2, 3, 0), 0.0f);
    EXPECT_NEAR4(mirrored.m_GoalArray[1].m_X.s, float4(2, 3, 4, 1), 0.0f);
    EXPECT_EQ(mirrored.m_GoalArray[0].m_WeightT, 0.25f);
    EXPECT_EQ(mirrored.m_GoalArray[1].m_WeightT, 0.0f);
    EXPECT_NEAR4(mirrored.m_RootX.t, float4(-1, 2, 3, 0), 0.0f);
    EXPECT_NEAR4(mirrored.m_RootX.q, MirrorRotation(pose.m_RootX.q), 0.0f);
}

// Each masked operation leaves what the mask does not select, and the never-selected fields, as the
// destination had them.
TEST(HumanPoseMaskTest, UnselectedPartsKeepTheDestination)
{
    std::mt19937 rng(5);
    const std::function<void(HumanPose&, const HumanPose&, const HumanPoseMask&)> ops[] = {
        [](HumanPose& d, const HumanPose& s, const HumanPoseMask& m) { HumanPoseBlendOverride(d, s, 0.6f, m); },
        [](HumanPose& d, const HumanPose& s, const HumanPoseMask& m) { HumanPoseBlendOverride(d, s, 1.0f, m); },
        [](HumanPose& d, const HumanPose& s, const HumanPoseMask& m) { HumanPoseBlendAdditive(d, s, 0.6f, m); },
    };
    for (int trial = 0; trial < 20; ++trial)
    {
        HumanPoseMask mask;
        for (uint32_t bit = 0; bit < 59; ++bit)
            mask.Set(bit, Uniform(rng, 0, 1) < 0.5f);
        HumanPose d, s;
        RandomPose(d, rng);
        RandomPose(s, rng);
        for (const auto& op : ops)
        {
            HumanPose out = d;
            op(out, s, mask);
            EXPECT_TRUE(SameUntouchedFields(out, d));
            auto same = [](const xform& a, const xform& b) { return std::memcmp(&a, &b, sizeof(xform)) == 0; };
            EXPECT_EQ(same(out.m_RootX, d.m_RootX), !mask.Test(kHumanPoseMaskRootBit));
            for (uint32_t goal = 0; goal < kHumanGoalCount; ++goal)
                EXPECT_EQ(same(out.m_GoalArray[goal].m_X, d.m_GoalArray[goal].m_X),
                          !mask.Test(kHumanPoseMaskFirstGoalBit + goal));
            for (uint32_t m = 0; m < kHumanBodyDoFCount; ++m)
                EXPECT_EQ(out.m_DoFArray[m] == d.m_DoFArray[m], !mask.Test(kHumanPoseMaskFirstMuscleBit + m)) << m;
            EXPECT_EQ(out.m_LeftHandPose.m_DoFArray[0] == d.m_LeftHandPose.m_DoFArray[0],
                      !mask.Test(kHumanPoseMaskLeftHandBit));
            EXPECT_EQ(out.m_RightHandPose.m_DoFArray[0] == d.m_RightHandPose.m_DoFArray[0],
                      !mask.Test(kHumanPoseMaskRightHandBit));
        }
    }
}

TEST(HumanPoseArithmeticTest, UntouchedFieldsSurviveEveryOperation)
{
    std::mt19937 rng(9);
    HumanPose a, b;
    RandomPose(a, rng);
    RandomPose(b, rng);
    HumanPose out;
    FillSentinels(out);
    const HumanPose reference = out;
    HumanPoseAdd(out, a, b);
    HumanPoseSub(out, a, b);
    HumanPoseWeight(out, a, 0.3f);
    const HumanPose* poses[] = {&a, &b};
    const float weights[] = {0.3f, 0.4f};
    HumanPoseBlend(out, poses, weights, 2);
    HumanPoseMirror(out);
    HumanPoseBlendOverride(out, a, 0.4f, FullMask());
    HumanPoseBlendAdditive(out, b, 0.4f, FullMask());
    EXPECT_TRUE(SameUntouchedFields(out, reference));
}

// Degenerate values: a cancelled rotation accumulator and powers of zero scale lanes.
TEST(HumanPoseBlendTest, DegenerateAccumulatorsStayFinite)
{
    HumanPose p, q;
    p.m_RootX.q = float4(0, 0, 0, 1);
    q.m_RootX.q = float4(0, 0, 0, 1);
    // Hemisphere choice follows the running sum, so give the second pose weight -1 to cancel it.
    const HumanPose* poses[] = {&p, &q};
    const float cancelling[] = {1.0f, -1.0f};
    HumanPose out;
    HumanPoseBlend(out, poses, cancelling, 2);
    EXPECT_NEAR4(out.m_RootX.q, float4(0, 0, 0, 1), 0.0f);

    HumanPose zeroScale;
    zeroScale.m_RootX.s = float4(0, -0.0f, 0, 1);
    for (float w : {0.0f, 0.5f, 1.0f})
    {
        const HumanPose* one[] = {&zeroScale};
        HumanPoseBlend(out, one, &w, 1);
        const float want = w == 0.0f ? 1.0f : 0.0f;
        EXPECT_EQ(std::fabs(out.m_RootX.s.x), want) << w;
        EXPECT_EQ(std::fabs(out.m_RootX.s.y), want) << w;
        EXPECT_FALSE(std::isnan(out.m_RootX.s.z));
    }

    HumanPose none;
    RandomPose(none, *std::make_unique<std::mt19937>(3));
    HumanPoseBlend(none, nullptr, nullptr, 0);
    ExpectPose(none, Expected(none, [](const xform&) { return xform(); }, [](float) { return 0.0f; }), 0.0f, true);
}
} // namespace HumanPoseArithmeticTests
