// The animation module: its classes and module row, the start-up and clean-up of the Animation
// class (clip hook, update lists, player-loop slot, network provider), the update lists' passes
// (components leaving or moving during their own update, the fixed-step list in every fixed step
// of the real player loop) and the network state records.

#include "Runtime/Animation/Tests/AnimationComponentTestSupport.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerLoopHooks.h"
#include "Runtime/Rendering/ModuleHooks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

// ---- classes and start-up ----

TEST(AnimationModule, RegistersTheLegacyComponentTheClipAndTheMotionBase)
{
    struct Row
    {
        int classID;
        const char* name;
        int base;
        bool isAbstract;
    };
    for (const Row& row : {Row{111, "Animation", 8, false}, Row{74, "AnimationClip", 207, false}, Row{207, "Motion", 130, true}})
    {
        SCOPED_TRACE(row.name);
        const ClassRecord* record = FindClassRecord(row.classID);
        ASSERT_NE(record, nullptr);
        EXPECT_STREQ(record->name, row.name);
        EXPECT_EQ(GetSuperClassID(row.classID), row.base);
        EXPECT_EQ(record->isAbstract, row.isAbstract);
        EXPECT_TRUE(HasClassImplementation(row.classID));
    }
    Object* made = Object::Produce(ClassID::Animation, 0, kMemAnimation, kCreateObjectDefault);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetClassID(), ClassID::Animation);
    DeleteObjectLocked(made);
    // Navigation, animation, 3D physics, terrain, 2D physics, audio, canvas UI.
    EXPECT_EQ(ModuleHooks::GetBuiltModuleCount(), 7);
}

TEST(AnimationModule, ClassStartUpAndCleanUpPublishAndWithdrawTheModuleState)
{
    ASSERT_NE(GetAnimationUpdateLists(), nullptr);
    IAnimationStateNetworkProvider* provider = GetAnimationStateNetworkProvider();
    ASSERT_NE(provider, nullptr);
    EXPECT_NE(dynamic_cast<AnimationStateNetworkProvider*>(provider), nullptr);
    EXPECT_EQ(GetAnimationClipStateHook(), &AnimationState::DidModifyClip);
    EXPECT_EQ(GetPlayerLoopCallbacks().AnimationUpdate, &LegacyAnimationUpdateHook);

    Animation::CleanupClass();
    EXPECT_EQ(GetAnimationUpdateLists(), nullptr);
    EXPECT_EQ(GetAnimationStateNetworkProvider(), nullptr);
    EXPECT_EQ(GetAnimationClipStateHook(), nullptr);
    UpdateAllAnimations(); // without lists: nothing to do

    Animation::InitializeClass();
    EXPECT_NE(GetAnimationUpdateLists(), nullptr);
    EXPECT_NE(GetAnimationStateNetworkProvider(), nullptr);
    EXPECT_EQ(GetAnimationClipStateHook(), &AnimationState::DidModifyClip);
}

// ---- update lists ----

namespace
{
std::function<void()> s_OnEvent;
bool RunOnEvent(AnimationEvent&, AnimationState*, Component&)
{
    if (s_OnEvent)
        s_OnEvent();
    return true;
}
} // namespace

// Three components on one list; the middle one's clip fires an event during its update whose
// callback acts on the component.
class AnimationUpdateListTest : public AnimationComponentTest
{
protected:
    void SetUp() override
    {
        AnimationComponentTest::SetUp();
        SetAnimationEventDispatch(&RunOnEvent);
        for (int i = 0; i < 3; ++i)
        {
            components[i] = i == 0 ? animation : AddAnimation(*MakeGameObject(("Holder" + std::to_string(i)).c_str()));
            AnimationClip& clip = MakeClip("Clip" + std::to_string(i), 2);
            AddPosition(clip, "", Vector3f(0, 0, 0), Vector3f(1, 0, 0));
            if (i == 1)
            {
                AnimationEvent event;
                event.time = 0.05f;
                event.functionName = "Act";
                clip.AddEvent(event);
            }
            Attach({&clip}, components[i]);
            components[i]->Play(clip.GetName(), 0);
        }
    }
    void TearDown() override
    {
        s_OnEvent = nullptr;
        SetAnimationEventDispatch(nullptr);
        AnimationComponentTest::TearDown();
    }
    double StateTime(int i) { return components[i]->GetStateAtIndex(0).GetTime(); }

    TestTime time;
    Animation* components[3] = {nullptr, nullptr, nullptr};
};

struct LeaveCase
{
    const char* name;
    std::function<void(Animation&)> act;
    bool inFixedList;
    double timeAfter; // the acting component's state time after its update
};

class AnimationUpdateListLeave : public AnimationUpdateListTest, public ::testing::WithParamInterface<LeaveCase>
{
};

TEST_P(AnimationUpdateListLeave, AComponentLeavingDuringItsUpdateIsNotUpdatedAgainAndThePassGoesOn)
{
    AnimationUpdateLists& lists = *GetAnimationUpdateLists();
    ASSERT_EQ(lists.frame.Count(), 3);
    int fired = 0;
    s_OnEvent = [&] {
        ++fired;
        GetParam().act(*components[1]);
    };
    time.Advance(0.1);
    UpdateAllAnimations();
    EXPECT_EQ(fired, 1);
    for (int i : {0, 2})
        EXPECT_NEAR(StateTime(i), 0.1, 1e-6) << i;
    EXPECT_NEAR(StateTime(1), GetParam().timeAfter, 1e-6);

    time.Advance(0.1);
    UpdateAllAnimations();
    EXPECT_NEAR(StateTime(1), GetParam().timeAfter, 1e-6); // not in the frame list any more
    EXPECT_NEAR(StateTime(2), 0.2, 1e-6);
    EXPECT_EQ(lists.frame.Count(), 2);
    EXPECT_EQ(lists.fixedStep.Count(), GetParam().inFixedList ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AnimationUpdateListLeave,
    ::testing::Values(LeaveCase{"Disabled", [](Animation& a) { a.SetEnabled(false); }, false, 0.1},
                      LeaveCase{"StoppedAndCulled",
                                [](Animation& a) {
                                    a.Stop();
                                    a.SetCullingType(Animation::kCullingBasedOnRenderers);
                                },
                                false, 0.0},
                      LeaveCase{"MovedToTheFixedStepList", [](Animation& a) { a.SetAnimatePhysics(true); }, true, 0.1}),
    [](const ::testing::TestParamInfo<LeaveCase>& info) { return std::string(info.param.name); });

TEST_F(AnimationUpdateListTest, SwitchingAnimatePhysicsMovesTheComponentAtOnce)
{
    AnimationUpdateLists& lists = *GetAnimationUpdateLists();
    components[2]->SetAnimatePhysics(true);
    EXPECT_EQ(lists.frame.Count(), 2);
    EXPECT_EQ(lists.fixedStep.Count(), 1);

    time.Advance(0.1);
    UpdateAllAnimations(); // the frame list
    EXPECT_NEAR(StateTime(0), 0.1, 1e-6);
    EXPECT_NEAR(StateTime(2), 0.0, 1e-6);

    int steps = 0;
    while (time.Manager().NextFixedStep() && steps < 100)
    {
        ++steps;
        UpdateAllAnimations(); // the fixed-step list, at the fixed-step time
    }
    EXPECT_GT(steps, 1);
    // Played at 0.02; advanced to the last fixed-step time.
    EXPECT_NEAR(StateTime(2), time.Manager().GetFixedTime() - 0.02, 1e-6);
    EXPECT_NEAR(StateTime(0), 0.1, 1e-6);

    components[2]->SetAnimatePhysics(false);
    EXPECT_EQ(lists.frame.Count(), 3);
    EXPECT_EQ(lists.fixedStep.Count(), 0);
}

// The real player loop: three fixed steps in one frame advance the physics component three times
// and the other one once. Each update samples a field of the probe, whose after-load step counts.
TEST_F(AnimationComponentTest, ThePlayerLoopRunsTheFixedStepListInEveryFixedStepAndTheFrameListOnce)
{
    static TestTime* s_Time = nullptr;
    TestTime time;
    s_Time = &time;
    Time::SetFixedDeltaTime(time.Manager(), 0.0625f);
    while (time.Manager().NextFixedStep())
    {
    }
    const PlayerLoopHooks savedHooks = GetPlayerLoopHooks();
    GetPlayerLoopHooks().TimeManagerUpdate = [] { s_Time->Manager().Update(); };
    GetPlayerLoopHooks().TimeManagerStepFixed = [] { return s_Time->Manager().NextFixedStep(); };
    ResetPlayerLoopState();

    GameObject* other = MakeGameObject("Other");
    auto* otherProbe = static_cast<BindingTestClasses::OffMeshLink*>(AddComponentOfClass(*other, ClassID::OffMeshLink));
    Animation* frameAnimation = AddAnimation(*other);
    AnimationClip& clip = MakeClip("Speed", 2);
    AddFloat(clip, "", ClassID::OffMeshLink, "m_Speed", 0, 1);
    for (Animation* a : {animation, frameAnimation})
    {
        Attach({&clip}, a);
        a->Play("Speed", 0);
    }
    animation->SetAnimatePhysics(true);
    probe->afterLoadModes.clear();
    otherProbe->afterLoadModes.clear();

    // One frame of the loop over three fixed steps: its time update reads the advanced clock.
    const double before = time.Now();
    time.AdvanceClockOnly(0.1875);
    PlayerLoop(true, false);
    GetPlayerLoopHooks() = savedHooks;
    ResetPlayerLoopState();
    s_Time = nullptr;

    EXPECT_NEAR(time.Now() - before, 0.1875, 1e-6);
    EXPECT_EQ(probe->afterLoadModes.size(), 3u);
    EXPECT_EQ(otherProbe->afterLoadModes.size(), 1u);
}

// ---- network records ----

TEST_F(AnimationComponentTest, NetworkRecordsCarryEnabledWeightAndTime)
{
    AnimationClip& walk = MakeMovingClip("Walk", 2);
    AnimationClip& run = MakeMovingClip("Run", 2);
    Attach({&walk, &run});
    IAnimationStateNetworkProvider& provider = *GetAnimationStateNetworkProvider();
    ASSERT_EQ(provider.GetNetworkAnimationStateCount(*animation), 2);
    AnimationState& first = animation->GetStateAtIndex(0);
    first.SetEnabled(true);
    first.SetWeight(0.5f);
    first.SetTime(2.25);

    AnimationStateNetworkRecord records[5];
    std::memset(records, 0xAB, sizeof(records));
    provider.GetNetworkAnimationStates(*animation, records, 5);
    uint8_t bytes[12];
    std::memcpy(bytes, &records[0], 12);
    EXPECT_EQ(bytes[0], 1);
    uint32_t weightBits, timeBits, expectedWeight, expectedTime;
    const float half = 0.5f, time = 2.25f;
    std::memcpy(&weightBits, bytes + 4, 4);
    std::memcpy(&timeBits, bytes + 8, 4);
    std::memcpy(&expectedWeight, &half, 4);
    std::memcpy(&expectedTime, &time, 4);
    EXPECT_EQ(weightBits, expectedWeight);
    EXPECT_EQ(timeBits, expectedTime);
    EXPECT_EQ(records[1].enabled, 0);
    // Only as many records as there are states are written.
    EXPECT_EQ(records[2].enabled, 0xAB);

    // A peer's records: more than there are states, the extra ones ignored.
    AnimationStateNetworkRecord received[4] = {{0, {}, 0.25f, 1.5f}, {1, {}, 0.75f, 0.5f}, {1, {}, 9, 9}, {1, {}, 9, 9}};
    provider.SetNetworkAnimationStates(*animation, received, 4);
    EXPECT_FALSE(first.GetEnabled());
    EXPECT_FLOAT_EQ(first.GetWeight(), 0.25f);
    EXPECT_DOUBLE_EQ(first.GetTime(), 1.5);
    AnimationState& second = animation->GetStateAtIndex(1);
    EXPECT_TRUE(second.GetEnabled());
    EXPECT_FLOAT_EQ(second.GetWeight(), 0.75f);
    EXPECT_DOUBLE_EQ(second.GetTime(), 0.5);
    EXPECT_EQ(animation->GetStateCount(), 2);

    // Another class has no states.
    EXPECT_EQ(provider.GetNetworkAnimationStateCount(*probe), 0);
    provider.SetNetworkAnimationStates(*probe, received, 4);
}
