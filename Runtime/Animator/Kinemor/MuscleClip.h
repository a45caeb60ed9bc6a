#pragma once

// The muscle clip: the precompiled, read-only form of an animation clip that the animator plays.
// Its curves are packed into a Clip (a streamed, a dense and a constant block, and the binding of
// every curve value to a runtime value); around it sit the clip's time range, loop and root-motion
// settings, reference transforms, a pose record and the table that tells which curve value drives
// which humanoid value. A relocatable blob: every record is reached through offset pointers and
// lives in the owning clip's ChainedAllocator, read in place by the evaluation jobs.
//
// The stored form is the visitor-generic Transfer below. The clip's transfers go through
// TransferRead / TransferWrite with its allocator, which new records are created from: a null
// m_Clip or m_Binding receives a default record (kept linked after a write too), every array is
// replaced by new storage (the old one goes with the allocator's next reset). After a read, index
// entries that name no curve value become -1 (one warning per constant).

#include "Runtime/Animator/Kinemor/HumanPose.h"
#include "Runtime/Animator/Kinemor/Math/Xform.h"
#include "Runtime/Animator/Kinemor/Memory.h"
#include "Runtime/Animator/Kinemor/ValueArray.h"
#include "Runtime/Core/Containers/OffsetPtr.h"

#include <cstddef>
#include <cstdint>

namespace Kinemor
{
// Humanoid values by index: 0-2 motion translation, 3-6 motion rotation, 7-9 root translation,
// 10-13 root rotation, 14 + 7k .. 20 + 7k goal k (translation then rotation), 42-93 the body
// muscles, 94-113 the left-hand and 114-133 the right-hand muscles.
const size_t kClipMuscleIndexCount = 134;

// The start and stop value of one curve value over the clip.
struct ValueDelta
{
    float m_Start = 0.0f;
    float m_Stop = 0.0f;

    static const char* GetTypeString() { return "ValueDelta"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Start, "m_Start");
        transfer.Transfer(m_Stop, "m_Stop");
    }
};

// Curves stored as a stream of keys (interpreted by the runtime's sampler).
struct StreamedClip
{
    uint32_t dataCount = 0;
    OffsetPtr<uint32_t> data;
    uint32_t curveCount = 0;

    static const char* GetTypeString() { return "StreamedClip"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferBlobArray(dataCount, data, "data");
        transfer.Transfer(curveCount, "curveCount");
    }
};

// Curves sampled at a fixed rate: m_FrameCount frames of m_CurveCount values from m_BeginTime.
struct DenseClip
{
    int32_t m_FrameCount = 0;
    uint32_t m_CurveCount = 0;
    float m_SampleRate = 0.0f;
    float m_BeginTime = 0.0f;
    uint32_t m_SampleArrayCount = 0;
    OffsetPtr<float> m_SampleArray;

    static const char* GetTypeString() { return "DenseClip"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_FrameCount, "m_FrameCount");
        transfer.Transfer(m_CurveCount, "m_CurveCount");
        transfer.Transfer(m_SampleRate, "m_SampleRate");
        transfer.Transfer(m_BeginTime, "m_BeginTime");
        transfer.TransferBlobArray(m_SampleArrayCount, m_SampleArray, "m_SampleArray");
    }
};

// One value per constant curve.
struct ConstantClip
{
    uint32_t dataCount = 0;
    OffsetPtr<float> data;

    static const char* GetTypeString() { return "ConstantClip"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferBlobArray(dataCount, data, "data");
    }
};

// The curve values in order: the streamed curves, the dense curves, the constant values.
struct Clip
{
    StreamedClip m_StreamedClip;
    DenseClip m_DenseClip;
    ConstantClip m_ConstantClip;
    OffsetPtr<ValueArrayConstant> m_Binding;

    static const char* GetTypeString() { return "Clip"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_StreamedClip, "m_StreamedClip");
        transfer.Transfer(m_DenseClip, "m_DenseClip");
        transfer.Transfer(m_ConstantClip, "m_ConstantClip");
        transfer.Transfer(m_Binding, "m_Binding");
    }
};

// The number of curve values of the clip: streamed + dense + constant.
uint64_t GetClipCurveCount(const Clip& clip);
// Whether the streamed curve count is within what the stream's words can key: every streamed curve
// takes at least one key of five words (curve, four coefficients). The sampling memory is sized by
// the count, so a stored count past this is damage.
bool StreamedCurveCountFitsItsData(const StreamedClip& clip);

struct alignas(16) ClipMuscleConstant
{
    ClipMuscleConstant();
    ClipMuscleConstant(const ClipMuscleConstant&) = delete; // its pointers are relative to it
    ClipMuscleConstant& operator=(const ClipMuscleConstant&) = delete;

    HumanPose m_DeltaPose;
    xform m_StartX;
    xform m_LeftFootStartX;
    xform m_RightFootStartX;
    xform m_MotionStartX;
    xform m_MotionStopX;
    float4 m_AverageSpeed = float4(0.0f, 0.0f, 0.0f, 0.0f);
    OffsetPtr<Clip> m_Clip;
    float m_StartTime = 0.0f;
    float m_StopTime = 1.0f;
    float m_OrientationOffsetY = 0.0f;
    float m_Level = 0.0f;
    float m_CycleOffset = 0.0f;
    float m_AverageAngularSpeed = 0.0f;
    int32_t m_IndexArray[kClipMuscleIndexCount]; // curve value index per humanoid value, -1 none
    uint32_t m_ValueArrayDeltaCount = 0;
    OffsetPtr<ValueDelta> m_ValueArrayDelta;
    bool m_Mirror = false;
    bool m_LoopTime = false;
    bool m_LoopBlend = false;
    bool m_LoopBlendOrientation = false;
    bool m_LoopBlendPositionY = false;
    bool m_LoopBlendPositionXZ = false;
    bool m_KeepOriginalOrientation = false;
    bool m_KeepOriginalPositionY = true;
    bool m_KeepOriginalPositionXZ = false;
    bool m_HeightFromFeet = false;

    static const char* GetTypeString() { return "ClipMuscleConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The stored form as the owning clip reads, writes and describes it: the allocator is the
    // transfer's current allocator for the walk, the previous one is restored afterwards.
    template<class TransferFunction>
    void TransferRead(TransferFunction& transfer, memory::Allocator& allocator, const char* name = "m_MuscleClip")
    {
        TransferWith(transfer, &allocator, name);
    }
    template<class TransferFunction>
    void TransferWrite(TransferFunction& transfer, memory::Allocator& allocator, const char* name = "m_MuscleClip")
    {
        TransferWith(transfer, &allocator, name);
    }
    template<class TransferFunction>
    void TransferTypeTree(TransferFunction& transfer, const char* name = "m_MuscleClip")
    {
        transfer.Transfer(*this, name);
    }

    // Index entries outside -1 .. curve count - 1 become -1, and a value-delta array shorter than
    // the curve count is reported (its missing entries read as (0, 0), GetValueDelta): one warning
    // each, naming the counts. The read calls it; the number of index entries changed. A streamed
    // curve count past its data is left to the owner, which refuses the clip (nothing reported here).
    size_t RepairAfterRead();

private:
    template<class TransferFunction>
    void TransferWith(TransferFunction& transfer, memory::Allocator* allocator, const char* name)
    {
        memory::Allocator* previous = transfer.GetAllocator();
        transfer.SetAllocator(allocator);
        transfer.Transfer(*this, name);
        transfer.SetAllocator(previous);
    }
};

// The length of the clip in seconds.
inline float GetClipLength(const ClipMuscleConstant& constant)
{
    return constant.m_StopTime - constant.m_StartTime;
}

// The value delta of a curve value; (0, 0) past the end of the stored array.
inline ValueDelta GetValueDelta(const ClipMuscleConstant& constant, uint32_t index)
{
    const ValueDelta* deltas = constant.m_ValueArrayDelta.Get();
    return deltas && index < constant.m_ValueArrayDeltaCount ? deltas[index] : ValueDelta();
}

template<class TransferFunction>
void ClipMuscleConstant::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(m_DeltaPose, "m_DeltaPose");
    transfer.Transfer(m_StartX, "m_StartX");
    transfer.Transfer(m_LeftFootStartX, "m_LeftFootStartX");
    transfer.Transfer(m_RightFootStartX, "m_RightFootStartX");
    transfer.Transfer(m_MotionStartX, "m_MotionStartX");
    transfer.Transfer(m_MotionStopX, "m_MotionStopX");
    transfer.Transfer(m_AverageSpeed, "m_AverageSpeed");
    transfer.Transfer(m_Clip, "m_Clip");
    transfer.Transfer(m_StartTime, "m_StartTime");
    transfer.Transfer(m_StopTime, "m_StopTime");
    transfer.Transfer(m_OrientationOffsetY, "m_OrientationOffsetY");
    transfer.Transfer(m_Level, "m_Level");
    transfer.Transfer(m_CycleOffset, "m_CycleOffset");
    transfer.Transfer(m_AverageAngularSpeed, "m_AverageAngularSpeed");
    transfer.Transfer(m_IndexArray, "m_IndexArray");
    transfer.TransferBlobArray(m_ValueArrayDeltaCount, m_ValueArrayDelta, "m_ValueArrayDelta");
    transfer.Transfer(m_Mirror, "m_Mirror");
    transfer.Transfer(m_LoopTime, "m_LoopTime");
    transfer.Transfer(m_LoopBlend, "m_LoopBlend");
    transfer.Transfer(m_LoopBlendOrientation, "m_LoopBlendOrientation");
    transfer.Transfer(m_LoopBlendPositionY, "m_LoopBlendPositionY");
    transfer.Transfer(m_LoopBlendPositionXZ, "m_LoopBlendPositionXZ");
    transfer.Transfer(m_KeepOriginalOrientation, "m_KeepOriginalOrientation");
    transfer.Transfer(m_KeepOriginalPositionY, "m_KeepOriginalPositionY");
    transfer.Transfer(m_KeepOriginalPositionXZ, "m_KeepOriginalPositionXZ");
    transfer.Transfer(m_HeightFromFeet, "m_HeightFromFeet");
    transfer.Align();
    if constexpr (TransferFunction::kIsReading)
        RepairAfterRead();
}
} // namespace Kinemor
