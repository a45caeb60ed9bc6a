// A constant skeleton read by many worker jobs at once: eight threads compose one shared skeleton
// and local pose into poses of their own. Run under ThreadSanitizer: reading a blob must write
// nothing (no cached addresses refreshed on resolution), and every result must be bitwise the
// single-thread one.

#include "Runtime/Animator/Kinemor/Skeleton.h"
#include "Runtime/Animator/Kinemor/Tests/KinemorTestSupport.h"
#include "Runtime/Animator/Kinemor/Tests/ThreadStartSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace SkeletonSharingTests
{
using namespace Kinemor;
using namespace KinemorTestSupport;

TEST(KinemorSkeletonSharing, EightThreadsComposeOneSharedSkeleton)
{
    const size_t count = 60;
    const int threads = 8;
    const int rounds = 10000;
    std::mt19937 rng(8177);
    const TestSkeleton skeleton(RandomParents(rng, count));
    TestPose local(count);
    FillRandomPose(rng, local);
    const TestPose& shared = local;
    TestPose reference(count);
    PoseLocalToGlobal(skeleton, shared, reference);

    std::atomic<int> mismatches(0);
    RunThreadsTogether(threads, [&](int) {
        TestPose global(count);
        for (int r = 0; r < rounds; ++r)
        {
            PoseLocalToGlobal(skeleton, shared, global);
            for (size_t i = 0; i < count; ++i)
            {
                if (!BitwiseEqual(global[i], reference[i]))
                    mismatches.fetch_add(1);
            }
            // Start the next round from other values, so a stale result cannot pass.
            global[count - 1] = xform();
        }
    });
    EXPECT_EQ(mismatches.load(), 0);
}
} // namespace SkeletonSharingTests
