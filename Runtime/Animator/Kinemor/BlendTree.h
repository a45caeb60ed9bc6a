#pragma once

// Blend trees: a flat array of nodes (the root first, every parent before its children) whose inner
// nodes weight their children by one or two float parameters and whose leaves name a clip of the
// motion set. Evaluating a tree gives a short list of weighted clips and the tree's duration.
// Constants are blob records, shared read-only; memories, inputs, outputs and workspaces belong to
// one animator. Evaluation allocates nothing and reports nothing.

#include "Runtime/Animator/Kinemor/Memory.h"
#include "Runtime/Animator/Kinemor/ValueArray.h"
#include "Runtime/Core/Containers/OffsetPtr.h"
#include "Runtime/Core/Math/Vector2.h"

#include <cstddef>
#include <cstdint>

namespace Kinemor
{
enum BlendTreeType : uint32_t
{
    kBlend1d = 0,
    kBlendSimpleDirectional = 1,
    kBlendFreeformDirectional = 2,
    kBlendFreeformCartesian = 3
};

struct Blend1dDataConstant
{
    uint32_t m_ChildThresholdCount = 0;
    OffsetPtr<float> m_ChildThresholdArray; // ascending, one per child
};

struct MotionNeighborList
{
    uint32_t m_NeighborCount = 0;
    OffsetPtr<uint32_t> m_NeighborArray;
};

// n children; the pair arrays hold n x n entries, the ordered pair (i, j) at i + j * n.
struct Blend2dDataConstant
{
    uint32_t m_ChildPositionCount = 0;
    OffsetPtr<Vector2f> m_ChildPositionArray;
    uint32_t m_ChildMagnitudeCount = 0;
    OffsetPtr<float> m_ChildMagnitudeArray;
    uint32_t m_ChildPairVectorCount = 0;
    OffsetPtr<Vector2f> m_ChildPairVectorArray;
    uint32_t m_ChildPairAvgMagInvCount = 0;
    OffsetPtr<float> m_ChildPairAvgMagInvArray;
    uint32_t m_ChildNeighborListCount = 0;
    OffsetPtr<MotionNeighborList> m_ChildNeighborListArray;
};

struct BlendTreeNodeConstant
{
    uint32_t m_BlendType = kBlend1d;
    uint32_t m_BlendEventID = ~0u;
    uint32_t m_BlendEventYID = ~0u;
    uint32_t m_ChildCount = 0;
    OffsetPtr<uint32_t> m_ChildIndices;
    OffsetPtr<Blend1dDataConstant> m_Blend1dData;
    OffsetPtr<Blend2dDataConstant> m_Blend2dData;
    uint32_t m_ClipID = ~0u; // ~0 for an inner node, else the leaf's clip in the motion set
    float m_Duration = 0.0f; // scale of the clip's duration; negative plays it in reverse
    float m_CycleOffset = 0.0f;
    bool m_Mirror = false;
};

struct BlendTreeConstant
{
    uint32_t m_NodeCount = 0;
    OffsetPtr<OffsetPtr<BlendTreeNodeConstant>> m_NodeArray;
};

// One duration per leaf, in node order: the bound clip's stop minus start time (0 when missing).
struct BlendTreeMemory
{
    uint32_t m_NodeCount = 0;
    OffsetPtr<float> m_NodeDurationArray;
};

// Where parameters are read from; both set by the caller before each evaluation.
struct BlendTreeInput
{
    const ValueArrayConstant* m_ValueConstant = nullptr;
    const ValueArray* m_Values = nullptr;
};

struct BlendingClip
{
    float m_Weight = 0.0f;
    int32_t m_ClipIndex = -1; // -1 marks an empty slot
    bool m_Reverse = false;
    bool m_Mirror = false;
    float m_CycleOffset = 0.0f;
};

struct BlendTreeOutput
{
    BlendingClip* m_BlendArray = nullptr;
    uint32_t m_MaxBlendedClip = 0; // the capacity of m_BlendArray
    float m_Duration = 0.0f;
};

// Scratch of one evaluation, serving every tree of at most m_NodeCount nodes.
struct BlendTreeWorkspace
{
    uint32_t m_NodeCount = 0;
    float* m_NodeWeightArray = nullptr;
    float* m_ChildWeightArray = nullptr;
    int32_t* m_ChildNeighborIndexArray = nullptr;
    Vector2f* m_ChildPolarArray = nullptr;
};

// A tree of one leaf for clipIndex: duration 1, cycle offset 0, not mirrored. Null when refused.
BlendTreeConstant* CreateBlendTreeConstant(uint32_t clipIndex, memory::Allocator& allocator);
// A fresh node: type 0, parameters ~0, no children or data, clip ~0, duration 0.
BlendTreeNodeConstant* CreateBlendTreeNodeConstant(memory::Allocator& allocator, size_t alignment);
// count empty blob-array records (count 0, null), for arrays whose elements are blob arrays; null
// for 0 or a refused allocation.
template<class BlobArrayRecord>
BlobArrayRecord* AllocateBlobArrays(memory::Allocator& allocator, uint32_t count, size_t alignment)
{
    return memory::NewArray<BlobArrayRecord>(allocator, count, alignment);
}

uint32_t GetLeafCount(const BlendTreeConstant& tree);
// The clip of every leaf in node order; destination holds GetLeafCount entries.
void GetLeafClipIDs(const BlendTreeConstant& tree, uint32_t* destination);
// The most leaves that can weigh at once (at most two neighbours of a 1D node); 0 without nodes.
uint32_t GetMaxBlendedClipCount(const BlendTreeConstant& tree);

BlendTreeMemory* CreateBlendTreeMemory(const BlendTreeConstant& tree, memory::Allocator& allocator);
void DestroyBlendTreeMemory(BlendTreeMemory* memory, memory::Allocator& allocator);
BlendTreeInput* CreateBlendTreeInput(memory::Allocator& allocator);
void DestroyBlendTreeInput(BlendTreeInput* input, memory::Allocator& allocator);
BlendTreeOutput* CreateBlendTreeOutput(uint32_t capacity, memory::Allocator& allocator);
void DestroyBlendTreeOutput(BlendTreeOutput* output, memory::Allocator& allocator);
BlendTreeWorkspace* CreateBlendTreeWorkspace(uint32_t nodeCount, memory::Allocator& allocator);
void DestroyBlendTreeWorkspace(BlendTreeWorkspace* workspace, memory::Allocator& allocator);

// One weight per child. A duplicate threshold gives its zero-width side weight 0, so the weights
// still sum to 1.
float GetWeight1d(const float* thresholds, uint32_t count, uint32_t child, float x);
void GetWeights1d(const Blend1dDataConstant& data, float* weights, float x);
void GetWeightsSimpleDirectional(const Blend2dDataConstant& data, float* weights, float x, float y);
float GetWeightFreeformDirectional(const Blend2dDataConstant& data, const Vector2f* polarPoints, uint32_t i,
                                   uint32_t j, float x, float y);
void GetWeightsFreeformDirectional(const Blend2dDataConstant& data, float* weights, Vector2f* polarPoints, float x,
                                   float y);
// A zero weight sum gives every child 1/n.
void GetWeightsFreeformCartesian(const Blend2dDataConstant& data, float* weights, Vector2f* differences, float x,
                                 float y);
void GetWeights(const BlendTreeNodeConstant& node, BlendTreeWorkspace& workspace, float* weights, float x, float y);

// Fills output (filled slots first, in leaf order) and returns the filled count. A parameter that
// cannot be found reads 0. Nodes past the workspace's count and slots past the output's capacity
// are left out.
uint32_t EvaluateBlendTree(const BlendTreeConstant& tree, const BlendTreeInput& input, const BlendTreeMemory& memory,
                           BlendTreeOutput& output, BlendTreeWorkspace& workspace);
} // namespace Kinemor
