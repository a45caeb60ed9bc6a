#pragma once

// The shared set-up of the layer pass rows: many animators' records over one layer scene, each in
// its own block and evaluated once, and the plain dense-clip sampling their references run.

#include "Runtime/Animator/Kinemor/MuscleClip.h"
#include "Runtime/Animator/Tests/LayerTestSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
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
} // namespace LayerTestSupport
