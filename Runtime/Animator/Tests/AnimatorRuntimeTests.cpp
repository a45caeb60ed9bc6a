// The animator's runtime records: the set's sizes from the controller's blend trees, the assembled
// avatar constant's index arrays, the records' initial values, what an output holds per avatar,
// the blend-tree durations, and the life of every record: all given back through the allocator that
// made them, and nothing kept when any allocation is refused.

#include "Runtime/Animator/Kinemor/Human.h"
#include "Runtime/Animator/Kinemor/Tests/KinemorTestSupport.h"
#include "Runtime/Animator/Tests/ControllerTestSupport.h"
#include "Runtime/Animator/Tests/RuntimeTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{
using namespace Kinemor;
using Kinemor::memory::ChainedAllocator;
using KinemorTestSupport::CountingAllocator;


// ------------------------------------------------------------------------------ set sizes

struct SizeCase
{
    const char* name;
    std::vector<std::vector<TreeNode>> states;
    uint32_t expected;
};

class AnimationSetSizes : public ::testing::TestWithParam<SizeCase>
{
};

TEST_P(AnimationSetSizes, MaxBlendedClipsIsTwiceTheLargestTreeAndAtLeastTwo)
{
    const SizeCase& c = GetParam();
    HandController controller(c.states, {{0, 0, 1.0f, false}});
    CountingAllocator allocator;
    AnimationSet* set = CreateAnimationSet(*controller.constant, allocator);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->m_MaxBlendedClipCount, c.expected);
    EXPECT_EQ(set->m_LayerCount, 1u);
    EXPECT_EQ(set->m_ParameterCount, 1u);
    EXPECT_EQ(set->m_ParameterRemap[0], -1);
    EXPECT_EQ(set->m_GravityWeightIndex, -1);
    EXPECT_EQ(set->m_IntegerStride, -1);
    DestroyAnimationSet(set, allocator);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AnimationSetSizes,
    ::testing::Values(
        SizeCase{"SingleClips", {Leaf(0), Leaf(1), Leaf(2)}, 2},
        SizeCase{"TwoDimensionalFive",
                 {Leaf(0),
                  {TreeNode{kBlendFreeformCartesian, {1, 2, 3, 4, 5}, kNone}, TreeNode{0, {}, 1}, TreeNode{0, {}, 2},
                   TreeNode{0, {}, 3}, TreeNode{0, {}, 4}, TreeNode{0, {}, 5}}},
                 10},
        // 1D over children of 1, 3 and 1 leaves: neighbours 1 + 3 = 4.
        SizeCase{"OneDimensionalNeighbours",
                 {{TreeNode{kBlend1d, {1, 2, 6}, kNone}, TreeNode{0, {}, 0},
                   TreeNode{kBlendSimpleDirectional, {3, 4, 5}, kNone}, TreeNode{0, {}, 1}, TreeNode{0, {}, 2},
                   TreeNode{0, {}, 3}, TreeNode{0, {}, 4}}},
                 8}),
    [](const ::testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.name); });

TEST(AnimationSetSizes, ZeroLayersGiveNullListsAndTwo)
{
    HandController controller({Leaf(0)}, {});
    CountingAllocator allocator;
    AnimationSet* set = CreateAnimationSet(*controller.constant, allocator);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->m_MaxBlendedClipCount, 2u);
    EXPECT_EQ(set->m_ClipCount, nullptr);
    EXPECT_EQ(set->m_ClipArray, nullptr);
    DestroyAnimationSet(set, allocator);
}

TEST(AnimationSetSizes, ClipSlotsFollowTheLayersMotionSets)
{
    ControllerSource source;
    CountingAllocator allocator;
    AnimationSet* set = CreateAnimationSet(*source.constant, allocator);
    ASSERT_NE(set, nullptr);
    // Base: Idle 1, Walk 2, Run 1, Jump 1; Upper: 3; Synced: 4 single leaves.
    EXPECT_EQ(set->m_ClipCount[0], 5u);
    EXPECT_EQ(set->m_ClipCount[1], 3u);
    EXPECT_EQ(set->m_ClipCount[2], 4u);
    EXPECT_EQ(set->m_MaxBlendedClipCount, 4u);
    for (uint32_t c = 0; c < 5; ++c)
    {
        EXPECT_EQ(set->m_ClipArray[0][c].m_Clip, nullptr);
        EXPECT_EQ(set->m_ClipArray[0][c].m_ClipIndex, -1);
        EXPECT_EQ(set->m_ClipArray[0][c].m_FloatBindings, nullptr);
    }
    DestroyAnimationSet(set, allocator);
}

// ------------------------------------------------------------------------------ avatar constant

class AssembledAvatar : public ::testing::Test
{
protected:
    Skeleton* MakeSkeleton(std::vector<uint32_t> ids)
    {
        Skeleton* s = NewSkeleton(uint32_t(ids.size()), 0, m_Parts);
        for (size_t i = 0; i < ids.size(); ++i)
        {
            s->m_ID.Get()[i] = ids[i];
            s->m_Node.Get()[i].m_ParentId = int32_t(i) - 1;
        }
        return s;
    }

    ChainedAllocator m_Parts;
};

TEST_F(AssembledAvatar, AHumanNodeTheAvatarLacksMapsToMinusOneAndNothingPointsAtIt)
{
    Skeleton* avatar = MakeSkeleton({10, 20, 30, 40});
    Skeleton* human = MakeSkeleton({20, 99, 10});
    Human* h = CreateHuman(human, NewSkeletonPose(*human, m_Parts), 0, 0, m_Parts);
    CountingAllocator allocator;
    AvatarConstant* constant =
        CreateAvatarConstant(avatar, nullptr, nullptr, h, MakeSkeleton({20}), 1, xform(), allocator);
    ASSERT_NE(constant, nullptr);
    ASSERT_EQ(constant->m_HumanSkeletonIndexCount, 3u);
    EXPECT_EQ(std::vector<int32_t>(constant->m_HumanSkeletonIndexArray.Get(),
                                   constant->m_HumanSkeletonIndexArray.Get() + 3),
              (std::vector<int32_t>{1, -1, 0}));
    ASSERT_EQ(constant->m_HumanSkeletonReverseIndexCount, 4u);
    EXPECT_EQ(std::vector<int32_t>(constant->m_HumanSkeletonReverseIndexArray.Get(),
                                   constant->m_HumanSkeletonReverseIndexArray.Get() + 4),
              (std::vector<int32_t>{2, 0, -1, -1}));
    // With a human, the root-motion index given is kept but its index array is not built.
    EXPECT_EQ(constant->m_RootMotionBoneIndex, 1);
    EXPECT_EQ(constant->m_RootMotionSkeletonIndexCount, 0u);
    EXPECT_EQ(constant->m_RootMotionSkeletonIndexArray.Get(), nullptr);
    EXPECT_EQ(constant->m_Human.Get(), h);
    DestroyAvatarConstant(constant, allocator);
}

TEST_F(AssembledAvatar, AGenericRootMotionAvatarMapsTheMotionSkeleton)
{
    Skeleton* avatar = MakeSkeleton({10, 20, 30});
    const xform x(float4(1, 2, 3, 0), float4(0, 0, 0, 1), float4(2, 2, 2, 1));
    CountingAllocator allocator;
    AvatarConstant* constant =
        CreateAvatarConstant(avatar, nullptr, nullptr, nullptr, MakeSkeleton({10, 30, 77}), 2, x, allocator);
    ASSERT_NE(constant, nullptr);
    ASSERT_EQ(constant->m_RootMotionSkeletonIndexCount, 3u);
    const int32_t* index = constant->m_RootMotionSkeletonIndexArray.Get();
    EXPECT_EQ(std::vector<int32_t>(index, index + 3), (std::vector<int32_t>{0, 2, -1}));
    EXPECT_EQ(constant->m_HumanSkeletonIndexCount, 0u);
    EXPECT_EQ(constant->m_RootMotionBoneX.s.x, 2.0f);
    DestroyAvatarConstant(constant, allocator);
}

TEST_F(AssembledAvatar, NoArgumentsMakeTheEmptyConstant)
{
    CountingAllocator allocator;
    AvatarConstant* constant = CreateAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1, xform(), allocator);
    ASSERT_NE(constant, nullptr);
    EXPECT_EQ(constant->m_AvatarSkeleton.Get(), nullptr);
    EXPECT_EQ(constant->m_RootMotionBoneIndex, -1);
    EXPECT_EQ(constant->m_RootMotionBoneX.q.w, 1.0f);
    EXPECT_EQ(constant->m_HumanSkeletonIndexCount + constant->m_RootMotionSkeletonIndexCount, 0u);
    EXPECT_FALSE(AvatarHasMotion(*constant));
    EXPECT_EQ(allocator.allocations, 1);
    DestroyAvatarConstant(constant, allocator);
}

// ------------------------------------------------------------------------------ initial values

TEST(AnimatorRecords, FreshRecordsHoldTheirInitialValues)
{
    RuntimeAvatarSource avatar(RuntimeAvatar::kNone);
    CountingAllocator allocator;
    AnimatorInput* input = CreateAnimatorInput(*avatar.constant, allocator);
    AnimatorMemory* memory = CreateAnimatorMemory(*avatar.constant, allocator);
    ASSERT_TRUE(input && memory);
    EXPECT_EQ(input->m_GotoStateInfos, nullptr);
    EXPECT_EQ(input->m_TargetIndex, -1);
    EXPECT_EQ(input->m_TargetNormalizedTime, 1.0f);
    EXPECT_EQ(input->m_FeetPivotWeight, 1.0f);
    EXPECT_FALSE(input->m_StabilizeFeet);
    EXPECT_EQ(memory->m_ControllerMemory.Get(), nullptr);
    for (const xform* x : {&memory->m_AvatarX, &memory->m_LeftFootX, &memory->m_RightFootX})
    {
        EXPECT_EQ(x->q.w, 1.0f);
        EXPECT_EQ(x->s.x, 1.0f);
        EXPECT_EQ(x->t.x, 0.0f);
    }
    EXPECT_EQ(memory->m_PivotWeight, 0.5f);
    EXPECT_TRUE(memory->m_FirstEval);
    EXPECT_FALSE(memory->m_SkeletonPoseOutputReady);
    DestroyAnimatorInput(input, allocator);
    DestroyAnimatorMemory(memory, allocator);

    const EvaluatedClip clip;
    EXPECT_EQ(clip.m_ClipIndex, -1);
    EXPECT_EQ(clip.m_LayerIndex, -1);
    EXPECT_EQ(clip.m_Weight + clip.m_StartTime + clip.m_EndTime, 0.0f);
    EXPECT_FALSE(clip.m_Backwards);
}

ValueArrayConstant* DynamicValues(memory::Allocator& allocator)
{
    const uint32_t types[] = {kFloatType, kPositionType, kQuaternionType, kScaleType, kInt32Type};
    return CreateValueArrayConstant(types, 5, allocator);
}

TEST(AnimatorRecords, ControllerMemoryStartsFromTheLayersWeightsAndTheDefaults)
{
    ControllerSource source;
    ChainedAllocator parts;
    RuntimeAvatarSource avatar(RuntimeAvatar::kGeneric);
    AnimationSet* set = CreateAnimationSet(*source.constant, parts);
    ValueArrayConstant* dynamic = DynamicValues(parts);
    CountingAllocator allocator;
    ControllerMemory* memory = CreateControllerMemory(*source.constant, *avatar.constant, *set, *dynamic, allocator);
    ASSERT_NE(memory, nullptr);
    ASSERT_EQ(memory->m_LayerCount, 3u);
    EXPECT_EQ(memory->m_LayerWeights.Get()[0], 1.0f);
    EXPECT_EQ(memory->m_LayerWeights.Get()[1], 0.5f);
    const ValueArray& values = *memory->m_Values.Get();
    EXPECT_EQ(values.m_FloatValues.Get()[0], 0.5f);
    EXPECT_EQ(values.m_IntValues.Get()[0], 3);
    EXPECT_TRUE(values.m_BoolValues.Get()[1]);
    EXPECT_EQ(memory->m_StateMachineCount, 2u);
    for (uint32_t s = 0; s < 2; ++s)
        EXPECT_NE(memory->m_StateMachineMemory.Get()[s].Get(), nullptr);
    // A generic avatar without root motion: no motion records in the blending states.
    const BlendingState& blending = memory->m_InteruptedTransitionsBlendingStateArray.Get()[0];
    EXPECT_NE(blending.m_DynamicValuesBlending.Get(), nullptr);
    EXPECT_NE(blending.m_DynamicValuesBlendingMask.Get(), nullptr);
    EXPECT_EQ(blending.m_MotionBlending.Get(), nullptr);
    EXPECT_EQ(blending.m_HumanPoseBlending.Get(), nullptr);
    DestroyControllerMemory(memory, allocator);
}

// Defaults laid out differently from the parameters: each part copies the shorter count.
TEST(AnimatorRecords, TheDefaultsCopyStopsAtTheShorterList)
{
    for (uint32_t defaultsCount : {1u, 3u})
    {
        ChainedAllocator parts;
        HandController controller({Leaf(0)}, {{0, 0, 1.0f, false}});
        ValueArrayConstant* parameters = CreateValueArrayConstantOfType(kFloatType, 2, parts);
        ValueArrayConstant* layout = CreateValueArrayConstantOfType(kFloatType, defaultsCount, parts);
        ValueArray* defaults = CreateValueArray(*layout, parts);
        for (uint32_t i = 0; i < defaultsCount; ++i)
            defaults->m_FloatValues.Get()[i] = 7.0f + float(i);
        controller.constant->m_Values.Set(parameters);
        controller.constant->m_DefaultValues.Set(defaults);
        RuntimeAvatarSource avatar(RuntimeAvatar::kNone);
        AnimationSet* set = CreateAnimationSet(*controller.constant, parts);
        CountingAllocator allocator;
        ControllerMemory* memory =
            CreateControllerMemory(*controller.constant, *avatar.constant, *set, *DynamicValues(parts), allocator);
        ASSERT_NE(memory, nullptr);
        const ValueArray& values = *memory->m_Values.Get();
        ASSERT_EQ(values.m_FloatCount, 2u);
        EXPECT_EQ(values.m_FloatValues.Get()[0], 7.0f);
        EXPECT_EQ(values.m_FloatValues.Get()[1], defaultsCount > 1 ? 8.0f : 0.0f) << defaultsCount;
        DestroyControllerMemory(memory, allocator);
    }
}

// ------------------------------------------------------------------------------ records per avatar

struct AvatarCase
{
    const char* name;
    RuntimeAvatar kind;
    bool hierarchy;
    bool skeletonPose, motion, humanPoses, scratchHumanPoses, scratchRootPoses;
};

class AnimatorRecordsByAvatar : public ::testing::TestWithParam<AvatarCase>
{
};

TEST_P(AnimatorRecordsByAvatar, OutputAndScratchHoldWhatTheAvatarNeeds)
{
    const AvatarCase& c = GetParam();
    RuntimeAvatarSource avatar(c.kind);
    CountingAllocator allocator;
    AnimatorOutput* output = CreateAnimatorOutput(*avatar.constant, c.hierarchy, allocator);
    AnimatorScratch* scratch = CreateAnimatorScratch(*avatar.constant, allocator);
    ASSERT_TRUE(output && scratch);
    EXPECT_EQ(output->m_SkeletonPose != nullptr, c.skeletonPose);
    EXPECT_EQ(output->m_Motion != nullptr, c.motion);
    EXPECT_EQ(output->m_HumanPose != nullptr && output->m_BodyHumanPose != nullptr, c.humanPoses);
    if (output->m_Motion)
    {
        EXPECT_EQ(output->m_Motion->m_GravityWeight, 0.0f);
        EXPECT_EQ(output->m_Motion->m_TargetX.q.w, 1.0f);
    }
    EXPECT_EQ(scratch->m_HumanLocalPose != nullptr && scratch->m_HumanGlobalPose != nullptr &&
                  scratch->m_IKWorkPose != nullptr && scratch->m_HumanPose != nullptr,
              c.scratchHumanPoses);
    EXPECT_EQ(scratch->m_RootMotionLocalPose != nullptr && scratch->m_RootMotionGlobalPose != nullptr,
              c.scratchRootPoses);
    EXPECT_EQ(scratch->m_NextAvatarX.q.w, 1.0f);
    EXPECT_FALSE(scratch->m_IKOnFeet);
    DestroyAnimatorOutput(output, allocator);
    DestroyAnimatorScratch(scratch, allocator);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AnimatorRecordsByAvatar,
    ::testing::Values(AvatarCase{"None", RuntimeAvatar::kNone, false, false, false, false, false, false},
                      AvatarCase{"GenericWithHierarchy", RuntimeAvatar::kGeneric, true, false, false, false, false,
                                 false},
                      AvatarCase{"GenericWithoutHierarchy", RuntimeAvatar::kGeneric, false, true, false, false, false,
                                 false},
                      AvatarCase{"RootMotionWithHierarchy", RuntimeAvatar::kGenericRootMotion, true, false, true,
                                 false, false, true},
                      AvatarCase{"HumanWithHierarchy", RuntimeAvatar::kHuman, true, true, true, true, true, false}),
    [](const ::testing::TestParamInfo<AvatarCase>& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------------------ durations

TEST(BlendTreeDurations, EachLeafTakesItsClipsLengthAndZeroWithoutClip)
{
    // State 0: one clip; state 1: a 1D node over two leaves. A second layer plays no machine.
    HandController controller({Leaf(0), {TreeNode{kBlend1d, {1, 2}, kNone}, TreeNode{0, {}, 1}, TreeNode{0, {}, 2}}},
                              {{0, 0, 1.0f, false}, {kNoStateMachine, 0, 1.0f, false}});
    ChainedAllocator parts;
    AnimationSet* set = CreateAnimationSet(*controller.constant, parts);
    ASSERT_EQ(set->m_ClipCount[0], 3u);
    EXPECT_EQ(set->m_ClipCount[1], 0u);
    ClipMuscleConstant* clips[2] = {memory::New<ClipMuscleConstant>(parts), memory::New<ClipMuscleConstant>(parts)};
    clips[0]->m_StartTime = 0.5f;
    clips[0]->m_StopTime = 2.0f;
    clips[1]->m_StartTime = 0.0f;
    clips[1]->m_StopTime = 0.75f;
    set->m_ClipArray[0][0].m_Clip = clips[0];
    set->m_ClipArray[0][2].m_Clip = clips[1]; // the tree's first leaf (slot 1) has no clip
    RuntimeAvatarSource avatar(RuntimeAvatar::kNone);
    CountingAllocator allocator;
    ControllerMemory* memory =
        CreateControllerMemory(*controller.constant, *avatar.constant, *set, *DynamicValues(parts), allocator);
    ASSERT_NE(memory, nullptr);
    InitializeBlendTreeDurations(*controller.constant, *set, *memory);
    const StateMachineConstant& machine = *controller.constant->m_StateMachineArray.Get()[0].Get();
    StateMachineMemory& machineMemory = *memory->m_StateMachineMemory.Get()[0].Get();
    auto durations = [&](uint32_t s) {
        const StateConstant& state = *machine.m_StateConstantArray.Get()[s].Get();
        BlendTreeMemory* tree = GetStateBlendTreeMemory(state, *machineMemory.m_StateMemoryArray.Get()[s].Get(), 0);
        return std::vector<float>(tree->m_NodeDurationArray.Get(), tree->m_NodeDurationArray.Get() + tree->m_NodeCount);
    };
    EXPECT_EQ(durations(0), (std::vector<float>{1.5f}));
    EXPECT_EQ(durations(1), (std::vector<float>{0.0f, 0.75f}));
    DestroyControllerMemory(memory, allocator);
}

// ------------------------------------------------------------------------------ lifecycle

// Everything one animator of the three-layer controller holds, made and destroyed in the
// component's order; false when a creator refused (what was made is destroyed).
bool MakeAndDestroyAnimator(const AvatarConstant& avatar, const ControllerConstant& controller, const AnimationSet& set,
                            const ValueArrayConstant& dynamic, memory::Allocator& allocator)
{
    AnimatorInput* input = CreateAnimatorInput(avatar, allocator);
    AnimatorMemory* memory = CreateAnimatorMemory(avatar, allocator);
    AnimatorScratch* scratch = CreateAnimatorScratch(avatar, allocator);
    AnimatorOutput* output = CreateAnimatorOutput(avatar, true, allocator);
    ControllerMemory* controllerMemory = CreateControllerMemory(controller, avatar, set, dynamic, allocator);
    ControllerScratch* controllerScratch = CreateControllerScratch(controller, avatar, set, dynamic, allocator);
    AnimationSetState* state = CreateAnimationSetState(set, true, allocator);
    const bool gotos = input && CreateGotoStateInfos(*input, controller, allocator);
    ValueArray* values = output ? CreateValueArray(dynamic, allocator) : nullptr;
    const bool ok = input && memory && scratch && output && controllerMemory && controllerScratch && state && gotos &&
                    values;
    if (output)
        output->m_DynamicValues = values;
    DestroyAnimationSetState(state, allocator);
    DestroyControllerScratch(controllerScratch, allocator);
    DestroyControllerMemory(controllerMemory, allocator);
    DestroyAnimatorOutput(output, allocator);
    DestroyAnimatorScratch(scratch, allocator);
    DestroyAnimatorMemory(memory, allocator);
    DestroyAnimatorInput(input, allocator);
    return ok;
}

class AnimatorRecordLife : public ::testing::TestWithParam<RuntimeAvatar>
{
protected:
    void SetUp() override
    {
        m_Set = CreateAnimationSet(*m_Controller.constant, m_Parts);
        m_Dynamic = DynamicValues(m_Parts);
        // Two slots with a clip of three constant curves, so the set state makes clip memories.
        Clip* clip = memory::New<Clip>(m_Parts);
        clip->m_ConstantClip.dataCount = 3;
        clip->m_ConstantClip.data.Set(memory::NewArray<float>(m_Parts, 3));
        ClipMuscleConstant* muscle = memory::New<ClipMuscleConstant>(m_Parts);
        muscle->m_Clip.Set(clip);
        for (AnimationSetEntry* entry : {&m_Set->m_ClipArray[0][0], &m_Set->m_ClipArray[1][2]})
        {
            entry->m_Clip = muscle;
            entry->m_BoundCurveCount = 3;
        }
    }

    ControllerSource m_Controller;
    ChainedAllocator m_Parts;
    AnimationSet* m_Set = nullptr;
    ValueArrayConstant* m_Dynamic = nullptr;
};

TEST_P(AnimatorRecordLife, EveryRecordGoesBackThroughItsAllocator)
{
    RuntimeAvatarSource avatar(GetParam());
    CountingAllocator allocator;
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(MakeAndDestroyAnimator(*avatar.constant, *m_Controller.constant, *m_Set, *m_Dynamic, allocator));
    EXPECT_GT(allocator.allocations, 100 * 30);
    EXPECT_EQ(allocator.live, 0);
}

TEST_P(AnimatorRecordLife, ARefusedAllocationLeavesNothingBehind)
{
    RuntimeAvatarSource avatar(GetParam());
    CountingAllocator counter;
    ASSERT_TRUE(MakeAndDestroyAnimator(*avatar.constant, *m_Controller.constant, *m_Set, *m_Dynamic, counter));
    // Each creator on its own, refused at each of its allocations in turn.
    typedef std::function<bool(memory::Allocator&)> Creator;
    const AvatarConstant& a = *avatar.constant;
    const ControllerConstant& c = *m_Controller.constant;
    const AnimationSet& set = *m_Set;
    const ValueArrayConstant& d = *m_Dynamic;
    const std::vector<std::pair<const char*, Creator>> creators = {
        {"scratch", [&](memory::Allocator& al) { AnimatorScratch* r = CreateAnimatorScratch(a, al); DestroyAnimatorScratch(r, al); return r != nullptr; }},
        {"output", [&](memory::Allocator& al) { AnimatorOutput* r = CreateAnimatorOutput(a, false, al); DestroyAnimatorOutput(r, al); return r != nullptr; }},
        {"controller memory", [&](memory::Allocator& al) { ControllerMemory* r = CreateControllerMemory(c, a, set, d, al); DestroyControllerMemory(r, al); return r != nullptr; }},
        {"controller scratch", [&](memory::Allocator& al) { ControllerScratch* r = CreateControllerScratch(c, a, set, d, al); DestroyControllerScratch(r, al); return r != nullptr; }},
        {"set state", [&](memory::Allocator& al) { AnimationSetState* r = CreateAnimationSetState(set, false, al); DestroyAnimationSetState(r, al); return r != nullptr; }},
        {"set", [&](memory::Allocator& al) { AnimationSet* r = CreateAnimationSet(c, al); DestroyAnimationSet(r, al); return r != nullptr; }},
        {"input", [&](memory::Allocator& al) { AnimatorInput* r = CreateAnimatorInput(a, al); DestroyAnimatorInput(r, al); return r != nullptr; }},
    };
    for (const auto& creator : creators)
    {
        CountingAllocator whole;
        ASSERT_TRUE(creator.second(whole)) << creator.first;
        for (int failAt = 0; failAt < whole.allocations; ++failAt)
        {
            CountingAllocator failing(failAt);
            EXPECT_FALSE(creator.second(failing)) << creator.first << " refused at " << failAt;
            EXPECT_EQ(failing.live, 0) << creator.first << " refused at " << failAt;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Avatars, AnimatorRecordLife,
                         ::testing::Values(RuntimeAvatar::kNone, RuntimeAvatar::kGeneric,
                                           RuntimeAvatar::kGenericRootMotion, RuntimeAvatar::kHuman));
} // namespace
