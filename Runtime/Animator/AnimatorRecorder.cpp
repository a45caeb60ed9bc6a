// The animator's recorder: compaction of the live memory into one block, the recording modes, the
// frame step of the post pass and the seek that rewrites the memory with a recorded frame.

#include "Runtime/Animator/Animator.h"
#include "Runtime/Animator/AnimatorMemoryBlob.h"


void Animator::CompactAnimatorMemory()
{
    AnimatorEvaluationState& state = m_EvaluationState;
    if (::CompactAnimatorMemory(state.m_Memory, state.m_ControllerMemory, state.m_CompactedMemorySize, m_Allocator))
        OnMemoryBlockChanged();
}

void Animator::OnMemoryBlockChanged()
{
    // The parameter setters keep the parameter values at hand; they live inside the block now.
    if (m_ParameterValues)
        m_ParameterValues = m_EvaluationState.m_ControllerMemory ? m_EvaluationState.m_ControllerMemory->m_Values.Get()
                                                                 : nullptr;
}

void Animator::StartRecording(int frameCount)
{
    if (!m_EvaluationState.m_Memory)
        return;
    CompactAnimatorMemory();
    if (m_RecorderMode == kRecorderPlayback)
        return;
    m_Recorder.Init(frameCount);
    m_RecorderMode = kRecorderRecording;
}

void Animator::StopRecording() { m_RecorderMode = kRecorderOff; }

void Animator::StartPlayback()
{
    if (m_RecorderMode != kRecorderRecording)
        m_RecorderMode = kRecorderPlayback;
}

void Animator::StopPlayback() { m_RecorderMode = kRecorderOff; }

float Animator::GetPlaybackTime() const { return m_RecorderMode == kRecorderPlayback ? m_PlaybackTime : -1.0f; }

void Animator::SetPlaybackTime(float time)
{
    if (m_RecorderMode == kRecorderPlayback)
        SeekPlayback(time);
}

void Animator::RecordFrame(float deltaTime)
{
    if (m_RecorderMode != kRecorderRecording || m_Speed < 0.0f || !m_EvaluationState.m_Memory)
        return;
    m_Recorder.RecordFrame(deltaTime * m_Speed, *m_EvaluationState.m_Memory);
    // A later negative speed replays backwards from the newest frame.
    m_PlaybackTime = m_Recorder.GetCursorTime();
}

void Animator::SeekPlayback(float time)
{
    AnimatorEvaluationState& state = m_EvaluationState;
    float frameTime = 0.0f;
    size_t frameSize = 0;
    const AnimatorMemory* frame = m_Recorder.SeekFrame(time, frameTime, &frameSize);
    if (frame)
        CompactAnimatorMemory();
    // Without a frame, or when a larger frame's block is refused, the memory stays as it was.
    if (!frame || !RewriteAnimatorMemory(state.m_Memory, state.m_ControllerMemory, state.m_CompactedMemorySize,
                                         *frame, frameSize, m_Allocator))
    {
        m_PendingPlaybackDelta = 0.0f;
        m_PlaybackTime = 0.0f;
        return;
    }
    OnMemoryBlockChanged();
    m_PlaybackTime = time;
    m_PendingPlaybackDelta = time - frameTime;
}
