#include "Runtime/Core/Math/Frustum.h"

#include <algorithm>
#include <utility>
#include <cmath>
#include "Runtime/Core/Math/Matrix4x4.h"

namespace FrustumDetail
{
// Full 4x4 transform with perspective division; w within 1e-7 of zero gives the origin.
inline Vector3f ProjectPoint(const Matrix4x4f& m, const Vector3f& v)
{
    const float x = m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12];
    const float y = m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13];
    const float z = m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14];
    const float w = m[3] * v.x + m[7] * v.y + m[11] * v.z + m[15];
    if (std::fabs(w) > 1e-7f)
        return Vector3f(x / w, y / w, z / w);
    return Vector3f(0.0f, 0.0f, 0.0f);
}

// Bounded set of polygons stored back to back, as the clipping passes produce them.
struct PolygonSet
{
    static const int kMaxVertices = 256;
    static const int kMaxFaces = 128;

    Vector3f vertices[kMaxVertices];
    uint8_t counts[kMaxFaces];
    int faceCount = 0;
    int vertexCount = 0;

    // Polygons that do not fit are dropped.
    void Add(const Vector3f* v, int count)
    {
        if (count <= 0 || count > 255 || faceCount >= kMaxFaces || vertexCount + count > kMaxVertices)
            return;
        for (int i = 0; i < count; ++i)
            vertices[vertexCount + i] = v[i];
        counts[faceCount++] = static_cast<uint8_t>(count);
        vertexCount += count;
    }
};

// The sphere around the box of count points.
inline void SphereAroundPoints(const Vector3f* points, int count, Vector3f& outCenter, float& outRadius)
{
    MinMaxAABB box;
    for (int i = 0; i < count; ++i)
        box.Encapsulate(points[i]);
    outCenter = box.GetCenter();
    outRadius = Magnitude(box.GetExtent());
}
}

void GetFrustumCornersFromMatrix(const Matrix4x4f& m, Vector3f outCorners[8])
{
    static const float kClip[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                      {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    for (int i = 0; i < 8; ++i)
        outCorners[i] = FrustumDetail::ProjectPoint(m, Vector3f(kClip[i][0], kClip[i][1], kClip[i][2]));
}

void GetFrustumSliceCorners(const Vector3f corners[8], float a, float b, Vector3f outCorners[8])
{
    // Read all inputs first so that outCorners may be corners.
    Vector3f nearSlice[4], farSlice[4];
    for (int i = 0; i < 4; ++i)
    {
        nearSlice[i] = Lerp(corners[i], corners[i + 4], a);
        farSlice[i] = Lerp(corners[i], corners[i + 4], b);
    }
    for (int i = 0; i < 4; ++i)
    {
        outCorners[i] = nearSlice[i];
        outCorners[i + 4] = farSlice[i];
    }
}

void CalculatePyramidCornersFromMatrix(float distance, float divisor, const Matrix4x4f& m, Vector3f outCorners[5])
{
    const Vector3f apex = m.GetPosition();
    const Vector3f x = m.GetAxis(0), y = m.GetAxis(1), z = m.GetAxis(2);
    const float o = distance / divisor;
    const Vector3f base = apex + z * distance;
    outCorners[0] = apex;
    outCorners[1] = base - x * o - y * o;
    outCorners[2] = base + x * o - y * o;
    outCorners[3] = base + x * o + y * o;
    outCorners[4] = base - x * o + y * o;
}

bool ClipPolygonByPlane(int count, const Vector3f* vertices, const Plane& plane,
                        uint8_t& outCount, Vector3f* outVertices, int outCapacity,
                        uint8_t& newPointCount, Vector3f* newPoints, int newPointCapacity)
{
    outCount = 0;
    if (count < 3)
        return false;
    outCapacity = std::min(outCapacity, 255);
    newPointCapacity = std::min(newPointCapacity, 255);

    int written = 0;
    auto emit = [&](const Vector3f& v) {
        if (written < outCapacity)
            outVertices[written++] = v;
    };
    auto emitCrossing = [&](const Vector3f& a, const Vector3f& b) {
        Vector3f p;
        if (!IntersectSegmentPlane(a, b, plane, p))
            return;
        emit(p);
        if (newPointCount < newPointCapacity)
            newPoints[newPointCount++] = p;
    };

    for (int i = 0; i < count; ++i)
    {
        const Vector3f& a = vertices[i];
        const Vector3f& b = vertices[i + 1 < count ? i + 1 : 0];
        const bool aInside = plane.GetDistanceToPoint(a) >= 0.0f;
        const bool bInside = plane.GetDistanceToPoint(b) >= 0.0f;
        if (aInside && bInside)
            emit(b);
        else if (aInside)
            emitCrossing(a, b);
        else if (bInside)
        {
            emitCrossing(a, b);
            emit(b);
        }
    }
    outCount = static_cast<uint8_t>(written);
    return written != 0;
}

void CalculateClippedScreenBounds(const Vector3f* vertices, const uint8_t* faceVertexCounts, int faceCount,
                                  const Plane& plane, const Matrix4x4f& m, MinMaxAABB& bounds)
{
    // Faces are clipped one at a time, so the working arrays only ever hold one face.
    Vector3f clipped[255];
    Vector3f crossings[255];
    const Vector3f* face = vertices;
    for (int f = 0; f < faceCount; ++f)
    {
        const int count = faceVertexCounts[f];
        uint8_t clippedCount = 0, crossingCount = 0;
        ClipPolygonByPlane(count, face, plane, clippedCount, clipped, 255, crossingCount, crossings, 255);
        for (int i = 0; i < clippedCount; ++i)
            bounds.Encapsulate(FrustumDetail::ProjectPoint(m, clipped[i]));
        face += count;
    }
    bounds.m_Min.x = std::max(bounds.m_Min.x, -1.0f);
    bounds.m_Min.y = std::max(bounds.m_Min.y, -1.0f);
    bounds.m_Max.x = std::min(bounds.m_Max.x, 1.0f);
    bounds.m_Max.y = std::min(bounds.m_Max.y, 1.0f);
}

bool ClipRaySlab(float& tMin, float& tMax, float denom, float numer)
{
    if (denom < -1e-10f)
    {
        const float c = numer / denom;
        if (c > tMax)
            return false;
        tMin = std::max(tMin, c);
        return true;
    }
    if (denom > 1e-10f)
    {
        const float c = numer / denom;
        if (c < tMin)
            return false;
        tMax = std::min(tMax, c);
        return true;
    }
    return numer >= 0.0f;
}

void ClipFrustumToBoundsAndExtrude(const Vector3f corners[8], const Vector3f& direction, const MinMaxAABB& bounds,
                                   std::vector<Vector3f>& out)
{
    using FrustumDetail::PolygonSet;
    static const int kFaces[6][4] = {{0, 1, 2, 3}, {7, 6, 5, 4}, {0, 3, 7, 4}, {1, 5, 6, 2}, {4, 5, 1, 0}, {6, 7, 3, 2}};
    const Vector3f& lo = bounds.m_Min;
    const Vector3f& hi = bounds.m_Max;
    const Plane planes[6] = {Plane(Vector3f(0, 1, 0), -lo.y), Plane(Vector3f(0, -1, 0), hi.y),
                             Plane(Vector3f(1, 0, 0), -lo.x), Plane(Vector3f(-1, 0, 0), hi.x),
                             Plane(Vector3f(0, 0, 1), -lo.z), Plane(Vector3f(0, 0, -1), hi.z)};

    PolygonSet sets[2];
    PolygonSet* current = &sets[0];
    PolygonSet* next = &sets[1];
    for (const auto& face : kFaces)
    {
        const Vector3f quad[4] = {corners[face[0]], corners[face[1]], corners[face[2]], corners[face[3]]};
        current->Add(quad, 4);
    }

    Vector3f clipped[PolygonSet::kMaxVertices];
    Vector3f crossings[255];
    for (int p = 0; p < 6; ++p)
    {
        next->faceCount = 0;
        next->vertexCount = 0;
        uint8_t crossingCount = 0;
        const Vector3f* face = current->vertices;
        for (int f = 0; f < current->faceCount; ++f)
        {
            uint8_t clippedCount = 0;
            if (ClipPolygonByPlane(current->counts[f], face, planes[p], clippedCount, clipped, PolygonSet::kMaxVertices,
                                   crossingCount, crossings, 255))
                next->Add(clipped, clippedCount);
            face += current->counts[f];
        }
        // Cap the cut so that the clipped volume stays closed.
        if (p < 5)
            next->Add(crossings, crossingCount);
        std::swap(current, next);
    }

    out.reserve(out.size() + 2 * current->vertexCount);
    for (int i = 0; i < current->vertexCount; ++i)
    {
        const Vector3f& v = current->vertices[i];
        out.push_back(v);
        float tMin = 0.0f, tMax = 1e30f;
        if (ClipRaySlab(tMin, tMax, direction.z, v.z - lo.z) && ClipRaySlab(tMin, tMax, -direction.z, hi.z - v.z) &&
            ClipRaySlab(tMin, tMax, direction.y, v.y - lo.y) && ClipRaySlab(tMin, tMax, -direction.y, hi.y - v.y) &&
            ClipRaySlab(tMin, tMax, direction.x, v.x - lo.x) && ClipRaySlab(tMin, tMax, -direction.x, hi.x - v.x))
            out.push_back(v - direction * tMax);
    }
}

bool CalculateCircumsphere(const Vector3f points[4], Vector3f& outCenter, float& outRadius)
{
    Matrix4x4f m;
    float sqr[4];
    for (int r = 0; r < 4; ++r)
    {
        sqr[r] = SqrMagnitude(points[r]);
        m.Get(r, 0) = points[r].x;
        m.Get(r, 1) = points[r].y;
        m.Get(r, 2) = points[r].z;
        m.Get(r, 3) = 1.0f;
    }
    const double a = m.GetDeterminant();
    double d[3];
    for (int column = 0; column < 3; ++column)
    {
        Matrix4x4f replaced = m;
        for (int r = 0; r < 4; ++r)
            replaced.Get(r, column) = sqr[r];
        d[column] = replaced.GetDeterminant();
    }
    Matrix4x4f cm;
    for (int r = 0; r < 4; ++r)
    {
        cm.Get(r, 0) = sqr[r];
        cm.Get(r, 1) = points[r].x;
        cm.Get(r, 2) = points[r].y;
        cm.Get(r, 3) = points[r].z;
    }
    const double c = cm.GetDeterminant();

    if (a != 0.0)
    {
        const Vector3f center(static_cast<float>(d[0] / (2.0 * a)), static_cast<float>(d[1] / (2.0 * a)),
                              static_cast<float>(d[2] / (2.0 * a)));
        const float radius = std::sqrt(SqrMagnitude(center) - static_cast<float>(c / a));
        if (std::isfinite(center.x) && std::isfinite(center.y) && std::isfinite(center.z) && std::isfinite(radius))
        {
            outCenter = center;
            outRadius = radius;
            return true;
        }
    }
    // Coplanar (or otherwise degenerate) points have no finite circumsphere.
    FrustumDetail::SphereAroundPoints(points, 4, outCenter, outRadius);
    return false;
}

void CalculateFrustumBoundingSphere(const Vector3f corners[8], Vector3f& outCenter, float& outRadius)
{
    const Vector3f p[4] = {corners[0], corners[3], corners[5], corners[7]};
    const auto sphereOnDiameter = [&](const Vector3f& a, const Vector3f& b, const Vector3f& u, const Vector3f& v) {
        const Vector3f center = (a + b) * 0.5f;
        const float radius = Magnitude(b - a) * 0.5f;
        if (SqrMagnitude(u - center) <= radius * radius && SqrMagnitude(v - center) <= radius * radius)
        {
            outCenter = center;
            outRadius = radius;
            return true;
        }
        return false;
    };
    if (sphereOnDiameter(p[2], p[3], p[0], p[1]) || sphereOnDiameter(p[0], p[1], p[2], p[3]))
        return;
    if (!CalculateCircumsphere(p, outCenter, outRadius))
        FrustumDetail::SphereAroundPoints(corners, 8, outCenter, outRadius);
}
