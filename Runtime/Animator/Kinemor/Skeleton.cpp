#include "Runtime/Animator/Kinemor/Skeleton.h"

#include "Runtime/Animator/Kinemor/Math/VectorMath.h"

#include <cstdint>
#include <cstring>

namespace Kinemor
{
xform* NewXformArray(memory::Allocator& allocator, uint32_t count, size_t align)
{
    return memory::NewArray<xform>(allocator, count, align);
}

Axes* NewAxesArray(memory::Allocator& allocator, uint32_t count, size_t align)
{
    return memory::NewArray<Axes>(allocator, count, align);
}

Skeleton* NewSkeleton(uint32_t nodeCount, uint32_t axesCount, memory::Allocator& allocator)
{
    Skeleton* skeleton = memory::New<Skeleton>(allocator);
    if (!skeleton)
        return nullptr;
    skeleton->m_Count = nodeCount;
    skeleton->m_AxesCount = axesCount;
    Node* nodes = memory::NewArray<Node>(allocator, nodeCount);
    // The identifiers are the avatar builder's to assign.
    void* ids = nodeCount > 0 && nodeCount <= SIZE_MAX / sizeof(uint32_t)
                    ? allocator.Allocate(nodeCount * sizeof(uint32_t), alignof(uint32_t))
                    : nullptr;
    Axes* axes = NewAxesArray(allocator, axesCount);
    if ((nodeCount > 0 && (!nodes || !ids)) || (axesCount > 0 && !axes))
    {
        allocator.Deallocate(axes);
        allocator.Deallocate(ids);
        allocator.Deallocate(nodes);
        allocator.Deallocate(skeleton);
        return nullptr;
    }
    skeleton->m_Node.Set(nodes);
    skeleton->m_ID.Set(static_cast<uint32_t*>(ids));
    skeleton->m_AxesArray.Set(axes);
    return skeleton;
}

SkeletonPose* NewSkeletonPose(const Skeleton& skeleton, memory::Allocator& allocator)
{
    SkeletonPose* pose = memory::New<SkeletonPose>(allocator);
    if (!pose)
        return nullptr;
    xform* transforms = NewXformArray(allocator, skeleton.m_Count);
    if (skeleton.m_Count > 0 && !transforms)
    {
        allocator.Deallocate(pose);
        return nullptr;
    }
    pose->m_Count = skeleton.m_Count;
    pose->m_X.Set(transforms);
    return pose;
}

void DeleteSkeletonPose(SkeletonPose* pose, memory::Allocator& allocator)
{
    if (!pose)
        return;
    if (!pose->m_X.IsNull())
        allocator.Deallocate(pose->m_X.Get());
    allocator.Deallocate(pose);
}

void CopySkeletonPose(const SkeletonPose& source, SkeletonPose& destination)
{
    uint32_t count = source.m_Count < destination.m_Count ? source.m_Count : destination.m_Count;
    if (count > 0)
        std::memcpy(destination.m_X.Get(), source.m_X.Get(), count * sizeof(xform));
}

void ScatterSkeletonPose(const SkeletonPose& source, SkeletonPose& destination, uint32_t count, const int32_t* map)
{
    const xform* from = source.m_X.Get();
    xform* to = destination.m_X.Get();
    for (uint32_t i = 0; i < count; ++i)
        to[map[i]] = from[i];
}

int32_t FindIndexInArray(const Skeleton& skeleton, uint32_t id)
{
    const uint32_t* ids = skeleton.m_ID.Get();
    for (uint32_t i = 0; i < skeleton.m_Count; ++i)
    {
        if (ids[i] == id)
            return static_cast<int32_t>(i);
    }
    return -1;
}

void MapSkeletonIndices(int32_t* out, const Skeleton& from, const Skeleton& to)
{
    const uint32_t* ids = from.m_ID.Get();
    for (uint32_t i = 0; i < from.m_Count; ++i)
        out[i] = FindIndexInArray(to, ids[i]);
}

void InvertIndexMap(int32_t* out, const int32_t* map, const Skeleton& from, const Skeleton& to)
{
    for (uint32_t i = 0; i < to.m_Count; ++i)
        out[i] = -1;
    for (uint32_t i = 0; i < from.m_Count; ++i)
    {
        if (map[i] != -1)
            out[map[i]] = static_cast<int32_t>(i);
    }
}

void CopyPoseByNodeID(const Skeleton& fromSkeleton, const SkeletonPose& fromPose, const Skeleton& toSkeleton,
                      SkeletonPose& toPose)
{
    const uint32_t* ids = fromSkeleton.m_ID.Get();
    const xform* from = fromPose.m_X.Get();
    xform* to = toPose.m_X.Get();
    for (uint32_t i = 0; i < fromSkeleton.m_Count; ++i)
    {
        int32_t j = FindIndexInArray(toSkeleton, ids[i]);
        if (j != -1)
            to[j] = from[i];
    }
}

void PoseLocalToGlobal(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global)
{
    if (skeleton.m_Count == 0)
        return;
    const Node* nodes = skeleton.m_Node.Get();
    const xform* in = local.m_X.Get();
    xform* out = global.m_X.Get();
    out[0] = in[0];
    for (uint32_t i = 1; i < skeleton.m_Count; ++i)
        math::XformMul<math::SSE2Lanes>(out[nodes[i].m_ParentId], in[i], out[i]);
}

void PoseGlobalToLocal(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local)
{
    if (skeleton.m_Count == 0)
        return;
    const Node* nodes = skeleton.m_Node.Get();
    const xform* in = global.m_X.Get();
    xform* out = local.m_X.Get();
    // Decreasing order: in place, a parent is still global when its children are converted.
    for (uint32_t i = skeleton.m_Count - 1; i > 0; --i)
        math::XformInvMul<math::SSE2Lanes>(in[nodes[i].m_ParentId], in[i], out[i]);
    out[0] = in[0];
}

void ChainLocalToGlobal(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global, int32_t index,
                        int32_t stop)
{
    const int32_t parent = skeleton.m_Node[index].m_ParentId;
    xform* out = global.m_X.Get();
    if (parent == -1)
    {
        out[index] = local.m_X[index];
        return;
    }
    if (index != stop)
        ChainLocalToGlobal(skeleton, local, global, parent, stop);
    math::XformMul<math::SSE2Lanes>(out[parent], local.m_X[index], out[index]);
}

void ChainLocalToGlobalRotation(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global,
                                int32_t index, int32_t stop)
{
    typedef math::SSE2Lanes L;
    const int32_t parent = skeleton.m_Node[index].m_ParentId;
    xform* out = global.m_X.Get();
    if (parent == -1)
    {
        out[index].q = local.m_X[index].q;
        return;
    }
    if (index != stop)
        ChainLocalToGlobalRotation(skeleton, local, global, parent, stop);
    L::Store(out[index].q, L::Normalize(L::QMul(L::Load(out[parent].q), L::Load(local.m_X[index].q))));
}

void ChainGlobalToLocal(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local, int32_t index,
                        int32_t stop)
{
    const Node* nodes = skeleton.m_Node.Get();
    const xform* in = global.m_X.Get();
    xform* out = local.m_X.Get();
    for (;;)
    {
        const int32_t parent = nodes[index].m_ParentId;
        if (parent == -1)
        {
            out[index] = in[index];
            return;
        }
        math::XformInvMul<math::SSE2Lanes>(in[parent], in[index], out[index]);
        if (index == stop)
            return;
        index = parent;
    }
}

void ChainGlobalToLocalRotation(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local,
                                int32_t index, int32_t stop)
{
    typedef math::SSE2Lanes L;
    const Node* nodes = skeleton.m_Node.Get();
    const xform* in = global.m_X.Get();
    xform* out = local.m_X.Get();
    for (;;)
    {
        const int32_t parent = nodes[index].m_ParentId;
        if (parent == -1)
        {
            out[index].q = in[index].q;
            return;
        }
        L::Store(out[index].q, L::Normalize(L::QMul(L::Conj(L::Load(in[parent].q)), L::Load(in[index].q))));
        if (index == stop)
            return;
        index = parent;
    }
}
} // namespace Kinemor
