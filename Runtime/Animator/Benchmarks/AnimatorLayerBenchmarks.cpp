// The layer pass against a plain reference run in the same process:
//  - BM_EvaluateAvatarLayers: the layer pass of 100 animators of 30 bones (a one-layer controller) (position and rotation
//    curves), layer 0 playing a state that blends two clips 50:50, against a plain loop sampling the
//    same dense curves of both clips at the same times and blending them into plain arrays with the
//    same weights (sign-aligned, normalised rotations) (bound 2).
// Run with --benchmark_filter=EvaluateAvatarLayers.

#include "Runtime/Animator/Benchmarks/AnimatorBenchmarkSupport.h"
#include "Runtime/Animator/Benchmarks/LayerBenchmarkSupport.h"
#include "Runtime/Animator/Kinemor/Benchmarks/Animation/AnimationBenchmarkSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace Kinemor;
using namespace LayerTestSupport;

const int kLayerRigs = 100;
const int kLayerBones = 30;

// Bone b of clip c: position (0.1 b, 1, 0) moving (c + 1) / 10 along x a second; rotation
// (0, 0, 0, 1) turning about x at (c + 1) × 0.05 b a second (normalised when blended).
std::vector<LinearCurve> RigCurves(int c, const std::vector<std::string>& paths)
{
    std::vector<LinearCurve> curves;
    for (int b = 0; b < kLayerBones; ++b)
        curves.push_back(PositionCurve(paths[size_t(b)].c_str(), {0.1f * float(b), 1.0f, 0.0f},
                                       {0.1f * float(c + 1), 0.0f, 0.0f}));
    for (int b = 0; b < kLayerBones; ++b)
        curves.push_back(RotationCurve(paths[size_t(b)].c_str(), {0.0f, 0.0f, 0.0f, 1.0f},
                                       {0.05f * float(b) * float(c + 1), 0.0f, 0.0f, 0.0f}));
    return curves;
}

void BM_EvaluateAvatarLayers(benchmark::State& state)
{
    StartAnimatorObjectModel();
    std::vector<std::string> names, paths;
    for (int b = 0; b < kLayerBones; ++b)
    {
        names.push_back("B" + std::to_string(b));
        paths.push_back(b == 0 ? names.back() : paths.back() + "/" + names.back());
    }
    const LinearClip walk("Walk", RigCurves(0, paths)), run("Run", RigCurves(1, paths));
    memory::KinemorAllocator allocator(kMemAnimation);
    LayerScene scene(RuntimeAvatar::kNone, {&walk, &run}, allocator, names, false);
    if (!scene.ok)
    {
        state.SkipWithError("the scene was not bound");
        return;
    }

    // A state blending Walk and Run at 0.5 each, each animator at its own time.
    MachinePlay& play = Play();
    play.current.leaves[0] = {LeafPlay{0, 0.5f, false}, LeafPlay{1, 0.5f, false}};
    SceneRigs rigs;
    if (!rigs.Build(state, scene, kLayerRigs, 1 << 14,
                    [&](int r, AnimatorRecords&) { play.current.time = RigTime(r); }))
        return;

    // The reference's clips: the same dense samples, read directly.
    const DenseClip* dense[2] = {&walk.Muscle().m_Clip->m_DenseClip, &run.Muscle().m_Clip->m_DenseClip};
    const uint32_t curves = dense[0]->m_CurveCount;
    std::vector<float> sampled[2] = {std::vector<float>(curves), std::vector<float>(curves)};
    std::vector<float4> positions(size_t(kLayerRigs) * kLayerBones), rotations(size_t(kLayerRigs) * kLayerBones);

    RunAgainstReference(
        state,
        [&] { rigs.EvaluateAll(scene); },
        [&] {
            for (int r = 0; r < kLayerRigs; ++r)
            {
                PlainSampleRig(dense, r, sampled);
                float4* p = &positions[size_t(r) * kLayerBones];
                float4* q = &rotations[size_t(r) * kLayerBones];
                for (int b = 0; b < kLayerBones; ++b)
                {
                    const float* a = &sampled[0][size_t(b) * 3];
                    const float* c = &sampled[1][size_t(b) * 3];
                    p[b] = float4(0.5f * a[0] + 0.5f * c[0], 0.5f * a[1] + 0.5f * c[1], 0.5f * a[2] + 0.5f * c[2], 0.0f);
                }
                const size_t base = size_t(kLayerBones) * 3;
                for (int b = 0; b < kLayerBones; ++b)
                {
                    const float* a = &sampled[0][base + size_t(b) * 4];
                    const float* c = &sampled[1][base + size_t(b) * 4];
                    q[b] = PlainBlendRotationsHalf(a, c);
                }
            }
            benchmark::DoNotOptimize(positions.data());
            benchmark::DoNotOptimize(rotations.data());
            benchmark::ClobberMemory();
        },
        [&] {
            // Each rig's blended bone values against the reference's (as sums of every lane: the
            // value arrays keep their own order); both cleared afterwards.
            std::string error;
            for (int r = 0; r < kLayerRigs && error.empty(); ++r)
            {
                ValueArray& values = *rigs.rigs[size_t(r)]->output->m_DynamicValues;
                double path[2] = {0.0, 0.0}, reference[2] = {0.0, 0.0};
                for (uint32_t v = 0; v < values.m_PositionCount; ++v)
                    for (int l = 0; l < 3; ++l)
                        path[0] += values.m_PositionValues.Get()[v][l];
                for (uint32_t v = 0; v < values.m_QuaternionCount; ++v)
                    for (int l = 0; l < 4; ++l)
                        path[1] += std::fabs(values.m_QuaternionValues.Get()[v][l]);
                for (int b = 0; b < kLayerBones; ++b)
                    for (int l = 0; l < 4; ++l)
                    {
                        reference[0] += l < 3 ? positions[size_t(r) * kLayerBones + size_t(b)][l] : 0.0f;
                        reference[1] += std::fabs(rotations[size_t(r) * kLayerBones + size_t(b)][l]);
                    }
                for (int k = 0; k < 2; ++k)
                    if (std::fabs(path[k] - reference[k]) > 1e-3)
                        error = "rig " + std::to_string(r) + (k ? " rotations" : " positions") + " sum to " +
                                std::to_string(path[k]) + ", the reference's to " + std::to_string(reference[k]);
                std::fill(values.m_PositionValues.Get(), values.m_PositionValues.Get() + values.m_PositionCount,
                          float4(0.0f, 0.0f, 0.0f, 0.0f));
                std::fill(values.m_QuaternionValues.Get(), values.m_QuaternionValues.Get() + values.m_QuaternionCount,
                          float4(0.0f, 0.0f, 0.0f, 0.0f));
            }
            std::fill(positions.begin(), positions.end(), float4(0.0f, 0.0f, 0.0f, 0.0f));
            std::fill(rotations.begin(), rotations.end(), float4(0.0f, 0.0f, 0.0f, 0.0f));
            return error;
        });
}
BENCHMARK(BM_EvaluateAvatarLayers)->UseManualTime();
} // namespace
