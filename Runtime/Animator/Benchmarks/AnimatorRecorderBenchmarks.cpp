// The recorder's and the skinning interface's hot steps, each against a plain reference in the
// same process (the ratio counter):
//  - BM_RecorderSeek: a seek's lookup of the frame in a 600-frame ring and its in-place rewrite of
//    the compacted memory (RewriteAnimatorMemory), against a memcpy of the compacted block from the
//    same recorded frames in the same order (bound 3);
//  - BM_CompactAnimatorMemory: the blob of a live 3-layer memory tree written and copied into one
//    block (CompactAnimatorMemoryTree), against BlobBuilder::WriteRoot of the same tree plus one
//    memcpy (bound 1.5);
//  - BM_BoneWorldMatrices: 60 bone matrices from a pose (what GetBoneWorldMatrices does once the pose
//    is evaluated), against 60 Matrix4x4f::SetTRS calls over the same, already unit, poses (bound 1.5);
//  - BM_SkinningJob: the module's skinning job over one DeferredSkinPalette of 60 bones, against the
//    same SetTRS loop plus MultiplyMatrixArray4x4 over plain arrays (bound 1.5).
// Run with --benchmark_filter='RecorderSeek|CompactAnimatorMemory|BoneWorldMatrices|SkinningJob'.

#include "Runtime/Animator/AnimatorMemoryBlob.h"
#include "Runtime/Animator/AvatarPlayback.h"
#include "Runtime/Animator/Benchmarks/AnimatorBenchmarkSupport.h"
#include "Runtime/Animator/Kinemor/Benchmarks/Animation/AnimationBenchmarkSupport.h"
#include "Runtime/Animator/Kinemor/SkinPalette.h"
#include "Runtime/Animator/KinemorAnimation.h"
#include "Runtime/Animator/Tests/RuntimeTestSupport.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Objects/Serialize/BlobBuilder.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace RecorderBenchmarks
{
using namespace Kinemor;

// One animator's live memory tree of a 3-layer controller over a generic avatar.
struct LiveMemory
{
    LiveMemory()
        : controller({Leaf(0), Leaf(1), Leaf(2)},
                     {{0, 0, 1.0f, false}, {0, 1, 0.5f, false}, {0, 2, 0.25f, false}}, 3),
          avatar(RuntimeAvatar::kGeneric), allocator(kMemAnimation)
    {
        set = CreateAnimationSet(*controller.constant, allocator);
        const uint32_t types[] = {kFloatType, kFloatType, 4, 4, 4, 4, 4, 4};
        dynamic = CreateValueArrayConstant(types, 8, allocator);
        records.reset(new AnimatorRecords(*avatar.constant, *controller.constant, *set, *dynamic, allocator));
    }
    ~LiveMemory()
    {
        records.reset();
        DestroyValueArrayConstant(dynamic, allocator);
        DestroyAnimationSet(set, allocator);
    }
    HandController controller;
    RuntimeAvatarSource avatar;
    memory::KinemorAllocator allocator;
    AnimationSet* set = nullptr;
    ValueArrayConstant* dynamic = nullptr;
    std::unique_ptr<AnimatorRecords> records;
};

void BM_RecorderSeek(benchmark::State& state)
{
    StartAnimatorObjectModel();
    LiveMemory live;
    AvatarPlayback playback(kMemAnimation);
    playback.Init(600);
    for (int f = 0; f < 600; ++f)
    {
        live.records->memory->m_AvatarX.t.x = float(f);
        playback.RecordFrame(1.0f / 60.0f, *live.records->memory);
    }
    size_t size = 0;
    AnimatorMemory* block = CompactAnimatorMemoryTree(*live.records->memory, live.allocator, size);
    ControllerMemory* controller = block->m_ControllerMemory.Get();
    int32_t compacted = int32_t(size);
    std::vector<uint8_t> target(size);
    int step = 0, referenceStep = 0;
    RunAgainstReference(
        state,
        // Both sides answer the bytes of the frames they moved.
        [&] {
            size_t moved = 0;
            for (int i = 0; i < 100; ++i)
            {
                float frameTime = 0.0f;
                size_t frameSize = 0;
                const AnimatorMemory* frame = playback.SeekFrame(float((step++ * 7) % 600) / 60.0f, frameTime, &frameSize);
                if (!frame)
                    continue;
                RewriteAnimatorMemory(block, controller, compacted, *frame, frameSize, live.allocator);
                moved += frameSize;
            }
            benchmark::DoNotOptimize(block);
            return moved;
        },
        [&] {
            // The same frames' bytes in the same order, so both sides move the same memory.
            size_t moved = 0;
            for (int i = 0; i < 100; ++i)
            {
                const AvatarPlayback::Frame& frame = playback.GetFrames()[size_t((referenceStep++ * 7) % 600)];
                std::memcpy(target.data(), frame.data, frame.size);
                moved += frame.size;
                benchmark::DoNotOptimize(target.data());
                benchmark::ClobberMemory();
            }
            return moved;
        });
    live.allocator.Deallocate(block);
}
BENCHMARK(BM_RecorderSeek)->UseManualTime();

void BM_CompactAnimatorMemory(benchmark::State& state)
{
    StartAnimatorObjectModel();
    LiveMemory live;
    AnimatorMemory& memory = *live.records->memory;
    RunAgainstReference(
        state,
        // Both sides answer the size of the blob they made.
        [&] {
            size_t size = 0;
            AnimatorMemory* block = CompactAnimatorMemoryTree(memory, live.allocator, size);
            benchmark::DoNotOptimize(block);
            live.allocator.Deallocate(block);
            return block ? size : size_t(0);
        },
        [&] {
            DynamicArray<uint8_t> bytes(kMemDynamicArray);
            {
                BlobBuilder builder(bytes);
                builder.WriteRoot(memory);
            }
            void* block = live.allocator.Allocate(bytes.size(), 16);
            std::memcpy(block, bytes.data(), bytes.size());
            benchmark::DoNotOptimize(block);
            live.allocator.Deallocate(block);
            return size_t(bytes.size());
        });
}
BENCHMARK(BM_CompactAnimatorMemory)->UseManualTime();

// 60 random pose nodes (non-unit rotations) and their unit twins for the plain references.
struct Poses
{
    // The path's palette against the reference's matrices; both cleared afterwards, so that each
    // side's matrices are seen again.
    std::string PaletteMatchesPlain()
    {
        std::string error;
        for (int i = 0; i < kBones && error.empty(); ++i)
            for (int e = 0; e < 16; ++e)
                if (std::fabs(palette[size_t(i)].m_Data[e] - plain[size_t(i)].m_Data[e]) > 1e-4f)
                {
                    error = "matrix " + std::to_string(i) + " differs from the reference's";
                    break;
                }
        for (int i = 0; i < kBones; ++i)
            for (int e = 0; e < 16; ++e)
                palette[size_t(i)].m_Data[e] = plain[size_t(i)].m_Data[e] = 0.0f;
        return error;
    }

    static const int kBones = 60;
    Poses() : x(kBones), indices(kBones), bind(kBones), palette(kBones), plain(kBones)
    {
        std::mt19937 rng(60);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        for (int i = 0; i < kBones; ++i)
        {
            float4 q(unit(rng), unit(rng), unit(rng), unit(rng) + 2.0f);
            x[i].t = float4(unit(rng), unit(rng), unit(rng), 0.0f);
            x[i].q = q;
            x[i].s = float4(1.0f, 1.0f, 1.0f, 1.0f);
            const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
            positions.push_back(Vector3f(x[i].t.x, x[i].t.y, x[i].t.z));
            rotations.push_back(Quaternionf(q.x / length, q.y / length, q.z / length, q.w / length));
            indices[i] = int16_t(kBones - 1 - i);
            bind[i].SetTranslate(Vector3f(0, -float(i), 0));
        }
        pose.m_Count = kBones;
        pose.m_X.Set(x.data());
        root.SetTranslate(Vector3f(1, 2, 3));
    }
    std::vector<xform> x;
    SkeletonPose pose;
    std::vector<int16_t> indices;
    std::vector<Vector3f> positions;
    std::vector<Quaternionf> rotations;
    std::vector<Matrix4x4f> bind, palette, plain;
    Matrix4x4f root;
};

void BM_BoneWorldMatrices(benchmark::State& state)
{
    Poses p;
    const Vector3f one(1, 1, 1);
    RunAgainstReference(
        state,
        [&] {
            PoseNodeMatrices(p.pose, p.indices.data(), Poses::kBones, p.palette.data());
            benchmark::DoNotOptimize(p.palette.data());
        },
        [&] {
            for (int i = 0; i < Poses::kBones; ++i)
            {
                const int n = p.indices[i];
                p.plain[i].SetTRS(p.positions[n], p.rotations[n], one);
            }
            benchmark::DoNotOptimize(p.plain.data());
        },
        [&] { return p.PaletteMatchesPlain(); });
}
BENCHMARK(BM_BoneWorldMatrices)->UseManualTime();

void BM_SkinningJob(benchmark::State& state)
{
    Poses p;
    const Vector3f one(1, 1, 1);
    DeferredSkinPalette job = {};
    job.pose = &p.pose;
    job.skeletonIndices = p.indices.data();
    job.rootMatrix = p.root;
    job.boneCount = Poses::kBones;
    job.bindPoses = p.bind.data();
    job.palette = p.palette.data();
    RunAgainstReference(
        state,
        [&] {
            KinemorAnimation::SkinningJob(&job);
            benchmark::DoNotOptimize(p.palette.data());
        },
        [&] {
            for (int i = 0; i < Poses::kBones; ++i)
            {
                const int n = p.indices[i];
                p.plain[i].SetTRS(p.positions[n], p.rotations[n], one);
            }
            MultiplyMatrixArray4x4(&p.root, p.plain.data(), p.bind.data(), p.plain.data(), Poses::kBones);
            benchmark::DoNotOptimize(p.plain.data());
        },
        [&] { return p.PaletteMatchesPlain(); });
}
BENCHMARK(BM_SkinningJob)->UseManualTime();
} // namespace RecorderBenchmarks
