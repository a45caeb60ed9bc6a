// Three-float value record (x, y, z), packed to 12 bytes so arrays of it match vertex layouts,
// with the small inline operations every subsystem uses. All functions are pure and thread-safe.
#pragma once

#include <cmath>
#include "Runtime/Core/Math/MathConstants.h"

struct Vector3f
{
    float x, y, z;

    Vector3f() = default;
    constexpr Vector3f(float inX, float inY, float inZ) : x(inX), y(inY), z(inZ) {}

    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    Vector3f operator+(const Vector3f& o) const { return Vector3f(x + o.x, y + o.y, z + o.z); }
    Vector3f operator-(const Vector3f& o) const { return Vector3f(x - o.x, y - o.y, z - o.z); }
    Vector3f operator-() const { return Vector3f(-x, -y, -z); }
    Vector3f operator*(float s) const { return Vector3f(x * s, y * s, z * s); }
    Vector3f operator/(float s) const { return Vector3f(x / s, y / s, z / s); }
    Vector3f& operator+=(const Vector3f& o) { x += o.x; y += o.y; z += o.z; return *this; }
    Vector3f& operator-=(const Vector3f& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    Vector3f& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    Vector3f& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }
    bool operator==(const Vector3f& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const Vector3f& o) const { return !(*this == o); }

    static const Vector3f zero;
    static const Vector3f one;
};

inline constexpr Vector3f Vector3f::zero = Vector3f(0.0f, 0.0f, 0.0f);
inline constexpr Vector3f Vector3f::one = Vector3f(1.0f, 1.0f, 1.0f);

static_assert(sizeof(Vector3f) == 12, "Vector3f is three packed floats");

inline Vector3f operator*(float s, const Vector3f& v) { return v * s; }
inline float Dot(const Vector3f& a, const Vector3f& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vector3f Cross(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
inline Vector3f Scale(const Vector3f& a, const Vector3f& b) { return Vector3f(a.x * b.x, a.y * b.y, a.z * b.z); }
inline float SqrMagnitude(const Vector3f& v) { return Dot(v, v); }
inline float Magnitude(const Vector3f& v) { return std::sqrt(Dot(v, v)); }
// Plain normalisation: the caller guarantees a non-zero length.
inline Vector3f Normalize(const Vector3f& v) { return v / Magnitude(v); }
inline Vector3f Lerp(const Vector3f& a, const Vector3f& b, float t) { return a + (b - a) * t; }
inline Vector3f Abs(const Vector3f& v) { return Vector3f(std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)); }
inline Vector3f Min(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z);
}
inline Vector3f Max(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z);
}

// Unit vector perpendicular to the unit vector n.
Vector3f OrthoNormalVector(const Vector3f& n);
// Makes u unit length and v a unit vector perpendicular to it (Gram-Schmidt with fallbacks).
void OrthoNormalizeVectors(Vector3f& u, Vector3f& v);
// Moves a towards b by at most maxDelta.
Vector3f MoveTowards(const Vector3f& a, const Vector3f& b, float maxDelta);
// Normalises v robustly against tiny components; outLargest is the dominant component's value.
Vector3f NormalizeRobust(const Vector3f& v, float& outInvLength, float& outLargest);
// As NormalizeRobust; outInvLength is 1/|v|.
Vector3f NormalizeRobustInvLength(const Vector3f& v, float& outInvLength);

namespace Vector3
{
// Rotates a towards b by at most maxAngle radians, changing its length by at most maxMagnitudeDelta.
Vector3f RotateTowards(const Vector3f& a, const Vector3f& b, float maxAngle, float maxMagnitudeDelta);
// Spherical interpolation of direction and linear interpolation of length; t is not clamped.
Vector3f Slerp(const Vector3f& a, const Vector3f& b, float t);
// Makes u, v, w an orthonormal basis in that order of priority.
void Internal_OrthoNormalize3(Vector3f& u, Vector3f& v, Vector3f& w);
}
