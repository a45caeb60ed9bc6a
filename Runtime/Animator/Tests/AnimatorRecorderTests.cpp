// The animator memory as one blob, its compaction, and recording and playback on the component,
// over the standard scene (AnimatorSceneSupport.h) with a third layer.

#include "Runtime/Animator/AnimatorMemoryBlob.h"
#include "Runtime/Animator/Tests/AnimatorSceneSupport.h"
#include "Runtime/Animator/Tests/HumanoidSceneSupport.h"

#include "Runtime/Animator/AnimationSetBindings.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Tests/LogRecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <limits>
#include <set>
#include <vector>

namespace RecorderTests
{
const std::string kThreeLayerController = std::string(kStandardController) + R"(layer "Third" = "Side"
layer "Third" weight = 0.5
state "Side" "Rest" = (10)
state "Side" "Swing" = (11)
transition "Side" "Rest" = ("Swing", 0.5, 0, [(greater, "Speed", 0.5)], interruptible)
)";

// --------------------------------------------------------------- field-by-field tree comparison

template<class T>
void ExpectSameArray(const OffsetPtr<T>& a, const OffsetPtr<T>& b, uint32_t count, const char* what)
{
    ASSERT_EQ(a.IsNull(), b.IsNull()) << what;
    if (a.IsNull())
        return;
    EXPECT_NE(a.Get(), b.Get()) << what << " is not a copy";
    EXPECT_EQ(std::memcmp(a.Get(), b.Get(), count * sizeof(T)), 0) << what;
}

void ExpectSameX(const Kinemor::xform& a, const Kinemor::xform& b)
{
    EXPECT_EQ(std::memcmp(&a, &b, sizeof(a)), 0);
}

void ExpectSameValues(const Kinemor::ValueArray* a, const Kinemor::ValueArray* b)
{
    ASSERT_EQ(a == nullptr, b == nullptr);
    if (!a)
        return;
    EXPECT_EQ(a->m_BoolCount, b->m_BoolCount);
    EXPECT_EQ(a->m_IntCount, b->m_IntCount);
    EXPECT_EQ(a->m_FloatCount, b->m_FloatCount);
    EXPECT_EQ(a->m_PositionCount, b->m_PositionCount);
    EXPECT_EQ(a->m_QuaternionCount, b->m_QuaternionCount);
    EXPECT_EQ(a->m_ScaleCount, b->m_ScaleCount);
    ExpectSameArray(a->m_BoolValues, b->m_BoolValues, a->m_BoolCount, "bools");
    ExpectSameArray(a->m_IntValues, b->m_IntValues, a->m_IntCount, "ints");
    ExpectSameArray(a->m_FloatValues, b->m_FloatValues, a->m_FloatCount, "floats");
    ExpectSameArray(a->m_PositionValues, b->m_PositionValues, a->m_PositionCount, "positions");
    ExpectSameArray(a->m_QuaternionValues, b->m_QuaternionValues, a->m_QuaternionCount, "quaternions");
    ExpectSameArray(a->m_ScaleValues, b->m_ScaleValues, a->m_ScaleCount, "scales");
}

void ExpectSameMask(const Kinemor::ValueArrayMask* a, const Kinemor::ValueArrayMask* b)
{
    ASSERT_EQ(a == nullptr, b == nullptr);
    if (!a)
        return;
    EXPECT_EQ(a->m_FloatCount, b->m_FloatCount);
    EXPECT_EQ(a->m_QuaternionCount, b->m_QuaternionCount);
    ExpectSameArray(a->m_BoolValues, b->m_BoolValues, a->m_BoolCount, "mask bools");
    ExpectSameArray(a->m_IntValues, b->m_IntValues, a->m_IntCount, "mask ints");
    ExpectSameArray(a->m_FloatValues, b->m_FloatValues, a->m_FloatCount, "mask floats");
    ExpectSameArray(a->m_PositionValues, b->m_PositionValues, a->m_PositionCount, "mask positions");
    ExpectSameArray(a->m_QuaternionValues, b->m_QuaternionValues, a->m_QuaternionCount, "mask quaternions");
    ExpectSameArray(a->m_ScaleValues, b->m_ScaleValues, a->m_ScaleCount, "mask scales");
}

template<class T>
void ExpectSameBits(const T& a, const T& b, const char* what)
{
    EXPECT_EQ(std::memcmp(&a, &b, sizeof(T)), 0) << what;
}

void ExpectSameHand(const Kinemor::HandPose& a, const Kinemor::HandPose& b)
{
    ExpectSameBits(a.m_GrabX, b.m_GrabX, "grab");
    ExpectSameBits(a.m_DoFArray, b.m_DoFArray, "hand dofs");
    EXPECT_EQ(a.m_Override, b.m_Override);
    EXPECT_EQ(a.m_CloseOpen, b.m_CloseOpen);
    EXPECT_EQ(a.m_InOut, b.m_InOut);
    EXPECT_EQ(a.m_Grab, b.m_Grab);
}

// Field by field: the records' alignment padding is not part of the state.
void ExpectSameHumanPose(const Kinemor::HumanPose& a, const Kinemor::HumanPose& b)
{
    EXPECT_NE(&a, &b) << "the human pose is not a copy";
    ExpectSameBits(a.m_RootX, b.m_RootX, "human root");
    ExpectSameBits(a.m_LookAtPosition, b.m_LookAtPosition, "look-at position");
    ExpectSameBits(a.m_LookAtWeight, b.m_LookAtWeight, "look-at weight");
    for (uint32_t g = 0; g < Kinemor::kHumanGoalCount; ++g)
    {
        ExpectSameBits(a.m_GoalArray[g].m_X, b.m_GoalArray[g].m_X, "goal");
        EXPECT_EQ(a.m_GoalArray[g].m_WeightT, b.m_GoalArray[g].m_WeightT) << g;
        EXPECT_EQ(a.m_GoalArray[g].m_WeightR, b.m_GoalArray[g].m_WeightR) << g;
    }
    ExpectSameHand(a.m_LeftHandPose, b.m_LeftHandPose);
    ExpectSameHand(a.m_RightHandPose, b.m_RightHandPose);
    ExpectSameBits(a.m_DoFArray, b.m_DoFArray, "body dofs");
}

void ExpectSameTree(const AnimatorMemory& a, const AnimatorMemory& b)
{
    ExpectSameX(a.m_AvatarX, b.m_AvatarX);
    ExpectSameX(a.m_LeftFootX, b.m_LeftFootX);
    ExpectSameX(a.m_RightFootX, b.m_RightFootX);
    EXPECT_EQ(std::memcmp(&a.m_Pivot, &b.m_Pivot, sizeof(a.m_Pivot)), 0);
    EXPECT_EQ(a.m_PivotWeight, b.m_PivotWeight);
    EXPECT_EQ(a.m_FirstEval, b.m_FirstEval);
    EXPECT_EQ(a.m_SkeletonPoseOutputReady, b.m_SkeletonPoseOutputReady);
    const ControllerMemory* ca = a.m_ControllerMemory.Get();
    const ControllerMemory* cb = b.m_ControllerMemory.Get();
    ASSERT_TRUE(ca && cb);
    ASSERT_EQ(ca->m_StateMachineCount, cb->m_StateMachineCount);
    ASSERT_EQ(ca->m_LayerCount, cb->m_LayerCount);
    for (uint32_t s = 0; s < ca->m_StateMachineCount; ++s)
    {
        const Kinemor::StateMachineMemory& ma = *ca->m_StateMachineMemory.Get()[s].Get();
        const Kinemor::StateMachineMemory& mb = *cb->m_StateMachineMemory.Get()[s].Get();
        EXPECT_EQ(ma.m_MotionSetCount, mb.m_MotionSetCount);
        ExpectSameArray(ma.m_MotionSetAutoWeightArray, mb.m_MotionSetAutoWeightArray, ma.m_MotionSetCount,
                        "auto weights");
        EXPECT_EQ(ma.m_CurrentStateIndex, mb.m_CurrentStateIndex);
        EXPECT_EQ(ma.m_NextStateIndex, mb.m_NextStateIndex);
        EXPECT_EQ(ma.m_TransitionId, mb.m_TransitionId);
        EXPECT_EQ(ma.m_TransitionTime, mb.m_TransitionTime);
        EXPECT_EQ(ma.m_TransitionDuration, mb.m_TransitionDuration);
        EXPECT_EQ(ma.m_TransitionOffset, mb.m_TransitionOffset);
        EXPECT_EQ(ma.m_InInterruptedTransition, mb.m_InInterruptedTransition);
        EXPECT_EQ(ma.m_InTransition, mb.m_InTransition);
        EXPECT_EQ(ma.m_ActiveGotoState, mb.m_ActiveGotoState);
        ASSERT_EQ(ma.m_StateMemoryCount, mb.m_StateMemoryCount);
        for (uint32_t i = 0; i < ma.m_StateMemoryCount; ++i)
        {
            const Kinemor::StateMemory& sa = *ma.m_StateMemoryArray.Get()[i].Get();
            const Kinemor::StateMemory& sb = *mb.m_StateMemoryArray.Get()[i].Get();
            EXPECT_EQ(sa.m_PreviousTime, sb.m_PreviousTime);
            EXPECT_EQ(sa.m_Duration, sb.m_Duration);
            ASSERT_EQ(sa.m_BlendTreeCount, sb.m_BlendTreeCount);
            for (uint32_t t = 0; t < sa.m_BlendTreeCount; ++t)
            {
                const Kinemor::BlendTreeMemory* ta = sa.m_BlendTreeMemoryArray.Get()[t].Get();
                const Kinemor::BlendTreeMemory* tb = sb.m_BlendTreeMemoryArray.Get()[t].Get();
                ASSERT_EQ(ta == nullptr, tb == nullptr);
                if (ta)
                {
                    EXPECT_EQ(ta->m_NodeCount, tb->m_NodeCount);
                    ExpectSameArray(ta->m_NodeDurationArray, tb->m_NodeDurationArray, ta->m_NodeCount, "durations");
                }
            }
        }
    }
    ExpectSameArray(ca->m_LayerWeights, cb->m_LayerWeights, ca->m_LayerCount, "layer weights");
    for (uint32_t l = 0; l < ca->m_LayerCount; ++l)
    {
        const BlendingState& ba = ca->m_InteruptedTransitionsBlendingStateArray.Get()[l];
        const BlendingState& bb = cb->m_InteruptedTransitionsBlendingStateArray.Get()[l];
        EXPECT_EQ(ba.m_BlendFactor, bb.m_BlendFactor);
        ExpectSameValues(ba.m_DynamicValuesBlending.Get(), bb.m_DynamicValuesBlending.Get());
        ExpectSameMask(ba.m_DynamicValuesBlendingMask.Get(), bb.m_DynamicValuesBlendingMask.Get());
        ASSERT_EQ(ba.m_MotionBlending.IsNull(), bb.m_MotionBlending.IsNull());
        if (!ba.m_MotionBlending.IsNull())
            EXPECT_EQ(std::memcmp(ba.m_MotionBlending.Get(), bb.m_MotionBlending.Get(),
                                  sizeof(Kinemor::RootMotionRecord)),
                      0);
        ASSERT_EQ(ba.m_HumanPoseBlending.IsNull(), bb.m_HumanPoseBlending.IsNull());
        if (!ba.m_HumanPoseBlending.IsNull())
            ExpectSameHumanPose(*ba.m_HumanPoseBlending.Get(), *bb.m_HumanPoseBlending.Get());
    }
    ExpectSameValues(ca->m_Values.Get(), cb->m_Values.Get());
}

std::vector<uint8_t> BlobOf(AnimatorMemory& memory)
{
    DynamicArray<uint8_t> bytes;
    WriteAnimatorMemoryBlob(memory, bytes);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Makes the live tree's less common fields distinctive: an interrupted transition on the third
// layer's machine with its frozen layer result.
void MarkInterruptedTransition(Animator& animator)
{
    ControllerMemory& memory = *animator.GetEvaluationState().m_ControllerMemory;
    Kinemor::StateMachineMemory& machine = *memory.m_StateMachineMemory.Get()[memory.m_StateMachineCount - 1].Get();
    machine.m_InInterruptedTransition = true;
    machine.m_InTransition = true;
    machine.m_TransitionTime = 0.375f;
    BlendingState& frozen = memory.m_InteruptedTransitionsBlendingStateArray.Get()[2];
    frozen.m_BlendFactor = 0.625f;
    Kinemor::ValueArray& values = *frozen.m_DynamicValuesBlending.Get();
    for (uint32_t i = 0; i < values.m_QuaternionCount; ++i)
        values.m_QuaternionValues.Get()[i] = Kinemor::float4(0.1f * i, 0.2f, 0.3f, 0.9f);
    Kinemor::ValueArrayMask& mask = *frozen.m_DynamicValuesBlendingMask.Get();
    for (uint32_t i = 0; i < mask.m_QuaternionCount; ++i)
        mask.m_QuaternionValues.Get()[i] = uint8_t(i & 1);
    memory.m_LayerWeights.Get()[1] = 0.8125f;
}

// The live tree written as a blob, copied to another 16-aligned place and read there in place: the
// same tree, and it writes back to the same bytes.
void ExpectTheBlobReadsInPlace(AnimatorMemory& live)
{
    const std::vector<uint8_t> bytes = BlobOf(live);
    alignas(16) static uint8_t copy[1 << 16];
    ASSERT_LE(bytes.size(), sizeof(copy));
    std::memcpy(copy, bytes.data(), bytes.size());
    ExpectSameTree(live, *reinterpret_cast<AnimatorMemory*>(copy));
    EXPECT_EQ(BlobOf(*reinterpret_cast<AnimatorMemory*>(copy)), bytes);
}

// The pose written after each of `frames` recorded steps of one frame.
template<class Scene, class Pose>
std::vector<std::vector<float>> RecordFrames(Scene& t, int frames, Pose pose)
{
    std::vector<std::vector<float>> recorded;
    for (int frame = 0; frame < frames; ++frame)
    {
        t.Step(1);
        recorded.push_back(pose());
    }
    return recorded;
}

// Playback seeks to each recorded frame in turn and writes that frame's pose again.
template<class Scene, class Pose>
void ExpectPlaybackAtFrames(Scene& t, std::initializer_list<int> frames,
                            const std::vector<std::vector<float>>& recorded, Pose pose)
{
    for (int frame : frames)
    {
        t.animator->SetPlaybackTime(frame / 60.0f);
        EXPECT_FLOAT_EQ(t.animator->GetPlaybackTime(), frame / 60.0f);
        t.Step(1);
        const std::vector<float> played = pose();
        ASSERT_EQ(played.size(), recorded[frame].size());
        for (size_t i = 0; i < played.size(); ++i)
            EXPECT_NEAR(played[i], recorded[frame][i], 1e-6f) << "frame " << frame << " value " << i;
    }
}

// A compacted animator and its uncompacted twin over ten more frames (beforeFrame(frame) first):
// the same poses and the same memory blob every frame.
template<class Scene, class Pose, class BeforeFrame>
void ExpectCompactedLikeItsTwin(Scene& compacted, Scene& twin, Pose pose, BeforeFrame beforeFrame)
{
    compacted.animator->CompactAnimatorMemory();
    const AnimatorEvaluationState& state = compacted.animator->GetEvaluationState();
    ASSERT_GT(state.m_CompactedMemorySize, 0);
    EXPECT_EQ(state.m_ControllerMemory, state.m_Memory->m_ControllerMemory.Get());
    for (int frame = 0; frame < 10; ++frame)
    {
        beforeFrame(frame);
        compacted.Step(1);
        twin.Step(1);
        EXPECT_EQ(pose(compacted), pose(twin)) << frame;
        EXPECT_EQ(BlobOf(*compacted.animator->GetEvaluationState().m_Memory),
                  BlobOf(*twin.animator->GetEvaluationState().m_Memory))
            << frame;
    }
}

struct ThreeLayerScene
{
    ThreeLayerScene() : s(true, kThreeLayerController.c_str())
    {
        animator = s.AddAnimator();
        animator->SetApplyRootMotion(false);
    }
    void Step(int frames, float delta = 1.0f / 60.0f)
    {
        for (int i = 0; i < frames; ++i)
            animator->Update(delta);
    }
    StandardScene s;
    Animator* animator = nullptr;
};

// Transforms the animator writes, bit for bit.
std::vector<float> WrittenPose(StandardScene& s)
{
    std::vector<float> out;
    for (GameObject* g : {s.hips, s.spine, s.arm})
    {
        const Vector3f p = g->GetTransformPtr()->GetLocalPosition();
        const Quaternionf q = g->GetTransformPtr()->GetLocalRotation();
        out.insert(out.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
    }
    return out;
}

// An allocator that knows every block it handed out and not yet got back.
class LiveBlockAllocator final : public Kinemor::memory::Allocator
{
public:
    void* Allocate(size_t size, size_t align) override
    {
        if (refuse)
            return nullptr;
        void* block = m_Heap.Allocate(size, align);
        if (block)
            m_Live.insert(block);
        return block;
    }
    void Deallocate(void* block) override
    {
        if (!block)
            return;
        EXPECT_EQ(m_Live.erase(block), 1u) << "a block freed twice or never made";
        m_Heap.Deallocate(block);
    }
    std::set<void*> m_Live;
    bool refuse = false;

private:
    Kinemor::memory::KinemorAllocator m_Heap{kMemAnimation};
};

// ---------------------------------------------------------------------------------- the blob

TEST(AnimatorMemoryBlob, TheWrittenBlobReadInPlaceEqualsTheLiveTree)
{
    ThreeLayerScene t;
    ASSERT_TRUE(t.animator->IsInitialized());
    t.animator->SetFloat(Hash("Speed"), 1.0f);
    t.Step(5);
    MarkInterruptedTransition(*t.animator);
    AnimatorMemory& live = *t.animator->GetEvaluationState().m_Memory;
    ASSERT_EQ(live.m_ControllerMemory->m_LayerCount, 3u);
    ExpectTheBlobReadsInPlace(live);
}

TEST(AnimatorMemoryBlob, CompactionFreesEveryRecordOfTheOldTreeAndKeepsOneBlock)
{
    ThreeLayerScene t;
    const AnimatorEvaluationState& state = t.animator->GetEvaluationState();
    ASSERT_TRUE(state.m_ControllerBindings && state.m_ControllerBindings->m_EvaluationConstant);
    const AnimationSetBindings* setBindings = t.s.controller->GetAnimationSetBindings();
    ASSERT_NE(setBindings, nullptr);
    LiveBlockAllocator counting;
    AnimatorMemory* memory = CreateAnimatorMemory(*state.m_AvatarConstant, counting);
    ControllerMemory* controller =
        CreateControllerMemory(*state.m_ControllerConstant, *state.m_AvatarConstant, *setBindings->m_AnimationSet,
                               *state.m_ControllerBindings->m_EvaluationConstant->m_DynamicValuesConstant, counting);
    ASSERT_TRUE(memory && controller);
    memory->m_ControllerMemory.Set(controller);
    const size_t records = counting.m_Live.size();
    EXPECT_GT(records, 20u);
    int32_t size = 0;
    ASSERT_TRUE(CompactAnimatorMemory(memory, controller, size, counting));
    EXPECT_EQ(counting.m_Live.size(), 1u);
    EXPECT_EQ(counting.m_Live.count(memory), 1u);
    EXPECT_EQ(controller, memory->m_ControllerMemory.Get());
    EXPECT_GT(size, 0);
    // Compacted once: a second call changes nothing.
    AnimatorMemory* block = memory;
    EXPECT_FALSE(CompactAnimatorMemory(memory, controller, size, counting));
    EXPECT_EQ(memory, block);
    counting.Deallocate(memory);
    EXPECT_TRUE(counting.m_Live.empty());
}

TEST(AnimatorMemoryBlob, ACompactedAnimatorEvaluatesBitForBitLikeItsUncompactedTwin)
{
    ThreeLayerScene compacted, twin;
    for (ThreeLayerScene* t : {&compacted, &twin})
    {
        t->animator->SetFloat(Hash("Speed"), 1.0f);
        t->Step(3);
    }
    ExpectCompactedLikeItsTwin(
        compacted, twin, [](ThreeLayerScene& t) { return WrittenPose(t.s); },
        [&](int frame) {
            if (frame == 6)
                for (ThreeLayerScene* t : {&compacted, &twin})
                    t->animator->SetFloat(Hash("Speed"), 0.0f);
        });
    // Never compacted again; a rebind makes a fresh tree of separate records.
    const AnimatorMemory* block = compacted.animator->GetEvaluationState().m_Memory;
    compacted.animator->CompactAnimatorMemory();
    EXPECT_EQ(compacted.animator->GetEvaluationState().m_Memory, block);
    compacted.animator->Rebind();
    EXPECT_EQ(compacted.animator->GetEvaluationState().m_CompactedMemorySize, 0);
    ASSERT_TRUE(compacted.animator->IsInitialized());
    compacted.Step(2);
}

// ---------------------------------------------------------------------------------- the modes

struct ModeCase
{
    const char* name;
    std::function<void(Animator&)> act;
    int mode;
    float playbackTime;
};

class AnimatorRecorderModes : public ::testing::TestWithParam<ModeCase>
{
};

TEST_P(AnimatorRecorderModes, EachCallLeavesItsMode)
{
    ThreeLayerScene t;
    GetParam().act(*t.animator);
    EXPECT_EQ(t.animator->GetRecorderMode(), GetParam().mode);
    EXPECT_FLOAT_EQ(t.animator->GetPlaybackTime(), GetParam().playbackTime);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, AnimatorRecorderModes,
    ::testing::Values(
        ModeCase{"StartRecordingFromOff",
                 [](Animator& a) {
                     a.StartRecording(100);
                     EXPECT_GT(a.GetEvaluationState().m_CompactedMemorySize, 0);
                     EXPECT_EQ(a.GetRecorder().GetFrameCapacity(), 100);
                 },
                 Animator::kRecorderRecording, -1.0f},
        ModeCase{"StartPlaybackWhileRecording",
                 [](Animator& a) {
                     a.StartRecording(10);
                     a.StartPlayback();
                 },
                 Animator::kRecorderRecording, -1.0f},
        ModeCase{"StartRecordingWhilePlayingBack",
                 [](Animator& a) {
                     a.StartPlayback();
                     a.StartRecording(10);
                     EXPECT_EQ(a.GetRecorder().GetFrameCapacity(), -1);
                 },
                 Animator::kRecorderPlayback, 0.0f},
        ModeCase{"StopRecordingKeepsTheFrames",
                 [](Animator& a) {
                     a.StartRecording(10);
                     a.Update(0.1f);
                     a.Update(0.1f);
                     a.StopRecording();
                     EXPECT_FLOAT_EQ(a.GetRecorderStopTime(), 0.1f);
                     EXPECT_FLOAT_EQ(a.GetRecorderStartTime(), 0.0f);
                 },
                 Animator::kRecorderOff, -1.0f},
        ModeCase{"SetPlaybackTimeOutsidePlayback",
                 [](Animator& a) {
                     a.StartRecording(10);
                     a.Update(0.1f);
                     a.StopRecording();
                     const AnimatorMemory* memory = a.GetEvaluationState().m_Memory;
                     const std::vector<uint8_t> before = BlobOf(const_cast<AnimatorMemory&>(*memory));
                     a.SetPlaybackTime(0.0f);
                     EXPECT_EQ(BlobOf(const_cast<AnimatorMemory&>(*memory)), before);
                 },
                 Animator::kRecorderOff, -1.0f},
        ModeCase{"TheRecorderTimeSettersAreIgnored",
                 [](Animator& a) {
                     a.StartRecording(10);
                     a.Update(0.1f);
                     a.SetRecorderStartTime(5.0f);
                     a.SetRecorderStopTime(7.0f);
                     EXPECT_FLOAT_EQ(a.GetRecorderStopTime(), 0.0f);
                 },
                 Animator::kRecorderRecording, -1.0f}),
    [](const ::testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

TEST(AnimatorRecorder, WithoutLiveMemoryRecordingDoesNothing)
{
    StandardScene s;
    Animator* animator = s.AddAnimator();
    animator->ClearEvaluationState();
    ASSERT_EQ(animator->GetEvaluationState().m_Memory, nullptr);
    animator->StartRecording(100);
    EXPECT_EQ(animator->GetRecorderMode(), Animator::kRecorderOff);
    EXPECT_EQ(animator->GetRecorder().GetFrameCapacity(), -1);
}

TEST(AnimatorRecorder, PlaybackReproducesTheRecordedPosesAndRefusesParameters)
{
    ThreeLayerScene t;
    t.animator->SetFloat(Hash("Speed"), 1.0f);
    t.animator->StartRecording(0);
    const auto pose = [&] { return WrittenPose(t.s); };
    const std::vector<std::vector<float>> recorded = RecordFrames(t, 60, pose);
    t.animator->StopRecording();
    EXPECT_NEAR(t.animator->GetRecorderStopTime(), 59.0f / 60.0f, 1e-5f);
    t.animator->StartPlayback();
    EXPECT_EQ(t.animator->SetFloat(Hash("Speed"), 0.0f), kAnimatorInPlaybackMode);
    ExpectPlaybackAtFrames(t, {0, 15, 30, 45, 30}, recorded, pose);
    t.animator->StopPlayback();
    EXPECT_EQ(t.animator->GetRecorderMode(), Animator::kRecorderOff);
    EXPECT_EQ(t.animator->GetPlaybackTime(), -1.0f);
    EXPECT_EQ(t.animator->SetFloat(Hash("Speed"), 0.0f), kParameterOK);
}

TEST(AnimatorRecorder, ASeekBetweenFramesEvaluatesTheResidualDelta)
{
    ThreeLayerScene t;
    t.animator->SetFloat(Hash("Speed"), 1.0f);
    t.animator->StartRecording(0);
    t.Step(31, 1.0f / 60.0f);
    t.animator->StopRecording();
    t.animator->StartPlayback();
    t.animator->SetPlaybackTime(0.52f);
    const AnimatorEvaluationState& state = t.animator->GetEvaluationState();
    EXPECT_EQ(state.m_ControllerMemory, state.m_Memory->m_ControllerMemory.Get());
    t.Step(1);
    EXPECT_NEAR(state.m_Input->m_DeltaTime, 0.02f, 1e-5f);
    // NaN and infinities land on the first and last frames.
    for (float time : {std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity(),
                       std::numeric_limits<float>::infinity()})
    {
        t.animator->SetPlaybackTime(time);
        t.Step(1);
    }
    EXPECT_FLOAT_EQ(t.animator->GetRecorder().GetCursorTime(), 0.5f);
}

TEST(AnimatorRecorder, ANegativeSpeedWhileRecordingReplaysBackwardsAndRecordsNothing)
{
    ThreeLayerScene t;
    t.animator->SetFloat(Hash("Speed"), 1.0f);
    t.animator->StartRecording(0);
    std::vector<std::vector<float>> recorded;
    for (int frame = 0; frame < 20; ++frame)
    {
        t.Step(1, 0.05f);
        recorded.push_back(WrittenPose(t.s));
    }
    const size_t frames = t.animator->GetRecorder().GetFrames().size();
    t.animator->SetSpeed(-1.0f);
    EXPECT_EQ(t.animator->SetFloat(Hash("Speed"), 0.0f), kAnimatorInPlaybackMode);
    for (int back = 1; back <= 5; ++back)
    {
        t.Step(1, 0.05f);
        const std::vector<float> played = WrittenPose(t.s);
        for (size_t i = 0; i < played.size(); ++i)
            EXPECT_NEAR(played[i], recorded[19 - back][i], 1e-5f) << back << " value " << i;
    }
    EXPECT_EQ(t.animator->GetRecorder().GetFrames().size(), frames);
    EXPECT_EQ(t.animator->GetRecorderMode(), Animator::kRecorderRecording);
}

TEST(AnimatorRecorder, AFrameLargerThanTheBlockGetsANewBlockAndEverythingIsFreedOnce)
{
    ThreeLayerScene t;
    StandardScene small; // two layers: a smaller memory
    Animator* other = small.AddAnimator();
    other->Update(0.1f);
    other->StartRecording(5);
    other->Update(0.1f);
    // The bigger memory forced into the smaller animator's recording.
    t.Step(1);
    other->GetRecorder().RecordFrame(0.5f, *t.animator->GetEvaluationState().m_Memory);
    other->StopRecording();
    other->StartPlayback();
    const int32_t before = other->GetEvaluationState().m_CompactedMemorySize;
    other->SetPlaybackTime(1.0f);
    const AnimatorEvaluationState& state = other->GetEvaluationState();
    EXPECT_GT(state.m_CompactedMemorySize, before);
    EXPECT_EQ(state.m_ControllerMemory, state.m_Memory->m_ControllerMemory.Get());
    EXPECT_EQ(state.m_ControllerMemory->m_LayerCount, 3u);
    // Back to its own frame: it fits the (larger) block in place.
    other->SetPlaybackTime(0.0f);
    EXPECT_EQ(state.m_ControllerMemory->m_LayerCount, 2u);
    other->Update(0.0f);
    other->StopPlayback();
    other->ClearEvaluationState();
    other->Rebind();
    other->Update(0.1f);
}

TEST(AnimatorRecorder, RecordSeekRebindAndClearFreeEveryBlockOnce)
{
    GetMemoryManager().SetLiveAllocationCounting(true);
    const int64_t before = GetMemoryManager().GetLiveAllocationCount(kMemAnimation);
    {
        ThreeLayerScene t;
        t.animator->StartRecording(4);
        t.Step(6);
        t.animator->StopRecording();
        t.animator->StartPlayback();
        t.animator->SetPlaybackTime(0.02f);
        t.Step(1);
        t.animator->Rebind();
        t.Step(1);
        t.animator->StartRecording(3);
        t.Step(2);
        t.animator->ClearEvaluationState();
        t.Step(1);
    }
    EXPECT_EQ(GetMemoryManager().GetLiveAllocationCount(kMemAnimation), before);
    GetMemoryManager().SetLiveAllocationCounting(false);
}
} // namespace RecorderTests

namespace RecorderTests
{
TEST(AnimatorMemoryRewrite, ALargerFrameReplacesTheBlockOnlyOnceItsNewBlockIsHad)
{
    ThreeLayerScene big;
    StandardScene s;
    Animator* small = s.AddAnimator();
    small->Update(0.1f);
    big.Step(1);
    LiveBlockAllocator live;
    size_t bigSize = 0, smallSize = 0;
    AnimatorMemory* bigFrame = CompactAnimatorMemoryTree(*big.animator->GetEvaluationState().m_Memory, live, bigSize);
    AnimatorMemory* memory = CompactAnimatorMemoryTree(*small->GetEvaluationState().m_Memory, live, smallSize);
    ASSERT_TRUE(bigFrame && memory);
    ASSERT_GT(bigSize, smallSize);
    const std::vector<uint8_t> before = BlobOf(*memory);
    ControllerMemory* controller = memory->m_ControllerMemory.Get();
    int32_t size = int32_t(smallSize);
    // Refused: the old block, its size and its controller memory stay as they were.
    live.refuse = true;
    EXPECT_FALSE(RewriteAnimatorMemory(memory, controller, size, *bigFrame, bigSize, live));
    EXPECT_EQ(size, int32_t(smallSize));
    EXPECT_EQ(controller, memory->m_ControllerMemory.Get());
    EXPECT_EQ(BlobOf(*memory), before);
    // Granted: a new block of the frame's size, the old one given back.
    live.refuse = false;
    AnimatorMemory* old = memory;
    EXPECT_TRUE(RewriteAnimatorMemory(memory, controller, size, *bigFrame, bigSize, live));
    EXPECT_EQ(size, int32_t(bigSize));
    EXPECT_EQ(live.m_Live.count(old), 0u);
    EXPECT_EQ(controller->m_LayerCount, 3u);
    EXPECT_EQ(controller, memory->m_ControllerMemory.Get());
    live.Deallocate(memory);
    live.Deallocate(bigFrame);
    EXPECT_TRUE(live.m_Live.empty());
}
} // namespace RecorderTests

// ------------------------------------------------------------------------- the human animator

namespace RecorderTests
{
// The humanoid rig walking; its memory carries a human pose per layer besides the generic records.
struct HumanRecorderScene
{
    HumanRecorderScene()
    {
        animator = s.scene.AddAnimator(s.rig, s.avatar, s.controller);
        if (animator)
            animator->SetApplyRootMotion(false);
    }
    void Step(int frames, float delta = 1.0f / 60.0f)
    {
        for (int i = 0; i < frames; ++i)
            animator->Update(delta);
    }
    // Every bone's local position and rotation as written, bit for bit.
    std::vector<float> WrittenPose() const
    {
        std::vector<float> out;
        for (GameObject* g : s.bones)
        {
            if (!g)
                continue;
            const Vector3f p = g->GetTransformPtr()->GetLocalPosition();
            const Quaternionf q = g->GetTransformPtr()->GetLocalRotation();
            out.insert(out.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
        }
        return out;
    }
    HumanoidScene s;
    Animator* animator = nullptr;
};

TEST(HumanAnimatorMemoryBlob, TheWrittenBlobReadInPlaceEqualsTheLiveTreeWithItsHumanPoses)
{
    HumanRecorderScene t;
    ASSERT_NE(t.animator, nullptr);
    ASSERT_TRUE(t.animator->IsInitialized());
    t.Step(5);
    AnimatorMemory& live = *t.animator->GetEvaluationState().m_Memory;
    ControllerMemory& controller = *live.m_ControllerMemory.Get();
    ASSERT_GE(controller.m_LayerCount, 1u);
    // A distinctive frozen human pose, so that a pose left out or copied short shows.
    Kinemor::HumanPose* pose = controller.m_InteruptedTransitionsBlendingStateArray.Get()[0].m_HumanPoseBlending.Get();
    ASSERT_NE(pose, nullptr) << "a human animator keeps a human pose per layer";
    for (size_t i = 0; i < Kinemor::kHumanBodyDoFCount; ++i)
        pose->m_DoFArray[i] = 0.01f * float(i + 1);
    pose->m_RootX.t = Kinemor::float4(0.5f, 1.25f, -2.0f, 0.0f);
    pose->m_GoalArray[2].m_WeightT = 0.75f;
    pose->m_LookAtWeight = Kinemor::float4(0.25f, 0.5f, 0.125f, 1.0f);
    pose->m_RightHandPose.m_Grab = 0.375f;
    ExpectTheBlobReadsInPlace(live);
}

TEST(HumanAnimatorMemoryBlob, ACompactedHumanoidEvaluatesBitForBitLikeItsUncompactedTwin)
{
    HumanRecorderScene compacted, twin;
    ASSERT_TRUE(compacted.animator && twin.animator);
    compacted.Step(3);
    twin.Step(3);
    ExpectCompactedLikeItsTwin(
        compacted, twin, [](HumanRecorderScene& t) { return t.WrittenPose(); }, [](int) {});
}

TEST(HumanAnimatorRecorder, PlaybackReproducesTheHumanoidsRecordedPoses)
{
    HumanRecorderScene t;
    ASSERT_NE(t.animator, nullptr);
    t.animator->StartRecording(0);
    ASSERT_EQ(t.animator->GetRecorderMode(), Animator::kRecorderRecording);
    const auto pose = [&] { return t.WrittenPose(); };
    const std::vector<std::vector<float>> recorded = RecordFrames(t, 60, pose);
    t.animator->StopRecording();
    t.animator->StartPlayback();
    ExpectPlaybackAtFrames(t, {0, 15, 30, 15}, recorded, pose);
    // The walk moves the leg between the frames compared, so equal poses are the recording's.
    EXPECT_NE(recorded[0], recorded[30]);
    t.animator->StopPlayback();
    EXPECT_EQ(t.animator->GetRecorderMode(), Animator::kRecorderOff);
}
} // namespace RecorderTests
