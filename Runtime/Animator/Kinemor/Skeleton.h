#pragma once

// Skeletons and skeleton poses: the animator runtime's node hierarchy and one transform per node,
// either relative to the parent ("local") or in the skeleton's common space ("global"). Both are
// blob records: they refer to their arrays only through OffsetPtr, so a constant holding them can
// be copied anywhere as one block and read in place.
//
// Callers: the avatar builder creates skeletons once per avatar; the animator's evaluation jobs run
// the copies and passes per animator and frame on worker threads. A skeleton is read-only once
// built and may be read by any number of jobs at once (nothing here writes while reading); a pose
// is written by one caller at a time. The operations do not validate: node and map indices,
// counts and parent order (every parent index below its child's) are the caller's guarantees, as
// the loaders of stored constants check them. The passes and lookups allocate nothing.

#include "Runtime/Animator/Kinemor/Math/Xform.h"
#include "Runtime/Animator/Kinemor/Memory.h"
#include "Runtime/Core/Containers/OffsetPtr.h"

#include <cstdint>

namespace Kinemor
{
struct Node
{
    int32_t m_ParentId = -1; // -1 for the root
    int32_t m_AxesId = -1;   // -1 when the node has no muscle frame
};

// Angle limits in radians in the first three lanes. A minimum above the maximum (the defaults) is
// an absent limit: muscle conversions pass such angles through unchanged.
struct alignas(16) Limit
{
    float4 m_Min = float4(1.0f, 1.0f, 1.0f, 1.0f);
    float4 m_Max = float4(-1.0f, -1.0f, -1.0f, -1.0f);
};

// The muscle frame of a node (see MuscleSpace.h for its use, AxesSetup.h for how it is filled).
struct alignas(16) Axes
{
    float4 m_PreQ = float4(0.0f, 0.0f, 0.0f, 1.0f);
    float4 m_PostQ = float4(0.0f, 0.0f, 0.0f, 1.0f);
    float4 m_Sgn = float4(1.0f, 1.0f, 1.0f, 1.0f); // only the sign of the first three lanes counts
    Limit m_Limit;
    float m_Length = 1.0f;
    int32_t m_Type = 3;
};

static_assert(sizeof(Axes) == 96 && alignof(Axes) == 16, "Axes arrays are 16-byte aligned");

// Node 0 is the root; every other node's parent has a smaller index, so index order visits parents
// first. m_Node and m_ID share m_Count.
struct Skeleton
{
    uint32_t m_Count = 0;
    OffsetPtr<Node> m_Node;
    OffsetPtr<uint32_t> m_ID;
    uint32_t m_AxesCount = 0;
    OffsetPtr<Axes> m_AxesArray;
};

struct alignas(16) SkeletonPose
{
    uint32_t m_Count = 0;
    OffsetPtr<xform> m_X; // index = node index
};

// count identity transforms / default Axes records from the allocator, aligned to at least 16
// bytes; null for a count of 0 or a refused allocation.
xform* NewXformArray(memory::Allocator& allocator, uint32_t count, size_t align = alignof(xform));
Axes* NewAxesArray(memory::Allocator& allocator, uint32_t count, size_t align = alignof(Axes));

// A skeleton of nodeCount nodes (every m_ParentId and m_AxesId -1, identifiers left for the caller
// to fill) and axesCount default Axes records; arrays of count 0 stay null. Null when the allocator
// refuses any part: what was taken is given back, so a skeleton never has a count without its array.
Skeleton* NewSkeleton(uint32_t nodeCount, uint32_t axesCount, memory::Allocator& allocator);
// A pose of one identity transform per node of skeleton (no array for an empty skeleton); null when
// the allocator refuses it.
SkeletonPose* NewSkeletonPose(const Skeleton& skeleton, memory::Allocator& allocator);
// Gives the pose's transforms and the pose back to the allocator it came from; null does nothing.
void DeleteSkeletonPose(SkeletonPose* pose, memory::Allocator& allocator);

// Copies the first min(source, destination) transforms.
void CopySkeletonPose(const SkeletonPose& source, SkeletonPose& destination);
// destination transform map[i] = source transform i, for i below count.
void ScatterSkeletonPose(const SkeletonPose& source, SkeletonPose& destination, uint32_t count, const int32_t* map);
// The smallest node index whose identifier is id; -1 when none is.
int32_t FindIndexInArray(const Skeleton& skeleton, uint32_t id);
// out[i] (one entry per node of from) = the index in to of node i's identifier, or -1.
void MapSkeletonIndices(int32_t* out, const Skeleton& from, const Skeleton& to);
// out (one entry per node of to) = -1, then out[map[i]] = i for every node i of from whose map[i]
// is not -1; a later node overwrites an earlier one.
void InvertIndexMap(int32_t* out, const int32_t* map, const Skeleton& from, const Skeleton& to);
// For every node of the source skeleton, the transform of the first node of the destination with
// the same identifier; other destination transforms are left alone.
void CopyPoseByNodeID(const Skeleton& fromSkeleton, const SkeletonPose& fromPose, const Skeleton& toSkeleton,
                      SkeletonPose& toPose);

// Whole-pose passes; input and output may be the same pose (conversion in place). The root's
// transform is copied; every other node's rotation comes out normalised.
void PoseLocalToGlobal(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global);
void PoseGlobalToLocal(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local);

// Chain passes. ChainLocalToGlobal recomputes the globals from stop (or from the root when stop is
// not an ancestor of index, e.g. -1) down to index; stop's parent's global is read as it stands.
// ChainGlobalToLocal converts index, then its ancestors, ending after stop or at the root (whose
// local is its global). The Rotation forms touch only the rotations of the output pose.
void ChainLocalToGlobal(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global, int32_t index,
                        int32_t stop);
void ChainLocalToGlobalRotation(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global,
                                int32_t index, int32_t stop);
void ChainGlobalToLocal(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local, int32_t index,
                        int32_t stop);
void ChainGlobalToLocalRotation(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local,
                                int32_t index, int32_t stop);
} // namespace Kinemor
