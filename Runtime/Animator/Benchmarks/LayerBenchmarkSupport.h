#pragma once

// The shared set-up of the layer pass rows: many animators' records over one layer scene, each in
// its own block and evaluated once, and the plain dense-clip sampling their references run.

#include "Runtime/Animator/Kinemor/MuscleClip.h"
#include "Runtime/Animator/Tests/LayerTestSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace LayerTestSupport
{
// The normalised time rig r plays at: every animator at its own time.
inline float RigTime(int rig)
{
    return 0.1f + 0.007f * float(rig);
}

// The records of `count` animators of one scene; the blocks outlive the records they hold.
struct SceneRigs
{
    std::vector<std::unique_ptr<Kinemor::memory::ChainedAllocator>> blocks;
    std::vector<std::unique_ptr<AnimatorRecords>> rigs;

    // Each rig gets a block of blockBytes, then prepare(rig index, records) and one frame. False
    // (the row skipped with an error) when a rig's records are refused.
    template<class Prepare>
    bool Build(benchmark::State& state, const LayerScene& scene, int count, size_t blockBytes, Prepare prepare)
    {
        for (int r = 0; r < count; ++r)
        {
            blocks.emplace_back(new Kinemor::memory::ChainedAllocator(blockBytes));
            rigs.push_back(scene.NewRecords(*blocks.back()));
            if (!rigs.back())
            {
                state.SkipWithError("an animator's records were refused");
                return false;
            }
            prepare(r, *rigs.back());
            scene.Frame(*rigs.back());
        }
        return true;
    }

    // The path of the rows: the layer pass of every rig.
    void EvaluateAll(const LayerScene& scene)
    {
        for (std::unique_ptr<AnimatorRecords>& r : rigs)
            EvaluateAvatarLayers(*scene.constant, *r->input, *r->output, *r->memory, *r->scratch, *r->state);
        benchmark::ClobberMemory();
    }

    ~SceneRigs() { rigs.clear(); }
};

// Every curve of a dense clip at `time`, linear between its two frames, clamped to the first and
// last frame: the references' sampler.
inline void PlainSampleDense(const Kinemor::DenseClip& clip, float time, float* out)
{
    const float f = std::max(0.0f, (time - clip.m_BeginTime) * clip.m_SampleRate);
    const uint32_t last = uint32_t(clip.m_FrameCount - 1);
    const uint32_t f0 = std::min(uint32_t(f), last), f1 = std::min(f0 + 1, last);
    const float t = f - float(f0);
    const float* a = clip.m_SampleArray.Get() + size_t(f0) * clip.m_CurveCount;
    const float* b = clip.m_SampleArray.Get() + size_t(f1) * clip.m_CurveCount;
    for (uint32_t k = 0; k < clip.m_CurveCount; ++k)
        out[k] = a[k] + t * (b[k] - a[k]);
}
// Both clips sampled at rig r's clip time (its normalised time over the 2 s clips).
inline void PlainSampleRig(const Kinemor::DenseClip* const (&clips)[2], int rig, std::vector<float> (&sampled)[2])
{
    const float time = 2.0f * RigTime(rig);
    PlainSampleDense(*clips[0], time, sampled[0].data());
    PlainSampleDense(*clips[1], time, sampled[1].data());
}

// The rotations a and c (x, y, z, w) blended 50:50 with c's sign aligned to a's, normalised.
inline Kinemor::float4 PlainBlendRotationsHalf(const float* a, const float* c)
{
    const float sign = a[0] * c[0] + a[1] * c[1] + a[2] * c[2] + a[3] * c[3] < 0.0f ? -0.5f : 0.5f;
    float v[4];
    for (int k = 0; k < 4; ++k)
        v[k] = 0.5f * a[k] + sign * c[k];
    const float inverse = 1.0f / std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2] + v[3] * v[3]);
    return Kinemor::float4(v[0] * inverse, v[1] * inverse, v[2] * inverse, v[3] * inverse);
}
} // namespace LayerTestSupport
