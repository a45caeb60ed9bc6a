// The layer pass over a two-layer controller: one clip at full weight sampled straight into the
// output, layer weights and blending modes, skipped layers, controllers without state machines or
// layers, an interrupted transition's snapshot, missing clips, additive and loop-blended clips,
// curve-driven parameters, object references, the gravity weight, the evaluated-clip records and
// no allocation while evaluating.
#include "Runtime/Animator/Tests/LayerTestSupport.h"

#include "Runtime/Animator/Kinemor/Tests/KinemorTestSupport.h"

#include "Runtime/Core/Memory/MemoryManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace Kinemor;
using namespace LayerTestSupport;

namespace AnimatorLayerTests
{
const float kTolerance = 1e-4f;

uint32_t SpeedID()
{
    return ComputeCRC32("Speed");
}
uint32_t MaterialAttribute()
{
    return ComputeBindingHash(std::string("m_Materials.Array.data[0]"));
}

// Clip 0 Base: Hips x = t, the "Speed" parameter 0.5 + t. Clip 1 Other: Hips x = 10 + t, Spine
// y = 2 + t. Clip 2 Additive: Hips x = 1 + 2t. Clip 3 Looped (loop time and loop blend, loop-blend
// Y): Hips x = t. Clip 4 Props: gravity weight 0.75, an object reference on Hips selecting entry
// 1. Clip 5 missing. Clips 6 and 7 Mover and Runner: motion along x at 2 and 10 units a second.
class LayerClips
{
public:
    LayerClips()
        : base("Base", {PositionCurve("Hips", {0, 1, 0}, {1, 0, 0}), FloatValueCurve(SpeedID(), 0.5f, 1.0f)}),
          other("Other", {PositionCurve("Hips", {10, 1, 0}, {1, 0, 0}), PositionCurve("Hips/Spine", {0, 2, 0}, {0, 1, 0})}),
          additive("Additive", {PositionCurve("Hips", {1, 1, 0}, {2, 0, 0})}),
          looped("Looped", {PositionCurve("Hips", {0, 1, 0}, {1, 0, 0})}),
          props("Props",
                {FloatValueCurve(kGravityWeight, 0.75f, 0.0f),
                 LinearCurve{MakeBinding(23, Path("Hips"), MaterialAttribute(), 0, 1), {1.0f}, {0.0f}}},
                {PPtr<Object>(7001), PPtr<Object>(7002)}),
          mover("Mover", Moving(2.0f)), runner("Runner", Moving(10.0f))
    {
        looped.Muscle().m_LoopTime = true;
        looped.Muscle().m_LoopBlend = true;
        looped.Muscle().m_LoopBlendPositionY = true;
    }

    std::vector<const LinearClip*> All() const
    {
        return {&base, &other, &additive, &looped, &props, nullptr, &mover, &runner};
    }

    LinearClip base, other, additive, looped, props, mover, runner;

private:
    static std::vector<LinearCurve> Moving(float speed)
    {
        std::vector<LinearCurve> curves = MotionCurves(speed);
        curves.push_back(PositionCurve("Hips", {0, 1, 0}, {0, 0, 0}));
        return curves;
    }
};

enum Slot : int32_t
{
    kBase,
    kOther,
    kAdditive,
    kLooped,
    kProps,
    kMissing,
    kMover,
    kRunner
};

// One leaf at full weight as the current state of motion set m.
void PlayOne(int m, int32_t slot, float time, float previous = 0.0f)
{
    Play().current.leaves[m] = {LeafPlay{slot, 1.0f, false}};
    Play().current.time = time;
    Play().current.previous = previous;
}

struct LayerCase
{
    const char* name;
    RuntimeAvatar avatar;
    std::function<void(LayerScene&)> run;
    std::function<void(LayerScene&)> check;
};

class LayerPass : public ::testing::TestWithParam<LayerCase>
{
};

TEST_P(LayerPass, Evaluates)
{
    LayerClips clips;
    KinemorTestSupport::CountingAllocator allocator;
    LayerScene scene(GetParam().avatar, clips.All(), allocator);
    ASSERT_TRUE(scene.ok);
    GetParam().run(scene);
    GetParam().check(scene);
}

void ExpectPosition(const float4& p, float x, float y, float z, const char* what)
{
    EXPECT_NEAR(p.x, x, kTolerance) << what;
    EXPECT_NEAR(p.y, y, kTolerance) << what;
    EXPECT_NEAR(p.z, z, kTolerance) << what;
}

float& LayerWeight(LayerScene& s, uint32_t l)
{
    return s.records->controllerMemory->m_LayerWeights.Get()[l];
}

const LayerCase kLayerCases[] = {
    {"BaseClipAtFullWeightIsTheOutputAndItsLayerWeightHasNoEffect", RuntimeAvatar::kGeneric,
     [](LayerScene& s) {
         LayerWeight(s, 0) = 0.25f;
         PlayOne(0, kBase, 0.25f); // clip time 0.5
         s.Frame();
     },
     [](LayerScene& s) {
         ExpectPosition(s.Position(s.Values(), "Hips"), 0.5f, 1.0f, 0.0f, "driven by the clip");
         ExpectPosition(s.Position(s.Values(), "Hips/Spine"), 0.0f, 2.0f, 0.0f, "no curve: the default");
         EXPECT_EQ(s.Position(s.Defaults(), "Hips/Spine").y, 2.0f) << "the default is the scene's";
     }},
    {"LayerAtWeightZeroKeepsTheBaseAndTheMotion", RuntimeAvatar::kGenericRootMotion,
     [](LayerScene& s) {
         LayerWeight(s, 1) = 0.0f;
         s.constant->m_RootMotionLayerMask[1] = true;
         PlayOne(0, kMover, 0.2f, 0.1f); // clip time 0.2 -> 0.4: 0.4 along x
         Play().current.leaves[1] = {LeafPlay{kRunner, 1.0f, false}};
         s.Frame();
     },
     [](LayerScene& s) {
         EXPECT_NEAR(s.Motion().m_DX.t.x, 0.4f, kTolerance);
         EXPECT_NEAR(s.Motion().m_MotionX.t.x, 0.8f, kTolerance);
     }},
    {"LayerAtWeightOneOverridesTheBase", RuntimeAvatar::kGeneric,
     [](LayerScene& s) {
         LayerWeight(s, 1) = 1.0f;
         PlayOne(0, kBase, 0.25f);
         Play().current.leaves[1] = {LeafPlay{kOther, 1.0f, false}};
         s.Frame();
     },
     [](LayerScene& s) {
         ExpectPosition(s.Position(s.Values(), "Hips"), 10.5f, 1.0f, 0.0f, "layer 1's clip");
         ExpectPosition(s.Position(s.Values(), "Hips/Spine"), 0.0f, 2.5f, 0.0f, "layer 1's clip");
     }},
    {"LayerWithoutStateMachineIsSkipped", RuntimeAvatar::kGeneric,
     [](LayerScene& s) {
         LayerWeight(s, 1) = 1.0f;
         s.Layer(1).m_StateMachineIndex = 0xFFFFFFFFu;
         PlayOne(0, kBase, 0.25f);
         Play().current.leaves[1] = {LeafPlay{kOther, 1.0f, false}};
         s.Frame();
     },
     [](LayerScene& s) {
         ExpectPosition(s.Position(s.Values(), "Hips"), 0.5f, 1.0f, 0.0f, "layer 0 only");
         ASSERT_EQ(s.Scratch().m_EvaluatedClipCount, 1u);
         EXPECT_EQ(s.Scratch().m_EvaluatedClips[0].m_LayerIndex, 0);
     }},
    {"NoStateMachineMemoriesLeaveTheOutputAlone", RuntimeAvatar::kGeneric,
     [](LayerScene& s) {
         PlayOne(0, kBase, 0.25f);
         s.Values().m_PositionValues.Get()[s.Slot(Path("Hips"), kPositionType)] = float4(42, 42, 42, 0);
         s.records->controllerMemory->m_Values->m_FloatValues.Get()[0] = -5.0f;
         const uint32_t machines = s.records->controllerMemory->m_StateMachineCount;
         s.records->controllerMemory->m_StateMachineCount = 0;
         EvaluateAvatarLayers(*s.constant, *s.records->input, *s.records->output, *s.records->memory,
                              *s.records->scratch, *s.records->state);
         s.records->controllerMemory->m_StateMachineCount = machines;
     },
     [](LayerScene& s) {
         ExpectPosition(s.Position(s.Values(), "Hips"), 42.0f, 42.0f, 42.0f, "untouched, no default fill");
         EXPECT_EQ(s.records->controllerMemory->m_Values->m_FloatValues.Get()[0], -5.0f) << "no parameter copy";
     }},
    {"StateMachinesWithoutLayersGiveTheDefaults", RuntimeAvatar::kGeneric,
     [](LayerScene& s) {
         PlayOne(0, kBase, 0.25f);
         s.Values().m_PositionValues.Get()[s.Slot(Path("Hips"), kPositionType)] = float4(42, 42, 42, 0);
         s.Values().m_FloatValues.Get()[s.Slot(SpeedID(), kFloatType)] = 42.0f;
         const uint32_t layers = s.controller->constant->m_LayerCount;
         s.controller->constant->m_LayerCount = 0;
         s.Frame();
         s.controller->constant->m_LayerCount = layers;
     },
     [](LayerScene& s) {
         ExpectPosition(s.Position(s.Values(), "Hips"), 0.0f, 1.0f, 0.0f, "the default");
         EXPECT_EQ(s.Float(s.Values(), SpeedID()), s.Float(s.Defaults(), SpeedID()));
     }},
    {"MissingClipGivesNoCandidateAndNoEvaluatedClip", RuntimeAvatar::kGeneric,
     [](LayerScene& s) {
         Play().current.leaves[0] = {LeafPlay{kMissing, 0.5f, false}, LeafPlay{kBase, 0.5f, false}};
         Play().current.time = 0.25f;
         s.Values().m_PositionValues.Get()[s.Slot(Path("Hips"), kPositionType)] = float4(42, 42, 42, 0);
         s.Frame();
     },
     [](LayerScene& s) {
         ASSERT_EQ(s.Scratch().m_EvaluatedClipCount, 1u);
         EXPECT_EQ(s.Scratch().m_EvaluatedClips[0].m_ClipIndex, int32_t(kBase));
         // The one candidate at weight 0.5 over the defaults: x halfway from 0 to 0.5.
         ExpectPosition(s.Position(s.Values(), "Hips"), 0.25f, 1.0f, 0.0f, "half of Base over the default");
     }},
    {"LoneLeafAtHalfWeightBlendsOverTheDefaults", RuntimeAvatar::kGeneric,
     [](LayerScene& s) {
         // Sampled into the output, then blended there with the defaults.
         Play().current.leaves[0] = {LeafPlay{kBase, 0.5f, false}};
         Play().current.time = 0.25f;
         s.Frame();
     },
     [](LayerScene& s) { ExpectPosition(s.Position(s.Values(), "Hips"), 0.25f, 1.0f, 0.0f, "half of 0.5 over 0"); }},
    {"AdditiveLayerAddsHalfTheDeltaFromTheFirstFrame", RuntimeAvatar::kGeneric,
     [](LayerScene& s) {
         s.Layer(1).m_LayerBlendingMode = 1;
         LayerWeight(s, 1) = 0.5f;
         PlayOne(0, kBase, 0.25f);                                     // Hips x 0.5
         Play().current.leaves[1] = {LeafPlay{kAdditive, 1.0f, false}}; // x 2 at 0.5, 1 at the first frame
         s.Frame();
     },
     [](LayerScene& s) { ExpectPosition(s.Position(s.Values(), "Hips"), 1.0f, 1.0f, 0.0f, "0.5 + (2 - 1) / 2"); }},
    {"LoopBlendTurnsTheStopValueIntoTheStartValue", RuntimeAvatar::kGeneric,
     [](LayerScene& s) {
         PlayOne(0, kLooped, 0.99999f);
         s.Frame();
     },
     [](LayerScene& s) {
         // The sampled x is almost the stop value 2; blended over the whole loop it reads the start 0.
         ExpectPosition(s.Position(s.Values(), "Hips"), 0.0f, 1.0f, 0.0f, "loop blended");
     }},
    {"LoopBlendHalfwayRemovesHalfTheDrift", RuntimeAvatar::kGeneric,
     [](LayerScene& s) {
         PlayOne(0, kLooped, 0.5f);
         s.Frame();
     },
     [](LayerScene& s) { ExpectPosition(s.Position(s.Values(), "Hips"), 0.0f, 1.0f, 0.0f, "1 + 0.5 x (0 - 2)"); }},
    {"FloatCurveDrivesTheSpeedParameter", RuntimeAvatar::kGeneric,
     [](LayerScene& s) {
         PlayOne(0, kBase, 0.25f);
         s.Frame();
     },
     [](LayerScene& s) {
         const ValueArray& parameters = *s.records->controllerMemory->m_Values.Get();
         EXPECT_NEAR(parameters.m_FloatValues.Get()[0], 1.0f, kTolerance) << "0.5 + clip time 0.5";
     }},
    {"ObjectReferenceCurveSelectsTheMappingEntry", RuntimeAvatar::kGeneric,
     [](LayerScene& s) {
         PlayOne(0, kProps, 0.25f);
         s.Frame();
     },
     [](LayerScene& s) { EXPECT_EQ(s.Values().m_IntValues.Get()[s.Slot(MaterialAttribute(), kInt32Type)], 7002); }},
    {"GravityWeightFromItsCurve", RuntimeAvatar::kGenericRootMotion,
     [](LayerScene& s) {
         PlayOne(0, kProps, 0.25f);
         s.Frame();
     },
     [](LayerScene& s) { EXPECT_NEAR(s.Motion().m_GravityWeight, 0.75f, kTolerance); }},
    {"GravityWeightWithoutCurveIsOneWithLoopBlendY", RuntimeAvatar::kGenericRootMotion,
     [](LayerScene& s) {
         PlayOne(0, kLooped, 0.25f);
         s.Frame();
     },
     [](LayerScene& s) { EXPECT_EQ(s.Motion().m_GravityWeight, 1.0f); }},
    {"GravityWeightWithoutCurveIsZeroOtherwise", RuntimeAvatar::kGenericRootMotion,
     [](LayerScene& s) {
         PlayOne(0, kBase, 0.25f);
         s.records->output->m_Motion->m_GravityWeight = 0.5f;
         s.Frame();
     },
     [](LayerScene& s) { EXPECT_EQ(s.Motion().m_GravityWeight, 0.0f); }},
    {"EmptyAdditiveLayerAddsNoMotionOfItsOwn", RuntimeAvatar::kGenericRootMotion,
     [](LayerScene& s) {
         s.Layer(1).m_LayerBlendingMode = 1;
         LayerWeight(s, 1) = 1.0f;
         s.constant->m_RootMotionLayerMask[1] = true; // layer 1 moves the root-motion node
         PlayOne(0, kMover, 0.2f, 0.1f);
         s.Frame();
     },
     [](LayerScene& s) { EXPECT_NEAR(s.Motion().m_DX.t.x, 0.4f, kTolerance) << "layer 0's motion, once"; }},
};

INSTANTIATE_TEST_SUITE_P(TwoLayers, LayerPass, ::testing::ValuesIn(kLayerCases),
                         [](const ::testing::TestParamInfo<LayerCase>& info) { return std::string(info.param.name); });

// A transition from Base to Other (reverse) at blend factor 0.5 on layer 0.
void PlayTransition()
{
    MachinePlay& play = Play();
    play.current.leaves[0] = {LeafPlay{kBase, 1.0f, false}};
    play.current.time = 0.3f, play.current.previous = 0.2f; // clip times 0.4 -> 0.6
    play.next.leaves[0] = {LeafPlay{kOther, 1.0f, true}};
    play.next.time = 0.6f, play.next.previous = 0.5f; // reversed: clip times 1.0 -> 0.8
    play.blend = 0.5f;
    play.inTransition = true;
}

TEST(LayerTransition, TwoClipsBlendHalfAndHalfAndRecordTheirTimes)
{
    LayerClips clips;
    KinemorTestSupport::CountingAllocator allocator;
    LayerScene s(RuntimeAvatar::kGeneric, clips.All(), allocator);
    ASSERT_TRUE(s.ok);
    PlayTransition();
    s.Frame();
    // Base has no Spine curve: its candidate holds the default there.
    ExpectPosition(s.Position(s.Values(), "Hips"), 0.5f * 0.6f + 0.5f * 10.8f, 1.0f, 0.0f, "Hips");
    ExpectPosition(s.Position(s.Values(), "Hips/Spine"), 0.0f, 0.5f * 2.0f + 0.5f * 2.8f, 0.0f, "Spine");

    ASSERT_EQ(s.Scratch().m_EvaluatedClipCount, 2u);
    struct Expected
    {
        int32_t clip;
        float weight, start, end;
        bool backwards;
    } expected[2] = {{kBase, 0.5f, 0.4f, 0.6f, false}, {kOther, 0.5f, 1.0f, 0.8f, true}};
    for (int k = 0; k < 2; ++k)
    {
        const EvaluatedClip& e = s.Scratch().m_EvaluatedClips[k];
        EXPECT_EQ(e.m_ClipIndex, expected[k].clip) << k;
        EXPECT_EQ(e.m_LayerIndex, 0) << k;
        EXPECT_NEAR(e.m_Weight, expected[k].weight, kTolerance) << k;
        EXPECT_NEAR(e.m_StartTime, expected[k].start, kTolerance) << k;
        EXPECT_NEAR(e.m_EndTime, expected[k].end, kTolerance) << k;
        EXPECT_EQ(e.m_Backwards, expected[k].backwards) << k;
    }
}

TEST(LayerTransition, AnInterruptionWithoutClipsBlendsTheSnapshotOverTheDefaults)
{
    LayerClips clips;
    KinemorTestSupport::CountingAllocator allocator;
    LayerScene s(RuntimeAvatar::kGeneric, clips.All(), allocator);
    ASSERT_TRUE(s.ok);
    PlayTransition();
    s.Frame(); // the snapshot: Hips x 5.7, Spine y 2.4

    MachinePlay& play = Play();
    play = MachinePlay();
    play.current.leaves[0] = {LeafPlay{kRunner, 1.0f, false}}; // not evaluated while interrupted
    play.interrupted = true;
    play.blend = 0.25f;
    s.Frame();
    ExpectPosition(s.Position(s.Values(), "Hips"), 0.75f * 5.7f, 1.0f, 0.0f, "the snapshot at 0.75, the default 0");
    ExpectPosition(s.Position(s.Values(), "Hips/Spine"), 0.0f, 0.75f * 2.4f + 0.25f * 2.0f, 0.0f, "Spine");
    EXPECT_EQ(s.Scratch().m_EvaluatedClipCount, 0u) << "the snapshot is no clip";
}

TEST(LayerTransition, AnInterruptionBlendsTheSnapshotWithTheNewStatesClips)
{
    LayerClips clips;
    KinemorTestSupport::CountingAllocator allocator;
    LayerScene s(RuntimeAvatar::kGeneric, clips.All(), allocator);
    ASSERT_TRUE(s.ok);
    PlayTransition();
    s.Frame();

    MachinePlay& play = Play();
    play = MachinePlay();
    play.current.leaves[0] = {LeafPlay{kRunner, 1.0f, false}};
    play.next.leaves[0] = {LeafPlay{kBase, 1.0f, false}};
    play.next.time = 0.5f; // Base at clip time 1
    play.interrupted = true;
    play.blend = 0.25f;
    s.Frame();
    ExpectPosition(s.Position(s.Values(), "Hips"), 0.75f * 5.7f + 0.25f * 1.0f, 1.0f, 0.0f, "snapshot and Base");
    ASSERT_EQ(s.Scratch().m_EvaluatedClipCount, 1u);
    EXPECT_EQ(s.Scratch().m_EvaluatedClips[0].m_ClipIndex, int32_t(kBase));
    EXPECT_NEAR(s.Scratch().m_EvaluatedClips[0].m_Weight, 0.25f, kTolerance);
}

// Snapshots where layer 0's one clip stands in the output (sampled there, not in the layer result),
// and an interruption at blend factor 0, whose single full-weight candidate is the snapshot, not the
// output.
struct SnapshotCase
{
    const char* name;
    float blend;
    float expectedX;
};

class LayerSnapshot : public ::testing::TestWithParam<SnapshotCase>
{
};

TEST_P(LayerSnapshot, TheSnapshotHoldsTheDirectlyWrittenClip)
{
    LayerClips clips;
    KinemorTestSupport::CountingAllocator allocator;
    LayerScene s(RuntimeAvatar::kGeneric, clips.All(), allocator);
    ASSERT_TRUE(s.ok);
    PlayOne(0, kOther, 0.25f); // Hips x 10.5, alone at full weight while in transition
    Play().inTransition = true;
    s.Frame();
    ExpectPosition(s.Position(s.Values(), "Hips"), 10.5f, 1.0f, 0.0f, "written directly");

    s.Values().m_PositionValues.Get()[s.Slot(Path("Hips"), kPositionType)] = float4(42, 42, 42, 0);
    MachinePlay& play = Play();
    play = MachinePlay();
    play.interrupted = true;
    play.blend = GetParam().blend;
    s.Frame();
    ExpectPosition(s.Position(s.Values(), "Hips"), GetParam().expectedX, 1.0f, 0.0f, "from the snapshot");
}

INSTANTIATE_TEST_SUITE_P(Interruptions, LayerSnapshot,
                         ::testing::Values(SnapshotCase{"AtBlendZero", 0.0f, 10.5f},
                                           SnapshotCase{"AtBlendHalf", 0.5f, 5.25f}),
                         [](const ::testing::TestParamInfo<SnapshotCase>& info) { return std::string(info.param.name); });

TEST(LayerAllocation, EvaluatingAllocatesNothing)
{
    LayerClips clips;
    KinemorTestSupport::CountingAllocator allocator;
    LayerScene s(RuntimeAvatar::kGenericRootMotion, clips.All(), allocator);
    ASSERT_TRUE(s.ok);
    PlayTransition();
    Play().current.leaves[1] = {LeafPlay{kAdditive, 1.0f, false}};
    s.Layer(1).m_LayerBlendingMode = 1;
    s.Frame();

    GetMemoryManager().SetLiveAllocationCounting(true);
    const int64_t live = GetMemoryManager().GetLiveAllocationCount(kMemAnimation);
    const int calls = allocator.calls();
    for (int i = 0; i < 100; ++i)
    {
        Play().current.time = 0.01f * float(i);
        EvaluateAvatarLayers(*s.constant, *s.records->input, *s.records->output, *s.records->memory,
                             *s.records->scratch, *s.records->state);
    }
    EXPECT_EQ(GetMemoryManager().GetLiveAllocationCount(kMemAnimation), live);
    EXPECT_EQ(allocator.calls(), calls);
    GetMemoryManager().SetLiveAllocationCounting(false);
}

// Damaged clips, before the set bindings are built or changed under them: the pass reads nothing
// out of bounds (run under ASan) and its values stay finite.
struct DamageCase
{
    const char* name;
    RuntimeAvatar avatar;
    std::function<void(LayerClips&)> before; // damage the clips before binding
    std::function<void(LayerClips&)> after;  // damage them under the built set
};

class DamagedClips : public ::testing::TestWithParam<DamageCase>
{
};

Clip& CurvesOf(const LinearClip& clip)
{
    return *clip.Muscle().m_Clip.Get();
}

TEST_P(DamagedClips, ThePassStaysInsideItsData)
{
    LayerClips clips;
    if (GetParam().before)
        GetParam().before(clips);
    KinemorTestSupport::CountingAllocator allocator;
    LayerScene s(GetParam().avatar, clips.All(), allocator);
    ASSERT_TRUE(s.ok);
    if (GetParam().after)
        GetParam().after(clips);
    s.Layer(1).m_LayerBlendingMode = 1;
    LayerWeight(s, 1) = 0.5f;
    Play().current.leaves[0] = {LeafPlay{kLooped, 0.5f, false}, LeafPlay{kOther, 0.5f, false}};
    Play().current.leaves[1] = {LeafPlay{kAdditive, 0.5f, false}, LeafPlay{kMover, 0.5f, false}};
    for (int frame = 0; frame < 4; ++frame)
    {
        Play().current.previous = Play().current.time;
        Play().current.time = 0.3f * float(frame);
        s.Frame();
    }
    const ValueArray& values = s.Values();
    for (uint32_t i = 0; i < values.m_PositionCount; ++i)
        EXPECT_TRUE(std::isfinite(values.m_PositionValues.Get()[i].x)) << i;
    if (s.records->output->m_Motion)
        EXPECT_TRUE(std::isfinite(s.Motion().m_DX.t.x));
}

const DamageCase kDamageCases[] = {
    {"DeltasShorterThanTheCurves", RuntimeAvatar::kGeneric,
     [](LayerClips& c) {
         c.additive.Muscle().m_ValueArrayDeltaCount = 1;
         c.looped.Muscle().m_ValueArrayDeltaCount = 0;
     },
     nullptr},
    {"MotionSlotsBeyondTheCurves", RuntimeAvatar::kGenericRootMotion,
     [](LayerClips& c) {
         c.mover.Muscle().m_IndexArray[0] = 1000;
         c.mover.Muscle().m_IndexArray[6] = 1 << 30;
     },
     nullptr},
    {"CurvesAddedUnderTheSet", RuntimeAvatar::kGenericRootMotion, nullptr,
     [](LayerClips& c) {
         CurvesOf(c.other).m_DenseClip.m_CurveCount += 50;
         CurvesOf(c.mover).m_DenseClip.m_CurveCount += 50;
     }},
    {"CurvesRemovedUnderTheSet", RuntimeAvatar::kGenericRootMotion, nullptr,
     [](LayerClips& c) {
         CurvesOf(c.other).m_DenseClip.m_CurveCount = 1;
         CurvesOf(c.mover).m_DenseClip.m_CurveCount = 0;
         c.mover.Muscle().m_ValueArrayDeltaCount = 0;
     }},
};

INSTANTIATE_TEST_SUITE_P(LayerPass, DamagedClips, ::testing::ValuesIn(kDamageCases),
                         [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

TEST(CurveDrivenParameters, OnlyRemappedValuesOfTheSameTypeAreCopied)
{
    memory::ChainedAllocator allocator(1024);
    const uint32_t dynamicTypes[] = {kFloatType, kInt32Type, kFloatType};
    const uint32_t parameterTypes[] = {kFloatType, kFloatType, kInt32Type, kBoolType};
    ValueArrayConstant* dynamic = CreateValueArrayConstant(dynamicTypes, 3, allocator);
    ValueArrayConstant* layout = CreateValueArrayConstant(parameterTypes, 4, allocator);
    ValueArray* values = CreateValueArray(*dynamic, allocator);
    ValueArray* parameters = CreateValueArray(*layout, allocator);
    values->m_FloatValues.Get()[0] = 1.5f;
    values->m_FloatValues.Get()[1] = 2.5f;
    values->m_IntValues.Get()[0] = 9;
    parameters->m_FloatValues.Get()[1] = -1.0f;
    parameters->m_BoolValues.Get()[0] = true;
    // Parameter 0 from value 2, parameter 1 from the integer (type differs), parameter 2 from the
    // integer, parameter 3 from a value past the constant.
    const int32_t remap[] = {2, 1, 1, 7};
    CopyCurveDrivenParameters(*dynamic, *values, *layout, *parameters, remap, 4);
    EXPECT_EQ(parameters->m_FloatValues.Get()[0], 2.5f);
    EXPECT_EQ(parameters->m_FloatValues.Get()[1], -1.0f);
    EXPECT_EQ(parameters->m_IntValues.Get()[0], 9);
    EXPECT_TRUE(parameters->m_BoolValues.Get()[0]);
}
} // namespace AnimatorLayerTests
