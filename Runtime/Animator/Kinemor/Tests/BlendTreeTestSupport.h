#pragma once

// Blend-tree fixtures: nodes and their data built in a chained allocator that the fixture owns, and
// the freeform pair data filled by one rule. Neighbours: every other child. Cartesian pairs:
// g(i, j) = cj - ci, s = 1 / |g|^2. Directional pairs: magnitudes mi = |ci|, s = 2 / (mi + mj),
// g(i, j) = (the signed angle from ci to cj, positive counter-clockwise, 0 when either is the
// origin; (mj - mi) * s).

#include "Runtime/Animator/Kinemor/BlendTree.h"

#include <cmath>
#include <vector>

namespace KinemorTestSupport
{
class TreeBuilder
{
public:
    template<class T>
    T* Array(const std::vector<T>& values)
    {
        T* data = Kinemor::memory::NewArray<T>(allocator, values.size());
        for (size_t i = 0; i < values.size(); ++i)
            data[i] = values[i];
        return data;
    }

    Kinemor::BlendTreeNodeConstant* Leaf(uint32_t clip, float duration = 1.0f, float cycleOffset = 0.0f,
                                         bool mirror = false)
    {
        Kinemor::BlendTreeNodeConstant* node = Kinemor::CreateBlendTreeNodeConstant(allocator, 16);
        node->m_ClipID = clip;
        node->m_Duration = duration;
        node->m_CycleOffset = cycleOffset;
        node->m_Mirror = mirror;
        nodes.push_back(node);
        return node;
    }

    Kinemor::BlendTreeNodeConstant* Inner(uint32_t type, uint32_t xId, uint32_t yId, const std::vector<uint32_t>& children)
    {
        Kinemor::BlendTreeNodeConstant* node = Kinemor::CreateBlendTreeNodeConstant(allocator, 16);
        node->m_BlendType = type;
        node->m_BlendEventID = xId;
        node->m_BlendEventYID = yId;
        node->m_ChildCount = uint32_t(children.size());
        node->m_ChildIndices.Set(Array(children));
        nodes.push_back(node);
        return node;
    }

    void Thresholds(Kinemor::BlendTreeNodeConstant* node, const std::vector<float>& thresholds)
    {
        Kinemor::Blend1dDataConstant* data = Kinemor::memory::New<Kinemor::Blend1dDataConstant>(allocator);
        data->m_ChildThresholdCount = uint32_t(thresholds.size());
        data->m_ChildThresholdArray.Set(Array(thresholds));
        node->m_Blend1dData.Set(data);
    }

    Kinemor::Blend2dDataConstant* Positions(const std::vector<Vector2f>& positions, uint32_t type)
    {
        const uint32_t n = uint32_t(positions.size());
        Kinemor::Blend2dDataConstant* data = Kinemor::memory::New<Kinemor::Blend2dDataConstant>(allocator);
        data->m_ChildPositionCount = n;
        data->m_ChildPositionArray.Set(Array(positions));
        std::vector<float> magnitudes(n), scales(size_t(n) * n, 0.0f);
        std::vector<Vector2f> pairs(size_t(n) * n, Vector2f(0, 0));
        for (uint32_t i = 0; i < n; ++i)
            magnitudes[i] = std::sqrt(positions[i].x * positions[i].x + positions[i].y * positions[i].y);
        for (uint32_t i = 0; i < n; ++i)
        {
            for (uint32_t j = 0; j < n; ++j)
            {
                const Vector2f ci = positions[i], cj = positions[j];
                const size_t k = i + size_t(j) * n;
                if (type == Kinemor::kBlendFreeformCartesian)
                {
                    pairs[k] = cj - ci;
                    const float lengthSq = pairs[k].x * pairs[k].x + pairs[k].y * pairs[k].y;
                    scales[k] = lengthSq > 0 ? 1.0f / lengthSq : 0.0f;
                    continue;
                }
                const float sum = magnitudes[i] + magnitudes[j];
                scales[k] = sum > 0 ? 2.0f / sum : 0.0f;
                float angle = 0.0f;
                if (magnitudes[i] > 0 && magnitudes[j] > 0)
                    angle = std::atan2(ci.x * cj.y - ci.y * cj.x, ci.x * cj.x + ci.y * cj.y);
                pairs[k] = Vector2f(angle, (magnitudes[j] - magnitudes[i]) * scales[k]);
            }
        }
        data->m_ChildMagnitudeCount = n;
        data->m_ChildMagnitudeArray.Set(Array(magnitudes));
        data->m_ChildPairVectorCount = n * n;
        data->m_ChildPairVectorArray.Set(Array(pairs));
        data->m_ChildPairAvgMagInvCount = n * n;
        data->m_ChildPairAvgMagInvArray.Set(Array(scales));
        Kinemor::MotionNeighborList* lists = Kinemor::AllocateBlobArrays<Kinemor::MotionNeighborList>(allocator, n, 16);
        for (uint32_t i = 0; i < n; ++i)
        {
            std::vector<uint32_t> others;
            for (uint32_t j = 0; j < n; ++j)
                if (j != i)
                    others.push_back(j);
            lists[i].m_NeighborCount = uint32_t(others.size());
            lists[i].m_NeighborArray.Set(others.empty() ? nullptr : Array(others));
        }
        data->m_ChildNeighborListCount = n;
        data->m_ChildNeighborListArray.Set(lists);
        return data;
    }

    // The nodes added so far, in order, as a tree.
    Kinemor::BlendTreeConstant* Tree()
    {
        Kinemor::BlendTreeConstant* tree = Kinemor::memory::New<Kinemor::BlendTreeConstant>(allocator);
        tree->m_NodeCount = uint32_t(nodes.size());
        if (!nodes.empty())
        {
            auto* array = Kinemor::memory::NewArray<OffsetPtr<Kinemor::BlendTreeNodeConstant>>(allocator, nodes.size());
            for (size_t i = 0; i < nodes.size(); ++i)
                array[i].Set(nodes[i]);
            tree->m_NodeArray.Set(array);
        }
        nodes.clear();
        return tree;
    }

    Kinemor::memory::ChainedAllocator allocator;
    std::vector<Kinemor::BlendTreeNodeConstant*> nodes;
};
} // namespace KinemorTestSupport
