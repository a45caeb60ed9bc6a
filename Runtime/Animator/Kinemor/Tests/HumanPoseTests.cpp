// Human poses: default construction, clearing, copies with and without the root and goals, the
// masked copy on its full-mask and bit-by-bit paths, and the leg test of a mask.

#include "Runtime/Animator/Kinemor/HumanPose.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace HumanPoseTests
{
using namespace Kinemor;

bool Same(const xform& a, const xform& b)
{
    return std::memcmp(&a, &b, sizeof(xform)) == 0;
}

// Every field distinct and far from the defaults; base offsets two poses from each other.
void Fill(HumanPose& pose, float base)
{
    pose.m_RootX = xform(float4(base, base + 1, base + 2, 0), float4(0.6f, 0, 0, 0.8f), float4(2, 2, 2, 1));
    pose.m_LookAtPosition = float4(base + 3, base + 4, base + 5, 0);
    pose.m_LookAtWeight = float4(0.1f, 0.2f, 0.3f, base);
    for (size_t goal = 0; goal < kHumanGoalCount; ++goal)
    {
        pose.m_GoalArray[goal].m_X =
            xform(float4(base + goal, -base, 7, 0), float4(0, 0.6f, 0, 0.8f), float4(1, 3, 1, 1));
        pose.m_GoalArray[goal].m_WeightT = base + 0.25f * goal;
        pose.m_GoalArray[goal].m_WeightR = base - 0.25f * goal;
    }
    HandPose* hands[2] = {&pose.m_LeftHandPose, &pose.m_RightHandPose};
    for (int h = 0; h < 2; ++h)
    {
        hands[h]->m_GrabX.t = float4(base, float(h), 1, 0);
        for (size_t i = 0; i < kHandDoFCount; ++i)
            hands[h]->m_DoFArray[i] = base + 0.01f * float(i + 20 * h);
        hands[h]->m_Override = base + 10;
        hands[h]->m_CloseOpen = base + 11;
        hands[h]->m_InOut = base + 12;
        hands[h]->m_Grab = base + 13;
    }
    for (size_t m = 0; m < kHumanBodyDoFCount; ++m)
        pose.m_DoFArray[m] = base + 0.001f * float(m + 1);
}

// The parts no copy or clear may touch: look-at, goal weights, grab transforms, trailing hand values.
::testing::AssertionResult UntouchedPartsAre(const HumanPose& pose, const HumanPose& expected)
{
    const HandPose* a[2] = {&pose.m_LeftHandPose, &pose.m_RightHandPose};
    const HandPose* b[2] = {&expected.m_LeftHandPose, &expected.m_RightHandPose};
    if (std::memcmp(&pose.m_LookAtPosition, &expected.m_LookAtPosition, sizeof(float4)) != 0 ||
        std::memcmp(&pose.m_LookAtWeight, &expected.m_LookAtWeight, sizeof(float4)) != 0)
        return ::testing::AssertionFailure() << "look-at changed";
    for (size_t goal = 0; goal < kHumanGoalCount; ++goal)
        if (pose.m_GoalArray[goal].m_WeightT != expected.m_GoalArray[goal].m_WeightT ||
            pose.m_GoalArray[goal].m_WeightR != expected.m_GoalArray[goal].m_WeightR)
            return ::testing::AssertionFailure() << "goal weight " << goal << " changed";
    for (int h = 0; h < 2; ++h)
        if (!Same(a[h]->m_GrabX, b[h]->m_GrabX) || a[h]->m_Override != b[h]->m_Override ||
            a[h]->m_CloseOpen != b[h]->m_CloseOpen || a[h]->m_InOut != b[h]->m_InOut || a[h]->m_Grab != b[h]->m_Grab)
            return ::testing::AssertionFailure() << "hand " << h << " non-finger values changed";
    return ::testing::AssertionSuccess();
}

TEST(KinemorHumanPose, DefaultAndClear)
{
    HumanPose pose;
    EXPECT_TRUE(Same(pose.m_RootX, xform()));
    EXPECT_EQ(pose.m_LookAtWeight.w, 0.0f);
    EXPECT_EQ(pose.m_GoalArray[3].m_WeightR, 0.0f);
    EXPECT_EQ(pose.m_DoFArray[51], 0.0f);
    EXPECT_EQ(pose.m_RightHandPose.m_GrabX.q.w, 1.0f);

    Fill(pose, 5.0f);
    HumanPose before;
    Fill(before, 5.0f);
    HumanPoseClear(pose);
    EXPECT_TRUE(UntouchedPartsAre(pose, before));
    EXPECT_TRUE(Same(pose.m_RootX, xform()));
    for (const HumanGoal& goal : pose.m_GoalArray)
        EXPECT_TRUE(Same(goal.m_X, xform()));
    for (float value : pose.m_DoFArray)
        EXPECT_EQ(value, 0.0f);
    for (float value : pose.m_LeftHandPose.m_DoFArray)
        EXPECT_EQ(value, 0.0f);
    for (float value : pose.m_RightHandPose.m_DoFArray)
        EXPECT_EQ(value, 0.0f);

    Fill(pose, 3.0f);
    ConstructHumanPose(&pose);
    EXPECT_TRUE(Same(pose.m_RootX, xform()));
    EXPECT_EQ(pose.m_LookAtPosition.x, 0.0f);
    EXPECT_EQ(pose.m_GoalArray[0].m_WeightT, 0.0f);
    EXPECT_EQ(pose.m_LeftHandPose.m_Grab, 0.0f);
}

TEST(KinemorHumanPose, FullMaskAndLegs)
{
    HumanPoseMask full;
    FullHumanPoseMask(full);
    EXPECT_EQ(full.m_Word0, 0xFFFFFFFFu);
    EXPECT_EQ(full.m_Word1, 0x07FFFFFFu);
    EXPECT_TRUE(full.Test(58));
    EXPECT_FALSE(full.Test(59));
    EXPECT_TRUE(MaskHasLegs(full));
    const struct
    {
        uint32_t bit;
        bool legs;
    } rows[] = {{19, false}, {34, false}, {26, false}, {27, false}, {18, true}, {35, true}, {0, true}, {58, true}};
    for (const auto& row : rows)
    {
        HumanPoseMask mask = full;
        mask.Set(row.bit, false);
        EXPECT_EQ(MaskHasLegs(mask), row.legs) << row.bit;
    }
    HumanPoseMask legsOnly;
    for (uint32_t bit = 19; bit <= 34; ++bit)
        legsOnly.Set(bit, true);
    EXPECT_TRUE(MaskHasLegs(legsOnly));
    EXPECT_FALSE(MaskHasLegs(HumanPoseMask()));
}

TEST(KinemorHumanPose, CopyWithAndWithoutRootAndGoals)
{
    HumanPose source, destination, before;
    Fill(source, 1.0f);
    Fill(destination, 2.0f);
    Fill(before, 2.0f);
    HumanPoseCopy(destination, source, true);
    EXPECT_TRUE(UntouchedPartsAre(destination, before));
    EXPECT_TRUE(Same(destination.m_RootX, before.m_RootX));
    for (size_t goal = 0; goal < kHumanGoalCount; ++goal)
        EXPECT_TRUE(Same(destination.m_GoalArray[goal].m_X, before.m_GoalArray[goal].m_X));
    EXPECT_EQ(std::memcmp(destination.m_DoFArray, source.m_DoFArray, sizeof(source.m_DoFArray)), 0);
    EXPECT_EQ(std::memcmp(destination.m_LeftHandPose.m_DoFArray, source.m_LeftHandPose.m_DoFArray,
                          sizeof(source.m_LeftHandPose.m_DoFArray)),
              0);

    HumanPoseCopy(destination, source);
    EXPECT_TRUE(UntouchedPartsAre(destination, before));
    EXPECT_TRUE(Same(destination.m_RootX, source.m_RootX));
    for (size_t goal = 0; goal < kHumanGoalCount; ++goal)
        EXPECT_TRUE(Same(destination.m_GoalArray[goal].m_X, source.m_GoalArray[goal].m_X));
}

// Masks and what each part of the destination must then hold: the source's value or the reset one.
struct MaskCase
{
    const char* name;
    std::vector<uint32_t> clearedFromFull; // used when setOnly is empty
    std::vector<uint32_t> setOnly;
};

class KinemorHumanPoseCopyMasked : public ::testing::TestWithParam<MaskCase>
{
};

TEST_P(KinemorHumanPoseCopyMasked, CopiesSelectedAndResetsTheRest)
{
    const MaskCase& c = GetParam();
    HumanPoseMask mask;
    if (c.setOnly.empty())
    {
        FullHumanPoseMask(mask);
        for (uint32_t bit : c.clearedFromFull)
            mask.Set(bit, false);
    }
    else
        for (uint32_t bit : c.setOnly)
            mask.Set(bit, true);

    HumanPose source, destination, before;
    Fill(source, 1.0f);
    Fill(destination, 2.0f);
    Fill(before, 2.0f);
    HumanPoseCopyMasked(destination, source, mask);
    EXPECT_TRUE(UntouchedPartsAre(destination, before));
    EXPECT_TRUE(Same(destination.m_RootX, mask.Test(0) ? source.m_RootX : xform()));
    for (uint32_t goal = 0; goal < kHumanGoalCount; ++goal)
        EXPECT_TRUE(Same(destination.m_GoalArray[goal].m_X, mask.Test(53 + goal) ? source.m_GoalArray[goal].m_X : xform()))
            << goal;
    for (uint32_t m = 0; m < kHumanBodyDoFCount; ++m)
        EXPECT_EQ(destination.m_DoFArray[m], mask.Test(1 + m) ? source.m_DoFArray[m] : 0.0f) << m;
    for (size_t i = 0; i < kHandDoFCount; ++i)
    {
        EXPECT_EQ(destination.m_LeftHandPose.m_DoFArray[i], mask.Test(57) ? source.m_LeftHandPose.m_DoFArray[i] : 0.0f);
        EXPECT_EQ(destination.m_RightHandPose.m_DoFArray[i], mask.Test(58) ? source.m_RightHandPose.m_DoFArray[i] : 0.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Masks, KinemorHumanPoseCopyMasked,
    ::testing::Values(MaskCase{"Full", {}, {}}, MaskCase{"RootOnly", {}, {0}},
                      MaskCase{"FullLessMuscle7", {8}, {}}, MaskCase{"FullLessLeftHandAndGoal2", {57, 55}, {}},
                      MaskCase{"RightHandGoal3Muscle51", {}, {58, 56, 52}}),
    [](const ::testing::TestParamInfo<MaskCase>& info) { return std::string(info.param.name); });

TEST(KinemorHumanPose, UnusedMaskBitsSelectNothing)
{
    HumanPoseMask mask;
    FullHumanPoseMask(mask);
    mask.Set(60, true);
    HumanPose source, destination;
    Fill(source, 1.0f);
    Fill(destination, 2.0f);
    HumanPoseCopyMasked(destination, source, mask);
    EXPECT_TRUE(Same(destination.m_RootX, source.m_RootX));
    EXPECT_EQ(std::memcmp(destination.m_DoFArray, source.m_DoFArray, sizeof(source.m_DoFArray)), 0);
    EXPECT_FALSE(mask.Test(64));
}
} // namespace HumanPoseTests
