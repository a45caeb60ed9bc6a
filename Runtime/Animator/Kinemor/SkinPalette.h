#pragma once

// Bone matrices from a skeleton pose for skinned meshes whose bones exist only as pose nodes: each
// node's translation, rotation (normalised first) and scale as one matrix, and the skinning palette
// root · node matrix · bind pose. Reads the pose and writes only the output list, so any number of
// palettes over one pose may be built on worker threads at once.

#include "Runtime/Animator/Kinemor/Skeleton.h"
#include "Runtime/Core/Math/Matrix4x4.h"

#include <cstdint>

namespace Kinemor
{
// T · R · S of x, its rotation normalised by the reciprocal square root of its squared length; a
// rotation of squared length below 1e-12 counts as the identity.
void XformToMatrix(const xform& x, Matrix4x4f& out);
// out[i] = the matrix of pose node indices[i] for i < count; an index outside the pose gives the
// identity.
void PoseNodeMatrices(const SkeletonPose& pose, const int16_t* indices, int count, Matrix4x4f* out);
// out[i] = root · matrix(pose node indices[i]) · bindPoses[i] for i < count.
void SkinPaletteFromPose(const SkeletonPose& pose, const int16_t* indices, int count, const Matrix4x4f& root,
                         const Matrix4x4f* bindPoses, Matrix4x4f* out);
} // namespace Kinemor
