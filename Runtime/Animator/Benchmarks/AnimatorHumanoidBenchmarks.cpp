// The humanoid layer pass against a plain reference run in the same process:
//  - BM_EvaluateHumanoidLayers: the layer pass of 100 human animators (a one-layer controller),
//    layer 0 playing a state that blends two humanoid clips 50:50, each clip with its 134 slots
//    bound (motion, body root, goals, body and finger muscles), against a plain loop sampling the
//    same dense curves of both clips at the same times and filling the same pose records (root,
//    four goals, muscles; rotations sign-aligned and normalised) with the same weights (bound 2).
//    The layer's body mask is the full one a built base layer has.
// Run with --benchmark_filter=EvaluateHumanoidLayers.

#include "Runtime/Animator/Benchmarks/AnimatorBenchmarkSupport.h"
#include "Runtime/Animator/Benchmarks/LayerBenchmarkSupport.h"
#include "Runtime/Animator/Kinemor/Benchmarks/Animation/AnimationBenchmarkSupport.h"
#include "Runtime/Animator/Kinemor/HumanPose.h"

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

const int kHumanoidRigs = 100;
const int kHumanoidSlots = 134;

// Slot k of clip c: a line whose rotation w lanes stay near 1 and whose other values move slowly.
std::vector<LinearCurve> HumanoidCurves(int c)
{
    std::vector<LinearCurve> curves;
    for (int k = 0; k < kHumanoidSlots; ++k)
    {
        const bool w = k == 6 || k == 13 || (k >= 14 && k < 42 && (k - 14) % 7 == 6);
        const float start = w ? 1.0f : (k == 8 ? 0.9f : 0.01f * float(k % 7));
        curves.push_back(LinearCurve{MakeBinding(95, 0, 0x4E000000u + uint32_t(k), 8), {start},
                                     {w ? 0.0f : 0.02f * float(c + 1)}, k});
    }
    return curves;
}

void BM_EvaluateHumanoidLayers(benchmark::State& state)
{
    StartAnimatorObjectModel();
    const LinearClip walk("Walk", HumanoidCurves(0)), run("Run", HumanoidCurves(1));
    memory::KinemorAllocator allocator(kMemAnimation);
    LayerScene scene(RuntimeAvatar::kHuman, {&walk, &run}, allocator, {"Hips", "Spine"}, false);
    if (!scene.ok)
    {
        state.SkipWithError("the scene was not bound");
        return;
    }
    // The base layer of a built controller selects the whole body: the pass lays the blended pose
    // on the output poses, as the reference fills its pose records (without the mask it would clear
    // them and blend no motion).
    FullHumanPoseMask(scene.Layer(0).m_BodyMask);
    MachinePlay& play = Play();
    play.current.leaves[0] = {LeafPlay{0, 0.5f, false}, LeafPlay{1, 0.5f, false}};
    SceneRigs rigs;
    if (!rigs.Build(state, scene, kHumanoidRigs, 1 << 15, [&](int r, AnimatorRecords& records) {
            records.input->m_DeltaTime = 0.02f;
            play.current.time = RigTime(r);
        }))
        return;

    const DenseClip* dense[2] = {&walk.Muscle().m_Clip->m_DenseClip, &run.Muscle().m_Clip->m_DenseClip};
    std::vector<float> sampled[2] = {std::vector<float>(kHumanoidSlots), std::vector<float>(kHumanoidSlots)};
    std::vector<HumanPose> poses(kHumanoidRigs);
    auto blendX = [](const float* a, const float* c, xform& out) {
        out.t = float4(0.5f * (a[0] + c[0]), 0.5f * (a[1] + c[1]), 0.5f * (a[2] + c[2]), 0.0f);
        out.q = PlainBlendRotationsHalf(a + 3, c + 3);
    };

    RunAgainstReference(
        state,
        [&] { rigs.EvaluateAll(scene); },
        [&] {
            for (int r = 0; r < kHumanoidRigs; ++r)
            {
                PlainSampleRig(dense, r, sampled);
                const float* a = sampled[0].data();
                const float* c = sampled[1].data();
                HumanPose& pose = poses[size_t(r)];
                blendX(a + 7, c + 7, pose.m_RootX);
                for (int g = 0; g < 4; ++g)
                    blendX(a + 14 + 7 * g, c + 14 + 7 * g, pose.m_GoalArray[g].m_X);
                for (int m = 0; m < 52; ++m)
                    pose.m_DoFArray[m] = 0.5f * a[42 + m] + 0.5f * c[42 + m];
                for (int m = 0; m < 20; ++m)
                {
                    pose.m_LeftHandPose.m_DoFArray[m] = 0.5f * a[94 + m] + 0.5f * c[94 + m];
                    pose.m_RightHandPose.m_DoFArray[m] = 0.5f * a[114 + m] + 0.5f * c[114 + m];
                }
            }
            benchmark::DoNotOptimize(poses.data());
            benchmark::ClobberMemory();
        },
        [&] {
            // Each rig's blended muscles against the reference's; both cleared afterwards.
            std::string error;
            for (int r = 0; r < kHumanoidRigs; ++r)
            {
                HumanPose& out = *rigs.rigs[size_t(r)]->output->m_HumanPose;
                HumanPose& want = poses[size_t(r)];
                for (int m = 0; m < 52; ++m)
                {
                    if (error.empty() && std::fabs(out.m_DoFArray[m] - want.m_DoFArray[m]) > 1e-4f)
                        error = "rig " + std::to_string(r) + " muscle " + std::to_string(m) + " differs from the reference's";
                    out.m_DoFArray[m] = want.m_DoFArray[m] = -100.0f;
                }
            }
            return error;
        });
}
BENCHMARK(BM_EvaluateHumanoidLayers)->UseManualTime();
} // namespace
