// The legacy Animation component: building its states, the play commands (one scenario table),
// adding and removing clips, culling by renderers, the stored form and the play on load.

#include "Runtime/Animation/Tests/AnimationComponentTestSupport.h"
#include "Runtime/Core/Tests/LogRecorder.h"
#include "Runtime/Objects/Components/DestroyObject.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/Serialize/BinaryReadTransfer.h"
#include "Runtime/Objects/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Objects/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Objects/Serialize/SerializedFieldRenames.h"
#include "Runtime/Objects/Serialize/SerializedStateCopy.h"
#include "Runtime/Objects/Serialize/TypeTreeTransfer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>

namespace
{
const char kMissingMessage[] =
    "The animation state Missing could not be played because it couldn't be found!\nPlease attach an animation "
    "clip with the name 'Missing' or call this function only for existing animations.";
const char kNotAttachedMessage[] =
    "The animation state Walk could not be played because it is not attached to the animation component!\nYou "
    "have to provide an animation state that is attached to the same animation component.";

std::vector<std::string> StateNames(Animation& animation)
{
    std::vector<std::string> names;
    for (int i = 0; i < animation.GetStateCount(); ++i)
        names.push_back(animation.GetStateAtIndex(i).GetName());
    return names;
}
} // namespace

// ---- building the states ----

TEST_F(AnimationComponentTest, StatesAreNamedAfterTheirClipsAndSortedByLayerThenName)
{
    AnimationClip& run = MakeMovingClip("Run");
    AnimationClip& walk = MakeMovingClip("Walk");
    AnimationClip& runner = MakeMovingClip("Runner");
    AnimationClip& idle = MakeMovingClip("Idle");
    Attach({&run, &walk, nullptr, &runner, &idle});
    EXPECT_EQ(StateNames(*animation), (std::vector<std::string>{"Run", "Walk", "Runner", "Idle"}));

    animation->GetState("Idle")->SetLayer(1);
    animation->Play("Run", Animation::kStopSameLayer);
    animation->Sample();
    EXPECT_EQ(StateNames(*animation), (std::vector<std::string>{"Idle", "Walk", "Runner", "Run"}));
}

TEST_F(AnimationComponentTest, ANonLegacyClipIsSkippedWithAWarning)
{
    AnimationClip& walk = MakeMovingClip("Walk");
    AnimationClip& idle = MakeMovingClip("Idle");
    idle.SetAnimationType(AnimationClip::kGeneric);
    Attach({&idle, &walk});
    LogRecorder log;
    EXPECT_EQ(StateNames(*animation), std::vector<std::string>{"Walk"});
    ASSERT_EQ(log.Size(), 1u);
    const LogRecorder::Entry entry = log.Entries()[0];
    EXPECT_EQ(entry.message, "The AnimationClip 'Idle' used by the Animation component 'Root' must be marked as Legacy.");
    EXPECT_EQ(entry.mode, uint32_t(kLogModeEngineWarning));
    EXPECT_EQ(entry.instanceID, idle.GetInstanceID());
}

// ---- play commands ----

// Clips of length 1: Walk (default wrap) and Run (once), Loop (looping) on layer 0, Wave on layer 1;
// updates of 0.1 s through a time manager.
class AnimationPlayTest : public AnimationComponentTest
{
public:
    using AnimationComponentTest::AddAnimation;
    using AnimationComponentTest::animation;
    using AnimationComponentTest::ArmTransform;
    using AnimationComponentTest::Attach;
    using AnimationComponentTest::MakeMovingClip;
    using BindingTest::arm;
    void SetUp() override
    {
        AnimationComponentTest::SetUp();
        walk = &MakeMovingClip("Walk");
        run = &MakeMovingClip("Run", 1);
        loop = &MakeMovingClip("Loop", 2);
        wave = &MakeClip("Wave");
        AddPosition(*wave, "Arm/Hand", Vector3f(0, 0, 0), Vector3f(0, 1, 0));
        Attach({walk, run, loop, wave});
        animation->GetState("Wave")->SetLayer(1);
        // Above the fixture's own recorder of the log.
        log.emplace();
    }
    void TearDown() override
    {
        log.reset();
        AnimationComponentTest::TearDown();
    }
    LogRecorder& Log() { return *log; }
    AnimationState& State(const char* name)
    {
        AnimationState* state = animation->GetState(name);
        EXPECT_NE(state, nullptr) << name;
        return *state;
    }
    // Advances the time manager and the component by 0.1 s, count times.
    void Step(int count = 1)
    {
        for (int i = 0; i < count; ++i)
            animation->UpdateAnimation(time.Advance(0.1));
    }

    TestTime time;
    AnimationClip* walk = nullptr;
    AnimationClip* run = nullptr;
    AnimationClip* loop = nullptr;
    AnimationClip* wave = nullptr;
    std::optional<LogRecorder> log;
};

struct PlayScenario
{
    const char* name;
    std::function<void(AnimationPlayTest&)> run;
};

class AnimationPlayScenarios : public AnimationPlayTest, public ::testing::WithParamInterface<PlayScenario>
{
};

TEST_P(AnimationPlayScenarios, Runs)
{
    GetParam().run(*this);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AnimationPlayScenarios,
    ::testing::Values(
        PlayScenario{"PlayStopsTheOthersOfItsLayer",
                     [](AnimationPlayTest& t) {
                         t.animation->Play("Run", 0);
                         t.animation->Play("Wave", 0);
                         EXPECT_TRUE(t.animation->Play("Walk", Animation::kStopSameLayer));
                         EXPECT_TRUE(t.State("Walk").GetEnabled());
                         EXPECT_FLOAT_EQ(t.State("Walk").GetWeight(), 1.0f);
                         EXPECT_FALSE(t.State("Walk").IsFading());
                         EXPECT_FALSE(t.State("Run").GetEnabled());
                         EXPECT_TRUE(t.State("Wave").GetEnabled()); // another layer
                         t.animation->Play("Walk", Animation::kStopAll);
                         EXPECT_FALSE(t.State("Wave").GetEnabled());
                         EXPECT_EQ(t.Log().Size(), 0u);
                     }},
        PlayScenario{"PlayOfAMissingNameLogsAndAnswersTrue",
                     [](AnimationPlayTest& t) {
                         EXPECT_TRUE(t.animation->Play("Missing", 0));
                         t.animation->CrossFade("Missing", 0.3f, 0);
                         EXPECT_EQ(t.animation->QueueCrossFade("Missing", 0.3f, 0, 0), nullptr);
                         EXPECT_EQ(t.Log().CountExact(kMissingMessage), 3u);
                         EXPECT_EQ(t.Log().Entries()[0].mode, uint32_t(kLogModeEngineError));
                         EXPECT_FALSE(t.animation->IsPlaying());
                     }},
        PlayScenario{"AStateOfAnotherComponentIsRefused",
                     [](AnimationPlayTest& t) {
                         Animation* other = t.AddAnimation(*t.arm);
                         t.Attach({t.walk}, other);
                         AnimationState& foreign = *other->GetState("Walk");
                         t.animation->BlendState(foreign, 0.5f, 0.2f);
                         EXPECT_EQ(t.animation->QueueCrossFadeState(foreign, 0, 0, 0), nullptr);
                         t.animation->CrossFadeState(foreign, 0, 0, true);
                         EXPECT_EQ(t.Log().CountExact(kNotAttachedMessage), 3u);
                         EXPECT_FALSE(foreign.GetEnabled());
                         EXPECT_EQ(t.animation->GetStateCount(), 4);
                     }},
        PlayScenario{"CrossFadeOfAThousandthIsImmediate",
                     [](AnimationPlayTest& t) {
                         t.animation->Play("Walk", 0);
                         t.animation->CrossFade("Run", 0.001f, 0);
                         EXPECT_FLOAT_EQ(t.State("Run").GetWeight(), 1.0f);
                         EXPECT_FALSE(t.State("Run").IsFading());
                         EXPECT_FALSE(t.State("Walk").GetEnabled());
                         t.animation->CrossFade("Walk", 0.0011f, 0);
                         EXPECT_TRUE(t.State("Walk").IsFading());
                         EXPECT_TRUE(t.State("Run").GetEnabled());
                     }},
        PlayScenario{"CrossFadeOfAOnceClipFadesInAndOutAndStops",
                     [](AnimationPlayTest& t) {
                         t.animation->CrossFade("Run", 0.3f, 0);
                         t.Step();
                         EXPECT_NEAR(t.State("Run").GetWeight(), 1.0f / 3.0f, 0.01f);
                         t.Step(3);
                         EXPECT_FLOAT_EQ(t.State("Run").GetWeight(), 1.0f);
                         t.Step(2); // 0.6 s: before the last 0.3 s
                         EXPECT_FLOAT_EQ(t.State("Run").GetWeight(), 1.0f);
                         t.Step(2); // 0.8 s: fading out
                         EXPECT_LT(t.State("Run").GetWeight(), 1.0f);
                         EXPECT_GT(t.State("Run").GetWeight(), 0.0f);
                         EXPECT_TRUE(t.State("Run").GetEnabled());
                         t.Step(3);
                         EXPECT_FALSE(t.State("Run").GetEnabled());
                         EXPECT_FLOAT_EQ(t.State("Run").GetWeight(), 0.0f);
                     }},
        PlayScenario{"AQueuedPlayStartsAfterTheLayerAndIsDeletedAtItsEnd",
                     [](AnimationPlayTest& t) {
                         t.animation->Play("Walk", 0);
                         t.animation->Play("Run", Animation::kPlayQueued);
                         AnimationState* clone = t.animation->GetState("Run - Queued Clone");
                         ASSERT_NE(clone, nullptr);
                         EXPECT_EQ(clone->GetParentName(), "Run");
                         EXPECT_FALSE(clone->GetEnabled());
                         t.Step(5);
                         EXPECT_FALSE(clone->GetEnabled());
                         EXPECT_EQ(t.animation->GetQueue().size(), 1u);
                         t.Step(6); // Walk has passed its end
                         EXPECT_FALSE(t.State("Walk").GetEnabled());
                         EXPECT_TRUE(clone->GetEnabled());
                         EXPECT_TRUE(t.animation->IsPlayingByName("Run"));
                         EXPECT_TRUE(t.animation->GetQueue().empty());
                         t.Step(12);
                         EXPECT_EQ(t.animation->GetState("Run - Queued Clone"), nullptr);
                         EXPECT_EQ(t.animation->GetStateCount(), 4);
                     }},
        PlayScenario{"AQueuedEntryWaitsBehindALoopingStateOfItsLayer",
                     [](AnimationPlayTest& t) {
                         t.animation->Play("Loop", 0);
                         t.animation->Play("Run", Animation::kPlayQueued);
                         t.Step(25);
                         EXPECT_EQ(t.animation->GetQueue().size(), 1u);
                         t.animation->GetState("Loop")->Stop();
                         t.Step();
                         EXPECT_TRUE(t.animation->GetQueue().empty());
                         EXPECT_TRUE(t.animation->IsPlayingByName("Run"));
                     }},
        PlayScenario{"AnAllLayersEntryWaitsBehindALoopingStateOfAnyLayer",
                     [](AnimationPlayTest& t) {
                         t.animation->GetState("Loop")->SetLayer(3);
                         t.animation->Play("Loop", 0);
                         t.animation->QueueCrossFade("Run", 0, Animation::kCompleteOthers, Animation::kStopAll);
                         t.animation->QueueCrossFade("Walk", 0, Animation::kCompleteOthers, 0);
                         t.Step(3);
                         // The layer-0 entry starts (nothing plays on layer 0), the all-layers one waits.
                         ASSERT_EQ(t.animation->GetQueue().size(), 1u);
                         EXPECT_EQ(t.animation->GetQueue()[0].state->GetParentName(), "Run");
                         t.Step(25);
                         EXPECT_EQ(t.animation->GetQueue().size(), 1u);
                     }},
        PlayScenario{"StopByNameStopsTheCloneAndDropsThePendingEntry",
                     [](AnimationPlayTest& t) {
                         t.animation->Play("Run", 0);
                         t.animation->QueueCrossFade("Run", 0, Animation::kPlayNow, 0);
                         t.animation->Play("Walk", 0);
                         t.animation->QueueCrossFade("Run", 0, Animation::kCompleteOthers, 0);
                         t.animation->CrossFade("Run", 0.5f, Animation::kStopAll);
                         AnimationState* playingClone = nullptr;
                         for (int i = 0; i < t.animation->GetStateCount(); ++i)
                             if (t.animation->GetStateAtIndex(i).GetParentName() == "Run")
                             {
                                 playingClone = &t.animation->GetStateAtIndex(i);
                                 playingClone->SetEnabled(true);
                             }
                         t.animation->QueueCrossFade("Run", 0, Animation::kCompleteOthers, 0);
                         ASSERT_NE(playingClone, nullptr);
                         ASSERT_EQ(t.animation->GetQueue().size(), 1u);
                         t.animation->StopByName("Run");
                         EXPECT_FALSE(t.State("Run").GetEnabled());
                         EXPECT_FALSE(playingClone->GetEnabled());
                         EXPECT_TRUE(t.animation->GetQueue().empty());
                         EXPECT_FALSE(t.animation->IsPlayingByName("Run"));
                     }},
        PlayScenario{"BlendMovesOneWeightAndLeavesTheOthers",
                     [](AnimationPlayTest& t) {
                         t.animation->Play("Run", 0);
                         t.animation->Blend("Walk", 0.5f, 0.2f);
                         t.Step();
                         EXPECT_NEAR(t.State("Walk").GetWeight(), 0.25f, 0.01f);
                         t.Step(2);
                         EXPECT_FLOAT_EQ(t.State("Walk").GetWeight(), 0.5f);
                         EXPECT_FLOAT_EQ(t.State("Run").GetWeight(), 1.0f);
                         EXPECT_TRUE(t.State("Run").GetEnabled());
                     }},
        PlayScenario{"AOnceStateThatStopsIsSampledAtItsStopTime",
                     [](AnimationPlayTest& t) {
                         t.animation->Play("Run", 0);
                         t.Step(9);
                         EXPECT_NEAR(t.ArmTransform().GetLocalPosition().x, 0.9f, 1e-3f);
                         t.Step(2); // passes the end in this update
                         EXPECT_FALSE(t.State("Run").GetEnabled());
                         EXPECT_NEAR(t.ArmTransform().GetLocalPosition().x, 1.0f, 1e-5f);
                         EXPECT_FLOAT_EQ(t.State("Run").GetWeight(), 0.0f);
                     }},
        PlayScenario{"PlayDefaultOfAClipWithoutAStateLogsAndAnswersFalse",
                     [](AnimationPlayTest& t) {
                         EXPECT_FALSE(t.animation->PlayDefault(0)); // no default clip: silent
                         EXPECT_EQ(t.Log().Size(), 0u);
                         AnimationClip& outside = t.MakeMovingClip("Outside");
                         t.animation->SetClip(&outside);
                         EXPECT_FALSE(t.animation->PlayDefault(0));
                         EXPECT_EQ(t.Log().CountExact("Default clip could not be found in attached animations list."), 1u);
                         EXPECT_EQ(t.Log().Entries()[0].mode, uint32_t(kLogModeEngineLog));
                         t.animation->SetClip(t.run);
                         EXPECT_TRUE(t.animation->PlayDefault(0));
                         EXPECT_TRUE(t.State("Run").GetEnabled());
                     }}),
    [](const ::testing::TestParamInfo<PlayScenario>& info) { return std::string(info.param.name); });

TEST_F(AnimationPlayTest, AnUnknownWrapModeIsReportedByTheStatesThatPlayIt)
{
    animation->SetWrapMode(3);
    animation->Play("Walk", 0);
    Step();
    EXPECT_TRUE(Log().Contains("Unknown wrapMode"));
    EXPECT_EQ(animation->GetWrapMode(), 3);
}

// ---- adding and removing clips ----

TEST_F(AnimationComponentTest, AddClipUsesTheClipItselfACopyOrARange)
{
    AnimationClip& walk = MakeMovingClip("Walk");
    walk.SetSampleRate(30.0f);
    Attach({&walk});
    ASSERT_EQ(animation->GetStateCount(), 1);

    animation->AddClip(walk);
    EXPECT_EQ(animation->GetClipCount(), 1);
    EXPECT_EQ(animation->GetState("Walk")->GetClip(), &walk);

    animation->AddClip(walk, "Stroll", Animation::kWholeClipFirstFrame, Animation::kWholeClipLastFrame, false);
    ASSERT_EQ(animation->GetClipCount(), 2);
    AnimationClip* copy = animation->GetClips()[1].Get();
    ASSERT_NE(copy, &walk);
    EXPECT_STREQ(copy->GetName(), "Stroll");
    EXPECT_EQ(copy->GetPositionCurves().size(), 1u);
    EXPECT_EQ(animation->GetState("Stroll")->GetClip(), copy);

    animation->AddClip(walk, "Stroll", 10, 20, false);
    ASSERT_EQ(animation->GetClipCount(), 2);
    AnimationClip* range = animation->GetClips()[1].Get();
    EXPECT_NE(range, copy);
    ASSERT_EQ(range->GetPositionCurves().size(), 1u);
    const AnimationCurveVec3& curve = range->GetPositionCurves()[0].curve;
    ASSERT_GE(curve.GetKeyCount(), 2);
    EXPECT_NEAR(curve.GetKey(0).value.x, 1.0f / 3.0f, 1e-4f);
    EXPECT_NEAR(curve.GetKey(curve.GetKeyCount() - 1).value.x, 2.0f / 3.0f, 1e-4f);
    EXPECT_NEAR(curve.GetKey(curve.GetKeyCount() - 1).time - curve.GetKey(0).time, 1.0f / 3.0f, 1e-4f);
    EXPECT_EQ(animation->GetState("Stroll")->GetClip(), range);
    EXPECT_EQ(animation->GetStateCount(), 2);
}

TEST_F(AnimationComponentTest, AddClipWithExtremeOrReversedFramesOrNoSampleRateDoesNotFail)
{
    AnimationClip& walk = MakeMovingClip("Walk");
    Attach({&walk});
    animation->AddClip(walk, "Looped", Animation::kWholeClipFirstFrame, Animation::kWholeClipLastFrame, true);
    animation->AddClip(walk, "Reversed", 40, 20, false);
    AnimationClip* reversed = animation->GetState("Reversed")->GetClip();
    ASSERT_NE(reversed, nullptr);
    ASSERT_EQ(reversed->GetPositionCurves().size(), 1u);
    EXPECT_NEAR(reversed->GetPositionCurves()[0].curve.GetKey(0).value.x, 20.0f / 60.0f, 1e-4f);
    walk.SetSampleRate(0.0f);
    animation->AddClip(walk, "NoRate", 0, 10, false);
    animation->AddClip(walk, "NoRateAtZero", 0, 0, true);
    EXPECT_EQ(animation->GetClipCount(), 5);
    animation->Play("NoRate", 0);
    animation->Sample();
}

TEST_F(AnimationComponentTest, RemoveClipDestroysItsStatesAndTheirQueuedClones)
{
    AnimationClip& walk = MakeMovingClip("Walk");
    AnimationClip& run = MakeMovingClip("Run");
    Attach({&walk, &run, &walk});
    animation->Play("Walk", 0);
    animation->Play("Run", Animation::kPlayQueued);
    animation->Play("Run", Animation::kPlayQueued);
    ASSERT_EQ(animation->GetQueue().size(), 2u);

    animation->RemoveClip(run);

    EXPECT_TRUE(animation->GetQueue().empty());
    EXPECT_EQ(StateNames(*animation), (std::vector<std::string>{"Walk", "Walk"}));
    EXPECT_EQ(animation->GetClipCount(), 2);
    // The next updates touch no removed clone.
    for (int i = 1; i <= 15; ++i)
        animation->UpdateAnimation(0.1 * i);
    animation->RemoveClipByName("Walk");
    EXPECT_EQ(animation->GetClipCount(), 0);
    EXPECT_EQ(animation->GetStateCount(), 0);
}

// A clone made from a clone reads its source's curve table: when the source is deleted, the next
// sample binds the clone anew instead of reading the freed table (ASan).
TEST_F(AnimationComponentTest, ACloneOutlivesTheCloneItWasMadeFrom)
{
    AnimationClip& walk = MakeMovingClip("Walk", 2);
    Attach({&walk});
    animation->Play("Walk", 0);
    AnimationState* first = animation->QueueCrossFade("Walk", 0, Animation::kPlayNow, 0);
    ASSERT_NE(first, nullptr);
    // A binding change: every state, the clone too, gets a table of its own.
    animation->GetState("Walk")->AddMixingTransform(RootTransform(), true);
    animation->Sample();
    AnimationState* second = animation->QueueCrossFadeState(*first, 0, Animation::kPlayNow, 0);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetCurves(), first->GetCurves());
    EXPECT_FALSE(first->GetEnabled()); // stopped by the second's play, deleted by the next update

    animation->UpdateAnimation(0.25);
    EXPECT_EQ(animation->GetStateCount(), 2);
    EXPECT_TRUE(second->GetEnabled());
    EXPECT_NEAR(ArmTransform().GetLocalPosition().x, 0.25f, 1e-5f);
}

// ---- culling ----

TEST_F(AnimationComponentTest, CulledWithoutRenderersItIsNeverUpdated)
{
    TestTime time;
    GameObject* lone = MakeGameObject("Lone");
    Animation* culled = AddAnimation(*lone);
    AnimationClip& clip = MakeClip("Lift");
    AddPosition(clip, "", Vector3f(0, 0, 0), Vector3f(0, 1, 0));
    Attach({&clip}, culled);
    culled->SetCullingType(Animation::kCullingBasedOnRenderers);
    culled->Play("Lift", 0);
    EXPECT_FALSE(culled->IsVisible());
    EXPECT_FALSE(culled->IsInUpdateList());
    time.Advance(0.25);
    UpdateAllAnimations();
    EXPECT_TRUE(Near(lone->GetTransformPtr()->GetLocalPosition(), Vector3f(0, 0, 0)));
}

TEST_F(AnimationComponentTest, ARendererBecomingVisibleCatchesTheStatesUp)
{
    TestTime time;
    AnimationClip& clip = MakeMovingClip("Move", 0, 2.0f);
    Attach({&clip});
    animation->SetCullingType(Animation::kCullingBasedOnRenderers);
    animation->Play("Move", 0);
    // Arm's mesh renderer, Hand's sprite renderer, Skin's skinned renderer.
    ASSERT_EQ(animation->GetRenderers().size(), 3u);
    EXPECT_FALSE(animation->IsInUpdateList());

    time.Advance(0.25);
    time.Advance(0.25);
    armRenderer->BecameVisible();

    EXPECT_TRUE(animation->IsVisible());
    EXPECT_TRUE(animation->IsInUpdateList());
    EXPECT_NEAR(animation->GetState("Move")->GetTime(), 0.5, 1e-6);
    EXPECT_NEAR(ArmTransform().GetLocalPosition().x, 0.25f, 1e-5f);

    armRenderer->BecameInvisible();
    EXPECT_FALSE(animation->IsVisible());
    EXPECT_FALSE(animation->IsInUpdateList());

    sprite->BecameVisible();
    DestroyObjectImmediateWithRules(hand, false);
    hand = nullptr;
    EXPECT_EQ(animation->GetRenderers().size(), 2u);
    EXPECT_FALSE(animation->IsVisible());
}

TEST_F(AnimationComponentTest, CullingTypesTwoAndThreeAreStoredAsOne)
{
    for (int type : {2, 3})
    {
        animation->SetCullingType(type);
        EXPECT_EQ(animation->GetCullingType(), 1);
    }
    animation->SetCullingType(7);
    EXPECT_EQ(animation->GetCullingType(), 7);
    animation->SetCullingType(0);
    EXPECT_EQ(animation->GetCullingType(), 0);
}

// ---- stored form ----

namespace
{
std::vector<uint8_t> Le32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }

void Append(std::vector<uint8_t>& to, const std::vector<uint8_t>& bytes) { to.insert(to.end(), bytes.begin(), bytes.end()); }

// The stored fields after the game object reference: enabled, the default clip, two clips, wrap
// mode 2, play automatically, animate physics, alignment, culling type.
std::vector<uint8_t> StoredAnimation(int defaultClip, int first, int second, int32_t wrap, int32_t culling)
{
    std::vector<uint8_t> bytes;
    bytes.push_back(1);
    bytes.insert(bytes.end(), 3, 0);
    Append(bytes, Le32(uint32_t(defaultClip)));
    Append(bytes, Le32(0));
    Append(bytes, Le32(2));
    Append(bytes, Le32(uint32_t(first)));
    Append(bytes, Le32(0));
    Append(bytes, Le32(uint32_t(second)));
    Append(bytes, Le32(0));
    Append(bytes, Le32(uint32_t(wrap)));
    bytes.push_back(0);
    bytes.push_back(1);
    bytes.insert(bytes.end(), 2, 0);
    Append(bytes, Le32(uint32_t(culling)));
    return bytes;
}
} // namespace

TEST_F(AnimationComponentTest, TypeTreeListsTheFieldsWithTheirFlags)
{
    TypeTree tree;
    GenerateTypeTree(*animation, tree, 0);
    EXPECT_EQ(tree.type, "Animation");
    EXPECT_EQ(tree.version, 3);
    // name, type, meta flags (the alignment flag 0x4000 on the field before the culling type).
    std::vector<std::string> lines;
    for (const TypeTree& child : tree.children)
        lines.push_back(std::string(child.name.c_str()) + " " + child.type.c_str() + " " +
                        std::to_string(child.metaFlags & ~0x100u));
    const std::vector<std::string> expected = {"m_GameObject PPtr<GameObject> 65601", "m_Enabled UInt8 16385",
                                               "m_Animation PPtr<AnimationClip> 2048", "m_Animations vector 2048",
                                               "m_WrapMode int 0",                    "m_PlayAutomatically bool 2048",
                                               "m_AnimatePhysics bool 16384",         "m_CullingType int 0"};
    EXPECT_EQ(lines, expected);
    const TypeTree* data = FindTypeTreeByPath(tree, "m_Animations.Array.data");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->type, "PPtr<AnimationClip>");
}

TEST_F(AnimationComponentTest, AHandWrittenRecordReadsAndWritesBackToTheSameBytes)
{
    AnimationClip& walk = MakeMovingClip("Walk");
    AnimationClip& run = MakeMovingClip("Run");
    std::vector<uint8_t> bytes;
    WriteObjectToVector(*animation, bytes);
    // A component without clips stores 28 bytes of its own after the component's fields.
    ASSERT_GT(bytes.size(), 28u);
    std::vector<uint8_t> record(bytes.begin(), bytes.end() - 28);
    Append(record, StoredAnimation(walk.GetInstanceID(), walk.GetInstanceID(), run.GetInstanceID(), 2, 0));

    Animation* read = AddAnimation(*MakeGameObject("Read"));
    ReadObjectFromVector(*read, record);
    EXPECT_EQ(read->GetClip(), &walk);
    ASSERT_EQ(read->GetClipCount(), 2);
    EXPECT_EQ(read->GetClips()[1].Get(), &run);
    EXPECT_EQ(read->GetWrapMode(), 2);
    EXPECT_FALSE(read->GetPlayAutomatically());
    EXPECT_TRUE(read->GetAnimatePhysics());

    std::vector<uint8_t> back;
    WriteObjectToVector(*read, back);
    EXPECT_EQ(back, record);
}

TEST_F(AnimationComponentTest, StoredCullingTypesReadAsGivenButTwoAndThreeAsOne)
{
    std::vector<uint8_t> bytes;
    WriteObjectToVector(*animation, bytes);
    const size_t cullingAt = bytes.size() - 4;
    for (int32_t stored : {0, 1, 2, 3, 7, -1})
    {
        SCOPED_TRACE(stored);
        std::vector<uint8_t> record = bytes;
        std::memcpy(&record[cullingAt], &stored, 4);
        ReadObjectFromVector(*animation, record);
        EXPECT_EQ(animation->GetCullingType(), stored == 2 || stored == 3 ? 1 : stored);
    }
}

TEST_F(AnimationComponentTest, RemappingVisitsTheDefaultClipAndEveryClip)
{
    AnimationClip& walk = MakeMovingClip("Walk");
    AnimationClip& run = MakeMovingClip("Run");
    AnimationClip& idle = MakeMovingClip("Idle");
    animation->SetClip(&walk);
    Attach({&walk, &run});
    std::vector<int> seen;
    struct Swap : GenerateIDFunctor
    {
        std::vector<int>* seen;
        int from, to;
        int32_t GenerateInstanceID(int32_t id, uint32_t) override
        {
            seen->push_back(id);
            return id == from ? to : id;
        }
    } swap;
    swap.seen = &seen;
    swap.from = walk.GetInstanceID();
    swap.to = idle.GetInstanceID();
    PPtrRemapTransfer remap(0, true);
    remap.SetFunctor(&swap);
    animation->TransferRemap(remap);
    EXPECT_NE(std::find(seen.begin(), seen.end(), run.GetInstanceID()), seen.end());
    EXPECT_EQ(std::count(seen.begin(), seen.end(), walk.GetInstanceID()), 2);
    EXPECT_EQ(animation->GetClip(), &idle);
    EXPECT_EQ(animation->GetClips()[0].Get(), &idle);
}

TEST_F(AnimationComponentTest, OldFieldNamesAreReadUnderTheirNewNames)
{
    EXPECT_STREQ(GetSerializedFieldRename("Animation", "m_PlayFixedFrameRate"), "m_AnimatePhysics");
    EXPECT_STREQ(GetSerializedFieldRename("Animation", "m_AnimateIfVisible"), "m_AnimateOnlyIfVisible");
}

// ---- play on load ----

TEST_F(AnimationComponentTest, PlayAutomaticallyPlaysTheDefaultClipOnlyInPlayMode)
{
    AnimationClip& walk = MakeMovingClip("Walk");
    for (bool playing : {false, true})
    {
        SCOPED_TRACE(playing);
        Animation* loaded = AddAnimation(*MakeGameObject("Loaded"));
        loaded->SetClip(&walk);
        Attach({&walk}, loaded);
        SetIsWorldPlaying(playing);
        loaded->AfterLoad(kAwakeDidLoadFromDisk);
        SetIsWorldPlaying(true);
        EXPECT_EQ(loaded->IsPlaying(), playing);
    }
}
