// Human muscles onto the skeleton: folding the muscles of unmapped optional bones (one table of
// mappings), muscle values written into a support humanoid's local pose and read back through the
// muscle-space conversion, which nodes the writing leaves alone, and the muscle-frame round trip.

#include "Runtime/Animator/Kinemor/HumanSkeleton.h"
#include "Runtime/Animator/Kinemor/MuscleSpace.h"
#include "Runtime/Animator/Kinemor/TestSupport/SupportHumanoid.h"
#include "Runtime/Animator/Kinemor/Tests/HumanPoseTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <vector>

namespace HumanSkeletonTests
{
using namespace Kinemor;
using namespace HumanoidTestSupport;
using HumanPoseTestSupport::RandomPose;
using HumanPoseTestSupport::Uniform;

struct FoldCase
{
    const char* name;
    std::vector<int32_t> unmapped;
    // muscle -> (source muscle, share) added on top of its own value; sources become 0.
    std::map<int32_t, std::pair<int32_t, float>> moves;
};

std::ostream& operator<<(std::ostream& os, const FoldCase& c)
{
    return os << c.name;
}

const FoldCase kFoldCases[] = {
    {"AllMapped", {}, {}},
    {"Neck", {kNeck}, {{9, {6, 1.0f}}, {10, {7, 1.0f}}, {11, {8, 1.0f}}}},
    {"Chest", {kChest}, {{0, {3, 1.0f}}, {1, {4, 1.0f}}, {2, {5, 1.0f}}}},
    {"LeftShoulder", {kLeftShoulder}, {{36, {34, 0.15f}}, {37, {35, 0.28125f}}}},
    {"RightShoulder", {kRightShoulder}, {{45, {43, 0.15f}}, {46, {44, 0.28125f}}}},
    {"NeckAndBothShoulders",
     {kNeck, kLeftShoulder, kRightShoulder},
     {{9, {6, 1.0f}}, {10, {7, 1.0f}}, {11, {8, 1.0f}}, {36, {34, 0.15f}}, {37, {35, 0.28125f}},
      {45, {43, 0.15f}}, {46, {44, 0.28125f}}}},
};

class HumanFoldTest : public ::testing::TestWithParam<FoldCase>
{
};

TEST_P(HumanFoldTest, MovesTheMissingBonesMuscles)
{
    HumanoidOptions options;
    for (int32_t bone : GetParam().unmapped)
        options.Unmap(bone);
    SupportHumanoid humanoid(options);
    ASSERT_TRUE(humanoid.RunBuilderSequence());

    std::mt19937 rng(11);
    HumanPose pose;
    RandomPose(pose, rng);
    const HumanPose before = pose;
    HumanPoseFoldMissingBones(*humanoid.human, pose);

    std::vector<float> want(before.m_DoFArray, before.m_DoFArray + kHumanBodyDoFCount);
    for (const auto& move : GetParam().moves)
    {
        want[move.first] += move.second.second * before.m_DoFArray[move.second.first];
        want[move.second.first] = 0.0f;
    }
    for (size_t m = 0; m < kHumanBodyDoFCount; ++m)
        EXPECT_FLOAT_EQ(pose.m_DoFArray[m], want[m]) << m;
    EXPECT_EQ(0, std::memcmp(&pose.m_RootX, &before.m_RootX, sizeof(xform)));
    EXPECT_EQ(0, std::memcmp(&pose.m_LeftHandPose, &before.m_LeftHandPose, sizeof(HandPose)));
}

TEST(HumanFoldTest, UnitShoulderValuesGiveTheShares)
{
    SupportHumanoid humanoid(HumanoidOptions().Unmap(kLeftShoulder));
    HumanPose pose;
    pose.m_DoFArray[34] = 1.0f;
    pose.m_DoFArray[35] = 1.0f;
    HumanPoseFoldMissingBones(*humanoid.human, pose);
    EXPECT_FLOAT_EQ(pose.m_DoFArray[36], 0.15f);
    EXPECT_FLOAT_EQ(pose.m_DoFArray[37], 0.28125f);
    EXPECT_EQ(pose.m_DoFArray[34], 0.0f);
    EXPECT_EQ(pose.m_DoFArray[35], 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Mappings, HumanFoldTest, ::testing::ValuesIn(kFoldCases),
                         [](const ::testing::TestParamInfo<FoldCase>& info) { return info.param.name; });

bool SameXform(const xform& a, const xform& b)
{
    return std::memcmp(&a, &b, sizeof(xform)) == 0;
}

// A local pose whose every node has a distinct, non-identity rotation, so that a write shows.
void MarkPose(SkeletonPose& pose, std::mt19937& rng)
{
    for (uint32_t node = 0; node < pose.m_Count; ++node)
        pose.m_X[node] = HumanPoseTestSupport::RandomXform(rng, false);
}

struct WriteCase
{
    const char* name;
    HumanoidOptions options;
};

std::ostream& operator<<(std::ostream& os, const WriteCase& c)
{
    return os << c.name;
}

HumanoidOptions WithoutRightHand()
{
    HumanoidOptions options;
    options.rightHand = false;
    return options;
}

const WriteCase kWriteCases[] = {
    {"Full", HumanoidOptions()},
    {"RequiredOnly", HumanoidOptions::RequiredOnly()},
    {"NoNeckNoRightHand", WithoutRightHand().Unmap(kNeck).Unmap(kLeftToes)},
};

class HumanWriteTest : public ::testing::TestWithParam<WriteCase>
{
};

// Muscle values written into the pose read back through the muscle-space conversion; an axis without
// a muscle reads 0; everything the writing must not touch stays bit for bit.
TEST_P(HumanWriteTest, WritesMappedBonesAndPresentFingersOnly)
{
    SupportHumanoid humanoid(GetParam().options);
    ASSERT_TRUE(humanoid.RunBuilderSequence());
    const Human& human = *humanoid.human;
    std::mt19937 rng(21);
    HumanPose pose;
    RandomPose(pose, rng);
    for (float& v : pose.m_DoFArray)
        v *= 0.5f;
    SkeletonPose& local = *humanoid.local;
    MarkPose(local, rng);
    std::vector<xform> before(local.m_X.Get(), local.m_X.Get() + local.m_Count);
    HumanPoseToSkeletonRotations(human, pose, local);

    std::vector<bool> written(local.m_Count, false);
    for (int32_t bone = 1; bone < kHumanBoneCount; ++bone)
    {
        const int32_t node = human.m_HumanBoneIndex[bone];
        if (node < 0)
            continue;
        written[node] = true;
        float4 read;
        NodeRotationToMuscles(read, *humanoid.skeleton, local, node);
        const float* r = &read.x;
        for (int32_t axis = 0; axis < 3; ++axis)
        {
            const int32_t muscle = MuscleFromBone(bone, axis);
            EXPECT_NEAR(r[axis], muscle < 0 ? 0.0f : pose.m_DoFArray[muscle], 2e-4f) << BoneName(bone) << axis;
        }
        EXPECT_TRUE(SameXform(xform(local.m_X[node].t, before[node].q, local.m_X[node].s), before[node]))
            << "only the rotation changes";
    }
    for (int32_t side = 0; side < 2; ++side)
    {
        if (!(side == 0 ? human.m_HasLeftHand : human.m_HasRightHand))
            continue;
        for (int32_t bone = 0; bone < kHandBoneCount; ++bone)
            written[FingerNode(side == 0, bone)] = true;
    }
    for (uint32_t node = 0; node < local.m_Count; ++node)
    {
        if (!written[node])
            EXPECT_TRUE(SameXform(local.m_X[node], before[node])) << "node " << node;
        else
            EXPECT_FALSE(SameXform(local.m_X[node], before[node])) << "node " << node;
    }
    EXPECT_FALSE(written[BodyNode(kHips)]);
}

INSTANTIATE_TEST_SUITE_P(Mappings, HumanWriteTest, ::testing::ValuesIn(kWriteCases),
                         [](const ::testing::TestParamInfo<WriteCase>& info) { return info.param.name; });

TEST(HumanWriteTest, ToesTakeOnlyTheirZMuscle)
{
    SupportHumanoid humanoid;
    ASSERT_TRUE(humanoid.RunBuilderSequence());
    SkeletonPose& local = *humanoid.local;
    const int32_t toes = BodyNode(kLeftToes);
    // Open the frame's X and Y limits so that a value on those axes would turn the toes.
    Limit& limit = humanoid.skeleton->m_AxesArray[humanoid.skeleton->m_Node[toes].m_AxesId].m_Limit;
    limit.m_Min.x = limit.m_Min.y = -1.0f;
    limit.m_Max.x = limit.m_Max.y = 1.0f;
    HumanPose pose;
    for (size_t m = 0; m < kHumanBodyDoFCount; ++m)
        pose.m_DoFArray[m] = 0.3f;
    HumanPoseToSkeletonRotations(*humanoid.human, pose, local);
    const xform got = local.m_X[toes];
    MusclesToNodeRotation(*humanoid.skeleton, local, float4(0, 0, 0.3f, 0), toes);
    EXPECT_TRUE(SameXform(got, local.m_X[toes]));
    MusclesToNodeRotation(*humanoid.skeleton, local, float4(0.3f, 0.3f, 0.3f, 0), toes);
    EXPECT_FALSE(SameXform(got, local.m_X[toes]));
}

TEST(HumanWriteTest, UnmappedOrOutOfRangeBoneWritesNothing)
{
    SupportHumanoid humanoid(HumanoidOptions().Unmap(kChest));
    ASSERT_TRUE(humanoid.RunBuilderSequence());
    HumanPose pose;
    pose.m_DoFArray[3] = 0.5f;
    std::mt19937 rng(2);
    MarkPose(*humanoid.local, rng);
    std::vector<xform> before(humanoid.local->m_X.Get(), humanoid.local->m_X.Get() + humanoid.local->m_Count);
    for (int32_t bone : {int32_t(kChest), -1, kHumanBoneCount})
        HumanSetBoneFromMuscles(*humanoid.human, pose, *humanoid.local, bone);

    // A mapping past the skeleton is skipped, not written into the guard transform after the pose.
    std::vector<xform> guarded(kHumanoidNodeCount + 1);
    guarded.back().q = float4(0.6f, 0, 0, 0.8f);
    SkeletonPose short_;
    short_.m_Count = kHumanoidNodeCount;
    short_.m_X.Set(guarded.data());
    humanoid.human->m_HumanBoneIndex[kSpine] = kHumanoidNodeCount;
    pose.m_DoFArray[0] = 0.5f;
    HumanSetBoneFromMuscles(*humanoid.human, pose, short_, kSpine);
    EXPECT_EQ(guarded.back().q.x, 0.6f);
    EXPECT_EQ(0, std::memcmp(before.data(), humanoid.local->m_X.Get(), before.size() * sizeof(xform)));
}

TEST(HumanAxesFrameTest, FromUndoesTo)
{
    SupportHumanoid humanoid;
    ASSERT_TRUE(humanoid.RunBuilderSequence());
    std::mt19937 rng(31);
    for (int32_t node = 1; node < kHumanoidNodeCount; ++node)
    {
        for (int i = 0; i < 20; ++i)
        {
            const float4 q = HumanPoseTestSupport::RandomRotation(rng);
            float4 to, back;
            RotationToAxesFrame(to, *humanoid.human, node, q);
            RotationFromAxesFrame(back, *humanoid.human, node, to);
            ASSERT_LE(HumanPoseTestSupport::RotationDiff(back, q), 1e-6f) << node;
        }
    }
    // The frame is the node's own: a node with a turned frame moves the rotation.
    const int32_t arm = BodyNode(kLeftUpperArm);
    float4 to;
    RotationToAxesFrame(to, *humanoid.human, arm, float4(0, 0, 0, 1));
    EXPECT_LE(HumanPoseTestSupport::RotationDiff(to, humanoid.skeleton->m_AxesArray[arm - 1].m_PostQ), 1e-6f);
}
} // namespace HumanSkeletonTests
