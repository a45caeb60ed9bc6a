// The passes and conversions the animator's evaluation jobs run every frame allocate nothing: with
// the memory manager counting live blocks, no label's count moves while they run.

#include "Runtime/Animator/Kinemor/AxesSetup.h"
#include "Runtime/Animator/Kinemor/HumanPoseArithmetic.h"
#include "Runtime/Animator/Kinemor/HumanRetarget.h"
#include "Runtime/Animator/Kinemor/HumanSkeleton.h"
#include "Runtime/Animator/Kinemor/MuscleSpace.h"
#include "Runtime/Animator/Kinemor/Skeleton.h"
#include "Runtime/Animator/Kinemor/TestSupport/SupportHumanoid.h"
#include "Runtime/Animator/Kinemor/Tests/HumanPoseTestSupport.h"
#include "Runtime/Animator/Kinemor/Tests/KinemorTestSupport.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <gtest/gtest.h>

#include <array>
#include <random>

namespace KinemorAllocationTests
{
using namespace Kinemor;
using namespace KinemorTestSupport;

// Live blocks of every label (and the shared count of the custom labels) at one moment.
struct LiveCounts
{
    std::array<int64_t, kMemLabelCount + 1> counts;
    LiveCounts()
    {
        for (int label = 0; label <= kMemLabelCount; ++label)
            counts[label] = GetMemoryManager().GetLiveAllocationCount(static_cast<MemoryLabel>(label));
    }
};

TEST(KinemorAllocation, PassesAndConversionsAllocateNothing)
{
    const size_t count = 24;
    std::mt19937 rng(9177);
    std::vector<int32_t> axesIds(count);
    for (size_t i = 0; i < count; ++i)
        axesIds[i] = static_cast<int32_t>(i % 3 == 0 ? -1 : i);
    TestSkeleton skeleton(RandomParents(rng, count), {}, axesIds, count);
    TestSkeleton other(RandomParents(rng, count));
    for (size_t i = 0; i < count; ++i)
        skeleton.axes(i).m_Type = static_cast<int32_t>(i % 4);
    TestPose local(count), global(count), work(count), copy(count);
    FillRandomPose(rng, local);
    std::vector<int32_t> map(count), inverse(count);
    HumanAxesDefault description;
    description.m_ReferenceAxis = float4(0, 0, 1, 0);

    GetMemoryManager().SetLiveAllocationCounting(true);
    const LiveCounts before;
    for (int round = 0; round < 3; ++round)
    {
        PoseLocalToGlobal(skeleton, local, global);
        PoseGlobalToLocal(skeleton, global, work);
        ChainLocalToGlobal(skeleton, local, work, static_cast<int32_t>(count - 1), -1);
        ChainGlobalToLocal(skeleton, global, work, static_cast<int32_t>(count - 1), -1);
        ChainLocalToGlobalRotation(skeleton, local, work, static_cast<int32_t>(count - 1), 0);
        ChainGlobalToLocalRotation(skeleton, global, work, static_cast<int32_t>(count - 1), 0);
        CopySkeletonPose(local, copy);
        CopyPoseByNodeID(skeleton, local, other, copy);
        MapSkeletonIndices(map.data(), skeleton, other);
        InvertIndexMap(inverse.data(), map.data(), skeleton, other);
        ScatterSkeletonPose(local, copy, static_cast<uint32_t>(count), map.data());
        (void)FindIndexInArray(skeleton, 105);
        for (size_t i = 0; i < count; ++i)
        {
            const int32_t node = static_cast<int32_t>(i);
            float4 values;
            NodeRotationToMuscles(values, skeleton, local, node);
            MusclesToNodeRotation(skeleton, work, values, node);
            float4 b = work[i].q;
            SwingWithTwistOf(skeleton, local[i].q, b, node);
            (void)BuildNodeAxes(skeleton, global, description, node, i + 1 < count ? node + 1 : -1, round == 1, 1.0f);
        }
    }
    const LiveCounts after;
    GetMemoryManager().SetLiveAllocationCounting(false);
    for (int label = 0; label <= kMemLabelCount; ++label)
        EXPECT_EQ(after.counts[label], before.counts[label]) << GetMemoryLabelName(static_cast<MemoryLabel>(label));
}
TEST(KinemorAllocation, ASkeletonFromAnAllocatorIsNotAskedAgainByThePasses)
{
    CountingAllocator allocator;
    Skeleton* skeleton = NewSkeleton(6, 2, allocator);
    ASSERT_NE(skeleton, nullptr);
    const int32_t parents[] = {-1, 0, 1, 1, 3, 4};
    for (uint32_t i = 0; i < 6; ++i)
    {
        skeleton->m_Node[i].m_ParentId = parents[i];
        skeleton->m_ID[i] = 10 + i;
    }
    skeleton->m_Node[2].m_AxesId = 0;
    skeleton->m_Node[5].m_AxesId = 1;
    SkeletonPose* local = NewSkeletonPose(*skeleton, allocator);
    SkeletonPose* global = NewSkeletonPose(*skeleton, allocator);
    ASSERT_TRUE(local && global);
    for (uint32_t i = 0; i < 6; ++i)
        local->m_X[i].t = float4(0.5f * i, 1.0f, 0.0f, 0.0f);
    const int callsAfterSetUp = allocator.calls();

    GetMemoryManager().SetLiveAllocationCounting(true);
    const LiveCounts before;
    PoseLocalToGlobal(*skeleton, *local, *global);
    PoseGlobalToLocal(*skeleton, *global, *local);
    ChainLocalToGlobal(*skeleton, *local, *global, 5, -1);
    ChainGlobalToLocal(*skeleton, *global, *local, 5, 1);
    HumanAxesDefault description;
    description.m_ReferenceAxis = float4(0, 0, 1, 0);
    EXPECT_TRUE(BuildNodeAxes(*skeleton, *global, description, 2, 3, true, 1.0f));
    float4 values;
    NodeRotationToMuscles(values, *skeleton, *local, 2);
    MusclesToNodeRotation(*skeleton, *local, values, 5);
    const LiveCounts after;
    GetMemoryManager().SetLiveAllocationCounting(false);

    EXPECT_EQ(allocator.calls(), callsAfterSetUp);
    for (int label = 0; label <= kMemLabelCount; ++label)
        EXPECT_EQ(after.counts[label], before.counts[label]) << GetMemoryLabelName(static_cast<MemoryLabel>(label));
    DeleteSkeletonPose(global, allocator);
    DeleteSkeletonPose(local, allocator);
    allocator.Deallocate(skeleton->m_AxesArray.Get());
    allocator.Deallocate(skeleton->m_ID.Get());
    allocator.Deallocate(skeleton->m_Node.Get());
    allocator.Deallocate(skeleton);
}

// The human pose operations and the retargeting, as an evaluation job runs them per avatar.
TEST(KinemorAllocation, HumanPoseOperationsAllocateNothing)
{
    HumanoidTestSupport::SupportHumanoid humanoid;
    ASSERT_TRUE(humanoid.RunBuilderSequence());
    const Human& human = *humanoid.human;
    std::mt19937 rng(186);
    HumanPose a, b, out, work;
    HumanPoseTestSupport::RandomPose(a, rng, false);
    HumanPoseTestSupport::RandomPose(b, rng, false);
    HumanPoseMask mask;
    FullHumanPoseMask(mask);
    std::vector<xform> local(HumanoidTestSupport::kHumanoidNodeCount), global(local.size());
    SkeletonPose localPose, globalPose;
    localPose.m_Count = globalPose.m_Count = static_cast<uint32_t>(local.size());
    localPose.m_X.Set(local.data());
    globalPose.m_X.Set(global.data());

    GetMemoryManager().SetLiveAllocationCounting(true);
    const LiveCounts before;
    for (int round = 0; round < 3; ++round)
    {
        HumanPoseAdd(out, a, b);
        HumanPoseSub(out, out, b);
        HumanPoseWeight(out, out, 0.5f);
        HumanPoseMirror(out);
        const HumanPose* poses[] = {&a, &b, &out};
        const float weights[] = {0.2f, 0.3f, 0.4f};
        HumanPoseBlend(work, poses, weights, 3);
        HumanPoseBlendOverride(work, a, 0.4f, mask);
        HumanPoseBlendAdditive(work, b, 0.4f, mask);
        HumanPoseFoldMissingBones(human, work);
        HumanPoseToSkeletonRotations(human, work, localPose);
        float4 q;
        RotationToAxesFrame(q, human, 3, a.m_RootX.q);
        RotationFromAxesFrame(q, human, 3, q);
        RetargetHumanPoseToSkeleton(human, a, round == 1 ? &b : nullptr, b.m_RootX, out, localPose, globalPose);
    }
    const LiveCounts after;
    GetMemoryManager().SetLiveAllocationCounting(false);
    for (int label = 0; label <= kMemLabelCount; ++label)
        EXPECT_EQ(after.counts[label], before.counts[label]) << GetMemoryLabelName(static_cast<MemoryLabel>(label));
}
} // namespace KinemorAllocationTests
