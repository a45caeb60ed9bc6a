#include <gtest/gtest.h>

#include "Runtime/Animator/Tests/AvatarTestSupport.h"
#include "Runtime/Animator/Tests/ControllerTestSupport.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/Serialize/SerializedFieldRenames.h"
#include "Runtime/Objects/Serialize/TypeTreeTransfer.h"
#include "Runtime/Objects/Tests/StoredBytesTestSupport.h"

#include <string>
#include <vector>

namespace
{
using namespace Kinemor;

// ------------------------------------------------------------------- records for absent pointers

// A constant whose every pointer is absent below one layer, one state machine with one state (one
// transition without condition, one blend tree without node) and one any-state transition.
struct SparseConstant
{
    SparseConstant() : allocator(4096)
    {
        constant = memory::New<ControllerConstant>(allocator);
        constant->m_LayerCount = 1;
        constant->m_LayerArray.Set(memory::NewArray<OffsetPtr<LayerConstant>>(allocator, 1));
        constant->m_StateMachineCount = 1;
        auto* machines = memory::NewArray<OffsetPtr<StateMachineConstant>>(allocator, 1);
        StateMachineConstant* machine = memory::New<StateMachineConstant>(allocator);
        machine->m_StateConstantCount = 2;
        machine->m_StateConstantArray.Set(memory::NewArray<OffsetPtr<StateConstant>>(allocator, 2));
        StateConstant* state = new (allocator.Allocate(sizeof(StateConstant), 8)) StateConstant();
        state->m_TransitionConstantCount = 1;
        auto* transitions = memory::NewArray<OffsetPtr<TransitionConstant>>(allocator, 1);
        TransitionConstant* transition = memory::New<TransitionConstant>(allocator);
        transition->m_ConditionConstantCount = 1;
        transition->m_ConditionConstantArray.Set(memory::NewArray<OffsetPtr<ConditionConstant>>(allocator, 1));
        transitions[0].Set(transition);
        state->m_TransitionConstantArray.Set(transitions);
        state->m_BlendTreeConstantCount = 1;
        auto* trees = memory::NewArray<OffsetPtr<BlendTreeConstant>>(allocator, 1);
        BlendTreeConstant* tree = memory::New<BlendTreeConstant>(allocator);
        tree->m_NodeCount = 1;
        tree->m_NodeArray.Set(memory::NewArray<OffsetPtr<BlendTreeNodeConstant>>(allocator, 1));
        trees[0].Set(tree);
        state->m_BlendTreeConstantArray.Set(trees);
        machine->m_StateConstantArray.Get()[1].Set(state);
        machine->m_AnyStateTransitionConstantCount = 1;
        machine->m_AnyStateTransitionConstantArray.Set(memory::NewArray<OffsetPtr<TransitionConstant>>(allocator, 1));
        machines[0].Set(machine);
        constant->m_StateMachineArray.Set(machines);
        ValueArrayConstant* values = memory::New<ValueArrayConstant>(allocator);
        values->m_Count = 1;
        values->m_ValueArray.Set(memory::NewArray<ValueConstant>(allocator, 1));
        constant->m_Values.Set(values);
    }

    StateMachineConstant& Machine() { return *constant->m_StateMachineArray.Get()[0].Get(); }
    StateConstant* StateAt(uint32_t s) { return Machine().m_StateConstantArray.Get()[s].Get(); }
    TransitionConstant* TransitionOf(StateConstant& s) { return s.m_TransitionConstantArray.Get()[0].Get(); }

    memory::ChainedAllocator allocator;
    ControllerConstant* constant = nullptr;
};

struct DefaultCase
{
    const char* record;
    bool (*holds)(SparseConstant& c); // the created record's defaults
};
std::ostream& operator<<(std::ostream& out, const DefaultCase& c)
{
    return out << c.record;
}

class ControllerRecordDefaults : public ::testing::TestWithParam<DefaultCase>
{
};

// The writer creates (from the transfer's allocator) and links a default record for each absent
// pointer, so every pointer is set afterwards.
TEST_P(ControllerRecordDefaults, FillAbsentPointersWhenWritten)
{
    SparseConstant sparse;
    BinaryWriteTransfer writer;
    writer.SetAllocator(&sparse.allocator);
    writer.Transfer(*sparse.constant, "m_Controller");
    EXPECT_TRUE(GetParam().holds(sparse));
}

INSTANTIATE_TEST_SUITE_P(
    Records, ControllerRecordDefaults,
    ::testing::Values(
        DefaultCase{"StateConstant",
                    [](SparseConstant& c) {
                        const StateConstant* s = c.StateAt(0);
                        return s && s->m_Speed == 1.0f && s->m_IKOnFeet && !s->m_Loop && !s->m_Mirror &&
                               s->m_CycleOffset == 0.0f;
                    }},
        DefaultCase{"TransitionConstant",
                    [](SparseConstant& c) {
                        const TransitionConstant* t = c.Machine().m_AnyStateTransitionConstantArray.Get()[0].Get();
                        return t && t->m_Atomic && !t->m_CanTransitionToSelf && t->m_ConditionConstantCount == 0;
                    }},
        DefaultCase{"ConditionConstant",
                    [](SparseConstant& c) {
                        const ConditionConstant* k = c.TransitionOf(*c.StateAt(1))->m_ConditionConstantArray.Get()[0].Get();
                        return k && k->m_ConditionMode == 1u && k->m_EventID == 0u;
                    }},
        DefaultCase{"LayerConstant",
                    [](SparseConstant& c) {
                        const LayerConstant* l = c.constant->m_LayerArray.Get()[0].Get();
                        return l && l->m_IKPass && !l->m_SyncedLayerAffectsTiming && l->m_SkeletonMask.Get() &&
                               l->m_StateMachineIndex == 0u;
                    }},
        DefaultCase{"BlendTreeNodeConstant",
                    [](SparseConstant& c) {
                        const BlendTreeNodeConstant* n =
                            c.StateAt(1)->m_BlendTreeConstantArray.Get()[0].Get()->m_NodeArray.Get()[0].Get();
                        return n && n->m_BlendEventID == 0xFFFFFFFFu && n->m_BlendEventYID == 0xFFFFFFFFu &&
                               n->m_ClipID == 0xFFFFFFFFu && n->m_Blend1dData.Get() && n->m_Blend2dData.Get();
                    }},
        DefaultCase{"ValueConstant",
                    [](SparseConstant& c) { return c.constant->m_Values.Get()->m_ValueArray.Get()[0].m_Type == 10u; }},
        DefaultCase{"ValueArray", [](SparseConstant& c) { return c.constant->m_DefaultValues.Get() != nullptr; }}));

// ------------------------------------------------------------------------------------ type tree

TEST(ControllerStoredForm, TypeTreeNamesTheRecords)
{
    ScopedObject<AnimatorController> controller;
    TypeTree tree;
    GenerateTypeTree(*controller, tree, 0);
    EXPECT_EQ(tree.type, "AnimatorController");
    EXPECT_EQ(tree.version, 2);
    const struct
    {
        const char* path;
        const char* type;
    } fields[] = {
        {"m_ControllerSize", "unsigned int"},
        {"m_Controller", "ControllerConstant"},
        {"m_Controller.m_LayerArray", "vector"},
        {"m_Controller.m_LayerArray.Array.data", "OffsetPtr"},
        {"m_Controller.m_LayerArray.Array.data.data", "LayerConstant"},
        {"m_Controller.m_LayerArray.Array.data.data.m_BodyMask", "HumanPoseMask"},
        {"m_Controller.m_LayerArray.Array.data.data.m_BodyMask.word0", "unsigned int"},
        {"m_Controller.m_LayerArray.Array.data.data.m_SkeletonMask.data", "SkeletonMask"},
        {"m_Controller.m_LayerArray.Array.data.data.m_SkeletonMask.data.m_Data.Array.data", "SkeletonMaskElement"},
        {"m_Controller.m_LayerArray.Array.data.data.(int&)m_LayerBlendingMode", "int"},
        {"m_Controller.m_StateMachineArray.Array.data.data", "StateMachineConstant"},
        {"m_Controller.m_StateMachineArray.Array.data.data.m_StateConstantArray.Array.data.data", "StateConstant"},
        {"m_Controller.m_StateMachineArray.Array.data.data.m_StateConstantArray.Array.data.data.m_LeafInfoArray.Array.data",
         "LeafInfoConstant"},
        {"m_Controller.m_StateMachineArray.Array.data.data.m_StateConstantArray.Array.data.data."
         "m_TransitionConstantArray.Array.data.data.m_ConditionConstantArray.Array.data.data",
         "ConditionConstant"},
        {"m_Controller.m_StateMachineArray.Array.data.data.m_AnyStateTransitionConstantArray.Array.data.data",
         "TransitionConstant"},
        {"m_Controller.m_Values.data", "ValueArrayConstant"},
        {"m_Controller.m_Values.data.m_ValueArray.Array.data", "ValueConstant"},
        {"m_Controller.m_DefaultValues.data", "ValueArray"},
        {"m_Controller.m_DefaultValues.data.m_PositionValues.Array.data", "float4"},
        {"m_Controller.m_DefaultValues.data.m_PositionValues.Array.data.w", "float"},
        {"m_TOS", "map"},
        {"m_AnimationClips.Array.data", "PPtr<AnimationClip>"},
    };
    for (const auto& f : fields)
    {
        const TypeTree* node = FindTypeTreeByPath(tree, f.path);
        ASSERT_NE(node, nullptr) << f.path;
        EXPECT_EQ(node->type, f.type) << f.path;
    }
    const std::string nodePath = "m_Controller.m_StateMachineArray.Array.data.data.m_StateConstantArray.Array.data.data."
                                 "m_BlendTreeConstantArray.Array.data.data.m_NodeArray.Array.data.data";
    const TypeTree* node = FindTypeTreeByPath(tree, nodePath.c_str());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->type, "BlendTreeNodeConstant");
    EXPECT_EQ(node->version, 2);
    const TypeTree* oneD = FindTypeTreeByPath(tree, (nodePath + ".m_Blend1dData.data").c_str());
    ASSERT_NE(oneD, nullptr);
    EXPECT_EQ(oneD->type, "Blend2dDataConstant");
    ASSERT_EQ(oneD->children.size(), 1u);
    EXPECT_EQ(oneD->children.front().name, "m_ChildThresholdArray");
    const TypeTree* twoD = FindTypeTreeByPath(tree, (nodePath + ".m_Blend2dData.data").c_str());
    ASSERT_NE(twoD, nullptr);
    EXPECT_EQ(twoD->type, "Blend2dDataConstant");
    EXPECT_EQ(twoD->children.size(), 5u);
}

TEST(ControllerStoredForm, OldFieldNamesReadAsTheNewOnes)
{
    EXPECT_STREQ(GetSerializedFieldRename("ControllerConstant", "m_HumanLayerCount"), "m_LayerCount");
    EXPECT_STREQ(GetSerializedFieldRename("ControllerConstant", "m_HumanLayerArray"), "m_LayerArray");
    EXPECT_STREQ(GetSerializedFieldRename("StateConstant", "m_ID"), "m_PathID");
}

// --------------------------------------------------------------------------------- round trips

AnimatorController::AnimationClipVector NoClips(uint32_t count)
{
    return AnimatorController::AnimationClipVector(count, PPtr<AnimationClip>(0));
}

class BuiltController : public ::testing::Test
{
protected:
    void SetUp() override
    {
        controller->SetName("Hero");
        controller->SetAsset(*source.constant, source.tos, NoClips(ControllerSource::kClipCount));
        ASSERT_NE(controller->GetControllerConstant(), nullptr);
    }

    ControllerSource source;
    ScopedObject<AnimatorController> controller;
};

TEST_F(BuiltController, ReadsIntoAFreshControllerAndWritesTheSameBytes)
{
    const std::vector<uint8_t> bytes = WriteObjectBytes(*controller);
    ScopedObject<AnimatorController> copy;
    ASSERT_TRUE(ReadObjectBytes(*copy, bytes));
    EXPECT_EQ(WriteObjectBytes(*copy), bytes);
    EXPECT_EQ(copy->GetAllocator().GetBlockCount(), 1u);
    const ControllerConstant& c = *copy->GetControllerConstant();
    ASSERT_EQ(c.m_LayerCount, 3u);
    ASSERT_EQ(c.m_StateMachineCount, 2u);
    const LayerConstant& upper = *c.m_LayerArray.Get()[1].Get();
    EXPECT_EQ(upper.m_StateMachineIndex, 1u);
    EXPECT_EQ(upper.m_LayerBlendingMode, 1);
    EXPECT_FALSE(upper.m_IKPass);
    EXPECT_EQ(upper.m_BodyMask.m_Word0, 0x0000FF00u);
    EXPECT_EQ(upper.m_SkeletonMask.Get()->m_Data.Get()[1].m_Weight, 0.5f);
    EXPECT_TRUE(c.m_LayerArray.Get()[2].Get()->m_SyncedLayerAffectsTiming);
    const StateMachineConstant& machine = *c.m_StateMachineArray.Get()[0].Get();
    EXPECT_EQ(machine.m_StateConstantCount, 4u);
    EXPECT_EQ(machine.m_MotionSetCount, 2u);
    const StateConstant& walk = *machine.m_StateConstantArray.Get()[1].Get();
    EXPECT_EQ(walk.m_BlendTreeCount, 2u);
    EXPECT_EQ(walk.m_LeafInfoArray.Get()[0].m_IDCount, 2u);
    EXPECT_EQ(walk.m_TransitionConstantCount, 2u);
    const BlendTreeNodeConstant& root = *walk.m_BlendTreeConstantArray.Get()[0].Get()->m_NodeArray.Get()[0].Get();
    EXPECT_EQ(root.m_ChildCount, 2u);
    EXPECT_EQ(root.m_Blend1dData.Get()->m_ChildThresholdArray.Get()[1], 1.0f);
    EXPECT_EQ(c.m_DefaultValues.Get()->m_FloatValues.Get()[0], 0.5f);
    EXPECT_TRUE(c.m_DefaultValues.Get()->m_BoolValues.Get()[1]);
    EXPECT_EQ(copy->StringFromID(walk.m_NameID), "Walk");
    EXPECT_EQ(copy->StringFromID(walk.m_PathID), "Base Layer.Walk");
    EXPECT_EQ(copy->GetAnimationClips().size(), size_t(ControllerSource::kClipCount));
}

// A stored size of 0 reserves nothing: the constant still reads, block by block.
TEST_F(BuiltController, AStoredSizeOfZeroReadsBlockByBlock)
{
    std::vector<uint8_t> bytes = WriteObjectBytes(*controller);
    ASSERT_GT(controller->GetControllerSize(), 4096u);
    PutU32(bytes, 8, 0); // after the name "Hero"
    ScopedObject<AnimatorController> copy;
    ASSERT_TRUE(ReadObjectBytes(*copy, bytes));
    EXPECT_EQ(copy->GetControllerSize(), 0u);
    EXPECT_GT(copy->GetAllocator().GetBlockCount(), 1u);
    EXPECT_EQ(WriteObjectBytes(*copy), bytes);
}

TEST(ControllerQueries, AFreshControllerHasNoConstant)
{
    ScopedObject<AnimatorController> controller;
    EXPECT_EQ(controller->GetControllerConstant(), nullptr);
    EXPECT_EQ(controller->GetAnimationSetBindings(), nullptr);
    EXPECT_EQ(controller->StringFromID(0), "");
    EXPECT_EQ(controller->StringFromID(Kinemor::ComputeCRC32("Idle")), "");
    controller->AfterLoad(AwakeFromLoadMode(0));
    EXPECT_EQ(controller->GetControllerConstant(), nullptr);
    EXPECT_EQ(controller->GetClipDependencies().GetSize(), 0u);
}

// ------------------------------------------------------------------------------ clip links

// Two clips stand for animators using the controller: they take "OnDidModifyAnimatorController"
// through a recording handler.
std::vector<std::string> s_ControllerLog;
Object* s_ControllerUsers[2] = {nullptr, nullptr};
void RecordControllerChange(Object* receiver, int, MessageData&)
{
    s_ControllerLog.push_back(receiver == s_ControllerUsers[0]   ? "user 0"
                              : receiver == s_ControllerUsers[1] ? "user 1"
                                                                 : "other");
}

class ControllerClips : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        RegisterMessageHandler(ClassID::AnimationClip, Messages::OnDidModifyAnimatorController, &RecordControllerChange, 0);
        FinalizeRecordingHandlers();
    }
    void SetUp() override
    {
        AnimatorController::AnimationClipVector clips = NoClips(ControllerSource::kClipCount);
        for (int i = 0; i < 3; ++i)
            clips[size_t(i * 2)] = PPtr<AnimationClip>(m_Clips[i]->GetInstanceID());
        clips[1] = PPtr<AnimationClip>(987654); // names no object
        m_Controller->SetAsset(*m_Source.constant, m_Source.tos, clips);
        for (int i = 0; i < 2; ++i)
        {
            s_ControllerUsers[i] = m_Users[i].get();
            m_Controller->GetObjectUsers().AddUser(m_Users[i]->GetUserList());
        }
        s_ControllerLog.clear();
    }
    void TearDown() override { s_ControllerUsers[0] = s_ControllerUsers[1] = nullptr; }

    const std::vector<std::string> kBoth{"user 1", "user 0"};
    ScopedObject<AnimationClip> m_Clips[3];
    ScopedObject<AnimationClip> m_Users[2];
    ControllerSource m_Source;
    ScopedObject<AnimatorController> m_Controller;
};

TEST_F(ControllerClips, AfterLoadLinksEveryLoadedClipBothWays)
{
    m_Controller->AfterLoad(AwakeFromLoadMode(0));
    EXPECT_EQ(m_Controller->GetClipDependencies().GetSize(), 3u);
    for (auto& clip : m_Clips)
        ASSERT_EQ(clip->GetUserList().GetSize(), 1u);
    // The missing clip stays in the list.
    EXPECT_EQ(m_Controller->GetAnimationClips()[1].GetInstanceID(), 987654);
    // Linking again replaces the links.
    m_Controller->UpdateClipDependencies();
    EXPECT_EQ(m_Controller->GetClipDependencies().GetSize(), 3u);
    for (auto& clip : m_Clips)
        EXPECT_EQ(clip->GetUserList().GetSize(), 1u);
}

TEST_F(ControllerClips, AClipChangeReachesTheControllersUsers)
{
    m_Controller->AfterLoad(AwakeFromLoadMode(0));
    AnimationCurve curve;
    curve.AddKey(Keyframe(0, 0));
    curve.AddKey(Keyframe(1, 1));
    m_Clips[1]->SetCurve("", 23, PPtr<MonoScript>(), "m_Range", &curve);
    EXPECT_EQ(s_ControllerLog, kBoth);
}

TEST_F(ControllerClips, DestructionTellsTheUsersAndLeavesNoLink)
{
    m_Controller->AfterLoad(AwakeFromLoadMode(0));
    m_Controller.Release();
    ASSERT_GE(s_ControllerLog.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(s_ControllerLog.begin(), s_ControllerLog.begin() + 2), kBoth);
    for (auto& clip : m_Clips)
        EXPECT_EQ(clip->GetUserList().GetSize(), 0u);
    for (auto& user : m_Users)
        EXPECT_EQ(user->GetUserList().GetSize(), 0u);
    // A clip changed afterwards reaches nobody (ASan would see a dangling link).
    s_ControllerLog.clear();
    m_Clips[0]->ClearCurves();
    EXPECT_TRUE(s_ControllerLog.empty());
}
} // namespace
