// Plane, ray and sphere records and the overlap, ray and plane tests that culling, picking and
// physics queries run on boxes. Pure functions; any thread may call them.
#pragma once

#include <cstdint>
#include "Runtime/Core/Math/AABB.h"

// Signed distance of p is Dot(normal, p) + distance; the kept (inside, visible) side is >= 0.
struct Plane
{
    Vector3f normal;
    float distance;

    Plane() = default;
    constexpr Plane(const Vector3f& n, float d) : normal(n), distance(d) {}
    float GetDistanceToPoint(const Vector3f& p) const { return Dot(normal, p) + distance; }
};

// The direction need not be unit length; ray parameters are multiples of it.
struct Ray
{
    Vector3f origin;
    Vector3f direction;

    Ray() = default;
    constexpr Ray(const Vector3f& o, const Vector3f& d) : origin(o), direction(d) {}
};

struct Sphere
{
    Vector3f center;
    float radius;

    Sphere() = default;
    constexpr Sphere(const Vector3f& c, float r) : center(c), radius(r) {}
};

// Strict overlap (touching boxes do not intersect) and inclusive overlap.
bool IntersectAABBAABB(const AABB& a, const AABB& b);
bool IntersectAABBAABBInclusive(const AABB& a, const AABB& b);
// Strict: a sphere that only touches the box does not intersect.
bool IntersectAABBSphere(const AABB& box, const Sphere& sphere);

// False at the first plane the box lies wholly outside of; true for count 0.
inline bool IntersectAABBPlaneBounds(const AABB& box, const Plane* planes, int count)
{
    const Vector3f& c = box.m_Center;
    const Vector3f& e = box.m_Extent;
    for (int i = 0; i < count; ++i)
    {
        const Plane& p = planes[i];
        const float d = p.normal.x * c.x + p.normal.y * c.y + p.normal.z * c.z + p.distance;
        const float r = std::fabs(p.normal.x) * e.x + std::fabs(p.normal.y) * e.y + std::fabs(p.normal.z) * e.z;
        if (d + r < 0.0f)
            return false;
    }
    return true;
}
inline bool IntersectAABBFrustumFull(const AABB& box, const Plane planes[6]) { return IntersectAABBPlaneBounds(box, planes, 6); }
// Tests only the planes whose bit is set in mask (bit k selects plane k).
bool IntersectAABBPlaneBoundsMasked(const AABB& box, const Plane* planes, uint32_t mask);

// Slab test; on a hit tNear (negative when the origin is inside) and tFar are written.
bool IntersectRayAABB(const Ray& ray, const AABB& box, float& outTNear, float& outTFar);
// t is written whenever the ray is not parallel to the plane; true only for t > 0.
bool IntersectRayPlane(const Ray& ray, const Plane& plane, float& outT);
// Point where the segment p0-p1 crosses the plane; false when parallel or the crossing is off it.
bool IntersectSegmentPlane(const Vector3f& p0, const Vector3f& p1, const Plane& plane, Vector3f& outPoint);
// Among the planes point is outside of, the smallest outside distance (positive); 0 when inside all.
float SmallestOutsideDistanceToPlanes(const Vector3f& point, const Plane* planes, int count);
float TriangleArea(const Vector3f& a, const Vector3f& b, const Vector3f& c);

namespace Bounds
{
// IntersectRayAABB with the entry distance (negative when the origin is inside).
bool Internal_IntersectRay(const Ray& ray, const AABB& box, float& outDistance);
}

namespace GeometryUtility
{
// Box against count planes (at most the first 32 take part).
bool TestPlanesAABB(const Plane* planes, int count, const AABB& box);
}
