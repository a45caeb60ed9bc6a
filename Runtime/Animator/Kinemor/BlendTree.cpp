#include "Runtime/Animator/Kinemor/BlendTree.h"

#include <cmath>

namespace Kinemor
{
namespace
{
constexpr uint32_t kNoClip = ~0u;
constexpr float kInvPi = 0.31830987f;

const BlendTreeNodeConstant* NodeAt(const BlendTreeConstant& tree, uint32_t index)
{
    return tree.m_NodeArray[index].Get();
}

bool IsOrigin(const Vector2f& v)
{
    return v.x == 0.0f && v.y == 0.0f;
}

// count(node) of the maximum blended clips: a leaf counts 1; a 2D node adds its children; a 1D node
// takes the largest pair of neighbouring children. depth bounds a damaged tree's recursion.
uint32_t MaxBlended(const BlendTreeConstant& tree, uint32_t index, uint32_t depth)
{
    const BlendTreeNodeConstant* node = NodeAt(tree, index);
    if (!node || depth > tree.m_NodeCount)
        return 0;
    uint32_t count = node->m_ClipID != kNoClip ? 1 : 0;
    uint32_t previous = 0;
    for (uint32_t k = 0; k < node->m_ChildCount; ++k)
    {
        const uint32_t child = node->m_ChildIndices[k];
        const uint32_t childCount = child < tree.m_NodeCount && child > index ? MaxBlended(tree, child, depth + 1) : 0;
        if (node->m_BlendType != kBlend1d)
            count += childCount;
        else if (childCount + previous > count)
            count = childCount + previous;
        previous = childCount;
    }
    return count;
}

float ReadFloatParameter(const BlendTreeInput& input, uint32_t id)
{
    const int32_t index = ValueArrayConstant::FindValueIndex(input.m_ValueConstant, id);
    if (index < 0 || !input.m_Values)
        return 0.0f;
    const uint32_t slot = input.m_ValueConstant->m_ValueArray[index].m_Index;
    return slot < input.m_Values->m_FloatCount ? input.m_Values->m_FloatValues[slot] : 0.0f;
}

void EqualWeights(float* weights, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        weights[i] = 1.0f / float(count);
}

// The weights divided by their sum; equal weights when they sum to nothing.
void NormalizeOrEqualWeights(float* weights, uint32_t count, float sum)
{
    if (sum > 0.0f)
    {
        for (uint32_t i = 0; i < count; ++i)
            weights[i] /= sum;
    }
    else
        EqualWeights(weights, count);
}

bool PairDataFits(const Blend2dDataConstant& data, uint32_t n)
{
    const uint64_t pairs = uint64_t(n) * n;
    return data.m_ChildPairVectorCount >= pairs && data.m_ChildPairAvgMagInvCount >= pairs &&
           data.m_ChildNeighborListCount >= n;
}
} // namespace

BlendTreeNodeConstant* CreateBlendTreeNodeConstant(memory::Allocator& allocator, size_t alignment)
{
    return memory::NewArray<BlendTreeNodeConstant>(allocator, 1, alignment);
}

BlendTreeConstant* CreateBlendTreeConstant(uint32_t clipIndex, memory::Allocator& allocator)
{
    BlendTreeConstant* tree = memory::New<BlendTreeConstant>(allocator);
    OffsetPtr<BlendTreeNodeConstant>* nodes = memory::NewArray<OffsetPtr<BlendTreeNodeConstant>>(allocator, 1);
    BlendTreeNodeConstant* leaf = CreateBlendTreeNodeConstant(allocator, alignof(BlendTreeNodeConstant));
    if (!tree || !nodes || !leaf)
    {
        allocator.Deallocate(leaf);
        allocator.Deallocate(nodes);
        allocator.Deallocate(tree);
        return nullptr;
    }
    leaf->m_ClipID = clipIndex;
    leaf->m_Duration = 1.0f;
    nodes[0].Set(leaf);
    tree->m_NodeCount = 1;
    tree->m_NodeArray.Set(nodes);
    return tree;
}

uint32_t GetLeafCount(const BlendTreeConstant& tree)
{
    uint32_t count = 0;
    for (uint32_t i = 0; i < tree.m_NodeCount; ++i)
        count += NodeAt(tree, i)->m_ClipID != kNoClip ? 1 : 0;
    return count;
}

void GetLeafClipIDs(const BlendTreeConstant& tree, uint32_t* destination)
{
    for (uint32_t i = 0; i < tree.m_NodeCount; ++i)
    {
        const uint32_t clip = NodeAt(tree, i)->m_ClipID;
        if (clip != kNoClip)
            *destination++ = clip;
    }
}

uint32_t GetMaxBlendedClipCount(const BlendTreeConstant& tree)
{
    return tree.m_NodeCount ? MaxBlended(tree, 0, 0) : 0;
}

BlendTreeMemory* CreateBlendTreeMemory(const BlendTreeConstant& tree, memory::Allocator& allocator)
{
    BlendTreeMemory* memory = memory::New<BlendTreeMemory>(allocator);
    if (!memory)
        return nullptr;
    const uint32_t leaves = GetLeafCount(tree);
    float* durations = memory::NewArray<float>(allocator, leaves);
    if (leaves && !durations)
    {
        allocator.Deallocate(memory);
        return nullptr;
    }
    memory->m_NodeCount = leaves;
    memory->m_NodeDurationArray.Set(durations);
    return memory;
}

void DestroyBlendTreeMemory(BlendTreeMemory* memory, memory::Allocator& allocator)
{
    if (!memory)
        return;
    allocator.Deallocate(memory->m_NodeDurationArray.Get());
    allocator.Deallocate(memory);
}

BlendTreeInput* CreateBlendTreeInput(memory::Allocator& allocator)
{
    return memory::New<BlendTreeInput>(allocator);
}

void DestroyBlendTreeInput(BlendTreeInput* input, memory::Allocator& allocator)
{
    allocator.Deallocate(input);
}

BlendTreeOutput* CreateBlendTreeOutput(uint32_t capacity, memory::Allocator& allocator)
{
    BlendTreeOutput* output = memory::New<BlendTreeOutput>(allocator);
    if (!output)
        return nullptr;
    BlendingClip* slots = memory::NewArray<BlendingClip>(allocator, capacity);
    if (capacity && !slots)
    {
        allocator.Deallocate(output);
        return nullptr;
    }
    for (uint32_t i = 0; i < capacity; ++i)
        slots[i] = BlendingClip{0.0f, 0, false, false, 0.0f};
    output->m_BlendArray = slots;
    output->m_MaxBlendedClip = capacity;
    return output;
}

void DestroyBlendTreeOutput(BlendTreeOutput* output, memory::Allocator& allocator)
{
    if (!output)
        return;
    allocator.Deallocate(output->m_BlendArray);
    allocator.Deallocate(output);
}

BlendTreeWorkspace* CreateBlendTreeWorkspace(uint32_t nodeCount, memory::Allocator& allocator)
{
    BlendTreeWorkspace* workspace = memory::New<BlendTreeWorkspace>(allocator);
    if (!workspace)
        return nullptr;
    workspace->m_NodeWeightArray = memory::NewArray<float>(allocator, nodeCount);
    workspace->m_ChildWeightArray = memory::NewArray<float>(allocator, nodeCount);
    workspace->m_ChildNeighborIndexArray = memory::NewArray<int32_t>(allocator, nodeCount);
    workspace->m_ChildPolarArray = memory::NewArray<Vector2f>(allocator, nodeCount);
    workspace->m_NodeCount = nodeCount;
    if (nodeCount && (!workspace->m_NodeWeightArray || !workspace->m_ChildWeightArray ||
                      !workspace->m_ChildNeighborIndexArray || !workspace->m_ChildPolarArray))
    {
        DestroyBlendTreeWorkspace(workspace, allocator);
        return nullptr;
    }
    for (uint32_t i = 0; i < nodeCount; ++i)
    {
        workspace->m_NodeWeightArray[i] = 0.0f;
        workspace->m_ChildWeightArray[i] = 0.0f;
        workspace->m_ChildNeighborIndexArray[i] = 0;
        workspace->m_ChildPolarArray[i] = Vector2f(0.0f, 0.0f);
    }
    return workspace;
}

void DestroyBlendTreeWorkspace(BlendTreeWorkspace* workspace, memory::Allocator& allocator)
{
    if (!workspace)
        return;
    allocator.Deallocate(workspace->m_ChildPolarArray);
    allocator.Deallocate(workspace->m_ChildNeighborIndexArray);
    allocator.Deallocate(workspace->m_ChildWeightArray);
    allocator.Deallocate(workspace->m_NodeWeightArray);
    allocator.Deallocate(workspace);
}

float GetWeight1d(const float* thresholds, uint32_t count, uint32_t child, float x)
{
    if (thresholds[0] > x)
        x = thresholds[0];
    if (thresholds[count - 1] < x)
        x = thresholds[count - 1];
    const float own = thresholds[child];
    float neighbour;
    if (x >= own)
    {
        if (child == count - 1)
            return 1.0f;
        neighbour = thresholds[child + 1];
        if (neighbour < x)
            return 0.0f;
    }
    else
    {
        if (child == 0)
            return 1.0f;
        neighbour = thresholds[child - 1];
        if (neighbour > x)
            return 0.0f;
    }
    // A duplicate threshold has no width: the child on its other side takes the share.
    const float width = own - neighbour;
    return width != 0.0f ? (x - neighbour) / width : 0.0f;
}

void GetWeights1d(const Blend1dDataConstant& data, float* weights, float x)
{
    const uint32_t count = data.m_ChildThresholdCount;
    for (uint32_t i = 0; i < count; ++i)
        weights[i] = GetWeight1d(data.m_ChildThresholdArray.Get(), count, i, x);
}

void GetWeightsSimpleDirectional(const Blend2dDataConstant& data, float* weights, float x, float y)
{
    const uint32_t n = data.m_ChildPositionCount;
    const Vector2f* positions = data.m_ChildPositionArray.Get();
    if (!weights || !positions || n == 0)
        return;
    for (uint32_t i = 0; i < n; ++i)
        weights[i] = 0.0f;
    if (n == 1)
    {
        weights[0] = 1.0f;
        return;
    }
    if (x == 0.0f && y == 0.0f)
    {
        for (uint32_t i = 0; i < n; ++i)
        {
            if (IsOrigin(positions[i]))
            {
                weights[i] = 1.0f;
                return;
            }
        }
        EqualWeights(weights, n);
        return;
    }
    int32_t centre = -1, a = -1, b = -1;
    float scoreA = -100000.0f, scoreB = -100000.0f;
    for (uint32_t i = 0; i < n; ++i)
    {
        const Vector2f c = positions[i];
        if (IsOrigin(c))
        {
            if (centre >= 0)
            {
                weights[centre] = 0.0f;
                return; // two centre children: all weights 0
            }
            centre = int32_t(i);
            continue;
        }
        // Against the child's unit direction; the scale is applied once to each product.
        const float inv = 1.0f / std::sqrt(c.x * c.x + c.y * c.y);
        const float dot = (x * c.x + y * c.y) * inv;
        const float side = (y * c.x - x * c.y) * inv;
        if (side > 0.0f)
        {
            if (dot > scoreA)
            {
                scoreA = dot;
                a = int32_t(i);
            }
        }
        else if (dot > scoreB)
        {
            scoreB = dot;
            b = int32_t(i);
        }
    }
    float wC = 1.0f;
    if (a >= 0 && b >= 0)
    {
        const Vector2f pa = positions[a], pb = positions[b];
        const float det = pa.x * pb.y - pa.y * pb.x;
        float wA = (x * pb.y - y * pb.x) / det;
        float wB = (y * pa.x - x * pa.y) / det;
        wC = 1.0f - wA - wB;
        if (wC < 0.0f)
        {
            wC = 0.0f;
            const float sum = wA + wB;
            wA /= sum;
            wB /= sum;
        }
        else if (wC > 1.0f)
        {
            wA = wB = 0.0f;
            wC = 1.0f;
        }
        weights[a] = wA;
        weights[b] = wB;
    }
    if (centre >= 0)
        weights[centre] = wC;
    else
    {
        const float share = wC / float(n);
        for (uint32_t i = 0; i < n; ++i)
            weights[i] += share;
    }
}

float GetWeightFreeformDirectional(const Blend2dDataConstant& data, const Vector2f* polarPoints, uint32_t i,
                                   uint32_t j, float x, float y)
{
    const uint32_t n = data.m_ChildPositionCount;
    const uint32_t pair = i + j * n;
    float gx = data.m_ChildPairVectorArray[pair].x;
    const float gy = data.m_ChildPairVectorArray[pair].y;
    const float s = data.m_ChildPairAvgMagInvArray[pair];
    float a = polarPoints[i].x;
    const float r = polarPoints[i].y;
    if (IsOrigin(data.m_ChildPositionArray[i]))
        gx = polarPoints[j].x;
    else if (IsOrigin(data.m_ChildPositionArray[j]))
        gx = a;
    else if (gx == 0.0f || (x == 0.0f && y == 0.0f))
        a = gx;
    const float lengthSq = gx * gx + gy * gy;
    // A pair without a vector (two children at one place) bounds nothing.
    return lengthSq > 0.0f ? 1.0f - (a * gx + r * s * gy) / lengthSq : 1.0f;
}

void GetWeightsFreeformDirectional(const Blend2dDataConstant& data, float* weights, Vector2f* polarPoints, float x,
                                   float y)
{
    const uint32_t n = data.m_ChildPositionCount;
    if (n == 0)
        return;
    if (!PairDataFits(data, n) || data.m_ChildMagnitudeCount < n)
    {
        EqualWeights(weights, n);
        return;
    }
    const float length = std::sqrt(x * x + y * y);
    const bool atOrigin = x == 0.0f && y == 0.0f;
    for (uint32_t i = 0; i < n; ++i)
    {
        const Vector2f c = data.m_ChildPositionArray[i];
        const float radial = length - data.m_ChildMagnitudeArray[i];
        if (atOrigin || IsOrigin(c))
        {
            polarPoints[i] = Vector2f(0.0f, radial);
            continue;
        }
        float cosine = (x * c.x + y * c.y) / (std::sqrt(c.x * c.x + c.y * c.y) * length);
        cosine = cosine < -1.0f ? -1.0f : (cosine > 1.0f ? 1.0f : cosine);
        float angle = std::acos(cosine);
        if (c.x * y - c.y * x < 0.0f)
            angle = -angle;
        polarPoints[i] = Vector2f(angle, radial);
    }
    float sum = 0.0f;
    for (uint32_t i = 0; i < n; ++i)
    {
        // The angle is taken to whole radians before its magnitude, as the authored controllers expect.
        float weight = 1.0f - std::fabs(std::trunc(polarPoints[i].x)) * kInvPi;
        const MotionNeighborList& list = data.m_ChildNeighborListArray[i];
        for (uint32_t k = 0; k < list.m_NeighborCount; ++k)
        {
            const uint32_t j = list.m_NeighborArray[k];
            if (j >= n)
                continue;
            const float h = GetWeightFreeformDirectional(data, polarPoints, i, j, x, y);
            if (h <= 0.0f)
            {
                weight = 0.0f;
                break;
            }
            weight = h < weight ? h : weight;
        }
        weights[i] = weight;
        sum += weight;
    }
    NormalizeOrEqualWeights(weights, n, sum);
}

void GetWeightsFreeformCartesian(const Blend2dDataConstant& data, float* weights, Vector2f* differences, float x,
                                 float y)
{
    const uint32_t n = data.m_ChildPositionCount;
    if (n == 0)
        return;
    if (!PairDataFits(data, n))
    {
        EqualWeights(weights, n);
        return;
    }
    for (uint32_t i = 0; i < n; ++i)
        differences[i] = Vector2f(x, y) - data.m_ChildPositionArray[i];
    float sum = 0.0f;
    for (uint32_t i = 0; i < n; ++i)
    {
        const MotionNeighborList& list = data.m_ChildNeighborListArray[i];
        float weight = 1.0f;
        for (uint32_t k = 0; k < list.m_NeighborCount; ++k)
        {
            const uint32_t j = list.m_NeighborArray[k];
            if (j == i || j >= n)
                continue;
            const Vector2f g = data.m_ChildPairVectorArray[i + j * n];
            const float h = 1.0f - data.m_ChildPairAvgMagInvArray[i + j * n] *
                                       (differences[i].x * g.x + differences[i].y * g.y);
            if (h < 0.0f)
            {
                weight = 0.0f;
                break;
            }
            weight = h < weight ? h : weight;
        }
        weights[i] = weight;
        sum += weight;
    }
    NormalizeOrEqualWeights(weights, n, sum);
}

void GetWeights(const BlendTreeNodeConstant& node, BlendTreeWorkspace& workspace, float* weights, float x, float y)
{
    switch (node.m_BlendType)
    {
        case kBlend1d:
            if (const Blend1dDataConstant* data = node.m_Blend1dData.Get())
            {
                if (data->m_ChildThresholdCount)
                    GetWeights1d(*data, weights, x);
            }
            break;
        case kBlendSimpleDirectional:
            if (const Blend2dDataConstant* data = node.m_Blend2dData.Get())
                GetWeightsSimpleDirectional(*data, weights, x, y);
            break;
        case kBlendFreeformDirectional:
            if (const Blend2dDataConstant* data = node.m_Blend2dData.Get())
                GetWeightsFreeformDirectional(*data, weights, workspace.m_ChildPolarArray, x, y);
            break;
        case kBlendFreeformCartesian:
            if (const Blend2dDataConstant* data = node.m_Blend2dData.Get())
                GetWeightsFreeformCartesian(*data, weights, workspace.m_ChildPolarArray, x, y);
            break;
        default: break;
    }
}

uint32_t EvaluateBlendTree(const BlendTreeConstant& tree, const BlendTreeInput& input, const BlendTreeMemory& memory,
                           BlendTreeOutput& output, BlendTreeWorkspace& workspace)
{
    for (uint32_t i = 0; i < output.m_MaxBlendedClip; ++i)
        output.m_BlendArray[i].m_ClipIndex = -1;
    output.m_Duration = 0.0f;
    if (tree.m_NodeCount == 0)
    {
        output.m_Duration = 1.0f;
        return 0;
    }
    const uint32_t nodeCount = tree.m_NodeCount < workspace.m_NodeCount ? tree.m_NodeCount : workspace.m_NodeCount;
    float* nodeWeights = workspace.m_NodeWeightArray;
    float* childWeights = workspace.m_ChildWeightArray;
    for (uint32_t i = 0; i < nodeCount; ++i)
        nodeWeights[i] = 0.0f;
    if (nodeCount)
        nodeWeights[0] = 1.0f;

    uint32_t filled = 0;
    uint32_t leaf = 0;
    for (uint32_t i = 0; i < nodeCount; ++i)
    {
        const BlendTreeNodeConstant& node = *NodeAt(tree, i);
        const float weight = nodeWeights[i];
        if (node.m_ClipID != kNoClip)
        {
            if (weight > 0.0f && filled < output.m_MaxBlendedClip)
            {
                const float clipDuration = leaf < memory.m_NodeCount ? memory.m_NodeDurationArray[leaf] : 0.0f;
                const float scaled = node.m_Duration * clipDuration;
                BlendingClip& slot = output.m_BlendArray[filled++];
                slot.m_Weight = weight;
                slot.m_ClipIndex = int32_t(node.m_ClipID);
                slot.m_Reverse = scaled < 0.0f;
                slot.m_Mirror = node.m_Mirror;
                slot.m_CycleOffset = node.m_CycleOffset;
                output.m_Duration += std::fabs(scaled) * weight;
            }
            ++leaf;
            continue;
        }
        const uint32_t children = node.m_ChildCount;
        if (children == 0 || children > workspace.m_NodeCount)
            continue;
        // A parameter missing from the value constant reads 0, so the weights are never stale.
        const float x = ReadFloatParameter(input, node.m_BlendEventID);
        const float y = node.m_BlendType != kBlend1d ? ReadFloatParameter(input, node.m_BlendEventYID) : 0.0f;
        for (uint32_t k = 0; k < children; ++k)
            childWeights[k] = 0.0f;
        const uint32_t known = node.m_BlendType == kBlend1d
                                   ? (node.m_Blend1dData.IsNull() ? 0 : node.m_Blend1dData->m_ChildThresholdCount)
                                   : (node.m_Blend2dData.IsNull() ? 0 : node.m_Blend2dData->m_ChildPositionCount);
        if (known == children)
            GetWeights(node, workspace, childWeights, x, y);
        for (uint32_t k = 0; k < children; ++k)
        {
            const uint32_t child = node.m_ChildIndices[k];
            if (child > i && child < nodeCount)
                nodeWeights[child] = childWeights[k] * weight;
        }
    }
    if (filled == 0)
        output.m_Duration = 1.0f;
    return filled;
}
} // namespace Kinemor
