// Skeletons and skeleton poses: the edge cases of the copies, lookups and passes, properties over
// seeded random skeletons, and a blob relocated beyond 32-bit offsets.

#include "Runtime/Animator/Kinemor/Math/VectorMath.h"
#include "Runtime/Animator/Kinemor/Skeleton.h"
#include "Runtime/Animator/Kinemor/Tests/KinemorTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <random>
#include <string>
#include <sys/mman.h>
#include <vector>

namespace SkeletonTests
{
using namespace Kinemor;
using namespace KinemorTestSupport;

const std::vector<int32_t> kChain5 = {-1, 0, 1, 2, 3};

// A pose whose every transform differs from the others and from what a pass would write.
void FillMarkers(TestPose& pose, float base)
{
    for (size_t i = 0; i < pose.size(); ++i)
    {
        const float v = base + static_cast<float>(i);
        pose[i] = xform(float4(v, -v, 2 * v, 0), float4(0.5f, 0.5f, 0.5f, 0.5f), float4(v, v, v, 1));
    }
}

void FillNonUnitChain(TestPose& local)
{
    const float lengths[] = {1.0f, 0.5f, 2.0f, 1.7f, 0.3f};
    std::mt19937 rng(5);
    for (size_t i = 0; i < local.size(); ++i)
    {
        const float4 q = RandomUnitQuaternion(rng);
        const float k = lengths[i % 5];
        local[i] = xform(float4(0.1f * i, 1.0f, -0.5f, 0.0f), float4(q.x * k, q.y * k, q.z * k, q.w * k),
                         float4(1.0f, 1.5f, 0.75f, 1.0f));
    }
}

::testing::AssertionResult NonRootRotationsAreUnit(const TestPose& pose)
{
    for (size_t i = 1; i < pose.size(); ++i)
    {
        if (std::fabs(Length(pose[i].q) - 1.0f) > 1e-6f)
            return ::testing::AssertionFailure() << "node " << i << " has length " << Length(pose[i].q);
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult Untouched(const TestPose& pose, const TestPose& before, std::vector<size_t> nodes)
{
    for (size_t i : nodes)
    {
        if (!BitwiseEqual(pose[i], before[i]))
            return ::testing::AssertionFailure() << "node " << i << " was written";
    }
    return ::testing::AssertionSuccess();
}

// --- the edge cases, one row each ---------------------------------------------------------------

::testing::AssertionResult OneNodeNonUnitRotation()
{
    TestSkeleton skeleton({-1});
    TestPose local(1), global(1), back(1);
    local[0] = xform(float4(1, 2, 3, 0), float4(0, 0, 0.6f, 0.6f), float4(2, 3, 4, 1));
    PoseLocalToGlobal(skeleton, local, global);
    PoseGlobalToLocal(skeleton, global, back);
    if (!BitwiseEqual(global[0], local[0]) || !BitwiseEqual(back[0], local[0]))
        return ::testing::AssertionFailure() << "the single node was changed";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult ChainRotationsComeOutUnit()
{
    TestSkeleton skeleton(kChain5);
    TestPose local(5), global(5), out(5);
    FillNonUnitChain(local);
    struct Pass
    {
        const char* name;
        void (*run)(const Skeleton&, const TestPose&, TestPose&);
    };
    const Pass passes[] = {
        {"PoseLocalToGlobal", [](const Skeleton& s, const TestPose& in, TestPose& o) { PoseLocalToGlobal(s, in, o); }},
        {"PoseGlobalToLocal", [](const Skeleton& s, const TestPose& in, TestPose& o) { PoseGlobalToLocal(s, in, o); }},
        {"ChainLocalToGlobal",
         [](const Skeleton& s, const TestPose& in, TestPose& o) { ChainLocalToGlobal(s, in, o, 4, -1); }},
        {"ChainGlobalToLocal",
         [](const Skeleton& s, const TestPose& in, TestPose& o) { ChainGlobalToLocal(s, in, o, 4, -1); }},
        {"ChainLocalToGlobalRotation",
         [](const Skeleton& s, const TestPose& in, TestPose& o) { ChainLocalToGlobalRotation(s, in, o, 4, -1); }},
        {"ChainGlobalToLocalRotation",
         [](const Skeleton& s, const TestPose& in, TestPose& o) { ChainGlobalToLocalRotation(s, in, o, 4, -1); }},
    };
    for (const Pass& pass : passes)
    {
        // The input's non-root rotations are not unit, whichever form the pass reads.
        pass.run(skeleton, local, out);
        ::testing::AssertionResult unit = NonRootRotationsAreUnit(out);
        if (!unit)
            return unit << " after " << pass.name;
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult ChainLocalToGlobalStopAtIndex()
{
    TestSkeleton skeleton(kChain5);
    TestPose local(5), global(5), before(5);
    FillNonUnitChain(local);
    FillMarkers(global, 10.0f);
    FillMarkers(before, 10.0f);
    ChainLocalToGlobal(skeleton, local, global, 3, 3);
    if (!NearXform(global[3], mul(before[2], local[3]), 0.0))
        return ::testing::AssertionFailure() << "node 3 is not its parent's current global times its local";
    return Untouched(global, before, {0, 1, 2, 4});
}

::testing::AssertionResult ChainLocalToGlobalFromTheRoot()
{
    TestSkeleton skeleton({-1, 0, 1, 2, 3, 1});
    TestPose local(6), global(6), whole(6), before(6);
    FillNonUnitChain(local);
    FillMarkers(global, 10.0f);
    FillMarkers(before, 10.0f);
    PoseLocalToGlobal(skeleton, local, whole);
    ChainLocalToGlobal(skeleton, local, global, 4, -1);
    for (size_t i = 0; i < 5; ++i)
    {
        if (!BitwiseEqual(global[i], whole[i]))
            return ::testing::AssertionFailure() << "chain node " << i << " differs from the whole-pose pass";
    }
    return Untouched(global, before, {5});
}

::testing::AssertionResult ChainGlobalToLocalStopOffTheChain()
{
    TestSkeleton skeleton({-1, 0, 1, 2, 1});
    TestPose local(5), global(5), expected(5), before(5);
    FillNonUnitChain(local);
    PoseLocalToGlobal(skeleton, local, global);
    PoseGlobalToLocal(skeleton, global, expected);
    FillMarkers(local, 10.0f);
    FillMarkers(before, 10.0f);
    ChainGlobalToLocal(skeleton, global, local, 3, 4);
    for (size_t i = 0; i < 4; ++i)
    {
        if (!BitwiseEqual(local[i], expected[i]))
            return ::testing::AssertionFailure() << "node " << i << " was not converted";
    }
    if (!BitwiseEqual(local[0], global[0]))
        return ::testing::AssertionFailure() << "the root's transform was not copied";
    return Untouched(local, before, {4});
}

::testing::AssertionResult SameTranslationsAndScales(const TestPose& pose, const TestPose& before)
{
    for (size_t i = 0; i < pose.size(); ++i)
    {
        if (std::memcmp(&pose[i].t, &before[i].t, sizeof(float4)) != 0 ||
            std::memcmp(&pose[i].s, &before[i].s, sizeof(float4)) != 0)
            return ::testing::AssertionFailure() << "node " << i << ": translation or scale written";
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult RotationChainsLeaveTranslationAndScale()
{
    TestSkeleton skeleton(kChain5);
    TestPose local(5), global(5), globalBefore(5), local2(5), localBefore(5);
    FillNonUnitChain(local);
    FillMarkers(global, 10.0f);
    FillMarkers(globalBefore, 10.0f);
    ChainLocalToGlobalRotation(skeleton, local, global, 4, 2);
    ::testing::AssertionResult kept = SameTranslationsAndScales(global, globalBefore);
    if (!kept)
        return kept << " (local to global)";
    if (!SameRotation(global[2].q, normalize(qmul(globalBefore[1].q, local[2].q)), 0.0))
        return ::testing::AssertionFailure() << "the chain did not start at stop from its parent's rotation";
    ::testing::AssertionResult above = Untouched(global, globalBefore, {0, 1});
    if (!above)
        return above;

    FillMarkers(local2, 30.0f);
    FillMarkers(localBefore, 30.0f);
    ChainGlobalToLocalRotation(skeleton, global, local2, 4, 3);
    kept = SameTranslationsAndScales(local2, localBefore);
    if (!kept)
        return kept << " (global to local)";
    if (!SameRotation(local2[3].q, normalize(qmul(conj(global[2].q), global[3].q)), 0.0))
        return ::testing::AssertionFailure() << "stop was not converted";
    return Untouched(local2, localBefore, {0, 1, 2});
}

::testing::AssertionResult CopySkeletonPoseCopiesTheSmallerCount()
{
    TestPose five(5), three(3), fiveAgain(5), before(5);
    FillMarkers(five, 1.0f);
    FillMarkers(three, 50.0f);
    CopySkeletonPose(five, three);
    for (size_t i = 0; i < 3; ++i)
    {
        if (!BitwiseEqual(three[i], five[i]))
            return ::testing::AssertionFailure() << "transform " << i << " not copied from five to three";
    }
    FillMarkers(fiveAgain, 80.0f);
    FillMarkers(before, 80.0f);
    CopySkeletonPose(three, fiveAgain);
    for (size_t i = 0; i < 3; ++i)
    {
        if (!BitwiseEqual(fiveAgain[i], five[i]))
            return ::testing::AssertionFailure() << "transform " << i << " not copied from three to five";
    }
    return Untouched(fiveAgain, before, {3, 4});
}

::testing::AssertionResult FindIndexInArrayTakesTheFirst()
{
    TestSkeleton skeleton({-1, 0, 0, 2}, {7, 9, 9, 3});
    TestSkeleton empty({});
    if (FindIndexInArray(skeleton, 9) != 1 || FindIndexInArray(skeleton, 3) != 3 || FindIndexInArray(skeleton, 7) != 0)
        return ::testing::AssertionFailure() << "not the first node with the identifier";
    if (FindIndexInArray(skeleton, 5) != -1 || FindIndexInArray(empty, 7) != -1)
        return ::testing::AssertionFailure() << "a missing identifier was found";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult InvertIndexMapKeepsTheLaterNode()
{
    TestSkeleton from({-1, 0, 0});
    TestSkeleton to({-1, 0, 0, 0});
    const int32_t map[] = {2, -1, 2};
    int32_t out[4] = {55, 55, 55, 55};
    InvertIndexMap(out, map, from, to);
    const int32_t expected[] = {-1, -1, 2, -1};
    for (int i = 0; i < 4; ++i)
    {
        if (out[i] != expected[i])
            return ::testing::AssertionFailure() << "target " << i << " holds " << out[i];
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult CollapsedParentGivesZeroNotInfinity()
{
    // A parent whose global scale collapsed in x (an animated scale of 0): its children's local
    // translations and scales are 0 in that lane, never infinite or NaN.
    TestSkeleton skeleton({-1, 0, 1});
    TestPose global(3), local(3);
    global[0] = xform(float4(0, 0, 0, 0), float4(0, 0, 0, 1), float4(0.0f, 1.0f, 1.0f, 1.0f));
    global[1] = xform(float4(2, 1, 0, 0), float4(0, 0, 0, 1), float4(0.0f, 2.0f, 1.0f, 1.0f));
    global[2] = xform(float4(3, 1, 1, 0), float4(0, 0, 0.6f, 0.8f), float4(0.0f, 2.0f, 3.0f, 1.0f));
    PoseGlobalToLocal(skeleton, global, local);
    for (size_t i = 1; i < 3; ++i)
    {
        for (int k = 0; k < 4; ++k)
        {
            if (!std::isfinite(local[i].t[k]) || !std::isfinite(local[i].s[k]) || !std::isfinite(local[i].q[k]))
                return ::testing::AssertionFailure() << "node " << i << " lane " << k << " is not finite";
        }
        if (local[i].t.x != 0.0f || local[i].s.x != 0.0f)
            return ::testing::AssertionFailure() << "node " << i << " keeps a value in the collapsed lane";
    }
    return Near(local[2].t, float4(0, 0, 1, 0), 1e-6);
}

::testing::AssertionResult NewSkeletonOfNothing()
{
    CountingAllocator allocator;
    Skeleton* skeleton = NewSkeleton(0, 0, allocator);
    if (!skeleton)
        return ::testing::AssertionFailure() << "no skeleton";
    const bool empty = skeleton->m_Count == 0 && skeleton->m_AxesCount == 0 && skeleton->m_Node.IsNull() &&
                       skeleton->m_ID.IsNull() && skeleton->m_AxesArray.IsNull();
    SkeletonPose* pose = NewSkeletonPose(*skeleton, allocator);
    const bool emptyPose = pose && pose->m_Count == 0 && pose->m_X.IsNull();
    DeleteSkeletonPose(pose, allocator);
    allocator.Deallocate(skeleton);
    if (!empty)
        return ::testing::AssertionFailure() << "an array or a count for nothing";
    if (!emptyPose)
        return ::testing::AssertionFailure() << "the empty skeleton's pose is not empty";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult NewSkeletonHoldsDefaults()
{
    CountingAllocator allocator;
    Skeleton* skeleton = NewSkeleton(4, 2, allocator);
    if (!skeleton)
        return ::testing::AssertionFailure() << "no skeleton";
    ::testing::AssertionResult result = ::testing::AssertionSuccess();
    if (skeleton->m_Count != 4 || skeleton->m_AxesCount != 2 || skeleton->m_ID.IsNull())
        result = ::testing::AssertionFailure() << "counts or identifiers missing";
    for (uint32_t i = 0; result && i < 4; ++i)
    {
        if (skeleton->m_Node[i].m_ParentId != -1 || skeleton->m_Node[i].m_AxesId != -1)
            result = ::testing::AssertionFailure() << "node " << i << " is not {-1, -1}";
    }
    const Axes defaults;
    for (uint32_t i = 0; result && i < 2; ++i)
    {
        const Axes& a = skeleton->m_AxesArray[i];
        if (reinterpret_cast<uintptr_t>(&a) % 16 != 0 || std::memcmp(&a.m_Limit, &defaults.m_Limit, sizeof(Limit)) != 0 ||
            a.m_Length != 1.0f || a.m_Type != 3 || std::memcmp(&a.m_PreQ, &defaults.m_PreQ, 3 * sizeof(float4)) != 0)
            result = ::testing::AssertionFailure() << "axes " << i << " is not a default record";
    }
    SkeletonPose* pose = NewSkeletonPose(*skeleton, allocator);
    const xform identity;
    for (uint32_t i = 0; result && i < 4; ++i)
    {
        if (!pose || pose->m_Count != 4 || !BitwiseEqual(pose->m_X[i], identity) ||
            reinterpret_cast<uintptr_t>(&pose->m_X[i]) % 16 != 0)
            result = ::testing::AssertionFailure() << "pose transform " << i << " is not an aligned identity";
    }
    DeleteSkeletonPose(pose, allocator);
    allocator.Deallocate(skeleton->m_AxesArray.Get());
    allocator.Deallocate(skeleton->m_ID.Get());
    allocator.Deallocate(skeleton->m_Node.Get());
    allocator.Deallocate(skeleton);
    return result;
}

struct EdgeCase
{
    const char* name;
    ::testing::AssertionResult (*check)();
};

class KinemorSkeletonEdgeCases : public ::testing::TestWithParam<EdgeCase>
{
};

TEST_P(KinemorSkeletonEdgeCases, Hold) { EXPECT_TRUE(GetParam().check()); }

INSTANTIATE_TEST_SUITE_P(Cases, KinemorSkeletonEdgeCases,
                         ::testing::Values(EdgeCase{"OneNodeNonUnitRotation", &OneNodeNonUnitRotation},
                                           EdgeCase{"ChainRotationsComeOutUnit", &ChainRotationsComeOutUnit},
                                           EdgeCase{"ChainLocalToGlobalStopAtIndex", &ChainLocalToGlobalStopAtIndex},
                                           EdgeCase{"ChainLocalToGlobalFromTheRoot", &ChainLocalToGlobalFromTheRoot},
                                           EdgeCase{"ChainGlobalToLocalStopOffTheChain",
                                                    &ChainGlobalToLocalStopOffTheChain},
                                           EdgeCase{"RotationChainsLeaveTranslationAndScale",
                                                    &RotationChainsLeaveTranslationAndScale},
                                           EdgeCase{"CopySkeletonPoseCopiesTheSmallerCount",
                                                    &CopySkeletonPoseCopiesTheSmallerCount},
                                           EdgeCase{"FindIndexInArrayTakesTheFirst", &FindIndexInArrayTakesTheFirst},
                                           EdgeCase{"InvertIndexMapKeepsTheLaterNode",
                                                    &InvertIndexMapKeepsTheLaterNode},
                                           EdgeCase{"CollapsedParentGivesZeroNotInfinity",
                                                    &CollapsedParentGivesZeroNotInfinity},
                                           EdgeCase{"NewSkeletonOfNothing", &NewSkeletonOfNothing},
                                           EdgeCase{"NewSkeletonHoldsDefaults", &NewSkeletonHoldsDefaults}),
                         [](const ::testing::TestParamInfo<EdgeCase>& info) { return std::string(info.param.name); });

// Every allocation of the creation refused in turn: no skeleton with a count but no array, and
// nothing kept. The record, nodes, identifiers and axes are four allocations; a pose two.
class KinemorSkeletonCreationRefused : public ::testing::TestWithParam<int>
{
};

TEST_P(KinemorSkeletonCreationRefused, GivesNullAndKeepsNothing)
{
    const int failAt = GetParam();
    {
        CountingAllocator allocator(failAt);
        EXPECT_EQ(NewSkeleton(5, 3, allocator), nullptr);
    }
    if (failAt < 2)
    {
        CountingAllocator allocator(failAt);
        TestSkeleton skeleton({-1, 0, 1});
        EXPECT_EQ(NewSkeletonPose(skeleton, allocator), nullptr);
    }
    CountingAllocator none;
    DeleteSkeletonPose(nullptr, none);
    EXPECT_EQ(none.calls(), 0);
}

INSTANTIATE_TEST_SUITE_P(Calls, KinemorSkeletonCreationRefused, ::testing::Values(0, 1, 2, 3));

TEST(KinemorSkeletonCreation, XformAndAxesArraysAreNullForNothing)
{
    CountingAllocator allocator;
    EXPECT_EQ(NewXformArray(allocator, 0), nullptr);
    EXPECT_EQ(NewAxesArray(allocator, 0), nullptr);
    EXPECT_EQ(allocator.allocations, 0);
    xform* transforms = NewXformArray(allocator, 3, 64);
    ASSERT_NE(transforms, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(transforms) % 64, 0u);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(BitwiseEqual(transforms[i], xform()));
    allocator.Deallocate(transforms);
    CountingAllocator refusing(0);
    EXPECT_EQ(NewXformArray(refusing, 2), nullptr);
    EXPECT_EQ(NewAxesArray(refusing, 2), nullptr);
}

// --- random skeletons ---------------------------------------------------------------------------

TEST(KinemorSkeletonProperties, GlobalToLocalToGlobalInPlaceReproducesThePose)
{
    std::mt19937 rng(1177);
    std::uniform_int_distribution<size_t> nodeCount(1, 60);
    for (int c = 0; c < 1000; ++c)
    {
        const size_t count = nodeCount(rng);
        TestSkeleton skeleton(RandomParents(rng, count));
        TestPose pose(count), reference(count);
        FillRandomPose(rng, pose);
        PoseLocalToGlobal(skeleton, pose, pose);
        CopySkeletonPose(pose, reference);
        PoseGlobalToLocal(skeleton, pose, pose);
        PoseLocalToGlobal(skeleton, pose, pose);
        for (size_t i = 0; i < count; ++i)
            ASSERT_TRUE(NearXform(pose[i], reference[i], 1e-5)) << "skeleton " << c << " node " << i;
    }
}

TEST(KinemorSkeletonProperties, MappedScatterEqualsTheCopyByNodeIdentifier)
{
    std::mt19937 rng(2177);
    std::uniform_int_distribution<size_t> nodeCount(1, 60);
    for (int c = 0; c < 1000; ++c)
    {
        // The target holds every identifier of the source, shuffled among identifiers of its own.
        const size_t count = nodeCount(rng);
        const size_t extra = nodeCount(rng) / 4;
        std::vector<uint32_t> fromIds(count), toIds;
        for (size_t i = 0; i < count; ++i)
            fromIds[i] = static_cast<uint32_t>(rng() % 40); // duplicates happen
        toIds = fromIds;
        for (size_t i = 0; i < extra; ++i)
            toIds.push_back(static_cast<uint32_t>(1000 + i));
        std::shuffle(toIds.begin(), toIds.end(), rng);
        TestSkeleton from(RandomParents(rng, count), fromIds);
        TestSkeleton to(RandomParents(rng, toIds.size()), toIds);
        TestPose source(count), byId(toIds.size()), scattered(toIds.size());
        FillRandomPose(rng, source);
        FillMarkers(byId, 500.0f);
        FillMarkers(scattered, 500.0f);

        std::vector<int32_t> map(count);
        MapSkeletonIndices(map.data(), from, to);
        for (size_t i = 0; i < count; ++i)
            ASSERT_EQ(toIds[map[i]], fromIds[i]);
        ScatterSkeletonPose(source, scattered, static_cast<uint32_t>(count), map.data());
        CopyPoseByNodeID(from, source, to, byId);
        for (size_t j = 0; j < toIds.size(); ++j)
            ASSERT_TRUE(BitwiseEqual(scattered[j], byId[j])) << "skeleton " << c << " node " << j;
    }
}

// --- relocation ---------------------------------------------------------------------------------

// Anonymous mappings reserved without backing: only the pages the test writes are ever touched.
class Mapping
{
public:
    explicit Mapping(size_t size) : m_Size(size)
    {
        void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        m_Base = p == MAP_FAILED ? nullptr : static_cast<char*>(p);
    }
    ~Mapping()
    {
        if (m_Base)
            munmap(m_Base, m_Size);
    }
    char* base() const { return m_Base; }

private:
    char* m_Base;
    size_t m_Size;
};

// A skeleton and two poses whose records lie at the start of a region and whose arrays lie
// kArrayDistance bytes further on, as blocks of one chained allocator can.
const size_t kArrayDistance = size_t(5) << 30;
const size_t kRecordBytes = 4096;
const size_t kArrayBytes = 64 * 1024;
const size_t kRegionBytes = kArrayDistance + kArrayBytes;

struct FarBlob
{
    Skeleton* skeleton;
    SkeletonPose* local;
    SkeletonPose* global;
};

FarBlob Place(char* region)
{
    return FarBlob{reinterpret_cast<Skeleton*>(region), reinterpret_cast<SkeletonPose*>(region + 256),
                   reinterpret_cast<SkeletonPose*>(region + 512)};
}

int64_t RawOffset(const void* offsetPtr)
{
    int64_t offset;
    std::memcpy(&offset, offsetPtr, sizeof(offset));
    return offset;
}

TEST(KinemorSkeletonRelocation, ACopiedBlobGivesBitwiseEqualPassesAcrossFarOffsets)
{
    const size_t count = 40;
    Mapping original(kRegionBytes), copy(kRegionBytes);
    ASSERT_NE(original.base(), nullptr);
    ASSERT_NE(copy.base(), nullptr);

    char* region = original.base();
    FarBlob blob = Place(region);
    new (blob.skeleton) Skeleton();
    new (blob.local) SkeletonPose();
    new (blob.global) SkeletonPose();
    char* arrays = region + kArrayDistance;
    Node* nodes = reinterpret_cast<Node*>(arrays);
    uint32_t* ids = reinterpret_cast<uint32_t*>(arrays + 1024);
    xform* local = reinterpret_cast<xform*>(arrays + 2048);
    xform* global = local + count;

    std::mt19937 rng(3177);
    const std::vector<int32_t> parents = RandomParents(rng, count);
    TestPose random(count);
    FillRandomPose(rng, random);
    for (size_t i = 0; i < count; ++i)
    {
        nodes[i] = Node{parents[i], -1};
        ids[i] = static_cast<uint32_t>(i);
        local[i] = random[i];
        global[i] = xform();
    }
    blob.skeleton->m_Count = count;
    blob.skeleton->m_Node.Set(nodes);
    blob.skeleton->m_ID.Set(ids);
    blob.local->m_Count = count;
    blob.local->m_X.Set(local);
    blob.global->m_Count = count;
    blob.global->m_X.Set(global);

    std::memcpy(copy.base(), region, kRecordBytes);
    std::memcpy(copy.base() + kArrayDistance, arrays, kArrayBytes);
    FarBlob moved = Place(copy.base());
    for (const void* field : {static_cast<const void*>(&moved.skeleton->m_Node),
                              static_cast<const void*>(&moved.skeleton->m_ID),
                              static_cast<const void*>(&moved.local->m_X), static_cast<const void*>(&moved.global->m_X)})
    {
        const int64_t offset = RawOffset(field);
        ASSERT_TRUE(offset > INT64_C(0xffffffff) || offset < -INT64_C(0xffffffff)) << offset;
    }
    ASSERT_EQ(reinterpret_cast<char*>(moved.skeleton->m_Node.Get()), copy.base() + kArrayDistance);

    PoseLocalToGlobal(*blob.skeleton, *blob.local, *blob.global);
    PoseLocalToGlobal(*moved.skeleton, *moved.local, *moved.global);
    for (size_t i = 0; i < count; ++i)
        ASSERT_TRUE(BitwiseEqual(blob.global->m_X[i], moved.global->m_X[i])) << "node " << i;
    ChainGlobalToLocal(*blob.skeleton, *blob.global, *blob.local, count - 1, -1);
    ChainGlobalToLocal(*moved.skeleton, *moved.global, *moved.local, count - 1, -1);
    for (size_t i = 0; i < count; ++i)
        ASSERT_TRUE(BitwiseEqual(blob.local->m_X[i], moved.local->m_X[i])) << "node " << i;
    EXPECT_EQ(FindIndexInArray(*moved.skeleton, 17), 17);
}
} // namespace SkeletonTests
