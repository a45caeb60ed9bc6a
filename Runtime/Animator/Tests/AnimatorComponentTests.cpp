// The Animator component over built scenes (AnimatorSceneSupport.h): the manager's lists and
// passes, the life cycle of the evaluation state, playing, root motion, events, culling, sampling,
// re-entry from scripts and the stored form.

#include "Runtime/Animator/Tests/AnimatorSceneSupport.h"
#include "Runtime/Animator/Tests/AvatarTestSupport.h"

#include "Runtime/Animation/SampleAnimation.h"
#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Tests/LogRecorder.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/EventList.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/RootMotionData.h"
#include "Runtime/Objects/Tests/StoredBytesTestSupport.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Renderers/Renderer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

// A behaviour that receives the animator's root-motion messages, for the tests: class 122 stands in
// (the animator tests register no halo).
namespace AnimatorComponentTestClasses
{
class Halo : public Behaviour
{
    VOREL_OBJECT_CLASS(Halo, Behaviour)

public:
    Halo(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    static void InitializeClass()
    {
        RegisterMessageHandler(kClassID, Messages::OnAnimatorMove, &OnMove, kMessageParamNone);
        RegisterMessageHandler(kClassID, Messages::OnAnimatorMoveBuiltin, &OnMoveBuiltin, kMessageParamAnimatorMove);
        RegisterMessageHandler(kClassID, Messages::OnAnimatorIK, &OnIK, kMessageParamInt);
    }
    uint32_t GetMessageMask() override
    {
        return (takesOverMove ? uint32_t(kAnimatorMoveMask) : 0u) | (onIK ? uint32_t(kAnimatorIKMask) : 0u);
    }

    bool takesOverMove = false;
    bool appliesBuiltin = false;
    int moves = 0;
    int builtins = 0;
    RootMotionData lastBuiltin{};
    std::function<void()> onMove;
    std::function<void(int)> onIK;

private:
    static void OnMove(Object* receiver, int, MessageData&)
    {
        Halo& halo = *static_cast<Halo*>(receiver);
        ++halo.moves;
        if (halo.onMove)
            halo.onMove();
    }
    static void OnMoveBuiltin(Object* receiver, int, MessageData& data)
    {
        Halo& halo = *static_cast<Halo*>(receiver);
        RootMotionData& motion = *reinterpret_cast<RootMotionData*>(data.data);
        ++halo.builtins;
        halo.lastBuiltin = motion;
        if (halo.appliesBuiltin)
            motion.didApply = true;
    }
    static void OnIK(Object* receiver, int, MessageData& data)
    {
        Halo& halo = *static_cast<Halo*>(receiver);
        if (halo.onIK)
            halo.onIK(int(data.data));
    }
};
VOREL_IMPLEMENT_CLASS(Halo, &Halo::InitializeClass, nullptr, nullptr)

void RegisterTestReceiver()
{
    if (!HasClassImplementation(ClassID::Halo))
        RegisterClassImplementation(Halo::GetClassImplementation());
}
const bool s_Registered = (AddModuleClassRegistrationHook(&RegisterTestReceiver), true);
} // namespace AnimatorComponentTestClasses

using AnimatorComponentTestClasses::Halo;

namespace
{
const float kPi = 3.14159265f;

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

// The arm's turn at t of the swing: its rotation curve's components interpolate linearly.
float SwingAngle(float t)
{
    const float s = 0.70710677f;
    return 2.0f * std::atan2(t * s, 1.0f - t * (1.0f - s));
}

// The arm's turn about z, in radians.
float ArmAngle(GameObject* arm)
{
    const Quaternionf q = arm->GetTransformPtr()->GetLocalRotation();
    return 2.0f * std::atan2(q.z, q.w);
}

// The receiver's handlers join the animator classes' again (another suite may have finalised the
// handlers without them).
Halo* AddReceiver(GameObject* gameObject)
{
    Halo::InitializeClass();
    FinalizeRecordingHandlers();
    std::string error;
    Halo* halo = static_cast<Halo*>(AddComponentToGameObject(*gameObject, ClassID::Halo, nullptr, error));
    EXPECT_NE(halo, nullptr) << error;
    return halo;
}

// --------------------------------------------------------------------------------- the manager

struct FrameTestCase
{
    float deltaTime;
    float timeScale;
    double unscaledDeltaTime;
    bool runs;
};

class AnimatorUpdateFrameTest : public ::testing::TestWithParam<FrameTestCase>
{
};

TEST_P(AnimatorUpdateFrameTest, TheUpdatePassesRunOnAPositiveDeltaOrWhilePausedInRealTime)
{
    const FrameTestCase& c = GetParam();
    EXPECT_EQ(AnimatorUpdatePassesRun(c.deltaTime, c.timeScale, c.unscaledDeltaTime), c.runs);
}

INSTANTIATE_TEST_SUITE_P(Frames, AnimatorUpdateFrameTest,
                         ::testing::Values(FrameTestCase{0.016f, 1.0f, 0.016, true},
                                           FrameTestCase{0.0f, 0.5f, 0.016, false},
                                           FrameTestCase{0.0f, 0.0f, 0.016, true},
                                           FrameTestCase{0.0f, 0.0f, 0.0, false},
                                           FrameTestCase{0.0f, -5e-7f, 0.016, true},
                                           FrameTestCase{-0.1f, 1.0f, 0.016, false}));

TEST(AnimatorManagerPasses, AZeroFixedDeltaRunsNeitherFixedPass)
{
    StandardScene s;
    Animator* animator = s.AddAnimator();
    animator->SetUpdateMode(Animator::kUpdateAnimatePhysics);
    ASSERT_EQ(animator->GetFixedListIndex(), 0);
    PlayWalk(*animator, 0.25f);
    const Quaternionf before = StandardScene::ArmRotation(s.arm);
    GetAnimatorManager()->RunFixedPass(true, 0.0f);
    GetAnimatorManager()->RunFixedPass(false, 0.0f);
    EXPECT_FLOAT_EQ(StateTime(*animator), 0.25f);
    GetAnimatorManager()->RunFixedPass(true, 0.1f);
    EXPECT_NEAR(StateTime(*animator), 0.35f, 1e-5f);
    // The pre pass evaluates; only the post pass writes the pose.
    EXPECT_EQ(StandardScene::ArmRotation(s.arm).z, before.z);
    GetAnimatorManager()->RunFixedPass(false, 0.1f);
    EXPECT_GT(StandardScene::ArmRotation(s.arm).z, before.z);
}

TEST(AnimatorManagerPasses, WhilePausedOnlyUnscaledTimeAnimatorsAdvance)
{
    StandardScene normal, unscaled;
    Animator* a = normal.AddAnimator();
    Animator* b = unscaled.AddAnimator();
    b->SetUpdateMode(Animator::kUpdateUnscaledTime);
    PlayWalk(*a, 0.25f);
    PlayWalk(*b, 0.25f);
    AnimatorManager& manager = *GetAnimatorManager();
    // Time scale 0.5 with no delta: nothing runs.
    manager.RunUpdatePass(true, 0.0f, 0.5f, 0.016);
    manager.RunUpdatePass(false, 0.0f, 0.5f, 0.016);
    EXPECT_FLOAT_EQ(StateTime(*b), 0.25f);
    // Paused: delta 0 for the normal one, the real delta for the unscaled one.
    manager.RunUpdatePass(true, 0.0f, 0.0f, 0.016);
    manager.RunUpdatePass(false, 0.0f, 0.0f, 0.016);
    EXPECT_FLOAT_EQ(StateTime(*a), 0.25f);
    EXPECT_NEAR(StateTime(*b), 0.266f, 1e-5f);
}

TEST(AnimatorManagerLists, RemovingTheFirstMovesTheLastIntoItsSlot)
{
    StandardScene s(false);
    GameObject* second = s.scene.Make("Second", nullptr);
    GameObject* third = s.scene.Make("Third", nullptr);
    Animator* a = s.AddAnimator();
    Animator* b = s.AddAnimator(second);
    Animator* c = s.AddAnimator(third);
    const std::vector<Animator*>& list = GetAnimatorManager()->GetAnimators();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(b->GetNormalListIndex(), 1);
    a->SetEnabled(false);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], c);
    EXPECT_EQ(c->GetNormalListIndex(), 0);
    EXPECT_EQ(a->GetNormalListIndex(), -1);
    EXPECT_FALSE(a->GetIsInManagerList());
    // The evaluation state stays with a disabled animator.
    EXPECT_TRUE(a->IsInitialized());
}

TEST(AnimatorManagerLists, OnlyEnabledActiveAnimatorsWithAControllerJoin)
{
    StandardScene s;
    Animator* animator = s.AddAnimator();
    EXPECT_TRUE(animator->GetIsInManagerList());
    animator->SetRuntimeAnimatorController(nullptr);
    EXPECT_FALSE(animator->GetIsInManagerList());
    animator->SetRuntimeAnimatorController(s.controller);
    EXPECT_TRUE(animator->GetIsInManagerList());
    s.root->Activate(false);
    EXPECT_FALSE(animator->GetIsInManagerList());
    EXPECT_FALSE(animator->IsInitialized());
    s.root->Activate(true);
    EXPECT_TRUE(animator->GetIsInManagerList());
    EXPECT_TRUE(animator->IsInitialized());
    animator->SetEnabled(false);
    animator->Rebind();
    EXPECT_FALSE(animator->GetIsInManagerList());
}

TEST(AnimatorManagerLists, ChangingTheUpdateModeMovesBetweenTheLists)
{
    StandardScene s;
    Animator* animator = s.AddAnimator();
    AnimatorManager& manager = *GetAnimatorManager();
    EXPECT_EQ(manager.GetAnimators().size(), 1u);
    animator->SetUpdateMode(Animator::kUpdateAnimatePhysics);
    EXPECT_EQ(manager.GetAnimators().size(), 0u);
    ASSERT_EQ(manager.GetFixedAnimators().size(), 1u);
    EXPECT_EQ(animator->GetNormalListIndex(), -1);
    animator->SetUpdateMode(Animator::kUpdateUnscaledTime);
    EXPECT_EQ(manager.GetFixedAnimators().size(), 0u);
    EXPECT_EQ(animator->GetNormalListIndex(), 0);
}

// The player loop's four animator slots in their loop order run the manager's passes: in a fixed
// step the pre pass (evaluation) before physics and the post pass (the pose) after it.
TEST(AnimatorManagerPasses, TheLoopSlotsRunThePassesOfTheirPhase)
{
    TimeManager* time = static_cast<TimeManager*>(Object::Produce(ClassID::TimeManager, 0, kMemBaseObject, kCreateObjectDefault));
    SetManagerPtrInContext(ManagerSlot::TimeManager, time);
    time->Reset();
    time->AfterLoad(kAwakeDefault);
    time->ResetClocks();
    {
        StandardScene physics, frame;
        Animator* a = physics.AddAnimator();
        a->SetUpdateMode(Animator::kUpdateAnimatePhysics);
        Animator* b = frame.AddAnimator();
        PlayWalk(*a, 0.0f);
        PlayWalk(*b, 0.0f);
        PlayerLoopCallbacks& slots = GetPlayerLoopCallbacks();
        ASSERT_TRUE(slots.AnimatorFixedUpdate && slots.AnimatorFixedUpdateLate && slots.AnimatorUpdate &&
                    slots.AnimatorUpdateLate);
        const float fixedDelta = time->GetFixedDeltaTime();
        for (int step = 1; step <= 3; ++step)
        {
            const Quaternionf armBefore = StandardScene::ArmRotation(physics.arm);
            slots.AnimatorFixedUpdate();
            EXPECT_NEAR(StateTime(*a), fixedDelta * float(step), 1e-5f);
            EXPECT_EQ(StandardScene::ArmRotation(physics.arm).z, armBefore.z);
            slots.AnimatorFixedUpdateLate();
            EXPECT_GT(StandardScene::ArmRotation(physics.arm).z, armBefore.z);
        }
        EXPECT_FLOAT_EQ(StateTime(*b), 0.0f);
        time->AdvanceFrameClockTo(time->GetCurTime() + 0.05);
        const Quaternionf frameArm = StandardScene::ArmRotation(frame.arm);
        slots.AnimatorUpdate();
        EXPECT_NEAR(StateTime(*b), 0.05f, 1e-5f);
        EXPECT_EQ(StandardScene::ArmRotation(frame.arm).z, frameArm.z);
        slots.AnimatorUpdateLate();
        EXPECT_GT(StandardScene::ArmRotation(frame.arm).z, frameArm.z);
        EXPECT_NEAR(StateTime(*a), fixedDelta * 3.0f, 1e-5f);
    }
    SetManagerPtrInContext(ManagerSlot::TimeManager, nullptr);
    DeleteObjectLocked(time);
}

// -------------------------------------------------------------------------------- the life cycle

TEST(AnimatorLifeCycle, ResetRestoresTheStoredDefaults)
{
    StandardScene s;
    Animator* animator = s.AddAnimator();
    animator->SetCullingMode(1);
    animator->SetUpdateMode(2);
    animator->SetApplyRootMotion(false);
    animator->SetHasTransformHierarchyForTests(false);
    animator->Reset();
    EXPECT_EQ(animator->GetCullingMode(), 0);
    EXPECT_EQ(animator->GetUpdateMode(), 0);
    EXPECT_TRUE(animator->GetApplyRootMotion());
    EXPECT_TRUE(animator->GetHasTransformHierarchy());
}

TEST(AnimatorLifeCycle, TheSameAssetsAgainDoNotRebuildButRebindDoes)
{
    StandardScene s;
    Animator* animator = s.AddAnimator();
    ASSERT_TRUE(animator->IsInitialized());
    EXPECT_EQ(animator->SetFloat(Hash("Speed"), 0.75f), kParameterOK);
    animator->SetAvatar(s.avatar);
    animator->SetRuntimeAnimatorController(s.controller);
    float speed = 0.0f;
    EXPECT_EQ(animator->GetFloat(Hash("Speed"), speed), kParameterOK);
    EXPECT_EQ(speed, 0.75f);
    animator->Rebind();
    EXPECT_EQ(animator->GetFloat(Hash("Speed"), speed), kParameterOK);
    EXPECT_EQ(speed, 0.0f);
}

void CountClearEvents(void* userData, Object*, int eventCode)
{
    if (eventCode == kEventAnimatorClearBindings)
        ++*static_cast<int*>(userData);
}

enum class Change
{
    kController,
    kMotion,
    kAvatar
};

class AnimatorChangeMessageTest : public ::testing::TestWithParam<Change>
{
};

TEST_P(AnimatorChangeMessageTest, AChangeClearsTheStateAndTheNextUpdateRebuildsIt)
{
    FinalizeRecordingHandlers();
    StandardScene s;
    Animator* animator = s.AddAnimator();
    int clears = 0;
    EventList::AddEventCallback(*animator, &CountClearEvents, &clears);
    ASSERT_TRUE(animator->IsInitialized());
    MessageData none;
    switch (GetParam())
    {
        case Change::kController: s.controller->NotifyObjectUsers(Messages::OnDidModifyAnimatorController); break;
        case Change::kMotion: SendMessageToObject(*animator, Messages::OnDidModifyMotion, none); break;
        case Change::kAvatar: s.avatar->GetUserList().SendMessage(Messages::OnDidModifyAvatar); break;
    }
    EXPECT_FALSE(animator->IsInitialized());
    EXPECT_EQ(clears, 1);
    EXPECT_EQ(animator->GetLayerCount(), 0);
    animator->Update(0.1f);
    EXPECT_TRUE(animator->IsInitialized());
    EXPECT_EQ(animator->GetLayerCount(), 2);
    EventList::RemoveEventCallback(*animator, &CountClearEvents, &clears);
}

INSTANTIATE_TEST_SUITE_P(Messages, AnimatorChangeMessageTest,
                         ::testing::Values(Change::kController, Change::kMotion, Change::kAvatar));

TEST(AnimatorLifeCycle, DestructionLeavesNoLinkBehind)
{
    StandardScene s;
    Animator* animator = s.AddAnimator();
    PlayWalk(*animator, 0.1f);
    EXPECT_EQ(s.controller->GetObjectUsers().GetSize(), 1u);
    EXPECT_EQ(s.avatar->GetUserList().GetSize(), 1u);
    DestroyObjectImmediate(animator, false);
    EXPECT_EQ(s.controller->GetObjectUsers().GetSize(), 0u);
    EXPECT_EQ(s.avatar->GetUserList().GetSize(), 0u);
    EXPECT_TRUE(GetAnimatorManager()->GetAnimators().empty());
    // Listeners on the bound transforms went with the bindings: moving them calls nobody (ASan).
    s.controller->NotifyObjectUsers(Messages::OnDidModifyAnimatorController);
    s.arm->GetTransformPtr()->SendTransformChanged(3);
}

TEST(AnimatorLifeCycle, AControllerWithoutSetBindingsLeavesTheAnimatorUninitialised)
{
    StandardScene s;
    AnimatorController* empty = s.scene.MakeAsset<AnimatorController>(21, "m_Name = \"Empty\"\n");
    Animator* animator = s.scene.AddAnimator(s.root, s.avatar, empty);
    EXPECT_TRUE(animator->HasController());
    EXPECT_FALSE(animator->IsInitialized());
    for (int frame = 0; frame < 2; ++frame)
    {
        animator->Update(0.1f);
        EXPECT_FALSE(animator->IsInitialized());
        EXPECT_FALSE(animator->EnsureEvaluationState());
    }
    float value = 1.0f;
    EXPECT_EQ(animator->GetFloat(Hash("Speed"), value), kAnimatorNotInitialized);
    EXPECT_EQ(value, 0.0f);
    EXPECT_EQ(animator->GetLayerCount(), 0);
    EXPECT_EQ(animator->GetLayerWeight(0), 1.0f);
    AnimatorStateInfo info;
    EXPECT_FALSE(animator->GetAnimatorStateInfo(0, true, info));
    // The avatar half stands: the root can be read.
    EXPECT_EQ(animator->GetRootPosition().x, 0.0f);
}

TEST(AnimatorLifeCycle, StoredModesTheAnimatorDoesNotKnowWorkAsModeZero)
{
    StandardScene s;
    Animator* animator = s.AddAnimator();
    animator->SetUpdateMode(7);
    animator->SetCullingMode(-1);
    EXPECT_EQ(animator->GetUpdateMode(), 7);
    EXPECT_EQ(animator->GetCullingMode(), -1);
    EXPECT_EQ(animator->GetNormalListIndex(), 0);
    EXPECT_TRUE(animator->IsVisible());
    PlayWalk(*animator, 0.0f);
    GetAnimatorManager()->RunUpdatePass(true, 0.1f, 1.0f, 0.5);
    EXPECT_NEAR(StateTime(*animator), 0.1f, 1e-5f);
}

// ---------------------------------------------------------------------------------------- playing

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
    // Halfway through the swing: 45 degrees.
    EXPECT_NEAR(ArmAngle(s.arm), kPi / 4.0f, 1e-4f);
    animator->Update(0.1f);
    EXPECT_NEAR(StateTime(*animator), 0.6f, 1e-5f);
    EXPECT_NEAR(ArmAngle(s.arm), SwingAngle(0.6f), 1e-5f);
    animator->Update(-0.1f);
    EXPECT_NEAR(StateTime(*animator), 0.5f, 1e-5f);
    EXPECT_NEAR(ArmAngle(s.arm), kPi / 4.0f, 1e-4f);
}

TEST(AnimatorPlaying, WithoutAvatarTheCurvesStillPlayByPath)
{
    StandardScene s(false);
    Animator* animator = s.AddAnimator();
    ASSERT_TRUE(animator->IsInitialized());
    EXPECT_TRUE(animator->GetEvaluationState().m_OwnsAvatarConstant);
    animator->SetFloat(Hash("Speed"), 1.0f);
    // Idle, then the 0.25 s transition into Walk.
    animator->Update(0.1f);
    EXPECT_TRUE(animator->IsInTransition(0));
    animator->Update(0.3f);
    EXPECT_FALSE(animator->IsInTransition(0));
    AnimatorStateInfo info;
    ASSERT_TRUE(animator->GetAnimatorStateInfo(0, true, info));
    EXPECT_EQ(info.nameHash, Hash("Walk"));
    EXPECT_GT(ArmAngle(s.arm), 0.1f);
    // No root-motion node: Hips follows its own curve, the root stays.
    EXPECT_GT(s.hips->GetTransformPtr()->GetLocalPosition().x, 0.1f);
    EXPECT_EQ(s.root->GetTransformPtr()->GetPosition().x, 0.0f);
}

// ------------------------------------------------------------------------------------ root motion

TEST(AnimatorRootMotion, TheRootMotionNodeMovesTheGameObject)
{
    StandardScene s;
    Animator* animator = s.AddAnimator();
    PlayWalk(*animator, 0.0f);
    for (int step = 0; step < 4; ++step)
        animator->Update(0.125f);
    // Walk moves Hips 2 along x in 1 s: half a second of it moved the root, not Hips.
    EXPECT_NEAR(s.root->GetTransformPtr()->GetPosition().x, 1.0f, 1e-4f);
    EXPECT_NEAR(s.hips->GetTransformPtr()->GetLocalPosition().x, 0.0f, 1e-4f);
    EXPECT_NEAR(animator->GetDeltaPosition().x, 0.25f, 1e-4f);
    EXPECT_NEAR(animator->GetRootPosition().x, 1.0f, 1e-4f);
}

TEST(AnimatorRootMotion, WithoutApplyTheRootStaysAndTheAvatarTransformIsReadBack)
{
    StandardScene s;
    Animator* animator = s.AddAnimator();
    animator->SetApplyRootMotion(false);
    PlayWalk(*animator, 0.0f);
    animator->Update(0.25f);
    EXPECT_EQ(s.root->GetTransformPtr()->GetPosition().x, 0.0f);
    // The avatar transform was integrated, then read back from the transform.
    EXPECT_EQ(animator->GetRootPosition().x, 0.0f);
    s.root->GetTransformPtr()->SetPosition(Vector3f(3, 0, 0));
    animator->Update(0.25f);
    EXPECT_EQ(animator->GetRootPosition().x, 3.0f);
}

// A clip that animates the root itself as well as carrying motion: with root motion applied the
// motion places the root and its own curve is not written; without, the curve is.
TEST(AnimatorRootMotion, TheRootsOwnCurvesGiveWayToAppliedRootMotion)
{
    for (bool apply : {true, false})
    {
        StandardScene s;
        s.scene.MakeAsset<AnimationClip>(15, R"(m_Name = "Lift"
localPosition "" = [(0, (0, 5, 0)), (1, (0, 6, 0))]
float "" Animator "MotionT.x" = [(0, 0), (1, 2)]
m_AnimationType = 2
)");
        AnimatorController* lift = s.scene.MakeAsset<AnimatorController>(26, R"(m_Name = "Lifter"
layer "Base Layer" = "Move"
state "Move" "Lift" = (15)
)");
        Animator* animator = s.scene.AddAnimator(s.root, s.avatar, lift);
        animator->SetApplyRootMotion(apply);
        animator->Update(0.0f);
        animator->Update(0.25f);
        const Vector3f root = s.root->GetTransformPtr()->GetPosition();
        EXPECT_NEAR(root.y, apply ? 0.0f : 5.25f, 1e-5f) << apply;
        EXPECT_NEAR(root.x, apply ? 0.5f : 0.0f, 1e-4f) << apply;
    }
}

// A curve that holds one value is stored as a constant curve; where the scene holds another value
// it is written: on the root itself and on a child, alone and beside an animated curve.
struct ConstantCurveCase
{
    const char* path;
    bool withAnimatedCurve;
};

class AnimatorConstantCurveTest : public ::testing::TestWithParam<ConstantCurveCase>
{
};

TEST_P(AnimatorConstantCurveTest, AOneValuedPositionCurveMovesItsTransform)
{
    const ConstantCurveCase c = GetParam();
    StandardScene s;
    std::string clip = std::string("m_Name = \"Hold\"\nlocalPosition \"") + c.path +
                       "\" = [(0, (0, 5, 0)), (1, (0, 5, 0))]\n";
    if (c.withAnimatedCurve)
        clip += "localPosition \"Hips/Spine/Arm\" = [(0, (0, 0, 0)), (1, (2, 0, 0))]\n";
    clip += "m_AnimationType = 2\n";
    s.scene.MakeAsset<AnimationClip>(15, clip.c_str());
    AnimatorController* hold = s.scene.MakeAsset<AnimatorController>(26, R"(m_Name = "Holder"
layer "Base Layer" = "Hold"
state "Hold" "Hold" = (15)
)");
    Animator* animator = s.scene.AddAnimator(s.root, s.avatar, hold);
    animator->SetApplyRootMotion(false);
    animator->Update(0.0f);
    animator->Update(0.25f);
    GameObject* target = std::string(c.path).empty() ? s.root : s.spine;
    EXPECT_NEAR(target->GetTransformPtr()->GetLocalPosition().y, 5.0f, 1e-5f);
    EXPECT_NEAR(target->GetTransformPtr()->GetLocalPosition().x, 0.0f, 1e-5f);
    if (c.withAnimatedCurve)
    {
        EXPECT_NEAR(s.arm->GetTransformPtr()->GetLocalPosition().x, 0.5f, 1e-4f);
    }
}

INSTANTIATE_TEST_SUITE_P(Constants, AnimatorConstantCurveTest,
                         ::testing::Values(ConstantCurveCase{"", false}, ConstantCurveCase{"", true},
                                           ConstantCurveCase{"Hips/Spine", false}, ConstantCurveCase{"Hips/Spine", true}));

TEST(AnimatorRootMotion, AnOnAnimatorMoveScriptTakesOverEntirely)
{
    StandardScene s;
    Halo* receiver = AddReceiver(s.root);
    receiver->takesOverMove = true;
    s.root->RefreshMessageMask();
    Animator* animator = s.AddAnimator();
    PlayWalk(*animator, 0.0f);
    receiver->moves = 0;
    animator->Update(0.25f);
    EXPECT_EQ(receiver->moves, 1);
    EXPECT_EQ(receiver->builtins, 0);
    EXPECT_EQ(s.root->GetTransformPtr()->GetPosition().x, 0.0f);
    EXPECT_NEAR(animator->GetDeltaPosition().x, 0.5f, 1e-4f);
}

TEST(AnimatorRootMotion, ABuiltinReceiverThatAppliesTheMotionStopsTheWrite)
{
    StandardScene s;
    Halo* receiver = AddReceiver(s.root);
    Animator* animator = s.AddAnimator();
    PlayWalk(*animator, 0.0f);
    animator->Update(0.25f);
    EXPECT_EQ(receiver->builtins, 2);
    EXPECT_NEAR(s.root->GetTransformPtr()->GetPosition().x, 0.5f, 1e-4f);
    EXPECT_NEAR(receiver->lastBuiltin.deltaPosition.x, 0.5f, 1e-4f);
    EXPECT_FALSE(receiver->lastBuiltin.didApply);
    receiver->appliesBuiltin = true;
    animator->Update(0.25f);
    EXPECT_NEAR(s.root->GetTransformPtr()->GetPosition().x, 0.5f, 1e-4f);
}

// ---------------------------------------------------------------------------------------- events

std::vector<std::string>* s_FiredEvents = nullptr;
bool RecordEvent(AnimationEvent& event, AnimationState*, Component&)
{
    if (s_FiredEvents)
        s_FiredEvents->push_back(event.functionName);
    return true;
}

class AnimatorEventsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_FiredEvents = &fired;
        SetAnimationEventDispatch(&RecordEvent);
        AnimationEvent step;
        step.time = 0.5f;
        step.functionName = "Step";
        s.walk->AddEvent(step);
        animator = s.AddAnimator();
        PlayWalk(*animator, 0.4f);
        fired.clear();
    }
    void TearDown() override
    {
        SetAnimationEventDispatch(nullptr);
        s_FiredEvents = nullptr;
    }

    std::vector<std::string> fired;
    StandardScene s;
    Animator* animator = nullptr;
};

TEST_F(AnimatorEventsTest, AnEventFiresOncePerCrossing)
{
    animator->Update(0.05f);
    EXPECT_TRUE(fired.empty());
    animator->Update(0.1f);
    EXPECT_EQ(fired, std::vector<std::string>{"Step"});
    animator->Update(0.1f);
    EXPECT_EQ(fired.size(), 1u);
}

// A state of speed -1 plays its clip backwards: over one pass of the clip the event fires once too.
TEST_F(AnimatorEventsTest, ABackwardsStateFiresItsEventOncePerPass)
{
    AnimatorController* backwards = s.scene.MakeAsset<AnimatorController>(25, R"(m_Name = "Backwards"
layer "Base Layer" = "Move"
state "Move" "Back" = (11)
state "Move" "Back" speed = -1
)");
    animator->SetRuntimeAnimatorController(backwards);
    animator->Play(Hash("Back"), 0, 0.05f);
    animator->Update(0.0f);
    fired.clear();
    for (int step = 0; step < 8; ++step)
        animator->Update(0.1f);
    EXPECT_EQ(fired, std::vector<std::string>{"Step"});
}

TEST_F(AnimatorEventsTest, WithFireEventsClearedNoneFire)
{
    animator->SetFireEvents(false);
    animator->Update(0.2f);
    EXPECT_TRUE(fired.empty());
}

// --------------------------------------------------------------------------------------- culling

TEST(AnimatorCulling, WithoutRenderersThePrePassRunsButThePoseIsNotWritten)
{
    StandardScene s;
    Animator* animator = s.AddAnimator();
    animator->SetCullingMode(Animator::kCullingBasedOnRenderers);
    EXPECT_FALSE(animator->IsVisible());
    EXPECT_TRUE(animator->GetCullingRenderers().empty());
    animator->SetFloat(Hash("Speed"), 1.0f);
    animator->Play(Hash("Walk"), 0, 0.0f);
    const Quaternionf arm = StandardScene::ArmRotation(s.arm);
    animator->Update(0.25f);
    EXPECT_EQ(StandardScene::ArmRotation(s.arm).z, arm.z);
    EXPECT_NEAR(s.root->GetTransformPtr()->GetPosition().x, 0.5f, 1e-4f);
    // No post pass ran: the first evaluation is still pending.
    EXPECT_TRUE(animator->GetEvaluationState().m_Memory->m_FirstEval);
    animator->SetCullingMode(Animator::kCullingAlwaysAnimate);
    animator->Update(0.0f);
    EXPECT_TRUE(animator->GetEvaluationState().m_Memory->m_FirstEval);
    animator->Update(0.1f);
    EXPECT_FALSE(animator->GetEvaluationState().m_Memory->m_FirstEval);
}

// ------------------------------------------------------------------------------------ no hierarchy

TEST(AnimatorWithoutHierarchy, ThePostPassBuildsTheGlobalPoseAndWritesTheExposedTransforms)
{
    StandardScene s;
    GameObject* root = s.scene.Make("Flat", nullptr);
    GameObject* hips = s.scene.Make("Hips", root);
    std::string error;
    Animator* animator = static_cast<Animator*>(AddComponentToGameObject(*root, ClassID::Animator, nullptr, error));
    ASSERT_NE(animator, nullptr);
    animator->SetHasTransformHierarchyForTests(false);
    animator->SetAvatar(s.avatar);
    animator->SetRuntimeAnimatorController(s.controller);
    ASSERT_TRUE(animator->IsInitialized());
    EXPECT_EQ(animator->GetSkeletonPoseOutput(), nullptr);
    animator->SetApplyRootMotion(false);
    animator->SetFloat(Hash("Speed"), 1.0f);
    animator->Play(Hash("Walk"), 0, 0.5f);
    animator->Update(0.0f);
    const Kinemor::SkeletonPose* pose = animator->GetSkeletonPoseOutput();
    ASSERT_NE(pose, nullptr);
    ASSERT_EQ(pose->m_Count, 4u);
    const Kinemor::xform& global = pose->m_X.Get()[1];
    const Vector3f placed = hips->GetTransformPtr()->GetPosition();
    EXPECT_NEAR(placed.x, global.t.x, 1e-5f);
    EXPECT_NEAR(placed.y, global.t.y, 1e-5f);
    EXPECT_NEAR(placed.y, 1.0f, 1e-5f);
}

// --------------------------------------------------------------------------------------- sampling

TEST(AnimatorSampling, AnAnimatorClipIsSampledOnceAndTheSamplingMemoryIsReleased)
{
    StandardScene s;
    Animator* animator = s.AddAnimator();
    GetMemoryManager().SetLiveAllocationCounting(true);
    const int64_t before = GetMemoryManager().GetLiveAllocationCount(kMemAnimation);
    EXPECT_EQ(animator->SampleClip(*s.walk, 0.5f), 1);
    EXPECT_EQ(GetMemoryManager().GetLiveAllocationCount(kMemAnimation), before);
    EXPECT_NEAR(ArmAngle(s.arm), kPi / 4.0f, 1e-4f);
    EXPECT_EQ(s.hips->GetTransformPtr()->GetLocalPosition().x, 1.0f);
    // Through the game object's sampling.
    SampleAnimation(*s.root, *s.walk, 0.0f, 0);
    EXPECT_NEAR(ArmAngle(s.arm), 0.0f, 1e-5f);
    EXPECT_EQ(animator->GetSamplingState().m_Memory, nullptr);
    GetMemoryManager().SetLiveAllocationCounting(false);
}

TEST(AnimatorSampling, ALegacyClipIsLeftToTheCaller)
{
    StandardScene s;
    Animator* animator = s.AddAnimator();
    AnimationClip* legacy = s.scene.MakeAsset<AnimationClip>(
        13, "localRotation \"Hips/Spine/Arm\" = [(0, (0, 0, 0, 1)), (1, (0, 0, 1, 0))]\n");
    EXPECT_EQ(animator->SampleClip(*legacy, 1.0f), 0);
    EXPECT_NEAR(ArmAngle(s.arm), 0.0f, 1e-6f);
}

// ----------------------------------------------------------------------------------- stored form

TEST(AnimatorStoredForm, AHandWrittenFormReadsAndWritesTheSameBytes)
{
    // Component (game object reference), Behaviour (enabled, aligned), the two references, the
    // culling and update modes, the root-motion switch (aligned) and the hierarchy switch.
    std::vector<uint8_t> golden;
    for (uint32_t word : {0u, 0u})
        AppendU32(golden, word);
    golden.insert(golden.end(), {1, 0, 0, 0});
    for (uint32_t word : {0u, 0u, 0u, 0u, 1u, 7u})
        AppendU32(golden, word);
    golden.insert(golden.end(), {0, 0, 0, 0, 0});
    ASSERT_EQ(golden.size(), 41u);
    Animator* animator = static_cast<Animator*>(Object::Produce(ClassID::Animator, 0, kMemAnimation, kCreateObjectDefault));
    animator->Reset();
    ASSERT_TRUE(ReadObjectBytes(*animator, golden));
    EXPECT_EQ(animator->GetCullingMode(), 1);
    EXPECT_EQ(animator->GetUpdateMode(), 7);
    EXPECT_FALSE(animator->GetApplyRootMotion());
    EXPECT_FALSE(animator->GetHasTransformHierarchy());
    EXPECT_EQ(WriteObjectBytes(*animator), golden);
    DeleteObjectLocked(animator);
}

// ----------------------------------------------------------------------------------- re-entry

// Scripts called from the pre pass rebind their animator, change another's controller, disable a
// third and try to destroy a fourth: the pass finishes over its list and nothing is used after
// being freed (ASan).
TEST(AnimatorReentry, ScriptEditsDuringAPassWaitForItsEnd)
{
    StandardScene s;
    std::vector<GameObject*> roots{s.root};
    for (const char* name : {"B", "C", "D"})
    {
        GameObject* root = s.scene.Make(name, nullptr);
        GameObject* hips = s.scene.Make("Hips", root);
        GameObject* spine = s.scene.Make("Spine", hips);
        s.scene.Make("Arm", spine);
        roots.push_back(root);
    }
    std::vector<Animator*> animators;
    for (GameObject* root : roots)
        animators.push_back(s.AddAnimator(root));
    AnimatorController* other = s.scene.MakeAsset<AnimatorController>(22, kStandardController);
    Halo* receiver = AddReceiver(s.root);
    receiver->takesOverMove = true;
    s.root->RefreshMessageMask();
    LogRecorder log;
    receiver->onMove = [&]() {
        animators[0]->Rebind();
        animators[1]->SetRuntimeAnimatorController(other);
        animators[2]->SetEnabled(false);
        DestroyObjectImmediate(animators[3], false);
        // The edits wait: every animator keeps its records until the pass ends.
        EXPECT_TRUE(animators[0]->IsInitialized());
        EXPECT_TRUE(animators[1]->IsInitialized());
    };
    for (Animator* animator : animators)
        PlayWalk(*animator, 0.2f);
    receiver->onMove = nullptr;
    receiver->moves = 0;
    std::vector<Animator*> list(animators);
    receiver->onMove = [&]() {
        animators[0]->Rebind();
        animators[1]->SetRuntimeAnimatorController(other);
        animators[2]->SetEnabled(false);
        DestroyObjectImmediate(animators[3], false);
    };
    Animator::UpdateAnimators(list.data(), int(list.size()), 0.1f, true, true, 0.0f);
    EXPECT_EQ(receiver->moves, 1);
    // After the pass: the rebuild happened, the other controller plays, the destruction was refused.
    EXPECT_TRUE(animators[0]->IsInitialized());
    EXPECT_EQ(StateTime(*animators[0]), 0.0f);
    EXPECT_EQ(animators[1]->GetRuntimeAnimatorController(), other);
    EXPECT_TRUE(animators[1]->IsInitialized());
    EXPECT_FALSE(animators[2]->GetIsInManagerList());
    EXPECT_NEAR(StateTime(*animators[3]), 0.3f, 1e-5f);
    EXPECT_GE(log.Size(), 1u);
    receiver->onMove = nullptr;
}

// ------------------------------------------------------------------------------------- threads

// One rig per animator on one shared set of assets.
class Crowd
{
public:
    explicit Crowd(int count)
    {
        idle = scene.MakeAsset<AnimationClip>(10, kIdleClip);
        walk = scene.MakeAsset<AnimationClip>(11, kWalkClip);
        wave = scene.MakeAsset<AnimationClip>(12, kWaveClip);
        controller = scene.MakeAsset<AnimatorController>(20, kStandardController);
        for (int i = 0; i < count; ++i)
        {
            GameObject* root = scene.Make("Root", nullptr);
            GameObject* hips = scene.Make("Hips", root);
            GameObject* spine = scene.Make("Spine", hips);
            arms.push_back(scene.Make("Arm", spine));
            animators.push_back(scene.AddAnimator(root, nullptr, controller));
            animators.back()->SetFloat(Hash("Speed"), 1.0f);
            animators.back()->SetSpeed(0.5f + 0.01f * float(i));
        }
    }

    std::vector<Quaternionf> Run(int frames)
    {
        for (int f = 0; f < frames; ++f)
            Animator::UpdateAnimators(animators.data(), int(animators.size()), 1.0f / 30.0f, true, true, 0.0f);
        std::vector<Quaternionf> result;
        for (GameObject* arm : arms)
            result.push_back(arm->GetTransformPtr()->GetLocalRotation());
        return result;
    }

    AnimatorScene scene;
    AnimationClip *idle, *walk, *wave;
    AnimatorController* controller;
    std::vector<GameObject*> arms;
    std::vector<Animator*> animators;
};

TEST(AnimatorThreads, SixtyFourAnimatorsOnFourWorkersWriteWhatOneWorkerWrites)
{
    std::vector<Quaternionf> one, four;
    CreateJobScheduler(1);
    {
        Crowd crowd(64);
        one = crowd.Run(20);
    }
    DestroyJobScheduler();
    CreateJobScheduler(4);
    {
        Crowd crowd(64);
        four = crowd.Run(20);
    }
    DestroyJobScheduler();
    ASSERT_EQ(one.size(), four.size());
    EXPECT_EQ(std::memcmp(one.data(), four.data(), one.size() * sizeof(Quaternionf)), 0);
    EXPECT_NE(one.front().z, one.back().z);
}

TEST(AnimatorThreads, ANestedAnimatorWritesOnTheMainThread)
{
    StandardScene s;
    // Outer / Root / Hips / Spine / Arm: the outer animator swings the same arm by its longer path.
    GameObject* top = s.scene.Make("Outer", nullptr);
    s.root->GetTransformPtr()->SetParent(top->GetTransformPtr(), 0);
    s.scene.MakeAsset<AnimationClip>(14, R"(m_Name = "Reach"
localRotation "Root/Hips/Spine/Arm" = [(0, (0, 0, 0, 1)), (1, (0, 0.70710677, 0, 0.70710677))]
m_AnimationType = 2
)");
    AnimatorController* reach = s.scene.MakeAsset<AnimatorController>(23, R"(m_Name = "Reacher"
layer "Base Layer" = "Reach"
state "Reach" "Reach" = (14)
)");
    Animator* outer = s.scene.AddAnimator(top, nullptr, reach);
    ASSERT_TRUE(outer->IsInitialized());
    EXPECT_FALSE(outer->WritesPoseOnMainThread());
    Animator* inner = s.AddAnimator();
    ASSERT_TRUE(inner->IsInitialized());
    EXPECT_TRUE(inner->WritesPoseOnMainThread());
    CreateJobScheduler(4);
    std::vector<Animator*> both{outer, inner};
    for (int f = 0; f < 5; ++f)
        Animator::UpdateAnimators(both.data(), 2, 0.05f, true, true, 0.0f);
    DestroyJobScheduler();
    DestroyObjectImmediate(inner, false);
    outer->Rebind();
    EXPECT_FALSE(outer->WritesPoseOnMainThread());
    s.root->GetTransformPtr()->SetParent(nullptr, 0);
}
} // namespace

namespace
{
// Culling by renderers: a mesh renderer on the arm tells the animator of its visibility through its
// event list (the scene's culling sends the same events).
class AnimatorRendererCulling : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        renderer = AddComponentToGameObject(*s.arm, ClassID::MeshRenderer, nullptr, error);
        ASSERT_NE(renderer, nullptr) << error;
        second = AddComponentToGameObject(*s.spine, ClassID::MeshRenderer, nullptr, error);
        ASSERT_NE(second, nullptr) << error;
        animator = s.AddAnimator();
        animator->SetCullingMode(Animator::kCullingBasedOnRenderers);
        ASSERT_EQ(animator->GetCullingRenderers().size(), 2u);
        // The flag keeps its value (visible, from always animating) until a renderer tells.
        EXPECT_TRUE(animator->IsVisible());
        EventList::InvokeEventCallbacks(*renderer, kEventBecameInvisible);
        EXPECT_FALSE(animator->IsVisible());
        time = static_cast<TimeManager*>(Object::Produce(ClassID::TimeManager, 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(ManagerSlot::TimeManager, time);
        time->Reset();
        time->AfterLoad(kAwakeDefault);
        time->ResetClocks();
        time->AdvanceFrameClockTo(0.1);
    }
    void TearDown() override
    {
        SetManagerPtrInContext(ManagerSlot::TimeManager, nullptr);
        DeleteObjectLocked(time);
    }

    StandardScene s;
    Component* renderer = nullptr;
    Component* second = nullptr;
    Animator* animator = nullptr;
    TimeManager* time = nullptr;
};

TEST_F(AnimatorRendererCulling, BecomingVisibleRunsBothPassesForAnAnimatorThatNeverRan)
{
    animator->SetFloat(Hash("Speed"), 1.0f);
    animator->Play(Hash("Walk"), 0, 0.5f);
    EventList::InvokeEventCallbacks(*renderer, kEventBecameVisible);
    EXPECT_TRUE(animator->IsVisible());
    // One update with the frame's delta: the goto, then the pose written.
    EXPECT_NEAR(StateTime(*animator), 0.6f, 1e-5f);
    EXPECT_NEAR(ArmAngle(s.arm), SwingAngle(0.6f), 1e-5f);
    EXPECT_FALSE(animator->GetEvaluationState().m_Memory->m_FirstEval);
}

TEST_F(AnimatorRendererCulling, AnAnimatorThatRanBeforeCatchesUpWithAPostPassOnly)
{
    PlayWalk(*animator, 0.5f);
    EventList::InvokeEventCallbacks(*renderer, kEventBecameVisible); // both passes: 0.6, written
    EXPECT_FALSE(animator->GetEvaluationState().m_Memory->m_FirstEval);
    EventList::InvokeEventCallbacks(*renderer, kEventBecameInvisible);
    EXPECT_FALSE(animator->IsVisible());
    animator->Update(0.1f); // culled: evaluated, not written
    EXPECT_NEAR(StateTime(*animator), 0.7f, 1e-5f);
    EXPECT_NEAR(ArmAngle(s.arm), SwingAngle(0.6f), 1e-5f);
    EventList::InvokeEventCallbacks(*renderer, kEventBecameVisible);
    EXPECT_NEAR(StateTime(*animator), 0.7f, 1e-5f);
    EXPECT_NEAR(ArmAngle(s.arm), SwingAngle(0.7f), 1e-5f);
    // Visible already: a second renderer's event runs nothing.
    EventList::InvokeEventCallbacks(*second, kEventBecameVisible);
    EXPECT_NEAR(StateTime(*animator), 0.7f, 1e-5f);
}

TEST_F(AnimatorRendererCulling, ADestroyedRendererLeavesTheListAndVisibilityIsRecomputed)
{
    EventList::InvokeEventCallbacks(*renderer, kEventBecameVisible);
    EXPECT_TRUE(animator->IsVisible());
    DestroyObjectImmediate(renderer, false);
    ASSERT_EQ(animator->GetCullingRenderers().size(), 1u);
    EXPECT_EQ(static_cast<Component*>(animator->GetCullingRenderers()[0]), second);
    EXPECT_FALSE(animator->IsVisible());
    DestroyObjectImmediate(animator, false);
    // The animator's callbacks left the renderer it no longer watches (ASan).
    EventList::InvokeEventCallbacks(*second, kEventBecameVisible);
}
} // namespace


namespace AnimatorComponentTestClasses
{
// A receiver whose "OnAnimatorIK" calls the given function with the layer, for the other suites.
void AddIKReceiver(GameObject* gameObject, std::function<void(int)> onIK)
{
    Halo* halo = AddReceiver(gameObject);
    if (!halo)
        return;
    halo->onIK = std::move(onIK);
    gameObject->RefreshMessageMask();
}
} // namespace AnimatorComponentTestClasses
