// Quaternion record (x, y, z, w) with (x, y, z) the vector part, and the rotation operations
// built on it. Products are Hamilton products and nothing normalises implicitly. Pure functions.
#pragma once

#include <cmath>
#include "Runtime/Core/Math/Vector3.h"

struct Matrix3x3f;
struct Matrix4x4f;

struct Quaternionf
{
    float x, y, z, w;

    Quaternionf() = default;
    constexpr Quaternionf(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}

    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    Quaternionf operator+(const Quaternionf& o) const { return Quaternionf(x + o.x, y + o.y, z + o.z, w + o.w); }
    Quaternionf operator-(const Quaternionf& o) const { return Quaternionf(x - o.x, y - o.y, z - o.z, w - o.w); }
    Quaternionf operator-() const { return Quaternionf(-x, -y, -z, -w); }
    Quaternionf operator*(float s) const { return Quaternionf(x * s, y * s, z * s, w * s); }
    Quaternionf operator/(float s) const { return Quaternionf(x / s, y / s, z / s, w / s); }
    // Hamilton product: (this * o) applies o first.
    Quaternionf operator*(const Quaternionf& o) const
    {
        return Quaternionf(w * o.x + x * o.w + y * o.z - z * o.y,
                           w * o.y + y * o.w + z * o.x - x * o.z,
                           w * o.z + z * o.w + x * o.y - y * o.x,
                           w * o.w - x * o.x - y * o.y - z * o.z);
    }
    bool operator==(const Quaternionf& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
    bool operator!=(const Quaternionf& o) const { return !(*this == o); }

    static const Quaternionf identity;
};

inline constexpr Quaternionf Quaternionf::identity = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);

static_assert(sizeof(Quaternionf) == 16, "Quaternionf is four packed floats");

inline float Dot(const Quaternionf& a, const Quaternionf& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
inline float Magnitude(const Quaternionf& q) { return std::sqrt(Dot(q, q)); }
inline Quaternionf Normalize(const Quaternionf& q) { return q / Magnitude(q); }
inline Quaternionf Conjugate(const Quaternionf& q) { return Quaternionf(-q.x, -q.y, -q.z, q.w); }

// Rotates v by the unit quaternion q (q * v * conjugate(q), expanded).
inline Vector3f RotateVectorByQuat(const Quaternionf& q, const Vector3f& v)
{
    const Vector3f u(q.x, q.y, q.z);
    const Vector3f t = Cross(u, v) * 2.0f;
    return v + t * q.w + Cross(u, t);
}

// Rotation matrix R(q); never normalises, so a non-unit q gives a scaled, skewed matrix.
void QuaternionToMatrix(const Quaternionf& q, Matrix4x4f& m);
void QuaternionToMatrix3x3(const Quaternionf& q, Matrix3x3f& m);
// Unit quaternion of a rotation matrix (Shoemake), normalised.
void MatrixToQuaternion(const Matrix3x3f& m, Quaternionf& q);
// Euler angles in radians, rotation Ry(y)·Rx(x)·Rz(z).
Quaternionf EulerToQuaternion(const Vector3f& euler);
// Euler angles in radians, each in [-0.0001, 2π - 0.0001].
Vector3f QuaternionToEuler(const Quaternionf& q);
// Rotation looking along forward with up as the up hint; false (q untouched) when degenerate.
bool LookRotationToQuaternion(const Vector3f& forward, const Vector3f& up, Quaternionf& q);
// Spherical interpolation along the shorter arc; t is not clamped.
Quaternionf QuaternionSlerp(const Quaternionf& q1, const Quaternionf& q2, float t);
// Angle in radians between two unit rotations.
float QuaternionAngleBetween(const Quaternionf& q1, const Quaternionf& q2);

namespace Quaternion
{
// Rotation taking direction from onto direction to; identity when either is (nearly) zero.
Quaternionf FromToRotation(const Vector3f& from, const Vector3f& to);
}
