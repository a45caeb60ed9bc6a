// Clip curve sampling: the streamed cache (forward reads, rewinds, nothing read twice), dense frames
// with clamped times, the order of the three parts, the four-lane path, streams that end early or
// lie, relocation as one block, refused allocations, and nothing allocated while sampling.

#include "Runtime/Animator/Kinemor/ClipSampling.h"
#include "Runtime/Animator/Kinemor/Tests/KinemorTestSupport.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace ClipSamplingTests
{
using namespace Kinemor;
using namespace KinemorTestSupport;

struct Key
{
    uint32_t curve;
    float a, b, c, d;
};

struct Frame
{
    float time;
    std::vector<Key> keys;
};

uint32_t Word(float f)
{
    uint32_t w;
    std::memcpy(&w, &f, sizeof(w));
    return w;
}

std::vector<uint32_t> Stream(const std::vector<Frame>& frames)
{
    std::vector<uint32_t> words;
    for (const Frame& frame : frames)
    {
        words.push_back(Word(frame.time));
        words.push_back(static_cast<uint32_t>(frame.keys.size()));
        for (const Key& key : frame.keys)
        {
            words.push_back(key.curve);
            for (float f : {key.a, key.b, key.c, key.d})
                words.push_back(Word(f));
        }
    }
    return words;
}

// A clip laid out in one buffer (the record first, then its arrays), so that a byte copy of the
// buffer is a working clip anywhere.
class TestClip
{
public:
    TestClip(uint32_t streamedCurves, const std::vector<uint32_t>& stream, uint32_t denseCurves, int32_t frames,
             float rate, float begin, const std::vector<float>& samples, const std::vector<float>& constants)
        : m_Buffer(sizeof(Clip) + 64 + 4 * (stream.size() + samples.size() + constants.size()) + 64)
    {
        memory::InPlaceAllocator allocator(m_Buffer.data(), m_Buffer.size());
        Clip* clip = memory::New<Clip>(allocator);
        clip->m_StreamedClip.curveCount = streamedCurves;
        clip->m_StreamedClip.dataCount = static_cast<uint32_t>(stream.size());
        if (!stream.empty())
        {
            uint32_t* words = memory::NewArray<uint32_t>(allocator, stream.size());
            std::memcpy(words, stream.data(), stream.size() * 4);
            clip->m_StreamedClip.data.Set(words);
        }
        clip->m_DenseClip.m_CurveCount = denseCurves;
        clip->m_DenseClip.m_FrameCount = frames;
        clip->m_DenseClip.m_SampleRate = rate;
        clip->m_DenseClip.m_BeginTime = begin;
        clip->m_DenseClip.m_SampleArrayCount = static_cast<uint32_t>(samples.size());
        if (!samples.empty())
        {
            float* values = memory::NewArray<float>(allocator, samples.size());
            std::memcpy(values, samples.data(), samples.size() * 4);
            clip->m_DenseClip.m_SampleArray.Set(values);
        }
        clip->m_ConstantClip.dataCount = static_cast<uint32_t>(constants.size());
        if (!constants.empty())
        {
            float* values = memory::NewArray<float>(allocator, constants.size());
            std::memcpy(values, constants.data(), constants.size() * 4);
            clip->m_ConstantClip.data.Set(values);
        }
        EXPECT_LE(allocator.GetUsed(), m_Buffer.size());
    }

    const Clip& clip() const { return *reinterpret_cast<const Clip*>(Aligned()); }
    uint32_t curves() const { return uint32_t(GetClipCurveCount(clip())); }
    const std::vector<uint8_t>& buffer() const { return m_Buffer; }

private:
    const uint8_t* Aligned() const
    {
        const uintptr_t p = reinterpret_cast<uintptr_t>(m_Buffer.data());
        return reinterpret_cast<const uint8_t*>((p + alignof(Clip) - 1) & ~uintptr_t(alignof(Clip) - 1));
    }
    std::vector<uint8_t> m_Buffer;
};

// A memory and an output for one clip, given back to a counting allocator.
struct Sampler
{
    explicit Sampler(const TestClip& clip) : clip(clip.clip())
    {
        memory = CreateClipMemory(clip.clip(), clip.curves(), allocator);
        output = CreateClipOutput(clip.curves(), allocator);
    }
    ~Sampler()
    {
        DestroyClipOutput(output, allocator);
        DestroyClipMemory(memory, allocator);
    }
    std::vector<float> Sample(float time)
    {
        SampleClip(clip, *memory, time, *output);
        return std::vector<float>(output->m_Values.Get(), output->m_Values.Get() + output->m_Count);
    }
    CountingAllocator allocator;
    const Clip& clip;
    ClipMemory* memory = nullptr;
    ClipOutput* output = nullptr;
};

// Three streamed curves keyed at 0, 0.4 and 0.6 (curve 2 only from 0.4), a last frame at 100.
std::vector<uint32_t> ThreeCurveStream()
{
    return Stream({{0.0f, {{0, 1, 0, 0, 1}, {1, 0, 2, 0, 0}}},
                   {0.4f, {{2, 0, 0, 3, 1}, {0, 0, 0, 1, 5}}},
                   {0.6f, {{1, -1, 1, 1, 2}}},
                   {100.0f, {{0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, {2, 0, 0, 0, 0}}}});
}

TEST(KinemorClipSampling, StreamedRewindsAndReadsNothingTwice)
{
    const TestClip clip(3, ThreeCurveStream(), 0, 0, 0, 0, {}, {});
    Sampler shared(clip);
    for (float time : {0.5f, 0.7f, 0.2f})
    {
        Sampler fresh(clip);
        const std::vector<float> expected = fresh.Sample(time);
        EXPECT_EQ(shared.Sample(time), expected) << time;
    }
    // At 0.2: curve 0 from the key at 0 (t³ + 1), curve 1 (2t²), curve 2 has no key yet.
    const std::vector<float> at02 = shared.Sample(0.2f);
    EXPECT_NEAR(at02[0], 1.008f, 1e-6f);
    EXPECT_NEAR(at02[1], 0.08f, 1e-6f);
    EXPECT_EQ(at02[2], 0.0f);
    const uint64_t reads = shared.memory->m_ReadFrameCount;
    EXPECT_EQ(shared.Sample(0.2f), at02);
    EXPECT_EQ(shared.memory->m_ReadFrameCount, reads);
    // At 0.5: curve 0 from its key at 0.4 (t + 5), curve 2 (3t + 1).
    const std::vector<float> at05 = shared.Sample(0.5f);
    EXPECT_NEAR(at05[0], 5.1f, 1e-6f);
    EXPECT_NEAR(at05[2], 1.3f, 1e-6f);
    EXPECT_EQ(SampleClipCurve(clip.clip(), *shared.memory, 0.5f, 2), at05[2]);
}

struct DenseCase
{
    float time;
    float expected; // curve 1 of frames valued 10·frame + curve
};

class KinemorDenseClip : public ::testing::TestWithParam<DenseCase>
{
};

TEST_P(KinemorDenseClip, FramesAndClampedTimes)
{
    std::vector<float> samples;
    for (int frame = 0; frame < 5; ++frame)
        for (int curve = 0; curve < 2; ++curve)
            samples.push_back(10.0f * frame + curve);
    const TestClip clip(0, {}, 2, 5, 10.0f, 1.0f, samples, {});
    Sampler sampler(clip);
    const std::vector<float> out = sampler.Sample(GetParam().time);
    EXPECT_FLOAT_EQ(out[1], GetParam().expected);
    EXPECT_FLOAT_EQ(out[0], GetParam().expected - 1.0f);
    EXPECT_FLOAT_EQ(SampleClipCurve(clip.clip(), *sampler.memory, GetParam().time, 1), GetParam().expected);
}

const float kInf = std::numeric_limits<float>::infinity();
INSTANTIATE_TEST_SUITE_P(Times, KinemorDenseClip,
                         ::testing::Values(DenseCase{1.25f, 26.0f}, DenseCase{0.0f, 1.0f}, DenseCase{9.0f, 41.0f},
                                           DenseCase{0.95f, 1.0f}, DenseCase{1.0f, 1.0f}, DenseCase{1.4f, 41.0f},
                                           DenseCase{std::nanf(""), 1.0f}, DenseCase{kInf, 41.0f},
                                           DenseCase{-kInf, 1.0f}, DenseCase{1e30f, 41.0f},
                                           DenseCase{-1e30f, 1.0f}));

TEST(KinemorClipSampling, DenseWithoutFramesWritesZeros)
{
    const TestClip noFrames(0, {}, 3, 0, 10.0f, 0.0f, {}, {});
    Sampler sampler(noFrames);
    sampler.output->m_Values[0] = 7;
    EXPECT_EQ(sampler.Sample(0.5f), std::vector<float>(3, 0.0f));
    // Fewer stored samples than the frame count claims: only the stored frames are read.
    const TestClip short_(0, {}, 2, 5, 10.0f, 0.0f, {1, 2, 3, 4}, {});
    Sampler shortSampler(short_);
    EXPECT_EQ(shortSampler.Sample(10.0f), (std::vector<float>{3, 4}));
}

TEST(KinemorClipSampling, PartsInOrder)
{
    const std::vector<uint32_t> stream = Stream({{0.0f, {{0, 0, 0, 0, 1}, {1, 0, 0, 0, 2}}}, {100.0f, {}}});
    const TestClip clip(2, stream, 3, 2, 1.0f, 0.0f, {3, 4, 5, 13, 14, 15}, {6});
    ASSERT_EQ(clip.curves(), 6u);
    Sampler sampler(clip);
    EXPECT_EQ(sampler.Sample(0.0f), (std::vector<float>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(sampler.Sample(0.5f), (std::vector<float>{1, 2, 8, 9, 10, 6}));
    EXPECT_EQ(SampleClipCurve(clip.clip(), *sampler.memory, 0.5f, 5), 6.0f);
    EXPECT_EQ(SampleClipCurve(clip.clip(), *sampler.memory, 0.5f, 1), 2.0f);
    EXPECT_EQ(SampleClipCurve(clip.clip(), *sampler.memory, 0.5f, 3), 9.0f);
}

// A stream of random cubics for curves curves, one frame every 1/30 s with keys for a random subset.
std::vector<uint32_t> RandomStream(std::mt19937& rng, uint32_t curves, float length)
{
    std::uniform_real_distribution<float> coefficient(-2.0f, 2.0f);
    std::bernoulli_distribution keyed(0.3);
    std::vector<Frame> frames;
    for (float time = 0.0f; time <= length; time += 1.0f / 30.0f)
    {
        Frame frame{time, {}};
        for (uint32_t curve = 0; curve < curves; ++curve)
        {
            if (time == 0.0f || keyed(rng))
                frame.keys.push_back({curve, coefficient(rng), coefficient(rng), coefficient(rng), coefficient(rng)});
        }
        frames.push_back(frame);
    }
    frames.push_back({length + 1000.0f, {}});
    return Stream(frames);
}

TEST(KinemorClipSampling, FourLanePathEqualsOneByOne)
{
    std::mt19937 rng(1780);
    const TestClip clip(101, RandomStream(rng, 101, 2.0f), 0, 0, 0, 0, {}, {});
    Sampler lanes(clip), single(clip);
    std::vector<float> one(101);
    for (float time = 0.0f; time < 2.0f; time += 0.07f)
    {
        const std::vector<float> four = lanes.Sample(time);
        SampleStreamedClipOneByOne(clip.clip().m_StreamedClip, *single.memory, time, one.data());
        ASSERT_EQ(four, one) << time;
    }
}

TEST(KinemorClipSampling, StreamStopsAtItsEnd)
{
    // A frame whose keys run past the words ends the read; the cache keeps what it had.
    std::vector<uint32_t> words = Stream({{0.0f, {{0, 0, 0, 0, 1}}}, {0.5f, {{0, 0, 0, 0, 2}, {0, 0, 0, 0, 3}}}});
    words.resize(words.size() - 3);
    const TestClip truncated(1, words, 0, 0, 0, 0, {}, {});
    Sampler sampler(truncated);
    EXPECT_EQ(sampler.Sample(10.0f), std::vector<float>{1.0f});
    EXPECT_EQ(sampler.memory->m_ReadFrameCount, 1u);
    // A key for a curve outside the streamed curves is skipped; the others of its frame are read.
    const TestClip wrongCurve(1, Stream({{0.0f, {{5, 0, 0, 0, 9}, {0, 0, 0, 0, 4}}}}), 0, 0, 0, 0, {}, {});
    Sampler wrong(wrongCurve);
    EXPECT_EQ(wrong.Sample(1.0f), std::vector<float>{4.0f});
}

TEST(KinemorClipSampling, DamagedStreamsReadOnlyTheirWords)
{
    std::mt19937 rng(17800);
    const std::vector<uint32_t> good = RandomStream(rng, 3, 0.5f);
    std::uniform_int_distribution<uint32_t> anyWord;
    for (int n = 0; n < 100000; ++n)
    {
        std::vector<uint32_t> words = good;
        switch (n % 3)
        {
            case 0: words.resize(anyWord(rng) % (good.size() + 1)); break;
            case 1:
                for (int flips = 0; flips < 4; ++flips)
                    words[anyWord(rng) % words.size()] ^= 1u << (anyWord(rng) % 32);
                break;
            default:
                words.resize(anyWord(rng) % 40);
                for (uint32_t& w : words)
                    w = (anyWord(rng) % 4 == 0) ? anyWord(rng) % 8 : anyWord(rng);
                break;
        }
        // The stream in an allocation of its words exactly, so that a read past them is caught.
        const TestClip clip(3, {}, 0, 0, 0, 0, {}, {});
        std::unique_ptr<uint32_t[]> exact(new uint32_t[words.size() + (words.empty() ? 1 : 0)]);
        std::copy(words.begin(), words.end(), exact.get());
        StreamedClip& streamed = const_cast<StreamedClip&>(clip.clip().m_StreamedClip);
        streamed.dataCount = static_cast<uint32_t>(words.size());
        streamed.data.Set(words.empty() ? nullptr : exact.get());
        Sampler sampler(clip);
        for (float time : {0.1f, 0.3f, 1e30f, 0.2f})
        {
            const std::vector<float> out = sampler.Sample(time);
            ASSERT_EQ(out.size(), 3u);
        }
    }
}

TEST(KinemorClipSampling, RelocatedClipSamplesBitwiseEqual)
{
    std::mt19937 rng(178000);
    std::vector<float> samples(3 * 20);
    for (float& s : samples)
        s = std::uniform_real_distribution<float>(-5, 5)(rng);
    const TestClip clip(9, RandomStream(rng, 9, 1.0f), 3, 20, 20.0f, 0.0f, samples, {1.5f, -2.5f});
    std::vector<uint8_t> distant(clip.buffer().size() + (1u << 24));
    uint8_t* copy = distant.data() + (1u << 24);
    const size_t shift = reinterpret_cast<const uint8_t*>(&clip.clip()) - clip.buffer().data();
    copy += (16 - (reinterpret_cast<uintptr_t>(copy) + shift) % 16) % 16;
    std::memcpy(copy, clip.buffer().data(), clip.buffer().size());
    const Clip& moved = *reinterpret_cast<const Clip*>(copy + shift);
    Sampler original(clip);
    CountingAllocator allocator;
    ClipMemory* memory = CreateClipMemory(moved, clip.curves(), allocator);
    ClipOutput* output = CreateClipOutput(clip.curves(), allocator);
    for (float time = 0.0f; time < 1.2f; time += 1.0f / 60.0f)
    {
        const std::vector<float> expected = original.Sample(time);
        SampleClip(moved, *memory, time, *output);
        ASSERT_EQ(std::memcmp(output->m_Values.Get(), expected.data(), expected.size() * 4), 0) << time;
    }
    DestroyClipOutput(output, allocator);
    DestroyClipMemory(memory, allocator);
}

TEST(KinemorClipSampling, RefusedAllocationsGiveNullAndKeepNothing)
{
    const TestClip clip(3, ThreeCurveStream(), 0, 0, 0, 0, {}, {2.0f});
    for (int failAt = 0; failAt < 2; ++failAt)
    {
        CountingAllocator allocator(failAt);
        EXPECT_EQ(CreateClipMemory(clip.clip(), clip.curves(), allocator), nullptr);
        EXPECT_EQ(CreateClipOutput(4, allocator), nullptr);
    }
}

TEST(KinemorClipSampling, SamplingAllocatesNothing)
{
    std::mt19937 rng(1781);
    const TestClip clip(10, RandomStream(rng, 10, 1.0f), 2, 4, 4.0f, 0.0f, {1, 2, 3, 4, 5, 6, 7, 8}, {3});
    Sampler sampler(clip);
    const int allocations = sampler.allocator.allocations;
    GetMemoryManager().SetLiveAllocationCounting(true);
    std::array<int64_t, kMemLabelCount + 1> before;
    for (int label = 0; label <= kMemLabelCount; ++label)
        before[label] = GetMemoryManager().GetLiveAllocationCount(static_cast<MemoryLabel>(label));
    for (float time : {0.1f, 0.5f, 0.2f, 0.9f})
    {
        SampleClip(sampler.clip, *sampler.memory, time, *sampler.output);
        SampleClipCurve(sampler.clip, *sampler.memory, time, 11);
    }
    for (int label = 0; label <= kMemLabelCount; ++label)
        EXPECT_EQ(GetMemoryManager().GetLiveAllocationCount(static_cast<MemoryLabel>(label)), before[label]) << label;
    GetMemoryManager().SetLiveAllocationCounting(false);
    EXPECT_EQ(sampler.allocator.allocations, allocations);
}
} // namespace ClipSamplingTests
