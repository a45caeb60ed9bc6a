// Humanoid clip evaluation over small dense clips (0 to 1 s, 10 frames a second): the reference
// table of a script that follows the evaluation's formulas over three clips and many option sets,
// and the hand-worked cases (turning walks, heights from the feet, the level, the loop blend, the
// mirror, the target index and bad curve data).
#include "Runtime/Animator/Kinemor/HumanClip.h"

#include "Runtime/Animator/Kinemor/Math/VectorMath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace Kinemor;

namespace
{
struct HumanClipOracleSlot
{
    int32_t slot;
    float a, b; // the curve is a + b t
};

struct HumanClipOracleCase
{
    const char* name;
    int32_t clip;
    uint32_t bits;
    float level, offset, clipCycle, previous, time;
    int32_t targetIndex;
    float targetTime;
    bool reverse, mirror;
    float cycle;
    float dx[7], motion[7], root[7], goal0[7], goal2[7], prevLeft[7], prevRight[7], target[7];
    float muscles[3];
    bool mirrored;
};

#include "Oracle/HumanClipOracleTable.inc"

enum OptionBit : uint32_t
{
    kLoop = 1u << 0,
    kLoopBlend = 1u << 1,
    kLoopBlendOrientation = 1u << 2,
    kLoopBlendY = 1u << 3,
    kLoopBlendXZ = 1u << 4,
    kKeepOrientation = 1u << 5,
    kKeepY = 1u << 6,
    kKeepXZ = 1u << 7,
    kHeightFromFeet = 1u << 8,
    kClipMirror = 1u << 9,
};

typedef std::function<float(float)> Curve;

// A humanoid clip of dense curves; curve c drives slot slots[c]. The loop constants are computed
// as the content builder does.
class HumanClip
{
public:
    HumanClip(const std::vector<int32_t>& slots, const std::vector<Curve>& curves, uint32_t bits = 0)
    {
        const int frames = 11;
        const uint32_t count = uint32_t(curves.size());
        m_Samples.resize(size_t(frames) * count);
        for (int f = 0; f < frames; ++f)
            for (uint32_t c = 0; c < count; ++c)
                m_Samples[size_t(f) * count + c] = curves[c](float(f) / 10.0f);
        m_Clip.m_DenseClip.m_FrameCount = frames;
        m_Clip.m_DenseClip.m_CurveCount = count;
        m_Clip.m_DenseClip.m_SampleRate = 10.0f;
        m_Clip.m_DenseClip.m_SampleArrayCount = uint32_t(m_Samples.size());
        m_Clip.m_DenseClip.m_SampleArray.Set(m_Samples.data());
        for (int32_t& slot : muscle.m_IndexArray)
            slot = -1;
        for (uint32_t c = 0; c < count; ++c)
            muscle.m_IndexArray[slots[c]] = int32_t(c);
        muscle.m_Clip.Set(&m_Clip);
        muscle.m_StartTime = 0.0f;
        muscle.m_StopTime = 1.0f;
        SetOptions(bits);
        memory = CreateClipMemory(m_Clip, count, m_Allocator);
        ComputeHumanClipLoopConstants(muscle, memory);
    }
    ~HumanClip() { DestroyClipMemory(memory, m_Allocator); }

    void SetOptions(uint32_t bits)
    {
        muscle.m_LoopTime = (bits & kLoop) != 0;
        muscle.m_LoopBlend = (bits & kLoopBlend) != 0;
        muscle.m_LoopBlendOrientation = (bits & kLoopBlendOrientation) != 0;
        muscle.m_LoopBlendPositionY = (bits & kLoopBlendY) != 0;
        muscle.m_LoopBlendPositionXZ = (bits & kLoopBlendXZ) != 0;
        muscle.m_KeepOriginalOrientation = (bits & kKeepOrientation) != 0;
        muscle.m_KeepOriginalPositionY = (bits & kKeepY) != 0;
        muscle.m_KeepOriginalPositionXZ = (bits & kKeepXZ) != 0;
        muscle.m_HeightFromFeet = (bits & kHeightFromFeet) != 0;
        muscle.m_Mirror = (bits & kClipMirror) != 0;
    }

    // One evaluation as the layer pass makes it: the previous root and feet stored, the curves
    // sampled at the current clip time.
    void Evaluate(const ClipSampleInput& input, RootMotionRecord& record, HumanPose& pose)
    {
        StorePreviousRootAndFeet(muscle, input, record, memory);
        float normalized = 0.0f;
        const float time = ClipTimeOf(muscle, input, input.m_Time, normalized);
        std::vector<float> values(m_Clip.m_DenseClip.m_CurveCount);
        for (uint32_t c = 0; c < values.size(); ++c)
            values[c] = SampleClipCurve(m_Clip, *memory, time, c);
        EvaluateHumanClip(muscle, input, values.data(), record, pose, memory);
    }

    ClipMuscleConstant muscle;
    ClipMemory* memory = nullptr;

private:
    std::vector<float> m_Samples;
    Clip m_Clip;
    memory::KinemorAllocator m_Allocator{kMemAnimation};
};

ClipSampleInput Input(float previous, float time, int32_t targetIndex = 0, float targetTime = 1.0f)
{
    ClipSampleInput input;
    input.m_PreviousTime = previous;
    input.m_Time = time;
    input.m_TargetIndex = targetIndex;
    input.m_TargetTime = targetTime;
    return input;
}

void ExpectXform(const xform& x, const float* e, float tolerance, const std::string& what)
{
    EXPECT_NEAR(x.t.x, e[0], tolerance) << what;
    EXPECT_NEAR(x.t.y, e[1], tolerance) << what;
    EXPECT_NEAR(x.t.z, e[2], tolerance) << what;
    // A rotation and its negation are the same turn; the sign is checked by its own cases.
    const float sign = x.q.x * e[3] + x.q.y * e[4] + x.q.z * e[5] + x.q.w * e[6] < 0.0f ? -1.0f : 1.0f;
    EXPECT_NEAR(sign * x.q.x, e[3], tolerance) << what;
    EXPECT_NEAR(sign * x.q.y, e[4], tolerance) << what;
    EXPECT_NEAR(sign * x.q.z, e[5], tolerance) << what;
    EXPECT_NEAR(sign * x.q.w, e[6], tolerance) << what;
}

class HumanClipOracle : public ::testing::TestWithParam<HumanClipOracleCase>
{
};

TEST_P(HumanClipOracle, MatchesTheReferenceFormulas)
{
    const HumanClipOracleCase& c = GetParam();
    std::vector<int32_t> slots;
    std::vector<Curve> curves;
    for (const HumanClipOracleSlot& s : kHumanClipOracleClips[c.clip])
    {
        if (s.slot < 0)
            break;
        slots.push_back(s.slot);
        const float a = s.a, b = s.b;
        curves.push_back([a, b](float t) { return a + b * t; });
    }
    HumanClip clip(slots, curves, c.bits);
    clip.muscle.m_Level = c.level;
    clip.muscle.m_OrientationOffsetY = c.offset;
    clip.muscle.m_CycleOffset = c.clipCycle;
    ClipSampleInput input = Input(c.previous, c.time, c.targetIndex, c.targetTime);
    input.m_Reverse = c.reverse;
    input.m_Mirror = c.mirror;
    input.m_CycleOffset = c.cycle;
    RootMotionRecord record;
    HumanPose pose;
    clip.Evaluate(input, record, pose);

    const float tolerance = 1e-5f;
    ExpectXform(record.m_DX, c.dx, tolerance, "m_DX");
    ExpectXform(record.m_MotionX, c.motion, tolerance, "m_MotionX");
    ExpectXform(record.m_PrevLeftFootX, c.prevLeft, tolerance, "m_PrevLeftFootX");
    ExpectXform(record.m_PrevRightFootX, c.prevRight, tolerance, "m_PrevRightFootX");
    ExpectXform(record.m_TargetX, c.target, tolerance, "m_TargetX");
    EXPECT_EQ(record.m_DX.s.x, 1.0f);
    EXPECT_GE(record.m_DX.q.w, 0.0f);
    if (c.mirrored)
        return; // the pose's mirror is the pose arithmetic's own
    ExpectXform(pose.m_RootX, c.root, tolerance, "pose root");
    ExpectXform(pose.m_GoalArray[0].m_X, c.goal0, tolerance, "left foot");
    ExpectXform(pose.m_GoalArray[2].m_X, c.goal2, tolerance, "left hand");
    EXPECT_NEAR(pose.m_DoFArray[0], c.muscles[0], tolerance);
    EXPECT_NEAR(pose.m_DoFArray[1], c.muscles[1], tolerance);
    EXPECT_NEAR(pose.m_LeftHandPose.m_DoFArray[0], c.muscles[2], tolerance);
}

INSTANTIATE_TEST_SUITE_P(Table, HumanClipOracle, ::testing::ValuesIn(kHumanClipOracleCases),
                         [](const ::testing::TestParamInfo<HumanClipOracleCase>& info) { return std::string(info.param.name); });

Curve Constant(float v)
{
    return [v](float) { return v; };
}

// Per-frame values (11 frames, 0.1 s apart).
Curve Frames(std::vector<float> values)
{
    return [values](float t) { return values[size_t(std::lround(t * 10.0f))]; };
}

// Motion turning 0.7 rad about Y and moving (1, 0.1, 2) per second; a body root 0.9 high above it.
HumanClip TurningWalk(float wSign = 1.0f)
{
    return HumanClip({0, 1, 2, 4, 6, 7, 8, 9},
                     {[](float t) { return t; }, [](float t) { return 0.1f * t; }, [](float t) { return 2.0f * t; },
                      [wSign](float t) { return wSign * std::sin(0.35f * t); },
                      [wSign](float t) { return wSign * std::cos(0.35f * t); }, [](float t) { return t; },
                      Constant(0.9f), [](float t) { return 2.0f * t; }});
}

TEST(HumanClipEvaluation, ATurningWalkStepsInItsOwnFrame)
{
    HumanClip clip = TurningWalk();
    RootMotionRecord record;
    HumanPose pose;
    clip.Evaluate(Input(0.4f, 0.6f), record, pose);
    EXPECT_NEAR(record.m_DX.t.x, 0.0817f, 1e-4f);
    EXPECT_NEAR(record.m_DX.t.y, 0.02f, 1e-4f);
    EXPECT_NEAR(record.m_DX.t.z, 0.4397f, 1e-4f);
    EXPECT_NEAR(2.0f * std::atan2(record.m_DX.q.y, record.m_DX.q.w), 0.14f, 1e-4f);
    EXPECT_NEAR(record.m_MotionX.t.x, 0.6f, 1e-5f);
    EXPECT_NEAR(2.0f * std::atan2(record.m_MotionX.q.y, record.m_MotionX.q.w), 0.42f, 1e-4f);
    // The body stands 0.9 above the motion, on its line of travel.
    EXPECT_NEAR(pose.m_RootX.t.y, 0.84f, 1e-4f);
    EXPECT_NEAR(pose.m_RootX.t.x, 0.0f, 1e-4f);
    EXPECT_NEAR(pose.m_RootX.t.z, 0.0f, 1e-4f);
}

TEST(HumanClipEvaluation, ANegativeRealPartGivesAPositiveDeltaAndKeepsTheMotionSign)
{
    HumanClip clip = TurningWalk(-1.0f);
    RootMotionRecord record;
    HumanPose pose;
    clip.Evaluate(Input(0.4f, 0.6f), record, pose);
    EXPECT_LT(record.m_MotionX.q.w, 0.0f);
    EXPECT_GT(record.m_DX.q.w, 0.0f);
    EXPECT_NEAR(2.0f * std::atan2(record.m_DX.q.y, record.m_DX.q.w), 0.14f, 1e-4f);
}

TEST(HumanClipEvaluation, TheMirrorReflectsTheDeltaButNotTheMotionFrame)
{
    HumanClip clip = TurningWalk();
    RootMotionRecord plain, mirrored;
    HumanPose pose;
    clip.Evaluate(Input(0.4f, 0.6f), plain, pose);
    ClipSampleInput input = Input(0.4f, 0.6f);
    input.m_Mirror = true;
    clip.Evaluate(input, mirrored, pose);
    EXPECT_NEAR(mirrored.m_DX.t.x, -plain.m_DX.t.x, 1e-6f);
    EXPECT_NEAR(mirrored.m_DX.t.z, plain.m_DX.t.z, 1e-6f);
    EXPECT_NEAR(mirrored.m_DX.q.y, -plain.m_DX.q.y, 1e-6f);
    EXPECT_NEAR(mirrored.m_DX.q.w, plain.m_DX.q.w, 1e-6f);
    EXPECT_EQ(mirrored.m_MotionX.t.x, plain.m_MotionX.t.x);
    EXPECT_EQ(mirrored.m_MotionX.q.y, plain.m_MotionX.q.y);
}

TEST(HumanClipEvaluation, TargetIndicesOutOfRangeAreClamped)
{
    HumanClip clip = TurningWalk();
    RootMotionRecord a, b;
    HumanPose pose;
    for (const auto& pair : {std::make_pair(9, 5), std::make_pair(-3, 0)})
    {
        clip.Evaluate(Input(0.4f, 0.6f, pair.first, 0.3f), a, pose);
        clip.Evaluate(Input(0.4f, 0.6f, pair.second, 0.3f), b, pose);
        EXPECT_EQ(a.m_TargetX.t.x, b.m_TargetX.t.x) << pair.first;
        EXPECT_EQ(a.m_TargetX.q.y, b.m_TargetX.q.y) << pair.first;
    }
}

// A body root without motion curves: 0.9 high at the start, 0.925 at 0.5, turning about Y.
HumanClip RisingBody()
{
    return HumanClip({7, 8, 9, 11, 13}, {[](float t) { return t; }, [](float t) { return 0.9f + 0.05f * t; },
                                         Constant(0.0f), [](float t) { return 0.2f * t; }, Constant(1.0f)});
}

struct RootOptionCase
{
    const char* name;
    uint32_t bits;
    float level;
    float frameHeight; // of m_MotionX at time 0.5
    float rootHeight;  // of the pose root then
};

class HumanClipRootOptions : public ::testing::TestWithParam<RootOptionCase>
{
};

TEST_P(HumanClipRootOptions, TheFrameKeepsWhatTheOptionsSay)
{
    const RootOptionCase& c = GetParam();
    HumanClip clip = RisingBody();
    clip.SetOptions(c.bits);
    clip.muscle.m_Level = c.level;
    RootMotionRecord record, reference;
    HumanPose pose;
    clip.Evaluate(Input(0.3f, 0.5f), record, pose);
    EXPECT_NEAR(record.m_MotionX.t.y, c.frameHeight, 1e-5f);
    EXPECT_NEAR(pose.m_RootX.t.y, c.rootHeight, 1e-5f);
    // The level moves every frame alike: the step is the one without it.
    clip.muscle.m_Level = 0.0f;
    clip.Evaluate(Input(0.3f, 0.5f), reference, pose);
    EXPECT_NEAR(record.m_DX.t.x, reference.m_DX.t.x, 1e-6f);
    EXPECT_NEAR(record.m_DX.t.y, reference.m_DX.t.y, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(
    Heights, HumanClipRootOptions,
    ::testing::Values(RootOptionCase{"NoFlags", 0, 0.0f, 0.925f, 0.0f}, RootOptionCase{"Level", 0, 0.5f, 1.425f, -0.5f},
                      RootOptionCase{"LevelKeepingTheStartHeight", kKeepY, 0.5f, 0.525f, 0.4f},
                      RootOptionCase{"LoopBlendHeight", kLoopBlendY, 0.0f, 0.9f, 0.025f}),
    [](const ::testing::TestParamInfo<RootOptionCase>& info) { return std::string(info.param.name); });

// Bodies 0.9 (start), 0.91 (0.1), 0.99 (0.9) and 1.0 (stop); feet 0.85 below, but 0.86 and 0.83
// at the start and 0.84 at the stop.
HumanClip FeetClip(float startRoot = 0.9f)
{
    std::vector<float> body(11, 0.95f), left(11, -0.85f), right(11, -0.85f);
    body[0] = startRoot, body[1] = 0.91f, body[9] = 0.99f, body[10] = 1.0f;
    left[0] = -0.86f, right[0] = -0.83f, left[10] = right[10] = -0.84f;
    return HumanClip({8, 13, 15, 20, 22, 27}, {Frames(body), Constant(1.0f), Frames(left), Constant(1.0f),
                                               Frames(right), Constant(1.0f)});
}

TEST(HumanClipRootOptions, HeightsFromTheFeetAcrossTheLoop)
{
    HumanClip clip = FeetClip();
    clip.SetOptions(kLoop | kHeightFromFeet);
    RootMotionRecord record;
    HumanPose pose;
    clip.Evaluate(Input(0.9f, 1.1f), record, pose);
    EXPECT_NEAR(record.m_MotionX.t.y, 0.06f, 1e-5f);
    EXPECT_NEAR(record.m_DX.t.y, 0.04f, 1e-5f); // (0.16 - 0.14) + (0.06 - 0.04)
}

TEST(HumanClipRootOptions, KeepingTheStartHeightSubtractsTheBodyNotTheFeet)
{
    HumanClip clip = FeetClip();
    clip.SetOptions(kKeepY | kHeightFromFeet);
    RootMotionRecord record;
    HumanPose pose;
    clip.Evaluate(Input(0.0f, 0.1f), record, pose);
    EXPECT_NEAR(record.m_MotionX.t.y, 0.06f - 0.9f, 1e-5f);
    clip.SetOptions(kLoopBlendY | kHeightFromFeet);
    clip.Evaluate(Input(0.0f, 0.1f), record, pose);
    EXPECT_NEAR(record.m_MotionX.t.y, 0.9f, 1e-5f) << "the loop-blend height wins over the feet";
}

TEST(HumanClipRootOptions, AnOrientationOffsetTurnsTheFramesAndTheStep)
{
    HumanClip clip = RisingBody();
    RootMotionRecord plain, turned;
    HumanPose pose;
    clip.Evaluate(Input(0.3f, 0.5f), plain, pose);
    clip.muscle.m_OrientationOffsetY = 90.0f;
    clip.Evaluate(Input(0.3f, 0.5f), turned, pose);
    const float4 quarter(0.0f, std::sqrt(0.5f), 0.0f, std::sqrt(0.5f));
    const float4 expected = normalize(qmul(plain.m_MotionX.q, quarter));
    EXPECT_NEAR(turned.m_MotionX.q.y, expected.y, 1e-5f);
    EXPECT_NEAR(turned.m_MotionX.q.w, expected.w, 1e-5f);
    const float4 t = rot(conj(quarter), plain.m_DX.t);
    EXPECT_NEAR(turned.m_DX.t.x, t.x, 1e-5f);
    EXPECT_NEAR(turned.m_DX.t.z, t.z, 1e-5f);

    clip.SetOptions(kLoop | kLoopBlendOrientation);
    clip.Evaluate(Input(0.3f, 0.5f), turned, pose);
    EXPECT_NEAR(turned.m_MotionX.q.y, quarter.y, 1e-5f) << "the start rotation (identity) turned 90 degrees";
    EXPECT_EQ(turned.m_DX.q.w, 1.0f);
    EXPECT_EQ(turned.m_DX.q.y, 0.0f);
}

// Motion curves at rest; the body rises 0.1 over the cycle; muscle 0 reads 0.3.
HumanClip LoopBlendClip()
{
    return HumanClip({0, 6, 8, 13, 42}, {Constant(0.0f), Constant(1.0f), [](float t) { return 0.9f + 0.1f * t; },
                                         Constant(1.0f), Constant(0.3f)},
                     kLoop | kLoopBlend);
}

TEST(HumanClipLoopBlend, TheBodyStaysAtItsStartHeightAndMusclesGrowWithTheCycle)
{
    HumanClip clip = LoopBlendClip();
    clip.muscle.m_DeltaPose.m_DoFArray[0] = 1.0f;
    for (float n : {0.0f, 0.25f, 0.5f, 0.9f})
    {
        RootMotionRecord record;
        HumanPose pose;
        clip.Evaluate(Input(n, n), record, pose);
        EXPECT_NEAR(pose.m_RootX.t.y, 0.9f, 1e-5f) << n;
        EXPECT_NEAR(pose.m_DoFArray[0], 0.3f + n, 1e-5f) << n;
    }
}

TEST(HumanClipBadInput, OutOfRangeSlotsAndNonFiniteValuesGiveFiniteResults)
{
    HumanClip clip = TurningWalk();
    clip.muscle.m_IndexArray[42] = 500; // beyond the clip's curves
    clip.muscle.m_IndexArray[10] = 3;   // a NaN value below
    RootMotionRecord record;
    HumanPose pose;
    float values[8] = {NAN, NAN, NAN, NAN, INFINITY, 0.0f, 0.0f, 0.0f};
    StorePreviousRootAndFeet(clip.muscle, Input(0.2f, 0.3f), record, clip.memory);
    EvaluateHumanClip(clip.muscle, Input(0.2f, 0.3f, 3, 0.5f), values, record, pose, clip.memory);
    EXPECT_EQ(pose.m_DoFArray[0], 0.0f);
    const xform* all[] = {&record.m_DX, &record.m_MotionX, &record.m_TargetX, &record.m_PrevLeftFootX, &pose.m_RootX};
    for (const xform* x : all)
        for (float v : {x->t.x, x->t.y, x->t.z, x->q.x, x->q.y, x->q.z, x->q.w})
            EXPECT_TRUE(std::isfinite(v));
}

TEST(HumanClipMath, YawOfAHalfTurnAboutAHorizontalAxisIsTheIdentity)
{
    xform x;
    x.q = float4(1.0f, 0.0f, 0.0f, 0.0f);
    const xform y = XFormYawOnly(x);
    EXPECT_EQ(y.q.w, 1.0f);
    EXPECT_EQ(y.q.y, 0.0f);
    xform scaled;
    scaled.s = float4(0.0f, 2.0f, 4.0f, 1.0f);
    const xform inv = XFormInverse(scaled);
    EXPECT_TRUE(std::isfinite(inv.s.x));
    EXPECT_FLOAT_EQ(inv.s.z, 0.25f);
}
// The pose read through a clip's slot plan (the run of curves found when it is bound) against the
// pose read slot by slot here, bit for bit, over layouts a plan must recognise, refuse or outgrow.
struct SlotPlanCase
{
    const char* name;
    std::function<void(int32_t*)> slots; // fills the 134 slots (all -1 before)
    uint32_t curves, valueCount;         // the clip's curve count, the values the caller holds
    int32_t run;                         // the plan's first curve of the pose run, -1 none
};

class HumanClipSlotPlan : public ::testing::TestWithParam<SlotPlanCase>
{
};

void InSlotOrder(int32_t* slots, int32_t first)
{
    for (int32_t k = kHumanClipRootSlot; k < int32_t(kClipMuscleIndexCount); ++k)
        slots[k] = first + k - kHumanClipRootSlot;
}

TEST_P(HumanClipSlotPlan, ReadsWhatEachSlotNames)
{
    const SlotPlanCase& c = GetParam();
    Clip curves;
    curves.m_DenseClip.m_CurveCount = c.curves;
    ClipMuscleConstant clip;
    for (int32_t& slot : clip.m_IndexArray)
        slot = -1;
    c.slots(clip.m_IndexArray);
    clip.m_Clip.Set(&curves);
    std::vector<float> values(c.curves);
    for (uint32_t v = 0; v < c.curves; ++v)
        values[v] = 0.001f * float(v) - 0.05f + (v % 7 == 3 ? 0.5f : 0.0f);
    values[9] = NAN; // the body root's t.z in slot order
    if (values.size() > 60)
        values[60] = INFINITY;

    // Slot by slot: a bound slot below both counts with a finite value reads it, any other its
    // fallback (0, a rotation's w 1).
    const uint32_t count = std::min(c.curves, c.valueCount);
    float v[kClipMuscleIndexCount];
    for (int32_t k = 0; k < int32_t(kClipMuscleIndexCount); ++k)
    {
        const int32_t curve = clip.m_IndexArray[k];
        const bool w = k < kHumanClipBodyMuscleSlot && k % 7 == 6;
        v[k] = curve >= 0 && uint32_t(curve) < count && std::isfinite(values[size_t(curve)]) ? values[size_t(curve)]
                                                                                             : (w ? 1.0f : 0.0f);
    }
    HumanPose expected;
    const auto transform = [&v](int32_t slot, xform& x) {
        x.t = float4(v[slot], v[slot + 1], v[slot + 2], 0.0f);
        x.q = normalize(float4(v[slot + 3], v[slot + 4], v[slot + 5], v[slot + 6]));
    };
    transform(kHumanClipRootSlot, expected.m_RootX);
    for (int32_t g = 0; g < int32_t(kHumanGoalCount); ++g)
        transform(kHumanClipGoalSlot + 7 * g, expected.m_GoalArray[g].m_X);
    std::copy(v + kHumanClipBodyMuscleSlot, v + kHumanClipLeftHandSlot, expected.m_DoFArray);
    std::copy(v + kHumanClipLeftHandSlot, v + kHumanClipRightHandSlot, expected.m_LeftHandPose.m_DoFArray);
    std::copy(v + kHumanClipRightHandSlot, v + kClipMuscleIndexCount, expected.m_RightHandPose.m_DoFArray);

    const HumanClipPlan plan = MakeHumanClipPlan(clip);
    EXPECT_EQ(plan.m_PoseCurveBase, c.run);
    HumanPose planned, found;
    HumanPoseFromValues(clip, values.data(), planned, c.valueCount, &plan);
    HumanPoseFromValues(clip, values.data(), found, c.valueCount);
    for (const HumanPose* pose : {&planned, &found})
    {
        const char* which = pose == &planned ? "with the plan" : "without one";
        EXPECT_EQ(0, std::memcmp(&pose->m_RootX, &expected.m_RootX, sizeof(xform))) << which;
        for (size_t g = 0; g < kHumanGoalCount; ++g)
            EXPECT_EQ(0, std::memcmp(&pose->m_GoalArray[g].m_X, &expected.m_GoalArray[g].m_X, sizeof(xform)))
                << which << ", goal " << g;
        EXPECT_EQ(0, std::memcmp(pose->m_DoFArray, expected.m_DoFArray, sizeof(expected.m_DoFArray))) << which;
        EXPECT_EQ(0, std::memcmp(pose->m_LeftHandPose.m_DoFArray, expected.m_LeftHandPose.m_DoFArray,
                                 sizeof(expected.m_LeftHandPose.m_DoFArray)))
            << which;
        EXPECT_EQ(0, std::memcmp(pose->m_RightHandPose.m_DoFArray, expected.m_RightHandPose.m_DoFArray,
                                 sizeof(expected.m_RightHandPose.m_DoFArray)))
            << which;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, HumanClipSlotPlan,
    ::testing::Values(
        SlotPlanCase{"EverySlotInOrder",
                     [](int32_t* s) {
                         for (int32_t k = 0; k < 7; ++k)
                             s[k] = k;
                         InSlotOrder(s, 7);
                     },
                     134, 0xFFFFFFFFu, 7},
        SlotPlanCase{"AfterOtherCurves", [](int32_t* s) { InSlotOrder(s, 2); }, 140, 0xFFFFFFFFu, 2},
        SlotPlanCase{"TwoMusclesSwapped",
                     [](int32_t* s) {
                         InSlotOrder(s, 0);
                         std::swap(s[50], s[51]);
                     },
                     127, 0xFFFFFFFFu, -1},
        SlotPlanCase{"AFingerUnbound",
                     [](int32_t* s) {
                         InSlotOrder(s, 0);
                         s[133] = -1;
                     },
                     127, 0xFFFFFFFFu, -1},
        SlotPlanCase{"TheRunOutgrowsTheCurves", [](int32_t* s) { InSlotOrder(s, 7); }, 120, 0xFFFFFFFFu, 7},
        SlotPlanCase{"TheRunOutgrowsTheCallersValues", [](int32_t* s) { InSlotOrder(s, 0); }, 127, 126, 0},
        SlotPlanCase{"RootAndFeetOnly",
                     [](int32_t* s) {
                         for (int32_t k = kHumanClipRootSlot; k < kHumanClipGoalSlot + 14; ++k)
                             s[k] = k;
                     },
                     40, 0xFFFFFFFFu, -1},
        SlotPlanCase{"ARunAtTheTopOfTheIndexRange",
                     [](int32_t* s) {
                         for (int32_t k = 0; k <= 100; ++k)
                             s[kHumanClipRootSlot + k] = 0x7FFFFFFF - 100 + k;
                     },
                     127, 0xFFFFFFFFu, -1}),
    [](const ::testing::TestParamInfo<SlotPlanCase>& info) { return std::string(info.param.name); });

TEST(HumanClipSlotPlan, AClipBoundWithMotionCurvesIsPlannedWithThem)
{
    ClipMuscleConstant clip;
    for (int32_t& slot : clip.m_IndexArray)
        slot = -1;
    EXPECT_FALSE(MakeHumanClipPlan(clip).m_MotionCurves);
    clip.m_IndexArray[kHumanClipMotionSlot + 6] = 0;
    const HumanClipPlan plan = MakeHumanClipPlan(clip);
    EXPECT_TRUE(plan.m_Made);
    EXPECT_TRUE(plan.m_MotionCurves);
}

} // namespace
