// The override controller over a base controller with the clips Walk and Run: the clip lists and
// lookups per override, the set operations and their notifications, the chain of bases, and the
// stored form.
#include "Runtime/Animator/AnimatorOverrideController.h"

#include "Runtime/Animator/AnimationSetBindings.h"
#include "Runtime/Animator/AnimatorRuntime.h"
#include "Runtime/Animator/Tests/AvatarTestSupport.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Animator/Tests/ControllerTestSupport.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Objects/Serialize/TypeTreeTransfer.h"
#include "Runtime/Objects/Tests/StoredBytesTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
int s_ControllerChanges = 0;
void CountControllerChange(Object*, int, MessageData&) { ++s_ControllerChanges; }

PPtr<AnimationClip> Ref(const Object* object) { return PPtr<AnimationClip>(object ? object->GetInstanceID() : 0); }

class OverrideControllerTest : public ::testing::Test
{
public:
    static void SetUpTestSuite()
    {
        // Clips stand for the animators playing the override controller.
        RegisterMessageHandler(ClassID::AnimationClip, Messages::OnDidModifyAnimatorController,
                               &CountControllerChange, 0);
        FinalizeRecordingHandlers();
    }
    void SetUp() override
    {
        walk->SetName("Walk");
        run->SetName("Run");
        sneak->SetName("Sneak");
        base->SetAsset(*source.constant, source.tos, {Ref(walk.get()), Ref(run.get())});
        override_->SetController(PPtr<RuntimeAnimatorController>(base->GetInstanceID()));
        override_->GetObjectUsers().AddUser(animator->GetUserList());
        s_ControllerChanges = 0;
    }
    void TearDown() override { override_->GetObjectUsers().Clear(); }

    std::vector<std::string> Names(const RuntimeAnimatorController::AnimationClipVector& clips)
    {
        std::vector<std::string> names;
        for (const PPtr<AnimationClip>& clip : clips)
            names.push_back(clip.GetInstanceID() == 0 ? "null" : clip.Get() ? clip.Get()->GetName() : "unresolved");
        return names;
    }

    ControllerSource source;
    ScopedObject<AnimationClip> walk, run, sneak, animator;
    ScopedObject<AnimatorController> base;
    ScopedObject<AnimatorOverrideController> override_;
};

// ------------------------------------------------------------------------------- clip lists

enum class OverrideKind
{
    kSneak,
    kNull,
    kUnresolved
};

struct ListCase
{
    const char* name;
    OverrideKind kind;
    std::vector<std::string> animationClips;
    std::vector<std::string> overrideClips;
    const char* byNameOverride;  // GetClipByName("Walk", false)
    const char* byNameEffective; // GetClipByName("Walk", true)
};

class OverrideLists : public OverrideControllerTest, public ::testing::WithParamInterface<ListCase>
{
};

TEST_P(OverrideLists, ClipListsAndLookups)
{
    const ListCase& c = GetParam();
    PPtr<AnimationClip> clip;
    if (c.kind == OverrideKind::kSneak)
        clip = Ref(sneak.get());
    else if (c.kind == OverrideKind::kUnresolved)
    {
        ScopedObject<AnimationClip> gone;
        clip = Ref(gone.get());
    }
    override_->SetClipByName("Walk", clip);
    EXPECT_EQ(Names(override_->GetAnimationClips()), c.animationClips);
    EXPECT_EQ(Names(override_->GetOverrideClips()), c.overrideClips);
    EXPECT_EQ(Names({override_->GetClipByName("Walk", false)})[0], c.byNameOverride);
    EXPECT_EQ(Names({override_->GetClipByName("Walk", true)})[0], c.byNameEffective);
    EXPECT_EQ(Names({override_->GetClip(Ref(walk.get()), true)})[0], c.byNameEffective);
    EXPECT_EQ(override_->GetClipByName("Run", true).GetInstanceID(), 0) << "no entry for Run";
    EXPECT_EQ(Names(override_->GetOriginalClips()), (std::vector<std::string>{"Walk", "Run"}));
}

INSTANTIATE_TEST_SUITE_P(
    Overrides, OverrideLists,
    ::testing::Values(ListCase{"Sneak", OverrideKind::kSneak, {"Sneak", "Run"}, {"Sneak", "Run"}, "Sneak", "Sneak"},
                      ListCase{"Null", OverrideKind::kNull, {"Walk", "Run"}, {"null", "Run"}, "null", "Walk"},
                      ListCase{"Unresolved", OverrideKind::kUnresolved, {"Walk", "Run"}, {"unresolved", "Run"},
                               "unresolved", "Walk"}),
    [](const ::testing::TestParamInfo<ListCase>& info) { return std::string(info.param.name); });

TEST_F(OverrideControllerTest, TwoBaseClipsOfOneNameActOnTheFirst)
{
    ScopedObject<AnimationClip> second;
    second->SetName("Walk");
    base->SetAsset(*source.constant, source.tos, {Ref(walk.get()), Ref(second.get())});
    override_->SetClipByName("Walk", Ref(sneak.get()));
    EXPECT_EQ(Names(override_->GetAnimationClips()), (std::vector<std::string>{"Sneak", "Walk"}));
    EXPECT_EQ(override_->GetOverrides()[0].m_OriginalClip.GetInstanceID(), walk->GetInstanceID());
    // By clip: the second Walk is found through its name, so the first one's entry answers.
    EXPECT_EQ(override_->GetClip(Ref(second.get()), false).GetInstanceID(), sneak->GetInstanceID());
    override_->SetClip(Ref(second.get()), Ref(run.get()));
    ASSERT_EQ(override_->GetOverrides().size(), 1u);
    EXPECT_EQ(override_->GetOverrides()[0].m_OverrideClip.GetInstanceID(), run->GetInstanceID());
}

// ------------------------------------------------------------------------- set operations

TEST_F(OverrideControllerTest, SetClipByNameAppendsReplacesAndNotifies)
{
    override_->SetClipByName("Jump", Ref(sneak.get()));
    EXPECT_TRUE(override_->GetOverrides().empty());
    EXPECT_EQ(s_ControllerChanges, 0) << "an unknown name changes nothing and sends nothing";

    override_->SetClipByName("Walk", Ref(sneak.get()));
    EXPECT_EQ(override_->GetOverrideCapacity(), 1u);
    override_->SetClipByName("Run", Ref(sneak.get()));
    EXPECT_EQ(override_->GetOverrideCapacity(), 2u);
    override_->SetClipByName("Walk", PPtr<AnimationClip>());
    ASSERT_EQ(override_->GetOverrides().size(), 2u) << "a null override keeps the entry";
    EXPECT_EQ(override_->GetOverrides()[0].m_OverrideClip.GetInstanceID(), 0);
    EXPECT_EQ(s_ControllerChanges, 3);

    override_->SetClip(PPtr<AnimationClip>(), Ref(sneak.get()));
    EXPECT_EQ(s_ControllerChanges, 3) << "an original that does not resolve";
}

TEST_F(OverrideControllerTest, SetControllerRelinksOnlyOnAChange)
{
    override_->SetController(PPtr<RuntimeAnimatorController>(base->GetInstanceID()));
    EXPECT_EQ(s_ControllerChanges, 0);

    ScopedObject<AnimatorController> other;
    other->SetAsset(*source.constant, source.tos, {Ref(run.get())});
    override_->SetController(PPtr<RuntimeAnimatorController>(other->GetInstanceID()));
    EXPECT_EQ(s_ControllerChanges, 1);
    EXPECT_EQ(override_->GetControllerLink().GetTarget(), &other->GetObjectUsers());
    EXPECT_EQ(Names(override_->GetAnimationClips()), (std::vector<std::string>{"Run"}));

    // The old base no longer reaches the override controller; the new one does.
    base->NotifyObjectUsers(Messages::OnDidModifyAnimatorController);
    EXPECT_EQ(s_ControllerChanges, 1);
    other->NotifyObjectUsers(Messages::OnDidModifyAnimatorController);
    EXPECT_EQ(s_ControllerChanges, 2) << "a base change reaches the animators";
    override_->SetController(PPtr<RuntimeAnimatorController>());
    EXPECT_EQ(override_->GetControllerLink().GetTarget(), nullptr);
}

TEST_F(OverrideControllerTest, AModifiedClipReachesTheAnimators)
{
    override_->SetClipByName("Walk", Ref(sneak.get()));
    s_ControllerChanges = 0;
    // The bindings request links the played clips (Sneak, Run) to the override controller.
    override_->GetAnimationSetBindings();
    sneak->GetUserList().SendMessage(Messages::OnDidModifyMotion);
    EXPECT_EQ(s_ControllerChanges, 1);
    walk->GetUserList().SendMessage(Messages::OnDidModifyMotion);
    EXPECT_EQ(s_ControllerChanges, 1) << "the replaced clip is no dependency";
}

TEST_F(OverrideControllerTest, SetBindingsAreBuiltAtLoadAndFreedWhenAPlayedClipChanges)
{
    override_->SetClipByName("Walk", Ref(sneak.get()));
    GetMemoryManager().SetLiveAllocationCounting(true);
    const MemoryLabel label = override_->GetMemoryLabel();
    base->AfterLoad(AwakeFromLoadMode(0)); // links the base's clips and builds its bindings
    const uint32_t baseLayers = base->GetAnimationSetBindings()->m_AnimationSet->m_LayerCount;
    const int64_t before = GetMemoryManager().GetLiveAllocationCount(label);
    override_->AfterLoad(AwakeFromLoadMode(0));
    const int64_t withBindings = GetMemoryManager().GetLiveAllocationCount(label);
    EXPECT_GT(withBindings, before) << "built by the load, over the base's constant";
    AnimationSetBindings* built = override_->GetAnimationSetBindings();
    ASSERT_NE(built, nullptr);
    ASSERT_NE(built->m_AnimationSet, nullptr);
    EXPECT_NE(built, base->GetAnimationSetBindings());
    EXPECT_EQ(built->m_AnimationSet->m_LayerCount, baseLayers);
    EXPECT_EQ(GetMemoryManager().GetLiveAllocationCount(label), withBindings) << "a request reuses them";

    // A played clip changes: the bindings are freed at once and built again on request.
    sneak->GetUserList().SendMessage(Messages::OnDidModifyMotion);
    const int64_t overrideFreed = GetMemoryManager().GetLiveAllocationCount(label);
    EXPECT_LT(overrideFreed, withBindings);
    EXPECT_GE(overrideFreed, before) << "the base keeps its bindings";
    ASSERT_NE(override_->GetAnimationSetBindings(), nullptr);
    EXPECT_EQ(GetMemoryManager().GetLiveAllocationCount(label), withBindings);

    // A change of a base clip (Run, played by both) drops both, and each builds again.
    run->GetUserList().SendMessage(Messages::OnDidModifyMotion);
    EXPECT_LT(GetMemoryManager().GetLiveAllocationCount(label), overrideFreed);
    ASSERT_NE(base->GetAnimationSetBindings(), nullptr);
    EXPECT_EQ(GetMemoryManager().GetLiveAllocationCount(label), overrideFreed);
    EXPECT_NE(override_->GetAnimationSetBindings(), nullptr);
    EXPECT_EQ(GetMemoryManager().GetLiveAllocationCount(label), withBindings);
}

TEST_F(OverrideControllerTest, WithoutABaseTheOverridesAreKept)
{
    override_->SetClipByName("Walk", Ref(sneak.get()));
    const int32_t baseID = base->GetInstanceID();
    base.Release();
    EXPECT_EQ(override_->GetControllerConstant(), nullptr);
    EXPECT_EQ(override_->GetAnimationSetBindings(), nullptr);
    EXPECT_EQ(override_->GetOverrides().size(), 1u);
    EXPECT_TRUE(override_->GetOriginalClips().empty());
    EXPECT_EQ(override_->StringFromID(1), "");
    EXPECT_EQ(override_->GetController().GetInstanceID(), baseID);
}

TEST_F(OverrideControllerTest, AnOverrideOfAnOverridePlaysTheInnerEffectiveClips)
{
    override_->SetClipByName("Walk", Ref(sneak.get()));
    ScopedObject<AnimatorOverrideController> outer;
    outer->SetController(PPtr<RuntimeAnimatorController>(override_->GetInstanceID()));
    EXPECT_EQ(Names(outer->GetAnimationClips()), (std::vector<std::string>{"Sneak", "Run"}));
    outer->SetClipByName("Run", Ref(walk.get()));
    EXPECT_EQ(Names(outer->GetAnimationClips()), (std::vector<std::string>{"Sneak", "Walk"}));
    EXPECT_EQ(outer->GetControllerConstant(), base->GetControllerConstant());

    // A base chain back to itself is refused.
    override_->SetController(PPtr<RuntimeAnimatorController>(outer->GetInstanceID()));
    EXPECT_EQ(override_->GetController().GetInstanceID(), base->GetInstanceID());
}

// ------------------------------------------------------------------------------ stored form

TEST(OverrideStoredForm, TypeTree)
{
    ScopedObject<AnimatorOverrideController> controller;
    TypeTree tree;
    GenerateTypeTree(*controller, tree, 0);
    EXPECT_EQ(tree.type, "AnimatorOverrideController");
    const struct
    {
        const char* path;
        const char* type;
        uint32_t meta;
    } fields[] = {
        {"m_Controller", "PPtr<RuntimeAnimatorController>", 0},
        {"m_Controller.m_FileID", "int", 1},
        {"m_Controller.m_PathID", "int", 1},
        {"m_Clips", "vector", 0},
        {"m_Clips.Array.data", "AnimationClipOverride", 0},
        {"m_Clips.Array.data.m_OriginalClip", "PPtr<AnimationClip>", 0},
        {"m_Clips.Array.data.m_OverrideClip", "PPtr<AnimationClip>", 0},
    };
    for (const auto& f : fields)
    {
        const TypeTree* node = FindTypeTreeByPath(tree, f.path);
        ASSERT_NE(node, nullptr) << f.path;
        EXPECT_EQ(node->type, f.type) << f.path;
        EXPECT_EQ(node->metaFlags & 1u, f.meta) << f.path;
    }
}

class CountingRemap : public GenerateIDFunctor
{
public:
    int32_t GenerateInstanceID(int32_t id, uint32_t) override
    {
        if (id)
            ++visited;
        return id;
    }
    int visited = 0;
};

TEST_F(OverrideControllerTest, StoredFormRoundTripsAndRemapsEveryReference)
{
    override_->SetName("Hero Override");
    override_->SetClipByName("Walk", Ref(sneak.get()));
    override_->SetClipByName("Run", Ref(walk.get()));
    const std::vector<uint8_t> bytes = WriteObjectBytes(*override_);
    // The name (4 + 13 + 3 padding), the base (8), the count and 16 bytes per entry.
    EXPECT_EQ(bytes.size(), 20u + 8u + 4u + 32u);
    ScopedObject<AnimatorOverrideController> copy;
    ASSERT_TRUE(ReadObjectBytes(*copy, bytes));
    EXPECT_EQ(WriteObjectBytes(*copy), bytes);
    ASSERT_EQ(copy->GetOverrides().size(), 2u);
    EXPECT_EQ(copy->GetOverrides()[1].m_OverrideClip.GetInstanceID(), walk->GetInstanceID());

    CountingRemap counter;
    PPtrRemapTransfer remap(0, true);
    remap.SetFunctor(&counter);
    override_->TransferRemap(remap);
    EXPECT_EQ(counter.visited, 5) << "the base and both references of both entries";

    // A count of 2^31 entries with 8 bytes left fails the read.
    std::vector<uint8_t> damaged = bytes;
    PutU32(damaged, 28, 0x80000000u);
    ScopedObject<AnimatorOverrideController> refused;
    EXPECT_FALSE(ReadObjectBytes(*refused, damaged));
}
} // namespace
