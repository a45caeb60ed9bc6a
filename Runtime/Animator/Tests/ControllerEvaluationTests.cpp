// The controller pass: with a state machine double that records what it is handed, the timing
// weights per motion set, the goto records and parameters each machine gets, the IK-on-feet flag;
// with the runtime's state machine, the built controller's Rest → Move transition; and a clip
// destroyed under a playing controller, whose set bindings are dropped and built again.

#include "Runtime/Animator/AnimationSetBindings.h"
#include "Runtime/Animator/Kinemor/Tests/KinemorTestSupport.h"
#include "Runtime/Animator/Tests/ControllerTestSupport.h"
#include "Runtime/Animator/Tests/RuntimeTestSupport.h"
#include "Runtime/Core/Tests/LogRecorder.h"
#include "Runtime/Objects/Serialize/SerializedFile.h"
#include "Runtime/Objects/Tests/StoredBytesTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace
{
using namespace Kinemor;
using KinemorTestSupport::CountingAllocator;

struct RecordedStep
{
    const StateMachineConstant* machine;
    std::vector<float> weights;
    const GotoStateInfo* gotoState;
    const ValueArray* values;
    const ValueArrayConstant* layout;
    float deltaTime;
};

std::vector<RecordedStep> s_Steps;
// Per call, the IK-on-feet flags the double writes into the current and next state results.
std::vector<std::pair<bool, bool>> s_IKOnFeet;

void RecordingStateMachine(const StateMachineConstant& machine, const StateMachineInput& input,
                           StateMachineOutput& output, StateMachineMemory&, StateMachineWorkspace& workspace)
{
    const size_t call = s_Steps.size();
    s_Steps.push_back(RecordedStep{&machine,
                                   std::vector<float>(input.m_MotionSetWeights,
                                                      input.m_MotionSetWeights + machine.m_MotionSetCount),
                                   input.m_GotoStateInfo, input.m_Values, workspace.m_ValueArrayConstant,
                                   input.m_DeltaTime});
    const std::pair<bool, bool> flags = call < s_IKOnFeet.size() ? s_IKOnFeet[call] : std::make_pair(false, false);
    output.m_Left.m_IKOnFeet = flags.first;
    output.m_Right.m_IKOnFeet = flags.second;
}

class ControllerPass : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_Steps.clear();
        s_IKOnFeet.clear();
        m_Set = CreateAnimationSet(*m_Source.constant, m_Parts);
        m_Dynamic = CreateValueArrayConstantOfType(kFloatType, 1, m_Parts);
        m_Records.reset(new AnimatorRecords(*m_Avatar.constant, *m_Source.constant, *m_Set, *m_Dynamic, m_Allocator));
        ASSERT_TRUE(m_Records->ok);
        m_Records->input->m_DeltaTime = 0.125f;
    }

    void Evaluate(const ControllerConstant* controller)
    {
        AnimatorRecords& r = *m_Records;
        EvaluateController(m_Avatar.constant, *r.input, r.output, *r.memory, *r.scratch, controller,
                           &RecordingStateMachine);
    }

    LayerConstant& Layer(uint32_t l) { return *m_Source.constant->m_LayerArray.Get()[l].Get(); }
    const StateMachineConstant* Machine(uint32_t s) { return m_Source.constant->m_StateMachineArray.Get()[s].Get(); }

    ControllerSource m_Source; // layer 0 owns machine 0, layer 1 machine 1, layer 2 is machine 0's set 1
    memory::ChainedAllocator m_Parts;
    RuntimeAvatarSource m_Avatar{RuntimeAvatar::kNone};
    AnimationSet* m_Set = nullptr;
    ValueArrayConstant* m_Dynamic = nullptr;
    CountingAllocator m_Allocator;
    std::unique_ptr<AnimatorRecords> m_Records;
};

TEST_F(ControllerPass, EachMachineGetsItsOwnersGotoRecordTheParametersAndTheDeltaTime)
{
    Evaluate(m_Source.constant);
    ASSERT_EQ(s_Steps.size(), 2u);
    const ValueArray* parameters = m_Records->controllerMemory->m_Values.Get();
    for (uint32_t s = 0; s < 2; ++s)
    {
        EXPECT_EQ(s_Steps[s].machine, Machine(s));
        EXPECT_EQ(s_Steps[s].values, parameters);
        EXPECT_EQ(s_Steps[s].layout, m_Source.constant->m_Values.Get());
        EXPECT_EQ(s_Steps[s].deltaTime, 0.125f);
    }
    // Machine 0 is owned by layer 0, machine 1 by layer 1 (the synced layer 2 owns nothing).
    EXPECT_EQ(s_Steps[0].gotoState, &m_Records->input->m_GotoStateInfos[0]);
    EXPECT_EQ(s_Steps[1].gotoState, &m_Records->input->m_GotoStateInfos[1]);
}

struct TimingCase
{
    const char* name;
    bool affectsTiming;
    float ownerWeight, syncedWeight;
    float expectedSynced;
};

class ControllerPassTiming : public ControllerPass, public ::testing::WithParamInterface<TimingCase>
{
};

TEST_P(ControllerPassTiming, TheOwnerTimesWithOneAndASyncedLayerWithItsWeightWhenItAffectsTiming)
{
    const TimingCase& c = GetParam();
    Layer(2).m_SyncedLayerAffectsTiming = c.affectsTiming;
    float* weights = m_Records->controllerMemory->m_LayerWeights.Get();
    weights[0] = c.ownerWeight;
    weights[2] = c.syncedWeight; // the current weight, not the layer's default 0.5
    Evaluate(m_Source.constant);
    ASSERT_EQ(s_Steps.size(), 2u);
    EXPECT_EQ(s_Steps[0].weights, (std::vector<float>{1.0f, c.expectedSynced}));
    EXPECT_EQ(s_Steps[1].weights, (std::vector<float>{1.0f}));
}

INSTANTIATE_TEST_SUITE_P(Table, ControllerPassTiming,
                         ::testing::Values(TimingCase{"NoTiming", false, 1.0f, 0.8f, 0.0f},
                                           TimingCase{"NoTimingFullWeight", false, 1.0f, 1.0f, 0.0f},
                                           TimingCase{"Timing", true, 1.0f, 0.8f, 0.8f},
                                           TimingCase{"OwnerWeightZero", true, 0.0f, 0.3f, 0.3f}),
                         [](const ::testing::TestParamInfo<TimingCase>& info) { return std::string(info.param.name); });

struct IKCase
{
    const char* name;
    std::vector<std::pair<bool, bool>> flags; // per machine: current, next
    bool expected;
};

class ControllerPassIK : public ControllerPass, public ::testing::WithParamInterface<IKCase>
{
};

TEST_P(ControllerPassIK, AnyCurrentOrNextStateAsksForIKOnFeet)
{
    s_IKOnFeet = GetParam().flags;
    m_Records->scratch->m_IKOnFeet = !GetParam().expected; // cleared or set by the pass, not kept
    Evaluate(m_Source.constant);
    EXPECT_EQ(m_Records->scratch->m_IKOnFeet, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, ControllerPassIK,
                         ::testing::Values(IKCase{"None", {{false, false}, {false, false}}, false},
                                           IKCase{"FirstCurrent", {{true, false}, {false, false}}, true},
                                           IKCase{"SecondNext", {{false, false}, {false, true}}, true}),
                         [](const ::testing::TestParamInfo<IKCase>& info) { return std::string(info.param.name); });

TEST_F(ControllerPass, WithoutStateMachinesOrControllerNothingIsEvaluated)
{
    m_Records->scratch->m_IKOnFeet = true;
    Evaluate(nullptr);
    EXPECT_TRUE(s_Steps.empty());
    EXPECT_TRUE(m_Records->scratch->m_IKOnFeet); // no controller: the pass returns at once

    HandController bare({}, {{kNoStateMachine, 0, 1.0f, false}, {kNoStateMachine, 0, 1.0f, false}});
    memory::ChainedAllocator parts;
    AnimationSet* set = CreateAnimationSet(*bare.constant, parts);
    CountingAllocator allocator;
    AnimatorRecords records(*m_Avatar.constant, *bare.constant, *set, *m_Dynamic, allocator);
    ASSERT_TRUE(records.ok);
    records.scratch->m_IKOnFeet = true;
    EvaluateController(m_Avatar.constant, *records.input, records.output, *records.memory, *records.scratch,
                       bare.constant, &RecordingStateMachine);
    EXPECT_TRUE(s_Steps.empty());
    EXPECT_FALSE(records.scratch->m_IKOnFeet);
}

// ------------------------------------------------------------------------ the built controller

// The content builder's avatar (3), animator clip "Bob" (4) and controller (5) of the player test
// data: Rest → Move when "Speed" > 0.5, a 0.25 s transition; the controller's four leaves all play
// Bob (its stored references are file indices, so the list is set to the clip read here).
class BuiltProbeController : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::ifstream in(std::string(VOREL_PLAYER_TEST_DATA) + "/sharedassets1.assets", std::ios::binary);
        m_File.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        ASSERT_GT(m_File.size(), 20u) << "the player test data is built by DataBuilder.BuildsThePlayerTestData";
        ASSERT_TRUE(ReadObjectBytes(*m_Avatar, Stored(3)));
        ASSERT_TRUE(ReadObjectBytes(*m_Clip, Stored(4)));
        m_Clip->AfterLoad(AwakeFromLoadMode(0));
        ScopedObject<AnimatorController> stored;
        ASSERT_TRUE(ReadObjectBytes(*stored, Stored(5)));
        ASSERT_NE(stored->GetControllerConstant(), nullptr);
        m_Controller->SetAsset(*stored->GetControllerConstant(), stored->GetTOS(),
                               AnimatorController::AnimationClipVector(4, PPtr<AnimationClip>(m_Clip.get())));
        m_Controller->AfterLoad(AwakeFromLoadMode(0));
    }

    std::vector<uint8_t> Stored(int32_t pathID)
    {
        SerializedFile file;
        uint8_t* block = m_File.data();
        EXPECT_TRUE(file.InitializeReadFromMemory(&block, m_File.size(), 0, 0));
        const ObjectEntry* entry = file.FindEntry(pathID);
        if (!entry)
            return {};
        return std::vector<uint8_t>(m_File.begin() + entry->byteStart,
                                    m_File.begin() + entry->byteStart + entry->byteSize);
    }

    // Records for the controller's current set bindings.
    std::unique_ptr<AnimatorRecords> MakeRecords(memory::Allocator& allocator)
    {
        AnimationSetBindings* bindings = m_Controller->GetAnimationSetBindings();
        EXPECT_NE(bindings, nullptr);
        const AnimationSet& set = *bindings->m_AnimationSet;
        return std::unique_ptr<AnimatorRecords>(new AnimatorRecords(*m_Avatar->GetAvatarConstant(),
                                                                    *m_Controller->GetControllerConstant(), set,
                                                                    *set.m_DynamicValuesConstant, allocator));
    }

    void Step(AnimatorRecords& r, float deltaTime)
    {
        r.input->m_DeltaTime = deltaTime;
        EvaluateController(m_Avatar->GetAvatarConstant(), *r.input, r.output, *r.memory, *r.scratch,
                           m_Controller->GetControllerConstant());
    }

    float& Speed(AnimatorRecords& r) { return r.controllerMemory->m_Values.Get()->m_FloatValues.Get()[0]; }
    StateMachineMemory& Machine(AnimatorRecords& r) { return *r.controllerMemory->m_StateMachineMemory.Get()[0].Get(); }

    std::vector<uint8_t> m_File;
    ScopedObject<Avatar> m_Avatar;
    ScopedObject<AnimationClip> m_Clip;
    ScopedObject<AnimatorController> m_Controller;
};

TEST_F(BuiltProbeController, TheSetBindingsAreBuiltAtLoadFromTheBuiltClip)
{
    const AnimationSetBindings* bindings = m_Controller->GetAnimationSetBindings();
    ASSERT_NE(bindings, nullptr);
    // Bob: the child's position (dense), the "Speed" parameter curve and the motion curve.
    EXPECT_EQ(bindings->m_TransformBindingCount, 1u);
    EXPECT_EQ(bindings->m_AnimatedTransformCount, 1u);
    EXPECT_EQ(bindings->m_TransformBindings[0].m_Path, ComputeCRC32("Child"));
    const AnimationSet& set = *bindings->m_AnimationSet;
    ASSERT_EQ(set.m_LayerCount, 2u);
    EXPECT_EQ(set.m_ClipCount[0], 3u); // Rest, Move's two leaves
    EXPECT_EQ(set.m_ClipCount[1], 1u);
    ASSERT_GE(set.m_ParameterRemap[0], 0);
    EXPECT_EQ(bindings->m_FloatBindings[set.m_ParameterRemap[0]].attribute, ComputeCRC32("Speed"));
    for (uint32_t c = 0; c < 3; ++c)
        EXPECT_EQ(set.m_ClipArray[0][c].m_Clip, m_Clip->GetMuscleClip()) << c;
    EXPECT_EQ(set.m_ClipArray[1][0].m_ClipIndex, 3);
}

TEST_F(BuiltProbeController, TheStateMachineReachesMoveOnceSpeedIsWrittenAndTheTransitionIsDone)
{
    CountingAllocator allocator;
    std::unique_ptr<AnimatorRecords> records = MakeRecords(allocator);
    ASSERT_TRUE(records->ok);
    AnimatorRecords& r = *records;
    Speed(r) = 0.0f;
    for (int i = 0; i < 5; ++i)
        Step(r, 0.1f);
    EXPECT_EQ(Machine(r).m_CurrentStateIndex, 0u);
    EXPECT_FALSE(Machine(r).m_InTransition);
    Speed(r) = 1.0f;
    Step(r, 0.1f);
    EXPECT_TRUE(Machine(r).m_InTransition);
    EXPECT_EQ(Machine(r).m_NextStateIndex, 1u);
    Step(r, 0.1f);
    EXPECT_TRUE(Machine(r).m_InTransition); // 0.2 s of 0.25
    Step(r, 0.1f);
    Step(r, 0.1f);
    EXPECT_FALSE(Machine(r).m_InTransition);
    EXPECT_EQ(Machine(r).m_CurrentStateIndex, 1u);
    // Move's leaves are the layer's slots 1 and 2, weighted by Speed's 1D tree.
    const StateMachineOutput& output = *r.controllerScratch->m_StateMachineOutputs[0];
    const MotionSetOutput& leaves = output.m_Left.m_MotionSetOutputArray[0];
    ASSERT_GE(leaves.m_Count, 1u);
    for (uint32_t i = 0; i < leaves.m_Count; ++i)
        EXPECT_TRUE(leaves.m_ClipIndexArray[i] == 1 || leaves.m_ClipIndexArray[i] == 2) << leaves.m_ClipIndexArray[i];
}

// A clip destroyed while animators play the controller: the bindings that pointed into it are
// dropped at once and the next use builds them again without it (ASan sees any stale read).
TEST_F(BuiltProbeController, ADestroyedClipDropsTheSetBindingsAndTheyAreBuiltAgain)
{
    FinalizeRecordingHandlers();
    CountingAllocator allocator;
    {
        std::unique_ptr<AnimatorRecords> records = MakeRecords(allocator);
        Speed(*records) = 1.0f;
        Step(*records, 0.1f);
        m_Clip.Release();
    }
    AnimationSetBindings* rebuilt = m_Controller->GetAnimationSetBindings();
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_EQ(rebuilt->m_TransformBindingCount + rebuilt->m_FloatBindingCount, 0u);
    for (uint32_t c = 0; c < rebuilt->m_AnimationSet->m_ClipCount[0]; ++c)
        EXPECT_EQ(rebuilt->m_AnimationSet->m_ClipArray[0][c].m_Clip, nullptr);
    std::unique_ptr<AnimatorRecords> records = MakeRecords(allocator);
    ASSERT_TRUE(records->ok);
    Speed(*records) = 1.0f;
    for (int i = 0; i < 5; ++i)
        Step(*records, 0.1f);
    EXPECT_EQ(Machine(*records).m_CurrentStateIndex, 1u);
}
} // namespace
