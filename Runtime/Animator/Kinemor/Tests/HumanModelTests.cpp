// The fixed human body model: the lookups and their bounds, the default limits of every body
// muscle against its bone's default axes, the default masses and their redistribution, and the
// human constant's creation.

#include "Runtime/Animator/Kinemor/Human.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace HumanModelTests
{
using namespace Kinemor;

float Lane(const float4& v, int axis)
{
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

TEST(KinemorHumanModel, RequiredBones)
{
    const std::vector<uint32_t> required = {0, 1, 2, 3, 4, 5, 6, 7, 10, 13, 14, 15, 16, 17, 18};
    const std::vector<uint32_t> optional = {8, 9, 11, 12, 19, 20, 21, 22, 23, 24, 1000, 0xFFFFFFFFu};
    for (uint32_t bone : required)
        EXPECT_TRUE(RequiredBone(bone)) << bone;
    for (uint32_t bone : optional)
        EXPECT_FALSE(RequiredBone(bone)) << bone;
    int count = 0;
    for (uint32_t bone = 0; bone < 100; ++bone)
        count += RequiredBone(bone) ? 1 : 0;
    EXPECT_EQ(count, kHumanRequiredBoneCount);
}

struct MuscleFromBoneCase
{
    int32_t bone;
    int32_t axis;
    int32_t muscle;
};

class KinemorMuscleFromBone : public ::testing::TestWithParam<MuscleFromBoneCase>
{
};

TEST_P(KinemorMuscleFromBone, Lookup)
{
    const MuscleFromBoneCase& c = GetParam();
    EXPECT_EQ(MuscleFromBone(c.bone, c.axis), c.muscle);
}

INSTANTIATE_TEST_SUITE_P(Table, KinemorMuscleFromBone,
                         ::testing::Values(MuscleFromBoneCase{0, 0, -1}, MuscleFromBoneCase{0, 1, -1},
                                           MuscleFromBoneCase{0, 2, -1}, MuscleFromBoneCase{3, 1, -1},
                                           MuscleFromBoneCase{5, 1, 24}, MuscleFromBoneCase{5, 0, -1},
                                           MuscleFromBoneCase{24, 0, -1}, MuscleFromBoneCase{1, 3, -1},
                                           MuscleFromBoneCase{-1, 0, -1}, MuscleFromBoneCase{1, -1, -1},
                                           MuscleFromBoneCase{23, 1, 17}, MuscleFromBoneCase{7, 2, 0}));

TEST(KinemorHumanModel, BoneFromMuscleAndNamesStayInTheirTables)
{
    EXPECT_EQ(BoneFromMuscle(51), 18);
    EXPECT_EQ(BoneFromMuscle(52), -1);
    EXPECT_EQ(BoneFromMuscle(-1), -1);
    EXPECT_STREQ(BoneName(5), "LeftFoot");
    EXPECT_STREQ(BoneName(23), "Jaw");
    EXPECT_EQ(BoneName(24), nullptr);
    EXPECT_STREQ(MuscleName(0), "Spine Front-Back");
    EXPECT_STREQ(MuscleName(51), "Right Hand In-Out");
    EXPECT_EQ(MuscleName(52), nullptr);
    EXPECT_EQ(MuscleName(0xFFFFFFFFu), nullptr);

    // Outside the tables: the default description (identity offset, zero limits) and the identity
    // goal offset.
    const HumanAxesDefault& outside = GetAxesDefault(24);
    EXPECT_EQ(outside.m_AxisCode, 0);
    EXPECT_EQ(outside.m_Min.x, 0.0f);
    EXPECT_EQ(outside.m_RotationOffset.w, 1.0f);
    const float4 offset = HumanGetGoalOrientationOffset(4);
    EXPECT_EQ(offset.x, 0.0f);
    EXPECT_EQ(offset.w, 1.0f);
    const float4 rightHand = HumanGetGoalOrientationOffset(kRightHandGoal);
    EXPECT_FLOAT_EQ(rightHand.y, 0.707107f);
    EXPECT_FLOAT_EQ(rightHand.w, 0.707107f);
    EXPECT_EQ(rightHand.x, 0.0f);
}

// Every body muscle's bone, axis and default limits, as the muscle table gives them; the limits
// must equal the bone's default axes on that axis and the bone's muscle on the axis must be it.
struct MuscleRow
{
    int32_t bone;
    int32_t axis;
    float min;
    float max;
};

const MuscleRow kMuscleTable[kHumanMuscleCount] = {
    {7, 2, -40, 40},   {7, 1, -40, 40},   {7, 0, -40, 40},   {8, 2, -40, 40},   {8, 1, -40, 40},
    {8, 0, -40, 40},   {9, 2, -40, 40},   {9, 1, -40, 40},   {9, 0, -40, 40},   {10, 2, -40, 40},
    {10, 1, -40, 40},  {10, 0, -40, 40},  {21, 2, -10, 15},  {21, 1, -20, 20},  {22, 2, -10, 15},
    {22, 1, -20, 20},  {23, 2, -10, 10},  {23, 1, -10, 10},  {1, 2, -90, 50},   {1, 1, -60, 60},
    {1, 0, -60, 60},   {3, 2, -80, 80},   {3, 0, -90, 90},   {5, 2, -50, 50},   {5, 1, -30, 30},
    {19, 2, -50, 50},  {2, 2, -90, 50},   {2, 1, -60, 60},   {2, 0, -60, 60},   {4, 2, -80, 80},
    {4, 0, -90, 90},   {6, 2, -50, 50},   {6, 1, -30, 30},   {20, 2, -50, 50},  {11, 2, -15, 30},
    {11, 1, -15, 15},  {13, 2, -60, 100}, {13, 1, -100, 100}, {13, 0, -90, 90}, {15, 2, -80, 80},
    {15, 0, -90, 90},  {17, 2, -80, 80},  {17, 1, -40, 40},  {12, 2, -15, 30},  {12, 1, -15, 15},
    {14, 2, -60, 100}, {14, 1, -100, 100}, {14, 0, -90, 90}, {16, 2, -80, 80},  {16, 0, -90, 90},
    {18, 2, -80, 80},  {18, 1, -40, 40},
};

TEST(KinemorHumanModel, EveryBodyMuscleMatchesItsBoneAndDefaultAxes)
{
    int mapped = 0;
    for (int32_t muscle = 0; muscle < kHumanMuscleCount; ++muscle)
    {
        const MuscleRow& row = kMuscleTable[muscle];
        EXPECT_EQ(BoneFromMuscle(muscle), row.bone) << muscle;
        EXPECT_EQ(MuscleFromBone(row.bone, row.axis), muscle) << muscle;
        const HumanAxesDefault& axes = GetAxesDefault(static_cast<uint32_t>(row.bone));
        EXPECT_EQ(Lane(axes.m_Min, row.axis), row.min) << MuscleName(muscle);
        EXPECT_EQ(Lane(axes.m_Max, row.axis), row.max) << MuscleName(muscle);
    }
    // Each (bone, axis) with a muscle is one of the table's rows: 52 in all, no duplicates.
    for (int32_t bone = 0; bone < kHumanBoneCount; ++bone)
        for (int32_t axis = 0; axis < 3; ++axis)
            mapped += MuscleFromBone(bone, axis) >= 0 ? 1 : 0;
    EXPECT_EQ(mapped, kHumanMuscleCount);
    // An axis without a muscle has zero-width default limits.
    for (int32_t bone = 0; bone < kHumanBoneCount; ++bone)
        for (int32_t axis = 0; axis < 3; ++axis)
            if (MuscleFromBone(bone, axis) < 0 && bone != kHips)
            {
                EXPECT_EQ(Lane(GetAxesDefault(bone).m_Min, axis), 0.0f) << bone << " " << axis;
                EXPECT_EQ(Lane(GetAxesDefault(bone).m_Max, axis), 0.0f) << bone << " " << axis;
            }
}

TEST(KinemorHumanModel, AxesDefaultsOfSelectedBones)
{
    struct Row
    {
        uint32_t bone;
        float4 offset;
        float4 sgn;
        int32_t axisCode;
    };
    const Row rows[] = {
        {kRightUpperLeg, float4(-0.268f, 0, 0, 1), float4(-1, -1, 1, 1), 0},
        {kLeftFoot, float4(0, 0, 0, 1), float4(1, 1, 1, 1), -2},
        {kHead, float4(0, 0, 0, 1), float4(1, 1, 1, 1), 2},
        {kRightUpperArm, float4(0, -0.268f, -0.364f, 1), float4(-1, 1, 1, 1), 0},
        {kRightEye, float4(0, 0, 0, 1), float4(1, -1, -1, 1), 3},
        {kJaw, float4(0.09f, 0, 0, 1), float4(1, 1, -1, 1), 3},
    };
    for (const Row& row : rows)
    {
        const HumanAxesDefault& axes = GetAxesDefault(row.bone);
        EXPECT_EQ(std::memcmp(&axes.m_RotationOffset, &row.offset, sizeof(float4)), 0) << row.bone;
        EXPECT_EQ(std::memcmp(&axes.m_Sgn, &row.sgn, sizeof(float4)), 0) << row.bone;
        EXPECT_EQ(axes.m_AxisCode, row.axisCode) << row.bone;
        EXPECT_EQ(axes.m_Type, 1) << row.bone;
    }
}

float MassSum(const Human& human)
{
    float sum = 0.0f;
    for (float mass : human.m_HumanBoneMass)
        sum += mass;
    return sum;
}

TEST(KinemorHumanModel, DefaultHuman)
{
    const Human human;
    EXPECT_NEAR(MassSum(human), 1.0f, 4e-7f);
    EXPECT_FLOAT_EQ(human.m_HumanBoneMass[kChest], 24.0f / 82.5f);
    EXPECT_FLOAT_EQ(human.m_HumanBoneMass[kHips], 12.0f / 82.5f);
    EXPECT_EQ(human.m_HumanBoneMass[kJaw], 0.0f);
    for (int32_t bone = 0; bone < kHumanBoneCount; ++bone)
    {
        EXPECT_EQ(human.m_HumanBoneIndex[bone], -1);
        EXPECT_EQ(human.m_ColliderIndex[bone], -1);
    }
    EXPECT_EQ(human.m_Scale, 1.0f);
    EXPECT_EQ(human.m_ArmTwist, 0.5f);
    EXPECT_EQ(human.m_LegTwist, 0.5f);
    EXPECT_EQ(human.m_ArmStretch, 0.05f);
    EXPECT_EQ(human.m_FeetSpacing, 0.0f);
    EXPECT_FALSE(human.m_HasLeftHand || human.m_HasRightHand);
    EXPECT_TRUE(human.m_LeftHand.IsNull() && human.m_Handles.IsNull() && human.m_Skeleton.IsNull());
    EXPECT_EQ(human.m_RootX.q.w, 1.0f);
    EXPECT_EQ(human.m_RootX.s.x, 1.0f);
}

// Maps every bone but the listed ones and checks the shares after the redistribution.
struct MassCase
{
    const char* name;
    std::vector<int32_t> missing;
    // receiving bone and the bones whose former shares it must hold
    std::vector<std::pair<int32_t, std::vector<int32_t>>> receivers;
};

class KinemorHumanAdjustMass : public ::testing::TestWithParam<MassCase>
{
};

TEST_P(KinemorHumanAdjustMass, MovesSharesAndKeepsTheTotal)
{
    const MassCase& c = GetParam();
    Human human;
    for (int32_t bone = 0; bone < kHumanBoneCount; ++bone)
        human.m_HumanBoneIndex[bone] = bone + 1;
    for (int32_t bone : c.missing)
        human.m_HumanBoneIndex[bone] = -1;
    const Human before;
    HumanAdjustMass(human);
    for (const auto& receiver : c.receivers)
    {
        float expected = before.m_HumanBoneMass[receiver.first];
        for (int32_t from : receiver.second)
            expected += before.m_HumanBoneMass[from];
        EXPECT_NEAR(human.m_HumanBoneMass[receiver.first], expected, 1e-7f) << BoneName(receiver.first);
    }
    for (int32_t bone : c.missing)
        EXPECT_EQ(human.m_HumanBoneMass[bone], 0.0f) << BoneName(bone);
    EXPECT_NEAR(MassSum(human), 1.0f, 4e-7f);
    // Bones neither missing nor receiving keep their share exactly.
    for (int32_t bone = 0; bone < kHumanBoneCount; ++bone)
    {
        bool touched = false;
        for (int32_t missing : c.missing)
            touched |= missing == bone;
        for (const auto& receiver : c.receivers)
            touched |= receiver.first == bone;
        if (!touched)
            EXPECT_EQ(human.m_HumanBoneMass[bone], before.m_HumanBoneMass[bone]) << BoneName(bone);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KinemorHumanAdjustMass,
    ::testing::Values(
        MassCase{"NeckShouldersChest",
                 {kNeck, kLeftShoulder, kRightShoulder, kChest},
                 {{kSpine, {kChest, kNeck, kLeftShoulder, kRightShoulder}}}},
        MassCase{"NeckOnly", {kNeck}, {{kChest, {kNeck}}}},
        MassCase{"ChestOnly", {kChest}, {{kSpine, {kChest}}}},
        MassCase{"Toes", {kLeftToes, kRightToes}, {{kLeftFoot, {kLeftToes}}, {kRightFoot, {kRightToes}}}},
        MassCase{"NothingMissing", {}, {}}),
    [](const ::testing::TestParamInfo<MassCase>& info) { return std::string(info.param.name); });

TEST(KinemorHumanModel, CreateHuman)
{
    alignas(16) uint8_t buffer[8192];
    memory::InPlaceAllocator allocator(buffer, sizeof(buffer));
    Human* none = CreateHuman(nullptr, nullptr, 0, 0, allocator);
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(none->m_Handles.IsNull());
    EXPECT_TRUE(none->m_ColliderArray.IsNull());
    EXPECT_TRUE(none->m_Skeleton.IsNull());
    EXPECT_EQ(none->m_HandlesCount, 0u);

    Human* human = CreateHuman(nullptr, nullptr, 3, 2, allocator);
    ASSERT_NE(human, nullptr);
    EXPECT_EQ(uintptr_t(human) % 16, 0u);
    ASSERT_EQ(human->m_HandlesCount, 3u);
    ASSERT_FALSE(human->m_Handles.IsNull());
    EXPECT_EQ(uintptr_t(human->m_Handles.Get()) % 16, 0u);
    for (uint32_t i = 0; i < 3; ++i)
    {
        const Handle& handle = human->m_Handles[i];
        EXPECT_EQ(handle.m_ParentHumanIndex, 0xFFFFFFFFu);
        EXPECT_EQ(handle.m_ID, 0xFFFFFFFFu);
        EXPECT_EQ(handle.m_X.q.w, 1.0f);
        EXPECT_EQ(handle.m_X.t.x, 0.0f);
        EXPECT_EQ(handle.m_X.s.y, 1.0f);
    }
    ASSERT_EQ(human->m_ColliderCount, 2u);
    for (uint32_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(human->m_ColliderArray[i].m_Type, 1u);
        EXPECT_EQ(human->m_ColliderArray[i].m_XMotionType, 0u);
        EXPECT_EQ(human->m_ColliderArray[i].m_MaxLimitZ, 0.0f);
    }
    EXPECT_NEAR(MassSum(*human), 1.0f, 4e-7f);

    EXPECT_EQ(NewHandleArray(allocator, 0), nullptr);
    EXPECT_EQ(NewColliderArray(allocator, 0), nullptr);
}

TEST(KinemorHumanModel, CreateHumanRefusedKeepsNothing)
{
    // Room for the human but not for its handles: null, and the allocator's cursor where it was
    // after the refused requests are handed back (an in-place allocator ignores hand-backs, so only
    // the null result is checked there).
    alignas(16) uint8_t buffer[sizeof(Human) + 32];
    memory::InPlaceAllocator allocator(buffer, sizeof(buffer));
    EXPECT_EQ(CreateHuman(nullptr, nullptr, 4, 0, allocator), nullptr);
    memory::InPlaceAllocator tiny(buffer, 16);
    EXPECT_EQ(CreateHuman(nullptr, nullptr, 0, 0, tiny), nullptr);
}

TEST(KinemorHumanModel, FootHeightReadsTheFootsAxes)
{
    alignas(16) uint8_t buffer[8192];
    memory::InPlaceAllocator allocator(buffer, sizeof(buffer));
    Skeleton* skeleton = NewSkeleton(3, 2, allocator);
    ASSERT_NE(skeleton, nullptr);
    skeleton->m_Node[1].m_AxesId = 1;
    skeleton->m_AxesArray[1].m_Length = 0.125f;
    skeleton->m_AxesArray[0].m_Length = 7.0f;
    Human* human = CreateHuman(skeleton, nullptr, 0, 0, allocator);
    ASSERT_NE(human, nullptr);
    EXPECT_EQ(HumanGetFootHeight(*human, true), 0.0f); // unmapped
    human->m_HumanBoneIndex[kLeftFoot] = 1;
    human->m_HumanBoneIndex[kRightFoot] = 2; // a node without axes
    EXPECT_EQ(HumanGetFootHeight(*human, true), 0.125f);
    EXPECT_EQ(HumanGetFootHeight(*human, false), 0.0f);
    human->m_HumanBoneIndex[kRightFoot] = 3; // past the nodes
    EXPECT_EQ(HumanGetFootHeight(*human, false), 0.0f);
}
} // namespace HumanModelTests
