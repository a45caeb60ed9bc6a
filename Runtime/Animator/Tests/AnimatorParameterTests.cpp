// Parameters, layers and state queries of an Animator over the standard built scene
// (AnimatorSceneSupport.h).

#include "Runtime/Animator/Tests/AnimatorSceneSupport.h"

#include "Runtime/Core/Tests/LogRecorder.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
class AnimatorParameters : public ::testing::Test
{
protected:
    void SetUp() override
    {
        animator = s.AddAnimator();
        ASSERT_TRUE(animator->IsInitialized());
    }

    StandardScene s;
    Animator* animator = nullptr;
};

TEST(AnimatorNameHash, NamesHashAsTheChecksumReadSigned)
{
    EXPECT_EQ(Animator::StringToHash(""), 0);
    EXPECT_EQ(Animator::StringToHash(nullptr), 0);
    EXPECT_EQ(Animator::StringToHash("abc"), int32_t(0x352441C2));
    EXPECT_EQ(Animator::StringToHash("Walk"), int32_t(0x2DA3D56B));
}

// One setter call and the code it answers, then what the parameter reads.
struct SetterCase
{
    const char* name;
    const char* parameter;
    int (*set)(Animator&, int32_t);
    int code;
    float readBack; // GetFloat, GetInteger or GetBool of the parameter afterwards
};

int SetBoolTrue(Animator& a, int32_t hash) { return a.SetBool(hash, true); }
int SetTrigger(Animator& a, int32_t hash) { return a.SetTrigger(hash); }
int SetInteger9(Animator& a, int32_t hash) { return a.SetInteger(hash, 9); }
int SetFloat2(Animator& a, int32_t hash) { return a.SetFloat(hash, 2.0f); }

float Read(Animator& animator, const char* parameter)
{
    float f = 0.0f;
    int32_t i = 0;
    bool b = false;
    if (animator.GetFloat(Hash(parameter), f) == kParameterOK)
        return f;
    if (animator.GetInteger(Hash(parameter), i) == kParameterOK)
        return float(i);
    if (animator.GetBool(Hash(parameter), b) == kParameterOK)
        return b ? 1.0f : 0.0f;
    return -1.0f;
}

class AnimatorSetterTest : public AnimatorParameters, public ::testing::WithParamInterface<SetterCase>
{
};

TEST_P(AnimatorSetterTest, TheSetterAnswersItsCode)
{
    const SetterCase& c = GetParam();
    animator->Update(0.1f); // the curve has written "Lean"
    EXPECT_EQ(c.set(*animator, Hash(c.parameter)), c.code);
    EXPECT_EQ(Read(*animator, c.parameter), c.readBack);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, AnimatorSetterTest,
    ::testing::Values(SetterCase{"BoolSetterOnATrigger", "Jump", &SetBoolTrue, kParameterOK, 1.0f},
                      SetterCase{"TriggerSetterOnABool", "Grounded", &SetTrigger, kParameterOK, 1.0f},
                      SetterCase{"IntegerSetterOnAFloat", "Speed", &SetInteger9, kParameterTypeMismatch, 0.0f},
                      SetterCase{"FloatSetterOnAnInteger", "Count", &SetFloat2, kParameterTypeMismatch, 3.0f},
                      SetterCase{"MissingParameter", "Run", &SetFloat2, kParameterDoesNotExist, -1.0f},
                      SetterCase{"CurveDrivenParameter", "Lean", &SetFloat2, kParameterIsControlledByCurve, 0.5f},
                      SetterCase{"IntegerSetter", "Count", &SetInteger9, kParameterOK, 9.0f}),
    [](const ::testing::TestParamInfo<SetterCase>& info) { return std::string(info.param.name); });

TEST_F(AnimatorParameters, PlaybackRefusesEverySetterButTheGettersRead)
{
    animator->SetRecorderModeForTests(Animator::kRecorderPlayback);
    EXPECT_EQ(animator->SetFloat(Hash("Speed"), 1.0f), kAnimatorInPlaybackMode);
    EXPECT_EQ(animator->SetInteger(Hash("Count"), 1), kAnimatorInPlaybackMode);
    EXPECT_EQ(animator->SetTrigger(Hash("Jump")), kAnimatorInPlaybackMode);
    EXPECT_EQ(animator->SetFloat(Hash("Missing"), 1.0f), kAnimatorInPlaybackMode);
    int32_t count = 0;
    EXPECT_EQ(animator->GetInteger(Hash("Count"), count), kParameterOK);
    EXPECT_EQ(count, 3);
    // Recording forwards accepts them; recording backwards is playback.
    animator->SetRecorderModeForTests(Animator::kRecorderRecording);
    EXPECT_EQ(animator->SetFloat(Hash("Speed"), 1.0f), kParameterOK);
    animator->SetSpeed(-1.0f);
    EXPECT_EQ(animator->SetFloat(Hash("Speed"), 1.0f), kAnimatorInPlaybackMode);
    animator->SetRecorderModeForTests(Animator::kRecorderOff);
}

TEST(AnimatorParametersUninitialised, EveryAccessAnswersNotInitialisedAndIsNeverReported)
{
    StandardScene s;
    std::string error;
    Animator* animator = static_cast<Animator*>(AddComponentToGameObject(*s.root, ClassID::Animator, nullptr, error));
    LogRecorder log;
    float value = 5.0f;
    EXPECT_EQ(animator->SetFloat(Hash("Speed"), 1.0f), kAnimatorNotInitialized);
    EXPECT_EQ(animator->GetFloat(Hash("Speed"), value), kAnimatorNotInitialized);
    EXPECT_EQ(value, 0.0f);
    EXPECT_EQ(animator->IsParameterControlledByCurve(Hash("Speed")), kAnimatorNotInitialized);
    animator->ReportParameterError(kAnimatorNotInitialized, "Speed");
    animator->ReportParameterError(kAnimatorInPlaybackMode, "Speed");
    // Layer queries without a controller: no message.
    EXPECT_EQ(animator->GetLayerWeight(0), 1.0f);
    EXPECT_EQ(animator->GetLayerWeight(1), 0.0f);
    EXPECT_EQ(animator->GetLayerName(0), "");
    EXPECT_FALSE(animator->IsInTransition(0));
    animator->GotoState(0, Hash("Walk"), 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(log.Size(), 0u);
}

TEST_F(AnimatorParameters, CurveControlIsReportedPerParameter)
{
    EXPECT_EQ(animator->IsParameterControlledByCurve(Hash("Lean")), kParameterIsControlledByCurve);
    EXPECT_EQ(animator->IsParameterControlledByCurve(Hash("Speed")), kParameterOK);
    EXPECT_EQ(animator->IsParameterControlledByCurve(Hash("Run")), kParameterDoesNotExist);
}

struct DampCase
{
    float start, target, dampTime, deltaTime, expected;
};

class AnimatorDampTest : public AnimatorParameters, public ::testing::WithParamInterface<DampCase>
{
};

TEST_P(AnimatorDampTest, TheDampedValueMovesPartOfTheWay)
{
    const DampCase& c = GetParam();
    animator->SetFloat(Hash("Speed"), c.start);
    EXPECT_EQ(animator->SetFloatDamp(Hash("Speed"), c.target, c.dampTime, c.deltaTime), kParameterOK);
    float value = 0.0f;
    animator->GetFloat(Hash("Speed"), value);
    EXPECT_NEAR(value, c.expected, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(Damping, AnimatorDampTest,
                         ::testing::Values(DampCase{0.0f, 1.0f, 0.0f, 0.1f, 1.0f}, DampCase{0.0f, 1.0f, 0.1f, 0.1f, 0.5f},
                                           DampCase{0.0f, 1.0f, 0.1f, -0.1f, 0.5f},
                                           DampCase{2.0f, 0.0f, 0.3f, 0.1f, 1.5f}));

TEST_F(AnimatorParameters, WarningsAreComposedAndLoggedOncePerName)
{
    EXPECT_EQ(Animator::ParameterErrorText(kParameterTypeMismatch, "Speed"), "Parameter type 'Speed' does not match.");
    EXPECT_EQ(Animator::ParameterErrorText(kParameterDoesNotExist, "Speed"), "Parameter 'Speed' does not exist.");
    EXPECT_EQ(Animator::ParameterErrorText(kParameterIsControlledByCurve, "Speed"),
              "Parameter 'Speed' is controlled by a curve.");
    LogRecorder log;
    animator->ReportParameterError(kParameterDoesNotExist, "Run");
    animator->ReportParameterError(kParameterDoesNotExist, "Run");
    animator->ReportParameterErrorByHash(kParameterTypeMismatch, -5);
    ASSERT_EQ(log.Size(), 2u);
    EXPECT_EQ(log.Messages()[0], "Parameter 'Run' does not exist.");
    EXPECT_EQ(log.Messages()[1], "Parameter type 'Hash -5' does not match.");
    animator->SetLogWarnings(false);
    animator->ReportParameterError(kParameterDoesNotExist, "Walk");
    EXPECT_EQ(log.Size(), 2u);
}

// ----------------------------------------------------------------------------------------- layers

TEST_F(AnimatorParameters, LayersHaveNamesAndWeights)
{
    EXPECT_EQ(animator->GetLayerCount(), 2);
    EXPECT_EQ(animator->GetLayerName(1), "Extra");
    EXPECT_EQ(animator->GetLayerWeight(1), 1.0f);
    animator->SetLayerWeight(1, 2.5f);
    EXPECT_EQ(animator->GetLayerWeight(1), 2.5f);
    LogRecorder log;
    EXPECT_EQ(animator->GetLayerWeight(5), 0.0f);
    animator->SetLayerWeight(-1, 1.0f);
    EXPECT_EQ(animator->GetLayerName(2), "");
    ASSERT_EQ(log.Size(), 3u);
    EXPECT_EQ(log.Messages()[0], "Invalid Layer Index");
    EXPECT_EQ(log.Entries()[0].type, kLogTypeError);
}

TEST_F(AnimatorParameters, TheStateOfWalkIsDescribedAndThereIsNoNextStateOutsideATransition)
{
    animator->SetFloat(Hash("Speed"), 1.0f);
    animator->Play(Hash("Walk"), 0, 0.25f);
    animator->Update(0.25f);
    AnimatorStateInfo info;
    ASSERT_TRUE(animator->GetAnimatorStateInfo(0, true, info));
    EXPECT_EQ(info.nameHash, int32_t(0x2DA3D56B));
    EXPECT_EQ(info.pathHash, Hash("Move.Walk"));
    EXPECT_NEAR(info.normalizedTime, 0.5f, 1e-5f);
    EXPECT_EQ(info.length, 1.0f);
    EXPECT_EQ(info.tagHash, Hash("Ground"));
    EXPECT_EQ(info.loop, 1);
    AnimatorStateInfo next;
    next.nameHash = 7;
    EXPECT_FALSE(animator->GetAnimatorStateInfo(0, false, next));
    EXPECT_EQ(next.nameHash, 0);
    EXPECT_EQ(next.normalizedTime, 0.0f);
    AnimatorTransitionInfo transition;
    EXPECT_FALSE(animator->GetAnimatorTransitionInfo(0, transition));
}

TEST_F(AnimatorParameters, AJumpReportsTheNewStatesClipsInItsOwnUpdate)
{
    animator->SetFloat(Hash("Speed"), 1.0f); // Walk stays: no transition back to Idle
    animator->Update(0.1f);
    // A zero-length jump completes in the update it fires in: the clips are the new state's.
    animator->GotoState(0, Hash("Walk"), 0.0f, 0.0f, 0.0f);
    animator->Update(0.0f);
    ASSERT_FALSE(animator->IsInTransition(0));
    std::vector<AnimationClipWeight> current, next;
    ASSERT_TRUE(animator->GetAnimationClipState(0, true, current));
    ASSERT_TRUE(animator->GetAnimationClipState(0, false, next));
    ASSERT_EQ(current.size(), 1u);
    EXPECT_EQ(current[0].clip.Get(), s.walk);
    EXPECT_EQ(current[0].weight, 1.0f);
    EXPECT_TRUE(next.empty());
    // And in the updates after it.
    animator->Update(0.1f);
    ASSERT_TRUE(animator->GetAnimationClipState(0, true, current));
    ASSERT_EQ(current.size(), 1u);
    EXPECT_EQ(current[0].clip.Get(), s.walk);
    EXPECT_EQ(current[0].weight, 1.0f);
}

TEST_F(AnimatorParameters, DuringATransitionTheClipsShareTheBlend)
{
    animator->SetFloat(Hash("Speed"), 1.0f);
    animator->Update(0.1f); // Idle -> Walk starts
    ASSERT_TRUE(animator->IsInTransition(0));
    AnimatorTransitionInfo transition;
    ASSERT_TRUE(animator->GetAnimatorTransitionInfo(0, transition));
    EXPECT_EQ(transition.nameHash, Hash("Move.Idle -> Move.Walk"));
    animator->Update(0.1f);
    ASSERT_TRUE(animator->GetAnimatorTransitionInfo(0, transition));
    const float b = transition.normalizedTime;
    EXPECT_GT(b, 0.0f);
    std::vector<AnimationClipWeight> current, next, extra;
    ASSERT_TRUE(animator->GetAnimationClipState(0, true, current));
    ASSERT_TRUE(animator->GetAnimationClipState(0, false, next));
    ASSERT_EQ(current.size(), 1u);
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(current[0].clip.Get(), s.idle);
    EXPECT_EQ(next[0].clip.Get(), s.walk);
    EXPECT_NEAR(current[0].weight + next[0].weight, 1.0f, 1e-5f);
    EXPECT_GT(next[0].weight, 0.0f);
    // The second layer's clip comes after the first layer's two leaves.
    ASSERT_TRUE(animator->GetAnimationClipState(1, true, extra));
    ASSERT_EQ(extra.size(), 1u);
    EXPECT_EQ(extra[0].clip.Get(), s.wave);
    EXPECT_EQ(extra[0].weight, 1.0f);
    LogRecorder log;
    EXPECT_FALSE(animator->GetAnimationClipState(4, true, extra));
    EXPECT_TRUE(extra.empty());
}

TEST_F(AnimatorParameters, GotoStateReportsAMissingStateAndSynchronisedLayers)
{
    {
        LogRecorder log;
        animator->GotoState(-1, Hash("Run"), 0.0f, 0.0f, 0.0f);
        ASSERT_EQ(log.Size(), 2u);
        EXPECT_EQ(log.Messages()[0], "Animator.GotoState: State could not be found");
        EXPECT_EQ(log.Messages()[1], "Invalid Layer Index");
    }
    AnimatorController* synced = s.scene.MakeAsset<AnimatorController>(24, R"(m_Name = "Synced"
layer "Base Layer" = "Move"
layer "Copy" synced = "Base Layer"
state "Move" "Idle" = (10)
state "Move" "Walk" = (11)
state "Move" "Walk" "Copy" = (12)
)");
    animator->SetRuntimeAnimatorController(synced);
    LogRecorder log;
    animator->GotoState(1, Hash("Walk"), 0.0f, 0.0f, 0.0f);
    ASSERT_EQ(log.Size(), 1u);
    EXPECT_EQ(log.Messages()[0], "Calling Animator.GotoState on Synchronize layer");
    // By name from layer -1: the first own-motion layer that has it.
    animator->GotoState(-1, Hash("Walk"), 0.5f, 0.0f, 0.0f);
    animator->Update(0.0f);
    EXPECT_EQ(log.Size(), 1u);
    AnimatorStateInfo info;
    ASSERT_TRUE(animator->GetAnimatorStateInfo(0, true, info));
    EXPECT_EQ(info.nameHash, Hash("Walk"));
}

TEST_F(AnimatorParameters, PlayingTheCurrentStateFromMinusInfinityKeepsItPlaying)
{
    animator->SetFloat(Hash("Speed"), 1.0f);
    animator->Play(Hash("Walk"), 0, 0.5f);
    animator->Update(0.0f);
    const float minusInfinity = -std::numeric_limits<float>::infinity();
    animator->Play(Hash("Walk"), 0, minusInfinity);
    animator->Update(0.1f);
    AnimatorStateInfo info;
    animator->GetAnimatorStateInfo(0, true, info);
    EXPECT_NEAR(info.normalizedTime, 0.6f, 1e-5f);
    animator->Play(Hash("Walk"), 0, 0.0f);
    animator->Update(0.0f);
    animator->GetAnimatorStateInfo(0, true, info);
    EXPECT_NEAR(info.normalizedTime, 0.0f, 1e-5f);
    // From another state, minus infinity starts at 0.
    animator->SetFloat(Hash("Speed"), 0.0f);
    animator->Play(Hash("Idle"), 0, minusInfinity);
    animator->Update(0.0f);
    animator->GetAnimatorStateInfo(0, true, info);
    EXPECT_EQ(info.nameHash, Hash("Idle"));
    EXPECT_NEAR(info.normalizedTime, 0.0f, 1e-5f);
}
} // namespace
