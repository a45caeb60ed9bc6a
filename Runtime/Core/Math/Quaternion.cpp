#include "Runtime/Core/Math/Quaternion.h"

#include <algorithm>
#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Matrix4x4.h"

void QuaternionToMatrix3x3(const Quaternionf& q, Matrix3x3f& m)
{
    const float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
    const float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
    const float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    const float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
    m.Get(0, 0) = 1.0f - (yy + zz);
    m.Get(1, 0) = xy + wz;
    m.Get(2, 0) = xz - wy;
    m.Get(0, 1) = xy - wz;
    m.Get(1, 1) = 1.0f - (xx + zz);
    m.Get(2, 1) = yz + wx;
    m.Get(0, 2) = xz + wy;
    m.Get(1, 2) = yz - wx;
    m.Get(2, 2) = 1.0f - (xx + yy);
}

void QuaternionToMatrix(const Quaternionf& q, Matrix4x4f& m)
{
    Matrix3x3f r;
    QuaternionToMatrix3x3(q, r);
    m.FromMatrix3x3(r);
}

void MatrixToQuaternion(const Matrix3x3f& m, Quaternionf& q)
{
    const float trace = m.Get(0, 0) + m.Get(1, 1) + m.Get(2, 2);
    if (trace > 0.0f)
    {
        const float r = std::sqrt(trace + 1.0f);
        const float s = 0.5f / r;
        q.w = r * 0.5f;
        q.x = (m.Get(2, 1) - m.Get(1, 2)) * s;
        q.y = (m.Get(0, 2) - m.Get(2, 0)) * s;
        q.z = (m.Get(1, 0) - m.Get(0, 1)) * s;
    }
    else
    {
        int i = m.Get(1, 1) > m.Get(0, 0) ? 1 : 0;
        if (m.Get(2, 2) > m.Get(i, i))
            i = 2;
        const int j = (i + 1) % 3;
        const int k = (j + 1) % 3;
        const float r = std::sqrt(m.Get(i, i) - m.Get(j, j) - m.Get(k, k) + 1.0f);
        const float s = 0.5f / r;
        q[i] = r * 0.5f;
        q.w = (m.Get(k, j) - m.Get(j, k)) * s;
        q[j] = (m.Get(j, i) + m.Get(i, j)) * s;
        q[k] = (m.Get(k, i) + m.Get(i, k)) * s;
    }
    q = Normalize(q);
}

Quaternionf EulerToQuaternion(const Vector3f& euler)
{
    const float hx = euler.x * 0.5f, hy = euler.y * 0.5f, hz = euler.z * 0.5f;
    const Quaternionf qx(std::sin(hx), 0.0f, 0.0f, std::cos(hx));
    const Quaternionf qy(0.0f, std::sin(hy), 0.0f, std::cos(hy));
    const Quaternionf qz(0.0f, 0.0f, std::sin(hz), std::cos(hz));
    return (qy * qx) * qz;
}

Vector3f QuaternionToEuler(const Quaternionf& q)
{
    Matrix3x3f m;
    QuaternionToMatrix3x3(q, m);
    Vector3f euler;
    MatrixToEuler(m, euler);
    return euler;
}

bool LookRotationToQuaternion(const Vector3f& forward, const Vector3f& up, Quaternionf& q)
{
    Matrix3x3f m;
    if (!LookRotationToMatrix(forward, up, m))
        return false;
    MatrixToQuaternion(m, q);
    return true;
}

Quaternionf QuaternionSlerp(const Quaternionf& q1, const Quaternionf& q2In, float t)
{
    float d = Dot(q1, q2In);
    Quaternionf q2 = q2In;
    if (d < 0.0f)
    {
        q2 = -q2;
        d = -d;
    }
    if (d < 0.95f)
    {
        const float angle = std::acos(d);
        return (q1 * std::sin((1.0f - t) * angle) + q2 * std::sin(t * angle)) / std::sin(angle);
    }
    return Normalize(q1 + (q2 - q1) * t);
}

float QuaternionAngleBetween(const Quaternionf& q1, const Quaternionf& q2)
{
    return 2.0f * std::acos(std::min(std::fabs(Dot(q1, q2)), 1.0f));
}

namespace Quaternion
{
Quaternionf FromToRotation(const Vector3f& from, const Vector3f& to)
{
    const float lenFrom = Magnitude(from);
    const float lenTo = Magnitude(to);
    if (lenFrom < kMathEpsilon || lenTo < kMathEpsilon)
        return Quaternionf::identity;
    Matrix3x3f m;
    m.SetFromToRotation(from / lenFrom, to / lenTo);
    Quaternionf q;
    MatrixToQuaternion(m, q);
    return q;
}
}
