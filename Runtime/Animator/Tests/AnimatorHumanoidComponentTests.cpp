// The component's human branches over a 20-bone humanoid rig (the support humanoid's positions,
// its avatar built by the avatar builder): clip sampling that poses the human from a humanoid
// clip, the rest pose of a clip without curves, and the frame passes that evaluate the human pose,
// run the IK stage and write the bones.
#include "Runtime/Animator/Tests/AnimatorSceneSupport.h"
#include "Runtime/Animator/Tests/HumanoidSceneSupport.h"

#include "Runtime/Animator/Kinemor/Human.h"
#include "Runtime/Animator/Kinemor/TestSupport/SupportHumanoid.h"
#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Core/Tests/LogRecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

namespace AnimatorComponentTestClasses
{
void AddIKReceiver(GameObject* gameObject, std::function<void(int)> onIK);
}

namespace
{
float TurnOf(const Quaternionf& q) { return 2.0f * std::acos(std::min(1.0f, std::fabs(q.w))); }

TEST(HumanoidAnimator, SamplingAHumanoidClipPosesTheHumanWithoutIK)
{
    HumanoidScene s;
    ASSERT_TRUE(s.avatar->IsHuman());
    EXPECT_EQ(s.walk->GetAnimationType(), int(AnimationClip::kHumanoid));
    Animator* animator = s.scene.AddAnimator(s.rig, s.avatar, s.controller);
    ASSERT_NE(animator, nullptr);
    EXPECT_EQ(animator->SampleClip(*s.walk, 0.0f), 1);
    const float rest = TurnOf(s.LegRotation());
    EXPECT_EQ(animator->SampleClip(*s.walk, 1.0f), 1);
    const float swung = TurnOf(s.LegRotation());
    EXPECT_GT(std::fabs(swung - rest), 0.1f) << "the leg muscle at 1 turns the upper leg";
}

TEST(HumanoidAnimator, AClipWithoutCurvesPutsTheHumanIntoItsRestPose)
{
    HumanoidScene s;
    Animator* animator = s.scene.AddAnimator(s.rig, s.avatar, s.controller);
    ASSERT_NE(animator, nullptr);
    EXPECT_EQ(animator->SampleClip(*s.walk, 0.0f), 1);
    const Quaternionf rest = s.LegRotation();
    ASSERT_EQ(animator->SampleClip(*s.walk, 1.0f), 1);
    AnimationClip* empty = static_cast<AnimationClip*>(
        Object::Produce(ClassID::AnimationClip, 0, kMemAnimation, kCreateObjectDefault));
    empty->Reset();
    empty->SetAnimationType(AnimationClip::kGeneric);
    EXPECT_EQ(animator->SampleClip(*empty, 0.5f), 0);
    const Quaternionf back = s.LegRotation();
    EXPECT_NEAR(std::fabs(back.x * rest.x + back.y * rest.y + back.z * rest.z + back.w * rest.w), 1.0f, 1e-4f);
    DeleteObjectLocked(empty);
}

TEST(HumanoidAnimator, TheFramePassesMoveTheHumanBones)
{
    HumanoidScene s;
    Animator* animator = s.scene.AddAnimator(s.rig, s.avatar, s.controller);
    ASSERT_NE(animator, nullptr);
    Animator* list[1] = {animator};
    Animator::UpdateAnimators(list, 1, 0.0f, true, true, 0.0f);
    const float start = TurnOf(s.LegRotation());
    for (int frame = 0; frame < 10; ++frame)
        Animator::UpdateAnimators(list, 1, 0.05f, true, true, 0.05f);
    const float later = TurnOf(s.LegRotation());
    EXPECT_GT(std::fabs(later - start), 0.1f) << "half a cycle in, the leg has swung";
    EXPECT_TRUE(std::isfinite(s.rig->GetTransformPtr()->GetPosition().x));
}

// A humanoid animator after one frame, its records live.
class HumanoidAnimatorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        animator = s.scene.AddAnimator(s.rig, s.avatar, s.controller);
        ASSERT_NE(animator, nullptr);
        Step(0.0f);
    }
    void Step(float dt)
    {
        Animator* list[1] = {animator};
        Animator::UpdateAnimators(list, 1, dt, true, true, dt);
    }

    HumanoidScene s;
    Animator* animator = nullptr;
};

TEST_F(HumanoidAnimatorTest, GoalsLookAtAndBodyReadBackWhatScriptsWrite)
{
    const Quaternionf rotation(0.0f, 0.38268343f, 0.0f, 0.9238795f);
    animator->SetIKPosition(2, Vector3f(0.3f, 1.2f, 0.4f));
    animator->SetIKRotation(2, rotation);
    animator->SetIKPositionWeight(2, 1.5f);
    EXPECT_EQ(animator->GetIKPosition(2).z, 0.4f);
    EXPECT_EQ(animator->GetIKPositionWeight(2), 1.5f) << "weights are stored unclamped";
    const Quaternionf read = animator->GetIKRotation(2);
    EXPECT_NEAR(std::fabs(read.y * rotation.y + read.w * rotation.w + read.x * rotation.x + read.z * rotation.z), 1.0f,
                1e-6f);
    animator->SetLookAtWeight(0.5f, 1.0f, 1.0f, 0.0f, 0.5f);
    const Kinemor::float4 weights = animator->GetEvaluationState().m_Output->m_HumanPose->m_LookAtWeight;
    EXPECT_EQ(weights.x, 0.5f);
    EXPECT_EQ(weights.y, 0.5f);
    EXPECT_EQ(weights.z, 0.5f);
    EXPECT_EQ(weights.w, 0.0f);
    animator->SetBodyPosition(Vector3f(0.0f, 0.8f, 0.0f));
    EXPECT_EQ(animator->GetBodyPosition().y, 0.8f);

    LogRecorder log;
    for (int goal : {4, -1})
    {
        EXPECT_EQ(animator->GetIKPosition(goal).x, 0.0f);
        EXPECT_EQ(animator->GetIKRotation(goal).w, 1.0f);
    }
    ASSERT_EQ(log.Size(), 4u);
    EXPECT_EQ(log.Messages()[0], "Invalid Goal Index");
    EXPECT_EQ(log.Entries()[0].type, kLogTypeError);
}

// A left-hand goal of weight 1 set in "OnAnimatorIK" on a point the arm reaches puts the hand
// bone there in the same frame.
TEST_F(HumanoidAnimatorTest, AHandGoalSetInOnAnimatorIKPutsTheHandOnItsPoint)
{
    Transform* hand = s.bones[Kinemor::kLeftHand]->GetTransformPtr();
    const Vector3f shoulder = s.bones[Kinemor::kLeftUpperArm]->GetTransformPtr()->GetPosition();
    const Vector3f point = shoulder + Vector3f(-0.25f, -0.2f, 0.15f);
    int calls = 0;
    AnimatorComponentTestClasses::AddIKReceiver(s.rig, [&](int layer) {
        EXPECT_EQ(layer, 0);
        ++calls;
        animator->SetIKPosition(2, point);
        animator->SetIKPositionWeight(2, 1.0f);
    });
    const Vector3f before = hand->GetPosition();
    Step(0.05f);
    EXPECT_EQ(calls, 1);
    const Vector3f after = hand->GetPosition();
    EXPECT_GT(Magnitude(before - point), 0.1f) << "the point is away from the hand's pose";
    EXPECT_NEAR(after.x, point.x, 1e-3f);
    EXPECT_NEAR(after.y, point.y, 1e-3f);
    EXPECT_NEAR(after.z, point.z, 1e-3f);
}

// Only the layers that ask for an IK pass get one: with it on the upper layer alone, "OnAnimatorIK"
// comes for layer 1 only and its goal is still solved in the frame; with it on no layer, never.
struct IKLayerCase
{
    const char* name;
    bool baseIK, upperIK;
    std::vector<int> layers;
};

class HumanoidIKLayers : public ::testing::TestWithParam<IKLayerCase>
{
};

TEST_P(HumanoidIKLayers, OnlyLayersWithAnIKPassAreSolved)
{
    const IKLayerCase& c = GetParam();
    HumanoidScene s;
    const auto flag = [](bool on) { return on ? "true" : "false"; };
    AnimatorController* controller = s.scene.MakeAsset<AnimatorController>(
        21, std::string("m_Name = \"TwoLayers\"\n"
                        "layer \"Base Layer\" = \"Move\"\n"
                        "layer \"Base Layer\" ikPass = ") +
                flag(c.baseIK) +
                "\n"
                "layer \"Upper\" = \"Upper\"\n"
                "layer \"Upper\" weight = 1\n"
                "layer \"Upper\" ikPass = " +
                flag(c.upperIK) +
                "\n"
                "state \"Move\" \"Walk\" = (10)\n"
                "state \"Upper\" \"Walk\" = (10)\n");
    Animator* animator = s.scene.AddAnimator(s.rig, s.avatar, controller);
    ASSERT_NE(animator, nullptr);
    Animator* list[1] = {animator};
    Animator::UpdateAnimators(list, 1, 0.0f, true, true, 0.0f);

    Transform* hand = s.bones[Kinemor::kLeftHand]->GetTransformPtr();
    const Vector3f point =
        s.bones[Kinemor::kLeftUpperArm]->GetTransformPtr()->GetPosition() + Vector3f(-0.25f, -0.2f, 0.15f);
    const Vector3f before = hand->GetPosition();
    std::vector<int> layers;
    AnimatorComponentTestClasses::AddIKReceiver(s.rig, [&](int layer) {
        layers.push_back(layer);
        animator->SetIKPosition(2, point);
        animator->SetIKPositionWeight(2, 1.0f);
    });
    Animator::UpdateAnimators(list, 1, 0.05f, true, true, 0.05f);
    EXPECT_EQ(layers, c.layers);
    const Vector3f after = hand->GetPosition();
    if (c.layers.empty())
        EXPECT_GT(Magnitude(after - point), 0.1f) << "no pass, no goal";
    else
    {
        EXPECT_GT(Magnitude(before - point), 0.1f);
        EXPECT_NEAR(Magnitude(after - point), 0.0f, 1e-3f);
    }
}

INSTANTIATE_TEST_SUITE_P(Passes, HumanoidIKLayers,
                         ::testing::Values(IKLayerCase{"Both", true, true, {0, 1}},
                                           IKLayerCase{"UpperOnly", false, true, {1}},
                                           IKLayerCase{"BaseOnly", true, false, {0}},
                                           IKLayerCase{"None", false, false, {}}),
                         [](const ::testing::TestParamInfo<IKLayerCase>& info) { return std::string(info.param.name); });

TEST_F(HumanoidAnimatorTest, AMatchStartsNowOrInTheNextLoopAndEndsWhenInterrupted)
{
    Step(0.5f); // the walk at half its cycle
    animator->MatchTarget(Vector3f(1, 0, 0), Quaternionf(0, 0, 0, 1), 0, Vector3f(1, 1, 1), 0.0f, 0.2f, 0.8f);
    ASSERT_TRUE(animator->IsMatchingTarget());
    EXPECT_NEAR(animator->GetEvaluationState().m_Input->m_TargetNormalizedTime, 0.8f, 1e-5f) << "open: starts now";
    // Another request while one runs is ignored; a target set now is refused with its message.
    animator->MatchTarget(Vector3f(1, 0, 0), Quaternionf(0, 0, 0, 1), 0, Vector3f(1, 1, 1), 0.0f, 0.1f, 0.9f);
    EXPECT_NEAR(animator->GetEvaluationState().m_Input->m_TargetNormalizedTime, 0.8f, 1e-5f);
    {
        LogRecorder log;
        animator->SetTarget(1, 0.3f);
        ASSERT_EQ(log.Size(), 1u);
        EXPECT_EQ(log.Messages()[0], "Calling Animator::SetTarget while already Matching Target does not have any effect");
    }
    animator->InterruptMatchTarget(false);
    EXPECT_FALSE(animator->IsMatchingTarget());
    // Both times behind the state: the next loop.
    animator->MatchTarget(Vector3f(1, 0, 0), Quaternionf(0, 0, 0, 1), 0, Vector3f(1, 1, 1), 0.0f, 0.1f, 0.3f);
    ASSERT_TRUE(animator->IsMatchingTarget());
    EXPECT_NEAR(animator->GetEvaluationState().m_Input->m_TargetNormalizedTime, 1.3f, 1e-5f);
    // Completing it applies the whole correction at the next evaluation, even without time.
    animator->InterruptMatchTarget(true);
    Step(0.0f);
    EXPECT_TRUE(animator->IsMatchingTarget()) << "before the window opens the request is dropped";
    animator->InterruptMatchTarget(false);
    animator->MatchTarget(Vector3f(1, 0, 0), Quaternionf(0, 0, 0, 1), 0, Vector3f(1, 1, 1), 0.0f, 0.4f, 0.9f);
    ASSERT_TRUE(animator->IsMatchingTarget());
    animator->InterruptMatchTarget(true);
    Step(0.0f);
    EXPECT_FALSE(animator->IsMatchingTarget());
}

TEST(HumanoidAnimatorGeneric, TheBodyOfAGenericAvatarReadsZeroAndIgnoresWrites)
{
    StandardScene s;
    Animator* animator = s.AddAnimator();
    Animator* list[1] = {animator};
    Animator::UpdateAnimators(list, 1, 0.0f, true, true, 0.0f);
    animator->SetBodyPosition(Vector3f(1, 2, 3));
    EXPECT_EQ(animator->GetBodyPosition().y, 0.0f);
    EXPECT_EQ(animator->GetBodyRotation().w, 1.0f);
}

// Eight animators sharing one humanoid clip (its constant and curves) write on four workers what
// they write on one.
TEST(HumanoidAnimatorThreads, EightAnimatorsSharingAClipOnFourWorkersWriteWhatOneWorkerWrites)
{
    std::vector<Quaternionf> results[2];
    for (int run = 0; run < 2; ++run)
    {
        CreateJobScheduler(run == 0 ? 1 : 4);
        {
            HumanoidScene s;
            std::vector<Animator*> animators;
            std::vector<GameObject*> legs;
            for (int i = 0; i < 8; ++i)
            {
                GameObject* bones[Kinemor::kHumanBoneCount] = {};
                GameObject* rig = i == 0 ? s.rig : s.MakeRig(bones);
                animators.push_back(s.scene.AddAnimator(rig, s.avatar, s.controller));
                ASSERT_NE(animators.back(), nullptr);
                legs.push_back(i == 0 ? s.bones[Kinemor::kLeftUpperLeg] : bones[Kinemor::kLeftUpperLeg]);
            }
            for (int f = 0; f < 10; ++f)
                Animator::UpdateAnimators(animators.data(), int(animators.size()), 0.03f + 0.001f * float(f), true, true,
                                          0.03f);
            for (GameObject* leg : legs)
                results[run].push_back(leg->GetTransformPtr()->GetLocalRotation());
        }
        DestroyJobScheduler();
    }
    ASSERT_EQ(results[0].size(), results[1].size());
    EXPECT_EQ(std::memcmp(results[0].data(), results[1].data(), results[0].size() * sizeof(Quaternionf)), 0);
    EXPECT_GT(TurnOf(results[1].front()), 0.01f);
}
} // namespace
