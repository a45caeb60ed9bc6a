// The human branches of the layer pass: a layer's pose blend, its application over the output's
// two poses under the body mask (the finger bits kept only for the human's hands), the feet speeds
// of the candidates, the feet pivot and the predicted avatar transform.
#include "Runtime/Animator/AnimatorLayers.h"

#include "Runtime/Animator/Kinemor/Human.h"
#include "Runtime/Animator/Kinemor/Math/VectorMath.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Kinemor;

namespace
{
// Two candidates with their own poses and motions.
class Candidates
{
public:
    Candidates()
    {
        for (int i = 0; i < 2; ++i)
        {
            poses[i] = &m_Poses[i];
            motions[i] = &m_Motions[i];
        }
        inputs.m_HumanPoses = poses;
        inputs.m_Motions = motions;
        inputs.m_Weights = weights;
        inputs.m_Capacity = 2;
    }

    LayerBlendInputs inputs;
    HumanPose* poses[2];
    RootMotionRecord* motions[2];
    float weights[2] = {1.0f, 0.0f};

private:
    HumanPose m_Poses[2];
    RootMotionRecord m_Motions[2];
};

TEST(LayerHumanPose, ASingleFullCandidateIsCopiedAndSeveralBlend)
{
    Candidates c;
    c.poses[0]->m_DoFArray[3] = 0.4f;
    c.poses[1]->m_DoFArray[3] = 1.0f;
    HumanPose result, snapshot;
    BlendLayerHumanPose(c.inputs, 1, result, &snapshot);
    EXPECT_EQ(result.m_DoFArray[3], 0.4f);
    EXPECT_EQ(snapshot.m_DoFArray[3], 0.4f);
    c.weights[0] = 0.25f;
    c.weights[1] = 0.75f;
    BlendLayerHumanPose(c.inputs, 2, result, nullptr);
    EXPECT_NEAR(result.m_DoFArray[3], 0.85f, 1e-6f);
}

struct ApplyCase
{
    const char* name;
    uint32_t layer;
    float weight;
    bool additive;
    bool leftHand;
    bool rootBit;
    float all, body, finger; // muscle 3 of "all" and "body", left finger 0 of "all"
};

class LayerHumanPoseApply : public ::testing::TestWithParam<ApplyCase>
{
};

TEST_P(LayerHumanPoseApply, LaysTheLayerOverTheOutputPoses)
{
    const ApplyCase& c = GetParam();
    Human human;
    human.m_HasLeftHand = c.leftHand;
    HumanPose layer, all, body;
    layer.m_DoFArray[3] = 1.0f;
    layer.m_LeftHandPose.m_DoFArray[0] = 1.0f;
    all.m_DoFArray[3] = 0.5f;
    body.m_DoFArray[3] = 0.5f;
    HumanPoseMask mask;
    FullHumanPoseMask(mask);
    mask.Set(kHumanPoseMaskRootBit, c.rootBit);
    ApplyLayerHumanPose(human, layer, mask, c.layer, c.weight, c.additive, all, body);
    EXPECT_NEAR(all.m_DoFArray[3], c.all, 1e-6f);
    EXPECT_NEAR(body.m_DoFArray[3], c.body, 1e-6f);
    EXPECT_NEAR(all.m_LeftHandPose.m_DoFArray[0], c.finger, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(
    Layers, LayerHumanPoseApply,
    ::testing::Values(ApplyCase{"BaseCopies", 0, 0.3f, false, true, true, 1.0f, 1.0f, 1.0f},
                      ApplyCase{"OverrideHalf", 1, 0.5f, false, true, true, 0.75f, 0.75f, 0.5f},
                      ApplyCase{"AdditiveHalf", 1, 0.5f, true, true, true, 1.0f, 1.0f, 0.5f},
                      ApplyCase{"WithoutTheRootBitTheBodyStays", 1, 0.5f, false, true, false, 0.75f, 0.5f, 0.5f},
                      ApplyCase{"FingersOnlyForAHandTheHumanHas", 1, 1.0f, false, false, true, 1.0f, 1.0f, 0.0f},
                      ApplyCase{"NoWeightNoChange", 1, 0.0f, false, true, true, 0.5f, 0.5f, 0.0f}),
    [](const ::testing::TestParamInfo<ApplyCase>& info) { return std::string(info.param.name); });

TEST(LayerFeetSpeeds, TheFastestCandidateFootPerSecond)
{
    Candidates c;
    // Candidate 0: the left foot 0.2 ahead of where it stood; candidate 1: 0.1 ahead, the right
    // foot turned a quarter about Y.
    c.poses[0]->m_GoalArray[0].m_X.t = float4(0.0f, 0.0f, 0.2f, 0.0f);
    c.poses[1]->m_GoalArray[0].m_X.t = float4(0.0f, 0.0f, 0.1f, 0.0f);
    const float r = std::sqrt(0.5f);
    c.poses[1]->m_GoalArray[1].m_X.q = float4(0.0f, r, 0.0f, r);
    float4 speeds(0.0f, 0.0f, 0.0f, 0.0f);
    AccumulateFeetSpeeds(c.inputs, 2, 0.1f, speeds);
    EXPECT_NEAR(speeds.x, 2.0f, 1e-5f);
    EXPECT_NEAR(speeds.y, 0.0f, 1e-5f);
    EXPECT_NEAR(speeds.z, 0.0f, 1e-5f);
    EXPECT_NEAR(speeds.w, 1.5707964f / 0.1f, 1e-3f);
    // Without the feet stabiliser the turning speeds are not made: the linear ones are the same bits.
    float4 straight(0.0f, -1.0f, 0.0f, -1.0f);
    AccumulateFeetSpeeds(c.inputs, 2, 0.1f, straight, false);
    EXPECT_EQ(straight.x, speeds.x);
    EXPECT_EQ(straight.z, speeds.z);
    EXPECT_EQ(straight.y, -1.0f);
    EXPECT_EQ(straight.w, -1.0f);
    // The motion of the step carries the goal: a step of 0.2 back brings the left foot home.
    c.motions[0]->m_DX.t = float4(0.0f, 0.0f, -0.2f, 0.0f);
    c.poses[1]->m_GoalArray[0].m_X.t = float4(0.0f, 0.0f, 0.0f, 0.0f);
    float4 carried(0.0f, 0.0f, 0.0f, 0.0f);
    AccumulateFeetSpeeds(c.inputs, 2, 0.1f, carried);
    EXPECT_NEAR(carried.x, 0.0f, 1e-5f);
    float4 none(0.0f, 0.0f, 0.0f, 0.0f);
    AccumulateFeetSpeeds(c.inputs, 2, 0.0f, none);
    EXPECT_EQ(none.x, 0.0f) << "no time, no speed";
}

struct PivotCase
{
    float left, right, weight;
};

class FeetPivot : public ::testing::TestWithParam<PivotCase>
{
};

TEST_P(FeetPivot, LeansTowardsTheStillerFoot)
{
    const PivotCase& c = GetParam();
    Human human;
    AnimatorInput input;
    AnimatorMemory memory;
    AnimatorScratch scratch;
    HumanPose pose;
    RootMotionRecord motion;
    AnimatorOutput output;
    output.m_HumanPose = &pose;
    output.m_Motion = &motion;
    pose.m_GoalArray[0].m_X.t = float4(-1.0f, 0.0f, 0.0f, 0.0f);
    pose.m_GoalArray[1].m_X.t = float4(1.0f, 0.0f, 0.0f, 0.0f);
    scratch.m_FeetSpeeds = float4(c.left, 0.0f, c.right, 0.0f);
    UpdatePivotAndPredictAvatar(human, input, output, memory, scratch);
    EXPECT_NEAR(memory.m_PivotWeight, c.weight, 1e-6f);
    EXPECT_NEAR(memory.m_Pivot.x, -1.0f + 2.0f * c.weight, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(Speeds, FeetPivot,
                         ::testing::Values(PivotCase{0.0f, 0.0f, 0.5f}, PivotCase{1.75f, 0.0f, 2.0f / 2.25f},
                                           PivotCase{0.0f, 1.75f, 0.25f / 2.25f}));

TEST(FeetPivot, ThePivotsMoveCorrectsTheMotionAndPredictsTheAvatar)
{
    Human human;
    human.m_Scale = 2.0f;
    AnimatorInput input;
    input.m_FeetPivotWeight = 1.0f;
    AnimatorMemory memory;
    memory.m_FirstEval = false;
    memory.m_Pivot = float4(0.3f, 0.5f, 0.0f, 0.0f); // where the pivot stood last frame
    memory.m_AvatarX.t = float4(10.0f, 0.0f, 0.0f, 0.0f);
    AnimatorScratch scratch;
    HumanPose pose;
    RootMotionRecord motion;
    motion.m_DX.t = float4(0.0f, 0.0f, 1.0f, 0.0f);
    // The feet before the step: the pivot between them is at the origin.
    motion.m_PrevLeftFootX.t = float4(-0.2f, 0.0f, 0.0f, 0.0f);
    motion.m_PrevRightFootX.t = float4(0.2f, 0.0f, 0.0f, 0.0f);
    AnimatorOutput output;
    output.m_HumanPose = &pose;
    output.m_Motion = &motion;
    UpdatePivotAndPredictAvatar(human, input, output, memory, scratch);
    EXPECT_NEAR(motion.m_DX.t.x, 0.3f, 1e-6f) << "the horizontal move of the pivot";
    EXPECT_NEAR(motion.m_DX.t.y, 0.0f, 1e-6f);
    EXPECT_NEAR(scratch.m_NextAvatarX.t.x, 10.6f, 1e-5f) << "the step times the human scale";
    EXPECT_NEAR(scratch.m_NextAvatarX.t.z, 2.0f, 1e-5f);
}
} // namespace
