// Bad stored controllers. Hand-made streams: a controller whose stored indices point outside their
// arrays is refused at load with one error naming the field and stays without constant. Damaged
// copies of one serialized file holding the test controller (three layers, two state machines,
// seven states, a 1D blend tree, four parameters): truncated at every byte of the object data and
// every word replaced by a boundary value, each loaded on the main thread and through the threaded
// path; a loaded controller's constant is walked. A load must not allocate beyond the copy's bytes
// by more than a fixed cost. In the sanitizer build an over-read aborts the run.

#include "Runtime/Animator/Tests/AvatarTestSupport.h"
#include "Runtime/Animator/Tests/ControllerTestSupport.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Tests/LogRecorder.h"
#include "Runtime/Objects/Persistence/FilePersistentManager.h"
#include "Runtime/Objects/Persistence/PathNamePersistentManager.h"
#include "Runtime/Objects/Tests/PersistentTestSupport.h"
#include "Runtime/Objects/Tests/DamagedFileLoads.h"
#include "Runtime/Objects/Tests/SerializedFileDamage.h"
#include "Runtime/Objects/Tests/StoredBytesTestSupport.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using namespace Kinemor;

AnimatorController::AnimationClipVector Clips()
{
    return AnimatorController::AnimationClipVector(ControllerSource::kClipCount, PPtr<AnimationClip>(0));
}

struct BadControllerCase
{
    const char* field;
    void (*damage)(ControllerSource& source);
};
std::ostream& operator<<(std::ostream& out, const BadControllerCase& c)
{
    return out << c.field;
}

LayerConstant& Layer(ControllerSource& s, uint32_t l)
{
    return *s.constant->m_LayerArray.Get()[l].Get();
}
BlendTreeNodeConstant& WalkNode(ControllerSource& s, uint32_t n)
{
    return *s.State(0, 1).m_BlendTreeConstantArray.Get()[0].Get()->m_NodeArray.Get()[n].Get();
}

class ControllerBadIndices : public ::testing::TestWithParam<BadControllerCase>
{
};

TEST_P(ControllerBadIndices, AreRefusedWithOneErrorNamingTheField)
{
    ControllerSource source;
    GetParam().damage(source);
    ScopedObject<AnimatorController> controller, copy;
    controller->SetName("Hero");
    controller->SetAsset(*source.constant, source.tos, Clips());
    const std::vector<uint8_t> bytes = WriteObjectBytes(*controller);
    LogRecorder log;
    ReadObjectBytes(*copy, bytes);
    ASSERT_EQ(log.Size(), 1u);
    EXPECT_NE(log.Messages()[0].find(std::string("m_Controller.") + GetParam().field + " "), std::string::npos)
        << log.Messages()[0];
    EXPECT_NE(log.Messages()[0].find("Hero"), std::string::npos);
    EXPECT_EQ(copy->GetControllerConstant(), nullptr);
    EXPECT_EQ(copy->GetAllocator().GetBlockCount(), 0u);
    copy->AfterLoad(AwakeFromLoadMode(0));
    EXPECT_EQ(copy->GetClipDependencies().GetSize(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, ControllerBadIndices,
    ::testing::Values(
        BadControllerCase{"m_LayerArray.m_StateMachineIndex", [](ControllerSource& s) { Layer(s, 1).m_StateMachineIndex = 2; }},
        BadControllerCase{"m_LayerArray.m_StateMachineMotionSetIndex",
                          [](ControllerSource& s) { Layer(s, 2).m_StateMachineMotionSetIndex = 2; }},
        BadControllerCase{"m_StateMachineArray.m_DefaultState", [](ControllerSource& s) { s.Machine(1).m_DefaultState = 3; }},
        BadControllerCase{"m_StateMachineArray.m_StateConstantArray.m_TransitionConstantArray.m_DestinationState",
                          [](ControllerSource& s) {
                              s.State(0, 1).m_TransitionConstantArray.Get()[1].Get()->m_DestinationState = 4;
                          }},
        BadControllerCase{"m_StateMachineArray.m_AnyStateTransitionConstantArray.m_DestinationState",
                          [](ControllerSource& s) {
                              s.Machine(0).m_AnyStateTransitionConstantArray.Get()[0].Get()->m_DestinationState = 0xFFFFFFFFu;
                          }},
        BadControllerCase{"m_StateMachineArray.m_StateConstantArray.m_BlendTreeConstantIndexArray",
                          [](ControllerSource& s) { s.State(1, 2).m_BlendTreeConstantIndexArray.Get()[0] = 1; }},
        BadControllerCase{"m_StateMachineArray.m_StateConstantArray.m_BlendTreeConstantArray.m_NodeArray.m_ChildIndices",
                          [](ControllerSource& s) { WalkNode(s, 0).m_ChildIndices.Get()[1] = 3; }},
        BadControllerCase{"m_StateMachineArray.m_StateConstantArray.m_BlendTreeConstantArray.m_NodeArray.m_ChildIndices",
                          [](ControllerSource& s) { WalkNode(s, 0).m_ChildIndices.Get()[0] = 0; }},
        BadControllerCase{"m_StateMachineArray.m_StateConstantArray.m_BlendTreeConstantArray.m_NodeArray.m_ClipID",
                          [](ControllerSource& s) { WalkNode(s, 2).m_ClipID = ControllerSource::kClipCount; }},
        BadControllerCase{"m_StateMachineArray.m_StateConstantArray.m_BlendTreeConstantArray.m_NodeArray.m_Blend1dData."
                          "m_ChildThresholdArray",
                          [](ControllerSource& s) { WalkNode(s, 0).m_Blend1dData.Get()->m_ChildThresholdCount = 1; }},
        BadControllerCase{"m_StateMachineArray.m_StateConstantArray.m_LeafInfoArray.m_IDArray",
                          [](ControllerSource& s) { s.State(0, 2).m_LeafInfoArray.Get()[0].m_IDArray.Get()[0] = 40; }},
        BadControllerCase{"m_Values.m_ValueArray.m_Index",
                          [](ControllerSource& s) { s.constant->m_Values.Get()->m_ValueArray.Get()[2].m_Index = 1; }},
        BadControllerCase{"m_Values.m_ValueArray.m_Index",
                          [](ControllerSource& s) { s.constant->m_Values.Get()->m_ValueArray.Get()[1].m_Index = 2; }}));

// The edges: a layer without state machine, the last state, the last clip and an untyped
// parameter with any index all load.
TEST(ControllerIndices, InRangeAndAbsentIndicesLoad)
{
    ControllerSource source;
    Layer(source, 2).m_StateMachineIndex = kNoStateMachine;
    source.Machine(1).m_DefaultState = 2;
    WalkNode(source, 2).m_ClipID = ControllerSource::kClipCount - 1;
    ValueConstant& untyped = source.constant->m_Values.Get()->m_ValueArray.Get()[3];
    untyped.m_Type = 10;
    untyped.m_Index = 77;
    ScopedObject<AnimatorController> controller, copy;
    controller->SetAsset(*source.constant, source.tos, Clips());
    LogRecorder log;
    ASSERT_TRUE(ReadObjectBytes(*copy, WriteObjectBytes(*controller)));
    EXPECT_EQ(log.Size(), 0u);
    ASSERT_NE(copy->GetControllerConstant(), nullptr);
    EXPECT_EQ(copy->GetControllerConstant()->m_LayerArray.Get()[2].Get()->m_StateMachineIndex, kNoStateMachine);
}

// ------------------------------------------------------------------------------ damaged files

const uint32_t kControllerBoundaryValues[] = {0u, 1u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu};

// Reads every record the runtime would reach, as the state machines and blend trees do.
size_t WalkConstant(const ControllerConstant& c)
{
    size_t visited = 0;
    for (uint32_t l = 0; l < c.m_LayerCount; ++l)
    {
        const LayerConstant& layer = *c.m_LayerArray.Get()[l].Get();
        if (layer.m_StateMachineIndex == kNoStateMachine)
            continue;
        const StateMachineConstant& machine = *c.m_StateMachineArray.Get()[layer.m_StateMachineIndex].Get();
        const StateConstant& first = *machine.m_StateConstantArray.Get()[machine.m_DefaultState].Get();
        visited += first.m_LeafInfoArray.Get()[layer.m_StateMachineMotionSetIndex].m_IDCount;
        for (uint32_t s = 0; s < machine.m_StateConstantCount; ++s)
        {
            const StateConstant& state = *machine.m_StateConstantArray.Get()[s].Get();
            for (uint32_t t = 0; t < state.m_TransitionConstantCount; ++t)
            {
                const TransitionConstant& transition = *state.m_TransitionConstantArray.Get()[t].Get();
                visited += machine.m_StateConstantArray.Get()[transition.m_DestinationState].Get()->m_TransitionConstantCount;
                for (uint32_t k = 0; k < transition.m_ConditionConstantCount; ++k)
                    visited += transition.m_ConditionConstantArray.Get()[k].Get()->m_ConditionMode;
            }
            const int32_t tree = state.m_BlendTreeConstantIndexArray.Get()[layer.m_StateMachineMotionSetIndex];
            if (tree < 0)
                continue;
            const BlendTreeConstant& blend = *state.m_BlendTreeConstantArray.Get()[tree].Get();
            for (uint32_t n = 0; n < blend.m_NodeCount; ++n)
            {
                const BlendTreeNodeConstant& node = *blend.m_NodeArray.Get()[n].Get();
                for (uint32_t k = 0; k < node.m_ChildCount; ++k)
                    visited += blend.m_NodeArray.Get()[node.m_ChildIndices.Get()[k]].Get()->m_ChildCount;
            }
        }
    }
    return visited;
}

class ControllerFileFuzz : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_Folder.Path().empty());
        if (!GetPersistentManagerIfCreated())
            InitPathNamePersistentManager();
        ControllerSource source;
        ScopedObject<AnimatorController> controller;
        controller->SetAsset(*source.constant, source.tos, Clips());
        SerializedFileWriter writer;
        writer.AddObject(1, *controller);
        ASSERT_TRUE(writer.Build(m_Valid));
        ASSERT_TRUE(m_Damage.Init(m_Valid, 1));
    }

    // Loads the copy both ways; answers how many loads kept a constant.
    int LoadAndWork(const std::vector<uint8_t>& bytes, const std::string& label)
    {
        return LoadDamagedCopyBothWays(m_Folder, bytes, label, [&](Object* object) {
            AnimatorController* controller = dynamic_cast<AnimatorController*>(object);
            const ControllerConstant* c = controller ? controller->GetControllerConstant() : nullptr;
            if (!c)
                return false;
            EXPECT_EQ(FindBadControllerIndex(*c, controller->GetAnimationClips().size()), nullptr) << label;
            WalkConstant(*c);
            controller->StringFromID(0x12345678u);
            return true;
        });
    }

    TemporaryDataFolder m_Folder;
    std::vector<uint8_t> m_Valid;
    SerializedFileDamage m_Damage;
};
} // namespace

TEST_F(ControllerFileFuzz, EveryDamagedCopyLoadsOrIsRefusedWithinItsBytes)
{
    EXPECT_EQ(LoadAndWork(m_Valid, "valid"), 2);
    SerializedFileDamage::QuietConsole quiet;
    int kept = 0;
    const size_t made = m_Damage.ForEachDamagedCopy(kControllerBoundaryValues, [&](const std::vector<uint8_t>& bytes, const std::string& label) {
        kept += LoadAndWork(bytes, label);
    });
    EXPECT_GT(made, 1000u);
    EXPECT_GT(kept, 0);
    EXPECT_LT(size_t(kept), made * 2);
}
