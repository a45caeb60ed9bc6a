// Shared read-only state under concurrent first use: the well-known value table is built once when
// eight threads ask for it together.

#include "Runtime/Animator/Kinemor/ClipSampling.h"
#include "Runtime/Animator/Kinemor/Identifiers.h"
#include "Runtime/Animator/Kinemor/Tests/ThreadStartSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace ValueSharingTests
{
TEST(KinemorValueSharing, WellKnownTableBuiltOnceAcrossThreads)
{
    std::vector<uint32_t> ids(8);
    RunThreadsTogether(8, [&](int t) { ids[t] = Kinemor::GetWellKnownValueID(43); });
    for (uint32_t id : ids)
        EXPECT_EQ(id, 0x7D7FBE84u);
    EXPECT_EQ(Kinemor::GetWellKnownValueTableBuildCount(), 1);
}
} // namespace ValueSharingTests

namespace ValueSharingTests
{
// Eight threads sample one shared clip (read-only) into memories of their own; each sees what a
// single sampler sees.
TEST(KinemorValueSharing, ThreadsSampleOneClip)
{
    const uint32_t curves = 7;
    std::vector<uint32_t> words;
    auto word = [](float f) {
        uint32_t w;
        std::memcpy(&w, &f, 4);
        return w;
    };
    for (int frame = 0; frame <= 30; ++frame)
    {
        words.push_back(word(frame / 10.0f));
        words.push_back(curves);
        for (uint32_t c = 0; c < curves; ++c)
        {
            words.push_back(c);
            for (float v : {0.5f * c, -0.25f * frame, 1.0f, float(frame + c)})
                words.push_back(word(v));
        }
    }
    std::vector<float> dense = {1, 2, 3, 4, 5, 6};
    std::vector<float> constants = {9};
    Kinemor::Clip clip;
    clip.m_StreamedClip.curveCount = curves;
    clip.m_StreamedClip.dataCount = uint32_t(words.size());
    clip.m_StreamedClip.data.Set(words.data());
    clip.m_DenseClip.m_CurveCount = 2;
    clip.m_DenseClip.m_FrameCount = 3;
    clip.m_DenseClip.m_SampleRate = 1.0f;
    clip.m_DenseClip.m_SampleArrayCount = 6;
    clip.m_DenseClip.m_SampleArray.Set(dense.data());
    clip.m_ConstantClip.dataCount = 1;
    clip.m_ConstantClip.data.Set(constants.data());
    const uint32_t total = curves + 3;

    auto run = [&](std::vector<float>& trace) {
        Kinemor::memory::KinemorAllocator allocator(kMemAnimation);
        Kinemor::ClipMemory* memory = Kinemor::CreateClipMemory(clip, total, allocator);
        Kinemor::ClipOutput* output = Kinemor::CreateClipOutput(total, allocator);
        for (int step = 0; step < 400; ++step)
        {
            const float time = (step % 97) / 30.0f;
            Kinemor::SampleClip(clip, *memory, time, *output);
            trace.insert(trace.end(), output->m_Values.Get(), output->m_Values.Get() + total);
        }
        Kinemor::DestroyClipOutput(output, allocator);
        Kinemor::DestroyClipMemory(memory, allocator);
    };
    std::vector<float> expected;
    run(expected);
    std::vector<std::vector<float>> traces(8);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] { run(traces[t]); });
    for (std::thread& thread : threads)
        thread.join();
    for (const std::vector<float>& trace : traces)
        EXPECT_EQ(trace, expected);
}
} // namespace ValueSharingTests
