// The blob allocators, the reading of a muscle clip and the copy of a constant into one block,
// each against a plain reference in the same run: a pointer bump over one buffer, the reading of
// the clip's samples as a plain float vector from the same bytes, and the blob writer plus one
// byte copy.

#include "Runtime/Animator/Kinemor/Benchmarks/Animation/AnimationBenchmarkSupport.h"

#include "Runtime/Animator/Kinemor/Memory.h"
#include "Runtime/Animator/Kinemor/MuscleClip.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Objects/Serialize/BinaryReadTransfer.h"
#include "Runtime/Objects/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Objects/Serialize/BlobBuilder.h"
#include "Runtime/Objects/Serialize/CopyBlob.h"

#include <cstring>
#include <memory>
#include <vector>

namespace
{
using namespace Kinemor;

// ---- allocation: 10^6 records of 16 bytes, 16-aligned ----

const size_t kRecords = 1000000;
const size_t kRecordSize = 16;

// Both loops fold their results into one word kept alive at the end, so that neither is held to a
// memory barrier per request; each answers how many requests it served, aligned.
size_t ChainedAllocations(size_t blockSize)
{
    memory::ChainedAllocator allocator(blockSize);
    uintptr_t sum = 0;
    size_t served = 0;
    for (size_t i = 0; i < kRecords; ++i)
    {
        const uintptr_t result = uintptr_t(allocator.Allocate(kRecordSize, 16));
        served += result != 0 && (result & 15) == 0;
        sum ^= result;
    }
    benchmark::DoNotOptimize(sum);
    allocator.Reset();
    return served;
}

// Reference: the same requests bumped through one engine allocation of the same total size.
size_t BumpAllocations()
{
    const size_t total = kRecords * kRecordSize;
    uint8_t* buffer = static_cast<uint8_t*>(MemAlloc(total, 16, kMemAnimation));
    uintptr_t cursor = uintptr_t(buffer);
    const uintptr_t end = cursor + total;
    uintptr_t sum = 0;
    size_t served = 0;
    for (size_t i = 0; i < kRecords; ++i)
    {
        const uintptr_t result = (cursor + 15) & ~uintptr_t(15);
        if (result + kRecordSize > end)
            break;
        cursor = result + kRecordSize;
        sum ^= result;
        served += result != 0 && (result & 15) == 0;
    }
    benchmark::DoNotOptimize(sum);
    MemFree(buffer, kMemAnimation);
    return served;
}

// The argument is the block size: a clip's or avatar's (4096) and an animator's (262144).
void BM_ChainedAllocatorAllocate(benchmark::State& state)
{
    const size_t blockSize = size_t(state.range(0));
    RunAgainstReference(state, [blockSize] { return ChainedAllocations(blockSize); }, BumpAllocations);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kRecords));
}
BENCHMARK(BM_ChainedAllocatorAllocate)->Arg(4096)->Arg(262144)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- reading a muscle clip of 100 curves x 600 dense frames ----

const uint32_t kCurves = 100;
const uint32_t kFrames = 600;

struct StoredClip
{
    std::vector<uint8_t> bytes;
    size_t samplesAt = 0; // the sample array's count word
    size_t blobSize = 0;
};

StoredClip MakeStoredClip()
{
    memory::ChainedAllocator allocator(4096);
    std::unique_ptr<ClipMuscleConstant> constant(new ClipMuscleConstant());
    Clip* clip = memory::New<Clip>(allocator);
    ValueArrayConstant* binding = memory::New<ValueArrayConstant>(allocator);
    ValueConstant* values = memory::NewArray<ValueConstant>(allocator, kCurves);
    ValueDelta* deltas = memory::NewArray<ValueDelta>(allocator, kCurves);
    float* samples = memory::NewArray<float>(allocator, size_t(kCurves) * kFrames);
    for (uint32_t i = 0; i < kCurves; ++i)
    {
        values[i].m_ID = 0x9E3779B9u * (i + 1);
        values[i].m_Type = 1;
        values[i].m_Index = i;
        deltas[i].m_Start = float(i);
        deltas[i].m_Stop = float(i) + 1.0f;
    }
    for (size_t i = 0; i < size_t(kCurves) * kFrames; ++i)
        samples[i] = float(i % 977) * 0.001f + 1.0f;
    clip->m_DenseClip.m_FrameCount = int32_t(kFrames);
    clip->m_DenseClip.m_CurveCount = kCurves;
    clip->m_DenseClip.m_SampleRate = 30.0f;
    clip->m_DenseClip.m_SampleArrayCount = kCurves * kFrames;
    clip->m_DenseClip.m_SampleArray.Set(samples);
    binding->m_Count = kCurves;
    binding->m_ValueArray.Set(values);
    clip->m_Binding.Set(binding);
    constant->m_Clip.Set(clip);
    constant->m_ValueArrayDeltaCount = kCurves;
    constant->m_ValueArrayDelta.Set(deltas);
    for (int i = 0; i < 60; ++i)
        constant->m_IndexArray[42 + i] = i;

    StoredClip stored;
    BinaryWriteTransfer writer;
    constant->TransferWrite(writer, allocator);
    stored.bytes = writer.GetBuffer();
    // The samples follow their count word: find the first of them.
    const uint8_t* first = reinterpret_cast<const uint8_t*>(samples);
    for (size_t at = 4; at + 64 <= stored.bytes.size(); at += 4)
        if (std::memcmp(stored.bytes.data() + at, first, 64) == 0)
        {
            stored.samplesAt = at - 4;
            break;
        }
    memory::ChainedAllocator scratch(4096);
    CopyBlob(*constant, scratch, stored.blobSize);
    return stored;
}

const StoredClip& GetStoredClip()
{
    static const StoredClip stored = MakeStoredClip();
    return stored;
}

void BM_MuscleClipRead(benchmark::State& state)
{
    const StoredClip& stored = GetStoredClip();
    // As the clip reads its constant: the stored blob size reserved, the constant made in its
    // allocator, then read; the allocator is reset for the next read.
    auto path = [&] {
        memory::ChainedAllocator allocator(4096);
        allocator.Reserve(stored.blobSize);
        ClipMuscleConstant* constant = memory::New<ClipMuscleConstant>(allocator);
        BinaryReadTransfer reader(stored.bytes.data(), stored.bytes.size());
        constant->TransferRead(reader, allocator);
        benchmark::DoNotOptimize(constant->m_Clip->m_DenseClip.m_SampleArray[0]);
        // Both sides answer the sample count and the first and last samples they read.
        const DenseClip& dense = constant->m_Clip->m_DenseClip;
        const uint32_t count = dense.m_SampleArrayCount;
        const double answer = count ? double(count) + dense.m_SampleArray[0] + dense.m_SampleArray[count - 1] : 0.0;
        allocator.Reset();
        return answer;
    };
    // Reference: the 60,000 samples of the same bytes read as a plain float vector.
    auto reference = [&] {
        BinaryReadTransfer reader(stored.bytes.data() + stored.samplesAt, stored.bytes.size() - stored.samplesAt);
        std::vector<float> samples;
        reader.Transfer(samples, "m_SampleArray");
        benchmark::DoNotOptimize(samples.data());
        return samples.empty() ? 0.0 : double(samples.size()) + samples.front() + samples.back();
    };
    RunAgainstReference(state, path, reference);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(stored.bytes.size()));
}
BENCHMARK(BM_MuscleClipRead)->UseManualTime()->Unit(benchmark::kMicrosecond);

// ---- copying a 200-node constant ----

struct BenchNode
{
    int32_t m_ParentId = -1;
    int32_t m_AxesId = -1;
    static const char* GetTypeString() { return "Node"; }
    template<class T>
    void Transfer(T& t)
    {
        t.Transfer(m_ParentId, "m_ParentId");
        t.Transfer(m_AxesId, "m_AxesId");
    }
};

struct BenchSkeleton
{
    uint32_t m_Count = 0;
    OffsetPtr<BenchNode> m_Node;
    OffsetPtr<uint32_t> m_ID;
    static const char* GetTypeString() { return "Skeleton"; }
    template<class T>
    void Transfer(T& t)
    {
        t.TransferBlobArray(m_Count, m_Node, "m_Node");
        t.TransferBlobArray(m_Count, m_ID, "m_ID", kBlobArraySharedCount);
    }
};

struct alignas(16) BenchPose
{
    uint32_t m_Count = 0;
    OffsetPtr<xform> m_X;
    static const char* GetTypeString() { return "SkeletonPose"; }
    template<class T>
    void Transfer(T& t)
    {
        t.TransferBlobArray(m_Count, m_X, "m_X");
    }
};

struct alignas(16) BenchConstant
{
    OffsetPtr<BenchSkeleton> m_Skeleton;
    OffsetPtr<BenchPose> m_DefaultPose;
    xform m_RootX;
    static const char* GetTypeString() { return "Constant"; }
    template<class T>
    void Transfer(T& t)
    {
        t.Transfer(m_Skeleton, "m_Skeleton");
        t.Transfer(m_DefaultPose, "m_DefaultPose");
        t.Transfer(m_RootX, "m_RootX");
    }
};

const uint32_t kNodes = 200;

struct SkeletonGraph
{
    BenchConstant constant;
    BenchSkeleton skeleton;
    BenchPose pose;
    std::vector<BenchNode> nodes = std::vector<BenchNode>(kNodes);
    std::vector<uint32_t> ids = std::vector<uint32_t>(kNodes);
    std::vector<xform> transforms = std::vector<xform>(kNodes);

    SkeletonGraph()
    {
        for (uint32_t i = 0; i < kNodes; ++i)
        {
            nodes[i].m_ParentId = int32_t(i) - 1;
            nodes[i].m_AxesId = int32_t(i % 40);
            ids[i] = 0x85EBCA6Bu * (i + 1);
            transforms[i].t = float4(float(i), 0.5f, 0.25f, 0.0f);
        }
        skeleton.m_Count = kNodes;
        skeleton.m_Node.Set(nodes.data());
        skeleton.m_ID.Set(ids.data());
        pose.m_Count = kNodes;
        pose.m_X.Set(transforms.data());
        constant.m_Skeleton.Set(&skeleton);
        constant.m_DefaultPose.Set(&pose);
    }
};

void BM_CopyBlob(benchmark::State& state)
{
    SkeletonGraph graph;
    std::vector<uint8_t> destination(64 * 1024 + 16);
    uint8_t* buffer = reinterpret_cast<uint8_t*>((uintptr_t(destination.data()) + 15) & ~uintptr_t(15));
    size_t bytes = 0;
    // Both sides leave the graph's copy at the buffer and answer what it reads: its node count, the
    // last node's parent and identifier, the last pose's translation.
    const auto readCopy = [&]() -> double {
        const BenchConstant& copy = *reinterpret_cast<const BenchConstant*>(buffer);
        const BenchSkeleton* skeleton = copy.m_Skeleton.Get();
        const BenchPose* pose = copy.m_DefaultPose.Get();
        if (!skeleton || !pose || skeleton->m_Count != kNodes || pose->m_Count != kNodes)
            return -1.0;
        return double(skeleton->m_Node.Get()[kNodes - 1].m_ParentId) + double(skeleton->m_ID.Get()[kNodes - 1]) +
               double(pose->m_X.Get()[kNodes - 1].t.x);
    };
    auto path = [&] {
        std::memset(buffer, 0, sizeof(BenchConstant)); // no root left by the other side
        memory::InPlaceAllocator allocator(buffer, 64 * 1024);
        BenchConstant* copy = CopyBlob(graph.constant, allocator, bytes);
        benchmark::DoNotOptimize(copy);
        return copy == reinterpret_cast<BenchConstant*>(buffer) ? readCopy() : -2.0;
    };
    // Reference: the writer's blob of the same graph and one byte copy of it.
    auto reference = [&] {
        std::vector<uint8_t> output;
        BlobBuilder builder(output);
        builder.WriteRoot(graph.constant);
        std::memset(buffer, 0, sizeof(BenchConstant)); // no root left by the other side
        std::memcpy(buffer, output.data(), output.size());
        benchmark::DoNotOptimize(buffer);
        return readCopy();
    };
    RunAgainstReference(state, path, reference);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_CopyBlob)->UseManualTime()->Unit(benchmark::kMicrosecond);
} // namespace
