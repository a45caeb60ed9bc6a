// The hand model: finger names and index mappings, the finger muscles' default limits against the
// finger bones' default axes, hand and hand pose initialisation, the finger frames of a hand with
// missing phalanges and the conversion of a hand pose into a skeleton pose.

#include "Runtime/Animator/Kinemor/Hand.h"
#include "Runtime/Animator/Kinemor/MuscleSpace.h"
#include "Runtime/Animator/Kinemor/Tests/KinemorTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace HandModelTests
{
using namespace Kinemor;
using namespace KinemorTestSupport;

float Lane(const float4& v, int axis)
{
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

struct HandMuscleCase
{
    int32_t bone;
    int32_t axis;
    int32_t muscle;
};

class KinemorHandMuscleFromBone : public ::testing::TestWithParam<HandMuscleCase>
{
};

TEST_P(KinemorHandMuscleFromBone, Lookup)
{
    EXPECT_EQ(HandMuscleFromBone(GetParam().bone, GetParam().axis), GetParam().muscle);
}

INSTANTIATE_TEST_SUITE_P(Table, KinemorHandMuscleFromBone,
                         ::testing::Values(HandMuscleCase{4, 2, 6}, HandMuscleCase{4, 1, -1}, HandMuscleCase{0, 1, 1},
                                           HandMuscleCase{0, 2, 0}, HandMuscleCase{0, 0, -1},
                                           HandMuscleCase{14, 2, 19}, HandMuscleCase{12, 1, 17},
                                           HandMuscleCase{15, 2, -1}, HandMuscleCase{-1, 2, -1},
                                           HandMuscleCase{3, 3, -1}));

TEST(KinemorHandModel, BonesOfMusclesAndNames)
{
    const int32_t bones[20] = {0, 0, 1, 2, 3, 3, 4, 5, 6, 6, 7, 8, 9, 9, 10, 11, 12, 12, 13, 14};
    for (int32_t muscle = 0; muscle < 20; ++muscle)
        EXPECT_EQ(HandBoneFromMuscle(muscle), bones[muscle]) << muscle;
    EXPECT_EQ(HandBoneFromMuscle(17), 12);
    EXPECT_EQ(HandBoneFromMuscle(20), -1);
    EXPECT_EQ(HandBoneFromMuscle(-1), -1);

    // Bone 5 is Index Distal, muscle 1 Thumb Spread.
    EXPECT_EQ(std::string(GetFingerName(5 / 3)) + " " + GetPhalangeName(5 % 3), "Index Distal");
    EXPECT_EQ(std::string(GetFingerName(1 / 4)) + " " + GetFingerMuscleName(1 % 4), "Thumb Spread");
    EXPECT_STREQ(GetFingerName(4), "Little");
    EXPECT_STREQ(GetFingerMuscleName(3), "3 Stretched");
    EXPECT_EQ(GetFingerName(5), nullptr);
    EXPECT_EQ(GetPhalangeName(3), nullptr);
    EXPECT_EQ(GetFingerMuscleName(4), nullptr);
    EXPECT_EQ(GetHandAxesDefault(15).m_Min.z, 0.0f);
    EXPECT_EQ(GetHandAxesDefault(15).m_RotationOffset.w, 1.0f);
}

TEST(KinemorHandModel, FingerMuscleLimitsComeFromTheirBones)
{
    // (muscle, min, max): Thumb Spread -25..25, Middle 1 Stretched -50..50, and others of each kind.
    const struct
    {
        int32_t muscle;
        float min, max;
    } rows[] = {{1, -25, 25}, {8, -50, 50}, {0, -20, 20}, {2, -40, 35}, {3, -40, 35}, {9, -7.5f, 7.5f},
                {13, -7.5f, 7.5f}, {17, -20, 20}, {6, -45, 45}, {19, -45, 45}};
    for (const auto& row : rows)
    {
        const int32_t bone = HandBoneFromMuscle(row.muscle);
        int32_t axis = -1;
        for (int32_t a = 0; a < 3; ++a)
            if (HandMuscleFromBone(bone, a) == row.muscle)
                axis = a;
        ASSERT_GE(axis, 0) << row.muscle;
        EXPECT_EQ(Lane(GetHandAxesDefault(bone).m_Min, axis), row.min) << row.muscle;
        EXPECT_EQ(Lane(GetHandAxesDefault(bone).m_Max, axis), row.max) << row.muscle;
    }
    // Every finger muscle round-trips through its bone, and the 20 (bone, axis) pairs are distinct.
    int mapped = 0;
    for (int32_t bone = 0; bone < kHandBoneCount; ++bone)
    {
        EXPECT_EQ(GetHandAxesDefault(bone).m_Sgn.w, -1.0f) << bone;
        for (int32_t axis = 0; axis < 3; ++axis)
        {
            const int32_t muscle = HandMuscleFromBone(bone, axis);
            if (muscle < 0)
                continue;
            ++mapped;
            EXPECT_EQ(HandBoneFromMuscle(muscle), bone);
        }
    }
    EXPECT_EQ(mapped, 20);
}

TEST(KinemorHandModel, InitialisationAndFingerCopy)
{
    alignas(16) uint8_t buffer[256];
    memory::InPlaceAllocator allocator(buffer, sizeof(buffer));
    Hand* hand = CreateHand(allocator);
    ASSERT_NE(hand, nullptr);
    for (int32_t index : hand->m_HandBoneIndex)
        EXPECT_EQ(index, -1);
    hand->m_HandBoneIndex[3] = 7;
    InitHand(*hand);
    EXPECT_EQ(hand->m_HandBoneIndex[3], -1);
    memory::InPlaceAllocator tiny(buffer, 8);
    EXPECT_EQ(CreateHand(tiny), nullptr);

    HandPose source, destination;
    for (size_t i = 0; i < kHandDoFCount; ++i)
        source.m_DoFArray[i] = 0.5f + float(i);
    source.m_GrabX.t = float4(1, 2, 3, 0);
    source.m_Override = source.m_CloseOpen = source.m_InOut = source.m_Grab = 9.0f;
    destination.m_GrabX.t = float4(-4, -5, -6, 0);
    destination.m_Override = 1.0f;
    destination.m_CloseOpen = 2.0f;
    destination.m_InOut = 3.0f;
    destination.m_Grab = 4.0f;
    CopyHandPoseFingers(source, destination);
    for (size_t i = 0; i < kHandDoFCount; ++i)
        EXPECT_EQ(destination.m_DoFArray[i], source.m_DoFArray[i]);
    EXPECT_EQ(destination.m_GrabX.t.x, -4.0f);
    EXPECT_EQ(destination.m_Override, 1.0f);
    EXPECT_EQ(destination.m_CloseOpen, 2.0f);
    EXPECT_EQ(destination.m_InOut, 3.0f);
    EXPECT_EQ(destination.m_Grab, 4.0f);

    InitHandPose(source);
    EXPECT_EQ(source.m_GrabX.t.x, 0.0f);
    EXPECT_EQ(source.m_GrabX.q.w, 1.0f);
    EXPECT_EQ(source.m_GrabX.s.z, 1.0f);
    EXPECT_EQ(source.m_DoFArray[19], 0.0f);
    EXPECT_EQ(source.m_Grab, 0.0f);
}

// A wrist (node 0) and 15 phalanges (node 1 + finger bone), fingers along +x side by side in z,
// each phalange with its own Axes record; global pose.
std::vector<int32_t> HandParents()
{
    std::vector<int32_t> parents(16, 0);
    parents[0] = -1;
    for (int32_t bone = 0; bone < kHandBoneCount; ++bone)
        parents[1 + bone] = bone % 3 == 0 ? 0 : bone;
    return parents;
}

std::vector<int32_t> HandAxesIds()
{
    std::vector<int32_t> ids(16, -1);
    for (int32_t bone = 0; bone < kHandBoneCount; ++bone)
        ids[1 + bone] = bone;
    return ids;
}

struct HandFixture
{
    HandFixture() : skeleton(HandParents(), {}, HandAxesIds(), kHandBoneCount), pose(16)
    {
        for (int32_t bone = 0; bone < kHandBoneCount; ++bone)
        {
            const int32_t finger = bone / 3, phalange = bone % 3;
            pose[1 + bone].t = float4(0.1f + 0.03f * float(phalange + 1) - 0.004f * float(finger),
                                      0.002f * float(phalange), 0.02f * float(finger - 2), 0.0f);
            hand.m_HandBoneIndex[bone] = 1 + bone;
        }
    }
    TestSkeleton skeleton;
    TestPose pose;
    Hand hand;
};

bool SameAxes(const Axes& a, const Axes& b)
{
    return std::memcmp(&a, &b, sizeof(Axes)) == 0;
}

TEST(KinemorHandModel, BuildHandAxesChildRules)
{
    // Index finger (bones 3-5, nodes 4-6) with its distal bone missing: the intermediate bone
    // points away from the proximal one at three quarters of its length.
    HandFixture fixture;
    fixture.hand.m_HandBoneIndex[5] = -1;
    int32_t failed = -2;
    ASSERT_TRUE(BuildHandAxes(fixture.hand, fixture.pose, fixture.skeleton, true, &failed));
    EXPECT_EQ(failed, -2);

    HandFixture reference;
    ASSERT_TRUE(BuildNodeAxes(reference.skeleton, reference.pose, GetHandAxesDefault(4), 5, 4, true, -0.75f));
    EXPECT_TRUE(SameAxes(fixture.skeleton.axes(4), reference.skeleton.axes(4)));
    // The missing bone's Axes are untouched (default).
    EXPECT_TRUE(SameAxes(fixture.skeleton.axes(5), Axes()));

    // Full finger: proximal to intermediate, intermediate to distal, distal away from intermediate.
    HandFixture full;
    ASSERT_TRUE(BuildHandAxes(full.hand, full.pose, full.skeleton, false));
    const struct
    {
        int32_t bone, child;
        float scale;
    } rows[] = {{3, 5, 1.0f}, {4, 6, 1.0f}, {5, 5, -0.75f}, {0, 2, 1.0f}, {14, 14, -0.75f}};
    for (const auto& row : rows)
    {
        HandFixture expected;
        ASSERT_TRUE(BuildNodeAxes(expected.skeleton, expected.pose, GetHandAxesDefault(row.bone), 1 + row.bone,
                                  row.child, false, row.scale));
        EXPECT_TRUE(SameAxes(full.skeleton.axes(row.bone), expected.skeleton.axes(row.bone))) << row.bone;
    }

    // A lone phalange has no child.
    HandFixture lone;
    lone.hand.m_HandBoneIndex[9] = lone.hand.m_HandBoneIndex[11] = -1; // ring: only the intermediate
    ASSERT_TRUE(BuildHandAxes(lone.hand, lone.pose, lone.skeleton, true));
    HandFixture loneExpected;
    ASSERT_TRUE(BuildNodeAxes(loneExpected.skeleton, loneExpected.pose, GetHandAxesDefault(10), 11, -1, true, 1.0f));
    EXPECT_TRUE(SameAxes(lone.skeleton.axes(10), loneExpected.skeleton.axes(10)));
}

TEST(KinemorHandModel, BuildHandAxesReportsTheRefusedBone)
{
    // Middle intermediate (bone 7) on top of its distal bone: a zero bone axis.
    HandFixture fixture;
    fixture.pose[1 + 8].t = fixture.pose[1 + 7].t;
    int32_t failed = -1;
    EXPECT_FALSE(BuildHandAxes(fixture.hand, fixture.pose, fixture.skeleton, true, &failed));
    EXPECT_EQ(failed, 7);

    // A node index past the skeleton is refused, not read.
    HandFixture outside;
    outside.hand.m_HandBoneIndex[2] = 40;
    EXPECT_FALSE(BuildHandAxes(outside.hand, outside.pose, outside.skeleton, true, &failed));
    EXPECT_EQ(failed, 1); // the intermediate thumb bone's child is out of range
}

TEST(KinemorHandModel, HandPoseToSkeletonPose)
{
    HandFixture fixture;
    ASSERT_TRUE(BuildHandAxes(fixture.hand, fixture.pose, fixture.skeleton, true));
    fixture.hand.m_HandBoneIndex[7] = -1; // middle intermediate unmapped
    TestPose local(16);
    const float4 sentinel(0.1f, 0.2f, 0.3f, 0.927362f);
    for (int i = 0; i < 16; ++i)
        local[i].q = sentinel;
    HandPose pose;
    for (size_t i = 0; i < kHandDoFCount; ++i)
        pose.m_DoFArray[i] = 0.05f * float(i) - 0.45f;
    HandPoseToSkeletonPose(fixture.hand, fixture.skeleton, pose, local);

    EXPECT_EQ(std::memcmp(&local[0].q, &sentinel, sizeof(float4)), 0); // the wrist is no finger bone
    EXPECT_EQ(std::memcmp(&local[8].q, &sentinel, sizeof(float4)), 0); // unmapped
    for (int32_t bone = 0; bone < kHandBoneCount; ++bone)
    {
        if (bone == 7)
            continue;
        const int32_t node = 1 + bone;
        float4 muscles;
        NodeRotationToMuscles(muscles, fixture.skeleton, local, node);
        float4 expected(0, 0, 0, 0);
        for (int32_t axis = 1; axis < 3; ++axis)
        {
            const int32_t muscle = HandMuscleFromBone(bone, axis);
            const float value = muscle < 0 ? 0.0f : pose.m_DoFArray[muscle];
            (axis == 1 ? expected.y : expected.z) = value;
        }
        EXPECT_TRUE(Near(float4(muscles.x, muscles.y, muscles.z, 0), expected, 2e-5, 3)) << bone;
    }

    // Nodes without Axes take the values as a quaternion's vector part: the x lane stays exactly 0.
    TestSkeleton bare(HandParents());
    TestPose barePose(16);
    HandPoseToSkeletonPose(fixture.hand, bare, pose, barePose);
    for (int32_t bone = 0; bone < kHandBoneCount; ++bone)
        if (bone != 7)
            EXPECT_EQ(barePose[1 + bone].q.x, 0.0f) << bone;

    // Node indices past the pose are skipped.
    Hand outside;
    outside.m_HandBoneIndex[0] = 99;
    HandPoseToSkeletonPose(outside, fixture.skeleton, pose, local);
}
} // namespace HandModelTests
