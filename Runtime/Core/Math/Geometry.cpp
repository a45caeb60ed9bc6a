#include "Runtime/Core/Math/Geometry.h"

#include <limits>

bool IntersectAABBAABB(const AABB& a, const AABB& b)
{
    for (int i = 0; i < 3; ++i)
        if (!(a.m_Extent[i] + b.m_Extent[i] > std::fabs(a.m_Center[i] - b.m_Center[i])))
            return false;
    return true;
}

bool IntersectAABBAABBInclusive(const AABB& a, const AABB& b)
{
    for (int i = 0; i < 3; ++i)
        if (!(a.m_Extent[i] + b.m_Extent[i] >= std::fabs(a.m_Center[i] - b.m_Center[i])))
            return false;
    return true;
}

bool IntersectAABBSphere(const AABB& box, const Sphere& sphere)
{
    return CalculateSqrDistancePointAABB(sphere.center, box) < sphere.radius * sphere.radius;
}

bool IntersectAABBPlaneBoundsMasked(const AABB& box, const Plane* planes, uint32_t mask)
{
    for (int k = 0; k < 32 && (mask >> k) != 0; ++k)
        if (((mask >> k) & 1u) && !IntersectAABBPlaneBounds(box, planes + k, 1))
            return false;
    return true;
}

bool IntersectRayAABB(const Ray& ray, const AABB& box, float& outTNear, float& outTFar)
{
    float tFar = std::numeric_limits<float>::infinity();
    float tNear = -std::numeric_limits<float>::infinity();
    for (int i = 0; i < 3; ++i)
    {
        const float d = box.m_Center[i] - ray.origin[i];
        const float r = 1.0f / ray.direction[i];
        const float t1 = (d + box.m_Extent[i]) * r;
        const float t2 = (d - box.m_Extent[i]) * r;
        // Written as comparisons so that a NaN slab distance leaves the bounds as they are.
        if (t1 < t2)
        {
            if (t2 < tFar) tFar = t2;
            if (t1 > tNear) tNear = t1;
        }
        else
        {
            if (t1 < tFar) tFar = t1;
            if (t2 > tNear) tNear = t2;
        }
        if (tFar < tNear || tFar < 0.0f)
            return false;
    }
    outTNear = tNear;
    outTFar = tFar;
    return true;
}

bool IntersectRayPlane(const Ray& ray, const Plane& plane, float& outT)
{
    const float denom = Dot(plane.normal, ray.direction);
    if (std::fabs(denom) < 1e-6f)
        return false;
    outT = -(Dot(plane.normal, ray.origin) + plane.distance) / denom;
    return outT > 0.0f;
}

bool IntersectSegmentPlane(const Vector3f& p0, const Vector3f& p1, const Plane& plane, Vector3f& outPoint)
{
    const Vector3f direction = p1 - p0;
    const float denom = Dot(plane.normal, direction);
    if (std::fabs(denom) < 1e-6f)
        return false;
    const float t = -(Dot(plane.normal, p0) + plane.distance) / denom;
    if (t < 0.0f || t > 1.0f)
        return false;
    outPoint = p0 + direction * t;
    return true;
}

float SmallestOutsideDistanceToPlanes(const Vector3f& point, const Plane* planes, int count)
{
    float closest = -std::numeric_limits<float>::infinity();
    bool outside = false;
    for (int i = 0; i < count; ++i)
    {
        const float d = planes[i].GetDistanceToPoint(point);
        if (d < 0.0f && d > closest)
        {
            closest = d;
            outside = true;
        }
    }
    return outside ? -closest : 0.0f;
}

float TriangleArea(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    return 0.5f * Magnitude(Cross(c - a, b - a));
}

namespace Bounds
{
bool Internal_IntersectRay(const Ray& ray, const AABB& box, float& outDistance)
{
    float tNear, tFar;
    if (!IntersectRayAABB(ray, box, tNear, tFar))
        return false;
    outDistance = tNear;
    return true;
}
}

namespace GeometryUtility
{
bool TestPlanesAABB(const Plane* planes, int count, const AABB& box)
{
    uint32_t mask;
    if (count == 6)
        mask = 63u;
    else if (count <= 0)
        mask = 0u;
    else if (count >= 32)
        mask = 0xFFFFFFFFu;
    else
        mask = (1u << count) - 1u;
    return IntersectAABBPlaneBoundsMasked(box, planes, mask);
}
}
