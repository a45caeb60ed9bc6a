#pragma once

// Sampling of a clip's curves into a flat array of floats, one per curve: the streamed curves
// (piecewise cubics read forward from a key stream through a per-animator cache), then the dense
// curves (uniform frames, linear between two), then the constant curves. The clip is read-only and
// may be shared by any number of jobs; a ClipMemory and a ClipOutput belong to one animator's use
// of one clip. Sampling allocates nothing and reports no errors: a stream is read only within its
// word count, a key for a curve outside the streamed curves is skipped, and any time (NaN and
// infinities too) gives defined frames.

#include "Runtime/Animator/Kinemor/Memory.h"
#include "Runtime/Animator/Kinemor/MuscleClip.h"
#include "Runtime/Core/Containers/OffsetPtr.h"

#include <cstdint>

namespace Kinemor
{
// The streamed cache and the clip's part counts. The cache holds, per streamed curve, the time and
// the four coefficients of the latest key at or before the cached time, as five arrays of
// m_StreamedCapacity floats (the curve count rounded up to four, 16-byte aligned) for the four-lane
// evaluation.
struct ClipMemory
{
    uint32_t m_StreamedCount = 0;
    uint32_t m_StreamedCapacity = 0;
    OffsetPtr<float> m_StreamedCache; // times, then a, b, c and d: 5 × m_StreamedCapacity floats
    float m_CachedTime = 0.0f;        // -infinity until the first read
    uint32_t m_NextFrame = 0;         // the word offset of the first frame not yet read
    uint32_t m_ConstantCount = 0;
    uint64_t m_ReadFrameCount = 0;    // frames read since creation (how far the reads went)
};

struct ClipOutput
{
    uint32_t m_Count = 0;
    OffsetPtr<float> m_Values;
};

// The memory for sampling clip, whose curves number curveCount in all (the constant curves are the
// rest after the streamed and dense ones). Null when the allocator refuses (nothing kept).
ClipMemory* CreateClipMemory(const Clip& clip, uint32_t curveCount, memory::Allocator& allocator);
void DestroyClipMemory(ClipMemory* memory, memory::Allocator& allocator);
// curveCount values, 0 initially. Null when the allocator refuses (nothing kept).
ClipOutput* CreateClipOutput(uint32_t curveCount, memory::Allocator& allocator);
void DestroyClipOutput(ClipOutput* output, memory::Allocator& allocator);

// Every curve at time into output (at most its count): streamed, dense, constant.
void SampleClip(const Clip& clip, ClipMemory& memory, float time, ClipOutput& output);
// Curve index at time (a streamed curve updates the cache as a full sample does).
float SampleClipCurve(const Clip& clip, ClipMemory& memory, float time, uint32_t index);
// Curves indices[0 .. count) at one time into out[0 .. count), each the value SampleClipCurve gives
// (streamed curves in index order, the dense frames found once); an index below 0 or past the
// clip's curves leaves its out value as it was.
void SampleClipCurves(const Clip& clip, ClipMemory& memory, float time, const int32_t* indices, uint32_t count,
                      float* out);

// The parts on their own: the streamed values into output[0 .. streamed count), the dense values into
// output[0 .. m_CurveCount), the constant values into output[0 .. memory's constant count).
void SampleStreamedClip(const StreamedClip& clip, ClipMemory& memory, float time, float* output);
float SampleStreamedClipCurve(const StreamedClip& clip, ClipMemory& memory, float time, uint32_t index);
// The same values one curve at a time (the four-lane path's reference).
void SampleStreamedClipOneByOne(const StreamedClip& clip, ClipMemory& memory, float time, float* output);
void SampleDenseClip(const DenseClip& clip, float time, float* output);
float SampleDenseClipCurve(const DenseClip& clip, float time, uint32_t index);
void SampleConstantClip(const ConstantClip& clip, const ClipMemory& memory, float* output);
float SampleConstantClipCurve(const ConstantClip& clip, uint32_t index);
} // namespace Kinemor
