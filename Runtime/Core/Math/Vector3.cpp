#include "Runtime/Core/Math/Vector3.h"

#include <algorithm>
#include "Runtime/Core/Math/Matrix3x3.h"

Vector3f OrthoNormalVector(const Vector3f& n)
{
    if (std::fabs(n.z) > 0.70710677f)
    {
        const float k = 1.0f / std::sqrt(n.y * n.y + n.z * n.z);
        return Vector3f(0.0f, -n.z * k, n.y * k);
    }
    const float k = 1.0f / std::sqrt(n.x * n.x + n.y * n.y);
    return Vector3f(-n.y * k, n.x * k, 0.0f);
}

namespace Vector3Detail
{
// u becomes unit length, or the x axis when it is (nearly) zero.
inline void NormalizeOrXAxis(Vector3f& u)
{
    const float mag = Magnitude(u);
    if (mag > kMathEpsilon)
        u /= mag;
    else
        u = Vector3f(1.0f, 0.0f, 0.0f);
}

inline Vector3f RotateUnitVector(const Vector3f& v, const Vector3f& axis, float angle)
{
    Matrix3x3f m;
    m.SetAxisAngle(axis, angle);
    return m.MultiplyVector3(v);
}
}

void OrthoNormalizeVectors(Vector3f& u, Vector3f& v)
{
    Vector3Detail::NormalizeOrXAxis(u);
    v -= u * Dot(u, v);
    const float mag = Magnitude(v);
    if (mag < kMathEpsilon)
        v = OrthoNormalVector(u);
    else
        v /= mag;
}

Vector3f MoveTowards(const Vector3f& a, const Vector3f& b, float maxDelta)
{
    const Vector3f d = b - a;
    const float sqrMag = SqrMagnitude(d);
    if (sqrMag > maxDelta * maxDelta)
    {
        const float mag = std::sqrt(sqrMag);
        if (mag > kMathEpsilon)
            return a + d / mag * maxDelta;
        return a;
    }
    return b;
}

Vector3f NormalizeRobust(const Vector3f& v, float& outInvLength, float& outLargest)
{
    float c[3];
    for (int i = 0; i < 3; ++i)
        c[i] = std::fabs(v[i]) < kMathEpsilon ? 0.0f : v[i];
    const float ax = std::fabs(c[0]), ay = std::fabs(c[1]), az = std::fabs(c[2]);
    int largest;
    if (ax >= ay)
        largest = ax >= az ? 0 : 2;
    else
        largest = ay >= az ? 1 : 2;

    const float magnitude = std::fabs(c[largest]);
    if (magnitude == 0.0f)
    {
        outInvLength = 0.0f;
        outLargest = 1.0f;
        return Vector3f(0.0f, 1.0f, 0.0f);
    }
    const int i1 = (largest + 1) % 3, i2 = (largest + 2) % 3;
    const float p = c[i1] / magnitude, q = c[i2] / magnitude;
    const float inv = 1.0f / std::sqrt(p * p + q * q + 1.0f);
    Vector3f result;
    result[largest] = c[largest] > 0.0f ? inv : -inv;
    result[i1] = p * inv;
    result[i2] = q * inv;
    outInvLength = inv;
    outLargest = magnitude;
    return result;
}

Vector3f NormalizeRobustInvLength(const Vector3f& v, float& outInvLength)
{
    float inv, largest;
    const Vector3f result = NormalizeRobust(v, inv, largest);
    outInvLength = inv / largest;
    return result;
}

namespace Vector3
{
Vector3f RotateTowards(const Vector3f& a, const Vector3f& b, float maxAngle, float maxMagnitudeDelta)
{
    const float lenA = Magnitude(a);
    const float lenB = Magnitude(b);
    if (lenA > kMathEpsilon && lenB > kMathEpsilon)
    {
        const Vector3f an = a / lenA;
        const Vector3f bn = b / lenB;
        const float c = Dot(an, bn);
        Vector3f rotated;
        if (c > 0.99999f)
            return MoveTowards(a, b, maxMagnitudeDelta);
        else if (c < -0.99999f)
            rotated = Vector3Detail::RotateUnitVector(an, OrthoNormalVector(an), maxAngle);
        else
        {
            const float angle = std::min(maxAngle, std::acos(c));
            rotated = Vector3Detail::RotateUnitVector(an, Normalize(Cross(an, bn)), angle);
        }
        const float delta = lenB - lenA;
        const float length = delta > 0.0f ? lenA + std::min(delta, maxMagnitudeDelta)
                                          : lenA - std::min(-delta, maxMagnitudeDelta);
        return rotated * length;
    }
    return MoveTowards(a, b, maxMagnitudeDelta);
}

Vector3f Slerp(const Vector3f& a, const Vector3f& b, float t)
{
    const float lenA = Magnitude(a);
    const float lenB = Magnitude(b);
    if (lenA < kMathEpsilon || lenB < kMathEpsilon)
        return Lerp(a, b, t);

    const float length = lenA + (lenB - lenA) * t;
    const float c = Dot(a, b) / (lenA * lenB);
    if (c > 0.99999f)
        return Lerp(a, b, t);
    const Vector3f an = a / lenA;
    if (c < -0.99999f)
        return Vector3Detail::RotateUnitVector(an, OrthoNormalVector(an), kPI * t) * length;
    return Vector3Detail::RotateUnitVector(an, Normalize(Cross(a, b)), std::acos(c) * t) * length;
}

void Internal_OrthoNormalize3(Vector3f& u, Vector3f& v, Vector3f& w)
{
    Vector3Detail::NormalizeOrXAxis(u);

    v -= u * Dot(u, v);
    const float magV = Magnitude(v);
    if (magV <= kMathEpsilon)
        v = OrthoNormalVector(u);
    else
        v /= magV;

    const float du = Dot(u, w);
    const float dv = Dot(v, w);
    w -= u * du + v * dv;
    const float magW = Magnitude(w);
    if (magW <= kMathEpsilon)
        w = Cross(u, v);
    else
        w /= magW;
}
}
