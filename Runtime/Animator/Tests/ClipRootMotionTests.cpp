// Generic root motion of one clip over a dense clip from 0 to 2 s whose motion curves are
// translation x = 2t, y = 0.5t (and, for the orientation cases, a yaw curve): the step across the
// loop point, clamping, reverse, the orientation offset and the loop-blend and keep-original
// options. Expected values are the motion's own arithmetic (distances along x), not the formulas.
#include "Runtime/Animator/Kinemor/ClipRootMotion.h"

#include "Runtime/Animator/Kinemor/Math/VectorMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace Kinemor;

namespace
{
const float kMotionTolerance = 1e-5f;

// Seven dense motion curves (tx, ty, tz, qx, qy, qz, qw) sampled ten times a second from 0 to 2 s,
// bound as the muscle's motion slots 0..6 (every other slot -1), and the clip memory over them.
class DenseMotionClip
{
public:
    ~DenseMotionClip() { DestroyClipMemory(memory, m_Allocator); }
    DenseMotionClip(const DenseMotionClip&) = delete;
    DenseMotionClip& operator=(const DenseMotionClip&) = delete;

    ClipMuscleConstant muscle;
    ClipMemory* memory = nullptr;

protected:
    // sample(f, k): curve k at frame f (time f / 10).
    template<class Sample>
    explicit DenseMotionClip(Sample sample)
    {
        const int frames = 21;
        m_Samples.resize(frames * 7);
        for (int f = 0; f < frames; ++f)
            for (int k = 0; k < 7; ++k)
                m_Samples[size_t(f) * 7 + size_t(k)] = sample(f, k);
        m_Clip.m_DenseClip.m_FrameCount = frames;
        m_Clip.m_DenseClip.m_CurveCount = 7;
        m_Clip.m_DenseClip.m_SampleRate = 10.0f;
        m_Clip.m_DenseClip.m_SampleArrayCount = uint32_t(m_Samples.size());
        m_Clip.m_DenseClip.m_SampleArray.Set(m_Samples.data());
        for (int32_t& slot : muscle.m_IndexArray)
            slot = -1;
        for (int32_t k = 0; k < 7; ++k)
            muscle.m_IndexArray[k] = k;
        muscle.m_Clip.Set(&m_Clip);
    }
    // The clip memory, once the muscle's options are set.
    void MakeMemory() { memory = CreateClipMemory(m_Clip, 7, m_Allocator); }

private:
    std::vector<float> m_Samples;
    Clip m_Clip;
    memory::KinemorAllocator m_Allocator{kMemAnimation};
};

// The motion x = 2t, y = 0.5t, with a yaw of 0.2t rad for the orientation cases.
class MotionCurveClip : public DenseMotionClip
{
public:
    explicit MotionCurveClip(bool yaw)
        : DenseMotionClip([yaw](int f, int k) {
              const float t = float(f) / 10.0f;
              const float values[7] = {2.0f * t, 0.5f * t, 0.0f, 0.0f, yaw ? 0.2f * t : 0.0f, 0.0f, 1.0f};
              return values[k];
          })
    {
        muscle.m_StartTime = 0.0f;
        muscle.m_StopTime = 2.0f;
        muscle.m_LoopTime = true;
        muscle.m_KeepOriginalPositionY = false;
        muscle.m_KeepOriginalPositionXZ = false;
        MakeMemory();
        SampleMotionX(muscle.m_MotionStartX, muscle, memory, 0.0f);
        SampleMotionX(muscle.m_MotionStopX, muscle, memory, 2.0f);
    }

    RootMotionRecord Step(float previous, float time, bool reverse = false)
    {
        ClipSampleInput input;
        input.m_PreviousTime = previous;
        input.m_Time = time;
        input.m_Reverse = reverse;
        RootMotionRecord record;
        record.m_GravityWeight = 7.0f;
        record.m_PrevRootX.t = float4(3.0f, 3.0f, 3.0f, 0.0f);
        EvaluateGenericRootMotion(muscle, input, record, memory);
        return record;
    }
};

void ExpectIdentityX(const xform& x, const char* what)
{
    EXPECT_NEAR(x.t.x, 0.0f, kMotionTolerance) << what;
    EXPECT_NEAR(x.t.y, 0.0f, kMotionTolerance) << what;
    EXPECT_NEAR(x.t.z, 0.0f, kMotionTolerance) << what;
    EXPECT_NEAR(x.q.w, 1.0f, kMotionTolerance) << what;
}

struct MotionStepCase
{
    const char* name;
    bool loop;
    bool reverse;
    float previous, time;
    float distance; // of m_DX along x (and a quarter of it along y)
};

class TranslationSteps : public ::testing::TestWithParam<MotionStepCase>
{
};

TEST_P(TranslationSteps, TheDeltaCoversTheDistanceTravelled)
{
    const MotionStepCase& c = GetParam();
    MotionCurveClip clip(false);
    clip.muscle.m_LoopTime = c.loop;
    const RootMotionRecord r = clip.Step(c.previous, c.time, c.reverse);
    EXPECT_NEAR(r.m_DX.t.x, c.distance, kMotionTolerance);
    EXPECT_NEAR(r.m_DX.t.y, c.distance / 4.0f, kMotionTolerance);
    EXPECT_NEAR(r.m_DX.q.w, 1.0f, kMotionTolerance);
    EXPECT_EQ(r.m_DX.s.x, 1.0f);
    EXPECT_EQ(r.m_DX.s.w, 1.0f);
}

// Clip times: 2 s per cycle, x = 2t, so one cycle covers 4 along x.
INSTANTIATE_TEST_SUITE_P(
    Steps, TranslationSteps,
    ::testing::Values(MotionStepCase{"ForwardAcrossTheLoop", true, false, 0.9f, 1.2f, 1.2f},     // 3.6 -> 4 | 0 -> 0.8
                      MotionStepCase{"BackwardAcrossTheLoop", true, false, 0.1f, 0.9f, -0.8f},   // 0.4 -> 0 | 4 -> 3.6
                      MotionStepCase{"HalfACycleIsNoCrossing", true, false, 0.2f, 0.7f, 2.0f},
                      MotionStepCase{"OneCrossingOfSeveralCycles", true, false, 0.9f, 2.3f, 1.6f},
                      MotionStepCase{"WholeCyclesDropOut", true, false, 1.2f, 3.4f, 0.8f},
                      MotionStepCase{"NotLoopingClampsToTheEnd", false, false, 1.2f, 1.5f, 0.0f},
                      MotionStepCase{"NotLoopingWithinTheClip", false, false, 0.25f, 0.5f, 1.0f},
                      MotionStepCase{"ReverseCrossesForwards", true, true, 0.1f, 0.9f, 0.8f}),
    [](const ::testing::TestParamInfo<MotionStepCase>& info) { return std::string(info.param.name); });

TEST(ClipRootMotion, WithoutMotionCurvesOnlyTheTwoTransformsAreReset)
{
    MotionCurveClip clip(false);
    clip.muscle.m_IndexArray[0] = -1;
    const RootMotionRecord r = clip.Step(0.1f, 0.4f);
    ExpectIdentityX(r.m_DX, "delta");
    ExpectIdentityX(r.m_MotionX, "motion");
    EXPECT_EQ(r.m_GravityWeight, 7.0f);
    EXPECT_EQ(r.m_PrevRootX.t.x, 3.0f);
}

TEST(ClipRootMotion, SamplersKeepTheIdentityForUnboundSlots)
{
    MotionCurveClip clip(false);
    for (int32_t k = 0; k < 7; ++k)
        clip.muscle.m_IndexArray[7 + k] = -1;
    xform root;
    root.t = float4(9.0f, 9.0f, 9.0f, 9.0f);
    SampleRootX(root, clip.muscle, clip.memory, 1.0f);
    ExpectIdentityX(root, "all slots unbound");
    clip.muscle.m_IndexArray[7 + 4] = 0; // root rotation y driven by the tx curve (2 at t = 1)
    SampleRootX(root, clip.muscle, clip.memory, 1.0f);
    EXPECT_NEAR(root.q.y, 2.0f / std::sqrt(5.0f), kMotionTolerance);
    EXPECT_NEAR(root.q.w, 1.0f / std::sqrt(5.0f), kMotionTolerance);
    EXPECT_EQ(root.q.x, 0.0f);
}

TEST(ClipRootMotion, TheOrientationOffsetTurnsTheMotionAndTheDeltaFollows)
{
    MotionCurveClip clip(false);
    clip.muscle.m_OrientationOffsetY = 90.0f;
    const RootMotionRecord r = clip.Step(0.25f, 0.5f);
    const float half = std::sqrt(0.5f);
    EXPECT_NEAR(r.m_MotionX.q.y, half, kMotionTolerance);
    EXPECT_NEAR(r.m_MotionX.q.w, half, kMotionTolerance);
    // One along x in the turned frame is one along z.
    EXPECT_NEAR(r.m_DX.t.x, 0.0f, kMotionTolerance);
    EXPECT_NEAR(r.m_DX.t.z, 1.0f, kMotionTolerance);
    EXPECT_NEAR(r.m_DX.q.w, 1.0f, kMotionTolerance);

    for (float degrees : {200.0f, -400.0f})
    {
        clip.muscle.m_OrientationOffsetY = degrees;
        const RootMotionRecord turned = clip.Step(0.25f, 0.5f);
        EXPECT_NEAR(std::fabs(turned.m_MotionX.q.y), 1.0f, 1e-4f) << degrees;
        EXPECT_GT(turned.m_MotionX.q.y * degrees, 0.0f) << "in the offset's direction";
        EXPECT_NEAR(turned.m_MotionX.q.w, 0.0f, 1e-4f) << degrees;
    }
}

TEST(ClipRootMotion, LoopBlendOrientationRemovesTheTurn)
{
    MotionCurveClip clip(true);
    const RootMotionRecord turning = clip.Step(0.25f, 0.5f);
    EXPECT_LT(turning.m_DX.q.w, 1.0f - 1e-4f) << "the clip turns";
    clip.muscle.m_LoopBlendOrientation = true;
    const RootMotionRecord r = clip.Step(0.25f, 0.5f);
    EXPECT_NEAR(r.m_DX.q.y, 0.0f, kMotionTolerance);
    EXPECT_NEAR(r.m_DX.q.w, 1.0f, kMotionTolerance);
    ExpectIdentityX(xform(float4(), r.m_MotionX.q, float4()), "the start's yaw, which is none");
}

TEST(ClipRootMotion, KeepOriginalAndLoopBlendHeightLeaveTheLevel)
{
    MotionCurveClip clip(false);
    clip.muscle.m_KeepOriginalPositionY = true;
    clip.muscle.m_LoopBlendPositionY = true;
    clip.muscle.m_Level = 0.5f;
    const RootMotionRecord r = clip.Step(0.25f, 0.5f);
    EXPECT_NEAR(r.m_MotionX.t.y, 0.5f, kMotionTolerance);
    EXPECT_NEAR(r.m_DX.t.y, 0.0f, kMotionTolerance);
    EXPECT_NEAR(r.m_DX.t.x, 1.0f, kMotionTolerance);
}

TEST(ClipRootMotion, KeepOriginalOrientationMeasuresFromTheStartsYaw)
{
    MotionCurveClip clip(true);
    // A start turned a quarter about y: the motion is measured from there.
    const float half = std::sqrt(0.5f);
    clip.muscle.m_MotionStartX.q = float4(0.0f, half, 0.0f, half);
    const RootMotionRecord plain = clip.Step(0.25f, 0.5f);
    clip.muscle.m_KeepOriginalOrientation = true;
    const RootMotionRecord r = clip.Step(0.25f, 0.5f);
    EXPECT_NEAR(r.m_DX.q.y, plain.m_DX.q.y, kMotionTolerance) << "the turn between the steps is kept";
    EXPECT_NEAR(r.m_DX.q.w, plain.m_DX.q.w, kMotionTolerance);
    // The motion's yaw is the current one less the start's quarter turn.
    const float4 expected = normalize(qmul(conj(float4(0.0f, half, 0.0f, half)), plain.m_MotionX.q));
    EXPECT_NEAR(r.m_MotionX.q.y, expected.y, kMotionTolerance);
    EXPECT_NEAR(r.m_MotionX.q.w, expected.w, kMotionTolerance);
    // The delta's translation turns with the start's yaw.
    const float4 turned = rot(conj(float4(0.0f, half, 0.0f, half)), r.m_DX.t);
    EXPECT_NEAR(turned.x, plain.m_DX.t.x, kMotionTolerance);
    EXPECT_NEAR(turned.z, plain.m_DX.t.z, kMotionTolerance);
}

TEST(ClipRootMotion, ThePreviousRootAndFeetAreSampledAtThePreviousTime)
{
    MotionCurveClip clip(false);
    for (int32_t k = 0; k < 7; ++k)
        clip.muscle.m_IndexArray[7 + k] = -1, clip.muscle.m_IndexArray[14 + 7 + k] = -1;
    clip.muscle.m_IndexArray[7] = 0;      // root x: 2t
    clip.muscle.m_IndexArray[14 + 7] = 1; // right foot x: 0.5t
    ClipSampleInput input;
    input.m_PreviousTime = 0.9f; // clip time 1.8
    input.m_Time = 0.1f;
    RootMotionRecord record;
    record.m_DX.t.x = 5.0f;
    StorePreviousRootAndFeet(clip.muscle, input, record, clip.memory);
    EXPECT_NEAR(record.m_PrevRootX.t.x, 3.6f, kMotionTolerance);
    EXPECT_NEAR(record.m_PrevRightFootX.t.x, 0.9f, kMotionTolerance);
    EXPECT_NEAR(record.m_PrevLeftFootX.t.x, 0.0f, kMotionTolerance) << "unbound slots";
    EXPECT_EQ(record.m_DX.t.x, 5.0f);
}

bool SameBits(const xform& a, const xform& b) { return std::memcmp(&a, &b, sizeof(xform)) == 0; }

TEST(ClipRootMotion, TheMotionSampledWithTheRootAndFeetIsTheMotionAtThatTime)
{
    MotionCurveClip clip(true);
    clip.muscle.m_IndexArray[7] = 0;      // root x
    clip.muscle.m_IndexArray[14 + 7] = 1; // right foot x
    ClipSampleInput input;
    input.m_PreviousTime = 0.37f;
    input.m_Time = 0.5f;
    RootMotionRecord alone, shared;
    StorePreviousRootAndFeet(clip.muscle, input, alone, clip.memory);
    xform motion;
    StorePreviousMotionRootAndFeet(clip.muscle, input, shared, clip.memory, motion);
    float n = 0.0f;
    xform sampled;
    SampleMotionX(sampled, clip.muscle, clip.memory, ClipTimeOf(clip.muscle, input, input.m_PreviousTime, n));
    EXPECT_TRUE(SameBits(motion, sampled));
    EXPECT_GT(motion.q.y, 0.0f);
    EXPECT_TRUE(SameBits(shared.m_PrevRootX, alone.m_PrevRootX));
    EXPECT_TRUE(SameBits(shared.m_PrevLeftFootX, alone.m_PrevLeftFootX));
    EXPECT_TRUE(SameBits(shared.m_PrevRightFootX, alone.m_PrevRightFootX));
}

TEST(ClipRootMotion, TheMotionReadFromSampledValuesIsTheSampledMotion)
{
    MotionCurveClip clip(true);
    const float time = 1.23f;
    float values[7];
    for (uint32_t c = 0; c < 7; ++c)
        values[c] = SampleClipCurve(*clip.muscle.m_Clip.Get(), *clip.memory, time, c);
    xform sampled, read;
    SampleMotionX(sampled, clip.muscle, clip.memory, time);
    ASSERT_TRUE(MotionXFromSampledValues(read, clip.muscle, *clip.memory, values, 7));
    EXPECT_TRUE(SameBits(read, sampled));
    EXPECT_NEAR(read.t.x, 2.46f, kMotionTolerance);

    // A slot past the clip's curves keeps the identity's value, as sampling keeps it.
    clip.muscle.m_IndexArray[2] = 40;
    SampleMotionX(sampled, clip.muscle, clip.memory, time);
    ASSERT_TRUE(MotionXFromSampledValues(read, clip.muscle, *clip.memory, values, 7));
    EXPECT_TRUE(SameBits(read, sampled));

    xform untouched;
    untouched.t.x = 9.0f;
    EXPECT_FALSE(MotionXFromSampledValues(untouched, clip.muscle, *clip.memory, values, 3)) << "values too few";
    EXPECT_FALSE(MotionXFromSampledValues(untouched, clip.muscle, *clip.memory, nullptr, 7));
    EXPECT_EQ(untouched.t.x, 9.0f);
}

TEST(ClipRootMotion, ClipTimeKeepsTheSignOfALoopingTime)
{
    float n = 0.0f, whole = 0.0f;
    EXPECT_NEAR(ClipTimeFromNormalized(-0.25f, 0.0f, 2.0f, 0.0f, true, false, n, whole), -0.5f, kMotionTolerance);
    EXPECT_NEAR(n, -0.25f, kMotionTolerance);
    EXPECT_NEAR(ClipTimeFromNormalized(2.75f, 1.0f, 3.0f, 0.0f, true, false, n, whole), 2.5f, kMotionTolerance);
    EXPECT_EQ(whole, 2.0f);
    EXPECT_NEAR(ClipTimeFromNormalized(1.5f, 0.0f, 2.0f, 0.25f, false, true, n, whole), 0.0f, kMotionTolerance)
        << "clamped, then reversed; no cycle offset without looping";
}

// ------------------------------------------------------------------------------ the reference table

#include "Runtime/Animator/Tests/Oracle/RootMotionOracleTable.inc"

// One row of the reference table as a clip: seven dense motion curves a + b t sampled ten times a
// second from 0 to 2 s, the row's options and stored motion start and stop.
class OracleClip : public DenseMotionClip
{
public:
    explicit OracleClip(const double* c)
        : DenseMotionClip([c](int f, int k) { return float(c[15 + k] + c[22 + k] * (double(f) / 10.0)); })
    {
        muscle.m_LoopTime = c[0] != 0.0;
        muscle.m_LoopBlendOrientation = c[2] != 0.0;
        muscle.m_LoopBlendPositionY = c[3] != 0.0;
        muscle.m_LoopBlendPositionXZ = c[4] != 0.0;
        muscle.m_KeepOriginalOrientation = c[5] != 0.0;
        muscle.m_KeepOriginalPositionY = c[6] != 0.0;
        muscle.m_KeepOriginalPositionXZ = c[7] != 0.0;
        muscle.m_OrientationOffsetY = float(c[8]);
        muscle.m_Level = float(c[9]);
        muscle.m_CycleOffset = float(c[10]);
        muscle.m_StartTime = float(c[11]);
        muscle.m_StopTime = float(c[12]);
        muscle.m_MotionStartX.t = float4(float(c[29]), float(c[30]), float(c[31]), 0.0f);
        muscle.m_MotionStartX.q = float4(float(c[32]), float(c[33]), float(c[34]), float(c[35]));
        muscle.m_MotionStopX.t = float4(float(c[36]), float(c[37]), float(c[38]), 0.0f);
        muscle.m_MotionStopX.q = float4(float(c[39]), float(c[40]), float(c[41]), float(c[42]));
        MakeMemory();
    }
};

double Difference(const float4& v, const double* expected, int lanes, bool eitherSign)
{
    double same = 0.0, opposite = 0.0;
    for (int i = 0; i < lanes; ++i)
    {
        same = std::fmax(same, std::fabs(double(v[i]) - expected[i]));
        opposite = std::fmax(opposite, std::fabs(double(v[i]) + expected[i]));
    }
    return eitherSign ? std::fmin(same, opposite) : same;
}

TEST(ClipRootMotionOracle, EveryCaseAgreesWithTheReference)
{
    std::vector<size_t> mismatches;
    for (size_t i = 0; i < sizeof(kRootMotionCases) / sizeof(kRootMotionCases[0]); ++i)
    {
        const double* c = kRootMotionCases[i];
        OracleClip clip(c);
        ClipSampleInput input;
        input.m_Reverse = c[1] != 0.0;
        input.m_PreviousTime = float(c[13]);
        input.m_Time = float(c[14]);
        RootMotionRecord record;
        EvaluateGenericRootMotion(clip.muscle, input, record, clip.memory);
        // The motion transform's rotation may come out with either sign; the delta's has w >= 0.
        const double error = std::fmax(std::fmax(Difference(record.m_MotionX.t, c + 43, 3, false),
                                                 Difference(record.m_MotionX.q, c + 46, 4, true)),
                                       std::fmax(Difference(record.m_DX.t, c + 50, 3, false),
                                                 Difference(record.m_DX.q, c + 53, 4, false)));
        if (error > kMotionTolerance)
            mismatches.push_back(i);
        EXPECT_GE(record.m_DX.q.w, 0.0f) << "row " << i;
        EXPECT_EQ(record.m_DX.s.x, 1.0f) << "row " << i;
    }
    EXPECT_TRUE(mismatches.empty()) << mismatches.size() << " rows differ, the first " << mismatches[0];
}
} // namespace
