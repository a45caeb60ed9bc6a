// The avatar's load against a reference run in the same process: reading a stored 200-node human
// avatar into a fresh avatar and its AfterLoad, against a CopyBlob of the same constant into a
// fresh blob allocator (bound 2: the read walks the records field by field, the copy is one layout
// pass and one byte copy). Run with --benchmark_filter=Avatar (the object model is started once
// per process by the rows of one file).

#include "Runtime/Animator/AnimatorClasses.h"
#include "Runtime/Animator/Kinemor/Benchmarks/Animation/AnimationBenchmarkSupport.h"
#include "Runtime/Animator/Tests/AvatarTestSupport.h"
#include "Runtime/Core/Utilities/StaticInitCallbacks.h"
#include "Runtime/Objects/Serialize/BinaryReadTransfer.h"
#include "Runtime/Objects/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Objects/Serialize/CopyBlob.h"
#include "Runtime/Objects/Startup/ObjectModelStartup.h"
#include "Runtime/Player/PlayerManagers.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
void StartObjectModel()
{
    static const bool started = [] {
        RegisterObjectModelStartupCallbacks();
        RegisterPlayerManagerClasses();
        RegisterAnimatorClasses();
        RunStaticInitCallbacks();
        InitializeObjectModel();
        RunClassStaticInitializers();
        return true;
    }();
    (void)started;
}

void BM_AvatarLoad(benchmark::State& state)
{
    StartObjectModel();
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
    RunAgainstReference(
        state,
        [&] {
            ScopedObject<Avatar> avatar;
            BinaryReadTransfer reader(bytes.data(), bytes.size());
            avatar->TransferRead(reader);
            avatar->AfterLoad(AwakeFromLoadMode(0));
            benchmark::DoNotOptimize(avatar->GetAvatarConstant());
        },
        [&] {
            Kinemor::memory::ChainedAllocator allocator(4096);
            size_t size = 0;
            benchmark::DoNotOptimize(CopyBlob(constant, allocator, size));
        });
}
BENCHMARK(BM_AvatarLoad)->UseManualTime();
} // namespace
