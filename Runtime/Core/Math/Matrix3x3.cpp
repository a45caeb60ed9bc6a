#include "Runtime/Core/Math/Matrix3x3.h"

#include <utility>
#include "Runtime/Core/Math/Matrix4x4.h"

Matrix3x3f& Matrix3x3f::SetIdentity()
{
    return SetScale(Vector3f(1.0f, 1.0f, 1.0f));
}

Matrix3x3f& Matrix3x3f::SetZero()
{
    for (float& e : m_Data)
        e = 0.0f;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetScale(const Vector3f& scale)
{
    SetZero();
    m_Data[0] = scale.x;
    m_Data[4] = scale.y;
    m_Data[8] = scale.z;
    return *this;
}

Matrix3x3f& Matrix3x3f::FromMatrix4x4(const Matrix4x4f& m)
{
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            Get(r, c) = m.Get(r, c);
    return *this;
}

Matrix3x3f& Matrix3x3f::SetBasisTransposed(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    for (int i = 0; i < 3; ++i)
    {
        Get(0, i) = a[i];
        Get(1, i) = b[i];
        Get(2, i) = c[i];
    }
    return *this;
}

Matrix3x3f& Matrix3x3f::SetAxisAngle(const Vector3f& axis, float angle)
{
    const float c = std::cos(angle), s = std::sin(angle), g = 1.0f - c;
    const float x = axis.x, y = axis.y, z = axis.z;
    Get(0, 0) = c + g * x * x;
    Get(1, 0) = g * x * y + z * s;
    Get(2, 0) = g * x * z - y * s;
    Get(0, 1) = g * x * y - z * s;
    Get(1, 1) = c + g * y * y;
    Get(2, 1) = g * y * z + x * s;
    Get(0, 2) = g * x * z + y * s;
    Get(1, 2) = g * y * z - x * s;
    Get(2, 2) = c + g * z * z;
    return *this;
}

// Möller and Hughes, "Efficiently Building a Matrix to Rotate One Vector to Another" (1999).
Matrix3x3f& Matrix3x3f::SetFromToRotation(const Vector3f& from, const Vector3f& to)
{
    float rows[3][3];
    const float e = Dot(from, to);
    if (static_cast<double>(e) > 0.999999)
    {
        return SetIdentity();
    }
    else if (static_cast<double>(e) < -0.999999)
    {
        // Opposite vectors: a half turn about an axis perpendicular to from.
        Vector3f left(0.0f, from.z, -from.y);
        if (static_cast<double>(Dot(left, left)) < 1e-6)
            left = Vector3f(-from.z, 0.0f, from.x);
        left = Normalize(left);
        const Vector3f up = Cross(left, from);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                rows[r][c] = -from[r] * from[c] + up[r] * up[c] - left[r] * left[c];
    }
    else
    {
        const Vector3f v = Cross(from, to);
        const float h = (1.0f - e) / Dot(v, v);
        const float hvx = h * v.x, hvz = h * v.z, hvxy = hvx * v.y, hvxz = hvx * v.z, hvyz = hvz * v.y;
        rows[0][0] = e + hvx * v.x;
        rows[0][1] = hvxy - v.z;
        rows[0][2] = hvxz + v.y;
        rows[1][0] = hvxy + v.z;
        rows[1][1] = e + h * v.y * v.y;
        rows[1][2] = hvyz - v.x;
        rows[2][0] = hvxz - v.y;
        rows[2][1] = hvyz + v.x;
        rows[2][2] = e + hvz * v.z;
    }
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            Get(r, c) = rows[r][c];
    return *this;
}

Matrix3x3f& Matrix3x3f::MultiplyAssign(const Matrix3x3f& other)
{
    Matrix3x3f result;
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            result.Get(r, c) = Get(r, 0) * other.Get(0, c) + Get(r, 1) * other.Get(1, c) + Get(r, 2) * other.Get(2, c);
    *this = result;
    return *this;
}

Matrix3x3f& Matrix3x3f::Transpose()
{
    std::swap(m_Data[1], m_Data[3]);
    std::swap(m_Data[2], m_Data[6]);
    std::swap(m_Data[5], m_Data[7]);
    return *this;
}

bool Matrix3x3f::Invert()
{
    Matrix4x4f wide;
    wide.FromMatrix3x3(*this);
    const bool ok = InvertMatrix4x4Full(wide, wide);
    FromMatrix4x4(wide);
    return ok;
}

bool Matrix3x3f::InvertTranspose()
{
    const bool ok = Invert();
    Transpose();
    return ok;
}

namespace Matrix3x3Detail
{
// Wraps an angle once into [-0.0001, 2π - 0.0001].
inline float WrapEulerAngle(float a)
{
    if (a < -0.0001f)
        return a + kTwoPI;
    if (a > 6.2830853f)
        return a - kTwoPI;
    return a;
}
}

bool MatrixToEuler(const Matrix3x3f& m, Vector3f& outEuler)
{
    const float s = m.Get(1, 2);
    bool result;
    if (s > -0.999f && s < 0.999f)
    {
        outEuler = Vector3f(std::asin(-s), std::atan2(m.Get(0, 2), m.Get(2, 2)), std::atan2(m.Get(1, 0), m.Get(1, 1)));
        result = true;
    }
    else if (s <= -0.999f)
    {
        outEuler = Vector3f(kPI * 0.5f, std::atan2(m.Get(0, 1), m.Get(0, 0)), 0.0f);
        result = false;
    }
    else
    {
        outEuler = Vector3f(-kPI * 0.5f, std::atan2(-m.Get(0, 1), m.Get(0, 0)), 0.0f);
        result = false;
    }
    for (int i = 0; i < 3; ++i)
        outEuler[i] = Matrix3x3Detail::WrapEulerAngle(outEuler[i]);
    return result;
}

bool LookRotationToMatrix(const Vector3f& forward, const Vector3f& up, Matrix3x3f& m)
{
    const float forwardLength = Magnitude(forward);
    if (forwardLength < kMathEpsilon)
    {
        m.SetIdentity();
        return false;
    }
    const Vector3f f = forward / forwardLength;
    Vector3f x = Cross(up, f);
    const float length = Magnitude(x);
    if (length < kMathEpsilon)
    {
        m.SetIdentity();
        return false;
    }
    x /= length;
    const Vector3f y = Cross(f, x);
    if (std::fabs(SqrMagnitude(y) - 1.0f) < 1e-6f)
    {
        for (int r = 0; r < 3; ++r)
        {
            m.Get(r, 0) = x[r];
            m.Get(r, 1) = y[r];
            m.Get(r, 2) = f[r];
        }
        return true;
    }
    return false;
}
