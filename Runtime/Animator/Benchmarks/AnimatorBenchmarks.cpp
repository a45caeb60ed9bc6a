// The animator assets' loads, each against a reference run in the same process:
//  - reading a stored 200-node human avatar into a fresh avatar and its AfterLoad, against a
//    CopyBlob of the same constant into a fresh blob allocator (bound 2);
//  - reading a stored 50-state controller into a fresh controller, against reading as many 32-bit
//    words into a std::vector<uint32_t> with the binary reader (bound 2: the tree walk and the blob
//    allocations are the difference).
// Run with --benchmark_filter='Avatar|Controller' (the object model is started once per process).

#include "Runtime/Animator/Benchmarks/AnimatorBenchmarkSupport.h"
#include "Runtime/Animator/Kinemor/Benchmarks/Animation/AnimationBenchmarkSupport.h"
#include "Runtime/Animator/Kinemor/BlendTree.h"
#include "Runtime/Animator/Kinemor/StateMachine.h"
#include "Runtime/Animator/Tests/AvatarTestSupport.h"
#include "Runtime/Animator/Kinemor/Identifiers.h"
#include "Runtime/Core/Utilities/StaticInitCallbacks.h"
#include "Runtime/Objects/Serialize/BinaryReadTransfer.h"
#include "Runtime/Objects/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Objects/Serialize/CopyBlob.h"
#include "Runtime/Objects/Startup/ObjectModelStartup.h"
#include "Runtime/Player/PlayerManagers.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
int64_t SkeletonAnswer(const AvatarConstant* constant)
{
    const Kinemor::Skeleton* skeleton = constant ? constant->m_AvatarSkeleton.Get() : nullptr;
    if (!skeleton || skeleton->m_Count == 0)
        return -1;
    return int64_t(skeleton->m_Count) * 1000 + skeleton->m_Node.Get()[skeleton->m_Count - 1].m_ParentId;
}

void BM_AvatarLoad(benchmark::State& state)
{
    StartAnimatorObjectModel();
    AvatarSource source(AvatarKind::kHumanFull, 200 - HumanoidTestSupport::kHumanoidNodeCount);
    std::vector<uint8_t> bytes;
    {
        ScopedObject<Avatar> avatar;
        FillAvatar(*avatar, source);
        BinaryWriteTransfer writer;
        avatar->TransferWrite(writer);
        bytes = writer.GetBuffer();
    }
    const AvatarConstant& constant = *source.constant;
    // Both sides answer the node count of the constant they made and its last node's parent.
    RunAgainstReference(
        state,
        [&] {
            ScopedObject<Avatar> avatar;
            BinaryReadTransfer reader(bytes.data(), bytes.size());
            avatar->TransferRead(reader);
            avatar->AfterLoad(AwakeFromLoadMode(0));
            benchmark::DoNotOptimize(avatar->GetAvatarConstant());
            return SkeletonAnswer(avatar->GetAvatarConstant());
        },
        [&] {
            Kinemor::memory::ChainedAllocator allocator(4096);
            size_t size = 0;
            const AvatarConstant* copy = CopyBlob(constant, allocator, size);
            benchmark::DoNotOptimize(copy);
            return SkeletonAnswer(copy);
        });
}
BENCHMARK(BM_AvatarLoad)->UseManualTime();

// One state machine of 50 single-clip states, each with a transition to the next on a float
// parameter, in one layer.
std::vector<uint8_t> FiftyStateController()
{
    using namespace Kinemor;
    memory::ChainedAllocator allocator(4096);
    ControllerConstant* constant = memory::New<ControllerConstant>(allocator);
    const uint32_t types[] = {kFloatType};
    ValueArrayConstant* values = CreateValueArrayConstant(types, 1, allocator);
    values->m_ValueArray.Get()[0].m_ID = ComputeCRC32("Speed");
    constant->m_Values.Set(values);
    constant->m_DefaultValues.Set(CreateValueArray(*values, allocator));
    const uint32_t count = 50;
    std::vector<StateConstant*> states(count);
    AnimatorController::TOSMap tos;
    for (uint32_t s = 0; s < count; ++s)
    {
        TransitionConstant* transition = memory::New<TransitionConstant>(allocator);
        ConditionConstant* condition = memory::New<ConditionConstant>(allocator);
        condition->m_ConditionMode = kConditionGreater;
        condition->m_EventID = values->m_ValueArray.Get()[0].m_ID;
        condition->m_EventThreshold = float(s);
        auto* conditions = memory::NewArray<OffsetPtr<ConditionConstant>>(allocator, 1);
        conditions[0].Set(condition);
        transition->m_ConditionConstantCount = 1;
        transition->m_ConditionConstantArray.Set(conditions);
        transition->m_DestinationState = (s + 1) % count;
        BlendTreeConstant* trees[1] = {CreateBlendTreeConstant(s, allocator)};
        const std::string name = "State" + std::to_string(s);
        tos[ComputeCRC32(name.c_str())] = name;
        states[s] = CreateStateConstant(&transition, 1, 1.0f, true, false, 0.0f, trees, 1, ComputeCRC32(name.c_str()),
                                        ComputeCRC32(("Base." + name).c_str()), 0, true, allocator);
    }
    constant->m_StateMachineCount = 1;
    auto* machines = memory::NewArray<OffsetPtr<StateMachineConstant>>(allocator, 1);
    machines[0].Set(CreateStateMachineConstant(states.data(), count, 0, nullptr, 0, 1, allocator));
    constant->m_StateMachineArray.Set(machines);
    constant->m_LayerCount = 1;
    auto* layers = memory::NewArray<OffsetPtr<LayerConstant>>(allocator, 1);
    layers[0].Set(memory::New<LayerConstant>(allocator));
    constant->m_LayerArray.Set(layers);
    ScopedObject<AnimatorController> controller;
    controller->SetAsset(*constant, tos, AnimatorController::AnimationClipVector(count, PPtr<AnimationClip>(0)));
    BinaryWriteTransfer writer;
    controller->TransferWrite(writer);
    return writer.GetBuffer();
}

// The state count of a read controller's first state machine; 0 when it has none.
uint32_t ReadStateCount(const AnimatorController& controller)
{
    const ControllerConstant* constant = controller.GetControllerConstant();
    if (!constant || constant->m_StateMachineCount == 0)
        return 0;
    const Kinemor::StateMachineConstant* machine = constant->m_StateMachineArray.Get()[0].Get();
    return machine ? machine->m_StateConstantCount : 0;
}

void BM_ControllerRead(benchmark::State& state)
{
    StartAnimatorObjectModel();
    const std::vector<uint8_t> bytes = FiftyStateController();
    // The reference: the same number of words, stored as one counted array.
    std::vector<uint8_t> words(4 + bytes.size() / 4 * 4);
    const uint32_t count = uint32_t(bytes.size() / 4);
    std::memcpy(words.data(), &count, 4);
    std::memcpy(words.data() + 4, bytes.data(), size_t(count) * 4);
    // Outside the timing, once: a read controller writes back the bytes it was read from.
    {
        ScopedObject<AnimatorController> controller;
        BinaryReadTransfer reader(bytes.data(), bytes.size());
        controller->TransferRead(reader);
        BinaryWriteTransfer writer;
        controller->TransferWrite(writer);
        if (reader.IsCorrupted() || writer.GetBuffer() != bytes)
        {
            state.SkipWithError("the read controller does not write back the bytes it was read from");
            return;
        }
    }
    uint64_t statesRead = 0, wordsRead = 0, wordSum = 0;
    RunAgainstReference(
        state,
        [&] {
            ScopedObject<AnimatorController> controller;
            BinaryReadTransfer reader(bytes.data(), bytes.size());
            controller->TransferRead(reader);
            statesRead += reader.IsCorrupted() ? 0 : ReadStateCount(*controller);
        },
        [&] {
            std::vector<uint32_t> values;
            BinaryReadTransfer reader(words.data(), words.size());
            reader.Transfer(values, "words");
            wordsRead += values.size();
            wordSum += values.empty() ? 0 : values.back();
        });
    uint32_t lastWord = 0;
    std::memcpy(&lastWord, bytes.data() + (size_t(count) - 1) * 4, 4);
    const uint64_t iterations = uint64_t(state.iterations());
    if (statesRead != 50 * iterations)
        state.SkipWithError("a timed read did not give the 50-state controller");
    else if (wordsRead != uint64_t(count) * iterations || wordSum != uint64_t(lastWord) * iterations)
        state.SkipWithError("a timed reference read did not give the stored words");
}
BENCHMARK(BM_ControllerRead)->UseManualTime();
} // namespace
