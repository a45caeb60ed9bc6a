// The Animator component over built scenes (AnimatorSceneSupport.h): the manager's lists and
// passes, the life cycle of the evaluation state, playing, sampling and the stored form.

#include "Runtime/Animator/Tests/AnimatorSceneSupport.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Tests/LogRecorder.h"
#include "Runtime/Objects/EventList.h"
#include "Runtime/Player/PlayerLoop.h"

#include <gtest/gtest.h>

namespace
{
float StateTime(const Animator& animator, int layer = 0)
{
    AnimatorStateInfo info;
    animator.GetAnimatorStateInfo(layer, true, info);
    return info.normalizedTime;
}

// Plays Walk from the given normalised time (Speed 1 keeps it there).
void PlayWalk(Animator& animator, float normalizedTime)
{
    animator.SetFloat(Hash("Speed"), 1.0f);
    animator.Play(Hash("Walk"), 0, normalizedTime);
    animator.Update(0.0f);
}

TEST(AnimatorPlaying, ADisabledAnimatorStepsForwardAndBackWithUpdate)
{
    StandardScene s;
    Animator* animator = s.AddAnimator();
    ASSERT_TRUE(animator->IsInitialized());
    animator->SetEnabled(false);
    PlayWalk(*animator, 0.5f);
    AnimatorStateInfo info;
    ASSERT_TRUE(animator->GetAnimatorStateInfo(0, true, info));
    EXPECT_EQ(info.nameHash, int32_t(0x2DA3D56B));
    EXPECT_NEAR(info.normalizedTime, 0.5f, 1e-5f);
    const float halfway = StandardScene::ArmRotation(s.arm).z;
    animator->Update(0.1f);
    EXPECT_NEAR(StateTime(*animator), 0.6f, 1e-5f);
    EXPECT_GT(StandardScene::ArmRotation(s.arm).z, halfway + 0.01f);
    animator->Update(-0.1f);
    EXPECT_NEAR(StateTime(*animator), 0.5f, 1e-5f);
    EXPECT_NEAR(StandardScene::ArmRotation(s.arm).z, halfway, 1e-5f);
}
} // namespace
