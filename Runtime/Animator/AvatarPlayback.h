#pragma once

// The animator's recording buffer: one compacted copy of the animator memory per recorded frame
// with the frame's time, in a ring of at most 10000 slots or in a list that grows without bound,
// and the lookup of the frame for a time. Times are the recording's own clock: the first frame is
// at 0 and every further one at the cursor frame's time plus the delta handed in with it. The
// frames' blocks come from a KinemorAllocator under the owner's label. Main thread only.

#include "Runtime/Animator/Kinemor/Memory.h"
#include "Runtime/Core/Memory/MemoryLabels.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct AnimatorMemory;

class AvatarPlayback
{
public:
    static const int32_t kMaxFrameCount = 10000;

    struct Frame
    {
        void* data = nullptr; // one 16-aligned blob of the memory; null in an empty ring slot
        float time = 0.0f;
        uint32_t size = 0; // the blob's byte count
    };

    explicit AvatarPlayback(MemoryLabel label);
    virtual ~AvatarPlayback();
    AvatarPlayback(const AvatarPlayback&) = delete;
    AvatarPlayback& operator=(const AvatarPlayback&) = delete;

    // Frees every frame's data and empties the frame list; capacity and indices stay.
    void Clear();
    // A new recording: n above 0 makes a ring of min(n, 10000) empty slots (a warning above 10000),
    // n of 0 or less an unbounded list; no frame recorded.
    void Init(int32_t frameCount);
    // Stores the blob of memory as the frame after the cursor. Refused with a warning before Init,
    // and when the copy cannot be allocated (nothing changes then).
    void RecordFrame(float deltaTime, AnimatorMemory& memory);
    // The data of the last frame at or before time (the first frame below it, the last beyond it,
    // the first for NaN), which becomes the cursor; frameTime its recorded time and size its byte
    // count when given. Null when nothing is recorded.
    const AnimatorMemory* SeekFrame(float time, float& frameTime, size_t* size = nullptr);

    // -1.0 when nothing is recorded.
    float GetCursorTime() const { return TimeAt(m_CursorIndex); }
    float GetStartTime() const { return TimeAt(m_StartIndex); }
    float GetStopTime() const { return TimeAt(m_EndIndex); }

    int32_t GetFrameCapacity() const { return m_FrameCapacity; }
    int32_t GetStartIndex() const { return m_StartIndex; }
    int32_t GetEndIndex() const { return m_EndIndex; }
    int32_t GetCursorIndex() const { return m_CursorIndex; }
    const std::vector<Frame>& GetFrames() const { return m_Frames; }

private:
    float TimeAt(int32_t index) const
    {
        return m_StartIndex < 0 || index < 0 || size_t(index) >= m_Frames.size() ? -1.0f : m_Frames[index].time;
    }
    int32_t Next(int32_t index) const { return m_FrameCapacity > 0 ? (index + 1) % m_FrameCapacity : index + 1; }

    std::vector<Frame> m_Frames;
    int32_t m_FrameCapacity = -1; // -1 never initialised, 0 unbounded, else the ring size
    int32_t m_StartIndex = -1;
    int32_t m_EndIndex = -1;
    int32_t m_CursorIndex = -1;
    Kinemor::memory::KinemorAllocator m_Allocator;
};
