// The root-motion record operations: the blend's sums, alignment and identity pull, the override
// step's interpolation and signed scale powers, the additive step's weighted product, the gravity
// weights, the gates of each group, and the zero-length rotation that cancelling inputs leave.

#include "Runtime/Animator/Kinemor/Math/VectorMath.h"
#include "Runtime/Animator/Kinemor/RootMotion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace
{
using namespace Kinemor;

const float kTolerance = 2e-6f;

void ExpectNear(const float4& actual, const float4& expected, const char* what, float tolerance = kTolerance)
{
    for (int lane = 0; lane < 4; ++lane)
        EXPECT_NEAR(actual[lane], expected[lane], tolerance) << what << " lane " << lane;
}

float4 Normalized(float4 v)
{
    const float n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w);
    return float4(v.x / n, v.y / n, v.z / n, v.w / n);
}

xform Transform(float tx, float ty, float tz, float4 q, float s = 1.0f)
{
    return xform(float4(tx, ty, tz, 0.0f), Normalized(q), float4(s, s, s, 1.0f));
}

// A record whose eight transforms all differ.
RootMotionRecord Sample(float seed)
{
    RootMotionRecord r;
    xform* fields[] = {&r.m_DX, &r.m_MotionX, &r.m_MotionStartX, &r.m_MotionStopX,
                       &r.m_PrevRootX, &r.m_PrevLeftFootX, &r.m_PrevRightFootX, &r.m_TargetX};
    for (int i = 0; i < 8; ++i)
        *fields[i] = Transform(seed + i, 2.0f * seed - i, 0.5f * i, float4(0.1f * (i + 1), seed, 0.2f, 1.0f),
                               1.0f + 0.25f * i);
    r.m_GravityWeight = 0.25f + 0.1f * seed;
    return r;
}

HumanPoseMask FullMask()
{
    HumanPoseMask mask;
    FullHumanPoseMask(mask);
    return mask;
}

bool SameXform(const xform& a, const xform& b)
{
    return std::memcmp(&a, &b, sizeof(xform)) == 0;
}

TEST(RootMotionBlend, NoInputsGiveIdentityInOpenGroupsAndGravityZero)
{
    RootMotionRecord out = Sample(3.0f);
    BlendRootMotionRecords(out, nullptr, nullptr, 0, true, true, FullMask());
    for (const xform* x : {&out.m_DX, &out.m_MotionX, &out.m_PrevRootX, &out.m_TargetX})
    {
        ExpectNear(x->t, float4(0, 0, 0, 0), "t");
        ExpectNear(x->q, float4(0, 0, 0, 1), "q");
        ExpectNear(x->s, float4(1, 1, 1, 1), "s");
    }
    EXPECT_EQ(out.m_GravityWeight, 0.0f);
}

TEST(RootMotionBlend, TheSameRecordTwiceDoublesTranslationsAndKeepsRotationsAndGravity)
{
    const RootMotionRecord in = Sample(1.0f);
    const RootMotionRecord* inputs[] = {&in, &in};
    const float weights[] = {1.0f, 1.0f};
    RootMotionRecord out;
    BlendRootMotionRecords(out, inputs, weights, 2, true, false, HumanPoseMask());
    ExpectNear(out.m_MotionX.t, mul(in.m_MotionX.t, float4(2, 2, 2, 2)), "t");
    ExpectNear(out.m_MotionX.q, in.m_MotionX.q, "q");
    ExpectNear(out.m_MotionX.s, float4(1, 1, 1, 1), "s");
    EXPECT_NEAR(out.m_GravityWeight, in.m_GravityWeight, kTolerance);
}

TEST(RootMotionBlend, AMissingWeightPullsTheRotationTowardTheIdentity)
{
    RootMotionRecord in;
    in.m_DX.q = Normalized(float4(0.3f, -0.5f, 0.1f, 0.8f));
    const RootMotionRecord* inputs[] = {&in};
    const float weights[] = {0.25f};
    RootMotionRecord out;
    BlendRootMotionRecords(out, inputs, weights, 1, true, false, HumanPoseMask());
    const float4 q = in.m_DX.q;
    ExpectNear(out.m_DX.q, Normalized(float4(0.25f * q.x, 0.25f * q.y, 0.25f * q.z, 0.25f * q.w + 0.75f)), "q");
}

TEST(RootMotionBlend, ANegatedRotationReinforcesInsteadOfCancelling)
{
    RootMotionRecord a, b;
    a.m_DX.q = Normalized(float4(0.2f, 0.4f, -0.3f, 0.8f));
    b.m_DX.q = float4(-a.m_DX.q.x, -a.m_DX.q.y, -a.m_DX.q.z, -a.m_DX.q.w);
    const RootMotionRecord* inputs[] = {&a, &b};
    const float weights[] = {0.5f, 0.5f};
    RootMotionRecord out;
    BlendRootMotionRecords(out, inputs, weights, 2, true, false, HumanPoseMask());
    ExpectNear(out.m_DX.q, a.m_DX.q, "q");
}

// Override scale: |a|^(1-w) |b|^w with the sign of b above w = 0.5, else of a.
struct ScaleCase
{
    float weight, a, b, expected;
};

class RootMotionOverrideScale : public ::testing::TestWithParam<ScaleCase>
{
};

TEST_P(RootMotionOverrideScale, PowersTheMagnitudesAndPicksTheSign)
{
    const ScaleCase c = GetParam();
    RootMotionRecord out, layer;
    out.m_MotionX.s = float4(c.a, 1, 1, 1);
    layer.m_MotionX.s = float4(c.b, 1, 1, 1);
    ApplyOverrideMotionLayer(out, layer, c.weight, true, false, HumanPoseMask());
    EXPECT_NEAR(out.m_MotionX.s.x, c.expected, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Table, RootMotionOverrideScale,
                         ::testing::Values(ScaleCase{0.5f, 2.0f, 8.0f, 4.0f}, ScaleCase{0.5f, -2.0f, 8.0f, -4.0f},
                                           ScaleCase{0.6f, 2.0f, -8.0f,
                                                     -(std::pow(2.0f, 0.4f) * std::pow(8.0f, 0.6f))},
                                           ScaleCase{0.4f, 2.0f, -8.0f,
                                                     std::pow(2.0f, 0.6f) * std::pow(8.0f, 0.4f)}));

TEST(RootMotionOverride, AWeightOfOneOrMoreCopiesTheOpenGroupsExactly)
{
    for (float weight : {1.0f, 1.5f})
    {
        RootMotionRecord out = Sample(1.0f);
        const RootMotionRecord layer = Sample(2.0f);
        ApplyOverrideMotionLayer(out, layer, weight, true, true, FullMask());
        for (xform RootMotionRecord::*member :
             {&RootMotionRecord::m_DX, &RootMotionRecord::m_MotionX, &RootMotionRecord::m_MotionStartX,
              &RootMotionRecord::m_MotionStopX, &RootMotionRecord::m_PrevRootX, &RootMotionRecord::m_PrevLeftFootX,
              &RootMotionRecord::m_PrevRightFootX, &RootMotionRecord::m_TargetX})
            EXPECT_TRUE(SameXform(out.*member, layer.*member)) << weight;
        EXPECT_EQ(out.m_GravityWeight, layer.m_GravityWeight);
    }
}

TEST(RootMotionOverride, InterpolatesTranslationAndAlignsRotation)
{
    RootMotionRecord out, layer;
    out.m_DX.t = float4(1, 2, 3, 0);
    layer.m_DX.t = float4(3, 2, -1, 0);
    const float4 q = Normalized(float4(0.0f, 0.6f, 0.0f, 0.8f));
    layer.m_DX.q = float4(-q.x, -q.y, -q.z, -q.w); // the same rotation on the other hemisphere
    ApplyOverrideMotionLayer(out, layer, 0.5f, true, false, HumanPoseMask());
    ExpectNear(out.m_DX.t, float4(2, 2, 1, 0), "t");
    ExpectNear(out.m_DX.q, Normalized(float4(0.5f * q.x, 0.5f * q.y, 0.5f * q.z, 0.5f + 0.5f * q.w)), "q");
}

TEST(RootMotionAdditive, WeightOneIsThePlainProduct)
{
    RootMotionRecord out = Sample(1.0f);
    const RootMotionRecord before = out;
    const RootMotionRecord layer = Sample(2.0f);
    ApplyAdditiveMotionLayer(out, layer, 1.0f, true, false, HumanPoseMask());
    const xform expected = mul(before.m_MotionStopX, layer.m_MotionStopX);
    ExpectNear(out.m_MotionStopX.t, expected.t, "t", 1e-5f);
    ExpectNear(out.m_MotionStopX.q, expected.q, "q");
    ExpectNear(out.m_MotionStopX.s, expected.s, "s");
}

TEST(RootMotionAdditive, HalfWeightHalvesTheLayerAndScalesItByTheAccumulatedScale)
{
    RootMotionRecord out, layer;
    out.m_DX.s = float4(2, 2, 2, 1);
    layer.m_DX.t = float4(4, 0, 2, 0);
    layer.m_DX.q = Normalized(float4(0.0f, 0.6f, 0.0f, 0.8f));
    ApplyAdditiveMotionLayer(out, layer, 0.5f, true, false, HumanPoseMask());
    ExpectNear(out.m_DX.t, float4(4, 0, 2, 0), "t"); // 2 × (0.5 × (4, 0, 2))
    const float4 q = layer.m_DX.q;
    ExpectNear(out.m_DX.q, Normalized(float4(0.5f * q.x, 0.5f * q.y, 0.5f * q.z, q.w)), "q");
}

struct GravityCase
{
    const char* name;
    float accumulated, layer, weight;
    bool additive;
    float expected;
};

class RootMotionGravity : public ::testing::TestWithParam<GravityCase>
{
};

TEST_P(RootMotionGravity, AddsForAdditiveAndInterpolatesForOverride)
{
    const GravityCase c = GetParam();
    RootMotionRecord out, layer;
    out.m_GravityWeight = c.accumulated;
    layer.m_GravityWeight = c.layer;
    if (c.additive)
        ApplyAdditiveMotionLayer(out, layer, c.weight, true, false, HumanPoseMask());
    else
        ApplyOverrideMotionLayer(out, layer, c.weight, true, false, HumanPoseMask());
    EXPECT_NEAR(out.m_GravityWeight, c.expected, 1e-6f) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Table, RootMotionGravity,
                         ::testing::Values(GravityCase{"additive", 0.3f, 0.4f, 1.0f, true, 0.7f},
                                           GravityCase{"override", 0.3f, 0.4f, 0.5f, false, 0.35f},
                                           GravityCase{"additive half", 0.3f, 0.4f, 0.5f, true, 0.5f}));

// The gates of each operation: which groups change with a human mask missing the root bit or a leg
// bit, without root motion.
typedef std::function<void(RootMotionRecord&, const RootMotionRecord&, const HumanPoseMask&)> Operation;

struct GateCase
{
    const char* name;
    Operation operation;
    bool blend; // closed groups hold the blend's cleared values instead of their old ones
};

class RootMotionGates : public ::testing::TestWithParam<GateCase>
{
};

TEST_P(RootMotionGates, ClosedGroupsAreLeftAlone)
{
    const GateCase& c = GetParam();
    const RootMotionRecord layer = Sample(2.0f);
    const xform cleared(float4(0, 0, 0, 0), float4(0, 0, 0, 0), float4(1, 1, 1, 1));
    for (uint32_t clearedBit : {0u, 19u, 27u, 34u})
    {
        HumanPoseMask mask = FullMask();
        mask.Set(clearedBit, false);
        RootMotionRecord out = Sample(1.0f);
        const RootMotionRecord before = out;
        c.operation(out, layer, mask);
        const bool rootOpen = clearedBit != 0;
        SCOPED_TRACE(std::string(c.name) + " without bit " + std::to_string(clearedBit));
        // Without root motion the root delta and the target follow the root bit; the feet the legs.
        auto closed = [&](const xform& now, const xform& old) {
            return c.blend ? SameXform(now, cleared) : SameXform(now, old);
        };
        EXPECT_EQ(closed(out.m_DX, before.m_DX), !rootOpen);
        EXPECT_EQ(closed(out.m_TargetX, before.m_TargetX), !rootOpen);
        EXPECT_EQ(out.m_GravityWeight == (c.blend ? 0.0f : before.m_GravityWeight), !rootOpen);
        EXPECT_EQ(closed(out.m_PrevRootX, before.m_PrevRootX), clearedBit != 0);
        EXPECT_EQ(closed(out.m_PrevLeftFootX, before.m_PrevLeftFootX), clearedBit != 0);
        EXPECT_EQ(closed(out.m_PrevRightFootX, before.m_PrevRightFootX), clearedBit != 0);
        // The motion group follows root motion alone (off here).
        EXPECT_TRUE(closed(out.m_MotionX, before.m_MotionX));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, RootMotionGates,
    ::testing::Values(
        GateCase{"copy",
                 [](RootMotionRecord& o, const RootMotionRecord& l, const HumanPoseMask& m) {
                     CopyRootMotionRecord(o, l, false, true, m);
                 },
                 false},
        GateCase{"blend",
                 [](RootMotionRecord& o, const RootMotionRecord& l, const HumanPoseMask& m) {
                     const RootMotionRecord* inputs[] = {&l};
                     const float weights[] = {0.7f};
                     BlendRootMotionRecords(o, inputs, weights, 1, false, true, m);
                 },
                 true},
        GateCase{"override",
                 [](RootMotionRecord& o, const RootMotionRecord& l, const HumanPoseMask& m) {
                     ApplyOverrideMotionLayer(o, l, 0.5f, false, true, m);
                 },
                 false},
        GateCase{"additive",
                 [](RootMotionRecord& o, const RootMotionRecord& l, const HumanPoseMask& m) {
                     ApplyAdditiveMotionLayer(o, l, 0.5f, false, true, m);
                 },
                 false}),
    [](const ::testing::TestParamInfo<GateCase>& info) { return std::string(info.param.name); });

// Cancelling rotations (q and -q, each at 0.5, through the override step) must not give NaN.
TEST(RootMotionOverride, CancellingRotationsGiveTheIdentityNotNaN)
{
    RootMotionRecord out, layer;
    const float4 q = Normalized(float4(0.1f, 0.7f, -0.2f, 0.3f));
    out.m_DX.q = q;
    layer.m_DX.q = float4(-q.x, -q.y, -q.z, -q.w);
    // Alignment flips the layer back, so the sum is 0.5 q + 0.5 q: a real rotation.
    ApplyOverrideMotionLayer(out, layer, 0.5f, true, false, HumanPoseMask());
    ExpectNear(out.m_DX.q, q, "aligned");
    // A zero rotation left in a cleared record and then interpolated halfway to its own negative
    // cancels exactly.
    RootMotionRecord zero, half;
    zero.m_DX.q = float4(0, 0, 0, 0);
    half.m_DX.q = float4(0, 0, 0, 0);
    ApplyOverrideMotionLayer(zero, half, 0.5f, true, false, HumanPoseMask());
    ExpectNear(zero.m_DX.q, float4(0, 0, 0, 1), "cancelled");
    EXPECT_FALSE(std::isnan(zero.m_DX.q.w));
    EXPECT_EQ(NormalizeRootRotation(float4(1e-7f, 0, 0, 0)).w, 1.0f);
    ExpectNear(NormalizeRootRotation(float4(0, 3, 0, 4)), float4(0, 0.6f, 0, 0.8f), "plain");
}
} // namespace
