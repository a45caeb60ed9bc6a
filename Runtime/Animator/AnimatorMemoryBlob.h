#pragma once

// The animator memory as one relocatable blob: the record walks of the state-machine, state,
// blend-tree, value-mask and root-motion records it holds (each field in memory order, so a written
// blob reads in place as the same tree), the writer of the whole tree and the compaction of a live
// tree of separate allocations into one block. The walks are found by argument-dependent lookup
// from the blob writer and the sizer.

#include "Runtime/Animator/AnimatorRuntime.h"
#include "Runtime/Core/Containers/DynamicArray.h"

#include <cstddef>
#include <cstdint>

namespace Kinemor
{
template<class TransferFunction>
void TransferStructFields(BlendTreeMemory& memory, TransferFunction& transfer)
{
    transfer.TransferBlobArray(memory.m_NodeCount, memory.m_NodeDurationArray, "m_NodeDurationArray");
}

template<class TransferFunction>
void TransferStructFields(StateMemory& memory, TransferFunction& transfer)
{
    transfer.TransferBlobArray(memory.m_BlendTreeCount, memory.m_BlendTreeMemoryArray, "m_BlendTreeMemoryArray");
    transfer.Transfer(memory.m_PreviousTime, "m_PreviousTime");
    transfer.Transfer(memory.m_Duration, "m_Duration");
}

template<class TransferFunction>
void TransferStructFields(StateMachineMemory& memory, TransferFunction& transfer)
{
    transfer.TransferBlobArray(memory.m_MotionSetCount, memory.m_MotionSetAutoWeightArray,
                               "m_MotionSetAutoWeightArray");
    transfer.TransferBlobArray(memory.m_StateMemoryCount, memory.m_StateMemoryArray, "m_StateMemoryArray");
    transfer.Transfer(memory.m_CurrentStateIndex, "m_CurrentStateIndex");
    transfer.Transfer(memory.m_NextStateIndex, "m_NextStateIndex");
    transfer.Transfer(memory.m_TransitionId, "m_TransitionId");
    transfer.Transfer(memory.m_TransitionTime, "m_TransitionTime");
    transfer.Transfer(memory.m_TransitionDuration, "m_TransitionDuration");
    transfer.Transfer(memory.m_TransitionOffset, "m_TransitionOffset");
    transfer.Transfer(memory.m_InInterruptedTransition, "m_InInterruptedTransition");
    transfer.Transfer(memory.m_InTransition, "m_InTransition");
    transfer.Transfer(memory.m_ActiveGotoState, "m_ActiveGotoState");
}

template<class TransferFunction>
void TransferStructFields(ValueArrayMask& mask, TransferFunction& transfer)
{
    transfer.TransferBlobArray(mask.m_BoolCount, mask.m_BoolValues, "m_BoolValues");
    transfer.TransferBlobArray(mask.m_IntCount, mask.m_IntValues, "m_IntValues");
    transfer.TransferBlobArray(mask.m_FloatCount, mask.m_FloatValues, "m_FloatValues");
    transfer.TransferBlobArray(mask.m_PositionCount, mask.m_PositionValues, "m_PositionValues");
    transfer.TransferBlobArray(mask.m_QuaternionCount, mask.m_QuaternionValues, "m_QuaternionValues");
    transfer.TransferBlobArray(mask.m_ScaleCount, mask.m_ScaleValues, "m_ScaleValues");
}

template<class TransferFunction>
void TransferStructFields(RootMotionRecord& record, TransferFunction& transfer)
{
    transfer.Transfer(record.m_DX, "m_DX");
    transfer.Transfer(record.m_MotionX, "m_MotionX");
    transfer.Transfer(record.m_MotionStartX, "m_MotionStartX");
    transfer.Transfer(record.m_MotionStopX, "m_MotionStopX");
    transfer.Transfer(record.m_PrevRootX, "m_PrevRootX");
    transfer.Transfer(record.m_PrevLeftFootX, "m_PrevLeftFootX");
    transfer.Transfer(record.m_PrevRightFootX, "m_PrevRightFootX");
    transfer.Transfer(record.m_TargetX, "m_TargetX");
    transfer.Transfer(record.m_GravityWeight, "m_GravityWeight");
}
} // namespace Kinemor

// The blob of the tree under memory (the running platform's layout) into bytes, which are replaced.
void WriteAnimatorMemoryBlob(AnimatorMemory& memory, DynamicArray<uint8_t>& bytes);

// One 16-aligned block from allocator holding the blob of the tree under memory, its length in
// size; null (size untouched) when the allocator refuses. The tree itself is left as it is.
AnimatorMemory* CompactAnimatorMemoryTree(AnimatorMemory& memory, Kinemor::memory::Allocator& allocator,
                                          size_t& size);

// Compaction of a live tree: memory (holding controllerMemory) becomes one block of its blob from
// allocator, compactedSize its length; the old tree's records go back to allocator and
// controllerMemory points into the block. Only for a tree not compacted yet (compactedSize 0);
// false, nothing changed, otherwise or when the block is refused.
bool CompactAnimatorMemory(AnimatorMemory*& memory, ControllerMemory*& controllerMemory, int32_t& compactedSize,
                           Kinemor::memory::Allocator& allocator);

// A seek's rewrite of a compacted memory with a recorded frame (a blob of frameSize bytes): in
// place when it fits the block; otherwise into a new 16-aligned block of allocator, taken before
// the old one is given back, so that a refusal (false) leaves the old memory valid. On success
// controllerMemory points into the rewritten block.
bool RewriteAnimatorMemory(AnimatorMemory*& memory, ControllerMemory*& controllerMemory, int32_t& compactedSize,
                           const AnimatorMemory& frame, size_t frameSize, Kinemor::memory::Allocator& allocator);
