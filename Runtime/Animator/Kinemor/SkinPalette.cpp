#include "Runtime/Animator/Kinemor/SkinPalette.h"

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"

#include <cmath>
#include <cstddef>

namespace Kinemor
{
void XformToMatrix(const xform& x, Matrix4x4f& out)
{
    const float lengthSquared = x.q.x * x.q.x + x.q.y * x.q.y + x.q.z * x.q.z + x.q.w * x.q.w;
    Quaternionf q(0, 0, 0, 1);
    if (lengthSquared >= 1e-12f)
    {
        const float scale = 1.0f / std::sqrt(lengthSquared);
        q = Quaternionf(x.q.x * scale, x.q.y * scale, x.q.z * scale, x.q.w * scale);
    }
    out.SetTRS(Vector3f(x.t.x, x.t.y, x.t.z), q, Vector3f(x.s.x, x.s.y, x.s.z));
}

void PoseNodeMatrices(const SkeletonPose& pose, const int16_t* indices, int count, Matrix4x4f* out)
{
    const xform* nodes = pose.m_X.Get();
    for (int i = 0; i < count; ++i)
    {
        const int index = indices[i];
        if (index < 0 || uint32_t(index) >= pose.m_Count || !nodes)
            out[i].SetIdentity();
        else
            XformToMatrix(nodes[index], out[i]);
    }
}

void SkinPaletteFromPose(const SkeletonPose& pose, const int16_t* indices, int count, const Matrix4x4f& root,
                         const Matrix4x4f* bindPoses, Matrix4x4f* out)
{
    if (count <= 0)
        return;
    PoseNodeMatrices(pose, indices, count, out);
    // The array multiply reads a[i] before writing out[i]: the palette is built in place.
    MultiplyMatrixArray4x4(&root, out, bindPoses, out, size_t(count));
}
} // namespace Kinemor
