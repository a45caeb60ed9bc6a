// Axis-aligned boxes: AABB (center and half sizes, the form renderers and culling keep) and
// MinMaxAABB (corners, the form that is grown point by point), with the box queries and box
// transforms. Pure functions on caller-owned records; any thread may call them.
#pragma once

#include <limits>
#include "Runtime/Core/Math/Vector3.h"

struct Matrix4x4f;
struct Quaternionf;

struct AABB
{
    Vector3f m_Center;
    Vector3f m_Extent;

    AABB() = default;
    constexpr AABB(const Vector3f& center, const Vector3f& extent) : m_Center(center), m_Extent(extent) {}

    const Vector3f& GetCenter() const { return m_Center; }
    const Vector3f& GetExtent() const { return m_Extent; }
    Vector3f GetMin() const { return m_Center - m_Extent; }
    Vector3f GetMax() const { return m_Center + m_Extent; }

    // Grows the box to contain point.
    void Encapsulate(const Vector3f& point);
    // Eight corners; bit 0 of the index selects +x, bit 1 +y, bit 2 +z.
    void GetCorners(Vector3f outCorners[8]) const;

    static const AABB zero;
};

inline constexpr AABB AABB::zero = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));

struct MinMaxAABB
{
    Vector3f m_Min;
    Vector3f m_Max;

    // The default box is the invalid (empty) box.
    MinMaxAABB() { Init(); }
    MinMaxAABB(const Vector3f& min, const Vector3f& max) : m_Min(min), m_Max(max) {}
    explicit MinMaxAABB(const AABB& box) : m_Min(box.GetMin()), m_Max(box.GetMax()) {}

    void Init()
    {
        const float inf = std::numeric_limits<float>::infinity();
        m_Min = Vector3f(inf, inf, inf);
        m_Max = Vector3f(-inf, -inf, -inf);
    }
    bool IsValid() const
    {
        const float inf = std::numeric_limits<float>::infinity();
        return !(m_Min == Vector3f(inf, inf, inf) || m_Max == Vector3f(-inf, -inf, -inf));
    }
    void Encapsulate(const Vector3f& p) { m_Min = Min(m_Min, p); m_Max = Max(m_Max, p); }
    Vector3f GetCenter() const { return (m_Min + m_Max) * 0.5f; }
    Vector3f GetExtent() const { return (m_Max - m_Min) * 0.5f; }
    AABB ToAABB() const { return AABB(GetCenter(), GetExtent()); }
    // Corners going around each face: 0 (min, min, min), 1 (max, min, min), 2 (max, max, min),
    // 3 (min, max, min), then 4-7 the same at max.z.
    void GetCorners(Vector3f outCorners[8]) const;
};

// Closest point of box to point and the squared distance (point itself and 0 when inside).
void CalculateClosestPointOnAABB(const Vector3f& point, const AABB& box, Vector3f& outClosest, float& outSqrDistance);
float CalculateSqrDistancePointAABB(const Vector3f& point, const AABB& box);
MinMaxAABB CombineMinMaxAABB(const MinMaxAABB& a, const MinMaxAABB& b);

void TransformAABBByPositionRotation(const AABB& box, const Vector3f& position, const Quaternionf& rotation, AABB& out);
void InverseTransformAABBByPositionRotation(const AABB& box, const Vector3f& position, const Quaternionf& rotation, AABB& out);
// Box of the transformed box through the 3x4 part of m (center and absolute 3x3).
void TransformAABBByMatrix(const AABB& box, const Matrix4x4f& m, AABB& out);
// The same from the eight transformed corners.
void TransformAABBByMatrixSlow(const AABB& box, const Matrix4x4f& m, AABB& out);

namespace Bounds
{
// Inclusive containment: a point on a face is inside.
bool Internal_Contains(const AABB& box, const Vector3f& point);
}
