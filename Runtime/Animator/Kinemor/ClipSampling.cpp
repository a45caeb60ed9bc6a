#include "Runtime/Animator/Kinemor/ClipSampling.h"

#include "Runtime/Animator/Kinemor/Math/Lanes.h"

#include <cstring>
#include <limits>

namespace Kinemor
{
namespace
{
// Words of a frame header (time, key count) and of one key (curve, a, b, c, d).
const uint32_t kFrameHeaderWords = 2;
const uint32_t kKeyWords = 5;

inline float WordToFloat(uint32_t word)
{
    float value;
    std::memcpy(&value, &word, sizeof(value));
    return value;
}

struct CacheArrays
{
    float* time;
    float* a;
    float* b;
    float* c;
    float* d;
};

inline CacheArrays GetCache(ClipMemory& memory)
{
    float* base = memory.m_StreamedCache.Get();
    const uint32_t n = memory.m_StreamedCapacity;
    return {base, base + n, base + 2 * n, base + 3 * n, base + 4 * n};
}

// Brings the cache to time: nothing for the cached time, a rewind for an earlier one, then the frames
// at or before time, each only when its header and keys lie within the stream's words.
void UpdateStreamedCache(const StreamedClip& clip, ClipMemory& memory, float time)
{
    if (time == memory.m_CachedTime)
        return;
    const CacheArrays cache = GetCache(memory);
    if (time < memory.m_CachedTime)
    {
        memory.m_CachedTime = -std::numeric_limits<float>::infinity();
        memory.m_NextFrame = 0;
        std::memset(cache.time, 0, size_t(memory.m_StreamedCapacity) * kKeyWords * sizeof(float));
    }
    const uint32_t* words = clip.data.Get();
    const uint32_t wordCount = words ? clip.dataCount : 0;
    uint32_t offset = memory.m_NextFrame;
    while (offset <= wordCount && wordCount - offset >= kFrameHeaderWords)
    {
        const float frameTime = WordToFloat(words[offset]);
        if (!(frameTime <= time))
            break;
        const uint32_t keyCount = words[offset + 1];
        const uint32_t keysLeft = (wordCount - offset - kFrameHeaderWords) / kKeyWords;
        if (keyCount > keysLeft)
            break; // a truncated frame ends the stream
        const uint32_t* key = words + offset + kFrameHeaderWords;
        const uint32_t end = offset + kFrameHeaderWords + keyCount * kKeyWords;
        if (end + kFrameHeaderWords <= wordCount)
            __builtin_prefetch(words + end);
        for (uint32_t k = 0; k < keyCount; ++k, key += kKeyWords)
        {
            const uint32_t curve = key[0];
            if (curve >= memory.m_StreamedCount)
                continue;
            cache.time[curve] = frameTime;
            cache.a[curve] = WordToFloat(key[1]);
            cache.b[curve] = WordToFloat(key[2]);
            cache.c[curve] = WordToFloat(key[3]);
            cache.d[curve] = WordToFloat(key[4]);
        }
        offset = end;
        ++memory.m_ReadFrameCount;
    }
    memory.m_NextFrame = offset;
    memory.m_CachedTime = time;
}

inline float EvaluateCached(const CacheArrays& cache, uint32_t curve, float time)
{
    const float t = time - cache.time[curve];
    return cache.d[curve] + t * (cache.c[curve] + t * (cache.b[curve] + t * cache.a[curve]));
}

// The two frames and the fraction of a dense sample; false when the clip has no usable frame.
// Times are clamped to the frame range before any conversion to an integer.
bool DenseFrames(const DenseClip& clip, float time, uint32_t& frame0, uint32_t& frame1, float& fraction)
{
    if (clip.m_CurveCount == 0 || clip.m_FrameCount <= 0 || !clip.m_SampleArray.Get())
        return false;
    uint32_t frames = static_cast<uint32_t>(clip.m_FrameCount);
    const uint32_t stored = clip.m_SampleArrayCount / clip.m_CurveCount;
    if (stored < frames)
        frames = stored;
    if (frames == 0)
        return false;
    const float last = static_cast<float>(frames - 1);
    float f = (time - clip.m_BeginTime) * clip.m_SampleRate;
    if (!(f > 0.0f)) // before the first frame, or NaN
        f = 0.0f;
    if (f >= last)
    {
        frame0 = frame1 = frames - 1;
        fraction = 0.0f;
        return true;
    }
    frame0 = static_cast<uint32_t>(f);
    fraction = f - static_cast<float>(frame0);
    frame1 = frame0 + 1;
    return true;
}

// out[k] = a[k] + r (b[k] - a[k]) over count curves of two sample rows, four curves a step (the
// release build leaves this loop scalar otherwise), each lane the same arithmetic as the tail's.
inline void LerpFrameRows(const float* a, const float* b, float r, uint32_t count, float* out)
{
    const __m128 fraction = _mm_set1_ps(r);
    uint32_t k = 0;
    for (; k + 4 <= count; k += 4)
    {
        const __m128 va = _mm_loadu_ps(a + k);
        _mm_storeu_ps(out + k, _mm_add_ps(va, _mm_mul_ps(fraction, _mm_sub_ps(_mm_loadu_ps(b + k), va))));
    }
    for (; k < count; ++k)
        out[k] = a[k] + r * (b[k] - a[k]);
}
} // namespace

ClipMemory* CreateClipMemory(const Clip& clip, uint32_t curveCount, memory::Allocator& allocator)
{
    ClipMemory* memory = memory::New<ClipMemory>(allocator);
    if (!memory)
        return nullptr;
    const uint32_t streamed = clip.m_StreamedClip.curveCount;
    const uint64_t sampled = uint64_t(streamed) + clip.m_DenseClip.m_CurveCount;
    memory->m_StreamedCount = streamed;
    memory->m_ConstantCount = curveCount > sampled ? static_cast<uint32_t>(curveCount - sampled) : 0;
    memory->m_CachedTime = -std::numeric_limits<float>::infinity();
    if (streamed > 0)
    {
        const uint64_t capacity = (uint64_t(streamed) + 3) & ~uint64_t(3);
        float* cache = capacity <= UINT32_MAX / kKeyWords
                           ? memory::NewArray<float>(allocator, size_t(capacity) * kKeyWords, 16)
                           : nullptr;
        if (!cache)
        {
            allocator.Deallocate(memory);
            return nullptr;
        }
        memory->m_StreamedCapacity = static_cast<uint32_t>(capacity);
        memory->m_StreamedCache.Set(cache);
    }
    return memory;
}

void DestroyClipMemory(ClipMemory* memory, memory::Allocator& allocator)
{
    if (!memory)
        return;
    if (memory->m_StreamedCache.Get())
        allocator.Deallocate(memory->m_StreamedCache.Get());
    allocator.Deallocate(memory);
}

ClipOutput* CreateClipOutput(uint32_t curveCount, memory::Allocator& allocator)
{
    ClipOutput* output = memory::New<ClipOutput>(allocator);
    if (!output)
        return nullptr;
    if (curveCount > 0)
    {
        float* values = memory::NewArray<float>(allocator, curveCount, 16);
        if (!values)
        {
            allocator.Deallocate(output);
            return nullptr;
        }
        output->m_Count = curveCount;
        output->m_Values.Set(values);
    }
    return output;
}

void DestroyClipOutput(ClipOutput* output, memory::Allocator& allocator)
{
    if (!output)
        return;
    if (output->m_Values.Get())
        allocator.Deallocate(output->m_Values.Get());
    allocator.Deallocate(output);
}

void SampleStreamedClip(const StreamedClip& clip, ClipMemory& memory, float time, float* output)
{
    UpdateStreamedCache(clip, memory, time);
    const CacheArrays cache = GetCache(memory);
    const uint32_t count = memory.m_StreamedCount;
    const uint32_t lanes = count & ~3u;
    typedef math::SSE2Lanes L;
    const L::V x = L::Splat(time);
    for (uint32_t i = 0; i < lanes; i += 4)
    {
        const L::V t = L::Sub(x, _mm_load_ps(cache.time + i));
        L::V v = L::Add(_mm_load_ps(cache.b + i), L::Mul(t, _mm_load_ps(cache.a + i)));
        v = L::Add(_mm_load_ps(cache.c + i), L::Mul(t, v));
        v = L::Add(_mm_load_ps(cache.d + i), L::Mul(t, v));
        _mm_storeu_ps(output + i, v);
    }
    for (uint32_t i = lanes; i < count; ++i)
        output[i] = EvaluateCached(cache, i, time);
}

void SampleStreamedClipOneByOne(const StreamedClip& clip, ClipMemory& memory, float time, float* output)
{
    UpdateStreamedCache(clip, memory, time);
    const CacheArrays cache = GetCache(memory);
    for (uint32_t i = 0; i < memory.m_StreamedCount; ++i)
        output[i] = EvaluateCached(cache, i, time);
}

float SampleStreamedClipCurve(const StreamedClip& clip, ClipMemory& memory, float time, uint32_t index)
{
    UpdateStreamedCache(clip, memory, time);
    if (index >= memory.m_StreamedCount)
        return 0.0f;
    return EvaluateCached(GetCache(memory), index, time);
}

void SampleDenseClip(const DenseClip& clip, float time, float* output)
{
    const uint32_t curves = clip.m_CurveCount;
    uint32_t frame0, frame1;
    float r;
    if (!DenseFrames(clip, time, frame0, frame1, r))
    {
        for (uint32_t k = 0; k < curves; ++k)
            output[k] = 0.0f;
        return;
    }
    LerpFrameRows(clip.m_SampleArray.Get() + size_t(frame0) * curves, clip.m_SampleArray.Get() + size_t(frame1) * curves,
                  r, curves, output);
}

float SampleDenseClipCurve(const DenseClip& clip, float time, uint32_t index)
{
    uint32_t frame0, frame1;
    float r;
    if (index >= clip.m_CurveCount || !DenseFrames(clip, time, frame0, frame1, r))
        return 0.0f;
    const float a = clip.m_SampleArray[size_t(frame0) * clip.m_CurveCount + index];
    const float b = clip.m_SampleArray[size_t(frame1) * clip.m_CurveCount + index];
    return a + r * (b - a);
}

void SampleConstantClip(const ConstantClip& clip, const ClipMemory& memory, float* output)
{
    const float* data = clip.data.Get();
    const uint32_t stored = data ? clip.dataCount : 0;
    for (uint32_t k = 0; k < memory.m_ConstantCount; ++k)
        output[k] = k < stored ? data[k] : 0.0f;
}

float SampleConstantClipCurve(const ConstantClip& clip, uint32_t index)
{
    const float* data = clip.data.Get();
    return data && index < clip.dataCount ? data[index] : 0.0f;
}

void SampleClip(const Clip& clip, ClipMemory& memory, float time, ClipOutput& output)
{
    float* out = output.m_Values.Get();
    const uint64_t streamed = memory.m_StreamedCount;
    const uint64_t dense = clip.m_DenseClip.m_CurveCount;
    if (uint64_t(output.m_Count) < streamed + dense + memory.m_ConstantCount)
        return; // an output of another clip: nothing is written past it
    if (streamed > 0)
        SampleStreamedClip(clip.m_StreamedClip, memory, time, out);
    if (dense > 0)
        SampleDenseClip(clip.m_DenseClip, time, out + streamed);
    if (memory.m_ConstantCount > 0)
        SampleConstantClip(clip.m_ConstantClip, memory, out + streamed + dense);
}

float SampleClipCurve(const Clip& clip, ClipMemory& memory, float time, uint32_t index)
{
    const uint32_t streamed = memory.m_StreamedCount;
    if (index < streamed)
        return SampleStreamedClipCurve(clip.m_StreamedClip, memory, time, index);
    const uint64_t denseIndex = uint64_t(index) - streamed;
    if (denseIndex < clip.m_DenseClip.m_CurveCount)
        return SampleDenseClipCurve(clip.m_DenseClip, time, static_cast<uint32_t>(denseIndex));
    return SampleConstantClipCurve(clip.m_ConstantClip, static_cast<uint32_t>(denseIndex - clip.m_DenseClip.m_CurveCount));
}

namespace
{
// True when indices are first, first + 1, ... and all name dense curves of the clip's curves.
inline bool ConsecutiveDenseCurves(const int32_t* indices, uint32_t count, uint64_t curves, uint32_t streamed,
                                   uint32_t denseCount)
{
    const int32_t first = indices[0];
    if (first < 0 || uint32_t(first) < streamed ||
        uint64_t(uint32_t(first) - streamed) + uint64_t(count) > uint64_t(denseCount) ||
        uint64_t(first) + uint64_t(count) > curves)
        return false;
    bool consecutive = true;
    for (uint32_t k = 1; k < count; ++k)
        consecutive &= indices[k] == first + int32_t(k);
    return consecutive;
}
} // namespace

void SampleClipCurves(const Clip& clip, ClipMemory& memory, float time, const int32_t* indices, uint32_t count,
                      float* out)
{
    const uint64_t curves = GetClipCurveCount(clip);
    const uint32_t streamed = memory.m_StreamedCount;
    const DenseClip& dense = clip.m_DenseClip;
    uint32_t frame0 = 0, frame1 = 0;
    float r = 0.0f;
    if (count > 0 && ConsecutiveDenseCurves(indices, count, curves, streamed, dense.m_CurveCount))
    {
        // Curves laid out in a row of the dense block (the root, feet and motion curves of clips made
        // in slot order): one frame search, four curves a step, the same a + r (b - a) per curve.
        if (!DenseFrames(dense, time, frame0, frame1, r))
        {
            for (uint32_t k = 0; k < count; ++k)
                out[k] = 0.0f;
            return;
        }
        const size_t first = size_t(uint32_t(indices[0]) - streamed);
        LerpFrameRows(dense.m_SampleArray.Get() + size_t(frame0) * dense.m_CurveCount + first,
                      dense.m_SampleArray.Get() + size_t(frame1) * dense.m_CurveCount + first, r, count, out);
        return;
    }
    int framesFound = -1; // -1 not looked for yet, 0 none, 1 found
    for (uint32_t k = 0; k < count; ++k)
    {
        const int32_t index = indices[k];
        if (index < 0 || uint64_t(index) >= curves)
            continue;
        if (uint32_t(index) < streamed)
        {
            out[k] = SampleStreamedClipCurve(clip.m_StreamedClip, memory, time, uint32_t(index));
            continue;
        }
        const uint64_t denseIndex = uint64_t(index) - streamed;
        if (denseIndex >= dense.m_CurveCount)
        {
            out[k] = SampleConstantClipCurve(clip.m_ConstantClip, uint32_t(denseIndex - dense.m_CurveCount));
            continue;
        }
        if (framesFound < 0)
            framesFound = DenseFrames(dense, time, frame0, frame1, r) ? 1 : 0;
        if (!framesFound)
        {
            out[k] = 0.0f;
            continue;
        }
        const float a = dense.m_SampleArray[size_t(frame0) * dense.m_CurveCount + denseIndex];
        const float b = dense.m_SampleArray[size_t(frame1) * dense.m_CurveCount + denseIndex];
        out[k] = a + r * (b - a);
    }
}
} // namespace Kinemor
