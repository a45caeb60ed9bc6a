#include "Runtime/Core/Math/AABB.h"

#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"

void AABB::Encapsulate(const Vector3f& point)
{
    const Vector3f newMin = Min(point, GetMin());
    const Vector3f newMax = Max(point, GetMax());
    m_Center = (newMin + newMax) * 0.5f;
    m_Extent = (newMax - newMin) * 0.5f;
}

void AABB::GetCorners(Vector3f outCorners[8]) const
{
    for (int i = 0; i < 8; ++i)
        outCorners[i] = Vector3f(m_Center.x + ((i & 1) ? m_Extent.x : -m_Extent.x),
                                 m_Center.y + ((i & 2) ? m_Extent.y : -m_Extent.y),
                                 m_Center.z + ((i & 4) ? m_Extent.z : -m_Extent.z));
}

void MinMaxAABB::GetCorners(Vector3f outCorners[8]) const
{
    outCorners[0] = Vector3f(m_Min.x, m_Min.y, m_Min.z);
    outCorners[1] = Vector3f(m_Max.x, m_Min.y, m_Min.z);
    outCorners[2] = Vector3f(m_Max.x, m_Max.y, m_Min.z);
    outCorners[3] = Vector3f(m_Min.x, m_Max.y, m_Min.z);
    for (int i = 0; i < 4; ++i)
        outCorners[i + 4] = Vector3f(outCorners[i].x, outCorners[i].y, m_Max.z);
}

void CalculateClosestPointOnAABB(const Vector3f& point, const AABB& box, Vector3f& outClosest, float& outSqrDistance)
{
    Vector3f v = point - box.m_Center;
    float sqrDistance = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        const float e = box.m_Extent[i];
        if (v[i] < -e)
        {
            const float excess = v[i] + e;
            sqrDistance += excess * excess;
            v[i] = -e;
        }
        else if (v[i] > e)
        {
            const float excess = v[i] - e;
            sqrDistance += excess * excess;
            v[i] = e;
        }
    }
    outSqrDistance = sqrDistance;
    outClosest = sqrDistance == 0.0f ? point : box.m_Center + v;
}

float CalculateSqrDistancePointAABB(const Vector3f& point, const AABB& box)
{
    float sqrDistance = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        const float v = point[i] - box.m_Center[i];
        const float e = box.m_Extent[i];
        if (v < -e)
            sqrDistance += (v + e) * (v + e);
        else if (v > e)
            sqrDistance += (v - e) * (v - e);
    }
    return sqrDistance;
}

MinMaxAABB CombineMinMaxAABB(const MinMaxAABB& a, const MinMaxAABB& b)
{
    MinMaxAABB result;
    if (a.IsValid())
        result = a;
    if (!b.IsValid())
        return result;
    result.Encapsulate(b.m_Min);
    result.Encapsulate(b.m_Max);
    return result;
}

namespace AABBDetail
{
// Box of a box mapped through rotation-and-scale block m (row-major access m.Get(r, c)).
inline void TransformExtent(const Matrix3x3f& m, const Vector3f& extent, Vector3f& out)
{
    for (int r = 0; r < 3; ++r)
        out[r] = std::fabs(m.Get(r, 0) * extent.x) + std::fabs(m.Get(r, 1) * extent.y) + std::fabs(m.Get(r, 2) * extent.z);
}
}

void TransformAABBByPositionRotation(const AABB& box, const Vector3f& position, const Quaternionf& rotation, AABB& out)
{
    Matrix3x3f m;
    QuaternionToMatrix3x3(rotation, m);
    Vector3f extent;
    AABBDetail::TransformExtent(m, box.m_Extent, extent);
    out.m_Center = m.MultiplyVector3(box.m_Center) + position;
    out.m_Extent = extent;
}

void InverseTransformAABBByPositionRotation(const AABB& box, const Vector3f& position, const Quaternionf& rotation, AABB& out)
{
    Matrix3x3f m;
    QuaternionToMatrix3x3(rotation, m);
    m.Transpose();
    Vector3f extent;
    AABBDetail::TransformExtent(m, box.m_Extent, extent);
    out.m_Center = m.MultiplyVector3(box.m_Center - position);
    out.m_Extent = extent;
}

void TransformAABBByMatrix(const AABB& box, const Matrix4x4f& m, AABB& out)
{
    const Vector3f& c = box.m_Center;
    const Vector3f& e = box.m_Extent;
    Vector3f center, extent;
    for (int r = 0; r < 3; ++r)
    {
        center[r] = m.Get(r, 0) * c.x + m.Get(r, 1) * c.y + m.Get(r, 2) * c.z + m.Get(r, 3);
        extent[r] = std::fabs(m.Get(r, 0)) * e.x + std::fabs(m.Get(r, 1)) * e.y + std::fabs(m.Get(r, 2)) * e.z;
    }
    out.m_Center = center;
    out.m_Extent = extent;
}

void TransformAABBByMatrixSlow(const AABB& box, const Matrix4x4f& m, AABB& out)
{
    Vector3f corners[8];
    box.GetCorners(corners);
    MinMaxAABB bounds;
    for (const Vector3f& corner : corners)
        bounds.Encapsulate(m.MultiplyPoint3(corner));
    out = bounds.ToAABB();
}

namespace Bounds
{
bool Internal_Contains(const AABB& box, const Vector3f& point)
{
    for (int i = 0; i < 3; ++i)
        if (point[i] < box.m_Center[i] - box.m_Extent[i] || point[i] > box.m_Center[i] + box.m_Extent[i])
            return false;
    return true;
}
}
