// The post pass's human stages over the small support human: the pose placed on the skeleton with
// and without a copy of the full pose, the foot goals (weights, stabilisation against the previous
// feet, spacing), the goal solve's clean-up, and the bones written into the avatar pose.
#include "Runtime/Animator/AnimatorHumanStages.h"

#include "Runtime/Animator/Kinemor/Human.h"
#include "Runtime/Animator/Kinemor/HumanPose.h"
#include "Runtime/Animator/Kinemor/Math/VectorMath.h"
#include "Runtime/Animator/Tests/RuntimeTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Kinemor;

namespace
{
// The records of one animator of the support humanoid, without a controller state (the stages read
// none).
class HumanStage
{
public:
    explicit HumanStage(uint32_t layers = 1) : m_Avatar(AvatarKind::kHumanNoFingers), m_Allocator(4096)
    {
        avatar = m_Avatar.constant;
        input = CreateAnimatorInput(*avatar, m_Allocator);
        memory = CreateAnimatorMemory(*avatar, m_Allocator);
        scratch = CreateAnimatorScratch(*avatar, m_Allocator);
        output = CreateAnimatorOutput(*avatar, true, m_Allocator);
        controller.m_LayerCount = layers;
        human = avatar->m_Human.Get();
    }
    ~HumanStage()
    {
        DestroyAnimatorOutput(output, m_Allocator);
        DestroyAnimatorScratch(scratch, m_Allocator);
        DestroyAnimatorMemory(memory, m_Allocator);
        DestroyAnimatorInput(input, m_Allocator);
    }

    AvatarConstant* avatar = nullptr;
    Human* human = nullptr;
    AnimatorInput* input = nullptr;
    AnimatorMemory* memory = nullptr;
    AnimatorScratch* scratch = nullptr;
    AnimatorOutput* output = nullptr;
    ControllerConstant controller;

private:
    AvatarSource m_Avatar;
    memory::ChainedAllocator m_Allocator;
};

struct AllowanceCase
{
    float speed, allowed;
};

class FootDriftAllowance : public ::testing::TestWithParam<AllowanceCase>
{
};

TEST_P(FootDriftAllowance, FollowsTheAvatarSpeed)
{
    EXPECT_FLOAT_EQ(AllowedFootSpeed(GetParam().speed), GetParam().allowed);
}

INSTANTIATE_TEST_SUITE_P(Speeds, FootDriftAllowance,
                         ::testing::Values(AllowanceCase{0.05f, 0.0f}, AllowanceCase{0.1f, 0.0f},
                                           AllowanceCase{0.6f, 0.6f}, AllowanceCase{1.0f, 1.0f},
                                           AllowanceCase{1.5f, 3.0f}));

TEST(FootDriftAllowance, TurnsFollowTheirOwnBounds)
{
    EXPECT_EQ(AllowedFootTurnSpeed(0.17f), 0.0f);
    EXPECT_FLOAT_EQ(AllowedFootTurnSpeed(1.0f), 1.0f);
    EXPECT_FLOAT_EQ(AllowedFootTurnSpeed(2.0f), 4.0f);
    for (float x : {-1.2f, -0.4f, 0.0f, 0.3f, 1.0f})
        EXPECT_NEAR(RationalTangent(x), std::tan(x), 2e-3f * (1.0f + std::fabs(std::tan(x)))) << x;
}

// A stabilised foot after the first frame, with the goal 0.3 ahead of where the foot stood.
void DriftFoot(HumanStage& s, float avatarSpeed, float dt)
{
    s.input->m_StabilizeFeet = true;
    s.input->m_DeltaTime = dt;
    s.memory->m_FirstEval = false;
    s.memory->m_AvatarX = xform();
    s.scratch->m_NextAvatarX = xform();
    s.scratch->m_NextAvatarX.t = float4(avatarSpeed * dt, 0.0f, 0.0f, 0.0f);
    s.scratch->m_FeetSpeeds = float4(0.0f, 0.0f, 0.0f, 0.0f);
    s.memory->m_LeftFootX = xform();
    s.memory->m_LeftFootX.t = float4(0.1f, 0.0f, 0.0f, 0.0f);
    s.output->m_HumanPose->m_GoalArray[0].m_X = xform();
    s.output->m_HumanPose->m_GoalArray[0].m_X.t = float4(0.1f, 0.0f, 0.3f, 0.0f);
    s.human->m_FeetSpacing = 0.0f;
    ApplyFootGoal(true, *s.avatar, *s.input, *s.memory, *s.scratch, *s.output);
}

TEST(FootGoal, AStillAvatarKeepsItsFeetWhereTheyStood)
{
    HumanStage s;
    DriftFoot(s, 0.0f, 0.1f);
    const HumanGoal& goal = s.output->m_HumanPose->m_GoalArray[0];
    EXPECT_FLOAT_EQ(goal.m_X.t.z, 0.0f);
    EXPECT_FLOAT_EQ(goal.m_X.t.x, 0.1f);
    EXPECT_EQ(goal.m_WeightT, 1.0f);
    EXPECT_EQ(goal.m_WeightR, 1.0f);
    EXPECT_FLOAT_EQ(s.memory->m_LeftFootX.t.z, 0.0f);
}

TEST(FootGoal, AMovingAvatarLetsTheFootDriftAtItsAllowance)
{
    for (const auto& c : {std::make_pair(0.6f, 0.06f), std::make_pair(1.5f, 0.3f)})
    {
        HumanStage s;
        DriftFoot(s, c.first, 0.1f);
        EXPECT_NEAR(s.output->m_HumanPose->m_GoalArray[0].m_X.t.z, c.second, 1e-5f) << c.first;
        EXPECT_NEAR(s.memory->m_LeftFootX.t.z, c.second, 1e-5f) << c.first;
    }
}

TEST(FootGoal, TheFirstEvaluationAndAZeroStepDoNotMisbehave)
{
    HumanStage first;
    DriftFoot(first, 0.0f, 0.1f);
    first.memory->m_FirstEval = true;
    first.output->m_HumanPose->m_GoalArray[0].m_X.t = float4(0.1f, 0.0f, 0.3f, 0.0f);
    ApplyFootGoal(true, *first.avatar, *first.input, *first.memory, *first.scratch, *first.output);
    EXPECT_FLOAT_EQ(first.output->m_HumanPose->m_GoalArray[0].m_X.t.z, 0.3f) << "no stabilising on the first evaluation";

    HumanStage zero;
    DriftFoot(zero, 0.6f, 0.0f);
    EXPECT_FLOAT_EQ(zero.output->m_HumanPose->m_GoalArray[0].m_X.t.z, 0.0f) << "no time, no drift";
}

TEST(FootGoal, TheFeetAreSpacedSidewaysHorizontallyTimesTheAvatarScale)
{
    HumanStage s;
    s.human->m_FeetSpacing = 0.1f;
    s.human->m_Scale = 2.0f;
    s.memory->m_AvatarX.s = float4(3.0f, 3.0f, 3.0f, 1.0f);
    // Goals turned a quarter about X: the third axis points down, which the spacing drops, and a
    // quarter about Y: it points along x.
    const float r = std::sqrt(0.5f);
    for (int side = 0; side < 2; ++side)
    {
        HumanGoal& goal = s.output->m_HumanPose->m_GoalArray[side];
        goal.m_X = xform();
        goal.m_X.q = float4(0.0f, r, 0.0f, r);
        ApplyFootGoal(side == 0, *s.avatar, *s.input, *s.memory, *s.scratch, *s.output);
        const float sign = side == 0 ? -1.0f : 1.0f;
        EXPECT_NEAR(goal.m_X.t.x, sign * 0.1f * 2.0f * 3.0f, 1e-5f) << side;
        EXPECT_NEAR(goal.m_X.t.y, 0.0f, 1e-6f);
        EXPECT_NEAR(goal.m_X.t.z, 0.0f, 1e-5f);
        goal.m_X = xform();
        goal.m_X.q = float4(r, 0.0f, 0.0f, r);
        ApplyFootGoal(side == 0, *s.avatar, *s.input, *s.memory, *s.scratch, *s.output);
        EXPECT_NEAR(goal.m_X.t.y, 0.0f, 1e-6f) << "the downward part is dropped";
        EXPECT_NEAR(goal.m_X.t.z, 0.0f, 1e-5f);
    }
}

TEST(HumanSkeletonStage, WithoutIKOnFeetTheGoalsStayAsTheLayersLeftThem)
{
    HumanStage s;
    s.human->m_FeetSpacing = 0.2f;
    HumanPose& pose = *s.output->m_HumanPose;
    HumanPoseCopy(pose, *s.output->m_BodyHumanPose);
    pose.m_GoalArray[0].m_WeightT = 0.25f;
    pose.m_GoalArray[1].m_X.t = float4(0.1f, 0.0f, 0.0f, 0.0f);
    s.scratch->m_IKOnFeet = false;
    EvaluateHumanSkeletonPose(*s.avatar, *s.input, *s.output, *s.memory, *s.scratch, &s.controller);
    EXPECT_EQ(pose.m_GoalArray[0].m_WeightT, 0.25f);
    EXPECT_EQ(pose.m_GoalArray[0].m_WeightR, 0.0f);
    // The retargeting expresses the goals in avatar space; with IK on feet the spacing moves them.
    const float4 placed = pose.m_GoalArray[1].m_X.t;
    HumanStage spaced;
    spaced.human->m_FeetSpacing = 0.2f;
    HumanPose& other = *spaced.output->m_HumanPose;
    other.m_GoalArray[1].m_X.t = float4(0.1f, 0.0f, 0.0f, 0.0f);
    spaced.scratch->m_IKOnFeet = true;
    EvaluateHumanSkeletonPose(*spaced.avatar, *spaced.input, *spaced.output, *spaced.memory, *spaced.scratch,
                              &spaced.controller);
    EXPECT_EQ(other.m_GoalArray[1].m_WeightT, 1.0f);
    EXPECT_GT(std::fabs(other.m_GoalArray[1].m_X.t.x - placed.x) + std::fabs(other.m_GoalArray[1].m_X.t.z - placed.z),
              0.1f);
}

TEST(HumanSkeletonStage, OneLayerRetargetsTheBodyPoseAndTwoTheFullPose)
{
    float bent[3];
    for (uint32_t layers : {1u, 2u, 1u})
    {
        HumanStage s(layers);
        s.output->m_HumanPose->m_DoFArray[20] = 0.8f; // a leg muscle in the full pose only
        EvaluateHumanSkeletonPose(*s.avatar, *s.input, *s.output, *s.memory, *s.scratch, &s.controller);
        const float4 q = s.scratch->m_HumanLocalPose->m_X[s.human->m_HumanBoneIndex[kLeftUpperLeg]].q;
        bent[layers] = std::fabs(q.x) + std::fabs(q.y) + std::fabs(q.z);
    }
    HumanStage mass(1);
    mass.input->m_LayersAffectMassCenter = true;
    mass.output->m_HumanPose->m_DoFArray[20] = 0.8f;
    EvaluateHumanSkeletonPose(*mass.avatar, *mass.input, *mass.output, *mass.memory, *mass.scratch, &mass.controller);
    const float4 q = mass.scratch->m_HumanLocalPose->m_X[mass.human->m_HumanBoneIndex[kLeftUpperLeg]].q;
    EXPECT_NE(bent[1], bent[2]) << "two layers hand the full pose's muscles to the retargeting";
    EXPECT_NEAR(std::fabs(q.x) + std::fabs(q.y) + std::fabs(q.z), bent[2], 1e-6f)
        << "layers affecting the mass centre copy the full pose into the body pose";
}

TEST(HumanGoalStage, ClearsEveryWeightAndStoresTheFeet)
{
    HumanStage s;
    EvaluateHumanSkeletonPose(*s.avatar, *s.input, *s.output, *s.memory, *s.scratch, &s.controller);
    HumanPose& pose = *s.output->m_HumanPose;
    pose.m_LookAtWeight = float4(1.0f, 0.5f, 0.5f, 0.0f);
    pose.m_LookAtPosition = float4(0.0f, 1.5f, 2.0f, 0.0f);
    pose.m_GoalArray[2].m_WeightT = 1.0f;
    pose.m_GoalArray[0].m_X.t = float4(0.2f, 0.05f, 0.1f, 0.0f);
    EvaluateHumanGoals(*s.avatar, *s.input, *s.output, *s.memory, *s.scratch, &s.controller);
    EXPECT_EQ(pose.m_LookAtWeight.x, 0.0f);
    EXPECT_EQ(pose.m_LookAtWeight.y, 0.0f);
    for (const HumanGoal& goal : pose.m_GoalArray)
    {
        EXPECT_EQ(goal.m_WeightT, 0.0f);
        EXPECT_EQ(goal.m_WeightR, 0.0f);
    }
    EXPECT_EQ(s.memory->m_LeftFootX.t.x, 0.2f);
    EXPECT_EQ(s.memory->m_LeftFootX.t.z, 0.1f);
    EvaluateHumanGoals(*s.avatar, *s.input, *s.output, *s.memory, *s.scratch, nullptr);
}

TEST(HumanAvatarStage, WritesTheHumanBonesIntoTheAvatarPose)
{
    HumanStage s;
    s.memory->m_AvatarX.t = float4(2.0f, 0.0f, 0.0f, 0.0f);
    s.output->m_HumanPose->m_DoFArray[20] = 0.6f;
    EvaluateHumanSkeletonPose(*s.avatar, *s.input, *s.output, *s.memory, *s.scratch, &s.controller);
    EvaluateHumanGoals(*s.avatar, *s.input, *s.output, *s.memory, *s.scratch, &s.controller);
    HumanPoseToAvatarPose(*s.avatar, *s.input, *s.output, *s.memory, *s.scratch, &s.controller);
    const SkeletonPose& out = *s.output->m_SkeletonPose;
    EXPECT_EQ(out.m_X[0].t.x, 2.0f) << "node 0 is the avatar transform";
    const int32_t* map = s.avatar->m_HumanSkeletonIndexArray.Get();
    const int32_t upperLeg = map[s.human->m_HumanBoneIndex[kLeftUpperLeg]];
    ASSERT_GE(upperLeg, 0);
    const float4 q = out.m_X[upperLeg].q;
    EXPECT_GT(std::fabs(q.x) + std::fabs(q.y) + std::fabs(q.z), 0.05f) << "the bent leg reaches the avatar pose";
}

TEST(HumanAvatarStage, ScatteringSkipsNodesWithoutAnAvatarNode)
{
    memory::ChainedAllocator allocator(1024);
    Skeleton* small = NewSkeleton(3, 0, allocator);
    SkeletonPose* source = NewSkeletonPose(*small, allocator);
    SkeletonPose* destination = NewSkeletonPose(*small, allocator);
    for (uint32_t i = 0; i < 3; ++i)
        source->m_X[i].t = float4(float(i + 1), 0.0f, 0.0f, 0.0f);
    const int32_t map[3] = {2, -1, 7};
    HumanSkeletonPoseToAvatarPose(*source, *destination, 3, map);
    EXPECT_EQ(destination->m_X[2].t.x, 1.0f);
    EXPECT_EQ(destination->m_X[0].t.x, 0.0f);
    EXPECT_EQ(destination->m_X[1].t.x, 0.0f);
}
} // namespace
