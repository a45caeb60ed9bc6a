// The passes and conversions the animator's evaluation jobs run every frame allocate nothing: with
// the memory manager counting live blocks, no label's count moves while they run.

#include "Runtime/Animator/Kinemor/AxesSetup.h"
#include "Runtime/Animator/Kinemor/MuscleSpace.h"
#include "Runtime/Animator/Kinemor/Skeleton.h"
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
} // namespace KinemorAllocationTests
