#include "Runtime/Core/Math/Matrix4x4.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Quaternion.h"

Matrix4x4f& Matrix4x4f::SetIdentity()
{
    return SetScale(Vector3f(1.0f, 1.0f, 1.0f));
}

Matrix4x4f& Matrix4x4f::SetZero()
{
    for (float& e : m_Data)
        e = 0.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetScale(const Vector3f& scale)
{
    SetZero();
    m_Data[0] = scale.x;
    m_Data[5] = scale.y;
    m_Data[10] = scale.z;
    m_Data[15] = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTranslate(const Vector3f& translation)
{
    SetIdentity();
    m_Data[12] = translation.x;
    m_Data[13] = translation.y;
    m_Data[14] = translation.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::FromMatrix3x3(const Matrix3x3f& m)
{
    SetIdentity();
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            Get(r, c) = m.Get(r, c);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetBasisTransposed(const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    SetIdentity();
    for (int c = 0; c < 3; ++c)
    {
        Get(0, c) = x[c];
        Get(1, c) = y[c];
        Get(2, c) = z[c];
    }
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPositionAndOrthoNormalBasis(const Vector3f& pos, const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    SetIdentity();
    for (int r = 0; r < 3; ++r)
    {
        Get(r, 0) = x[r];
        Get(r, 1) = y[r];
        Get(r, 2) = z[r];
        Get(r, 3) = pos[r];
    }
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTR(const Vector3f& pos, const Quaternionf& q)
{
    QuaternionToMatrix(q, *this);
    m_Data[12] = pos.x;
    m_Data[13] = pos.y;
    m_Data[14] = pos.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTRS(const Vector3f& pos, const Quaternionf& q, const Vector3f& s)
{
    SetTR(pos, q);
    for (int r = 0; r < 3; ++r)
    {
        Get(r, 0) *= s.x;
        Get(r, 1) *= s.y;
        Get(r, 2) *= s.z;
    }
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTRInverse(const Vector3f& pos, const Quaternionf& q)
{
    QuaternionToMatrix(Conjugate(q), *this);
    const Vector3f t = MultiplyVector3(-pos);
    m_Data[12] = t.x;
    m_Data[13] = t.y;
    m_Data[14] = t.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::Scale(const Vector3f& v)
{
    for (int r = 0; r < 4; ++r)
    {
        Get(r, 0) *= v.x;
        Get(r, 1) *= v.y;
        Get(r, 2) *= v.z;
    }
    return *this;
}

Matrix4x4f& Matrix4x4f::Translate(const Vector3f& v)
{
    for (int r = 0; r < 4; ++r)
        Get(r, 3) += Get(r, 0) * v.x + Get(r, 1) * v.y + Get(r, 2) * v.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::MultiplyAssign(const Matrix4x4f& other)
{
    MultiplyMatrix4x4(this, &other, this);
    return *this;
}

Matrix4x4f& Matrix4x4f::Transpose()
{
    for (int r = 0; r < 4; ++r)
        for (int c = r + 1; c < 4; ++c)
            std::swap(Get(r, c), Get(c, r));
    return *this;
}

double Matrix4x4f::GetDeterminant() const
{
    double m[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m[r][c] = Get(r, c);
    // 2x2 minors of the bottom two rows, expanded along the top two rows.
    const double s0 = m[0][0] * m[1][1] - m[1][0] * m[0][1];
    const double s1 = m[0][0] * m[1][2] - m[1][0] * m[0][2];
    const double s2 = m[0][0] * m[1][3] - m[1][0] * m[0][3];
    const double s3 = m[0][1] * m[1][2] - m[1][1] * m[0][2];
    const double s4 = m[0][1] * m[1][3] - m[1][1] * m[0][3];
    const double s5 = m[0][2] * m[1][3] - m[1][2] * m[0][3];
    const double c5 = m[2][2] * m[3][3] - m[3][2] * m[2][3];
    const double c4 = m[2][1] * m[3][3] - m[3][1] * m[2][3];
    const double c3 = m[2][1] * m[3][2] - m[3][1] * m[2][2];
    const double c2 = m[2][0] * m[3][3] - m[3][0] * m[2][3];
    const double c1 = m[2][0] * m[3][2] - m[3][0] * m[2][2];
    const double c0 = m[2][0] * m[3][1] - m[3][0] * m[2][1];
    return s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
}

bool Matrix4x4f::GetIsIdentity(float tolerance) const
{
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            if (!(std::fabs(Get(r, c) - (r == c ? 1.0f : 0.0f)) < tolerance))
                return false;
    return true;
}

Matrix4x4f& Matrix4x4f::SetPerspective(float fovYDegrees, float aspect, float zNear, float zFar)
{
    const float half = fovYDegrees * 0.5f * kDeg2Rad;
    const float cotangent = std::cos(half) / std::sin(half);
    SetPerspectiveCotan(cotangent, zNear, zFar);
    m_Data[0] = cotangent / aspect;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPerspectiveCotan(float cotangent, float zNear, float zFar)
{
    SetZero();
    const float depth = zNear - zFar;
    Get(0, 0) = cotangent;
    Get(1, 1) = cotangent;
    Get(2, 2) = (zNear + zFar) / depth;
    Get(2, 3) = 2.0f * zNear * zFar / depth;
    Get(3, 2) = -1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    SetZero();
    Get(0, 0) = 2.0f / (right - left);
    Get(0, 3) = -(left + right) / (right - left);
    Get(1, 1) = 2.0f / (top - bottom);
    Get(1, 3) = -(bottom + top) / (top - bottom);
    Get(2, 2) = -2.0f / (zFar - zNear);
    Get(2, 3) = -(zNear + zFar) / (zFar - zNear);
    Get(3, 3) = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetFrustum(float left, float right, float top, float bottom, float zNear, float zFar)
{
    SetZero();
    Get(0, 0) = 2.0f * zNear / (right - left);
    Get(0, 2) = (left + right) / (right - left);
    Get(1, 1) = 2.0f * zNear / (top - bottom);
    Get(1, 2) = (top + bottom) / (top - bottom);
    Get(2, 2) = -(zNear + zFar) / (zFar - zNear);
    Get(2, 3) = -2.0f * zFar * zNear / (zFar - zNear);
    Get(3, 2) = -1.0f;
    return *this;
}

namespace Matrix4x4Detail
{
// Walks count elements of two byte-strided arrays, mapping each through the matrix held in
// locals; Point adds the translation. Reading a whole element before writing allows in == out.
template<bool Point>
inline void TransformStrided(const Matrix4x4f& mat, const void* in, int inStride, void* out, int outStride, int count)
{
    const float m0 = mat[0], m1 = mat[1], m2 = mat[2];
    const float m4 = mat[4], m5 = mat[5], m6 = mat[6];
    const float m8 = mat[8], m9 = mat[9], m10 = mat[10];
    const float t0 = Point ? mat[12] : 0.0f, t1 = Point ? mat[13] : 0.0f, t2 = Point ? mat[14] : 0.0f;
    const unsigned char* src = static_cast<const unsigned char*>(in);
    unsigned char* dst = static_cast<unsigned char*>(out);
    for (int i = 0; i < count; ++i)
    {
        float v[3];
        std::memcpy(v, src, sizeof(v));
        const float r[3] = {m0 * v[0] + m4 * v[1] + m8 * v[2] + t0,
                            m1 * v[0] + m5 * v[1] + m9 * v[2] + t1,
                            m2 * v[0] + m6 * v[1] + m10 * v[2] + t2};
        std::memcpy(dst, r, sizeof(r));
        src += inStride;
        dst += outStride;
    }
}
}

void Matrix4x4f::TransformDirectionArray(const Vector3f* in, Vector3f* out, int count) const
{
    Matrix4x4Detail::TransformStrided<false>(*this, in, sizeof(Vector3f), out, sizeof(Vector3f), count);
}

void Matrix4x4f::TransformPointArray(const Vector3f* in, Vector3f* out, int count) const
{
    Matrix4x4Detail::TransformStrided<true>(*this, in, sizeof(Vector3f), out, sizeof(Vector3f), count);
}

void Matrix4x4f::TransformDirectionArrayStrided(const void* in, int inStride, void* out, int outStride, int count) const
{
    Matrix4x4Detail::TransformStrided<false>(*this, in, inStride, out, outStride, count);
}

void Matrix4x4f::TransformPointArrayStrided(const void* in, int inStride, void* out, int outStride, int count) const
{
    Matrix4x4Detail::TransformStrided<true>(*this, in, inStride, out, outStride, count);
}

void MultiplyMatrices3x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out)
{
    Matrix4x4f result;
    for (int c = 0; c < 4; ++c)
    {
        for (int r = 0; r < 3; ++r)
        {
            float sum = a.Get(r, 0) * b.Get(0, c) + a.Get(r, 1) * b.Get(1, c) + a.Get(r, 2) * b.Get(2, c);
            if (c == 3)
                sum += a.Get(r, 3);
            result.Get(r, c) = sum;
        }
        result.Get(3, c) = c == 3 ? 1.0f : 0.0f;
    }
    out = result;
}

bool InvertMatrix4x4Full(const Matrix4x4f& in, Matrix4x4f& out)
{
    // Augmented rows [row of M | row of I]; rows are swapped as pointers.
    float rows[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            rows[r][c] = in.Get(r, c);
            rows[r][c + 4] = r == c ? 1.0f : 0.0f;
        }
    float* row[4] = {rows[0], rows[1], rows[2], rows[3]};

    for (int pivot = 0; pivot < 3; ++pivot)
    {
        // Bubble the largest remaining element of this column up, comparing from the bottom.
        for (int r = 3; r > pivot; --r)
            if (std::fabs(row[r][pivot]) > std::fabs(row[r - 1][pivot]))
                std::swap(row[r], row[r - 1]);
        const float* p = row[pivot];
        if (p[pivot] == 0.0f)
        {
            out.SetZero();
            return false;
        }
        for (int r = pivot + 1; r < 4; ++r)
        {
            const float factor = row[r][pivot] / p[pivot];
            for (int c = pivot + 1; c < 4; ++c)
                row[r][c] -= factor * p[c];
            for (int c = 4; c < 8; ++c)
                if (p[c] != 0.0f)
                    row[r][c] -= factor * p[c];
        }
    }
    if (row[3][3] == 0.0f)
    {
        out.SetZero();
        return false;
    }

    // Back substitution from the last row up; only the right halves are needed from here on.
    for (int r = 3; r >= 0; --r)
    {
        float* cur = row[r];
        for (int k = r + 1; k < 4; ++k)
        {
            const float factor = cur[k];
            for (int c = 4; c < 8; ++c)
                cur[c] -= row[k][c] * factor;
        }
        const float s = 1.0f / cur[r];
        for (int c = 4; c < 8; ++c)
            cur[c] *= s;
    }
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out.Get(r, c) = row[r][c + 4];
    return true;
}

bool InvertMatrix4x4General3D(const Matrix4x4f& in, Matrix4x4f& out)
{
    const float m00 = in.Get(0, 0), m01 = in.Get(0, 1), m02 = in.Get(0, 2);
    const float m10 = in.Get(1, 0), m11 = in.Get(1, 1), m12 = in.Get(1, 2);
    const float m20 = in.Get(2, 0), m21 = in.Get(2, 1), m22 = in.Get(2, 2);
    const Vector3f t = in.GetPosition();

    float positive = 0.0f, negative = 0.0f, term;
    term = m00 * m11 * m22; (term >= 0.0f ? positive : negative) += term;
    term = m10 * m21 * m02; (term >= 0.0f ? positive : negative) += term;
    term = m20 * m01 * m12; (term >= 0.0f ? positive : negative) += term;
    term = -m20 * m11 * m02; (term >= 0.0f ? positive : negative) += term;
    term = -m10 * m01 * m22; (term >= 0.0f ? positive : negative) += term;
    term = -m00 * m21 * m12; (term >= 0.0f ? positive : negative) += term;
    const float det = positive + negative;
    const float detSquared = det * det;
    if (static_cast<double>(detSquared) < 1e-25)
    {
        out.SetZero();
        return false;
    }

    const float inv = 1.0f / det;
    Matrix4x4f result;
    result.Get(0, 0) = (m11 * m22 - m21 * m12) * inv;
    result.Get(0, 1) = -(m01 * m22 - m21 * m02) * inv;
    result.Get(0, 2) = (m01 * m12 - m11 * m02) * inv;
    result.Get(1, 0) = -(m10 * m22 - m20 * m12) * inv;
    result.Get(1, 1) = (m00 * m22 - m20 * m02) * inv;
    result.Get(1, 2) = -(m00 * m12 - m10 * m02) * inv;
    result.Get(2, 0) = (m10 * m21 - m20 * m11) * inv;
    result.Get(2, 1) = -(m00 * m21 - m20 * m01) * inv;
    result.Get(2, 2) = (m00 * m11 - m10 * m01) * inv;
    const Vector3f invT = -result.MultiplyVector3(t);
    for (int r = 0; r < 3; ++r)
    {
        result.Get(r, 3) = invT[r];
        result.Get(3, r) = 0.0f;
    }
    result.Get(3, 3) = 1.0f;
    out = result;
    return true;
}

bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float tolerance)
{
    for (int i = 0; i < 16; ++i)
        if (!(std::fabs(a[i] - b[i]) < tolerance))
            return false;
    return true;
}

int ClassifyMatrixScale(const Matrix4x4f& m, float& outScale, float tolerance)
{
    outScale = 1.0f;
    const float l0 = Magnitude(m.GetAxis(0));
    const float l1 = Magnitude(m.GetAxis(1));
    const float l2 = Magnitude(m.GetAxis(2));
    const float minLength = std::min(l0, std::min(l1, l2));
    const float maxLength = std::max(l0, std::max(l1, l2));
    if (static_cast<double>(minLength) >= 1.0 - tolerance && static_cast<double>(maxLength) <= 1.0 + tolerance)
        return 0;
    if (minLength == 0.0f)
        return 2;
    if (maxLength / minLength < 1.0f + tolerance)
    {
        outScale = minLength;
        return 1;
    }
    return 2;
}
