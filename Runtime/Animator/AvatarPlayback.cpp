#include "Runtime/Animator/AvatarPlayback.h"

#include "Runtime/Animator/AnimatorMemoryBlob.h"
#include "Runtime/Core/Log/LogAssert.h"

#include <cstring>

AvatarPlayback::AvatarPlayback(MemoryLabel label) : m_Allocator(label) {}

AvatarPlayback::~AvatarPlayback() { Clear(); }

void AvatarPlayback::Clear()
{
    for (Frame& frame : m_Frames)
        m_Allocator.Deallocate(frame.data);
    m_Frames.clear();
    m_Frames.shrink_to_fit();
}

void AvatarPlayback::Init(int32_t frameCount)
{
    Clear();
    if (frameCount > 0)
    {
        if (frameCount > kMaxFrameCount)
        {
            VOREL_WARNING("Could not allocate requested frameCount for Animator Recording. 10000 frames where "
                          "allocated.");
            frameCount = kMaxFrameCount;
        }
        m_Frames.resize(size_t(frameCount));
        m_FrameCapacity = frameCount;
    }
    else
        m_FrameCapacity = 0;
    m_StartIndex = m_EndIndex = m_CursorIndex = -1;
}

void AvatarPlayback::RecordFrame(float deltaTime, AnimatorMemory& memory)
{
    void* data = nullptr;
    size_t size = 0;
    if (m_FrameCapacity >= 0)
        data = CompactAnimatorMemoryTree(memory, m_Allocator, size);
    if (!data)
    {
        VOREL_WARNING("Could not record Animator. Frame allocation has failed.");
        return;
    }
    // A Clear without a new Init left the indices naming frames that are gone: start again.
    if (m_FrameCapacity > 0 && m_Frames.size() != size_t(m_FrameCapacity))
        m_Frames.resize(size_t(m_FrameCapacity));
    if (m_CursorIndex < 0 || size_t(m_CursorIndex) >= m_Frames.size() || !m_Frames[m_CursorIndex].data)
        m_StartIndex = m_EndIndex = m_CursorIndex = -1;
    const float time = m_StartIndex == -1 ? 0.0f : m_Frames[m_CursorIndex].time + deltaTime;
    const int32_t slot = m_CursorIndex + 1 == 0 ? 0 : Next(m_CursorIndex);
    if (m_StartIndex == -1 || slot == m_StartIndex)
        m_StartIndex = m_StartIndex == -1 ? 0 : Next(m_StartIndex);
    m_CursorIndex = m_EndIndex = slot;
    Frame frame;
    frame.data = data;
    frame.time = time;
    frame.size = uint32_t(size);
    if (m_FrameCapacity == 0)
    {
        // After a backwards seek the frames past the cursor are no longer part of the recording:
        // they go, so that the new frame lies in the slot the cursor and end index name.
        for (size_t i = size_t(slot); i < m_Frames.size(); ++i)
            m_Allocator.Deallocate(m_Frames[i].data);
        m_Frames.resize(size_t(slot));
        m_Frames.push_back(frame);
    }
    else
    {
        m_Allocator.Deallocate(m_Frames[slot].data);
        m_Frames[slot] = frame;
    }
}

const AnimatorMemory* AvatarPlayback::SeekFrame(float time, float& frameTime, size_t* size)
{
    if (m_StartIndex == -1 || size_t(m_StartIndex) >= m_Frames.size() || size_t(m_EndIndex) >= m_Frames.size() ||
        !m_Frames[m_StartIndex].data)
        return nullptr;
    // Frames lie in time order (every delta recorded is 0 or more) from the start to the end index:
    // a binary search over that walk finds the last frame at or before the time. A NaN time
    // compares false and so stays at the start frame.
    const int32_t capacity = m_FrameCapacity > 0 ? m_FrameCapacity : int32_t(m_Frames.size());
    const int32_t count = (m_EndIndex - m_StartIndex + capacity) % capacity + 1;
    auto slot = [&](int32_t k) { return m_FrameCapacity > 0 ? (m_StartIndex + k) % m_FrameCapacity : m_StartIndex + k; };
    int32_t low = 0, high = count; // the first walk position whose frame lies after the time
    while (low < high)
    {
        const int32_t middle = low + (high - low) / 2;
        const Frame& frame = m_Frames[slot(middle)];
        if (frame.data && frame.time <= time)
            low = middle + 1;
        else
            high = middle;
    }
    const int32_t result = slot(low > 0 ? low - 1 : 0);
    m_CursorIndex = result;
    frameTime = m_Frames[result].time;
    if (size)
        *size = m_Frames[result].size;
    return static_cast<const AnimatorMemory*>(m_Frames[result].data);
}
